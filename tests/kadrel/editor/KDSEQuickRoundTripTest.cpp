// Quick save, an edit, quick load: the saved scenario and players come back
// through the editor's buttons, the loader thread and the interface thread,
// and drawing starts again.
#include <fstream>
#include <iterator>

#include "kadrel/editor/KDSEMapTestSupport.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/ui/KDUIFError.h"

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
  KDSEInstalledMapGraphics theGraphics;
  ClickCommand(kSEQuickLoadButton);
  RunUntil([this] { return !Editor()->GetInputBlocked(); });
  ASSERT_FALSE(Editor()->GetInputBlocked());
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  // Drawing, stopped while the world was replaced, goes on.
  EXPECT_EQ(theGraphics.mCalls, (std::vector<std::string>{"start"}));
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

TEST_F(KDSEQuickRoundTripTest, AQuickLoadLooksWhereTheViewLookedAtTheSave) {
  ASSERT_NE(gWorld.mMap, nullptr);
  const auto theWidth = static_cast<float>(gWorld.mMap->GetWidth());
  const GE3DPoint theSaved{theWidth * 0.3f, theWidth * 0.6f, 0.0f};
  gCameraControl.CenterOnPoint(theSaved, true, true);
  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  gCameraControl.CenterOnPoint(GE3DPoint{theWidth * 0.7f, theWidth * 0.2f, 0.0f}, true, true);
  ClickCommand(kSEQuickLoadButton);
  RunUntil([this] { return !Editor()->GetInputBlocked(); });
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  // The point the load read, where the world turns the view: the passes
  // run meanwhile may have scrolled the view a little before the save.
  const GE3DPoint theLoaded = gGameState.mCameraPosition;
  EXPECT_NEAR(theLoaded.x, theSaved.x, 0.5f);
  EXPECT_NEAR(theLoaded.y, theSaved.y, 0.5f);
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
  RunUntil([this] { return !Editor()->GetInputBlocked(); });
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  EXPECT_TRUE(gGameState.mAllSlots) << "the mark lasts the editor's session";
  int32_t thePlayers = 0;
  for (uint32_t i = 1; i < KDWorld::kMaxPlayers; ++i) thePlayers += gWorld.mPlayers[i] != nullptr ? 1 : 0;
  EXPECT_GE(thePlayers, 8) << "a player for each row the Players tab offers";
  EXPECT_EQ(gWorld.mScenarioPlayerCount, 3);
  gGameState.mAllSlots = false;
}

}  // namespace

namespace {

/// A quick save damaged where the file's checks do not look: inside a
/// section, after every header and size has passed.
struct KDSEDamageCase {
  const char* mName;
  void (*mDamage)(std::string& ioBytes);
};

class KDSEQuickLoadDamagedTest : public KDSEQuickRoundTripTest, public ::testing::WithParamInterface<KDSEDamageCase> {
 public:
  void SetUp() override {
    // A minimap an earlier loading test left behind would read that test's
    // players when a map is shown.
    mOldMiniMap = gMiniMap;
    gMiniMap = nullptr;
    KDSEQuickRoundTripTest::SetUp();
  }
  void TearDown() override {
    KDSEQuickRoundTripTest::TearDown();
    gMiniMap = mOldMiniMap;
  }
  KDMiniMap* mOldMiniMap = nullptr;
};

TEST_P(KDSEQuickLoadDamagedTest, AReadThatFailsAfterTheChecksKeepsTheScenarioBeingEdited) {
  // A map of its own sides with one raised vertex, so that the designer's
  // map can be told from a blank one or the saved one.
  delete gWorld.mMap;
  auto* theMap = new KDMap(20, 16, 3, 0);
  gWorld.mMap = theMap;
  theMap->GetTerrainMesh().SetZ(4, 4, 50.0f);
  mStrings.SetString(kkdslSaveGameInvalid, UWideString("unreadable"));
  mStrings.SetString(39470, UWideString("Lost (%s): kept"));
  ClickCommand(kSEQuickSaveButton);
  ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  // Edited after the save: this work is what a failed load must not lose.
  theMap->GetTerrainMesh().SetZ(4, 4, 70.0f);
  const std::filesystem::path thePath = mFolder / "KDQuickSave.scn";
  std::string theBytes;
  {
    std::ifstream theIn(thePath, std::ios::binary);
    theBytes.assign(std::istreambuf_iterator<char>(theIn), std::istreambuf_iterator<char>());
  }
  GetParam().mDamage(theBytes);
  std::ofstream(thePath, std::ios::binary | std::ios::trunc) << theBytes;
  ClickCommand(kSEQuickLoadButton);
  RunUntil([this] { return !Editor()->GetInputBlocked(); });
  ASSERT_FALSE(Editor()->GetInputBlocked());
  EXPECT_NE(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK);
  ASSERT_NE(gWorld.mMap, nullptr);
  EXPECT_EQ(gWorld.mMap->GetWidth(), 20);
  EXPECT_EQ(gWorld.mMap->GetHeight(), 16);
  EXPECT_EQ(gWorld.mMap, theMap) << "the map being edited stays in place";
  EXPECT_FLOAT_EQ(gWorld.mMap->GetTerrainMesh().GetZ(4, 4), 70.0f) << "the edit after the save is kept";
  EXPECT_NE(gWorld.GetScenarioManager(), nullptr);
  // The designer is told, with the reader's own reason.
  EXPECT_EQ(Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8(), "Lost (unreadable): kept");
  // The message box comes up on a later pass.
  EXPECT_TRUE(RunUntil([] { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()) != nullptr; }));
}

/// Where the first section starts (its "FSCK" mark).
size_t FirstSection(const std::string& inBytes) { return inBytes.find("FSCK"); }

INSTANTIATE_TEST_SUITE_P(
    Files, KDSEQuickLoadDamagedTest,
    ::testing::Values(
        // The first byte of the first section's stored data (after its
        // 32-byte header): sizes all hold, the section's check sum does not.
        KDSEDamageCase{"DamagedSectionBody",
                       [](std::string& ioBytes) {
                         const size_t theAt = FirstSection(ioBytes);
                         ASSERT_LT(theAt + 32, ioBytes.size());
                         ioBytes[theAt + 32] = static_cast<char>(ioBytes[theAt + 32] ^ 0x5A);
                       }},
        // The first section claims a tag the reader refuses (9 is never written).
        KDSEDamageCase{"RefusedSectionTag",
                       [](std::string& ioBytes) {
                         const size_t theAt = FirstSection(ioBytes);
                         ASSERT_NE(theAt, std::string::npos);
                         ioBytes[theAt + 4] = 9;
                         ioBytes[theAt + 5] = ioBytes[theAt + 6] = ioBytes[theAt + 7] = 0;
                       }}),
    [](const ::testing::TestParamInfo<KDSEDamageCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
