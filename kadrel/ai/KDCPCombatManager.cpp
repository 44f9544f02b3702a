// The combat manager: its update, attack planning, threat counting, power
// uses, answers at a point, signals, the forwarding to its commanders and
// its saved record.
#include "kadrel/ai/KDCPCombatManager.h"

#include "kadrel/ai/KDCPASTargetUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPASGAirTransport.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDCPUnitSelector.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSRegionTable.h"
#include "rts/map/RTSTile.h"
#include "rts/physics/RTSPhysics.h"

namespace {
// Runs a computer player's war. Update drives the attack and defence commanders and the personnel,
// refreshes the files on hostile players, and then lets PlanAttack, the bombardment and the queued
// power uses act on what was refreshed. Units enter through TakeOverNewUnit into the personnel
// pool and leave through NoteUnitRemoved. Hits gathered per map cell by RegisterThreat end in
// RespondAtPoint, which sends existing subgroups or asks the attack commander for a new group.
// Persist and Restore write and read one fixed sequence of fields, and RepairPointers must follow
// Restore, because queued power uses come back holding unit IDs instead of units.
constexpr int32_t kCMOffMap = -10000;
constexpr int32_t kCMAirplaneKind = 3;  ///< the class kind of airplanes
constexpr int32_t kCMAttackAnnouncement = 12300;  ///< "we are on our way", also the answer to a request
constexpr uint32_t kCMMessageDuration = 15000;
constexpr int32_t kGoalTargetThreatWeight = 5;
constexpr uint32_t kBombardPowerBit = 19;  ///< the civilization power that lets bombards shell enemy towns
constexpr int32_t kBombardClass = 507;
constexpr int64_t kSelfDirectedSet = 423;
constexpr int32_t kCMAttackAction = 2016;
constexpr int64_t kSelfDirectedBehavior = 5;
constexpr int32_t kCMAbilityKind = 3;            ///< tech-tree entries that are unit abilities
// FindPowerAbility compares a power's technology with this value and treats a match as a power
// without a technology, for which no ability is searched.
constexpr int32_t kCMNoTechnology = 100000;
constexpr int32_t kCMCitizenAbilityPower = 51;
constexpr int32_t kCMCitizenAbilitySpread = 10000;  ///< ms over which citizens' uses are spread

// A failed draw counts as 0. The callers that test "draw <= chance" then take the likely branch:
// ChooseAttackKind picks the close target and BombardEnemyTown fires. Draws come from the
// synchronized sequence, so adding, dropping or reordering a call changes what later draws decide.
float CMDraw() {
  float theValue = 0.0f;
  return KDDrawSynchronizedRandom(theValue) ? theValue : 0.0f;
}
int32_t CMDrawInt(int32_t inLow, int32_t inHigh) { return RTSPhysics::RandomIntFromDraw(CMDraw(), inLow, inHigh); }

// A missing player counts as defeated, so callers can pass the result of a player lookup straight
// in and read the player once this returns false.
bool CMIsDefeated(const KDPlayer* inPlayer) { return inPlayer == nullptr || inPlayer->mGameOverState == 2; }
bool CMGameOver() { return gWorld.mClearing; }

// Works in 64 bits because a difference of 50000 squared is 2500000000, which is already more than
// a 32-bit signed integer holds.
int64_t CMSquared(int64_t inX, int64_t inY) { return inX * inX + inY * inY; }

/// Ships reach a point on water, or on a map with more than 300 water tiles
/// a point within 6 tiles of its continent's outline.
bool CMShipsReach(const KDAIContinent& inContinent, const U2DPoint& inPoint) {
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) : nullptr;
  // A point on terrain type 1 or 10 is reached whatever the size of the map's water. A point
  // without a tile falls through to the outline test.
  if (theTile != nullptr && (theTile->GetTerrainType() == 1 || theTile->GetTerrainType() == 10)) return true;
  if (gContinentManager.GetWaterTileTotal() <= 300) return false;
  const U2DPoint theNearest = inContinent.GetOutline().GetClosestOutlinePoint(inPoint);
  // 36 is 6 squared, so no root is needed. A nearest outline point 4 and 4 tiles away gives 32 and
  // is reached, while one 5 and 4 away gives 41 and is not.
  return CMSquared(theNearest.mX - inPoint.mX, theNearest.mY - inPoint.mY) <= 36;
}

/// The player's units standing on the rectangle's tiles (bounds included).
int32_t CMCountUnitsIn(const KDPlayer* inPlayer, const U2DRectangle& inArea) {
  int32_t theCount = 0;
  for (RTSUnit* e = inPlayer != nullptr ? inPlayer->GetFirstUnit() : nullptr; e != nullptr; e = e->mNextPlayerUnit) {
    const auto* const theUnit = dynamic_cast<const KDUnit*>(e);
    // Both edges belong to the area, so a rectangle with equal least and greatest bounds still
    // covers one tile. Units in the player's list that are not KDUnit fail the cast and are not
    // counted.
    if (theUnit != nullptr && theUnit->mTileX >= inArea.mLeastX && theUnit->mTileX <= inArea.mGreatestX &&
        theUnit->mTileY >= inArea.mLeastY && theUnit->mTileY <= inArea.mGreatestY) {
      ++theCount;
    }
  }
  return theCount;
}

/// From 2.26 the record holds the personnel's next update time between its
/// record and the attack commander's, so that a loaded game's personnel
/// turns fall where the saved game's would; older records start it at 0.
bool CMRecordHoldsPersonnelTime(uint32_t inMajor, uint32_t inMinor) {
  // Persist and Restore both ask this, which keeps the two in step: 2.25 has no such field, while
  // 2.26 and 3.0 have it.
  return inMajor > 2 || (inMajor == 2 && inMinor >= 26);
}

// Without a physics thread the answer is 0, which TakeOverNewUnit and NoteUnitRemoved treat as no
// replacement under way.
int32_t CMReplacementKind(const KDUnit* inUnit) {
  return gPhysicsThread != nullptr ? gPhysicsThread->GetUnitReplacementKind(inUnit) : 0;
}

/// A wonder: a building of class kind 4.
bool CMIsWonder(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mKind == 4 && inUnit.mUnitClass->mPlayerValues.mIsBuilding;
}

/// The wonder of the player's team (the player alone without one) nearest
/// to the point; the first of equal distances wins.
KDComplexUnit* CMNearestTeamWonder(const KDPlayer* inPlayer, const U2DPoint& inHome) {
  // The player must not be null here. The list starts with the player alone, and a team that
  // contains the player replaces it whole, so the player stays among those searched.
  std::vector<uint32_t> thePlayers{inPlayer->GetNumber()};
  for (const KDTeam& theTeam : gWorld.mTeams) {
    if (theTeam.Contains(inPlayer->GetNumber())) thePlayers = theTeam.GetPlayers();
  }
  KDComplexUnit* theNearest = nullptr;
  float theBest = 0.0f;
  for (const uint32_t theNumber : thePlayers) {
    const KDPlayer* const theMember = gWorld.GetKDPlayer(theNumber);
    // Skips teammates that are out of the game and numbers without a player, which also guards the
    // walk over the member's units below.
    if (CMIsDefeated(theMember)) continue;
    for (RTSUnit* e = theMember->GetFirstUnit(); e != nullptr; e = e->mNextPlayerUnit) {
      auto* const theUnit = dynamic_cast<KDUnit*>(e);
      KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      if (theComplex == nullptr || !CMIsWonder(*theComplex)) continue;
      const float dx = theComplex->mPosition.x - static_cast<float>(inHome.mX);
      const float dy = theComplex->mPosition.y - static_cast<float>(inHome.mY);
      const float d = dx * dx + dy * dy;
      // The strict comparison keeps the first wonder found at a given distance. Squared distances
      // order the same way as real ones, so no root is taken.
      if (theNearest == nullptr || d < theBest) {
        theNearest = theComplex;
        theBest = d;
      }
    }
  }
  return theNearest;
}

/// An airplane housed in the airfield or carrier it is based at (a holder
/// that is no transport, standing on the map): ready to take off.
bool IsAircraftAtItsBase(const KDComplexUnit* inUnit) {
  const KDComplexUnit* const theBase = inUnit != nullptr ? inUnit->mContainer : nullptr;
  return theBase != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mKind == kCMAirplaneKind &&
         theBase->mUnitClass != nullptr && theBase->mUnitClass->mIsTransport == 0 && theBase->mQueuedForDelete == 0 &&
         theBase->mTileX != kRTSOffMap;
}
}  // namespace

