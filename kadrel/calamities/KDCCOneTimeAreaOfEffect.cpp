// The one-time area of effect: record fields, the start, the update with
// its single apply, the finish, the radii and the target tests.
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"

#include <algorithm>
#include <cmath>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "engine/um/UMFastMath.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"

namespace {

using namespace KDCalamityLayout;

// The array is taken by reference so that N is deduced, and the type lists below can grow without
// a count to maintain.
template <size_t N>
bool IsOneOf(int32_t inType, const int32_t (&inTypes)[N]) {
  return std::find(std::begin(inTypes), std::end(inTypes), inType) != std::end(inTypes);
}

/// The caster's state bit that marks a speed ramp in progress.
constexpr uint32_t kSpeedRampBit = 6;
/// The unit effect event of a type-43 strike.
constexpr int32_t kStrikeEffect = 45;

}  // namespace

void KDCCOneTimeAreaOfEffect::ReadAreaFields(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mSound = KDCalamityRecordSound(inRecord, 0);
  mVisualEffect = KDCalamityRecordEffect(inRecord);
  // For type 82 this value is also the greatest distance to the target, see IsValidTargetTile.
  mShotValue = inRecord.GetFloat(kKindParameters, 0);
  mRecordValue104 = inRecord.GetInt32(kKindParameters, 1);
  mRadius = KDBoundedReach(inRecord.GetFloat(kKindParameters, 2));
  mRecordValue112 = inRecord.GetInt32(kKindParameters, 3);
  mRecordValue184 = inRecord.GetInt32(kKindIntegers, 1);
  mSquareHalfSize = KDBoundedTiles(inRecord.GetInt32(kKindIntegers, 0));
  mBombClass = inRecord.GetInt32(kUnitClass);
}

void KDCCOneTimeAreaOfEffect::InitFromDatabaseRecord(const KDRecord& inRecord) {
  ReadAreaFields(inRecord);
  // The functor is built after the area fields are read but before the delay, threshold and unit
  // flags below are set, so its constructor can't count on those.
  mFunctor = std::make_unique<KDAEOneTimeFunctor>(*this, inRecord);
  // Type 65 applies after a quarter of its duration, rounded down: 10000 ms gives 2500. The other
  // types apply at their first update. mDuration must already be loaded.
  mApplyDelay = mType == 65 ? static_cast<int32_t>(std::floor(mDuration * 0.25f)) : 0;
  mStartThreshold = 0;
  constexpr int32_t kCounted[] = {14, 20, 21, 22, 89};
  mAffectedUnitFlags = IsOneOf(mType, kCounted) ? 64 : (mType == 68 || mType == 106) ? 512 : 0;
}

void KDCCOneTimeAreaOfEffect::PrepareCalamity(KDCalamity& ioCalamity) {
  ioCalamity.mBool1 = 0;
  ioCalamity.mBool2 = 0;
  // -1 stands for no helper, as in the result of KDCreateCalamityHelper.
  ioCalamity.mInteger1 = -1;
}

bool KDCCOneTimeAreaOfEffect::Start(KDCalamity& ioCalamity) {
  ioCalamity.mInteger1 = KDCreateCalamityHelper(mFunctor.get(), ioCalamity, nullptr);
  bool theSuccess = true;
  // Without a helper the start still succeeds, but the type's own start, the sound and the visual
  // effect are all skipped.
  if (ioCalamity.mInteger1 != -1) {
    GE3DPoint thePoint = ioCalamity.mTargetLocation;
    bool theSkipSound = false;
    // thePoint goes in as the target location and may come back moved, so the sound has to start
    // after this call.
    theSuccess = StartByType(ioCalamity, thePoint, theSkipSound);
    // The visual effect depends on the sound call's result: when that returns false, no effect is
    // started.
    if (theSuccess && !theSkipSound && KDStartCalamitySoundAt(ioCalamity, mSound, thePoint)) {
      ioCalamity.StartVisualEffect(mVisualEffect);
    }
  }
  ioCalamity.mInteger2 = mRecordValue184;
  return theSuccess;
}

