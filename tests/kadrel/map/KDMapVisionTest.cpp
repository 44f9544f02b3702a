// Players' vision on the map: vision in a circle (with its edges, filters
// and shared vision), revealing, blacking out, restoring and forgetting
// explored tiles for two players, and units following the ground when it
// moves under them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerStatistics.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

// A side of 16 gives 15 x 15 = 225 tiles, which is the count that the WholeMap circle expects and
// the length of the vectors from Counts and ViewCounts.
constexpr int32_t kMapSize = 16;  // tiles 0..14 per side; the last column and row have none
constexpr uint32_t kSlots = 3;    // nature and players 1 and 2
constexpr uint32_t kExplored = KDPlayerStatistics::kExploredTiles;
constexpr int32_t kStatStart = 1000;  // room for the statistic to fall

/// Nature and two players on a flat 16 x 16 map; player 2 shares the vision
/// of player 1 where a test asks for it.
class KDMapVisionFixture : public ::testing::Test {
 protected:
  // Builds the world in dependency order: the terrain table, then the map, then one player per
  // slot. The global flags come last. TearDown has to undo every global set here, since gWorld and
  // gGameReady outlive the fixture.
  void SetUp() override {
    // Tables are process-wide, so whatever an earlier test loaded is dropped before the single
    // terrain record goes in.
    KDReleaseDatabaseTables();
    FSMemoryFile theFile = KDTestMemoryFile(
        KDTestCompile("table = DBTerrain\n[record]\nBaseTexture = \"grass\"\nTextureSetSlot = 0\nID = 3\n"));
    ASSERT_EQ(KDLoadDatabaseTable(kkdttTerrain, theFile), keseOK);
    mMap = std::make_unique<KDMap>(kMapSize, kMapSize, kSlots, 0);
    for (uint32_t i = 0; i < kSlots; ++i) {
      // The fixture owns these players through the raw pointers in gWorld. TearDown deletes them
      // and nulls the slots so that the next test does not find dangling ones.
      gWorld.mPlayers[i] = new KDPlayer(i);
      P(i).mStatistics.AddToStat(kExplored, kStatStart);
    }
    mSavedPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = kSlots;
    // With no local player, no vertex view count may change. Tests that look at vertices pick a
    // local player themselves.
    gWorld.mLocalPlayerIndex = -1;
    gGameReady = true;
  }
  void TearDown() override {
    gGameReady = false;
    gGameRunning = false;
    gWorld.mLocalPlayerIndex = -1;
    gWorld.mNumberOfPlayers = mSavedPlayerCount;
    // The map goes while the players still exist, and the tables are released after both.
    mMap.reset();
    for (RTSPlayer*& thePlayer : gWorld.mPlayers) {
      delete thePlayer;
      thePlayer = nullptr;
    }
    KDReleaseDatabaseTables();
  }

  static KDPlayer& P(uint32_t inIndex) { return *gWorld.GetKDPlayer(inIndex); }
  // Returns the change since SetUp rather than the raw statistic, so a fall shows up as a negative
  // number: 1000 falling to 925 reads as -75.
  static int32_t Explored(uint32_t inIndex) { return P(inIndex).mStatistics.GetStat(kExplored) - kStatStart; }

