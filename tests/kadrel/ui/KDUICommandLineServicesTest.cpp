// The command line acted on with the interface in place: the main menu, the
// editors menu with the scenario editor over it, the multiplayer screen with
// the player's name, and a saved game hosted on this machine.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/ui/KDUICommandLineServices.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"

namespace {
constexpr const char* kCommandLineForms = R"(<forms>
  <form id="9" name="Editors"/>
  <form id="11" name="Game"><control type="label" id="1" rect="0 0 10 10"/></form>
  <form id="12" name="Main"><control type="label" id="5" rect="560 570 230 20"/></form>
  <form id="30" name="Multiplayer">
    <control type="label" id="1" rect="40 40 200 20"/>
    <control type="edit" id="30" rect="40 80 200 24" max="40"/>
  </form>
</forms>)";

/// Records the one-machine host's start and the start-loading messages.
class KDCLRecordingHost : public KDLocalHost {
 public:
  bool Start(const UWideString& inPlayerName, bool inLoading) override {
    mStarts.push_back(inPlayerName.ToUTF8() + (inLoading ? " loading" : " lobby"));
    return true;
  }
  void Send(NEMessage* inMessage) override {
    if (auto* theStart = dynamic_cast<KDMStartLoading*>(inMessage)) mStartLoadingPlayers.push_back(theStart->mPlayerCount);
  }
  std::vector<std::string> mStarts;
  std::vector<uint32_t> mStartLoadingPlayers;
};

class KDUICommandLineTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_cl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "data" / "Saved Games");
    // Starts save the player's name and options: into this test's registry,
    // never the user's.
    URegistry::SetFolders((mFolder / "config").string(), (mFolder / "config" / "machine").string());
    mOldPath = gDataPath;
    gDataPath = new FSPath("", (mFolder / "data").string());
    gResource = &mStrings;
    KDSetLocalHost(&mHost);
    gPreferences.GetData().mPlayerName = UWideString("Ysolde");
    mOldOptions = KDGetWorldSetupOptions();
  }
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    // A start from the command line makes later Cancels quit the program.
    gStartedFromCommandLine = false;
    KDSetLocalHost(nullptr);
    KDGetWorldSetupOptions() = mOldOptions;
    gResource = nullptr;
    gDataPath->Dereference();
    gDataPath = mOldPath;
    URegistry::DiscardPendingChanges();
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return kCommandLineForms; }
  void WriteSave(const std::string& inFileName, const std::vector<unsigned char>& inBytes) {
    std::ofstream theFile(mFolder / "data" / "Saved Games" / inFileName, std::ios::binary);
    theFile.write(reinterpret_cast<const char*>(inBytes.data()), static_cast<std::streamsize>(inBytes.size()));
  }
  /// The ids of the forms on the stack, bottom first; 0 for a form not
  /// from the database (a message box).
  std::vector<uint32_t> Stack() const {
    std::vector<uint32_t> theIDs;
    for (uint32_t theID : {12u, 9u, 30u}) {
      if (gUIManager->IsFormOnStack(gUIManager->GetFormByID(theID))) theIDs.push_back(theID);
    }
    if (dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()) != nullptr) theIDs.push_back(0);
    return theIDs;
  }
  /// The interface's services, installed by the interface object.
  KDUICommandLineServices& Services() { return dynamic_cast<KDUICommandLineServices&>(KDGetCommandLineServices()); }
  /// Acts on inLine; the form steps wait for the interface to be ready.
  bool Act(const char* inLine) {
    bool theFailed = true;
    const bool theResult = KDActOnCommandLine(UWideString(inLine), theFailed);
    mDepthBeforeReady = gUIManager->GetStackDepth();
    Services().RunPendingSteps();
    Settle();
    return theResult && !theFailed;
  }

  std::filesystem::path mFolder;
  FSPath* mOldPath = nullptr;
  UResourceFile mStrings;
  KDCLRecordingHost mHost;
  KDGameOptions mOldOptions;
  uint32_t mDepthBeforeReady = 0;
};

struct KDCLMenuCase {
  const char* mLine;
  std::vector<uint32_t> mStack;
  bool mEditor;  ///< the manager's editor flag afterwards
};
class KDUICommandLineMenus : public KDUICommandLineTest, public ::testing::WithParamInterface<KDCLMenuCase> {};

