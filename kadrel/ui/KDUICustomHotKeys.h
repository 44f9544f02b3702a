// The custom hot-key screen, form 46: the player picks a civilization, a
// command group and a command, and presses the key it should take. The
// screen works on a copy of the interface thread's table; OK and Apply copy
// it back and save it. Interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class UIForm;
class UIListBoxBase;

inline constexpr uint32_t kkduiCustomHotKeysForm = 46;
/// Controls of form 46.
inline constexpr uint32_t kkdchkFirstCivButton = 2, kkdchkLastCivButton = 10, kkdchkGroupList = 14,
                          kkdchkKeyList = 15, kkdchkReset = 16, kkdchkApply = 17, kkdchkCancel = 18, kkdchkOK = 19;
/// The sound played when a key is refused or taken, and the texts.
inline constexpr int32_t kkdchkRefusedSound = 962;
inline constexpr uint32_t kkdchkReservedText = 10075, kkdchkConflictText = 10076, kkdchkResetText = 30543,
                          kkdchkFirstGroupText = 27975;

/// The civilization index of civilization button inButton (2..10), or 0.
int32_t KDCustomHotKeyCivilization(uint32_t inButton);

/// What form 46 works on while it is open: the thread's table, the copy and
/// the selected civilization.
struct KDCustomHotKeyScreen {
  KDHotKeyTable* mThreadTable = nullptr;
  std::unique_ptr<KDHotKeyTable> mCopy;
  UIForm* mForm = nullptr;
  int32_t mCivilization = 0;

  UIListBoxBase* GroupList() const;
  UIListBoxBase* KeyList() const;
  /// The selected group; with none, line 0 is selected and group 0 taken.
  int32_t SelectGroup() const;
  void FillGroups(int32_t inCivilization, bool inKeep) const;
  void FillKeys(int32_t inCivilization, int32_t inGroup, bool inKeep) const;
  void ChangeCivilization(int32_t inCivilization);
  /// A key was let go: refuse, ask or apply (see the screen's rules).
  void KeyReleased(const KDHotKeyCombination& inCombination);
};

/// A key change waiting for the player's answer, or applied at once.
struct KDPendingHotKeyChange {
  KDHotKeyCombination mCombination;
  std::string mName;
  KDCustomHotKeyScreen* mScreen = nullptr;
  int32_t mCivilization = 0;
  int32_t mGroup = 0;
  bool mConflict = false;
  void Apply() const;
};

/// The main screen's custom hot-key command: opens form 46 on the interface
/// thread's table.
class KDUIEEEECustomHotKeys : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEEEECustomHotKeys"; }
};

/// Form 46's open event: makes the copy and binds the screen's events.
class KDUIECHKEOpenCustomHotKeys : public KDUINamedEvent {
 public:
  explicit KDUIECHKEOpenCustomHotKeys(KDHotKeyTable* inTable) : mTable(inTable) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIECHKEOpenCustomHotKeys"; }
  /// The screen state while the form is open (null otherwise).
  KDCustomHotKeyScreen* GetScreen() const { return mScreen.get(); }

 private:
  KDHotKeyTable* mTable;
  std::shared_ptr<KDCustomHotKeyScreen> mScreen;
};
