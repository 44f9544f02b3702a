// The technology effect on a small world with a technology tree: each
// action granting and taking back, what reaches the units, the buildings'
// queues, the records it leaves and their replay after loading.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/scenario/KDSMEffectPosts.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/scenario/KDScenarioFixture.h"

// The technology tables name only the fields a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

constexpr int32_t kSoldierClass = 40;
constexpr int32_t kBarracksClass = 50;
/// Record byte of flag 0: the technology trains a unit type.
constexpr uint32_t kUnitTechnologyByte = 172;
/// The toughness technology's research event scales the soldiers' maximum
/// hit points by 1.2.
constexpr int32_t kToughnessEvent = 1;
constexpr int32_t kToughnessEffect = 1;

class KDSMTechnologyEffectTest : public KDScenarioFixture {
 protected:
  void SetUp() override {
    KDScenarioFixture::SetUp();
    std::vector<KDTestTech> theTechs(5);
    theTechs[0] = {.mID = 1001, .mResearchEvent = kToughnessEvent, .mDependents = {1002}};  // toughness
    theTechs[1] = {.mID = 1002, .mPrerequisites = {1001, 0, 0, 0}};                     // needs toughness
    theTechs[2] = {.mID = 1003, .mKind = 8, .mPrerequisites = {1002, 0, 0, 0}};         // used up one at a time
    theTechs[3] = {.mID = 1004,
                   .mUnitClass = kSoldierClass,
                   .mBytes = {{kUnitTechnologyByte, 1}},
                   .mLocations = {kBarracksClass}};  // trains soldiers in barracks
    theTechs[4] = {.mID = 2001};
    ASSERT_EQ(KDLoadTestTree(gTechTree, theTechs), keseOK);
    gEventEffects[kToughnessEffect] = KDEventEffect{};
    gEventEffects[kToughnessEffect].mType = 2;
    gEventEffects[kToughnessEffect].mAttribute = 6;  // maximum hit points
    gEventEffects[kToughnessEffect].mScaleValue = 0.2f;
    gEventEffects[kToughnessEffect].mUnitClassID = kSoldierClass;
    KDEvent& theEvent = gTechnologyEvents[kToughnessEvent];
    theEvent.mEffectIDs = std::make_unique<int32_t[]>(1);
    theEvent.mEffectIDs[0] = kToughnessEffect;
    theEvent.mEffectCount = 1;

    MakeWorld({KDSlot::kNature, KDSlot::kHuman, KDSlot::kHuman, KDSlot::kComputer});
    gWorld.mLocalPlayerIndex = 1;
    mManager->mReplaying = 0;
    mSoldier = MakeClass(kSoldierClass, 100);
    mBarracks = MakeClass(kBarracksClass, 500);
    for (const uint32_t p : {1u, 2u}) {
      KDTechTree& t = *Player(p).mTechTree;
      t.SetEpochs(0, 2);
      t.ApplyStartEpoch(0);
      Upgrade(Player(p), *mSoldier);
      Upgrade(Player(p), *mBarracks);
      AddUnit(mSoldier, Player(p), 100);
      AddUnit(mBarracks, Player(p), 500);
    }
  }
  void TearDown() override {
    for (KDUnit* theUnit : mUnits) theUnit->Dereference();
    mUnits.clear();
    gUnitClasses[kSoldierClass] = nullptr;
    gUnitClasses[kBarracksClass] = nullptr;
    gWorld.mLocalPlayerIndex = -1;
    KDScenarioFixture::TearDown();
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    gTechTree.ReleaseTemplateNodes();
    KDReleaseEventTables();
  }

  KDUnitClass* MakeClass(int32_t inClassID, int32_t inHitPoints) {
    KDUnitClass* const theClass = KDMakeTestUnitClass(inClassID);
    EXPECT_NE(theClass, nullptr);
    theClass->mBaseHitPoints = inHitPoints;
    gUnitClasses[static_cast<size_t>(inClassID)] = theClass;
    mClasses.push_back(theClass);
    return theClass;
  }

