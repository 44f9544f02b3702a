// The computer player's value type for a place on the map: a tile point and
// the analysed map area it names (continent, chokepoint, forest, town, army,
// hill, rectangle or path area), with the owning player's index for a town.
// Targets, rally points and task destinations are kept as these values and
// saved with the game; the area id is recomputed from the point after
// loading.
//
// Simulation thread, inside the computer player's turn, under the world
// write lock. Moving the point into an area draws from the synchronized
// generator.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDAIPathSubSector;
class KDUnit;

class KDCPILocation {
 public:
  /// Area type codes of the map analysis.
  enum AreaType : int32_t {
    kNone = 0, kContinent = 1, kChokePoint = 2, kForest = 3, kTown = 5, kArmy = 6, kHill = 7, kRectangle = 8,
    kHerd = 9, kPathArea = 10
  };
  static constexpr uint32_t kRecordSize = 20;

  KDCPILocation() = default;
  explicit KDCPILocation(const U2DPoint& inPoint) : mPoint(inPoint) {}
  KDCPILocation(const KDCPILocation&) = default;
  KDCPILocation& operator=(const KDCPILocation&) = default;
  virtual ~KDCPILocation() = default;

  void Reset() { *this = KDCPILocation(); }
  /// Reset, then the unit's tile (off the map: −10000, −10000).
  void SetToUnitTile(const KDUnit* inUnit);
  /// The point becomes (0, 0), then a member tile of the named area drawn
  /// with the synchronized generator when the area exists.
  void SetPointToAreaTile();
  /// As SetPointToAreaTile, keeping the point when no area is found.
  void MovePointToArea();
  /// True when the map has a tile at the point, after moving the point into
  /// its area when it had none.
  bool EnsurePointOnMap();
  bool IsOnMap() const;
  KDAIPathSubSector* GetPathSubSector() const;
  bool IsAdjacentTo(const KDCPILocation& inOther) const;
  bool SharesPathSubSectorWith(const KDCPILocation& inOther) const;
  /// Recomputes the area id (and for types 0 and 1 the type) from the point.
  void RefreshArea();

  /// The 20-byte record: x, y, area id, area type, player index. A failed
  /// point read leaves (0, 0).
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Names again, on the newly analysed map, the area the location named
  /// when saved. A location that named none (a unit's tile) keeps none: the
  /// saved game never looked its area up, and a loaded one that did would
  /// act on an area the saved one did not know.
  ESResult RepairPointers(uint32_t, uint32_t) {
    if (mAreaType != kNone) RefreshArea();
    return keseOK;
  }

  U2DPoint mPoint{0, 0};
  int32_t mAreaID = 0;
  int32_t mAreaType = kNone;
  int32_t mPlayerIndex = 0;  ///< the town's owner in the world's player table
};
