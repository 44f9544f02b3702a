// The fog-of-war image manager: pools, the images left on tiles a player
// stops seeing, their removal when a tile is seen again, and reading them
// back from a saved game.
#include "kadrel/units/KDDoppelgangerManager.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

KDDoppelgangerManager gDoppelgangerManager;

namespace {
/// The fog-image kind of classes that leave images (the animal value of a
/// class that is no animal).
constexpr int32_t kImageKindRemembered = 1000;
/// First flag word: bit 0 (seen by everyone), bit 30 (never hidden in fog),
/// bit 31 (its owner keeps images of it).
constexpr uint32_t kImageFlagSeenByAll = 0;
constexpr uint32_t kImageFlagAlwaysShown = 30;
constexpr uint32_t kImageFlagOwnerImage = 31;
/// Second flag word, bit 21: a footprint-2 class seen again only through
/// its centre tile.
constexpr uint32_t kImageFlagCentreTile = 32 + 21;
/// Fourth flag word, bit 25: a large class drawn as a simple image.
constexpr uint32_t kImageFlagSimpleLarge = 96 + 25;
/// Class kinds whose images are left whatever their state.
constexpr int32_t kLeaveKindAmbient = 0;
constexpr int32_t kLeaveKindResource = 1;

// Null when the world has no map or its map is not a KDMap, which is why callers test the result
// before using it.
KDMap* ImageMap() { return dynamic_cast<KDMap*>(gWorld.mMap); }

/// The local player's images are dots on the minimap: one placed or taken
/// away is shown there too (nothing while the world is being cleared).
void ShowImageOnMiniMap(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inAttached, bool inShow) {
  // The viewer test lives here so that callers can report any image; those of other players simply
  // change nothing on the minimap.
  if (gMiniMap == nullptr || gWorld.mClearing || inImage->GetViewer() == nullptr ||
      inImage->GetViewer() != gWorld.GetLocalPlayer()) {
    return;
  }
  if (inShow) {
    gMiniMap->AddDoppelgangerAt(inImage, inX, inY, inAttached);
  } else {
    gMiniMap->RemoveDoppelgangerAt(inImage, inX, inY, inAttached);
  }
}

// A unit without a class counts as one tile. The class's own size is returned unchecked, so
// callers that loop over it raise it to at least 1.
int32_t ImageFootprintOf(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mFootprintSize : 1;
}

// For such a class the tile at corner + (1, 1) decides: with its corner at (10, 20) that is (11,
// 21). IsFootprintOutOfSight and RemoveImagesWhere must use the same tile, or leaving and removing
// would disagree.
bool IsImageCentreTileClass(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kImageFlagCentreTile) &&
         inUnit->mUnitClass->mFootprintSize == 2;
}

// Needs a non-null unit. A unit without a redirect is its own root; after 64 steps the unit
// reached by then is returned.
KDComplexUnit* ImageRootOf(KDComplexUnit* inUnit) {
  KDComplexUnit* theRoot = inUnit;
  // A chain of parts ends at the body; a loop (a damaged link) stops there.
  for (int32_t theSteps = 0; theRoot->mDamageRedirect != nullptr && theSteps < 64; ++theSteps) {
    theRoot = theRoot->mDamageRedirect;
  }
  return theRoot;
}

bool IsImageBuildingInState1(const KDUnit* inUnit) {
  return inUnit != nullptr && KDUnitClassIsBuildingInState1(inUnit->mUnitClass);
}
}  // namespace

// InitializePools passes the same numbers again, so a changed pool size has to be changed in both
// places.
KDDoppelgangerManager::KDDoppelgangerManager() : mSimplePool(512, 300, 1), mComplexPool(256, 200, 1) {}

void KDDoppelgangerManager::InitializePools() {
  mSimplePool.Initialize(512, 300, 1);
  mComplexPool.Initialize(256, 200, 1);
}

