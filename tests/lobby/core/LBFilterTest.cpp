// The game-listing filter: what parses, and what it admits.
#include <gtest/gtest.h>

#include "lobby/core/LBFilter.h"

namespace {

// Checks the listing filter by parsing an expression once and matching it against a listing's key
// and value pairs. The tests share this base listing and change a copy when a case needs another
// value. Parse reports whether the text is accepted, and Matches then answers for the listing,
// even after a refused parse.
const std::vector<std::pair<std::string, std::string>> kLBFTKeys = {
    {"gamever", "2.25"}, {"kdgametype", "1"}, {"maxplayers", "2"}, {"kdserverrate", "1150"}, {"hostname", "Ana"}};

TEST(LBFilterTest, TheAutomatchFilterAdmitsRatingsWithin200) {
  const std::string theFilter =
      "(gamever = '2.25') and (kdgametype = 1) and (maxplayers = 2) and ((kdserverrate - 1000) > -200) and "
      "((kdserverrate - 1000) < 200)";
  // Both bounds are strict: 1199 gives 199 and passes, 1200 gives 200 and fails; 801 gives -199
  // and passes, 800 gives -200 and fails.
  const struct {
    const char* mRate;
    bool mAdmitted;
  } theCases[] = {{"1150", true}, {"1199", true}, {"1200", false}, {"801", true}, {"800", false}, {"x", false}, {"", false}};
  LBFilter theParsed;
  ASSERT_TRUE(theParsed.Parse(theFilter));
  for (const auto& theCase : theCases) {
    auto theKeys = kLBFTKeys;
    // Index 3 is kdserverrate, so the order of the base listing matters here.
    theKeys[3].second = theCase.mRate;
    EXPECT_EQ(theParsed.Matches(theKeys), theCase.mAdmitted) << theCase.mRate;
  }
  auto theOther = kLBFTKeys;
  theOther[0].second = "2.24";
  EXPECT_FALSE(theParsed.Matches(theOther));
}

TEST(LBFilterTest, ExpressionsTable) {
  const struct {
    const char* mFilter;
    bool mParses;
    bool mAdmitted;
  } theCases[] = {
      {"", true, true},
      {"hostname = 'Ana'", true, true},
      {"hostname != 'Ana' or kdgametype >= 1", true, true},
      {"hostname <> 'Ana' and kdgametype >= 1", true, false},
      {"(((maxplayers + 2) = 4))", true, true},
      {"missing = ''", true, true},
      {"missing = 0", true, true},
      {"kdserverrate <= -5", true, false},
      {"HOSTNAME = 'Ana' AND maxplayers < 3", true, true},
      {"hostname", false, false},                  // a value is not a test
      {"(a = 1) + 2", false, false},               // nor a test a value
      {"a = 1 and", false, false},
      {"a = 'open", false, false},
      {"a = 1; drop", false, false},
      {"a = 1234567890", false, false},            // numbers stay small
      {"(a = 1", false, false},
      {"a = 1)", false, false},
  };
  for (const auto& theCase : theCases) {
    LBFilter theFilter;
    EXPECT_EQ(theFilter.Parse(theCase.mFilter), theCase.mParses) << theCase.mFilter;
    // Matches is checked on refused filters too: they admit nothing, whereas the empty filter
    // parses and admits the listing.
    EXPECT_EQ(theFilter.Matches(kLBFTKeys), theCase.mAdmitted) << theCase.mFilter;
  }
}

TEST(LBFilterTest, ParsingIsBounded) {
  LBFilter theFilter;
  // Seventeen nested parentheses are one too many; sixteen still parse.
  std::string theDeep = std::string(17, '(') + "a = 1" + std::string(17, ')');
  EXPECT_FALSE(theFilter.Parse(theDeep));
  EXPECT_TRUE(theFilter.Parse(std::string(16, '(') + "a = 1" + std::string(16, ')')));
  std::string theLong = "a = 1";
  while (theLong.size() < 600) theLong += " or a = 1";
  EXPECT_FALSE(theFilter.Parse(theLong));
  std::string theMany = "a = 1";
  for (int i = 0; i < 40; ++i) theMany += " or a=1";  // under the length, over the tokens
  // The text has 5 + 40 × 7 = 285 characters. Asserting that it fits the length limit leaves the
  // token count, 3 + 40 × 4 = 163, as the reason for the refusal.
  EXPECT_LE(theMany.size(), LBFilter::kMaxText);
  EXPECT_FALSE(theFilter.Parse(theMany));
}

}  // namespace
