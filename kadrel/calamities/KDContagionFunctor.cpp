// The contagion functors: pulses, unit sets, and what area effects, the
// one-time effects, fire, leprosy and the plague do to a unit.
#include "kadrel/calamities/KDContagionFunctor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/units/KDUnitHeadings.h"

namespace {

using namespace KDCalamityLayout;

int32_t KindInteger(const KDRecord& inRecord, uint32_t inIndex) { return inRecord.GetInt32(kKindIntegers, inIndex); }
float KindFloat(const KDRecord& inRecord, uint32_t inIndex) { return inRecord.GetFloat(kKindParameters, inIndex); }

uint32_t CalamityPlayerIndex(const KDCalamity& inCalamity) {
  return inCalamity.mPlayerNumber >= 0 ? static_cast<uint32_t>(inCalamity.mPlayerNumber) : 0u;
}

void Hurt(KDUnit& ioUnit, int32_t inAmount, KDCalamity& ioCalamity) {
  ioUnit.TakeDamage(ioCalamity.mCaster, inAmount, CalamityPlayerIndex(ioCalamity), false, false);
}

/// A part of a chain of linked units other than its first takes no fire.
bool IsNonRootChainPart(const KDUnit& inUnit) {
  return inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mTargetState.mPreviousChainPart != nullptr;
}

constexpr uint32_t kBitOnceBoosted = 21;
/// The action of a caster channelling a power, which a mana drain spares.
constexpr int32_t kActionChannel = 2017;
/// The unit effect a tree shows as it starts to grow.
constexpr int32_t kGrowthEffect = 28;

/// Turns the unit to face away from the point: the heading from the point
/// to the unit plus a half turn, within 0 .. 2 pi.
void FaceAwayFrom(KDUnit& ioUnit, const GE3DPoint& inPoint) {
  const GE3DPoint theAt = ioUnit.GetPosition();
  float theHeading = KDGetHeadingBetweenPoints(GE2DPoint{inPoint.x, inPoint.y}, GE2DPoint{theAt.x, theAt.y}) + kkdPi;
  if (theHeading >= 2.0f * kkdPi) theHeading -= 2.0f * kkdPi;
  if (theHeading < 0.0f) theHeading += 2.0f * kkdPi;
  if (KDComplexUnit* const theUnit = ioUnit.mComplexUnit; theUnit != nullptr) {
    KDOrientation theOrientation = theUnit->mOrientation;
    theOrientation.mYaw = theHeading;
    theUnit->SetOrientation(theOrientation, true);
  } else {
    ioUnit.mYaw = theHeading;
  }
}

/// The drifting clouds (types 56, 57 and 107) strike unweighed, and a kill
/// of theirs counts for their caster.
bool IsCreditedCloud(int32_t inType) { return inType == 56 || inType == 57 || inType == 107; }

/// An area's damage weighed by the attack tables as a hit of the attacking
/// class would be (the class the calamity names, else the caster's), less
/// the target's armour against it; unweighed when the weight is 0.
int32_t WeighedDamage(KDUnit& ioUnit, int32_t inAmount, const KDCalamity& inCalamity) {
  const KDUnitClass* theAttacker = nullptr;
  if (inCalamity.mClass != nullptr && inCalamity.mClass->mAttackerClassID > 0) {
    theAttacker = KDGetUnitClass(inCalamity.mClass->mAttackerClassID);
  }
  if (theAttacker == nullptr) theAttacker = inCalamity.mCaster->mUnitClass;
  if (theAttacker == nullptr || ioUnit.mUnitClass == nullptr) return inAmount;
  const float theWeight = KDAttackEffectiveness(ioUnit, theAttacker->mAttackType, theAttacker->mToHitRow);
  if (!(theWeight > 0.0f)) return inAmount;
  const float theValue = theWeight * static_cast<float>(inAmount) - KDArmourAgainst(ioUnit, theAttacker->mToHitRow);
  return static_cast<int32_t>(std::clamp(std::floor(theValue), -2.0e9f, 2.0e9f));
}

/// Pulses times the damage of a pulse; the damage is outside data, so the
/// product is held within the hit point range instead of overflowing.
/// The slowing factor of the calamity's caster's class; 1.0 (none) without
/// a caster.
float CasterSlowFactor(const KDCalamity& inCalamity) {
  const KDUnit* const theCaster = inCalamity.mCaster;
  return theCaster != nullptr && theCaster->mUnitClass != nullptr ? theCaster->mUnitClass->mSlowFactor : 1.0f;
}

int32_t PulseDamage(int32_t inPulses, int32_t inDamage) {
  const int64_t theProduct = static_cast<int64_t>(inPulses) * static_cast<int64_t>(inDamage);
  return static_cast<int32_t>(std::clamp<int64_t>(theProduct, INT32_MIN, INT32_MAX));
}

}  // namespace

