// The resumable A* search over the tile map, one loop per storage and goal
// class, bound at compile time. The storage's loop kind picks the variant:
// sliced (pauses at the search limit), bounded (never pauses) or flood
// (last in first out, unit costs, no arrival test).
//
// The goal class provides: the fields mStart, mTarget, mSearchLimit,
// mTileCap, mNotFound, mAcceptNearest; AttachToMachine(map, storage,
// machine), OnSearchStarting(), OnSearchEnded(machine), Reset();
// IsTilePassable(x, y, strict); and for the A* variants IsGoalReached(node),
// GetStepCost(fromX, fromY, toX, toY), GetEstimate(x, y, tx, ty) and the
// path writers WritePath, WritePathWithSearchedTiles, WritePath3D,
// WritePath3DWithSearchedTiles. The map class provides GetTilesPerSide().
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/ai/KDAIAStarMachineBase.h"
#include "kadrel/ai/KDAIAStarStorage.h"

template <class Storage, class Goal, class Map>
class KDAIAStarMachine : public KDAIAStarMachineBase, public Storage {
 public:
  using Node = typename Storage::Node;
  static constexpr KDAIAStarLoop kLoop = Storage::kLoop;

  KDAIAStarMachine(int32_t inType, Map* inMap) : KDAIAStarMachineBase(inType), mMap(inMap) {}
  ~KDAIAStarMachine() override = default;

  Goal& GetGoal() { return mGoal; }
  const Goal& GetGoal() const { return mGoal; }
  Storage& GetStorage() { return *this; }
  Map* GetMap() const { return mMap; }

  void Reset() override {
    Storage::Reset();
    mInProgress = false;
    mGoal.Reset();
  }
  int32_t GetTileCap() const override { return mGoal.mTileCap; }
  int32_t GetSearchLimit() const override { return mGoal.mSearchLimit; }
  void SetTileCap(int32_t inCap) override { mGoal.mTileCap = inCap; }
  void SetSearchLimit(int32_t inLimit) override { mGoal.mSearchLimit = inLimit; }
  void SetDestinationPoint(const U2DPoint& inPoint) override { mGoal.mTarget = inPoint; }
  void SetDestinationPoint(int32_t inX, int32_t inY) override { mGoal.mTarget = U2DPoint{inX, inY}; }
  void SetStartPoint(const U2DPoint& inPoint) override { mGoal.mStart = inPoint; }
  void SetStartPoint(int32_t inX, int32_t inY) override { mGoal.mStart = U2DPoint{inX, inY}; }

  void GetPathPointsAndSearchedTiles(std::vector<UMVector3>& outPoints, std::vector<U2DPoint>& outSearched) override {
    if constexpr (kLoop != KDAIAStarLoop::kFlood) mGoal.WritePath3DWithSearchedTiles(outPoints, outSearched);
  }
  void GetPathPoints(std::vector<UMVector3>& outPoints) override {
    if constexpr (kLoop != KDAIAStarLoop::kFlood) mGoal.WritePath3D(outPoints);
  }
  void GetPathTiles(std::vector<U2DPoint>& outTiles) override {
    if constexpr (kLoop != KDAIAStarLoop::kFlood) mGoal.WritePath(outTiles);
  }
  void GetPathTilesAndSearchedTiles(std::vector<U2DPoint>& outTiles, std::vector<U2DPoint>& outSearched) override {
    if constexpr (kLoop != KDAIAStarLoop::kFlood) mGoal.WritePathWithSearchedTiles(outTiles, outSearched);
  }

  void Run() override {
    if (!mInProgress) {
      mSteps = 0;
      mWidth = mMap->GetTilesPerSide();
      mHeight = mWidth;
      mTotalRevolutions = 0;
      Storage::SetUp(mWidth, mHeight);
      // A new search decides afresh whether it found its goal.
      mGoal.mNotFound = false;
      mGoal.AttachToMachine(mMap, static_cast<Storage*>(this), this);
      mGoal.OnSearchStarting();
      BeginSearch();
    }
    Iterate();
  }

  /// Whether a tile inside the map may be entered, asked of the goal once
  /// per search and cached in the tile's flag byte. Tiles outside are never
  /// open and never touched.
  bool IsTileOpen(int32_t inX, int32_t inY) {
    if (static_cast<uint32_t>(inX) >= static_cast<uint32_t>(mWidth) ||
        static_cast<uint32_t>(inY) >= static_cast<uint32_t>(mHeight)) {
      return false;
    }
    const uint8_t theFlags = Storage::GetCellFlags(Storage::CellOf(inX, inY));
    bool theOpen;
    if ((theFlags & (kkdaiCellPassable | kkdaiCellBlocked)) != 0) {
      theOpen = (theFlags & kkdaiCellPassable) != 0;
    } else {
      theOpen = mGoal.IsTilePassable(inX, inY, false);
      // Written after the goal answered: the goal may touch other tiles.
      Storage::TileFlags(inX, inY) |= theOpen ? kkdaiCellPassable : kkdaiCellBlocked;
    }
    Storage::TouchTile(inX, inY);
    return theOpen;
  }

