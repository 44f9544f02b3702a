// The joining machine's waiting form.
#include "kadrel/ui/KDUIELEWaitForServer.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Only the top form counts: with another form above form 42 this is false, as it is without a
// manager.
bool WaitFormOnTop() {
  UIForm* const theTop = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
  return theTop != nullptr && theTop->GetID() == kkdwfsForm;
}
}  // namespace

int32_t KDUIELEWaitForServerOpen::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  // Cancel can leave the bar at 100, so each opening starts it again from 0.
  if (auto* const theBar = inForm->GetControl<UIStatusBar>(kkdwfsProgressBar)) theBar->SetValue(0);
  SetControlTriggerEvent(inForm->GetControlByID(kkdwfsCancelButton), kuitrReleased, new KDUIELEWFSOCancel());
  return kuieDone;
}

int32_t KDUIELEWFSOCancel::ProcessEvent(UIForm*, uintptr_t) {
  // The cast also fails on a null gCommunications; Cancel then does nothing and the form stays.
  if (dynamic_cast<KDClient*>(gCommunications) == nullptr) return kuieDone;
  // When the attempt is given up, the form isn't popped here, only the progress is posted; a false
  // result pops it at once.
  if (KDGiveUpJoining()) {
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostSetForm42Progress(100);
  } else if (gUIManager != nullptr) {
    gUIManager->Pop(true);
  }
  return kuieDone;
}

void KDUIEWaitForServerShow() {
  if (gUIManager == nullptr || WaitFormOnTop()) return;
  UIForm* const theForm = gUIManager->GetFormByID(kkdwfsForm);
  if (theForm == nullptr) return;
  auto* const theOpen = new KDUIELEWaitForServerOpen();
  theForm->SetFormOpenEvent(theOpen);
  // Drops the creating reference once the form has the event; theOpen mustn't be used afterwards.
  // The event is set before Push so that it is in place for the opening.
  theOpen->Dereference();
  gUIManager->Push(theForm, true);
}

void KDUIEWaitForServerClose() {
  // The test also covers a null manager, and keeps Pop from closing some other form.
  if (WaitFormOnTop()) gUIManager->Pop(true);
}