  // Visits row by row, columns innermost, and skips positions without a tile. The order is fixed,
  // which lets callers match a tile to an entry of a vector by position alone, as Counts,
  // ViewCounts and the running index in the player-wide test do.
  template <class Visit>
  void ForEachTile(Visit inVisit) const {
    for (int32_t theRow = 0; theRow < mMap->GetTilesPerSide(); ++theRow) {
      for (int32_t theColumn = 0; theColumn < mMap->GetTilesPerSide(); ++theColumn) {
        if (KDTile* theTile = mMap->GetKDTile(theColumn, theRow)) inVisit(theColumn, theRow, *theTile);
      }
    }
  }
  /// Every tile's count of the player, in grid order.
  std::vector<uint32_t> Counts(uint32_t inPlayer) const {
    std::vector<uint32_t> theCounts;
    ForEachTile([&](int32_t, int32_t, KDTile& inTile) { theCounts.push_back(inTile.GetPlayerValue(inPlayer)); });
    return theCounts;
  }
  void Fill(uint32_t inPlayer, uint32_t inValue) {
    ForEachTile([&](int32_t, int32_t, KDTile& inTile) { inTile.SetPlayerValue(inValue, inPlayer); });
  }
  // Same order and length as Counts, but read from the terrain mesh: the vertex at a tile's own
  // column and row stands for that tile.
  std::vector<uint16_t> ViewCounts() const {
    std::vector<uint16_t> theCounts;
    ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile&) {
      theCounts.push_back(mMap->GetTerrainMesh().GetViewCount(inColumn, inRow));
    });
    return theCounts;
  }

  std::unique_ptr<KDMap> mMap;
  uint32_t mSavedPlayerCount = 0;
};

/// Whether tile (c, r) belongs to the disc: the tile under the centre for
/// radii of at most 1, else every tile whose centre lies in the circle.
bool InDisc(float inX, float inY, float inRadius, int32_t inColumn, int32_t inRow) {
  if (inRadius <= 1.0f) {
    // Adding a half and taking the floor rounds to the nearest tile centre: (3.4, 3.6) becomes
    // (3.9, 4.1) and so tile (3, 4). A bare cast would truncate towards zero and send -0.5 to
    // column 0 instead of -1.
    return inColumn == static_cast<int32_t>(std::floor(inX + 0.5f)) &&
           inRow == static_cast<int32_t>(std::floor(inY + 0.5f));
  }
  const float theDx = inX - static_cast<float>(inColumn);
  const float theDy = inY - static_cast<float>(inRow);
  // The edge counts as inside. With radius 2 around a tile centre, the offset (2, 0) gives 4 <= 4
  // and belongs to the disc, while (2, 1) gives 5 and does not, leaving 13 tiles.
  return theDx * theDx + theDy * theDy <= inRadius * inRadius;
}

// ------------------------------------------------------ vision in a circle

struct CircleCase {
  const char* mName;
  float mX;
  float mY;
  float mRadius;
  uint32_t mTiles;  ///< tiles of the disc that exist
};

// Each circle runs against each prior count of player 1, because a tile never seen, one merely
// explored and one already in view respond differently to the same call.
class KDMapVisionCircle : public KDMapVisionFixture,
                          public ::testing::WithParamInterface<std::tuple<CircleCase, uint32_t>> {};

