// Ships, submarines and sea animals: the heights they are made and travel
// at, the thinned path and the drawn swimming depths, bobbing, and the
// posture and levelling of sinking wrecks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPMNaval.h"
#include "kadrel/physics/KDPMSeaAnimal.h"
#include "kadrel/physics/KDPMSubmergedNaval.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "kadrel/units/KDUCShip.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

// Sails ships, submarines and sea animals on a small lake with a raised shore and checks heights,
// paths, bobbing, right of way, leaps and wrecks. The fixture makes a ship class and a submarine
// class, and Sail opens the water to a class both in the class itself and in its owner's upgrade
// record. Tests create units through Keep, which lists them in mUnits, then either call the class
// for placement and path work or tick a physics model with UpdateMotion. Physics models hold no
// unit of their own: the state under test lives in the unit. Some tests also set the clock or the
// random source in gSimulationSeam, which outlives them and has to be put back.
constexpr int32_t kShipWater = kRTSTerrainWater;
constexpr float kShoreHeight = 1.5f;
constexpr float kLakeFloor = -1.0f;

// Row 1 of the matrix is the nose axis and column 2 its height part, so the arcsine gives the
// pitch, negative with the nose down. The rows must be of unit length: a scaled matrix would give
// a wrong angle or leave the arcsine's range.
float ShipPitch(const KDComplexUnit* inUnit) { return std::asin(inUnit->mModelTransformation(1, 2)); }

class KDPMNavalTest : public KDPhysicsModelFixture {
 protected:
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    // Land at kShoreHeight west of column 8, a lake with its floor at
    // kLakeFloor from column 8 on.
    MakeMap(16);
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 0; x < theMesh.GetVerticesPerSide(); ++x) {
      // The bottom slopes from 1.5 at vertex 7 to -1 at vertex 8, so tests that need the full
      // depth place their units well east of column 8.
      for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) theMesh.SetZ(x, y, x >= 8 ? kLakeFloor : kShoreHeight);
    }
    for (int32_t x = 8; x < mMap->GetTilesPerSide(); ++x) {
      for (int32_t y = 0; y < mMap->GetTilesPerSide(); ++y) {
        if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(kShipWater, x, y, *mMap);
      }
    }
    mShip = MakeClass(1160, 4);
    mSubmarine = MakeClass(1161, 10);
    for (KDUnitClass* theClass : {mShip, mSubmarine}) Sail(theClass);
    // The lake is only 1 deep, so with this value the floor, not the dive depth, decides the
    // height until a test sets a smaller one.
    mSubmarine->mCruiseAltitude = 5.0f;  // deeper than the lake
  }
  void TearDown() override {
    gWorld.ReleaseQueuedUnits();
    mOwner->ClearPendingUnits();
    KDPhysicsModelFixture::TearDown();
  }
  /// The class and its owner's record of it sail the water.
  void Sail(KDUnitClass* ioClass) {
    // The terrain type is an index here and a bit number in mFlagWord below; both have to open the
    // water.
    ioClass->mTerrainPassable[kShipWater] = 1;
    // The first value is also the spacing by which a path is thinned; the thinning test overwrites
    // it.
    ioClass->mExtent = {1.0f, 2.0f, 1.0f, 1.0f, 10.0f};
    KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(ioClass->mClassID);
    theUpgrade.mFlagWord |= 1u << kShipWater;
    // Limits of a plain test walker: it turns and tilts at 1 rad/s^2, up to 2 rad/s.
    theUpgrade.mAcceleration = 1.0f;
    theUpgrade.mAngularAcceleration = 1.0f;
    theUpgrade.mMaxAngularVelocity = 2.0f;
    // The inverses are stored, not worked out here: 1 / 1 = 1 for both. Changing an acceleration
    // above means changing its inverse too.
    theUpgrade.mInverseAcceleration = 1.0f;
    theUpgrade.mInverseAngularAcceleration = 1.0f;
  }
  // Unpacks the complex unit and lists it in mUnits for the fixture. Null is reported and handed
  // back, so callers check with ASSERT_NE before they use it.
  KDComplexUnit* Keep(KDUnit* inUnit) {
    EXPECT_NE(inUnit, nullptr);
    KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
    if (theUnit != nullptr) mUnits.push_back(theUnit);
    return theUnit;
  }
  // Only the translation, in row 3, is filled in; the rest stays as the matrix constructor leaves
  // it, which gives a unit that is level and unturned.
  static UMMatrix At(float inX, float inY, float inZ) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    theTransformation(3, 2) = inZ;
    return theTransformation;
  }

  KDUnitClass* mShip = nullptr;
  KDUnitClass* mSubmarine = nullptr;
  KDPMNaval mNaval;
  KDPMSubmergedNaval mSubmerged;
};

