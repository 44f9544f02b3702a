// The graphics service's start and its headless back-end.
#include "engine/ge/GEInitialize.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/ge/GEOpenGLRasterizer.h"
#include "engine/ge/GERasterizer.h"

// The modes a common monitor offers, each at 60 and 75 Hz and in 16 and 32
// bits, in the order a driver lists them.
std::vector<GEDisplayMode> GEMakeStandardModes() {
  // Nesting sets the order: size first, then depth, then rate, so the list opens 640x480 at 16
  // bits and 60 Hz, 16 and 75, 32 and 60, 32 and 75. Seven sizes give 28 modes.
  const uint32_t kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864},
                                {1280, 960}, {1280, 1024}, {1600, 1200}};
  std::vector<GEDisplayMode> theModes;
  for (const auto& theSize : kSizes) {
    for (uint32_t theBits : {16u, 32u}) {
      for (uint32_t theRate : {60u, 75u}) {
        theModes.push_back(GEDisplayMode{theSize[0], theSize[1], theRate, theBits, theBits == 16 ? 1u : 2u});
      }
    }
  }
  return theModes;
}

namespace {

class GEHeadlessRasterizer : public GERasterizer {
 public:
  explicit GEHeadlessRasterizer(const char* inName = "Headless") : GERasterizer(inName) {
    GEDeviceCapabilities theCapabilities;
    theCapabilities.mHardwareProcessing = true;
    theCapabilities.mVertexVersionMajor = 1;
    theCapabilities.mVertexVersionMinor = 1;
    theCapabilities.mPixelVersionMajor = 1;
    theCapabilities.mPixelVersionMinor = 1;
    theCapabilities.mDeviceIdentifier = 0x4E4F4E45;  // "NONE": no device behind it
    mScreens.push_back(new GEScreen("Headless Screen", GEMakeStandardModes(), true, true, 64u * 1024u * 1024u,
                                    theCapabilities));
  }
};

// What the service shares between threads, guarded by mLock. mHeadless starts true, so the service
// counts as headless before any start.
struct GEState {
  std::mutex mLock;
  bool mInitialized = false;
  bool mHeadless = true;
  std::vector<GERasterizer*> mRasterizers;
  GEHeadlessFaults mFaults;
};

// The static is built on the first call, so start-up code elsewhere may use it whatever the order
// of static construction.
GEState& State() {
  static GEState sState;
  return sState;
}

}  // namespace

// The whole start runs under the lock, so two threads starting at once fill the list once.
// std::mutex cannot be taken twice by one thread, so code reached from here must not call the
// locking getters below.
ESResult GEInitialize(const std::string& /*inStartupDirectory*/, void* /*inInstance*/) {
  GEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  // Tested before mInitialized, so the fault also fails a call made while the service runs, and
  // changes nothing.
  if (theState.mFaults.mFailInitialize) return keseFailed;
  if (theState.mInitialized) return keseOK;
  // ORVANE_HEADLESS=1 keeps every run without a window (the tests' default);
  // otherwise the window and OpenGL serve when a display answers.
  const char* theHeadless = std::getenv("ORVANE_HEADLESS");
  // Just the exact text "1" rules the display out; an unset variable or "0" still tries it.
  const bool theWantsDisplay = theHeadless == nullptr || std::strcmp(theHeadless, "1") != 0;
  // GEOpenGLStart runs only when a display is wanted, and its failure falls back to headless
  // rather than failing the start.
  theState.mHeadless = !(theWantsDisplay && GEOpenGLStart());
  theState.mRasterizers.push_back(theState.mHeadless ? new GEHeadlessRasterizer() : GECreateOpenGLRasterizer());
  if (theState.mHeadless && theState.mFaults.mTwoRasterizers) {
    theState.mRasterizers.push_back(new GEHeadlessRasterizer("Headless 2"));
  }
  theState.mInitialized = true;
  return keseOK;
}

// Pointers handed out by GEGetRasterizer dangle after this. Without a start the list is empty and
// mHeadless is true, so nothing is stopped.
void GEShutdown() {
  GEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  for (GERasterizer* theRasterizer : theState.mRasterizers) delete theRasterizer;
  theState.mRasterizers.clear();
  // OpenGL stops after its rasterizers are deleted, and before mHeadless, which tells whether it
  // was started, is reset.
  if (!theState.mHeadless) GEOpenGLStop();
  theState.mHeadless = true;
  theState.mInitialized = false;
}

bool GEGetIsInitialized() {
  GEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return theState.mInitialized;
}

bool GEGetIsHeadless() {
  GEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return theState.mHeadless;
}

uint32_t GEGetRasterizerCount() {
  GEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return static_cast<uint32_t>(theState.mRasterizers.size());
}

// The lock covers the lookup only. The service keeps ownership, and the pointer holds until
// GEShutdown.
GERasterizer* GEGetRasterizer(uint32_t inIndex) {
  GEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  return inIndex < theState.mRasterizers.size() ? theState.mRasterizers[inIndex] : nullptr;
}

// GEInitialize reads its faults as it runs, so set them before it. GEShutdown leaves them in force
// for the next start.
void GESetHeadlessFaults(const GEHeadlessFaults& inFaults) {
  GEState& theState = State();
  std::lock_guard theGuard(theState.mLock);
  theState.mFaults = inFaults;
}

const GEHeadlessFaults& GEGetHeadlessFaults() { return State().mFaults; }
