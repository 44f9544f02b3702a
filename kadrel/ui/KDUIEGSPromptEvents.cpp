// The online prompts: the ignore list (form 76).
#include "kadrel/ui/KDUIEGSPromptEvents.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
constexpr uint32_t kPRIgnoreForm = 76, kPRIgnoreList = 0, kPRIgnoreRemove = 1, kPRIgnoreClose = 2;

UIForm* PRForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

void PRAttach(UIForm* inForm, uint32_t inControl, KDUIEGSPromptEvent::Kind inKind) {
  SetControlTriggerEvent(inForm->GetControlByID(inControl), kuitrReleased, new KDUIEGSPromptEvent(inKind));
}

// The ignored players' names, in list order, shown literally (lock held).
void PRFillIgnoreList(UIListBoxBase& ioList) {
  ioList.DeleteAllEntries();
  if (gGameSpy == nullptr) return;
  for (int32_t i = 0; i < gGameSpy->GetIgnoreListCount(); ++i) {
    ioList.AppendLine("/np[" + UIMarkup::Escape(gGameSpy->GetIgnoree(i)->mName) + "]");
  }
}

void PROpenIgnoreList(UIForm* inForm) {
  auto* const theActivate = new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kILPSEActivate);
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  PRAttach(inForm, kPRIgnoreClose, KDUIEGSPromptEvent::kILPSEClose);
  PRAttach(inForm, kPRIgnoreRemove, KDUIEGSPromptEvent::kILPSERemove);
  if (auto* const theList = inForm->GetControl<UIListBoxBase>(kPRIgnoreList)) {
    KDGameSpyLockGuard theGuard;
    PRFillIgnoreList(*theList);
  }
}

void PRRemove(UIForm* inForm) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kPRIgnoreList);
  int32_t theSelected = -1;
  // Nothing selected removes nothing, whatever the list holds.
  if (theList == nullptr || gGameSpy == nullptr || theList->GetCurrentSelection(theSelected) != 0) return;
  KDGameSpyLockGuard theGuard;
  if (gGameSpy->RemoveFromIgnoreList(theSelected)) PRFillIgnoreList(*theList);
}
}  // namespace

bool CheckStillLoggedIn() {
  if (gGameSpy == nullptr) return true;
  bool theLoggedIn = true;
  {
    KDGameSpyLockGuard theGuard;
    theLoggedIn = gGameSpy->IsLoggedIn();
  }
  if (!theLoggedIn && gUserInterfaceThread != nullptr) {
    UIForm* const theMultiplayer = PRForm(kkdgsMultiplayerForm);
    gUserInterfaceThread->PostOnlineServiceError(theMultiplayer, 0);
    gUserInterfaceThread->PostCloseOnlineService(theMultiplayer);
  }
  return theLoggedIn;
}

void KDGSOpenIgnoreList() {
  UIForm* const theForm = PRForm(kPRIgnoreForm);
  if (theForm == nullptr) return;
  auto* const theOpen = new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kILPSEOpen);
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(theForm, true);
}

const char* KDUIEGSPromptEvent::GetClassName() const {
  static const char* const kNames[] = {"KDUIEGSILPSEOpen", "KDUIEGSILPSEActivate", "KDUIEGSILPSEClose", "KDUIEGSILPSERemove"};
  return kNames[mKind];
}

int32_t KDUIEGSPromptEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  switch (mKind) {
    case kILPSEOpen: PROpenIgnoreList(inForm); break;
    case kILPSEActivate: CheckStillLoggedIn(); break;
    case kILPSEClose: gUIManager->Pop(true); break;
    case kILPSERemove: PRRemove(inForm); break;
  }
  return kuieDone;
}
