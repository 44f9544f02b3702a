// The technology tree: lookup by id, the start-epoch jump, the checksum,
// save -> load -> apply, costs over kinds and epoch distance, disabling,
// event result codes, attribute effects and their reverse, research queues
// and improvements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/u/URandom.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDCivilization.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/tech_tree/KDUnitAttributeEffects.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

// The technology tables are written with designated initializers that name
// only the fields a case sets; the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Checks the technology tree through a small invented set of technologies instead of the game's
// own tables. SetUp loads that set into the global gTechTree and then builds three players, whose
// trees have nodes of their own but share the template's record data. A test reaches a player
// through P and that player's tree through T, changes state there or through the event, research
// or improvement calls, and compares the result with numbers worked out by hand. Much of the state
// is global (world, cost rules, random source), so TearDown must put it back before the next test.
// The later fixtures add a unit class whose hit points can be bought up, with the tables that
// price it.
constexpr uint32_t kFlag5 = 263;

// 1001, 1002 and 1006 form a chain, written from both ends: mPrerequisites points back and
// mDependents points forward, and the two must agree for the spreading tests. The five costs are
// not in resource-number order: as the cost tests show, entry 0 is read back as resource 3, entry
// 2 as resource 5 and entry 4 as resource 2. Changing a cost, time or kind here shifts expected
// numbers in many tests below.
std::vector<KDTestTech> StandardTechs() {
  std::vector<KDTestTech> t(9);
  t[0] = {.mID = 1001, .mCosts = {100, 0, 50, 0, 0}, .mResearchTime = 1000, .mBytes = {{kFlag5, 1}}, .mDependents = {1002}};
  t[1] = {.mID = 1002, .mPrerequisites = {1001, 0, 0, 0}, .mCosts = {10, 0, 0, 0, 0}, .mResearchTime = 2000, .mDependents = {1006}};
  t[2] = {.mID = 1006, .mPrerequisites = {1002, 0, 0, 0}, .mResearchTime = 500};
  t[3] = {.mID = 1003, .mKind = 2, .mCosts = {0, 0, 0, 0, 200}};
  t[4] = {.mID = 1004, .mKind = 8, .mCosts = {0, 0, 0, 0, 100}};
  t[5] = {.mID = 1005, .mKind = 11, .mResearchTime = 1000};
  t[6] = {.mID = 2001, .mResearchTime = 100};
  t[7] = {.mID = 3001, .mBytes = {{kFlag5, 1}}};
  t[8] = {.mID = 5001, .mKind = 7};
  return t;
}

class KDTechTreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The template must be loaded before the players are made, because their trees are taken from
    // it.
    ASSERT_EQ(KDLoadTestTree(gTechTree, StandardTechs()), keseOK);
    for (uint32_t i = 0; i < 3; ++i) {
      mPlayers.push_back(std::make_unique<KDPlayer>(UWideString("p"), i));
      // The world gets plain pointers while mPlayers keeps ownership, so TearDown has to null
      // these slots before it destroys the players.
      gWorld.mPlayers[i] = mPlayers.back().get();
    }
    gWorld.mNumberOfPlayers = 3;
  }
  void TearDown() override {
    for (uint32_t i = 0; i < 3; ++i) gWorld.mPlayers[i] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    // Units go first, since each was given its class and its player in AddUnit. The players follow
    // with the upgrades they own, then the classes those upgrades were made from, and last the
    // template nodes whose record data the players' trees share.
    for (KDUnit* theUnit : mUnits) theUnit->Dereference();
    mPlayers.clear();
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    gTechTree.ReleaseTemplateNodes();
    KDReleaseEventTables();
    gWorld.mLoadingSavedGame = false;
    // Cost rules and the loading flag are globals that some tests change and do not put back
    // themselves; without this reset their values would leak into the next test.
    gTechCostRules = KDTechCostRules{};
    gSimulationSeam.mSynchronizedRandom = nullptr;
  }
  KDPlayer& P(uint32_t inNumber) { return *mPlayers[inNumber]; }
  KDTechTree& T(uint32_t inNumber) { return *mPlayers[inNumber]->mTechTree; }
  // The reference that comes with the new class is kept in mClasses and given up in TearDown, so a
  // test must not dereference the class itself.
  KDUnitClass* MakeClass(int32_t inClassID) {
    KDUnitClass* theClass = KDMakeTestUnitClass(inClassID);
    EXPECT_NE(theClass, nullptr);
    mClasses.push_back(theClass);
    return theClass;
  }
  /// The player's upgrade of the class, made fresh from the class's values.
  KDUnitClassUpgrade& Upgrade(KDPlayer& ioPlayer, KDUnitClass& inClass) {
    // The constructor reads the class as it stands now, so a test must set the base values before
    // calling this. The player owns the upgrade through a unique_ptr, which keeps the plain
    // pointer in the class-id table valid when the vector grows.
    ioPlayer.mOwnedClassUpgrades.push_back(std::make_unique<KDUnitClassUpgrade>(inClass));
    ioPlayer.mUnitClassUpgrades[static_cast<size_t>(inClass.mClassID)] = ioPlayer.mOwnedClassUpgrades.back().get();
    return *ioPlayer.mOwnedClassUpgrades.back();
  }
  KDComplexUnit* AddUnit(KDUnitClass* inClass, KDPlayer& ioPlayer, int32_t inHitPoints) {
    auto* theUnit = new KDComplexUnit;
    theUnit->InitializeComplex(inClass, &ioPlayer);
    // Set after InitializeComplex so that the requested value is the one that stays. The unit is
    // not tied to an upgrade here; tests that need this set mClassUpgrade themselves.
    theUnit->mHitPoints = inHitPoints;
    mUnits.push_back(theUnit);
    ioPlayer.AddUnit(theUnit, false);
    return theUnit;
  }

  std::vector<std::unique_ptr<KDPlayer>> mPlayers;
  std::vector<KDUnitClass*> mClasses;
  std::vector<KDUnit*> mUnits;
};

// ------------------------------------------------------------- lookup
struct LookupCase {
  int32_t mID;
  int32_t mFoundID;  ///< -1: null
};

