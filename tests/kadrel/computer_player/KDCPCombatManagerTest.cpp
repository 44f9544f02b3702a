// The combat manager: answers at a point, threat cells, signals, pending
// power uses, attack planning and its saved record.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "rts/physics/RTSPhysics.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

// Drives the computer player's combat manager directly and reads back its unit pool, attack
// groups, threat cells and queues. Enemies come from Enemy() and soldiers from Soldier(). Tests
// that depend on chance control the synchronized generator: they reseed it and see whether the
// next draw has moved on, replay the same draws to work out the expected result, or set it up so
// that every draw is the same. The record tests further down build on this class to save a filled
// manager and restore it into a second one.
class KDCPCombatManagerTest : public KDCPCombatFixture {
 protected:
  // Taking a draw moves the shared generator on, so a test that compares two draws must reseed
  // before each of them.
  float NextDraw() {
    float theValue = 0;
    KDDrawSynchronizedRandom(theValue);
    return theValue;
  }
  // Threat cells are keyed by tile coordinates divided by this size, so the tests compute their
  // expected keys from it instead of fixing them.
  int32_t CellSize() { return static_cast<KDMap*>(gWorld.mMap)->GetComplexUnitTable()->GetCellSize(); }
};

TEST_F(KDCPCombatManagerTest, AnAnswerInModeOneDrawsNothingAndMakesNoGroup) {
  Enemy(1);
  Enemy(2);
  // The pool holds a unit from the start, so a missing group cannot be put down to a lack of
  // recruits, and the pool's size shows whether one was taken.
  M().mPersonnel->AddUnit(Soldier());
  struct Case {
    int32_t mMode;
    bool mDraws;
  };
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 9u);
    const float theFirst = NextDraw();
    // The same seed rewinds the generator. If the call below draws nothing, the next draw is
    // theFirst again; if it draws, the sequence has moved on and the value differs.
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 9u);
    M().RespondAtPoint(mComputer, U2DPoint{12, 12}, c.mMode, true, true, true, true, true);
    EXPECT_EQ(NextDraw() != theFirst, c.mDraws) << "mode " << c.mMode << ": the enemy is drawn";
    EXPECT_TRUE(AC().GetGroups().empty()) << "mode " << c.mMode << ": a point on no continent makes no group";
    EXPECT_EQ(M().mPersonnel->GetAvailableUnits().size(), 1u) << "mode " << c.mMode;
  }
}

/// An answer at a point, as RespondAtPoint makes it where the point lies
/// on a continent.
KDCPAttackGroup* KDTestAnswerAt(KDCPAttackCommander& ioCommander, KDPlayer* inEnemy, const U2DPoint& inPoint) {
  KDCPAGTask theTask;
  // The recruiting test reads this kind and the point back from the subgroup, so the group has to
  // hand its task down.
  theTask.mKind = 10;
  theTask.mPriority = 2;
  theTask.mTargetPlayer = inEnemy;
  theTask.mLocation.mPoint = inPoint;
  theTask.mValid = 1;
  return ioCommander.CreateAttackGroup(theTask, 0);
}

TEST_F(KDCPCombatManagerTest, AnAnswerGroupRecruitsFromThePoolAndKeepsItsPlace) {
  // Has to come before the group is made: it gives the soldier class its family and flags and the
  // player its population limit, which recruiting goes by.
  ReadyToRecruit();
  KDPlayer* const theEnemy = Enemy(1);
  M().mPersonnel->AddUnit(Soldier());
  KDCPAttackGroup* const theGroup = KDTestAnswerAt(AC(), theEnemy, U2DPoint{12, 12});
  ASSERT_NE(theGroup, nullptr);
  ASSERT_EQ(theGroup->mSubGroups.size(), 1u);
  const KDCPAttackSubGroup& theSub = *theGroup->mSubGroups.front();
  // Creating the group already recruits: the one pooled soldier is in the subgroup without any
  // update in between, and the pool is empty below.
  EXPECT_EQ(theSub.GetUnitCount(), 1);
  EXPECT_EQ(theSub.GetTask().mKind, 10);
  EXPECT_EQ(theSub.GetTask().mLocation.mPoint, (U2DPoint{12, 12}));
  EXPECT_TRUE(M().mPersonnel->GetAvailableUnits().empty());
}

// Airplanes wait inside the airfield or carrier they are based at: one the
// airfield makes there joins the pool once it is housed.
TEST_F(KDCPCombatManagerTest, AnAirplaneMadeInsideItsAirfieldJoinsThePool) {
  constexpr int32_t kPlane = 502;
  mComputer->mActiveComputerPlayer = 1;
  KDUnitClass* const theAirfield = Kind(kAirport, 2);
  KDUnitClass* const thePlaneClass = Kind(kPlane, 3, {kAirport});
  Soldierly(thePlaneClass, kkdmdAir, 5);
  thePlaneClass->mPassengerSize = 1;
  KDComplexUnit* const theBase = Own(theAirfield, 12, 12);
  // Two free places for an airplane of passenger size 1, so making it inside cannot fail for want
  // of room.
  theBase->mFreePassengerCapacity = 2;
  ASSERT_EQ(theAirfield->ProduceUnit(theBase, thePlaneClass, false, false), 0);
  ASSERT_EQ(theBase->mPassengers.size(), 1u);
  const auto& thePool = M().mPersonnel->GetAvailableUnits();
  // The pool maps class IDs to units and can hold several under one ID, so a count of 1 means this
  // airplane is in it exactly once.
  ASSERT_EQ(thePool.count(kPlane), 1u);
  KDComplexUnit* const thePlane = theBase->mPassengers[0];
  EXPECT_EQ(thePool.find(kPlane)->second, thePlane);
  // Offered again while it waits (a unit added to its owner's lists is
  // offered whenever it comes in), it is still pooled once.
  M().TakeOverNewUnit(thePlane);
  EXPECT_EQ(thePool.count(kPlane), 1u) << "pooled twice";
  // The airplane leaves the airfield before the fixture takes it over, so it is no longer listed
  // as a passenger when the units are released.
  theBase->RemovePassenger(thePlane);
  // The world's queue and the owner hold the airplane made: the fixture
  // takes it over.
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  for (KDComplexUnit* theUnit : theMade) {
    // The fixture takes its own reference before the world's queue lets go of the units below; in
    // the other order the airplane could be gone before the fixture holds it.
    theUnit->Reference();
    mUnits.push_back(theUnit);
  }
  gWorld.ReleaseQueuedUnits();
}

