// How a hit becomes hit points lost: the direct hit, area damage, the
// elevation factor, knock-back and the calamities that hits carry. All
// arithmetic is in single-precision floats as the game computes it; every
// draw comes from the synchronized generator. Simulation thread, world lock.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// These numbers belong to separate spaces and may repeat: 9 is both a class flag and a state bit,
// and 23 both a zone kind and a calamity.
constexpr uint32_t kDamageFlagSelfDestroying = 36;
constexpr uint32_t kDamageFlagNoSplash = 52;
constexpr uint32_t kDamageFlagScatteredSplash = 60;
constexpr uint32_t kDamageFlagNearBuildingReach = 9;
constexpr uint32_t kDamageFlagKnockDownTarget = 12;
constexpr uint32_t kDamageStateInstantKill = 9;
constexpr int32_t kDamageClassZoneExempt = 367;
constexpr int32_t kDamageClassOwnUpgrade = 1594;
constexpr int32_t kDamageClassBuildingBreaker = 523;
constexpr int32_t kDamageSetOwnDamage = 313;
constexpr int32_t kDamageSetRecoil = 333;
constexpr int32_t kDamageSetFlinging = 332;
constexpr int32_t kDamageSetFlingable = 331;
constexpr int32_t kDamageSetNoKillCredit = 176;
constexpr int32_t kDamageSetBreakableBuildings = 382;
constexpr int32_t kDamageZoneKindEnergy = 19;
constexpr int32_t kDamageZoneKindExempt = 3;
constexpr int32_t kDamageZoneKindImmobilize = 7;
constexpr int32_t kDamageZoneKindImmobilizeB = 35;
/// The beam weapon strikes a corridor of units, each marked by its
/// calamity unless a zone of the mark's kind holds it already.
constexpr int32_t kDamageClassBeam = 773;
constexpr int32_t kDamageZoneKindBeam = 18;
constexpr int32_t kDamageZoneKindBeamMark = 23;
constexpr int32_t kDamageCalamityBeam = 23;
constexpr int32_t kDamageCalamitySpecialShot = 40;
constexpr uint32_t kDamageSetTumbling = 348;
constexpr int32_t kDamageCalamityCastOnSelf = 43;
// Half the diagonal of a unit square. Multiplied by a footprint's size it gives the distance from
// centre to corner, about 2.83 for size 4.
constexpr float kDamageHalfDiagonal = 0.70710677f;
constexpr float kDamageSlopeFactor = 0.40824828f;
constexpr float kDamagePi = 3.1415927f;
constexpr float kDamageTwoPi = 6.2831855f;

/// The unit that fired a shot, or the unit itself.
KDUnit* LauncherOrSelf(KDUnit* inUnit) {
  // One step back is taken, not a whole chain: the source of a source is not looked up.
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  return theUnit != nullptr && theUnit->mSourceUnit != nullptr ? theUnit->mSourceUnit : inUnit;
}

/// The class whose weapon values a unit carries: a shot's source class, or
/// the unit's own.
KDUnitClass* WeaponClassOf(KDUnit* inUnit, KDUnitClass* inOwnClass) {
  // This reads the stored class, not the launching unit, so it works for a shot whose mSourceUnit
  // is null.
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  return theUnit != nullptr && theUnit->mCombatState.mDamageSourceClass != nullptr ? theUnit->mCombatState.mDamageSourceClass
                                                                                  : inOwnClass;
}

// Hostility is asked from the attacker's side alone. Units of one player are not hostile to each
// other, and an attacker without an owner is hostile to nobody.
bool IsDamageHostile(const KDUnit& inAttacker, const KDUnit& inTarget) {
  const KDPlayer* theOwner = inAttacker.GetOwner();
  return inTarget.mPlayer != inAttacker.mPlayer && theOwner != nullptr && theOwner->IsHostileToward(inTarget.mPlayer);
}

// The owner's upgrade for the weapon class is preferred; without an owner, a class or an entry,
// the unit's own upgrade stands in, and that may be null.
KDUnitClassUpgrade* UpgradeOfOwnerFor(const KDUnit& inUnit, const KDUnitClass* inClass) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  if (theOwner == nullptr || inClass == nullptr) return inUnit.mClassUpgrade;
  KDUnitClassUpgrade* theUpgrade = theOwner->GetClassUpgrade(inClass->mClassID);
  return theUpgrade != nullptr ? theUpgrade : inUnit.mClassUpgrade;
}

}  // namespace

// A row outside 0 to 5 or a missing upgrade means no armour, so callers can subtract the result
// without a test.
float KDArmourAgainst(const KDUnit& inTarget, int32_t inRow) {
  if (inTarget.mClassUpgrade == nullptr || inRow < 0 || inRow >= 6) return 0.0f;
  return inTarget.mClassUpgrade->mStatusAttributes[static_cast<size_t>(inRow)];
}

// The family and to-hit factors multiply, so 1.5 and 0.5 give 0.75. A class that cannot be
// attacked yields 0, which both damage paths take as no hit at all. The target's mUnitClass must
// be set.
float KDAttackEffectiveness(KDUnit& inTarget, int32_t inAttackType, int32_t inToHitRow) {
  KDUnitClass* theClass = inTarget.mUnitClass;
  const float theFamily =
      theClass->IsAttackable(&inTarget) ? KDFamilyTable::GetEffectiveness(theClass->mFamily, inAttackType) : 0.0f;
  return theFamily * KDWeaponToHit::Get(theClass->mToHitRow, inToHitRow);
}

