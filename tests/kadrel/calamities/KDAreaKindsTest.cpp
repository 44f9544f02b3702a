// The area kinds: the one-time area of effect's starts, collections,
// target tests, radii and its single apply; the continuous area's pulses
// and membership; the artillery barrage; the apply-area-effect aura.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCCApplyAreaEffect.h"
#include "kadrel/calamities/KDCCArtilleryBarage.h"
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSWindSystem.h"
#include "tests/kadrel/calamities/KDCalamityKindFixture.h"

namespace {

// Feeds small hand-built records to the area calamity classes and drives the resulting calamities
// through Start, Update and Finish, mostly by direct calls; the barrage tests go through the
// manager's cast and tick instead. Time is passed in by each Update, so a test picks the exact
// moment an effect applies, pulses or ends. The fixtures for the continuous area, the barrage and
// the aura derive from this one and add their own setup. Some of that setup writes to globals
// (unit class table, wind, zones, area-effect templates), which outlive a test and must be put
// back before the base TearDown runs.
class KDAreaKindsTest : public KDCalamityKindFixture {
 protected:
  KDCCOneTimeAreaOfEffect& OneTime(const KDRecord& inRecord) {
    return *KDAddTestCalamityClass<KDCCOneTimeAreaOfEffect>(Manager(), inRecord);
  }
  static int32_t UnitID(const KDUnit* inUnit) { return static_cast<int32_t>(inUnit->mUnitID); }
};

// Ten shots do not fit a 3 x 3 grid, so sixteen points are expected. The square of radius 8 around
// (16, 16) runs from 8 to 24, and its side of 16 split in four gives cells of 4. The shot count
// itself stays 10.
TEST_F(KDAreaKindsTest, ABarrageOfTenShotsOverRadiusEightAimsAtSixteenCellsOfFour) {
  KDRecord theRecord = Record(58, 17, 1000);
  SetParameter(theRecord, 0, 10.0f);
  SetParameter(theRecord, 2, 8.0f);
  KDCCOneTimeAreaOfEffect& theClass = OneTime(theRecord);
  std::vector<GE3DPoint> thePoints;
  theClass.CollectBarragePoints(GE3DPoint{16.0f, 16.0f, 0.0f}, thePoints);
  ASSERT_EQ(thePoints.size(), 16u);
  EXPECT_EQ(theClass.GetBarrageShots(), 10.0f);
  std::set<std::pair<int, int>> theCells;
  for (const GE3DPoint& thePoint : thePoints) {
    // Subtracting 8, the low edge of the square, and dividing by 4 turns a coordinate into a cell
    // index: x = 13 gives 1.25 and so cell 1. floor keeps a point just below the edge at -1, where
    // a plain cast would round it to 0 and hide it.
    theCells.insert({static_cast<int>(std::floor((thePoint.x - 8.0f) / 4.0f)),
                     static_cast<int>(std::floor((thePoint.y - 8.0f) / 4.0f))});
  }
  // A set drops duplicates, so sixteen entries from sixteen points mean that no two points share a
  // cell.
  EXPECT_EQ(theCells.size(), 16u) << "one point in each 4 x 4 cell";
  // Pairs sort by x first, so the first and last entries give the lowest and highest x index.
  EXPECT_GE(theCells.begin()->first, 0);
  EXPECT_LE(theCells.rbegin()->first, 3);
  // Every cell off the map: the whole barrage falls on the target.
  theClass.CollectBarragePoints(GE3DPoint{-40.0f, -40.0f, 0.0f}, thePoints);
  // The vector still held the sixteen points of the first call, so a size of 1 also shows that
  // CollectBarragePoints empties its output before filling it.
  ASSERT_EQ(thePoints.size(), 1u);
  EXPECT_EQ(thePoints[0].x, -40.0f);
}

TEST_F(KDAreaKindsTest, RadiiAndSquaresOfARecordStayWithinAMap) {
  // One value per way a float can go wrong: not a number, infinite, negative, and finite but far
  // larger than a map.
  for (const float theRadius : {NAN, INFINITY, -3.0f, 1.0e9f}) {
    KDRecord theRecord = Record(17, 17, 1000);
    SetParameter(theRecord, 2, theRadius);
    // Doubling 1 << 30 already overflows int32_t, so a square's width must not be computed from
    // this value before it is clamped.
    SetInteger(theRecord, 0, 1 << 30);
    KDCCOneTimeAreaOfEffect theClass;
    theClass.InitFromDatabaseRecord(theRecord);
    EXPECT_TRUE(std::isfinite(theClass.GetAreaRadius())) << theRadius;
    EXPECT_LE(theClass.mSquareHalfSize, 256u) << theRadius;
    // A comparison with NaN is false, so these two bounds also fail for a radius that was left as
    // NaN.
    EXPECT_GE(theClass.mRadius, 0.0f) << theRadius;
    EXPECT_LE(theClass.mRadius, 256.0f) << theRadius;
  }
}

TEST_F(KDAreaKindsTest, AShotValueThatIsNoCountFiresNothingAndAHugeOneIsBounded) {
  for (const float theValue : {NAN, INFINITY, -5.0f, 1.0e9f}) {
    KDRecord theRecord = Record(58, 17, 1000);
    SetParameter(theRecord, 0, theValue);
    SetParameter(theRecord, 2, 8.0f);
    // This instance is initialised directly and not added to the manager, so each pass starts from
    // a fresh class.
    KDCCOneTimeAreaOfEffect theClass;
    theClass.InitFromDatabaseRecord(theRecord);
    const float theShots = theClass.GetBarrageShots();
    EXPECT_TRUE(std::isfinite(theShots)) << theValue;
    EXPECT_LE(theShots, 4096.0f) << theValue;
    std::vector<GE3DPoint> thePoints;
    theClass.CollectBarragePoints(GE3DPoint{16.0f, 16.0f, 0.0f}, thePoints);
    // 64 x 64 is 4096, the same number as the shot limit: the largest permitted count fills a
    // square grid of 64 cells a side.
    EXPECT_LE(thePoints.size(), 64u * 64u) << theValue;
  }
}

// The bonus follows a quarter sine wave over the duration: factor = 1 + 0.5 * sin(elapsed /
// duration * pi / 2). With a duration of 8000, the apply at 2000 gives sin(0.3927), a factor of
// about 1.19, and the end at 8000 gives the full 1.5.
TEST_F(KDAreaKindsTest, TheSpeedRampAppliesAtAQuarterReachesHalfAndIsTakenBack) {
  KDRecord theRecord = Record(65, 17, 8000, 1);
  SetParameter(theRecord, 2, 3.0f);
  KDCCOneTimeAreaOfEffect& theClass = OneTime(theRecord);
  EXPECT_EQ(theClass.mApplyDelay, 2000);
  KDComplexUnit* theCaster = MakeKnown(10, 10);
  // The target point is the caster's own tile, so the caster lies inside the area and is the unit
  // whose speed is watched.
  KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, theCaster);
  ASSERT_TRUE(theClass.Start(theCalamity));
  // The state bit belongs to the whole run: Start sets it long before the speed changes, and
  // Finish clears it.
  EXPECT_TRUE(theCaster->TestStateBit(6));
  // One unit of time short of the apply delay, so neither the applied flag nor the speed may have
  // moved yet. The next call adds the missing 1 and lands exactly on 2000.
  theClass.Update(theCalamity, 1999.0f);
  EXPECT_EQ(theCalamity.mBool2, 0);
  EXPECT_FLOAT_EQ(theCaster->mMoveSpeedFactorA, 1.0f);
  theClass.Update(theCalamity, 1.0f);
  EXPECT_EQ(theCalamity.mBool2, 1);
  EXPECT_TRUE(Holds(theCalamity, theCaster)) << "relation 1: the caster's own units";
  EXPECT_NEAR(theCaster->mMoveSpeedFactorA, 1.0f + 0.5f * std::sin(0.25f * 1.5707964f), 1e-5f);
  theClass.Update(theCalamity, 6000.0f);
  EXPECT_NEAR(theCaster->mMoveSpeedFactorA, 1.5f, 1e-5f);
  theClass.Finish(theCalamity);
  // Finish takes back the bonus in force at that moment. The tolerance leaves room for rounding,
  // since the factor was changed in several steps.
  EXPECT_NEAR(theCaster->mMoveSpeedFactorA, 1.0f, 1e-5f);
  EXPECT_FALSE(theCaster->TestStateBit(6));
}

