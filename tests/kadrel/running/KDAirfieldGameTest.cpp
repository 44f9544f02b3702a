// End to end through the program's own paths: a new game on the sample data
// where player 1 has an airfield. The player selects it, orders two fighters
// built there and sets its rally point across the map. Each fighter is made
// inside the airfield, waits its turn for take-off clearance, rolls down the
// runway, climbs, flies to the rally point, circles there until its flight
// time is spent, asks to land, comes down the runway and goes back in.
// Played twice, the same checksum at every turn; saved while the fighters
// are in the air, the loaded game flies on tick for tick. Meanwhile a
// helicopter the player selects and sends across a ridge raised on the map
// flies over it at its height and hovers, level, at its point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <map>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdairfieldgame {

constexpr uint8_t kAirTickRate = 20;        ///< 50 ms of game clock a turn
constexpr uint32_t kAirPlaceTurn = 2;
constexpr uint32_t kAirSetupTurns = 6;
constexpr uint32_t kAirTurns = 760;         ///< 38 s: two flights out and back
constexpr uint32_t kAirSaveTurn = 200;      ///< both fighters are in the air
constexpr uint32_t kAirSavedTurns = 360;    ///< the saved game plays on until the first lands
constexpr uint32_t kAirProbeEvery = 2;
constexpr uint8_t kAirHost = 254;  ///< the host's own player, who orders and saves
constexpr int32_t kAirfieldClass = 1940;
constexpr int32_t kFighterClass = 1941;
constexpr int32_t kFighterTech = 1010;
constexpr int32_t kAirResourceKinds = 7;
constexpr float kAirfieldX = 20.0f;
constexpr float kAirfieldY = 12.0f;
constexpr float kAirRallyX = 32.0f;  ///< twenty tiles away across the map
constexpr float kAirRallyY = 28.0f;
constexpr uint32_t kAirNoRallyTarget = 0xFFFFFFFFu;
constexpr int32_t kTakeoff = 1000;
constexpr int32_t kCircle = 1008;
constexpr int32_t kRequestLanding = 1021;
constexpr int32_t kWaitForLandingClearance = 1009;
constexpr int32_t kBrake = 1014;
constexpr int32_t kHelicopterClass = 1976;
constexpr float kHeliStartX = 4.0f;
constexpr float kHeliPointX = 26.0f;  ///< across the ridge, on the same row
constexpr float kHeliY = 44.0f;
/// The ridge: tiles in columns kRidgeFirstX..kRidgeLastX, rows
/// kRidgeLowY..kRidgeHighY, raised to kRidgeHeight with ramps around, clear
/// of the fighters' way to the rally point and their circle there.
constexpr int32_t kRidgeFirstX = 14, kRidgeLastX = 15;
constexpr int32_t kRidgeLowY = 34, kRidgeHighY = 54;
constexpr float kRidgeHeight = 3.0f;
/// The air strike: the other player's citizen, between the airfield and the
/// rally point, that the fighters in the air are ordered to attack.
constexpr int32_t kStrikeTargetClass = 1906;
constexpr uint32_t kStrikeEnemy = 2;
constexpr float kStrikeX = 28.0f;
constexpr float kStrikeY = 18.0f;
constexpr int32_t kAttackEnemyUnit = 2001;

/// What one fighter went through, in turns; 0 for not yet.
struct KDFlight {
  uint32_t mTakeoffTurn = 0;
  uint32_t mHighTurn = 0;       ///< first seen at cruise height
  uint32_t mRallyTurn = 0;      ///< first seen circling near the rally point
  uint32_t mLandingTurn = 0;    ///< first asked to land
  uint32_t mBrakeTurn = 0;      ///< first braking on the runway
  uint32_t mHousedTurn = 0;     ///< first back inside after flying
  bool operator==(const KDFlight&) const = default;
};

