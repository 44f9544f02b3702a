// Object effects and object orders on units of a small map: the building
// heading, freezing an animated unit, turning, packing without packers, the
// routing of attribute changes (with owners and types from the file out of
// range), replacement only by the replacement kind, and orders dealt round
// robin over targets into one active group per owner.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/units/KDProductionFixture.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitTestSupport.h"

namespace kdsmeffectobjecttest {

// Each test builds real units on a small map, describes one scenario effect, hands it to the
// manager's ExecuteEffect and then reads back the state of the units, their groups or the
// animation entries. An effect names its units indirectly, by the index of an object in the
// manager's list, so the list has to be added before the effect that uses it runs. The manager,
// the random source and the player count are global state that the fixture installs and takes away
// around each test. The heading cases stand apart, as they call a plain function and need no
// world.
constexpr int32_t kEffectSoldierID = 40;
constexpr int32_t kEffectTowerID = 42;
constexpr float kQuarterTurn = 1.5707963f;

class KDSMEffectObjectTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSavedPlayers = gWorld.mNumberOfPlayers;
    // The old count was saved just above and is put back in TearDown, so a test may raise it
    // further without restoring it.
    gWorld.mNumberOfPlayers = 3;
    mRandom.SetSeed(7);
    // The seam holds a pointer to a member of this fixture, so TearDown has to clear it before the
    // fixture is destroyed.
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mManager = new KDScenarioManager();
    mManager->mReplaying = 0;
    // From here the world's slot owns the manager. mManager is only a shortcut to it and dangles
    // once TearDown resets the slot.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
    mSoldier = MakeClass(kEffectSoldierID, 5, "MaxVelocity = 2\n");
    // The tower is of the same kind 5 as the soldier, which the replacement test relies on, but it
    // is made without the soldier's speed setting.
    mTower = MakeClass(kEffectTowerID, 5);
    KDRegisterUnitClass(mSoldier);
    KDRegisterUnitClass(mTower);
  }
  // Takes things down in order of dependence: groups before the units they list, units before the
  // classes they point to, and the base fixture last.
  void TearDown() override {
    // Only these two players are emptied here. A test that gives units to another player has to
    // remove them itself, as the one for player sixteen does.
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      thePlayer->ReleaseActiveGroups();
      // The walk only schedules removals. The units go after the loop, so the link to the next one
      // can still be read at each step.
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        thePlayer->ScheduleUnitRemoval(theUnit, true);
      }
      thePlayer->RemoveScheduledUnits();
    }
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDReleaseUnitClass(kEffectSoldierID);
    KDReleaseUnitClass(kEffectTowerID);
    gSimulationSeam.mSynchronizedRandom = nullptr;
    gWorld.mNumberOfPlayers = mSavedPlayers;
    KDUnitMapFixture::TearDown();
  }
  // A null owner means mOwner and a null class means the soldier, so most tests pass only a tile.
  // The unit joins its player's list as well as the map, which is how TearDown finds it again.
  KDComplexUnit* Add(int32_t inX, int32_t inY, KDPlayer* inOwner = nullptr, KDUnitClass* inClass = nullptr) {
    KDPlayer* const theOwner = inOwner != nullptr ? inOwner : mOwner;
    KDComplexUnit* const theUnit =
        MakeUnit(inClass != nullptr ? inClass : mSoldier, static_cast<float>(inX), static_cast<float>(inY), theOwner);
    theOwner->AddUnit(theUnit, false);
    // Row 3 of the transformation holds the translation, so this sets the model's height to that
    // of the unit's position.
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    return theUnit;
  }
  /// An explicit list object of the units; its index.
  int32_t AddList(const std::vector<KDComplexUnit*>& inUnits) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("list"));
    theObject->mExplicit = 1;
    // The object stores unit numbers, not pointers, in the order given. The round robin test
    // depends on that order.
    for (const KDComplexUnit* theUnit : inUnits) theObject->mUnitIds.push_back(theUnit->mUnitID);
    mManager->mObjects.push_back(std::move(theObject));
    // Taken after the push, so a list that has grown to one entry gives index 0.
    return static_cast<int32_t>(mManager->mObjects.size()) - 1;
  }
  // Subtypes used below: 1 freezes and 2 unfreezes, 5 orders to an object and 6 to an area, 7
  // gives a command, 8 and 12 change attributes, 11 turns and 14 replaces. Fields a test does not
  // set keep the effect's own defaults.
  KDSMEffect Effect(int32_t inSubtype, int32_t inObject) {
    KDSMEffect theEffect(UWideString("e"), kkdsmeObject);
    theEffect.mObjectSubtype = inSubtype;
    theEffect.mObject = inObject;
    return theEffect;
  }
  void Run(KDSMEffect& ioEffect) { mManager->ExecuteEffect(ioEffect, 0); }
  /// The player's groups once the new ones joined and the disbanded left.
  static const std::vector<KDActiveGroup*>& Groups(KDPlayer& ioPlayer) {
    ioPlayer.DropEmptyActiveGroups();
    // This is the player's live list, not a copy, so the tests ask for it again after each run.
    return ioPlayer.mActiveGroups;
  }
  // Row 1 of the matrix is the facing (-sin h, cos h), so negating its first entry gives atan2(sin
  // h, cos h) = h. After a quarter turn the row is (-1, 0) and atan2(1, 0) gives 1.5708. The
  // result lies between minus and plus pi.
  static float Yaw(const KDComplexUnit& inUnit) {
    return std::atan2(-inUnit.mModelTransformation(1, 0), inUnit.mModelTransformation(1, 1));
  }

  URandom mRandom{kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 7};
  KDScenarioManager* mManager = nullptr;
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mTower = nullptr;
  uint32_t mSavedPlayers = 0;
};

