// The storms: the storm unit, the strikes and the weather aura.
#include "kadrel/calamities/KDCCHurricane.h"

#include <cmath>
#include <vector>

#include "engine/se/SESMInstanceNode.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityUnits.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Living units of these object types keep a storm away.
constexpr int32_t kStormBlockerA = 182;
constexpr int32_t kStormBlockerB = 660;

}  // namespace

void KDCCHurricane::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  mStormSound = KDCalamityRecordSound(inRecord, 0);
  mHitEffect = KDCalamityRecordEffect(inRecord);
  mHitSound = KDCalamityRecordSound(inRecord, 1);
  mStrikeRadius = KDBoundedReach(inRecord.GetFloat(kKindParameters, 0));
  // The record holds a percentage: 35 becomes 0.35, which Strike compares with a random number.
  mHitChance = static_cast<float>(inRecord.GetInt32(kKindIntegers, 3)) * 0.01f;
  mDamagePerInterval = inRecord.GetInt32(kKindIntegers, 0);
  mInterval = inRecord.GetInt32(kKindIntegers, 1);
  mTargetAreaRadius = static_cast<int32_t>(KDBoundedTiles(inRecord.GetInt32(kKindIntegers, 2)));
  mStormClass = inRecord.GetInt32(kUnitClass);
  mWaterOnly = inRecord.GetByte(kKindFlags.GetElementOffset(1));
}

// mInteger1 gathers the milliseconds since the last strikes; TakeStrikes reads and rewrites it.
void KDCCHurricane::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mInteger1 = 0; }

// Update calls this as well, right after it has tried to raise the storm, so the sound has a
// single place where it starts.
void KDCCHurricane::OnCalamityLoaded(KDCalamity& ioCalamity) { KDStartCalamitySound(ioCalamity, mStormSound); }

bool KDCCHurricane::CreateStormUnit(KDCalamity& ioCalamity) {
  const KDUnitClass* const theClass = KDGetUnitClass(mStormClass);
  if (theClass == nullptr) return false;
  // Half the footprint is taken off both coordinates: a storm of size 4 aimed at (50, 50) is made
  // at (48, 48). Its height is the class's cruise altitude, whatever the height of the target.
  const float theHalf = static_cast<float>(theClass->mFootprintSize) * 0.5f;
  const GE3DPoint thePoint{ioCalamity.mTargetLocation.x - theHalf, ioCalamity.mTargetLocation.y - theHalf,
                           theClass->mCruiseAltitude};
  KDUnit* const theStorm = KDCreateCalamityUnitAt(ioCalamity, mStormClass, thePoint, -1);
  if (theStorm == nullptr) return false;
  KDCompleteCalamityUnit(theStorm, false);
  ioCalamity.SetTargetUnit(theStorm);
  // The maker's reference: the calamity and the world hold their own.
  theStorm->Dereference();
  return true;
}

int32_t KDCCHurricane::TakeStrikes(KDCalamity& ioCalamity, float inElapsed) const {
  const float theGathered = static_cast<float>(ioCalamity.mInteger1) + inElapsed;
  // Stored before the early return, so that time too short for a strike is kept for the next step.
  // The counter holds whole milliseconds, while the tests below use the unrounded sum.
  ioCalamity.mInteger1 = static_cast<int32_t>(std::floor(theGathered + 0.5f));
  // The interval divides: a record without one never strikes.
  if (mInterval <= 0 || theGathered < static_cast<float>(mInterval)) return 0;
  const auto theInterval = static_cast<float>(mInterval);
  // Rounds to the nearest count instead of cutting off. With an interval of 1000, 1400 gathered ms
  // give one strike and leave 400; 1600 give two and leave -400, so the next strike needs 1400 ms
  // more.
  const auto theStrikes = static_cast<int32_t>(std::floor(theGathered / theInterval + 0.5f));
  ioCalamity.mInteger1 =
      static_cast<int32_t>(std::floor(theGathered - static_cast<float>(theStrikes) * theInterval + 0.5f));
  return theStrikes;
}

// Reads mUnitClass unchecked, so the caller must have ruled out a unit without a class, as Strike
// does. A type not listed here strikes no unit at all, so a new storm type needs its own case.
bool KDCCHurricane::StrikesWhere(const KDUnit& inUnit) const {
  switch (mType) {
    case 4: return inUnit.mUnitClass->GetSwimDepth() >= 0.0f || inUnit.IsUnderWaterSurface();
    case 39:
    case 42:
    case 102: return !inUnit.IsUnderWaterSurface();
    default: return false;
  }
}