TEST_P(KDMapVisionCircle, RaisesTheDiscAndRemovingGivesEveryCountBack) {
  // Named copies: lambdas below use them (clang 14 cannot capture bindings).
  const CircleCase theCase = std::get<0>(GetParam());
  const uint32_t thePrior = std::get<1>(GetParam());
  // Distinct non-zero values for nature and player 2 make a write that spills into a neighbouring
  // player's count visible when the vectors are compared at the end.
  Fill(0, 7);  // nature shares player 1's word
  Fill(1, thePrior);
  Fill(2, 5);
  const std::vector<uint32_t> theNature = Counts(0);
  const std::vector<uint32_t> theOther = Counts(2);

  mMap->AddVisionInCircle(&P(1), theCase.mX, theCase.mY, theCase.mRadius, false, false);
  uint32_t theRaised = 0;
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    const bool theInDisc = InDisc(theCase.mX, theCase.mY, theCase.mRadius, inColumn, inRow);
    // A count of 0 means unexplored, 1 explored but out of view, and above that one more for each
    // viewer. A first sighting therefore jumps from 0 to 2, while 1 becomes 2 and 3 becomes 4.
    const uint32_t theExpected = !theInDisc ? thePrior : thePrior == 0 ? 2u : thePrior + 1;
    EXPECT_EQ(inTile.GetPlayerValue(1), theExpected) << "tile " << inColumn << ", " << inRow;
    theRaised += theInDisc ? 1 : 0;
  });
  // Guards the model itself: without the hand-counted number, a mistake in InDisc matched by the
  // same mistake in the map would go unnoticed.
  EXPECT_EQ(theRaised, theCase.mTiles);
  // The statistic grows only for tiles that had a count of 0, so priors of 1 and 3 must leave it
  // alone even though their counts rise.
  EXPECT_EQ(Explored(1), thePrior == 0 ? static_cast<int32_t>(theCase.mTiles) : 0);

  // Removal has to repeat the arguments of the add exactly, since it lowers the counts of the same
  // disc by one: 2 goes to 1, and 4 goes back to 3.
  mMap->RemoveVisionInCircle(&P(1), theCase.mX, theCase.mY, theCase.mRadius, false, false);
  // A tile once seen stays explored; every other count is as before.
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    const bool theInDisc = InDisc(theCase.mX, theCase.mY, theCase.mRadius, inColumn, inRow);
    EXPECT_EQ(inTile.GetPlayerValue(1), theInDisc && thePrior == 0 ? 1u : thePrior)
        << "tile " << inColumn << ", " << inRow;
  });
  EXPECT_EQ(Counts(0), theNature);
  EXPECT_EQ(Counts(2), theOther);
  // Losing sight of a tile does not take back its exploration, so the figure is the same as before
  // the removal.
  EXPECT_EQ(Explored(1), thePrior == 0 ? static_cast<int32_t>(theCase.mTiles) : 0);
  EXPECT_EQ(Explored(2), 0);
  // Vertices are the local player's view only.
  EXPECT_EQ(ViewCounts(), std::vector<uint16_t>(theNature.size(), 0));
}

// Tile counts can be checked by hand. BetweenTileCentres has offsets of 0.5 and 1.5 on both axes,
// a 4 x 4 block, because 2.5 with 0.5 gives 6.5 > 6.25. CentreOffTheMap keeps three tiles in
// column 0 and one in column 1. A corner keeps 6 of the 13.
INSTANTIATE_TEST_SUITE_P(
    Discs, KDMapVisionCircle,
    ::testing::Combine(::testing::Values(CircleCase{"RadiusTwo", 6.0f, 6.0f, 2.0f, 13},
                                         CircleCase{"RadiusOneAndAHalf", 6.0f, 6.0f, 1.5f, 9},
                                         CircleCase{"BetweenTileCentres", 6.5f, 6.5f, 2.5f, 16},
                                         CircleCase{"RadiusOneIsTheTileUnderThePoint", 3.4f, 3.6f, 1.0f, 1},
                                         CircleCase{"FirstCorner", 0.0f, 0.0f, 2.0f, 6},
                                         CircleCase{"LastCornerWithTiles", 14.0f, 14.0f, 2.0f, 6},
                                         CircleCase{"CentreOffTheMap", -1.0f, 5.0f, 2.0f, 4},
                                         CircleCase{"WholeMap", 7.0f, 7.0f, 30.0f, 15 * 15}),
                       ::testing::Values(0u, 1u, 3u)),
    [](const auto& inInfo) {
      // The prior is part of the name because googletest needs unique names within a suite, and
      // each circle appears three times.
      return std::string(std::get<0>(inInfo.param).mName) + "_Prior" + std::to_string(std::get<1>(inInfo.param));
    });

struct FilterCase {
  const char* mName;
  bool mGameReady;
  bool mUnderwaterOnly;
  uint32_t mTiles;
};

class KDMapVisionFilter : public KDMapVisionFixture, public ::testing::WithParamInterface<FilterCase> {};

