// The main screen and the single-player menu as a player uses them: the
// version label, every way on removing an online object, the player's name
// kept, and the saved-game list starting a game on a one-machine host.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ne/NEMessage.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIFileListBox.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDGameSetupBlock.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/ui/KDUIECampaignPickerEvents.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUIERecordedGameEvents.h"
#include "kadrel/ui/KDUIEReplayControls.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"

namespace {
// Form table the tests run on. The event number on a control is what ties it to a handler: button
// 10 of form 12 raises event 28 and leads to form 6, whose button 22 raises 38 and opens form 13.
// Buttons 7 and 8 of form 12 and label 15 of form 6 begin with visible="0", so a test that finds
// them shown knows the code revealed them. Forms 30, 33, 34, 44 and 90 have no controls because
// the tests only ask whether they are on top of the stack.
constexpr const char* kFrontEndForms = R"(<forms>
  <form id="5" name="Settings"/>
  <form id="6" name="Single Player">
    <control type="edit" id="8" rect="340 100 260 24" max="40"/>
    <control type="label" id="15" rect="200 130 400 20" visible="0"/>
    <control type="button" id="13" rect="60 225 200 36"/>
    <control type="button" id="22" rect="300 225 200 36"><event trigger="released" event="38"/></control>
    <control type="button" id="23" rect="300 270 200 36"><event trigger="released" event="252"/></control>
    <control type="button" id="25" rect="300 500 200 36"><event trigger="released" event="39"/></control>
  </form>
  <form id="11" name="Game"><control type="label" id="1" rect="0 0 10 10"/></form>
  <form id="12" name="Main" open-event="1">
    <control type="button" id="10" rect="40 200 200 40"><event trigger="released" event="28"/></control>
    <control type="button" id="8" rect="40 350 200 40" visible="0"/>
    <control type="button" id="7" rect="40 400 200 40" visible="0"/>
    <control type="label" id="5" rect="560 570 230 20"/>
  </form>
  <form id="13" name="Saved Games" open-event="11">
    <control type="filelist" id="4" rect="40 60 300 440"/>
    <control type="label" id="8" rect="370 60 400 440"/>
    <control type="button" id="1" rect="40 520 140 36"><event trigger="released" event="41"/></control>
  </form>
  <form id="43" name="Recorded Games" open-event="21">
    <control type="filelist" id="4" rect="40 60 300 440"/>
    <control type="label" id="8" rect="370 60 400 440"/>
    <control type="button" id="1" rect="40 520 140 36"><event trigger="released" event="253"/></control>
    <control type="button" id="3" rect="620 520 140 36"><event trigger="released" event="255"/></control>
  </form>
  <form id="30" name="Multiplayer"/>
  <form id="33" name="Campaign"/>
  <form id="34" name="Custom campaigns"/>
  <form id="44" name="Credits"/>
  <form id="90" name="Sample"/>
</forms>)";

// Counts destructor runs outside the object, since the object is gone by the time a test wants to
// know. SetUp puts it back to 0, so a count of 1 means one deletion within the current test.
int sDestroyed = 0;
class KDCountedOnlineService : public KDOnlineService {
 public:
  ~KDCountedOnlineService() override { ++sDestroyed; }
};

/// Records the host's start and the messages handed to it.
class KDRecordingLocalHost : public KDLocalHost {
 public:
  // Answers true so that the caller carries on as if a host were running. Both vectors grow
  // together: entry i of mLoading and entry i of mStartedAs describe the same start.
  bool Start(const UWideString& inPlayerName, bool inLoading) override {
    mLoading.push_back(inLoading);
    mStartedAs.push_back(inPlayerName.ToUTF8());
    return true;
  }
  // Counts only KDMStartLoading and ignores other messages. The player count is copied out and the
  // pointer is not kept, so the checks do not depend on how long the message lives.
  void Send(NEMessage* inMessage) override {
    auto* theStart = dynamic_cast<KDMStartLoading*>(inMessage);
    mSentStartLoading += theStart != nullptr ? 1 : 0;
    if (theStart != nullptr) mPlayerCounts.push_back(theStart->mPlayerCount);
  }
  // Keeps only the last part of the path, so that expected values do not depend on the temporary
  // folder: a path ending in "Saved Games/Border Raid.kdr" played for Ysolde is recorded as
  // "Border Raid.kdr as Ysolde".
  bool StartPlayback(const std::string& inPath, const UWideString& inPlayerName) override {
    mPlayedBack.push_back(std::filesystem::path(inPath).filename().string() + " as " + inPlayerName.ToUTF8());
    return true;
  }
  std::vector<std::string> mStartedAs;
  std::vector<std::string> mPlayedBack;
  std::vector<bool> mLoading;
  int mSentStartLoading = 0;
  std::vector<uint32_t> mPlayerCounts;
};

