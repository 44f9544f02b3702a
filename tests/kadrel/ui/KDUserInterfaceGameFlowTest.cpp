// Entering and leaving games on the interface thread: the loading screen
// from each place, the key wait, the end of a game towards each form, the
// order of the teardown's steps, and what the communications object tells
// the interface.
#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEInitialize.h"
#include "engine/u/URegistry.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDGameFlowServices.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDPostGameState.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUIESSEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDChatLog.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "tests/kadrel/core/KDCampaignFixture.h"
#include "tests/kadrel/network/KDNetworkTestSupport.h"

namespace {

constexpr const char* kFlowForms = R"(<forms>
  <form id="11" name="Game"><control type="label" id="1" rect="0 0 10 10"/></form>
  <form id="12" name="Main"/>
  <form id="13" name="Single player"/>
  <form id="19" name="Scenario information"/>
  <form id="23" name="Loading">
    <control type="statusbar" id="2" rect="0 0 100 10"/>
    <control type="label" id="3" rect="0 20 100 10"/>
  </form>
  <form id="25" name="Summary"/>
  <form id="26" name="Lobby"><control type="label" id="8" rect="0 0 400 300"/></form>
  <form id="30" name="Games"/>
  <form id="62" name="Room"/>
</forms>)";

/// What the transitions did, in order, from every recording seam (the
/// graphics thread records its part from its own thread).
std::mutex sStepsLock;
std::vector<std::string> sSteps;
void Record(const char* inStep) {
  std::lock_guard theGuard(sStepsLock);
  sSteps.push_back(inStep);
}
std::vector<std::string> Steps() {
  std::lock_guard theGuard(sStepsLock);
  return sSteps;
}
/// The position of inStep among the steps (the size when missing).
size_t At(const std::vector<std::string>& inSteps, const char* inStep) {
  return static_cast<size_t>(std::find(inSteps.begin(), inSteps.end(), inStep) - inSteps.begin());
}

/// The one-machine host a new game starts on: records its start and the
/// start-loading message handed to it, in the order of the other steps.
class KDFlowLocalHost : public KDLocalHost {
 public:
  bool Start(const UWideString&, bool inLoading) override {
    Record(inLoading ? "host for loading" : "host for the lobby");
    return mStarts;
  }
  void Send(NEMessage* inMessage) override {
    if (auto* theStart = dynamic_cast<KDMStartLoading*>(inMessage)) {
      Record("start loading");
      mSeeds.push_back(theStart->mSeed);
    }
  }
  bool mStarts = true;
  std::vector<uint32_t> mSeeds;
};

class KDGameFlowTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    for (uint32_t theID = 7150; theID <= 7165; ++theID) mStrings.SetString(theID, UWideString("S" + std::to_string(theID)));
    for (uint32_t theID : {10077u, 10078u, 30519u}) mStrings.SetString(theID, UWideString("S" + std::to_string(theID)));
    gResource = &mStrings;
    {
      std::lock_guard theGuard(sStepsLock);
      sSteps.clear();
    }
    mGameForm = std::make_unique<KDRecordingGameForm>(Form(11));
    gGameFormOperations = mGameForm.get();
    KDGetScreenHooks().mGameFlow = [this](uint32_t inID, uintptr_t inA, uintptr_t inB) {
      mFlowMessages.push_back(inID);
      mInterface->HandleGameFlow(inID, inA, inB);
    };
    KDGameFlowServices& theServices = KDGetGameFlowServices();
    theServices.mStopSimulation = [] { Record("stop simulation"); };
    theServices.mWaitForPreloading = [] {
      Record(gWorld.GetLock()->IsWriteLockedByCurrentThread() ? "preload wait locked" : "preload wait");
    };
    theServices.mClearGame = [] {
      Record(gWorld.GetLock()->IsWriteLockedByCurrentThread() ? "clear" : "clear unlocked");
    };
    theServices.mReplaceCommunications = [] { Record("replace communications"); };
    theServices.mLoadSetUpGame = [this](uint32_t inSeed, UWideString& outError) {
      Record(gUIManager->IsFormVisible(23u) ? "open game behind loading screen" : "open game");
      mOpenedSeed = inSeed;
      if (mOpenFails) outError = UWideString("the map could not be made");
      return !mOpenFails;
    };
    theServices.mStartSimulation = [] { Record("start simulation"); };
    KDGraphicsSceneHooks theScene;
    theScene.mReleaseScene = [] { Record("release scene"); };
    theScene.mFade = [](uint32_t inMessage, uint32_t) {
      Record(inMessage == kkdgFadeIn ? "fade in" : "fade out");
    };
    KDGraphics::SetSceneHooks(theScene);
    KDGetPostGameState() = KDPostGameState{};
    KDUISCIFormManager::Get()->Reset();
    KDSetLocalHost(&mHost);
  }
  void TearDown() override {
    KDSetLocalHost(nullptr);
    KDGraphics::SetSceneHooks(KDGraphicsSceneHooks{});
    KDResetGameFlowServices();
    KDUISCIFormManager::Get()->Reset();
    KDGetPostGameState() = KDPostGameState{};
    KDGetCampaignFormManager()->mPackageName = UWideString();
    KDGetCampaignFormManager()->mScenarioName = UWideString();
    KDUIManagerFixture::TearDown();
    gResource = nullptr;
  }
  std::string Forms() const override { return kFlowForms; }

  void PushForms(std::initializer_list<uint32_t> inForms) {
    for (uint32_t theID : inForms) gUIManager->Push(Form(theID), true);
  }
  uint32_t Top() const { return gUIManager->GetCurrentForm() != nullptr ? gUIManager->GetCurrentForm()->GetID() : 0; }
  bool Posted(uint32_t inID) const {
    return std::find(mFlowMessages.begin(), mFlowMessages.end(), inID) != mFlowMessages.end();
  }

  UResourceFile mStrings;
  KDFlowLocalHost mHost;
  std::unique_ptr<KDRecordingGameForm> mGameForm;
  std::vector<uint32_t> mFlowMessages;
  uint32_t mOpenedSeed = 0;
  bool mOpenFails = false;
};

struct LoadingCase {
  const char* mName;
  std::vector<uint32_t> mStack;  ///< bottom first
  std::vector<uint32_t> mAfter;  ///< the stack after the loading screen opened
  uint32_t mOpens;               ///< open events run
};

class KDLoadingScreenFrom : public KDGameFlowTest, public ::testing::WithParamInterface<LoadingCase> {};

TEST_P(KDLoadingScreenFrom, ShowsTheLoadingScreenInItsPlace) {
  for (uint32_t theID : GetParam().mStack) gUIManager->Push(Form(theID), true);
  const uint32_t theOpens = KDUIESSEOpen::GetOpenCount();
  mInterface->PostOpenLoadingScreen();
  Settle();
  std::vector<uint32_t> theStack;
  while (gUIManager->GetCurrentForm() != nullptr) {
    theStack.insert(theStack.begin(), Top());
    gUIManager->Pop(false);
  }
  EXPECT_EQ(theStack, GetParam().mAfter);
  EXPECT_EQ(KDUIESSEOpen::GetOpenCount() - theOpens, GetParam().mOpens);
  EXPECT_TRUE(gWorld.mGameInProgress);
  EXPECT_FALSE(gGraphicsThread->GetDrawingStopped());
}

