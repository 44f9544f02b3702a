// Attack subgroups: the centre, orders to units, states and conditions, the
// saved record, readiness and risk, task start, the target scan and pool,
// statistics, and the unit controller's choices and record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPAGOrder.h"
#include "kadrel/ai/KDCPASGStats.h"
#include "kadrel/ai/KDCPASTargetUnit.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUGLocation.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

// Tests a single subgroup against an enemy in player slot 1, then the controllers that steer its
// units one by one. The fixture's subgroup is made by a group but kept outside the group's list
// and outside the commander, so nothing updates it unless a test does so. Data runs from the scan,
// which fills the target lists, through the controller's scoring to a goal on the unit; many tests
// enter this path midway by filling mTargets themselves. Record tests go through Persist, Restore
// and RepairPointers in that order. Tests that make further subgroups own them and end them with
// Shutdown and then Dereference.
constexpr const char* kToHitText =
    "table = DBWeaponToHit\n"
    "[record]\nPercent = 100 85 70 55 40 25\n[record]\nPercent = 85 100 85 70 55 40\n"
    "[record]\nPercent = 70 85 100 85 70 55\n[record]\nPercent = 55 70 85 100 85 70\n"
    "[record]\nPercent = 40 55 70 85 100 85\n[record]\nPercent = 25 40 55 70 85 100\n";

// Writes three identical rows, so a score does not depend on which row is looked up. The first
// nine weights are fixed at 1 to 9 and the last is open, so that a test can set it to zero.
std::string TargetingText(int32_t inLastWeight) {
  std::string theText = "table = DBAIUnitTargetingTable\n";
  for (int i = 0; i < 3; ++i) {
    theText += "[record]\nWeights = 1 2 3 4 5 6 7 8 9\nLastWeight = " + std::to_string(inLastWeight) + "\n";
  }
  return theText;
}

class KDCPAttackSubGroupTest : public KDCPCombatFixture {
 protected:
  void SetUp() override {
    // The base comes first, because the commander, the computer player and the enemy used below
    // are set up on top of it.
    KDCPCombatFixture::SetUp();
    mEnemy = Enemy(1);
    mGroup = std::make_unique<KDCPAttackGroup>(&AC());
    mGroup->mTask.mTargetPlayer = mEnemy;
    // The subgroup is not pushed into mGroup->mSubGroups, so its reference belongs to the test and
    // TearDown has to give it back.
    mSub = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
    mComputer->mDifficultyLevel = 2;  // unseen units count as targets
  }
  void TearDown() override {
    // Taken down from the inside out: the subgroup refers to its group and the group to the
    // commander, which belongs to the base fixture. The tables and class values are shared by the
    // whole program and would otherwise stay loaded for the next test.
    mSub->Shutdown();
    mSub->Dereference();
    mGroup.reset();
    KDWeaponToHit::Release();
    KDAIUnitTargetingTable::Release();
    KDCPClearAIValues();
    KDCPCombatFixture::TearDown();
  }
  // Compiles both text tables and loads them into the program-wide tables. To-hit is 100 percent
  // where row and column match and falls by 15 for each step between them, so row 0 against column
  // 2 gives 70. A failed ASSERT here ends this method but not the test that called it.
  void LoadTables(int32_t inLastWeight = 10) {
    const std::vector<uint8_t> theToHit = KDTestCompile(kToHitText);
    FSMemoryFile theFile = KDTestMemoryFile(theToHit);
    ASSERT_EQ(KDWeaponToHit::Load(theFile), keseOK);
    const std::vector<uint8_t> theWeights = KDTestCompile(TargetingText(inLastWeight));
    FSMemoryFile theWeightFile = KDTestMemoryFile(theWeights);
    // The upgrade's attack is set just when the computer player has a record for the soldier at
    // this moment. A test that adds the record after this call has to set the attack itself.
    ASSERT_EQ(KDAIUnitTargetingTable::Load(theWeightFile), keseOK);
    // The computer player's soldiers strike as their class does.
    if (KDUnitClassUpgrade* const theUpgrade = mComputer->GetClassUpgrade(kSoldier)) theUpgrade->mAttack = 4.0f;
  }
  KDComplexUnit* Foe(int32_t inX, int32_t inY, KDUnitClass* inClass = nullptr) {
    return MakePlaced(inClass != nullptr ? inClass : mSoldierClass, inX, inY, mEnemy);
  }
  // Writes the subgroup as the given minor version of 2 and returns the bytes. A failed write
  // marks the test as failed but still returns whatever was written, so the caller goes on.
  std::vector<uint8_t> Record(const KDCPAttackSubGroup& inSub, uint32_t inMinor = 25) {
    FSMemoryFile theFile;
    EXPECT_EQ(inSub.Persist(2, inMinor, theFile), keseOK);
    return theFile.GetBytes();
  }

  KDPlayer* mEnemy = nullptr;
  std::unique_ptr<KDCPAttackGroup> mGroup;
  KDCPAttackSubGroup* mSub = nullptr;
};

// Centre -------------------------------------------------------------------------

TEST_F(KDCPAttackSubGroupTest, ACentreWithoutUnitsOrWithUnitsOffTheMapAtTheOriginIsTheGatherPoint) {
  // Starts away from the origin, so the checks show that the output is written even though
  // ComputeCentre returns false.
  U2DPoint theCentre{1, 1};
  EXPECT_FALSE(mSub->ComputeCentre(theCentre, true, true));
  EXPECT_EQ(theCentre, (U2DPoint{0, 0}));

  KDComplexUnit* const a = Soldier(12, 12);
  KDComplexUnit* const b = Soldier(14, 12);
  mSub->AddUnit(a);
  mSub->AddUnit(b);
  for (KDComplexUnit* u : {a, b}) {
    // Both the tile and the position are made useless: the tile is off the map and 0.2 rounds to
    // 0, so neither of them can supply a centre.
    u->mTileX = u->mTileY = kRTSOffMap;
    u->mPosition.x = u->mPosition.y = 0.2f;  // rounds to (0, 0)
  }
  mSub->mCachedCentre = U2DPoint{0, 0};
  EXPECT_FALSE(mSub->ComputeCentre(theCentre, true, true));
  EXPECT_EQ(theCentre, (U2DPoint{0, 0})) << "the gather point, as no position counts";
}

