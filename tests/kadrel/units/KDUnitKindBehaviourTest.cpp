// The kinds' own behaviour: condition lookup through the kind tables, the
// idle-citizen count, the citizens' reached test, resource and storage
// searches, a sunk fishing boat, a building's next target beside a fallen
// one,
// land units in water, building yaws, heights and off-map creation, mines
// that run dry, the collapse of a destroyed building, and the simple units
// of scenery and resources; the shared script's watch on an enemy in sight.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDCCVolcano.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/physics/KDPMBuilding.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"

namespace {

// Each test starts a new game on a square map of 65 tiles, with the tile predicate false
// everywhere and a tick length of 100. Complex units come from MakeAt and simple ones from
// MakeSimple, which have separate release paths.
class KDUnitKindBehaviourTest : public KDScriptedGameFixture {
 protected:
  static constexpr int32_t kSide = 65;
  void SetUp() override {
    KDScriptedGameFixture::SetUp();
    StartGame(kSide, [](int32_t, int32_t) { return false; });
    gSimulationSeam.mTickLength = 100;
  }
  KDComplexUnit* MakeAt(KDUnitClass* inClass, float inX, float inY, KDPlayer* inOwner = nullptr) {
    return Make(inClass, GE3DPoint{inX, inY, 0.0f}, inOwner != nullptr ? inOwner : mOwner);
  }
  /// A simple unit made by its class; released with the game.
  KDUnit* MakeSimple(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    // The unit has no owner. It is recorded in mSimple only if creation succeeded, so TearDown
    // never meets a null there.
    KDUnit* theUnit = inClass->CreateUnitAtTile(nullptr, inX, inY, 0.0f);
    if (theUnit != nullptr) mSimple.push_back(theUnit);
    return theUnit;
  }
  // Simple units go before the base fixture's teardown, while their classes and tiles are still
  // there for RemoveFromTile.
  void TearDown() override {
    for (KDUnit* theUnit : mSimple) ReleaseSimple(theUnit);
    mSimple.clear();
    KDScriptedGameFixture::TearDown();
  }
  // The order matters: the unit leaves its tile while its class pointer can still be used, is
  // invalidated only if that has not happened yet, and gives up its reference last, since it may
  // not be touched after that.
  static void ReleaseSimple(KDUnit* inUnit) {
    if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->RemoveFromTile(inUnit);
    if (inUnit->mIsValid) inUnit->Invalidate();
    inUnit->Dereference();
  }
  /// The class runs the script text as its behaviour script.
  static void GiveScript(KDUnitClass* ioClass, const char* inEntry, const std::string& inText) {
    // The class keeps a pointer into this gUnitScripts entry, so the entry must stay in place for
    // as long as the class runs. The text is parsed and its table finished before the pointer is
    // handed over.
    KDUnitScriptEntry& theEntry = gUnitScripts[inEntry];
    theEntry.mClasses.push_back(ioClass);
    EXPECT_TRUE(KDParseUnitScriptText(inText, theEntry.mActions));
    KDFinishUnitActionTable(theEntry.mActions);
    ioClass->mBehaviorScript = &theEntry.mActions;
    KDFinishUnitScripts();
  }
  std::vector<KDUnit*> mSimple;
};

TEST_F(KDUnitKindBehaviourTest, AKindsOwnConditionHidesTheCommonOneEvenWhenItAnswersFalse) {
  // The building table answers "an enemy is spotted" only for a finished
  // building; the common table would search.
  ASSERT_NE(KDFindCommonCondition(5004), nullptr);
  // For these kinds the lookup must stop at the kind's own function. Falling through to the common
  // one would bring back the search that the own condition is there to prevent.
  for (int32_t theKind : {2, 19, 24, 25, 31}) {
    const KDUnitConditionFunction theOwn = KDGetKindConditionFunction(KDGetUnitLookupKind(theKind), 5004);
    EXPECT_NE(theOwn, KDFindCommonCondition(5004)) << theKind;
  }
  // Kinds 5 and 8 have no entry of their own for these ids, so the lookup returns the very same
  // function as the common table.
  EXPECT_EQ(KDGetKindConditionFunction(5, 5004), KDFindCommonCondition(5004));
  EXPECT_EQ(KDGetKindConditionFunction(8, 9006), KDFindCommonCondition(9006));
  KDUnitClass* theTower = MakeClass(300, 2);
  theTower->mFootprintSize = 1;
  KDComplexUnit* theSite = MakeAt(theTower, 10.0f, 10.0f);
  // An unfinished building makes the kind's condition answer false. That false is final; the
  // common condition is not asked afterwards.
  theSite->mIsComplete = 0;
  EXPECT_FALSE(KDGetKindConditionFunction(2, 5004)(theSite, nullptr));
  // The gate's table falls through to the building's.
  EXPECT_EQ(KDGetKindConditionFunction(25, 6000), KDGetKindConditionFunction(2, 6000));
  EXPECT_NE(KDGetKindConditionFunction(25, 17000), nullptr);
}

// One change of action and the difference it must make to the owner's idle count. An exempt class
// has flag 61 set and never moves the count.
struct IdleCitizenCase {
  const char* mName;
  int32_t mFrom;
  int32_t mTo;
  bool mExempt;
  int32_t mChange;
};

class KDIdleCitizenTest : public KDUnitKindBehaviourTest, public ::testing::WithParamInterface<IdleCitizenCase> {};

TEST_P(KDIdleCitizenTest, TheOwnersIdleCountFollowsTheCitizensActions) {
  const IdleCitizenCase& theCase = GetParam();
  KDUnitClass* theClass = MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"});
  if (theCase.mExempt) theClass->mFlags.Set(61);
  KDComplexUnit* theCitizen = MakeAt(theClass, 10.0f, 10.0f);
  const int32_t theBefore = mOwner->mIdleCitizenCount;
  // The hook is called directly with both action ids, without SetAction, so the count depends on
  // the pair passed in.
  theClass->OnActionChanged(theCitizen, theCase.mFrom, theCase.mTo);
  EXPECT_EQ(mOwner->mIdleCitizenCount - theBefore, theCase.mChange);
  // The unit's own change of action reports to its class.
  theCitizen->SetAction(kkdaidIdle);
  // Going to idle first changes nothing, because a new citizen already counts as idle; leaving for
  // 8000 then takes one off. The sum is -1, or 0 for an exempt class.
  theCitizen->SetAction(8000);
  EXPECT_EQ(mOwner->mIdleCitizenCount - theBefore, theCase.mChange - (theCase.mExempt ? 0 : 1));
}

// Actions 5000 and 4026 both count as idle, so a change between them gives 0. Entering either from
// 8000 gives +1, and leaving either for a working or moving action gives -1.
INSTANTIATE_TEST_SUITE_P(
    Actions, KDIdleCitizenTest,
    ::testing::Values(IdleCitizenCase{"IdleToWaiting", 5000, 4026, false, 0}, IdleCitizenCase{"IdleToMoving", 5000, 8000, false, -1},
                      IdleCitizenCase{"MovingToIdle", 8000, 5000, false, 1}, IdleCitizenCase{"MovingToWaiting", 8000, 4026, false, 1},
                      IdleCitizenCase{"WaitingToGathering", 4026, 4004, false, -1}, IdleCitizenCase{"ExemptToIdle", 8000, 5000, true, 0},
                      IdleCitizenCase{"ExemptFromIdle", 5000, 8000, true, 0}),
    [](const ::testing::TestParamInfo<IdleCitizenCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitKindBehaviourTest, ACitizenReachesItsWaypointWhenBlockedOrStillOrOnItsTile) {
  KDUnitClass* theClass = MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"});
  theClass->mExtent[0] = 0.5f;
  KDComplexUnit* theCitizen = MakeAt(theClass, 10.0f, 10.0f);
  struct Reach {
    const char* mName;
    int32_t mWaypoints;
    bool mBlocked;
    float mSpeed;
    float mWaypointX;
    bool mReached;
  };
  // A blocked citizen has arrived even at full speed and far from its waypoint. A nearly still one
  // has arrived if it has a waypoint at all. At the middle speed of 0.3 it takes both a second
  // waypoint and standing on the tile of the first; at 0.9 even that is not enough.
  const std::vector<Reach> theCases{{"blocked", 2, true, 1.0f, 20.0f, true},
                                    {"one waypoint, still", 1, false, 0.01f, 20.0f, true},
                                    {"one waypoint, moving", 1, false, 0.3f, 10.0f, false},
                                    {"no waypoint", 0, false, 0.01f, 20.0f, false},
                                    {"two waypoints, still", 2, false, 0.01f, 20.0f, true},
                                    {"two waypoints, slow on its tile", 2, false, 0.3f, 10.0f, true},
                                    {"two waypoints, slow elsewhere", 2, false, 0.3f, 20.0f, false},
                                    {"two waypoints, fast on its tile", 2, false, 0.9f, 10.0f, false}};
  for (const Reach& theCase : theCases) {
    // One citizen serves all the cases, so the waypoints of the previous case must go first.
    theCitizen->ClearWaypoints();
    for (int32_t i = 0; i < theCase.mWaypoints; ++i) {
      // Waypoints lie 5 tiles apart in x. With a start of 10 the first is on the citizen's own
      // tile, with 20 it is ten tiles away.
      theCitizen->AddWaypoint(GE3DPoint{theCase.mWaypointX + static_cast<float>(i) * 5.0f, 10.0f, 0.0f}, true);
    }
    // State 8 is the one the reached test takes as blocked; 0 clears what an earlier case left.
    theCitizen->mCollisionState = theCase.mBlocked ? 8 : 0;
    EXPECT_EQ(theClass->HasReachedWaypoint(theCitizen, theCase.mSpeed), theCase.mReached) << theCase.mName;
  }
}

TEST_F(KDUnitKindBehaviourTest, TheResourceSearchTakesTheNearestWithinFiveTimesTheSight) {
  auto* theCitizenClass = static_cast<KDUCBasicCitizen*>(MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"}));
  theCitizenClass->mLineOfSight = 2.0f;  // a search radius of 10 tiles
  // Trees a gather order can name stand as whole units; a deposit made as a
  // simple unit is scenery to the search.
  KDUnitClass* theTreeClass = MakeClass(50, 2, "ResourceType = 3\nResourceAmount = 100\n");
  theTreeClass->mFootprintSize = 1;
  KDUnitClass* theSceneryClass = MakeClass(51, 1, "ResourceType = 3\nResourceAmount = 100\n");
  theSceneryClass->mFootprintSize = 1;
  KDComplexUnit* theCitizen = MakeAt(theCitizenClass, 20.0f, 20.0f);
  // Units are queued when made, so the world is flushed before each search that has to see them.
  gWorld.FlushQueuedUnits();
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {}), nullptr) << "nothing on the map";
  KDUnit* theFar = MakeAt(theTreeClass, 20.0f, 32.0f);
  gWorld.FlushQueuedUnits();
  ASSERT_NE(theFar, nullptr);
  EXPECT_EQ(theFar->mResourceAmount, 100);
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {}), nullptr) << "12 tiles away";
  // Measured from (20, 20), this tree is 6 tiles off, a squared distance of 36, and the next one
  // is at 16 + 1 = 17. The simple unit at (18, 20) would beat both with 4 if the search counted
  // it.
  KDUnit* theNear = MakeAt(theTreeClass, 26.0f, 20.0f);
  KDUnit* theNearer = MakeAt(theTreeClass, 16.0f, 21.0f);
  ASSERT_NE(MakeSimple(theSceneryClass, 18, 20), nullptr);
  gWorld.FlushQueuedUnits();
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {}), theNearer);
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 1, {}), theNearer) << "any resource";
  // The last argument lists units to pass over. With the nearest tree excluded the search goes on
  // to the second nearest and does not give up.
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {theNearer}), theNear);
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 2, {}), nullptr) << "no gold";
  // The tree still stands on the map, but with nothing left in it the search must skip it.
  theNearer->mResourceAmount = 0;
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {}), theNear) << "an empty tree";
  // The working place is the free tile beside the tree nearest the citizen.
  const U2DPoint thePlace = KDUCBasicCitizen::FindWorkingPlace(*theCitizen, *theNear, false);
  EXPECT_EQ(thePlace.mX, 25);
  EXPECT_EQ(thePlace.mY, 20);
}

