// The instance manager: filing into packages, the budget, the tick, the
// removals and the saved form.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/u/UReferenceCounter.h"
#include "rts/graphics/RTSEffectRandom.h"
#include "support/RTSPlainEffects.h"

namespace {

// Runs the instance manager through starting, ticking, ending, removing, saving and loading, and
// checks its packages and counters after each step. Started effects wait as pending until Update
// or ProcessPendingInstances files them by time mode into aged, timed or draw-time packages, which
// differ in when their instances grow older and leave. The fixture also watches for leaks: package
// pool and reference counts are static, so TearDown expects no package in use and the live count
// it began with.
class RTSEffectManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gEffectRandom.SetSeed(5);
    // Pooled packages stay made between uses: both counts start and end
    // with empty pools.
    RTSEffectInstanceManager::DestroyPools();
    mLiveBefore = UReferenceCounter::GetLiveCount();
    mManager = std::make_unique<RTSPlainEffectManager>();
  }
  void TearDown() override {
    // The order matters: the manager hands back its packages and references, then the definitions
    // go, and only after the pools are destroyed can the live count match the one taken in SetUp.
    mManager.reset();
    for (RTSEffect* theDefinition : mDefinitions) theDefinition->Dereference();
    EXPECT_EQ(RTSEffectInstanceManager::GetPackagePool().GetInUseCount(), 0u);
    RTSEffectInstanceManager::DestroyPools();
    EXPECT_EQ(UReferenceCounter::GetLiveCount(), mLiveBefore);
  }
  RTSEffect* Definition(int32_t inTimeMode, int32_t inLifetime = 1000) {
    RTSEffect* theDefinition = RTSMakePlainEffect(inLifetime);
    theDefinition->mTimeMode = inTimeMode;
    mDefinitions.push_back(theDefinition);
    return theDefinition;
  }
  // Lists package numbers queue by queue, front to back. When all effects share one lifetime this
  // is simply the order of their queue.
  std::vector<int32_t> TimedNumbers() const {
    std::vector<int32_t> theNumbers;
    for (const auto& [theKey, theQueue] : mManager->mTimedPackages) {
      for (RTSEffectInstancePackage* thePackage : theQueue) theNumbers.push_back(thePackage->mEffectNumber);
    }
    return theNumbers;
  }

  std::unique_ptr<RTSPlainEffectManager> mManager;
  std::vector<RTSEffect*> mDefinitions;
  uint32_t mLiveBefore = 0;
};

TEST_F(RTSEffectManagerFixture, StartsAreFiledByTimeModeAndAgedOut) {
  mManager->StartEffect(Definition(0, 100), GE3DPoint());
  mManager->StartEffect(Definition(1, 100), GE3DPoint());
  mManager->StartEffect(Definition(2, 100), GE3DPoint());
  // The first update files all three, one in each collection: mode 0 is aged, 1 is timed and 2 is
  // draw-time.
  mManager->Update(0.0f, 1);
  EXPECT_EQ(mManager->mAgedPackages.size(), 1u);
  EXPECT_EQ(TimedNumbers().size(), 1u);
  EXPECT_EQ(mManager->mDrawTimePackages.size(), 1u);
  EXPECT_EQ(mManager->GetInstanceCount(), 3u);
  EXPECT_EQ(mManager->mLiveCount, 3u);
  mManager->Update(150.0f, 150);  // aged past its life; the timed one ends at 100
  EXPECT_TRUE(mManager->mAgedPackages.empty());
  EXPECT_TRUE(mManager->mTimedPackages.empty());
  // The draw-time instance outlives its 100 because it grows older only when drawn, and nothing
  // has been drawn.
  EXPECT_EQ(mManager->mLiveCount, 1u);
}

TEST_F(RTSEffectManagerFixture, AnUnknownTimeModeAgesAndEndsWithTheAgedPackages) {
  mManager->StartEffect(Definition(5, 100), GE3DPoint());
  mManager->Update(0.0f, 0);
  ASSERT_EQ(mManager->mAgedPackages.size(), 1u);
  // Ages add up from the elapsed times: 60 is within the life of 100, 60 + 60 = 120 is past it.
  mManager->Update(60.0f, 60);
  EXPECT_EQ(mManager->GetInstanceCount(), 1u);
  mManager->Update(60.0f, 120);
  EXPECT_EQ(mManager->GetInstanceCount(), 0u);
  EXPECT_EQ(mManager->mLiveCount, 0u);
}

