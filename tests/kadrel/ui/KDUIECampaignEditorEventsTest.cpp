// The campaign editor screen reached from the editors menu: its lists and
// lock, the scenario operations, saving (a built-in name refused), the
// questions about unsaved changes, loading, deleting and the background
// picture, with packages written by the editor into a throw-away data folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/se/SESoundManager.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignEditorBehavior.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIECampaignEditorEvents.h"
#include "kadrel/ui/KDUIESmallEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "tests/kadrel/core/KDCampaignFixture.h"

namespace {
// Reads the forms from the source tree's data/ui/forms.xml, so the form and control numbers used
// in the tests have to match that file. If the file can't be opened the text comes back empty, and
// the failure only shows later, when a form is looked up.
std::string EditorSampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

// Copies the lines in list order, so one comparison checks texts, order and count together.
std::vector<std::string> Lines(UIListBoxBase& inList) {
  std::vector<std::string> theLines;
  for (uint32_t i = 0; i < inList.GetLineCount(); ++i) theLines.push_back(inList.GetLine(i));
  return theLines;
}

// Runs the editor over its own data folder and replaces several globals: the startup directory,
// string table, sound manager and scenario reader. Whatever SetUp replaces, TearDown has to put
// back, because later tests in the same process use the same globals.
class KDCampaignEditorScreenTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return EditorSampleForms(); }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mOldStartup = gStartupDirectory;
    // The process id keeps two test runs on one machine out of each other's folder. The remove_all
    // below clears what an interrupted run with the same id may have left.
    mRoot = std::filesystem::temp_directory_path() / ("orvane-campaign-editor-" + std::to_string(::getpid()));
    std::filesystem::remove_all(mRoot);
    for (const char* theSub : {"data/Campaigns", "data/Scenarios", "data/Sounds"}) {
      std::filesystem::create_directories(mRoot / theSub);
    }
    // The closing slash is needed because paths are made by plain appending, as in
    // gStartupDirectory + kkdDataFolder below.
    gStartupDirectory = mRoot.string() + "/";
    // Each of these strings gets its own number as text, so a test can tell which one a box shows:
    // "S7155" is string 7155.
    for (uint32_t theID : {7114u, 7120u, 7126u, 7127u, 7152u, 7155u, 7161u, 7162u, 7163u, 7164u, 7208u, 10013u,
                           10097u, 31842u, 31847u}) {
      mStrings.SetString(theID, UWideString("S" + std::to_string(theID)));
    }
    mStrings.SetString(20009, UWideString("<none>"));
    mStrings.SetString(7121, UWideString("New Campaign"));
    mStrings.SetString(7122, UWideString("mail"));
    mStrings.SetString(7123, UWideString("author"));
    mStrings.SetString(7124, UWideString("description"));
    // The old table is kept because mStrings is a member and dies with the fixture; TearDown must
    // restore the pointer before that.
    mOldResource = gResource;
    gResource = &mStrings;
    KDSetDataSearchPath();
    auto* const theSounds = new FSPath();
    theSounds->AddDirectory("", gStartupDirectory + kkdDataFolder + "Sounds\\", true);
    gSoundManager = new SESoundManager(theSounds, nullptr, 0, 0);
    // Gives up the reference held since new, once the sound manager has been handed the path.
    theSounds->Dereference();
    // Titles are answered from mReader.mHeaders, which is why the scenario files can hold plain
    // text instead of real scenarios.
    KDSetCampaignScenarioReader(&mReader);
    // Written out of order and with one title, so that a sorted list differs from both the writing
    // order and the file name order: b.scn is shown as "Alpha" and comes first.
    AddScenario("c.scn", "");
    AddScenario("b.scn", "Alpha");
    AddScenario("a.scn", "");
    WriteData("Scenarios/map.jpg", "picture");
  }
  // The forms are popped and settled first, while the strings, sounds and data path they may use
  // are still there. Only then are the globals undone, the folder removed and the base fixture
  // torn down.
  void TearDown() override {
    while (gUIManager->GetStackDepth() > 0) gUIManager->Pop(false);
    Settle();
    KDSetCampaignScenarioReader(nullptr);
    delete gSoundManager;
    gSoundManager = nullptr;
    KDReleaseDataPath();
    gResource = mOldResource;
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mRoot);
    KDUIManagerFixture::TearDown();
  }

  // The name is relative to the data folder, and its subfolder must already exist, since the
  // stream creates only the file. An existing file is overwritten.
  void WriteData(const std::string& inName, const std::string& inBytes) {
    std::ofstream(mRoot / "data" / inName, std::ios::binary) << inBytes;
  }
  // The file and its header entry belong together: the file puts the scenario in the folder, the
  // entry under the same name gives its title. An empty title makes the list fall back on the file
  // name.
  void AddScenario(const std::string& inFile, const std::string& inTitle) {
    WriteData("Scenarios/" + inFile, "scenario " + inFile);
    mReader.mHeaders[inFile] = {UWideString(inTitle), UWideString(), UWideString()};
  }
  // Looks at the disk, so it can contradict what the editor's own list claims.
  bool PackageExists(const std::string& inName) const {
    return std::filesystem::exists(mRoot / "data" / "Campaigns" / (inName + kkdCampaignArchiveExtension));
  }

  /// Opens the editor as the editors menu's button does.
  UIForm& Open() {
    // The event runs without a form, and Settle then lets the editor become the current form
    // before it is checked.
    UIEvent* const theButton = KDCreateSmallEvent(189);
    theButton->ProcessEvent(nullptr, 0);
    theButton->Dereference();
    Settle();
    UIForm* const theForm = gUIManager->GetFormByID(kkdceCampaignEditorForm);
    EXPECT_EQ(gUIManager->GetCurrentForm(), theForm);
    return *theForm;
  }
  /// Fires the released event of form 24's button inID, as a click does.
  void Press(UIForm& ioForm, uint32_t inID) {
    auto* const theButton = ioForm.GetControl<UIButton>(inID);
    // The assertion returns from Press only. After a missing button the calling test runs on with
    // the failure recorded.
    ASSERT_NE(theButton, nullptr);
    theButton->GetTriggerEvent(kuitrReleased)->ProcessEvent(&ioForm, 0);
    Settle();
  }
  // Does what Press does but hands back the event's result: the move, add and remove buttons give
  // 0 when done and 1 when refused. The button must exist, as there is no null check.
  int32_t Fire(UIForm& ioForm, uint32_t inButton) {
    const int32_t theResult = ioForm.GetControl<UIButton>(inButton)->GetTriggerEvent(kuitrReleased)->ProcessEvent(&ioForm, 0);
    Settle();
    return theResult;
  }
  static UIListBoxBase& List(UIForm& inForm, uint32_t inID) { return *inForm.GetControl<UIListBoxBase>(inID); }
  static UIEditBox& Edit(UIForm& inForm, uint32_t inID) { return *inForm.GetControl<UIEditBox>(inID); }
  // Null when the top form is no message box, so it serves both to read a question and to show
  // that none was asked.
  static KDUIFError* Box() { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()); }
  // Yes is the box's OK button and No a button of its own. Settle then carries out what the answer
  // set off, such as a save followed by a load.
  void Answer(bool inYes) {
    KDUIFError* const theBox = Box();
    ASSERT_NE(theBox, nullptr);
    if (inYes) {
      Click(theBox->GetOK());
    } else {
      Click(theBox->GetNo());
    }
    Settle();
  }
  /// Builds a campaign on the open form: a name, scenarios by available line, a password.
  void Build(UIForm& ioForm, const std::string& inName, std::vector<int32_t> inLines, const std::string& inPassword = "") {
    Edit(ioForm, 2).SetText(inName);
    for (int32_t theLine : inLines) {
      // Adding a scenario takes its line out of list 14 and the rest move up, so each number
      // counts in the list as it is by then. From "Alpha", "a", "c", the lines {0, 0, 0} add all
      // three, while {1, 1} add "a" and then "c".
      List(ioForm, 14).SetCurrentSelection(theLine);
      Press(ioForm, 67);
    }
    Edit(ioForm, 35).SetText(inPassword);
  }
  // Only for saves that should succeed: a box left open over the editor, as for a refused name,
  // fails here.
  void Save(UIForm& ioForm) {
    Press(ioForm, 73);
    ASSERT_EQ(gUIManager->GetCurrentForm(), &ioForm) << "the notice is taken away";
  }
  // A name that isn't listed leaves the selection as it was and reports nothing, so the caller
  // must check what was loaded.
  void Select(UIForm& ioForm, const std::string& inName) {
    UIListBoxBase& theList = List(ioForm, 10);
    for (uint32_t i = 0; i < theList.GetLineCount(); ++i) {
      if (theList.GetLine(i) == inName) theList.SetCurrentSelection(static_cast<int32_t>(i));
    }
  }

  std::filesystem::path mRoot;
  std::string mOldStartup;
  UResourceFile mStrings;
  UResourceFile* mOldResource = nullptr;
  // Registered by address in SetUp, so it has to be unregistered before the fixture goes.
  KDCampaignTestReader mReader;
};
}  // namespace