// Base of the plain and the parameterised tests here. It points the program's globals at a private
// folder, a string table and a recording host, and undoes that afterwards, so a test may change
// files, preferences and the version text without passing them on to the next one.
class KDUIEFrontEndTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    sDestroyed = 0;
    // The folder carries the test's name to keep tests apart. For a parameterised test that name
    // contains a slash, as in "EachEntryRemovesTheOnlineObject/0", which makes a nested folder;
    // create_directories below makes the missing parents as well.
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_front_end_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that stopped before TearDown may have left saves behind. They would show up in the
    // file lists and upset the checks on line counts.
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "data" / "Saved Games");
    // The old value is kept for TearDown. The new one ends in a slash and names the folder itself,
    // not its "data" subfolder, which is why the media dump is later read from directly inside
    // mFolder.
    mOldStartup = gStartupDirectory;
    gStartupDirectory = mFolder.string() + "/";
    // The replacement path belongs to this fixture: TearDown drops its reference before putting
    // the old pointer back.
    mOldPath = gDataPath;
    gDataPath = new FSPath("", (mFolder / "data").string());
    gResource = &mStrings;
    mStrings.SetString(10013, UWideString("delete?"));
    // The global now points at a member of the fixture, so TearDown has to clear it before the
    // fixture is destroyed.
    KDSetLocalHost(&mHost);
    // Known starting values that tests compare against, such as the "Ysolde" that survives an
    // empty name box. Tests overwrite both and TearDown does not restore them, so they have to be
    // set anew here.
    gPreferences.GetData().mPlayerName = UWideString("Ysolde");
    gPreferences.GetData().mLastGameFile = UWideString("");
    mOldVersion = gVersionString;
  }
  // Dialogs and the online object go first, while the host, the strings and the data path are
  // still in place. The base class is torn down last, mirroring SetUp. The host and gResource
  // become null because SetUp kept no earlier value for them.
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    KDDeleteOnlineObject();
    KDSetLocalHost(nullptr);
    gResource = nullptr;
    gDataPath->Dereference();
    gDataPath = mOldPath;
    gStartupDirectory = mOldStartup;
    gVersionString = mOldVersion;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return kFrontEndForms; }
  // Presses a control by firing its released trigger, then settles, so a caller can compare the
  // current form straight away. The assertion leaves only this helper: after a missing control the
  // test is marked failed but runs on.
  void Fire(uint32_t inForm, uint32_t inControl) {
    ASSERT_NE(Form(inForm)->GetControlByID(inControl), nullptr);
    Form(inForm)->GetControlByID(inControl)->FireTrigger(kuitrReleased, 0);
    Settle();
  }
  // Takes the name without its extension, as the saved-game list shows it, and writes the bytes
  // unchanged, so the same helper makes both good and unreadable saves. The stream closes on
  // return, so the file is complete before a form looks for it.
  void WriteSave(const std::string& inName, const std::vector<unsigned char>& inBytes) {
    std::ofstream theFile(mFolder / "data" / "Saved Games" / (inName + ".kds"), std::ios::binary);
    theFile.write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
  }
  // Dereferences the cast without a check, so control 4 of form 13 must stay a file list in the
  // form table.
  UIFileListBox& SavedGames() { return *dynamic_cast<UIFileListBox*>(Form(13)->GetControlByID(4)); }

  std::filesystem::path mFolder;
  std::string mOldStartup;
  FSPath* mOldPath = nullptr;
  UResourceFile mStrings;
  KDRecordingLocalHost mHost;
  UWideString mOldVersion;
};