// With a duration of 0 there is no elapsed / duration fraction to feed the ramp, so the bonus goes
// straight to its end value of 1.5 and must not become NaN.
TEST_F(KDAreaKindsTest, ASpeedRampOfNoDurationGivesTheWholeBonus) {
  KDCCOneTimeAreaOfEffect& theClass = OneTime(Record(65, 17, 0, 1));
  KDComplexUnit* theCaster = MakeKnown(10, 10);
  KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, theCaster);
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 40.0f);
  EXPECT_NEAR(theCaster->mMoveSpeedFactorA, 1.5f, 1e-5f);
}

// The refusal comes from Start returning false, before any Update. Other types, such as 17 in the
// relation test below, do start without a caster.
TEST_F(KDAreaKindsTest, APowerThatNeedsItsCasterIsRefusedWithoutOne) {
  for (const int32_t theType : {58, 65, 69, 79, 81, 83, 103}) {
    KDCCOneTimeAreaOfEffect& theClass = OneTime(Record(theType, 17, 1000));
    KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, nullptr);
    EXPECT_FALSE(theClass.Start(theCalamity)) << theType;
  }
}

TEST_F(KDAreaKindsTest, AStrikeOnATargetThatTakesNoDamageEnds) {
  KDCCOneTimeAreaOfEffect& theClass = OneTime(Record(43, 17, 1000, 1));
  KDComplexUnit* theCaster = MakeKnown(10, 10);
  KDComplexUnit* theTarget = MakeKnown(11, 10);
  // The flag makes the unit immune to damage, so a strike cannot bring its hit points down. Start
  // must still return true.
  theTarget->mIsDisabled = 1;
  const int32_t theHitPoints = theTarget->mHitPoints;
  KDCalamity& theCalamity = AtPoint(theClass, 11.0f, 10.0f, theCaster);
  theCalamity.SetTargetUnit(theTarget);
  EXPECT_TRUE(theClass.Start(theCalamity));
  EXPECT_EQ(theTarget->mHitPoints, theHitPoints);
  // A target that does take damage is struck down.
  KDComplexUnit* theOther = MakeKnown(12, 10);
  KDCalamity& theSecond = AtPoint(theClass, 12.0f, 10.0f, theCaster);
  theSecond.SetTargetUnit(theOther);
  // No Update follows: type 43 deals its strike inside Start, and the hit points are already at or
  // below zero when it returns.
  EXPECT_TRUE(theClass.Start(theSecond));
  EXPECT_LE(theOther->mHitPoints, 0);
}