struct HeadingCase {
  int32_t mX;
  int32_t mY;
  float mHeading;
};

class KDSMBuildingHeadingTest : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(KDSMBuildingHeadingTest, BuildingsFaceTheMapCentre) {
  const HeadingCase& c = GetParam();
  // On a map of 64 the centre is tile 32. Tile (10, 32) lies 22 tiles west of it and must face +x,
  // so -sin h = 1 and h is minus a quarter turn.
  const float theHeading = KDSMBuildingHeading(64, c.mX, c.mY);
  // The centre tile has no offset from the centre, the one case where a direction could come out
  // as zero divided by zero.
  EXPECT_FALSE(std::isnan(theHeading));
  // Headings are compared as plain numbers, not modulo a full turn: minus pi for the northern tile
  // would fail although it faces the same way.
  EXPECT_NEAR(theHeading, c.mHeading, 1e-5f);
}

// Heading h faces (-sin h, cos h): 0 faces +y.
INSTANTIATE_TEST_SUITE_P(Tiles, KDSMBuildingHeadingTest,
                         ::testing::Values(HeadingCase{32, 10, 0.0f},            // south of the centre
                                           HeadingCase{32, 50, 3.14159265f},     // north of it
                                           HeadingCase{10, 32, -kQuarterTurn},   // west: faces +x
                                           HeadingCase{50, 32, kQuarterTurn},    // east: faces -x
                                           HeadingCase{32, 32, 0.0f}));          // the centre tile itself

TEST_F(KDSMEffectObjectTest, FreezingAnAnimatedUnitFreezesItsAnimationEntryInstead) {
  KDComplexUnit* const theAnimated = Add(2, 2);
  KDComplexUnit* const thePlain = Add(3, 2);
  KDSMAnimationManager& theAnimations = *mManager->mAnimationManager;
  theAnimations.StartOnUnits({theAnimated->mUnitID}, UWideString(), {KDSMEAnimationData{1000.0f, 0, 0}});
  ASSERT_TRUE(theAnimations.IsAnimating(theAnimated->mUnitID));
  // Read after the animation has started, so the later comparison shows whether the freeze touched
  // the flag the animation is holding.
  const uint8_t theHeld = theAnimated->mIsDisabled;
  KDSMEffect e = Effect(1, AddList({theAnimated, thePlain}));
  Run(e);
  // The animation keeps the unit; it stays frozen when the animation ends.
  EXPECT_EQ(theAnimations.mUnits[theAnimated->mUnitID].mDisabledBefore, 1);
  EXPECT_EQ(theAnimated->mIsDisabled, theHeld);
  EXPECT_EQ(thePlain->mIsDisabled, 1);
  // Uses the same list again, so the unfreeze has to reach both the animation entry and the plain
  // unit's own flag.
  KDSMEffect u = Effect(2, e.mObject);
  Run(u);
  EXPECT_EQ(theAnimations.mUnits[theAnimated->mUnitID].mDisabledBefore, 0);
  EXPECT_EQ(thePlain->mIsDisabled, 0);
  theAnimations.Clear();
}

