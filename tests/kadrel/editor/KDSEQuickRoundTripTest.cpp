// Quick save, an edit, quick load: the saved scenario and players come back
// through the editor's buttons, the loader thread and the interface thread.
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"

namespace {

class KDSEQuickRoundTripTest : public KDSERoundTripFixture {
 public:
};

TEST_F(KDSEQuickRoundTripTest, QuickLoadBringsTheQuickSaveBack) {
  ClickTab(kSETabInstructions);
  auto* theTab = dynamic_cast<KDSEInstructions*>(Editor()->GetTabGroup(kSETabInstructions));
  ASSERT_NE(theTab, nullptr);
  theTab->GetScenarioNameBox()->SetText("Before");
  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  ASSERT_TRUE(std::filesystem::is_regular_file(mFolder / "KDQuickSave.scn"));
  theTab->GetScenarioNameBox()->SetText("After");
  gWorld.mPlayers[2]->mName = UWideString("Renamed");
  ClickCommand(kSEQuickLoadButton);
  for (int i = 0; i < 2000 && Editor()->GetInputBlocked(); ++i) mInterface->RunPass();
  ASSERT_FALSE(Editor()->GetInputBlocked());
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  // The tab shows the loaded scenario's name; the players are the saved ones.
  EXPECT_EQ(theTab->GetScenarioNameBox()->GetText(0), "Before");
  ASSERT_NE(gWorld.GetScenarioManager(), nullptr);
  EXPECT_EQ(gWorld.GetScenarioManager()->mDescription.mScenarioName.ToUTF8(), "Before");
  std::vector<std::string> theNames;
  for (const RTSPlayer* thePlayer : gWorld.mPlayers) {
    if (thePlayer != nullptr) theNames.push_back(thePlayer->mName.ToUTF8());
  }
  EXPECT_EQ(theNames, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Editor()->GetPlayersTab()->GetPlayerCount(), 2) << "players 1 and 2 of a scenario of three with nature";
}

TEST_F(KDSEQuickRoundTripTest, AQuickSaveKeepsTheScenariosCountOfPlayers) {
  // A player the scenario does not use (the editor's world has one for
  // every row the tab offers) must not join the scenario on a quick save.
  gWorld.mPlayers[0] = new KDHumanPlayer(UWideString("Nature"), 0);
  gWorld.mPlayers[3] = new KDHumanPlayer(UWideString("Spare"), 3);
  gWorld.mNumberOfPlayers = 4;
  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  Settle();
  EXPECT_EQ(gWorld.mScenarioPlayerCount, 3);
  EXPECT_EQ(Editor()->GetPlayersTab()->GetPlayerCount(), 2);
}

}  // namespace

namespace {

TEST_F(KDSEQuickRoundTripTest, AQuickLoadInTheEditorKeepsAPlayerInEverySlot) {
  // The editor's world holds more players than its scenario uses; a load
  // that kept only the scenario's would leave the Players tab nothing to
  // raise its count to.
  gGameState.mAllSlots = true;
  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  ClickCommand(kSEQuickLoadButton);
  for (int i = 0; i < 2000 && Editor()->GetInputBlocked(); ++i) mInterface->RunPass();
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  EXPECT_TRUE(gGameState.mAllSlots) << "the mark lasts the editor's session";
  int32_t thePlayers = 0;
  for (uint32_t i = 1; i < KDWorld::kMaxPlayers; ++i) thePlayers += gWorld.mPlayers[i] != nullptr ? 1 : 0;
  EXPECT_GE(thePlayers, 8) << "a player for each row the Players tab offers";
  EXPECT_EQ(gWorld.mScenarioPlayerCount, 3);
  gGameState.mAllSlots = false;
}

}  // namespace