/// What a one-time effect leaves on a unit it caught.
struct KDCaughtState {
  uint8_t mImmobilized;
  int32_t mCounterB;
  uint8_t mSpurred;
  float mReloadRate;
  int32_t mCount;
  float mAttackFactor;
  float mSpeed;
  // Taken from state bit 21 of the unit, not from a field of its own.
  bool mBoosted;
  int32_t mStates;
  // Floats are compared exactly, so an effect has to restore reload rate, attack and speed to the
  // very same values, not to nearly the same. The defaulted operator also supplies the != that
  // EXPECT_NE uses.
  bool operator==(const KDCaughtState&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when a comparison fails;
// otherwise it would dump raw bytes. The int{} conversions make the uint8_t fields print as
// numbers instead of characters.
void PrintTo(const KDCaughtState& inState, std::ostream* outStream) {
  *outStream << "{held " << int{inState.mImmobilized} << ", counter B " << inState.mCounterB << ", spurred "
             << int{inState.mSpurred} << ", reload rate " << inState.mReloadRate << ", count " << inState.mCount
             << ", attack " << inState.mAttackFactor << ", speed " << inState.mSpeed << ", boosted " << inState.mBoosted
             << ", states " << inState.mStates << "}";
}

// The values are matched to the fields by position. Attack factor and speed are neighbouring
// floats, so swapping them would still compile; change this list and the struct together.
KDCaughtState CaughtState(const KDComplexUnit& inUnit) {
  return KDCaughtState{inUnit.mImmobilized,       inUnit.mCalamityCounterB, inUnit.mSpurredByExample,
                       inUnit.mCombatState.mReloadRate, inUnit.mCalamityCount, inUnit.mAttackFactor,
                       inUnit.mMoveSpeedFactorA,  inUnit.TestStateBit(21),    inUnit.mCalamityStates};
}

// One row of the table below: which type is cast, whom it may affect, and which unit is compared
// before and after.
struct KDEndingCase {
  int32_t mType;
  int32_t mRelation;  ///< 1: the caster's own units, 3: its enemies
  bool mCasterCaught; ///< the caster itself is the unit caught
};

class KDOneTimeEndings : public KDAreaKindsTest, public ::testing::WithParamInterface<KDEndingCase> {};

// Whatever a one-time effect did to the units it caught (held, spurred,
// weakened, boosted) is undone when it runs out, so the units fight on as
// before.
TEST_P(KDOneTimeEndings, TheEndGivesTheCaughtUnitsBackAsTheyWere) {
  const KDEndingCase& theCase = GetParam();
  KDRecord theRecord = Record(theCase.mType, 17, 1000, theCase.mRelation);
  // One record serves all the types in the table: every parameter and integer that one of them may
  // need is filled in, and a type is free to ignore the rest.
  SetParameter(theRecord, 0, 0.5f);
  SetParameter(theRecord, 2, 3.0f);
  SetParameter(theRecord, 3, 0.25f);
  SetInteger(theRecord, 0, 3);
  SetInteger(theRecord, 1, 50);
  KDCCOneTimeAreaOfEffect& theClass = OneTime(theRecord);
  KDComplexUnit* const theCaster = MakeKnown(4, 4);
  // When the caster is the unit caught it stays at (4, 4), about 8.5 from the target point and
  // well outside the radius of 3. Type 73 therefore has to reach it as the caster and not by its
  // position.
  KDComplexUnit* const theCaught = theCase.mCasterCaught ? theCaster : MakeKnown(10, 11, theCase.mRelation == 1 ? mOwner : mEnemy);
  KDComplexUnit* const theTarget = MakeKnown(10, 10, mEnemy);
  // The snapshot has to come before Start, because an effect may already take hold there.
  const KDCaughtState theBefore = CaughtState(*theCaught);
  KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, theCaster);
  // Type 12 is aimed at the very unit it should catch; the other types are aimed at a separate
  // enemy standing on the target point.
  theCalamity.SetTargetUnit(theCase.mType == 12 ? theCaught : theTarget);
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 40.0f);
  ASSERT_TRUE(Holds(theCalamity, theCaught));
  // Without this check the comparison at the end would also pass for an effect that never did
  // anything.
  EXPECT_NE(CaughtState(*theCaught), theBefore) << "the effect took hold";
  // 40 of the 1000 are already spent, so the tenth step of 100 passes the duration, at 1040. The
  // loop has no other exit: a class that never reports the end would hang the test here.
  while (theClass.Update(theCalamity, 100.0f) != kkdCalamityFinished) {
  }
  theClass.Finish(theCalamity);
  EXPECT_EQ(CaughtState(*theCaught), theBefore);
  EXPECT_EQ(HelperOf(theCalamity), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByType, KDOneTimeEndings,
                         ::testing::Values(KDEndingCase{12, 3, false}, KDEndingCase{43, 1, false},
                                           KDEndingCase{73, 1, true}, KDEndingCase{98, 3, false}));

// One type and the units it should gather. The corner unit tells the shapes apart: at (12, 12) it
// is 2 away on each axis but about 2.83 in a straight line.
struct KDAreaCollectionCase {
  int32_t mType;
  bool mTakesCentre;
  bool mTakesCorner;  ///< (12, 12): inside the square of 2, outside the circle
};

class KDAreaCollections : public KDAreaKindsTest, public ::testing::WithParamInterface<KDAreaCollectionCase> {};

TEST_P(KDAreaCollections, TheTypeChoosesTheShapeAndTheUnits) {
  const KDAreaCollectionCase& theCase = GetParam();
  KDCCOneTimeAreaOfEffect& theClass = OneTime(Record(theCase.mType, 17, 1000));
  KDComplexUnit* theCentre = MakeKnown(10, 10, mEnemy);
  KDComplexUnit* theCorner = MakeKnown(12, 12, mEnemy);
  // A third unit, 5 tiles away and outside either shape. No name is kept for it; the size check at
  // the end catches it if it is gathered.
  MakeKnown(15, 10, mEnemy);
  std::vector<KDUnit*> theUnits;
  // The collection is called on its own, without a cast, and the radius of 2 is passed in rather
  // than read from the record.
  theClass.CollectAreaUnits(GE3DPoint{10.0f, 10.0f, 0.0f}, 2.0f, theUnits);
  const auto Has = [&theUnits](const KDUnit* inUnit) {
    return std::find(theUnits.begin(), theUnits.end(), inUnit) != theUnits.end();
  };
  EXPECT_EQ(Has(theCentre), theCase.mTakesCentre);
  EXPECT_EQ(Has(theCorner), theCase.mTakesCorner);
  // The exact count rules out both the far unit and a unit listed twice.
  EXPECT_EQ(theUnits.size(), (theCase.mTakesCentre ? 1u : 0u) + (theCase.mTakesCorner ? 1u : 0u));
}

// Types 6 and 107 gather a circle, 17 and 55 a square. Types 41, 68 and 106 gather nothing, not
// even the unit at the centre.
INSTANTIATE_TEST_SUITE_P(ByType, KDAreaCollections,
                         ::testing::Values(KDAreaCollectionCase{6, true, false}, KDAreaCollectionCase{107, true, false},
                                           KDAreaCollectionCase{17, true, true}, KDAreaCollectionCase{55, true, true},
                                           KDAreaCollectionCase{41, false, false}, KDAreaCollectionCase{68, false, false},
                                           KDAreaCollectionCase{106, false, false}));

TEST_F(KDAreaKindsTest, TheApplyKeepsToTheRelationAndTheTargetSet) {
  KDRecord theRecord = Record(17, 17, 1000, 3);
  SetInteger(theRecord, 0, 2);
  KDCCOneTimeAreaOfEffect& theClass = OneTime(theRecord);
  KDComplexUnit* theFoe = MakeKnown(10, 10, mEnemy);
  KDComplexUnit* theFriend = MakeKnown(11, 10, mOwner);
  // This unit is hostile and close enough, so being of a class outside the target set is the one
  // reason left to pass it over.
  KDUnitClass* theOutsider = MakeFighter(301, 2, 0);
  KDComplexUnit* theOther = MakePlaced(theOutsider, 10, 11, mEnemy);
  KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, nullptr);
  // Start succeeds without a caster for type 17, so whether a unit is hostile must be judged by
  // the calamity's own player.
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 10.0f);
  EXPECT_TRUE(Holds(theCalamity, theFoe));
  EXPECT_FALSE(Holds(theCalamity, theFriend)) << "relation 3: hostile players only";
  EXPECT_FALSE(Holds(theCalamity, theOther)) << "outside the target set";
  // Applied once: a foe arriving later is left alone.
  KDComplexUnit* theLate = MakeKnown(9, 10, mEnemy);
  theClass.Update(theCalamity, 10.0f);
  EXPECT_FALSE(Holds(theCalamity, theLate));
}