struct KDAirRecord {
  bool mStarted = false;
  std::string mLoadReport;
  std::string mSavedAgainDifference;
  std::vector<uint32_t> mChecksums;
  uint32_t mAirfield = 0;
  bool mJoined = false;            ///< the placed airfield is in its owner's control
  std::map<uint32_t, KDFlight> mFlights;  ///< by the fighter's id
  int32_t mMostAirborne = 0;
  float mHighest = 0.0f;           ///< the highest any fighter flew
  uint32_t mHelicopter = 0;
  float mHeliCruise = 0.0f;        ///< its class's height over the ground
  float mRidgeTop = 0.0f;          ///< the raised ground under the ridge's crest
  float mHeliHighest = 0.0f;
  float mHeliOverRidge = 0.0f;     ///< its least height while over the crest's tiles
  bool mHeliCrossed = false;       ///< seen over the crest
  float mHeliLeastClearance = 1e9f;  ///< its least height above the ground at its place
  GE3DPoint mHeliEnd;
  float mHeliEndGround = 0.0f;     ///< the ground under its last place
  float mHeliEndSpeed = -1.0f;
  float mHeliEndPitch = 0.0f, mHeliEndRoll = 0.0f;
  float mHeliEndClimb = 0.0f;      ///< its change of height over its last watched turns
};

KDAirRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs

class KDPlaceAirfieldMessage : public NEMessage {
 public:
  /// With inStrike the other player's citizen stands where the strike goes.
  explicit KDPlaceAirfieldMessage(bool inStrike = false) : NEMessage(251, kNEAddressAll, 1, 0), mStrike(inStrike) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kAirfieldClass);
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kAirHost);
    if (theClass == nullptr || thePlayer == nullptr) return;
    KDUnitClass* const theTargetClass = KDGetUnitClass(kStrikeTargetClass);
    KDPlayer* const theEnemy = gWorld.GetKDPlayer(kStrikeEnemy);
    if (mStrike && theTargetClass != nullptr && theEnemy != nullptr && theEnemy != thePlayer) {
      if (KDUnit* theUnit = theTargetClass->CreateUnitAt(theEnemy, UMVector3{kStrikeX, kStrikeY, 0.0f}, 0.0f)) {
        theUnit->Dereference();
      }
    }
    // Facing north: the runway runs up the map, toward the rally point.
    if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{kAirfieldX, kAirfieldY, 0.0f}, 0.0f)) {
      theUnit->Dereference();
    }
    // The ridge, as the editor's elevation brush raises it, and the
    // helicopter on its near side.
    KDUnitClass* const theHelicopter = KDGetUnitClass(kHelicopterClass);
    auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
    if (theHelicopter == nullptr || theMap == nullptr) return;
    int32_t a = kRidgeFirstX, b = kRidgeLastX, t = kRidgeHighY, d = kRidgeLowY;
    theMap->SetElevationInArea(a, b, t, d, kRidgeHeight, 0.0f, 1.0f, 1.0f, true);
    theMap->RefreshTerrainAfterHeightChange(a, b + 1, d, t + 1);
    if (KDUnit* theUnit = theHelicopter->CreateUnitAt(thePlayer, UMVector3{kHeliStartX, kHeliY, 0.0f}, 0.0f)) {
      theUnit->Dereference();
    }
  }

 private:
  bool mStrike;
};

/// The highest corner of tile (x, y): the ground a flyer over it must clear.
float GroundUnder(int32_t inX, int32_t inY) {
  float theHighest = gWorld.mMap->GetVertexHeight(inX, inY);
  for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
    theHighest = std::max(theHighest, gWorld.mMap->GetVertexHeight(inX + dx, inY + dy));
  }
  return theHighest;
}

/// Notes the helicopter's height over the ground and over the ridge.
void WatchHelicopter(const KDComplexUnit& inHelicopter) {
  const GE3DPoint p = inHelicopter.GetPosition();
  const int32_t x = static_cast<int32_t>(std::floor(p.x));
  const int32_t y = static_cast<int32_t>(std::floor(p.y));
  sRecord->mHelicopter = inHelicopter.mUnitID;
  sRecord->mHeliCruise = inHelicopter.mUnitClass->mCruiseAltitude;
  sRecord->mRidgeTop = GroundUnder(kRidgeFirstX, (kRidgeLowY + kRidgeHighY) / 2);
  sRecord->mHeliHighest = std::max(sRecord->mHeliHighest, p.z);
  const float theGround = gWorld.mMap->GetTerrainMesh().GetMeshZ(p.x, p.y);
  sRecord->mHeliLeastClearance = std::min(sRecord->mHeliLeastClearance, p.z - theGround);
  if (x >= kRidgeFirstX && x <= kRidgeLastX) {
    sRecord->mHeliOverRidge = sRecord->mHeliCrossed ? std::min(sRecord->mHeliOverRidge, p.z) : p.z;
    sRecord->mHeliCrossed = true;
  }
  sRecord->mHeliEndClimb = p.z - sRecord->mHeliEnd.z;
  sRecord->mHeliEnd = p;
  sRecord->mHeliEndGround = GroundUnder(x, y);
  sRecord->mHeliEndSpeed = inHelicopter.mVelocity;
  sRecord->mHeliEndPitch = inHelicopter.mOrientation.mPitch;
  sRecord->mHeliEndRoll = inHelicopter.mOrientation.mRoll;
}