TEST_F(KDSMEffectObjectTest, FaceDirectionTurnsAQuarterAndLeavesAUnitAlreadyFacing) {
  KDComplexUnit* const theUnit = Add(4, 4);
  KDSMEffect e = Effect(11, AddList({theUnit}));
  e.mDestinationObject = 99;  // none: no target
  // The value is in degrees while the matrix is read in radians, so 90 must show up as 1.5708.
  e.mAttributeValue = 90;
  // The yaw is checked straight after the run with no simulation step between, so the turn has to
  // be complete at once.
  e.mImmediate = 1;
  Run(e);
  EXPECT_NEAR(Yaw(*theUnit), kQuarterTurn, 1e-4f);
  // The global switch must be on again once the effect has returned, or later unit events would
  // run under a changed setting.
  EXPECT_TRUE(gUnitEventEffects);
  // Within a degree of the heading already: the unit is left as it is.
  theUnit->mModelTransformation(3, 0) = 4.25f;
  e.mAttributeValue = 90;
  Run(e);
  // The shifted x is a marker: had the second run placed the unit anew, the offset would not have
  // survived.
  EXPECT_EQ(theUnit->mModelTransformation(3, 0), 4.25f);
}

TEST_F(KDSMEffectObjectTest, PackingWithoutAUnitThatCanPackChangesNothing) {
  KDComplexUnit* const theUnit = Add(5, 5);
  // Both commands act on the same unit in turn, so a change left behind by the first would also
  // show after the second.
  for (const int32_t theCommand : {11, 12}) {
    KDSMEffect e = Effect(7, AddList({theUnit}));
    e.mCommand = theCommand;
    Run(e);
    EXPECT_EQ(theUnit->mIsPacked, 0);
  }
}

TEST_F(KDSMEffectObjectTest, StopAndUnknownCommands) {
  KDComplexUnit* const theUnit = Add(6, 6);
  // Set beforehand so that the stop command has something to clear; otherwise the check below
  // would pass without it doing anything.
  theUnit->SetStateBit(11, true);
  KDSMEffect e = Effect(7, AddList({theUnit}));
  e.mCommand = 1;
  Run(e);
  EXPECT_EQ(theUnit->GetFrontGoal(0), nullptr);
  EXPECT_FALSE(theUnit->TestStateBit(11));
  // The stop has just cleared the bit, so it is set again to show that an unknown command leaves
  // it alone.
  theUnit->SetStateBit(11, true);
  e.mCommand = 13;
  Run(e);
  EXPECT_TRUE(theUnit->TestStateBit(11));
  // The explore command puts the unit in a group of its owner.
  e.mCommand = 0;
  Run(e);
  // An assertion that ends the test, because the next line reads the first group.
  ASSERT_EQ(Groups(*mOwner).size(), 1u);
  EXPECT_EQ(Groups(*mOwner)[0]->GetOrderAction(), kkdgoaFindUnexploredArea);
}

