// Fuzzes the program's random-map stages on whatever a generator module
// might leave in the record: a stand-in module whose every entry point fills
// its part of the record from the input (values, positions, resources,
// layouts, terrain bands and regions, forests, heights and land codes, and
// its results), then the whole attempt and the unit placement.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"

namespace {

/// Reads values from the input in order; zeros once it has run out.
class Input {
 public:
  // Keeps only a pointer, so the input bytes must outlive the reader.
  Input(const uint8_t* inData, size_t inSize) : mData(inData), mSize(inSize) {}
  // The other readers all draw through here, so input that runs out midway yields zero bytes and
  // never an error.
  uint8_t U8() { return mOffset < mSize ? mData[mOffset++] : 0; }
  uint32_t U32() {
    uint32_t theValue = 0;
    // The low byte comes first: bytes 1, 2, 0, 0 give 513.
    for (uint32_t i = 0; i < 4; ++i) theValue |= static_cast<uint32_t>(U8()) << (8 * i);
    return theValue;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  /// A small integer, often in range of the record's lists and grids.
  int32_t Small() {
    const int32_t theValue = static_cast<int8_t>(U8());
    // Two bytes are always used. When the second is a multiple of 8 the first is scaled, so the
    // range widens from -128..127 to -8192..8128.
    return U8() % 8 == 0 ? theValue * 64 : theValue;
  }
  float F32() {
    const uint8_t theKind = U8();
    // Bytes 10, 5, 1, 128 give 5.5: 10 picks this branch, 5 stays unscaled because 1 is no
    // multiple of 8, and 128/256 adds the half. From 200 up, four raw bytes become the bits of the
    // float, so NaN and infinity occur too.
    if (theKind < 200) return static_cast<float>(Small()) + static_cast<float>(U8()) / 256.0f;
    const uint32_t theBits = U32();
    float theValue = 0.0f;
    std::memcpy(&theValue, &theBits, sizeof(theValue));
    return theValue;
  }
  /// A count of list elements to make, kept small.
  uint32_t Count() { return U8() % 24; }
  /// A stage's result: mostly success.
  int32_t Result() { return U8() < 240 ? 0 : I32(); }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mOffset = 0;
};

// The stage functions have fixed signatures with no place for the input, so they reach it through
// this pointer, which is set for one run only.
Input* sInput = nullptr;

template <class Element>
void Add(KDRMList& ioList, const Element& inElement) {
  // The append call takes an untyped pointer, so the size is what ties the element to its list; on
  // a mismatch the element is dropped silently.
  if (ioList.mElementSize == sizeof(Element)) KDRMListAppend(&ioList, &inElement);
}

int32_t SetValues(KDRMAttributes* a, const char*) {
  Input& in = *sInput;
  for (float& theMargin : a->mDiskMargins) theMargin = in.F32();
  // The remainder keeps the sign, so edges run from -5 to 5.
  for (int32_t& theEdge : a->mStartArea) theEdge = in.Small() % 6;
  for (float* theValue :
       {&a->mHeightCompression, &a->mBaseHeight, &a->mMinSpreadHeight, &a->mNeutralDiskInner, &a->mNeutralDiskOuter,
        &a->mPlayerDiskInner, &a->mPlayerDiskOuter, &a->mFractalRoughness, &a->mSpikeThreshold,
        &a->mBeachInnerRadiusMin, &a->mBeachInnerRadiusMax, &a->mBeachOuterRadiusMin, &a->mBeachOuterRadiusMax,
        &a->mShoreBandARadiusMin, &a->mShoreBandARadiusMax, &a->mShoreBandBRadiusMin, &a->mShoreBandBRadiusMax}) {
    *theValue = in.F32();
  }
  for (int32_t* theValue :
       {&a->mHighestLevel, &a->mLowestLevel, &a->mRampsTrigger, &a->mScatterTries, &a->mCliffTerrain, &a->mMapSetting,
        &a->mDefaultTerrain, &a->mBeachInnerTerrain, &a->mBeachOuterTerrain, &a->mSecondTerrain,
        &a->mShoreBandATerrain, &a->mShoreBandBTerrain, &a->mSpreadRadius, &a->mWantedTeams,
        &a->mFixedWaterTerrain}) {
    *theValue = in.Small();
  }
  for (int32_t& theTerrain : a->mNeutralTerrains) theTerrain = in.Small();
  a->mMapFlags = in.U32();
  a->mShallowsTrigger = in.U8() % 3;
  for (uint8_t* theSwitch :
       {&a->mFilterHeights, &a->mRampsEnabled, &a->mBlockAroundCliffs, &a->mPaintBeaches, &a->mShoreBandA,
        &a->mShoreBandB}) {
    *theSwitch = in.U8() % 2;
  }
  // The whole array is filled, so a terminating zero is there only if the input supplies one.
  for (char& c : a->mEnvironmentName) c = static_cast<char>(in.U8());
  for (uint32_t i = in.Count(); i > 0; --i) {
    // Braced initialisers are evaluated left to right, so the fields take their bytes in the order
    // written.
    KDRMInitialUnit u{in.F32(), in.F32(), in.F32(), in.Small(), in.U8(), in.U8(), in.U8(), 0};
    Add(a->mInitialUnits, u);
  }
  for (uint32_t i = in.Count(); i > 0; --i) Add(a->mWalls, KDRMWall{in.Small(), in.Small(), in.Small(), in.Small(), in.Small()});
  for (uint32_t i = in.Count() % 4; i > 0; --i) {
    KDRMTerrain t{};
    for (int32_t& theBand : t.mBands) theBand = in.Small();
    Add(a->mTerrains, t);
  }
  for (uint32_t i = in.Count() % 6; i > 0; --i) Add(a->mTerrainRegions, KDRMTerrainRegion{in.F32(), in.F32(), in.Small()});
  for (uint32_t i = in.Count(); i > 0; --i) Add(a->mRandomResourceChoices, in.Small());
  // The result is read last, so a stage that reports failure has still filled its part of the
  // record.
  return in.Result();
}

int32_t PlayerPositions(KDRMAttributes* a) {
  Input& in = *sInput;
  // Up to 9 positions, while a run has at most 5 players, so the record can name more places than
  // there are players.
  for (uint32_t i = in.Count() % 10; i > 0; --i) {
    KDRMPlayer p{};
    p.mX = in.F32();
    p.mY = in.F32();
    p.mTileX = in.Small();
    p.mTileY = in.Small();
    p.mPlayerIndex = in.Small();
    p.mUnused = in.U8() % 4 == 0;
    Add(a->mPlayerPositions, p);
  }
  return in.Result();
}

int32_t Resources(KDRMAttributes* a) {
  Input& in = *sInput;
  for (uint32_t i = in.Count(); i > 0; --i) Add(a->mResources, KDRMResource{in.F32(), in.F32(), in.Small(), in.Small()});
  return in.Result();
}

int32_t Trees(KDRMAttributes* a) {
  Input& in = *sInput;
  for (uint32_t i = in.Count() % 5; i > 0; --i) {
    KDRMForest f{};
    // The list needs its element size first; with the zeroed size, Add would drop every member.
    KDRMListInit(&f.mMembers, sizeof(int32_t));
    for (uint32_t m = in.Count() % 6; m > 0; --m) Add(f.mMembers, in.Small());
    f.mTerrain = in.Small();
    Add(a->mForests, f);
  }
  for (uint32_t i = in.Count(); i > 0; --i) Add(a->mFixedTerrainCells, KDRMPoint{in.Small(), in.Small()});
  return in.Result();
}

/// Writes a run of cells of the heights and land codes.
int32_t Shape(KDRMAttributes* a) {
  Input& in = *sInput;
  // Multiplied in 64 bits so that large dimensions cannot overflow. A count of zero skips the loop
  // below, which also avoids a remainder by zero.
  const int64_t theCells = static_cast<int64_t>(a->mHeightMap.mWidth) * a->mHeightMap.mHeight;
  for (uint32_t i = in.Count(); i > 0 && theCells > 0; --i) {
    const int64_t theStart = static_cast<int64_t>(in.U32() % static_cast<uint32_t>(theCells));
    const float theHeight = in.F32();
    const int32_t theCode = in.I32() % 2048;
    // A run covers at most 64 cells and stops at the end of the grid: with 2304 cells, a start at
    // 2300 writes 4.
    for (int64_t c = theStart; c < theCells && c < theStart + 64; ++c) {
      a->mHeightMap.mCells[c] = theHeight;
      if (a->mLandCodes.mCells != nullptr) a->mLandCodes.mCells[c] = theCode;
    }
  }
  return in.Result();
}

// Serves stages that leave the record as it is and only report a result.
int32_t Other(KDRMAttributes*) { return sInput->Result(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 16)) return 0;
  Input theInput(inData, inSize);
  sInput = &theInput;
  // The list is static and outlives a run, so the entry is added just once per process.
  if (KDRandomMap::sRandomMapGenerators.empty()) {
    KDRandomMap::MapTypes theType;
    theType.mName = UWideString("Stand-in");
    theType.mGeneratorName = UWideString("Stand-in");
    KDRandomMap::sRandomMapGenerators.push_back(theType);
  }
  static constexpr int32_t kSides[] = {48, 58, 76};
  const int32_t theSide = kSides[theInput.U8() % 3];
  const uint32_t thePlayerCount = 1 + theInput.U8() % 4;
  std::vector<std::unique_ptr<KDPlayer>> theOwned;
  std::vector<KDPlayer*> thePlayers;
  // The bound is inclusive because index 0 gets a player as well: a count of 4 makes five,
  // numbered 0 to 4.
  for (uint32_t i = 0; i <= thePlayerCount; ++i) {
    theOwned.push_back(std::make_unique<KDPlayer>(UWideString("P"), i));
    thePlayers.push_back(theOwned.back().get());
  }
  // In the order of KDRandomMap::GetStageNames.
  const KDRandomMap::StageTable theStages = {
      reinterpret_cast<void*>(&Shape),     reinterpret_cast<void*>(&Shape),   reinterpret_cast<void*>(&Shape),
      reinterpret_cast<void*>(&Shape),     reinterpret_cast<void*>(&Trees),   reinterpret_cast<void*>(&Shape),
      reinterpret_cast<void*>(&Other),     reinterpret_cast<void*>(&PlayerPositions), reinterpret_cast<void*>(&Other),
      reinterpret_cast<void*>(&Resources), reinterpret_cast<void*>(&Other),   reinterpret_cast<void*>(&Shape),
      reinterpret_cast<void*>(&SetValues)};
  KDGameOptions theOptions;
  KDMap theMap(theSide, theSide, thePlayerCount + 1, 0);
  KDRandomMap theAttempt(theStages, theOptions, thePlayers);
  GE3DPoint theCamera;
  // Reaches one past the last player: with a count of 4 the range is 0 to 5, and 5 matches none.
  const int32_t theCameraPlayer = static_cast<int32_t>(theInput.U8() % (thePlayerCount + 2));
  // The seed is an argument, so its four bytes are taken before any stage reads. Playability is
  // checked only after a result of 0, and units are placed only if both hold.
  if (theAttempt.Create(theCameraPlayer, 0, theInput.U32(), theMap, theCamera) == 0 &&
      KDRandomMap::IsPlayable(theAttempt.GetAttributes(), theMap)) {
    theAttempt.PlaceUnits();
  }
  // The reader lives on this call's stack, so the pointer must not outlast it.
  sInput = nullptr;
  return 0;
}
