// Missiles and torpedoes: launch, set-up, the ground and water hit tests,
// the strike and retargeting, the conditions of their behaviour script and
// their per-tick steps. Simulation thread, world lock; times in game ms.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kadrel/physics/KDPMMissile.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCProjectile.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr int32_t kMsHitTarget = 6007;
constexpr int32_t kMsSelectNewTarget = 14000;
constexpr int32_t kMsAdvance = 10003;
/// Within this squared distance of a goal point other than an attack on the
/// ground a missile does not strike the ground.
constexpr float kMsNearGoalSquared = 2.25f;
/// An attacked unit's footprint is struck; elsewhere near it the ground
/// counts this much higher.
constexpr float kMsOffTargetRaise = 0.3f;
/// Launchers of this object type never report a ground hit.
constexpr int32_t kMsNoGroundHitLauncher = 67;
constexpr uint32_t kMsKilledOnImpactFlag = 52;

KDComplexUnit* MsOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

KDUnitGoal* MsGoal(const KDComplexUnit& inShot) {
  if (inShot.mCurrentGoal != nullptr) return inShot.mCurrentGoal;
  return inShot.mGoalQueues.empty() ? nullptr : inShot.GetFrontGoal(0);
}

KDUnit* MsTarget(const KDComplexUnit& inShot) {
  const KDUnitGoal* theGoal = MsGoal(inShot);
  return theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? theGoal->GetTargetUnit() : nullptr;
}

bool MsGoalIs(const KDComplexUnit& inShot, int32_t inType) {
  const KDUnitGoal* theGoal = MsGoal(inShot);
  return theGoal != nullptr && theGoal->mGoalType == inType;
}

void MsPost(KDComplexUnit& ioShot, int32_t inAction) {
  if (KDPlayer* theOwner = ioShot.GetOwner(); theOwner != nullptr) {
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, &ioShot, inAction));
  }
}

bool MsIsWater(const RTSTile* inTile) {
  const int32_t theType = inTile != nullptr ? inTile->GetTerrainType() : -1;
  return theType == kRTSTerrainWater || theType == kRTSTerrainShallowWater;
}

const RTSTile* MsTile(const KDComplexUnit& inShot) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inShot.mTileX, inShot.mTileY) : nullptr;
}

float MsGroundHeight(const GE3DPoint& inPoint) {
  if (gWorld.mMap == nullptr) return 0.0f;
  const float theHeight = gWorld.GetGroundPoint(GE3DPoint{inPoint.x, inPoint.y, 0.0f}).z;
  return std::isfinite(theHeight) ? theHeight : 0.0f;
}

/// Whether the tile lies on the unit's footprint or on one of its carriers'.
bool MsOnFootprint(const KDUnit& inTarget, int32_t inX, int32_t inY) {
  for (const KDUnit* theUnit = &inTarget; theUnit != nullptr;
       theUnit = theUnit->mComplexUnit != nullptr ? theUnit->mComplexUnit->mContainer : nullptr) {
    const int32_t theSize = theUnit->mUnitClass != nullptr ? std::max(theUnit->mUnitClass->mFootprintSize, 1) : 1;
    if (inX >= theUnit->mTileX && inX < theUnit->mTileX + theSize && inY >= theUnit->mTileY &&
        inY < theUnit->mTileY + theSize) {
      return true;
    }
  }
  return false;
}

/// The attack-unit target is dead or inside another unit.
bool MsTargetLost(const KDComplexUnit& inShot) {
  if (!MsGoalIs(inShot, kkdugtAttackUnit)) return false;
  const KDUnit* theTarget = MsTarget(inShot);
  if (theTarget == nullptr || !theTarget->mIsValid || theTarget->mHitPoints <= 0) return true;
  return theTarget->mComplexUnit != nullptr && theTarget->mComplexUnit->mContainer != nullptr;
}

KDUCMissile* MsClass(const KDUnit* inUnit) {
  return inUnit != nullptr ? dynamic_cast<KDUCMissile*>(inUnit->mUnitClass) : nullptr;
}