// Commands 5 to 10 give the units entries 0 to 5 of the unit-behaviour
// table; a unit whose type allows no behaviour keeps its own.
TEST_F(KDSMEffectObjectTest, StanceCommandsTakeTheFirstSixBehaviours) {
  // Nine records, more than the six the commands can reach, so entries 0 to 5 all exist.
  KDTestLoadTableText(kkdttUnitBehavior, "table = DBUnitBehavior\n[record]\n[record]\n[record]\n[record]\n[record]\n"
                                         "[record]\n[record]\n[record]\n[record]\n");
  KDComplexUnit* const theUnit = Add(7, 7);
  KDUnitBehavior* const theAllowed = KDUnitBehavior::Get(5);
  ASSERT_NE(theAllowed, nullptr);
  // Set on the class, which the units of that type share. Any entry will do to allow behaviours;
  // the commands are not limited to this one.
  theUnit->mUnitClass->mUnitBehavior = theAllowed;
  for (int32_t theCommand = 5; theCommand <= 10; ++theCommand) {
    KDSMEffect e = Effect(7, AddList({theUnit}));
    e.mCommand = theCommand;
    Run(e);
    // Command 5 gives entry 0 and command 10 gives entry 5, so the loop leaves the unit with entry
    // 5.
    EXPECT_EQ(theUnit->mBehavior, KDUnitBehavior::Get(theCommand - 5)) << theCommand;
  }
  // Makes the type one without behaviours for the last check, and also keeps the class from
  // pointing into the table once it is released.
  theUnit->mUnitClass->mUnitBehavior = nullptr;
  KDSMEffect e = Effect(7, AddList({theUnit}));
  // Command 6 would give entry 1. The unit still holds entry 5 from the loop, so a wrongly
  // accepted command would be seen.
  e.mCommand = 6;
  Run(e);
  EXPECT_EQ(theUnit->mBehavior, KDUnitBehavior::Get(5)) << "a type without behaviours";
  KDUnitBehavior::Release();
}

struct RoutingCase {
  const char* mName;
  // Codes up to 22 are sent with subtype 8 and higher ones with subtype 12.
  int32_t mAttribute;
  int32_t mUnit;  ///< -1 none, 1 the unit
  // Player numbers end at 16, so 17 is the first one out of range.
  int32_t mClassOwner;
  int32_t mUnitClass;
  bool mUnitChanged;
  bool mOtherChanged;  ///< a unit of the same owner and type outside the object
};

// The object fixture is already a gtest Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class KDSMAttributeRoutingTest : public KDSMEffectObjectTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(KDSMAttributeRoutingTest, CodesGoToUnitsOrTypeCopiesAndBadIndexesDoNothing) {
  const RoutingCase& c = GetParam();
  KDComplexUnit* const theUnit = Add(7, 7);
  // Same owner and type as the first unit but not in the list, so it changes only when the effect
  // writes to the copy of the type that both share.
  KDComplexUnit* const theOther = Add(9, 9);
  const int32_t theObject = AddList({theUnit});
  const int32_t theUnitBefore = KDSMObject::GetUnitAttribute(c.mAttribute, false, theUnit);
  const int32_t theOtherBefore = KDSMObject::GetUnitAttribute(c.mAttribute, false, theOther);
  KDSMEffect e = Effect(c.mAttribute > 22 ? 12 : 8, theObject);
  e.mAttribute = c.mAttribute;
  // The checks ask only whether a value changed, so 7 has to differ from what the units start
  // with.
  e.mAttributeValue = 7;
  e.mAttributeOperation = 0;
  // The unit's number is known only at run time, so a 1 in the case stands for it and other values
  // pass through unchanged.
  e.mUnit = c.mUnit == 1 ? static_cast<int32_t>(theUnit->mUnitID) : c.mUnit;
  e.mClassOwner = c.mClassOwner;
  e.mUnitClass = c.mUnitClass;
  Run(e);
  EXPECT_EQ(KDSMObject::GetUnitAttribute(c.mAttribute, false, theUnit) != theUnitBefore, c.mUnitChanged) << c.mName;
  EXPECT_EQ(KDSMObject::GetUnitAttribute(c.mAttribute, false, theOther) != theOtherBefore, c.mOtherChanged) << c.mName;
}

// Attribute 0 is a unit's own; 23 is read from its owner's copy of its type.
INSTANTIATE_TEST_SUITE_P(
    Routes, KDSMAttributeRoutingTest,
    ::testing::Values(RoutingCase{"unit code on the object's units", 0, -1, -1, 0, true, false},
                      RoutingCase{"type code by the object's pairs", 23, -1, -1, 0, true, true},
                      RoutingCase{"unit code on the named unit", 0, 1, -1, 40, true, false},
                      RoutingCase{"type code on the named owner's copy", 23, 1, 1, 40, true, true},
                      RoutingCase{"owner past the slots", 23, 1, 17, 40, false, false},
                      RoutingCase{"negative owner", 23, 1, -3, 40, false, false},
                      RoutingCase{"type past the class table", 23, 1, 1, 5000, false, false}),
    [](const auto& inInfo) {
      std::string theName = inInfo.param.mName;
      // Test names may hold only letters, digits and underscores, so "owner past the slots"
      // becomes "owner_past_the_slots". The cast is needed because isalnum is undefined for
      // negative characters.
      for (char& ch : theName) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return theName;
    });