// Tells whether a unit can be given to the combat pool. It must be alive, not queued for deletion,
// of a combat class, and either standing on the map outside a container or an airplane at its
// base. TakeOverNewUnit uses it as its gate.
bool KDCPIsUnitAvailableForCombat(const KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mQueuedForDelete != 0) return false;
  const KDUnitClass* const theClass = inUnit->mUnitClass;
  // Aircraft wait inside the airfield or carrier they are based at, off the
  // map: they stand ready there, on their base's tile, where soldiers held
  // by a transport or a garrison do not.
  const bool theAtBase = IsAircraftAtItsBase(inUnit);
  if (!KDCPIsCombatUnitClass(theClass) || (inUnit->mTileX == kRTSOffMap && !theAtBase) || inUnit->mHitPoints < 1 ||
      (inUnit->mContainer != nullptr && !theAtBase)) {
    return false;
  }
  // Anything that moves passes, whatever its attack. A unit with no speed passes only as a
  // non-building with an attack: speed 0 and attack 12 is accepted, speed 0 and attack 0 is not.
  return theClass->mMaxVelocity > 0.0f || (!theClass->mPlayerValues.mIsBuilding && theClass->mBaseAttack > 0);
}

// The attack commander is built in the body because it is handed raw pointers to the personnel and
// the intelligence, which must exist by then. The defence commander in turn gets a raw pointer to
// the attack commander. The manager owns all of them, and the destructor takes them down in an
// order that respects these pointers.
KDCPCombatManager::KDCPCombatManager(KDComputerPlayer* inPlayer)
    : mMessageLogs(kMessageLogs),
      mUnitSelector(std::make_unique<KDCPUnitSelector>(inPlayer)),
      mPlayer(inPlayer),
      mIntelligence(std::make_unique<KDCPIntelligence>(inPlayer)),
      mPersonnel(std::make_unique<KDCPPersonnel>(inPlayer)) {
  mAttackCommander = std::make_unique<KDCPAttackCommander>(inPlayer, mPersonnel.get(), mIntelligence.get());
  mDefenseCommander = std::make_unique<KDCPDefenseCommander>(inPlayer);
  mDefenseCommander->mAttackCommander = mAttackCommander.get();
  // A new player defends from its first defence update; a saved game
  // replaces the flag.
  mDefenseCommander->mEnabled = true;
  // The subgroups' target records: 512 a block, at most 25 blocks (refused,
  // and left as they are, while records are taken).
  KDCPASTargetUnit::ConfigurePool(512, 25);
}

// Queued power uses give back their unit references first. The defence commander goes before the
// attack commander it points to, and both go before the intelligence and personnel that the attack
// commander was given.
KDCPCombatManager::~KDCPCombatManager() {
  for (KDCPPendingPowerUse& theUse : mPendingPowerUses) ReleasePendingUse(theUse);
  mDefenseCommander.reset();
  mAttackCommander.reset();
  // The target records' blocks go once no subgroup holds a record.
  KDCPASTargetUnit::ShutdownPool();
  mUnitSelector.reset();
  mIntelligence.reset();
  mPersonnel.reset();
  mPlayer = nullptr;
}

// Gives back the one reference an entry holds on its unit. Clearing the pointer makes a second
// call on the same entry do nothing, and an entry restored from a record but not yet repaired has
// no unit to release.
void KDCPCombatManager::ReleasePendingUse(KDCPPendingPowerUse& ioUse) {
  if (ioUse.mUnit != nullptr) ioUse.mUnit->Dereference();
  ioUse.mUnit = nullptr;
}

// The attack commander is updated on each call, the defence commander and the personnel only when
// their own times are reached. Planning comes after the intelligence refresh, and power uses are
// worked off last. PlanAttack is called each time too, and decides for itself whether an attack is
// due.
void KDCPCombatManager::Update(uint32_t inNow) {
  if (mPlayer == nullptr) return;
  mAttackCommander->Update(inNow);
  if (inNow >= mDefenseCommander->GetNextUpdateTime()) mDefenseCommander->Update(inNow);
  if (inNow >= mPersonnel->GetNextUpdateTime()) mPersonnel->Update(inNow);
  // The files on the hostile players stay current between attacks, for the
  // exploration and the personnel that read them too.
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    KDPlayer* const theOther = gWorld.GetKDPlayer(i);
    // The call is made for its effect on the file; the returned pointer is not needed here.
    if (theOther != nullptr && theOther != mPlayer && mPlayer->IsHostileToward(i)) {
      mIntelligence->GetPlayerFile(mPlayer, theOther);
    }
  }
  PlanAttack(inNow);
  if (mWonderWar != 0) UpdateWonderWar(inNow);
  if (mPlayer->TestCivFlag(kBombardPowerBit) && inNow >= mNextBombardTime) BombardEnemyTown(inNow);
  if (inNow >= mNextTrainingTime) RearmTrainingTimer(inNow);
  ProcessPendingPowerUses(inNow);
}

void KDCPCombatManager::DisbandAllGroups() { mAttackCommander->DisbandAllGroups(); }

namespace {
uint32_t CMDifficultyDelay(int32_t inLevel) {
  switch (inLevel) {
    case 0: return static_cast<uint32_t>(CMDrawInt(800000, 1920000));
    case 1: return static_cast<uint32_t>(CMDrawInt(240000, 450000));
    default: return static_cast<uint32_t>(CMDrawInt(120000, 270000));
  }
}
}  // namespace

// Picks one random enemy, finds its costliest town and lets each idle bombard shell it with an
// even chance. With no bombards no enemy is drawn, and without a town the unit loop does not run.
void KDCPCombatManager::BombardEnemyTown(uint32_t inNow) {
  std::vector<KDUnit*> theBombards;
  const KDCPTrainingManager* const theTraining =
      mPlayer->mCivilizationManager != nullptr ? mPlayer->mCivilizationManager->mTrainingManager.get() : nullptr;
  if (theTraining != nullptr) theTraining->GetUnitsOfClass(kBombardClass, theBombards);
  KDTown* theTown = nullptr;
  if (!theBombards.empty()) {
    // The enemy's richest town, the last listed of equal ones.
    const KDPlayer* const theEnemy = KDPickRandomEnemyPlayer(mPlayer);
    // Counts down from the last town, and the strict comparison below keeps the one met first.
    // With costs 300, 500, 500 the third town is chosen.
    for (uint32_t i = theEnemy != nullptr ? theEnemy->GetTownCount() : 0; i-- > 0;) {
      KDTown* const t = theEnemy->GetTown(i);
      if (t != nullptr && (theTown == nullptr || t->mTownCost > theTown->mTownCost)) theTown = t;
    }
  }
  for (auto u = theBombards.rbegin(); theTown != nullptr && u != theBombards.rend(); ++u) {
    // A bombard still busy with an earlier target is left to it.
    const KDComplexUnit* const theUnit = (*u)->mComplexUnit;
    if (theUnit == nullptr || theUnit->mTargetIndexB >= 1) continue;
    if (CMDraw() <= 0.5f) BombardTown(theTown);
  }
  // The timer moves on even when nothing was shelled, so the next search for bombards and a town
  // waits a full drawn delay instead of running at the next update.
  mNextBombardTime = inNow + CMDifficultyDelay(mPlayer->mDifficultyLevel);
}

void KDCPCombatManager::RearmTrainingTimer(uint32_t inNow) {
  mNextTrainingTime = inNow + CMDifficultyDelay(mPlayer->mDifficultyLevel);
}