void KDContagionFunctor::OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  if (ioUnit.mComplexUnit != nullptr) ioUnit.AddCalamityIcon(ioCalamity.GetType());
}

void KDContagionFunctor::OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  if (ioUnit.mComplexUnit != nullptr) ioUnit.RemoveCalamityIcon(ioCalamity.GetType());
}

void KDContagionFunctor::TakePulses(float inPeriod, float inElapsed, KDCalamity& ioCalamity) {
  ioCalamity.mDiscreteUpdateTime = inPeriod;
  ioCalamity.mTimeSinceLastUpdate += inElapsed;
  mPulses = ioCalamity.TakeDiscretePulses();
}

bool KDContagionFunctor::InUnitSet(const KDUnit& inUnit, int32_t inSet) {
  return inUnit.mUnitClass != nullptr && inSet >= 0 && inUnit.mUnitClass->IsInUnitSet(static_cast<uint32_t>(inSet));
}

void KDContagionFunctor::StartAffectedEffect(KDUnit& ioUnit, const KDCalamity& inCalamity) {
  const int32_t theEvent = KDGetCalamityAffectedEffect(inCalamity.GetType());
  if (theEvent != 0 && ioUnit.mComplexUnit != nullptr) ioUnit.StartEffect(theEvent, 0, nullptr);
}

void KDContagionFunctor::StopAffectedEffect(KDUnit& ioUnit, const KDCalamity& inCalamity) {
  const int32_t theEvent = KDGetCalamityAffectedEffect(inCalamity.GetType());
  if (theEvent != 0 && ioUnit.mComplexUnit != nullptr) ioUnit.StopEffect(theEvent);
}

int32_t KDContagionFunctor::DamageKindOf(const KDCalamityClass& inClass) { return inClass.mBlockedByImmunity != 0 ? 2 : 3; }

KDAreaEffectFunctor::KDAreaEffectFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord)
    : mDamage(KindInteger(inRecord, 1)),
      mPeriod(static_cast<float>(KindInteger(inRecord, 2))),
      mTargetUnitSet(inClass.GetTargetUnitSet()),
      mDamageKind(DamageKindOf(inClass)),
      mFixedDamage(inRecord.GetByte(kKindFlags, 0)) {}

void KDAreaEffectFunctor::CountPulses(float inElapsed, KDCalamity& ioCalamity) { TakePulses(mPeriod, inElapsed, ioCalamity); }

void KDAreaEffectFunctor::OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnInfect(ioUnit, ioCalamity);
  StartAffectedEffect(ioUnit, ioCalamity);
}

void KDAreaEffectFunctor::OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnRelease(ioUnit, ioCalamity);
  StopAffectedEffect(ioUnit, ioCalamity);
}

