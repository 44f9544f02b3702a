// The unit path goal for short local paths and searches inside a rectangle:
// tiles outside the bounds are impassable and a failed search always ends at
// the reached tile nearest to the target.
#pragma once

#include "kadrel/ai/KDAIAStarFastStorage.h"
#include "kadrel/ai/KDAIAStarPathfindingGoal.h"

template <class Map>
class KDAIAStarBoundedPathGoalOf : public KDAIAStarUnitGoalOf<KDAIAStarBoundedStorage, Map> {
  using UnitGoal = KDAIAStarUnitGoalOf<KDAIAStarBoundedStorage, Map>;

 public:
  using Node = typename UnitGoal::Node;

  bool OnSearchStarting() override {
    UnitGoal::OnSearchStarting();
    this->mAcceptNearest = true;
    this->mStorage->SetAreaRectangle(mBounds);
    return true;
  }
  bool IsGoalReached(const Node* inNode) {
    const bool theReached = UnitGoal::IsGoalReached(inNode);
    if (inNode != nullptr && this->mModifier != nullptr) this->mModifier->OnNodeTested(*inNode);
    return theReached;
  }
  void Clear() {
    UnitGoal::Clear();
    mBounds = U2DRectangle{};
  }

  U2DRectangle mBounds;  ///< the search stays inside (inclusive)

 protected:
  bool IsWithinBounds(int32_t inX, int32_t inY) const override { return mBounds.Contains(inX, inY); }
};

using KDAIAStarBoundedPathGoal = KDAIAStarBoundedPathGoalOf<KDMap>;