 private:
  static constexpr bool kIsFlood = kLoop == KDAIAStarLoop::kFlood;

  void BeginSearch() {
    IsTileOpen(mGoal.mStart.mX, mGoal.mStart.mY);  // caches the start; a blocked start still searches
    mDestination = mGoal.mTarget;
    Node* theStart = Storage::AllocateNode(mGoal.mStart.mX, mGoal.mStart.mY);
    Storage::SetCurrentNode(theStart);
    theStart->mCostSoFar = 0;
    if constexpr (kIsFlood) {
      theStart->mEstimate = 1;
      theStart->mTotalCost = 1;
      Storage::PushOpen(theStart);
    } else {
      theStart->mEstimate = mGoal.GetEstimate(mGoal.mStart.mX, mGoal.mStart.mY, mDestination.mX, mDestination.mY);
      theStart->mTotalCost = theStart->mEstimate;
      Storage::AddToOpen(theStart);
    }
  }

  Node* TakeNext() {
    if constexpr (kIsFlood) {
      return Storage::PopOpen();
    } else {
      return Storage::PopBestOpen();
    }
  }

  void Iterate() {
    mRevolutionsThisStep = 0;
    ++mSteps;
    ++mTotalRevolutions;
    Storage::SetCurrentNode(TakeNext());
    bool thePaused = false;
    for (;;) {
      Node* theNode = Storage::GetCurrentNode();
      if constexpr (kIsFlood) {
        if (theNode == nullptr) break;
      } else {
        if (mGoal.IsGoalReached(theNode)) break;
      }
      Expand(theNode);
      Storage::AddToClosed(theNode);
      if constexpr (kLoop == KDAIAStarLoop::kSliced) {
        if (mGoal.mSearchLimit != -1 && mRevolutionsThisStep >= mGoal.mSearchLimit) {
          Storage::SetCurrentNode(nullptr);
          mInProgress = true;
          thePaused = true;
          break;
        }
      }
      if constexpr (!kIsFlood) {
        if (mGoal.mTileCap != -1 && mTotalRevolutions >= mGoal.mTileCap) {
          Storage::SetCurrentNode(nullptr);
          break;
        }
      }
      ++mRevolutionsThisStep;
      ++mTotalRevolutions;
      Storage::SetCurrentNode(TakeNext());
    }
    if (!thePaused) {
      mInProgress = false;
      mGoal.OnSearchEnded(*this);
    }
    Node* theCurrent = Storage::GetCurrentNode();
    if (mGoal.mNotFound) {
      if (theCurrent != nullptr) {
        Storage::AddToClosed(theCurrent);
        Storage::SetCurrentNode(nullptr);
      }
      ChooseNearestResult();
    } else if (!mInProgress && theCurrent != nullptr) {
      Storage::SetResultNode(theCurrent);
    } else {
      Storage::SetCurrentNode(nullptr);
    }
  }

  /// Adds the open neighbours: N, W, E, S, then NW, NE, SE, SW; the
  /// parent's tile is skipped.
  void Expand(Node* inNode) {
    const int32_t theX = inNode->mX;
    const int32_t theY = inNode->mY;
    const Node* theParent = inNode->mParent;
    auto IsParent = [theParent](int32_t inX, int32_t inY) {
      return theParent != nullptr && theParent->mX == inX && theParent->mY == inY;
    };
    const bool theNorth = IsTileOpen(theX, theY - 1);
    const bool theWest = IsTileOpen(theX - 1, theY);
    const bool theEast = IsTileOpen(theX + 1, theY);
    const bool theSouth = IsTileOpen(theX, theY + 1);
    if (theNorth && !IsParent(theX, theY - 1)) AddNeighbour(inNode, theX, theY - 1);
    if (theWest && !IsParent(theX - 1, theY)) AddNeighbour(inNode, theX - 1, theY);
    if (theEast && !IsParent(theX + 1, theY)) AddNeighbour(inNode, theX + 1, theY);
    if (theSouth && !IsParent(theX, theY + 1)) AddNeighbour(inNode, theX, theY + 1);
    if (mDiagonals == KDAIAStarDiagonals::kNone) return;
    const bool theChecked = mDiagonals == KDAIAStarDiagonals::kCornerChecked;
    auto TryDiagonal = [&](int32_t inX, int32_t inY, bool inSideA, bool inSideB) {
      if (theChecked && !inSideA && !inSideB) return;
      if (IsParent(inX, inY) || !IsTileOpen(inX, inY)) return;
      AddNeighbour(inNode, inX, inY);
    };
    TryDiagonal(theX - 1, theY - 1, theWest, theNorth);
    TryDiagonal(theX + 1, theY - 1, theNorth, theEast);
    TryDiagonal(theX + 1, theY + 1, theEast, theSouth);
    TryDiagonal(theX - 1, theY + 1, theSouth, theWest);
  }