 public:
  static void Upgrade(KDPlayer& ioPlayer, KDUnitClass& inClass) {
    ioPlayer.mOwnedClassUpgrades.push_back(std::make_unique<KDUnitClassUpgrade>(inClass));
    ioPlayer.mUnitClassUpgrades[static_cast<size_t>(inClass.mClassID)] = ioPlayer.mOwnedClassUpgrades.back().get();
  }
  void AddUnit(KDUnitClass* inClass, KDPlayer& ioPlayer, int32_t inHitPoints) {
    auto* const theUnit = new KDComplexUnit;
    theUnit->InitializeComplex(inClass, &ioPlayer);
    theUnit->mHitPoints = inHitPoints;
    theUnit->mClassUpgrade = ioPlayer.GetClassUpgrade(inClass->mClassID);
    mUnits.push_back(theUnit);
    ioPlayer.AddUnit(theUnit, false);
  }
  /// Player p's unit of the class (each player has one of each).
  KDComplexUnit& UnitOf(uint32_t inPlayer, int32_t inClassID) {
    for (KDUnit* u : mUnits) {
      if (u->GetOwner() == &Player(inPlayer) && u->mUnitClass->mClassID == inClassID) return *u->mComplexUnit;
    }
    ADD_FAILURE() << "no unit of class " << inClassID;
    return *mUnits.front()->mComplexUnit;
  }
  KDTechTreeNode& Node(uint32_t inPlayer, int32_t inID) { return *Player(inPlayer).mTechTree->GetDatabaseRecord(inID); }
  /// Uses of the one-time technology player p holds: an entry holds one
  /// more than its count.
  int32_t OneTimeUses(uint32_t inPlayer, int32_t inID) {
    for (const KDPOneTimeUseTech& e : Player(inPlayer).mOneTimeTechs) {
      if (e.mTechnologyID == inID) return e.mUses + 1;
    }
    return 0;
  }

  KDComplexUnit& Soldier(uint32_t inPlayer) { return UnitOf(inPlayer, kSoldierClass); }
  /// Player p's statistic of technologies researched.
  int32_t ResearchedCount(uint32_t inPlayer) { return Player(inPlayer).mStatistics.GetStat(19); }

 protected:
  KDSMEffect Technology(int32_t inAction, int32_t inID, bool inEnable) {
    KDSMEffect theEffect(UWideString("tech"), kkdsmePlayer);
    theEffect.mPlayerSubtype = 5;
    theEffect.mTargetPlayers = 7;  // player 1
    theEffect.mTechnologyAction = inAction;
    theEffect.mTechnology = inID;
    theEffect.mEnable = inEnable ? 1 : 0;
    return theEffect;
  }
  void Run(int32_t inAction, int32_t inID, bool inEnable) {
    KDSMEffect theEffect = Technology(inAction, inID, inEnable);
    mManager->ExecuteEffect(theEffect, 0);
  }
  /// What a save and load keeps of the effects: the records are run again.
  void Replay() {
    mManager->mReplaying = 1;
    mManager->ReplayAppliedEffects();
    mManager->mReplaying = 0;
  }

  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mBarracks = nullptr;
  std::vector<KDUnitClass*> mClasses;
  std::vector<KDUnit*> mUnits;
};

using KDObserve = std::function<int32_t(KDSMTechnologyEffectTest&)>;

struct KDTechnologyCase {
  const char* mName;
  int32_t mAction;
  int32_t mID;
  KDObserve mObserve;
  std::vector<int32_t> mSeen;  ///< before, after the grant, after taking it back
  size_t mRecords;             ///< records left by the grant and the taking back
};

class KDSMTechnologyActionTest : public KDSMTechnologyEffectTest,
                                 public ::testing::WithParamInterface<KDTechnologyCase> {};

