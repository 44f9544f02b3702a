// End to end: two computer players each start on an island of a random map
// of small islands. Early on each gets a transport ship of the sample data on
// the water nearest its town, and the first also a band of soldiers (a class
// with a passenger size), as a scenario would; then their attack timers are
// made due. The attack group takes the soldiers into a land subgroup and the
// ships into transport subgroups; the soldiers' route to the other island
// crosses water, so they call a ship, which comes to serve them, and they
// march to the shore to board; played on, they step aboard, are carried over
// the strait, land on the other island and go for the enemy. The game plays
// the same twice in one session, and the game saved at its start and loaded
// sees the same continents and path areas; a game saved while the armies
// stand ready, or while the soldiers ride the ship, loads and plays on tick
// for tick, its checksum equal to the unsaved game's at every tick after the
// load. The map's idle trees and decorations stay out of the tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPASGTransport.h"
#include "kadrel/ai/KDCPASTargetUnit.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "rts/map/RTSMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/running/KDIslandGameSupport.h"

namespace {

constexpr uint8_t kTGRate = 20;        ///< ticks per second: 50 ms of game clock each
constexpr uint32_t kTGTurns = 300;     ///< one tick each: 15 s of game clock
constexpr uint32_t kTGCarriageTurns = 1300;  ///< 65 s: the march to the shore
/// 90 s: boarding, the crossing round the coast, the landing, and the
/// soldier left behind giving up on a target it cannot reach
constexpr uint32_t kTGLandingTurns = 1800;
constexpr uint32_t kTGSaveTurn = 200;  ///< saved at the end of the turn before
constexpr uint32_t kTGFleetTurns = 1000;     ///< 50 s: the fleets sail out and meet
constexpr uint32_t kTGAirTurns = 900;  ///< 45 s: the strike flies out, and the fighters land again
constexpr uint32_t kTGCarriageSaveTurn = 1200;  ///< saved while the soldiers ride the ship
constexpr uint32_t kTGPlaceTurn = 2;
constexpr uint32_t kTGEarlySaveTurn = 2;   ///< saved at the end of the first turn
constexpr uint32_t kTGContinentsTurn = 3;  ///< the tiles' continents and path areas noted
constexpr uint32_t kTGAttackTurn = 40;
constexpr uint32_t kTGProbeEvery = 10;
constexpr int32_t kTGSoldierClass = 1963;  ///< a sample soldier with a passenger size, sent to attack
constexpr int32_t kTGShipClass = 874;      ///< the sample transport ship
constexpr int32_t kTGSoldiers = 6;

/// Gives every computer player a transport ship on the water nearest its
/// town, and the first a band of soldiers by its town, as a scenario would.
/// The other island has no army, so nothing across the water distracts the
/// soldiers from their march.
class KDTGPlaceForcesMessage : public NEMessage {
 public:
  KDTGPlaceForcesMessage() : NEMessage(211, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theSoldier = KDGetUnitClass(kTGSoldierClass);
    KDUnitClass* const theShip = KDGetUnitClass(kTGShipClass);
    if (theSoldier == nullptr || theShip == nullptr || gArtificialIntelligence == nullptr) return;
    bool theFirst = true;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p->GetNumber());
      const KDUnit* const theHome = thePlayer != nullptr ? KDFirstPlacedUnit(*thePlayer) : nullptr;
      if (theHome == nullptr) continue;
      const int32_t x = theHome->mTileX, y = theHome->mTileY;
      const int32_t theSoldiers = theFirst ? kTGSoldiers : 0;
      theFirst = false;
      for (int32_t i = 0; i < theSoldiers; ++i) {
        int32_t theX = 0, theY = 0;
        if (!KDFindTileForClass(*theSoldier, x + 3 + (i % 3), y + 3 + i / 3, 4, theX, theY)) continue;
        const UMVector3 thePoint{static_cast<float>(theX), static_cast<float>(theY), 0.0f};
        if (KDUnit* theUnit = theSoldier->CreateUnitAt(thePlayer, thePoint, 0.0f)) theUnit->Dereference();
      }
      int32_t theX = 0, theY = 0;
      if (!KDFindTileForClass(*theShip, x, y, 40, theX, theY)) continue;
      const UMVector3 thePoint{static_cast<float>(theX), static_cast<float>(theY), 0.0f};
      if (KDUnit* theUnit = theShip->CreateUnitAt(thePlayer, thePoint, 0.0f)) theUnit->Dereference();
    }
  }
};

constexpr int32_t kTGWarshipClass = 1964;  ///< the sample gunboat, a warship the dock trains
constexpr int32_t kTGDockClass = 36;
constexpr int32_t kTGWarships = 3;
bool sTGFleets = false;  ///< the game places fleets instead of the soldiers and the ships