// Call this after the hit, and for a target that was alive before it, since that is not checked
// here: DealDamage tests it beforehand and SplashDamage skips dead units. The kill counts for the
// launcher, not the shot. True means a credited kill even if there was no launcher to count it on.
bool KDCreditKill(KDUnit& inAttacker, const KDUnit& inTarget) {
  if (inTarget.mHitPoints >= 1 || !IsDamageHostile(inAttacker, inTarget)) return false;
  if (inTarget.mUnitClass->IsInUnitSet(kDamageSetNoKillCredit)) return false;
  if (KDComplexUnit* theLauncher = KDComplexOf(LauncherOrSelf(&inAttacker)); theLauncher != nullptr) {
    ++theLauncher->mCombatState.mKillCount;
  }
  return true;
}

// The offset is in bytes. Copying the bytes avoids alignment trouble in the raw block, and a
// missing block or an offset past its end reads as 0.
int32_t KDZoneBlockInt(const KDUnitClass& inClass, uint32_t inOffset) {
  int32_t theValue = 0;
  if (inClass.mZoneParameters != nullptr && inOffset + sizeof(theValue) <= kkdZoneBlockSize) {
    std::memcpy(&theValue, inClass.mZoneParameters->data() + inOffset, sizeof(theValue));
  }
  return theValue;
}

// The meaning of an offset depends on the zone kind: 108 is a damage factor, the immobilizing
// threshold or a beam width, so check the kind before reusing one.
float KDZoneBlockFloat(const KDUnitClass& inClass, uint32_t inOffset) {
  float theValue = 0.0f;
  if (inClass.mZoneParameters != nullptr && inOffset + sizeof(theValue) <= kkdZoneBlockSize) {
    std::memcpy(&theValue, inClass.mZoneParameters->data() + inOffset, sizeof(theValue));
  }
  return theValue;
}

// An advantage or a handicap moves the damage by at least one whole point, so weak hits feel it
// too. With a factor of 1.2, 3 becomes 4 instead of 3.6, while 20 becomes 24. With 0.8, 3 becomes
// 2. The result may reach 0 or less, which KDRoundDamage lifts again.
float KDApplyElevation(float inDamage, float inFactor) {
  if (inFactor > 1.0f) return std::max(inFactor * inDamage, inDamage + 1.0f);
  if (inFactor < 1.0f) return std::min(inFactor * inDamage, inDamage - 1.0f);
  return inDamage;
}

// Halves round up and the least result is 1: 2.5 gives 3, while 0.3 and -4 give 1. Armour
// therefore cannot cancel a hit that got this far.
int32_t KDRoundDamage(float inDamage) { return std::max(1, static_cast<int32_t>(std::floor(inDamage + 0.5f))); }

// The factor is 1 unless the firing class is of kind 5 or 6 and the target's class carries the
// flag. Beyond the upper or lower height threshold it comes from the world table.
float KDUnitClass::GetElevationFactor(const KDUnit* inAttacker, const KDUnit* inTarget) const {
  if (inAttacker == nullptr || inTarget == nullptr || inTarget->mUnitClass == nullptr) return 1.0f;
  const KDComplexUnit* theAttacker = inAttacker->mComplexUnit;
  int32_t theKind = mKind;
  // A projectile is judged by the kind of the class that fired it; if that class is unknown,
  // height plays no part.
  if (mIsProjectile != 0) {
    const KDUnitClass* theSource = theAttacker != nullptr ? theAttacker->mCombatState.mDamageSourceClass : nullptr;
    if (theSource == nullptr) return 1.0f;
    theKind = theSource->mKind;
  }
  if ((theKind != 5 && theKind != 6) || !inTarget->mUnitClass->TestFlag(kDamageFlagKnockDownTarget)) return 1.0f;
  // A shot counts from the height it was fired at.
  const float theHeight = mIsProjectile != 0 && theAttacker != nullptr ? theAttacker->mCruiseAltitude : inAttacker->GetPosition().z;
  const float theDifference = theHeight - inTarget->GetPosition().z;
  // The limits are inclusive and scaled by the slope factor: a table value of 2 asks for a height
  // difference of about 0.816. Upper and lower limits have separate table entries, so they need
  // not mirror each other.
  if (theDifference >= KDWorldTable::GetValue(53) * kDamageSlopeFactor) {
    // The owner's elevation bonus is a player value no player carries yet.
    return KDWorldTable::GetValue(55);
  }
  if (theDifference <= -(KDWorldTable::GetValue(54) * kDamageSlopeFactor)) return KDWorldTable::GetValue(56);
  return 1.0f;
}

