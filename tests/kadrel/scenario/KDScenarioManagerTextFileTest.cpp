// The scenario text file's entries as the manager reads them: tag lines,
// texts of several lines, the scenario name inside its tag, the check's
// report, a write that fails part way, texts that come back as they went
// out or are refused by the export, and a file too large to read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMFailingFile.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

// Feeds scenario text from memory through ImportText and ExportText and compares the texts held by
// effects, conditions and the description. A tag such as {5_0_Effect:Say} leads to the entry with
// serial 5, whose name must match too. With the check on, misfits are gathered in mImportProblems
// and nothing changes unless the whole file fits; without it, entries are taken in file order up
// to the first misfit. SetUp provides one message effect whose text is "old", so a test can tell
// whether an import reached it.
class KDSMTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mOldSource = gScenarioStringSource;
    // Replaces the message texts with their numbers, so a problem reads like "10028:6" whatever
    // the real wording is. 10056 takes a number instead of a text and so needs its own format.
    gScenarioStringSource = [](uint32_t inID) {
      return inID == 10056 ? UWideString("no player %d") : UWideString(std::to_string(inID) + ":%s");
    };
    auto theMessage = std::make_unique<KDSMEffect>(UWideString("Say"), kkdsmeMedia);
    theMessage->mMediaSubtype = 3;
    theMessage->mText = UWideString("old");
    theMessage->mSerial = 5;
    mManager.mEffects.push_back(std::move(theMessage));
  }
  // The source is a global, so it must be put back or later tests would get the numbered messages.
  void TearDown() override { gScenarioStringSource = mOldSource; }
  ESResult Import(const std::string& inText, bool inCheck) {
    FSMemoryFile theFile(inText.data(), static_cast<uint32_t>(inText.size()));
    return mManager.ImportText(theFile, 0, inCheck);
  }
  // Index 0 is the manager's built-in effect, so the one added in SetUp is at 1.
  std::string Said() const { return mManager.mEffects[1]->mText.ToUTF8(); }

  KDScenarioManager mManager;
  KDSMStringSource mOldSource = nullptr;
};

TEST_F(KDSMTextFileTest, TextsRunFromTheirTagToTheNextTagLine) {
  struct Case {
    const char* mName;
    const char* mFile;
    const char* mSaid;
    const char* mHints;
  };
  // Lines before the first tag are skipped. A text loses the line feeds at its end, so
  // "first\nsecond\n\n" comes in as two lines, and the rest of a tag's own line is not part of the
  // text.
  const Case theCases[] = {
      {"TwoLines", "ignored\n{5_0_Effect:Say}\nfirst\nsecond\n\n{0_Hints}\nhint\n\n", "first\nsecond", "hint"},
      {"NoLineFeedAtTheEnd", "{5_0_Effect:Say}\nlast", "last", ""},
      {"OnlyALineFeed", "{5_0_Effect:Say}\n\n", "", ""},
      {"BracesSplitIntoThree", "{5_0_Effect:Say}\n{a}{b}\n\n", "{a}{b}", ""},
      {"ATagLineEndsTheText", "{5_0_Effect:Say}\nx\n{0_Hints} rest\ny\n", "x", "y"},
      {"NotATagStaysText", "{5_0_Effect:Say}\n{plain}\n", "{plain}", ""},
  };
  for (const Case& c : theCases) {
    // The cases share one manager, so both texts are reset or a case could pass on what the one
    // before it left.
    mManager.mEffects[1]->mText = UWideString("old");
    mManager.mDescription.mHints = UWideString();
    EXPECT_EQ(Import(c.mFile, true), keseOK) << c.mName;
    EXPECT_EQ(Said(), c.mSaid) << c.mName;
    EXPECT_EQ(mManager.mDescription.mHints.ToUTF8(), c.mHints) << c.mName;
  }
}

