// Small hand-built maps for the path-finding tests: an ASCII grid ('#'
// blocked, 'X' a blocked target, anything else open; rows are y, columns
// x), a unit that reads it, and machine types over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIAStarBoundedPathGoal.h"
#include "kadrel/ai/KDAIAStarFloodStorage.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIAStarPathfindingGoal.h"

struct KDTestMap {
  explicit KDTestMap(std::vector<std::string> inRows) : mRows(std::move(inRows)) {}
  int32_t GetTilesPerSide() const { return static_cast<int32_t>(mRows.size()); }
  bool IsOpen(int32_t inX, int32_t inY) const { return mRows[inY][inX] != '#' && mRows[inY][inX] != 'X'; }
  /// The first tile holding the character.
  U2DPoint Find(char inCharacter) const {
    for (size_t y = 0; y < mRows.size(); ++y) {
      const size_t x = mRows[y].find(inCharacter);
      if (x != std::string::npos) return U2DPoint{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    return U2DPoint{-1, -1};
  }
  std::vector<std::string> mRows;
};

/// A unit that may enter every open tile of the map; everything else is
/// the plain default (no crowding, no clearance).
class KDTestUnit : public KDAIPathUnitQuery {
 public:
  explicit KDTestUnit(const KDTestMap& inMap) : mMap(inMap) {}
  KDAIPathUnitProfile GetProfile() const override { return mProfile; }
  bool IsTilePassable(int32_t inX, int32_t inY) const override { return mMap.IsOpen(inX, inY); }
  void GetOccupants(int32_t inX, int32_t inY, std::vector<KDAIPathOccupant>& outOccupants) const override {
    for (const auto& [thePoint, theOccupant] : mOccupants) {
      if (thePoint == U2DPoint{inX, inY}) outOccupants.push_back(theOccupant);
    }
  }
  bool IsClearTile(int32_t inX, int32_t inY) const override { return mMap.mRows[inY][inX] == '.'; }
  bool CanStandOnTile(int32_t inX, int32_t inY) const override {
    return inX >= 0 && inY >= 0 && inX < mMap.GetTilesPerSide() && inY < mMap.GetTilesPerSide() && mMap.IsOpen(inX, inY);
  }
  void GetBlockedTiles(std::vector<U2DPoint>& outTiles) const override { outTiles = mBlocked; }
  void GetCoveredTiles(std::vector<U2DPoint>& outTiles) const override { outTiles.push_back(mTile); }
  void GetNavalBlockingTiles(std::vector<U2DPoint>& outTiles) const override { outTiles = mShipTiles; }

  const KDTestMap& mMap;
  KDAIPathUnitProfile mProfile;
  U2DPoint mTile;
  std::vector<U2DPoint> mBlocked;
  std::vector<U2DPoint> mShipTiles;
  std::vector<std::pair<U2DPoint, KDAIPathOccupant>> mOccupants;
};

using KDTestPathMachine = KDAIAStarMachine<KDAIAStarStorage, KDAIAStarPathfindingGoalOf<KDTestMap>, KDTestMap>;
using KDTestBoundedMachine = KDAIAStarMachine<KDAIAStarBoundedStorage, KDAIAStarBoundedPathGoalOf<KDTestMap>, KDTestMap>;

/// A flood goal over the open tiles of the map that counts how often each
/// tile was accepted.
class KDTestFloodGoal : public KDAIAStarGoalBase<KDAIAStarPathAreaStorage, KDTestMap> {
 public:
  bool IsTilePassable(int32_t inX, int32_t inY, bool) {
    if (inX < 0 || inY < 0 || inX >= mMap->GetTilesPerSide() || inY >= mMap->GetTilesPerSide()) return false;
    if (!mMap->IsOpen(inX, inY)) return false;
    ++mAsked[static_cast<size_t>(inY * mMap->GetTilesPerSide() + inX)];
    return true;
  }
  bool OnSearchStarting() override {
    mAsked.assign(static_cast<size_t>(mMap->GetTilesPerSide() * mMap->GetTilesPerSide()), 0);
    return true;
  }
  std::vector<int> mAsked;
};
using KDTestFloodMachine = KDAIAStarMachine<KDAIAStarPathAreaStorage, KDTestFloodGoal, KDTestMap>;

/// Runs a search to its end (each Run within the machine's limit).
template <class Machine>
int RunToEnd(Machine& ioMachine) {
  int theCalls = 0;
  do {
    ioMachine.Run();
    ++theCalls;
  } while (ioMachine.IsInProgress() && theCalls < 100000);
  return theCalls;
}

/// The path tiles, start first.
template <class Machine>
std::vector<U2DPoint> PathOf(Machine& inMachine) {
  std::vector<U2DPoint> theTiles;
  inMachine.GetPathTiles(theTiles);
  return std::vector<U2DPoint>(theTiles.rbegin(), theTiles.rend());
}

/// A path machine over the map with a unit that reads it, from the tile
/// marked 'S' to the tile marked 'T'.
struct KDTestSearch {
  explicit KDTestSearch(std::vector<std::string> inRows, KDAIAStarDiagonals inDiagonals = KDAIAStarDiagonals::kCornerChecked)
      : mMap(std::move(inRows)), mUnit(std::make_shared<KDTestUnit>(mMap)), mMachine(1, &mMap) {
    mMachine.SetDiagonalMoves(inDiagonals);
    mMachine.GetGoal().SetUnit(mUnit);
    mMachine.SetStartPoint(mMap.Find('S'));
    const U2DPoint theTarget = mMap.Find('T');
    mMachine.SetDestinationPoint(theTarget.mX >= 0 ? theTarget : mMap.Find('X'));
  }
  KDTestMap mMap;
  std::shared_ptr<KDTestUnit> mUnit;
  KDTestPathMachine mMachine;
};
