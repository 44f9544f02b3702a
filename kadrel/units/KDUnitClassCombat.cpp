// How a unit fires: the shot of its weapon (a unit of the projectile class,
// or a direct hit without one), the launch of a shot unit, the facing tests
// that gate firing, what a flying shot struck, and the end of a conversion.
// Simulation thread, world lock; every draw from the synchronized generator.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

constexpr uint32_t kFireLaunchPointType = 10;
constexpr int32_t kFireClassEnergyShot = 797;
constexpr int32_t kFireClassCarrierLauncher = 507;
constexpr int32_t kFireCalamityCastOnSelf = 43;
constexpr int32_t kFireCalamitySpecialShot = 40;
constexpr int32_t kFireCalamityMuzzleSpecial = 79;
constexpr int32_t kFireEventAimed = 132;
constexpr int32_t kFireEventMuzzle = 1;
constexpr int32_t kFireEventMuzzleBase = 97;
constexpr int32_t kFireEventLaunched = 33;
constexpr int32_t kFireKindAirplane = 3;
constexpr int32_t kFireKindBuilding = 2;
constexpr int32_t kFireKindBomb = 11;
constexpr uint32_t kFireFlagDetected = 30;
constexpr uint32_t kFireFlagOwnLauncher = 52;
constexpr int32_t kFireActionIdle = 5000;
constexpr int32_t kFireActionPayForConversion = 2032;
constexpr int32_t kFireActionDeathDueToDetection = 3000;
constexpr float kFireFacingTolerance = 0.043633234f;
constexpr float kFireFullArc = 6.2831855f;
constexpr float kFirePi = 3.1415927f;
constexpr uint32_t kFireTurretDetail = 2;
constexpr int32_t kFireClassNoSideHits = 1594;
constexpr uint32_t kFireFlagNoSideHits = 7;
constexpr uint32_t kFireFlagHitsBlockers = 26;
constexpr int32_t kFireClassNeverHit = 315;
constexpr int32_t kFireClassMultiTarget = 1377;
constexpr int64_t kFireSetObstacle = 42;
constexpr int32_t kFireChainLimit = 64;

/// The unit class that calamity class inCalamity names as its shot, when
/// the calamity class exists and names one that exists; null otherwise.
KDUnitClass* CalamityShotClass(int32_t inCalamity) {
  if (inCalamity == 0) return nullptr;
  const KDCalamityClass* theCalamity = KDCalamityManager::Instance().GetCalamityClass(inCalamity);
  return theCalamity != nullptr && theCalamity->mAttackerClassID != 0 ? KDGetUnitClass(theCalamity->mAttackerClassID)
                                                                        : nullptr;
}

/// Whether calamity class inCalamity exists and names a unit class.
bool CalamityNamesClass(int32_t inCalamity) {
  if (inCalamity == 0) return false;
  const KDCalamityClass* theCalamity = KDCalamityManager::Instance().GetCalamityClass(inCalamity);
  return theCalamity != nullptr && theCalamity->mAttackerClassID != 0;
}

void RecordStateChange(KDComplexUnit& ioUnit, int32_t inAction) {
  if (KDPlayer* theOwner = ioUnit.GetOwner(); theOwner != nullptr) {
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, &ioUnit, inAction));
  }
}

/// The target of the unit's primary goal when it attacks a unit or casts on
/// one; null otherwise.
KDUnit* PrimaryTarget(const KDComplexUnit& inUnit) {
  const KDUnitGoal* theGoal = inUnit.mPrimaryGoal;
  if (theGoal == nullptr || (theGoal->mGoalType != kkdugtAttackUnit && theGoal->mGoalType != kkdugtCastCalamity)) {
    return nullptr;
  }
  return theGoal->GetTargetUnit();
}

float WrapPi(float inAngle) {
  float theAngle = std::fmod(inAngle, kFireFullArc);
  if (theAngle > kFirePi) theAngle -= kFireFullArc;
  if (theAngle < -kFirePi) theAngle += kFireFullArc;
  return theAngle;
}

