// The complex unit's modes: the timed ones that its own zones end
// (immobilised, stunned, ramming, speed boost, damage factor, recovery,
// timed and limited life) and those switched by orders, powers and
// scenarios (disabled, sweat shop, super siege, blinded, promotion, size).
// Simulation thread, world lock held.
#include <algorithm>
#include <bit>
#include <cmath>

#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"

namespace kdcumodes {
constexpr int32_t kEffectImmobilized = 49;
constexpr int32_t kEffectSuperSiege = 53;
constexpr int32_t kEffectRankPromoted = 90;
constexpr int32_t kEffectSweatShop = 94;
constexpr int32_t kEffectSpeedMultiplier = 137;
constexpr uint32_t kBitTimedLifeEnded = 25;
constexpr uint32_t kBitRecovering = 18;
constexpr uint32_t kBitForceControl = 12;
constexpr int32_t kAbilityKeepsLife = 30;
constexpr int32_t kPowerDamageFactor = 68;
constexpr int32_t kPowerPromotion = 63;
constexpr uint32_t kCivFlagPromotion = 25;
// Counted in tiles outward from each edge of the disabled unit's footprint, not from its centre.
constexpr int32_t kDisabledGiveUpRange = 12;
constexpr int32_t kPhysicsActionStunned = 3;
constexpr int32_t kModesAirplaneKind = 3;

/// The damage factor of power 68 (1 without its record).
float DamageFactorOfPower() {
  KDCivPowerRecord thePower;
  return gCivPowersManager.GetPowerInfo(kPowerDamageFactor, thePower) ? thePower.mValue : 1.0f;
}
}  // namespace kdcumodes

// Each timed mode of this unit starts here, and EndTimedMode undoes it by the same kind number.
// The zone is offered to the unit first, because AddZone is told whether the unit accepted it;
// while a saved game is loading that flag is false in any case. A unit without an owner makes its
// zone for player 0.
void KDComplexUnit::StartTimedZone(int32_t inKind, int32_t inValue) {
  KDPlayer* const theOwner = GetOwner();
  KDZoneBase* const theZone =
      gZoneManager.CreateUnitSetZone(inKind, this, theOwner != nullptr ? static_cast<int32_t>(theOwner->GetNumber()) : 0,
                                     false, inValue);
  if (theZone == nullptr) return;
  const bool theAccepted = AddGeneratedZone(theZone);
  gZoneManager.AddZone(theZone, theAccepted && !gWorld.mLoadingSavedGame);
  // Gives up the reference held here, so theZone must not be used after this line.
  theZone->Dereference();
}

void KDStartTimedLife(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  inUnit->StartTimedZone(KDZoneManager::kKindTimedLife, 0);
  // mIsDisabled stays as it was, so the next SetDisabled(false) works mCanAct out afresh.
  // EndTimedMode makes that call when the timed life ends.
  inUnit->mCanAct = 0;
}

// The idle action is handed to the owner as a state change and is not set on the unit here. A unit
// without an owner gets none.
void KDComplexUnit::RecordIdleStateChange(KDComplexUnit& ioUnit) {
  if (KDPlayer* const theOwner = ioUnit.GetOwner(); theOwner != nullptr) {
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, &ioUnit, kkdaidIdle));
  }
}

// The duration is read only when switching on. Switching off clears the flag and stops the effect
// but removes no zone, which suits the call from EndTimedMode, where the zone is what ends the
// mode.
void KDComplexUnit::SetImmobilized(bool inOn, int32_t inDuration) {
  mImmobilized = inOn ? 1 : 0;
  if (!inOn) {
    StopEffect(kdcumodes::kEffectImmobilized);
    return;
  }
  StartEffect(kdcumodes::kEffectImmobilized, mGraphicsFrame);
  StartTimedZone(KDZoneManager::kKindImmobilized, inDuration);
  RecordIdleStateChange(*this);
}

