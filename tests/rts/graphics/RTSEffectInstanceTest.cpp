// Effect instances: which draw feeds each value, the limits of the start,
// ageing, emission and the model frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "rts/graphics/RTSEffectRandom.h"
#include "support/RTSPlainEffects.h"

namespace {

/// The four draws the next start will make.
std::array<float, 4> NextStartDraws() {
  // Draws from a copy, so looking ahead does not use up the numbers that the start itself is about
  // to take.
  URandom theCopy = gEffectRandom;
  std::array<float, 4> theDraws{};
  // Turns a raw number into a signed draw: 0.25 stays 0.25, 0.75 becomes -0.25 and 0 becomes 0.5.
  for (float& theDraw : theDraws) theDraw = 0.5f - theCopy.Generate();
  return theDraws;
}

// Holds one definition and one instance that has not been started. A test first changes the
// definition and then calls Start, which reads its values from it.
class RTSEffectInstanceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gEffectRandom.SetSeed(12345);
    mDefinition = RTSMakePlainEffect();
    mInstance = new RTSPlainEffectInstance(nullptr);
  }
  void TearDown() override {
    // The instance goes first because it points at the definition, and the children are unlinked
    // before the definition's own reference is dropped.
    mInstance->Release();
    mDefinition->RemoveAllChildren();
    mDefinition->Dereference();
  }
  // Starts at rest, so velocity-dependent behaviour needs a direct call to the instance's own
  // Start with another vector.
  void Start(float inScale = 1.0f, float inTimeScale = 1.0f) {
    mInstance->Start(7, mDefinition, GE3DPoint(1, 2, 3), GEVector(0, 0, 0), inScale, inTimeScale);
  }
  /// Adds a child node to the definition (one reference kept by the link).
  RTSEffect* AddChild() {
    RTSEffect* theChild = RTSMakePlainEffect();
    theChild->SetParent(mDefinition);
    mDefinition->mChildren.push_back(theChild);
    // Drops the reference from creation. The returned pointer is borrowed and stays valid only as
    // long as the child is linked to the definition.
    theChild->Dereference();
    return theChild;
  }

  RTSEffect* mDefinition = nullptr;
  RTSPlainEffectInstance* mInstance = nullptr;
};

/// One value of the start: how the definition is set so that the value is
/// one draw (or a plain function of it), and what it must then be.
struct StartSource {
  // Printed when a check fails and also turned into the test's name, so it must be unique within
  // the table.
  const char* mName;
  // Runs before the draws are looked up, and changes only the fields that the case is about.
  std::function<void(RTSEffect&)> mSet;
  std::function<float(const RTSEffectInstance&)> mGet;
  // Receives the same four draws that the start will make, in the order they are drawn.
  std::function<float(const std::array<float, 4>&)> mExpected;
};

class RTSEffectStartSources : public RTSEffectInstanceFixture, public ::testing::WithParamInterface<StartSource> {};

// A start makes only four draws and shares them among all its values. Each case pins which of the
// four feeds which value, so a change in the drawing order or in the sharing shows up by name.
TEST_P(RTSEffectStartSources, EachValueTakesItsOwnDraw) {
  GetParam().mSet(*mDefinition);
  // Must come right before Start: any draw in between would move the generator on and make the
  // prediction wrong.
  const std::array<float, 4> theDraws = NextStartDraws();
  Start();
  EXPECT_FLOAT_EQ(GetParam().mGet(*mInstance), GetParam().mExpected(theDraws)) << GetParam().mName;
}

// Start 10 and end 20 with the given spreads. Spread(1, 2) with draws of 0.25 and -0.25 gives a
// start of 10.25 and an end of 19.5.
RTSEffectFloatValue Spread(float inStart, float inEnd) { return {10.0f, 20.0f, inStart, inEnd, 1}; }

