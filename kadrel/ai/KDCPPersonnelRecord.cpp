// The personnel's saved record: the pool, the requests with their lines,
// the next request id and the parked units; and the repair that finds the
// units again after loading.
#include <cstdio>
#include <set>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Saves the computer player's free units, open requests and parked unit ids, and rebuilds them in
// two stages. Units are stored as ids: Restore reads only those, and RepairPointers later looks
// each one up in the world, takes a reference and drops what it cannot find. The repair therefore
// has to follow Restore, once the world's units can be looked up. Fields are read in exactly the
// order they are written, and the sizes below must follow any change to that order. The checksum
// and the text dump condense the live state for comparing simulations.
constexpr uint32_t kRecordPoolEntrySize = 8;
// Three 4-byte ids (delivered unit, class, wanted unit) and the one-byte handled flag: 4 + 4 + 4 +
// 1 = 13.
constexpr uint32_t kRecordEntrySize = 13;
/// A request's id and its record without lines.
constexpr uint32_t kRecordRequestSize = 4 + 4 + 4 + 4 + 2 + 4 + 8 + 4 + 4;

// Null when the lookup gives null or an object that is no KDUnit, since dynamic_cast yields null
// for both; the repair drops such items.
KDComplexUnit* RecordFindUnit(int32_t inUnitID) {
  auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inUnitID)));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

/// Reads a count and refuses one that the rest of the file cannot hold at
/// inSize bytes an item.
ESResult PersonnelReadCount(FSBasicFile& inFile, uint32_t inSize, uint32_t& outCount) {
  const ESResult r = inFile.Read(outCount);
  if (r != keseOK) return r;
  // Dividing the remaining bytes avoids the overflow that count times size could have: with 100
  // bytes left and 13 per line, 7 is accepted and 8 refused. The test runs before the caller
  // allocates, so a damaged count cannot demand a huge buffer.
  return outCount > inFile.GetRemaining() / inSize ? keseCorruptData : keseOK;
}
}  // namespace

ESResult KDCPPersonnelRequest::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(static_cast<uint32_t>(mEntries.size()));
  for (const KDCPPersonnelEntry& e : mEntries) {
    // -1 marks a line still open, the value RepairPointers tests for. The first failed write stays
    // in r and skips the later ones.
    const int32_t theUnit = e.mUnit != nullptr ? static_cast<int32_t>(e.mUnit->mUnitID) : -1;
    if (r == keseOK) r = outFile.Write(theUnit);
    if (r == keseOK) r = outFile.Write(e.mClassID);
    if (r == keseOK) r = outFile.Write(e.mUnitID);
    if (r == keseOK) r = outFile.Write(e.mHandled);
  }
  if (r == keseOK) r = outFile.Write(mFillFraction);
  if (r == keseOK) r = outFile.Write(mId);
  if (r == keseOK) r = outFile.Write(mContinentId);
  if (r == keseOK) r = outFile.Write(mTownId);
  if (r == keseOK) r = outFile.Write(mPoint.mX);
  if (r == keseOK) r = outFile.Write(mPoint.mY);
  if (r == keseOK) r = outFile.Write(mRequestTime);
  if (r == keseOK) r = outFile.Write(mExpiryTime);
  return r;
}

ESResult KDCPPersonnelRequest::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult r = PersonnelReadCount(inFile, kRecordEntrySize, theCount);
  if (r != keseOK) return r;
  mEntries.assign(theCount, KDCPPersonnelEntry{});
  // Runs parallel to mEntries, index for index. mUnit stays null until RepairPointers, so dropping
  // a half-read request releases no unit.
  mSavedUnitIDs.assign(theCount, -1);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) {
    KDCPPersonnelEntry& e = mEntries[i];
    r = inFile.Read(mSavedUnitIDs[i]);
    if (r == keseOK) r = inFile.Read(e.mClassID);
    if (r == keseOK) r = inFile.Read(e.mUnitID);
    if (r == keseOK) r = inFile.Read(e.mHandled);
    // Set and Grant use -1 for a line that names no unit, so a stored 0 is brought to that form.
    if (e.mUnitID == 0) e.mUnitID = -1;
  }
  if (r == keseOK) r = inFile.Read(mFillFraction);
  if (r == keseOK) r = inFile.Read(mId);
  if (r == keseOK) r = inFile.Read(mContinentId);
  if (r == keseOK) r = inFile.Read(mTownId);
  if (r == keseOK) {
    r = inFile.Read(mPoint.mX);
    if (r == keseOK) r = inFile.Read(mPoint.mY);
    // A half-read point would look like a real place to GetTownId; (0, 0) stands for none.
    if (r != keseOK) mPoint = U2DPoint{0, 0};
  }
  if (r == keseOK) r = inFile.Read(mRequestTime);
  if (r == keseOK) r = inFile.Read(mExpiryTime);
  return r;
}

