// The movement model base's per-tick dispatch and its force integration:
// gravity, landing, a dead unit that settles and drops its forces, a living
// unit let go, spent forces, and the terrain clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"

namespace {

// Throws units above a flat 16 x 16 map, runs the base model's force step on them, and checks
// height, fall velocity, remaining forces and the force-control flag. MakeThrownUnit builds the
// starting state: a unit in the air, holding gravity and under force control. ApplyForces or
// UpdateMotion then advances it one step per call, and the clamp counter on the unit records
// ground contact between calls. The later tests call the clamp and the ground snap directly, and a
// model that only logs its steps checks the dispatch order.
class KDPhysicsModelForces : public KDPhysicsModelFixture {
 protected:
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    // Has to follow the base SetUp: it saves the world's current map and installs the test map,
    // which TearDown swaps back. The ground lies at 0, so a unit's z is its height above it.
    MakeMap(16);
  }
  void TearDown() override {
    // Forces are dropped first, while the units and the map they stand on still exist; the base
    // TearDown resets the map.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearForceObjects();
    KDPhysicsModelFixture::TearDown();
  }
  KDComplexUnit* MakeThrownUnit(float inHeight) {
    KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
    // MakeLandUnit takes only x and y, so the height goes straight into the matrix's translation
    // row.
    theUnit->mModelTransformation(3, 2) = inHeight;
    theUnit->AddForces(KDPForceObject::kGravity);
    theUnit->SetUnderForceControl(true);
    return theUnit;
  }
};

TEST_F(KDPhysicsModelForces, GravityPullsAThrownUnitDown) {
  KDComplexUnit* theUnit = MakeThrownUnit(2.0f);
  mModel.ApplyForces(theUnit);
  // Half a tick (0.05 s) of -9.81.
  EXPECT_FLOAT_EQ(theUnit->mForcePositionVelocity.z, -0.4905f);
  // The step moves the unit with the velocity it has just updated: 2.0 - 0.024525 = 1.975475.
  // Using the old velocity of 0 would leave it at 2.0.
  EXPECT_FLOAT_EQ(theUnit->GetPosition().z, 2.0f - 0.4905f * 0.05f);
  EXPECT_EQ(theUnit->mClampToTerrainCount, 0);
  EXPECT_EQ(theUnit->GetForceObjectCount(), 1u);
}

TEST_F(KDPhysicsModelForces, ALivingUnitLandsAndKeepsBouncingWhileItsForceLasts) {
  KDComplexUnit* theUnit = MakeThrownUnit(1.0f);
  for (int32_t theTick = 0; theTick < 60; ++theTick) {
    mModel.ApplyForces(theUnit);
    EXPECT_GE(theUnit->GetPosition().z, 0.0f) << "tick " << theTick;
  }
  EXPECT_GT(theUnit->mClampToTerrainCount, 1);
  EXPECT_FLOAT_EQ(theUnit->GetPosition().z, 0.0f);
  // One step of gravity adds 0.4905 downward, so a resting unit may show that much but must not
  // build up more.
  EXPECT_GE(theUnit->mForcePositionVelocity.z, -0.5f);
  EXPECT_EQ(theUnit->GetForceObjectCount(), 1u);
  EXPECT_TRUE(theUnit->IsUnderForceControl());
  // Past the clamp limit it rests and is let go: it recovers from the throw.
  theUnit->mClampToTerrainCount = 10001;
  // Setting the counter by hand spares the test thousands of ticks on the ground.
  mModel.ApplyForces(theUnit);
  EXPECT_EQ(theUnit->GetForceObjectCount(), 0u);
  EXPECT_FALSE(theUnit->IsUnderForceControl());
  EXPECT_EQ(theUnit->mGoalFlag, 1);
  EXPECT_EQ(theUnit->mClampToTerrainCount, 0);
}

