// The online events' bodies that live with the object.
#include "kadrel/communications/KDGameSpyEvents.h"

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDGameSpy.h"

int32_t KDGameSpyEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  // When the screens return false, the event's class name is logged, and the caller still gets
  // kuieDone.
  if (KDGameSpy::GetScreens().RunObjectEvent(*this, inForm)) return kuieDone;
  ESDebugOut("Online: not in this build yet: %s\n", GetClassName());
  return kuieDone;
}

// Replaces the base body, so a log-on skips RunObjectEvent and its fallback log line.
int32_t KDUIEGSLSELogon::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDGameSpy::GetScreens().RunLogon(inForm);
  return kuieDone;
}
