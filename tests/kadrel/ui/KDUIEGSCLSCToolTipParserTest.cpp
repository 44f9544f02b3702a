// The chat lobby's tool-tip parser: its font tags become label markup and
// nothing a host escaped turns into a tag.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UIMarkup.h"
#include "kadrel/ui/KDUIEGSCLSCToolTipParser.h"

namespace {
// One row of the table: mText goes into the parser and mMarkup is what must come out. mName
// becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. In the first row /fb turns into /s1# and /fn into /fd, while the newlines and the
// words between them pass unchanged.
struct ToolTipCase {
  const char* mName;
  std::string mText, mMarkup;
};

class KDGSToolTipMarkup : public ::testing::TestWithParam<ToolTipCase> {};

TEST_P(KDGSToolTipMarkup, FontTagsOnly) {
  EXPECT_EQ(KDUIEGSCLSCToolTipParser::ToLabelMarkup(GetParam().mText), GetParam().mMarkup);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDGSToolTipMarkup,
    ::testing::Values(ToolTipCase{"BoldThenNormal", "/fbEpoch\nType\n/fnhost", "/s1#Epoch\nType\n/fdhost"},
                      ToolTipCase{"EscapedTagsStayText", "/fn" + UIMarkup::Escape("/fb /t[a] ]"), "/fd" + UIMarkup::Escape("/fb /t[a] ]")},
                      ToolTipCase{"OtherMarkupKept", "/r255/g0/b0#red/fd", "/r255/g0/b0#red/fd"},
                      ToolTipCase{"CutTags", "end/f", "end/f"}, ToolTipCase{"LoneSlash", "/", "/"},
                      ToolTipCase{"Empty", "", ""}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A parser that was given no object answers any text with an empty string.
TEST(KDGSToolTipParser, WithoutAnObjectThereIsNoText) {
  EXPECT_EQ(KDUIEGSCLSCToolTipParser().Parse("..."), "");
}
}  // namespace
