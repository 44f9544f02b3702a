// Scenario objects over players' units on a small map: counts, freezing,
// owners, dead units, the class test, nearness, loops of links and the
// attribute reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitTestSupport.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kSoldierID = 40;
constexpr int32_t kOtherID = 41;

// Gives each test a 16 x 16 map, three players, a seeded generator and a manager that the world
// owns; mManager is only a plain pointer to it. Two classes of kind 5 are registered, of which
// only the soldier has a base attack.
class KDSMObjectTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSavedPlayers = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    // The fixed seed makes the draws repeatable. The generator is a member of the fixture, so the
    // global pointer to it must be cleared in TearDown before the fixture goes away.
    mRandom.SetSeed(7);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mManager = new KDScenarioManager();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
    mSoldier = MakeClass(kSoldierID, 5, "BaseAttack = 8\n");
    mOther = MakeClass(kOtherID, 5);
    KDRegisterUnitClass(mSoldier);
    KDRegisterUnitClass(mOther);
  }
  void TearDown() override {
    // The units go first because they still refer to their classes, which are released further
    // down. Scheduling leaves a unit in its player's list, so the loop can read the next link
    // afterwards; RemoveScheduledUnits then takes them out.
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        thePlayer->ScheduleUnitRemoval(theUnit, true);
      }
      thePlayer->RemoveScheduledUnits();
    }
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDReleaseUnitClass(kSoldierID);
    KDReleaseUnitClass(kOtherID);
    gSimulationSeam.mSynchronizedRandom = nullptr;
    gWorld.mNumberOfPlayers = mSavedPlayers;
    KDUnitMapFixture::TearDown();
  }
  // Without an owner the unit belongs to mOwner. It is also entered in the owner's unit list,
  // which is where TearDown finds it again.
  KDComplexUnit* Add(KDUnitClass* inClass, int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr) {
    KDPlayer* const theOwner = inOwner != nullptr ? inOwner : mOwner;
    KDComplexUnit* const theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), theOwner);
    theOwner->AddUnit(theUnit, false);
    return theUnit;
  }
  /// A query object of the soldiers of player 1 (selector 7 names player 1).
  KDSMObject& AddQuery() {
    // mExplicit = 0 makes the object search for its units instead of using a given list. The
    // maximum is a text because counts may hold codes; 100 is more than any test here places. The
    // returned reference stays valid while the list grows, since the list holds pointers.
    auto theObject = std::make_unique<KDSMObject>(UWideString("q"));
    theObject->mExplicit = 0;
    theObject->mClassID = kSoldierID;
    theObject->mMaximumCount = UWideString("100");
    mManager->mObjects.push_back(std::move(theObject));
    return *mManager->mObjects.back();
  }
  int32_t IndexOf(const KDSMObject& inObject) const {
    for (size_t i = 0; i < mManager->mObjects.size(); ++i) {
      if (mManager->mObjects[i].get() == &inObject) return static_cast<int32_t>(i);
    }
    return -1;
  }

  URandom mRandom;
  uint32_t mSavedPlayers = 0;
  KDScenarioManager* mManager = nullptr;
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mOther = nullptr;
};

TEST_F(KDSMObjectTest, MinimumAndMaximumCounts) {
  KDSMObject& theObject = AddQuery();
  theObject.mMinimumCount = UWideString("3");
  Add(mSoldier, 2, 2);
  Add(mSoldier, 3, 2);
  Add(mOther, 4, 2);
  // Three units stand on the map but only two are soldiers, so the minimum of 3 is missed. A
  // failed collection leaves no partial list behind.
  EXPECT_FALSE(theObject.CollectUnits(false, false));
  EXPECT_TRUE(theObject.mUnitIds.empty());
  for (int32_t i = 0; i < 3; ++i) Add(mSoldier, 5 + i, 3);
  theObject.mMinimumCount = UWideString("1");
  theObject.mMaximumCount = UWideString("1");
  // Five soldiers now match and the maximum of 1 cuts the list to one. The minimum is still met,
  // so the call succeeds.
  EXPECT_TRUE(theObject.CollectUnits(false, true));
  EXPECT_EQ(theObject.mUnitIds.size(), 1u);
  // A negative maximum from a count text keeps none.
  theObject.mMaximumCount = UWideString("-4");
  // The negative maximum leaves an empty list, and an empty result counts as a failure even though
  // five soldiers match.
  EXPECT_FALSE(theObject.CollectUnits(false, false));
  EXPECT_TRUE(theObject.mUnitIds.empty());
}

TEST_F(KDSMObjectTest, QueryWithoutRecomputeFreezesAndIsSavedWithItsIds) {
  KDSMObject& theObject = AddQuery();
  theObject.mRecompute = 0;
  Add(mSoldier, 2, 2);
  Add(mSoldier, 3, 2);
  // With mRecompute at 0 the first successful search turns the query into an explicit list:
  // mExplicit becomes 1 and the third soldier, added later, is not taken up.
  ASSERT_TRUE(theObject.CollectUnits(false, false));
  EXPECT_EQ(theObject.mExplicit, 1);
  const std::vector<uint32_t> theFrozen = theObject.mUnitIds;
  Add(mSoldier, 4, 2);
  EXPECT_TRUE(theObject.CollectUnits(false, false));
  EXPECT_EQ(theObject.mUnitIds, theFrozen);
  FSMemoryFile theFile;
  ASSERT_EQ(theObject.Persist(2, 25, theFile), keseOK);
  // Writing leaves the position behind the record, so the file has to be rewound before it is
  // read.
  theFile.SetPosition(0);
  KDSMObject theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.mUnitIds, theFrozen);
  EXPECT_EQ(theRead.mExplicit, 1);
  // Freezing does not clear the search fields; the class and the maximum are still there and are
  // saved beside the ids.
  EXPECT_EQ(theRead.mClassID, kSoldierID);
  EXPECT_EQ(theRead.mMaximumCount, UWideString("100"));
}

