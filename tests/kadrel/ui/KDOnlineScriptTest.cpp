// The online script's reader: names and texts keep their blanks, a step
// with missing or extra words refuses the whole script at its line, and the
// script is bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/ui/KDOnlineScript.h"

TEST(KDOnlineScriptTest, StepsKeepTheirNamesAndTextsWhole) {
  std::vector<KDOnlineScriptStep> theSteps;
  uint32_t theLine = 99;
  ASSERT_EQ(KDOnlineScript::Parse("# a comment\r\n\n"
                                  "logon ana@example.org pw\r\n"
                                  "host 4 - the  big [room]\n"
                                  "  whisper bob hello there, bob\n"
                                  "automatch\n",
                                  theSteps, theLine),
            keseOK);
  EXPECT_EQ(theLine, 0u);
  ASSERT_EQ(theSteps.size(), 4u);
  EXPECT_EQ(theSteps[0].mVerb, "logon");
  EXPECT_EQ(theSteps[0].mWords, (std::vector<std::string>{"ana@example.org", "pw"}));
  EXPECT_EQ(theSteps[1].mWords, (std::vector<std::string>{"4", "-", "the  big [room]"}));
  EXPECT_EQ(theSteps[2].mWords, (std::vector<std::string>{"bob", "hello there, bob"}));
  EXPECT_TRUE(theSteps[3].mWords.empty());
}

TEST(KDOnlineScriptTest, AWrongLineRefusesTheWholeScriptAtItsNumber) {
  struct Case {
    const char* mText;
    uint32_t mLine;
  };
  const Case kCases[] = {
      {"logon ana@example.org\n", 1},             // a word missing
      {"quit\nlogon a b c\n", 2},                  // a word too many
      {"form 26x\n", 1},                           // not a form number
      {"host many pw room\n", 1},                  // not a player count
      {"channel Hall\nfly away\n", 2},             // no such step
      {"automatch now\n", 1},                      // a step that takes no words
      {"whisper bob\n", 1},                        // a whisper without its text
  };
  for (const Case& theCase : kCases) {
    std::vector<KDOnlineScriptStep> theSteps{KDOnlineScriptStep{"quit", {}}};
    uint32_t theLine = 0;
    EXPECT_EQ(KDOnlineScript::Parse(theCase.mText, theSteps, theLine), keseCorruptData) << theCase.mText;
    EXPECT_EQ(theLine, theCase.mLine) << theCase.mText;
    EXPECT_EQ(theSteps.size(), 1u) << "the steps stay as they were: " << theCase.mText;
  }
  std::vector<KDOnlineScriptStep> theSteps;
  uint32_t theLine = 0;
  std::string theLong = "mark /tmp/" + std::string(kkdMaxOnlineScriptLine, 'a') + "\n";
  EXPECT_EQ(KDOnlineScript::Parse(theLong, theSteps, theLine), keseCorruptData);
  std::string theMany;
  for (size_t i = 0; i <= kkdMaxOnlineScriptSteps; ++i) theMany += "quit\n";
  EXPECT_EQ(KDOnlineScript::Parse(theMany, theSteps, theLine), keseCorruptData);
  EXPECT_EQ(theLine, kkdMaxOnlineScriptSteps + 1);
}