/// Notes each fighter's stage from inside the tick; changes nothing.
class KDWatchFightersMessage : public NEMessage {
 public:
  explicit KDWatchFightersMessage(uint32_t inTurn) : NEMessage(252, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (sRecord == nullptr) return;
    const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kAirHost);
    int32_t theAirborne = 0;
    for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
      const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
      if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
      if (theUnit->mUnitClass->mClassID == kAirfieldClass) {
        const KDAirTrafficControl* theControl = thePlayer->GetAirTrafficControl(1);
        sRecord->mJoined = theControl != nullptr && theControl->HasAirport(theUnit);
        continue;
      }
      if (theUnit->mUnitClass->mClassID == kHelicopterClass && theUnit->mHitPoints > 0) {
        WatchHelicopter(*theUnit);
        continue;
      }
      if (theUnit->mUnitClass->mClassID != kFighterClass || theUnit->mHitPoints <= 0) continue;
      KDFlight& f = sRecord->mFlights[theUnit->mUnitID];
      const bool theInside = theUnit->mContainer != nullptr;
      const GE3DPoint p = theUnit->GetPosition();
      if (!theInside) ++theAirborne;
      if (!theInside && f.mTakeoffTurn == 0 && theUnit->mActionID >= kTakeoff) f.mTakeoffTurn = mTurn;
      if (!theInside) sRecord->mHighest = std::max(sRecord->mHighest, p.z);
      if (!theInside && f.mHighTurn == 0 && p.z >= 0.7f * theUnit->mUnitClass->mCruiseAltitude) f.mHighTurn = mTurn;
      if (!theInside && f.mRallyTurn == 0 && theUnit->mActionID == kCircle &&
          std::hypot(p.x - kAirRallyX, p.y - kAirRallyY) < 8.0f) {
        f.mRallyTurn = mTurn;
      }
      const bool theAsking = theUnit->mActionID == kRequestLanding || theUnit->mActionID == kWaitForLandingClearance;
      if (f.mLandingTurn == 0 && f.mTakeoffTurn != 0 && theAsking) f.mLandingTurn = mTurn;
      if (f.mBrakeTurn == 0 && theUnit->mActionID == kBrake) f.mBrakeTurn = mTurn;
      if (f.mHousedTurn == 0 && f.mBrakeTurn != 0 && theInside) f.mHousedTurn = mTurn;
    }
    sRecord->mMostAirborne = std::max(sRecord->mMostAirborne, theAirborne);
  }

 private:
  uint32_t mTurn;
};

/// The turns from the setup's end to inLast; with inSaveTurn the host saves
/// as "airfield" at the end of the turn before it.
void QueueFlightTurns(uint32_t inFirst, uint32_t inLast, uint32_t inAirfield, uint32_t inHelicopter,
                      uint32_t inSaveTurn) {
  KDQueueTurns(inLast - inFirst, kAirTickRate, [=](uint32_t inTurn) {
    const uint32_t t = inFirst + inTurn;
    std::vector<NEMessage*> theMessages;
    if (inFirst == kAirSetupTurns) {
      if (inTurn == 1) theMessages.push_back(KDSendAsHost(new KDMSelectTheseUnits({inAirfield})));
      if (inTurn == 2 || inTurn == 3) {
        theMessages.push_back(KDSendAsHost(new KDMResearchTechnology(inAirfield, kFighterTech, false, 0)));
      }
      if (inTurn == 4) {
        theMessages.push_back(KDSendAsHost(new KDMSetRallyGoal(inAirfield, kAirRallyX, kAirRallyY, kAirNoRallyTarget, false)));
      }
      if (inTurn == 5) theMessages.push_back(KDSendAsHost(new KDMSelectTheseUnits({inHelicopter})));
      if (inTurn == 6) {
        // A map click across the ridge.
        theMessages.push_back(
            KDSendAsHost(new KDMPathTo(kHeliPointX, kHeliY, false, false, 0.0f, true, false, false, false)));
      }
    }
    if (t % kAirProbeEvery == 0) theMessages.push_back(new KDWatchFightersMessage(t));
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("airfield"), 0, false, true, 0, false)));
    }
    return theMessages;
  });
}