// Exactness comes from two checks together: no raised tile may lie outside the disc or above
// water, and the number raised must equal the expected count.
TEST_P(KDMapVisionFilter, OnlyTheTilesAskedFor) {
  const FilterCase& theCase = GetParam();
  // Overrides the true set by SetUp. While the flag is false, adding vision is expected to raise
  // no tile at all.
  gGameReady = theCase.mGameReady;
  // Two vertices of the disc under water: their tiles are the underwater ones.
  mMap->GetTerrainMesh().SetZ(3, 3, -1.0f);
  // Both vertices lie inside the circle around (4, 4), at offsets (-1, -1) and (0, -1), so the
  // underwater filter has exactly two tiles to find out of 29.
  mMap->GetTerrainMesh().SetZ(4, 3, -0.5f);
  mMap->AddVisionInCircle(&P(1), 4.0f, 4.0f, 3.0f, false, theCase.mUnderwaterOnly);
  uint32_t theRaised = 0;
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    if (inTile.GetPlayerValue(1) == 0) return;
    ++theRaised;
    EXPECT_TRUE(InDisc(4.0f, 4.0f, 3.0f, inColumn, inRow));
    if (theCase.mUnderwaterOnly) {
      EXPECT_LT(mMap->GetVertexHeight(inColumn, inRow), 0.0f);
    }
  });
  EXPECT_EQ(theRaised, theCase.mTiles);
}

INSTANTIATE_TEST_SUITE_P(Filters, KDMapVisionFilter,
                         ::testing::Values(FilterCase{"AllTiles", true, false, 29},
                                           FilterCase{"UnderwaterOnly", true, true, 2},
                                           FilterCase{"NotBeforeTheGameIsReady", false, false, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ----------------------------------------------------------- shared vision

struct SharedCase {
  const char* mName;
  bool mIncludeSharers;
  int32_t mLocalPlayer;  ///< -1: none
  bool mSharerSees;
  // True when the local player is among those who gain the vision: the owner in any case, the
  // sharer only when sharers are included.
  bool mVerticesShown;
};

class KDMapVisionShared : public KDMapVisionFixture, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(KDMapVisionShared, SharersSeeWhatTheOwnerSees) {
  const SharedCase& theCase = GetParam();
  // Sharing runs one way here: player 2 receives what player 1 sees. Player 1 is the one passed to
  // every vision call below.
  P(1).AddVisionSharer(&P(2));
  gWorld.mLocalPlayerIndex = theCase.mLocalPlayer;
  const uint32_t theDisc = 13;  // radius 2

  mMap->AddVisionInCircle(&P(1), 6.0f, 6.0f, 2.0f, theCase.mIncludeSharers, false);
  uint32_t theOwner = 0;
  uint32_t theSharer = 0;
  uint32_t theVertices = 0;
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    const bool theInDisc = InDisc(6.0f, 6.0f, 2.0f, inColumn, inRow);
    // Each sum counts the tiles that hold the value expected of them, inside the disc or outside.
    // It reaches the number of all tiles only if none is wrong, so one comparison after the loop
    // covers the map.
    theOwner += inTile.GetPlayerValue(1) == (theInDisc ? 2u : 0u) ? 1 : 0;
    theSharer += inTile.GetPlayerValue(2) == (theInDisc && theCase.mSharerSees ? 2u : 0u) ? 1 : 0;
    // Vertices are expected at 2, not 4, even when both owner and sharer see the tile: only the
    // local player's sight is counted there, with the same step from 0 to 2 as on tiles.
    theVertices +=
        mMap->GetTerrainMesh().GetViewCount(inColumn, inRow) == (theInDisc && theCase.mVerticesShown ? 2u : 0u) ? 1
                                                                                                                 : 0;
  });
  const uint32_t theAll = static_cast<uint32_t>(Counts(1).size());
  EXPECT_EQ(theOwner, theAll);
  EXPECT_EQ(theSharer, theAll);
  EXPECT_EQ(theVertices, theAll);
  // What a sharer sees through another's eyes is not its own exploration.
  EXPECT_EQ(Explored(1), static_cast<int32_t>(theDisc));
  EXPECT_EQ(Explored(2), 0);

  // The sharer flag must match the one used when adding, otherwise the sharer's counts would not
  // come down with the owner's. Afterwards everyone who saw the disc keeps it as explored, at 1.
  mMap->RemoveVisionInCircle(&P(1), 6.0f, 6.0f, 2.0f, theCase.mIncludeSharers, false);
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    const bool theInDisc = InDisc(6.0f, 6.0f, 2.0f, inColumn, inRow);
    EXPECT_EQ(inTile.GetPlayerValue(1), theInDisc ? 1u : 0u);
    EXPECT_EQ(inTile.GetPlayerValue(2), theInDisc && theCase.mSharerSees ? 1u : 0u);
    EXPECT_EQ(mMap->GetTerrainMesh().GetViewCount(inColumn, inRow), theInDisc && theCase.mVerticesShown ? 1u : 0u);
  });
}

