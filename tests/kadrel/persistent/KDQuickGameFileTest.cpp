// The quick save's entries into the saved-game writer and reader: a write
// and a load of the same file bring the written game back, and a load that
// cannot be trusted leaves the running game alone.
#include <fstream>

#include "KDSaveGameFixtures.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "rts/world/RTSPlayer.h"

namespace {
using namespace kdtest;

// Saves a small world through KDWriteGameFile, changes it in memory, loads the file with
// KDLoadGameFile and compares gWorld with what was written. The base set-up supplies the players,
// the map and the temporary folder; this fixture lends gWorld and gResource its own members on top
// of that. Refused loads and the refused write are judged by what they leave untouched. The
// parameterised scenario cases vary the stored player count while the players in the file stay the
// same.
class KDQuickGameFileTest : public KDSaveGameTest {
 protected:
  void SetUp() override {
    KDSaveGameTest::SetUp();
    gWorld.mGameOptions = &mOptions;
    // The reader's texts, which the quick load shows.
    for (uint32_t theID : {7152u, 7153u, 7156u, 7157u}) mStrings.SetString(theID, UWideString("text " + std::to_string(theID)));
    gResource = &mStrings;
  }
  // The globals point at members of this fixture, so they are cleared here, before the fixture
  // object is destroyed. gGameState is reset while the players and the map still exist, as the
  // base tear-down deletes them last.
  void TearDown() override {
    gResource = nullptr;
    gGameState.Reset();
    gWorld.mGameOptions = nullptr;
    KDSaveGameTest::TearDown();
  }
  // The file has to be opened first, because the writer is given an already opened spec. A failed
  // open returns its own code and nothing is written. Both owners are passed as named variables,
  // so the writer can take what they hold.
  ESResult Write(const char* inName) {
    auto theMemory = std::make_unique<FSMemoryFile>(1024, true, 1000);
    auto theSpec = std::make_unique<FSFileSpec>();
    const ESResult theOpened = KDOpenGameFile(*theSpec, false, UWideString(inName), UWideString());
    if (theOpened != keseOK) return theOpened;
    return KDWriteGameFile(UWideString(inName), 1, theMemory, theSpec);
  }
  KDGameOptions mOptions;
  UResourceFile mStrings;
};

TEST_F(KDQuickGameFileTest, AWrittenGameLoadsBack) {
  gWorld.mPlayers[2]->mName = UWideString("Saved");
  ASSERT_EQ(Write("KDQuickSave.scn"), keseOK);
  EXPECT_TRUE(std::filesystem::is_regular_file(mFolder / "KDQuickSave.scn"));
  // Without this change a load that did nothing would also pass, since the world would still hold
  // the written name.
  gWorld.mPlayers[2]->mName = UWideString("Changed");
  UWideString theError;
  ASSERT_EQ(KDLoadGameFile(UWideString("KDQuickSave.scn"), true, false, theError), keseOK) << theError.ToUTF8();
  // The loaded players are the written ones (numbered as the reader places them).
  std::vector<std::string> theNames;
  // Empty slots are skipped, so this checks the names and their order but not the slot each player
  // landed in.
  for (const RTSPlayer* thePlayer : gWorld.mPlayers) {
    if (thePlayer != nullptr) theNames.push_back(thePlayer->mName.ToUTF8());
  }
  EXPECT_EQ(theNames, (std::vector<std::string>{"A", "Saved"}));
}

struct KDQuickRefusal {
  const char* mName;
  const char* mContent;  ///< null: no file
};

class KDQuickRefusedLoadTest : public KDQuickGameFileTest, public ::testing::WithParamInterface<KDQuickRefusal> {};

TEST_P(KDQuickRefusedLoadTest, TheRunningGameIsUntouched) {
  // The stream is a temporary that closes at the end of this statement, so the content is on disk
  // before the load. An empty string still creates a file of zero bytes, which differs from the
  // null case.
  if (GetParam().mContent != nullptr) std::ofstream(mFolder / "KDQuickSave.scn") << GetParam().mContent;
  RTSMap* const theMap = gWorld.mMap;
  RTSPlayer* const thePlayer = gWorld.mPlayers[1];
  UWideString theError;
  // Starts as true so that the false expected below must have been set by the load.
  bool theChecked = true;
  EXPECT_NE(KDLoadGameFile(UWideString("KDQuickSave.scn"), true, false, theError, &theChecked), keseOK);
  EXPECT_FALSE(theError.IsEmpty());
  EXPECT_FALSE(theChecked) << "refused before the reader, so the caller replaces nothing";
  EXPECT_EQ(gWorld.mMap, theMap);
  EXPECT_EQ(gWorld.mPlayers[1], thePlayer);
}

INSTANTIATE_TEST_SUITE_P(Files, KDQuickRefusedLoadTest,
                         ::testing::Values(KDQuickRefusal{"Missing", nullptr}, KDQuickRefusal{"Empty", ""},
                                           KDQuickRefusal{"NotAGame", "this is not a saved game"}),
                         [](const ::testing::TestParamInfo<KDQuickRefusal>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

TEST_F(KDQuickGameFileTest, AWriteWithoutItsObjectsIsRefused) {
  // Left null on purpose while the spec is real: the refusal has to come before the spec is moved
  // out of its owner.
  std::unique_ptr<FSMemoryFile> theMemory;
  auto theSpec = std::make_unique<FSFileSpec>();
  EXPECT_NE(KDWriteGameFile(UWideString("KDQuickSave.scn"), 1, theMemory, theSpec), keseOK);
  EXPECT_NE(theSpec, nullptr) << "nothing was taken";
}

struct KDScenarioCountCase {
  const char* mName;
  int32_t mSaved;   ///< the scenario's count of players when written
  int32_t mLoaded;  ///< the count the world holds after the load
};

class KDScenarioCountTest : public KDQuickGameFileTest, public ::testing::WithParamInterface<KDScenarioCountCase> {};

TEST_P(KDScenarioCountTest, TheScenariosCountOfPlayersComesBack) {
  // Nature and three players in the file; the editor's load keeps every one.
  gWorld.mPlayers[0] = new KDHumanPlayer(UWideString("Nature"), 0);
  gWorld.mPlayers[3] = new KDHumanPlayer(UWideString("C"), 3);
  gWorld.mPlayers[2]->mName = UWideString("Saved");
  gWorld.mNumberOfPlayers = 4;
  gWorld.mScenarioPlayerCount = GetParam().mSaved;
  ASSERT_EQ(Write("KDQuickSave.scn"), keseOK);
  // Differs from the saved 3, 4 and 99, so in those rows the expected count cannot be a leftover
  // of this value.
  gWorld.mScenarioPlayerCount = 2;
  gGameState.mAllSlots = true;
  UWideString theError;
  ASSERT_EQ(KDLoadGameFile(UWideString("KDQuickSave.scn"), true, false, theError), keseOK) << theError.ToUTF8();
  gGameState.mAllSlots = false;
  // A stored 4 comes back as 4, but 99 comes back as 3, the same as the default row: an impossible
  // count is replaced, not cut down to the four players present.
  EXPECT_EQ(gWorld.mScenarioPlayerCount, GetParam().mLoaded);
  // Every player of the file is kept (the free slots get stand-ins).
  std::vector<std::string> theNames;
  // Reads by index, so each player must also return to its own slot; an empty slot would show up
  // as an empty name.
  for (uint32_t i = 0; i < 4; ++i) theNames.push_back(gWorld.mPlayers[i] != nullptr ? gWorld.mPlayers[i]->mName.ToUTF8() : "");
  EXPECT_EQ(theNames, (std::vector<std::string>{"Nature", "A", "Saved", "C"}));
}

INSTANTIATE_TEST_SUITE_P(Counts, KDScenarioCountTest,
                         ::testing::Values(KDScenarioCountCase{"Default", 3, 3}, KDScenarioCountCase{"Raised", 4, 4},
                                           KDScenarioCountCase{"Lowered", 2, 2},
                                           KDScenarioCountCase{"BeyondAnyWorld", 99, 3}),
                         [](const ::testing::TestParamInfo<KDScenarioCountCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

}  // namespace
