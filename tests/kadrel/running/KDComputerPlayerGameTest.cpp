// End to end: the program starts on the sample data, a new game between
// three computer players is opened through the game state and the turns of
// the lock-step run its ticks. The scheduler lists the three, each thinks in
// turn about once a second of game clock: it draws its personality, sets its
// attack, spending and expansion timers and its resignation time, recomputes
// its population limit once it has units (placed on an early turn, as a
// scenario would), takes its home point from its first unit, lets its build
// manager take its turns, and keeps its removal list empty. Its living
// soldiers wait in its personnel pool, it keeps files on the players it is
// hostile to and its exploration runs on its timer. Midway each attack timer
// is made due, as a scenario's attack command would: every computer player
// then plans an attack on a neighbour, and its attack group recruits its
// pooled soldiers. In the three-player game each player has a town centre
// and troopers, the class it trains: the unit selector chooses troopers and
// the personnel serves them from the pool; the groups march and fight within
// a minute. Played twice, the game gives the same checksum at every tick. Saved by the host midway, it plays the unsaved game's states, and
// the saved file loads and plays on with every computer-player timer where
// it stood when the game was saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPWallManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace {

constexpr uint32_t kCPTurns = 1200;  ///< one tick each
constexpr uint8_t kCPRate = 100;     ///< ticks per second: 10 ms of game clock each
constexpr uint32_t kCPPlaceTurn = 2;
constexpr uint32_t kCPAttackTurn = 600;
constexpr uint32_t kCPSaveTurn = 900;  ///< groups march; saved at the end of the turn before
constexpr int32_t kCPUnitClass = 1905;  ///< a sample walker
/// The three-player game's armies: troopers, which the town centre trains,
/// so that the unit selector chooses their class and the personnel serves
/// the groups from the pooled troopers. A trooper sees 10 tiles and fires at
/// 4, so the groups march a while, waypoint by waypoint, before they meet.
constexpr int32_t kCPTrooperClass = 1963;
constexpr int32_t kCPTownCentreClass = 507;
constexpr uint32_t kCPBattleTurns = 6000;  ///< one tick each: 60 s of game clock

/// The row a player's walkers start on: far apart, so that the groups walk
/// a while before the fighting (where the fallen leave) begins.
int32_t HomeRow(uint32_t inPlayer) { return 4 + 20 * (static_cast<int32_t>(inPlayer) - 1); }

/// The soldiers each player gets, and whether it gets a town centre too
/// (set before a game is played).
int32_t sCPSoldierClass = kCPUnitClass;
bool sCPWithTownCentre = false;

/// Places four soldiers of every playing player, and its town centre off
/// their row when the game has them, as a scenario would.
class KDCPPlaceUnitsMessage : public NEMessage {
 public:
  KDCPPlaceUnitsMessage() : NEMessage(201, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(sCPSoldierClass);
    if (theClass == nullptr) return;
    KDUnitClass* const theCentre = sCPWithTownCentre ? KDGetUnitClass(kCPTownCentreClass) : nullptr;
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      for (int32_t i = 0; i < 4; ++i) {
        const UMVector3 thePoint{static_cast<float>(6 + 2 * i), static_cast<float>(HomeRow(p)), 0.0f};
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, thePoint, 0.0f); theUnit != nullptr) {
          theUnit->Dereference();  // the owner and the world hold it now
        }
      }
      if (theCentre == nullptr) continue;
      const UMVector3 thePoint{30.0f, static_cast<float>(HomeRow(p) + 4), 0.0f};
      if (KDUnit* theUnit = theCentre->CreateUnitAt(thePlayer, thePoint, 0.0f); theUnit != nullptr) {
        theUnit->Dereference();
      }
    }
  }
};

std::mutex sCPLock;
std::map<uint32_t, int32_t> sCPFirstAttacks;  ///< guarded by sCPLock: the first attack times drawn, by player

/// Makes every computer player's attack timer due, as a scenario would.
class KDCPAttackTimerMessage : public NEMessage {
 public:
  KDCPAttackTimerMessage() : NEMessage(202, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      std::lock_guard<std::mutex> theGuard(sCPLock);
      sCPFirstAttacks[p->GetNumber()] = p->mNextTimeForCombat;
      p->mTimedAttacksEnabled = 1;
      p->mNextTimeForCombat = static_cast<int32_t>(KDGetGameClock());
    }
  }
};

uint32_t sCPOrderTurn = 0xFFFFFFFFu;  ///< the first turn that may give the attack-players order; none by default
uint32_t sCPOrderPlayer = 0;            ///< guarded by sCPLock: the player that gave it (0: not yet)
/// Guarded by sCPLock: per computer player, the task kinds of the groups it
/// made in answer (−1 for a group against another player).
std::map<uint32_t, std::vector<int32_t>> sCPOrderAnswers;
std::vector<uint32_t> sCPOrderUnpooled;  ///< guarded by sCPLock: computer players without pooled soldiers then

