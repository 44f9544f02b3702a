// The score text: what a score may hold, every refusal by its line, and
// which loop serves an action level and mood.
#include "engine/se/SEScore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds score texts to SEReadScore and checks what a good text yields, which error a bad one gives
// and which loop index ChooseLoop picks. The text below is shared by the reading test and the
// choice table, so a change to its levels, moods or loop order shifts the results expected in
// both. The refusals and choices are tables, run row by row through parameterized tests. The small
// builders Loop and ManyLoops make texts that are valid but for the one thing a row is about.
constexpr const char* kScore =
    "# a test score\n"
    "score = 1\n"
    "[loop]\n"
    "File = \"calm.ogg\"   # the first\n"
    "Action = 0 40\n"
    "[loop]\n"
    "File = \"sub/calm two.wav\"\n"
    "Action = 0 40\n"
    "Mood = 2\n"
    "[loop]\n"
    "File = \"battle.ogg\"\n"
    "Action = 60\n"
    "[ending]\n"
    "File = \"end.ogg\"\n";

TEST(SEScoreTest, AScoreReadsItsLoopsAndEnding) {
  SEScore theScore;
  std::string theError;
  ASSERT_EQ(SEReadScore(kScore, theScore, theError), keseOK) << theError;
  ASSERT_EQ(theScore.mLoops.size(), 3u);
  EXPECT_EQ(theScore.mLoops[0].mFile, "calm.ogg");
  EXPECT_EQ(theScore.mLoops[0].mActionHigh, 40u);
  // A loop with no Mood line reads as -1, which ChooseLoop takes as fitting every mood.
  EXPECT_EQ(theScore.mLoops[0].mMood, -1);
  EXPECT_EQ(theScore.mLoops[1].mFile, "sub/calm two.wav");
  EXPECT_EQ(theScore.mLoops[1].mMood, 2);
  // A single level stands for both ends of the range: "Action = 60" gives 60..60.
  EXPECT_EQ(theScore.mLoops[2].mActionLow, 60u);
  EXPECT_EQ(theScore.mLoops[2].mActionHigh, 60u);
  EXPECT_EQ(theScore.mEnding.mFile, "end.ogg");
}

// The name becomes the test's name in gtest, so it must be unique and hold only letters, digits
// and underscores. The error is a part of the message to look for, not the whole of it.
struct RefusedCase {
  const char* mName;
  std::string mText;
  const char* mError;
};

std::string Loop(const std::string& inFields) { return "score = 1\n[loop]\nFile = \"a.ogg\"\n" + inFields; }

class SEScoreRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SEScoreRefusedTest, IsRefusedWholeWithItsLine) {
  SEScore theScore;
  std::string theError;
  EXPECT_EQ(SEReadScore(GetParam().mText, theScore, theError), keseCorruptData);
  EXPECT_NE(theError.find(GetParam().mError), std::string::npos) << theError;
  // Several texts hold a good loop before the bad line, so this also checks that loops already
  // read are not handed out with the error.
  EXPECT_TRUE(theScore.mLoops.empty());
}

