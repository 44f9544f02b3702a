// The window hook, COM and sticky keys: nothing to do on this platform.
#include "engine/win/WINNoOpServices.h"

namespace {
// Any non-zero value: callers test the handle against zero only.
constexpr WINHookHandle kHookHandle = 1;
}  // namespace

WINHookHandle WINSetWindowsHook(int, WINHookProcedure) { return kHookHandle; }

intptr_t WINCallNextHook(WINHookHandle, int, uintptr_t, intptr_t) { return 0; }

bool WINUnhookWindowsHook(WINHookHandle) { return true; }

int32_t WINCoInitialize() { return kwinSOK; }

void WINCoUninitialize() {}

bool WINGetStickyKeys(WINStickyKeys& outSettings) {
  outSettings.mFlags = 0;
  return true;
}

bool WINSetStickyKeys(const WINStickyKeys&) { return true; }
