// Support of the tests that run whole games through the program's entry: a
// registry and a run folder of their own, the lock-step turns delivered to
// the simulation with each turn's game messages, and the wait for them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESRecording.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/URegistry.h"
#include "engine/u/UShutdown.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSServerMessage.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"

/// A registry and a temporary root per test, the shutdown list reset
/// around it.
class KDRunningFixture : public ::testing::Test {
 protected:
  explicit KDRunningFixture(const std::string& inPrefix) : mPrefix(inPrefix) {}
  void SetUp() override {
    mRoot = std::filesystem::temp_directory_path() / (mPrefix + std::to_string(::getpid()));
    std::filesystem::remove_all(mRoot);
    KDUseTestRegistry(mRoot);
    UResetShutdown();
  }
  void TearDown() override {
    UResetShutdown();
    URegistry::DiscardPendingChanges();
    URegistry::SetFolders("", "");
    ESEndRecording();
    std::filesystem::remove_all(mRoot);
  }
  std::string mPrefix;
  std::filesystem::path mRoot;
};

/// Runs turns [inFirst, inLast) as the communications deliver them: one
/// tick each with the messages inMessages makes for the turn, every turn
/// asking for the checksum (counted by inChecksumCount under inLock), on
/// the simulation thread until the last turn's tick is done; then the
/// clock stops.
inline void KDRunTestTurns(uint32_t inFirst, uint32_t inLast,
                           const std::function<std::vector<RTSServerMessage*>(uint32_t)>& inMessages,
                           std::mutex& inLock, const std::function<size_t()>& inChecksumCount) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<RTSServerMessage*> theMessages = inMessages(t);
    gPhysicsThread->QueueServerMessage(new RTSTurnMarker(static_cast<uint32_t>(theMessages.size()), 1, 200, 1, 0));
    for (RTSServerMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  gPhysicsThread->Post(kRTSPhysicsStart);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    {
      std::lock_guard<std::mutex> theGuard(inLock);
      if (inChecksumCount() >= inLast) break;
    }
    if (std::chrono::steady_clock::now() > theDeadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last turn's tick runs after its checksum: wait for the turn to end.
  while (std::chrono::steady_clock::now() < theDeadline) {
    theLock->ReadLock();
    const bool theDone = gPhysicsThread->GetTicksLeftInTurn() == 0;
    theLock->ReadUnlock();
    if (theDone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gPhysicsThread->PostAndWait(kRTSPhysicsStop);
}

/// Runs the program's entry in inRoot/run with an interface that finishes
/// the start-up queue and then calls inPlay; KDMain's result.
inline int32_t KDRunProgramPlaying(const std::filesystem::path& inRoot, int32_t (*inPlay)()) {
  static int32_t (*sPlay)() = nullptr;
  sPlay = inPlay;
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] { return true; };
  theHooks.mRun = [](const UWideString&) -> int32_t {
    // The start-up manager finishes its queue before the first game.
    gStartupManager.ExecuteQueuedNodes();
    gStartupManager.StopThread();
    return sPlay();
  };
  theHooks.mDelete = [] {};
  KDEntryOptions theOptions;
  theOptions.mStartupDirectory = (inRoot / "run").string();
  theOptions.mInstanceLockFolder = inRoot.string();
  theOptions.mUserInterface = theHooks;
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  return KDMain(theOptions);
}