// Switching off only clears the flag. Switching on replaces a running stun, drops the current goal
// step and puts the unit to idle before the class dispatches, so the dispatch acts on the idle
// action.
void KDComplexUnit::SetStunned(bool inOn) {
  if (inOn) {
    if (mStunned != 0) {
      // One stun at a time: the newest stun zone makes way for the new one.
      const auto theOld = std::find_if(mGeneratedZones.rbegin(), mGeneratedZones.rend(), [](const KDZoneBase* inZone) {
        return inZone->GetKind() == KDZoneManager::kKindStun;
      });
      if (theOld != mGeneratedZones.rend()) RemoveGeneratedZone(*theOld, true, true, true);
    }
    StartTimedZone(KDZoneManager::kKindStun, 0);
    AdvanceGoal(0);
    mPhysicsAction = kdcumodes::kPhysicsActionStunned;
    SetAction(kkdaidIdle);
    if (mUnitClass != nullptr) mUnitClass->DispatchAction(this);
  }
  // Written last on purpose of order: whatever removing the old stun zone does to the flag, a unit
  // stunned anew ends with 1.
  mStunned = inOn ? 1 : 0;
}

void KDComplexUnit::SetRamming(bool inOn) {
  mRamming = inOn ? 1 : 0;
  if (inOn) StartTimedZone(KDZoneManager::kKindRamming, 0);
}

void KDComplexUnit::SetSpeedBoost(bool inOn) {
  if (!inOn) {
    mSpeedBoost = 0;
    return;
  }
  const int32_t theCost = mUnitClass != nullptr ? mUnitClass->mContainerValues.mSpecialAbility.mCost : 0;
  // Too little energy leaves the boost flag, the zones and the energy untouched, and the caller is
  // not told.
  if (mSpecialEnergy < theCost) return;
  mSpeedBoost = 1;
  // The boost lasts by the energy the unit had before paying for it.
  StartTimedZone(KDZoneManager::kKindSpeedBoost, 0);
  // With 50 energy and a cost of 30, the zone above is created while the unit still has 50, and 20
  // remain after this line.
  mSpecialEnergy -= theCost;
}

void KDComplexUnit::SetDamageFactorMode(bool inOn) {
  mDamageFactorMode = inOn ? 1 : 0;
  if (inOn) StartTimedZone(KDZoneManager::kKindDamageFactor, 0);
}

// Both percentages are taken from the original damage, so they add up instead of compounding, and
// several reductions or increases count once. For 100 damage with both active: 100 - 10 + 60 =
// 150. The mode's factor then applies to that sum, so a factor of 0.5 gives 75. Adding 0.5 before
// the floor rounds to the nearest whole number.
int32_t KDComplexUnit::AdjustIncomingDamage(int32_t inDamage) const {
  const float theDamage = static_cast<float>(inDamage);
  int32_t theResult = inDamage;
  if (mDamageReductionCount > 0) theResult -= static_cast<int32_t>(std::floor(0.1f * theDamage + 0.5f));
  if (mDamageIncreaseCount > 0) theResult += static_cast<int32_t>(std::floor(0.6f * theDamage + 0.5f));
  if (mDamageFactorMode != 0) {
    theResult = static_cast<int32_t>(std::floor(static_cast<float>(theResult) * kdcumodes::DamageFactorOfPower() + 0.5f));
  }
  return theResult;
}

void KDComplexUnit::StartRecoveryPause() {
  StartTimedZone(KDZoneManager::kKindRecovery, 0);
  // EndTimedMode clears this bit when the recovery zone ends, after it has restored mCanAct
  // through SetDisabled.
  SetStateBit(kdcumodes::kBitRecovering, true);
  mCanAct = 0;
}

// The airport and attacker work runs only when the value really changes, but mCanAct is worked out
// on every call. Callers rely on this: SetDisabled(false) on a unit that was never disabled still
// gives it back the ability to act.
void KDComplexUnit::SetDisabled(bool inOn) {
  using namespace kdcumodes;
  const uint8_t theValue = inOn ? 1 : 0;
  if (theValue != mIsDisabled) {
    mIsDisabled = theValue;
    // A disabled airport takes no traffic: its control lets it go (even off
    // the map) and sends its incoming aircraft elsewhere. A finished living
    // one joins again when enabled.
    KDPlayer* const theOwner = GetOwner();
    KDAirTrafficControl* const theControl =
        theOwner != nullptr && mUnitClass != nullptr && mUnitClass->mKind != kModesAirplaneKind
            ? theOwner->GetAirTrafficControl(mUnitClass->mContainerValues.mAirTrafficIndex)
            : nullptr;
    if (theControl != nullptr && inOn) {
      theControl->RemoveAirport(this);
    } else if (theControl != nullptr && mIsComplete != 0 && mHitPoints > 0) {
      theControl->AddAirport(this);
    }
    if (inOn && mTile != nullptr) SendAttackersAway();
  }
  // Enabling is not enough while the force control bit is set: such a unit stays unable to act
  // until this is worked out again with the bit clear.
  mCanAct = (mIsDisabled == 0 && !TestStateBit(kBitForceControl)) ? 1 : 0;
}

