// A scenario animation's units, its record and its sound.
#include "kadrel/scenario/KDSMAnimation.h"

#include <algorithm>

#include "engine/se/SESoundManager.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The least an animation step takes in the file.
constexpr uint32_t kStepBytes = 9;
}  // namespace

KDSMAnimation::~KDSMAnimation() {
  // Units still held (a manager cleared with them) are let go here.
  while (!mUnits.empty()) RemoveUnit(mUnits.back());
}

// Does not look for duplicates: a unit added twice has two references and two holds, and needs two
// RemoveUnit calls. RepairPointers checks for this before it calls.
void KDSMAnimation::AddUnit(KDUnit* inUnit) {
  inUnit->Reference();
  if (KDComplexUnit* const theComplex = KDComplexOf(inUnit)) ++theComplex->mScenarioAnimationHolds;
  mUnits.push_back(inUnit);
}

bool KDSMAnimation::RemoveUnit(KDUnit* inUnit) {
  const auto theFound = std::find(mUnits.begin(), mUnits.end(), inUnit);
  if (theFound == mUnits.end()) return false;
  // The entry leaves the list first and the reference goes last, because the unit may not outlive
  // Dereference and its hold count is still lowered in between.
  mUnits.erase(theFound);
  if (KDComplexUnit* const theComplex = KDComplexOf(inUnit)) {
    if (theComplex->mScenarioAnimationHolds > 0) --theComplex->mScenarioAnimationHolds;
  }
  inUnit->Dereference();
  return true;
}

void KDSMAnimation::StopSound() {
  // An instance of -1 means nothing is playing. Resetting it below makes a second call harmless.
  if (gSoundManager != nullptr && mSoundInstance != -1) gSoundManager->Stop(mSoundInstance, false);
  mSoundInstance = -1;
}

ESResult KDSMAnimation::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  uint32_t theCount = 0;
  io.Count(theCount, 4);
  // Starts every id at -1, which RepairPointers skips, so a short read leaves no made-up ids
  // behind.
  mUnitIDs.assign(theCount, -1);
  for (int32_t& theID : mUnitIDs) {
    // An id that cannot be read stays -1 and finds no unit.
    int32_t theRead = -1;
    io(theRead);
    if (io.Result() == keseOK) theID = theRead;
  }
  io.Count(theCount, kStepBytes);
  mSteps.clear();
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    KDSMEAnimationData theStep;
    io(theStep.mTime)(theStep.mSlot)(theStep.mLoop);
    // A step that was cut off midway is not kept.
    if (io.Result() == keseOK) mSteps.push_back(theStep);
  }
  io(mSound)(mSoundOffset)(mStep)(mElapsed);
  // No sound instance is saved, so the next Update has to start the sound again, from
  // mSoundOffset.
  mStartPending = 1;
  if (mSoundOffset < 0) mSoundOffset = 0;
  return io.Result();
}

ESResult KDSMAnimation::RepairPointers(uint32_t, uint32_t) {
  for (const int32_t theID : mUnitIDs) {
    if (theID < 0) continue;
    auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID)));
    // An id listed twice is taken once, so its unit gets a single reference and hold.
    if (theUnit == nullptr || std::find(mUnits.begin(), mUnits.end(), theUnit) != mUnits.end()) continue;
    AddUnit(theUnit);
  }
  mUnitIDs.clear();
  return keseOK;
}

ESResult KDSMAnimation::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  // Units not yet relinked are written as they were read.
  if (mUnits.empty()) {
    io.Values(mUnitIDs);
  } else {
    io(static_cast<uint32_t>(mUnits.size()));
    for (const KDUnit* const theUnit : mUnits) io(static_cast<int32_t>(theUnit->mUnitID));
  }
  io.Count(mSteps);
  for (const KDSMEAnimationData& theStep : mSteps) io(theStep.mTime)(theStep.mSlot)(theStep.mLoop);
  int32_t thePosition = 0;
  if (gSoundManager != nullptr && mSoundID != -1) {
    const uint32_t theTotal = gSoundManager->GetTotalPlayTimeInMilli(mSoundID);
    const uint32_t theLeft = mSoundInstance != -1 ? gSoundManager->GetTimeLeftInMilli(mSoundInstance) : 0;
    // Position is the total less what is left: 5000 ms with 2000 left gives 3000. With no instance
    // playing, nothing is left and the position is the end. The comparison keeps the unsigned
    // subtraction from wrapping when more is reported left than the total. Restore reads this
    // value back as mSoundOffset.
    thePosition = theLeft <= theTotal ? static_cast<int32_t>(theTotal - theLeft) : 0;
  }
  io(mSound)(thePosition)(mStep)(mElapsed);
  return io.Result();
}