INSTANTIATE_TEST_SUITE_P(Sharers, KDMapVisionShared,
                         ::testing::Values(SharedCase{"LocalOwner", true, 1, true, true},
                                           SharedCase{"LocalSharer", true, 2, true, true},
                                           SharedCase{"LocalOwnerWithoutSharers", false, 1, false, true},
                                           SharedCase{"LocalSharerWithoutSharers", false, 2, false, false},
                                           SharedCase{"NoLocalPlayer", true, -1, true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------ player-wide visibility changes

enum WideOperation { kReveal, kRevealThroughVision, kBlackOut, kRestore, kForget };

struct Counts2 {
  uint32_t mOne;
  uint32_t mTwo;
};

// One operation with its expected effect written as functions of the counts before it, so the test
// body can apply the same checks to every operation.
struct WideCase {
  const char* mName;
  WideOperation mOperation;
  // Passed on as the operation's mark argument. Vertex view counts may change only when it is
  // true; otherwise mVertex is not consulted. ForgetExploredTiles takes no such argument.
  bool mMark;
  Counts2 (*mExpected)(Counts2 inBefore);
  int32_t mExploredPerUnexplored;  ///< statistic 24 of player 1 per tile it had unexplored
  int32_t mExploredPerExplored;    ///< ... per tile it had explored (count 1)
  int32_t (*mVertex)(uint32_t inOneBefore);  ///< view count after; -1: unchanged
};

// Differs from 0 and 1, the values the operations write, so that setting a view count can be told
// from leaving it alone or adding to it.
constexpr uint32_t kStartViewCount = 3;
constexpr uint32_t kValues[] = {0, 1, 3};  // unexplored, explored, in view of two

class KDMapVisionWide : public KDMapVisionFixture, public ::testing::WithParamInterface<WideCase> {};

TEST_P(KDMapVisionWide, ChangesThePlayersCountsAlone) {
  const WideCase& theCase = GetParam();
  P(1).AddVisionSharer(&P(2));
  gWorld.mLocalPlayerIndex = 1;
  // Every pair of counts of players 1 and 2 occurs; nature has explored all.
  std::vector<Counts2> theBefore;
  uint32_t k = 0;
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    // Player 1's value cycles fastest, player 2's every three tiles, so nine tiles cover all pairs
    // and the 225 tiles hold each pair 25 times. Tile 5, for example, gets 3 for player 1 and 1
    // for player 2.
    theBefore.push_back({kValues[k % 3], kValues[(k / 3) % 3]});
    inTile.SetPlayerValue(1, 0);
    inTile.SetPlayerValue(theBefore.back().mOne, 1);
    inTile.SetPlayerValue(theBefore.back().mTwo, 2);
    mMap->GetTerrainMesh().SetViewCount(inColumn, inRow, kStartViewCount);
    ++k;
  });

  switch (theCase.mOperation) {
    case kReveal: mMap->SetMapRevealedForPlayer(&P(1), theCase.mMark, false); break;
    case kRevealThroughVision: mMap->SetMapRevealedForPlayer(&P(1), theCase.mMark, true); break;
    case kBlackOut: mMap->BlackOutExploredTiles(&P(1), theCase.mMark); break;
    case kRestore: mMap->RestoreVisibilityForPlayer(&P(1), theCase.mMark); break;
    case kForget: mMap->ForgetExploredTiles(); break;
  }

  int32_t theExplored = 0;
  k = 0;
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    // Relies on this walk visiting tiles in the same order as the one that filled theBefore, hence
    // the reset of the index just above.
    const Counts2 theOld = theBefore[k++];
    const Counts2 theWanted = theCase.mExpected(theOld);
    EXPECT_EQ(inTile.GetPlayerValue(1), theWanted.mOne) << "tile " << inColumn << ", " << inRow;
    EXPECT_EQ(inTile.GetPlayerValue(2), theWanted.mTwo) << "tile " << inColumn << ", " << inRow;
    // Nature's tiles stay explored under every operation, including ForgetExploredTiles, which
    // names no player.
    EXPECT_EQ(inTile.GetPlayerValue(0), 1u);
    const int32_t theVertex = theCase.mMark ? theCase.mVertex(theOld.mOne) : -1;
    EXPECT_EQ(mMap->GetTerrainMesh().GetViewCount(inColumn, inRow),
              theVertex < 0 ? kStartViewCount : static_cast<uint32_t>(theVertex));
    // A third of the 225 tiles start unexplored and a third explored, so a reveal must add 75 to
    // player 1's statistic and a blackout must take 75 away.
    theExplored += theOld.mOne == 0 ? theCase.mExploredPerUnexplored : 0;
    theExplored += theOld.mOne == 1 ? theCase.mExploredPerExplored : 0;
  });
  EXPECT_EQ(Explored(1), theExplored);
  // The sharer's statistic stays put even where a reveal through vision turns its own tiles from
  // unexplored to explored.
  EXPECT_EQ(Explored(2), 0);
  EXPECT_EQ(Explored(0), 0);
}