// Chooses whom to attack and asks the attack commander for a group. A set mRetaliate flag skips
// both the timer and the normal choice and goes for a wonder. Otherwise the opponents are reduced
// to three candidates, for closeness, resources and revenge, and ChooseAttackKind draws between
// them.
void KDCPCombatManager::PlanAttack(uint32_t inNow) {
  const U2DPoint theHome = mPlayer->GetBuildManager().GetStartingPosition();
  // Without a starting position nothing is planned. A retaliation asked for meanwhile stays
  // pending, since the flag is cleared further down.
  if (theHome.mX == kCMOffMap || theHome.mY == kCMOffMap) return;
  // A retaliation does not wait for the combat timer.
  if (!mPlayer->IsTimeForCombat(inNow) && mRetaliate == 0) return;

  std::vector<KDPlayer*> theHumans, theComputers;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    KDPlayer* const theOther = gWorld.GetKDPlayer(i);
    if (theOther == nullptr || theOther == mPlayer || !mPlayer->IsHostileToward(i) || CMIsDefeated(theOther)) continue;
    (theOther->IsComputerPlayer() ? theComputers : theHumans).push_back(theOther);
  }
  std::vector<KDPlayer*>* theCandidates = theHumans.empty() ? &theComputers : &theHumans;
  if (!theHumans.empty() && !theComputers.empty()) {
    // With both sorts of opponent left, one draw decides which sort is considered at all. A
    // percentage of 30 means that a draw of 0.3 or more selects the humans and a lower one the
    // computers.
    theCandidates = CMDraw() >= mPlayer->mAIvsAIPercentage * 0.01f ? &theHumans : &theComputers;
  }
  std::vector<KDCPIntelligencePlayerFile*> theFiles;
  for (KDPlayer* theCandidate : *theCandidates) {
    KDCPIntelligencePlayerFile* const theFile = mIntelligence->GetPlayerFile(mPlayer, theCandidate);
    if (theFile == nullptr) continue;
    // The files are brought up to date before their strengths, unit bounds and resource counts are
    // compared below. An opponent without a file drops out of this round.
    theFile->Update(mPlayer, true, true);
    theFiles.push_back(theFile);
  }

  if (mRetaliate != 0) {
    // Cleared before the search, so one request gives one attempt even if no wonder is found or no
    // group is formed.
    mRetaliate = 0;
    if (KDCPIntelligencePlayerFile* const theSelf = mIntelligence->GetPlayerFile(mPlayer, mPlayer)) {
      theSelf->Update(mPlayer, true, true);
    }
    KDCPIntelligencePlayerFile* theStrongest = nullptr;
    for (KDCPIntelligencePlayerFile* theFile : theFiles) {
      // Equal strengths keep the first file listed. A strongest opponent with strength 0 leads to
      // no strike, as the test below shows.
      if (theStrongest == nullptr || theFile->mStrength > theStrongest->mStrength) theStrongest = theFile;
    }
    // The strongest opponent's team is struck where it hurts most: at its
    // wonder nearest to home.
    KDComplexUnit* const theWonder =
        theStrongest != nullptr && theStrongest->mStrength > 0 ? CMNearestTeamWonder(theStrongest->GetWatchedPlayer(), theHome)
                                                                : nullptr;
    if (theWonder != nullptr) {
      KDCPAGTask theTask;
      theTask.SetTargetUnit(theWonder);
      theTask.mLocation.SetToUnitTile(theWonder);
      theTask.mTargetPlayer = theWonder->GetOwner();
      theTask.mKind = 7;
      theTask.mPriority = 3;
      theTask.mValid = 1;
      if (mAttackCommander->CreateAttackGroup(theTask, 0) != nullptr) AnnounceAttack(theTask.mTargetPlayer);
    }
    // The combat timer is told of the retaliation too, whatever came of it, so the next planned
    // attack is timed from here.
    mPlayer->SetNextCombatTime(inNow);
    return;
  }

  // Close: the greatest overlap of the two players' territories that both
  // hold units in, else the nearest territory.
  const KDCPIntelligencePlayerFile* theOwn = mIntelligence->GetPlayerFile(mPlayer, mPlayer);
  const U2DRectangle theOwnBounds = theOwn != nullptr ? theOwn->mUnitBounds : U2DRectangle{};
  KDCPIntelligencePlayerFile* theClose = nullptr;
  int64_t theBestOverlap = 0;
  for (KDCPIntelligencePlayerFile* theFile : theFiles) {
    const U2DRectangle& b = theFile->mUnitBounds;
    U2DRectangle theOverlap;
    // The overlap takes the greater of the two lower bounds and the lesser of the two upper bounds
    // on each axis. Own X 0 to 20 against 10 to 40 gives 10 to 20. If the lower bound ends up
    // above the upper one, the territories do not meet.
    theOverlap.mLeastX = std::max(b.mLeastX, theOwnBounds.mLeastX);
    theOverlap.mGreatestX = std::min(b.mGreatestX, theOwnBounds.mGreatestX);
    theOverlap.mLeastY = std::max(b.mLeastY, theOwnBounds.mLeastY);
    theOverlap.mGreatestY = std::min(b.mGreatestY, theOwnBounds.mGreatestY);
    if (theOverlap.mLeastX > theOverlap.mGreatestX || theOverlap.mLeastY > theOverlap.mGreatestY) continue;
    // Bounds can cross where neither side stands, for instance when a few far units stretch a
    // rectangle. The overlap counts only if both players have a unit inside it.
    if (CMCountUnitsIn(theFile->GetWatchedPlayer(), theOverlap) <= 0 || CMCountUnitsIn(mPlayer, theOverlap) <= 0) {
      continue;
    }
    // The score multiplies the differences of the bounds: X 10 to 20 and Y 5 to 9 give 10 * 4 =
    // 40. An overlap one tile wide scores 0, does not beat the starting best and is left to the
    // nearest-centre search.
    const int64_t theScore = static_cast<int64_t>(theOverlap.mGreatestX - theOverlap.mLeastX) *
                             static_cast<int64_t>(theOverlap.mGreatestY - theOverlap.mLeastY);
    if (theScore > theBestOverlap) {
      theBestOverlap = theScore;
      theClose = theFile;
    }
  }
  if (theClose == nullptr) {
    // The fallback compares the centres of the unit bounds. It finds someone whenever there is a
    // file at all, so theClose stays null only when no opponent has one.
    const int64_t theOwnX = (theOwnBounds.mLeastX + theOwnBounds.mGreatestX) / 2;
    const int64_t theOwnY = (theOwnBounds.mLeastY + theOwnBounds.mGreatestY) / 2;
    int64_t theBest = std::numeric_limits<int64_t>::max();
    for (KDCPIntelligencePlayerFile* theFile : theFiles) {
      const U2DRectangle& b = theFile->mUnitBounds;
      const int64_t d = CMSquared((b.mLeastX + b.mGreatestX) / 2 - theOwnX, (b.mLeastY + b.mGreatestY) / 2 - theOwnY);
      if (d < theBest) {
        theBest = d;
        theClose = theFile;
      }
    }
  }
  // Resource: the holder of a resource this player needs and gathers none of.
  KDCPIntelligencePlayerFile* theResource = nullptr;
  int32_t theResourceKind = 0;
  const KDCPResourceManager* const theNeeds =
      mPlayer->mCivilizationManager != nullptr ? mPlayer->mCivilizationManager->mResourceManager.get() : nullptr;
  for (int32_t k = 2; theNeeds != nullptr && theOwn != nullptr && k <= 6; ++k) {
    // Looks only at kinds 2 to 6 that are needed and of which this player's own file shows nothing
    // gathered.
    if (theNeeds->GetNeed(k) <= 0 || theOwn->mGatheredResourceCounts[static_cast<size_t>(k)] != 0) continue;
    for (KDCPIntelligencePlayerFile* theFile : theFiles) {
      const int32_t theCount = theFile->mGatheredResourceCounts[static_cast<size_t>(k)];
      if (theCount <= 0) continue;
      // The first holder found is taken. A later one replaces it only if its count is smaller and
      // its kind is needed more. With a holder of 4 at need 100, a holder of 2 at need 150 takes
      // over, but a holder of 5 at need 150 does not. Within one kind the first holder stays,
      // because a need is not greater than itself.
      if (theResource == nullptr ||
          (theCount < theResource->mGatheredResourceCounts[static_cast<size_t>(theResourceKind)] &&
           theNeeds->GetNeed(k) > theNeeds->GetNeed(theResourceKind))) {
        theResource = theFile;
        theResourceKind = k;
      }
    }
  }
  // Revenge: the one that hurt this player most.
  KDCPIntelligencePlayerFile* theRevenge = nullptr;
  int32_t theWorst = 0;
  for (KDCPIntelligencePlayerFile* theFile : theFiles) {
    const uint32_t n = theFile->GetWatchedPlayer()->GetNumber();
    // A player number beyond the tally counts as no harm done. Because the worst starts at 0, an
    // opponent with a zero tally is no revenge candidate.
    const int32_t theTally = n < mPlayer->mTally.size() ? mPlayer->mTally[n] : 0;
    if (theTally > theWorst) {
      theWorst = theTally;
      theRevenge = theFile;
    }
  }

  const auto K = static_cast<float>(mPlayer->mAttackChoiceProbabilityClose);
  // The second threshold is the sum of two shares: up to K means close, from K to J means
  // resource, and above J means revenge.
  const auto J = K + static_cast<float>(mPlayer->mAttackChoiceProbabilityResource);
  KDCPIntelligencePlayerFile* theChoice = nullptr;
  switch (ChooseAttackKind(theClose != nullptr, theResource != nullptr, theRevenge != nullptr, K, J)) {
    case kAttackClose: theChoice = theClose; break;
    case kAttackResource: theChoice = theResource; break;
    case kAttackRevenge: theChoice = theRevenge; break;
    default: break;
  }
  if (theChoice != nullptr) {
    KDCPAGTask theTask;
    theTask.mTargetPlayer = theChoice->GetWatchedPlayer();
    // The task names only the player to attack; no unit, place or kind is set here. Allies hear of
    // the attack only if a group was really formed.
    if (mAttackCommander->CreateAttackGroup(theTask, 0) != nullptr) AnnounceAttack(theTask.mTargetPlayer);
  }
  // The timer moves on even if no target was chosen or no group came about, so a failed round is
  // not repeated at each update.
  mPlayer->SetNextCombatTime(inNow);
}

