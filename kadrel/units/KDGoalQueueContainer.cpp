// A goal queue: attaching, popping and dropping goals, deep copies, the
// standing-order timer and the saved record.
#include "kadrel/units/KDGoalQueueContainer.h"

#include <iterator>
#include <utility>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/world/KDSimulationSeam.h"

// Keeps a unit's goals in running order and owns them, together with one timer on the game clock.
// Goals enter through Insert or Append, which attach them to mUnit, and leave through the pops or
// Clear, which tell them first, or through TakeFront, which does not. AddTime, GetTimeLeft and
// ExpireIfDue share the three timer fields, and expiry empties the queue through Clear. Persist
// and Restore must agree field by field on the record's order.
KDGoalQueueContainer::KDGoalQueueContainer(const KDGoalQueueContainer& inOther) : mUnit(inOther.mUnit) {
  CopyFrom(inOther);
}

KDGoalQueueContainer& KDGoalQueueContainer::operator=(const KDGoalQueueContainer& inOther) {
  if (this == &inOther) return *this;
  // Clear runs while mUnit is still the old unit, so the dropped goals are told about the unit
  // they belonged to. The new unit must be in place before CopyFrom, whose Append attaches each
  // clone to mUnit.
  Clear();
  mUnit = inOther.mUnit;
  CopyFrom(inOther);
  return *this;
}

KDGoalQueueContainer::KDGoalQueueContainer(KDGoalQueueContainer&& inOther) noexcept
    : mTimerStart(inOther.mTimerStart),
      mTimerDuration(inOther.mTimerDuration),
      mTimerRunning(inOther.mTimerRunning),
      mUnit(inOther.mUnit) {
  // The new queue starts empty, so the swap leaves the source without goals. The goal objects stay
  // where they are and are not attached again.
  mGoals.swap(inOther.mGoals);
}

KDGoalQueueContainer& KDGoalQueueContainer::operator=(KDGoalQueueContainer&& inOther) noexcept {
  if (this == &inOther) return *this;
  mGoals.swap(inOther.mGoals);
  // After the swap the source holds this queue's former goals; they are deleted here without a
  // call to OnDropped.
  inOther.mGoals.clear();
  mUnit = inOther.mUnit;
  mTimerStart = inOther.mTimerStart;
  mTimerDuration = inOther.mTimerDuration;
  mTimerRunning = inOther.mTimerRunning;
  return *this;
}

void KDGoalQueueContainer::CopyFrom(const KDGoalQueueContainer& inOther) {
  mTimerStart = inOther.mTimerStart;
  mTimerDuration = inOther.mTimerDuration;
  mTimerRunning = inOther.mTimerRunning;
  for (const std::unique_ptr<KDUnitGoal>& theGoal : inOther.mGoals) Append(theGoal->Clone());
}

KDUnitGoal* KDGoalQueueContainer::Insert(size_t inPosition, std::unique_ptr<KDUnitGoal> inGoal) {
  if (inGoal == nullptr) return nullptr;
  KDUnitGoal* theGoal = inGoal.get();
  // A position past the end is cut to the size: with 3 goals, position 7 becomes 3 and the goal
  // goes last.
  const size_t thePlace = inPosition < mGoals.size() ? inPosition : mGoals.size();
  mGoals.insert(mGoals.begin() + static_cast<std::ptrdiff_t>(thePlace), std::move(inGoal));
  theGoal->AttachToUnit(mUnit);
  return theGoal;
}

KDUnitGoal* KDGoalQueueContainer::Append(std::unique_ptr<KDUnitGoal> inGoal) {
  if (inGoal == nullptr) return nullptr;
  KDUnitGoal* theGoal = inGoal.get();
  mGoals.push_back(std::move(inGoal));
  theGoal->AttachToUnit(mUnit);
  return theGoal;
}

void KDGoalQueueContainer::PopFront() {
  if (mGoals.empty()) return;
  // The goal is still in the queue while it is told, unlike in Clear.
  mGoals.front()->OnDropped(mUnit);
  mGoals.pop_front();
}

