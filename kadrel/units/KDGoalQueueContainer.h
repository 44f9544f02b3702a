// One goal queue of a complex unit: the goals in order (front = running
// goal), the unit that owns the queue and the timer of a standing-order
// queue. The queue owns its goals: a goal popped from it is deleted.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "kadrel/units/KDUnitGoal.h"

class FSBasicFile;
class KDComplexUnit;

class KDGoalQueueContainer {
 public:
  explicit KDGoalQueueContainer(KDComplexUnit* inUnit = nullptr) : mUnit(inUnit) {}
  KDGoalQueueContainer(const KDGoalQueueContainer&) = delete;
  KDGoalQueueContainer& operator=(const KDGoalQueueContainer&) = delete;
  KDGoalQueueContainer(KDGoalQueueContainer&&) = default;
  KDGoalQueueContainer& operator=(KDGoalQueueContainer&&) = default;

  bool IsEmpty() const { return mGoals.empty(); }
  size_t GetCount() const { return mGoals.size(); }
  KDUnitGoal* GetFront() const { return mGoals.empty() ? nullptr : mGoals.front().get(); }
  KDUnitGoal* GetAt(size_t inIndex) const { return inIndex < mGoals.size() ? mGoals[inIndex].get() : nullptr; }
  KDComplexUnit* GetUnit() const { return mUnit; }

  /// The goal joins the queue and is attached to the queue's unit.
  KDUnitGoal* PushBack(std::unique_ptr<KDUnitGoal> inGoal);
  KDUnitGoal* PushFront(std::unique_ptr<KDUnitGoal> inGoal);
  KDUnitGoal* InsertAt(size_t inIndex, std::unique_ptr<KDUnitGoal> inGoal);
  /// Takes the front goal out (null when empty); the caller ends it.
  std::unique_ptr<KDUnitGoal> PopFront();
  /// Every goal is told that it is dropped, then the queue is emptied.
  void Clear();

  /// Saved record: goal count (4 bytes); per goal from the front its type
  /// byte and its own record; then the timer (start 4, duration 4, running
  /// 1). The first file error is returned.
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Clears the queue, then reads a record. A type-9 entry is skipped; a
  /// type no goal kind is registered for ends the reading with
  /// keseCorruptData; a goal whose record fails is deleted and its error
  /// returned. Goals read are appended unattached: the unit attaches and
  /// relinks them after the whole game is loaded.
  ESResult Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);

  // Saved with the queue: the timer of a standing-order queue.
  uint32_t mTimerStart = 0;     ///< absolute game clock, ms
  uint32_t mTimerDuration = 0;  ///< ms
  uint8_t mTimerRunning = 0;

 private:
  std::deque<std::unique_ptr<KDUnitGoal>> mGoals;  ///< saved, checksummed
  KDComplexUnit* mUnit;                            ///< derived: the owner
};