// The title wins over the file name, and a closing ".scn" is cut from either one in any letter
// case: "Ends.Scn" becomes "Ends". A name that is nothing but ".scn" stays whole, so the line
// isn't blank.
TEST(KDCampaignEditorText, TitleElseFileNameWithoutScn) {
  const struct {
    const char* mFile;
    const char* mTitle;
    const char* mShown;
  } theCases[] = {{"first.scn", "", "first"}, {"LOUD.SCN", "", "LOUD"}, {"b.scn", "Alpha", "Alpha"},
                  {"c.scn", "Ends.Scn", "Ends"}, {".scn", "", ".scn"}, {"plain", "", "plain"}};
  for (const auto& theCase : theCases) {
    EXPECT_EQ(KDCEScenarioDisplayText({UWideString(theCase.mFile), UWideString(theCase.mTitle)}), theCase.mShown)
        << theCase.mFile;
  }
}

TEST_F(KDCampaignEditorScreenTest, OpensFromTheEditorsMenuOnANewUnlockedCampaign) {
  // The upper-case extension shows that pictures are found in any letter case, and the text file
  // that other files are left out.
  WriteData("Scenarios/SHOT.JPG", "picture");
  WriteData("Scenarios/notes.txt", "text");
  UIForm& theForm = Open();
  EXPECT_EQ(Edit(theForm, 2).GetText(), "New Campaign");
  EXPECT_EQ(Edit(theForm, 3).GetText(), "author");
  EXPECT_EQ(theForm.GetControl<UITextLabel>(26)->GetText(), "mail");
  // Sorted by title or file name, upper case first.
  EXPECT_EQ(Lines(List(theForm, 14)), (std::vector<std::string>{"Alpha", "a", "c"}));
  EXPECT_EQ(List(theForm, 40).GetLineCount(), 0u);
  EXPECT_EQ(Lines(List(theForm, 44)), (std::vector<std::string>{"<none>", "SHOT.JPG", "map.jpg"}));
  // Group 1 on and group 2 off is the unlocked state; a locked campaign has them the other way
  // round.
  EXPECT_TRUE(theForm.GetEntityGroupEnabled(1));
  EXPECT_FALSE(theForm.GetEntityGroupEnabled(2));
}

