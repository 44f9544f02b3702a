// The attack task record: copies that share the target unit, and its saved
// form.
#include "kadrel/ai/KDCPAGTask.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

// The member initialisers run before this body, so the assignment finds a null mTargetUnit and has
// no old reference to release.
KDCPAGTask::KDCPAGTask(const KDCPAGTask& inOther) { *this = inOther; }

KDCPAGTask& KDCPAGTask::operator=(const KDCPAGTask& inOther) {
  if (this == &inOther) return *this;
  mLocation = inOther.mLocation;
  mTargetPlayer = inOther.mTargetPlayer;
  mRatio = inOther.mRatio;
  mKind = inOther.mKind;
  mPriority = inOther.mPriority;
  mValid = inOther.mValid;
  mSpare = inOther.mSpare;
  mSavedUnitID = inOther.mSavedUnitID;
  mSavedPlayer = inOther.mSavedPlayer;
  // Goes through SetTargetUnit instead of copying the pointer, so this record takes its own
  // reference on the shared unit and gives up the one it held.
  SetTargetUnit(inOther.mTargetUnit);
  return *this;
}

KDCPAGTask::~KDCPAGTask() { SetTargetUnit(nullptr); }

void KDCPAGTask::SetTargetUnit(KDComplexUnit* inUnit) {
  if (inUnit == mTargetUnit) return;
  // The new unit is referenced and stored before the old one is released, so whatever that release
  // sets off already finds the new target in the record.
  if (inUnit != nullptr) inUnit->Reference();
  KDComplexUnit* const theOld = mTargetUnit;
  mTargetUnit = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

// Each write runs only while the result is still keseOK, so the first failure is the one returned
// and nothing follows it. Restore reads the fields in this same order; change both together.
ESResult KDCPAGTask::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = mLocation.Persist(inMajor, inMinor, outFile);
  const int32_t theUnitID = mTargetUnit != nullptr ? static_cast<int32_t>(mTargetUnit->mUnitID) : -1;
  const uint32_t thePlayer = mTargetPlayer != nullptr ? mTargetPlayer->GetNumber() : 0;
  if (r == keseOK) r = outFile.Write(theUnitID);
  if (r == keseOK) r = outFile.Write(thePlayer);
  if (r == keseOK) r = outFile.Write(mRatio);
  if (r == keseOK) r = outFile.Write(mKind);
  if (r == keseOK) r = outFile.Write(mPriority);
  if (r == keseOK) r = outFile.Write(mValid);
  if (r == keseOK) r = outFile.Write(mSpare);
  return r;
}

ESResult KDCPAGTask::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Both pointers go before the first read, so a record restored over a used one keeps no stale
  // target even when a read fails partway.
  SetTargetUnit(nullptr);
  mTargetPlayer = nullptr;
  ESResult r = mLocation.Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = inFile.Read(mSavedUnitID);
  if (r == keseOK) r = inFile.Read(mSavedPlayer);
  if (r == keseOK) r = inFile.Read(mRatio);
  if (r == keseOK) r = inFile.Read(mKind);
  if (r == keseOK) r = inFile.Read(mPriority);
  if (r == keseOK) r = inFile.Read(mValid);
  if (r == keseOK) r = inFile.Read(mSpare);
  return r;
}

ESResult KDCPAGTask::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const ESResult r = mLocation.RepairPointers(inMajor, inMinor);
  mTargetPlayer = mSavedPlayer < RTSWorld::kMaxPlayers ? gWorld.GetKDPlayer(mSavedPlayer) : nullptr;
  KDComplexUnit* theUnit = nullptr;
  if (mSavedUnitID != -1) {
    // An object that is gone or is no KDUnit gives null, and the task is then left without a
    // target unit; that does not change the result, which comes from the location alone.
    auto* const theFound = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(mSavedUnitID)));
    theUnit = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  }
  SetTargetUnit(theUnit);
  // The saved numbers are used up here. A second call without a Restore between would drop the
  // target unit and look up player 0.
  mSavedUnitID = -1;
  mSavedPlayer = 0;
  return r;
}
