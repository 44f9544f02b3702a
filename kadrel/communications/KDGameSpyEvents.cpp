// The online events' bodies that live with the object.
#include "kadrel/communications/KDGameSpyEvents.h"

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDGameSpy.h"

int32_t KDGameSpyEvent::ProcessEvent(UIForm*, uintptr_t) {
  ESDebugOut("Online: not in this build yet: %s\n", GetClassName());
  return kuieDone;
}

int32_t KDUIEGSLSELogon::ProcessEvent(UIForm*, uintptr_t) {
  KDGameSpyLockGuard theGuard;
  if (gGameSpy != nullptr) gGameSpy->LoginAgain();
  return kuieDone;
}
