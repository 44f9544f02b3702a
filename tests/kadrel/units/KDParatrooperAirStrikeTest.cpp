// The paratrooper air strike: the formation's slots and the strikes a
// building refuses (charge, its own point, no point at all).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDParatrooperAirStrike.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

float Distance(const GE3DPoint& inA, const GE3DPoint& inB) { return std::hypot(inA.x - inB.x, inA.y - inB.y); }

TEST(KDAirStrikeSlots, SevenAircraftFlyInTwoRowsOfFiveAndTwo) {
  const GE3DPoint theEntry{-5.0f, 10.0f, 0.0f};
  const GE3DPoint theOutward{-1.0f, 0.0f, 0.0f};
  std::vector<GE3DPoint> theSlots;
  KDGetAirStrikeSlots(theEntry, theOutward, 7, theSlots);
  ASSERT_EQ(theSlots.size(), 7u);
  // The first row: the entry point, then 1.2 and 2.4 back along the two
  // lines at +-60 degrees from the way out.
  EXPECT_EQ(theSlots[0].x, theEntry.x);
  EXPECT_EQ(theSlots[0].y, theEntry.y);
  const float theFirstRow[] = {1.2f, 1.2f, 2.4f, 2.4f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(Distance(theSlots[1 + k], theEntry), theFirstRow[k], 1e-4f) << k;
  EXPECT_NEAR(theSlots[1].y, theEntry.y - (theSlots[2].y - theEntry.y), 1e-4f);  // mirrored
  EXPECT_LT(theSlots[1].x, theEntry.x);  // both lines lead away from the map
  // The second row: its centre 3 further out, one aircraft 1.2 from it.
  const GE3DPoint theSecond{theEntry.x - 3.0f, theEntry.y, 0.0f};
  EXPECT_NEAR(Distance(theSlots[5], theSecond), 0.0f, 1e-5f);
  EXPECT_NEAR(Distance(theSlots[6], theSecond), 1.2f, 1e-4f);
  KDGetAirStrikeSlots(theEntry, theOutward, 5, theSlots);
  EXPECT_EQ(theSlots.size(), 5u);
}

class KDParatrooperAirStrikeTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    KDUnitClass* theClass = MakeClass(500, 2, "Family = 2\n");
    theClass->mContainerValues.mSpecialAbility.mPowerCost = 100;
    theClass->mContainerValues.mSpecialAbility.mPowerCount = 7;
    theClass->mUnitSetBits.Reset(kkdAirStrikeLauncherSet + 1);
    theClass->mUnitSetBits.Set(kkdAirStrikeLauncherSet, true);
    ASSERT_TRUE(theClass->IsBuilding());
    mBuilding = MakePlaced(theClass, 10, 16);
    mBuilding->mIsComplete = 1;
    // The aircraft exist, so that a refusal is the building's.
    gUnitClasses[kkdAirStrikeClassID] = MakeClass(kkdAirStrikeClassID, 3);
  }
  void TearDown() override {
    // The aircraft the strikes made leave their owner, which holds them.
    for (KDComplexUnit* theUnit : mUnits) {
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kkdAirStrikeClassID) {
        mOwner->ScheduleUnitRemoval(theUnit, true);
      }
    }
    mOwner->RemoveScheduledUnits();
    gUnitClasses[kkdAirStrikeClassID] = nullptr;
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    KDTargetSearchFixture::TearDown();
  }
  KDComplexUnit* mBuilding = nullptr;
};

