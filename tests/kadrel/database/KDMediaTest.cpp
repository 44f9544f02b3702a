// Use-counted media: concurrent acquirers, failed loads, releases, and the
// linked graphic effects.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "KDDatabaseTestSupport.h"
#include "KDMediaTestSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/database/KDMediaTables.h"

namespace {

// A media record whose load waits at a gate, counts itself and fails as
// often as asked: the use-count protocol without any manager behind it.
class GatedMedia : public KDMedia {
 public:
  GatedMedia() : KDMedia(sLock) {}
  // Released here and not left to the base: once this destructor has run, virtual calls no longer
  // reach the UnloadMedia below. It also gives back the use that a test still holds at its end.
  ~GatedMedia() override { ReleaseAllUses(); }

  // Set by the first load only. A promise takes one value and throws on a second, so LoadMedia
  // guards this with its counter.
  std::promise<void> mEntered;
  // Must hold a valid future before the first load, as waiting on an empty one is undefined. The
  // fixture's SetUp provides it.
  std::shared_future<void> mGate;
  std::atomic<int> mLoads{0};
  std::atomic<int> mUnloads{0};
  std::atomic<int> mFailuresLeft{0};

 protected:
  // The post-increment hands the old value to exactly one caller, so the first load reports in and
  // waits while later ones pass straight through. The failure is decided after the gate: with
  // mFailuresLeft at 1, the first load returns keseOpenFailed once the gate opens, and the second
  // finds 0 and succeeds.
  ESResult LoadMedia() override {
    if (mLoads++ == 0) {
      mEntered.set_value();
      mGate.wait();
    }
    if (mFailuresLeft > 0) {
      --mFailuresLeft;
      return keseOpenFailed;
    }
    return keseOK;
  }
  ESResult UnloadMedia() override {
    ++mUnloads;
    return keseOK;
  }

 private:
  // Static because the KDMedia constructor takes it before any member of this class exists. All
  // GatedMedia objects share it.
  static TSCriticalSection sLock;
};
TSCriticalSection GatedMedia::sLock;

class KDMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KDReleaseDatabaseTables();
    mMedia.mGate = mOpen.get_future().share();
  }
  void TearDown() override { KDReleaseDatabaseTables(); }
  GatedMedia mMedia;
  std::promise<void> mOpen;
};

