// The game's map: construction, tile store, terrain painting with texture
// reference counts, cliffs, the rolling checksum window, the out-of-sync
// dump and the saved body.
#include "kadrel/map/KDMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/ge/GEMeshInterface.h"
#include "engine/ge/GERasterizer.h"
#include "engine/tm/TMTime.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDTerrainTables.h"

namespace {

/// Texture-set numbers live in a vertex byte.
constexpr int32_t kMaxTerrainIndex = 255;
/// Side of the cliff pattern table.
constexpr int32_t kCliffTableSide = 32;
/// How close a vertex normal must face a cliff direction to take its terrain.
constexpr float kCliffFacingTolerance = 0.075f;
/// Side of the rolling checksum window, in tiles.
constexpr int32_t kChecksumWindow = 64;
/// Saved maps of 2.7 and older carried no night blend of meaning.
bool IsAtMost27(uint32_t inMajor, uint32_t inMinor) { return inMajor < 2 || (inMajor == 2 && inMinor <= 7); }
/// Saved maps from 2.34 on hold the rolling checksum position.
constexpr uint32_t kMapStepChecksumPosition = 34;
// Persist and Restore both ask this, so the position is written and read under the same condition
// and the fields stay aligned. 2.33 gives false; 2.34 and 3.0 give true.
bool HoldsChecksumPosition(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kMapStepChecksumPosition);
}

// Null for any index IsKnownTerrain refuses, which turns Acquire and Release into no-ops for such
// an index. Callers can therefore pass raw vertex bytes without checking them first.
KDTerrainEntry* GetEntry(int32_t inIndex) {
  return KDMap::IsKnownTerrain(inIndex) ? KDTerrainTable::Get(inIndex) : nullptr;
}
void Acquire(int32_t inIndex) {
  if (KDTerrainEntry* theEntry = GetEntry(inIndex)) theEntry->AcquireTextures();
}
void Release(int32_t inIndex) {
  if (KDTerrainEntry* theEntry = GetEntry(inIndex)) theEntry->ReleaseTextures();
}
/// The index the table names as its default terrain.
int32_t DefaultTerrainIndex() { return KDTerrainTable::GetDefaultSlot(); }
/// The slot of the terrain with id 2, or inFallback.
int32_t RecordedChangeTerrain(int32_t inFallback) {
  // The result is a texture set slot, the same numbering the vertex bytes use, not a terrain id.
  const KDTerrainEntry* theEntry = KDTerrainTable::FindByID(kRTSTerrainRecordedChange);
  return theEntry != nullptr ? theEntry->GetTextureSetSlot() : inFallback;
}

}  // namespace

// An index is usable when it fits a vertex byte (0 to 255), lies inside the terrain table, and
// names an entry that has a texture set slot. Acquire and Release go through this test by way of
// GetEntry, so the two agree on which indices count references.
bool KDMap::IsKnownTerrain(int32_t inIndex) {
  if (inIndex < 0 || inIndex > kMaxTerrainIndex || static_cast<uint32_t>(inIndex) >= KDTerrainTable::GetCount()) {
    return false;
  }
  const KDTerrainEntry* theEntry = KDTerrainTable::Get(inIndex);
  return theEntry != nullptr && theEntry->GetTextureSetSlot() >= 0;
}

// Searches by id and answers with the table index, or -1 when no entry has the id. IsKnownTerrain
// refuses -1, so passing the result on unchecked takes no reference.
int32_t KDMap::GetRoadTerrain() {
  constexpr int32_t kRoadType = 2;
  for (int32_t i = 0; i <= kMaxTerrainIndex && static_cast<uint32_t>(i) < KDTerrainTable::GetCount(); ++i) {
    const KDTerrainEntry* const theEntry = GetEntry(i);
    if (theEntry != nullptr && theEntry->GetID() == kRoadType) return i;
  }
  return -1;
}

// Turns a table index, as stored in the vertices, into the terrain id that tiles store. An unknown
// index gives 0.
int32_t KDMap::GetTerrainID(int32_t inIndex) const {
  const KDTerrainEntry* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->GetID() : 0;
}

// Makes a map without tiles. The extra terrain is assigned directly instead of through
// SetExtraTerrain, so no texture reference is taken for it here.
KDMap::KDMap() : RTSMap(kkdMapHeightStep), FSPersistent(kkdMapTag) {
  Reset();
  mExtraTerrain = RecordedChangeTerrain(DefaultTerrainIndex());
}