bool KDDoppelgangerManager::ReleasePools() {
  // Both pools are asked before the results are joined; with the calls inside the && a simple pool
  // still in use would keep the complex pool from being released.
  const bool theSimple = mSimplePool.ReleaseIfEmpty();
  const bool theComplex = mComplexPool.ReleaseIfEmpty();
  return theSimple && theComplex;
}

KDDoppelganger* KDDoppelgangerManager::CreateImage(bool inComplex) {
  KDDoppelganger* theImage = nullptr;
  if (inComplex) {
    theImage = mComplexPool.New();
  } else {
    theImage = mSimplePool.New();
  }
  theImage->SetReferenceCount(1);
  return theImage;
}

void KDDoppelgangerManager::ReturnImage(KDDoppelganger* inImage) {
  // An image can be returned between being read and being repaired. Without this erase
  // RepairReadImages would follow a pointer to an object already back in its pool.
  std::erase(mReadImages, inImage);
  inImage->SetReferenceCount(0);
  // The image must go back to the pool it came from, so IsComplex has to agree with the flag
  // CreateImage was given; the cast relies on that too.
  if (inImage->IsComplex()) {
    mComplexPool.Delete(static_cast<KDComplexDoppelganger*>(inImage));
  } else {
    mSimplePool.Delete(inImage);
  }
}

void KDDoppelgangerManager::ReleaseImage(KDDoppelganger* inImage) {
  if (inImage == nullptr) return;
  const int32_t theCount = inImage->GetReferenceCount();
  // A count of 3 becomes 2 and the image stays. At 1 or below the count is left as it is and the
  // image is told to leave the manager; ReturnImage is where it becomes 0.
  if (theCount > 1) {
    inImage->SetReferenceCount(theCount - 1);
  } else {
    inImage->RemoveFromManager();
  }
}

KDDoppelganger* KDDoppelgangerManager::ReadImage(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile,
                                                 ESResult& outResult) {
  uint8_t theComplex = 0;
  outResult = inFile.Read(theComplex);
  if (outResult != keseOK) return nullptr;
  // Only the value 1 selects the complex pool; any other byte makes a simple image. The choice
  // comes before Restore because the record is read into the object made here.
  KDDoppelganger* theImage = CreateImage(theComplex == 1);
  outResult = theImage->Restore(inMajor, inMinor, inFile);
  if (outResult != keseOK) {
    // The image is not yet in mReadImages at this point, so releasing it is all the clean-up a
    // failed read needs.
    ReleaseImage(theImage);
    return nullptr;
  }
  mReadImages.push_back(theImage);
  return theImage;
}

void KDDoppelgangerManager::RepairReadImages(uint32_t inMajor, uint32_t inMinor) {
  std::vector<KDDoppelganger*> theImages;
  // Swapping empties the member list before the walk: a second call repairs nothing twice, and
  // changes to mReadImages during a repair do not disturb the loop.
  theImages.swap(mReadImages);
  for (KDDoppelganger* theImage : theImages) theImage->RepairPointers(inMajor, inMinor);
}

KDDoppelganger* KDDoppelgangerManager::FindImage(const KDTile* inTile, const KDUnit* inUnit, uint32_t inPlayer) const {
  if (inTile == nullptr) return nullptr;
  for (KDDoppelganger* theImage : inTile->GetDoppelgangers()) {
    // The unit is matched by pointer and the viewer by number, so one unit may have images for
    // several players on the same tile.
    if (theImage->GetUnit() == inUnit && theImage->GetViewerNumber() == inPlayer) return theImage;
  }
  return nullptr;
}

bool KDDoppelgangerManager::HasImageOf(const KDTile* inTile, const KDUnit* inUnit, uint32_t inPlayer) const {
  return FindImage(inTile, inUnit, inPlayer) != nullptr;
}

