// The editor's blank map: throws the world's map away and puts a flat map of
// the typed size and default terrain in its place, optionally shaped by an
// elevation map (a header text "columns rows" and signed 16-bit little-endian
// samples, row by row, in "data/Scenarios/Elevation Maps/"). Keeps or
// replaces the scenario; the scenario's description always survives.
// Performed by the interface thread's action runner under the UI manager's
// lock and the world write lock, which it gives up while drawing stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/ui/KDAction.h"

class KDMap;
class KDUIFSEMap;

/// An elevation image read from its file pair.
struct KDSEElevationMap {
  int32_t mColumns = 0;
  int32_t mRows = 0;
  std::vector<int16_t> mSamples;  ///< mRows x mColumns, row by row
};

/// The four values typed in the Map tab that scale the samples.
struct KDSEElevationValues {
  int32_t mWaterCutoff = 0;
  int32_t mWaterDepth = 0;
  int32_t mLandHeight = 0;
  int32_t mLandCutoff = 0;
};

/// Image sides accepted from a header.
inline constexpr int32_t kSEElevationMinSide = 2, kSEElevationMaxSide = 4096;
/// The map side a blank map may have (tiles).
inline constexpr int32_t kSEMapMinSide = 15, kSEMapMaxSide = 400;
/// Terrain index underwater tiles get.
inline constexpr int32_t kSEUnderwaterTerrain = 8;

/// Why an elevation map could not be used (kSEElevationOK when it can).
enum KDSEElevationResult : uint32_t {
  kSEElevationOK = 0,
  kSEElevationMissing,     ///< a file of the pair cannot be opened
  kSEElevationBadHeader,   ///< the sides are not numbers in 2..4096
  kSEElevationShortData,   ///< fewer sample bytes than the header promises
};

/// Parses a pair already read: at most the first 32 characters of the
/// header are looked at; exactly 2 x columns x rows bytes of samples are
/// used, anything after them is ignored.
KDSEElevationResult KDSEParseElevationMap(const std::string& inHeader, const std::string& inSamples,
                                          KDSEElevationMap& outMap);
/// Reads "<name>.txt" and "<name>.dat" from inFolder.
KDSEElevationResult KDSEReadElevationMap(const std::string& inFolder, const std::string& inName,
                                         KDSEElevationMap& outMap);
/// The map's height that keeps the image's proportions at inWidth tiles,
/// within the blank map's sides.
int32_t KDSEElevationMapHeight(int32_t inWidth, const KDSEElevationMap& inMap);
/// Sets every vertex height of the map from the image scaled by the values,
/// gives tile elevations the vertex heights, puts underwater tiles on
/// terrain 8 and refreshes the tile models.
void KDSEShapeMapFromElevation(KDMap& ioMap, const KDSEElevationMap& inImage, const KDSEElevationValues& inValues);
/// The elevation folder below the start-up directory.
std::string KDSEElevationFolder();

class KDSEACreateBlankMap : public KDAction {
 public:
  /// inTab may be null (no elevation map, nothing selected afterwards).
  KDSEACreateBlankMap(KDUIFSEMap* inTab, int32_t inWidth, int32_t inHeight, int32_t inTerrain, bool inKeep);
  void Perform() override;
  void Undo() override {}

  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  /// What the last Perform told the designer (empty when all went well).
  const std::string& GetReport() const { return mReport; }

 private:
  /// Makes the map (shaped when an elevation map is chosen) and gives it to the world.
  void BuildMap();
  /// Queues the default terrain's decoration scatter over the new map.
  void ScatterDecorations();

  KDUIFSEMap* mTab;  ///< not owned
  int32_t mWidth;
  int32_t mHeight;  ///< replaced by BuildMap when an elevation map is used
  int32_t mTerrain;
  uint8_t mKeep;
  std::string mReport;
};
