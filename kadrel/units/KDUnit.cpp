// The game unit: hit points, damage, resources, decay, effect icons, tile
// moves and its saved record.
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/graphics/KDMiniMap.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/UWideString.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
// Kinds 6 and 22 are handled alike: KillUnit empties the resource amount they hold, and
// CopyUnitStateFrom takes that amount over from the other unit, which it does for no other kind.
constexpr int32_t kkdClassKindCitizen = 6;
constexpr int32_t kkdClassKindNavalCitizen = 22;
constexpr int32_t kkdClassKindAirplane = 3;
constexpr int32_t kkdClassKindNoRetaliation = 12;
constexpr uint32_t kkdClassBitNoHitEffect = 2;
constexpr uint32_t kkdClassBitNoRetaliation = 9;
constexpr uint32_t kkdClassBitWall = 26;
/// The notice the local player gets when a unit of a friend is hurt.
constexpr int32_t kkdEventAlliedDamage = 15;
constexpr int32_t kkdClassSpecialDeath = 1875;
// Each constant is the time spent in the decay state of its number, in the unit of the elapsed
// value given to UpdateDecay. States 4 to 7 follow one another, so a full decay takes 6000 + 3000
// + 8000 + 6000 = 23000.
constexpr int32_t kkdDecayTime4 = 6000, kkdDecayTime5 = 3000, kkdDecayTime6 = 8000, kkdDecayTime7 = 6000;
constexpr int32_t kkdDecayTime9 = 5000;

/// The damage effects by hit-point ratio: event, threshold, which detail
/// setting shows it (-1 always).
struct DamageEffect {
  int32_t mEvent;
  float mThreshold;
  int32_t mSetting;
};
// One heavy hit can pass several rows at once. A fall from 0.9 to 0.3 crosses 0.8, 0.6 and 0.4,
// and each of these effects starts if the detail setting shows it.
constexpr DamageEffect kDamageEffects[] = {
    {kkdueDamage80, 0.8f, -1}, {kkdueDamage60, 0.6f, 0}, {kkdueDamage40, 0.4f, 1},
    {kkdueDamage20, 0.2f, 0},  {kkdueDamage5, 0.05f, 0},
};

// The setting has to match exactly, it is not a minimum: the 0.4 effect shows at setting 1 only,
// and the 0.6, 0.2 and 0.05 effects at setting 0 only. All four also need a renderer capability of
// 12 or more.
bool ShowsDamageEffect(const DamageEffect& inEffect) {
  if (inEffect.mSetting < 0) return true;
  return gEffectDetail.mRendererCapability >= 12 && gEffectDetail.mEffectSetting == inEffect.mSetting;
}

// A maximum of zero or less gives 0 instead of a division by zero. Old and new ratio are then both
// 0, so no damage threshold counts as crossed.
float Ratio(int32_t inHitPoints, int32_t inMaximum) {
  return inMaximum > 0 ? static_cast<float>(inHitPoints) / static_cast<float>(inMaximum) : 0.0f;
}

// Rounds down, in the victim's favour when it scales damage: 7 at a factor of 0.5 gives 3, and 1
// at 0.9 gives 0.
int32_t FloorTimes(int32_t inValue, float inFactor) {
  return static_cast<int32_t>(std::floor(static_cast<float>(inValue) * inFactor));
}

