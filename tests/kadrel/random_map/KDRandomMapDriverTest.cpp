// Random maps: the scripts' keys, the type list from the installed module,
// the driver's tables, playability and teams, and maps made by our generator
// module for every style.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/pim/PIMModule.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRMAttributesDump.h"
#include "kadrel/random_map/KDRandomMap.h"

namespace fs = std::filesystem;

namespace {

// Runs the random map driver's static functions on hand-made input first, then Generate against
// the game folder of the build, whose trailing slash lets file names be joined straight on. The
// fixture loads the type list, which is shared static state, before each of its tests and clears
// it afterwards, so no test inherits another's types. Generate takes a type name, a seed, the
// players and an empty map; it fills the map and camera and hands back the placement, whose
// attributes the later tests read. A result of 0 means success throughout.
std::string GameFolder() { return std::string(ORVANE_BINARY_DIR) + "/game/"; }

class KDRandomMapDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { KDRandomMap::LoadTypes(UWideString(GameFolder()), GameFolder()); }
  // The type list is static and outlives the fixture, so it is cleared here. The players are raw
  // pointers owned by mPlayers and are deleted after the test body, when the maps and placements
  // local to it are already gone.
  void TearDown() override {
    KDRandomMap::ClearTypes();
    for (KDPlayer* thePlayer : mPlayers) delete thePlayer;
  }
  /// The world's player and inCount players, no two allied.
  std::vector<KDPlayer*>& MakePlayers(uint32_t inCount) {
    // The bound is inclusive because index 0 is the world's player: MakePlayers(2) creates indices
    // 0, 1 and 2. The call appends to what is there, so a test calls it once to keep each index
    // equal to its place in the vector.
    for (uint32_t i = 0; i <= inCount; ++i) mPlayers.push_back(new KDPlayer(UWideString("P"), i));
    return mPlayers;
  }
  /// Everything a made map shows: tile heights and types, flags and camera.
  static uint32_t MapChecksum(KDMap& inMap, const GE3DPoint& inCamera) {
    // Two maps count as alike when this sum agrees, so whatever a test wants compared has to be
    // added here. The labels and the order of the calls are the same for each map.
    ESChecksum theChecksum;
    inMap.GetChecksum(theChecksum);
    for (int32_t x = 0; x < inMap.GetWidth(); ++x) {
      for (int32_t y = 0; y < inMap.GetHeight(); ++y) {
        const RTSTile* theTile = inMap.GetTile(x, y);
        if (theTile == nullptr) continue;
        // The height counts in thousandths, cut toward zero. It goes through a signed integer
        // because converting a negative float straight to unsigned is undefined: -0.5 becomes -500
        // and then wraps to a fixed unsigned value.
        theChecksum.AddChecksum("h", static_cast<uint32_t>(static_cast<int32_t>(theTile->GetElevation() * 1000.0f)));
        theChecksum.AddChecksum("t", static_cast<uint32_t>(theTile->GetTerrainType()));
      }
    }
    theChecksum.AddChecksum("flags", inMap.GetMapFlags());
    // Both ground coordinates go into one number: a camera at (29, 29) gives 2929. The camera's
    // height is left out.
    theChecksum.AddChecksum("camera", static_cast<uint32_t>(inCamera.x * 100.0f + inCamera.y));
    return theChecksum.GetTotalChecksum();
  }
  std::vector<KDPlayer*> mPlayers;
  KDGameOptions mOptions;
};