/// The angle between the heading and the direction to the point, both
/// flattened; -1 when the heading has no length in the ground plane.
float AngleToPoint(const UMVector3& inHeading, const GE2DPoint& inFrom, const GE2DPoint& inPoint) {
  float theToX = inPoint.x - inFrom.x;
  float theToY = inPoint.y - inFrom.y;
  const float theToLength = std::sqrt(theToX * theToX + theToY * theToY);
  const float theHeadingLength = std::sqrt(inHeading.x * inHeading.x + inHeading.y * inHeading.y);
  if (theHeadingLength == 0.0f || theToLength == 0.0f) return -1.0f;
  theToX /= theToLength;
  theToY /= theToLength;
  const float theDot = std::clamp((inHeading.x * theToX + inHeading.y * theToY) / theHeadingLength, -1.0f, 1.0f);
  return std::fabs(UMArcCos(theDot));
}

/// A new shot's first order (an attack on the target, else on the aim
/// point, in front of its queue), its carried calamity, its speed and
/// height from the firing unit, its kind's launch step and effect event 33.
void SendShot(KDComplexUnit& ioShot, const KDComplexUnit& inFirer, KDUnit* inTarget, const GE3DPoint& inAim,
              int32_t inCalamity) {
  ioShot.mCombatState.mPendingCalamity = inCalamity;
  if (inTarget != nullptr) {
    ioShot.PushGoalFront(std::make_unique<KDUGAttackUnit>(&ioShot, inTarget, 0), false, 0);
  } else {
    ioShot.PushGoalFront(std::make_unique<KDUGAttackGround>(inAim, 0), false, 0);
  }
  ioShot.SetCurrentSpeed(inFirer.mCurrentSpeed);
  const float theHeight = inFirer.GetPosition().z;
  if (ioShot.mCruiseAltitude != theHeight) ioShot.mCruiseAltitude = theHeight;
  KDUnitClass* theClass = ioShot.mUnitClass;
  if (theClass == nullptr) return;
  theClass->OnImpact(&ioShot);
  theClass->StartUnitEffects(kFireEventLaunched, ioShot.mGraphicsFrame, &ioShot, nullptr, false);
}

/// Whether the shot's point lies within the unit's outer collision sphere.
/// A site's sphere grows with its hit points, at least a tenth of it; a
/// site without hit points is never struck, and a maximum of 0 leaves the
/// sphere unscaled instead of dividing by zero.
bool ShotTouches(const KDComplexUnit& inShot, const KDComplexUnit& inUnit) {
  float theRadius = inUnit.mUnitClass->mExtent[3];
  if (theRadius == 0.0f) return false;
  if (inUnit.mIsComplete == 0) {
    const int32_t theMaximum = inUnit.GetMaxHitPoints();
    if (theMaximum > 0) {
      const float theRatio = static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMaximum);
      if (theRatio == 0.0f) return false;
      theRadius *= std::max(theRatio, 0.1f);
    }
  }
  const GE3DPoint a = inShot.GetPosition();
  const GE3DPoint b = inUnit.GetPosition();
  const float theDistance = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
  return theDistance <= theRadius * theRadius;
}

/// The last unit of the unit's chain (a gate's or wall's parts), or the unit.
const KDComplexUnit* ChainEnd(const KDComplexUnit* inUnit) {
  const KDComplexUnit* theEnd = inUnit;
  for (int32_t i = 0; i < kFireChainLimit && theEnd != nullptr && theEnd->mTargetState.mNextChainPart != nullptr &&
                      theEnd->mTargetState.mNextChainPart != inUnit;
       ++i) {
    theEnd = theEnd->mTargetState.mNextChainPart;
  }
  return theEnd;
}

