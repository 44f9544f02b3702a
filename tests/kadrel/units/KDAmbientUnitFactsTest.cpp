// What the ambient sound reads of real units in view: the citizens' work and
// its targets, attackers, groups on the march, the counted object and class
// types, and enemies inside the local player's towns.
#include <gtest/gtest.h>

#include <memory>

#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

constexpr int32_t kAmbientCitizenKind = 6;
constexpr int32_t kAmbientSoldierKind = 1;
constexpr int32_t kAmbientResourceKind = 10;

/// Gives the class the flag bit the counting reads.
void GiveAbility(KDUnitClass* ioClass, uint32_t inBit) {
  // ASSERT_LT in a void function records the failure and returns from GiveAbility alone, so a bit
  // beyond the class's flag count is never set, though the calling test runs on.
  ASSERT_LT(inBit, ioClass->mFlags.GetBitCount());
  ioClass->mFlags.Set(inBit);
}

// Gives back one reference rather than calling delete, so the group's own reference count decides
// when it goes. The holder covers just the reference that came with the construction in the test
// body.
struct AmbientGroupRelease {
  void operator()(KDActiveGroup* inGroup) const { inGroup->Dereference(); }
};
using AmbientGroupRef = std::unique_ptr<KDActiveGroup, AmbientGroupRelease>;

class KDAmbientUnitFactsTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    mCitizenClass = MakeClass(600, kAmbientCitizenKind);
    mSoldierClass = MakeClass(601, kAmbientSoldierKind);
    GiveAbility(mSoldierClass, 2);
    mSoldierClass->mAttackType = 3;
    // Mine and bush share the resource kind and differ in bit 53, so a different count for their
    // gatherers must come from that bit.
    mMineClass = MakeClass(602, kAmbientResourceKind);
    GiveAbility(mMineClass, 53);
    mBushClass = MakeClass(603, kAmbientResourceKind);
    // The intruder test writes the epoch through mOwner->mTechTree without a null check, so a
    // player without a tree gets one here. A tree that is already there stays.
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      if (thePlayer->mTechTree == nullptr) thePlayer->mTechTree = std::make_unique<KDTechTree>();
    }
  }
  void TearDown() override {
    // Goals point at other units of the test, for example an attack goal at its target, so they
    // are dropped before the base fixture tears down.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      // AddTown allocates with plain new and files the same pointer in both containers. Deleting
      // goes through mTowns alone, and mTownsByID is merely cleared, since a second delete would
      // free the town twice.
      for (KDTown* theTown : thePlayer->mTowns) delete theTown;
      thePlayer->mTowns.clear();
      thePlayer->mTownsByID.clear();
    }
    KDTargetSearchFixture::TearDown();
  }
  // FactsOf boils the unit down to facts and CountUnit adds them to the shared mAnalyzer, so
  // counts pile up over the calls of one test. A null inLocal stands for a view without a local
  // player.
  void Count(const KDUnit& inUnit, const KDPlayer* inLocal = nullptr) {
    mAnalyzer.CountUnit(KDAmbientWorldAnalyzer::FactsOf(inUnit, inLocal));
  }
  /// A citizen at work (behaviour action inAction) gathering at inTarget.
  KDComplexUnit* Gatherer(int32_t inX, KDComplexUnit* inTarget, int32_t inAction) {
    KDComplexUnit* theCitizen = MakePlaced(mCitizenClass, inX, 2);
    theCitizen->PushGoalFront(std::make_unique<KDUGGather>(inTarget, nullptr, uint8_t{1}, uint8_t{0}), false, 0);
    // Written straight into the field after the goal is in place, so the goal and the action can
    // be combined freely, such as a gather goal with a walking action.
    theCitizen->mActionID = inAction;
    return theCitizen;
  }
  // Covers a square of 3 by 3 tiles with (inX, inY) as its lowest corner: (10, 10) gives tiles 10
  // to 12 both ways. The ID is fixed at 11, so a second town for the same player would replace the
  // first in mTownsByID.
  KDTown* AddTown(KDPlayer& ioPlayer, int32_t inX, int32_t inY) {
    auto* theTown = new KDTown(&ioPlayer, 11);
    for (int32_t dx = 0; dx < 3; ++dx) {
      for (int32_t dy = 0; dy < 3; ++dy) theTown->AddPoint(U2DPoint{inX + dx, inY + dy});
    }
    ioPlayer.mTowns.push_back(theTown);
    ioPlayer.mTownsByID[11] = theTown;
    return theTown;
  }

  KDAmbientWorldAnalyzer mAnalyzer;
  KDUnitClass* mCitizenClass = nullptr;
  KDUnitClass* mSoldierClass = nullptr;
  KDUnitClass* mMineClass = nullptr;
  KDUnitClass* mBushClass = nullptr;
};

