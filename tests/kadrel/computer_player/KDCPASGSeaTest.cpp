// Sea and submarine subgroups: thinking at every update, the think table,
// the split choice, the tasks a fleet takes and arrival beside the target.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPASGSea.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

/// A fleet whose follow time a test sets.
class KDCPTestSea : public KDCPASGSea {
 public:
  using KDCPASGSea::KDCPASGSea;
  // Writes the inherited member directly, so a test can fix the moment that IsTaskKind7Valid
  // compares with the time passed to it.
  void SetFollowTargetTime(uint32_t inTime) { mFollowTargetTime = inTime; }
};

/// A land subgroup whose transport point a test sets.
class KDCPTestEscortedLand : public KDCPASGLand {
 public:
  using KDCPASGLand::KDCPASGLand;
  // Replaces the point alone; the other fields of mTransportDestination keep the values the
  // subgroup was built with.
  void SetTransportPoint(const U2DPoint& inPoint) { mTransportDestination.mPoint = inPoint; }
};

/// The fixture's map with a sea in columns 20 to 43, analysed as a game
/// start does; fleets of the computer player's soldiers stand in for ships.
class KDCPASGSeaTest : public KDCPCombatFixture {
 protected:
  // The order matters: the base fixture supplies mMap, the water must be painted before the
  // continents and areas are analysed, and the group is made last. Tiles that GetTile does not
  // find are skipped.
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    for (int32_t x = 20; x <= 43; ++x) {
      for (int32_t y = 0; y < 64; ++y) {
        if (RTSTile* const theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(kRTSTerrainWater, x, y, *mMap);
      }
    }
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
    mGroup = AC().mGroups.back().get();
    // The same player that owns the units made by Foe, so they belong to the enemy this group is
    // after.
    mGroup->mTask.mTargetPlayer = Enemy(1);
  }
  // Subgroups go first because they were built on mGroup, which clearing mGroups destroys. The
  // path and continent managers are globals, so they are emptied here to keep one test's map out
  // of the next. The base fixture is torn down last.
  void TearDown() override {
    for (KDCPAttackSubGroup* theSub : mMade) {
      theSub->Shutdown();
      theSub->Dereference();
    }
    AC().mGroups.clear();
    gPathManager.Reset();
    gContinentManager.ClearAll();
    KDCPCombatFixture::TearDown();
  }
  // Makes a subgroup through the group's factory and records it in mMade for release. The first
  // inCategory21 units get the category 21 class and the rest are soldiers: Fleet(4, 1) gives one
  // ship of category 21 followed by three others.
  KDCPASGSea* Fleet(int32_t inUnits, int32_t inCategory21 = 0, int32_t inKind = KDCPAttackSubGroup::kSea) {
    auto* const theSub = dynamic_cast<KDCPASGSea*>(mGroup->MakeSubGroup(inKind));
    EXPECT_NE(theSub, nullptr);
    mMade.push_back(theSub);
    if (inCategory21 > 0 && mCategory21Class == nullptr) {
      // Made on first need and shared by later fleets of the same test.
      mCategory21Class = Kind(kSoldier + 1, 5, {kBarracks});
      mCategory21Class->mPlayerValues.mCategory = 21;
    }
    for (int32_t i = 0; i < inUnits; ++i) {
      // Units stand side by side from column 30 in row 20. The sea ends at column 43, so a fleet
      // of up to 14 stays on water.
      theSub->AddUnit(Own(i < inCategory21 ? mCategory21Class : mSoldierClass, 30 + i, 20));
    }
    return theSub;
  }
  /// A unit of the enemy in slot 1 that the enemy's unit list holds.
  KDComplexUnit* Foe(int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = MakePlaced(mSoldierClass, inX, inY, Enemy(1));
    gWorld.GetKDPlayer(1)->AddUnit(theUnit, false);
    return theUnit;
  }
  // Builds a valid task with a kind and a point; priority, area and target unit keep their
  // defaults until a test sets them.
  static KDCPAGTask Task(int32_t inKind, U2DPoint inPoint) {
    KDCPAGTask theTask;
    theTask.mKind = inKind;
    theTask.mValid = 1;
    theTask.mLocation.mPoint = inPoint;
    return theTask;
  }

  KDCPAttackGroup* mGroup = nullptr;
  KDUnitClass* mCategory21Class = nullptr;
  // One reference is held for each entry and dropped in TearDown. A subgroup built with new must
  // therefore be referenced before it is pushed here.
  std::vector<KDCPAttackSubGroup*> mMade;
};