// Where one setting yields two values, the case packs them as first × 100 + second, so one
// comparison covers both: 10.25 and 19.5 become 1044.5. The draws are mostly handed out in turn,
// but not strictly: spin ends on r[2] and opacity begins with r[2] again. Roll and spin angle
// share r[1], hence the factor 101. Bounce is stored as -1 minus the drawn value, so a draw of
// 0.25 gives -1 - (-2.75) = 1.75, and the shake radius is stored squared.
INSTANTIATE_TEST_SUITE_P(
    Fields, RTSEffectStartSources,
    ::testing::Values(
        StartSource{"delay", [](RTSEffect& e) { e.mDelay = {0, 100}; },
                    [](const RTSEffectInstance& i) { return i.mDelay; },
                    [](const auto& r) { return r[0] * 100.0f; }},
        StartSource{"wind", [](RTSEffect& e) { e.mWind = {1.0f, 1.0f}; },
                    [](const RTSEffectInstance& i) { return i.mWindFactor; },
                    [](const auto& r) { return 1.0f + r[1]; }},
        StartSource{"bounce", [](RTSEffect& e) { e.mBounce = {-3.0f, 1.0f}; },
                    [](const RTSEffectInstance& i) { return i.mBounceFactor; },
                    [](const auto& r) { return -1.0f - (-3.0f + r[2]); }},
        StartSource{"shake", [](RTSEffect& e) { e.mShakeStrength = {1.0f, 1.0f}; },
                    [](const RTSEffectInstance& i) { return i.mShakeStrength; },
                    [](const auto& r) { return 1.0f + r[3]; }},
        StartSource{"shake radius", [](RTSEffect& e) { e.mShakeRadius = {2.0f, 1.0f}; },
                    [](const RTSEffectInstance& i) { return i.mShakeRadiusSquared; },
                    [](const auto& r) { return (2.0f + r[0]) * (2.0f + r[0]); }},
        StartSource{"drag", [](RTSEffect& e) { e.mDrag = {1.0f, 1.0f}; },
                    [](const RTSEffectInstance& i) { return i.mDrag; },
                    [](const auto& r) { return 1.0f + r[1]; }},
        StartSource{"ground offset", [](RTSEffect& e) { e.mGroundOffset = {0.0f, 1.0f}; },
                    [](const RTSEffectInstance& i) { return i.mGroundOffset; },
                    [](const auto& r) { return r[2]; }},
        StartSource{"lifetime", [](RTSEffect& e) { e.mLifetime = {500, 100}; },
                    [](const RTSEffectInstance& i) { return i.mLifetime; },
                    [](const auto& r) { return 500.0f + r[3] * 100.0f; }},
        StartSource{"gravity", [](RTSEffect& e) { e.mGravity = {0.0f, 1.0f}; },
                    [](const RTSEffectInstance& i) { return i.mGravity; },
                    [](const auto& r) { return r[0]; }},
        StartSource{"offset x", [](RTSEffect& e) { e.mOffsetX = Spread(1, 2); },
                    [](const RTSEffectInstance& i) { return i.mOffsetX.mStart * 100 + i.mOffsetX.mEnd; },
                    [](const auto& r) { return (10 + r[1]) * 100 + (20 + 2 * r[2]); }},
        StartSource{"offset y", [](RTSEffect& e) { e.mOffsetY = Spread(1, 2); },
                    [](const RTSEffectInstance& i) { return i.mOffsetY.mStart * 100 + i.mOffsetY.mEnd; },
                    [](const auto& r) { return (10 + r[3]) * 100 + (20 + 2 * r[0]); }},
        StartSource{"offset z", [](RTSEffect& e) { e.mOffsetZ = Spread(1, 2); },
                    [](const RTSEffectInstance& i) { return i.mOffsetZ.mStart * 100 + i.mOffsetZ.mEnd; },
                    [](const auto& r) { return (10 + r[1]) * 100 + (20 + 2 * r[2]); }},
        StartSource{"orbit", [](RTSEffect& e) { e.mOrbitSpeed = Spread(1, 2); },
                    [](const RTSEffectInstance& i) { return i.mOrbitSpeed.mStart * 100 + i.mOrbitSpeed.mEnd; },
                    [](const auto& r) { return (10 + r[3]) * 100 + (20 + 2 * r[0]); }},
        StartSource{"spin", [](RTSEffect& e) { e.mSpinSpeed = Spread(1, 2); },
                    [](const RTSEffectInstance& i) { return i.mSpinSpeed.mStart * 100 + i.mSpinSpeed.mEnd; },
                    [](const auto& r) { return (10 + r[1]) * 100 + (20 + 2 * r[2]); }},
        StartSource{"opacity", [](RTSEffect& e) { e.mOpacity = {0.5f, 0.5f, 0.5f, 0.25f, 1}; },
                    [](const RTSEffectInstance& i) { return i.mOpacity.mStart * 100 + i.mOpacity.mEnd; },
                    [](const auto& r) { return (0.5f + 0.5f * r[2]) * 100 + (0.5f + 0.25f * r[3]); }},
        StartSource{"size", [](RTSEffect& e) { e.mSize = {2.0f, 3.0f, 1.0f, 2.0f, 1}; },
                    [](const RTSEffectInstance& i) { return i.mSize.mStart * 100 + i.mSize.mEnd; },
                    [](const auto& r) { return (2 + r[0]) * 100 + (3 + 2 * r[1]); }},
        StartSource{"yaw", [](RTSEffect& e) { e.mDirectionSpread = 0.25f; },
                    [](const RTSEffectInstance& i) { return i.mOrientation.mYaw * 100 + i.mOrientation.mPitch; },
                    [](const auto& r) { return kRTSEffectTwoPi * 0.25f * r[3] * 100 + kRTSEffectTwoPi * 0.25f * r[0]; }},
        StartSource{"roll and spin angle", [](RTSEffect& e) { e.mDirectionSpread = 0.25f; },
                    [](const RTSEffectInstance& i) { return i.mOrientation.mRoll * 100 + i.mSpinAngle; },
                    [](const auto& r) { return kRTSEffectTwoPi * 0.25f * r[1] * 101; }},
        StartSource{"red", [](RTSEffect& e) { e.mColor1 = {0.5f, 0.5f, 0.5f, 1}; e.mColorSpread = 0.5f; },
                    [](const RTSEffectInstance& i) { return i.mStartColor.mRed * 100 + i.mStartColor.mBlue; },
                    [](const auto& r) { return (0.5f + 0.5f * r[2]) * 100 + (0.5f + 0.5f * r[0]); }}),
    [](const ::testing::TestParamInfo<StartSource>& inInfo) {
      std::string theName = inInfo.param.mName;
      // GoogleTest does not accept spaces in a test name, so "shake radius" becomes
      // "shake_radius". The cast is needed because isalnum is undefined for negative char values.
      for (char& theChar : theName) theChar = std::isalnum(static_cast<unsigned char>(theChar)) ? theChar : '_';
      return theName;
    });

