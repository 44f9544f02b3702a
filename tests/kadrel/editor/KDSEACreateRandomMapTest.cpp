// Random maps made from the editor: the players of the editor's world, a
// built-in type drawn as a real one, the same choices giving the same map.
#include "engine/es/ESChecksum.h"
#include "kadrel/editor/KDSEACreateRandomMap.h"
#include "kadrel/editor/KDSEMapTestSupport.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"

namespace {

class KDSERandomMapTest : public KDSEMapFixture {
 public:
  void SetUp() override {
    KDSEMapFixture::SetUp();
    const std::string theGame = std::string(ORVANE_BINARY_DIR) + "/game/";
    KDRandomMap::LoadTypes(UWideString(theGame), theGame);
    gWorld.mPlayers[0] = new KDHumanPlayer(UWideString("World"), 0);
    gWorld.mPlayers[1] = new KDHumanPlayer(UWideString("A"), 1);
    gWorld.mPlayers[2] = new KDHumanPlayer(UWideString("B"), 2);
    gWorld.mNumberOfPlayers = 3;
    gWorld.mLocalPlayerIndex = 1;
    OpenEditor();
  }
  void TearDown() override {
    KDRandomMap::ClearTypes();
    gWorld.SetMap(nullptr);
    for (RTSPlayer*& thePlayer : gWorld.mPlayers) {
      delete thePlayer;
      thePlayer = nullptr;
    }
    gWorld.mNumberOfPlayers = 0;
    KDSEMapFixture::TearDown();
  }
  /// Heights and terrains of every tile.
  uint32_t MapChecksum() {
    ESChecksum theChecksum;
    for (int32_t x = 0; x < Map()->GetWidth(); ++x) {
      for (int32_t y = 0; y < Map()->GetHeight(); ++y) {
        const RTSTile* theTile = Map()->GetTile(x, y);
        if (theTile == nullptr) continue;
        theChecksum.AddChecksum("h", static_cast<uint32_t>(static_cast<int32_t>(theTile->GetElevation() * 1000.0f)));
        theChecksum.AddChecksum("t", static_cast<uint32_t>(theTile->GetTerrainType()));
      }
    }
    return theChecksum.GetTotalChecksum();
  }
  /// Makes a map as the tab's typed-seed mode does, with the style line.
  uint32_t MakeMap(uint32_t inStyle, const char* inSeed) {
    Click(*Editor()->GetControlByID(kSEMRandomTypedSeed));
    Type(*Tab().GetSeedBox(), inSeed);
    Tab().GetMapStyleBox()->SetCurrentSelection(static_cast<int32_t>(inStyle));
    CreateMap();
    return Map() != nullptr ? MapChecksum() : 0;
  }
};

TEST_F(KDSERandomMapTest, TheSameChoicesMakeTheSameMap) {
  const uint32_t theTypes = KDRandomMap::GetNumberOfTypes();
  ASSERT_GT(theTypes, 2u);
  const uint32_t theFirst = MakeMap(0, "321");
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->GetWidth(), 48);
  EXPECT_TRUE(Editor()->GetStatusText().empty()) << Editor()->GetStatusText();
  EXPECT_EQ(MakeMap(0, "321"), theFirst);
  EXPECT_NE(MakeMap(0, "322"), theFirst);
}

TEST_F(KDSERandomMapTest, ABuiltInTypeBecomesARealOne) {
  const uint32_t theTypes = KDRandomMap::GetNumberOfTypes();
  ASSERT_GT(theTypes, 2u);
  // "Random", the next to last line, drawn from the seed: the same map twice.
  const uint32_t theFirst = MakeMap(theTypes - 2, "77");
  EXPECT_TRUE(Editor()->GetStatusText().empty()) << Editor()->GetStatusText();
  EXPECT_EQ(MakeMap(theTypes - 2, "77"), theFirst);
  KDSEACreateRandomMap theAction(nullptr, 0, static_cast<int32_t>(theTypes - 1), -1, true, 77);
  theAction.Perform();
  EXPECT_LT(theAction.GetType(), static_cast<int32_t>(theTypes - 2));
  EXPECT_EQ(theAction.GetResult(), 0);
}

TEST_F(KDSERandomMapTest, AnInactiveLocalPlayerLeavesTheCameraWithTheFirst) {
  static_cast<KDPlayer*>(gWorld.mPlayers[1])->mHasLeft = 1;
  MakeMap(0, "5");
  ASSERT_NE(Map(), nullptr);
  EXPECT_TRUE(Editor()->GetStatusText().empty()) << Editor()->GetStatusText();
}

TEST_F(KDSERandomMapTest, OnlyTheScenariosPlayersGetStartPlaces) {
  // The running editor's world holds every player a scenario may have; the
  // scenario itself has nature and two.
  for (uint32_t i = 3; i < RTSWorld::kMaxPlayers; ++i) {
    gWorld.mPlayers[i] = new KDHumanPlayer(UWideString("P" + std::to_string(i)), i);
  }
  gWorld.mNumberOfPlayers = RTSWorld::kMaxPlayers;
  gWorld.mScenarioPlayerCount = 3;
  const uint32_t theTypes = KDRandomMap::GetNumberOfTypes();
  ASSERT_GT(theTypes, 2u);
  KDSEACreateRandomMap theAction(nullptr, 0, 0, -1, true, 99);
  theAction.Perform();
  EXPECT_EQ(theAction.GetResult(), 0);
  EXPECT_TRUE(Editor()->GetStatusText().empty()) << Editor()->GetStatusText();
  for (uint32_t i = 3; i < RTSWorld::kMaxPlayers; ++i) {
    EXPECT_EQ(gWorld.mPlayers[i]->GetUnitCount(), 0) << "player " << i;
  }
  // The same map as a world of just those three players gets.
  ASSERT_NE(Map(), nullptr);
  const uint32_t theMany = MapChecksum();
  for (uint32_t i = 3; i < RTSWorld::kMaxPlayers; ++i) {
    delete gWorld.mPlayers[i];
    gWorld.mPlayers[i] = nullptr;
  }
  gWorld.mNumberOfPlayers = 3;
  KDSEACreateRandomMap theAgain(nullptr, 0, 0, -1, true, 99);
  theAgain.Perform();
  EXPECT_EQ(theAgain.GetResult(), 0);
  EXPECT_EQ(MapChecksum(), theMany);
}

}  // namespace