TEST_F(KDTechTreeFixture, GetDatabaseRecordRoutesByEpoch) {
  // Small ids such as 0 and 13 name epochs. Technology ids fit epoch = id / 1000 - 1: 1001 gives 0
  // and 5001 gives 4. 999 and 1000 sit on the edge between the two ranges and match nothing, 14000
  // has no record, and -5 and 100000 lie outside every range; all of these must give null.
  const LookupCase kCases[] = {{13, 13}, {0, 0}, {999, -1}, {1000, -1}, {1001, 1001}, {5001, 5001},
                               {14000, -1}, {15000, -1}, {-5, -1}, {100000, -1}};
  for (const LookupCase& c : kCases) {
    const KDTechTreeNode* theNode = T(1).GetDatabaseRecord(c.mID);
    if (c.mFoundID < 0) {
      EXPECT_EQ(theNode, nullptr) << c.mID;
    } else {
      ASSERT_NE(theNode, nullptr) << c.mID;
      EXPECT_EQ(theNode->GetID(), c.mFoundID);
      EXPECT_EQ(theNode->mTechTree, &T(1)) << "a copy's nodes belong to the copy";
    }
  }
  EXPECT_EQ(T(1).GetDatabaseRecord(1001)->mData, gTechTree.GetDatabaseRecord(1001)->mData) << "record data is shared";
}

TEST_F(KDTechTreeFixture, TechnologyRecordsOfIdFourteenOrLessAreDiscarded) {
  KDTechTree theTree;
  // 14 and 15 straddle the discard limit, and 1001 is the control that must survive. Its mask of
  // 30 is 2 + 4 + 8 + 16, one bit for each of the four empty prerequisite slots; the bit of value
  // 1 is still missing from the full 31.
  ASSERT_EQ(KDLoadTestTree(theTree, {{.mID = 14}, {.mID = 15}, {.mID = 1001}}), keseOK);
  std::vector<int32_t> theIDs;
  theTree.CollectTechIDs(theIDs);
  EXPECT_EQ(theIDs, (std::vector<int32_t>{1001})) << "14 is discarded; 15 belongs to epoch -1 and no epoch holds it";
  EXPECT_EQ(theTree.GetDatabaseRecord(1001)->mPrerequisiteMask, 30) << "absent prerequisites count as met";
}

TEST_F(KDTechTreeFixture, ATruncatedTableReportsItsFailure) {
  FSMemoryFile theFile;
  KDWriteTestTable(theFile, StandardTechs());
  // This is a reference into theFile, so theFile must outlive both the shortened and the altered
  // copy made from it.
  const std::vector<uint8_t>& theBytes = theFile.GetBytes();
  // Cut inside the first technology record of epoch 0.
  FSMemoryFile theShort(theBytes.data(), 4 + 436 + 8 + 200);
  KDTechTree theTree;
  EXPECT_NE(theTree.LoadFromDatabase(theShort), keseOK);
  // A list count far above the bytes left is refused, not allocated.
  std::vector<uint8_t> theHostile(theBytes.begin(), theBytes.begin() + 4 + 436);
  // Read as a little-endian number this is 0x7FFFFFFF, the largest positive signed 32-bit value,
  // so a test for negative counts alone would not stop it. Nothing follows it in the file, which
  // is why the exact answer must be keseOutOfRange.
  const uint8_t kHuge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
  theHostile.insert(theHostile.end(), kHuge, kHuge + 4);
  FSMemoryFile theHostileFile(theHostile.data(), static_cast<uint32_t>(theHostile.size()));
  KDTechTree theOther;
  EXPECT_EQ(theOther.LoadFromDatabase(theHostileFile), keseOutOfRange);
}

// --------------------------------------------------------- start epoch
TEST_F(KDTechTreeFixture, ApplyStartEpochResearchesEarlierEpochsAndFreeTechnologies) {
  KDTechTree& t = T(1);
  t.mCivilization = 3;
  t.mStartEpoch = 4;
  t.ApplyStartEpoch(4);
  // The start epoch itself counts as reached: 0 to 4 are researched and 5 is the first that is
  // not.
  for (int32_t e = 0; e <= 4; ++e) EXPECT_EQ(t.mEpochs[static_cast<size_t>(e)].mIsResearched, 1) << e;
  EXPECT_EQ(t.mEpochs[5].mIsResearched, 0);
  EXPECT_EQ(t.mCurrentEpoch, 4);
  struct Case {
    int32_t mID;
    uint8_t mResearched;
  };
  // 1001 and 3001 carry the kFlag5 byte and lie in earlier epochs, so they are granted. 1002 and
  // 2001 lie in earlier epochs too but lack the byte, so passing an epoch does not grant all it
  // holds. 5001 has no such byte either; it is of kind 7 and belongs to epoch 4, the start epoch.
  const Case kCases[] = {{1001, 1}, {3001, 1}, {1002, 0}, {2001, 0}, {5001, 1}};
  for (const Case& c : kCases) EXPECT_EQ(t.GetDatabaseRecord(c.mID)->mIsResearched, c.mResearched) << c.mID;
  EXPECT_EQ(t.GetDatabaseRecord(1002)->mIsAvailable, 1) << "its prerequisite 1001 was researched";
  EXPECT_TRUE(gUnitConversionEventsEnabled);
}

// ------------------------------------------------------------ checksum
TEST_F(KDTechTreeFixture, ChecksumWeighsEpochsAfterEveryTechnology) {
  KDTechTree& t = T(1);
  std::vector<int32_t> theIDs;
  t.CollectTechIDs(theIDs);
  const uint32_t N = static_cast<uint32_t>(theIDs.size());
  t.mEpochs[0].mIsResearched = 1;
  t.mEpochs[1].mIsResearched = 1;
  // A researched record adds id x 1 x weight. Technologies take the weights from 14 up, and epochs
  // follow after the N technologies. Epoch 0 adds nothing because its id is 0; epoch 1 adds 1 x 1
  // x (14 + N + 1) = 15 + N, which is 24 for the nine technologies.
  EXPECT_EQ(t.ComputeChecksumValue(), 15 + N);
  t.GetDatabaseRecord(1002)->mIsObsolete = 1;  // id 1002 with weight 15
  t.GetDatabaseRecord(1002)->mIsDisabled = 1;  // disabled does not count
  // Obsolete counts as 2, so 1002 adds 1002 x 2 x 15 = 30060 to the sum above. Its weight is 15
  // because it comes second, after 1001 with 14.
  EXPECT_EQ(t.ComputeChecksumValue(), 15 + N + 1002u * 2u * 15u);
}

