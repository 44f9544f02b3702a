// The goals that find paths for units over the tile map: the shared unit
// goal template (tile test, step cost, estimate, arrival, not-found verdict
// and path output) and the unit path goal searched over KDAIAStarStorage.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/um/UMTypes.h"
#include "kadrel/ai/KDAIAStarGoalBase.h"
#include "kadrel/ai/KDAIAStarPathfindingGoalBase.h"
#include "kadrel/ai/KDAIAStarStorage.h"

class KDMap;
class RTSTile;

template <class Storage, class Map>
class KDAIAStarUnitGoalOf : public KDAIAStarGoalBase<Storage, Map>, public KDAIAStarPathfindingGoalBase {
  using GoalBase = KDAIAStarGoalBase<Storage, Map>;

 public:
  using Node = typename Storage::Node;

  /// Prepare, then the start and target rectangles (each tile grown by 3).
  bool OnSearchStarting() override {
    Prepare();
    mStartRectangle.SetToPoint(this->mStart);
    mStartRectangle.Grow(3, true);
    mTargetRectangle.SetToPoint(this->mTarget);
    mTargetRectangle.Grow(3, true);
    return true;
  }

  /// Decides whether the search counts as not found.
  void OnSearchEnded(KDAIAStarMachineBase& inMachine) override {
    const Node* theCurrent = this->mStorage->GetCurrentNode();
    if (theCurrent != nullptr && IsNextToTarget(*theCurrent)) {
      // Ending beside the target records the accept-nearest flag whether
      // or not the tile may be stood on: the path requests read it as
      // "arrived", as against "stopped by the cap".
      if (!IsTilePassable(theCurrent->mX, theCurrent->mY, true)) this->mNotFound = true;
      this->mFailedWithAcceptNearest = this->mAcceptNearest;
    } else if (theCurrent == nullptr && this->mStorage->IsOpenSetEmpty()) {
      MarkNotFound();
    }
    // A search stopped by its cap did not find its goal. A cap of −1 is no
    // cap, as in the machine's loop: a search without one ends only on
    // arrival or an empty open set, both decided above, and must not be
    // taken for a stopped one.
    if (!this->mNotFound && this->mTileCap != -1) {
      this->mNotFound = inMachine.GetTotalRevolutions() >= this->mTileCap;
    }
  }

  void PrepareAndMarkBlocked() override {
    PrepareSearch(this->mStart, this->mTarget);
    for (size_t i = mBlockedTiles.size(); i-- > 0;) {
      this->mStorage->SetTilePassability(mBlockedTiles[i].mX, mBlockedTiles[i].mY, false);
    }
  }