INSTANTIATE_TEST_SUITE_P(
    Places, KDLoadingScreenFrom,
    ::testing::Values(LoadingCase{"Lobby", {12, 26}, {12, 23}, 1},
                      LoadingCase{"ScenarioInformation", {12, 19}, {12, 23}, 1},
                      LoadingCase{"SinglePlayer", {12, 13}, {12, 23}, 1},
                      LoadingCase{"LoadingScreenItself", {12, 23}, {12, 23}, 1},
                      LoadingCase{"Elsewhere", {12}, {12, 23}, 1}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDGameFlowTest, TheKeyWaitEndsOnAKeyAndAsksForTheGameFormOnce) {
  KDUISCIFormManager::Get()->SetWaitForKey(true);
  PushForms({12, 23});
  gWorld.mGameInProgress = true;
  mInterface->DispatchMessage(kkduiWaitForKeyBeforeMainScreen, 0, 0);
  UIForm* theLoading = Form(23);
  EXPECT_EQ(Top(), 23u);
  EXPECT_EQ(theLoading->GetControl<UIStatusBar>(2)->GetValue(), 100);
  EXPECT_EQ(theLoading->GetControl<UITextLabel>(3)->GetText(), KDGetString(30519).ToUTF8());
  // A second key finds no binding left: the event took all four off.
  EXPECT_TRUE(theLoading->KeyReleased('A', 0));
  EXPECT_FALSE(theLoading->KeyReleased('B', 0));
  theLoading->MouseUp(UIPoint{700, 500}, 1);
  Settle();
  EXPECT_EQ(std::count(mFlowMessages.begin(), mFlowMessages.end(), kkduiShowLoadedMainScreen), 1);
  EXPECT_EQ(Top(), 11u);
}

TEST_F(KDGameFlowTest, WithoutAKeyWaitTheGameFormComesAtOnce) {
  PushForms({12, 23});
  gWorld.mGameInProgress = true;
  mInterface->DispatchMessage(kkduiWaitForKeyBeforeMainScreen, 0, 0);
  EXPECT_EQ(Top(), 11u);
  EXPECT_FALSE(Form(23)->KeyReleased('A', 0));
}

TEST_F(KDGameFlowTest, EndingAGameFadesReleasesWaitsThenClearsAndDrawsAgainLast) {
  PushForms({12, 11});
  gWorld.mGameInProgress = true;
  KDCommunications* theOld = gCommunications;
  KDCommunications theLocal;
  gCommunications = &theLocal;
  mInterface->PostEndSessionToForm(30);
  Settle();
  gCommunications = theOld;
  const std::vector<std::string> theSteps = Steps();
  ASSERT_EQ(theSteps.size(), 7u) << ::testing::PrintToString(theSteps);
  // The simulation stops before the communications object goes; the
  // graphics thread has faded and let the scene go before the pre-loader is
  // waited for, outside the world lock, and the world is cleared inside it.
  EXPECT_LT(At(theSteps, "stop simulation"), At(theSteps, "replace communications"));
  EXPECT_LT(At(theSteps, "fade out"), At(theSteps, "fade in"));
  EXPECT_LT(At(theSteps, "fade in"), At(theSteps, "release scene"));
  EXPECT_LT(At(theSteps, "release scene"), At(theSteps, "preload wait"));
  EXPECT_LT(At(theSteps, "replace communications"), At(theSteps, "preload wait"));
  EXPECT_EQ(At(theSteps, "preload wait") + 1, At(theSteps, "clear"));
  EXPECT_FALSE(gWorld.mGameInProgress);
  EXPECT_FALSE(gGraphicsThread->GetDrawingStopped());
  EXPECT_EQ(Top(), 30u);
}

struct EndCase {
  const char* mName;
  uint32_t mForm;
  bool mShowSummary;
  uint32_t mRecords;
  std::vector<uint32_t> mAfter;
};

class KDEndGameTowards : public KDGameFlowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(KDEndGameTowards, ShowsTheRightForm) {
  KDGetPostGameState() = KDPostGameState{GetParam().mShowSummary, GetParam().mRecords};
  PushForms({12, 26, 11});
  mInterface->PostEndSessionToForm(GetParam().mForm);
  Settle();
  std::vector<uint32_t> theStack;
  while (gUIManager->GetCurrentForm() != nullptr) {
    theStack.insert(theStack.begin(), Top());
    gUIManager->Pop(false);
  }
  EXPECT_EQ(theStack, GetParam().mAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, KDEndGameTowards,
    ::testing::Values(EndCase{"SummaryWithOneRecordPops", 25, true, 1, {12, 26}},
                      EndCase{"SummaryWithNothingToShowPops", 25, false, 3, {12, 26}},
                      EndCase{"SummaryWithRecordsShows", 25, true, 2, {12, 26, 25}},
                      EndCase{"ScenarioInformationBehindBlack", 19, true, 0, {12, 26, 23}},
                      EndCase{"AnotherForm", 30, true, 0, {12, 26, 30}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDGameFlowTest, ALostScenarioAsksToPlayAgainAndAcceptingHostsAnew) {
  PushForms({12, 11});
  mInterface->PostScenarioFinished(0, true);
  Settle();
  auto* theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theQuestion, nullptr);
  EXPECT_EQ(theQuestion->GetMessage(), KDGetString(10078).ToUTF8());
  Click(theQuestion->GetOK());
  Settle();
  EXPECT_TRUE(Posted(kkduiHostNewSession));
}

struct RestartCase {
  const char* mName;
  bool mHostStarts;
  std::vector<uint32_t> mAfter;  ///< the stack once the restart is done
};

class KDRestartGame : public KDGameFlowTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(KDRestartGame, EndsTheGameThenHostsItAgainWithItsSeed) {
  mHost.mStarts = GetParam().mHostStarts;
  PushForms({12, 11, 30});
  gWorld.mGameInProgress = true;
  mInterface->SetRandomSeed(4711);
  KDCommunications* theOld = gCommunications;
  KDCommunications theLocal;
  gCommunications = &theLocal;
  mInterface->PostHostNewSession();
  Settle();
  gCommunications = theOld;
  const std::vector<std::string> theSteps = Steps();
  std::vector<uint32_t> theStack;
  while (gUIManager->GetCurrentForm() != nullptr) {
    theStack.insert(theStack.begin(), Top());
    gUIManager->Pop(false);
  }
  EXPECT_EQ(theStack, GetParam().mAfter);
  EXPECT_FALSE(gGraphicsThread->GetDrawingStopped());
  // The old game stops and is cleared before the new host exists; the
  // pre-loader is waited for outside the world lock.
  EXPECT_LT(At(theSteps, "stop simulation"), At(theSteps, "replace communications"));
  EXPECT_LT(At(theSteps, "replace communications"), At(theSteps, "preload wait"));
  EXPECT_EQ(At(theSteps, "preload wait") + 1, At(theSteps, "clear"));
  EXPECT_LT(At(theSteps, "clear"), At(theSteps, "host for loading"));
  if (!GetParam().mHostStarts) {
    EXPECT_EQ(At(theSteps, "start loading"), theSteps.size()) << "nothing to send the start to";
    EXPECT_FALSE(gWorld.mGameInProgress);
    return;
  }
  EXPECT_LT(At(theSteps, "host for loading"), At(theSteps, "start loading"));
  EXPECT_EQ(mHost.mSeeds, std::vector<uint32_t>{4711u}) << "the game played again is the one played";
  EXPECT_TRUE(gWorld.mGameInProgress);
}

INSTANTIATE_TEST_SUITE_P(Hosts, KDRestartGame,
                         ::testing::Values(RestartCase{"LoadingScreenInTheGamesPlace", true, {12, 23}},
                                           RestartCase{"NoHostBackToTheMenus", false, {12}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDGameFlowTest, AGamePlayedAgainOnARealHostKeepsItsSlotsAndSeed) {
  // The machine's own one-machine host, as the running program has it.
  KDSetLocalHost(nullptr);
  KDGameOptions& theSetup = KDGetWorldSetupOptions();
  gWorld.mSetupOptions = &theSetup;
  const UWideString theOldName = gPreferences.GetData().mPlayerName;
  gPreferences.GetData().mPlayerName = UWideString("Ana");
  {
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.ResetToDefaults();
    theSetup.mPlayerSlots[0].mState = kkdssHuman;
    theSetup.mPlayerSlots[0].mName = UWideString("Ana");
    theSetup.mPlayerSlots[1].mState = 0;
    theSetup.mPlayerSlots[1].mName = UWideString("Rival");
    theSetup.mPlayerSlots[1].mTeam = 2;
  }
  PushForms({12, 11});
  gWorld.mGameInProgress = true;
  mInterface->SetRandomSeed(4711);
  KDCommunications* const theOld = gCommunications;
  gCommunications = new KDCommunications();
  mInterface->PostHostNewSession();
  // The host tells this machine to load; the set-up game opens behind the
  // loading screen.
  RunUntil([this] { return mOpenedSeed != 0; }, std::chrono::milliseconds(2));
  EXPECT_EQ(mOpenedSeed, 4711u);
  EXPECT_NE(dynamic_cast<KDServer*>(gCommunications), nullptr);
  // The host's begin comes back over its own thread.
  EXPECT_TRUE(RunUntil([this] { return Top() == 11u; }, std::chrono::milliseconds(2)))
      << "the host took the game to its main screen, not " << Top();
  {
    TSReadLockGuard theGuard(*theSetup.GetLock());
    const KDPlayerSlotOptions& theRival = theSetup.mPlayerSlots[1];
    EXPECT_EQ(theRival.mName.ToUTF8(), "Rival") << "the computer player of the game is in it again";
    EXPECT_EQ(theRival.mTeam, 2);
    EXPECT_EQ(theSetup.mPlayerSlots[0].mState, kkdssHuman);
  }
  KDEndNetworkGame();
  delete gCommunications;
  gCommunications = theOld;
  gPreferences.GetData().mPlayerName = theOldName;
  gWorld.mSetupOptions = nullptr;
  {
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.ResetToDefaults();
  }
}

TEST_F(KDGameFlowTest, AnEditorsGameLoadsBehindAPushedLoadingScreenOutsideTheGame) {
  PushForms({12});
  gWorld.mGameInProgress = true;
  const uint32_t theOpens = KDUIESSEOpen::GetOpenCount();
  KDCommunications* theOld = gCommunications;
  KDCommunications theLocal;
  gCommunications = &theLocal;
  mInterface->HandleGameFlow(kkduiOpenLoadingScreenInGame, 0, 0);
  mInterface->HandleGameFlow(kkduiOpenLoadingScreenInGame, 0, 0);
  Settle();
  gCommunications = theOld;
  EXPECT_EQ(Top(), 23u);
  gUIManager->Pop(false);
  EXPECT_EQ(Top(), 12u) << "pushed once, over what was there";
  EXPECT_EQ(KDUIESSEOpen::GetOpenCount() - theOpens, 1u);
  EXPECT_FALSE(gWorld.mGameInProgress) << "the editor's game is no game";
  EXPECT_EQ(Steps(), (std::vector<std::string>{"open game behind loading screen", "open game behind loading screen"}));
  EXPECT_FALSE(gGraphicsThread->GetDrawingStopped());
}

TEST_F(KDGameFlowTest, AWonScenarioOutsideACampaignOffersNothing) {
  PushForms({12, 11});
  mInterface->PostScenarioFinished(1, true);
  Settle();
  EXPECT_EQ(Top(), 11u);
}

struct ContinuationCase {
  const char* mName;
  const char* mPlayed;     ///< the file just won, as the set-up options name it
  bool mNextFileThere;     ///< the next scenario's file under its packed name
  bool mAsks;              ///< 10077 is asked
  bool mLoads;             ///< the next scenario's information screen comes
  const char* mGameTitle;  ///< a saved game's options: the campaign "Saga" and this scenario; null: none
};

/// A campaign package "Saga" of three scenarios under a start-up folder of
/// its own, with the scenario files the continuation opens.
class KDCampaignContinuation : public KDGameFlowTest, public ::testing::WithParamInterface<ContinuationCase> {
 public:
  void SetUp() override {
    KDGameFlowTest::SetUp();
    mOldStartup = gStartupDirectory;
    std::string theName = "orvane_continuation_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (char& theCharacter : theName) {
      if (theCharacter == '/') theCharacter = '_';
    }
    mFolder = std::filesystem::temp_directory_path() / theName;
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "data" / "Campaigns");
    std::filesystem::create_directories(mFolder / "data" / "Scenarios");
    gStartupDirectory = mFolder.string() + "/";
    KDSetDataSearchPath();
    WritePackage();
    gWorld.mSetupOptions = &KDGetWorldSetupOptions();
    KDGetCampaignFormManager()->mPackageName = UWideString("Saga");
  }
  void TearDown() override {
    gWorld.mSetupOptions = nullptr;
    for (KDGameOptions* theOptions : {&KDGetWorldSetupOptions(), &KDGetWorldGameOptions()}) {
      TSWriteLockGuard theGuard(*theOptions->GetLock());
      theOptions->ResetToDefaults();
    }
    KDGetCampaignFormManager()->mPackageName = UWideString();
    KDUISCIFormManager::Get()->Reset();
    KDReleaseDataPath();
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
    KDGameFlowTest::TearDown();
  }
  void WritePackage() {
    KDWriteCampaignPackage("Saga", KDCampaignRequiredTags(),
                           KDCampaignListBytes({"intro.scn", "Intro", "ford.scn", "The Ford", "siege.scn", "Siege"}));
  }
  void WriteScenario(const std::string& inFile) {
    KDPSaveGameHeader theHeader;
    theHeader.mMajorVersion = 2;
    theHeader.mMinorVersion = 25;
    FSMemoryFile theBytes;
    ASSERT_EQ(theHeader.Persist(2, 25, theBytes), keseOK);
    FSFileSpec theFile("", (mFolder / "data" / "Scenarios").string() + "/", inFile);
    ASSERT_EQ(theBytes.Save(theFile), keseOK);
  }

  std::filesystem::path mFolder;
  std::string mOldStartup;
};

TEST_P(KDCampaignContinuation, AWonScenarioLeadsToTheNextOneOnly) {
  const ContinuationCase& theCase = GetParam();
  if (theCase.mNextFileThere) WriteScenario("kdn1ve1s_ford.scn");
  {
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.ResetToDefaults();
    theOptions.mGameKind = kkdgkScenario;
    theOptions.SetMapType(UWideString(theCase.mPlayed));
  }
  if (theCase.mGameTitle != nullptr) {
    // A saved campaign game loaded: the campaign screen chose nothing, the
    // game's own options name the campaign and the scenario.
    KDGetCampaignFormManager()->mPackageName = UWideString();
    KDGameOptions& theOptions = KDGetWorldGameOptions();
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.mText1 = UWideString("Saga");
    theOptions.mText1Valid = 1;
    theOptions.mText2 = UWideString(theCase.mGameTitle);
  }
  PushForms({12, 11});
  gWorld.mGameInProgress = true;
  mInterface->PostScenarioFinished(1, true);
  Settle();
  auto* const theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_EQ(theQuestion != nullptr, theCase.mAsks);
  if (theQuestion != nullptr) {
    EXPECT_EQ(theQuestion->GetMessage(), KDGetString(10077).ToUTF8());
    Click(theQuestion->GetOK());
    Settle();
  }
  EXPECT_EQ(Posted(kkduiEndSessionToForm), theCase.mLoads);
  if (theCase.mLoads) {
    EXPECT_EQ(Top(), 23u) << "the next scenario's information waits behind the black loading screen";
    EXPECT_EQ(KDGetCampaignFormManager()->mScenarioName.ToUTF8(), "The Ford");
    EXPECT_EQ(KDGetCampaignFormManager()->mPackageName.ToUTF8(), "Saga");
    // The information screen's Start plays the next scenario as a campaign's.
    const KDUISCIFormManager* const theInformation = KDUISCIFormManager::Get();
    ASSERT_NE(theInformation->GetScenarioFile(), nullptr);
    const std::string& theStarted = theInformation->GetScenarioFile()->GetFileName();
    EXPECT_EQ(theStarted.substr(theStarted.find_last_of("/\\") + 1), "kdn1ve1s_ford.scn");
    EXPECT_EQ(theInformation->mCampaign, 1);
    EXPECT_EQ(theInformation->mInGame, 0);
    EXPECT_FALSE(gWorld.mGameInProgress);
  } else {
    EXPECT_EQ(Top(), 11u) << "the player stays where the game ended";
    EXPECT_TRUE(gWorld.mGameInProgress);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, KDCampaignContinuation,
    ::testing::Values(ContinuationCase{"FirstWonLoadsTheSecond", "intro.scn", true, true, true, nullptr},
                      ContinuationCase{"PackedFirstWonLoadsTheSecond", "kdn1ve1s_intro.scn", true, true, true, nullptr},
                      ContinuationCase{"LastWonOffersNothing", "kdn1ve1s_siege.scn", true, false, false, nullptr},
                      ContinuationCase{"NextFileMissingGoesNowhere", "kdn1ve1s_intro.scn", false, true, false, nullptr},
                      ContinuationCase{"SavedGameOfTheFirstLoadsTheSecond", "Saved 1.kds", true, true, true, "Intro"},
                      ContinuationCase{"SavedGameOfTheLastOffersNothing", "Saved 2.kds", true, false, false, "Siege"}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDGameFlowTest, ACampaignScenarioNamedOutsideItsFolderGoesNowhere) {
  PushForms({12, 11});
  for (const char* theName : {"..\\Saved Games\\x", "a/b", "C:x", "\\root"}) {
    KDGetCampaignFormManager()->mPackageName = UWideString("Learning");
    mInterface->LoadCampaignScenario(UWideString(theName));
    KDGetCampaignFormManager()->mPackageName = UWideString(theName);
    mInterface->LoadCampaignScenario(UWideString("First"));
  }
  Settle();
  EXPECT_FALSE(Posted(kkduiEndSessionToForm));
  EXPECT_EQ(Top(), 11u);
}

TEST(KDBareFileName, KeepsANameInItsFolder) {
  const std::pair<const char*, bool> kCases[] = {
      {"First Steps", true}, {"a.b", true},  {"", false},   {".", false},   {"..", false},
      {"..\\x", false},      {"a\\b", false}, {"a/b", false}, {"C:x", false}, {"x..y", false}};
  for (const auto& [theName, theBare] : kCases) EXPECT_EQ(KDIsBareFileName(UWideString(theName)), theBare) << theName;
}

TEST_F(KDGameFlowTest, AnUnreadableSavedGameIsShownAndTheGameRunsOn) {
  PushForms({12, 11});
  gWorld.mGameInProgress = true;
  const std::filesystem::path thePath = std::filesystem::temp_directory_path() / "orvane_flow_bad.kds";
  {
    std::ofstream theFile(thePath, std::ios::binary);
    theFile << "not a saved game at all";
  }
  FSFileSpec theSpec("", thePath.parent_path().string(), thePath.filename().string());
  FSFileSpec theCheckCopy(theSpec);
  UWideString theExpected;
  ASSERT_FALSE(KDCheckSaveGameFile(theCheckCopy, theExpected));
  ASSERT_FALSE(theExpected.IsEmpty());
  mInterface->PostLoadGameFile(theSpec);
  Settle();
  std::filesystem::remove(thePath);
  auto* theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theBox, nullptr);
  EXPECT_EQ(theBox->GetMessage(), theExpected.ToUTF8());
  EXPECT_TRUE(Steps().empty());
  EXPECT_TRUE(gWorld.mGameInProgress);
  gUIManager->Pop(true);
  Settle();
  EXPECT_EQ(Top(), 11u);
}

TEST_F(KDGameFlowTest, ARasterizerChangeTakesTheListedOneAndKeepsItsName) {
  const std::filesystem::path theFolder = std::filesystem::temp_directory_path() / "orvane_flow_registry";
  ASSERT_EQ(URegistry::SetFolders((theFolder / "user").string(), (theFolder / "machine").string()), keseOK);
  const KDPreferenceData theSaved = gPreferences.GetData();
  setenv("ORVANE_HEADLESS", "1", 1);
  GEShutdown();
  GEHeadlessFaults theShape;
  theShape.mTwoRasterizers = true;
  GESetHeadlessFaults(theShape);
  ASSERT_EQ(GEInitialize("", nullptr), keseOK);
  ASSERT_EQ(GEGetRasterizerCount(), 2u);
  // Neither a rasterizer nor a screen the engine does not list changes anything.
  mInterface->PostChangeRasterizer(2, 0);
  mInterface->PostChangeRasterizer(1, 3);
  Settle();
  EXPECT_EQ(gRasterizer, &mRasterizer);
  mInterface->PostChangeRasterizer(1, 0);
  Settle();
  EXPECT_EQ(gRasterizer, GEGetRasterizer(1));
  EXPECT_EQ(gUIManager->GetRasterizer(), GEGetRasterizer(1));
  EXPECT_EQ(gPreferences.GetData().mRasterizerName.ToUTF8(), "Headless 2");
  EXPECT_EQ(gPreferences.GetData().mScreenID, 0);
  EXPECT_FALSE(gGraphicsThread->GetDrawingStopped());
  // Back to the fixture's rasterizer before the engine's go.
  gRasterizer = &mRasterizer;
  gUIManager->SetRasterizer(&mRasterizer);
  gGraphicsThread->PostSetRasterizer(&mRasterizer, 0);
  gGraphicsThread->WaitForQueue(false);
  GEShutdown();
  GESetHeadlessFaults(GEHeadlessFaults{});
  gPreferences.GetData() = theSaved;
  URegistry::SetFolders("", "");
  std::filesystem::remove_all(theFolder);
}

TEST_F(KDGameFlowTest, TheMainScreenAnswerGoesToTheHost) {
  PushForms({12, 23});
  gWorld.mGameInProgress = true;
  KDCommunications* theOld = gCommunications;
  struct Recording : KDCommunications {
    void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
      mSent.push_back({dynamic_cast<KDMLoadMainScreenResponse*>(inMessage) != nullptr, inDestination});
    }
    std::vector<std::pair<bool, uint8_t>> mSent;
  } theRecording;
  gCommunications = &theRecording;
  mInterface->PostShowLoadedMainScreen();
  Settle();
  gCommunications = theOld;
  ASSERT_EQ(theRecording.mSent.size(), 1u);
  EXPECT_TRUE(theRecording.mSent[0].first);
  EXPECT_EQ(theRecording.mSent[0].second, 254);
  EXPECT_EQ(Top(), 11u);
}

TEST_F(KDGameFlowTest, TheCommunicationsPostsReachTheScreens) {
  PushForms({12, 26});
  KDCommunications* theOld = gCommunications;
  KDCommunications theLocal;
  gCommunications = &theLocal;
  theLocal.PostToInterface({kkdipChat, 0, 0, UWideString("/r255/g0/b0#Eve"), UWideString("hi /fd there")});
  theLocal.PostToInterface({kkdipLoad, 1, 77});
  Settle();
  gCommunications = theOld;
  // The sender's one leading colour code is kept; everything else is shown
  // literally: the text's codes stay text and change no colour.
  const std::string theShown = Form(26)->GetControl<UITextLabel>(8)->GetText();
  EXPECT_EQ(UIMarkup::StripMarkup(theShown), "Eve\nhi /fd there");
  for (const UIMarkupLine& theLine : UIMarkup::Parse(theShown, UIColour{0.5f, 0.5f, 0.5f, 1.0f})) {
    for (const UIMarkupSpan& theSpan : theLine.mSpans) {
      EXPECT_EQ(theSpan.mColour.mRed, theSpan.mText == "Eve" ? 1.0f : 0.5f) << theSpan.mText;
    }
  }
  EXPECT_EQ(mInterface->GetRandomSeed(), 77u);
  EXPECT_EQ(Top(), 23u);
}

/// Any other notice of the communications shows its string in a box, its
/// places filled in order by the two texts, which are put in literally.
TEST_F(KDGameFlowTest, ACommunicationsNoticeShowsItsStringWithBothTexts) {
  PushForms({12});
  mStrings.SetString(10065, UWideString("The host runs %s; this machine runs %s."));
  KDCommunications* theOld = gCommunications;
  KDCommunications theLocal;
  gCommunications = &theLocal;
  theLocal.PostToInterface({kkdipMessageBox, 10065, 0, UWideString("2.1"), UWideString("%s 2.0")});
  Settle();
  gCommunications = theOld;
  auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theBox, nullptr);
  EXPECT_EQ(theBox->GetMessage(), "The host runs 2.1; this machine runs %s 2.0.");
  Click(theBox->GetOK());
  Settle();
  EXPECT_EQ(Top(), 12u);
}

/// A computer player's offer to resign, posted by the simulation, is asked
/// in a question box with its name in the string; the answer, yes or no,
/// goes to every player as that player's resignation message.
TEST_F(KDGameFlowTest, AResignationOfferIsAskedAndItsAnswerGoesToEveryPlayer) {
  PushForms({12});
  mStrings.SetString(34821, UWideString("%s has lost. Accept its resignation?"));
  const KDCommunicationsLink theSavedLink = KDGetCommunicationsLink();
  std::vector<std::pair<uint32_t, bool>> theSent;
  KDGetCommunicationsLink().mSendToAll = [&theSent](KDMessage* inMessage) {
    if (const auto* theAnswer = dynamic_cast<KDMCPResignation*>(inMessage); theAnswer != nullptr)
      theSent.emplace_back(theAnswer->mPlayerIndex, theAnswer->mResign);
    inMessage->Dereference();
  };
  for (const bool theAccept : {true, false}) {
    theSent.clear();
    KDCommunications* theOld = gCommunications;
    KDCommunications theLocal;
    gCommunications = &theLocal;
    theLocal.PostToInterface({kkdipResignationOffer, 34821, 3, UWideString("Dora %s")});
    Settle();
    gCommunications = theOld;
    auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    ASSERT_NE(theBox, nullptr);
    EXPECT_EQ(theBox->GetMessage(), "Dora %s has lost. Accept its resignation?");
    if (theAccept) {
      Click(theBox->GetOK());
    } else {
      Click(theBox->GetNo());
    }
    Settle();
    ASSERT_EQ(theSent.size(), 1u) << theAccept;
    EXPECT_EQ(theSent[0], std::make_pair(3u, theAccept));
    EXPECT_EQ(Top(), 12u);
  }
  KDGetCommunicationsLink() = theSavedLink;
}

/// What a turn's messages post for the screen reaches the game screen and
/// the chat log: a player's chat line in its sender's colour with the
/// sender's name, and a notice in white with its texts in the string's
/// places, put in literally.
TEST_F(KDGameFlowTest, TheTurnsChatLinesAndNoticesReachTheGameScreenAndTheChatLog) {
  PushForms({12, 11});
  const bool theWasInProgress = gWorld.mGameInProgress;
  const uint32_t theCount = gWorld.mNumberOfPlayers;
  RTSPlayer* const theSaved = gWorld.mPlayers[2];
  gWorld.mGameInProgress = true;
  KDHumanPlayer theWarden(UWideString("Warden"), 2);
  theWarden.mColor = GEColor{0.25f, 0.5f, 0.75f, 1.0f};
  gWorld.mPlayers[2] = &theWarden;
  gWorld.mNumberOfPlayers = 3;
  mStrings.SetString(6506, UWideString("You gave %s units to %s."));
  KDChatLog::Get().Clear();
  KDCommunications* theOld = gCommunications;
  KDCommunications theLocal;
  gCommunications = &theLocal;
  theLocal.PostToInterface({kkdipGameMessage, 0, 2, UWideString("tithe paid"), UWideString("Warden")});
  theLocal.PostToInterface({kkdipGameMessage, 6506, -1, UWideString("3"), UWideString("%s/bBea")});
  Settle();
  gCommunications = theOld;
  gWorld.mPlayers[2] = theSaved;
  gWorld.mNumberOfPlayers = theCount;
  gWorld.mGameInProgress = theWasInProgress;
  EXPECT_EQ(mGameForm->mMessages, (std::vector<UWideString>{UWideString("tithe paid"), UWideString("You gave 3 units to %s/bBea.")}));
  const auto theLog = KDChatLog::Get().GetEntries();
  KDChatLog::Get().Clear();
  ASSERT_EQ(theLog.size(), 2u);
  EXPECT_EQ(theLog[0].mSender, UWideString("Warden"));
  EXPECT_EQ(theLog[0].mExtraText, UWideString("tithe paid"));
  EXPECT_EQ(theLog[0].mRed, 0.25f);
  EXPECT_EQ(theLog[0].mBlue, 0.75f);
  EXPECT_TRUE(theLog[1].mSender.IsEmpty());
  EXPECT_EQ(theLog[1].mGreen, 1.0f);
  EXPECT_EQ(theLog[1].mDisplayTime, 3000u);
}

TEST_F(KDGameFlowTest, AJoinerWaitingForItsSilentHostShowsTheSecondsInTheChatArea) {
  PushForms({12, 11});
  mStrings.SetString(kkdsWaitingForHost, UWideString("Waiting for the host"));
  mStrings.SetString(30379, UWideString("seconds"));
  const bool theWasInProgress = gWorld.mGameInProgress;
  gWorld.mGameInProgress = true;
  KDCommunications* theOld = gCommunications;
  {
    KDClient theJoiner;
    gCommunications = &theJoiner;
    theJoiner.ReportHostWait(3400);
    // A machine whose game ended waits for no one.
    theJoiner.mEnded = true;
    theJoiner.ReportHostWait(8400);
    Settle();
    gCommunications = theOld;
  }
  gWorld.mGameInProgress = theWasInProgress;
  EXPECT_EQ(mGameForm->mMessages, std::vector<UWideString>{UWideString("Waiting for the host  (3 seconds)")});
}

/// The host's start reaches this machine: the loading screen shows, the
/// set-up game opens behind it with the synchronized seed, and only an
/// opened game is reported to the host; a failure is shown instead.
class KDSetUpGameLoads : public KDGameFlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KDSetUpGameLoads, OpensBehindTheLoadingScreenAndAnswersOnlyWhenOpen) {
  const bool theFails = GetParam();
  mOpenFails = theFails;
  PushForms({12, 26});
  KDCommunications* theOld = gCommunications;
  struct Recording : KDCommunications {
    void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
      if (auto* theAnswer = dynamic_cast<KDMStartLoadingResponse*>(inMessage)) {
        mAnswers.push_back({theAnswer->mResponderID, inDestination});
      }
    }
    std::vector<std::pair<uint8_t, uint8_t>> mAnswers;
  } theRecording;
  gCommunications = &theRecording;
  theRecording.PostToInterface({kkdipLoad, 1, 4242});
  Settle();
  gCommunications = theOld;
  EXPECT_EQ(Steps(), std::vector<std::string>{"open game behind loading screen"});
  EXPECT_EQ(mOpenedSeed, 4242u);
  if (theFails) {
    EXPECT_TRUE(theRecording.mAnswers.empty());
    auto* theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    ASSERT_NE(theBox, nullptr);
    EXPECT_EQ(theBox->GetMessage(), "the map could not be made");
    // The box is closed as a person would, which frees it.
    gUIManager->Pop(true);
    Settle();
    EXPECT_EQ(Top(), 23u);
  } else {
    ASSERT_EQ(theRecording.mAnswers.size(), 1u);
    EXPECT_EQ(theRecording.mAnswers[0].first, theRecording.GetLocalPlayerID());
    EXPECT_EQ(theRecording.mAnswers[0].second, 254);
    EXPECT_EQ(Top(), 23u);
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, KDSetUpGameLoads, ::testing::Bool(),
                         [](const auto& inInfo) { return inInfo.param ? "OpenFails" : "Opens"; });

TEST_F(KDGameFlowTest, TheGameBeginsWhenTheHostSaysSo) {
  KDCommunications* theOld = gCommunications;
  KDCommunications theLocal;
  gCommunications = &theLocal;
  // A pause a player left in the last game does not hold the new one.
  KDGetPauseTally().mPaused = true;
  Settle();
  EXPECT_TRUE(Steps().empty());
  theLocal.PostToInterface({kkdipBegin});
  Settle();
  gCommunications = theOld;
  EXPECT_EQ(Steps(), std::vector<std::string>{"start simulation"});
  EXPECT_FALSE(KDGetPauseTally().mPaused);
  ASSERT_TRUE(KDGetCommunicationsLink().mGameAlreadyPaused);
  EXPECT_FALSE(KDGetCommunicationsLink().mGameAlreadyPaused());
}

/// A scenario's game is held for its briefing from before its first tick;
/// one with nothing to brief goes on at once, and a game of another kind
/// the host held at its begin goes on.
TEST_F(KDGameFlowTest, AScenarioIsHeldForItsBriefingBeforeTheSimulationStarts) {
  struct Case {
    int32_t mKind;
    bool mHeldAtStart;
  };
  KDCommunications* const theOld = gCommunications;
  const auto theOldKind = KDGetWorldSetupOptions().mGameKind;
  for (const Case& theCase : {Case{kkdgkScenario, true}, Case{kkdgkCampaignScenario, true}, Case{kkdgkRandomMap, false}}) {
    {
      TSWriteLockGuard theGuard(*KDGetWorldSetupOptions().GetLock());
      KDGetWorldSetupOptions().mGameKind = theCase.mKind;
    }
    KDServer theHost(UWideString("Host"), true);
    theHost.SetCurrentCommunicationsTick(1);
    // As the host holds a game it was told opens on a briefing.
    theHost.PauseGame(kNEAddressServer);
    gCommunications = &theHost;
    bool theHeldAtStart = false;
    KDGetGameFlowServices().mStartSimulation = [&] { theHeldAtStart = theHost.IsPaused(); };
    theHost.PostToInterface({kkdipBegin});
    Settle();
    gCommunications = theOld;
    EXPECT_EQ(theHeldAtStart, theCase.mHeldAtStart) << theCase.mKind;
    // No scenario is loaded here, so its briefing has nothing to show.
    EXPECT_FALSE(theHost.IsPaused()) << theCase.mKind;
  }
  TSWriteLockGuard theGuard(*KDGetWorldSetupOptions().GetLock());
  KDGetWorldSetupOptions().mGameKind = theOldKind;
}

/// The scenario editor's world, loaded by its one-machine host while no game
/// is in progress, is not played: the begin starts no simulation and the
/// host stays held. A test game (a game in progress) begins as any game.
TEST_F(KDGameFlowTest, TheEditorsWorldBeginsHeldAndUnplayed) {
  KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
  const KDScenarioEditorHooks theOldHooks = theHooks;
  theHooks.mMakeForm = [](UIManager* inManager) { return new UIForm(inManager, UIFormRecord{}); };
  Manager().CreateScenarioEditorForm();
  theHooks = theOldHooks;
  ASSERT_NE(Manager().GetScenarioEditorForm(), nullptr);
  Manager().SetScenarioEditorActive(true);
  KDCommunications* const theOld = gCommunications;
  for (const bool theTestGame : {false, true}) {
    gWorld.mGameInProgress = theTestGame;
    KDServer theHost(UWideString("KDName"), false);
    theHost.SetCurrentCommunicationsTick(1);
    // As the host holds at the begin it was told to.
    theHost.PauseGame(kNEAddressServer);
    gCommunications = &theHost;
    {
      std::lock_guard theGuard(sStepsLock);
      sSteps.clear();
    }
    theHost.PostToInterface({kkdipBegin});
    Settle();
    gCommunications = theOld;
    EXPECT_EQ(Steps(), theTestGame ? std::vector<std::string>{"start simulation"} : std::vector<std::string>{})
        << theTestGame;
    EXPECT_EQ(theHost.IsPaused(), !theTestGame) << theTestGame;
  }
  gWorld.mGameInProgress = false;
  Manager().SetScenarioEditorActive(false);
  Manager().DestroyScenarioEditorForm();
}

// ------------------------------------------------------ lost connections

/// Two machines in this process over loopback: a host with the set-up lobby
/// and a joining machine seated in slot 1. Each test makes one of them this
/// machine's communications object, the one the interface serves.
class KDLostConnectionTest : public KDGameFlowTest {
 public:
  void SetUp() override {
    KDGameFlowTest::SetUp();
    NEMessage::RegisterKnownMessages();
    KDRegisterMessageFactory();
    gWorld.mSetupOptions = &KDGetWorldSetupOptions();
    {
      TSWriteLockGuard theGuard(*KDSetupOptions()->GetLock());
      KDSetupOptions()->ResetToDefaults();
    }
    mStrings.SetString(kkdsConnectionLost, UWideString("The host is gone"));
    mOld = gCommunications;
    gCommunications = nullptr;
    mServer = KDHostNetworkGame(UWideString("Host"), "pw", 0, ".", true);
    ASSERT_NE(mServer, nullptr);
    ASSERT_TRUE(KDWaitFor([&] { return mServer->mAdmittedSlot == 0; }));
    mJoiner = new KDClient();
    NEMClientConnectionRequest theRequest;
    theRequest.mName = "Joiner";
    theRequest.mVersion = gVersionString.ToUTF8();
    theRequest.mDataChecksum = std::to_string(gBinaryChecksumManager.GetChecksum(false));
    ASSERT_EQ(mJoiner->Connect("127.0.0.1", mServer->GetPort(), theRequest, "pw"), keseOK);
    // Seated once the host's initial data is complete.
    ASSERT_TRUE(KDWaitFor([&] {
      for (const KDInterfacePost& thePost : mJoiner->TakeInterfacePosts()) {
        if (thePost.mID == kkdipInitialDataComplete) return true;
      }
      return false;
    }));
    ASSERT_EQ(mJoiner->GetAdmittedSlot(), 1);
    mServer->TakeInterfacePosts();
  }
  void TearDown() override {
    // A host this machine became in the test goes with the test.
    if (gCommunications != mServer && gCommunications != mJoiner) delete gCommunications;
    gCommunications = mServer;
    delete mJoiner;
    for (size_t i = 0; i < mSavedPlayers.size(); ++i) gWorld.mPlayers[i] = mSavedPlayers[i];
    gWorld.mNumberOfPlayers = mSavedCount;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gWorld.mGameInProgress = false;
    KDEndNetworkGame();
    delete gCommunications;
    gCommunications = mOld;
    gWorld.mNetworkSession = false;
    {
      TSWriteLockGuard theGuard(*KDSetupOptions()->GetLock());
      KDSetupOptions()->ResetToDefaults();
    }
    gWorld.mSetupOptions = nullptr;
    KDGameFlowTest::TearDown();
  }
  int32_t SlotState(uint32_t inSlot) {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    return KDSetupOptions()->mPlayerSlots[inSlot].mState;
  }
  /// Runs the interface's passes until inDone.
  bool PassUntil(const std::function<bool()>& inDone) {
    return KDWaitFor([&] {
      mInterface->RunPass();
      return inDone();
    });
  }
  /// The game's players 1, 2, ...: inPlayers[i] names player i + 1 and
  /// gives its machine's id (0: this joining machine, the local player).
  void SeatPlayers(std::initializer_list<std::pair<const char*, uint8_t>> inPlayers) {
    mSavedCount = gWorld.mNumberOfPlayers;
    mSavedLocal = gWorld.mLocalPlayerIndex;
    for (size_t i = 0; i < mSavedPlayers.size(); ++i) mSavedPlayers[i] = gWorld.mPlayers[i];
    uint32_t theNumber = 1;
    for (const auto& [theName, theID] : inPlayers) {
      mPlayers.push_back(std::make_unique<KDHumanPlayer>(UWideString(theName), theNumber));
      mPlayers.back()->mCommID = theID == 0 ? mJoiner->GetOwnPlayerID() : theID;
      if (theID == 0) gWorld.mLocalPlayerIndex = static_cast<int32_t>(theNumber);
      gWorld.mPlayers[theNumber++] = mPlayers.back().get();
    }
    gWorld.mNumberOfPlayers = theNumber;
    gWorld.mGameInProgress = true;
  }
  /// Returns once the host's network thread did all it was given.
  void WaitForHost() {
    std::atomic<bool> theDone{false};
    mServer->RunOnNetworkThread([&] { theDone = true; });
    ASSERT_TRUE(KDWaitFor([&] { return theDone.load(); }));
  }

  KDCommunications* mOld = nullptr;
  KDServer* mServer = nullptr;
  KDClient* mJoiner = nullptr;
  std::vector<std::unique_ptr<KDHumanPlayer>> mPlayers;
  std::array<RTSPlayer*, 5> mSavedPlayers{};
  uint32_t mSavedCount = 0;
  int32_t mSavedLocal = -1;
};

TEST_F(KDLostConnectionTest, AJoinerLeavingTheSetUpIsRemovedThroughTheHostsInterface) {
  ASSERT_EQ(SlotState(1), kkdssHuman);
  // The joining machine leaves: its notice goes to the host.
  gCommunications = mJoiner;
  KDHandleLostConnection();
  gCommunications = mServer;
  // The host's interface turns the notice into the removal.
  ASSERT_TRUE(PassUntil([&] { return SlotState(1) == kkdssOpen; }));
  EXPECT_TRUE(KDWaitFor([&] { return !mJoiner->IsConnected(); }));
  EXPECT_EQ(mJoiner->GetAdmittedSlot(), 255) << "told it was removed";
  EXPECT_FALSE(mJoiner->WasBootShown()) << "a machine that left is not told it was booted";
  EXPECT_EQ(SlotState(0), kkdssHuman) << "the host keeps its seat";
}

// A joiner's change of its own row reaches the host's set-up; one for
// another player's row is refused there.
TEST_F(KDLostConnectionTest, AJoinersRowChangeReachesTheHostOnlyForItsOwnSlot) {
  const auto Colour = [](uint32_t inSlot) {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    return KDSetupOptions()->mPlayerSlots[inSlot].mValueD;
  };
  const int32_t theHostColour = Colour(0);
  const int32_t theNew = Colour(1) == 6 ? 7 : 6;
  for (const uint32_t theSlot : {0u, 1u}) {
    auto* theChange = new KDMPlayerInformation(2, static_cast<int32_t>(theSlot), theNew, 0);
    mJoiner->SendLocalInput(theChange, 255);
    theChange->Dereference();
  }
  // The host's set-up is the one this process shows (the joiner never
  // writes its own change back from the host).
  EXPECT_TRUE(KDWaitFor([&] { return Colour(1) == theNew; }));
  WaitForHost();
  EXPECT_EQ(Colour(0), theHostColour) << "a joiner changes no other row";
}

TEST_F(KDLostConnectionTest, AJoinersLobbyCancelFreesItsSlotOnTheHost) {
  ASSERT_EQ(SlotState(1), kkdssHuman);
  gCommunications = mJoiner;
  auto* theCancel = new KDUIELECancel();
  theCancel->ProcessEvent(nullptr, 0);
  theCancel->Dereference();
  gCommunications = mServer;
  ASSERT_TRUE(PassUntil([&] { return SlotState(1) == kkdssOpen; }));
  EXPECT_TRUE(KDWaitFor([&] { return !mJoiner->IsConnected(); }));
  EXPECT_EQ(SlotState(0), kkdssHuman) << "the host keeps its seat";
}

// A saved game loaded into the lobby goes to the joined human, not to the
// host's own slot; loading it again starts a fresh transfer in place of
// the first, and the joiner ends with the whole file.
TEST_F(KDLostConnectionTest, ALoadedSavedGameGoesToTheJoinedHumanOnly) {
  const std::filesystem::path theFolder =
      std::filesystem::temp_directory_path() / ("kdlobbyxfer-" + std::to_string(::getpid()));
  std::filesystem::remove_all(theFolder);
  std::filesystem::create_directories(theFolder / "host" / "data" / "Saved Games");
  FSPath* const theOldPath = gDataPath;
  gDataPath = new FSPath("", (theFolder / "host" / "data").string());
  mJoiner->mStartupDirectory = (theFolder / "joiner").string();
  KDPSaveGameHeader theHeader;
  theHeader.mMajorVersion = 2;
  theHeader.mMinorVersion = 25;
  KDGameOptions& theFile = theHeader.mGameOptions;
  theFile.mGameKind = 2;
  theFile.mMapSize = 2;
  theFile.mStartingEpoch = 5;
  theFile.mEndingEpoch = 9;
  theFile.mGameUnitLimit = 500;
  theFile.mGameSpeed = 1;
  for (KDPlayerSlotOptions& theSlot : theFile.mPlayerSlots) theSlot.mState = kkdssClosed;
  {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    for (uint32_t i = 0; i < 2; ++i) {
      theFile.mPlayerSlots[i].mState = kkdssHuman;
      theFile.mPlayerSlots[i].mName = KDSetupOptions()->mPlayerSlots[i].mName;
    }
  }
  theHeader.mPlayerCount = 2;
  theHeader.mSaveTime = 4242;
  const std::filesystem::path thePath = theFolder / "host" / "data" / "Saved Games" / "Game.kds";
  {
    FSFile theOut(thePath.string());
    ASSERT_EQ(theOut.Open(kfsOpenWrite), keseOK);
    ASSERT_EQ(theHeader.Persist(2, 25, theOut), keseOK);
    ASSERT_EQ(theOut.Write(&theHeader.mSaveTime, sizeof(theHeader.mSaveTime)), keseOK);
    theOut.Close();
  }
  const auto Transfer = [&](uint32_t inSlot) {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    return KDSetupOptions()->mPlayerSlots[inSlot].mValueA;
  };
  KDCommunications* const theBefore = gCommunications;
  gCommunications = mServer;
  const std::filesystem::path theReceived = theFolder / "joiner" / "data" / "Saved Games" / "Game.kds";
  const auto Received = [&] {
    return KDWaitFor([&] {
      std::error_code theError;
      return std::filesystem::file_size(theReceived, theError) == std::filesystem::file_size(thePath);
    });
  };
  ASSERT_TRUE(KDLobbyLoadGameFile("Game", "Saved Games\\", ".kds", 2));
  const int32_t theFirst = Transfer(1);
  EXPECT_NE(theFirst, 0);
  EXPECT_EQ(Transfer(0), 0) << "the host sends itself nothing";
  EXPECT_TRUE(Received());
  std::filesystem::remove(theReceived);
  // The host and the joiner share this process's set-up: the joiner's copy
  // of each slot record lands in it too, so the new transfer shows once
  // both have settled.
  ASSERT_TRUE(KDLobbyLoadGameFile("Game", "Saved Games\\", ".kds", 2));
  EXPECT_TRUE(KDWaitFor([&] { return Transfer(1) != 0 && Transfer(1) != theFirst; }));
  EXPECT_TRUE(Received());
  gCommunications = theBefore;
  gDataPath->Dereference();
  gDataPath = theOldPath;
  std::filesystem::remove_all(theFolder);
}

TEST_F(KDLostConnectionTest, AJoinerWhoseNewHostCannotBeFoundIsToldAndTheGameEnds) {
  PushForms({12, 11});
  // Cid's machine takes the game on, but the old host never said where it is.
  SeatPlayers({{"Olga", kNEAddressServer}, {"Cid", 7}, {"Me", 0}});
  gCommunications = mJoiner;
  // The host's start-game message has reached this machine.
  mJoiner->mGameStarted = true;
  delete mServer;
  mServer = nullptr;
  KDUIFError* theNotice = nullptr;
  ASSERT_TRUE(PassUntil([&] {
    theNotice = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theNotice != nullptr;
  }));
  EXPECT_EQ(theNotice->GetMessage(), "The host is gone");
  EXPECT_TRUE(Steps().empty()) << "the game stays until the notice is closed";
  EXPECT_EQ(gCommunications, mJoiner) << "a machine that is not the first takes nothing over";
  // Without its host the machine has nothing left to leave.
  KDHandleLostConnection();
  EXPECT_TRUE(mJoiner->TakeInterfacePosts().empty());
  Click(theNotice->GetOK());
  // The game ends to the post-game summary.
  ASSERT_TRUE(PassUntil([&] { return Top() == kkduiPostGameForm; }));
  const std::vector<std::string> theSteps = Steps();
  EXPECT_LT(At(theSteps, "replace communications"), At(theSteps, "clear"));
  EXPECT_NE(At(theSteps, "clear"), theSteps.size());
}

TEST_F(KDLostConnectionTest, AJoinerLeftAloneByItsHostCarriesTheGameOnAsTheHost) {
  mStrings.SetString(kkdsHostLeft, UWideString("%s left"));
  mStrings.SetString(kkdsNowTheHost, UWideString("You are the host now"));
  PushForms({12, 11});
  // Cid's machine had already left the game.
  SeatPlayers({{"Olga", kNEAddressServer}, {"Me", 0}, {"Cid", RTSPlayer::kNoCommID}});
  gCommunications = mJoiner;
  mJoiner->mGameStarted = true;
  delete mServer;
  mServer = nullptr;
  ASSERT_TRUE(PassUntil([&] { return dynamic_cast<KDServer*>(gCommunications) != nullptr; }));
  mJoiner = nullptr;  // the client went with the old host
  EXPECT_TRUE(gCommunications->IsServer());
  EXPECT_EQ(mPlayers[1]->mCommID, kNEAddressServer) << "this machine's player commands as the host";
  EXPECT_EQ(mPlayers[0]->mCommID, RTSPlayer::kNoCommID) << "the old host is gone";
  // Both lines are said, in this order.
  const auto theLine = [&](const char* inText) {
    const auto theAt = std::find(mGameForm->mMessages.begin(), mGameForm->mMessages.end(), UWideString(inText));
    return static_cast<size_t>(theAt - mGameForm->mMessages.begin());
  };
  ASSERT_TRUE(PassUntil([&] { return theLine("You are the host now") < mGameForm->mMessages.size(); }));
  EXPECT_LT(theLine("Olga left"), theLine("You are the host now"));
  Settle();  // the lines the new host posts after them
  EXPECT_EQ(Top(), 11u) << "the game goes on";
  EXPECT_TRUE(Steps().empty());
}

TEST_F(KDLostConnectionTest, TheFirstJoinerOfALargerGameTakesItOverAndWaitsForTheOthersOnTheGamesPort) {
  mStrings.SetString(kkdsHostLeft, UWideString("%s left"));
  mStrings.SetString(kkdsNowTheHost, UWideString("You are the host now"));
  PushForms({12, 11});
  SeatPlayers({{"Olga", kNEAddressServer}, {"Me", 0}, {"Cid", 7}, {"Dan", 9}});
  const uint8_t theOwnID = mJoiner->GetOwnPlayerID();
  const uint16_t theGamePort = mServer->GetPort();
  gCommunications = mJoiner;
  mJoiner->mGameStarted = true;
  delete mServer;
  mServer = nullptr;
  ASSERT_TRUE(PassUntil([&] { return dynamic_cast<KDServer*>(gCommunications) != nullptr; }));
  mJoiner = nullptr;  // the client went with the old host
  auto* const theHost = static_cast<KDServer*>(gCommunications);
  EXPECT_EQ(theHost->GetPort(), theGamePort) << "the others find it where the old host was";
  EXPECT_EQ(theHost->mAwaitedReconnections, (std::map<uint8_t, uint32_t>{{7, 3}, {9, 4}}));
  EXPECT_EQ(theHost->mMigrationIDs, (std::map<uint32_t, uint8_t>{{1, RTSPlayer::kNoCommID}, {2, kNEAddressServer}, {3, 7}, {4, 9}}));
  // The ids change in the turn stream, on every machine at once.
  EXPECT_EQ(mPlayers[0]->mCommID, kNEAddressServer);
  EXPECT_EQ(mPlayers[1]->mCommID, theOwnID);
  const auto theLine = [&](const char* inText) {
    const auto theAt = std::find(mGameForm->mMessages.begin(), mGameForm->mMessages.end(), UWideString(inText));
    return static_cast<size_t>(theAt - mGameForm->mMessages.begin());
  };
  ASSERT_TRUE(PassUntil([&] { return theLine("You are the host now") < mGameForm->mMessages.size(); }));
  EXPECT_LT(theLine("Olga left"), theLine("You are the host now"));
  // The game's machine that proves the password is admitted under its own
  // id; a stranger and a machine of the game that cannot prove it are
  // refused. The admission comes first: the host waits for the others only
  // so long (wall clock), and a loaded machine makes each knock slow.
  NEMessage::RegisterKnownMessages();
  struct Knock {
    const char* mName;
    uint8_t mID;
    uint32_t mNumber;
    const char* mPassword;
    bool mAdmitted;
  };
  for (const Knock& k : {Knock{"Cid", 7, 3, "pw", true}, Knock{"Stranger", 5, 4, "pw", false},
                         Knock{"WrongSeat", 9, 3, "pw", false}, Knock{"Guess", 9, 4, "guess", false}}) {
    KDClient theMachine;
    NEMClientConnectionRequest theFirst;
    theFirst.mName = "Cid";
    theFirst.mVersion = gVersionString.ToUTF8();
    theFirst.mDataChecksum = std::to_string(gBinaryChecksumManager.GetChecksum(false));
    // Its first connection leaves it the request and password it proves.
    ASSERT_EQ(theMachine.Connect("127.0.0.1", theGamePort, theFirst, k.mPassword), keseOK) << k.mName;
    ASSERT_TRUE(KDWaitFor([&] { return theMachine.GetOwnPlayerID() != 0 || !theMachine.IsConnected(); })) << k.mName;
    NEMClientReconnectionRequest theAgain;
    theAgain.mClientID = k.mID;
    theAgain.mPlayerIndex = k.mNumber;
    std::atomic<int> theResult{-1};
    theMachine.Reconnect("127.0.0.1", theGamePort, theAgain, 5, [&](ESResult inResult) { theResult = inResult; });
    ASSERT_TRUE(KDWaitFor([&] { return theResult.load() == keseOK; })) << k.mName;
    if (k.mAdmitted) {
      EXPECT_TRUE(KDWaitFor([&] { return theHost->mAwaitedReconnections.count(7) == 0; })) << k.mName;
      EXPECT_TRUE(theMachine.IsConnected()) << k.mName;
      EXPECT_EQ(theMachine.GetOwnPlayerID(), k.mID) << "it keeps its id";
    } else {
      EXPECT_TRUE(KDWaitFor([&] { return !theMachine.IsConnected(); })) << k.mName;
      // Dan's seat stays awaited, unless the wait for him ran out already.
      EXPECT_TRUE(theHost->mAwaitedReconnections.count(9) == 1 || theHost->mMigrationFinished) << k.mName;
    }
    theMachine.Disconnect();
  }
}

TEST_F(KDLostConnectionTest, AJoinerLeavingItsStartedGameEndsItQuietly) {
  PushForms({12, 11});
  gCommunications = mJoiner;
  mJoiner->mGameStarted = true;
  KDHandleLostConnection();
  ASSERT_TRUE(PassUntil([&] { return Top() == kkduiPostGameForm; }));
  EXPECT_NE(At(Steps(), "replace communications"), Steps().size());
  EXPECT_FALSE(gUIManager->IsFormOnStack(Form(kkduiGameForm))) << "the game form is gone";
  EXPECT_TRUE(mJoiner->mEnded);
  EXPECT_FALSE(mJoiner->WasBootShown()) << "its own leaving shows no boot notice";
}

// The interface's send numbers what it hands on, on the host and on a
// joining machine alike: a selection change takes the next number, the
// orders after it carry that number, each message numbered once.
class KDInterfaceSendTest : public KDLostConnectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KDInterfaceSendTest, NumbersEachMessageOnceOnTheSendingMachine) {
  const bool theJoiner = GetParam();
  SeatPlayers({{"Host", kNEAddressServer}, {"Joiner", 0}});
  if (!theJoiner) gWorld.mLocalPlayerIndex = 1;
  KDCommunications* const theMachine = theJoiner ? static_cast<KDCommunications*>(mJoiner) : mServer;
  gCommunications = theMachine;
  ASSERT_TRUE(KDGetCommunicationsLink().mSendToAll);
  std::vector<KDMessage*> theSent = {new KDMUnselectAllUnits(), new KDMHaltSelectedGroup(), new KDMUnselectAllUnits(),
                                     new KDMHaltSelectedGroup()};
  for (KDMessage* theMessage : theSent) {
    theMessage->Reference();
    KDGetCommunicationsLink().mSendToAll(theMessage);
  }
  std::vector<uint8_t> theNumbers;
  for (KDMessage* theMessage : theSent) {
    theNumbers.push_back(theMessage->mSelectionNumber);
    theMessage->Dereference();
  }
  EXPECT_EQ(theNumbers, (std::vector<uint8_t>{1, 1, 2, 2}));
  EXPECT_EQ(theMachine->mSelection.mLocalSelectionNumber, 2);
  WaitForHost();
  gCommunications = mServer;
}

