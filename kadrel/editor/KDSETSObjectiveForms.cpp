// The objective list and change forms: their events and queued actions.
#include "kadrel/editor/KDSETSObjectiveForms.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSETPlayer.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Presents the scenario's objectives in two forms, a list and a change form, and turns their
// buttons and keys into edits of the scenario. Opening a form attaches fresh event objects to its
// controls. The events for adding, removing and moving find the line concerned, put the line to
// select next in gSelectedObjective and queue an action. The action then changes the scenario
// manager, and a move or removal refills the list, which reads gSelectedObjective again. That
// variable is therefore the link between event and action and must be set before the action runs.
constexpr const char* kOFGreen = "/r0/g255/b0#";
constexpr const char* kOFDefault = "/fd";

// Without a scenario manager the count is 0, the same as for a scenario with no objectives.
int32_t OFObjectiveCount() {
  const KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  return theManager != nullptr ? static_cast<int32_t>(theManager->mDescription.mObjectives.size()) : 0;
}

void OFPush(UIForm* inForm) {
  if (inForm == nullptr) return;
  // With an interface thread the push is only posted, so actions queued earlier can still run
  // before the form opens. Without one the form's own manager pushes it at once.
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostPushForm(inForm, true);
  } else if (inForm->GetManager() != nullptr) {
    inForm->GetManager()->Push(inForm, true);
  }
}

// inForm matters only in the fallback, where it supplies the manager. The posted pop names no
// form.
void OFPop(UIForm* inForm) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostPopForm(nullptr, true);
  } else if (inForm != nullptr && inForm->GetManager() != nullptr) {
    inForm->GetManager()->Pop(true);
  }
}

void OFQueue(KDAction* inAction) {
  // The caller hands over its reference: after this call it must not touch inAction. With no
  // interface thread the action is released without being performed.
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->QueueAction(inAction);
  inAction->Dereference();
}

UIForm* OFForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

template <class T>
T* OFControl(UIForm* inForm, uint32_t inPosition) {
  // Yields null for a missing form, a position past the end or a control of another type, so
  // callers can test one pointer instead of three conditions.
  return inForm != nullptr && inPosition < inForm->GetControlCount() ? dynamic_cast<T*>(inForm->GetControlAt(inPosition)) : nullptr;
}

/// Attaches a new event to a control's trigger (the control keeps the only reference).
void OFAttach(UIControl* inControl, uint32_t inTrigger, UIEvent* inEvent) {
  // A missing control skips only the attachment. The release below still runs, so the new event
  // does not leak.
  if (inControl != nullptr) inControl->SetTriggerEvent(inTrigger, inEvent);
  inEvent->Dereference();
}

UIListBoxBase* OFList(UIForm* inForm) { return OFControl<UIListBoxBase>(inForm, kSETSOLList); }

// Returns -1 when there is no list or the list reports no selection, which lets callers test for a
// negative line alone.
int32_t OFSelectedLine(UIForm* inForm) {
  UIListBoxBase* theList = OFList(inForm);
  int32_t theLine = -1;
  return theList != nullptr && theList->GetCurrentSelection(theLine) == 0 ? theLine : -1;
}
}  // namespace

void FillObjectiveListBox(UIListBoxBase* ioList) {
  if (ioList == nullptr) return;
  ioList->DeleteAllEntries();
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    for (const KDPScenarioObjective& theObjective : theManager->mDescription.mObjectives) {
      // The name is escaped before the colour codes are added. Escaping the finished line would
      // turn the codes into visible text, and leaving the name raw would let its characters act as
      // markup.
      const std::string theName = UIMarkup::Escape(theObjective.mName.ToUTF8());
      ioList->AppendLine(theObjective.mState == 1 ? kOFGreen + theName + kOFDefault : theName);
    }
  }
  const auto theCount = static_cast<int32_t>(ioList->GetLineCount());
  if (gSelectedObjective >= 0 && gSelectedObjective < theCount) {
    ioList->SetCurrentSelection(gSelectedObjective);
  } else {
    gSelectedObjective = 0;
    ioList->SetCurrentSelection(theCount > 0 ? 0 : -1);
  }
}

// ---- The list form ----------------------------------------------------------------------------

int32_t KDSEEDisplayObjectiveList::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  UIForm* theForm = OFForm(kSETSObjectiveListForm);
  if (theForm == nullptr) return kuieFailed;
  // The open event is replaced on every display because it carries the editor and combo of the
  // effect that asked for the list.
  auto* theOpen = new KDSEEOpenObjectiveListForm(mEditor, mCombo);
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  OFPush(theForm);
  return kuieDone;
}