TEST_F(KDPhysicsModelForces, ADeadUnitSettlesOnTheGroundAndDropsItsForces) {
  KDComplexUnit* theUnit = MakeThrownUnit(1.5f);
  theUnit->AddForces(KDPForceObject::kDrag);
  theUnit->mHitPoints = 0;
  int32_t theTicks = 0;
  // The limit of 200 ends the loop if the forces never leave; the count check after it then fails.
  while (theUnit->GetForceObjectCount() > 0 && theTicks < 200) {
    mModel.UpdateMotion(theUnit);
    // The first pass still runs with the move action from MakeLandUnit; every later one starts
    // with the death action, whatever the step left there.
    theUnit->mPhysicsAction = kkdpaDeath;
    ++theTicks;
  }
  EXPECT_EQ(theUnit->GetForceObjectCount(), 0u);
  EXPECT_GT(theTicks, 10);  // it fell and touched ground more than ten times
  EXPECT_NEAR(theUnit->GetPosition().z, 0.0f, 1e-5f);
  EXPECT_EQ(theUnit->mForcePositionVelocity, GEVector{});
  EXPECT_EQ(theUnit->mForceRotationVelocity, GEVector{});
  EXPECT_FALSE(theUnit->IsUnderForceControl());
}

TEST_F(KDPhysicsModelForces, ASpentForceLeavesAndTheUnitIsSetOnTheGround) {
  KDComplexUnit* theUnit = MakeThrownUnit(0.8f);
  KDPForceObject* theGravity = theUnit->mForceObjects.front();
  // Reinitialized in place so that a single ApplyForces call uses it up. The pointer is not read
  // after that call, since the force leaves the unit.
  theGravity->Initialize(KDPForceObject::kGravity, 100, 9.81f, 0.0f, 0.0f, 0.0f);
  mModel.ApplyForces(theUnit);
  EXPECT_EQ(theUnit->GetForceObjectCount(), 0u);
  // Falling for half a tick from 0.8 would reach only about 0.775, so 0 means the unit was put
  // down.
  EXPECT_FLOAT_EQ(theUnit->GetPosition().z, 0.0f);
  EXPECT_FALSE(theUnit->IsUnderForceControl());
}

TEST_F(KDPhysicsModelForces, ClampKeepsPointsBetweenTheGroundAndTheCeiling) {
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  const struct {
    float mIn, mOut;
    bool mUnchanged;
    int32_t mClamps;
  } theCases[] = {{-1.0f, 0.0f, false, 1}, {7.0f, 5.0f, false, 1}, {2.0f, 2.0f, true, 1}, {5.0f, 5.0f, true, 1}};
  for (const auto& c : theCases) {
    SCOPED_TRACE(c.mIn);
    GE3DPoint thePoint{6.0f, 6.0f, c.mIn};
    // True means the point was left alone; 5.0, exactly at the ceiling, still counts as inside.
    EXPECT_EQ(KDPhysicsModel::ClampToTerrain(thePoint, theUnit), c.mUnchanged);
    EXPECT_FLOAT_EQ(thePoint.z, c.mOut);
    // One unit serves all cases, so the count carries over: only the first, below ground, raises
    // it, and the ceiling clamp does not.
    EXPECT_EQ(theUnit->mClampToTerrainCount, c.mClamps);
  }
}

TEST_F(KDPhysicsModelForces, AUnitThatCannotSwimDrownsInWater) {
  mMap->GetTile(6, 6)->SetTerrainType(kRTSTerrainWater, 6, 6, *mMap);
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  mClass->mAmphibious = 1;
  GE3DPoint thePoint{6.0f, 6.0f, 0.0f};
  // The surviving case must come first, because the second clamp takes the unit's hit points.
  KDPhysicsModel::ClampToTerrain(thePoint, theUnit);
  EXPECT_GT(theUnit->mHitPoints, 0);
  mClass->mAmphibious = 0;
  KDPhysicsModel::ClampToTerrain(thePoint, theUnit);
  EXPECT_LE(theUnit->mHitPoints, 0);
}

using KDPhysicsModelSnap = KDPhysicsModelFixture;

