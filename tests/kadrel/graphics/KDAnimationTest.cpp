// The model animation player on animations given directly: stepping,
// looping, holding, switching, and the moving parts.
#include <gtest/gtest.h>

#include <cmath>

#include "kadrel/graphics/KDAnimation.h"

namespace {

// Feeds hand-made timings to the animation player, advances it by exact numbers of milliseconds
// and checks the frame, the steps taken, the held state and the ended flag. A player is given its
// source first, then an animation, and only then advanced. First and last frame both belong to an
// animation, so 20 to 29 at 100 ms lasts 1000 ms. The later tests cover queued switches, reversed
// ranges, turning parts and a player with no animations.
KDAnimation::Timing Animation(int32_t inFirst, int32_t inLast, uint32_t inFrameTime, uint32_t inHold, bool inLooping,
                              uint32_t inTransition = 0) {
  KDAnimation::Timing theTiming;
  theTiming.mFirstFrame = inFirst;
  theTiming.mLastFrame = inLast;
  theTiming.mFrameTime = inFrameTime;
  theTiming.mHoldTime = inHold;
  theTiming.mLooping = inLooping;
  theTiming.mTransitionTime = inTransition;
  return theTiming;
}

class KDAnimationTest : public ::testing::Test {
 protected:
  // The part arrays are allocated after the source is set, since the source lists the parts. The
  // rate of 1.0e9 forces a wrap over many turns in one step, and the wheel period of 0 is the
  // value that must not be divided by.
  void Use(std::vector<KDAnimation::Timing> inAnimations) {
    KDAnimation::Source theSource;
    theSource.mAnimations = std::move(inAnimations);
    theSource.mOrbitRates = {1.0f, 1.0e9f};
    theSource.mTreadRates = {0.7f};
    theSource.mTurretCount = 1;
    theSource.mWheelPeriods = {0.0f, 2.0f};
    mPlayer.SetSource(theSource);
    mPlayer.AllocatePartArrays();
  }
  uint32_t Advance(uint32_t inMilliseconds, bool& outEnded) {
    return mPlayer.Advance(inMilliseconds, GE3DPoint{}, 1.0f, outEnded);
  }
  // A frame of -1 starts at the animation's own first frame.
  void Start(uint32_t inIndex, int32_t inFrame = -1, bool inQueue = false) {
    mPlayer.SetAnimation(inIndex, GE3DPoint{}, 1.0f, inFrame, false, inQueue);
  }

