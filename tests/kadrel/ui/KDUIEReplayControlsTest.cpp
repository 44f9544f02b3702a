// The game screen's playback controls over a recording being played back:
// the Replay button shows them, pause and the speeds blink the current
// state and feed the recording as asked, the fog box switches fog of war,
// and the selector follows only players a person played. The statistics
// graphs show every player but nature.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIEInGameGraphs.h"
#include "kadrel/ui/KDUIEReplayControls.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Plays a small temporary recording through a KDServer in playback mode, puts three players into
// gWorld and opens the game form, so that the tests can press its controls and read back what
// changed. A press fires the control's trigger and settles the interface; the results show in the
// host's speed and pause, the replay settings, the fog flags and the followed player, some of them
// read after a further interface pass. The tests work on state shared by the whole process, so
// SetUp and TearDown save, reset or restore it. The form has to be pushed after the host, players
// and settings are in place, and popped before they go.
class KDUIEReplayControlsTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return KDReadGameForms(); }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // The process id in the name keeps test processes running side by side from sharing one file.
    mPath = std::filesystem::temp_directory_path() / ("kd-replay-controls-" + std::to_string(::getpid()) + ".kdr");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before PlaybackMode opens it by name.
    std::ofstream(mPath, std::ios::binary) << "HEAD";
    mSavedCommunications = gCommunications;
    mHost = std::make_unique<KDServer>(UWideString("Viewer"), false);
    mHost->mPlayingBack = true;
    ASSERT_EQ(mHost->mRecordPlayback.PlaybackMode(mPath.string(), 4), keseOK);
    gCommunications = mHost.get();
    // Player 1 the recording's own, 2 a computer player, 3 another person.
    mSavedCount = gWorld.mNumberOfPlayers;
    mSavedLocal = gWorld.mLocalPlayerIndex;
    // gWorld holds plain pointers, so the old ones are kept here and put back later. Slot 0 is
    // saved with the others although the players below take only slots 1 to 3.
    for (uint32_t i = 0; i < 4; ++i) mSavedPlayers[i] = gWorld.mPlayers[i];
    mPlayers.push_back(std::make_unique<KDHumanPlayer>(UWideString("Ama"), 1));
    mPlayers.push_back(std::make_unique<KDPlayer>(UWideString("Computer"), 2));
    mPlayers.push_back(std::make_unique<KDHumanPlayer>(UWideString("Bron"), 3));
    for (uint32_t i = 1; i <= 3; ++i) {
      // Player 1 gets 254, player 2 gets 12 and player 3 gets 13, so each has an id of its own.
      mPlayers[i - 1]->mCommID = static_cast<uint8_t>(i == 1 ? 254 : 10 + i);
      gWorld.mPlayers[i] = mPlayers[i - 1].get();
    }
    // The count includes slot 0: three players at indices 1 to 3 make 4.
    gWorld.mNumberOfPlayers = 4;
    gWorld.mLocalPlayerIndex = 1;
    gResource = &mStrings;
    mStrings.SetString(kkdrcNotAPersonString, UWideString("nobody played that one"));
    // The settings outlive a test, and a restart writes to them; without this reset the form would
    // open as an earlier test left its controls.
    KDGetReplaySettings() = KDReplaySettings{};
    // Opening the form applies the replay settings and fills the selector from gWorld, so this
    // comes after all the steps above.
    gUIManager->Push(Form(kkduiGameForm), true);
    Settle();
  }
  void TearDown() override {
    // Dialogs and forms go first, while the host, strings and players they may use still exist.
    KDCloseOpenDialogs(*this);
    while (gUIManager->GetStackDepth() > 0) gUIManager->Pop(false);
    gResource = nullptr;
    for (uint32_t i = 0; i < 4; ++i) gWorld.mPlayers[i] = mSavedPlayers[i];
    gWorld.mNumberOfPlayers = mSavedCount;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gKDNoFogOfWar = false;
    gCommunications = mSavedCommunications;
    // Playback ends before its host is destroyed and before the file it plays is removed.
    mHost->mRecordPlayback.Stop();
    mHost.reset();
    std::filesystem::remove(mPath);
    KDUIManagerFixture::TearDown();
    // The players are owned here and gWorld only pointed at them, so they are freed once its slots
    // hold the saved pointers again.
    mPlayers.clear();
  }
  UIForm& Game() { return *Form(kkduiGameForm); }
  // inID must name a blinking button, since the cast's result is used unchecked; check boxes and
  // the selector are fetched with GetControl instead.
  UIBlinkingButton& Button(uint32_t inID) { return *dynamic_cast<UIBlinkingButton*>(Game().GetControlByID(inID)); }
  // Fires the trigger directly instead of moving a mouse: the selector reacts to a change, the
  // other controls to a release. This does not set a check box or pick a line, so callers do that
  // first with SetChecked or SetCurrentSelection.
  void Press(uint32_t inID) {
    Game().GetControlByID(inID)->FireTrigger(inID == kkdrcPlayerSelector ? kuitrChanged : kuitrReleased, 0);
    Settle();
  }
  // Walks the ids from kkdrcRestart to kkdrcFast, which must all be blinking buttons, and returns
  // those blinking in ascending order. Comparing the result with a one-element list therefore also
  // proves that no other button in the range blinks.
  std::vector<uint32_t> BlinkingSpeedButtons() {
    std::vector<uint32_t> theBlinking;
    for (uint32_t theID = kkdrcRestart; theID <= kkdrcFast; ++theID) {
      if (Button(theID).GetIsBlinking()) theBlinking.push_back(theID);
    }
    return theBlinking;
  }

  std::filesystem::path mPath;
  std::unique_ptr<KDServer> mHost;
  KDCommunications* mSavedCommunications = nullptr;
  std::vector<std::unique_ptr<KDPlayer>> mPlayers;
  RTSPlayer* mSavedPlayers[4] = {};
  uint32_t mSavedCount = 0;
  int32_t mSavedLocal = 0;
  // gResource points at this member during a test, so TearDown clears that pointer before the
  // fixture is destroyed.
  UResourceFile mStrings;
};