/// The first unit of the shot's map sector, in the sector's order, that the
/// shot of class inClass strikes; null when none.
KDComplexUnit* FindShotCollisionInSector(const KDUnitClass& inClass, KDComplexUnit& ioShot, const KDComplexUnit* inTarget) {
  if (inClass.mClassID == kFireClassNoSideHits || inClass.TestFlag(kFireFlagNoSideHits) || ioShot.mTile == nullptr || gWorld.mMap == nullptr) {
    return nullptr;
  }
  RTSRegionTable<KDComplexUnit>* theTable = static_cast<KDMap*>(gWorld.mMap)->GetComplexUnitTable();
  RTSRegion<KDComplexUnit>* theSector = theTable != nullptr ? theTable->GetRegionOfTile(ioShot.mTileX, ioShot.mTileY) : nullptr;
  if (theSector == nullptr) return nullptr;
  const KDComplexUnit* theLauncher = ioShot.mSourceUnit;
  const KDPlayer* theOwner = ioShot.GetOwner();
  const bool theAnyBlocker = inClass.TestFlag(kFireFlagHitsBlockers);
  const bool theOverride = theLauncher != nullptr && theLauncher->mCombatState.mBehaviorOverride != 0;
  const bool theHitsBuildings = (theLauncher != nullptr && theLauncher->mCombatState.mScatterShots != 0) ||
                                inClass.mClassID == kFireClassEnergyShot || inClass.mClassID == kFireClassMultiTarget ||
                                inClass.mKind == kFireKindBomb;
  // Over obstacles a launcher's shot passes the units of other chains.
  const KDUnitClass* theLauncherClass = theLauncher != nullptr ? theLauncher->mUnitClass : nullptr;
  const bool theHigh = theLauncherClass != nullptr && theLauncherClass->mRecordByte548 != 0 &&
                       (theLauncherClass->mShootsHigh != 0 || theLauncher->mCombatState.mIndirectFire != 0);
  const KDComplexUnit* theTargetChain = ChainEnd(inTarget);
  // A copy: nothing here changes the sector, but the list is the map's.
  const std::vector<KDComplexUnit*> theUnits = theSector->GetEntries();
  for (KDComplexUnit* theUnit : theUnits) {
    if (theUnit == nullptr || theUnit == &ioShot || theUnit == inTarget || theUnit == theLauncher) continue;
    KDUnitClass* theClass = theUnit->mUnitClass;
    if (theClass == nullptr || theClass->mExtent[3] == 0.0f || !KDCanAttackUnit(nullptr, theClass) ||
        KDIsNaturesDeposit(*theUnit)) {
      continue;
    }
    if (!theAnyBlocker) {
      const bool theEnemy = theUnit->mPlayer != ioShot.mPlayer && theOwner != nullptr && theOwner->IsHostileToward(theUnit->mPlayer);
      if ((!theEnemy && !theOverride) || theUnit->mHitPoints <= 0 || theClass->mIsProjectile != 0) continue;
      if (theClass->mClassID == kFireClassNeverHit) continue;
      const int32_t k = theClass->mKind;
      const bool theStructure = k == 2 || k == 19 || k == 24 || k == 29 || k == 30;
      if (theStructure && !theHitsBuildings) continue;
    } else {
      if (theUnit->IsPassableFor(false, &ioShot)) continue;
      if (theHigh && ChainEnd(theUnit) != theTargetChain) continue;
    }
    if (ShotTouches(ioShot, *theUnit)) return theUnit;
  }
  return nullptr;
}

}  // namespace

const RTSUnitDescriptor::UnitDescModelData::MountList* KDFindLaunchPoints(const KDComplexUnit& inUnit) {
  const RTSUnitDescriptor* theDescriptor = inUnit.GetDescriptor();
  if (theDescriptor == nullptr || inUnit.mAnimation < 0 ||
      static_cast<uint32_t>(inUnit.mAnimation) >= RTSUnitDescriptor::kSlotCount) {
    return nullptr;
  }
  const RTSUnitDescriptor::UnitDescModelData* theData =
      theDescriptor->mAnimationMedia[static_cast<uint32_t>(inUnit.mAnimation)].mModelData;
  if (theData == nullptr) return nullptr;
  const auto theList = theData->mMountPoints[kFireTurretDetail].find(kFireLaunchPointType);
  return theList != theData->mMountPoints[kFireTurretDetail].end() ? &theList->second : nullptr;
}

bool KDGetWeaponPointTurret(const KDComplexUnit& inUnit, uint32_t& outTurret) {
  const RTSUnitDescriptor::UnitDescModelData::MountList* const theList = KDFindLaunchPoints(inUnit);
  if (theList == nullptr || theList->empty()) return false;
  // The index is kept from shot to shot while the animation may change: it
  // is taken modulo the current list's length.
  const size_t theIndex = static_cast<size_t>(std::max(inUnit.mLaunchPointIndex, 0)) % theList->size();
  return inUnit.GetDescriptor()->FindTurret((*theList)[theIndex].first, outTurret);
}

