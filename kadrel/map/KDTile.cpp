// The game's tile: pooled unit-list nodes, anchored images, water
// classification, save, checksum and out-of-sync dump.
#include "kadrel/map/KDTile.h"

#include <algorithm>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "rts/map/RTSMap.h"
#include "rts/units/RTSUnit.h"

namespace {

/// Bytes of the smallest image block (flag and two numbers), to bound a
/// saved image count.
constexpr uint32_t kMinimumImageBytes = 9;

}  // namespace

// The pool is built on the first call, so it is ready however early a tile asks for a node. All
// tiles share it.
UMemoryPool<KDTUnitList>& KDGetTileUnitListPool() {
  static UMemoryPool<KDTUnitList> sPool(512, 150, 1);
  return sPool;
}

void KDConfigureTileUnitListPool() { KDGetTileUnitListPool().Initialize(512, 150, 1); }

KDTUnitList::~KDTUnitList() { Clear(); }

// Gives up the node's reference to its unit. The next node is only forgotten, not released, so
// whoever clears a chain must walk it first. A second call does nothing, which lets the destructor
// run on a node already cleared.
void KDTUnitList::Clear() {
  if (mUnit != nullptr) mUnit->Dereference();
  mUnit = nullptr;
  mNext = nullptr;
}

KDTile::~KDTile() {
  // Has to happen in this destructor: once the base class's destructor runs, virtual calls no
  // longer reach this class's ReleaseUnitListNode.
  ClearUnitList();
  std::vector<KDDoppelganger*> theImages;
  // The list is emptied before anything is released, so a RemoveDoppelganger call arriving
  // meanwhile finds nothing here and cannot release an image twice or upset the loop.
  theImages.swap(mDoppelgangers);
  for (KDDoppelganger* theImage : theImages) {
    // The anchor tile also gives back the maker's reference: the image goes
    // with the last tile that holds it, in whatever order the tiles go.
    if (theImage->GetTile() == this) gDoppelgangerManager.ReleaseImage(theImage);
    // Returns the reference taken in AddDoppelganger. It comes last, so the image is still held
    // while its anchor is compared above.
    gDoppelgangerManager.ReleaseImage(theImage);
  }
}

// The node holds a reference to its unit until ReleaseUnitListNode. Both fields are always written
// because the node comes from the pool.
RTSTUnitList* KDTile::CreateUnitListNode(RTSUnit* inUnit, RTSTUnitList* inNext) {
  KDTUnitList* theNode = KDGetTileUnitListPool().Take();
  if (inUnit != nullptr) inUnit->Reference();
  theNode->mUnit = inUnit;
  theNode->mNext = inNext;
  return theNode;
}

void KDTile::ReleaseUnitListNode(RTSTUnitList* inNode) {
  auto* theNode = static_cast<KDTUnitList*>(inNode);
  // Clearing comes before the return, or an idle node in the pool would keep its unit alive.
  theNode->Clear();
  KDGetTileUnitListPool().Return(theNode);
}

// Each call takes one reference and does not look for duplicates, so an image added twice needs
// two removals.
void KDTile::AddDoppelganger(KDDoppelganger* inImage) {
  if (!ESVerify(inImage != nullptr)) return;
  inImage->Reference();
  mDoppelgangers.push_back(inImage);
}

void KDTile::RemoveDoppelganger(KDDoppelganger* inImage) {
  const auto theFound = std::find(mDoppelgangers.begin(), mDoppelgangers.end(), inImage);
  if (theFound == mDoppelgangers.end()) return;
  mDoppelgangers.erase(theFound);
  // The entry is already gone when the reference is dropped, since this may be the image's last
  // one. An image not in the list returned earlier and loses no reference.
  gDoppelgangerManager.ReleaseImage(inImage);
}