TEST_F(KDSMObjectTest, InvertedOwnersWithAndWithoutSource) {
  KDComplexUnit* const theMine = Add(mSoldier, 2, 2);
  KDComplexUnit* const theTheirs = Add(mSoldier, 3, 2, mEnemy);
  KDSMObject& theObject = AddQuery();
  // The object names player 1, so inverting the owners leaves the enemy's soldier as the only
  // match.
  theObject.mInvertOwners = 1;
  ASSERT_TRUE(theObject.CollectUnits(false, false));
  EXPECT_EQ(theObject.mUnitIds, std::vector<uint32_t>{theTheirs->mUnitID});
  // Through a source object holding both units.
  auto theSource = std::make_unique<KDSMObject>(UWideString("s"));
  theSource->mUnitIds = {theMine->mUnitID, theTheirs->mUnitID};
  mManager->mObjects.push_back(std::move(theSource));
  theObject.mSourceObject = static_cast<int32_t>(mManager->mObjects.size()) - 1;
  // The same filter has to work when the candidates come from another object's id list instead of
  // the players' units. Both soldiers are in the source and only the enemy's may remain.
  ASSERT_TRUE(theObject.CollectUnits(false, false));
  EXPECT_EQ(theObject.mUnitIds, std::vector<uint32_t>{theTheirs->mUnitID});
}

TEST_F(KDSMObjectTest, DeadListAnswersOnlyForDeathActions) {
  KDComplexUnit* const theA = Add(mSoldier, 2, 2);
  KDComplexUnit* const theB = Add(mSoldier, 3, 2);
  theA->mHitPoints = theB->mHitPoints = 0;
  auto theObject = std::make_unique<KDSMObject>(UWideString("e"));
  theObject->mUnitIds = {theA->mUnitID, theB->mUnitID};
  KDSMObject& e = *theObject;
  mManager->mObjects.push_back(std::move(theObject));
  // Both units have 0 hit points, so the object answers false, but the ids of an explicit list are
  // kept. That is what lets the same list answer true once the action is 6001.
  EXPECT_FALSE(e.CollectUnits(false, false));
  EXPECT_EQ(e.mUnitIds.size(), 2u);
  e.mActionID = 6001;
  EXPECT_TRUE(e.CollectUnits(false, false));
}

// mFilter and mCategory go into the object, mClass is the class being asked about, and the two
// flags turn the class test and the category test round.
struct ClassCase {
  const char* mName;
  int32_t mFilter, mCategory, mClass;
  uint8_t mInvertClass, mInvertCategory;
  bool mMatch;
};
class KDSMObjectClasses : public KDSMObjectTest, public ::testing::WithParamInterface<ClassCase> {};
TEST_P(KDSMObjectClasses, MatchClass) {
  const ClassCase& c = GetParam();
  KDRegisterUnitClass(MakeClass(50, 9));   // a projectile
  KDRegisterUnitClass(MakeClass(51, 3));
  KDSMObject theObject;
  theObject.mClassID = c.mFilter;
  theObject.mCategory = c.mCategory;
  theObject.mInvertClass = c.mInvertClass;
  theObject.mInvertCategory = c.mInvertCategory;
  EXPECT_EQ(theObject.MatchesClass(c.mClass), c.mMatch) << c.mName;
  // TearDown releases only the two classes of the fixture, so these two must be released here
  // before the next case registers them again.
  KDReleaseUnitClass(50);
  KDReleaseUnitClass(51);
}
// A category of 15 plus a kind selects that kind: 20 means kind 5, which the soldier has and class
// 51 of kind 3 has not. From 137 on the category names a unit set; one past the list contains
// nothing, so its inversion matches. Inverting category 0 matches nothing. Class 60 is not
// registered and 5000 is past the table, and both must simply answer false.
INSTANTIATE_TEST_SUITE_P(
    Table, KDSMObjectClasses,
    ::testing::Values(ClassCase{"the filter's class", kSoldierID, 0, kSoldierID, 0, 0, true},
                      ClassCase{"another class", kSoldierID, 0, kOtherID, 0, 0, false},
                      ClassCase{"inverted filter", kSoldierID, 0, kOtherID, 1, 0, true},
                      ClassCase{"a projectile never", 50, 0, 50, 0, 0, false},
                      ClassCase{"missing class", 60, 0, 60, 0, 0, false},
                      ClassCase{"filter past the class table", 5000, 0, 5000, 0, 0, false},
                      ClassCase{"no filter needs the query flag", 0, 0, kSoldierID, 0, 0, false},
                      ClassCase{"kind category", kSoldierID, 15 + 5, kSoldierID, 0, 0, true},
                      ClassCase{"other kind category", 51, 15 + 5, 51, 0, 0, false},
                      ClassCase{"inverted kind category", 51, 15 + 5, 51, 0, 1, true},
                      ClassCase{"epoch category", kSoldierID, 1, kSoldierID, 0, 0, true},
                      ClassCase{"category 0 inverted", kSoldierID, 0, kSoldierID, 0, 1, false},
                      ClassCase{"a set past the list", kSoldierID, 137 + 100000, kSoldierID, 0, 1, true}));

