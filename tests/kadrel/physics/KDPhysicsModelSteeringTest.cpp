// The movement model base's steering: angular steps and their rate modes,
// the angle helpers across the +-pi seam, heading, the speed modes and the
// speed of a unit nearing its last waypoint, and the table of models.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/um/UMFastMath.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/physics/KDPMHovercraft.h"
#include "kadrel/physics/KDPMLand.h"
#include "kadrel/physics/KDPMSeaAnimal.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "kadrel/units/KDUnitClassTypes.h"

namespace {

using KDPhysicsModelSteering = KDPhysicsModelFixture;

TEST_F(KDPhysicsModelSteering, PitchStepLandsOnANearTargetWithTheRemainingAngleAsRate) {
  // alpha 0 keeps the rate at 0.1: a step of 0.01 overshoots a pitch
  // difference of 0.001, so the angle lands and the rate is that difference.
  SetLimits(1.0f, 0.0f, 1.0f, 2.0f);
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  theUnit->mAngularVelocity.mPitch = 0.1f;
  float theRate = 0.0f, theAngle = 0.0f;
  mModel.StepPitch(theUnit, 0.2f, 0.201f, theRate, theAngle);
  EXPECT_FLOAT_EQ(theAngle, 0.201f);
  EXPECT_NEAR(theRate, 0.001f, 1e-6f);
  // A far target is approached by rate x dt and the rate is kept.
  mModel.StepPitch(theUnit, 0.2f, 0.5f, theRate, theAngle);
  EXPECT_FLOAT_EQ(theAngle, 0.21f);
  EXPECT_FLOAT_EQ(theRate, 0.1f);
}

struct RateModeCase {
  float mRate;
  float mRemaining;
  int32_t mMode;
};

TEST_F(KDPhysicsModelSteering, RateModeBrakesWhenTheBrakingAngleReachesTheRemainingAngle) {
  // alpha 1, turn-braking 1, 10 ticks a second: at rate 1 braking takes
  // n = 10 ticks and turns alpha dt^2 n(n+1)/2 = 0.55.
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  const RateModeCase theCases[] = {
      {1.0f, 0.5f, kkdrmBrake},  {1.0f, 0.55f, kkdrmBrake},     {1.0f, -0.55f, kkdrmBrake},
      {-1.0f, 0.5f, kkdrmBrake}, {1.0f, 0.6f, kkdrmAccelerate}, {0.0f, 0.001f, kkdrmAccelerate},
  };
  for (const RateModeCase& c : theCases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.mRate << " remaining " << c.mRemaining);
    EXPECT_EQ(mModel.GetYawRateMode(theUnit, c.mRate, c.mRemaining), c.mMode);
    EXPECT_EQ(mModel.GetPitchRateMode(theUnit, c.mRate, c.mRemaining), c.mMode);
    EXPECT_EQ(mModel.GetRollRateMode(theUnit, c.mRate, c.mRemaining), c.mMode);
  }
}

/// A model whose rate modes are fixed, to drive each branch of the step.
class FixedModeModel : public KDPhysicsModel {
 public:
  int32_t GetPitchRateMode(KDComplexUnit*, float, float) override { return mMode; }
  int32_t GetRollRateMode(KDComplexUnit*, float, float) override { return mMode; }
  int32_t GetYawRateMode(KDComplexUnit*, float, float) override { return mMode; }
  int32_t mMode = kkdrmAccelerate;
};

struct RateCase {
  int32_t mMode;
  float mRate;
  float mTarget;  ///< from 0, far enough never to land
  float mYawRate;
  float mPitchRate;
};

