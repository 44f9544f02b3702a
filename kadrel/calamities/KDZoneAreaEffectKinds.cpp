// The area-effect zone kinds.
#include "kadrel/calamities/KDZoneAreaEffectKinds.h"

#include <algorithm>
#include <cmath>

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

// Gives each kind of area-effect zone its own rules for whom it accepts, how strong it is and what
// it does. Healing and mana zones act in Update, on a member only while they stand first in its
// container. Morale and economy zones change a value when asked through ApplyModifier, and
// cloaking answers there too. Meteorology and cloaking zones also write state on the unit when it
// enters, which leaving has to take back. Detection zones follow their source and scan for members
// again.
bool KDZoneHealing::CanAffect(KDComplexUnit* inUnit) const {
  return inUnit != nullptr && inUnit->mHitPoints > 0 && mTemplate != nullptr &&
         mTemplate->Accepts(mOwningPlayerID, inUnit);
}

int32_t KDZoneHealing::GetStrength() const { return mTemplate != nullptr ? mTemplate->mParams[1] : 0; }

bool KDZoneHealing::Update(uint32_t inNow) {
  const auto theNow = static_cast<int32_t>(inNow);
  const int32_t theRate = GetStrength();
  const int32_t thePeriod = mTemplate != nullptr ? mTemplate->mParams[2] : 0;
  // A cinematic stops the healing but not the clock below, so its length is not made up for in one
  // large heal afterwards.
  if (!gWorld.mCinematic) {
    for (size_t i = mUnits.size(); i-- > 0;) {
      // The calls made for a unit may shorten the list; going backwards and testing the index
      // again keeps the access in range.
      if (i >= mUnits.size()) continue;
      KDComplexUnit* const theUnit = mUnits[i];
      const int32_t theMax = theUnit->GetMaxHitPoints();
      // A member that no longer fits is passed over, not removed, as are full and unfinished
      // units.
      if (!KeepsUnit(theUnit) || theUnit->mHitPoints >= theMax || theUnit->mIsComplete == 0) continue;
      KDZoneContainer* const theContainer = theUnit->GetZoneContainer(mZoneType);
      // Only the strongest healing zone around a unit heals it.
      if (theContainer == nullptr || theContainer->GetZones().empty() || theContainer->GetZones().front() != this) {
        continue;
      }
      // The wait is kept per unit in its container, so healing zones that share the container
      // share one wait. A rate below the one already noted on the unit does nothing.
      if (inNow - theContainer->mLastApplyTime < static_cast<uint32_t>(thePeriod) || theRate < theUnit->mHealRate) {
        continue;
      }
      // Counts the time since this zone's last update, not since the unit was last healed. At rate
      // 5, 2000 ms give 10 points; at rate 1, 200 ms round to 0 and are raised to 1.
      const float theElapsed = static_cast<float>(theNow - mLastUpdateTime) * 0.001f;
      const int32_t theAmount =
          std::max(static_cast<int32_t>(std::floor(theElapsed * static_cast<float>(theRate) + 0.5f)), 1);
      theUnit->SetHitPoints(std::min(theUnit->mHitPoints + theAmount, theMax), true);
      theUnit->StartEffect(kHealEvent, theUnit->mGraphicsFrame);
      theContainer->mLastApplyTime = inNow;
      theUnit->mHealRate = std::max(theUnit->mHealRate, theRate);
    }
  }
  mLastUpdateTime = theNow;
  mNextUpdateTime = theNow + kPulse;
  return true;
}

bool KDZoneMorale::GetUnitEffectEvent(int32_t& outEvent) const {
  // Set even when the answer is false, so a caller must go by the return value.
  outEvent = 96;
  return mTemplate == nullptr || mTemplate->mIndex != kNoChangeTemplate;
}

int32_t KDZoneMorale::GetLevel() const { return mTemplate != nullptr ? mTemplate->mParams[1] : 0; }

bool KDZoneMorale::ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue,
                                 const KDComplexUnit* inUnit) const {
  if (inCategory != kCategory) return false;
  if (inUnit != nullptr && ExcludesUnit(inUnit)) return false;
  // Answers true without writing outValue, so the caller must have put a usable value there
  // beforehand.
  if (mTemplate != nullptr && mTemplate->mIndex == kNoChangeTemplate) return true;
  // Each level takes a tenth off the base: level 3 on 50 takes 15 and leaves 35, level 10 leaves
  // 0. The clamp keeps the result from passing zero or growing beyond the base.
  const int32_t theLevel = std::clamp(GetLevel(), 0, 10);
  outValue = inBase - static_cast<int32_t>(
                          std::floor(static_cast<float>(theLevel) * 0.1f * static_cast<float>(inBase) + 0.5f));
  return true;
}

