// The land and hovercraft movement models: travel, arrival, tile passability
// with sliding, swimming, death and sinking, engaging with and without
// turrets, turning on the spot, coasting, terrain tilt and hovercraft
// bobbing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDCountingEffects.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/physics/KDPMHovercraft.h"
#include "kadrel/physics/KDPMLand.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "kadrel/units/KDUGLocation.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// Indices into a class's mTerrainPassable table and the types Paint gives to tiles. SetUp opens
// only kLand for mClass, so a painted cliff blocks its units, and a test that wants them in water
// has to open kWater itself.
constexpr int32_t kLand = 3;
constexpr int32_t kCliff = kRTSTerrainCliff;
constexpr int32_t kWater = kRTSTerrainWater;

/// The roll the transformation shows about the forward axis: how far the
/// right side is raised, radians.
float ShownRoll(const KDComplexUnit* inUnit) { return std::asin(inUnit->mModelTransformation(0, 2)); }
/// The pitch of the forward axis.
float ShownPitch(const KDComplexUnit* inUnit) { return std::asin(inUnit->mModelTransformation(1, 2)); }

// Adds painted terrain, flooded ground and posed walkers to the base fixture. Tests call MakeMap
// first, then Paint or Flood, then make units, and drive the models by hand one step at a time.
// The model objects take the unit as an argument, so one mLand serves several units in a test.
class KDPMLandTest : public KDPhysicsModelFixture {
 protected:
  // The base goes first, because the line after it writes through mClass.
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    mClass->mTerrainPassable[kLand] = 1;
  }
  // Tests hang pointers to their own locals on the effect service and on mCurrentGoal. Those
  // locals are gone by the time this runs, so the pointers are cleared before the base tears the
  // units down.
  void TearDown() override {
    gUnitEffectService = nullptr;
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->mCurrentGoal = nullptr;
      theUnit->SetDescriptorOverride(nullptr);
    }
    KDPhysicsModelFixture::TearDown();
  }
  /// The tiles of the rectangle take the terrain type.
  void Paint(int32_t inX0, int32_t inY0, int32_t inX1, int32_t inY1, int32_t inTerrain) {
    // Both corners are included, so a single tile is painted by passing it twice.
    for (int32_t x = inX0; x <= inX1; ++x) {
      for (int32_t y = inY0; y <= inY1; ++y) {
        // Coordinates that GetTile has no tile for are skipped, so a rectangle may reach past the
        // map.
        if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(inTerrain, x, y, *mMap);
      }
    }
  }
  /// Water from column inColumn on: the tiles are water and the ground there
  /// lies at inDepth.
  void Flood(int32_t inColumn, float inDepth) {
    // The mesh and the tiles are separate data: lowering the vertices alone would leave the old
    // terrain type, and painting alone would leave the bed at its old height. Vertices run to
    // their own count per side, while Paint takes the last tile index, hence the minus one.
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = inColumn; x < theMesh.GetVerticesPerSide(); ++x) {
      for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) theMesh.SetZ(x, y, inDepth);
    }
    Paint(inColumn, 0, mMap->GetTilesPerSide() - 1, mMap->GetTilesPerSide() - 1, kWater);
  }
  /// Places the unit at the point facing inYaw, its stored orientation too.
  static void Place(KDComplexUnit* inUnit, float inX, float inY, float inZ, float inYaw) {
    // The fourth matrix row holds the position. The matrix and mOrientation have to be set
    // together, since the steps turn the stored yaw and the tests read both; pitch and roll start
    // at zero.
    UMMatrix theTransformation = UMMatrixRotationZ(inYaw);
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    theTransformation(3, 2) = inZ;
    inUnit->SetTransformation(theTransformation, false);
    inUnit->mOrientation = KDOrientation{inYaw, 0.0f, 0.0f};
  }
  /// A land unit on the map at the point, facing inYaw and moving at inSpeed.
  KDComplexUnit* MakeWalker(float inX, float inY, float inYaw = 0.0f, float inSpeed = 0.0f) {
    // Place then sets the height to 0 whatever the ground is, so tests that need another height
    // place the unit again.
    KDComplexUnit* theUnit = MakeLandUnit(inX, inY);
    Place(theUnit, inX, inY, 0.0f, inYaw);
    theUnit->SetCurrentSpeed(inSpeed);
    return theUnit;
  }
  /// The heading from one point toward another (0 faces +y).
  static float HeadingTo(float inDx, float inDy) { return std::atan2(-inDx, inDy); }

  KDPMLand mLand;
  KDPMHovercraft mHovercraft;
};

// ------------------------------------------------------------------ travel

