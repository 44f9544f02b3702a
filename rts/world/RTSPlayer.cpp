// The lower-layer player: unit registration in id runs, removal batches,
// checksum and the saved record with its units.
#include "rts/world/RTSPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "rts/units/RTSUnit.h"

namespace {
// The uint32_t result keeps PackColor's shift by 24 unsigned; a byte would be promoted to int and
// could reach its sign bit.
uint32_t PackChannel(float inValue) { return GEColor::ChannelToByte(inValue); }
/// 0xAARRGGBB of a colour with the given alpha, each channel times inIntensity.
uint32_t PackColor(float inAlpha, const GEColor& inColor, float inIntensity) {
  // inIntensity scales red, green and blue; the alpha goes in as given.
  return PackChannel(inAlpha) << 24 | PackChannel(inColor.mRed * inIntensity) << 16 |
         PackChannel(inColor.mGreen * inIntensity) << 8 | PackChannel(inColor.mBlue * inIntensity);
}
GEColor DarkOf(const GEColor& inColor) {
  return {inColor.mRed * 0.6f, inColor.mGreen * 0.6f, inColor.mBlue * 0.6f, inColor.mAlpha};
}
}  // namespace

RTSPlayer::RTSPlayer() { ResetFields(); }

RTSPlayer::RTSPlayer(const UWideString& inName, uint32_t inNumber) {
  ResetFields();
  mName = inName;
  mNumber = inNumber;
  // Player 0, nature, starts without vision.
  mHasVision = inNumber != 0 ? 1 : 0;
}

RTSPlayer::~RTSPlayer() {
  // The index and the pending list hold references of their own, apart from the one AddUnit took
  // for the list, so each holder gives back its own.
  ClearUnitIndex();
  ClearPendingUnits();
  RTSUnit* theUnit = mFirstUnit;
  while (theUnit != nullptr) {
    // Read first, because unlinking or the last Dereference ends access to the next unit through
    // this one.
    RTSUnit* const theNext = theUnit->mNextPlayerUnit;
    // The lower layer's Invalidate alone: the game layers may already be gone.
    if (theUnit->mIsValid) theUnit->RTSUnit::Invalidate();
    theUnit->UnlinkFromPlayerList();
    theUnit->Dereference();
    theUnit = theNext;
  }
  mFirstUnit = nullptr;
  mLastUnit = nullptr;
}

// Overwrites the fields without dereferencing a unit, so it suits a player that holds none, as in
// the constructors. The name and the pending and removal lists are left alone.
void RTSPlayer::ResetFields() {
  mCommID = kNoCommID;
  mFirstUnit = nullptr;
  mLastUnit = nullptr;
  mUnitIndex.reset();
  mNextUnitSerial = 0;
  mNumber = 0;
  mUnitCount = 0;
  mPackedColor = 0;
  mPackedDarkColor = 0;
  mSeesAll = 0;
  mHasVision = 0;
  mIsObserver = 0;
  mUnitIndexBuilt = 0;
  mUnitIndexSorted = 0;
  mColor = GEColor{};
  mDarkColor = GEColor{};
  mUnitBuckets.fill(Bucket{});
}

void RTSPlayer::SetColor(float inRed, float inGreen, float inBlue) {
  mColor = {inRed, inGreen, inBlue, 1.0f};
  mDarkColor = DarkOf(mColor);
  UpdatePackedColors();
}

void RTSPlayer::UpdatePackedColors() {
  mPackedColor = PackColor(0.0f, mColor, 1.0f);
  mPackedDarkColor = PackColor(0.0f, mDarkColor, 1.0f);
}

void RTSPlayer::Update(bool inRestoring, bool inClear) {
  // AddUnit takes a reference of its own, so the pending one is still owed afterwards. Without
  // inClear the units stay pending and a further Update registers them again. Nothing called from
  // here may queue a unit, as growing the vector would invalidate the loop.
  for (RTSUnit* theUnit : mPendingUnits) AddUnit(theUnit, inRestoring);
  if (inClear) ClearPendingUnits();
}

void RTSPlayer::ClearPendingUnits() {
  // Swapped out first, so the member list is already empty while the references go.
  std::vector<RTSUnit*> theUnits;
  theUnits.swap(mPendingUnits);
  for (RTSUnit* theUnit : theUnits) theUnit->Dereference();
}

void RTSPlayer::QueuePendingUnit(RTSUnit* inUnit) {
  if (!ESVerify(inUnit != nullptr)) return;
  inUnit->Reference();
  mPendingUnits.push_back(inUnit);
}

