// The loading screen's events.
#include "kadrel/ui/KDUIESSEvents.h"

#include <atomic>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
std::atomic<uint32_t> sOpenCount{0};
}  // namespace

int32_t KDUIESSEOpen::ProcessEvent(UIForm*, uintptr_t) {
  ++sOpenCount;
  // The pre-loader takes the lists with the game's loading messages; the
  // screen itself only shows the progress they report.
  ESDebugOut("KDUIESSEOpen: loading screen for %zu players' media\n", mLoadList.size());
  return kuieDone;
}

uint32_t KDUIESSEOpen::GetOpenCount() { return sOpenCount.load(); }

int32_t KDUIESSEOpenBlackBackground::ProcessEvent(UIForm*, uintptr_t) { return kuieDone; }

int32_t KDUIESSEWaitForKeyPress::ProcessEvent(UIForm* inForm, uintptr_t) {
  // The form holds the only references: keep this event alive while it
  // takes itself off.
  Reference();
  if (inForm != nullptr) {
    for (uint32_t theButton = 0; theButton < 3; ++theButton) inForm->SetMouseButtonUnpressedEvent(theButton, nullptr);
    inForm->SetAnyKeyReleasedEvent(nullptr);
  }
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostShowLoadedMainScreen();
  Dereference();
  return kuieDone;
}
