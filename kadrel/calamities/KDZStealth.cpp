// The stealth aura.
#include "kadrel/calamities/KDZStealth.h"

#include <algorithm>
#include <cmath>

#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/units/RTSUnit.h"

KDZStealth::KDZStealth(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                       std::unique_ptr<KDZoneShapeBase> inShape, int32_t inZoneType, int32_t inOwningPlayer)
    : KDZoneAreaEffect(inZoneID, inTemplate, inSourceUnit, std::move(inShape), inZoneType, inOwningPlayer) {
  // A radius of exactly 0 means no reach, so the zone starts off the map; RepairPointers makes the
  // same exception. mReadyTime starts at 0 here, so the first Update makes the unit stealthed
  // unless a unit entered or left before it.
  if (inTemplate != nullptr && inTemplate->mRadiusFactor == 0.0f) mOffMap = 1;
}

// The ready time is set to never, so the zone cannot turn stealthed before Restore has read its
// state.
KDZStealth::KDZStealth() : KDZoneAreaEffect(kZoneType) { mReadyTime = -1; }

// Lower is harder to see. The clamp holds odd data in range: a template value of 0.3 stays 0.3,
// while 1.4 becomes 1, which is fully visible.
float KDZStealth::GetStealthValue() const {
  if (mStealthed == 0 || mTemplate == nullptr) return 1.0f;
  return std::clamp(mTemplate->mValue, 0.0f, 1.0f);
}

const KDZStealth* KDZStealth::FindOn(const KDComplexUnit& inUnit) {
  for (const KDZoneBase* theZone : inUnit.mGeneratedZones) {
    // The first zone of the stealth type decides the answer; the cast gives null if that zone is
    // not a KDZStealth.
    if (theZone != nullptr && theZone->GetZoneType() == kZoneType) return dynamic_cast<const KDZStealth*>(theZone);
  }
  return nullptr;
}

int32_t KDZStealth::GetDelay() { return KDWorldTable::GetIntValue(kDelayEntry); }

void KDZStealth::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  KDZoneAreaEffect::BuildShapeDescriptor(outDescriptor, inX, inY);
  const float theRadius = mTemplate != nullptr ? mTemplate->mRadiusFactor : 0.0f;
  // These replace the extents the base has filled in, so the base call must come first. The
  // whole-tile extents round halves up: 4.4 gives 4 and 4.5 gives 5.
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = theRadius;
  outDescriptor.mIntHalfWidth = outDescriptor.mIntHalfHeight = static_cast<int32_t>(std::floor(theRadius + 0.5f));
}

bool KDZStealth::CanAffect(KDComplexUnit* inUnit) const {
  if (inUnit == nullptr || inUnit->mHitPoints <= 0 || inUnit->mIsComplete == 0 || mSourceUnit == nullptr) return false;
  const KDPlayer* const theOwner = inUnit->GetOwner();
  const KDPlayer* const theSourceOwner = mSourceUnit->GetOwner();
  if (theOwner == nullptr || theSourceOwner == nullptr || theOwner == theSourceOwner || theOwner->GetNumber() == 0) {
    return false;
  }
  // Hostility is asked from the unit's owner toward the source's owner, so the aura reacts to
  // those who regard the source as an enemy, whatever the source's owner thinks of them.
  if (!theOwner->IsHostileToward(theSourceOwner)) return false;
  const int32_t theSet = mTemplate != nullptr ? mTemplate->mUnitSetIndex : -1;
  // A negative set index means no restriction by class. With a set, a unit without a class is left
  // out.
  return theSet < 0 || (inUnit->mUnitClass != nullptr &&
                        gUnitSetManager.UnitSetContainsClass(inUnit->mUnitClass->mClassID, theSet));
}

void KDZStealth::OnUnitEnter(KDComplexUnit* inUnit) {
  KDZoneAreaEffect::OnUnitEnter(inUnit);
  // One entry is enough to end stealth. The ready time goes to never, so Update cannot bring
  // stealth back until OnUnitLeave starts a new delay.
  mStealthed = 0;
  mReadyTime = -1;
  mNextUpdateTime = -1;
}

