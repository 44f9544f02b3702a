// A player's civilization at work on a small world of its own: attribute
// types on the class upgrades, civilization powers (queued for their
// epoch, their own steps, taken away), unit-class media holds and the
// queue of unit batches, and the civilization change and editor rebuild.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/fs/FSPath.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMedia.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDMediaTestSupport.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDCivilizationManager.h"
#include "kadrel/player/KDCivilizationTestSupport.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeEpoch.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/physics/KDCountingEffects.h"

namespace {

constexpr int32_t kSoldier = 2048;  ///< the highest class id there is; upgrades to kVeteran
constexpr int32_t kVeteran = 2046;
constexpr int32_t kWorker = 2047;
constexpr int32_t kHall = 2045;
constexpr int32_t kPowerEvent = 7;  ///< research event of the powers' technology 1003

/// Unit sets by position: 1 the soldier and the worker, 2 the hall.
const char* const kUnitSets = R"(table = DBUnitSet
[record]
[record]
Name = "army"
Index = 1
ClassIDs = 2047 2048
[record]
Name = "halls"
Index = 2
ClassIDs = 2045
)";

std::string ObjectRecord(int32_t inClassID, const std::string& inExtra) {
  return "[record]\nName = \"c" + std::to_string(inClassID) + "\"\nClassID = " + std::to_string(inClassID) +
         "\nIsEnabled = 1\nKind = 5\nTechTreeID = 100000\nLinkedTechIDs = 100000 100000 100000 100000 100000 "
         "100000 100000 100000 100000\n" +
         inExtra;
}

/// A recording router: what the simulation posts instead of loading.
class RecordingRouter : public KDUnitClassDataRouter {
 public:
  void PostLoadUnitClassData(uint32_t, int32_t inClassID, int32_t) override { mPosts.push_back(inClassID); }
  void PostUnloadUnitClassData(uint32_t, int32_t inClassID) override { mPosts.push_back(-inClassID); }
  std::vector<int32_t> mPosts;  ///< loads as class ids, unloads negated
};

class KDCivilizationWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mDataPath.AddDirectory(std::string(ORVANE_SOURCE_DIR) + "/data"), keseOK);
    KDSetUnitDataPath(&mDataPath);
    Load(kkdttUnitSet, kUnitSets);
    Load(kkdttUnits, "table = DBUnits\n" +
                         ObjectRecord(kSoldier, "BaseHitPoints = 100\nBaseAttack = 10\nBaseReloadTime = 1\n"
                                          "StatusAttributes = 10 0 5 0 0 2\nLinkedClassAID = 2046\n"
                                          "BaseFlightTime = 40\nBaseRange = 12\nLineOfSight = 6\nMaxVelocity = 2\n") +
                         ObjectRecord(kVeteran, "BaseHitPoints = 120\nBaseAttack = 12\n") +
                         ObjectRecord(kWorker, "BaseHitPoints = 50\n") + ObjectRecord(kHall, "BaseHitPoints = 500\n"));
    KDBuildUnitClassesFromDatabase();
    // Unit technologies: the worker (cost 100) and the soldier (cost 150).
    KDTestTech theWorkerTech;
    theWorkerTech.mID = 1001;
    theWorkerTech.mUnitClass = kWorker;
    theWorkerTech.mCosts = {100, 0, 0, 0, 0};
    theWorkerTech.mBytes = {{KDTechRecordOffset::kFlag0, 1}};
    KDTestTech theSoldierTech = theWorkerTech;
    theSoldierTech.mID = 1002;
    theSoldierTech.mUnitClass = kSoldier;
    theSoldierTech.mCosts = {100, 0, 50, 0, 0};
    KDTestTech thePowerTech;
    thePowerTech.mID = 1003;
    thePowerTech.mResearchEvent = kPowerEvent;
    KDTestTech theLatePowerTech;
    theLatePowerTech.mID = 6001;
    ASSERT_EQ(KDLoadTestTree(gTechTree, {theWorkerTech, theSoldierTech, thePowerTech, theLatePowerTech}), keseOK);
    gUnitClasses[kWorker]->mTechTreeID = 1001;
    gUnitClasses[kSoldier]->mTechTreeID = 1002;
    for (uint32_t i = 0; i < 3; ++i) {
      mPlayers.push_back(std::make_unique<KDPlayer>(UWideString("p"), i));
      gWorld.mPlayers[i] = mPlayers.back().get();
    }
    gWorld.mNumberOfPlayers = 3;
    KDTestCategory theArmy;
    theArmy.mUnitSet = 1;
    FSMemoryFile theCategories = KDTestCategoryFile({theArmy});
    ASSERT_EQ(gCivilizationManager.LoadCategories(theCategories), keseOK);
  }
  void TearDown() override {
    gUnitClassDataRouter = nullptr;
    for (KDUnit* theUnit : mUnits) theUnit->Dereference();
    mUnits.clear();
    for (uint32_t i = 0; i < 3; ++i) gWorld.mPlayers[i] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    mPlayers.clear();
    gWorld.mClearing = false;
    gWorld.mLoadingSavedGame = false;
    gCivilizationManager.Clear();
    gCivPowersManager.Clear();
    gTechTree.ReleaseTemplateNodes();
    KDReleaseEventTables();
    KDReleaseUnitScripts();
    KDReleaseAllUnitClasses();
    KDReleaseDatabaseTables();
    KDSetUnitDataPath(nullptr);
    gSimulationSeam = KDSimulationSeam{};
  }
  static void Load(uint32_t inType, const std::string& inText) {
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(inText));
    ASSERT_EQ(KDLoadDatabaseTable(inType, theFile), keseOK);
  }
  KDPlayer& P(uint32_t inNumber) { return *mPlayers[inNumber]; }
  KDUnitClassUpgrade& U(int32_t inClassID, uint32_t inPlayer = 1) { return *P(inPlayer).GetClassUpgrade(inClassID); }
  KDComplexUnit* AddUnit(int32_t inClassID, int32_t inHitPoints, uint32_t inPlayer = 1) {
    auto* theUnit = new KDComplexUnit;
    theUnit->InitializeComplex(gUnitClasses[inClassID], &P(inPlayer));
    theUnit->mHitPoints = inHitPoints;
    mUnits.push_back(theUnit);
    P(inPlayer).AddUnit(theUnit, false);
    return theUnit;
  }
  void LoadPowers(std::initializer_list<KDCivPowerRecord> inPowers) {
    FSMemoryFile theFile = KDTestPowerFile(inPowers);
    ASSERT_EQ(gCivPowersManager.LoadPowers(theFile), keseOK);
  }

  FSPath mDataPath;
  std::vector<std::unique_ptr<KDPlayer>> mPlayers;
  std::vector<KDUnit*> mUnits;
};

// ------------------------------------------------------- attribute types
struct AttributeTypeCase {
  int32_t mType;
  float mValue;
  const char* mField;
  float mChange;  ///< expected new value minus old
};