// Ready to fight while held: only an airplane at its air base, a holder
// that is no transport and stands on the map.
TEST_F(KDCPCombatManagerTest, OnlyAnAirplaneHousedAtItsBaseIsReadyWhileHeld) {
  constexpr int32_t kPlane = 502;
  constexpr int32_t kCarrierShip = 503;
  KDUnitClass* const theAirfield = Kind(kAirport, 2);
  KDUnitClass* const theTransport = Kind(kCarrierShip, 3);
  Soldierly(theTransport, kkdmdAir, 5);
  theTransport->mIsTransport = 1;
  KDUnitClass* const thePlane = Kind(kPlane, 3);
  Soldierly(thePlane, kkdmdAir, 5);
  Soldierly(mSoldierClass, kkdmdLand, 6);
  struct Case {
    const char* mName;
    KDUnitClass* mHolder;
    KDUnitClass* mHeld;
    bool mHolderOffMap;
    bool mReady;
  };
  // The first case is the one that is ready. Each of the others changes one thing about it: the
  // holder's class, the unit held, or where the holder stands.
  for (const Case& c : {Case{"an airplane in its airfield", theAirfield, thePlane, false, true},
                        Case{"an airplane in an air transport", theTransport, thePlane, false, false},
                        Case{"a soldier garrisoned in an airfield", theAirfield, mSoldierClass, false, false},
                        Case{"an airplane in an airfield off the map", theAirfield, thePlane, true, false}}) {
    KDComplexUnit* const theHolder = Own(c.mHolder, 12, 12);
    KDComplexUnit* const theHeld = Own(c.mHeld, 14, 14);
    // The unit is ready while it stands free, so a different answer after loading comes from the
    // holder and not from the unit's class.
    EXPECT_TRUE(KDCPIsUnitAvailableForCombat(theHeld)) << c.mName << ": ready on the map";
    ASSERT_EQ(theHolder->LoadPassenger(theHeld, true, false), 0) << c.mName;
    // Moved only after loading, so the airplane is still held, but by a holder that stands off the
    // map.
    if (c.mHolderOffMap) theHolder->SetPosition(GE3DPoint{-10000.0f, -10000.0f, 0.0f}, true);
    EXPECT_EQ(KDCPIsUnitAvailableForCombat(theHeld), c.mReady) << c.mName;
    theHolder->RemovePassenger(theHeld);
  }
}

TEST_F(KDCPCombatManagerTest, TwentyHitsInACellWaitAndTheTwentyFirstIsAnsweredAndRestartsTheCell) {
  mComputer->mActiveComputerPlayer = 1;
  KDComplexUnit* const theHit = Soldier(10, 10);
  // One cell size to the right lands in the next column of the same row: with a size of 4, tile 10
  // is in column 2 and tile 14 in column 3.
  KDComplexUnit* const theOther = Soldier(10 + CellSize(), 10);
  const std::pair<int32_t, int32_t> theCell{10 / CellSize(), 10 / CellSize()};
  M().RegisterThreat(theOther, false);
  // Each hit another player lands goes through the player's tally.
  for (int32_t i = 0; i < 20; ++i) mComputer->AddToPlayerTally(1, 5, theHit);
  ASSERT_EQ(M().mThreatCells.count(theCell), 1u);
  // Twenty is the highest count that still waits; a cell is answered when its count goes above 20.
  EXPECT_EQ(M().mThreatCells[theCell], 20);
  mComputer->AddToPlayerTally(1, 5, theHit);
  EXPECT_EQ(M().mThreatCells.count(theCell), 0u) << "the 21st hit is answered and the cell forgotten";
  mComputer->AddToPlayerTally(1, 5, theHit);
  EXPECT_EQ(M().mThreatCells[theCell], 1) << "the cell starts again from nothing";
  // This cell was hit once before the others and still stands at 1, so answering a cell forgets
  // that cell alone.
  EXPECT_EQ((M().mThreatCells[{theCell.first + 1, theCell.second}]), 1) << "the other cell counts on its own";
  // A hit of the player's own units and a hit while threats are not
  // tracked count nothing.
  mComputer->AddToPlayerTally(3, 5, theHit);
  M().mTrackThreats = 0;
  M().RegisterThreat(theHit, false);
  // Still the single hit counted after the restart: neither of the two calls above added to it.
  EXPECT_EQ(M().mThreatCells[theCell], 1);
}

TEST_F(KDCPCombatManagerTest, AHitSeenAtAGoalTargetWeighsFiveThereAndTheFifthIsAnswered) {
  mComputer->mActiveComputerPlayer = 1;
  KDComplexUnit* const theHeading = Soldier(10, 10);
  const int32_t c = CellSize();
  // The goal's target lies two cells on; 2.5 rounds up onto the next tile.
  const float theTargetX = static_cast<float>(2 * c) + 0.5f;
  theHeading->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint(theTargetX, 10.0f, 0.0f), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  KDComplexUnit* const theIdle = Soldier(10, 10);
  // The key follows the rounded tile. With a cell size of 1 the target at 2.5 becomes tile 3 and
  // cell 3, where cutting off would give 2; with a size of 8 the target 16.5 becomes tile 17, in
  // cell 2.
  const std::pair<int32_t, int32_t> theTargetCell{(2 * c + 1) / c, 10 / c};
  const std::pair<int32_t, int32_t> theUnitCell{10 / c, 10 / c};
  struct Case {
    KDComplexUnit* mUnit;
    bool mUseGoalTarget;
    std::pair<int32_t, int32_t> mCell;
    int32_t mWeight;
  };
  const Case theCases[] = {
      {theHeading, true, theTargetCell, 5},  // weighed at the goal's target
      {theHeading, false, theUnitCell, 1},   // counted where the unit stands
      {theIdle, true, theUnitCell, 1},       // no goal: where the unit stands
  };
  for (const Case& c2 : theCases) {
    // Starts every case from an empty map, so that begin() below is the one cell this hit made.
    M().mThreatCells.clear();
    M().RegisterThreat(c2.mUnit, c2.mUseGoalTarget);
    ASSERT_EQ(M().mThreatCells.size(), 1u);
    EXPECT_EQ(M().mThreatCells.begin()->first, c2.mCell) << c2.mUseGoalTarget;
    EXPECT_EQ(M().mThreatCells.begin()->second, c2.mWeight) << c2.mUseGoalTarget;
  }
  // Four hits at the target make 20 and wait; the fifth makes 25 and is
  // answered, and the cell is forgotten.
  M().mThreatCells.clear();
  for (int32_t i = 0; i < 4; ++i) M().RegisterThreat(theHeading, true);
  EXPECT_EQ(M().mThreatCells[theTargetCell], 20);
  M().RegisterThreat(theHeading, true);
  EXPECT_EQ(M().mThreatCells.count(theTargetCell), 0u);
}

