// The scenario manager's file section: every list and value of a running
// scenario, in scenario files and saved games alike.
#include <memory>

#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

// Saves the scenario manager's state to a file section and rebuilds it from one. Persist and
// Restore go through the same values in the same order, and nothing in the section names a value,
// so a change to one needs the matching change in the other. Lists are stored as a count followed
// by their entries, with WriteRecords and ReadRecords handling those whose entries save
// themselves. Both directions share one result in the reader or writer, which is tested before
// each nested record and returned at the end.
constexpr uint32_t kTextBytes = 4;
// An effect index and a due time of four bytes each and a flag of one: 4 + 4 + 1. Restore gives it
// to Count as the size of an entry, so it must follow the fields Persist writes.
constexpr uint32_t kPendingBytes = 9;
// A number of four bytes and the two marks of one byte each: 4 + 1 + 1.
constexpr uint32_t kObjectiveBytes = 6;
/// The least a dialog line takes: two empty texts and four numbers and a byte.
constexpr uint32_t kDialogBytes = 2 * kTextBytes + 4 * 4 + 1;

/// Writes a count and the records of a list from inFirst on.
template <class Entry>
void WriteRecords(KDSMRecordWriter& io, const std::vector<std::unique_ptr<Entry>>& inList, size_t inFirst,
                  uint32_t inMajor, uint32_t inMinor) {
  // The test keeps the unsigned subtraction from wrapping: a list of 3 with inFirst 5 writes 0,
  // not a huge count.
  io(static_cast<uint32_t>(inList.size() > inFirst ? inList.size() - inFirst : 0));
  // Stops at the first failure, when the count already written promises more records than follow;
  // the file is usable only if the result is keseOK.
  for (size_t i = inFirst; i < inList.size() && io.Result() == keseOK; ++i) {
    io.Fail(inList[i]->Persist(inMajor, inMinor, io.File()));
  }
}

/// Reads a count of records, each into a new entry handed to inTake; a
/// record that fails is dropped.
template <class Entry, class Take>
void ReadRecords(KDSMRecordReader& io, uint32_t inMajor, uint32_t inMinor, Take&& inTake) {
  uint32_t theCount = 0;
  // The size of a record is not known here, so the count is read with the smallest entry size, one
  // byte.
  io.Count(theCount, 1);
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    // inTake becomes the owner. A callback that does not store the entry thereby destroys it,
    // which is how Restore drops records it has read.
    auto theEntry = std::make_unique<Entry>();
    io.Fail(theEntry->Restore(inMajor, inMinor, io.File()));
    if (io.Result() == keseOK) inTake(std::move(theEntry));
  }
}

}  // namespace

ESResult KDScenarioManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  KDSMRecordWriter io(outFile);
  WriteRecords(io, mTriggers, 0, inMajor, inMinor);
  // The built-in entries at the front of a list are not saved. Restore appends the records behind
  // whatever Reset leaves in the list, so indices fit only if the same built-in entries stand
  // there.
  WriteRecords(io, mConditions, kBuiltInConditions, inMajor, inMinor);
  WriteRecords(io, mEffects, kBuiltInEffects, inMajor, inMinor);
  WriteRecords(io, mObjects, kBuiltInObjects, inMajor, inMinor);
  WriteRecords(io, mAreas, kBuiltInAreas, inMajor, inMinor);
  WriteRecords(io, mCameraPaths, 0, inMajor, inMinor);
  io.Values(mCameraUnits);
  io.Count(mPendingEffects);
  // mFired is not saved; a restored entry has the value a new KDSMPendingEffect starts with.
  for (const KDSMPendingEffect& e : mPendingEffects) io(e.mEffectIndex)(e.mDueTime)(e.mRunsWhilePaused);
  WriteRecords(io, mAppliedEffects, 0, inMajor, inMinor);
  io(mTriggerCounter)(mConditionCounter)(mEffectCounter)(mObjectCounter)(mAreaCounter)(mClock)(mSinceLastPass);
  if (io.Result() == keseOK) io.Fail(mDescription.Persist(inMajor, inMinor, outFile));
  io(mScrolling)(mScrollTargetX)(mScrollTargetY)(mShowNumbers);
  io.Count(mDialogMessages);
  for (const KDSMDialogMessage& theMessage : mDialogMessages) {
    if (io.Result() == keseOK) io.Fail(theMessage.Persist(inMajor, inMinor, outFile));
  }
  io(mTextFilePath);
  // No count is written for the outer list, so the number of chat lists is itself part of the
  // format; the same holds for the objectives below.
  for (const auto& theLines : mPlayerChatLines) {
    io.Count(theLines);
    for (const UWideString& theLine : theLines) io(theLine);
  }
  // Tells Restore whether a counter record follows.
  io(static_cast<uint8_t>(mCounter != nullptr ? 1 : 0));
  if (mCounter != nullptr && io.Result() == keseOK) io.Fail(mCounter->Persist(inMajor, inMinor, outFile));
  if (io.Result() == keseOK) io.Fail(mAnimationManager->Persist(inMajor, inMinor, outFile));
  for (const auto& theList : mPlayerObjectives) {
    io.Count(theList);
    for (const KDSMObjective& o : theList) io(o.mNumber)(o.mDone)(o.mNew);
  }
  io.Values(mAskedQuestions);
  io(mCameraPathCounter)(mCameraCounter)(mCinematicDamage)(mTextureBlendLeft)(mTextureBlendTime);
  io(mPendingTextureSet);
  return io.Result();
}