TEST_F(KDSMObjectTest, ShotsAndTheLeftOutSetAreNeverPickedAndNoFilterNeedsTheQueryFlag) {
  struct Case {
    int32_t mClass, mKind;
    bool mQueryFlag, mInLeftOutSet;
    int32_t mFilter;
    uint8_t mInvertClass;
    bool mMatch;
  };
  // Kinds 11, 12 and 20 fail even though the filter names the very class, while kind 3 passes.
  // With filter 0 the query flag decides and inverting turns the match off. Classes 66 and 67 are
  // in the left-out set, which wins over both the filter and the flag.
  const Case theCases[] = {
      {60, 11, false, false, 60, 0, false}, {61, 12, false, false, 61, 0, false},
      {62, 20, false, false, 62, 0, false}, {63, 3, false, false, 63, 0, true},
      {64, 3, true, false, 0, 0, true},     {65, 3, true, false, 0, 1, false},
      {66, 3, false, true, 66, 0, false},   {67, 3, true, true, 0, 0, false},
  };
  // Set 121 lists the classes marked for it.
  std::string theSets = "table = DBUnitSet\n[record]\n";
  // Sets are found by their position, so fillers have to come before the one that matters. The
  // first record above takes place 0, these take 1 to 120, and the next one lands on 121 with the
  // classes 66 and 67.
  for (int i = 1; i < 121; ++i) theSets += "[record]\nIndex = " + std::to_string(i) + "\n";
  theSets += "[record]\nIndex = 121\nClassIDs =";
  for (const Case& c : theCases) {
    if (c.mInLeftOutSet) theSets += " " + std::to_string(c.mClass);
  }
  KDTestLoadTableText(kkdttUnitSet, theSets + "\n");
  // The switch belongs to a global manager, so its old value is kept and put back at the end,
  // where the loaded sets are released too.
  const bool theQuick = gUnitSetManager.GetQuickTest();
  gUnitSetManager.SetQuickTest(false);
  // All classes are registered before the first is tested; the second loop then releases each one
  // after its check.
  for (const Case& c : theCases) {
    KDUnitClass* const theClass = MakeClass(c.mClass, c.mKind);
    if (c.mQueryFlag) theClass->mFlags.Set(8);
    KDRegisterUnitClass(theClass);
  }
  for (const Case& c : theCases) {
    KDSMObject theObject;
    theObject.mClassID = c.mFilter;
    theObject.mInvertClass = c.mInvertClass;
    EXPECT_EQ(theObject.MatchesClass(c.mClass), c.mMatch) << c.mClass;
    KDReleaseUnitClass(c.mClass);
  }
  gUnitSetManager.SetQuickTest(theQuick);
  gUnitSetManager.Release();
}

TEST_F(KDSMObjectTest, AdjacentMeansTouchingAlsoDiagonally) {
  KDComplexUnit* const theNear = Add(mSoldier, 5, 5);
  KDComplexUnit* const theDiagonal = Add(mOther, 6, 6);
  KDComplexUnit* const theFar = Add(mOther, 7, 5);
  auto theObject = std::make_unique<KDSMObject>(UWideString("n"));
  theObject->mUnitIds = {theNear->mUnitID};
  KDSMObject& n = *theObject;
  mManager->mObjects.push_back(std::move(theObject));
  // The units stand at (5, 5) and (6, 6), one tile apart on both axes, which counts as touching.
  // The one at (7, 5) is two tiles away and does not.
  EXPECT_TRUE(n.IsNearUnit(theDiagonal, KDSMObject::kAdjacent));
  EXPECT_FALSE(n.IsNearUnit(theFar, KDSMObject::kAdjacent));
  EXPECT_TRUE(n.IsNearTile(6, 4, KDSMObject::kAdjacent, false));
  EXPECT_FALSE(n.IsNearTile(7, 5, KDSMObject::kAdjacent, false));
  // Sight 3 of the fixture's classes.
  EXPECT_TRUE(n.IsNearUnit(theFar, KDSMObject::kSees));
}

TEST_F(KDSMObjectTest, LoopsOfSourceAndProximityLinksEnd) {
  Add(mSoldier, 2, 2);
  KDSMObject& a = AddQuery();
  KDSMObject& b = AddQuery();
  const int32_t theA = IndexOf(a);
  const int32_t theB = IndexOf(b);
  a.mSourceObject = theB;
  b.mProximityMode = KDSMObject::kMustHold;
  b.mProximityObject = theA;
  // a takes its units from b, and b has to be near a, so evaluating either leads back to itself.
  // The call must come to an end, and the open question counts as not fulfilled.
  EXPECT_FALSE(a.CollectUnits(false, false));
  // A source whose own source leads back picks nothing.
  b.mSourceObject = theA;
  EXPECT_EQ(a.PickUnitClass(), -1);
  b.mSourceObject = 0;
  EXPECT_EQ(a.PickUnitClass(), kSoldierID);
  // A count text naming the object itself: on the way it holds no units,
  // so the minimum reads 0 and the soldier is found.
  KDSMObject& c = AddQuery();
  c.mNumber = 77;
  c.mMinimumCount = UWideString("/#OC0077");
  EXPECT_TRUE(c.CollectUnits(false, false));
  EXPECT_EQ(c.mUnitIds.size(), 1u);
  // The setters refuse the loops.
  b.mProximityObject = 0;
  // a already draws from b, so making a the source of b would close the circle. The setter leaves
  // the old value 0, whereas the direct assignments above could build the loop.
  b.SetSourceObject(theA);
  EXPECT_EQ(b.mSourceObject, 0);
}

