// The powers that raise units: the volcano's ground and eruption ring, the
// storms' strikes and weather aura, and the created unit's push and
// footprint test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCCCreateUnit.h"
#include "kadrel/calamities/KDCCHurricane.h"
#include "kadrel/calamities/KDCCVolcano.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityUnits.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitGoal.h"
#include "tests/kadrel/calamities/KDCalamityKindFixture.h"

namespace {

/// Counts the bolts the storms start.
class KDBoltRecorder : public KDCalamityEffects {
 public:
  // The count doubles as the returned number, so each bolt gets a different one and none gets 0.
  int32_t StartEffect(int32_t, const GE3DPoint&, float) override { return ++mBolts; }
  // Ending an effect does not lower the count, so the tests see the bolts started in total.
  void RemoveInstance(int32_t, bool) override {}
  int32_t mBolts = 0;
};

class KDRisingKindsTest : public KDCalamityKindFixture {
 protected:
  static constexpr int32_t kStormClass = 340;
  static constexpr int32_t kRockClass = 341;

  // Adds nature as player 0 with a stance from the owner, and puts the bolt recorder in place of
  // the global effects. The recorder belongs to the fixture, so TearDown must take the pointer
  // back.
  void SetUp() override {
    KDCalamityKindFixture::SetUp();
    mNature = new KDPlayer(0);
    gWorld.mPlayers[0] = mNature;
    mOwner->mStance[0] = 1;
    gCalamityEffects = &mBolts;
    // The walkers keep to open ground.
    mUnitClass->mTerrainPassable.fill(0);
    mUnitClass->mTerrainPassable[0] = 1;
  }
  // Calamities are deleted while the units and players they refer to still exist. Nature goes
  // last, after the base teardown, since created units have it as owner.
  void TearDown() override {
    for (const int32_t theID : {kStormClass, kRockClass}) gUnitClasses[static_cast<size_t>(theID)] = nullptr;
    Manager().DeleteActiveCalamities();
    mCalamities.clear();
    AdoptMade();
    mNature->ClearPendingUnits();
    mEnemy->ClearPendingUnits();
    gCalamityEffects = nullptr;
    KDCalamityKindFixture::TearDown();
    gWorld.mPlayers[0] = nullptr;
    delete mNature;
  }
  /// A storm of radius 4 dealing 20 each 1000 ms to every eligible unit.
  KDRecord StormRecord(int32_t inType, int32_t inKind) {
    // Made on first use, so a test may ask for several records without making the storm's class
    // twice.
    if (KDGetUnitClass(kStormClass) == nullptr) gUnitClasses[kStormClass] = MakeFighter(kStormClass, 2, 0);
    KDRecord theRecord = Record(inType, inKind, 10000);
    theRecord.SetInt32(KDCalamityLayout::kUnitClass.mOffset, kStormClass);
    theRecord.SetInt32(KDCalamityLayout::kEffects.mOffset, 5);
    SetParameter(theRecord, 0, 4.0f);
    SetInteger(theRecord, 0, 20);
    SetInteger(theRecord, 1, 1000);
    SetInteger(theRecord, 2, 2);
    // For the storms this is the hit chance in percent, and 100 makes the strikes certain. The
    // meteorology also reads the same slot as the number of its area effect template.
    SetInteger(theRecord, 3, 100);
    return theRecord;
  }

  /// A rock of footprint 3 that the game (and nature) may place.
  void MakeRock() {
    // Footprint 3 covers the centre tile and one tile each way, the reach the tests below count
    // with. The class can stand on terrain 0 alone.
    KDUnitClass* const theRock = MakeClass(kRockClass, 2);
    theRock->mTerrainPassable.fill(0);
    theRock->mTerrainPassable[0] = 1;
    theRock->mFootprintSize = 3;
    gUnitClasses[kRockClass] = theRock;
    // Nature becomes the owner of the created unit, so it needs an entry for this class as well;
    // it takes the owner's.
    mNature->mUnitClassUpgrades[kRockClass] = mOwner->mUnitClassUpgrades[kRockClass];
  }
  /// Level ground over the columns and rows.
  void Flatten(int32_t inFirst, int32_t inLast, float inHeight = 0.0f) {
    // The same range serves for columns and rows and includes both ends. It sets mesh vertices,
    // not tiles.
    for (int32_t x = inFirst; x <= inLast; ++x) {
      for (int32_t y = inFirst; y <= inLast; ++y) mMap->GetTerrainMesh().SetZ(x, y, inHeight);
    }
  }

