// The computer player's lists of its units by class and its builders.
#include "kadrel/ai/KDCPTrainingManager.h"

#include <algorithm>

#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

void KDCPTrainingManager::List(KDUnit* inUnit, bool inMayMoveHome) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  KDUnitClass& theClass = *inUnit->mUnitClass;
  auto [theEntry, theNew] = mUnitsByClass.try_emplace(theClass.mClassID);
  if (std::find(theEntry->second.begin(), theEntry->second.end(), inUnit->mUnitID) == theEntry->second.end())
    theEntry->second.push_back(inUnit->mUnitID);
  if (!theNew || !inMayMoveHome || mCivilization == nullptr || mCivilization->mBuildManager == nullptr) return;
  KDCPBuildManager& theBuild = *mCivilization->mBuildManager;
  const bool theSets = theClass.mClassID == kHomeClass ||
                       (!theBuild.HasStartingPosition() && (!theClass.IsBuilding() || theClass.mKind == kHomeBuildingKind));
  if (theSets && inUnit->mTileX != KDCPBuildManager::kUnset) theBuild.SetStartingPosition(inUnit->mTileX, inUnit->mTileY);
}

void KDCPTrainingManager::AddUnit(KDUnit* inUnit) { List(inUnit, true); }

void KDCPTrainingManager::RemoveUnit(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  const auto theEntry = mUnitsByClass.find(inUnit->mUnitClass->mClassID);
  if (theEntry == mUnitsByClass.end()) return;
  std::erase(theEntry->second, inUnit->mUnitID);
}

void KDCPTrainingManager::RebuildLists() {
  mUnitsByClass.clear();
  if (mCivilization == nullptr || mCivilization->mPlayer == nullptr) return;
  for (RTSUnit* theUnit = mCivilization->mPlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit)
    List(dynamic_cast<KDUnit*>(theUnit), false);
}

void KDCPTrainingManager::GetUnitsOfClass(int32_t inClassID, std::vector<KDUnit*>& outUnits) const {
  outUnits.clear();
  const auto theEntry = mUnitsByClass.find(inClassID);
  if (theEntry == mUnitsByClass.end() || mCivilization == nullptr || mCivilization->mPlayer == nullptr) return;
  for (uint32_t theID : theEntry->second) {
    if (auto* theUnit = dynamic_cast<KDUnit*>(mCivilization->mPlayer->FindUnitByID(theID)); theUnit != nullptr)
      outUnits.push_back(theUnit);
  }
}

int32_t KDCPTrainingManager::CountUnitsOfClass(int32_t inClassID) const {
  std::vector<KDUnit*> theUnits;
  GetUnitsOfClass(inClassID, theUnits);
  return static_cast<int32_t>(theUnits.size());
}

void KDCPTrainingManager::CollectCitizens(std::vector<KDUnit*>& outUnits) const {
  GetUnitsOfClass(mCivilization->mPlayer->GetCivSpecificUnitClassID(0), outUnits);
}

void KDCPTrainingManager::CollectAvailableBuilders(std::vector<KDUnit*>& outUnits) const {
  CollectCitizens(outUnits);
  std::erase_if(outUnits, [](const KDUnit* inUnit) {
    return inUnit->mHitPoints <= 0 || inUnit->mComplexUnit == nullptr || inUnit->mTileX == KDCPBuildManager::kUnset ||
           inUnit->mComplexUnit->GetFrontGoal(0) != nullptr;
  });
}

KDUnit* KDCPTrainingManager::FindBuilder(const U2DPoint& inTile, int32_t) const {
  std::vector<KDUnit*> theBuilders;
  CollectAvailableBuilders(theBuilders);
  KDUnit* theBest = nullptr;
  int32_t theBestDistance = 0;
  for (KDUnit* theUnit : theBuilders) {
    const int32_t dx = theUnit->mTileX - inTile.mX;
    const int32_t dy = theUnit->mTileY - inTile.mY;
    const int32_t theDistance = dx * dx + dy * dy;
    if (theBest == nullptr || theDistance < theBestDistance) {
      theBest = theUnit;
      theBestDistance = theDistance;
    }
  }
  return theBest;
}

KDUnit* KDCPTrainingManager::FindUnfinishedBuilding(int32_t inType) const {
  std::vector<KDUnit*> theUnits;
  GetUnitsOfClass(inType, theUnits);
  for (KDUnit* theUnit : theUnits) {
    if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete == 0) return theUnit;
  }
  return nullptr;
}

void KDCPTrainingManager::ApplyGatherScreen(KDCPUMGatherUnitsScreenBase& ioScreen) const {
  if (!ioScreen.mGatherExisting) return;
  std::vector<KDUnit*> theUnits;
  for (const auto& [theClassID, theIDs] : mUnitsByClass) {
    GetUnitsOfClass(theClassID, theUnits);
    if (ioScreen.mScreenEachUnit) {
      for (auto u = theUnits.rbegin(); u != theUnits.rend(); ++u) ioScreen.ScreenUnit((*u)->mComplexUnit);
    } else {
      ioScreen.ScreenUnitClass(KDGetUnitClass(theClassID), &theUnits);
    }
  }
}
