// The unit powers: frenzy and exhaustion, boiling oil's walk and pour,
// conversion, direct damage, class changes and defection, morale, raising
// the dead, teleport, time warp and the attack-ground power.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/calamities/KDCCBanzai.h"
#include "kadrel/calamities/KDCCBoilingOil.h"
#include "kadrel/calamities/KDCCConversion.h"
#include "kadrel/calamities/KDCCDirectDamage.h"
#include "kadrel/calamities/KDCCDirectUnitClass.h"
#include "kadrel/calamities/KDCCMorale.h"
#include "kadrel/calamities/KDCCRaiseDead.h"
#include "kadrel/calamities/KDCCTeleport.h"
#include "kadrel/calamities/KDCCTimeWarp.h"
#include "kadrel/calamities/KDCCUnitGoalAtLocation.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitScript.h"
#include "tests/kadrel/calamities/KDCalamityKindFixture.h"

namespace {

// The fixture puts a power class into the manager and then drives it in one of two ways. A test
// may cast through the manager by unit id and advance time with Update, or it may build a calamity
// with OnUnit or AtPoint and call the class's Start, Update and Finish itself; such a calamity is
// not in the manager's active list. Units that a power makes wait in their player's pending list,
// where Made collects them and takes a reference. TearDown drops the calamities first, then
// secures and releases the queued units.
class KDUnitPowerKindsTest : public KDCalamityKindFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the lines below change mUnitClass and mRandom,
    // which this class only inherits.
    KDCalamityKindFixture::SetUp();
    // Units of the fighter class can be made in a unit's place (an idle
    // action) and stand anywhere.
    for (int32_t theAction : {1008, 5000, 8000}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    // The class keeps the address of the fixture's own table rather than a copy, so the table has
    // to stay alive as long as units of the class may look up an action.
    mUnitClass->mBehaviorScript = &mActions;
    mUnitClass->mTerrainPassable.fill(1);
    // A fixed seed makes the draws from mRandom, such as the shuffle of the defectors, repeat from
    // one run to the next.
    mRandom.SetSeed(11);
  }
  // The order matters: calamities go first, while the units they point to are still there. Then
  // Keep takes a reference on every pending unit not yet in mUnits, so that releasing the queues
  // cannot free a unit the fixture still has to clean up. The base class goes last.
  void TearDown() override {
    Manager().DeleteActiveCalamities();
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      // The list holds RTSUnit pointers. Its entries are taken to be KDUnits, hence the
      // static_cast, and Keep skips one whose mComplexUnit is null.
      for (RTSUnit* theUnit : thePlayer->GetPendingUnits()) Keep(static_cast<KDUnit*>(theUnit)->mComplexUnit);
    }
    // By now each queued unit of the two players has the fixture's own reference, so letting go of
    // the queue's hold leaves the pointers in mUnits valid.
    gWorld.ReleaseQueuedUnits();
    // Units that went off the map and back were queued for the active set.
    gWorld.ReleaseActiveUnits();
    mOwner->ClearPendingUnits();
    mEnemy->ClearPendingUnits();
    KDCalamityKindFixture::TearDown();
  }
  // The manager owns the class and the caller gets a plain reference. Adding another class of the
  // same type puts it at the same entry, so a reference from an earlier Add should not be used
  // after that.
  template <class T>
  T& Add(const KDRecord& inRecord) {
    return *KDAddTestCalamityClass<T>(Manager(), inRecord);
  }
  // Makes a calamity without casting it, so nothing has started and Manager().Update will not
  // advance it. The list stores pointers, so a returned reference stays good when a later call
  // adds another calamity, as the morale tests need. Player 1 is mOwner's side.
  template <class T>
  KDCalamity& OnUnit(T& ioClass, KDUnit* inTarget, KDUnit* inCaster, uint32_t inPlayer = 1) {
    mCalamities.push_back(ioClass.MakeCalamity(inTarget, inCaster, inPlayer));
    return *mCalamities.back();
  }
  // Takes one reference per unit however often it is called: a unit already in mUnits is left as
  // it is. This lets Made and TearDown walk the same pending list without counting a unit twice.
  // Null is passed through.
  KDComplexUnit* Keep(KDComplexUnit* inUnit) {
    if (inUnit != nullptr && std::find(mUnits.begin(), mUnits.end(), inUnit) == mUnits.end()) {
      inUnit->Reference();
      mUnits.push_back(inUnit);
    }
    return inUnit;
  }
  /// The player's units made in others' places (conversions, raises).
  std::vector<KDComplexUnit*> Made(KDPlayer* inPlayer) {
    std::vector<KDComplexUnit*> theMade;
    // The pending list is read but not emptied, so a second call returns the earlier units again
    // along with new ones. Tests therefore compare the total made so far.
    for (RTSUnit* theUnit : inPlayer->GetPendingUnits()) theMade.push_back(Keep(static_cast<KDUnit*>(theUnit)->mComplexUnit));
    return theMade;
  }
  /// Runs the manager in ticks of inTick until inUntil ms have passed.
  void RunManager(float inTick, float inUntil) {
    // The time is counted from this call, not from the cast. 100 and 14900 give 149 updates; a
    // limit that is not a multiple of the tick is overshot by part of a tick.
    for (float t = 0.0f; t < inUntil; t += inTick) Manager().Update(inTick);
  }
  /// A 20-second frenzy: the last quarter exhaustion; rate +0.5, speed
  /// +0.3, then rate -0.2, speed -0.1; 30 mana.
  static KDRecord BanzaiRecord() {
    KDRecord theRecord = Record(21, 21, 20000);
    // In index order: share of exhaustion, gain in rate, gain in speed, loss of rate, loss of
    // speed. The two losses are stored as positive numbers and are subtracted from the unit's
    // values.
    const float theParameters[5] = {0.25f, 0.5f, 0.3f, 0.2f, 0.1f};
    for (uint32_t i = 0; i < 5; ++i) SetParameter(theRecord, i, theParameters[i]);
    theRecord.SetInt32(KDCalamityLayout::kManaCost.mOffset, 30);
    return theRecord;
  }
  static int32_t ID(const KDUnit* inUnit) { return static_cast<int32_t>(inUnit->mUnitID); }
  // Looking at the x tile is enough here, since a unit taken off the map has kRTSOffMap there.
  static bool OffMap(const KDUnit* inUnit) { return inUnit->mTileX == kRTSOffMap; }

  // Filled in SetUp, after which mUnitClass points to it.
  KDUnitActionTable mActions;
};

// ---- Frenzy ----

