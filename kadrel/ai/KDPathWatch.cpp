// The saved form of the path manager's repeated-request watch.
#include "kadrel/ai/KDPathWatch.h"

#include <utility>

#include "engine/fs/FSBasicFile.h"

namespace {

// Smallest sizes of the repeated records, to bound counts by the file.
constexpr uint32_t kRecentBytes = 4 * 4;
// The least a unit takes is its id and its target count, 8 bytes; its targets are checked
// separately with kTargetBytes.
constexpr uint32_t kUnitBytes = 4 + 4;
constexpr uint32_t kTargetBytes = 3 * 4;


}  // namespace

// Restore reads the fields in exactly this order, so a change here needs the same change there.
// The first failed write sticks in theResult: the loops still run to their end, but nothing more
// is written. One recent request and one unit with two targets take 4 + 4 + 4 + 16 + 4 + 8 + 24 =
// 64 bytes.
ESResult KDPathWatch::Persist(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(mNextRequestAnalysisTime);
  if (theResult == keseOK) theResult = outFile.Write(mNextRepeatCheckTime);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mRecentRequests.size()));
  for (const KDRecentPathRequest& theRecord : mRecentRequests) {
    if (theResult == keseOK) theResult = outFile.Write(theRecord.mTargetX);
    if (theResult == keseOK) theResult = outFile.Write(theRecord.mTargetY);
    if (theResult == keseOK) theResult = outFile.Write(theRecord.mUnitId);
    if (theResult == keseOK) theResult = outFile.Write(theRecord.mTime);
  }
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mRepeatedRequests.size()));
  // The map yields ascending unit ids, which is the order Restore insists on.
  for (const auto& [theUnitId, theTargets] : mRepeatedRequests) {
    if (theResult == keseOK) theResult = outFile.Write(theUnitId);
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theTargets.size()));
    for (const auto& [theTarget, theCount] : theTargets) {
      if (theResult == keseOK) theResult = outFile.Write(theTarget.mX);
      if (theResult == keseOK) theResult = outFile.Write(theTarget.mY);
      if (theResult == keseOK) theResult = outFile.Write(theCount);
    }
  }
  return theResult;
}

ESResult KDPathWatch::Restore(FSBasicFile& inFile) {
  // Everything is read into a local watch, so an error at any point leaves this one untouched.
  KDPathWatch theRead;
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theRead.mNextRequestAnalysisTime);
  if (theResult == keseOK) theResult = inFile.Read(theRead.mNextRepeatCheckTime);
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  // The count is checked before the loop, so a damaged one cannot make the deque grow without
  // bound: 1000 records need 16000 bytes still in the file.
  if (theResult == keseOK && !inFile.CanHold(theCount, kRecentBytes)) theResult = keseOutOfRange;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    KDRecentPathRequest theRecord;
    theResult = inFile.Read(theRecord.mTargetX);
    if (theResult == keseOK) theResult = inFile.Read(theRecord.mTargetY);
    if (theResult == keseOK) theResult = inFile.Read(theRecord.mUnitId);
    if (theResult == keseOK) theResult = inFile.Read(theRecord.mTime);
    if (theResult == keseOK) theRead.mRecentRequests.push_back(theRecord);
  }
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  if (theResult == keseOK && !inFile.CanHold(theCount, kUnitBytes)) theResult = keseOutOfRange;
  for (uint32_t i = 0; theResult == keseOK && i < theCount; ++i) {
    uint32_t theUnitId = 0;
    uint32_t theTargets = 0;
    theResult = inFile.Read(theUnitId);
    if (theResult == keseOK) theResult = inFile.Read(theTargets);
    if (theResult == keseOK && !inFile.CanHold(theTargets, kTargetBytes)) theResult = keseOutOfRange;
    // Written in id order, each unit once.
    if (theResult == keseOK && !theRead.mRepeatedRequests.empty() && theRead.mRepeatedRequests.rbegin()->first >= theUnitId) {
      // The last key of the map is the highest id so far, so ids 5, 9, 7 and 5, 9, 9 both fail at
      // the third unit.
      theResult = keseCorruptData;
    }
    if (theResult != keseOK) break;
    // The lookup creates the entry even when no targets follow, so a unit saved with an empty list
    // is kept and the restored watch equals the saved one.
    std::map<U2DPoint, int32_t>& theMap = theRead.mRepeatedRequests[theUnitId];
    for (uint32_t t = 0; theResult == keseOK && t < theTargets; ++t) {
      U2DPoint theTarget;
      int32_t theValue = 0;
      theResult = inFile.Read(theTarget.mX);
      if (theResult == keseOK) theResult = inFile.Read(theTarget.mY);
      if (theResult == keseOK) theResult = inFile.Read(theValue);
      // A target listed twice for one unit is refused by emplace and counts as damage; unlike the
      // unit ids, the order of targets is not checked.
      if (theResult == keseOK && !theMap.emplace(theTarget, theValue).second) theResult = keseCorruptData;
    }
  }
  if (theResult == keseOK) *this = std::move(theRead);
  return theResult;
}