TEST_F(KDUnitKindBehaviourTest, AHunterKeepsToItsSightAroundAnAnimalAndFinishesAFallenOneFirst) {
  auto* theCitizenClass = static_cast<KDUCBasicCitizen*>(MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"}));
  theCitizenClass->mLineOfSight = 2.0f;  // 10 tiles round a tree or itself, 2 round an animal
  KDUnitClass* theAnimalClass = MakeClass(52, 2, "ResourceType = 4\nResourceAmount = 100\n");
  theAnimalClass->mFootprintSize = 1;
  theAnimalClass->mPlayerValues.mCategory = 17;
  KDUnitClass* theTreeClass = MakeClass(50, 2, "ResourceType = 3\nResourceAmount = 100\n");
  theTreeClass->mFootprintSize = 1;
  KDComplexUnit* theCitizen = MakeAt(theCitizenClass, 20.0f, 20.0f);
  KDUnit* theHunted = MakeAt(theAnimalClass, 20.0f, 21.0f);
  KDUnit* theTree = MakeAt(theTreeClass, 21.0f, 19.0f);
  KDUnit* theAnimal = MakeAt(theAnimalClass, 25.0f, 20.0f);
  gWorld.FlushQueuedUnits();
  ASSERT_NE(theAnimal, nullptr);
  // The second argument is the centre of the search and the type of that unit sets the radius.
  // From the citizen the other animal is 5 tiles off and within 10.
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 4, {theHunted}), theAnimal) << "round the citizen";
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theTree, 4, {theHunted}), theAnimal) << "round a tree";
  // The centre is now an animal, so the radius is the plain sight of 2 tiles, and the other
  // animal, 5 tiles away in x, falls outside it.
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theHunted, 4, {theHunted}), nullptr)
      << "round an animal only its sight";
  // A living animal nearer than a fallen one still gives way to the carcass.
  KDUnit* theFallen = MakeAt(theAnimalClass, 16.0f, 24.0f);
  gWorld.FlushQueuedUnits();
  ASSERT_NE(theFallen, nullptr);
  theAnimal->mHitPoints = 10;
  theFallen->mHitPoints = 10;
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 4, {theHunted}), theAnimal);
  theFallen->mHitPoints = 0;
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 4, {theHunted}), theFallen);
  // The preference for a carcass respects the exclusion list: with the fallen animal excluded the
  // answer returns to the living one.
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 4, {theHunted, theFallen}), theAnimal);
  // A tree that wins is never swapped for a carcass.
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 1, {theHunted}), theTree);
}