// The version is set before the push because the label gets its text as the form opens. Button 7
// has no event in the form table, so the step to form 44 has to come from code.
TEST_F(KDUIEFrontEndTest, TheMainScreenShowsTheVersionAndItsHiddenButtons) {
  gVersionString = UWideString("2004.09.27.v1.3.0042");
  gUIManager->Push(Form(12), true);
  EXPECT_EQ(Form(12)->GetControl<UITextLabel>(5)->GetText(), "2004.09.27.v1.3.0042");
  EXPECT_TRUE(Form(12)->GetControlByID(7)->IsShown());
  EXPECT_TRUE(Form(12)->GetControlByID(8)->IsShown());
  Fire(12, 7);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(44)) << "the credits button opens the credits";
}

// Presses the key twice, without and then with the second modifier, and compares the file after
// each press. The first text serves as the yardstick for the second.
TEST_F(KDUIEFrontEndTest, TheMediaDumpKeysAppendTheWorldsReportBesideTheProgramTheShiftedOneWithLeaks) {
  gUIManager->Push(Form(12), true);
  const uint32_t theControl = ISKeyboard::ComputeModifierState(224);
  const uint32_t theShift = ISKeyboard::ComputeModifierState(225);
  // Opens the file afresh on each call, so it sees what the latest dump added. A file that does
  // not exist reads as an empty string, and the searches that follow then fail the test.
  const auto Read = [this] {
    std::ifstream theStream(mFolder / "Media Dump.txt");
    return std::string((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
  };
  // The dump runs when the key goes up.
  const auto Press = [this](uint32_t inModifiers) {
    ASSERT_TRUE(Form(12)->KeyPressed(32, inModifiers));
    Form(12)->KeyReleased(32, inModifiers);
  };
  Press(theControl);
  const std::string theFirst = Read();
  EXPECT_NE(theFirst.find("MEDIA DUMP OF ALL GRAPHIC EFFECTS THAT WERE NOT LOADED CORRECTLY"), std::string::npos);
  EXPECT_NE(theFirst.find("Effect and Sound Definitions In Use"), std::string::npos);
  EXPECT_EQ(theFirst.find("LEAKED UNITS"), std::string::npos);
  Press(theControl | theShift);
  const std::string theBoth = Read();
  // Must hold before the prefix check means much: an unchanged file would also begin with the
  // first dump.
  ASSERT_GT(theBoth.size(), theFirst.size());
  EXPECT_EQ(theBoth.compare(0, theFirst.size(), theFirst), 0) << "the second dump is appended";
  // The search starts where the first dump ended, so only text added by the second press can
  // satisfy it.
  EXPECT_NE(theBoth.find("LEAKED UNITS", theFirst.size()), std::string::npos);
}

// The parameter is the id of a main screen event.
class KDUIEMainScreenEntries : public KDUIEFrontEndTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(KDUIEMainScreenEntries, EachEntryRemovesTheOnlineObject) {
  gUIManager->Push(Form(12), true);
  // Created after the push, so that opening the form cannot be what removes it; only the event
  // under test is left to do so.
  gOnlineService = new KDCountedOnlineService();
  UIEvent* theEvent = Manager().CreateControlEvent(Form(12), GetParam());
  ASSERT_NE(theEvent, nullptr);
  theEvent->ProcessEvent(Form(12), 0);
  // Gives up the test's own reference to the event it had created.
  theEvent->Dereference();
  // The count and the pointer are checked before Settle, so the removal has to happen within
  // ProcessEvent itself. A count of 1 with a null pointer means it was deleted once and the global
  // was cleared as well.
  EXPECT_EQ(sDestroyed, 1);
  EXPECT_EQ(gOnlineService, nullptr);
  Settle();
}

// In the form table only 28 belongs to a button of form 12. The other ids have none there, which
// is why the test builds its events by id instead of firing controls.
INSTANTIATE_TEST_SUITE_P(Ids, KDUIEMainScreenEntries, ::testing::Values(28u, 30u, 31u, 32u, 33u));

// Follows the name in both directions: the stored "Ysolde" fills the box when form 6 opens, and
// the typed "Brannoc" reaches the preferences when button 25 leads back.
TEST_F(KDUIEFrontEndTest, SinglePlayerAndBackKeepsTheTypedNameAndLeavesMultiplayerToItsScreen) {
  // Switched on beforehand, so that finding it off afterwards shows that entering the
  // single-player form cleared it.
  Manager().SetScenarioEditorActive(true);
  gUIManager->Push(Form(12), true);
  Fire(12, 10);
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(6));
  EXPECT_FALSE(Manager().GetScenarioEditorActive());
  auto* theName = Form(6)->GetControl<UIEditBox>(8);
  EXPECT_EQ(theName->GetText(), "Ysolde");
  EXPECT_TRUE(Form(6)->GetControlByID(15)->IsShown());
  theName->SetText("Brannoc");
  Fire(6, 25);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12));
  EXPECT_EQ(gPreferences.GetData().mPlayerName.ToUTF8(), "Brannoc");
  // The main screen in the form table has no button for event 30, so the event is created by id
  // and released by hand.
  UIEvent* theMultiplayer = Manager().CreateControlEvent(Form(12), 30);
  theMultiplayer->ProcessEvent(Form(12), 0);
  theMultiplayer->Dereference();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(30));
}