TEST_F(KDSMEffectObjectTest, ReplacementNeedsTheReplacementKind) {
  KDComplexUnit* const theUnit = Add(8, 8);
  KDSMEffect e = Effect(14, AddList({theUnit}));
  e.mUnitClass = kEffectTowerID;  // kind 5: not a replacement type
  Run(e);
  // Three ways a wrong replacement could show: the unit removed, its class swapped, or its hit
  // points lost.
  EXPECT_TRUE(theUnit->mIsValid);
  EXPECT_EQ(theUnit->mUnitClass, mSoldier);
  EXPECT_GT(theUnit->mHitPoints, 0);
}

TEST_F(KDSMEffectObjectTest, OrdersAreDealtRoundRobinIntoGroupsOfTheirOwner) {
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t i = 0; i < 5; ++i) theUnits.push_back(Add(2 + i, 3));
  KDComplexUnit* const theFirstTarget = Add(10, 10, mEnemy);
  KDComplexUnit* const theSecondTarget = Add(12, 10, mEnemy);
  KDSMEffect e = Effect(5, AddList(theUnits));
  // With two targets, unit i goes to target i modulo 2: units 0, 2 and 4 to the first, 1 and 3 to
  // the second. Each target gets its own group.
  e.mDestinationObject = AddList({theFirstTarget, theSecondTarget});
  e.mOrder = 2;
  Run(e);
  ASSERT_EQ(Groups(*mOwner).size(), 2u);
  const std::vector<KDComplexUnit*> theFirst = Groups(*mOwner)[0]->GetMembers();
  const std::vector<KDComplexUnit*> theSecond = Groups(*mOwner)[1]->GetMembers();
  EXPECT_EQ(theFirst, (std::vector<KDComplexUnit*>{theUnits[0], theUnits[2], theUnits[4]}));
  EXPECT_EQ(theSecond, (std::vector<KDComplexUnit*>{theUnits[1], theUnits[3]}));
  EXPECT_EQ(Groups(*mOwner)[0]->GetOrderAction(), kkdgoaPrepareToMove);
  // The targets are only aimed at, so their owner must not receive a group.
  EXPECT_TRUE(Groups(*mEnemy).empty());
}

TEST_F(KDSMEffectObjectTest, AnOrderToAnObjectWithoutUnitsDoesNothing) {
  KDComplexUnit* const theUnit = Add(2, 2);
  KDSMEffect e = Effect(5, AddList({theUnit}));
  // The object exists but lists no units, unlike an index that names no object at all.
  e.mDestinationObject = AddList({});
  e.mOrder = 0;
  const int32_t theAction = theUnit->GetActionID();
  Run(e);
  EXPECT_TRUE(Groups(*mOwner).empty());
  EXPECT_EQ(theUnit->GetActionID(), theAction);
}

TEST_F(KDSMEffectObjectTest, AnOrderToAnAreaWithoutTilesGivesNoOrder) {
  KDComplexUnit* const theUnit = Add(2, 2);
  KDSMEffect e = Effect(6, AddList({theUnit}));
  e.mDestinationArea = 5;  // no such area
  // The same code forms groups in the round robin test, so an empty result here comes from the
  // area and not from the order.
  e.mOrder = 2;
  Run(e);
  EXPECT_TRUE(Groups(*mOwner).empty());
}

