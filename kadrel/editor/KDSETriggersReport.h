// The scenario triggers report: a plain-text review of a script for people,
// written after the editor saves the script alone. It lists each trigger
// with its conditions and effects, then the entries nothing uses, costly
// looping triggers and the map's terrain usage. Nothing reads it back.
// Interface thread; it only reads the scenario manager and the map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KDScenarioManager;
class RTSMap;

class KDSETriggersReport {
 public:
  /// Terrain types counted by the usage lines: 0 to kTerrainTypes - 1.
  static constexpr int32_t kTerrainTypes = 17;

  /// The report's text. inTileTypes holds the terrain type of every place
  /// of the square map of side inMapSize, row by row; -1 marks a place
  /// without a tile.
  static std::string Write(const KDScenarioManager& inManager, const std::vector<int32_t>& inTileTypes,
                           int32_t inMapSize);
  /// The terrain types of inMap's places (none without a map).
  static std::vector<int32_t> CollectTileTypes(const RTSMap* inMap, int32_t& outMapSize);
};