void KDZStealth::OnUnitLeave(KDComplexUnit* inUnit) {
  KDZoneAreaEffect::OnUnitLeave(inUnit);
  // While another enemy is still near, the ready time stays at never. When the last one leaves at
  // clock 10000 with a delay of 3000, the unit turns stealthed at the first Update from 13000 on.
  if (!mUnits.empty()) return;
  mReadyTime = static_cast<int32_t>(KDGetGameClock()) + GetDelay();
  mNextUpdateTime = mReadyTime;
}

void KDZStealth::RemoveAllUnits(bool inNotify, bool inCallLeave) {
  KDZoneAreaEffect::RemoveAllUnits(inNotify, inCallLeave);
  // This follows the base call so that a ready time set by OnUnitLeave during it is the one
  // scheduled; a ready time still at -1 schedules nothing.
  mNextUpdateTime = mReadyTime;
}

bool KDZStealth::Update(uint32_t inNow) {
  // -1 is never: compared without sign it lies beyond every game time.
  if (mStealthed == 0 && inNow >= static_cast<uint32_t>(mReadyTime)) {
    mStealthed = 1;
    // Once stealthed there is nothing left to wait for, so no update is scheduled until units
    // enter or leave again.
    mNextUpdateTime = -1;
  }
  return true;
}

ESResult KDZStealth::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const ESResult theResult = KDZoneBase::Save(inMajor, inMinor, outFile);
  if (theResult != keseOK) return theResult;
  // The template is saved by its index, with 0 for none. Restore must read these three values in
  // the same order.
  const int32_t theTemplate = mTemplate != nullptr ? mTemplate->mIndex : 0;
  return KDRecordWriter(outFile)(mReadyTime)(mStealthed)(theTemplate).Result();
}

ESResult KDZStealth::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  const ESResult theResult = KDZoneBase::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  int32_t theTemplate = 0;
  KDRecordReader theReader(inFile);
  theReader(mReadyTime)(mStealthed)(theTemplate);
  if (!theReader.Ok()) return theReader.Result();
  // The flag is a plain 0 or 1 and goes into the checksum, so a larger value marks a damaged
  // record.
  if (mStealthed > 1) return keseCorruptData;
  // An id outside the table leaves no template; the repair looks for one.
  mTemplate = theTemplate > 0 ? gAEManager.GetTemplate(theTemplate) : nullptr;
  return keseOK;
}

ESResult KDZStealth::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  ESResult theResult = KDZoneAreaEffect::RepairPointers(inMajor, inMinor);
  if (theResult != keseOK) return theResult;
  // The fallback searches the source's class upgrade from its last entry back, so the latest
  // matching effect wins; an entry whose template cannot be found is passed over for an earlier
  // one.
  if (mTemplate == nullptr && mSourceUnit != nullptr && mSourceUnit->mClassUpgrade != nullptr) {
    const auto& theEffects = mSourceUnit->mClassUpgrade->mAreaEffects;
    for (auto theEntry = theEffects.rbegin(); theEntry != theEffects.rend() && mTemplate == nullptr; ++theEntry) {
      if (theEntry->first == mZoneType && theEntry->second > 0) mTemplate = gAEManager.GetTemplate(theEntry->second);
    }
  }
  // Without a template the zone knows neither its reach nor its enemies.
  if (mTemplate == nullptr) return keseNotFound;
  // Back on the map where the record left its shape: the manager enters it
  // in the region table when it registers the zone.
  if (mSourceUnit != nullptr && mSourceUnit->mTileX != kRTSOffMap && mTemplate->mRadiusFactor != 0.0f) {
    mOffMap = 0;
    mUnitWasOffMap = 0;
  }
  // A zone not yet stealthed waits a full delay from the current clock, whatever ready time was
  // saved. Without this, one saved at -1 with enemies near could stay at never if none enters
  // again; one that does enter sets -1 anew.
  if (mStealthed == 0) {
    mReadyTime = static_cast<int32_t>(KDGetGameClock()) + GetDelay();
    mNextUpdateTime = mReadyTime;
  }
  return keseOK;
}

uint32_t KDZStealth::ComputeChecksum() const {
  // A ready time of -1 adds 0xFFFFFFFF, and the sum wraps, which is well defined for unsigned
  // values.
  return KDZoneAreaEffect::ComputeChecksum() + static_cast<uint32_t>(mReadyTime) + mStealthed;
}
