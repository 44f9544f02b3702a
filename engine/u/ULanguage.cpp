/*
 * Holds one process-wide language tag behind a mutex and sorts tags into two groups by looking up
 * their lower-cased primary subtag in a fixed list. The group question reads the stored tag afresh
 * on each call, so it follows a later change.
 */
#include "engine/u/ULanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace {
std::mutex sULLanguageLock;
std::string sULProgramLanguage;

/// The primary subtags of the second group.
constexpr std::array<std::string_view, 11> kULOtherGroup{"ar", "fa", "he", "hi", "iw", "ja",
                                                       "ko", "th", "ur", "yi", "zh"};
}  // namespace

void USetProgramLanguage(std::string_view inTag) {
  const std::lock_guard theLock(sULLanguageLock);
  sULProgramLanguage.assign(inTag);
}

std::string UGetProgramLanguage() {
  const std::lock_guard theLock(sULLanguageLock);
  return sULProgramLanguage;
}

// "ZH-Hant" stops at the hyphen, becomes "zh", is found in the list and gives
// kuLanguageGroupOther; "en_GB" becomes "en" and gives kuLanguageGroupFirst.
int32_t UGetLanguageGroup(std::string_view inTag) {
  std::string thePrimary;
  for (const char theChar : inTag) {
    if (theChar == '-' || theChar == '_' || theChar == '.' || theChar == '@') break;
    thePrimary.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(theChar))));
  }
  const bool theOther = std::find(kULOtherGroup.begin(), kULOtherGroup.end(), thePrimary) != kULOtherGroup.end();
  return theOther ? kuLanguageGroupOther : kuLanguageGroupFirst;
}

bool UGetOSIsUsingLanguage(const char* /*inResourceFile*/, int32_t inGroup) {
  return UGetLanguageGroup(UGetProgramLanguage()) == inGroup;
}