TEST_F(KDCPASGSeaTest, TheFactoryMakesFleetsAndSubmarines) {
  for (int32_t theKind : {KDCPAttackSubGroup::kSea, KDCPAttackSubGroup::kSeaSpecial, KDCPAttackSubGroup::kSubmarine}) {
    KDCPAttackSubGroup* const theSub = mGroup->MakeSubGroup(theKind);
    mMade.push_back(theSub);
    EXPECT_NE(dynamic_cast<KDCPASGSea*>(theSub), nullptr) << theKind;
    // A submarine passes both casts because its class derives from the fleet class; the two other
    // kinds must fail this one.
    EXPECT_EQ(dynamic_cast<KDCPASGSubmarine*>(theSub) != nullptr, theKind == KDCPAttackSubGroup::kSubmarine);
  }
}

TEST_F(KDCPASGSeaTest, AFleetThinksAtEveryUpdateAndUnknownStatesFallTo0) {
  struct Case {
    int32_t mFrom;
    int32_t mTo;
  };
  // Of these starting states 2001 alone is kept. 4242 stands for a state the fleet does not know,
  // which ends in 0 like the others.
  const Case theCases[] = {{1002, 0}, {6000, 0}, {6003, 0}, {6004, 0}, {6005, 0}, {4242, 0}, {2001, 2001}, {1006, 0}};
  for (const Case& c : theCases) {
    KDCPASGSea* const theSub = Fleet(1);
    theSub->AssignTask(Task(5, U2DPoint{32, 40}));
    // Set after the task, so Think starts from mFrom whatever state AssignTask left behind.
    theSub->SetStateQuietly(c.mFrom);
    theSub->Think(7000);
    EXPECT_EQ(theSub->GetState(), c.mTo) << c.mFrom;
    EXPECT_EQ(theSub->GetNextThinkTime(), 7000u) << "thinks again at the next update";
  }
}

TEST_F(KDCPASGSeaTest, AFleetAtRestGoesToTheStateOfItsTaskKind) {
  struct Case {
    int32_t mTaskKind;
    int32_t mState;
  };
  // Every case starts from state 0, so the task kind alone decides the result: kind 8, for
  // example, leads to 6007.
  const Case theCases[] = {{1, 6002}, {2, 10000}, {4, 6003}, {8, 6007}};
  for (const Case& c : theCases) {
    KDCPASGSea* const theSub = Fleet(1);
    theSub->AssignTask(Task(c.mTaskKind, U2DPoint{32, 40}));
    theSub->SetStateQuietly(0);
    theSub->Think(7000);
    EXPECT_EQ(theSub->GetState(), c.mState) << c.mTaskKind;
  }
}

TEST_F(KDCPASGSeaTest, ASplitTakesCategory21ShipsButNotAllOrElseTheFirstHalf) {
  struct Case {
    int32_t mUnits;
    int32_t mCategory21;
    size_t mExpected;
    bool mConsidered;
  };
  // With all three ships of category 21 one must stay, so two are taken. One such ship among four
  // is taken alone. Without any, half rounded down goes: 5 / 2 = 2. A single ship is never split
  // off. ConsiderSplit agrees just for the mixed fleet.
  const Case theCases[] = {{3, 3, 2, false}, {4, 1, 1, true}, {4, 0, 2, false}, {5, 0, 2, false}, {1, 1, 0, false}};
  for (const Case& c : theCases) {
    KDCPASGSea* const theSub = Fleet(c.mUnits, c.mCategory21);
    std::vector<KDComplexUnit*> theUnits;
    theSub->ChooseUnitsToSplit(theUnits);
    EXPECT_EQ(theUnits.size(), c.mExpected) << c.mUnits << " units, " << c.mCategory21 << " of category 21";
    EXPECT_EQ(theSub->ConsiderSplit(), c.mConsidered) << c.mUnits << " units, " << c.mCategory21;
    // The fleet's first unit comes last in the result, as when the half is gathered from its far
    // end towards the front: for four units, index 1 and then index 0.
    if (c.mCategory21 == 0 && !theUnits.empty()) EXPECT_EQ(theUnits.back(), theSub->GetUnits().front()) << "the first half";
  }
}

TEST_F(KDCPASGSeaTest, ALocationToAttackIsTakenOnlyOnWater) {
  KDCPASGSea* const theSub = Fleet(1);
  EXPECT_TRUE(theSub->AcceptsTask(Task(1, U2DPoint{32, 30})));
  // Column 10 lies outside the sea of columns 20 to 43. Kind 1 is refused there, while kind 2 at
  // the same point is accepted below.
  EXPECT_FALSE(theSub->AcceptsTask(Task(1, U2DPoint{10, 30}))) << "on land";
  EXPECT_TRUE(theSub->AcceptsTask(Task(2, U2DPoint{10, 30}))) << "other kinds as the base";
  KDCPAGTask theUnset = Task(2, U2DPoint{32, 30});
  // The point is on water and the kind is accepted elsewhere, so the cleared valid flag is what
  // causes the refusal.
  theUnset.mValid = 0;
  EXPECT_FALSE(theSub->AcceptsTask(theUnset));
}