/// The calamities an order test needs: kind 5 aims at units, kind 6 at a
/// place, and technology 1601 grants kind 5 and 1602 kind 6.
class KDOrdersStandInCalamities : public KDCalamityServices {
 public:
  const KDCalamityClassInfo* GetCalamityClass(int32_t inType) override {
    // Kinds other than 5 and 6 have no class and give null.
    return inType == 5 ? &mUnitKind : inType == 6 ? &mPlaceKind : nullptr;
  }
  int32_t GetTechCalamityType(const KDPlayer&, int32_t inTechID) override {
    return inTechID == 1601 ? 5 : inTechID == 1602 ? 6 : 0;
  }
  int32_t GetCommandCalamity(int32_t) override { return 0; }
  // Every target is accepted, so whether a power is used depends on the effect's own choice of
  // kind, member and availability.
  bool CheckTarget(int32_t, KDComplexUnit&, int32_t, int32_t, KDUnit*) override { return true; }
  void PreCast(int32_t, KDComplexUnit&, int32_t, int32_t) override {}
  bool CastGlobal(int32_t, uint32_t, uint32_t) override { return false; }
  bool CastLocation(int32_t, uint32_t, const GE3DPoint&, uint32_t) override { return false; }
  // Like the other casts, it reports failure and does nothing. The test looks at the goals given
  // to the units, not at a power taking effect.
  bool CastUnit(int32_t, uint32_t, uint32_t, uint32_t) override { return false; }
  bool HasSharedMana(const KDPlayer&) override { return false; }
  KDCalamityClassInfo mUnitKind{0, 3, 5.0f, 0, 0, 1};
  KDCalamityClassInfo mPlaceKind{0, 2, 5.0f, 0, 0, 0};
};

// Codes 10 and up use the power of kind (code - 9): to an object only a kind
// that aims at units, cast by the members whose type offers an available
// power of that kind at the target's tile; to an area at the point.
TEST_F(KDSMEffectObjectTest, PowerCodesCastTheOwnersAvailablePowersOfTheirKind) {
  KDOrdersStandInCalamities theCalamities;
  // The global points at a local of this test, which is why it is set back to null at the end.
  gCalamityServices = &theCalamities;
  // A deque does not move its elements when it grows at the end, so the first record stays in
  // place when the second is added.
  std::deque<KDTechTreeNodeData> theData;
  KDTestGiveTree(mOwner);
  KDTestAddTechItem(theData, mOwner, 1601, 0, {0, 0, 0, 0, 0}, 0, 5);
  KDTestAddTechItem(theData, mOwner, 1602, 0, {0, 0, 0, 0, 0}, 0, 5);
  // Only the soldier class offers the two powers; the tower class gets none, which is what rules
  // out the second unit.
  mSoldier->mTechIDs = {1601, 1602};
  KDComplexUnit* const theCaster = Add(3, 3);
  KDComplexUnit* const theOther = Add(4, 3, nullptr, mTower);
  KDComplexUnit* const theFoe = Add(8, 9, mEnemy);
  // Null both when the unit has no goal and when its front goal is something other than a cast.
  auto CastOf = [](KDComplexUnit* inUnit) { return dynamic_cast<const KDUGCastCalamity*>(inUnit->GetFrontGoal(0)); };

  KDSMEffect e = Effect(5, AddList({theCaster, theOther}));
  e.mDestinationObject = AddList({theFoe});
  e.mOrder = 15;  // kind 6 aims at a place: nothing
  Run(e);
  EXPECT_EQ(CastOf(theCaster), nullptr);
  // 14 - 9 = 5, the kind that aims at units, which technology 1601 grants. The unit has no cast
  // yet, since code 15 gave it none.
  e.mOrder = 14;
  Run(e);
  ASSERT_NE(CastOf(theCaster), nullptr);
  EXPECT_EQ(CastOf(theCaster)->mTechID, 1601);
  EXPECT_EQ(CastOf(theCaster)->GetTargetUnit(), theFoe);
  EXPECT_EQ(CastOf(theCaster)->mTileX, theFoe->mTileX);
  EXPECT_EQ(CastOf(theOther), nullptr) << "its type offers no power";

  auto theArea = std::make_unique<KDSMArea>(UWideString("a"), 12, 12);
  // Both corners are tile 12 and count as inside, so the area is a single tile whose middle is
  // 12.5.
  theArea->SetRectangle(KDSMRectangle{12.0f, 12.0f, 12.0f, 12.0f});
  mManager->mAreas.push_back(std::move(theArea));
  KDSMEffect a = Effect(6, AddList({theCaster}));
  a.mDestinationArea = static_cast<int32_t>(mManager->mAreas.size()) - 1;
  // The code that did nothing to an object works here, because 15 - 9 = 6 is the kind that aims at
  // a place.
  a.mOrder = 15;
  Run(a);
  ASSERT_NE(CastOf(theCaster), nullptr);
  // The earlier cast on the enemy used 1601, so this number and the missing target unit show that
  // the front goal is a new one.
  EXPECT_EQ(CastOf(theCaster)->mTechID, 1602);
  EXPECT_EQ(CastOf(theCaster)->GetTargetUnit(), nullptr);
  EXPECT_EQ(CastOf(theCaster)->mPoint.x, 12.5f) << "the middle of the area's one tile";
  EXPECT_EQ(CastOf(theCaster)->mPoint.y, 12.5f);
  // A power the owner's tree does not offer yet is not used.
  mOwner->mTechTree->GetDatabaseRecord(1602)->mIsAvailable = 0;
  // Without this the cast from the run before would still be in front and hide that no new one was
  // given.
  theCaster->ClearGoals(0);
  Run(a);
  EXPECT_EQ(CastOf(theCaster), nullptr);
  // The goals go before the technologies and the tree that their casts refer to.
  for (KDComplexUnit* theUnit : {theCaster, theOther}) theUnit->ClearGoals(0);
  mSoldier->mTechIDs.clear();
  mOwner->mTechTree.reset();
  gCalamityServices = nullptr;
}

