// The earthquake: its delay, growing circle, damage steps, camera shake and
// sound.
#include "kadrel/calamities/KDCCEarthquake.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/graphics/KDCameraShake.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The object type the quake never damages.
constexpr int32_t kSpareObjectType = 366;
/// The least strength at which the camera shakes.
constexpr float kShakeThreshold = 0.11f;

/// 1 / the value, 0 when that is no finite number.
float InverseOf(float inValue) {
  // Zero turns into an infinity and so into 0, and a NaN gives 0 too: 4.0 becomes 0.25, 0.0 stays
  // 0.
  const float theInverse = 1.0f / inValue;
  return std::isfinite(theInverse) ? theInverse : 0.0f;
}

float Finite(float inValue) { return std::isfinite(inValue) ? inValue : 0.0f; }

/// The top part of a multi-part unit.
KDComplexUnit* TopPartOf(KDComplexUnit* inUnit) {
  KDComplexUnit* theTop = inUnit;
  // The parent links of a well-formed unit end; a bound keeps a damaged
  // chain from looping.
  for (int32_t i = 0; i < 64 && theTop->mAttachedTo != nullptr; ++i) theTop = theTop->mAttachedTo;
  return theTop;
}

/// The square of the radius around the point, in whole map units.
GERectangle AreaAround(const GE3DPoint& inPoint, float inRadius) {
  return GERectangle{static_cast<int32_t>(inPoint.x - inRadius), static_cast<int32_t>(inPoint.y - inRadius),
                     static_cast<int32_t>(inPoint.x + inRadius), static_cast<int32_t>(inPoint.y + inRadius)};
}

}  // namespace

void KDCCEarthquake::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  mEffectIndex = KDCalamityRecordEffect(inRecord);
  mSound = KDCalamityRecordSound(inRecord, 0);
  mDamagePerStep = inRecord.GetInt32(kKindIntegers, 1);
  mShakeAmplitude = inRecord.GetInt32(kKindIntegers, 2);
  mStepInterval = inRecord.GetInt32(kKindIntegers, 4);
  mRadius = KDBoundedReach(inRecord.GetFloat(kKindParameters, 4));
  // Integer slot 3 is read as a float and inverted, so the record holds shakes a second: 4.0 gives
  // a period of 0.25 s. A record of 0 gives period 0, and ShakeCamera then draws an angle on each
  // update that brings time.
  mShakePeriod = InverseOf(inRecord.GetFloat(kKindIntegers.GetElementOffset(3)));
  mMinimumIntensityBefore = Finite(inRecord.GetFloat(kKindParameters, 0));
  mBaseIntensityBefore = Finite(inRecord.GetFloat(kKindParameters, 1));
  mMinimumIntensity = Finite(inRecord.GetFloat(kKindParameters, 2));
  mBaseIntensity = Finite(inRecord.GetFloat(kKindParameters, 3));
  // The factor is 1 / 70, so the circle reaches mRadius when kQuakeSeconds have passed: a radius
  // of 35 grows by 0.5 map units a second. Changing one of the two means changing the other, and
  // mRadius has to be read before this line.
  mGrowthRate = mRadius * 0.014285714f;
  // A record of 50.0 gives 0.02, which halves the strength 50 map units from the target. With 0
  // the factor is 0 and the strength is the same at any distance.
  mIntensityDistanceFactor = InverseOf(inRecord.GetFloat(kKindIntegers.GetElementOffset(0)));
}

void KDCCEarthquake::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mFloat1 = 0.0f; }

// mFloat2 keeps the travel delay in seconds: a caster 90 map units away gives 3. Without a caster,
// or when KDCalamityCaster answers null, it stays 0 and the quake arrives at the first update.
bool KDCCEarthquake::Start(KDCalamity& ioCalamity) {
  ioCalamity.mFloat2 = 0.0f;
  if (ioCalamity.mCaster != nullptr) {
    const GE3DPoint& thePoint = ioCalamity.mTargetLocation;
    ioCalamity.mArea = AreaAround(thePoint, mRadius);
    if (const KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity); theCaster != nullptr) {
      ioCalamity.mFloat2 = std::sqrt(theCaster->GetDistanceSquared3D(thePoint)) / kTravelSpeed;
    }
  }
  OnCalamityLoaded(ioCalamity);
  ioCalamity.mBool1 = 0;
  return true;
}

