// The saved game's calamity-list section.
#include "kadrel/persistent/KDPCalamityHelper.h"

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The bytes of the smallest calamity record (no effect-generation ids).
constexpr uint32_t kSmallestCalamityBytes = 16 + 12 + 12 + 4 + 4 + 4 + 4 * 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 5;
}  // namespace

KDPCalamityHelper::KDPCalamityHelper() : FSPersistent(kkdcidCalamityList) {}

KDPCalamityHelper::~KDPCalamityHelper() = default;

KDPCalamityHelper& KDPCalamityHelper::operator=(const KDPCalamityHelper&) { return *this; }

// Writes the count, then one record per calamity in list order. After a failed write the loop ends
// and that error is returned. ReadCalamities expects the same layout.
ESResult KDPCalamityHelper::WriteCalamities(FSBasicFile& outFile, const std::vector<std::unique_ptr<KDCalamity>>& inList) {
  ESResult r = outFile.Write(static_cast<uint32_t>(inList.size()));
  for (size_t i = 0; i < inList.size() && r == keseOK; ++i) {
    int32_t theIndex = 0;
    ESVerify(KDCalamityManager::Instance().GetCalamityClassOffsetToSave(inList[i]->mClass, theIndex));
    r = inList[i]->Save(outFile);
  }
  return r;
}

// Restore relies on this order: active list, contagion block, end marker, pending list. Even an
// empty pending list writes its count, so bytes after the marker show that the block is there.
ESResult KDPCalamityHelper::Persist(uint32_t, uint32_t, FSBasicFile& outFile) {
  const KDCalamityManager& theManager = KDCalamityManager::Instance();
  ESResult r = WriteCalamities(outFile, theManager.GetActiveCalamities());
  const KDContagionManager* const theContagion = gWorld.GetContagionManager();
  // A world with no contagion manager still gets a block, from this object's own mContagion.
  // Without it Restore would take the marker and the pending list for contagion data.
  if (r == keseOK) r = theContagion != nullptr ? theContagion->Save(outFile) : mContagion.Save(outFile);
  if (r == keseOK) r = outFile.Write(kEndMarker);
  // Queued calamities start at the next update: without them a game saved
  // in that tick would lose them.
  if (r == keseOK) r = WriteCalamities(outFile, theManager.GetPendingCalamities());
  return r;
}

// On failure the calamities read before the bad one stay in outList, so a caller must go by the
// result and not by the list.
ESResult KDPCalamityHelper::ReadCalamities(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile,
                                           std::vector<std::unique_ptr<KDCalamity>>& outList) {
  outList.clear();
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 300 bytes
  // left at most two of the smallest records fit, so a count of 3 is refused before anything is
  // allocated.
  if (r == keseOK && theCount > inFile.GetRemaining() / kSmallestCalamityBytes) r = kkdsgDamaged;
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) {
    auto theCalamity = std::make_unique<KDCalamity>();
    r = theCalamity->Restore(inMajor, inMinor, inFile);
    if (r == keseOK) outList.push_back(std::move(theCalamity));
  }
  return r;
}

ESResult KDPCalamityHelper::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Cleared here because the pending list is read only when bytes follow the marker; otherwise
  // entries of an earlier read would remain.
  mPending.clear();
  ESResult r = ReadCalamities(inMajor, inMinor, inFile, mCalamities);
  // Files saved before the contagion block existed end with the marker.
  if (r == keseOK && inFile.GetRemaining() != sizeof(int32_t)) r = mContagion.Restore(inMajor, inMinor, inFile);
  int32_t theEndMarker = 0;
  if (r == keseOK) r = inFile.Read(theEndMarker);
  if (r == keseOK && theEndMarker != kEndMarker) r = kkdsgDamaged;
  if (r == keseOK && inFile.GetRemaining() > 0) r = ReadCalamities(inMajor, inMinor, inFile, mPending);
  return r;
}