// Unlike HasImageOf this ignores the viewer: an image held by any player counts.
bool KDDoppelgangerManager::HasImageOfUnit(const KDTile* inTile, const KDUnit* inUnit) const {
  if (inTile == nullptr) return false;
  const auto& theImages = inTile->GetDoppelgangers();
  return std::any_of(theImages.begin(), theImages.end(),
                     [inUnit](const KDDoppelganger* inImage) { return inImage->GetUnit() == inUnit; });
}

namespace {
/// Calls inVisit for each existing tile of the image's footprint at (x, y)
/// and, when attached, at the tiles ahead of its unit.
template <class Visit>
void VisitImageFootprints(const KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inAttached, Visit inVisit) {
  KDMap* theMap = ImageMap();
  if (theMap == nullptr || inImage == nullptr) return;
  const int32_t theSize = std::max(ImageFootprintOf(inImage->GetUnit()), 1);
  // (inLeft, inBottom) is the lowest corner. Size 2 at (5, 7) visits (5, 7), (6, 7), (5, 8) and
  // (6, 8); positions without a tile are skipped, so a footprint may hang over the map edge.
  auto theSquare = [&](int32_t inLeft, int32_t inBottom) {
    for (int32_t r = 0; r < theSize; ++r) {
      for (int32_t c = 0; c < theSize; ++c) {
        if (KDTile* theTile = theMap->GetKDTile(inLeft + c, inBottom + r)) inVisit(theTile);
      }
    }
  };
  theSquare(inX, inY);
  if (!inAttached || inImage->GetUnit() == nullptr) return;
  std::vector<U2DPoint> theAhead;
  // The points ahead are asked of the unit on each call, not kept with the image, and each one is
  // the corner of a further full-size square.
  KDGetTilesAheadOfUnit(*inImage->GetUnit(), theAhead);
  for (const U2DPoint& thePoint : theAhead) theSquare(thePoint.mX, thePoint.mY);
}
}  // namespace

void KDDoppelgangerManager::AddImageToTiles(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inAttached) {
  VisitImageFootprints(inImage, inX, inY, inAttached, [inImage](KDTile* inTile) {
    // A square met twice (an attached footprint overlapping) holds the image once.
    const auto& theImages = inTile->GetDoppelgangers();
    if (std::find(theImages.begin(), theImages.end(), inImage) == theImages.end()) inTile->AddDoppelganger(inImage);
  });
}

void KDDoppelgangerManager::RemoveImageFromTiles(KDDoppelganger* inImage, int32_t inX, int32_t inY, bool inAttached) {
  // The image stays alive while the caller holds its own reference.
  inImage->Reference();
  VisitImageFootprints(inImage, inX, inY, inAttached, [inImage](KDTile* inTile) { inTile->RemoveDoppelganger(inImage); });
  ReleaseImage(inImage);
}

// The answer picks the pool in CreateImage and later the position used for removal, since
// RemoveImagesWhere treats complex images by their own stored tile.
bool KDDoppelgangerManager::IsComplexImageOf(const KDUnit* inUnit) {
  if (inUnit == nullptr) return false;
  if (inUnit->IsComplex()) return true;
  const KDUnitClass* theClass = inUnit->mUnitClass;
  return theClass != nullptr && theClass->mFootprintSize > 1 && !theClass->TestFlag(kImageFlagSimpleLarge);
}

