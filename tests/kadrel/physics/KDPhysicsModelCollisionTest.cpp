// The movement model base's collisions: the pairwise push (units on one
// point, radius 0), the large-unit response, applying the push within its
// limit and onto standable tiles, units pushed apart tick by tick, keeping
// points on the map, and the tile test the pushes make.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "kadrel/units/KDStandingTests.h"

namespace {

class KDPhysicsModelCollision : public KDPhysicsModelFixture {
 protected:
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    mClass->mTerrainPassable[3] = 1;
    mClass->mExtent[0] = 1.0f;  // the units' collision radius
  }
  /// A unit of radius inRadius (the class's own radii are used) facing inYaw.
  KDComplexUnit* MakeSizedUnit(float inX, float inY, float inRadius, float inYaw = 0.0f) {
    KDComplexUnit* theUnit = MakeLandUnit(inX, inY);
    theUnit->mCachedRate = inRadius;
    UMMatrix theTransformation = UMMatrixRotationZ(inYaw);
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    theUnit->mModelTransformation = theTransformation;
    theUnit->mOrientation.mYaw = inYaw;
    return theUnit;
  }
  static void Touch(KDComplexUnit* inA, KDComplexUnit* inB) {
    inA->mCollisionNeighbours.push_back(inB);
    inB->mCollisionNeighbours.push_back(inA);
  }
};

TEST_F(KDPhysicsModelCollision, TwoUnitsOnOnePointPushTheOtherEquallyTowardMinusXAndMinusY) {
  KDComplexUnit* theA = MakeLandUnit(3.0f, 3.0f);
  KDComplexUnit* theB = MakeLandUnit(3.0f, 3.0f);
  EXPECT_FALSE(mModel.CollideWith(theA, theB));
  // R = 1; both squared offsets count as 0.1: overlap 0.8 split in halves.
  EXPECT_FLOAT_EQ(theB->mCollisionPushX, -0.4f);
  EXPECT_FLOAT_EQ(theB->mCollisionPushY, -0.4f);
  EXPECT_FLOAT_EQ(theA->mCollisionPushX, 0.0f);
}

TEST_F(KDPhysicsModelCollision, PushFollowsTheOffsetAndStopsBeyondReach) {
  KDComplexUnit* theA = MakeLandUnit(3.5f, 3.0f);
  KDComplexUnit* theB = MakeLandUnit(3.0f, 3.0f);
  mModel.CollideWith(theA, theB);
  // Offset (0.5, 0): the whole overlap 1 - 0.25 goes along -x.
  EXPECT_FLOAT_EQ(theB->mCollisionPushX, -0.75f);
  EXPECT_FLOAT_EQ(theB->mCollisionPushY, 0.0f);
  theB->mCollisionPushX = 0.0f;
  mModel.CollideWith(theB, theA);
  EXPECT_FLOAT_EQ(theA->mCollisionPushX, 0.75f);
  theA->mCollisionPushX = 0.0f;
  KDComplexUnit* theFar = MakeLandUnit(4.6f, 3.0f);
  mModel.CollideWith(theFar, theB);
  EXPECT_FLOAT_EQ(theB->mCollisionPushX, 0.0f);
}

TEST_F(KDPhysicsModelCollision, ARadiusOfZeroGivesAFinitePushOrNone) {
  mClass->mUsesCollisionRadius = 1;
  const struct {
    float mRadiusA;
    float mRadiusB;
    float mPush;  ///< each component of the push on B
  } theCases[] = {
      {1.0f, 0.0f, -0.025f},  // R = 0.5: (0.25 - 0.2) with the ratio taken as 1
      {0.0f, 0.0f, 0.0f},     // no extent: no contact
      {0.0f, 1.0f, 0.001f},   // a larger pushed unit only keeps the least push
  };
  for (const auto& c : theCases) {
    SCOPED_TRACE(testing::Message() << c.mRadiusA << " against " << c.mRadiusB);
    KDComplexUnit* theA = MakeSizedUnit(3.0f, 3.0f, c.mRadiusA);
    KDComplexUnit* theB = MakeSizedUnit(3.0f, 3.0f, c.mRadiusB);
    mModel.CollideWith(theA, theB);
    mModel.CollideWith(theB, theA);
    for (const KDComplexUnit* theUnit : {theA, theB}) {
      EXPECT_TRUE(std::isfinite(theUnit->mCollisionPushX) && std::isfinite(theUnit->mCollisionPushY));
    }
    EXPECT_FLOAT_EQ(theB->mCollisionPushX, c.mPush);
    EXPECT_FLOAT_EQ(theB->mCollisionPushY, c.mPush);
  }
}

