// Graph path goal modifiers: enemy avoidance, the land attack planner's
// walls, gates, terrain weights and continent factors, the wall avoider,
// the influence costs of sea, helicopter and airplane routes, and the wall
// planner's gates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KDAIMapFixtures.h"
#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Weights 0 .. 14, every one 1.0 except the listed ones.
std::array<float, 15> Weights(std::initializer_list<std::pair<int32_t, float>> inChanges) {
  // The indices are the W constants such as kWallWeight. They must lie in 0 to 14, because the
  // array's operator[] does not check them. An index listed twice keeps its last value.
  std::array<float, 15> theWeights;
  theWeights.fill(1.0f);
  for (const auto& [theIndex, theValue] : inChanges) theWeights[static_cast<size_t>(theIndex)] = theValue;
  return theWeights;
}

using W = KDAIGPGModiferUseInfluenceCostsBase;

/// Players 1, 2 and 3 in the world: 1 and 3 are allied, 2 is everyone's
/// enemy. Sub-sectors live in path sectors of a 4 × 4 grid; a route goal
/// lets land, water, cliffs, forests and walls be entered.
class KDAIGraphModifierTest : public KDAIAnalysisTest {
 protected:
  // The vector counts from 0 and the world from 1, so mPlayers[0] is player 1 and mPlayers[2] is
  // player 3. The alliance is written from both sides, since each player holds its own stance
  // towards the other. Player 2's stances stay at their defaults.
  void SetUp() override {
    for (uint32_t i = 1; i <= 3; ++i) {
      mPlayers.push_back(std::make_unique<KDPlayer>(i));
      gWorld.mPlayers[i] = mPlayers.back().get();
    }
    mPlayers[0]->mStance[3] = 0;
    mPlayers[2]->mStance[1] = 0;
    // Walking x in the outer loop and y in the inner one puts the sector at grid (x, y) at index x
    // × 4 + y, which Make relies on. Ids run from 1 to 16 in the same order, so sector (1, 0) is
    // at index 4 and has id 5.
    for (int32_t theX = 0; theX < 4; ++theX) {
      for (int32_t theY = 0; theY < 4; ++theY) {
        mSectors.push_back(
            std::make_unique<KDAIPathSector>(static_cast<uint16_t>(mSectors.size() + 1), theX, theY, U2DRectangle{}));
      }
    }
    // Gates and buildings are left out on purpose. A building is therefore refused by its kind,
    // while a gate reaches the modifiers' own gate check, which the gate tests need.
    for (int32_t theKind : {kkdaipkLand, kkdaipkWater, kkdaipkCliff, kkdaipkTrees, kkdaipkWall}) {
      mGoal.mPassableKinds.mKinds[static_cast<size_t>(theKind)] = 1;
    }
  }
  // The goal lets go of its modifier while the players are still registered. The world holds plain
  // pointers to players that the fixture owns, so the slots must be emptied before the fixture is
  // destroyed. The object query is reset because a test may have installed one that lived on its
  // own stack.
  void TearDown() override {
    mGoal.Clear();
    for (uint32_t i = 1; i <= 3; ++i) gWorld.mPlayers[i] = nullptr;
    gContinentManager.SetTileObjectQuery(nullptr);
    KDAIAnalysisTest::TearDown();
  }
  /// A sub-sector of the kind in the sector at grid (x, y), its key tile at
  /// the sector's corner times 9 unless given.
  KDAIPathSubSector* Make(int32_t inGridX, int32_t inGridY, int32_t inKind, int32_t inOwner = 0,
                          uint16_t inContinent = 0, U2DPoint inKeyTile = {-1, -1}) {
    // Ids start at 1 and do not repeat within a test. This matters because border links are stored
    // under the id of the sub-sector on the other side.
    auto* theSubSector = new KDAIPathSubSector();
    theSubSector->SetId(++mNextId);
    theSubSector->SetKind(inKind);
    theSubSector->SetOwnerIndex(inOwner);
    theSubSector->SetContinentId(inContinent);
    // Only a negative x asks for the default tile; y is not looked at. Sector (1, 0) gives tile
    // (9, 0), which lies in influence cell (1, 0), so by default the sector and the influence cell
    // have the same coordinates. With a single tile in the list, the key tile can only be that
    // one.
    if (inKeyTile.mX < 0) inKeyTile = U2DPoint{inGridX * 9, inGridY * 9};
    theSubSector->SetTiles({inKeyTile});
    theSubSector->ComputeKeyTile();
    mSectors[static_cast<size_t>(inGridX * 4 + inGridY)]->AddSubSector(theSubSector);
    return theSubSector;
  }
  static KDAIAStarGraphNode NodeOf(KDAIPathSubSector* inSubSector) {
    KDAIAStarGraphNode theNode;
    theNode.mObject = inSubSector;
    theNode.mIndex = inSubSector->GetId();
    return theNode;
  }
  /// Attaches the modifier to the goal, which then holds the only reference.
  template <class Modifier>
  Modifier* Attach(Modifier* inModifier) {
    // A new modifier carries its creator's reference and SetModifier adds the goal's. Dropping the
    // first leaves the goal's alone, so the returned pointer is good only while the goal keeps
    // this modifier.
    mGoal.SetModifier(inModifier);
    inModifier->Dereference();
    return inModifier;
  }
  // The cost is asked of the goal and not of the modifier, so the goal's own state, such as
  // mStartSubSector, takes part as it does in a search. The order here is from, then to, whereas
  // AcceptNeighbour takes the neighbour first.
  int32_t Cost(KDAIPathSubSector* inFrom, KDAIPathSubSector* inTo) {
    const KDAIAStarGraphNode theNode = NodeOf(inFrom);
    return mGoal.GetStepCost(&theNode, inTo);
  }