// The weapon's own effects and the area damage come before the target is looked at, so a hit
// without a target still splashes. After that the amount is built step by step, dealt once, and
// followed by the effects that depend on whether the target survived.
void KDUnitClass::DealDamage(KDUnit* inAttacker, KDUnit* inTarget) {
  if (inAttacker == nullptr) return;
  KDComplexUnit* const theAttacker = KDComplexOf(inAttacker);
  // 1. A self-destroying weapon dies of its own hit. The loop ends once a
  // hit no longer lowers the hit points, so a unit that takes no damage
  // cannot hold the tick for ever.
  if (TestFlag(kDamageFlagSelfDestroying)) {
    // The code below goes on reading inAttacker after this loop, so TakeDamage must leave the
    // object in place when its hit points run out.
    while (inAttacker->mHitPoints >= 1) {
      const int32_t theBefore = inAttacker->mHitPoints;
      inAttacker->TakeDamage(inAttacker, 10 * theBefore, inAttacker->mPlayer != nullptr ? inAttacker->mPlayer->GetNumber() : 0,
                             true, true);
      if (inAttacker->mHitPoints >= theBefore) break;
    }
  }
  KDComplexUnit* const theTargetComplex = KDComplexOf(inTarget);
  // This exit stands before the area damage, so an exempt target also prevents the splash. The
  // weapon's self-destruction has already happened by then.
  if (mClassID == kDamageClassZoneExempt && theTargetComplex != nullptr && theTargetComplex->mZoneEffectContainers.count(kDamageZoneKindExempt) != 0) {
    return;
  }
  // 3, 4. The weapon class, upgrade and damage.
  KDUnitClass* const theWeapon = WeaponClassOf(inAttacker, this);
  KDUnitClassUpgrade* theUpgrade = nullptr;
  float theDamage = 0.0f;
  // These classes fight with their own upgrade and damage instead of those of whoever launched
  // them.
  if (mZoneValue >= 1 || mClassID == kDamageClassOwnUpgrade) {
    theUpgrade = inAttacker->mClassUpgrade;
    theDamage = inAttacker->GetAttackDamage();
  } else {
    theUpgrade = UpgradeOfOwnerFor(*inAttacker, theWeapon);
    // The damage normally comes from the launcher; classes in this unit set keep the attack value
    // of the shot itself.
    theDamage = IsInUnitSet(kDamageSetOwnDamage) ? inAttacker->GetAttackDamage() : LauncherOrSelf(inAttacker)->GetAttackDamage();
  }
  // 5. The weapon recoils.
  if (theWeapon->IsInUnitSet(kDamageSetRecoil)) {
    GE3DPoint thePoint;
    UMVector3 theDirection{};
    // ApplyImpact tests the recoil set again on the attacker's own class, so a shot whose source
    // class is in the set is not pushed unless its own class is too.
    if (GetWeaponDirection(inAttacker, thePoint, theDirection)) ApplyImpact(inAttacker, inAttacker, thePoint, theDirection);
  }
  // 6. Area damage.
  const float theArea = theUpgrade != nullptr ? theUpgrade->mAreaEffect : 0.0f;
  // The splash gets the raw damage, because effectiveness, armour and elevation are worked out for
  // each victim. It uses the upgrade's radius, and SplashDamage leaves out the direct target.
  if (theArea != 0.0f && !TestFlag(kDamageFlagNoSplash)) {
    SplashDamage(inAttacker, theArea, theDamage, theWeapon->mAttackType, theWeapon->mToHitRow, inTarget);
  }
  // 7, 8. The target and the effectiveness against it.
  if (inTarget == nullptr || inTarget->mUnitClass == nullptr) return;
  // An effect of 0 ends the whole hit: nothing is dealt to the target, and no calamity,
  // immobilizing or beam follows.
  const float theEffect = theDamage <= 0.0f ? 0.0f : KDAttackEffectiveness(*inTarget, theWeapon->mAttackType, theWeapon->mToHitRow);
  if (theEffect <= 0.0f) return;
  // 9 to 11.
  float theValue = theEffect * theDamage - KDArmourAgainst(*inTarget, theWeapon->mToHitRow);
  // Effectiveness multiplies before armour is subtracted: 50 damage at 1.5 against armour 10 gives
  // 65. Elevation then acts on what armour left, and rounding comes last.
  theValue = KDApplyElevation(theValue, GetElevationFactor(inAttacker, inTarget));
  int32_t theAmount = KDRoundDamage(theValue);
  // 12. Friendly fire.
  const KDComplexUnit* theLauncher = KDComplexOf(LauncherOrSelf(inAttacker));
  const bool theOverride = (theAttacker != nullptr && theAttacker->mCombatState.mBehaviorOverride != 0) ||
                           (theLauncher != nullptr && theLauncher->mCombatState.mBehaviorOverride != 0);
  // A hit on a unit that is not hostile is cut to 0, or to a tenth rounded up if the attacker
  // belongs to a herd (25 becomes 3). A behaviour override on the attacker or its launcher keeps
  // the full amount. This must follow the rounding, whose minimum of 1 would undo the 0.
  if (!IsDamageHostile(*inAttacker, *inTarget) && !theOverride) {
    const bool theHerd = theAttacker != nullptr && theAttacker->mHerd != nullptr;
    theAmount = theHerd ? static_cast<int32_t>(std::ceil(static_cast<float>(theAmount) * 0.1f)) : 0;
  }
  // 13, 14. Zone scaling.
  if (mZoneParameters != nullptr) {
    const float theZoneValue = KDZoneBlockFloat(*this, 108);
    // Both factors can apply in turn, since a unit without a launcher counts as its own. A 25 with
    // factor 0.5 is rounded up to 13 here and then down to 6 by the second flag.
    if (theLauncher != nullptr && theLauncher->mCombatState.mZoneDamageFlagA != 0) {
      theAmount = static_cast<int32_t>(std::ceil(static_cast<float>(theAmount) * theZoneValue));
    }
    if (theAttacker != nullptr && theAttacker->mCombatState.mZoneDamageFlagB != 0) {
      theAmount = static_cast<int32_t>(std::floor(static_cast<float>(theAmount) * theZoneValue));
    }
    if (KDZoneBlockInt(*this, 104) == kDamageZoneKindEnergy && theAttacker != nullptr) {
      // A maximum energy of 0 adds nothing instead of dividing by zero.
      const int32_t theMaximum = theAttacker->mClassUpgrade != nullptr ? theAttacker->mClassUpgrade->mMaxEnergy : 0;
      if (theMaximum > 0) {
        // The bonus grows with the share of energy held: 30 of 120 with a block value of 20 adds
        // 5. The division is done in floats, as whole numbers would give 0 for any part-filled
        // store.
        theAmount += static_cast<int32_t>(std::floor(static_cast<float>(theAttacker->mSpecialEnergy) /
                                                     static_cast<float>(theMaximum) * KDZoneBlockFloat(*this, 116)));
      }
    }
  }
  // 15. The hit.
  const bool theWasAlive = inTarget->mHitPoints >= 1;
  inTarget->TakeDamage(inAttacker, theAmount, inAttacker->mPlayer != nullptr ? inAttacker->mPlayer->GetNumber() : 0, true, true);
  // 16. Fling.
  if (IsInUnitSet(kDamageSetFlinging) && theTargetComplex != nullptr && inTarget->mHitPoints < 1 &&
      inTarget->mUnitClass->IsInUnitSet(kDamageSetFlingable) && theTargetComplex->mIsBelowWaterSurface == 0) {
    // Bodies are thrown only by a hit that leaves them below 1 hit point, hence the place after
    // TakeDamage. The centre is the attacker's position, so the target flies away from it.
    FlingUnit(inTarget, inAttacker->GetPosition(), theArea > 1.0f ? theArea : 1.0f, true);
  }
  // 17, 18.
  if (theAttacker != nullptr) theAttacker->SetStateBit(kDamageStateInstantKill, false);
  // A credited kill casts nothing. A target that survived, was dead already or gives no credit
  // still gets the attempt, and CheckTarget decides there.
  if (!(theWasAlive && KDCreditKill(*inAttacker, *inTarget))) CastUpgradeCalamity(inAttacker, inTarget);
  // 19. An immobilizing weapon holds a living target of its unit set for
  // the zone's duration when the draw is above the zone's value.
  if (mZoneParameters != nullptr && theTargetComplex != nullptr && inTarget->mHitPoints >= 1) {
    const int32_t theKind = KDZoneBlockInt(*this, 104);
    const int32_t theSet = KDZoneBlockInt(*this, 132);
    if ((theKind == kDamageZoneKindImmobilize || theKind == kDamageZoneKindImmobilizeB) && theSet > 0 &&
        gUnitSetManager.UnitSetContainsClass(inTarget->mUnitClass->mClassID, theSet)) {
      float theDraw = 0.0f;
      // The draw is made only after all the conditions hold, and moving it would change the
      // synchronized sequence. With 0.25 in the block, a draw of 0.3 holds the target and one of
      // 0.2 does not.
      KDDrawSynchronizedRandom(theDraw);
      if (theDraw > KDZoneBlockFloat(*this, 108)) theTargetComplex->SetImmobilized(true, KDZoneBlockInt(*this, 120));
    }
  }
  // 20. The beam.
  if (mClassID == kDamageClassBeam && mZoneParameters != nullptr && KDZoneBlockInt(*this, 104) == kDamageZoneKindBeam &&
      theAttacker != nullptr) {
    // The beam passes on the final amount, after friendly-fire and zone scaling; StrikeBeam does
    // not work out effectiveness or armour anew for the others it hits.
    StrikeBeam(*theAttacker, inTarget, theAmount);
  }
}