TEST(KDRandomMapScriptKeys, KeysAreFoundByTheirBeginningAndTheLastOneCounts) {
  // The key begins at offset 1023, behind nothing but blanks, so a reader that takes a line in
  // bounded pieces must still see it as the first word.
  const std::string theLong = std::string(1023, ' ') + "StringTableID 77\n";
  const struct {
    const char* mName;
    std::string mText;
    bool mGenerator;
    const char* mGeneratorName;
    bool mHasID;
    int32_t mID;
    // 1000000 is the help id expected when a script has no StringHelpID. A missing StringTableID
    // shows differently: mHasID is false and the id stays 0.
    int32_t mHelp;
  } kCases[] = {
      {"plain", "UseMapGenerator \"Gen\"\nStringTableID 12\nStringHelpID 34\n", true, "Gen", true, 12, 34},
      {"prefix", "UseMapGeneratorX \"Gen\"\nStringTableIDs 5\nStringHelpIDx 6\n", true, "Gen", true, 5, 6},
      {"repeated", "StringTableID 1\nStringTableID 2\nUseMapGenerator \"A\"\nUseMapGenerator \"B\"\n", true, "B", true, 2,
       1000000},
      {"commas and tabs", "\tStringTableID,\t44\n", false, "", true, 44, 1000000},
      {"parenthesised word", "StringTableID (1 2) 3\n", false, "", false, 0, 1000000},
      {"key not first", "Style StringTableID 9\n", false, "", false, 0, 1000000},
      {"no quotes", "UseMapGenerator Gen\n", false, "", false, 0, 1000000},
      {"long line read in pieces", theLong, false, "", true, 77, 1000000},
  };
  for (const auto& theCase : kCases) {
    SCOPED_TRACE(theCase.mName);
    // The script is passed as text, so these cases need neither files nor the loaded type list.
    const KDRandomMap::ScriptKeys theKeys = KDRandomMap::ReadScriptKeys(theCase.mText);
    EXPECT_EQ(theKeys.mHasGenerator, theCase.mGenerator);
    EXPECT_EQ(theKeys.mGenerator, UWideString(theCase.mGeneratorName));
    EXPECT_EQ(theKeys.mHasStringID, theCase.mHasID);
    EXPECT_EQ(theKeys.mStringID, theCase.mID);
    EXPECT_EQ(theKeys.mHelpID, theCase.mHelp);
  }
}

TEST_F(KDRandomMapDriverTest, EveryScriptOfTheInstalledModuleIsATypeBeforeTheBuiltInOnes) {
  const std::vector<UWideString>& theNames = KDRandomMap::GetRandomTypeNames();
  // Thirteen scripts take the indices 0 to 12 and the two built-in types follow at 13 and 14. A
  // script added to the game data shifts these numbers and the range of the styles suite at the
  // end.
  ASSERT_EQ(KDRandomMap::GetNumberOfTypes(), 15u);
  for (const UWideString& theName : theNames) {
    uint32_t theIndex = 0;
    EXPECT_EQ(KDRandomMap::FindType(theName, theIndex), 0) << theName.ToUTF8();
    EXPECT_LT(theIndex, 13u);
  }
  EXPECT_EQ(KDRandomMap::GetTypeName(13), UWideString("Random"));
  EXPECT_EQ(KDRandomMap::GetTypeName(14), UWideString("Tourney"));
  uint32_t theIndex = 0;
  ASSERT_EQ(KDRandomMap::FindType(UWideString("Plains"), theIndex), 0);
  EXPECT_EQ(KDRandomMap::GetTypeStringID(theIndex), 27001);
  // Names are matched with their case: "Plains" was found just above, "plains" is not.
  EXPECT_EQ(KDRandomMap::FindType(UWideString("plains"), theIndex), KDRandomMap::kkdrmTypeNotFound);
}

TEST_F(KDRandomMapDriverTest, AScriptWhoseModuleIsMissingMakesNoType) {
  // The scripts are there, but the plug-in folder holds no generator.
  KDRandomMap::LoadTypes(UWideString(ORVANE_SOURCE_DIR), GameFolder());
  // Just the two built-in types remain, and "Random" moves from index 13 to 0. An index is
  // therefore good only for the list it was looked up in; the name is what stays.
  ASSERT_EQ(KDRandomMap::GetNumberOfTypes(), 2u);
  EXPECT_EQ(KDRandomMap::GetTypeName(0), UWideString("Random"));
}

TEST(KDRandomMapTables, MapSidesGiveGridSidesAndSizeClasses) {
  const struct {
    // In these rows the grid side is the next power of two above the map side, so 1023 still gets
    // 1024, while 1024 and 0 get none. The class is the first listed size that holds the side: 58
    // gives 1, 160 gives 4, and 161 is past the last and gives -1.
    int32_t mSide, mGrid, mClass;
  } kCases[] = {{48, 64, 0}, {58, 64, 1}, {76, 128, 2}, {106, 128, 3}, {160, 256, 4},
                {161, 256, -1}, {1023, 1024, -1}, {1024, 0, -1}, {0, 0, 0}};
  for (const auto& theCase : kCases) {
    EXPECT_EQ(KDRandomMap::GridSideFor(theCase.mSide), theCase.mGrid) << theCase.mSide;
    EXPECT_EQ(KDRandomMap::SizeClassFor(theCase.mSide), theCase.mClass) << theCase.mSide;
  }
  EXPECT_EQ(KDRandomMap::JoinName("stone (small) mine"), "stonesmallmine");
}