  void AddNeighbour(Node* inFrom, int32_t inX, int32_t inY) {
    if constexpr (kIsFlood) {
      uint8_t theFlags = 0;
      if (Storage::FindReached(inX, inY, theFlags) != nullptr) return;
      Node* theNode = Storage::AllocateNode(inX, inY);
      theNode->mParent = inFrom;
      theNode->mCostSoFar = inFrom->mCostSoFar + 1;
      theNode->mEstimate = 1;
      theNode->mTotalCost = theNode->mCostSoFar + 1;
      Storage::PushOpen(theNode);
    } else {
      const uint32_t theCost =
          inFrom->mCostSoFar + static_cast<uint32_t>(mGoal.GetStepCost(inFrom->mX, inFrom->mY, inX, inY));
      uint8_t theFlags = 0;
      Node* const theReached = Storage::FindReached(inX, inY, theFlags);
      Node* theOpen = (theFlags & kkdaiCellOpen) != 0 ? theReached : nullptr;
      if (theOpen != nullptr && theCost >= theOpen->mCostSoFar) return;
      if (Node* theClosed = (theFlags & kkdaiCellClosed) != 0 ? theReached : nullptr; theClosed != nullptr) {
        if (theCost >= theClosed->mCostSoFar) return;
        // The pool hands the same record straight back for the new node
        // below, so nodes whose parent it was still lead through this tile.
        Storage::RemoveFromClosed(theClosed);
        Storage::ReleaseNode(theClosed);
      }
      if (theOpen != nullptr) {
        theOpen->mParent = inFrom;
        theOpen->mCostSoFar = theCost;
        if (theCost + theOpen->mEstimate != theOpen->mTotalCost) {
          theOpen->mTotalCost = theCost + theOpen->mEstimate;
          Storage::UpdateOpenNode(theOpen);
        }
        return;
      }
      Node* theNode = Storage::AllocateNode(inX, inY);
      theNode->mParent = inFrom;
      theNode->mCostSoFar = theCost;
      theNode->mEstimate = mGoal.GetEstimate(inX, inY, mDestination.mX, mDestination.mY);
      theNode->mTotalCost = theCost + theNode->mEstimate;
      Storage::AddToOpen(theNode);
    }
  }

  /// The open and the closed node nearest to the destination; the one of
  /// smaller total cost (the open one on a tie), the other put back.
  Node* TakeNearestNode() {
    Node* theOpen = Storage::ExtractNearestOpen(mDestination);
    Node* theClosed = Storage::ExtractNearestClosed(mDestination);
    if (theOpen == nullptr) return theClosed;
    if (theClosed == nullptr) return theOpen;
    if (theClosed->mTotalCost < theOpen->mTotalCost) {
      if constexpr (kIsFlood) Storage::PushOpen(theOpen); else Storage::AddToOpen(theOpen);
      return theClosed;
    }
    Storage::AddToClosed(theClosed);
    return theOpen;
  }

  void ChooseNearestResult() {
    Storage::SetResultNode(nullptr);
    Node* theResult = nullptr;
    if (mGoal.mAcceptNearest) {
      theResult = TakeNearestNode();
    } else {
      while (Node* theNode = TakeNearestNode()) {
        if (mGoal.IsTilePassable(theNode->mX, theNode->mY, true)) {
          theResult = theNode;
          break;
        }
        Storage::Discard(theNode);
      }
    }
    if (theResult != nullptr) {
      mDestination = U2DPoint{theResult->mX, theResult->mY};
    } else {
      theResult = Storage::AllocateNode(mGoal.mStart.mX, mGoal.mStart.mY);
      theResult->mEstimate = 1;
      theResult->mTotalCost = 1;
    }
    Storage::SetCurrentNode(theResult);
    Storage::SetResultNode(theResult);
    mInProgress = false;
  }

  Goal mGoal;
  Map* mMap;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
};