// Makes a playable flat start: tiles, region tables, and the default terrain on each tile and its
// vertex. When CreateMap fails the constructor returns early, before the region tables are made.
KDMap::KDMap(int32_t inWidth, int32_t inHeight, uint32_t inPlayerSlots, int32_t inDefaultTerrain)
    : RTSMap(kkdMapHeightStep), FSPersistent(kkdMapTag) {
  // Must come before CreateMap, because Reset drops the tile store.
  Reset();
  mDefaultTerrain = inDefaultTerrain;
  if (!ESVerify(CreateMap(inWidth, inHeight, inPlayerSlots, true) == keseOK)) return;
  MakeRegionTables();
  mTextureSetName.Clear();
  mNightTextureSetName.Clear();
  mSecondValue = 0;
  const int32_t theID = GetTerrainID(mDefaultTerrain);
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      if (RTSTile* theTile = GetTile(theColumn, theRow)) theTile->SetTerrainType(theID, theColumn, theRow, *this);
      // The new vertices hold no references yet, so nothing old is released; forcing writes the
      // drawn byte together with the real one.
      SetVertexTerrainOne(theColumn, theRow, mDefaultTerrain, false, true);
    }
  }
  // A negative first index becomes 0, which may still name no entry; UpdateTileModels checks for
  // that before it paints.
  mCliffType = std::max(KDCliffTerrainTable::GetFirstIndex(), 0);
  SetExtraTerrain(RecordedChangeTerrain(mDefaultTerrain), true);
}

// The views go first, since they were made from the terrain mesh. The textures follow while the
// mesh still holds the bytes that say which references to give back.
KDMap::~KDMap() {
  ReleaseRasterizerResources();
  ReleaseAllTextures();
  ReleaseTileStore();
}

void KDMap::Reset() {
  mDefaultTerrain = 0;
  const uint32_t theTime = TMGetTime();
  // The seed is the current time, with 1 in place of 0. Results drawn from this generator
  // therefore differ from run to run, which is why PaintCliffs uses a generator of its own.
  mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, theTime != 0 ? theTime : 1);
  mNightBlend = 0.0f;
  mComplexUnitTable.reset();
  mEffectsTable.reset();
  ReleaseTileStore();
  mChecksumPosition = 0;
  mRefreshTiles = true;
  mTextureSetName.Clear();
  mNightTextureSetName.Clear();
  // The mesh holds plain pointers to the sets that mTextureSets owns, so it must forget them
  // before the vector destroys them.
  mTerrainMesh.ClearTextureSets();
  mTextureSets.clear();
  for (uint32_t theIndex = 0; theIndex < KDTerrainTable::GetCount(); ++theIndex) {
    const KDTerrainEntry* theEntry = KDTerrainTable::Get(theIndex);
    mTextureSets.push_back(std::make_unique<GETextureSet>(theEntry != nullptr ? theEntry->GetBaseTexture().ToUTF8() : ""));
    // A missing entry still registers a null set. Skipping it would shift the later sets down by
    // one, and the vertex bytes, which are table indices, would name the wrong textures.
    mTerrainMesh.RegisterTextureSet(theEntry != nullptr ? mTextureSets.back().get() : nullptr);
  }
  mMapFlags = 0;
}

// Both tables are sized by mTilesPerSide, so this runs after the map's size is known: after
// CreateMap in the constructor and at the end of Restore.
void KDMap::MakeRegionTables() {
  mComplexUnitTable = std::make_unique<RTSRegionTable<KDComplexUnit>>(mTilesPerSide, 3);
  mEffectsTable = std::make_unique<RTSRegionTable<KDEffect>>(mTilesPerSide, 10);
}

void KDMap::ReleaseAllTextures() {
  // Every vertex byte holds one reference on its entry.
  for (int32_t theRow = 0; theRow < mTerrainMesh.GetVerticesPerSide(); ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTerrainMesh.GetVerticesPerSide(); ++theColumn) {
      // Layer 0 is the byte being drawn and layer 1 the real terrain. Each is released separately,
      // so a vertex with the same index in both gives back two references.
      Release(mTerrainMesh.GetTerrainByte(theColumn, theRow, 0));
      Release(mTerrainMesh.GetTerrainByte(theColumn, theRow, 1));
      mTerrainMesh.SetTextureSet(theColumn, theRow, 0, true);
    }
  }
  // The extra terrain's reference is counted apart from those of the vertices. The flag tells
  // whether it was taken, and clearing it keeps a second call from releasing it again.
  if (mHoldsExtraTextures) Release(mExtraTerrain);
  mHoldsExtraTextures = false;
}

// Zeroing the capacity along with the index makes AddTile refuse until CreateTiles has run again.
void KDMap::ReleaseTileStore() {
  mTiles.clear();
  mTileStore.reset();
  mVisibilityWords.clear();
  mNextTileIndex = 0;
  mTileCapacity = 0;
}

// Allocates the tiles and their visibility words in one go, so the pointers AddTile hands out stay
// valid while tiles are added. The words form one flat array with an equal slice per tile, sized
// by the current mPlayerSlots.
ESResult KDMap::CreateTiles(uint32_t inCount) {
  ReleaseTileStore();
  mTileStore = std::make_unique<KDTile[]>(inCount);
  mVisibilityWords.assign(static_cast<size_t>(inCount) * RTSVisibilityWords(mPlayerSlots), 0);
  mTileCapacity = inCount;
  return keseOK;
}

