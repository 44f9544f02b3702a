// The camouflage, capture and radar zones.
#include "kadrel/calamities/KDZUnitSetZones.h"

#include <algorithm>
#include <cmath>

#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/physics/KDPhysics.h"
#include "rts/units/RTSUnit.h"

namespace kdzunitset {
// A failed lookup gives a default record, dropping whatever the lookup may have written into it.
// Callers therefore need no check of their own, and since they ask again at each use, they follow
// the manager's current data.
KDCivPowerRecord PowerOf(int32_t inPower) {
  KDCivPowerRecord theRecord;
  if (!gCivPowersManager.GetPowerInfo(inPower, theRecord)) theRecord = KDCivPowerRecord{};
  return theRecord;
}

// A missing unit and a unit without an owner both give 0, the number IsEnemyOf treats as nature.
int32_t PlayerOf(const KDComplexUnit* inUnit) {
  const KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  return theOwner != nullptr ? static_cast<int32_t>(theOwner->GetNumber()) : 0;
}

// A unit without a class belongs to no set.
bool InSet(const KDComplexUnit& inUnit, int32_t inSet) {
  return inUnit.mUnitClass != nullptr && gUnitSetManager.UnitSetContainsClass(inUnit.mUnitClass->mClassID, inSet);
}

/// Whether the source's owner marks the unit's owner as hostile (the unit
/// belongs to another player, not nature).
bool IsEnemyOf(const KDComplexUnit* inSource, const KDComplexUnit& inUnit) {
  const KDPlayer* const theSourceOwner = inSource != nullptr ? inSource->GetOwner() : nullptr;
  const KDPlayer* const theOwner = inUnit.GetOwner();
  // Only the source owner's stance counts; the other player's stance toward the source is not
  // asked.
  return theSourceOwner != nullptr && theOwner != nullptr && theOwner != theSourceOwner &&
         theOwner->GetNumber() != 0 && theSourceOwner->IsHostileToward(theOwner);
}

void CircleDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY, float inRadius) {
  // The descriptor is reset first, so nothing the caller left in it survives.
  outDescriptor = KDZoneShapeDescriptor{};
  outDescriptor.mX = inX;
  outDescriptor.mY = inY;
  // Rounding down keeps negative positions right: -0.5 falls in tile -1, where a bare cast would
  // give 0.
  outDescriptor.mTileX = static_cast<int32_t>(std::floor(inX));
  outDescriptor.mTileY = static_cast<int32_t>(std::floor(inY));
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = inRadius;
  // The whole-tile radius rounds halves up, so 2.5 gives 3.
  outDescriptor.mIntHalfWidth = outDescriptor.mIntHalfHeight = static_cast<int32_t>(std::floor(inRadius + 0.5f));
}
}  // namespace kdzunitset

// ---- Camouflage.

KDZCamouflageUnits::KDZCamouflageUnits(uint32_t inZoneID, KDComplexUnit* inUnit)
    : KDZoneBase(inZoneID, 13, inUnit, KDCreateZoneShape(KDZoneShapeBase::kKindCircleFloat),
                 kdzunitset::PlayerOf(inUnit)) {
  const KDCivPowerRecord thePower = kdzunitset::PowerOf(kPower);
  mUnitSet = thePower.mSecondUnitSet;
  // The unit must wait one full delay after the zone is made, even if it stands still from the
  // start.
  mReadyTime = static_cast<int32_t>(KDGetGameClock()) + thePower.mAmountA;
  // Hidden from the region table until the unit first stands still.
  if (gPhysicsThread != nullptr) mOffMap = 1;
  // The mark lives on the unit, so RepairPointers must set it again after a load and
  // OnSourceReleased must take it off.
  if (inUnit != nullptr) inUnit->mTargetState.mCamouflageCapable = 1;
}

// The unit set comes from the power's data here as well, because the record written by Save does
// not hold it.
KDZCamouflageUnits::KDZCamouflageUnits() : KDZoneBase(13) { mUnitSet = kdzunitset::PowerOf(kPower).mSecondUnitSet; }

KDZCamouflageUnits::~KDZCamouflageUnits() = default;

void KDZCamouflageUnits::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  kdzunitset::CircleDescriptor(outDescriptor, inX, inY, kdzunitset::PowerOf(kPower).mValue);
}