// Turns the available candidates into one kind of attack. With inK 0.5 and inJ 0.8 and all three
// present, a draw of 0.4 gives close, 0.6 gives resource and 0.9 gives revenge. A missing revenge
// candidate hands its share to the resource attack, or to the close one if that is the only other
// candidate.
int32_t KDCPCombatManager::ChooseAttackKind(bool inClose, bool inResource, bool inRevenge, float inK, float inJ) {
  if (inResource && inClose) {
    const float r = CMDraw();
    if (r <= inK) return kAttackClose;
    return r <= inJ || !inRevenge ? kAttackResource : kAttackRevenge;
  }
  // The draw is made only when there is a revenge candidate to choose against. Moving it ahead of
  // that test would use up an extra draw and shift the later ones.
  if (inResource) return inRevenge && CMDraw() > inJ ? kAttackRevenge : kAttackResource;
  if (inClose) return inRevenge && CMDraw() > inJ ? kAttackRevenge : kAttackClose;
  return inRevenge ? kAttackRevenge : kAttackNone;
}

void KDCPCombatManager::AnnounceAttack(KDPlayer* inTarget) {
  // The player's allies hear that an attack is under way; the target does not.
  if (mPlayer->mInteractionManager == nullptr || inTarget == nullptr) return;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    KDPlayer* const theOther = gWorld.GetKDPlayer(i);
    // An ally here is any player this one is not hostile toward, apart from the target itself.
    if (theOther == nullptr || theOther == mPlayer || theOther == inTarget || mPlayer->IsHostileToward(i)) continue;
    if (theOther->IsHuman()) mPlayer->mInteractionManager->SendMessage(theOther, kCMAttackAnnouncement, kCMMessageDuration);
  }
}

// Adds a hit to the map cell of the unit, or of the place it is heading for, and calls for an
// answer once a cell has gathered enough. Nothing is counted while tracking is off, the world is
// being cleared, the player is defeated or the unit is off the map.
void KDCPCombatManager::RegisterThreat(KDUnit* inUnit, bool inUseGoalTarget) {
  const auto* const theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  const auto* const theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  if (theTable == nullptr || CMGameOver() || mTrackThreats == 0 || CMIsDefeated(mPlayer) || inUnit == nullptr ||
      inUnit->mTileX == kCMOffMap) {
    return;
  }
  // Cells are those of the map's unit table. With a cell size of 8, tile (37, 20) falls in cell
  // (4, 2). The lower limit of 1 keeps the divisions below from dividing by zero.
  const int32_t c = std::max(1, theTable->GetCellSize());
  std::pair<int32_t, int32_t> theCell{inUnit->mTileX / c, inUnit->mTileY / c};
  int32_t theWeight = 1;
  // A threat seen at where the unit is heading weighs five hits there.
  const KDComplexUnit* const theComplex = inUnit->mComplexUnit;
  const KDUnitGoal* const theGoal =
      inUseGoalTarget && theComplex != nullptr
          ? (theComplex->mCurrentGoal != nullptr ? theComplex->mCurrentGoal : theComplex->GetFrontGoal(0))
          : nullptr;
  if (theGoal != nullptr) {
    GE3DPoint theTarget{};
    theGoal->GetTargetPoint(theTarget);
    // A point with neither coordinate above 0 is taken as no target, and the hit then stays in the
    // unit's own cell with weight 1.
    if (theTarget.x > 0.0f || theTarget.y > 0.0f) {
      // The position is rounded to the nearest tile before the division: 23.6 becomes tile 24,
      // which with a cell size of 8 is cell 3.
      theCell = {static_cast<int32_t>(std::floor(theTarget.x + 0.5f)) / c,
                 static_cast<int32_t>(std::floor(theTarget.y + 0.5f)) / c};
      theWeight = kGoalTargetThreatWeight;
    }
  }
  // A cell seen for the first time starts at 0. The reference points into the map, so it must not
  // be read after the erase below.
  int32_t& theCount = mThreatCells[theCell];
  theCount += theWeight;
  if (theCount > kThreatResponseCount) {
    // The cell is dropped before the answer goes out, so counting starts afresh and the next hit
    // there does not trigger another answer at once.
    mThreatCells.erase(theCell);
    RespondAtPoint(mPlayer, U2DPoint{inUnit->mTileX, inUnit->mTileY}, 0, false, false, true, true, true);
  }
  // Threats counted at a goal's target are not passed to the defence commander as sightings. A
  // unit of this player is reported as attacked in either case.
  if (!inUseGoalTarget) mDefenseCommander->NoteThreat(inUnit->mComplexUnit);
  if (inUnit->GetOwner() == mPlayer) mDefenseCommander->OnUnitAttacked(inUnit->mComplexUnit);
}

// Finds the ability through which a class can use a civilization power: an available tech-tree
// entry of ability kind whose prerequisites include the power's technology. The class's list is
// searched from its end, so the last match wins. The result is -1 when there is none, and callers
// test for a negative value.
int32_t KDCPCombatManager::FindPowerAbility(const KDPlayer& inPlayer, const KDUnitClass& inClass, int32_t inPowerID) {
  KDCivPowerRecord thePower;
  if (inPlayer.mTechTree == nullptr || !gCivPowersManager.GetPowerInfo(inPowerID, thePower) ||
      thePower.mTechnology == kCMNoTechnology) {
    return -1;
  }
  const std::vector<int32_t>& theIDs = inClass.mTechIDs;
  for (auto i = theIDs.rbegin(); i != theIDs.rend(); ++i) {
    const KDTechTreeNode* const theNode = inPlayer.mTechTree->GetDatabaseRecord(*i);
    if (theNode == nullptr || theNode->mData == nullptr || !theNode->IsAvailable() ||
        theNode->GetKind() != kCMAbilityKind) {
      continue;
    }
    const auto& theNeeds = theNode->mData->mPrerequisites;
    if (std::find(theNeeds.begin(), theNeeds.end(), thePower.mTechnology) != theNeeds.end()) return *i;
  }
  return -1;
}

// Reads the unit's class without a test, so the class must be there. RequestPowerUses drops units
// without one beforehand, and ProcessPendingPowerUses gets no ability for them and does not reach
// this call.
bool KDCPCombatManager::MayPayForAbility(int32_t inAbility, const KDComplexUnit& inUnit) const {
  return mPlayer->CanResearchTech(inAbility, inUnit.mUnitClass->mClassID, 1, true, 3, false, true, nullptr, nullptr);
}