// The counts traced: two acquirers share one load and leave the use count at 2. The first release
// brings it to 1 without unloading, the second to 0 with the one unload.
TEST_F(KDMediaTest, TwoThreadsAcquiringOneRecordLoadOnce) {
  auto theFirst = std::async(std::launch::async, [&] { return mMedia.AcquireMedia(); });
  // Ensures that the first thread is inside LoadMedia before the second starts; otherwise either
  // could become the loader.
  mMedia.mEntered.get_future().wait();
  auto theSecond = std::async(std::launch::async, [&] { return mMedia.AcquireMedia(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the second one start waiting
  // Has to come before theFirst.get(), which would otherwise wait for a load that is itself
  // waiting for this gate.
  mOpen.set_value();
  EXPECT_EQ(theFirst.get(), keseOK);
  EXPECT_EQ(theSecond.get(), keseOK);
  EXPECT_EQ(mMedia.mLoads, 1);
  EXPECT_EQ(mMedia.GetUseCount(), 2);
  mMedia.ReleaseMedia();
  EXPECT_EQ(mMedia.mUnloads, 0);
  mMedia.ReleaseMedia();
  EXPECT_EQ(mMedia.mUnloads, 1);
  EXPECT_EQ(mMedia.GetUseCount(), 0);
  mMedia.ReleaseMedia();  // not in use: nothing happens
  EXPECT_EQ(mMedia.mUnloads, 1);
  EXPECT_EQ(mMedia.GetUseCount(), 0);
}

TEST_F(KDMediaTest, WaiterOfAFailedLoadDoesNotClaimMedia) {
  // Set before any thread starts, so that the load held at the gate is the one that fails.
  mMedia.mFailuresLeft = 1;
  auto theFirst = std::async(std::launch::async, [&] { return mMedia.AcquireMedia(); });
  mMedia.mEntered.get_future().wait();
  auto theSecond = std::async(std::launch::async, [&] { return mMedia.AcquireMedia(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  mOpen.set_value();
  EXPECT_EQ(theFirst.get(), keseOpenFailed);
  // The second caller loaded the media itself rather than counting on the
  // failed load.
  EXPECT_EQ(theSecond.get(), keseOK);
  EXPECT_EQ(mMedia.mLoads, 2);
  // The failed acquire leaves no use behind, so only the second caller's is counted.
  EXPECT_EQ(mMedia.GetUseCount(), 1);
}

TEST_F(KDMediaTest, EmptyDescriptorNameIsStandIn) {
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile("table = DBGraphics\n[record]\nPresent = 1\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttGraphics, theFile), keseOK);
  EXPECT_EQ(KDFindGraphicObject(0)->GetDescriptorName(), UWideString("StandIn"));
}

struct EffectCase {
  const char* mName;
  const char* mEffects;           // DBGfxEffects text
  int64_t mAcquire;               // index of the effect acquired
  std::vector<int32_t> mCounts;   // use count of each element after acquiring
};

// Needs no fixture code: the test body sets up and releases by itself, since the tables have to go
// before its local folder does.
class KDGraphicEffectWalk : public ::testing::TestWithParam<EffectCase> {};

TEST_P(KDGraphicEffectWalk, AcquireCountsAndReleaseMirrors) {
  KDTestMediaFolder theFolder;
  ASSERT_TRUE(theFolder.IsReady());
  // The graphic record below names no descriptor and so falls back to this name; the file lets its
  // load find something.
  theFolder.PutDescriptor("StandIn");
  KDReleaseDatabaseTables();
  FSMemoryFile theGraphics = KDTestMemoryFile(KDTestCompile("table = DBGraphics\n[record]\nPresent = 1\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttGraphics, theGraphics), keseOK);
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(GetParam().mEffects));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttGfxEffects, theFile), keseOK);
  KDGraphicEffect* theEffect = KDGetGraphicEffect(GetParam().mAcquire);
  ASSERT_NE(theEffect, nullptr);
  EXPECT_EQ(theEffect->AcquireEffect(true), keseOK);
  // Counts are compared by position in the table, and the message tells which element of the case
  // is off.
  for (size_t i = 0; i < GetParam().mCounts.size(); ++i) {
    EXPECT_EQ(KDGetGraphicEffect(i)->GetEffectUseCount(), GetParam().mCounts[i]) << "effect " << i;
  }
  theEffect->ReleaseEffect();
  for (size_t i = 0; i < GetParam().mCounts.size(); ++i) EXPECT_EQ(KDGetGraphicEffect(i)->GetEffectUseCount(), 0);
  // In each case one effect refers to graphic 0, so this also shows that the release reached the
  // graphic.
  EXPECT_EQ(KDFindGraphicObject(0)->GetUseCount(), 0);
  // Runs while theFolder still lives; its destructor deletes the managers that the media were
  // loaded with.
  KDReleaseDatabaseTables();
}

// Links are positions counted from 0, not IDs, and -1 means none: the record with ID 1 is effect
// 0. In the cycle, effects 0 and 1 point at each other and still count 1 each, so the walk has to
// stop on coming back. In the diamond, effect 3 is reached through 1 and through 2 and counts 2,
// so marking effects as visited once for the whole walk would give a wrong count.
INSTANTIATE_TEST_SUITE_P(
    Links, KDGraphicEffectWalk,
    ::testing::Values(
        EffectCase{"Chain",
                   "table = DBGfxEffects\n[record]\nID = 1\nGraphicObject = 0\nFirstLink = -1\nSecondLink = -1\nNextEffect = 1\n"
                   "[record]\nID = 2\nGraphicObject = -1\nFirstLink = -1\nSecondLink = -1\nNextEffect = 2\n"
                   "[record]\nID = 3\nGraphicObject = -1\nFirstLink = -1\nSecondLink = -1\nNextEffect = -1\n",
                   0, {1, 1, 1}},
        EffectCase{"Cycle",
                   "table = DBGfxEffects\n[record]\nID = 1\nGraphicObject = 0\nFirstLink = 1\nSecondLink = -1\nNextEffect = -1\n"
                   "[record]\nID = 2\nGraphicObject = -1\nFirstLink = 0\nSecondLink = -1\nNextEffect = 0\n",
                   0, {1, 1}},
        EffectCase{"Diamond",
                   "table = DBGfxEffects\n[record]\nID = 1\nGraphicObject = -1\nFirstLink = 1\nSecondLink = 2\nNextEffect = -1\n"
                   "[record]\nID = 2\nGraphicObject = -1\nFirstLink = 3\nSecondLink = -1\nNextEffect = -1\n"
                   "[record]\nID = 3\nGraphicObject = -1\nFirstLink = 3\nSecondLink = -1\nNextEffect = -1\n"
                   "[record]\nID = 4\nGraphicObject = 0\nFirstLink = -1\nSecondLink = -1\nNextEffect = -1\n",
                   0, {1, 1, 1, 2}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