TEST_F(KDCPAttackSubGroupTest, TheCentreIsTheLastOfEquallyNearUnitsAndIsCachedFor5000Ms) {
  KDComplexUnit* const a = Soldier(10, 10);
  KDComplexUnit* const b = Soldier(20, 10);
  mSub->AddUnit(a);
  mSub->AddUnit(b);
  U2DPoint theCentre{0, 0};
  gSimulationSeam.mGameTime = 10000;
  ASSERT_TRUE(mSub->ComputeCentre(theCentre, true, true));
  EXPECT_EQ(theCentre, (U2DPoint{20, 10})) << "both lie 5 from (15, 10): the last collected is kept";
  // Moves the tile and leaves the position alone. The mean becomes (25, 10) with both units 15
  // away from it, so the last one wins again and a fresh centre must be (40, 10).
  b->mTileX = 40;
  gSimulationSeam.mGameTime = 14999;
  ASSERT_TRUE(mSub->ComputeCentre(theCentre, true, false));
  EXPECT_EQ(theCentre, (U2DPoint{20, 10})) << "cached until 5000 ms have passed";
  // The first centre was taken at 10000, so 14999 is still answered from the cache and 15000,
  // exactly 5000 ms later, is not.
  gSimulationSeam.mGameTime = 15000;
  ASSERT_TRUE(mSub->ComputeCentre(theCentre, true, false));
  EXPECT_EQ(theCentre, (U2DPoint{40, 10}));
}

// Orders -------------------------------------------------------------------------

TEST_F(KDCPAttackSubGroupTest, IssueGoalRefusesDeadRemovedAndOffMapUnits) {
  struct Case {
    const char* mName;
    void (*mShape)(KDComplexUnit&);
    bool mAccepted;
  };
  const Case theCases[] = {
      {"alive", [](KDComplexUnit&) {}, true},
      {"dead", [](KDComplexUnit& u) { u.mHitPoints = 0; }, false},
      {"off the map", [](KDComplexUnit& u) { u.mTileX = kRTSOffMap; }, false},
      {"being removed", [](KDComplexUnit& u) { u.mQueuedForDelete = 1; }, false},
  };
  for (const Case& c : theCases) {
    KDComplexUnit* const theUnit = Soldier(5, 5);
    c.mShape(*theUnit);
    // The work count is compared before and after, because an accepted order costs the commander 1
    // and a refused one must cost nothing.
    const int32_t theWork = AC().GetWorkDone();
    auto theGoal = std::make_unique<KDUGLocation>(6.0f, 6.0f, 0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0);
    EXPECT_EQ(mSub->IssueGoal(theUnit, std::move(theGoal), 0, 8000), c.mAccepted) << c.mName;
    EXPECT_EQ(AC().GetWorkDone() - theWork, c.mAccepted ? 1 : 0) << c.mName;
    // A refused goal must not reach the unit either, so the front of its goal queue stays empty.
    EXPECT_EQ(theUnit->GetFrontGoal(0) != nullptr, c.mAccepted) << c.mName;
    theUnit->mQueuedForDelete = 0;
  }
  EXPECT_FALSE(mSub->IssueGoal(nullptr, nullptr, 0, 8000));
}

TEST_F(KDCPAttackSubGroupTest, AnAttackOrderGivesTheGoalAndTheActionAndSkipsSuspendedControllers) {
  KDComplexUnit* const theUnit = Soldier(10, 10);
  mSub->AddUnit(theUnit);
  KDComplexUnit* const theFoe = Foe(14, 10);
  KDCPAttackSubGroupUnit& c = *mSub->mUnits[0];
  // While updates are suspended, the order is dropped and not kept for later: the target is still
  // null, and the same order has to be given again once the suspension ends.
  c.mUpdatesSuspended = 1;
  mSub->OrderUnitToAttack(&c, theFoe, U2DPoint{0, 0}, false);
  EXPECT_EQ(c.mTarget, nullptr) << "a suspended controller takes no order";
  c.mUpdatesSuspended = 0;
  mSub->OrderUnitToAttack(&c, theFoe, U2DPoint{0, 0}, false);
  // An accepted order changes two places that have to agree: the controller remembers the target,
  // and the unit gets an attack goal on the same foe at the front of its queue.
  EXPECT_EQ(c.mTarget, theFoe);
  const KDUnitGoal* const theGoal = theUnit->GetFrontGoal(0);
  ASSERT_NE(theGoal, nullptr);
  EXPECT_EQ(theGoal->mGoalType, kkdugtAttackUnit);
  EXPECT_EQ(theGoal->GetTargetUnit(), theFoe);
}

// States and conditions ----------------------------------------------------------------

TEST_F(KDCPAttackSubGroupTest, KnownStatesTagTheUnitsAndUnknownOnesTag300000) {
  KDComplexUnit* const theUnit = Soldier(8, 8);
  mSub->AddUnit(theUnit);
  mSub->SetState(1000, 2000);
  EXPECT_EQ(mSub->mUnits[0]->mUnitStateTag, 1000);
  // 4242 is not a known state. The subgroup stores the number unchanged, while its units get the
  // one tag that stands for all unknown states.
  mSub->SetState(4242, 2000);
  EXPECT_EQ(mSub->GetState(), 4242) << "stored all the same";
  EXPECT_EQ(mSub->mUnits[0]->mUnitStateTag, KDCPAttackSubGroup::kUnknownStateTag);
}

TEST_F(KDCPAttackSubGroupTest, ConditionCodesAnswerFromTheTaskAndUnits) {
  struct Case {
    int32_t mCode;
    bool mWithUnit;
    int32_t mTaskKind;  ///< 0: no task
    bool mExpected;
  };
  // Several codes depend on whether there are units at all: 1013 is false for an empty subgroup
  // and true with one soldier, while 3009 is true when empty. With a unit, the task kind decides:
  // 3007 holds for kinds 1 and 10 but not 2, and 3009 for 8 but not 2. The unknown code 77777
  // answers false.
  const Case theCases[] = {
      {0, false, 0, true},     {1013, false, 0, false}, {1013, true, 0, true},   {1015, true, 0, true},
      {3007, true, 1, true},   {3007, true, 10, true},  {3007, true, 2, false},  {3009, false, 0, true},
      {3009, true, 8, true},   {3009, true, 2, false},  {1008, true, 0, false},  {3004, true, 1, false},
      {10000, true, 0, false}, {77777, true, 1, false}, {3003, true, 7, false},
  };
  for (const Case& c : theCases) {
    // A new subgroup for each case, since units and a task left from the case before would change
    // the answers.
    KDCPAttackSubGroup* const theSub = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
    if (c.mWithUnit) theSub->AddUnit(Soldier(9, 9));
    KDCPAGTask theTask;
    theTask.mKind = c.mTaskKind;
    theTask.mValid = c.mTaskKind != 0 ? 1 : 0;
    if (c.mTaskKind != 0) theSub->AssignTask(theTask);
    EXPECT_EQ(theSub->TestCondition(c.mCode, 3000), c.mExpected) << c.mCode << " kind " << c.mTaskKind;
    theSub->Shutdown();
    theSub->Dereference();
  }
}

// Saved record ---------------------------------------------------------------------

