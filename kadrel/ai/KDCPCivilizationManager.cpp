// The civilization manager's parts built so far: the unit lists and the build
// manager, its record, checksum and dump.
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

KDCPCivilizationManager::KDCPCivilizationManager(KDComputerPlayer* inPlayer)
    : mPlayer(inPlayer),
      mTrainingManager(std::make_unique<KDCPTrainingManager>(this)),
      mBuildManager(std::make_unique<KDCPBuildManager>(this)) {}

KDCPCivilizationManager::~KDCPCivilizationManager() = default;

void KDCPCivilizationManager::Update(uint32_t inNow) { mBuildManager->Update(inNow); }

uint32_t KDCPCivilizationManager::GetChecksum() const { return mBuildManager->GetChecksum(); }

void KDCPCivilizationManager::DumpOutOfSynch(std::string& ioText) const { mBuildManager->DumpOutOfSynch(ioText); }

ESResult KDCPCivilizationManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  return mBuildManager->Persist(inMajor, inMinor, outFile);
}

ESResult KDCPCivilizationManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  return mBuildManager->Restore(inMajor, inMinor, inFile);
}

ESResult KDCPCivilizationManager::RepairPointers(uint32_t, uint32_t) {
  mTrainingManager->RebuildLists();
  return mBuildManager->RepairAfterLoad();
}

void KDCPCivilizationManager::ClearState() {
  mSpendingFlagA = mSpendingFlagB = mSpendingFlagC = false;
  mMayBuildDropoffs = mMayResearch = mMayTrainCitizens = mMayBuildPopulation = false;
  mNextResearchTime = 0;
  mNextEpochAdvanceTime = 0;
  mEpochAdvanceScheduled = mAdvancingEpoch = false;
  mBuildingRequests = mPopulationBuildingRequests = 0;
  mBuildManager->ResetRequestPositions();
}

void KDCPCivilizationManager::NoteUnitAdded(KDUnit* inUnit) {
  mTrainingManager->AddUnit(inUnit);
  if (inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->IsBuilding())
    mBuildManager->OnBuildingAdded(inUnit);
}

void KDCPCivilizationManager::NoteUnitRemoved(KDUnit* inUnit) {
  mTrainingManager->RemoveUnit(inUnit);
  if (inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->IsBuilding())
    mBuildManager->OnBuildingRemoved(inUnit);
}

void KDCPCivilizationManager::RequestBuilding(int32_t inClassID, int32_t inForce, int32_t inAtFront) {
  if (inClassID == 0) return;
  ++mBuildingRequests;
  mBuildManager->RequestBuilding(inClassID, inForce != 0, inAtFront != 0);
}

void KDCPCivilizationManager::RequestPopulationBuilding() {
  ++mPopulationBuildingRequests;
  const int32_t theHouse = mPlayer->GetCivSpecificUnitClassID(28);
  for (const auto& theCentre : mPlayer->mResourceCenters) {
    U2DPoint thePlace;
    if (theCentre->FindBuildingSite(theHouse, thePlace)) {
      mBuildManager->RequestBuildingAt(theHouse, thePlace.mX, thePlace.mY);
      return;
    }
  }
}