TEST_F(KDPMLandTest, AWaypointNearerThanTheArrivalDistanceOnlyTurnsTheUnit) {
  // A unit facing north with its waypoint due east needs a negative yaw. At 0.03 the waypoint is
  // inside the arrival distance: the step turns the unit, zeroes its speed and raises the arrival
  // flag. At 0.6 the unit turns and moves in the same step.
  MakeMap(16);
  struct Case {
    float mOffset;  ///< the waypoint lies this far east of the unit
    bool mMoves;
  };
  for (const Case& theCase : {Case{0.03f, false}, Case{0.6f, true}}) {
    KDComplexUnit* theUnit = MakeWalker(5.0f, 5.0f, 0.0f, 1.0f);
    theUnit->AddWaypoint(GE3DPoint{5.0f + theCase.mOffset, 5.0f, 0.0f}, true);
    mLand.MoveStep(theUnit);
    const GE3DPoint thePosition = theUnit->GetPosition();
    EXPECT_EQ(thePosition.x != 5.0f || thePosition.y != 5.0f, theCase.mMoves) << theCase.mOffset;
    EXPECT_LT(theUnit->mOrientation.mYaw, 0.0f) << "it turns toward +x";
    EXPECT_LT(theUnit->mAngularVelocity.mYaw, 0.0f);
    EXPECT_EQ(theUnit->mVelocity == 0.0f, !theCase.mMoves) << theCase.mOffset;
    EXPECT_EQ(theUnit->mArrivedAtWaypoint, theCase.mMoves ? 0 : 1) << theCase.mOffset;
    EXPECT_EQ(theUnit->mWaypoints.size(), 1u) << "the waypoint stays until the unit steps to the next";
  }
}

TEST_F(KDPMLandTest, AWalkerReachesItsLastWaypointAndStops) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeWalker(3.0f, 3.0f);
  theUnit->AddWaypoint(GE3DPoint{6.0f, 9.0f, 0.0f}, true);
  theUnit->AddWaypoint(GE3DPoint{10.0f, 9.0f, 0.0f}, true);
  // As the behaviour script does: an arrival steps on to the next waypoint.
  for (int i = 0; i < 400 && !theUnit->mWaypoints.empty(); ++i) {
    mLand.MoveStep(theUnit);
    // MoveStep only raises the flag and leaves the waypoint in the list. Without this call the
    // walker would stay at its first waypoint and the loop would run to its cap of 400 ticks.
    if (theUnit->mArrivedAtWaypoint != 0) theUnit->mUnitClass->StepToNextWaypoint(theUnit);
  }
  ASSERT_TRUE(theUnit->mWaypoints.empty());
  const GE3DPoint thePosition = theUnit->GetPosition();
  EXPECT_NEAR(thePosition.x, 10.0f, 0.05f);
  EXPECT_NEAR(thePosition.y, 9.0f, 0.05f);
  // Tile indices are positions rounded to the nearest whole number, so about (10, 9) belongs to
  // tile (10, 9).
  EXPECT_EQ(theUnit->mTileX, 10);
  EXPECT_EQ(theUnit->mTileY, 9);
}

// ---------------------------------------------------- passability, sliding

TEST_F(KDPMLandTest, MovesOntoBlockedTilesSlideOrStop) {
  // One attempted step from (5.4, 5.4): the tiles closed to it, whether IntersectLine lets the
  // unit move at all, and how much of the movement is left.
  struct Case {
    const char* mName;
    GEVector mMovement;
    std::vector<U2DPoint> mBlocked;
    bool mStands;
    GEVector mKept;  ///< the part of the movement that stands
  };
  // A step of 0.2 on both axes leads from 5.4 to 5.6, which rounds from tile (5, 5) to tile (6,
  // 6). With (6, 6) closed, each axis is left to try alone: x leads to (6, 5) and y to (5, 6), and
  // the free one decides the slide. With (6, 6) open, the diagonal is refused only when both of
  // those neighbours are closed.
  const Case kCases[] = {
      {"free", {0.2f, 0.2f, 0.0f}, {}, true, {0.2f, 0.2f, 0.0f}},
      {"wall east: slides north", {0.2f, 0.2f, 0.0f}, {{6, 4}, {6, 5}, {6, 6}}, true, {0.0f, 0.2f, 0.0f}},
      {"wall north: slides east", {0.2f, 0.2f, 0.0f}, {{4, 6}, {5, 6}, {6, 6}}, true, {0.2f, 0.0f, 0.0f}},
      {"corner: stops", {0.2f, 0.2f, 0.0f}, {{6, 5}, {5, 6}, {6, 6}}, false, {0.0f, 0.0f, 0.0f}},
      {"diagonal between two blocked neighbours", {0.2f, 0.2f, 0.0f}, {{6, 5}, {5, 6}}, false, {0.0f, 0.0f, 0.0f}},
      {"diagonal past one blocked neighbour", {0.2f, 0.2f, 0.0f}, {{6, 5}}, true, {0.2f, 0.2f, 0.0f}},
  };
  for (const Case& theCase : kCases) {
    MakeMap(16);
    for (const U2DPoint& theTile : theCase.mBlocked) Paint(theTile.mX, theTile.mY, theTile.mX, theTile.mY, kCliff);
    KDComplexUnit* theUnit = MakeWalker(5.4f, 5.4f);
    const GE3DPoint theStart = theUnit->GetPosition();
    // The point goes in as the full destination and is corrected in place, back toward the start
    // on each axis that is refused.
    GE3DPoint thePoint = GEAsUM(theStart) + GEAsUM(theCase.mMovement);
    EXPECT_EQ(mLand.IntersectLine(theUnit, theCase.mMovement, thePoint, 0), theCase.mStands) << theCase.mName;
    EXPECT_NEAR(thePoint.x, theStart.x + theCase.mKept.x, 1e-5f) << theCase.mName;
    EXPECT_NEAR(thePoint.y, theStart.y + theCase.mKept.y, 1e-5f) << theCase.mName;
    const bool theSlid = theCase.mKept.x != theCase.mMovement.x || theCase.mKept.y != theCase.mMovement.y;
    // Any shortened step, a full stop included, adds one tick of 100 ms to the count; a step that
    // stands whole adds nothing.
    EXPECT_EQ(theUnit->mCollisionResolutionCount, theSlid ? 100.0f : 0.0f) << theCase.mName;
    // Each case gets a fresh fixture, so earlier cliffs and units don't carry over. SetUp has to
    // come last, because the framework calls TearDown once more after the test.
    TearDown();
    SetUp();
  }
}