void KDCCEarthquake::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
}

void KDCCEarthquake::OnCalamityLoaded(KDCalamity& ioCalamity) { KDStartCalamitySound(ioCalamity, mSound); }

void KDCCEarthquake::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mSound});
}

void KDCCEarthquake::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound});
}

bool KDCCEarthquake::IsValidTargetTile(KDComplexUnit*, KDUnit*, int32_t inTileX, int32_t inTileY) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr || !theMap->GetTerrainMesh().GetIsValidTile(inTileX, inTileY)) return false;
  return theMap->GetTerrainMesh().GetMeshZ(static_cast<float>(inTileX), static_cast<float>(inTileY)) >= 0.0f;
}

int32_t KDCCEarthquake::TakeDamageSteps(KDCalamity& ioCalamity) const {
  // The interval divides: a record without one deals no steps at all.
  if (mStepInterval <= 0 || ioCalamity.mInteger1 <= mStepInterval) return 0;
  // Whole steps are taken together and the rest stays gathered: 1250 ms at an interval of 500
  // gives 2 steps and leaves 250. Exactly one interval is not enough, the time has to pass it.
  const int32_t theSteps = ioCalamity.mInteger1 / mStepInterval;
  ioCalamity.mInteger1 -= theSteps * mStepInterval;
  // The game variant's quake factor is not in the variant table; it is 1.
  const float theAmount = 1.0f * static_cast<float>(mDamagePerStep) * static_cast<float>(theSteps);
  return static_cast<int32_t>(std::clamp(theAmount, -2.0e9f, 2.0e9f));
}

void KDCCEarthquake::DamageBuildings(KDCalamity& ioCalamity, float inRadius, int32_t inAmount) const {
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTilesInCircle(ioCalamity.mTargetLocation.x, ioCalamity.mTargetLocation.y, inRadius, theUnits);
  std::vector<const KDComplexUnit*> theMetTops;
  for (auto theIt = theUnits.rbegin(); theIt != theUnits.rend(); ++theIt) {
    KDUnit* const theUnit = *theIt;
    KDUnitClass* const theClass = theUnit->mUnitClass;
    if (theClass == nullptr || !theClass->IsBuilding() || theUnit->mHitPoints <= 0 ||
        theClass->mClassID == kSpareObjectType) {
      continue;
    }
    KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    const bool theProtected =
        mBlockedByImmunity != 0 && theComplex != nullptr && theComplex->IsAffectedByZone(3, true);
    const bool theLinked =
        theComplex != nullptr && (theComplex->mAttachedTo != nullptr || theComplex->mDependentUnit != nullptr);
    if (theProtected && !theLinked) continue;
    // The parts of one building share a top part, so the first part met takes the damage and the
    // others are passed over: of three linked parts one is hit. The list lives for one call, so
    // the next damage step counts afresh.
    if (theLinked) {
      const KDComplexUnit* const theTop = TopPartOf(theComplex);
      if (std::find(theMetTops.begin(), theMetTops.end(), theTop) != theMetTops.end()) continue;
      theMetTops.push_back(theTop);
    }
    theUnit->TakeDamage(ioCalamity.mCaster, inAmount, static_cast<uint32_t>(ioCalamity.mPlayerNumber), true, false);
  }
}

void KDCCEarthquake::ComputeIntensity(KDCalamity& ioCalamity) const {
  const GE3DPoint theCamera = gCameraShake.GetCameraPoint();
  const float dx = ioCalamity.mTargetLocation.x - theCamera.x;
  const float dy = ioCalamity.mTargetLocation.y - theCamera.y;
  const float theDistance = std::sqrt(dx * dx + dy * dy);
  const bool theStarted = ioCalamity.mBool1 != 0;
  const float theBase = theStarted ? mBaseIntensity : mBaseIntensityBefore;
  const float theMinimum = theStarted ? mMinimumIntensity : mMinimumIntensityBefore;
  // With base 1 and factor 0.02 the strength is 0.5 at distance 50 and 0.1 at 450, where it falls
  // below kShakeThreshold unless the minimum is higher. Height plays no part. The result depends
  // on this machine's camera.
  ioCalamity.mScale = std::max(theMinimum, theBase / (theDistance * mIntensityDistanceFactor + 1.0f));
}