/// The attack-players order, as a player's command sends it (its own
/// machine is the source), once: by the first player with a living unit
/// that an enemy computer player with pooled soldiers can answer.
class KDCPAttackPlayersOrderMessage : public NEMessage {
 public:
  KDCPAttackPlayersOrderMessage() : NEMessage(204, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    {
      std::lock_guard<std::mutex> theGuard(sCPLock);
      if (sCPOrderPlayer != 0) return;
    }
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const theNamed = gWorld.GetKDPlayer(p);
      bool theLiving = false;
      for (RTSUnit* u = theNamed != nullptr ? theNamed->GetFirstUnit() : nullptr; u != nullptr && !theLiving;
           u = u->mNextPlayerUnit) {
        theLiving = static_cast<KDUnit*>(u)->mHitPoints > 0;
      }
      bool theAnswerable = false;
      for (KDComputerPlayer* c : gArtificialIntelligence->GetComputerPlayers()) {
        theAnswerable = theAnswerable || (c->GetNumber() != p && c->IsHostileToward(p) &&
                                          !c->mCombatManager->mPersonnel->GetAvailableUnits().empty());
      }
      if (!theLiving || !theAnswerable) continue;
      {
        std::lock_guard<std::mutex> theGuard(sCPLock);
        sCPOrderPlayer = p;
      }
      std::map<uint32_t, int32_t> theBefore;
      for (KDComputerPlayer* c : gArtificialIntelligence->GetComputerPlayers()) {
        theBefore[c->GetNumber()] = c->mCombatManager->mNextGroupID;
        // A player without pooled soldiers can recruit no group: its
        // answer is marked by an empty list with a 0 in front.
        if (c->mCombatManager->mPersonnel->GetAvailableUnits().empty()) {
          std::lock_guard<std::mutex> theGuard(sCPLock);
          sCPOrderUnpooled.push_back(c->GetNumber());
        }
      }
      KDMAttackPlayers theOrder(p, true);
      theOrder.mSource = theNamed->mCommID;
      theOrder.Execute();
      // What each computer player made in answer: its new groups' tasks.
      std::lock_guard<std::mutex> theGuard(sCPLock);
      for (KDComputerPlayer* c : gArtificialIntelligence->GetComputerPlayers()) {
        std::vector<int32_t>& theKinds = sCPOrderAnswers[c->GetNumber()];
        theKinds.clear();
        for (const auto& g : c->mCombatManager->mAttackCommander->GetGroups()) {
          if (g->mGroupID < theBefore[c->GetNumber()]) continue;
          const bool theAtNamed = g->GetTargetPlayer() != nullptr && g->GetTargetPlayer()->GetNumber() == p;
          theKinds.push_back(theAtNamed ? g->mTask.mKind : -1);
        }
      }
      return;
    }
  }
};

/// Every timer of one computer player, by name, in game ms.
using KDCPTimers = std::map<std::string, uint32_t>;

KDCPTimers ReadTimers(const KDComputerPlayer& p) {
  const auto At = [](int32_t inTime) { return static_cast<uint32_t>(inTime); };
  const KDCPCombatManager& theCombat = *p.mCombatManager;
  const KDCPCivilizationManager& theEconomy = *p.mCivilizationManager;
  const KDCPBuildManager& theBuild = p.GetBuildManager();
  return {{"combat", At(p.mNextTimeForCombat)},
          {"spending", At(p.mNextTimeForAdjustingSpendingDecisions)},
          {"last attack", At(p.mLastAttackTime)},
          {"population limit", At(p.mNextTimeForPopLimitAdjustment)},
          {"expansion", At(p.mNextTimeForExpansion)},
          {"resignation", At(p.mResignationCheckTime)},
          {"bombard", theCombat.mNextBombardTime},
          {"training", theCombat.mNextTrainingTime},
          {"personnel", theCombat.mPersonnel->GetNextUpdateTime()},
          {"defence", theCombat.mDefenseCommander->GetNextUpdateTime()},
          {"purge", theCombat.mAttackCommander->GetNextPurgeTime()},
          {"naval mode", theCombat.mAttackCommander->mNextNavalModeTime},
          {"epoch", theEconomy.mNextEpochAdvanceTime},
          {"building check", theEconomy.mLastBuildingCheckTime},
          {"repair check", theEconomy.mNextRepairCheckTime},
          {"settlement upgrade", theEconomy.mNextSettlementUpgradeCheckTime},
          {"town centre upgrade", theEconomy.mNextTownCenterUpgradeCheckTime},
          {"morale", theEconomy.mNextMoraleCheckTime},
          {"airport search", theEconomy.mNextAirportSearchForTransportTime},
          {"build queue", theBuild.mNextTimeToCheckBuildQueue},
          {"unfinished buildings", theBuild.mNextTimeToCheckUnfinishedBuildings},
          {"research", theEconomy.mResearchManager->mNextRandomTime},
          {"distribution", theEconomy.mResourceManager->mNextUpdateDistributionTime},
          {"walls", theEconomy.mWallManager->mNextWallCheckTime},
          {"exploration", p.mExplorationManager->mNextUpdateTime}};
}

std::vector<KDCPTimers> sCPTimers;  ///< guarded by sCPLock: each computer player's, at the turn read
size_t sCPGroupedAtRead = 0;        ///< guarded by sCPLock: living soldiers in attack groups, at the turn read

/// The living soldiers in a computer player's task groups.
size_t CountGrouped(const KDComputerPlayer& p) {
  size_t theCount = 0;
  for (const auto& theGroup : p.mCombatManager->mAttackCommander->GetGroups()) {
    if (!theGroup->IsTaskGroup() || theGroup->IsEmpty()) continue;
    for (const KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
      for (const KDComplexUnit* theUnit : theSub->GetUnits()) theCount += theUnit->mHitPoints > 0 ? 1 : 0;
    }
  }
  return theCount;
}

/// Reads every computer player's timers as the turn begins.
class KDCPReadTimersMessage : public NEMessage {
 public:
  KDCPReadTimersMessage() : NEMessage(203, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    std::lock_guard<std::mutex> theGuard(sCPLock);
    sCPTimers.clear();
    sCPGroupedAtRead = 0;
    for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      sCPTimers.push_back(ReadTimers(*p));
      sCPGroupedAtRead += CountGrouped(*p);
    }
  }
};