TEST_F(KDPMLandTest, AWalkerSlidesAlongAWallAndCountsTheSlidingTime) {
  MakeMap(16);
  Paint(8, 1, 8, 14, kCliff);  // a wall along column 8
  // The heading is atan2(-1, 1), or -45 degrees. At speed 2 a tick covers 0.2, about 0.14 on each
  // axis, so the first step from x = 7.4 would reach 7.54, over the edge of column 8 at 7.5.
  const float theYaw = HeadingTo(1.0f, 1.0f);  // north-east, into the wall
  KDComplexUnit* theUnit = MakeWalker(7.4f, 3.0f, theYaw, 2.0f);
  theUnit->AddWaypoint(GE3DPoint{12.0f, 8.4f, 0.0f}, true);
  GE3DPoint theLast = theUnit->GetPosition();
  int theSlidingTicks = 0;
  for (int i = 0; i < 10; ++i) {
    mLand.MoveStep(theUnit);
    const GE3DPoint thePosition = theUnit->GetPosition();
    ASSERT_LT(thePosition.x, 7.5f) << "tick " << i << ": the wall holds";
    EXPECT_GT(thePosition.y, theLast.y) << "tick " << i << ": it keeps moving along the wall";
    // An unchanged x marks a tick in which only the northward part of the step stood. The count
    // must match these ticks at 100 apiece, so a tick that still gains x must leave it alone.
    if (std::fabs(thePosition.x - theLast.x) < 1e-4f) ++theSlidingTicks;
    theLast = thePosition;
    EXPECT_EQ(theUnit->mCollisionResolutionCount, 100.0f * static_cast<float>(theSlidingTicks)) << "tick " << i;
  }
  EXPECT_GE(theSlidingTicks, 5);
}

TEST_F(KDPMLandTest, AUnitOnTheWaypointTileStopsTheWalkerWithoutSliding) {
  MakeMap(16);
  // The rock stands on the very tile the walker is bound for. Sliding round it would lead nowhere,
  // so the step is refused on both axes instead.
  KDUnitClass* theRockClass = MakeClass(41, 1);
  KDComplexUnit* theRock = MakeUnit(theRockClass, 6.0f, 6.0f);
  // The unit classes list their units on tiles once they do; here the test does.
  mMap->GetTile(6, 6)->AddUnit(theRock);
  KDComplexUnit* theUnit = MakeWalker(5.4f, 5.4f);
  theUnit->AddWaypoint(GE3DPoint{6.0f, 6.0f, 0.0f}, true);
  const GEVector theMovement{0.2f, 0.2f, 0.0f};
  GE3DPoint thePoint{5.6f, 5.6f, 0.0f};
  // Unlike a wall, the blocking unit puts the point right back at the start with no sliding time
  // counted. The walker records collision state 2 and the rock as its secondary target.
  EXPECT_FALSE(mLand.IntersectLine(theUnit, theMovement, thePoint, 0));
  EXPECT_NEAR(thePoint.x, 5.4f, 1e-5f);
  EXPECT_NEAR(thePoint.y, 5.4f, 1e-5f);
  EXPECT_EQ(theUnit->mCollisionState, 2);
  EXPECT_EQ(theUnit->mSecondaryTarget, theRock);
  EXPECT_EQ(theUnit->mCollisionResolutionCount, 0.0f);
  // The rock is dropped as target so that the building probes below start without it.
  theUnit->mSecondaryTarget = nullptr;

  // A building stops units once it is built; its site lets them through.
  KDUnitClass* theSiteClass = MakeClass(42, 2);
  // The site goes on tile (4, 6), to the north-west, clear of the rock on (6, 6).
  KDComplexUnit* theSite = MakeUnit(theSiteClass, 4.0f, 6.0f);
  mMap->GetTile(4, 6)->AddUnit(theSite);
  // The second part means something only if this class counts as a building, so that is checked
  // before the probes.
  ASSERT_TRUE(theSiteClass->IsBuilding());
  for (const uint8_t theComplete : {1, 0}) {
    theSite->mIsComplete = theComplete;
    GE3DPoint theOnSite{4.4f, 5.6f, 0.0f};
    // The movement takes (5.4, 5.4) to (4.4, 5.6), which rounds to the site's tile. The return
    // value is ignored, because a slide to another tile is as good as a stop: all that matters is
    // whether the point ends on the building.
    mLand.IntersectLine(theUnit, GEVector{-1.0f, 0.2f, 0.0f}, theOnSite, 0);
    EXPECT_EQ(KDRoundHalfUp(theOnSite.x) == 4 && KDRoundHalfUp(theOnSite.y) == 6, theComplete == 0);
  }
  // The test listed both units on the tiles itself, so it takes them off again before the fixture
  // comes down.
  mMap->GetTile(6, 6)->RemoveUnit(theRock);
  mMap->GetTile(4, 6)->RemoveUnit(theSite);
}

// ----------------------------------------------------------------- swimming