void KDGoalQueueContainer::PopBack() {
  if (mGoals.empty()) return;
  mGoals.back()->OnDropped(mUnit);
  mGoals.pop_back();
}

std::unique_ptr<KDUnitGoal> KDGoalQueueContainer::TakeFront() {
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
  theGoals.clear();
  ResetTimer();
}

uint32_t KDGoalQueueContainer::CountPrimaryGoals() const {
  uint32_t theCount = 0;
  for (const std::unique_ptr<KDUnitGoal>& theGoal : mGoals) {
    if (!theGoal->IsAutoWaypointMove()) ++theCount;
  }
  return theCount;
}

void KDGoalQueueContainer::AddTime(uint32_t inMilliseconds) {
  // Only the first call sets the start; later calls lengthen the same period. Adding 5000 at clock
  // 1000 and 3000 at clock 2000 gives an end of 1000 + 8000 = 9000.
  if (mTimerRunning == 0) {
    mTimerRunning = 1;
    mTimerStart = KDGetGameClock();
  }
  mTimerDuration += inMilliseconds;
}

uint32_t KDGoalQueueContainer::GetTimeLeft() const {
  if (mTimerRunning == 0) return 0;
  // An overdue timer has no time left, not the wrapped difference.
  const uint32_t theEnd = mTimerStart + mTimerDuration;
  const uint32_t theClock = KDGetGameClock();
  // With an end of 9000, clock 2000 leaves 7000, while clock 9500 gives 0 instead of 4294966796.
  return theClock < theEnd ? theEnd - theClock : 0;
}

void KDGoalQueueContainer::ExpireIfDue() {
  // mTimerRunning is not tested: after ResetTimer the sum is 0, which any unsigned clock has
  // reached.
  if (KDGetGameClock() >= mTimerStart + mTimerDuration) Clear();
}

void KDGoalQueueContainer::ResetTimer() {
  mTimerStart = 0;
  mTimerDuration = 0;
  mTimerRunning = 0;
}

ESResult KDGoalQueueContainer::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mGoals.size()));
  for (const std::unique_ptr<KDUnitGoal>& theGoal : mGoals) {
    // The type byte goes before the goal's own record because Restore needs it to create the right
    // object. After an error the remaining writes are skipped and the first error is kept.
    if (theResult == keseOK) theResult = outFile.Write(theGoal->mGoalType);
    if (theResult == keseOK) theResult = theGoal->Persist(inMajor, inMinor, outFile);
  }
  if (theResult == keseOK) theResult = outFile.Write(mTimerStart);
  if (theResult == keseOK) theResult = outFile.Write(mTimerDuration);
  if (theResult == keseOK) theResult = outFile.Write(mTimerRunning);
  return theResult;
}

ESResult KDGoalQueueContainer::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  Clear();
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  // The count is not trusted for an allocation: each entry is read in turn
  // and a short file ends the loop with its error.
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    uint8_t theType = 0;
    theResult = inFile.Read(theType);
    // A skipped entry consists of its type byte alone, so nothing more is read for it. After a
    // read error the continue leads to the loop condition, which ends the loop.
    if (theResult != keseOK || theType == kkdugtSkippedEntry) continue;
    std::unique_ptr<KDUnitGoal> theGoal = KDCreateUnitGoalByType(theType);
    // Without a goal object the length of the record is unknown, so reading cannot go on. Goals
    // read before this one stay in the queue and the timer stays reset.
    if (theGoal == nullptr) return keseCorruptData;
    theResult = theGoal->Restore(inMajor, inMinor, inFile);
    if (theResult == keseOK) mGoals.push_back(std::move(theGoal));
  }
  if (theResult == keseOK) theResult = inFile.Read(mTimerStart);
  if (theResult == keseOK) theResult = inFile.Read(mTimerDuration);
  if (theResult == keseOK) theResult = inFile.Read(mTimerRunning);
  return theResult;
}