/// Gives every computer player a fleet of warships on the water nearest its
/// town and a dock on the shore there, as a scenario would, and has it send
/// its whole attack to sea (a scenario's attribute effect; left to itself a
/// player weighs the sea by the map's water and the fleets it sees).
class KDTGPlaceFleetsMessage : public NEMessage {
 public:
  KDTGPlaceFleetsMessage() : NEMessage(216, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theShip = KDGetUnitClass(kTGWarshipClass);
    KDUnitClass* const theDock = KDGetUnitClass(kTGDockClass);
    KDUnitClass* const theWalker = KDGetUnitClass(kTGSoldierClass);
    if (theShip == nullptr || theDock == nullptr || theWalker == nullptr || gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p->GetNumber());
      const KDUnit* const theHome = thePlayer != nullptr ? KDFirstPlacedUnit(*thePlayer) : nullptr;
      if (theHome == nullptr) continue;
      p->mMilitarySeaPercent = 100;
      int32_t theX = 0, theY = 0;
      if (!KDFindTileForClass(*theShip, theHome->mTileX, theHome->mTileY, 40, theX, theY)) continue;
      int32_t theDockX = 0, theDockY = 0;
      if (KDFindTileForClass(*theWalker, theX, theY, 4, theDockX, theDockY)) {
        const UMVector3 thePoint{static_cast<float>(theDockX), static_cast<float>(theDockY), 0.0f};
        if (KDUnit* theUnit = theDock->CreateUnitAt(thePlayer, thePoint, 0.0f)) theUnit->Dereference();
      }
      for (int32_t i = 0; i < kTGWarships; ++i) {
        int32_t theShipX = 0, theShipY = 0;
        if (!KDFindTileForClass(*theShip, theX + 2 * i, theY, 3, theShipX, theShipY)) continue;
        const UMVector3 thePoint{static_cast<float>(theShipX), static_cast<float>(theShipY), 0.0f};
        if (KDUnit* theUnit = theShip->CreateUnitAt(thePlayer, thePoint, 0.0f)) theUnit->Dereference();
      }
    }
  }
};

constexpr int32_t kTGAirfieldClass = 1940;  ///< the sample airfield, which makes fighters inside itself
constexpr int32_t kTGFighterClass = 1941;
constexpr int32_t kTGFighterTech = 1010;
constexpr int32_t kTGFighters = 3;
constexpr int32_t kTGAirEpoch = 8;          ///< the first epoch whose armies take aircraft
bool sTGAirfields = false;  ///< the game places airfields instead of the soldiers and the ships

/// Gives every computer player an airfield by its town, with three fighters
/// queued there, as a scenario would. The fighters are made inside the
/// airfield, as any airfield makes them, and wait there.
class KDTGPlaceAirfieldsMessage : public NEMessage {
 public:
  KDTGPlaceAirfieldsMessage() : NEMessage(217, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theAirfield = KDGetUnitClass(kTGAirfieldClass);
    if (theAirfield == nullptr || gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p->GetNumber());
      const KDUnit* const theHome = thePlayer != nullptr ? KDFirstPlacedUnit(*thePlayer) : nullptr;
      if (theHome == nullptr) continue;
      int32_t theX = 0, theY = 0;
      if (!KDFindTileForClass(*theAirfield, theHome->mTileX - 5, theHome->mTileY - 5, 6, theX, theY)) continue;
      const UMVector3 thePoint{static_cast<float>(theX), static_cast<float>(theY), 0.0f};
      KDUnit* const theUnit = theAirfield->CreateUnitAt(thePlayer, thePoint, 0.0f);
      if (theUnit == nullptr) continue;
      if (theUnit->mComplexUnit != nullptr) {
        for (int32_t i = 0; i < kTGFighters; ++i) theUnit->mComplexUnit->QueueProduction(kTGFighterTech, false, false);
      }
      theUnit->Dereference();
    }
  }
};

/// Makes every computer player's attack timer due, as a scenario would.
class KDTGAttackTimerMessage : public NEMessage {
 public:
  KDTGAttackTimerMessage() : NEMessage(212, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      p->mTimedAttacksEnabled = 1;
      p->mNextTimeForCombat = static_cast<int32_t>(KDGetGameClock());
      // The air game's armies are all aircraft.
      if (sTGAirfields) p->mMilitaryAirPercent = 100;
    }
  }
};

/// What the carriage has reached, sampled in the simulation.
struct KDTGProgress {
  uint32_t mLandTurn = 0;       ///< first turn a land subgroup held soldiers
  uint32_t mTransportTurn = 0;  ///< first turn a sea transport subgroup held a ship
  uint32_t mClientTurn = 0;     ///< first turn a ship's subgroup served the soldiers' subgroup
  uint32_t mBoardingTurn = 0;   ///< first turn the soldiers' subgroup waited to board (2005)
  uint32_t mAboardTurn = 0;     ///< first turn a soldier was aboard a ship
  uint32_t mLandedTurn = 0;     ///< first turn a soldier stood on another player's island
  uint32_t mAttackAshoreTurn = 0;  ///< first turn a landed soldier was ordered to attack
  uint32_t mFleetTurn = 0;         ///< first turn a sea subgroup held warships
  uint32_t mShipAttackTurn = 0;    ///< first turn a warship was ordered to attack a ship
  uint32_t mShipHurtTurn = 0;      ///< first turn a warship had lost hit points
  uint32_t mPooledFighterTurn = 0; ///< first turn a fighter waited in its player's pool
  int32_t mMostPooledFighters = 0; ///< the most fighters one player's pool held at a probe
  uint32_t mAirSubGroupTurn = 0;   ///< first turn an air subgroup held a fighter
  uint32_t mFighterOutTurn = 0;    ///< first turn a fighter of an air subgroup was out of its airfield
  uint32_t mFighterStrikeTurn = 0; ///< first turn a flying fighter's order was an attack on an enemy unit
  uint32_t mFighterHomeTurn = 0;   ///< first turn a fighter that had flown was housed in its airfield again
  std::vector<uint32_t> mFlownFighters;  ///< the fighters seen out of their airfield, by id
  int32_t mMostAboard = 0;
  bool operator==(const KDTGProgress&) const = default;
};