bool KDCCOneTimeAreaOfEffect::StartByType(KDCalamity& ioCalamity, GE3DPoint& ioPoint, bool& outSkipSound) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  KDUnit* const theTarget = ioCalamity.mTargetUnit;
  switch (mType) {
    case 6:
    case 68:
    case 106:
      // An event of 0 means that the type has no cast effect. A missing event or target doesn't
      // refuse the cast.
      if (const int32_t theEvent = KDGetCalamityCastEffect(mType); theTarget != nullptr && theEvent != 0) {
        theTarget->StartEffect(theEvent, 0, nullptr);
      }
      return true;
    case 40: {
      std::vector<U2DPoint> theTiles;
      CollectAreaTiles(ioCalamity, theTiles);
      // The sound is moved to the last collected tile, slightly above the ground. With no tiles it
      // stays at the target location.
      if (!theTiles.empty()) {
        const auto theX = static_cast<float>(theTiles.back().mX);
        const auto theY = static_cast<float>(theTiles.back().mY);
        ioPoint = GE3DPoint{theX, theY, KDCalamityGroundHeight(theX, theY) + 0.05f};
      }
      return true;
    }
    case 41:
    case 94:
    case 98:
    case 77:
    case 91: {
      // Types 77 and 91 are heard only where the calamity's player is the local one; the other
      // three types play for everyone. The visual effect is started in both cases.
      const bool theHeard = (mType != 77 && mType != 91) || (KDCalamityPlayer(ioCalamity) != nullptr &&
                                                              KDCalamityPlayer(ioCalamity)->IsLocalPlayer());
      if (mSound != nullptr && theHeard) mSound->PlayOneShotDefault();
      ioCalamity.StartVisualEffect(mVisualEffect);
      // Sound and effect have been started here, so Start must not start them a second time.
      outSkipSound = true;
      return true;
    }
    case 43: return StrikeTarget(ioCalamity);
    case 58:
    case 81:
    case 83:
    case 103: return theCaster != nullptr && FireBarrage(ioCalamity, *theCaster);
    case 79: return theCaster != nullptr && FireVolley(ioCalamity, *theCaster);
    case 65:
      if (theCaster == nullptr) return false;
      // Finish clears this bit again; the two must stay paired for type 65.
      theCaster->SetStateBit(kSpeedRampBit, true);
      return true;
    case 69: return theCaster != nullptr;
    case 100: return DropBomb(ioCalamity, ioPoint);
    default: return true;
  }
}

bool KDCCOneTimeAreaOfEffect::StrikeTarget(KDCalamity& ioCalamity) {
  KDUnit* const theTarget = ioCalamity.mTargetUnit;
  // The tests come before the effect and the damage, so a refused strike leaves the target
  // untouched.
  if (theTarget == nullptr || !IsTargetable(*theTarget) || theTarget->mUnitClass == nullptr ||
      !theTarget->mUnitClass->IsInUnitSet(static_cast<uint32_t>(std::max(0, mTargetUnitSet)))) {
    return false;
  }
  theTarget->StartEffect(kStrikeEffect, 0, nullptr);
  // A unit that takes no damage (or a state that spares it) keeps its hit
  // points: the strike ends when they stop falling, not only at 0.
  int32_t theBefore = 0;
  do {
    theBefore = theTarget->mHitPoints;
    // Ten times the present hit points are asked for each round, so that reduced damage still
    // kills. If only a twentieth got through, 100 points would fall to 50, then 25, and so on
    // down.
    theTarget->TakeDamage(ioCalamity.mCaster, 10 * theTarget->mHitPoints, 0, true, false);
  } while (theTarget->mHitPoints > 0 && theTarget->mHitPoints != theBefore);
  return true;
}

