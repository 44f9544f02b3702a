// The special-power help-text parser.
#include "kadrel/ui/KDUITOPSpellGETextParser.h"

#include "engine/ui/UIMarkup.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"

void KDUITOPSpellGETextParser::PreprocessString(const std::string& inInput, std::string& outOutput) {
  // No tag of this parser is expanded before drawing: the text goes on as
  // it is, a doubled slash staying the markup's literal slash.
  outOutput = inInput;
  mNotEmpty = !outOutput.empty();
}

bool KDUITOPSpellGETextParser::PowerName(std::string& outName) const {
  const KDCalamityClass* theClass = mPowerID != 0 ? KDCalamityManager::Instance().GetCalamityClass(mPowerID) : nullptr;
  if (theClass == nullptr) return false;
  outName = KDGetDBText(theClass->mNameStringID);
  return true;
}

bool KDUITOPSpellGETextParser::AreaEffectName(std::string&) const {
  // The templates' records carry no name string yet: the tag fails, as for
  // a missing template.
  return false;
}

std::string KDUITOPSpellGETextParser::Parse(const std::string& inText) {
  std::string thePrepared;
  PreprocessString(inText, thePrepared);
  std::string theResult;
  size_t i = 0;
  while (i < thePrepared.size()) {
    const size_t theSlash = thePrepared.find('/', i);
    if (theSlash == std::string::npos) {
      theResult.append(thePrepared, i, std::string::npos);
      break;
    }
    theResult.append(thePrepared, i, theSlash - i);
    const size_t at = theSlash + 1;
    if (thePrepared.compare(at, 1, "/") == 0) {
      theResult += "//";
      i = at + 1;
      continue;
    }
    struct Tag {
      const char* mName;
      bool (KDUITOPSpellGETextParser::*mFind)(std::string&) const;
    };
    bool theMatched = false;
    for (const Tag& theTag : {Tag{"calamity", &KDUITOPSpellGETextParser::PowerName},
                              Tag{"area effect", &KDUITOPSpellGETextParser::AreaEffectName}}) {
      const size_t theLength = std::char_traits<char>::length(theTag.mName);
      if (thePrepared.compare(at, theLength, theTag.mName) != 0) continue;
      theMatched = true;
      std::string theName;
      if ((this->*theTag.mFind)(theName)) {
        // Names are database texts shown as they are.
        theResult += UIMarkup::Escape(theName);
        i = at + theLength;
      } else {
        // Failed: the tag shows as its own text from the slash on.
        theResult += "//";
        i = at;
      }
      break;
    }
    if (theMatched) continue;
    theResult += '/';
    i = at;
  }
  return theResult;
}