// Revealing lifts only unexplored tiles, and only to 1: the player gets to know the ground without
// having a viewer there. Counts of 1 and 3 stay.
Counts2 RevealOne(Counts2 in) { return {in.mOne == 0 ? 1u : in.mOne, in.mTwo}; }
Counts2 RevealBoth(Counts2 in) {
  // The sharer sees every tile that player 1 sees for the first time.
  return {in.mOne == 0 ? 1u : in.mOne, in.mOne == 0 && in.mTwo == 0 ? 1u : in.mTwo};
}
// Only tiles out of view go dark. A tile with viewers keeps its count of 3, as its viewers will
// still be subtracted later.
Counts2 BlackOutOne(Counts2 in) { return {in.mOne == 1 ? 0u : in.mOne, in.mTwo}; }
// Drops all viewers but keeps the exploration: 3 and 1 both end at 1, and 0 stays 0.
Counts2 RestoreOne(Counts2 in) { return {in.mOne != 0 ? 1u : 0u, in.mTwo}; }
// The blackout rule applied to both players at once, yet with no change to the statistic, unlike a
// blackout.
Counts2 ForgetBoth(Counts2 in) { return {in.mOne == 1 ? 0u : in.mOne, in.mTwo == 1 ? 0u : in.mTwo}; }
// These functions take player 1's count before the operation and give the vertex value to expect,
// with -1 for a vertex that keeps its starting 3.
int32_t OneWhereUnexplored(uint32_t inOne) { return inOne == 0 ? 1 : -1; }
int32_t ZeroWhereExplored(uint32_t inOne) { return inOne == 1 ? 0 : -1; }
int32_t OneWhereSeen(uint32_t inOne) { return inOne != 0 ? 1 : -1; }
int32_t Unchanged(uint32_t) { return -1; }

