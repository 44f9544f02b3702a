// The editor's random map: replaces the world's map by one the random-map
// generation makes for the current world's players, of a chosen type, size
// and season, from the seed the Map tab stored. Hands the locks over as the
// blank map does; refuses before touching the world when no real map type is
// installed. Interface thread, in the action runner.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/ui/KDAction.h"

class KDUIFSEMap;

class KDSEACreateRandomMap : public KDAction {
 public:
  /// inSeason -1 is the season list's first line; inSeed the map's seed.
  KDSEACreateRandomMap(KDUIFSEMap* inTab, int32_t inSize, int32_t inType, int32_t inSeason, bool inKeep,
                       uint32_t inSeed);
  void Perform() override;
  void Undo() override {}

  /// The type made (a built-in one is replaced by a real type at Perform).
  int32_t GetType() const { return mType; }
  /// The generation's result (0 when the map was made).
  int32_t GetResult() const { return mResult; }
  /// -1 for the list's first line; the generation has no seasons yet.
  int32_t GetSeason() const { return mSeason; }
  const std::string& GetReport() const { return mReport; }

 private:
  KDUIFSEMap* mTab;  ///< not owned
  int32_t mSize;
  int32_t mType;
  int32_t mSeason;
  uint8_t mKeep;
  uint32_t mSeed;
  int32_t mResult = 0;
  std::string mReport;
};