// One case of a list covering form 6: mTyped goes into the name box, and mStored is the player
// name expected in the preferences afterwards.
struct CoveringList {
  const char* mCase;
  uint32_t mButton;  ///< on form 6
  uint32_t mList;    ///< the form it opens over form 6
  const char* mTyped;
  const char* mStored;
};

class KDUIESinglePlayerCovered : public KDUIEFrontEndTest, public ::testing::WithParamInterface<CoveringList> {};

// The name is checked while form 6 is still on the stack, so it must have been stored when the
// list covered the form, not when the form was left.
TEST_P(KDUIESinglePlayerCovered, AListOpenedOverTheFormStoresTheTypedName) {
  const CoveringList& theCase = GetParam();
  gUIManager->Push(Form(12), true);
  Fire(12, 10);
  Form(6)->GetControl<UIEditBox>(8)->SetText(theCase.mTyped);
  Fire(6, theCase.mButton);
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(theCase.mList));
  EXPECT_TRUE(gUIManager->IsFormOnStack(Form(6))) << "still open under the list";
  EXPECT_EQ(gPreferences.GetData().mPlayerName.ToUTF8(), theCase.mStored);
}

// The empty case expects "Ysolde", the name SetUp stored: an empty box must not overwrite it.
INSTANTIATE_TEST_SUITE_P(Lists, KDUIESinglePlayerCovered,
                         ::testing::Values(CoveringList{"SavedGames", 22, 13, "Brannoc", "Brannoc"},
                                           CoveringList{"EmptyBoxKeepsTheStoredName", 22, 13, "", "Ysolde"}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

// A save that does not exist is turned down quietly: the call returns false and no error dialog
// appears, unlike the unreadable file in the next test.
TEST_F(KDUIEFrontEndTest, AMissingSavedGameStartsNothing) {
  EXPECT_FALSE(KDStartSavedGame("Nowhere"));
  Settle();
  EXPECT_TRUE(mHost.mStartedAs.empty());
  EXPECT_EQ(dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()), nullptr);
}

TEST_F(KDUIEFrontEndTest, ARefusedSavedGameShowsTheCheckersTextAndTouchesNothing) {
  WriteSave("Broken", {1, 2, 3, 4, 5});
  KDGameOptions& theOptions = KDGetWorldSetupOptions();
  // Set to a value that loading a save would replace, so the comparison at the end can show that
  // the refused file left the options alone.
  theOptions.mGameKind = kkdgkRandomMap;
  gUIManager->Push(Form(90), true);
  EXPECT_FALSE(KDStartSavedGame("Broken"));
  Settle();
  EXPECT_NE(dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()), nullptr);
  EXPECT_TRUE(mHost.mStartedAs.empty());
  EXPECT_EQ(theOptions.mGameKind, kkdgkRandomMap);
  EXPECT_EQ(gPreferences.GetData().mLastGameFile.ToUTF8(), "");
}

