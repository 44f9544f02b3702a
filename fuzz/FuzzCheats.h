// Fuzzing helper for the targets that look typed lines up as cheats: the
// cheat words of a small string table of our own (three words and the
// console's prefix), made once.
#pragma once

#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDCheatCodes.h"

namespace fuzz {

inline const KDCheatCodes& SampleCheats() {
  static UResourceFile sStrings = [] {
    UResourceFile theStrings;
    theStrings.SetString(30622, UWideString("ashfall"));
    theStrings.SetString(30626, UWideString("gilded purse"));
    theStrings.SetString(30633, UWideString("swift hands"));
    theStrings.SetString(30671, UWideString("Cheats: "));
    return theStrings;
  }();
  static KDCheatCodes sCheats(&sStrings);
  return sCheats;
}

}  // namespace fuzz
