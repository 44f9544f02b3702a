// The lower-layer unit: lifecycle, list links, texts, checksum and the base
// part of the saved record.
#include "rts/units/RTSUnit.h"

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/UWideString.h"
#include "rts/map/RTSMap.h"
#include "rts/units/RTSDummyUnit.h"

// Carries a unit through its life and keeps its place in two doubly linked lists. A new unit is
// invalid until Initialize; Invalidate takes it out of both lists, and Cleanup then frees the
// world link so that Initialize can start over. The player's list runs through pointers in the
// unit itself, the world's through the separate mLink record, with a sentinel at the front.
// Loading restores coordinates but no pointers, so RefreshTilePointer has to find the tile again.
RTSUnit::RTSUnit() {
  ClearFields();
  mIsValid = false;
  mIsReleased = 1;
}

RTSUnit::~RTSUnit() {
  ESVerify(this->mIsValid == false);
  delete mLink;
  mLink = nullptr;
}

// Neighbours in the lists are not patched here, so a linked unit has to be unlinked before its
// pointers are cleared.
void RTSUnit::ClearFields() {
  mUnitID = kRTSNoUnitID;
  mLink = nullptr;  // not freed here: Cleanup and the destructor free it
  mTile = nullptr;
  mTileX = kRTSOffMap;
  mTileY = kRTSOffMap;
  mNextPlayerUnit = nullptr;
  mPrevPlayerUnit = nullptr;
  mPlayer = nullptr;
  mSavedExtraWord = 0;
  mQueuedForDelete = 0;
  mTransientFlag = 0;
  mIsValid = false;
  mIsReleased = 0;
}

void RTSUnit::Initialize(bool inWithWorldLink) {
  // A unit reused after Cleanup has no link left; one that was not cleaned
  // up must not leak the old record.
  delete mLink;
  ClearFields();
  mIsValid = true;
  mIsReleased = 0;
  if (inWithWorldLink) mLink = new RTSUnitLink{};
}

void RTSUnit::Invalidate() {
  ESVerify(this->mIsValid == true);
  UnlinkFromPlayerList();
  if (mLink != nullptr) UnlinkFromWorldList();
  // The world link record stays allocated, now empty, until Cleanup or the destructor frees it.
  mIsValid = false;
}

void RTSUnit::CopyStateFrom(RTSUnit*, bool) {}

void RTSUnit::AppendDebugText(UWideString& ioText) const {
  ioText.Append(UWideString::Format("uid %d, at %d,%d:", GetDisplayID(), mTileX, mTileY));
}

void RTSUnit::AppendInfoText(UWideString& ioText) const {
  ioText.Append(UWideString::Format("UnitID:%d\nTile:(%d,%d)\n", GetDisplayID(), mTileX, mTileY));
}

uint32_t RTSUnit::ComputeChecksum() const {
  // Tile (3,5) with id 2 gives 3 + 512 + 80 = 595. The casts make negative coordinates wrap
  // instead of overflowing a signed value.
  return static_cast<uint32_t>(mTileX) + mUnitID * 256u + static_cast<uint32_t>(mTileY) * 16u;
}

// Fields must be read in the order and widths that Save writes. After a failed read the later ones
// are skipped, while fields already read keep their new values.
ESResult RTSUnit::Load(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint8_t theValid = 0;
  ESResult theResult = inFile.Read(mTileX);
  if (theResult == keseOK) theResult = inFile.Read(mTileY);
  if (theResult == keseOK) theResult = inFile.Read(mUnitID);
  if (theResult == keseOK) theResult = inFile.Read(mQueuedForDelete);
  if (theResult == keseOK) theResult = inFile.Read(mTransientFlag);
  mTransientFlag = 0;  // whatever the file held
  if (theResult == keseOK) theResult = inFile.Read(theValid);
  if (theResult == keseOK) mIsValid = theValid != 0;
  if (theResult == keseOK) theResult = inFile.Read(mSavedExtraWord);
  return theResult;
}

