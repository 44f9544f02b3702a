// Set-up options of a new game on the sample data with inPersons persons,
// the first of them the local one: what the end-to-end tests open.
#pragma once

#include <cstdint>
#include <string>

#include "kadrel/core/KDGameOptions.h"

inline KDGameOptions KDNewGameOptions(uint32_t inPersons) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 0;
  for (uint32_t i = 0; i < inPersons; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = 1;
    theSlot.mName = UWideString("P" + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
}
