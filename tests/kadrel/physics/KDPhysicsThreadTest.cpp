#include <chrono>
#include <thread>

#include "engine/tm/TMTimer.h"
#include "engine/ts/TSReadWriteLock.h"
#include "tests/kadrel/physics/KDPhysicsFixture.h"

namespace {

using KDPhysicsThreadTest = KDPhysicsFixture;

/// Reads under the world read lock, as the interface and graphics do.
uint32_t TicksExecuted(const KDPhysics& inPhysics) {
  gWorld.GetLock()->ReadLock();
  const uint32_t theTicks = inPhysics.mTicksExecuted;
  gWorld.GetLock()->ReadUnlock();
  return theTicks;
}

TEST_F(KDPhysicsThreadTest, TheThreadRunsQueuedTurnsOnceStartedAndStopsOnQuit) {
  TMTimer theTimer;
  KDPhysics thePhysics(nullptr, &theTimer);
  int32_t theCount = 0;
  thePhysics.QueueServerMessage(new NEMPhysicsTick(1, 3, 100));
  thePhysics.QueueServerMessage(new KDCountingMessage(&theCount));
  // The clock is stopped, so the loop only idles: the first interval can be
  // set from here, as the tick length of the first turn.
  thePhysics.SetTickLength(0.01f);
  ASSERT_EQ(thePhysics.Post(kRTSPhysicsStart), keseOK);
  // Three 10 ms ticks; the bound only guards against a hang.
  for (int32_t i = 0; i < 5000 && TicksExecuted(thePhysics) < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(TicksExecuted(thePhysics), 3u);
  EXPECT_EQ(thePhysics.PostQuitAndWait(), keseOK);
  EXPECT_EQ(theCount, 1);
  EXPECT_EQ(thePhysics.mGameTimeWhole, 30u);
  EXPECT_EQ(thePhysics.mTicksLeftInTurn, 0u);
}

}  // namespace