GE3DPoint KDScatterAimPoint(const GE3DPoint& inAim, int32_t inScatter) {
  const GETerrainMesh* theMesh = gWorld.mMap != nullptr ? &gWorld.mMap->GetTerrainMesh() : nullptr;
  const auto theHeight = [&](float inX, float inY) {
    return theMesh != nullptr ? std::max(0.0f, theMesh->GetMeshZ(inX, inY)) : inAim.z;
  };
  const float r = static_cast<float>(inScatter);
  GE3DPoint thePoint = inAim;
  for (int32_t theTry = 0; theTry < 10; ++theTry) {
    float theDraw = 0.0f;
    KDDrawSynchronizedRandom(theDraw);
    thePoint.x += -r + theDraw * 2.0f * r;
    KDDrawSynchronizedRandom(theDraw);
    thePoint.y += -r + theDraw * 2.0f * r;
    const auto theColumn = static_cast<int32_t>(std::floor(std::fabs(thePoint.x) + 0.5f));
    const auto theRow = static_cast<int32_t>(std::floor(std::fabs(thePoint.y) + 0.5f));
    if (theMesh != nullptr && theMesh->GetIsValidTile(theColumn, theRow)) {
      thePoint.z = theHeight(thePoint.x, thePoint.y);
      return thePoint;
    }
  }
  GE3DPoint theResult = inAim;
  if (theMesh != nullptr) theResult.z = theMesh->GetMeshZ(inAim.x, inAim.y);
  return theResult;
}

