// The attack group's choice of the next task of one of its subgroups: land
// and helicopter subgroups try the scenario's land tasks, then an enemy army
// in reach; ships hunt known enemy units, take naval tasks or hold a water
// region; aircraft strike an enemy army they can reach. Whatever finds
// nothing sends the subgroup back to its own gathering point.
#include "kadrel/ai/KDCPAttackGroup.h"

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPASGAir.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPASGSea.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/physics/RTSPhysics.h"

namespace {
constexpr float kAGScenarioLandChance = 0.75f;  ///< a land subgroup looks at the scenario's land tasks below this
constexpr float kAGHuntChance = 0.25f;          ///< a fleet hunts known enemy units at or below this

float AGDraw() {
  float theValue = 0.0f;
  return KDDrawSynchronizedRandom(theValue) ? theValue : 0.0f;
}

bool AGIsWater(uint16_t inRegion) {
  const KDAIContinent* const theContinent = inRegion != 0 ? gContinentManager.GetContinentById(inRegion) : nullptr;
  return theContinent != nullptr && theContinent->GetKind() == kkdaickWater;
}

/// Names the region at one of its tiles, drawn.
void AGHoldRegion(KDCPAGTask& ioTask, uint16_t inRegion) {
  ioTask.mLocation.Reset();
  ioTask.mLocation.mAreaType = KDCPILocation::kContinent;
  ioTask.mLocation.mAreaID = inRegion;
  ioTask.mLocation.SetPointToAreaTile();
  ioTask.mKind = 1;
  ioTask.mValid = 1;
}

/// One of the file's known units in the region, drawn, as the target.
bool AGHuntIn(const KDCPIntelligencePlayerFile& inFile, uint16_t inRegion, KDCPAGTask& ioTask) {
  std::vector<KDComplexUnit*> theUnits;
  inFile.CollectUnits(theUnits, inRegion);
  if (theUnits.empty()) return false;
  const auto n = static_cast<int32_t>(theUnits.size());
  const int32_t i = std::clamp(RTSPhysics::RandomIntFromDraw(AGDraw(), 0, n - 1), 0, n - 1);
  KDComplexUnit* const theTarget = theUnits[static_cast<size_t>(i)];
  ioTask.mLocation.SetToUnitTile(theTarget);
  ioTask.SetTargetUnit(theTarget);
  ioTask.mKind = 7;
  ioTask.mValid = 1;
  return true;
}
}  // namespace

void KDCPAttackGroup::ChooseTask(KDCPAttackSubGroup& ioSubGroup) {
  if (auto* const theLand = dynamic_cast<KDCPASGLand*>(&ioSubGroup)) {
    ChooseLandSubGroupTask(*theLand);
  } else if (auto* const theSea = dynamic_cast<KDCPASGSea*>(&ioSubGroup)) {
    ChooseSeaSubGroupTask(*theSea);
  } else if (auto* const theAir = dynamic_cast<KDCPASGAir*>(&ioSubGroup)) {
    ChooseAirSubGroupTask(*theAir);
  }
}

KDCPCombatManager* KDCPAttackGroup::GetCombatManager() const {
  KDComputerPlayer* const thePlayer = GetPlayer();
  return thePlayer != nullptr ? thePlayer->mCombatManager.get() : nullptr;
}

KDCPIntelligencePlayerFile* KDCPAttackGroup::GetTargetFile() const {
  KDComputerPlayer* const thePlayer = GetPlayer();
  KDCPIntelligence* const theIntelligence = mCommander != nullptr ? mCommander->GetIntelligence() : nullptr;
  if (theIntelligence == nullptr || thePlayer == nullptr || mTask.mTargetPlayer == nullptr) return nullptr;
  return theIntelligence->GetPlayerFile(thePlayer, mTask.mTargetPlayer);
}

void KDCPAttackGroup::GatherTargetAreas(std::vector<KDCPILocation>& outAreas) const {
  if (const KDCPIntelligencePlayerFile* const theFile = GetTargetFile()) theFile->GetTargetLocations(outAreas);
}

void KDCPAttackGroup::SetReturnTask(KDCPAttackSubGroup& ioSubGroup, KDCPAGTask& ioTask) {
  ioTask.mLocation = ioSubGroup.GetGatherPoint();
  if (!ioTask.mLocation.IsOnMap()) ioSubGroup.GetCentre(ioTask.mLocation.mPoint);
  ioTask.mKind = 8;
}

bool KDCPAttackGroup::ChooseLandTarget(KDCPASGLand& ioSubGroup, const KDCPILocation&, KDCPILocation& outTarget) {
  KDCPILocation theOwn = mTask.mLocation;
  if (!IsTaskGroup() || !theOwn.EnsurePointOnMap()) return false;
  std::vector<KDCPILocation> theAreas;
  GatherTargetAreas(theAreas);
  // Every area rates alike, so the order the areas were rated in decides:
  // the list is rated from its end.
  for (auto theArea = theAreas.rbegin(); theArea != theAreas.rend(); ++theArea) {
    if (ioSubGroup.IsLocationInReach(*theArea)) {
      outTarget = *theArea;
      return true;
    }
  }
  return false;
}