TEST_P(KDSMTechnologyActionTest, GrantsAndTakesBackForTheListedPlayerOnly) {
  const KDTechnologyCase& c = GetParam();
  const auto theOtherBefore = Node(2, c.mID).mIsResearched * 10 + Node(2, c.mID).mIsAvailable;
  std::vector<int32_t> theSeen{c.mObserve(*this)};
  Run(c.mAction, c.mID, true);
  theSeen.push_back(c.mObserve(*this));
  Run(c.mAction, c.mID, false);
  theSeen.push_back(c.mObserve(*this));
  EXPECT_EQ(theSeen, c.mSeen);
  EXPECT_EQ(mManager->mAppliedEffects.size(), c.mRecords);
  EXPECT_EQ(Node(2, c.mID).mIsResearched * 10 + Node(2, c.mID).mIsAvailable, theOtherBefore);
  EXPECT_EQ(UnitOf(2, kSoldierClass).mHitPoints, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, KDSMTechnologyActionTest,
    ::testing::Values(
        KDTechnologyCase{"OneTimeUse", 1, 1003, [](KDSMTechnologyEffectTest& t) { return t.OneTimeUses(1, 1003); }, {0, 1, 0}, 0},
        KDTechnologyCase{"OneTimeUseOfAnOrdinaryTechnology", 1, 1002, [](KDSMTechnologyEffectTest& t) { return t.OneTimeUses(1, 1002); },
                         {0, 0, 0}, 0},
        KDTechnologyCase{"ResearchReachesTheUnits", 2, 1001, [](KDSMTechnologyEffectTest& t) { return t.Soldier(1).mHitPoints; },
                         {100, 120, 100}, 2},
        KDTechnologyCase{"ResearchMark", 2, 1001, [](KDSMTechnologyEffectTest& t) { return int32_t{t.Node(1, 1001).mIsResearched}; },
                         {0, 1, 0}, 2},
        // The start epoch is the one technology counted before.
        KDTechnologyCase{"ResearchedCount", 2, 1001,
                         [](KDSMTechnologyEffectTest& t) { return t.ResearchedCount(1); }, {1, 2, 1}, 2},
        KDTechnologyCase{"ADependentLosesItsPrerequisite", 2, 1001,
                         [](KDSMTechnologyEffectTest& t) { return int32_t{t.Node(1, 1002).mIsAvailable}; }, {0, 1, 0}, 2},
        KDTechnologyCase{"ResearchOfAOneTimeTechnologyOnlyOpensIt", 2, 1003,
                         [](KDSMTechnologyEffectTest& t) { return t.Node(1, 1003).mIsResearched * 10 + t.Node(1, 1003).mIsAvailable; },
                         {0, 1, 1}, 2},
        KDTechnologyCase{"ResearchOfALaterEpochRaisesTheLastEpoch", 2, 3,
                         [](KDSMTechnologyEffectTest& t) {
                           const KDTechTree& theTree = *t.Node(1, 3).mTechTree;
                           return theTree.mLastEpoch * 10 + t.Node(1, 3).mIsAvailable;
                         },
                         {20, 31, 31}, 2},
        KDTechnologyCase{"AnEpochReachedIsNeverTakenBack", 2, 0,
                         [](KDSMTechnologyEffectTest& t) { return t.Node(1, 0).mIsResearched * 10 + t.Node(1, 0).mTechTree->mCurrentEpoch; },
                         {10, 10, 10}, 2},
        KDTechnologyCase{"Availability", 3, 2001, [](KDSMTechnologyEffectTest& t) { return int32_t{t.Node(1, 2001).mIsAvailable}; },
                         {0, 1, 0}, 2}),
    [](const ::testing::TestParamInfo<KDTechnologyCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSMTechnologyEffectTest, IdsOutsideTheTreeChangeAndRecordNothing) {
  const uint32_t theSum = Player(1).mTechTree->ComputeChecksumValue();
  for (const int32_t theAction : {1, 2, 3}) {
    for (const int32_t theID : {-1, -14, 14, 999, 1999, 15000, 100000}) {
      Run(theAction, theID, true);
      Run(theAction, theID, false);
    }
  }
  EXPECT_EQ(Player(1).mTechTree->ComputeChecksumValue(), theSum);
  EXPECT_TRUE(mManager->mAppliedEffects.empty());
}

// A unit technology taken back leaves the buildings that make it: what was
// queued is refunded as a cancel would, other items stay, and another
// player's barracks are left alone.
TEST_F(KDSMTechnologyEffectTest, ATrainingTakenBackLeavesTheBarracksQueuesWithARefund) {
  for (const uint32_t p : {1u, 2u}) {
    KDComplexUnit& theBarracks = UnitOf(p, kBarracksClass);
    theBarracks.mProductionQueue.push_back(KDProductionEntry{1004, {30, 0, 0, 0, 0}});
    theBarracks.mProductionQueue.push_back(KDProductionEntry{1001, {5, 0, 0, 0, 0}});
    theBarracks.mProductionQueue.push_back(KDProductionEntry{1004, {30, 0, 0, 0, 7}});
    Player(p).SetAllResources(0);
  }
  Run(2, 1004, false);
  auto theItems = [this](uint32_t p) {
    std::vector<int32_t> theIDs;
    for (const KDProductionEntry& e : UnitOf(p, kBarracksClass).mProductionQueue) theIDs.push_back(e.mItemID);
    return theIDs;
  };
  EXPECT_EQ(theItems(1), (std::vector<int32_t>{1001}));
  EXPECT_EQ(Player(1).GetResourceAmount(2), 60);
  EXPECT_EQ(Player(1).GetResourceAmount(6), 7);
  EXPECT_EQ(theItems(2), (std::vector<int32_t>{1004, 1001, 1004}));
  EXPECT_EQ(Player(2).GetResourceAmount(2), 0);
  // A technology that trains nothing is not looked for in the queues.
  UnitOf(1, kBarracksClass).mProductionQueue.push_back(KDProductionEntry{1004, {}});
  Run(2, 1001, false);
  EXPECT_EQ(theItems(1), (std::vector<int32_t>{1001, 1004}));
}

// A saved game keeps the tree's research and the units' values; its
// records, replayed on loading, must not apply them a second time.
TEST_F(KDSMTechnologyEffectTest, RecordsReplayedAfterLoadingApplyNothingTwice) {
  auto theState = [this] {
    KDPlayer& p = Player(1);
    return std::vector<int64_t>{p.mTechTree->ComputeChecksumValue(),
                                UnitOf(1, kSoldierClass).mHitPoints,
                                p.GetClassUpgrade(kSoldierClass)->mHitPoints,
                                p.mStatistics.GetStat(19),
                                p.mTechTree->mLastEpoch,
                                Node(1, 1003).mIsAvailable,
                                Node(1, 2001).mIsAvailable,
                                static_cast<int64_t>(UnitOf(1, kBarracksClass).mProductionQueue.size())};
  };
  Run(2, 1001, true);  // the soldiers toughen
  Run(2, 1001, true);  // granted twice, held once
  Run(2, 3, true);     // epoch 3 is allowed
  Run(2, 1003, true);  // the one-time technology opens
  Run(3, 2001, true);
  Run(2, 1004, false);  // no soldiers trained: nothing queued yet
  UnitOf(1, kBarracksClass).mProductionQueue.push_back(KDProductionEntry{1004, {}});
  const std::vector<int64_t> theSaved = theState();
  EXPECT_EQ(theSaved[1], 120);
  Replay();
  EXPECT_EQ(theState(), theSaved) << "toughened once, the barracks keep the soldier queued after the record";

  // Taken back, then researched again by the player: the replay of both
  // records leaves it researched, as the game went on.
  Run(2, 1001, false);
  EXPECT_EQ(UnitOf(1, kSoldierClass).mHitPoints, 100);
  Player(1).mTechTree->ResearchTech(1001, nullptr);
  const std::vector<int64_t> theLater = theState();
  EXPECT_EQ(theLater[1], 120);
  Replay();
  EXPECT_EQ(theState(), theLater);
}

}  // namespace
