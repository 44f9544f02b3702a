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
constexpr uint32_t kObjectBytes = 6 * 4 + 1;
/// Tile coordinates beyond any map side.
constexpr int32_t kLargestCoordinate = 1 << 16;

// The object's flags, one bit each, in this order.
constexpr bool KDAITileObject::*kFlags[] = {
    &KDAITileObject::mHidden,        &KDAITileObject::mOccupiesTile, &KDAITileObject::mWall,
    &KDAITileObject::mStandsInWater, &KDAITileObject::mResourceFlag, &KDAITileObject::mGateLinked,
    &KDAITileObject::mGateClosed,    &KDAITileObject::mGateLocked};
constexpr int32_t KDAITileObject::*kValues[] = {&KDAITileObject::mUnitId,        &KDAITileObject::mOwner,
                                                &KDAITileObject::mClassKind,     &KDAITileObject::mTreeVariety,
                                                &KDAITileObject::mResourceAmount, &KDAITileObject::mHitPoints};


ESResult WriteTile(const U2DPoint& inTile, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(inTile.mX);
  if (theResult == keseOK) theResult = outFile.Write(inTile.mY);
  return theResult;
}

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
  for (size_t i = 0; i < std::size(kFlags); ++i) outObject.*kFlags[i] = (theFlags & (1u << i)) != 0;
  return theResult;
}

}  // namespace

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
  KDAIAnalysisBacklog theRead;
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kSectorBytes)) theResult = keseOutOfRange;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    uint16_t theId = 0;
    uint32_t theTiles = 0;
    theResult = inFile.Read(theId);
    if (theResult == keseOK) theResult = inFile.Read(theTiles);
    if (theResult == keseOK && !inFile.CanHold(theTiles, kTileBytes)) theResult = keseOutOfRange;
    // Written in id order, each sector once.
    if (theResult == keseOK && !theRead.mDirtySectors.empty() && theRead.mDirtySectors.rbegin()->first >= theId) {
      theResult = keseCorruptData;
    }
    if (theResult != keseOK) break;
    std::vector<U2DPoint>& theList = theRead.mDirtySectors[theId];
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
  if (theResult == keseOK && thePending > 1) theResult = keseCorruptData;
  if (theResult == keseOK) theResult = inFile.Read(theRead.mWakeTime);
  if (theResult != keseOK) return theResult;
  theRead.mPending = thePending != 0;
  *this = std::move(theRead);
  return keseOK;
}

namespace {

// Smallest sizes of the layout's repeated records.
constexpr uint32_t kIdBytes = 2;
constexpr uint32_t kSubSectorBytes = 2 + 4 + 4 + 4 + 4 + 4;
constexpr uint32_t kLinkBytes = 3 * 2;
constexpr uint32_t kPathAreaBytes = 2 + 4 + 4 + 4;
/// Ids are 16 bits wide: no table holds more entries.
constexpr uint32_t kLargestTable = 1u << 16;

ESResult WriteIds(const std::vector<uint16_t>& inIds, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(inIds.size()));
  for (size_t i = 0; theResult == keseOK && i < inIds.size(); ++i) theResult = outFile.Write(inIds[i]);
  return theResult;
}

/// Every id must name an entry of the table other than 0.
ESResult ReadIds(FSBasicFile& inFile, uint32_t inTableSize, std::vector<uint16_t>& outIds) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kIdBytes)) theResult = keseOutOfRange;
  if (theResult != keseOK) return theResult;
  outIds.resize(theCount);
  for (uint16_t& theId : outIds) {
    if (theResult == keseOK) theResult = inFile.Read(theId);
    if (theResult == keseOK && (theId == 0 || theId >= inTableSize)) theResult = keseCorruptData;
  }
  return theResult;
}

ESResult ReadTableSize(FSBasicFile& inFile, uint32_t& outSize) {
  ESResult theResult = inFile.Read(outSize);
  if (theResult == keseOK && outSize > kLargestTable) theResult = keseOutOfRange;
  return theResult;
}

}  // namespace

