// The saved form of the map analysis's backlog.
#include "kadrel/ai/KDAIAnalysisBacklog.h"

#include <iterator>
#include <utility>

#include "engine/fs/FSBasicFile.h"

namespace {

// Smallest sizes of the repeated records, to bound counts by the file.
constexpr uint32_t kSectorBytes = 2 + 4;
constexpr uint32_t kTileBytes = 4 + 4;
constexpr uint32_t kSeenTileBytes = kTileBytes + 4;
// Six 32-bit values and one flag byte, 25 bytes in all. This has to follow kValues and the flag
// byte that WriteObject writes: too large a size would make Restore refuse good records, too small
// a size would loosen its bound on the counts.
constexpr uint32_t kObjectBytes = 6 * 4 + 1;
/// Tile coordinates beyond any map side.
constexpr int32_t kLargestCoordinate = 1 << 16;

// The object's flags, one bit each, in this order.
constexpr bool KDAITileObject::*kFlags[] = {
    &KDAITileObject::mHidden,        &KDAITileObject::mOccupiesTile, &KDAITileObject::mWall,
    &KDAITileObject::mStandsInWater, &KDAITileObject::mResourceFlag, &KDAITileObject::mGateLinked,
    &KDAITileObject::mGateClosed,    &KDAITileObject::mGateLocked};
// WriteObject and ReadObject both walk this list, so its order is the order in the file.
// Reordering it, or kFlags, changes the meaning of records already saved.
constexpr int32_t KDAITileObject::*kValues[] = {&KDAITileObject::mUnitId,        &KDAITileObject::mOwner,
                                                &KDAITileObject::mClassKind,     &KDAITileObject::mTreeVariety,
                                                &KDAITileObject::mResourceAmount, &KDAITileObject::mHitPoints};


ESResult WriteTile(const U2DPoint& inTile, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(inTile.mX);
  if (theResult == keseOK) theResult = outFile.Write(inTile.mY);
  return theResult;
}

// Accepts coordinates from 0 to 65535 and answers keseOutOfRange for others. The point is filled
// before the test, so a caller must not use it after an error.
ESResult ReadTile(FSBasicFile& inFile, U2DPoint& outTile) {
  ESResult theResult = inFile.Read(outTile.mX);
  if (theResult == keseOK) theResult = inFile.Read(outTile.mY);
  if (theResult != keseOK) return theResult;
  const bool theSane = outTile.mX >= 0 && outTile.mY >= 0 && outTile.mX < kLargestCoordinate && outTile.mY < kLargestCoordinate;
  return theSane ? keseOK : keseOutOfRange;
}

ESResult WriteObject(const KDAITileObject& inObject, FSBasicFile& outFile) {
  ESResult theResult = keseOK;
  for (const auto theValue : kValues) {
    if (theResult == keseOK) theResult = outFile.Write(inObject.*theValue);
  }
  uint8_t theFlags = 0;
  for (size_t i = 0; i < std::size(kFlags); ++i) {
    // Entry i of kFlags becomes bit i: an object that is only hidden and a wall gives 1 + 4 = 5.
    // The eight entries fill the byte, and a ninth would be cut off by the cast.
    if (inObject.*kFlags[i]) theFlags = static_cast<uint8_t>(theFlags | (1u << i));
  }
  if (theResult == keseOK) theResult = outFile.Write(theFlags);
  return theResult;
}

ESResult ReadObject(FSBasicFile& inFile, KDAITileObject& outObject) {
  ESResult theResult = keseOK;
  for (const auto theValue : kValues) {
    if (theResult == keseOK) theResult = inFile.Read(outObject.*theValue);
  }
  uint8_t theFlags = 0;
  if (theResult == keseOK) theResult = inFile.Read(theFlags);
  // After a failed read theFlags is still 0, so every flag becomes false. The object is then only
  // partly filled, and Restore drops it with the rest of its local copy.
  for (size_t i = 0; i < std::size(kFlags); ++i) outObject.*kFlags[i] = (theFlags & (1u << i)) != 0;
  return theResult;
}

}  // namespace