// The aim point gives the direction alone; the length comes from the zone block. Units from a tile
// rectangle around the line are narrowed to the corridor, sorted by distance, and then damaged and
// marked in that order.
void KDUnitClass::StrikeBeam(KDComplexUnit& ioAttacker, KDUnit* inTarget, int32_t inAmount) {
  if (gWorld.mMap == nullptr) return;
  KDUnit* theAimed = nullptr;
  const GE3DPoint theAim = KDGetAttackAimPoint(ioAttacker, theAimed, inTarget, false);
  const GE3DPoint theStart = ioAttacker.GetPosition();
  float theDX = theAim.x - theStart.x;
  float theDY = theAim.y - theStart.y;
  const float theSpan = std::sqrt(theDX * theDX + theDY * theDY);
  const float theLength = KDZoneBlockFloat(*this, 120);
  // A beam without a direction or a length strikes no corridor.
  if (theSpan <= 0.0f || theLength <= 0.0f) return;
  theDX /= theSpan;
  theDY /= theSpan;
  const float theEndX = theStart.x + theDX * theLength;
  const float theEndY = theStart.y + theDY * theLength;
  const float theOuter = KDZoneBlockFloat(*this, 112);
  const float theInner = KDZoneBlockFloat(*this, 108);
  // The tiles the corridor crosses, widened by its outer reach and a tile
  // for the widest unit.
  const float theMargin = std::max(theOuter, 0.0f) + 1.0f;
  KDTileRect theRect;
  theRect.mMinX = static_cast<int32_t>(std::floor(std::min(theStart.x, theEndX) - theMargin));
  theRect.mMaxX = static_cast<int32_t>(std::floor(std::max(theStart.x, theEndX) + theMargin));
  theRect.mMinY = static_cast<int32_t>(std::floor(std::min(theStart.y, theEndY) - theMargin));
  theRect.mMaxY = static_cast<int32_t>(std::floor(std::max(theStart.y, theEndY) + theMargin));
  std::vector<KDUnit*> theCovered;
  KDCollectUnitsInTileRect(theRect, theCovered, true);
  // Squared once here, so the loop can compare distances without taking roots.
  const float theLengthSquared = theLength * theLength;
  struct Struck {
    KDUnit* mUnit;
    int32_t mTileDistance;
  };
  std::vector<Struck> theStruck;
  for (KDUnit* theUnit : theCovered) {
    KDComplexUnit* const theComplex = KDComplexOf(theUnit);
    if (theComplex == nullptr || theComplex == &ioAttacker || theUnit->mUnitClass == nullptr || !theComplex->IsPlacedOnMap()) {
      continue;
    }
    // Units without a player, and those of player 0, are neither damaged nor marked.
    if (theUnit->mPlayer == nullptr || theUnit->mPlayer->GetNumber() == 0) continue;
    const GE3DPoint thePosition = theUnit->GetPosition();
    const float theRX = thePosition.x - theStart.x;
    const float theRY = thePosition.y - theStart.y;
    // With a direction of length 1 the cross product is the distance from the beam's line:
    // direction (1, 0) and offset (3, 2) give 2. Scaling the direction earlier is what makes this
    // hold.
    const float theLine = std::fabs(theRX * theDY - theRY * theDX);
    const float theWidth = theUnit->mUnitClass->mExtent[4];
    // The share is a squared ratio, so the corridor widens slowly at first: 0.25 at half the
    // length and 1 at the full length. With outer 2 and inner 0.5 the allowance is 0.375 halfway
    // and 1.5 at the end, plus the unit's own width.
    const float theShare = (theRX * theRX + theRY * theRY) / theLengthSquared;
    if (theLine > theWidth + theOuter || theLine > theWidth + (theOuter - theInner) * theShare) continue;
    const int32_t theTX = theUnit->mTileX - ioAttacker.mTileX;
    const int32_t theTY = theUnit->mTileY - ioAttacker.mTileY;
    // Squared tile distances sort the same way as real ones and stay whole numbers, so equal
    // distances compare as exactly equal.
    theStruck.push_back({theUnit, theTX * theTX + theTY * theTY});
  }
  // Nearest first; units at one distance keep the order they were found in.
  std::stable_sort(theStruck.begin(), theStruck.end(),
                   [](const Struck& inA, const Struck& inB) { return inA.mTileDistance < inB.mTileDistance; });
  const int32_t theCount = KDZoneBlockInt(*this, 124);
  const int32_t theSet = KDZoneBlockInt(*this, 132);
  const uint32_t theOwner = ioAttacker.mPlayer != nullptr ? ioAttacker.mPlayer->GetNumber() : 0;
  int32_t theDamaged = 0;
  for (const Struck& theEntry : theStruck) {
    // The limit counts damaged units, not marked ones, and reaching it stops the marking as well.
    // A count of 0 strikes nobody.
    if (theDamaged >= theCount) break;
    KDUnit* const theUnit = theEntry.mUnit;
    // The direct target took its hit in DealDamage, so here it can only be marked. Units outside
    // the set are also marked without damage and use up none of the count; with a set of 0 nobody
    // is damaged.
    if (theUnit != inTarget && theSet > 0 && gUnitSetManager.UnitSetContainsClass(theUnit->mUnitClass->mClassID, theSet)) {
      theUnit->TakeDamage(&ioAttacker, inAmount, theOwner, true, true);
      ++theDamaged;
    }
    KDComplexUnit* const theComplex = KDComplexOf(theUnit);
    if (theComplex != nullptr && !theComplex->IsAffectedByZone(kDamageZoneKindBeamMark, false)) {
      CastBeamCalamity(ioAttacker, *theUnit);
    }
  }
}