  /// Tiles outside the map, or outside the goal's bounds, are impassable.
  bool IsTilePassable(int32_t inX, int32_t inY, bool inFlag) {
    if (!IsWithinBounds(inX, inY)) return false;
    const int32_t theSize = this->mMap != nullptr ? this->mMap->GetTilesPerSide() : 0;
    if (static_cast<uint32_t>(inX) >= static_cast<uint32_t>(theSize) ||
        static_cast<uint32_t>(inY) >= static_cast<uint32_t>(theSize)) {
      return false;
    }
    if (mModifier != nullptr) return mModifier->IsTilePassable(GetMapTile(inX, inY), inX, inY, inFlag);
    return DefaultTileTest(inX, inY);
  }
  int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) {
    if (mModifier != nullptr) return mModifier->GetStepCost(inFromX, inFromY, inToX, inToY);
    const int32_t theSize = this->mMap != nullptr ? this->mMap->GetTilesPerSide() : 0;
    return ComputeDefaultStepCost(inFromX, inFromY, inToX, inToY, this->mTarget, theSize);
  }
  uint32_t GetEstimate(int32_t inX, int32_t inY, int32_t inTargetX, int32_t inTargetY) const {
    return ComputeEstimate(inX, inY, inTargetX, inTargetY);
  }

  /// The target itself; or, when the target may not be stood on, a
  /// neighbour of it: any neighbour without diagonal moves, an orthogonal
  /// one with them. A diagonal neighbour would need both the tile beyond it
  /// and the target to pass the tile test, which the target just failed.
  bool IsGoalReached(const Node* inNode) {
    if (inNode == nullptr) return true;
    if (!IsNextToTarget(*inNode)) return false;
    if (inNode->mX == this->mTarget.mX && inNode->mY == this->mTarget.mY) return true;
    if (IsTilePassable(this->mTarget.mX, this->mTarget.mY, true)) return false;
    if (this->mMachine == nullptr || !this->mMachine->AllowsDiagonalMoves()) return true;
    return inNode->mX == this->mTarget.mX || inNode->mY == this->mTarget.mY;
  }

  /// Appends the path's tiles from its end back to its start.
  void WritePath(std::vector<U2DPoint>& ioPoints) {
    int32_t theX = 0;
    int32_t theY = 0;
    for (bool theMore = this->mStorage->GetFirstPathPoint(theX, theY); theMore;
         theMore = this->mStorage->GetNextPathPoint(theX, theY)) {
      ioPoints.push_back(U2DPoint{theX, theY});
    }
  }
  void WritePath3D(std::vector<UMVector3>& ioPoints) {
    int32_t theX = 0;
    int32_t theY = 0;
    for (bool theMore = this->mStorage->GetFirstPathPoint(theX, theY); theMore;
         theMore = this->mStorage->GetNextPathPoint(theX, theY)) {
      ioPoints.push_back(UMVector3{static_cast<float>(theX) + mOffsetX, static_cast<float>(theY) + mOffsetY, 0.0f});
    }
  }
  /// The path, then every tile the search holds in its sets: the window,
  /// the closed list and buckets, the open list and buckets.
  void WritePathWithSearchedTiles(std::vector<U2DPoint>& ioPoints, std::vector<U2DPoint>& ioSearched) {
    WritePath(ioPoints);
    AppendSearched(ioSearched);
  }
  void WritePath3DWithSearchedTiles(std::vector<UMVector3>& ioPoints, std::vector<U2DPoint>& ioSearched) {
    WritePath3D(ioPoints);
    AppendSearched(ioSearched);
  }

  void RetargetSearch(const U2DPoint& inTarget) override {
    this->mTarget = inTarget;
    mRequestedTarget = inTarget;
  }
  U2DPoint GetSearchTarget() const override { return this->mTarget; }

  /// Back to a new goal's state between requests.
  void Clear() {
    ClearPathfinding();
    GoalBase::Reset();
  }

 protected:
  /// The bounded goal refuses tiles outside its rectangle.
  virtual bool IsWithinBounds(int32_t inX, int32_t inY) const {
    (void)inX;
    (void)inY;
    return true;
  }
  /// The map's tile for the modifiers; null for maps without tile objects.
  const RTSTile* GetMapTile(int32_t inX, int32_t inY) const {
    if constexpr (requires(const Map& inMap) { inMap.GetTile(inX, inY); }) {
      return this->mMap->GetTile(inX, inY);
    } else {
      return nullptr;
    }
  }
  bool IsNextToTarget(const Node& inNode) const {
    return std::abs(inNode.mX - this->mTarget.mX) <= 1 && std::abs(inNode.mY - this->mTarget.mY) <= 1;
  }
  void MarkNotFound() {
    this->mNotFound = true;
    this->mFailedWithAcceptNearest = this->mAcceptNearest;
  }
  void AppendSearched(std::vector<U2DPoint>& ioSearched) {
    if (this->mMachine != nullptr) {
      ioSearched.reserve(ioSearched.size() + static_cast<size_t>(std::max(this->mMachine->GetTotalRevolutions(), 0)));
    }
    this->mStorage->ForEachSearchedNode([&](const Node& inNode) { ioSearched.push_back(U2DPoint{inNode.mX, inNode.mY}); });
  }
};

/// The unit path goal of the path manager's tile searches.
template <class Map>
class KDAIAStarPathfindingGoalOf : public KDAIAStarUnitGoalOf<KDAIAStarStorage, Map> {};

using KDAIAStarPathfindingGoal = KDAIAStarPathfindingGoalOf<KDMap>;