// ------------------------------------------------------------------ heights

TEST_F(KDPMNavalTest, AShipMadeAnywhereStartsOnTheWaterPlane) {
  // Covers three ways of making a unit, with heights asked for below and above the water, since
  // each has to end at 0.
  std::vector<KDComplexUnit*> theShips{
      Keep(mShip->CreateUnitWithTransformation(mOwner, At(12.0f, 6.0f, -0.8f))),  // under water
      Keep(mShip->CreateUnitWithTransformation(mOwner, At(3.0f, 6.0f, 4.0f))),    // over land
      Keep(mShip->CreateUnitAt(mOwner, UMVector3{3.0f, 3.0f, 0.0f}, 0.0f)),       // on the land's ground
      Keep(mShip->CreateUnitAtTile(mOwner, 12, 12, 0.0f))};
  for (size_t i = 0; i < theShips.size(); ++i) {
    ASSERT_NE(theShips[i], nullptr) << i;
    // Compared exactly, because the height is to be set to the plane and not merely brought near
    // it.
    EXPECT_EQ(theShips[i]->GetPosition().z, 0.0f) << i;
  }
  UMVector3 thePoint{12.0f, 6.0f, -3.0f};
  mShip->AdjustPlacementHeight(thePoint);
  EXPECT_EQ(thePoint.z, 0.0f);
}

TEST_F(KDPMNavalTest, ASubmarineStaysAtTheSeaFloorAndAShallowPickGivesTheFloor) {
  KDComplexUnit* theDeep = Keep(mSubmarine->CreateUnitWithTransformation(mOwner, At(12.0f, 6.0f, -4.0f)));
  ASSERT_NE(theDeep, nullptr);
  // The request for -4 is raised to the floor at -1.
  EXPECT_FLOAT_EQ(theDeep->GetPosition().z, kLakeFloor) << "asked below the floor, it is made on it";
  KDComplexUnit* theAtTile = Keep(mSubmarine->CreateUnitAtTile(mOwner, 12, 12, 0.0f));
  ASSERT_NE(theAtTile, nullptr);
  // Only the lower bound is checked, because making a unit at a tile takes no depth from the
  // caller.
  EXPECT_GE(theAtTile->GetPosition().z, kLakeFloor);
  UMVector3 thePick{12.0f, 6.0f, 0.0f};
  // The pick is changed in place. A dive depth of -5 lies under the floor at -1, so -1 is the
  // result; with 0.4 set further down, -0.4 lies above the floor and is used as it is.
  mSubmarine->AdjustTargetPoint(theDeep, thePick);
  EXPECT_FLOAT_EQ(thePick.z, kLakeFloor) << "the dive depth lies under the floor here";
  mSubmarine->mCruiseAltitude = 0.4f;
  mSubmarine->AdjustTargetPoint(theDeep, thePick);
  EXPECT_FLOAT_EQ(thePick.z, -0.4f);
}

TEST_F(KDPMNavalTest, ATravellingSubmarineClimbsToItsClearanceAboveTheFloorAtAFixedRate) {
  // Asked for at -4 but made on the floor at -1, so the boat has to climb from there.
  KDComplexUnit* theBoat = Keep(mSubmarine->CreateUnitWithTransformation(mOwner, At(9.0f, 3.0f, -4.0f)));
  ASSERT_NE(theBoat, nullptr);
  theBoat->mPhysicsAction = kkdpaMove;
  theBoat->AddWaypoint(GE3DPoint{14.0f, 12.0f, 0.0f}, true);
  float theLast = theBoat->GetPosition().z;
  for (int i = 0; i < 60; ++i) {
    mSubmerged.UpdateMotion(theBoat);
    const float theHeight = theBoat->GetPosition().z;
    ASSERT_GE(theHeight, kLakeFloor) << i;
    // Bounds the change of each single tick, so a jump straight to the final height would fail
    // even though the end value were right.
    ASSERT_LE(std::fabs(theHeight - theLast), kkdSubmergedDepthStep + 1e-6f) << i;
    theLast = theHeight;
  }
  // The floor at -1 plus a clearance of 0.2 gives -0.8. Neither the waypoint's height of 0 nor the
  // dive depth of -5 is what it settles at.
  EXPECT_NEAR(theLast, kLakeFloor + 0.2f, 1e-4f);
  EXPECT_GT(theBoat->GetPosition().y, 3.5f) << "and it travelled";
}