TEST_F(KDSMObjectTest, DeletingAndSwappingRenumberLinks) {
  KDSMObject theObject;
  theObject.mProximityObject = 6;
  theObject.mSourceObject = 4;
  theObject.mArea = 3;
  // Deleting object 4 moves the reference 6 down to 5 and clears the reference to 4 itself. The
  // area call below has two real indices and is a swap, so 3 becomes 5.
  theObject.MoveObjectIndex(4, -1);
  EXPECT_EQ(theObject.mProximityObject, 5);
  EXPECT_EQ(theObject.mSourceObject, 0);
  theObject.MoveAreaIndex(3, 5);
  EXPECT_EQ(theObject.mArea, 5);
}

struct ReadCase {
  int32_t mAttribute;
  bool mPercent;
  int32_t mHitPoints;
  int32_t mExpected;
};
class KDSMAttributeReads : public KDSMObjectTest, public ::testing::WithParamInterface<ReadCase> {};
TEST_P(KDSMAttributeReads, ReadValuesAndPercentages) {
  // Maximum 200 hit points through the unit's modifier over the class's 100.
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  // The bonus is added to the class's 100, which makes 50 hit points 25 percent. Measured against
  // the class alone it would be 50.
  theUnit->mHitPointBonus = 100;
  theUnit->mHitPoints = GetParam().mHitPoints;
  // Attribute 54 reads this time in whole thousands with the rest dropped, so 2500 gives 2.
  theUnit->mClassUpgrade->mFlightTime = 2500;
  EXPECT_EQ(KDSMObject::GetUnitAttribute(GetParam().mAttribute, GetParam().mPercent, theUnit), GetParam().mExpected);
}
// Attribute 3 reads the current hit points and attribute 1 the maximum, 200. The ids -1 and 78 as
// well as 76 read 0 instead of failing.
INSTANTIATE_TEST_SUITE_P(Table, KDSMAttributeReads,
                         ::testing::Values(ReadCase{3, true, 50, 25}, ReadCase{3, true, 200, 100}, ReadCase{3, true, 0, 0},
                                           ReadCase{3, false, 50, 50}, ReadCase{1, false, 50, 200},
                                           ReadCase{54, false, 50, 2}, ReadCase{12, true, 50, 100},
                                           ReadCase{-1, false, 50, 0}, ReadCase{78, false, 50, 0},
                                           ReadCase{76, false, 50, 0}, ReadCase{70, true, 50, 100}));

// ------------------------------------------------------ attribute changes
TEST_F(KDSMObjectTest, DamageModifierIsTheAmountNotASum) {
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  // The last argument chooses the operation: 0 adds, 1 takes away and 2 sets. For this attribute,
  // adding 10 twice still leaves a bonus of 10, not 20.
  KDSMObject::ApplyUnitAttribute(0, false, theUnit, 10, 0, false, 0);
  KDSMObject::ApplyUnitAttribute(0, false, theUnit, 10, 0, false, 0);
  EXPECT_EQ(theUnit->mAttackBonus, 10.0f);
  // Setting works on the total attack: the class already brings 8, so a wanted 8 needs a bonus of
  // 0.
  KDSMObject::ApplyUnitAttribute(0, false, theUnit, 8, 0, false, 2);
  EXPECT_EQ(theUnit->mAttackBonus, 0.0f);
}

TEST_F(KDSMObjectTest, MaximumHitPointsKeepTheShare) {
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  theUnit->mHitPoints = 50;
  // The unit has 50 of 100 hit points. Raising the maximum to 200 keeps the half, so the current
  // value becomes 100.
  KDSMObject::ApplyUnitAttribute(1, false, theUnit, 100, 0, false, 0);
  EXPECT_EQ(theUnit->GetMaxHitPoints(), 200);
  EXPECT_EQ(theUnit->mHitPoints, 100);
  // A maximum of 0 before the change has no share: the new maximum.
  theUnit->mHitPointBonus = -100;
  // The bonus of -100 cancels the class's 100. Working out the share here would divide by zero, so
  // the unit gets the new maximum of 50 in full.
  ASSERT_EQ(theUnit->GetMaxHitPoints(), 0);
  KDSMObject::ApplyUnitAttribute(1, false, theUnit, 50, 0, false, 2);
  EXPECT_EQ(theUnit->GetMaxHitPoints(), 50);
  EXPECT_EQ(theUnit->mHitPoints, 50);
  // Never a maximum below 1.
  KDSMObject::ApplyUnitAttribute(1, false, theUnit, 1000, 0, false, 1);
  EXPECT_EQ(theUnit->GetMaxHitPoints(), 1);
  EXPECT_EQ(theUnit->mHitPoints, 1);
}

TEST_F(KDSMObjectTest, HitPointsToZeroKillTheUnit) {
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  theUnit->mHitPoints = 50;
  KDSMObject::ApplyUnitAttribute(3, false, theUnit, 20, 0, false, 1);
  EXPECT_EQ(theUnit->mHitPoints, 30);
  // The percentage is taken of the maximum: 50 percent of 100 added to 30 gives 80. Taken of the
  // current value it would give 45.
  KDSMObject::ApplyUnitAttribute(3, true, theUnit, 50, 0, false, 0);
  EXPECT_EQ(theUnit->mHitPoints, 80);
  KDSMObject::ApplyUnitAttribute(3, false, theUnit, 80, 0, false, 1);
  EXPECT_EQ(theUnit->mHitPoints, 0);
}

