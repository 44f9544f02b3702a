// The save screen: refused names before any file is touched, the overwrite
// question, the host-only send without the world lock, one save per
// activation, and the file list's filling and pre-selection.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIFileListBox.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
// Form 3 has no Save button, so the tests make event 14 through the factory. On form 4, buttons 1
// and 2 fire events 13 and 15 when released, so those tests go through the control's trigger. Form
// 11 is the form every test starts on top of. The control ids here must match the numbers passed
// to GetControlByID below.
constexpr const char* kSaveScreenForms = R"(<forms>
  <form id="3" name="Save">
    <control type="filelist" id="4" rect="20 20 300 400"/>
    <control type="edit" id="5" rect="20 440 300 24" max="60"/>
  </form>
  <form id="4" name="Load">
    <control type="filelist" id="4" rect="20 20 300 400"/>
    <control type="label" id="8" rect="340 20 300 400"/>
    <control type="button" id="1" rect="20 440 100 30"><event trigger="released" event="13"/></control>
    <control type="button" id="2" rect="200 440 100 30"><event trigger="released" event="15"/></control>
  </form>
  <form id="11" name="Game"><control type="label" id="1" rect="0 0 10 10"/></form>
  <form id="90" name="Sample"/>
</forms>)";

/// Records the save messages instead of sending them, with the world read
/// holds the interface thread kept while it waited.
class KDRecordingSaveChannel : public KDSaveChannel {
 public:
  bool IsHost() const override { return mHost; }
  uint32_t GetRequestValue() const override { return mRequest; }
  // Samples the read depth at the moment of the call, because by the time a test can look, the
  // caller's locks have changed again. The three vectors grow together, so index n in each
  // describes the same send. No file is written, so a name sent once is still a new name the next
  // time.
  ESResult SendToAllAndWait(KDMLoadOrSaveGame& inMessage) override {
    mSent.push_back(inMessage.mFileName.ToUTF8());
    mReadHoldsWhileSending.push_back(gWorld.GetLock()->GetReadDepthOfCurrentThread());
    mWaitIDs.push_back(inMessage.mWaitID);
    return keseOK;
  }
  bool mHost = true;
  // Not zero by default: with a request value of 0 the save screen sends nothing, which the
  // NoTicksYet case relies on. The same number is expected back as the message's wait id.
  uint32_t mRequest = 40;
  std::vector<std::string> mSent;
  std::vector<uint32_t> mReadHoldsWhileSending;
  std::vector<uint32_t> mWaitIDs;
};

