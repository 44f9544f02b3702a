// Setting up a new game: the same seed gives the same game, rating pairs,
// watchers, civilization draws and the map-type draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/u/URandom.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/units/KDUnitGoal.h"
#include "tests/kadrel/core/KDGameOptionsFixtures.h"

namespace {

// Fixture for tests that open whole KDGameState objects. A test fills a KDGameOptions, opens a
// state from it under a chosen session seed and reads the drawn results from the state's own
// mGameOptions, since Open takes its options as const. Slot i of the options becomes player i + 1,
// because player 0 is the World player.
class KDGameStateNewGameTest : public ::testing::Test {
 protected:
  // A random-map game is made by the generator module installed in the
  // game tree, from the scripts there.
  void SetUp() override {
    // The same folder serves twice: the first argument is where generator modules are looked for,
    // the second the root under which the map scripts lie.
    const std::string theGame = std::string(ORVANE_BINARY_DIR) + "/game/";
    KDRandomMap::LoadTypes(UWideString(theGame), theGame);
  }
  // The loaded types are static to KDRandomMap, so without this they would outlast the test and
  // reach the next one.
  void TearDown() override { KDRandomMap::ClearTypes(); }
  /// Two persons and two computer players without civilizations.
  static KDGameOptions MixedOptions() {
    // The slots alternate state 1, a person, and state 0, a computer player, so players 1 and 3
    // are human and players 2 and 4 are not. The starting epoch is left to chance, with 9 as its
    // upper end.
    KDGameOptions theOptions;
    theOptions.mGameKind = kkdgkRandomMap;
    theOptions.mMapType = UWideString("Random");
    theOptions.SetStartingEpoch(10, true);
    theOptions.SetEndingEpoch(9);
    const int32_t kStates[] = {1, 0, 1, 0};
    for (uint32_t i = 0; i < 4; ++i) {
      KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
      theSlot.mState = kStates[i];
      theSlot.mName = UWideString("P" + std::to_string(i));
      // Gives the slots the distinct values 0, 3, 6 and 9.
      theSlot.mValueD = static_cast<int32_t>(i) * 3;
      theSlot.mTeam = KDPlayerSlotOptions::kkdpsRandomTeam;
    }
    // Marks slot 2 as the local one, which makes the local player index 3 once the World player is
    // counted in.
    theOptions.mPlayerSlots[2].mFlag1 = 1;
    return theOptions;
  }

  /// Everything a new game drew, as one checksum.
  static uint32_t Fingerprint(const KDGameState& inState) {
    // Only totals made in the same process are compared, so std::hash, whose values may differ
    // between library builds, is good enough here.
    ESChecksum theChecksum;
    for (KDPlayer* thePlayer : inState.mPlayers) {
      thePlayer->GetChecksum(theChecksum);
      theChecksum.AddChecksum("name", static_cast<uint32_t>(std::hash<std::string>()(thePlayer->mName.ToUTF8())));
      // The shift makes the total depend on whom a stance is held toward: a stance of 1 adds 4 for
      // player 2 but 8 for player 3.
      for (uint32_t k = 0; k < inState.GetPlayerCount(); ++k)
        theChecksum.AddChecksum("stance", static_cast<uint32_t>(thePlayer->GetStance(k)) << (k % 16));
    }
    for (uint32_t i = 0; i < KDGameOptions::kkdgoNumberOfSlots; ++i) {
      const KDPlayerSlotOptions& theSlot = inState.mGameOptions.mPlayerSlots[i];
      // The factor i + 1 ties the values to their slot, so two slots that swap their draws change
      // the total. Civilization 2, team 1 and value 3 give 262 + 7 + 3 = 272, which counts 272 in
      // slot 0 and 544 in slot 1.
      theChecksum.AddChecksum("slot", (theSlot.mCivilization * 131 + theSlot.mTeam * 7 + theSlot.mValueD) * (i + 1));
    }
    theChecksum.AddChecksum("epoch", static_cast<uint32_t>(inState.mGameOptions.mStartingEpoch));
    theChecksum.AddChecksum("type", static_cast<uint32_t>(std::hash<std::string>()(inState.mMapTypeName.ToUTF8())));
    theChecksum.AddChecksum("seed", inState.mGameSeed);
    return theChecksum.GetTotalChecksum();
  }

  // Opens a game whose draws start from inSeed. The seed has to be set before Open, which draws
  // from it. The error text is dropped, so a test that needs it calls Open itself.
  bool OpenWithSeed(KDGameState& ioState, const KDGameOptions& inOptions, uint32_t inSeed) {
    ioState.mSessionSeed = inSeed;
    UWideString theError;
    return ioState.Open(inOptions, theError);
  }

