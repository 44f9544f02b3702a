// The volcano (kind 9): a location power. At the target a volcano building
// (a unit of the record's class) rises at the lowest ground of its
// footprint once the crater has opened, pushes the units standing there
// aside and stands for the calamity's duration; then it sinks again (is
// removed). The building's eruptions pick their points with the ring draw
// of this class. Game data once loaded; simulation thread, under the world
// write lock. Times are ms.
#pragma once

#include <cstdint>

#include "engine/u/U2DPoint.h"
#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;
class KDUnitClass;

/// The volcano's calamity type, by which the building finds this class.
inline constexpr int32_t kkdctVolcano = 9;

class KDCCVolcano : public KDLocationCalamityClass {
 public:
  /// Draws before a ring that misses the map gives up.
  static constexpr int32_t kMostRingDraws = 64;

  /// Chooses the building's ground: the lowest vertex of its footprint.
  bool Start(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// The building sinks (is removed).
  void Finish(KDCalamity& ioCalamity) override;
  /// Every tile of the footprint exists, is no edge of the mesh and takes
  /// the building for the caster's player (nature's without a caster).
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity&) override {}
  /// Before the cast, every unit standing on the building's footprint at
  /// the tile is told to make way for the caster's player.
  void PrepareCast(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void OnCalamityLoaded(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}

  /// The footprint's centre tile for a target point: rounded for an odd
  /// footprint, the ceilings for an even one; outFirst is its first tile.
  static U2DPoint FootprintCentre(float inX, float inY, int32_t inFootprint, U2DPoint& outFirst);
  /// The lowest terrain vertex over the footprint at the point.
  static float LowestGround(float inX, float inY, int32_t inFootprint);
  /// A point in the ring between the radii around the centre, on a map
  /// tile: draws an angle and a radius from the synchronized generator
  /// until the tile under the point exists. After kMostRingDraws draws (a
  /// ring off the map) the map tile nearest the last point is taken.
  /// False only when the map has no tile.
  bool RandomPointInRing(const GE3DPoint& inCentre, GE3DPoint& outPoint) const;
  /// Raises the building; false when it could not be made (tried again at
  /// the next update).
  bool CreateVolcanoUnit(KDCalamity& ioCalamity) const;

  // Game data, from the record.
  KDSoundObject* mSound = nullptr;
  int32_t mBuildingClass = 0;
  float mOuterRadius = 0.0f;
  float mInnerRadius = 0.0f;

 private:
  int32_t FootprintOf() const;
};
