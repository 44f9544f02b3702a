// Ballistic shots and bombs: the launch pitch and the arc that lands at the
// launcher's range, the ground test held back early in a high shot's flight,
// the water test, the strike on a unit, and a sinking shot pointing straight
// down.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPMProjectile.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "kadrel/units/KDUCProjectile.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitActionHelpers.h"

namespace {

// Fires shells and bombs over a map with land in the west and water from column 20, and checks the
// arc and the moments at which a shot may strike. Fire makes a shot with an attack-ground goal,
// and PutInFlight sets the start, elapsed time and position directly, so hit checks need no
// simulated flight. The range test instead lets OnImpact work out the launch and then moves the
// shot along its arc. The recorded start height and the elapsed time together decide whether a
// shell's strike counts, so both have to be set before a hit check.
constexpr float kShotGravity = 9.8f;
constexpr int32_t kShotWaterTerrain = kRTSTerrainWater;

class KDPMProjectileTest : public KDPhysicsModelFixture {
 protected:
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    MakeMap(32);
    // Water from column 20 on, its floor at -1.
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 20; x < theMesh.GetVerticesPerSide(); ++x) {
      for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) theMesh.SetZ(x, y, -1.0f);
    }
    for (int32_t x = 20; x < mMap->GetTilesPerSide(); ++x) {
      for (int32_t y = 0; y < mMap->GetTilesPerSide(); ++y) {
        if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(kShotWaterTerrain, x, y, *mMap);
      }
    }
    mShell = MakeShotClass(1163, 9);
    mBomb = MakeShotClass(1164, 11);
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->mCurrentGoal = nullptr;
    gWorld.ReleaseQueuedUnits();
    mOwner->ClearPendingUnits();
    KDPhysicsModelFixture::TearDown();
  }
  KDUnitClass* MakeShotClass(int32_t inClassID, int32_t inKind) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    // The class's base acceleration serves as gravity for these shots.
    theClass->mBaseAcceleration = kShotGravity;
    KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(inClassID);
    // A factor of 1 and a bonus of 0 keep the owner's upgrade from changing the class's base
    // range.
    theUpgrade.mRangeFactor = 1.0f;
    theUpgrade.mRangeBonus = 0.0f;
    return theClass;
  }
  /// A shot of the class at the point, its goal an attack on the ground at
  /// inAim.
  KDComplexUnit* Fire(KDUnitClass* inClass, const GE3DPoint& inFrom, const GE3DPoint& inAim) {
    // Only the translation is filled in, so the shot starts unturned; its launch angle comes
    // later, from OnImpact.
    UMMatrix theTransformation;
    theTransformation(3, 0) = inFrom.x;
    theTransformation(3, 1) = inFrom.y;
    theTransformation(3, 2) = inFrom.z;
    KDUnit* theUnit = inClass->CreateUnitWithTransformation(mOwner, theTransformation);
    EXPECT_NE(theUnit, nullptr);
    KDComplexUnit* theShot = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theShot == nullptr) return nullptr;
    mUnits.push_back(theShot);
    theShot->SetPosition(inFrom, false);
    theShot->PushGoalFront(std::make_unique<KDUGAttackGround>(inAim, 0), false, 0);
    return theShot;
  }
  /// The shot stands at the point after inFlightTime ms of flight from inStart.
  static void PutInFlight(KDComplexUnit* ioShot, const GE3DPoint& inStart, const GE3DPoint& inNow, int32_t inFlightTime) {
    ioShot->mProjectileStart = inStart;
    ioShot->mFlightTime = inFlightTime;
    ioShot->SetPosition(inNow, false);
  }

  KDUnitClass* mShell = nullptr;
  KDUnitClass* mBomb = nullptr;
  KDPMProjectile mProjectile;
};

class KDShotRange : public KDPMProjectileTest, public ::testing::WithParamInterface<float> {};

