// The scenario text file: the manager's entries written and read back, and
// the Instructions tab's export and import buttons with their questions.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSEIEExportImport.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/ui/KDUIFError.h"

namespace {

// Tests the scenario text file twice over: in memory, through the manager's ExportText and
// ImportText, and on disk, through the tab's two buttons. AddTexts fills a manager with known
// texts, which the tests then change, so that what comes back shows whether an import was taken.
// The button tests run in steps: press a button with a file name, compare the message of the form
// now open, answer it, and compare the next message. The fixture makes strings read as their own
// ids, so a message names the string behind it.
std::string ReadAll(const std::filesystem::path& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

/// A script with one text of every kind the file carries.
void AddTexts(KDScenarioManager& ioManager) {
  // The expected export spells these values out, so a change here has to be made there too.
  ioManager.mDescription.mScenarioName = UWideString("Coast");
  ioManager.mDescription.mHints = UWideString("Hold the hill.\nTwo lines.");
  ioManager.mDescription.mHistory = UWideString("Long ago");
  ioManager.mDescription.mObjectives.push_back({UWideString("Win"), UWideString("By force"), 1});
  auto theQuestion = std::make_unique<KDSMEffect>(UWideString("Ask"), kkdsmeMedia);
  theQuestion->mMediaSubtype = kkdsmeQuestion;
  theQuestion->mText = UWideString("Stay?");
  // The question's text is entry 0 of the effect and its answers follow as 1 and 2, so this one
  // effect fills three entries, 7_0 to 7_2.
  theQuestion->mQuestionAnswers = {{UWideString("Yes"), -1}, {UWideString("No"), -1}};
  // The serial, not the place in the list, is the first number of an effect's tag: 7 gives
  // {7_0_Effect:Ask}.
  theQuestion->mSerial = 7;
  ioManager.mEffects.push_back(std::move(theQuestion));
  auto theRename = std::make_unique<KDSMEffect>(UWideString("Rename"), kkdsmeObject);
  theRename->mObjectSubtype = 10;
  theRename->mNewName = UWideString("Hero");
  theRename->mSerial = 8;
  ioManager.mEffects.push_back(std::move(theRename));
  auto theChat = std::make_unique<KDSMCondition>();
  theChat->mName = UWideString("Hello");
  theChat->mType = kkdsmcChatMessage;
  theChat->mText = UWideString("hi");
  // A condition's tag begins with this number: {4_0_Condition:Hello}.
  theChat->mNumber = 4;
  ioManager.mConditions.push_back(std::move(theChat));
}

std::string Export(KDScenarioManager& inManager) {
  FSMemoryFile theFile;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a string.
  EXPECT_EQ(inManager.ExportText(theFile), keseOK);
  // The export leaves the position behind the last byte written, so reading has to start over from
  // the front.
  theFile.Rewind();
  std::string theText(theFile.GetLength(), '\0');
  theFile.Read(theText.data(), static_cast<uint32_t>(theText.size()));
  return theText;
}

// With inCheck an entry that does not fit refuses the whole import; without it the texts are taken
// where the entry's effect can still be found.
ESResult Import(KDScenarioManager& ioManager, const std::string& inText, bool inCheck) {
  FSMemoryFile theFile(inText.data(), static_cast<uint32_t>(inText.size()));
  return ioManager.ImportText(theFile, 0, inCheck);
}

class KDSETextFileTest : public KDSEEditorFixture {
 protected:
  void SetUp() override {
    KDSEEditorFixture::SetUp();
    // The source is a global, so the earlier one is kept for TearDown to put back.
    mOldSource = gScenarioStringSource;
    gScenarioStringSource = [](uint32_t inID) { return KDGetString(inID); };
    // String 10025 reads "<10025>", and a dialog that joins two strings shows both ids.
    for (uint32_t theID : {10015u, 10018u, 10019u, 10024u, 10025u, 10026u, 10031u, 10032u, 10033u, 10057u}) {
      mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
    }
    // This one keeps a format, as the entry's tag and the effect's present name are put into it.
    mStrings.SetString(10030, UWideString("%s is now %s"));
    AddTexts(*mManager);
    OpenEditor();
    ClickTab(kSETabInstructions);
    mTab = dynamic_cast<KDSEInstructions*>(Editor()->GetTabGroup(kSETabInstructions));
    ASSERT_NE(mTab, nullptr);
  }
  void TearDown() override {
    gScenarioStringSource = mOldSource;
    KDSEEditorFixture::TearDown();
  }
  std::filesystem::path Folder() const { return mFolder / "data" / "Scenarios"; }
  KDUIFError* Box() { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()); }
  // Without an error form on top this gives "(none)", so a dialog that failed to open shows up as
  // a plain mismatch and not as a null pointer.
  std::string Message() { return Box() != nullptr ? Box()->GetMessage() : std::string("(none)"); }
  void Press(uint32_t inButton, const std::string& inName) {
    mTab->GetTextFileBox()->SetText(inName);
    ClickCommand(inButton);
  }
  // The ASSERT leaves only this function; the calling test goes on to its next check.
  void Answer(bool inFirst) {
    ASSERT_NE(Box(), nullptr);
    if (inFirst) {
      Click(Box()->GetOK());
    } else {
      Click(Box()->GetNo());
    }
    // The answer may open the next dialog or touch the file, so it has to be worked off before the
    // caller looks.
    Settle();
  }

  KDSEInstructions* mTab = nullptr;
  KDSMStringSource mOldSource = nullptr;
  static constexpr uint32_t kImport = 1112, kExport = 1113;
};

TEST_F(KDSETextFileTest, ExportingAndImportingKeepsEveryText) {
  const std::string theText = Export(*mManager);
  // Each tag line is followed by its text and a blank line, and empty texts are written too, which
  // gives three line breaks after {1_After Math}. The scenario name differs: it stands inside its
  // tag.
  const std::string theExpected =
            "{1_After Math}\n\n\n{0_Hints}\nHold the hill.\nTwo lines.\n\n{3_Instructions}\n\n\n{2_History}\nLong ago\n\n"
            "{5_ScenarioName:Coast}\n{4_ObjectivesName-0}\nWin\n\n{4_ObjectivesHelp-0}\nBy force\n\n"
            "{7_0_Effect:Ask}\nStay?\n\n{7_1_Effect:Ask}\nYes\n\n{7_2_Effect:Ask}\nNo\n\n{8_0_Effect:Rename}\nHero\n\n"
            "{4_0_Condition:Hello}\nhi\n\n";
  // This must stop the test, because the substr below throws when the text is shorter than the
  // expected part.
  ASSERT_EQ(theText.substr(0, theExpected.size()), theExpected);
  // The world's players follow, one tag line each.
  std::istringstream theRest(theText.substr(theExpected.size()));
  for (std::string theLine; std::getline(theRest, theLine);) EXPECT_NE(theLine.find("_Player Name:"), std::string::npos);
  KDScenarioManager theOther;
  AddTexts(theOther);
  // The target's texts are blanked first, so that the comparisons below hold only if the import
  // filled them in. Effects, conditions and one empty objective stay, for the entries to land in.
  theOther.mDescription = KDPScenarioDescription();
  theOther.mDescription.mObjectives.push_back({});
  theOther.mEffects[1]->mText = UWideString();
  theOther.mConditions.back()->mText = UWideString();
  ASSERT_EQ(Import(theOther, theText, true), keseOK);
  EXPECT_EQ(theOther.mDescription, mManager->mDescription);
  // A new manager already has an effect at index 0, so the question AddTexts adds first is at 1.
  EXPECT_EQ(*theOther.mEffects[1], *mManager->mEffects[1]);
  EXPECT_EQ(theOther.mConditions.back()->mText.ToUTF8(), "hi");
}

TEST_F(KDSETextFileTest, ACheckedImportChangesNothingWhenAnEntryDoesNotFit) {
  std::string theText = Export(*mManager);
  // The file was written under the old name, so its three Ask entries no longer match the script.
  mManager->mEffects[1]->mName = UWideString("Asked");
  const std::string theBefore = Export(*mManager);
  theText.replace(theText.find("Stay?"), 5, "Leave?");
  EXPECT_NE(Import(*mManager, theText, true), keseOK);
  // Comparing whole exports also covers the entries that did fit: they must not have been taken
  // either.
  EXPECT_EQ(Export(*mManager), theBefore);
  ASSERT_EQ(mManager->mImportProblems.size(), 3u);  // the question's three entries
  EXPECT_EQ(mManager->mImportProblems[0].ToUTF8(), "7_0_Effect:Ask is now Asked");
  // Forced, the texts are taken and the effect takes the file's name.
  EXPECT_EQ(Import(*mManager, theText, false), keseOK);
  EXPECT_EQ(mManager->mEffects[1]->mText.ToUTF8(), "Leave?");
  EXPECT_EQ(mManager->mEffects[1]->mName.ToUTF8(), "Ask");
}

TEST_F(KDSETextFileTest, ExportToANewNameTellsOfTheNewFileAndAnExistingOneAsks) {
  Press(kExport, "coast");
  // A new file adds a second line, 10026; overwriting an existing one, further down, gives 10025
  // alone.
  EXPECT_EQ(Message(), "<10025>\n<10026>");
  const std::string theFile = ReadAll(Folder() / "coast.lcl");
  // On disk the manager's text comes after a version line and a blank line.
  EXPECT_EQ(theFile, "{Version_0}\n\n" + Export(*mManager));
  EXPECT_EQ(mManager->mTextFilePath.ToUTF8(), "coast.lcl");
  KDCloseOpenDialogs(*this);
  // The script now differs from the file, which tells a kept file from an overwritten one.
  mManager->mDescription.mHistory = UWideString("Changed");
  Press(kExport, "coast");
  EXPECT_EQ(Message(), "<10018>");
  Answer(false);
  EXPECT_EQ(ReadAll(Folder() / "coast.lcl"), theFile);
  Press(kExport, "coast");
  Answer(true);
  EXPECT_EQ(Message(), "<10025>");
  EXPECT_NE(ReadAll(Folder() / "coast.lcl").find("Changed"), std::string::npos);
}

TEST_F(KDSETextFileTest, NamesThatLeaveTheScenarioFolderAreRefused) {
  // Empty, climbing, absolute, hidden, with a backslash and with a colon: both buttons must turn
  // each of them down with the same message.
  for (const char* theName : {"", "../x", "/x", ".x", "a\\b", "c:x"}) {
    for (const uint32_t theButton : {kExport, kImport}) {
      Press(theButton, theName);
      EXPECT_EQ(Message(), "<10015>") << theName;
      KDCloseOpenDialogs(*this);
    }
  }
  std::vector<std::string> theFiles;
  // The search starts at mFolder and not at the scenario folder, because "../x" would land one
  // level above the latter.
  for (const auto& theEntry : std::filesystem::recursive_directory_iterator(mFolder)) {
    if (theEntry.is_regular_file()) theFiles.push_back(theEntry.path().string());
  }
  // front() is evaluated only when the check fails, and then the list has an entry.
  EXPECT_TRUE(theFiles.empty()) << theFiles.front();
  EXPECT_TRUE(mManager->mTextFilePath.IsEmpty());
}

TEST_F(KDSETextFileTest, ImportAsksThenReadsAndRefusesOtherVersions) {
  std::filesystem::create_directories(Folder());
  // A missing file is told at once, without the question 10032 that an existing one brings.
  Press(kImport, "missing");
  EXPECT_EQ(Message(), "<10019>");
  KDCloseOpenDialogs(*this);
  std::string theBody = Export(*mManager);
  theBody.replace(theBody.find("Long ago"), 8, "Just now");
  struct Case {
    const char* mFirstLine;
    const char* mMessage;
  };
  // The accepted version has to come last: its import turns the history into "Just now", while the
  // refused ones before it expect "Long ago".
  for (const Case& c : {Case{"{Version_1}", "<10057>"}, Case{"{Version_-1}", "<10057>"},
                        Case{"Version_0", "<10057>"}, Case{"{Version_0", "<10057>"}, Case{"{Version_0}", "<10031>"}}) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // import opens it.
    std::ofstream(Folder() / "coast.lcl", std::ios::binary) << c.mFirstLine << "\n\n" << theBody;
    Press(kImport, "coast");
    // The question comes before the version is judged, so even a refused file asks first.
    EXPECT_EQ(Message(), "<10032>");
    Answer(true);
    EXPECT_EQ(Message(), c.mMessage) << c.mFirstLine;
    const bool theTaken = std::string(c.mMessage) == "<10031>";
    EXPECT_EQ(mManager->mDescription.mHistory.ToUTF8(), theTaken ? "Just now" : "Long ago") << c.mFirstLine;
    KDCloseOpenDialogs(*this);
  }
}