  // Built with the fixture and therefore in place before SetUp runs. Tests reach the civilization
  // tables through it, to check draws or to add a civilization.
  KDScopedOptionsWorld mTables;
};

TEST_F(KDGameStateNewGameTest, OneSeedSetsUpTheSameGameTwice) {
  const KDGameOptions theOptions = MixedOptions();
  KDGameState theFirst;
  KDGameState theSecond;
  ASSERT_TRUE(OpenWithSeed(theFirst, theOptions, 4711));
  // Both states are alive at once and start from the same untouched options, so a draw that leaned
  // on something left behind by the first Open would show up as a difference.
  ASSERT_TRUE(OpenWithSeed(theSecond, theOptions, 4711));
  EXPECT_EQ(Fingerprint(theFirst), Fingerprint(theSecond));
  // Another seed draws another game somewhere among a few tries.
  bool theDiffers = false;
  for (uint32_t theSeed = 1; theSeed < 20 && !theDiffers; ++theSeed) {
    KDGameState theOther;
    ASSERT_TRUE(OpenWithSeed(theOther, theOptions, 4711 + theSeed));
    theDiffers = Fingerprint(theOther) != Fingerprint(theFirst);
  }
  EXPECT_TRUE(theDiffers);
}

/// The code of a random-map type: its string id, 0 for a name that is none.
int32_t MapKindOf(const char* inName) {
  uint32_t theIndex = 0;
  // FindType answers 0 when it finds the name; theIndex is used only in that case.
  return KDRandomMap::FindType(UWideString(inName), theIndex) == 0 ? KDRandomMap::GetTypeStringID(theIndex) : 0;
}

TEST_F(KDGameStateNewGameTest, ComputerPlayersTakeTheDrawnMapTypesCodeAndALoadFillsOnlyMissingOnes) {
  KDGameState theState;
  ASSERT_TRUE(OpenWithSeed(theState, MixedOptions(), 4711));
  // The options ask for "Random", so mMapTypeName holds the installed type that Open drew, and its
  // code must not be 0.
  const int32_t theDrawn = MapKindOf(theState.mMapTypeName.ToUTF8().c_str());
  ASSERT_NE(theDrawn, 0) << theState.mMapTypeName.ToUTF8();
  std::vector<KDComputerPlayer*> theComputers;
  for (KDPlayer* thePlayer : theState.mPlayers) {
    if (thePlayer->mComputerPlayer != nullptr) theComputers.push_back(thePlayer->mComputerPlayer);
  }
  // These are the players of slots 1 and 3, in that order.
  ASSERT_EQ(theComputers.size(), 2u);
  for (const KDComputerPlayer* theComputer : theComputers) EXPECT_EQ(theComputer->mMapKind, theDrawn);
  // A game saved before the code was kept: only a player without one takes
  // the options' type; a type that is not installed gives none.
  const int32_t theOther = MapKindOf("Continental");
  ASSERT_NE(theOther, 0);
  // Only the first computer player loses its code, so the next call has one to fill and one to
  // leave alone.
  theComputers[0]->mMapKind = 0;
  theState.SetComputerMapKinds(UWideString("Continental"), true);
  EXPECT_EQ(theComputers[0]->mMapKind, theOther);
  EXPECT_EQ(theComputers[1]->mMapKind, theDrawn);
  // With false the codes already set are overwritten too, so the unknown name brings both players
  // to 0.
  theState.SetComputerMapKinds(UWideString("Nowhere Land"), false);
  EXPECT_EQ(theComputers[0]->mMapKind, 0);
  EXPECT_EQ(theComputers[1]->mMapKind, 0);
}

TEST_F(KDGameStateNewGameTest, EachNewGameNumbersItsGoalsFromTheStart) {
  // Goals of an earlier game in the process (a long one, and none) leave the
  // next game's numbering alike: its saved goal records come out the same.
  const KDGameOptions theOptions = MixedOptions();
  uint32_t theFirstCount = 0;
  for (const uint32_t theEarlierGoals : {0u, 5000u, 123456u}) {
    SCOPED_TRACE(theEarlierGoals);
    gGoalSerialCounter = theEarlierGoals;
    KDGameState theState;
    ASSERT_TRUE(OpenWithSeed(theState, theOptions, 4711));
    // The pass with no earlier goals sets the count that the later passes must reach as well.
    if (theEarlierGoals == 0) theFirstCount = gGoalSerialCounter;
    EXPECT_EQ(gGoalSerialCounter, theFirstCount);
  }
  // A numbering that had gone on from the earlier 5000 goals could not end below 5000.
  EXPECT_LT(theFirstCount, 5000u);
}

TEST_F(KDGameStateNewGameTest, PlayersFollowTheSlotsWithALocalPlayerAndAGeneratedMap) {
  KDGameOptions theOptions = MixedOptions();
  theOptions.mMapSize = 0;
  KDGameState theState;
  ASSERT_TRUE(OpenWithSeed(theState, theOptions, 3));
  // The World player plus one player for each of the four slots in use.
  ASSERT_EQ(theState.GetPlayerCount(), 5u);
  EXPECT_EQ(theState.GetPlayer(0)->mName, UWideString("World"));
  EXPECT_TRUE(theState.GetPlayer(0)->IsHuman());
  EXPECT_TRUE(theState.GetPlayer(1)->IsHuman());
  EXPECT_FALSE(theState.GetPlayer(2)->IsHuman());
  EXPECT_EQ(theState.GetPlayer(3)->mName, UWideString("P2"));
  // Slot 2 carries mFlag1, and slot 2 is player 3.
  EXPECT_EQ(theState.mLocalPlayerIndex, 3);
  EXPECT_EQ(theState.mScenarioPlayerCount, 5);
  EXPECT_EQ(theState.GetPlayer(0)->mCommID, 255);
  EXPECT_EQ(theState.GetPlayer(1)->mCommID, 254);
  // Random epoch: between 5 and the ending epoch, every taking part slot
  // with a civilization of that epoch.
  const int32_t theEpoch = theState.mGameOptions.mStartingEpoch;
  EXPECT_GE(theEpoch, 5);
  EXPECT_LE(theEpoch, 9);
  for (uint32_t i = 0; i < 4; ++i) {
    const int32_t theCivilization = theState.mGameOptions.mPlayerSlots[i].mCivilization;
    // A civilization that fits the epoch comes back unchanged, so equality shows that the slot's
    // draw is valid for the epoch drawn.
    EXPECT_EQ(mTables.mTables.ChooseCivilizationForEpoch(theCivilization, theEpoch), theCivilization) << i;
  }
  int32_t theWidth = 0;
  int32_t theHeight = 0;
  theOptions.GetMapDimensions(theWidth, theHeight);
  ASSERT_NE(theState.mMap, nullptr);
  EXPECT_EQ(theState.mMap->GetWidth(), theWidth);
  // The camera looks at the local player's start, inside the map.
  EXPECT_GT(theState.mCameraPosition.x, 0.0f);
  EXPECT_LT(theState.mCameraPosition.x, static_cast<float>(theWidth));
  // A camera resting at the middle of the map would pass both range checks above, so that spot is
  // ruled out on its own.
  EXPECT_NE(theState.mCameraPosition.x, static_cast<float>(theWidth) * 0.5f);
  EXPECT_EQ(theState.mGameSeed, 3u);
}

TEST_F(KDGameStateNewGameTest, FourRatedPersonsPairHighestWithLowest) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  // Turns on the pairing by rating, which reads each person's mValueB.
  theOptions.mFlagH = 1;
  // Sorted, these are 10, 20, 30 and 40. The lowest joins the highest and the two middle ones join
  // each other, so both teams add up to 50.
  const int32_t kRatings[] = {30, 10, 40, 20};
  for (uint32_t i = 0; i < 4; ++i) {
    theOptions.mPlayerSlots[i].mState = 1;
    theOptions.mPlayerSlots[i].mValueB = kRatings[i];
    theOptions.mPlayerSlots[i].mValueD = static_cast<int32_t>(i);
  }
  KDGameState theState;
  ASSERT_TRUE(OpenWithSeed(theState, theOptions, 9));
  // The teams are read from the state, because the options passed to Open stay as they were.
  const auto TeamOf = [&](uint32_t inSlot) { return theState.mGameOptions.mPlayerSlots[inSlot].mTeam; };
  EXPECT_EQ(TeamOf(1), 1);  // 10
  EXPECT_EQ(TeamOf(2), 1);  // 40
  EXPECT_EQ(TeamOf(0), 2);  // 30
  EXPECT_EQ(TeamOf(3), 2);  // 20
  // Partners are allied (players are slot + 1), opponents are not.
  EXPECT_EQ(theState.GetPlayer(2)->GetStance(3), 0);
  // Players 1 and 4 are slots 0 and 3, the pair rated 30 and 20. Stance 0 is the allied one.
  EXPECT_EQ(theState.GetPlayer(1)->GetStance(4), 0);
  // Players 1 and 2 are slots 0 and 1, rated 30 and 10, which ended up in different teams.
  EXPECT_NE(theState.GetPlayer(1)->GetStance(2), 0);
  EXPECT_EQ(theState.mScenarioPlayerCount, 3) << "a game of kind 3 keeps three scenario slots";
}

