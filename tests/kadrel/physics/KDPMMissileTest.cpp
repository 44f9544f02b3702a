// Missiles and torpedoes: the homing speed that never falls below a quarter
// of the top speed, the rising missile's dive near its target, the launch
// delay that keeps a missile from striking, and a torpedo that never strikes
// the water nor rises out of it, and a missile that meets the water short of
// the ship it was sent at strikes the water, not the ship.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPMMissile.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "kadrel/units/KDUCProjectile.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"

namespace {

// Flies missiles and torpedoes over a small map, land in the west and water from column 20, and
// checks their speed, attitude and strikes. The fixture builds the map and one class of each sort;
// Launch then makes a shot that already has a goal, a speed and an expired delay. Tests either
// step the physics model, which changes the unit in place, or set a position by hand and ask the
// class whether it has struck. A strike can also replace the shot's goal, so the order of hit
// checks and goal checks matters.
constexpr float kMsTopSpeed = 6.0f;

struct HomingCase {
  const char* mName;
  // In radians, from 0 for a target dead ahead to pi for one directly behind.
  float mAngle;
  float mExpected;
};

class KDMissileHomingSpeed : public ::testing::TestWithParam<HomingCase> {};

TEST_P(KDMissileHomingSpeed, SlowsForSharpTurnsButNeverBelowAQuarter) {
  const HomingCase& c = GetParam();
  // With a top speed of 6, a right angle gives 4.5, while 0.9 pi and pi both give 1.5. The last
  // two being equal shows a flat floor rather than a curve that only touches a quarter at pi.
  EXPECT_NEAR(KDPMMissile::GetHomingSpeed(c.mAngle, kMsTopSpeed), c.mExpected, 1e-5f);
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Angles, KDMissileHomingSpeed,
                         ::testing::Values(HomingCase{"Straight", 0.0f, kMsTopSpeed},
                                           HomingCase{"RightAngle", kumHalfPi, 0.75f * kMsTopSpeed},
                                           HomingCase{"NearlyBehind", 0.9f * kumPi, 0.25f * kMsTopSpeed},
                                           HomingCase{"Behind", kumPi, 0.25f * kMsTopSpeed}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

class KDPMMissileTest : public KDPhysicsModelFixture {
 protected:
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    MakeMap(32);
    // Water from column 20 on, its floor at -1.
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    // Heights belong to vertices and terrain types to tiles, so each grid is walked with its own
    // bound.
    for (int32_t x = 20; x < theMesh.GetVerticesPerSide(); ++x) {
      for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) theMesh.SetZ(x, y, -1.0f);
    }
    for (int32_t x = 20; x < mMap->GetTilesPerSide(); ++x) {
      for (int32_t y = 0; y < mMap->GetTilesPerSide(); ++y) {
        if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(kRTSTerrainWater, x, y, *mMap);
      }
    }
    mMissileClass = MakeMissileClass(1166, 12);
    // Kind 20 must stay a torpedo kind: a test below casts this class to KDUCTorpedo with an
    // unchecked static_cast.
    mTorpedoClass = MakeMissileClass(1167, 20);
  }
  void TearDown() override {
    // mCurrentGoal points at a goal held in the unit's own queue, so it is cleared before the
    // units are let go.
    for (KDComplexUnit* theUnit : mUnits) theUnit->mCurrentGoal = nullptr;
    gWorld.ReleaseQueuedUnits();
    mOwner->ClearPendingUnits();
    // The base comes last because the lines above still use its mUnits and mOwner.
    KDPhysicsModelFixture::TearDown();
  }
  KDUCMissile* MakeMissileClass(int32_t inClassID, int32_t inKind) {
    auto* theClass = dynamic_cast<KDUCMissile*>(MakeClass(inClassID, inKind));
    EXPECT_NE(theClass, nullptr);
    // The dive test expects this same 4 as the level flying height above the ground; change both
    // together.
    theClass->mCruiseAltitude = 4.0f;
    KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(inClassID);
    theUpgrade.mSpeed = kMsTopSpeed;
    theUpgrade.mAcceleration = 10.0f;
    theUpgrade.mMaxAngularVelocity = 0.5f;
    return theClass;
  }
  /// A missile at the point facing along inYaw (pitch 0), flying at inSpeed,
  /// sent at the ground point inAim with its delay run out.
  KDComplexUnit* Launch(KDUnitClass* inClass, const GE3DPoint& inAt, float inYaw, float inSpeed, const GE3DPoint& inAim) {
    KDUnit* theUnit = inClass->CreateUnitWithTransformation(mOwner, KDPhysicsModel::MakeTransformation(inYaw, 0.0f, 0.0f, inAt));
    // A function that returns a value cannot use ASSERT, so a failed creation is reported here and
    // null goes back for the caller's own ASSERT_NE to stop on.
    EXPECT_NE(theUnit, nullptr);
    KDComplexUnit* theShot = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theShot == nullptr) return nullptr;
    mUnits.push_back(theShot);
    // Set again after creation, so that the shot starts exactly at inAt even if the class chose
    // another height for it.
    theShot->SetTransformation(KDPhysicsModel::MakeTransformation(inYaw, 0.0f, 0.0f, inAt), true);
    theShot->PushGoalFront(std::make_unique<KDUGAttackGround>(inAim, 0), false, 0);
    // Made current by hand, so that the shot has its aim without a goal update having run.
    theShot->mCurrentGoal = theShot->GetFrontGoal(0);
    // For a missile a positive value here holds strikes off; 0 lets it strike at once.
    theShot->mFlightTime = 0;
    theShot->SetCurrentSpeed(inSpeed);
    theShot->mPhysicsAction = kkdpaMove;
    return theShot;
  }