// Gives each test its own data folder and swaps the program's globals (startup directory, data
// path, strings, save channel) for test ones. What SetUp replaces, TearDown has to put back, or
// the next test in the process starts from this one's state.
class KDUIESaveScreenTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // A parameterised test's name contains a slash, such as "Test/Empty", so its folder is nested
    // one level deeper; create_directories makes the missing parents.
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_save_screen_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run under the same name would change the list's line count and
    // raise overwrite questions.
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(SavedGames());
    mOldStartup = gStartupDirectory;
    gStartupDirectory = mFolder.string() + "/";
    // Each text contains its own id, so a dialog reading "text 10051" tells the test which message
    // was chosen.
    for (uint32_t theID : {10015u, 10049u, 10051u, 10069u, 30413u}) mStrings.SetString(theID, UWideString("text " + std::to_string(theID)));
    gResource = &mStrings;
    mOldPath = gDataPath;
    // The old path is kept aside without touching its reference count; TearDown drops the
    // reference made here and puts the old pointer back.
    gDataPath = new FSPath("", (mFolder / "data").string());
    KDSetSaveChannel(&mChannel);
    // The flag lives outside the fixture. If an earlier test left it set, the first press of Save
    // in this one would be dropped.
    KDSetSaveIssued(false);
    gWorld.mGameInProgress = true;
    gPreferences.GetData().mLastGameFile = UWideString("");
    gUIManager->Push(Form(11), true);
  }
  void TearDown() override {
    // Done first, while the channel, strings and folder that an open dialog's events may use are
    // still in place.
    KDCloseOpenDialogs(*this);
    KDSetSaveChannel(nullptr);
    gResource = nullptr;
    gDataPath->Dereference();
    gDataPath = mOldPath;
    Manager().SetScenarioEditorActive(false);
    gWorld.mGameInProgress = false;
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return kSaveScreenForms; }
  std::filesystem::path SavedGames() const { return mFolder / "data" / "Saved Games"; }
  // The content is never read by these tests; the name and the .kds ending are what the list and
  // the overwrite question go by.
  void MakeSave(const std::string& inName) { std::ofstream(SavedGames() / (inName + ".kds")) << "save"; }
  UIFileListBox& List() { return *dynamic_cast<UIFileListBox*>(Form(3)->GetControlByID(4)); }
  UIEditBox& NameBox() { return *dynamic_cast<UIEditBox*>(Form(3)->GetControlByID(5)); }
  void OpenSaveScreen() {
    // The event is reference counted: the creator's reference is dropped after the one run. It is
    // processed without a form, since opening the screen does not depend on a sender.
    auto* theOpen = new KDUIESLSaveScreen(".kds", "data\\Saved Games\\");
    theOpen->ProcessEvent(nullptr, 0);
    theOpen->Dereference();
  }
  /// Types inName and presses Save as the interface pass does, inside the
  /// world read lock.
  void Save(const std::string& inName) {
    NameBox().SetText(inName);
    UIEvent* theSave = KDGetControlEventFactory(4)(Form(3), 14);
    {
      // The guard covers the press alone and ends before Settle. It gives this thread a read hold
      // of at least one, so a send that still counts this hold records a depth other than 0 and
      // fails the lock test.
      TSReadLockGuard theRead(*gWorld.GetLock());
      theSave->ProcessEvent(Form(3), 0);
    }
    theSave->Dereference();
    Settle();
  }
  /// The message shown now, or empty when no dialog is on top.
  std::string Shown() {
    // The cast gives null for an ordinary form, which is how "no dialog" becomes the empty string.
    // A dialog whose message is empty would read the same.
    auto* theDialog = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theDialog != nullptr ? theDialog->GetMessage() : std::string();
  }
  // Valid only while a dialog is on top, as the reference comes from an unchecked cast. The tests
  // assert Shown() first, so a missing dialog ends the test before this is called.
  KDUIFError& Dialog() { return *dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()); }

  std::filesystem::path mFolder;
  std::string mOldStartup;
  FSPath* mOldPath = nullptr;
  UResourceFile mStrings;
  KDRecordingSaveChannel mChannel;
};

// mCase becomes part of the test's name, so it must consist of letters, digits or underscores and
// be unique within its list.
struct RefusedName {
  const char* mCase;
  const char* mName;
  const char* mMessage;
};

class KDUIESaveScreenRefusals : public KDUIESaveScreenTest, public ::testing::WithParamInterface<RefusedName> {};

// A refusal must leave no trace: nothing sent, the remembered name still empty and the issued flag
// still clear. The remembered name is what separates this from the silent cases further down,
// where the name passes the check and is stored although nothing is sent.
TEST_P(KDUIESaveScreenRefusals, NamesThatLeaveTheFolderOrAreEmptyAreRefusedBeforeAnyFileIsTouched) {
  OpenSaveScreen();
  Save(GetParam().mName);
  EXPECT_EQ(Shown(), GetParam().mMessage);
  EXPECT_TRUE(mChannel.mSent.empty());
  EXPECT_EQ(gPreferences.GetData().mLastGameFile.ToUTF8(), "");
  EXPECT_FALSE(KDGetSaveIssued());
}

