// One goal queue of a complex unit: the goals in order (front = running
// goal), the unit that owns the queue and the timer of a standing-order
// queue. The queue owns its goals; a copy of a queue holds clones.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "kadrel/units/KDUnitGoal.h"

class FSBasicFile;
class KDComplexUnit;

class KDGoalQueueContainer {
 public:
  /// An empty queue with its timer cleared.
  explicit KDGoalQueueContainer(KDComplexUnit* inUnit = nullptr) : mUnit(inUnit) {}
  /// A deep copy: the unit and the timer are copied, every goal is cloned
  /// and attached to the copy's unit.
  KDGoalQueueContainer(const KDGoalQueueContainer& inOther);
  /// Clears this queue, then copies as the copy constructor does; nothing
  /// when assigned to itself.
  KDGoalQueueContainer& operator=(const KDGoalQueueContainer& inOther);
  /// Moving keeps the goal objects (the unit's caches point at them).
  KDGoalQueueContainer(KDGoalQueueContainer&& inOther) noexcept;
  KDGoalQueueContainer& operator=(KDGoalQueueContainer&& inOther) noexcept;

  bool IsEmpty() const { return mGoals.empty(); }
  size_t GetCount() const { return mGoals.size(); }
  KDUnitGoal* GetFront() const { return mGoals.empty() ? nullptr : mGoals.front().get(); }
  KDUnitGoal* Back() const { return mGoals.empty() ? nullptr : mGoals.back().get(); }
  KDUnitGoal* GetAt(size_t inIndex) const { return inIndex < mGoals.size() ? mGoals[inIndex].get() : nullptr; }
  KDComplexUnit* GetUnit() const { return mUnit; }

  /// Inserts the goal before the position (appends when the position is not
  /// below the size), then attaches it to the queue's unit.
  KDUnitGoal* Insert(size_t inPosition, std::unique_ptr<KDUnitGoal> inGoal);
  /// Pushes the goal at the back, then attaches it to the queue's unit.
  KDUnitGoal* Append(std::unique_ptr<KDUnitGoal> inGoal);
  /// The goal is told that it is dropped, deleted and removed.
  void PopFront();
  void PopBack();
  /// Removes the front goal without telling it and hands it to the caller;
  /// null when the queue is empty. The unit pops replaced goals this way.
  std::unique_ptr<KDUnitGoal> TakeFront();
  /// Every goal, front to back, is told that it is dropped; then every goal
  /// is deleted, the queue emptied and the timer reset.
  void Clear();
  /// The goals that are not intermediate moves (auto-waypoint move goals).
  uint32_t CountPrimaryGoals() const;

  // The timer of a standing-order queue, on the game clock.
  /// Starts the timer at the clock when it is not running, then adds the time.
  void AddTime(uint32_t inMilliseconds);
  /// Start + duration - clock while running, else 0.
  uint32_t GetTimeLeft() const;
  /// Clears the queue and resets the timer when the clock has reached
  /// start + duration (at once for a timer that never ran).
  void ExpireIfDue();
  void ResetTimer();

  /// Saved record: goal count (4 bytes); per goal from the front its type
  /// byte and its record; then the timer (start 4, duration 4, running 1).
  /// The first file error is returned.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Clears the queue, then reads a record. A type-9 entry is skipped; a
  /// type that names no goal kind ends the reading with keseCorruptData; a
  /// goal whose record fails is deleted and its error returned. Goals read
  /// are appended unattached: the unit attaches and relinks them after the
  /// whole game is loaded.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);

  // Saved with the queue: the timer.
  uint32_t mTimerStart = 0;     ///< absolute game clock, ms
  uint32_t mTimerDuration = 0;  ///< ms
  uint8_t mTimerRunning = 0;

 private:
  void CopyFrom(const KDGoalQueueContainer& inOther);

  std::deque<std::unique_ptr<KDUnitGoal>> mGoals;  ///< saved, checksummed
  KDComplexUnit* mUnit;                            ///< derived: the owner; no reference
};