TEST_F(KDUIEReplayControlsTest, TheReplayButtonBlinksUntilItShowsTheControlsThenTogglesThem) {
  ASSERT_TRUE(Button(kkdrcRecordControls).IsShown());
  EXPECT_TRUE(Button(kkdrcRecordControls).GetIsBlinking());
  auto& theSelector = *Game().GetControl<UIComboBox>(kkdrcPlayerSelector);
  ASSERT_EQ(theSelector.GetLineCount(), 3u);
  EXPECT_EQ(theSelector.GetLine(2), "Bron");
  // Starts at -1 so that a call that leaves it unwritten cannot pass for entry 0.
  int32_t theEntry = -1;
  ASSERT_EQ(theSelector.GetCurrentSelection(theEntry), 0);
  EXPECT_EQ(theEntry, 0) << "the recording's own player";
  EXPECT_FALSE(Game().GetControlByID(kkdrcPause)->IsShown());
  Press(kkdrcRecordControls);
  EXPECT_FALSE(Button(kkdrcRecordControls).GetIsBlinking());
  for (uint32_t theID : {kkdrcRestart, kkdrcPause, kkdrcFast, kkdrcShowFog, kkdrcLoop, kkdrcPlayerSelector}) {
    EXPECT_TRUE(Game().GetControlByID(theID)->IsShown()) << theID;
  }
  Press(kkdrcRecordControls);
  EXPECT_FALSE(Game().GetControlByID(kkdrcPause)->IsShown());
  EXPECT_FALSE(Game().GetControlByID(kkdrcPlayerSelector)->IsShown());
}