TEST_F(KDCampaignEditorScreenTest, ScenariosAreAddedMovedAndRemoved) {
  UIForm& theForm = Open();
  Build(theForm, "Saga", {0, 0, 0});
  EXPECT_EQ(Lines(List(theForm, 40)), (std::vector<std::string>{"Alpha", "a", "c"}));
  EXPECT_EQ(List(theForm, 14).GetLineCount(), 0u);
  const struct {
    int32_t mLine;
    uint32_t mButton;
    int32_t mResult;
    std::vector<std::string> mAfter;
    int32_t mSelected;
  } theCases[] = {
      {0, 70, 1, {"Alpha", "a", "c"}, 0},  // the first up
      {2, 71, 1, {"Alpha", "a", "c"}, 2},  // the last down
      {0, 71, 0, {"a", "Alpha", "c"}, 1},
      {2, 70, 0, {"a", "c", "Alpha"}, 1},
  };
  for (const auto& theCase : theCases) {
    List(theForm, 40).SetCurrentSelection(theCase.mLine);
    EXPECT_EQ(Fire(theForm, theCase.mButton), theCase.mResult) << theCase.mLine << " " << theCase.mButton;
    EXPECT_EQ(Lines(List(theForm, 40)), theCase.mAfter);
    int32_t theSelected = -1;
    List(theForm, 40).GetCurrentSelection(theSelected);
    EXPECT_EQ(theSelected, theCase.mSelected);
  }
  // The name typed was read into the campaign by the moves.
  EXPECT_EQ(gCampaignEditorBehavior.GetCampaignName().ToUTF8(), "Saga");
  List(theForm, 40).SetCurrentSelection(2);
  EXPECT_EQ(Fire(theForm, 68), 0);
  EXPECT_EQ(Lines(List(theForm, 14)), (std::vector<std::string>{"Alpha"}));
  List(theForm, 40).SetCurrentSelection(-1);
  EXPECT_EQ(Fire(theForm, 68), 1) << "nothing selected";
  List(theForm, 14).SetCurrentSelection(-1);
  EXPECT_EQ(Fire(theForm, 67), 1) << "nothing selected";
}