void RTSPlayer::GetChecksum(ESChecksum& ioChecksum) const {
  mName.GetChecksum(ioChecksum);
  ioChecksum.AddChecksum("RTSPlayer-HashChecksum", 0);
  // The sum wraps as unsigned. With 5 units, number 2 and next serial 7 it is 5 + 20 + 7 = 32.
  ioChecksum.AddChecksum("RTSPlayer", static_cast<uint32_t>(mUnitCount) + mNumber * 10u + mNextUnitSerial);
}

void RTSPlayer::AddUnit(RTSUnit* inUnit, bool inRestoring) {
  if (!ESVerify(inUnit != nullptr)) return;
  if (!inRestoring) {
    // The number fills the top 8 bits and the serial the low 24: player 3 with serial 5 gives
    // 0x03000005. RTSWorld::FindUnit reads the slot back from the top bits. A restoring caller
    // must have set the id already, since the bucket below depends on it.
    inUnit->mUnitID = mNumber * 0x1000000u + mNextUnitSerial;
    // After 0xFFFFFF the serial starts again at 0 instead of spilling into the player number.
    mNextUnitSerial = (mNextUnitSerial + 1) & kSerialMask;
    if (inUnit->HasWorldLink()) inUnit->AddVisibilityHere();
  }
  // The list's reference, given back by RemoveScheduledUnits or the destructor.
  inUnit->Reference();
  inUnit->mPlayer = this;
  ++mUnitCount;
  LinkUnit(inUnit);
  // True while a saved game is being read; the index entry needs its own reference, which
  // ClearUnitIndex returns.
  if (mUnitIndexBuilt != 0 && mUnitIndex != nullptr) {
    inUnit->Reference();
    (*mUnitIndex)[inUnit->mUnitID & kBucketMask].emplace_back(inUnit->mUnitID, inUnit);
  }
}

// Keeps the units of a bucket adjacent, so that a first unit and a count describe the whole run.
// If A (bucket 5) and B (bucket 6) are linked and C (bucket 5) arrives, the list becomes A, C, B.
void RTSPlayer::LinkUnit(RTSUnit* inUnit) {
  Bucket& theBucket = mUnitBuckets[inUnit->mUnitID & kBucketMask];
  if (mFirstUnit == nullptr) {
    inUnit->LinkToPlayerList(nullptr);
    mFirstUnit = inUnit;
    mLastUnit = inUnit;
    theBucket = {inUnit, 1};
  } else if (theBucket.mCount > 0) {
    // Directly behind the run's first unit: the run stays contiguous.
    inUnit->LinkToPlayerList(theBucket.mFirst);
    // The run was the last in the list and held a single unit, so the new one is now the tail.
    if (inUnit->mNextPlayerUnit == nullptr) mLastUnit = inUnit;
    ++theBucket.mCount;
  } else {
    inUnit->LinkToPlayerList(mLastUnit);
    mLastUnit = inUnit;
    theBucket = {inUnit, 1};
  }
}

std::vector<uint8_t> RTSPlayer::GetRunOrder() const {
  std::vector<uint8_t> theOrder;
  for (const RTSUnit* theUnit = mFirstUnit; theUnit != nullptr;) {
    const uint32_t theBucket = theUnit->mUnitID & kBucketMask;
    theOrder.push_back(static_cast<uint8_t>(theBucket));
    const uint32_t theCount = mUnitBuckets[theBucket].mCount;
    // Steps over the rest of the run, so each run adds one entry: units in buckets 5, 5, 5, 9 give
    // the order 5, 9.
    for (uint32_t i = 0; i < theCount && theUnit != nullptr; ++i) theUnit = theUnit->mNextPlayerUnit;
  }
  return theOrder;
}

bool RTSPlayer::RestoreRunOrder(const std::vector<uint8_t>& inOrder) {
  // Both checks finish before a link is touched, which is what leaves the list intact on refusal.
  std::array<bool, kBucketCount> theNamed{};
  for (const uint8_t theBucket : inOrder) {
    if (theBucket >= kBucketCount || theNamed[theBucket] || mUnitBuckets[theBucket].mCount == 0) return false;
    theNamed[theBucket] = true;
  }
  // A filled bucket left out of the order would lose its units from the rebuilt list.
  for (uint32_t b = 0; b < kBucketCount; ++b) {
    if (mUnitBuckets[b].mCount > 0 && !theNamed[b]) return false;
  }
  // Collected before unlinking, because the walk relies on the links that unlinking breaks.
  std::vector<RTSUnit*> theUnits;
  theUnits.reserve(static_cast<size_t>(std::max(mUnitCount, 0)));
  for (const uint8_t theBucket : inOrder) {
    RTSUnit* theUnit = mUnitBuckets[theBucket].mFirst;
    for (uint32_t i = 0; i < mUnitBuckets[theBucket].mCount && theUnit != nullptr; ++i) {
      theUnits.push_back(theUnit);
      theUnit = theUnit->mNextPlayerUnit;
    }
  }
  for (RTSUnit* theUnit : theUnits) theUnit->UnlinkFromPlayerList();
  RTSUnit* thePrevious = nullptr;
  for (RTSUnit* theUnit : theUnits) {
    theUnit->LinkToPlayerList(thePrevious);
    thePrevious = theUnit;
  }
  // The buckets need no change: the order inside each run is kept, so its first unit and count
  // still hold.
  mFirstUnit = theUnits.empty() ? nullptr : theUnits.front();
  mLastUnit = thePrevious;
  return true;
}