struct KDComputerSeat {
  uint32_t mNumber = 0;
  uint8_t mInitialTimerSet = 0;
  float mPersonalityA = 0;
  float mPersonalityB = 0;
  int32_t mNextCombat = 0;
  int32_t mNextSpending = 0;
  int32_t mNextExpansion = 0;
  int32_t mResignationTime = 0;
  uint8_t mResignationEnabled = 0;
  int32_t mNextLimitTime = 0;
  size_t mUnitsToRemove = 1;
  int32_t mUnits = 0;
  U2DPoint mHome;                  ///< the build manager's starting position
  uint32_t mNextBuildQueueTime = 0;
  bool mEconomyStarted = false;     ///< the civilization manager's first turn ran
  uint32_t mNextEpochTime = 0;
  uint32_t mNextResearchTime = 0;
  uint8_t mResourcesStarted = 0;    ///< the resource manager's first turn ran
  int32_t mWoodNeed = 0;
  int32_t mGoldNeed = 0;
  uint32_t mNextDistributionTime = 0;
  uint32_t mNextWallCheckTime = 0;
  size_t mPooled = 0;               ///< units waiting in the personnel pool
  int32_t mFirstCombat = 0;         ///< the first attack time, drawn at the start
  int32_t mGroupsMade = 0;          ///< attack groups ever made
  size_t mTaskGroups = 0;           ///< attack groups made for a task, with subgroups
  size_t mGrouped = 0;              ///< living units in attack groups
  size_t mControlled = 0;           ///< living units of the groups that have a controller
  size_t mScanned = 0;              ///< subgroups that have scanned round their units
  std::vector<uint32_t> mTargets;   ///< the task groups' target players
  size_t mLiving = 0;               ///< soldiers still alive
  size_t mBuildings = 0;            ///< buildings still standing
  std::vector<uint32_t> mFiles;     ///< players the intelligence keeps files on
  std::vector<uint32_t> mHostile;   ///< players of slots 1 and up it is hostile to
  uint8_t mExplorationOn = 0;
  uint32_t mNextExplorationTime = 0;
  uint8_t mWonderWar = 0;
  bool operator==(const KDComputerSeat&) const = default;
};

struct KDComputerGameRecord {
  bool mStarted = false;
  std::vector<KDComputerSeat> mSeats;  ///< in the scheduler's order
  uint32_t mInterval = 0;
  uint32_t mClock = 0;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mStateChecksums;  ///< without the session's input count and selection sum
  std::string mReport;                    ///< the world's checksum report after a load
  std::vector<KDCPTimers> mTimers;        ///< as turn kCPSaveTurn begins
  size_t mGroupedAtRead = 0;              ///< living soldiers in attack groups, as turn kCPSaveTurn begins
};

std::vector<uint32_t> sCPChecksums;       ///< guarded by sCPLock
std::vector<uint32_t> sCPStateChecksums;  ///< guarded by sCPLock
std::vector<KDComputerGameRecord> sCPGames;

/// Reads what each computer player holds at the end of the run.
void ReadSeats(KDComputerGameRecord& ioRecord) {
  KDComputerGameRecord& theRecord = ioRecord;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  theRecord.mClock = KDGetGameClock();
  if (gArtificialIntelligence != nullptr) {
    theRecord.mInterval = gArtificialIntelligence->GetUpdateInterval();
    for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      KDComputerSeat s;
      s.mNumber = p->GetNumber();
      s.mInitialTimerSet = p->mInitialTimerSet;
      s.mPersonalityA = p->mPersonalityFactorA;
      s.mPersonalityB = p->mPersonalityFactorB;
      s.mNextCombat = p->mNextTimeForCombat;
      s.mNextSpending = p->mNextTimeForAdjustingSpendingDecisions;
      s.mNextExpansion = p->mNextTimeForExpansion;
      s.mResignationTime = p->mResignationCheckTime;
      s.mResignationEnabled = p->mResignationCheckEnabled;
      s.mNextLimitTime = p->mNextTimeForPopLimitAdjustment;
      s.mUnitsToRemove = p->GetUnitsToRemove().size();
      s.mUnits = p->GetUnitCount();
      s.mHome = p->GetBuildManager().GetStartingPosition();
      s.mNextBuildQueueTime = p->GetBuildManager().mNextTimeToCheckBuildQueue;
      const KDCPCivilizationManager& theEconomy = *p->mCivilizationManager;
      s.mEconomyStarted = theEconomy.mInitializationDone && !theEconomy.mSetNextEpochAdvanceTime;
      s.mNextEpochTime = theEconomy.mNextEpochAdvanceTime;
      s.mNextResearchTime = theEconomy.mResearchManager->mNextRandomTime;
      s.mResourcesStarted = theEconomy.mResourceManager->mInitializationDone;
      s.mWoodNeed = theEconomy.mResourceManager->GetNeed(3);
      s.mGoldNeed = theEconomy.mResourceManager->GetNeed(5);
      s.mNextDistributionTime = theEconomy.mResourceManager->mNextUpdateDistributionTime;
      s.mNextWallCheckTime = theEconomy.mWallManager->mNextWallCheckTime;
      s.mPooled = p->mCombatManager->mPersonnel->GetAvailableUnits().size();
      {
        std::lock_guard<std::mutex> theGuard(sCPLock);
        s.mFirstCombat = sCPFirstAttacks[p->GetNumber()];
      }
      s.mGroupsMade = p->mCombatManager->mNextGroupID - 1;
      for (const auto& theGroup : p->mCombatManager->mAttackCommander->GetGroups()) {
        if (!theGroup->IsTaskGroup() || theGroup->IsEmpty()) continue;
        ++s.mTaskGroups;
        if (theGroup->GetTargetPlayer() != nullptr) s.mTargets.push_back(theGroup->GetTargetPlayer()->GetNumber());
        for (const KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
          for (const KDComplexUnit* theUnit : theSub->GetUnits()) s.mGrouped += theUnit->mHitPoints > 0 ? 1 : 0;
          s.mScanned += theSub->GetNextScanTime() != 0 ? 1 : 0;
          for (const KDCPAttackSubGroupUnit* c : theSub->mUnits) {
            s.mControlled += c->mUnit != nullptr && c->mUnit->mHitPoints > 0 && c->mSubGroup == theSub ? 1 : 0;
          }
        }
      }
      for (const auto& [theNumber, theFile] : p->mCombatManager->mIntelligence->GetFiles()) {
        s.mFiles.push_back(theNumber);
      }
      for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theUnit = dynamic_cast<const KDUnit*>(u);
        if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theUnit->mQueuedForDelete != 0) continue;
        // The citizens the town centre trains are no soldiers.
        if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == p->GetCivSpecificUnitClassID(0)) continue;
        ++(theUnit->mUnitClass != nullptr && theUnit->mUnitClass->IsBuilding() ? s.mBuildings : s.mLiving);
      }
      for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
        if (i != p->GetNumber() && p->IsHostileToward(i)) s.mHostile.push_back(i);
      }
      s.mWonderWar = p->mCombatManager->mWonderWar;
      s.mExplorationOn = p->mExplorationManager->mEnabled;
      s.mNextExplorationTime = p->mExplorationManager->mNextUpdateTime;
      theRecord.mSeats.push_back(s);
    }
  }
  theLock->ReadUnlock();
}