// Each operation that takes a mark appears with it off and on. The rows with it off name a vertex
// function too, but the test ignores it there and expects unchanged view counts.
INSTANTIATE_TEST_SUITE_P(
    Operations, KDMapVisionWide,
    ::testing::Values(WideCase{"Reveal", kReveal, false, RevealOne, 1, 0, OneWhereUnexplored},
                      WideCase{"RevealMarked", kReveal, true, RevealOne, 1, 0, OneWhereUnexplored},
                      WideCase{"RevealThroughVision", kRevealThroughVision, false, RevealBoth, 1, 0, Unchanged},
                      WideCase{"RevealThroughVisionMarked", kRevealThroughVision, true, RevealBoth, 1, 0,
                               OneWhereUnexplored},
                      WideCase{"BlackOut", kBlackOut, false, BlackOutOne, 0, -1, ZeroWhereExplored},
                      WideCase{"BlackOutMarked", kBlackOut, true, BlackOutOne, 0, -1, ZeroWhereExplored},
                      WideCase{"Restore", kRestore, false, RestoreOne, 0, 0, OneWhereSeen},
                      WideCase{"RestoreMarked", kRestore, true, RestoreOne, 0, 0, OneWhereSeen},
                      WideCase{"Forget", kForget, false, ForgetBoth, 0, 0, Unchanged}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A tile counted through a unit every player sees is explored without its
// ground ever being shown: restoring after a load keeps that vertex unshown,
// as the saved game had it, while shown vertices drop their viewers.
TEST_F(KDMapVisionFixture, RestoringKeepsWhetherAVertexWasShown) {
  gWorld.mLocalPlayerIndex = 1;
  // A vertex ends at 1 only if the tile was seen and the vertex already shown. A seen tile with
  // vertex 0 stays at 0, and an unexplored tile leaves its vertex at 3.
  const struct {
    uint32_t mTileCount, mVertexBefore, mVertexAfter;
  } theCases[] = {{1, 0, 0}, {3, 0, 0}, {3, 3, 1}, {1, 1, 1}, {0, 3, 3}, {2, 2, 1}};
  int32_t theColumn = 0;
  // Each case takes one column of row 5, starting at column 0. The checking loop must walk the
  // cases in the same order to land on the same tiles.
  for (const auto& theCase : theCases) {
    mMap->GetKDTile(theColumn, 5)->SetPlayerValue(theCase.mTileCount, 1);
    mMap->GetTerrainMesh().SetViewCount(theColumn, 5, static_cast<uint16_t>(theCase.mVertexBefore));
    ++theColumn;
  }
  mMap->RestoreVisibilityForPlayer(&P(1), true);
  theColumn = 0;
  for (const auto& theCase : theCases) {
    EXPECT_EQ(mMap->GetKDTile(theColumn, 5)->GetPlayerValue(1), theCase.mTileCount != 0 ? 1u : 0u) << "column " << theColumn;
    EXPECT_EQ(mMap->GetTerrainMesh().GetViewCount(theColumn, 5), theCase.mVertexAfter) << "column " << theColumn;
    ++theColumn;
  }
}

// ------------------------------------------------------ repositioning units

struct RepositionCase {
  const char* mName;
  bool mLinked;         ///< in the world's unit list
  int32_t mHitPoints;
  // Column 4 is where the unit really stands; 3 makes its recorded tile out of date, to see
  // whether repositioning corrects it.
  int32_t mListedColumn;  ///< the column of the tile whose list holds the unit
  bool mFollows;        ///< takes the new ground height
};

class KDMapVisionReposition : public KDMapVisionFixture, public ::testing::WithParamInterface<RepositionCase> {};

TEST_P(KDMapVisionReposition, UnitsFollowTheGround) {
  const RepositionCase& theCase = GetParam();
  // The unit stands at (4.2, 5.7): on tile (4, 6).
  auto* theUnit = new KDUnit();
  // The initializer decides whether the unit enters the world's list, and with it which of the two
  // ways of being repositioned the test exercises.
  if (theCase.mLinked) {
    theUnit->InitializeComplex(nullptr, nullptr);
  } else {
    theUnit->InitializeSimple(nullptr, 4.2f, 5.7f, nullptr);
  }
  const float theStartHeight = mMap->GetTerrainMesh().GetMeshZ(4.2f, 5.7f);
  // Position and tile are set by hand for both kinds of unit, so they start out alike whatever
  // their initializer did.
  theUnit->mPosition = {4.2f, 5.7f, theStartHeight};
  theUnit->mHitPoints = theCase.mHitPoints;
  theUnit->mTileX = theCase.mListedColumn;
  theUnit->mTileY = 6;
  theUnit->mTile = mMap->GetTile(theCase.mListedColumn, 6);
  // The tile's list and the unit's own mTile, mTileX and mTileY must agree before the ground
  // moves, because the checks below compare both sides.
  theUnit->mTile->AddUnit(theUnit);
  // Taken once the unit is on a tile's list, so that a move from one list to another has to
  // balance its references to pass.
  const int32_t theReferences = theUnit->GetReferenceCount();
  // Cleared first so that a true value afterwards can only come from the elevation change.
  gUnitCopyingManager.mAllInvalid = false;
  gGameRunning = true;

  // Raise tile (4, 6) and ramp the ground around it.
  int32_t a = 4, b = 4, t = 6, d = 6;
  mMap->SetElevationInArea(a, b, t, d, 1.5f, 0.0f, mMap->GetHeightStep(), 1.0f, true);
  const float theGround = mMap->GetTerrainMesh().GetMeshZ(4.2f, 5.7f);
  // The rise has to be clearly larger than rounding, or a unit that stayed at its old height could
  // not be told from one that followed.
  ASSERT_GT(theGround, theStartHeight + 0.1f);

  // Health matters only for units in the world's list: a dead one there keeps its old height,
  // while a dead simple unit still follows the ground.
  EXPECT_FLOAT_EQ(theUnit->mPosition.z, theCase.mFollows ? theGround : theStartHeight);
  EXPECT_FLOAT_EQ(theUnit->mPosition.x, 4.2f);
  EXPECT_FLOAT_EQ(theUnit->mPosition.y, 5.7f);
  // A unit outside the world's list moves to the tile under it; one in the
  // list keeps its tile (its own placement moves it).
  const int32_t theColumn = theCase.mLinked ? theCase.mListedColumn : 4;
  EXPECT_EQ(theUnit->mTileX, theColumn);
  EXPECT_EQ(theUnit->mTileY, 6);
  EXPECT_EQ(theUnit->mTile, mMap->GetTile(theColumn, 6));
  // Looks at every tile, so a unit left behind on its old list, entered on two lists or dropped
  // from all of them is caught.
  ForEachTile([&](int32_t inColumn, int32_t inRow, KDTile& inTile) {
    EXPECT_EQ(inTile.ContainsUnit(theUnit), inColumn == theColumn && inRow == 6) << inColumn << ", " << inRow;
  });
  EXPECT_EQ(theUnit->GetReferenceCount(), theReferences);
  // Linked units are expected to carry their own copy flag, even the dead one that did not move.
  // For a unit outside the list the copying manager's global flag is raised instead.
  EXPECT_EQ(theUnit->mCopyFlag, theCase.mLinked);
  EXPECT_EQ(gUnitCopyingManager.mAllInvalid.load(), !theCase.mLinked);
  // Changing the ground must leave the running flag as it was found.
  EXPECT_TRUE(gGameRunning);

  // The unit leaves its tile's list before the test gives up its reference, so the map, which
  // lives until TearDown, is not left listing it.
  theUnit->mTile->RemoveUnit(theUnit);
  theUnit->mIsValid = false;
  theUnit->Dereference();
}

INSTANTIATE_TEST_SUITE_P(Units, KDMapVisionReposition,
                         ::testing::Values(RepositionCase{"SimpleUnit", false, 10, 4, true},
                                           RepositionCase{"SimpleUnitOnAnotherTilesList", false, 10, 3, true},
                                           RepositionCase{"DeadSimpleUnit", false, 0, 4, true},
                                           RepositionCase{"LinkedUnit", true, 10, 4, true},
                                           RepositionCase{"DeadLinkedUnit", true, 0, 4, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