TEST_F(KDGameStateNewGameTest, AWatcherIsOutOfTheGameWithAPositionAndCivilizationFour) {
  mTables.mTables.mCivilizations.emplace_back(5, 9);  // civilization 4 exists in every epoch
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mPlayerSlots[0].mState = 1;
  theOptions.mPlayerSlots[0].mValueD = 0;
  // State 2 makes the slot a watcher. It is given team 3 so that the test can see the team being
  // taken away again.
  theOptions.mPlayerSlots[1].mState = 2;
  theOptions.mPlayerSlots[1].mTeam = 3;
  KDGameState theState;
  ASSERT_TRUE(OpenWithSeed(theState, theOptions, 5));
  const KDPlayerSlotOptions& theSlot = theState.mGameOptions.mPlayerSlots[1];
  EXPECT_EQ(theSlot.mCivilization, 4);
  EXPECT_EQ(theSlot.mTeam, 0);
  // The person in slot 0 holds position 0, which leaves 1 as the lowest free one.
  EXPECT_EQ(theSlot.mValueD, 1) << "the first position no person holds";
  KDPlayer* const theWatcher = theState.GetPlayer(2);
  // A watcher still counts as human, but is marked as having left and as seeing the whole map.
  EXPECT_TRUE(theWatcher->IsHuman());
  EXPECT_EQ(theWatcher->mHasLeft, 1);
  EXPECT_EQ(theWatcher->mSeesAll, 1);
}

