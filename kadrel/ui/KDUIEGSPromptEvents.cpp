// The online prompts: the ignore list (form 76) and the game room's
// password (form 60).
#include "kadrel/ui/KDUIEGSPromptEvents.h"

#include <algorithm>
#include <string>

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
constexpr uint32_t kPRPasswordForm = 60, kPRPasswordBox = 1, kPRPasswordJoin = 2, kPRPasswordCancel = 3;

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
// Joins the chosen room with the typed password (lower-cased, as hosts
// store it). Form 60 closes first, so the lobby's activation finds the
// room still only chosen and the join that follows is not undone.
void PRJoinWithPassword(UIForm* inForm) {
  auto* const theBox = inForm->GetControl<UIEditBox>(kPRPasswordBox);
  std::string thePassword = theBox != nullptr ? theBox->GetText() : std::string();
  for (char& theCharacter : thePassword) {
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
  }
  if (theBox != nullptr) theBox->SetText("");
  if (gUIManager->GetCurrentForm() == inForm) gUIManager->Pop(true);
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    gGameSpy->JoinGameRoomWithPassword(thePassword);
  }
  std::fill(thePassword.begin(), thePassword.end(), '\0');
}

void PRCancelPassword() {
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    gGameSpy->CancelRoomPassword();
  }
  gUIManager->Pop(true);
}
}  // namespace

void KDGSOpenRoomPassword(UIForm* inForm) {
  UIForm* const theForm = inForm != nullptr ? inForm : PRForm(kPRPasswordForm);
  if (theForm == nullptr) return;
  auto* const theActivate = new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kGPPSEActivate);
  theForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  PRAttach(theForm, kPRPasswordCancel, KDUIEGSPromptEvent::kGPPSECancel);
  PRAttach(theForm, kPRPasswordJoin, KDUIEGSPromptEvent::kGPPSEJoin);
  if (auto* const theBox = theForm->GetControl<UIEditBox>(kPRPasswordBox)) {
    SetControlTriggerEvent(theBox, kuitrEntered, new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kGPPSEJoin));
    theBox->SetMasked(true);
    theBox->SetText("");
    theForm->SetFocus(theBox);
  }
}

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
  static const char* const kNames[] = {"KDUIEGSILPSEOpen",     "KDUIEGSILPSEActivate", "KDUIEGSILPSEClose",
                                       "KDUIEGSILPSERemove",   "KDUIEGSGPPSEActivate", "KDUIEGSGPPSECancel",
                                       "KDUIEGSGPPSEJoin"};
  return kNames[mKind];
}

int32_t KDUIEGSPromptEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  switch (mKind) {
    case kILPSEOpen: PROpenIgnoreList(inForm); break;
    case kILPSEActivate: CheckStillLoggedIn(); break;
    case kILPSEClose: gUIManager->Pop(true); break;
    case kILPSERemove: PRRemove(inForm); break;
    case kGPPSEActivate: CheckStillLoggedIn(); break;
    case kGPPSECancel: PRCancelPassword(); break;
    case kGPPSEJoin: PRJoinWithPassword(inForm); break;
  }
  return kuieDone;
}
