// The attack subgroups' class values, by class id.
#include "kadrel/ai/KDCPAIClassValues.h"

#include <map>

#include "kadrel/units/KDUnitClass.h"

/// Class data beside the class table; ordered by id, never walked by the
/// simulation.
std::map<int32_t, KDAIClassValues> gCPAIClassValues;

const KDAIClassValues& KDCPAIValues(const KDUnitClass& inClass) {
  static const KDAIClassValues kDefaults;
  const auto theFound = gCPAIClassValues.find(inClass.mClassID);
  return theFound != gCPAIClassValues.end() ? theFound->second : kDefaults;
}

KDAIClassValues& KDCPEditAIValues(int32_t inClassID) { return gCPAIClassValues[inClassID]; }

void KDCPClearAIValues() { gCPAIClassValues.clear(); }

bool KDCPPrefersTargetType(const KDUnitClass& inClass, int32_t inType) {
  if (inType == 0) return false;
  for (int32_t t : KDCPAIValues(inClass).mPreferredTargets) {
    if (t == inType) return true;
  }
  return false;
}
