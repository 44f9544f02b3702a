// Small maps for the map-analysis tests, drawn in ASCII: rows are y,
// columns x. '.' land, '~' water, ',' shallow water, '#' terrain type 9,
// '^' land raised to height level 4, '*' water raised as high. The map is
// square with an odd side, so that the terrain mesh's outer ring of tiles
// (its edge tiles) is the drawing's outer ring.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"

inline int32_t KDTestTerrainOf(char inCharacter) {
  switch (inCharacter) {
    case '~':
    case '*': return kRTSTerrainWater;
    case ',': return kRTSTerrainShallowWater;
    case '#': return kRTSTerrainCliff;
    default: return 3;
  }
}

/// A map made from the drawing; the tiles keep the mesh's default height
/// except the raised ones.
inline std::unique_ptr<KDMap> KDMakeTestMap(const std::vector<std::string>& inRows) {
  const int32_t theSide = static_cast<int32_t>(inRows.size());
  EXPECT_EQ(theSide % 2, 1) << "the drawing needs an odd side";
  auto theMap = std::make_unique<KDMap>(theSide + 1, theSide + 1, 1, 0);
  const float theRaised = theMap->GetHeightStep() * 2.0f;
  for (int32_t theY = 0; theY < theSide; ++theY) {
    EXPECT_EQ(static_cast<int32_t>(inRows[static_cast<size_t>(theY)].size()), theSide);
    for (int32_t theX = 0; theX < theSide; ++theX) {
      RTSTile* theTile = theMap->GetTile(theX, theY);
      if (theTile == nullptr) continue;
      const char theCharacter = inRows[static_cast<size_t>(theY)][static_cast<size_t>(theX)];
      if (theCharacter == '^' || theCharacter == '*') theTile->SetElevation(theRaised);
      theTile->SetTerrainType(KDTestTerrainOf(theCharacter), theX, theY, *theMap);
    }
  }
  return theMap;
}

/// Runs the continent stage over a drawing on the global hub and keeps the
/// map alive for the queries; clears the hub afterwards.
class KDAIAnalysisTest : public ::testing::Test {
 protected:
  void TearDown() override { gContinentManager.ClearAll(); }
  void Analyze(const std::vector<std::string>& inRows, uint32_t inMapFlags = 0) {
    mMap = KDMakeTestMap(inRows);
    mMap->SetMapFlags(inMapFlags);
    gContinentManager.AnalyzeContinents(*mMap);
  }
  static KDAIContinent* At(int32_t inX, int32_t inY) { return gContinentManager.GetContinentAtTile(inX, inY); }
  static uint16_t IdAt(int32_t inX, int32_t inY) { return gContinentManager.GetRegionId(inX, inY); }

  std::unique_ptr<KDMap> mMap;
};
