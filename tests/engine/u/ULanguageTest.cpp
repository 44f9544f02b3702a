// The language group of a tag, and the group question answered from the
// program's own language rather than the machine's locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/u/ULanguage.h"

namespace {
struct GroupCase {
  const char* mName;
  const char* mTag;
  int32_t mGroup;
};

class ULanguageGroup : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ULanguageGroup, FromThePrimarySubtag) {
  EXPECT_EQ(UGetLanguageGroup(GetParam().mTag), GetParam().mGroup) << GetParam().mTag;
}

INSTANTIATE_TEST_SUITE_P(
    Tags, ULanguageGroup,
    ::testing::Values(GroupCase{"English", "en-GB", kuLanguageGroupFirst},
                      GroupCase{"Russian", "ru", kuLanguageGroupFirst},
                      GroupCase{"Greek", "el-GR", kuLanguageGroupFirst},
                      GroupCase{"Japanese", "ja-JP", kuLanguageGroupOther},
                      GroupCase{"ChineseWithScript", "zh-Hant-TW", kuLanguageGroupOther},
                      GroupCase{"ArabicAsALocaleName", "ar_EG.UTF-8", kuLanguageGroupOther},
                      GroupCase{"UpperCaseHebrew", "HE", kuLanguageGroupOther},
                      GroupCase{"OldHebrewCode", "iw", kuLanguageGroupOther},
                      GroupCase{"Thai", "th", kuLanguageGroupOther},
                      // Only the whole primary subtag counts.
                      GroupCase{"PrefixOfAnOtherCodeIsNot", "j", kuLanguageGroupFirst},
                      GroupCase{"LongerThanAnOtherCodeIsNot", "jav", kuLanguageGroupFirst},
                      GroupCase{"Empty", "", kuLanguageGroupFirst}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(ULanguage, TheQuestionFollowsTheProgramsLanguageNotTheSystems) {
  const std::string theSaved = UGetProgramLanguage();
  const char* const theSavedLang = std::getenv("LANG");
  const std::string theLang = theSavedLang != nullptr ? theSavedLang : "";
  // The machine says Japanese; the program is English: the first group.
  ::setenv("LANG", "ja_JP.UTF-8", 1);
  USetProgramLanguage("en-GB");
  EXPECT_TRUE(UGetOSIsUsingLanguage(nullptr, kuLanguageGroupFirst));
  EXPECT_FALSE(UGetOSIsUsingLanguage(nullptr, kuLanguageGroupOther));
  // And the other way round; a named string table changes nothing.
  ::setenv("LANG", "en_GB.UTF-8", 1);
  USetProgramLanguage("ko");
  EXPECT_FALSE(UGetOSIsUsingLanguage(nullptr, kuLanguageGroupFirst));
  EXPECT_TRUE(UGetOSIsUsingLanguage("Language.dll", kuLanguageGroupOther));
  EXPECT_FALSE(UGetOSIsUsingLanguage("Language.dll", 7));
  USetProgramLanguage(theSaved);
  if (theSavedLang != nullptr) {
    ::setenv("LANG", theLang.c_str(), 1);
  } else {
    ::unsetenv("LANG");
  }
}
}  // namespace