TEST_F(RTSEffectManagerFixture, OverBudgetOnlyTheHighestPriorityIsFiled) {
  mManager->mBudgetEnabled = true;
  // The first effect fills the budget of 1, so the next two arrive when no room is left.
  mManager->mInstanceBudget = 1;
  mManager->StartEffect(Definition(0), GE3DPoint());
  mManager->Update(0.0f, 0);
  ASSERT_EQ(mManager->mLiveCount, 1u);
  RTSEffect* theLow = Definition(0);
  theLow->mPriority = 2;
  RTSEffect* theHigh = Definition(0);
  theHigh->mPriority = 4;
  mManager->StartEffect(theLow, GE3DPoint());
  mManager->StartEffect(theHigh, GE3DPoint());
  // Called directly instead of through Update, so that filing is tested without a tick.
  mManager->ProcessPendingInstances();
  // The effect of priority 4 is filed although this takes the live count to 2, above the budget;
  // the one of priority 2 is dropped.
  EXPECT_EQ(mManager->mLiveCount, 2u);
  EXPECT_EQ(mManager->GetInstanceCount(), 2u);
  EXPECT_EQ(theLow->GetReferenceCount(), 1);  // the dropped instance gave its reference back
}

struct BudgetRate {
  float mRate;
  uint32_t mClass;
  uint32_t mBudget;
  uint32_t mCap;
};
class RTSEffectBudget : public RTSEffectManagerFixture, public ::testing::WithParamInterface<BudgetRate> {};

TEST_P(RTSEffectBudget, FromFrameRateAndPerformanceClass) {
  GERecordingRasterizer theRasterizer;
  theRasterizer.SetFramesPerSecond(GetParam().mRate);
  mManager->SetInstanceBudget(&theRasterizer, 0, GetParam().mClass);
  EXPECT_EQ(mManager->mInstanceBudget, GetParam().mBudget);
  EXPECT_EQ(mManager->mLowPriorityCap, GetParam().mCap);
}

// The budgets fit a straight line between 10 and 40 frames per second, held at its ends outside
// that range. Class 0 runs from 100 to 20000, so a rate of 22 gives 100 + 12/30 * 19900 = 8060.
// Class 100 runs from 25 to 5000 and higher classes gain nothing more, so 23 at class 250 gives 25
// + 13/30 * 4975, rounded to 2181. Class 33 lies in between. The cap is 0 at the low rates, 1100
// at 22, and the largest uint32_t, in effect no cap, from 23 up.
INSTANTIATE_TEST_SUITE_P(Rates, RTSEffectBudget,
                         ::testing::Values(BudgetRate{40, 0, 20000, 0xFFFFFFFFu}, BudgetRate{60, 0, 20000, 0xFFFFFFFFu},
                                           BudgetRate{10, 100, 25, 0}, BudgetRate{5, 100, 25, 0},
                                           BudgetRate{25, 33, 7563, 0xFFFFFFFFu}, BudgetRate{12, 0, 1427, 0},
                                           BudgetRate{22, 0, 8060, 1100}, BudgetRate{23, 250, 2181, 0xFFFFFFFFu}));

TEST_F(RTSEffectManagerFixture, TimedEffectsOfOneLifetimeEndInTheOrderTheyStarted) {
  RTSEffect* theDefinition = Definition(1, 100);
  const int32_t theFirst = mManager->StartEffect(theDefinition, GE3DPoint());
  mManager->Update(0.0f, 50);
  // Started at clock 50, this one ends at 150. With equal lifetimes the order of starting is also
  // the order of ending.
  const int32_t theSecond = mManager->StartEffect(theDefinition, GE3DPoint());
  mManager->Update(0.0f, 60);
  EXPECT_EQ(TimedNumbers(), (std::vector<int32_t>{theFirst, theSecond}));
  // An effect ends when the clock reaches its end time, not one tick later.
  mManager->Update(0.0f, 100);  // the first started at 0 ends at 100
  EXPECT_EQ(TimedNumbers(), (std::vector<int32_t>{theSecond}));
}