// Hands out the next tile of the store and ties it to its slice of the visibility words. With 2
// words per tile, tile 5 starts at word 10. The slot count must be the one CreateTiles used, or
// the slices would not line up. Returns null when the store is full.
RTSTile* KDMap::AddTile(float inElevation) {
  if (!ESVerify(mNextTileIndex < mTileCapacity)) return nullptr;
  KDTile& theTile = mTileStore[mNextTileIndex];
  theTile.SetElevation(inElevation);
  theTile.SetVisibilityWords(mVisibilityWords.data() + static_cast<size_t>(mNextTileIndex) * RTSVisibilityWords(mPlayerSlots));
  ++mNextTileIndex;
  return &theTile;
}

ESResult KDMap::AddTileWithValues(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile, RTSTile*& outTile) {
  outTile = nullptr;
  // A file with more tiles than the map's size allows is reported as corrupt data here, before
  // AddTile's own check would fail. It also means that AddTile cannot return null below.
  if (mNextTileIndex >= mTileCapacity) return keseCorruptData;
  RTSTile* theTile = AddTile(mHeightStep);
  outTile = theTile;
  return theTile->Restore(inMajor, inMinor, inFile, mPlayerSlots);
}

// Rebuilds the visibility words for another number of players: copies what fits of each tile's old
// slice into a new array, points the tiles at it, and then lets it replace the old one. Too large
// a count is refused before anything changes.
ESResult KDMap::SetPlayerSlots(uint32_t inCount) {
  if (inCount > kMaxPlayerSlots) return keseOutOfRange;
  const uint32_t theOldWords = RTSVisibilityWords(mPlayerSlots);
  const uint32_t theNewWords = RTSVisibilityWords(inCount);
  const uint32_t theTiles = mTerrainMesh.GetNumberOfValidTiles();
  std::vector<uint32_t> theWords(static_cast<size_t>(theTiles) * theNewWords, 0);
  // Tiles were added in grid order, so the k-th tile met owns entry k.
  uint32_t k = 0;
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      RTSTile* theTile = GetTile(theColumn, theRow);
      if (theTile == nullptr || !ESVerify(k < theTiles)) continue;
      uint32_t* theNew = theWords.data() + static_cast<size_t>(k) * theNewWords;
      // Copies the smaller of the two slice sizes. Words for added players stay at the 0 they were
      // created with; words of dropped players are left behind.
      if (!mVisibilityWords.empty()) {
        std::copy_n(mVisibilityWords.data() + static_cast<size_t>(k) * theOldWords, std::min(theOldWords, theNewWords),
                    theNew);
      }
      theTile->SetVisibilityWords(theNew);
      ++k;
    }
  }
  // A word shared with a dropped odd player keeps nothing of it.
  if (inCount < mPlayerSlots && (inCount & 1u) != 0) {
    // Two players share a word, 16 bits each. Going from 4 slots to 3 keeps the second word for
    // the third player, so its upper half, which belonged to the fourth, is cleared. Otherwise a
    // later increase would bring the old bits back.
    for (size_t i = 0; i < k; ++i) theWords[i * theNewWords + theNewWords - 1] &= 0x0000FFFFu;
  }
  // Moving the vector hands over its buffer without copying, so the pointers given to the tiles
  // above remain valid. A copy would leave them pointing into theWords, which ends with this
  // method.
  mVisibilityWords = std::move(theWords);
  mPlayerSlots = inCount;
  return keseOK;
}

// Keeps the night name derived from the day name: "Desert" gives "Desert_Night", and an empty name
// gives an empty one. Persist can therefore save the day name alone.
void KDMap::SetTextureSetName(const UWideString& inName) {
  if (inName == mTextureSetName) return;
  mTextureSetName = inName;
  mNightTextureSetName = inName.IsEmpty() ? UWideString() : inName + UWideString("_Night");
}

// An index the table does not know, as a saved map may hold, is replaced by the table's own
// default.
void KDMap::SetDefaultTerrain(int32_t inIndex) { mDefaultTerrain = IsKnownTerrain(inIndex) ? inIndex : DefaultTerrainIndex(); }

void KDMap::SetCliffType(int32_t inIndex) { mCliffType = inIndex; }

// Gives back the old extra terrain's reference, if one was taken, before storing the new index.
// The index is kept even when it is unknown or its textures are not wanted; the flag is set just
// when Acquire was called, so that the later Release matches it.
void KDMap::SetExtraTerrain(int32_t inIndex, bool inLoadTextures) {
  if (mHoldsExtraTextures) Release(mExtraTerrain);
  mHoldsExtraTextures = false;
  mExtraTerrain = inIndex;
  if (inLoadTextures && IsKnownTerrain(inIndex)) {
    Acquire(inIndex);
    mHoldsExtraTextures = true;
  }
}