uint32_t KDTile::GetChecksumValue(uint32_t inPlayerSlots) const {
  uint32_t theSum = RTSTile::GetChecksumValue(inPlayerSlots);
  // A plain sum does not depend on the order of the images, and unsigned overflow simply wraps.
  for (const KDDoppelganger* theImage : mDoppelgangers) theSum += theImage->GetUnitID();
  return theSum;
}

// Ground below height 0 can override the given type. With a height step of 0.4, an elevation of
// -0.35 is under the -0.3 limit and becomes water; at -0.2 the tile turns to shallow water unless
// at least three of its four corner vertices are dry. Height 0 counts as dry.
void KDTile::SetTerrainType(int32_t inType, int32_t inColumn, int32_t inRow, const RTSMap& inMap) {
  int32_t theType = inType;
  if (mElevation < 0.0f) {
    if (mElevation < -0.75f * inMap.GetHeightStep()) {
      theType = kRTSTerrainWater;
    } else {
      int32_t theDryCorners = 0;
      for (int32_t theRow = inRow; theRow <= inRow + 1; ++theRow) {
        for (int32_t theColumn = inColumn; theColumn <= inColumn + 1; ++theColumn) {
          if (inMap.GetVertexHeight(theColumn, theRow) >= 0.0f) ++theDryCorners;
        }
      }
      if (theDryCorners < 3) theType = kRTSTerrainShallowWater;
    }
  }
  RTSTile::SetTerrainType(theType, inColumn, inRow, inMap);
}

ESResult KDTile::Save(FSBasicFile& outFile, uint32_t inPlayerSlots) const {
  ESResult theResult = RTSTile::Save(outFile, inPlayerSlots);
  // A multi-tile image is written once, in its anchor tile's block.
  std::vector<const KDDoppelganger*> theSaved;
  // The images are picked out first because their count is written ahead of them and must match
  // the blocks that follow, or Restore would read out of step.
  for (const KDDoppelganger* theImage : mDoppelgangers) {
    if (theImage->IsUnitValid() && (theImage->mTile == nullptr || theImage->mTile == this)) theSaved.push_back(theImage);
  }
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theSaved.size()));
  for (const KDDoppelganger* theImage : theSaved) {
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint8_t>(theImage->IsComplex() ? 1 : 0));
    if (theResult == keseOK) theResult = theImage->Save(outFile);
  }
  return theResult;
}

ESResult KDTile::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile, uint32_t inPlayerSlots) {
  ESResult theResult = RTSTile::Restore(inMajor, inMinor, inFile, inPlayerSlots);
  if (theResult != keseOK) return theResult;
  uint32_t theCount = 0;
  theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // Refuses an impossible count before any image is read: with 90 bytes left, 10 images are the
  // most that could fit and 11 fail.
  if (theCount > inFile.GetRemaining() / kMinimumImageBytes) return keseOutOfRange;
  for (uint32_t i = 0; i < theCount; ++i) {
    // A record that cannot be read would leave the rest misaligned: the
    // tile fails with its error. The image joins its tiles when repaired.
    KDDoppelganger* theImage = gDoppelgangerManager.ReadImage(inMajor, inMinor, inFile, theResult);
    if (theImage == nullptr) return theResult;
    // Makes this tile the anchor again, matching Save, which writes an anchored image only in its
    // anchor's block.
    theImage->mTile = this;
  }
  return keseOK;
}

ESResult KDTile::DumpOOSInformation(FSBasicFile& outFile, uint32_t inPlayerSlots) const {
  ESResult theResult = keseOK;
  for (size_t i = 0; i < mDoppelgangers.size() && theResult == keseOK; ++i) {
    theResult = RTSDumpPrintf(outFile, "Doppelganger %d has unit id of %d\n", static_cast<int>(i),
                              static_cast<int>(mDoppelgangers[i]->GetUnitID()));
  }
  // The base tile's part follows the images and is left out when one of their lines could not be
  // written, so the first error is the one returned.
  return theResult == keseOK ? RTSTile::DumpOOSInformation(outFile, inPlayerSlots) : theResult;
}
