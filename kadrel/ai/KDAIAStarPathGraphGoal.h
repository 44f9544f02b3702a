// The goal of coarse routes over path sub-sectors: which sub-sectors a unit
// may enter (by path-area kind, gates by owner, border links), what a step
// between sub-sectors costs, and when a route has arrived.
//
// The sub-sector class provides, besides the graph node members of
// KDAIAStarGraphMachine: GetSectorX(), GetSectorY() (its path sector's grid
// column and row), GetKind() (path-area kind 0 … 16), IsGatePassableFor
// (player), HasBorderLinks(), GetLinkEndKindsTo(other, kinds) (the kinds of
// both ends of every border link to the other sub-sector) and
// IsNeighbour(other).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIAStarGraphGoalBase.h"
#include "kadrel/ai/KDAIAStarGraphMachine.h"
#include "kadrel/ai/KDAIAStarGraphStorage.h"
#include "kadrel/ai/KDAIGraphPathGoalModifier.h"

class KDAIPathSubSector;

/// Path-area kinds that a route may enter: 1 allowed, 0 not.
struct KDAIPassableKinds {
  static constexpr int32_t kKindCount = 17;
  static constexpr int32_t kGateKind = 14;
  uint32_t mHeader = 0;
  std::array<uint8_t, kKindCount> mKinds{};

  bool Allows(int32_t inKind) const { return inKind >= 0 && inKind < kKindCount && mKinds[inKind] != 0; }
};

/// The unit a route is planned for, as far as the route asks.
class KDAIRouteUnitQuery {
 public:
  virtual ~KDAIRouteUnitQuery() = default;
  /// Its class's passable path-area kinds.
  virtual void GetPassableKinds(KDAIPassableKinds& outKinds) const = 0;
};

template <class SubSector>
class KDAIAStarPathGraphGoalOf : public KDAIAStarGraphGoalBase<KDAIAStarGraphStorage> {
  using GoalBase = KDAIAStarGraphGoalBase<KDAIAStarGraphStorage>;

 public:
  using Modifier = KDAIGraphPathGoalModifierBaseOf<SubSector>;

  KDAIAStarPathGraphGoalOf() = default;
  /// Gives back the modifier's reference.
  ~KDAIAStarPathGraphGoalOf() override { KDAIAStarPathGraphGoalOf::ReleaseModifier(); }
  KDAIAStarPathGraphGoalOf(const KDAIAStarPathGraphGoalOf&) = delete;
  KDAIAStarPathGraphGoalOf& operator=(const KDAIAStarPathGraphGoalOf&) = delete;

  /// Keeps the unit (setting the same one does nothing).
  void SetUnit(std::shared_ptr<KDAIRouteUnitQuery> inUnit) {
    if (inUnit != mUnit) mUnit = std::move(inUnit);
  }
  /// Tells the modifier it has no goal any more and gives back its reference.
  virtual void ReleaseModifier() {
    Modifier* theModifier = mModifier;
    mModifier = nullptr;
    if (theModifier != nullptr) {
      theModifier->SetGoal(nullptr);
      theModifier->Dereference();
    }
  }
  /// Releases the old modifier and keeps the new one (may be null) with a
  /// reference.
  virtual void SetModifier(Modifier* inModifier) {
    if (inModifier != nullptr) inModifier->Reference();
    ReleaseModifier();
    mModifier = inModifier;
    if (mModifier != nullptr) mModifier->SetGoal(this);
  }
  Modifier* GetModifier() const { return mModifier; }
  void Clear() {
    GoalBase::Reset();
    mUnit.reset();
    ReleaseModifier();
    mStartSubSector = mTargetSubSector = nullptr;
    mPassableKinds = KDAIPassableKinds{};
  }

  /// The unit's class fills the passable kinds; the target sector is taken.
  bool OnSearchStarting() override {
    if (mUnit != nullptr) mUnit->GetPassableKinds(mPassableKinds);
    if (mTargetSubSector != nullptr) {
      mTargetSectorX = mTargetSubSector->GetSectorX();
      mTargetSectorY = mTargetSubSector->GetSectorY();
    }
    return true;
  }