int32_t KDCPPersonnelRequest::RepairPointers(uint32_t, uint32_t) {
  mDeliveredCount = 0;
  // Lines are plain structs, so copying one neither takes nor gives back a reference; the
  // reference taken below passes to mEntries with the final move. Of four saved lines, one
  // delivered and found, one delivered but gone and two open of a combat class, three are kept:
  // mDeliveredCount is 1 and the fraction 1/3.
  std::vector<KDCPPersonnelEntry> theKept;
  for (size_t i = 0; i < mEntries.size(); ++i) {
    KDCPPersonnelEntry e = mEntries[i];
    e.mUnit = nullptr;
    const int32_t theSaved = i < mSavedUnitIDs.size() ? mSavedUnitIDs[i] : -1;
    if (theSaved == -1) {
      // An open line keeps its saved mHandled, so training already ordered still counts as
      // ordered.
      if (KDCPIsCombatUnitKind(e.mClassID)) theKept.push_back(e);
      continue;
    }
    KDComplexUnit* const theUnit = RecordFindUnit(theSaved);
    if (theUnit == nullptr || !KDCPIsCombatUnit(theUnit)) continue;
    theUnit->Reference();
    theUnit->mComputerPlayerState = kkdcpStatePooled;
    e.mUnit = theUnit;
    e.mHandled = 1;
    ++mDeliveredCount;
    theKept.push_back(e);
  }
  mEntries = std::move(theKept);
  mSavedUnitIDs.clear();
  RefreshFillFraction();
  // Called for its side effect: the saved town id gives way to that of the town now found at the
  // request's point, if there is one.
  GetTownId();
  return 0;
}

ESResult KDCPPersonnel::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = outFile.Write(static_cast<uint32_t>(mAvailableUnits.size()));
  // A multimap yields units of equal class in insertion order and the repair inserts in file
  // order, so their order of arrival survives the save.
  for (const auto& [theClass, theUnit] : mAvailableUnits) {
    if (r == keseOK) r = outFile.Write(theClass);
    if (r == keseOK) r = outFile.Write(static_cast<int32_t>(theUnit != nullptr ? theUnit->mUnitID : 0));
  }
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mRequests.size()));
  for (const auto& [theID, theRequest] : mRequests) {
    if (r == keseOK) r = outFile.Write(theID);
    if (r == keseOK) r = theRequest->Persist(inMajor, inMinor, outFile);
  }
  if (r == keseOK) r = outFile.Write(mNextRequestId);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mParkedUnitIds.size()));
  for (const int32_t theID : mParkedUnitIds) {
    if (r == keseOK) r = outFile.Write(theID);
  }
  return r;
}

ESResult KDCPPersonnel::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Read into fresh containers; the manager changes only when the whole
  // record was read.
  std::vector<std::pair<int32_t, int32_t>> thePool;
  std::map<int32_t, KDCPPersonnelRequest*> theRequests;
  std::set<int32_t> theParked;
  int32_t theNextID = 0;
  // The map holds raw pointers and would not give back the references itself when a read fails.
  const auto Discard = [&theRequests] {
    for (auto& [theID, theRequest] : theRequests) theRequest->Dereference();
  };
  uint32_t theCount = 0;
  ESResult r = PersonnelReadCount(inFile, kRecordPoolEntrySize, theCount);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) {
    int32_t theClass = 0, theUnit = 0;
    r = inFile.Read(theClass);
    if (r == keseOK) r = inFile.Read(theUnit);
    if (r == keseOK) thePool.emplace_back(theClass, theUnit);
  }
  if (r == keseOK) r = PersonnelReadCount(inFile, kRecordRequestSize, theCount);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) {
    int32_t theID = 0;
    r = inFile.Read(theID);
    if (r != keseOK) break;
    auto* const theRequest = new KDCPPersonnelRequest(this);
    r = theRequest->Restore(inMajor, inMinor, inFile);
    // The key written by the pool replaces the id from the request's own record, so mId and the
    // map key agree.
    theRequest->mId = theID;
    // A request goes into the map even when its own read failed, so that Discard finds it.
    if (KDCPPersonnelRequest*& theSlot = theRequests[theID]; theSlot != nullptr) {
      // Two requests of one id: the file is damaged.
      theRequest->Dereference();
      r = keseCorruptData;
    } else {
      theSlot = theRequest;
    }
  }
  if (r == keseOK) r = inFile.Read(theNextID);
  if (r == keseOK) r = PersonnelReadCount(inFile, 4, theCount);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) {
    int32_t theID = 0;
    r = inFile.Read(theID);
    if (r == keseOK) theParked.insert(theID);
  }
  if (r != keseOK) {
    Discard();
    return r;
  }
  ClearPool();
  ClearRequests();
  mSavedPool = std::move(thePool);
  mRequests = std::move(theRequests);
  mParkedUnitIds = std::move(theParked);
  mNextRequestId = theNextID;
  mNextUpdateTime = 0;
  return keseOK;
}

