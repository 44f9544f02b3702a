// The blank-map action and the elevation-map pair.
#include "kadrel/editor/KDSEACreateBlankMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/es/ESVerify.h"
#include "engine/ge/GETerrainMesh.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEAPaintTerrain.h"
#include "kadrel/editor/KDSENewMapSteps.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDUIFSEMap.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The Map tab's edit boxes of the four scaling values.
constexpr uint32_t kBMWaterCutoffBox = 125, kBMWaterDepthBox = 124, kBMLandHeightBox = 121, kBMLandCutoffBox = 120;
// String ids: the first takes the elevation map's name through BMFormat, the second is shown as it
// is.
constexpr uint32_t kBMElevationUnusable = 36300, kBMDrawingDidNotStop = 36301;
/// Heights a shaped map may reach either way (world units).
constexpr float kBMLowestHeight = -400.0f, kBMHighestHeight = 400.0f;

// Reads at most inLimit bytes. A shorter file still counts as success and outBytes shrinks to what
// was read, so the caller has to check the length.
bool BMReadWhole(const std::string& inPath, std::string& outBytes, size_t inLimit) {
  std::ifstream theFile(inPath, std::ios::binary);
  if (!theFile) return false;
  outBytes.assign(inLimit, '\0');
  theFile.read(outBytes.data(), static_cast<std::streamsize>(inLimit));
  outBytes.resize(static_cast<size_t>(theFile.gcount()));
  return !theFile.bad();
}

// Only the first %s is replaced. A text without one gets the value appended after a space, so the
// name is shown either way.
std::string BMFormat(uint32_t inString, const std::string& inValue) {
  std::string theText = KDGetString(inString).ToUTF8();
  const size_t thePlace = theText.find("%s");
  if (thePlace != std::string::npos) {
    theText.replace(thePlace, 2, inValue);
  } else {
    theText += " " + inValue;
  }
  return theText;
}

void BMTell(const std::string& inText) {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->SetStatusText(inText);
}

/// A number typed into one of the form's edit boxes (0 when none or no number).
int32_t BMBoxNumber(uint32_t inID) {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  const auto* theBox = theForm != nullptr ? theForm->GetControl<UIEditBox>(inID) : nullptr;
  return theBox != nullptr ? KDSEReadNumber(theBox->GetText(0)) : 0;
}
}  // namespace

// ---- The elevation-map pair --------------------------------------------------

std::string KDSEElevationFolder() { return gStartupDirectory + "data/Scenarios/Elevation Maps/"; }

// The result is emptied before anything is checked, so a failed parse leaves no columns, rows or
// samples from an earlier image.
KDSEElevationResult KDSEParseElevationMap(const std::string& inHeader, const std::string& inSamples,
                                          KDSEElevationMap& outMap) {
  outMap = KDSEElevationMap{};
  // Only the first 32 characters hold the two sides.
  const std::string theHeader = inHeader.substr(0, 32);
  long long theColumns = 0, theRows = 0;
  if (std::sscanf(theHeader.c_str(), "%lld%lld", &theColumns, &theRows) != 2) return kSEElevationBadHeader;
  if (theColumns < kSEElevationMinSide || theColumns > kSEElevationMaxSide || theRows < kSEElevationMinSide ||
      theRows > kSEElevationMaxSide) {
    return kSEElevationBadHeader;
  }
  // Both sides are bounded by now, so the product is at most 4096 x 4096 = 16777216 samples and
  // the doubled byte count cannot overflow.
  const auto theCount = static_cast<size_t>(theColumns) * static_cast<size_t>(theRows);
  if (inSamples.size() < 2 * theCount) return kSEElevationShortData;
  outMap.mColumns = static_cast<int32_t>(theColumns);
  outMap.mRows = static_cast<int32_t>(theRows);
  outMap.mSamples.resize(theCount);
  for (size_t i = 0; i < theCount; ++i) {
    // The bytes go through uint8_t because a plain char may be signed, and a low byte of 0x80 or
    // more would then fill the high bits. Bytes 0x38 0xFF give 0xFF38, which is -200 as a signed
    // sample.
    const auto theLow = static_cast<uint8_t>(inSamples[2 * i]);
    const auto theHigh = static_cast<uint8_t>(inSamples[2 * i + 1]);
    outMap.mSamples[i] = static_cast<int16_t>(static_cast<uint16_t>(theLow | (theHigh << 8)));
  }
  return kSEElevationOK;
}