TEST_F(KDSMObjectTest, ResourceOfAGathererIsLeftAlone) {
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  theUnit->mActionID = 4004;
  // A copy of the generator holds its state. Comparing it afterwards shows that a refused change
  // draws nothing.
  const URandom theBefore = mRandom;
  KDSMObject::ApplyUnitAttribute(4, false, theUnit, 30, 0, false, 2);
  EXPECT_EQ(theUnit->mResourceAmount, 0);
  EXPECT_EQ(mRandom, theBefore);
  theUnit->mActionID = 0;
  // Setting attribute 4 also draws the kind of resource, so the test can only ask for the range 2
  // to 6. Attribute 7 below names kind 3 itself and adds 5 to the 30 already held.
  KDSMObject::ApplyUnitAttribute(4, false, theUnit, 30, 0, false, 2);
  EXPECT_EQ(theUnit->mResourceAmount, 30);
  EXPECT_GE(theUnit->mResourceType, 2);
  EXPECT_LE(theUnit->mResourceType, 6);
  KDSMObject::ApplyUnitAttribute(7, false, theUnit, 5, 0, false, 0);
  EXPECT_EQ(theUnit->mResourceAmount, 35);
  EXPECT_EQ(theUnit->mResourceType, 3);
}

TEST_F(KDSMObjectTest, LoadIsCappedAtTheCapacityAndAFullLoadGarrisons) {
  mSoldier->mResourceCarryCapacity = 20;
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  // Collects the garrison goals in the unit's goal list 0. A unit without orders may have no list
  // yet, which counts as no goals.
  const auto GarrisonGoals = [theUnit] {
    std::vector<const KDUGLoadGarrison*> theGoals;
    const KDGoalQueueContainer* const theQueue = theUnit->GetGoalList(0);
    for (size_t i = 0; theQueue != nullptr && i < theQueue->GetCount(); ++i) {
      if (const auto* theGoal = dynamic_cast<const KDUGLoadGarrison*>(theQueue->GetAt(i))) theGoals.push_back(theGoal);
    }
    return theGoals;
  };
  KDSMObject::ApplyUnitAttribute(12, false, theUnit, 5, 0, false, 2);
  EXPECT_EQ(theUnit->mCarriedAmount, 5);
  // 50 percent of the capacity 20 is 10, added to the 5 already carried. At 15 the unit is not
  // full, so no goal may appear yet.
  KDSMObject::ApplyUnitAttribute(12, true, theUnit, 50, 0, false, 0);
  EXPECT_EQ(theUnit->mCarriedAmount, 15);
  EXPECT_TRUE(GarrisonGoals().empty());
  KDSMObject::ApplyUnitAttribute(12, false, theUnit, 500, 0, false, 0);
  EXPECT_EQ(theUnit->mCarriedAmount, 20);
  // Full: the unit garrisons itself, waiting for the garrison's cost.
  const std::vector<const KDUGLoadGarrison*> theGoals = GarrisonGoals();
  ASSERT_EQ(theGoals.size(), 1u);
  // The unit is its own container and the list of units to load is empty. The goal is not marked
  // as given by the player, and it stands at the front of the list.
  EXPECT_EQ(theGoals[0]->GetContainer(), theUnit);
  EXPECT_TRUE(theGoals[0]->GetLoadableUnits().IsEmpty());
  EXPECT_EQ(theGoals[0]->mPlayerInitiated, 0);
  EXPECT_EQ(theUnit->GetFrontGoal(0), theGoals[0]);
  // Taking away more than is carried stops at 0.
  KDSMObject::ApplyUnitAttribute(12, false, theUnit, 500, 0, false, 1);
  EXPECT_EQ(theUnit->mCarriedAmount, 0);
}

TEST_F(KDSMObjectTest, DrawOutsideThePercentRange) {
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  // With the random flag set, the two amounts bound a range that the value must avoid: neither 20
  // nor 80 themselves may come out. 200 rounds make it likely that both sides are reached.
  for (int i = 0; i < 200; ++i) {
    KDSMObject::ApplyUnitAttribute(20, true, theUnit, 20, 80, true, 2);
    const int32_t theValue = theUnit->mSavedValueD;
    EXPECT_TRUE((theValue >= 0 && theValue <= 19) || (theValue >= 81 && theValue <= 101)) << theValue;
  }
  // Two draws even when nothing changes (no unit, an id past the rows).
  URandom theExpected = mRandom;
  // Stepping a copy twice gives the state expected after the call. The number of draws must not
  // depend on whether there is a unit to change, or generators that have to run in step would
  // drift apart.
  theExpected.Generate();
  theExpected.Generate();
  KDSMObject::ApplyUnitAttribute(11, true, nullptr, 20, 80, true, 2);
  EXPECT_EQ(mRandom, theExpected);
}

TEST_F(KDSMObjectTest, HugeAmountsSaturate) {
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  theUnit->mFlightTime = 5;
  // 5 plus the largest integer would overflow, which is undefined for signed numbers, so the sum
  // has to stop at the limit.
  KDSMObject::ApplyUnitAttribute(10, false, theUnit, INT32_MAX, 0, false, 0);
  EXPECT_EQ(theUnit->mFlightTime, INT32_MAX);
  // A percentage multiplies before it divides, so it can overflow without any addition. Only a
  // result that has not turned negative is asked for.
  KDSMObject::ApplyUnitAttribute(13, true, theUnit, INT32_MAX, 0, false, 0);
  EXPECT_GE(theUnit->mAmmunition, 0);
  KDSMObject::ApplyUnitAttribute(20, false, theUnit, INT32_MAX, 0, false, 2);
  KDSMObject::ApplyUnitAttribute(20, false, theUnit, INT32_MAX, 0, false, 0);
  EXPECT_EQ(theUnit->mSavedValueD, INT32_MAX);
}