void KDAreaEffectFunctor::Apply(KDUnit& ioUnit, float, KDCalamity& ioCalamity) {
  if (mPulses <= 0) return;
  int32_t theAmount = PulseDamage(mPulses, mDamage);
  const bool theCloud = IsCreditedCloud(ioCalamity.GetType());
  if (mFixedDamage != 0) {
    theAmount = KDRoundHalfUp(ioUnit.GetAttackDamage() * static_cast<float>(mPulses) * static_cast<float>(mDamage));
  } else if (ioCalamity.mCaster != nullptr && !theCloud && theAmount > 0) {
    theAmount = WeighedDamage(ioUnit, theAmount, ioCalamity);
  }
  // Amounts of 1 are lost to rounding in the game's own damage scale.
  if (theAmount < 2) return;
  const bool theWasAlive = ioUnit.mHitPoints > 0;
  Hurt(ioUnit, theAmount, ioCalamity);
  // The clouds' casters are credited with what their cloud fells.
  if (theWasAlive && theCloud && ioCalamity.mCaster != nullptr) KDCreditKill(*ioCalamity.mCaster, ioUnit);
}

KDAEOneTimeFunctor::KDAEOneTimeFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord)
    : KDAreaEffectFunctor(inClass, inRecord),
      mBonusA(KindFloat(inRecord, 0)),
      mBonusB(KindFloat(inRecord, 3)),
      mPercentage(KindInteger(inRecord, 1)) {
  mFixedDamage = 0;
}

void KDAEOneTimeFunctor::OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDComplexUnit* const theUnit = ioUnit.mComplexUnit;
  if (theUnit == nullptr) return;
  KDContagionFunctor::OnInfect(ioUnit, ioCalamity);
  // A percentage of 0 would wipe the factor out for good (and its undo
  // would divide by 0): such a calamity leaves the attack factor alone.
  const float theFactor = static_cast<float>(mPercentage) * 0.01f;
  switch (ioCalamity.GetType()) {
    case 6:
    case 100: {
      int32_t theBefore = 0;
      do {
        theBefore = theUnit->mHitPoints;
        theUnit->TakeDamage(ioCalamity.mCaster, theUnit->GetMaxHitPoints(), CalamityPlayerIndex(ioCalamity), false, false);
      } while (theUnit->mHitPoints != theBefore && theUnit->mHitPoints > 0);
      break;
    }
    case 12: theUnit->mImmobilized = 1; break;
    case 14:
    case 20:
    case 21:
    case 22:
    case 89: theUnit->mCalamityCount += 1; break;
    // These modes end on their own timers, not with the calamity.
    case 34:
    case 82: theUnit->SetDamageFactorMode(true); break;
    case 68:
    case 106: theUnit->SetRamming(true); break;
    case 70: theUnit->SetStunned(true); break;
    case 41:
    case 94: {
      // Casters drained of their mana show it; a unit without mana, or one
      // already spending it on its channel, is left without the effect.
      const bool theHasMana = theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mMaxEnergy > 0;
      if (!theHasMana || theUnit->GetActionID() == kActionChannel) return;
      theUnit->mSpecialEnergy = 0;
      break;
    }
    case 43:
      // Comrades who saw the example fire faster, once however many
      // examples overlap them.
      if (theUnit->mSpurredByExample == 0) {
        theUnit->mCalamityCounterB += 1;
        theUnit->mCombatState.mReloadRate += mBonusA;
        theUnit->mSpurredByExample = 1;
      }
      break;
    case 69:
      // The first slowing takes the caster's factor; the later ones only
      // show again.
      if (theUnit->mCalamityCounterC == 0) {
        theUnit->mMoveSpeedFactorB = CasterSlowFactor(ioCalamity);
      } else {
        StopAffectedEffect(ioUnit, ioCalamity);
      }
      theUnit->mCalamityCounterC += 1;
      break;
    case 73:
      if (theUnit->mCalamityCounterC == 0) {
        if (mPercentage != 0) theUnit->mAttackFactor *= theFactor;
        theUnit->mMoveSpeedFactorB = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mSlowFactor : 1.0f;
      }
      theUnit->mCalamityCounterC += 1;
      break;
    // Every infection takes the factor and every release gives it back, so
    // that the attack always ends as it began, whatever the attack was.
    case 78: theUnit->mAttackFactor *= CasterSlowFactor(ioCalamity); break;
    case 86:
    case 98:
      if (!theUnit->TestStateBit(kBitOnceBoosted)) {
        if (mPercentage != 0) theUnit->mAttackFactor *= theFactor;
        theUnit->mMoveSpeedFactorA += mBonusB;
        theUnit->SetStateBit(kBitOnceBoosted, true);
      }
      break;
    default: break;
  }
  StartAffectedEffect(ioUnit, ioCalamity);
}