// Checks run from cheap to costly: the name, the header file, the presence of the sample file, the
// sides, and only then the samples. A missing sample file is therefore reported as missing even
// when the header is bad too.
KDSEElevationResult KDSEReadElevationMap(const std::string& inFolder, const std::string& inName,
                                         KDSEElevationMap& outMap) {
  outMap = KDSEElevationMap{};
  // A name from the list stays inside the folder.
  if (inName.empty() || inName.find('/') != std::string::npos || inName.find('\\') != std::string::npos ||
      inName.find("..") != std::string::npos) {
    return kSEElevationMissing;
  }
  std::string theHeader, theSamples;
  if (!BMReadWhole(inFolder + inName + ".txt", theHeader, 32)) return kSEElevationMissing;
  // The header bounds the sides, so the samples are read to that bound only.
  constexpr size_t kLargest = 2u * kSEElevationMaxSide * kSEElevationMaxSide;
  std::ifstream theProbe(inFolder + inName + ".dat", std::ios::binary);
  if (!theProbe) return kSEElevationMissing;
  theProbe.close();
  KDSEElevationMap theSides;
  long long theColumns = 0, theRows = 0;
  if (std::sscanf(theHeader.c_str(), "%lld%lld", &theColumns, &theRows) != 2 || theColumns < kSEElevationMinSide ||
      theColumns > kSEElevationMaxSide || theRows < kSEElevationMinSide || theRows > kSEElevationMaxSide) {
    return kSEElevationBadHeader;
  }
  // A header of "100 50" asks for 2 x 100 x 50 = 10000 bytes, so a far longer file costs no extra
  // memory.
  const size_t theWanted = std::min(kLargest, 2u * static_cast<size_t>(theColumns) * static_cast<size_t>(theRows));
  // A file that ends early passes here; the parser compares the length with the sides and answers
  // kSEElevationShortData.
  if (!BMReadWhole(inFolder + inName + ".dat", theSamples, theWanted)) return kSEElevationMissing;
  return KDSEParseElevationMap(theHeader, theSamples, outMap);
}

// An image of 100 x 50 at width 200 gives height 100. One of 300 x 30 at width 100 gives 10, which
// is raised to 15. The product is formed in 64 bits, and the division drops the fraction. An image
// without columns gives a square map.
int32_t KDSEElevationMapHeight(int32_t inWidth, const KDSEElevationMap& inMap) {
  if (inMap.mColumns <= 0) return inWidth;
  const int64_t theHeight = static_cast<int64_t>(inWidth) * inMap.mRows / inMap.mColumns;
  return static_cast<int32_t>(std::clamp<int64_t>(theHeight, kSEMapMinSide, kSEMapMaxSide));
}