TEST_F(KDSMObjectTest, ClassCopyChangesReadAndFloorAndReplay) {
  // While mReplaying is 0, each class change is also recorded in mAppliedEffects; the later part
  // of the test depends on those records.
  mManager->mReplaying = 0;
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  KDUnitClassUpgrade* const theCopy = theUnit->mClassUpgrade;
  // The copy starts from the class's own value, so attribute 23 afterwards reads exactly the 5
  // that was added.
  theCopy->mStatusAttributes[0] = static_cast<float>(mSoldier->mStatusAttributes[0]);
  KDSMObject::ApplyClassAttribute(23, false, mOwner, theCopy, 5, 0);
  EXPECT_EQ(KDSMObject::GetUnitAttribute(23, false, theUnit), 5);
  // The amount is far larger than the hit points, so the result is the floor of 1. The speed below
  // has a floor as well, a small value above zero.
  KDSMObject::ApplyClassAttribute(36, false, mOwner, theCopy, 1000, 1);
  EXPECT_EQ(theCopy->mHitPoints, 1);
  KDSMObject::ApplyClassAttribute(41, false, mOwner, theCopy, 1000, 1);
  EXPECT_EQ(theCopy->mSpeed, 0.0001f);
  theCopy->mFlightTime = 0;
  // The amount is multiplied by 1000 on its way into the field, so 3 is stored as 3000.
  KDSMObject::ApplyClassAttribute(32, false, mOwner, theCopy, 3, 0);
  EXPECT_EQ(theCopy->mFlightTime, 3000);
  const float theSight = theCopy->mLineOfSight;
  KDSMObject::ApplyClassAttribute(40, false, mOwner, theCopy, 2, 0);
  EXPECT_EQ(theCopy->mLineOfSight, theSight + 2.0f);
  // The records bring the same changes back after a load, unconverted.
  ASSERT_EQ(mManager->mAppliedEffects.size(), 5u);
  // Index 3 is the fourth change, the one to the time. The record keeps the amount 3 as given: had
  // it kept 3000, the replay would multiply again and store 3000000.
  const KDSMEffect& theRecord = *mManager->mAppliedEffects[3];
  EXPECT_EQ(theRecord.mAttribute, 32);
  EXPECT_EQ(theRecord.mAttributeValue, 3);
  EXPECT_EQ(theRecord.mClassOwner, 1);
  EXPECT_EQ(theRecord.mUnitClass, kSoldierID);
  // Two changed fields are put back to their start, so the values seen afterwards can only come
  // from the replay.
  theCopy->mFlightTime = 0;
  theCopy->mStatusAttributes[0] = static_cast<float>(mSoldier->mStatusAttributes[0]);
  // In this mode changes are applied without being recorded, so the list still holds five entries.
  // Otherwise it would double with every load.
  mManager->mReplaying = 1;
  mManager->ReplayAppliedEffects();
  EXPECT_EQ(theCopy->mFlightTime, 3000);
  EXPECT_EQ(KDSMObject::GetUnitAttribute(23, false, theUnit), 5);
  EXPECT_EQ(mManager->mAppliedEffects.size(), 5u);
}

TEST_F(KDSMObjectTest, EveryAttributeChangeAsksForTheStatusArea) {
  struct CountingPosts : KDTechInterfacePosts {
    void PostRefreshGameStatus() override { ++mCount; }
    int mCount = 0;
  } thePosts;
  // The counter lives on the stack of this test, so the global pointer must be cleared before the
  // test returns.
  gTechInterfacePosts = &thePosts;
  KDComplexUnit* const theUnit = Add(mSoldier, 2, 2);
  KDSMObject::ApplyUnitAttribute(3, false, theUnit, 5, 0, false, 0);
  EXPECT_EQ(thePosts.mCount, 1);
  // Also when nothing changes: no unit, an id past the rows.
  KDSMObject::ApplyUnitAttribute(3, false, nullptr, 5, 0, false, 0);
  KDSMObject::ApplyUnitAttribute(40, false, theUnit, 5, 0, false, 0);
  EXPECT_EQ(thePosts.mCount, 3);
  KDSMObject::ApplyClassAttribute(23, false, mOwner, theUnit->mClassUpgrade, 5, 0);
  KDSMObject::ApplyClassAttribute(23, false, mOwner, nullptr, 5, 0);
  // The two class changes bring the count from 3 to 5, although the second has no class copy to
  // work on.
  EXPECT_EQ(thePosts.mCount, 5);
  gTechInterfacePosts = nullptr;
}

// ------------------------------------------------------------- placement
TEST_F(KDSMObjectTest, PlacementOnTheOffMapAreaDrawsNothing) {
  KDSMObject& theObject = AddQuery();
  theObject.mAreaMode = KDSMObject::kMustHold;
  // Area 0 lies off the map. The call reports success with the fixed point (-10000, -10000) and
  // never looks for a tile, so the generator stays as it was.
  theObject.mArea = 0;
  const URandom theBefore = mRandom;
  float thePoint[2] = {0.0f, 0.0f};
  EXPECT_TRUE(theObject.FindPlacementTile(kSoldierID, thePoint, true));
  EXPECT_EQ(thePoint[0], -10000.0f);
  EXPECT_EQ(thePoint[1], -10000.0f);
  EXPECT_EQ(mRandom, theBefore);
}