TEST_F(KDCPAttackSubGroupTest, ARecordReadsBackWholeAndEveryCutFails) {
  KDComplexUnit* const a = Soldier(10, 10);
  KDComplexUnit* const b = Soldier(11, 12);
  mSub->AddUnit(a);
  mSub->AddUnit(b);
  // The values set here are picked to stand out, so a field the record lost would not pass for an
  // untouched one.
  mSub->mScanRadius = 17;
  mSub->mSplitCount = 1;
  mSub->mKindValues[2] = 777;
  mSub->SetRoute({{U2DPoint{3, 4}, 12}, {U2DPoint{5, 6}, 13}});
  mSub->SetState(1000, 500);
  const std::vector<uint8_t> theBytes = Record(*mSub);

  KDCPAttackSubGroup* const theCopy = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theCopy->Restore(2, 25, theRead), keseOK);
  EXPECT_EQ(theRead.GetRemaining(), 0u);
  ASSERT_EQ(theCopy->RepairPointers(2, 25), keseOK);
  // Both subgroups list the same unit objects: loading a record finds the existing units and does
  // not make new ones.
  EXPECT_EQ(theCopy->GetUnits(), mSub->GetUnits());
  EXPECT_EQ(theCopy->mKindValues[2], 777u);
  EXPECT_EQ(theCopy->GetRoute().size(), 2u);
  EXPECT_EQ(theCopy->mUnits[0]->mUnitStateTag, 1000);
  // A second write of the copy must match byte for byte, which also covers the fields without a
  // check of their own.
  EXPECT_EQ(Record(*theCopy), theBytes);
  theCopy->Shutdown();
  theCopy->Dereference();

  // Tries every shorter length from 0 to one byte less than the whole, so a read without a length
  // check shows up wherever it stands in the record. The half-loaded copies get no RepairPointers
  // and must still shut down properly.
  for (size_t theCut = 0; theCut < theBytes.size(); ++theCut) {
    const std::vector<uint8_t> thePart(theBytes.begin(), theBytes.begin() + static_cast<std::ptrdiff_t>(theCut));
    KDCPAttackSubGroup* const theCutCopy = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
    FSMemoryFile theCutFile = KDTestMemoryFile(thePart);
    EXPECT_NE(theCutCopy->Restore(2, 25, theCutFile), keseOK) << "cut at " << theCut;
    theCutCopy->Shutdown();
    theCutCopy->Dereference();
  }
}

// The formation's next arrangement draws a number once the subgroup has moved
// in formation: a loaded game must draw as the live one did.
TEST_F(KDCPAttackSubGroupTest, WhetherTheFormationMayFlipComesBackFrom282) {
  struct Case {
    const char* mName;
    uint32_t mMinor;
    uint8_t mFlip;
    uint8_t mLoaded;
  };
  // The third case writes a live flip of 1 as 2.81, which has no place for it, so the copy comes
  // back with 0. Nothing may be left unread in either version.
  for (const Case& c : {Case{"2.82 keeps a flip", 82, 1, 1}, Case{"2.82 keeps none", 82, 0, 0},
                        Case{"2.81 has none", 81, 1, 0}}) {
    mSub->GetFormation().mAllowFlip = c.mFlip;
    const std::vector<uint8_t> theBytes = Record(*mSub, c.mMinor);
    KDCPAttackSubGroup* const theCopy = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
    FSMemoryFile theRead = KDTestMemoryFile(theBytes);
    ASSERT_EQ(theCopy->Restore(2, c.mMinor, theRead), keseOK) << c.mName;
    EXPECT_EQ(theRead.GetRemaining(), 0u) << c.mName;
    EXPECT_EQ(theCopy->GetFormation().mAllowFlip, c.mLoaded) << c.mName;
    theCopy->Shutdown();
    theCopy->Dereference();
  }
  // A damaged byte is refused.
  mSub->GetFormation().mAllowFlip = 1;
  std::vector<uint8_t> theBad = Record(*mSub, 82);
  // In a 2.82 record the flip is the last byte. It may be 0 or 1, so a 2 is reported as corrupt
  // data and not taken as true.
  theBad.back() = 2;
  KDCPAttackSubGroup* const theBadCopy = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theBadRead = KDTestMemoryFile(theBad);
  EXPECT_EQ(theBadCopy->Restore(2, 82, theBadRead), keseCorruptData);
  theBadCopy->Shutdown();
  theBadCopy->Dereference();
}

TEST_F(KDCPAttackSubGroupTest, ARecordOlderThan217HasNoCooldownsAndHugeCountsFail) {
  mSub->AddUnit(Soldier(10, 10));
  // A cooldown other than zero in the live subgroup shows that the zeros in the copy come from the
  // short record and not from the values written.
  mSub->mKindValues[1] = 99;
  std::vector<uint8_t> theBytes = Record(*mSub, 16);
  // Cuts six values of 4 bytes each, 24 in all. The writer puts them in even when asked for 2.16,
  // so the old layout has to be made by hand.
  theBytes.resize(theBytes.size() - 4 * 6);  // an old record ends before the cooldowns
  KDCPAttackSubGroup* const theOld = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theOld->Restore(2, 16, theRead), keseOK);
  EXPECT_EQ(theRead.GetRemaining(), 0u);
  for (uint32_t v : theOld->mKindValues) EXPECT_EQ(v, 0u);
  theOld->Shutdown();
  theOld->Dereference();

  // A controller count the rest of the record cannot hold.
  std::vector<uint8_t> theHostile = Record(*mSub);
  // The record opens with the controller count. Read low byte first, FF FF FF 0F is 0x0FFFFFFF, or
  // 268435455, which is positive even as a signed number. So it has to be refused for its size
  // against the bytes that are left, and no controller may have been made.
  theHostile[0] = theHostile[1] = theHostile[2] = 0xFF;
  theHostile[3] = 0x0F;
  KDCPAttackSubGroup* const theBad = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theBadRead = KDTestMemoryFile(theHostile);
  EXPECT_EQ(theBad->Restore(2, 25, theBadRead), keseCorruptData);
  EXPECT_TRUE(theBad->mUnits.empty());
  theBad->Shutdown();
  theBad->Dereference();
}

TEST_F(KDCPAttackSubGroupTest, AControllerWhosePartnerIsNotInTheSubgroupLoadsWithoutOne) {
  KDComplexUnit* const a = Soldier(10, 10);
  KDComplexUnit* const outsider = Soldier(12, 10);
  mSub->AddUnit(a);
  KDCPAttackSubGroup* const theOther = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  theOther->AddUnit(outsider);
  // The partner belongs to another subgroup, so the saved record names a controller that the
  // loading subgroup cannot find among its own. The load must go on without it and leave the
  // pointer null.
  mSub->mUnits[0]->SetPartner(theOther->mUnits[0]);
  const std::vector<uint8_t> theBytes = Record(*mSub);
  KDCPAttackSubGroup* const theCopy = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theCopy->Restore(2, 25, theRead), keseOK);
  ASSERT_EQ(theCopy->RepairPointers(2, 25), keseOK);
  ASSERT_EQ(theCopy->mUnits.size(), 1u);
  EXPECT_EQ(theCopy->mUnits[0]->mPartner, nullptr);
  for (KDCPAttackSubGroup* s : {theCopy, theOther}) {
    s->Shutdown();
    s->Dereference();
  }
  mSub->mUnits[0]->SetPartner(nullptr);
}