// Used at the limit and one above it, so the two tests together pin kSEScoreMaxLoops from both
// sides.
std::string ManyLoops(uint32_t inCount) {
  std::string theText = "score = 1\n";
  for (uint32_t i = 0; i < inCount; ++i) theText += "[loop]\nFile = \"a.ogg\"\n";
  return theText;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SEScoreRefusedTest,
    ::testing::Values(RefusedCase{"Empty", "", "line 0: expected 'score = 1'"},
                      RefusedCase{"LaterVersion", "score = 2\n", "line 1: expected 'score = 1'"},
                      RefusedCase{"SectionFirst", "[loop]\n", "line 1: expected 'score = 1'"},
                      RefusedCase{"FieldOutside", "score = 1\nFile = \"a.ogg\"\n", "line 2: a field outside"},
                      RefusedCase{"NoLoop", "score = 1\n[ending]\nFile = \"e.ogg\"\n", "a score needs a loop"},
                      RefusedCase{"LoopWithoutFile", "score = 1\n[loop]\nAction = 3\n", "a loop without a file"},
                      RefusedCase{"EndingWithoutFile", Loop("[ending]\n"), "an ending without a file"},
                      RefusedCase{"SecondEnding", Loop("[ending]\nFile = \"e.ogg\"\n[ending]\n"), "line 6: a second"},
                      RefusedCase{"LevelsBackwards", Loop("Action = 50 10\n"), "line 4: the levels run backwards"},
                      RefusedCase{"LevelAbove100", Loop("Action = 0 101\n"), "line 4: expected one or two levels"},
                      RefusedCase{"ThreeLevels", Loop("Action = 1 2 3\n"), "line 4: expected one or two levels"},
                      RefusedCase{"NegativeLevel", Loop("Action = -1\n"), "line 4: expected one or two levels"},
                      RefusedCase{"MoodAbove255", Loop("Mood = 256\n"), "line 4: expected a mood"},
                      RefusedCase{"HugeNumber", Loop("Mood = 99999999999999999999\n"), "line 4: expected a mood"},
                      RefusedCase{"MoodOnEnding", Loop("[ending]\nFile = \"e.ogg\"\nMood = 1\n"), "unknown field"},
                      RefusedCase{"UnknownField", Loop("Tempo = 3\n"), "line 4: unknown field 'Tempo'"},
                      RefusedCase{"NoEquals", Loop("File\n"), "line 4: expected 'name = value'"},
                      RefusedCase{"Unquoted", "score = 1\n[loop]\nFile = a.ogg\n", "line 3: expected a quoted"},
                      RefusedCase{"ClimbsOut", "score = 1\n[loop]\nFile = \"..\\\\x.ogg\"\n", "line 3: expected a quoted"},
                      RefusedCase{"Absolute", "score = 1\n[loop]\nFile = \"/etc/x.ogg\"\n", "line 3: expected a quoted"},
                      RefusedCase{"Drive", "score = 1\n[loop]\nFile = \"c:x.ogg\"\n", "line 3: expected a quoted"},
                      RefusedCase{"TooManyLoops", ManyLoops(kSEScoreMaxLoops + 1), "too many loops"},
                      RefusedCase{"TooLong", Loop(std::string(kSEScoreMaxBytes, '#')), "too long"}),
    [](const ::testing::TestParamInfo<RefusedCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(SEScoreTest, AsManyLoopsAsAllowedRead) {
  SEScore theScore;
  std::string theError;
  ASSERT_EQ(SEReadScore(ManyLoops(kSEScoreMaxLoops), theScore, theError), keseOK) << theError;
  EXPECT_EQ(theScore.mLoops.size(), kSEScoreMaxLoops);
}

struct ChoiceCase {
  uint32_t mAction;
  uint32_t mMood;
  // Index of the loop to follow; -1 means that none came before, so the search starts at loop 0.
  int32_t mAfter;
  int32_t mChosen;
};

class SEScoreChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// Mood filters as well as level. At action 50 and mood 0, loops 0 and 1 both end 10 below and loop
// 2 starts 10 above, but loop 1 wants mood 2. The turn therefore goes from 0 to 2 and back to 0.
TEST_P(SEScoreChoiceTest, TheLoopsThatServeComeInTurn) {
  SEScore theScore;
  std::string theError;
  ASSERT_EQ(SEReadScore(kScore, theScore, theError), keseOK);
  const ChoiceCase& theCase = GetParam();
  EXPECT_EQ(theScore.ChooseLoop(theCase.mAction, theCase.mMood, theCase.mAfter), theCase.mChosen);
}

// Loops: 0 calm (0..40, every mood), 1 calm (0..40, mood 2), 2 battle (60).
INSTANTIATE_TEST_SUITE_P(Cases, SEScoreChoiceTest,
                         ::testing::Values(ChoiceCase{10, 0, -1, 0},   // mood 0: only the loop for every mood
                                           ChoiceCase{10, 0, 0, 0},    // which comes again
                                           ChoiceCase{10, 2, 0, 1},    // mood 2: both calm loops in turn
                                           ChoiceCase{10, 2, 1, 0},
                                           ChoiceCase{60, 2, -1, 2},   // the battle loop for every mood
                                           ChoiceCase{100, 0, 2, 2},   // nearest level above its range
                                           ChoiceCase{45, 0, -1, 0},   // 5 from calm, 15 from battle
                                           ChoiceCase{50, 0, 0, 2},    // 10 from both: in turn
                                           ChoiceCase{50, 0, 2, 0},
                                           ChoiceCase{10, 7, 1, 0},    // an after past the loop served
                                           ChoiceCase{10, 0, 99, 0})); // an after out of range starts over

// With nothing to choose from the result is -1, so a caller must test it before using it as an
// index.
TEST(SEScoreTest, AScoreWithoutLoopsChoosesNone) { EXPECT_EQ(SEScore().ChooseLoop(0, 0, -1), -1); }

}  // namespace