// Works in passes over the whole grid: every height is set before the first normal is computed,
// since a normal depends on the neighbouring heights, and terrain follows once the heights are
// final. An image with fewer samples than its sides need leaves the map untouched.
void KDSEShapeMapFromElevation(KDMap& ioMap, const KDSEElevationMap& inImage, const KDSEElevationValues& inValues) {
  if (inImage.mColumns <= 0 || inImage.mRows <= 0 ||
      inImage.mSamples.size() < static_cast<size_t>(inImage.mColumns) * static_cast<size_t>(inImage.mRows)) {
    return;
  }
  GETerrainMesh& theMesh = ioMap.GetTerrainMesh();
  const int32_t n = ioMap.GetTilesPerSide();
  // Our map lies unrotated in its grid: vertex columns 0..width-1 and rows
  // 0..height-1 span the image's columns and rows, so the image keeps its
  // proportions and every looked-up sample lies inside it.
  const int32_t theLastColumn = std::max(ioMap.GetWidth() - 1, 1);
  const int32_t theLastRow = std::max(ioMap.GetHeight() - 1, 1);
  // The last vertex column meets the last image column: with 101 image columns and a map 51 wide
  // the scale is 100 / 50 = 2, so column 25 reads sample 50 and column 50 reads sample 100.
  const double theUScale = static_cast<double>(inImage.mColumns - 1) / theLastColumn;
  const double theVScale = static_cast<double>(inImage.mRows - 1) / theLastRow;
  // A zero cutoff gives 0, which flattens that side of sea level instead of dividing by zero. The
  // absolute value keeps the ratio from turning land into water when a negative number was typed.
  const auto Ratio = [](int32_t inTop, int32_t inBottom) {
    return inBottom == 0 ? 0.0f : std::fabs(static_cast<float>(inTop) / static_cast<float>(inBottom));
  };
  const float theLand = Ratio(inValues.mLandHeight, inValues.mLandCutoff);
  const float theWater = Ratio(inValues.mWaterDepth, inValues.mWaterCutoff);
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      if (!ioMap.GetVertexExists(x, y)) continue;
      // Adding a half before the floor picks the nearest sample rather than the one before it. The
      // clamp holds a vertex beyond the map's last column at the image's edge.
      const auto theColumn = static_cast<int32_t>(
          std::clamp<double>(std::floor(x * theUScale + 0.5), 0.0, static_cast<double>(inImage.mColumns - 1)));
      const auto theRow = static_cast<int32_t>(
          std::clamp<double>(std::floor(y * theVScale + 0.5), 0.0, static_cast<double>(inImage.mRows - 1)));
      const float theSample =
          inImage.mSamples[static_cast<size_t>(theRow) * static_cast<size_t>(inImage.mColumns) + static_cast<size_t>(theColumn)];
      float z = 0.0f;
      if (theSample < 0.0f) {
        // With depth 30 and cutoff 150 the ratio is 0.2: sample -100 becomes -20, while -200 would
        // become -40 and is held at -30.
        z = std::max(theSample * theWater, -static_cast<float>(inValues.mWaterDepth));
      } else {
        // With height 40 and cutoff 200 the ratio is 0.2: sample 100 becomes 20, while 300 would
        // become 60 and is held at 40.
        z = std::min(theSample * theLand, static_cast<float>(inValues.mLandHeight));
      }
      // A depth of less than a tenth, such as -0.05, becomes sea level. The terrain pass below
      // tests for heights under zero and would otherwise put such a tile under water.
      if (z > -0.1f && z < 0.0f) z = 0.0f;
      // Typed values may be anything; heights stay within what the map draws.
      z = std::clamp(z, kBMLowestHeight, kBMHighestHeight);
      theMesh.SetZ(x, y, z);
    }
  }
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      if (!ioMap.GetVertexExists(x, y)) continue;
      theMesh.ComputeVertexNormal(x, y);
      if (theMesh.GetIsValidTile(x, y)) {
        if (RTSTile* theTile = ioMap.GetTile(x, y)) theTile->SetElevation(theMesh.GetZ(x, y));
      }
    }
  }
  theMesh.ComputeTextureSpaceVectors(0, 0, n, n);
  // Only heights strictly below zero change terrain; a tile at exactly 0 keeps the map's default.
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      if (ioMap.GetVertexExists(x, y) && theMesh.GetIsValidTile(x, y) && theMesh.GetZ(x, y) < 0.0f) {
        ioMap.SetTileTerrain(x, y, kSEUnderwaterTerrain, true, 0);
      }
    }
  }
  // The models are refreshed last because both the heights and the terrain have changed by then.
  ioMap.UpdateTileModels(0, n, 0, n, true);
}

// ---- The action ------------------------------------------------------------

KDSEACreateBlankMap::KDSEACreateBlankMap(KDUIFSEMap* inTab, int32_t inWidth, int32_t inHeight, int32_t inTerrain,
                                         bool inKeep)
    : KDAction(false), mTab(inTab), mWidth(inWidth), mHeight(inHeight), mTerrain(inTerrain), mKeep(inKeep ? 1 : 0) {}