TEST_F(RTSEffectManagerFixture, AnInstanceAddedToATimedPackageMovesItToTheBack) {
  RTSEffect* theDefinition = Definition(1, 100);
  const int32_t theFirst = mManager->StartEffect(theDefinition, GE3DPoint());
  mManager->Update(0.0f, 0);
  const int32_t theSecond = mManager->StartEffect(theDefinition, GE3DPoint());
  mManager->Update(0.0f, 0);
  ASSERT_EQ(TimedNumbers(), (std::vector<int32_t>{theFirst, theSecond}));
  mManager->Update(0.0f, 40);
  RTSEffectInstance* theLate = mManager->CreateInstance();
  theLate->mManager = mManager.get();
  // The late instance is built by hand under the first package's number, so filing it joins the
  // existing package instead of making a new one.
  theLate->Start(theFirst, theDefinition, GE3DPoint(), GEVector(0, 0, 0), 1.0f, 1.0f);
  mManager->AddPendingInstance(theLate, theFirst, nullptr, true);
  mManager->ProcessPendingInstances();
  // The package's end moves to 40 + 100 = 140, behind the second one's 100. Moving it to the back
  // keeps the queue in order of end time.
  EXPECT_EQ(TimedNumbers(), (std::vector<int32_t>{theSecond, theFirst}));
  EXPECT_EQ(mManager->FindPackage(theFirst, true)->mEndTime, 140u);
  EXPECT_EQ(mManager->FindPackage(theFirst, true)->GetInstanceCount(), 2u);
}

TEST_F(RTSEffectManagerFixture, AStoppedClockAgesNothingAndSweepsOnlyAtFirst) {
  mManager->StartEffect(Definition(0, 100), GE3DPoint());
  mManager->StartEffect(Definition(1, 100), GE3DPoint());
  mManager->Update(0.0f, 0);
  EXPECT_EQ(mManager->mNextSweepTime, RTSEffectInstanceManager::kSweepInterval);
  // The clock stays at 0, so no further sweep comes due and the sweep time stays put. The tick
  // stamp still counts every update: 1 + 5 = 6.
  for (int i = 0; i < 5; ++i) mManager->Update(0.0f, 0);
  EXPECT_EQ(mManager->GetInstanceCount(), 2u);
  EXPECT_EQ(mManager->mNextSweepTime, RTSEffectInstanceManager::kSweepInterval);
  EXPECT_EQ(mManager->mTickStamp, 6u);
}

TEST_F(RTSEffectManagerFixture, EndingATimedEffectOrRemovingAnUnknownNumberChangesNothing) {
  RTSEffect* theEmitter = Definition(1);
  theEmitter->mEmitter = 1;
  const int32_t theNumber = mManager->StartEffect(theEmitter, GE3DPoint());
  mManager->Update(0.0f, 0);
  // EndInstance leaves a timed effect running, even an emitter; RemoveInstance below takes it out
  // at once, without waiting for an update.
  mManager->EndInstance(theNumber);
  mManager->RemoveInstance(theNumber + 100);
  EXPECT_EQ(mManager->GetInstanceCount(), 1u);
  mManager->RemoveInstance(theNumber);
  EXPECT_EQ(mManager->GetInstanceCount(), 0u);
  EXPECT_EQ(mManager->mLiveCount, 0u);
}

TEST_F(RTSEffectManagerFixture, EndingAnEffectStopsItsEmittersAndKeepsTheirParticles) {
  RTSEffect* theEmitter = Definition(0, 10000);
  RTSEffect* theParticle = RTSMakePlainEffect(10000);
  theParticle->SetParent(theEmitter);
  theEmitter->mChildren.push_back(theParticle);
  // The parent's child list now carries the particle definition, so the test drops its own
  // reference and does not add it to mDefinitions.
  theParticle->Dereference();
  theEmitter->mEmitter = 1;
  theEmitter->mEmitCount = {2, 2, 0, 0, 0};
  // The long interval allows a single emission during the test, so the count is one emitter and
  // two particles.
  theEmitter->mEmitInterval = {100000, 100000, 0, 0, 0};
  const int32_t theNumber = mManager->StartEffect(theEmitter, GE3DPoint());
  mManager->Update(0.0f, 0);
  ASSERT_EQ(mManager->GetInstanceCount(), 3u);
  mManager->EndInstance(theNumber);
  EXPECT_EQ(mManager->GetInstanceCount(), 2u);
  EXPECT_EQ(mManager->mLiveCount, 2u);
  // The particles still use the child definition, so the manager must go before the children are
  // removed. The reset in TearDown then finds an empty pointer.
  mManager.reset();
  theEmitter->RemoveAllChildren();
}