// Queues uses of the requested powers by this player's units around a point and returns how many
// were queued. Requests are served from the last to the first, and a unit taken for one request is
// no longer there for the next.
int32_t KDCPCombatManager::RequestPowerUses(const U2DPoint& inPoint, std::vector<KDCPPowerRequest>& ioRequests,
                                            int32_t inRadius) {
  if (mPlayer == nullptr) return 0;
  std::vector<KDUnit*> theFound;
  KDCollectUnitsInSquare(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), static_cast<float>(inRadius),
                         theFound);
  std::vector<KDComplexUnit*> theUnits;
  for (KDUnit* theUnit : theFound) {
    KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theComplex != nullptr && theComplex->mUnitClass != nullptr && theComplex->GetOwner() == mPlayer) {
      theUnits.push_back(theComplex);
    }
  }
  // Stops early unless the player holds at least one of the requested powers. The flag's number is
  // the power ID less kFirstPower, and the comparison before it keeps a smaller ID from wrapping
  // to a huge unsigned number.
  const bool theHeld = std::any_of(ioRequests.rbegin(), ioRequests.rend(), [this](const KDCPPowerRequest& r) {
    return r.mPowerID >= KDCivPowersManager::kFirstPower &&
           mPlayer->TestCivFlag(static_cast<uint32_t>(r.mPowerID - KDCivPowersManager::kFirstPower));
  });
  if (!theHeld) return 0;
  const uint32_t theNow = KDGetGameClock();
  int32_t theQueued = 0;
  for (auto r = ioRequests.rbegin(); r != ioRequests.rend(); ++r) {
    int32_t theAbility = -1;
    // One unit whose class has the ability is enough to learn its ID. If none of the units left
    // has it, the request is passed over.
    for (auto u = theUnits.rbegin(); u != theUnits.rend() && theAbility < 0; ++u) {
      theAbility = FindPowerAbility(*mPlayer, *(*u)->mUnitClass, r->mPowerID);
    }
    if (theAbility < 0) continue;
    int32_t theUses = 0;
    // Walks backwards because chosen units are erased on the way: removing entry i moves only
    // entries that were already visited. A unit that fails its draw or cannot pay stays in the
    // list for the following requests.
    for (size_t i = theUnits.size(); i-- > 0 && theUses < r->mCount;) {
      if (CMDraw() > r->mProbability || !MayPayForAbility(theAbility, *theUnits[i])) continue;
      // The citizens' ability spreads over ten seconds; the others go at
      // the next update.
      const uint32_t theDelay =
          r->mPowerID == kCMCitizenAbilityPower ? static_cast<uint32_t>(CMDrawInt(0, kCMCitizenAbilitySpread)) : 0u;
      AddPendingPowerUse(theUnits[i], r->mPowerID, theNow + theDelay);
      theUnits.erase(theUnits.begin() + static_cast<std::ptrdiff_t>(i));
      ++theUses;
      ++theQueued;
    }
  }
  return theQueued;
}

// Takes a reference so that the unit object outlives the wait. ReleasePendingUse gives it back,
// whether the use is carried out, dropped, replaced by a restore or cleared at destruction.
void KDCPCombatManager::AddPendingPowerUse(KDComplexUnit* inUnit, int32_t inPowerID, uint32_t inDueTime) {
  if (inUnit == nullptr) return;
  inUnit->Reference();
  KDCPPendingPowerUse theUse;
  theUse.mUnit = inUnit;
  theUse.mPowerID = inPowerID;
  theUse.mDueTime = inDueTime;
  // Keeps the queue ascending by due time. upper_bound places a new entry behind those with the
  // same time, so equal ones stay in the order of their requests.
  const auto theAt = std::upper_bound(mPendingPowerUses.begin(), mPendingPowerUses.end(), inDueTime,
                                      [](uint32_t t, const KDCPPendingPowerUse& u) { return t < u.mDueTime; });
  mPendingPowerUses.insert(theAt, theUse);
}

void KDCPCombatManager::ProcessPendingPowerUses(uint32_t inNow) {
  while (!mPendingPowerUses.empty() && mPendingPowerUses.back().mDueTime <= inNow) {
    // The entry is copied and taken off the queue before the unit acts. The copy now holds the
    // reference, which must be released exactly once, at the end of this pass.
    KDCPPendingPowerUse theUse = mPendingPowerUses.back();
    mPendingPowerUses.pop_back();
    // The entry goes whether it was used or not.
    KDComplexUnit* const theUnit = theUse.mUnit;
    // The ability is looked up again, not stored, because the unit's class or the player's
    // technologies may have changed since the request.
    const int32_t theAbility =
        mPlayer != nullptr && theUnit != nullptr && theUnit->mUnitClass != nullptr ? FindPowerAbility(*mPlayer, *theUnit->mUnitClass, theUse.mPowerID)
                                                             : -1;
    // The unit may have died, left the map or been marked for deletion while it waited, and the
    // price is tested again at the moment of use.
    if (theAbility >= 0 && theUnit->mHitPoints > 0 && theUnit->mTile != nullptr && theUnit->mQueuedForDelete == 0 &&
        MayPayForAbility(theAbility, *theUnit)) {
      // The unit is first set to idle and that action dispatched, and only then is the ability
      // queued as production, so the use follows after what the unit was doing has been given up.
      theUnit->SetAction(kkdIdleActionID);
      theUnit->mUnitClass->DispatchAction(theUnit);
      theUnit->QueueProduction(theAbility, false, true);
    }
    ReleasePendingUse(theUse);
  }
}

// Sends subgroups to a point. On a usable continent the nearest subgroups of the wanted kinds are
// taken, elsewhere one of the answering subgroups. If none is taken, a new group may be formed.
// RegisterThreat, RequestEscort and outside requests all come through here, and mode 1 asks for
// nothing.
void KDCPCombatManager::RespondAtPoint(KDPlayer* inRequester, const U2DPoint& inPoint, int32_t inMode,
                                       bool inCreateIfNone, bool inAcknowledge, bool inLand, bool inAir, bool inSea) {
  if (inMode == 1 || mPlayer == nullptr) return;
  int32_t theMax = GetMilitaryAllowance();
  if (mPlayer->mDifficultyLevel == 1) {
    theMax = static_cast<int32_t>(std::ceil(static_cast<float>(theMax) * 0.75f));
  } else if (mPlayer->mDifficultyLevel != 0) {
    theMax = static_cast<int32_t>(std::ceil(static_cast<float>(theMax) * 0.5f));
  }
  KDCPAGTask theTask;
  theTask.mKind = 10;
  theTask.mPriority = 2;
  theTask.mTargetPlayer = KDPickRandomEnemyPlayer(mPlayer);
  theTask.mLocation.mPoint = inPoint;
  theTask.mValid = 1;

  std::vector<KDCPAttackSubGroup*> theAnswering;
  mAttackCommander->GatherAnsweringSubGroups(theAnswering);
  bool theProceed = true;
  int32_t theSum = 0;
  for (auto theSub = theAnswering.rbegin(); theSub != theAnswering.rend() && theProceed; ++theSub) {
    theSum += (*theSub)->GetUnitCount();
    theProceed = theSum < theMax;
  }
  auto theDistance = [&inPoint](KDCPAttackSubGroup* inSub) {
    float x = 0, y = 0;
    inSub->GetCentre(x, y);
    const float dx = x - static_cast<float>(inPoint.mX), dy = y - static_cast<float>(inPoint.mY);
    return dx * dx + dy * dy;
  };
  auto theByDistance = [&theDistance](KDCPAttackSubGroup* a, KDCPAttackSubGroup* b) {
    const float da = theDistance(a), db = theDistance(b);
    // Equal distances are settled by ID, so the sorted order does not depend on how the list was
    // gathered.
    return da != db ? da < db : a->GetID() < b->GetID();
  };
  std::vector<KDCPAttackSubGroup*> theTaken;
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(inPoint.mX, inPoint.mY);
  if (theContinent != nullptr && theContinent->GetKind() != 5) {
    theProceed = true;
    std::vector<KDCPAttackSubGroup*> theCandidates;
    mAttackCommander->GatherSubGroupsByDomain(theCandidates, CMShipsReach(*theContinent, inPoint), inLand, inSea, inAir);
    std::sort(theCandidates.begin(), theCandidates.end(), theByDistance);
    for (KDCPAttackSubGroup* theSub : theCandidates) {
      theTaken.push_back(theSub);
      // Takes subgroups from the nearest outwards, up to and including the first that is neither
      // gathering nor waiting. With states gathering, waiting, attacking, attacking the first
      // three are taken. If all are still gathering or waiting, all are taken.
      if (theSub->GetState() != KDCPAttackSubGroup::kStateGathering &&
          theSub->GetState() != KDCPAttackSubGroup::kStateWaiting) {
        break;
      }
    }
  } else {
    theProceed = false;
    std::sort(theAnswering.begin(), theAnswering.end(), theByDistance);
    for (KDCPAttackSubGroup* theSub : theAnswering) {
      // Setting the recheck time to 0 makes the check due now, so the validity read next is
      // current and not left from an earlier turn.
      theSub->mTaskRecheckTime = 0;
      theSub->CheckTask(KDGetGameClock());
      // One subgroup is enough here: the nearest that has no valid task, or that has units and
      // stands within a squared distance of 300, a little over 17 tiles.
      if (!theSub->HasValidTask() || (theSub->HasUnits() && theDistance(theSub) <= 300.0f)) {
        theTaken.push_back(theSub);
        break;
      }
    }
  }
  KDCPPlayerInteractionManager* const theMessages = mPlayer->mInteractionManager.get();
  if (!theTaken.empty()) {
    if (inAcknowledge && theMessages != nullptr && inRequester != nullptr) {
      const int32_t k = theTaken.front()->GetKind();
      // The reply depends on the kind of the first subgroup taken, the nearest one that goes.
      // Kinds 1 and 6 share one message, kinds 2 and 5 another, and the others get the general
      // one.
      const int32_t theID = k == 1 || k == 6 ? 12360 : (k == 2 || k == 5 ? 12330 : 12300);
      theMessages->SendMessage(inRequester, theID, kCMMessageDuration);
    }
    for (KDCPAttackSubGroup* theSub : theTaken) theSub->AssignTask(theTask);
    return;
  }
  // A new group needs the caller's consent and a point on a continent that is not of kind 5, since
  // the other branch has set the flag to false.
  theProceed = theProceed && inCreateIfNone;
  if (inAcknowledge && theMessages != nullptr && inRequester != nullptr) {
    theMessages->SendMessage(inRequester, 12400, kCMMessageDuration);
  }
  if (!theProceed) return;
  if (!inCreateIfNone && inRequester != nullptr && inRequester->IsComputerPlayer() && mPlayer->mDifficultySlider < 5) {
    return;
  }
  mAttackCommander->CreateAttackGroup(theTask, 0);
}