// The mark obeys the calamity's own target test, and a refusal passes silently. An attacker
// without a player casts as player 0.
void KDUnitClass::CastBeamCalamity(KDComplexUnit& ioAttacker, KDUnit& ioUnit) {
  KDCalamityClass* const theCalamity = KDCalamityManager::Instance().GetCalamityClass(kDamageCalamityBeam);
  if (theCalamity == nullptr) return;
  if (theCalamity->CheckTarget(&ioAttacker, ioUnit.mTileX, ioUnit.mTileY, true, false, false, &ioUnit, nullptr) !=
      kkdctcValid) {
    return;
  }
  KDCalamityManager::Instance().CastUnitCalamity(kDamageCalamityBeam, static_cast<int32_t>(ioAttacker.mUnitID),
                                                 static_cast<int32_t>(ioUnit.mUnitID),
                                                 ioAttacker.mPlayer != nullptr ? ioAttacker.mPlayer->GetNumber() : 0u);
}

// Every unit is handled at most once, tracked in theStruck. The scan walks the square of tiles
// around the centre, measures each candidate's real distance, and repeats the damage steps of
// DealDamage for it.
void KDUnitClass::SplashDamage(KDUnit* inAttacker, float inRadius, float inDamage, int32_t inAttackType, int32_t inToHitRow,
                               KDUnit* inDirectTarget) {
  if (inAttacker == nullptr || gWorld.mMap == nullptr) return;
  KDComplexUnit* const theAttacker = KDComplexOf(inAttacker);
  // 1. The weapon class, its launcher and the centre.
  KDUnitClass* theWeapon = this;
  KDUnit* theLauncher = nullptr;
  if (theAttacker != nullptr && theAttacker->mCombatState.mDamageSourceClass != nullptr) {
    theWeapon = theAttacker->mCombatState.mDamageSourceClass;
    theLauncher = theAttacker->mSourceUnit;
  }
  GE3DPoint theCentre = inAttacker->GetPosition();
  int32_t theCentreX = inAttacker->mTileX;
  int32_t theCentreY = inAttacker->mTileY;
  if (theWeapon->TestFlag(kDamageFlagScatteredSplash)) {
    // A scattered splash is placed by means of the direct target, so without one there is no area
    // damage.
    if (inDirectTarget == nullptr) return;
    StartScatteredEffects(inAttacker, inDirectTarget, theCentre, theCentreX, theCentreY);
  }
  // 2. The direct target takes the direct hit only.
  std::set<const KDUnit*> theStruck;
  // The set is used for membership tests and not walked, so its pointer order, which may differ
  // between machines, cannot affect the simulation.
  if (KDComplexOf(inDirectTarget) != nullptr) theStruck.insert(inDirectTarget);
  const float theFriendlyFactor = theWeapon->mFriendlySplashFactor;
  const bool theFarReach = theLauncher != nullptr && theLauncher->mUnitClass != nullptr &&
                           theLauncher->mUnitClass->TestFlag(kDamageFlagNearBuildingReach);
  const uint32_t theAttackerPlayer = inAttacker->mPlayer != nullptr ? inAttacker->mPlayer->GetNumber() : 0;
  // Rounding up keeps partly covered tiles in the scan: a radius of 1.5 gives 2 and a square of 5
  // by 5 tiles. The distance test removes the corners.
  const int32_t r = static_cast<int32_t>(std::ceil(inRadius));
  const bool theFeller = mClassID == 500 || mClassID == 508;
  // 3. The scan; a transport killed with passengers in it starts it again.
  bool theRescan = true;
  // Passengers set down by the dead transport can only be found by reading the tiles again. The
  // restart does not hit anyone twice, because theStruck is kept, and it comes to an end because
  // each restart needs another carrier killed.
  while (theRescan) {
    theRescan = false;
    for (int32_t x = theCentreX - r; x <= theCentreX + r && !theRescan; ++x) {
      for (int32_t y = theCentreY - r; y <= theCentreY + r && !theRescan; ++y) {
        RTSTile* theTile = gWorld.mMap->GetTile(x, y);
        if (theTile == nullptr) continue;
        // Units of the tile in list order; a hit may change the list, so the
        // candidates are taken first.
        std::vector<KDUnit*> theUnits;
        for (RTSTUnitList* n = theTile->GetUnitList(); n != nullptr; n = n->mNext) {
          if (auto* theUnit = dynamic_cast<KDUnit*>(n->mUnit); theUnit != nullptr) theUnits.push_back(theUnit);
        }
        for (KDUnit* theUnit : theUnits) {
          if (theUnit->mUnitClass == nullptr || theStruck.count(theUnit) != 0) continue;
          KDComplexUnit* const theCandidate = theUnit->mComplexUnit;
          // Units without a complex part, and dead ones, take no splash damage. The one thing that
          // can happen to them is felling, by the two classes named above.
          if (theCandidate == nullptr || theUnit->mHitPoints < 1) {
            // 4. Felling.
            if (theFeller && theUnit->mResourceAmount > 0 && theUnit->mUnitClass->mIsResourceType3 != 0) {
              const int32_t dx = theUnit->mTileX - inAttacker->mTileX;
              const int32_t dy = theUnit->mTileY - inAttacker->mTileY;
              if (static_cast<float>(dx * dx + dy * dy) <= inRadius * inRadius) {
                // Adding half a turn points the yaw back along the line between the tiles, and the
                // result is wrapped into one turn: 4.0 becomes 7.14 and then 0.86. The remainder
                // keeps the sign of its input, so a negative value needs a full turn added.
                float theHeading = KDGetHeadingBetweenTiles(U2DPoint{inAttacker->mTileX, inAttacker->mTileY},
                                                            U2DPoint{theUnit->mTileX, theUnit->mTileY}) + kDamagePi;
                theHeading = std::fmod(theHeading, kDamageTwoPi);
                if (theHeading < 0.0f) theHeading += kDamageTwoPi;
                theUnit->mYaw = theHeading;
                // The whole amount goes at once, which together with the entry in theStruck keeps
                // it from being felled again.
                theUnit->TakeResources(theUnit->mResourceAmount);
                theStruck.insert(theUnit);
              }
            }
            continue;
          }
          const bool theFriendly = !IsDamageHostile(*inAttacker, *theUnit);
          // A weapon without a positive friendly factor spares everyone who is not hostile,
          // ownerless units included.
          if (theFriendly && !(theFriendlyFactor > 0.0f)) continue;
          // c. Reach.
          bool theReached = false;
          if (theUnit->mUnitClass->IsBuilding()) {
            if (mClassID == kDamageClassBuildingBreaker && !theUnit->mUnitClass->IsInUnitSet(kDamageSetBreakableBuildings)) continue;
            float theX = 0.0f, theY = 0.0f;
            theUnit->GetCenter(theX, theY);
            float theDistance = (theX - theCentre.x) * (theX - theCentre.x) + (theY - theCentre.y) * (theY - theCentre.y);
            if (theFarReach) theDistance -= 0.4f;
            // A building is treated as a circle through its footprint's corners. Size 4 and radius
            // 2 reach 4.83 from the centre, and the comparison is between squares, since
            // theDistance holds no root.
            const float theReach = static_cast<float>(theUnit->mUnitClass->mFootprintSize) * kDamageHalfDiagonal + inRadius;
            theReached = theDistance <= theReach * theReach;
          } else {
            const GE3DPoint p = theUnit->GetPosition();
            theReached = (p.x - theCentre.x) * (p.x - theCentre.x) + (p.y - theCentre.y) * (p.y - theCentre.y) <= inRadius * inRadius;
          }
          if (!theReached || (theAttacker != nullptr && !KDCanAttackUnit(theAttacker, theUnit->mUnitClass)) ||
              KDIsNaturesDeposit(*theUnit)) {
            continue;
          }
          // Entered before the immunity and effect tests, so a unit that turns out unharmed is not
          // tried again when the scan restarts.
          theStruck.insert(theUnit);
          if (mClassID == kDamageClassZoneExempt && theCandidate->mZoneEffectContainers.count(kDamageZoneKindExempt) != 0) continue;
          // f to i.
          const float theEffect = KDAttackEffectiveness(*theUnit, inAttackType, inToHitRow);
          if (theEffect <= 0.0f) continue;
          float theValue = theEffect * inDamage - KDArmourAgainst(*theUnit, inToHitRow);
          theValue = KDApplyElevation(theValue, GetElevationFactor(inAttacker, theUnit));
          // The friendly factor comes before rounding, so a friend within reach loses at least 1
          // point: 10 at 0.25 is 2.5 and rounds to 3.
          if (theFriendly) theValue *= theFriendlyFactor;
          // Read before the hit, because a death can empty the passenger list.
          const bool theCarried = !theCandidate->mPassengers.empty();
          theUnit->TakeDamage(inAttacker, KDRoundDamage(theValue), theAttackerPlayer, true, true);
          // j, k.
          if (theUnit->mHitPoints < 1) {
            if (IsInUnitSet(kDamageSetFlinging) && theUnit->mUnitClass->IsInUnitSet(kDamageSetFlingable) &&
                theCandidate->mIsBelowWaterSurface == 0) {
              FlingUnit(theUnit, theCentre, inRadius, true);
            }
            KDCreditKill(*inAttacker, *theUnit);
            if (theCarried) theRescan = true;
          }
          // The rest of this tile's list is dropped at once; the restart gathers it afresh
          // together with any new arrivals.
          if (theRescan) break;
        }
      }
    }
  }
}

