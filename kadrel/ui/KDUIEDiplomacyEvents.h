// The diplomacy and tribute screen (form 27): its open event builds the
// header and the player rows; the rows' check boxes are read at OK; the
// tribute buttons reserve resources from the local player as they rise and
// give them back as they fall. Every close of the form but a sending OK
// gives back exactly what is still reserved. Interface thread; the events
// run under the UI manager's lock and the world read lock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UReferenceCounter.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDPlayer;
class UIForm;

/// Form 27 and its controls.
inline constexpr uint32_t kkddsForm = 27;
inline constexpr uint32_t kkddsHeaderSwatch = 11, kkddsHeaderName = 12, kkddsHeaderCivilization = 13;
inline constexpr uint32_t kkddsHeaderFirstAmount = 14;  ///< 14..18: resource kinds 2..6
inline constexpr uint32_t kkddsFirstRow = 19, kkddsRowPitch = 11, kkddsRows = 15;
inline constexpr uint32_t kkddsOKButton = 184, kkddsClearButton = 185, kkddsCancelButton = 186;
/// The tribute columns: resource kinds 2..6 (the last is always hidden).
inline constexpr uint32_t kkddsColumns = 5;
inline constexpr int32_t kkddsMaxTribute = 99999;
/// Stance texts of a row's hidden label.
inline constexpr uint32_t kkddsAlliedString = 29513, kkddsHostileString = 29514;

/// A player's swatch: texture range across (down is 0 to 0.1875) and back colour.
struct KDDiplomacySwatch {
  float mU0 = 0, mU1 = 0;
  std::array<float, 3> mBack{};
  bool operator==(const KDDiplomacySwatch&) const = default;
};
/// The swatch of inPlayer; inHeader: the local player's header swatch,
/// which knows only the defeated, left and other cases with the human back.
KDDiplomacySwatch KDGetDiplomacySwatch(const KDPlayer& inPlayer, bool inHeader);

/// The other players of the world as form 27 lists them: stance toward the
/// local player 0 before 1, then by name (byte order).
std::vector<uint32_t> KDBuildDiplomacyPlayerList(uint32_t inLocal);

/// Largest amount a with a × (f + 1.0001) within inHave.
int32_t KDAffordableTribute(int32_t inHave, float inFee);

/// What one opening of form 27 shares between its events: the player list,
/// the amounts shown in the header and, per row and column, the amount on
/// the button and the resources it took from the local player.
class KDDiplomacyState : public UReferenceCounter {
 public:
  std::vector<uint32_t> mPlayers;
  std::array<int32_t, kkddsColumns> mHeader{};
  std::array<std::array<int32_t, kkddsColumns>, kkddsRows> mAmounts{};
  std::array<std::array<int32_t, kkddsColumns>, kkddsRows> mTaken{};
  float mFee = 0;
  /// Gives every column back exactly what it took (one message a column),
  /// and forgets what was taken. inForm's header labels follow.
  void GiveBack(UIForm* inForm);
  /// The tributes left with an OK: nothing is reserved any more.
  int32_t GetReserved(uint32_t inColumn) const;
};

/// Base of the screen's events: its class name and the shared state.
class KDUIEDSEvent : public KDUINamedEvent {
 public:
  KDUIEDSEvent(const char* inClassName, KDDiplomacyState* inState);
  ~KDUIEDSEvent() override;
  const char* GetClassName() const override { return mClassName; }
  KDDiplomacyState* GetState() const { return mState; }

 protected:
  const char* mClassName;
  KDDiplomacyState* mState;  ///< one reference
};

/// The chat and alliance check boxes: read at OK.
class KDUIEDSCheckBox : public KDUIEDSEvent {
 public:
  using KDUIEDSEvent::KDUIEDSEvent;
  int32_t ProcessEvent(UIForm*, uintptr_t) override { return kuieDone; }
};

/// A tribute button's left (raise) or right (lower) click.
class KDUIEDSTributeClick : public KDUIEDSEvent {
 public:
  KDUIEDSTributeClick(KDDiplomacyState* inState, bool inRaise, uint32_t inRow, uint32_t inColumn);
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  bool mRaise;
  uint32_t mRow, mColumn;
};

class KDUIEDSOKButton : public KDUIEDSEvent {
 public:
  explicit KDUIEDSOKButton(KDDiplomacyState* inState) : KDUIEDSEvent("KDUIEDSOKButton", inState) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDUIEDSClearTribute : public KDUIEDSEvent {
 public:
  explicit KDUIEDSClearTribute(KDDiplomacyState* inState) : KDUIEDSEvent("KDUIEDSClearTribute", inState) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDUIEDSCancel : public KDUIEDSEvent {
 public:
  explicit KDUIEDSCancel(KDDiplomacyState* inState) : KDUIEDSEvent("KDUIEDSCancel", inState) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The form's close event: gives back whatever is still reserved.
class KDUIEDSClose : public KDUIEDSEvent {
 public:
  explicit KDUIEDSClose(KDDiplomacyState* inState) : KDUIEDSEvent("KDUIEDSClose", inState) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The form's open event: builds the header, the rows and their events.
class KDUIEDSOpen : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEDSOpen"; }
};

/// Refreshes the rows of the shown form 27 from the world (the interface
/// thread's diplomacy refresh).
void KDRefreshDiplomacyForm(UIForm* inForm);

/// The form event of id 15 (form 27's open event), or null.
UIEvent* KDCreateDiplomacyFormEvent(uint32_t inID);