TEST_F(KDPhysicsModelSteering, RateModesAccelerateBrakeAndHold) {
  // alpha 1 and dt 0.1 change a rate by 0.1 a step; the limit is 2.
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  FixedModeModel theModel;
  const RateCase theCases[] = {
      {kkdrmAccelerate, 0.5f, 2.0f, 0.6f, 0.6f},
      {kkdrmAccelerate, 0.5f, -2.0f, 0.4f, 0.4f},
      {kkdrmAccelerate, 1.95f, 2.5f, 2.0f, 2.0f},    // capped at the maximum
      {kkdrmAccelerate, -1.95f, -2.5f, -2.0f, -2.0f},
      {kkdrmBrake, 0.5f, 2.0f, 0.4f, 0.4f},
      {kkdrmBrake, 0.05f, 2.0f, 0.0f, 0.0f},          // never past 0
      // Yaw brakes by the sign of its rate, pitch by the side of its target.
      {kkdrmBrake, -0.5f, 2.0f, -0.4f, 0.0f},
      {kkdrmBrake, 0.5f, -2.0f, 0.4f, 0.0f},
      {kkdrmHold, 0.7f, 2.0f, 0.7f, 0.7f},
      {kkdrmStop, 0.7f, 2.0f, 0.0f, 0.0f},
  };
  for (const RateCase& c : theCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mMode << " rate " << c.mRate << " target " << c.mTarget);
    theModel.mMode = c.mMode;
    theUnit->mAngularVelocity = {c.mRate, c.mRate, c.mRate};
    float theRemaining = 0.0f, theRate = 0.0f, theAngle = 0.0f;
    theModel.StepYaw(theUnit, 0.0f, c.mTarget, theRemaining, theRate, theAngle, false, false);
    EXPECT_FLOAT_EQ(theRate, c.mYawRate);
    EXPECT_FLOAT_EQ(theAngle, c.mYawRate * 0.1f);
    theModel.StepPitch(theUnit, 0.0f, c.mTarget, theRate, theAngle);
    EXPECT_FLOAT_EQ(theRate, c.mPitchRate);
  }
}

TEST_F(KDPhysicsModelSteering, YawStepTakesTheShortWayAcrossTheSeam) {
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  FixedModeModel theModel;
  theUnit->mAngularVelocity.mYaw = 0.5f;
  float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
  theModel.StepYaw(theUnit, 3.0f, -3.0f, theRemaining, theRate, theYaw, false, false);
  EXPECT_NEAR(theRemaining, 2.0f * kumPi - 6.0f, 1e-5f);
  EXPECT_FLOAT_EQ(theYaw, 3.06f);
  // Landing keeps the new rate unless the rate is to come from the
  // remaining angle.
  theModel.StepYaw(theUnit, 0.0f, 0.01f, theRemaining, theRate, theYaw, false, false);
  EXPECT_FLOAT_EQ(theYaw, 0.01f);
  EXPECT_FLOAT_EQ(theRate, 0.6f);
  theModel.StepYaw(theUnit, 0.0f, 0.01f, theRemaining, theRate, theYaw, false, true);
  EXPECT_FLOAT_EQ(theRate, 0.01f);
}

TEST_F(KDPhysicsModelSteering, YawRateDecaysTowardZeroWithinTheMaximum) {
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  theUnit->mOrientation.mYaw = 3.1f;
  const struct {
    float mRate, mDecayed;
  } theCases[] = {{0.5f, 0.4f}, {-0.5f, -0.4f}, {0.05f, 0.0f}, {-0.05f, 0.0f}, {3.0f, 2.0f}};
  for (const auto& c : theCases) {
    SCOPED_TRACE(c.mRate);
    theUnit->mAngularVelocity.mYaw = c.mRate;
    float theRate = 0.0f, theYaw = 0.0f;
    mModel.DecayYawRate(theUnit, theRate, theYaw);
    EXPECT_FLOAT_EQ(theRate, c.mDecayed);
    EXPECT_NEAR(theYaw, KDWrapAngle(3.1f + c.mDecayed * 0.1f), 1e-6f);
  }
}

TEST_F(KDPhysicsModelSteering, PitchTowardAPointAboveTurnsUp) {
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  FixedModeModel theModel;
  theUnit->mAngularVelocity.mPitch = 0.4f;
  float theRate = 0.0f, thePitch = 0.0f;
  // The point 45 degrees up: accelerate from 0.4 to 0.5, a step of 0.05.
  theModel.PitchTowardPoint(theUnit, {0, 0, 0}, {0, 1, 1}, std::sqrt(2.0f), theRate, thePitch);
  EXPECT_FLOAT_EQ(theRate, 0.5f);
  EXPECT_NEAR(thePitch, 0.05f, 1e-6f);
  theModel.PitchTowardPoint(theUnit, {0, 0, 0}, {0, 1, -1}, std::sqrt(2.0f), theRate, thePitch);
  EXPECT_FLOAT_EQ(theRate, 0.3f);
  EXPECT_NEAR(thePitch, 0.03f, 1e-6f);
  theModel.PitchTowardPoint(theUnit, {0, 0, 0}, {0, 0, 0}, 0.0f, theRate, thePitch);
  EXPECT_EQ(theRate, 0.0f);
  EXPECT_NEAR(thePitch, 0.0f, 1e-6f);
}