TEST_F(KDGameStateNewGameTest, ComputerPlayersDrawFromThePersonsPool) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.SetStartingEpoch(6, false);
  for (uint32_t i = 0; i < 4; ++i) theOptions.mPlayerSlots[i].mState = i == 0 ? 1 : 0;
  theOptions.mPlayerSlots[0].mCivilization = 2;
  // 0 stands for no civilization chosen, which is what asks for a draw.
  for (uint32_t i = 1; i < 4; ++i) theOptions.mPlayerSlots[i].mCivilization = 0;
  URandomIntegers theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 77);
  // Called directly, without opening a game; the draws are written into theOptions itself.
  KDGameState::AssignCivilizations(6, theRandom, theOptions);
  // Epoch 6 holds civilizations 1 and 2: the pool is the person's 2 and the
  // one other, 1.
  for (uint32_t i = 1; i < 4; ++i) {
    const int32_t theCivilization = theOptions.mPlayerSlots[i].mCivilization;
    EXPECT_TRUE(theCivilization == 1 || theCivilization == 2) << theCivilization;
  }
  // The person's own choice is kept and only feeds the pool.
  EXPECT_EQ(theOptions.mPlayerSlots[0].mCivilization, 2);
}

TEST_F(KDGameStateNewGameTest, MapTypeDrawsStayInsideTheirLists) {
  // Each of the two special names has to draw from its own list, so the pair is checked together.
  const struct {
    const char* mType;
    const std::vector<UWideString>& mList;
  } kCases[] = {{"Random", KDRandomMap::GetRandomTypeNames()}, {"Tourney", KDRandomMap::GetTourneyTypeNames()}};
  for (const auto& theCase : kCases) {
    SCOPED_TRACE(theCase.mType);
    KDGameOptions theOptions;
    theOptions.mMapType = UWideString(theCase.mType);
    // One generator runs through all 300 draws while the state is new each time, so the draws move
    // along the sequence instead of repeating the first.
    URandom theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 1);
    for (int i = 0; i < 300; ++i) {
      KDGameState theState;
      theState.DrawMapType(theOptions, theRandom);
      EXPECT_NE(std::find(theCase.mList.begin(), theCase.mList.end(), theState.mMapTypeName), theCase.mList.end());
    }
  }
  KDGameOptions theNamed;
  theNamed.mMapType = UWideString("Coastal");
  theNamed.mRandomMapTypeIndex = 0;
  URandom theRandom;
  KDGameState theState;
  theState.DrawMapType(theNamed, theRandom);
  EXPECT_EQ(theState.mMapTypeName, UWideString("Coastal"));
  EXPECT_EQ(theState.mMapTypeValue, 0);
  // The generator still stands at its starting seed of 1; a single draw would have moved it on.
  EXPECT_EQ(theRandom.GetSeed(), 1u) << "a named type draws nothing";
}