TEST_F(KDUnitKindBehaviourTest, ALandUnitInWaterStandsAtItsClassDepth) {
  // Two neighbouring tiles become water, and the wader is placed on the first of them. The second
  // unit of the same class stays on land for comparison.
  for (int32_t x = 30; x <= 31; ++x) mMap->GetTile(x, 30)->SetTerrainType(kRTSTerrainWater, x, 30, *mMap);
  KDUnitClass* theWader = MakeScriptedClass(120, 5, "Soldier", {"Common.tai", "Soldier.tai"});
  theWader->mDepth = -0.4f;
  KDComplexUnit* theInWater = MakeAt(theWader, 30.0f, 30.0f);
  KDComplexUnit* theOnLand = MakeAt(theWader, 20.0f, 20.0f);
  // In water the height comes from the class's mDepth and not from the ground, and the unit stands
  // level, with no pitch or roll. On land the same class follows the ground point.
  EXPECT_FLOAT_EQ(theInWater->GetPosition().z, -0.4f);
  EXPECT_FLOAT_EQ(theOnLand->GetPosition().z, gWorld.GetGroundPoint(GE3DPoint{20.0f, 20.0f, 0.0f}).z);
  const KDOrientation theOrientation = KDComplexUnit::GetOrientationOf(theInWater->mModelTransformation);
  EXPECT_FLOAT_EQ(theOrientation.mPitch, 0.0f);
  EXPECT_FLOAT_EQ(theOrientation.mRoll, 0.0f);
}