TEST(KDRandomMapPlayable, StartAreasMustBeDryAndPositionsSixTilesApart) {
  KDMap theMap(48, 48, 3, 0);
  // One tile below zero height makes the water. The start area around (30, 32) spans y from 30 to
  // 34, so it touches this tile with its outermost row.
  theMap.GetTile(30, 30)->SetElevation(-1.0f);
  const struct {
    const char* mName;
    float mX2, mY2;
    uint8_t mUnused2;
    // The limit itself is allowed: 16.0 - 10.0 = 6 passes and 15.9 - 10.0 = 5.9 fails. With x at
    // 46 the area reaches 48, one past the last tile, 47. A position marked unused is left out of
    // both the distance and the water check.
    bool mPlayable;
  } kCases[] = {{"far apart", 20.0f, 10.0f, 0, true},
                {"5.9 apart", 15.9f, 10.0f, 0, false},
                {"6 apart", 16.0f, 10.0f, 0, true},
                {"too near but unused", 11.0f, 10.0f, 1, true},
                {"start area with a wet tile", 30.0f, 32.0f, 0, false},
                {"wet start area of an unused position", 30.0f, 32.0f, 1, true},
                {"start area off the map", 46.0f, 10.0f, 0, false}};
  for (const auto& theCase : kCases) {
    KDRMAttributes theAttributes{};
    // The list has to know its element size before the first append, and it is freed by hand at
    // the end of each round.
    KDRMListInit(&theAttributes.mPlayerPositions, sizeof(KDRMPlayer));
    // The start area is given as offsets from the position, two low and two high ones, so here it
    // covers five by five tiles.
    theAttributes.mStartArea[0] = -2;
    theAttributes.mStartArea[1] = -2;
    theAttributes.mStartArea[2] = 2;
    theAttributes.mStartArea[3] = 2;
    const KDRMPlayer theFirst{10.0f, 10.0f, 10, 10, 1, 0, {}};
    const KDRMPlayer theSecond{theCase.mX2, theCase.mY2, static_cast<int32_t>(theCase.mX2),
                               static_cast<int32_t>(theCase.mY2), 2, theCase.mUnused2, {}};
    KDRMListAppend(&theAttributes.mPlayerPositions, &theFirst);
    KDRMListAppend(&theAttributes.mPlayerPositions, &theSecond);
    EXPECT_EQ(KDRandomMap::IsPlayable(theAttributes, theMap), theCase.mPlayable) << theCase.mName;
    KDRMListFree(&theAttributes.mPlayerPositions);
  }
}

TEST_F(KDRandomMapDriverTest, AlliedPlayersFormTeamsAndWantedCountsMergeThem) {
  // Players 1, 2 and 3 are allied; 4 and 5 stand alone.
  std::vector<KDPlayer*>& thePlayers = MakePlayers(5);
  for (uint32_t c = 1; c <= 3; ++c) {
    // Stance 0 means allied. It is set in both directions and toward the player itself.
    for (uint32_t d = 1; d <= 3; ++d) thePlayers[c]->mStance[d] = 0;
  }
  for (uint32_t c = 4; c <= 5; ++c) {
    for (uint32_t d = 1; d <= 5; ++d) {
      if (d != c) thePlayers[c]->mStance[d] = 1;
    }
  }
  // Zero, negative counts and a count already met leave the teams alone. Wanting 2 from {3, 1, 1}
  // joins the two single players into {3, 2}; wanting 1 joins everybody into {5}.
  const struct {
    int32_t mWanted;
    std::vector<uint32_t> mSizes;
  } kCases[] = {{-1, {3, 1, 1}}, {0, {3, 1, 1}}, {-5, {3, 1, 1}}, {1, {5}}, {2, {3, 2}}, {3, {3, 1, 1}}};
  // This module is not loaded. The driver then reports that it is unbound, yet building and
  // reducing teams still work, since they need just the players and the attributes.
  PIMModule theModule;
  for (const auto& theCase : kCases) {
    KDRandomMap theMap(theModule, mOptions, thePlayers);
    EXPECT_FALSE(theMap.IsBound());
    theMap.GetAttributes().mWantedTeams = theCase.mWanted;
    // The order matters: the teams are first built from the stances, and ReduceTeams then merges
    // what it finds in that list.
    theMap.BuildTeams();
    theMap.ReduceTeams();
    const KDRMList& theTeams = theMap.GetAttributes().mTeams;
    std::vector<uint32_t> theSizes;
    for (uint32_t i = 0; i < theTeams.mCount; ++i)
      theSizes.push_back(static_cast<const KDRMTeam*>(KDRMListAt(&theTeams, i))->mPlayers.mCount);
    EXPECT_EQ(theSizes, theCase.mSizes) << theCase.mWanted;
  }
}

