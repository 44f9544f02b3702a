// The recording stand-in of the online screens.
#include "kadrel/communications/KDGameSpyScreens.h"

#include <algorithm>
#include <utility>

#include "engine/ui/UIEvent.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"

namespace {
// Turns requests for the online screens into text lines plus a little state: the form stack,
// posted events, the waiting text answer, set-up slots and the queued password. mMutex guards that
// state and is not recursive, while Line locks it itself, so a method here writes its line before
// taking the lock or after letting it go. The Take methods hand out what has gathered and leave
// the member empty, and SetForms and SetSetupSlots put in what later queries return. RunLogon
// stands apart: it belongs to the base class and passes the request to the online service object.
std::string KDGSEventName(UIEvent* inEvent) {
  auto* theNamed = dynamic_cast<KDGameSpyEvent*>(inEvent);
  return theNamed != nullptr ? theNamed->GetClassName() : "event";
}
}  // namespace

void KDGameSpyRecordingScreens::Line(std::string inLine) {
  // A running game without the online screens keeps only the newest lines.
  constexpr size_t kKeptLines = 512;
  std::lock_guard theGuard(mMutex);
  // At the limit the oldest line goes before the new one is added, so the list never grows past
  // 512.
  if (mLines.size() >= kKeptLines) mLines.erase(mLines.begin());
  mLines.push_back(std::move(inLine));
}

uint32_t KDGameSpyRecordingScreens::GetCurrentForm() {
  std::lock_guard theGuard(mMutex);
  // The top of the stack is the last element; an empty stack answers 0.
  return mStack.empty() ? 0 : mStack.back();
}

bool KDGameSpyRecordingScreens::IsFormVisible(uint32_t inForm) { return GetCurrentForm() == inForm; }

void KDGameSpyRecordingScreens::PushForm(uint32_t inForm, UIEvent* inOpenEvent) {
  Line("push " + std::to_string(inForm) + " " + KDGSEventName(inOpenEvent));
  std::lock_guard theGuard(mMutex);
  mStack.push_back(inForm);
}

void KDGameSpyRecordingScreens::PostPushForm(uint32_t inForm, UIEvent* inOpenEvent) {
  // The cast gives null for a null event as well as for another event type, and the line then ends
  // after the event's name.
  const auto* theNotice = dynamic_cast<KDUIEGSGIPSEOpen*>(inOpenEvent);
  Line("post push " + std::to_string(inForm) + " " + KDGSEventName(inOpenEvent) +
       (theNotice != nullptr ? " " + theNotice->GetText() : ""));
  std::lock_guard theGuard(mMutex);
  mStack.push_back(inForm);
}

void KDGameSpyRecordingScreens::PopTo(uint32_t inForm) {
  Line("pop to " + std::to_string(inForm));
  std::lock_guard theGuard(mMutex);
  const auto theFound = std::find(mStack.begin(), mStack.end(), inForm);
  // The form itself stays and what lies above it goes: 10, 20, 30 popped to 10 leaves 10. The
  // search runs from the bottom, so a form stacked twice is cut back to its lowest place. A form
  // that is not stacked changes nothing.
  if (theFound != mStack.end()) mStack.erase(theFound + 1, mStack.end());
}

void KDGameSpyRecordingScreens::PostEvent(UIEvent* inEvent) {
  Line("post " + KDGSEventName(inEvent));
  // This reference keeps the event alive while it waits in mPosted; it passes to whoever takes the
  // list.
  inEvent->Reference();
  std::lock_guard theGuard(mMutex);
  // The oldest waiting event is let go when nobody takes them.
  constexpr size_t kKeptEvents = 64;
  if (mPosted.size() >= kKeptEvents) {
    // An event dropped here reaches no taker, so its reference must be given back before the
    // pointer is erased.
    mPosted.front()->Dereference();
    mPosted.erase(mPosted.begin());
  }
  mPosted.push_back(inEvent);
}

void KDGameSpyRecordingScreens::PostOnlineServiceError(uint32_t inForm, uint32_t inStringID) {
  Line("online error " + std::to_string(inForm) + " " + std::to_string(inStringID));
}

