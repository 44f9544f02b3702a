// One goal queue of a complex unit: the goals in order (front = running
// goal), the unit that owns the queue and three values copied with it. The
// queue owns its goals: a goal popped from it is deleted.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "kadrel/units/KDUnitGoal.h"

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

  // Saved with the queue.
  int32_t mValueA = 0, mValueB = 0, mValueC = 0;

 private:
  std::deque<std::unique_ptr<KDUnitGoal>> mGoals;  ///< saved, checksummed
  KDComplexUnit* mUnit;                            ///< derived: the owner
};
