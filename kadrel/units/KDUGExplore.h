// The explore order (goal type 10): a unit uncovers the map on its own.
// Each FindUnexploredArea (11002) looks outward in rings for an unexplored
// tile the unit can reach; when none is left, and for computer players,
// random points of reachable continents are taken. The unit's class plans
// the walk to the chosen tile. Simulation thread, under the world write
// lock; every choice draws from the synchronized generator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/u/U2DPoint.h"
#include "engine/u/U2DSparseArrayPointContainer.h"
#include "kadrel/units/KDUnitGoal.h"

class KDUGExplore : public KDUnitGoal {
 public:
  explicit KDUGExplore(uint8_t inPlayerInitiated);

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void GetDebugDetails(std::string& ioText) const override { ioText += "Exploring"; }
  /// Never: two explore orders are never the same order.
  bool IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal*) const override { return false; }
  /// The target tile's corner location.
  void GetTargetPoint(GE3DPoint& outPoint) const override;
  int32_t GetCommandID() const override;
  /// FindUnexploredArea: the explore step.
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: bad tile count 4, the tiles (x 4, y 4 each),
  /// target tile 8, no unexplored areas 1, no non-visible areas 1, radius 4.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }

  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);
  /// The explore step; true when a new target tile was chosen.
  bool Explore(KDComplexUnit& ioUnit);
  /// The ring search's limit for the unit: 30 in a group of more than 4 or
  /// outside every path area, else the diagonal of its path area.
  static uint32_t GetSearchLimit(const KDComplexUnit& inUnit);
  GE2DPoint GetTargetTileAsPoint() const {
    return GE2DPoint{static_cast<float>(mTargetTile.mX), static_cast<float>(mTargetTile.mY)};
  }

  // Saved, checksummed.
  U2DSparseArrayPointContainer mBadTiles;  ///< tiles tried and found useless during this order
  U2DPoint mTargetTile{0, 0};
  uint32_t mSearchRadius = 0;       ///< tiles past the sight the next ring search starts
  uint8_t mNoUnexploredAreas = 0;   ///< ring search skipped: random continent points
  uint8_t mNoNonVisibleAreas = 0;   ///< the player sees the whole map

 private:
  /// The ring search; true when a tile was found.
  bool SearchRings(KDComplexUnit& ioUnit, const U2DPoint& inStart, uint32_t inLimit);
  /// A random point of a continent the unit can reach, or for a unit off the
  /// map a random tile.
  void ChooseFallbackTile(KDComplexUnit& ioUnit);
};
