// Two machines, each a process of its own, meet in the set-up lobby over
// loopback: one hosts and the other joins by address, as the command line
// asks, the host listening on the port the environment gives. The joiner
// picks another colour and team 2, which the host shows in a row it cannot
// change; the host takes team 1 and starts;
// both count down 5 to 1, load with one seed behind loading screens that
// show both players in two columns, and each sees the other's progress on
// the other's own bar.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/ui/KDGameFlowServices.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDUICommandLineServices.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "support/TestPaths.h"
#include "kadrel/ui/KDPeerProcessTestSupport.h"
#include "support/TestFreePort.h"

namespace {

std::string LobbyPeerEnv(const char* inName) {
  const char* const theValue = std::getenv(inName);
  return theValue != nullptr ? theValue : "";
}

/// A machine's findings, one "key value" a line, written whole: the other
/// machine and the starting test take the file's appearance as "done".
using LobbyPeerResult = std::map<std::string, std::string>;

void WriteLobbyPeerResult(const std::filesystem::path& inPath, const LobbyPeerResult& inResult) {
  const std::filesystem::path thePart = inPath.string() + ".part";
  {
    std::ofstream theFile(thePart);
    for (const auto& [theKey, theValue] : inResult) theFile << theKey << ' ' << theValue << '\n';
  }
  std::filesystem::rename(thePart, inPath);
}

LobbyPeerResult ReadLobbyPeerResult(const std::filesystem::path& inPath) {
  LobbyPeerResult theResult;
  std::ifstream theFile(inPath);
  std::string theKey;
  while (theFile >> theKey) std::getline(theFile >> std::ws, theResult[theKey]);
  return theResult;
}

/// One machine: the interface over the game's own forms, its lobby and
/// game flow as the program installs them. Only the opening of the world
/// is a stand-in: it keeps the seed and reports the load's progress as the
/// loading thread does.
class KDLobbyTwoMachinesPeer : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    NEMessage::RegisterKnownMessages();
    KDRegisterMessageFactory();
    KDInstallWorldOptions();
    {
      TSWriteLockGuard theGuard(*KDSetupOptions()->GetLock());
      KDSetupOptions()->ResetToDefaults();
    }
    mStrings.SetString(kkdlsCountdownSecond, UWideString("%d"));
    gResource = &mStrings;
    KDScreenHooks& theHooks = KDGetScreenHooks();
    theHooks.mLobby = [this](uint32_t inID, uintptr_t inA, uintptr_t inB) {
      if (inID == kkduiLobbyForm) mLobbyOpened.push_back(static_cast<int32_t>(inA));
      if (inID == kkduiLobbyCountdownTick) mCountdown += std::to_string(inA);
      KDLobbyHandleMessage(inID, inA, inB);
    };
    theHooks.mGameFlow = [this](uint32_t inID, uintptr_t inA, uintptr_t inB) { mInterface->HandleGameFlow(inID, inA, inB); };
    KDGameFlowServices& theServices = KDGetGameFlowServices();
    theServices.mStopSimulation = [] {};
    theServices.mWaitForPreloading = [] {};
    theServices.mClearGame = [] {};
    theServices.mReplaceCommunications = [] {};
    theServices.mStartSimulation = [] {};
    theServices.mLoadSetUpGame = [this](uint32_t inSeed, UWideString&) {
      mLoadedSeed = inSeed;
      mInterface->SetLoadPercent(0.0f);
      mInterface->SetLoadPercent(0.4f);
      return true;
    };
    KDGraphicsSceneHooks theScene;
    theScene.mReleaseScene = [] {};
    theScene.mFade = [](uint32_t, uint32_t) {};
    KDGraphics::SetSceneHooks(theScene);
  }
  void TearDown() override {
    KDEndNetworkGame();
    KDGraphics::SetSceneHooks(KDGraphicsSceneHooks{});
    KDResetGameFlowServices();
    KDLobbyClearCountdown();
    gStartedFromCommandLine = false;
    gResource = nullptr;
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return KDReadGameForms(); }

  /// Runs the interface's passes until inDone (a minute at most).
  bool PassUntil(const std::function<bool()>& inDone) {
    return KDWaitFor([&] {
      mInterface->RunPass();
      return inDone();
    });
  }
  /// What start-up does once the interface runs: the command line's steps.
  void RunCommandLineSteps() {
    auto* const theServices = dynamic_cast<KDUICommandLineServices*>(&KDGetCommandLineServices());
    ASSERT_NE(theServices, nullptr);
    theServices->RunPendingSteps();
  }
  bool LobbyShows(uint32_t inID) {
    KDUILockGuard theGuard(gUIManager);
    if (!gUIManager->IsFormVisible(kkduiLobbyForm)) return false;
    UIControl* const theControl = gUIManager->GetFormByID(kkduiLobbyForm)->GetControlByID(inID);
    return theControl != nullptr && theControl->IsShown();
  }
  void ClickLobby(uint32_t inID) {
    KDUILockGuard theGuard(gUIManager);
    Click(*gUIManager->GetFormByID(kkduiLobbyForm)->GetControlByID(inID));
  }
  void ChooseInLobby(uint32_t inID, int32_t inEntry) {
    KDUILockGuard theGuard(gUIManager);
    auto* const theCombo = gUIManager->GetFormByID(kkduiLobbyForm)->GetControl<UIComboBox>(inID);
    ASSERT_NE(theCombo, nullptr);
    theCombo->SetCurrentSelection(inEntry);
    theCombo->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inEntry));
  }
  /// The slot a player's name holds, -1 for none.
  static int32_t SlotOf(const std::string& inName) {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    for (uint32_t s = 0; s < KDGameOptions::kkdgoNumberOfSlots; ++s) {
      if (KDSetupOptions()->mPlayerSlots[s].mName.ToUTF8() == inName) return static_cast<int32_t>(s);
    }
    return -1;
  }
  /// Whether a row's colour button already steps from the row's colour:
  /// the row's own events come with the machine's seat.
  bool RowIsOwn(int32_t inSlot) {
    KDUILockGuard theGuard(gUIManager);
    UIControl* const theButton = gUIManager->GetFormByID(kkduiLobbyForm)->GetControlByID(kkdlcColour + inSlot);
    const auto* const theEvent =
        theButton != nullptr ? dynamic_cast<KDUIELEChangeColor*>(theButton->GetTriggerEvent(kuitrReleased)) : nullptr;
    return theEvent != nullptr && theEvent->mCurrent == ColourOf(inSlot);
  }
  static int32_t TeamOf(int32_t inSlot) {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    return KDSetupOptions()->mPlayerSlots[static_cast<size_t>(inSlot)].mTeam;
  }
  std::string LobbyText(uint32_t inID) {
    KDUILockGuard theGuard(gUIManager);
    auto* const theLabel = gUIManager->GetFormByID(kkduiLobbyForm)->GetControl<UITextLabel>(inID);
    return theLabel != nullptr && theLabel->IsShown() ? theLabel->GetText() : std::string();
  }
  static int32_t ColourOf(int32_t inSlot) {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    return KDSetupOptions()->mPlayerSlots[static_cast<size_t>(inSlot)].mValueD;
  }
  /// The loading screen as this machine shows it, and the load's seed.
  void NoteLoadingScreen(LobbyPeerResult& ioResult) {
    ASSERT_TRUE(PassUntil([&] { return mLoadedSeed != 0; })) << "the game never loaded";
    KDUILockGuard theGuard(gUIManager);
    UIForm* const theLoading = gUIManager->GetFormByID(kkduiLoadingForm);
    ASSERT_NE(theLoading, nullptr);
    for (uint32_t theBar = 36; theBar < 44; ++theBar) {
      auto* const theControl = theLoading->GetControl<UIStatusBar>(theBar);
      if (theControl != nullptr && theControl->IsShown()) ioResult["bar" + std::to_string(theBar)] = theControl->GetText();
    }
    ioResult["ownbar"] = std::to_string(mInterface->GetOwnBarIndex());
    ioResult["seed"] = std::to_string(mLoadedSeed);
    ioResult["countdown"] = mCountdown;
  }
  /// The other machine's progress on the bar the loading screen gave it.
  void NotePeerProgress(uint32_t inBar, LobbyPeerResult& ioResult) {
    int32_t theValue = 0;
    PassUntil([&] {
      KDUILockGuard theGuard(gUIManager);
      theValue = gUIManager->GetFormByID(kkduiLoadingForm)->GetControl<UIStatusBar>(inBar)->GetValue();
      return theValue == 40;
    });
    ioResult["peerprogress"] = std::to_string(theValue);
  }

  UResourceFile mStrings;
  std::vector<int32_t> mLobbyOpened;
  std::string mCountdown;  ///< the seconds the lobby showed, in order
  uint32_t mLoadedSeed = 0;
};