int32_t KDSEEOpenObjectiveListForm::ProcessEvent(UIForm* inForm, uintptr_t /*inArgument*/) {
  if (inForm == nullptr) return kuieFailed;
  // Events are made anew at each opening, and SetTriggerEvent puts them in the control's trigger
  // slot.
  OFAttach(OFControl<UIControl>(inForm, kSETSOLAdd), kuitrReleased, new KDSEEAddNewObjective());
  OFAttach(OFControl<UIControl>(inForm, kSETSOLEdit), kuitrReleased, new KDSEEEditObjective());
  OFAttach(OFControl<UIControl>(inForm, kSETSOLRemove), kuitrReleased, new KDSEERemoveObjective());
  OFAttach(OFControl<UIControl>(inForm, kSETSOLExit), kuitrReleased, new KDSEEExitObjectiveListForm(mEditor, mCombo));
  // The move buttons repeat while held: after 1 s, then four times a second.
  for (const uint32_t thePosition : {kSETSOLUp, kSETSOLDown}) {
    if (auto* theButton = OFControl<UIButton>(inForm, thePosition)) theButton->SetAutoRepeat(kSETSMoveRepeatFirst, kSETSMoveRepeatEvery);
  }
  OFAttach(OFControl<UIControl>(inForm, kSETSOLUp), kuitrAutoRepeat, new KDSEEIncreaseObjective());
  OFAttach(OFControl<UIControl>(inForm, kSETSOLDown), kuitrAutoRepeat, new KDSEEDecreaseObjective());
  // Hot keys are added rather than assigned, so the old ones go first; otherwise each opening
  // would leave another pair behind.
  inForm->RemoveAllHotKeys();
  for (const uint32_t theKey : {kSETSEnterKey, kSETSKeypadEnterKey}) {
    auto* theExit = new KDSEEExitObjectiveListForm(mEditor, mCombo);
    inForm->AddHotKey(theKey, kuiNoKey, kuiNoKey, kuiNoKey, theExit, nullptr, nullptr, nullptr, 0);
    theExit->Dereference();
  }
  auto* theActivate = new KDSEEActivateObjectiveListForm();
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  // Each opening starts at the first line, whatever was selected the last time. This has to
  // precede the fill at the end.
  gSelectedObjective = 0;
  // The effect being edited reaches the scenario before its objectives change.
  OFQueue(new KDASaveObjectiveInfo(mCombo != nullptr ? dynamic_cast<KDUIFScenarioEditor*>(mCombo->GetForm()) : nullptr));
  FillObjectiveListBox(OFList(inForm));
  return kuieDone;
}

int32_t KDSEEActivateObjectiveListForm::ProcessEvent(UIForm* inForm, uintptr_t /*inArgument*/) {
  // Selects by gSelectedObjective again, so a line chosen by add or edit is selected when the list
  // form becomes active after the change form.
  FillObjectiveListBox(OFList(inForm != nullptr ? inForm : OFForm(kSETSObjectiveListForm)));
  return kuieDone;
}

int32_t KDSEEExitObjectiveListForm::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // With no combo there is nothing to refill or refresh, but the form still closes.
  if (mCombo != nullptr) {
    KDSETSETPlayerObjective::FillObjectiveCombo(mCombo);
    if (auto* theEditor = dynamic_cast<KDUIFScenarioEditor*>(mCombo->GetForm())) theEditor->RefreshCurrentTab();
  }
  OFPop(OFForm(kSETSObjectiveListForm));
  return kuieDone;
}

int32_t KDSEEAddNewObjective::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  UIForm* theChange = OFForm(kSETSObjectiveChangeForm);
  if (theChange == nullptr) return kuieFailed;
  // The count before the addition is the index the new objective will have: with objectives 0 to 2
  // present, it is 3. Reading it after the action had run would give 4.
  const int32_t theIndex = OFObjectiveCount();
  gSelectedObjective = theIndex;
  auto* theOpen = new KDSEEOpenObjectiveChangeForm(theIndex);
  theChange->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  // Performed before the push is handled: the form opens on the new objective.
  OFQueue(new KDAAddObjective());
  OFPush(theChange);
  return kuieDone;
}

int32_t KDSEEEditObjective::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  const int32_t theLine = OFSelectedLine(OFForm(kSETSObjectiveListForm));
  UIForm* theChange = OFForm(kSETSObjectiveChangeForm);
  if (theLine < 0 || theChange == nullptr) return kuieDone;
  // The open event reads the objective through gSelectedObjective, while its own index is handed
  // on to the OK event. Both must name the same line, here and in the add event.
  gSelectedObjective = theLine;
  auto* theOpen = new KDSEEOpenObjectiveChangeForm(theLine);
  theChange->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  OFPush(theChange);
  return kuieDone;
}

int32_t KDSEERemoveObjective::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  UIForm* theForm = OFForm(kSETSObjectiveListForm);
  const int32_t theLine = OFSelectedLine(theForm);
  if (theLine < 0) return kuieDone;
  const auto theLast = static_cast<int32_t>(OFList(theForm)->GetLineCount()) - 1;
  gSelectedObjective = theLine == theLast && theLine != 0 ? theLine - 1 : theLine;
  OFQueue(new KDARemoveObjective(theLine, OFList(theForm)));
  return kuieDone;
}