// One cast from (16, 16) at a tile on the same row, so the distance is simply mTileX - 16.
struct KDAreaTargetCase {
  int32_t mType;
  int32_t mTileX;
  int32_t mTarget;  ///< 0 none, 1 a living foe, 2 a dead foe, 3 a living own unit
  bool mValid;
};

class KDAreaTargets : public KDAreaKindsTest, public ::testing::WithParamInterface<KDAreaTargetCase> {};

TEST_P(KDAreaTargets, TheTypeDecidesWhatIsAValidTarget) {
  const KDAreaTargetCase& theCase = GetParam();
  KDRecord theRecord = Record(theCase.mType, 17, 1000);
  // The limits differ on purpose, 5 for the integer, 4 for the parameter and 6 for the cast range,
  // so that a result shows which of them a type obeys.
  SetInteger(theRecord, 0, 5);
  SetParameter(theRecord, 0, 4.0f);
  theRecord.SetFloat(KDCalamityLayout::kCastRange.mOffset, 6.0f);
  KDCCOneTimeAreaOfEffect& theClass = OneTime(theRecord);
  KDComplexUnit* theCaster = MakeKnown(16, 16);
  KDComplexUnit* theTarget = nullptr;
  if (theCase.mTarget == 1 || theCase.mTarget == 2) theTarget = MakeKnown(theCase.mTileX, 16, mEnemy);
  if (theCase.mTarget == 3) theTarget = MakeKnown(theCase.mTileX, 16, mOwner);
  // The unit is killed only after it has been placed, so it still stands on the tile when the
  // target test sees it.
  if (theCase.mTarget == 2) theTarget->mHitPoints = 0;
  EXPECT_EQ(theClass.IsValidTargetTile(theCaster, theTarget, theCase.mTileX, 16), theCase.mValid);
}

// Type 82 accepts a distance of 3 and refuses 5, which fits parameter 0 (4) and not the cast range
// (6). Type 83 accepts 5 and refuses 7, which fits the cast range. Type 6 wants a living unit,
// type 43 refuses the foe but takes the caster's own unit, and types 17 and 2 need no unit at all.
INSTANTIATE_TEST_SUITE_P(
    ByType, KDAreaTargets,
    ::testing::Values(KDAreaTargetCase{6, 18, 1, true}, KDAreaTargetCase{6, 18, 2, false}, KDAreaTargetCase{6, 18, 0, false},
                      KDAreaTargetCase{43, 18, 3, true}, KDAreaTargetCase{43, 18, 1, false},
                      KDAreaTargetCase{82, 19, 1, true}, KDAreaTargetCase{82, 21, 1, false},
                      KDAreaTargetCase{83, 21, 0, true}, KDAreaTargetCase{83, 23, 0, false},
                      KDAreaTargetCase{17, 16, 0, true}, KDAreaTargetCase{17, 1, 0, false}, KDAreaTargetCase{2, 16, 0, true}));

struct KDAreaRadiusCase {
  int32_t mType;
  float mRadius;
  bool mRelation;
};

class KDAreaRadii : public KDAreaKindsTest, public ::testing::WithParamInterface<KDAreaRadiusCase> {};

// Both the square's half size (3) and the radius parameter (2) are set, so the expected radius
// shows which of the two a type works from.
TEST_P(KDAreaRadii, TheTypeDecidesTheRadiusAndWhetherRelationsCount) {
  const KDAreaRadiusCase& theCase = GetParam();
  KDRecord theRecord = Record(theCase.mType, 17, 1000);
  SetInteger(theRecord, 0, 3);
  SetParameter(theRecord, 2, 2.0f);
  KDCCOneTimeAreaOfEffect& theClass = OneTime(theRecord);
  EXPECT_FLOAT_EQ(theClass.GetAreaRadius(), theCase.mRadius);
  EXPECT_EQ(theClass.UsesTargetRelation(), theCase.mRelation);
}