  std::vector<std::unique_ptr<KDPlayer>> mPlayers;
  std::vector<std::unique_ptr<KDAIPathSector>> mSectors;
  KDAIAStarPathGraphGoal mGoal;
  uint16_t mNextId = 0;
};

}  // namespace

namespace {

/// Home land H around a lake L, a cliff tile C beside H, an island I in
/// the sea S; the outer ring is the map's edge.
const std::vector<std::string> kContinents = {"~~~~~~~~~~~~~", "~~~~~~~~~~~~~", "~~......~~~~~", "~~..~~..#~..~",
                                              "~~..~~..~~..~", "~~......~~~~~", "~~~~~~~~~~~~~", "~~~~~~~~~~~~~",
                                              "~~~~~~~~~~~~~", "~~~~~~~~~~~~~", "~~~~~~~~~~~~~", "~~~~~~~~~~~~~",
                                              "~~~~~~~~~~~~~"};

}  // namespace

// The bare step costs 10 straight, 14 diagonal and 1 within a sector, and hostile influence adds
// 350: 14 + 350 = 364, 10 + 350 = 360 and 1 + 350 = 351. Cells are 9 tiles wide, so a unit at (26,
// 26) is in cell (2, 2), which touches (1, 1), while one at (27, 9) is in cell (3, 1) and no
// longer counts.
TEST_F(KDAIGraphModifierTest, EnemyAvoidanceAddsForHostileInfluenceInOrBesideTheCell) {
  struct Case {
    const char* mName;
    int32_t mPlayer;  ///< whose unit stands at the tile, −1 none
    U2DPoint mTile;
    U2DPoint mToSector;  ///< the step goes from sector (0, 0)
    int32_t mExpected;
  };
  // The neighbour's key tile is (9, 9): influence cell (1, 1).
  const Case theCases[] = {
      {"NoInfluence", -1, {0, 0}, {1, 1}, 14},
      {"EnemyInTheCell", 2, {10, 12}, {1, 1}, 364},
      {"EnemyInACellBeside", 2, {26, 26}, {1, 1}, 364},
      {"EnemyTwoCellsAway", 2, {27, 9}, {1, 1}, 14},
      {"AllyInTheCell", 3, {10, 12}, {1, 1}, 14},
      {"OwnInTheCell", 1, {10, 12}, {1, 1}, 14},
      {"NatureCountsAsEnemy", 0, {10, 12}, {1, 1}, 364},
      {"StraightStep", 2, {10, 12}, {1, 0}, 360},
      {"SameSector", 2, {0, 0}, {0, 0}, 351},
  };
  for (const Case& theCase : theCases) {
    KDInfluenceTable theTable(36, 4);
    if (theCase.mPlayer >= 0) theTable.AddUnitInfluence(theCase.mPlayer, 5, theCase.mTile.mX, theCase.mTile.mY);
    auto* theAvoidance = Attach(new KDAIGPModifierEnemyAvoidance(1));
    theAvoidance->SetInfluenceTable(&theTable);
    KDAIPathSubSector* theFrom = Make(0, 0, kkdaipkLand);
    // The key tile is given explicitly so that the influence cell stays (1, 1) when the step is
    // straight and the sector is (1, 0). Only the same-sector row moves it, to (1, 1), which lies
    // in cell (0, 0) together with that row's unit.
    KDAIPathSubSector* theTo = Make(theCase.mToSector.mX, theCase.mToSector.mY, kkdaipkLand, 0, 0,
                                    theCase.mToSector == U2DPoint{0, 0} ? U2DPoint{1, 1} : U2DPoint{9, 9});
    EXPECT_EQ(Cost(theFrom, theTo), theCase.mExpected) << theCase.mName;
    // The modifier points at the influence table, which is local to this loop body, so it is
    // released before the table goes away.
    mGoal.ReleaseModifier();
  }
}