float ReadUpgradeField(const KDPlayer& inPlayer, const KDUnitClassUpgrade& u, const std::string& inField) {
  if (inField == "attack") return u.mAttack;
  if (inField == "hit points") return static_cast<float>(u.mHitPoints);
  if (inField == "reload") return static_cast<float>(u.mReloadTime);
  if (inField == "armour 0") return u.mStatusAttributes[0];
  if (inField == "armour 1") return u.mStatusAttributes[1];
  if (inField == "sight") return u.mLineOfSight;
  if (inField == "range") return u.mRangeBonus;
  if (inField == "speed") return u.mSpeed;
  if (inField == "flight") return static_cast<float>(u.mFlightTime);
  if (inField == "power factor") return inPlayer.mCivPowerFactor;
  if (inField == "class factor") return inPlayer.mClassFactor;
  if (inField == "attribute 44") return u.mTechValues.mAttribute44Value;
  return -12345.0f;
}

class KDAttributeType : public KDCivilizationWorld, public ::testing::WithParamInterface<AttributeTypeCase> {};

TEST_P(KDAttributeType, ChangesTheUpgrade) {
  const AttributeTypeCase& c = GetParam();
  KDUnitClassUpgrade& u = U(kSoldier);
  const float theBefore = ReadUpgradeField(P(1), u, c.mField);
  KDCivilizationManager::ApplyToClassUpgrade(u, c.mType, kSoldier, c.mValue, P(1));
  EXPECT_FLOAT_EQ(ReadUpgradeField(P(1), u, c.mField) - theBefore, c.mChange) << c.mType << " " << c.mField;
}

// The soldier: base attack 10, hit points 100, reload 1000 ms, armour
// 10 0 5 0 0 2, range 12, sight 6, speed 2, flight time 40.
INSTANTIATE_TEST_SUITE_P(
    Table, KDAttributeType,
    ::testing::Values(AttributeTypeCase{1, 0.05f, "attack", 1.0f}, AttributeTypeCase{1, 0.5f, "attack", 5.0f},
                      AttributeTypeCase{2, 0.15f, "hit points", 15.0f}, AttributeTypeCase{2, -0.995f, "hit points", -99.0f},
                      AttributeTypeCase{3, 0.1f, "reload", -100.0f}, AttributeTypeCase{3, -0.1f, "reload", 100.0f},
                      AttributeTypeCase{4, 0.2f, "armour 0", 2.0f}, AttributeTypeCase{4, 0.2f, "armour 1", 1.0f},
                      AttributeTypeCase{5, 0.5f, "sight", 3.0f}, AttributeTypeCase{5, 0.01f, "sight", 1.0f},
                      AttributeTypeCase{5, 0.5f, "range", 6.0f}, AttributeTypeCase{6, 0.5f, "speed", 1.0f},
                      AttributeTypeCase{7, 0.25f, "flight", 10000.0f}, AttributeTypeCase{7, 0.00001f, "flight", 1.0f},
                      AttributeTypeCase{16, 1.5f, "power factor", 0.5f}, AttributeTypeCase{20, 0.25f, "class factor", 0.25f},
                      AttributeTypeCase{23, 0.2f, "attribute 44", -0.2f}, AttributeTypeCase{22, 0.5f, "attack", 0.0f},
                      AttributeTypeCase{30, 0.5f, "attack", 0.0f}, AttributeTypeCase{98, 0.5f, "hit points", 0.0f}));

// Raised hit points carry the class's units along in proportion, not while a
// saved game loads, and not units of another class.
TEST_F(KDCivilizationWorld, HitPointAttributeRescalesTheClassUnits) {
  KDComplexUnit* theSoldier = AddUnit(kSoldier, 50);
  KDComplexUnit* theWorker = AddUnit(kWorker, 20);
  KDCivilizationManager::ApplyToClassUpgrade(U(kSoldier), 2, kSoldier, 0.5f, P(1));
  EXPECT_EQ(U(kSoldier).mHitPoints, 150);
  EXPECT_EQ(theSoldier->mHitPoints, 75);
  EXPECT_EQ(theWorker->mHitPoints, 20);
  gWorld.mLoadingSavedGame = true;
  KDCivilizationManager::ApplyToClassUpgrade(U(kSoldier), 2, kSoldier, 0.5f, P(1));
  EXPECT_EQ(U(kSoldier).mHitPoints, 200);
  EXPECT_EQ(theSoldier->mHitPoints, 75);
}

TEST_F(KDCivilizationWorld, BoughtAttributeChangesEveryClassOfItsSetForThatPlayerOnly) {
  KDTestCategory theArmy;
  theArmy.mUnitSet = 1;
  theArmy.mTypes = {{1, {0.5f, 0.1f}}};
  FSMemoryFile theFile = KDTestCategoryFile({theArmy});
  ASSERT_EQ(gCivilizationManager.LoadCategories(theFile), keseOK);
  P(1).mCivilization.SetPoints(100);
  ASSERT_TRUE(P(1).mCivilization.AddAttribute(1, 1, true));
  EXPECT_EQ(P(1).mCivilization.mPoints, 90);
  EXPECT_FLOAT_EQ(U(kSoldier).mAttack - U(kSoldier, 2).mAttack, 5.0f);
  EXPECT_FLOAT_EQ(U(kHall).mAttack, U(kHall, 2).mAttack);  // not in the set
  EXPECT_FALSE(gCivilizationManager.ApplyAttribute(9 * 128 + 1, 1));
}

// ---------------------------------------------------------------- powers
TEST_F(KDCivilizationWorld, PowerOfALaterEpochWaitsForIt) {
  LoadPowers({KDCivPowerRecord{0, 95, 0, 0, 0, 6001}});
  P(1).mTechTree->mCurrentEpoch = 3;
  gCivPowersManager.AddPower(P(1), 95);
  gCivPowersManager.AddPower(P(1), 95);
  EXPECT_FALSE(P(1).TestCivFlag(95 - 38));
  EXPECT_EQ(P(1).mPendingCivPowers, (std::vector<int32_t>{95}));
  P(1).mTechTree->mCurrentEpoch = 4;
  P(1).ReapplyCivilizationPowers();
  EXPECT_EQ(P(1).mPendingCivPowers, (std::vector<int32_t>{95}));
  P(1).mTechTree->mCurrentEpoch = 5;
  P(1).ReapplyCivilizationPowers();
  EXPECT_TRUE(P(1).mPendingCivPowers.empty());
  EXPECT_TRUE(P(1).TestCivFlag(95 - 38));
  EXPECT_EQ(P(1).mCivPowerFlag, 1);
  gCivPowersManager.RemovePower(P(1), 95);
  EXPECT_FALSE(P(1).TestCivFlag(95 - 38));
  EXPECT_EQ(P(1).mCivPowerFlag, 0);
}

