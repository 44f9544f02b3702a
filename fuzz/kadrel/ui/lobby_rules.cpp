// Fuzzes the lobby's rules over arbitrary slot and option values and the
// loading text's placement over arbitrary text: every row answer stays in
// its range, a failed fit leaves the slots as they were, each slot takes at
// most one loading bar, and a placement stays on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/ui/KDLoadScreen.h"
#include "kadrel/ui/KDLobbyOptions.h"
#include "kadrel/ui/KDLobbyRows.h"

namespace {
/// Reads the next 32-bit value, zero once the bytes run out.
int32_t Next(const uint8_t*& ioData, size_t& ioSize) {
  // Starting from zero means a short tail still gives a defined value: with two bytes left, only
  // those two are copied and the rest stay zero.
  int32_t theValue = 0;
  const size_t theCount = ioSize < sizeof(theValue) ? ioSize : sizeof(theValue);
  std::memcpy(&theValue, ioData, theCount);
  ioData += theCount;
  ioSize -= theCount;
  return theValue;
}

// Takes four values, 16 bytes, per slot and advances the caller's cursor, so the order of calls
// decides which bytes fill which list.
void FillSlots(KDGameOptions::PlayerSlots& outSlots, const uint8_t*& ioData, size_t& ioSize) {
  for (KDPlayerSlotOptions& theSlot : outSlots) {
    theSlot.mState = Next(ioData, ioSize);
    theSlot.mTeam = Next(ioData, ioSize);
    theSlot.mValueD = Next(ioData, ioSize);
    const int32_t theFlags = Next(ioData, ioSize);
    theSlot.mFlag1 = theFlags & 1;
    theSlot.mFlag2 = (theFlags >> 1) & 1;
    theSlot.mFlag3 = (theFlags >> 2) & 1;
    // Bits 3 and 4 pick one of four names, so slots and lists often share one. Flags of 13 set
    // mFlag1 and mFlag3, clear mFlag2 and give "b".
    theSlot.mName = UWideString(std::string(1, static_cast<char>('a' + (theFlags >> 3 & 3))));
  }
}

// Calls abort directly, so unlike assert it still fires in a build with NDEBUG.
void Check(bool inCondition) {
  if (!inCondition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 16)) return 0;
  const KDLoadingTextPlacement thePlacement = KDParseLoadingText(std::string(reinterpret_cast<const char*>(inData), inSize));
  for (const float theEdge : {thePlacement.mLeft, thePlacement.mRight, thePlacement.mTop, thePlacement.mBottom}) {
    // A NaN edge fails both comparisons and aborts too.
    Check(theEdge >= 0.0f && theEdge <= 1.0f);
  }
  // Reading restarts at the first byte, so the bytes parsed as text also serve as slots and
  // options.
  const uint8_t* theData = inData;
  size_t theSize = inSize;
  KDGameOptions::PlayerSlots theSetup;
  KDGameOptions::PlayerSlots theFile;
  FillSlots(theSetup, theData, theSize);
  FillSlots(theFile, theData, theSize);
  KDLobbyRowContext theContext;
  const int32_t theContextBits = Next(theData, theSize);
  // Two bits give 0 to 3, and the remainder folds 3 back to 0, so the cast only sees 0 to 2.
  theContext.mRole = static_cast<KDLobbyRole>((theContextBits & 3) % 3);
  theContext.mGameKind = (theContextBits >> 2) & 3;
  theContext.mCountdown = ((theContextBits >> 4) & 1) != 0;
  theContext.mStartingEpoch = Next(theData, theSize);
  for (uint32_t s = 0; s < theSetup.size(); ++s) {
    const KDLobbyRowState theRow = KDLobbyComputeRow(theSetup[s], s, theSetup[0], theContext);
    // Tested first, so the entry count below is only asked for variants 1 to 6.
    Check(theRow.mTypeVariant >= 1 && theRow.mTypeVariant <= 6);
    Check(theRow.mTypeEntry >= 0 && theRow.mTypeEntry < KDLobbyTypeEntryCount(theRow.mTypeVariant));
    Check(!(theRow.mTypeComboShown && theRow.mNameLabelShown));
    const KDLobbyTypeChange theChange = KDLobbyDecideTypeChange(theSetup[s], s, theContext, Next(theData, theSize) & 7);
    Check(!theChange.mChanges || (theChange.mNewKind >= 0 && theChange.mNewKind <= 4));
    Check(KDLobbyStepColour(theSetup[s].mValueD, 1) >= 0 && KDLobbyStepColour(theSetup[s].mValueD, -1) < 8);
  }
  const KDLoadScreenBars theBars = KDLoadScreenArrangePlayers(theSetup);
  std::set<int32_t> theSeen;
  // A negative entry skips the insert, so it may repeat; a slot seen twice makes insert return
  // false and aborts.
  for (const int32_t theSlot : theBars) Check(theSlot < 0 || theSeen.insert(theSlot).second);
  const KDGameOptions::PlayerSlots theBefore = theSetup;
  const uint32_t thePlayerCount = static_cast<uint32_t>(Next(theData, theSize));
  // Bit 5 of the context bits, unused by the row context, makes the last argument 1 or 2.
  if (!KDLobbyMatchFileSlots(theSetup, theFile, thePlayerCount, 1 + (theContextBits >> 5 & 1))) {
    Check(theSetup == theBefore);
  }
  KDGameOptions theOptions;
  theOptions.mMapSize = Next(theData, theSize);
  theOptions.mStartingEpoch = Next(theData, theSize);
  theOptions.mEndingEpoch = Next(theData, theSize);
  theOptions.mGameUnitLimit = Next(theData, theSize);
  if (KDLobbyFileOptionsInRange(theOptions, thePlayerCount, 250)) {
    // The count is unsigned, so a read of -1 becomes 4294967295 and must fail the upper bound.
    // Refused options go unchecked.
    Check(theOptions.mMapSize >= 0 && theOptions.mMapSize <= 4 && thePlayerCount >= 1 && thePlayerCount <= 16);
  }
  return 0;
}
