// Replacing a unit by one of another class.
#include "kadrel/units/KDUnitHelpers.h"

#include <cmath>

#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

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