bool KDDoppelgangerManager::IsFootprintOutOfSight(KDUnit* inUnit, KDPlayer* inViewer) const {
  KDMap* theMap = ImageMap();
  // Missing input answers false, meaning "not out of sight", so the caller leaves no image.
  if (inUnit == nullptr || inViewer == nullptr || theMap == nullptr || inUnit->mUnitClass == nullptr) return false;
  bool theOk = !inViewer->IsComputerPlayer();
  KDUnit* thePart = inUnit;
  if (KDComplexUnit* theComplex = inUnit->mComplexUnit; theComplex != nullptr) {
    // Starting at the body makes the walk below cover the whole chain of dependent units,
    // whichever part was passed in.
    thePart = ImageRootOf(theComplex);
    const KDUnitClass* theClass = inUnit->mUnitClass;
    theOk = !theClass->TestFlag(kImageFlagSeenByAll) && !theClass->TestFlag(kImageFlagAlwaysShown);
  }
  const uint32_t theViewer = inViewer->GetNumber();
  const int32_t theSize = std::max(ImageFootprintOf(inUnit), 1);
  const bool theCentreOnly = IsImageCentreTileClass(inUnit);
  while (theOk && thePart != nullptr) {
    auto theOutOfSight = [&](int32_t inX, int32_t inY) {
      const KDTile* theTile = theMap->GetKDTile(inX, inY);
      // A value of 1 or less counts as out of sight, the same limit LeaveImagesOnTile applies. A
      // position without a tile counts as not out of sight, so a footprint crossing the map edge
      // fails.
      return theTile != nullptr && theTile->GetPlayerValue(theViewer) <= 1;
    };
    if (theCentreOnly) {
      theOk = theOutOfSight(thePart->mTileX + 1, thePart->mTileY + 1);
    } else {
      // theOk is part of both loop conditions, so the first tile still in sight ends the search
      // and the outer walk over the parts as well.
      for (int32_t r = 0; r < theSize && theOk; ++r) {
        for (int32_t c = 0; c < theSize && theOk; ++c) theOk = theOutOfSight(thePart->mTileX + c, thePart->mTileY + r);
      }
    }
    KDComplexUnit* theComplexPart = thePart->mComplexUnit;
    thePart = theComplexPart != nullptr ? theComplexPart->mDependentUnit : nullptr;
  }
  return theOk;
}

void KDDoppelgangerManager::LeaveImagesOnTile(KDTile* inTile, KDPlayer* inViewer) {
  KDMap* theMap = ImageMap();
  if (inTile == nullptr || inViewer == nullptr || theMap == nullptr || inTile->GetUnitList() == nullptr) return;
  if (mEditorDisplayAll) return;
  const uint32_t theViewer = inViewer->GetNumber();
  if (inTile->GetPlayerValue(theViewer) > 1) return;
  // The images made below change no unit list: the list can be walked.
  for (const RTSTUnitList* theNode = inTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    auto* theUnit = static_cast<KDUnit*>(theNode->mUnit);
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    KDUnitClass* theClass = theUnit->mUnitClass;
    if (theClass->mAnimalValue != kImageKindRemembered) continue;
    const bool theOwned = theUnit->GetOwner() == inViewer;
    // Two ways to qualify: the class leaves images for viewers it is not camouflaged from, or it
    // leaves them for its owner and this viewer is the owner.
    const bool theRemembered = (theClass->mRecordByte754 != 0 && !KDIsUnitCamouflagedFrom(*theUnit, *inViewer)) ||
                               (theClass->TestFlag(kImageFlagOwnerImage) && theOwned);
    if (!theRemembered) continue;
    const bool theStill = theClass->mKind == kLeaveKindAmbient || theClass->mKind == kLeaveKindResource;
    // Other kinds must be alive, and a hidden unit leaves an image only for its owner. Ambient and
    // resource kinds skip both tests, so one with no hit points still leaves an image.
    if (!theStill && !(theUnit->mHitPoints > 0 && (!theUnit->IsHidden() || theOwned))) continue;
    // Looks on the unit's corner tile, not on inTile: a large unit is listed on several tiles, and
    // each of them going dark would otherwise add another image.
    if (HasImageOf(theMap->GetKDTile(theUnit->mTileX, theUnit->mTileY), theUnit, theViewer)) continue;
    // A size 3 unit gets its image only once all nine tiles are dark; calls for the tiles that
    // went dark earlier stop here.
    if (!IsFootprintOutOfSight(theUnit, inViewer)) continue;
    KDUnit* thePart = theUnit;
    bool theAttached = false;
    if (KDComplexUnit* theComplex = theUnit->mComplexUnit; theComplex != nullptr) {
      thePart = ImageRootOf(theComplex);
      // When the body is such a building, its one image also covers the squares ahead of it, and
      // the walk below ends after that image instead of giving each dependent unit its own.
      theAttached = IsImageBuildingInState1(thePart);
    }
    while (thePart != nullptr) {
      KDTile* thePartTile = theMap->GetKDTile(thePart->mTileX, thePart->mTileY);
      // Tested again for each part, because the check above covered only the unit found on the
      // tile. A model scale of 0 leaves no image.
      if (thePartTile != nullptr && !HasImageOf(thePartTile, thePart, theViewer) && thePart->mUnitClass != nullptr &&
          thePart->mUnitClass->GetModelScale() != 0.0f) {
        KDDoppelganger* theImage = CreateImage(IsComplexImageOf(thePart));
        // Must come before the next two calls: the minimap step reads the image's viewer and the
        // tile step its unit.
        theImage->InitFromUnit(thePart, inViewer, thePartTile);
        ShowImageOnMiniMap(theImage, thePart->mTileX, thePart->mTileY, theAttached, true);
        AddImageToTiles(theImage, thePart->mTileX, thePart->mTileY, theAttached);
      }
      KDComplexUnit* theComplexPart = thePart->mComplexUnit;
      thePart = theComplexPart != nullptr && !theAttached ? theComplexPart->mDependentUnit : nullptr;
    }
  }
}