TEST_F(KDPhysicsModelCollision, AStandingLargerOrImmobileUnitIsNotPushedButPushesBack) {
  mClass->mUsesCollisionRadius = 1;
  KDComplexUnit* theSmall = MakeSizedUnit(3.0f, 3.0f, 1.0f);
  KDComplexUnit* theLarge = MakeSizedUnit(3.5f, 3.0f, 2.0f);
  mModel.CollideWith(theSmall, theLarge);
  // rA/rB = 0.5: the overlap (2.25 - 0.25) x 0.5 = 1 would push the large
  // one along +x; it only gets the least push, and the small one takes
  // twice that push back.
  EXPECT_FLOAT_EQ(theLarge->mCollisionPushX, 0.001f);
  EXPECT_FLOAT_EQ(theLarge->mCollisionPushY, 0.001f);
  EXPECT_FLOAT_EQ(theSmall->mCollisionPushX, -2.0f);
  // A unit that cannot move is treated alike.
  KDComplexUnit* theRooted = MakeSizedUnit(3.0f, 3.5f, 1.0f);
  theRooted->mImmobilized = 1;
  KDComplexUnit* theWalker = MakeSizedUnit(3.0f, 3.0f, 1.0f);
  mModel.CollideWith(theWalker, theRooted);
  EXPECT_FLOAT_EQ(theRooted->mCollisionPushY, 0.001f);
  EXPECT_FLOAT_EQ(theWalker->mCollisionPushY, -2.0f * 0.75f);
}

TEST_F(KDPhysicsModelCollision, AUnitStopsWhenAnotherStandsOnItsLastWaypoint) {
  KDComplexUnit* theA = MakeLandUnit(3.0f, 3.0f);
  KDComplexUnit* theB = MakeLandUnit(3.0f, 3.8f);
  theA->mVelocity = 1.0f;
  theA->AddWaypoint({3.0f, 4.0f, 0.0f}, true);
  mModel.CollideWith(theA, theB);
  EXPECT_EQ(theA->mVelocity, 0.0f);
  EXPECT_EQ(theA->mCollisionState, 8);
}

TEST_F(KDPhysicsModelCollision, TramplingHurtsEnemiesOfTheTrampledSet) {
  mClass->mTramplable = 1;
  mClass->mTrampleDamage = 7;
  mOwner->mStance[2] = 1;
  KDComplexUnit* theA = MakeLandUnit(3.0f, 3.0f);
  KDComplexUnit* theB = MakeUnit(mClass, 3.2f, 3.0f, mEnemy);
  theA->mVelocity = 1.0f;
  const int32_t theHitPoints = theB->mHitPoints;
  mModel.CollideWith(theA, theB);
  EXPECT_EQ(theB->mHitPoints, theHitPoints);  // not trampling: no damage
  theA->mTrampling = 1;
  mModel.CollideWith(theA, theB);
  EXPECT_LT(theB->mHitPoints, theHitPoints);
}