// A vertex's texture format depends on its neighbours too, so a change to one vertex renews the
// three by three block around it.
void KDMap::ApplyTextureFormatsAround(int32_t inColumn, int32_t inRow) {
  for (int32_t theRow = inRow - 1; theRow <= inRow + 1; ++theRow) {
    for (int32_t theColumn = inColumn - 1; theColumn <= inColumn + 1; ++theColumn) {
      GETextureSet::SetTextureFormat(mTerrainMesh, theColumn, theRow);
    }
  }
}

// Paints one vertex and keeps the texture references in step with its two bytes. The real byte
// changes in each case, the drawn byte only when theDrawn holds. For example, a vertex with 3 in
// both bytes painted with 7 while not drawn ends with 3 drawn and 7 real, one reference each.
// UpdateVertexTerrain settles the difference later.
void KDMap::SetVertexTerrainOne(int32_t inColumn, int32_t inRow, int32_t inIndex, bool inReleaseOld, bool inForce) {
  if (!GetVertexExists(inColumn, inRow)) return;
  const bool theDrawn = inForce || mTerrainMesh.GetViewCount(inColumn, inRow) > 1 || mTerrainMesh.GetLayerSelector() == 1;
  // A byte that cannot hold the index would leave its reference unmatched.
  const int32_t theIndex = inIndex >= 0 && inIndex <= kMaxTerrainIndex ? inIndex : mDefaultTerrain;
  // The new references are taken before the old ones go, so repainting with the same terrain never
  // brings its count to zero in between.
  Acquire(theIndex);
  if (theDrawn) Acquire(theIndex);
  // The old bytes are read here, so this must precede SetTextureSet, which overwrites them.
  // Callers pass false when the bytes hold no references, as on a new map or for unusable bytes in
  // a restored one.
  if (inReleaseOld) {
    Release(mTerrainMesh.GetTerrainByte(inColumn, inRow, 1));
    if (theDrawn) Release(mTerrainMesh.GetTerrainByte(inColumn, inRow, 0));
  }
  mTerrainMesh.SetTextureSet(inColumn, inRow, static_cast<uint8_t>(theIndex), theDrawn);
  ApplyTextureFormatsAround(inColumn, inRow);
}

// Paints the vertex of a tile and, at the map's edge, the outer vertices next to it. If (63, 10)
// is the last valid tile of its row and (63, 11) is valid too, then (64, 10) and (64, 11) are
// painted along with it, while (63, 11) is left to its own tile.
void KDMap::SetVertexTerrain(int32_t inColumn, int32_t inRow, int32_t inIndex, bool inReleaseOld, bool inForce) {
  SetVertexTerrainOne(inColumn, inRow, inIndex, inReleaseOld, inForce);
  // The far corners of the outermost tiles belong to no tile of their own.
  if (mTerrainMesh.GetIsEdgeTile(inColumn, inRow)) {
    const int32_t theOffsets[3][2] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto& theOffset : theOffsets) {
      const int32_t theColumn = inColumn + theOffset[0];
      const int32_t theRow = inRow + theOffset[1];
      if (!mTerrainMesh.GetIsValidTile(theColumn, theRow)) {
        SetVertexTerrainOne(theColumn, theRow, inIndex, inReleaseOld, inForce);
      }
    }
  }
}

// Called as a vertex gains a view. When the drawn and real terrain differ, the drawn byte's
// reference moves over to the real terrain before the mesh is told of the view.
void KDMap::UpdateVertexTerrain(int32_t inColumn, int32_t inRow) {
  if (!GetVertexExists(inColumn, inRow)) return;
  const uint8_t theDrawn = mTerrainMesh.GetTerrainByte(inColumn, inRow, 0);
  const uint8_t theReal = mTerrainMesh.GetTerrainByte(inColumn, inRow, 1);
  if (mTerrainMesh.GetViewCount(inColumn, inRow) < 2 && theDrawn != theReal) {
    // The net effect is one more reference on the real terrain and one less on the drawn one. With
    // 3 drawn and 7 real, 7 goes from one reference to two and 3 loses its one.
    Acquire(theReal);
    Acquire(theReal);
    Release(theReal);
    Release(theDrawn);
  }
  mTerrainMesh.ReferenceVertex(inColumn, inRow, 12345);
}

// Notes in the world's table what a tile's terrain was before its first recorded change, and how
// often each change id has touched it. Two changes with id 5 give one pair (5, 2). Water, shallow
// water and cliff tiles are not recorded, nor are places without a tile.
void KDMap::RecordTerrainChange(int32_t inColumn, int32_t inRow, int32_t inChangeID) {
  const RTSTile* theTile = GetTile(inColumn, inRow);
  if (theTile == nullptr) return;
  const int32_t theType = theTile->GetTerrainType();
  if (theType == kRTSTerrainWater || theType == kRTSTerrainCliff || theType == kRTSTerrainShallowWater) return;
  const auto theKey = std::make_pair(inColumn, inRow);
  const auto theFound = gWorld.mTileTerrainMap.find(theKey);
  if (theFound != gWorld.mTileTerrainMap.end()) {
    auto& theChanges = theFound->second.mChanges;
    const auto thePair = std::find_if(theChanges.begin(), theChanges.end(),
                                      [&](const auto& inPair) { return inPair.first == inChangeID; });
    if (thePair != theChanges.end()) {
      ++thePair->second;
    } else {
      theChanges.emplace_back(inChangeID, 1);
    }
    return;
  }
  KDTileTerrainRecord theRecord;
  // Stored at the first change alone; later ones return above and leave it as it is. Callers must
  // record before they paint, or this would be the new terrain.
  theRecord.mOriginalTerrain = mTerrainMesh.GetTerrainByte(inColumn, inRow);
  theRecord.mChanges.emplace_back(inChangeID, 1);
  gWorld.mTileTerrainMap.emplace(theKey, std::move(theRecord));
}