void KDCCEarthquake::ShakeCamera(KDCalamity& ioCalamity, float inSeconds) const {
  ioCalamity.mFloat1 += inSeconds;
  if (!(ioCalamity.mFloat1 > mShakePeriod)) return;
  // One period is taken off and the rest kept: with a period of 0.25 s, 0.3 s gathered shakes once
  // and leaves 0.05. A longer update also draws just once; later ones work off what is left.
  ioCalamity.mFloat1 -= mShakePeriod;
  // Drawn on every machine, so that the generator stays in step whoever's
  // camera shakes.
  const float theAngle = KDSynchronizedRandomFloat() * 6.2831855f - 3.1415927f;
  KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  // Written as a negated comparison, so that a strength that is no number gives no shake either.
  if (!(ioCalamity.mScale >= kShakeThreshold) || theLocal == nullptr || theLocal->mCalamityFlag != 0) return;
  theLocal->mCalamityFlag = 1;
  // The push grows with the length of this update, not with the period: amplitude 100, 0.05 s and
  // strength 0.5 move the camera by 2.5 map units.
  const float theAmplitude = static_cast<float>(mShakeAmplitude) * inSeconds * ioCalamity.mScale;
  // The camera is centred on its own focus moved aside; without a camera
  // that says where it looks, the request is still posted and recorded.
  GE3DPoint thePoint = gCameraShake.GetCameraPoint();
  gCameraShake.GetFocusPoint(thePoint);
  thePoint.x += UMFastCosFullFunction(theAngle) * theAmplitude;
  thePoint.y += UMFastSinFullFunction(theAngle) * theAmplitude;
  gCameraShake.PostCentre(thePoint);
  ioCalamity.mSecondLocation = thePoint;
}

int32_t KDCCEarthquake::Update(KDCalamity& ioCalamity, float inElapsed) {
  const float theSeconds = inElapsed * 0.001f;
  const float theOld = ioCalamity.mElapsedTime * 0.001f;
  const float theNewElapsed = ioCalamity.mElapsedTime + inElapsed;
  const float theDelay = ioCalamity.mFloat2;
  // Reckoned from the time before this update, so the radius is still 0 in the update in which the
  // quake arrives. With a delay of 3 s and a growth rate of 0.5, 13 s give a radius of 5.
  const float theRadius = std::clamp((theOld - theDelay) * mGrowthRate, 0.0f, mRadius);
  if (theOld + theSeconds >= theDelay && ioCalamity.mBool1 == 0) {
    const GE3DPoint& thePoint = ioCalamity.mTargetLocation;
    ioCalamity.mArea = AreaAround(thePoint, mRadius);
    ioCalamity.StartVisualEffect(mEffectIndex);
    ioCalamity.mBool1 = 1;
  }
  if (ioCalamity.mBool1 != 0) {
    ioCalamity.mInteger1 += static_cast<int32_t>(std::floor(inElapsed + 0.5f));
    const int32_t theAmount = TakeDamageSteps(ioCalamity);
    // TakeDamageSteps has removed the steps by now, so those due while the radius is 0 are
    // dropped, not saved for later.
    if (theAmount != 0 && theRadius > 0.0f) DamageBuildings(ioCalamity, theRadius, theAmount);
  }
  // This comes after the start test, which decides the set of values used, and before ShakeCamera,
  // which reads mScale.
  ComputeIntensity(ioCalamity);
  ShakeCamera(ioCalamity, theSeconds);
  const float theBase = ioCalamity.mBool1 != 0 ? mBaseIntensity : mBaseIntensityBefore;
  UpdateSound(ioCalamity, std::clamp(theBase, 0.0f, 1.0f), true);
  ioCalamity.mElapsedTime = theNewElapsed;
  // The end is strictly later than the delay plus 70 s: a delay of 3 s ends the quake in the first
  // update past 73 s.
  return theDelay + kQuakeSeconds < theNewElapsed * 0.001f ? kkdCalamityFinished : 0;
}