TEST_F(KDPhysicsModelSteering, ReverseHeadingSteersWithTheNearerEnd) {
  mClass->mAnimationFlag = 1;
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  FixedModeModel theModel;
  float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
  // Facing 0, a target at 3.0 lies 0.14 off the unit's back.
  theModel.StepYaw(theUnit, 0.0f, 3.0f, theRemaining, theRate, theYaw, true, false);
  EXPECT_NEAR(theRemaining, 3.0f - kumPi, 1e-5f);
  theModel.StepYaw(theUnit, 0.0f, 3.0f, theRemaining, theRate, theYaw, false, false);
  EXPECT_FLOAT_EQ(theRemaining, 3.0f);
}

// A unit steering to a target with the heading offset, as an engaging unit
// does, turns until its class's facing test holds: the record's facing
// offset turns the side it aims with, and the record's flag that lets it
// face a target with its back turns that end to a target behind it.
TEST_F(KDPhysicsModelSteering, SteeringWithTheOffsetEndsWhereTheFacingTestHolds) {
  const float theBehind = std::atan2(-0.3f, -5.0f);  // the heading of (0.3, -5)
  const struct {
    const char* mRecord;
    GEVector mToTarget;
    float mEndYaw;
  } theCases[] = {
      {"FacingOffset = 0.5", {0.0f, 5.0f, 0.0f}, -0.5f},
      {"AnimationFlag = 1", {0.3f, -5.0f, 0.0f}, theBehind + kumPi},
      {"AnimationFlag = 0", {0.3f, -5.0f, 0.0f}, theBehind},
      {"FacingOffset = -0.25\nAnimationFlag = 1", {5.0f, 0.0f, 0.0f}, -kumHalfPi + 0.25f},
  };
  int32_t theClassID = 41;
  for (const auto& c : theCases) {
    SCOPED_TRACE(c.mRecord);
    KDUnitClass* theClass = MakeClass(theClassID++, 5, std::string(c.mRecord) + "\n");
    SetLimits(1.0f, 1.0f, 2.0f, 2.0f);
    KDComplexUnit* theUnit = MakeUnit(theClass, 5.0f, 5.0f);
    const GE3DPoint thePosition = theUnit->GetPosition();
    KDComplexUnit* theTarget = MakeLandUnit(5.0f + c.mToTarget.x, 5.0f + c.mToTarget.y);
    for (int32_t theTick = 0; theTick < 100; ++theTick) {
      float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
      mModel.GetHeadingTo(theUnit, thePosition, theTarget->GetPosition(), theRemaining, theRate, theYaw, true, false);
      theUnit->mAngularVelocity.mYaw = theRate;
      theUnit->mOrientation.mYaw = theYaw;
      theUnit->SetTransformation(KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, thePosition), false);
    }
    EXPECT_NEAR(theUnit->mOrientation.mYaw, c.mEndYaw, 1e-4f);
    EXPECT_TRUE(theClass->IsFacingUnit(theUnit, theTarget, false));
  }
}

TEST(KDPhysicsModelAngles, WrapAngleFoldsIntoMinusPiToPi) {
  const struct {
    float mIn;
    float mOut;
  } theCases[] = {{0.5f, 0.5f},   {3.5f, 3.5f - kumTwoPi},          {-3.5f, -3.5f + kumTwoPi},
                  {kumPi, kumPi}, {20.0f, 20.0f - 3.0f * kumTwoPi}, {100.0f, std::fmod(100.0f, kumTwoPi) - kumTwoPi}};
  for (const auto& c : theCases) {
    SCOPED_TRACE(c.mIn);
    EXPECT_NEAR(KDWrapAngle(c.mIn), c.mOut, 1e-4f);
    EXPECT_LE(std::fabs(KDWrapAngle(c.mIn)), kumPi);
  }
}