  KDUCMissile* mMissileClass = nullptr;
  KDUCMissile* mTorpedoClass = nullptr;
  KDPMMissile mModel;
};

TEST_F(KDPMMissileTest, AMissileTurningAboutKeepsAtLeastAQuarterOfItsTopSpeed) {
  // Flying north at full speed with its target due south.
  KDComplexUnit* theShot = Launch(mMissileClass, GE3DPoint{10, 10, 3}, 0.0f, kMsTopSpeed, GE3DPoint{10, 2, 3});
  ASSERT_NE(theShot, nullptr);
  float theSlowest = kMsTopSpeed;
  for (int32_t i = 0; i < 60; ++i) {
    mModel.MoveStep(theShot);
    // The minimum is kept over the ticks because the speed at the end need not show how slow the
    // turn was.
    theSlowest = std::min(theSlowest, theShot->mVelocity);
    ASSERT_GE(theShot->mVelocity, 0.25f * kMsTopSpeed - 1e-4f) << "tick " << i;
  }
  // Without this check a missile that never braked from 6 would pass the loop above.
  EXPECT_LT(theSlowest, 0.5f * kMsTopSpeed) << "the sharp turn slowed it";
  // Turned round, it heads for the target.
  const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0, 1, 0}, theShot->mModelTransformation);
  EXPECT_LT(theAxis.y, 0.0f);
}

struct DiveCase {
  const char* mName;
  GE3DPoint mAim;
  bool mDives;
};

class KDRisingMissileDive : public KDPMMissileTest, public ::testing::WithParamInterface<DiveCase> {};