// The step is 10 or 14 plus (1 + enemy influence) × weight, rounded up. An influence of 4 at
// weight 0.5 gives 2.5, so 3 is added, making 13 straight and 17 diagonal. The 1 in the sum means
// that an empty cell still costs something: at weight 0.3 the step is 11.
TEST_F(KDAIGraphModifierTest, InfluenceWeightedRoutePlanners) {
  struct Case {
    const char* mName;
    int32_t mEnemyValue;  ///< the enemy player's influence in the neighbour's cell
    float mWeight;        ///< influence weight
    bool mDiagonal;
    int32_t mExpected;
  };
  const Case theCases[] = {
      {"NoInfluenceZeroWeight", 0, 0.0f, false, 10}, {"NoInfluenceSmallWeight", 0, 0.3f, false, 11},
      {"EnemyHalfWeight", 4, 0.5f, false, 13},       {"EnemyDiagonal", 4, 0.5f, true, 17},
      {"EnemyWholeWeight", 6, 1.0f, false, 17},      {"RoundsUp", 1, 0.26f, false, 11},
  };
  for (const Case& theCase : theCases) {
    KDInfluenceTable theTable(36, 4);
    theTable.AddUnitInfluence(2, theCase.mEnemyValue, 9, 9);
    theTable.AddUnitInfluence(3, 50, 9, 9);  // not the enemy player: never counted
    const std::array<float, 15> theWeights = Weights({{W::kInfluenceWeight, theCase.mWeight}});
    // The three planners are expected to give identical costs, so they share one table of cases.
    // All three exist before the loop body first runs, and each has to pass through Attach to lose
    // its creator's reference.
    for (W* theModifier :
         std::initializer_list<W*>{new KDAIGPGModifierSeaRoutePlanner(1, 2, theWeights.data()),
                                   new KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner(1, 2, theWeights.data()),
                                   new KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner(1, 2, theWeights.data())}) {
      Attach(theModifier)->SetInfluenceTable(&theTable);
      KDAIPathSubSector* theFrom = Make(0, 0, kkdaipkWater);
      KDAIPathSubSector* theTo = Make(1, theCase.mDiagonal ? 1 : 0, kkdaipkWater, 0, 0, U2DPoint{9, 9});
      EXPECT_EQ(Cost(theFrom, theTo), theCase.mExpected) << theCase.mName;
    }
  }
  // Within one sector these planners still count a straight step.
  auto* theSea = Attach(new KDAIGPGModifierSeaRoutePlanner(1, 2, Weights({{W::kInfluenceWeight, 0.0f}}).data()));
  EXPECT_EQ(Cost(Make(2, 2, kkdaipkWater), Make(2, 2, kkdaipkWater)), 10);
  EXPECT_EQ(theSea->GetEnemyPlayer(), 2);
}

// The base value is 1, and the flag chooses whose influence is added. Tiles (9, 9) and (10, 10)
// share cell (1, 1), which then holds 4 for player 2, 3 for player 0 and 7 for player 3. Without
// the flag only the named enemy counts, 1 + 4 = 5; with it player 0 joins in, 1 + 4 + 3 = 8.
TEST_F(KDAIGraphModifierTest, InfluenceCostCells) {
  KDInfluenceTable theTable(36, 4);
  theTable.AddUnitInfluence(2, 4, 9, 9);
  theTable.AddUnitInfluence(0, 3, 10, 10);
  theTable.AddUnitInfluence(3, 7, 10, 10);
  auto* theSea = Attach(new KDAIGPGModifierSeaRoutePlanner(1, 2, nullptr));
  theSea->SetInfluenceTable(&theTable);
  const KDAIAStarGraphNode theNode = NodeOf(Make(0, 0, kkdaipkWater));
  EXPECT_EQ(theSea->GetInfluenceCost(theNode, *Make(1, 1, kkdaipkWater, 0, 0, {9, 9}), false), 5);
  // Hostile only: players 2 and 0, not the ally 3.
  EXPECT_EQ(theSea->GetInfluenceCost(theNode, *Make(1, 1, kkdaipkWater, 0, 0, {9, 9}), true), 8);
  // A key tile past the table's cells.
  EXPECT_EQ(theSea->GetInfluenceCost(theNode, *Make(3, 3, kkdaipkWater, 0, 0, {40, 40}), false), 1);
  // No table: no influence anywhere.
  theSea->SetInfluenceTable(nullptr);
  EXPECT_EQ(theSea->GetInfluenceCost(theNode, *Make(1, 1, kkdaipkWater, 0, 0, {9, 9}), true), 1);
}