  void OnSearchEnded(KDAIAStarGraphMachineBase& inMachine) override {
    const KDAIAStarGraphNode* theCurrent = mStorage->GetCurrentNode();
    bool theIsTarget = false;
    if (theCurrent != nullptr && std::abs(theCurrent->mX - mTarget.mX) <= 1 && std::abs(theCurrent->mY - mTarget.mY) <= 1) {
      mNotFound = false;
      mFailedWithAcceptNearest = mAcceptNearest;
      theIsTarget = theCurrent->mIndex == mDestinationNodeId;
    } else if (theCurrent == nullptr && mStorage->IsOpenSetEmpty()) {
      mNotFound = true;
      mFailedWithAcceptNearest = mAcceptNearest;
    }
    if (!mNotFound) mNotFound = !(theIsTarget || inMachine.GetTotalRevolutions() < mTileCap);
  }

  /// The target sub-sector; or a neighbour of it, at most one sector away,
  /// when the unit may not enter the target's kind (a building's area).
  bool IsGoalReached(const KDAIAStarGraphNode* inNode) const {
    if (inNode == nullptr) return true;
    const SubSector* theRegion = static_cast<const SubSector*>(inNode->mObject);
    if (theRegion == nullptr || mTargetSubSector == nullptr) return false;
    if (theRegion == mTargetSubSector) return true;
    return std::abs(theRegion->GetSectorX() - mTargetSectorX) <= 1 &&
           std::abs(theRegion->GetSectorY() - mTargetSectorY) <= 1 && theRegion->IsNeighbour(mTargetSubSector) &&
           !mPassableKinds.Allows(mTargetSubSector->GetKind());
  }

  /// 1 inside one path sector, 10 to a sector in the same row or column,
  /// 14 otherwise.
  int32_t GetStepCost(const KDAIAStarGraphNode* inNode, const SubSector* inNeighbour) {
    if (mModifier != nullptr) return mModifier->GetStepCost(*inNode, *inNeighbour);
    const SubSector* theFrom = static_cast<const SubSector*>(inNode->mObject);
    const bool theSameX = theFrom->GetSectorX() == inNeighbour->GetSectorX();
    const bool theSameY = theFrom->GetSectorY() == inNeighbour->GetSectorY();
    if (theSameX && theSameY) return 1;
    return theSameX || theSameY ? 10 : 14;
  }

  bool AcceptNeighbour(const SubSector* inNeighbour, const SubSector* inFrom) {
    if (mModifier != nullptr) return mModifier->AcceptNeighbour(inNeighbour, inFrom);
    const int32_t theKind = inNeighbour->GetKind();
    if (!mPassableKinds.Allows(theKind)) {
      return theKind == KDAIPassableKinds::kGateKind && inNeighbour->IsGatePassableFor(mOwner);
    }
    if (inFrom != nullptr && inNeighbour->HasBorderLinks()) return AreBorderLinksPassable(*inNeighbour, *inFrom);
    return true;
  }

  /// No link between the two, or some link with an end of a passable kind.
  bool AreBorderLinksPassable(const SubSector& inNeighbour, const SubSector& inFrom) const {
    std::vector<int32_t> theEndKinds;
    inNeighbour.GetLinkEndKindsTo(inFrom, theEndKinds);
    if (theEndKinds.empty()) return true;
    for (int32_t theKind : theEndKinds) {
      if (mPassableKinds.Allows(theKind)) return true;
    }
    return false;
  }

  SubSector* GetStartRegion() const { return mStartSubSector; }
  SubSector* GetDestinationRegion() const { return mTargetSubSector; }

  int32_t mTargetSectorX = 0;
  int32_t mTargetSectorY = 0;
  SubSector* mStartSubSector = nullptr;
  SubSector* mTargetSubSector = nullptr;
  KDAIPassableKinds mPassableKinds;

 private:
  std::shared_ptr<KDAIRouteUnitQuery> mUnit;
  Modifier* mModifier = nullptr;  ///< referenced
};

using KDAIAStarPathGraphGoal = KDAIAStarPathGraphGoalOf<KDAIPathSubSector>;
