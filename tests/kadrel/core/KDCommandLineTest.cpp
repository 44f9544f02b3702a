// The command-line parse: words, prefixes, quoted arguments, the movies flag.
#include "kadrel/core/KDCommandLine.h"

#include <gtest/gtest.h>

namespace {

// One command line and the three results it must give: the movies flag from the output parameter
// and the two flags kept in globals.
struct ParseCase {
  const char* mCommandLine;
  bool mPlayMovies;
  bool mQuickStart;
  bool mLoad;
};

class KDParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(KDParseCommandLineTest, Flags) {
  const ParseCase& theCase = GetParam();
  // Both results are globals shared by all cases. Clearing them here keeps a true left by an
  // earlier row, such as the one with "-hostgame \"a\" -loadgame \"b\"", from passing as this
  // row's result.
  gCommandLineLoad = false;
  gCommandLineQuickStart = false;
  bool thePlayMovies = false;
  EXPECT_TRUE(KDParseCommandLine(UWideString(theCase.mCommandLine), thePlayMovies));
  EXPECT_EQ(thePlayMovies, theCase.mPlayMovies) << theCase.mCommandLine;
  EXPECT_EQ(gCommandLineQuickStart, theCase.mQuickStart) << theCase.mCommandLine;
  EXPECT_EQ(gCommandLineLoad, theCase.mLoad) << theCase.mCommandLine;
}

// A word counts by its prefix and without regard to case, so "-hostgamexyz" works like
// "-hostgame", while the shorter "-host" matches nothing and leaves the movies on. "hostgame-"
// also counts, as the dash only separates words. A load word without a usable argument sets no
// load flag but still turns the movies off.
INSTANTIATE_TEST_SUITE_P(
    Words, KDParseCommandLineTest,
    ::testing::Values(ParseCase{"", true, false, false},
                      ParseCase{"-playername \"Ann\" -pid \"7\"", true, false, false},
                      ParseCase{"-hostgame \"My Game\"", false, true, false},
                      ParseCase{"-hostgame", false, true, false},  // no argument: still no movies
                      ParseCase{"-HostGame \"x\"", false, true, false},
                      ParseCase{"-hostgamexyz \"x\"", false, true, false},
                      ParseCase{"-joinbyip \"10.0.0.1\"", false, true, false},
                      ParseCase{"-loadgame \"Save 1.kds\"", false, false, true},
                      ParseCase{"-LOADGAME", false, false, false},
                      ParseCase{"-loadgame \"\"", false, false, false},
                      ParseCase{"-scenarioeditor", false, false, false},
                      ParseCase{"-update_saved_games", true, false, false},
                      ParseCase{"-hostgame \"a\" -loadgame \"b\"", false, true, true},
                      ParseCase{"hostgame-", false, true, false},
                      ParseCase{"-host \"x\"", true, false, false}));

struct ArgumentCase {
  const char* mWord;
  bool mHasArgument;
  const char* mArgument;
};

class KDCommandLineArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(KDCommandLineArgumentTest, BetweenTheFirstTwoQuotes) {
  const ArgumentCase& theCase = GetParam();
  UWideString theArgument;
  EXPECT_EQ(KDGetCommandLineArgument(UWideString(theCase.mWord), theArgument), theCase.mHasArgument);
  // The text is compared only when an argument is found, so the empty mArgument in the other rows
  // is just a filler.
  if (theCase.mHasArgument) {
    EXPECT_EQ(theArgument.ToUTF8(), theCase.mArgument);
  }
}

// A missing closing quote lets the argument run to the end of the word, whereas an empty pair of
// quotes counts as no argument at all.
INSTANTIATE_TEST_SUITE_P(Quotes, KDCommandLineArgumentTest,
                         ::testing::Values(ArgumentCase{"loadgame \"My Save\" ", true, "My Save"},
                                           ArgumentCase{"loadgame \"a\" \"b\"", true, "a"},
                                           ArgumentCase{"loadgame \"open", true, "open"},
                                           ArgumentCase{"loadgame", false, ""},
                                           ArgumentCase{"loadgame \"\"", false, ""}));

TEST(KDSplitCommandLine, CutsAtEverySeparator) {
  // Quotes do not protect a dash: "x-y" is cut in two, and the dash at the very start yields an
  // empty first word.
  const std::vector<UWideString> theWords = KDSplitCommandLine(UWideString("-a \"x-y\" -b"));
  // A fatal check, because the lines below index up to 3 and would read past a shorter list.
  ASSERT_EQ(theWords.size(), 4u);
  EXPECT_EQ(theWords[0].ToUTF8(), "");
  EXPECT_EQ(theWords[1].ToUTF8(), "a \"x");
  EXPECT_EQ(theWords[2].ToUTF8(), "y\" ");
  EXPECT_EQ(theWords[3].ToUTF8(), "b");
}

}  // namespace