TEST_F(KDPhysicsModelCollision, OfTwoEqualLargeUnitsCrossingTheOneWithMorePathLeftSlows) {
  mClass->mUsesCollisionRadius = 1;
  // A walks +y from (0, 0), B walks -x from (5, 5): their heading lines of
  // length 10 cross at (0, 5), halfway along each.
  KDComplexUnit* theA = MakeSizedUnit(0.0f, 0.0f, 10.0f, 0.0f);
  KDComplexUnit* theB = MakeSizedUnit(5.0f, 5.0f, 10.0f, kumHalfPi);
  theA->mUnitID = 2;
  theB->mUnitID = 1;
  for (KDComplexUnit* theUnit : {theA, theB}) theUnit->SetCurrentSpeed(2.0f);
  theA->AddWaypoint({0.0f, 10.0f, 0.0f}, true);
  theA->AddWaypoint({0.0f, 30.0f, 0.0f}, true);
  theB->AddWaypoint({-10.0f, 5.0f, 0.0f}, true);
  theB->AddWaypoint({-15.0f, 5.0f, 0.0f}, true);

  EXPECT_FALSE(mModel.CollideLarge(theA, theB));
  EXPECT_FALSE(mModel.CollideLarge(theB, theA));
  EXPECT_FLOAT_EQ(theA->mVelocity, 0.5f);
  EXPECT_FLOAT_EQ(theB->mVelocity, 2.0f);
  // Each pushes the other along the other's heading line, backwards:
  // 2 x (1.25 - 0.5) x -1 x the line.
  EXPECT_FLOAT_EQ(theB->mCollisionPushX, 15.0f);
  EXPECT_NEAR(theA->mCollisionPushY, -15.0f, 1e-4f);

  // Equal path left: the higher id slows.
  theA->ClearWaypoints();
  theB->ClearWaypoints();
  for (KDComplexUnit* theUnit : {theA, theB}) theUnit->SetCurrentSpeed(2.0f);
  mModel.CollideLarge(theA, theB);
  mModel.CollideLarge(theB, theA);
  EXPECT_FLOAT_EQ(theA->mVelocity, 0.5f);
  EXPECT_FLOAT_EQ(theB->mVelocity, 2.0f);
}

TEST_F(KDPhysicsModelCollision, TheSmallerLargeUnitGivesWayAndSlows) {
  mClass->mUsesCollisionRadius = 1;
  KDComplexUnit* theA = MakeSizedUnit(0.0f, 0.0f, 10.0f, 0.0f);
  KDComplexUnit* theB = MakeSizedUnit(5.0f, 5.0f, 12.0f, kumHalfPi);
  theA->SetCurrentSpeed(2.0f);
  theB->SetCurrentSpeed(2.0f);
  EXPECT_FALSE(mModel.CollideLarge(theA, theB));
  EXPECT_FLOAT_EQ(theA->mVelocity, 1.0f);
  // Its own push: top speed 2 x (0.75 + 0.5 - 0.5) x -1 along its line.
  EXPECT_NEAR(theA->mCollisionPushY, -15.0f, 1e-4f);
  EXPECT_FLOAT_EQ(theB->mCollisionPushX, 0.001f);
}

TEST_F(KDPhysicsModelCollision, LargeUnitsMeetingHeadOnStopWhenBlocked) {
  mClass->mUsesCollisionRadius = 1;
  KDComplexUnit* theA = MakeSizedUnit(0.0f, 0.0f, 10.0f, 0.0f);
  KDComplexUnit* theB = MakeSizedUnit(0.0f, 8.0f, 10.0f, kumPi);
  theA->SetCurrentSpeed(2.0f);
  theA->mCollisionState = 2;
  theA->mPhysicsAction = kkdpaMove;
  EXPECT_TRUE(mModel.CollideLarge(theA, theB));
  EXPECT_EQ(theA->mVelocity, 0.0f);
  EXPECT_EQ(theA->mPhysicsAction, kkdpaStoppedByCollision);
  EXPECT_EQ(theA->mCollisionState, 0);
  // Lines far apart never meet.
  KDComplexUnit* theC = MakeSizedUnit(40.0f, 0.0f, 10.0f, 0.0f);
  theC->SetCurrentSpeed(2.0f);
  EXPECT_FALSE(mModel.CollideLarge(theC, theB));
  EXPECT_FLOAT_EQ(theC->mVelocity, 2.0f);
}