TEST_F(KDCPCombatManagerTest, AHealthyTowerOnALivingTargetBreaksOffOnlyWhenTheLevelsDrawSaysSo) {
  KDUnitClass* const theTowerClass = Kind(kSoldier + 7, 2);
  ASSERT_TRUE(theTowerClass->IsBuilding());
  KDComplexUnit* const theFoe = MakePlaced(mSoldierClass, 14, 10, Enemy(1));
  struct Case {
    const char* mName;
    int32_t mArg;
    bool mHurt;
    bool mTargetDead;
    bool mSoldier;
    uint32_t mDraw;  ///< every draw is this × 2^-24
    bool mMay;
  };
  constexpr uint32_t kLow = 1u << 21, kHigh = 1u << 23;  // 0.125 and 0.5
  // The first case alone must hold out: a building, argument 0, more than half its hit points, a
  // living target and a low draw. Every other case changes one of these, and that is enough to let
  // it break off.
  const Case theCases[] = {
      {"stubborn draw", 0, false, false, false, kLow, false},
      {"draw above 0.15", 0, false, false, false, kHigh, true},
      {"another building test", 1, false, false, false, kLow, true},
      {"at half its hit points", 0, true, false, false, kLow, true},
      {"its target dead", 0, false, true, false, kLow, true},
      {"no building", 0, false, false, true, kLow, true},
  };
  // At this level the limit for the draw is 0.15, and the two draws used, 0.125 and 0.5, lie on
  // either side of it.
  mComputer->mDifficultyLevel = 2;
  for (const Case& c : theCases) {
    KDComplexUnit* const theUnit = Own(c.mSoldier ? mSoldierClass : theTowerClass, 12, 10);
    theUnit->AddGoal(std::make_unique<KDUGAttackUnit>(theUnit, theFoe, 0), 0);
    // Exactly half already counts as hurt, so this case sits on the boundary.
    if (c.mHurt) theUnit->mHitPoints = theUnit->GetMaxHitPoints() / 2;
    // The same foe serves all the cases, so its hit points are set anew each time; otherwise the
    // dead target of one case would carry over into the next.
    theFoe->mHitPoints = c.mTargetDead ? 0 : theFoe->GetMaxHitPoints();
    // With a multiplier of 0 the generator's state is always the increment, so however many draws
    // are taken they all agree. The shift by 7 places the 24-bit value where the draw reads it:
    // 2^23 becomes 2^30 and is drawn as 0.5.
    mRandom.Setup(0, kuRandomModulus, c.mDraw << 7, 0);
    EXPECT_EQ(M().MayBreakOffAttack(c.mArg, theUnit), c.mMay) << c.mName;
    theUnit->ClearGoals(0);
  }
}

TEST_F(KDCPCombatManagerTest, SignalsArePacedPerKindAndPlayer) {
  KDPlayer* const theFirst = Enemy(1);
  KDPlayer* const theSecond = Enemy(2);
  const U2DPoint thePoint{5, 5};
  EXPECT_TRUE(M().SendSignalToPlayer(theFirst, thePoint, 0, 0, 0, 0));
  // The first signal, sent at 1000, sets the earliest time for the next one of its kind. The log
  // is chosen by the player's slot and the time by the kind.
  const uint32_t theNext = M().mMessageLogs[1].mNextTimes[0];
  EXPECT_GE(theNext, 1000u + KDCPCombatManager::kSignalDelayMin);
  EXPECT_LE(theNext, 1000u + KDCPCombatManager::kSignalDelayMax);
  struct Case {
    KDPlayer* mPlayer;
    int32_t mKind;
    uint32_t mNow;
    bool mSent;
  };
  // The cases run in order on one manager. A refused signal must not move the waiting time, or the
  // last case, at exactly theNext, would be refused as well.
  const Case theCases[] = {
      {theFirst, 0, 1000, false},           // the same kind and player too soon
      {theFirst, 1, 1000, true},            // another kind
      {theSecond, 0, 1000, true},           // another player
      {nullptr, 0, 1000, false},            // nobody
      {theFirst, 0, theNext - 1, false},    // still too soon
      {theFirst, 0, theNext, true},         // the time has come
  };
  for (const Case& c : theCases) {
    gSimulationSeam.mGameTime = c.mNow;
    EXPECT_EQ(M().SendSignalToPlayer(c.mPlayer, thePoint, c.mKind, 0, 0, 0), c.mSent)
        << "kind " << c.mKind << " at " << c.mNow;
  }
  // Kind 5 has not been sent to this player before, so no waiting time can be the cause of the
  // refusal.
  M().mMessageLogs[2].mEnabled = 0;
  EXPECT_FALSE(M().SendSignalToPlayer(theSecond, thePoint, 5, 0, 0, 0)) << "a disabled log sends nothing";
}