std::mutex sTGLock;
KDTGProgress sTGProgress;  ///< guarded by sTGLock

/// Samples the carriage at the end of the turn it is sent in.
class KDTGProbeMessage : public NEMessage {
 public:
  explicit KDTGProbeMessage(uint32_t inTurn) : NEMessage(213, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    bool theTransport = false;
    bool theLand = false;
    bool theClient = false;
    bool theBoarding = false;
    int32_t theAboard = 0;
    bool theLanded = false;
    bool theAttacking = false;
    bool theFleet = false;
    bool theShipAttack = false;
    bool theShipHurt = false;
    bool thePooledFighter = false;
    int32_t theMostPooled = 0;
    bool theAirSubGroup = false;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      const auto& thePool = p->mCombatManager->mPersonnel->GetAvailableUnits();
      const auto theFighters = static_cast<int32_t>(thePool.count(kTGFighterClass));
      thePooledFighter = thePooledFighter || theFighters > 0;
      theMostPooled = std::max(theMostPooled, theFighters);
      for (const auto& theGroup : p->mCombatManager->mAttackCommander->GetGroups()) {
        for (const KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
          for (const KDComplexUnit* theUnit : theSub->GetUnits()) {
            const int32_t theClass = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mClassID : 0;
            if (theSub->GetKind() == KDCPAttackSubGroup::kAir && theClass == kTGFighterClass) NoteFighter(*theUnit);
            theTransport = theTransport || (theSub->GetKind() == KDCPAttackSubGroup::kSeaTransport && theClass == kTGShipClass);
            theLand = theLand || (theSub->GetKind() == KDCPAttackSubGroup::kLand && theClass == kTGSoldierClass);
            theBoarding = theBoarding || (theSub->GetKind() == KDCPAttackSubGroup::kLand && theClass == kTGSoldierClass &&
                                          theSub->GetState() == 2005);
            theFleet = theFleet || (theSub->GetKind() == KDCPAttackSubGroup::kSea && theClass == kTGWarshipClass);
            theAirSubGroup = theAirSubGroup || (theSub->GetKind() == KDCPAttackSubGroup::kAir && theClass == kTGFighterClass);
          }
          const auto* const theCarrier = dynamic_cast<const KDCPASGTransport*>(theSub);
          const KDCPASGLand* const theClientSub = theCarrier != nullptr ? theCarrier->GetClient() : nullptr;
          theClient = theClient || (theClientSub != nullptr && theSub->GetUnitCount() > 0 && theClientSub->GetUnitCount() > 0);
        }
      }
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p->GetNumber());
      const KDUnit* const theHome = thePlayer != nullptr ? KDFirstPlacedUnit(*thePlayer) : nullptr;
      const KDAIContinent* const theIsland = theHome != nullptr ? gContinentManager.GetContinentOfUnit(theHome) : nullptr;
      for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theShip = dynamic_cast<const KDUnit*>(u);
        if (theShip == nullptr || theShip->mComplexUnit == nullptr || theShip->mUnitClass == nullptr ||
            theShip->mUnitClass->mClassID != kTGWarshipClass)
          continue;
        theShipHurt = theShipHurt || theShip->mHitPoints < theShip->GetMaxHitPoints();
        const KDUnitGoal* const theGoal = theShip->mComplexUnit->mPrimaryGoal;
        const KDUnit* const theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit
                                            ? dynamic_cast<const KDUnit*>(theGoal->GetTargetUnit())
                                            : nullptr;
        theShipAttack = theShipAttack || (theTarget != nullptr && theTarget->mUnitClass != nullptr &&
                                          theTarget->mUnitClass->mClassID == kTGWarshipClass);
      }
      for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theUnit = dynamic_cast<const KDUnit*>(u);
        if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mHitPoints <= 0 ||
            theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mClassID != kTGSoldierClass)
          continue;
        if (theUnit->mComplexUnit->mContainer != nullptr) {
          ++theAboard;
          continue;
        }
        const KDAIContinent* const theHere = gContinentManager.GetContinentOfUnit(theUnit);
        const bool theAshore =
            theHere != nullptr && theIsland != nullptr && theHere != theIsland && theHere->GetKind() != kkdaickWater;
        theLanded = theLanded || theAshore;
        const KDUnitGoal* const theGoal = theUnit->mComplexUnit->mPrimaryGoal;
        theAttacking = theAttacking || (theAshore && theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit);
      }
    }
    std::lock_guard<std::mutex> theGuard(sTGLock);
    if (theLand && sTGProgress.mLandTurn == 0) sTGProgress.mLandTurn = mTurn;
    if (theTransport && sTGProgress.mTransportTurn == 0) sTGProgress.mTransportTurn = mTurn;
    if (theClient && sTGProgress.mClientTurn == 0) sTGProgress.mClientTurn = mTurn;
    if (theBoarding && sTGProgress.mBoardingTurn == 0) sTGProgress.mBoardingTurn = mTurn;
    if (theAboard > 0 && sTGProgress.mAboardTurn == 0) sTGProgress.mAboardTurn = mTurn;
    if (theLanded && sTGProgress.mLandedTurn == 0) sTGProgress.mLandedTurn = mTurn;
    if (theAttacking && sTGProgress.mAttackAshoreTurn == 0) sTGProgress.mAttackAshoreTurn = mTurn;
    if (theFleet && sTGProgress.mFleetTurn == 0) sTGProgress.mFleetTurn = mTurn;
    if (theShipAttack && sTGProgress.mShipAttackTurn == 0) sTGProgress.mShipAttackTurn = mTurn;
    if (theShipHurt && sTGProgress.mShipHurtTurn == 0) sTGProgress.mShipHurtTurn = mTurn;
    sTGProgress.mMostAboard = std::max(sTGProgress.mMostAboard, theAboard);
    if (thePooledFighter && sTGProgress.mPooledFighterTurn == 0) sTGProgress.mPooledFighterTurn = mTurn;
    sTGProgress.mMostPooledFighters = std::max(sTGProgress.mMostPooledFighters, theMostPooled);
    if (theAirSubGroup && sTGProgress.mAirSubGroupTurn == 0) sTGProgress.mAirSubGroupTurn = mTurn;
    if (mFighterOut && sTGProgress.mFighterOutTurn == 0) sTGProgress.mFighterOutTurn = mTurn;
    if (mFighterStrike && sTGProgress.mFighterStrikeTurn == 0) sTGProgress.mFighterStrikeTurn = mTurn;
    for (const uint32_t theID : mOut) {
      if (std::find(sTGProgress.mFlownFighters.begin(), sTGProgress.mFlownFighters.end(), theID) ==
          sTGProgress.mFlownFighters.end()) {
        sTGProgress.mFlownFighters.push_back(theID);
      }
    }
    for (const uint32_t theID : mHoused) {
      const bool theFlown = std::find(sTGProgress.mFlownFighters.begin(), sTGProgress.mFlownFighters.end(), theID) !=
                            sTGProgress.mFlownFighters.end();
      if (theFlown && sTGProgress.mFighterHomeTurn == 0) sTGProgress.mFighterHomeTurn = mTurn;
    }
  }

 private:
  /// Notes where a fighter of an air subgroup is: housed, or out of its
  /// airfield, and whether out there its order is an attack on an enemy.
  void NoteFighter(const KDComplexUnit& inFighter) {
    if (inFighter.mContainer != nullptr) {
      mHoused.push_back(inFighter.mUnitID);
      return;
    }
    if (inFighter.mTileX < 0 || inFighter.mHitPoints <= 0) return;
    mOut.push_back(inFighter.mUnitID);
    mFighterOut = true;
    const KDUnitGoal* const theGoal = inFighter.mCurrentGoal;
    const KDUnit* const theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit
                                        ? dynamic_cast<const KDUnit*>(theGoal->GetTargetUnit())
                                        : nullptr;
    const KDPlayer* const theOwner = inFighter.GetOwner();
    const KDPlayer* const theEnemy = theTarget != nullptr ? theTarget->GetOwner() : nullptr;
    mFighterStrike = mFighterStrike || (theEnemy != nullptr && theOwner != nullptr && theEnemy != theOwner &&
                                        theOwner->IsHostileToward(theEnemy));
  }

  uint32_t mTurn;
  bool mFighterOut = false;
  bool mFighterStrike = false;
  std::vector<uint32_t> mOut;
  std::vector<uint32_t> mHoused;
};