// An empty name has its own message, 10015; the other cases share 10049. The backslash case is
// typed as ..\..\x. The name ".." contains no separator, so it needs a check of its own, and
// "a\tb" holds a real tab character.
INSTANTIATE_TEST_SUITE_P(Names, KDUIESaveScreenRefusals,
                         ::testing::Values(RefusedName{"Empty", "", "text 10015"},
                                           RefusedName{"Colon", "c:x", "text 10049"},
                                           RefusedName{"Slash", "a/b", "text 10049"},
                                           RefusedName{"Backslash", "..\\..\\x", "text 10049"},
                                           RefusedName{"DotDot", "..", "text 10049"},
                                           RefusedName{"Control", "a\tb", "text 10049"}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

TEST_F(KDUIESaveScreenTest, TheSaveButtonMadeBeforeTheEditorRanSavesTheEditorsScenarioInTheScenariosFolder) {
  // The form's Save event is made with the form, at start-up: no editor yet.
  UIEvent* const theSave = KDGetControlEventFactory(4)(Form(3), 14);
  // Static so that the lambda below can write to it without a capture. It outlives the test, so it
  // is cleared in case the test is run again in the same process.
  static std::string sSaved;
  sSaved.clear();
  KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  // theHooks is a reference to the shared hooks, so a copy is needed to restore them at the end.
  const KDScenarioEditorHooks theOld = theHooks;
  theHooks.mSaveScenario = [](const std::string& inName, const std::string& inExtension, const std::string& inFolder) {
    sSaved = inFolder + inName + inExtension;
    return keseOK;
  };
  Manager().SetScenarioEditorActive(true);
  gUIManager->Push(Form(3), true);
  NameBox().SetText("Ford");
  // The event was made while the editor was inactive, yet it must now use the editor's folder and
  // extension. The choice therefore has to happen when the event is processed: "data\Scenarios\" +
  // "Ford" + ".scn".
  theSave->ProcessEvent(Form(3), 0);
  EXPECT_EQ(sSaved, "data\\Scenarios\\Ford.scn");
  // Remembered without its extension, and in the scenario field, not the one for saved games.
  EXPECT_EQ(gPreferences.GetData().mLastScenarioFile.ToUTF8(), "Ford");
  theSave->Dereference();
  theHooks = theOld;
  Manager().SetScenarioEditorActive(false);
  Settle();
}

TEST_F(KDUIESaveScreenTest, ANewNameIsSentToEveryMachineWithoutTheWorldLockOnceUntilReactivated) {
  OpenSaveScreen();
  Save("Evening");
  EXPECT_EQ(Shown(), "");
  ASSERT_EQ(mChannel.mSent, std::vector<std::string>{"Evening.kds"});
  EXPECT_EQ(mChannel.mReadHoldsWhileSending, std::vector<uint32_t>{0});
  EXPECT_EQ(mChannel.mWaitIDs, std::vector<uint32_t>{40});
  // The guard in Save has ended, so any depth left here would mean that holds given up for the
  // send were taken back once too often.
  EXPECT_EQ(gWorld.GetLock()->GetReadDepthOfCurrentThread(), 0u);
  EXPECT_EQ(gPreferences.GetData().mLastGameFile.ToUTF8(), "Evening");
  EXPECT_TRUE(KDGetSaveIssued());
  // The issued flag is still set, so this press is dropped and the count stays at 1. Since the
  // channel writes no file, no overwrite question can be the cause.
  Save("Evening");
  EXPECT_EQ(mChannel.mSent.size(), 1u);
  // Activating the form is what clears the flag, so the third press sends again and the count
  // becomes 2.
  Form(3)->Activate();
  EXPECT_FALSE(KDGetSaveIssued());
  Save("Evening");
  EXPECT_EQ(mChannel.mSent.size(), 2u);
}

TEST_F(KDUIESaveScreenTest, OverwritingAsksAndTheSecondButtonLeavesSaveUsable) {
  MakeSave("Dawn");
  OpenSaveScreen();
  Save("Dawn");
  ASSERT_EQ(Shown(), "text 10051");
  EXPECT_TRUE(mChannel.mSent.empty());
  // Declining must leave the issued flag clear. Were it set when the question is asked, the next
  // press would be dropped and the second question would never appear.
  Click(Dialog().GetNo());
  Settle();
  EXPECT_TRUE(mChannel.mSent.empty());
  EXPECT_FALSE(KDGetSaveIssued());
  Save("Dawn");
  ASSERT_EQ(Shown(), "text 10051");
  Click(Dialog().GetOK());
  Settle();
  EXPECT_EQ(mChannel.mSent, std::vector<std::string>{"Dawn.kds"});
  EXPECT_TRUE(KDGetSaveIssued());
}

struct SilentCase {
  const char* mCase;
  bool mHost;
  uint32_t mRequest;
};

class KDUIESaveScreenSilent : public KDUIESaveScreenTest, public ::testing::WithParamInterface<SilentCase> {};

// Here the name is valid, so it is remembered as "Noon", but there is no send, no dialog and no
// issued flag. A player who may not save is not shown an error.
TEST_P(KDUIESaveScreenSilent, AJoinerOrAGameNotYetRunningSavesNothing) {
  mChannel.mHost = GetParam().mHost;
  mChannel.mRequest = GetParam().mRequest;
  OpenSaveScreen();
  Save("Noon");
  EXPECT_TRUE(mChannel.mSent.empty());
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(gPreferences.GetData().mLastGameFile.ToUTF8(), "Noon");
  EXPECT_FALSE(KDGetSaveIssued());
}

// Each case breaks one condition alone: the joiner has a good request value of 40, and the other
// is a host whose value is 0.
INSTANTIATE_TEST_SUITE_P(Machines, KDUIESaveScreenSilent,
                         ::testing::Values(SilentCase{"Joiner", false, 40}, SilentCase{"NoTicksYet", true, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

TEST_F(KDUIESaveScreenTest, TheListShowsTheSavesSortedAndPreselectsTheRememberedOne) {
  MakeSave("beta");
  MakeSave("Alpha");
  MakeSave("gamma");
  // A fourth file with another ending; the line count of 3 shows that it is filtered out.
  std::ofstream(SavedGames() / "notes.txt") << "not a save";
  gPreferences.GetData().mLastGameFile = UWideString("beta");
  OpenSaveScreen();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(3));
  ASSERT_EQ(List().GetLineCount(), 3u);
  EXPECT_EQ(List().GetLine(0), "Alpha");
  EXPECT_EQ(List().GetLine(2), "gamma");
  int32_t theSelected = -1;
  // GetCurrentSelection returns 0 on success and hands the index back through its argument. The
  // sorted list is Alpha, beta, gamma, so "beta" is index 1.
  ASSERT_EQ(List().GetCurrentSelection(theSelected), 0);
  EXPECT_EQ(theSelected, 1);
  // Event 20 copies the selected line into the name box. List lines carry no extension, so the box
  // receives a name that can be saved as it stands.
  UIEvent* theCopy = KDGetControlEventFactory(4)(Form(3), 20);
  theCopy->ProcessEvent(Form(3), 0);
  theCopy->Dereference();
  EXPECT_EQ(NameBox().GetText(), "beta");
}

TEST_F(KDUIESaveScreenTest, WithoutARememberedFileTheFirstLineIsSelectedAndAnEmptyListSelectsNothing) {
  OpenSaveScreen();
  int32_t theSelected = -1;
  // With no lines, the call reports failure through a result other than 0, so the index must not
  // be used.
  EXPECT_NE(List().GetCurrentSelection(theSelected), 0);
  gUIManager->Pop(true);
  MakeSave("Only");
  gPreferences.GetData().mLastGameFile = UWideString("Gone");
  OpenSaveScreen();
  ASSERT_EQ(List().GetCurrentSelection(theSelected), 0);
  EXPECT_EQ(theSelected, 0);
}
struct PasswordCase {
  const char* mCase;
  const char* mPassword;  ///< the scenario's; empty: none asked
  const char* mTyped;
  bool mLoads;
};

class KDUIELoadScreenPasswords : public KDUIESaveScreenTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(KDUIELoadScreenPasswords, TheScenarioPasswordIsComparedExactlyThenWithoutCase) {
  const PasswordCase& theCase = GetParam();
  std::filesystem::create_directories(mFolder / "data" / "Scenarios");
  KDPSaveGameHeader theHeader;
  theHeader.mMajorVersion = 2;
  theHeader.mMinorVersion = 25;
  // The password travels inside the scenario's own header, so the file below has to be a genuine
  // saved header rather than filler.
  theHeader.mGameOptions.mProtectedText = UWideString(theCase.mPassword);
  FSMemoryFile theFile(1024, true, 1000);
  ASSERT_EQ(theHeader.Save(2, 25, theFile), keseOK);
  std::ofstream theOut(mFolder / "data" / "Scenarios" / "Ford.scn", std::ios::binary);
  theOut.write(reinterpret_cast<const char*>(theFile.GetBytes().data()),
               static_cast<std::streamsize>(theFile.GetBytes().size()));
  // Closed before the screen opens, so that the buffered bytes are on disk when the header is
  // read.
  theOut.close();
  gWorld.mGameInProgress = false;
  // The form and its Load event are made before the editor runs, as at start-up.
  ASSERT_NE(Form(4), nullptr);
  Manager().SetScenarioEditorActive(true);
  // Cleared so that the last check can tell the outcomes apart: the field becomes "Ford" after an
  // accepted load and stays empty after a refused one.
  gPreferences.GetData().mLastScenarioFile = UWideString("");
  auto* theOpen = new KDUIESLLoadScreen(".scn", "data\\Scenarios\\");
  theOpen->ProcessEvent(nullptr, 0);
  theOpen->Dereference();
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(4));
  // No line is clicked first: the folder's single scenario is selected when the list opens.
  Form(4)->GetControlByID(1)->FireTrigger(kuitrReleased, 0);
  Settle();
  if (std::string(theCase.mPassword).empty()) {
    EXPECT_EQ(Shown(), "") << "no password is asked";
  } else {
    ASSERT_EQ(Shown(), "text 10069");
    // The check is pending while the dialog is open and must be gone after the answer, right or
    // wrong, so that it cannot act on a later dialog.
    ASSERT_NE(KDGetPendingPasswordCheck(), nullptr);
    Dialog().GetEditBox().SetText(theCase.mTyped);
    Click(Dialog().GetOK());
    Settle();
    EXPECT_EQ(KDGetPendingPasswordCheck(), nullptr);
    EXPECT_EQ(Shown(), theCase.mLoads ? "" : "text 30413");
  }
  EXPECT_EQ(gPreferences.GetData().mLastScenarioFile.ToUTF8(), theCase.mLoads ? "Ford" : "");
}

// "eMBER" differs from "Ember" in the case of all five letters. An empty answer to a protected
// scenario counts as wrong; it is not taken to mean that no password is set.
INSTANTIATE_TEST_SUITE_P(Cases, KDUIELoadScreenPasswords,
                         ::testing::Values(PasswordCase{"None", "", "", true},
                                           PasswordCase{"Exact", "Ember", "Ember", true},
                                           PasswordCase{"AnyCase", "Ember", "eMBER", true},
                                           PasswordCase{"Wrong", "Ember", "Coal", false},
                                           PasswordCase{"Empty", "Ember", "", false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });

struct CancelCase {
  const char* mCase;
  bool mInGame;
  bool mEditorForm;  ///< whether the editor form should be the one shown again
};

class KDUIELoadScreenCancel : public KDUIESaveScreenTest, public ::testing::WithParamInterface<CancelCase> {};

// The Cancel event is made with form 4 at start-up, before any game or
// editor: the form it goes back to is the one of the moment it is pressed.
TEST_P(KDUIELoadScreenCancel, CancelSwapsBackToTheGameOrTheEditor) {
  const CancelCase& theCase = GetParam();
  KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  const KDScenarioEditorHooks theOld = theHooks;
  // A bare form is enough, since the test compares pointers and never looks inside it. The hook
  // must be set before CreateScenarioEditorForm, which makes its form through it.
  theHooks.mMakeForm = [](UIManager* inManager) { return new UIForm(inManager, UIFormRecord{}); };
  Manager().CreateScenarioEditorForm();
  ASSERT_NE(Manager().GetScenarioEditorForm(), nullptr);
  // Exactly one of editor and game is active in each case, so the form shown after Cancel has one
  // possible reason.
  Manager().SetScenarioEditorActive(!theCase.mInGame);
  gWorld.mGameInProgress = theCase.mInGame;
  auto* theOpen = new KDUIESLLoadScreen(theCase.mInGame ? ".kds" : ".scn", "data\\Saved Games\\");
  theOpen->ProcessEvent(nullptr, 0);
  theOpen->Dereference();
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(4));
  Form(4)->GetControlByID(2)->FireTrigger(kuitrReleased, 0);
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), theCase.mEditorForm ? Manager().GetScenarioEditorForm() : Form(11));
  // Form 4 must be replaced, not covered: left on the stack, it would come back when the form
  // above it is popped.
  EXPECT_FALSE(gUIManager->IsFormOnStack(Form(4)));
  // Form 11 has to be on top before the editor form is destroyed, or the stack would keep a
  // pointer to a deleted form. PopTo is enough when form 11 is still on the stack; otherwise it is
  // swapped in.
  gUIManager->PopTo(Form(11), false);
  if (gUIManager->GetCurrentForm() != Form(11)) gUIManager->SwapForm(Form(11), false);
  Manager().DestroyScenarioEditorForm();
  theHooks = theOld;
}

INSTANTIATE_TEST_SUITE_P(Cases, KDUIELoadScreenCancel,
                         ::testing::Values(CancelCase{"InAGame", true, false}, CancelCase{"InTheEditor", false, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mCase); });
}  // namespace