/// The simulation's answer to each turn's checksum request (on its thread).
void RecordComputerChecksum(uint32_t, uint32_t inSum) {
  std::lock_guard<std::mutex> theGuard(sCPLock);
  sCPChecksums.push_back(inSum);
  const uint32_t theSession = gUserInputMessageCount + gCommunications->mSelection.GetSyncChecksum();
  sCPStateChecksums.push_back(inSum - theSession);
}

/// Runs turns [inFirst, inLast), one tick each, with the scenario's messages;
/// with inSave the host saves the game in the turn before kCPSaveTurn.
void RunComputerTurns(uint32_t inFirst, uint32_t inLast, bool inSave, KDComputerGameRecord& ioRecord) {
  gCommunications->mChecksumWatch = &RecordComputerChecksum;
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == kCPSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("cpmidgame"), 0, false, true, 0, false)));
    }
    if (t == kCPPlaceTurn) theMessages.push_back(new KDCPPlaceUnitsMessage);
    if (t == kCPAttackTurn) theMessages.push_back(new KDCPAttackTimerMessage);
    if (t == kCPSaveTurn) theMessages.push_back(new KDCPReadTimersMessage);
    if (t >= sCPOrderTurn && t < sCPOrderTurn + 400) theMessages.push_back(new KDCPAttackPlayersOrderMessage);
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kCPRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  KDRunQueuedTurns([inLast] {
    std::lock_guard<std::mutex> theGuard(sCPLock);
    return sCPChecksums.size() >= inLast;
  });
  gCommunications->mChecksumWatch = nullptr;
  std::lock_guard<std::mutex> theGuard(sCPLock);
  ioRecord.mChecksums = sCPChecksums;
  ioRecord.mStateChecksums = sCPStateChecksums;
  ioRecord.mTimers = sCPTimers;
  ioRecord.mGroupedAtRead = sCPGroupedAtRead;
}

/// Loads "cpmidgame" through the game's load service, as the load screen
/// does after resetting the simulation, and runs the turns from kCPSaveTurn
/// on. The record's checksums start with the saving game's up to kCPSaveTurn.
KDComputerGameRecord LoadComputerGameAndRunOn(const KDComputerGameRecord& inSaving) {
  KDComputerGameRecord theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  const ESResult theLoad = gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString("cpmidgame"))
                                                                : keseNotInitialized;
  theRecord.mStarted = theLoad == keseOK;
  EXPECT_EQ(theLoad, keseOK);
  if (!theRecord.mStarted) return theRecord;
  gWorld.GetLock()->ReadLock();
  theRecord.mReport = gWorld.mChecksumReport;
  gWorld.GetLock()->ReadUnlock();
  {
    std::lock_guard<std::mutex> theGuard(sCPLock);
    sCPChecksums.assign(inSaving.mChecksums.begin(), inSaving.mChecksums.begin() + kCPSaveTurn);
    sCPStateChecksums.assign(inSaving.mStateChecksums.begin(), inSaving.mStateChecksums.begin() + kCPSaveTurn);
    sCPTimers.clear();
    sCPGroupedAtRead = 0;
  }
  RunComputerTurns(kCPSaveTurn, kCPTurns, false, theRecord);
  ReadSeats(theRecord);
  return theRecord;
}

/// One game of kCPTurns turns from a new game; with inSave the host saves it
/// as "cpmidgame" on the way.
/// Opens a new game between inComputers computer players with the session
/// seed inSeed and forgets the last game's checksums and readings.
bool StartComputerGame(uint32_t inComputers, uint32_t inSeed) {
  gGameState.mSessionSeed = inSeed;
  UWideString theError;
  if (!gGameState.StartGame(KDComputerSlotOptions(inComputers), theError) || gPhysicsThread == nullptr) return false;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  std::lock_guard<std::mutex> theGuard(sCPLock);
  sCPChecksums.clear();
  sCPStateChecksums.clear();
  sCPTimers.clear();
  sCPGroupedAtRead = 0;
  return true;
}

