// What the database tables ask of the unit-set manager, which is built on
// top of them: installed by that manager once its table is loaded.
#pragma once

#include <cstdint>
#include <vector>

class KDUnitSetQuery {
 public:
  virtual ~KDUnitSetQuery() = default;
  virtual uint32_t GetUnitSetCount() const = 0;
  /// Whether set inSetID holds unit class inClassID (false for no such set).
  virtual bool UnitSetHoldsClass(int32_t inSetID, int32_t inClassID) const = 0;
  /// The class ids of set inSetID (empty for no such set).
  virtual std::vector<int32_t> GetUnitSetClasses(int32_t inSetID) const = 0;
};

/// Installs the query (null: none; every set is then empty). Not owned.
void KDSetUnitSetQuery(const KDUnitSetQuery* inQuery);
const KDUnitSetQuery* KDGetUnitSetQuery();
/// Set inSetID holds inClassID; false when no query is installed or the id
/// is not below the number of sets.
bool KDUnitSetHoldsClass(int32_t inSetID, int32_t inClassID);