TEST_F(KDSMTextFileTest, TheScenarioNameComesFromItsTagAndItsLinesAreIgnored) {
  // There is one objective, at index 0. The tag for index 3 has nowhere to go, and the import
  // still succeeds.
  mManager.mDescription.mObjectives.resize(1);
  EXPECT_EQ(Import("{5_ScenarioName:New Coast}\nnot used\n\n{4_ObjectivesHelp-0}\nhelp\n\n{4_ObjectivesName-3}\nx\n\n",
                   true),
            keseOK);
  EXPECT_EQ(mManager.mDescription.mScenarioName.ToUTF8(), "New Coast");
  EXPECT_EQ(mManager.mDescription.mObjectives[0].mHelp.ToUTF8(), "help");
  EXPECT_TRUE(mManager.mDescription.mObjectives[0].mName.IsEmpty());
}

TEST_F(KDSMTextFileTest, TheCheckReportsEveryEntryThatDoesNotFitAndChangesNothing) {
  auto theChat = std::make_unique<KDSMCondition>();
  // Not a chat condition, though the number 9 matches, so the tag for 9 finds a condition that
  // takes no such text.
  theChat->mType = kkdsmcGame;
  theChat->mNumber = 9;
  mManager.mConditions.push_back(std::move(theChat));
  const std::string theFile =
      "{5_0_Effect:Say}\nnew\n\n{6_0_Effect:Gone}\nx\n\n{9_0_Condition:Chat}\ny\n\n{0_Player Name:Nature}\n"
      "{5_0_Effect:Renamed}\nz\n\n";
  EXPECT_NE(Import(theFile, true), keseOK);
  EXPECT_EQ(Said(), "old");
  std::vector<std::string> theProblems;
  for (const UWideString& theProblem : mManager.mImportProblems) theProblems.push_back(theProblem.ToUTF8());
  // In file order: no effect has serial 6, condition 9 is of another type, there is no player 0,
  // and effect 5 is not called Renamed. The first entry fits and is not reported, yet its text was
  // not taken either.
  EXPECT_EQ(theProblems, (std::vector<std::string>{"10028:6", "10053:9_0_Condition:Chat", "no player 0",
                                                    "10030:5_0_Effect:Renamed"}));
  // Without the check the entries are taken up to the first that does not fit.
  EXPECT_NE(Import(theFile, false), keseOK);
  EXPECT_EQ(Said(), "new");
}

TEST_F(KDSMTextFileTest, TheCheckTellsTheOtherMisfitsAndChangesNothing) {
  // Serial and name match the tag, so its category is what makes the entry a misfit.
  auto theSwitch = std::make_unique<KDSMEffect>(UWideString("Switch"), kkdsmeTrigger);
  theSwitch->mSerial = 7;
  mManager.mEffects.push_back(std::move(theSwitch));
  auto theChat = std::make_unique<KDSMCondition>();
  theChat->mType = kkdsmcChatMessage;
  theChat->mName = UWideString("Call");
  theChat->mText = UWideString("old call");
  theChat->mNumber = 9;
  mManager.mConditions.push_back(std::move(theChat));
  const std::string theFile =
      "{7_0_Effect:Switch}\nx\n\n{11_0_Condition:Gone}\ny\n\n{9_0_Condition:Renamed}\nz\n\n"
      "{x_Effect:Say}\nw\n\n{5_0_Effect:Say}\nnew\n\n";
  EXPECT_EQ(Import(theFile, true), kkdsmTextFileFailed);
  std::vector<std::string> theProblems;
  for (const UWideString& theProblem : mManager.mImportProblems) theProblems.push_back(theProblem.ToUTF8());
  // In file order: an effect that takes no text, a condition number that does not exist, a
  // condition whose name differs, and a tag without a number. The last entry fits but must not be
  // taken after these.
  EXPECT_EQ(theProblems, (std::vector<std::string>{"10029:7_0_Effect:Switch", "10054:11", "10055:9_0_Condition:Renamed",
                                                    "10027:x_Effect:Say"}));
  EXPECT_EQ(Said(), "old");
  EXPECT_EQ(mManager.mConditions.back()->mText.ToUTF8(), "old call");
}