// Follows one link from a unit to its source, so that a defence limited to a unit set is tested
// against the class of the source and not that of the unit that struck.
const KDComplexUnit* SourceOrSelf(const KDComplexUnit* inUnit) {
  return inUnit->mSourceUnit != nullptr ? inUnit->mSourceUnit : inUnit;
}
}  // namespace

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. Tile numbers from positions therefore step evenly across zero.
int32_t KDRoundHalfUp(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

// The result points into the class and is null just for a null class, so it must not be kept
// longer than the class itself.
const KDUnitCombatRecord* KDFindUnitCombatRecord(const KDUnitClass* inClass) {
  return inClass != nullptr ? &inClass->mCombat : nullptr;
}

// The class, upgrade and complex-unit pointers are cleared as well, so the initializers must call
// this before they set them. The owner and the tile are left alone.
void KDUnit::ClearGameFields() {
  mUnitClass = nullptr;
  mComplexUnit = nullptr;
  mClassUpgrade = nullptr;
  mResourceType = 0;
  mResourceAmount = 0;
  mHitPoints = 0;
  mDecayState = 0;
  mDecayDuration = 0;
  mDecayTimeLeft = 0;
  mHitPointBonus = 0;
  mSavedWord = 0;
  mIsTinted = 0;
  mFlags = 0;
  mPosition = GE3DPoint{};
  mRenderCopyIndex = -1;
  mTintColor = GEColor{};
  mEffectIcons.clear();
  mLoadedHitPointFraction = 0;
}

// The cast is unchecked: whatever is stored in mPlayer must be a KDPlayer or null.
KDPlayer* KDUnit::GetOwner() const { return static_cast<KDPlayer*>(mPlayer); }

// The unit is placed without notice: SetTile stores tile and position but touches no map list,
// sight or influence. The height of -10000 also turns off the terrain lookup, so it stays in the
// position. Hit points are left at 0.
void KDUnit::InitializeSimple(KDUnitClass* inClass, float inX, float inY, KDPlayer* inPlayer) {
  Initialize(false);
  ClearGameFields();
  // A unit that already has references keeps its count; a new one starts with a single reference.
  if (GetReferenceCount() == 0) SetReferenceCount(1);
  mPlayer = inPlayer;
  mUnitClass = inClass;
  if (inPlayer != nullptr && inClass != nullptr) mClassUpgrade = inPlayer->GetClassUpgrade(inClass->mClassID);
  SetTile(KDRoundHalfUp(inX), KDRoundHalfUp(inY), inX, inY, -10000.0f, false);
  mYaw = DrawFacing();
}

float KDUnit::DrawFacing() {
  // Every peer draws the same facing; a game being loaded keeps the saved one.
  float theDraw = 0.0f;
  // The suspended test comes first, so a world being loaded takes no number from the synchronized
  // sequence. A draw of 0.25 gives 1.5708, a quarter turn in radians.
  if (gWorld.mWorldSuspended || !KDDrawSynchronizedRandom(theDraw)) return 0.0f;
  return theDraw * 6.2831855f;
}

void KDUnit::InitializeComplex(KDUnitClass* inClass, KDPlayer* inPlayer) {
  Initialize(true);
  // The cast gives null for an object that is not a KDComplexUnit, and the code then treats it as
  // a simple unit. It is stored only after ClearGameFields, which would wipe it. Unlike
  // InitializeSimple, no tile is set here.
  KDComplexUnit* const theSelf = dynamic_cast<KDComplexUnit*>(this);
  ClearGameFields();
  if (GetReferenceCount() == 0) SetReferenceCount(1);
  mPlayer = inPlayer;
  mUnitClass = inClass;
  if (inPlayer != nullptr && inClass != nullptr) mClassUpgrade = inPlayer->GetClassUpgrade(inClass->mClassID);
  mComplexUnit = theSelf;
  mResourceAmount = 0;
  mHitPoints = 0;
  mYaw = DrawFacing();
}

// A bonus takes precedence over the upgrade and is added to the class's base value. With a base of
// 500, an upgrade value of 600 and a bonus of 50 the maximum is 550, not 650. The result can be
// below 1 if the bonus is negative.
int32_t KDUnit::MaxHitPoints() const {
  if (mHitPointBonus != 0) return (mUnitClass != nullptr ? mUnitClass->mBaseHitPoints : 0) + mHitPointBonus;
  if (mClassUpgrade != nullptr) return mClassUpgrade->mHitPoints;
  return mUnitClass != nullptr ? mUnitClass->mBaseHitPoints : 0;
}

float KDUnit::AttackDamage() const { return mClassUpgrade != nullptr ? mClassUpgrade->mAttack : 0.0f; }

void KDUnit::AppendUnitDebugText(UWideString& ioText) const {
  RTSUnit::AppendDebugText(ioText);
  ioText.Append(UWideString::Format("res %d / %d:", mResourceType, mResourceAmount));
  ioText.Append(UWideString::Format("obj %d:", mUnitClass != nullptr ? mUnitClass->mClassID : -1));
  ioText.Append(UWideString::Format("hp %d:", mHitPoints));
}

void KDUnit::AppendUnitInfoText(UWideString& ioText) const {
  if (!IsComplex()) ioText.Append(UWideString("\n======] SIMPLE UNIT [======\n"));
  RTSUnit::AppendInfoText(ioText);
  if (!IsComplex() && mUnitClass != nullptr) {
    ioText.Append(UWideString::Format("Object Type and Name: %d, ", mUnitClass->mClassID));
    ioText.Append(mUnitClass->GetNameString());
    ioText.Append(u'\n');
  }
  if (mResourceType != 0) ioText.Append(UWideString::Format("Resource Type/Amount:%d / %d\n", mResourceType, mResourceAmount));
  const int32_t theMaximum = MaxHitPoints();
  ioText.Append(UWideString::Format("Health: %d / %d (%.2f%%)\n", mHitPoints, theMaximum,
                                    static_cast<double>(Ratio(mHitPoints, theMaximum))));
}

// Without an effect service the event is still passed to the running-effect list, with no instance
// ids.
void KDUnit::StartEffect(int32_t inEvent, int32_t inVariant, KDUnit* inTarget) {
  std::vector<int32_t> theIDs;
  if (gUnitEffectService != nullptr) theIDs = gUnitEffectService->StartInstances(*this, inEvent, inVariant, inTarget);
  mRunningEffects.AddRunningEffect(theIDs, inEvent);
}

void KDUnit::StopEffect(int32_t inEvent) {
  if (HasRunningEffect(inEvent)) StopEffects(inEvent);
}

// A threshold counts as crossed when the old ratio is at or above it and the new one strictly
// below, so each starts once on the way down. With a maximum of 100, a fall from 85 to 55 starts
// the 0.8 and 0.6 effects; a fall to exactly 80 starts none until the next loss.
void KDUnit::StartDamageEffects(float inOldRatio, float inNewRatio) {
  const int32_t theVariant = mComplexUnit != nullptr ? mComplexUnit->mGraphicsFrame : 0;
  for (const DamageEffect& theEffect : kDamageEffects) {
    if (inOldRatio >= theEffect.mThreshold && theEffect.mThreshold > inNewRatio && ShowsDamageEffect(theEffect)) {
      StartEffect(theEffect.mEvent, theVariant);
    }
  }
}

// The mirror of StartDamageEffects: a rise from 80 to 85 of 100 stops the 0.8 effect. The detail
// setting is not asked, so an effect started under another setting still ends.
void KDUnit::StopDamageEffects(float inOldRatio, float inNewRatio) {
  for (const DamageEffect& theEffect : kDamageEffects) {
    if (inOldRatio <= theEffect.mThreshold && theEffect.mThreshold < inNewRatio) StopEffect(theEffect.mEvent);
  }
}

// The value is stored as given, without a clamp, so callers keep it between 0 and the maximum. A
// rise can stop damage effects on a completed building; a loss starts none here, as TakeUnitDamage
// does that itself.
void KDUnit::SetHitPoints(int32_t inValue, bool inWithEffects) {
  if (inValue == mHitPoints) return;
  if (inValue > mHitPoints && inWithEffects && mComplexUnit != nullptr && mComplexUnit->mIsComplete != 0 &&
      mUnitClass != nullptr && mUnitClass->IsBuilding()) {
    const int32_t theMaximum = MaxHitPoints();
    // Must run before the new value is stored, since the old ratio is taken from mHitPoints.
    StopDamageEffects(Ratio(mHitPoints, theMaximum), Ratio(inValue, theMaximum));
  }
  mHitPoints = inValue;
}

// Needs a complex unit, as mComplexUnit is used unchecked. The steps run in a fixed order, each on
// the rounded result of the one before, so changing the order changes the damage.
int32_t KDUnit::ModifyComplexDamage(KDUnit* inAttacker, int32_t inDamage, bool& outSkipAttacker) {
  KDComplexUnit* const theSelf = mComplexUnit;
  KDComplexUnit* const theAttacker = inAttacker != nullptr ? inAttacker->mComplexUnit : nullptr;
  int32_t theDamage = inDamage;
  // Own modifiers, both from the damage before this step.
  const int32_t theBase = theDamage;
  // The counts work as switches: three reductions take the same tenth as one. A hit of 100 with
  // both kinds active gives 100 - 10 + 60 = 150; applied one after the other they would give 144.
  if (theSelf->mDamageReductionCount > 0) theDamage -= KDRoundHalfUp(0.1f * static_cast<float>(theBase));
  if (theSelf->mDamageIncreaseCount > 0) theDamage += KDRoundHalfUp(0.6f * static_cast<float>(theBase));

  const KDUnitCombatRecord* const theCombat = KDFindUnitCombatRecord(mUnitClass);
  const bool theHasDefence = theCombat != nullptr && theCombat->mHasDefence;
  // Damage without an attacker passes this defence, and so does any hit on a packed unit. A unit
  // set of -1 covers every attacker, and an attacker that is not a complex unit is not tested
  // against the set at all.
  if (theHasDefence && theCombat->mNoDefence == 0 && theSelf->mIsPacked == 0 && inAttacker != nullptr &&
      theCombat->mDefence.mKind >= 2 && theCombat->mDefence.mKind <= 4) {
    bool theApplies = true;
    if (theCombat->mDefence.mUnitSet != -1 && theAttacker != nullptr) {
      const KDUnitClass* const theClass = SourceOrSelf(theAttacker)->mUnitClass;
      theApplies = theClass != nullptr && theClass->IsInUnitSet(static_cast<uint32_t>(theCombat->mDefence.mUnitSet));
    }
    if (theApplies) theDamage = KDRoundHalfUp(static_cast<float>(theDamage) * theCombat->mDefence.mFactor);
  }
  // A speed of 0.01 or less counts as standing still. The moving effect starts even when the
  // scaled damage comes out as 0.
  if (theCombat != nullptr && theCombat->mMovingDamageFactor > 0 && theSelf->mVelocity > 0.01f) {
    theDamage = FloorTimes(theDamage, theCombat->mMovingDamageFactor);
    StartEffect(kkdueMoving, theSelf->mGraphicsFrame);
  }
  // Under water: the product is rounded, not the factor, so that a
  // fractional factor still lets damage through.
  if (theSelf->mIsBelowWaterSurface != 0 && theHasDefence) {
    theDamage = FloorTimes(theDamage, theCombat->mDefence.mSecondFactor);
  }
  // The second factor applies here only when the attacker has a source unit whose class carries
  // the defence's class bit; a direct attacker does its full damage. A unit that is also under
  // water is scaled twice: 100 at 0.5 gives 50, then 25.
  if (theSelf->mAlternateAnimations != 0 && theHasDefence) {
    if (inAttacker == nullptr) {
      outSkipAttacker = true;
    } else if (theAttacker != nullptr && theAttacker->mSourceUnit != nullptr &&
               theAttacker->mSourceUnit->mUnitClass != nullptr &&
               theAttacker->mSourceUnit->mUnitClass->TestFlag(static_cast<uint32_t>(theCombat->mDefence.mClassBit))) {
      theDamage = FloorTimes(theDamage, theCombat->mDefence.mSecondFactor);
    }
  }
  return theDamage;
}

// The damage is settled first, then the attacker's gains, the owner's records and at last death or
// survival. mHitPoints keeps its old value until the end, because the ratios for the damage
// effects and the kill both need it. inIgnored and inScale are just handed on to a damage taker.
void KDUnit::TakeUnitDamage(KDUnit* inAttacker, int32_t inAmount, uint32_t inAttackerPlayer, bool inIgnored, bool inScale) {
  // A cinematic hurts no one unless its scenario allows it.
  if (gCinematicMode != 0) {
    const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    // Without a scenario manager nothing can allow the damage, so that case blocks it too.
    if (theScenario == nullptr || theScenario->mCinematicDamage == 0) return;
  }
  // 1. A damage taker takes the whole call.
  if (mComplexUnit != nullptr && mComplexUnit->mDamageRedirect != nullptr && mComplexUnit->mDamageRedirect != this) {
    // The amount goes on before any modifier of this unit, and its hit points, tally and effects
    // stay as they are. The test against this keeps a unit named as its own taker from calling
    // itself without end.
    mComplexUnit->mDamageRedirect->TakeDamage(inAttacker, inAmount, inAttackerPlayer, inIgnored, inScale);
    return;
  }
  // 3. Disabled or dead units take nothing.
  if (mComplexUnit != nullptr && mComplexUnit->mIsDisabled != 0) return;
  // A unit already at 0 cannot die twice, so a kill is credited and shown once. From here on the
  // class is known to exist and is used unchecked.
  if (mHitPoints < 1 || !ESVerify(mUnitClass != nullptr)) return;

  int32_t theDamage = inAmount;
  bool theSkipAttacker = false;
  // 4. Complex units' modifiers.
  if (mComplexUnit != nullptr) theDamage = ModifyComplexDamage(inAttacker, theDamage, theSkipAttacker);

  // 5. The attacker's part.
  KDComplexUnit* const theAttacker = inAttacker != nullptr ? inAttacker->mComplexUnit : nullptr;
  const KDUnitCombatRecord* const theAttackerCombat =
      inAttacker != nullptr ? KDFindUnitCombatRecord(inAttacker->mUnitClass) : nullptr;
  KDPlayer* const theOwner = GetOwner();
  if (inAttacker != nullptr && !theSkipAttacker) {
    if (theAttackerCombat != nullptr && theAttackerCombat->mInstantKill > 0 && theAttacker != nullptr &&
        theAttacker->TestStateBit(9)) {
      // Replaces the damage worked out so far, defence included, with the full maximum, which is
      // enough for a unit at or below its maximum. The life steal below and the tally use this
      // raised number.
      theDamage = MaxHitPoints();
    }
    if (theAttackerCombat != nullptr && theAttackerCombat->mLifeSteal > 0) {
      // The gain comes from the whole damage, not from the hit points the victim had left: a hit
      // of 100 on a unit with 10 left heals 25 at a factor of 0.25. The attacker's own maximum
      // caps it.
      const int32_t theHeal = FloorTimes(theDamage, theAttackerCombat->mLifeSteal);
      inAttacker->SetHitPoints(std::min(inAttacker->mHitPoints + theHeal, inAttacker->GetMaxHitPoints()), true);
    }
    // It is the victim's owner who decides about hostility, so a unit without an owner has no
    // hostile attacker. A complex attacker with a calamity count is remembered even if it is not
    // hostile, unless the unit hurt itself.
    const bool theHostile = theOwner != nullptr && inAttacker->mPlayer != mPlayer && theOwner->IsHostileToward(inAttacker->mPlayer);
    if (theAttacker != nullptr && (theHostile || (inAttacker != this && theAttacker->mCalamityCount != 0))) {
      KDComplexUnit* const theEffective = theAttacker->mSourceUnit != nullptr ? theAttacker->mSourceUnit : theAttacker;
      const KDUnitCombatRecord* const theOwnCombat = KDFindUnitCombatRecord(mUnitClass);
      const bool thePassive = theOwnCombat != nullptr && theOwnCombat->mPassive != 0;
      if (mComplexUnit != nullptr && !mUnitClass->TestFlag(kkdClassBitNoRetaliation) && !thePassive) {
        // The source unit is remembered in place of the unit that struck, so an answer is aimed at
        // the one behind the hit.
        mComplexUnit->SetLastAttacker(theEffective);
      }
    }
  }

  // 6. Bookkeeping.
  const int32_t theOld = mHitPoints;
  const int32_t theNew = std::max(0, theOld - theDamage);
  // The tally takes the full damage, not the loss: 50 on a unit with 30 left counts as 50.
  if (theOwner != nullptr) theOwner->AddToPlayerTally(inAttackerPlayer, theDamage, this);
  const bool theAttackerPassive = theAttackerCombat != nullptr && theAttackerCombat->mPassive != 0;
  // The hit effect is left out in one case only: a passive attacker against a class without bit 2.
  // Damage with no attacker shows it.
  if (!(inAttacker != nullptr && theAttackerPassive && !mUnitClass->TestFlag(kkdClassBitNoHitEffect))) {
    StartEffect(kkdueHit, mComplexUnit != nullptr ? mComplexUnit->mGraphicsFrame : 0);
  }
  if (theOwner != nullptr && theOwner->AlertUnitAttacked(this, gWorld.GetLocalPlayer())) StartEffect(2, 0);
  if (theOwner != nullptr) theOwner->NotifyUnitAttacked(inAttacker, this);
  ReportAlliedDamage();
  if (gMiniMap != nullptr && theDamage > 0 && theOwner != nullptr && theOwner == gWorld.GetLocalPlayer() &&
      mUnitClass->mKind != 1) {
    gMiniMap->MarkBattle(mTileX, mTileY);
  }

  // 7. Death.
  if (theNew < 1) {
    // Kinds 0 and 1 just drop to 0, with no Kill, death effect or statistic. For kind 1,
    // TakeResources removes the unit once its resource is used up.
    if (mUnitClass->mKind == 0 || mUnitClass->mKind == 1) {
      mHitPoints = 0;
      return;
    }
    auto* const theKiller = static_cast<KDPlayer*>(gWorld.GetPlayer(inAttackerPlayer));
    // No kill is counted for simple units, units of player 0, a player's own units or kind 12.
    if (mComplexUnit != nullptr && theOwner != nullptr && theOwner->GetNumber() != 0 &&
        theOwner->GetNumber() != inAttackerPlayer && mUnitClass->mKind != kkdClassKindNoRetaliation && theKiller != nullptr) {
      const int32_t k = mUnitClass->mKind;
      // These four kinds count as buildings destroyed, the rest as units killed.
      const bool theBuilding = k == 2 || k == 19 || k == 24 || k == 25;
      theKiller->mStatistics.AddToStat(theBuilding ? KDPlayerStatistics::kBuildingsDestroyed : KDPlayerStatistics::kUnitsKilled, 1);
    }
    // The bounds are strict and use the whole damage of the last hit: 70 gives the small death, 71
    // and 100 the next, 101 and 1000 the one after, 1001 the largest. The special class without
    // state bit 25 keeps the small one however hard the hit.
    int32_t theEvent = kkdueDeathSmall;
    if (mComplexUnit != nullptr && mUnitClass->mClassID == kkdClassSpecialDeath && !mComplexUnit->TestStateBit(25)) {
      theEvent = kkdueDeathSmall;
    } else if (theDamage > 1000) {
      theEvent = kkdueDeath1000;
    } else if (theDamage > 100) {
      theEvent = kkdueDeath100;
    } else if (theDamage > 70) {
      theEvent = kkdueDeath70;
    }
    StartEffect(theEvent, mComplexUnit != nullptr ? mComplexUnit->mGraphicsFrame : 0);
    if (mComplexUnit != nullptr && mComplexUnit->mIsDisabled == 0 && mComplexUnit->mSourceUnit != nullptr &&
        mComplexUnit->mSourceUnit->mUnitClass != nullptr && mComplexUnit->mSourceUnit->mUnitClass->mClassID == 507) {
      // When a unit that came from a class 507 unit dies, its source takes orders again.
      mComplexUnit->mSourceUnit->mAcceptsOrders = 1;
    }
    // Kill must come before the zero is stored: KillUnit returns at once when the hit points are
    // already 0, and sight, carried resources and the death effect would be left undone.
    Kill(true, false, false, false, inAttacker);
    mHitPoints = theNew;
    return;
  }

  // 8. Still alive.
  if (mComplexUnit != nullptr && mComplexUnit->mIsComplete != 0) {
    const int32_t theMaximum = MaxHitPoints();
    // Uses the ratios before and after the hit, so only thresholds passed by this hit start an
    // effect. Units still under construction show none.
    StartDamageEffects(Ratio(theOld, theMaximum), Ratio(theNew, theMaximum));
  }
  mHitPoints = theNew;
  if (mComplexUnit != nullptr) {
    const KDUnitCombatRecord* const theOwnCombat = KDFindUnitCombatRecord(mUnitClass);
    if (!mUnitClass->TestFlag(kkdClassBitNoRetaliation) && !(theOwnCombat != nullptr && theOwnCombat->mPassive != 0)) {
      // Any hit that is survived resets the search time, hostile or not, with the same two
      // exceptions as for the last attacker: class bit 9 and a passive combat record.
      mComplexUnit->mNextTargetSearchTime = 0;
    }
    if (mUnitClass->mKind == kkdClassKindAirplane && mComplexUnit->mAmmunition > 0 && mHitPoints == 1 &&
        mComplexUnit->mFlightTime > 0) {
      mComplexUnit->mFlightTime = 0;
    }
  }
}

void KDUnit::ReportAlliedDamage() const {
  // Only the local player's list takes it: it is kept out of the checksum,
  // since each machine has its own local player. Nature's objects belong
  // to no friend, and a unit off the map has no place to point at.
  KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  const KDPlayer* const theOwner = GetOwner();
  if (gWorld.mSuppressAttackEvents || theLocal == nullptr || theOwner == nullptr || theOwner == theLocal ||
      theOwner->GetNumber() == 0 || theLocal->IsHostileToward(theOwner) || mTileX == kRTSOffMap || mUnitClass == nullptr) {
    return;
  }
  const KDUnitCombatRecord* const theCombat = KDFindUnitCombatRecord(mUnitClass);
  // Plain units are hurt without a notice; buildings, walls and classes that ask for an attack
  // report are announced.
  if (!mUnitClass->IsBuilding() && !mUnitClass->TestFlag(kkdClassBitWall) &&
      !(theCombat != nullptr && theCombat->mAttackReport != 0)) {
    return;
  }
  theLocal->mEvents.AddEventAtPointByStringID(KDEventTile{mTileX, mTileY}, kkdEventAlliedDamage, theLocal, -1, false, 0);
}

// Only the effect switch is used here. A unit at 0 is left alone, so a second call changes
// nothing.
void KDUnit::KillUnit(bool inWithEffect, bool, bool, bool, KDUnit*) {
  if (mHitPoints == 0) return;
  // A unit its owner has not taken in yet (made and killed in one tick) has
  // no sight on the map: the owner gives it the dead unit's footprint when
  // it takes the unit in. Taking its living sight away here would take
  // viewers from tiles it never gave them to.
  const bool theSighted = !IsAwaitingOwner();
  // The old sight is taken away while the unit still has hit points and given back once they are
  // 0, because a dead unit has another footprint. Both calls must stay on their side of the
  // change, or the viewers counted on the tiles no longer match.
  if (theSighted) RemoveVisibility(mTileX, mTileY);
  mHitPoints = 0;
  if (inWithEffect) {
    const bool theSpecial = mComplexUnit != nullptr && mUnitClass != nullptr &&
                            mUnitClass->mClassID == kkdClassSpecialDeath && mComplexUnit->TestStateBit(25);
    // This comes on top of the effect TakeUnitDamage picks by the size of the hit.
    StartEffect(theSpecial ? kkdueDeath100 : kkdueDeath, mComplexUnit != nullptr ? mComplexUnit->mGraphicsFrame : 0);
  }
  if (mUnitClass != nullptr && (mUnitClass->mKind == kkdClassKindCitizen || mUnitClass->mKind == kkdClassKindNavalCitizen)) {
    mResourceAmount = 0;
  }
  if (theSighted) AddVisibility(mTileX, mTileY);
  // A simple unit leaves its owner at once; a complex one is not removed here.
  if (mComplexUnit == nullptr && GetOwner() != nullptr) GetOwner()->RemoveUnit(this);
}

// A unit without an owner is not waiting for one, so KillUnit treats it as sighted.
bool KDUnit::IsAwaitingOwner() const {
  const KDPlayer* const theOwner = GetOwner();
  if (theOwner == nullptr) return false;
  const std::vector<RTSUnit*>& thePending = theOwner->GetPendingUnits();
  return std::find(thePending.begin(), thePending.end(), this) != thePending.end();
}

// Taking more than is left empties the unit: 30 less 40 is stored as 0, not -10. As long as 1 or
// more remains, nothing else happens.
void KDUnit::TakeResources(int32_t inAmount) {
  const int32_t theBefore = mResourceAmount;
  mResourceAmount -= inAmount;
  if (mResourceAmount >= 1) return;
  mResourceAmount = 0;
  if (mResourceType == 3) {
    // A living type 3 unit dies when its last resource is taken. The damage names no attacker and
    // player 0.
    if (mHitPoints > 0) TakeDamage(nullptr, 1000, 0, false, false);
    // If nothing was left even before this call, the unit goes at once; otherwise the call that
    // emptied it starts the decay. This keeps a repeated call from starting the decay again.
    if (theBefore < 1) {
      RemoveFromWorld();
    } else {
      StopEffect(kkdueResourceB);
      StopEffect(kkdueResourceA);
      StartDecay(mDecayState == 0 || mDecayState == 1);
    }
  } else if (mUnitClass != nullptr && mUnitClass->mKind == 1) {
    RemoveFromWorld();
  }
  // A spent deposit that fell earlier gives up the ground it kept.
  if (mComplexUnit != nullptr && mUnitClass != nullptr && mHitPoints < 1 && !mUnitClass->IsListedOnTheMap(this)) {
    mUnitClass->RemoveFromSector(this);
    mUnitClass->RemoveFromTile(this);
  }
}

// Here the asking player's view of hostility counts, not the owner's. Class flag 16 keeps a corpse
// out of the result.
bool KDUnit::IsHostileCorpseFor(const KDPlayer* inPlayer) const {
  return mHitPoints == 0 && inPlayer != nullptr && mPlayer != inPlayer && inPlayer->IsHostileToward(mPlayer) &&
         mUnitClass != nullptr && !mUnitClass->TestFlag(16);
}

// Starts at state 4 whatever the state was before. inRegister adds the unit to its owner's
// references; UpdateDecay, which already runs for the unit, passes false.
void KDUnit::StartDecay(bool inRegister) {
  mDecayState = 4;
  mDecayDuration = kkdDecayTime4;
  mDecayTimeLeft = kkdDecayTime4;
  if (inRegister && GetOwner() != nullptr) GetOwner()->AddUniqueUnitReference(this);
  StartEffect(kkdueDecay, 0);
}

// Returns true while more updates are needed. A call moves on by one state at most, and time left
// over is lost: with 100 left and 250 elapsed, the next state still begins with its full time.
bool KDUnit::UpdateDecay(uint32_t inElapsed) {
  if (mDecayTimeLeft > 0) {
    // Worked out in 64 bits, since the elapsed time is unsigned and a large value would wrap in 32
    // bits. The result stops at 0.
    mDecayTimeLeft = static_cast<int32_t>(std::max<int64_t>(0, int64_t{mDecayTimeLeft} - int64_t{inElapsed}));
    if (mDecayTimeLeft > 0) return true;
  }
  const auto theNext = [this](int32_t inState, int32_t inTime) {
    mDecayState = inState;
    mDecayDuration = inTime;
    mDecayTimeLeft = inTime;
  };
  switch (mDecayState) {
    case 3:
      mDecayState = 0;
      // State 3 leads into the long decay only when the resource is used up; otherwise the decay
      // ends here with state 0.
      if (mResourceAmount < 1) StartDecay(false);
      break;
    case 4: theNext(5, kkdDecayTime5); break;
    case 5: theNext(6, kkdDecayTime6); break;
    case 6: theNext(7, kkdDecayTime7); break;
    case 7:
      mDecayState = 0;
      RemoveFromWorld();
      break;
    // States 8 and 9 form a separate chain that ends with the unit's removal and never enters
    // states 4 to 7.
    case 8: theNext(9, kkdDecayTime9); break;
    case 9:
      mDecayState = 0;
      if (GetOwner() != nullptr) GetOwner()->RemoveUnit(this);
      break;
    default: break;
  }
  return mDecayState != 0;
}

void KDUnit::RemoveFromWorld() {
  if (GetOwner() != nullptr) GetOwner()->RemoveUnit(this);
}

// Returns the whole old byte, not just the masked bits. With flags 5, setting mask 2 stores 7 and
// returns 5.
uint8_t KDUnit::SetFlag(uint8_t inMask, bool inOn) {
  const uint8_t theOld = mFlags;
  mFlags = inOn ? static_cast<uint8_t>(mFlags | inMask) : static_cast<uint8_t>(mFlags & ~inMask);
  return theOld;
}

// Without inNotify, or on the same tile, this only stores tile, tile pointer and position.
// Otherwise the unit is taken out of the old tile's lists, moved and entered in the new ones.
void KDUnit::SetTile(int32_t inX, int32_t inY, float inPositionX, float inPositionY, float inPositionZ, bool inNotify) {
  const bool theChanged = inX != mTileX || inY != mTileY;
  if (theChanged && inNotify) {
    MoveVisibility(mTileX, mTileY, inX, inY);
    if (mTile != nullptr && mUnitClass != nullptr) {
      // These calls get nothing but the unit, so they must run while mTileX, mTileY and mTile
      // still name the old tile.
      mUnitClass->RemoveFromSector(this);
      mUnitClass->RemoveFromTile(this);
      RemoveUnitAtTile();
    }
  }
  const int32_t theOldX = mTileX;
  const int32_t theOldY = mTileY;
  mTileX = inX;
  mTileY = inY;
  // mPosition still holds the old place here; it is overwritten further down.
  if (theChanged && inNotify) UpdateZonesOnMove(theOldX, theOldY, mPosition, theChanged);
  mTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
  // Without a tile at the new place the unit joins no tile or sector list and has no influence.
  if (theChanged && inNotify && mTile != nullptr && mUnitClass != nullptr) {
    mUnitClass->AddToTile(this);
    mUnitClass->AddToSector(this);
    AddUnitAtTile();
  }
  if (theChanged && inNotify && gMiniMap != nullptr) gMiniMap->UpdateUnitPosition(this, theOldX, theOldY, inX, inY, false);
  if (theChanged && inNotify) {
    // A unit coming onto the map joins the tick's updates; one moving to
    // another column keeps the world's list in column order for searches.
    if (theOldX == kRTSOffMap && mComplexUnit != nullptr && mComplexUnit->mDamageRedirect == nullptr &&
        (mHitPoints < 1 || mUnitClass == nullptr || mUnitClass->mContainerValues.mUpdatedOnlyWhileBusy == 0)) {
      gWorld.QueueUnitAdd(this, false);
    }
    if (inX != theOldX) gWorld.RelinkUnit(this);
  }
  mPosition = GE3DPoint{inPositionX, inPositionY, inPositionZ};
  // An x or z of -10000 marks a position without a place, which is kept as given. For any other
  // position the terrain decides the height and the z passed in is dropped.
  if (inPositionX != -10000.0f && inPositionZ != -10000.0f && gWorld.mMap != nullptr) {
    const float theZ = gWorld.mMap->GetTerrainMesh().GetMeshZ(inPositionX, inPositionY);
    // A height that is not finite becomes 0, so that no NaN gets into the position.
    mPosition.z = std::isfinite(theZ) ? theZ : 0.0f;
  }
}

// The mark notes player, value and tile as they were counted, and mCounted keeps the unit from
// being counted twice.
void KDUnit::AddUnitAtTile() {
  KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  if (theTable == nullptr || mInfluenceMark.mCounted || mTile == nullptr) return;
  const KDPlayer* const theOwner = GetOwner();
  if (theOwner == nullptr) return;
  mInfluenceMark = KDInfluenceMark{mTileX, mTileY, static_cast<int32_t>(theOwner->mNumber),
                                   KDInfluenceTable::GetUnitInfluenceValue(*this), true};
  theTable->AddUnitInfluence(*this, mTileX, mTileY);
}

void KDUnit::RemoveUnitAtTile() {
  if (!mInfluenceMark.mCounted) return;
  mInfluenceMark.mCounted = false;
  // A table made again since the unit was counted starts from nothing.
  if (KDInfluenceTable* const theTable = gWorld.GetInfluenceTable(); theTable != nullptr) {
    // Takes off what the mark recorded, not today's values, so a unit whose owner or worth has
    // changed since still leaves the table balanced.
    theTable->RemoveUnitInfluence(mInfluenceMark.mPlayer, mInfluenceMark.mValue, mInfluenceMark.mTileX,
                                  mInfluenceMark.mTileY);
  }
}

// Icons are counted per index: calamity 7 added twice is one entry with a count of 2. The index of
// the other sort is stored as 0, so 0 cannot serve as a real index for either.
void KDUnit::AddIcon(bool inCalamity, int32_t inIndex) {
  for (KDEffectIcon& theIcon : mEffectIcons) {
    if ((inCalamity ? theIcon.mCalamityIndex : theIcon.mTemplateIndex) == inIndex) {
      ++theIcon.mCount;
      return;
    }
  }
  // The icon object comes from the calamity class or template once those exist.
  mEffectIcons.push_back(KDEffectIcon{nullptr, inCalamity ? inIndex : 0, inCalamity ? 0 : inIndex, 1});
}

void KDUnit::RemoveIcon(bool inCalamity, int32_t inIndex) {
  for (auto theIcon = mEffectIcons.begin(); theIcon != mEffectIcons.end(); ++theIcon) {
    if ((inCalamity ? theIcon->mCalamityIndex : theIcon->mTemplateIndex) != inIndex) continue;
    // The icon stays until its last user is gone. The return right after is needed, because erase
    // makes the iterator invalid. An unknown index is ignored.
    if (--theIcon->mCount <= 0) mEffectIcons.erase(theIcon);
    return;
  }
}

void KDUnit::AddCalamityIcon(int32_t inCalamityIndex) { AddIcon(true, inCalamityIndex); }
void KDUnit::AddAreaEffectIcon(int32_t inTemplateIndex) { AddIcon(false, inTemplateIndex); }
void KDUnit::RemoveCalamityIcon(int32_t inCalamityIndex) { RemoveIcon(true, inCalamityIndex); }
void KDUnit::RemoveAreaEffectIcon(int32_t inTemplateIndex) { RemoveIcon(false, inTemplateIndex); }
void KDUnit::ReleaseEffectIcons() { mEffectIcons.clear(); }

// Sets the hit points to 0 without going through KillUnit, so there is no death effect and no
// change of sight. The class is told only while it still counts live units.
void KDUnit::InvalidateUnit(bool) {
  mRunningEffects.StopAllRunningEffects();
  ReleaseEffectIcons();
  if (mUnitClass != nullptr && mUnitClass->mLiveUnitCount > 0) mUnitClass->OnUnitReleased();
  mHitPoints = 0;
  RTSUnit::Invalidate();
}

void KDUnit::CopyUnitStateFrom(RTSUnit* inOther, bool) {
  auto* const theOther = dynamic_cast<KDUnit*>(inOther);
  if (!ESVerify(theOther != nullptr)) return;
  mResourceType = theOther->mResourceType;
  if (theOther->mHitPointBonus != 0) {
    mHitPointBonus = theOther->mHitPointBonus;
    // A negative bonus that would leave no hit points is dropped: a base of 100 with -120 gives
    // -20, so the bonus goes back to 0. This has to be settled before the hit points are scaled
    // below.
    if (MaxHitPoints() < 1) mHitPointBonus = 0;
  }
  const int32_t theOtherMaximum = theOther->GetMaxHitPoints();
  const float theFraction = theOtherMaximum > 0 ? static_cast<float>(theOther->mHitPoints) / static_cast<float>(theOtherMaximum) : 0.0f;
  // The share of health is carried over, not the number: 150 of 300 becomes 250 of 500.
  mHitPoints = KDRoundHalfUp(static_cast<float>(MaxHitPoints()) * theFraction);
  if (mUnitClass != nullptr && (mUnitClass->mKind == kkdClassKindCitizen || mUnitClass->mKind == kkdClassKindNavalCitizen)) {
    mResourceAmount = theOther->mResourceAmount;
  }
  mPosition = theOther->mPosition;
  mYaw = theOther->mYaw;
  mTintColor = theOther->mTintColor;
  mIsTinted = theOther->mIsTinted;
  for (const KDEffectIcon& theIcon : mEffectIcons) {
    if (theIcon.mCalamityIndex != 0) {
      theOther->AddCalamityIcon(theIcon.mCalamityIndex);
    } else {
      theOther->AddAreaEffectIcon(theIcon.mTemplateIndex);
    }
  }
  if (mRenderCopyIndex != -1 || theOther->mRenderCopyIndex != -1) KDInvalidateRenderCaches();
}

// LoadUnit leaves a fraction, and this turns it into points, so class, upgrade and bonus must be
// in place first. A unit saved alive stays alive: 0.001 of 300 rounds to 0 and is raised to 1.
void KDUnit::ResolveUnitHitPoints() {
  const float theFraction = mLoadedHitPointFraction;
  mHitPoints = KDRoundHalfUp(theFraction * static_cast<float>(MaxHitPoints()) + 0.00001f);
  if (theFraction != 0.0f && mHitPoints < 1) mHitPoints = 1;
}

ESResult KDUnit::RepairUnitPointers(uint32_t, uint32_t) {
  // A facing read as NaN would spread through everything computed from it.
  if (std::isnan(mYaw)) mYaw = 0;
  return keseOK;
}

// The fields are written in the order LoadUnit reads them, so both must change together. After the
// first error nothing more of this record is written and that error is returned. Health goes out
// as a fraction of the maximum, so it fits a class whose hit points differ on loading.
ESResult KDUnit::SaveUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = RTSUnit::Save(inMajor, inMinor, outFile);
  const int32_t theMaximum = MaxHitPoints();
  // A class without hit points saves 0 rather than a division by zero.
  const float theFraction = theMaximum != 0 ? static_cast<float>(mHitPoints) / static_cast<float>(theMaximum) : 0.0f;
  if (theResult == keseOK) theResult = outFile.Write(mResourceType);
  if (theResult == keseOK) theResult = outFile.Write(theFraction);
  if (theResult == keseOK) theResult = outFile.Write(mResourceAmount);
  // Holds the place of a word that LoadUnit reads and drops.
  if (theResult == keseOK) theResult = outFile.Write(int32_t{0});
  if (theResult == keseOK) theResult = outFile.Write(mDecayState);
  if (theResult == keseOK) theResult = outFile.Write(mDecayTimeLeft);
  if (theResult == keseOK) theResult = outFile.Write(mDecayDuration);
  if (theResult == keseOK) theResult = mTintColor.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mIsTinted);
  if (theResult == keseOK) theResult = outFile.Write(mFlags);
  if (theResult == keseOK) theResult = mRunningEffects.SaveRunningEffects(inMajor, inMinor, outFile);
  // Flag mask 2 is stored a second time as its own byte; on loading this byte overrides the bit in
  // mFlags.
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint8_t>((mFlags & 2) != 0 ? 1 : 0));
  if (theResult == keseOK) theResult = outFile.Write(mHitPointBonus);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<int32_t>(mEffectIcons.size()));
  for (size_t i = 0; theResult == keseOK && i < mEffectIcons.size(); ++i) {
    theResult = outFile.Write(mEffectIcons[i].mCalamityIndex);
    if (theResult == keseOK) theResult = outFile.Write(mEffectIcons[i].mTemplateIndex);
    if (theResult == keseOK) theResult = outFile.Write(mEffectIcons[i].mCount);
  }
  if (theResult == keseOK) theResult = mPosition.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mYaw);
  if (theResult == keseOK) theResult = outFile.Write(mSavedWord);
  if (KDUnitVersionAtLeast(inMajor, inMinor, kkdsvUnitGrowthMinor)) {
    if (theResult == keseOK) theResult = outFile.Write(mGrowthState);
    if (theResult == keseOK) theResult = outFile.Write(mGrowthPeriod);
    if (theResult == keseOK) theResult = outFile.Write(mGrowthTimeLeft);
  }
  return theResult;
}