// Sends the owners of nearby attackers an idle state change. The box runs from the footprint's
// edges: a unit of size 4 at x 20 covers 20 to 23, so the box spans 8 to 35.
void KDComplexUnit::SendAttackersAway() {
  using namespace kdcumodes;
  const int32_t theSize = std::max(GetFootprintSize(), 1);
  const int32_t theLowX = mTileX - kDisabledGiveUpRange;
  const int32_t theLowY = mTileY - kDisabledGiveUpRange;
  const int32_t theHighX = mTileX + theSize - 1 + kDisabledGiveUpRange;
  const int32_t theHighY = mTileY + theSize - 1 + kDisabledGiveUpRange;
  std::vector<KDUnit*> theUnits;
  // A coarse gathering around the corner tile. The footprint size is added to the reach because
  // the far edge lies that much further from the corner; the exact test follows below.
  KDCollectUnitsInSquare(static_cast<float>(mTileX), static_cast<float>(mTileY),
                         static_cast<float>(kDisabledGiveUpRange + theSize), theUnits);
  for (KDUnit* theUnit : theUnits) {
    KDComplexUnit* const theOther = KDComplexOf(theUnit);
    if (theOther == nullptr || theOther == this || theOther->mHitPoints <= 0) continue;
    const int32_t theOtherSize = std::max(theOther->GetFootprintSize(), 1);
    // Footprints are compared, not corner tiles. With a low edge of 8, a unit of size 2 at x 7
    // covers 7 and 8 and still counts as inside.
    if (theOther->mTileX + theOtherSize - 1 < theLowX || theOther->mTileX > theHighX ||
        theOther->mTileY + theOtherSize - 1 < theLowY || theOther->mTileY > theHighY) {
      continue;
    }
    const KDUnitGoal* const theGoal = theOther->mPrimaryGoal;
    // Only the primary goal is looked at, so a unit attacking something else, or holding another
    // kind of goal, is left alone.
    if (theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit && theGoal->GetTargetUnit() == this) {
      RecordIdleStateChange(*theOther);
    }
  }
}

void KDComplexUnit::ActivateUnit() {
  // No class is kept from deletion by its record yet.
  mIsDeletable = 1;
  SetDisabled(false);
  mAcceptsOrders = 1;
  if (mUnitClass != nullptr) mUnitClass->OnUnitActivated(this);
}

// The goal and the class's stop are handled while the unit is still enabled; only then does
// SetDisabled take it out of air traffic and send its attackers away.
void KDComplexUnit::DeactivateUnit() {
  AdvanceGoal(0);
  if (mUnitClass != nullptr) mUnitClass->StopUnit(this);
  mIsDeletable = 0;
  SetDisabled(true);
  mAcceptsOrders = 0;
}

// Looks at states the other unit has and this one lacks: with 5 there and 1 here, only bit 4 is
// offered, which asks for calamity 10. outBits gathers every bit this unit can cast the cure for,
// while the result is the answer for the highest offered bit that has a cure. Without a class both
// stay empty.
bool KDComplexUnit::CollectCurableStates(const KDComplexUnit& inOther, int32_t& outBits) const {
  struct Cure {
    int32_t mBit;
    int32_t mCalamity;
  };
  constexpr Cure kCures[] = {{1, 7}, {4, 10}, {8, 17}, {16, 19}, {128, 23}, {512, 68}};
  outBits = 0;
  bool theLast = false;
  const int32_t theOffered = inOther.mCalamityStates & ~mCalamityStates;
  // The shift goes through unsigned so that the top bit drops out and leaves 0, which ends the
  // loop after all 32 bits.
  for (int32_t theBit = 1; theBit != 0 && mUnitClass != nullptr; theBit = static_cast<int32_t>(static_cast<uint32_t>(theBit) << 1)) {
    if ((theOffered & theBit) == 0) continue;
    const auto theCure = std::find_if(std::begin(kCures), std::end(kCures), [theBit](const Cure& inCure) { return inCure.mBit == theBit; });
    if (theCure == std::end(kCures)) continue;
    theLast = mUnitClass->CanCastCalamity(this, theCure->mCalamity);
    if (theLast) outBits |= theBit;
  }
  return theLast;
}

