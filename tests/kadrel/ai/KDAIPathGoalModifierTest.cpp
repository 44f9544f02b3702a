// Tile path goal modifiers: ships keeping room, the water rule, roads,
// walls that do not block, wall paths, the search for a tile in attack
// range, and how the goals hold and release their modifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "KDAIAStarFixtures.h"
#include "KDAIMapFixtures.h"
#include "KDAIPathGoalModifierFixtures.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// Nine by nine tiles of open water.
std::vector<std::string> OpenSea() { return std::vector<std::string>(9, std::string(9, '~')); }

/// A goal over a drawn unit with a modifier attached; the test's own
/// reference on the modifier is given back at once, so the goal holds the
/// only one.
template <class Goal = KDAIAStarBoundedPathGoalOf<KDTestMap>>
struct KDModifiedGoal {
  // The map reads the rows first and the unit then takes them over by move, so both work from the
  // same drawing.
  KDModifiedGoal(std::vector<std::string> inRows, KDAIPathGoalModifierBase* inModifier)
      : mMap(inRows), mUnit(std::make_shared<KDModifierTestUnit>(std::move(inRows))) {
    mGoal.AttachToMachine(&mMap, nullptr, nullptr);
    mGoal.SetModifier(inModifier);
    // This must follow SetModifier: until the goal has taken its own reference, the one given back
    // here is the last.
    inModifier->Dereference();
  }
  /// Sets the unit after its profile is filled in.
  void TakeUnit() { mGoal.SetUnit(mUnit); }
  // Asks the goal for the price of a single step without running a search. Where no modifier rule
  // applies, the tests expect 10 for a straight step and 14 for a diagonal one.
  int32_t Cost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) {
    return mGoal.GetStepCost(inFromX, inFromY, inToX, inToY);
  }

  // Must be declared before mUnit: members are initialised in order of declaration, and the
  // initialiser of mUnit moves the rows away.
  KDTestMap mMap;
  std::shared_ptr<KDModifierTestUnit> mUnit;
  // Declared last, so it is destroyed first, while the map whose address it was given still
  // exists.
  Goal mGoal;
};

}  // namespace

// The expected costs are products. A counted ship on the destination multiplies the step by 5, and
// under naval rules a counted ship within the crowd radius multiplies it by 3. So the ship's tile
// costs 10 · 5 = 50 without the rules and 10 · 5 · 3 = 150 with them, while a tile beside the ship
// costs 10 · 3 = 30, or 14 · 3 = 42 on a diagonal.
TEST(KDAIPathGoalModifierSea, ShipsOnAndAroundTheDestination) {
  struct Case {
    const char* mName;
    bool mNavalRules;
    bool mCellsLookEmpty;  ///< the unit table claims no unit near
    KDAIPathOccupant mShip;
    U2DPoint mFrom;
    U2DPoint mTo;
    int32_t mExpected;
  };
  // Each variant copies an earlier occupant and changes one flag, so a different cost can be
  // traced to that flag. Note that theFighting builds on theMoving and theExemptOwnGroup on
  // theOwnGroup.
  const KDAIPathOccupant theStanding = KDTestStandingShip();
  KDAIPathOccupant theMoving = theStanding;
  theMoving.mStill = false;
  KDAIPathOccupant theFighting = theMoving;
  // A ship that is not still counts again once it is engaged: the cost goes from 10 back to 150.
  theFighting.mEngaged = true;
  KDAIPathOccupant theOwnGroup = theStanding;
  theOwnGroup.mInOtherGroup = false;
  KDAIPathOccupant theExemptOwnGroup = theOwnGroup;
  // The exemption undoes the leniency towards the unit's own group, so this ship costs 150 like
  // one of another group.
  theExemptOwnGroup.mGroupExempt = true;
  KDAIPathOccupant theSubmerged = theStanding;
  theSubmerged.mSameSubmersion = false;
  KDAIPathOccupant theNotBlocking = theStanding;
  theNotBlocking.mBlockingClass = false;
  // The ship stands on (4, 4).
  const Case theCases[] = {
      {"OnShipTile", false, false, theStanding, {3, 4}, {4, 4}, 50},
      {"OnShipTileNavalRules", true, false, theStanding, {3, 4}, {4, 4}, 150},
      {"BesideShipNavalRules", true, false, theStanding, {2, 4}, {3, 4}, 30},
      {"DiagonalBesideShip", true, false, theStanding, {2, 2}, {3, 3}, 42},
      {"BesideShipWithoutRules", false, false, theStanding, {2, 4}, {3, 4}, 10},
      {"TwoTilesAway", true, false, theStanding, {1, 4}, {2, 4}, 10},
      {"StepFromShipTileNotCounted", true, false, theStanding, {4, 4}, {3, 4}, 10},
      {"MovingShip", true, false, theMoving, {3, 4}, {4, 4}, 10},
      {"FightingShip", true, false, theFighting, {3, 4}, {4, 4}, 150},
      {"OwnGroup", true, false, theOwnGroup, {3, 4}, {4, 4}, 10},
      {"ExemptKindOfOwnGroup", true, false, theExemptOwnGroup, {3, 4}, {4, 4}, 150},
      {"OtherSubmersionClass", true, false, theSubmerged, {3, 4}, {4, 4}, 10},
      {"NotBlocking", true, false, theNotBlocking, {3, 4}, {4, 4}, 10},
      {"EmptyCellsSkipTheScan", true, true, theStanding, {2, 4}, {3, 4}, 10},
  };
  for (const Case& theCase : theCases) {
    KDModifiedGoal<KDAIAStarPathfindingGoalOf<KDTestMap>> theTest(OpenSea(), new KDAIPathGoalModifierSea());
    theTest.mUnit->AddOccupant({4, 4}, theCase.mShip);
    // The occupant stays in the unit's list and only its table cell is emptied. The cost of 10
    // instead of 30 shows that the crowd scan asks the unit table before it looks at occupants.
    if (theCase.mCellsLookEmpty) theTest.mUnit->mOccupiedCells.clear();
    theTest.mUnit->mProfile.mNaval = true;
    theTest.mUnit->mProfile.mNavalRules = theCase.mNavalRules;
    theTest.TakeUnit();
    EXPECT_EQ(theTest.Cost(theCase.mFrom.mX, theCase.mFrom.mY, theCase.mTo.mX, theCase.mTo.mY), theCase.mExpected)
        << theCase.mName;
  }
}

