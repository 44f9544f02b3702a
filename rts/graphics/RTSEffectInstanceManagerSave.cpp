// The instance manager's saved form: the effect counter, the three package
// collections with their saved instances, and the clock values. Packages are
// not stored as such: they are formed again from their instances' numbers.
#include <algorithm>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"

namespace {

/// A package section cannot hold more packages, or a package more records,
/// than bytes are left: every one takes at least four.
bool CountFits(const FSBasicFile& inFile, uint32_t inCount) { return inCount <= inFile.GetRemaining() / 4; }

// Writes the effect number, the count of saved instances and then their records. Both loops must
// test mSaved alike, or the count would not match the records that follow. A package without saved
// instances is still written, with count 0, and leaves nothing behind when loaded.
int SavePackage(FSBasicFile& inFile, const RTSEffectInstancePackage& inPackage) {
  uint32_t theSaved = 0;
  for (const RTSEffectInstance* theInstance : inPackage.mInstances) theSaved += theInstance->mSaved ? 1 : 0;
  ESResult theResult = inFile.Write(inPackage.mEffectNumber);
  if (theResult == keseOK) theResult = inFile.Write(theSaved);
  for (const RTSEffectInstance* theInstance : inPackage.mInstances) {
    if (theResult != keseOK) break;
    if (theInstance->mSaved) theResult = static_cast<ESResult>(theInstance->Save(inFile));
  }
  return theResult;
}

}  // namespace

// The order of the values is the file format and must stay in step with Load. The first failed
// write ends the save and its result is returned.
int RTSEffectInstanceManager::Save(FSBasicFile& inFile) const {
  auto theSection = [&](auto inBegin, auto inEnd, uint32_t inCount) {
    ESResult theResult = inFile.Write(inCount);
    for (auto theIt = inBegin; theIt != inEnd && theResult == keseOK; ++theIt) {
      theResult = static_cast<ESResult>(SavePackage(inFile, **theIt));
    }
    return theResult;
  };
  std::vector<const RTSEffectInstancePackage*> theTimed;
  // The queues are joined into one list in map order. Their keys are not written, so the loaded
  // form does not tell which queue a package was in.
  for (const auto& [theKey, theQueue] : mTimedPackages) theTimed.insert(theTimed.end(), theQueue.begin(), theQueue.end());
  ESResult theResult = inFile.Write(gNextEffectNumber);
  if (theResult == keseOK) {
    theResult = theSection(mAgedPackages.begin(), mAgedPackages.end(), static_cast<uint32_t>(mAgedPackages.size()));
  }
  if (theResult == keseOK) theResult = inFile.Write(mClock);
  if (theResult == keseOK) theResult = theSection(theTimed.begin(), theTimed.end(), static_cast<uint32_t>(theTimed.size()));
  if (theResult == keseOK) theResult = inFile.Write(mTickStamp);
  if (theResult == keseOK) theResult = inFile.Write(mNextSweepTime);
  if (theResult == keseOK) {
    theResult = theSection(mDrawTimePackages.begin(), mDrawTimePackages.end(),
                           static_cast<uint32_t>(mDrawTimePackages.size()));
  }
  return theResult;
}

// Reads what Save wrote and puts each instance on mPendingInstances with its package's effect
// number; no package is made here. After a failure the values and instances read so far stay in
// the manager.
int RTSEffectInstanceManager::Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  auto theSection = [&]() -> int {
    uint32_t thePackages = 0;
    ESResult theResult = inFile.Read(thePackages);
    if (theResult != keseOK) return theResult;
    // Bounds the loops on a damaged count: with 100 bytes left, at most 25 packages are accepted.
    if (!CountFits(inFile, thePackages)) return keseCorruptData;
    for (uint32_t p = 0; p < thePackages; ++p) {
      int32_t theNumber = 0;
      uint32_t theRecords = 0;
      theResult = inFile.Read(theNumber);
      if (theResult == keseOK) theResult = inFile.Read(theRecords);
      if (theResult != keseOK) return theResult;
      if (!CountFits(inFile, theRecords)) return keseCorruptData;
      for (uint32_t r = 0; r < theRecords; ++r) {
        RTSEffectInstance* const theInstance = CreateInstance();
        theInstance->Reset();
        // Set here because the record has no manager, and ResolveDefinition later asks it for the
        // clock.
        theInstance->mManager = this;
        const int theRead = theInstance->Load(inMajor, inMinor, inFile);
        // Listed before the result is tested, so that an instance whose record broke off is still
        // held by the list and not lost.
        mPendingInstances.push_back({theInstance, nullptr, theNumber, true});
        if (theRead != 0) return theRead;
      }
    }
    return keseOK;
  };
  int theResult = inFile.Read(gNextEffectNumber);
  if (theResult == keseOK) theResult = theSection();
  if (theResult == keseOK) theResult = inFile.Read(mClock);
  if (theResult == keseOK) theResult = theSection();
  if (theResult != keseOK) return theResult;
  // Turns round the aged and timed instances only, as the draw-time section is read afterwards.
  // Aged A, B, timed C and draw-time D end up as C, B, A, D.
  std::reverse(mPendingInstances.begin(), mPendingInstances.end());
  theResult = inFile.Read(mTickStamp);
  if (theResult == keseOK) theResult = inFile.Read(mNextSweepTime);
  if (theResult == keseOK) theResult = theSection();
  return theResult;
}