int32_t KDSEEIncreaseObjective::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  UIForm* theForm = OFForm(kSETSObjectiveListForm);
  const int32_t theLine = OFSelectedLine(theForm);
  // Covers both no selection (-1) and the top line, which has no place above it.
  if (theLine <= 0) return kuieDone;
  gSelectedObjective = theLine - 1;
  OFQueue(new KDAIncreaseObjective(theLine, OFList(theForm)));
  // The selection moves at once, without waiting for the queued action. The next auto-repeat tick
  // then reads the new line and carries the same objective further up.
  OFList(theForm)->SetCurrentSelection(theLine - 1);
  return kuieDone;
}

int32_t KDSEEDecreaseObjective::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  UIForm* theForm = OFForm(kSETSObjectiveListForm);
  const int32_t theLine = OFSelectedLine(theForm);
  // The last line cannot move down: with 4 lines, 3 is refused and 2 is the lowest that may move.
  if (theLine < 0 || theLine >= static_cast<int32_t>(OFList(theForm)->GetLineCount()) - 1) return kuieDone;
  gSelectedObjective = theLine + 1;
  OFQueue(new KDADecreaseObjective(theLine, OFList(theForm)));
  OFList(theForm)->SetCurrentSelection(theLine + 1);
  return kuieDone;
}

// ---- The change form ----------------------------------------------------------------------------

int32_t KDSEEOpenObjectiveChangeForm::ProcessEvent(UIForm* inForm, uintptr_t /*inArgument*/) {
  if (inForm == nullptr) return kuieFailed;
  KDPScenarioObjective theObjective;
  if (const KDScenarioManager* theManager = KDSETriggerScreen::Manager()) {
    // The values are copied out of the scenario. If the index has no objective, the form shows a
    // default-constructed one.
    if (const KDPScenarioObjective* theStored = theManager->GetObjective(gSelectedObjective)) theObjective = *theStored;
  }
  if (auto* theName = OFControl<UIEditBox>(inForm, kSETSOCName)) theName->SetText(theObjective.mName.ToUTF8());
  if (auto* theHelp = OFControl<UIEditBox>(inForm, kSETSOCHelp)) theHelp->SetText(theObjective.mHelp.ToUTF8());
  // Any state other than 0 shows as checked, and OK stores a checked box as 1.
  if (auto* theState = OFControl<UICheckBox>(inForm, kSETSOCState)) theState->SetChecked(theObjective.mState != 0);
  OFAttach(OFControl<UIControl>(inForm, kSETSOCOK), kuitrReleased, new KDSEELeaveObjectiveChangeForm(mIndex));
  return kuieDone;
}

int32_t KDSEELeaveObjectiveChangeForm::ProcessEvent(UIForm* inForm, uintptr_t /*inArgument*/) {
  UIForm* theForm = inForm != nullptr ? inForm : OFForm(kSETSObjectiveChangeForm);
  // Built from the controls alone, so a control that is not found leaves its field at the default
  // instead of the stored value.
  KDPScenarioObjective theObjective;
  if (auto* theHelp = OFControl<UIEditBox>(theForm, kSETSOCHelp)) theObjective.mHelp = UWideString(theHelp->GetText(0));
  if (auto* theName = OFControl<UIEditBox>(theForm, kSETSOCName)) theObjective.mName = UWideString(theName->GetText(0));
  if (auto* theState = OFControl<UICheckBox>(theForm, kSETSOCState)) theObjective.mState = theState->GetChecked() ? 1 : 0;
  // The action takes its own copy of the objective, so it does not depend on the form's controls
  // after the pop.
  OFQueue(new KDAChangeObjective(theObjective, mIndex));
  OFPop(theForm);
  return kuieDone;
}

// ---- Actions ------------------------------------------------------------------------------------

void KDASaveObjectiveInfo::Perform() {
  if (mEditor != nullptr) mEditor->CommitCurrentTab();
}

void KDAAddObjective::Perform() {
  // A new objective starts with an empty name and help text and state 1, so the list shows it in
  // green.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->AddObjective(KDPScenarioObjective{UWideString(), UWideString(), 1});
}

void KDAChangeObjective::Perform() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->SetObjective(mObjective, mIndex);
}

void KDAMoveOrRemoveObjective::Perform() {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return;
  switch (mKind) {
    case kUp: theManager->MoveObjectiveUp(mIndex); break;
    case kDown: theManager->MoveObjectiveDown(mIndex); break;
    case kRemove: theManager->RemoveObjective(mIndex); break;
  }
  // Runs after the change so the lines come from the new order, and selects the line the event
  // stored in gSelectedObjective before queueing.
  FillObjectiveListBox(mList);
}
