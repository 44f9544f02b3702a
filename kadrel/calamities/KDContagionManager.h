// The world's contagion helpers: made, found, saved and destroyed here, one
// for each calamity that needs one. Owned by the world; simulation thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fs/FSRestorable.h"
#include "kadrel/calamities/KDContagionHelper.h"

class FSBasicFile;
class KDCalamity;
class KDContagionFunctor;
class KDUnit;

class KDContagionManager : public FSRestorable {
 public:
  KDContagionManager() = default;
  ~KDContagionManager() override;

  /// Deletes the helpers, then reads the count and, for each, the offset of
  /// its calamity and its record. A count the file cannot hold is refused.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override { return Save(outFile); }
  /// The helpers whose calamity is active, each after its calamity's index
  /// in the active list; a helper whose calamity is no longer active is
  /// left out, as the count leaves it out.
  ESResult Save(FSBasicFile& outFile) const;
  ESResult DumpOutOfSynchInfo(FSBasicFile& outFile) const;
  uint32_t ComputeChecksum() const;
  using FSRestorable::RepairPointers;
  /// Links each restored helper to the calamity at its offset in the list;
  /// helpers without one are destroyed. A helper whose calamity the load
  /// dropped (named at the same offset of inDropped) first gives its units
  /// back through the calamity's functor, as the calamity's end would.
  void RepairPointers(const std::vector<KDCalamity*>& inCalamities, const std::vector<KDCalamity*>& inDropped = {});

  int32_t CreateContagionHelper(KDContagionFunctor* inFunctor, KDCalamity* inCalamity, KDUnit* inFirstUnit);
  /// Always true; ignored while a load is between Restore and RepairPointers.
  bool DestroyContagionHelper(int32_t inID);
  KDContagionHelper* FindContagionHelper(int32_t inID) const;
  void ReplaceUnit(KDUnit* inOld, KDUnit* inNew);
  /// Deletes every helper (a new game or a load).
  void Clear();
  uint32_t GetHelperCount() const { return static_cast<uint32_t>(mHelpers.size()); }
  KDContagionHelper* GetHelper(uint32_t inIndex) const {
    return inIndex < mHelpers.size() ? mHelpers[inIndex].get() : nullptr;
  }

  // Saved, checksummed.
  std::vector<std::unique_ptr<KDContagionHelper>> mHelpers;
  int32_t mUniqueNumber = 0;
  // Derived: between Restore and RepairPointers.
  std::vector<int32_t> mRestoredCalamityOffsets;
};