/// A gatherer whose tree was spent and left the world still steers by it:
/// it searches for the next tree around the spent one and keeps its flags.
/// Saved and loaded from 2.85 the goal holds a stand-in for the spent tree
/// and answers, dumps, sums and acts as the goal that was saved; an older
/// record drops the tree and the flags, and the goal searches around the
/// gatherer.
TEST_F(KDUnitKindBehaviourTest, AGatherGoalSavedWithASpentResourceGoesOnAsTheLiveGoal) {
  auto* theCitizenClass = static_cast<KDUCBasicCitizen*>(MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"}));
  theCitizenClass->mLineOfSight = 2.0f;  // a search radius of 10 tiles
  KDUnitClass* theTreeClass = MakeClass(50, 2, "ResourceType = 3\nResourceAmount = 100\n");
  theTreeClass->mFootprintSize = 1;
  // The class is registered so that the loaded goal's unit can end up with this same class object.
  // KDReleaseUnitClass(50) at the end of the test undoes it.
  ASSERT_TRUE(KDRegisterUnitClass(theTreeClass));
  KDComplexUnit* theCitizen = MakeAt(theCitizenClass, 20.0f, 20.0f);
  KDComplexUnit* theSpent = MakeAt(theTreeClass, 28.0f, 20.0f);
  // 5 tiles from the spent tree, 13 from the citizen: only a search around
  // the spent tree reaches it.
  KDComplexUnit* theNext = MakeAt(theTreeClass, 33.0f, 20.0f);
  gWorld.FlushQueuedUnits();
  ASSERT_NE(theSpent, nullptr);
  ASSERT_NE(theNext, nullptr);
  auto theLive = std::make_unique<KDUGGather>(theSpent, nullptr, 1, 0);
  theLive->mWaiting = 1;
  // Spent, the tree gave up its ground and left the world.
  theSpent->mResourceAmount = 0;
  theSpent->mHitPoints = 0;
  // The tree leaves its sector and tile before it is marked invalid. The flag is written directly,
  // without Invalidate, so the object stays usable for the comparisons and can be made valid again
  // at the end.
  theTreeClass->RemoveFromSector(theSpent);
  theTreeClass->RemoveFromTile(theSpent);
  theSpent->mIsValid = false;
  const auto theDump = [](const KDUnitGoal& inGoal) {
    FSMemoryFile theFile;
    EXPECT_EQ(inGoal.DumpOOSInformation(theFile), keseOK);
    return theFile.GetBytes();
  };
  // Collects the goal's answer to each id for the same citizen, so two goals can be compared in
  // one step. The tests are called without a null check, so the gather goal must answer each id
  // listed.
  const auto theConditions = [&](KDUnitGoal& inGoal) {
    std::vector<bool> theAnswers;
    for (int32_t theID : {4006, 4008, 4009, 4026, 4028, 4029, 4034, 4038, 4042, 5007, 5008, 5019, 8011}) {
      theAnswers.push_back(inGoal.GetConditionTest(theID)(theCitizen, &inGoal));
    }
    return theAnswers;
  };

  struct KDSpentCase {
    const char* mName;
    uint32_t mMinor;
    bool mKept;
    KDComplexUnit* mFound;
  };
  // In 2.83 the tree is lost, the search runs around the citizen, and the next tree is 13 tiles
  // away, beyond the radius of 10. In 2.85 it runs around the spent tree, where the next one is
  // only 5 tiles off.
  const KDSpentCase theCases[] = {{"2.83", 83, false, nullptr}, {"2.85", 85, true, theNext}};
  for (const KDSpentCase& theCase : theCases) {
    FSMemoryFile theFile;
    ASSERT_EQ(theLive->Persist(2, theCase.mMinor, theFile), keseOK) << theCase.mName;
    theFile.Rewind();
    std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtGather);
    ASSERT_EQ(theRead->Restore(2, theCase.mMinor, theFile), keseOK) << theCase.mName;
    // The read has to end exactly at the end of the record; bytes left over would shift whatever
    // follows it in a saved game.
    EXPECT_EQ(theFile.GetPosition(), theFile.GetLength()) << theCase.mName;
    // Written again before and after its links are made, the record is the same.
    FSMemoryFile theUnrepaired;
    // Before RepairPointers the goal has not yet linked its units, and it must still write the
    // same bytes from what it read.
    ASSERT_EQ(theRead->Persist(2, theCase.mMinor, theUnrepaired), keseOK);
    EXPECT_EQ(theUnrepaired.GetBytes(), theFile.GetBytes()) << theCase.mName;
    ASSERT_EQ(theRead->RepairPointers(2, theCase.mMinor), keseOK) << theCase.mName;
    FSMemoryFile theAgain;
    ASSERT_EQ(theRead->Persist(2, theCase.mMinor, theAgain), keseOK);
    EXPECT_EQ(theAgain.GetBytes(), theFile.GetBytes()) << theCase.mName;
    auto& theLoaded = dynamic_cast<KDUGGather&>(*theRead);
    EXPECT_EQ(theLoaded.mWaiting, theCase.mKept ? 1 : 0) << theCase.mName;
    if (theCase.mKept) {
      const KDComplexUnit* theStandIn = theLoaded.GetResource();
      ASSERT_NE(theStandIn, nullptr);
      // The goal holds a separate, invalid unit that carries the spent tree's id, class, owner,
      // tile and transformation. It must not be taken for a unit in the world.
      EXPECT_NE(theStandIn, theSpent);
      EXPECT_FALSE(theStandIn->mIsValid);
      EXPECT_EQ(theStandIn->mUnitID, theSpent->mUnitID);
      EXPECT_EQ(theStandIn->mUnitClass, theTreeClass);
      EXPECT_EQ(theStandIn->GetOwner(), theSpent->GetOwner());
      EXPECT_EQ(theStandIn->mTileX, theSpent->mTileX);
      EXPECT_EQ(theStandIn->mTileY, theSpent->mTileY);
      EXPECT_EQ(theStandIn->mModelTransformation, theSpent->mModelTransformation);
      // The checksum, dump and condition answers are compared before Update runs, because Update
      // replaces the resource and the two goals would then differ.
      EXPECT_EQ(theLoaded.GetChecksumValue(), theLive->GetChecksumValue());
      EXPECT_EQ(theDump(theLoaded), theDump(*theLive));
      EXPECT_EQ(theConditions(theLoaded), theConditions(*theLive));
    } else {
      EXPECT_EQ(theLoaded.GetResource(), nullptr) << theCase.mName;
    }
    // The action is written directly, so the class gets no report of a change through SetAction.
    // Update then acts on it and searches for the next tree.
    theCitizen->mActionID = 4006;  // FindNewResource
    theLoaded.Update(theCitizen);
    EXPECT_EQ(theLoaded.GetResource(), theCase.mFound) << theCase.mName;
  }
  theCitizen->mActionID = 4006;
  // The live goal is updated only after the loop, since each case compares with its state from
  // before the search.
  theLive->Update(theCitizen);
  EXPECT_EQ(theLive->GetResource(), theNext) << "the live goal";
  // The goal still refers to units, so it goes first. The tree is then made valid again before the
  // fixture releases it, and the class registration goes last.
  theLive.reset();
  theSpent->mIsValid = true;
  KDReleaseUnitClass(50);
}

/// A spent resource's record that cannot be read whole, or names a resource
/// in the world as well, is refused.
TEST_F(KDUnitKindBehaviourTest, ABrokenSpentResourceRecordIsRefused) {
  KDUnitClass* theTreeClass = MakeClass(50, 2, "ResourceType = 3\nResourceAmount = 100\n");
  KDComplexUnit* theSpent = MakeAt(theTreeClass, 28.0f, 20.0f);
  gWorld.FlushQueuedUnits();
  ASSERT_NE(theSpent, nullptr);
  auto theLive = std::make_unique<KDUGGather>(theSpent, nullptr, 1, 0);
  // An invalid resource is enough for the 2.85 record to carry the spent unit. The flag is set
  // back once the record is written and the goal is gone.
  theSpent->mIsValid = false;
  FSMemoryFile theFile;
  ASSERT_EQ(theLive->Persist(2, 85, theFile), keseOK);
  theLive.reset();
  theSpent->mIsValid = true;
  const std::vector<unsigned char> theBytes = theFile.GetBytes();
  // Every cut short of the end fails.
  for (size_t theLength = theBytes.size() - 104; theLength < theBytes.size(); ++theLength) {
    FSMemoryFile theCut;
    ASSERT_EQ(theCut.Write(theBytes.data(), static_cast<uint32_t>(theLength)), keseOK);
    theCut.Rewind();
    std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtGather);
    EXPECT_NE(theRead->Restore(2, 85, theCut), keseOK) << theLength;
  }
  // The held byte other than 0 or 1, and a resource id beside the record.
  struct KDBrokenCase {
    const char* mName;
    size_t mAt;
    unsigned char mValue;
  };
  // Both offsets are counted back from the end, field by field. The held byte is at 1 + 20 + 12 +
  // 4 + 64 + 12 + 1 = 114 bytes before the end, and the resource id starts another 35 bytes
  // earlier. A change to the record's layout has to be followed here.
  const size_t theHeldAt = theBytes.size() - 1 - 4 * 5 - 12 - 4 - 64 - 4 * 3 - 1;
  const size_t theResourceIDAt = theHeldAt - 1 - 12 - 1 - 12 - 1 - 4 - 4;
  const KDBrokenCase theCases[] = {{"held 2", theHeldAt, 2}, {"a resource id too", theResourceIDAt, 7}};
  for (const KDBrokenCase& theCase : theCases) {
    std::vector<unsigned char> theChanged = theBytes;
    // Checks that the offsets still hit the intended bytes before changing them: 1 for the held
    // flag and 0xFF for the first byte of an absent resource id. Without it a shifted layout could
    // make the test pass for another reason.
    ASSERT_EQ(theChanged[theCase.mAt], theCase.mAt == theHeldAt ? 1 : 0xFF) << theCase.mName;
    theChanged[theCase.mAt] = theCase.mValue;
    FSMemoryFile theBroken;
    ASSERT_EQ(theBroken.Write(theChanged.data(), static_cast<uint32_t>(theChanged.size())), keseOK);
    theBroken.Rewind();
    std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtGather);
    // The length is unchanged, so the read does not run out of bytes; the refusal must come from
    // the values and be reported as corrupt data.
    EXPECT_EQ(theRead->Restore(2, 85, theBroken), keseCorruptData) << theCase.mName;
  }
}