void KDGameSpyRecordingScreens::AskText(uint32_t inStringID, std::function<void(const std::string&)> inAnswer) {
  Line("ask " + std::to_string(inStringID));
  std::lock_guard theGuard(mMutex);
  // One answer is kept: a second question replaces an answer nobody has taken yet.
  mAnswer = std::move(inAnswer);
}

void KDGameSpyRecordingScreens::SetControlEnabled(uint32_t inForm, uint32_t inControl, bool inEnabled) {
  Line((inEnabled ? "enable " : "disable ") + std::to_string(inForm) + "." + std::to_string(inControl));
}

void KDGameSpyRecordingScreens::RemoveHotKeys(uint32_t inForm) { Line("no hot keys " + std::to_string(inForm)); }

void KDGameSpyRecordingScreens::AddHotKey(uint32_t inForm, uint32_t inKey, UIEvent* inEvent) {
  Line("hot key " + std::to_string(inForm) + " " + std::to_string(inKey) + " " + KDGSEventName(inEvent));
}

void KDGameSpyRecordingScreens::SetProgress(uint32_t inForm, uint32_t inControl, uint32_t inPercent) {
  Line("progress " + std::to_string(inForm) + "." + std::to_string(inControl) + " " + std::to_string(inPercent));
}

void KDGameSpyRecordingScreens::SetWelcomeText(const std::string& inText) { Line("welcome " + inText); }

void KDGameSpyRecordingScreens::PostQuit() { Line("quit"); }

std::vector<std::string> KDGameSpyRecordingScreens::TakeLines() {
  std::lock_guard theGuard(mMutex);
  return std::exchange(mLines, {});
}

void KDGameSpyRecordingScreens::SetForms(std::vector<uint32_t> inStack) {
  std::lock_guard theGuard(mMutex);
  mStack = std::move(inStack);
}

std::function<void(const std::string&)> KDGameSpyRecordingScreens::TakeTextAnswer() {
  std::lock_guard theGuard(mMutex);
  return std::exchange(mAnswer, {});
}

std::vector<UIEvent*> KDGameSpyRecordingScreens::TakePostedEvents() {
  std::lock_guard theGuard(mMutex);
  return std::exchange(mPosted, {});
}

void KDGameSpyScreens::RunLogon(UIForm*) {
  // Held from the null test through the call, so both see the same gGameSpy.
  KDGameSpyLockGuard theGuard;
  if (gGameSpy != nullptr) gGameSpy->LoginAgain();
}

void KDGameSpyRecordingScreens::QueueJoinOrHost(int32_t inMode, const std::string& inPlayerName,
                                                const std::string& inGameText, const std::string& inAddress,
                                                const std::string& inPassword, bool inCreateFirst) {
  {
    // The inner block ends this lock before Line asks for the same mutex at the end.
    std::lock_guard theGuard(mMutex);
    mQueuedPassword = inPassword;
  }
  // Mode 0 with player Ann, text Duel, a password and inCreateFirst gives "queue host Ann Duel
  // locked first". Any mode other than 0 is written as a join with the address.
  std::string theLine = inMode == 0 ? "queue host " + inPlayerName + " " + inGameText
                                    : "queue join " + inPlayerName + " " + inAddress;
  if (!inPassword.empty()) theLine += " locked";
  if (inCreateFirst) theLine += " first";
  Line(std::move(theLine));
}

std::vector<KDGSSetupSlot> KDGameSpyRecordingScreens::CopySetupSlots() {
  std::lock_guard theGuard(mMutex);
  return mSlots;
}

void KDGameSpyRecordingScreens::SetSetupSlots(std::vector<KDGSSetupSlot> inSlots) {
  std::lock_guard theGuard(mMutex);
  mSlots = std::move(inSlots);
}

std::string KDGameSpyRecordingScreens::GetQueuedPassword() {
  std::lock_guard theGuard(mMutex);
  return mQueuedPassword;
}

bool KDGameSpyRecordingScreens::OpenAutomatchServer(const std::string& inName) {
  Line("automatch server " + inName);
  return mServerOpens;
}