TEST_F(KDCampaignEditorScreenTest, SaveWritesThePackageAndListsIt) {
  UIForm& theForm = Open();
  Build(theForm, "Saga", {1, 1});
  List(theForm, 44).SetCurrentSelection(1);
  Edit(theForm, 3).SetText("Ana");
  Save(theForm);
  ASSERT_TRUE(PackageExists("Saga"));
  EXPECT_EQ(Lines(List(theForm, 10)), (std::vector<std::string>{"Saga"}));
  EXPECT_EQ(Lines(List(theForm, 15)), (std::vector<std::string>{"Scenarios\\map.jpg"}));
  EXPECT_EQ(theForm.GetControl<UITextLabel>(45)->GetText(), "map.jpg");
  // Saving clears the modified state; otherwise the next new or load would ask about changes
  // already on disk.
  EXPECT_FALSE(gCampaignEditorBehavior.GetIsModified());
  // A second campaign object reads the package back, so the checks below rest on the file and not
  // on what the editor still holds in memory.
  KDCampaign theRead;
  UWideString theError;
  ASSERT_TRUE(theRead.ReadFromArchive(UWideString("Campaigns\\Saga.kda"), theError, true)) << theError.ToUTF8();
  EXPECT_EQ(theRead.GetAuthorName().ToUTF8(), "Ana");
  EXPECT_EQ(theRead.GetBackgroundImage().ToUTF8(), "map.jpg");
  ASSERT_EQ(theRead.GetScenarios().size(), 2u);
  EXPECT_EQ(theRead.GetScenarios()[0].mFileName.ToUTF8(), "a.scn");
}

TEST_F(KDCampaignEditorScreenTest, ABuiltInNameIsRefusedAndThePackageStays) {
  UIForm& theForm = Open();
  Build(theForm, "Tessu", {0});
  // The bytes are no real package, so any write to the file shows up in the comparison at the end.
  WriteData("Campaigns/Tessu.kda", "built-in bytes");
  Press(theForm, 73);
  KDUIFError* const theBox = Box();
  ASSERT_NE(theBox, nullptr);
  EXPECT_EQ(theBox->GetMessage(), "S10097");
  Click(theBox->GetOK());
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), &theForm) << "the box's button also takes the notice away";
  std::ifstream theFile(mRoot / "data" / "Campaigns" / "Tessu.kda");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theFile), {}), "built-in bytes");
  // The refused name gets no line, though a file of that name lies in the folder.
  EXPECT_EQ(List(theForm, 10).GetLineCount(), 0u);
}

// One row of the lock table; mLocked is the state expected after loading and after any password
// was entered.
struct LockCase {
  const char* mName;
  const char* mStored;   ///< the saved campaign's password; null: a new campaign
  const char* mEntered;  ///< typed and confirmed; null: nothing
  bool mLocked;
};