// The push runs against inDirection, as a recoil does, and applies to classes in the recoil set.
// The impulse is stored in thousandths, so 2500 gives a strength of 2.5.
void KDUnitClass::ApplyImpact(KDUnit* inUnit, KDUnit* inOther, const GE3DPoint& inPoint, const UMVector3& inDirection) {
  (void)inOther;
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr || !theUnit->mUnitClass->IsInUnitSet(kDamageSetRecoil)) return;
  // A zero direction cannot be normalized, so it brings no recoil.
  if (UMVec3LengthSq(inDirection) <= 0.0f) return;
  const float theStrength = static_cast<float>(theUnit->mUnitClass->mImpactImpulse) * 0.001f;
  const GEVector theForce = UMVec3Normalize(-inDirection) * theStrength;
  theUnit->ApplyImpulse(theForce, 0.0f, inPoint, KDPForceObject::kGravity, KDPForceObject::kTerrainFriction,
                        KDPForceObject::kDrag, KDPForceObject::kGroundStraightening, false, true);
}

// The strength comes from the class that flings, while depth, height and tumbling come from the
// unit thrown.
void KDUnitClass::FlingUnit(KDUnit* inUnit, const GE3DPoint& inCentre, float inRadius, bool inAnimate) {
  (void)inRadius;
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr) return;
  const GE3DPoint thePosition = theUnit->GetPosition();
  UMVector3 theDirection{thePosition.x - inCentre.x, thePosition.y - inCentre.y, 0.0f};
  // The flat part is scaled to length 1 before the lift of 2 is added, so the angle does not
  // depend on the distance: (1, 0, 2) becomes about (0.447, 0, 0.894). A unit exactly at the
  // centre goes straight up.
  if (UMVec3LengthSq(theDirection) > 0.0f) theDirection = UMVec3Normalize(theDirection);
  theDirection.z = 2.0f;
  theDirection = UMVec3Normalize(theDirection);
  // Pushed at the middle of its height: off the centre along the throw, so
  // that the body turns over as it flies.
  GE3DPoint thePoint = thePosition;
  thePoint.z += theUnit->GetModelHeight() * 0.5f;
  float theStrength = mFlingImpulse;
  const float theDepth = theUnit->mUnitClass->mDepth;
  // A body at or below its class's negative depth gets about a third of the push: 90 becomes
  // 29.97.
  if (theDepth < 0.0f && thePosition.z <= theDepth) theStrength *= 0.333f;
  theUnit->ApplyImpulse(theDirection * theStrength, 0.0f, thePoint, KDPForceObject::kGravity,
                        KDPForceObject::kTerrainFriction, KDPForceObject::kDrag, KDPForceObject::kGroundStraightening,
                        true, true);
  // 4. A class that tumbles plays one of its fall variants when the first
  // draw is none of the animations it already plays.
  if (!inAnimate || !theUnit->mUnitClass->IsInUnitSet(kDamageSetTumbling)) return;
  if (theUnit->GetDescriptor() == nullptr) return;
  const int32_t theFirst = KDPickUnitModelVariant3(*theUnit);
  if (theFirst != theUnit->mAnimation && theFirst != theUnit->mAnimationState) {
    // The second pick is a new draw, so the variant played need not be the one just tested.
    // Reusing theFirst would change the number of draws.
    theUnit->PlayAnimation(KDPickUnitModelVariant3(*theUnit), -1, 0, true);
  }
}

