// The moving unit as the path goals see it: the real complex unit, its
// class, the running map and the map analysis answer the questions of the
// tile goals and of the route goal. The path manager hands one to every goal
// it sets up; it holds a reference on the unit while a goal keeps it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIPathUnitQuery.h"

class KDComplexUnit;
class KDUnit;
class RTSMap;

class KDComplexUnitPathQuery : public KDAIPathUnitQuery, public KDAIRouteUnitQuery {
 public:
  /// Takes a reference on the unit (which must not be null).
  explicit KDComplexUnitPathQuery(KDComplexUnit* inUnit);
  ~KDComplexUnitPathQuery() override;
  KDComplexUnitPathQuery(const KDComplexUnitPathQuery&) = delete;
  KDComplexUnitPathQuery& operator=(const KDComplexUnitPathQuery&) = delete;

  KDComplexUnit* GetComplexUnit() const { return mUnit; }

  KDAIPathUnitProfile GetProfile() const override;
  bool IsTilePassable(int32_t inX, int32_t inY) const override;
  void GetOccupants(int32_t inX, int32_t inY, std::vector<KDAIPathOccupant>& outOccupants) const override;
  bool IsClearTile(int32_t inX, int32_t inY) const override;
  bool CanStandOnTile(int32_t inX, int32_t inY) const override;
  /// The unit's own list of tiles to avoid.
  void GetBlockedTiles(std::vector<U2DPoint>& outTiles) const override;
  /// The square of its class's footprint from its tile.
  void GetCoveredTiles(std::vector<U2DPoint>& outTiles) const override;
  /// The tiles under the standing ships of the unit's neighbourhood (its
  /// collision partners) that may wall it in.
  void GetNavalBlockingTiles(std::vector<U2DPoint>& outTiles) const override;
  /// Its class's passable path-area kinds.
  void GetPassableKinds(KDAIPassableKinds& outKinds) const override;
  bool AllowsTerrainType(int32_t inType) const override;
  bool AreTileObjectsPassable(int32_t inX, int32_t inY, KDAITileObjectRule inRule) const override;

  /// The class's size for crowding and clearance (its width, scaled for
  /// classes that grow with the unit-size setting).
  static float GetClassSize(const KDUnit& inUnit);

 private:
  const RTSMap* GetMap() const;

  KDComplexUnit* mUnit;  ///< referenced
};

/// A new query over the unit, or null for no unit.
std::shared_ptr<KDComplexUnitPathQuery> KDMakePathUnitQuery(KDComplexUnit* inUnit);