ESResult KDAIAnalysisLayout::Persist(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(mSubSectorTableSize);
  if (theResult == keseOK) theResult = outFile.Write(mNextSubSectorId);
  if (theResult == keseOK) theResult = WriteIds(mFreeSubSectorIds, outFile);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mSubSectors.size()));
  for (size_t i = 0; theResult == keseOK && i < mSubSectors.size(); ++i) {
    const KDAISubSectorLayout& theSub = mSubSectors[i];
    theResult = outFile.Write(theSub.mId);
    if (theResult == keseOK) theResult = WriteTile(theSub.mKeyTile, outFile);
    if (theResult == keseOK) theResult = outFile.Write(theSub.mTileCount);
    if (theResult == keseOK) theResult = WriteIds(theSub.mNeighbours, outFile);
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theSub.mLinks.size()));
    for (size_t j = 0; theResult == keseOK && j < theSub.mLinks.size(); ++j) {
      theResult = outFile.Write(theSub.mLinks[j].mNeighbour);
      if (theResult == keseOK) theResult = outFile.Write(theSub.mLinks[j].mFirst);
      if (theResult == keseOK) theResult = outFile.Write(theSub.mLinks[j].mSecond);
    }
  }
  if (theResult == keseOK) theResult = outFile.Write(mPathAreaTableSize);
  if (theResult == keseOK) theResult = outFile.Write(mNextPathAreaId);
  if (theResult == keseOK) theResult = WriteIds(mFreePathAreaIds, outFile);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mPathAreas.size()));
  for (size_t i = 0; theResult == keseOK && i < mPathAreas.size(); ++i) {
    theResult = outFile.Write(mPathAreas[i].mId);
    if (theResult == keseOK) theResult = WriteTile(mPathAreas[i].mTile, outFile);
    if (theResult == keseOK) theResult = outFile.Write(mPathAreas[i].mTileCount);
  }
  return theResult;
}

ESResult KDAIAnalysisLayout::Restore(FSBasicFile& inFile) {
  KDAIAnalysisLayout theRead;
  uint32_t theCount = 0;
  ESResult theResult = ReadTableSize(inFile, theRead.mSubSectorTableSize);
  if (theResult == keseOK) theResult = inFile.Read(theRead.mNextSubSectorId);
  if (theResult == keseOK) theResult = ReadIds(inFile, theRead.mSubSectorTableSize, theRead.mFreeSubSectorIds);
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kSubSectorBytes)) theResult = keseOutOfRange;
  if (theResult == keseOK) theRead.mSubSectors.resize(theCount);
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    KDAISubSectorLayout& theSub = theRead.mSubSectors[i];
    theResult = inFile.Read(theSub.mId);
    // Written by ascending id, each inside the table.
    if (theResult == keseOK && (theSub.mId == 0 || theSub.mId >= theRead.mSubSectorTableSize ||
                                (i > 0 && theRead.mSubSectors[i - 1].mId >= theSub.mId))) {
      theResult = keseCorruptData;
    }
    if (theResult == keseOK) theResult = ReadTile(inFile, theSub.mKeyTile);
    if (theResult == keseOK) theResult = inFile.Read(theSub.mTileCount);
    if (theResult == keseOK) theResult = ReadIds(inFile, theRead.mSubSectorTableSize, theSub.mNeighbours);
    uint32_t theLinks = 0;
    if (theResult == keseOK) theResult = inFile.Read(theLinks);
    if (theResult == keseOK && !inFile.CanHold(theLinks, kLinkBytes)) theResult = keseOutOfRange;
    if (theResult == keseOK) theSub.mLinks.resize(theLinks);
    for (KDAISubSectorLayout::Link& theLink : theSub.mLinks) {
      if (theResult == keseOK) theResult = inFile.Read(theLink.mNeighbour);
      if (theResult == keseOK) theResult = inFile.Read(theLink.mFirst);
      if (theResult == keseOK) theResult = inFile.Read(theLink.mSecond);
      if (theResult == keseOK && (theLink.mNeighbour >= theRead.mSubSectorTableSize ||
                                  theLink.mFirst >= theRead.mSubSectorTableSize ||
                                  theLink.mSecond >= theRead.mSubSectorTableSize)) {
        theResult = keseCorruptData;
      }
    }
  }
  if (theResult == keseOK) theResult = ReadTableSize(inFile, theRead.mPathAreaTableSize);
  if (theResult == keseOK) theResult = inFile.Read(theRead.mNextPathAreaId);
  if (theResult == keseOK) theResult = ReadIds(inFile, theRead.mPathAreaTableSize, theRead.mFreePathAreaIds);
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kPathAreaBytes)) theResult = keseOutOfRange;
  if (theResult == keseOK) theRead.mPathAreas.resize(theCount);
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    KDAIPathAreaLayout& theArea = theRead.mPathAreas[i];
    theResult = inFile.Read(theArea.mId);
    if (theResult == keseOK && (theArea.mId == 0 || theArea.mId >= theRead.mPathAreaTableSize ||
                                (i > 0 && theRead.mPathAreas[i - 1].mId >= theArea.mId))) {
      theResult = keseCorruptData;
    }
    if (theResult == keseOK) theResult = ReadTile(inFile, theArea.mTile);
    if (theResult == keseOK) theResult = inFile.Read(theArea.mTileCount);
  }
  if (theResult != keseOK) return theResult;
  *this = std::move(theRead);
  return keseOK;
}
