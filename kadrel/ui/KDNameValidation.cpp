// The name rules.
#include "kadrel/ui/KDNameValidation.h"

#include <string>

#include "kadrel/core/KDGlobals.h"

namespace {
constexpr uint32_t kNVEmpty = 10084, kNVCharacter = 10081, kNVLeadingSpace = 10085, kNVTrailingSpace = 10082,
                   kNVTwoSpaces = 10083, kNVPlayerLabel = 10086, kNVGameLabel = 10087;

// Returns the first rule broken, with characters checked before spaces: a tab is refused as a
// character, and a lone space as a leading one. The empty test must stay first, since front and
// back need at least one character.
uint32_t Refusal(const std::u16string& inName) {
  if (inName.empty()) return kNVEmpty;
  for (char16_t theCharacter : inName) {
    if (theCharacter < 0x20 || theCharacter == 0x7f || theCharacter == u'\\' || theCharacter == u'@') {
      return kNVCharacter;
    }
  }
  if (inName.front() == u' ') return kNVLeadingSpace;
  if (inName.back() == u' ') return kNVTrailingSpace;
  if (inName.find(u"  ") != std::u16string::npos) return kNVTwoSpaces;
  return 0;
}
}  // namespace

bool KDValidateName(const UWideString& inName, int32_t inKind, UWideString& outMessage) {
  // An accepted name leaves outMessage untouched, so callers should read it only after false.
  const uint32_t theRefusal = Refusal(inName.GetText());
  if (theRefusal == 0) return true;
  const UWideString theLabel = KDGetString(inKind == kkdnvPlayerName ? kNVPlayerLabel : kNVGameLabel);
  outMessage = UWideString::Substitute(KDGetString(theRefusal), {theLabel});
  return false;
}