// For types 17 and 43 the radius is that of the circle around the square: a half size of 3 means 7
// tiles across, 3.5 from centre to edge, and sqrt(2 * 3.5 * 3.5), about 4.95, to the corner.
INSTANTIATE_TEST_SUITE_P(ByType, KDAreaRadii,
                         ::testing::Values(KDAreaRadiusCase{40, 8.0f, false}, KDAreaRadiusCase{86, 6.0f, false},
                                           KDAreaRadiusCase{100, 4.0f, true}, KDAreaRadiusCase{6, 4.0f, true},
                                           KDAreaRadiusCase{17, std::sqrt(2.0f * 3.5f * 3.5f), false},
                                           KDAreaRadiusCase{43, std::sqrt(2.0f * 3.5f * 3.5f), true}));

// The continuous area.

class KDContinuousAreaTest : public KDAreaKindsTest {
 protected:
  /// The drifting clouds make their unit of the fixture's class.
  void SetUp() override {
    KDAreaKindsTest::SetUp();
    // The class table is global, so the entry that was there is kept and put back in TearDown.
    mKeptClass = gUnitClasses[kCloudClass];
    gUnitClasses[kCloudClass] = mUnitClass;
  }
  void TearDown() override {
    // The clouds' units are the fixture's from here on.
    mCalamities.clear();
    AdoptMade();
    // The borrowed slot must not go on pointing at this fixture's class once the base TearDown has
    // run.
    gUnitClasses[kCloudClass] = mKeptClass;
    KDAreaKindsTest::TearDown();
  }
  // The area has a radius of 2 and a duration of 100000, far beyond the time the tests spend, so
  // it does not run out by itself. Damage and pulse period are left to the caller.
  KDCCContinuousAreaOfEffect& Continuous(int32_t inType, int32_t inDamage, int32_t inPeriod) {
    KDRecord theRecord = Record(inType, 16, 100000);
    SetParameter(theRecord, 2, 2.0f);
    SetInteger(theRecord, 1, inDamage);
    SetInteger(theRecord, 2, inPeriod);
    theRecord.SetInt32(KDCalamityLayout::kUnitClass.mOffset, static_cast<int32_t>(kCloudClass));
    return *KDAddTestCalamityClass<KDCCContinuousAreaOfEffect>(Manager(), theRecord);
  }

  // Index of the table slot lent to the clouds; the records name it as their unit class.
  static constexpr size_t kCloudClass = 300;
  KDUnitClass* mKeptClass = nullptr;
};

// With a period of 1000 the first pulse needs 500 gathered. The 800 of the first update does not
// count, the 400 of the second is too little, and the 100 of the third reaches 500 exactly.
TEST_F(KDContinuousAreaTest, TheFirstPulseComesOnceHalfAPeriodIsGatheredFromTheSecondUpdate) {
  // Type 107 with no unit class to make: the area stays at the target.
  KDCCContinuousAreaOfEffect& theClass = Continuous(107, 10, 1000);
  theClass.mSpawnClass = 0;
  // The caster stands almost 10 away from the centre, outside the area's radius of 2.
  KDComplexUnit* theCaster = MakeKnown(3, 3);
  KDComplexUnit* theFoe = MakeKnown(10, 10, mEnemy);
  const int32_t theFull = theFoe->mHitPoints;
  KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, theCaster);
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 800.0f);
  EXPECT_TRUE(Holds(theCalamity, theFoe));
  EXPECT_EQ(theFoe->mHitPoints, theFull) << "nothing is dealt on the first update";
  theClass.Update(theCalamity, 400.0f);
  EXPECT_EQ(theFoe->mHitPoints, theFull);
  theClass.Update(theCalamity, 100.0f);
  EXPECT_LT(theFoe->mHitPoints, theFull);
}

TEST_F(KDContinuousAreaTest, AUnitThatLeavesIsReleasedAndOneThatEntersJoins) {
  KDCCContinuousAreaOfEffect& theClass = Continuous(107, 10, 1000);
  theClass.mSpawnClass = 0;
  KDComplexUnit* theCaster = MakeKnown(3, 3);
  KDComplexUnit* theFoe = MakeKnown(10, 10, mEnemy);
  KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, theCaster);
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 100.0f);
  EXPECT_TRUE(Holds(theCalamity, theFoe));
  KDComplexUnit* theLate = MakeKnown(11, 10, mEnemy);
  // The foe leaves and another unit enters between the same two updates, so a single Update has to
  // release the one and take in the other.
  theFoe->SetPosition(GE3DPoint{20.0f, 20.0f, 0.0f}, true);
  theClass.Update(theCalamity, 100.0f);
  EXPECT_FALSE(Holds(theCalamity, theFoe));
  EXPECT_TRUE(Holds(theCalamity, theLate));
  theClass.Finish(theCalamity);
  EXPECT_EQ(HelperOf(theCalamity), nullptr);
}

TEST_F(KDContinuousAreaTest, WithoutACasterTheAreaStaysAtTheTargetAndTheCalamitysPlayerJudges) {
  for (const int32_t theType : {56, 40}) {
    KDCCContinuousAreaOfEffect& theClass = Continuous(theType, 10, 1000);
    KDCalamity& theSilent = AtPoint(theClass, 10.0f, 10.0f, nullptr);
    // A class without a sound refuses a cast without a caster.
    EXPECT_FALSE(theClass.Start(theSilent)) << theType;
    // One with a sound takes it: then there is neither a unit to centre on
    // nor a caster's player.
    KDComplexUnit* theFoe = MakeKnown(10, 10, mEnemy);
    KDComplexUnit* theOwn = MakeKnown(11, 10, mOwner);
    KDCalamity& theCast = AtPoint(theClass, 10.0f, 10.0f, nullptr);
    // Start is deliberately not called on this cast, since it would refuse it. The first Update
    // must therefore cope without a caster and without anything Start would have prepared.
    theClass.Update(theCast, 100.0f);
    // Made after the first update, so it can only be held if the second update judges newcomers
    // without a caster as well.
    KDComplexUnit* theLate = MakeKnown(9, 10, mEnemy);
    theClass.Update(theCast, 100.0f);
    EXPECT_TRUE(Holds(theCast, theFoe)) << theType;
    EXPECT_TRUE(Holds(theCast, theLate)) << theType;
    // The lasting blight keeps to the relation; a drifting cloud takes in
    // whoever stands in it.
    EXPECT_EQ(Holds(theCast, theOwn), theType == 56) << theType;
    theClass.Finish(theCast);
  }
}

