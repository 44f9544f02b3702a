// The command panel's events: the event of each command kind, the events of
// production buttons, the unit-tribute entries, the hot-key binding of a
// panel button and the unit-behaviour choice. An event never changes the
// simulation: an order leaves as a game message for all players; what it
// changes directly is the game form's pointer mode, pop-ups and sounds.
// Interface thread, under the world read lock.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kadrel/ui/KDUIScreenEvents.h"

class KDComplexUnit;
class KDTechTreeNode;
class KDUIFMainGame;
class UIControl;

/// The sounds of an accepted and of a refused command.
inline constexpr int64_t kkduiAcceptSound = 1158;
inline constexpr int64_t kkduiRefuseSound = 1159;
/// The trigger a panel button fires when pressed (the engine's released trigger).
inline constexpr uint32_t kkduiButtonTrigger = 2;
/// The game form's three pop-up panels: (entity group, background).
inline constexpr uint32_t kkduiBehaviorPopupGroup = 9, kkduiBehaviorPopupBackground = 151;
inline constexpr uint32_t kkduiFormationPopupGroup = 8, kkduiFormationPopupBackground = 152;
inline constexpr uint32_t kkduiTributePopupGroup = 11, kkduiTributePopupBackground = 168;
/// The tribute pop-up's entry controls.
inline constexpr uint32_t kkduiFirstTributeEntry = 259, kkduiLastTributeEntry = 274;
/// The number of command kinds the creator table covers.
inline constexpr int32_t kkduiCommandKinds = 60;

