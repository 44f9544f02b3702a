// The world's contagion helpers: making and destroying them, replacement,
// the saved block and its repair, checksum and dump.
#include "kadrel/calamities/KDContagionManager.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "rts/map/RTSTile.h"

namespace {
/// The smallest helper record: count, id, two times and the infections.
constexpr uint32_t kSmallestHelperBytes = 4 + 4 + 4 + 4 + 4;
}  // namespace

KDContagionManager::~KDContagionManager() = default;

// Destroying the helpers here releases their units without telling any functor, so effects on
// those units are not undone. Restore calls this first, and emptying mRestoredCalamityOffsets also
// lets DestroyContagionHelper work again.
void KDContagionManager::Clear() {
  mHelpers.clear();
  mUniqueNumber = 0;
  mRestoredCalamityOffsets.clear();
}

int32_t KDContagionManager::CreateContagionHelper(KDContagionFunctor* inFunctor, KDCalamity* inCalamity,
                                                  KDUnit* inFirstUnit) {
  auto theHelper = std::make_unique<KDContagionHelper>(inFunctor, inCalamity);
  // The counter is raised before use, so the first id after Clear is 1; the -1 a helper is built
  // with means it has no id yet.
  mUniqueNumber += 1;
  theHelper->mHelperID = mUniqueNumber;
  // The helper joins mHelpers only after this call, so FindContagionHelper returns null for its id
  // while the first unit is being infected.
  if (inFirstUnit != nullptr) theHelper->Infect(inFirstUnit, true);
  mHelpers.push_back(std::move(theHelper));
  return mUniqueNumber;
}

bool KDContagionManager::DestroyContagionHelper(int32_t inID) {
  // Offsets are present only between Restore and the end of the repair loop. Erasing a helper in
  // that time would shift mHelpers against mRestoredCalamityOffsets, which RepairPointers pairs by
  // index.
  if (!mRestoredCalamityOffsets.empty()) return true;
  const auto theFound = std::find_if(mHelpers.begin(), mHelpers.end(),
                                     [inID](const auto& inHelper) { return inHelper->mHelperID == inID; });
  if (theFound != mHelpers.end()) mHelpers.erase(theFound);
  return true;
}

KDContagionHelper* KDContagionManager::FindContagionHelper(int32_t inID) const {
  for (const auto& theHelper : mHelpers) {
    if (theHelper->mHelperID == inID) return theHelper.get();
  }
  return nullptr;
}

void KDContagionManager::ReplaceUnit(KDUnit* inOld, KDUnit* inNew) {
  for (const auto& theHelper : mHelpers) theHelper->ReplaceUnit(inOld, inNew);
}

ESResult KDContagionManager::Save(FSBasicFile& outFile) const {
  const KDCalamityManager& theManager = KDCalamityManager::Instance();
  int32_t theIndex = 0;
  uint32_t theCount = 0;
  // The count goes in front of the records, so it needs a pass of its own. Both passes must use
  // the same test, or a load would read too many or too few records.
  for (const auto& theHelper : mHelpers) {
    if (theManager.FindActiveCalamityIndex(theHelper->mCalamity, theIndex)) ++theCount;
  }
  ESResult r = outFile.Write(theCount);
  for (size_t i = 0; i < mHelpers.size() && r == keseOK; ++i) {
    // A helper whose calamity ended without destroying it is not written:
    // it is left out of the count, and a load would drop it anyway.
    if (!theManager.FindActiveCalamityIndex(mHelpers[i]->mCalamity, theIndex)) continue;
    r = outFile.Write(theIndex);
    if (r == keseOK) r = mHelpers[i]->Save(outFile);
  }
  return r;
}

ESResult KDContagionManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  Clear();
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // An entry takes at least 4 bytes of offset and 20 of record. With 100 bytes left, 100 / 24
  // gives 4, so a count of 5 is refused before anything is built. Dividing avoids the overflow
  // that multiplying a huge count could cause.
  if (r == keseOK && theCount > inFile.GetRemaining() / (kSmallestHelperBytes + 4)) r = keseCorruptData;
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) {
    int32_t theOffset = -1;
    r = inFile.Read(theOffset);
    // The functor and calamity stay null until RepairPointers supplies them; only the offset is
    // known here.
    auto theHelper = std::make_unique<KDContagionHelper>(nullptr, nullptr);
    if (r == keseOK) r = theHelper->Restore(inMajor, inMinor, inFile);
    if (r != keseOK) break;
    // Both lists grow only after the whole record was read, so entry i of one belongs to entry i
    // of the other even when a later record fails.
    mRestoredCalamityOffsets.push_back(theOffset);
    mHelpers.push_back(std::move(theHelper));
  }
  return r;
}