class KDCampaignEditorLock : public KDCampaignEditorScreenTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(KDCampaignEditorLock, LockAndUnsavedChanges) {
  const LockCase& theCase = GetParam();
  UIForm& theForm = Open();
  // The lock is checked on a loaded package, so the campaign is first saved with its password and
  // then loaded from the list again.
  if (theCase.mStored != nullptr) {
    Build(theForm, "Saga", {0}, theCase.mStored);
    Save(theForm);
    Select(theForm, "Saga");
    Press(theForm, 60);
    ASSERT_EQ(Edit(theForm, 2).GetText(), "Saga");
  }
  if (theCase.mEntered != nullptr) {
    Edit(theForm, 35).SetText(theCase.mEntered);
    // The result is 3 for a wrong password as well as the right one; only the groups below tell
    // them apart. Letter case counts: "key" doesn't open "Key".
    EXPECT_EQ(Fire(theForm, 63), 3);
  }
  EXPECT_EQ(theForm.GetEntityGroupEnabled(1), !theCase.mLocked);
  EXPECT_EQ(theForm.GetEntityGroupEnabled(2), theCase.mLocked);
  if (theCase.mLocked) EXPECT_EQ(theForm.GetControl<UITextLabel>(25)->GetText(), "author");
  // A change waits for an answer only on an unlocked campaign.
  Edit(theForm, 3).SetText("Someone else");
  Press(theForm, 62);
  if (theCase.mLocked) {
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Edit(theForm, 2).GetText(), "New Campaign");
  } else {
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetMessage(), "S7155");
    // No drops the change, so the author box goes from "Someone else" back to the new campaign's
    // default.
    Answer(false);
    EXPECT_EQ(Edit(theForm, 2).GetText(), "New Campaign");
    EXPECT_EQ(Edit(theForm, 3).GetText(), "author");
  }
  EXPECT_EQ(gUIManager->GetCurrentForm(), &theForm);
}

// An empty stored password locks nothing, just like a new campaign. The three "Key" rows differ
// only in what is entered.
INSTANTIATE_TEST_SUITE_P(
    Table, KDCampaignEditorLock,
    ::testing::Values(LockCase{"New", nullptr, nullptr, false}, LockCase{"EmptyPassword", "", nullptr, false},
                      LockCase{"NothingEntered", "Key", nullptr, true}, LockCase{"Wrong", "Key", "key", true},
                      LockCase{"Right", "Key", "Key", false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCampaignEditorScreenTest, YesBeforeALoadSavesFirstAndLoadsTheChosenCampaign) {
  UIForm& theForm = Open();
  Build(theForm, "Alpha", {0});
  Save(theForm);
  Press(theForm, 62);
  // A name sorting before the chosen one: its line comes in above it.
  Build(theForm, "Aardvark", {1, 1});
  Select(theForm, "Alpha");
  Press(theForm, 60);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->GetMessage(), "S7161");
  Answer(true);
  EXPECT_EQ(gUIManager->GetCurrentForm(), &theForm);
  EXPECT_TRUE(PackageExists("Aardvark"));
  EXPECT_EQ(Lines(List(theForm, 10)), (std::vector<std::string>{"Aardvark", "Alpha"}));
  EXPECT_EQ(Edit(theForm, 2).GetText(), "Alpha");
  // This "Alpha" is the title of b.scn, the campaign's one scenario. "Aardvark" holds "a" and "c",
  // so a wrong load would show here.
  EXPECT_EQ(Lines(List(theForm, 40)), (std::vector<std::string>{"Alpha"}));
}

TEST_F(KDCampaignEditorScreenTest, YesBeforeANewCampaignSavesFirst) {
  UIForm& theForm = Open();
  Build(theForm, "Saga", {0});
  Press(theForm, 62);
  Answer(true);
  EXPECT_TRUE(PackageExists("Saga"));
  EXPECT_EQ(Edit(theForm, 2).GetText(), "New Campaign");
  EXPECT_EQ(List(theForm, 40).GetLineCount(), 0u);
  // The new campaign uses none of the scenarios, so all three are available again.
  EXPECT_EQ(List(theForm, 14).GetLineCount(), 3u);
}

TEST_F(KDCampaignEditorScreenTest, ABackgroundPictureMissingFromTheFolderShowsLineZero) {
  WriteData("Scenarios/Other.JPG", "picture");
  UIForm& theForm = Open();
  Build(theForm, "Saga", {0});
  List(theForm, 44).SetCurrentSelection(2);
  ASSERT_EQ(List(theForm, 44).GetLine(2), "map.jpg");
  Save(theForm);
  EXPECT_EQ(theForm.GetControl<UITextLabel>(45)->GetText(), "map.jpg");
  // The saved campaign still says "map.jpg", so the load has to match the renamed file without
  // regard to letter case.
  std::filesystem::rename(mRoot / "data" / "Scenarios" / "map.jpg", mRoot / "data" / "Scenarios" / "MAP.JPG");
  // The editor is left and opened again so that its picture list is built from the changed folder.
  // It leaves without a question because the campaign was just saved.
  Press(theForm, 64);
  UIForm& theAgain = Open();
  Select(theAgain, "Saga");
  Press(theAgain, 60);
  int32_t theLine = -1;
  ASSERT_EQ(List(theAgain, 44).GetCurrentSelection(theLine), 0);
  EXPECT_EQ(List(theAgain, 44).GetLine(static_cast<uint32_t>(theLine)), "MAP.JPG") << "found in any letter case";
  std::filesystem::remove(mRoot / "data" / "Scenarios" / "MAP.JPG");
  Press(theAgain, 64);
  UIForm& theThird = Open();
  Select(theThird, "Saga");
  Press(theThird, 60);
  ASSERT_EQ(List(theThird, 44).GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 0);
  EXPECT_EQ(theThird.GetControl<UITextLabel>(45)->GetText(), "");
}

TEST_F(KDCampaignEditorScreenTest, DeleteLoadsTheNextOrStartsAnew) {
  UIForm& theForm = Open();
  // With no campaign listed there is nothing to delete, so a different message comes up than the
  // question asked below.
  Press(theForm, 61);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->GetMessage(), "S7208");
  KDCloseOpenDialogs(*this);
  for (const char* theName : {"First", "Second"}) {
    Build(theForm, theName, {0});
    Save(theForm);
    Press(theForm, 62);
  }
  Select(theForm, "First");
  Press(theForm, 61);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->GetMessage(), "S10013");
  Answer(true);
  EXPECT_FALSE(PackageExists("First"));
  EXPECT_EQ(Lines(List(theForm, 10)), (std::vector<std::string>{"Second"}));
  // With "First" gone, the remaining line is loaded into the form at once; when "Second" goes as
  // well, a new campaign takes its place.
  EXPECT_EQ(Edit(theForm, 2).GetText(), "Second");
  Select(theForm, "Second");
  Press(theForm, 61);
  Answer(true);
  EXPECT_FALSE(PackageExists("Second"));
  EXPECT_EQ(List(theForm, 10).GetLineCount(), 0u);
  EXPECT_EQ(Edit(theForm, 2).GetText(), "New Campaign");
}