TEST_F(KDAmbientUnitFactsTest, CitizensCountByTheirWorkAndItsTarget) {
  KDComplexUnit* theMine = MakePlaced(mMineClass, 20, 20);
  KDComplexUnit* theBush = MakePlaced(mBushClass, 22, 20);
  Gatherer(2, theMine, 4004);
  Gatherer(3, theMine, 4004);
  Gatherer(4, theBush, 4004);
  // Walking to the mine, not yet gathering: a citizen, no more.
  Gatherer(5, theMine, 4011);
  KDComplexUnit* theRepairer = MakePlaced(mCitizenClass, 6, 2);
  theRepairer->mActionID = 4002;
  // The mine and the bush are units of the fixture as well, so the class check keeps the count to
  // the five citizens.
  for (KDComplexUnit* theUnit : mUnits) {
    if (theUnit->mUnitClass == mCitizenClass) Count(*theUnit);
  }
  const KDAmbientCounts& c = mAnalyzer.mCounts;
  // Two at the mine, one at the bush, one walking and one at action 4002 make five. The walker's
  // goal names the same mine, yet mA53 stays at two because its action is 4011 and not 4004.
  EXPECT_EQ(c.mC, 5u);
  EXPECT_EQ(c.mA53, 2u);
  EXPECT_EQ(c.mG2, 1u);
  EXPECT_EQ(c.mA2, 0u);
  EXPECT_TRUE(c.mGroups.empty());
}