void KDCCHurricane::Strike(KDCalamity& ioCalamity, KDUnit& inStorm, int32_t inAmount) {
  std::vector<KDUnit*> theUnits;
  const GE3DPoint& thePoint = ioCalamity.mTargetLocation;
  // The circle lies around the target location, which Update has just moved to the storm, so the
  // strikes travel with it.
  KDCollectUnitsOnTilesInCircle(thePoint.x, thePoint.y, mStrikeRadius, theUnits);
  const KDPlayer* const theStormOwner = inStorm.GetOwner();
  // The order matters: each unit that passes the filters draws one random number, so walking the
  // list another way, or moving a filter behind the draw, would hand the numbers to other units.
  for (auto theIt = theUnits.rbegin(); theIt != theUnits.rend(); ++theIt) {
    KDUnit* const theUnit = *theIt;
    const KDPlayer* const theOwner = theUnit->GetOwner();
    if (theUnit == &inStorm || theOwner == nullptr || theStormOwner == nullptr || theOwner == theStormOwner ||
        !theStormOwner->IsHostileToward(theOwner->GetNumber())) {
      continue;
    }
    // A negative set number matches no unit. The class is tested before StrikesWhere, which relies
    // on it.
    if (theUnit->mUnitClass == nullptr || mTargetUnitSet < 0 ||
        !theUnit->mUnitClass->IsInUnitSet(static_cast<uint32_t>(mTargetUnitSet)) || !StrikesWhere(*theUnit)) {
      continue;
    }
    // One draw covers all strikes of the step: two strikes of 50 are a single chance for 100
    // damage, not two chances for 50.
    if (KDSynchronizedRandomFloat() <= mHitChance) StrikeUnit(ioCalamity, *theUnit, inStorm, inAmount);
  }
}

void KDCCHurricane::StrikeUnit(KDCalamity& ioCalamity, KDUnit& ioUnit, KDUnit& inStorm, int32_t inAmount) {
  // Units without hit points are dropped only here, after their draw, so they still use up a
  // random number.
  if (ioUnit.mHitPoints < 1) return;
  const GE3DPoint theUnitPoint = ioUnit.GetPosition();
  const GE3DPoint theStormPoint = inStorm.GetPosition();
  const float dx = theUnitPoint.x - theStormPoint.x;
  const float dy = theUnitPoint.y - theStormPoint.y;
  const float dz = theUnitPoint.z - theStormPoint.z;
  // The two units' reach: their collision spheres.
  const float theReach = (ioUnit.mUnitClass != nullptr ? ioUnit.mUnitClass->GetScaledRate(false) : 0.0f) +
                         (inStorm.mUnitClass != nullptr ? inStorm.mUnitClass->GetScaledRate(false) : 0.0f) +
                         mStrikeRadius;
  // The distance is measured in three dimensions, so a storm's height counts. With rates of 1 and
  // 2 and a strike radius of 5 the reach is 8; a unit 6 away and 6 below is missed, as 64 is not
  // greater than 72.
  if (!(theReach * theReach > dx * dx + dy * dy + dz * dz)) return;
  if (mHitEffect != -1 && gCalamityEffects != nullptr) {
    // The effect starts above the unit, 1.5 below the storm's position, and is given the drop to
    // the unit: a storm at height 20 over a unit at 3 starts it at 18.5 with a drop of 15.5.
    const float theTop = theStormPoint.z - 1.5f;
    gCalamityEffects->StartEffect(mHitEffect, GE3DPoint{theUnitPoint.x, theUnitPoint.y, theTop},
                                  theTop - theUnitPoint.z);
  }
  if (mHitSound != nullptr) {
    if (SESMInstanceNode* const theNode = mHitSound->StartInstance()) {
      ioCalamity.SetSound2(theNode);
      // The reference that came with the new instance is given back only after the calamity has
      // been handed the node.
      theNode->Dereference();
    }
  }
  const KDPlayer* const theOwner = ioUnit.GetOwner();
  if (theOwner == nullptr || theOwner->GetNumber() == 0) return;
  // Immunity is asked for only when the record wants it, and it stops just the damage: the effect
  // and the sound have already been started.
  if (mBlockedByImmunity != 0 && ioUnit.mComplexUnit != nullptr && ioUnit.mComplexUnit->IsAffectedByZone(3, true)) {
    return;
  }
  ioUnit.TakeDamage(ioCalamity.mCaster, inAmount, static_cast<uint32_t>(ioCalamity.mPlayerNumber), true, false);
}