TEST_F(KDPMLandTest, ASwimmerDropsToItsDepthSplashesOnceAndSwitchesAnimations) {
  MakeMap(16);
  // The bed lies at -1 and the class swims at -0.3, so a height of exactly -0.3 can come only from
  // the swimming depth and not from following the ground.
  Flood(8, -1.0f);
  mClass->mTerrainPassable[kWater] = 1;
  mClass->mDepth = -0.3f;
  KDCountingEffects theEffects;
  // The counter is a local of this test; TearDown clears the global pointer to it.
  gUnitEffectService = &theEffects;
  KDComplexUnit* theUnit = MakeWalker(6.0f, 5.0f, HeadingTo(1.0f, 0.0f), 2.0f);
  theUnit->AddWaypoint(GE3DPoint{12.0f, 5.0f, 0.0f}, true);
  int theFirstSwimmingTick = -1;
  for (int i = 0; i < 40 && theUnit->GetPosition().x < 10.0f; ++i) {
    mLand.MoveStep(theUnit);
    // An exact comparison works because the height is set to the depth rather than eased toward
    // it.
    if (theFirstSwimmingTick < 0 && theUnit->GetPosition().z == -0.3f) theFirstSwimmingTick = i;
    if (theFirstSwimmingTick >= 0) {
      ASSERT_EQ(theUnit->GetPosition().z, -0.3f) << "tick " << i;
      // The animation is checked from the tick after entry, as the entering step itself may still
      // show another state.
      if (i > theFirstSwimmingTick) {
        EXPECT_EQ(theUnit->mAnimationState, 6) << "swimming, tick " << i;
      }
    }
  }
  ASSERT_GE(theFirstSwimmingTick, 0);
  EXPECT_EQ(theEffects.mStarted[5], 1) << "one splash";

  // Coasting to a stop in the water it floats.
  theUnit->ClearWaypoints();
  // Both the speed and the turn have to run out, since either one left over would still count as
  // moving.
  for (int i = 0; i < 40 && (theUnit->mVelocity != 0.0f || theUnit->mAngularVelocity.mYaw != 0.0f); ++i) {
    mLand.CoastStep(theUnit);
  }
  ASSERT_EQ(theUnit->mVelocity, 0.0f);
  // One more step from complete rest is what shows the floating animation.
  mLand.CoastStep(theUnit);
  EXPECT_EQ(theUnit->mAnimationState, 2);

  // Back on land it wades out.
  theUnit->AddWaypoint(GE3DPoint{4.0f, 5.0f, 0.0f}, true);
  for (int i = 0; i < 200 && theUnit->GetPosition().z < 0.0f; ++i) mLand.MoveStep(theUnit);
  // The loop ends on the step that brings the unit up to height 0. A further step, begun on land,
  // shows the walking state 13, and the splash count of 1 proves that leaving the water starts no
  // second splash.
  mLand.MoveStep(theUnit);
  EXPECT_EQ(theUnit->GetPosition().z, 0.0f);
  EXPECT_EQ(theUnit->mAnimationState, 13);
  EXPECT_EQ(theEffects.mStarted[5], 1);
}

TEST_F(KDPMLandTest, ACollisionPushKeepsASwimmerAtItsDepth) {
  MakeMap(16);
  mClass->mDepth = -0.3f;
  KDComplexUnit* theUnit = MakeWalker(5.0f, 5.0f);
  Place(theUnit, 5.0f, 5.0f, -0.8f, 0.0f);
  // The depth acts as a floor: a unit at -0.8 is lifted to -0.3, while one at 0 is not pulled
  // down. No water is needed for this, as the map here is left dry.
  mLand.HandleCollision(theUnit);
  EXPECT_EQ(theUnit->GetPosition().z, -0.3f);
  Place(theUnit, 5.0f, 5.0f, 0.0f, 0.0f);
  mLand.HandleCollision(theUnit);
  EXPECT_EQ(theUnit->GetPosition().z, 0.0f) << "above its depth it stays where it is";
}

// -------------------------------------------------------------------- death

TEST_F(KDPMLandTest, ADeadUnitInWaterSinksWhenItsClassSinksElseLiesJustUnderTheSurface) {
  struct Case {
    bool mSinks;
  };
  for (const Case& theCase : {Case{true}, Case{false}}) {
    MakeMap(16);
    // From column 0 on, the whole map is water, so the body can't drift ashore.
    Flood(0, -1.0f);
    mClass->mTerrainPassable[kWater] = 1;
    mClass->mDepth = -0.3f;
    mClass->mExtent = {1.0f, 2.0f, 1.0f, 0.0f, 0.0f};
    // Flag 54 of the class picks between the two endings.
    mClass->mFlags.Set(54, theCase.mSinks);
    KDComplexUnit* theUnit = MakeWalker(6.0f, 6.0f, 0.0f, 1.5f);
    // MakeWalker left the unit at height 0; the expected sinking is measured from the swimming
    // depth.
    Place(theUnit, 6.0f, 6.0f, -0.3f, 0.0f);
    theUnit->mHitPoints = 0;
    theUnit->mPhysicsAction = kkdpaDeath;
    // UpdateMotion picks the step from mPhysicsAction, so the action has to be set as well as the
    // hit points. Thirty ticks of 0.1 s make 3 seconds.
    for (int i = 0; i < 30; ++i) mLand.UpdateMotion(theUnit);
    const GE3DPoint thePosition = theUnit->GetPosition();
    if (theCase.mSinks) {
      // Sinking takes a tenth of the settle rate per second off the height,
      // and turns the wreck to the posture of its id.
      EXPECT_NEAR(thePosition.z, -0.3f - 30.0f * 0.1f * 0.1f * mClass->mSettleRate, 1e-4f);
      // The remainder runs from 0 to 12 and maps to -90 to +90 degrees in steps of 15. Unit 15,
      // for example, leaves 2, and 2 / 6 - 1 is -2/3, a roll of -60 degrees.
      const float theTargetRoll = (static_cast<float>(theUnit->mUnitID % 13u) / 6.0f - 1.0f) * kumHalfPi;
      // A remainder of 6 gives a target of zero, which the wreck starts at and can't move closer
      // to, so that id is left out.
      if (std::fabs(theTargetRoll) > 0.1f) {
        EXPECT_LT(std::fabs(theUnit->mAppearanceOrientation.mRoll - theTargetRoll), std::fabs(theTargetRoll))
            << "the roll moves toward the posture of the wreck";
      }
    } else {
      // The body that doesn't sink rests just below the surface, and the speed of 1.5 it died with
      // is gone.
      EXPECT_EQ(thePosition.z, -0.05f);
      EXPECT_EQ(theUnit->mVelocity, 0.0f);
      EXPECT_EQ(theUnit->mAngularVelocity, KDOrientation{});
    }
    TearDown();
    SetUp();
  }
}