// Changes one tile and its vertex. inKeepExtra does two things: it stops the extra terrain from
// being recorded, and it forces the drawn byte to change. Terrain with the recorded-change id is
// recorded in either case.
void KDMap::SetTileTerrain(int32_t inColumn, int32_t inRow, int32_t inIndex, bool inKeepExtra, int32_t inChangeID) {
  if (!GetVertexExists(inColumn, inRow)) return;
  const int32_t theID = GetTerrainID(inIndex);
  if ((!inKeepExtra && inIndex == mExtraTerrain) || theID == kRTSTerrainRecordedChange) {
    RecordTerrainChange(inColumn, inRow, inChangeID);
  }
  if (RTSTile* theTile = GetTile(inColumn, inRow)) theTile->SetTerrainType(theID, inColumn, inRow, *this);
  SetVertexTerrain(inColumn, inRow, inIndex, true, inKeepExtra);
}

// The rectangle form of SetTileTerrain, with both ends included. The two rows may come in either
// order, but the columns must ascend, or nothing is painted.
void KDMap::PaintTerrainInRectangle(int32_t inFirstColumn, int32_t inLastColumn, int32_t inTopRow,
                                    int32_t inBottomRow, int32_t inIndex, bool inKeepExtra, int32_t inChangeID) {
  const int32_t theID = GetTerrainID(inIndex);
  const bool theRecord = (!inKeepExtra && inIndex == mExtraTerrain) || theID == kRTSTerrainRecordedChange;
  for (int32_t theRow = std::max(inTopRow, inBottomRow); theRow >= std::min(inTopRow, inBottomRow); --theRow) {
    for (int32_t theColumn = inFirstColumn; theColumn <= inLastColumn; ++theColumn) {
      if (!GetVertexExists(theColumn, theRow)) continue;
      // Recording reads the vertex's present terrain, so it has to come before SetVertexTerrain.
      if (theRecord) RecordTerrainChange(theColumn, theRow, inChangeID);
      SetVertexTerrain(theColumn, theRow, inIndex, true, inKeepExtra);
      if (RTSTile* theTile = GetTile(theColumn, theRow)) theTile->SetTerrainType(theID, theColumn, theRow, *this);
    }
  }
}

// Gives the steep tiles of the rectangle the cliff type and their vertices a cliff texture between
// the entry's first and last index. The right and bottom ends are excluded. Slopes facing one of
// two fixed directions take the first or the last texture; the others take one from a repeating
// table.
void KDMap::PaintCliffs(const GERectangle& inRectangle, bool inForce) {
  const KDCliffTerrainEntry* theCliff =
      mCliffType >= 0 && static_cast<uint32_t>(mCliffType) < KDCliffTerrainTable::GetCount()
          ? KDCliffTerrainTable::Get(mCliffType)
          : nullptr;
  if (!ESVerify(theCliff != nullptr)) return;
  const int32_t theFirst = theCliff->mValues[0];
  const int32_t theLast = theCliff->mValues[1];
  // The same pattern on every machine and every time.
  URandomIntegers theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 1);
  int32_t theTable[kCliffTableSide * kCliffTableSide];
  for (int32_t& theEntry : theTable) theEntry = theRandom.Generate(theFirst, theLast);
  const float theRoot2 = std::sqrt(2.0f);
  const GEVector theFacingFirst(0.0f, -1.0f / theRoot2, 1.0f / theRoot2);
  const GEVector theFacingLast(1.0f / theRoot2, 0.0f, 1.0f / theRoot2);
  for (int32_t theRow = inRectangle.mTop; theRow < inRectangle.mBottom; ++theRow) {
    for (int32_t theColumn = inRectangle.mLeft; theColumn < inRectangle.mRight; ++theColumn) {
      if (!GetVertexExists(theColumn, theRow) || !IsTileSteep(theColumn, theRow)) continue;
      if (RTSTile* theTile = GetTile(theColumn, theRow)) theTile->SetTerrainType(kRTSTerrainCliff, theColumn, theRow, *this);
      const GEVector theNormal = mTerrainMesh.GetNormal(theColumn, theRow);
      // The pattern repeats after 32 tiles each way: (33, 2) and (1, 2) both use entry 1 * 32 + 2
      // = 34. Coordinates must not be negative, as % would then give a negative entry;
      // UpdateTileModels clamps them to 0.
      int32_t theIndex = theTable[(theColumn % kCliffTableSide) * kCliffTableSide + (theRow % kCliffTableSide)];
      // For unit vectors the dot product is the cosine of the angle between them, so the tolerance
      // of 0.075 asks for a cosine above 0.925, about 22 degrees. The two directions are 60
      // degrees apart, so one normal cannot match both.
      if (1.0f - UMVec3Dot(theNormal, theFacingFirst) < kCliffFacingTolerance) {
        theIndex = theFirst;
      } else if (1.0f - UMVec3Dot(theNormal, theFacingLast) < kCliffFacingTolerance) {
        theIndex = theLast;
      }
      // Unless forced, a vertex that already has cliff terrain keeps its texture. Its tile has
      // still been given the cliff type above.
      if (!inForce && GetTerrainID(mTerrainMesh.GetTerrainByte(theColumn, theRow)) == kRTSTerrainCliff) continue;
      SetVertexTerrain(theColumn, theRow, theIndex, true, false);
    }
  }
}