KDComputerGameRecord PlayComputerGame(uint32_t inComputers = 3, bool inSave = false, uint32_t inTurns = kCPTurns) {
  KDComputerGameRecord theRecord;
  theRecord.mStarted = StartComputerGame(inComputers, 29);
  if (!theRecord.mStarted) return theRecord;
  RunComputerTurns(0, inTurns, inSave, theRecord);
  ReadSeats(theRecord);
  return theRecord;
}

void PlayComputerGamesTwice() {
  sCPFirstAttacks.clear();
  sCPGames.push_back(PlayComputerGame(3, false, kCPBattleTurns));
  sCPGames.push_back(PlayComputerGame(3, false, kCPBattleTurns));
}

class KDComputerPlayerGameTest : public KDEntryGameTest {
 protected:
  KDComputerPlayerGameTest() : KDEntryGameTest("kdcpgame") {}
  void SetUp() override {
    KDEntryGameTest::SetUp();
    sCPGames.clear();
    sCPSoldierClass = kCPUnitClass;
    sCPWithTownCentre = false;
  }
};

TEST_F(KDComputerPlayerGameTest, ThreeComputerPlayersThinkInTurnAndPlayTheSameTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sCPSoldierClass = kCPTrooperClass;
  sCPWithTownCentre = true;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface(PlayComputerGamesTwice));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(sCPGames.size(), 2u);
  for (const KDComputerGameRecord& r : sCPGames) {
    ASSERT_TRUE(r.mStarted);
    ASSERT_EQ(r.mSeats.size(), 3u);
    EXPECT_EQ(r.mInterval, 333u);
    ASSERT_GE(r.mClock, 10000u) << "every computer player thought ten times";
    for (size_t i = 0; i < r.mSeats.size(); ++i) {
      const KDComputerSeat& s = r.mSeats[i];
      if (i > 0) EXPECT_GT(s.mNumber, r.mSeats[i - 1].mNumber) << "player-table order";
      EXPECT_EQ(s.mInitialTimerSet, 1);
      EXPECT_GE(s.mPersonalityA, 0.4f);
      EXPECT_LT(s.mPersonalityA, 1.1f);
      EXPECT_GE(s.mPersonalityB, 0.85f);
      EXPECT_LT(s.mPersonalityB, 1.1f);
      EXPECT_GT(static_cast<uint32_t>(s.mNextCombat), r.mClock) << "the first attack lies ahead";
      EXPECT_GT(static_cast<uint32_t>(s.mNextSpending), r.mClock - 1000u);
      EXPECT_GT(static_cast<uint32_t>(s.mNextExpansion), r.mClock - 1000u);
      // The resignation check waits for the first attack time.
      EXPECT_TRUE(s.mResignationEnabled == 1 ? s.mResignationTime == -1 : s.mResignationTime == s.mFirstCombat);
      // Of its four troopers (and any it trained) it still counts the living
      // and the fallen not yet removed, and its town centre while it stands;
      // a seat may have lost its troopers to its neighbours.
      EXPECT_LE(s.mBuildings, 1u);
      EXPECT_GE(s.mUnits, static_cast<int32_t>(s.mLiving + s.mBuildings));
      // With units the full think runs: the population limit is recomputed
      // every minute from the first full think on.
      EXPECT_GT(s.mNextLimitTime, 60000);
      EXPECT_EQ(s.mUnitsToRemove, 0u);
      // The first unit listed set the home point; the build manager takes a
      // turn every three seconds.
      EXPECT_EQ(s.mHome, (U2DPoint{6, HomeRow(s.mNumber)}));
      EXPECT_GT(s.mNextBuildQueueTime, r.mClock);
      EXPECT_LE(s.mNextBuildQueueTime, r.mClock + 3000u);
      // The economy has run its first turn, drawn its first epoch time and
      // set its first random research time.
      EXPECT_TRUE(s.mEconomyStarted);
      EXPECT_GT(s.mNextEpochTime, 0u);
      EXPECT_GT(s.mNextResearchTime, 0u);
      // The resource manager listed the drop-off classes and armed its
      // timers; the opening's wood and gold needs stand; walls are checked
      // for the first time 510000 ms after the economy's first turn.
      EXPECT_EQ(s.mResourcesStarted, 1);
      EXPECT_GT(s.mWoodNeed, 0);
      EXPECT_GT(s.mGoldNeed, 0);
      EXPECT_GT(s.mNextDistributionTime, 0u);
      EXPECT_LE(s.mNextDistributionTime, r.mClock + 5000u);
      EXPECT_TRUE(s.mNextWallCheckTime == 0 || s.mNextWallCheckTime >= 510000u);
      // The troopers came to the pool as new soldiers, leave it as they fall
      // to the neighbours' troopers and join the attack groups; the
      // opponents it is hostile to each have a file, and so has the player
      // itself since it planned an attack.
      EXPECT_EQ(s.mPooled + s.mGrouped, s.mLiving);
      EXPECT_EQ(s.mControlled, s.mGrouped) << "every grouped soldier has its controller";
      EXPECT_FALSE(s.mHostile.empty());
      std::vector<uint32_t> theFiled = s.mHostile;
      theFiled.insert(std::lower_bound(theFiled.begin(), theFiled.end(), s.mNumber), s.mNumber);
      EXPECT_EQ(s.mFiles, theFiled);
      // The due timer made an attack group against an enemy; the unit
      // selector chose troopers, the class the town centre trains, and the
      // personnel served them from the pool (a group whose soldiers have all
      // fallen since is gone).
      EXPECT_GE(s.mGroupsMade, 1);
      for (uint32_t theTarget : s.mTargets) {
        EXPECT_TRUE(std::find(s.mHostile.begin(), s.mHostile.end(), theTarget) != s.mHostile.end()) << theTarget;
      }
      // Exploration is switched on with the game and waits for its next turn.
      EXPECT_EQ(s.mExplorationOn, 1);
      EXPECT_GT(s.mNextExplorationTime, r.mClock);
      EXPECT_LE(s.mNextExplorationTime, r.mClock + 30000u);
    }
    size_t thePooled = 0, theGrouped = 0, theLiving = 0;
    for (const KDComputerSeat& s : r.mSeats) {
      thePooled += s.mPooled;
      theGrouped += s.mGrouped;
      theLiving += s.mLiving;
    }
    EXPECT_LT(theLiving, 3u * 4u) << "the attack groups walked to their enemies and fought";
    EXPECT_GT(thePooled + theGrouped, 0u) << "some soldiers are still standing";
    EXPECT_GT(theGrouped, 0u) << "some soldiers went into attack groups";
    size_t theScanned = 0;
    for (const KDComputerSeat& s : r.mSeats) theScanned += s.mScanned;
    EXPECT_GT(theScanned, 0u) << "the groups' subgroups scanned round their soldiers";
    // Each drew its own personality.
    EXPECT_NE(r.mSeats[0].mPersonalityA, r.mSeats[1].mPersonalityA);
    ASSERT_EQ(r.mChecksums.size(), kCPBattleTurns);
  }
  EXPECT_EQ(sCPGames[0].mSeats, sCPGames[1].mSeats);
  for (uint32_t t = 0; t < kCPBattleTurns; ++t) {
    ASSERT_EQ(sCPGames[0].mChecksums[t], sCPGames[1].mChecksums[t]) << "tick " << t;
  }
}