TEST_P(KDShotRange, AShotAtItsRangeLeavesAtFortyFiveDegreesAndLandsThatFarAway) {
  const float theRange = GetParam();
  mShell->mBaseRange = theRange;
  const GE3DPoint theFrom{3.0f, 3.0f, 0.0f};
  // Aimed along the diagonal, at the range.
  const float theLeg = theRange / std::sqrt(2.0f);
  KDComplexUnit* theShot = Fire(mShell, theFrom, GE3DPoint{theFrom.x + theLeg, theFrom.y + theLeg, 0.0f});
  ASSERT_NE(theShot, nullptr);
  // OnImpact starts the flight here: it solves the pitch from the goal and sets the flight time to
  // 0, as the next checks read.
  EXPECT_TRUE(mShell->OnImpact(theShot)) << "the range is reachable";
  // The discriminant is 0 at the range: rounding moves the root a little.
  EXPECT_NEAR(theShot->mOrientation.mPitch, kumPi / 4.0f, 2e-3f);
  // At 45 degrees the range is v * v / g, so v is sqrt(9.8 * 4), about 6.26, for a range of 4.
  EXPECT_NEAR(mProjectile.GetLaunchSpeed(theShot), std::sqrt(kShotGravity * theRange), 1e-3f);
  EXPECT_EQ(theShot->mFlightTime, 0);
  // Fly until the arc comes back down to the launch height.
  float theLastZ = 0.0f;
  GE3DPoint theLanding = theFrom;
  // The test moves the time on itself, in steps of 10 ms. The longest arc, for 16, comes down
  // after about 1.8 s, so the limit of 20 s only ends a flight that never lands.
  for (int32_t theTime = 10; theTime < 20000; theTime += 10) {
    theShot->mFlightTime = theTime;
    mProjectile.MoveStep(theShot);
    const GE3DPoint thePoint = theShot->GetPosition();
    if (thePoint.z < 0.0f) {
      // Between the last two samples, where the height crosses 0.
      const float f = theLastZ / (theLastZ - thePoint.z);
      theLanding = GE3DPoint{theLanding.x + (thePoint.x - theLanding.x) * f, theLanding.y + (thePoint.y - theLanding.y) * f, 0.0f};
      break;
    }
    theLastZ = thePoint.z;
    theLanding = thePoint;
  }
  EXPECT_NEAR(std::hypot(theLanding.x - theFrom.x, theLanding.y - theFrom.y), theRange, 0.02f * theRange);
  EXPECT_NEAR(theLanding.x - theFrom.x, theLanding.y - theFrom.y, 1e-2f) << "along the aim";
}

INSTANTIATE_TEST_SUITE_P(Ranges, KDShotRange, ::testing::Values(4.0f, 9.0f, 16.0f));

TEST_F(KDPMProjectileTest, ATargetOutOfReachGetsTheFortyFiveDegreeShot) {
  float thePitch = 0.0f;
  // The call fails, yet it still writes a pitch: 45 degrees, the angle that reaches farthest.
  EXPECT_FALSE(KDUCProjectile::SolveLaunchPitch(KDLaunchSpeedForRange(kShotGravity, 5.0f), kShotGravity, 8.0f, 0.0f, thePitch));
  EXPECT_NEAR(thePitch, kumPi / 4.0f, 1e-6f);
  // A speed for 10 and a target at 6 give a doubled angle with sine 0.6, so the pitch is about 18
  // or 72 degrees; the lower one is taken.
  EXPECT_TRUE(KDUCProjectile::SolveLaunchPitch(KDLaunchSpeedForRange(kShotGravity, 10.0f), kShotGravity, 6.0f, 0.0f, thePitch));
  EXPECT_LT(thePitch, kumPi / 4.0f) << "a nearer target takes the flatter arc";
}