/// How many values the generator gave between the two states; -1 beyond a
/// bound that no placement on this map reaches.
int32_t DrawsBetween(URandom inBefore, const URandom& inAfter) {
  // The states are compared before each step, so an unchanged generator gives 0. inBefore is
  // passed by value and can be stepped without touching the caller's copy.
  for (int32_t n = 0; n <= 100000; ++n) {
    if (inBefore == inAfter) return n;
    inBefore.Generate();
  }
  return -1;
}

/// The placement on the 16 x 16 map: ground (terrain 0) everywhere that the
/// soldiers may stand on, so that the placement test accepts every inner
/// tile that no unit holds.
class KDSMPlacementTest : public KDSMObjectTest {
 protected:
  void SetUp() override {
    KDSMObjectTest::SetUp();
    // Every terrain is made passable, water included, so the shore test can later flood the map
    // without making the soldier's tiles forbidden.
    mSoldier->mTerrainPassable.fill(1);
  }
  /// A rectangle area over x in [x0, x1], y in [y0, y1]; its index.
  int32_t AddBox(float inX0, float inY0, float inX1, float inY1) {
    auto theArea = std::make_unique<KDSMArea>();
    // The rectangle takes its sides in the order top, left, right, bottom. AddBox(5, 3, 8, 8)
    // therefore passes 8, 5, 8, 3.
    theArea->SetRectangle(KDSMRectangle{inY1, inX0, inX1, inY0});
    mManager->mAreas.push_back(std::move(theArea));
    return static_cast<int32_t>(mManager->mAreas.size()) - 1;
  }
  KDSMObject& Placing(int32_t inAreaMode, int32_t inArea) {
    KDSMObject& theObject = AddQuery();
    theObject.mAreaMode = inAreaMode;
    theObject.mArea = inArea;
    return theObject;
  }
  /// Places a soldier for the object; the tile, or (-1, -1) when none was
  /// found, and the draws it took.
  U2DPoint PlaceSoldier(KDSMObject& ioObject, bool inRetry, int32_t& outDraws) {
    const URandom theBefore = mRandom;
    float thePoint[2] = {-1.0f, -1.0f};
    const bool theFound = ioObject.FindPlacementTile(kSoldierID, thePoint, inRetry);
    outDraws = DrawsBetween(theBefore, mRandom);
    if (!theFound) return U2DPoint{-1, -1};
    return U2DPoint{static_cast<int32_t>(thePoint[0]), static_cast<int32_t>(thePoint[1])};
  }
  void SetTerrain(int32_t inX, int32_t inY, int32_t inTerrain) {
    // Places outside the map have no tile and are skipped.
    if (RTSTile* const theTile = mMap->GetTile(inX, inY)) theTile->SetTerrainType(inTerrain, inX, inY, *mMap);
  }
};

TEST_F(KDSMPlacementTest, InsideTheAreaAmongItsTilesShuffled) {
  int32_t theDraws = 0;
  KDSMObject& theObject = Placing(KDSMObject::kMustHold, AddBox(5, 5, 6, 6));
  const U2DPoint theTile = PlaceSoldier(theObject, true, theDraws);
  EXPECT_TRUE(theTile.mX >= 5 && theTile.mX <= 6 && theTile.mY >= 5 && theTile.mY <= 6) << theTile.mX << "," << theTile.mY;
  // Both edges belong to the area, so 5 to 6 on each axis makes four tiles. Shuffling n candidates
  // takes n - 1 draws.
  EXPECT_EQ(theDraws, 3);  // four candidates shuffled
  // An area on the map's outer ring has only tiles the placement refuses.
  theObject.mArea = AddBox(0, 3, 0, 4);
  EXPECT_EQ(PlaceSoldier(theObject, true, theDraws), (U2DPoint{-1, -1}));
  // The two tiles of the ring are still candidates and cost one draw; they are turned down only
  // when they are tried.
  EXPECT_EQ(theDraws, 1);
  // The arrival area is no map place: no tiles, no draws.
  theObject.mArea = 1;
  EXPECT_EQ(PlaceSoldier(theObject, true, theDraws), (U2DPoint{-1, -1}));
  EXPECT_EQ(theDraws, 0);
}

TEST_F(KDSMPlacementTest, OutsideTheAreaExactlyOrDrawnFirst) {
  int32_t theDraws = 0;
  // Everything but the rows 13 and 14 of the inner tiles is in the area.
  KDSMObject& theObject = Placing(KDSMObject::kMustNotHold, AddBox(-100, -100, 100, 12));
  // Without the retry flag only the exact walk runs. The area covers the rows up to 12, and the
  // inner tiles end at 14.
  U2DPoint theTile = PlaceSoldier(theObject, false, theDraws);
  EXPECT_TRUE(theTile.mY >= 13 && theTile.mY <= 14 && theTile.mX >= 1 && theTile.mX <= 14)
      << theTile.mX << "," << theTile.mY;
  // With the retry, 25 drawn tiles come first (two draws each), then the
  // exact walk when no drawn tile served.
  theTile = PlaceSoldier(theObject, true, theDraws);
  EXPECT_TRUE(theTile.mY >= 13 && theTile.mY <= 14) << theTile.mX << "," << theTile.mY;
  EXPECT_GE(theDraws, 50);
  // An area over the whole map leaves nothing: the 50 draws alone.
  theObject.mArea = AddBox(-100, -100, 100, 100);
  EXPECT_EQ(PlaceSoldier(theObject, true, theDraws), (U2DPoint{-1, -1}));
  EXPECT_EQ(theDraws, 50);
  // Without the retry there are no drawn tiles and nothing is left to shuffle, so the generator is
  // not used at all.
  EXPECT_EQ(PlaceSoldier(theObject, false, theDraws), (U2DPoint{-1, -1}));
  EXPECT_EQ(theDraws, 0);
}