// Pausing leaves the chosen speed alone: Fast is speed 2, and the second press of Pause goes back
// to it. Slow is speed 0, which is a running speed and not a pause.
TEST_F(KDUIEReplayControlsTest, PauseDuringFastPlayStopsTheRecordingAndPauseAgainGoesOnFast) {
  Press(kkdrcRecordControls);
  Press(kkdrcFast);
  EXPECT_EQ(mHost->GetPlaybackSpeed(), 2);
  EXPECT_EQ(BlinkingSpeedButtons(), std::vector<uint32_t>{kkdrcFast});
  Press(kkdrcPause);
  EXPECT_TRUE(mHost->IsPaused());
  EXPECT_EQ(BlinkingSpeedButtons(), std::vector<uint32_t>{kkdrcPause});
  Press(kkdrcPause);
  EXPECT_FALSE(mHost->IsPaused());
  EXPECT_EQ(BlinkingSpeedButtons(), std::vector<uint32_t>{kkdrcFast});
  // A speed while paused goes on at that speed.
  Press(kkdrcPause);
  Press(kkdrcSlow);
  EXPECT_FALSE(mHost->IsPaused());
  EXPECT_EQ(mHost->GetPlaybackSpeed(), 0);
  EXPECT_EQ(BlinkingSpeedButtons(), std::vector<uint32_t>{kkdrcSlow});
  // What a restart carries to the next playback.
  auto& theLoop = *Game().GetControl<UICheckBox>(kkdrcLoop);
  theLoop.SetChecked(true);
  Press(kkdrcRestart);
  // The settings hold the speed plus one: Slow, speed 0, is kept as 1, and Fast, speed 2, as 3.
  // They are written at the press itself, as nobody has answered the restart question yet.
  EXPECT_EQ(KDGetReplaySettings().mSpeedCode, 1);
  EXPECT_EQ(KDGetReplaySettings().mLoop, 1);
  EXPECT_EQ(KDGetReplaySettings().mShowFogOfWar, 1);
  EXPECT_TRUE(KDGetReplaySettings().mSelectorShown);
}

struct PlaybackEndCase {
  const char* mName;
  bool mLoop;
  int mAnswer;  ///< 0 no question expected, 1 yes, 2 no
  // The one game flow step the case must lead to; a second step would fail the comparison as well.
  uint32_t mFlow;
};

class KDUIEPlaybackEnd : public KDUIEReplayControlsTest, public ::testing::WithParamInterface<PlaybackEndCase> {};

TEST_P(KDUIEPlaybackEnd, TheLoopBoxOrTheAnswerDecidesWhetherTheRecordingPlaysAgain) {
  const PlaybackEndCase& theCase = GetParam();
  mStrings.SetString(kkdrcPlayAgainString, UWideString("again?"));
  const auto theOldFlow = KDGetScreenHooks().mGameFlow;
  std::vector<uint32_t> theFlow;
  // Stands in for the game flow and only notes the ids, so no session is started or ended by the
  // test.
  KDGetScreenHooks().mGameFlow = [&](uint32_t inID, uintptr_t, uintptr_t) { theFlow.push_back(inID); };
  Press(kkdrcRecordControls);
  Press(kkdrcFast);
  Game().GetControl<UICheckBox>(kkdrcLoop)->SetChecked(theCase.mLoop);
  // The host's turn clock finds the recording run out.
  mHost->HandlePlaybackEnded();
  // Passes the host's posts on by hand, as the interface would. If the host posted nothing, this
  // loop would check nothing, but the flow list would stay empty and fail further down.
  for (const KDInterfacePost& thePost : mHost->TakeInterfacePosts()) {
    ASSERT_EQ(thePost.mID, static_cast<uint32_t>(kkdipPlaybackEnded));
    KDHandlePlaybackEnded();
  }
  Settle();
  // Null when the current form is not a question, which is what the looped case expects.
  auto* const theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  if (theCase.mAnswer == 0) {
    EXPECT_EQ(theQuestion, nullptr) << "a looped recording plays again without asking";
  } else {
    ASSERT_NE(theQuestion, nullptr);
    EXPECT_EQ(theQuestion->GetMessage(), "again?");
    if (theCase.mAnswer == 1) {
      Click(theQuestion->GetOK());
    } else {
      Click(theQuestion->GetNo());
    }
    Settle();
  }
  // The pass runs while the noting hook is still in place, so a step that waits for it lands in
  // theFlow.
  mInterface->RunPass();
  KDGetScreenHooks().mGameFlow = theOldFlow;
  EXPECT_EQ(theFlow, std::vector<uint32_t>{theCase.mFlow});
  // What the next playback starts with.
  EXPECT_EQ(KDGetReplaySettings().mSpeedCode, 3);
  EXPECT_EQ(KDGetReplaySettings().mLoop, theCase.mLoop ? 1 : 0);
}