bool MsHitGround(KDUnit* u, void*) {
  KDUCMissile* theClass = MsClass(u);
  return theClass != nullptr && theClass->HasHitGround(u);
}
bool MsHitWater(KDUnit* u, void*) {
  KDUCMissile* theClass = MsClass(u);
  return theClass != nullptr && theClass->HasHitWater(u);
}
bool MsNever(KDUnit*, void*) { return false; }
bool MsAlways(KDUnit*, void*) { return true; }

/// The missile touches a unit (the class's collision test: its target
/// first, else an enemy on its way); it then attacks that unit, so that the
/// strike falls on the unit it touched and not on a target still far off.
bool MsHitUnit(KDUnit* u, void*) {
  KDComplexUnit* theShot = MsOf(u);
  if (theShot == nullptr || theShot->mUnitClass == nullptr || theShot->mFlightTime > 0) return false;
  KDUnit* const theStruck = theShot->mUnitClass->FindShotCollision(theShot);
  if (theStruck == nullptr) return false;
  if (theStruck != MsTarget(*theShot)) {
    theShot->PushGoalFront(std::make_unique<KDUGAttackUnit>(theShot, theStruck, 0), false, 0);
  }
  return true;
}

/// The common test of the condition, for a missile that did not strike
/// with an attack on a unit; one that did has nothing left to play out.
bool MsCommonUnlessItStruckAUnit(KDUnit* u, void* g, int32_t inConditionID) {
  const KDComplexUnit* theShot = MsOf(u);
  if (theShot != nullptr && MsGoalIs(*theShot, kkdugtAttackUnit)) return true;
  const KDUnitConditionFunction theCommon = KDFindCommonCondition(inConditionID);
  return theCommon != nullptr && theCommon(u, g);
}
/// A missile hidden by its strike has no dying animation to play out, and
/// its update advances none: the common test would never end for it.
bool MsDyingAnimationFinished(KDUnit* u, void* g) {
  const KDComplexUnit* theShot = MsOf(u);
  if (theShot != nullptr && theShot->mHitPoints <= 0 && theShot->IsHidden()) return true;
  return MsCommonUnlessItStruckAUnit(u, g, 6000);
}
bool MsUnitRottedAway(KDUnit* u, void* g) { return MsCommonUnlessItStruckAUnit(u, g, 6002); }

bool MsTargetNoLongerValid(KDUnit* u, void*) {
  const KDComplexUnit* theShot = MsOf(u);
  return theShot != nullptr && MsTargetLost(*theShot);
}

bool MsShouldStopAdvancing(KDUnit* u, void* g) {
  KDComplexUnit* theShot = MsOf(u);
  if (theShot == nullptr) return false;
  if (MsHitUnit(u, g) || MsHitGround(u, g) || MsHitWater(u, g)) {
    MsPost(*theShot, kMsHitTarget);
    return true;
  }
  if (MsTargetLost(*theShot)) {
    MsPost(*theShot, kMsSelectNewTarget);
    return true;
  }
  return false;
}