// An id of -1 means that the calamity has no such unit; any other id has to resolve. Each refusal
// comes before the first setter, so a calamity that gets false is unchanged and has taken no media
// reference.
bool KDPCalamityHelper::RepairUnits(KDCalamity& ioCalamity) {
  if (ioCalamity.mClass == nullptr) return false;
  const auto Find = [](int32_t inID) {
    // Negative ids never reach the world's lookup, and an object that is not a KDUnit counts as
    // not found.
    return inID >= 0 ? dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inID))) : nullptr;
  };
  KDUnit* const theCaster = Find(ioCalamity.mCasterID);
  if (ioCalamity.mCasterID != -1 && theCaster == nullptr) return false;
  const int32_t theTargetID = ioCalamity.mTargetUnitID;
  KDUnit* const theTarget = Find(theTargetID);
  // A drifting cloud's unit may have died and left the world while the
  // cloud goes on: the saved id and flag stay as saved (the checksum holds
  // them) and the kind lets go of the unit at its next update, as the game
  // that was saved does.
  const bool theTargetLost = theTargetID != -1 && theTarget == nullptr;
  if (theTargetLost && !ioCalamity.mClass->GoesOnWithoutTargetUnit(ioCalamity)) return false;
  ioCalamity.SetCaster(theCaster);
  // Skipped for a lost target, so that the saved id is not overwritten.
  if (theTargetID != -1 && !theTargetLost) ioCalamity.SetTargetUnit(theTarget);
  ioCalamity.mClass->AddMediaReference(theCaster != nullptr ? theCaster->GetOwner() : nullptr, true);
  return true;
}

// Active calamities are sorted into kept and dropped first, then the contagion helpers are
// repaired, dropped clouds give up their units, kept ones restart their effects, and the world and
// manager take over last.
ESResult KDPCalamityHelper::RepairPointers(uint32_t, uint32_t) {
  std::vector<KDCalamity*> theRestored;
  // Dropped calamities live until their helpers have given their units back.
  std::vector<std::unique_ptr<KDCalamity>> theDropped;
  // Runs parallel to theRestored, both indexed as the saved list. If the second of three
  // calamities A, B, C is dropped, theRestored holds A, null, C and theDroppedAt holds null, B,
  // null.
  std::vector<KDCalamity*> theDroppedAt;
  for (std::unique_ptr<KDCalamity>& theCalamity : mCalamities) {
    theDroppedAt.push_back(nullptr);
    if (theCalamity != nullptr && !RepairUnits(*theCalamity)) {
      theDroppedAt.back() = theCalamity.get();
      theDropped.push_back(std::move(theCalamity));
    }
    // Null after a drop, because the move above emptied the pointer; the slot stays so that later
    // positions do not shift.
    theRestored.push_back(theCalamity.get());
  }
  for (std::unique_ptr<KDCalamity>& theCalamity : mPending) {
    // Pending calamities take no part in the contagion repair, so a refused one can be deleted at
    // once.
    if (theCalamity != nullptr && !RepairUnits(*theCalamity)) theCalamity.reset();
  }
  mContagion.RepairPointers(theRestored, theDroppedAt);
  for (const std::unique_ptr<KDCalamity>& theCalamity : theDropped) {
    // A calamity dropped for having no class passes through here too: the cast of a null pointer
    // gives null and it is skipped.
    if (const auto* const theCloud = dynamic_cast<const KDCCContinuousAreaOfEffect*>(theCalamity->mClass); theCloud != nullptr) {
      theCloud->RemoveOwnUnitsOfDropped(*theCalamity);
    }
  }
  for (KDCalamity* theCalamity : theRestored) {
    if (theCalamity == nullptr) continue;
    theCalamity->OnLoaded();
    theCalamity->mClass->RestoreEffects(*theCalamity);
  }
  if (KDContagionManager* const theWorld = gWorld.GetContagionManager(); theWorld != nullptr) {
    theWorld->Clear();
    // The world's cleared list ends up in mContagion, and the loaded helpers now belong to the
    // world.
    theWorld->mHelpers.swap(mContagion.mHelpers);
    theWorld->mUniqueNumber = mContagion.mUniqueNumber;
  }
  // Both lists may still hold null entries where calamities were dropped.
  KDCalamityManager::Instance().RestoreActiveCalamities(mCalamities, mPending);
  return keseOK;
}
