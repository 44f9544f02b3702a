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

  KDAIAStarBoundedPathGoalOf() = default;
  ~KDAIAStarBoundedPathGoalOf() override { ReleaseBoundedModifier(); }

  bool OnSearchStarting() override {
    UnitGoal::OnSearchStarting();
    this->mAcceptNearest = true;
    this->mStorage->SetAreaRectangle(mBounds);
    return true;
  }
  bool IsGoalReached(const Node* inNode) {
    const bool theReached = UnitGoal::IsGoalReached(inNode);
    if (inNode != nullptr && mBoundedModifier != nullptr) mBoundedModifier->OnNodeTested(inNode);
    return theReached;
  }
  /// Also keeps the modifier seen as a bounded modifier, when it is one.
  void SetModifier(KDAIPathGoalModifierBase* inModifier) override {
    UnitGoal::SetModifier(inModifier);
    mBoundedModifier = dynamic_cast<KDAIBoundedPathGoalModifierBase*>(inModifier);
    if (mBoundedModifier != nullptr) {
      mBoundedModifier->Reference();
      mBoundedModifier->SetBoundedGoal(this);
    }
  }
  void ReleaseModifier() override {
    ReleaseBoundedModifier();
    UnitGoal::ReleaseModifier();
  }
  KDAIBoundedPathGoalModifierBase* GetBoundedModifier() const { return mBoundedModifier; }
  void Clear() {
    UnitGoal::Clear();
    mBounds = U2DRectangle{};
  }

  U2DRectangle mBounds;  ///< the search stays inside (inclusive)

 protected:
  bool IsWithinBounds(int32_t inX, int32_t inY) const override { return mBounds.Contains(inX, inY); }

 private:
  void ReleaseBoundedModifier() {
    KDAIBoundedPathGoalModifierBase* theModifier = mBoundedModifier;
    mBoundedModifier = nullptr;
    if (theModifier != nullptr) {
      theModifier->SetBoundedGoal(nullptr);
      theModifier->Dereference();
    }
  }

  KDAIBoundedPathGoalModifierBase* mBoundedModifier = nullptr;  ///< referenced; the same object as the modifier
};

using KDAIAStarBoundedPathGoal = KDAIAStarBoundedPathGoalOf<KDMap>;