TEST_F(KDCPCombatManagerTest, ALatePendingUseHoldsTheListUntilItIsDueThenAllGo) {
  KDComplexUnit* const theUnit = Soldier();
  const int32_t theReferences = theUnit->GetReferenceCount();
  // Added latest first and out of order, so the ascending order checked below has to come from the
  // insertion.
  M().AddPendingPowerUse(theUnit, 51, 9000);
  M().AddPendingPowerUse(theUnit, 77, 500);
  M().AddPendingPowerUse(theUnit, 51, 2000);
  ASSERT_EQ(M().mPendingPowerUses.size(), 3u);
  EXPECT_EQ(M().mPendingPowerUses.front().mDueTime, 500u) << "kept ascending by due time";
  EXPECT_EQ(M().mPendingPowerUses.back().mDueTime, 9000u);
  // Each entry holds a reference of its own, even where several are for the same unit, and gives
  // it back when it is processed.
  EXPECT_EQ(theUnit->GetReferenceCount(), theReferences + 3);
  // At 8999 the uses due at 500 and 2000 are overdue, yet they stay until the one due at 9000 is
  // due too.
  M().ProcessPendingPowerUses(8999);
  EXPECT_EQ(M().mPendingPowerUses.size(), 3u) << "the latest use blocks the ones already due";
  M().ProcessPendingPowerUses(9000);
  EXPECT_TRUE(M().mPendingPowerUses.empty());
  EXPECT_EQ(theUnit->GetReferenceCount(), theReferences);
}

// Power uses: the soldiers near a point that have an ability of a held
// power queue its use; when the last use is due every one is used at once.
TEST_F(KDCPCombatManagerTest, SoldiersNearThePointQueueTheirPowersAbilityAndUseItWhenTheLastIsDue) {
  constexpr int32_t kPowerTechnology = 1901;
  constexpr int32_t kAbility = 1900;
  GiveAbility(mSoldierClass, kAbility,
              {KDCivPowerRecord{0, 51, 0, 0, 0, kPowerTechnology}, KDCivPowerRecord{0, 77, 0, 0, 0, kPowerTechnology + 1}});
  // Three soldiers can answer a request for two uses, so the count of 2 below comes from the
  // request and not from a shortage of units.
  KDComplexUnit* const theNear[3] = {Soldier(12, 12), Soldier(13, 12), Soldier(14, 13)};
  KDComplexUnit* const theFar = Soldier(40, 40);
  // A use shows as an item the unit is researching or has in its queue, so both places are
  // checked.
  const auto Queued = [&](const KDComplexUnit* u) { return u->mResearchItem == kAbility || u->IsItemQueued(kAbility); };
  const U2DPoint thePoint{12, 12};

  std::vector<KDCPPowerRequest> theRequests{{1.0f, 51, 2}};
  EXPECT_EQ(M().RequestPowerUses(thePoint, theRequests, 6), 0) << "the player lacks the power";
  EXPECT_TRUE(M().mPendingPowerUses.empty());

  // The powers held are bits counted from the first power's ID, so power 51 sets bit 51 minus
  // kFirstPower of the first word.
  mComputer->mCivFlags[0] |= 1u << (51 - KDCivPowersManager::kFirstPower);
  std::vector<KDCPPowerRequest> theOther{{1.0f, 77, 5}};
  EXPECT_EQ(M().RequestPowerUses(thePoint, theOther, 6), 0) << "a power not held";

  // Read before the request, so it can serve as the lower bound of the due times drawn inside the
  // call.
  const uint32_t theNow = KDGetGameClock();
  ASSERT_EQ(M().RequestPowerUses(thePoint, theRequests, 6), 2) << "no more than asked for";
  ASSERT_EQ(M().mPendingPowerUses.size(), 2u);
  for (const KDCPPendingPowerUse& theUse : M().mPendingPowerUses) {
    EXPECT_EQ(theUse.mPowerID, 51);
    EXPECT_GE(theUse.mDueTime, theNow);
    EXPECT_LE(theUse.mDueTime, theNow + 10000) << "citizens' uses are spread over ten seconds";
    // The request reaches 6 tiles around (12, 12). The farthest of the near soldiers is 2 tiles
    // away along x; this one is 28 away along both axes.
    EXPECT_NE(theUse.mUnit, theFar) << "outside the square";
  }
  for (const KDComplexUnit* u : theNear) EXPECT_FALSE(Queued(u)) << "nothing is used before its time";

  // A unit that died meanwhile is not used, but its entry goes too.
  KDComplexUnit* const theDead = M().mPendingPowerUses.front().mUnit;
  KDComplexUnit* const theLiving = M().mPendingPowerUses.back().mUnit;
  theDead->mHitPoints = 0;
  // The list empties only once its last entry is due, so this time lets both uses go together.
  M().ProcessPendingPowerUses(M().mPendingPowerUses.back().mDueTime);
  EXPECT_TRUE(M().mPendingPowerUses.empty());
  EXPECT_TRUE(Queued(theLiving));
  EXPECT_FALSE(Queued(theDead));
  EXPECT_FALSE(Queued(theFar));
}

TEST_F(KDCPCombatManagerTest, NoPlanningWithoutAHomePointAndTheTimerIsLeftAlone) {
  Enemy(1);
  mComputer->mTimedAttacksEnabled = 1;
  mComputer->mNextTimeForCombat = 0;
  // A coordinate of -10000 stands for no home point, even though the other one is valid.
  B().SetStartingPosition(-10000, 20);
  M().PlanAttack(5000);
  EXPECT_TRUE(M().mIntelligence->GetFiles().empty());
  // The timer stays at 0, so planning is still due and goes ahead at the same time 5000 once there
  // is a home point.
  EXPECT_EQ(mComputer->mNextTimeForCombat, 0);
  B().SetStartingPosition(20, 20);
  M().PlanAttack(5000);
  // An intelligence file on slot 1 shows that planning got as far as choosing that enemy.
  EXPECT_EQ(M().mIntelligence->GetFiles().count(1), 1u);
  EXPECT_NE(mComputer->mNextTimeForCombat, 0) << "the attack timer is re-armed";
}