int32_t KDCPPersonnel::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  ClearPool();
  // An id listed twice would put one unit in the pool twice, ready for two requests; only its
  // first entry counts.
  std::set<int32_t> theSeen;
  for (const auto& [theClass, theID] : mSavedPool) {
    KDComplexUnit* const theUnit = RecordFindUnit(theID);
    if (theUnit == nullptr || !theSeen.insert(theID).second) continue;
    theUnit->Reference();
    theUnit->mComputerPlayerState = kkdcpStatePooled;
    mAvailableUnits.emplace(theClass, theUnit);
  }
  mSavedPool.clear();
  int32_t theResult = 0;
  for (auto& [theID, theRequest] : mRequests) theResult = theRequest->RepairPointers(inMajor, inMinor);
  // A unit delivered to two lines keeps only its first: in the earliest
  // request, at its last line.
  std::set<uint32_t> theDelivered;
  for (auto& [theID, theRequest] : mRequests) {
    bool theChanged = false;
    // Going backwards keeps the indices still to visit valid when RemoveEntry erases. With unit 7
    // on both lines of a request, index 1 stays, index 0 goes and the delivered count drops from 2
    // to 1.
    for (size_t i = theRequest->mEntries.size(); i-- > 0;) {
      KDComplexUnit* const theUnit = theRequest->mEntries[i].mUnit;
      if (theUnit == nullptr || theDelivered.insert(theUnit->mUnitID).second) continue;
      theRequest->RemoveEntry(i);
      theChanged = true;
    }
    // RemoveEntry corrects the count but leaves the fraction to its caller.
    if (theChanged) theRequest->UpdateFillFraction();
  }
  return theResult;
}

uint32_t KDCPPersonnel::GetChecksum() const {
  // Unsigned addition wraps, so negative values are well defined: an open line of class 100 with
  // unit id -1 and mHandled 0 adds 99. Being a plain sum, it does not change when the same items
  // come in another order.
  uint32_t theSum = static_cast<uint32_t>(mNextRequestId) + mNextUpdateTime;
  for (const auto& [theClass, theUnit] : mAvailableUnits) {
    theSum += static_cast<uint32_t>(theClass) + (theUnit != nullptr ? theUnit->mUnitID : 0);
  }
  for (const auto& [theID, theRequest] : mRequests) {
    theSum += static_cast<uint32_t>(theID) + static_cast<uint32_t>(theRequest->mDeliveredCount) +
              static_cast<uint32_t>(theRequest->mExpiryTime);
    for (const KDCPPersonnelEntry& e : theRequest->mEntries) {
      theSum += static_cast<uint32_t>(e.mClassID) + static_cast<uint32_t>(e.mUnitID) + e.mHandled;
    }
  }
  for (const int32_t theID : mParkedUnitIds) theSum += static_cast<uint32_t>(theID);
  return theSum;
}

void KDCPPersonnel::DumpOutOfSynch(std::string& ioText) const {
  // One buffer serves each line in turn, so it is appended to ioText before the next is formatted;
  // snprintf would cut a longer line at 127 characters.
  char theLine[128];
  std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: Personnel pool: %zu requests: %zu next id: %d next: %u\n",
                mAvailableUnits.size(), mRequests.size(), mNextRequestId, mNextUpdateTime);
  ioText += theLine;
  for (const auto& [theClass, theUnit] : mAvailableUnits) {
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: Pooled: %d %u\n", theClass,
                  theUnit != nullptr ? theUnit->mUnitID : 0u);
    ioText += theLine;
  }
  for (const auto& [theID, theRequest] : mRequests) {
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP: Request: %d lines: %zu delivered: %d expiry: %d\n", theID,
                  theRequest->mEntries.size(), theRequest->mDeliveredCount, theRequest->mExpiryTime);
    ioText += theLine;
  }
}