INSTANTIATE_TEST_SUITE_P(Machines, KDInterfaceSendTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& inInfo) {
                           return std::string(inInfo.param ? "Joiner" : "Host");
                         });

struct EndNotice {
  const char* mName;
  uint8_t mOutOfStep;
  uint32_t mString;
};

class KDEndOfGameNoticeTest : public KDLostConnectionTest, public ::testing::WithParamInterface<EndNotice> {};

TEST_P(KDEndOfGameNoticeTest, AJoinerDroppedByItsHostIsToldWhyBeforeTheGameEnds) {
  mStrings.SetString(GetParam().mString, UWideString("Why it ends"));
  PushForms({12, 11});
  gCommunications = mJoiner;
  mJoiner->ReportPlayerDropped(mJoiner->GetOwnPlayerID(), 0, GetParam().mOutOfStep, 0);
  KDUIFError* theNotice = nullptr;
  ASSERT_TRUE(PassUntil([&] {
    theNotice = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theNotice != nullptr;
  }));
  EXPECT_EQ(theNotice->GetMessage(), "Why it ends");
  Settle();
  EXPECT_TRUE(Steps().empty()) << "the game stays until the notice is closed";
  Click(theNotice->GetOK());
  ASSERT_TRUE(PassUntil([&] { return Top() == kkduiPostGameForm; }));
  EXPECT_FALSE(gUIManager->IsFormOnStack(Form(kkduiGameForm)));
}

