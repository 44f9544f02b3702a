// The game screen over the game's own form database. Its status bar names
// the local player's epoch from the opening on and follows an advance; the
// Civilization button opens and closes the technology page. A scenario's
// question reaches the player: the question effect runs, the game form's next frame opens the decision
// dialog (form 37) over the game with the question's text and answers, an
// answer fires its effect on every machine and goes to the chat log, and
// the dialog closes back to the game. A second question finds the dialog
// laid out as the form database has it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUIScenarioPresentation.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUserInterface.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDGlobals.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/ts/TSThread.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"

namespace {

class KDUIFMainGameScreenTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return KDReadGameForms(); }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mSavedCount = gWorld.mNumberOfPlayers;
    mSavedLocal = gWorld.mLocalPlayerIndex;
    for (uint32_t i = 0; i < 2; ++i) mSavedPlayers[i] = gWorld.mPlayers[i];
    mNature = std::make_unique<KDPlayer>(UWideString("Nature"), 0);
    mPlayer = std::make_unique<KDHumanPlayer>(UWideString("Ama"), 1);
    mPlayer->mTechTree = std::make_unique<KDTechTree>();
    mPlayer->mTechTree->mEpochNameStringID = KDTechTree::kEpochNameStringBase + 6;
    mSavedStrings = gResource;
    gResource = &mStrings;
    mStrings.SetString(KDTechTree::kEpochNameStringBase + 6, UWideString("Iron Age"));
    mStrings.SetString(KDTechTree::kEpochNameStringBase + 7, UWideString("Middle Ages"));
    gWorld.mPlayers[0] = mNature.get();
    gWorld.mPlayers[1] = mPlayer.get();
    gWorld.mNumberOfPlayers = 2;
    gWorld.mLocalPlayerIndex = 1;
    mScenario = new KDScenarioManager();
    mScenario->mReplaying = 0;
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mScenario);
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.push_back(inMessage); };
    KDGetCommunicationsLink().mRequestServerPause = [this](bool inPause) {
      mPauses.push_back(inPause);
      return true;
    };
    KDClearChatLog();
    gUIManager->Push(Form(kkduiGameForm), true);
    Settle();
  }
  void TearDown() override {
    while (gUIManager->GetStackDepth() > 0) gUIManager->Pop(false);
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDGetCommunicationsLink().mSendToAll = nullptr;
    KDGetCommunicationsLink().mRequestServerPause = nullptr;
    KDClearChatLog();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    for (uint32_t i = 0; i < 2; ++i) gWorld.mPlayers[i] = mSavedPlayers[i];
    gWorld.mNumberOfPlayers = mSavedCount;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gResource = mSavedStrings;
    KDUIManagerFixture::TearDown();
  }

  /// A question effect with serial inSerial; each answer fires the effect
  /// of its index in the list (-1 none).
  KDSMEffect& AddQuestion(int32_t inSerial, const std::string& inText,
                          const std::vector<std::pair<std::string, int32_t>>& inAnswers) {
    auto theEffect = std::make_unique<KDSMEffect>(UWideString("question"), kkdsmeMedia);
    theEffect->mMediaSubtype = kkdsmeQuestion;
    theEffect->mSerial = inSerial;
    theEffect->mText = UWideString(inText);
    for (const auto& [theText, theFired] : inAnswers) theEffect->mQuestionAnswers.push_back({UWideString(theText), theFired});
    mScenario->mEffects.push_back(std::move(theEffect));
    return *mScenario->mEffects.back();
  }
  /// The graphics thread's frame, then the interface's passes.
  void Frame() {
    gUIManager->CopyData();
    Settle();
  }
  UIForm& Dialog() { return *Form(kkduiDecisionForm); }
  std::vector<std::string> ShownOptions() {
    std::vector<std::string> theShown;
    for (uint32_t theID = 1; theID <= 5; ++theID) {
      const auto* theButton = dynamic_cast<const UIButton*>(Dialog().GetControlByID(theID));
      if (theButton != nullptr && theButton->IsShown()) theShown.push_back(theButton->GetText());
    }
    return theShown;
  }

  KDUIFMainGame& Game() { return *dynamic_cast<KDUIFMainGame*>(Form(kkduiGameForm)); }

  std::unique_ptr<KDPlayer> mNature, mPlayer;
  UResourceFile mStrings;
  UResourceFile* mSavedStrings = nullptr;
  KDScenarioManager* mScenario = nullptr;  ///< owned by the world
  std::vector<KDMessage*> mSent;
  std::vector<bool> mPauses;
  RTSPlayer* mSavedPlayers[2] = {};
  uint32_t mSavedCount = 0;
  int32_t mSavedLocal = 0;
};