// From 2.45 a loaded subgroup fights on with the targets of its last scan,
// its tally and its cached centre, and its controllers think when they
// would have; a target whose unit is gone by then is dropped, and an older
// record starts with empty lists.
TEST_F(KDCPAttackSubGroupTest, ARecordFrom245KeepsTheScanAndTheControllersThinkTimes) {
  KDComplexUnit* const a = Soldier(10, 10);
  mSub->AddUnit(a);
  KDComplexUnit* const theFoe = Foe(14, 10);
  KDComplexUnit* const theGone = Foe(15, 11);
  // The load finds its targets among their owner's units.
  for (KDComplexUnit* theUnit : {theFoe, theGone}) mEnemy->KDPlayer::AddUnit(theUnit, false);
  mSub->mTargets.push_back(KDCPASTargetUnit::Make(theFoe));
  mSub->mTargets.back()->mNeighbourCount = 2;
  mSub->mTargets.back()->mEngagerCount = 1;
  mSub->mTargets.back()->mPriority = 7;
  // The second target goes into the other list, so one load shows both results: a target that is
  // found again and one that is dropped.
  mSub->mSecondaryTargets.push_back(KDCPASTargetUnit::Make(theGone));
  mSub->mTargetTally.mBuildings = 3;
  mSub->mTargetTally.mLongReach = 5;
  mSub->mTargetTally.mDamageSum = 1.5f;
  mSub->mTargetTally.mAnyMarked = 1;
  mSub->mCachedCentre = U2DPoint{11, 12};
  mSub->mCentreRecomputeTime = 4500;
  mSub->mGatherDeadline = 31000;
  KDCPAttackSubGroupUnit& c = *mSub->mUnits[0];
  c.mNextThinkTime = 3250;
  c.mFallbackAreaTimer = 21000;
  // A negative value checks that the sign survives the record.
  c.mTargetSearchResult = -1;
  c.mPartnerMode = 2;
  const std::vector<uint8_t> theBytes = Record(*mSub, 45);

  // No unit has the second target's id when the load repairs.
  const uint32_t theGoneID = theGone->mUnitID;
  // The id changes after the record is written, so the saved id matches no unit when the pointers
  // are repaired. It is put back at the end of the test.
  theGone->mUnitID = theGoneID + 0x1000u;
  KDCPAttackSubGroup* const theCopy = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theCopy->Restore(2, 45, theRead), keseOK);
  EXPECT_EQ(theRead.GetRemaining(), 0u);
  // The target records can be checked after this step, since it is the repair that looks up their
  // units and drops the entry whose unit is missing.
  ASSERT_EQ(theCopy->RepairPointers(2, 45), keseOK);
  ASSERT_EQ(theCopy->mTargets.size(), 1u);
  EXPECT_EQ(theCopy->mTargets[0]->GetUnit(), theFoe);
  EXPECT_EQ(theCopy->mTargets[0]->mNeighbourCount, 2);
  EXPECT_EQ(theCopy->mTargets[0]->mEngagerCount, 1);
  EXPECT_EQ(theCopy->mTargets[0]->mPriority, 7);
  EXPECT_TRUE(theCopy->mSecondaryTargets.empty());
  EXPECT_EQ(theCopy->mTargetTally.mBuildings, 3);
  EXPECT_EQ(theCopy->mTargetTally.mLongReach, 5);
  EXPECT_EQ(theCopy->mTargetTally.mDamageSum, 1.5f);
  EXPECT_EQ(theCopy->mTargetTally.mAnyMarked, 1);
  EXPECT_EQ(theCopy->mCachedCentre, (U2DPoint{11, 12}));
  EXPECT_EQ(theCopy->mCentreRecomputeTime, 4500u);
  EXPECT_EQ(theCopy->mGatherDeadline, 31000u);
  ASSERT_EQ(theCopy->mUnits.size(), 1u);
  const KDCPAttackSubGroupUnit& d = *theCopy->mUnits[0];
  EXPECT_EQ(d.mNextThinkTime, 3250u);
  EXPECT_EQ(d.mFallbackAreaTimer, 21000u);
  EXPECT_EQ(d.mTargetSearchResult, -1);
  EXPECT_EQ(d.mPartnerMode, 2);
  // A record cut inside the new tail is refused.
  const std::vector<uint8_t> thePart(theBytes.begin(), theBytes.end() - 1);
  KDCPAttackSubGroup* const theCut = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theCutFile = KDTestMemoryFile(thePart);
  EXPECT_NE(theCut->Restore(2, 45, theCutFile), keseOK);

  // The same subgroup written as 2.38 has no tail: it reads whole and
  // waits for its next scan.
  const std::vector<uint8_t> theOldBytes = Record(*mSub, 38);
  EXPECT_LT(theOldBytes.size(), theBytes.size());
  KDCPAttackSubGroup* const theOld = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  FSMemoryFile theOldRead = KDTestMemoryFile(theOldBytes);
  ASSERT_EQ(theOld->Restore(2, 38, theOldRead), keseOK);
  EXPECT_EQ(theOldRead.GetRemaining(), 0u);
  ASSERT_EQ(theOld->RepairPointers(2, 38), keseOK);
  EXPECT_TRUE(theOld->mTargets.empty());
  ASSERT_EQ(theOld->mUnits.size(), 1u);
  // Without a saved time the controller has 0, which has passed at any game time, so it thinks at
  // its first update.
  EXPECT_EQ(theOld->mUnits[0]->mNextThinkTime, 0u);
  for (KDCPAttackSubGroup* s : {theCopy, theCut, theOld}) {
    s->Shutdown();
    s->Dereference();
  }
  theGone->mUnitID = theGoneID;
}

// Readiness, risk and task start ------------------------------------------------------

TEST_F(KDCPAttackSubGroupTest, ReadinessIsOneWithoutUnitsAndZeroOrTheFloorWhenEveryUnitCounts) {
  EXPECT_EQ(mSub->EstimateReadiness(), 1.0f);
  EXPECT_EQ(mSub->EstimateReadiness2(), 1.0f);
  KDUnitClass* const theFlyer = Kind(502, 5);
  theFlyer->mMovementDomain = kkdmdAir;
  mSub->AddUnit(Own(theFlyer, 20, 20));
  mSub->AddUnit(Own(theFlyer, 21, 20));
  // Takes the branch without a task. Two counted flyers bring 0 down by 2 * 0.15 to -0.3, and the
  // floor lifts that to 0.01. With a valid task neither the deduction nor the floor applies, and
  // the result is exactly 0.
  mSub->ClearTaskValid();
  EXPECT_FLOAT_EQ(mSub->EstimateReadiness(), 0.01f) << "r = 0 less 0.15 per counted unit, at least 0.01";
  KDCPAGTask theTask;
  theTask.mKind = 2;
  theTask.mValid = 1;
  mSub->AssignTask(theTask);
  EXPECT_EQ(mSub->EstimateReadiness(), 0.0f) << "with a task, r = 0 stands";
}