void KDContagionManager::RepairPointers(const std::vector<KDCalamity*>& inCalamities,
                                        const std::vector<KDCalamity*>& inDropped) {
  // Save does not write the counter, so it is rebuilt as the largest id among the kept helpers.
  // With ids 3 and 7 kept and 9 orphaned it becomes 7, and the next helper made gets 8.
  mUniqueNumber = 0;
  std::vector<int32_t> theOrphans;
  // A negative offset or one past the end gives null, so with the default empty inDropped no
  // helper finds a dropped calamity.
  const auto At = [](const std::vector<KDCalamity*>& inList, int32_t inOffset) {
    return inOffset >= 0 && static_cast<size_t>(inOffset) < inList.size() ? inList[static_cast<size_t>(inOffset)] : nullptr;
  };
  for (size_t i = 0; i < mHelpers.size(); ++i) {
    KDContagionHelper& theHelper = *mHelpers[i];
    const int32_t theOffset = i < mRestoredCalamityOffsets.size() ? mRestoredCalamityOffsets[i] : -1;
    KDCalamity* const theCalamity = At(inCalamities, theOffset);
    if (theCalamity == nullptr || theCalamity->mClass == nullptr) {
      // The units keep in their saved records what the dropped calamity
      // did to them (a hold, a spur, a weakened attack): without this they
      // would keep it for the rest of the game.
      if (KDCalamity* const theDropped = At(inDropped, theOffset); theDropped != nullptr && theDropped->mClass != nullptr) {
        // The order matters: the functor must be set before it can be told of the releases, and
        // RepairUnits must turn the restored ids into units before ReleaseAll has any to release.
        // Both pointers are then cleared, so the orphan keeps none to the dropped calamity.
        theHelper.mCalamity = theDropped;
        theHelper.mFunctor = theDropped->mClass->GetContagionFunctor();
        theHelper.RepairUnits();
        theHelper.ReleaseAll(true);
        theHelper.mCalamity = nullptr;
        theHelper.mFunctor = nullptr;
      }
      // Orphans are only noted here, because erasing inside the loop would move the later helpers
      // away from their offsets.
      theOrphans.push_back(theHelper.mHelperID);
      continue;
    }
    theHelper.mCalamity = theCalamity;
    theHelper.mFunctor = theCalamity->mClass->GetContagionFunctor();
    theHelper.RepairUnits();
    mUniqueNumber = std::max(mUniqueNumber, theHelper.mHelperID);
  }
  // This must come before the destroy loop, as DestroyContagionHelper does nothing while offsets
  // remain.
  mRestoredCalamityOffsets.clear();
  for (const int32_t theID : theOrphans) DestroyContagionHelper(theID);
}

uint32_t KDContagionManager::ComputeChecksum() const {
  // The sum wraps as unsigned arithmetic and does not depend on the order of the helpers.
  uint32_t theSum = static_cast<uint32_t>(mUniqueNumber);
  for (const auto& theHelper : mHelpers) theSum += theHelper->ComputeChecksum();
  return theSum;
}

ESResult KDContagionManager::DumpOutOfSynchInfo(FSBasicFile& outFile) const {
  ESResult r = RTSDumpPrintf(outFile, "\nOUT OF SYNCH DUMP:  Contangion Manager Dump\n");
  if (r == keseOK) {
    r = RTSDumpPrintf(outFile, "\nOUT OF SYNCH DUMP:  Contangion Manager Help list size %d\n",
                      static_cast<int32_t>(mHelpers.size()));
  }
  for (size_t i = 0; i < mHelpers.size() && r == keseOK; ++i) r = mHelpers[i]->DumpOutOfSynchInfo(outFile);
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  KDContagionManager-Unique Number is %d\n", mUniqueNumber);
  return r;
}