int32_t KDCCHurricane::Update(KDCalamity& ioCalamity, float inElapsed) {
  if (ioCalamity.mTargetUnit != nullptr) {
    UpdateSound(ioCalamity, -1.0f, true);
  } else {
    // Virtual, so the meteorology's storm gets its aura on the same path. While there is no target
    // unit, each step tries again.
    CreateStormUnit(ioCalamity);
    OnCalamityLoaded(ioCalamity);
  }
  // Without a storm there is nothing to follow or strike from: only the
  // time runs.
  KDUnit* const theStorm = ioCalamity.mTargetUnit;
  if (theStorm != nullptr) {
    // Must come before Strike, which takes the target location as the centre of its circle.
    ioCalamity.SetTargetLocation(theStorm->GetPosition(), true);
    const int32_t theStrikes = TakeStrikes(ioCalamity, inElapsed);
    if (theStrikes > 0) {
      const float theAmount = static_cast<float>(mDamagePerInterval) * static_cast<float>(theStrikes);
      // The limits keep the product inside the range of int32_t, where a conversion from float is
      // defined: 3000000 damage times 1000 strikes would be 3e9 and is cut to 2e9.
      Strike(ioCalamity, *theStorm, static_cast<int32_t>(std::fmin(std::fmax(theAmount, -2.0e9f), 2.0e9f)));
    }
  }
  return AdvanceTime(ioCalamity, inElapsed, -1);
}

void KDCCHurricane::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  KDRemoveCalamityTargetUnit(ioCalamity);
}

bool KDCCHurricane::IsValidTargetTile(KDComplexUnit*, KDUnit*, int32_t inTileX, int32_t inTileY) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return false;
  const auto theX = static_cast<float>(inTileX);
  const auto theY = static_cast<float>(inTileY);
  // Height 0 is the water level here, so a water-only storm refuses a tile whose ground lies at or
  // above it.
  if (mWaterOnly != 0 && KDCalamityGroundHeight(theX, theY) >= 0.0f) return false;
  if (!theMap->IsAreaInsideMap(inTileX, inTileY, static_cast<float>(mTargetAreaRadius))) return false;
  const KDUnitClass* const theClass = KDGetUnitClass(mStormClass);
  // The room kept free grows with the storm: a rate of 4 gives a radius of 6. If the class is not
  // found, the radius is 0.
  const float theRoom = 1.5f * (theClass != nullptr ? theClass->GetScaledRate(false) : 0.0f);
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTilesInCircle(theX, theY, theRoom, theUnits);
  for (const KDUnit* const theUnit : theUnits) {
    // Blockers count whoever owns them, but only while they have hit points left.
    if (theUnit->mHitPoints > 0 && theUnit->mUnitClass != nullptr &&
        (theUnit->mUnitClass->mClassID == kStormBlockerA || theUnit->mUnitClass->mClassID == kStormBlockerB)) {
      return false;
    }
  }
  return true;
}

void KDCCHurricane::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  // RemoveMediaReference must release the same two sounds, or their use would no longer balance.
  KDAcquireCalamitySounds({mStormSound, mHitSound});
}

void KDCCHurricane::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mStormSound, mHitSound});
}

void KDCCMeteorology::InitFromDatabaseRecord(const KDRecord& inRecord) {
  // The base reads the same integer as the percentage of mHitChance, so one record value feeds
  // both fields.
  mTemplateIndex = inRecord.GetInt32(KDCalamityLayout::kKindIntegers, 3);
  KDCCHurricane::InitFromDatabaseRecord(inRecord);
}

bool KDCCMeteorology::CreateStormUnit(KDCalamity& ioCalamity) {
  if (!KDCCHurricane::CreateStormUnit(ioCalamity)) return false;
  // Has to follow the base call, because ApplyEffect finds the storm through mTargetUnit, which
  // the base sets.
  ApplyEffect(ioCalamity);
  return true;
}

void KDCCMeteorology::ApplyEffect(KDCalamity& ioCalamity) {
  KDComplexUnit* const theStorm = ioCalamity.mTargetUnit != nullptr ? ioCalamity.mTargetUnit->mComplexUnit : nullptr;
  // A storm without a complex part gets no aura, yet CreateStormUnit still reports success.
  if (theStorm != nullptr) KDGiveCalamityAura(ioCalamity, *theStorm, mTemplateIndex);
}

void KDCCMeteorology::Finish(KDCalamity& ioCalamity) {
  auto* const theZone = dynamic_cast<KDZoneBase*>(ioCalamity.mLinkedObject);
  KDComplexUnit* const theStorm = ioCalamity.mTargetUnit != nullptr ? ioCalamity.mTargetUnit->mComplexUnit : nullptr;
  // The zone is taken off while the storm is still the target unit; the base's Finish removes the
  // storm, after which there would be nothing to take it from. With no linked zone this step is
  // skipped.
  if (theZone != nullptr && theStorm != nullptr) theStorm->RemoveGeneratedZone(theZone, true, true, true);
  ioCalamity.SetLinkedObject(nullptr);
  KDCCHurricane::Finish(ioCalamity);
}

float KDCCMeteorology::GetAreaRadius() const {
  const KDAreaEffectTemplate* const theTemplate = gAEManager.GetTemplate(mTemplateIndex);
  // Replaces the base's radius of twice the strike radius with the aura's own reach; an index
  // without a template gives 0.
  return theTemplate != nullptr ? KDZoneAreaEffect::AuraRadiusOf(nullptr) * theTemplate->mRadiusFactor : 0.0f;
}

void KDCCMeteorology::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}