KDZoneMoraleFromBuildings::KDZoneMoraleFromBuildings(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate,
                                                     KDComplexUnit* inSourceUnit,
                                                     std::unique_ptr<KDZoneShapeBase> inShape, int32_t inZoneType,
                                                     int32_t inOwningPlayer)
    : KDZoneMorale(inZoneID, inTemplate, inSourceUnit, std::move(inShape), inZoneType, inOwningPlayer) {
  const KDPlayer* const theOwner = inSourceUnit != nullptr ? inSourceUnit->GetOwner() : nullptr;
  // Looked up once, for the player who owns the source unit at this moment. Without a positive id
  // no building is counted.
  if (theOwner != nullptr) mBuildingClassID = theOwner->GetCivSpecificUnitClassID(kBuildingDefine);
  mCap = inTemplate != nullptr ? inTemplate->mParams[0] : 0;
}

bool KDZoneMoraleFromBuildings::IsCountedBuilding(const KDComplexUnit* inUnit) const {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && mBuildingClassID > 0 &&
         inUnit->mUnitClass->mClassID == mBuildingClassID;
}

// The counted buildings are members so that they raise the level, but their own morale is left
// alone.
bool KDZoneMoraleFromBuildings::ExcludesUnit(const KDComplexUnit* inUnit) const { return IsCountedBuilding(inUnit); }

bool KDZoneMoraleFromBuildings::CanAffect(KDComplexUnit* inUnit) const {
  constexpr uint32_t kBitNoMorale = 4;
  // These refusals come before the split below, so they hold for counted buildings as well.
  if (inUnit == nullptr || inUnit->mHitPoints < 1 || inUnit->TestStateBit(kBitNoMorale) || mTemplate == nullptr) {
    return false;
  }
  if (!IsCountedBuilding(inUnit)) return mTemplate->Accepts(mOwningPlayerID, inUnit);
  // The counted buildings need only stand in the relation and be built.
  const KDPlayer* const theOwner =
      mOwningPlayerID >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(mOwningPlayerID)) : nullptr;
  return theOwner != nullptr && inUnit->mIsComplete != 0 &&
         theOwner->HasRelation(inUnit->GetOwner(), mTemplate->mRelationCode);
}

void KDZoneMoraleFromBuildings::SetCount(int32_t inCount) {
  // The count is kept uncapped beside the capped level. With a cap of 5 and 7 buildings the level
  // is 5; when one leaves, the count is 6, the level stays 5 and nobody is notified.
  mBuildingCount = std::max(inCount, 0);
  // A negative cap is raised to 0 because std::clamp needs its upper bound to be no lower than its
  // lower one.
  const int32_t theLevel = std::clamp(mBuildingCount, 0, std::max(mCap, 0));
  if (theLevel == mLevel) return;
  mLevel = theLevel;
  // The members' morale follows the new level.
  NotifyUnits(false);
}

void KDZoneMoraleFromBuildings::OnUnitEnter(KDComplexUnit* inUnit) {
  // Counted before the unit is reapplied, so that the level already includes a building that has
  // just come in.
  if (IsCountedBuilding(inUnit)) SetCount(mBuildingCount + 1);
  ReapplyToUnit(inUnit);
  int32_t theEvent = kNoEvent;
  // No effect is started while a saved game loads, though the count and the reapplying above still
  // happen.
  if (inUnit != nullptr && GetUnitEffectEvent(theEvent) && !gWorld.mLoadingSavedGame) {
    inUnit->StartEffect(theEvent, inUnit->mGraphicsFrame);
  }
}

void KDZoneMoraleFromBuildings::OnUnitLeave(KDComplexUnit* inUnit) {
  if (IsCountedBuilding(inUnit)) SetCount(mBuildingCount - 1);
  KDZoneMorale::OnUnitLeave(inUnit);
}

uint32_t KDZoneMoraleFromBuildings::ComputeChecksum() const {
  // The count goes in as well as the level, since two games may differ in buildings beyond the cap
  // while their levels agree.
  return KDZoneMorale::ComputeChecksum() + static_cast<uint32_t>(mBuildingCount) + static_cast<uint32_t>(mLevel);
}