// The power's technology is researched with it; taking the power away
// undoes that research's events.
TEST_F(KDCivilizationWorld, RemovalReversesTheResearchEvents) {
  KDEvent& theEvent = gTechnologyEvents[kPowerEvent];
  theEvent.mEffectIDs = std::make_unique<int32_t[]>(1);
  theEvent.mEffectIDs[0] = 5;
  theEvent.mEffectCount = 1;
  KDEventEffect& theEffect = gEventEffects[5];
  theEffect.mType = 2;
  theEffect.mAttribute = 1;  // attack
  theEffect.mAddValue = 3.0f;
  theEffect.mUnitClassID = kSoldier;
  LoadPowers({KDCivPowerRecord{0, 95, 0, 0, 0, 1003}});
  const float theBefore = U(kSoldier).mAttack;
  gCivPowersManager.AddPower(P(1), 95);
  EXPECT_FLOAT_EQ(U(kSoldier).mAttack, theBefore + 3.0f);
  EXPECT_EQ(P(1).mTechTree->GetDatabaseRecord(1003)->mIsResearched, 1);
  gCivPowersManager.RemovePower(P(1), 95);
  EXPECT_FLOAT_EQ(U(kSoldier).mAttack, theBefore);
  EXPECT_EQ(P(1).mTechTree->GetDatabaseRecord(1003)->mIsResearched, 0);
  EXPECT_FLOAT_EQ(U(kSoldier, 2).mAttack, theBefore);  // another player untouched
}

struct ModePowerCase {
  int32_t mPower;
  bool mSweatShopAfter;
  bool mSuperSiegeAfter;
};

class KDModePower : public KDCivilizationWorld, public ::testing::WithParamInterface<ModePowerCase> {};

// Taking a mode power away switches its mode off on the units of its set
// through the mode's own toggle, which ends the mode's running effect too;
// the other mode stays on.
TEST_P(KDModePower, RemovalTogglesItsModeOff) {
  constexpr int32_t kSweatShopEffect = 94;
  constexpr int32_t kSuperSiegeEffect = 53;
  KDCountingEffects theEffects;
  gUnitEffectService = &theEffects;
  LoadPowers({KDCivPowerRecord{0, GetParam().mPower, 0, 1, 0, 1003}});
  KDComplexUnit* const theSoldier = AddUnit(kSoldier, 100);
  theSoldier->ToggleSweatShop();
  theSoldier->ToggleSuperSiege();
  ASSERT_TRUE(theSoldier->HasRunningEffect(kSweatShopEffect));
  ASSERT_TRUE(theSoldier->HasRunningEffect(kSuperSiegeEffect));
  gCivPowersManager.AddPower(P(1), GetParam().mPower);
  gCivPowersManager.RemovePower(P(1), GetParam().mPower);
  EXPECT_EQ(theSoldier->mSweatShop != 0, GetParam().mSweatShopAfter);
  EXPECT_EQ(theSoldier->HasRunningEffect(kSweatShopEffect), GetParam().mSweatShopAfter);
  EXPECT_EQ(theSoldier->mSuperSiege != 0, GetParam().mSuperSiegeAfter);
  EXPECT_EQ(theSoldier->HasRunningEffect(kSuperSiegeEffect), GetParam().mSuperSiegeAfter);
  gUnitEffectService = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Table, KDModePower,
                         ::testing::Values(ModePowerCase{67, false, true}, ModePowerCase{78, true, false},
                                           ModePowerCase{95, true, true}));

struct WorkersPowerCase {
  int32_t mAmountA;
  int32_t mWorkers;
};

class KDWorkersPower : public KDCivilizationWorld, public ::testing::WithParamInterface<WorkersPowerCase> {};

TEST_P(KDWorkersPower, LargerOfAmountAndTheVariant) {
  LoadPowers({KDCivPowerRecord{0, 48, 0, 0, 0, 1003, 2}, KDCivPowerRecord{0, 64, 0, 0, 0, 1003, GetParam().mAmountA}});
  gCivPowersManager.AddPower(P(1), 64);
  EXPECT_EQ(P(1).mMaxWorkersPerTarget, GetParam().mWorkers);
  gCivPowersManager.AddPower(P(1), 48);  // after 64: nothing changes
  EXPECT_EQ(P(1).mMaxWorkersPerTarget, GetParam().mWorkers);
  gCivPowersManager.RemovePower(P(1), 64);
  EXPECT_EQ(P(1).mMaxWorkersPerTarget, 6);
  EXPECT_FALSE(P(1).TestCivFlag(64 - 38));
}

INSTANTIATE_TEST_SUITE_P(Table, KDWorkersPower, ::testing::Values(WorkersPowerCase{4, 6}, WorkersPowerCase{9, 9}));

struct GranaryPowerCase {
  int32_t mAmountA;
  int32_t mFood;
};

class KDGranaryPower : public KDCivilizationWorld, public ::testing::WithParamInterface<GranaryPowerCase> {};

TEST_P(KDGranaryPower, GrowthOfTheStartCappedByAmountA) {
  Load(kkdttStartingResources, "table = DBStartingResources\n[record]\nMarker = 1\nAmounts = 0 200 120 0 0 0\n");
  // Without game options the game plays starting-resources record 0.
  LoadPowers({KDCivPowerRecord{0, 89, 0, 0, 0, 1003, GetParam().mAmountA, 0, 0, 1.25f}});
  gCivPowersManager.AddPower(P(1), 89);
  EXPECT_EQ(P(1).GetResourceAmount(2), GetParam().mFood);
  EXPECT_EQ(P(1).GetResourceAmount(3), std::min(30, GetParam().mAmountA));
}

INSTANTIATE_TEST_SUITE_P(Table, KDGranaryPower, ::testing::Values(GranaryPowerCase{100, 50}, GranaryPowerCase{30, 30}));

// A loaded game gives its players' powers back, but the granary's extra is
// already in the saved stock: it is not given a second time.
TEST_F(KDCivilizationWorld, GranaryPowerGivesNothingMoreAtALoad) {
  Load(kkdttStartingResources, "table = DBStartingResources\n[record]\nMarker = 1\nAmounts = 0 200 120 0 0 0\n");
  LoadPowers({KDCivPowerRecord{0, 89, 0, 0, 0, 1003, 100, 0, 0, 1.25f}});
  P(1).SetResourceAmount(2, 80);
  gWorld.mLoadingSavedGame = true;
  gCivPowersManager.AddPower(P(1), 89);
  gWorld.mLoadingSavedGame = false;
  EXPECT_EQ(P(1).GetResourceAmount(2), 80);
  EXPECT_EQ(P(1).GetResourceAmount(3), 0);
}

TEST_F(KDCivilizationWorld, RoomPowerDoublesPopulationOutsideItsSet) {
  gUnitClasses[kWorker]->mPlayerValues.mPopulation = 1;
  gUnitClasses[kHall]->mPlayerValues.mPopulation = 3;
  mPlayers.clear();  // the upgrades take the population values at their reset
  for (uint32_t i = 0; i < 3; ++i) {
    mPlayers.push_back(std::make_unique<KDPlayer>(UWideString("p"), i));
    gWorld.mPlayers[i] = mPlayers.back().get();
  }
  LoadPowers({KDCivPowerRecord{0, 90, 0, 2, 0, 1003}});
  AddUnit(kWorker, 50);
  AddUnit(kWorker, 50);
  EXPECT_EQ(P(1).mPopulation, 2);
  gCivPowersManager.AddPower(P(1), 90);
  EXPECT_EQ(U(kWorker).mPopulationCost, 2);
  EXPECT_EQ(U(kHall).mPopulationCost, 3);  // in the power's set
  EXPECT_EQ(P(1).mPopulation, 4);
  gCivPowersManager.RemovePower(P(1), 90);
  EXPECT_EQ(U(kWorker).mPopulationCost, 1);
  EXPECT_EQ(P(1).mPopulation, 2);
}