// With wide crowding the radius is 2: (2, 4) lies two tiles from the ship and costs 10 · 3 = 30,
// while (1, 4) lies three tiles away and keeps the plain 10.
TEST(KDAIPathGoalModifierSea, WideCrowdRadiusReachesTwoTiles) {
  KDModifiedGoal<KDAIAStarPathfindingGoalOf<KDTestMap>> theTest(OpenSea(), new KDAIPathGoalModifierSea());
  theTest.mUnit->AddOccupant({4, 4}, KDTestStandingShip());
  theTest.mUnit->mProfile.mNavalRules = true;
  theTest.mUnit->mProfile.mWideShipCrowding = true;
  theTest.TakeUnit();
  // GetModifier returns the base type; the cast holds because the constructor above attached
  // exactly this class.
  const auto* theSea = static_cast<KDAIPathGoalModifierSea*>(theTest.mGoal.GetModifier());
  EXPECT_EQ(theSea->GetCrowdRadius(), 2);
  EXPECT_EQ(theTest.Cost(1, 4, 2, 4), 30);
  EXPECT_EQ(theTest.Cost(0, 4, 1, 4), 10);
}

// Wide crowding widens the radius from 1 to 2, but a search near its target falls back to 1 even
// for a unit with the wide flag.
TEST(KDAIPathGoalModifierSea, CrowdRadiusChoice) {
  struct Case {
    bool mWide;
    bool mNearTarget;
    int32_t mExpected;
  };
  const Case theCases[] = {{false, false, 1}, {true, false, 2}, {true, true, 1}};
  for (const Case& theCase : theCases) {
    KDModifiedGoal<> theTest(OpenSea(), new KDAIBPGModifierSea());
    theTest.mUnit->mProfile.mWideShipCrowding = theCase.mWide;
    theTest.mGoal.mNearTarget = theCase.mNearTarget;
    // Both inputs of the choice, the profile flag and the near-target flag, are in place before
    // the goal gets the unit.
    theTest.TakeUnit();
    const auto* theSea = static_cast<KDAIBPGModifierSea*>(theTest.mGoal.GetModifier());
    EXPECT_EQ(theSea->GetCrowdRadius(), theCase.mExpected) << theCase.mWide << theCase.mNearTarget;
  }
}

