// The editor's save, load, test and exit events and actions.
#include "kadrel/editor/KDSEScenarioFileEvents.h"

#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns the editor's save, load, test and exit commands into actions and carries those actions
// out. The save, load and test events queue an action at once, while exit opens a question box
// whose two callbacks queue one; the work itself happens in the action's Perform. Save and load
// commit the current tab and then pass on an event for a file screen, while test and exit go
// straight to the form's HandOverToLoadThread.
constexpr uint32_t kSEExitQuestionString = 10014;
constexpr uint32_t kSECentredText = 2;
}  // namespace

// The caller must own one reference to inAction and gives it up here, so a new action can be
// passed straight in, but a shared one needs a Reference() first, as the quick save does. Without
// an interface thread, Perform has finished by the time this returns.
void KDSEQueueOwnAction(KDAction* inAction) {
  if (inAction == nullptr) return;
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(inAction);
  } else {
    inAction->Perform();
  }
  inAction->Dereference();
}

bool KDSEEditorMode() {
  const KDUIManager* theManager = KDGetUIManager();
  return theManager != nullptr && theManager->GetScenarioEditorActive();
}

int32_t KDSEESaveScenario::ProcessEvent(UIForm*, uintptr_t) {
  KDSEQueueOwnAction(new KDSEASaveScenario());
  return kuieDone;
}

int32_t KDSEELoadScenario::ProcessEvent(UIForm*, uintptr_t) {
  // The Units tab's placement ends here once that tab exists.
  KDSEQueueOwnAction(new KDSEALoadScenario());
  return kuieDone;
}

int32_t KDSEETestScenario::ProcessEvent(UIForm*, uintptr_t) {
  KDSEQueueOwnAction(new KDSEATestScenario());
  return kuieDone;
}

int32_t KDSEEExitScenario::ProcessEvent(UIForm*, uintptr_t) {
  KDUIManager* theManager = KDGetUIManager();
  if (theManager == nullptr) return kuieFailed;
  theManager->CreateThreeButtonBox(KDGetString(kSEExitQuestionString).ToUTF8(), kSECentredText, nullptr,
                                   &KDSEEExitScenario::SaveAndExit, &KDSEEExitScenario::ExitWithoutSaving, nullptr,
                                   nullptr, nullptr);
  return kuieDone;
}

void KDSEEExitScenario::SaveAndExit(void*) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm == nullptr) return;
  // Set before the save is queued, because without an interface thread the save runs inside
  // KDSEQueueOwnAction, and the form must already know that it is to exit afterwards.
  theForm->SetExitAfterSave(true);
  KDSEQueueOwnAction(new KDSEASaveScenario());
}

void KDSEEExitScenario::ExitWithoutSaving(void*) { KDSEQueueOwnAction(new KDSEAExitScenario()); }

void KDSEASaveScenario::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm != nullptr) theForm->CommitCurrentTab();
  UIEvent* theEvent = nullptr;
  if (KDSEEditorMode()) {
    // What a player explored but does not see now is not part of the scenario.
    if (gWorld.mMap != nullptr) static_cast<KDMap*>(gWorld.mMap)->ForgetExploredTiles();
    theEvent = new KDUIESLSaveScreen(kSEScenarioExtension, kSEScenarioFolder);
  } else {
    theEvent = new KDUIESLSaveScreen(kSESavedGameExtension, kSESavedGameFolder);
  }
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostEvent(theEvent, 0);
  } else {
    theEvent->ProcessEvent(nullptr, 0);
  }
  theEvent->Dereference();
}

void KDSEALoadScenario::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  // Unlike saving, loading needs the form, because the event is passed on through its
  // PostLoadScreen.
  if (theForm == nullptr) return;
  theForm->CommitCurrentTab();
  UIEvent* theEvent = KDSEEditorMode() ? new KDUIESLLoadScreen(kSEScenarioExtension, kSEScenarioFolder)
                                       : new KDUIESLLoadScreen(kSESavedGameExtension, kSESavedGameFolder);
  theForm->PostLoadScreen(theEvent);
  theEvent->Dereference();
}

void KDSEATestScenario::Perform() {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->HandOverToLoadThread(true);
}

void KDSEAExitScenario::Perform() {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->HandOverToLoadThread(false);
}
