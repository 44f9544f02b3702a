// A goal queue: attaching, popping and dropping goals.
#include "kadrel/units/KDGoalQueueContainer.h"

#include <iterator>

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
