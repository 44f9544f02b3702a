// Scenario texts by string-table id. The scenario runtime sits below the
// application core that opens the string table, so the core installs its
// lookup here when the table opens; without one every text is empty.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

using KDSMStringSource = UWideString (*)(uint32_t inID);
inline KDSMStringSource gScenarioStringSource = nullptr;

inline UWideString KDSMGetString(uint32_t inID) {
  return gScenarioStringSource != nullptr ? gScenarioStringSource(inID) : UWideString();
}