TEST_F(KDRandomMapDriverTest, AnUnknownTypeOrAHugeMapLeavesTheMapUntouched) {
  std::vector<KDPlayer*>& thePlayers = MakePlayers(2);
  KDMap theMap(48, 48, 3, 0);
  // The camera starts with recognisable values, so a failed call that wrote to it would show.
  GE3DPoint theCamera{1.0f, 2.0f, 3.0f};
  std::unique_ptr<KDRandomMap> thePlacement;
  EXPECT_EQ(KDRandomMap::Generate(mOptions, thePlayers, 1, UWideString("Nowhere"), 5, theMap, theCamera, thePlacement),
            KDRandomMap::kkdrmTypeNotFound);
  EXPECT_NE(KDRandomMap::Generate(mOptions, thePlayers, 1, UWideString("Random"), 5, theMap, theCamera, thePlacement),
            0)
      << "a built-in entry has no generator";
  EXPECT_EQ(theCamera.x, 1.0f);
  EXPECT_EQ(thePlacement, nullptr);
}

TEST_F(KDRandomMapDriverTest, SeedsZeroAndOneMakeTheSameMapAndTheCameraFollowsThePlayer) {
  std::vector<KDPlayer*>& thePlayers = MakePlayers(3);
  std::vector<uint32_t> theChecksums;
  // Camera player 0 stands for nobody, so the camera goes to the middle of the map: 58 / 2 = 29 on
  // both axes.
  for (uint32_t theSeed : {0u, 1u}) {
    KDMap theMap(58, 58, 4, 0);
    GE3DPoint theCamera;
    std::unique_ptr<KDRandomMap> thePlacement;
    ASSERT_EQ(KDRandomMap::Generate(mOptions, thePlayers, 0, UWideString("continental"), theSeed, theMap, theCamera,
                                    thePlacement),
              0);
    EXPECT_FLOAT_EQ(theCamera.x, 29.0f);
    EXPECT_FLOAT_EQ(theCamera.y, 29.0f);
    theChecksums.push_back(MapChecksum(theMap, theCamera));
  }
  EXPECT_EQ(theChecksums[0], theChecksums[1]);

  for (int32_t theCameraPlayer = 1; theCameraPlayer <= 3; ++theCameraPlayer) {
    KDMap theMap(58, 58, 4, 0);
    GE3DPoint theCamera;
    std::unique_ptr<KDRandomMap> thePlacement;
    ASSERT_EQ(KDRandomMap::Generate(mOptions, thePlayers, theCameraPlayer, UWideString("Plains"), 99, theMap,
                                    theCamera, thePlacement),
              0);
    const KDRMList& thePositions = thePlacement->GetAttributes().mPlayerPositions;
    // Positions are listed without the world's player, so player 1 is entry 0. The index check
    // that follows confirms this order before the camera is compared.
    const auto* thePosition =
        static_cast<const KDRMPlayer*>(KDRMListAt(&thePositions, static_cast<uint32_t>(theCameraPlayer - 1)));
    EXPECT_EQ(thePosition->mPlayerIndex, theCameraPlayer);
    EXPECT_FLOAT_EQ(theCamera.x, thePosition->mX);
    EXPECT_FLOAT_EQ(theCamera.y, thePosition->mY);
  }
}

// Kept at namespace scope so that the captureless lambda given to SetProgressReport can reach it.
std::vector<float> sReportedProgress;