/// A torpedo strikes a lost target's place, a unit it touches or the shore.
bool TpShouldStopAdvancing(KDUnit* u, void* g) {
  KDComplexUnit* theShot = MsOf(u);
  if (theShot == nullptr) return false;
  if (MsTargetLost(*theShot) || MsHitUnit(u, g) || MsHitGround(u, g)) {
    MsPost(*theShot, kMsHitTarget);
    return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------------ missile

void KDUCMissile::AddToSector(KDUnit* inUnit) {
  if (mWeaponKind == KDPMMissile::kRisingKind) KDUnitClass::AddToSector(inUnit);
}

void KDUCMissile::RemoveFromSector(KDUnit* inUnit) {
  if (mWeaponKind == KDPMMissile::kRisingKind) KDUnitClass::RemoveFromSector(inUnit);
}

void KDUCMissile::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  KDComplexUnit* theShot = MsOf(inUnit);
  if (theShot == nullptr) return;
  theShot->mProjectileStart = theShot->GetPosition();
  theShot->SetCurrentSpeed(0.0f);
  theShot->SetAction(kMsAdvance);
  DispatchAction(theShot);
}

bool KDUCMissile::OnImpact(KDUnit* inUnit) {
  KDComplexUnit* theShot = MsOf(inUnit);
  if (theShot == nullptr) return false;
  // Turned up about its own side axis by the class's launch angle.
  KDOrientation theOrientation = KDComplexUnit::GetOrientationOf(theShot->mModelTransformation);
  theOrientation.mPitch += mRecordAngle536;
  theShot->SetTransformation(KDPhysicsModel::MakeTransformation(theOrientation, theShot->GetPosition()), true);
  theShot->SetOrientation(theOrientation, true);
  theShot->mFlightTime = mMissileDelayTime;
  theShot->SetCurrentSpeed(0.0f);
  return true;
}

bool KDUCMissile::HasHitGround(KDUnit* inUnit) {
  KDComplexUnit* theShot = MsOf(inUnit);
  if (theShot == nullptr || theShot->mFlightTime > 0) return false;
  if (theShot->mSourceUnit != nullptr && theShot->mSourceUnit->mUnitClass != nullptr &&
      theShot->mSourceUnit->mUnitClass->mClassID == kMsNoGroundHitLauncher) {
    return false;
  }
  const GE3DPoint thePosition = theShot->GetPosition();
  const KDUnitGoal* theGoal = MsGoal(*theShot);
  if (theGoal != nullptr && theGoal->mGoalType != kkdugtAttackGround) {
    GE3DPoint theGoalPoint;
    theGoal->GetTargetPoint(theGoalPoint);
    const float dx = theGoalPoint.x - thePosition.x, dy = theGoalPoint.y - thePosition.y,
                dz = theGoalPoint.z - thePosition.z;
    if (dx * dx + dy * dy + dz * dz < kMsNearGoalSquared) return false;
  }
  float theGround = MsGroundHeight(thePosition);
  float theExtra = 0.0f;
  if (const KDUnit* theTarget = MsTarget(*theShot);
      theTarget != nullptr && !MsOnFootprint(*theTarget, theShot->mTileX, theShot->mTileY)) {
    theExtra = kMsOffTargetRaise;
  }
  theGround += theExtra;
  if (thePosition.z > theGround) return false;
  const RTSTile* theTile = MsTile(*theShot);
  if (thePosition.z < 0.0f && theTile != nullptr &&
      !HasCapability(theShot, static_cast<uint32_t>(std::max(theTile->GetTerrainType(), 0)))) {
    return false;
  }
  const GE3DPoint theHit{thePosition.x, thePosition.y, theGround};
  theShot->SetPosition(theHit, true);
  return theGoal != nullptr && theGoal->mGoalType == kkdugtAttackGround;
}

bool KDUCMissile::HasHitWater(KDUnit* inUnit) {
  KDComplexUnit* theShot = MsOf(inUnit);
  if (theShot == nullptr || theShot->mFlightTime > 0) return false;
  const RTSTile* theTile = MsTile(*theShot);
  const GE3DPoint thePosition = theShot->GetPosition();
  if (thePosition.z > 0.0f || !MsIsWater(theTile)) return false;
  if (HasCapability(theShot, static_cast<uint32_t>(theTile->GetTerrainType()))) return false;
  // The strike falls where the missile meets the water: a target it did
  // not touch takes no damage from there.
  theShot->PushGoalFront(std::make_unique<KDUGAttackGround>(GE3DPoint{thePosition.x, thePosition.y, 0.0f}, 0), false, 0);
  return true;
}

void KDUCMissile::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theShot = MsOf(inUnit);
  if (theShot == nullptr || theShot->mAction == nullptr) {
    KDUnitClass::DispatchAction(inUnit);
    return;
  }
  if (theShot->mActionID == kMsSelectNewTarget) {
    KDUnit* const theTarget = MsTarget(*theShot);
    KDComplexUnit* const theHolder =
        theTarget != nullptr && theTarget->mComplexUnit != nullptr ? theTarget->mComplexUnit->mContainer : nullptr;
    if (theTarget != nullptr && theTarget->mHitPoints > 0 && theHolder != nullptr) {
      // A target that went inside another unit leaves that unit to strike.
      theShot->PushGoalFront(std::make_unique<KDUGAttackUnit>(theShot, theHolder, 0), false, 0);
      theShot->SetAction(kMsAdvance);
    } else {
      theShot->SetAction(kkdaidDying);
    }
    KDUnitClass::DispatchAction(theShot);
    return;
  }
  if (theShot->mActionID != kMsHitTarget) {
    KDUnitClass::DispatchAction(inUnit);
    return;
  }
  theShot->mPhysicsAction = kkdpaDeath;
  theShot->ClearWaypoints();
  if (theShot->mHitPoints > 0) {
    if (theShot->mCombatState.mPendingCalamity == 0) {
      KDUnit* const theTarget = MsTarget(*theShot);
      if (theTarget != nullptr && theTarget->mIsValid && theTarget->mHitPoints > 0) DealDamage(theShot, theTarget);
    } else {
      CastCarriedCalamity(theShot);
    }
  }
  if (TestFlag(kMsKilledOnImpactFlag)) {
    theShot->Kill(true, false, false, false, nullptr);
    return;
  }
  theShot->SetHiddenFlag(true);
  theShot->mHitPoints = 0;
  theShot->SetAction(MsGoalIs(*theShot, kkdugtAttackUnit) ? kkdaidDead : kkdaidDying);
  KDUnitClass::DispatchAction(theShot);
}