TEST_F(KDAIGraphModifierTest, LandPlannerWallsAndGates) {
  struct Case {
    const char* mName;
    int32_t mKind;
    int32_t mOwner;
    float mWallWeight;
    float mGateWeight;
    int32_t mExpected;  ///< a straight step; influence weight 0
  };
  const Case theCases[] = {
      {"Land", kkdaipkLand, 0, 1.0f, 1.0f, 10},
      {"EnemyWall", kkdaipkWall, 2, 1.0f, 1.0f, 760},
      {"OwnerlessWall", kkdaipkWall, 0, 1.0f, 1.0f, 760},
      {"AlliedWall", kkdaipkWall, 3, 1.0f, 1.0f, 3760},
      {"EnemyWallHalfWeight", kkdaipkWall, 2, 0.5f, 1.0f, 385},
      {"EnemyWallWeightRoundsUp", kkdaipkWall, 2, 0.333f, 1.0f, 260},
      {"EnemyWallHeavy", kkdaipkWall, 2, 2.5f, 1.0f, 1885},
      {"Gate", kkdaipkGate, 2, 1.0f, 1.0f, 810},
      {"GateQuarterWeight", kkdaipkGate, 2, 1.0f, 0.25f, 210},
      {"GateFreeWeight", kkdaipkGate, 2, 1.0f, 0.0f, 10},
  };
  for (const Case& theCase : theCases) {
    // The influence weight must be 0 here: even without a table the influence base of 1 would
    // otherwise add to each step and blur the wall and gate amounts.
    const std::array<float, 15> theWeights = Weights(
        {{W::kInfluenceWeight, 0.0f}, {W::kWallWeight, theCase.mWallWeight}, {W::kGateWeight, theCase.mGateWeight}});
    Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, 0, 0, true, theWeights.data()));
    EXPECT_EQ(Cost(Make(0, 0, kkdaipkLand), Make(1, 0, theCase.mKind, theCase.mOwner)), theCase.mExpected)
        << theCase.mName;
  }
}

// The goal lets walls be entered, so the refusals for owners 1 and 3 come from the planner's look
// at the owner. The building fails earlier, by its kind, although it belongs to the enemy.
TEST_F(KDAIGraphModifierTest, LandPlannerCrossesOnlyEnemyWalls) {
  auto* thePlanner = Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, 0, 0, true, Weights({}).data()));
  KDAIPathSubSector* theFrom = Make(0, 0, kkdaipkLand);
  EXPECT_TRUE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkWall, 2), theFrom));
  EXPECT_TRUE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkWall, 0), theFrom));
  EXPECT_FALSE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkWall, 1), theFrom));
  EXPECT_FALSE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkWall, 3), theFrom));
  EXPECT_FALSE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkBuilding, 2), theFrom));
  // Gates the kinds refuse pass by their state: a gate sub-sector without
  // a standing gate on its tiles lets everyone through.
  Analyze(kContinents);
  EXPECT_TRUE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkGate, 2, 0, {3, 3}), theFrom));
  // The price exists for the player's own walls too, 3750 like an ally's, even though the
  // neighbour test above refuses to enter them.
  EXPECT_EQ(thePlanner->GetWallCost(2), 750);
  EXPECT_EQ(thePlanner->GetWallCost(1), 3750);
  EXPECT_TRUE(thePlanner->MayBreakWalls());
}

// A wall or gate can also stand on the border between two land sub-sectors, where the planner
// reads the first end of a link. Only one link is charged, and the last is looked at first: an
// allied wall followed by a gate costs 10 + 800, not 3760, and two enemy walls cost 760, not 1510.
// The gate at 0.3333 gives 266.64, so 267 and a total of 277.
TEST_F(KDAIGraphModifierTest, LandPlannerCountsOneWallOrGateOfTheBorderLinks) {
  struct Case {
    const char* mName;
    std::vector<std::pair<int32_t, int32_t>> mLinkEnds;  ///< kind and owner of each link's first end
    float mGateWeight;
    int32_t mExpected;
  };
  const Case theCases[] = {
      {"NoLinks", {}, 1.0f, 10},
      {"EnemyWallEnd", {{kkdaipkWall, 2}}, 1.0f, 760},
      {"AlliedWallEnd", {{kkdaipkWall, 3}}, 1.0f, 3760},
      {"GateEnd", {{kkdaipkGate, 2}}, 1.0f, 810},
      {"GateEndRounded", {{kkdaipkGate, 2}}, 0.3333f, 277},
      {"LastLinkCountsFirst", {{kkdaipkWall, 3}, {kkdaipkGate, 2}}, 1.0f, 810},
      {"OnlyOneCounts", {{kkdaipkWall, 2}, {kkdaipkWall, 2}}, 1.0f, 760},
      {"LandEndsAddNothing", {{kkdaipkLand, 0}}, 1.0f, 10},
  };
  for (const Case& theCase : theCases) {
    const std::array<float, 15> theWeights =
        Weights({{W::kInfluenceWeight, 0.0f}, {W::kGateWeight, theCase.mGateWeight}});
    Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, 0, 0, true, theWeights.data()));
    KDAIPathSubSector* theFrom = Make(0, 0, kkdaipkLand);
    KDAIPathSubSector* theTo = Make(1, 0, kkdaipkLand);
    for (const auto& [theKind, theOwner] : theCase.mLinkEnds) {
      // The link is stored on the neighbour under the id of the sub-sector the step leaves. The
      // wall avoider's test stores its links the other way round, on the sub-sector being left.
      // The second end is plain land, so that what is charged comes from the first.
      theTo->AddLink(theFrom->GetId(), {Make(0, 1, theKind, theOwner), Make(1, 1, kkdaipkLand)});
    }
    EXPECT_EQ(Cost(theFrom, theTo), theCase.mExpected) << theCase.mName;
  }
}