TEST_F(KDCPASGSeaTest, AFleetOneSubSectorAwayWithSettledUnitsHasArrived) {
  KDCPASGSea* const theSub = Fleet(2);
  U2DPoint theCentre{0, 0};
  ASSERT_TRUE(theSub->ComputeCentre(theCentre, true, true));
  const KDAIPathSubSector* const theHere = gContinentManager.GetPathSubSectorAtPoint(theCentre);
  ASSERT_NE(theHere, nullptr);
  const KDAIPathSubSector* theNext = nullptr;
  for (const KDAIPathSubSector* n : theHere->GetNeighbours()) {
    const int64_t dx = n->GetKeyTile().mX - theCentre.mX, dy = n->GetKeyTile().mY - theCentre.mY;
    // Compares squared distances, so 64 means 8 tiles: an offset of (8, 0) is not enough, (8, 1)
    // gives 65 and is. With a neighbour this far off, arrival has to come from the adjoining
    // subsector and not from mere closeness.
    if (dx * dx + dy * dy > 64) {
      theNext = n;
      break;
    }
  }
  ASSERT_NE(theNext, nullptr) << "a neighbour farther than 8 tiles";
  EXPECT_TRUE(theSub->IsAtLocation(KDCPILocation(theNext->GetKeyTile())));
  EXPECT_TRUE(theSub->IsAtLocation(KDCPILocation(theCentre)));
  // Row 62 is about 42 rows from the fleet in row 20, and the point is still water, so distance
  // and not terrain makes the answer false.
  EXPECT_FALSE(theSub->IsAtLocation(KDCPILocation(U2DPoint{30, 62}))) << "far away on water it can pass";
}

TEST_F(KDCPASGSeaTest, FollowingATargetHoldsWhileItLivesAndTheWaitHasPassedOrTheModeIs3) {
  struct Case {
    bool mAlive;
    int32_t mMode;
    uint32_t mNow;
    bool mExpected;
  };
  // The follow time is set to 5000.
  const Case theCases[] = {{true, 0, 5000, true}, {true, 0, 4999, false}, {true, 3, 100, true}, {false, 3, 9000, false}};
  for (const Case& c : theCases) {
    // Built by hand because the factory would not return the test class; the explicit Reference
    // balances the Dereference in TearDown.
    auto* const theSub = new KDCPTestSea(mGroup, KDCPAttackSubGroup::kSea);
    theSub->Reference();
    mMade.push_back(theSub);
    theSub->AddUnit(Own(mSoldierClass, 30, 20));
    KDComplexUnit* const theFoe = MakePlaced(mSoldierClass, 35, 35, Enemy(1));
    if (!c.mAlive) theFoe->mHitPoints = 0;
    KDCPAGTask theTask = Task(7, U2DPoint{35, 35});
    // For a task of kind 7 the priority field carries the mode.
    theTask.mPriority = c.mMode;
    theTask.SetTargetUnit(theFoe);
    theSub->AssignTask(theTask);
    // Drops the local task's hold on the target; the subgroup's own task must still have it for
    // the check below.
    theTask.SetTargetUnit(nullptr);
    // Comes after AssignTask, so a follow time set while assigning cannot replace the 5000.
    theSub->SetFollowTargetTime(5000);
    EXPECT_EQ(theSub->IsTaskKind7Valid(c.mNow), c.mExpected) << c.mAlive << " mode " << c.mMode << " at " << c.mNow;
    // An empty task takes the target away from the subgroup before the units are torn down.
    theSub->AssignTask(KDCPAGTask());
  }
}

/// Every draw of the synchronized generator gives inValue × 2^-24.
void KDTestDrawAlways(URandom& ioRandom, uint32_t inValue) {
  // inValue must be below 2^24, so that the shifted value stays below 2^31. A quarter, 2^22,
  // becomes 2^29, which is 0.25 of 2^31.
  ioRandom.Setup(0, kuRandomModulus, inValue << 7, 0);
}
constexpr uint32_t kQuarter = 1u << 22;          ///< 0.25
constexpr uint32_t kHighest = (1u << 24) - 1;    ///< just below 1