// The loading screen hears of each attempt's stages in their order; an
// attempt that is not playable stops after filtering its heights, and only
// the playable one goes on to its resources and trees.
TEST_F(KDRandomMapDriverTest, EveryAttemptReportsItsStagesProgressInOrder) {
  std::vector<KDPlayer*>& thePlayers = MakePlayers(4);
  sReportedProgress.clear();
  KDRandomMap::SetProgressReport([](float inFraction) { sReportedProgress.push_back(inFraction); });
  KDMap theMap(48, 48, 5, 0);
  GE3DPoint theCamera;
  std::unique_ptr<KDRandomMap> thePlacement;
  const int32_t theResult =
      KDRandomMap::Generate(mOptions, thePlayers, 0, UWideString("Small Islands"), 7, theMap, theCamera, thePlacement);
  // Taken off before the first assertion, because a failing ASSERT leaves the test at once and the
  // static callback would stay in place for later tests.
  KDRandomMap::SetProgressReport(nullptr);
  ASSERT_EQ(theResult, 0);
  const std::vector<float> kPlayable = {0.10f, 0.14f, 0.18f, 0.22f, 0.26f, 0.30f, 0.34f, 0.38f, 0.42f, 0.46f};
  const std::vector<float> kUnplayable(kPlayable.begin(), kPlayable.begin() + 8);
  ASSERT_GE(sReportedProgress.size(), kPlayable.size());
  // The number of rejected attempts is not fixed, so the reports are split from the end: the last
  // ten belong to the playable attempt, and the rest must be whole groups of eight. For instance,
  // 26 reports mean two rejected attempts, 16 + 10.
  const size_t theUnplayableReports = sReportedProgress.size() - kPlayable.size();
  ASSERT_EQ(theUnplayableReports % kUnplayable.size(), 0u);
  for (size_t i = 0; i < theUnplayableReports; ++i) {
    EXPECT_FLOAT_EQ(sReportedProgress[i], kUnplayable[i % kUnplayable.size()]) << i;
  }
  for (size_t i = 0; i < kPlayable.size(); ++i) {
    EXPECT_FLOAT_EQ(sReportedProgress[theUnplayableReports + i], kPlayable[i]) << i;
  }
  // Nothing is reported once the interface has gone.
  sReportedProgress.clear();
  KDMap theSecondMap(48, 48, 5, 0);
  ASSERT_EQ(KDRandomMap::Generate(mOptions, thePlayers, 0, UWideString("Plains"), 7, theSecondMap, theCamera,
                                  thePlacement),
            0);
  EXPECT_TRUE(sReportedProgress.empty());
}

TEST(KDRandomMapTables, HeightsFallInTheirBands) {
  const struct {
    float mSteps;
    // The rows fit this sum: round the steps down, add 10, drop the sign and cap at 30. So 15.5
    // gives 15 + 10 = 25, -0.5 gives -1 + 10 = 9, -25 gives -15 and thus 15, and 40 gives 50,
    // capped to 30.
    int32_t mBand;
  } kCases[] = {{15.5f, 25}, {25.0f, 30}, {40.0f, 30}, {-11.0f, 1}, {0.0f, 10}, {-0.5f, 9}, {-25.0f, 15}};
  for (const auto& theCase : kCases) EXPECT_EQ(KDRandomMap::BandForSteps(theCase.mSteps), theCase.mBand) << theCase.mSteps;
}

TEST(KDRandomMapTables, NoiseValuesSelectTheirRegionsTerrainSetWithTheFirstAsFallBack) {
  KDRMAttributes a{};
  KDRMListInit(&a.mTerrainRegions, sizeof(KDRMTerrainRegion));
  EXPECT_EQ(KDRandomMap::TerrainSetFor(a, 0.5f), -1) << "no regions";
  // Two regions that share their edge at 0.4, and a gap from 0.7 to 0.8.
  for (const KDRMTerrainRegion& theRegion :
       {KDRMTerrainRegion{0.0f, 0.4f, 5}, KDRMTerrainRegion{0.4f, 0.7f, 6}, KDRMTerrainRegion{0.8f, 0.9f, 7}}) {
    ASSERT_EQ(KDRMListAppend(&a.mTerrainRegions, &theRegion), 0);
  }
  const struct {
    float mValue;
    // Both edges belong to a region and the earlier region wins, so 0.4 gives 5 and 0.7 gives 6.
    // Values in the gap, such as 0.75, or outside all regions, such as 0.95 and -0.2, fall back to
    // the first region's set, 5.
    int32_t mSet;
  } kCases[] = {{0.0f, 5}, {0.4f, 5}, {0.41f, 6}, {0.7f, 6}, {0.75f, 5}, {0.9f, 7}, {0.95f, 5}, {-0.2f, 5}};
  for (const auto& theCase : kCases) EXPECT_EQ(KDRandomMap::TerrainSetFor(a, theCase.mValue), theCase.mSet) << theCase.mValue;
  KDRMListFree(&a.mTerrainRegions);
}

