// Impulses on complex units: the push and the turn they give, the guards
// against a push without direction or mass, renewed force objects, the
// turning impulse on water, a thrown unit settling, and the search for
// collision partners as units move between tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/physics/KDPhysicsModelFixture.h"

namespace {

// Reports flight for whatever unit it is asked about, even null, since IsFlying never looks at its
// argument. A test can so have a flier without giving the unit a movement model or any height.
class KDFlyingProbeClass : public KDUnitClass {
 public:
  explicit KDFlyingProbeClass(const KDRecord& inRecord) : KDUnitClass(false, inRecord, KDMovementModelType::kNone) {}
  bool IsFlying(const KDUnit*) override { return true; }
};

// The tests share one class object, mClass, so a test that wants another mass or extent writes it
// there before it makes its units. Impulse tests read the resulting velocities straight from the
// unit; partner tests read its neighbour list.
class KDComplexUnitImpulses : public KDPhysicsModelFixture {
 protected:
  // The base set-up has to run first, because the map and the class values are laid on top of what
  // it prepares.
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    MakeMap(24);
    mClass->mMass = 100.0f;
    mClass->mExtent = {1.0f, 2.0f, 1.0f, 0.0f, 0.0f};
    mClass->mRecordFloat236 = 1.0f;  // drawn at scale 1: the model box is the extents
  }
  void TearDown() override {
    // Several tests end with force objects still attached, so they are cleared here while the
    // units in mUnits still exist, before the base fixture tears down.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearForceObjects();
    KDPhysicsModelFixture::TearDown();
  }
  /// A unit of the class listed on its tile, where the partner search
  /// meets it.
  KDComplexUnit* MakeListed(KDUnitClass* inClass, float inX, float inY) {
    // The unit is made first, since its tile and position are needed afterwards. A unit with no
    // tile is still returned, but is listed nowhere, so a search over tiles cannot meet it.
    KDComplexUnit* theUnit = MakeUnit(inClass, inX, inY);
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    if (theUnit->mTile != nullptr) theUnit->mTile->AddUnit(theUnit);
    return theUnit;
  }
  static bool Finite(const GEVector& inV) {
    return std::isfinite(inV.x) && std::isfinite(inV.y) && std::isfinite(inV.z);
  }
  // Looks in one direction only. A pairing that must hold on both sides takes two calls with the
  // units swapped.
  static bool HasPartner(const KDComplexUnit* inUnit, const KDComplexUnit* inOther) {
    const auto& theList = inUnit->mCollisionNeighbours;
    return std::find(theList.begin(), theList.end(), inOther) != theList.end();
  }
};

TEST_F(KDComplexUnitImpulses, AForceAlongTheLeverOfAUnitAtRestDoublesIntoItsVelocity) {
  // r parallel to the force: r x n = 0, so k = 0 and J = 2 |F| / m.
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  const GE3DPoint theAim = theUnit->GetAimPoint();
  const GEVector theForce{3.0f, 0.0f, 0.0f};
  // The point lies one unit west of the aim point, so lever and force both run along x and nothing
  // goes into a turn: 3 on x comes out as 6. The four zeros name no force objects, hence the count
  // of 0 at the end.
  theUnit->ApplyImpulse(theForce, 0.0f, GE3DPoint{theAim.x - 1.0f, theAim.y, theAim.z}, 0, 0, 0, 0, false, false);
  EXPECT_FLOAT_EQ(theUnit->mForcePositionVelocity.x, 6.0f);
  EXPECT_FLOAT_EQ(theUnit->mForcePositionVelocity.y, 0.0f);
  EXPECT_FLOAT_EQ(theUnit->mForcePositionVelocity.z, 0.0f);
  EXPECT_EQ(theUnit->mForceRotationVelocity, GEVector{});
  EXPECT_EQ(theUnit->GetForceObjectCount(), 0u);
}

TEST_F(KDComplexUnitImpulses, AForceOffTheCentreTurnsTheUnitAboutTheAxisOfTheLever) {
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  const GE3DPoint theAim = theUnit->GetAimPoint();
  // Pushed along +x at a point above the centre: it turns about +y.
  theUnit->ApplyImpulse(GEVector{1.0f, 0.0f, 0.0f}, 0.0f, GE3DPoint{theAim.x, theAim.y, theAim.z + 0.5f}, 0, 0, 0, 0,
                        false, false);
  EXPECT_GT(theUnit->mForcePositionVelocity.x, 0.0f);
  EXPECT_LT(theUnit->mForcePositionVelocity.x, 2.0f);  // part of the push goes into the turn
  EXPECT_GT(theUnit->mForceRotationVelocity.y, 0.0f);
  EXPECT_FLOAT_EQ(theUnit->mForceRotationVelocity.x, 0.0f);
  EXPECT_FLOAT_EQ(theUnit->mForceRotationVelocity.z, 0.0f);
}