// Sends a signal to a player at most once per waiting time and kind. It returns false when the
// player has no log, the log is switched off or the kind is still waiting.
bool KDCPCombatManager::SendSignalToPlayer(KDPlayer* inPlayer, const U2DPoint& inPoint, int32_t inKind, int32_t inA,
                                           int32_t inB, int32_t inC) {
  if (inPlayer == nullptr || inPlayer->GetNumber() >= mMessageLogs.size()) return false;
  KDCPPlayerMessageLog& theLog = mMessageLogs[inPlayer->GetNumber()];
  if (theLog.mEnabled == 0) return false;
  const uint32_t theNow = KDGetGameClock();
  const auto theFound = theLog.mNextTimes.find(inKind);
  // A kind without an entry goes out at once. If the log holds 120000 for it, a call at 119999 is
  // refused and one at 120000 passes.
  if (theFound != theLog.mNextTimes.end() && theNow < theFound->second) return false;
  if (mPlayer->mInteractionManager != nullptr) {
    (void)inC;
    mPlayer->mInteractionManager->SendSignalMessage(inPlayer, inPoint, inKind, inA != 0, inB != 0, nullptr, true);
  }
  theLog.mNextTimes[inKind] = theNow + static_cast<uint32_t>(CMDrawInt(kSignalDelayMin, kSignalDelayMax));
  return true;
}

// Asks for cover at the place where a land subgroup's transport is to set down. Other subgroups,
// and those without a destination on the map, get none. No message is sent and no new group is
// formed, so the cover comes from subgroups that already exist.
int32_t KDCPCombatManager::RequestEscort(KDCPAttackSubGroup* inSubGroup) {
  const auto* const theLand = dynamic_cast<const KDCPASGLand*>(inSubGroup);
  if (theLand == nullptr || !theLand->GetTransportDestination().IsOnMap()) return 0;
  const U2DPoint thePoint = theLand->GetTransportDestination().mPoint;
  if (dynamic_cast<const KDCPASGAirTransport*>(theLand->GetTransport()) != nullptr) {
    // A flight is answered by the aircraft and by the ships apart.
    RespondAtPoint(mPlayer, thePoint, 0, false, false, false, true, false);
    // Two separate calls matter because RespondAtPoint stops at the first subgroup already in
    // action. In one shared call, a near air subgroup could end the search before any ship was
    // reached.
    RespondAtPoint(mPlayer, thePoint, 0, false, false, false, false, true);
  } else {
    RespondAtPoint(mPlayer, thePoint, 0, false, false, false, true, true);
  }
  return 0;
}

void KDCPCombatManager::StartDefence() {
  if (mDefenseCommander != nullptr) mDefenseCommander->BuildUpDeathMatchDefense();
}

int32_t KDCPCombatManager::GetMilitaryAllowance() const {
  const int32_t p = mPlayer->GetPopulationLimit(false);
  if (p < 1) return 0;
  const float s = mWonderWar != 0 ? 0.95f : 1.0f - mPlayer->mCitizenTargetCountPopLimitPercentage;
  return static_cast<int32_t>(static_cast<float>(p) * s);
}

int32_t KDCPCombatManager::GetMilitaryRoom() const {
  const int32_t p = mPlayer->GetPopulationLimit(false);
  if (p < 1) return 0;
  const float s = mWonderWar != 0 ? 0.95f : 1.0f - mPlayer->mCitizenTargetCountPopLimitPercentage;
  // The room the player's soldiers take, those it has and those on order,
  // so that what is being trained is not asked for a second time.
  const KDCPTrainingManager* const theTraining =
      mPlayer->mCivilizationManager != nullptr ? mPlayer->mCivilizationManager->mTrainingManager.get() : nullptr;
  const auto m = static_cast<float>(theTraining != nullptr ? theTraining->CountMilitaryUnits(true, true) : 0);
  // Amounts to the soldiers' share less those already counted, rounded up. A limit of 200, a share
  // of 0.75 and 50 soldiers leave 100. With 175 soldiers the result is -25, so callers must expect
  // a negative number.
  return static_cast<int32_t>(std::ceil(static_cast<float>(p) * (s - m / static_cast<float>(p))));
}

bool KDCPCombatManager::MayBreakOffAttack(int32_t inArg, KDUnit* inUnit) const {
  // A healthy unit of this player attacking a living unit keeps at it, as
  // often as the level's stubbornness draw says.
  const KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || inUnit->GetOwner() != mPlayer || theUnit->mUnitClass == nullptr) return true;
  if (!theUnit->mUnitClass->IsBuilding() || theUnit->mUnitClass->mTargetValues.mBuildingState != inArg) return true;
  const KDUnitGoal* const theGoal = theUnit->mCurrentGoal != nullptr ? theUnit->mCurrentGoal : theUnit->GetFrontGoal(0);
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtAttackUnit) return true;
  // Exactly half of the hit points is no longer healthy: of 100, a unit with 51 goes on to the
  // draw and one with 50 may break off.
  if (!(static_cast<float>(theUnit->mHitPoints) > 0.5f * static_cast<float>(theUnit->GetMaxHitPoints()))) return true;
  const KDUnit* const theTarget = theGoal->GetTargetUnit();
  if (theTarget == nullptr || theTarget->mHitPoints <= 0) return true;
  // The chance of holding on is 95 percent at level 0, 75 percent at level 1 and 15 percent at the
  // others. The result is negated because true means that the unit may break off.
  const float theStubbornness = mPlayer->mDifficultyLevel == 0 ? 0.95f : (mPlayer->mDifficultyLevel == 1 ? 0.75f : 0.15f);
  return !(CMDraw() <= theStubbornness);
}