// The loop box and a yes lead to the same step, a new hosted session; only a no ends the session.
// The names become part of the test names, where the test library takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ends, KDUIEPlaybackEnd,
    ::testing::Values(PlaybackEndCase{"LoopedPlaysAgainAtOnce", true, 0, kkduiHostNewSession},
                      PlaybackEndCase{"AnsweredYesPlaysAgain", false, 1, kkduiHostNewSession},
                      PlaybackEndCase{"AnsweredNoEndsTheGame", false, 2, kkduiEndSessionToForm}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIEReplayControlsTest, TheRestartButtonAsksFirstAndPlaysTheRecordingAgainOnlyOnYes) {
  mStrings.SetString(kkdrcRestartString, UWideString("over?"));
  const auto theOldFlow = KDGetScreenHooks().mGameFlow;
  std::vector<uint32_t> theFlow;
  KDGetScreenHooks().mGameFlow = [&](uint32_t inID, uintptr_t, uintptr_t) { theFlow.push_back(inID); };
  Press(kkdrcRecordControls);
  // No comes first: it must leave the list empty and the Restart button usable for the second
  // round. The list is not cleared between rounds, so the final size of 1 counts both answers.
  for (const bool theYes : {false, true}) {
    Press(kkdrcRestart);
    auto* const theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
    ASSERT_NE(theQuestion, nullptr);
    EXPECT_EQ(theQuestion->GetMessage(), "over?");
    // Both sides are cast to the common base so that the choice has one type and stays a reference
    // to the real button.
    Click(theYes ? static_cast<UIControl&>(theQuestion->GetOK()) : static_cast<UIControl&>(theQuestion->GetNo()));
    Settle();
    mInterface->RunPass();
    EXPECT_EQ(theFlow.size(), theYes ? 1u : 0u);
  }
  KDGetScreenHooks().mGameFlow = theOldFlow;
  EXPECT_EQ(theFlow, std::vector<uint32_t>{kkduiHostNewSession});
}

TEST_F(KDUIEReplayControlsTest, ARecordingPlayedAgainStartsAsItsControlsWereLeft) {
  // As the checks below show, these are fog off, loop on, speed code 3 for Fast, selector entry 2
  // for player 3, and the controls shown.
  KDGetReplaySettings() = KDReplaySettings{0, 1, 3, 2, true};
  // SetUp opened the form with default settings, so it is closed and opened again to take up the
  // new ones.
  gUIManager->Pop(false);
  gUIManager->Push(Form(kkduiGameForm), true);
  Settle();
  mInterface->RunPass();
  EXPECT_FALSE(Game().GetControl<UICheckBox>(kkdrcShowFog)->GetChecked());
  EXPECT_TRUE(gKDNoFogOfWar.load());
  EXPECT_TRUE(Game().GetControl<UICheckBox>(kkdrcLoop)->GetChecked());
  EXPECT_EQ(mHost->GetPlaybackSpeed(), 2);
  EXPECT_EQ(BlinkingSpeedButtons(), std::vector<uint32_t>{kkdrcFast});
  EXPECT_TRUE(Game().GetControlByID(kkdrcPause)->IsShown()) << "the controls were shown";
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 3) << "the player followed before";
  // The controls work at once: the first press of Replay was made for them.
  Press(kkdrcRecordControls);
  EXPECT_FALSE(Game().GetControlByID(kkdrcPause)->IsShown());
}