TEST_F(KDPMNavalTest, ASeaAnimalsDrawnDepthsStayWithinTheirBounds) {
  // Fixed arguments make the drawn depths the same on each run.
  URandom theRandom(1103515245u, 0x80000000u, 12345u, 77u);
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  struct Case {
    int32_t mClassID;
    float mCeiling;
  };
  // Both classes are of kind 27, so it is the class ID that gives 661 its higher ceiling of -0.1.
  for (const Case& theCase : {Case{661, -0.1f}, Case{1162, -0.6f}}) {
    KDUnitClass* theClass = MakeClass(theCase.mClassID, 27);
    Sail(theClass);
    KDComplexUnit* theAnimal = Keep(theClass->CreateUnitWithTransformation(mOwner, At(9.0f, 2.0f, -0.5f)));
    ASSERT_NE(theAnimal, nullptr);
    for (int32_t k = 0; k < 40; ++k) {
      // The remainders by 6 and by 11 repeat together only after 66 steps, so the 40 points all
      // differ. They stay over the lake, with x from 9 to 14 and y from 2 to 12.
      theAnimal->AddWaypoint(GE3DPoint{9.0f + static_cast<float>(k % 6), 2.0f + static_cast<float>(k % 11), 0.0f}, true);
    }
    theClass->RefinePath(theAnimal);
    for (const KDWaypoint& theWaypoint : theAnimal->mWaypoints) {
      // The waypoints were added at height 0, above both ceilings, so one that RefinePath left
      // alone would fail here.
      EXPECT_LE(theWaypoint.mPoint.z, theCase.mCeiling) << theCase.mClassID;
      EXPECT_GT(theWaypoint.mPoint.z, kLakeFloor + 0.09f - 1e-6f) << theCase.mClassID;
    }
  }
  // theRandom is a local object, so the seam has to drop its pointer before the function ends.
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

// --------------------------------------------------------------------- paths

TEST_F(KDPMNavalTest, TheThinnedPathKeepsFirstLastAndEveryKthPoint) {
  struct Case {
    float mRate;
    int32_t mCount;
    std::vector<float> mKept;  ///< the x of the kept points
  };
  // With 3.0 and 10 points the last, 9, falls on the step and is kept once. With 2.6 the step
  // becomes 3, and the last point, 10, is added after 9. With 0.2 the step is held at 1, so
  // nothing is dropped.
  for (const Case& theCase : {Case{3.0f, 10, {0, 3, 6, 9}}, Case{2.6f, 11, {0, 3, 6, 9, 10}},
                              Case{0.2f, 4, {0, 1, 2, 3}}}) {
    mSubmarine->mExtent[0] = theCase.mRate;
    KDComplexUnit* theBoat = Keep(mSubmarine->CreateUnitWithTransformation(mOwner, At(9.0f, 2.0f, -0.5f)));
    ASSERT_NE(theBoat, nullptr);
    // Each point carries its index as x, so the kept list can be read and compared exactly.
    for (int32_t k = 0; k < theCase.mCount; ++k) theBoat->mWaypoints.push_back(KDWaypoint{GE3DPoint{float(k), 0, 0}});
    mSubmarine->RefinePath(theBoat);
    std::vector<float> theKept;
    for (const KDWaypoint& theWaypoint : theBoat->mWaypoints) theKept.push_back(theWaypoint.mPoint.x);
    EXPECT_EQ(theKept, theCase.mKept) << theCase.mRate;
  }
}

// -------------------------------------------------------------------- bobbing

TEST_F(KDPMNavalTest, AnIdleShipBobsWithItsTwoCyclesAndDipsToItsDraught) {
  mShip->mBobAmplitude = 0.1f;
  mShip->mBobDraught = 0.3f;
  KDComplexUnit* theShip = Keep(mShip->CreateUnitWithTransformation(mOwner, At(12.0f, 6.0f, 0.0f)));
  ASSERT_NE(theShip, nullptr);
  theShip->mPhysicsAction = kkdpaUpdateIfMoving;
  std::vector<float> theRolls, thePitches, theHeights;
  // 240 ticks hold two and a half roll cycles of 96 ticks and six pitch cycles of 40, which leaves
  // 144 and 200 pairs to compare one cycle apart.
  for (int i = 0; i < 240; ++i) {
    mNaval.UpdateMotion(theShip);
    theRolls.push_back(theShip->mBobRoll);
    thePitches.push_back(ShipPitch(theShip));
    theHeights.push_back(theShip->GetPosition().z);
  }
  // 9600 ms and 4000 ms at 100 ms a tick.
  for (size_t k = 0; k + 96 < theRolls.size(); ++k) ASSERT_NEAR(theRolls[k + 96], theRolls[k], 1e-4f) << k;
  for (size_t k = 0; k + 40 < thePitches.size(); ++k) ASSERT_NEAR(thePitches[k + 40], thePitches[k], 1e-4f) << k;
  // The amplitude drives the roll, with a peak of 2.5 * 0.1 = 0.25, while the draught alone sets
  // how deep the hull goes.
  EXPECT_NEAR(*std::max_element(theRolls.begin(), theRolls.end()), 2.5f * 0.1f, 1e-3f);
  EXPECT_NEAR(*std::min_element(theHeights.begin(), theHeights.end()), -0.3f, 1e-3f);
  // Together with the line above: the height swings between 0 and -0.3, so bobbing never lifts the
  // ship over the plane.
  EXPECT_NEAR(*std::max_element(theHeights.begin(), theHeights.end()), 0.0f, 1e-3f);
  EXPECT_NEAR(theShip->GetPosition().x, 12.0f, 1e-5f) << "bobbing moves it nowhere";
}

TEST_F(KDPMNavalTest, AShipTravelsFlatOnTheWaterToItsWaypoint) {
  KDComplexUnit* theShip = Keep(mShip->CreateUnitWithTransformation(mOwner, At(9.0f, 2.0f, 0.0f)));
  ASSERT_NE(theShip, nullptr);
  theShip->mPhysicsAction = kkdpaMove;
  theShip->AddWaypoint(GE3DPoint{13.0f, 10.0f, 0.0f}, true);
  // Ends on arrival or after 200 ticks; the check after the loop tells the two apart.
  for (int i = 0; i < 200 && theShip->mArrivedAtWaypoint == 0; ++i) {
    mNaval.UpdateMotion(theShip);
    ASSERT_EQ(theShip->GetPosition().z, 0.0f) << i;
  }
  EXPECT_EQ(theShip->mArrivedAtWaypoint, 1);
  // Arrival counts within some distance of the waypoint, so only a tile's closeness is asked for.
  EXPECT_LT(std::hypot(theShip->GetPosition().x - 13.0f, theShip->GetPosition().y - 10.0f), 1.0f);
}

// ----------------------------------------------------------------- meetings

/// Two ships whose heading lines cross half a tile ahead of each: one at
/// (10, 5) heading north, the other at (10.5, 5.5) heading west.
struct ShipMeetingCase {
  const char* mName;
  float mRadius, mOtherRadius;
  bool mGivesWay;
};

class KDShipMeeting : public KDPMNavalTest, public ::testing::WithParamInterface<ShipMeetingCase> {};

TEST_P(KDShipMeeting, TheSmallerShipGivesWay) {
  const ShipMeetingCase& c = GetParam();
  KDComplexUnit* theShip = Keep(mShip->CreateUnitWithTransformation(mOwner, At(10.0f, 5.0f, 0.0f)));
  KDComplexUnit* theOther = Keep(mShip->CreateUnitWithTransformation(mOwner, At(10.5f, 5.5f, 0.0f)));
  ASSERT_NE(theShip, nullptr);
  ASSERT_NE(theOther, nullptr);
  theShip->SetTransformation(KDPhysicsModel::MakeTransformation(0.0f, 0.0f, 0.0f, GE3DPoint{10.0f, 5.0f, 0.0f}), true);
  // A positive yaw turns to the left: a quarter turn from north (+y) faces west (-x).
  theOther->SetTransformation(KDPhysicsModel::MakeTransformation(kumHalfPi, 0.0f, 0.0f, GE3DPoint{10.5f, 5.5f, 0.0f}),
                              true);
  // This cached value is what the two ships are compared by, so it is overwritten after creation
  // to let two ships of one class differ in size.
  theShip->mCachedRate = c.mRadius;
  theOther->mCachedRate = c.mOtherRadius;
  mOwner->GetClassUpgrade(mShip->mClassID)->mSpeed = 2.0f;
  theShip->SetCurrentSpeed(1.0f);
  theOther->SetCurrentSpeed(1.0f);
  // The push fields are cleared so that the checks see only what this one call writes.
  theShip->mCollisionPushX = theShip->mCollisionPushY = theOther->mCollisionPushX = theOther->mCollisionPushY = 0.0f;
  // The result is false whichever ship gives way, so the outcome has to be read from the pushes
  // and speeds.
  EXPECT_FALSE(mNaval.CollideLarge(theShip, theOther));
  if (c.mGivesWay) {
    // Pushed back along its own heading and stopped; the other untouched.
    EXPECT_LT(theShip->mCollisionPushY, 0.0f);
    EXPECT_EQ(theShip->mVelocity, 0.0f);
    EXPECT_EQ(theOther->mCollisionPushX, 0.0f);
    EXPECT_EQ(theOther->mVelocity, 1.0f);
  } else {
    // The other is pushed back along its heading (west, so to the east).
    EXPECT_GT(theOther->mCollisionPushX, 0.0f);
    EXPECT_EQ(theShip->mCollisionPushX, 0.0f);
    EXPECT_EQ(theShip->mCollisionPushY, 0.0f);
  }
}

// Equal radii count as not smaller: the ship passed first keeps its way and the other is pushed.
INSTANTIATE_TEST_SUITE_P(Radii, KDShipMeeting,
                         ::testing::Values(ShipMeetingCase{"Smaller", 1.0f, 2.0f, true},
                                           ShipMeetingCase{"Larger", 2.0f, 1.0f, false},
                                           ShipMeetingCase{"Equal", 1.0f, 1.0f, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPMNavalTest, TwoStoppedShipsNudgeAndTheOneThatGaveWayHasWayForFiveSeconds) {
  KDComplexUnit* theSmall = Keep(mShip->CreateUnitWithTransformation(mOwner, At(10.0f, 5.0f, 0.0f)));
  KDComplexUnit* theLarge = Keep(mShip->CreateUnitWithTransformation(mOwner, At(10.5f, 5.5f, 0.0f)));
  ASSERT_NE(theSmall, nullptr);
  ASSERT_NE(theLarge, nullptr);
  theSmall->SetTransformation(KDPhysicsModel::MakeTransformation(0.0f, 0.0f, 0.0f, GE3DPoint{10.0f, 5.0f, 0.0f}), true);
  theLarge->SetTransformation(KDPhysicsModel::MakeTransformation(kumHalfPi, 0.0f, 0.0f, GE3DPoint{10.5f, 5.5f, 0.0f}),
                              true);
  theSmall->mCachedRate = 1.0f;
  theLarge->mCachedRate = 2.0f;
  mOwner->GetClassUpgrade(mShip->mClassID)->mSpeed = 2.0f;
  theSmall->SetCurrentSpeed(0.0f);
  theLarge->SetCurrentSpeed(0.0f);
  // The clock is shared beyond this test, so it is saved here and put back at the end.
  const uint32_t theSavedClock = gSimulationSeam.mGameTime;
  gSimulationSeam.mGameTime = 20000;
  mNaval.CollideLarge(theSmall, theLarge);
  // With no speed on either ship the push is a fixed small nudge on both axes, not one directed
  // back along the heading as for moving ships.
  EXPECT_EQ(theSmall->mCollisionPushX, 0.001f);
  EXPECT_EQ(theSmall->mCollisionPushY, 0.001f);
  // The clock at 20000 plus 5000 ms.
  EXPECT_EQ(theSmall->mYieldUntilTime, 25000u);
  // Until then the larger ship gives way to it.
  theLarge->mCollisionPushX = theLarge->mCollisionPushY = 0.0f;
  gSimulationSeam.mGameTime = 24900;
  // The arguments are swapped: the larger ship now asks, and at 24900 the smaller one's time has
  // not run out. The larger one yields until 24900 + 5000 = 29900.
  mNaval.CollideLarge(theLarge, theSmall);
  EXPECT_EQ(theLarge->mYieldUntilTime, 29900u) << "the larger ship waited its turn";
  // Its own waiting time is cleared, so that only the smaller ship's time limit decides the next
  // call.
  theLarge->mYieldUntilTime = 0;
  // Exactly at the limit, which shows that the end time itself no longer counts as waiting.
  gSimulationSeam.mGameTime = 25000;
  theSmall->mCollisionPushX = theSmall->mCollisionPushY = 0.0f;
  mNaval.CollideLarge(theLarge, theSmall);
  EXPECT_EQ(theLarge->mYieldUntilTime, 0u) << "after 5000 ms the larger ship has way again";
  EXPECT_LT(theSmall->mCollisionPushY, 0.0f) << "and pushes the smaller one back";
  gSimulationSeam.mGameTime = theSavedClock;
}

struct LeapCase {
  const char* mName;
  float mHeight, mWaypointHeight;
  int32_t mWaypoints;
  // Factor on the acceleration; 1 means no leap.
  float mBoost;
};

class KDSeaAnimalLeap : public KDPMNavalTest, public ::testing::WithParamInterface<LeapCase> {};

TEST_P(KDSeaAnimalLeap, SpeedsUpOnlyTowardAWaypointAboveTheWater) {
  const LeapCase& c = GetParam();
  KDUnitClass* theAnimalClass = MakeClass(1168, 27);
  Sail(theAnimalClass);
  KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(theAnimalClass->mClassID);
  theUpgrade.mSpeed = 2.0f;
  KDComplexUnit* theAnimal = Keep(theAnimalClass->CreateUnitWithTransformation(mOwner, At(12.0f, 5.0f, c.mHeight)));
  ASSERT_NE(theAnimal, nullptr);
  // Placed again after creation, so the animal really stands at the case's height, even above the
  // water.
  theAnimal->SetPosition(GE3DPoint{12.0f, 5.0f, c.mHeight}, false);
  theAnimal->AddWaypoint(GE3DPoint{12.0f, 9.0f, c.mWaypointHeight}, true);
  // Starts at 1 because the first waypoint is already added; mWaypoints is the total.
  for (int32_t i = 1; i < c.mWaypoints; ++i) theAnimal->AddWaypoint(GE3DPoint{12.0f, 13.0f, -0.5f}, false);
  EXPECT_NEAR(KDPMSeaAnimal::GetLeapBoost(theAnimal), c.mBoost, 1e-5f);
  // Near its top speed and far from the end of its path, it accelerates.
  theAnimal->SetCurrentSpeed(1.95f);
  KDPMSeaAnimal theModel;
  const float theSpeed = theModel.ComputeSpeed(theAnimal, 8.0f, 0.0f);
  if (c.mBoost > 1.0f) {
    EXPECT_NEAR(theSpeed, 1.95f + 1.0f * c.mBoost * 0.1f, 1e-4f) << "beyond its top speed of 2";
  } else {
    EXPECT_LE(theSpeed, 2.0f);
  }
}

// The last three cases each fail one condition: a second waypoint, an animal not yet above the
// water, and a next waypoint above it. A height of exactly 0 still counts as not out.
INSTANTIATE_TEST_SUITE_P(Heights, KDSeaAnimalLeap,
                         ::testing::Values(LeapCase{"DeepBelowAHighWaypoint", -0.8f, 1.0f, 2, 2.0f * 1.15f * 1.8f},
                                           LeapCase{"JustUnderALowWaypoint", 0.0f, 0.2f, 2, 2.0f},
                                           LeapCase{"OnlyOneWaypoint", -0.8f, 1.0f, 1, 1.0f},
                                           LeapCase{"AlreadyOut", 0.5f, 1.0f, 2, 1.0f},
                                           LeapCase{"WaypointUnderWater", -0.8f, -0.2f, 2, 1.0f}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// -------------------------------------------------------------------- sinking

TEST_F(KDPMNavalTest, WrecksFifteenIdsApartShareAPitchAndThirteenApartARoll) {
  struct Case {
    uint32_t mOffset;
    bool mSamePitch, mSameRoll;
  };
  // IDs 40 and 55 both leave 10 when divided by 15 but 1 and 3 when divided by 13. IDs 40 and 53
  // both leave 1 by 13 but 10 and 8 by 15. So each pair shares one angle and differs in the other.
  for (const Case& theCase : {Case{15, true, false}, Case{13, false, true}}) {
    // Kept afloat, each wreck turns to its own posture and stays there.
    mShip->mSettleRate = 0.0f;
    std::vector<KDComplexUnit*> theWrecks;
    for (const uint32_t theID : {40u, 40u + theCase.mOffset}) {
      KDComplexUnit* theWreck = Keep(mShip->CreateUnitWithTransformation(mOwner, At(12.0f, 6.0f, 0.0f)));
      ASSERT_NE(theWreck, nullptr);
      // The posture follows from the unit's ID, so it is overwritten before the first update.
      theWreck->mUnitID = theID;
      theWreck->mModelScale = 1.0f;
      theWreck->mHitPoints = 0;
      theWreck->mPhysicsAction = kkdpaDeath;
      theWrecks.push_back(theWreck);
    }
    // 12 seconds at 100 ms a tick, time for each wreck to finish turning before the angles are
    // compared.
    for (int i = 0; i < 120; ++i) {
      for (KDComplexUnit* theWreck : theWrecks) mNaval.UpdateMotion(theWreck);
    }
    const float thePitchA = ShipPitch(theWrecks[0]), thePitchB = ShipPitch(theWrecks[1]);
    const float theRollA = theWrecks[0]->mAppearanceOrientation.mRoll;
    const float theRollB = theWrecks[1]->mAppearanceOrientation.mRoll;
    // Comparing the two truth values also demands that the angles differ where they should not
    // match.
    EXPECT_EQ(std::fabs(thePitchA - thePitchB) < 1e-5f, theCase.mSamePitch) << theCase.mOffset;
    EXPECT_EQ(std::fabs(theRollA - theRollB) < 1e-5f, theCase.mSameRoll) << theCase.mOffset;
  }
}

TEST_F(KDPMNavalTest, ASinkingWreckLevelsOnceItsBoxIsUnderByItsShare) {
  // The share of the box height is 5 % for ships, 10 % for submarines; the
  // box is 1 high and stands level at the start.
  struct Case {
    bool mSubmarine;
    float mBelowLine;  ///< how far the box top starts under the sinking line
    bool mSunk;
  };
  for (const Case& theCase : {Case{false, 0.01f, true}, Case{false, -0.01f, false}, Case{true, 0.01f, true},
                              Case{true, -0.01f, false}}) {
    KDUnitClass* theClass = theCase.mSubmarine ? mSubmarine : mShip;
    // The submerged model is used through a reference to KDPMNaval, so one loop serves both kinds
    // of wreck.
    KDPMNaval& theModel = theCase.mSubmarine ? mSubmerged : mNaval;
    const float theShare = theCase.mSubmarine ? 0.1f : 0.05f;
    KDComplexUnit* theWreck = Keep(theClass->CreateUnitWithTransformation(mOwner, At(12.0f, 6.0f, 0.0f)));
    ASSERT_NE(theWreck, nullptr);
    theWreck->mUnitID = 3;  // a posture with its nose down
    theWreck->mHitPoints = 0;
    theWreck->mPhysicsAction = kkdpaDeath;
    theWreck->mModelScale = 1.0f;
    // The wreck's tile, or none when it is not entered on the map.
    const float theElevation = theWreck->mTile != nullptr ? theWreck->mTile->GetElevation() : 0.0f;
    // With an elevation of 0, a ship starts at -1.06 or -1.04. Its box top is then at -0.06 or
    // -0.04, just under or just over the line at -0.05. For a submarine the line is at -0.1 and
    // the tops at -0.11 and -0.09.
    theWreck->SetTransformation(At(12.0f, 6.0f, theElevation - theShare - 1.0f - theCase.mBelowLine), false);
    // It stays at that height, so that only the line decides.
    theClass->mSettleRate = 0.0f;
    for (int i = 0; i < 20; ++i) theModel.UpdateMotion(theWreck);
    EXPECT_EQ(theWreck->mSunk, theCase.mSunk ? 1 : 0) << theCase.mSubmarine << " " << theCase.mBelowLine;
    if (theCase.mSunk) {
      EXPECT_LT(std::fabs(ShipPitch(theWreck)), 1e-3f) << "under the line it lies level";
    } else {
      // Unit ID 3 was chosen for a clear nose-down angle; an ID with a nearly level posture could
      // not tell the two outcomes apart.
      EXPECT_LT(ShipPitch(theWreck), -0.05f) << "above it, it noses down to its posture";
    }
  }
}

}  // namespace