TEST_F(KDUIFMainGameScreenTest, TheStatusBarNamesTheLocalEpochFromTheOpeningAndFollowsAnAdvance) {
  EXPECT_EQ(Game().GetStatusBarText(), "Iron Age");
  mPlayer->mTechTree->mEpochNameStringID = KDTechTree::kEpochNameStringBase + 7;
  gUserInterfaceThread->PostShowCivilizationName();
  Settle();
  EXPECT_EQ(Game().GetStatusBarText(), "Middle Ages");
  // A player without a technology tree has no epoch to show.
  mPlayer->mTechTree.reset();
  gUserInterfaceThread->PostShowCivilizationName();
  Settle();
  EXPECT_EQ(Game().GetStatusBarText(), "");
}

TEST_F(KDUIFMainGameScreenTest, TheCivilizationButtonOpensAndClosesTheTechnologyPage) {
  UIControl* const theButton = Game().GetControlByID(kkduiCivTechToggleControl);
  ASSERT_NE(theButton, nullptr);
  EXPECT_FALSE(Game().GetMainGroup().GetCivTechPage());
  KDUIManagerFixture::Click(*theButton);
  Settle();
  EXPECT_TRUE(Game().GetMainGroup().GetCivTechPage());
  KDUIManagerFixture::Click(*theButton);
  Settle();
  EXPECT_FALSE(Game().GetMainGroup().GetCivTechPage());
}

// During a cinematic only Escape, Pause and F8 post anything; Pause waits
// while a scenario line is on show in the running game.
TEST_F(KDUIFMainGameScreenTest, OnlyTheCinematicKeysPostDuringACinematic) {
  gCinematicMode = 1;
  Game().SetPointerMode(kkdpmNormal);
  ASSERT_EQ(Game().GetPointerModeNumber(), kkdpmCinematic);
  Settle();
  const struct {
    uint32_t mKey;
    uint8_t mLineOnShow;
    uint32_t mPosts;
  } theCases[] = {{kkduiPauseKey, 1, 0}, {kkduiPauseKey, 0, 1}, {kgeKeyF8, 1, 1},
                  {kgeKeyEscape, 0, 1}, {kkduiPatrolModeKey, 0, 0}};
  for (const auto& theCase : theCases) {
    mScenario->mDialogBusy = theCase.mLineOnShow;
    const uint32_t theBefore = mInterface->GetThread()->GetMessageCount();
    EXPECT_TRUE(Game().KeyPressed(theCase.mKey, 0)) << theCase.mKey;
    EXPECT_EQ(mInterface->GetThread()->GetMessageCount() - theBefore, theCase.mPosts) << theCase.mKey;
    EXPECT_EQ(Game().GetPointerModeNumber(), kkdpmCinematic);
  }
  Settle();
  mScenario->mDialogBusy = 0;
  gCinematicMode = 0;
  Game().SetPointerMode(kkdpmNormal);
}

// The editor's test game times the scenario's triggers; the figures show on
// the game screen's debug output page.
TEST_F(KDUIFMainGameScreenTest, TheEditorsTestGameShowsTheTriggersTestedOnTheDebugOutput) {
  const bool theInstalled = KDInstallScenarioPresentation(*mInterface);
  gWorld.mEditorGame = true;
  for (int i = 0; i < 2; ++i) {
    mScenario->mTriggers.push_back(std::make_unique<KDSMTrigger>());
    mScenario->mTriggers.back()->SetConditionWrapper(0, false, 0);
  }
  KDUICMainScreenOutput& theOutput = Game().GetMainScreenOutput();
  theOutput.NextPage();
  // The triggers are offered the clock twice a second of scenario time.
  for (int i = 0; i < 40; ++i) mScenario->Update();
  theOutput.Refresh(false);
  EXPECT_NE(theOutput.GetShownText().find("ScenarioEditorTriggerTests: 2\n"), std::string::npos)
      << theOutput.GetShownText();
  gWorld.mEditorGame = false;
  if (theInstalled) KDReleaseScenarioPresentation();
}

