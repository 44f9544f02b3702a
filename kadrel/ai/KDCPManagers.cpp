// The computer player's managers in their least form: the work the combat
// manager already does.
#include "kadrel/ai/KDCPManagers.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

// Keeps the files on hostile players current and decides which units the personnel object holds.
// Update refreshes the files first and then runs the personnel when its time has come, while
// TakeOverNewUnit and NoteUnitRemoved add and remove units between updates. Saving, pointer
// repair, checksum and dump go to the personnel alone; the intelligence is left out of them.
KDCPCombatManager::KDCPCombatManager(KDComputerPlayer* inPlayer)
    : mPlayer(inPlayer),
      mIntelligence(std::make_unique<KDCPIntelligence>(inPlayer)),
      mPersonnel(std::make_unique<KDCPPersonnel>(inPlayer)) {}

KDCPCombatManager::~KDCPCombatManager() {
  mIntelligence.reset();
  mPersonnel.reset();
}

void KDCPCombatManager::Update(uint32_t inNow) {
  if (mPlayer == nullptr) return;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    KDPlayer* const theOther = gWorld.GetKDPlayer(i);
    if (theOther != nullptr && theOther != mPlayer && mPlayer->IsHostileToward(i)) {
      // The result is dropped: the call itself makes the file and recounts it when due.
      mIntelligence->GetPlayerFile(mPlayer, theOther);
    }
  }
  if (inNow >= mPersonnel->GetNextUpdateTime()) mPersonnel->Update(inNow);
}

void KDCPCombatManager::TakeOverNewUnit(KDUnit* inUnit) {
  KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr || mPlayer == nullptr || mPlayer->mActiveComputerPlayer == 0 || gWorld.mClearing) return;
  // Only a unit ready to fight: on the map, alive, not carried, and able to
  // move or to strike from where it stands.
  const KDUnitClass* const theClass = theUnit->mUnitClass;
  if (theUnit->mQueuedForDelete != 0 || !KDCPIsCombatUnitClass(theClass) || theUnit->mTileX == kRTSOffMap ||
      theUnit->mHitPoints < 1 || theUnit->mContainer != nullptr) {
    return;
  }
  // A class that cannot move gets in only if it is no building and has a base attack above 0.
  if (theClass->mMaxVelocity <= 0.0f && (theClass->mPlayerValues.mIsBuilding || theClass->mBaseAttack <= 0)) return;
  mPersonnel->AddUnit(theUnit);
}

void KDCPCombatManager::NoteUnitRemoved(KDUnit* inUnit) {
  KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  // Removal tests the class alone, since a dead or carried unit would fail the other tests used on
  // entry.
  if (theUnit != nullptr && KDCPIsCombatUnitClass(theUnit->mUnitClass)) mPersonnel->RemoveUnit(theUnit);
}

ESResult KDCPCombatManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = mPersonnel->Persist(inMajor, inMinor, outFile);
  // Restore reads in this same order: personnel first, then the time.
  if (r == keseOK) r = outFile.Write(mPersonnel->GetNextUpdateTime());
  return r;
}

ESResult KDCPCombatManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = mPersonnel->Restore(inMajor, inMinor, inFile);
  uint32_t theNext = 0;
  if (r == keseOK) r = inFile.Read(theNext);
  // Set only after both reads succeed, so a failed read never stores the placeholder 0.
  if (r == keseOK) mPersonnel->SetNextUpdateTime(theNext);
  return r;
}

ESResult KDCPCombatManager::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  return mPersonnel->RepairPointers(inMajor, inMinor) == 0 ? keseOK : keseCorruptData;
}

uint32_t KDCPCombatManager::GetChecksum() const { return mPersonnel->GetChecksum(); }

void KDCPCombatManager::DumpOutOfSynch(std::string& ioText) const { mPersonnel->DumpOutOfSynch(ioText); }