TEST_F(KDUnitKindBehaviourTest, BuildingsTurnToTheNearestQuarterTurn) {
  KDUnitClass* theHouse = MakeClass(300, 2);
  KDUnitClass* theWall = MakeClass(301, 2);
  // With flag 26 set the class ignores the yaw asked for, and each case below gives 0.
  theWall->mFlags.Set(26);
  struct Snap {
    float mYaw;
    float mSnapped;
  };
  const float kPi = 3.1415927f;
  // An exact half goes to the lower quarter turn: pi/4 gives 0, while the slightly larger
  // 0.7853983 gives pi/2. On the negative side -pi/4 gives -pi/2. The lower neighbour of -3pi/4 is
  // -pi, which is returned as pi.
  for (const Snap& theCase : {Snap{0.3f, 0.0f}, Snap{kPi / 4.0f, 0.0f}, Snap{0.7853983f, kPi / 2.0f},
                              Snap{3.0f * kPi / 4.0f, kPi / 2.0f}, Snap{2.3561947f, kPi}, Snap{-kPi / 4.0f, -kPi / 2.0f},
                              Snap{-0.7853981f, 0.0f}, Snap{-3.0f * kPi / 4.0f, kPi}, Snap{-2.3561943f, -kPi / 2.0f}}) {
    float theYaw = theCase.mYaw;
    theHouse->SnapPlacementYaw(theYaw);
    EXPECT_FLOAT_EQ(theYaw, theCase.mSnapped) << theCase.mYaw;
    // SnapPlacementYaw changes its argument, so the yaw is set again before the second class is
    // asked.
    theYaw = theCase.mYaw;
    theWall->SnapPlacementYaw(theYaw);
    EXPECT_FLOAT_EQ(theYaw, 0.0f) << theCase.mYaw;
  }
}

TEST_F(KDUnitKindBehaviourTest, ABuildingStandsJustAboveTheGroundOrOffTheMap) {
  KDUnitClass* theHouse = MakeClass(300, 2);
  theHouse->mFootprintSize = 2;
  // One raised point within the footprint keeps the ground there from being flat, so the expected
  // height really depends on the mesh.
  mMap->GetTerrainMesh().SetZ(12, 12, 1.0f);
  // The x of 75 lies beyond the map's 65 tiles. Creation still succeeds and puts the unit at
  // -10000 on both axes, so callers must not take a unit returned here as proof of a place on the
  // map.
  KDUnit* theOff = theHouse->CreateUnitAtTile(mOwner, kSide + 10, 5, 0.0f);
  ASSERT_NE(theOff, nullptr);
  mUnits.push_back(theOff->mComplexUnit);
  EXPECT_EQ(theOff->GetPosition().x, -10000.0f);
  EXPECT_EQ(theOff->GetPosition().y, -10000.0f);
  KDUnit* theHouseUnit = theHouse->CreateUnitAtTile(mOwner, 10, 10, 0.0f);
  mUnits.push_back(theHouseUnit->mComplexUnit);
  gWorld.FlushQueuedUnits();
  float theX = 0.0f, theY = 0.0f;
  theHouse->GetTileCenter(10, 10, theX, theY);
  // The height is sampled at the centre of the whole footprint, and 0.01 is added to it.
  EXPECT_FLOAT_EQ(theHouseUnit->GetPosition().z, mMap->GetTerrainMesh().GetMeshZ(theX, theY) + 0.01f);
  // The footprint's four tiles list the building: the corner tile is its
  // own, the tile of its centre.
  ASSERT_EQ(theHouseUnit->mTileX, 11);
  for (const auto& [x, y] : {std::pair{11, 11}, std::pair{12, 11}, std::pair{11, 12}, std::pair{12, 12}}) {
    std::vector<KDUnit*> theUnits;
    KDCollectUnitsOnTile(x, y, theUnits, true);
    EXPECT_EQ(std::count(theUnits.begin(), theUnits.end(), theHouseUnit), 1) << x << ", " << y;
  }
  // Removal has to clear the whole footprint. The check looks at the far corner (12, 12), since
  // the building's own tile is (11, 11).
  theHouse->RemoveFromTile(theHouseUnit);
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(12, 12, theUnits, true);
  EXPECT_EQ(std::count(theUnits.begin(), theUnits.end(), theHouseUnit), 0);
}

TEST_F(KDUnitKindBehaviourTest, AMineThatRunsDryHandsOverItsLoad) {
  KDUnitClass* theDeposit = MakeClass(60, 1, "ResourceType = 4\nResourceAmount = 3\n");
  theDeposit->mFootprintSize = 1;
  KDUnitClass* theMineClass = MakeClass(264, 24);
  theMineClass->mFootprintSize = 2;
  // The capacity of 10 is more than the 3 units in the deposit, so the mine runs dry with a
  // partial load, and a full load cannot be what triggers the hand-over.
  theMineClass->mResourceCarryCapacity = 10;
  GiveScript(theMineClass, "Mine", "GatherResource\n{\n    ResourceDepleted true(Idle)\n}\n\nIdle\n{\n    ResourceDepleted true(Idle)\n}\n");
  // The vein is made and flushed before the mine, because the mine looks for its resource when it
  // is created. At (21, 21) it lies under the mine's two-tile footprint.
  KDUnit* theVein = MakeSimple(theDeposit, 21, 21);
  gWorld.FlushQueuedUnits();
  KDUnit* theMineUnit = theMineClass->CreateUnitAtTile(mOwner, 20, 20, 0.0f);
  KDComplexUnit* theMine = theMineUnit->mComplexUnit;
  mUnits.push_back(theMine);
  ASSERT_EQ(theMine->mMinedResource, theVein);
  mOwner->GetClassUpgrade(264)->mRates[2] = 100;
  const int32_t theBefore = mOwner->GetResourceAmount(4);
  const KDUnitConditionFunction theDepleted = theMineClass->GetConditionFunction(4008);
  theMineClass->OnMiningTick(theMine);
  // One mining tick is not enough to empty the vein, so the condition still answers false and the
  // load stays where it is.
  EXPECT_FALSE(theDepleted(theMine, nullptr));
  for (int32_t i = 0; i < 10; ++i) theMineClass->UpdateUnit(theMine);
  EXPECT_EQ(theVein->mResourceAmount, 0);
  EXPECT_EQ(theMine->mCarriedAmount, 3);
  // Ten updates have moved all 3 units into the mine, but the owner has received nothing yet.
  EXPECT_EQ(mOwner->GetResourceAmount(4), theBefore);
  // Asking this condition has an effect: when it finds the resource spent it gives the carried 3
  // to the owner and sets the load to 0. The checks on the load must therefore come before this
  // call.
  EXPECT_TRUE(theDepleted(theMine, nullptr));
  EXPECT_EQ(theMine->mCarriedAmount, 0);
  EXPECT_EQ(mOwner->GetResourceAmount(4), theBefore + 3);
}