// The size of the weight is added to the step whatever its sign: −3 gives 10 + 3 = 13 and 4 gives
// 14. A group of two pays no weight. With a clearance distance the weight is paid even in a group
// of five, and the sum is then doubled: (10 + 3) · 2 = 26.
TEST(KDAIPathGoalModifierSea, TileWeightsAndClearance) {
  struct Case {
    const char* mName;
    int8_t mWeight;  ///< of the destination (4, 4)
    int32_t mClearance;
    int32_t mGroupMembers;
    bool mNearTarget;
    bool mDestinationInTarget;
    int32_t mExpected;  ///< for the straight step (3, 4) → (4, 4)
  };
  const Case theCases[] = {
      {"LoneShipPaysWeight", -3, 0, 0, false, false, 13},
      {"PositiveWeight", 4, 0, 1, false, false, 14},
      {"GroupSharesWeight", -3, 0, 2, false, false, 10},
      {"WeightFreeInsideTarget", -3, 0, 0, false, true, 10},
      {"ClearanceOnWeightedTile", -3, 2, 5, false, false, 26},
      {"ClearanceNearTargetActsAsNone", -3, 2, 0, true, false, 13},
      {"ClearanceOpenWaterAround", 0, 2, 0, false, false, 10},
  };
  for (const Case& theCase : theCases) {
    KDModifiedGoal<KDAIAStarPathfindingGoalOf<KDTestMap>> theTest(OpenSea(), new KDAIPathGoalModifierSea());
    theTest.mUnit->mWeights[{4, 4}] = theCase.mWeight;
    theTest.mUnit->mProfile.mClearanceDistance = theCase.mClearance;
    theTest.mUnit->mProfile.mGroupMemberCount = theCase.mGroupMembers;
    theTest.TakeUnit();
    // The near-target flag and the rectangle are set after the unit is taken and still change the
    // cost, so the modifier reads them from the goal when the step is priced.
    theTest.mGoal.mNearTarget = theCase.mNearTarget;
    // The rectangle lists the larger bound before the smaller one. {5, 3, 5, 3} spans 3 to 5 on
    // both axes and holds (4, 4); {0, 8, 0, 8} has its upper bound below its lower one and so
    // holds no tile.
    theTest.mGoal.mTargetRectangle = theCase.mDestinationInTarget ? U2DRectangle{5, 3, 5, 3} : U2DRectangle{0, 8, 0, 8};
    EXPECT_EQ(theTest.Cost(3, 4, 4, 4), theCase.mExpected) << theCase.mName;
  }
}

// The changed tile lies exactly at the clearance distance, the farthest one that counts. Finding
// it doubles the step from 10 to 20. The check runs along the row and the column of the
// destination only, so land at (6, 6) leaves the cost at 10.
TEST(KDAIPathGoalModifierSea, ClearanceDoublesForTheFirstTileThatIsNotOpenWater) {
  struct Case {
    const char* mName;
    U2DPoint mChanged;  ///< the tile made land (or weighted) at distance 2 from (4, 4)
    bool mWeighted;     ///< weighted water instead of land
    int32_t mExpected;
  };
  const Case theCases[] = {
      {"LandBelow", {4, 6}, false, 20}, {"LandAbove", {4, 2}, false, 20},    {"LandLeft", {2, 4}, false, 20},
      {"LandRight", {6, 4}, false, 20}, {"WeightedWater", {6, 4}, true, 20}, {"LandDiagonal", {6, 6}, false, 10},
  };
  for (const Case& theCase : theCases) {
    std::vector<std::string> theRows = OpenSea();
    if (!theCase.mWeighted)
      theRows[static_cast<size_t>(theCase.mChanged.mY)][static_cast<size_t>(theCase.mChanged.mX)] = '.';
    KDModifiedGoal<KDAIAStarPathfindingGoalOf<KDTestMap>> theTest(theRows, new KDAIPathGoalModifierSea());
    // The drawing stays water here, so the weight alone makes the tile count as not open.
    if (theCase.mWeighted) theTest.mUnit->mWeights[{theCase.mChanged.mX, theCase.mChanged.mY}] = 2;
    theTest.mUnit->mProfile.mClearanceDistance = 2;
    theTest.TakeUnit();
    EXPECT_EQ(theTest.Cost(3, 4, 4, 4), theCase.mExpected) << theCase.mName;
  }
  // Tiles off the map are ignored: a ship at the border keeps its cost.
  KDModifiedGoal<KDAIAStarPathfindingGoalOf<KDTestMap>> theBorder(OpenSea(), new KDAIPathGoalModifierSea());
  theBorder.mUnit->mProfile.mClearanceDistance = 2;
  theBorder.TakeUnit();
  // Two tiles left of and above (0, 0) lie outside the drawing, where the test unit reports
  // terrain type −1. That is not water, so counting those tiles would double the step to 20.
  EXPECT_EQ(theBorder.Cost(1, 0, 0, 0), 10);
}

