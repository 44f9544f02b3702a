// The owner of every unit set, read from "db\dbunitset.dat"; answers which
// classes a set holds for the whole program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/database/KDUnitSetQuery.h"
#include "kadrel/units/KDUnitSet.h"

class FSBasicFile;

class KDUnitSetManager : public KDUnitSetQuery {
 public:
  /// inInstall: the manager answers the database tables' unit-set questions
  /// and reads the unit-set table for the table dispatcher (the global one).
  explicit KDUnitSetManager(bool inInstall = false);
  ~KDUnitSetManager() override;
  KDUnitSetManager(const KDUnitSetManager&) = delete;
  KDUnitSetManager& operator=(const KDUnitSetManager&) = delete;

  /// Reads the table, replacing the sets held; a failed record leaves a
  /// null entry at its position. Returns the first failure.
  ESResult LoadTable(FSBasicFile& inFile);
  void Release();

  /// The set at inIndex or null (past the end, or a null entry).
  KDUnitSet* GetUnitSet(int64_t inIndex) const;
  bool UnitSetContainsClass(int32_t inClassID, int64_t inSetIndex) const;
  /// Membership from the rules, with the answers for this class kept in
  /// ioKnown: for asking many sets about one class (its set bits).
  bool ComputeUnitSetContainsClass(int32_t inClassID, int64_t inSetIndex, KDUnitSetAnswers& ioKnown) const;
  /// Calls inFunction for the classes of the set (when it exists); true.
  bool ApplyToUnitSet(int64_t inIndex, const std::function<bool(int32_t)>& inFunction) const;

  /// On: membership is read from the classes' set bits; off: from the rules.
  bool GetQuickTest() const { return mQuickTest != 0; }
  void SetQuickTest(bool inOn) { mQuickTest = inOn ? 1 : 0; }

  // KDUnitSetQuery
  uint32_t GetUnitSetCount() const override { return static_cast<uint32_t>(mSets.size()); }
  bool UnitSetHoldsClass(int32_t inSetID, int32_t inClassID) const override;
  std::vector<int32_t> GetUnitSetClasses(int32_t inSetID) const override;

 private:
  std::vector<std::unique_ptr<KDUnitSet>> mSets;  ///< an entry may be null
  uint8_t mQuickTest = 0;
  bool mInstalled;
};

extern KDUnitSetManager gUnitSetManager;