bool KDZCamouflageUnits::CanAffect(KDComplexUnit* inUnit) const {
  // Only finished, living enemies of the power's second unit set count, so other enemies can stand
  // near without spoiling the camouflage.
  return inUnit != nullptr && inUnit->mHitPoints > 0 && inUnit->mIsComplete != 0 &&
         kdzunitset::IsEnemyOf(mSourceUnit, *inUnit) && kdzunitset::InSet(*inUnit, mUnitSet);
}

// This asks less than CanAffect: a member that changes owner or is no longer hostile still passes,
// and only death fails it.
bool KDZCamouflageUnits::KeepsUnit(KDComplexUnit* inUnit) const { return inUnit != nullptr && inUnit->mHitPoints > 0; }

// The zone's flag is the one saved and the unit's is a copy, so changes during play go through
// here to keep the two equal.
void KDZCamouflageUnits::SetCamouflaged(bool inOn) {
  mCamouflaged = inOn ? 1 : 0;
  if (mSourceUnit != nullptr) mSourceUnit->mIsCamouflaged = mCamouflaged;
}

// Standing still with no member near for the whole delay brings camouflage; moving or a member
// takes it away. With a delay of 5000, a unit last seen moving at 20000 is camouflaged at the
// first update from 25000 on, if no member appears. The zone itself never ends here.
bool KDZCamouflageUnits::Update(uint32_t inNow) {
  if (mSourceUnit == nullptr) return true;
  const auto theNow = static_cast<int32_t>(inNow);
  const int32_t theDelay = kdzunitset::PowerOf(kPower).mAmountA;
  const bool theStill = IsStillAction(mSourceUnit->GetActionID());
  if (mCamouflaged == 0) {
    if (!theStill) {
      // A moving unit cannot hide, so the zone leaves the map and drops its members. The ready
      // time moves on with each such update, so the delay counts from the last one that saw
      // movement.
      SetOffMap(true, true);
      mReadyTime = theNow + theDelay;
    } else {
      // The zone has to be on the map to gather enemies, so this comes before mUnits is looked at.
      ReturnToMap();
      if (!mUnits.empty()) {
        mReadyTime = theNow + theDelay;
      } else if (theNow >= mReadyTime) {
        SetCamouflaged(true);
      }
    }
  } else if (!theStill || !mUnits.empty()) {
    // Camouflage is lost at once and a full delay starts again. If the cause was movement, the
    // zone leaves the map only at the next update, through the branch above.
    SetCamouflaged(false);
    mReadyTime = theNow + theDelay;
  }
  return true;
}

ESResult KDZCamouflageUnits::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const ESResult theResult = KDZoneBase::Save(inMajor, inMinor, outFile);
  if (theResult != keseOK) return theResult;
  return KDRecordWriter(outFile)(mReadyTime)(mCamouflaged).Result();
}

ESResult KDZCamouflageUnits::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  const ESResult theResult = KDZoneBase::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  KDRecordReader theReader(inFile);
  theReader(mReadyTime)(mCamouflaged);
  // The flag is judged only when the read succeeded; otherwise the reader's own error is returned.
  if (theReader.Ok() && mCamouflaged > 1) return keseCorruptData;
  return theReader.Result();
}

ESResult KDZCamouflageUnits::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const ESResult theResult = KDZoneBase::RepairPointers(inMajor, inMinor);
  if (theResult == keseOK && mSourceUnit != nullptr) {
    // The unit's two flags are set again from the zone's restored state, after the base repair and
    // only if there is a source unit.
    mSourceUnit->mTargetState.mCamouflageCapable = 1;
    mSourceUnit->mIsCamouflaged = mCamouflaged;
  }
  return theResult;
}

uint32_t KDZCamouflageUnits::ComputeChecksum() const {
  return KDZoneBase::ComputeChecksum() + static_cast<uint32_t>(mReadyTime) + mCamouflaged;
}

// Both marks come off the unit passed in, not mSourceUnit; inUnit must not be null.
void KDZCamouflageUnits::OnSourceReleased(KDComplexUnit* inUnit) {
  inUnit->mIsCamouflaged = 0;
  inUnit->mTargetState.mCamouflageCapable = 0;
}

// ---- Capture.