TEST(KDAIBPGModifierSea, NearTargetSearchSkipsTheCrowdScan) {
  KDModifiedGoal<> theTest(OpenSea(), new KDAIBPGModifierSea());
  theTest.mUnit->AddOccupant({4, 4}, KDTestStandingShip());
  theTest.mUnit->mProfile.mNavalRules = true;
  theTest.TakeUnit();
  theTest.mGoal.mBounds = U2DRectangle{8, 0, 8, 0};
  // Far from the target both factors apply: 5 for the ship on the tile and 3 from the crowd scan.
  EXPECT_EQ(theTest.Cost(3, 4, 4, 4), 150);
  // Near the target only the ship on the tile itself counts.
  theTest.mGoal.mNearTarget = true;
  EXPECT_EQ(theTest.Cost(3, 4, 4, 4), 50);
  // The tile beside the ship would cost 30 with the scan; near the target it drops to the plain
  // 10.
  EXPECT_EQ(theTest.Cost(2, 4, 3, 4), 10);
  EXPECT_EQ(theTest.mGoal.GetBoundedModifier()->GetKind(), KDAIBoundedPathGoalModifierBase::kSea);
}

// Restriction 0 accepts any of the tested weights, 2 refuses negative ones, and 3 refuses every
// weight other than 0.
TEST(KDAIPathGoalModifierSea, WaterRule) {
  struct Case {
    int32_t mRestriction;
    int8_t mWeight;
    bool mExpected;
  };
  const Case theCases[] = {{0, 0, true},   {0, -2, true}, {2, 0, true},  {2, 3, true},
                           {2, -3, false}, {3, 0, true},  {3, 3, false}, {3, -3, false}};
  for (const Case& theCase : theCases) {
    // Both modifiers must keep the same rule under a bounded goal. They are made anew for each
    // case because KDModifiedGoal gives up the creating reference, so their last reference goes
    // with the goal. The casts give the braced list a single element type.
    for (KDAIPathGoalModifierBase* theModifier :
         {static_cast<KDAIPathGoalModifierBase*>(new KDAIBPGModifierSea()),
          static_cast<KDAIPathGoalModifierBase*>(new KDAIPathGoalModifierSea())}) {
      KDModifiedGoal<> theTest(OpenSea(), theModifier);
      theTest.mUnit->mWeights[{2, 2}] = theCase.mWeight;
      theTest.mUnit->mProfile.mWaterRestriction = theCase.mRestriction;
      theTest.TakeUnit();
      theTest.mGoal.mBounds = U2DRectangle{8, 0, 8, 0};
      // The weight is widened to int for the message, since a stream prints an int8_t as a
      // character.
      EXPECT_EQ(theTest.mGoal.IsTilePassable(2, 2, false), theCase.mExpected)
          << theCase.mRestriction << " " << int{theCase.mWeight};
    }
  }
}

// By the step costs tested above, the straight way costs 10 + 10 + 30 + 150 + 10 + 10 + 10 = 230;
// the step off the ship's tile is not charged for the ship. The channel in row 3 is two tiles from
// the ship, outside the radius of 1, and even with straight steps alone takes 11 of them, or 110.
TEST(KDAIPathGoalModifierSea, SearchGoesAroundAStandingShip) {
  // The direct channel holds a standing ship; the search takes the longer
  // channel below the cliffs.
  const std::vector<std::string> theRows = {"#########", "S~~~~~~T#", "~~#####~#", "~~~~~~~~#", "#########",
                                            "#########", "#########", "#########", "#########"};
  KDTestSearch theSearch(theRows);
  auto theUnit = std::make_shared<KDModifierTestUnit>(theRows);
  // The test unit reads the letters S and T as land, so without this the start and the destination
  // would be terrain that a ship may not enter.
  theUnit->mAllowedTerrains.insert(KDModifierTestUnit::kTerrainLand);
  theUnit->mProfile.mNavalRules = true;
  theUnit->AddOccupant({4, 1}, KDTestStandingShip());
  auto& theGoal = theSearch.mMachine.GetGoal();
  theGoal.SetUnit(theUnit);
  auto* theSea = new KDAIPathGoalModifierSea();
  theGoal.SetModifier(theSea);
  theSea->Dereference();
  RunToEnd(theSearch.mMachine);
  const std::vector<U2DPoint> thePath = PathOf(theSearch.mMachine);
  ASSERT_FALSE(thePath.empty());
  EXPECT_EQ(thePath.back(), (U2DPoint{7, 1}));
  // Two checks are needed: the path must miss the ship's tile, and it must also pass through row
  // 3, which proves that the lower channel was taken.
  EXPECT_TRUE(std::none_of(thePath.begin(), thePath.end(),
                           [](const U2DPoint& inTile) { return inTile.mY == 1 && inTile.mX == 4; }));
  EXPECT_TRUE(std::any_of(thePath.begin(), thePath.end(), [](const U2DPoint& inTile) { return inTile.mY == 3; }));
}