/// Per tile: continent, water path area, land path area. Guarded by sTGLock.
std::vector<uint16_t> sTGContinents;

/// Notes the continent and the path areas of every tile of the map.
class KDTGContinentsMessage : public NEMessage {
 public:
  KDTGContinentsMessage() : NEMessage(214, kNEAddressAll, 1, 0) {}
  void Execute() override {
    std::vector<uint16_t> theIds;
    const int32_t theSide = gWorld.mMap != nullptr ? gWorld.mMap->GetTilesPerSide() : 0;
    for (int32_t y = 0; y < theSide; ++y) {
      for (int32_t x = 0; x < theSide; ++x) {
        const U2DPoint theTile{x, y};
        const KDAIContinent* const theContinent = gContinentManager.GetContinentAtPoint(theTile);
        theIds.push_back(theContinent != nullptr ? theContinent->GetId() : uint16_t{0});
        theIds.push_back(gContinentManager.GetPathAreaIdAtPoint(theTile, 1));
        theIds.push_back(gContinentManager.GetPathAreaIdAtPoint(theTile, 2));
      }
    }
    std::lock_guard<std::mutex> theGuard(sTGLock);
    sTGContinents = std::move(theIds);
  }
};

/// The tick's units by id, in their order, at the turn noted. Guarded by
/// sTGLock.
std::vector<uint32_t> sTGActiveOrder;
bool sTGActiveInColumns = false;  ///< the order above runs by tile column
size_t sTGIdleOnMap = 0;     ///< living units without orders of classes ticked only while busy
size_t sTGIdleTicked = 0;    ///< those of them the tick still updates