TEST_P(KDRisingMissileDive, DivesOnlyWithinTheSquaredDistanceOfTwelve) {
  const DiveCase& c = GetParam();
  // The dive depends on the class's weapon kind, which MakeMissileClass leaves alone.
  mMissileClass->mWeaponKind = KDPMMissile::kRisingKind;
  const GE3DPoint theFrom{10, 10, 4};
  KDComplexUnit* theShot = Launch(mMissileClass, theFrom, 0.0f, 2.0f, c.mAim);
  ASSERT_NE(theShot, nullptr);
  // One step is enough: the dive attitude is taken at once, not turned into over several ticks.
  mModel.MoveStep(theShot);
  const GE3DPoint theAfter = theShot->GetPosition();
  const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0, 1, 0}, theShot->mModelTransformation);
  if (c.mDives) {
    EXPECT_NEAR(theAxis.z, -1.0f, 1e-3f) << "nose straight down";
    EXPECT_LT(theAfter.z, theFrom.z);
    EXPECT_NEAR(theAfter.x, theFrom.x, 1e-3f);
    EXPECT_NEAR(theAfter.y, theFrom.y, 1e-3f);
  } else {
    // Level at its flying height over the flat ground.
    EXPECT_NEAR(theAfter.z, mMap->GetTerrainMesh().GetMeshZ(theAfter.x, theAfter.y) + 4.0f, 1e-3f);
    // A loose bound: it allows some pitch in level flight but rules out the -1 of a dive.
    EXPECT_GT(theAxis.z, -0.5f);
  }
}