TEST_F(KDRandomMapDriverTest, LandCodesSpreadOnlyFromCodesThatDecodeToAnIndexOfOneTo99) {
  std::vector<KDPlayer*>& thePlayers = MakePlayers(2);
  KDMap theMap(58, 58, 3, 0);
  GE3DPoint theCamera;
  std::unique_ptr<KDRandomMap> thePlacement;
  ASSERT_EQ(KDRandomMap::Generate(mOptions, thePlayers, 0, UWideString("Plains"), 3, theMap, theCamera, thePlacement), 0);
  KDRMAttributes& a = thePlacement->GetAttributes();
  // The cells form a square with one more point than the grid has sides: a map side of 58 has grid
  // side 64, so N is 65 and cell (20, 20) lies at 20 * N + 20.
  const int32_t N = a.mGridSide + 1;
  // One code at a time on dry land without codes: a code runs on along
  // rising x and y (a pass reads the cells it has changed), or not at all.
  const struct {
    // The rows fit two ways of decoding: small codes less 1, and codes from 1024 up less 1024. So
    // 1 and 1024 give 0, 101 and 1124 give 100, and none of these spread; 100 and 1123 give 99 and
    // still do.
    int32_t mCode;
    bool mSpreads;
  } kCases[] = {{1, false}, {101, false}, {1024, false}, {1027, true}, {5, true}, {100, true}, {1123, true}, {1124, false}};
  for (const auto& theCase : kCases) {
    std::fill(a.mLandCodes.mCells, a.mLandCodes.mCells + N * N, 0);
    a.mLandCodes.mCells[20 * N + 20] = theCase.mCode;
    const int32_t theChanged = thePlacement->SpreadLandCodes(1);
    EXPECT_EQ(theChanged > 0, theCase.mSpreads) << theCase.mCode;
    EXPECT_EQ(a.mLandCodes.mCells[21 * N + 21], theCase.mSpreads ? theCase.mCode : 0) << theCase.mCode;
    // The cell just behind the start stays empty, which tells the one-way run from a spread to all
    // neighbours.
    EXPECT_EQ(a.mLandCodes.mCells[19 * N + 19], 0) << theCase.mCode;
  }
  // A module's radius far beyond the grid reaches as far as the grid does,
  // in a pass over the grid rather than over the radius.
  std::vector<std::vector<int32_t>> theSpread;
  // N already exceeds the longest distance on the grid, 64, so larger radii must change nothing
  // more. INT32_MAX also catches sums of position and radius that would overflow.
  for (int32_t theRadius : {N, 1 << 30, INT32_MAX}) {
    std::fill(a.mLandCodes.mCells, a.mLandCodes.mCells + N * N, 0);
    a.mLandCodes.mCells[20 * N + 20] = 5;
    EXPECT_GT(thePlacement->SpreadLandCodes(theRadius), 0) << theRadius;
    // The cells are copied out because the next round clears the same array.
    theSpread.emplace_back(a.mLandCodes.mCells, a.mLandCodes.mCells + N * N);
  }
  EXPECT_EQ(theSpread[0], theSpread[1]);
  EXPECT_EQ(theSpread[0], theSpread[2]);
}