// The population a unit takes and the room a finished building gives are
// read from the object records; a negative value in a damaged record gives
// none, and a class that takes room needs room free.
TEST_F(KDCivilizationWorld, PopulationAndHousingComeFromTheObjectRecords) {
  mPlayers.clear();  // the players' upgrades hold the classes made from the old records
  KDReleaseAllUnitClasses();
  Load(kkdttUnits, "table = DBUnits\n" + ObjectRecord(kWorker, "Population = 2\n") +
                       ObjectRecord(kSoldier, "Population = -3\nHousing = -1\n") +
                       ObjectRecord(kHall, "Housing = 8\n"));
  KDBuildUnitClassesFromDatabase();
  for (uint32_t i = 0; i < 3; ++i) {
    mPlayers.push_back(std::make_unique<KDPlayer>(UWideString("p"), i));
    gWorld.mPlayers[i] = mPlayers.back().get();
  }
  struct Expected {
    int32_t mClassID, mPopulation, mHousing;
    bool mNeedsRoom;
  };
  for (const Expected& e : {Expected{kWorker, 2, 0, true}, Expected{kSoldier, 0, 0, false}, Expected{kHall, 0, 8, false}}) {
    const KDUnitClass* const theClass = gUnitClasses[e.mClassID];
    ASSERT_NE(theClass, nullptr) << e.mClassID;
    EXPECT_EQ(theClass->mPlayerValues.mPopulation, e.mPopulation) << e.mClassID;
    EXPECT_EQ(theClass->mPlayerValues.mHousing, e.mHousing) << e.mClassID;
    EXPECT_EQ(theClass->mPlayerValues.mNeedsPopulationRoom, e.mNeedsRoom) << e.mClassID;
    EXPECT_EQ(U(e.mClassID).mPopulationCost, e.mPopulation) << e.mClassID;
  }
  AddUnit(kWorker, 50);
  AddUnit(kSoldier, 50);
  EXPECT_EQ(P(1).mPopulation, 2);
  // Every class has one place of room beyond the limit.
  P(1).mPopulationLimit = 2;
  EXPECT_FALSE(P(1).HasPopulationRoom(gUnitClasses[kWorker]));
  EXPECT_TRUE(P(1).HasPopulationRoom(gUnitClasses[kSoldier]));
  P(1).mPopulationLimit = 3;
  EXPECT_TRUE(P(1).HasPopulationRoom(gUnitClasses[kWorker]));
}

// A researched epoch beyond the start counts in statistic 12 for any player;
// a human's research and cost factors go back to 1. Other technologies and
// the start epoch itself count nothing.
TEST_F(KDCivilizationWorld, AResearchedEpochCountsAndEndsAHumansFactors) {
  struct Case {
    bool mHuman;
    int32_t mID, mCurrentEpoch;
    int32_t mCounted;
    float mFactor;
  };
  for (const Case& c : {Case{true, 2, 2, 1, 1.0f}, Case{false, 2, 2, 1, 0.5f}, Case{true, 1, 1, 0, 1.0f},
                        Case{true, 1001, 2, 0, 0.5f}}) {
    std::unique_ptr<KDPlayer> thePlayer = c.mHuman ? std::make_unique<KDHumanPlayer>(UWideString("h"), 1)
                                                   : std::make_unique<KDPlayer>(UWideString("c"), 1);
    ASSERT_EQ(thePlayer->IsHuman(), c.mHuman);
    ASSERT_NE(thePlayer->mTechTree, nullptr);
    thePlayer->mTechTree->mStartEpoch = 1;
    thePlayer->mTechTree->mCurrentEpoch = c.mCurrentEpoch;
    thePlayer->mResearchTimeFactor = 0.5f;
    thePlayer->mTechCostFactor = 0.5f;
    const int32_t theBefore = thePlayer->mStatistics.GetStat(12);
    thePlayer->OnTechnologyResearched(c.mID);
    EXPECT_EQ(thePlayer->mStatistics.GetStat(12) - theBefore, c.mCounted) << c.mHuman << " " << c.mID;
    EXPECT_EQ(thePlayer->mResearchTimeFactor, c.mFactor) << c.mHuman << " " << c.mID;
    EXPECT_EQ(thePlayer->mTechCostFactor, c.mFactor) << c.mHuman << " " << c.mID;
  }
}

// A power bought as an attribute is added once even when its category's
// set names no class (the powers category's set 102 does not exist here).
TEST_F(KDCivilizationWorld, PowerAttributeAddsThePowerWhateverItsSetHolds) {
  LoadPowers({KDCivPowerRecord{0, 95, 0, 0, 0, 1003}});
  P(1).mCivilization.SetPoints(10);
  ASSERT_TRUE(P(1).mCivilization.AddAttribute(128 + 95, 1, true));
  EXPECT_EQ(P(1).mCivilization.mPoints, 9);
  EXPECT_TRUE(P(1).TestCivFlag(95 - 38));
  EXPECT_EQ(P(1).mCivPowerFlag, 1);
}

// The civilization table's record: its power numbers (power n + 38) and
// civilization technology, the powers given and taken with the
// civilization.
std::string CivilizationTable() {
  std::string theNone;
  for (int i = 0; i < 20; ++i) theNone += " -1";
  return "table = DBDuvozerCivTable\n[record]\nID = 0\nPowers =" + theNone + "\nTechnology = 100000\n" +
         "[record]\nID = 1\nPowers = 26" + theNone.substr(3) + "\nTechnology = 100000\n";
}

TEST_F(KDCivilizationWorld, TheCivilizationTableGivesItsPowers) {
  ASSERT_EQ(gCivilizationEntryLookup, nullptr);
  Load(kkdttDuvozerCiv, CivilizationTable());
  const KDCivilizationEntry* theEntry = KDGetCivilizationTableEntry(1);
  ASSERT_NE(theEntry, nullptr);
  EXPECT_EQ(theEntry->mPowers, std::vector<int32_t>{26}) << "negative values are no entries";
  EXPECT_EQ(theEntry->mTechnologyID, 100000);
  EXPECT_TRUE(KDGetCivilizationTableEntry(0)->mPowers.empty());
  EXPECT_EQ(KDGetCivilizationTableEntry(2), nullptr);
  EXPECT_EQ(KDGetCivilizationTableEntry(-1), nullptr);
  LoadPowers({KDCivPowerRecord{0, 64, 0, 0, 0, 1003, 9}});
  P(1).mTechTree->mCivilization = 1;
  P(1).AddCivilizationPowers();
  EXPECT_TRUE(P(1).TestCivFlag(64 - 38));
  EXPECT_EQ(P(1).mMaxWorkersPerTarget, 9);
  P(1).RemoveCivilizationPowers();
  EXPECT_FALSE(P(1).TestCivFlag(64 - 38));
  EXPECT_EQ(P(1).mMaxWorkersPerTarget, 6);
}

