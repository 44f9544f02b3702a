// A goal queue: attaching, popping and dropping goals, and its saved record.
#include "kadrel/units/KDGoalQueueContainer.h"

#include <iterator>

#include "engine/fs/FSBasicFile.h"

namespace {
/// A type byte that names no goal kind: its entry carries no record.
constexpr uint8_t kkdSkippedGoalType = 9;
}  // namespace

KDUnitGoal* KDGoalQueueContainer::PushBack(std::unique_ptr<KDUnitGoal> inGoal) {
  if (inGoal == nullptr) return nullptr;
  KDUnitGoal* theGoal = inGoal.get();
  mGoals.push_back(std::move(inGoal));
  theGoal->AttachToUnit(mUnit);
  return theGoal;
}

KDUnitGoal* KDGoalQueueContainer::PushFront(std::unique_ptr<KDUnitGoal> inGoal) { return InsertAt(0, std::move(inGoal)); }

KDUnitGoal* KDGoalQueueContainer::InsertAt(size_t inIndex, std::unique_ptr<KDUnitGoal> inGoal) {
  if (inGoal == nullptr) return nullptr;
  KDUnitGoal* theGoal = inGoal.get();
  const size_t thePlace = inIndex < mGoals.size() ? inIndex : mGoals.size();
  mGoals.insert(mGoals.begin() + static_cast<std::ptrdiff_t>(thePlace), std::move(inGoal));
  theGoal->AttachToUnit(mUnit);
  return theGoal;
}

std::unique_ptr<KDUnitGoal> KDGoalQueueContainer::PopFront() {
  if (mGoals.empty()) return nullptr;
  std::unique_ptr<KDUnitGoal> theGoal = std::move(mGoals.front());
  mGoals.pop_front();
  return theGoal;
}

void KDGoalQueueContainer::Clear() {
  // A goal told that it is dropped may not change the queue; the list is
  // taken out first so that it cannot.
  std::deque<std::unique_ptr<KDUnitGoal>> theGoals;
  theGoals.swap(mGoals);
  for (const std::unique_ptr<KDUnitGoal>& theGoal : theGoals) theGoal->OnDropped(mUnit);
}

ESResult KDGoalQueueContainer::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mGoals.size()));
  for (const std::unique_ptr<KDUnitGoal>& theGoal : mGoals) {
    if (theResult == keseOK) theResult = outFile.Write(theGoal->mGoalType);
    if (theResult == keseOK) theResult = theGoal->Persist(inMajor, inMinor, outFile);
  }
  if (theResult == keseOK) theResult = outFile.Write(mTimerStart);
  if (theResult == keseOK) theResult = outFile.Write(mTimerDuration);
  if (theResult == keseOK) theResult = outFile.Write(mTimerRunning);
  return theResult;
}

ESResult KDGoalQueueContainer::Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  Clear();
  mTimerStart = mTimerDuration = 0;
  mTimerRunning = 0;
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  // The count is not trusted for an allocation: each entry is read in turn
  // and a short file ends the loop with its error.
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    uint8_t theType = 0;
    theResult = inFile.Read(theType);
    if (theResult != keseOK || theType == kkdSkippedGoalType) continue;
    std::unique_ptr<KDUnitGoal> theGoal = KDCreateUnitGoalByType(theType);
    if (theGoal == nullptr) return keseCorruptData;
    theResult = theGoal->Restore(inMajor, inMinor, inFile);
    if (theResult == keseOK) mGoals.push_back(std::move(theGoal));
  }
  if (theResult == keseOK) theResult = inFile.Read(mTimerStart);
  if (theResult == keseOK) theResult = inFile.Read(mTimerDuration);
  if (theResult == keseOK) theResult = inFile.Read(mTimerRunning);
  return theResult;
}
