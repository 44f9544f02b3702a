// The options menu: which buttons show in which game, the resign that a
// host migration stops, and the pause it holds over a one-machine game.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIEOptionsMenu.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
struct ShownCase {
  const char* mName;
  KDOptionsMenuSituation mSituation;
  std::array<bool, kkdoeButtons> mShown;
};

class KDOptionsMenuShownTable : public ::testing::TestWithParam<ShownCase> {};

TEST_P(KDOptionsMenuShownTable, ButtonsFollowTheGame) {
  EXPECT_EQ(KDOptionsMenuShown(GetParam().mSituation), GetParam().mShown) << GetParam().mName;
}

//                                   0  1  2  3  4  5  6  7  8  9  10
constexpr std::array<bool, 11> kAll{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
INSTANTIATE_TEST_SUITE_P(
    Situations, KDOptionsMenuShownTable,
    ::testing::Values(
        ShownCase{"SinglePlayer", {false, false, false, true, false}, kAll},
        ShownCase{"MultiplayerHost", {false, false, true, true, false}, {1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1}},
        ShownCase{"MultiplayerClient", {false, false, true, false, false}, {1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1}},
        ShownCase{"Replay", {false, true, false, true, false}, {1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1}},
        ShownCase{"Resigned", {true, false, false, true, false}, {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        ShownCase{"TestPlay", {false, false, false, true, true}, kAll}),
    [](const ::testing::TestParamInfo<ShownCase>& inInfo) { return std::string(inInfo.param.mName); });

/// A communications object whose migration flag the test sets.
class KDMigratingCommunications : public KDCommunications {
 public:
  void SetMigrating(bool inMigrating) { mSelection.mMigrating = inMigrating; }
};

class KDUIEOptionsMenuTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mSavedCommunications = gCommunications;
    gCommunications = &mCommunications;
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.emplace_back(inMessage); };
    gUIManager->Push(Form(11), true);
  }
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    gCommunications = mSavedCommunications;
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDUIManagerFixture::TearDown();
  }
  void Resign() {
    KDUIEMGOEEvent theResign(KDUIEMGOEEvent::kResign);
    theResign.Reference();
    theResign.ProcessEvent(nullptr, 0);
    Settle();
  }
  bool Asked() { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()) != nullptr; }
  size_t Resigns() {
    size_t theCount = 0;
    for (KDMessage* theMessage : mSent) theCount += dynamic_cast<KDMResign*>(theMessage) != nullptr ? 1 : 0;
    return theCount;
  }

  KDMigratingCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
  std::vector<KDMessage*> mSent;
};

TEST_F(KDUIEOptionsMenuTest, ResignDuringMigrationDoesNothing) {
  mCommunications.SetMigrating(true);
  Resign();
  EXPECT_FALSE(Asked());
  // A migration that starts while the question is open stops the resign too.
  mCommunications.SetMigrating(false);
  Resign();
  ASSERT_TRUE(Asked());
  mCommunications.SetMigrating(true);
  KDOptionsMenuConfirmResign(nullptr);
  EXPECT_EQ(Resigns(), 0u);
  mCommunications.SetMigrating(false);
  KDOptionsMenuConfirmResign(nullptr);
  EXPECT_EQ(Resigns(), 1u);
}
/// The menu on the sample forms, opened from the game screen.
class KDUIEOptionsOpenTest : public KDUIEOptionsMenuTest {
 public:
  std::string Forms() const override {
    std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
    std::ostringstream theText;
    theText << theFile.rdbuf();
    return theText.str();
  }
};

TEST_F(KDUIEOptionsOpenTest, EscapeF10AndTheMenuButtonOpenTheMenuWithItsEvents) {
  constexpr uint32_t kEscape = 1, kF10 = 68;
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  theGame->BindGameHotKeys();
  const std::pair<const char*, std::function<void()>> kOpeners[] = {
      {"Escape", [&] { theGame->KeyPressed(kEscape, 0); }},
      {"F10", [&] { theGame->KeyReleased(kF10, 0); }},
      {"menu button", [&] {
         UIEvent* const theButton = KDCreateGameCommandEvent(26);
         theButton->ProcessEvent(theGame, 0);
         theButton->Dereference();
       }}};
  UIForm* const theMenu = Form(kkdoeForm);
  for (const auto& [theName, theOpen] : kOpeners) {
    theOpen();
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), theMenu) << theName;
    // The open event gave the buttons their events and bound Escape.
    EXPECT_TRUE(theMenu->GetControlByID(kkdoeRestart)->IsShown()) << theName;
    EXPECT_EQ(theMenu->GetHotKeyCount(), 1u) << theName;
    ASSERT_EQ(theMenu->GetControlByID(kkdoeReturn)->FireTrigger(kuitrReleased, 0), kuieDone) << theName;
    Settle();
    EXPECT_EQ(gUIManager->GetCurrentForm(), theGame) << theName;
  }
  // Escape on the menu goes back as well.
  theGame->KeyPressed(kEscape, 0);
  Settle();
  ASSERT_EQ(gUIManager->GetCurrentForm(), theMenu);
  EXPECT_TRUE(theMenu->KeyPressed(kEscape, 0));
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), theGame);
}
/// A hosted game behind the game screen: the menu opened from the screen
/// pauses it through the program's own link, and going back to the game
/// screen resumes it, unless other machines play or a player paused it.
struct MenuPauseCase {
  const char* mName;
  uint8_t mMachines;
  uint32_t mTick;
  bool mPausedByAPlayer;
  bool mPausedInMenu;
  bool mPausedAfter;
};