TEST_F(KDCPCombatManagerTest, AIvsAIPercentageChoosesBetweenHumanAndComputerEnemies) {
  Enemy(1);
  Enemy(2, true);
  B().SetStartingPosition(20, 20);
  mComputer->mTimedAttacksEnabled = 1;
  struct Case {
    float mPercentage;
    uint32_t mChosen;
    uint32_t mNotChosen;
  };
  // Slot 1 holds a plain player and slot 2 a computer player: at 100 percent the choice must fall
  // on slot 2, at 0 percent on slot 1.
  for (const Case& c : {Case{100.0f, 2, 1}, Case{0.0f, 1, 2}}) {
    // Several seeds are tried, so the outcome cannot rest on one lucky draw between the two
    // enemies.
    for (uint32_t theSeed = 1; theSeed <= 8; ++theSeed) {
      // Intelligence files stay with their manager, so each round needs a new one; a file from an
      // earlier round would spoil the check on the enemy not chosen. M() looks the manager up on
      // each call and so finds the new one.
      mComputer->mCombatManager = std::make_unique<KDCPCombatManager>(mComputer);
      mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, theSeed);
      mComputer->mAIvsAIPercentage = c.mPercentage;
      // PlanAttack re-arms this timer, so it is set back to make an attack due in every round.
      mComputer->mNextTimeForCombat = 0;
      M().PlanAttack(5000);
      EXPECT_EQ(M().mIntelligence->GetFiles().count(c.mChosen), 1u) << c.mPercentage << " seed " << theSeed;
      EXPECT_EQ(M().mIntelligence->GetFiles().count(c.mNotChosen), 0u) << c.mPercentage << " seed " << theSeed;
    }
  }
}

TEST_F(KDCPCombatManagerTest, RetaliationStrikesTheStrongestTeamsWonderNearestHomeOrNothing) {
  ReadyToRecruit();
  KDPlayer* const theEnemy = Enemy(1);
  B().SetStartingPosition(20, 20);
  // The enemy's strength is its citizens.
  mComputer->mStrengthFormulaCitizens = 1.0f;
  KDUnitClass* const theCitizenClass = Kind(kCitizen, 6);
  KDUnitClass* const theWonderClass = Kind(kSoldier + 9, 4);
  theWonderClass->mPlayerValues.mIsBuilding = true;
  // Placing the unit is not enough here: it is also added to the enemy's own lists.
  auto theFoe = [&](KDUnitClass* inClass, int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = MakePlaced(inClass, inX, inY, theEnemy);
    theEnemy->AddUnit(theUnit, false);
    return theUnit;
  };
  theFoe(theCitizenClass, 30, 30);
  // A recruit is waiting from the start, so the missing group in the first part comes from the
  // missing wonder.
  M().mPersonnel->AddUnit(Soldier());
  // Without a wonder nothing is made, and the retaliation is over.
  M().mRetaliate = 1;
  M().PlanAttack(5000);
  EXPECT_TRUE(AC().GetGroups().empty());
  // The flag is cleared even when no target was found, which is why it has to be set again for the
  // second attempt.
  EXPECT_EQ(M().mRetaliate, 0);
  theFoe(theWonderClass, 40, 40);
  // From home at (20, 20) this wonder is 4 and 5 tiles away, a squared distance of 41. The one at
  // (16, 25) has the same distance, and the one at (40, 40) has 800.
  KDComplexUnit* const theNear = theFoe(theWonderClass, 24, 25);
  theFoe(theWonderClass, 16, 25);  // as near: the first found stays
  M().mRetaliate = 1;
  M().PlanAttack(6000);
  ASSERT_EQ(AC().GetGroups().size(), 1u);
  const KDCPAGTask& theTask = AC().GetGroups().front()->mTask;
  EXPECT_EQ(theTask.GetTargetUnit(), theNear);
  EXPECT_EQ(theTask.mKind, 7);
  EXPECT_EQ(theTask.mPriority, 3);
  EXPECT_EQ(theTask.mLocation.mPoint, (U2DPoint{24, 25}));
}

TEST_F(KDCPCombatManagerTest, TheCloseResourceAndRevengeChoicesAreWeighedAgainstKAndJ) {
  using CM = KDCPCombatManager;
  struct Case {
    bool mClose, mResource, mRevenge;
    float mK, mJ;
    uint32_t mDraw;  ///< every draw is this × 2^-24
    int32_t mExpected;
  };
  constexpr uint32_t kZero = 0, kHalf = 1u << 23;
  // The letter r is the draw. With all three choices open, K parts close from resource and J parts
  // resource from revenge. With close or resource missing, J alone decides between the one that is
  // left and revenge, and without revenge a draw above J falls back on what remains.
  const Case theCases[] = {
      {true, true, true, 0, 1, kZero, CM::kAttackClose},          // r ≤ K
      {true, true, true, 0, 1, kHalf, CM::kAttackResource},       // K < r ≤ J
      {true, true, true, 0, 0, kHalf, CM::kAttackRevenge},        // r > J
      {true, true, false, 0, 0, kHalf, CM::kAttackResource},      // r > J, but no revenge
      {false, true, true, 0, 0, kHalf, CM::kAttackRevenge},
      {false, true, true, 0, 1, kHalf, CM::kAttackResource},
      {true, false, true, 0, 0, kHalf, CM::kAttackRevenge},
      {true, false, true, 0, 1, kHalf, CM::kAttackClose},
      {true, false, false, 0, 0, kHalf, CM::kAttackClose},
      {false, false, true, 0, 0, kHalf, CM::kAttackRevenge},
      {false, false, false, 1, 1, kZero, CM::kAttackNone},
  };
  for (const Case& c : theCases) {
    // The same constant generator as in the tower test, so r is exactly 0 or 0.5 however many
    // draws the choice takes.
    mRandom.Setup(0, kuRandomModulus, c.mDraw << 7, 0);
    EXPECT_EQ(CM::ChooseAttackKind(c.mClose, c.mResource, c.mRevenge, c.mK, c.mJ), c.mExpected)
        << c.mClose << c.mResource << c.mRevenge << " K " << c.mK << " J " << c.mJ << " draw " << c.mDraw;
  }
}