int32_t KDZoneMoraleFromMilitaryHeroes::GetLevel() const {
  // A dead or missing hero gives level 0, which takes nothing off in ApplyModifier, even while the
  // zone still exists.
  if (mSourceUnit == nullptr || mSourceUnit->mHitPoints < 1 || mSourceUnit->mUnitClass == nullptr) return 0;
  return static_cast<int32_t>(std::floor(mSourceUnit->mUnitClass->mHeroMoraleValue + 0.5f));
}

// The level in tenths, cut to a whole number: 1.25 gives 12.
int32_t KDZoneEconomy::GetStrength() const { return static_cast<int32_t>(GetLevel() * 10.0f); }

bool KDZoneEconomy::ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue, const KDComplexUnit*) const {
  if (inCategory != kCategory) return false;
  const float theLevel = std::clamp(GetLevel(), 0.0f, 10.0f);
  // Here the level is a factor, not a reduction as with morale: 1 leaves the base as it is, 1.5 on
  // 11 gives 17, and 0 wipes it out.
  outValue = static_cast<int32_t>(std::floor(theLevel * static_cast<float>(inBase) + 0.5f));
  return true;
}

float KDZoneEconomyFromUnits::GetLevel() const {
  if (mSourceUnit == nullptr || mSourceUnit->mUnitClass == nullptr) return 0.0f;
  return std::clamp(mSourceUnit->mUnitClass->mEconomyLevel, 0.0f, 10.0f);
}

int32_t KDZoneManaRegeneration::GetStrength() const { return mTemplate != nullptr ? mTemplate->mParams[1] : 0; }

bool KDZoneManaRegeneration::CanAffect(KDComplexUnit* inUnit) const {
  // The class upgrade is tested before the maximum energy is asked for, and a unit that can hold
  // no energy is never a member.
  return inUnit != nullptr && inUnit->mHitPoints > 0 && inUnit->mClassUpgrade != nullptr &&
         KDGetUnitMaxEnergy(inUnit) > 0 && mTemplate != nullptr && mTemplate->Accepts(mOwningPlayerID, inUnit);
}

void KDZoneManaRegeneration::OnUnitEnter(KDComplexUnit* inUnit) {
  // Goes to the base zone directly, past the area-effect step that would show the icon at once. A
  // unit that enters full shows nothing until Update first refills it.
  KDZoneBase::OnUnitEnter(inUnit);
  if (inUnit == nullptr || mTemplate == nullptr || inUnit->mClassUpgrade == nullptr) return;
  if (inUnit->mSpecialEnergy < KDGetUnitMaxEnergy(inUnit) && !inUnit->HasRunningEffect(kManaEvent)) {
    inUnit->StartEffect(kManaEvent, inUnit->mGraphicsFrame);
    inUnit->AddAreaEffectIcon(mTemplate->mIndex);
  }
}

void KDZoneManaRegeneration::OnUnitLeave(KDComplexUnit* inUnit) {
  KDZoneBase::OnUnitLeave(inUnit);
  if (inUnit == nullptr) return;
  // The effect stops even if another mana zone still covers the unit; that zone starts it again
  // with its next refill.
  if (inUnit->HasRunningEffect(kManaEvent)) inUnit->StopEffect(kManaEvent);
  if (mTemplate != nullptr) inUnit->RemoveAreaEffectIcon(mTemplate->mIndex);
}