void KDDoppelgangerManager::LeaveImageForOwner(KDUnit* inUnit) {
  KDMap* theMap = ImageMap();
  if (inUnit == nullptr || inUnit->mTile == nullptr || theMap == nullptr || inUnit->mUnitClass == nullptr) return;
  KDPlayer* theOwner = inUnit->GetOwner();
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (theOwner == nullptr || theOwner->mHasVision != 1 || theOwner->IsComputerPlayer()) return;
  // Only a unit its owner cannot see goes on; while it is visible no image is needed.
  if (KDIsUnitVisibleToPlayer(*inUnit, *theOwner, 1) || theClass->mAnimalValue != kImageKindRemembered) return;
  const bool theStill = theClass->mKind == kLeaveKindAmbient || theClass->mKind == kLeaveKindResource;
  if (!((IsImageBuildingInState1(inUnit) && inUnit->mHitPoints > 0) || theStill)) return;
  if (theClass->GetModelScale() == 0.0f) return;
  KDTile* theTile = theMap->GetKDTile(inUnit->mTileX, inUnit->mTileY);
  // Clears the owner's earlier images on the corner tile first, so a repeated call replaces the
  // image instead of stacking a second one. A null tile is ignored there.
  RemoveDoppelgangersAt(theTile, inUnit->mTileX, inUnit->mTileY, theOwner);
  KDDoppelganger* theImage = CreateImage(IsComplexImageOf(inUnit));
  theImage->InitFromUnit(inUnit, theOwner, theTile);
  ShowImageOnMiniMap(theImage, inUnit->mTileX, inUnit->mTileY, false, true);
  AddImageToTiles(theImage, inUnit->mTileX, inUnit->mTileY, false);
}

void KDDoppelgangerManager::DropImage(KDDoppelganger* inImage, KDTile* inTile, int32_t inX, int32_t inY) {
  // Held while its tiles let go of it, then the maker's reference goes.
  inImage->Reference();
  // kNoTile means the image has no known position: the minimap and the footprint are skipped and
  // only inTile lets it go.
  if (inX != KDDoppelganger::kNoTile) {
    const bool theAttached = IsImageBuildingInState1(inImage->GetUnit());
    ShowImageOnMiniMap(inImage, inX, inY, theAttached, false);
    RemoveImageFromTiles(inImage, inX, inY, theAttached);
  }
  // A tile the footprint walk did not reach still lets the image go.
  inTile->RemoveDoppelganger(inImage);
  // The first release returns the reference taken above, the second the one from CreateImage.
  // After that the image may be back in its pool, so callers must not touch it again.
  ReleaseImage(inImage);
  ReleaseImage(inImage);
}