KDZCapturableUnits::KDZCapturableUnits(uint32_t inZoneID, KDComplexUnit* inUnit)
    : KDZoneBase(inZoneID, 12, inUnit, KDCreateZoneShape(KDZoneShapeBase::kKindRectangle),
                 kdzunitset::PlayerOf(inUnit)) {
  // The range is in whole tiles with halves rounded up, so 2.5 gives 3. It serves the search for
  // defenders in IsDefended, not the zone's own shape.
  mCaptureRange = static_cast<int32_t>(std::floor(kdzunitset::PowerOf(kPower).mValue + 0.5f));
}

KDZCapturableUnits::KDZCapturableUnits() : KDZoneBase(12) {
  mCaptureRange = static_cast<int32_t>(std::floor(kdzunitset::PowerOf(kPower).mValue + 0.5f));
}

void KDZCapturableUnits::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  KDZoneBase::BuildShapeDescriptor(outDescriptor, inX, inY);
  // The zone reaches 1 tile each way whatever the capture range is; mIntHalfWidth keeps the value
  // the base gave it.
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = 1.0f;
  outDescriptor.mIntHalfHeight = 1;
}

bool KDZCapturableUnits::CanAffect(KDComplexUnit* inUnit) const {
  if (inUnit == nullptr || inUnit == mSourceUnit || inUnit->mHitPoints <= 0) return false;
  if (!kdzunitset::IsEnemyOf(mSourceUnit, *inUnit)) return false;
  const KDPlayer* const theOwner = inUnit->GetOwner();
  // The owner needs no null test, since IsEnemyOf has already turned down units without one.
  return theOwner->TestCivFlag(kCivFlagAttacker) &&
         kdzunitset::InSet(*inUnit, kdzunitset::PowerOf(kPower).mSecondUnitSet);
}

// A defender is another finished, living unit of the same unit set the captors come from, owned by
// the source's player or by one not hostile toward that player. One is enough.
bool KDZCapturableUnits::IsDefended() const {
  if (mSourceUnit == nullptr || gWorld.mMap == nullptr) return false;
  const KDPlayer* const theSourceOwner = mSourceUnit->GetOwner();
  const int32_t theSet = kdzunitset::PowerOf(kPower).mSecondUnitSet;
  const int32_t theX = mSourceUnit->mTileX;
  const int32_t theY = mSourceUnit->mTileY;
  std::vector<KDUnit*> theFound;
  // The search covers a square around the source: with range 3 at tile (10, 20) it spans x 7 to 13
  // and y 17 to 23.
  KDCollectUnitsInTileRect({theX - mCaptureRange, theX + mCaptureRange, theY - mCaptureRange, theY + mCaptureRange},
                           theFound, true);
  for (KDUnit* theUnit : theFound) {
    const KDComplexUnit* const theComplex = KDComplexOf(theUnit);
    if (theComplex == nullptr || theComplex == mSourceUnit || theComplex->mHitPoints <= 0 ||
        theComplex->mIsComplete == 0) {
      continue;
    }
    const KDPlayer* const theOwner = theComplex->GetOwner();
    if (theOwner == nullptr || theSourceOwner == nullptr) continue;
    const bool theFriend = theOwner == theSourceOwner || !theOwner->IsHostileToward(theSourceOwner);
    if (theFriend && kdzunitset::InSet(*theComplex, theSet)) return true;
  }
  return false;
}

bool KDZCapturableUnits::Update(uint32_t inNow) {
  // The next check is set before any early return, so the building is looked at again even when
  // nobody is near.
  mNextUpdateTime = static_cast<int32_t>(inNow) + kPulse;
  // Returning true keeps the zone; false lets it expire, and OnExpire then hands the building
  // over.
  if (mUnits.empty() || mSourceUnit == nullptr) return true;
  // More than half of its hit points left, the building holds.
  if (static_cast<int64_t>(mSourceUnit->mHitPoints) * 2 > mSourceUnit->GetMaxHitPoints()) return true;
  return IsDefended();
}

void KDZCapturableUnits::OnExpire(bool inNotify) {
  if (!inNotify || mUnits.empty() || mSourceUnit == nullptr) return;
  // With captors of several players present, the owner of the first member gets the building.
  const KDPlayer* const theCaptor = mUnits.front()->GetOwner();
  if (theCaptor == nullptr) return;
  // The bit is set before the conversion, so it is already in place while the unit changes hands.
  mSourceUnit->SetStateBit(kStateBitCaptured, true);
  KDConvertUnitToPlayer(mSourceUnit, theCaptor->GetNumber(), true, true, false);
}

