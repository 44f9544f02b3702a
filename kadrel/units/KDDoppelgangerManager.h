// The keeper of the fog-of-war images: makes them from its two pools,
// leaves them on the tiles a player stops seeing, finds them, removes them
// when the player sees a tile again, reads them back with the tiles and
// repairs them after loading. Simulation thread, under the world lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/UMemoryPool.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelganger.h"

class FSBasicFile;
class KDPlayer;
class KDTile;
class KDUnit;

class KDDoppelgangerManager {
 public:
  KDDoppelgangerManager();

  /// Start-up: sizes the pools (simple 512 per block, at most 300 blocks;
  /// complex 256 per block, at most 200), one block made at once.
  void InitializePools();
  /// Shutdown: gives back the pools' blocks when no image is taken.
  bool ReleasePools();

  /// A new image from the matching pool with one reference (the maker's).
  KDDoppelganger* CreateImage(bool inComplex);
  /// Reads one image (its complex flag byte and record) and lists it for
  /// repair after loading; null and the error when it cannot be read.
  KDDoppelganger* ReadImage(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile, ESResult& outResult);
  /// Repairs every image read since the last call (game start and load).
  void RepairReadImages(uint32_t inMajor, uint32_t inMinor);
  /// Drops one reference; the last one sends the image back to its pool.
  void ReleaseImage(KDDoppelganger* inImage);

  bool HasImageOf(const KDTile* inTile, const KDUnit* inUnit, uint32_t inPlayer) const;
  bool HasImageOfUnit(const KDTile* inTile, const KDUnit* inUnit) const;
  KDDoppelganger* FindImage(const KDTile* inTile, const KDUnit* inUnit, uint32_t inPlayer) const;
  /// Puts the image on the footprint tiles of its unit's class from (x, y).
  void AddImageToTiles(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inAttached);
  void RemoveImageFromTiles(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inAttached);
  /// Images of the units on a tile that the viewer has stopped seeing.
  void LeaveImagesOnTile(KDTile* inTile, KDPlayer* inViewer);
  /// An image of the unit for its own owner when the owner cannot see it.
  void LeaveImageForOwner(KDUnit* inUnit);
  /// Removes the viewer's images on the tile at (x, y), seen again.
  void RemoveDoppelgangersAt(KDTile* inTile, int32_t inX, int32_t inY, KDPlayer* inViewer);
  void RemoveAllImagesOnTile(KDTile* inTile, int32_t inX, int32_t inY);
  /// Map-wide: the images the player views or of units the player owns.
  void RemovePlayerImages(KDPlayer* inPlayer);
  /// Whether every footprint tile of the unit (and its parts) is out of the
  /// viewer's sight; computer players keep no images.
  bool IsFootprintOutOfSight(KDUnit* inUnit, KDPlayer* inViewer) const;
  /// Whether a new image of the unit is a complex one.
  static bool IsComplexImageOf(const KDUnit* inUnit);

  /// Taken images of each pool (for the leak checks and the benchmark).
  uint32_t GetSimpleInUse() const { return mSimplePool.GetInUseCount(); }
  uint32_t GetComplexInUse() const { return mComplexPool.GetInUseCount(); }
  /// The editor's global display: while it is on, no image is left.
  bool mEditorDisplayAll = false;

 private:
  friend class KDDoppelganger;
  friend class KDComplexDoppelganger;
  void ReturnImage(KDDoppelganger* inImage);
  /// Takes the image off its tiles and drops the maker's reference.
  void DropImage(KDDoppelganger* inImage, KDTile* inTile, int32_t inX, int32_t inY);
  void RemoveImagesWhere(KDTile* inTile, int32_t inX, int32_t inY, KDPlayer* inViewer, bool inAllViewers);

  UMemoryPool<KDDoppelganger> mSimplePool;
  UMemoryPool<KDComplexDoppelganger> mComplexPool;
  /// Images read from a saved game, repaired once the units exist.
  std::vector<KDDoppelganger*> mReadImages;
};

extern KDDoppelgangerManager gDoppelgangerManager;
