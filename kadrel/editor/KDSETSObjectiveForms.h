// The objective list form (31) and the objective change form (32), opened
// from an objective effect's button: add, edit, remove and move the
// scenario's objectives. The events only read the list; every change is an
// action queued to the interface thread, which performs it under the world
// write lock, and the scenario manager renumbers the objective effects so
// they keep pointing at the same objective. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ui/UIEvent.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/scenario/KDPScenarioDescription.h"

class KDSETSNameComboBox;
class KDSETSETPlayerObjective;
class KDUIFScenarioEditor;
class UIListBoxBase;

inline constexpr uint32_t kSETSObjectiveListForm = 31, kSETSObjectiveChangeForm = 32;
/// Positions in form 31's control list.
inline constexpr uint32_t kSETSOLList = 1, kSETSOLAdd = 2, kSETSOLEdit = 3, kSETSOLRemove = 4, kSETSOLExit = 5,
                          kSETSOLUp = 6, kSETSOLDown = 7;
/// Positions in form 32's control list.
inline constexpr uint32_t kSETSOCName = 1, kSETSOCHelp = 3, kSETSOCOK = 4, kSETSOCState = 5;
/// The move buttons' repeat while held (ms).
inline constexpr uint32_t kSETSMoveRepeatFirst = 1000, kSETSMoveRepeatEvery = 250;
/// The engine key codes of Enter and the keypad Enter.
inline constexpr uint32_t kSETSEnterKey = 28, kSETSKeypadEnterKey = 156;

/// The objective the list form selects when it refills.
inline int32_t gSelectedObjective = 0;

/// Lists the scenario's objectives (state 1 in green) and selects
/// gSelectedObjective, or line 0 when it is out of range.
void FillObjectiveListBox(UIListBoxBase* ioList);

/// The objective effect's button: opens form 31.
class KDSEEDisplayObjectiveList : public UIEvent {
 public:
  KDSEEDisplayObjectiveList(KDSETSETPlayerObjective* inEditor, KDSETSNameComboBox* inCombo) : mEditor(inEditor), mCombo(inCombo) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETPlayerObjective* mEditor;  ///< not owned
  KDSETSNameComboBox* mCombo;        ///< not owned
};

/// Form 31 opens: wires its controls and hot keys, commits the shown effect.
class KDSEEOpenObjectiveListForm : public UIEvent {
 public:
  KDSEEOpenObjectiveListForm(KDSETSETPlayerObjective* inEditor, KDSETSNameComboBox* inCombo) : mEditor(inEditor), mCombo(inCombo) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETPlayerObjective* mEditor;
  KDSETSNameComboBox* mCombo;
};

class KDSEEActivateObjectiveListForm : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Exit button, Enter and keypad Enter: refills the effect's objective
/// combo, refreshes the trigger screen and leaves.
class KDSEEExitObjectiveListForm : public UIEvent {
 public:
  KDSEEExitObjectiveListForm(KDSETSETPlayerObjective* inEditor, KDSETSNameComboBox* inCombo) : mEditor(inEditor), mCombo(inCombo) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETSETPlayerObjective* mEditor;
  KDSETSNameComboBox* mCombo;
};

class KDSEEAddNewObjective : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDSEEEditObjective : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDSEERemoveObjective : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Moves the selected objective up (one place per press).
class KDSEEIncreaseObjective : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

class KDSEEDecreaseObjective : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Form 32 opens on objective mIndex.
class KDSEEOpenObjectiveChangeForm : public UIEvent {
 public:
  explicit KDSEEOpenObjectiveChangeForm(int32_t inIndex) : mIndex(inIndex) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  int32_t mIndex;
};

/// Form 32's OK: queues the change and leaves.
class KDSEELeaveObjectiveChangeForm : public UIEvent {
 public:
  explicit KDSEELeaveObjectiveChangeForm(int32_t inIndex) : mIndex(inIndex) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  int32_t mIndex;
};

// ---- The queued actions (none of them goes to the undo list).

/// Writes the trigger screen's shown entry into the scenario.
class KDASaveObjectiveInfo : public KDAction {
 public:
  explicit KDASaveObjectiveInfo(KDUIFScenarioEditor* inEditor) : KDAction(false), mEditor(inEditor) {}
  void Perform() override;
  void Undo() override {}

 private:
  KDUIFScenarioEditor* mEditor;  ///< not owned
};

class KDAAddObjective : public KDAction {
 public:
  KDAAddObjective() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
};

class KDAChangeObjective : public KDAction {
 public:
  KDAChangeObjective(const KDPScenarioObjective& inObjective, int32_t inIndex) : KDAction(false), mObjective(inObjective), mIndex(inIndex) {}
  void Perform() override;
  void Undo() override {}

 private:
  KDPScenarioObjective mObjective;
  int32_t mIndex;
};

/// Moves objective mIndex up (mUp) or down, or removes it, then refills the list.
class KDAMoveOrRemoveObjective : public KDAction {
 public:
  enum Kind { kUp, kDown, kRemove };
  KDAMoveOrRemoveObjective(Kind inKind, int32_t inIndex, UIListBoxBase* inList) : KDAction(false), mKind(inKind), mIndex(inIndex), mList(inList) {}
  void Perform() override;
  void Undo() override {}

 private:
  Kind mKind;
  int32_t mIndex;
  UIListBoxBase* mList;  ///< not owned; form 31 outlives the queue pass
};

class KDAIncreaseObjective : public KDAMoveOrRemoveObjective {
 public:
  KDAIncreaseObjective(int32_t inIndex, UIListBoxBase* inList) : KDAMoveOrRemoveObjective(kUp, inIndex, inList) {}
};

class KDADecreaseObjective : public KDAMoveOrRemoveObjective {
 public:
  KDADecreaseObjective(int32_t inIndex, UIListBoxBase* inList) : KDAMoveOrRemoveObjective(kDown, inIndex, inList) {}
};

class KDARemoveObjective : public KDAMoveOrRemoveObjective {
 public:
  KDARemoveObjective(int32_t inIndex, UIListBoxBase* inList) : KDAMoveOrRemoveObjective(kRemove, inIndex, inList) {}
};