TEST_F(KDPhysicsModelCollision, HandleCollisionMovesByThePushWithinTheLimit) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeLandUnit(5.0f, 5.0f);
  struct {
    float mPushX, mPushY;
    float mMovedX, mMovedY;
  } theCases[] = {
      {10.0f, 5.0f, 0.2f, 0.1f},    // limit: the top speed 2, the other scaled alike
      {-1.0f, 0.5f, -0.1f, 0.05f},  // within the limit
      {0.01f, 0.005f, 0.0f, 0.0f},  // below 0.02 in all: dropped
  };
  for (const auto& c : theCases) {
    SCOPED_TRACE(testing::Message() << c.mPushX << ", " << c.mPushY);
    const GE3DPoint theBefore = theUnit->GetPosition();
    theUnit->mCollisionPushX = c.mPushX;
    theUnit->mCollisionPushY = c.mPushY;
    mModel.HandleCollision(theUnit);
    EXPECT_NEAR(theUnit->GetPosition().x - theBefore.x, c.mMovedX, 1e-5f);
    EXPECT_NEAR(theUnit->GetPosition().y - theBefore.y, c.mMovedY, 1e-5f);
    EXPECT_EQ(theUnit->mCollisionPushX, 0.0f);
    EXPECT_EQ(theUnit->mCollisionPushY, 0.0f);
  }
}

TEST_F(KDPhysicsModelCollision, APushOntoATileTheUnitCannotStandOnIsRefused) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeLandUnit(0.6f, 5.0f);
  theUnit->mCollisionPushX = -2.0f;  // onto the edge tile 0
  mModel.HandleCollision(theUnit);
  EXPECT_FLOAT_EQ(theUnit->GetPosition().x, 0.6f);
  // Water the class may not use refuses it too.
  mMap->GetTile(6, 5)->SetTerrainType(kRTSTerrainWater, 6, 5, *mMap);
  KDComplexUnit* theShore = MakeLandUnit(5.4f, 5.0f);
  theShore->mCollisionPushX = 2.0f;
  mModel.HandleCollision(theShore);
  EXPECT_FLOAT_EQ(theShore->GetPosition().x, 5.4f);
  EXPECT_EQ(theShore->mCollisionPushX, 0.0f);
}

TEST_F(KDPhysicsModelCollision, TwoWalkersOnOnePointComeApartTickByTick) {
  MakeMap(16);
  KDComplexUnit* theA = MakeLandUnit(6.0f, 6.0f);
  KDComplexUnit* theB = MakeLandUnit(6.0f, 6.0f);
  Touch(theA, theB);
  for (KDComplexUnit* theUnit : {theA, theB}) theUnit->mVelocity = 0.5f;
  for (int32_t theTick = 0; theTick < 30; ++theTick) {
    mModel.UpdateMotion(theA);
    mModel.UpdateMotion(theB);
  }
  const GE3DPoint thePA = theA->GetPosition(), thePB = theB->GetPosition();
  ASSERT_TRUE(std::isfinite(thePA.x) && std::isfinite(thePB.x));
  const float theDistance = std::hypot(thePA.x - thePB.x, thePA.y - thePB.y);
  EXPECT_GT(theDistance, 0.5f);
}

TEST_F(KDPhysicsModelCollision, AGateCollidesOnlyWhileClosing) {
  KDUnitClass* theGateClass = MakeClass(41, 25);
  KDComplexUnit* theWalker = MakeLandUnit(3.0f, 3.0f);
  KDComplexUnit* theGate = MakeUnit(theGateClass, 3.2f, 3.0f);
  theWalker->mCollisionNeighbours.push_back(theGate);
  theGate->mActionID = 0;
  mModel.DetectCollisions(theWalker);
  EXPECT_EQ(theGate->mCollisionPushX, 0.0f);
  theGate->mActionID = 15001;
  mModel.DetectCollisions(theWalker);
  EXPECT_GT(theGate->mCollisionPushX, 0.0f);
  // A dead neighbour is skipped.
  theGate->mCollisionPushX = 0.0f;
  theGate->mHitPoints = 0;
  mModel.DetectCollisions(theWalker);
  EXPECT_EQ(theGate->mCollisionPushX, 0.0f);
}

