// The shared unit functions that technology events and orders use.
#include "kadrel/units/KDUnitHelpers.h"

#include <cmath>

#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

uint32_t KDCollectPlayerUnitsOfClass(int32_t inClassID, uint32_t inPlayerNumber, std::vector<KDUnit*>& outUnits,
                                     bool inAlsoPending, bool inStopAtFirst) {
  const RTSPlayer* thePlayer = gWorld.GetPlayer(inPlayerNumber);
  if (thePlayer == nullptr) return 0;
  uint32_t theCount = 0;
  auto theMatches = [&](RTSUnit* inUnit) {
    const KDUnit* theUnit = static_cast<const KDUnit*>(inUnit);
    return theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClassID;
  };
  for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    if (!theMatches(u)) continue;
    outUnits.push_back(static_cast<KDUnit*>(u));
    ++theCount;
    if (inStopAtFirst) return theCount;
  }
  if (!inAlsoPending) return theCount;
  for (RTSUnit* u : thePlayer->GetPendingUnits()) {
    if (!theMatches(u)) continue;
    outUnits.push_back(static_cast<KDUnit*>(u));
    ++theCount;
    if (inStopAtFirst) break;
  }
  return theCount;
}

int32_t KDReplacementHitPoints(int32_t inHitPoints, int32_t inOldMaximum, int32_t inNewMaximum) {
  if (inHitPoints <= 0 || inOldMaximum <= 0) return inNewMaximum;
  const int32_t theValue = static_cast<int32_t>(
      std::floor(static_cast<double>(inHitPoints) / inOldMaximum * inNewMaximum + 0.5));
  return theValue < 2 ? 1 : theValue;
}

KDUnit* KDReplaceUnit(KDUnit* inUnit, uint32_t inPlayerNumber, KDUnitClass* inNewClass, bool inRemove) {
  if (inUnit == nullptr || inNewClass == nullptr) return nullptr;
  KDPlayer* thePlayer = static_cast<KDPlayer*>(gWorld.GetPlayer(inPlayerNumber));
  // Making a unit of a class in another's place comes with the unit
  // placement code; until then a class makes no unit and nothing changes.
  KDUnit* theNew = inNewClass->CreateComplexUnit(thePlayer);
  if (theNew == nullptr) return nullptr;
  theNew->mHitPoints = KDReplacementHitPoints(inUnit->mHitPoints, inUnit->GetMaxHitPoints(), theNew->GetMaxHitPoints());
  if (inRemove && thePlayer != nullptr) thePlayer->RemoveUnit(static_cast<RTSUnit*>(inUnit));
  return theNew;
}

bool KDCanHealUnit(const KDComplexUnit* inHealer, const KDComplexUnit* inPatient) {
  if (inHealer == nullptr || inPatient == nullptr || inHealer == inPatient || inHealer->mUnitClass == nullptr) return false;
  const int32_t theMaximum = inPatient->GetMaxHitPoints();
  if (inPatient->mHitPoints <= 0 || inPatient->mHitPoints >= theMaximum) return false;
  const float theRatio = static_cast<float>(inPatient->mHitPoints) / static_cast<float>(theMaximum);
  if (theRatio > inHealer->mUnitClass->mHealThreshold) return false;
  if (!KDPlayersHaveMutualStanceZero(inHealer->GetOwner(), inPatient->GetOwner())) return false;
  return inPatient->mCareUnit == nullptr || inPatient->mCareUnit == inHealer;
}