// Onto road a step of 10 or 14 shrinks to 3 or 4; onto grass it grows fivefold to 50 or 70. A
// climb doubles a grass step but leaves a road step alone, and a descent costs nothing extra. Each
// hidden unit multiplies by 5, so two of them on grass give 50 · 5 · 5 = 1250.
TEST(KDAIPathGoalBuildRoadway, StepCosts) {
  struct Case {
    const char* mName;
    U2DPoint mFrom;
    U2DPoint mTo;
    float mClimb;     ///< height of the destination above the source
    int32_t mHidden;  ///< hidden units on the destination
    int32_t mExpected;
  };
  // Row 0 is road, row 1 grass.
  const Case theCases[] = {
      {"RoadStraight", {0, 0}, {1, 0}, 0.0f, 0, 3},   {"RoadDiagonal", {0, 1}, {1, 0}, 0.0f, 0, 4},
      {"GrassStraight", {0, 1}, {1, 1}, 0.0f, 0, 50}, {"GrassDiagonal", {0, 0}, {1, 1}, 0.0f, 0, 70},
      {"Climb", {0, 1}, {1, 1}, 0.5f, 0, 100},        {"ClimbDiagonal", {0, 0}, {1, 1}, 0.5f, 0, 140},
      {"Descent", {0, 1}, {1, 1}, -0.5f, 0, 50},      {"ClimbOntoRoad", {0, 1}, {1, 0}, 0.5f, 0, 4},
      {"HiddenOnRoad", {0, 0}, {1, 0}, 0.0f, 1, 15},  {"TwoHiddenOnGrass", {0, 1}, {1, 1}, 0.0f, 2, 1250},
  };
  for (const Case& theCase : theCases) {
    // No road class is given, because these cases ask for step costs and not whether a tile may be
    // built on.
    KDModifiedGoal<> theTest({"===", "..."}, new KDAIPathGoalBuildRoadway(nullptr));
    // The source tile has no entry and reads as height 0, so the destination's height equals the
    // climb.
    theTest.mUnit->mHeights[{theCase.mTo.mX, theCase.mTo.mY}] = theCase.mClimb;
    KDAIPathOccupant theHidden;
    theHidden.mHidden = true;
    for (int32_t i = 0; i < theCase.mHidden; ++i) theTest.mUnit->AddOccupant(theCase.mTo, theHidden);
    theTest.mUnit->AddOccupant(theCase.mTo, KDAIPathOccupant{});  // a visible unit changes nothing
    theTest.TakeUnit();
    EXPECT_EQ(theTest.Cost(theCase.mFrom.mX, theCase.mFrom.mY, theCase.mTo.mX, theCase.mTo.mY), theCase.mExpected)
        << theCase.mName;
  }
}

TEST(KDAIBPGModifierWallsDoNotBlock, WallsAndWallPathsTileTests) {
  enum Which { kWalls, kWallPather };
  struct Case {
    Which mModifier;
    char mTile;
    bool mExpected;
  };
  // The unit walks land only. Walls pass walls; wall paths pass ground
  // objects and shallow water, never deep water.
  const Case theCases[] = {
      {kWalls, '.', true},      {kWalls, 'W', true},       {kWalls, 'G', false},      {kWalls, '~', false},
      {kWalls, 'E', false},     {kWallPather, '.', true},  {kWallPather, ',', true},  {kWallPather, '~', false},
      {kWallPather, 'G', true}, {kWallPather, 'W', false}, {kWallPather, 'E', false},
  };
  for (const Case& theCase : theCases) {
    // The cast on one branch gives the conditional expression a common type; the two classes are
    // otherwise unrelated pointer types to it.
    KDAIBoundedPathGoalModifierBase* theModifier =
        theCase.mModifier == kWalls
            ? static_cast<KDAIBoundedPathGoalModifierBase*>(new KDAIBPGModifierWallsDoNotBlock())
            : new KDAIGPGModifierComputerPlayerWallPather();
    const int32_t theKind = theModifier->GetKind();
    // The tile under test sits at (0, 0) with land around it, so the answer depends on that tile
    // alone.
    KDModifiedGoal<> theTest({std::string(1, theCase.mTile) + "..", "...", "..."}, theModifier);
    // Replaces the default set, which holds water and shallow water. Shallow water can then pass
    // only through the wall path modifier's own rule.
    theTest.mUnit->mAllowedTerrains = {KDModifierTestUnit::kTerrainLand};
    theTest.TakeUnit();
    theTest.mGoal.mBounds = U2DRectangle{2, 0, 2, 0};
    EXPECT_EQ(theTest.mGoal.IsTilePassable(0, 0, false), theCase.mExpected) << theCase.mModifier << theCase.mTile;
    // Both modifiers change where a unit may go and not what a step costs, so the plain 10 and 14
    // must remain.
    EXPECT_EQ(theTest.Cost(0, 0, 1, 0), 10);
    EXPECT_EQ(theTest.Cost(0, 0, 1, 1), 14);
    EXPECT_EQ(theKind, theCase.mModifier == kWalls ? KDAIBoundedPathGoalModifierBase::kWallsDoNotBlock
                                                   : KDAIBoundedPathGoalModifierBase::kWallPather);
  }
}