TEST_F(KDGameStateNewGameTest, AGameWhoseMapCannotBeMadeDoesNotOpen) {
  // A script for a module without the stage entry points, and one that our
  // module refuses (a style it does not know): neither gives a map.
  const std::filesystem::path theRoot =
      std::filesystem::temp_directory_path() / ("kdrandommapfail-" + std::to_string(::getpid()));
  // LoadTypes gets theRoot as its game folder and finds the scripts in this folder below it.
  const std::filesystem::path theScripts = theRoot / "data" / "Random Map Scripts";
  std::filesystem::create_directories(theScripts);
  std::ofstream(theScripts / "Incomplete.rmv") << "UseMapGenerator \"TestGenerator\"\n";
  std::ofstream(theScripts / "Refused.rmv") << "UseMapGenerator \"Standard Generator\"\nStyle nowhere\n";
  const struct {
    // An empty mPlugIns stands for the game's own module folder, filled in inside the loop.
    const char* mType;
    const char* mPlugIns;
  } kCases[] = {{"Incomplete", ORVANE_TEST_MODULE_DIR}, {"Refused", ""}};
  for (const auto& theCase : kCases) {
    SCOPED_TRACE(theCase.mType);
    const std::string thePlugIns =
        theCase.mPlugIns[0] != '\0' ? std::string(theCase.mPlugIns) : std::string(ORVANE_BINARY_DIR) + "/game/";
    KDRandomMap::LoadTypes(UWideString(thePlugIns), theRoot.string() + "/");
    KDGameOptions theOptions = MixedOptions();
    theOptions.mMapType = UWideString(theCase.mType);
    KDGameState theState;
    // Open is called directly instead of through OpenWithSeed, because the error text is checked
    // below.
    theState.mSessionSeed = 7;
    UWideString theError;
    EXPECT_FALSE(theState.Open(theOptions, theError));
    EXPECT_NE(theError.ToUTF8().find(theCase.mType), std::string::npos) << theError.ToUTF8();
    EXPECT_EQ(theState.mRandomMapPlacement, nullptr);
    // The state may already hold players when the map fails, but none of them may have been given
    // units.
    for (KDPlayer* thePlayer : theState.mPlayers) EXPECT_EQ(thePlayer->GetUnitCount(), 0);
  }
  std::filesystem::remove_all(theRoot);
}

TEST_F(KDGameStateNewGameTest, ANewGameRunsAtTheSpeedItsOptionsChoose) {
  // Entries 81 and 82 hold the four speeds as two floats each: the value,
  // then the first word's bits. Their integer words hold nonsense that a
  // reader of the wrong fields would take.
  constexpr uint32_t kRecord = 32, kCount = 90;
  // The table is a 4-byte record count followed by the records, here 4 + 90 * 32 = 2884 bytes,
  // zero except for what is put in below.
  std::vector<uint8_t> theBytes(4 + kCount * kRecord, 0);
  std::memcpy(theBytes.data(), &kCount, 4);
  const auto Put = [&](uint32_t inEntry, uint32_t inOffset, auto inValue) {
    // Copies exactly four bytes, so inValue must be a float or a 32-bit integer. Entry 81 at
    // offset 4 lands at byte 4 + 81 * 32 + 4 = 2600.
    std::memcpy(theBytes.data() + 4 + inEntry * kRecord + inOffset, &inValue, 4);
  };
  Put(81, 0, 0.5f);
  Put(81, 4, 1.0f);
  // Offsets 20 and 24 are the integer words; if they were read as speeds, the results would be 7
  // and 8 instead of 0.5 and 1.
  Put(81, 20, 7);
  Put(81, 24, 8);
  Put(82, 0, 1.5f);
  Put(82, 4, 2.0f);
  Put(82, 20, 9);
  Put(82, 24, 10);
  FSMemoryFile theWorld(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(KDWorldTable::Load(theWorld), keseOK);
  const std::vector<std::pair<int32_t, float>> theCases = {{0, 0.5f}, {1, 1.0f}, {2, 1.5f}, {3, 2.0f}, {7, 1.0f}};
  for (const auto& [theLine, theSpeed] : theCases) {
    KDGameOptions theOptions = MixedOptions();
    theOptions.mGameSpeed = theLine;
    KDGameState theState;
    ASSERT_TRUE(OpenWithSeed(theState, theOptions, 5));
    EXPECT_EQ(theState.mGameSpeed, theSpeed) << theLine;
    // The way back from speed to line gives the line that was really used, so the choice 7 shows
    // as 1.
    EXPECT_EQ(KDWorldTable::GetGameSpeedLine(theSpeed), theLine == 7 ? 1 : theLine) << "the line a speed shows";
  }
  // The table is static, so these made-up speeds would otherwise stay for later tests.
  KDWorldTable::Release();
}

}  // namespace