TEST_F(KDCPCombatManagerTest, OnlyTheNinthEpochOfAPlayerThatStartedBelowItLooksForATarget) {
  Enemy(1);
  struct Case {
    int32_t mEpoch;
    int32_t mStartEpoch;
    bool mLooks;  ///< an enemy is drawn
  };
  // Epochs 8 and 10 bracket the ninth, and the start at 9 shows that a player who began there does
  // not look either.
  for (const Case& c : {Case{9, 0, true}, Case{8, 0, false}, Case{9, 9, false}, Case{10, 0, false}}) {
    mComputer->mTechTree->mStartEpoch = c.mStartEpoch;
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 9u);
    const float theFirst = NextDraw();
    // Rewinds the generator as in the test of the answer modes: a next draw other than theFirst
    // means that a target was looked for.
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 9u);
    M().OnEpochAdvanced(c.mEpoch);
    EXPECT_EQ(NextDraw() != theFirst, c.mLooks) << "epoch " << c.mEpoch << " from " << c.mStartEpoch;
    // No army of the enemy is known: no group is kept either way.
    EXPECT_TRUE(AC().GetGroups().empty());
  }
}

TEST_F(KDCPCombatManagerTest, GetMilitaryAllowanceIsZeroWithoutPopulationRoom) {
  mComputer->mAdjustedPopulationLimit = 0;
  mComputer->mActiveComputerPlayer = 1;
  EXPECT_EQ(M().GetMilitaryAllowance(), 0);
  EXPECT_EQ(M().GetMilitaryRoom(), 0);
  mComputer->mAdjustedPopulationLimit = 40;
  mComputer->mCitizenTargetCountPopLimitPercentage = 0.25f;
  // A quarter of the 40 places goes to citizens, 10 of them, which leaves 30 for soldiers.
  EXPECT_EQ(M().GetMilitaryAllowance(), 30);
  M().mPersonnel->AddUnit(Soldier());
  EXPECT_EQ(M().GetMilitaryRoom(), 29) << "the pooled soldier takes one place";
}

TEST_F(KDCPCombatManagerTest, MilitaryRoomTakesTheSoldiersOnOrderAndTheRoomEachFills) {
  // 40 places, a quarter for citizens: 30 for soldiers.
  mComputer->mAdjustedPopulationLimit = 40;
  mComputer->mActiveComputerPlayer = 1;
  mComputer->mCitizenTargetCountPopLimitPercentage = 0.25f;
  KDUnitClass* const theCitizen = Kind(kCitizen, 6);
  struct Case {
    const char* mName;
    int32_t mPopulation;  ///< the room one soldier fills
    int32_t mOwn;         ///< soldiers on the map, in no group and not pooled
    int32_t mQueued;      ///< soldiers on order
    int32_t mCitizensQueued;
    int32_t mRoom;
  };
  // The room is 30 less the places filled by soldiers on the map and on order. In the last case
  // that is 3 × (1 + 1) = 6, which leaves 24.
  const Case theCases[] = {
      {"nothing yet", 1, 0, 0, 0, 30},
      {"a soldier outside every group", 1, 1, 0, 0, 29},
      {"two soldiers on order", 1, 0, 2, 0, 28},
      {"citizens on order take none", 1, 0, 0, 3, 30},
      {"a soldier filling three places", 3, 1, 1, 0, 24},
  };
  for (const Case& c : theCases) {
    mSoldierClass->mPlayerValues.mPopulation = c.mPopulation;
    // Soldiers of an earlier case must not count in a later one: the third case expects 28 for its
    // two on order, not 27.
    T().Clear();
    for (int32_t i = 0; i < c.mOwn; ++i) Soldier(10 + i, 10);
    // Orders are kept by epoch. They go under the starting epoch, and a negative one is raised to
    // 0 because it is used as an index.
    auto& theQueue = T().mPendingByEpoch[static_cast<size_t>(std::max(mComputer->mTechTree->mStartEpoch, 0))];
    if (c.mQueued > 0) theQueue.push_back(KDCPPendingUnitCount{kSoldier, c.mQueued, 0, 0});
    if (c.mCitizensQueued > 0) theQueue.push_back(KDCPPendingUnitCount{theCitizen->mClassID, c.mCitizensQueued, 0, 0});
    EXPECT_EQ(M().GetMilitaryRoom(), c.mRoom) << c.mName;
  }
}

TEST_F(KDCPCombatManagerTest, OnlyIdleBombardsOfAPlayerWithThePowerDrawForTheEnemysRichestTown) {
  KDPlayer* const theEnemy = Enemy(1);
  KDUnitClass* const theBombardClass = Kind(507, 2);
  KDComplexUnit* const theIdle = Own(theBombardClass, 12, 12);
  KDComplexUnit* const theBusy = Own(theBombardClass, 14, 12);
  // A counter of 1 marks a bombard as busy. This one stays busy in every case, so at most one draw
  // for a bombard is expected.
  theBusy->mTargetIndexB = 1;
  theIdle->mTargetIndexB = 0;
  struct Case {
    const char* mName;
    bool mTown;
    int32_t mIdleCounter;
    int32_t mDraws;  ///< draws for the bombards, before the timer's
  };
  const Case theCases[] = {
      {"one idle bombard of two", true, 0, 1},
      {"a new bombard is idle", true, -1, 1},
      {"both busy", true, 1, 0},
      {"no enemy town", false, 0, 0},
  };
  for (const Case& c : theCases) {
    theIdle->mTargetIndexB = c.mIdleCounter;
    KDTown theTown(theEnemy, 9);
    theEnemy->mTowns.clear();
    if (c.mTown) theEnemy->mTowns.push_back(&theTown);
    // Replays the draws in the manager's order: the enemy, one for each idle bombard, then the
    // timer. One draw too many or too few gives the timer another value, so the time at the end
    // also checks how many bombards drew.
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 17u);
    (void)KDPickRandomEnemyPlayer(mComputer);
    for (int32_t i = 0; i < c.mDraws; ++i) NextDraw();
    // At difficulty level 2, set before the call below, the wait is drawn between 120 and 270
    // seconds.
    const auto theDelay = static_cast<uint32_t>(RTSPhysics::RandomIntFromDraw(NextDraw(), 120000, 270000));
    const uint32_t theExpected = 5000u + theDelay;
    // Rewinds to the same seed, so the manager meets the very draws that were just replayed.
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 17u);
    mComputer->mDifficultyLevel = 2;
    M().BombardEnemyTown(5000);
    EXPECT_EQ(M().mNextBombardTime, theExpected) << c.mName;
    // The town lives only for this round, so the enemy must drop its pointer to it before the
    // round ends.
    theEnemy->mTowns.clear();
  }
}