// Writes the dirty sectors, the seen tiles, the pending byte and the wake time, with a count in
// front of each list. The first error sticks in theResult: the loops still run out, but nothing
// more is written. Both maps are walked in ascending key order, which Restore relies on to detect
// damaged records.
ESResult KDAIAnalysisBacklog::Persist(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mDirtySectors.size()));
  for (const auto& [theId, theTiles] : mDirtySectors) {
    if (theResult == keseOK) theResult = outFile.Write(theId);
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theTiles.size()));
    for (const U2DPoint& theTile : theTiles) {
      if (theResult == keseOK) theResult = WriteTile(theTile, outFile);
    }
  }
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mSeenTiles.size()));
  for (const auto& [theTile, theObjects] : mSeenTiles) {
    if (theResult == keseOK) theResult = WriteTile(theTile, outFile);
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theObjects.size()));
    for (const KDAITileObject& theObject : theObjects) {
      if (theResult == keseOK) theResult = WriteObject(theObject, outFile);
    }
  }
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint8_t>(mPending ? 1 : 0));
  if (theResult == keseOK) theResult = outFile.Write(mWakeTime);
  return theResult;
}

ESResult KDAIAnalysisBacklog::Restore(FSBasicFile& inFile) {
  // Everything is read into this local backlog and moved over only at the end, so each early error
  // return leaves the current one untouched.
  KDAIAnalysisBacklog theRead;
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  // Checked before anything is built from the count. A sector takes at least 6 bytes even with no
  // tiles, so 1000 sectors need 6000 bytes left in the file.
  if (theResult == keseOK && !inFile.CanHold(theCount, kSectorBytes)) theResult = keseOutOfRange;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    uint16_t theId = 0;
    uint32_t theTiles = 0;
    theResult = inFile.Read(theId);
    if (theResult == keseOK) theResult = inFile.Read(theTiles);
    if (theResult == keseOK && !inFile.CanHold(theTiles, kTileBytes)) theResult = keseOutOfRange;
    // Written in id order, each sector once.
    if (theResult == keseOK && !theRead.mDirtySectors.empty() && theRead.mDirtySectors.rbegin()->first >= theId) {
      // Ids 3, 7, 7 stop at the second 7, and 7, 3 stops at the 3. The check also guarantees that
      // the map access below makes a new entry rather than overwriting a sector already read.
      theResult = keseCorruptData;
    }
    if (theResult != keseOK) break;
    std::vector<U2DPoint>& theList = theRead.mDirtySectors[theId];
    // The resize is bounded by the CanHold test above. If a tile then fails to read, the remaining
    // ones stay unread and the loop condition ends the sector loop.
    theList.resize(theTiles);
    for (U2DPoint& theTile : theList) {
      if (theResult == keseOK) theResult = ReadTile(inFile, theTile);
    }
  }
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kSeenTileBytes)) theResult = keseOutOfRange;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    U2DPoint theTile;
    uint32_t theObjects = 0;
    theResult = ReadTile(inFile, theTile);
    if (theResult == keseOK) theResult = inFile.Read(theObjects);
    // Two bounds apply: the fixed limit of 256 objects, then what the file can still hold at 25
    // bytes each. Exactly 256 is accepted.
    if (theResult == keseOK && (theObjects > kMaxObjectsPerTile || !inFile.CanHold(theObjects, kObjectBytes))) {
      theResult = keseOutOfRange;
    }
    // Written in tile order, each tile once.
    if (theResult == keseOK && !theRead.mSeenTiles.empty() && !(theRead.mSeenTiles.rbegin()->first < theTile)) {
      theResult = keseCorruptData;
    }
    if (theResult != keseOK) break;
    std::vector<KDAITileObject>& theList = theRead.mSeenTiles[theTile];
    theList.resize(theObjects);
    for (KDAITileObject& theObject : theList) {
      if (theResult == keseOK) theResult = ReadObject(inFile, theObject);
    }
  }
  uint8_t thePending = 0;
  if (theResult == keseOK) theResult = inFile.Read(thePending);
  // Persist writes only 0 or 1 here, so any other value means a damaged record.
  if (theResult == keseOK && thePending > 1) theResult = keseCorruptData;
  if (theResult == keseOK) theResult = inFile.Read(theRead.mWakeTime);
  if (theResult != keseOK) return theResult;
  theRead.mPending = thePending != 0;
  *this = std::move(theRead);
  return keseOK;
}