KDUnitConditionFunction KDUCMissile::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindMissileCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCMissile::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theShot = MsOf(inUnit);
  if (theShot == nullptr) return;
  const int32_t theTick = std::max(static_cast<int32_t>(gSimulationSeam.mTickLength), 1);
  // A missile still held in its launcher rides with it.
  if (theShot->mContainer == nullptr) RunMovementModel(theShot);
  UpdateSound(theShot);
  if (theShot->mActionID == kkdaidUnitRotting) theShot->mRottingTime = std::max(theShot->mRottingTime - theTick, 0);
  theShot->mFlightTime = std::max(theShot->mFlightTime - theTick, 0);
}

// ------------------------------------------------------------------ torpedo

KDUnitConditionFunction KDUCTorpedo::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindTorpedoCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

namespace {

void TpKeepUnderWater(KDComplexUnit& ioShot) {
  const GE3DPoint thePosition = ioShot.GetPosition();
  if (thePosition.z > 0.0f) ioShot.SetPosition(GE3DPoint{thePosition.x, thePosition.y, 0.0f}, true);
}

}  // namespace

bool KDUCTorpedo::OnImpact(KDUnit* inUnit) {
  const bool theLaunched = KDUCMissile::OnImpact(inUnit);
  if (KDComplexUnit* theShot = MsOf(inUnit); theShot != nullptr) {
    TpKeepUnderWater(*theShot);
    theShot->mProjectileStart = theShot->GetPosition();
  }
  return theLaunched;
}

void KDUCTorpedo::UpdateUnit(KDUnit* inUnit) {
  KDUCMissile::UpdateUnit(inUnit);
  if (KDComplexUnit* theShot = MsOf(inUnit); theShot != nullptr) TpKeepUnderWater(*theShot);
}

bool KDUCTorpedo::HasHitGround(KDUnit* inUnit) {
  KDComplexUnit* theShot = MsOf(inUnit);
  if (theShot == nullptr) return false;
  const GE3DPoint thePosition = theShot->GetPosition();
  const float theFloor = MsGroundHeight(thePosition);
  if (theFloor < thePosition.z || theFloor < 0.0f) return false;
  theShot->PushGoalFront(std::make_unique<KDUGAttackGround>(GE3DPoint{thePosition.x, thePosition.y, theFloor}, 0),
                         false, 0);
  return true;
}

KDUnitConditionFunction KDFindMissileCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 6000: return &MsDyingAnimationFinished;
    case 6002: return &MsUnitRottedAway;
    case 8015: return &MsShouldStopAdvancing;
    case 14000: return &MsHitUnit;
    case 14001: return &MsHitGround;
    case 14002: return &MsHitWater;
    case 14003: return &MsTargetNoLongerValid;
    case 14004: return &MsAlways;
    default: return nullptr;
  }
}

KDUnitConditionFunction KDFindTorpedoCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 8015: return &TpShouldStopAdvancing;
    case 14002: return &MsNever;
    default: return KDFindMissileCondition(inConditionID);
  }
}