/// Launches at inTarget and answers the centre of the aircraft's aims (the
/// formation's shape is moved onto the target it flies at).
GE3DPoint LaunchAndFindAimCentre(KDPlayer& ioOwner, KDComplexUnit* ioBuilding, const GE3DPoint& inTarget,
                                 std::vector<KDComplexUnit*>& ioUnits) {
  ioBuilding->SetPowerCharge(150);
  EXPECT_TRUE(KDLaunchParatrooperAirStrike(ioOwner, ioBuilding, inTarget));
  EXPECT_EQ(ioBuilding->mPowerCharge, 50);
  // The strike put its aircraft into the world at once; the fixture takes
  // them over to release them with its own units.
  float theMinX = 1e9f, theMaxX = -1e9f, theMinY = 1e9f, theMaxY = -1e9f;
  int32_t thePlanes = 0;
  for (RTSUnit* theUnit = ioOwner.GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    KDComplexUnit* const thePlane = KDComplexOf(static_cast<KDUnit*>(theUnit));
    if (thePlane == nullptr || thePlane->mUnitClass->mClassID != kkdAirStrikeClassID) continue;
    thePlane->Reference();
    ioUnits.push_back(thePlane);
    ++thePlanes;
    const KDUnitGoal* theGoal = thePlane->mCurrentGoal;
    if (theGoal == nullptr || theGoal->mGoalType != kkdugtAttackGround) continue;
    GE3DPoint theAim;
    theGoal->GetTargetPoint(theAim);
    theMinX = std::min(theMinX, theAim.x);
    theMaxX = std::max(theMaxX, theAim.x);
    theMinY = std::min(theMinY, theAim.y);
    theMaxY = std::max(theMaxY, theAim.y);
    // They come in from beyond the map behind the building.
    EXPECT_LT(thePlane->GetPosition().x, 0.0f);
  }
  EXPECT_EQ(thePlanes, 7);
  return GE3DPoint{(theMinX + theMaxX) * 0.5f, (theMinY + theMaxY) * 0.5f, 0.0f};
}

TEST_F(KDParatrooperAirStrikeTest, AChargedBuildingSendsItsAircraftAtTheTarget) {
  const GE3DPoint theCentre = LaunchAndFindAimCentre(*mOwner, mBuilding, GE3DPoint{16.0f, 16.0f, 0.0f}, mUnits);
  EXPECT_NEAR(theCentre.x, 16.0f, 1e-3f);
  EXPECT_NEAR(theCentre.y, 16.0f, 1e-3f);
}

TEST_F(KDParatrooperAirStrikeTest, ATargetNearTheEdgeBeyondIsMovedBackTowardsTheBuilding) {
  // The line leaves the map at 32, 4 tiles beyond 28: the target comes
  // back a tile at a time until the run-out is over 10, to 21.
  const GE3DPoint theCentre = LaunchAndFindAimCentre(*mOwner, mBuilding, GE3DPoint{28.0f, 16.0f, 0.0f}, mUnits);
  EXPECT_NEAR(theCentre.x, 21.0f, 1e-3f);
  EXPECT_NEAR(theCentre.y, 16.0f, 1e-3f);
}

TEST_F(KDParatrooperAirStrikeTest, RefusedStrikesLaunchNothingAndKeepTheCharge) {
  struct Case {
    const char* mName;
    int32_t mCharge;
    GE3DPoint mTarget;
  };
  const float theNaN = std::numeric_limits<float>::quiet_NaN();
  const float theInfinity = std::numeric_limits<float>::infinity();
  const Case theCases[] = {
      {"charge below the cost", 99, GE3DPoint{20.0f, 16.0f, 0.0f}},
      {"a target on the building", 100, mBuilding->GetPosition()},
      {"a target that is no number", 100, GE3DPoint{theNaN, 16.0f, 0.0f}},
      {"a target at infinity", 150, GE3DPoint{theInfinity, 16.0f, 0.0f}},
  };
  for (const Case& c : theCases) {
    SCOPED_TRACE(c.mName);
    mBuilding->SetPowerCharge(c.mCharge);
    EXPECT_FALSE(KDLaunchParatrooperAirStrike(*mOwner, mBuilding, c.mTarget));
    EXPECT_EQ(mBuilding->mPowerCharge, c.mCharge);
  }
}

}  // namespace
