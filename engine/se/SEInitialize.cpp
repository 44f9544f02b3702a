// The sound service's start and its headless back-end.
#include "engine/se/SEInitialize.h"

#include <mutex>

#include "engine/se/SEConductor.h"

namespace {
struct SEState {
  std::mutex mLock;
  bool mInitialized = false;
  SEConductor* mConductor = nullptr;
  GEWindow* mWindow = nullptr;
  SEHeadlessFaults mFaults;
};

SEState& State() {
  static SEState sState;
  return sState;
}

// What a common sound card mixes at once.
constexpr uint32_t kHeadlessChannels = 32;
}  // namespace

ESResult SEInitialize(const std::string& /*inStartupDirectory*/, GEWindow* inWindow) {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  if (theState.mFaults.mFailInitialize) return keseFailed;
  if (theState.mInitialized) return keseOK;
  theState.mConductor = new SEConductor();
  theState.mWindow = inWindow;
  theState.mInitialized = true;
  return keseOK;
}

void SEShutdown() {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  delete theState.mConductor;
  theState.mConductor = nullptr;
  theState.mWindow = nullptr;
  theState.mInitialized = false;
}

bool SEGetIsInitialized() {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return theState.mInitialized;
}

uint32_t SEGetConductorCount() {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return theState.mConductor != nullptr ? 1 : 0;
}

SEConductor* SEGetConductor(uint32_t inIndex) {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return inIndex == 0 ? theState.mConductor : nullptr;
}

uint32_t SEGetDeviceChannelCount() { return kHeadlessChannels; }

void SESetSoundWindow(GEWindow* inWindow) {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  theState.mWindow = inWindow;
}

void SESetHeadlessFaults(const SEHeadlessFaults& inFaults) {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  theState.mFaults = inFaults;
}