bool KDCPAttackGroup::ChooseAirTarget(KDCPAttackSubGroup& ioSubGroup, const KDCPILocation&, KDCPILocation& outTarget) {
  // The strike scorer is made with a draw whether or not any area is rated.
  (void)AGDraw();
  std::vector<KDCPILocation> theAreas;
  GatherTargetAreas(theAreas);
  if (theAreas.empty()) return false;
  const auto* const theAir = dynamic_cast<const KDCPASGAir*>(&ioSubGroup);
  if (theAir == nullptr) {
    outTarget = theAreas.front();
    return true;
  }
  std::vector<KDCPILocation> theReachable;
  theAir->FilterReachableLocations(theAreas, theReachable);
  if (theReachable.empty()) return false;
  outTarget = theReachable.back();
  return true;
}

void KDCPAttackGroup::ChooseLandSubGroupTask(KDCPASGLand& ioSubGroup) {
  KDCPAGTask theTask;
  theTask.mTargetPlayer = mTask.mTargetPlayer;
  KDCPCombatManager* const theManager = GetCombatManager();
  const uint32_t theNow = KDGetGameClock();
  if (ioSubGroup.mModeValue == 0 || ioSubGroup.mModeValue == 2) {
    if (AGDraw() < kAGScenarioLandChance && theManager != nullptr && theManager->ChooseLandTask(theTask, true, true, 0)) {
      ioSubGroup.AssignTask(theTask);
      // A task that fails its check stays chosen unless a target replaces
      // it: the subgroup checks it again at its next think.
      if (ioSubGroup.CheckTask(theNow)) return;
    }
    KDCPILocation theFrom;
    ioSubGroup.GetCurrentLocation(theFrom);
    KDCPILocation theTarget;
    if (ChooseLandTarget(ioSubGroup, theFrom, theTarget)) {
      ioSubGroup.mModeValue = 2;
      theTask.mKind = 2;
      theTask.mLocation = theTarget;
      theTask.mValid = 1;
      ioSubGroup.AssignTask(theTask);
      if (ioSubGroup.CheckTask(theNow)) return;
    }
    ioSubGroup.mModeValue = 0;
  }
  if (theTask.mValid == 0 && theManager != nullptr && theManager->mDefenseCommander != nullptr) {
    theManager->mDefenseCommander->ChooseGuardLocation(ioSubGroup, theTask, !IsTaskGroup());
  }
  if (theTask.mValid == 0 && !IsTaskGroup()) AGHoldRegion(theTask, mContinentID);
  if (theTask.mValid == 0) SetReturnTask(ioSubGroup, theTask);
  ioSubGroup.AssignTask(theTask);
}

void KDCPAttackGroup::ChooseSeaSubGroupTask(KDCPASGSea& ioSubGroup) {
  KDCPAGTask theTask;
  theTask.mTargetPlayer = mTask.mTargetPlayer;
  KDCPCombatManager* const theManager = GetCombatManager();
  const KDCPIntelligencePlayerFile* const theFile = GetTargetFile();
  const uint16_t theContinent = ioSubGroup.GetDominantContinent();
  // Without a continent there are no units "on" it to hunt.
  if (AGDraw() <= kAGHuntChance && theFile != nullptr && theContinent != 0 &&
      !AGHuntIn(*theFile, theContinent, theTask)) {
    std::vector<uint16_t> theAdjacent;
    gContinentManager.GetAdjacentRegionIds(theContinent, theAdjacent);
    for (auto theID = theAdjacent.rbegin(); theID != theAdjacent.rend(); ++theID) {
      if (AGIsWater(*theID) && AGHuntIn(*theFile, *theID, theTask)) break;
    }
  }
  const size_t n = theManager != nullptr ? theManager->mNavalTasks.size() : 0;
  if (theTask.mValid == 0 && n > 0 && AGDraw() < std::max(0.9f, 0.05f * static_cast<float>(n) + 0.5f)) {
    theManager->ChooseNavalTask(theTask, false, true, theContinent);
  }
  if (theTask.mValid == 0 && theContinent != 0 && gContinentManager.GetContinentById(theContinent) != nullptr) {
    if (AGIsWater(theContinent)) {
      AGHoldRegion(theTask, theContinent);
    } else {
      std::vector<uint16_t> theAdjacent;
      gContinentManager.GetAdjacentRegionIds(theContinent, theAdjacent);
      // From the last, every water region replaces the one before: the
      // first water region of the list is held.
      uint16_t theWater = 0;
      for (auto theID = theAdjacent.rbegin(); theID != theAdjacent.rend(); ++theID) {
        if (AGIsWater(*theID)) theWater = *theID;
      }
      if (theWater != 0) AGHoldRegion(theTask, theWater);
    }
  }
  if (theTask.mValid == 0) SetReturnTask(ioSubGroup, theTask);
  ioSubGroup.AssignTask(theTask);
}

void KDCPAttackGroup::ChooseAirSubGroupTask(KDCPASGAir& ioSubGroup) {
  KDCPAGTask theTask;
  theTask.mTargetPlayer = mTask.mTargetPlayer;
  KDCPILocation theFrom;
  ioSubGroup.GetCurrentLocation(theFrom);
  KDCPILocation theTarget;
  if (ChooseAirTarget(ioSubGroup, theFrom, theTarget)) {
    theTask.mKind = 2;
    theTask.mLocation = theTarget;
    theTask.mValid = 1;
  }
  KDCPCombatManager* const theManager = GetCombatManager();
  if (theTask.mValid == 0 && theManager != nullptr && theManager->mDefenseCommander != nullptr) {
    theManager->mDefenseCommander->ChooseGuardLocation(ioSubGroup, theTask, !IsTaskGroup());
  }
  if (theTask.mValid == 0) SetReturnTask(ioSubGroup, theTask);
  ioSubGroup.AssignTask(theTask);
}