// Launches one extra strike at a random enemy when the ninth epoch is reached. It leaves the
// combat timer alone and sends no announcement, so the attacks of PlanAttack go on as scheduled.
void KDCPCombatManager::OnEpochAdvanced(int32_t inEpochID) {
  // A player that started in the ninth epoch or later never gets the
  // epoch's opening strike.
  if (inEpochID != 9 || CMGameOver() || mPlayer->mTechTree == nullptr || mPlayer->mTechTree->mStartEpoch >= 9) return;
  KDPlayer* const theTarget = KDPickRandomEnemyPlayer(mPlayer);
  if (theTarget == nullptr || theTarget == mPlayer || theTarget->GetNumber() == 0) return;
  KDCPCombatStrategy theStrategy;
  theStrategy.mPurpose = 1;
  theStrategy.RequireKinds({2, 5, 0});
  KDCPAGTask theTask;
  theTask.mTargetPlayer = theTarget;
  mAttackCommander->CreateAttackGroupFromStrategy(theTask, theStrategy, {});
}

// Brings a new unit under the manager's control. Units of a player whose computer control is
// inactive, and those not fit for combat at this moment, are left alone.
void KDCPCombatManager::TakeOverNewUnit(KDUnit* inUnit) {
  KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || mPlayer == nullptr || mPlayer->mActiveComputerPlayer == 0 || CMGameOver()) return;
  if (!KDCPIsUnitAvailableForCombat(theUnit)) return;
  const KDUnitClass* const theClass = theUnit->mUnitClass;
  if (theClass != nullptr && gUnitSetManager.UnitSetContainsClass(theClass->mClassID, kSelfDirectedSet)) {
    // These units fight on their own and never join the pool: one that can
    // attack is set to the self-directed behaviour.
    const KDUnitActionTable* const theScript = theClass->mBehaviorScript;
    if (theScript != nullptr && theScript->count(kCMAttackAction) != 0) {
      // If the behaviour cannot be found, the unit keeps the one it has. In either case it stays
      // out of the personnel.
      if (KDUnitBehavior* const theOwnWay = KDUnitBehavior::Get(kSelfDirectedBehavior)) theUnit->mBehavior = theOwnWay;
    }
    return;
  }
  // A unit that stands in for another while a replacement is under way is
  // taken only for the kinds that bring a new unit (5 and 7).
  const int32_t theReplacement = CMReplacementKind(inUnit);
  if (theReplacement != 0 && theReplacement != 5 && theReplacement != 7) return;
  mPersonnel->AddUnit(theUnit);
}

void KDCPCombatManager::NoteUnitRemoved(KDUnit* inUnit) {
  KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || CMGameOver()) return;
  // A unit leaving through a multiplayer replacement (kind 1) keeps its
  // place: the replacement hands it on to the unit that takes it.
  const bool theReplaced = CMReplacementKind(inUnit) == 1;
  if (KDCPIsCombatUnitClass(theUnit->mUnitClass)) {
    // A combat unit is either in the personnel pool or in an attack group, so the attack commander
    // is asked only when the pool did not give the unit up.
    if (!theReplaced && !mPersonnel->RemoveUnit(theUnit)) mAttackCommander->RemoveUnit(theUnit);
    return;
  }
  // Any other unit counts as a hit at its tile, unless it is already queued for deletion or is
  // being handed over to a replacement.
  if (theUnit->mQueuedForDelete == 0 && !theReplaced) RegisterThreat(inUnit, false);
}

void KDCPCombatManager::DropTargetPlayer(KDPlayer* inPlayer, bool inDisband) {
  mAttackCommander->DropTargetPlayer(inPlayer, inDisband);
  mDefenseCommander->DropTargetPlayer(inPlayer, inDisband);
}

// To be called once the groups are loaded. The attack commander works out its continents before
// the defence commander, which points to it, is told.
void KDCPCombatManager::OnGroupsLoaded() {
  mAttackCommander->RecomputeContinents();
  mDefenseCommander->OnGroupsLoaded();
}

// Each pair holds a unit and the one that takes its place. Both the groups and the pool keep unit
// pointers, so both must be told.
void KDCPCombatManager::OnUnitsReplaced(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs) {
  mAttackCommander->ReplaceUnits(inPairs);
  mPersonnel->OnUnitsReplaced(inPairs);
}

bool KDCPCombatManager::ReleaseUnitFromContinentGroups(KDComplexUnit* inUnit) {
  return mAttackCommander->RemoveUnitFromContinentGroups(inUnit);
}

void KDCPCombatManager::CollectTaskGroupUnits(std::vector<KDComplexUnit*>& outUnits) const {
  mAttackCommander->CollectTaskGroupUnits(outUnits);
}

bool KDCPCombatManager::IsUnitInContinentGroup(const KDComplexUnit* inUnit) const {
  if (CMGameOver() || inUnit == nullptr || inUnit->mUnitClass == nullptr ||
      (inUnit->mUnitClass->mMovementDomain & 2) == 0) {
    return false;
  }
  return mAttackCommander->IsUnitInContinentGroup(inUnit);
}

bool KDCPCombatManager::OfferUnit(int32_t inArg, KDComplexUnit* inUnit) {
  const KDUnitClass* const theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  if (theClass == nullptr || theClass->mKind == 6 || theClass->mKind == 22 || theClass->mKind == 27 ||
      theClass->mKind == 28 || theClass->mPlayerValues.mIsBuilding) {
    return false;
  }
  return mAttackCommander->OfferUnit(inArg, inUnit);
}

bool KDCPCombatManager::ReleaseUnit(KDComplexUnit* inUnit, bool inReturnToPersonnel) {
  const bool theRemoved = mAttackCommander->RemoveUnit(inUnit);
  // The unit goes back to the pool only if a group really gave it up. Without that condition, a
  // unit that was in no group would be added to the pool as well.
  if (theRemoved && inReturnToPersonnel) mPersonnel->ReturnUnit(inUnit);
  return theRemoved;
}

namespace {
ESResult CMWriteTasks(const std::vector<KDCPAGTask>& inTasks, uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  ESResult r = outFile.Write(static_cast<uint32_t>(inTasks.size()));
  // Tasks are written from last to first, and CMReadTasks fills its list from the end, so the
  // order survives. Three tasks are written as 2, 1, 0 and read back into those same places.
  for (auto t = inTasks.rbegin(); r == keseOK && t != inTasks.rend(); ++t) r = t->Persist(inMajor, inMinor, outFile);
  return r;
}
ESResult CMReadTasks(std::vector<KDCPAGTask>& outTasks, uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // The count is compared with what the rest of the file can hold before the list is sized, so a
  // damaged count ends in an error and not in a huge allocation.
  if (r == keseOK && theCount > inFile.GetRemaining() / KDCPAGTask::kRecordSize) r = keseCorruptData;
  if (r != keseOK) return r;
  outTasks.clear();
  outTasks.resize(theCount);
  for (uint32_t i = theCount; r == keseOK && i > 0; --i) r = outTasks[i - 1].Restore(inMajor, inMinor, inFile);
  return r;
}
}  // namespace

// The order of the fields is the file format, and Restore reads the same sequence. Each step runs
// only while the result is still good, so the first error stops the writing and is what the caller
// gets. A new field needs a version test like the one for the personnel's time.
ESResult KDCPCombatManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = mPersonnel->Persist(inMajor, inMinor, outFile);
  if (r == keseOK && CMRecordHoldsPersonnelTime(inMajor, inMinor)) r = outFile.Write(mPersonnel->GetNextUpdateTime());
  if (r == keseOK) r = mAttackCommander->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mDefenseCommander->Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(mNextGroupID);
  if (r == keseOK) r = outFile.Write(mNextSubGroupID);
  if (r == keseOK) r = outFile.Write(mRetaliate);
  if (r == keseOK) r = outFile.Write(mBuyImprovements);
  if (r == keseOK) r = CMWriteTasks(mNavalTasks, inMajor, inMinor, outFile);
  if (r == keseOK) r = CMWriteTasks(mLandTasks, inMajor, inMinor, outFile);
  if (r == keseOK) r = outFile.Write(mWonderWar);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mWonderAttackTimes.size()));
  for (size_t i = 0; r == keseOK && i < mWonderAttackTimes.size(); ++i) r = outFile.Write(mWonderAttackTimes[i]);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mThreatCells.size()));
  for (auto c = mThreatCells.begin(); r == keseOK && c != mThreatCells.end(); ++c) {
    r = outFile.Write(c->first.first);
    if (r == keseOK) r = outFile.Write(c->first.second);
    if (r == keseOK) r = outFile.Write(c->second);
  }
  if (r == keseOK) r = outFile.Write(mNextBombardTime);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mPendingPowerUses.size()));
  for (size_t i = 0; r == keseOK && i < mPendingPowerUses.size(); ++i) {
    const KDCPPendingPowerUse& u = mPendingPowerUses[i];
    r = outFile.Write(u.mDueTime);
    // Units are saved by ID. An entry that was restored but not yet repaired has no unit, and
    // passes on the ID it was loaded with.
    if (r == keseOK) r = outFile.Write(u.mUnit != nullptr ? static_cast<int32_t>(u.mUnit->mUnitID) : u.mSavedUnitID);
    if (r == keseOK) r = outFile.Write(u.mPowerID);
  }
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mMessageLogs.size()));
  for (size_t i = 0; r == keseOK && i < mMessageLogs.size(); ++i) {
    const KDCPPlayerMessageLog& theLog = mMessageLogs[i];
    r = outFile.Write(static_cast<uint32_t>(theLog.mNextTimes.size()));
    for (auto e = theLog.mNextTimes.begin(); r == keseOK && e != theLog.mNextTimes.end(); ++e) {
      r = outFile.Write(e->first);
      if (r == keseOK) r = outFile.Write(e->second);
    }
    if (r == keseOK) r = outFile.Write(theLog.mEnabled);
  }
  if (r == keseOK) r = outFile.Write(mNextTrainingTime);
  return r;
}