// The counterpart of PaintCliffs: places no longer steep go back to the default terrain. A tile of
// another type is left alone, while a vertex without a tile is reset whatever it holds.
void KDMap::ClearCliffs(const GERectangle& inRectangle) {
  const int32_t theID = GetTerrainID(mDefaultTerrain);
  for (int32_t theRow = inRectangle.mTop; theRow < inRectangle.mBottom; ++theRow) {
    for (int32_t theColumn = inRectangle.mLeft; theColumn < inRectangle.mRight; ++theColumn) {
      if (!GetVertexExists(theColumn, theRow) || IsTileSteep(theColumn, theRow)) continue;
      RTSTile* theTile = GetTile(theColumn, theRow);
      if (theTile != nullptr && theTile->GetTerrainType() != kRTSTerrainCliff) continue;
      if (theTile != nullptr) theTile->SetTerrainType(theID, theColumn, theRow, *this);
      SetVertexTerrain(theColumn, theRow, mDefaultTerrain, true, true);
    }
  }
}

// Turns cliff tiles in the range back to the default type, without touching the vertices'
// textures. Cliff tiles of negative elevation keep their type. The ends are excluded, and the
// range is clamped to the map.
void KDMap::RefreshTerrainAfterHeightChange(int32_t inFirstColumn, int32_t inColumnEnd, int32_t inFirstRow,
                                             int32_t inRowEnd) {
  const int32_t theID = GetTerrainID(mDefaultTerrain);
  for (int32_t theRow = std::max(inFirstRow, 0); theRow < std::min(inRowEnd, mTilesPerSide); ++theRow) {
    for (int32_t theColumn = std::max(inFirstColumn, 0); theColumn < std::min(inColumnEnd, mTilesPerSide); ++theColumn) {
      RTSTile* theTile = GetTile(theColumn, theRow);
      if (theTile == nullptr || theTile->GetTerrainType() != kRTSTerrainCliff || theTile->GetElevation() < 0.0f) continue;
      theTile->SetTerrainType(theID, theColumn, theRow, *this);
    }
  }
}

// Brings cliffs in line with the slopes of a range, clamped to the map: ClearCliffs handles what
// is not steep, then PaintCliffs what is. Without a valid cliff type the clearing still happens,
// and the return spares PaintCliffs its failed check.
void KDMap::UpdateTileModels(int32_t inFirstColumn, int32_t inColumnEnd, int32_t inFirstRow, int32_t inRowEnd,
                             bool inForce) {
  const GERectangle theArea{std::max(inFirstColumn, 0), std::max(inFirstRow, 0), std::min(inColumnEnd, mTilesPerSide),
                            std::min(inRowEnd, mTilesPerSide)};
  if (theArea.mLeft >= theArea.mRight || theArea.mTop >= theArea.mBottom) return;
  ClearCliffs(theArea);
  if (mCliffType < 0 || static_cast<uint32_t>(mCliffType) >= KDCliffTerrainTable::GetCount() ||
      KDCliffTerrainTable::Get(mCliffType) == nullptr) {
    return;
  }
  PaintCliffs(theArea, inForce);
}

// A vertex is a corner of up to four tiles, those at its own column and row and at one less of
// each. Each takes its type from the vertex at its own coordinates. In the editor this is skipped
// while mRefreshTiles is off, except during a reload.
void KDMap::RefreshTileRange(int32_t inColumn, int32_t inRow) {
  if (!mRefreshTiles && gWorld.mEditorGame && !gWorld.mReloading) return;
  for (int32_t theRow = inRow - 1; theRow <= inRow; ++theRow) {
    for (int32_t theColumn = inColumn - 1; theColumn <= inColumn; ++theColumn) {
      if (RTSTile* theTile = GetTile(theColumn, theRow)) {
        theTile->SetTerrainType(GetTerrainID(mTerrainMesh.GetTerrainByte(theColumn, theRow)), theColumn, theRow, *this);
      }
    }
  }
}

