// The help-text parsers' draw-time tags.
#include "kadrel/ui/KDUIDrawTimeTags.h"

#include "engine/ui/UIMarkup.h"

std::string KDUIExpandDrawTimeTags(const std::string& inText, const std::vector<KDUIDrawTimeTag>& inTags) {
  std::string theResult;
  size_t i = 0;
  while (i < inText.size()) {
    const size_t theSlash = inText.find('/', i);
    if (theSlash == std::string::npos) {
      theResult.append(inText, i, std::string::npos);
      break;
    }
    theResult.append(inText, i, theSlash - i);
    const size_t at = theSlash + 1;
    if (inText.compare(at, 1, "/") == 0) {
      theResult += "//";
      i = at + 1;
      continue;
    }
    const KDUIDrawTimeTag* theFound = nullptr;
    for (const KDUIDrawTimeTag& theTag : inTags) {
      if (inText.compare(at, std::char_traits<char>::length(theTag.mName), theTag.mName) == 0) {
        theFound = &theTag;
        break;
      }
    }
    std::string theText;
    if (theFound != nullptr && theFound->mExpand(theText)) {
      theResult += UIMarkup::Escape(theText);
      i = at + std::char_traits<char>::length(theFound->mName);
      continue;
    }
    // The markup's own tag; or one whose data is missing, its slash escaped
    // so that its name shows as text.
    theResult += theFound != nullptr ? "//" : "/";
    i = at;
  }
  return theResult;
}