TEST_F(KDCPAttackSubGroupTest, TheRiskFactorIsATenthStepNeverAboveOne) {
  // The factor is drawn at random, so the limits are checked over many draws. The small tolerances
  // are for tenths, which a float cannot hold exactly; multiplied by ten, a factor must land on a
  // whole number.
  for (int i = 0; i < 300; ++i) {
    const float theRisk = mSub->ChooseRiskFactor();
    EXPECT_GE(theRisk, 0.1f - 1e-6f);
    EXPECT_LE(theRisk, 1.0f);
    EXPECT_NEAR(theRisk * 10.0f, std::round(theRisk * 10.0f), 1e-4f);
  }
}

TEST_F(KDCPAttackSubGroupTest, StartTaskEntersTheStateOfItsKindWhenReady) {
  struct Case {
    int32_t mKind;
    bool mReady;
    int32_t mState;  ///< after the call
  };
  const Case theCases[] = {{8, true, 6007}, {1, true, 6002}, {3, false, 1000}, {4, false, 1000},
                           {5, false, 1000}, {7, false, 1000}, {99, false, 1000}};
  KDComplexUnit* const theUnit = Soldier(30, 30);
  mSub->AddUnit(theUnit);
  for (const Case& c : theCases) {
    KDCPAGTask theTask;
    theTask.mKind = c.mKind;
    theTask.mValid = 1;
    // The goal lies one tile from the soldier at (30, 30), so distance keeps no case from
    // starting.
    theTask.mLocation.mPoint = U2DPoint{31, 30};
    mSub->AssignTask(theTask);
    // Set again before each start. Kind 8 leaves the state at 6007, and without the reset a later
    // refused start could not be seen to leave 1000 untouched.
    mSub->SetState(1000, 4000);
    EXPECT_EQ(mSub->StartTask(4000), c.mReady) << c.mKind;
    EXPECT_EQ(mSub->GetState(), c.mState) << c.mKind;
  }
}

TEST_F(KDCPAttackSubGroupTest, AnEmptySubgroupIsGatheredStaffedAndAtItsGatherPoint) {
  EXPECT_TRUE(mSub->AreUnitsGathered(5000));
  EXPECT_TRUE(mSub->TestCondition(1003, 5000));
  EXPECT_TRUE(mSub->IsStaffed());
  mSub->ScanForTargets(false, 5000);
  EXPECT_EQ(mSub->GetTargetCount(), 0);
  // The wait is 1500 ms for each of the four player slots, so the next scan falls at 5000 + 6000 =
  // 11000. An empty subgroup finds no targets but still moves its timer on.
  EXPECT_EQ(mSub->GetNextScanTime(), 5000u + 4u * 1500u) << "only the next scan is scheduled";
}

TEST_F(KDCPAttackSubGroupTest, ChooseUnitsToSplitTakesUnitsByReason) {
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t i = 0; i < 4; ++i) {
    theUnits.push_back(Soldier(10 + i, 10));
    mSub->AddUnit(theUnits.back());
  }
  // Three weights reach 0.7, but at most half of the four units may go. Reason 2 therefore takes
  // 0.9 and 0.8, which are units 0 and 2, and leaves 0.75 behind.
  const float theWeights[] = {0.9f, 0.5f, 0.8f, 0.75f};
  for (size_t i = 0; i < 4; ++i) mSub->mUnits[i]->mWeightB = theWeights[i];
  struct Case {
    int32_t mReason;
    std::vector<size_t> mChosen;  ///< indexes into theUnits, in order
  };
  const Case theCases[] = {
      {3, {1, 0}},  // the first half, from the back
      {2, {0, 2}},  // the best weights B of at least 0.7, at most half
      {7, {}},      // one region only
      {9, {}},      // no clusters
  };
  for (const Case& c : theCases) {
    mSub->mSplitReason = c.mReason;
    std::vector<KDComplexUnit*> theChosen;
    mSub->ChooseUnitsToSplit(theChosen);
    std::vector<KDComplexUnit*> theExpected;
    for (size_t i : c.mChosen) theExpected.push_back(theUnits[i]);
    EXPECT_EQ(theChosen, theExpected) << "reason " << c.mReason;
  }
}

TEST_F(KDCPAttackSubGroupTest, ASubgroupSplitsOnceAndNeverAgainAfterASplitNotByRegion) {
  mComputer->mDifficultyLevel = 1;
  for (int32_t i = 0; i < 6; ++i) mSub->AddUnit(Soldier(10 + i, 10));
  bool theChosen = false;
  // Whether a split is chosen depends on chance, so the question is asked up to 200 times and
  // stops at the first yes. Asking on would go past the state that the checks below describe.
  for (int i = 0; i < 200 && !theChosen; ++i) theChosen = mSub->ConsiderSplit();
  ASSERT_TRUE(theChosen);
  const int32_t theReason = mSub->mSplitReason;
  EXPECT_TRUE(theReason == 2 || theReason == 3 || theReason == 4) << theReason;
  ASSERT_EQ(mGroup->GetOrders().size(), 2u);
  // The order matters: the split is queued first and the state change after it, so the group
  // handles them in that sequence.
  EXPECT_EQ(mGroup->GetOrders()[0].mKind, KDCPAGOrder::kSplit);
  EXPECT_EQ(mGroup->GetOrders()[1].mKind, KDCPAGOrder::kSetState);
  // Reason 3 always moves someone; the choice of the others may be empty.
  mSub->mSplitReason = 3;
  std::vector<KDComplexUnit*> theMoving;
  mSub->ChooseUnitsToSplit(theMoving);
  KDCPAttackSubGroup* const theNew = mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
  // Half of the six soldiers move, leaving three on each side. Both sides get a split count of 1
  // and the reason is cleared, which is why the 200 further tries below must all say no.
  ASSERT_TRUE(mSub->SplitInto(theMoving, *theNew));
  EXPECT_EQ(theNew->GetUnitCount(), 3);
  EXPECT_EQ(mSub->GetUnitCount(), 3);
  EXPECT_EQ(mSub->mSplitCount, 1);
  EXPECT_EQ(theNew->mSplitCount, 1);
  EXPECT_EQ(mSub->mSplitReason, 0);
  EXPECT_EQ(theNew->GetState(), 0);
  for (int i = 0; i < 200; ++i) EXPECT_FALSE(mSub->ConsiderSplit());
  theNew->Shutdown();
  theNew->Dereference();
}

// Targets --------------------------------------------------------------------------

class KDCPAttackSubGroupScanTest : public KDCPAttackSubGroupTest,
                                   public ::testing::WithParamInterface<std::pair<int32_t, uint32_t>> {};

