// The aircraft movement models: the circling turn limit, bank and flare,
// crashes over water and land, a flying animal's free flight, a carrier
// plane whose airfield has no deck, and the helicopter's hover, push and
// fall.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDCountingEffects.h"
#include "kadrel/physics/KDPMAirAnimal.h"
#include "kadrel/physics/KDPMAirplane.h"
#include "kadrel/physics/KDPMHelicopter.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "rts/map/RTSTile.h"

namespace {

// Flies planes, animals and helicopters by calling UpdateMotion on their movement model in a loop,
// then checks position, turn rates, shown tilt and the effects started. No game runs around the
// model, so orders, actions and waypoints are whatever the test has set. A test usually makes a
// map, sets the class's limits with Limits, places a unit with Flyer, and then changes its action,
// speed or path. Effects go to a counting service that the fixture installs globally for the
// length of each test.
constexpr int32_t kWaterTerrain = kRTSTerrainWater;

class KDPMAircraftTest : public KDPhysicsModelFixture {
 protected:
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    mPlaneClass = MakeClass(1132, 3);
    mPlaneClass->mCruiseAltitude = 4.0f;
    mPlaneClass->mMaxBankAngle = 0.6f;
    mAnimalClass = MakeClass(1133, 28);
    mAnimalClass->mCruiseAltitude = 3.0f;
    mHelicopterClass = MakeClass(1134, 7);
    mHelicopterClass->mCruiseAltitude = 2.0f;
    mHelicopterClass->mSettleRate = 2.0f;
    mHelicopterClass->mMovementDomain = kkdmdAir;
    mHelicopterClass->mExtent[0] = 1.0f;
    // The global points at a member of this fixture, so TearDown must clear it before the fixture
    // is gone.
    gUnitEffectService = &mEffects;
  }
  void TearDown() override {
    gUnitEffectService = nullptr;
    KDPhysicsModelFixture::TearDown();
  }
  /// A unit of the class at the point facing +y, with the limits of the
  /// class's upgrade.
  KDComplexUnit* Flyer(KDUnitClass* inClass, float inX, float inY, float inZ) {
    KDComplexUnit* theUnit = MakeUnit(inClass, inX, inY);
    UMMatrix theTransformation;
    theTransformation(3, 0) = inX;
    // Only the translation is written, which leaves the unit facing +y.
    theTransformation(3, 1) = inY;
    theTransformation(3, 2) = inZ;
    theUnit->SetTransformation(theTransformation, true);
    // The stored angles are kept apart from the matrix, so they are set to zero here to agree with
    // it.
    theUnit->mOrientation = KDOrientation{};
    // Moving is only the starting action; tests of hovering and crashing replace it after this
    // call.
    theUnit->mPhysicsAction = kkdpaMove;
    return theUnit;
  }
  // Changes the owner's upgrade for the class, so the limits hold for each of the owner's units of
  // that class. Both accelerations must be other than 0, because their inverses are stored beside
  // them and have to match.
  void Limits(KDUnitClass* inClass, float inAcceleration, float inAngularAcceleration, float inMaxAngularVelocity,
              float inSpeed) {
    KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(inClass->mClassID);
    theUpgrade.mAcceleration = inAcceleration;
    theUpgrade.mAngularAcceleration = inAngularAcceleration;
    theUpgrade.mMaxAngularVelocity = inMaxAngularVelocity;
    theUpgrade.mSpeed = inSpeed;
    theUpgrade.mInverseAcceleration = 1.0f / inAcceleration;
    theUpgrade.mInverseAngularAcceleration = 1.0f / inAngularAcceleration;
  }

  KDUnitClass* mPlaneClass = nullptr;
  KDUnitClass* mAnimalClass = nullptr;
  KDUnitClass* mHelicopterClass = nullptr;
  KDPMAirplane mAirplane;
  KDPMAirAnimal mAnimal;
  KDPMHelicopter mHelicopter;
  KDCountingEffects mEffects;
};