// Sums one window of up to 64 by 64 tiles and moves on to the next, spreading the whole map over
// several calls. The sum wraps as unsigned arithmetic does. Each call advances the position, so
// machines that compare sums must call it equally often.
uint32_t KDMap::ComputeChecksumWindow() {
  const int32_t n = mTilesPerSide;
  if (n <= 0) return 0;
  const int32_t theColumn0 = static_cast<int32_t>(mChecksumPosition % static_cast<uint32_t>(n));
  const int32_t theRow0 = static_cast<int32_t>(mChecksumPosition / static_cast<uint32_t>(n));
  uint32_t theSum = 0;
  for (int32_t theRow = theRow0; theRow < std::min(theRow0 + kChecksumWindow, n); ++theRow) {
    for (int32_t theColumn = theColumn0; theColumn < std::min(theColumn0 + kChecksumWindow, n); ++theColumn) {
      const RTSTile* theTile = GetTile(theColumn, theRow);
      if (theTile == nullptr) continue;
      theSum += theTile->GetChecksumValue(mPlayerSlots);
      for (int32_t theCorner = 0; theCorner < 4; ++theCorner) {
        // Bit 0 of the corner number steps the column and bit 1 the row, so 0 to 3 visit the four
        // corners of the tile.
        const float theHeight = GetVertexHeight(theColumn + (theCorner & 1), theRow + (theCorner >> 1));
        // Heights count in thousandths, so 2.5 adds 2500. The absolute value comes first because
        // converting a negative float to an unsigned integer is undefined.
        theSum += static_cast<uint32_t>(std::floor(std::fabs(theHeight * 1000.0f)));
      }
    }
  }
  // With 100 tiles a side the position runs 0, 64, 6400, 6464 and back to 0. After column 64 the
  // row is finished and the next one starts at (0 + 64) * 100; after row 64 the next would be
  // 12800, beyond the 10000 tiles, so it wraps.
  if (theColumn0 + kChecksumWindow < n) {
    mChecksumPosition += kChecksumWindow;
  } else {
    const uint64_t theNext = static_cast<uint64_t>(theRow0 + kChecksumWindow) * static_cast<uint64_t>(n);
    mChecksumPosition = theNext >= static_cast<uint64_t>(n) * static_cast<uint64_t>(n) ? 0 : static_cast<uint32_t>(theNext);
  }
  return theSum;
}

// Writes the tiles in row order. The first failed write ends both loops and is the result
// returned.
ESResult KDMap::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP: ************************************************* MAP "
                                              "*********************************\n\n");
  for (int32_t theRow = 0; theRow < mTilesPerSide && theResult == keseOK; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide && theResult == keseOK; ++theColumn) {
      const RTSTile* theTile = GetTile(theColumn, theRow);
      if (theTile == nullptr) continue;
      theResult = RTSDumpPrintf(outFile, "Tile X(%d), Y(%d)\n", theColumn, theRow);
      if (theResult == keseOK) theResult = theTile->DumpOOSInformation(outFile, mPlayerSlots);
      if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, "\n");
    }
  }
  return theResult;
}

void KDMap::GetChecksum(ESChecksum& /*ioChecksum*/) {
  // The rolling window (ComputeChecksumWindow) is the map's part of the check.
}

ESResult KDMap::RepairPointers(uint32_t /*inMajor*/, uint32_t /*inMinor*/) { return keseOK; }

// Writes the base part and then the map's own fields in the order Restore reads them. After the
// first failure theWrite does nothing more, so that error is the one returned.
ESResult KDMap::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  ESResult theResult = RTSMap::Persist(inMajor, inMinor, outFile);
  const auto theWrite = [&](const auto& inValue) {
    if (theResult == keseOK) theResult = outFile.Write(inValue);
  };
  theWrite(mDefaultTerrain);
  theWrite(mMapFlags);
  theWrite(mCliffType);
  // Restore reads this place into a value it does not use; both sides must keep it, or the later
  // fields would shift.
  theWrite(uint32_t{0});
  theWrite(mSecondValue);
  theWrite(mExtraTerrain);
  if (theResult == keseOK) theResult = mTextureSetName.Save(outFile);
  theWrite(mNightBlend);
  if (HoldsChecksumPosition(inMajor, inMinor)) theWrite(mChecksumPosition);
  return theResult;
}