TEST_F(KDUnitKindBehaviourTest, ACollapsingBuildingShakesALittleAndNeverLeavesItsTile) {
  KDUnitClass* theHouse = MakeClass(300, 2);
  theHouse->mFootprintSize = 1;
  // At 10.45 the ruin stands 0.05 from the rounding edge at 10.5. With shakes of up to 0.005 a run
  // of ten steps one way could cross it, so 500 steps put the limit to the test.
  KDComplexUnit* theRuin = MakeAt(theHouse, 10.45f, 10.45f);
  theRuin->mModelScale = 1.0f;
  KDPMBuilding theModel;
  GE3DPoint theLast = theRuin->GetPosition();
  const int32_t theTileX = KDRoundHalfUp(theLast.x), theTileY = KDRoundHalfUp(theLast.y);
  for (int32_t i = 0; i < 500; ++i) {
    // Each step may shift x and y slightly but must always lower z, and the rounded position has
    // to stay on the starting tile.
    theModel.DeathStep(theRuin);
    const GE3DPoint theNow = theRuin->GetPosition();
    EXPECT_LE(std::fabs(theNow.x - theLast.x), 0.005f) << i;
    EXPECT_LE(std::fabs(theNow.y - theLast.y), 0.005f) << i;
    EXPECT_LT(theNow.z, theLast.z) << "it sinks";
    EXPECT_EQ(KDRoundHalfUp(theNow.x), theTileX) << i;
    EXPECT_EQ(KDRoundHalfUp(theNow.y), theTileY) << i;
    theLast = theNow;
  }
}

TEST_F(KDUnitKindBehaviourTest, SceneryAndResourcesAreSimpleUnitsOnTheirFootprint) {
  KDUnitClass* theRock = MakeClass(70, 0);
  theRock->mFootprintSize = 2;
  KDUnit* theUnit = MakeSimple(theRock, 40, 40);
  ASSERT_NE(theUnit, nullptr);
  // Kinds 0 and 1 make plain units with no complex part, so code that reads mComplexUnit must
  // expect null for them.
  EXPECT_EQ(theUnit->mComplexUnit, nullptr);
  EXPECT_GT(theUnit->mHitPoints, 0);
  EXPECT_FALSE(theRock->CanBeConverted(theUnit));
  gWorld.FlushQueuedUnits();
  // With a footprint of 2 the rock made at tile 40 covers 41 and 42. Two opposite corners are
  // checked, and a count of 1 also rules out a double entry.
  for (const auto& [x, y] : {std::pair{41, 41}, std::pair{42, 42}}) {
    std::vector<KDUnit*> theUnits;
    KDCollectUnitsOnTile(x, y, theUnits, true);
    EXPECT_EQ(std::count(theUnits.begin(), theUnits.end(), theUnit), 1) << x << ", " << y;
  }
  EXPECT_EQ(MakeClass(71, 1)->GetTargetCategory(), 2);
}

TEST_F(KDUnitKindBehaviourTest, TheIdleCountIsTakenAgainFromTheCitizensActions) {
  KDUnitClass* theClass = MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"});
  KDUnitClass* theExempt = MakeScriptedClass(201, 6, "Citizen", {"Common.tai", "Citizen.tai"});
  theExempt->mFlags.Set(61);
  for (const auto& [theCitizenClass, theAction] : {std::pair{theClass, 5000}, std::pair{theClass, 4026}, std::pair{theClass, 4004},
                                                   std::pair{theExempt, 5000}}) {
    // The actions are written directly, without SetAction, so the running idle count is not told.
    // Only a recount that reads the actions themselves can give the right number.
    MakeAt(theCitizenClass, 10.0f, 10.0f)->mActionID = theAction;
  }
  // A dead citizen no longer counts.
  KDComplexUnit* theDead = MakeAt(theClass, 12.0f, 10.0f);
  // The citizen is killed after the owner's update, so the count itself has to leave it out.
  mOwner->Update(false, true);
  theDead->mActionID = 5000;
  theDead->mHitPoints = 0;
  // The citizens of the plain class at 5000 and 4026 count. The one at 4004 is working, the exempt
  // one is ignored and the dead one is left out, which makes 2.
  EXPECT_EQ(KDCountIdleCitizens(*mOwner), 2);
  EXPECT_EQ(KDCountIdleCitizens(*mEnemy), 0);
}

/// A unit running only the shared script keeps watch while an enemy it could
/// hurt stands within its sight, and rests once none does; the sample
/// citizens and buildings stay at rest.
TEST_F(KDUnitKindBehaviourTest, TheSharedScriptWatchesAnEnemyInSightAndRestsOnceItIsGone) {
  constexpr int32_t kLookForEnemies = 2015;
  KDUnitClass* theWatcherClass = MakeScriptedClass(330, 5, "Watcher", {"Common.tai"});
  // The back of mUpgrades belongs to the class just made, so the sight has to be set before
  // another class is created.
  mUpgrades.back()->mLineOfSight = 6.0f;
  KDUnitClass* theCitizenClass = MakeScriptedClass(331, 6, "Citizen", {"Common.tai", "Citizen.tai"});
  mUpgrades.back()->mLineOfSight = 6.0f;
  KDUnitClass* theEnemyClass = MakeClass(332, 5);
  mOwner->mStance[mEnemy->GetNumber()] = 1;
  mOwner->mHasVision = 0;  // no fog: what stands within sight is seen
  KDComplexUnit* theWatcher = MakeAt(theWatcherClass, 10.0f, 10.0f);
  KDComplexUnit* theCitizen = MakeAt(theCitizenClass, 10.0f, 12.0f);
  // The enemy is 4 tiles from the watcher and about 4.5 from the citizen, both within the sight of
  // 6. The citizen therefore stays idle because of its own script and not for lack of an enemy in
  // view.
  KDComplexUnit* theEnemy = MakeAt(theEnemyClass, 14.0f, 10.0f, mEnemy);
  gWorld.FlushQueuedUnits();
  ASSERT_TRUE(TickUntil([&] { return theWatcher->mActionID == kLookForEnemies; }, 20));
  EXPECT_EQ(theCitizen->mActionID, kkdaidIdle);
  // One hit point left does not count as an enemy to watch.
  theEnemy->mHitPoints = 1;
  ASSERT_TRUE(TickUntil([&] { return theWatcher->mActionID == kkdaidIdle; }, 20));
  // The same enemy becomes worth watching again once its hit points rise, which shows that going
  // to rest does not end the watch for good.
  theEnemy->mHitPoints = 10;
  ASSERT_TRUE(TickUntil([&] { return theWatcher->mActionID == kLookForEnemies; }, 20));
  EXPECT_EQ(theCitizen->mActionID, kkdaidIdle);
}