// In 1000 of time the cloud moves by an eighth of the wind at its position: a wind of 4 along x
// shifts it by 0.5. The windless pass runs first, before any wind system is set.
TEST_F(KDContinuousAreaTest, TheCloudDriftsWithTheWindAndStandsStillWithout) {
  KDCCContinuousAreaOfEffect& theClass = Continuous(56, 1, 1000);
  for (const bool theWindy : {false, true}) {
    RTSWindSettings theSettings;
    // Equal lower and upper limits leave the strength no room to vary.
    theSettings.mMinStrength = theSettings.mMaxStrength = 6.0f;
    if (theWindy) {
      gWorld.SetWindSystem(std::make_unique<RTSWindSystem>(32, 32, RTSWindSystem::kWorldCellSize, theSettings));
      gWorld.GetWindSystem()->Update(1.0f);
    }
    KDCalamity& theCloud = AtPoint(theClass, 12.0f, 14.0f, MakeKnown(3, 3));
    ASSERT_TRUE(theClass.Start(theCloud));
    ASSERT_NE(theCloud.mTargetUnit, nullptr);
    theClass.Update(theCloud, 100.0f);
    // The start is read after the first update, so the shift measured below belongs to the 1000 of
    // the second update alone.
    const GE3DPoint theStart = theCloud.mTargetUnit->GetPosition();
    float theWindX = 0.0f, theWindY = 0.0f;
    if (theWindy) gWorld.GetWindSystem()->GetWindAt(theStart.x, theStart.y, theWindX, theWindY);
    // Guards the test itself: if the sampled wind were zero, a cloud that ignores the wind would
    // pass as well.
    EXPECT_EQ(theWindy, theWindX != 0.0f || theWindY != 0.0f);
    theClass.Update(theCloud, 1000.0f);
    const GE3DPoint theNow = theCloud.mTargetUnit->GetPosition();
    EXPECT_FLOAT_EQ(theNow.x, theStart.x + theWindX * 0.125f) << theWindy;
    EXPECT_FLOAT_EQ(theNow.y, theStart.y + theWindY * 0.125f) << theWindy;
    // The area goes with its unit.
    EXPECT_EQ(theCloud.mTargetLocation.x, theNow.x);
    EXPECT_EQ(theCloud.mTargetLocation.y, theNow.y);
    theClass.Finish(theCloud);
    // The wind system is global and has to be gone before the next test.
    gWorld.SetWindSystem(nullptr);
  }
}

TEST_F(KDContinuousAreaTest, ACloudWhoseUnitIsLostStaysWhereTheUnitWasAndGoesOn) {
  KDCCContinuousAreaOfEffect& theClass = Continuous(56, 1, 1000);
  // Two clouds: one whose unit dies in the running game, one as a loaded
  // game has it when its unit had left the world (the id kept, no unit).
  KDCalamity& theRunning = AtPoint(theClass, 12.0f, 14.0f, MakeKnown(3, 3));
  KDCalamity& theLoaded = AtPoint(theClass, 12.0f, 14.0f, MakeKnown(4, 3));
  EXPECT_TRUE(theClass.GoesOnWithoutTargetUnit(theRunning));
  // The answer depends on the type of the class: a cloud (56) may outlive its unit, type 40 may
  // not.
  EXPECT_FALSE(Continuous(40, 1, 1000).GoesOnWithoutTargetUnit(theRunning));
  ASSERT_TRUE(theClass.Start(theRunning));
  ASSERT_TRUE(theClass.Start(theLoaded));
  theClass.Update(theRunning, 100.0f);
  theClass.Update(theLoaded, 100.0f);
  theClass.Update(theRunning, 100.0f);
  theClass.Update(theLoaded, 100.0f);
  KDUnit* const theCloudUnit = theRunning.mTargetUnit;
  ASSERT_NE(theCloudUnit, nullptr);
  // Copied while the unit is alive, because this is the point the area must keep after the death.
  const GE3DPoint theLast = theRunning.mTargetLocation;
  theCloudUnit->mHitPoints = 0;
  // The dead unit is moved elsewhere: the area keeps to where it last was.
  theCloudUnit->mComplexUnit->SetPosition(GE3DPoint{25.0f, 25.0f, 0.0f}, true);
  theLoaded.SetTargetUnit(nullptr);
  // The id and the flag are written after SetTargetUnit(nullptr), so that the call cannot
  // overwrite them. Together they give the state to be tested: a target is recorded but there is
  // no unit behind it.
  theLoaded.mTargetUnitID = 0x01000077;
  theLoaded.mHasTargetUnit = 1;
  KDComplexUnit* const theFoe = MakeKnown(12, 14, mEnemy);
  for (KDCalamity* theCloud : {&theRunning, &theLoaded}) {
    theClass.Update(*theCloud, 100.0f);
    // Pointer, id and flag have to be cleared together, or the calamity would go on claiming a
    // target that does not exist.
    EXPECT_EQ(theCloud->mTargetUnit, nullptr);
    EXPECT_EQ(theCloud->mTargetUnitID, -1);
    EXPECT_EQ(theCloud->mHasTargetUnit, 0);
    EXPECT_TRUE(Holds(*theCloud, theFoe)) << "the cloud goes on at its last point";
  }
  EXPECT_EQ(theRunning.mTargetLocation.x, theLast.x);
  EXPECT_EQ(theRunning.mTargetLocation.y, theLast.y);
  // The end does not kill the dead unit again.
  theClass.Finish(theRunning);
  theClass.Finish(theLoaded);
  EXPECT_EQ(HelperOf(theRunning), nullptr);
}