void KDComplexUnit::ToggleSweatShop() {
  if (mSweatShop != 0) {
    mSweatShop = 0;
    StopEffect(kdcumodes::kEffectSweatShop);
  } else {
    mSweatShop = 1;
    StartEffect(kdcumodes::kEffectSweatShop, mGraphicsFrame);
  }
}

// Visibility is taken away under the old mode and added back under the new one. The flag must
// change between the two calls, or the removal would not match what was added before.
void KDComplexUnit::ToggleSuperSiege() {
  RemoveVisibilityHere();
  if (mSuperSiege != 0) {
    mSuperSiege = 0;
    StopEffect(kdcumodes::kEffectSuperSiege);
    KDPlayer* const theOwner = GetOwner();
    const KDUnitGoal* const theGoal = mCurrentGoal;
    if (theGoal != nullptr && theGoal->mGoalType == kkdugtAttackGround && theOwner != nullptr) {
      GE3DPoint thePoint;
      theGoal->GetTargetPoint(thePoint);
      const int32_t theX = KDRoundHalfUp(thePoint.x);
      const int32_t theY = KDRoundHalfUp(thePoint.y);
      const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(theX, theY) : nullptr;
      // A count of 2 or more: the owner sees the tile now.
      if (theTile != nullptr && theTile->GetPlayerValue(theOwner->GetNumber()) < 2) {
        SetAction(kkdaidIdle);
        if (mUnitClass != nullptr) mUnitClass->DispatchAction(this);
      }
    }
  } else {
    mSuperSiege = 1;
    StartEffect(kdcumodes::kEffectSuperSiege, mGraphicsFrame);
  }
  AddVisibilityHere();
}

void KDComplexUnit::SetBlinded(bool inOn) {
  // As in ToggleSuperSiege, the flag changes between removing and adding visibility so that both
  // sides match.
  RemoveVisibilityHere();
  mBlinded = inOn ? 1 : 0;
  AddVisibilityHere();
  if (!inOn) {
    mIsTinted = 0;
    return;
  }
  mIsTinted = 1;
  // Only the colour is replaced; the alpha the unit already had is kept.
  mTintColor = GEColor{0.3f, 0.3f, 0.3f, mTintColor.mAlpha};
  // The cry of a blinded citizen is a sound only, which the sound manager
  // plays; it changes nothing in the game.
}

void KDComplexUnit::SetExperience(uint16_t inCount) {
  mExperience = inCount;
  KDPlayer* const theOwner = GetOwner();
  if (mClassUpgrade == nullptr || mClassUpgrade->mSpecialFactor == 1.0f) return;
  // Each call that gets this far raises the rank by one, whatever count was passed in.
  if (theOwner != nullptr && theOwner->TestCivFlag(kdcumodes::kCivFlagPromotion)) Promote(static_cast<uint16_t>(mRank + 1));
}

// The rank is stored even when no reward follows. The reward needs the power's record and a level
// of at least mAmountA, and mPromoted lets it happen once.
void KDComplexUnit::Promote(uint16_t inLevel) {
  if (mHitPoints <= 0) return;
  KDCivPowerRecord thePower;
  const bool theHasPower = gCivPowersManager.GetPowerInfo(kdcumodes::kPowerPromotion, thePower);
  mRank = inLevel;
  if (!theHasPower || mPromoted != 0 || inLevel < thePower.mAmountA) return;
  StartEffect(kdcumodes::kEffectRankPromoted, mGraphicsFrame);
  const float theFactor = mClassUpgrade != nullptr ? mClassUpgrade->mSpecialFactor : 1.0f;
  // Only the part above the normal maximum is added: a maximum of 200 and a factor of 1.5 give 100
  // more hit points. The cast drops fractions.
  const int32_t theGain = static_cast<int32_t>(static_cast<float>(GetMaxHitPoints()) * (theFactor - 1.0f));
  SetHitPoints(mHitPoints + theGain, false);
  // The record keeps this scale as the raw bits of a float. Zero bits mean no scale is given, and
  // 1 is used so the model does not shrink to nothing.
  mModelScale *= thePower.mKept[0] != 0 ? std::bit_cast<float>(thePower.mKept[0]) : 1.0f;
  mPromoted = 1;
}