TEST_F(KDPMProjectileTest, AShellFromThreeUpCannotStrikeTheGroundEarlyButABombCan) {
  struct Case {
    const char* mName;
    bool mBomb;
    float mLaunchHeight;
    int32_t mFlightTime;
    bool mHits;
  };
  // The hold applies to shells launched from high up and still includes 1000 ms itself. A low
  // shell at 500 ms and a bomb at 0 ms strike at once.
  for (const Case& c : {Case{"high shell, early", false, 3.5f, 500, false},
                        Case{"high shell, at 1000 ms", false, 3.5f, 1000, false},
                        Case{"high shell, later", false, 3.5f, 1100, true},
                        Case{"low shell, early", false, 1.0f, 500, true},
                        Case{"bomb at once", true, 3.5f, 0, true}}) {
    KDComplexUnit* theShot = Fire(c.mBomb ? mBomb : mShell, GE3DPoint{5.0f, 5.0f, c.mLaunchHeight}, GE3DPoint{9, 5, 0});
    ASSERT_NE(theShot, nullptr);
    // Just under the flat ground, so height never prevents the strike and only the class, start
    // height and time decide.
    PutInFlight(theShot, GE3DPoint{5.0f, 5.0f, c.mLaunchHeight}, GE3DPoint{8.0f, 5.0f, -0.01f}, c.mFlightTime);
    auto* theClass = static_cast<KDUCProjectile*>(theShot->mUnitClass);
    EXPECT_EQ(theClass->HasHitGround(theShot), c.mHits) << c.mName;
    if (c.mHits) {
      ASSERT_NE(theShot->GetFrontGoal(0), nullptr);
      EXPECT_EQ(theShot->GetFrontGoal(0)->mGoalType, kkdugtAttackGround) << c.mName;
    }
  }
  // Above the ground nothing strikes, however late.
  KDComplexUnit* theHigh = Fire(mShell, GE3DPoint{5.0f, 5.0f, 1.0f}, GE3DPoint{9, 5, 0});
  PutInFlight(theHigh, GE3DPoint{5.0f, 5.0f, 1.0f}, GE3DPoint{8.0f, 5.0f, 0.4f}, 5000);
  EXPECT_FALSE(static_cast<KDUCProjectile*>(mShell)->HasHitGround(theHigh));
}

TEST_F(KDPMProjectileTest, AShotStrikesTheWaterOnlyOverWaterAfterItsFirstSecond) {
  struct Case {
    const char* mName;
    bool mBomb;
    float mX;
    int32_t mFlightTime;
    bool mHits;
  };
  // These shells start at a height of 1, from where the ground could be struck at 500 ms; over
  // water the first second is barred all the same.
  for (const Case& c : {Case{"over water, late", false, 24.0f, 1200, true},
                        Case{"over water, early", false, 24.0f, 500, false},
                        Case{"over land", false, 10.0f, 1200, false}, Case{"bomb at once", true, 24.0f, 0, true}}) {
    KDComplexUnit* theShot = Fire(c.mBomb ? mBomb : mShell, GE3DPoint{c.mX - 2.0f, 5.0f, 1.0f}, GE3DPoint{c.mX, 5, 0});
    ASSERT_NE(theShot, nullptr);
    // A depth of 0.05 is under the surface but far above the sea floor at -1, so only the water
    // can be struck.
    PutInFlight(theShot, GE3DPoint{c.mX - 2.0f, 5.0f, 1.0f}, GE3DPoint{c.mX, 5.0f, -0.05f}, c.mFlightTime);
    EXPECT_EQ(static_cast<KDUCProjectile*>(theShot->mUnitClass)->HasHitWater(theShot), c.mHits) << c.mName;
  }
}

TEST_F(KDPMProjectileTest, ASinkingShotPointingStraightDownMovesAFiniteStep) {
  KDComplexUnit* theShot = Fire(mShell, GE3DPoint{24.0f, 5.0f, -0.1f}, GE3DPoint{24, 5, 0});
  ASSERT_NE(theShot, nullptr);
  // Straight down, the horizontal part of the heading is practically 0, so a step scaled by
  // dividing through it would grow without bound.
  theShot->SetTransformation(KDPhysicsModel::MakeTransformation(0.0f, -kumHalfPi, 0.0f, GE3DPoint{24.0f, 5.0f, -0.1f}), false);
  theShot->SetCurrentSpeed(2.0f);
  theShot->mPhysicsAction = kkdpaDeath;
  // Five ticks of 100 ms at a speed of 2 would reach -1.1 from -0.1, so the shot can meet the
  // floor at -1 and has to stop there.
  for (int i = 0; i < 5; ++i) mProjectile.UpdateMotion(theShot);
  const GE3DPoint thePosition = theShot->GetPosition();
  ASSERT_TRUE(std::isfinite(thePosition.z));
  EXPECT_LT(thePosition.z, -0.1f) << "it goes down";
  EXPECT_GE(thePosition.z, -1.0f - 1e-4f) << "never under the floor";
}

}  // namespace