TEST_F(KDPMLandTest, ADeadUnitSettlesDropsItsForcesAndLiesWithTheSlope) {
  MakeMap(16, 0.25f);  // the ground rises along +x
  mClass->mExtent = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
  KDComplexUnit* theUnit = MakeWalker(6.0f, 6.0f, HeadingTo(1.0f, 0.0f));
  const float theGround = mMap->GetTerrainMesh().GetMeshZ(6.0f, 6.0f);
  // The body starts 2 above the sloping ground, so it has to fall and settle before its forces can
  // end.
  Place(theUnit, 6.0f, 6.0f, theGround + 2.0f, HeadingTo(1.0f, 0.0f));
  theUnit->mHitPoints = 0;
  theUnit->mPhysicsAction = kkdpaDeath;
  theUnit->AddForces(KDPForceObject::kGravity, KDPForceObject::kDrag, KDPForceObject::kTerrainFriction,
                     KDPForceObject::kGroundStraightening);
  theUnit->SetUnderForceControl(true);
  int theTicks = 0;
  // The death step runs the forces until they are all dropped; the cap of 600 ticks keeps a body
  // that never rests from hanging the test. Force control must end together with the last force.
  for (; theTicks < 600 && !theUnit->mForceObjects.empty(); ++theTicks) mLand.UpdateMotion(theUnit);
  ASSERT_TRUE(theUnit->mForceObjects.empty()) << "the body came to rest";
  EXPECT_FALSE(theUnit->IsUnderForceControl());
  const GE3DPoint thePosition = theUnit->GetPosition();
  EXPECT_NEAR(thePosition.z, mMap->GetTerrainMesh().GetMeshZ(thePosition.x, thePosition.y), 1e-3f);
  // Without forces the death step lays the body along the slope it faces,
  // sampling the slope along its own (pitched) length.
  for (int i = 0; i < 60; ++i) mLand.UpdateMotion(theUnit);
  // The slope is sampled over the pitched length, which is shorter on the map by cos(pitch), so
  // the resting pitch solves sin(p) = 0.25 cos(p). That is atan(0.25), about 0.245, and not
  // asin(0.25), about 0.253. Repeating the formula closes in on it quickly.
  float theRestingPitch = 0.0f;
  for (int i = 0; i < 50; ++i) theRestingPitch = std::asin(0.25f * std::cos(theRestingPitch));
  EXPECT_NEAR(ShownPitch(theUnit), theRestingPitch, 1e-3f);
  EXPECT_EQ(theUnit->mVelocity, 0.0f);
}

// ---------------------------------------------------------- engage, facing