// The result is mixed: 0 when nothing was cast, 1 for a cast, otherwise the refusal code of
// CheckTarget or a number for a target kind not handled here. A value other than 0 is therefore no
// proof of a cast. The pending calamity is left set.
int32_t KDUnitClass::CastCarriedCalamity(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return 0;
  const int32_t theType = theUnit->mCombatState.mPendingCalamity;
  if (theType == 0) return 0;
  // 2. Where it goes: the goal's target unit and tile, or its ground point.
  const KDUnitGoal* theGoal = theUnit->mCurrentGoal;
  if (theGoal == nullptr) return 0;
  KDUnit* theTarget = nullptr;
  GE3DPoint thePoint;
  int32_t theTileX = 0, theTileY = 0;
  // A target unit wins over the goal's point, so the cast follows the unit to where it stands now.
  if (theGoal->mGoalType == kkdugtAttackUnit || theGoal->mGoalType == kkdugtCastCalamity) {
    theTarget = theGoal->GetTargetUnit();
    if (theTarget != nullptr) {
      thePoint = theTarget->GetPosition();
      theTileX = theTarget->mTileX;
      theTileY = theTarget->mTileY;
    } else {
      theGoal->GetTargetPoint(thePoint);
      // Rounds to the nearest whole tile, also below zero: 12.6 gives 13 and -0.7 gives -1. A
      // plain cast would cut toward zero.
      theTileX = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
      theTileY = static_cast<int32_t>(std::floor(thePoint.y + 0.5f));
    }
  } else if (theGoal->mGoalType == kkdugtAttackGround) {
    theGoal->GetTargetPoint(thePoint);
    theTileX = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
    theTileY = static_cast<int32_t>(std::floor(thePoint.y + 0.5f));
  } else {
    return 0;
  }
  // 3, 4. The calamity, its caster (the shot itself for a cast on itself,
  // else whoever fired it) and its cast test.
  KDCalamityClass* theCalamity = KDCalamityManager::Instance().GetCalamityClass(theType);
  if (theCalamity == nullptr) return 0;
  // A shot may have no source unit; the caster is then null for the test and -1 in the cast calls.
  KDComplexUnit* theCaster = theType == kDamageCalamityCastOnSelf ? theUnit : theUnit->mSourceUnit;
  // The special shot skips the target test and goes straight to the cast.
  if (theType != kDamageCalamitySpecialShot) {
    const int32_t theCode =
        theCalamity->CheckTarget(theCaster, theTileX, theTileY, true, false, false, theTarget, nullptr);
    if (theCode != kkdctcValid) return theCode;
  }
  // 5. By its target kind.
  const KDPlayer* theOwner = theUnit->GetOwner();
  const uint32_t thePlayer = theOwner != nullptr ? theOwner->GetNumber() : 0u;
  const int32_t theCasterID = theCaster != nullptr ? static_cast<int32_t>(theCaster->mUnitID) : -1;
  const int32_t theKind = theCalamity->GetTargetKind();
  if (theKind == kkdctkLocation) {
    // A location cast needs no unit, and -1 stands for none.
    const int32_t theTargetID = theTarget != nullptr ? static_cast<int32_t>(theTarget->mUnitID) : -1;
    return KDCalamityManager::Instance().CastLocationCalamity(theType, theCasterID, thePoint, thePlayer, theTargetID) ? 1
                                                                                                                     : 0;
  }
  if (theKind == kkdctkUnit) {
    // A goal on bare ground cannot serve a calamity that needs a unit, so nothing is cast.
    if (theTarget == nullptr) return 0;
    return KDCalamityManager::Instance().CastUnitCalamity(theType, theCasterID, static_cast<int32_t>(theTarget->mUnitID),
                                                          thePlayer)
               ? 1
               : 0;
  }
  return theKind - kkdctkUnit;
}