void KDUnitClass::FireWeapon(KDUnit* inUnit, int32_t inCalamity) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  KDUnitCombatState& theCombat = theUnit->mCombatState;
  const auto theLaunchPoints = static_cast<int32_t>(KDGetUnitAttachmentCount(*theUnit, kFireLaunchPointType));
  int32_t theCalamity = inCalamity;
  // 2. A special shot carries calamity 40 when that calamity names its shot.
  KDUnitClass* theSpecialShot = nullptr;
  if (theCombat.mSpecialShotPending != 0) {
    theSpecialShot = CalamityShotClass(kFireCalamitySpecialShot);
    if (theSpecialShot != nullptr) theCalamity = kFireCalamitySpecialShot;
    theCombat.mSpecialShotPending = 0;
    RecordStateChange(*theUnit, kFireActionIdle);
  }
  if (mClassID == kFireClassEnergyShot && theUnit->mSpecialEnergy != 0) theUnit->mSpecialEnergy = 0;
  // 4. Reload.
  if (theCombat.mReloadCountdown < 1) {
    theCombat.mReloadCountdown = theUnit->mClassUpgrade != nullptr ? theUnit->mClassUpgrade->mReloadTime : mBaseReloadTime;
    if (mRecordByte548 != 0 && theCombat.mIndirectFire != 0) {
      theCombat.mReloadCountdown =
          static_cast<int32_t>(std::floor(static_cast<float>(theCombat.mReloadCountdown) * 1.5f + 0.5f));
    }
  }
  KDUnitClass* theProjectile = theSpecialShot != nullptr ? theSpecialShot : mProjectileClass.Get();
  KDUnit* theTarget = PrimaryTarget(*theUnit);
  // 7. Ships fire at aircraft without a shot unit.
  if ((mMovementDomain & kkdmdWater) != 0 && theTarget != nullptr && theTarget->mUnitClass != nullptr &&
      (theTarget->mUnitClass->mMovementDomain & kkdmdAir) != 0) {
    theProjectile = nullptr;
  }
  // 8. The aim point. Aiming ahead of a moving target comes with the
  // targeting orders; the aim flag is worked out for them.
  KDUnit* theAimed = nullptr;
  const GE3DPoint theAim = KDGetAttackAimPoint(*theUnit, theAimed, theTarget, false);
  // 9. A calamity that names its own shot fires that class.
  if (CalamityNamesClass(theCalamity)) {
    KDUnitClass* theNamed = CalamityShotClass(theCalamity);
    theProjectile = theNamed != nullptr ? theNamed : mProjectileClass.Get();
  }
  if (theProjectile != nullptr) {
    // 10. With a shot unit.
    if (theCalamity == 0) theCalamity = theProjectile->mRecordWord980;
    if (theCalamity == kFireCalamityCastOnSelf) {
      theCombat.mPendingCalamity = kFireCalamityCastOnSelf;
      CastCarriedCalamity(theUnit);
    } else {
      const RTSUnitDescriptor* theDescriptor = theUnit->GetDescriptor();
      if (theDescriptor != nullptr && !theDescriptor->mTurrets[kFireTurretDetail].empty()) {
        LaunchFromWeaponPoint(theUnit, theTarget, theAim, theCalamity);
      } else {
        LaunchProjectile(theAim, theUnit, theTarget, theProjectile, theCalamity);
      }
    }
  } else {
    // 11. A direct hit; a ranged weapon checks its line of fire first.
    bool theStrike = true;
    if (theUnit->GetAttackRange() > 1.0f && theTarget != nullptr && mRecordByte548 == 0) {
      KDUnit* theBlocker = nullptr;
      int32_t theX = 0, theY = 0;
      if (KDIsLineOfFireBlocked(*theUnit, *theTarget, theBlocker, theX, theY)) {
        const KDPlayer* theOwner = theUnit->GetOwner();
        const bool theEnemy = theBlocker != nullptr && theOwner != nullptr && theBlocker->mPlayer != theUnit->mPlayer &&
                              theOwner->IsHostileToward(theBlocker->mPlayer);
        theTarget = theBlocker;
        theStrike = theEnemy;
      }
    }
    if (theStrike) DealDamage(theUnit, theTarget);
  }
  // 12, 13. Effects aimed at the target.
  if (theTarget != nullptr) StartUnitEffects(kFireEventAimed, 0, theUnit, theTarget, false);
  if (theLaunchPoints > 0) {
    const int32_t theEvent = theUnit->mLaunchPointIndex != 0 || inCalamity == kFireCalamityMuzzleSpecial
                                 ? kFireEventMuzzleBase + theUnit->mLaunchPointIndex
                                 : kFireEventMuzzle;
    StartUnitEffects(theEvent, 0, theUnit, theTarget, false);
  }
  // 14. Ammunition.
  if (mUsesAmmunition != 0) {
    if (theUnit->mAmmunition >= 2) {
      --theUnit->mAmmunition;
    } else {
      theUnit->mAmmunition = 0;
      if (mKind == kFireKindAirplane) theUnit->mFlightTime = 0;
    }
  }
  // 15. The next launch point.
  const bool theCycles = theLaunchPoints > 0 && mClassID != 749 && mClassID != 1357 && mClassID != 1388;
  theUnit->mLaunchPointIndex = theCycles ? (theUnit->mLaunchPointIndex + 1) % theLaunchPoints : 0;
  if (TestFlag(kFireFlagDetected)) RecordStateChange(*theUnit, kFireActionDeathDueToDetection);
}

