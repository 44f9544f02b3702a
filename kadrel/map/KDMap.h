// The game's map: terrain painting with texture reference counts, cliffs,
// the per-player visibility operations, picking and slopes, the rolling
// checksum window, the out-of-sync dump and the map's saved body.
#pragma once

#include <string>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/fs/FSPersistent.h"
#include "engine/ge/GETextureSet.h"
#include "engine/u/URandom.h"
#include "engine/u/UWideString.h"
#include "engine/um/UMTypes.h"
#include "kadrel/map/KDTile.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSRegionTable.h"

class GEViewport;
class KDComplexUnit;
class KDEffect;
class KDPlayer;
class KDTerrainEntry;

/// The height difference that still counts as level (1 / sqrt(6)).
inline constexpr float kkdMapHeightStep = 0.40824827f;
/// The map's tag in the saved game.
inline constexpr uint32_t kkdMapTag = 4;

/// The line under a screen point, from the front to the rear clipping plane.
bool KDGetPickLine(const GEViewport& inViewport, const GE2DPoint& inScreenPoint, GELine& outLine);

class GEMeshInterface;
class GERasterizer;

class KDMap : public RTSMap, public FSPersistent {
 public:
  /// An empty map, to be restored from a file.
  KDMap();
  /// A map of the size, every vertex of the default terrain.
  KDMap(int32_t inWidth, int32_t inHeight, uint32_t inPlayerSlots, int32_t inDefaultTerrain);
  ~KDMap() override;

  // Persistence (one override serves both bases).
  void GetChecksum(ESChecksum& ioChecksum) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  FSPersistent* CreateInstance() const override { return new KDMap(); }

  // RTSMap.
  void RefreshTileRange(int32_t inColumn, int32_t inRow) override;
  RTSTile* AddTile(float inElevation) override;
  ESResult CreateTiles(uint32_t inCount) override;
  void RepositionUnit(RTSUnit* inUnit) override;
  ESResult AddTileWithValues(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile, RTSTile*& outTile) override;
  virtual ESResult DumpOOSInformation(FSBasicFile& outFile) const;

  KDTile* GetKDTile(int32_t inColumn, int32_t inRow) const { return static_cast<KDTile*>(GetTile(inColumn, inRow)); }

  /// The terrain view of the rasterizer's screen inIndex, made on its first
  /// use (the rasterizer's list has a slot per screen); one reference for
  /// the caller, who releases it. Null for an index past the screens. Any
  /// thread: the graphics thread draws with the views the map keeps.
  GEMeshInterface* GetOrCreateRasterizerResource(GERasterizer* inRasterizer, uint32_t inIndex) const;
  /// Lets the map's own references to its views go.
  void ReleaseRasterizerResources();

  /// Gives every tile visibility words for inCount players, keeping the
  /// counts of the players both sizes have.
  ESResult SetPlayerSlots(uint32_t inCount);

  /// The texture-set name is the map's first environment (a name in the
  /// data's environments folder), its night variant the second, and the
  /// night blend how far the look goes from the first toward the second.
  void SetTextureSetName(const UWideString& inName);
  /// The environment of slot 1 or 2, UTF-8 (empty: none).
  std::string GetEnvironmentName(uint32_t inSlot) const {
    return (inSlot == 1 ? mTextureSetName : mNightTextureSetName).ToUTF8();
  }
  const UWideString& GetTextureSetName() const { return mTextureSetName; }
  const UWideString& GetNightTextureSetName() const { return mNightTextureSetName; }
  void SetDefaultTerrain(int32_t inIndex);
  int32_t GetDefaultTerrain() const { return mDefaultTerrain; }
  void SetCliffType(int32_t inIndex);
  int32_t GetCliffType() const { return mCliffType; }
  void SetExtraTerrain(int32_t inIndex, bool inLoadTextures);
  int32_t GetExtraTerrain() const { return mExtraTerrain; }
  uint32_t GetMapFlags() const { return mMapFlags; }
  void SetMapFlags(uint32_t inFlags) { mMapFlags = inFlags; }
  uint32_t GetSecondValue() const { return mSecondValue; }
  void SetSecondValue(uint32_t inValue) { mSecondValue = inValue; }
  float GetNightBlend() const { return mNightBlend; }
  void SetNightBlend(float inBlend) { mNightBlend = inBlend; }
  void SetRefreshTiles(bool inRefresh) { mRefreshTiles = inRefresh; }

  // Terrain.
  void SetTileTerrain(int32_t inColumn, int32_t inRow, int32_t inIndex, bool inKeepExtra, int32_t inChangeID);
  void PaintTerrainInRectangle(int32_t inFirstColumn, int32_t inLastColumn, int32_t inTopRow, int32_t inBottomRow,
                               int32_t inIndex, bool inKeepExtra, int32_t inChangeID);
  /// Paints the steep tiles of columns c0..c1-1, rows r0..r1-1 as cliffs.
  void PaintCliffs(const GERectangle& inRectangle, bool inForce);
  void ClearCliffs(const GERectangle& inRectangle);
  /// After heights changed: the steep tiles of columns c0..c1-1, rows
  /// r0..r1-1 become cliffs of the map's cliff type and level ones lose their
  /// cliffs (out-of-grid parts skipped; nothing without a cliff type).
  /// inForce repaints cliffs already there.
  /// Tiles of columns c0..c1-1, rows r0..r1-1 left as cliffs above water
  /// after a height change get the default terrain back.
  void RefreshTerrainAfterHeightChange(int32_t inFirstColumn, int32_t inColumnEnd, int32_t inFirstRow, int32_t inRowEnd);
  void UpdateTileModels(int32_t inFirstColumn, int32_t inColumnEnd, int32_t inFirstRow, int32_t inRowEnd, bool inForce);
  void RecordTerrainChange(int32_t inColumn, int32_t inRow, int32_t inChangeID);
  void SetVertexTerrain(int32_t inColumn, int32_t inRow, int32_t inIndex, bool inReleaseOld, bool inForce);
  void UpdateVertexTerrain(int32_t inColumn, int32_t inRow);
  /// Whether an index names an entry of the terrain table with a slot.
  static bool IsKnownTerrain(int32_t inIndex);
  /// The terrain index towns paint their roads with: the first known entry
  /// of the terrain table of the road type (2); -1 when there is none.
  static int32_t GetRoadTerrain();