TEST_F(KDComputerPlayerGameTest, AComputerGameSavedInPlayLoadsAndPlaysOn) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    sCPFirstAttacks.clear();
    // Two computer players and nature fill the three slots that a new game
    // of this kind keeps in its saved games.
    sCPGames.push_back(PlayComputerGame(2, false));
    sCPGames.push_back(PlayComputerGame(2, true));
    if (sCPGames.back().mStarted) sCPGames.push_back(LoadComputerGameAndRunOn(sCPGames.back()));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(sCPGames.size(), 3u);
  const KDComputerGameRecord& theUnsaved = sCPGames[0];
  const KDComputerGameRecord& theSaving = sCPGames[1];
  const KDComputerGameRecord& theLoaded = sCPGames[2];
  ASSERT_TRUE(theLoaded.mStarted);
  ASSERT_EQ(theUnsaved.mStateChecksums.size(), kCPTurns);
  ASSERT_EQ(theSaving.mStateChecksums.size(), kCPTurns);
  // Saving leaves the game as it was: the saving run plays the unsaved one's
  // states at every tick.
  for (uint32_t t = 0; t < kCPTurns; ++t) {
    ASSERT_EQ(theSaving.mStateChecksums[t], theUnsaved.mStateChecksums[t]) << "tick " << t;
  }
  // The saved file reads back whole: both computer players return with
  // their records and play on.
  ASSERT_EQ(theLoaded.mSeats.size(), 2u);
  for (size_t i = 0; i < theLoaded.mSeats.size(); ++i) {
    EXPECT_EQ(theLoaded.mSeats[i].mNumber, theSaving.mSeats[i].mNumber);
    EXPECT_EQ(theLoaded.mSeats[i].mInitialTimerSet, 1);
    EXPECT_EQ(theLoaded.mSeats[i].mGroupsMade, theSaving.mSeats[i].mGroupsMade);
  }
  // Every timer resumes where it stood: as the first turn after the save
  // begins, the loaded game's timers are the saving game's.
  ASSERT_EQ(theSaving.mTimers.size(), 2u);
  ASSERT_EQ(theLoaded.mTimers.size(), 2u);
  for (size_t i = 0; i < theLoaded.mTimers.size(); ++i) {
    for (const auto& [theName, theTime] : theSaving.mTimers[i]) {
      EXPECT_EQ(theLoaded.mTimers[i].at(theName), theTime) << "player " << i << ": " << theName;
    }
  }
  EXPECT_NE(theSaving.mTimers[0].at("purge"), 0u) << "the purge was armed when the game was saved";
  // The loaded game's attack groups kept their soldiers: as its first turn
  // begins they hold the living soldiers the saving game's held. (By the
  // end the groups may have fought to the last man: the fallen leave.)
  EXPECT_GT(theSaving.mGroupedAtRead, 0u) << "the groups march when the game is saved";
  EXPECT_EQ(theLoaded.mGroupedAtRead, theSaving.mGroupedAtRead) << "the loaded game's attack groups kept their soldiers";
  // And it plays on as the saving game did: the same states at every tick
  // after the save, the fallen that lay rotting at the save included.
  ASSERT_EQ(theLoaded.mStateChecksums.size(), kCPTurns);
  for (uint32_t t = kCPSaveTurn; t < kCPTurns; ++t) {
    ASSERT_EQ(theLoaded.mStateChecksums[t], theSaving.mStateChecksums[t]) << "tick " << t;
  }
}

}  // namespace