TEST_F(KDCPASGSeaTest, AFleetHuntsAKnownEnemyOnItsSeaWhenItDrawsAQuarterOrLess) {
  struct Case {
    uint32_t mDraw;
    int32_t mKind;  ///< 7 hunts the enemy ship, 1 holds the sea
  };
  // The two draws sit on either side of the limit: exactly 0.25 still hunts, and the next
  // representable step, 0.25 + 2^-24, holds the sea.
  for (const Case& c : {Case{kQuarter, 7}, Case{kQuarter + 1, 1}}) {
    KDCPASGSea* const theSub = Fleet(1);
    KDComplexUnit* const theFoe = Foe(36, 40);
    KDTestDrawAlways(mRandom, c.mDraw);
    mGroup->ChooseTask(*theSub);
    const KDCPAGTask& theTask = theSub->GetTask();
    EXPECT_EQ(theTask.mValid, 1) << c.mDraw;
    EXPECT_EQ(theTask.mKind, c.mKind) << c.mDraw;
    EXPECT_EQ(theTask.GetTargetUnit(), c.mKind == 7 ? theFoe : nullptr) << c.mDraw;
    if (c.mKind == 7) EXPECT_EQ(theTask.mLocation.mPoint, (U2DPoint{36, 40}));
    if (c.mKind == 1) EXPECT_EQ(theTask.mLocation.mAreaID, theSub->GetDominantContinent()) << "the fleet's own sea";
    theSub->AssignTask(KDCPAGTask());
    // The enemy's list still contains this unit, so it is killed to keep the next round from
    // finding two live foes on the same tile.
    theFoe->mHitPoints = 0;
  }
}

TEST_F(KDCPASGSeaTest, TenNavalTasksAreTakenAtAnyDrawAndNineLeaveAChanceToHoldTheSea) {
  KDComplexUnit* const theFoe = Foe(36, 40);
  for (const int32_t theCount : {9, 10}) {
    KDCPASGSea* const theSub = Fleet(1);
    // The chance depends on the length of this list, so tasks from the previous round must go
    // first.
    M().mNavalTasks.clear();
    for (int32_t i = 0; i < theCount; ++i) {
      KDCPAGTask theTask;
      // Every task has the same target, so the expected unit does not depend on which task is
      // picked.
      theTask.SetTargetUnit(theFoe);
      theTask.mKind = 7;
      theTask.mPriority = 2;
      theTask.mValid = 1;
      M().mNavalTasks.push_back(theTask);
    }
    // Above a quarter: no hunt; just below 1: only a chance of 1 takes a task.
    KDTestDrawAlways(mRandom, kHighest);
    mGroup->ChooseTask(*theSub);
    const KDCPAGTask& theTask = theSub->GetTask();
    EXPECT_EQ(theTask.mKind, theCount == 10 ? 7 : 1) << theCount << " tasks";
    EXPECT_EQ(theTask.GetTargetUnit(), theCount == 10 ? theFoe : nullptr) << theCount << " tasks";
    theSub->AssignTask(KDCPAGTask());
  }
  // The manager would otherwise keep tasks that refer to theFoe after the test.
  M().mNavalTasks.clear();
}