// Researching a civilization choice gives the chosen civilization's powers
// as powers (by id), not as their numbers.
TEST_F(KDCivilizationWorld, ResearchingACivilizationChoiceGivesItsPowers) {
  Load(kkdttDuvozerCiv, CivilizationTable());
  LoadPowers({KDCivPowerRecord{0, 64, 0, 0, 0, 1003, 9}});
  KDTestTech thePowerTech;
  thePowerTech.mID = 1003;
  KDTestTech theChoice;
  theChoice.mID = 1004;
  theChoice.mKind = 12;
  theChoice.mBytes = {{KDTechRecordOffset::kCivilization, 1}};
  ASSERT_EQ(KDLoadTestTree(*P(1).mTechTree, {thePowerTech, theChoice}), keseOK);
  P(1).mResearchQueue.push_back(KDPResearchNode{0.0f, 1004});
  P(1).AdvanceResearchQueue(1.0f);
  EXPECT_TRUE(P(1).mResearchQueue.empty());
  EXPECT_TRUE(P(1).TestCivFlag(64 - 38));
  EXPECT_EQ(P(1).mMaxWorkersPerTarget, 9);
  EXPECT_TRUE(P(1).mPendingCivPowers.empty()) << "a power of a reached epoch does not wait";
}

// Power 63 holds a graphic effect and a sound in the player's media;
// taking the power away takes the graphic effect out but keeps the sound.
TEST_F(KDCivilizationWorld, WarDrumsHoldAnEffectAndASoundAndGiveBackTheEffect) {
  const std::string theEffect = "[record]\nGraphicObject = -1\nFirstLink = -1\nSecondLink = -1\nNextEffect = -1\n";
  Load(kkdttGfxEffects, "table = DBGfxEffects\n" + theEffect + "ID = 1\n" + theEffect + "ID = 2\n");
  Load(kkdttSounds, "table = DBSounds\n[record]\n[record]\n");
  KDGraphicEffect* const theDrums = KDGetGraphicEffect(1);
  KDSoundObject* const theSound = KDGetSoundObject(1);
  ASSERT_NE(theDrums, nullptr);
  ASSERT_NE(theSound, nullptr);
  // amount B names the effect, the sound field the sound
  LoadPowers({KDCivPowerRecord{0, 63, 0, 0, 0, 1003, 0, 1, 1}});
  gCivPowersManager.AddPower(P(1), 63);
  EXPECT_EQ(P(1).mMedia, (std::vector<KDMedia*>{theDrums, theSound}));
  gCivPowersManager.RemovePower(P(1), 63);
  EXPECT_EQ(P(1).mMedia, (std::vector<KDMedia*>{theSound}));
  EXPECT_FALSE(P(1).TestCivFlag(63 - 38));
  P(1).mMedia.clear();
  theSound->ReleaseMedia();
}