TEST_F(KDPMLandTest, AnEngagingUnitTurnsItsBodyUnlessItHasTurrets) {
  MakeMap(16);
  for (const bool theTurreted : {false, true}) {
    KDComplexUnit* theUnit = MakeWalker(5.0f, 5.0f, 0.0f, 1.0f);
    // The test holds a reference of its own to the descriptor, which it gives up at the end of the
    // pass, after the unit has let go of it.
    RTSUnitDescriptor* theDescriptor = new RTSUnitDescriptor;
    if (theTurreted) theDescriptor->mTurrets[0].push_back(new RTSTurret(UMVector3{}, UMMatrix{}, nullptr));
    theUnit->SetDescriptorOverride(theDescriptor);
    KDUGLocation theGoal(GE3DPoint{9.0f, 5.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0);  // due east
    // The goal is a local of this pass, so the pointer has to be cleared before the pass ends.
    theUnit->mCurrentGoal = &theGoal;
    // East is a yaw of -90 degrees, so a positive rate turns away from the target. A body that
    // aims has to reverse it; a turreted one only lets it run out, which leaves its yaw slightly
    // positive.
    theUnit->mAngularVelocity.mYaw = 0.5f;  // turning the other way
    for (int i = 0; i < 40; ++i) mLand.EngageStep(theUnit);
    if (theTurreted) {
      EXPECT_EQ(theUnit->mAngularVelocity.mYaw, 0.0f) << "the turn dies away";
      EXPECT_GT(theUnit->mOrientation.mYaw, 0.0f) << "and the body does not turn to the target";
    } else {
      const GE3DPoint thePosition = theUnit->GetPosition();  // it rolled on a little while stopping
      // The expected heading is worked out from where the unit stopped, not from (5, 5), since
      // rolling on shifts the bearing to the goal.
      EXPECT_NEAR(theUnit->mOrientation.mYaw, HeadingTo(9.0f - thePosition.x, 5.0f - thePosition.y), 1e-3f);
    }
    EXPECT_EQ(theUnit->mVelocity, 0.0f) << "engaging units stop";
    theUnit->mCurrentGoal = nullptr;
    theUnit->SetDescriptorOverride(nullptr);
    theDescriptor->Dereference();
  }
}

TEST_F(KDPMLandTest, FacingTurnsOnTheSpotToTheMoveGoalsYawOnly) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeWalker(5.0f, 5.0f);
  mLand.FaceHeadingStep(theUnit);
  EXPECT_EQ(theUnit->mOrientation.mYaw, 0.0f) << "no move goal: nothing happens";
  // The goal lies at the unit's own position, so no direction can be taken from it and the turn
  // must come from its yaw of 1.2. TearDown clears the pointer to this local.
  KDUGLocation theGoal(GE3DPoint{5.0f, 5.0f, 0.0f}, 1, 1, 1, 1.2f, 0, 0, 0, 0, 0);
  theUnit->mCurrentGoal = &theGoal;
  for (int i = 0; i < 60; ++i) mLand.FaceHeadingStep(theUnit);
  EXPECT_NEAR(theUnit->mOrientation.mYaw, 1.2f, 1e-4f);
  EXPECT_NEAR(theUnit->mAngularVelocity.mYaw, 0.0f, 0.02f);
  EXPECT_EQ(theUnit->GetPosition().x, 5.0f);
  EXPECT_EQ(theUnit->GetPosition().y, 5.0f);
}

TEST_F(KDPMLandTest, ACoastingUnitSlowsByItsAccelerationAndStops) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeWalker(5.0f, 5.0f, 0.0f, 0.35f);
  float theExpected = 0.35f;
  for (int i = 0; i < 4; ++i) {
    mLand.CoastStep(theUnit);
    // The acceleration takes 0.1 off the speed per tick, held at zero: 0.35, 0.25, 0.15, 0.05, 0.
    theExpected = std::max(theExpected - 0.1f, 0.0f);
    EXPECT_NEAR(theUnit->mVelocity, theExpected, 1e-6f) << "tick " << i;
  }
  EXPECT_EQ(theUnit->mVelocity, 0.0f);
  // Each tick moves by the speed already reduced, so the first covers 0.25 x 0.1 and the last
  // nothing: 0.045 in all.
  EXPECT_NEAR(theUnit->GetPosition().y, 5.0f + (0.25f + 0.15f + 0.05f) * 0.1f, 1e-5f);
}

// --------------------------------------------------------------------- tilt

TEST_F(KDPMLandTest, FollowingTheSlopeTurnsTowardItOrSnapsForClassesThatTiltAtOnce) {
  for (const bool theAtOnce : {false, true}) {
    MakeMap(16, 0.25f);  // rising along +x: across a unit facing +y
    mClass->mTerrainPlacementA = 1;
    mClass->mTerrainPlacementB = 1;
    // Flag 57 chooses the snap. The slope of asin(0.25) is about 0.253, so without the flag one
    // step gets only as far as the limit of 0.07.
    mClass->mFlags.Set(57, theAtOnce);
    KDComplexUnit* theUnit = MakeWalker(6.0f, 4.0f, 0.0f, 0.0f);
    theUnit->AddWaypoint(GE3DPoint{6.0f, 10.0f, 0.0f}, true);
    mLand.MoveStep(theUnit);
    const float theSlope = std::asin(0.25f);
    // The step turns by at most 0.35 x the top speed (2) x 0.1 s.
    const float theExpected = theAtOnce ? theSlope : std::min(theSlope, 0.07f);
    // The stored roll has the opposite sign to the shown one: a raised right side is a negative
    // mRoll.
    EXPECT_NEAR(-theUnit->mOrientation.mRoll, theExpected, 1e-4f) << theAtOnce;
    EXPECT_NEAR(theUnit->mOrientation.mPitch, 0.0f, 1e-5f) << "level along the way";
    EXPECT_NEAR(ShownRoll(theUnit), theExpected, 1e-4f) << "the right side rises with the ground";
    TearDown();
    SetUp();
  }
}