bool KDZoneManaRegeneration::Update(uint32_t inNow) {
  const int32_t theAmount = GetStrength();
  const int32_t thePeriod = mTemplate != nullptr ? mTemplate->mParams[2] : 0;
  if (!gWorld.mCinematic) {
    for (size_t i = mUnits.size(); i-- > 0;) {
      if (i >= mUnits.size()) continue;
      KDComplexUnit* const theUnit = mUnits[i];
      if (!KeepsUnit(theUnit)) {
        // Removal shortens mUnits, which is why the loop runs backwards and tests its index.
        RemoveUnit(theUnit, true, true, true, true);
        continue;
      }
      const int32_t theMax = KDGetUnitMaxEnergy(theUnit);
      // A full unit leaves before the container's time is touched, so once it spends energy it
      // need not wait a whole new period.
      if (theUnit->mSpecialEnergy >= theMax) {
        if (theUnit->HasRunningEffect(kManaEvent)) theUnit->StopEffect(kManaEvent);
        continue;
      }
      KDZoneContainer* const theContainer = theUnit->GetZoneContainer(mZoneType);
      // Only the strongest mana zone around a unit refills it.
      if (theContainer == nullptr || theContainer->GetZones().empty() || theContainer->GetZones().front() != this ||
          inNow - theContainer->mLastApplyTime < static_cast<uint32_t>(thePeriod)) {
        continue;
      }
      // A fixed amount for each period, not scaled by elapsed time as healing is: 95 plus 10 with
      // a maximum of 100 gives 100.
      theUnit->mSpecialEnergy = std::min(theUnit->mSpecialEnergy + theAmount, theMax);
      theContainer->mLastApplyTime = inNow;
      if (!theUnit->HasRunningEffect(kManaEvent)) {
        theUnit->StartEffect(kManaEvent, theUnit->mGraphicsFrame);
        if (mTemplate != nullptr) theUnit->AddAreaEffectIcon(mTemplate->mIndex);
      }
    }
    // Potential units get the same test, so that one which no longer fits does not stay on the
    // waiting list.
    for (size_t i = mPotentialUnits.size(); i-- > 0;) {
      if (i < mPotentialUnits.size() && !KeepsUnit(mPotentialUnits[i])) {
        RemovePotentialUnit(mPotentialUnits[i], true, true, true, true);
      }
    }
  }
  mLastUpdateTime = static_cast<int32_t>(inNow);
  // At least 1 ms ahead, so a period of zero does not leave the zone due again at the same moment.
  mNextUpdateTime = static_cast<int32_t>(inNow) + std::max(thePeriod, 1);
  return true;
}

KDZoneMeteorology::KDZoneMeteorology(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate,
                                     KDComplexUnit* inSourceUnit, std::unique_ptr<KDZoneShapeBase> inShape,
                                     int32_t inZoneType, int32_t inOwningPlayer)
    : KDZoneAreaEffect(inZoneID, inTemplate, inSourceUnit, std::move(inShape), inZoneType, inOwningPlayer) {
  if (inTemplate != nullptr) mWeatherFactor = inTemplate->mFloats[0];
  KDCivPowerRecord thePower;
  // The set index is checked against the number of sets before it is kept, because CanAffect later
  // tests only that it is not negative.
  if (gCivPowersManager.GetPowerInfo(kPower, thePower) && thePower.mUnitSet >= 0 &&
      static_cast<uint32_t>(thePower.mUnitSet) < gUnitSetManager.GetUnitSetCount()) {
    mUnitSet = thePower.mUnitSet;
  }
}

// The template's own acceptance test is not used: the power's unit set picks the classes, and the
// template gives only the relation to the owner.
bool KDZoneMeteorology::CanAffect(KDComplexUnit* inUnit) const {
  if (inUnit == nullptr || inUnit->mHitPoints <= 0 || inUnit->mUnitClass == nullptr || mUnitSet < 0 ||
      mTemplate == nullptr || !gUnitSetManager.UnitSetContainsClass(inUnit->mUnitClass->mClassID, mUnitSet)) {
    return false;
  }
  const KDPlayer* const theOwner =
      mOwningPlayerID >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(mOwningPlayerID)) : nullptr;
  return theOwner != nullptr && theOwner->HasRelation(inUnit->GetOwner(), mTemplate->mRelationCode);
}

void KDZoneMeteorology::OnUnitEnter(KDComplexUnit* inUnit) {
  KDZoneAreaEffect::OnUnitEnter(inUnit);
  if (inUnit == nullptr) return;
  // The first zone sets the factor and later ones only count. Entering a 0.5 zone and then a 0.25
  // zone keeps 0.5, whichever of the two is left first.
  if (inUnit->mMeteorologyCount == 0) inUnit->mWeatherFactor = mWeatherFactor;
  ++inUnit->mMeteorologyCount;
}

void KDZoneMeteorology::OnUnitLeave(KDComplexUnit* inUnit) {
  KDZoneAreaEffect::OnUnitLeave(inUnit);
  if (inUnit == nullptr) return;
  // Tested before the count goes down: 1 means that this is the last zone, and the factor returns
  // to 1.0. A count already at 0 stays there.
  if (inUnit->mMeteorologyCount == 1) inUnit->mWeatherFactor = 1.0f;
  inUnit->mMeteorologyCount = std::max(inUnit->mMeteorologyCount - 1, 0);
}

int32_t KDZoneCloaking::GetStrength() const { return mTemplate != nullptr ? mTemplate->mParams[0] : 0; }

bool KDZoneCloaking::ApplyModifier(int32_t inCategory, int32_t, int32_t& outValue, const KDComplexUnit*) const {
  if (inCategory != kCategory) return false;
  // The strength replaces the value outright; the base plays no part.
  outValue = GetStrength();
  return true;
}