TEST_F(KDPhysicsModelSnap, SnappingFollowsTheSlopeAsTheClassSays) {
  MakeMap(16, 0.2f);  // the ground rises along +x
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  theUnit->mModelTransformation(3, 2) = 3.0f;
  theUnit->mForcePositionVelocity = GEVector{1.0f, 2.0f, 3.0f};
  KDPhysicsModel::SnapToGround(theUnit->mModelTransformation, theUnit);
  // Six tiles at 0.2 each give 1.2, so the unit comes down from 3.0.
  EXPECT_NEAR(theUnit->GetPosition().z, 1.2f, 1e-5f);
  EXPECT_EQ(theUnit->mOrientation, (KDOrientation{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(theUnit->mForcePositionVelocity, GEVector{});
  // Facing +y the slope is a roll, stored negated.
  mClass->mTerrainPlacementA = 1;
  mClass->mTerrainPlacementB = 1;
  KDPhysicsModel::SnapToGround(theUnit->mModelTransformation, theUnit);
  // The ground rises 0.26 over 1.3 tiles; arccos(-0.2) less pi/2 is arcsin(0.2), about 0.2014. The
  // arctangent, 0.1974, would miss the tolerance.
  const float theSlope = UMArcCos(-0.26f / 1.3f) - kumHalfPi;
  EXPECT_NEAR(theUnit->mOrientation.mPitch, 0.0f, 1e-5f);
  EXPECT_NEAR(theUnit->mOrientation.mRoll, -theSlope, 1e-4f);
  // Facing +x it is a pitch.
  theUnit->mOrientation.mYaw = -kumHalfPi;
  // Only the orientation's yaw was changed, not the matrix, so the snap takes its heading from
  // there.
  KDPhysicsModel::SnapToGround(theUnit->mModelTransformation, theUnit);
  EXPECT_NEAR(theUnit->mOrientation.mPitch, theSlope, 1e-4f);
  EXPECT_NEAR(theUnit->mOrientation.mRoll, 0.0f, 1e-4f);
}

/// Records the steps the dispatch runs.
class RecordingModel : public KDPhysicsModel {
 public:
  // Each override only appends its word, so the log gives the order of the steps and no step
  // alters the unit midway.
  void MoveStep(KDComplexUnit*) override { mLog += "move "; }
  void EngageStep(KDComplexUnit*) override { mLog += "engage "; }
  void DeathStep(KDComplexUnit*) override { mLog += "death "; }
  void UpdateIfMoving(KDComplexUnit*) override { mLog += "idle "; }
  void CoastStep(KDComplexUnit*) override { mLog += "coast "; }
  void FaceHeadingStep(KDComplexUnit*) override { mLog += "face "; }
  void ApplyForces(KDComplexUnit*) override { mLog += "forces "; }
  void ResolveCollisions(KDComplexUnit*) override { mLog += "collide "; }
  std::string mLog;
};

TEST_F(KDPhysicsModelForces, UpdateMotionRunsTheStepOfThePhysicsAction) {
  const struct {
    int32_t mAction;
    bool mForces;
    int32_t mHitPoints;
    const char* mLog;
  } theCases[] = {
      {kkdpaMove, false, 100, "move collide "},
      {kkdpaMove, true, 100, "move forces collide "},
      {kkdpaEngage, false, 100, "collide "},  // no goal: the unit's class takes over
      {kkdpaDeath, false, 0, "death "},
      {kkdpaDeath, true, 0, "death forces "},
      {kkdpaUpdateIfMoving, false, 100, "idle collide "},
      {kkdpaCoast, false, 100, "coast collide "},
      {kkdpaFaceHeading, true, 100, "face forces collide "},
      {kkdpaStoppedByCollision, true, 100, "collide forces "},
      {kkdpaStoppedByCollision, true, 0, "forces "},
      {kkdpaStoppedByCollision, false, 0, ""},
  };
  // Collisions come last for living units, except after a collision stop, where they precede the
  // forces. Rows with 0 hit points skip them.
  for (const auto& c : theCases) {
    SCOPED_TRACE(testing::Message() << "action " << c.mAction << " forces " << c.mForces);
    KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
    theUnit->mPhysicsAction = c.mAction;
    theUnit->mHitPoints = c.mHitPoints;
    // Holding a force object is enough to get the forces step; the test makes no
    // SetUnderForceControl call.
    if (c.mForces) theUnit->AddForces(KDPForceObject::kGravity);
    RecordingModel theModel;
    theModel.UpdateMotion(theUnit);
    EXPECT_EQ(theModel.mLog, c.mLog);
  }
}

}  // namespace
