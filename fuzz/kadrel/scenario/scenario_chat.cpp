// Fuzzes the chat condition: the input holds a condition text and a typed
// line (any bytes: read as UTF-8, or as raw 16-bit characters when the
// first byte is odd), and the line is handed to the manager as a player's
// chat and tested by a chat condition, as a trigger pass does. The result
// must agree with a plain search of the lower-cased texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

UWideString MakeText(const uint8_t* inData, size_t inSize, bool inWide) {
  if (!inWide) return UWideString(std::string(reinterpret_cast<const char*>(inData), inSize));
  std::u16string theText;
  for (size_t i = 0; i + 1 < inSize; i += 2) theText.push_back(static_cast<char16_t>(inData[i] | inData[i + 1] << 8));
  return UWideString(std::move(theText));
}

bool SetUpWorld() {
  gWorld.SetNumberOfPlayers(2);
  gWorld.SetPlayer(1, new KDHumanPlayer(UWideString("H"), 1));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = SetUpWorld();
  if (!sReady || inSize < 2) return 0;
  const bool theWide = (inData[0] & 1) != 0;
  const size_t theSplit = 1 + inData[1] % (inSize - 1);
  KDScenarioManager theManager;
  KDSMCondition theCondition;
  theCondition.mType = kkdsmcChatMessage;
  theCondition.mPlayers = 7;
  theCondition.mText = MakeText(inData + 2, theSplit > 2 ? theSplit - 2 : 0, theWide);
  const UWideString theLine = MakeText(inData + theSplit, inSize - theSplit, theWide);
  theManager.AddPlayerChatLine(1, theLine);
  const bool theHeld = theCondition.Test(theManager);
  const bool theFound =
      theLine.ToLower().GetText().find(theCondition.mText.ToLower().GetText()) != std::u16string::npos;
  if (theHeld != theFound) std::abort();
  return 0;
}