TEST_F(KDSETextFileTest, ARefusedCheckAsksAndItsFirstButtonImportsAnyway) {
  std::filesystem::create_directories(Folder());
  std::string theBody = Export(*mManager);
  theBody.replace(theBody.find("Stay?"), 5, "Leave?");
  mManager->mEffects[1]->mName = UWideString("Asked");
  std::ofstream(Folder() / "coast.lcl", std::ios::binary) << "{Version_0}\n\n" << theBody;
  Press(kImport, "coast");
  Answer(true);
  // rfind from position 0 tests for a beginning; the problems of the question's other two entries
  // follow.
  EXPECT_EQ(Message().rfind("<10033>\n\n7_0_Effect:Ask is now Asked\n\n", 0), 0u) << Message();
  // Nothing has been taken while the second question is open; answering it with the first button
  // imports without the check.
  EXPECT_EQ(mManager->mEffects[1]->mText.ToUTF8(), "Stay?");
  Answer(true);
  EXPECT_EQ(Message(), "<10031>");
  EXPECT_EQ(mManager->mEffects[1]->mText.ToUTF8(), "Leave?");
}

TEST_F(KDSETextFileTest, AForcedImportTheManagerStillRefusesIsTold) {
  std::filesystem::create_directories(Folder());
  // No effect has serial 99, so unlike a renamed effect this entry has nowhere to go, even when
  // forced.
  std::ofstream(Folder() / "coast.lcl", std::ios::binary) << "{Version_0}\n\n{99_0_Effect:Gone}\ntext\n\n";
  Press(kImport, "coast");
  Answer(true);
  ASSERT_EQ(Message().rfind("<10033>", 0), 0u);
  Answer(true);
  EXPECT_EQ(Message(), "<10024>");
}

}  // namespace
