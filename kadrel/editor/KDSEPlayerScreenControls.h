// The Players tab's own controls, events and actions: the page tabs, the
// player-count combo, "set players", the rows' civilization and start-epoch
// events, the technology page's category radios, move buttons and their
// queued move, and the world player count action. Interface thread; the
// actions run in the interface thread's action pass under the world write
// lock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIRadioButton.h"
#include "kadrel/ui/KDAction.h"

class KDSEPlayerScreen;

/// Radio groups of the tab's radio buttons.
inline constexpr uint32_t kSEPageRadioGroup = 1, kSECategoryRadioGroup = 2;

/// A radio button of the tab drawn as a captioned bar: its name on its
/// back, the checked one lit under its name. (A plain check box draws its
/// box only, which for a wide button is a bar without a name.)
class KDSECaptionedRadio : public UIRadioButton {
 public:
  KDSECaptionedRadio(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, uint32_t inGroup)
      : UIRadioButton(inForm, inRecord, inRectangle, inGroup), mCaption(inRecord.mText) {}
  void CopyData(UIDrawList& outItems) const override;

 private:
  std::string mCaption;
};

/// A page tab (300, 349, 368, 301, 346): checking it shows its page.
class KDSETab : public KDSECaptionedRadio {
 public:
  KDSETab(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEPlayerScreen* inTab)
      : KDSECaptionedRadio(inForm, inRecord, inRectangle, kSEPageRadioGroup), mTab(inTab) {}
  void Check() override;
  /// The page of a tab id; -1 for any other id.
  static int32_t PageOf(uint32_t inID);

 private:
  KDSEPlayerScreen* mTab;
};

/// The maximum-player combo (348): line i stands for i + 2 players.
class KDSECBMaxPlayer : public UIComboBox {
 public:
  KDSECBMaxPlayer(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEPlayerScreen* inTab)
      : UIComboBox(inForm, inRecord, inRectangle), mTab(inTab) {}
  void ChangeSelection(int32_t inIndex);
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSEPlayerScreen* mTab;
};

/// "Set players" (324).
class KDSEPSSetPlayers : public UIButton {
 public:
  KDSEPSSetPlayers(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEPlayerScreen* inTab)
      : UIButton(inForm, inRecord, inRectangle), mTab(inTab) {}
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSEPlayerScreen* mTab;
};

/// A row's civilization combo changed.
class KDSEPSPChangeCiv : public UIEvent {
 public:
  KDSEPSPChangeCiv(UIComboBox* inStartEpoch, int32_t inPlayer) : mStartEpoch(inStartEpoch), mPlayer(inPlayer) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  UIComboBox* mStartEpoch;
  int32_t mPlayer;
};

/// A row's start-epoch combo changed: the last-epoch list starts at the new
/// epoch and the civilization list is refilled for it.
class KDSEEChangeStartEpoch : public UIEvent {
 public:
  KDSEEChangeStartEpoch(UIComboBox* inLastEpoch, UIComboBox* inCivilization)
      : mLastEpoch(inLastEpoch), mCivilization(inCivilization) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  UIComboBox* mLastEpoch;
  UIComboBox* mCivilization;
};

/// The scenario's player count (nature included); not undoable.
class KDSEAChangeWorldPlayerCount : public KDAction {
 public:
  explicit KDSEAChangeWorldPlayerCount(int32_t inCount) : KDAction(false), mCount(inCount) {}
  void Perform() override;
  void Undo() override {}
  int32_t GetCount() const { return mCount; }

 private:
  int32_t mCount;
};

// ---- The technology page.

/// A category radio (330..333): refills the lists and the civilizations.
class KDSERBUnitTypes : public KDSECaptionedRadio {
 public:
  KDSERBUnitTypes(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEPlayerScreen* inTab)
      : KDSECaptionedRadio(inForm, inRecord, inRectangle, kSECategoryRadioGroup), mTab(inTab) {}
  void Check() override;

 private:
  KDSEPlayerScreen* mTab;
};

/// ">" (342), "<" (343), ">>" (344), "<<" (345). The single moves act on
/// press and repeat while held: after 500 ms, then every 200 ms; the moves
/// of all act on release.
class KDSEBSelect : public UIButton {
 public:
  static constexpr uint32_t kRepeatDelay = 500, kRepeatInterval = 200;  ///< ms on the interface clock

  KDSEBSelect(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEPlayerScreen* inTab)
      : UIButton(inForm, inRecord, inRectangle), mTab(inTab) {}
  /// Queues the move this button stands for, when there is something to move.
  void MoveTechnologies();
  /// The button is down at inNow (ms): the press and every frame it is held.
  void ButtonDown(uint32_t inNow);
  void ButtonUp();
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  bool IsSingleMove() const;

 private:
  KDSEPlayerScreen* mTab;
};

/// The repeat timers shared by the move buttons (interface clock, ms).
struct KDSESelectRepeat {
  bool mDelayRunning = false;
  uint32_t mDelayStart = 0;
  bool mIntervalRunning = false;
  uint32_t mIntervalStart = 0;
};
extern KDSESelectRepeat gSelectRepeat;

/// Moves lines mFirstLine..mLastLine of the allowed (mFromLeft) or disabled
/// list; not undoable.
class KDSEATechTree : public KDAction {
 public:
  KDSEATechTree(int32_t inFirst, int32_t inLast, int32_t inPlayer, bool inFromLeft)
      : KDAction(false), mFirstLine(inFirst), mLastLine(inLast), mPlayer(inPlayer), mFromLeft(inFromLeft ? 1 : 0) {}
  void Perform() override;
  void Undo() override {}

  int32_t mFirstLine;
  int32_t mLastLine;
  int32_t mPlayer;  ///< carried for the record; the move acts on the current player
  uint8_t mFromLeft;
};

/// Combo 387 changed: the current player's civilization.
class KDSEPChangeCiv : public UIEvent {
 public:
  explicit KDSEPChangeCiv(KDSEPlayerScreen* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSEPlayerScreen* mTab;
};

/// Box 388 toggled: the lists are refilled.
class KDSEPCivFilterToggle : public UIEvent {
 public:
  explicit KDSEPCivFilterToggle(KDSEPlayerScreen* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSEPlayerScreen* mTab;
};

/// Box 350 toggled: the lists are redrawn.
class KDSEEDisplayEpoch : public UIEvent {
 public:
  explicit KDSEEDisplayEpoch(KDSEPlayerScreen* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSEPlayerScreen* mTab;
};