TEST_P(KDCPAttackSubGroupScanTest, TheNextScanWaitsLongerForMoreCandidates) {
  const auto [theCount, theExtra] = GetParam();
  mSub->AddUnit(Soldier(32, 32));
  // Lays the foes out in rows of 12 starting at (26, 26), around the soldier at (32, 32). The
  // 80th, with i = 79, stands at (33, 32), so even the largest count stays close enough to be
  // found.
  for (int32_t i = 0; i < theCount; ++i) Foe(26 + i % 12, 26 + i / 12);
  mSub->ScanForTargets(false, 10000);
  // Four player slots, state 0: 6000 ms, and the wait for the count.
  EXPECT_EQ(mSub->GetNextScanTime(), 10000u + 6000u + theExtra) << theCount;
}

INSTANTIATE_TEST_SUITE_P(Counts, KDCPAttackSubGroupScanTest,
                         ::testing::Values(std::pair{0, 0u}, std::pair{29, 0u}, std::pair{30, 5000u},
                                           std::pair{39, 5000u}, std::pair{40, 8000u}, std::pair{79, 8000u},
                                           std::pair{80, 19000u}));

TEST_F(KDCPAttackSubGroupTest, ABuildingReachingIntoTheRectangleIsCollectedOnce) {
  KDUnitClass* const theHall = Kind(kBarracks, 2);
  theHall->mFootprintSize = 4;
  Foe(18, 18, theHall);  // covers 18..21 and several grid cells
  KDCPASGTargetScreenAir theScreen;
  theScreen.mSubGroup = mSub;
  theScreen.mOwner = mComputer;
  theScreen.mAcceptEnemies = 1;
  std::vector<KDUnit*> theUnits;
  // The hall covers 18 to 21 in both directions, so two of its four tiles each way lie inside a
  // rectangle that starts at 20. It has to be found although its origin is outside, and counted
  // once although several grid cells list it.
  EXPECT_EQ(KDCPASGCollectUnitsInRect(20, 20, 30, 30, theUnits, theScreen, true), 1u);
  theUnits.clear();
  theScreen.mAcceptEnemies = 0;  // only the accepted player's units count
  EXPECT_EQ(KDCPASGCollectUnitsInRect(20, 20, 30, 30, theUnits, theScreen, true), 0u);
  // Naming the player is enough on its own: with enemies still not accepted, the same hall counts
  // again because its owner is in slot 1.
  theScreen.mAcceptedPlayer = 1;
  EXPECT_EQ(KDCPASGCollectUnitsInRect(20, 20, 30, 30, theUnits, theScreen, true), 1u);
}

TEST_F(KDCPAttackSubGroupTest, OnOtherLevelsUnseenUnitsAreNoTargets) {
  Foe(25, 25);
  KDCPASGTargetScreenLand theScreen;
  theScreen.mSubGroup = mSub;
  theScreen.mOwner = mComputer;
  theScreen.mAcceptEnemies = 1;
  std::vector<KDUnit*> theUnits;
  EXPECT_EQ(KDCPASGCollectUnitsInRect(20, 20, 30, 30, theUnits, theScreen, true), 1u) << "level 2";
  // Just the level changes between the two calls. The foe stands where it was, so the difference
  // comes from level 2 accepting units the computer player has not seen.
  mComputer->mDifficultyLevel = 1;
  theUnits.clear();
  EXPECT_EQ(KDCPASGCollectUnitsInRect(20, 20, 30, 30, theUnits, theScreen, true), 0u) << "level 1, not seen";
}

// Nature's trees and mines stand as buildings holding a resource: an army
// hostile to nature passes over them, while nature's game and an emptied
// deposit stay in its screens.
TEST_F(KDCPAttackSubGroupTest, NaturesStandingDepositsAreNoTargetsOfTheScreens) {
  auto* const theNature = new KDPlayer(0);
  gWorld.mPlayers[0] = theNature;
  mComputer->mStance[0] = 1;
  KDUnitClass* const theMine = Kind(kBarracks, 2);
  struct Case {
    const char* mName;
    KDUnitClass* mClass;
    KDPlayer* mOwner;
    int32_t mResource;
    uint32_t mCollected;
  };
  int32_t x = 10;
  std::vector<KDComplexUnit*> theNaturesUnits;
  // A deposit is passed over when it belongs to nature, stands as a building and still holds
  // something, all three together. Each of the other rows breaks one of these: the mine is empty,
  // the game is no building, or the store belongs to an enemy.
  for (const Case& c : {Case{"nature's mine", theMine, theNature, 4, 0u}, Case{"nature's emptied mine", theMine, theNature, 0, 1u},
                        Case{"nature's game", mSoldierClass, theNature, 2, 1u}, Case{"an enemy's store", theMine, mEnemy, 4, 1u}}) {
    // The units stand at x = 20, 30, 40 and 50 and the rectangles reach 2 tiles to each side, such
    // as 18 to 22 and 28 to 32, so no case can collect the unit of another.
    x += 10;  // each case alone in its rectangle
    KDComplexUnit* const theUnit = MakePlaced(c.mClass, x, 25, c.mOwner);
    theUnit->mResourceType = c.mResource;
    if (c.mOwner == theNature) theNaturesUnits.push_back(theUnit);
    std::vector<KDUnit*> theUnits;
    KDCPASGTargetScreenLand theLand;
    theLand.mSubGroup = mSub;
    theLand.mOwner = mComputer;
    theLand.mAcceptEnemies = 1;
    EXPECT_EQ(KDCPASGCollectUnitsInRect(x - 2, 23, x + 2, 27, theUnits, theLand, true), c.mCollected) << c.mName << " (land)";
    theUnits.clear();
    KDCPASGTargetScreenAir theAir;
    // Copies just the settings both screens share in their base, so the air screen runs with the
    // same subgroup, owner and enemy rule as the land screen.
    static_cast<KDCPASGTargetScreenBase&>(theAir) = theLand;
    EXPECT_EQ(KDCPASGCollectUnitsInRect(x - 2, 23, x + 2, 27, theUnits, theAir, true), c.mCollected) << c.mName << " (air)";
  }
  // The fixture lets its units go with a living owner.
  for (KDComplexUnit* theUnit : theNaturesUnits) theUnit->mPlayer = mEnemy;
  gWorld.mPlayers[0] = nullptr;
  delete theNature;
}