/// Notes the order in which the tick updates the units.
class KDTGActiveOrderMessage : public NEMessage {
 public:
  KDTGActiveOrderMessage() : NEMessage(215, kNEAddressAll, 1, 0) {}
  void Execute() override {
    std::vector<uint32_t> theIDs;
    std::vector<int32_t> theColumns;
    for (const RTSUnit* theUnit : gWorld.GetActiveUnits()) {
      theIDs.push_back(theUnit->mUnitID);
      theColumns.push_back(theUnit->mTileX);
    }
    const auto IsIdleWhileBusyOnly = [](const RTSUnit* inUnit) {
      const auto* const theUnit = dynamic_cast<const KDUnit*>(inUnit);
      return theUnit != nullptr && theUnit->mComplexUnit != nullptr && theUnit->mHitPoints > 0 &&
             theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mContainerValues.mUpdatedOnlyWhileBusy != 0 &&
             theUnit->mComplexUnit->mCurrentGoal == nullptr;
    };
    size_t theIdleOnMap = 0;
    for (RTSPlayer* thePlayer : gWorld.mPlayers) {
      for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        theIdleOnMap += IsIdleWhileBusyOnly(u) && u->mTileX >= 0 ? 1 : 0;
      }
    }
    const auto& theActive = gWorld.GetActiveUnits();
    const size_t theIdleTicked = static_cast<size_t>(std::count_if(theActive.begin(), theActive.end(), IsIdleWhileBusyOnly));
    std::lock_guard<std::mutex> theGuard(sTGLock);
    sTGActiveOrder = std::move(theIDs);
    sTGActiveInColumns = std::is_sorted(theColumns.begin(), theColumns.end());
    sTGIdleOnMap = theIdleOnMap;
    sTGIdleTicked = theIdleTicked;
  }
};

KDGameOptions IslandOptions() {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkRandomMap;
  // The fleets' game is a death match, where computer players send their
  // attacks to sea from the start rather than after the opening minutes.
  if (sTGFleets) theOptions.mStartingResources = 1;
  // Armies weigh aircraft only from the eighth epoch on.
  if (sTGAirfields) {
    theOptions.mStartingEpoch = kTGAirEpoch;
    theOptions.mEndingEpoch = KDGameOptions::kkdgoLastEndingEpoch;
  }
  theOptions.SetMapType(UWideString("Small Islands"));
  theOptions.mMapSize = 0;
  theOptions.mDifficultyLevel = 1;
  for (uint32_t i = 0; i < 2; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = 0;
    theSlot.mName = UWideString("Computer " + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  return theOptions;
}

struct KDTGGame {
  bool mStarted = false;
  KDTGProgress mProgress;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mActiveOrder;  ///< at the first turn of the saved game's rest
  bool mActiveInColumns = false;
  size_t mIdleOnMap = 0;    ///< at that turn: idle units of classes ticked only while busy
  size_t mIdleTicked = 0;   ///< those of them in the tick's set
  std::string mSavedAgainDifference;  ///< where the loaded game saved again differs from its file
};

/// Queues turns [inFirst, inLast) with the scenario's messages; with a save
/// turn the host saves the game as "carriage" in the turn before it.
void QueueCarriageTurns(uint32_t inFirst, uint32_t inLast, uint32_t inSaveTurn) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("carriage"), 0, false, true, 0, false)));
    }
    if (t == kTGPlaceTurn && sTGAirfields) {
      theMessages.push_back(new KDTGPlaceAirfieldsMessage);
    } else if (t == kTGPlaceTurn && !sTGFleets) {
      theMessages.push_back(new KDTGPlaceForcesMessage);
    }
    if (t == kTGPlaceTurn && sTGFleets) theMessages.push_back(new KDTGPlaceFleetsMessage);
    if (t == kTGAttackTurn) theMessages.push_back(new KDTGAttackTimerMessage);
    if (t % kTGProbeEvery == 0) theMessages.push_back(new KDTGProbeMessage(t));
    if (t == kTGContinentsTurn) theMessages.push_back(new KDTGContinentsMessage);
    if (t == kTGSaveTurn) theMessages.push_back(new KDTGActiveOrderMessage);
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kTGRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

/// Plays a loaded game's turns [inFirst, inLast); their checksums.
std::vector<uint32_t> PlayLoadedTurns(uint32_t inFirst, uint32_t inLast) {
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueCarriageTurns(inFirst, inLast, 0);
  theSums.RunUntil(inLast - inFirst);
  theSums.Stop();
  return theSums.Sums();
}

KDTGGame PlayCarriage(uint32_t inSaveTurn, uint32_t inTurns = kTGTurns) {
  KDTGGame theGame;
  {
    std::lock_guard<std::mutex> theGuard(sTGLock);
    sTGProgress = {};
  }
  theGame.mStarted = KDStartSeededGame(73, IslandOptions());
  if (!theGame.mStarted) return theGame;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueCarriageTurns(0, inTurns, inSaveTurn);
  theSums.RunUntil(inTurns);
  theSums.Stop();
  theGame.mChecksums = theSums.Sums();
  std::lock_guard<std::mutex> theGuard(sTGLock);
  theGame.mProgress = sTGProgress;
  theGame.mActiveOrder = std::move(sTGActiveOrder);
  theGame.mActiveInColumns = sTGActiveInColumns;
  theGame.mIdleOnMap = sTGIdleOnMap;
  theGame.mIdleTicked = sTGIdleTicked;
  sTGActiveOrder.clear();
  return theGame;
}