TEST_F(KDLobbyTwoMachinesPeer, Run) {
  const std::string theRole = LobbyPeerEnv("ORVANE_LOBBY_ROLE");
  if (theRole.empty()) GTEST_SKIP() << "run as a machine of KDLobbyTwoMachinesTest";
  const std::filesystem::path theDirectory = LobbyPeerEnv("ORVANE_LOBBY_DIR");
  LobbyPeerResult theResult;
  if (theRole == "host") {
    KDHostGameFromCommandLine(UWideString("alpha"), UWideString("alphas game"));
    RunCommandLineSteps();
    // The host's seat may be written after its lobby opened; its row is
    // its own all the same.
    ASSERT_TRUE(PassUntil([&] { return !mLobbyOpened.empty() && LobbyShows(kkdlcStart) && RowIsOwn(0); }));
    ASSERT_NE(dynamic_cast<KDServer*>(gCommunications), nullptr);
    std::ofstream(theDirectory / "host-ready") << "ready\n";
    // The joiner's colour and team, once it has chosen them, reach this
    // set-up and its row, which stays the joiner's own to change.
    ASSERT_TRUE(PassUntil([&] { return std::filesystem::exists(theDirectory / "joiner-choice"); }));
    int32_t theChosen = -1;
    std::ifstream(theDirectory / "joiner-choice") >> theChosen;
    int32_t theJoinerSlot = -1;
    ASSERT_TRUE(PassUntil([&] {
      theJoinerSlot = SlotOf("bravo");
      return theJoinerSlot > 0 && ColourOf(theJoinerSlot) == theChosen && TeamOf(theJoinerSlot) == 2 &&
             LobbyText(kkdlcTeamLabel + theJoinerSlot) == "2";
    }));
    theResult["joinercolour"] = std::to_string(ColourOf(theJoinerSlot));
    theResult["joinerrow"] = std::to_string(LobbyShows(kkdlcColour + theJoinerSlot)) +
                             std::to_string(LobbyShows(kkdlcTeam + theJoinerSlot));
    ChooseInLobby(kkdlcTeam + 0, 1);
    ASSERT_EQ(TeamOf(0), 1);
    ClickLobby(kkdlcStart);
    theResult["lobby"] = std::to_string(mLobbyOpened.front());
    NoteLoadingScreen(theResult);
    NotePeerProgress(40, theResult);
  } else {
    KDJoinGameFromCommandLine(UWideString("bravo"), UWideString("127.0.0.1"), 60);
    RunCommandLineSteps();
    int32_t theSlot = -1;
    ASSERT_TRUE(PassUntil([&] {
      theSlot = SlotOf("bravo");
      return !mLobbyOpened.empty() && theSlot > 0 && LobbyShows(kkdlcColour + theSlot) && RowIsOwn(theSlot);
    }));
    const int32_t theBefore = ColourOf(theSlot);
    ClickLobby(kkdlcColour + static_cast<uint32_t>(theSlot));
    const int32_t theAfter = ColourOf(theSlot);
    EXPECT_NE(theAfter, theBefore);
    theResult["colour"] = std::to_string(theAfter);
    ChooseInLobby(kkdlcTeam + static_cast<uint32_t>(theSlot), 2);
    ASSERT_EQ(TeamOf(theSlot), 2);
    std::ofstream(theDirectory / "joiner-choice.part") << theAfter << "\n";
    std::filesystem::rename(theDirectory / "joiner-choice.part", theDirectory / "joiner-choice");
    theResult["lobby"] = std::to_string(mLobbyOpened.front());
    NoteLoadingScreen(theResult);
    NotePeerProgress(36, theResult);
  }
  WriteLobbyPeerResult(theDirectory / (theRole + "-result"), theResult);
  // Both stay connected until each has its findings.
  KDWaitFor([&] {
    mInterface->RunPass();
    return std::filesystem::exists(theDirectory / (theRole == "host" ? "joiner-result" : "host-result"));
  });
}

