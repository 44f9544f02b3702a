// The tags of the scenario text file: which lines are tags and what an
// effect, condition or player-name tag names.
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "kadrel/scenario/KDScenarioManager.h"

namespace {

constexpr const char* kEffectMark = "_Effect:";
constexpr const char* kConditionMark = "_Condition:";
constexpr const char* kPlayerNameMark = "_Player Name:";

/// The number at the head of inText as atoi reads it (blanks, a sign,
/// digits; no digits is 0); false when it does not fit in 32 bits, where
/// atoi has no defined answer.
bool ReadNumber(const std::string& inText, int32_t& outNumber) {
  size_t i = 0;
  while (i < inText.size() && std::isspace(static_cast<unsigned char>(inText[i])) != 0) ++i;
  bool theNegative = false;
  if (i < inText.size() && (inText[i] == '+' || inText[i] == '-')) theNegative = inText[i++] == '-';
  int64_t theValue = 0;
  for (; i < inText.size() && std::isdigit(static_cast<unsigned char>(inText[i])) != 0; ++i) {
    theValue = theValue * 10 + (inText[i] - '0');
    if (theValue > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (theNegative) theValue = -theValue;
  if (theValue > std::numeric_limits<int32_t>::max() || theValue < std::numeric_limits<int32_t>::min()) return false;
  outNumber = static_cast<int32_t>(theValue);
  return true;
}

/// "<number>_<index><mark><name>": the mark not at the start, the part
/// before it holding a "_" that is not at its start.
ESResult ParseNumberedTag(const UWideString& inTag, const char* inMark, int32_t& outNumber, int32_t& outIndex,
                          UWideString& outName) {
  const std::string theTag = inTag.ToUTF8();
  const size_t theMark = theTag.find(inMark);
  if (theMark == std::string::npos || theMark == 0) return kkdsmMalformedTag;
  const std::string theHead = theTag.substr(0, theMark);
  const size_t theSplit = theHead.find('_');
  if (theSplit == std::string::npos || theSplit == 0) return kkdsmMalformedTag;
  if (!ReadNumber(theHead.substr(0, theSplit), outNumber) || !ReadNumber(theHead.substr(theSplit + 1), outIndex)) {
    return kkdsmMalformedTag;
  }
  outName = UWideString(theTag.substr(theMark + std::char_traits<char>::length(inMark)));
  return keseOK;
}

}  // namespace

bool KDScenarioManager::IsTextTag(const UWideString& inTag) {
  return inTag.Find(UWideString(kEffectMark)) != UWideString::kNotFound ||
         inTag.Find(UWideString(kConditionMark)) != UWideString::kNotFound ||
         inTag.Find(UWideString(kPlayerNameMark)) != UWideString::kNotFound || KDPScenarioDescription::IsSectionTag(inTag);
}

ESResult KDScenarioManager::ParseEffectTag(const UWideString& inTag, int32_t& outNumber, int32_t& outIndex,
                                           UWideString& outName) {
  return ParseNumberedTag(inTag, kEffectMark, outNumber, outIndex, outName);
}

ESResult KDScenarioManager::ParseConditionTag(const UWideString& inTag, int32_t& outNumber, int32_t& outIndex,
                                              UWideString& outName) {
  return ParseNumberedTag(inTag, kConditionMark, outNumber, outIndex, outName);
}

ESResult KDScenarioManager::ParsePlayerNameTag(const UWideString& inTag, int32_t& outIndex, UWideString& outName) {
  const std::string theTag = inTag.ToUTF8();
  const size_t theMark = theTag.find(kPlayerNameMark);
  if (theMark == std::string::npos || theMark == 0) return kkdsmMalformedTag;
  if (!ReadNumber(theTag.substr(0, theMark), outIndex)) return kkdsmMalformedTag;
  outName = UWideString(theTag.substr(theMark + std::char_traits<char>::length(kPlayerNameMark)));
  return keseOK;
}