// Walks the whole route: the remembered save is preselected, an unreadable one shows no details,
// and button 1 starts the chosen one. The list index, the file name and the player name each come
// from a different step, so a failure points to the step that broke.
TEST_F(KDUIEFrontEndTest, TheSavedGameListShowsTheSaveAndLoadsItOnAOneMachineHost) {
  kdtest::RegisterSectionsOnce();
  WriteSave("Harvest", kdtest::MakeFileBytes(2, 25, kdtest::kWrittenOrder));
  // Written second but listed first: index 0 is "Autumn" and index 1 is "Harvest". Its three bytes
  // are too few to give a readable header.
  WriteSave("Autumn", {9, 9, 9});
  gPreferences.GetData().mLastGameFile = UWideString("Harvest");
  gUIManager->Push(Form(12), true);
  Fire(12, 10);
  Form(6)->GetControl<UIEditBox>(8)->SetText("Brannoc");
  Fire(6, 22);
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(13));
  ASSERT_EQ(SavedGames().GetLineCount(), 2u);
  // Begins at -1, which is no line, so the index used below has to come from the call. The call
  // reports success with 0.
  int32_t theSelected = -1;
  ASSERT_EQ(SavedGames().GetCurrentSelection(theSelected), 0);
  EXPECT_EQ(SavedGames().GetLine(static_cast<uint32_t>(theSelected)), "Harvest");
  EXPECT_NE(Form(13)->GetControl<UITextLabel>(8)->GetText(), "") << "the remembered save's details";
  SavedGames().ChangeSelectionIndex(0, true);
  EXPECT_EQ(Form(13)->GetControl<UITextLabel>(8)->GetText(), "") << "an unreadable header shows nothing";
  // Goes back to "Harvest" before button 1 is fired, since the line selected at that moment is the
  // one that loads.
  SavedGames().ChangeSelectionIndex(1, true);
  Fire(13, 1);
  EXPECT_EQ(mHost.mStartedAs, std::vector<std::string>{"Brannoc"}) << "the name typed before the list covered it";
  EXPECT_EQ(mHost.mSentStartLoading, 1);
  EXPECT_EQ(mHost.mPlayerCounts, std::vector<uint32_t>{1});
  EXPECT_EQ(gPreferences.GetData().mLastGameFile.ToUTF8(), "Harvest");
  KDGameOptions& theOptions = KDGetWorldSetupOptions();
  EXPECT_EQ(theOptions.mGameKind, kkdgkSavedGame);
  // The set-up keeps the file name with its extension, while the list and the preferences use the
  // bare "Harvest".
  EXPECT_EQ(theOptions.mMapType.ToUTF8(), "Harvest.kds");
}
/// A recording as the recorder starts it under the program version
/// inVersion: its header with the set-up block of a game of inMapSize,
/// then the players' ids and one empty bundle frame.
void WriteRecording(const std::filesystem::path& inPath, const char* inVersion, int32_t inMapSize) {
  // The program version is swapped only while the header is made, so a recording can claim another
  // version than the running one. If an assertion returns early, TearDown still restores the
  // global.
  const UWideString theVersion = gVersionString;
  gVersionString = UWideString(inVersion);
  KDGameOptions theOptions;
  theOptions.mMapSize = inMapSize;
  std::vector<uint8_t> theSetUp;
  // The seed 4242 goes into the block here and is expected back when the recording is read.
  ASSERT_EQ(KDMakeGameSetupBlock(theOptions, 4242, theSetUp), keseOK);
  KDCommunications theRecorder;
  ASSERT_TRUE(theRecorder.PrepareRecordFile(inPath.string(), theSetUp));
  gVersionString = theVersion;
  // Opened for appending, so the header just written stays in front; 16 + 8 gives 24 zero bytes
  // after it.
  std::ofstream(inPath, std::ios::binary | std::ios::app) << std::string(16 + 8, '\0');
}