// A unit facing the diagonal up and left on ground that rises along +x goes
// downhill with the ground higher on its right, whichever way it comes to
// rest there: walking, snapped to the ground, thrown while walking, or dead
// and settled. It leans with the slope, its Real Orientation holds the
// negated roll, and the rotation forces take it over with is the one shown.
TEST_F(KDPMLandTest, EveryWayOfComingToRestOnASideSlopeLeansWithIt) {
  constexpr float kRise = 0.25f;
  // At 45 degrees the ground climbs along the right axis and falls along the forward axis by the
  // same 0.25 x 0.707 = 0.177, so roll and pitch are both about 0.178 in size with opposite signs.
  // A swapped axis or a wrong sign would show.
  const float theYaw = kumPi * 0.25f;
  // The slopes along the unit's right axis (cos, sin) and forward axis
  // (-sin, cos).
  const float theRoll = std::asin(kRise * std::cos(theYaw));
  const float thePitch = std::asin(-kRise * std::sin(theYaw));
  // The lean has to be far larger than the 1e-4 tolerances, or a level unit could pass.
  ASSERT_GT(theRoll, 0.1f);
  const auto Walk = [&](KDComplexUnit* inUnit) {
    inUnit->AddWaypoint(GE3DPoint{4.0f, 10.0f, 0.0f}, true);
    mLand.MoveStep(inUnit);
  };
  // Each case brings a fresh unit to rest in its own way. The flag says whether mOrientation is
  // compared too; for the dead unit only the shown matrix and the force rotation are.
  const struct {
    const char* mName;
    std::function<void(KDComplexUnit*)> mRest;
    bool mStoresOrientation;
  } theCases[] = {
      {"walked", Walk, true},
      {"snapped", [](KDComplexUnit* inUnit) { KDPhysicsModel::SnapToGround(inUnit->mModelTransformation, inUnit); },
       true},
      {"thrown while walking",
       [&](KDComplexUnit* inUnit) {
         // The walk comes first so that the force takes over a unit that already leans. One force
         // step must keep that lean.
         Walk(inUnit);
         inUnit->AddForces(KDPForceObject::kGravity);
         inUnit->SetUnderForceControl(true);
         mLand.ApplyForces(inUnit);
         // In a lambda this assertion leaves only the lambda, so after a failure the comparisons
         // below still run.
         ASSERT_EQ(inUnit->GetForceObjectCount(), 1u) << "still held by the force";
         inUnit->ClearForceObjects();
       },
       true},
      {"dead and settled",
       [&](KDComplexUnit* inUnit) {
         Walk(inUnit);
         inUnit->mHitPoints = 0;
         bool theSettled = false;
         // The loop keeps only the last answer: the body must still count as settled after 60
         // ticks, not just in passing.
         for (int32_t theTick = 0; theTick < 60; ++theTick) theSettled = KDPhysicsModel::SettleDeadUnit(inUnit);
         EXPECT_TRUE(theSettled);
       },
       false},
  };
  MakeMap(16, kRise);
  // The class's record says its units follow the terrain on both axes; flag
  // 57 tilts them there at once.
  KDUnitClass* theClass = MakeClass(41, 5, "PassableTerrain0 = 1\nTerrainPlacementA = 1\nTerrainPlacementB = 1\n");
  SetLimits(1.0f, 1.0f, 2.0f, 2.0f);
  theClass->mFlags.Set(57, true);
  UMMatrix theWalked;
  for (const auto& theCase : theCases) {
    KDComplexUnit* theUnit = MakeUnit(theClass, 8.0f, 6.0f);
    theUnit->mPhysicsAction = kkdpaMove;
    theUnit->mAffectedByForces = 1;
    // Every unit starts at the same point, on the ground and level, so that the resting matrices
    // can be compared with one another.
    Place(theUnit, 8.0f, 6.0f, gWorld.GetGroundPoint(GE3DPoint{8.0f, 6.0f, 0.0f}).z, theYaw);
    theCase.mRest(theUnit);
    // The roll goes in before the pitch, which lowers the right side's rise
    // by cos(pitch).
    EXPECT_NEAR(theUnit->mModelTransformation(0, 2), std::sin(theRoll) * std::cos(thePitch), 1e-4f)
        << theCase.mName << ": the right side rises with the ground";
    EXPECT_NEAR(ShownPitch(theUnit), thePitch, 1e-4f) << theCase.mName << ": the nose dips downhill";
    if (theCase.mStoresOrientation) {
      EXPECT_NEAR(theUnit->mOrientation.mRoll, -theRoll, 1e-4f) << theCase.mName;
      EXPECT_NEAR(theUnit->mOrientation.mPitch, thePitch, 1e-4f) << theCase.mName;
    }
    // Forces turn the body from this quaternion. If it differed from the shown rotation, the unit
    // would jump when a force took hold.
    const UMMatrix theForceFrame = UMMatrixRotationQuaternion(theUnit->mForceRotation);
    // The walked case has to stay first in the list, as its matrix is the reference for the
    // others.
    if (&theCase == &theCases[0]) theWalked = theUnit->mModelTransformation;
    for (int32_t theRow = 0; theRow < 3; ++theRow) {
      for (int32_t theColumn = 0; theColumn < 3; ++theColumn) {
        const float theShown = theUnit->mModelTransformation(theRow, theColumn);
        EXPECT_NEAR(theShown, theWalked(theRow, theColumn), 1e-4f)
            << theCase.mName << " rests as the walker does, row " << theRow << " column " << theColumn;
        EXPECT_NEAR(theForceFrame(theRow, theColumn), theShown, 1e-4f)
            << theCase.mName << " force rotation, row " << theRow << " column " << theColumn;
      }
    }
  }
}

// --------------------------------------------------------------- hovercraft

class KDPMHovercraftTest : public KDPMLandTest {
 protected:
  // The order matters: the map must exist before it is flooded, and the craft is placed last so
  // that SetPosition finds water under (10, 6). The water starts at column 8, which leaves land to
  // the west for driving ashore.
  void SetUp() override {
    KDPMLandTest::SetUp();
    mHoverClass = MakeClass(43, 8);
    mHoverClass->mTerrainPassable[kLand] = 1;
    mHoverClass->mTerrainPassable[kWater] = 1;
    mHoverClass->mDepth = -0.1f;
    mHoverClass->mBobAmplitude = 0.1f;
    MakeMap(16);
    Flood(8, -1.0f);
    mCraft = MakeUnit(mHoverClass, 10.0f, 6.0f);
    mCraft->mPhysicsAction = kkdpaUpdateIfMoving;
    mHovercraft.SetPosition(mCraft, GE3DPoint{10.0f, 6.0f, 0.0f});
  }