TEST_F(KDComputerPlayerGameTest, AnAttackPlayersOrderSendsTheNamedPlayersEnemiesAtItAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  // The order may come from turn 100 on, before the attack timers fall due
  // at turn 600.
  constexpr uint32_t kTurns = 600;
  sCPOrderTurn = 100;
  sCPOrderAnswers.clear();
  static std::vector<std::map<uint32_t, std::vector<int32_t>>> sAnswers;
  static std::vector<uint32_t> sOrderPlayers;
  sAnswers.clear();
  sOrderPlayers.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    sCPFirstAttacks.clear();
    for (int32_t theRun = 0; theRun < 2; ++theRun) {
      sCPOrderPlayer = 0;
      sCPOrderAnswers.clear();
      sCPOrderUnpooled.clear();
      sCPGames.push_back(PlayComputerGame(3, false, kTurns));
      std::lock_guard<std::mutex> theGuard(sCPLock);
      sAnswers.push_back(sCPOrderAnswers);
      sOrderPlayers.push_back(sCPOrderPlayer);
    }
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  sCPOrderTurn = 0xFFFFFFFFu;

  ASSERT_EQ(sCPGames.size(), 2u);
  for (const KDComputerGameRecord& r : sCPGames) {
    ASSERT_TRUE(r.mStarted);
    ASSERT_EQ(r.mSeats.size(), 3u);
  }
  ASSERT_EQ(sOrderPlayers.size(), 2u);
  ASSERT_NE(sOrderPlayers[0], 0u) << "an order was given";
  EXPECT_EQ(sOrderPlayers[1], sOrderPlayers[0]);
  EXPECT_EQ(sAnswers[1], sAnswers[0]) << "the same answers in both runs";
  sCPOrderPlayer = sOrderPlayers[0];
  sCPOrderAnswers = sAnswers[0];
  // The ordering player's enemies each struck at its cheapest unit with a
  // group of their pooled soldiers (task kind 12); an enemy without pooled
  // soldiers and the others made none. (The second run's unpooled list.)
  size_t theAnswering = 0;
  for (const KDComputerSeat& s : sCPGames[1].mSeats) {
    const std::vector<int32_t>& theKinds = sCPOrderAnswers[s.mNumber];
    const bool theEnemy = std::find(s.mHostile.begin(), s.mHostile.end(), sCPOrderPlayer) != s.mHostile.end();
    if (s.mNumber == sCPOrderPlayer || !theEnemy) {
      EXPECT_TRUE(theKinds.empty()) << "player " << s.mNumber;
      continue;
    }
    const bool theUnpooled =
        std::find(sCPOrderUnpooled.begin(), sCPOrderUnpooled.end(), s.mNumber) != sCPOrderUnpooled.end();
    EXPECT_EQ(theKinds, theUnpooled ? std::vector<int32_t>{} : std::vector<int32_t>{12}) << "player " << s.mNumber;
    theAnswering += theKinds.size();
    // No team can win by wonders: the war a non-wonder target starts ends
    // at the next update.
    EXPECT_EQ(s.mWonderWar, 0) << "player " << s.mNumber;
  }
  EXPECT_GT(theAnswering, 0u) << "some computer player answered the order";
  EXPECT_EQ(sCPGames[0].mSeats, sCPGames[1].mSeats);
  ASSERT_EQ(sCPGames[0].mChecksums.size(), sCPGames[1].mChecksums.size());
  for (size_t t = 0; t < sCPGames[0].mChecksums.size(); ++t) {
    ASSERT_EQ(sCPGames[0].mChecksums[t], sCPGames[1].mChecksums[t]) << "tick " << t;
  }
}

namespace {

constexpr uint32_t kThreatTurns = 900;       ///< one tick each: 9 s of game clock
constexpr uint32_t kThreatAttackTurn = 100;  ///< the attack timers fall due
constexpr uint32_t kThreatLateTurn = 300;    ///< newcomers arrive while the groups march
constexpr int32_t kThreatWalkers = 10;  ///< in two rows of five

/// Two camps a few tiles apart in the map's corner, ten walkers each,
/// and later two newcomers per player at home, as a scenario would place
/// them.
class KDCPThreatPlaceMessage : public NEMessage {
 public:
  explicit KDCPThreatPlaceMessage(bool inLate) : NEMessage(205, kNEAddressAll, 1, 0), mLate(inLate) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kCPUnitClass);
    if (theClass == nullptr) return;
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      const float theRow = p == 1 ? 3.0f : 13.0f;
      for (int32_t i = 0; i < (mLate ? 2 : kThreatWalkers); ++i) {
        const float theY = theRow + (mLate ? (p == 1 ? -2.0f : 3.0f) : static_cast<float>(i / 5));
        const UMVector3 thePoint{static_cast<float>(2 + i % 5), theY, 0.0f};
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, thePoint, 0.0f); theUnit != nullptr) {
          theUnit->Dereference();
        }
      }
    }
  }

 private:
  bool mLate;
};

/// What one computer player showed over the turns, read as each turn begins.
struct KDCPThreatSeat {
  uint32_t mNumber = 0;
  int32_t mMostThreat = 0;            ///< the highest count any threat cell reached
  uint32_t mCellsAnswered = 0;        ///< threat cells that passed twenty and were answered (and so cleared)
  std::map<std::pair<int32_t, int32_t>, int32_t> mCells;  ///< the threat cells as last read
  int32_t mGroupsAtLateTurn = 0;      ///< groups made before the newcomers arrived
  size_t mPooledAfterLate = 0;        ///< newcomers waiting in the pool, most seen
  int32_t mGroupsMade = 0;            ///< groups made by the end
  size_t mGrouped = 0;                ///< living soldiers in task groups at the end
  size_t mControlled = 0;             ///< of them, those whose controller sits in their own subgroup
  size_t mPooled = 0;                 ///< living soldiers waiting in the pool at the end
  size_t mLiving = 0;                 ///< living soldiers at the end
  bool operator==(const KDCPThreatSeat&) const = default;
};

std::vector<KDCPThreatSeat> sThreatSeats;  ///< guarded by sCPLock, in the scheduler's order