// The scale is raised to 0.0001 before it is applied, so gravity comes out as 2 × 0.0001 and not
// as zero.
TEST_F(RTSEffectInstanceFixture, ScaleZeroActsAsTheSmallestScale) {
  mDefinition->mGravity = {2.0f, 0.0f};
  Start(0.0f);
  EXPECT_FLOAT_EQ(mInstance->mScale, 0.0001f);
  EXPECT_FLOAT_EQ(mInstance->mGravity, 2.0f * 0.0001f);
}

TEST_F(RTSEffectInstanceFixture, ALifetimeOfZeroBecomesOneMillisecondAndEndsAtTheNextAdvance) {
  // A negative lifetime takes the same path as zero: -50 is raised to 1, and the step of 2 ms then
  // passes it.
  mDefinition->mLifetime = {-50, 0};
  Start();
  EXPECT_FLOAT_EQ(mInstance->mLifetime, 1.0f);
  EXPECT_EQ(mInstance->Advance(2.0f), kRTSEffectInstanceEnded);
}

// Three steps of 100 use up the delay of 250. The 50 ms left over from the third are dropped, so
// the age is still 0 and the fourth step brings it to exactly 100.
TEST_F(RTSEffectInstanceFixture, TheStepThatEndsTheDelayIsNotCarriedIntoTheAge) {
  mDefinition->mDelay = {250, 0};
  Start();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mInstance->Advance(100.0f), 0);
  EXPECT_FLOAT_EQ(mInstance->mAge, 0.0f);
  mInstance->Advance(100.0f);
  EXPECT_FLOAT_EQ(mInstance->mAge, 100.0f);
}

struct BudgetCase {
  // The number of live instances the definition reports at the moment of the start.
  int32_t mLive;
  // The share of the defined lifetime that is left.
  float mFactor;
};
class RTSEffectLifetimeBudget : public RTSEffectInstanceFixture, public ::testing::WithParamInterface<BudgetCase> {};

// The expected factors fit 0.12 + 0.88 × budget / live, applied only above the budget. With a
// budget of 10, 20 live instances give 0.12 + 0.44 = 0.56 and 100 give 0.12 + 0.088 = 0.208.
TEST_P(RTSEffectLifetimeBudget, CrowdedDefinitionsLiveShorter) {
  mDefinition->mLifetime = {1000, 0};
  mDefinition->mInstanceBudget = 10;
  // Set by hand before the start, and counted as it stands: 10 live instances still give the full
  // lifetime, whereas counting the new one as the eleventh would give 0.92.
  mDefinition->mLiveInstances = GetParam().mLive;
  Start();
  EXPECT_NEAR(mInstance->mLifetime, 1000.0f * GetParam().mFactor, 0.01f);
}