TEST_F(KDPhysicsModelCollision, PointsMovedOffTheMapComeBack) {
  MakeMap(8);
  int32_t theLast = 0;  // the outermost column of tiles
  while (mMap->GetTile(theLast + 1, 2) != nullptr) ++theLast;
  const auto theFar = static_cast<float>(theLast);
  KDComplexUnit* theUnit = MakeLandUnit(3.0f, 3.0f);
  GE3DPoint thePoint{-0.2f, 3.0f, 0.0f};
  EXPECT_FALSE(mModel.IntersectLine(theUnit, GEVector{-0.4f, 0.0f, 0.0f}, thePoint, 0));
  EXPECT_NEAR(thePoint.x, 0.001f, 1e-6f);
  // Beyond the outermost tile centre: back along the movement, 0.001 inside.
  thePoint = {theFar + 0.3f, 2.0f, 1.0f};
  EXPECT_FALSE(mModel.IntersectLine(theUnit, GEVector{0.6f, 0.6f, 0.0f}, thePoint, 0));
  EXPECT_NEAR(thePoint.x, theFar - 0.001f, 1e-5f);
  EXPECT_NEAR(thePoint.y, 2.0f - 0.301f, 1e-5f);
  // Off every tile: back by the whole movement.
  thePoint = {-5.0f, 3.0f, 0.0f};
  EXPECT_FALSE(mModel.IntersectLine(theUnit, GEVector{-1.0f, 0.0f, 0.0f}, thePoint, 0));
  EXPECT_FLOAT_EQ(thePoint.x, -4.0f);
  thePoint = {2.0f, 2.0f, 0.0f};
  EXPECT_TRUE(mModel.IntersectLine(theUnit, GEVector{1.0f, 0.0f, 0.0f}, thePoint, 0));
  EXPECT_TRUE(mModel.IntersectLine(theUnit, GEVector{}, thePoint, 0));
  EXPECT_FLOAT_EQ(thePoint.x, 2.0f);
}

TEST_F(KDPhysicsModelCollision, StandingOnATileNeedsTheMapItsTerrainAndRoom) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeLandUnit(5.0f, 5.0f);
  EXPECT_TRUE(KDCanUnitStandOnTile({5, 5}, theUnit));  // its own tile: it never blocks itself
  EXPECT_TRUE(KDCanUnitStandOnTile({6, 5}, theUnit));
  EXPECT_FALSE(KDCanUnitStandOnTile({0, 5}, theUnit));   // map edge
  EXPECT_FALSE(KDCanUnitStandOnTile({40, 5}, theUnit));  // off the map
  mMap->GetTile(7, 5)->SetTerrainType(kRTSTerrainWater, 7, 5, *mMap);
  EXPECT_FALSE(KDCanUnitStandOnTile({7, 5}, theUnit));
  // A living unit on the tile refuses others (the unit classes that list
  // units on their tiles come later: the test lists it).
  KDComplexUnit* theBlocker = MakeLandUnit(8.0f, 5.0f);
  mMap->GetTile(8, 5)->AddUnit(theBlocker);
  EXPECT_FALSE(KDCanUnitStandOnTile({8, 5}, theUnit));
  theBlocker->mHitPoints = 0;
  EXPECT_TRUE(KDCanUnitStandOnTile({8, 5}, theUnit));
  mMap->GetTile(8, 5)->RemoveUnit(theBlocker);
  // A class that reaches every tile without flying stands anywhere.
  mClass->mMovementDomain = kkdmdAir;
  EXPECT_TRUE(KDCanUnitStandOnTile({0, 5}, theUnit));
}

}  // namespace
