// The chat lobby's room tool tip as a label shows it.
#include "kadrel/ui/KDUIEGSCLSCToolTipParser.h"

#include "kadrel/communications/KDGameSpy.h"

void KDUIEGSCLSCToolTipParser::PreprocessString(const std::string&, std::string& outOutput) const {
  outOutput.clear();
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  outOutput = gGameSpy->GetRoomToolTip();
}

std::string KDUIEGSCLSCToolTipParser::Parse(const std::string& inText) const {
  std::string theText;
  PreprocessString(inText, theText);
  return ToLabelMarkup(theText);
}

std::string KDUIEGSCLSCToolTipParser::ToLabelMarkup(const std::string& inText) {
  // The bold style's bit in "/sN#".
  constexpr const char* kBold = "/s1#";
  std::string theResult;
  theResult.reserve(inText.size() + 8);
  for (size_t i = 0; i < inText.size(); ++i) {
    if (inText[i] != '/' || i + 1 >= inText.size()) {
      theResult += inText[i];
      continue;
    }
    const char theNext = inText[i + 1];
    if (theNext == 'f' && i + 2 < inText.size() && (inText[i + 2] == 'b' || inText[i + 2] == 'n')) {
      theResult += inText[i + 2] == 'b' ? kBold : "/fd";
      i += 2;
      continue;
    }
    // Any other markup, and an escaped slash or bracket, goes on whole, so
    // that the host's escaped text never turns into a tag here.
    theResult += '/';
    theResult += theNext;
    ++i;
  }
  return theResult;
}