// -------------------------------------------------------- save / load
TEST_F(KDTechTreeFixture, SaveLoadApplyRestoresTheResearchState) {
  KDTechTree& t = T(1);
  t.ApplyStartEpoch(0);
  // 1001 carries the kFlag5 byte, yet a start at epoch 0 has no earlier epochs and does not grant
  // it. It is therefore still open to research here, and the answer is kkdtrDone rather than
  // kkdtrAlready.
  EXPECT_EQ(t.GetDatabaseRecord(1001)->Research(nullptr), kkdtrDone);
  EXPECT_EQ(t.GetDatabaseRecord(1005)->Research(nullptr), kkdtrDone);
  t.GetDatabaseRecord(2001)->SetDisabled(1, true);
  t.mEpochSpan = 3;
  FSMemoryFile theFile;
  ASSERT_EQ(t.Persist(2, 25, theFile), keseOK);
  // Writing leaves the position at the end of the file; without the rewind Restore would find
  // nothing to read.
  theFile.Rewind();
  // Player 2's tree has not been touched in this test, so whatever it shows afterwards came from
  // the file.
  KDTechTree& u = T(2);
  ASSERT_EQ(u.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(u.mEpochSpan, 3);
  EXPECT_EQ(u.mIsRestored, 1);
  EXPECT_EQ(u.mDisabledTechnologies, (std::vector<int32_t>{2001}));
  // Loading takes two steps. Restore has filled the tree's saved fields, such as the list of
  // disabled ids; this call carries them over to the nodes, so the node checks must come after it.
  u.ApplyAfterRestore(true, true, false, false);
  EXPECT_EQ(u.GetDatabaseRecord(1001)->mIsResearched, 1);
  EXPECT_EQ(u.GetDatabaseRecord(1002)->mIsAvailable, 1);
  EXPECT_EQ(u.GetDatabaseRecord(1005)->mIsResearched, 0) << "kind 11 is never saved";
  EXPECT_EQ(u.GetDatabaseRecord(2001)->mIsDisabled, 1);
  for (const KDTechTreeEpoch& theEpoch : u.mEpochs) EXPECT_EQ(theEpoch.GetPrerequisiteMask(), 31);
  // 1005 is researched in t but not in u, so the sums differ by exactly its share. In ascending id
  // order it is the fifth technology, index 4, with weight 14 + 4 = 18, which makes 1005 x 18 =
  // 18090.
  EXPECT_EQ(u.ComputeChecksumValue(), t.ComputeChecksumValue() - 1005u * 1u * (14u + 4u))
      << "the same state but for the unsaved kind-11 technology";
  // Every truncation of the record is an error, never a crash.
  const std::vector<uint8_t>& theBytes = theFile.GetBytes();
  // The lengths start at 0, so an empty file must fail too, and stop short of the full size, which
  // would load. Each length gets a fresh tree so that nothing read earlier can hide a failure.
  for (uint32_t theLength = 0; theLength < theBytes.size(); theLength += 3) {
    FSMemoryFile theShort(theBytes.data(), theLength);
    KDTechTree theTree;
    EXPECT_NE(theTree.Restore(2, 25, theShort), keseOK) << theLength;
  }
}

// ---------------------------------------------------------------- costs
struct CostCase {
  int32_t mID;
  int32_t mEpochDistance;
  int32_t mResource;
  int32_t mExpected;
};

TEST_F(KDTechTreeFixture, CostsFollowKindAndEpochDistance) {
  // The epoch factors act on kind 2 only, while the player's 0.9 acts on kinds 0 and 8: 1003 costs
  // 200 x 2.0 x 1.5 = 600 with no 0.9 in it. The grant factor is set for resource 2 because that
  // is the resource 1004 is paid in.
  gTechCostRules.mEpochFactor = 2.0f;
  gTechCostRules.mFirstEpochFactor = 1.5f;
  gTechCostRules.mSecondEpochFactor = 1.25f;
  gTechCostRules.mGrantFactors[2] = 0.5f;
  P(1).mTechCostFactor = 0.9f;
  const CostCase kCases[] = {
      {1001, 0, 3, 90},    // kind 0: 100 wood x player factor 0.9
      {1001, 0, 5, 45},    // 50 gold x 0.9
      {1003, 0, 2, 600},   // kind 2: 200 x 2.0 x 1.5
      {1003, 1, 2, 500},   // 200 x 2.0 x 1.25
      {1003, 2, 2, 400},   // 200 x 2.0
      {1003, -1, 2, 400},  // below the start epoch: the general factor alone
      {1004, 0, 2, 45},    // kind 8: 100 x 0.9, then x 0.5 (floored)
      {1002, 0, 3, 9},     // kind 0: 10 x 0.9
  };
  KDTechTree& t = T(1);
  for (const CostCase& c : kCases) {
    t.mStartEpoch = 5;
    // The distance is current epoch minus start epoch. Starting from 5 leaves room below, so that
    // -1 gives epoch 4 rather than a negative index.
    t.mCurrentEpoch = 5 + c.mEpochDistance;
    EXPECT_EQ(t.GetDatabaseRecord(c.mID)->GetCost(c.mResource, 0, 1.0f), c.mExpected) << c.mID << " d=" << c.mEpochDistance;
  }
  t.GetDatabaseRecord(1001)->mCostFactor = 0.5f;
  // 100 x 0.9 x 0.5 = 45. The node's factor belongs to this player's copy, unlike the shared
  // record cost it is applied to.
  EXPECT_EQ(t.GetDatabaseRecord(1001)->GetCost(3, 0, 1.0f), 45) << "the node's factor comes last";
}

TEST_F(KDTechTreeFixture, LocationCostsScaleByTheirFactor) {
  KDTechTree theTree;
  // A tree without a player, so no player factor enters the price and only the location counts:
  // 100 x 1.5 = 150 at location 41. Location 40 is listed twice, as entries 0 and 2, to show which
  // entry wins.
  ASSERT_EQ(KDLoadTestTree(theTree, {{.mID = 1001, .mCosts = {100, 0, 0, 0, 0}, .mLocations = {40, 41, 40},
                                      .mLocationFactor1 = 1.5f}}),
            keseOK);
  const KDTechTreeNode* theNode = theTree.GetDatabaseRecord(1001);
  EXPECT_EQ(theNode->GetCost(3, 40, 1.0f), 100) << "entry 0: factor 1; a second listing keeps the first";
  EXPECT_EQ(theNode->GetCost(3, 41, 1.0f), 150);
  EXPECT_EQ(theNode->GetCost(3, 99, 1.0f), 100) << "an unlisted location pays the record cost";
}

// ---------------------------------------------------------- disabling
TEST_F(KDTechTreeFixture, DisablingSpreadsToDependentsAndEnablingToPrerequisites) {
  KDTechTree& t = T(1);
  // The second argument asks for spreading, which goes all the way along the chain: 1002 is a
  // direct dependent of 1001, and 1006 is reached only through 1002.
  t.GetDatabaseRecord(1001)->SetDisabled(1, true);
  for (int32_t theID : {1001, 1002, 1006}) EXPECT_EQ(t.GetDatabaseRecord(theID)->mIsDisabled, 1) << theID;
  EXPECT_EQ(t.GetDatabaseRecord(2001)->mIsDisabled, 0);
  // Enabling runs the other way, from 1006 back through 1002 to 1001, because a technology is of
  // no use while something it requires stays disabled.
  t.GetDatabaseRecord(1006)->SetDisabled(0, true);
  for (int32_t theID : {1001, 1002, 1006}) EXPECT_EQ(t.GetDatabaseRecord(theID)->mIsDisabled, 0) << theID;
  t.GetDatabaseRecord(1002)->SetDisabled(1, false);
  EXPECT_EQ(t.GetDatabaseRecord(1006)->mIsDisabled, 0) << "without propagation only the node changes";
}

TEST_F(KDTechTreeFixture, ResearchLockRefusesAttemptsAndCountsDown) {
  KDTechTree& t = T(1);
  t.ApplyStartEpoch(0);
  KDTechTreeNode* theNode = t.GetDatabaseRecord(1002);
  ASSERT_EQ(theNode->mIsAvailable, 0);
  // 1002 still waits for 1001, so it is made available directly; otherwise a refusal could come
  // from the missing prerequisite instead of the lock.
  theNode->MakeAvailableNow();
  // Each refused attempt takes one off the lock: 2 to 1, then 1 to 0. The third attempt finds it
  // at 0 and goes through, and the fourth finds the work already done. Calling Research is thus
  // never a mere question while a lock is set.
  theNode->mResearchLock = 2;
  EXPECT_EQ(theNode->Research(nullptr), kkdtrRefused);
  EXPECT_EQ(theNode->Research(nullptr), kkdtrRefused);
  EXPECT_EQ(theNode->Research(nullptr), kkdtrDone);
  EXPECT_EQ(theNode->Research(nullptr), kkdtrAlready);
}

TEST_F(KDTechTreeFixture, IsWithinLimitNeverReadsPastTheCivilizationSet) {
  KDTechTreeNode* theNode = T(1).GetDatabaseRecord(1001);
  // 13 and the larger ids are refused, and so is -1. The same node and arguments pass with
  // civilization 3 below, so the refusals come from the civilization alone.
  for (int32_t theCiv : {13, 20, 1000, -1}) {
    T(1).mCivilization = theCiv;
    EXPECT_FALSE(theNode->IsWithinLimit(true, 0)) << theCiv;
  }
  T(1).mCivilization = 3;
  EXPECT_TRUE(theNode->IsWithinLimit(true, 0));
}

// ---------------------------------------------------- event result codes
struct EffectCase {
  int32_t mType;
  bool mWithPlayer;
  bool mLoading;
  // Matters only together with mLoading: type 22 answers 9 during a load when this is 0, and 0
  // when it is 1.
  uint8_t mRunWhileLoading;
  int32_t mExpected;
};

TEST_F(KDTechTreeFixture, EffectTypesAnswerTheirResultCodes) {
  const EffectCase kCases[] = {
      {3, true, false, 0, 3},  {4, true, false, 0, 3},  {5, true, false, 0, 3},  {7, true, false, 0, 3},
      {14, true, false, 0, 3}, {18, true, false, 0, 3}, {20, true, false, 0, 3}, {21, true, false, 0, 3},
      {25, true, false, 0, 3}, {13, true, false, 0, 9}, {22, true, false, 0, 0}, {24, true, false, 0, 9},
      {8, true, false, 0, 0},  {8, false, false, 0, 9}, {9, false, false, 0, 9}, {10, false, false, 0, 9},
      {12, true, false, 0, 0}, {12, false, false, 0, 9}, {11, true, false, 0, 9}, {23, true, false, 0, 3},
      {22, true, true, 0, 9},  {22, true, true, 1, 0},  {19, true, true, 1, 0},  {1, true, false, 0, 0},
  };
  for (const EffectCase& c : kCases) {
    // All cases share slot 7, so it is cleared first; a field left over from the previous case
    // could change the answer.
    gEventEffects[7] = KDEventEffect{};
    gEventEffects[7].mType = c.mType;
    gEventEffects[7].mRunWhileLoading = c.mRunWhileLoading;
    gEventEffects[7].mTechnologyID = 1002;  // type 1: a technology that exists changes
    gWorld.mLoadingSavedGame = c.mLoading;
    // SetUp fills player slots 0 to 2 only, so number 9 names a player who does not exist.
    const uint32_t theNumber = c.mWithPlayer ? 1 : 9;
    EXPECT_EQ(KDExecuteEventEffect(7, theNumber, 1001, nullptr, nullptr, nullptr, false), c.mExpected)
        << "type " << c.mType << (c.mLoading ? " loading" : "");
  }
  gWorld.mLoadingSavedGame = false;
  EXPECT_EQ(KDExecuteEventEffect(2000, 1, 0, nullptr, nullptr, nullptr, false), 9);
  // The cast turns -1 into 4294967295, so a negative number arrives as a huge one and must fail
  // the same range check as 2000.
  EXPECT_EQ(KDExecuteEventEffect(static_cast<uint32_t>(-1), 1, 0, nullptr, nullptr, nullptr, false), 9);
  EXPECT_EQ(KDReverseEventEffect(2000, 1, 0, nullptr, nullptr, nullptr), 9);
  // Unlike the single-effect calls above, which answer 9 for a bad number, running a whole event
  // answers 0 when there is nothing to run.
  for (int32_t theEvent : {-1, 1500, 2001, 2002, 3}) EXPECT_EQ(KDRunEvent(theEvent, 1, 0, nullptr, nullptr), 0) << theEvent;
}

TEST_F(KDTechTreeFixture, TechnologyEffectsGrantAndSatisfyPrerequisites) {
  KDTechTree& t = T(1);
  t.ApplyStartEpoch(0);
  gEventEffects[1] = KDEventEffect{};
  gEventEffects[1].mType = 10;
  // 1006 requires 1002, which nobody has researched, so it can only become available through the
  // effect.
  gEventEffects[1].mTechnologyID = 1006;
  EXPECT_EQ(KDExecuteEventEffect(1, 1, 1001, nullptr, nullptr, nullptr, false), 0);
  EXPECT_EQ(t.GetDatabaseRecord(1006)->mIsAvailable, 1) << "type 10 counts every prerequisite as met";
  gEventEffects[2] = KDEventEffect{};
  gEventEffects[2].mType = 9;
  gEventEffects[2].mTechnologyID = 2001;
  EXPECT_EQ(KDExecuteEventEffect(2, 1, 1001, nullptr, nullptr, nullptr, false), 0);
  EXPECT_EQ(t.GetDatabaseRecord(2001)->mIsResearched, 1) << "type 9 grants the technology once";
  // Type 8 on an epoch: the next epoch counts the technology's bits.
  t.mEpochs[1].mEpochPrerequisiteMask = 1;
  t.mEpochs[1].mIsAvailable = 0;
  gEventEffects[3] = KDEventEffect{};
  gEventEffects[3].mType = 8;
  // An id this small names an epoch, here epoch 1. Its mask starts at 1 and must end at 31, so the
  // effect has to bring in the other four bits, 2 + 4 + 8 + 16 = 30, and completing the mask is
  // what makes the epoch available.
  gEventEffects[3].mTechnologyID = 1;
  EXPECT_EQ(KDExecuteEventEffect(3, 1, 1001, nullptr, nullptr, nullptr, false), 0);
  EXPECT_EQ(t.mEpochs[1].GetPrerequisiteMask(), 31);
  EXPECT_EQ(t.mEpochs[1].mIsAvailable, 1);
}

// ------------------------------------------------------ attribute effects
struct AttributeCase {
  int32_t mAttribute;
  // Each case fills just one of the three, so a failure points at one rule. A scale is a fraction
  // to be added: 0.2 on 100 hit points gives 120.
  float mSet, mAdd, mScale;
};

TEST_F(KDTechTreeFixture, ApplyThenReverseRestoresTheUpgrade) {
  KDUnitClass* theClass = MakeClass(40);
  // The base values come before Upgrade is called, because the upgrade starts from them and the
  // set rule later returns to them.
  theClass->mBaseAttack = 20;
  theClass->mBaseReloadTime = 1000;
  theClass->mLineOfSight = 8.0f;
  theClass->mBaseHitPoints = 100;
  theClass->mStatusAttributes = {1, 2, 3, 4, 5, 6};
  theClass->mTechBase.mManaRegeneration = 7;
  KDUnitClassUpgrade& u = Upgrade(P(1), *theClass);
  const AttributeCase kCases[] = {
      {1, 0, 5, 0},  {1, 0, 0, 0.5f}, {2, 0, -100, 0}, {2, 0, 0, 0.25f}, {4, 0, 2.5f, 0}, {4, 0, 0, 0.3f},
      {6, 0, 30, 0}, {6, 0, 0, 0.2f}, {16, 0, 1, 0},   {20, 0, 0, 0.5f}, {41, 0, 3, 0},  {41, 0, 0, 2.0f},
  };
  for (const AttributeCase& c : kCases) {
    KDEventEffect e;
    e.mType = 2;
    e.mAttribute = c.mAttribute;
    e.mSetValue = c.mSet;
    e.mAddValue = c.mAdd;
    e.mScaleValue = c.mScale;
    // Taken by value and anew for each case. All cases work on the same upgrade, so each must be
    // compared with its own starting point. The add case for hit points, for example, goes from
    // 100 to 130 and back to 100.
    struct {
      float mAttack;
      int32_t mReloadTime;
      float mLineOfSight;
      int32_t mHitPoints;
      std::array<float, 6> mStatusAttributes;
      KDUnitTechValues mTechValues;
    } theBefore{u.mAttack, u.mReloadTime, u.mLineOfSight, u.mHitPoints, u.mStatusAttributes, u.mTechValues};
    EXPECT_EQ(KDApplyUnitAttributeEffect(e, 1, &P(1), nullptr, theClass), 0) << c.mAttribute;
    EXPECT_EQ(KDReverseUnitAttributeEffect(e, 1, &P(1), nullptr, theClass), 0) << c.mAttribute;
    EXPECT_FLOAT_EQ(u.mAttack, theBefore.mAttack) << c.mAttribute;
    EXPECT_EQ(u.mReloadTime, theBefore.mReloadTime) << c.mAttribute;
    EXPECT_FLOAT_EQ(u.mLineOfSight, theBefore.mLineOfSight) << c.mAttribute;
    EXPECT_EQ(u.mHitPoints, theBefore.mHitPoints) << c.mAttribute;
    for (size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(u.mStatusAttributes[k], theBefore.mStatusAttributes[k]) << c.mAttribute;
    EXPECT_EQ(u.mTechValues.mManaRegeneration, theBefore.mTechValues.mManaRegeneration) << c.mAttribute;
  }
  KDEventEffect theSet;
  theSet.mAttribute = 1;
  // Setting a value loses the old one, so the reverse cannot undo it step by step; it goes back to
  // the class's base attack of 20, whatever the upgrade held before.
  theSet.mSetValue = 77;
  KDApplyUnitAttributeEffect(theSet, 1, &P(1), nullptr, theClass);
  EXPECT_EQ(u.mAttack, 77.0f);
  KDReverseUnitAttributeEffect(theSet, 1, &P(1), nullptr, theClass);
  EXPECT_EQ(u.mAttack, 20.0f) << "the set rule reverses to the base";
  // These attributes have no reverse: the call answers 9 even though the player and class are
  // valid.
  for (int32_t theAttribute : {7, 8, 26, 40, 45, 51, 54, 12, 57}) {
    KDEventEffect e;
    e.mAttribute = theAttribute;
    e.mAddValue = 1;
    EXPECT_EQ(KDReverseUnitAttributeEffect(e, 1, &P(1), nullptr, theClass), 9) << theAttribute;
  }
  KDEventEffect theNoPlayer;
  theNoPlayer.mAttribute = 1;
  EXPECT_EQ(KDApplyUnitAttributeEffect(theNoPlayer, 9, nullptr, nullptr, theClass), 9);
}

TEST_F(KDTechTreeFixture, MaximumHitPointsRescaleLiveUnits) {
  KDUnitClass* theClass = MakeClass(41);
  theClass->mBaseHitPoints = 100;
  KDUnitClassUpgrade& u = Upgrade(P(1), *theClass);
  KDComplexUnit* theUnit = AddUnit(theClass, P(1), 55);
  // Tied by hand, because AddUnit leaves the unit without this upgrade.
  theUnit->mClassUpgrade = &u;
  KDEventEffect e;
  e.mAttribute = 6;
  e.mScaleValue = 0.2f;
  EXPECT_EQ(KDApplyUnitAttributeEffect(e, 1, &P(1), nullptr, theClass), 0);
  EXPECT_EQ(u.mHitPoints, 120);
  EXPECT_EQ(theUnit->mHitPoints, 66) << "ceil(55 / 100 x 120)";
  // With the flag set only the upgrade goes back to 100; the unit keeps 66 instead of returning to
  // 55. TearDown clears the flag.
  gWorld.mLoadingSavedGame = true;
  KDReverseUnitAttributeEffect(e, 1, &P(1), nullptr, theClass);
  EXPECT_EQ(u.mHitPoints, 100);
  EXPECT_EQ(theUnit->mHitPoints, 66) << "while loading no unit is adjusted";
}

TEST_F(KDTechTreeFixture, PlayerLevelAttributesChangeThePlayerOnly) {
  struct Case {
    int32_t mAttribute;
    float mSet, mAdd, mScale;
  };
  const Case kCases[] = {{23, 0, 5, 0}, {24, 12, 0, 0}, {38, 0, 0, 0.1f}, {48, 0, 0, 0.8f}, {49, 0, 0, 0}, {57, 0, 0, 0.5f}};
  for (const Case& c : kCases) {
    KDEventEffect e;
    e.mAttribute = c.mAttribute;
    e.mSetValue = c.mSet;
    e.mAddValue = c.mAdd;
    e.mScaleValue = c.mScale;
    // No player pointer is passed, so the player must be found from number 1, and the null class
    // shows that none is needed. Attribute 49 comes with three zeros and still switches parallel
    // research on.
    EXPECT_EQ(KDApplyUnitAttributeEffect(e, 1, nullptr, nullptr, nullptr), 0) << c.mAttribute;
    EXPECT_EQ(KDReverseUnitAttributeEffect(e, 1, nullptr, nullptr, nullptr), 9) << c.mAttribute;
  }
  // Checked after the loop, so these values have also survived the refused reverse calls.
  EXPECT_EQ(P(1).mPopulationBonus, 5);
  EXPECT_EQ(P(1).mGarrisonCapacity, 12);
  EXPECT_EQ(P(1).mGarrisonRoom, 12);
  EXPECT_FLOAT_EQ(P(1).mTributeFee, 0.1f);
  EXPECT_FLOAT_EQ(P(1).mTechCostFactor, 0.8f);
  EXPECT_EQ(P(1).mParallelResearch, 1);
  EXPECT_FLOAT_EQ(P(1).mResearchTimeFactor, 0.5f);
}

// -------------------------------------------------------------- research
class KDResearchQueueTest : public KDTechTreeFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(KDResearchQueueTest, SerialQueuesFinishOneAfterTheOtherParallelOnesTogether) {
  const bool theParallel = GetParam();
  KDPlayer& p = P(1);
  p.mTechTree->ApplyStartEpoch(0);
  // 1005 is made available directly so that two technologies of equal length, 1000 each, can stand
  // in the queue at once.
  p.mTechTree->GetDatabaseRecord(1005)->MakeAvailableNow();
  p.SetAllResources(1000);
  p.mParallelResearch = theParallel ? 1 : 0;
  ASSERT_TRUE(p.QueueResearch(1001));
  ASSERT_TRUE(p.QueueResearch(1005));
  // Payment is taken on queueing, not on completion: 1001 costs 100 wood and 1005 nothing.
  EXPECT_EQ(p.GetResourceAmount(3), 900);
  EXPECT_FALSE(p.QueueResearch(1001)) << "no longer offered";
  std::vector<int32_t> theFinished;
  // At 100 per tick each technology takes 10 ticks, so 20 are enough in either mode. The limit of
  // 25 ends the loop if the queue never empties.
  for (int32_t theTick = 1; theTick <= 25 && !p.mResearchQueue.empty(); ++theTick) {
    const size_t theBefore = p.mResearchQueue.size();
    p.UpdateTick(100.0f, 100, static_cast<uint32_t>(theTick * 100));
    // One entry per tick in which the queue shrinks, however many items leave it. Two finishing
    // together therefore give the single entry 10, not 10 twice.
    if (p.mResearchQueue.size() < theBefore) theFinished.push_back(theTick);
  }
  if (theParallel) {
    EXPECT_EQ(theFinished, (std::vector<int32_t>{10})) << "both ran together";
  } else {
    EXPECT_EQ(theFinished, (std::vector<int32_t>{10, 20})) << "the second starts after the first";
  }
  EXPECT_EQ(p.mTechTree->GetDatabaseRecord(1001)->mIsResearched, 1);
  EXPECT_EQ(p.mTechTree->GetDatabaseRecord(1002)->mIsAvailable, 1);
}
INSTANTIATE_TEST_SUITE_P(Modes, KDResearchQueueTest, ::testing::Values(false, true));

TEST_F(KDTechTreeFixture, CancellingCascadesToTechnologiesThatNoLongerPass) {
  KDPlayer& p = P(1);
  KDTechTree& t = *p.mTechTree;
  t.mCivilization = 3;
  t.ApplyStartEpoch(0);
  p.SetAllResources(1000);
  // A civilization-specific technology whose pyramid prerequisite is 1001:
  // it may be queued while 1001 is.
  ASSERT_TRUE(p.QueueResearch(1001));
  KDTechTreeNode* theCiv = t.GetDatabaseRecord(1006);
  // The record is shared by the trees of all players and by the template, so this edit reaches
  // beyond player 1 and is undone at the end of the test. Here mCosts is indexed by resource
  // number, unlike the cost list in StandardTechs.
  auto* theData = const_cast<KDTechTreeNodeData*>(theCiv->mData);
  theData->mIsCivSpecific = 1;
  theData->mCosts[3] = 5;
  // The pair is civilization and technology; 3 matches the mCivilization set above, so this
  // prerequisite applies to player 1.
  theCiv->mCivPrerequisites = {{3, 1001}};
  ASSERT_TRUE(p.QueueResearch(1006));
  // 1000 - 100 - 5 = 895, so both entries were paid for when queued.
  EXPECT_EQ(p.GetResourceAmount(3), 895);
  p.CancelResearch(1001);
  EXPECT_TRUE(p.mResearchQueue.empty()) << "1006 no longer passes once 1001 is gone";
  EXPECT_EQ(p.GetResourceAmount(3), 1000) << "both were paid back";
  EXPECT_EQ(t.GetDatabaseRecord(1001)->mIsOffered, 1);
  theData->mIsCivSpecific = 0;
  theData->mCosts[3] = 0;
}

TEST_F(KDTechTreeFixture, AResearchRunIsTheSameOnTwoRuns) {
  auto theRun = [&](KDPlayer& p) {
    p.mTechTree->ApplyStartEpoch(0);
    p.SetAllResources(500);
    p.mGrantPool = {1004, 1003, 1005};
    p.mNextGrantTime = 0;
    // Each run starts its own generator from the same seed, so both draw the same sequence. It
    // lives on the stack, which is why the global pointer to it is cleared before the lambda
    // returns.
    URandom theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 77);
    gSimulationSeam.mSynchronizedRandom = &theRandom;
    std::vector<uint32_t> theSums;
    p.QueueResearch(1001);
    for (uint32_t theTick = 0; theTick < 40; ++theTick) {
      // 1001 needs 10 ticks and finishes at tick 9, so by tick 12 the prerequisite of 1002 is met.
      // 1002 then needs 20 more and fits within the 40 ticks.
      if (theTick == 12) p.QueueResearch(1002);
      p.UpdateTick(100.0f, 100, theTick * 100);
      // Makes the next grant due at the following tick: tick 9 sets 1000, which is the time passed
      // at tick 10.
      if (theTick % 10 == 9) p.mNextGrantTime = static_cast<int32_t>(theTick * 100 + 100);
      // One number per tick mixes tree state, wood and the count of one-time technologies, so a
      // difference shows at the tick where it begins even if the end states agree. Unsigned
      // overflow wraps the same way in both runs.
      theSums.push_back(p.mTechTree->ComputeChecksumValue() * 31u + static_cast<uint32_t>(p.GetResourceAmount(3)) +
                        static_cast<uint32_t>(p.mOneTimeTechs.size()) * 7u);
    }
    gSimulationSeam.mSynchronizedRandom = nullptr;
    return std::pair{theSums, p.mGrantDeck};
  };
  const auto theFirst = theRun(P(1));
  const auto theSecond = theRun(P(2));
  EXPECT_EQ(theFirst, theSecond);
  // Shows that the run really got somewhere; two runs in which nothing happened would also be
  // equal.
  EXPECT_EQ(P(1).mTechTree->GetDatabaseRecord(1002)->mIsResearched, 1);
}

// ------------------------------------------------------- civilization bonus
TEST_F(KDTechTreeFixture, ACivilizationsBonusRecordSwitchesItsTechnologyOff) {
  for (int32_t theBonus : {1002, KDCivilization::kNoBonusRecord}) {
    KDTechTreeNode* theNode = T(1).GetDatabaseRecord(1002);
    // Set again on each pass, because the first pass switches it off. The second pass, with no
    // bonus record, is the control that must leave it on.
    theNode->mIsAvailable = 1;
    KDCivilization theCivilization;
    theCivilization.mBonusRecord = theBonus;
    EXPECT_TRUE(theCivilization.ApplyAttributes(theCivilization, 1, false));
    EXPECT_EQ(theNode->mIsAvailable, theBonus == 1002 ? 0 : 1) << theBonus;
    EXPECT_EQ(T(2).GetDatabaseRecord(1002)->mIsAvailable, 0);  // another player's tree is left alone
  }
}

// ----------------------------------------------------------- improvements
TEST_F(KDTechTreeFixture, AHitPointImprovementRescalesUnits) {
  KDUnitClass* theClass = MakeClass(42);
  theClass->mBaseHitPoints = 100;
  KDRecord theTableRecord(256);
  theTableRecord.SetFloat(104, 0.2f);  // kind 9's fraction: the value word of pair 9
  KDUCUpgradeTable theTable(theTableRecord);
  theClass->mUpgradeTableEntry = &theTable;
  KDUnitClassUpgrade& u = Upgrade(P(1), *theClass);
  KDComplexUnit* theUnit = AddUnit(theClass, P(1), 55);
  theUnit->mClassUpgrade = &u;
  P(1).ApplyImprovement(42, 9, false);
  EXPECT_EQ(u.mHitPoints, 120);
  EXPECT_EQ(theUnit->mHitPoints, 66);
  P(1).ApplyImprovement(42, 9, true);
  // The last argument turns the improvement back: the maximum falls from 120 to 100, and the unit
  // follows by the same share, 66 / 120 x 100 = 55.
  EXPECT_EQ(u.mHitPoints, 100);
  EXPECT_EQ(theUnit->mHitPoints, 55);
  // theTable is a local that dies with this function, while the class lives on until TearDown, so
  // the pointer must not stay behind.
  theClass->mUpgradeTableEntry = nullptr;
}

/// Class 42 of player 1, whose hit points (kind 9) can be improved: its
/// technology costs 100 wood and 50 gold, a level costs that times the level
/// and inCostFactor; the player holds 1000 of each resource. The sample world
/// table's rule 47 gives the class room for improvements.
class KDImprovableClassFixture : public KDTechTreeFixture {
 protected:
  void MakeImprovableClass(float inCostFactor, int32_t inLevel) {
    KDReleaseDatabaseTables();
    FSMemoryFile theWorld = KDTestMemoryFile(KDTestCompile(KDTestReadSample("dbworld.txt")));
    ASSERT_EQ(KDLoadDatabaseTable(kkdttWorld, theWorld), keseOK);
    mClass = MakeClass(42);
    mClass->mBaseHitPoints = 100;
    mClass->mTechTreeID = 1001;
    KDRecord theTableRecord(256);
    theTableRecord.SetFloat(104, 0.2f);          // the step fraction of hit points
    theTableRecord.SetFloat(160, inCostFactor);  // its cost factor
    theTableRecord.SetInt32(216, 10);            // the highest level
    mTable = std::make_unique<KDUCUpgradeTable>(theTableRecord);
    mClass->mUpgradeTableEntry = mTable.get();
    // The improvement calls name the class by id 42 rather than by pointer, so it is entered in
    // the global class table; TearDown takes it out again.
    gUnitClasses[42] = mClass;
    // Levels already bought are written straight in, without payment, so the resources set next
    // start at a full 1000.
    Upgrade(P(1), *mClass).mImprovements.mLevels[9] = inLevel;
    P(1).SetAllResources(1000);
  }
  void TearDown() override {
    // The pointer is null if setup stopped before the class was made. Clearing the links must come
    // before the base TearDown, which gives up the class reference.
    if (mClass != nullptr) mClass->mUpgradeTableEntry = nullptr;
    gUnitClasses[42] = nullptr;
    KDReleaseDatabaseTables();
    KDTechTreeFixture::TearDown();
  }
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUCUpgradeTable> mTable;
};

struct ImprovementPriceCase {
  float mCostFactor;  ///< the factor word of the hit points' upgrade-table pair
  int32_t mLevel;     ///< levels already bought
  int32_t mPaidWood;  ///< of the technology's 100
};

class KDImprovementPrice : public KDImprovableClassFixture, public ::testing::WithParamInterface<ImprovementPriceCase> {};

TEST_P(KDImprovementPrice, ScalesTheTechnologyByTheLevelAndTheTablesCostFactor) {
  const ImprovementPriceCase& c = GetParam();
  MakeImprovableClass(c.mCostFactor, c.mLevel);
  int32_t theString = 0;
  EXPECT_TRUE(P(1).ImproveUnitAttribute(42, 9, &theString)) << theString;
  P(1).QueueImprovement(42, 9, false, false);
  // Price is technology cost x level x factor: 100 x 1 x 0.5 = 50, 100 x 1 x 2.5 = 250 and 100 x 2
  // x 1.5 = 300.
  EXPECT_EQ(1000 - P(1).GetResourceAmount(3), c.mPaidWood) << c.mCostFactor;
  EXPECT_EQ(P(1).mQueuedImprovements[42].mAttributes, std::vector<int32_t>{9});
}

INSTANTIATE_TEST_SUITE_P(Factors, KDImprovementPrice,
                         ::testing::Values(ImprovementPriceCase{0.5f, 1, 50}, ImprovementPriceCase{2.5f, 1, 250},
                                           ImprovementPriceCase{1.5f, 2, 300}));

struct ImprovementRefundCase {
  int32_t mLevel;      ///< levels already bought
  int32_t mQueued;     ///< hit-point levels queued, each paid at the next level up
  bool mSkipFirst;     ///< spare the one in progress
  int32_t mSpentWood;  ///< of 1000, once one entry is taken back
};

class KDImprovementRefund : public KDImprovableClassFixture, public ::testing::WithParamInterface<ImprovementRefundCase> {};

TEST_P(KDImprovementRefund, TakingAnEntryBackReturnsTheLastPriceAndCancellingAllReturnsEverything) {
  const ImprovementRefundCase& c = GetParam();
  MakeImprovableClass(1.0f, c.mLevel);
  // Each entry is priced one level above the one before. Level 2 with two queued pays 200 + 300 =
  // 500.
  for (int32_t i = 0; i < c.mQueued; ++i) P(1).QueueImprovement(42, 9, false, false);
  ASSERT_EQ(P(1).mQueuedImprovements[42].mAttributes.size(), static_cast<size_t>(c.mQueued));
  P(1).RemoveQueuedImprovement(42, 9, c.mSkipFirst);
  // The refund is the price of the last entry, whichever one is taken out. For level 2 with two
  // queued, 300 comes back and 200 stays spent; for level 1 with three queued, 100 + 200 + 300 =
  // 600 less 300 leaves 300.
  EXPECT_EQ(1000 - P(1).GetResourceAmount(3), c.mSpentWood);
  // The reported level counts queued entries as well as bought ones, which is how the next entry
  // gets its higher price.
  EXPECT_EQ(P(1).GetImprovementLevel(42, 9), c.mLevel + c.mQueued - 1);
  // Queueing and cancelling over and over must never make resources.
  while (P(1).mQueuedImprovements.count(42) != 0) P(1).RemoveQueuedImprovement(42, 9, false);
  // The loop above ends only because removing the last entry also drops the class's key from the
  // map.
  EXPECT_EQ(P(1).GetResourceAmount(3), 1000);
  EXPECT_EQ(P(1).GetImprovementLevel(42, 9), c.mLevel);
}

// Paid 100·L, 100·(L+1), …; one back gives the highest price paid.
INSTANTIATE_TEST_SUITE_P(Levels, KDImprovementRefund,
                         ::testing::Values(ImprovementRefundCase{1, 1, false, 0}, ImprovementRefundCase{2, 2, false, 200},
                                           ImprovementRefundCase{1, 3, true, 300}, ImprovementRefundCase{3, 2, true, 300}));

TEST_F(KDTechTreeFixture, ImprovementQueueRemovalKeepsTheOneInProgress) {
  KDPlayer& p = P(1);
  // Two 9s make it visible which one is removed. When the first is spared, the second goes and the
  // timer of the work in progress keeps its 50.
  p.mQueuedImprovements[42].mAttributes = {9, 9, 1};
  p.mQueuedImprovements[42].mTimer = 50.0f;
  p.RemoveQueuedImprovement(42, 9, true);
  EXPECT_EQ(p.mQueuedImprovements[42].mAttributes, (std::vector<int32_t>{9, 1}));
  EXPECT_EQ(p.mQueuedImprovements[42].mTimer, 50.0f);
  p.RemoveQueuedImprovement(42, 9, false);
  EXPECT_EQ(p.mQueuedImprovements[42].mAttributes, (std::vector<int32_t>{1}));
  EXPECT_EQ(p.mQueuedImprovements[42].mTimer, 0.0f) << "removing the first one resets the timer";
  p.RemoveQueuedImprovement(42, 1, true);
  // count is used because operator[] would create a missing entry and hide its removal.
  EXPECT_EQ(p.mQueuedImprovements.count(42), 1u) << "a list of one is not searched when skipping";
  p.MoveQueuedImprovements(42, 43);
  // The whole list moves to the new class id, and the old key must disappear rather than stay
  // behind with an empty list.
  EXPECT_EQ(p.mQueuedImprovements.count(42), 0u);
  EXPECT_EQ(p.mQueuedImprovements[43].mAttributes, (std::vector<int32_t>{1}));
}

}  // namespace