TEST_F(KDUIEFrontEndTest, TheRecordedGameListPlaysTheChosenRecordingBackOnAOneMachineHost) {
  // The running version matches "Border Raid" and differs from "Ancient", which is the only
  // difference between the two recordings apart from their names.
  gVersionString = UWideString("1.4");
  mStrings.SetString(10080, UWideString("choose one"));
  mStrings.SetString(33112, UWideString("made by %s, this is %s"));
  WriteRecording(mFolder / "data" / "Saved Games" / "Border Raid.kdr", "1.4", 2);
  WriteRecording(mFolder / "data" / "Saved Games" / "Ancient.kdr", "1.3", 2);
  KDGameOptions& theOptions = KDGetWorldSetupOptions();
  // A marker value: it must survive the refused recording and change only once the good one is
  // chosen.
  theOptions.mGameKind = kkdgkRandomMap;
  gUIManager->Push(Form(12), true);
  Fire(12, 10);
  Fire(6, 23);
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(43));
  auto& theList = *dynamic_cast<UIFileListBox*>(Form(43)->GetControlByID(kkdrrgFileListControl));
  ASSERT_EQ(theList.GetLineCount(), 2u);
  // Looks a line up by its text, so the test does not depend on the order of the list. A text that
  // is not listed leaves the selection as it was.
  const auto Select = [&](const std::string& inLine) {
    for (uint32_t i = 0; i < theList.GetLineCount(); ++i) {
      if (theList.GetLine(i) == inLine) theList.ChangeSelectionIndex(static_cast<int32_t>(i), true);
    }
  };
  // A recording of another version is refused with the reader's text.
  Select("Ancient");
  Fire(43, 1);
  auto* theNotice = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theNotice, nullptr);
  KDCloseOpenDialogs(*this);
  EXPECT_TRUE(mHost.mPlayedBack.empty());
  EXPECT_EQ(mHost.mSentStartLoading, 0);
  EXPECT_EQ(theOptions.mGameKind, kkdgkRandomMap);
  // The chosen one becomes the set-up's playback and loads on this machine.
  Select("Border Raid");
  Fire(43, 1);
  EXPECT_EQ(mHost.mPlayedBack, std::vector<std::string>{"Border Raid.kdr as Ysolde"});
  EXPECT_EQ(mHost.mSentStartLoading, 1);
  EXPECT_EQ(mHost.mPlayerCounts, std::vector<uint32_t>{1});
  EXPECT_EQ(theOptions.mGameKind, kkdgoRecordedGame);
  EXPECT_EQ(theOptions.mMapType.ToUTF8(), "Border Raid.kdr");
  // What the load then opens: the recorded game and its seed.
  KDGameOptions theRecorded;
  uint32_t theSeed = 0;
  UWideString theError;
  ASSERT_TRUE(KDReadRecordingSetUp(UWideString("Border Raid.kdr"), theRecorded, theSeed, theError));
  EXPECT_EQ(theSeed, 4242u);
  EXPECT_EQ(theRecorded.mMapSize, 2);
  EXPECT_FALSE(KDReadRecordingSetUp(UWideString("../Border Raid.kdr"), theRecorded, theSeed, theError));

  // Played again (the restart button's or the end's yes): the same
  // recording starts over on a new playback host, with the settings the
  // controls left rather than a new playback's.
  KDGetReplaySettings() = KDReplaySettings{0, 1, 3, 2, true};
  // Connects the world to the same options object the test holds by reference, so the restart
  // finds the recording chosen above. It is cleared again right after the call has settled.
  gWorld.mSetupOptions = &theOptions;
  mInterface->HandleGameFlow(kkduiHostNewSession, 0, 0);
  Settle();
  gWorld.mSetupOptions = nullptr;
  // The second entry equals the first: same file and same player, with no new choice made in the
  // list.
  EXPECT_EQ(mHost.mPlayedBack, (std::vector<std::string>{"Border Raid.kdr as Ysolde", "Border Raid.kdr as Ysolde"}));
  EXPECT_EQ(mHost.mSentStartLoading, 2);
  EXPECT_EQ(theOptions.mGameKind, kkdgoRecordedGame);
  const KDReplaySettings& theKept = KDGetReplaySettings();
  EXPECT_EQ(theKept.mSpeedCode, 3);
  EXPECT_EQ(theKept.mLoop, 1);
  EXPECT_EQ(theKept.mShowFogOfWar, 0);
  EXPECT_EQ(theKept.mSelectedEntry, 2);
  // These settings are shared by the whole program and TearDown does not touch them, so the test
  // puts the defaults back itself.
  KDGetReplaySettings() = KDReplaySettings{};
}

