// The scenario compiler's reading of sources: every kind of mistake is told
// with its file and line; a good source fills the script as written
// (references by name, wrapper operators, NOT flags and delays); and the
// program itself refuses a source the game's data cannot place, leaving no
// file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/fs/FSFile.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSavedGamePlayers.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "tools/scncompiler/KDCampaignSourceCompiler.h"
#include "kadrel/ui/KDLobbyOptions.h"
#include "tools/scncompiler/KDScenarioCompiler.h"

namespace fs = std::filesystem;

namespace {

/// A source whose first lines are always these five; a case adds its own.
constexpr const char* kScenarioHead =
    "[scenario]\n"
    "Name = \"Test\"\n"
    "Map = blank\n"
    "[player]\n"
    "Name = \"One\"\n";

// Runs a source through the reader and the compiler and hands back the refusal as text. The work
// is done by the two constructors, so building the objects is the whole compile. An exception of
// another type is not caught here, so it reaches the test framework and fails the case.
std::string Compile(const std::string& inFile, const std::string& inText) {
  try {
    // Both objects are built inside the one try, so a case need not say which of the two found the
    // mistake.
    KDScenarioSource theSource(inFile, inText);
    KDScenarioCompiler theCompiler(theSource);
  } catch (const KDScenarioSourceError& inError) {
    // what() is copied into the returned string before the exception object goes away.
    return inError.what();
  }
  // Empty text means "accepted", which the callers rely on to tell a missing refusal from a wrong
  // one.
  return "";
}

// One source that must be refused. The cases are aggregates of string literals, so copying them
// about as test parameters is cheap and leaves no dangling pointers. A case that leaves mWithHead
// out gets the common head put before its text.
struct KDBadSourceCase {
  const char* mName;
  const char* mSource;   ///< with the head: the lines after its five (line 6 on)
  // Matched as a prefix, so the rest of a message may be reworded without touching the case, but
  // the file, the line number and the opening words may not.
  const char* mMessage;  ///< "file:LINE: " and the start of the text
  bool mWithHead = true;
};

// An empty fixture: it gives the parameterised test below its parameter type, and lets two suites
// of cases run through the same body.
class KDScenarioBadSource : public ::testing::TestWithParam<KDBadSourceCase> {};

TEST_P(KDScenarioBadSource, IsRefusedWithItsFileAndLine) {
  const KDBadSourceCase& c = GetParam();
  // The file name passed in differs between the two kinds, and it must come back in the message. A
  // case with the wrong mWithHead therefore fails on the name, even if its line number happens to
  // fit.
  const std::string theMessage =
      c.mWithHead ? Compile("test.txt", std::string(kScenarioHead) + c.mSource) : Compile("head.txt", c.mSource);
  // Stops the case here, so that an accepted source is reported as such and not as a text that
  // fails to match.
  ASSERT_FALSE(theMessage.empty()) << "accepted";
  // Searching backwards from position 0 can match at the start alone, which makes this a
  // starts-with test: the result is 0 or npos.
  EXPECT_EQ(theMessage.rfind(c.mMessage, 0), 0u) << theMessage;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDScenarioBadSource,
    ::testing::Values(
        KDBadSourceCase{"UnknownSection", "[weather]\n", "test.txt:6: unknown section [weather]"},
        KDBadSourceCase{"NoEquals", "[unit]\nPlayer 1\n", "test.txt:7: expected \"Name = value\""},
        KDBadSourceCase{"OpenQuote", "[area]\nName = \"Ford\n", "test.txt:7: a quoted text is not closed"},
        KDBadSourceCase{"BadEscape", "[area]\nName = \"a\\q\"\n", "test.txt:7: unknown escape"},
        KDBadSourceCase{"UnknownField", "[condition]\nName = \"c\"\nColour = 3\n",
                        "test.txt:8: [condition] has no field \"Colour\""},
        KDBadSourceCase{"FieldTwice", "[effect]\nName = \"e\"\nAmount = 1\nAmount = 2\n",
                        "test.txt:9: \"Amount\" is given twice"},
        KDBadSourceCase{"NotANumber", "[condition]\nName = \"c\"\nThreshold = lots\n",
                        "test.txt:8: \"lots\" is not a whole number"},
        KDBadSourceCase{"ByteOutOfRange", "[condition]\nName = \"c\"\nTestFired = 256\n",
                        "test.txt:8: \"TestFired\" must lie in 0..255"},
        KDBadSourceCase{"TextWithoutQuotes", "[effect]\nName = \"e\"\nText = hello\n",
                        "test.txt:8: \"Text\" takes one quoted text"},
        KDBadSourceCase{"NamelessRecord", "[trigger]\nDelay = 1\n", "test.txt:6: [trigger] needs a Name"},
        KDBadSourceCase{"SameNameTwice", "[area]\nName = \"a\"\nRectangle = 1 1 2 2\n[area]\nName = \"a\"\n",
                        "test.txt:10: a second area named \"a\""},
        KDBadSourceCase{"UnknownReference", "[effect]\nName = \"e\"\nArea = area \"nowhere\"\n",
                        "test.txt:8: no area is named \"nowhere\""},
        KDBadSourceCase{"UnknownKindOfRecord", "[effect]\nName = \"e\"\nArea = place \"x\"\n",
                        "test.txt:8: \"place\" is no kind of record"},
        KDBadSourceCase{"TriggerNamesMissingCondition", "[trigger]\nName = \"t\"\nConditions = \"ghost\"\n",
                        "test.txt:8: no condition is named \"ghost\""},
        KDBadSourceCase{"TriggerConditionNumberPastTheList", "[trigger]\nName = \"t\"\nConditions = 3\n",
                        "test.txt:8: Conditions: there is no condition 3"},
        KDBadSourceCase{"TwoEntriesWithoutOperator", "[trigger]\nName = \"t\"\nConditions = 0 1\n",
                        "test.txt:8: Conditions: \"and\" or \"or\" joins two entries"},
        KDBadSourceCase{"DanglingOperator", "[trigger]\nName = \"t\"\nEffects = 0 and\n",
                        "test.txt:8: Effects: \"and\" is followed by nothing"},
        KDBadSourceCase{"DelayWithoutValue", "[trigger]\nName = \"t\"\nEffects = 0 delay\n",
                        "test.txt:8: Effects: \"delay\" takes hundredths"},
        KDBadSourceCase{"NotOnAnEffect", "[trigger]\nName = \"t\"\nEffects = not 0\n",
                        "test.txt:8: Effects: \"not\" is neither a quoted name nor a number"},
        KDBadSourceCase{"PathOfOneCamera", "[path]\nName = \"p\"\nCameras = 1 2 3\n",
                        "test.txt:8: a path needs Cameras"},
        KDBadSourceCase{"UnknownPath", "[trigger]\nName = \"t\"\nEffects = path \"nowhere\"\n",
                        "test.txt:8: no path is named \"nowhere\""},
        KDBadSourceCase{"AnimationsNotInThrees", "[effect]\nName = \"e\"\nAnimations = 0 2\n",
                        "test.txt:8: Animations takes time slot loop"},
        KDBadSourceCase{"AnimationLoopNotABit", "[effect]\nName = \"e\"\nAnimations = 0 2 3\n",
                        "test.txt:8: an animation's loop is 0 or 1"},
        KDBadSourceCase{"GroupOfAMissingObject", "[effect]\nName = \"e\"\nGroupObjects = 0 \"ghost\"\n",
                        "test.txt:8: no object is named \"ghost\""},
        KDBadSourceCase{"GroupObjectPastTheList", "[effect]\nName = \"e\"\nGroupObjects = 1\n",
                        "test.txt:8: GroupObjects: there is no object 1"},
        KDBadSourceCase{"GroupObjectNotANumber", "[effect]\nName = \"e\"\nGroupObjects = lots\n",
                        "test.txt:8: \"lots\" is not a whole number"},
        KDBadSourceCase{"UnitOffTheBlankMap", "[unit]\nPlayer = 1\nClass = 1905\nTile = 64 3\n",
                        "test.txt:9: the tile lies off the 64 x 64 map"},
        KDBadSourceCase{"UnitOfAMissingPlayer", "[unit]\nPlayer = 2\nClass = 1905\nTile = 1 1\n",
                        "test.txt:7: \"Player\" must lie in 0..1"},
        KDBadSourceCase{"UpsideDownArea", "[area]\nName = \"a\"\nRectangle = 5 5 2 9\n",
                        "test.txt:8: the rectangle's left and bottom lie below"},
        KDBadSourceCase{"NinthPlayer",
                        "[player]\nName=\"2\"\n[player]\nName=\"3\"\n[player]\nName=\"4\"\n[player]\nName=\"5\"\n"
                        "[player]\nName=\"6\"\n[player]\nName=\"7\"\n[player]\nName=\"8\"\n[player]\nName=\"9\"\n",
                        "test.txt:20: at most 8 players"}),
    [](const ::testing::TestParamInfo<KDBadSourceCase>& inInfo) { return std::string(inInfo.param.mName); });

// Mistakes in the head itself, given as whole sources. Something missing has no line of its own,
// so it is reported at the line that called for it: a missing Name at the [scenario] line, a
// missing MapType at the Map line. In the Environment case the four backslashes are two in the
// source text, which its escape rule reads as one.
INSTANTIATE_TEST_SUITE_P(
    Heads, KDScenarioBadSource,
    ::testing::Values(KDBadSourceCase{"Empty", "# nothing\n", "head.txt:1: the source starts with [scenario]", false},
                      KDBadSourceCase{"FieldBeforeSection", "Name = \"x\"\n",
                                      "head.txt:1: a field before the first [section]", false},
                      KDBadSourceCase{"NoName", "[scenario]\nMap = blank\n[player]\nName = \"a\"\n",
                                      "head.txt:1: [scenario] needs a Name", false},
                      KDBadSourceCase{"NoMap", "[scenario]\nName = \"x\"\n", "head.txt:1: [scenario] needs a Map",
                                      false},
                      KDBadSourceCase{"OddMap", "[scenario]\nName = \"x\"\nMap = round\n",
                                      "head.txt:3: Map is blank or random", false},
                      KDBadSourceCase{"RandomWithBlankSize", "[scenario]\nName = \"x\"\nMap = random\nWidth = 80\n",
                                      "head.txt:4: \"Width\" does not belong to a random map", false},
                      KDBadSourceCase{"BlankWithSeed", "[scenario]\nName = \"x\"\nMap = blank\nSeed = 4\n",
                                      "head.txt:4: \"Seed\" does not belong to a blank map", false},
                      KDBadSourceCase{"RandomWithEnvironment",
                                      "[scenario]\nName = \"x\"\nMap = random\nEnvironment = \"temperate\"\n",
                                      "head.txt:4: \"Environment\" does not belong to a random map", false},
                      KDBadSourceCase{"EnvironmentOutsideItsFolder",
                                      "[scenario]\nName = \"x\"\nMap = blank\nEnvironment = \"..\\\\temperate\"\n",
                                      "head.txt:4: Environment names a file of the environments folder", false},
                      KDBadSourceCase{"NightBlendAbove100", "[scenario]\nName = \"x\"\nMap = blank\nNightBlend = 101\n",
                                      "head.txt:4: \"NightBlend\" must lie in 0..100", false},
                      KDBadSourceCase{"RandomWithoutType", "[scenario]\nName = \"x\"\nMap = random\n",
                                      "head.txt:3: a random map needs a MapType", false},
                      KDBadSourceCase{"TinyMap", "[scenario]\nName = \"x\"\nMap = blank\nWidth = 3\n",
                                      "head.txt:4: \"Width\" must lie in 15..400", false},
                      KDBadSourceCase{"VictoryNotAFlag", "[scenario]\nName = \"x\"\nMap = blank\nStandardVictory = 2\n",
                                      "head.txt:4: \"StandardVictory\" must lie in 0..1", false},
                      KDBadSourceCase{"NoPlayer", "[scenario]\nName = \"x\"\nMap = blank\n",
                                      "head.txt:1: a scenario needs a [player]", false},
                      KDBadSourceCase{"SecondScenario", "[scenario]\nName = \"x\"\nMap = blank\n[scenario]\n",
                                      "head.txt:4: a second [scenario]", false}),
    [](const ::testing::TestParamInfo<KDBadSourceCase>& inInfo) { return std::string(inInfo.param.mName); });

// Checks where each record lands and how names turn into indices. The built-in records take the
// first places: two areas, one object, three conditions and one effect. The indices expected below
// all follow from that, so a new built-in record moves them.
TEST(KDScenarioCompilerTest, AGoodSourceFillsTheScriptAsWritten) {
  // The effects come out as 1 "Hello", 2 "Move" and 3 "Rally". The references mix names and plain
  // numbers on purpose, so that both ways of pointing at a record are covered in one source.
  const std::string theTail =
      "[area]\nName = \"Ford\"\nRectangle = 10 12 20 22\n"
      "[object]\nName = \"Guards\"\nOwnerSelector = 8\nClassID = 1905\nArea = area \"Ford\"\nMaximumCount = \"3\"\n"
      "[condition]\nName = \"Rich\"\nType = 2\nValueCode = 5\nComparison = 3\nThreshold = 100\n"
      "[condition]\nName = \"Beaten\"\nType = 4\nPlayers = 7\n"
      "[effect]\nName = \"Hello\"\nCategory = 4\nMediaSubtype = 3\nText = \"Hi \\\"there\\\"\"\nDuration = 4\n"
      "[effect]\nName = \"Move\"\nCategory = 1\nObject = object \"Guards\"\nDestinationArea = area \"Ford\"\nValue = 1.5\n"
      "Animations = 0 2 1 5000 7 0\n"
      "[effect]\nName = \"Rally\"\nCategory = 6\nGroupObjects = \"Guards\" 0 \"Guards\"\n"
      "[path]\nName = \"Flight\"\nDuration = 300\nCameras = 1 2 3 4 5 6\n"
      "[trigger]\nName = \"Start\"\nConditions = \"Rich\" or not \"Beaten\" and 0\nEffects = \"Hello\" delay 250 or \"Move\"\n"
      "Delay = 5\nRepeatable = 1\n"
      "[trigger]\nName = \"Fly\"\nEffects = path \"Flight\" delay 3\n"
      "[objective]\nName = \"Hold\"\nHelp = \"Stay.\"\n";
  KDScenarioSource theSource("good.txt", std::string(kScenarioHead) + theTail);
  KDScenarioCompiler theCompiler(theSource);
  KDScenarioManager& s = theCompiler.GetScript();
  EXPECT_EQ(s.mDescription.mScenarioName.ToUTF8(), "Test");
  // List sizes are checked with ASSERT because the lines after them index into the lists; a short
  // list must end the test before such an access.
  ASSERT_EQ(s.mDescription.mObjectives.size(), 1u);
  EXPECT_EQ(s.mDescription.mObjectives[0].mHelp.ToUTF8(), "Stay.");
  // The built-in records come first, the source's after them.
  ASSERT_EQ(s.mAreas.size(), 3u);
  EXPECT_EQ(s.mAreas[2]->mName.ToUTF8(), "Ford");
  // The reference point is the middle of the rectangle 10 12 20 22: (10 + 20) / 2 = 15 across and
  // (12 + 22) / 2 = 17 up.
  EXPECT_EQ(s.mAreas[2]->mReferenceX, 15);
  EXPECT_EQ(s.mAreas[2]->mReferenceY, 17);
  ASSERT_EQ(s.mObjects.size(), 2u);
  // The name "Ford" has become the area's place in the list, 2, after the two built-in areas.
  EXPECT_EQ(s.mObjects[1]->mArea, 2);
  // The count is written in quotes in the source and is kept as text, not as a number.
  EXPECT_EQ(s.mObjects[1]->mMaximumCount.ToUTF8(), "3");
  // Conditions 3 and 4 are the source's; the object's own condition follows.
  ASSERT_EQ(s.mConditions.size(), 6u);
  EXPECT_EQ(s.mConditions[3]->mName.ToUTF8(), "Rich");
  EXPECT_EQ(s.mConditions[3]->mThreshold, 100);
  EXPECT_EQ(s.mConditions[5]->mType, kkdsmcObject);
  // The path's own effect closes the effect list.
  ASSERT_EQ(s.mEffects.size(), 5u);
  ASSERT_EQ(s.mCameraPaths.size(), 1u);
  EXPECT_EQ(s.mCameraPaths[0]->mDuration, 300);
  // The path is the first one, and its effect follows the built-in effect and the three of the
  // source: 1 + 3 = index 4.
  EXPECT_EQ(s.GetCameraEffectIndex(0), 4);
  // A group's objects keep their order, named or numbered, repeats and all.
  EXPECT_EQ(s.mEffects[3]->mGroupObjects, (std::vector<int32_t>{1, 0, 1}));
  // The six numbers are read in threes of time, slot and loop: 0 2 1 is the first entry, 5000 7 0
  // the second.
  EXPECT_EQ(s.mEffects[2]->mAnimationEntries,
            (std::vector<KDSMEAnimationData>{{0.0f, 2, 1}, {5000.0f, 7, 0}}));
  // The source text holds a backslash before each inner quote; the stored text must have lost it.
  EXPECT_EQ(s.mEffects[1]->mText.ToUTF8(), "Hi \"there\"");
  EXPECT_EQ(s.mEffects[2]->mObject, 1);
  EXPECT_EQ(s.mEffects[2]->mDestinationArea, 2);
  EXPECT_FLOAT_EQ(s.mEffects[2]->mValue, 1.5f);
  ASSERT_EQ(s.mTriggers.size(), 2u);
  // A trigger names a path, but what it stores is the index of the path's effect, with the delay
  // on the same wrapper as for an ordinary effect.
  EXPECT_EQ(s.mTriggers[1]->GetEffectWrapper(0)->mEffectIndex, 4);
  EXPECT_EQ(s.mTriggers[1]->GetEffectWrapper(0)->mEffectDelay, 3u);
  const KDSMTrigger& t = *s.mTriggers[0];
  EXPECT_EQ(t.mName.ToUTF8(), "Start");
  EXPECT_EQ(t.mDelay, 5u);
  EXPECT_EQ(t.mRepeatable, 1);
  // The line reads: "Rich" or not "Beaten" and 0. It becomes a flat list of three wrappers in
  // written order, without brackets or precedence.
  ASSERT_EQ(t.GetConditionWrapperCount(), 3);
  EXPECT_EQ(t.GetConditionWrapper(0)->mConditionIndex, 3);
  // An operator is kept on the entry before it, so "or" sits on "Rich" and tells how the next
  // entry is joined.
  EXPECT_EQ(t.GetConditionWrapper(0)->mOperator, kkdsmoOr);
  EXPECT_EQ(t.GetConditionWrapper(1)->mConditionIndex, 4);
  // The "not" belongs to the entry that follows it in the text and is a flag there, not an entry
  // of its own.
  EXPECT_EQ(t.GetConditionWrapper(1)->mNot, 1);
  EXPECT_EQ(t.GetConditionWrapper(1)->mOperator, kkdsmoAnd);
  EXPECT_EQ(t.GetConditionWrapper(2)->mConditionIndex, 0);
  // Nothing follows the last entry, so it carries no operator.
  EXPECT_EQ(t.GetConditionWrapper(2)->mOperator, kkdsmoNone);
  ASSERT_EQ(t.GetEffectWrapperCount(), 2);
  EXPECT_EQ(t.GetEffectWrapper(0)->mEffectIndex, 1);
  // A delay is written after its effect and belongs to that effect; it is stored in hundredths as
  // written. It may stand before the operator without disturbing it, as the next check shows.
  EXPECT_EQ(t.GetEffectWrapper(0)->mEffectDelay, 250u);
  EXPECT_EQ(t.GetEffectWrapper(0)->mOperator, kkdsmoOr);
  EXPECT_EQ(t.GetEffectWrapper(1)->mEffectIndex, 2);
}

// A campaign source that must be refused. Unlike the scenario cases, there is no common head, and
// the message is compared as a whole.
struct KDBadCampaignCase {
  const char* mName;
  const char* mSource;
  const char* mMessage;  ///< "c.txt:LINE: " and the text
};

// A fixture of its own, because the parameter type is fixed by the fixture and the campaign cases
// have another one.
class KDCampaignBadSource : public ::testing::TestWithParam<KDBadCampaignCase> {};

// If the source is accepted, theMessage stays empty and the comparison at the end fails, since the
// cases all expect some text.
TEST_P(KDCampaignBadSource, IsRefusedWithItsFileAndLine) {
  const KDBadCampaignCase& c = GetParam();
  std::string theMessage;
  try {
    // The section reader is the one the scenarios use; what is tested here is the campaign
    // compiler on top of it, with both under the same try.
    const KDScenarioSource theSource("c.txt", c.mSource);
    KDCampaignSourceCompiler theCampaign(theSource);
  } catch (const KDScenarioSourceError& inError) {
    theMessage = inError.what();
  }
  // Compared in full, so rewording a campaign message means changing its case too.
  EXPECT_EQ(theMessage, c.mMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDCampaignBadSource,
    ::testing::Values(
        KDBadCampaignCase{"NoHead", "[scenario]\nFile = \"a.scn\"\n",
                          "c.txt:1: expected [campaign] once, first, then [scenario] sections"},
        KDBadCampaignCase{"SecondHead", "[campaign]\nName = \"K\"\n[campaign]\n",
                          "c.txt:3: expected [campaign] once, first, then [scenario] sections"},
        KDBadCampaignCase{"UnknownField", "[campaign]\nName = \"K\"\nColour = 3\n", "c.txt:3: unknown field Colour"},
        KDBadCampaignCase{"NameLeavesTheFolder", "[campaign]\nName = \"..\\\\K\"\n",
                          "c.txt:2: Name must be a plain file name"},
        KDBadCampaignCase{"MapLeavesTheFolder", "[campaign]\nName = \"K\"\nMap = \"a/b.tga\"\n",
                          "c.txt:3: Map must be a plain file name"},
        KDBadCampaignCase{"ScenarioWithTwoFields", "[campaign]\nName = \"K\"\n[scenario]\nFile = \"a.scn\"\nTitle = \"x\"\n",
                          "c.txt:3: a scenario takes one field, File"},
        KDBadCampaignCase{"NoName", "[campaign]\nAuthor = \"a\"\n[scenario]\nFile = \"a.scn\"\n",
                          "c.txt:1: the campaign needs a Name"},
        KDBadCampaignCase{"NoScenario", "[campaign]\nName = \"K\"\n", "c.txt:1: the campaign needs a scenario"}),
    [](const ::testing::TestParamInfo<KDBadCampaignCase>& inInfo) { return std::string(inInfo.param.mName); });

/// The compiled samples as the set-up lobby reads them: a person's slot is
/// open to a human and a computer player's is not, and the options lie in
/// the lobby's ranges (the sample world's least unit limit is 200), so a
/// host can load the two-human sample with two humans in its lobby.
TEST(KDScenarioCompilerTest, TheCompiledSamplesOpenTheirPersonsSlotsToHumansInTheLobby) {
  // These files are products of the build, read from the build tree and not made by the test.
  const fs::path theFolder = fs::path(ORVANE_BINARY_DIR) / "game" / "data" / "Scenarios";
  // One sample stands for both in this check. If it is there and the other is not, the test fails
  // at opening the file and is not skipped.
  if (!fs::exists(theFolder / "Mire.scn")) GTEST_SKIP() << "the samples are not compiled";
  struct Case {
    const char* mFile;
    std::vector<uint8_t> mComputerOnly;  ///< per scenario player
    uint32_t mHumans;                    ///< humans the lobby may hold
  };
  // mHumans is the number of zeros in mComputerOnly: two open slots in the first sample, one in
  // the second.
  for (const Case& c : {Case{"Mire.scn", {0, 0}, 2}, Case{"Ford.scn", {0, 1}, 1}}) {
    SCOPED_TRACE(c.mFile);
    FSFileSpec theFile("", theFolder.string() + "/", c.mFile);
    KDPSaveGameHeader theHeader;
    // The header can be trusted for the checks below only if both steps succeed; a failure ends
    // the whole test, so a later sample is then not tried.
    ASSERT_EQ(theFile.Open(kfsOpenRead), keseOK);
    ASSERT_EQ(theHeader.ReadFromFile(theFile), keseOK);
    for (size_t i = 0; i < c.mComputerOnly.size(); ++i) {
      EXPECT_EQ(theHeader.mGameOptions.mPlayerSlots[i].mFlag3, c.mComputerOnly[i]) << "player " << i + 1;
    }
    EXPECT_TRUE(KDLobbyFileOptionsInRange(theHeader.mGameOptions, theHeader.mPlayerCount, 200))
        << "unit limit " << theHeader.mGameOptions.mGameUnitLimit;
    // Goes one past the number allowed, to test both sides of the limit: with mHumans 2, one and
    // two humans must load and three must be refused.
    for (uint32_t theHumans = 1; theHumans <= c.mHumans + 1; ++theHumans) {
      KDGameOptions::PlayerSlots theLobby;
      // The lobby is made afresh in each round and its first theHumans slots are marked as taken
      // by humans; the others keep their default state.
      for (uint32_t s = 0; s < theHumans; ++s) theLobby[s].mState = 1;
      std::vector<UWideString> theReasons;
      // The player count is widened to a signed number before 1 is taken off, so a count of 0
      // would give -1 and not wrap round to a huge number.
      EXPECT_EQ(KDLoadGamePlayersForSetup(theHeader.mGameOptions, theLobby, 1, theReasons,
                                          static_cast<int64_t>(theHeader.mPlayerCount) - 1),
                theHumans <= c.mHumans)
          << theHumans << " humans";
    }
  }
}

/// The program on a source the game's data refuses: the unit class does not
/// exist. The message names the unit's line and an older file of the same
/// name is gone.
TEST(KDScenarioCompilerTest, TheProgramRefusesAClassTheDataLacksAndLeavesNoFile) {
  // The program is run on a private copy of the game's data, so the planted file and the refused
  // source do not touch the tree other tests read.
  const fs::path theGame = fs::path(ORVANE_BINARY_DIR) / "game";
  const fs::path theProgram = fs::path(ORVANE_BINARY_DIR) / "tools" / "scncompiler" / "orvane_scnc";
  if (!fs::exists(theGame / "data" / "db" / "dbobjects.dat") || !fs::exists(theProgram))
    GTEST_SKIP() << "the sample data or the compiler is not built";
  // The process number keeps test runs side by side out of each other's folder. Clearing it first
  // removes what an earlier process with the same number may have left.
  const fs::path theRoot = fs::temp_directory_path() / ("scnc-test-" + std::to_string(::getpid()));
  fs::remove_all(theRoot);
  // Made by hand so that the older file can be planted even if the copied data holds no scenarios.
  fs::create_directories(theRoot / "data" / "Scenarios");
  fs::copy(theGame / "data", theRoot / "data", fs::copy_options::recursive | fs::copy_options::skip_existing);
  fs::copy(theGame / "Language.txt", theRoot / "Language.txt");
  fs::copy(theGame / "Language2.txt", theRoot / "Language2.txt");
  const fs::path theSource = theRoot / "Broken.txt";
  // The text is well formed, so just the data can refuse it. The temporary stream closes at the
  // end of the statement, which puts the source on disk before the program starts.
  std::ofstream(theSource) << kScenarioHead << "[unit]\nPlayer = 1\nClass = 77\nTile = 3 3\n";
  const fs::path theOld = theRoot / "data" / "Scenarios" / "Broken.scn";
  // An output that is already there makes the test stronger: the program must remove it, not
  // merely refrain from writing a new one.
  std::ofstream(theOld) << "an older file";
  const fs::path theLog = theRoot / "log.txt";
  // The quotes keep a folder name with spaces together as one argument. The error stream is
  // redirected after the output, so both end in the log.
  const std::string theCommand = "'" + theProgram.string() + "' '" + theSource.string() + "' '" + theRoot.string() +
                                 "' > '" + theLog.string() + "' 2>&1";
  // The status is also non-zero if the shell cannot start the program; the check of the message
  // below tells that apart from a real refusal.
  const int theStatus = std::system(theCommand.c_str());
  std::ifstream theStream(theLog);
  // The extra brackets round the first iterator keep this from being read as the declaration of a
  // function.
  const std::string theOutput((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
  EXPECT_NE(theStatus, 0);
  EXPECT_NE(theOutput.find(theSource.string() + ":6: the data has no unit class 77"), std::string::npos) << theOutput;
  EXPECT_FALSE(fs::exists(theOld));
  // The checks above do not end the test when they fail, so the folder is cleared in that case
  // too.
  fs::remove_all(theRoot);
}

}  // namespace
