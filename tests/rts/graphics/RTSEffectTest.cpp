// Effect definition nodes: durations, curves, links, the time scale and the
// media use count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/fs/FSPath.h"
#include "engine/se/SESoundManager.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/sounds/RTSSound.h"
#include "rts/sounds/RTSSoundManager.h"
#include "tests/rts/graphics/RTSEffectTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct DurationCase {
  const char* mName;
  const char* mText;
  // The expected total for the whole tree, with -1 for one that never ends.
  int32_t mDuration;
};

class RTSEffectDuration : public ::testing::TestWithParam<DurationCase> {};

// No case writes a duration into its file. Load works it out from the delay, the life and, for an
// emitter, its children.
TEST_P(RTSEffectDuration, FromDelayLifeAndEmittedChildren) {
  int theResult = -1;
  RTSEffect* theEffect = RTSTestLoadEffect(GetParam().mText, theResult);
  ASSERT_EQ(theResult, kRTSResultOK);
  EXPECT_EQ(theEffect->mDuration, GetParam().mDuration);
  theEffect->Dereference();
}

// Times are written as a base and a spread, and half of the spread counts. In the case with
// FirstEmitDelay the first emission at 1001 falls one past the life of 1000, so the child's 500 is
// left out.
INSTANTIATE_TEST_SUITE_P(
    Trees, RTSEffectDuration,
    ::testing::Values(
        // delay 100 + 50 / 2, life 1000 + 200 / 2
        DurationCase{"EmitterWithoutChildren",
                     "version = 28\nnode {\nEmitter = 1\nDelay = 100 50\nLifetime = 1000 200\n}\n", 1225},
        // life 1000 rounded down to whole intervals of 300 (900), plus the child's 500
        DurationCase{"EmittedChildCounts",
                     "version = 28\nnode {\nEmitter = 1\nEmitInterval = 300 300 0 0 0\nLifetime = 1000 0\n"
                     "node {\nLifetime = 500 0\n}\n}\n",
                     1400},
        DurationCase{"FirstEmissionAfterTheLifeCountsNoChild",
                     "version = 28\nnode {\nEmitter = 1\nFirstEmitDelay = 1001 0\nLifetime = 1000 0\n"
                     "node {\nLifetime = 500 0\n}\n}\n",
                     1000},
        DurationCase{"EndlessChildMakesTheEmitterEndless",
                     "version = 28\nnode {\nEmitter = 1\nLifetime = 1000 0\nnode {\nEndless = 1\n}\n}\n", -1},
        DurationCase{"EndlessNode", "version = 28\nnode {\nEndless = 1\n}\n", -1},
        DurationCase{"ChildrenOfANonEmitterDoNotCount",
                     "version = 28\nnode {\nLifetime = 700 0\nnode {\nLifetime = 5000 0\n}\n}\n", 700}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct TimeScaleCase {
  const char* mName;
  bool mEndless;
  int32_t mWanted;
  // The duration divided by the wanted one: 1000 / 500 gives 2, so the effect runs at double speed
  // to fit.
  float mScale;
};

class RTSEffectTimeScale : public ::testing::TestWithParam<TimeScaleCase> {};

// Where there is nothing to fit, the scale is 1. That covers a wanted time of zero, which would
// otherwise be a divisor, a negative one, and an endless effect, whose duration is -1.
TEST_P(RTSEffectTimeScale, FitsTheDurationIntoTheWantedOne) {
  int theResult = -1;
  RTSEffect* theEffect = RTSTestLoadEffect(
      GetParam().mEndless ? "version = 28\nnode {\nEndless = 1\n}\n" : "version = 28\nnode {\nLifetime = 1000 0\n}\n",
      theResult);
  ASSERT_EQ(theResult, kRTSResultOK);
  EXPECT_FLOAT_EQ(theEffect->GetTimeScale(GetParam().mWanted), GetParam().mScale);
  theEffect->Dereference();
}

INSTANTIATE_TEST_SUITE_P(Cases, RTSEffectTimeScale,
                         ::testing::Values(TimeScaleCase{"Half", false, 500, 2.0f},
                                           TimeScaleCase{"NoWish", false, -1, 1.0f},
                                           TimeScaleCase{"Zero", false, 0, 1.0f},
                                           TimeScaleCase{"Negative", false, -250, 1.0f},
                                           TimeScaleCase{"Endless", true, 500, 1.0f}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A curve between two equal ends has no effect, so loading resets its number to 0 whatever was
// stored.
TEST(RTSEffect, ConstantCurvesAreClearedWhateverTheFileSaid) {
  int theResult = -1;
  RTSEffect* theEffect = RTSTestLoadEffect(
      "version = 28\nnode {\nSize = 2 2 0 0 3\nOffsetX = 0 1 0 0 2\nEmitCount = 3 3 0 0 4\n"
      "Color1 = 1 0 0 1\nColor2 = 1 0 0 1\nColorCurve = 1\n}\n",
      theResult);
  ASSERT_EQ(theResult, kRTSResultOK);
  // Start and end are both 2, so the stored curve 3 is dropped.
  EXPECT_EQ(theEffect->mSize.mCurve, 0);
  EXPECT_EQ(theEffect->mEmitCount.mCurve, 0);
  // One curve serves both colours, so it is cleared because Color1 and Color2 are equal in all
  // four components.
  EXPECT_EQ(theEffect->mColorCurve, 0);
  EXPECT_EQ(theEffect->mOffsetX.mCurve, 2);  // start and end differ: kept
  theEffect->Dereference();
}

TEST(RTSEffect, RemoveChildPastTheEndChangesNothing) {
  int theResult = -1;
  RTSEffect* theEffect = RTSTestLoadEffect("version = 28\nnode {\nnode {\n}\nnode {\n}\n}\n", theResult);
  ASSERT_EQ(theResult, kRTSResultOK);
  ASSERT_EQ(theEffect->GetChildCount(), 2u);
  RTSEffect* theSecond = theEffect->GetChild(1);
  // Valid positions are 0 and 1, so 2, equal to the count, is the first one past the end.
  EXPECT_EQ(theEffect->RemoveChild(2), kRTSResultMalformed);
  EXPECT_EQ(theEffect->GetChildCount(), 2u);
  EXPECT_EQ(theEffect->GetReferenceCount(), 3);  // its own and one per child link
  EXPECT_EQ(theSecond->GetParent(), theEffect);
  // This 2 is a number in file order, not a position among the children: the root is 0, the first
  // child 1 and the second 2.
  EXPECT_EQ(theEffect->FindByIndex(2), theSecond);
  EXPECT_EQ(theEffect->RemoveChild(0), kRTSResultOK);
  // Removing a child also gives back the reference that its link held on the parent.
  EXPECT_EQ(theEffect->GetReferenceCount(), 2);
  theEffect->Dereference();
}

TEST(RTSEffect, FollowsUnitIsInheritedDownTheTree) {
  int theResult = -1;
  RTSEffect* theEffect =
      RTSTestLoadEffect("version = 28\nnode {\nFollowsUnit = 1\nnode {\nnode {\n}\n}\n}\n", theResult);
  ASSERT_EQ(theResult, kRTSResultOK);
  // The flag is set on the root only and has to pass through a middle node that does not set it.
  EXPECT_EQ(theEffect->GetChild(0)->GetChild(0)->mFollowsUnitInTree, 1);
  EXPECT_EQ(theEffect->mFollowsUnitInTree, 1);
  theEffect->Dereference();
}

/// A data folder with a sound definition and its sample, and the two
/// managers over it.
class RTSEffectMedia : public ::testing::Test {
 protected:
  // The files are written before the managers are made over the folder. The paths are created here
  // too, and the test gives its references to them back in TearDown.
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("rtseffectmedia-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "sounds");
    auto* theSound = new RTSSound();
    theSound->mSampleName = "crackle.wav";
    FSMemoryFile theBytes;
    ASSERT_EQ(theSound->WriteFile(theBytes, 1), keseOK);
    theSound->Dereference();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and complete before anything reads it.
    std::ofstream(mRoot / "sounds" / "crackle.sdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(theBytes.GetData()), theBytes.GetLength());
    // Just four bytes stand in for a sample. The test counts loads and does not play anything.
    std::ofstream(mRoot / "sounds" / "crackle.wav") << "RIFF";
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mSoundPath = new FSPath();
    mSoundPath->AddDirectory("", (mRoot / "sounds").string(), true);
    mSoundManager = new SESoundManager(mSoundPath, nullptr, 50, 0);
    mSounds = new RTSSoundManager(mPath);
  }
  // Undone in reverse: the managers go before the paths they were built on, and the folder goes
  // last.
  void TearDown() override {
    delete mSounds;
    delete mSoundManager;
    mSoundPath->Dereference();
    mPath->Dereference();
    fs::remove_all(mRoot);
  }
  fs::path mRoot;
  FSPath* mPath = nullptr;
  FSPath* mSoundPath = nullptr;
  SESoundManager* mSoundManager = nullptr;
  RTSSoundManager* mSounds = nullptr;
};

TEST_F(RTSEffectMedia, TwoThreadsLoadOnceAndTwoUnloadsRelease) {
  int theResult = -1;
  // The sound sits on the child while the calls below go to the root, so loading and unloading
  // have to walk down the tree.
  RTSEffect* theEffect = RTSTestLoadEffect(
      "version = 28\nnode {\nnode {\nSoundName = \"crackle\"\nHasSound = 1\n}\n}\n", theResult);
  ASSERT_EQ(theResult, kRTSResultOK);
  RTSEffect* theChild = theEffect->GetChild(0);
  int theResults[2] = {-1, -1};
  // Each thread writes its own element of theResults, so the results need no lock; they are read
  // only after both joins.
  std::thread theFirst([&] { theResults[0] = theEffect->LoadData(nullptr, nullptr, mSounds, mSoundManager, true); });
  std::thread theSecond([&] { theResults[1] = theEffect->LoadData(nullptr, nullptr, mSounds, mSoundManager, true); });
  theFirst.join();
  theSecond.join();
  EXPECT_EQ(theResults[0], kRTSResultOK);
  EXPECT_EQ(theResults[1], kRTSResultOK);
  // Both calls are counted, although the sample was loaded just once, as the checks after this
  // show.
  EXPECT_EQ(theChild->GetDataUseCount(), 2);
  ASSERT_NE(theChild->mSound, nullptr);
  EXPECT_EQ(mSoundManager->GetLoadedCount(), 1u);
  // The node takes one use of the sound however many callers loaded the node.
  EXPECT_EQ(theChild->mSound->GetUserCount(), 1);

  theEffect->UnloadData(nullptr, nullptr, mSounds, mSoundManager);
  // One of the two uses is left, so the sample has to stay loaded.
  EXPECT_EQ(mSoundManager->GetLoadedCount(), 1u);
  theEffect->UnloadData(nullptr, nullptr, mSounds, mSoundManager);
  // The last unload also clears the pointer, so the node does not keep a sound it has given back.
  EXPECT_EQ(theChild->mSound, nullptr);
  EXPECT_EQ(mSoundManager->GetLoadedCount(), 0u);
  // The definition's last user went, so the sound cache dropped it.
  EXPECT_EQ(mSounds->GetCachedCount(), 0u);
  theEffect->Dereference();
}

}  // namespace
