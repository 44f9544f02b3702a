// Fuzzes what the online screens read from texts others choose or a player
// types: a room's tool tip as the lobby's parser shows it (the host's text
// escaped into the object's tool tip, then read as label markup), the
// e-mail rule and form 56's number box.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpyRooms.h"
#include "kadrel/ui/KDUIEGSCLSCToolTipParser.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUIEGSPromptEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  gsGameStruct theGame;
  theGame.mEpoch = inSize > 0 ? static_cast<int8_t>(inData[0]) : 0;
  theGame.mGameType = inSize > 1 ? static_cast<int8_t>(inData[1]) : 0;
  const std::string theToolTip =
      KDGSRoomToolTip(&theGame, theText, [](uint32_t inID) { return "/fb" + std::to_string(inID) + "/fn"; });
  const std::string theMarkup = KDUIEGSCLSCToolTipParser::ToLabelMarkup(theToolTip);
  // The host's text stays text: what the label shows of it is the text itself.
  const std::string theShown = UIMarkup::StripMarkup(theMarkup);
  if (!theText.empty() && theShown.find(UIMarkup::StripMarkup(UIMarkup::Escape(theText))) == std::string::npos) std::abort();
  UIMarkup::Parse(theMarkup, UIColour{1.0f, 1.0f, 1.0f, 1.0f});
  KDGSIsAcceptedEmail(theText);
  if (KDGSReadSearchNumber(theText) < 0) std::abort();
  return 0;
}
