// Fuzzes the online chat line as a player types it (commands, the reply
// prefix, the cut to whole characters) and the player list's pop-up menu
// built from names another player chose.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kadrel/communications/KDGameSpyPeople.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSPlayerListEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0) return 0;
  const uint8_t theControl = inData[0];
  const std::string theLine(reinterpret_cast<const char*>(inData + 1), inSize - 1);
  const std::string thePrefix = "To ";
  const int32_t theLength = (theControl & 1) != 0 ? static_cast<int32_t>(theControl >> 1) - 1 : -1;
  const KDGSChatCommand theCommand = KDGSParseChatLine(theLine, (theControl & 1) != 0, theLength, thePrefix);
  switch (theCommand.mKind) {
    case KDGSChatCommand::kWhisper:
      // A whisper names someone, and the name holds no blank.
      if (theCommand.mName.empty() || theCommand.mName.find(' ') != std::string::npos) std::abort();
      break;
    case KDGSChatCommand::kRoom:
      if (theCommand.mText != theLine) std::abort();
      break;
    case KDGSChatCommand::kReply:
      if (theLine.size() < theCommand.mText.size() ||
          theLine.compare(theLine.size() - theCommand.mText.size(), std::string::npos, theCommand.mText) != 0) {
        std::abort();
      }
      break;
    case KDGSChatCommand::kNothing: break;
  }
  const std::string theCut = KDGSCutCharacters(theLine, theControl);
  if (theCut.size() > theLine.size() || theLine.compare(0, theCut.size(), theCut) != 0) std::abort();
  KDGSListRow theRow{(theControl & 2) != 0, theLine, theLine, theControl, {}};
  const KDGSListMenu theMenu = KDGSBuildListMenu((theControl & 4) != 0, theRow, (theControl & 8) != 0,
                                                 (theControl & 16) != 0, [](uint32_t inID) {
                                                   return inID == 34396 ? std::string("%s %s") : std::to_string(inID);
                                                 });
  if (theMenu.mLines.size() > 9) std::abort();
  return 0;
}