// Player numbers run from 0 to 16, so the orders keep one list for each of
// the seventeen: the last player's units are ordered like anyone's, to an
// object and to an area.
TEST_F(KDSMEffectObjectTest, TheUnitsOfPlayerSixteenAreOrderedIntoAGroupOfTheirOwn) {
  // Seventeen slots, so the last number is 16.
  constexpr uint32_t kLastPlayer = KDPlayer::kPlayerSlots - 1;
  auto* const theLast = new KDPlayer(kLastPlayer);
  theLast->mHasVision = 0;
  // Borrows the owner's copy of the soldier type instead of making one, so both players' soldiers
  // share its values in this test.
  theLast->mUnitClassUpgrades[kEffectSoldierID] = mOwner->GetClassUpgrade(kEffectSoldierID);
  theLast->mStance[mEnemy->GetNumber()] = 1;
  gWorld.mPlayers[kLastPlayer] = theLast;
  // The count has to reach past index 16 for the player to be among those in play; TearDown puts
  // the old one back.
  gWorld.mNumberOfPlayers = KDPlayer::kPlayerSlots;
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t i = 0; i < 2; ++i) theUnits.push_back(Add(2 + i, 3, theLast));
  KDComplexUnit* const theTarget = Add(10, 10, mEnemy);
  KDSMEffect e = Effect(5, AddList(theUnits));
  e.mDestinationObject = AddList({theTarget});
  e.mOrder = 2;
  Run(e);
  ASSERT_EQ(Groups(*theLast).size(), 1u);
  EXPECT_EQ(Groups(*theLast)[0]->GetMembers(), theUnits);
  EXPECT_EQ(Groups(*theLast)[0]->GetOrderAction(), kkdgoaPrepareToMove);
  // The orders must not land with another player when the owner has the highest number.
  EXPECT_TRUE(Groups(*mOwner).empty());
  // Starts the order to the area without groups, so the single group counted afterwards can only
  // come from that order.
  theLast->ReleaseActiveGroups();
  auto theArea = std::make_unique<KDSMArea>(UWideString("a"), 12, 12);
  theArea->SetRectangle(KDSMRectangle{13.0f, 11.0f, 13.0f, 11.0f});
  mManager->mAreas.push_back(std::move(theArea));
  KDSMEffect a = Effect(6, e.mObject);
  a.mDestinationArea = static_cast<int32_t>(mManager->mAreas.size()) - 1;
  a.mOrder = 2;
  Run(a);
  ASSERT_EQ(Groups(*theLast).size(), 1u);
  EXPECT_EQ(Groups(*theLast)[0]->GetMembers(), theUnits);
  theLast->ReleaseActiveGroups();
  // TearDown does not know this player, so its units are removed here, while the player and their
  // class still exist.
  for (RTSUnit* theUnit = theLast->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    theLast->ScheduleUnitRemoval(theUnit, true);
  }
  theLast->RemoveScheduledUnits();
  // The slot is emptied before the player is deleted, so the world never holds a pointer to a
  // deleted player.
  gWorld.mPlayers[kLastPlayer] = nullptr;
  delete theLast;
}

}  // namespace kdsmeffectobjecttest
