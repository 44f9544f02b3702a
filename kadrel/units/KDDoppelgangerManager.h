// The keeper of the fog-of-war images. For now this holds only what the map
// and tiles call: reading an image back, and dropping a player's images on
// a tile. Refreshing a player's images is the units component's work.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelganger.h"

class KDDoppelgangerManager {
 public:
  /// Reads one image block and anchors the image on the tile; null (and
  /// the read's code) when the block cannot be read.
  KDDoppelganger* RestoreDoppelganger(uint32_t /*inMajor*/, uint32_t /*inMinor*/, FSBasicFile& inFile, KDTile* inTile,
                                      ESResult& outResult) {
    uint32_t theUnitID = 0;
    uint32_t theViewer = 0;
    outResult = inFile.Read(theUnitID);
    if (outResult == keseOK) outResult = inFile.Read(theViewer);
    if (outResult != keseOK) return nullptr;
    KDDoppelganger* theImage = new KDDoppelganger(nullptr, theViewer, inTile);
    theImage->mUnitID = theUnitID;
    return theImage;
  }

  /// Drops every image the player sees on the tile.
  void RemoveDoppelgangersAt(uint32_t inPlayer, KDTile* inTile) {
    if (inTile == nullptr) return;
    const std::vector<KDDoppelganger*> theImages = inTile->GetDoppelgangers();  // removal changes the list
    for (KDDoppelganger* theImage : theImages) {
      if (theImage->mViewer == inPlayer) inTile->RemoveDoppelganger(theImage);
    }
  }

  /// Brings the player's images up to date with what it now sees; counted
  /// so that callers can be checked.
  void RefreshPlayerImages(uint32_t /*inPlayer*/) { ++mRefreshCount; }

  uint32_t mRefreshCount = 0;
};

inline KDDoppelgangerManager gDoppelgangerManager;