ESResult KDMap::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // The references are found through the vertex bytes, so they must be given back before the base
  // class loads new ones over them.
  ReleaseAllTextures();
  // A damaged base part (size, tiles or mesh) fails the whole map.
  ESResult theResult = RTSMap::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  int32_t theDefault = 0;
  theResult = inFile.Read(theDefault);
  if (theResult != keseOK) return theResult;
  // Set before the loop below, which falls back on this terrain for vertices whose saved byte
  // names no known one.
  SetDefaultTerrain(theDefault);

  const int32_t theDefaultID = GetTerrainID(mDefaultTerrain);
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      RTSTile* theTile = GetTile(theColumn, theRow);
      const int32_t theReal = mTerrainMesh.GetTerrainByte(theColumn, theRow, 1);
      if (IsKnownTerrain(theReal)) {
        if (theTile != nullptr) theTile->SetTerrainType(GetTerrainID(theReal), theColumn, theRow, *this);
        // The loaded bytes came without references, so one is taken for each of the two. An
        // unknown drawn byte takes none, because Acquire ignores it.
        Acquire(theReal);
        Acquire(mTerrainMesh.GetTerrainByte(theColumn, theRow, 0));
      } else {
        // Whatever the bytes held took no reference: overwrite both.
        SetVertexTerrainOne(theColumn, theRow, mDefaultTerrain, false, true);
        if (theTile != nullptr) theTile->SetTerrainType(theDefaultID, theColumn, theRow, *this);
      }
    }
  }
  // A separate pass, since a format depends on neighbouring vertices and these must all have their
  // final bytes first.
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      GETextureSet::SetTextureFormat(mTerrainMesh, theColumn, theRow);
    }
  }

  uint32_t theReserved = 0;
  int32_t theExtra = 0;
  UWideString theName;
  theResult = inFile.Read(mMapFlags);
  if (theResult == keseOK) theResult = inFile.Read(mCliffType);
  if (theResult == keseOK) theResult = inFile.Read(theReserved);
  if (theResult == keseOK) theResult = inFile.Read(mSecondValue);
  // Read into a local so that SetExtraTerrain below can still release the old index and take the
  // new one's reference.
  if (theResult == keseOK) theResult = inFile.Read(theExtra);
  if (theResult == keseOK) theResult = theName.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mNightBlend);
  uint32_t thePosition = 0;
  if (theResult == keseOK && HoldsChecksumPosition(inMajor, inMinor)) theResult = inFile.Read(thePosition);
  if (theResult != keseOK) return theResult;
  // An older file starts at the first window; a position off the grid too.
  const uint64_t theTiles = static_cast<uint64_t>(mTilesPerSide) * static_cast<uint64_t>(std::max(mTilesPerSide, 0));
  mChecksumPosition = thePosition < theTiles ? thePosition : 0;
  mTextureSetName.Clear();
  mNightTextureSetName.Clear();
  SetTextureSetName(theName);
  // The value has been read from the old file all the same, because the fields after it depend on
  // the file position.
  if (IsAtMost27(inMajor, inMinor)) mNightBlend = 0.0f;
  if (mCliffType < 0 || static_cast<uint32_t>(mCliffType) >= KDCliffTerrainTable::GetCount() ||
      KDCliffTerrainTable::Get(mCliffType) == nullptr) {
    mCliffType = std::max(KDCliffTerrainTable::GetFirstIndex(), 0);
  }
  SetExtraTerrain(theExtra, true);
  MakeRegionTables();
  return keseOK;
}

// Returns the mesh view for one screen of a rasterizer, making it at the first request. The map
// keeps a reference of its own and adds one for the caller, who must give it back. An index beyond
// the rasterizer's screens gives null. The lock covers both the lookup and the making, so two
// threads cannot make the same view twice.
GEMeshInterface* KDMap::GetOrCreateRasterizerResource(GERasterizer* inRasterizer, uint32_t inIndex) const {
  std::lock_guard<std::mutex> theGuard(mRasterizerResourceLock);
  auto theFound = mRasterizerResources.find(inRasterizer);
  if (theFound == mRasterizerResources.end()) {
    // A slot per screen; a rasterizer-less view (the headless drawing) has one.
    const uint32_t theScreens = inRasterizer != nullptr ? std::max<uint32_t>(inRasterizer->GetScreenCount(), 1) : 1;
    theFound = mRasterizerResources.emplace(inRasterizer, std::vector<GEMeshInterface*>(theScreens, nullptr)).first;
  }
  std::vector<GEMeshInterface*>& theViews = theFound->second;
  if (inIndex >= theViews.size()) return nullptr;
  if (theViews[inIndex] == nullptr) {
    // The map keeps the maker's reference; no water plane is tested.
    theViews[inIndex] = GEMeshInterface::CreateInterface(GetTerrainMesh(), -std::numeric_limits<float>::max());
  }
  theViews[inIndex]->Reference();
  return theViews[inIndex];
}

// Gives back the map's own references alone; a view that a caller still holds lives on until that
// reference goes too. A later request makes new views.
void KDMap::ReleaseRasterizerResources() {
  std::lock_guard<std::mutex> theGuard(mRasterizerResourceLock);
  for (auto& theEntry : mRasterizerResources) {
    for (GEMeshInterface* const theView : theEntry.second) {
      if (theView != nullptr) theView->Dereference();
    }
  }
  mRasterizerResources.clear();
}