// The order matters: drawing stops before the world is touched and starts again only when the new
// map is built, analysed and shown.
void KDSEACreateBlankMap::Perform() {
  mReport.clear();
  KDSEMapGraphics& theGraphics = KDSEGetMapGraphics();
  if (!KDSEStopDrawingForNewMap()) {
    // Nothing read before the wait is trusted, and nothing was changed.
    mReport = KDGetString(kBMDrawingDidNotStop).ToUTF8();
    BMTell(mReport);
    return;
  }
  KDSEReplaceScenarioForNewMap(mKeep != 0);
  BuildMap();
  // Without a map in the world the analysis and the view are skipped, but the tab, the report and
  // the drawing are still dealt with.
  if (auto* theMap = dynamic_cast<KDMap*>(gWorld.mMap)) {
    gZoneManager.CreateRegionTable(theMap->GetTilesPerSide(), 3);
    gWorld.AnalyzeMap();
    theMap->SetTextureSetName(UWideString());
    gWorld.AnalyzeMapAreas();
    gWorld.CreateInfluenceTable();
    // The map fills the grid's first columns and rows only: a map wider than
    // high leaves the grid's upper rows empty, and the grid's middle would
    // lie at the map's far edge.
    KDSEShowNewMap(*theMap, GE3DPoint(static_cast<float>(theMap->GetWidth()) / 2.0f,
                                      static_cast<float>(theMap->GetHeight()) / 2.0f, 0.0f));
  }
  if (mTab != nullptr) mTab->SelectCurrentEnvironment();
  // BuildMap only stores its message; it is shown here, after the map is in place.
  if (!mReport.empty()) BMTell(mReport);
  theGraphics.StartDrawing();
  ScatterDecorations();
}

void KDSEACreateBlankMap::ScatterDecorations() {
  // A terrain with decorations scatters them over the whole new map, in a
  // stroke of its own that runs after this action.
  const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  // A negative terrain index has no table entry, so nothing is scattered for it.
  const KDTerrainEntry* theEntry = mTerrain >= 0 ? KDTerrainTable::Get(mTerrain) : nullptr;
  if (theMap == nullptr || theEntry == nullptr || theEntry->GetDecorationDensity() <= 0) return;
  const int32_t n = theMap->GetTilesPerSide();
  auto* theStroke = new KDSEAPaintTerrain(mTerrain);
  // The corners 0 and n - 1 cover the full grid. A stroke that cannot be prepared is never queued,
  // so its reference is given up here; a queued one is left to the queue.
  if (theStroke->Prepare(0, n - 1, n - 1, 0)) {
    KDSEQueueOwnAction(theStroke);
  } else {
    theStroke->Dereference();
  }
}

// The image is read before the map is made because its proportions replace mHeight, which the
// map's constructor needs. From then on GetHeight reports the replaced value.
void KDSEACreateBlankMap::BuildMap() {
  KDSEElevationMap theImage;
  bool theUseImage = false;
  KDSEElevationValues theValues;
  const std::string theName = mTab != nullptr ? mTab->GetChosenElevationMap() : std::string();
  if (!theName.empty()) {
    if (KDSEReadElevationMap(KDSEElevationFolder(), theName, theImage) == kSEElevationOK) {
      theUseImage = true;
      mHeight = KDSEElevationMapHeight(mWidth, theImage);
      // The boxes are read only for a usable image. A box that is absent or holds no number counts
      // as 0, and a zero in either value of a pair makes that side flat.
      theValues.mWaterCutoff = BMBoxNumber(kBMWaterCutoffBox);
      theValues.mWaterDepth = BMBoxNumber(kBMWaterDepthBox);
      theValues.mLandHeight = BMBoxNumber(kBMLandHeightBox);
      theValues.mLandCutoff = BMBoxNumber(kBMLandCutoffBox);
    } else {
      // A flat map is still made; the designer learns which file failed.
      mReport = BMFormat(kBMElevationUnusable, theName);
    }
  }
  auto* theMap = new KDMap(mWidth, mHeight, gWorld.mNumberOfPlayers, mTerrain);
  if (!ESVerify(theMap != nullptr)) return;
  gWorld.SetMap(theMap);
  // Shaping works on the map the world already holds; without an image the map stays flat.
  if (theUseImage) KDSEShapeMapFromElevation(*theMap, theImage, theValues);
}