TEST_F(KDCampaignEditorScreenTest, MainMenuAsksAboutChangesThenLeaves) {
  UIForm& theForm = Open();
  Press(theForm, 64);
  EXPECT_NE(gUIManager->GetCurrentForm(), &theForm) << "nothing changed: it leaves at once";
  UIForm& theAgain = Open();
  // One edited box is enough for the question. Answering No leaves the editor without saving.
  Edit(theAgain, 7).SetText("a@b.c");
  Press(theAgain, 64);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(Box()->GetMessage(), "S7162");
  Answer(false);
  EXPECT_NE(gUIManager->GetCurrentForm(), &theAgain);
  EXPECT_FALSE(gUIManager->IsFormVisible(kkdceCampaignEditorForm));
}

TEST_F(KDCampaignEditorScreenTest, ThePasswordIsDrawnMaskedAndReadInFull) {
  UIForm& theForm = Open();
  UIEditBox& thePassword = Edit(theForm, 35);
  // 0xE9 takes two bytes in UTF-8, so three characters make four bytes. Three stars show that the
  // mask counts characters, not bytes.
  for (const uint32_t theCharacter : {0x4Bu, 0xE9u, 0x79u}) thePassword.CharacterTyped(theCharacter);  // "Kéy"
  UIDrawList theItems;
  thePassword.CopyData(theItems);
  std::string theDrawn;
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind == UIDrawItem::kText) theDrawn += theItem.mText;
  }
  EXPECT_EQ(theDrawn, "***");
  EXPECT_EQ(thePassword.GetText(), "K\xC3\xA9y");
  Edit(theForm, 3).SetText("Ana");
  // Emptied so that the password's items can't be taken for the author box's.
  theItems.clear();
  Edit(theForm, 3).CopyData(theItems);
  bool theShown = false;
  for (const UIDrawItem& theItem : theItems) theShown = theShown || theItem.mText == "Ana";
  EXPECT_TRUE(theShown) << "other boxes show their text";
}