ESResult RTSUnit::Save(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(mTileX);
  if (theResult == keseOK) theResult = outFile.Write(mTileY);
  if (theResult == keseOK) theResult = outFile.Write(mUnitID);
  if (theResult == keseOK) theResult = outFile.Write(mQueuedForDelete);
  // Holds the place of mTransientFlag, so that the record keeps its layout.
  if (theResult == keseOK) theResult = outFile.Write(uint8_t{0});
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint8_t>(mIsValid ? 1 : 0));
  if (theResult == keseOK) theResult = outFile.Write(mSavedExtraWord);
  return theResult;
}

void RTSUnit::Reset() {
  ClearFields();
  mIsValid = false;
}

ESResult RTSUnit::RepairPointers(uint32_t, uint32_t) { return keseOK; }

void RTSUnit::Cleanup() {
  ESVerify(this->mIsValid == false);
  delete mLink;
  mLink = nullptr;
  mIsReleased = 1;
}

void RTSUnit::Destroy() { Dereference(); }

void RTSUnit::LinkToPlayerList(RTSUnit* inAfter) {
  // Unlinking comes first so that a unit already behind inAfter can be linked there again;
  // otherwise it would read itself as its own next unit.
  UnlinkFromPlayerList();
  if (inAfter != nullptr) {
    mNextPlayerUnit = inAfter->mNextPlayerUnit;
    inAfter->mNextPlayerUnit = this;
    if (mNextPlayerUnit != nullptr) mNextPlayerUnit->mPrevPlayerUnit = this;
  }
  mPrevPlayerUnit = inAfter;
}

void RTSUnit::UnlinkFromPlayerList() {
  if (mPrevPlayerUnit != nullptr) mPrevPlayerUnit->mNextPlayerUnit = mNextPlayerUnit;
  if (mNextPlayerUnit != nullptr) mNextPlayerUnit->mPrevPlayerUnit = mPrevPlayerUnit;
  // With both pointers cleared, a second call changes nothing.
  mPrevPlayerUnit = nullptr;
  mNextPlayerUnit = nullptr;
}

void RTSUnit::LinkToWorldList(RTSUnit* inAfter) {
  if (!ESVerify(mLink != nullptr) || !ESVerify(inAfter != nullptr)) return;
  UnlinkFromWorldList();
  // A sentinel keeps its successor in mFirstUnit, an ordinary unit in its link record, so the two
  // cases store the new unit in different places.
  if (auto* theSentinel = dynamic_cast<RTSDummyUnit*>(inAfter)) {
    mLink->mNext = theSentinel->mFirstUnit;
    mLink->mPrevious = theSentinel;
    theSentinel->mFirstUnit = this;
  } else {
    if (!ESVerify(inAfter->mLink != nullptr)) return;
    mLink->mNext = inAfter->mLink->mNext;
    mLink->mPrevious = inAfter;
    inAfter->mLink->mNext = this;
  }
  // Both cases share this step: the unit that now follows must point back here.
  if (mLink->mNext != nullptr && mLink->mNext->mLink != nullptr) mLink->mNext->mLink->mPrevious = this;
}

void RTSUnit::UnlinkFromWorldList() {
  if (mLink == nullptr) return;
  RTSUnit* const theNext = mLink->mNext;
  RTSUnit* const thePrevious = mLink->mPrevious;
  if (theNext != nullptr && theNext->mLink != nullptr) theNext->mLink->mPrevious = thePrevious;
  // The cast of a null predecessor gives null, so a unit that is in no list falls through both
  // branches.
  if (auto* theSentinel = dynamic_cast<RTSDummyUnit*>(thePrevious)) {
    theSentinel->mFirstUnit = theNext;
  } else if (thePrevious != nullptr && thePrevious->mLink != nullptr) {
    thePrevious->mLink->mNext = theNext;
  }
  mLink->mNext = nullptr;
  mLink->mPrevious = nullptr;
}

void RTSUnit::RefreshTilePointer(const RTSMap& inMap) {
  mTile = nullptr;
  if (mTileX == kRTSOffMap || mTileY == kRTSOffMap) return;
  // GetTile compares unsigned against the (square) map's size.
  mTile = inMap.GetTile(mTileX, mTileY);
  // Keeps the coordinates and the pointer in agreement: no tile means both coordinates are off the
  // map.
  if (mTile == nullptr) {
    mTileX = kRTSOffMap;
    mTileY = kRTSOffMap;
  }
}