ESResult KDScenarioManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Must come first: triggers, effects, pending effects and others are only appended to below. A
  // failure later on leaves the manager partly filled, so the caller has to heed the result.
  Reset();
  KDSMRecordReader io(inFile);
  ReadRecords<KDSMTrigger>(io, inMajor, inMinor, [this](auto inTrigger) { mTriggers.push_back(std::move(inTrigger)); });
  // Object conditions go behind all others in their file order; one on
  // object 0 names no object and is dropped.
  size_t theInsertAt = 0;
  bool theHasInsertPoint = false;
  ReadRecords<KDSMCondition>(io, inMajor, inMinor, [&](std::unique_ptr<KDSMCondition> inCondition) {
    if (inCondition->mType == kkdsmcObject) {
      if (inCondition->mObject == 0) return;
      if (!theHasInsertPoint) {
        theHasInsertPoint = true;
        theInsertAt = mConditions.size();
      }
      mConditions.push_back(std::move(inCondition));
    } else if (!theHasInsertPoint) {
      mConditions.push_back(std::move(inCondition));
    } else {
      // Inserts before the first object condition and moves the insert point on, so both groups
      // keep their order. Starting from an empty list, A, O1, B, O2, C becomes A, B, C, O1, O2,
      // with the insert point going from 1 to 3.
      mConditions.insert(mConditions.begin() + static_cast<std::ptrdiff_t>(theInsertAt++), std::move(inCondition));
    }
  });
  ReadRecords<KDSMEffect>(io, inMajor, inMinor, [this](auto inEffect) { mEffects.push_back(std::move(inEffect)); });
  ReadRecords<KDSMObject>(io, inMajor, inMinor, [this](auto inObject) { mObjects.push_back(std::move(inObject)); });
  ReadRecords<KDSMArea>(io, inMajor, inMinor, [this](auto inArea) { mAreas.push_back(std::move(inArea)); });
  mCameraUnits.clear();
  mCameraPaths.clear();
  ReadRecords<KDSMCameraPath>(io, inMajor, inMinor, [this](auto inPath) { mCameraPaths.push_back(std::move(inPath)); });
  io.Values(mCameraUnits);
  uint32_t theCount = 0;
  io.Count(theCount, kPendingBytes);
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    KDSMPendingEffect theEntry;
    io(theEntry.mEffectIndex)(theEntry.mDueTime)(theEntry.mRunsWhilePaused);
    if (io.Result() == keseOK) mPendingEffects.push_back(theEntry);
  }
  // A scenario starts with no applied effects; a saved game brings its own.
  const bool theKeepApplied = gScenarioIsLoadingScenarioFile == nullptr || !gScenarioIsLoadingScenarioFile();
  // The records are read even when they are not kept, because the values behind them can only be
  // reached by reading past them.
  ReadRecords<KDSMEffect>(io, inMajor, inMinor, [&](auto inEffect) {
    if (theKeepApplied) mAppliedEffects.push_back(std::move(inEffect));
  });
  io(mTriggerCounter)(mConditionCounter)(mEffectCounter)(mObjectCounter)(mAreaCounter)(mClock)(mSinceLastPass);
  if (io.Result() == keseOK) io.Fail(mDescription.Restore(inMajor, inMinor, inFile));
  io(mScrolling)(mScrollTargetX)(mScrollTargetY)(mShowNumbers);
  io.Count(theCount, kDialogBytes);
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    KDSMDialogMessage theMessage;
    io.Fail(theMessage.Restore(inMajor, inMinor, inFile));
    if (io.Result() == keseOK) mDialogMessages.push_back(theMessage);
  }
  io(mTextFilePath);
  for (auto& theLines : mPlayerChatLines) {
    theLines.clear();
    io.Count(theCount, kTextBytes);
    theLines.resize(theCount);
    for (UWideString& theLine : theLines) io(theLine);
  }
  uint8_t theHasCounter = 0;
  io(theHasCounter);
  // Only the value 1 announces a record; with any other, nothing is read here and mCounter is left
  // alone.
  if (theHasCounter == 1 && io.Result() == keseOK) {
    mCounter.reset();
    // The constructor's values are fillers for Restore to replace. The counter reaches mCounter
    // only after a successful read, so a failed one leaves the manager without a counter.
    auto theCounter = std::make_unique<KDSMCounter>(UWideString(), 0, false, false);
    io.Fail(theCounter->Restore(inMajor, inMinor, inFile));
    if (io.Result() == keseOK) mCounter = std::move(theCounter);
  }
  if (io.Result() == keseOK) io.Fail(mAnimationManager->Restore(inMajor, inMinor, inFile));
  for (auto& theList : mPlayerObjectives) {
    theList.clear();
    io.Count(theCount, kObjectiveBytes);
    // Gives new entries defined values before the reads fill them in.
    theList.resize(theCount, KDSMObjective{-1, 0, 0});
    for (KDSMObjective& o : theList) io(o.mNumber)(o.mDone)(o.mNew);
  }
  mAskedQuestions.clear();
  io.Values(mAskedQuestions);
  io(mCameraPathCounter);
  // A starting value one above the number of camera units, so 3 units give 4; the stored counter
  // is read over it next.
  mCameraCounter = static_cast<int32_t>(mCameraUnits.size()) + 1;
  io(mCameraCounter)(mCinematicDamage)(mTextureBlendLeft)(mTextureBlendTime)(mPendingTextureSet);
  return io.Result();
}
