// The game's tile: the lower tile with pooled unit-list nodes, the
// fog-of-war images anchored on it, the water classification of its
// terrain, and its own save, checksum and dump.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UMemoryPool.h"
#include "rts/map/RTSTile.h"

class KDDoppelganger;

/// A pooled unit-list node; it holds a reference on its unit.
struct KDTUnitList : RTSTUnitList {
  KDTUnitList() = default;
  ~KDTUnitList() override;
  /// Drops the unit reference and clears the node for reuse.
  void Clear();
};

/// Nodes of every tile's unit list. Start-up sizes it to blocks of 512
/// nodes, at most 150 blocks, one made at once (KDConfigureTileUnitListPool).
UMemoryPool<KDTUnitList>& KDGetTileUnitListPool();
void KDConfigureTileUnitListPool();

class KDTile : public RTSTile {
 public:
  explicit KDTile(float inElevation = 0.0f) : RTSTile(inElevation) {}
  ~KDTile() override;

  /// Adds the shown units' ids to the lower tile's sum.
  uint32_t GetChecksumValue(uint32_t inPlayerSlots) const override;
  /// The lower fields, then the images; the images are restored through the
  /// doppelganger manager, and a failed read of their count fails.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile, uint32_t inPlayerSlots) override;
  ESResult DumpOOSInformation(FSBasicFile& outFile, uint32_t inPlayerSlots) const override;
  ESResult Save(FSBasicFile& outFile, uint32_t inPlayerSlots) const override;
  /// Under water a tile is water below -0.75 step, shallow water when fewer
  /// than three corners are at or above 0, else it keeps the type.
  void SetTerrainType(int32_t inType, int32_t inColumn, int32_t inRow, const RTSMap& inMap) override;
  RTSTUnitList* CreateUnitListNode(RTSUnit* inUnit, RTSTUnitList* inNext) override;
  void ReleaseUnitListNode(RTSTUnitList* inNode) override;

  /// Takes a reference on the image and appends it.
  void AddDoppelganger(KDDoppelganger* inImage);
  /// Removes the image and drops the reference taken for it.
  void RemoveDoppelganger(KDDoppelganger* inImage);
  const std::vector<KDDoppelganger*>& GetDoppelgangers() const { return mDoppelgangers; }

 private:
  // Saved (the images anchored here), checksummed, dumped.
  std::vector<KDDoppelganger*> mDoppelgangers;
};