// A terrain weight multiplies the straight step, 10 × 2.5 = 25, and shallows share the water
// weight. A wall entered from water costs ten times its full price, (10 + 750) × 10 = 7600. The
// last two rows show that walls take no notice of the forest weight.
TEST_F(KDAIGraphModifierTest, LandPlannerTerrainWeights) {
  struct Case {
    const char* mName;
    int32_t mFromKind;
    int32_t mKind;
    int32_t mWeight;  ///< the weight changed to 2.5
    int32_t mExpected;
  };
  const Case theCases[] = {
      {"Water", kkdaipkLand, kkdaipkWater, W::kWaterWeight, 25},
      {"Shallows", kkdaipkLand, kkdaipkShallowHigh, W::kWaterWeight, 25},
      {"Cliff", kkdaipkLand, kkdaipkCliff, W::kCliffWeight, 25},
      {"Forest", kkdaipkLand, kkdaipkTrees, W::kForestWeight, 25},
      {"LandIgnoresWeights", kkdaipkLand, kkdaipkLand, W::kWaterWeight, 10},
      {"WallFromWater", kkdaipkWater, kkdaipkWall, W::kForestWeight, 7600},
      {"WallFromLand", kkdaipkLand, kkdaipkWall, W::kForestWeight, 760},
  };
  for (const Case& theCase : theCases) {
    const std::array<float, 15> theWeights = Weights({{W::kInfluenceWeight, 0.0f}, {theCase.mWeight, 2.5f}});
    Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, 0, 0, true, theWeights.data()));
    EXPECT_EQ(Cost(Make(0, 0, theCase.mFromKind), Make(1, 0, theCase.mKind, 2)), theCase.mExpected) << theCase.mName;
  }
  // A wall reached from water costs no more when the water is where the
  // route starts.
  Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, 0, 0, true,
                                                           Weights({{W::kInfluenceWeight, 0.0f}}).data()));
  // Naming the water as the route's start takes away the factor of ten, so the step falls from
  // 7600 back to 760.
  mGoal.mStartSubSector = Make(0, 0, kkdaipkWater);
  EXPECT_EQ(Cost(mGoal.mStartSubSector, Make(1, 0, kkdaipkWall, 2)), 760);
}

// The unit stands on the neighbour's key tile (9, 0), so its 9 is in the cell that is read. The
// product is 9.25 and is rounded up to 10. Unlike the sea planner, this one multiplies by 1.85 as
// well.
TEST_F(KDAIGraphModifierTest, LandPlannerInfluenceCost) {
  KDInfluenceTable theTable(36, 4);
  theTable.AddUnitInfluence(2, 9, 9, 0);
  auto* thePlanner = Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(
      1, 2, 0, 0, true, Weights({{W::kInfluenceWeight, 0.5f}}).data()));
  thePlanner->SetInfluenceTable(&theTable);
  // 10 + ⌈(1 + 9) × 1.85 × 0.5⌉
  EXPECT_EQ(Cost(Make(0, 0, kkdaipkLand), Make(1, 0, kkdaipkLand)), 20);
}