TEST(KDPhysicsModelAngles, ApproachAngleCrossesTheSeamOnlyWhenWrapping) {
  // From 3.0 toward -3.0 the short way runs through pi.
  EXPECT_FLOAT_EQ(KDApproachAngle(3.0f, -3.0f, 0.1f, true), 3.1f);
  EXPECT_FLOAT_EQ(KDApproachAngle(3.0f, -3.0f, 0.1f, false), 2.9f);
  EXPECT_NEAR(KDApproachAngle(3.1f, -3.0f, 0.1f, true), 3.2f - kumTwoPi, 1e-5f);
  // The step never passes the target.
  EXPECT_NEAR(KDApproachAngle(3.0f, -3.0f, 1.0f, true), -3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(KDApproachAngle(0.2f, 0.25f, -1.0f, true), 0.25f);
  // Angles on the same side of +-pi/2 go the direct way.
  EXPECT_FLOAT_EQ(KDApproachAngle(1.0f, -1.0f, 0.1f, true), 0.9f);
  EXPECT_FLOAT_EQ(KDApproachValue(1.0f, -1.0f, -0.25f), 0.75f);
  EXPECT_FLOAT_EQ(KDApproachValue(1.0f, 1.1f, 0.25f), 1.1f);
}

TEST_F(KDPhysicsModelSteering, TiltAngleReachesItsTargetAtOnceForClassesThatTiltInstantly) {
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(KDApproachTiltAngle(theUnit, 0.0f, 0.3f, 0.1f, false), 0.1f);
  mClass->mFlags.Set(57, true);
  EXPECT_FLOAT_EQ(KDApproachTiltAngle(theUnit, 0.0f, 0.3f, 0.1f, false), 0.3f);
}

TEST_F(KDPhysicsModelSteering, HeadingZeroFacesPlusYAndPositiveTurnsTowardMinusX) {
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  FixedModeModel theModel;
  float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
  theModel.GetHeadingTo(theUnit, {0, 0, 0}, {-1, 0, 0}, theRemaining, theRate, theYaw, false, false);
  EXPECT_NEAR(theRemaining, kumHalfPi, 1e-5f);
  theModel.GetHeadingTo(theUnit, {0, 0, 0}, {0, 5, 0}, theRemaining, theRate, theYaw, false, false);
  EXPECT_FLOAT_EQ(theRemaining, 0.0f);
  // A target on the unit's own point leaves the heading as it is.
  theUnit->mOrientation.mYaw = 1.0f;
  theModel.GetHeadingTo(theUnit, {2, 2, 0}, {2, 2, 0}, theRemaining, theRate, theYaw, false, false);
  EXPECT_FLOAT_EQ(theRemaining, 0.0f);
}

struct SpeedModeCase {
  float mSpeed;
  float mYawRate;
  float mDistance;
  float mHeadingError;
  int32_t mMode;
};

TEST_F(KDPhysicsModelSteering, SpeedModeBrakesWithinTheBrakingDistanceAndInSharpTurns) {
  // a = 1, braking factor 1, dt 0.1: at speed 2 braking takes n = 20 ticks
  // and 20 x 21 / 2 x 0.01 = 2.1 map units.
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  const SpeedModeCase theCases[] = {
      {2.0f, 0.0f, 2.0f, 0.0f, kkdrmBrake},
      {2.0f, 0.0f, 2.1f, 0.0f, kkdrmBrake},
      {2.0f, 0.0f, 3.0f, 0.0f, kkdrmAccelerate},
      {0.0f, 0.0f, 0.0f, 0.0f, kkdrmBrake},  // nothing to go
      // Heading off by more than pi/4 while turning at 10: the turn needs
      // |10 x 0.5 x 0.5 x 0.1| = 0.25 of travel per step.
      {0.5f, 10.0f, 10.0f, 1.0f, kkdrmAccelerate},
      {2.45f, 10.0f, 10.0f, -1.0f, kkdrmHold},
      {3.0f, 10.0f, 10.0f, 1.0f, kkdrmBrake},
      {0.5f, 10.0f, 10.0f, 0.5f, kkdrmAccelerate},
  };
  for (const SpeedModeCase& c : theCases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.mSpeed << " distance " << c.mDistance);
    theUnit->mVelocity = c.mSpeed;
    theUnit->mAngularVelocity.mYaw = c.mYawRate;
    float theSlope = 0.0f;
    int32_t theFirst = -1;
    EXPECT_EQ(mModel.ChooseSpeedMode(theUnit, c.mDistance, c.mHeadingError, theSlope, theFirst), c.mMode);
    EXPECT_EQ(theFirst, c.mMode);
    EXPECT_FLOAT_EQ(theSlope, 1.0f);
  }
}