TEST_F(KDCPCombatManagerTest, TheBombardTimerRunsOnlyForAPlayerWithThePower) {
  mComputer->mActiveComputerPlayer = 1;
  M().Update(5000);
  EXPECT_EQ(M().mNextBombardTime, 0u) << "without the power the bombard timer never runs";
  mComputer->SetCivFlag(19, true);
  M().Update(6000);
  // The middle level waits 240 to 450 seconds between bombardments.
  EXPECT_GE(M().mNextBombardTime, 6000u + 240000u);
  EXPECT_LE(M().mNextBombardTime, 6000u + 450000u);
  // At 7000 the next bombardment is still far off, since it cannot come before 246000; the update
  // below must therefore leave the time as it is.
  const uint32_t theNext = M().mNextBombardTime;
  M().Update(7000);
  EXPECT_EQ(M().mNextBombardTime, theNext) << "not due yet";
}

TEST_F(KDCPCombatManagerTest, AUnitOfTheSelfDirectedSetNeverJoinsThePoolAndOneThatAttacksGoesItsOwnWay) {
  std::string theSets = "table = DBUnitSet\n";
  // These fill the places 0 to 422, so the record that names the soldier class stands at place
  // 423, matching its index.
  for (int32_t i = 0; i < 423; ++i) theSets += "[record]\n";
  KDTestLoadTableText(kkdttUnitSet, theSets + "[record]\nIndex = 423\nClassIDs = " + std::to_string(kSoldier) + "\n");
  std::string theBehaviours = "table = DBUnitBehavior\n";
  // Six records give the behaviours 0 to 5; the test needs the last of them.
  for (int32_t i = 0; i < 6; ++i) theBehaviours += "[record]\nMarker = 0\nAllUnits = 0\nFlags = 1 0 0 0\n";
  KDTestLoadTableText(kkdttUnitBehavior, theBehaviours);
  ASSERT_NE(KDUnitBehavior::Get(5), nullptr);
  // The bits are first sized to the number of loaded sets, so that bit 423 exists when it is set.
  mSoldierClass->mUnitSetBits.Reset(gUnitSetManager.GetUnitSetCount());
  mSoldierClass->mUnitSetBits.Set(423);
  mComputer->mActiveComputerPlayer = 1;
  KDUnitActionTable theActions;
  // Both rounds keep the unit out of the pool. Only the one whose script holds action 2016 also
  // gives it behaviour 5.
  for (const bool theAttacks : {false, true}) {
    theActions.clear();
    if (theAttacks) theActions[2016] = std::make_unique<KDUnitAction>(2016);
    mSoldierClass->mBehaviorScript = &theActions;
    KDComplexUnit* const theUnit = Soldier();
    // Cleared first, so a behaviour found afterwards was set by TakeOverNewUnit.
    theUnit->mBehavior = nullptr;
    M().TakeOverNewUnit(theUnit);
    EXPECT_TRUE(M().mPersonnel->GetAvailableUnits().empty()) << "attacks " << theAttacks;
    EXPECT_EQ(theUnit->mBehavior, theAttacks ? KDUnitBehavior::Get(5) : nullptr);
  }
  // The action table is local to this test, so the class must let go of it before it goes out of
  // scope. The set bits and the loaded tables are dropped as well, so that they do not reach other
  // tests.
  mSoldierClass->mBehaviorScript = nullptr;
  mSoldierClass->mUnitSetBits.Reset(0);
  KDUnitBehavior::Release();
  gUnitSetManager.Release();
}

// Fills one manager so that the round trip and the cut records work on real content in its lists,
// cells and logs. Fill() must run first in each test that reads the filled manager or mUnit.
class KDCPCombatRecordTest : public KDCPCombatManagerTest {
 protected:
  /// A manager with something in every record.
  void Fill() {
    ReadyToRecruit();
    KDPlayer* const theEnemy = Enemy(1);
    mUnit = Soldier();
    // This soldier is pooled and then recruited by the group made next, so the saved group has a
    // member. mUnit stays out of the pool and serves as a target and as the user of a power.
    M().mPersonnel->AddUnit(Soldier(20, 20));
    ASSERT_NE(KDTestAnswerAt(AC(), theEnemy, U2DPoint{12, 12}), nullptr);
    // Kinds 1 and 7 go to the naval tasks in that order and 12 to the land tasks. Only kind 7 has
    // a target unit, so tasks with and without one are both saved.
    for (int32_t theKind : {1, 7, 12}) {
      KDCPAGTask theTask;
      theTask.mKind = theKind;
      theTask.mTargetPlayer = theEnemy;
      theTask.mLocation.mPoint = {theKind, 2};
      theTask.mValid = 1;
      if (theKind == 7) theTask.SetTargetUnit(mUnit);
      (theKind == 12 ? M().mLandTasks : M().mNavalTasks).push_back(theTask);
    }
    M().mWonderAttackTimes = {77000};
    M().mThreatCells[{1, 2}] = 7;
    // A negative coordinate shows that the cells keep their sign in the record.
    M().mThreatCells[{-3, 4}] = 19;
    M().AddPendingPowerUse(mUnit, 51, 4000);
    M().mMessageLogs[1].mNextTimes = {{0, 250000}, {3, 900000}};
    M().mMessageLogs[5].mEnabled = 0;
    M().mRetaliate = 1;
    M().mNextBombardTime = 123;
    M().mNextTrainingTime = 456;
  }
  // The target of the task of kind 7 and the unit of the pending power use; a restored copy has to
  // point to this same unit.
  KDComplexUnit* mUnit = nullptr;
};

