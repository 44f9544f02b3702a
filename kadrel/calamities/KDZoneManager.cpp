// The zone manager: unit zones, the timers' ends and the units' release.
#include "kadrel/calamities/KDZoneManager.h"

#include <vector>

#include "engine/es/ESVerify.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"

KDZoneManager gZoneManager;

namespace kdzonemanager {
constexpr int32_t kFirstUnitKind = 12;
constexpr int32_t kLastUnitKind = 29;
constexpr int32_t kPowerDamageFactorTimer = 68;

bool IsUnitZoneKind(int32_t inKind) {
  return inKind >= kFirstUnitKind && inKind <= kLastUnitKind && inKind != 17 && inKind != 22 && inKind != 26;
}

/// How long a timer of the kind lasts around the unit, ms; 0 for the
/// unit-set zones, which last until removed.
uint32_t DurationOf(int32_t inKind, const KDComplexUnit& inUnit, int32_t inValue) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  const KDSpecialAbilityRecord* const theRecord =
      theClass != nullptr ? &theClass->mContainerValues.mSpecialAbility : nullptr;
  const auto Positive = [](int64_t inMs) { return inMs > 0 ? static_cast<uint32_t>(inMs) : 1u; };
  switch (inKind) {
    case KDZoneManager::kKindImmobilized:
    case KDZoneManager::kKindSpeedMultiplier: return Positive(inValue);
    case KDZoneManager::kKindRamming:
    case KDZoneManager::kKindRecovery: return Positive(theRecord != nullptr ? theRecord->mDuration : 0);
    case KDZoneManager::kKindStun: return KDZoneManager::kStunDuration;
    case KDZoneManager::kKindTimedLife:
      return Positive(theClass != nullptr ? theClass->mContainerValues.mTimedLife : 0);
    case KDZoneManager::kKindSpeedBoost: {
      const float theRate = theRecord != nullptr ? theRecord->mEnergyRate : 0.0f;
      return Positive(static_cast<int64_t>(static_cast<float>(inUnit.mSpecialEnergy) * theRate * 1000.0f));
    }
    case KDZoneManager::kKindDamageFactor: {
      KDCivPowerRecord thePower;
      return Positive(gCivPowersManager.GetPowerInfo(kPowerDamageFactorTimer, thePower) ? thePower.mAmountA : 0);
    }
    case KDZoneManager::kKindLimitedLife: return Positive(theRecord != nullptr ? theRecord->mLife : 0);
    default: return 0;
  }
}
}  // namespace kdzonemanager

KDZoneManager::~KDZoneManager() {
  // At program end the units may be gone before the manager: only the
  // manager's own references are given back.
  for (auto& [theID, theZone] : mZones) theZone->Dereference();
}

KDZoneBase* KDZoneManager::CreateUnitSetZone(int32_t inKind, KDComplexUnit* inUnit, int32_t inPlayerNumber,
                                             bool inRestoring, int32_t inValue) {
  if (!kdzonemanager::IsUnitZoneKind(inKind) || inUnit == nullptr) return nullptr;
  const uint32_t theDuration = kdzonemanager::DurationOf(inKind, *inUnit, inValue);
  return new KDZoneBase(nullptr, inKind, inUnit, inPlayerNumber, theDuration, inRestoring);
}

void KDZoneManager::AddZone(KDZoneBase* inZone, bool inActive) {
  if (!ESVerify(inZone != nullptr)) return;
  if (inZone->mID != 0 && mZones.count(inZone->mID) != 0) return;
  if (inZone->mID == 0) inZone->mID = mNextID++;
  inZone->Reference();
  mZones.emplace(inZone->mID, inZone);
  inZone->mInactive = inActive ? 0 : 1;
  if (inZone->IsTimed()) {
    if (inZone->mEndTime == 0) inZone->mEndTime = KDGetGameClock() + inZone->mDuration;
    mTimers.emplace(inZone->mEndTime, inZone->mID);
  }
}

void KDZoneManager::RemoveZone(KDZoneBase* inZone) {
  if (inZone == nullptr) return;
  const auto theFound = mZones.find(inZone->mID);
  if (theFound == mZones.end() || theFound->second != inZone) return;
  mZones.erase(theFound);
  mTimers.erase({inZone->mEndTime, inZone->mID});
  // The generating unit lets go of it too.
  if (KDComplexUnit* const theUnit = inZone->GetUnit(); theUnit != nullptr) {
    inZone->Reference();
    theUnit->RemoveGeneratedZone(inZone, false, true, false);
    inZone->ReleaseUnit(theUnit);
    inZone->Dereference();
  }
  inZone->Dereference();
}

void KDZoneManager::ReleaseUnit(KDComplexUnit* inUnit, bool inFlag) {
  (void)inFlag;
  if (inUnit != nullptr) inUnit->ReleaseAllZones();
}

void KDZoneManager::RegisterUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mHitPoints <= 0 || !mEnabled) return;
  UpdateUnitZones(inUnit, inUnit->GetPosition(), true);
}

void KDZoneManager::RemoveUnitZones(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  while (!inUnit->mGeneratedZones.empty()) {
    inUnit->RemoveGeneratedZone(inUnit->mGeneratedZones.back(), true, true, false);
  }
}

void KDZoneManager::UpdateUnitZones(KDComplexUnit*, const GE3DPoint&, bool) {}

void KDZoneManager::MoveGeneratedZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool) {
  if (inUnit == nullptr) return;
  for (KDZoneBase* theZone : inUnit->mGeneratedZones) theZone->mCentre = inPoint;
}

int32_t KDZoneManager::GetZoneTypeOfTemplateKind(int32_t inTemplateKind) {
  constexpr int32_t kTypes[15] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 2, 0, 22, 21, 26};
  return inTemplateKind >= 1 && inTemplateKind <= 14 ? kTypes[inTemplateKind] : 0;
}

void KDZoneManager::Update(uint32_t inNow) {
  while (!mTimers.empty() && mTimers.begin()->first <= inNow) {
    const uint32_t theID = mTimers.begin()->second;
    mTimers.erase(mTimers.begin());
    KDZoneBase* const theZone = FindZone(theID);
    if (theZone == nullptr) continue;
    theZone->Reference();
    EndTimer(*theZone);
    RemoveZone(theZone);
    theZone->Dereference();
  }
}

void KDZoneManager::EndTimer(KDZoneBase& ioZone) {
  KDComplexUnit* const theUnit = ioZone.GetUnit();
  if (theUnit != nullptr) theUnit->EndTimedMode(ioZone.GetKind());
}

void KDZoneManager::Clear() {
  while (!mZones.empty()) RemoveZone(mZones.begin()->second);
  mTimers.clear();
  mNextID = 1;
}

uint32_t KDZoneManager::GetSyncChecksum(uint32_t inFlags) const {
  // The timers decide when modes end, so every checksum counts them.
  (void)inFlags;
  uint32_t theSum = mNextID;
  for (const auto& [theID, theZone] : mZones) theSum += theZone->GetSyncChecksum();
  return theSum;
}

KDZoneBase* KDZoneManager::FindZone(uint32_t inID) const {
  const auto theFound = mZones.find(inID);
  return theFound != mZones.end() ? theFound->second : nullptr;
}