// The factors multiply the step of 10. The cliff beside home takes × 50 and, being tiny, × 3,
// which makes 1500. The island has only four tiles and takes × 3 unless it is the destination. The
// sea is large, so it takes no × 3 but its water weight of 2 and × 50, which makes 1000. With
// continents ignored, × 50 and × 3 fall away, and the water weight applies to the large sea but
// not to the four-tile lake.
TEST_F(KDAIGraphModifierTest, LandPlannerContinentFactors) {
  Analyze(kContinents);
  const uint16_t H = IdAt(2, 2), L = IdAt(4, 3), C = IdAt(8, 3), I = IdAt(10, 3), S = IdAt(9, 6);
  ASSERT_EQ(At(2, 2)->GetKind(), kkdaickLand);
  ASSERT_EQ(At(9, 6)->GetKind(), kkdaickWater);
  // The lake must be a continent apart from the sea. If an edit of the map joined them, the small
  // and large water rows would test the same continent.
  ASSERT_NE(L, S);
  struct Case {
    const char* mName;
    int32_t mKind;
    uint16_t mContinent;
    uint16_t mDestination;
    bool mIgnore;
    float mWaterWeight;
    int32_t mExpected;
  };
  const Case theCases[] = {
      {"Home", kkdaipkLand, H, I, false, 1.0f, 10},
      {"Destination", kkdaipkLand, I, I, false, 1.0f, 10},
      {"CliffBesideHome", kkdaipkCliff, C, I, false, 1.0f, 1500},  // × 50, × 3: one tile
      {"SmallIslandNotDestination", kkdaipkLand, I, 0, false, 1.0f, 30},
      {"SeaBesideHome", kkdaipkWater, S, I, false, 2.0f, 1000},  // × 2 water, × 50
      {"IgnoredContinents", kkdaipkCliff, C, I, true, 1.0f, 10},
      {"IgnoredSmallWaterNotWeighted", kkdaipkWater, L, 0, true, 2.0f, 10},
      {"IgnoredLargeWaterWeighted", kkdaipkWater, S, 0, true, 2.0f, 20},
  };
  for (const Case& theCase : theCases) {
    const std::array<float, 15> theWeights =
        Weights({{W::kInfluenceWeight, 0.0f}, {W::kWaterWeight, theCase.mWaterWeight}});
    Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, H, theCase.mDestination, theCase.mIgnore,
                                                             theWeights.data()));
    EXPECT_EQ(Cost(Make(0, 0, kkdaipkLand, 0, H), Make(1, 0, theCase.mKind, 0, theCase.mContinent)), theCase.mExpected)
        << theCase.mName;
  }
}

// Stepping from water to land needs the two continents to be adjacent. The sea touches the island,
// but the lake lies inside the home land and does not. The check is skipped when continents are
// ignored or when the water weight is 0, which is why lake to island passes in the last two rows.
TEST_F(KDAIGraphModifierTest, LandPlannerLandsOnlyWhereTheWaterTouches) {
  Analyze(kContinents);
  const uint16_t H = IdAt(2, 2), L = IdAt(4, 3), I = IdAt(10, 3), S = IdAt(9, 6);
  struct Case {
    const char* mName;
    uint16_t mFrom;
    uint16_t mTo;
    bool mIgnore;
    float mWaterWeight;
    bool mExpected;
  };
  const Case theCases[] = {
      {"SeaToIsland", S, I, false, 1.0f, true},     {"LakeToIsland", L, I, false, 1.0f, false},
      {"LakeToHome", L, H, false, 1.0f, true},      {"IgnoredContinents", L, I, true, 1.0f, true},
      {"WaterNotWeighed", L, I, false, 0.0f, true},
  };
  for (const Case& theCase : theCases) {
    const std::array<float, 15> theWeights = Weights({{W::kWaterWeight, theCase.mWaterWeight}});
    Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, H, I, theCase.mIgnore, theWeights.data()));
    // The planner's home is H: landing on H itself is always allowed, so
    // the island is the test's destination only by name.
    EXPECT_EQ(
        mGoal.AcceptNeighbour(Make(1, 0, kkdaipkLand, 0, theCase.mTo), Make(0, 0, kkdaipkWater, 0, theCase.mFrom)),
        theCase.mExpected)
        << theCase.mName;
  }
}

// Both sub-sectors are water of the same continent, so the kinds and continents raise no objection
// and the links decide. One link with water at its first end is enough, and the low water kind
// counts as water. Links with land at both ends would satisfy the ordinary neighbour test, so the
// refusal comes from the planner's own water rule.
TEST_F(KDAIGraphModifierTest, LandPlannerWaterToWaterNeedsAWaterLink) {
  Analyze(kContinents);
  const uint16_t S = IdAt(9, 6);
  struct Case {
    const char* mName;
    std::vector<int32_t> mEndKinds;  ///< the first end of each link (the second is land)
    bool mExpected;
  };
  const Case theCases[] = {
      {"WaterEnd", {kkdaipkWater}, true},
      {"LandEndsOnly", {kkdaipkLand}, false},
      {"OneOfTwoIsWater", {kkdaipkLand, kkdaipkWaterLow}, true},
  };
  for (const Case& theCase : theCases) {
    Attach(new KDAIGPGModifierLandAttackSubGroupRoutePlanner(1, 2, S, S, false, Weights({}).data()));
    KDAIPathSubSector* theFrom = Make(0, 0, kkdaipkWater, 0, S, {9, 6});
    KDAIPathSubSector* theTo = Make(1, 0, kkdaipkWater, 0, S, {10, 7});
    for (int32_t theKind : theCase.mEndKinds)
      theTo->AddLink(theFrom->GetId(), {Make(2, 2, theKind), Make(2, 3, kkdaipkLand)});
    EXPECT_EQ(mGoal.AcceptNeighbour(theTo, theFrom), theCase.mExpected) << theCase.mName;
  }
}