TEST_F(KDCPASGSeaTest, TheNavalModeGoesToTheLowestRatedArmedShipAndAShipWithoutAMaximumCountsAsWhole) {
  KDUnitClass* const theWholeless = Kind(kSoldier + 3, 5, {kBarracks});
  // Any attack above zero makes the class count as armed, so the missing maximum is the one
  // unusual thing about it.
  theWholeless->mBaseAttack = 4;
  KDUnitClass* const theUnarmed = Kind(kSoldier + 4, 5, {kBarracks});
  theUnarmed->mBaseAttack = 0;
  struct Ship {
    KDUnitClass* mClass;
    float mWeight;     ///< all four weights
    int32_t mHitPoints;  ///< of the class's maximum; −1 full
  };
  struct Case {
    const char* mName;
    std::vector<Ship> mShips;
    int32_t mChosen;  ///< index of the ship, −1 none
  };
  // The unarmed ship has weight 0 and would win on rating alone, so its case shows that it is left
  // out before ratings are compared. When no ship is left, the result is null.
  const Case theCases[] = {
      // 0.1 × 5.15 × 1 beats 0.5 × 5.15 × 1; a division by the zero maximum
      // would rate the first ship infinite.
      {"no maximum", {{theWholeless, 0.1f, 10}, {mSoldierClass, 0.5f, -1}}, 0},
      {"hurt ranks lower", {{mSoldierClass, 0.5f, -1}, {mSoldierClass, 0.5f, 1}}, 1},
      {"equal ratings: the first", {{mSoldierClass, 0.5f, -1}, {mSoldierClass, 0.5f, -1}}, 0},
      {"unarmed never", {{theUnarmed, 0.0f, -1}, {mSoldierClass, 0.5f, -1}}, 1},
      {"only unarmed", {{theUnarmed, 0.0f, -1}}, -1},
  };
  for (const Case& c : theCases) {
    KDCPASGSea* const theSub = Fleet(0);
    mGroup->mSubGroups.push_back(theSub);  // the fixture keeps the reference
    for (size_t i = 0; i < c.mShips.size(); ++i) {
      const Ship& theShip = c.mShips[i];
      KDComplexUnit* const theUnit = Own(theShip.mClass, 30 + static_cast<int32_t>(i), 22);
      if (theShip.mClass == theWholeless) {
        // Cleared after the unit exists, in both the class and its upgrade, since the maximum must
        // come out as 0. The unit then gets 10 hit points below, so it is alive without a maximum.
        theWholeless->mBaseHitPoints = 0;
        if (theUnit->mClassUpgrade != nullptr) theUnit->mClassUpgrade->mHitPoints = 0;
        ASSERT_EQ(theUnit->GetMaxHitPoints(), 0);
      }
      if (theShip.mHitPoints >= 0) theUnit->mHitPoints = theShip.mHitPoints;
      theSub->AddUnit(theUnit);
      // AddUnit appends a controller, so back() belongs to the unit just added and index i in
      // mUnits matches ship i of the case.
      KDCPAttackSubGroupUnit* const theController = theSub->mUnits.back();
      theController->mWeightA = theController->mWeightB = theController->mWeightC = theController->mWeightD =
          theShip.mWeight;
    }
    const KDCPAttackSubGroupUnit* const theChosen = AC().ChooseNavalModeController();
    if (c.mChosen < 0) {
      EXPECT_EQ(theChosen, nullptr) << c.mName;
    } else {
      EXPECT_EQ(theChosen, theSub->mUnits[static_cast<size_t>(c.mChosen)]) << c.mName;
    }
    // Takes this fleet out of the search, so the next case is decided among its own ships.
    mGroup->mSubGroups.clear();
  }
}

TEST_F(KDCPASGSeaTest, ACallForSeaHelpOnWaterReachesAFleetAndALandCallDoesNot) {
  struct Case {
    bool mLand, mSea;
    bool mAnswered;
  };
  for (const Case& c : {Case{false, true, true}, Case{true, false, false}}) {
    KDCPASGSea* const theSub = Fleet(2);
    mGroup->mSubGroups.push_back(theSub);  // the fixture keeps the reference
    // Both calls name the same water point and differ just in the land and sea flags, so the flags
    // decide whether the fleet gets a task of kind 10.
    M().RespondAtPoint(mComputer, U2DPoint{36, 40}, 0, false, false, c.mLand, false, c.mSea);
    EXPECT_EQ(theSub->HasValidTask() && theSub->GetTask().mKind == 10, c.mAnswered) << "sea " << c.mSea;
    if (c.mAnswered) EXPECT_EQ(theSub->GetTask().mLocation.mPoint, (U2DPoint{36, 40}));
    mGroup->mSubGroups.clear();
  }
}

TEST_F(KDCPASGSeaTest, AnEscortIsAskedOnlyForATransportPointOnTheMap) {
  struct Case {
    U2DPoint mPoint;
    bool mAnswered;
  };
  // The first point lies in the sea; the second is far outside the map and must leave the fleet
  // without an escort task.
  for (const Case& c : {Case{{36, 40}, true}, Case{{-10000, -10000}, false}}) {
    KDCPASGSea* const theFleet = Fleet(2);
    mGroup->mSubGroups.push_back(theFleet);  // the fixture keeps the reference
    // The land subgroup is not added to mSubGroups, which leaves the fleet as the one candidate
    // there.
    auto* const theLand = new KDCPTestEscortedLand(mGroup, KDCPAttackSubGroup::kLand);
    theLand->Reference();
    mMade.push_back(theLand);
    theLand->SetTransportPoint(c.mPoint);
    // The return value is 0 whether or not a fleet answers, so the outcome has to be read from the
    // fleet's task.
    EXPECT_EQ(M().RequestEscort(theLand), 0);
    EXPECT_EQ(theFleet->HasValidTask() && theFleet->GetTask().mKind == 10, c.mAnswered) << c.mPoint.mX;
    if (c.mAnswered) EXPECT_EQ(theFleet->GetTask().mLocation.mPoint, c.mPoint);
    mGroup->mSubGroups.clear();
  }
}

}  // namespace