TEST_F(KDPhysicsModelSteering, SpeedModeReadsThePathLengthLeftWhenSeveralWaypointsRemain) {
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  theUnit->mVelocity = 2.0f;
  theUnit->AddWaypoint({0.0f, 1.0f, 0.0f}, true);
  theUnit->AddWaypoint({0.0f, 2.0f, 0.0f}, true);
  float theSlope = 0.0f;
  int32_t theFirst = 0;
  // 1.0 of path is left beyond the first waypoint, within 2.1 of braking,
  // although the first waypoint lies far.
  EXPECT_EQ(mModel.ChooseSpeedMode(theUnit, 30.0f, 0.0f, theSlope, theFirst), kkdrmBrake);
  theUnit->AddWaypoint({0.0f, 10.0f, 0.0f}, true);
  EXPECT_EQ(mModel.ChooseSpeedMode(theUnit, 30.0f, 0.0f, theSlope, theFirst), kkdrmAccelerate);
}

TEST_F(KDPhysicsModelSteering, SlopeLimitsTheSpeedUphill) {
  // Ground rising 0.2 per tile along +x; the unit faces +x (yaw -pi/2).
  MakeMap(8, 0.2f);
  mClass->mSlopeFactor = 0.5f;
  KDComplexUnit* theUnit = MakeLandUnit(3.0f, 3.0f);
  UMMatrix theFacing = UMMatrixRotationZ(-kumHalfPi);
  theFacing(3, 0) = 3.0f;
  theFacing(3, 1) = 3.0f;
  theFacing(3, 2) = 0.6f;
  theUnit->mModelTransformation = theFacing;
  const float thePitch = mMap->GetTerrainPitch(theFacing, 0.65f);
  ASSERT_GT(thePitch, 0.1f);
  const float theExpected = 1.0f - 0.5f * std::min(thePitch * 6.0f / kumPi, 1.0f);
  theUnit->mVelocity = 1.9f;
  float theSlope = 0.0f;
  int32_t theFirst = 0;
  EXPECT_EQ(mModel.ChooseSpeedMode(theUnit, 50.0f, 0.0f, theSlope, theFirst), kkdrmBrake);
  EXPECT_EQ(theFirst, kkdrmAccelerate);
  EXPECT_FLOAT_EQ(theSlope, theExpected);
  // Accelerating into the slope drops to its limit at once.
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 50.0f, 0.0f), 2.0f * theExpected);
}

TEST_F(KDPhysicsModelSteering, OneWaypointCloseByClampsTheSpeedToItsDistance) {
  SetLimits(1.0f, 1.0f, 2.0f, 10.0f);
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  theUnit->AddWaypoint({0.0f, 0.2f, 0.0f}, true);
  theUnit->mVelocity = 5.0f;
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 0.2f, 0.0f), 0.2f);
  // A quick starter (a = 100 brakes from 5 within 0.375) accelerating
  // toward its last waypoint 2.0 away never exceeds that distance; with
  // path beyond the waypoint it speeds up to its top speed.
  SetLimits(100.0f, 1.0f, 2.0f, 10.0f);
  theUnit->ClearWaypoints();
  theUnit->AddWaypoint({0.0f, 2.0f, 0.0f}, true);
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 2.0f, 0.0f), 2.0f);
  theUnit->AddWaypoint({0.0f, 20.0f, 0.0f}, true);
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 2.0f, 0.0f), 10.0f);
}