class KDTransportGameTest : public KDEntryGameTest {
 protected:
  KDTransportGameTest() : KDEntryGameTest("kdtransportgame") {}
};

TEST_F(KDTransportGameTest, IslandArmiesCallAShipAndMarchToTheShoreToBoard) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  KDTGGame theGame;
  KDEntryOptions theOptions =
      RunOptions(KDPlayingInterface([&theGame] { theGame = PlayCarriage(0, kTGCarriageTurns); }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  const uint32_t theUnitsBefore = gComplexUnitPool.GetInUseCount();
  const uint32_t theTargetsBefore = KDCPASTargetUnit::GetPool().GetInUseCount();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_TRUE(theGame.mStarted);
  // The program's end cleared the world: every unit the map, the scenario
  // and the armies made, and every target record, went back to its pool.
  EXPECT_EQ(gComplexUnitPool.GetInUseCount(), theUnitsBefore) << "units still taken";
  EXPECT_EQ(KDCPASTargetUnit::GetPool().GetInUseCount(), theTargetsBefore) << "target records still taken";
  ASSERT_EQ(theGame.mChecksums.size(), kTGCarriageTurns);
  const KDTGProgress& p = theGame.mProgress;
  EXPECT_GT(p.mLandTurn, kTGAttackTurn) << "the soldiers march in a land subgroup";
  EXPECT_GT(p.mTransportTurn, kTGAttackTurn) << "the ship serves in a sea transport subgroup";
  // The route over the water asks for a ship, which takes the soldiers'
  // subgroup as the one it serves; the soldiers then walk to the shore and
  // wait there to board.
  EXPECT_GT(p.mClientTurn, kTGAttackTurn) << "the soldiers called a ship";
  EXPECT_GT(p.mBoardingTurn, p.mClientTurn) << "the soldiers reached the shore to board";
}

// The same game played on, twice in one session: the soldiers step aboard,
// the ship carries them over the strait and lets them out on the other
// island, where they go for the enemy; both games reach each step at the same
// turn with the same checksums. The second saves while the soldiers ride the
// ship; loaded, that game carries them on, lets them out at the same turn and
// plays on tick for tick.
TEST_F(KDTransportGameTest, IslandArmiesBoardCrossAndLandToAttackAlikeTwiceAndOnFromASaveAboard) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  std::vector<KDTGGame> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayCarriage(0, kTGLandingTurns));
    theGames.push_back(PlayCarriage(kTGCarriageSaveTurn, kTGLandingTurns));
    if (!theGames.back().mStarted) return;
    KDTGGame theLoaded;
    gPhysicsThread->PostAndWait(kKDPhysicsReset);
    theLoaded.mStarted = gKDGameServices.mLoadGame != nullptr && gKDGameServices.mLoadGame(UWideString("carriage")) == keseOK;
    if (theLoaded.mStarted) {
      {
        std::lock_guard<std::mutex> theGuard(sTGLock);
        sTGProgress = {};
      }
      theLoaded.mChecksums = PlayLoadedTurns(kTGCarriageSaveTurn, kTGLandingTurns);
      std::lock_guard<std::mutex> theGuard(sTGLock);
      theLoaded.mProgress = sTGProgress;
    }
    theGames.push_back(theLoaded);
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 3u);
  ASSERT_TRUE(theGames[0].mStarted && theGames[1].mStarted);
  ASSERT_EQ(theGames[0].mChecksums.size(), kTGLandingTurns);
  const KDTGProgress& p = theGames[0].mProgress;
  ASSERT_GT(p.mBoardingTurn, kTGAttackTurn) << "the soldiers reached the shore to board";
  EXPECT_GE(p.mAboardTurn, p.mBoardingTurn) << "a soldier stepped aboard";
  EXPECT_GT(p.mMostAboard, 1) << "more than one soldier rode";
  EXPECT_GT(p.mLandedTurn, p.mAboardTurn) << "a soldier was let out on the other island";
  EXPECT_GE(p.mAttackAshoreTurn, p.mLandedTurn) << "the landed soldiers went for the enemy";
  EXPECT_EQ(theGames[0].mProgress, theGames[1].mProgress);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);

  const KDTGGame& theLoaded = theGames[2];
  ASSERT_TRUE(theLoaded.mStarted);
  ASSERT_LT(p.mAboardTurn, kTGCarriageSaveTurn) << "the soldiers were aboard when saved";
  ASSERT_GT(p.mLandedTurn, kTGCarriageSaveTurn) << "and not yet ashore";
  // The loaded game's probes start at the save: they see soldiers aboard at
  // once, and the landing and the attack at the saving game's turns.
  EXPECT_EQ(theLoaded.mProgress.mAboardTurn, kTGCarriageSaveTurn);
  EXPECT_EQ(theLoaded.mProgress.mLandedTurn, p.mLandedTurn);
  EXPECT_EQ(theLoaded.mProgress.mAttackAshoreTurn, p.mAttackAshoreTurn);
  ASSERT_EQ(theLoaded.mChecksums.size(), kTGLandingTurns - kTGCarriageSaveTurn);
  for (uint32_t t = kTGCarriageSaveTurn; t < kTGLandingTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kTGCarriageSaveTurn], theGames[0].mChecksums[t]) << "turn " << t;
  }
}