TEST_F(KDCPAttackSubGroupTest, ARecordMadeWhenEveryBlockIsFullIsDeletedNotPooled) {
  UMemoryPool<KDCPASTargetUnit>& thePool = KDCPASTargetUnit::GetPool();
  // One block with room for one record: the first Make fills it and the second has to come from
  // the heap. The pool is shared by the whole program, so the last line of the test gives it a
  // roomy size again.
  ASSERT_TRUE(KDCPASTargetUnit::ConfigurePool(1, 1));
  KDComplexUnit* const theFoe = Foe(40, 40);
  KDCPASTargetUnit* const a = KDCPASTargetUnit::Make(theFoe);
  KDCPASTargetUnit* const b = KDCPASTargetUnit::Make(theFoe);
  EXPECT_TRUE(thePool.IsInBlock(a));
  EXPECT_FALSE(thePool.IsInBlock(b));
  EXPECT_EQ(thePool.GetHeapObjectCount(), 1u);
  EXPECT_EQ(b->mUnitID, static_cast<int32_t>(theFoe->mUnitID));
  // Each record has to go back to where it came from. The heap count falls to 0 when b is
  // released, and the block is free once a is.
  KDCPASTargetUnit::Release(b);
  KDCPASTargetUnit::Release(a);
  EXPECT_EQ(thePool.GetHeapObjectCount(), 0u);
  EXPECT_EQ(thePool.GetInUseCount(), 0u);
  EXPECT_TRUE(KDCPASTargetUnit::ConfigurePool(512, 25));
}

// Statistics ---------------------------------------------------------------------------

TEST_F(KDCPAttackSubGroupTest, RecomputeSumsTheUnitsAndRefreshCountsTouchesOnlyTheCounters) {
  KDCPASGStats theEmpty;
  theEmpty.Recompute({});
  EXPECT_EQ(theEmpty.mUnitCount, 0);
  EXPECT_EQ(theEmpty.mHitPoints, 0);
  // The flag is set before the soldiers join, so the statistics made on joining count both of
  // them. Their hit points add up to 2 * 100 = 200.
  mSoldierClass->mFlags.Set(23);
  mSub->AddUnit(Soldier(10, 10));
  mSub->AddUnit(Soldier(11, 10));
  const KDCPASGStats theBefore = mSub->mStats;
  EXPECT_EQ(theBefore.mUnitCount, 2);
  EXPECT_EQ(theBefore.mBit23Units, 2);
  EXPECT_EQ(theBefore.mHitPoints, 200);
  // Clearing the flag on the class changes what a fresh count would find, but no sum. After
  // RefreshCounts the counter is 0, while the 2 units and 200 hit points are still the earlier
  // values.
  mSoldierClass->mFlags.Clear(23);
  mSub->mStats.RefreshCounts(mSub->mUnits);
  EXPECT_EQ(mSub->mStats.mBit23Units, 0);
  EXPECT_EQ(mSub->mStats.mUnitCount, 2) << "the sums keep their values";
  EXPECT_EQ(mSub->mStats.mHitPoints, theBefore.mHitPoints);
  EXPECT_EQ(mSub->mStats.mUnitCountMark, 0);
  EXPECT_EQ(mSub->mStats.mTypeCode, 0);
}

// The unit controller ------------------------------------------------------------------

TEST_F(KDCPAttackSubGroupTest, TheWeightsAreDrawnCThenBThenAThenDAndThenByClass) {
  KDCPEditAIValues(kSoldier).mMelee = 1;
  KDComplexUnit* const theUnit = Soldier(10, 10);
  // The generator is copied before the controller is made, so the test can draw the same numbers
  // the constructor will use.
  URandom theCopy = mRandom;
  KDCPAttackSubGroupUnit theController(mSub, theUnit);
  std::vector<float> r;
  // Eight draws are replayed. The first four go to other values, and the weights of a melee class
  // begin at r[4]. A draw of 0.5 would give C = 0.7, D = 0.055 and A = 0.85.
  for (int i = 0; i < 8; ++i) r.push_back(theCopy.Generate());
  // Melee: C, D, A (no support role), then the test draw and B.
  EXPECT_FLOAT_EQ(theController.mWeightC, 0.5f * r[4] + 0.45f);
  EXPECT_FLOAT_EQ(theController.mWeightD, 0.09f * r[5] + 0.01f);
  EXPECT_FLOAT_EQ(theController.mWeightA, 0.3f * r[6] + 0.7f);
  // r[7] picks the range for B, and one more draw places it there: above 0.29 it starts at 0.65,
  // otherwise at 0.85. That makes nine draws in all.
  const float theB = r[7] > 0.29f ? 0.3f * theCopy.Generate() + 0.65f : 0.15f * theCopy.Generate() + 0.85f;
  EXPECT_FLOAT_EQ(theController.mWeightB, theB);
  // Equal generators mean the constructor drew exactly as often as the test. One draw more or less
  // would shift every random choice made after it.
  EXPECT_EQ(mRandom, theCopy) << "nothing more was drawn";
}

TEST_F(KDCPAttackSubGroupTest, ScoresStayFiniteWithAZeroScaleOrAZeroMaximumAndNeverEndAtZero) {
  LoadTables(0);  // column 9 of every row is 0
  KDComplexUnit* const theUnit = Soldier(10, 10);
  mSub->AddUnit(theUnit);
  KDComplexUnit* const theFoe = Foe(12, 10);
  KDCPASTargetUnit* const theRecord = KDCPASTargetUnit::Make(theFoe);
  KDCPAttackSubGroupUnit& c = *mSub->mUnits[0];
  const float theScore = c.ScoreTarget(*theRecord, false);
  // A division by zero would give infinity or not-a-number, and the latter compares false with
  // everything, so the choice of the best target would no longer mean anything.
  EXPECT_TRUE(std::isfinite(theScore));
  EXPECT_GT(theScore, 0.0f);
  KDCPASTargetUnit::Release(theRecord);
}

TEST_F(KDCPAttackSubGroupTest, AScoreAddsItsTermsAsComputedByHand) {
  LoadTables();  // to-hit row 0 against row 0 is 1.0; weights 1..9, column 9 is 10
  KDComplexUnit* const theUnit = Soldier(10, 10);
  mSub->AddUnit(theUnit);
  KDComplexUnit* const theFoe = Foe(12, 10);
  KDCPASTargetUnit* const theRecord = KDCPASTargetUnit::Make(theFoe);
  KDCPAttackSubGroupUnit& c = *mSub->mUnits[0];
  // The computer's soldier has no upgrade record here: it deals no damage by
  // its unit value, reaches 0 and stands; the enemy's walks.
  ASSERT_EQ(theUnit->GetAttackDamage(), 0.0f);
  ASSERT_EQ(theUnit->GetAttackRange(), 0.0f);
  ASSERT_GT(theFoe->GetMoveSpeed(), theUnit->GetMoveSpeed());
  // Threat: 5 + 4 (faster) + 8 / 4 (near, not a building) + 7 * 1.0 (own to-hit).
  EXPECT_EQ(c.ComputeThreatScore(*theRecord), 18);
  // 9 (to hit) + 20 * 18 / 30 (threat) + 20 * (1 - 4 / 400) (near) + 21 * 0.5
  // (no counters) + 10 (owned by the player attacked); no damage term.
  const float theThreat = 20.0f * 18.0f / 30.0f;
  // The foe is 2 tiles away, so the squared distance is 4 and the nearness term 20 * 0.99 = 19.8.
  // The threat term is 12, and the whole comes to 9 + 12 + 19.8 + 10.5 + 10 = 61.3. Without the
  // player it is 51.3.
  EXPECT_NEAR(c.ScoreTarget(*theRecord, false), 9.0f + theThreat + 19.8f + 10.5f + 10.0f, 1e-3f);
  // Without a player to attack the last term is left out.
  mGroup->mTask.mTargetPlayer = nullptr;
  // A valid task without a player is needed as well as the cleared group target, so that
  // GetTaskPlayer has nobody to return.
  KDCPAGTask theTask;
  theTask.mKind = 1;
  theTask.mValid = 1;
  mSub->AssignTask(theTask);
  ASSERT_EQ(mSub->GetTaskPlayer(), nullptr);
  EXPECT_NEAR(c.ScoreTarget(*theRecord, false), 9.0f + theThreat + 19.8f + 10.5f, 1e-3f);
  KDCPASTargetUnit::Release(theRecord);
}