// There are two separate doublings: one when the neighbour is a wall, one when a link of the
// border joins a wall to a wall or a building. Both together give 10 × 4 = 40, or 14 × 4 = 56
// diagonally. Two matching links double only once, and a link from wall to land neither doubles
// nor hides a later match. No influence part is added, although its weight is 1.
TEST_F(KDAIGraphModifierTest, WallAvoiderDoublesForWalls) {
  struct Case {
    const char* mName;
    int32_t mKind;
    std::vector<std::pair<int32_t, int32_t>> mLinks;  ///< the kinds of both ends of each link
    int32_t mExpected;
    U2DPoint mToSector{1, 0};
  };
  const Case theCases[] = {
      {"Land", kkdaipkLand, {}, 10},
      {"DiagonalLand", kkdaipkLand, {}, 14, {1, 1}},
      {"DiagonalWallAcrossAWallBorder", kkdaipkWall, {{kkdaipkLand, kkdaipkWall}, {kkdaipkWall, kkdaipkWall}}, 56, {1, 1}},
      {"Wall", kkdaipkWall, {}, 20},
      {"WallBesideWall", kkdaipkLand, {{kkdaipkWall, kkdaipkWall}}, 20},
      {"WallBesideBuilding", kkdaipkLand, {{kkdaipkBuilding, kkdaipkWall}}, 20},
      {"WallBesideLand", kkdaipkLand, {{kkdaipkWall, kkdaipkLand}}, 10},
      {"WallLinkToWall", kkdaipkWall, {{kkdaipkWall, kkdaipkBuilding}, {kkdaipkWall, kkdaipkWall}}, 40},
  };
  for (const Case& theCase : theCases) {
    Attach(new KDAIGPGModifierLandWallAvoider(1, 2, Weights({}).data()));
    KDAIPathSubSector* theFrom = Make(0, 0, kkdaipkLand);
    KDAIPathSubSector* theTo = Make(theCase.mToSector.mX, theCase.mToSector.mY, theCase.mKind, 2);
    for (const auto& [theFirst, theSecond] : theCase.mLinks) {
      theFrom->AddLink(theTo->GetId(), {Make(2, 2, theFirst), Make(2, 3, theSecond)});
    }
    EXPECT_EQ(Cost(theFrom, theTo), theCase.mExpected) << theCase.mName;
  }
}

// The neighbour's kind must be passable, and if links to the sub-sector being left exist, at least
// one must have a passable end. A neighbour without links passes on its kind alone.
TEST_F(KDAIGraphModifierTest, SharedNeighbourTestFollowsTheGoalsKindsAndLinks) {
  for (W* theModifier :
       std::initializer_list<W*>{new KDAIGPModifierEnemyAvoidance(1), new KDAIGPGModifierSeaRoutePlanner(1, 2, nullptr),
                                 new KDAIGPGModifierComputerPlayerWallPlanner(1, 2)}) {
    Attach(theModifier);
    KDAIPathSubSector* theFrom = Make(0, 0, kkdaipkLand);
    EXPECT_TRUE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkLand), theFrom));
    EXPECT_FALSE(mGoal.AcceptNeighbour(Make(1, 0, kkdaipkBuilding), theFrom));
    KDAIPathSubSector* theLinked = Make(1, 1, kkdaipkLand);
    theLinked->AddLink(theFrom->GetId(), {Make(2, 2, kkdaipkBuilding), Make(2, 3, kkdaipkBuilding)});
    EXPECT_FALSE(mGoal.AcceptNeighbour(theLinked, theFrom));
    // Without a sub-sector to come from there is no border to look up, so the building link that
    // caused the refusal above is not consulted.
    EXPECT_TRUE(mGoal.AcceptNeighbour(theLinked, nullptr));
    // This adds a second link under the same id and leaves the first in place. One passable end,
    // here the land, is enough to open the border.
    theLinked->AddLink(theFrom->GetId(), {Make(2, 2, kkdaipkBuilding), Make(2, 3, kkdaipkLand)});
    EXPECT_TRUE(mGoal.AcceptNeighbour(theLinked, theFrom));
  }
}

namespace {

/// Every tile holds the one object given.
class KDOneObjectEverywhere : public KDAITileObjectQuery {
 public:
  // The list is cleared first, so a caller that reuses its vector sees no objects from an earlier
  // tile. A null tile, or mHasObject set to false, leaves it empty.
  void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const override {
    outObjects.clear();
    if (inTile != nullptr && mHasObject) outObjects.push_back(mObject);
  }
  KDAITileObject mObject;
  bool mHasObject = true;
};

}  // namespace