// Reads what Persist wrote, in the same order, and stops at the first error. Fields read before an
// error keep their new values. Counts are checked against the bytes left before they are used, and
// unit pointers stay open until RepairPointers.
ESResult KDCPCombatManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = mPersonnel->Restore(inMajor, inMinor, inFile);
  uint32_t theNext = 0;
  if (r == keseOK && CMRecordHoldsPersonnelTime(inMajor, inMinor)) r = inFile.Read(theNext);
  if (r == keseOK) mPersonnel->SetNextUpdateTime(theNext);
  if (r == keseOK) r = mAttackCommander->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mDefenseCommander->Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mNextGroupID);
  if (r == keseOK) r = inFile.Read(mNextSubGroupID);
  if (r == keseOK) r = inFile.Read(mRetaliate);
  if (r == keseOK) r = inFile.Read(mBuyImprovements);
  if (r == keseOK) r = CMReadTasks(mNavalTasks, inMajor, inMinor, inFile);
  if (r == keseOK) r = CMReadTasks(mLandTasks, inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mWonderWar);
  uint32_t theCount = 0;
  if (r == keseOK) r = inFile.Read(theCount);
  // Each time takes 4 bytes, so with 40 bytes left a count above 10 is refused.
  if (r == keseOK && theCount > inFile.GetRemaining() / 4) r = keseCorruptData;
  if (r == keseOK) mWonderAttackTimes.assign(theCount, 0);
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) r = inFile.Read(mWonderAttackTimes[i]);
  if (r == keseOK) r = inFile.Read(theCount);
  // A threat cell is three 4-byte values: x, y and the count. The queued power uses below have the
  // same size, with due time, unit ID and power.
  if (r == keseOK && theCount > inFile.GetRemaining() / 12) r = keseCorruptData;
  if (r == keseOK) mThreatCells.clear();
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    int32_t x = 0, y = 0, n = 0;
    r = inFile.Read(x);
    if (r == keseOK) r = inFile.Read(y);
    if (r == keseOK) r = inFile.Read(n);
    if (r == keseOK) mThreatCells[{x, y}] = n;
  }
  if (r == keseOK) r = inFile.Read(mNextBombardTime);
  if (r == keseOK) r = inFile.Read(theCount);
  if (r == keseOK && theCount > inFile.GetRemaining() / 12) r = keseCorruptData;
  if (r == keseOK) {
    // Entries from before the load still hold references, which must be given back before the list
    // is emptied.
    for (KDCPPendingPowerUse& theUse : mPendingPowerUses) ReleasePendingUse(theUse);
    mPendingPowerUses.clear();
  }
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    KDCPPendingPowerUse theUse;
    r = inFile.Read(theUse.mDueTime);
    // Only the ID is known at this stage. RepairPointers turns it into a unit and takes the
    // reference.
    if (r == keseOK) r = inFile.Read(theUse.mSavedUnitID);
    if (r == keseOK) r = inFile.Read(theUse.mPowerID);
    if (r == keseOK) mPendingPowerUses.push_back(theUse);
  }
  if (r == keseOK) r = inFile.Read(theCount);
  // Every log holds at least its entry count and its flag.
  if (r == keseOK && theCount > inFile.GetRemaining() / 5) r = keseCorruptData;
  // The list grows if the record has more players but does not shrink, so a record with fewer
  // leaves the remaining logs in place.
  if (r == keseOK && theCount > mMessageLogs.size()) mMessageLogs.resize(theCount);
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    KDCPPlayerMessageLog& theLog = mMessageLogs[i];
    uint32_t theEntries = 0;
    r = inFile.Read(theEntries);
    // An entry is a 4-byte kind followed by a 4-byte time.
    if (r == keseOK && theEntries > inFile.GetRemaining() / 8) r = keseCorruptData;
    for (uint32_t e = 0; r == keseOK && e < theEntries; ++e) {
      int32_t theKind = 0;
      uint32_t theTime = 0;
      r = inFile.Read(theKind);
      if (r == keseOK) r = inFile.Read(theTime);
      if (r == keseOK) theLog.mNextTimes[theKind] = theTime;
    }
    if (r == keseOK) r = inFile.Read(theLog.mEnabled);
  }
  if (r == keseOK) r = inFile.Read(mNextTrainingTime);
  return r;
}

// Second half of loading: turns saved IDs into pointers, and must run when the world's units can
// be found by ID. The personnel report their result as a number, and anything but 0 is passed on
// as corrupt data.
ESResult KDCPCombatManager::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  ESResult r = mPersonnel->RepairPointers(inMajor, inMinor) == 0 ? keseOK : keseCorruptData;
  for (auto t = mNavalTasks.rbegin(); r == keseOK && t != mNavalTasks.rend(); ++t) r = t->RepairPointers(inMajor, inMinor);
  for (auto t = mLandTasks.rbegin(); r == keseOK && t != mLandTasks.rend(); ++t) r = t->RepairPointers(inMajor, inMinor);
  if (r == keseOK) r = mAttackCommander->RepairPointers(inMajor, inMinor);
  if (r == keseOK) r = mDefenseCommander->RepairPointers(inMajor, inMinor);
  // Runs backwards so that erasing an entry does not move those still to be visited.
  for (size_t i = mPendingPowerUses.size(); r == keseOK && i > 0; --i) {
    KDCPPendingPowerUse& theUse = mPendingPowerUses[i - 1];
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theUse.mSavedUnitID)));
    // A use whose unit is gone is dropped without an error, as it would also have come to nothing
    // when due.
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) {
      mPendingPowerUses.erase(mPendingPowerUses.begin() + static_cast<std::ptrdiff_t>(i - 1));
      continue;
    }
    ReleasePendingUse(theUse);
    theUse.mUnit = theUnit->mComplexUnit;
    // Matches the reference that AddPendingPowerUse takes, so a restored entry is later released
    // in the same way as a new one.
    theUse.mUnit->Reference();
    theUse.mSavedUnitID = -1;
  }
  return r;
}

uint32_t KDCPCombatManager::GetChecksum() const {
  // Sums, so that a manager without groups or threats sums as its personnel.
  uint32_t theSum = mPersonnel->GetChecksum() + mAttackCommander->GetChecksum();
  for (const auto& [theCell, theCount] : mThreatCells) {
    // Adding makes the result independent of the order of the cells. Cell (4, 2) with count 6
    // contributes (4 * 131 + 2) * 3 + 6 = 1584.
    theSum += static_cast<uint32_t>(theCell.first * 131 + theCell.second) * 3u + static_cast<uint32_t>(theCount);
  }
  return theSum;
}

// Appends to the text it is given, the personnel's part first, so that several dumps can be
// collected in one string.
void KDCPCombatManager::DumpOutOfSynch(std::string& ioText) const {
  mPersonnel->DumpOutOfSynch(ioText);
  ioText += "attack groups " + std::to_string(mAttackCommander->GetGroups().size()) + ", next group " +
            std::to_string(mNextGroupID) + ", next subgroup " + std::to_string(mNextSubGroupID) + ", threat cells " +
            std::to_string(mThreatCells.size()) + "\n";
}
