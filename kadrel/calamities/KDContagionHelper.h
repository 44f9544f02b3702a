// The set of units one calamity acts on, with the timing of its spread.
// The calamity's functor decides what happens to them. Saved, checksummed
// and dumped through the world's contagion manager. Simulation thread.
// Times are ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fs/FSRestorable.h"

class FSBasicFile;
class KDCalamity;
class KDContagionFunctor;
class KDUnit;

class KDContagionHelper : public FSRestorable {
 public:
  KDContagionHelper(KDContagionFunctor* inFunctor, KDCalamity* inCalamity) : mFunctor(inFunctor), mCalamity(inCalamity) {}
  /// Releases every unit without telling the functor.
  ~KDContagionHelper() override;
  KDContagionHelper(const KDContagionHelper&) = delete;
  KDContagionHelper& operator=(const KDContagionHelper&) = delete;

  /// Unit count, ids, helper id, the two times, infections made. A count
  /// the file cannot hold is refused.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override { return Save(outFile); }
  ESResult Save(FSBasicFile& outFile) const;
  ESResult DumpOutOfSynchInfo(FSBasicFile& outFile) const;
  uint32_t ComputeChecksum() const;
  bool IsInfected(const KDUnit* inUnit) const;
  /// Takes the units of the restored ids that exist.
  void RepairUnits();

  bool Infect(KDUnit* inUnit, bool inNotify);
  void Release(size_t inPosition, bool inNotify);
  bool RemoveUnit(KDUnit* inUnit, bool inNotify);
  /// Releases every unit, in infection order.
  void ReleaseAll(bool inNotify);
  void Update(float inElapsed);
  void ReplaceUnit(KDUnit* inOld, KDUnit* inNew);

  // Saved, checksummed.
  std::vector<KDUnit*> mUnits;  ///< in infection order; one reference each
  float mTimeSinceLastSpread = 0.0f;
  float mSpreadTime = 0.0f;
  int32_t mHelperID = -1;
  int32_t mTotalInfected = 0;
  // Derived: repaired from the calamity.
  KDContagionFunctor* mFunctor = nullptr;  ///< not owned
  KDCalamity* mCalamity = nullptr;         ///< not owned
  std::vector<int32_t> mRestoredUnitIDs;

 private:
  void RandomSpread(float inExposure);
  int32_t GetAffectedFlags() const;
  bool MarksUnits() const;
};