// Unlike the carried calamity, the type comes from the unit's class upgrade, the striking unit
// itself is the caster, and the place is the target's tile instead of a goal's.
int32_t KDUnitClass::CastUpgradeCalamity(KDUnit* inUnit, KDUnit* inTarget) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || theUnit->mClassUpgrade == nullptr || inTarget == nullptr) return 0;
  const int32_t theType = theUnit->mClassUpgrade->mRecordWord980Value;
  if (theType == 0) return 0;
  KDCalamityClass* theCalamity = KDCalamityManager::Instance().GetCalamityClass(theType);
  if (theCalamity == nullptr) return 0;
  const int32_t theCode =
      theCalamity->CheckTarget(theUnit, inTarget->mTileX, inTarget->mTileY, true, false, true, inTarget, nullptr);
  if (theCode != kkdctcValid) return theCode;
  const int32_t theKind = theCalamity->GetTargetKind();
  // Other target kinds are reported back without a cast, so as in CastCarriedCalamity the result
  // alone does not prove one took place.
  if (theKind != kkdctkUnit) return theKind;
  const KDPlayer* theOwner = theUnit->GetOwner();
  return KDCalamityManager::Instance().CastUnitCalamity(theType, static_cast<int32_t>(theUnit->mUnitID),
                                                        static_cast<int32_t>(inTarget->mUnitID),
                                                        theOwner != nullptr ? theOwner->GetNumber() : 0u)
             ? 1
             : 0;
}