struct KDCircleCase {
  const char* mName;
  int32_t mAction;
  // In these cases 0 turns toward decreasing yaw and 1 toward increasing yaw.
  int32_t mOrder;
  float mMaxAngularVelocity;
  float mExpectedRate;  ///< the rate the turn settles at (signed)
};

class KDPMCircling : public KDPMAircraftTest, public ::testing::WithParamInterface<KDCircleCase> {};

TEST_P(KDPMCircling, TheTurnRateStaysWithinItsLimit) {
  const KDCircleCase& theCase = GetParam();
  MakeMap(64);
  Limits(mPlaneClass, 1.0f, 2.0f, theCase.mMaxAngularVelocity, 1.0f);
  KDComplexUnit* thePlane = Flyer(mPlaneClass, 32.0f, 32.0f, 4.0f);
  // The plane starts at its cruise height, so any change of height would come from the turn
  // itself.
  thePlane->mCruiseAltitude = 4.0f;
  thePlane->mActionID = theCase.mAction;
  thePlane->mPhysicsOrder = theCase.mOrder;
  float theHighest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    mAirplane.UpdateMotion(thePlane);
    // The highest rate is kept because the last one alone would hide a turn that overshot its
    // limit and then came back.
    theHighest = std::max(theHighest, std::fabs(thePlane->mAngularVelocity.mYaw));
  }
  EXPECT_NEAR(thePlane->mAngularVelocity.mYaw, theCase.mExpectedRate, 1e-5f);
  EXPECT_LE(theHighest, std::fabs(theCase.mExpectedRate) + 1e-5f);
  EXPECT_NEAR(thePlane->GetPosition().z, 4.0f, 1e-3f) << "a circling plane holds its height";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, KDPMCircling,
    ::testing::Values(KDCircleCase{"DecreasingYawAtTwentyDegrees", 1008, 0, 1.0f, -KDPMAirplane::kCirclingRateLimit},
                      KDCircleCase{"IncreasingYawAtTwentyDegrees", 1008, 1, 1.0f, KDPMAirplane::kCirclingRateLimit},
                      KDCircleCase{"SlowClassKeepsItsOwnRate", 1008, 1, 0.2f, 0.2f},
                      KDCircleCase{"FacingTheEnemyTurnsAtTheClassRate", 2012, 0, 1.0f, -1.0f}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPMAircraftTest, BankStartsAtATenthOfTheTurnRateAndFlareRaisesTheNose) {
  Limits(mPlaneClass, 1.0f, 1.0f, 0.5f, 1.0f);
  KDComplexUnit* thePlane = Flyer(mPlaneClass, 5.0f, 5.0f, 3.0f);
  struct Case {
    float mRate;
    float mBank;
  };
  // The rate is taken as a share of the class's 0.5, the first tenth is dropped and the rest is
  // stretched back to the full range. For 0.3 the share is 0.6, less 0.1 is 0.5, times 1.111 is
  // 0.556, times the greatest bank of 0.6 is about 0.333. At 0.05 nothing is left, and the sign
  // follows the turn.
  for (const Case& theCase : {Case{0.0f, 0.0f}, Case{0.05f, 0.0f}, Case{-0.05f, 0.0f}, Case{0.5f, 0.6f},
                              Case{-0.5f, -0.6f}, Case{0.3f, 0.5f * 1.1111112f * 0.6f}}) {
    EXPECT_NEAR(mAirplane.GetBankAngle(thePlane, theCase.mRate), theCase.mBank, 1e-5f) << theCase.mRate;
  }
  for (const int32_t theAction : {1012, 1013}) {
    thePlane->mActionID = theAction;
    // In these two actions a nose-down pitch is shown as nose-up, but by no more than 15 degrees:
    // -0.1 becomes 0.1, while -0.5 stops at 0.2618. A pitch that is already up is shown unchanged,
    // even beyond that bound.
    EXPECT_NEAR(mAirplane.GetAppearancePitch(thePlane, -0.5f), 0.2617994f, 1e-6f);
    EXPECT_NEAR(mAirplane.GetAppearancePitch(thePlane, -0.1f), 0.1f, 1e-6f);
    EXPECT_EQ(mAirplane.GetAppearancePitch(thePlane, 0.3f), 0.3f);
  }
  // For another action the pitch passes through as it is.
  thePlane->mActionID = 1008;
  EXPECT_EQ(mAirplane.GetAppearancePitch(thePlane, -0.5f), -0.5f);
}