TEST_F(KDUIEReplayControlsTest, TheFogBoxSwitchesFogOfWarForTheViewer) {
  Press(kkdrcRecordControls);
  auto& theFog = *Game().GetControl<UICheckBox>(kkdrcShowFog);
  EXPECT_TRUE(theFog.GetChecked()) << "a playback starts with fog of war";
  theFog.SetChecked(false);
  Press(kkdrcShowFog);
  mInterface->RunPass();
  // The flag is the reverse of the box: unchecked means no fog, so it is true. The render settings
  // are checked too, since they are what has to follow the box.
  EXPECT_TRUE(gKDNoFogOfWar.load());
  EXPECT_TRUE(KDGetRenderSettings().mFogOfWarOff);
  theFog.SetChecked(true);
  Press(kkdrcShowFog);
  mInterface->RunPass();
  EXPECT_FALSE(KDGetRenderSettings().mFogOfWarOff);
}

TEST_F(KDUIEReplayControlsTest, TheSelectorFollowsAnotherPersonAndSnapsBackFromAComputerPlayer) {
  Press(kkdrcRecordControls);
  auto& theSelector = *Game().GetControl<UIComboBox>(kkdrcPlayerSelector);
  // Entry 1 is player 2, made as a plain KDPlayer and not a KDHumanPlayer, so the choice is
  // refused with a dialog and both the selector and the followed player stay with player 1.
  theSelector.SetCurrentSelection(1);
  Press(kkdrcPlayerSelector);
  EXPECT_NE(dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()), nullptr) << "string 33002";
  // The refusal has to be gone before the next choice, as the last check expects no dialog to be
  // current.
  KDCloseOpenDialogs(*this);
  int32_t theEntry = -1;
  ASSERT_EQ(theSelector.GetCurrentSelection(theEntry), 0);
  EXPECT_EQ(theEntry, 0);
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 1);
  theSelector.SetCurrentSelection(2);
  Press(kkdrcPlayerSelector);
  mInterface->RunPass();
  EXPECT_EQ(gWorld.mLocalPlayerIndex, 3);
  EXPECT_EQ(dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()), nullptr);
}