// The wall fills column 2 from the top row to the bottom, so there is no way around it and only
// the modifier can bring the path to T.
TEST(KDAIBPGModifierWallsDoNotBlock, SearchCrossesAWallLine) {
  const std::vector<std::string> theRows = {"..W..", "S.W.T", "..W..", "..W..", "..W.."};
  for (bool theWithModifier : {false, true}) {
    KDTestMap theMap(theRows);
    KDTestBoundedMachine theMachine(1, &theMap);
    auto theUnit = std::make_shared<KDModifierTestUnit>(theRows);
    theUnit->mAllowedTerrains = {KDModifierTestUnit::kTerrainLand};
    auto& theGoal = theMachine.GetGoal();
    theGoal.SetUnit(theUnit);
    theGoal.mBounds = U2DRectangle{4, 0, 4, 0};
    if (theWithModifier) {
      auto* theWalls = new KDAIBPGModifierWallsDoNotBlock();
      theGoal.SetModifier(theWalls);
      theWalls->Dereference();
    }
    theMachine.SetStartPoint(theMap.Find('S'));
    theMachine.SetDestinationPoint(theMap.Find('T'));
    RunToEnd(theMachine);
    const std::vector<U2DPoint> thePath = PathOf(theMachine);
    // Holds for both runs: a search that cannot reach T still returns the path to the tile where
    // it ended.
    ASSERT_FALSE(thePath.empty());
    // Without the modifier the search ends at the wall, nearest to the target.
    EXPECT_EQ(thePath.back() == theMap.Find('T'), theWithModifier) << theWithModifier;
  }
}

TEST(KDAIPathGoalBuildRoadway, RoadsGoWhereTheRoadClassMayGo) {
  KDRecord theRecord(1936);
  theRecord.SetInt32(116, 100);
  theRecord.SetInt32(292, 1);
  KDUnitClass* theRoadClass = KDMakeUnitClass(1, theRecord);
  ASSERT_NE(theRoadClass, nullptr);
  // The class allows every terrain type but one. The cliff, type 9, is refused below although its
  // entry is 1, so that refusal does not come from this table.
  theRoadClass->mTerrainPassable.fill(1);
  theRoadClass->mTerrainPassable[4] = 0;
  struct Case {
    const char* mName;
    std::string mRow;  ///< tile (0, 0) is asked
    bool mRoadBlocked;
    bool mExpected;
  };
  const Case theCases[] = {
      {"Grass", "...", false, true},          {"Road", "=..", false, true},   {"Water", "~..", false, false},
      {"Shallows", ",..", false, false},      {"Cliff", "#..", false, false}, {"Edge", "E..", false, false},
      {"ObjectInTheWay", "...", true, false},
  };
  for (const Case& theCase : theCases) {
    // The unit keeps its default terrains, water and shallow water, yet grass must pass and water
    // must not: the road class decides, not what the unit itself may cross.
    KDModifiedGoal<> theTest({theCase.mRow, "...", "..."}, new KDAIPathGoalBuildRoadway(theRoadClass));
    // The test unit answers from this set only under the road rule, so a refusal here shows that
    // the modifier asks about objects with that rule.
    if (theCase.mRoadBlocked) theTest.mUnit->mRoadBlocked.insert({0, 0});
    theTest.TakeUnit();
    theTest.mGoal.mBounds = U2DRectangle{2, 0, 2, 0};
    EXPECT_EQ(theTest.mGoal.IsTilePassable(0, 0, false), theCase.mExpected) << theCase.mName;
  }
  // A terrain type the class does not allow.
  KDModifiedGoal<> theTest({"...", "...", "..."}, new KDAIPathGoalBuildRoadway(theRoadClass));
  // The letter x has no case of its own in the test unit, so the tile still reads as land and
  // passes until the class table changes.
  theTest.mUnit->mRows[0][0] = 'x';
  theTest.TakeUnit();
  theTest.mGoal.mBounds = U2DRectangle{2, 0, 2, 0};
  EXPECT_TRUE(theTest.mGoal.IsTilePassable(0, 0, false));
  // The change reaches a modifier that already exists, so the modifier must read the class's table
  // at the time of the question and not keep a copy.
  theRoadClass->mTerrainPassable[KDModifierTestUnit::kTerrainLand] = 0;
  EXPECT_FALSE(theTest.mGoal.IsTilePassable(0, 0, false));
  EXPECT_EQ(theTest.mGoal.GetBoundedModifier()->GetKind(), KDAIBoundedPathGoalModifierBase::kRoadBuilding);
  // The modifiers made here have all been released: the class keeps only
  // the reference it was made with, plus the one of the goal still alive.
  EXPECT_EQ(theRoadClass->GetReferenceCount(), 2);
  // Clearing the goal releases the modifier, which in turn gives back its reference on the class,
  // so the count falls from 2 to 1.
  theTest.mGoal.Clear();
  EXPECT_EQ(theRoadClass->GetReferenceCount(), 1);
  theRoadClass->Dereference();
}