void KDUnitClass::LaunchProjectile(const GE3DPoint& inAim, KDUnit* inUnit, KDUnit* inTarget, KDUnitClass* inProjectileClass,
                                   int32_t inCalamity) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  // 1. Scatter.
  GE3DPoint theAim = inAim;
  if (theUnit->mCombatState.mScatterShots != 0 || mClassID == kFireClassEnergyShot || mClassID == 1393 ||
      mClassID == kFireClassCarrierLauncher || mClassID == 1074) {
    theAim = KDScatterAimPoint(inAim, mPlacementScatter);
  }
  // 2. The shot's class: the one the calamity names, else the given one,
  // else the weapon's. Launching a carried unit, as class 507 does, comes
  // with the passengers.
  KDUnitClass* theClass = CalamityShotClass(inCalamity);
  if (theClass == nullptr) theClass = inProjectileClass != nullptr ? inProjectileClass : mProjectileClass.Get();
  if (theClass == nullptr) return;
  // 3. The launch point.
  const int32_t theLaunchPoints = static_cast<int32_t>(KDGetUnitAttachmentCount(*theUnit, kFireLaunchPointType));
  GE3DPoint theStart;
  if (theLaunchPoints > 0) {
    KDGetUnitAttachmentPoint(*theUnit, kFireLaunchPointType,
                             static_cast<uint32_t>(std::max(theUnit->mLaunchPointIndex, 0) % theLaunchPoints), theStart);
  } else {
    const float theScale = theUnit->mClassUpgrade != nullptr ? theUnit->mClassUpgrade->mRecordFloat236Value : 1.0f;
    const UMVector3 theWorld = UMVec3TransformCoord(UMVector3{0.0f, 0.0f, 0.5f * theScale}, theUnit->mModelTransformation);
    theStart = GE3DPoint{theWorld.x, theWorld.y, theWorld.z};
  }
  // 4. Spread.
  if (const uint32_t theSpread = theUnit->mCombatState.mShotSpread; theSpread != 0) {
    const float s = static_cast<float>(theSpread) * 0.3333f;
    float theDraw = 0.0f;
    KDDrawSynchronizedRandom(theDraw);
    theStart.x += -s + theDraw * 2.0f * s;
    KDDrawSynchronizedRandom(theDraw);
    theStart.y += -s + theDraw * 2.0f * s;
  }
  // 5. The heading.
  const GE3DPoint theOwn = theUnit->GetPosition();
  float theYaw = KDComplexUnit::GetOrientationOf(theUnit->mModelTransformation).mYaw;
  if (mKind == kFireKindBuilding) {
    theYaw = UMArcTan2(-(theAim.x - theStart.x), theAim.y - theStart.y);
  } else if (theClass->mKind != kFireKindBomb) {
    theYaw += WrapPi(UMArcTan2(-(theAim.x - theOwn.x), theAim.y - theOwn.y) - theYaw);
  }
  const UMMatrix theTransformation = KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, theStart);
  // 7. The shot.
  // The creation's reference is let go once the shot is sent: the world and
  // the owner hold it then.
  KDUnit* theMade = theClass->CreateUnitWithTransformation(theUnit->GetOwner(), theTransformation);
  KDComplexUnit* theShot = KDComplexOf(theMade);
  if (theShot == nullptr) {
    if (theMade != nullptr) theMade->Dereference();
    return;
  }
  theShot->SetPosition(theStart, false);
  // 8. Who the shot is.
  const bool theOwnLauncher = theClass->TestFlag(kFireFlagOwnLauncher) || theClass->mClassID == 1544;
  const bool theFiringClassSource =
      !theOwnLauncher && (inCalamity == 0 || inCalamity == 23 || inCalamity == 38 || inCalamity == 56 || inCalamity == 80 ||
                          inCalamity == 84 || inCalamity == 105 || inCalamity == 108 || inCalamity == 109);
  const bool theUnitLaunched = theFiringClassSource || inCalamity == 40 || inCalamity == 57 || inCalamity == 58 ||
                               inCalamity == 81 || inCalamity == 83 || inCalamity == 103 || inCalamity == 107;
  theShot->mSourceUnit = theUnitLaunched && !theOwnLauncher ? theUnit : theShot;
  theShot->mCombatState.mDamageSourceClass = theOwnLauncher || theFiringClassSource ? this : theClass;
  // A calamity's own shot is paid for from the unit's energy.
  if (!theOwnLauncher && (inCalamity == kFireCalamitySpecialShot || !theUnitLaunched)) {
    if (const KDCalamityClass* theCalamity = KDCalamityManager::Instance().GetCalamityClass(inCalamity)) {
      theUnit->mSpecialEnergy -= theCalamity->GetManaCost();
    }
  }
  ApplyImpact(theUnit, theShot, theStart, UMVector3{theAim.x - theStart.x, theAim.y - theStart.y, theAim.z - theStart.z});
  // 9. The carried calamity.
  const bool theCarries = inCalamity != 58 && inCalamity != 79 && inCalamity != 81 && inCalamity != 83 && inCalamity != 103;
  SendShot(*theShot, *theUnit, inTarget, theAim, theCarries ? inCalamity : 0);
  theMade->Dereference();
}