// Each case takes away one input, the force, the mass or the extents, and keeps ordinary values
// for the other two, so a failure points to one guard.
struct KDDegenerateImpulse {
  const char* mName;
  GEVector mForce;
  float mMass;
  std::array<float, 5> mExtent;
};

class KDComplexUnitDegenerateImpulses : public KDComplexUnitImpulses,
                                        public ::testing::WithParamInterface<KDDegenerateImpulse> {};

TEST_P(KDComplexUnitDegenerateImpulses, ChangeNoVelocityAndStillAttachTheForces) {
  const KDDegenerateImpulse& theCase = GetParam();
  // Mass and extents go into the class before the unit is made, so that anything worked out at
  // creation already sees the case's values.
  mClass->mMass = theCase.mMass;
  mClass->mExtent = theCase.mExtent;
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  const GE3DPoint theAim = theUnit->GetAimPoint();
  // The point is off the centre on all three axes. For the force (1, 0, 0.5) the lever (0.3, -0.2,
  // 0.4) gives r x F = (-0.1, 0.25, 0.2), so in the cases with a force a zero turn cannot come
  // from the geometry.
  theUnit->ApplyImpulse(theCase.mForce, 0.0f, GE3DPoint{theAim.x + 0.3f, theAim.y - 0.2f, theAim.z + 0.4f},
                        KDPForceObject::kGravity, 0, 0, 0, false, true);
  EXPECT_TRUE(Finite(theUnit->mForcePositionVelocity));
  EXPECT_TRUE(Finite(theUnit->mForceRotationVelocity));
  EXPECT_EQ(theUnit->mForceRotationVelocity, GEVector{});
  // A unit without extents is left out here: it must not turn, but its push only has to be finite.
  if (theCase.mForce == GEVector{} || theCase.mMass == 0.0f) EXPECT_EQ(theUnit->mForcePositionVelocity, GEVector{});
  EXPECT_EQ(theUnit->GetForceObjectCount(), 1u);
  // A division by a zero mass or extent would show up in this matrix as an infinity or a NaN, even
  // where the velocities look right.
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(theUnit->mInertiaTransformation(r, c)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDComplexUnitDegenerateImpulses,
    ::testing::Values(KDDegenerateImpulse{"NoForce", GEVector{}, 100.0f, {1.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
                      KDDegenerateImpulse{"NoMass", GEVector{1.0f, 0.0f, 0.5f}, 0.0f, {1.0f, 2.0f, 1.0f, 0.0f, 0.0f}},
                      KDDegenerateImpulse{"NoExtent", GEVector{1.0f, 0.0f, 0.5f}, 100.0f, {}}),
    [](const ::testing::TestParamInfo<KDDegenerateImpulse>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDComplexUnitImpulses, AForceObjectTheUnitHasIsRenewedNotDoubled) {
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  const GE3DPoint theAim = theUnit->GetAimPoint();
  theUnit->ApplyImpulse(GEVector{0.0f, 0.0f, 1.0f}, 0.0f, theAim, KDPForceObject::kGravity, KDPForceObject::kDrag, 0,
                        0, false, false);
  // Gravity is the first force named, so it is at the front. The pointer is kept to prove later
  // that the same object was renewed and not replaced by a new one.
  KDPForceObject* theGravity = theUnit->mForceObjects.front();
  theGravity->Initialize(KDPForceObject::kGravity, 800, 9.81f, 0.0f, 0.0f, 0.0f);
  theUnit->mModelTransformation(3, 2) = 1.0f;
  mModel.ApplyForces(theUnit);
  // Some life must be used up first, otherwise the final comparison of remaining life and lifetime
  // would hold without any renewal.
  ASSERT_LT(theGravity->GetRemainingLife(), theGravity->GetLifeTime());
  // Only gravity is named this time. The count stays at 2 because gravity is not added again and
  // the drag object is kept.
  theUnit->ApplyImpulse(GEVector{0.0f, 0.0f, 1.0f}, 0.0f, theAim, KDPForceObject::kGravity, 0, 0, 0, false, false);
  EXPECT_EQ(theUnit->GetForceObjectCount(), 2u);
  EXPECT_EQ(theUnit->mForceObjects.front(), theGravity);
  EXPECT_EQ(theGravity->GetRemainingLife(), theGravity->GetLifeTime());
}

TEST_F(KDComplexUnitImpulses, ATurningImpulseTurnsALandUnitButNotAWaterUnit) {
  KDComplexUnit* theLand = MakeLandUnit(6.0f, 6.0f);
  KDUnitClass* theBoatClass = MakeClass(41, 5);
  theBoatClass->mMass = 100.0f;
  // The boat gets the land unit's mass, extents and drawing scale, so those cannot account for the
  // different answer; the movement domain is what sets it apart.
  theBoatClass->mExtent = mClass->mExtent;
  theBoatClass->mMovementDomain = kkdmdWater;
  theBoatClass->mRecordFloat236 = 1.0f;
  KDComplexUnit* theBoat = MakeUnit(theBoatClass, 9.0f, 9.0f);
  for (KDComplexUnit* theUnit : {theLand, theBoat}) {
    const GE3DPoint theAim = theUnit->GetAimPoint();
    // The lever (0, 0.8, 0) and the force (0, 0, 0.6) give r x F = (0.48, 0, 0), a turn about x.
    // Both units receive the same impulse, and neither may gain any velocity from it.
    const GEVector theAnswer = theUnit->ApplyTurningImpulse(
        GEVector{0.0f, 0.0f, 0.6f}, 0.0f, GE3DPoint{theAim.x, theAim.y + 0.8f, theAim.z}, 0, 0, 0, 0, false);
    EXPECT_EQ(theAnswer, GEVector{});
    EXPECT_EQ(theUnit->mForcePositionVelocity, GEVector{});
  }
  EXPECT_NE(theLand->mForceRotationVelocity, GEVector{});
  EXPECT_EQ(theBoat->mForceRotationVelocity, GEVector{});
}

TEST_F(KDComplexUnitImpulses, AThrownUnitIsHeldThenSettlesAndActsAgain) {
  KDComplexUnit* theUnit = MakeLandUnit(6.0f, 6.0f);
  const GE3DPoint theAim = theUnit->GetAimPoint();
  // The push acts at the aim point itself, so there is no lever. Four different force objects are
  // named, which accounts for the count of 4 below.
  theUnit->ApplyImpulse(GEVector{50.0f, 0.0f, 200.0f}, 0.0f, theAim, KDPForceObject::kGravity,
                        KDPForceObject::kTerrainFriction, KDPForceObject::kDrag, KDPForceObject::kGroundStraightening,
                        true, true);
  EXPECT_TRUE(theUnit->IsUnderForceControl());
  EXPECT_EQ(theUnit->mCanAct, 0);
  EXPECT_EQ(theUnit->mPhysicsAction, 6);
  EXPECT_EQ(theUnit->mImmobilized, 1);
  EXPECT_EQ(theUnit->GetForceObjectCount(), 4u);
  float theHighest = 0.0f;
  int32_t theTicks = 0;
  // The unit has settled when its last force object is gone. The limit of 2000 ticks makes a unit
  // that never settles fail the count check below instead of hanging the test.
  for (; theTicks < 2000 && theUnit->GetForceObjectCount() > 0; ++theTicks) {
    mModel.ApplyForces(theUnit);
    theHighest = std::max(theHighest, theUnit->GetPosition().z);
  }
  EXPECT_GT(theHighest, 0.5f);
  EXPECT_GT(theUnit->GetPosition().x, 6.0f);
  EXPECT_EQ(theUnit->GetForceObjectCount(), 0u);
  // Force control and the ban on acting must both end with the last force object, or the unit
  // would stay frozen after landing.
  EXPECT_FALSE(theUnit->IsUnderForceControl());
  EXPECT_EQ(theUnit->mCanAct, 1);
  EXPECT_NEAR(theUnit->GetPosition().z, 0.0f, 1e-4f);
}

struct KDScanCase {
  float mRate;
  int32_t mNearestMissed;  ///< the first tile east of the unit that is not scanned
};

class KDCollisionScan : public KDComplexUnitImpulses, public ::testing::WithParamInterface<KDScanCase> {};

TEST_P(KDCollisionScan, ReachesTheTilesTheClassRateGives) {
  mClass->mExtent[0] = GetParam().mRate;
  KDComplexUnit* theUnit = MakeListed(mClass, 10.0f, 10.0f);
  // The two others stand on either side of the edge of the scan: for rate 0.4 on tiles 11 and 12,
  // for rate 1 on tiles 12 and 13.
  KDComplexUnit* theInside = MakeListed(mClass, static_cast<float>(GetParam().mNearestMissed - 1), 10.0f);
  KDComplexUnit* theOutside = MakeListed(mClass, static_cast<float>(GetParam().mNearestMissed), 10.0f);
  // Partners found while the units were being made are dropped, so the checks see only what the
  // explicit search finds.
  theUnit->DropCollisionPartners();
  theUnit->FindCollisionPartners();
  EXPECT_TRUE(HasPartner(theUnit, theInside));
  // Only theUnit searched, so this entry shows that one search writes the pair into both lists.
  EXPECT_TRUE(HasPartner(theInside, theUnit));
  EXPECT_FALSE(HasPartner(theUnit, theOutside));
}

// Rate 0.4: h = 0.5, w = 1.25, tiles 9..11. Rate 1: scaled to 2.5, h = 1.25,
// w = 2, tiles 8..12.
INSTANTIATE_TEST_SUITE_P(Rates, KDCollisionScan, ::testing::Values(KDScanCase{0.4f, 12}, KDScanCase{1.0f, 13}));

TEST_F(KDComplexUnitImpulses, FliersPairOnlyWithFliers) {
  KDFlyingProbeClass* theFlierClass =
      MakeClassWith(42, 5, "", [](const KDRecord& inRecord) { return new KDFlyingProbeClass(inRecord); });
  KDComplexUnit* theWalker = MakeListed(mClass, 10.0f, 10.0f);
  KDComplexUnit* theFlier = MakeListed(theFlierClass, 10.0f, 11.0f);
  KDComplexUnit* theOtherFlier = MakeListed(theFlierClass, 11.0f, 10.0f);
  // All three lists start empty, so no pair left from creation can hide a wrong result. The walker
  // is one tile from theFlier while the other flier is diagonal to it, so distance does not
  // explain the missing pair.
  for (KDComplexUnit* theUnit : {theWalker, theFlier, theOtherFlier}) theUnit->DropCollisionPartners();
  theFlier->FindCollisionPartners();
  theWalker->FindCollisionPartners();
  EXPECT_TRUE(HasPartner(theFlier, theOtherFlier));
  EXPECT_FALSE(HasPartner(theFlier, theWalker));
  EXPECT_FALSE(HasPartner(theWalker, theFlier));
  EXPECT_FALSE(HasPartner(theWalker, theOtherFlier));
}

TEST_F(KDComplexUnitImpulses, MovingOntoAnotherTileRenewsThePartnersAndLeavingTheWorldDropsThem) {
  KDComplexUnit* theWalker = MakeLandUnit(4.0f, 10.0f);
  KDComplexUnit* theStander = MakeListed(mClass, 10.0f, 10.0f);
  theWalker->DropCollisionPartners();
  theStander->DropCollisionPartners();
  // No search is called here: the move from tile 4 to tile 9 must start it by itself. The stander
  // on tile 10 is then one tile away.
  theWalker->SetPosition(GE3DPoint{9.0f, 10.0f, 0.0f}, true);
  EXPECT_TRUE(HasPartner(theWalker, theStander));
  EXPECT_TRUE(HasPartner(theStander, theWalker));
  // Within the tile: the partners stay as they are.
  theWalker->SetPosition(GE3DPoint{9.2f, 10.1f, 0.0f}, true);
  EXPECT_EQ(theWalker->mCollisionNeighbours.size(), 1u);
  // Six tiles apart is out of reach, and the stander must forget the walker too, although it did
  // not move itself.
  theWalker->SetPosition(GE3DPoint{4.0f, 10.0f, 0.0f}, true);
  EXPECT_TRUE(theWalker->mCollisionNeighbours.empty());
  EXPECT_FALSE(HasPartner(theStander, theWalker));
  theWalker->SetPosition(GE3DPoint{9.0f, 10.0f, 0.0f}, true);
  // The pair has to exist again before Invalidate, or the last check would pass with nothing to
  // drop.
  ASSERT_TRUE(HasPartner(theStander, theWalker));
  theWalker->Invalidate();
  EXPECT_FALSE(HasPartner(theStander, theWalker));
}

}  // namespace