RTSUnit* RTSPlayer::FindUnitByID(uint32_t inUnitID) const {
  // Searches one run instead of the whole list: id 0x03000085 has low bits 5, so the units of
  // bucket 5 are compared.
  const Bucket& theBucket = mUnitBuckets[inUnitID & kBucketMask];
  RTSUnit* theUnit = theBucket.mFirst;
  for (uint32_t i = 0; i < theBucket.mCount && theUnit != nullptr; ++i, theUnit = theUnit->mNextPlayerUnit) {
    if (theUnit->mUnitID == inUnitID) return theUnit;
  }
  return nullptr;
}

RTSUnit* RTSPlayer::ScheduleUnitRemoval(RTSUnit* inUnit, bool inForce) {
  if (!ESVerify(inUnit != nullptr)) return inUnit;
  if (inUnit->mQueuedForDelete != 0 && !inForce) return inUnit;
  inUnit->mQueuedForDelete = 1;
  // Listed once only: a second entry would unlink and release the unit twice.
  // Forcing still lists a unit that carries the mark without being listed
  // (one restored with the mark set).
  if (std::find(mUnitsToRemove.begin(), mUnitsToRemove.end(), inUnit) == mUnitsToRemove.end()) {
    mUnitsToRemove.push_back(inUnit);
  }
  return inUnit;
}

void RTSPlayer::UnlinkUnit(RTSUnit* inUnit) {
  // The ends and the bucket are corrected from the unit's own links, so the unit itself is
  // unlinked last.
  if (mFirstUnit == inUnit) mFirstUnit = inUnit->mNextPlayerUnit;
  if (mLastUnit == inUnit) mLastUnit = inUnit->mPrevPlayerUnit;
  Bucket& theBucket = mUnitBuckets[inUnit->mUnitID & kBucketMask];
  if (theBucket.mCount > 0) --theBucket.mCount;
  if (theBucket.mCount == 0) {
    theBucket.mFirst = nullptr;
  } else if (theBucket.mFirst == inUnit) {
    // The count is still above 0 and runs are contiguous, so the next unit belongs to the same
    // bucket.
    theBucket.mFirst = inUnit->mNextPlayerUnit;
  }
  inUnit->UnlinkFromPlayerList();
}

void RTSPlayer::RemoveScheduledUnits() {
  // Swapped out so that a unit scheduled during this batch waits for the next one. The list holds
  // no references, so a scheduled unit must stay alive until here.
  std::vector<RTSUnit*> theUnits;
  theUnits.swap(mUnitsToRemove);
  for (RTSUnit* theUnit : theUnits) {
    // Only a unit of this player's list may change the runs.
    if (!ESVerify(FindUnitByID(theUnit->mUnitID) == theUnit)) continue;
    if (theUnit->HasWorldLink() && mHasVision != 0) theUnit->RemoveVisibilityHere();
    ReleaseUnitFromMap(theUnit);
    UnlinkUnit(theUnit);
    ClearUnitGoals(theUnit);
    --mUnitCount;
    if (theUnit->mIsValid) theUnit->Invalidate();
    // Returns the reference taken by AddUnit. It may be the last one, so nothing may use the unit
    // after this.
    theUnit->Dereference();
  }
  DropEmptyActiveGroups();
}

void RTSPlayer::ClearUnitIndex() {
  // Drops the index's references alone; the units stay registered through the list's. Calling it
  // without an index is fine.
  if (mUnitIndex != nullptr) {
    for (auto& theList : *mUnitIndex) {
      for (auto& thePair : theList) thePair.second->Dereference();
    }
    mUnitIndex.reset();
  }
  mUnitIndexBuilt = 0;
  mUnitIndexSorted = 0;
}

ESResult RTSPlayer::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  for (RTSUnit* theUnit = mFirstUnit; theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    theUnit->RepairPointers(inMajor, inMinor);
  }
  // The load is complete: the restore index holds its references no longer.
  ClearUnitIndex();
  return keseOK;
}