// The range is measured as a straight line and its limit is included: (13, 10) is exactly 3 away
// and (12, 12) about 2.83, while (13, 12) is about 3.61 and stays out.
TEST(KDAIBPGModifierEnemyIsAttackableByUnit, TestedNodeInRangeBecomesTheTarget) {
  struct Case {
    U2DPoint mNode;
    bool mMoves;
  };
  // Range 3 around the requested target (10, 10).
  const Case theCases[] = {{{13, 10}, true}, {{12, 12}, true}, {{14, 10}, false}, {{13, 12}, false}};
  for (const Case& theCase : theCases) {
    KDModifiedGoal<> theTest(std::vector<std::string>(16, std::string(16, '.')),
                             new KDAIBPGModifierEnemyIsAttackableByUnit(nullptr, nullptr, 3.0f));
    theTest.mUnit->mAllowedTerrains = {KDModifierTestUnit::kTerrainLand};
    theTest.TakeUnit();
    theTest.mGoal.mBounds = U2DRectangle{15, 0, 15, 0};
    // No search has been started, so the test sets both targets itself. They begin equal and must
    // move together.
    theTest.mGoal.mTarget = theTest.mGoal.mRequestedTarget = U2DPoint{10, 10};
    KDAIAStarBoundedStorage::Node theNode;
    theNode.mX = theCase.mNode.mX;
    theNode.mY = theCase.mNode.mY;
    // The answer is false even for a node in range: this call only moves the target onto the node
    // and does not itself report the goal as reached.
    EXPECT_FALSE(theTest.mGoal.IsGoalReached(&theNode));
    const U2DPoint theExpected = theCase.mMoves ? theCase.mNode : U2DPoint{10, 10};
    EXPECT_EQ(theTest.mGoal.mTarget, theExpected) << theCase.mNode.mX << "," << theCase.mNode.mY;
    EXPECT_EQ(theTest.mGoal.mRequestedTarget, theExpected);
    // A diagonal step costs 10 here and not 14, unlike with the wall modifiers.
    EXPECT_EQ(theTest.Cost(0, 0, 1, 1), 10);
  }
}

// The modifier outlives the goal here because the test keeps the creating reference. Its pointers
// back to the goal must therefore be cleared on release, or they would refer to a destroyed
// object.
TEST(KDAIPathGoalModifierBase, GoalsHoldOneReferenceAndForgetTheModifierOnRelease) {
  auto* theSea = new KDAIBPGModifierSea();
  {
    KDAIAStarBoundedPathGoalOf<KDTestMap> theGoal;
    theGoal.SetModifier(theSea);
    // Made with one reference; the goal holds two: as modifier and as
    // bounded modifier.
    EXPECT_EQ(theSea->GetReferenceCount(), 3);
    EXPECT_EQ(theSea->GetGoal(), &theGoal);
    EXPECT_EQ(theSea->GetBoundedGoal(), &theGoal);
    // Setting the same modifier again must leave the count at 3: an extra reference would never be
    // given back, and a lost one would free the modifier too early.
    theGoal.SetModifier(theSea);  // the same one again
    EXPECT_EQ(theSea->GetReferenceCount(), 3);
    theGoal.Clear();
    EXPECT_EQ(theSea->GetReferenceCount(), 1);
    EXPECT_EQ(theSea->GetGoal(), nullptr);
    EXPECT_EQ(theSea->GetBoundedGoal(), nullptr);
    // Attached once more without a Clear, so that the goal's destructor has to do the release.
    theGoal.SetModifier(theSea);
  }
  // The goal gave its references back when it was destroyed.
  EXPECT_EQ(theSea->GetReferenceCount(), 1);
  auto* theTileOnly = new KDAIPathGoalModifierSea();
  {
    KDAIAStarBoundedPathGoalOf<KDTestMap> theGoal;
    theGoal.SetModifier(theTileOnly);  // not a bounded modifier: held once
    // One creating reference plus one from the goal makes 2; the bounded slot stays empty and adds
    // none.
    EXPECT_EQ(theTileOnly->GetReferenceCount(), 2);
    EXPECT_EQ(theGoal.GetBoundedModifier(), nullptr);
  }
  EXPECT_EQ(theTileOnly->GetReferenceCount(), 1);
  theTileOnly->Dereference();
  theSea->Dereference();
}