void KDUnitClass::LaunchFromWeaponPoint(KDUnit* inLauncher, KDUnit* inTarget, const GE3DPoint& inAim, int32_t inCalamity) {
  KDComplexUnit* theLauncher = KDComplexOf(inLauncher);
  if (theLauncher == nullptr) return;
  // 1. Scatter.
  GE3DPoint theAim = inAim;
  if (theLauncher->mCombatState.mScatterShots != 0 || mClassID == kFireClassEnergyShot) {
    theAim = KDScatterAimPoint(inAim, mPlacementScatter);
  }
  // 2. A weapon point on no turret fires as any launch does.
  uint32_t theTurret = 0;
  // The shot of the calamity's own class, else the weapon's.
  KDUnitClass* theClass = CalamityShotClass(inCalamity);
  if (theClass == nullptr) theClass = mProjectileClass.Get();
  if (!KDGetWeaponPointTurret(*theLauncher, theTurret) || theClass == nullptr) {
    LaunchProjectile(theAim, theLauncher, inTarget, nullptr, inCalamity);
    return;
  }
  // 3. The muzzle: the turret's yaw on the launcher's, at the weapon point.
  const int32_t theCount = static_cast<int32_t>(KDGetUnitAttachmentCount(*theLauncher, kFireLaunchPointType));
  GE3DPoint theMuzzle = theLauncher->GetPosition();
  if (theCount > 0) {
    KDGetUnitAttachmentPoint(*theLauncher, kFireLaunchPointType,
                             static_cast<uint32_t>(std::max(theLauncher->mLaunchPointIndex, 0) % theCount), theMuzzle);
  }
  const float theTurretYaw = theTurret < theLauncher->mWeaponValues.size() ? theLauncher->mWeaponValues[theTurret] : 0.0f;
  const float theYaw = KDComplexUnit::GetOrientationOf(theLauncher->mModelTransformation).mYaw + theTurretYaw;
  const UMMatrix theTransformation = KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, theMuzzle);
  // 4, 5. The shot, fired by this class from the launcher.
  // The creation's reference is let go once the shot is sent: the world and
  // the owner hold it then.
  KDUnit* theMade = theClass->CreateUnitWithTransformation(theLauncher->GetOwner(), theTransformation);
  KDComplexUnit* theShot = KDComplexOf(theMade);
  if (theShot == nullptr) {
    if (theMade != nullptr) theMade->Dereference();
    return;
  }
  theShot->SetPosition(theMuzzle, false);
  theShot->mCombatState.mDamageSourceClass = this;
  theShot->mSourceUnit = theLauncher;
  // 7. Recoil along the muzzle's direction.
  const UMVector3 theDirection = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theTransformation);
  ApplyImpact(theLauncher, theShot, theMuzzle, theDirection);
  SendShot(*theShot, *theLauncher, inTarget, theAim, inCalamity);
  theMade->Dereference();
}

KDUnit* KDUnitClass::FindShotCollision(KDUnit* inShot) {
  KDComplexUnit* theShot = KDComplexOf(inShot);
  if (theShot == nullptr) return nullptr;
  // 2. The target first.
  const KDUnitGoal* theGoal = theShot->mCurrentGoal;
  KDUnit* theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? theGoal->GetTargetUnit() : nullptr;
  KDComplexUnit* theComplex = KDComplexOf(theTarget);
  if (theComplex != nullptr && theComplex->mUnitClass != nullptr && ShotTouches(*theShot, *theComplex)) return theTarget;
  // 3. Then the units of the shot's sector, in the sector's order.
  KDComplexUnit* theStruck = FindShotCollisionInSector(*this, *theShot, theComplex);
  // 4. A shot stopped short of its target by a unit of set 42 teaches its
  // launcher to fire over obstacles.
  KDComplexUnit* theLauncher = theShot->mSourceUnit;
  if (theStruck != nullptr && theLauncher != nullptr && theLauncher != theShot && theLauncher->mHitPoints > 0 &&
      theStruck->mUnitClass != nullptr && gUnitSetManager.UnitSetContainsClass(theStruck->mUnitClass->mClassID, kFireSetObstacle)) {
    theLauncher->mCombatState.mIndirectFire = 1;
  }
  return theStruck;
}

bool KDUnitClass::IsFacingTarget(const KDUnit* inUnit, const KDUnit* inTarget, bool inArc) const {
  if (inTarget == nullptr) return false;
  // A complex unit's current position, another unit's tile.
  const GE2DPoint thePoint = inTarget->mComplexUnit != nullptr
                                 ? inTarget->mComplexUnit->GetPosition2D()
                                 : GE2DPoint{static_cast<float>(inTarget->mTileX), static_cast<float>(inTarget->mTileY)};
  return IsFacingPoint(inUnit, thePoint, inArc);
}