TEST_F(RTSEffectManagerFixture, DrawTimeInstancesAgeOncePerTickWhileDrawnAndLeaveAfterEnding) {
  const int32_t theNumber = mManager->StartEffect(Definition(2, 150), GE3DPoint());
  mManager->Update(0.0f, 0);
  // This pointer stays usable until the update that removes the instance, and is not touched after
  // it.
  RTSEffectInstance* theInstance = mManager->FindPackage(theNumber, true)->GetInstance(0);
  mManager->Update(100.0f, 100);
  EXPECT_EQ(theInstance->mAge, 0.0f);  // the tick leaves it to the drawing
  mManager->PrepareDraw();
  EXPECT_EQ(theInstance->mAge, 100.0f);
  EXPECT_EQ(mManager->mDrawnCount, 1u);
  mManager->PrepareDraw();  // a second frame of the same tick
  EXPECT_EQ(theInstance->mAge, 100.0f);
  mManager->Update(100.0f, 200);
  // PrepareDraw only queues the finished instance, and the next Update removes it, so the
  // collections do not change while they are being drawn.
  mManager->PrepareDraw();  // 200 ms old: past its life, queued and not drawn
  EXPECT_TRUE(theInstance->mQueuedForRemoval);
  EXPECT_EQ(mManager->mDrawnCount, 0u);
  EXPECT_EQ(mManager->mFinishedInstances.size(), 1u);
  mManager->Update(100.0f, 300);
  EXPECT_EQ(mManager->GetInstanceCount(), 0u);
  EXPECT_TRUE(mManager->mDrawTimePackages.empty());
  EXPECT_EQ(mManager->mLiveCount, 0u);
}

// Accepts instances by effect number; the flags inherited from the base choose which collections
// are searched at all.
class ScreenByNumber : public RTSEIMRemoveEffectsScreenBase {
 public:
  bool AcceptsInstance(RTSEffectInstance* inInstance) const override { return inInstance->mEffectNumber == mNumber; }
  int32_t mNumber = 0;
};

TEST_F(RTSEffectManagerFixture, RemoveEffectsLooksOnlyInItsCollections) {
  mManager->StartEffect(Definition(0), GE3DPoint());
  const int32_t theTimed = mManager->StartEffect(Definition(1), GE3DPoint());
  mManager->Update(0.0f, 0);
  ScreenByNumber theScreen;
  theScreen.mNumber = theTimed;
  theScreen.mAged = 1;
  // Only the aged packages are searched, so the timed effect is not found although its number
  // matches.
  EXPECT_EQ(mManager->RemoveEffects(theScreen), 0u);
  theScreen.mTimed = 1;
  EXPECT_EQ(mManager->RemoveEffects(theScreen), 1u);
  EXPECT_TRUE(mManager->mTimedPackages.empty());
  EXPECT_EQ(mManager->mLiveCount, 1u);
}

TEST_F(RTSEffectManagerFixture, APackageWithoutSavedInstancesIsWrittenEmptyAndNotMadeAgain) {
  const int32_t theNumber = mManager->StartEffect(Definition(0), GE3DPoint());
  mManager->Update(0.0f, 0);
  mManager->mAgedPackages[0]->mInstances[0]->mSaved = false;
  FSMemoryFile theFile;
  ASSERT_EQ(mManager->Save(theFile), 0);
  theFile.Rewind();
  FSBasicFile& theReader = theFile;
  // The 99 makes sure that the 0 expected below was really read from the file.
  uint32_t theCounter = 0, thePackages = 0, theSaved = 99;
  int32_t theSavedNumber = 0;
  // The saved form begins with the counter and the number of packages; each package then opens
  // with its effect number and its count of saved instances.
  theReader.Read(theCounter);
  theReader.Read(thePackages);
  theReader.Read(theSavedNumber);
  theReader.Read(theSaved);
  EXPECT_EQ(thePackages, 1u);
  EXPECT_EQ(theSavedNumber, theNumber);
  EXPECT_EQ(theSaved, 0u);
  theFile.Rewind();
  RTSPlainEffectManager theLoaded;
  ASSERT_EQ(theLoaded.Load(2, 25, theFile), 0);
  // Loading takes two steps, and the instance count is checked after the second, when an empty
  // package would have shown up.
  EXPECT_EQ(theLoaded.RepairPointers(0, 0), 0);
  EXPECT_EQ(theLoaded.GetInstanceCount(), 0u);
}

TEST_F(RTSEffectManagerFixture, DamagedCountsAreRefused) {
  FSMemoryFile theFile;
  FSBasicFile& theWriter = theFile;
  theWriter.Write(uint32_t{1});
  // Announces 2147483647 packages with no data behind them. Load must return an error for such a
  // count instead of trying to read that many.
  theWriter.Write(uint32_t{0x7FFFFFFF});
  theFile.Rewind();
  RTSPlainEffectManager theLoaded;
  EXPECT_EQ(theLoaded.Load(2, 25, theFile), keseCorruptData);
}

}  // namespace