INSTANTIATE_TEST_SUITE_P(Reasons, KDEndOfGameNoticeTest,
                         ::testing::Values(EndNotice{"Booted", 0, kkdsBooted}, EndNotice{"OutOfStep", 1, kkdsOutOfStep}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A save or a load every machine takes together that fails here says so in
// a box, with the file and the reason; the game goes on.
struct FailedSaveOrLoad {
  const char* mName;
  bool mLoad;
  const char* mShown;
};

class KDFailedSaveOrLoadTest : public KDLostConnectionTest, public ::testing::WithParamInterface<FailedSaveOrLoad> {};

TEST_P(KDFailedSaveOrLoadTest, ShowsWhatFailedTheFileAndWhy) {
  mStrings.SetString(kkdsSavingTheGame, UWideString("Saving the game"));
  mStrings.SetString(kkdsLoadingTheGame, UWideString("Loading the game"));
  PushForms({12, 11});
  const KDGameServices theKept = gKDGameServices;
  gKDGameServices.mSaveGame = [](const UWideString&, uint32_t) { return keseFailed; };
  gKDGameServices.mLoadGame = [](const UWideString&) { return keseFailed; };
  gKDGameServices.mLastSaveLoadError = [] { return UWideString("The disk is full."); };
  auto* const theMessage = new KDMLoadOrSaveGame(UWideString("Evening.kds"), 0, GetParam().mLoad, false, 4, false);
  if (GetParam().mLoad) {
    // Only the host loads, on its own word.
    gCommunications = mServer;
    theMessage->mSource = kNEAddressServer;
    theMessage->Execute();
  } else {
    // The simulation saves at a turn's end on every machine.
    gCommunications = mJoiner;
    theMessage->PerformSave();
  }
  theMessage->Dereference();
  KDUIFError* theBox = nullptr;
  const bool theShown = PassUntil([&] {
    theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    return theBox != nullptr;
  });
  gKDGameServices = theKept;
  ASSERT_TRUE(theShown);
  EXPECT_EQ(theBox->GetMessage(), GetParam().mShown);
  Click(theBox->GetOK());
  Settle();
  EXPECT_EQ(Top(), 11u) << "the game goes on";
  EXPECT_TRUE(Steps().empty());
  gCommunications = mServer;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KDFailedSaveOrLoadTest,
    ::testing::Values(FailedSaveOrLoad{"Save", false, "Saving the game \"Evening.kds\"\nThe disk is full."},
                      FailedSaveOrLoad{"Load", true, "Loading the game \"Evening.kds\"\nThe disk is full."}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct HostLeaving {
  const char* mName;
  uint8_t mState;
  bool mRunning;  ///< the start-game message went out
  bool mRemoved;  ///< the host takes its own machine out of the set-up
};

class KDHostLeavingTest : public KDLostConnectionTest, public ::testing::WithParamInterface<HostLeaving> {};

TEST_P(KDHostLeavingTest, TheHostEndsARunningGameOrRemovesItselfOnlyInItsStates) {
  PushForms({12, 11});
  mServer->SetGameState(GetParam().mState);
  if (GetParam().mRunning) {
    auto* theStart = new NEMValueMessage(kNEMStartGame, 1);
    mServer->ProcessLocalUserInput(theStart, kNEAddressAll);
    theStart->Dereference();
    ASSERT_TRUE(KDWaitFor([&] { return mServer->IsGameRunning(); }));
  }
  gCommunications = mServer;
  KDHandleLostConnection();
  Settle();
  WaitForHost();
  if (GetParam().mRemoved) {
    EXPECT_TRUE(KDWaitFor([&] { return !mJoiner->IsConnected(); })) << "every joiner is let go";
    bool theTold = false;
    for (const KDInterfacePost& thePost : mJoiner->TakeInterfacePosts()) {
      theTold = theTold || (thePost.mID == kkdipBootFromCanceledGame && thePost.mA == 10011);
    }
    EXPECT_TRUE(theTold) << "the joiner shows that the host cancelled the game";
  } else {
    EXPECT_TRUE(mJoiner->IsConnected());
    EXPECT_EQ(mJoiner->GetAdmittedSlot(), 1);
  }
  if (GetParam().mRunning) {
    EXPECT_EQ(Top(), kkduiPostGameForm) << "the game ends to its summary";
    EXPECT_NE(At(Steps(), "replace communications"), Steps().size());
  } else {
    EXPECT_EQ(Top(), 11u);
    EXPECT_TRUE(Steps().empty()) << "no game to end";
  }
}

INSTANTIATE_TEST_SUITE_P(States, KDHostLeavingTest,
                         ::testing::Values(HostLeaving{"SetUp", 0, false, true}, HostLeaving{"Loading", 2, false, false},
                                           HostLeaving{"Running", 2, true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDLostConnectionTest, QuittingTheProgramOnTheHostLetsEveryJoinerGo) {
  gCommunications = mServer;
  mInterface->HandleGameFlow(kkduiQuit, 0, 0);
  EXPECT_TRUE(KDWaitFor([&] { return !mJoiner->IsConnected(); }));
  EXPECT_TRUE(KDWaitFor([&] { return mServer->GetConnectedPlayerCount() == 1; }));
}

}  // namespace