  KDAnimation mPlayer{nullptr, nullptr};
};

TEST_F(KDAnimationTest, ALoopOfTenFramesTakesTenStepsAndEndsWhereItBegan) {
  const struct {
    uint32_t mHold;
    bool mHeld;
  } kCases[] = {{0, false}, {250, true}};
  for (const auto& theCase : kCases) {
    KDAnimation thePlayer(nullptr, nullptr);
    KDAnimation::Source theSource;
    theSource.mAnimations = {Animation(20, 29, 100, theCase.mHold, true)};
    thePlayer.SetSource(theSource);
    thePlayer.SetAnimation(0, GE3DPoint{}, 1.0f, -1, false, false);
    bool theEnded = false;
    // Ten steps lead from 20 through 29 and back to 20. With a hold time the player is already on
    // the first frame again while it is held.
    EXPECT_EQ(thePlayer.Advance(1000, GE3DPoint{}, 1.0f, theEnded), 10u) << theCase.mHold;
    EXPECT_EQ(thePlayer.GetFrame(), 20) << theCase.mHold;
    EXPECT_TRUE(theEnded) << theCase.mHold;
    EXPECT_EQ(thePlayer.GetHeld(), theCase.mHeld) << theCase.mHold;
  }
}

TEST_F(KDAnimationTest, AHeldLoopRestartsAfterItsHoldTime) {
  Use({Animation(0, 4, 100, 300, true)});
  Start(0);
  bool theEnded = false;
  // Five frames of 100 ms use up the 500 ms exactly, so the hold starts with nothing yet counted
  // against it.
  Advance(500, theEnded);
  ASSERT_TRUE(mPlayer.GetHeld());
  Advance(299, theEnded);
  EXPECT_TRUE(mPlayer.GetHeld());
  EXPECT_FALSE(theEnded);
  // 299 + 1 reaches the hold time of 300. The flag is set again here, after being set when the
  // loop came round.
  Advance(1, theEnded);
  EXPECT_FALSE(mPlayer.GetHeld());
  EXPECT_TRUE(theEnded);
  EXPECT_EQ(mPlayer.GetFrame(), 0);
}

TEST_F(KDAnimationTest, ANonLoopingAnimationStopsOnItsLastFrameAndEndsOnce) {
  Use({Animation(5, 9, 100, 0, false)});
  Start(0);
  bool theEnded = false;
  // 250 ms makes two steps, 5 to 7, and leaves 50 ms, which is half a frame and so a blend of 0.5.
  EXPECT_EQ(Advance(250, theEnded), 2u);
  EXPECT_EQ(mPlayer.GetFrame(), 7);
  EXPECT_FALSE(theEnded);
  EXPECT_FLOAT_EQ(mPlayer.GetBlend(), 0.5f);
  // Far more time than the two frames left need; the surplus does not carry the player past 9.
  Advance(900, theEnded);
  EXPECT_EQ(mPlayer.GetFrame(), 9);
  EXPECT_TRUE(mPlayer.GetHeld());
  EXPECT_TRUE(theEnded);
  // The flag reports the moment of ending, not the state, so a later advance clears it.
  Advance(500, theEnded);
  EXPECT_EQ(mPlayer.GetFrame(), 9);
  EXPECT_FALSE(theEnded);
}

TEST_F(KDAnimationTest, SettingTheCurrentAnimationAgainChangesNothing) {
  Use({Animation(0, 9, 100, 0, true), Animation(10, 19, 100, 0, true)});
  Start(0, 3);
  bool theEnded = false;
  Advance(150, theEnded);
  const uint32_t theEvents = mPlayer.GetEventFrames();
  // Animation 0 is already playing, so the request for frame 8 is ignored: 150 ms from frame 3
  // still means frame 4 and 50 ms.
  Start(0, 8);
  EXPECT_EQ(mPlayer.GetFrame(), 4);
  EXPECT_EQ(mPlayer.GetElapsed(), 50u);
  EXPECT_EQ(mPlayer.GetEventFrames(), theEvents);
  Start(1);
  EXPECT_EQ(mPlayer.GetAnimation(), 1u);
  EXPECT_EQ(mPlayer.GetFrame(), 10);
  EXPECT_EQ(mPlayer.GetNextFrame(), 11);
}

TEST_F(KDAnimationTest, AQueuedSwitchWaitsForItsTransitionTime) {
  Use({Animation(0, 9, 100, 0, true), Animation(10, 19, 100, 0, true, 300)});
  Start(0);
  // The wait of 300 comes from the animation switched to, not from the one being left.
  Start(1, 12, true);
  EXPECT_EQ(mPlayer.GetAnimation(), 0u);
  EXPECT_EQ(mPlayer.GetElapsed(), 0u);
  bool theEnded = false;
  Advance(299, theEnded);
  EXPECT_EQ(mPlayer.GetAnimation(), 0u);
  // While it waits, the player already has the new animation's start frame as its next frame.
  EXPECT_EQ(mPlayer.GetNextFrame(), 12);
  Advance(1, theEnded);
  EXPECT_EQ(mPlayer.GetAnimation(), 1u);
  EXPECT_EQ(mPlayer.GetFrame(), 12);
}

TEST_F(KDAnimationTest, ReversedFramesStayOnTheFirstFrame) {
  Use({Animation(8, 3, 100, 0, true), Animation(8, 3, 100, 0, false)});
  for (uint32_t theIndex : {0u, 1u}) {
    KDAnimation thePlayer(nullptr, nullptr);
    KDAnimation::Source theSource;
    theSource.mAnimations = {Animation(8, 3, 100, 0, theIndex == 0)};
    thePlayer.SetSource(theSource);
    thePlayer.SetAnimation(0, GE3DPoint{}, 1.0f, -1, false, false);
    bool theEnded = false;
    // 350 ms spans several frame times, yet with the last frame below the first no step is taken
    // and no end reported.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(thePlayer.Advance(350, GE3DPoint{}, 1.0f, theEnded), 0u);
    EXPECT_EQ(thePlayer.GetFrame(), 8);
    EXPECT_FALSE(theEnded);
  }
}

TEST_F(KDAnimationTest, PartsTurnAndWrapAndAZeroPeriodWheelStaysStill) {
  Use({Animation(0, 9, 100, 0, true)});
  Start(0);
  bool theEnded = false;
  for (int i = 0; i < 7; ++i) Advance(1000, theEnded);
  const std::vector<float>& theOrbits = mPlayer.GetOrbitAngles();
  // Seven seconds at 1 radian a second is 7, less one full turn: about 0.717.
  EXPECT_NEAR(theOrbits[0], 7.0f - 6.2831855f, 1e-4f);
  for (const float theAngle : theOrbits) {
    EXPECT_TRUE(std::isfinite(theAngle));
    // Orbit angles are kept from -pi up to but not including pi, even at the huge rate.
    EXPECT_GE(theAngle, -3.1415927f);
    EXPECT_LT(theAngle, 3.1415927f);
  }
  // 0.7 * 7 = 4.9, of which only the fraction 0.9 is kept.
  EXPECT_NEAR(mPlayer.GetTreadOffsets()[0], std::fmod(4.9f, 1.0f), 1e-4f);
  EXPECT_NEAR(mPlayer.GetTurretAngles()[0], 0.0f, 1e-3f);  // a whole turn a second
  EXPECT_EQ(mPlayer.GetWheelAngles()[0], 0.0f);
  // 7 s at half a turn... of 1/2 rad a second: 3.5 rad back from 0.
  EXPECT_NEAR(mPlayer.GetWheelAngles()[1], 6.2831855f - 3.5f, 1e-4f);
}

TEST_F(KDAnimationTest, WithoutAnimationsNothingMoves) {
  // Starts as true to prove that Advance writes the flag even when it has nothing to play.
  bool theEnded = true;
  EXPECT_EQ(Advance(1000, theEnded), 0u);
  EXPECT_FALSE(theEnded);
  // Index 3 does not exist in an empty list; the player must stay at frame 0.
  Start(3);
  EXPECT_EQ(mPlayer.GetFrame(), 0);
}

}  // namespace