// A standing gate lets through its owner and the owner's allies, provided it is neither closed nor
// linked. With no hit points left it lets everyone through, so the destroyed gate passes although
// it is an enemy's and closed.
TEST_F(KDAIGraphModifierTest, WallPlannerGates) {
  Analyze(kContinents);
  struct Case {
    const char* mName;
    int32_t mOwner;
    int32_t mHitPoints;
    bool mLinked;
    bool mClosed;
    bool mExpected;  ///< for player 1
  };
  const Case theCases[] = {
      {"OwnOpenGate", 1, 100, false, false, true},    {"AlliedOpenGate", 3, 100, false, false, true},
      {"EnemyOpenGate", 2, 100, false, false, false}, {"OwnClosedGate", 1, 100, false, true, false},
      {"OwnLockedGate", 1, 100, true, false, false},  {"DestroyedEnemyGate", 2, 0, false, true, true},
  };
  KDOneObjectEverywhere theObjects;
  // The manager keeps a pointer to this local object. TearDown resets it to null, so nothing asks
  // the query after the test has returned.
  gContinentManager.SetTileObjectQuery(&theObjects);
  for (const Case& theCase : theCases) {
    theObjects.mObject = KDAITileObject{};
    theObjects.mObject.mClassKind = kkdaiGateClassKind;
    theObjects.mObject.mOwner = theCase.mOwner;
    theObjects.mObject.mHitPoints = theCase.mHitPoints;
    theObjects.mObject.mGateLinked = theCase.mLinked;
    theObjects.mObject.mGateClosed = theCase.mClosed;
    auto* thePlanner = Attach(new KDAIGPGModifierComputerPlayerWallPlanner(1, 2));
    // The key tile (3, 3) lies on the map analysed above, so the gate has a real tile to ask
    // about. For a null tile the query would report no object, and the gate would count as open.
    KDAIPathSubSector* theGate = Make(1, 0, kkdaipkGate, theCase.mOwner, 0, {3, 3});
    EXPECT_EQ(thePlanner->IsGateOpenFor(*theGate, 1), theCase.mExpected) << theCase.mName;
    // The neighbour test asks the same for a gate the kinds refuse.
    EXPECT_EQ(mGoal.AcceptNeighbour(theGate, Make(0, 0, kkdaipkLand)), theCase.mExpected) << theCase.mName;
  }
  // With no object on the tile, even an enemy's gate sub-sector is open. The two costs after it
  // show this planner's bare steps: 1 within a sector, unlike the sea planner's 10, and 14
  // diagonally.
  theObjects.mHasObject = false;
  auto* thePlanner = Attach(new KDAIGPGModifierComputerPlayerWallPlanner(1, 2));
  EXPECT_TRUE(thePlanner->IsGateOpenFor(*Make(1, 0, kkdaipkGate, 2, 0, {3, 3}), 1));
  EXPECT_EQ(Cost(Make(0, 0, kkdaipkLand), Make(0, 0, kkdaipkLand)), 1);
  EXPECT_EQ(Cost(Make(0, 0, kkdaipkLand), Make(1, 1, kkdaipkLand)), 14);
}

// This test skips Attach and keeps the creator's reference, so that the modifier outlives the goal
// and can still be examined. The count is 1 for the creator and 2 while a goal holds it.
TEST_F(KDAIGraphModifierTest, GoalHoldsOneReference) {
  auto* theAvoidance = new KDAIGPModifierEnemyAvoidance(1);
  mGoal.SetModifier(theAvoidance);
  EXPECT_EQ(theAvoidance->GetReferenceCount(), 2);
  EXPECT_EQ(theAvoidance->GetGoal(), &mGoal);
  // Setting the modifier that is already attached must neither add a reference nor drop the last
  // one, so the count stays at 2.
  mGoal.SetModifier(theAvoidance);
  EXPECT_EQ(theAvoidance->GetReferenceCount(), 2);
  mGoal.Clear();
  EXPECT_EQ(theAvoidance->GetReferenceCount(), 1);
  EXPECT_EQ(theAvoidance->GetGoal(), nullptr);
  {
    // A goal that goes out of scope gives its reference back without a call to Clear.
    KDAIAStarPathGraphGoal theGoal;
    theGoal.SetModifier(theAvoidance);
    EXPECT_EQ(theAvoidance->GetReferenceCount(), 2);
  }
  EXPECT_EQ(theAvoidance->GetReferenceCount(), 1);
  // The base answers.
  KDAIGraphPathGoalModifierBase* theBase = theAvoidance;
  KDAIPathSubSector* theSubSector = Make(0, 0, kkdaipkLand);
  const KDAIAStarGraphNode theNode = NodeOf(theSubSector);
  // The qualified name bypasses the virtual call, so the base's own answers are tested and not the
  // avoidance's overrides: a flat cost of 1, and acceptance of any neighbour that is not null.
  EXPECT_EQ(theBase->KDAIGraphPathGoalModifierBase::GetStepCost(theNode, *theSubSector), 1);
  EXPECT_TRUE(theBase->KDAIGraphPathGoalModifierBase::AcceptNeighbour(theSubSector, nullptr));
  EXPECT_FALSE(theBase->KDAIGraphPathGoalModifierBase::AcceptNeighbour(nullptr, theSubSector));
  // Both goals have let go by now, so this drops the creator's reference, the last one left.
  theAvoidance->Dereference();
}