// The base charges 1 for a step, diagonal ones included. Its tile test hands back the bool it was
// given and needs no unit, as the null argument shows.
TEST(KDAIPathGoalModifierBase, BaseAnswers) {
  auto* theBase = new KDAIPathGoalModifierBase();
  EXPECT_EQ(theBase->GetStepCost(0, 0, 1, 1), 1);
  EXPECT_TRUE(theBase->IsTilePassable(nullptr, 0, 0, true));
  EXPECT_FALSE(theBase->IsTilePassable(nullptr, 0, 0, false));
  EXPECT_EQ(theBase->GetHeuristicMode(), 0);
  theBase->Dereference();
}

// The modifiers ask about walls, ground objects and terrain, which this unit does not answer
// itself. The result must then match its plain test: (0, 0) is blocked and (1, 0) is free.
TEST(KDAIPathUnitQuery, UnitsWithoutTheirOwnAnswersFallBackOnThePlainTileTest) {
  // The path tests' unit answers only the plain tile test ('#' blocked).
  for (KDAIPathGoalModifierBase* theModifier :
       {static_cast<KDAIPathGoalModifierBase*>(new KDAIBPGModifierWallsDoNotBlock()),
        static_cast<KDAIPathGoalModifierBase*>(new KDAIGPGModifierComputerPlayerWallPather())}) {
    KDTestMap theMap({"#..", "...", "..."});
    KDAIAStarBoundedPathGoalOf<KDTestMap> theGoal;
    theGoal.AttachToMachine(&theMap, nullptr, nullptr);
    theGoal.mBounds = U2DRectangle{2, 0, 2, 0};
    theGoal.SetUnit(std::make_shared<KDTestUnit>(theMap));
    // Here the unit is set before the modifier, the reverse of the order in KDModifiedGoal.
    theGoal.SetModifier(theModifier);
    theModifier->Dereference();
    EXPECT_FALSE(theGoal.IsTilePassable(0, 0, false));
    EXPECT_TRUE(theGoal.IsTilePassable(1, 0, false));
  }
}

// Takes Analyze from the map fixture, along with its TearDown, which empties the global hub so
// that no map facts leak into later tests.
class KDAIPathUnitQueryTiles : public KDAIAnalysisTest {};

TEST_F(KDAIPathUnitQueryTiles, TileFactsComeFromTheAnalysedMap) {
  Analyze({".....", ".~,#.", ".^...", ".....", "....."});
  // Written straight into the hub after the analysis, so the query has a known weight to return.
  gContinentManager.SetTileWeight(2, 1, -4);
  // The unit's own map is one row of land. The tiles asked about below lie mostly outside it, so
  // their facts can only come from the analysed map.
  KDTestMap theMap({"....."});
  const KDTestUnit theUnit(theMap);
  const KDAIPathUnitQuery& theQuery = theUnit;
  EXPECT_EQ(theQuery.GetTerrainType(1, 1), kRTSTerrainWater);
  EXPECT_EQ(theQuery.GetTerrainType(2, 1), kRTSTerrainShallowWater);
  EXPECT_EQ(theQuery.GetTerrainType(3, 1), kRTSTerrainCliff);
  // A tile off the map gets −1 and not a terrain type, so callers can tell the two apart.
  EXPECT_EQ(theQuery.GetTerrainType(9, 9), -1);
  EXPECT_EQ(theQuery.GetTileWeight(2, 1), -4);
  // The ^ tile at (1, 2) was raised by two height steps, while (2, 2) kept the default height.
  EXPECT_GT(theQuery.GetTileHeight(1, 2), theQuery.GetTileHeight(2, 2));
  EXPECT_TRUE(theQuery.IsEdgeTile(0, 2));
  EXPECT_FALSE(theQuery.IsEdgeTile(2, 2));
  EXPECT_TRUE(theQuery.IsUnitCellEmpty(2, 2));
  // A tile off the map counts as not empty, although no unit is there.
  EXPECT_FALSE(theQuery.IsUnitCellEmpty(-3, 2));
  // This unit has no terrain limits of its own to report, so even a cliff is allowed by type.
  EXPECT_TRUE(theQuery.AllowsTerrainType(kRTSTerrainCliff));
}
