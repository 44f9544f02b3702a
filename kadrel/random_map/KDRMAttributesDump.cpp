// The random-map record written out field by field.
#include "kadrel/random_map/KDRMAttributesDump.h"

#include <cstring>

namespace {

// Turns a random-map record into a flat byte string and a 32-bit checksum of it. The dump function
// wraps the caller's vector in a Writer and passes it the fields one after another; composite
// writers for grids, lists and disks break their values down until U8, U32 or Text appends the
// bytes. The Writer holds a reference to that vector, which must outlive it, and adds at the end
// without clearing. The sequence of calls is the format: a moved, added or dropped call changes
// the checksum of the same map.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& ioBytes) : mBytes(ioBytes) {}
  void U8(uint8_t inValue) { mBytes.push_back(inValue); }
  void U32(uint32_t inValue) {
    // Shifting the value, not copying its memory, fixes the byte order on any host: 0x01020304 is
    // appended as 04 03 02 01.
    for (uint32_t i = 0; i < 4; ++i) mBytes.push_back(static_cast<uint8_t>(inValue >> (8 * i)));
  }
  // The cast keeps the two's complement pattern, so -1 becomes four FF bytes.
  void I32(int32_t inValue) { U32(static_cast<uint32_t>(inValue)); }
  void F32(float inValue) {
    // The bit pattern is copied, not the number converted, so the dump is exact: 1.0f is
    // 0x3F800000 and gives 00 00 80 3F. Values that compare equal can still differ here, as 0.0f
    // and -0.0f do.
    uint32_t theBits = 0;
    std::memcpy(&theBits, &inValue, sizeof(theBits));
    U32(theBits);
  }
  // Takes the size from the caller and looks for no terminator. The callers pass whole fixed
  // arrays, so the bytes after a name's end are written too and count in the checksum.
  void Text(const char* inText, size_t inSize) { mBytes.insert(mBytes.end(), inText, inText + inSize); }
  void Generator(const KDRMGenerator& g) {
    U32(g.mState);
    U32(g.mMultiplier);
    U32(g.mModulus);
    U32(g.mIncrement);
  }
  // inCell is a pointer to the Writer method that matches the cell type, which lets one template
  // serve float, integer and byte grids. Cells go out in storage order; a 2 by 3 float grid takes
  // 8 + 6 * 4 = 32 bytes.
  template <class Grid, class Cell>
  void GridOf(const Grid& inGrid, Cell inCell) {
    I32(inGrid.mWidth);
    I32(inGrid.mHeight);
    // The sides are already written here, so a grid without cells still leaves its 8 bytes. The
    // test also keeps negative sides from turning into a huge unsigned count below.
    if (inGrid.mCells == nullptr || inGrid.mWidth <= 0 || inGrid.mHeight <= 0) return;
    const size_t theCount = static_cast<size_t>(inGrid.mWidth) * static_cast<size_t>(inGrid.mHeight);
    for (size_t i = 0; i < theCount; ++i) (this->*inCell)(inGrid.mCells[i]);
  }
  template <class Element, class Write>
  void ListOf(const KDRMList& inList, Write inWrite) {
    // A list whose elements are not of the expected size is written as
    // empty rather than read past its cells.
    const uint32_t theCount = inList.mElementSize == sizeof(Element) ? inList.mCount : 0;
    // The count goes first so that neighbouring lists can't run together: two points give 4 + 2 *
    // 8 = 20 bytes, an empty list four zero bytes.
    U32(theCount);
    for (uint32_t i = 0; i < theCount; ++i) inWrite(*static_cast<const Element*>(KDRMListAt(&inList, i)));
  }
  void Points(const KDRMList& inList) {
    ListOf<KDRMPoint>(inList, [this](const KDRMPoint& p) {
      I32(p.mX);
      I32(p.mY);
    });
  }
  void Integers(const KDRMList& inList) {
    ListOf<int32_t>(inList, [this](int32_t inValue) { I32(inValue); });
  }
  void NamedIndexes(const KDRMList& inList) {
    ListOf<KDRMNamedIndex>(inList, [this](const KDRMNamedIndex& n) {
      Text(n.mName, sizeof(n.mName));
      I32(n.mIndex);
    });
  }
  void Disk(const KDRMDisk& d) {
    F32(d.mX);
    F32(d.mY);
    F32(d.mInner);
    F32(d.mOuter);
  }

 private:
  std::vector<uint8_t>& mBytes;
};

}  // namespace