  // Vision of players.
  void AddVisionInCircle(KDPlayer* inPlayer, float inX, float inY, float inRadius, bool inIncludeAllies,
                         bool inUnderwaterOnly);
  void RemoveVisionInCircle(KDPlayer* inPlayer, float inX, float inY, float inRadius, bool inIncludeAllies,
                            bool inUnderwaterOnly);
  /// After a load: the player's tiles keep only whether they were explored
  /// (every unit adds its sight again); with inMarkVertices a shown vertex
  /// of such a tile likewise, an unshown one stays unshown.
  void RestoreVisibilityForPlayer(KDPlayer* inPlayer, bool inMarkVertices);
  void SetMapRevealedForPlayer(KDPlayer* inPlayer, bool inMarkVertices, bool inThroughVision);
  void BlackOutExploredTiles(KDPlayer* inPlayer, bool inMarkVertices);
  /// Every tile the player explored but does not see is forgotten again.
  void HideMapForPlayer(KDPlayer* inPlayer);
  void ForgetExploredTiles();

  // Picking.
  KDTile* GetTileAtScreenPoint(const GEViewport& inViewport, const GE2DPoint& inScreenPoint, GE3DPoint& outPoint) const;
  KDTile* GetTileCoordsAtScreenPoint(const GEViewport& inViewport, const GE2DPoint& inScreenPoint,
                                     int32_t& outColumn, int32_t& outRow) const;
  KDTile* GetTileAtScreenPointFlat(const GEViewport& inViewport, const GE2DPoint& inScreenPoint, int32_t& outColumn,
                                   int32_t& outRow) const;
  bool GetTileLocation(int32_t inColumn, int32_t inRow, GE3DPoint& outPoint) const;

  /// Slope of the ground along the object's y axis (pitch) or x axis (roll),
  /// radians, from the ground inDistance ahead and behind.
  float GetTerrainPitch(const UMMatrix& inTransformation, float inDistance) const;
  float GetTerrainRoll(const UMMatrix& inTransformation, float inDistance) const;

  /// The sum over the next 64 x 64 window of tiles; advances the window.
  uint32_t ComputeChecksumWindow();
  uint32_t GetChecksumPosition() const { return mChecksumPosition; }

  RTSRegionTable<KDComplexUnit>* GetComplexUnitTable() const { return mComplexUnitTable.get(); }
  RTSRegionTable<KDEffect>* GetEffectsTable() const { return mEffectsTable.get(); }

 private:
  // Presentation: the terrain views of each rasterizer, one per screen.
  mutable std::mutex mRasterizerResourceLock;
  mutable std::map<const GERasterizer*, std::vector<GEMeshInterface*>> mRasterizerResources;

  void Reset();
  void MakeRegionTables();
  void ReleaseAllTextures();
  void ReleaseTileStore();
  /// Adds or removes one viewer of every tile in the circle.
  void ChangeVisionInCircle(KDPlayer* inPlayer, float inX, float inY, float inRadius, bool inIncludeAllies,
                            bool inUnderwaterOnly, bool inAdd);
  float GetTerrainSlope(const UMMatrix& inTransformation, float inDistance, int inAxis, bool inIgnoreTiny) const;
  void SetVertexTerrainOne(int32_t inColumn, int32_t inRow, int32_t inIndex, bool inReleaseOld, bool inForce);
  int32_t GetTerrainID(int32_t inIndex) const;
  void ApplyTextureFormatsAround(int32_t inColumn, int32_t inRow);

  // Saved with the game: no; reseeded on every reset.
  URandom mRandom;
  // Saved.
  UWideString mTextureSetName;
  // Derived from the name.
  UWideString mNightTextureSetName;
  // Derived: made afresh whenever the map is created or restored.
  std::unique_ptr<RTSRegionTable<KDComplexUnit>> mComplexUnitTable;
  std::unique_ptr<RTSRegionTable<KDEffect>> mEffectsTable;
  // The tile store and the visibility words of every tile.
  std::unique_ptr<KDTile[]> mTileStore;
  std::vector<uint32_t> mVisibilityWords;
  uint32_t mNextTileIndex = 0;
  uint32_t mTileCapacity = 0;
  // One texture set per terrain index, registered with the mesh in order.
  std::vector<std::unique_ptr<GETextureSet>> mTextureSets;
  // Saved.
  uint32_t mMapFlags = 0;
  int32_t mDefaultTerrain = 0;
  uint32_t mSecondValue = 0;
  int32_t mExtraTerrain = 0;
  bool mHoldsExtraTextures = false;
  float mNightBlend = 0.0f;
  int32_t mCliffType = 0;
  /// Saved from 2.34: where the next checksum window starts (column +
  /// row x side), so that a loaded game checks the windows the game that
  /// saved it would have.
  uint32_t mChecksumPosition = 0;
  bool mRefreshTiles = true;
};