TEST_F(KDPMAircraftTest, ADescendingPlaneShowsItsNoseUpWhileItSinks) {
  MakeMap(64);
  Limits(mPlaneClass, 1.0f, 1.0f, 0.5f, 1.0f);
  KDComplexUnit* thePlane = Flyer(mPlaneClass, 32.0f, 20.0f, 6.0f);
  thePlane->SetCurrentSpeed(1.0f);
  thePlane->mActionID = 1012;
  thePlane->mFlightTime = 0;
  // The way down falls 5 over a distance of 10, about 27 degrees, which is steep enough for the
  // shown pitch to reach its bound of 15 degrees.
  thePlane->AddWaypoint(GE3DPoint{32.0f, 30.0f, 1.0f}, false);
  for (int i = 0; i < 60; ++i) mAirplane.UpdateMotion(thePlane);
  EXPECT_LT(thePlane->GetPosition().z, 5.5f) << "it sinks along its path";
  // Row 1 of the matrix is the unit's forward axis; the height part of that unit vector is the
  // sine of the pitch.
  const float theShownPitch = std::asin(thePlane->mModelTransformation(1, 2));
  EXPECT_NEAR(theShownPitch, 0.2617994f, 0.01f) << "the nose shows 15 degrees up";
}

struct KDCrashCase {
  const char* mName;
  bool mOverWater;
  int32_t mSplashes;
};

class KDPMCrash : public KDPMAircraftTest, public ::testing::WithParamInterface<KDCrashCase> {};

