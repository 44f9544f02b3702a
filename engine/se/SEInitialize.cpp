// The sound service's start: the device is chosen here.
#include "engine/se/SEInitialize.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/se/SEConductor.h"
#include "engine/se/SEHeadlessSoundDevice.h"
#include "engine/se/SEOpenALSoundDevice.h"

namespace {
// Pairs one music mixer with the sound device, both kept in a single state behind a mutex.
// SEInitialize builds them, the getters hand out plain pointers into that state, and SEShutdown
// destroys them so that a later SEInitialize can start afresh. Pointers handed out earlier are no
// longer valid after SEShutdown.
struct SEState {
  std::mutex mLock;
  bool mInitialized = false;
  SEConductor* mConductor = nullptr;
  std::unique_ptr<SESoundDevice> mDevice;
  GEWindow* mWindow = nullptr;
  SEHeadlessFaults mFaults;
};

SEState& State() {
  static SEState sState;
  return sState;
}
}  // namespace

ESResult SEInitialize(const std::string& /*inStartupDirectory*/, GEWindow* inWindow) {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  // Tested before mInitialized, so the fault shows even when the service is already running.
  if (theState.mFaults.mFailInitialize) return keseFailed;
  if (theState.mInitialized) return keseOK;
  theState.mConductor = new SEConductor();
  const char* const theHeadless = std::getenv("ORVANE_HEADLESS");
  // Only the exact value 1 skips the device. If none is opened, mDevice stays null, the conductor
  // runs headless and the start still succeeds.
  if (theHeadless == nullptr || std::strcmp(theHeadless, "1") != 0) theState.mDevice = SEOpenALSoundDevice::Open();
  // Music plays on the device the sounds play on, from the conductor's pump.
  if (theState.mDevice != nullptr) theState.mConductor->AttachDevice(theState.mDevice.get(), nullptr, true);
  theState.mWindow = inWindow;
  theState.mInitialized = true;
  return keseOK;
}

void SEShutdown() {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  // The conductor goes before the device: its destructor joins the pump and then stops its voice
  // and removes its samples through the device.
  delete theState.mConductor;
  theState.mConductor = nullptr;
  theState.mDevice.reset();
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

uint32_t SEGetDeviceChannelCount() {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  // Without a device the headless count is reported, so callers do not get 0.
  return theState.mDevice != nullptr ? theState.mDevice->GetChannelCount() : SEHeadlessSoundDevice::kChannels;
}

SESoundDevice* SEGetSoundDevice() {
  SEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return theState.mDevice.get();
}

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