// No recording is written, so the list is empty and nothing can be selected. Button 1 must then
// open a dialog and leave the host alone, and button 3 must still lead away.
TEST_F(KDUIEFrontEndTest, TheRecordedGameListWithNothingChosenSaysSo) {
  mStrings.SetString(10080, UWideString("choose one"));
  gUIManager->Push(Form(43), true);
  Settle();
  ASSERT_EQ(dynamic_cast<UIFileListBox*>(Form(43)->GetControlByID(kkdrrgFileListControl))->GetLineCount(), 0u);
  Fire(43, 1);
  EXPECT_NE(dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()), nullptr);
  KDCloseOpenDialogs(*this);
  EXPECT_TRUE(mHost.mPlayedBack.empty());
  Fire(43, 3);
  EXPECT_NE(gUIManager->GetCurrentForm(), Form(43)) << "Back leaves the list";
}

struct NoticeCase {
  const char* mCase;
  bool mNotice;
  uint32_t mDepth;  ///< forms on the stack afterwards: the campaign form replaces the notice, or goes on the menu
};

class KDUIECampaignOpening : public KDUIEFrontEndTest, public ::testing::WithParamInterface<NoticeCase> {};

// Button 13 has no event in the form table, so its effect comes from code. The description tells
// this route from the picker's: here "no package" is handed over, while the picker test expects an
// empty text.
TEST_P(KDUIECampaignOpening, TheSinglePlayerCampaignButtonHandsItsTextsToTheCampaignScreen) {
  mStrings.SetString(7124, UWideString("no package"));
  // Setting this string is the only thing that differs between the two cases; without it no notice
  // has a text to show.
  if (GetParam().mNotice) mStrings.SetString(31842, UWideString("one moment"));
  gUIManager->Push(Form(12), true);
  Fire(12, 10);
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(6));
  Fire(6, 13);
  // Closes what lies over form 33, so the depth counts forms and no dialogs.
  KDCloseOpenDialogs(*this);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(33));
  EXPECT_EQ(gUIManager->GetStackDepth(), GetParam().mDepth);
  const KDCampaignFormManager& theCampaign = *KDGetCampaignFormManager();
  EXPECT_EQ(theCampaign.mPackageName.ToUTF8(), "Tessu");
  EXPECT_EQ(theCampaign.mDescription.ToUTF8(), "no package") << "an unreadable package's description";
  EXPECT_EQ(theCampaign.mShowAllScenarios, 0);
}

// Both cases end at depth 3, made up of forms 12, 6 and 33: a notice that is swapped for the
// campaign form adds nothing to the stack.
INSTANTIATE_TEST_SUITE_P(Cases, KDUIECampaignOpening,
                         ::testing::Values(NoticeCase{"NoticeSwaps", true, 3}, NoticeCase{"NoNoticePushes", false, 3}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

TEST_F(KDUIEFrontEndTest, ThePickersCampaignsAndWayBack) {
  gUIManager->Push(Form(6), true);
  for (uint32_t theID : {86u, 87u, 88u}) {
    UIEvent* theEvent = Manager().CreateControlEvent(Form(6), theID);
    ASSERT_NE(theEvent, nullptr);
    theEvent->ProcessEvent(Form(6), 0);
    theEvent->Dereference();
    Settle();
    // The sample data has no built-in package: form 33 tells so over itself.
    KDCloseOpenDialogs(*this);
    EXPECT_EQ(gUIManager->GetCurrentForm(), Form(33));
    EXPECT_EQ(KDGetCampaignFormManager()->mDescription.ToUTF8(), "") << "the picker passes no texts";
    // Takes form 33 off again, so each id starts from form 6 and the stack does not grow from one
    // round to the next.
    gUIManager->Pop(true);
  }
  // Checked after the loop, so it is the name left by the last id, 88.
  EXPECT_EQ(KDGetCampaignFormManager()->mPackageName.ToUTF8(), "Grevane");
  UIEvent* theCustom = Manager().CreateControlEvent(Form(6), 92);
  theCustom->ProcessEvent(Form(6), 0);
  theCustom->Dereference();
  Settle();
  // Nor a custom package: the chooser says so over itself.
  KDCloseOpenDialogs(*this);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(34));
  UIEvent* theBack = Manager().CreateControlEvent(Form(34), 85);
  theBack->ProcessEvent(Form(34), 0);
  theBack->Dereference();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(6));
}
// One typed name and what should come of it. When mMessage is not empty the host must not start,
// so mPlayer is left empty and is not compared.
struct RandomMapName {
  const char* mCase;
  const char* mTyped;
  const char* mMessage;  ///< empty: the set-up starts
  const char* mPlayer;   ///< the name the host seats
  const char* mStored;   ///< the stored player name afterwards
};