// mHitPoints is not set here; the fraction waits in mLoadedHitPointFraction for
// ResolveUnitHitPoints.
ESResult KDUnit::LoadUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = RTSUnit::Load(inMajor, inMinor, inFile);
  int32_t theIgnored = 0;
  uint8_t theBit2 = 0;
  int32_t theIconCount = 0;
  if (theResult == keseOK) theResult = inFile.Read(mResourceType);
  if (theResult == keseOK) theResult = inFile.Read(mLoadedHitPointFraction);
  if (theResult == keseOK) theResult = inFile.Read(mResourceAmount);
  if (theResult == keseOK) theResult = inFile.Read(theIgnored);
  if (theResult == keseOK) theResult = inFile.Read(mDecayState);
  if (theResult == keseOK) theResult = inFile.Read(mDecayTimeLeft);
  if (theResult == keseOK) theResult = inFile.Read(mDecayDuration);
  if (theResult == keseOK) theResult = mTintColor.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mIsTinted);
  if (theResult == keseOK) theResult = inFile.Read(mFlags);
  if (theResult == keseOK) {
    // Effects already running are ended before the saved list replaces them.
    mRunningEffects.StopAllRunningEffects();
    theResult = mRunningEffects.LoadRunningEffects(inMajor, inMinor, inFile);
  }
  if (theResult == keseOK) theResult = inFile.Read(theBit2);
  if (theResult == keseOK) SetFlag(2, theBit2 != 0);
  if (theResult == keseOK) theResult = inFile.Read(mHitPointBonus);
  if (theResult == keseOK) theResult = inFile.Read(theIconCount);
  const bool theHasTemplate = KDUnitVersionAtLeast(inMajor, inMinor, kkdsvUnitIconTemplateMinor);
  const uint32_t theEntrySize = theHasTemplate ? 12 : 8;
  // The count is checked against the bytes left before the loop: with 100 bytes and entries of 12,
  // at most 8 icons are possible. A larger or negative count is refused as corrupt.
  if (theResult == keseOK && (theIconCount < 0 || static_cast<uint32_t>(theIconCount) > inFile.GetRemaining() / theEntrySize)) {
    theResult = keseCorruptData;
  }
  mEffectIcons.clear();
  for (int32_t i = 0; theResult == keseOK && i < theIconCount; ++i) {
    KDEffectIcon theIcon;
    theResult = inFile.Read(theIcon.mCalamityIndex);
    if (theResult == keseOK && theHasTemplate) theResult = inFile.Read(theIcon.mTemplateIndex);
    if (theResult == keseOK) theResult = inFile.Read(theIcon.mCount);
    // An entry without a calamity index is read in full but not kept; reading it keeps the fields
    // after it in step.
    if (theResult == keseOK && theIcon.mCalamityIndex != 0) mEffectIcons.push_back(theIcon);
  }
  if (theResult == keseOK) theResult = mPosition.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mYaw);
  if (theResult == keseOK && KDUnitVersionAtLeast(inMajor, inMinor, kkdsvUnitSavedWordMinor)) theResult = inFile.Read(mSavedWord);
  // Records from before the growth fields existed load with no growth.
  mGrowthState = 0;
  mGrowthPeriod = 0;
  mGrowthTimeLeft = 0;
  if (KDUnitVersionAtLeast(inMajor, inMinor, kkdsvUnitGrowthMinor)) {
    if (theResult == keseOK) theResult = inFile.Read(mGrowthState);
    if (theResult == keseOK) theResult = inFile.Read(mGrowthPeriod);
    if (theResult == keseOK) theResult = inFile.Read(mGrowthTimeLeft);
    // Outside data: only the three states, and no time beyond the period.
    if (theResult == keseOK && (mGrowthState > 2 || mGrowthPeriod < 0 || mGrowthTimeLeft < 0 ||
                                mGrowthTimeLeft > mGrowthPeriod)) {
      theResult = keseCorruptData;
    }
  }
  // Flag mask 4 does not survive loading, whatever the record says.
  mFlags = static_cast<uint8_t>(mFlags & ~4u);
  return theResult;
}

// A class counts only if its swim depth is negative. At a depth of -2, a unit at -2 or -2.5 is
// under the surface and one at -1 is not.
bool KDUnit::IsUnderWaterSurface() const {
  if (mUnitClass == nullptr) return false;
  const float theDepth = mUnitClass->GetSwimDepth();
  return theDepth < 0.0f && GetPosition().z <= theDepth;
}
