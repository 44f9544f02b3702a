// Fuzzes the elevation-map pair: the header text up to the first newline,
// the samples after it. A pair that parses shapes a small map; every height
// stays finite and within what the map may reach, and a refused pair
// leaves no samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kadrel/editor/KDSEACreateBlankMap.h"
#include "kadrel/map/KDMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  const std::string theInput(reinterpret_cast<const char*>(inData), inSize);
  const size_t theBreak = theInput.find('\n');
  const std::string theHeader = theInput.substr(0, theBreak);
  const std::string theSamples = theBreak == std::string::npos ? std::string() : theInput.substr(theBreak + 1);
  KDSEElevationMap theImage;
  if (KDSEParseElevationMap(theHeader, theSamples, theImage) != kSEElevationOK) {
    if (!theImage.mSamples.empty()) abort();
    return 0;
  }
  if (theImage.mSamples.size() != static_cast<size_t>(theImage.mColumns) * static_cast<size_t>(theImage.mRows)) abort();
  const int32_t theHeight = KDSEElevationMapHeight(16, theImage);
  if (theHeight < kSEMapMinSide || theHeight > kSEMapMaxSide) abort();
  KDMap theMap(16, 16, 1, 0);
  KDSEElevationValues theValues;
  theValues.mWaterCutoff = theImage.mSamples.empty() ? 1 : theImage.mSamples.front();
  theValues.mWaterDepth = 7;
  theValues.mLandHeight = 1000000;
  theValues.mLandCutoff = theImage.mSamples.empty() ? 1 : theImage.mSamples.back();
  KDSEShapeMapFromElevation(theMap, theImage, theValues);
  const GETerrainMesh& theMesh = theMap.GetTerrainMesh();
  for (int32_t y = 0; y < theMap.GetHeight(); ++y) {
    for (int32_t x = 0; x < theMap.GetWidth(); ++x) {
      const float z = theMesh.GetZ(x, y);
      if (!std::isfinite(z) || z < -400.0f || z > 400.0f) abort();
    }
  }
  return 0;
}