TEST_F(KDRandomMapDriverTest, StringID22012TogglesTheFirstMapFlag) {
  const fs::path theRoot = fs::temp_directory_path() / ("kdrandommapflag-" + std::to_string(::getpid()));
  fs::create_directories(theRoot / "data" / "Random Map Scripts");
  for (const char* theID : {"22012", "22013"}) {
    // The two scripts differ only in their id. Each stream is a temporary that closes at the end
    // of its statement, so both files are complete before LoadTypes reads them.
    std::ofstream(theRoot / "data" / "Random Map Scripts" / (std::string("Id") + theID + ".rmv"))
        << "UseMapGenerator \"Standard Generator\"\nStringTableID " << theID << "\nStyle plains\n";
  }
  // Replaces the list made in SetUp: the generator still comes from the game folder, while the
  // scripts come from the temporary one. A type takes its name from the script's file name without
  // the extension.
  KDRandomMap::LoadTypes(UWideString(GameFolder()), theRoot.string() + "/");
  std::vector<KDPlayer*>& thePlayers = MakePlayers(2);
  std::vector<uint32_t> theFlags;
  for (const char* theType : {"Id22012", "Id22013"}) {
    KDMap theMap(48, 48, 3, 0);
    GE3DPoint theCamera;
    std::unique_ptr<KDRandomMap> thePlacement;
    ASSERT_EQ(KDRandomMap::Generate(mOptions, thePlayers, 0, UWideString(theType), 8, theMap, theCamera, thePlacement), 0);
    theFlags.push_back(theMap.GetMapFlags());
  }
  // With the same seed and style, exactly the lowest bit may differ. The test does not say which
  // of the two maps has it set.
  EXPECT_EQ(theFlags[0] ^ theFlags[1], 1u);
  fs::remove_all(theRoot);
}

/// Every style on every map size, with 2 to 8 players: playable, and the
/// same map and the same record, field by field, twice from one seed.
class KDRandomMapStyles : public KDRandomMapDriverTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(KDRandomMapStyles, EveryStyleMakesAPlayableMapTwiceAlike) {
  const auto [theStyle, theSize] = GetParam();
  const UWideString theType = KDRandomMap::GetRandomTypeNames()[static_cast<size_t>(theStyle)];
  // Each style meets several player counts across the sizes, and every
  // count from 2 to 8 comes up.
  const uint32_t thePlayerCount = 2 + static_cast<uint32_t>(theStyle + theSize) % 7;
  // Listed in the order of the size classes, so theSize serves both as the index here and as the
  // class expected in the attributes.
  static constexpr int32_t kSides[] = {48, 58, 76, 106, 160};
  const int32_t theSide = kSides[theSize];
  std::vector<KDPlayer*>& thePlayers = MakePlayers(thePlayerCount);
  std::vector<uint32_t> theChecksums;
  std::vector<std::vector<uint8_t>> theDumps;
  std::vector<uint32_t> theRecordChecksums;
  for (int theRun = 0; theRun < 2; ++theRun) {
    KDMap theMap(theSide, theSide, thePlayerCount + 1, 0);
    GE3DPoint theCamera;
    std::unique_ptr<KDRandomMap> thePlacement;
    // The seed is the same in both runs, while map, camera and placement are new each time, so
    // nothing left from the first run can make the second agree.
    ASSERT_EQ(KDRandomMap::Generate(mOptions, thePlayers, 1, theType, 4242, theMap, theCamera, thePlacement), 0)
        << theType.ToUTF8();
    ASSERT_NE(thePlacement, nullptr);
    const KDRMAttributes& theAttributes = thePlacement->GetAttributes();
    EXPECT_TRUE(KDRandomMap::IsPlayable(theAttributes, theMap));
    EXPECT_EQ(theAttributes.mPlayerPositions.mCount, thePlayerCount);
    EXPECT_EQ(theAttributes.mMapSizeClass, theSize);
    theChecksums.push_back(MapChecksum(theMap, theCamera));
    theDumps.emplace_back();
    KDRMDumpAttributes(theAttributes, theDumps.back());
    theRecordChecksums.push_back(KDRMAttributesChecksum(theAttributes));
  }
  EXPECT_EQ(theChecksums[0], theChecksums[1]);
  ASSERT_EQ(theDumps[0].size(), theDumps[1].size());
  // Compared as a plain truth value, so a mismatch does not print two long byte vectors; the sizes
  // were compared just before.
  EXPECT_TRUE(theDumps[0] == theDumps[1]);
  EXPECT_EQ(theRecordChecksums[0], theRecordChecksums[1]);
}

// Thirteen styles on five sizes make 65 cases. The upper bounds are excluded, and 13 has to follow
// the number of installed scripts: with fewer scripts the lookup by style would run past the end
// of the names, with more the last ones would go untested.
INSTANTIATE_TEST_SUITE_P(Styles, KDRandomMapStyles, ::testing::Combine(::testing::Range(0, 13), ::testing::Range(0, 5)));

}  // namespace