TEST_F(KDSMTextFileTest, AWriteThatFailsAnywhereFailsTheExport) {
  FSMemoryFile theWhole;
  ASSERT_EQ(mManager.ExportText(theWhole), keseOK);
  // Each budget is at least one byte short of the whole export, so each run must fail. Steps of 7
  // cut the output at many different places without trying every length.
  for (uint32_t theBudget = 0; theBudget < theWhole.GetLength(); theBudget += 7) {
    KDSMFailingFile theFile(theBudget);
    EXPECT_EQ(mManager.ExportText(theFile), kkdsmTextFileFailed) << theBudget;
  }
}

struct KDSMExportCase {
  const char* mName;
  std::string mText;
  bool mWritten;  ///< false: the export refuses the text and writes nothing
};

class KDSMTextExportTest : public KDSMTextFileTest, public ::testing::WithParamInterface<KDSMExportCase> {};

TEST_P(KDSMTextExportTest, ATextComesBackAsItWasOrTheExportWritesNothing) {
  const KDSMExportCase& c = GetParam();
  mManager.mEffects[1]->mText = UWideString(c.mText);
  FSMemoryFile theFile;
  ASSERT_EQ(mManager.ExportText(theFile), c.mWritten ? keseOK : kkdsmTextFileFailed);
  if (!c.mWritten) {
    // The refusal has to come before the first byte is written, or a partial file would be left
    // behind.
    EXPECT_EQ(theFile.GetLength(), 0u);
    return;
  }
  const std::string theBytes(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
  // Overwrites the text, so the comparison below can succeed only through the import.
  mManager.mEffects[1]->mText = UWideString("old");
  ASSERT_EQ(Import(theBytes, true), keseOK);
  EXPECT_EQ(Said(), c.mText);
}

// A line past 511 bytes whose 511th and 512th bytes are one character.
std::string LongLine() { return std::string(510, 'a') + "\xC3\xA9{0_Hints}" + std::string(600, 'b'); }

// A line that starts with a real tag would end the text when read back, so the last three cases
// are refused. In the long line the tag stands past byte 512 but not at the line's start; a reader
// that took pieces for lines could end the text there.
INSTANTIATE_TEST_SUITE_P(
    Texts, KDSMTextExportTest,
    ::testing::Values(KDSMExportCase{"SeveralLines", "first\nsecond\n\nthird", true}, KDSMExportCase{"Empty", "", true},
                      KDSMExportCase{"LongLineWithATagInside", LongLine(), true},
                      KDSMExportCase{"BracesInThreePieces", "{a}{b}", true},
                      KDSMExportCase{"BracesAroundNoTag", "x\n{plain}\ny", true},
                      KDSMExportCase{"ASectionTagLine", "x\n{0_Hints}\ny", false},
                      KDSMExportCase{"ATagAndMore", "{5_0_Effect:Say} and more", false},
                      KDSMExportCase{"APlayerTagLastLine", "x\n{1_Player Name:Ada}", false}),
    [](const ::testing::TestParamInfo<KDSMExportCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSMTextFileTest, AHintLikeATagLineIsRefusedToo) {
  // The hints pass through the same test as an effect's text, even though the effect's own text is
  // harmless here.
  mManager.mDescription.mHints = UWideString("see\n{5_0_Effect:Say}\n");
  FSMemoryFile theFile;
  EXPECT_EQ(mManager.ExportText(theFile), kkdsmTextFileFailed);
  EXPECT_EQ(theFile.GetLength(), 0u);
}

TEST_F(KDSMTextFileTest, AFilePastTheLargestIsRefusedAndChangesNothing) {
  std::string theFile = "{5_0_Effect:Say}\nnew\n\n";
  // Pads the file to one byte over the limit. The entry at its start is valid and the check is
  // off, so "old" can remain only if the size is refused before any entry is taken.
  theFile.resize(kkdsmLargestTextFile + 1, 'x');
  EXPECT_EQ(Import(theFile, false), kkdsmTextFileFailed);
  EXPECT_EQ(Said(), "old");
}

}  // namespace