KDAirRecord PlayAirfield(uint32_t inSaveTurn, uint32_t inTurns) {
  KDAirRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(43, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kAirSetupTurns, kAirTickRate, {{kAirPlaceTurn, new KDPlaceAirfieldMessage}});
  theSums.RunUntil(kAirSetupTurns);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->WriteLock();
  if (KDPlayer* const theOwner = gWorld.FindPlayerByID(kAirHost)) {
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass == nullptr) continue;
      if (theUnit->mUnitClass->mClassID == kAirfieldClass) theRecord.mAirfield = u->mUnitID;
      if (theUnit->mUnitClass->mClassID == kHelicopterClass) theRecord.mHelicopter = u->mUnitID;
    }
    // The scenario's purse: a new test game starts with nothing.
    for (int32_t k = 0; k < kAirResourceKinds; ++k) theOwner->SetResourceAmount(k, 100);
  }
  theLock->WriteUnlock();
  QueueFlightTurns(kAirSetupTurns, inTurns, theRecord.mAirfield, theRecord.mHelicopter, inSaveTurn);
  theSums.RunUntil(inTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sRecord = nullptr;
  return theRecord;
}

/// The game saved in the air, loaded as the load screen does, saved again at
/// once and played on to the end.
KDAirRecord LoadAndFlyOn() {
  KDAirRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("airfield", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  sRecord = &theRecord;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("airfield");
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueFlightTurns(kAirSaveTurn, kAirSavedTurns, 0, 0, 0);
  theSums.RunUntil(kAirSavedTurns - kAirSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sRecord = nullptr;
  return theRecord;
}

// ---- The air strike: the player selects the fighters in the air and
// orders them to attack the other player's citizen.

constexpr uint32_t kStrikeOrderTurn = 70;   ///< the first fighter is in the air
constexpr uint32_t kStrikeTurns = 700;      ///< 35 s: the strike and the way home
constexpr uint32_t kStrikeSaveTurn = 124;   ///< saved while the fighter fires at the citizen
constexpr uint32_t kStrikeSavedTurns = 400;

struct KDStrikeRecord {
  bool mStarted = false;
  std::string mLoadReport;
  std::string mSavedAgainDifference;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mStrikers;    ///< the fighters in the air when ordered, by id
  uint32_t mTarget = 0;
  int32_t mTargetFull = 0;            ///< its hit points when the order was given
  int32_t mTargetLeast = 0;           ///< its least hit points seen
  uint32_t mOrderedTurn = 0;          ///< first turn a striker's order was the attack on it
  uint32_t mFiringTurn = 0;           ///< first turn a striker fired at it
  uint32_t mDamageTurn = 0;           ///< first turn it had lost hit points
  uint32_t mFallTurn = 0;             ///< first turn it had none left
  uint32_t mHomeTurn = 0;             ///< first turn a striker was housed again after the damage
  float mClosest = 1e9f;              ///< the nearest a striker came to it, over the ground
  bool operator==(const KDStrikeRecord& inOther) const {
    return mStrikers == inOther.mStrikers && mTarget == inOther.mTarget && mTargetFull == inOther.mTargetFull &&
           mTargetLeast == inOther.mTargetLeast && mOrderedTurn == inOther.mOrderedTurn &&
           mFiringTurn == inOther.mFiringTurn && mDamageTurn == inOther.mDamageTurn && mFallTurn == inOther.mFallTurn && mHomeTurn == inOther.mHomeTurn;
  }
};

KDStrikeRecord* sStrike = nullptr;  ///< written on the simulation thread while the clock runs

/// Notes the strike's stages from inside the tick; changes nothing.
class KDWatchStrikeMessage : public NEMessage {
 public:
  explicit KDWatchStrikeMessage(uint32_t inTurn) : NEMessage(253, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (sStrike == nullptr) return;
    KDStrikeRecord& r = *sStrike;
    const auto* theTarget = dynamic_cast<const KDUnit*>(gWorld.FindUnit(r.mTarget));
    const int32_t theHitPoints = theTarget != nullptr ? std::max(theTarget->mHitPoints, 0) : 0;
    r.mTargetLeast = std::min(r.mTargetLeast, theHitPoints);
    if (r.mDamageTurn == 0 && theHitPoints < r.mTargetFull) r.mDamageTurn = mTurn;
    if (r.mFallTurn == 0 && theHitPoints == 0) r.mFallTurn = mTurn;
    for (const uint32_t theID : r.mStrikers) {
      const auto* theUnit = dynamic_cast<const KDUnit*>(gWorld.FindUnit(theID));
      const KDComplexUnit* const theFighter = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      if (theFighter == nullptr || theFighter->mHitPoints <= 0) continue;
      if (theFighter->mContainer != nullptr) {
        if (r.mHomeTurn == 0 && r.mDamageTurn != 0) r.mHomeTurn = mTurn;
        continue;
      }
      const KDUnitGoal* const theGoal = theFighter->mCurrentGoal;
      const bool theOnTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit && theTarget != nullptr &&
                               theGoal->GetTargetUnit() == theTarget;
      if (r.mOrderedTurn == 0 && theOnTarget) r.mOrderedTurn = mTurn;
      if (r.mFiringTurn == 0 && theOnTarget && theFighter->mActionID == kAttackEnemyUnit) r.mFiringTurn = mTurn;
      if (theTarget != nullptr) {
        const GE3DPoint a = theFighter->GetPosition(), b = theTarget->GetPosition();
        r.mClosest = std::min(r.mClosest, std::hypot(a.x - b.x, a.y - b.y));
      }
    }
  }

 private:
  uint32_t mTurn;
};

/// How the fighters are sent: at the citizen, or to its place by a move
/// that may engage what it meets or by a plain (forced) move.
enum class KDStrikeOrder { kAttack, kMoveThatMayEngage, kPlainMove };

/// The strike's turns from inFirst to inLast: the order at its turn, the
/// probes, and with inSaveTurn the save as "airstrike".
void QueueStrikeTurns(uint32_t inFirst, uint32_t inLast, const std::vector<uint32_t>& inStrikers, uint32_t inTarget,
                      uint32_t inSaveTurn, KDStrikeOrder inOrder = KDStrikeOrder::kAttack) {
  KDQueueTurns(inLast - inFirst, kAirTickRate, [=](uint32_t inTurn) {
    const uint32_t t = inFirst + inTurn;
    std::vector<NEMessage*> theMessages;
    if (t == kStrikeOrderTurn + 1) theMessages.push_back(KDSendAsHost(new KDMSelectTheseUnits(inStrikers)));
    if (t == kStrikeOrderTurn + 2) {
      if (inOrder == KDStrikeOrder::kAttack) {
        theMessages.push_back(KDSendAsHost(new KDMAttackUnit(inTarget, false, false)));
      } else {
        const bool theForced = inOrder == KDStrikeOrder::kPlainMove;
        theMessages.push_back(
            KDSendAsHost(new KDMPathTo(kStrikeX, kStrikeY, theForced, false, 0.0f, false, false, false, false)));
      }
    }
    if (t % kAirProbeEvery == 0) theMessages.push_back(new KDWatchStrikeMessage(t));
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("airstrike"), 0, false, true, 0, false)));
    }
    return theMessages;
  });
}

