// A scenario object: a named set of units. Its unit sets and collection
// join with the scenario objects; until then an object holds no units.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"

class KDSMObject {
 public:
  KDSMObject() = default;
  explicit KDSMObject(const UWideString& inName) : mName(inName) {}
  virtual ~KDSMObject() = default;

  /// Whether the object holds units now; the unit ids go to outUnits.
  virtual bool CollectUnits(std::vector<uint32_t>& outUnits, bool /*inExtras*/, bool /*inShuffle*/) const {
    outUnits.clear();
    return false;
  }

  /// Whether the object describes units of the class. An object has no
  /// unit sets yet, so it describes none.
  virtual bool MatchesUnitClass(int32_t /*inClassID*/) const { return false; }

  // Saved
  UWideString mName;
  int32_t mNumber = 0;  ///< the designer's number, named by text codes
};