void KDAEOneTimeFunctor::OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDComplexUnit* const theUnit = ioUnit.mComplexUnit;
  if (theUnit == nullptr) return;
  KDContagionFunctor::OnRelease(ioUnit, ioCalamity);
  const float theUndo = mPercentage != 0 ? 100.0f / static_cast<float>(mPercentage) : 1.0f;
  switch (ioCalamity.GetType()) {
    case 12: theUnit->mImmobilized = 0; break;
    case 14:
    case 20:
    case 21:
    case 22:
    case 89: theUnit->mCalamityCount = std::max(0, theUnit->mCalamityCount - 1); break;
    case 43:
      if (theUnit->mSpurredByExample != 0) {
        theUnit->mCalamityCounterB -= 1;
        theUnit->mCombatState.mReloadRate -= mBonusA;
        theUnit->mSpurredByExample = 0;
      }
      break;
    case 69:
      if (theUnit->mCalamityCounterC <= 0) break;
      theUnit->mCalamityCounterC -= 1;
      if (theUnit->mCalamityCounterC == 0) theUnit->mMoveSpeedFactorB = 1.0f;
      break;
    case 73:
      // Only the last weakening to let go gives the attack back, once.
      if (theUnit->mCalamityCounterC <= 0) break;
      theUnit->mCalamityCounterC -= 1;
      if (theUnit->mCalamityCounterC == 0) {
        theUnit->mAttackFactor *= theUndo;
        theUnit->mMoveSpeedFactorB = 1.0f;
      }
      break;
    case 78:
      theUnit->mAttackFactor /= CasterSlowFactor(ioCalamity);
      break;
    case 86:
    case 98:
      if (theUnit->TestStateBit(kBitOnceBoosted)) {
        theUnit->mAttackFactor *= theUndo;
        theUnit->mMoveSpeedFactorA -= mBonusB;
        theUnit->SetStateBit(kBitOnceBoosted, false);
      }
      break;
    default: break;
  }
  StopAffectedEffect(ioUnit, ioCalamity);
}

KDFireFunctor::KDFireFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord)
    : mRadius(KDBoundedReach(KindFloat(inRecord, 0))),
      mChance(KindFloat(inRecord, 1)),
      mFirstHitPercentage(KindInteger(inRecord, 1)),
      mDamage(KindInteger(inRecord, 2)),
      mPeriod(static_cast<float>(KindInteger(inRecord, 3))),
      mTargetUnitSet(inClass.GetTargetUnitSet()),
      mDamageKind(DamageKindOf(inClass)) {}

bool KDFireFunctor::AcceptsUnit(const KDCalamity*, const KDUnit& inUnit) const { return InUnitSet(inUnit, mTargetUnitSet); }

void KDFireFunctor::CountPulses(float inElapsed, KDCalamity& ioCalamity) { TakePulses(mPeriod, inElapsed, ioCalamity); }

void KDFireFunctor::OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnInfect(ioUnit, ioCalamity);
  if (IsNonRootChainPart(ioUnit)) return;
  const int32_t theDamage =
      KDRoundHalfUp(static_cast<float>(mFirstHitPercentage) * 0.01f * static_cast<float>(ioUnit.GetMaxHitPoints()));
  Hurt(ioUnit, theDamage, ioCalamity);
  StartAffectedEffect(ioUnit, ioCalamity);
}