// ---- Radar.

KDZRadarUnits::KDZRadarUnits(uint32_t inZoneID, KDComplexUnit* inUnit)
    : KDZoneBase(inZoneID, 15, inUnit, KDCreateZoneShape(KDZoneShapeBase::kKindCircleFloat),
                 kdzunitset::PlayerOf(inUnit)) {
  mNextUpdateTime = static_cast<int32_t>(KDGetGameClock()) + kPulse;
  ShowOnMiniMap(true);
}

KDZRadarUnits::~KDZRadarUnits() = default;

float KDZRadarUnits::RangeOf(const KDComplexUnit* inUnit) {
  // The class record's radar range (the value that gives a class its radar
  // zone); data that is no number, or a range past the map's reach, is held
  // within 0 to kMostRange tiles.
  const float theRange = inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mRecordFloat456 : 0.0f;
  // The finite test must come first, because a clamp lets NaN through. NaN and infinity both give
  // 0, -3 gives 0, and a large finite range is cut to kMostRange.
  return std::isfinite(theRange) ? std::clamp(theRange, 0.0f, kMostRange) : 0.0f;
}

void KDZRadarUnits::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  kdzunitset::CircleDescriptor(outDescriptor, inX, inY, RangeOf(mSourceUnit));
}

bool KDZRadarUnits::CanAffect(KDComplexUnit* inUnit) const {
  // Hidden enemies are not picked up, though KeepsUnit does not ask this again of those already
  // inside.
  if (inUnit == nullptr || inUnit->mHitPoints <= 0 || inUnit->IsHidden()) return false;
  if (!kdzunitset::IsEnemyOf(mSourceUnit, *inUnit)) return false;
  const KDUnitClass* const theClass = inUnit->mUnitClass;
  // Projectiles and buildings are left out; a unit without a class passes, as there is nothing to
  // rule it out.
  return theClass == nullptr || (theClass->mIsProjectile == 0 && !inUnit->IsBuildingClass());
}

bool KDZRadarUnits::KeepsUnit(KDComplexUnit* inUnit) const { return inUnit != nullptr && inUnit->mHitPoints > 0; }

bool KDZRadarUnits::Update(uint32_t inNow) {
  // The radar only schedules its next pulse and never ends by itself.
  mNextUpdateTime = static_cast<int32_t>(inNow) + kPulse;
  return true;
}

void KDZRadarUnits::ShowOnMiniMap(bool inOn) {
  // mShown makes repeated calls harmless: a second request to show adds no second circle, and
  // hiding one that was never shown does nothing.
  if (gMiniMap == nullptr || mSourceUnit == nullptr || (mShown != 0) == inOn) return;
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  // Only the local player's radars are drawn; for another player's unit neither the detection
  // radius nor mShown changes.
  if (theLocal == nullptr || mSourceUnit->GetOwner() != theLocal) return;
  if (inOn) {
    mSourceUnit->mDetectionRadius = RangeOf(mSourceUnit);
    gMiniMap->AddRevealCircle(mSourceUnit, mSourceUnit->mDetectionRadius);
  } else {
    // The range is worked out again for the removal, and the unit's radius is cleared only
    // afterwards.
    gMiniMap->RemoveRevealCircle(mSourceUnit, RangeOf(mSourceUnit));
    mSourceUnit->mDetectionRadius = 0.0f;
  }
  mShown = inOn ? 1 : 0;
}

void KDZRadarUnits::ReturnToMap() {
  // The circle follows the zone: it appears when the zone returns to the map and goes in
  // SetOffMap.
  ShowOnMiniMap(true);
  KDZoneBase::ReturnToMap();
}

void KDZRadarUnits::SetOffMap(bool inRemoveUnits, bool inNotify) {
  ShowOnMiniMap(false);
  KDZoneBase::SetOffMap(inRemoveUnits, inNotify);
}

// The circle must go while mSourceUnit is still set, since ShowOnMiniMap does nothing without it.
void KDZRadarUnits::OnSourceReleased(KDComplexUnit*) { ShowOnMiniMap(false); }