ESResult RTSPlayer::PersistBucket(const Bucket& inBucket, uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(inBucket.mCount);
  // An empty bucket is stored as its zero count and nothing more.
  if (theResult != keseOK || inBucket.mCount == 0) return theResult;
  // The first unit, then the others from the run's last back to its second:
  // each restored unit goes behind the run's first, which rebuilds the run.
  std::vector<RTSUnit*> theRun;
  theRun.reserve(inBucket.mCount);
  RTSUnit* theUnit = inBucket.mFirst;
  for (uint32_t i = 0; i < inBucket.mCount && theUnit != nullptr; ++i, theUnit = theUnit->mNextPlayerUnit) {
    theRun.push_back(theUnit);
  }
  // A chain shorter than the count would leave fewer records than the count just written promises.
  if (!ESVerify(theRun.size() == inBucket.mCount)) return keseCorruptData;
  theResult = PersistUnit(theRun.front(), inMajor, inMinor, outFile);
  // A run A, B, C, D is written as A, D, C, B. Reading gives A, then A D, A C D and finally A B C
  // D. The run is not empty here, so size() - 1 cannot wrap, and a single unit skips the loop.
  for (size_t i = theRun.size() - 1; theResult == keseOK && i >= 1; --i) {
    theResult = PersistUnit(theRun[i], inMajor, inMinor, outFile);
  }
  return theResult;
}

ESResult RTSPlayer::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  // The order of the writes is the file format, and Restore must read the same fields in the same
  // order. The first failure stops the chain and is returned.
  ESResult theResult = outFile.Write(mHasVision);
  if (theResult == keseOK) theResult = outFile.Write(mSeesAll);
  if (theResult == keseOK) theResult = outFile.Write(mNextUnitSerial);
  if (theResult == keseOK) theResult = outFile.Write(mNumber);
  if (theResult == keseOK) theResult = outFile.Write(mCommID);
  if (theResult == keseOK) theResult = mColor.Save(outFile);
  if (theResult == keseOK) theResult = mName.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mUnitCount);
  for (uint32_t b = 0; theResult == keseOK && b < kBucketCount; ++b) {
    theResult = PersistBucket(mUnitBuckets[b], inMajor, inMinor, outFile);
  }
  if (theResult == keseOK) theResult = outFile.Write(mIsObserver);
  return theResult;
}

ESResult RTSPlayer::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Registration adds to the count and the runs, so the player should hold no units yet. The new
  // index has to exist before the first record, as AddUnit fills it.
  ClearUnitIndex();
  mUnitIndex = std::make_unique<UnitIndex>();
  mUnitIndexSorted = 0;
  mUnitIndexBuilt = 1;

  uint32_t theNumber = 0;
  ESResult theResult = inFile.Read(mHasVision);
  if (theResult == keseOK) theResult = inFile.Read(mSeesAll);
  if (theResult == keseOK) theResult = inFile.Read(mNextUnitSerial);
  if (theResult == keseOK) theResult = inFile.Read(theNumber);
  // The number indexes the world's players: a file must not move it out.
  if (theResult == keseOK && theNumber > kMaxPlayerNumber) theResult = keseCorruptData;
  if (theResult == keseOK) mNumber = theNumber;
  // Keeps the serial within 24 bits, so that the ids AddUnit builds from it cannot reach into the
  // player number.
  mNextUnitSerial &= kSerialMask;
  if (theResult == keseOK) theResult = inFile.Read(mCommID);
  if (theResult == keseOK) theResult = mColor.Load(inFile);
  if (theResult == keseOK) {
    // The dark and packed colours are not in the file and are derived again from the loaded
    // colour.
    mDarkColor = DarkOf(mColor);
    UpdatePackedColors();
    theResult = mName.Load(inFile);
  }
  int32_t theSavedCount = 0;  // not kept: registration counts the units again
  if (theResult == keseOK) theResult = inFile.Read(theSavedCount);
  for (uint32_t b = 0; theResult == keseOK && b < kBucketCount; ++b) {
    uint32_t theCount = 0;
    theResult = inFile.Read(theCount);
    // Bounds the count by what the file can still hold: 190 remaining bytes allow at most 190 / 19
    // = 10 units. Dividing avoids the overflow a multiplication could have.
    if (theResult == keseOK && theCount > inFile.GetRemaining() / kMinUnitRecordSize) theResult = keseCorruptData;
    for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) theResult = RestoreUnit(inMajor, inMinor, inFile);
  }
  if (theResult == keseOK) theResult = inFile.Read(mIsObserver);
  // A failed load never reaches RepairPointers: release the index now.
  if (theResult != keseOK) ClearUnitIndex();
  return theResult;
}