int32_t KDCCOneTimeAreaOfEffect::Update(KDCalamity& ioCalamity, float inElapsed) {
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, ioCalamity.mInteger1);
  UpdateSound(ioCalamity, -1.0f, true);
  if (ioCalamity.mElapsedTime >= static_cast<float>(mStartThreshold)) ioCalamity.mBool1 = 1;
  if (ioCalamity.mBool2 == 0 && ioCalamity.mElapsedTime >= static_cast<float>(mApplyDelay)) {
    const KDUnit* const theBomb = ioCalamity.mTargetUnit;
    // Type 100 applies only once its target unit is there and has no hit points left. Until then
    // mBool2 stays 0 and the test is repeated at each update; if the power ends first, nothing is
    // applied.
    if (mType != 100 || (theBomb != nullptr && theBomb->mHitPoints <= 0)) {
      // Set before the call, so the area is applied at most once.
      ioCalamity.mBool2 = 1;
      ApplyArea(ioCalamity);
    }
  }
  // The ramp begins in the same update as the apply and then runs at every later one.
  if (ioCalamity.mBool2 != 0 && mType == 65) RampSpeed(ioCalamity);
  return theStatus;
}

void KDCCOneTimeAreaOfEffect::RampSpeed(KDCalamity& ioCalamity) const {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (theCaster == nullptr) return;
  // A power of no duration has run its whole course at once (the share
  // would otherwise be 0 / 0).
  const float theShare = mDuration > 0.0f ? ioCalamity.mElapsedTime / mDuration : 1.0f;
  const float theHalfPi = 1.5707964f;
  // cos(pi/2 - x) is sin(x), so the ramp rises quickly at first and flattens towards 1. A share of
  // 0.25 gives about 0.38, a share of 1 gives 1.
  const float theRamp = UMFastCosFullFunction(theHalfPi - theShare * theHalfPi);
  // Only the change since the last update is added, and mFloat1 remembers this power's part. Going
  // from a share of 0.25 to 0.5 moves the part from about 0.19 to 0.35 and adds 0.16. Changes made
  // to the factor by others are kept.
  theCaster->mMoveSpeedFactorA += theRamp * 0.5f - ioCalamity.mFloat1;
  ioCalamity.mFloat1 = theRamp * 0.5f;
}

void KDCCOneTimeAreaOfEffect::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  ioCalamity.RemoveVisualEffect(true);
  if (mType == 65) {
    if (KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity); theCaster != nullptr) {
      // Takes back exactly the part that RampSpeed added. mFloat1 is then zeroed, so a repeated
      // Finish subtracts nothing.
      theCaster->mMoveSpeedFactorA -= ioCalamity.mFloat1;
      theCaster->SetStateBit(kSpeedRampBit, false);
    }
    ioCalamity.mFloat1 = 0.0f;
  }
  // What the effect did to the units it caught (a hold, a spur, a weaker
  // attack, a boost) lasts only as long as the effect.
  if (KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1); theHelper != nullptr) {
    theHelper->ReleaseAll(true);
  }
  // The helper can only be destroyed after ReleaseAll, which needs it to reach the units it
  // caught.
  KDDestroyCalamityHelper(ioCalamity.mInteger1);
}

// The result depends on the type. With mSquareHalfSize 2 and mRadius 3, the kSquares types give 6,
// types 86 and 98 give 4, the kDoubled types give 6, and the rest take the square's corner
// distance or mRadius, whichever is larger.
float KDCCOneTimeAreaOfEffect::GetAreaRadius() const {
  const auto theHalf = static_cast<float>(mSquareHalfSize);
  constexpr int32_t kSquares[] = {40, 41, 79, 94};
  constexpr int32_t kDoubled[] = {6, 58, 81, 83, 100, 103};
  if (IsOneOf(mType, kSquares)) return theHalf * 2.0f + 2.0f;
  if (mType == 86 || mType == 98) return theHalf * 2.0f;
  if (IsOneOf(mType, kDoubled)) return mRadius * 2.0f;
  if (mSquareHalfSize == 0) return mRadius;
  // The half tile reaches from the centre of the outer tile to its edge. A half size of 2 gives a
  // corner at 2.5 and a distance of about 3.54.
  const float theCorner = theHalf + 0.5f;
  return std::max(std::sqrt(2.0f * theCorner * theCorner), mRadius);
}

// Only type 53 answers for single units, and only while its helper lists the unit as infected;
// without a helper the answer is false.
bool KDCCOneTimeAreaOfEffect::AffectsUnit(const KDCalamity& inCalamity, const KDUnit& inUnit) const {
  if (mType != 53) return false;
  const KDContagionHelper* const theHelper = KDFindCalamityHelper(inCalamity.mInteger1);
  return theHelper != nullptr && theHelper->IsInfected(&inUnit);
}