bool KDUnitClass::IsFacingPoint(const KDUnit* inUnit, const GE2DPoint& inPoint, bool inArc) const {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  const RTSUnitDescriptor* theDescriptor = theUnit->GetDescriptor();
  if (theDescriptor != nullptr && !theDescriptor->mTurrets[kFireTurretDetail].empty() && !theUnit->mWeaponValues.empty()) {
    return AreTurretsFacingPoint(inUnit, inPoint, inArc);
  }
  const GE2DPoint theOwn = theUnit->GetPosition2D();
  if (inPoint.x == theOwn.x && inPoint.y == theOwn.y) return true;
  if (mAngleLimit == kFireFullArc) return true;
  const float dx = inPoint.x - theOwn.x;
  const float dy = inPoint.y - theOwn.y;
  if (std::sqrt(dx * dx + dy * dy) < 0.0001f) return true;
  // The class's forward axis: (0, 1, 0) turned by the facing offset, then by
  // the unit's transformation.
  const UMVector3 theForward{-UMFastSinFullFunction(mFacingOffset), UMFastCosFullFunction(mFacingOffset), 0.0f};
  const float theAngle = AngleToPoint(UMVec3TransformNormal(theForward, theUnit->mModelTransformation), theOwn, inPoint);
  if (theAngle < 0.0f) return false;
  const float theTolerance = inArc ? mAngleLimit * 0.5f : kFireFacingTolerance;
  if (theAngle <= theTolerance) return true;
  // A class that may face its target with its back.
  return mAnimationFlag != 0 && std::fabs(theAngle - kFirePi) <= theTolerance;
}

bool KDUnitClass::AreTurretsFacingPoint(const KDUnit* inUnit, const GE2DPoint& inPoint, bool inArc) const {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  const RTSUnitDescriptor* theDescriptor = theUnit->GetDescriptor();
  if (theDescriptor == nullptr) return true;
  const std::vector<RTSTurret*>& theTurrets = theDescriptor->mTurrets[kFireTurretDetail];
  const float theScale = theUnit->mClassUpgrade != nullptr ? theUnit->mClassUpgrade->mRecordFloat236Value : 1.0f;
  const float theTolerance = inArc ? mAngleLimit * 0.5f : kFireFacingTolerance;
  for (size_t i = 0; i < theTurrets.size(); ++i) {
    const UMVector3 thePivot =
        UMVec3TransformCoord(theTurrets[i]->GetPivot() * theScale, theUnit->mModelTransformation);
    const float theYaw = i < theUnit->mWeaponValues.size() ? theUnit->mWeaponValues[i] : 0.0f;
    UMVector3 theHeading{-UMFastSinFullFunction(theYaw), UMFastCosFullFunction(theYaw), 0.0f};
    theHeading = UMVec3TransformNormal(theHeading, theTurrets[i]->GetTransformation());
    theHeading = UMVec3TransformNormal(theHeading, theUnit->mModelTransformation);
    const float theAngle = AngleToPoint(theHeading, GE2DPoint{thePivot.x, thePivot.y}, inPoint);
    if (theAngle < 0.0f) continue;  // the point is at the pivot: the turret faces it
    if (theAngle > theTolerance) return false;
  }
  return true;
}

void KDUnitClass::CompleteConversion(KDUnit* inConverter, KDUnit* inTarget) {
  KDComplexUnit* theConverter = KDComplexOf(inConverter);
  if (theConverter == nullptr) return;
  // The target passes to the converter's owner while it still lives. No
  // player carries the area-conversion power yet, so the units around it
  // stay with their owners.
  if (inTarget != nullptr && inTarget->mHitPoints > 0) {
    const KDPlayer* theOwner = theConverter->GetOwner();
    if (theOwner != nullptr) KDConvertUnitToPlayer(inTarget, theOwner->GetNumber(), true, true, false);
  }
  theConverter->SetAction(kFireActionPayForConversion);
  DispatchAction(theConverter);
}