TEST_F(KDUnitKindBehaviourTest, ALoadWithoutAnOrderGoesToTheNearestStorageThatTakesIt) {
  KDUnitClass* theClass = MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"});
  theClass->mLineOfSight = 4.0f;  // storages within 20 tiles
  KDUnitClass* theWoodStore = MakeClass(310, 2, "ResourceType = 3\n");
  KDUnitClass* theGoldStore = MakeClass(311, 2, "ResourceType = 4\n");
  for (KDUnitClass* theStore : {theWoodStore, theGoldStore}) theStore->mFootprintSize = 1;
  MakeAt(theGoldStore, 12.0f, 10.0f);  // nearest, but takes no wood
  KDComplexUnit* theWood = MakeAt(theWoodStore, 16.0f, 10.0f);
  // Seen from x = 39, the two wood stores are 23 and 21 tiles away, both beyond the reach of 20.
  // Action 4007 ignores that limit and takes the nearer one, at 60.
  KDComplexUnit* theFarWood = MakeAt(theWoodStore, 60.0f, 10.0f);
  gWorld.FlushQueuedUnits();
  mOwner->Update(false, true);
  struct StorageCase {
    const char* mName;
    int32_t mAction;
    int32_t mCarried;
    float mCitizenX;
    KDComplexUnit* mStorage;
  };
  const std::vector<StorageCase> theCases{{"near wood", 4021, 5, 10.0f, theWood},
                                          {"nothing carried", 4021, 0, 10.0f, nullptr},
                                          {"none within reach", 4021, 5, 39.0f, nullptr},
                                          {"a new one, however far", 4007, 5, 39.0f, theFarWood}};
  for (const StorageCase& theCase : theCases) {
    // A new citizen is made for each case, so a goal given in one case cannot be taken for the
    // result of the next.
    KDComplexUnit* theCitizen = MakeAt(theClass, theCase.mCitizenX, 10.0f);
    theCitizen->mCarriedResourceType = 3;
    theCitizen->mCarriedAmount = theCase.mCarried;
    theCitizen->SetAction(theCase.mAction);
    // SetAction only selects the action; the dispatch carries it out and leaves the storage in a
    // gather goal. Without such a goal the cast gives null, which matches the cases that expect no
    // storage.
    theClass->DispatchAction(theCitizen);
    const auto* theGoal = dynamic_cast<const KDUGGather*>(theCitizen->mCurrentGoal);
    EXPECT_EQ(theGoal != nullptr ? theGoal->GetStorage() : nullptr, theCase.mStorage) << theCase.mName;
    if (theGoal != nullptr) EXPECT_EQ(theGoal->GetResource(), nullptr) << theCase.mName;
  }
}

TEST_F(KDUnitKindBehaviourTest, AFishingBoatHasSunkAQuarterOfItsSizeBelowItsTilesGround) {
  KDUnitClass* theBoat = MakeClass(220, 22);
  theBoat->mExtent[0] = 1.0f;
  theBoat->mExtent[1] = 2.0f;
  theBoat->mExtent[2] = 1.0f;
  KDComplexUnit* theUnit = MakeAt(theBoat, 20.0f, 20.0f);
  theUnit->mModelScale = 1.0f;
  const KDUnitConditionFunction theSunk = theBoat->GetConditionFunction(6000);
  ASSERT_NE(theSunk, nullptr);
  // The qualified call goes past the virtual override to the base class's lookup, so the
  // inequality shows that the boat answers 6000 with a test of its own.
  EXPECT_NE(theSunk, theBoat->KDUnitClass::GetConditionFunction(6000));
  const float theGround = gWorld.GetGroundPoint(GE3DPoint{20.0f, 20.0f, 0.0f}).z;
  // The box's top is its base + 1; sunk once it is more than 0.5 below the ground.
  for (const auto& [theBase, theAnswer] : {std::pair{-1.0f, false}, std::pair{-1.49f, false}, std::pair{-1.51f, true}}) {
    const GE3DPoint theAt = theUnit->GetPosition();
    theUnit->SetPosition(GE3DPoint{theAt.x, theAt.y, theGround + theBase}, true);
    EXPECT_EQ(theSunk(theUnit, nullptr), theAnswer) << theBase;
  }
}

