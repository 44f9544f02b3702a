// A request that an attack subgroup leaves in its group's order queue for
// the group to carry out at its next update: 1 remove the subgroup, 2 split
// it, 3 merge the other subgroup into it, 7 set its state. A value record
// holding one reference on each subgroup it names.
//
// Simulation thread; saved with the group.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "kadrel/ai/KDCPILocation.h"

class FSBasicFile;
class KDCPAttackCommander;
class KDCPAttackSubGroup;

class KDCPAGOrder {
 public:
  enum Kind : int32_t { kRemove = 1, kSplit = 2, kMerge = 3, kSetState = 7 };
  static constexpr uint32_t kRecordSize = KDCPILocation::kRecordSize + 4 * 6 + 1 + 4;

  KDCPAGOrder() = default;
  KDCPAGOrder(const KDCPAGOrder& inOther);
  KDCPAGOrder& operator=(const KDCPAGOrder& inOther);
  virtual ~KDCPAGOrder();

  void SetSubGroup(KDCPAttackSubGroup* inSubGroup);
  void SetOtherSubGroup(KDCPAttackSubGroup* inSubGroup);
  KDCPAttackSubGroup* GetSubGroup() const { return mSubGroup; }
  KDCPAttackSubGroup* GetOtherSubGroup() const { return mOtherSubGroup; }

  /// Location, subgroup id, other subgroup id (0 none), unit id, value,
  /// kind, state, valid, argument.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// The subgroups of the saved ids, found through the commander.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor, const KDCPAttackCommander& inCommander);

  KDCPILocation mLocation;
  int32_t mUnitID = -1;
  int32_t mValueA = 0;
  int32_t mKind = 0;
  int32_t mArgument = 0;
  int32_t mState = 0;
  uint8_t mValid = 0;

 private:
  static void Swap(KDCPAttackSubGroup*& ioHeld, KDCPAttackSubGroup* inNew);
  KDCPAttackSubGroup* mSubGroup = nullptr;       ///< one reference
  KDCPAttackSubGroup* mOtherSubGroup = nullptr;  ///< one reference
  int32_t mSavedSubGroupID = 0;
  int32_t mSavedOtherSubGroupID = 0;
};