TEST_F(KDUnitPowerKindsTest, AFrenzyTiresAtItsShareAndLeavesTheUnitAsItWas) {
  // The hero is its own target: CastGlobalCalamity gets just the caster's id. The rate and speed
  // are noted before the cast because all later expectations are relative to them.
  Add<KDCCBanzai>(BanzaiRecord());
  KDComplexUnit* const theHero = MakeKnown(10, 10);
  const float theRate = theHero->mCombatState.mReloadRate;
  const float theSpeed = theHero->mMoveSpeedFactorA;
  ASSERT_TRUE(Manager().CastGlobalCalamity(21, ID(theHero), 1));
  // The bit is set by the start itself; no update has run yet.
  EXPECT_TRUE(theHero->TestStateBit(KDCCBanzai::kFrenzyBit));
  // Exhaustion takes the last 0.25 of 20000 ms, so it begins at 20000 - 5000 = 15000. These 149
  // ticks stop at 14900, one tick short of it.
  RunManager(100.0f, 14900.0f);
  EXPECT_FLOAT_EQ(theHero->mCombatState.mReloadRate, theRate + 0.5f);
  EXPECT_FLOAT_EQ(theHero->mMoveSpeedFactorA, theSpeed + 0.3f);
  Manager().Update(100.0f);  // 15000: exhaustion
  // The penalty is measured from the rate before the cast, so the gain of 0.5 has to be taken back
  // before 0.2 is subtracted; the two do not add up to +0.3.
  EXPECT_FLOAT_EQ(theHero->mCombatState.mReloadRate, theRate - 0.2f);
  EXPECT_FLOAT_EQ(theHero->mMoveSpeedFactorA, theSpeed - 0.1f);
  // Fifty more ticks bring the total to 20000, where the frenzy ends and has to undo the
  // exhaustion's changes too.
  RunManager(100.0f, 5000.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_FLOAT_EQ(theHero->mCombatState.mReloadRate, theRate);
  EXPECT_FLOAT_EQ(theHero->mMoveSpeedFactorA, theSpeed);
  EXPECT_FALSE(theHero->TestStateBit(KDCCBanzai::kFrenzyBit));
}

TEST_F(KDUnitPowerKindsTest, ARecastRefreshesTheOneFrenzyAndCostsManaAgain) {
  Add<KDCCBanzai>(BanzaiRecord());
  KDComplexUnit* const theHero = MakeKnown(10, 10);
  const float theRate = theHero->mCombatState.mReloadRate;
  theHero->mSpecialEnergy = 100;
  ASSERT_TRUE(Manager().CastGlobalCalamity(21, ID(theHero), 1));
  // 16000 is past the 15000 mark, so the recast has to bring the hero out of exhaustion as well as
  // restart the clock.
  RunManager(100.0f, 16000.0f);  // exhausted
  // The answer is false although the recast takes effect: no second calamity is added, and the
  // running one is refreshed instead.
  EXPECT_FALSE(Manager().CastGlobalCalamity(21, ID(theHero), 1));
  ASSERT_EQ(Manager().GetActiveCalamities().size(), 1u);
  const KDCalamity& theFrenzy = *Manager().GetActiveCalamities().front();
  EXPECT_EQ(theFrenzy.mElapsedTime, 0.0f);
  EXPECT_EQ(theFrenzy.mInteger1, -1) << "back in the frenzy";
  EXPECT_FLOAT_EQ(theHero->mCombatState.mReloadRate, theRate + 0.5f);
  // Over both casts the energy falls from 100 to 70, which is one charge of the record's 30.
  EXPECT_EQ(theHero->mSpecialEnergy, 70);
  // The clock went back to zero, so a full 20000 ms are needed again, not the 4000 that were left.
  // One frenzy was refreshed, so one undoing brings back the exact rate.
  RunManager(100.0f, 20000.0f);
  EXPECT_FLOAT_EQ(theHero->mCombatState.mReloadRate, theRate);
}

// A unit record from 2.28 on holds the reload rate the frenzy or its
// exhaustion gave; an older one held none, and the loaded frenzy gives it
// back. Either way the loaded hero has the rate of the game that saved it.
TEST_F(KDUnitPowerKindsTest, ALoadedFrenzyLeavesTheHeroTheRateItWasSavedWith) {
  Add<KDCCBanzai>(BanzaiRecord());
  struct Case {
    uint32_t mMinor;
    float mRanFor;  ///< ms of the frenzy before the save
    bool mRecordHoldsRate;
  };
  // 27 and 28 lie on either side of the change in the unit record. 1000 ms is inside the frenzy
  // and 16000 ms inside the exhaustion, so both the raised and the lowered rate are tried.
  for (const Case c : {Case{27, 1000.0f, false}, Case{27, 16000.0f, false}, Case{28, 1000.0f, true},
                       Case{78, 1000.0f, true}, Case{78, 16000.0f, true}}) {
    SCOPED_TRACE("2." + std::to_string(c.mMinor) + " after " + std::to_string(c.mRanFor) + " ms");
    KDComplexUnit* const theHero = MakeKnown(10, 10);
    const float theRate = theHero->mCombatState.mReloadRate;
    ASSERT_TRUE(Manager().CastGlobalCalamity(21, ID(theHero), 1));
    RunManager(100.0f, c.mRanFor);
    const float theSavedRate = theHero->mCombatState.mReloadRate;
    // Guards the case itself: if the saved rate equalled the plain one, the check after loading
    // would pass even if OnLoaded did nothing.
    ASSERT_NE(theSavedRate, theRate);
    KDCalamity& theFrenzy = *Manager().GetActiveCalamities().front();
    // No file is written or read. The version is set on the running calamity, and the hero is put
    // into the state that a unit record of that version would leave him in.
    theFrenzy.mRestoredMajor = 2;
    theFrenzy.mRestoredMinor = c.mMinor;
    // An older record brings the hero back with his plain rate, so OnLoaded has to apply the
    // change. For a newer one the rate stays as it is, and applying the change again would count
    // it twice.
    if (!c.mRecordHoldsRate) theHero->mCombatState.mReloadRate = theRate;
    // Cleared so that the check below proves OnLoaded sets the bit again, whichever version the
    // record has.
    theHero->SetStateBit(KDCCBanzai::kFrenzyBit, false);
    theFrenzy.OnLoaded();
    EXPECT_FLOAT_EQ(theHero->mCombatState.mReloadRate, theSavedRate);
    EXPECT_TRUE(theHero->TestStateBit(KDCCBanzai::kFrenzyBit));
    // The next round casts the same power for a new hero and reads front(), so this round's frenzy
    // has to be gone by then.
    Manager().DeleteActiveCalamities();
  }
}

TEST_F(KDUnitPowerKindsTest, AFrenzyEndsWhenItsUnitFalls) {
  Add<KDCCBanzai>(BanzaiRecord());
  KDComplexUnit* const theHero = MakeKnown(10, 10);
  const float theSpeed = theHero->mMoveSpeedFactorA;
  ASSERT_TRUE(Manager().CastGlobalCalamity(21, ID(theHero), 1));
  Manager().Update(100.0f);
  // The next update has to notice the death at 200 ms, far from the duration, and still take the
  // speed change back from the fallen unit.
  theHero->mHitPoints = 0;
  Manager().Update(100.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_FLOAT_EQ(theHero->mMoveSpeedFactorA, theSpeed);
}

// ---- Boiling oil ----

class KDBoilingOilTest : public KDUnitPowerKindsTest {
 protected:
  KDCCBoilingOil& Oil() {
    KDRecord theRecord = Record(22, 22, 30000);
    SetParameter(theRecord, 0, 2.0f);
    return Add<KDCCBoilingOil>(theRecord);
  }
  /// A carrier already on its way (the calamity holds it).
  KDCalamity& Carried(KDCCBoilingOil& ioClass, KDComplexUnit* inCarrier, float inX, float inY) {
    // The caster at (2, 2) stands apart from the carrier. Start is skipped and the carrier is set
    // by hand, so a test begins in the middle of the walk with a carrier it has chosen.
    KDCalamity& theCalamity = AtPoint(ioClass, inX, inY, MakeKnown(2, 2));
    theCalamity.SetTargetUnit(inCarrier);
    return theCalamity;
  }
};

// One distance between carrier and target, in tiles, and the status that Update should return for
// it; 0 means the walk goes on.
struct KDArrivalCase {
  float mOffset;
  int32_t mStatus;
};

class KDBoilingOilArrival : public KDBoilingOilTest, public ::testing::WithParamInterface<KDArrivalCase> {};

TEST_P(KDBoilingOilArrival, ACarrierPoursOnlyOnceNearTheOpenTarget) {
  KDCCBoilingOil& theClass = Oil();
  KDComplexUnit* const theCarrier = MakeKnown(10, 10);
  // The target is moved west of the carrier by the offset: 0.15 puts it at x = 9.85, still counted
  // as reached, and 0.25 at x = 9.75, which is not.
  KDCalamity& theCalamity = Carried(theClass, theCarrier, 10.0f - GetParam().mOffset, 10.0f);
  EXPECT_EQ(theClass.Update(theCalamity, 40.0f), GetParam().mStatus);
  // Stays 0 over open ground; the update sets it to 1 when a building stands at the target, as the
  // gate test shows.
  EXPECT_EQ(theCalamity.mBool1, 0);
  // Walking on means a move pushed to the front of its goals.
  EXPECT_EQ(theCarrier->GetFrontGoal(0) != nullptr, GetParam().mStatus == 0);
}

// The two offsets bracket the arrival distance for open ground without fixing its exact value.
INSTANTIATE_TEST_SUITE_P(Distances, KDBoilingOilArrival,
                         ::testing::Values(KDArrivalCase{0.15f, kkdCalamityFinished}, KDArrivalCase{0.25f, 0}));

TEST_F(KDBoilingOilTest, ABuildingTurnsTheCarrierToItsNearestTileAndWidensTheArrival) {
  KDCCBoilingOil& theClass = Oil();
  KDUnitClass* const theGateClass = MakeFighter(310, 2, 0, 1.0f, 2);
  theGateClass->mFootprintSize = 2;
  KDComplexUnit* const theGate = MakePlaced(theGateClass, 14, 10, mEnemy);
  // Checks the set-up: the rest of the test means nothing unless the gate counts as a building.
  ASSERT_TRUE(theGate->IsBuildingClass());
  KDComplexUnit* const theCarrier = MakeKnown(10, 10);
  // The gate's two-by-two footprint starts at (14, 10), so (15, 11) is its far corner. Seen from a
  // carrier at (10, 10), the nearest tile is (14, 10), and the target is moved there.
  KDCalamity& theCalamity = Carried(theClass, theCarrier, 15.0f, 11.0f);
  EXPECT_EQ(theClass.Update(theCalamity, 40.0f), 0);
  EXPECT_EQ(theCalamity.mBool1, 1);
  EXPECT_EQ(theCalamity.mTargetLocation.x, 14.0f) << "the gate's tile nearest the carrier";
  EXPECT_EQ(theCalamity.mTargetLocation.y, 10.0f);
  // The first update pushed a move, which is dropped before the carrier is set down by hand. At 14
  // - 12.7 = 1.3 tiles it would be too far for open ground, yet it counts as arrived at a
  // building.
  theCarrier->ClearGoals(0);
  theCarrier->SetPositionXY(12.7f, 10.0f, false);  // 1.3 from the tile
  EXPECT_EQ(theClass.Update(theCalamity, 40.0f), kkdCalamityFinished);
}

TEST_F(KDBoilingOilTest, ThePourGivesEachUnitAroundOneCalamityInOrderOfIds) {
  KDCCBoilingOil& theClass = Oil();
  // The pour is made of calamities of another type, so a class has to stand at kPourType's entry
  // for them to be made from.
  Add<KDTestUnitKind>(Record(KDCCBoilingOil::kPourType, 19, 100));
  KDUnitClass* const theWideClass = MakeFighter(311, 2, 0, 1.0f);
  theWideClass->mFootprintSize = 2;
  theWideClass->mUnitSetBits.Reset(8);
  theWideClass->mUnitSetBits.Set(kSet, true);
  KDComplexUnit* const theCarrier = MakeKnown(10, 10);
  KDComplexUnit* const theWide = MakePlaced(theWideClass, 11, 10, mEnemy);  // on four tiles
  KDComplexUnit* const theNear = MakeKnown(9, 10, mEnemy);
  MakeKnown(11, 11);        // own: not hurt
  MakeKnown(15, 10, mEnemy);  // too far
  KDCalamity& theCalamity = Carried(theClass, theCarrier, 10.0f, 10.0f);
  // Finish does the pouring, so it is called directly, without a walk. No manager update follows,
  // which is why the new calamities are still in the pending list and not in the active one.
  theClass.Finish(theCalamity);
  const auto& thePending = Manager().GetPendingCalamities();
  // Two, although the wide unit covers four tiles around the target: a unit met on several tiles
  // gets one calamity.
  ASSERT_EQ(thePending.size(), 2u);
  // theWide was made before theNear and so has the lower id. The order depends on the ids and not
  // on where the units stand.
  EXPECT_EQ(thePending[0]->mTargetUnit, theWide) << "lower id first";
  EXPECT_EQ(thePending[1]->mTargetUnit, theNear);
  EXPECT_EQ(thePending[0]->mCaster, theCarrier);
  EXPECT_LE(theCarrier->mHitPoints, 0) << "the carrier is spent";
  EXPECT_EQ(theCalamity.mTargetUnit, nullptr);
}

TEST_F(KDBoilingOilTest, WithoutACarrierTheWalkWaitsUntilTheDuration) {
  KDCCBoilingOil& theClass = Oil();
  KDCalamity& theCalamity = AtPoint(theClass, 10.0f, 10.0f, nullptr);
  // With no caster there is nobody to pick as carrier, but the start still succeeds and the power
  // runs on empty.
  ASSERT_TRUE(theClass.Start(theCalamity));
  EXPECT_EQ(theClass.Update(theCalamity, 1000.0f), 0);
  EXPECT_EQ(theCalamity.mTargetUnit, nullptr);
  // 1000 + 29000 reaches the duration of 30000 exactly, and that ends the wait. Finish then finds
  // no carrier and pours nothing.
  EXPECT_EQ(theClass.Update(theCalamity, 29000.0f), kkdCalamityFinished);
  theClass.Finish(theCalamity);
  EXPECT_TRUE(Manager().GetPendingCalamities().empty());
}

// ---- Conversion and direct damage ----

TEST_F(KDUnitPowerKindsTest, AConversionTurnsTheTargetInTheUpdateThatReachesTheDuration) {
  Add<KDCCConversion>(Record(20, 6, 1000));
  KDComplexUnit* const thePriest = MakeKnown(10, 10);
  KDComplexUnit* const theSoldier = MakeKnown(11, 10, mEnemy);
  ASSERT_TRUE(Manager().CastUnitCalamity(20, ID(thePriest), ID(theSoldier), 1));
  Manager().Update(600.0f);
  EXPECT_TRUE(Made(mOwner).empty());
  // 600 + 400 reaches the duration of 1000 exactly. The conversion and the end of the calamity
  // both fall in this update.
  Manager().Update(400.0f);
  const std::vector<KDComplexUnit*> theMade = Made(mOwner);
  ASSERT_EQ(theMade.size(), 1u);
  EXPECT_EQ(theMade[0]->mUnitClass, mUnitClass);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty()) << "ended in the same update";
}

TEST_F(KDUnitPowerKindsTest, AConversionWhoseTargetDiesFirstConvertsNothing) {
  Add<KDCCConversion>(Record(20, 6, 1000));
  KDComplexUnit* const thePriest = MakeKnown(10, 10);
  KDComplexUnit* const theSoldier = MakeKnown(11, 10, mEnemy);
  ASSERT_TRUE(Manager().CastUnitCalamity(20, ID(thePriest), ID(theSoldier), 1));
  Manager().Update(500.0f);
  theSoldier->mHitPoints = 0;
  // Only 600 of the 1000 ms have passed, so it is the death that ends the calamity, and an end of
  // this kind must not convert.
  Manager().Update(100.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_TRUE(Made(mOwner).empty());
}

TEST_F(KDUnitPowerKindsTest, AConversionRefusesOwnUnitsAndBuildingsUnderConstruction) {
  KDCCConversion& theClass = Add<KDCCConversion>(Record(20, 6, 1000));
  KDComplexUnit* const thePriest = MakeKnown(10, 10);
  EXPECT_FALSE(theClass.IsValidTargetUnit(thePriest, MakeKnown(11, 10)));
  EXPECT_TRUE(theClass.IsValidTargetUnit(thePriest, MakeKnown(12, 10, mEnemy)));
  KDUnitClass* const theSiteClass = MakeFighter(312, 2, 0, 1.0f, 2);
  theSiteClass->mUnitSetBits.Reset(8);
  theSiteClass->mUnitSetBits.Set(kSet, true);
  KDComplexUnit* const theSite = MakePlaced(theSiteClass, 14, 10, mEnemy);
  // The same building is tried twice with just this flag changed, so the different answers come
  // from the construction state alone.
  theSite->mIsComplete = 0;
  EXPECT_FALSE(theClass.IsValidTargetUnit(thePriest, theSite));
  theSite->mIsComplete = 1;
  EXPECT_TRUE(theClass.IsValidTargetUnit(thePriest, theSite));
}

struct KDBlowCase {
  int32_t mMaxHitPoints;
  int32_t mPercent;
  int32_t mBlow;
};

class KDDirectDamageBlow : public ::testing::TestWithParam<KDBlowCase> {};

// GetBlow needs no record and no manager: the percentage is set straight on a bare class.
TEST_P(KDDirectDamageBlow, IsTheShareRoundedHalfUp) {
  KDCCDirectDamage theClass;
  theClass.mDamagePercent = GetParam().mPercent;
  EXPECT_EQ(theClass.GetBlow(GetParam().mMaxHitPoints), GetParam().mBlow);
}

// 50% of 75 is 37.5 and gives 38; 25% of 10 is 2.5 and gives 3. A negative percentage gives no
// blow rather than healing the target.
INSTANTIATE_TEST_SUITE_P(Shares, KDDirectDamageBlow,
                         ::testing::Values(KDBlowCase{75, 50, 38}, KDBlowCase{10, 25, 3}, KDBlowCase{300, 0, 0},
                                           KDBlowCase{300, -40, 0}, KDBlowCase{300, 100, 300}));

TEST_F(KDUnitPowerKindsTest, TheBlowFallsOnAnEnemyAndSparesOneTurnedAlly) {
  KDRecord theRecord = Record(19, 19, 1000);
  SetInteger(theRecord, 0, 50);
  Add<KDCCDirectDamage>(theRecord);
  mUpgrades.back()->mHitPoints = 75;
  KDComplexUnit* const theMage = MakeKnown(10, 10);
  KDComplexUnit* const theFoe = MakeKnown(11, 10, mEnemy);
  KDComplexUnit* const theFriend = MakeKnown(12, 10, mEnemy);
  theFoe->mHitPoints = theFriend->mHitPoints = 75;
  ASSERT_TRUE(Manager().CastUnitCalamity(19, ID(theMage), ID(theFoe), 1));
  RunManager(100.0f, 1000.0f);
  // Half of the 75 maximum is 37.5, rounded to a blow of 38, which leaves 37.
  EXPECT_EQ(theFoe->mHitPoints, 37);
  ASSERT_TRUE(Manager().CastUnitCalamity(19, ID(theMage), ID(theFriend), 1));
  Manager().Update(500.0f);
  // The stance changes halfway through the duration. The cast was allowed against an enemy, so
  // sparing the target shows that the relation is checked again when the blow falls.
  mOwner->mStance[2] = 0;  // at peace before the blow
  Manager().Update(500.0f);
  EXPECT_EQ(theFriend->mHitPoints, 75);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
}

// ---- Direct unit class ----

class KDDefectionTest : public KDUnitPowerKindsTest {
 protected:
  KDCCDirectUnitClass& Defection(float inShare) {
    // Shares kind 25 with the class changes below; the type, 49 here against 46 or 52 there,
    // selects what the class does.
    KDRecord theRecord = Record(49, 25, 1000);
    SetParameter(theRecord, 0, inShare);
    return Add<KDCCDirectUnitClass>(theRecord);
  }
  /// Seven enemy soldiers; the first is the target.
  std::vector<KDComplexUnit*> Soldiers() {
    std::vector<KDComplexUnit*> theUnits;
    for (int32_t i = 0; i < 7; ++i) theUnits.push_back(MakeKnown(8 + i, 14, mEnemy));
    return theUnits;
  }
};

struct KDDefectionCase {
  float mShare;
  size_t mConverted;
};

class KDDefectionShare : public KDDefectionTest, public ::testing::WithParamInterface<KDDefectionCase> {};

TEST_P(KDDefectionShare, ConvertsTheRoundedUpShareAndAtLeastOne) {
  Defection(GetParam().mShare);
  const std::vector<KDComplexUnit*> theSoldiers = Soldiers();
  KDComplexUnit* const theCaster = MakeKnown(4, 4);
  ASSERT_TRUE(Manager().CastUnitCalamity(49, ID(theCaster), ID(theSoldiers[0]), 1));
  // One tick of the 1000 ms duration is enough: the units change sides in the first update and not
  // at the end.
  Manager().Update(100.0f);
  EXPECT_EQ(Made(mOwner).size(), GetParam().mConverted);
}

// Of seven soldiers, 0.3 is 2.1 and rounds up to 3. A share of 0 still converts one, and a share
// that is not a number is treated the same way.
INSTANTIATE_TEST_SUITE_P(Shares, KDDefectionShare,
                         ::testing::Values(KDDefectionCase{0.3f, 3}, KDDefectionCase{0.0f, 1}, KDDefectionCase{1.0f, 7},
                                           KDDefectionCase{NAN, 1}));

TEST_F(KDDefectionTest, TheShuffleIsTheSameOnTwoRuns) {
  KDCCDirectUnitClass& theClass = Defection(0.3f);
  const std::vector<KDComplexUnit*> theSoldiers = Soldiers();
  std::vector<KDComplexUnit*> theFirst;
  std::vector<KDComplexUnit*> theSecond;
  mRandom.SetSeed(5);
  theClass.CollectDefectors(*theSoldiers[0], theFirst);
  // The first run moved the generator on, so it has to be seeded again for the second to draw the
  // same numbers.
  mRandom.SetSeed(5);
  theClass.CollectDefectors(*theSoldiers[0], theSecond);
  // All seven are listed, the target among them. The share is not applied here, so this method
  // settles the order and not the number.
  EXPECT_EQ(theFirst.size(), 7u);
  EXPECT_EQ(theFirst, theSecond);
  EXPECT_NE(theFirst, theSoldiers) << "the draw changed the order";
}

TEST_F(KDUnitPowerKindsTest, AClassChangeIsMadeOnceAndCountsAsHeld) {
  KDCCDirectUnitClass& theClass = Add<KDCCDirectUnitClass>(Record(46, 25, 1000, 1));
  KDComplexUnit* const theTarget = MakeKnown(10, 10);
  // The change is looked up in the owner's upgrade record for the class, not in the unit, so it is
  // held for the class as a whole.
  KDUnitClassUpgrade* const theRecord = mOwner->GetClassUpgrade(mUnitClass->mClassID);
  ASSERT_NE(theRecord, nullptr);
  EXPECT_FALSE(KDCCDirectUnitClass::HasClassChange(46, theRecord, mOwner));
  KDCalamity& theCalamity = OnUnit(theClass, theTarget, theTarget);
  ASSERT_TRUE(theClass.Start(theCalamity));
  // The change is already made in the first update, while the 0 shows the calamity itself keeps
  // running.
  EXPECT_EQ(theClass.Update(theCalamity, 100.0f), 0);
  EXPECT_TRUE(KDCCDirectUnitClass::HasClassChange(46, theRecord, mOwner));
  // Each change is held under its own type: having 46 does not imply 48. A missing record below
  // counts as holding nothing.
  EXPECT_FALSE(KDCCDirectUnitClass::HasClassChange(48, theRecord, mOwner));
  EXPECT_FALSE(KDCCDirectUnitClass::HasClassChange(46, nullptr, mOwner));
}

TEST_F(KDUnitPowerKindsTest, ForestWalkingReachesEveryUnitOfTheClass) {
  KDCCDirectUnitClass& theClass = Add<KDCCDirectUnitClass>(Record(52, 25, 1000, 1));
  KDComplexUnit* const theTarget = MakeKnown(10, 10);
  KDComplexUnit* const theOther = MakeKnown(12, 10);
  KDCalamity& theCalamity = OnUnit(theClass, theTarget, theTarget);
  ASSERT_TRUE(theClass.Start(theCalamity));
  theClass.Update(theCalamity, 100.0f);
  // theOther was neither target nor caster; it got the ability because it belongs to the target's
  // class.
  EXPECT_EQ(theOther->mForestWalking, 1);
  EXPECT_TRUE(KDCCDirectUnitClass::HasClassChange(52, mOwner->GetClassUpgrade(mUnitClass->mClassID), mOwner));
}

TEST_F(KDUnitPowerKindsTest, AClassTechnologyIsAvailableOnceItsEpochIsReached) {
  KDTestTech theTech{.mID = 5003, .mKind = 3};
  // The technology is loaded into both the template tree and a tree for the player, since the
  // method is asked below with a player and without one.
  gTechTree.ReleaseTemplateNodes();
  ASSERT_EQ(KDLoadTestTree(gTechTree, {theTech}), keseOK);
  auto theTree = std::make_unique<KDTechTree>();
  ASSERT_EQ(KDLoadTestTree(*theTree, {theTech}), keseOK);
  // The player's own tree is parked in theTree for the length of the test and swapped back at the
  // end, so that the fixture cleans up the tree it made.
  std::swap(mOwner->mTechTree, theTree);
  // A separate record, so that changing its slots leaves the one the player holds untouched. All
  // slots start out empty.
  KDUnitClassUpgrade theRecord(*mUnitClass);
  theRecord.mLinkedTechIDs.fill(kkdNoTechnology);
  EXPECT_FALSE(KDCCDirectUnitClass::IsUnitClassAvailable(&theRecord, 7, mOwner)) << "an empty slot";
  theRecord.mLinkedTechIDs[7] = 5003;
  mOwner->mTechTree->mCurrentEpoch = 3;
  // Epoch 3 is still too early for this technology and epoch 4 is enough. Without a player there
  // is no epoch to compare, so a filled slot alone counts as available.
  EXPECT_FALSE(KDCCDirectUnitClass::IsUnitClassAvailable(&theRecord, 7, mOwner));
  EXPECT_TRUE(KDCCDirectUnitClass::IsUnitClassAvailable(&theRecord, 7, nullptr)) << "the template knows no epoch";
  mOwner->mTechTree->mCurrentEpoch = 4;
  EXPECT_TRUE(KDCCDirectUnitClass::IsUnitClassAvailable(&theRecord, 7, mOwner));
  EXPECT_FALSE(KDCCDirectUnitClass::IsUnitClassAvailable(&theRecord, 9, mOwner)) << "no such slot";
  std::swap(mOwner->mTechTree, theTree);
  gTechTree.ReleaseTemplateNodes();
}

// ---- Morale ----

TEST_F(KDUnitPowerKindsTest, AMoraleCountMovesWithAReplacedUnit) {
  KDRecord theRecord = Record(13, 13, 5000, 1);
  // With this flag set, the power moves the counter at index 0 and leaves the one at index 1
  // alone, as checked below.
  theRecord.SetByte(KDCalamityLayout::kKindFlags.GetElementOffset(1), 1);
  KDCCMorale& theClass = Add<KDCCMorale>(theRecord);
  KDComplexUnit* const theOld = MakeKnown(10, 10);
  KDComplexUnit* const theNew = MakeKnown(11, 10);
  KDCalamity& theCalamity = OnUnit(theClass, theOld, nullptr);
  KDCalamity& theSecond = OnUnit(theClass, theOld, nullptr);
  // Two calamities on one unit show that the counter adds up. After 999 ms neither counts; the
  // extra 1 ms completes the second and each adds one.
  for (KDCalamity* theOne : {&theCalamity, &theSecond}) {
    ASSERT_TRUE(theClass.Start(*theOne));
    theClass.Update(*theOne, 999.0f);
  }
  EXPECT_EQ(theOld->mMoraleCounters[0], 0) << "not before a second";
  for (KDCalamity* theOne : {&theCalamity, &theSecond}) theClass.Update(*theOne, 1.0f);
  EXPECT_EQ(theOld->mMoraleCounters[0], 2);
  EXPECT_EQ(theOld->mMoraleCounters[1], 0);
  // One calamity's count moves along: the old unit goes from 2 to 1 and the new one from 0 to 1.
  // Each Finish then lowers the unit its calamity is on at that time.
  theClass.ReplaceUnit(theCalamity, theOld, theNew);
  EXPECT_EQ(theOld->mMoraleCounters[0], 1);
  EXPECT_EQ(theNew->mMoraleCounters[0], 1);
  theClass.Finish(theCalamity);
  theClass.Finish(theSecond);
  EXPECT_EQ(theOld->mMoraleCounters[0], 0);
  EXPECT_EQ(theNew->mMoraleCounters[0], 0);
}

TEST_F(KDUnitPowerKindsTest, AMoralePowerEndedBeforeItsSecondLeavesTheCountersBalanced) {
  KDCCMorale& theClass = Add<KDCCMorale>(Record(13, 13, 5000, 1));
  KDComplexUnit* const theOld = MakeKnown(10, 10);
  KDComplexUnit* const theNew = MakeKnown(11, 10);
  KDCalamity& theEnded = OnUnit(theClass, theOld, nullptr);
  KDCalamity& theReplaced = OnUnit(theClass, theOld, nullptr);
  // At 500 ms neither has added its count yet. Finish and ReplaceUnit therefore have nothing to
  // take back or move; subtracting anyway would leave a counter at -1.
  for (KDCalamity* theOne : {&theEnded, &theReplaced}) {
    ASSERT_TRUE(theClass.Start(*theOne));
    theClass.Update(*theOne, 500.0f);
  }
  theClass.Finish(theEnded);
  theClass.ReplaceUnit(theReplaced, theOld, theNew);
  theClass.Finish(theReplaced);
  for (KDComplexUnit* theUnit : {theOld, theNew}) {
    EXPECT_EQ(theUnit->mMoraleCounters[0], 0);
    EXPECT_EQ(theUnit->mMoraleCounters[1], 0);
  }
}

// ---- Raise dead ----

TEST_F(KDUnitPowerKindsTest, OnlyAFreeCorpseOfAPlayerCanBeRaised) {
  KDCCRaiseDead& theClass = Add<KDCCRaiseDead>(Record(5, 5, 1000, 4));
  KDComplexUnit* const theNecromancer = MakeKnown(10, 10);
  KDComplexUnit* const theCorpse = MakeKnown(11, 10, mEnemy);
  EXPECT_FALSE(theClass.IsValidTargetUnit(theNecromancer, theCorpse)) << "alive";
  theCorpse->mHitPoints = 0;
  EXPECT_TRUE(theClass.IsValidTargetUnit(theNecromancer, theCorpse));
  KDCalamity& theFirst = OnUnit(theClass, theCorpse, theNecromancer);
  // Starting reserves the corpse, which blocks both a new choice of target and the start of a
  // second calamity already made for it.
  ASSERT_TRUE(theClass.Start(theFirst));
  EXPECT_FALSE(theClass.IsValidTargetUnit(theNecromancer, theCorpse)) << "reserved";
  EXPECT_FALSE(theClass.Start(OnUnit(theClass, theCorpse, theNecromancer)));
  // The bits are swapped by hand so that the refusal below can come only from the raised bit and
  // not from the reservation.
  theCorpse->SetStateBit(KDCCRaiseDead::kReservedBit, false);
  theCorpse->SetStateBit(KDCCRaiseDead::kRaisedBit, true);
  EXPECT_FALSE(theClass.IsValidTargetUnit(theNecromancer, theCorpse)) << "raised once";
}

struct KDRaiseCase {
  bool mOwnCorpse;
};

class KDRaiseDeadSide : public KDUnitPowerKindsTest, public ::testing::WithParamInterface<KDRaiseCase> {};

TEST_P(KDRaiseDeadSide, TheCorpseRisesForTheCasterWhereItLay) {
  Add<KDCCRaiseDead>(Record(5, 5, 1000, 4));
  KDComplexUnit* const theNecromancer = MakeKnown(10, 10);
  KDComplexUnit* const theCorpse = MakeKnown(12, 11, GetParam().mOwnCorpse ? mOwner : mEnemy);
  theCorpse->mHitPoints = 0;
  ASSERT_TRUE(Manager().CastUnitCalamity(5, ID(theNecromancer), ID(theCorpse), 1));
  // With a duration of 1000 and ticks of 100, the corpse is still lying at 800 and rises at 900,
  // one tick before the calamity ends.
  RunManager(100.0f, 800.0f);
  EXPECT_TRUE(Made(mOwner).empty()) << "not before the last update";
  Manager().Update(100.0f);
  const std::vector<KDComplexUnit*> theRisen = Made(mOwner);
  ASSERT_EQ(theRisen.size(), 1u);
  EXPECT_GT(theRisen[0]->mHitPoints, 0);
  EXPECT_EQ(theRisen[0]->GetOwner(), mOwner);
  EXPECT_EQ(theRisen[0]->mTileX, 12);
  EXPECT_EQ(theRisen[0]->mTileY, 11);
  EXPECT_TRUE(theCorpse->TestStateBit(KDCCRaiseDead::kRaisedBit));
  // The new unit must not take over the reservation of the corpse it came from.
  EXPECT_FALSE(theRisen[0]->TestStateBit(KDCCRaiseDead::kReservedBit));
  Manager().Update(100.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
}

// Whose corpse it was makes no difference: in both cases the risen unit belongs to the caster's
// player.
INSTANTIATE_TEST_SUITE_P(Sides, KDRaiseDeadSide, ::testing::Values(KDRaiseCase{true}, KDRaiseCase{false}));

// ---- Teleport ----

struct KDArrivalHitPointsCase {
  float mFactor;
  int32_t mHitPoints;
  int32_t mArrival;
};

class KDTeleportHitPoints : public ::testing::TestWithParam<KDArrivalHitPointsCase> {};

TEST_P(KDTeleportHitPoints, AreTheShareRoundedAndAtLeastOne) {
  KDCCTeleport theClass;
  theClass.mHitPointFactor = GetParam().mFactor;
  EXPECT_EQ(theClass.GetArrivalHitPoints(GetParam().mHitPoints), GetParam().mArrival);
}

// Half of 11 is 5.5 and gives 6. A factor of 0 or one that is not a number would leave nothing, so
// the result is held at 1 and the caster survives the trip.
INSTANTIATE_TEST_SUITE_P(Factors, KDTeleportHitPoints,
                         ::testing::Values(KDArrivalHitPointsCase{0.5f, 11, 6}, KDArrivalHitPointsCase{0.0f, 11, 1},
                                           KDArrivalHitPointsCase{NAN, 11, 1}, KDArrivalHitPointsCase{1.0f, 300, 300}));

class KDTeleportTest : public KDUnitPowerKindsTest {
 protected:
  KDCCTeleport& Teleport(int32_t inDuration) {
    KDRecord theRecord = Record(15, 15, inDuration, 1);
    // The factor of 0.5 turns 11 hit points into 6 on arrival, and the integer 3 is the most tiles
    // per axis the landing may lie from the target.
    SetParameter(theRecord, 0, 0.5f);
    SetInteger(theRecord, 0, 3);
    return Add<KDCCTeleport>(theRecord);
  }
};

TEST_F(KDTeleportTest, TheCasterLeavesAfterTwoSecondsAndLandsNearTheTarget) {
  Teleport(8000);
  KDComplexUnit* const theMage = MakeKnown(4, 4);
  theMage->mHitPoints = 11;
  ASSERT_TRUE(Manager().CastLocationCalamity(15, ID(theMage), GE3DPoint{20.0f, 20.0f, 0.0f}, 1, -1));
  EXPECT_EQ(theMage->mIsDisabled, 1);
  // The caster is disabled from the cast on but stays on the map until 2000 ms: 1900 here and the
  // one tick after.
  RunManager(100.0f, 1900.0f);
  EXPECT_FALSE(OffMap(theMage));
  Manager().Update(100.0f);
  EXPECT_TRUE(OffMap(theMage));
  // 2000 + 3900 = 5900, one tick before the return at 6000, which is 2000 ms before the end of the
  // 8000.
  RunManager(100.0f, 3900.0f);
  EXPECT_TRUE(OffMap(theMage));
  Manager().Update(100.0f);  // 6000
  ASSERT_FALSE(OffMap(theMage));
  EXPECT_LE(std::abs(theMage->mTileX - 20), 3);
  EXPECT_LE(std::abs(theMage->mTileY - 20), 3);
  EXPECT_EQ(theMage->mHitPoints, 6);
  // The caster stays disabled for the last 2000 ms after landing; the end of the calamity frees
  // him.
  RunManager(100.0f, 2000.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_EQ(theMage->mIsDisabled, 0);
}

TEST_F(KDTeleportTest, AShortTeleportNeverLeavesTheCasterOffTheMap) {
  // Leaving at 2000 ms and returning 2000 ms before the end only fit in that order from 4000 ms
  // up. With 3000 the return would be due at 1000, before the departure; 1000 ends before the
  // departure is due at all.
  for (const int32_t theDuration : {1000, 3000, 3900}) {
    Teleport(theDuration);
    KDComplexUnit* const theMage = MakeKnown(4, 4);
    ASSERT_TRUE(Manager().CastLocationCalamity(15, ID(theMage), GE3DPoint{20.0f, 20.0f, 0.0f}, 1, -1));
    // Two ticks beyond the duration, so that the end has surely been handled.
    RunManager(100.0f, static_cast<float>(theDuration) + 200.0f);
    EXPECT_TRUE(Manager().GetActiveCalamities().empty()) << theDuration;
    EXPECT_FALSE(OffMap(theMage)) << theDuration;
    EXPECT_EQ(theMage->mIsDisabled, 0) << theDuration;
  }
}

// ---- Time warp ----

class KDTimeWarpTest : public KDUnitPowerKindsTest {
 protected:
  KDCCTimeWarp& Warp(int32_t inDuration) {
    KDRecord theRecord = Record(14, 14, inDuration);
    // The most tiles per axis between the unit's old place and the one it comes back to, as the
    // last check of the flicker test shows.
    SetInteger(theRecord, 0, 4);
    return Add<KDCCTimeWarp>(theRecord);
  }
};

TEST_F(KDTimeWarpTest, TheUnitFlickersLeavesAndComesBackUntinted) {
  Warp(10000);
  KDComplexUnit* const theShaman = MakeKnown(4, 4);
  KDComplexUnit* const theVictim = MakeKnown(12, 12, mEnemy);
  ASSERT_TRUE(Manager().CastUnitCalamity(14, ID(theShaman), ID(theVictim), 1));
  EXPECT_EQ(theVictim->mIsDisabled, 1);
  std::vector<float> theSwitches;
  GEColor theTint = theVictim->mTintColor;
  float theGoneFrom = -1.0f;
  float theBackAt = -1.0f;
  // The loop starts at 25 because the update comes first: t is the time already elapsed when the
  // unit is looked at. A tick of 25 divides both flicker steps, 300 and 75, so the times can be
  // compared exactly.
  for (float t = 25.0f; t <= 10000.0f; t += 25.0f) {
    Manager().Update(25.0f);
    // Notes the time of each change of tint against the last update's, not each tick on which the
    // unit is tinted.
    if (!(theVictim->mTintColor == theTint)) theSwitches.push_back(t);
    theTint = theVictim->mTintColor;
    if (OffMap(theVictim) && theGoneFrom < 0.0f) theGoneFrom = t;
    if (!OffMap(theVictim) && theGoneFrom >= 0.0f && theBackAt < 0.0f) theBackAt = t;
  }
  // The unit leaves 3000 ms after the cast and comes back 3000 ms before the end, at 10000 - 3000
  // = 7000.
  EXPECT_EQ(theGoneFrom, 3000.0f);
  EXPECT_EQ(theBackAt, 7000.0f);
  ASSERT_GE(theSwitches.size(), 10u);
  for (size_t i = 1; i < theSwitches.size(); ++i) {
    const float theGap = theSwitches[i] - theSwitches[i - 1];
    // Slow flicker applies to gaps that begin before 1500 ms, fast flicker to those after. A gap
    // that spans the absence fits neither branch and is not checked.
    if (theSwitches[i - 1] < 1500.0f) {
      EXPECT_EQ(theGap, 300.0f) << theSwitches[i - 1];
    } else if (theSwitches[i] <= 3000.0f || theSwitches[i - 1] >= 7000.0f) {
      EXPECT_EQ(theGap, 75.0f) << theSwitches[i - 1];
    }
  }
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_TRUE(theVictim->mTintColor == kkdNoWarpTint);
  EXPECT_EQ(theVictim->mFlickering, 0);
  EXPECT_EQ(theVictim->mIsDisabled, 0);
  EXPECT_LE(std::abs(theVictim->mTileX - 12), 4);
}

TEST_F(KDTimeWarpTest, AUnitThatDiesWhileAwayEndsTheWarp) {
  Warp(10000);
  KDComplexUnit* const theVictim = MakeKnown(12, 12, mEnemy);
  ASSERT_TRUE(Manager().CastUnitCalamity(14, ID(MakeKnown(4, 4)), ID(theVictim), 1));
  // 4000 lies between leaving at 3000 and returning at 7000, so the unit dies while it is off the
  // map.
  RunManager(100.0f, 4000.0f);
  ASSERT_TRUE(OffMap(theVictim));
  theVictim->mHitPoints = 0;
  Manager().Update(100.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_TRUE(OffMap(theVictim)) << "not brought back";
}

TEST_F(KDTimeWarpTest, AShortWarpBringsTheUnitBack) {
  // With 3000 ms needed at each end, a warp shorter than 6000 has its return due before its
  // departure, here at 1000. The unit still has to be on the map when it ends.
  Warp(4000);
  KDComplexUnit* const theVictim = MakeKnown(12, 12, mEnemy);
  ASSERT_TRUE(Manager().CastUnitCalamity(14, ID(MakeKnown(4, 4)), ID(theVictim), 1));
  RunManager(100.0f, 4200.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_FALSE(OffMap(theVictim));
}

// ---- Unit goal at location ----

struct KDGoalRadiusCase {
  int32_t mType;
  float mFirst;
  float mRadius;
};

class KDUnitGoalRadius : public KDUnitPowerKindsTest, public ::testing::WithParamInterface<KDGoalRadiusCase> {};

TEST_P(KDUnitGoalRadius, FollowsTheType) {
  KDRecord theRecord = Record(GetParam().mType, 31, 1000);
  SetParameter(theRecord, 0, GetParam().mFirst);
  KDCCUnitGoalAtLocation theClass;
  theClass.InitFromDatabaseRecord(theRecord);
  EXPECT_NEAR(theClass.GetAreaRadius(), GetParam().mRadius, 1e-4f);
}

// Type 76 takes the half side of a square and returns the distance to its corner: the root of 3² +
// 3² = 18, about 4.24. Type 75 uses the value as the radius itself. A value that is not a number
// gives 0.
INSTANTIATE_TEST_SUITE_P(Types, KDUnitGoalRadius,
                         ::testing::Values(KDGoalRadiusCase{76, 3.0f, std::sqrt(18.0f)}, KDGoalRadiusCase{75, 3.0f, 3.0f},
                                           KDGoalRadiusCase{76, NAN, 0.0f}));

/// Counts what the calamities ask of the world effects.
class KDCountingCalamityEffects : public KDCalamityEffects {
 public:
  // The running count doubles as the instance number, so the first effect is 1 and no two share a
  // number.
  int32_t StartEffect(int32_t, const GE3DPoint&, float) override { return ++mStarts; }
  void RemoveInstance(int32_t, bool) override { ++mRemovals; }
  int32_t mStarts = 0;
  int32_t mRemovals = 0;
};

TEST_F(KDUnitPowerKindsTest, ABombardmentOrderJoinsTheCastersQueueAndRemovesNoEffect) {
  KDRecord theRecord = Record(76, 31, 1000);
  SetParameter(theRecord, 0, 3.0f);
  // Gives the power an effect in its first slot, so that there is one it could try to remove.
  theRecord.SetInt32(KDCalamityLayout::kEffects.GetElementOffset(0), 2);
  KDCCUnitGoalAtLocation& theClass = Add<KDCCUnitGoalAtLocation>(theRecord);
  KDCountingCalamityEffects theEffects;
  gCalamityEffects = &theEffects;
  KDComplexUnit* const theGun = MakeKnown(4, 4);
  const size_t theBefore = theGun->GetGoalList(0)->GetCount();
  KDCalamity& theCalamity = AtPoint(theClass, 16.0f, 16.0f, theGun);
  ASSERT_TRUE(theClass.Start(theCalamity));
  // Start adds one goal, and the check on Back() shows it went to the end of the queue, behind
  // whatever the gun already had to do.
  ASSERT_EQ(theGun->GetGoalList(0)->GetCount(), theBefore + 1);
  EXPECT_EQ(theGun->GetGoalList(0)->Back()->mGoalType, kkdugtAttackGround);
  EXPECT_EQ(theClass.Update(theCalamity, 1000.0f), kkdCalamityFinished);
  theClass.Finish(theCalamity);
  // Finish and Reset are both run before counting, so a removal by either would show.
  theCalamity.Reset();
  EXPECT_EQ(theEffects.mRemovals, 0);
  // Without a caster there is no order, and the start still holds.
  KDCalamity& theLone = AtPoint(theClass, 16.0f, 16.0f, nullptr);
  EXPECT_TRUE(theClass.Start(theLone));
  // theEffects is local to the test, so the global pointer is cleared before it goes out of scope.
  gCalamityEffects = nullptr;
}

}  // namespace