class KDUIERandomMapNames : public KDUIEFrontEndTest, public ::testing::WithParamInterface<RandomMapName> {};

TEST_P(KDUIERandomMapNames, TheTypedNameIsCheckedBeforeTheHostSeatsIt) {
  const RandomMapName& theCase = GetParam();
  mStrings.SetString(20552, UWideString("Stranger"));
  mStrings.SetString(30241, UWideString("Computer"));
  // Fills the %s of the three messages below: "The %s starts with a space." becomes "The player
  // name starts with a space."
  mStrings.SetString(10086, UWideString("player name"));
  mStrings.SetString(10085, UWideString("The %s starts with a space."));
  mStrings.SetString(10083, UWideString("The %s has two spaces in a row."));
  mStrings.SetString(10081, UWideString("The %s has a character it may not."));
  gUIManager->Push(Form(6), true);
  Form(6)->GetControl<UIEditBox>(8)->SetText(theCase.mTyped);
  UIEvent* theRandomMap = Manager().CreateControlEvent(Form(6), 40);
  ASSERT_NE(theRandomMap, nullptr);
  theRandomMap->ProcessEvent(Form(6), 0);
  theRandomMap->Dereference();
  Settle();
  auto* theDialog = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  // Having no dialog counts as an empty message, so this one comparison covers both the accepted
  // and the refused names.
  EXPECT_EQ(theDialog != nullptr ? theDialog->GetMessage() : std::string(), theCase.mMessage);
  // A refused name is still stored as typed: " Brannoc" ends up in the preferences, leading space
  // included, although no host starts.
  EXPECT_EQ(gPreferences.GetData().mPlayerName.ToUTF8(), theCase.mStored);
  if (std::string(theCase.mMessage).empty()) {
    ASSERT_EQ(mHost.mStartedAs, std::vector<std::string>{theCase.mPlayer});
    EXPECT_EQ(mHost.mLoading, std::vector<bool>{false}) << "the lobby comes first";
    const KDGameOptions& theOptions = KDGetWorldSetupOptions();
    EXPECT_EQ(theOptions.mPlayerSlots[0].mState, kkdssHuman);
    EXPECT_EQ(theOptions.mPlayerSlots[0].mName.ToUTF8(), theCase.mPlayer);
    // Slot 0 is the human player and slot 1 the computer. The loop below starts at 2 because the
    // remaining slots all share one state and one position.
    EXPECT_EQ(theOptions.mPlayerSlots[1].mState, 0);
    EXPECT_EQ(theOptions.mPlayerSlots[1].mName.ToUTF8(), "Computer");
    for (size_t i = 2; i < theOptions.mPlayerSlots.size(); ++i) {
      EXPECT_EQ(theOptions.mPlayerSlots[i].mState, 3) << i;
      EXPECT_EQ(theOptions.mPlayerSlots[i].mPosition, 4) << i;
    }
    EXPECT_EQ(theOptions.mCheatCodes, 1);
  } else {
    EXPECT_TRUE(mHost.mStartedAs.empty());
  }
}

// In the first case an empty box seats "Stranger" from string 20552, yet the stored name stays
// "Ysolde". In "Bran\x01noc" the escape ends at the n, which is no hex digit; a letter from a to f
// in that place would be read as part of the number.
INSTANTIATE_TEST_SUITE_P(
    Names, KDUIERandomMapNames,
    ::testing::Values(RandomMapName{"Empty", "", "", "Stranger", "Ysolde"},
                      RandomMapName{"Typed", "Brannoc", "", "Brannoc", "Brannoc"},
                      RandomMapName{"LeadingSpace", " Brannoc", "The player name starts with a space.", "", " Brannoc"},
                      RandomMapName{"TwoSpaces", "Bran  noc", "The player name has two spaces in a row.", "", "Bran  noc"},
                      RandomMapName{"Control", "Bran\x01noc", "The player name has a character it may not.", "",
                                    "Bran\x01noc"},
                      RandomMapName{"At", "Bran@noc", "The player name has a character it may not.", "", "Bran@noc"}),
    [](const auto& inInfo) { return std::string(inInfo.param.mCase); });
}  // namespace

