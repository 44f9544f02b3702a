// Windows services with no meaning here, kept so that the start-up code
// reads as it should: the window hook, COM and the sticky-keys settings.
// Each does nothing and answers as the call does when it succeeds.
#pragma once

#include <cstdint>

// ---- window hook -----------------------------------------------------------
using WINHookHandle = uintptr_t;
using WINHookProcedure = intptr_t (*)(int inCode, uintptr_t inWParam, intptr_t inLParam);

/// "Installs" a hook: returns a non-zero handle; inProcedure is never
/// called (the window layer handles the cursor message itself).
WINHookHandle WINSetWindowsHook(int inHookType, WINHookProcedure inProcedure);
/// The hook chain is empty: 0.
intptr_t WINCallNextHook(WINHookHandle inHook, int inCode, uintptr_t inWParam, intptr_t inLParam);
/// True.
bool WINUnhookWindowsHook(WINHookHandle inHook);

// ---- COM -------------------------------------------------------------------
inline constexpr int32_t kwinSOK = 0;
inline constexpr int32_t kwinSFalse = 1;
/// kwinSOK.
int32_t WINCoInitialize();
void WINCoUninitialize();

// ---- sticky keys -----------------------------------------------------------
inline constexpr uint32_t kwinStickyKeysOn = 0x1;
inline constexpr uint32_t kwinStickyKeysAvailable = 0x2;
inline constexpr uint32_t kwinStickyKeysHotKeyActive = 0x4;
inline constexpr uint32_t kwinStickyKeysConfirmHotKey = 0x10;

struct WINStickyKeys {
  uint32_t mFlags = 0;
};

/// True with no flag set: the feature is not available here, so the game
/// leaves the settings alone.
bool WINGetStickyKeys(WINStickyKeys& outSettings);
/// True; nothing is changed.
bool WINSetStickyKeys(const WINStickyKeys& inSettings);