// A second game of one session starts from the same state as the first: the
// game variant's class factors are the new game's, never the last game's.
TEST_F(KDTransportGameTest, IslandGamePlaysAlikeTwice) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  const std::vector<KDTGGame> theGames = PlayTwiceInProgram<KDTGGame>([] { return PlayCarriage(0); });
  ASSERT_EQ(theGames.size(), 2u);
  ASSERT_TRUE(theGames[0].mStarted && theGames[1].mStarted);
  EXPECT_EQ(theGames[0].mProgress, theGames[1].mProgress);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// A new island game and the same game saved at the end of its first turn and
// loaded again see the same continent and path areas on every tile: the new
// game analyses its map again once the random map painted its beaches and
// its placed units stand on the map, as the loaded game analyses the map and
// units it reads.
TEST_F(KDTransportGameTest, AnIslandGameAndTheSameGameLoadedSeeTheSameContinentsAndPathAreas) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  std::vector<uint16_t> theNew;
  std::vector<uint16_t> theLoaded;
  bool theOpened = false;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] {
    {
      std::lock_guard<std::mutex> theGuard(sTGLock);
      sTGContinents.clear();
    }
    if (!PlayCarriage(kTGEarlySaveTurn, kTGContinentsTurn + 1).mStarted) return;
    {
      std::lock_guard<std::mutex> theGuard(sTGLock);
      theNew = std::move(sTGContinents);
      sTGContinents.clear();
    }
    gPhysicsThread->PostAndWait(kKDPhysicsReset);
    theOpened = gKDGameServices.mLoadGame != nullptr && gKDGameServices.mLoadGame(UWideString("carriage")) == keseOK;
    if (!theOpened) return;
    KDTurnChecksums theSums;
    theSums.Listen(true);
    QueueCarriageTurns(kTGEarlySaveTurn, kTGContinentsTurn + 1, 0);
    theSums.RunUntil(kTGContinentsTurn + 1 - kTGEarlySaveTurn);
    theSums.Stop();
    std::lock_guard<std::mutex> theGuard(sTGLock);
    theLoaded = std::move(sTGContinents);
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_TRUE(theOpened);
  ASSERT_FALSE(theNew.empty()) << "the new game noted its areas";
  ASSERT_EQ(theLoaded.size(), theNew.size());
  size_t theDiffering = 0;
  size_t theFirst = theNew.size();
  for (size_t i = 0; i < theNew.size(); ++i) {
    if (theNew[i] == theLoaded[i]) continue;
    ++theDiffering;
    theFirst = std::min(theFirst, i);
  }
  EXPECT_EQ(theDiffering, 0u) << "the first at tile " << theFirst / 3 << ", value " << theFirst % 3;
}

// Saved while its soldiers walk their routes over the island and push each
// other: the loaded game updates its units in the order the saved one did,
// and its computer players find the island's forests again, so it plays on
// tick for tick.
TEST_F(KDTransportGameTest, AnIslandGameSavedWithItsArmiesLoadsAndPlaysOnTickForTick) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  std::vector<KDTGGame> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayCarriage(0));
    theGames.push_back(PlayCarriage(kTGSaveTurn));
    if (!theGames.back().mStarted) return;
    // Loaded as the load screen does, after resetting the simulation.
    KDTGGame theLoaded;
    gPhysicsThread->PostAndWait(kKDPhysicsReset);
    const ESResult theLoad = gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString("carriage"))
                                                                  : keseNotInitialized;
    theLoaded.mStarted = theLoad == keseOK;
    if (theLoaded.mStarted) {
      theLoaded.mSavedAgainDifference = KDSaveAgainAndCompare("carriage");
      theLoaded.mChecksums = PlayLoadedTurns(kTGSaveTurn, kTGTurns);
      std::lock_guard<std::mutex> theGuard(sTGLock);
      theLoaded.mActiveOrder = std::move(sTGActiveOrder);
      theLoaded.mIdleOnMap = sTGIdleOnMap;
      theLoaded.mIdleTicked = sTGIdleTicked;
      sTGActiveOrder.clear();
    }
    theGames.push_back(theLoaded);
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 3u);
  const KDTGGame& theUnsaved = theGames[0];
  const KDTGGame& theSaving = theGames[1];
  const KDTGGame& theLoaded = theGames[2];
  ASSERT_TRUE(theLoaded.mStarted);
  // Loaded and saved again at once, the game writes what it loaded.
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  EXPECT_GT(theSaving.mProgress.mLandTurn, 0u);
  EXPECT_LT(theSaving.mProgress.mLandTurn, kTGSaveTurn) << "the armies stood in their subgroups when saved";
  // Saving changes nothing; the loaded game plays the unsaved one's ticks.
  KDExpectSameChecksums(theUnsaved.mChecksums, theSaving.mChecksums);
  // The units joined the tick in another order than their columns', and the
  // loaded game keeps it.
  ASSERT_FALSE(theUnsaved.mActiveOrder.empty());
  EXPECT_FALSE(theUnsaved.mActiveInColumns);
  EXPECT_EQ(theLoaded.mActiveOrder, theUnsaved.mActiveOrder);
  // The map's trees and decorations act only on orders: none of the idle
  // ones takes the tick, in the new game or the loaded one.
  EXPECT_GT(theUnsaved.mIdleOnMap, 0u);
  EXPECT_EQ(theUnsaved.mIdleTicked, 0u);
  EXPECT_EQ(theLoaded.mIdleOnMap, theUnsaved.mIdleOnMap);
  EXPECT_EQ(theLoaded.mIdleTicked, 0u);
  ASSERT_EQ(theLoaded.mChecksums.size(), kTGTurns - kTGSaveTurn);
  for (uint32_t t = kTGSaveTurn; t < kTGTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kTGSaveTurn], theUnsaved.mChecksums[t]) << "turn " << t;
  }
}