  KDUnitClass* mHoverClass = nullptr;
  KDComplexUnit* mCraft = nullptr;
};

TEST_F(KDPMHovercraftTest, OnWaterTheIdleCraftBobsWithItsTwoPeriods) {
  // SetPosition was asked for height 0, but over water it puts the craft at the class's depth.
  EXPECT_EQ(mCraft->GetPosition().z, -0.1f) << "it floats at its depth";
  EXPECT_EQ(mCraft->mAnimationState, 2);
  std::vector<float> theRolls, thePitches;
  // At 100 ms a tick, 240 ticks make 24 seconds: two and a half roll periods of 96 ticks and six
  // pitch periods of 40.
  for (int i = 0; i < 240; ++i) {
    mHovercraft.UpdateMotion(mCraft);
    theRolls.push_back(mCraft->mBobRoll);
    thePitches.push_back(ShownPitch(mCraft));
  }
  // 9600 ms and 4000 ms at 100 ms a tick; half a period flips the swing.
  for (size_t k = 0; k + 96 < theRolls.size(); ++k) ASSERT_NEAR(theRolls[k + 96], theRolls[k], 1e-4f) << k;
  for (size_t k = 0; k + 40 < thePitches.size(); ++k) ASSERT_NEAR(thePitches[k + 40], thePitches[k], 1e-4f) << k;
  // Ticks 48 apart are half a roll period apart and must mirror each other, as must pitches 20
  // ticks apart. This rules out a motion that repeats but doesn't swing evenly about level.
  EXPECT_NEAR(theRolls[30 + 48], -theRolls[30], 1e-4f);
  EXPECT_NEAR(thePitches[7 + 20], -thePitches[7], 1e-4f);
  // The roll peaks at 2.5 times the amplitude of 0.1, or 0.25 radians.
  EXPECT_NEAR(*std::max_element(theRolls.begin(), theRolls.end()), 2.5f * 0.1f, 1e-3f);
  EXPECT_NEAR(ShownRoll(mCraft), mCraft->mBobRoll, 1e-3f);
}

TEST_F(KDPMHovercraftTest, OnLandTheBobEasesBackToLevel) {
  for (int i = 0; i < 30; ++i) mHovercraft.UpdateMotion(mCraft);
  // The craft has to be in mid-swing when it leaves the water, or there would be nothing to ease
  // back.
  ASSERT_NE(mCraft->mBobRollPhase, 0.0f);
  mHovercraft.SetPosition(mCraft, GE3DPoint{5.0f, 6.0f, 0.0f});  // driven ashore
  EXPECT_EQ(mCraft->GetPosition().z, 0.0f);
  float theRollPhase = std::fabs(mCraft->mBobRollPhase), thePitchPhase = std::fabs(mCraft->mBobPitchPhase);
  for (int i = 0; i < 60; ++i) {
    mHovercraft.UpdateMotion(mCraft);
    // Neither phase may grow in size from one tick to the next, so the craft settles without a
    // fresh swing. Both must then reach exactly zero within 60 ticks, not merely come close.
    ASSERT_LE(std::fabs(mCraft->mBobRollPhase), theRollPhase) << i;
    ASSERT_LE(std::fabs(mCraft->mBobPitchPhase), thePitchPhase) << i;
    theRollPhase = std::fabs(mCraft->mBobRollPhase);
    thePitchPhase = std::fabs(mCraft->mBobPitchPhase);
  }
  EXPECT_EQ(mCraft->mBobRollPhase, 0.0f);
  EXPECT_EQ(mCraft->mBobPitchPhase, 0.0f);
  EXPECT_NEAR(ShownRoll(mCraft), 0.0f, 1e-6f);
  EXPECT_NEAR(ShownPitch(mCraft), 0.0f, 1e-6f);
}

TEST_F(KDPMHovercraftTest, ForcesActOnlyOnADyingCraft) {
  // The craft hangs 1 above the surface, so any gravity at work would show in its height.
  Place(mCraft, 10.0f, 6.0f, 1.0f, 0.0f);
  mCraft->AddForces(KDPForceObject::kGravity);
  mHovercraft.UpdateMotion(mCraft);  // idle: the forces wait
  EXPECT_EQ(mCraft->GetPosition().z, 1.0f);
  // The remaining life shows whether the force was run at all: an idle step must neither move the
  // craft nor use up any of the force's time.
  const int32_t theLife = mCraft->mForceObjects.front()->GetRemainingLife();
  EXPECT_EQ(theLife, KDPForceObject::kDefaultLifeTime);
  // Dying takes both the spent hit points and the death action. The same force, still waiting on
  // the craft, then starts to age and pull it down.
  mCraft->mHitPoints = 0;
  mCraft->mPhysicsAction = kkdpaDeath;
  mHovercraft.UpdateMotion(mCraft);
  // The next line reads the front of the list, so the force must still be there after one death
  // step.
  ASSERT_FALSE(mCraft->mForceObjects.empty());
  EXPECT_LT(mCraft->mForceObjects.front()->GetRemainingLife(), theLife);
  EXPECT_LT(mCraft->GetPosition().z, 1.0f);
}

}  // namespace