// Size and rate are always derived from the class, so repeated calls do not compound. A factor of
// 0.5 turns scale 1.0 into 0.5 and rate 0.6 into 0.3, while factors above 1 give the plain class
// values. Setting 1 over 1 returns early and leaves a scale changed by Promote alone.
void KDComplexUnit::SetPaceFactor(float inFactor) {
  if (inFactor == 1.0f && mPaceFactor == 1.0f) return;
  mPaceFactor = inFactor;
  const float theScale = mUnitClass != nullptr ? mUnitClass->GetModelScale() : 1.0f;
  const float theRadius = mUnitClass != nullptr ? mUnitClass->GetScaledRate(false) : 0.0f;
  if (inFactor >= 1.0f) {
    mModelScale = theScale;
    mCachedRate = theRadius;
    return;
  }
  mModelScale = theScale * inFactor;
  // The floor keeps a tiny factor from bringing the rate near zero: 0.4 at a factor of 0.1 would
  // be 0.04 and becomes 0.05. A class rate of 0 leaves the cached value as it is.
  if (theRadius > 0.0f) mCachedRate = std::max(theRadius * inFactor, 0.05f);
}

// The cast is counted for the owner even when the calamity's class is not found; its type is then
// 0, so nothing is charged but the cast is still remembered. The energy comes from the source
// unit, not from this caster.
void KDComplexUnit::RecordCalamityCast(int32_t inCalamityID) {
  constexpr int32_t kFreeTypes[] = {2, 12, 38, 40, 43, 105};
  constexpr int32_t kKeepsLastCast = 80;
  if (inCalamityID == 0) return;
  const KDCalamityClass* const theCalamity = KDCalamityManager::Instance().GetCalamityClass(inCalamityID);
  if (KDPlayer* const theOwner = GetOwner(); theOwner != nullptr) {
    theOwner->mStatistics.AddToStat(KDPlayerStatistics::kCalamitiesCast, 1);
  }
  const int32_t theType = theCalamity != nullptr ? theCalamity->mType : 0;
  // A caster without a source unit charges no one.
  if (theCalamity != nullptr && mSourceUnit != nullptr &&
      std::find(std::begin(kFreeTypes), std::end(kFreeTypes), theType) == std::end(kFreeTypes)) {
    mSourceUnit->mSpecialEnergy -= theCalamity->GetManaCost();
  }
  if (theType != kKeepsLastCast) mLastCastCalamity = inCalamityID;
}

void KDComplexUnit::EndTimedMode(int32_t inKind) {
  using namespace kdcumodes;
  switch (inKind) {
    case KDZoneManager::kKindImmobilized: SetImmobilized(false, kkdaidIdle); break;
    case KDZoneManager::kKindRamming: SetRamming(false); break;
    case KDZoneManager::kKindStun: SetStunned(false); break;
    case KDZoneManager::kKindSpeedMultiplier:
      mMoveSpeedFactorC = 1.0f;
      StopEffect(kEffectSpeedMultiplier);
      break;
    case KDZoneManager::kKindTimedLife:
      // Restores mCanAct, which KDStartTimedLife cleared, for a unit whose class lets it live on.
      SetDisabled(false);
      if (mUnitClass == nullptr || !mUnitClass->TestAbility(kAbilityKeepsLife)) {
        // Set before Kill, so that code run by the kill can already see that the timed life ended.
        SetStateBit(kBitTimedLifeEnded, true);
        Kill(true, false, false, false, nullptr);
      }
      break;
    case KDZoneManager::kKindSpeedBoost: SetSpeedBoost(false); break;
    case KDZoneManager::kKindDamageFactor: SetDamageFactorMode(false); break;
    case KDZoneManager::kKindRecovery:
      SetDisabled(false);
      if (mHitPoints > 0) {
        if (mUnitClass != nullptr) mUnitClass->DispatchAction(this);
      } else {
        SetDisabled(false);
      }
      SetStateBit(kBitRecovering, false);
      break;
    // Unlike a timed life, this one kills without asking for the ability that keeps a unit alive.
    case KDZoneManager::kKindLimitedLife: Kill(true, false, false, false, nullptr); break;
    case KDZoneManager::kKindPacking:
      // One zone kind serves both directions, so the packed flag at the end of the zone decides
      // which way the unit changes.
      if (mIsPacked != 0) {
        SetPacked(0);
      } else {
        SetDeployed(0);
      }
      break;
    default: break;
  }
}