TEST(KDLobbyTwoMachinesTest, HostAndJoinerMeetCountDownAndLoadSideBySide) {
  const std::filesystem::path theDirectory =
      std::filesystem::temp_directory_path() / ("orvane-lobbytwo-" + std::to_string(::getpid()));
  std::filesystem::remove_all(theDirectory);
  std::filesystem::create_directories(theDirectory);
  const std::vector<std::string> theCommon = {"ORVANE_LOBBY_DIR=" + theDirectory.string(),
                                              "ORVANE_GAME_PORT=" + std::to_string(TestFreeLoopbackPort())};
  const auto Spawn = [&](const char* inRole) {
    std::vector<std::string> theEnvironment = theCommon;
    theEnvironment.push_back(std::string("ORVANE_LOBBY_ROLE=") + inRole);
    return KDSpawnTestPeer("KDLobbyTwoMachinesPeer.Run", theEnvironment);
  };
  const pid_t theHost = Spawn("host");
  ASSERT_GT(theHost, 0);
  const bool theReady = KDWaitFor([&] { return std::filesystem::exists(theDirectory / "host-ready"); });
  const pid_t theJoiner = theReady ? Spawn("joiner") : -1;
  const int theJoinerExit = theJoiner > 0 ? KDReapTestPeer(theJoiner) : -1;
  const int theHostExit = KDReapTestPeer(theHost);
  EXPECT_TRUE(theReady);
  EXPECT_EQ(theJoinerExit, 0);
  EXPECT_EQ(theHostExit, 0);
  LobbyPeerResult theHostSaw = ReadLobbyPeerResult(theDirectory / "host-result");
  LobbyPeerResult theJoinerSaw = ReadLobbyPeerResult(theDirectory / "joiner-result");
  std::filesystem::remove_all(theDirectory);
  EXPECT_EQ(theHostSaw["lobby"], "1") << "the host's lobby opened as the host's";
  EXPECT_EQ(theJoinerSaw["lobby"], "0");
  EXPECT_EQ(theHostSaw["joinercolour"], theJoinerSaw["colour"]) << "the joiner's colour reached the host";
  EXPECT_EQ(theHostSaw["joinerrow"], "00") << "the host shows the joiner's colour and team, and cannot change them";
  for (LobbyPeerResult* theSaw : {&theHostSaw, &theJoinerSaw}) {
    EXPECT_EQ((*theSaw)["countdown"], "54321");
    // Team 1 in the left column, team 2 in the right, and no one else.
    EXPECT_EQ((*theSaw)["bar36"], "alpha");
    EXPECT_EQ((*theSaw)["bar40"], "bravo");
    EXPECT_EQ(theSaw->count("bar37") + theSaw->count("bar41"), 0u);
    EXPECT_EQ((*theSaw)["peerprogress"], "40") << "the other machine's percent on its own bar";
  }
  EXPECT_EQ(theHostSaw["seed"], theJoinerSaw["seed"]);
  EXPECT_NE(theHostSaw["seed"], "");
  EXPECT_EQ(theHostSaw["ownbar"], "0");
  EXPECT_EQ(theJoinerSaw["ownbar"], "4");
}

}  // namespace