TEST_F(KDCivilizationWorld, PowerTablesRefuseDamage) {
  FSMemoryFile theFile = KDTestPowerFile({KDCivPowerRecord{0, 40}});
  std::vector<uint8_t> theBytes = theFile.GetBytes();
  theBytes.resize(theBytes.size() - 4);
  FSMemoryFile theCut(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_NE(gCivPowersManager.LoadPowers(theCut), keseOK);
  KDCivPowerRecord theRecord;
  EXPECT_FALSE(gCivPowersManager.GetPowerInfo(40, theRecord));
  LoadPowers({KDCivPowerRecord{0, 40}, KDCivPowerRecord{0, 42, 0, 7}});
  EXPECT_TRUE(gCivPowersManager.GetPowerInfo(42, theRecord));
  EXPECT_EQ(theRecord.mUnitSet, 7);
  EXPECT_FALSE(gCivPowersManager.GetPowerInfo(41, theRecord));  // id 0 there
  EXPECT_FALSE(gCivPowersManager.GetPowerInfo(37, theRecord));
  EXPECT_FALSE(gCivPowersManager.GetPowerInfo(43, theRecord));
}

// -------------------------------------------------- media and batches
TEST_F(KDCivilizationWorld, ClassMediaHoldsIncludeTheUpgradeClass) {
  P(1).PreloadUnitClass(kSoldier);
  EXPECT_EQ(U(kSoldier).GetMediaUseCount(), 1);
  // Held as the soldier's upgrade and as its linked class.
  EXPECT_EQ(U(kVeteran).GetMediaUseCount(), 2);
  P(1).PreloadUnitClass(kkdMaxUnitClassID + 1);  // ignored
  P(1).PreloadUnitClassTechMedia(kSoldier);
  EXPECT_EQ(U(kSoldier).GetTechMediaUseCount(), 1);
  P(1).ReleaseUnitClass(kSoldier);
  P(1).ReleaseUnitClassTechMedia(kSoldier);
  EXPECT_EQ(U(kSoldier).GetMediaUseCount(), 0);
  EXPECT_EQ(U(kVeteran).GetMediaUseCount(), 0);
  EXPECT_EQ(U(kSoldier).GetTechMediaUseCount(), 0);
}

// A class holds the classes its units fire, spawn or turn into while it is
// held, and lets go of them with its last holder. Classes that name each
// other (or themselves) are held once each and never wait for themselves.
TEST_F(KDCivilizationWorld, AClassHoldsTheClassesItNamesAndClassesNamingEachOtherEndFree) {
  KDUnitClass& theWorker = *gUnitClasses[kWorker];
  KDUnitClass& theHall = *gUnitClasses[kHall];
  theWorker.mProjectileClass.Set(&theHall);
  theWorker.mDeathSpawnClass.Set(&theWorker);
  theHall.mLinkedClassB.Set(&theWorker);
  for (const int32_t theFirst : {kWorker, kHall}) {
    SCOPED_TRACE(theFirst);
    P(1).PreloadUnitClass(theFirst);
    EXPECT_EQ(U(kWorker).GetMediaUseCount(), 1);
    EXPECT_EQ(U(kHall).GetMediaUseCount(), 1);
    EXPECT_EQ(theWorker.mMediaLoaded, 1);
    EXPECT_EQ(theHall.mMediaLoaded, 1);
    EXPECT_EQ(U(kWorker, 2).GetMediaUseCount(), 0);  // another player's holds are its own
    P(1).ReleaseUnitClass(theFirst);
    EXPECT_EQ(U(kWorker).GetMediaUseCount(), 0);
    EXPECT_EQ(U(kHall).GetMediaUseCount(), 0);
    EXPECT_EQ(theWorker.mMediaLoaded, 0);
    EXPECT_EQ(theHall.mMediaLoaded, 0);
  }
  theWorker.mProjectileClass.Reset();
  theWorker.mDeathSpawnClass.Reset();
  theHall.mLinkedClassB.Reset();
}

// While a game is replaced, the media the running game's units use stay
// loaded though their classes are let go, until the new game is in place;
// the simulation runs no ticks meanwhile.
TEST_F(KDCivilizationWorld, HeldUnitMediaOutliveTheirClassesUntilReleased) {
  KDTestMediaFolder theFolder;
  ASSERT_TRUE(theFolder.IsReady());
  theFolder.PutDescriptor("StandIn");
  Load(kkdttGraphics, "table = DBGraphics\n[record]\nPresent = 1\n");
  KDGraphicObject* const theModel = KDFindGraphicObject(0);
  ASSERT_NE(theModel, nullptr);
  U(kSoldier).SetGraphicObject(theModel);
  AddUnit(kSoldier, 100);
  P(1).PreloadUnitClass(kSoldier);
  ASSERT_EQ(theModel->GetUseCount(), 1);
  std::vector<KDUpgradeMediaSet> theHeld;
  gWorld.HoldUnitMedia(theHeld);
  EXPECT_TRUE(gWorld.mReloading);
  EXPECT_EQ(theHeld.size(), 3u);  // one per player slot in use
  EXPECT_EQ(theModel->GetUseCount(), 2);
  P(1).ReleaseUnitClass(kSoldier);
  EXPECT_EQ(theModel->GetUseCount(), 1);
  gWorld.ReleaseHeldUnitMedia(theHeld);
  EXPECT_FALSE(gWorld.mReloading);
  EXPECT_TRUE(theHeld.empty());
  EXPECT_EQ(theModel->GetUseCount(), 0);
  U(kSoldier).SetGraphicObject(nullptr);
}

// The pre-loader's handling of a request: the class media and button media
// of that player's class are taken or let go; a missing player does nothing.
TEST_F(KDCivilizationWorld, HandledClassRequestsTakeAndLetGoOfHolds) {
  KDHandleUnitClassData(1, kSoldier, true);
  KDHandleUnitClassData(7, kSoldier, true);
  EXPECT_EQ(U(kSoldier).GetMediaUseCount(), 1);
  EXPECT_EQ(U(kVeteran).GetMediaUseCount(), 2);  // the upgrade and the linked class
  EXPECT_EQ(U(kSoldier).GetTechMediaUseCount(), 1);
  KDHandleUnitClassData(1, kSoldier, false);
  EXPECT_EQ(U(kSoldier).GetMediaUseCount(), 0);
  EXPECT_EQ(U(kVeteran).GetMediaUseCount(), 0);
  EXPECT_EQ(U(kSoldier).GetTechMediaUseCount(), 0);
}

// A technology's media: the classes its events convert, the technologies
// they name (followed once, even when an event names its own technology),
// all let go again by the unload.
class KDTechnologyMedia : public KDCivilizationWorld {
 protected:
  void SetEffects(std::initializer_list<KDEventEffect> inEffects) {
    KDEvent& theEvent = gTechnologyEvents[kPowerEvent];
    theEvent.mEffectIDs = std::make_unique<int32_t[]>(inEffects.size());
    theEvent.mEffectCount = static_cast<uint32_t>(inEffects.size());
    uint32_t theIndex = 0;
    for (const KDEventEffect& theEffect : inEffects) {
      gEventEffects[10 + theIndex] = theEffect;
      theEvent.mEffectIDs[theIndex] = static_cast<int32_t>(10 + theIndex);
      ++theIndex;
    }
  }
  static KDEventEffect Effect(int32_t inType, int32_t inFirst, int32_t inSecond = 0) {
    KDEventEffect theEffect;
    theEffect.mType = inType;
    theEffect.mUnitClassID = inFirst;
    theEffect.mTechnologyID = inFirst;
    theEffect.mSecondUnitClassID = inSecond;
    return theEffect;
  }
  std::vector<int32_t> Counts() {
    return {U(kWorker).GetMediaUseCount(), U(kHall).GetMediaUseCount(), U(kSoldier).GetMediaUseCount(),
            U(kVeteran).GetMediaUseCount(), U(kSoldier).GetTechMediaUseCount()};
  }
};

TEST_F(KDTechnologyMedia, EventMediaAreTakenAndLetGo) {
  SetEffects({Effect(19, kWorker, kHall), Effect(10, 1002), Effect(10, 1003)});
  KDHandleTechnologyData(1, 1003, true);
  // The veteran is held as the soldier's upgrade and as its linked class.
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1, 1, 2, 1}));
  KDHandleTechnologyData(1, 1003, false);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  KDHandleTechnologyData(9, 1003, true);  // no such player
  KDHandleTechnologyData(1, 4242, true);  // no such technology
  EXPECT_EQ(Counts(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

// An epoch takes the technologies relevant to the civilization (here the one
// whose research changes the game screen's look), records them and lets the
// same ones go.
TEST_F(KDTechnologyMedia, AnEpochRecordsWhatItPreloaded) {
  SetEffects({Effect(12, -1), Effect(19, kWorker)});
  KDTechTreeEpoch* theEpoch = P(1).mTechTree->GetEpoch(0);
  ASSERT_NE(theEpoch, nullptr);
  EXPECT_TRUE(P(1).mTechTree->GetDatabaseRecord(1003)->IsRelevantForCivilization(0));
  EXPECT_FALSE(P(1).mTechTree->GetDatabaseRecord(1001)->IsRelevantForCivilization(0));
  theEpoch->PreloadMediaForCivilization(P(1), 0);
  EXPECT_EQ(theEpoch->mPreloadedTechnologies, (std::vector<int32_t>{1003}));
  EXPECT_EQ(U(kWorker).GetMediaUseCount(), 1);
  theEpoch->UnloadMedia(P(1));
  EXPECT_TRUE(theEpoch->mPreloadedTechnologies.empty());
  EXPECT_EQ(U(kWorker).GetMediaUseCount(), 0);
}

TEST_F(KDCivilizationWorld, WarningsNameClassesUsedWithoutTheirMedia) {
  EXPECT_EQ(P(1).GetPreloadedUnitClassEntry(kWorker), &U(kWorker));
  EXPECT_EQ(P(1).GetPreloadedUnitClassButtonsEntry(kWorker), &U(kWorker));
  EXPECT_EQ(P(1).GetPreloadedUnitClassEntry(kkdMaxUnitClassID + 1), nullptr);
  P(1).PreloadUnitClass(kSoldier);
  P(1).GetPreloadedUnitClassEntry(kSoldier);
  const std::vector<UWideString> theWarnings = P(1).GetMediaWarnings();
  ASSERT_EQ(theWarnings.size(), 2u);
  EXPECT_EQ(theWarnings[0], UWideString("The unit c2047 might not have been preloaded for player 1 - have a "
                                        "programmer verify this.\n"));
  EXPECT_EQ(theWarnings[1], UWideString("The unit c2047 BUTTONS might not have been preloaded for player 1 - have a "
                                        "programmer verify this.\n"));
  P(1).ReleaseUnitClass(kSoldier);
}

// A class name comes from the data files: conversion marks in it are text.
TEST_F(KDCivilizationWorld, AClassNameWithConversionMarksIsWarnedAsItIs) {
  const UWideString theSavedName = gUnitClasses[kWorker]->mName;
  gUnitClasses[kWorker]->mName = UWideString("w%s%n%d");
  P(1).GetPreloadedUnitClassEntry(kWorker);
  gUnitClasses[kWorker]->mName = theSavedName;
  const std::vector<UWideString> theWarnings = P(1).GetMediaWarnings();
  ASSERT_EQ(theWarnings.size(), 1u);
  EXPECT_EQ(theWarnings[0], UWideString("The unit w%s%n%d might not have been preloaded for player 1 - have a "
                                        "programmer verify this.\n"));
}

// The simulation, the pre-loader and the interface may all ask at once:
// every warning is kept.
TEST_F(KDCivilizationWorld, WarningsFromSeveralThreadsAreAllKept) {
  constexpr int32_t kAsks = 200;
  auto theAsk = [this] {
    for (int32_t i = 0; i < kAsks; ++i) P(1).GetPreloadedUnitClassEntry(kHall);
  };
  std::thread theFirst(theAsk);
  std::thread theSecond(theAsk);
  theAsk();
  theFirst.join();
  theSecond.join();
  EXPECT_EQ(P(1).GetMediaWarnings().size(), static_cast<size_t>(3 * kAsks));
}

TEST_F(KDCivilizationWorld, BatchQueueOperationsOnAnEmptyQueueDoNothing) {
  RecordingRouter theRouter;
  gUnitClassDataRouter = &theRouter;
  std::vector<int32_t> theBatch{7};
  EXPECT_FALSE(P(1).GetFirstUnitBatch(theBatch));
  EXPECT_EQ(theBatch, (std::vector<int32_t>{7}));
  P(1).PopUnitBatch(true);
  P(1).DropUnitBatch(false);
  P(1).RerollUnitBatches();
  P(1).ReplaceClassInUnitBatches(kSoldier, kWorker);
  EXPECT_TRUE(P(1).mPreloadQueue.empty());
  EXPECT_TRUE(theRouter.mPosts.empty());
}

TEST_F(KDCivilizationWorld, ReplacingAClassPostsItsHoldsAndItselfNothing) {
  RecordingRouter theRouter;
  gUnitClassDataRouter = &theRouter;
  P(1).QueueUnitBatch({kSoldier, kWorker, kSoldier});
  P(1).QueueUnitBatch({kHall});
  P(1).ReplaceClassInUnitBatches(kSoldier, kSoldier);
  EXPECT_TRUE(theRouter.mPosts.empty());
  P(1).ReplaceClassInUnitBatches(kSoldier, kVeteran);
  EXPECT_EQ(theRouter.mPosts, (std::vector<int32_t>{-kSoldier, kVeteran, -kSoldier, kVeteran}));
  std::vector<int32_t> theFirst;
  ASSERT_TRUE(P(1).GetFirstUnitBatch(theFirst));
  EXPECT_EQ(theFirst, (std::vector<int32_t>{kVeteran, kWorker, kVeteran}));
  P(1).PopUnitBatch(false);
  EXPECT_EQ(P(1).mPreloadQueue.size(), 1u);
}

// While the world is torn down a dropped batch lets its holds go at once;
// otherwise it posts the unloads.
TEST_F(KDCivilizationWorld, DropWhileClearingReleasesAtOnce) {
  RecordingRouter theRouter;
  gUnitClassDataRouter = &theRouter;
  P(1).PreloadUnitClass(kWorker);
  P(1).PreloadUnitClassTechMedia(kWorker);
  P(1).QueueUnitBatch({kWorker});
  P(1).QueueUnitBatch({kHall});
  P(1).DropUnitBatch(false);
  EXPECT_EQ(theRouter.mPosts, (std::vector<int32_t>{-kHall}));
  gWorld.mClearing = true;
  P(1).DropUnitBatch(true);
  EXPECT_EQ(theRouter.mPosts.size(), 1u);
  EXPECT_EQ(U(kWorker).GetMediaUseCount(), 0);
  EXPECT_EQ(U(kWorker).GetTechMediaUseCount(), 0);
  EXPECT_TRUE(P(1).mPreloadQueue.empty());
}

// Without a router the requests are handled at once: a granted batch holds
// its classes' media until it is dropped.
TEST_F(KDCivilizationWorld, RerollOrdersEachBatchAgainAtItsValueRoundedUp) {
  P(1).mTechTree->GetDatabaseRecord(1001)->MakeAvailableNow();
  P(1).mTechTree->GetDatabaseRecord(1002)->MakeAvailableNow();
  ASSERT_EQ(KDUnitClassTotalCost(P(1), kWorker), 100);
  ASSERT_EQ(KDUnitClassTotalCost(P(1), kSoldier), 150);
  P(1).QueueUnitBatch({kWorker, kSoldier});   // 250
  P(1).QueueUnitBatch({kSoldier, kSoldier});  // 300
  P(1).PreloadUnitClass(kSoldier);  // the holds the two batches' posts took
  P(1).PreloadUnitClass(kSoldier);
  P(1).PreloadUnitClass(kSoldier);
  P(1).PreloadUnitClass(kWorker);
  P(1).RerollUnitBatches();
  ASSERT_EQ(P(1).mPreloadQueue.size(), 2u);
  for (const std::vector<int32_t>& theBatch : P(1).mPreloadQueue) {
    int32_t theTotal = 0;
    for (int32_t theClassID : theBatch) theTotal += KDUnitClassTotalCost(P(1), theClassID);
    EXPECT_EQ(theTotal, 300);
  }
  // The first candidate is drawn without a generator: three workers each.
  EXPECT_EQ(P(1).mPreloadQueue.front(), (std::vector<int32_t>{kWorker, kWorker, kWorker}));
  EXPECT_EQ(U(kWorker).GetMediaUseCount(), 6);
  EXPECT_EQ(U(kSoldier).GetMediaUseCount(), 0);
  while (!P(1).mPreloadQueue.empty()) P(1).DropUnitBatch(true);
  EXPECT_EQ(U(kWorker).GetMediaUseCount(), 0);
}

// -------------------------------------------------- civilization change
TEST_F(KDCivilizationWorld, SameCivilizationWithNeitherFlagOnlySetsTheTree) {
  P(1).mTechTree->mCivilization = 3;
  AddUnit(kSoldier, 100);
  LoadPowers({KDCivPowerRecord{0, 95, 0, 0, 0, 1003}});
  gCivPowersManager.AddPower(P(1), 95);
  P(1).SetCivilization(3, 0, false, false);
  EXPECT_EQ(P(1).mTechTree->mCivilization, 3);
  EXPECT_TRUE(P(1).TestCivFlag(95 - 38));
  EXPECT_EQ(mUnits[0]->mHitPoints, 100);
}

// The notification sounds belong to the civilization: a change of
// civilization gives the player's event list the sounds of the new one.
TEST_F(KDCivilizationWorld, ACivilizationChangeLoadsTheNotificationSounds) {
  ASSERT_EQ(P(1).mEvents.GetSoundID(0), -1);
  P(1).SetCivilization(3, 0, false, true);
  EXPECT_EQ(P(1).mEvents.GetSoundID(0), 1226);  // kind 0, under attack
  EXPECT_EQ(P(1).mEvents.GetSoundID(1), 134);   // kind 13, a message at a place
}

struct RebuildPlayerCase {
  uint32_t mPlayer;
};

class KDRebuild : public KDCivilizationWorld, public ::testing::WithParamInterface<RebuildPlayerCase> {};

// The rebuild keeps what was researched, the epoch range, the bought class
// values and the units' media holds.
TEST_P(KDRebuild, KeepsResearchEpochsValuesAndMedia) {
  KDPlayer& p = P(GetParam().mPlayer);
  KDTestCategory theArmy;
  theArmy.mUnitSet = 1;
  theArmy.mTypes = {{1, {0.5f, 0.0f}}};
  FSMemoryFile theFile = KDTestCategoryFile({theArmy});
  ASSERT_EQ(gCivilizationManager.LoadCategories(theFile), keseOK);
  p.mCivilization.SetPoints(10);
  ASSERT_TRUE(p.mCivilization.AddAttribute(1, p.mNumber, true));
  KDComplexUnit* const theSoldier = AddUnit(kSoldier, 100, p.mNumber);
  p.RecomputeUnitTechnologyRecords();
  ASSERT_EQ(theSoldier->mTechnologyRecord, p.mTechTree->GetDatabaseRecord(1002));
  p.PreloadUnitClass(kSoldier);
  p.mTechTree->GetDatabaseRecord(1001)->MakeAvailableNow();
  p.mTechTree->ResearchTech(1001, nullptr);
  p.mTechTree->SetEpochs(0, 9);
  const float theAttack = U(kSoldier, p.mNumber).mAttack;
  const int32_t theMediaCount = U(kSoldier, p.mNumber).GetMediaUseCount();
  ASSERT_EQ(theAttack - U(kSoldier, 2).mAttack, 5.0f);
  bool theResearched = false, theObsolete = false, theDisabled = false;
  ASSERT_TRUE(p.mTechTree->GetTechIDState(1001, theResearched, theObsolete, theDisabled));
  ASSERT_TRUE(theResearched);

  p.RebuildTechnologies(false);

  ASSERT_TRUE(p.mTechTree->GetTechIDState(1001, theResearched, theObsolete, theDisabled));
  EXPECT_TRUE(theResearched);
  ASSERT_TRUE(p.mTechTree->GetTechIDState(1002, theResearched, theObsolete, theDisabled));
  EXPECT_FALSE(theResearched);
  EXPECT_EQ(p.mTechTree->mStartEpoch, 0);
  EXPECT_EQ(p.mTechTree->mLastEpoch, 9);
  EXPECT_FLOAT_EQ(U(kSoldier, p.mNumber).mAttack, theAttack);
  EXPECT_EQ(U(kSoldier, p.mNumber).GetMediaUseCount(), theMediaCount);
  EXPECT_EQ(mUnits[0]->mHitPoints, 100);
  // The refilled tree holds new records: the unit's cached one follows.
  EXPECT_EQ(theSoldier->mTechnologyRecord, p.mTechTree->GetDatabaseRecord(1002));
  p.ReleaseUnitClass(kSoldier);
}

INSTANTIATE_TEST_SUITE_P(Players, KDRebuild, ::testing::Values(RebuildPlayerCase{0}, RebuildPlayerCase{1}));

// A maximum raised by a re-derivation rescales the units' hit points; an
// old maximum of 0 leaves them as they are.
TEST_F(KDCivilizationWorld, RederiveRescalesHitPointsAndSkipsAZeroMaximum) {
  KDComplexUnit* theSoldier = AddUnit(kSoldier, 50);
  U(kSoldier).mHitPoints = 80;  // what the class's value of 100 comes back to
  KDComplexUnit* theWorker = AddUnit(kWorker, 30);
  U(kWorker).mHitPoints = 0;
  P(1).RederiveClassUpgrades();
  EXPECT_EQ(U(kSoldier).mHitPoints, 100);
  EXPECT_EQ(theSoldier->mHitPoints, 63);  // ceil(50 / 80 x 100)
  EXPECT_EQ(theWorker->mHitPoints, 30);
}

}  // namespace

namespace {

// -------------------------------------- civilization-specific unit defines
struct DefineCase {
  int32_t mCivilization;
  int32_t mDefine;
  int32_t mClassID;  ///< GetCivSpecificUnitClassID
};

class KDCivSpecificDefine : public KDCivilizationWorld, public ::testing::WithParamInterface<DefineCase> {
 protected:
  void SetUp() override {
    KDCivilizationWorld::SetUp();
    Load(kkdttCivSpecificUnitDefines, KDTestReadSample("dbcivspecificunitdefines.txt"));
  }
};

// The sample table: define 0, the citizen, is the shared citizen 1040 for
// every civilization (the one the town centre trains); define 4, the town
// centre, is class 507 for every civilization; defines 1 and 2 name no class
// and 28 has no record.
TEST_P(KDCivSpecificDefine, ClassOfTheRoleForTheTreesCivilization) {
  P(1).mTechTree->mCivilization = GetParam().mCivilization;
  EXPECT_EQ(P(1).GetCivSpecificUnitClassID(GetParam().mDefine), GetParam().mClassID);
}

INSTANTIATE_TEST_SUITE_P(Table, KDCivSpecificDefine,
                         ::testing::Values(DefineCase{0, 0, 32}, DefineCase{1, 4, 507}, DefineCase{9, 4, 507},
                                           DefineCase{10, 4, 507}, DefineCase{11, 4, 507},
                                           DefineCase{10, 0, 1040}, DefineCase{11, 0, 1040},
                                           DefineCase{3, 1, 0}, DefineCase{3, 2, 827}, DefineCase{3, 28, 37},
                                           DefineCase{3, 40, 0}, DefineCase{2, 0, 1040}, DefineCase{6, 0, 1040}));

TEST_F(KDCivilizationWorld, DefinesOfAClassComeFromEveryCivilization) {
  Load(kkdttCivSpecificUnitDefines, KDTestReadSample("dbcivspecificunitdefines.txt"));
  std::vector<int32_t> theIDs{99};
  EXPECT_TRUE(KDPlayer::CollectUnitDefinesOfClass(507, theIDs, false));
  EXPECT_EQ(theIDs, (std::vector<int32_t>{99, 4, 3}));
  EXPECT_FALSE(KDPlayer::CollectUnitDefinesOfClass(9999, theIDs, false));
  EXPECT_EQ(theIDs.size(), 3u);
}

}  // namespace