void KDRMDumpAttributes(const KDRMAttributes& a, std::vector<uint8_t>& ioBytes) {
  Writer w(ioBytes);
  w.U32(a.mLayoutVersion);
  w.U32(a.mLayoutSize);
  w.Generator(a.mRandom);
  w.Generator(a.mRandomIntegers);
  w.Text(a.mScriptDirectory, sizeof(a.mScriptDirectory));

  w.GridOf(a.mHeightMap, &Writer::F32);
  w.GridOf(a.mLandCodes, &Writer::I32);
  w.GridOf(a.mOccupied, &Writer::U8);
  w.GridOf(a.mValidCells, &Writer::U8);
  w.GridOf(a.mCellFlags, &Writer::U8);

  w.ListOf<KDRMPlayer>(a.mPlayerPositions, [&w](const KDRMPlayer& p) {
    w.F32(p.mX);
    w.F32(p.mY);
    w.I32(p.mTileX);
    w.I32(p.mTileY);
    w.I32(p.mPlayerIndex);
    w.U8(p.mUnused);
  });
  w.ListOf<KDRMUnitData>(a.mUnitData, [&w](const KDRMUnitData& u) {
    w.Text(u.mName, sizeof(u.mName));
    w.I32(u.mClassID);
    w.I32(u.mFootprintSize);
  });
  // Lists nest here: for each team both inner lists are written with their own counts before the
  // next team starts.
  w.ListOf<KDRMTeam>(a.mTeams, [&w](const KDRMTeam& t) {
    w.Integers(t.mPlayers);
    w.Points(t.mPairs);
  });
  w.ListOf<KDRMResource>(a.mResources, [&w](const KDRMResource& r) {
    w.F32(r.mX);
    w.F32(r.mY);
    w.I32(r.mKind);
    w.I32(r.mChoice);
  });
  w.Points(a.mWaterCells);
  w.Points(a.mFixedTerrainCells);
  w.NamedIndexes(a.mCliffInfo);
  w.NamedIndexes(a.mTerrainInfo);
  w.ListOf<KDRMInitialUnit>(a.mInitialUnits, [&w](const KDRMInitialUnit& u) {
    w.F32(u.mYaw);
    w.F32(u.mA);
    w.F32(u.mB);
    w.I32(u.mUnitName);
    w.U8(u.mOwnedByNature);
    w.U8(u.mScatter);
    w.U8(u.mAbsolute);
  });
  w.ListOf<KDRMWall>(a.mWalls, [&w](const KDRMWall& t) {
    w.I32(t.mFromX);
    w.I32(t.mFromY);
    w.I32(t.mToX);
    w.I32(t.mToY);
    w.I32(t.mUnitName);
  });
  w.ListOf<KDRMTerrain>(a.mTerrains, [&w](const KDRMTerrain& t) {
    for (int32_t theBand : t.mBands) w.I32(theBand);
  });
  w.ListOf<KDRMTerrainRegion>(a.mTerrainRegions, [&w](const KDRMTerrainRegion& r) {
    w.F32(r.mLow);
    w.F32(r.mHigh);
    w.I32(r.mTerrainSet);
  });
  w.Integers(a.mRandomResourceChoices);
  w.ListOf<KDRMForest>(a.mForests, [&w](const KDRMForest& f) {
    w.Integers(f.mMembers);
    w.I32(f.mTerrain);
  });

  w.Text(a.mEnvironmentName, sizeof(a.mEnvironmentName));
  for (float theMargin : a.mDiskMargins) w.F32(theMargin);
  for (int32_t theEdge : a.mStartArea) w.I32(theEdge);
  w.Disk(a.mPlayerDisk);
  w.Disk(a.mNeutralDisk);
  // A braced list in a range-for needs one common element type, so only int32_t fields that follow
  // each other in the record can share such a loop.
  for (int32_t theValue : {a.mMapSizeClass, a.mStartingEpoch, a.mLastPlayerIndex, a.mExtraSetting}) w.I32(theValue);
  for (float theValue :
       {a.mHeightCompression, a.mBaseHeight, a.mMinSpreadHeight, a.mNeutralDiskInner, a.mNeutralDiskOuter,
        a.mPlayerDiskInner, a.mPlayerDiskOuter, a.mFractalRoughness, a.mSpikeThreshold, a.mBeachInnerRadiusMin,
        a.mBeachInnerRadiusMax, a.mBeachOuterRadiusMin, a.mBeachOuterRadiusMax, a.mShoreBandARadiusMin,
        a.mShoreBandARadiusMax, a.mShoreBandBRadiusMin, a.mShoreBandBRadiusMax}) {
    w.F32(theValue);
  }
  w.I32(a.mHighestLevel);
  w.I32(a.mLowestLevel);
  w.I32(a.mRampsTrigger);
  for (int32_t theTerrain : a.mNeutralTerrains) w.I32(theTerrain);
  w.I32(a.mMapWidthTimes2);
  w.I32(a.mGridSide);
  w.I32(a.mMapHeightTimes2);
  w.I32(a.mScatterTries);
  // The unsigned fields are written by calls of their own, which is why the integer loops around
  // them are split at these places.
  w.U32(a.mSeed);
  w.I32(a.mMapSettingCopy);
  w.U32(a.mMapFlags);
  for (int32_t theValue : {a.mCliffTerrain, a.mMapSetting, a.mDefaultTerrain, a.mBeachInnerTerrain,
                           a.mBeachOuterTerrain, a.mSecondTerrain, a.mShoreBandATerrain, a.mShoreBandBTerrain}) {
    w.I32(theValue);
  }
  w.U32(a.mShallowsTrigger);
  for (int32_t theValue : {a.mSpreadRadius, a.mWantedTeams, a.mTypeStringID, a.mFixedWaterTerrain}) w.I32(theValue);
  for (uint8_t theSwitch :
       {a.mFilterHeights, a.mRampsEnabled, a.mBlockAroundCliffs, a.mPaintBeaches, a.mShoreBandA, a.mShoreBandB}) {
    w.U8(theSwitch);
  }
}

// Builds the complete dump in memory and then hashes it, so the cost grows with the grid cells.
// The product wraps modulo 2^32, which is well defined for unsigned values and part of the hash.
uint32_t KDRMAttributesChecksum(const KDRMAttributes& inAttributes) {
  std::vector<uint8_t> theBytes;
  KDRMDumpAttributes(inAttributes, theBytes);
  // FNV-1a: every byte and its place count, unlike a plain sum.
  uint32_t theHash = 2166136261u;
  for (uint8_t theByte : theBytes) theHash = (theHash ^ theByte) * 16777619u;
  return theHash;
}
