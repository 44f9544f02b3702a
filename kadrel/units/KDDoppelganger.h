// A fog-of-war image: what a player last saw of another player's unit,
// anchored on the tile where it was seen. For now this holds only what the
// tiles and the map use; the images' own drawing and refresh belong to the
// units component.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/UReferenceCounter.h"
#include "rts/units/RTSUnit.h"

class KDTile;

class KDDoppelganger : public UReferenceCounter {
 public:
  KDDoppelganger(RTSUnit* inUnit, uint32_t inViewer, KDTile* inAnchor)
      : mUnit(inUnit), mViewer(inViewer), mTile(inAnchor) {}

  /// Drops one reference; the last one deletes the image.
  void Release() { Dereference(); }
  uint32_t GetUnitID() const { return mUnit != nullptr ? mUnit->mUnitID : mUnitID; }
  bool IsUnitValid() const { return mUnit != nullptr && mUnit->mIsValid; }

  /// The image's block: the shown unit's id and the viewing player.
  ESResult Save(FSBasicFile& outFile) const {
    ESResult theResult = outFile.Write(GetUnitID());
    if (theResult == keseOK) theResult = outFile.Write(mViewer);
    return theResult;
  }

  RTSUnit* mUnit;       ///< the unit shown; not owned
  uint32_t mUnitID = 0; ///< kept when restored, until the unit is found again
  uint32_t mViewer;     ///< the player who sees the image
  KDTile* mTile;        ///< the anchor tile of a multi-tile image, or null
};