// The artillery barrage.

class KDBarrageTest : public KDAreaKindsTest {
 protected:
  void SetUp() override {
    KDAreaKindsTest::SetUp();
    // The barrage is only the preparation, lasting 1000. The shots come from the separate type 79
    // below, which must be registered too for the barrage to have something to queue.
    mBarrage = KDAddTestCalamityClass<KDCCArtilleryBarage>(Manager(), Record(33, 32, 1000));
    KDRecord theVolley = Record(79, 17, 500);
    SetInteger(theVolley, 0, 1);
    mVolley = &OneTime(theVolley);
    mCaster = MakeKnown(10, 10);
  }
  // Casts through the manager by the caster's unit id, so the tests also cover its pending and
  // active lists.
  bool Cast() { return Manager().CastLocationCalamity(33, UnitID(mCaster), GE3DPoint{14.0f, 12.0f, 0.0f}, 1, -1); }

  KDCCArtilleryBarage* mBarrage = nullptr;
  KDCCOneTimeAreaOfEffect* mVolley = nullptr;
  KDComplexUnit* mCaster = nullptr;
};

// The preparation marks the caster and keeps it from acting. After 600 nothing is queued; at 600 +
// 400 = 1000 the barrage ends, frees the caster and queues the volley. That volley waits as
// pending until the next tick makes it active.
TEST_F(KDBarrageTest, TheVolleyIsQueuedAtTheSamePointAndStartsInTheNextTick) {
  ASSERT_TRUE(Cast());
  EXPECT_TRUE(mCaster->TestStateBit(KDCCArtilleryBarage::kPreparingBit));
  EXPECT_EQ(mCaster->mCanAct, 0);
  Manager().Update(600.0f);
  EXPECT_TRUE(Manager().GetPendingCalamities().empty());
  Manager().Update(400.0f);
  EXPECT_FALSE(mCaster->TestStateBit(KDCCArtilleryBarage::kPreparingBit));
  EXPECT_EQ(mCaster->mCanAct, 1);
  ASSERT_EQ(Manager().GetPendingCalamities().size(), 1u);
  // Everything is read from the queued calamity before the next Update, which empties the pending
  // list.
  const KDCalamity& theQueued = *Manager().GetPendingCalamities()[0];
  EXPECT_EQ(theQueued.GetType(), 79);
  EXPECT_EQ(theQueued.mTargetLocation.x, 14.0f);
  EXPECT_EQ(theQueued.mTargetLocation.y, 12.0f);
  EXPECT_EQ(theQueued.mCaster, mCaster);
  Manager().Update(40.0f);
  EXPECT_TRUE(Manager().GetPendingCalamities().empty());
  // Exactly one active calamity: the volley is running and the barrage that queued it has left the
  // list.
  ASSERT_EQ(Manager().GetActiveCalamities().size(), 1u);
  EXPECT_EQ(Manager().GetActiveCalamities()[0]->GetType(), 79);
}

TEST_F(KDBarrageTest, ACasterKilledOrTakenOffTheTaskCallsTheBarrageOff) {
  for (const bool theKilled : {true, false}) {
    ASSERT_TRUE(Cast());
    Manager().Update(100.0f);
    if (theKilled) {
      mCaster->mHitPoints = 0;
    } else {
      // Clearing the preparing bit stands for a caster taken off the task: it is alive, but no
      // longer busy with the barrage.
      mCaster->SetStateBit(KDCCArtilleryBarage::kPreparingBit, false);
    }
    Manager().Update(100.0f);
    // Only 200 of the 1000 have passed, so an empty list means the barrage was called off and did
    // not simply run out. The empty pending list shows that no volley was queued on the way.
    EXPECT_TRUE(Manager().GetActiveCalamities().empty()) << theKilled;
    EXPECT_TRUE(Manager().GetPendingCalamities().empty()) << theKilled;
    // Both passes use the same caster, so it is brought back to life for the next cast.
    mCaster->mHitPoints = 100;
  }
}