// Only the distance over the ground counts. Overhead is 4 below the missile, 16 when squared, and
// still dives. From (10, 10), the aim (12, 12) gives 4 + 4 = 8 and (12, 13) gives 4 + 9 = 13, just
// too far.
INSTANTIATE_TEST_SUITE_P(Distances, KDRisingMissileDive,
                         ::testing::Values(DiveCase{"Overhead", {10, 10, 0}, true},
                                           DiveCase{"SquaredEight", {12, 12, 0}, true},
                                           DiveCase{"SquaredTwelve", {10, 10 + std::sqrt(12.0f) - 1e-4f, 0}, true},
                                           DiveCase{"SquaredThirteen", {12, 13, 0}, false},
                                           DiveCase{"Far", {10, 24, 0}, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPMMissileTest, TheLaunchDelayKeepsAMissileFromStrikingTheGround) {
  KDComplexUnit* theShot = Launch(mMissileClass, GE3DPoint{8, 8, 3}, 0.0f, 0.0f, GE3DPoint{8, 12, 0});
  ASSERT_NE(theShot, nullptr);
  const float theGround = mMap->GetTerrainMesh().GetMeshZ(8.0f, 8.0f);
  // Exactly at ground height counts as touching, so the two checks that follow differ only in the
  // delay.
  theShot->SetPosition(GE3DPoint{8, 8, theGround}, false);
  theShot->mFlightTime = 200;
  EXPECT_FALSE(mMissileClass->HasHitGround(theShot));
  theShot->mFlightTime = 0;
  EXPECT_TRUE(mMissileClass->HasHitGround(theShot));
  // Still above the ground nothing strikes.
  theShot->SetPosition(GE3DPoint{8, 8, theGround + 0.05f}, false);
  EXPECT_FALSE(mMissileClass->HasHitGround(theShot));
}

TEST_F(KDPMMissileTest, ATorpedoNeverStrikesTheWaterNorRisesAboveIt) {
  KDComplexUnit* theTorpedo = Launch(mTorpedoClass, GE3DPoint{24, 10, -0.5f}, 0.0f, 3.0f, GE3DPoint{24, 20, -0.5f});
  ASSERT_NE(theTorpedo, nullptr);
  auto* theClass = static_cast<KDUCTorpedo*>(mTorpedoClass);
  for (float theHeight : {-0.5f, 0.0f, 0.7f}) {
    theTorpedo->SetPosition(GE3DPoint{24, 10, theHeight}, false);
    EXPECT_FALSE(theClass->HasHitWater(theTorpedo)) << theHeight;
  }
  // Pitched up, it would climb out; its update keeps it at the surface.
  theTorpedo->SetTransformation(KDPhysicsModel::MakeTransformation(0.0f, 1.0f, 0.0f, GE3DPoint{24, 10, -0.1f}), true);
  theTorpedo->mFlightTime = 5000;
  for (int32_t i = 0; i < 20; ++i) {
    theClass->UpdateUnit(theTorpedo);
    ASSERT_LE(theTorpedo->GetPosition().z, 0.0f) << "tick " << i;
  }
  // It strikes where the floor meets it, only on a floor at or above 0.
  theTorpedo->SetPosition(GE3DPoint{24, 10, -0.5f}, false);
  EXPECT_FALSE(theClass->HasHitGround(theTorpedo)) << "over the sea floor at -1";
  theTorpedo->SetPosition(GE3DPoint{5, 10, -0.5f}, false);
  EXPECT_TRUE(theClass->HasHitGround(theTorpedo)) << "run onto the shore";
  EXPECT_EQ(theTorpedo->GetFrontGoal(0)->mGoalType, kkdugtAttackGround);
}

TEST_F(KDPMMissileTest, ATorpedoFiredFromAboveTheWaterStartsAtTheSurface) {
  KDComplexUnit* theTorpedo = Launch(mTorpedoClass, GE3DPoint{24, 10, 0.4f}, 0.0f, 0.0f, GE3DPoint{24, 20, -0.5f});
  ASSERT_NE(theTorpedo, nullptr);
  // Here OnImpact is called at the start of the flight. Launch has put the torpedo at 0.4, so both
  // the position and the recorded start have to come down.
  ASSERT_TRUE(mTorpedoClass->OnImpact(theTorpedo));
  EXPECT_LE(theTorpedo->GetPosition().z, 0.0f);
  EXPECT_LE(theTorpedo->mProjectileStart.z, 0.0f);
}

TEST_F(KDPMMissileTest, AMissileMeetingTheWaterShortOfItsShipStrikesTheWater) {
  KDUnitClass* theShipClass = MakeClass(1168, 4);
  KDUnit* theShipUnit = theShipClass->CreateUnitWithTransformation(mOwner, KDPhysicsModel::MakeTransformation(0.0f, 0.0f, 0.0f, GE3DPoint{26, 20, 0}));
  ASSERT_NE(theShipUnit, nullptr);
  KDComplexUnit* theShip = theShipUnit->mComplexUnit;
  ASSERT_NE(theShip, nullptr);
  mUnits.push_back(theShip);
  KDComplexUnit* theShot = Launch(mMissileClass, GE3DPoint{26, 10, 0.2f}, 0.0f, kMsTopSpeed, GE3DPoint{26, 20, 0});
  ASSERT_NE(theShot, nullptr);
  // This goes in front of the ground goal from Launch, while mCurrentGoal still points at that
  // older goal. The strike therefore has to change the current goal as well as the queue.
  theShot->PushGoalFront(std::make_unique<KDUGAttackUnit>(theShot, theShip, 0), false, 0);
  EXPECT_FALSE(mMissileClass->HasHitWater(theShot)) << "still above the water";
  EXPECT_EQ(theShot->GetFrontGoal(0)->GetTargetUnit(), theShip);
  // Ten tiles short of the ship it meets the water: the strike falls there.
  theShot->SetPosition(GE3DPoint{26, 10, -0.02f}, false);
  // A call that returns true also rewrites the goals, so they are read only afterwards.
  ASSERT_TRUE(mMissileClass->HasHitWater(theShot));
  const KDUnitGoal* theGoal = theShot->GetFrontGoal(0);
  ASSERT_NE(theGoal, nullptr);
  EXPECT_EQ(theGoal->mGoalType, kkdugtAttackGround);
  EXPECT_EQ(theShot->mCurrentGoal, theGoal);
  GE3DPoint thePoint;
  theGoal->GetTargetPoint(thePoint);
  // Launch aimed its ground goal at y = 20, so 10 proves that the strike made a new goal at the
  // point of contact and did not just uncover the old one.
  EXPECT_FLOAT_EQ(thePoint.y, 10.0f);
}

}  // namespace