TEST_P(KDUICommandLineMenus, ReachTheirForms) {
  ASSERT_EQ(gUIManager->GetStackDepth(), 0u);
  ASSERT_TRUE(Act(GetParam().mLine));
  EXPECT_EQ(mDepthBeforeReady, 0u) << "no form before the window has its size";
  EXPECT_EQ(Stack(), GetParam().mStack);
  EXPECT_EQ(gUIManager->GetStackDepth(), GetParam().mStack.size());
  EXPECT_EQ(Manager().GetScenarioEditorActive(), GetParam().mEditor);
  EXPECT_FALSE(Manager().GetStartupAction()) << "only a hosted saved game quick-starts the menu";
  // The scenario editor's world is loaded by a host of this machine alone.
  EXPECT_EQ(mHost.mStarts, GetParam().mEditor ? std::vector<std::string>{"KDName loading"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Lines, KDUICommandLineMenus,
                         ::testing::Values(KDCLMenuCase{"", {12}, false},
                                           // The editors menu under the scenario editor's session.
                                           KDCLMenuCase{"-scenarioeditor", {12, 9}, true},
                                           KDCLMenuCase{"-loadgame \"Nowhere.kds\"", {12}, false},
                                           KDCLMenuCase{"-loadgame \"..\\\\Saved Games\\\\Found.kds\"", {12}, false}));

TEST_F(KDUICommandLineTest, AFoundSavedGameLoadsOnAOneMachineHostUnderTheMainMenu) {
  kdtest::RegisterSectionsOnce();
  WriteSave("Harvest.kds", kdtest::MakeFileBytes(2, 25, kdtest::kWrittenOrder));
  Manager().SetScenarioEditorActive(true);
  ASSERT_TRUE(Act("-loadgame \"Harvest.kds\""));
  EXPECT_EQ(mHost.mStarts, std::vector<std::string>{"Ysolde loading"});
  EXPECT_EQ(mHost.mStartLoadingPlayers, std::vector<uint32_t>{1});
  EXPECT_EQ(Stack(), std::vector<uint32_t>{12});
  EXPECT_TRUE(Manager().GetStartupAction());
  EXPECT_FALSE(Manager().GetScenarioEditorActive());
  EXPECT_EQ(KDGetWorldSetupOptions().mGameKind, kkdgkSavedGame);
  EXPECT_EQ(KDGetWorldSetupOptions().mMapType.ToUTF8(), "Harvest.kds");
  EXPECT_EQ(gPreferences.GetData().mLastGameFile.ToUTF8(), "Harvest");
}

TEST_F(KDUICommandLineTest, ADamagedSavedGameIsNotHostedAndSaysWhy) {
  WriteSave("Broken.kds", {1, 2, 3, 4, 5});
  ASSERT_TRUE(Act("-loadgame \"Broken.kds\""));
  EXPECT_TRUE(mHost.mStarts.empty());
  EXPECT_TRUE(mHost.mStartLoadingPlayers.empty());
  EXPECT_FALSE(Manager().GetStartupAction());
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{12, 0})) << "the checker's message over the main menu";
}

TEST_F(KDUICommandLineTest, TheMultiplayerStartShowsThePlayersNameOnItsScreen) {
  KDCommandLineServices& theServices = KDGetCommandLineServices();
  theServices.PushForm(12);
  theServices.ProcessFormEvent(12, "KDUIEMSEMultiPlayer", 1);
  theServices.SetLobbyPlayerName(UWideString("Brannoc"));
  Services().RunPendingSteps();
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(30));
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{12, 30}));
  EXPECT_EQ(Form(30)->GetControl<UIEditBox>(30)->GetText(), "Brannoc");
  EXPECT_EQ(Form(30)->GetControl<UITextLabel>(1)->GetText(), "");
}

// The multiplayer screen deletes any online object as it opens; an online
// game's "pid" and "pass" must outlast it, or its report is never sent.
TEST_F(KDUICommandLineTest, AnOnlineStartKeepsItsIdentityPastTheMultiplayerScreen) {
  delete gGameSpy;
  gGameSpy = nullptr;
  // The steps only: the queued host action would listen on the game port.
  bool theFailed = true;
  ASSERT_TRUE(KDActOnCommandLine(UWideString("-hostgame \"Duel\" -playername \"Brannoc\" -pid \"42\" -pass \"token7\""),
                                 theFailed));
  Services().RunPendingSteps();
  EXPECT_TRUE(gUIManager->IsFormOnStack(Form(30))) << "the multiplayer screen opened";
  ASSERT_NE(gGameSpy, nullptr);
  {
    KDGameSpyLockGuard theGuard;
    EXPECT_EQ(gGameSpy->GetStatisticsProfile(), "42");
    EXPECT_EQ(gGameSpy->GetStatisticsResponse(), "token7");
  }
  delete gGameSpy;
  gGameSpy = nullptr;
}

TEST_F(KDUICommandLineTest, AFormOrEventNotInTheDatabaseChangesNothing) {
  KDCommandLineServices& theServices = KDGetCommandLineServices();
  Services().RunPendingSteps();
  theServices.PushForm(12);
  theServices.PushForm(77);
  theServices.ProcessFormEvent(12, "KDUIENoSuchEvent", 1);
  Settle();
  EXPECT_EQ(Stack(), std::vector<uint32_t>{12});
  EXPECT_EQ(gUIManager->GetStackDepth(), 1u);
}
}  // namespace