TEST_P(KDPMCrash, ACrashStartsItsEffectsOnceAndStops) {
  const KDCrashCase& theCase = GetParam();
  MakeMap(32);
  if (theCase.mOverWater) {
    for (int32_t x = 0; x < mMap->GetTilesPerSide(); ++x) {
      for (int32_t y = 0; y < mMap->GetTilesPerSide(); ++y) {
        RTSTile* theTile = mMap->GetTile(x, y);
        if (theTile == nullptr) continue;
        theTile->SetTerrainType(kWaterTerrain, x, y, *mMap);
        // Puts the ground below the water surface at height 0, so the plane meets water before it
        // meets land.
        theTile->SetElevation(-1.0f);
      }
    }
  }
  Limits(mPlaneClass, 1.0f, 1.0f, 0.5f, 1.0f);
  KDComplexUnit* thePlane = Flyer(mPlaneClass, 16.0f, 16.0f, 1.0f);
  thePlane->SetCurrentSpeed(1.0f);
  // Flyer has set the unit moving, so the change to the death action must follow it.
  thePlane->mPhysicsAction = kkdpaDeath;
  // The loop is long enough to run on well after the impact from height 1, so a count of 1 also
  // shows that later updates do not start the effects again.
  for (int i = 0; i < 400; ++i) mAirplane.UpdateMotion(thePlane);
  EXPECT_EQ(mEffects.mStarted[121], 1);
  // Effect 121 belongs to both crashes, while effect 5 starts only over water.
  EXPECT_EQ(mEffects.mStarted[5], theCase.mSplashes);
  EXPECT_EQ(thePlane->mVelocity, 0.0f) << "the wreck stops";
  EXPECT_LE(thePlane->GetPosition().z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Grounds, KDPMCrash,
                         ::testing::Values(KDCrashCase{"Land", false, 0}, KDCrashCase{"Water", true, 1}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPMAircraftTest, AFlyingAnimalWithoutAPathFliesStraightAtItsClassHeight) {
  MakeMap(64);
  Limits(mAnimalClass, 1.0f, 1.0f, 0.5f, 1.0f);
  KDComplexUnit* theAnimal = Flyer(mAnimalClass, 32.0f, 10.0f, 1.0f);
  // No waypoint is added, so the course comes from the heading alone, and the climb from 1 to 3
  // comes from the class's cruise height.
  for (int i = 0; i < 150; ++i) mAnimal.UpdateMotion(theAnimal);
  const GE3DPoint thePosition = theAnimal->GetPosition();
  EXPECT_NEAR(thePosition.x, 32.0f, 1e-3f) << "it keeps its heading";
  EXPECT_GT(thePosition.y, 20.0f);
  EXPECT_NEAR(thePosition.z, 3.0f, 0.05f);
  // The test never sets the unit's own cruise altitude; it must have taken on the value of its
  // class.
  EXPECT_EQ(theAnimal->mCruiseAltitude, 3.0f);
}

TEST_F(KDPMAircraftTest, AnAirfieldWithoutADeckNeverCarriesItsPlane) {
  MakeMap(32);
  mPlaneClass->mContainerValues.mAirTrafficIndex = 2;
  KDComplexUnit* theCarrier = Flyer(mClass, 10.0f, 10.0f, 0.0f);
  KDComplexUnit* thePlane = Flyer(mPlaneClass, 10.0f, 10.0f, 1.0f);
  thePlane->mLandingAirfield = theCarrier;
  thePlane->mActionID = 1002;
  thePlane->mClearanceGranted = 1;
  thePlane->mStoredRoll = 0.25f;
  thePlane->AddWaypoint(GE3DPoint{10.0f, 12.0f, 1.0f}, false);
  GE3DPoint theStart, theEnd;
  // False means there is no deck, yet the height of the end point is still written.
  EXPECT_FALSE(KDPMAirplane::GetDeckPoints(theCarrier, theStart, theEnd));
  EXPECT_EQ(theEnd.z, 1.0f);
  // Calls the coasting step by itself. The plane has clearance and a waypoint ahead, but without a
  // deck it must stay at its place and only take its stored roll back.
  mAirplane.CoastStep(thePlane);
  EXPECT_EQ(thePlane->mOrientation.mRoll, 0.25f) << "only the roll comes back";
  EXPECT_EQ(thePlane->GetPosition().x, 10.0f);
  EXPECT_EQ(thePlane->GetPosition().y, 10.0f);
}

// ------------------------------------------------------------- helicopter

TEST_F(KDPMAircraftTest, AHoveringHelicopterSettlesLevelAtItsHeight) {
  MakeMap(32);
  Limits(mHelicopterClass, 1.0f, 1.0f, 0.5f, 1.0f);
  KDComplexUnit* theHelicopter = Flyer(mHelicopterClass, 10.0f, 10.0f, 3.0f);
  theHelicopter->mPhysicsAction = kkdpaCoast;
  // Only the shown orientation is tilted. It has to come back to exactly 0, not merely close to
  // it, as the checks below compare for equality.
  theHelicopter->mAppearanceOrientation = KDOrientation{0.0f, 0.2f, -0.3f};
  for (int i = 0; i < 100; ++i) mHelicopter.UpdateMotion(theHelicopter);
  EXPECT_NEAR(theHelicopter->GetPosition().z, 2.0f, 1e-4f);
  EXPECT_EQ(theHelicopter->mAppearanceOrientation.mPitch, 0.0f);
  EXPECT_EQ(theHelicopter->mAppearanceOrientation.mRoll, 0.0f);
}

TEST_F(KDPMAircraftTest, AHelicopterDivingTowardTheGroundPullsUpWithoutGoingUnderIt) {
  MakeMap(32);
  Limits(mHelicopterClass, 1.0f, 1.0f, 0.5f, 2.0f);
  KDComplexUnit* theHelicopter = Flyer(mHelicopterClass, 10.0f, 10.0f, 0.4f);
  // Nose well down at speed: the pitch turns up at half a radian a second.
  theHelicopter->mOrientation = KDOrientation{0.0f, -1.2f, 0.0f};
  theHelicopter->SetCurrentSpeed(2.0f);
  theHelicopter->AddWaypoint(GE3DPoint{10.0f, 25.0f, 2.0f}, false);
  float theLowest = theHelicopter->GetPosition().z;
  for (int i = 0; i < 200; ++i) {
    mHelicopter.UpdateMotion(theHelicopter);
    // Taken after each update, as a short dip under the ground would not show in the final
    // position.
    theLowest = std::min(theLowest, theHelicopter->GetPosition().z);
  }
  EXPECT_GE(theLowest, 0.0f) << "never under the ground";
  EXPECT_GT(theHelicopter->GetPosition().y, 12.0f) << "flew on along the ground toward its waypoint";
  EXPECT_GT(theHelicopter->GetPosition().z, 1.0f) << "and climbed back toward its height";
}

TEST_F(KDPMAircraftTest, OverlappingHelicoptersArePushedApartWithinTheirLimit) {
  MakeMap(32);
  mHelicopterClass->mTerrainPassable[3] = 1;
  Limits(mHelicopterClass, 1.0f, 1.0f, 0.5f, 1.0f);
  KDComplexUnit* theFirst = Flyer(mHelicopterClass, 10.0f, 10.0f, 2.0f);
  // The two stand 0.3 apart along x, well within the class's extent of 1, so they overlap from the
  // start.
  KDComplexUnit* theSecond = Flyer(mHelicopterClass, 10.3f, 10.0f, 2.0f);
  for (KDComplexUnit* theUnit : {theFirst, theSecond}) theUnit->mPhysicsAction = kkdpaCoast;
  const float dt = KDPhysicsModel::GetTiming().mGameSecondsPerTick;
  // For a positive tick length this comes to 0.005 per update, whatever that length is. Over 20
  // updates each helicopter can move at most about 0.1.
  const float theLimit = std::max(0.005f / dt, 0.0f) * dt;
  float theGap = 0.3f;
  for (int i = 0; i < 20; ++i) {
    // Both positions are taken before either model runs, so each step is measured over one full
    // round of updates.
    const GE3DPoint a = theFirst->GetPosition(), b = theSecond->GetPosition();
    mHelicopter.UpdateMotion(theFirst);
    mHelicopter.UpdateMotion(theSecond);
    EXPECT_LE(std::fabs(theFirst->GetPosition().x - a.x), theLimit + 1e-6f);
    EXPECT_LE(std::fabs(theSecond->GetPosition().x - b.x), theLimit + 1e-6f);
  }
  theGap = theSecond->GetPosition().x - theFirst->GetPosition().x;
  EXPECT_GT(theGap, 0.3f) << "they drift apart";
}

TEST_F(KDPMAircraftTest, AFallingHelicopterSpinsFasterAndCrashes) {
  MakeMap(32);
  Limits(mHelicopterClass, 1.0f, 1.0f, 0.5f, 1.0f);
  KDComplexUnit* theHelicopter = Flyer(mHelicopterClass, 10.0f, 10.0f, 0.5f);
  theHelicopter->mPhysicsAction = kkdpaDeath;
  float theRate = 0.0f;
  for (int i = 0; i < 400; ++i) {
    mHelicopter.UpdateMotion(theHelicopter);
    if (theHelicopter->GetPosition().z > 0.0f) {
      // The spin runs toward negative yaw, so faster means lower. The rate must drop with each
      // update in the air, the first time from 0.
      EXPECT_LT(theHelicopter->mAngularVelocity.mYaw, theRate);
      theRate = theHelicopter->mAngularVelocity.mYaw;
    }
    // However long the fall lasts, the pitch rate is held at or above minus half pi.
    EXPECT_GE(theHelicopter->mAngularVelocity.mPitch, -kumHalfPi);
  }
  EXPECT_EQ(mEffects.mStarted[121], 1);
  EXPECT_LT(theHelicopter->GetPosition().z, 0.0f);
  EXPECT_EQ(theHelicopter->mVelocity, 0.0f);
  KDUnitConditionFunction theFinished = mHelicopterClass->GetConditionFunction(6000);
  ASSERT_NE(theFinished, nullptr);
  // The class's condition 6000 must report the fallen unit as finished once it lies below the
  // ground.
  EXPECT_TRUE(theFinished(theHelicopter, nullptr)) << "the ground is above the wreck";
}

}  // namespace