TEST_F(KDBarrageTest, ACastWithoutACasterIsCalledOffAtItsFirstUpdate) {
  // An id of -1 names no caster. The manager accepts the cast all the same; the barrage gives up
  // in its first Update.
  ASSERT_TRUE(Manager().CastLocationCalamity(33, -1, GE3DPoint{14.0f, 12.0f, 0.0f}, 1, -1));
  Manager().Update(40.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_TRUE(Manager().GetPendingCalamities().empty());
}

// The apply-area-effect aura.

class KDAuraTest : public KDAreaKindsTest {
 protected:
  void SetUp() override {
    KDAreaKindsTest::SetUp();
    // The zone manager is a global, so leftovers are cleared before its region table is built
    // anew.
    gZoneManager.Reset();
    gZoneManager.CreateRegionTable(32, KDZoneManager::kRegionCellSize);
    gZoneManager.Start();
    KDAreaEffectTemplate theTemplate;
    // The records made by Aura() name this index in integer 0; that is how an aura finds its
    // template.
    theTemplate.mIndex = 1;
    theTemplate.mKind = 2;
    theTemplate.mShapeKind = 2;
    theTemplate.mRadiusFactor = 3.0f;
    theTemplate.mRelationCode = 4;
    gAEManager.SetTemplate(theTemplate);
    mCaster = MakeKnown(10, 10);
  }
  void TearDown() override {
    mCalamities.clear();
    // The units let go of their zones while the manager still has them; only then are the zones
    // and the templates dropped.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ReleaseAllZones();
    gZoneManager.Reset();
    gAEManager.Release();
    KDAreaKindsTest::TearDown();
  }
  KDCCApplyAreaEffect& Aura(int32_t inType) {
    KDRecord theRecord = Record(inType, 18, 10000);
    SetInteger(theRecord, 0, 1);
    return *KDAddTestCalamityClass<KDCCApplyAreaEffect>(Manager(), theRecord);
  }
  KDCalamity& Cast(KDCCApplyAreaEffect& ioClass) {
    // The list keeps the calamity alive until TearDown. It holds pointers, so the returned
    // reference survives later additions.
    mCalamities.push_back(ioClass.MakeCalamity(mCaster, 1));
    return *mCalamities.back();
  }

  KDComplexUnit* mCaster = nullptr;
};

// Start makes nothing. The first Update creates the zone and links it to the calamity, and Finish
// clears the link.
TEST_F(KDAuraTest, WithoutADelayTheZoneIsMadeOnTheFirstUpdateAndRemovedAtTheEnd) {
  KDCCApplyAreaEffect& theClass = Aura(74);
  KDCalamity& theCalamity = Cast(theClass);
  ASSERT_TRUE(theClass.Start(theCalamity));
  EXPECT_EQ(theCalamity.mLinkedObject, nullptr);
  EXPECT_EQ(theClass.Update(theCalamity, 40.0f), 0);
  ASSERT_NE(theCalamity.mLinkedObject, nullptr);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
  theClass.Finish(theCalamity);
  EXPECT_EQ(theCalamity.mLinkedObject, nullptr);
}

// Type 75 waits 3000 before it makes its zone. Restoring at 1000 must not make one early, or the
// update that reaches 3500 would add a second.
TEST_F(KDAuraTest, ALoadBeforeTheDelayLeavesOneZone) {
  KDCCApplyAreaEffect& theClass = Aura(75);
  EXPECT_EQ(theClass.mZoneDelay, 3000);
  KDCalamity& theCalamity = Cast(theClass);
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 1000.0f);
  theClass.RestoreEffects(theCalamity);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
  theClass.Update(theCalamity, 2500.0f);
  EXPECT_EQ(gZoneManager.GetZoneCount(), 1u);
}

TEST_F(KDAuraTest, ADeadCasterEndsTheAuraAndACastWithoutOneIsRefused) {
  KDCCApplyAreaEffect& theClass = Aura(74);
  KDCalamity& theCalamity = Cast(theClass);
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 40.0f);
  mCaster->mHitPoints = 0;
  // The aura lasts 10000 and only 80 have passed, so the finish is due to the caster's death.
  EXPECT_EQ(theClass.Update(theCalamity, 40.0f), kkdCalamityFinished);
  mCalamities.push_back(theClass.MakeCalamity(nullptr, 1));
  EXPECT_FALSE(theClass.Start(*mCalamities.back()));
}

// A power that immunity blocks is refused on the tiles of a hostile
// player's calamity shelter, as the area-effect manager finds it there; the
// shelter's own player, and a tile outside it, get the answer they would
// get without the block.
struct KDShelterCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* mName;
  bool mHostileCaster;
  // The shelter is centred on the caster at (10, 10), so tile 11 lies within it and tile 20 is 10
  // away, outside.
  int32_t mTileX;
  bool mImmune;
};

class KDShelterTest : public KDAuraTest, public ::testing::WithParamInterface<KDShelterCase> {};

TEST_P(KDShelterTest, AShelterRefusesTheHostilePowersThatImmunityBlocks) {
  const KDShelterCase& theCase = GetParam();
  KDAreaEffectTemplate theShelter;
  // Index 2 leaves the aura template at index 1 in place; the shrine's record picks this one
  // through its integer 0.
  theShelter.mIndex = 2;
  theShelter.mKind = 3;
  theShelter.mShapeKind = 2;
  theShelter.mRadiusFactor = 3.0f;
  theShelter.mRelationCode = 3;
  gAEManager.SetTemplate(theShelter);
  KDRecord theShrineRecord = Record(74, 18, 10000);
  SetInteger(theShrineRecord, 0, 2);
  KDCCApplyAreaEffect& theShrine = *KDAddTestCalamityClass<KDCCApplyAreaEffect>(Manager(), theShrineRecord);
  KDCalamity& theCalamity = Cast(theShrine);
  ASSERT_TRUE(theShrine.Start(theCalamity));
  theShrine.Update(theCalamity, 40.0f);
  // If the zone were missing, the cases that expect no immunity would pass for the wrong reason.
  ASSERT_EQ(gZoneManager.GetZoneCount(), 1u);
  KDCalamityClass& thePower = *KDAddTestCalamityClass<KDTestUnitKind>(Manager(), KDMakeTestCalamityRecord(7, 7, 1000));
  KDUnit* const theTarget = MakeKnown(theCase.mTileX, 10);
  KDPlayer* const thePlayer = theCase.mHostileCaster ? mEnemy : mOwner;
  SetSight(theCase.mTileX, 10, thePlayer->GetNumber(), 2);  // the caster sees the tile
  thePower.mBlockedByImmunity = 0;
  // The same call is made with the block off and then on, with nothing else changed, so a
  // difference in the answer can only come from the immunity flag.
  const int32_t theUnblocked = thePower.CheckTarget(nullptr, theCase.mTileX, 10, true, false, false, theTarget, thePlayer);
  thePower.mBlockedByImmunity = 1;
  const int32_t theAnswer = thePower.CheckTarget(nullptr, theCase.mTileX, 10, true, false, false, theTarget, thePlayer);
  EXPECT_EQ(theAnswer, theCase.mImmune ? kkdctcImmune : theUnblocked);
  // The answer without the block must not be immunity itself, or the comparison above would prove
  // nothing.
  EXPECT_NE(theUnblocked, kkdctcImmune);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDShelterTest,
                         ::testing::Values(KDShelterCase{"HostileInside", true, 11, true},
                                           KDShelterCase{"HostileOutside", true, 20, false},
                                           KDShelterCase{"OwnInside", false, 11, false}),
                         [](const ::testing::TestParamInfo<KDShelterCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