TEST_F(KDCPAttackSubGroupTest, TheCurrentTargetStaysUnlessAnotherScoresMoreThan28Higher) {
  LoadTables();
  KDComplexUnit* const theUnit = Soldier(10, 10);
  mSub->AddUnit(theUnit);
  KDComplexUnit* const theHealthy = Foe(12, 10);
  KDComplexUnit* const theHurt = Foe(10, 12);
  theHurt->mHitPoints = 10;  // scores up to 8 more for its damage
  mSub->mTargets.push_back(KDCPASTargetUnit::Make(theHurt));
  mSub->mTargets.push_back(KDCPASTargetUnit::Make(theHealthy));
  KDCPAttackSubGroupUnit& c = *mSub->mUnits[0];
  const float theHurtScore = c.ScoreTarget(*mSub->mTargets[0], false);
  const float theHealthyScore = c.ScoreTarget(*mSub->mTargets[1], false);
  // The hurt foe has to score higher, but by less than the margin. Outside these limits the two
  // choices below would come out the same or switch for another reason, and would prove nothing
  // about the margin.
  ASSERT_GT(theHurtScore, theHealthyScore);
  ASSERT_LT(theHurtScore, theHealthyScore + KDCPAttackSubGroupUnit::kKeepTargetMargin);
  U2DPoint thePoint{0, 0};
  uint8_t theFlag = 0;
  const KDCPASTargetUnit* theChosen = c.FindBestTarget(false, thePoint, theFlag);
  ASSERT_NE(theChosen, nullptr);
  EXPECT_EQ(theChosen->GetUnit(), theHurt) << "no current target: the best score";
  // Attacking the healthy one already, the unit keeps it.
  c.SetTarget(theHealthy);
  theUnit->PushGoalFront(std::make_unique<KDUGAttackUnit>(theUnit, theHealthy, 0), false, 0);
  theChosen = c.FindBestTarget(false, thePoint, theFlag);
  ASSERT_NE(theChosen, nullptr);
  EXPECT_EQ(theChosen->GetUnit(), theHealthy);
  EXPECT_EQ(c.mTargetSearchResult, 1);
}

TEST_F(KDCPAttackSubGroupTest, TheThinkDecidesToAttackWhenTheSubgroupHasTargetsAndIdlesWithout) {
  LoadTables();
  KDComplexUnit* const theUnit = Soldier(10, 10);
  mSub->AddUnit(theUnit);
  KDCPAttackSubGroupUnit& c = *mSub->mUnits[0];
  // With no targets the controller idles and looks again 1000 ms later, so the updates at 2000,
  // 3000 and 4000 are each due.
  c.Update(1000);
  EXPECT_EQ(c.mState, KDCPAttackSubGroupUnit::kStateIdle) << "no targets";
  EXPECT_EQ(c.mNextThinkTime, 2000u);
  KDComplexUnit* const theFoe = Foe(12, 10);
  mSub->mTargets.push_back(KDCPASTargetUnit::Make(theFoe));
  // The attack takes two thinks: this one finds that there is something to attack and enters the
  // deciding state, and the next one picks the foe and attacks.
  c.Update(2000);
  EXPECT_EQ(c.mState, KDCPAttackSubGroupUnit::kStateDecide);
  EXPECT_EQ(c.mAttackOutcome, 2) << "an attackable target";
  c.Update(3000);
  EXPECT_EQ(c.mState, KDCPAttackSubGroupUnit::kStateAttack);
  EXPECT_EQ(c.mTarget, theFoe);
  EXPECT_GT(c.mStateTimer, 3000u);
  // Emptying the subgroup's list is enough to end the attack. The next think falls back to idle
  // and forgets the foe, although the foe itself still stands on the map.
  mSub->ClearTargets();
  c.Update(4000);
  EXPECT_EQ(c.mState, KDCPAttackSubGroupUnit::kStateIdle);
  EXPECT_EQ(c.mTarget, nullptr);
}

TEST_F(KDCPAttackSubGroupTest, ATargetInsideTheMinimumRangeIsRejectedAndIgnoredFor30Seconds) {
  LoadTables();
  mSoldierClass->mMinRange = 3.0f;
  mSoldierClass->mBaseRange = 6.0f;  // the rejects hold within twice the range
  // The computer player's soldiers take the class's upgrade record.
  KDUnitClassUpgrade* const theUpgrade = mOwner->GetClassUpgrade(kSoldier);
  ASSERT_NE(theUpgrade, nullptr);
  theUpgrade->mRangeFactor = 1.0f;
  // LoadTables ran before the computer player had this record, so the attack is set here by hand.
  // The record is lent from mOwner through a plain pointer, which leaves two players sharing it.
  theUpgrade->mAttack = 4.0f;
  mComputer->mUnitClassUpgrades[kSoldier] = theUpgrade;
  KDComplexUnit* const theUnit = Soldier(10, 10);
  mSub->AddUnit(theUnit);
  KDComplexUnit* const theFoe = Foe(11, 10);
  mSub->mTargets.push_back(KDCPASTargetUnit::Make(theFoe));
  KDCPAttackSubGroupUnit& c = *mSub->mUnits[0];
  U2DPoint thePoint{0, 0};
  uint8_t theFlag = 0;
  // The foe is 1 tile away and the minimum range is 3, so it cannot be hit. The search returns
  // null and, as a side effect, puts the foe on the soldier's own list of ignored targets.
  EXPECT_EQ(c.FindBestTarget(false, thePoint, theFlag), nullptr);
  EXPECT_TRUE(theUnit->IsIgnoredTarget(theFoe));
  // One millisecond past 30000, the entry has lapsed by time alone; no further search is needed to
  // clear it.
  gSimulationSeam.mGameTime += 30001;
  EXPECT_FALSE(theUnit->IsIgnoredTarget(theFoe));
}

}  // namespace