  KDPlayer* mNature = nullptr;
  KDBoltRecorder mBolts;
};

struct KDFootprintCase {
  float mX;
  float mY;
  int32_t mFootprint;
  U2DPoint mCentre;
  U2DPoint mFirst;
};

class KDVolcanoFootprint : public ::testing::TestWithParam<KDFootprintCase> {};

// Odd sizes round the target: (10.6, 20.2) gives the centre (11, 20), and footprint 3 begins one
// tile before it at (10, 19). Even sizes take the ceiling: (10.2, 20.7) gives (11, 21), and
// footprint 4 begins two tiles before it at (9, 19).
TEST_P(KDVolcanoFootprint, CentresOddFootprintsByRoundingAndEvenOnesByCeilings) {
  U2DPoint theFirst;
  const U2DPoint theCentre =
      KDCCVolcano::FootprintCentre(GetParam().mX, GetParam().mY, GetParam().mFootprint, theFirst);
  EXPECT_EQ(theCentre, GetParam().mCentre);
  EXPECT_EQ(theFirst, GetParam().mFirst);
}

INSTANTIATE_TEST_SUITE_P(Targets, KDVolcanoFootprint,
                         ::testing::Values(KDFootprintCase{10.6f, 20.2f, 3, {11, 20}, {10, 19}},
                                           KDFootprintCase{10.2f, 20.7f, 4, {11, 21}, {9, 19}},
                                           KDFootprintCase{5.0f, 5.0f, 1, {5, 5}, {5, 5}}));

TEST_F(KDRisingKindsTest, TheVolcanoRisesOnTheLowestVertexOfItsFootprint) {
  // Raises the whole neighbourhood to 1, so that every lower vertex is one placed on purpose
  // below.
  Flatten(6, 26, 1.0f);
  // Columns 9 to 12 and rows 19 to 22 are searched for footprint 4; the
  // lower vertices beside them are not.
  mMap->GetTerrainMesh().SetZ(9, 22, -2.0f);
  // This vertex and the next two lie one column or row outside the search and are deeper than the
  // right answer, so a range too wide by one would return them.
  mMap->GetTerrainMesh().SetZ(13, 22, -5.0f);
  mMap->GetTerrainMesh().SetZ(8, 20, -7.0f);
  mMap->GetTerrainMesh().SetZ(11, 23, -7.0f);
  EXPECT_EQ(KDCCVolcano::LowestGround(10.2f, 20.7f, 4), -2.0f);
  EXPECT_EQ(KDCCVolcano::LowestGround(10.6f, 20.2f, 3), 1.0f) << "columns 10 to 12, rows 19 to 21";
}

// Tests the ring first where it fits on the map, then where no point of it can.
TEST_F(KDRisingKindsTest, EruptionPointsLieInTheRingAndARingOffTheMapEnds) {
  KDRecord theRecord = Record(9, 9, 5000);
  SetInteger(theRecord, 3, 2);
  SetInteger(theRecord, 4, 5);
  // Used without the manager, since choosing a point needs no more than the values read from the
  // record.
  KDCCVolcano theClass;
  theClass.InitFromDatabaseRecord(theRecord);
  for (int32_t i = 0; i < 50; ++i) {
    GE3DPoint thePoint;
    ASSERT_TRUE(theClass.RandomPointInRing(GE3DPoint{16.0f, 16.0f, 0.0f}, thePoint));
    const float dx = thePoint.x - 16.0f;
    const float dy = thePoint.y - 16.0f;
    // The ring runs from 2 to 5 tiles, compared as squares, 4 and 25, with a small allowance for
    // float rounding.
    EXPECT_GE(dx * dx + dy * dy, 4.0f - 1e-3f);
    EXPECT_LE(dx * dx + dy * dy, 25.0f + 1e-3f);
  }
  // Every draw of a ring 200 tiles out misses the 32 x 32 map.
  SetInteger(theRecord, 3, 200);
  SetInteger(theRecord, 4, 210);
  theClass.InitFromDatabaseRecord(theRecord);
  // Copied before the call, so that the number of draws can be counted from the same position.
  URandom theBefore = mRandom;
  GE3DPoint thePoint;
  // The call still succeeds after all its tries have missed, and the point it then gives lies on
  // the map.
  ASSERT_TRUE(theClass.RandomPointInRing(GE3DPoint{16.0f, 16.0f, 0.0f}, thePoint));
  EXPECT_NE(mMap->GetTile(static_cast<int32_t>(thePoint.x), static_cast<int32_t>(thePoint.y)), nullptr);
  // Each try takes two numbers. After the full number of tries both generators must stand at the
  // same place.
  for (int32_t i = 0; i < 2 * KDCCVolcano::kMostRingDraws; ++i) theBefore.Generate();
  EXPECT_EQ(mRandom.Generate(), theBefore.Generate()) << "a fixed number of draws on every machine";
}

struct KDStrikeCase {
  int32_t mInterval;
  float mGathered;
  int32_t mStrikes;
  int32_t mKept;
};

class KDStormStrikes : public KDRisingKindsTest, public ::testing::WithParamInterface<KDStrikeCase> {};

// Once a full interval is gathered the strikes are rounded: 1600 / 1000 gives 2 and leaves 1600 -
// 2000 = -400, a debt the next strikes have to make up. 1400 gives 1 and keeps 400. 999 would
// round to 1 but is below the interval, so it gives none. Zero or negative intervals never strike.
TEST_P(KDStormStrikes, GatheredTimeGivesRoundedStrikes) {
  KDRecord theRecord = StormRecord(4, 4);
  SetInteger(theRecord, 1, GetParam().mInterval);
  KDCCHurricane& theClass = *KDAddTestCalamityClass<KDCCHurricane>(Manager(), theRecord);
  KDCalamity& theStorm = AtPoint(theClass, 16.0f, 16.0f, nullptr);
  theClass.PrepareCalamity(theStorm);
  EXPECT_EQ(theClass.TakeStrikes(theStorm, GetParam().mGathered), GetParam().mStrikes);
  EXPECT_EQ(theStorm.mInteger1, GetParam().mKept);
}

INSTANTIATE_TEST_SUITE_P(Intervals, KDStormStrikes,
                         ::testing::Values(KDStrikeCase{1000, 1600.0f, 2, -400}, KDStrikeCase{1000, 1400.0f, 1, 400},
                                           KDStrikeCase{1000, 999.0f, 0, 999}, KDStrikeCase{0, 1600.0f, 0, 1600},
                                           KDStrikeCase{-50, 1600.0f, 0, 1600}));

// The three units stand one tile from the centre, well within the radius of 4, so what differs
// between them is their owner.
TEST_F(KDRisingKindsTest, TheStormStrikesEnemiesAndNatureSeesTheBoltButTakesNothing) {
  KDCCHurricane& theClass = *KDAddTestCalamityClass<KDCCHurricane>(Manager(), StormRecord(4, 4));
  KDComplexUnit* const theEnemy = MakeKnown(17, 16, mEnemy);
  KDComplexUnit* const theWild = MakeKnown(16, 17, mNature);
  KDComplexUnit* const theOwn = MakeKnown(15, 16, mOwner);
  const int32_t theHealth = theEnemy->mHitPoints;
  std::unique_ptr<KDCalamity> theStorm = theClass.MakeCalamity(GE3DPoint{16.0f, 16.0f, 0.0f}, nullptr, 1);
  ASSERT_TRUE(Manager().AddCalamity(theStorm));
  // 1600 ms round to two strikes of 20, the 40 expected from the enemy.
  Manager().Update(1600.0f);
  const KDCalamity& theRunning = *Manager().GetActiveCalamities().front();
  ASSERT_NE(theRunning.mTargetUnit, nullptr) << "the storm unit rose";
  EXPECT_EQ(theEnemy->mHitPoints, theHealth - 40) << "two intervals' worth";
  EXPECT_EQ(theWild->mHitPoints, theHealth);
  EXPECT_EQ(theOwn->mHitPoints, theHealth);
  // Two strikes fell due but each target got one bolt: the damage is gathered into a single hit.
  EXPECT_EQ(mBolts.mBolts, 2) << "the enemy's bolt and nature's";
  EXPECT_EQ(theRunning.mInteger1, -400);
}

// Same class, kind and values as in the test before; the record's type is 5 here and no longer 4.
// Five intervals pass without a bolt.
TEST_F(KDRisingKindsTest, AStormOfAnotherTypeNeverStrikes) {
  KDCCHurricane& theClass = *KDAddTestCalamityClass<KDCCHurricane>(Manager(), StormRecord(5, 4));
  KDComplexUnit* const theEnemy = MakeKnown(17, 16, mEnemy);
  const int32_t theHealth = theEnemy->mHitPoints;
  std::unique_ptr<KDCalamity> theStorm = theClass.MakeCalamity(GE3DPoint{16.0f, 16.0f, 0.0f}, nullptr, 1);
  ASSERT_TRUE(Manager().AddCalamity(theStorm));
  for (int32_t i = 0; i < 5; ++i) Manager().Update(1000.0f);
  EXPECT_EQ(theEnemy->mHitPoints, theHealth);
  EXPECT_EQ(mBolts.mBolts, 0);
}

TEST_F(KDRisingKindsTest, TheWeatherAuraLivesAndEndsWithTheStorm) {
  // The aura lives in the global zone manager, which needs its region table, sized for the 32 tile
  // map, before it is started.
  gZoneManager.Reset();
  gZoneManager.CreateRegionTable(32, KDZoneManager::kRegionCellSize);
  gZoneManager.Start();
  KDAreaEffectTemplate theTemplate;
  theTemplate.mIndex = 1;
  theTemplate.mKind = 2;
  theTemplate.mShapeKind = 2;
  theTemplate.mRadiusFactor = 3.0f;
  theTemplate.mRelationCode = 4;
  gAEManager.SetTemplate(theTemplate);
  KDRecord theRecord = StormRecord(39, 24);
  // Matches mIndex of the template registered above; this is how the storm finds its aura.
  SetInteger(theRecord, 3, 1);  // template 1, and a hit chance of 0.01
  KDCCMeteorology& theClass = *KDAddTestCalamityClass<KDCCMeteorology>(Manager(), theRecord);
  EXPECT_GT(theClass.GetAreaRadius(), 0.0f);
  std::unique_ptr<KDCalamity> theStorm = theClass.MakeCalamity(GE3DPoint{16.0f, 16.0f, 0.0f}, nullptr, 1);
  ASSERT_TRUE(Manager().AddCalamity(theStorm));
  Manager().Update(500.0f);
  const KDCalamity& theRunning = *Manager().GetActiveCalamities().front();
  ASSERT_NE(theRunning.mLinkedObject, nullptr);
  ASSERT_NE(theRunning.mTargetUnit, nullptr);
  // Kept as a pointer of its own because the calamity, and with it theRunning, is gone when the
  // unit is looked at again.
  KDComplexUnit* const theStormUnit = theRunning.mTargetUnit->mComplexUnit;
  ASSERT_NE(theStormUnit, nullptr);
  EXPECT_EQ(theStormUnit->mGeneratedZones.size(), 1u);
  // At most 20 s for a storm of 10 s, so a storm that does not end fails the check below and does
  // not hang.
  for (int32_t i = 0; i < 20 && !Manager().GetActiveCalamities().empty(); ++i) Manager().Update(1000.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_TRUE(theStormUnit->mGeneratedZones.empty());
  EXPECT_EQ(theStormUnit->mHitPoints, 0) << "the storm went with its calamity";
  // The fixture's TearDown does not touch these two managers, so the test clears them itself.
  gZoneManager.Reset();
  gAEManager.Release();
}

TEST_F(KDRisingKindsTest, AWalkerOnTheFootprintJumpsToItsWaypointBeyondIt) {
  MakeRock();
  Flatten(8, 24);
  KDComplexUnit* const theWalker = MakeKnown(16, 16, mEnemy);
  KDComplexUnit* const theStander = MakeKnown(15, 15, mEnemy);
  // The rock covers columns and rows 15 to 17. The first waypoint at column 17 is still on it and
  // must be passed over; the second at column 20 is the first one clear of it.
  theWalker->mWaypoints.push_back(KDWaypoint{GE3DPoint{17.0f, 16.0f, 0.0f}});
  theWalker->mWaypoints.push_back(KDWaypoint{GE3DPoint{20.0f, 16.0f, 0.0f}});
  KDRecord theRecord = Record(11, 11, 1000);
  theRecord.SetInt32(KDCalamityLayout::kUnitClass.mOffset, kRockClass);
  KDCCCreateUnit& theClass = *KDAddTestCalamityClass<KDCCCreateUnit>(Manager(), theRecord);
  KDCalamity& theCalamity = AtPoint(theClass, 16.0f, 16.0f, nullptr);
  ASSERT_TRUE(theClass.Start(theCalamity));
  // The unit rises and the others are moved within this update. The power ends when its duration
  // is exceeded, one millisecond later.
  EXPECT_EQ(theClass.Update(theCalamity, 1000.0f), 0) << "equal to the duration goes on";
  ASSERT_NE(theCalamity.mTargetUnit, nullptr);
  // The unit goes to nature, whoever cast the power.
  EXPECT_EQ(theCalamity.mTargetUnit->GetOwner(), mNature);
  EXPECT_EQ(theWalker->GetPosition().x, 20.0f);
  EXPECT_EQ(theWalker->GetPosition().y, 16.0f);
  // The stander has no waypoint to jump to, so the exact place is left open as long as it is off
  // the rock.
  const U2DPoint theTile = KDCalamityTileOf(theStander->GetPosition());
  EXPECT_FALSE(theTile.mX >= 15 && theTile.mX <= 17 && theTile.mY >= 15 && theTile.mY <= 17)
      << "pushed off the footprint";
  EXPECT_EQ(theClass.Update(theCalamity, 1.0f), kkdCalamityFinished);
}

TEST_F(KDRisingKindsTest, AFootprintTouchingACliffIsRefused) {
  MakeRock();
  Flatten(0, 20);
  KDRecord theRecord = Record(11, 11, 1000);
  theRecord.SetInt32(KDCalamityLayout::kUnitClass.mOffset, kRockClass);
  KDCCCreateUnit& theClass = *KDAddTestCalamityClass<KDCCCreateUnit>(Manager(), theRecord);
  EXPECT_TRUE(theClass.IsValidTargetTile(nullptr, nullptr, 10, 10));
  // A corner of the footprint around (10, 10), which covers 9 to 11 both ways. One bad tile there
  // refuses the whole spot, while the one around (14, 14) is clear of it.
  mMap->GetTile(11, 9)->SetTerrainType(kRTSTerrainCliff, 11, 9, *mMap);
  EXPECT_FALSE(theClass.IsValidTargetTile(nullptr, nullptr, 10, 10));
  EXPECT_TRUE(theClass.IsValidTargetTile(nullptr, nullptr, 14, 14));
  // Centred on column 0, the footprint would need column -1.
  EXPECT_FALSE(theClass.IsValidTargetTile(nullptr, nullptr, 0, 10)) << "the map's edge";
}


TEST_F(KDRisingKindsTest, AVolcanoMayBeAimedAtTheTileOfAUnitItWillPushAside) {
  MakeRock();
  Flatten(0, 24);
  // The volcano's building is raised by the power, never walked or built:
  // as in the sample data, its class names no ground it may stand on.
  gUnitClasses[kRockClass]->mTerrainPassable.fill(0);
  KDRecord theRecord = Record(9, 9, 20000);
  theRecord.SetInt32(KDCalamityLayout::kUnitClass.mOffset, kRockClass);
  KDCCVolcano& theClass = *KDAddTestCalamityClass<KDCCVolcano>(Manager(), theRecord);
  KDComplexUnit* const theCaster = MakeKnown(4, 4);
  // Units of both sides stand on the ground to be aimed at; neither may stop the cast, since the
  // rising building pushes them away.
  MakeKnown(16, 16, mEnemy);
  MakeKnown(11, 16);
  struct Case {
    const char* mName;
    int32_t mX, mY;
    bool mValid;
  };
  // A target at (17, 17) covers 16 to 18 both ways and so takes in the enemy at (16, 16) with its
  // corner.
  const Case theCases[] = {
      {"open ground", 10, 10, true},
      {"an enemy soldier's tile", 16, 16, true},
      {"an enemy soldier under the footprint's edge", 17, 17, true},
      {"an own soldier's tile", 11, 16, true},
      {"the map's edge", 0, 10, false},
  };
  for (const Case& c : theCases) {
    EXPECT_EQ(theClass.IsValidTargetTile(theCaster, nullptr, c.mX, c.mY), c.mValid) << c.mName;
  }
}

// PrepareCast is called alone, with no calamity made or started: the order to move comes before
// the power itself.
TEST_F(KDRisingKindsTest, BeforeTheCastEveryUnitOnTheRisingFootprintIsToldToMakeWay) {
  MakeRock();
  Flatten(0, 24);
  for (KDPlayer* const thePlayer : {mOwner, mEnemy}) thePlayer->GetClassUpgrade(mUnitClass->mClassID)->mSpeed = 2.0f;
  KDRecord theVolcano = Record(9, 9, 20000);
  theVolcano.SetInt32(KDCalamityLayout::kUnitClass.mOffset, kRockClass);
  KDRecord theRock = Record(11, 11, 1000);
  theRock.SetInt32(KDCalamityLayout::kUnitClass.mOffset, kRockClass);
  struct Case {
    const char* mName;
    KDCalamityClass* mClass;
    int32_t mAt;  ///< the footprint's centre column and row
  };
  // The centres 8 and 18 keep the two cases apart: footprints 7 to 9 and 17 to 19, so units left
  // from the first case are not in the way of the second.
  const Case theCases[] = {{"the volcano", KDAddTestCalamityClass<KDCCVolcano>(Manager(), theVolcano), 8},
                           {"the rock", KDAddTestCalamityClass<KDCCCreateUnit>(Manager(), theRock), 18}};
  // Having a current goal is the sign of having been told.
  const auto Told = [](const KDComplexUnit* inUnit) { return inUnit->mCurrentGoal != nullptr; };
  for (const Case& c : theCases) {
    KDComplexUnit* const theCaster = MakeKnown(c.mAt - 5, c.mAt);
    // The rock's 3 x 3 footprint centred on the tile: one tile each way.
    KDComplexUnit* const theOwn = MakeKnown(c.mAt, c.mAt);
    KDComplexUnit* const theEnemy = MakeKnown(c.mAt + 1, c.mAt - 1, mEnemy);
    // Two tiles from the centre, the first column beyond the footprint.
    KDComplexUnit* const theOutside = MakeKnown(c.mAt + 2, c.mAt);
    // The units are set to idle so that each one starts the case in the same state.
    for (KDComplexUnit* const theUnit : {theCaster, theOwn, theEnemy, theOutside}) theUnit->mActionID = kkdaidIdle;
    c.mClass->PrepareCast(theCaster, c.mAt, c.mAt);
    EXPECT_TRUE(Told(theOwn)) << c.mName << ": the caster's side";
    EXPECT_TRUE(Told(theEnemy)) << c.mName << ": an enemy too";
    EXPECT_FALSE(Told(theOutside)) << c.mName << ": off the footprint";
    EXPECT_FALSE(Told(theCaster)) << c.mName;
    // The check above does not stop the test on failure, so the goal is tested again before it is
    // used.
    if (theOwn->mCurrentGoal != nullptr) {
      GE3DPoint theTarget;
      theOwn->mCurrentGoal->GetTargetPoint(theTarget);
      const U2DPoint theTile = KDCalamityTileOf(theTarget);
      EXPECT_FALSE(std::abs(theTile.mX - c.mAt) <= 1 && std::abs(theTile.mY - c.mAt) <= 1) << c.mName << ": it goes off";
    }
    // The orders given are withdrawn before the next case and the teardown.
    for (KDComplexUnit* const theUnit : {theOwn, theEnemy}) theUnit->ClearGoals(0);
  }
}

}  // namespace