TEST_F(KDAmbientUnitFactsTest, AttackersAndMarchingGroupsCount) {
  KDComplexUnit* theTarget = MakePlaced(mSoldierClass, 25, 25, mEnemy);
  AmbientGroupRef theColumn(new KDActiveGroup(mOwner));
  // This group ends up with three members, two marching and one standing, so it stays smaller than
  // the column of four.
  AmbientGroupRef thePair(new KDActiveGroup(mOwner));
  for (int32_t i = 0; i < 4; ++i) {
    KDComplexUnit* theUnit = MakePlaced(mSoldierClass, 2 + i, 8);
    theColumn->AddMember(theUnit);
    theUnit->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint{20.0f, 20.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  }
  for (int32_t i = 0; i < 2; ++i) {
    KDComplexUnit* theUnit = MakePlaced(mSoldierClass, 2 + i, 10);
    thePair->AddMember(theUnit);
    theUnit->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint{20.0f, 20.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  }
  // In a group but standing: no march.
  KDComplexUnit* theStanding = MakePlaced(mSoldierClass, 8, 10);
  thePair->AddMember(theStanding);
  // These three join no group and get an attack goal instead of a location goal, so they must
  // raise mA2 and leave mGroups alone.
  for (int32_t i = 0; i < 3; ++i) {
    KDComplexUnit* theUnit = MakePlaced(mSoldierClass, 2 + i, 12);
    theUnit->AddGoal(std::make_unique<KDUGAttackUnit>(theUnit, theTarget, 0), 0);
  }
  for (KDComplexUnit* theUnit : mUnits) {
    if (theUnit != theTarget) Count(*theUnit);
  }
  const KDAmbientCounts& c = mAnalyzer.mCounts;
  EXPECT_EQ(c.mA2, 3u);
  EXPECT_EQ(c.GetLargestGroup(), 4u);
  // Six marching soldiers make two entries, one for each group and not one for each member.
  EXPECT_EQ(c.mGroups.size(), 2u);
  EXPECT_EQ(c.mC, 0u);
}

TEST_F(KDAmbientUnitFactsTest, ObjectTypesAndAbilitiesCountOnce) {
  struct Case {
    int32_t mClassID;
    int32_t mKind;
    uint32_t mAbility;  ///< 0: none
    // A pointer to member lets each row name the counter it must raise, which the loop then reads
    // through c.*mCounter.
    uint32_t KDAmbientCounts::*mCounter;
  };
  const Case theCases[] = {
      {326, kAmbientResourceKind, 0, &KDAmbientCounts::mT326},
      {327, kAmbientResourceKind, 0, &KDAmbientCounts::mT327},
      {610, 24, 0, &KDAmbientCounts::mM},
      {611, kAmbientResourceKind, 53, &KDAmbientCounts::mB53},
      // Ability 44 wins over the object type.
      {612, 24, 44, &KDAmbientCounts::mB44},
  };
  for (const Case& theCase : theCases) {
    KDUnitClass* theClass = MakeClass(theCase.mClassID, theCase.mKind);
    if (theCase.mAbility != 0) GiveAbility(theClass, theCase.mAbility);
    // A fresh analyzer for each row shadows the use of mAnalyzer, so one row's count cannot spill
    // into the next row's sum.
    KDAmbientWorldAnalyzer theAnalyzer;
    theAnalyzer.CountUnit(KDAmbientWorldAnalyzer::FactsOf(*MakePlaced(theClass, 4, 4), nullptr));
    const KDAmbientCounts& c = theAnalyzer.mCounts;
    EXPECT_EQ(c.*theCase.mCounter, 1u) << theCase.mClassID;
    // The sum catches a unit counted twice. Class 612 has kind 24 like class 610, so without the
    // precedence of ability 44 it could raise mM as well as mB44 and give 2.
    EXPECT_EQ(c.mT326 + c.mT327 + c.mM + c.mB53 + c.mB44, 1u) << theCase.mClassID;
  }
}

TEST_F(KDAmbientUnitFactsTest, AnEnemyInsideATownOfALatePlayerIntrudes) {
  constexpr int32_t kAlarmType = 20;
  KDUnitClass* theRaiderClass = MakeClass(620, kAmbientSoldierKind);
  theRaiderClass->mFamily = kAlarmType;
  KDUnitClass* theScoutClass = MakeClass(621, kAmbientSoldierKind);
  theScoutClass->mFamily = kAlarmType;
  // The scout has the raider's kind and family and also stands inside the town, so bit 32 is what
  // keeps it from intruding.
  GiveAbility(theScoutClass, 32);
  // The town spans tiles 10 to 12, so (11, 11), (11, 12) and (12, 11) lie inside and (20, 20)
  // outside.
  AddTown(*mOwner, 10, 10);
  mOwner->mTechTree->mCurrentEpoch = 8;
  KDComplexUnit* theRaider = MakePlaced(theRaiderClass, 11, 11, mEnemy);
  KDComplexUnit* theOutside = MakePlaced(theRaiderClass, 20, 20, mEnemy);
  KDComplexUnit* theScout = MakePlaced(theScoutClass, 11, 12, mEnemy);
  KDComplexUnit* theOwn = MakePlaced(theRaiderClass, 12, 11, mOwner);
  EXPECT_TRUE(KDAmbientWorldAnalyzer::IsIntruder(*theRaider, *mOwner));
  EXPECT_FALSE(KDAmbientWorldAnalyzer::IsIntruder(*theOutside, *mOwner));
  EXPECT_FALSE(KDAmbientWorldAnalyzer::IsIntruder(*theScout, *mOwner));
  EXPECT_FALSE(KDAmbientWorldAnalyzer::IsIntruder(*theOwn, *mOwner));
  // Counting sees the same, and a watcher's view has no towns to guard.
  Count(*theRaider, mOwner);
  Count(*theRaider, nullptr);
  // The raider was counted twice, but just the call with mOwner as local player adds to mE.
  EXPECT_EQ(mAnalyzer.mCounts.mE, 1u);
  // Before epoch 8, or at peace, nobody intrudes.
  mOwner->mTechTree->mCurrentEpoch = 7;
  EXPECT_FALSE(KDAmbientWorldAnalyzer::IsIntruder(*theRaider, *mOwner));
  // The epoch goes back above the limit first, so the stance alone is left to turn the raider
  // down.
  mOwner->mTechTree->mCurrentEpoch = 9;
  mOwner->mStance[2] = 0;
  EXPECT_FALSE(KDAmbientWorldAnalyzer::IsIntruder(*theRaider, *mOwner));
}

}  // namespace