// Covers both sides of the budget and the budget itself, where the shortening must not yet begin.
INSTANTIATE_TEST_SUITE_P(Live, RTSEffectLifetimeBudget,
                         ::testing::Values(BudgetCase{20, 0.56f}, BudgetCase{100, 0.208f}, BudgetCase{10, 1.0f},
                                           BudgetCase{3, 1.0f}));

TEST_F(RTSEffectInstanceFixture, EndlessDefinitionsNeverExpireByAge) {
  mDefinition->mEndless = 1;
  Start();
  EXPECT_EQ(mInstance->Advance(5000.0f), 0);
  EXPECT_FALSE(mInstance->IsExpired());
  // An end time of -1 stands for no end, so code that compares end times has to treat it apart.
  EXPECT_EQ(mInstance->mEndTime, -1);
}

// Low detail thins out a burst but must not silence it: a count that rounds down to 0 is raised to
// 1. A defined count of 0 is another matter and emits nothing, as the next test shows.
TEST_F(RTSEffectInstanceFixture, AnEmitterWithAFractionOfABurstStillEmitsOne) {
  AddChild();
  mDefinition->mEmitter = 1;
  mDefinition->mEndsWhenBehind = 1;
  mDefinition->mEmitCount = {1, 1, 0, 0, 0};
  mDefinition->mEmitInterval = {100, 100, 0, 0, 0};
  mDefinition->mSize = {0.0001f, 0.0001f, 0.0f, 0.0f, 0};
  Start();  // a speck on screen: detail 0.25, one burst × 0.25 rounds to 0
  EXPECT_FLOAT_EQ(mInstance->mDetail, 0.25f);
  EXPECT_EQ(mInstance->mSpawns.size(), 1u);
  // The reload is stretched by the low detail: 100 × 2.125.
  EXPECT_FLOAT_EQ(mInstance->mEmitCountdown, 212.5f);
}

TEST_F(RTSEffectInstanceFixture, ACountOfZeroEmitsNothingAndStillReloads) {
  // The child is there so that the empty spawn list can only come from the count.
  AddChild();
  mDefinition->mEmitter = 1;
  mDefinition->mEmitCount = {0, 0, 0, 0, 0};
  mDefinition->mEmitInterval = {50, 50, 0, 0, 0};
  Start();
  EXPECT_TRUE(mInstance->mSpawns.empty());
  EXPECT_FLOAT_EQ(mInstance->mEmitCountdown, 50.0f);
  // A step that leaves the countdown above 0 does not reload it.
  mInstance->Advance(20.0f);
  EXPECT_FLOAT_EQ(mInstance->mEmitCountdown, 30.0f);
}

// The first emission is due after 3000. The step of 5000 counts as 1000 for the emitter, which
// leaves 2000, so a long gap between two draws does not release a flood of bursts.
TEST_F(RTSEffectInstanceFixture, ADrawTimeEmitterCountsAtMostOneSecondPerStep) {
  AddChild();
  mDefinition->mEmitter = 1;
  mDefinition->mTimeMode = 2;
  // Long enough that the step of 5000 does not end the instance before the countdown can be
  // checked.
  mDefinition->mLifetime = {100000, 0};
  mDefinition->mFirstEmitDelay = {3000, 0};
  mDefinition->mEmitCount = {0, 0, 0, 0, 0};
  Start();
  mInstance->Advance(5000.0f);
  EXPECT_FLOAT_EQ(mInstance->mEmitCountdown, 2000.0f);
}

// Three bursts of two children make six spawns in the order 0, 1, 0, 1, 0, 1. Bursts form the
// outer loop and children the inner one, which is why i % 2 gives the child.
TEST_F(RTSEffectInstanceFixture, EachBurstStartsEveryChildInOrder) {
  AddChild();
  AddChild();
  mDefinition->mEmitter = 1;
  mDefinition->mEmitCount = {3, 3, 0, 0, 0};
  mDefinition->mEmitSpeed = {2.0f, 2.0f, 0.0f, 0.0f, 0};
  Start();
  ASSERT_EQ(mInstance->mSpawns.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(mInstance->mSpawns[i].mChild, i % 2);
    // The instance has no velocity of its own here, so the emit speed of 2 appears unchanged along
    // z.
    EXPECT_FLOAT_EQ(mInstance->mSpawns[i].mVelocity.z, 2.0f);
  }
}