/// An event of a command kind: its class name, the kind and the technology
/// id it carries (0 for the plain shape).
class KDUIEMGTech : public KDUINamedEvent {
 public:
  KDUIEMGTech(const char* inClassName, int32_t inKind, int32_t inTechID)
      : mClassName(inClassName), mKind(inKind), mTechID(inTechID) {}
  const char* GetClassName() const override { return mClassName; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t GetKind() const { return mKind; }
  int32_t GetTechID() const { return mTechID; }

 private:
  const char* mClassName;
  int32_t mKind;
  int32_t mTechID;
};

/// Gives improvement inTechID to the local player's unit inUnitID: the
/// unit-improvement mode's click. Without a game form (a null or other form)
/// it looks up the interface's game form.
class KDUIEMGAddImprovement : public KDUINamedEvent {
 public:
  KDUIEMGAddImprovement(int32_t inTechID, int32_t inUnitID) : mTechID(inTechID), mUnitID(inUnitID) {}
  const char* GetClassName() const override { return "KDUIEMGAddImprovement"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t GetTechID() const { return mTechID; }
  int32_t GetUnitID() const { return mUnitID; }

 private:
  int32_t mTechID, mUnitID;
};

/// Begins placing the building a technology names (or a wall or gate).
class KDUIEMGBuild : public KDUINamedEvent {
 public:
  KDUIEMGBuild(int32_t inTechID, int32_t inUnitID) : mTechID(inTechID), mUnitID(inUnitID) {}
  const char* GetClassName() const override { return "KDUIEMGBuild"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t GetTechID() const { return mTechID; }

 private:
  int32_t mTechID, mUnitID;
};

/// Asks the producer to research or train the technology (five at once with
/// Shift for unit classes).
class KDUIEMGResearch : public KDUINamedEvent {
 public:
  KDUIEMGResearch(int32_t inTechID, int32_t inClassID, int32_t inUnitID, bool inUnitClass)
      : mTechID(inTechID), mClassID(inClassID), mUnitID(inUnitID), mUnitClass(inUnitClass) {}
  const char* GetClassName() const override { return "KDUIEMGResearch"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t GetTechID() const { return mTechID; }
  bool GetUnitClassFlag() const { return mUnitClass; }

 private:
  int32_t mTechID, mClassID, mUnitID;
  bool mUnitClass;
};

/// A special power of a production button.
class KDUIEMGCalamity : public KDUINamedEvent {
 public:
  explicit KDUIEMGCalamity(int32_t inTechID) : mTechID(inTechID) {}
  const char* GetClassName() const override { return "KDUIEMGCalamity"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  int32_t mTechID;
};

/// Opens the civilization transition form for an epoch record of command kind 60.
class KDUIEMGCivTransition : public KDUINamedEvent {
 public:
  KDUIEMGCivTransition(int32_t inTechID, int32_t inClassID, int32_t inUnitID)
      : mTechID(inTechID), mClassID(inClassID), mUnitID(inUnitID) {}
  const char* GetClassName() const override { return "KDUIEMGCivTransition"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  int32_t mTechID, mClassID, mUnitID;
};

/// An entry of the unit-tribute pop-up: hands the selected units to a player
/// (index 0 closes the pop-up only).
class KDUIEMGUnitTributeEvent : public KDUINamedEvent {
 public:
  explicit KDUIEMGUnitTributeEvent(int32_t inPlayerIndex) : mPlayerIndex(inPlayerIndex) {}
  const char* GetClassName() const override { return "KDUIEMGUnitTributeEvent"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t GetPlayerIndex() const { return mPlayerIndex; }

 private:
  int32_t mPlayerIndex;
};

/// The hot key of a panel button: fires the button's trigger event and
/// counts one hot-key use (statistic 20) of the local player.
class KDUIEMGHotKeyStatusButton : public KDUINamedEvent {
 public:
  KDUIEMGHotKeyStatusButton(UIControl* inControl, bool inEnabled) : mControl(inControl), mEnabled(inEnabled) {}
  const char* GetClassName() const override { return "KDUIEMGHotKeyStatusButton"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  UIControl* mControl;  ///< owned by the form, which outlives its hot keys
  bool mEnabled;
};

/// Chooses behaviour 0 scout, 1 stand ground, 2 guard (a pointer mode) or 5
/// aggressive for the panel's object.
class KDUIEMGUnitBehavior : public KDUINamedEvent {
 public:
  explicit KDUIEMGUnitBehavior(int32_t inBehavior) : mBehavior(inBehavior) {}
  const char* GetClassName() const override { return "KDUIEMGUnitBehavior"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t GetBehavior() const { return mBehavior; }

 private:
  int32_t mBehavior;
};

/// An entry of the panel's multi-selection list. With inSelect the entry
/// becomes the panel's chosen one and the selection narrows to its units
/// (the one unit takes the selection's place; a class's units are selected
/// together); otherwise the chosen entry is cleared. Either way the game
/// status is refreshed.
class KDUIEMGToggleResearchDisplay : public KDUINamedEvent {
 public:
  KDUIEMGToggleResearchDisplay(uint32_t inValue, int32_t inEntry, bool inSelect, std::vector<uint32_t> inUnitIDs = {})
      : mValue(inValue), mEntry(inEntry), mSelect(inSelect), mUnitIDs(std::move(inUnitIDs)) {}
  const char* GetClassName() const override { return "KDUIEMGToggleResearchDisplay"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const std::vector<uint32_t>& GetUnitIDs() const { return mUnitIDs; }

 private:
  uint32_t mValue;                  ///< the unit that takes the selection's place
  int32_t mEntry;                   ///< 1 for the first entry; 0 none
  bool mSelect;
  std::vector<uint32_t> mUnitIDs;   ///< a class entry's units; empty for one unit
};

/// The event of command kind inKind carrying inParameter; null for kind 55
/// and kinds outside 0..59.
KDUINamedEvent* KDCreateCommandEvent(int32_t inKind, int32_t inParameter);
/// The event of an action button's record; null without a record.
KDUINamedEvent* KDCreateActionButtonEvent(const KDTechTreeNode* inRecord);
/// The event of a production button (the civilization page passes class 0
/// and unit -1); null without a record.
KDUINamedEvent* KDCreateProductionButtonEvent(const KDTechTreeNode* inRecord, int32_t inClassID, int32_t inUnitID);

/// Closes the game form's three pop-ups; true when one was open.
bool KDCloseCommandPopups(UIForm& ioForm);
/// Whether one of the three pop-ups is open.
bool KDAnyCommandPopupOpen(const UIForm& inForm);
/// Plays the accept (true) or refuse sound.
void KDPlayCommandSound(bool inAccepted);
/// The command kind of a technology record (its command value), -1 without one.
int32_t KDGetCommandKind(const KDTechTreeNode* inRecord);
/// The special energy a unit's conversion or ground attack waits for: the
/// cost of the power of classes 779 and 1561, the class upgrade's energy for
/// class 797, else the unit's maximum energy.
int32_t KDConversionEnergy(const KDComplexUnit& inUnit);
/// The local player's record of technology inID, or null.
const KDTechTreeNode* KDGetLocalTechRecord(int32_t inID);