TEST_F(KDUIEReplayControlsTest, TheGraphsShowEveryPlayerButNatureAndTheSwitchFlipsTheEconomyValue) {
  // Records 100, 200 and 300 for players 1, 2 and 3, so the last point of the third line must be
  // at 300.
  for (uint32_t k = 1; k <= 3; ++k) mPlayers[k - 1]->mStatistics.mStats[kkdigArmyStatistic].Record(100 * k, 1000);
  // Full red becomes 0xFF0000 in the graph, with red in the highest of the three colour bytes.
  mPlayers[0]->mColor = GEColor{1.0f, 0.0f, 0.0f, 1.0f};
  KDUIEIGShowInGameArmyGraph theArmy;
  // The event is on the stack, while those made with new are let go through Dereference; the extra
  // reference keeps its count above zero.
  theArmy.Reference();
  theArmy.ProcessEvent(&Game(), 0);
  auto& theGraph = *Game().GetControl<KDUIPGSLineGraph>(kkdigGraphControl);
  EXPECT_TRUE(Game().GetEntityGroupEnabled(kkdigGraphGroup));
  EXPECT_EQ(theGraph.GetShownIndex(), kkdigArmyStatistic);
  const auto& theSeries = theGraph.GetGraph(kkdigArmyStatistic)->GetEntries();
  ASSERT_EQ(theSeries.size(), 3u) << "players 1 to 3, not nature";
  EXPECT_EQ(theSeries[0].mColour, 0xFF0000u);
  EXPECT_EQ(theSeries[2].mSeries.GetPoints().back().mY, 300.0f) << "each line ends at the value now";
  EXPECT_EQ(Game().GetControl<UITextLabel>(kkdigNameLabelBase + 3)->GetText(), "Bron");
  // Labels and colour boxes are numbered by player, so box 4 has no player and is hidden.
  EXPECT_FALSE(Game().GetControlByID(kkdigColourBoxBase + 4)->IsShown());
  EXPECT_FALSE(Game().GetControlByID(kkdigEconomySwitch)->IsShown());
  // Shown again, the lines are drawn anew rather than added twice.
  theArmy.ProcessEvent(&Game(), 0);
  EXPECT_EQ(theGraph.GetGraph(kkdigArmyStatistic)->GetEntries().size(), 3u);

  // The choice is shared and outlives the form, so it is set to a known start: false shows
  // kkdigOtherEconomyStatistic, and each press of the switch flips it.
  KDEconomyGraphSwitch() = false;
  KDUIEIGShowInGameEconomyGraph theEconomy;
  theEconomy.Reference();
  theEconomy.ProcessEvent(&Game(), 0);
  EXPECT_EQ(theGraph.GetShownIndex(), kkdigOtherEconomyStatistic);
  ASSERT_TRUE(Game().GetControlByID(kkdigEconomySwitch)->IsShown());
  Press(kkdigEconomySwitch);
  EXPECT_EQ(theGraph.GetShownIndex(), kkdigEconomyStatistic);
  Press(kkdigEconomySwitch);
  EXPECT_EQ(theGraph.GetShownIndex(), kkdigOtherEconomyStatistic);
}

TEST_F(KDUIEReplayControlsTest, EachGraphIsTitledAndItsAxesNamedByItsStatistic) {
  mStrings.SetString(kkdigStatisticNameBase + kkdigArmyStatistic, UWideString("Army"));
  // A slash begins markup in label text, so "Trade /b" has to reach the graph as "Trade //b" to be
  // drawn with one slash. The title is the name, a space and the suffix: "Trade //b over time".
  mStrings.SetString(kkdigStatisticNameBase + kkdigOtherEconomyStatistic, UWideString("Trade /b"));
  mStrings.SetString(kkdigGraphTitleSuffix, UWideString("over time"));
  mStrings.SetString(kkdigGraphTimeAxis, UWideString("Game time"));
  KDEconomyGraphSwitch() = false;
  auto& theGraph = *Game().GetControl<KDUIPGSLineGraph>(kkdigGraphControl);
  struct Case {
    UIEvent* mEvent;
    uint32_t mStatistic;
    const char* mTitle;
    const char* mYAxis;
  };
  const Case kCases[] = {
      {new KDUIEIGShowInGameArmyGraph(), kkdigArmyStatistic, "Army over time", "Army"},
      // A translation's markup characters show as typed.
      {new KDUIEIGShowInGameEconomyGraph(false), kkdigOtherEconomyStatistic, "Trade //b over time", "Trade //b"},
  };
  for (const Case& c : kCases) {
    c.mEvent->ProcessEvent(&Game(), 0);
    // Gives up the table's own reference, so the event is not touched after this.
    c.mEvent->Dereference();
    const UGraph& theShown = theGraph.GetShownGraph();
    EXPECT_EQ(theShown.GetTitle(), c.mTitle);
    EXPECT_EQ(theShown.GetXAxisText(), "Game time");
    EXPECT_EQ(theShown.GetYAxisText(), c.mYAxis);
    // Looks the graph up by its statistic as well, which shows that the titled graph on screen is
    // the one for this case.
    EXPECT_EQ(theGraph.GetGraph(c.mStatistic)->GetTitle(), c.mTitle);
  }
}

}  // namespace