// Steps are in milliseconds while speeds are per second, so 1000 is one second. The velocity is
// updated first and the whole step is then moved at the new speed, which gives z = -10 and not the
// -5 of an exact integration.
TEST_F(RTSEffectInstanceFixture, GravityAndVelocityMoveTheInstance) {
  mDefinition->mGravity = {10.0f, 0.0f};
  mInstance->Start(1, mDefinition, GE3DPoint(0, 0, 0), GEVector(1, 0, 0), 1.0f, 1.0f);
  mInstance->Advance(1000.0f);
  EXPECT_FLOAT_EQ(mInstance->mVelocity.z, -10.0f);
  EXPECT_FLOAT_EQ(mInstance->mPosition.x, 1.0f);
  EXPECT_FLOAT_EQ(mInstance->mPosition.z, -10.0f);
}

// This mode takes its direction from the velocity, and a zero vector has none. All three overloads
// (vector, point and transformation) must then hand their input through exactly, without dividing
// by a zero length.
TEST_F(RTSEffectInstanceFixture, AlongTheVelocityWithoutVelocityChangesNothing) {
  mDefinition->mOrientationMode = 3;
  Start();
  GEVector theVector;
  mInstance->TransformByOrientationMode(GE3DPoint(), GEVector(1, 2, 3), theVector);
  EXPECT_EQ(theVector, GEVector(1, 2, 3));
  GE3DPoint thePoint;
  mInstance->TransformByOrientationMode(GE3DPoint(), GE3DPoint(4, 5, 6), thePoint);
  EXPECT_EQ(thePoint, GE3DPoint(4, 5, 6));
  GETransformation theIn, theOut;
  theIn.Set(GE3DPoint(1, 1, 1), 0.5f, 0.0f, 0.0f);
  mInstance->TransformByOrientationMode(GE3DPoint(), theIn, theOut);
  EXPECT_EQ(theOut, theIn);
}

// With a frame count of 0 there is nothing to step through or wrap around, so frame, blend and
// animation time must all stay at 0 although time has passed.
TEST_F(RTSEffectInstanceFixture, AModelWithoutFramesStaysOnItsFirstFrame) {
  mDefinition->mHasModel = 1;
  mDefinition->mAnimatedModel = 1;
  mDefinition->mModel = new GEModel();  // owned by the definition, no frames
  ASSERT_EQ(mDefinition->mModel->GetFrameCount(), 0u);
  Start();
  mInstance->Advance(250.0f);
  EXPECT_EQ(mInstance->mFrame, 0);
  EXPECT_FLOAT_EQ(mInstance->mFrameBlend, 0.0f);
  EXPECT_EQ(mInstance->mAnimationTime, 0u);
}

// Pins single points of each curve. Kind 1 returns t, kind 3 fits t squared, kind 5 falls from 1
// to 0, and an unknown kind such as 9 acts like kind 1.
TEST(RTSEffectCurveTest, ShapesAndTheCapAtOne) {
  struct Case {
    int mKind;
    float mT;
    float mExpected;
  };
  // The limit works on one side only: 1.7 is cut to 1, but -2 passes through as -2, so callers
  // must not rely on a lower bound.
  for (const Case& theCase : {Case{1, 0.25f, 0.25f}, Case{2, 0.5f, 0.75f}, Case{3, 0.5f, 0.25f}, Case{4, 0.5f, 1.0f},
                              Case{5, 0.0f, 1.0f}, Case{5, 1.0f, 0.0f}, Case{9, 0.3f, 0.3f}, Case{1, 1.7f, 1.0f},
                              Case{3, -0.5f, 0.25f}, Case{1, -2.0f, -2.0f}}) {
    EXPECT_NEAR(RTSEffectCurve(theCase.mKind, theCase.mT), theCase.mExpected, 1e-4f)
        << theCase.mKind << " at " << theCase.mT;
  }
}

TEST(RTSEffectRandomTest, SignedDrawsLieInTheOpenHalfRange) {
  gEffectRandom.SetSeed(1);
  for (int i = 0; i < 1000; ++i) {
    const float theDraw = RTSEffectSignedRandom();
    // The ends differ because the draw is 0.5 minus a number from 0 up to but not including 1: 0.5
    // can occur, -0.5 cannot.
    EXPECT_GT(theDraw, -0.5f);
    EXPECT_LE(theDraw, 0.5f);
  }
}

}  // namespace