TEST_F(KDSMPlacementTest, AFootprintNeedsItsFarCornerAmongTheCandidates) {
  mSoldier->mFootprintSize = 2;
  int32_t theDraws = 0;
  // Of the four tiles only (5, 5) has its far corner (6, 6) in the area.
  KDSMObject& theObject = Placing(KDSMObject::kMustHold, AddBox(5, 5, 6, 6));
  // The far corners of the other three tiles are (7, 6), (6, 7) and (7, 7), all outside the area.
  // The result is therefore the same in whatever order the shuffle puts them.
  EXPECT_EQ(PlaceSoldier(theObject, true, theDraws), (U2DPoint{5, 5}));
  // A column of two: the footprint would fit the map, but its far corner
  // lies outside the area.
  theObject.mArea = AddBox(5, 5, 5, 6);
  EXPECT_EQ(PlaceSoldier(theObject, true, theDraws), (U2DPoint{-1, -1}));
}

TEST_F(KDSMPlacementTest, AShoreClassNeedsDryGroundBeside) {
  const int32_t theSide = mMap->GetTilesPerSide();
  for (int32_t x = 0; x < theSide; ++x) {
    for (int32_t y = 0; y < theSide; ++y) SetTerrain(x, y, 1);
  }
  int32_t theDraws = 0;
  KDSMObject& theObject = Placing(KDSMObject::kMustHold, AddBox(5, 5, 7, 5));
  // Any of the three without the shore flag.
  U2DPoint theTile = PlaceSoldier(theObject, true, theDraws);
  EXPECT_TRUE(theTile.mY == 5 && theTile.mX >= 5 && theTile.mX <= 7) << theTile.mX;
  // Flag 44 marks the shore class. The whole map is water at this point, so none of the three
  // tiles that served before has dry ground beside it.
  mSoldier->mFlags.Set(44);
  EXPECT_EQ(PlaceSoldier(theObject, true, theDraws), (U2DPoint{-1, -1}));
  // Dry ground beside the third tile only (terrain 10 is water too).
  SetTerrain(4, 4, 10);
  // (8, 6) touches (7, 5) diagonally and is too far from (6, 5). The tile at (4, 4) touches (5,
  // 5), so that one would be accepted wrongly if terrain 10 counted as dry.
  SetTerrain(8, 6, 0);
  EXPECT_EQ(PlaceSoldier(theObject, true, theDraws), (U2DPoint{7, 5}));
}

TEST_F(KDSMPlacementTest, InTheAreaAndNearTheProximityObject) {
  KDComplexUnit* const theGuard = Add(mOther, 5, 5);
  auto theNear = std::make_unique<KDSMObject>(UWideString("near"));
  theNear->mUnitIds = {theGuard->mUnitID};
  mManager->mObjects.push_back(std::move(theNear));
  const int32_t theNearIndex = static_cast<int32_t>(mManager->mObjects.size()) - 1;
  // The area holds the guard's right side: of its eight neighbours five.
  KDSMObject& theObject = Placing(KDSMObject::kMustHold, AddBox(5, 3, 8, 8));
  theObject.mProximityMode = KDSMObject::kMustHold;
  theObject.mProximityObject = theNearIndex;
  theObject.mProximityRelation = KDSMObject::kAdjacent;
  const std::vector<U2DPoint> theAllowed{{5, 4}, {6, 4}, {6, 5}, {5, 6}, {6, 6}};
  for (int32_t i = 0; i < 20; ++i) {
    int32_t theDraws = 0;
    const U2DPoint theTile = PlaceSoldier(theObject, true, theDraws);
    EXPECT_NE(std::find(theAllowed.begin(), theAllowed.end(), theTile), theAllowed.end()) << theTile.mX << "," << theTile.mY;
    // Five candidates need four draws, so nearness is tested before the shuffle. Shuffling all 24
    // tiles of the area would take 23.
    EXPECT_EQ(theDraws, 4);
  }
  // Away from the guard: drawn tiles, none of them beside it.
  theObject.mAreaMode = KDSMObject::kOff;
  theObject.mProximityMode = KDSMObject::kMustNotHold;
  for (int32_t i = 0; i < 20; ++i) {
    int32_t theDraws = 0;
    const U2DPoint theTile = PlaceSoldier(theObject, true, theDraws);
    ASSERT_NE(theTile, (U2DPoint{-1, -1}));
    // The squared distance of a touching tile is 1 or 2, and 0 would be the guard's own tile. The
    // closest one allowed is two tiles away, with 4.
    EXPECT_GT((theTile.mX - 5) * (theTile.mX - 5) + (theTile.mY - 5) * (theTile.mY - 5), 2);
    // Most of the map would serve here, yet at least 50 draws are expected each time: the 25 tiles
    // are drawn in full even when an early one fits.
    EXPECT_GE(theDraws, 50);
  }
}

}  // namespace
