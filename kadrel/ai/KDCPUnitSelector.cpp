// The unit selector's picks: the classes the requirements name, the
// personnel pool and the favourite land unit.
#include "kadrel/ai/KDCPUnitSelector.h"

#include <algorithm>

#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

void KDCPUnitSelector::Select(KDCPUnitSelectionGroup& ioSelection) const {
  KDComputerPlayer* const thePlayer = ioSelection.mOwner != nullptr ? ioSelection.mOwner : mPlayer;
  if (thePlayer == nullptr || thePlayer->mCombatManager == nullptr) return;
  int32_t theSize = ioSelection.mStrategy != nullptr ? ioSelection.mStrategy->mGroupSize : 0;
  if (theSize <= 0) theSize = thePlayer->mAttackForceMinimum > 0 ? thePlayer->mAttackForceMinimum : kDefaultGroupSize;
  const int32_t theRoom = thePlayer->mCombatManager->GetMilitaryAllowance();
  if (theRoom > 0) theSize = std::min(theSize, theRoom);
  int32_t theChosen = static_cast<int32_t>(ioSelection.mUnitIDs.size());
  if (ioSelection.mStrategy != nullptr) {
    for (const KDCPUnitRequirement& theRequirement : ioSelection.mStrategy->mUnitRequirements) {
      if (theRequirement.mKind == kNamedClassKind) theChosen += AllocateAlreadyDefinedUnits(ioSelection, theRequirement);
    }
  }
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

int32_t KDCPUnitSelector::AllocateAlreadyDefinedUnits(KDCPUnitSelectionGroup& ioSelection,
                                                      const KDCPUnitRequirement& inRequirement) const {
  static constexpr uint32_t kUsableForAttack = 5;
  static constexpr uint32_t kUsableForDefence = 6;
  KDComputerPlayer* const thePlayer = ioSelection.mOwner != nullptr ? ioSelection.mOwner : mPlayer;
  KDUnitClass* const theClass = KDGetUnitClass(inRequirement.mObjectType);
  if (thePlayer == nullptr || theClass == nullptr) return 0;
  const bool theSoldier = theClass->mMaxVelocity != 0.0f && (theClass->TestFlag(kUsableForAttack) ||
                                                              theClass->TestFlag(kUsableForDefence) ||
                                                              theClass->mIsTransport != 0);
  const auto& thePool = thePlayer->mCombatManager->mPersonnel->GetAvailableUnits();
  auto thePooled = thePool.lower_bound(inRequirement.mObjectType);
  int32_t theAdded = 0;
  for (int32_t n = 0; n < inRequirement.mMaximumCount; ++n) {
    if (theSoldier) {
      // Pooled units of the class serve first, as the personnel would.
      bool theTaken = false;
      for (; !theTaken && thePooled != thePool.end() && thePooled->first == inRequirement.mObjectType; ++thePooled) {
        const auto theID = static_cast<int32_t>(thePooled->second->mUnitID);
        if (std::find(ioSelection.mUnitIDs.begin(), ioSelection.mUnitIDs.end(), theID) != ioSelection.mUnitIDs.end())
          continue;
        ioSelection.mUnitIDs.push_back(theID);
        theTaken = true;
      }
      if (!theTaken) ioSelection.mObjectTypes.push_back(inRequirement.mObjectType);
      ++theAdded;
    } else if (theClass->IsBuilding() && thePlayer->mCivilizationManager != nullptr) {
      thePlayer->mCivilizationManager->RequestBuilding(inRequirement.mObjectType, 0, 0);
    }
  }
  return theAdded;
}

bool KDCPUSGatherUnitsFromDefendingGroups::Accepts(const KDComplexUnit& inUnit) const {
  static constexpr uint32_t kUsableForAttack = 5;
  static constexpr uint32_t kUsableForDefence = 6;
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr || (mAttackUse && !theClass->TestFlag(kUsableForAttack)) ||
      (mDefenceUse && !theClass->TestFlag(kUsableForDefence)))
    return false;
  const KDCPAttackCommander* const theCommander =
      mPlayer != nullptr && mPlayer->mCombatManager != nullptr ? mPlayer->mCombatManager->mAttackCommander.get() : nullptr;
  const KDCPAttackSubGroup* const theSub = theCommander != nullptr ? theCommander->FindSubGroupOfUnit(&inUnit) : nullptr;
  if (theSub == nullptr) return true;
  const int32_t theState = theSub->GetState();
  const int32_t theRole = theSub->GetDefenseRole();
  return theState != 2006 && theState != 8001 && (theRole == 0 || theRole == 1 || theRole == 3) &&
         (theSub->GetGroup() == nullptr || theSub->GetGroup()->mDisbanded == 0);
}