void KDFireFunctor::OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnRelease(ioUnit, ioCalamity);
  StopAffectedEffect(ioUnit, ioCalamity);
}

void KDFireFunctor::Apply(KDUnit& ioUnit, float, KDCalamity& ioCalamity) {
  if (mPulses <= 0 || IsNonRootChainPart(ioUnit)) return;
  Hurt(ioUnit, PulseDamage(mPulses, mDamage), ioCalamity);
}

KDLeprosyFunctor::KDLeprosyFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord)
    : KDAreaEffectFunctor(inClass, inRecord) {
  mFixedDamage = 0;
}

void KDLeprosyFunctor::Apply(KDUnit& ioUnit, float, KDCalamity& ioCalamity) {
  if (mPulses <= 0) return;
  // Leprosy never kills: it leaves at least one hit point.
  const int32_t theDamage = std::min(PulseDamage(mPulses, mDamage), ioUnit.mHitPoints - 1);
  if (theDamage > 1) Hurt(ioUnit, theDamage, ioCalamity);
}

KDPlagueFunctor::KDPlagueFunctor(const KDCalamityClass& inClass, const KDRecord& inRecord)
    : mRadius(KDBoundedReach(KindFloat(inRecord, 0))),
      mChance(KindFloat(inRecord, 1)),
      mDamage(KindInteger(inRecord, 0)),
      mPeriod(static_cast<float>(KindInteger(inRecord, 1))),
      mTargetUnitSet(inClass.GetTargetUnitSet()),
      mMostInfected(KindInteger(inRecord, 2)),
      mDamageKind(DamageKindOf(inClass)) {}

bool KDPlagueFunctor::AcceptsUnit(const KDCalamity*, const KDUnit& inUnit) const { return InUnitSet(inUnit, mTargetUnitSet); }

void KDPlagueFunctor::CountPulses(float inElapsed, KDCalamity& ioCalamity) { TakePulses(mPeriod, inElapsed, ioCalamity); }

void KDPlagueFunctor::OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnInfect(ioUnit, ioCalamity);
  if (ioUnit.mComplexUnit != nullptr) {
    StartAffectedEffect(ioUnit, ioCalamity);
  } else {
    ioUnit.StartEffect(38, 0, nullptr);
  }
}

void KDPlagueFunctor::OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnRelease(ioUnit, ioCalamity);
  StopAffectedEffect(ioUnit, ioCalamity);
  if (ioUnit.mComplexUnit == nullptr && ioUnit.mResourceAmount > 0) ioUnit.StopEffect(38);
}

void KDPlagueFunctor::Apply(KDUnit& ioUnit, float, KDCalamity& ioCalamity) {
  if (mPulses <= 0) return;
  const int32_t theAmount = PulseDamage(mPulses, mDamage);
  const bool theHolder = ioUnit.mUnitClass != nullptr && ioUnit.mUnitClass->mResourceAmount > 0;
  if (!theHolder) {
    Hurt(ioUnit, theAmount, ioCalamity);
    return;
  }
  // A herd or a crop loses its resources, and only to a power that ends.
  if (ioCalamity.mClass == nullptr || ioCalamity.mClass->mDuration == 0.0f) return;
  // The last of it falls facing away from where the plague struck.
  if (theAmount >= ioUnit.mResourceAmount) FaceAwayFrom(ioUnit, ioCalamity.mTargetLocation);
  ioUnit.TakeResources(std::min(theAmount, ioUnit.mResourceAmount));
}

bool KDContagionFunctor::CanInfect(const KDCalamity* inCalamity, const KDUnit& inUnit) const {
  if (!AcceptsUnit(inCalamity, inUnit)) return false;
  if (inUnit.mHitPoints > 0) return true;
  // A felled tree with wood left burns; a young one still growing does not.
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mResourceAmount > 0 && inUnit.mGrowthState == 0 &&
         inUnit.mResourceAmount > 0;
}

