// Fuzzes the outside text the core reads from players and the command line:
// the command-line decision, the chat-line parse with its console words,
// and a cheat's execution with any (type, sender, number), as a peer's
// message can carry. The world holds three players and no units.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzCheats.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
void MakeWorld() {
  static bool sMade = false;
  if (sMade) return;
  sMade = true;
  for (uint32_t i = 0; i < 3; ++i) gWorld.mPlayers[i] = new KDPlayer(i);
  gWorld.mNumberOfPlayers = 3;
  gWorld.mLocalPlayerIndex = 1;
  gWorld.mCheatsAllowed = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  MakeWorld();
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  KDDecideCommandLineAction(UWideString(theText));
  int32_t theType = 0;
  int32_t theNumber = 0;
  gWorld.mNetworkSession = inSize > 0 && (inData[0] & 1) != 0;
  fuzz::SampleCheats().ParseChatLine(UWideString(theText), theType, theNumber);
  if (inSize >= 12) {
    int32_t theValues[3];
    std::memcpy(theValues, inData, sizeof theValues);
    fuzz::SampleCheats().Execute(theValues[0], theValues[1], theValues[2]);
  }
  return 0;
}