KDStrikeRecord PlayStrike(uint32_t inSaveTurn, uint32_t inTurns, KDStrikeOrder inOrder = KDStrikeOrder::kAttack) {
  KDStrikeRecord theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(43, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kAirSetupTurns, kAirTickRate, {{kAirPlaceTurn, new KDPlaceAirfieldMessage(true)}});
  theSums.RunUntil(kAirSetupTurns);
  uint32_t theAirfield = 0, theHelicopter = 0;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->WriteLock();
  if (KDPlayer* const theOwner = gWorld.FindPlayerByID(kAirHost)) {
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass == nullptr) continue;
      if (theUnit->mUnitClass->mClassID == kAirfieldClass) theAirfield = u->mUnitID;
      if (theUnit->mUnitClass->mClassID == kHelicopterClass) theHelicopter = u->mUnitID;
    }
    for (int32_t k = 0; k < kAirResourceKinds; ++k) theOwner->SetResourceAmount(k, 100);
  }
  if (const KDPlayer* const theEnemy = gWorld.GetKDPlayer(kStrikeEnemy)) {
    for (RTSUnit* u = theEnemy->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      const GE3DPoint p = theUnit->GetPosition();
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kStrikeTargetClass &&
          std::hypot(p.x - kStrikeX, p.y - kStrikeY) < 1.0f) {
        theRecord.mTarget = u->mUnitID;
        theRecord.mTargetFull = theUnit->mHitPoints;
        theRecord.mTargetLeast = theUnit->mHitPoints;
      }
    }
  }
  theLock->WriteUnlock();
  QueueFlightTurns(kAirSetupTurns, kStrikeOrderTurn, theAirfield, theHelicopter, 0);
  theSums.RunUntil(kStrikeOrderTurn);
  // The player picks the fighters it sees in the air.
  theLock->WriteLock();
  if (const KDPlayer* const theOwner = gWorld.FindPlayerByID(kAirHost)) {
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
      if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kFighterClass &&
          theUnit->mContainer == nullptr && theUnit->mHitPoints > 0) {
        theRecord.mStrikers.push_back(u->mUnitID);
      }
    }
  }
  theLock->WriteUnlock();
  std::sort(theRecord.mStrikers.begin(), theRecord.mStrikers.end());
  sStrike = &theRecord;
  QueueStrikeTurns(kStrikeOrderTurn, inTurns, theRecord.mStrikers, theRecord.mTarget, inSaveTurn, inOrder);
  theSums.RunUntil(inTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sStrike = nullptr;
  return theRecord;
}