TEST_F(KDUIFMainGameScreenTest, AnAnsweredQuestionFiresItsEffectLogsTheChoiceAndClosesTheDialog) {
  ASSERT_NE(Form(kkduiDecisionForm), nullptr);
  KDSMEffect& theQuestion = AddQuestion(12, "Cross the river?", {{"Cross", 4}, {"", 5}, {"Wait", 6}});
  // Nothing is waiting: the frame leaves the game on top.
  Frame();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(kkduiGameForm));
  const UIRectangle theLayout = Dialog().GetBackgroundByID(79)->GetRectangle();

  mScenario->ExecuteEffect(theQuestion, 0);
  Frame();
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Dialog());
  EXPECT_EQ(Dialog().GetControl<UITextLabel>(0)->GetText(), "Cross the river?");
  // The empty answer is not offered.
  EXPECT_EQ(ShownOptions(), (std::vector<std::string>{"Cross", "Wait"}));
  // A single-player game waits while the player decides.
  EXPECT_EQ(mPauses, std::vector<bool>{true});

  // Asked again by the script: the player is not asked twice.
  mScenario->ExecuteEffect(theQuestion, 0);
  KDUIManagerFixture::Click(*Dialog().GetControlByID(3));
  Settle();
  ASSERT_EQ(mSent.size(), 1u);
  ASSERT_EQ(mSent[0]->mType, KDMFireScenarioEffect::kID);
  EXPECT_EQ(static_cast<const KDMFireScenarioEffect*>(mSent[0])->mEffectIndex, 6u);
  std::vector<std::string> theLog;
  for (const KDGameMessageRecord& theEntry : KDGetChatLog()) theLog.push_back(theEntry.mText.ToUTF8());
  EXPECT_EQ(theLog, (std::vector<std::string>{"Cross the river?", "Wait"}));
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(kkduiGameForm));
  Frame();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(kkduiGameForm));
  // Closing put the dialog back as the form database lays it out.
  EXPECT_EQ(Dialog().GetBackgroundByID(79)->GetRectangle(), theLayout);
  EXPECT_TRUE(ShownOptions().empty());
}

// Two questions put in one tick open one after the other; the second finds
// the places the first moved put back, and a question without answers
// offers only the leave button.
TEST_F(KDUIFMainGameScreenTest, QuestionsOpenOneAtATimeEachOnTheFormsOwnLayout) {
  KDSMEffect& theFirst = AddQuestion(1, "First", {{"A", 2}, {"B", 3}, {"C", 4}});
  KDSMEffect& theSecond = AddQuestion(2, "Second", {{"", 2}});
  const UIRectangle theCaption = Dialog().GetControlByID(0)->GetRectangle();
  const UIRectangle theFirstButton = Dialog().GetControlByID(1)->GetRectangle();
  const float thePitch = Dialog().GetControlByID(2)->GetRectangle().mTop - theFirstButton.mTop;
  mScenario->ExecuteEffect(theFirst, 0);
  mScenario->ExecuteEffect(theSecond, 0);
  Frame();
  Frame();  // the dialog is up: the second question waits for the game form
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Dialog());
  EXPECT_EQ(gUIManager->GetStackDepth(), 2u);
  EXPECT_EQ(Dialog().GetControl<UITextLabel>(0)->GetText(), "First");
  // Three answers: everything moves down by one row.
  EXPECT_FLOAT_EQ(Dialog().GetControlByID(0)->GetRectangle().mTop, theCaption.mTop + thePitch);
  KDUIManagerFixture::Click(*Dialog().GetControlByID(1));
  Settle();
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(kkduiGameForm));

  Frame();
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Dialog());
  EXPECT_EQ(Dialog().GetControl<UITextLabel>(0)->GetText(), "Second");
  // Measured from the form's own places, not from where the first left them.
  EXPECT_FLOAT_EQ(Dialog().GetControlByID(0)->GetRectangle().mTop, theCaption.mTop + 3.0f * thePitch);
  EXPECT_EQ(ShownOptions(), std::vector<std::string>{"OK"});
  KDUIManagerFixture::Click(*Dialog().GetControlByID(5));
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(kkduiGameForm));
  std::vector<std::string> theLog;
  for (const KDGameMessageRecord& theEntry : KDGetChatLog()) theLog.push_back(theEntry.mText.ToUTF8());
  EXPECT_EQ(theLog, (std::vector<std::string>{"First", "A", "Second"}));
}

}  // namespace