class KDUIEOptionsPause : public KDUIEOptionsOpenTest, public ::testing::WithParamInterface<MenuPauseCase> {
 public:
  void SetUp() override {
    KDUIEOptionsOpenTest::SetUp();
    mHost = std::make_unique<KDServer>(UWideString("Host"), false);
    gCommunications = mHost.get();
    KDGetPauseTally().Reset();
  }
  void TearDown() override {
    KDGetPauseTally().Reset();
    KDUIEOptionsOpenTest::TearDown();
    mHost.reset();
  }
  std::unique_ptr<KDServer> mHost;
};

TEST_P(KDUIEOptionsPause, TheMenuHoldsTheGameUntilTheGameScreenIsBack) {
  constexpr uint32_t kEscape = 1;
  const MenuPauseCase& theCase = GetParam();
  mHost->mPlayerCount = theCase.mMachines;
  mHost->SetCurrentCommunicationsTick(theCase.mTick);
  if (theCase.mPausedByAPlayer) {
    mHost->PauseGame(1);
    KDGetPauseTally().mPaused = true;
  }
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  theGame->BindGameHotKeys();
  theGame->KeyPressed(kEscape, 0);
  Settle();
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(kkdoeForm));
  EXPECT_EQ(mHost->IsPaused(), theCase.mPausedInMenu);
  // The screen's texts and narration stop with a pause the menu made.
  if (!theCase.mPausedByAPlayer) EXPECT_EQ(theGame->GetDialogScrollPaused(), theCase.mPausedInMenu);
  EXPECT_TRUE(Form(kkdoeForm)->KeyPressed(kEscape, 0));
  Settle();
  ASSERT_EQ(gUIManager->GetCurrentForm(), theGame);
  EXPECT_EQ(mHost->IsPaused(), theCase.mPausedAfter);
  if (!theCase.mPausedByAPlayer) EXPECT_FALSE(theGame->GetDialogScrollPaused());
}

INSTANTIATE_TEST_SUITE_P(
    Games, KDUIEOptionsPause,
    ::testing::Values(MenuPauseCase{"OneMachine", 1, 40, false, true, false},
                      MenuPauseCase{"SeveralMachines", 2, 40, false, false, false},
                      MenuPauseCase{"BeforeTheFirstTurn", 1, 0, false, false, false},
                      MenuPauseCase{"PausedByAPlayer", 1, 40, true, true, true}),
    [](const ::testing::TestParamInfo<MenuPauseCase>& inInfo) { return std::string(inInfo.param.mName); });