TEST_F(KDCPCombatRecordTest, ARecordReadBackWritesTheSameBytesAndKeepsTheTaskOrder) {
  Fill();
  M().mPersonnel->SetNextUpdateTime(31000);
  // 2.25 holds the sixteen records alone; from 2.26 the personnel's next
  // update time follows its record.
  for (const uint32_t theMinor : {25u, 26u}) {
    FSMemoryFile theOut;
    ASSERT_EQ(M().Persist(2, theMinor, theOut), keseOK);
    const std::vector<uint8_t> theBytes = theOut.GetBytes();
    KDCPCombatManager theCopy(mComputer);
    FSMemoryFile theFile = KDTestMemoryFile(theBytes);
    ASSERT_EQ(theCopy.Restore(2, theMinor, theFile), keseOK) << theMinor;
    // Nothing may be left over: restoring has to read exactly as many bytes as saving wrote.
    EXPECT_EQ(theFile.GetRemaining(), 0u) << theMinor;
    // Comes after Restore and before any use of the copy, because the units and players its
    // records name have to be found again before they can be compared or saved.
    ASSERT_EQ(theCopy.RepairPointers(2, theMinor), keseOK) << theMinor;
    FSMemoryFile theAgain;
    ASSERT_EQ(theCopy.Persist(2, theMinor, theAgain), keseOK);
    // Comparing the bytes covers every field that is saved; the checks that follow look at order
    // and pointers one by one.
    EXPECT_EQ(theAgain.GetBytes(), theBytes) << theMinor;
    EXPECT_EQ(theCopy.mPersonnel->GetNextUpdateTime(), theMinor >= 26 ? 31000u : 0u) << theMinor;
    ASSERT_EQ(theCopy.mNavalTasks.size(), 2u);
    EXPECT_EQ(theCopy.mNavalTasks[0].mKind, 1);
    EXPECT_EQ(theCopy.mNavalTasks[1].mKind, 7);
    EXPECT_EQ(theCopy.mNavalTasks[1].GetTargetUnit(), mUnit);
    EXPECT_EQ(theCopy.mNavalTasks[1].mTargetPlayer, gWorld.GetKDPlayer(1));
    ASSERT_EQ(theCopy.mPendingPowerUses.size(), 1u);
    EXPECT_EQ(theCopy.mPendingPowerUses[0].mUnit, mUnit);
    ASSERT_EQ(theCopy.mAttackCommander->GetGroups().size(), 1u);
    EXPECT_EQ(theCopy.mAttackCommander->GetGroups().front()->mSubGroups.front()->GetUnitCount(), 1);
    EXPECT_EQ(theCopy.mMessageLogs[5].mEnabled, 0);
    // The personnel's time counts in the checksum: only 2.26 keeps it.
    if (theMinor >= 26) EXPECT_EQ(theCopy.GetChecksum(), M().GetChecksum());
  }
}

TEST_F(KDCPCombatRecordTest, ARecordCutAnywhereFails) {
  Fill();
  const std::vector<uint8_t> theBytes = Save(M());
  // Every length from 0 to one byte short of the whole is tried. The full length is left out
  // because it restores without an error.
  for (size_t n = 0; n < theBytes.size(); ++n) {
    KDCPCombatManager theCopy(mComputer);
    FSMemoryFile theFile = KDTestMemoryFile(std::vector<uint8_t>(theBytes.begin(), theBytes.begin() + n));
    EXPECT_NE(theCopy.Restore(2, 25, theFile), keseOK) << n;
  }
}

TEST_F(KDCPCombatRecordTest, CountsBeyondWhatTheFileHoldsAndUnknownSubGroupKindsFail) {
  // The same saved record with one count or kind replaced.
  ReadyToRecruit();
  KDPlayer* const theEnemy = Enemy(1);
  M().mPersonnel->AddUnit(Soldier(20, 20));
  ASSERT_NE(KDTestAnswerAt(AC(), theEnemy, U2DPoint{12, 12}), nullptr);
  std::vector<uint8_t> theBytes = Save(M());
  // Past the personnel record (2.25 keeps no time after it): the group
  // count, the group's task, then the subgroup count and the first
  // subgroup's kind.
  FSMemoryFile thePersonnel;
  ASSERT_EQ(M().mPersonnel->Persist(2, 25, thePersonnel), keseOK);
  // The personnel record comes first and is saved on its own with the same version, so its length
  // is the offset of the group count.
  const size_t theGroups = thePersonnel.GetBytes().size();
  // Past the 4 bytes of the group count and the first group's task; the subgroup count there takes
  // another 4 bytes before the first subgroup's kind.
  const size_t theSubGroups = theGroups + 4 + KDCPAGTask::kRecordSize;
  const size_t theKind = theSubGroups + 4;
  struct Case {
    size_t mOffset;
    uint32_t mValue;
  };
  // Each case damages one field. The two counts claim 0x10000000 entries, far more than the bytes
  // that follow could hold, and the two kinds are ones no subgroup has.
  for (const Case& c : {Case{theGroups, 0x10000000u}, Case{theSubGroups, 0x10000000u}, Case{theKind, 9u},
                        Case{theKind, 0xFFFFFFFFu}}) {
    std::vector<uint8_t> theEdited = theBytes;
    // The record stores numbers with the lowest byte first, so 0x10000000 is written as 00 00 00
    // 10.
    for (uint32_t i = 0; i < 4; ++i) theEdited[c.mOffset + i] = static_cast<uint8_t>(c.mValue >> (8 * i));
    KDCPCombatManager theCopy(mComputer);
    FSMemoryFile theFile = KDTestMemoryFile(theEdited);
    // The result must be the code for corrupt data and not just some failure, which is stricter
    // than the check on cut records.
    EXPECT_EQ(theCopy.Restore(2, 25, theFile), keseCorruptData) << c.mOffset << " " << c.mValue;
  }
}

}  // namespace