// Each computer player gets a fleet of gunboats and the dock that trains
// them instead: the unit selector chooses gunboats for the attack group,
// which takes the fleet into a sea subgroup; it sails out, and the fleets
// fight at sea, alike in two games of one run of the program.
TEST_F(KDTransportGameTest, IslandFleetsSailOutAndFightAtSeaAlikeTwice) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  sTGFleets = true;
  const std::vector<KDTGGame> theGames = PlayTwiceInProgram<KDTGGame>([] { return PlayCarriage(0, kTGFleetTurns); });
  sTGFleets = false;
  ASSERT_EQ(theGames.size(), 2u);
  ASSERT_TRUE(theGames[0].mStarted && theGames[1].mStarted);
  const KDTGProgress& p = theGames[0].mProgress;
  EXPECT_GT(p.mFleetTurn, kTGAttackTurn) << "the warships sail in a sea subgroup";
  EXPECT_GT(p.mShipAttackTurn, p.mFleetTurn) << "a warship went for an enemy ship";
  EXPECT_GE(p.mShipHurtTurn, p.mShipAttackTurn) << "the fleets fought";
  EXPECT_EQ(theGames[0].mProgress, theGames[1].mProgress);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// A game of the eighth epoch where each computer player gets an airfield
// that makes three fighters inside itself: housed there, ready to take off,
// each fighter joins its player's pool of units for the attacks. The air
// subgroup's order brings a fighter out of its airfield: it takes off, goes
// for an enemy unit and, its flight done, lands and goes back in; alike in
// two games of one run of the program.
TEST_F(KDTransportGameTest, FightersMadeInsideAnAirfieldJoinThePoolStrikeAndComeHomeAlikeTwice) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  sTGAirfields = true;
  const std::vector<KDTGGame> theGames = PlayTwiceInProgram<KDTGGame>([] { return PlayCarriage(0, kTGAirTurns); });
  sTGAirfields = false;
  ASSERT_EQ(theGames.size(), 2u);
  ASSERT_TRUE(theGames[0].mStarted && theGames[1].mStarted);
  const KDTGProgress& p = theGames[0].mProgress;
  EXPECT_GT(p.mPooledFighterTurn, kTGPlaceTurn) << "a fighter made in the airfield joined the pool";
  EXPECT_GE(p.mMostPooledFighters, kTGFighters) << "every fighter the airfield made joined";
  // The armies are all aircraft: the fighters, a class the players can make
  // where their airfields stand, serve the attack group's air share in an
  // air subgroup rather than passing it to the land.
  EXPECT_GT(p.mAirSubGroupTurn, kTGAttackTurn) << "an air subgroup took a fighter";
  // The subgroup's order reaches a fighter housed in its airfield: the
  // airfield lets it out with that order, and it takes off.
  EXPECT_GT(p.mFighterOutTurn, p.mAirSubGroupTurn) << "a fighter of the air subgroup took off";
  EXPECT_GT(p.mFighterStrikeTurn, p.mFighterOutTurn) << "a flying fighter went for an enemy unit";
  // Its flight time spent, or sent home, it lands and goes back in.
  EXPECT_GT(p.mFighterHomeTurn, p.mFighterOutTurn) << "a fighter that flew was housed again";
  EXPECT_EQ(theGames[0].mProgress, theGames[1].mProgress);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// The air strike's game saved while its fighters fly, on the turn before
// the second computer player's turn to think: the loaded game lets it think
// on that tick too (it plans its navy there), and plays on tick for tick.
// Had the round started again at the first player, the loaded game would
// have parted at the next turn.
TEST_F(KDTransportGameTest, AnAirStrikeGameSavedBeforeAComputerPlayersTurnLoadsAndPlaysOnTickForTick) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  constexpr uint32_t kSaveTurn = 151;
  sTGAirfields = true;
  std::vector<KDTGGame> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayCarriage(kSaveTurn, kTGAirTurns));
    if (!theGames.back().mStarted) return;
    KDTGGame theLoaded;
    theLoaded.mStarted = KDLoadSavedGame("carriage");
    if (theLoaded.mStarted) theLoaded.mChecksums = PlayLoadedTurns(kSaveTurn, kTGAirTurns);
    theGames.push_back(theLoaded);
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  sTGAirfields = false;
  ASSERT_EQ(theGames.size(), 2u);
  const KDTGGame& theSaving = theGames[0];
  const KDTGGame& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  EXPECT_LT(theSaving.mProgress.mFighterOutTurn, kSaveTurn) << "a fighter flew when the game was saved";
  ASSERT_EQ(theLoaded.mChecksums.size(), kTGAirTurns - kSaveTurn);
  for (uint32_t t = kSaveTurn; t < kTGAirTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
}

}  // namespace