/// The program's link asks the same of the host as the menus and the focus
/// loss do: pause and resume a one-machine game, refuse any other.
TEST_F(KDUIEOptionsPause, TheLinkPausesAndResumesOnlyARunningOneMachineGame) {
  const KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  ASSERT_TRUE(theLink.mRequestServerPause);
  ASSERT_TRUE(theLink.mGameAlreadyPaused);
  EXPECT_FALSE(theLink.mRequestServerPause(true));  // no turn yet
  mHost->SetCurrentCommunicationsTick(3);
  mHost->mPlayerCount = 1;
  EXPECT_TRUE(theLink.mRequestServerPause(true));
  EXPECT_TRUE(mHost->IsPaused());
  EXPECT_TRUE(theLink.mRequestServerPause(false));
  EXPECT_FALSE(mHost->IsPaused());
  // A player's own pause is what the link reports as already paused.
  EXPECT_FALSE(theLink.mGameAlreadyPaused());
  KDGetPauseTally().mPaused = true;
  EXPECT_TRUE(theLink.mGameAlreadyPaused());
  // A client asks nothing of a host.
  KDCommunications theClient(true);
  gCommunications = &theClient;
  EXPECT_FALSE(theLink.mRequestServerPause(true));
  gCommunications = mHost.get();
}
/// A scenario's decision dialog holds a game of this machine alone as well;
/// with other machines in it the game runs on.
TEST_F(KDUIEOptionsPause, ADecisionDialogHoldsOnlyAOneMachineGame) {
  UIFormRecord theFormRecord;
  theFormRecord.mID = kkduiDecisionForm;
  UIForm theDialog(nullptr, theFormRecord);
  for (uint32_t theID = 0; theID <= 5; ++theID) {
    UIControlRecord theRecord;
    theRecord.mID = theID;
    theDialog.AddControl(new UITextLabel(&theDialog, theRecord, {100.0f, 50.0f + 20.0f * static_cast<float>(theID), 200.0f, 18.0f}));
  }
  gKDFindDecisionTree = [](int32_t, KDUIDecisionTree& outTree) {
    outTree.mCaption = "Choose";
    outTree.mOptions.push_back({"a", 100});
    return true;
  };
  mHost->SetCurrentCommunicationsTick(12);
  for (const uint8_t theMachines : {2, 1}) {
    mHost->mPlayerCount = theMachines;
    KDUIEMGOpenDesicionTree theOpen(7);
    theOpen.Reference();
    theOpen.ProcessEvent(&theDialog, 0);
    EXPECT_EQ(mHost->IsPaused(), theMachines == 1) << int{theMachines};
  }
  gKDFindDecisionTree = nullptr;
}
/// A running scenario game behind the sample game screen (one machine).
class KDUIEScenarioBriefing : public KDUIEOptionsPause {
 public:
  void SetUp() override {
    KDUIEOptionsPause::SetUp();
    mScenario = new KDScenarioManager();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mScenario);
    gWorld.mGameInProgress = true;
    mHost->mPlayerCount = 1;
    mHost->SetCurrentCommunicationsTick(40);
  }
  void TearDown() override {
    gWorld.mGameInProgress = false;
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDUISCIFormManager::Get()->Reset();
    KDUISCIFormManager::Get()->mInGame = 0;
    KDUIEOptionsPause::TearDown();
  }
  KDScenarioManager* mScenario = nullptr;
};

/// The game screen's two briefing buttons and the menu's Briefing bring the
/// information screen over the game, held paused, on the briefing, with its
/// Start hidden (the game runs already); Back goes back to the game screen,
/// also from the menu, whose place the screen took, and the game runs on.
TEST_F(KDUIEScenarioBriefing, TheGameScreenAndTheMenuOpenTheBriefingOverThePausedGame) {
  constexpr uint32_t kEscape = 1, kBack = 14;
  mScenario->mDescription.mInstructions = UWideString("Hold the ford");
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  theGame->BindGameHotKeys();
  UIForm* const theInformation = Form(kkdsiInformationForm);
  const auto Press = [](UIForm* inForm, uint32_t inControl) {
    ASSERT_NE(inForm->GetControlByID(inControl), nullptr);
    inForm->GetControlByID(inControl)->FireTrigger(kuitrReleased, 0);
  };
  const std::pair<const char*, std::function<void()>> kOpeners[] = {
      {"scenario button", [&] { Press(theGame, kkdsiBriefingButton); }},
      {"objectives button", [&] { Press(theGame, kkdsiSecondBriefingButton); }},
      {"menu's briefing", [&] {
         theGame->KeyPressed(kEscape, 0);
         Settle();
         Press(Form(kkdoeForm), kkdoeBriefing);
       }}};
  for (const auto& [theName, theOpen] : kOpeners) {
    theOpen();
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), theInformation) << theName;
    EXPECT_TRUE(mHost->IsPaused()) << theName;
    EXPECT_EQ(KDUISCIFormManager::Get()->mInGame, 1) << theName;
    EXPECT_EQ(theInformation->GetControl<UITextLabel>(kkdsiTextControl)->GetText(), "Hold the ford") << theName;
    EXPECT_FALSE(theInformation->GetControlByID(kkdsiStartControl)->IsShown()) << theName;
    Press(theInformation, kBack);
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), theGame) << theName;
    EXPECT_FALSE(mHost->IsPaused()) << theName;
    EXPECT_EQ(KDUISCIFormManager::Get()->mInGame, 0) << theName;
  }
  // A scenario with nothing to show leaves the menu where it is.
  mScenario->mDescription.mInstructions = UWideString();
  theGame->KeyPressed(kEscape, 0);
  Settle();
  Press(Form(kkdoeForm), kkdoeBriefing);
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(kkdoeForm));
}

/// Outside a game (or in one without a scenario) the screen stays shut.
TEST_F(KDUIEScenarioBriefing, NoRunningScenarioShowsNothing) {
  mScenario->mDescription.mHints = UWideString("Walls first");
  gWorld.mGameInProgress = false;
  EXPECT_FALSE(KDShowScenarioInformation());
  gWorld.mGameInProgress = true;
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  EXPECT_FALSE(KDShowScenarioInformation());
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(11));
  EXPECT_FALSE(mHost->IsPaused());
}
}  // namespace