TEST_F(KDUnitKindBehaviourTest, ABuildingWhoseTargetFellTurnsToTheNearestEnemyBuildingBesideIt) {
  KDUnitClass* theTowerClass = MakeClass(300, 2);
  theTowerClass->mFootprintSize = 1;
  // The script needs just these two actions: the search leads to an attack when a target is found,
  // and an attack on a destroyed unit leads back to the search.
  GiveScript(theTowerClass, "Tower",
             "SearchForSecondaryTarget\n{\n    SecondaryTargetFound true(AttackEnemyUnit)\n}\n\n"
             "AttackEnemyUnit\n{\n    UnitDestroyed true(SearchForSecondaryTarget)\n}\n");
  KDUnitClass* theHouse = MakeClass(301, 2);
  theHouse->mFootprintSize = 1;
  KDUnitClass* theWalker = MakeScriptedClass(120, 5, "Soldier", {"Common.tai", "Soldier.tai"});
  mOwner->mStance[mEnemy->GetNumber()] = 1;
  KDComplexUnit* theTower = MakeAt(theTowerClass, 10.0f, 20.0f);
  KDComplexUnit* theFallen = MakeAt(theHouse, 20.0f, 20.0f, mEnemy);
  MakeAt(theHouse, 21.0f, 20.0f);          // the tower's own side's, one ring out
  MakeAt(theWalker, 20.0f, 21.0f, mEnemy);  // not a building
  // This house is two rings from the fallen one. The nearer units, one ring out, do not qualify:
  // one is on the tower's side and the other is no building.
  KDComplexUnit* theSecond = MakeAt(theHouse, 20.0f, 18.0f, mEnemy);
  KDComplexUnit* theThird = MakeAt(theHouse, 23.0f, 21.0f, mEnemy);
  MakeAt(theHouse, 44.0f, 21.0f, mEnemy);  // over twenty rings from each
  gWorld.FlushQueuedUnits();
  theTower->AddGoal(std::make_unique<KDUGAttackUnit>(theTower, theFallen, 0), 0);
  ASSERT_NE(theTower->mCurrentGoal, nullptr);
  const KDUnitConditionFunction theFound = theTowerClass->GetConditionFunction(1004);
  // Each round brings down the present target and searches around it. The second house is found
  // first and then the third, three rings from the second; the first ruin is nearer but has no hit
  // points left. From the third the last house is 21 rings away, so nothing is found.
  for (KDComplexUnit* theNext : {theSecond, theThird, static_cast<KDComplexUnit*>(nullptr)}) {
    KDUnit* const theOld = theTower->mCurrentGoal->GetTargetUnit();
    theOld->mHitPoints = 0;
    theTower->SetAction(1017);
    theTowerClass->DispatchAction(theTower);
    ASSERT_NE(theTower->mCurrentGoal, nullptr);
    // When nothing is found the goal keeps its fallen target and the condition answers false, so a
    // caller must ask the condition and not look for a null goal.
    EXPECT_EQ(theTower->mCurrentGoal->GetTargetUnit(), theNext != nullptr ? theNext : theOld);
    EXPECT_EQ(theFound(theTower, nullptr), theNext != nullptr);
  }
}

}  // namespace
namespace {

TEST_F(KDUnitKindBehaviourTest, ABuildingFiresAtAVolcanoPointOnlyWhenThePowerIsThere) {
  KDUnitClass* theTowerClass = MakeClass(300, 2);
  theTowerClass->mFootprintSize = 1;
  KDComplexUnit* theTower = MakeAt(theTowerClass, 20.0f, 20.0f);
  const KDUnitConditionFunction theChoose = theTowerClass->GetConditionFunction(2030);
  ASSERT_NE(theChoose, nullptr);
  // Without the power's class the answer is still yes, and nothing is aimed at.
  EXPECT_TRUE(theChoose(theTower, nullptr));
  EXPECT_EQ(theTower->mCurrentGoal, nullptr);
  auto theVolcano = std::make_unique<KDCCVolcano>();
  theVolcano->mType = kkdctVolcano;
  theVolcano->mInnerRadius = 2.0f;
  theVolcano->mOuterRadius = 5.0f;
  KDCalamityManager::Instance().SetCalamityClass(std::move(theVolcano));
  EXPECT_TRUE(theChoose(theTower, nullptr));
  // The class is taken out of the shared manager before the checks, so a failed assertion cannot
  // leave it behind for later tests. The goal made from it stays usable.
  KDCalamityManager::Instance().DeleteClasses();
  const auto* theGoal = dynamic_cast<const KDUGAttackGround*>(theTower->mCurrentGoal);
  ASSERT_NE(theGoal, nullptr);
  GE3DPoint theAim;
  theGoal->GetTargetPoint(theAim);
  const float dx = theAim.x - 20.0f, dy = theAim.y - 20.0f;
  // The aim point lies in the ring between the two radii around the tower: squared, between 2 * 2
  // = 4 and 5 * 5 = 25, with a small allowance for rounding.
  EXPECT_GE(dx * dx + dy * dy, 4.0f - 1e-3f);
  EXPECT_LE(dx * dx + dy * dy, 25.0f + 1e-3f);
}

// SetUp calls the scripted fixture directly and skips the one in between, which would start a game
// on the other map. That is why the tick length is set here again; TearDown is still the inherited
// one.
class KDResourceAreaTest : public KDUnitKindBehaviourTest {
 protected:
  void SetUp() override {
    KDScriptedGameFixture::SetUp();
    // A pool of shallow water round (26, 20), on the land's continent but
    // an area of its own.
    StartDrawnGame(kSide, [](int32_t x, int32_t y) { return x >= 23 && x <= 29 && y >= 17 && y <= 23 ? ',' : '.'; });
    gSimulationSeam.mTickLength = 100;
  }
};

TEST_F(KDResourceAreaTest, AResourceWorkedFromAnotherPathAreaCountsAsFarther) {
  auto* theCitizenClass = static_cast<KDUCBasicCitizen*>(MakeScriptedClass(200, 6, "Citizen", {"Common.tai", "Citizen.tai"}));
  theCitizenClass->mTerrainPassable[kRTSTerrainShallowWater] = 1;
  // The class's terrain table and its upgrade's flag word both have to allow shallow water, so
  // that the citizen can work the tree standing in the pool.
  mUpgrades.back()->mFlagWord |= 1u << kRTSTerrainShallowWater;
  theCitizenClass->mLineOfSight = 2.0f;  // a search radius of 10 tiles
  KDUnitClass* theTreeClass = MakeClass(50, 2, "ResourceType = 3\nResourceAmount = 100\n");
  theTreeClass->mFootprintSize = 1;
  KDComplexUnit* theCitizen = MakeAt(theCitizenClass, 20.0f, 20.0f);
  // Guards the set-up: if both points were in one path area there would be no added distance, and
  // the comparison below would prove nothing.
  ASSERT_NE(gContinentManager.GetPathAreaAtPoint(U2DPoint{25, 20}), gContinentManager.GetPathAreaAtPoint(U2DPoint{20, 20}));
  // Worked from the water, 5 tiles off: 25 + 400 against 36 on the land.
  KDUnit* theInWater = MakeAt(theTreeClass, 26.0f, 20.0f);
  gWorld.FlushQueuedUnits();
  // The added 400 only ranks the tree lower. It is not excluded, so with no other choice it is
  // still taken.
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {}), theInWater) << "the only one";
  KDUnit* theOnLand = MakeAt(theTreeClass, 20.0f, 27.0f);
  gWorld.FlushQueuedUnits();
  // The tree on land is worked from 6 tiles away and the one in the water from 5, but 36 is less
  // than 25 + 400 = 425.
  EXPECT_EQ(theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {}), theOnLand) << "the nearer on its own side";
}

}  // namespace