/// Reads every computer player's threat cells and its subgroups' tasks.
class KDCPThreatReadMessage : public NEMessage {
 public:
  explicit KDCPThreatReadMessage(uint32_t inTurn) : NEMessage(206, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    std::lock_guard<std::mutex> theGuard(sCPLock);
    const auto& thePlayers = gArtificialIntelligence->GetComputerPlayers();
    sThreatSeats.resize(thePlayers.size());
    for (size_t i = 0; i < thePlayers.size(); ++i) {
      const KDComputerPlayer& p = *thePlayers[i];
      KDCPThreatSeat& s = sThreatSeats[i];
      s.mNumber = p.GetNumber();
      const auto& theCells = p.mCombatManager->mThreatCells;
      for (const auto& [theCell, theCount] : theCells) s.mMostThreat = std::max(s.mMostThreat, theCount);
      // A cell only ever grows, until its twenty-first hit is answered and
      // it starts again from nothing.
      for (const auto& [theCell, theCount] : s.mCells) {
        const auto theNow = theCells.find(theCell);
        s.mCellsAnswered += theNow == theCells.end() || theNow->second < theCount ? 1 : 0;
      }
      s.mCells = theCells;
      if (mTurn == kThreatLateTurn) s.mGroupsAtLateTurn = p.mCombatManager->mNextGroupID - 1;
      if (mTurn > kThreatLateTurn) {
        s.mPooledAfterLate = std::max(s.mPooledAfterLate, p.mCombatManager->mPersonnel->GetAvailableUnits().size());
      }
    }
  }

 private:
  uint32_t mTurn;
};

struct KDCPThreatGame {
  bool mStarted = false;
  std::vector<KDCPThreatSeat> mSeats;
  std::vector<uint32_t> mChecksums;
};

KDCPThreatGame PlayThreatGame() {
  KDCPThreatGame theGame;
  theGame.mStarted = StartComputerGame(2, 31);
  if (!theGame.mStarted) return theGame;
  {
    std::lock_guard<std::mutex> theGuard(sCPLock);
    sThreatSeats.clear();
  }
  gCommunications->mChecksumWatch = &RecordComputerChecksum;
  for (uint32_t t = 0; t < kThreatTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kCPPlaceTurn) theMessages.push_back(new KDCPThreatPlaceMessage(false));
    if (t == kThreatLateTurn) theMessages.push_back(new KDCPThreatPlaceMessage(true));
    // The attack timers fall due twice: the second takes the newcomers.
    if (t == kThreatAttackTurn || t == kThreatLateTurn + 100) theMessages.push_back(new KDCPAttackTimerMessage);
    theMessages.push_back(new KDCPThreatReadMessage(t));
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kCPRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  KDRunQueuedTurns([] {
    std::lock_guard<std::mutex> theGuard(sCPLock);
    return sCPChecksums.size() >= kThreatTurns;
  });
  gCommunications->mChecksumWatch = nullptr;
  KDComputerGameRecord theEnd;
  ReadSeats(theEnd);
  std::lock_guard<std::mutex> theGuard(sCPLock);
  theGame.mChecksums = sCPChecksums;
  theGame.mSeats = sThreatSeats;
  for (size_t i = 0; i < theGame.mSeats.size() && i < theEnd.mSeats.size(); ++i) {
    KDCPThreatSeat& s = theGame.mSeats[i];
    const KDComputerSeat& e = theEnd.mSeats[i];
    s.mGroupsMade = e.mGroupsMade;
    s.mGrouped = e.mGrouped;
    s.mControlled = e.mControlled;
    s.mPooled = e.mPooled;
    s.mLiving = e.mLiving;
  }
  return theGame;
}

}  // namespace

// Two computer players' camps: their attack timers, made due as a scenario
// would, send groups of their pooled soldiers at each other; the hits each
// side takes pile up in its threat cells until it answers there; newcomers
// wait in the pool until the next due timer recruits them into a new group.
TEST_F(KDComputerPlayerGameTest, TwoComputerPlayersAttackByTimerAnswerCellsOfTwentyHitsAndPlayTheSameTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  static std::vector<KDCPThreatGame> sGames;
  sGames.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    sCPFirstAttacks.clear();
    sGames.push_back(PlayThreatGame());
    sGames.push_back(PlayThreatGame());
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(sGames.size(), 2u);
  for (const KDCPThreatGame& g : sGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mSeats.size(), 2u);
    ASSERT_EQ(g.mChecksums.size(), kThreatTurns);
    for (const KDCPThreatSeat& s : g.mSeats) {
      SCOPED_TRACE(testing::Message() << "player " << s.mNumber);
      // The first due timer made a group of the pooled walkers; the
      // newcomers came to the pool and the second made another of them.
      EXPECT_GE(s.mGroupsAtLateTurn, 1);
      EXPECT_GE(s.mPooledAfterLate, 2u);
      EXPECT_GT(s.mGroupsMade, s.mGroupsAtLateTurn);
      // The hits each side took were counted in their cells, and a cell
      // that passed twenty was answered and started again.
      EXPECT_GE(s.mMostThreat, 15);
      EXPECT_LE(s.mMostThreat, 20);
      EXPECT_GT(s.mCellsAnswered, 0u);
      // Every grouped soldier sits under its own subgroup's controller; the
      // rest wait in the pool.
      EXPECT_EQ(s.mControlled, s.mGrouped);
      EXPECT_EQ(s.mPooled + s.mGrouped, s.mLiving);
    }
  }
  EXPECT_EQ(sGames[0].mSeats, sGames[1].mSeats);
  for (uint32_t t = 0; t < kThreatTurns; ++t) {
    ASSERT_EQ(sGames[0].mChecksums[t], sGames[1].mChecksums[t]) << "tick " << t;
  }
}