bool KDCCOneTimeAreaOfEffect::UsesTargetRelation() const {
  constexpr int32_t kTypes[] = {2, 6, 12, 34, 43, 77, 82, 91, 100};
  return IsOneOf(mType, kTypes);
}

bool KDCCOneTimeAreaOfEffect::IsTargetable(const KDUnit& inUnit) const {
  // The negative set is ruled out before the cast to unsigned. The attack test gets no attacker,
  // so it judges the target's class alone.
  return inUnit.mUnitClass != nullptr && mTargetUnitSet >= 0 &&
         inUnit.mUnitClass->IsInUnitSet(static_cast<uint32_t>(mTargetUnitSet)) &&
         KDCanAttackUnit(nullptr, inUnit.mUnitClass);
}

bool KDCCOneTimeAreaOfEffect::IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX,
                                                int32_t inTileY) {
  const bool theAlive = inTarget != nullptr && inTarget->mHitPoints > 0;
  // theAttackable implies a target that is present and alive, which lets the cases below use
  // inTarget without a null test of their own.
  const bool theAttackable = theAlive && IsTargetable(*inTarget);
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
  switch (mType) {
    case 2:
      // An empty tile is accepted; only a target whose class moves in the air is refused.
      return inTarget == nullptr || inTarget->mUnitClass == nullptr ||
             (inTarget->mUnitClass->mMovementDomain & kkdmdAir) == 0;
    case 6:
    case 12:
    case 34:
    case 100: return theAttackable;
    case 43:
      // The target must share the caster's owner but not be the caster itself.
      return theAttackable && inCaster != nullptr && inCaster != inTarget->mComplexUnit &&
             inCaster->GetOwner() == inTarget->GetOwner();
    case 58:
    // A living target is accepted whatever the terrain. Without one the tile must exist and not be
    // water.
    case 103: return theAlive || (theTile != nullptr && theTile->GetTerrainType() != kRTSTerrainWater);
    case 77:
    case 91: {
      const auto InSet = [this](const KDUnit* inUnit) {
        return inUnit != nullptr && inUnit->mUnitClass != nullptr && mTargetUnitSet >= 0 &&
               inUnit->mUnitClass->IsInUnitSet(static_cast<uint32_t>(mTargetUnitSet));
      };
      // The given target is tried first, and the tile's units are collected only if it fails. One
      // unit of the set is enough; hit points are not looked at.
      if (InSet(inTarget)) return true;
      std::vector<KDUnit*> theUnits;
      KDCollectUnitsOnTile(inTileX, inTileY, theUnits, true);
      return std::any_of(theUnits.begin(), theUnits.end(), InSet);
    }
    case 82: {
      if (!theAttackable || inCaster == nullptr) return false;
      const GE2DPoint theFrom = inCaster->GetPosition2D();
      const GE2DPoint theTo = inTarget->GetPosition2D();
      const float dx = theTo.x - theFrom.x;
      const float dy = theTo.y - theFrom.y;
      // Squares are compared to save the root, and the limit itself is still in range: with a
      // limit of 10, offsets of 6 and 8 give 100 <= 100.
      return dx * dx + dy * dy <= mShotValue * mShotValue;
    }
    case 83: {
      if (inCaster == nullptr) return false;
      const GE2DPoint theFrom = inCaster->GetPosition2D();
      const float dx = static_cast<float>(inTileX) - theFrom.x;
      const float dy = static_cast<float>(inTileY) - theFrom.y;
      // Unlike type 82, this measures to the tile's coordinates against the cast range, so no
      // target unit is needed.
      return dx * dx + dy * dy <= mCastRange * mCastRange;
    }
    default:
      return gWorld.mMap != nullptr &&
             gWorld.mMap->IsAreaInsideMap(inTileX, inTileY, static_cast<float>((mSquareHalfSize + 1) / 2));
  }
}

void KDCCOneTimeAreaOfEffect::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  // Each acquire here is matched by the release in RemoveMediaReference, so both must name the
  // same sounds.
  KDAcquireCalamitySounds({mSound});
}

void KDCCOneTimeAreaOfEffect::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound});
}