void KDZoneCloaking::OnUnitEnter(KDComplexUnit* inUnit) {
  // The area-effect entry step is not called, so entering sets the flag without adding the
  // template's icon.
  if (inUnit != nullptr) inUnit->mZoneStateFlags |= KDComplexUnit::kZoneStateCloaked;
}

void KDZoneCloaking::OnUnitLeave(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // The complement is computed as an int, so the cast brings it back to a byte and leaves the
  // other flags as they were.
  inUnit->mZoneStateFlags &= static_cast<uint8_t>(~KDComplexUnit::kZoneStateCloaked);
  // The unit's dot shows again where it stands.
  if (gMiniMap != nullptr) gMiniMap->UpdateUnitPosition(inUnit, kRTSOffMap, kRTSOffMap, inUnit->mTileX, inUnit->mTileY, false);
}

bool KDZCloakingDetection::GetUnitEffectEvent(int32_t& outEvent) const {
  if (mTemplate != nullptr && mTemplate->mIndex == kRevealTemplate) {
    outEvent = kRevealEvent;
    return true;
  }
  outEvent = kNoEvent;
  return false;
}

// Templates 65 to 68, both ends included, take the radius from the source unit's class, and the
// rest take their own factor. Fractions are cut, so 7.9 gives 7, and a source without a class
// gives 0.
int32_t KDZCloakingDetection::GetStrength() const {
  constexpr int32_t kFirstClassRadius = 65;
  constexpr int32_t kLastClassRadius = 68;
  if (mTemplate == nullptr) return 0;
  if (mTemplate->mIndex >= kFirstClassRadius && mTemplate->mIndex <= kLastClassRadius) {
    const KDUnitClass* const theClass = mSourceUnit != nullptr ? mSourceUnit->mUnitClass : nullptr;
    return theClass != nullptr ? static_cast<int32_t>(std::floor(theClass->mDetectionRadius)) : 0;
  }
  return static_cast<int32_t>(std::floor(mTemplate->mRadiusFactor));
}

void KDZCloakingDetection::OnUnitEnter(KDComplexUnit* inUnit) {
  KDZoneAreaEffect::OnUnitEnter(inUnit);
  // The sound belongs to the reveal template alone and is played for each unit that enters, not
  // once for the zone.
  if (inUnit == nullptr || mTemplate == nullptr || mTemplate->mIndex != kRevealTemplate) return;
  if (KDSoundObject* const theSound = KDGetSoundObject(kRevealSound); theSound != nullptr) theSound->PlayOneShotDefault();
}

// Reshapes the zone in place and leaves the member lists alone; Update scans afterwards. A zone
// without a shape still reports success.
bool KDZCloakingDetection::MoveTo(bool, float inX, float inY) {
  if (mShape == nullptr) return true;
  KDZoneShapeDescriptor theDescriptor;
  BuildShapeDescriptor(theDescriptor, inX, inY);
  mShape->SetFromDescriptor(theDescriptor);
  return true;
}

bool KDZCloakingDetection::Update(uint32_t inNow) {
  if (mSourceUnit != nullptr && mSourceUnit->mTileX == kRTSOffMap) {
    // While the source is off the map the zone holds nobody and its shape stays where it was;
    // scanning resumes once the source has a tile again.
    if (!mUnits.empty()) RemoveAllUnits(true, true);
  } else if (mSourceUnit != nullptr) {
    // Moved before the scan, so that members are sought around the source's present place.
    MoveToSource(false);
    // With anyone inside, the scan is made each time, so the influence test below cannot delay
    // noticing a change among the members.
    bool theRescan = !mUnits.empty();
    if (!theRescan && mShape != nullptr) {
      // Nobody inside: look again only where the owner has influence.
      const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
      const KDZoneTileRect& theBounds = mShape->GetTileBounds();
      theRescan = theTable != nullptr && theTable->SumInRectangle(mOwningPlayerID, theBounds.mLeft, theBounds.mRight,
                                                                   theBounds.mBottom, theBounds.mTop) > 0;
    }
    if (theRescan) Initialize(false);
  }
  const int32_t thePeriod = mTemplate != nullptr ? mTemplate->mParams[0] : 0;
  mNextUpdateTime = static_cast<int32_t>(inNow) + std::max(thePeriod, 1);
  // The time is set even on the last run; the answer turns false once the source is gone or has no
  // hit points.
  return mSourceUnit != nullptr && mSourceUnit->mHitPoints > 0;
}