KDEcologyFunctor::KDEcologyFunctor(int32_t inGrowthPeriod, int32_t inRings)
    : mGrowthPeriod(std::max(inGrowthPeriod, 0)), mRings(std::max(inRings, 0)) {}

void KDEcologyFunctor::CountPulses(float inElapsed, KDCalamity& ioCalamity) {
  // The growth follows the calamity's elapsed time; the pulses are not used.
  TakePulses(static_cast<float>(mGrowthPeriod), inElapsed, ioCalamity);
  mPulses = 0;
}

int32_t KDEcologyFunctor::RingOf(int64_t inSquaredDistance) const {
  for (int32_t i = 1; i <= mRings; ++i) {
    if (static_cast<int64_t>(i) * i > inSquaredDistance) return i;
  }
  return std::max(mRings, 1);
}

void KDEcologyFunctor::OnRelease(KDUnit& ioUnit, KDCalamity&) {
  if (ioUnit.mHitPoints > 0 && ioUnit.mResourceAmount > 0) ioUnit.mGrowthState = 0;
}

void KDEcologyFunctor::Apply(KDUnit& ioUnit, float inElapsed, KDCalamity& ioCalamity) {
  if (ioUnit.mGrowthState == 1) {
    // The rings count from the forest's centre, the tile of the target point.
    const U2DPoint theCentre = KDCalamityTileOf(ioCalamity.mTargetLocation);
    const int64_t theDx = static_cast<int64_t>(ioUnit.mTileX) - theCentre.mX;
    const int64_t theDy = static_cast<int64_t>(ioUnit.mTileY) - theCentre.mY;
    const int32_t theRing = std::min(RingOf(theDx * theDx + theDy * theDy) - 1, std::max(mRings - 1, 0));
    const float theDelay = 0.5f * static_cast<float>(theRing) * static_cast<float>(mGrowthPeriod);
    if (!(theDelay < ioCalamity.mElapsedTime)) return;
    ioUnit.mGrowthState = 2;
    ioUnit.mGrowthPeriod = mGrowthPeriod;
    ioUnit.mGrowthTimeLeft = mGrowthPeriod;
    ioUnit.mResourceAmount = 1;
    // The tree now holds wood: its player hears of the change.
    if (KDPlayer* const theOwner = ioUnit.GetOwner(); theOwner != nullptr) theOwner->NotifyUnitChanged(&ioUnit);
    KDStartCalamityUnitEffect(&ioUnit, kGrowthEffect);
    return;
  }
  if (ioUnit.mGrowthState != 2) return;
  // The tree's growth runs down with the game time the forest is held.
  const auto theStep = static_cast<int32_t>(std::clamp(inElapsed, 0.0f, 1.0e9f));
  ioUnit.mGrowthTimeLeft = std::max(ioUnit.mGrowthTimeLeft - theStep, 0);
  const int32_t theFull = ioUnit.mUnitClass != nullptr ? ioUnit.mUnitClass->mResourceAmount : 0;
  if (ioUnit.mGrowthTimeLeft == 0 || ioUnit.mGrowthPeriod <= 0) {
    ioUnit.mGrowthState = 0;
    ioUnit.mResourceAmount = theFull;
    return;
  }
  const float theShare =
      1.0f - static_cast<float>(ioUnit.mGrowthTimeLeft) / static_cast<float>(ioUnit.mGrowthPeriod);
  ioUnit.mResourceAmount = std::max(static_cast<int32_t>(std::floor(theShare * static_cast<float>(theFull))), 1);
}

void KDPlayerEffectFunctor::OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnInfect(ioUnit, ioCalamity);
  // The command panel shows the embargo overlay from the held units.
  KDPostRefreshGameStatus();
}

void KDPlayerEffectFunctor::OnRelease(KDUnit& ioUnit, KDCalamity& ioCalamity) {
  KDContagionFunctor::OnRelease(ioUnit, ioCalamity);
  // The command panel shows the embargo overlay from the held units.
  KDPostRefreshGameStatus();
}