TEST_F(KDPhysicsModelSteering, SpeedStepsUpAndDownByTheAcceleration) {
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  theUnit->mVelocity = 1.0f;
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 50.0f, 0.0f), 1.1f);
  theUnit->mVelocity = 1.95f;
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 50.0f, 0.0f), 2.0f);  // the top speed
  theUnit->mVelocity = 1.0f;
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 0.3f, 0.0f), 0.9f);   // within braking distance
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 0.05f, 0.0f), 0.05f);  // less than one step to go
  theUnit->mVelocity = 0.104f;
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 0.01f, 0.0f), 0.0f);  // below 0.005 stops
}

TEST_F(KDPhysicsModelSteering, SwimmersMoveAtTheirSwimSpeed) {
  mClass->mDepth = -0.5f;
  mClass->mSwimSpeedFactor = 0.25f;
  KDComplexUnit* theUnit = MakeLandUnit(0.0f, 0.0f);
  theUnit->mModelTransformation(3, 2) = -0.5f;
  float theDepth = 0.0f;
  ASSERT_TRUE(theUnit->IsAtSwimDepth(theDepth));
  EXPECT_FLOAT_EQ(theDepth, -0.5f);
  EXPECT_FLOAT_EQ(mModel.ComputeSpeed(theUnit, 50.0f, 0.0f), 0.5f);
  theUnit->mModelTransformation(3, 2) = -0.4f;
  EXPECT_FALSE(theUnit->IsAtSwimDepth(theDepth));
}

TEST_F(KDPhysicsModelSteering, EachKindGetsTheModelOfItsTable) {
  KDPhysicsModel::CreateModels();
  const struct {
    int32_t mKind;
    int32_t mIndex;
  } theCases[] = {{0, kkdpmNone}, {1, kkdpmNone},         {2, kkdpmBuilding},   {3, kkdpmAirplane},
                  {5, kkdpmLand}, {8, kkdpmHovercraft},   {10, kkdpmSubmergedNaval}, {12, kkdpmMissile},
                  {11, kkdpmProjectile}, {22, kkdpmNaval}, {27, kkdpmSeaAnimal}, {28, kkdpmAirAnimal},
                  {17, kkdpmHelicopter}, {29, kkdpmBuilding}, {31, kkdpmLand}};
  for (const auto& c : theCases) {
    SCOPED_TRACE(c.mKind);
    KDUnitClass* theClass = MakeClass(100 + c.mKind, c.mKind);
    EXPECT_EQ(theClass->mPhysicsModelIndex, c.mIndex);
    EXPECT_EQ(theClass->GetPhysicsModel(), c.mIndex == kkdpmNone ? nullptr : gPhysicsModels[c.mIndex]);
  }
  EXPECT_NE(dynamic_cast<KDPMHovercraft*>(gPhysicsModels[kkdpmHovercraft]), nullptr);
  EXPECT_NE(dynamic_cast<KDPMLand*>(gPhysicsModels[kkdpmLand]), nullptr);
  EXPECT_NE(dynamic_cast<KDPMSeaAnimal*>(gPhysicsModels[kkdpmSeaAnimal]), nullptr);
  KDPhysicsModel::DestroyModels();
  for (KDPhysicsModel* theModel : gPhysicsModels) EXPECT_EQ(theModel, nullptr);
  EXPECT_EQ(mClass->GetPhysicsModel(), nullptr);
}

TEST(KDPhysicsModelTable, TheCollisionThresholdComesFromWorldEntry79) {
  const float theStartValue = gCollisionDamageThreshold;
  KDReleaseDatabaseTables();
  KDPhysicsModel::CreateModels();  // no world table: the value stays
  EXPECT_FLOAT_EQ(gCollisionDamageThreshold, theStartValue);
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(KDTestReadSample("dbworld.txt")));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttWorld, theFile), keseOK);
  KDPhysicsModel* const theLand = gPhysicsModels[kkdpmLand];
  KDPhysicsModel::CreateModels();  // again: the models made are kept
  EXPECT_EQ(gPhysicsModels[kkdpmLand], theLand);
  EXPECT_FLOAT_EQ(gCollisionDamageThreshold, 40.5f);
  KDPhysicsModel::DestroyModels();
  KDReleaseDatabaseTables();
  gCollisionDamageThreshold = theStartValue;
}

}  // namespace
