// A player's records about its units: where units left the map, the unit
// state changes waiting for the tick's safe point, and the areas a scenario
// forbids the player to build in.
#include <algorithm>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

// ---------------------------------------------------- units off the map
void KDPlayer::RecordUnitOffMap(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  mUnitsOffMap.push_back(std::make_unique<KDWUnitsOffMapInfo>(inUnit, static_cast<int32_t>(KDGetGameClock())));
}

KDWUnitsOffMapInfo* KDPlayer::FindUnitOffMapInfo(uint32_t inUnitID) const {
  if (inUnitID == 0) return nullptr;
  for (auto theIt = mUnitsOffMap.rbegin(); theIt != mUnitsOffMap.rend(); ++theIt) {
    if ((*theIt)->GetUnitID() == inUnitID) return theIt->get();
  }
  return nullptr;
}

void KDPlayer::RemoveUnitOffMapInfo(uint32_t inUnitID) {
  const KDWUnitsOffMapInfo* theRecord = FindUnitOffMapInfo(inUnitID);
  const auto theFound = std::find_if(mUnitsOffMap.begin(), mUnitsOffMap.end(),
                                     [theRecord](const auto& inRecord) { return inRecord.get() == theRecord; });
  if (theRecord != nullptr && theFound != mUnitsOffMap.end()) mUnitsOffMap.erase(theFound);
}

// ---------------------------------------------------- unit state changes
void KDPlayer::ApplyUnitStateChanges() {
  if (mUnitStateChanges.empty()) return;
  // A change may queue further changes (a dispatched action can): those
  // wait for the next tick's pass.
  std::vector<KDPUnitStateChange> theChanges;
  theChanges.swap(mUnitStateChanges);
  for (KDPUnitStateChange& theChange : theChanges) theChange.Apply(*this);
}

void KDPlayer::SetUnitGoalFlag(KDUnit* inUnit) {
  if (inUnit != nullptr && inUnit->mComplexUnit != nullptr) inUnit->mComplexUnit->mGoalFlagB = 1;
}

void KDPlayer::ReleaseUnitGoalFlag(KDUnit* inUnit) {
  // Leaving the unit's active group follows with the groups.
  if (inUnit != nullptr && inUnit->mComplexUnit != nullptr) inUnit->mComplexUnit->mGoalFlagB = 0;
}

// ------------------------------------------------------- no-build zones
void KDPlayer::AddNoBuildZone(int32_t inAreaID, int32_t inObjectID) {
  const auto theFound = mNoBuildZones.find(inAreaID);
  if (theFound == mNoBuildZones.end()) {
    mNoBuildZones[inAreaID] = inObjectID > 0 ? std::vector<int32_t>{inObjectID} : std::vector<int32_t>{};
    return;
  }
  std::vector<int32_t>& theObjects = theFound->second;
  if (theObjects.empty()) return;  // the zone already blocks every class
  if (inObjectID <= 0) {
    theObjects.clear();
  } else if (std::find(theObjects.begin(), theObjects.end(), inObjectID) == theObjects.end()) {
    theObjects.push_back(inObjectID);
  }
}

void KDPlayer::RemoveNoBuildZone(int32_t inAreaID, int32_t inObjectID) {
  const auto theFound = mNoBuildZones.find(inAreaID);
  if (theFound == mNoBuildZones.end()) return;
  if (inObjectID == 0) {
    mNoBuildZones.erase(theFound);
    return;
  }
  std::vector<int32_t>& theObjects = theFound->second;
  const auto theObject = std::find(theObjects.begin(), theObjects.end(), inObjectID);
  if (theObject == theObjects.end()) return;
  theObjects.erase(theObject);
  // An emptied list would block every class: the zone goes instead.
  if (theObjects.empty()) mNoBuildZones.erase(theFound);
}

bool KDPlayer::IsInNoBuildZone(int32_t inClassID, float inX, float inY) const {
  const KDScenarioManager* theScenario = gWorld.GetScenarioManager();
  if (theScenario == nullptr) return false;
  for (const auto& [theAreaID, theObjects] : mNoBuildZones) {
    const KDSMArea* theArea = theScenario->GetArea(theAreaID);
    if (theArea == nullptr || !theArea->ContainsPoint(inX, inY)) continue;
    if (inClassID == 0 || theObjects.empty()) return true;
    for (const int32_t theObjectID : theObjects) {
      const KDSMObject* theObject = theScenario->GetObject(theObjectID);
      if (theObject != nullptr && theObject->MatchesClass(inClassID)) return true;
    }
  }
  return false;
}