void KDDoppelgangerManager::RemoveImagesWhere(KDTile* inTile, int32_t inX, int32_t inY, KDPlayer* inViewer,
                                              bool inAllViewers) {
  if (inTile == nullptr) return;
  KDMap* theMap = ImageMap();
  // Removal shrinks the tile's list: walk a copy, skipping images already gone.
  const std::vector<KDDoppelganger*> theImages = inTile->GetDoppelgangers();
  for (KDDoppelganger* theImage : theImages) {
    const auto& theNow = inTile->GetDoppelgangers();
    // Compares the pointer only. An image dropped earlier in this loop must be recognised as gone
    // before anything in it is read.
    if (std::find(theNow.begin(), theNow.end(), theImage) == theNow.end()) continue;
    if (!inAllViewers && theImage->GetViewer() != inViewer) continue;
    KDUnit* theUnit = theImage->GetUnit();
    const bool theComplex = theImage->IsComplex();
    // Seen again only through the centre tile (compared by tile: a caller
    // may not know the tile's position).
    if (!inAllViewers && theComplex && IsImageCentreTileClass(theUnit) && theMap != nullptr &&
        theMap->GetKDTile(theImage->GetTileX() + 1, theImage->GetTileY() + 1) != inTile) {
      continue;
    }
    int32_t x = inX;
    int32_t y = inY;
    if (theComplex) {
      // inTile may be any tile of the footprint. For a size 3 image with corner (4, 4) met at (6,
      // 5), walking from (6, 5) would reach only two of its nine tiles.
      x = theImage->GetTileX();
      y = theImage->GetTileY();
    } else if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mFootprintSize > 1 &&
               theUnit->mUnitClass->TestFlag(kImageFlagSimpleLarge)) {
      x = theImage->GetTileX();
      y = theImage->GetTileY();
    }
    DropImage(theImage, inTile, x, y);
  }
}

void KDDoppelgangerManager::RemoveDoppelgangersAt(KDTile* inTile, int32_t inX, int32_t inY, KDPlayer* inViewer) {
  RemoveImagesWhere(inTile, inX, inY, inViewer, false);
}

void KDDoppelgangerManager::RemoveAllImagesOnTile(KDTile* inTile, int32_t inX, int32_t inY) {
  // The null viewer is never compared, because the last argument turns the viewer test off.
  RemoveImagesWhere(inTile, inX, inY, nullptr, true);
}

void KDDoppelgangerManager::RemovePlayerImages(KDPlayer* inPlayer) {
  KDMap* theMap = ImageMap();
  if (theMap == nullptr || inPlayer == nullptr) return;
  const int32_t theSide = theMap->GetTilesPerSide();
  for (int32_t y = 0; y < theSide; ++y) {
    for (int32_t x = 0; x < theSide; ++x) {
      KDTile* theTile = theMap->GetKDTile(x, y);
      if (theTile == nullptr) continue;
      const std::vector<KDDoppelganger*> theImages = theTile->GetDoppelgangers();
      for (KDDoppelganger* theImage : theImages) {
        const auto& theNow = theTile->GetDoppelgangers();
        if (std::find(theNow.begin(), theNow.end(), theImage) == theNow.end()) continue;
        const KDUnit* theUnit = theImage->GetUnit();
        // Takes both what the player sees and what others remember of the player's units.
        const bool theMine = theImage->GetViewer() == inPlayer || (theUnit != nullptr && theUnit->GetOwner() == inPlayer);
        // An image that knows its tile is dropped only when the scan reaches that tile, so its
        // position is right for the walk; one without a tile goes at the first tile listing it.
        if (!theMine || (theImage->GetTile() != nullptr && theImage->GetTile() != theTile)) continue;
        DropImage(theImage, theTile, theImage->IsComplex() ? theImage->GetTileX() : x,
                  theImage->IsComplex() ? theImage->GetTileY() : y);
      }
    }
  }
}
