// The unit selector's picks from the personnel pool and the favourite land
// unit.
#include "kadrel/ai/KDCPUnitSelector.h"

#include <algorithm>

#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"

void KDCPUnitSelector::Select(KDCPUnitSelectionGroup& ioSelection) const {
  KDComputerPlayer* const thePlayer = ioSelection.mOwner != nullptr ? ioSelection.mOwner : mPlayer;
  if (thePlayer == nullptr || thePlayer->mCombatManager == nullptr) return;
  int32_t theSize = ioSelection.mStrategy != nullptr ? ioSelection.mStrategy->mGroupSize : 0;
  if (theSize <= 0) theSize = thePlayer->mAttackForceMinimum > 0 ? thePlayer->mAttackForceMinimum : kDefaultGroupSize;
  const int32_t theRoom = thePlayer->mCombatManager->GetMilitaryAllowance();
  if (theRoom > 0) theSize = std::min(theSize, theRoom);
  int32_t theChosen = static_cast<int32_t>(ioSelection.mUnitIDs.size());
  for (const auto& [theClass, theUnit] : thePlayer->mCombatManager->mPersonnel->GetAvailableUnits()) {
    if (theChosen >= theSize) break;
    const auto theID = static_cast<int32_t>(theUnit->mUnitID);
    if (std::find(ioSelection.mUnitIDs.begin(), ioSelection.mUnitIDs.end(), theID) != ioSelection.mUnitIDs.end()) {
      continue;
    }
    ioSelection.mUnitIDs.push_back(theID);
    ++theChosen;
  }
  const int32_t theFavorite = thePlayer->mLandFavorite;
  if (KDGetUnitClass(theFavorite) == nullptr) return;
  for (; theChosen < theSize; ++theChosen) ioSelection.mObjectTypes.push_back(theFavorite);
}