/// The strike's fighters and target, kept from the saving game for the
/// loaded game's probes.
KDStrikeRecord sSavedStrike;

KDStrikeRecord LoadAndStrikeOn() {
  KDStrikeRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("airstrike", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  theRecord.mStrikers = sSavedStrike.mStrikers;
  theRecord.mTarget = sSavedStrike.mTarget;
  theRecord.mTargetFull = sSavedStrike.mTargetFull;
  theRecord.mTargetLeast = sSavedStrike.mTargetFull;
  sStrike = &theRecord;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("airstrike");
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueStrikeTurns(kStrikeSaveTurn, kStrikeSavedTurns, theRecord.mStrikers, theRecord.mTarget, 0);
  theSums.RunUntil(kStrikeSavedTurns - kStrikeSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sStrike = nullptr;
  return theRecord;
}

class KDAirfieldGameTest : public KDEntryGameTest {
 protected:
  KDAirfieldGameTest() : KDEntryGameTest("kdairfieldgame") {}
};

TEST_F(KDAirfieldGameTest, TwoFightersTakeOffInTurnFlyToTheRallyPointCircleAndLandAgainTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDAirRecord> theGames = PlayTwiceInProgram<KDAirRecord>([] { return PlayAirfield(0, kAirTurns); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDAirRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kAirTurns);
    ASSERT_NE(theGame.mAirfield, 0u);
    EXPECT_TRUE(theGame.mJoined) << "the airfield placed finished joined its owner's air traffic control";
    ASSERT_EQ(theGame.mFlights.size(), 2u) << "the airfield built both fighters";
    EXPECT_EQ(theGame.mMostAirborne, 2) << "both were in the air at once";
    EXPECT_LE(theGame.mHighest, 12.0f);
    std::vector<uint32_t> theTakeoffs;
    for (const auto& [theID, f] : theGame.mFlights) {
      SCOPED_TRACE(theID);
      ASSERT_GT(f.mTakeoffTurn, kAirSetupTurns) << "took off";
      EXPECT_GT(f.mHighTurn, f.mTakeoffTurn) << "climbed to its height";
      EXPECT_GT(f.mRallyTurn, f.mHighTurn) << "flew to the rally point and circled there";
      EXPECT_GT(f.mLandingTurn, f.mRallyTurn) << "asked to land once its flight time ran out";
      EXPECT_GT(f.mBrakeTurn, f.mLandingTurn) << "came down to the runway";
      EXPECT_GT(f.mHousedTurn, f.mBrakeTurn) << "went back into the airfield";
      theTakeoffs.push_back(f.mTakeoffTurn);
    }
    ASSERT_EQ(theTakeoffs.size(), 2u);
    EXPECT_NE(theTakeoffs[0], theTakeoffs[1]) << "one at a time";
    // The helicopter: over the ridge at its height, never into the ground,
    // and at the end hovering level at its point.
    ASSERT_NE(theGame.mHelicopter, 0u);
    const float theCruise = theGame.mHeliCruise;
    EXPECT_GT(theCruise, 0.0f);
    EXPECT_GT(theGame.mRidgeTop, kRidgeHeight - 0.5f) << "the ridge was raised";
    ASSERT_TRUE(theGame.mHeliCrossed) << "flew over the ridge";
    EXPECT_GT(theGame.mHeliOverRidge, theGame.mRidgeTop) << "above the crest";
    EXPECT_GE(theGame.mHeliLeastClearance, 0.0f) << "never into the ground";
    EXPECT_LE(theGame.mHeliHighest, 12.0f);
    EXPECT_NEAR(theGame.mHeliEnd.x, kHeliPointX, 1.0f);
    EXPECT_NEAR(theGame.mHeliEnd.y, kHeliY, 1.0f);
    EXPECT_NEAR(theGame.mHeliEnd.z - theGame.mHeliEndGround, theCruise, 0.5f) << "hovers at its height";
    EXPECT_NEAR(theGame.mHeliEndSpeed, 0.0f, 0.05f);
    EXPECT_NEAR(theGame.mHeliEndClimb, 0.0f, 0.01f) << "settled, neither climbing nor sinking";
    EXPECT_NEAR(theGame.mHeliEndPitch, 0.0f, 0.02f) << "level";
    EXPECT_NEAR(theGame.mHeliEndRoll, 0.0f, 0.02f) << "level";
  }
  EXPECT_EQ(theGames[0].mFlights, theGames[1].mFlights);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

TEST_F(KDAirfieldGameTest, AGameSavedWithFightersInTheAirLoadsAndFliesOnTickForTick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDAirRecord> theGames =
      PlaySavedAndLoadedInProgram<KDAirRecord>([] { return PlayAirfield(kAirSaveTurn, kAirSavedTurns); }, &LoadAndFlyOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDAirRecord& theSaving = theGames[0];
  const KDAirRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_EQ(theSaving.mChecksums.size(), kAirSavedTurns);
  int32_t theInAirAtSave = 0;
  for (const auto& [theID, f] : theSaving.mFlights) {
    if (f.mTakeoffTurn != 0 && f.mTakeoffTurn < kAirSaveTurn && (f.mHousedTurn == 0 || f.mHousedTurn > kAirSaveTurn)) {
      ++theInAirAtSave;
    }
  }
  EXPECT_GT(theInAirAtSave, 0) << "saved with a fighter in the air";
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  ASSERT_EQ(theLoaded.mChecksums.size(), kAirSavedTurns - kAirSaveTurn);
  for (uint32_t t = kAirSaveTurn; t < kAirSavedTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kAirSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
}

// The fighter in the air, selected and ordered at the other player's
// citizen, flies out to it, fires at it on its pass and brings it down, and
// once its flight time is spent lands and goes back in; alike twice.
TEST_F(KDAirfieldGameTest, FightersOrderedAtAnEnemyFlyOutHitItAndComeHomeTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDStrikeRecord> theGames = PlayTwiceInProgram<KDStrikeRecord>([] { return PlayStrike(0, kStrikeTurns); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDStrikeRecord& r : theGames) {
    ASSERT_TRUE(r.mStarted);
    ASSERT_EQ(r.mChecksums.size(), kStrikeTurns);
    ASSERT_NE(r.mTarget, 0u) << "the enemy citizen was placed";
    ASSERT_FALSE(r.mStrikers.empty()) << "a fighter was in the air at the order";
    EXPECT_GT(r.mOrderedTurn, kStrikeOrderTurn) << "the order reached a fighter in the air";
    EXPECT_GT(r.mFiringTurn, r.mOrderedTurn) << "it flew out and fired at the citizen";
    EXPECT_GE(r.mDamageTurn, r.mFiringTurn) << "the citizen was hurt by the strike";
    EXPECT_LT(r.mTargetLeast, r.mTargetFull);
    EXPECT_GE(r.mFallTurn, r.mDamageTurn) << "its passes brought the citizen down";
    EXPECT_GT(r.mHomeTurn, r.mDamageTurn) << "a striker landed and went back into its airfield";
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// Fighters sent by a move that may engage take on the enemy citizen they
// meet at its end and hurt it; sent by a plain move to the same place they
// fly over it and leave it be. Each alike twice.
TEST_F(KDAirfieldGameTest, FightersOnAMoveThatMayEngageTakeOnTheCitizenTheyMeetAndOnAPlainMoveLeaveItBe) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  for (const KDStrikeOrder theOrder : {KDStrikeOrder::kMoveThatMayEngage, KDStrikeOrder::kPlainMove}) {
    const bool theEngages = theOrder == KDStrikeOrder::kMoveThatMayEngage;
    SCOPED_TRACE(theEngages ? "a move that may engage" : "a plain move");
    const std::vector<KDStrikeRecord> theGames =
        PlayTwiceInProgram<KDStrikeRecord>([theOrder] { return PlayStrike(0, kStrikeTurns, theOrder); });
    ASSERT_EQ(theGames.size(), 2u);
    for (const KDStrikeRecord& r : theGames) {
      ASSERT_TRUE(r.mStarted);
      ASSERT_NE(r.mTarget, 0u) << "the enemy citizen was placed";
      ASSERT_FALSE(r.mStrikers.empty()) << "a fighter was in the air at the order";
      EXPECT_LT(r.mClosest, 3.0f) << "the fighters came over the citizen";
      if (theEngages) {
        EXPECT_GT(r.mOrderedTurn, kStrikeOrderTurn) << "a fighter took the citizen as its target";
        EXPECT_GT(r.mFiringTurn, r.mOrderedTurn) << "and fired at it";
        EXPECT_LT(r.mTargetLeast, r.mTargetFull) << "the citizen was hurt";
      } else {
        EXPECT_EQ(r.mOrderedTurn, 0u) << "no fighter took the citizen on";
        EXPECT_EQ(r.mTargetLeast, r.mTargetFull) << "the citizen was left unhurt";
      }
    }
    EXPECT_EQ(theGames[0], theGames[1]);
    KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
  }
}

// The same strike saved while the fighters attack: the loaded game attacks
// on, turn for turn, and hurts the citizen as much.
TEST_F(KDAirfieldGameTest, AGameSavedMidStrikeLoadsAndAttacksOnTickForTick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDStrikeRecord> theGames = PlaySavedAndLoadedInProgram<KDStrikeRecord>(
      [] {
        KDStrikeRecord r = PlayStrike(kStrikeSaveTurn, kStrikeSavedTurns);
        sSavedStrike = r;
        return r;
      },
      &LoadAndStrikeOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDStrikeRecord& theSaving = theGames[0];
  const KDStrikeRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_EQ(theSaving.mChecksums.size(), kStrikeSavedTurns);
  EXPECT_NE(theSaving.mFiringTurn, 0u);
  EXPECT_LT(theSaving.mFiringTurn, kStrikeSaveTurn) << "saved with the fighter firing";
  EXPECT_GT(theSaving.mFallTurn, kStrikeSaveTurn) << "saved before the citizen fell";
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  ASSERT_EQ(theLoaded.mChecksums.size(), kStrikeSavedTurns - kStrikeSaveTurn);
  for (uint32_t t = kStrikeSaveTurn; t < kStrikeSavedTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kStrikeSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
  EXPECT_EQ(theLoaded.mTargetLeast, theSaving.mTargetLeast) << "the loaded strike hurt the citizen as much";
  EXPECT_EQ(theLoaded.mFallTurn, theSaving.mFallTurn) << "and it fell at the same turn";
}

}  // namespace kdairfieldgame
