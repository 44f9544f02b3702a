// The growing forest: its layout and planting on the map, the rings it
// grows, the tiles it refuses, the trees it plants where none stand, and
// what a growing tree is to fire.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/calamities/KDCCEcology.h"
#include "kadrel/calamities/KDCCFire.h"
#include "kadrel/calamities/KDCalamityKinds.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/calamities/KDCalamityKindFixture.h"

namespace {

/// Nature, noting every unit it hears has changed.
class KDToldPlayer : public KDPlayer {
 public:
  explicit KDToldPlayer(uint32_t inNumber) : KDPlayer(inNumber) {}
  // Each call is appended, repeats included, and is not passed on to KDPlayer. A unit reported
  // twice therefore stands in the list twice, which is what lets TimesTold catch a second report.
  void NotifyUnitChanged(KDUnit* inUnit) override { mTold.push_back(inUnit); }
  int32_t TimesTold(const KDUnit* inUnit) const {
    return static_cast<int32_t>(std::count(mTold.begin(), mTold.end(), inUnit));
  }
  std::vector<const KDUnit*> mTold;
};

class KDEcologyTest : public KDCalamityKindFixture {
 protected:
  // Both numbers are slots of the global gUnitClasses table, so TearDown has to empty them again
  // before the next test.
  static constexpr int32_t kTreeClass = 342;
  static constexpr int32_t kHallClass = 343;

  // The base fixture goes first because the map and mOwner used below come from it. Nature is made
  // by hand at player index 0, the index the forests are cast with, and takes its upgrade entry
  // for the tree class from the owner's.
  void SetUp() override {
    KDCalamityKindFixture::SetUp();
    mNature = new KDToldPlayer(0);
    gWorld.mPlayers[0] = mNature;
    mTree = MakeFighter(kTreeClass, 2, 0);
    mTree->mResourceType = 3;
    mTree->mIsResourceType3 = 1;
    // The full wood of the class. A planted tree has to reach exactly this amount by the time its
    // forest finishes.
    mTree->mResourceAmount = 400;
    gUnitClasses[kTreeClass] = mTree;
    mNature->mUnitClassUpgrades[kTreeClass] = mOwner->mUnitClassUpgrades[kTreeClass];
    // The map is one land continent until a test floods some of it.
    gContinentManager.AnalyzeContinents(*mMap);
  }
  // The order matters: calamities go before the units they may still hold, and nature is deleted
  // last, after the base teardown, because the trees placed for it name it as their owner.
  void TearDown() override {
    Manager().DeleteActiveCalamities();
    mCalamities.clear();
    AdoptMade();
    mNature->ClearPendingUnits();
    for (const int32_t theID : {kTreeClass, kHallClass}) gUnitClasses[static_cast<size_t>(theID)] = nullptr;
    gContinentManager.ClearAll();
    KDCalamityKindFixture::TearDown();
    gWorld.mPlayers[0] = nullptr;
    delete mNature;
  }
  /// A forest of the area's size and trees over the duration.
  KDCCEcology& Forest(int32_t inWidth, int32_t inHeight, int32_t inMinimum, int32_t inMaximum, int32_t inClumps,
                      int32_t inDuration = 12000) {
    // The record lists the height in integer 2 and the width in integer 3, the reverse of this
    // function's arguments. Swapping them would go unnoticed in a square forest; the 4 by 12 test
    // is the one that tells them apart.
    KDRecord theRecord = Record(2, 2, inDuration);
    SetParameter(theRecord, 0, 0.3f);
    SetInteger(theRecord, 0, inMinimum);
    SetInteger(theRecord, 1, inMaximum);
    SetInteger(theRecord, 2, inHeight);
    SetInteger(theRecord, 3, inWidth);
    SetInteger(theRecord, 4, inClumps);
    return *KDAddTestCalamityClass<KDCCEcology>(Manager(), theRecord);
  }
  /// The trees the forest made, which the fixture takes over.
  std::vector<KDComplexUnit*> Planted() {
    // The trees are read from the world's queue of new units, so a test calls this after the
    // update that plants them.
    std::vector<KDComplexUnit*> theMade;
    gWorld.CollectQueuedComplexUnits(theMade);
    return theMade;
  }
  // A tile off the map is skipped. The continents were worked out in SetUp, so a test that floods
  // has to clear and analyze them again before it asks about tiles.
  void Flood(int32_t inX, int32_t inY) {
    if (RTSTile* const theTile = mMap->GetTile(inX, inY)) theTile->SetTerrainType(kRTSTerrainWater, inX, inY, *mMap);
  }
  /// A tree of nature's far from the forests: the kind they plant.
  void StandTree(int32_t inX = 2, int32_t inY = 2) {
    // MakePlaced leaves the new tree at the end of mUnits, and the next line hands that same unit
    // to nature.
    MakePlaced(mTree, inX, inY, mNature);
    mNature->AddUnit(mUnits.back(), false);
  }

  KDToldPlayer* mNature = nullptr;
  KDUnitClass* mTree = nullptr;
};

// Follows one forest from planting to finish. Growth state 1 is a seedling, 2 a tree gaining wood
// and 0 a grown tree, so the number does not simply rise with age.
TEST_F(KDEcologyTest, TwentyTreesInFourClumpsGrowRingByRingFromTheCentre) {
  StandTree();
  KDCCEcology& theForest = Forest(10, 10, 20, 20, 4);
  ASSERT_NE(theForest.mFunctor, nullptr);
  EXPECT_EQ(theForest.mFunctor->mRings, 5);
  // Whole-number division: 24000 / 7 gives a period of 3428 ms.
  EXPECT_EQ(theForest.mFunctor->mGrowthPeriod, 12000 * 2 / 7);
  KDCalamity& theCalamity = AtPoint(theForest, 16.0f, 16.0f, nullptr, 0);
  // The calamity keeps the low corner of the area and not its centre: 16 - 10 / 2 = 11. With ten
  // tiles a side the area runs from 11 to 20, the range checked for the trees below.
  EXPECT_EQ(theCalamity.mTileX, 11);
  EXPECT_EQ(theCalamity.mTileY, 11);
  ASSERT_TRUE(theForest.Start(theCalamity));
  theForest.Update(theCalamity, 40.0f);
  const std::vector<KDComplexUnit*> theTrees = Planted();
  ASSERT_EQ(theTrees.size(), 20u);
  // The helper holds the planted trees for as long as the forest grows; Finish drops it again.
  const KDContagionHelper* const theHelper = HelperOf(theCalamity);
  ASSERT_NE(theHelper, nullptr);
  EXPECT_EQ(theHelper->mUnits.size(), 20u);
  for (const KDComplexUnit* theTree : theTrees) {
    EXPECT_EQ(theTree->mUnitClass, mTree);
    EXPECT_EQ(theTree->GetOwner(), mNature);
    EXPECT_TRUE(theTree->mTileX >= 11 && theTree->mTileX < 21 && theTree->mTileY >= 11 && theTree->mTileY < 21);
  }
  // The centre's ring starts at once; ring 3 (9 <= d^2 < 16) only after a
  // period; by the end every tree has grown its full wood.
  for (int32_t t = 0; t < 10; ++t) theForest.Update(theCalamity, 40.0f);
  // Eleven updates of 40 ms make 440 ms, far less than one period of 3428 ms, so the outer rings
  // must still be seedlings. Trees with a squared distance of 1 to 3 are left unchecked.
  for (const KDComplexUnit* theTree : theTrees) {
    const int32_t dx = theTree->mTileX - 16, dy = theTree->mTileY - 16;
    if (dx * dx + dy * dy < 1) EXPECT_EQ(theTree->mGrowthState, 2) << "the centre grows first";
    if (dx * dx + dy * dy >= 4) EXPECT_EQ(theTree->mGrowthState, 1) << "the outer rings wait";
  }
  // The limit keeps a forest that never finishes from hanging the test. 300 updates add 12000 ms
  // to the 440 already spent, which is past the duration of 12000.
  for (int32_t t = 0; t < 300 && theForest.Update(theCalamity, 40.0f) != kkdCalamityFinished; ++t) {
  }
  for (const KDComplexUnit* theTree : theTrees) {
    EXPECT_EQ(theTree->mGrowthState, 0);
    EXPECT_EQ(theTree->mResourceAmount, 400);
  }
  theForest.Finish(theCalamity);
  EXPECT_EQ(HelperOf(theCalamity), nullptr) << "the trees stay, the helper goes";
}

TEST_F(KDEcologyTest, ATreeTellsItsPlayerOnceWhenItBeginsToGrowWood) {
  StandTree();
  // Taken before the forest exists, while the last unit in mUnits is still the tree that stood
  // there first.
  const KDComplexUnit* const theStanding = mUnits.back();
  KDCCEcology& theForest = Forest(10, 10, 20, 20, 4);
  KDCalamity& theCalamity = AtPoint(theForest, 16.0f, 16.0f, nullptr, 0);
  ASSERT_TRUE(theForest.Start(theCalamity));
  theForest.Update(theCalamity, 40.0f);
  const std::vector<KDComplexUnit*> theTrees = Planted();
  ASSERT_EQ(theTrees.size(), 20u);
  // Told as a tree leaves its seedling stage, and never again, neither
  // while its wood grows nor once it is grown; the rings start apart, so
  // some are told while others still wait.
  bool theSomeWaited = false;
  // 400 updates reach 16000 ms, beyond the 12000 ms duration, so the break is the expected way
  // out.
  for (int32_t t = 0; t < 400; ++t) {
    // Checked before each update, so the count has to agree with the state at every stage: none
    // for a seedling, exactly one from then on.
    for (const KDComplexUnit* theTree : theTrees) {
      ASSERT_EQ(mNature->TimesTold(theTree), theTree->mGrowthState == 1 ? 0 : 1) << "update " << t;
    }
    const auto theTold = mNature->mTold.size();
    // Stays true once a moment was seen with some trees told and others not. Without it, a forest
    // that told all its trees in the same update would pass too.
    theSomeWaited = theSomeWaited || (theTold > 0 && theTold < theTrees.size());
    if (theForest.Update(theCalamity, 40.0f) == kkdCalamityFinished) break;
  }
  EXPECT_TRUE(theSomeWaited);
  // Twenty entries for twenty trees also rules out reports about any other unit.
  EXPECT_EQ(mNature->mTold.size(), theTrees.size());
  EXPECT_EQ(mNature->TimesTold(theStanding), 0) << "the tree that stood before is not the forest's";
}

// Width 4 and height 12 around tile 16 give columns 14 to 17 and rows 10 to 21. Were the two sides
// exchanged, trees would fall outside these bounds.
TEST_F(KDEcologyTest, ATallAreaPlantsInsideItsOwnRectangle) {
  StandTree();
  KDCCEcology& theForest = Forest(4, 12, 30, 30, 3);
  KDCalamity& theCalamity = AtPoint(theForest, 16.0f, 16.0f, nullptr, 0);
  ASSERT_TRUE(theForest.Start(theCalamity));
  theForest.Update(theCalamity, 40.0f);
  const std::vector<KDComplexUnit*> theTrees = Planted();
  // Just a lower bound is asked of the 30 trees wanted in three clumps; the place of each tree is
  // what this test is about.
  EXPECT_GE(theTrees.size(), 20u);
  for (const KDComplexUnit* theTree : theTrees) {
    EXPECT_TRUE(theTree->mTileX >= 14 && theTree->mTileX < 18 && theTree->mTileY >= 10 && theTree->mTileY < 22)
        << theTree->mTileX << "," << theTree->mTileY;
  }
}

// First asks about single tiles, then plants a full area over the same obstacles, so the targeting
// rule and the planting are seen to agree.
TEST_F(KDEcologyTest, BuildingsAndWaterKeepTheForestOffButADeadTreeWithoutWoodDoesNot) {
  KDUnitClass* const theHall = MakeFighter(kHallClass, 2, 0);
  theHall->mFlags.Set(30, true);
  theHall->mFootprintSize = 1;
  KDComplexUnit* const theBuilding = MakePlaced(theHall, 14, 15, mOwner);
  // The stump still occupies its tile but has neither hit points nor wood, and such a tree must
  // not block a new one.
  KDComplexUnit* const theStump = MakePlaced(mTree, 17, 16, mNature);
  theStump->mHitPoints = 0;
  theStump->mResourceAmount = 0;
  // Flooding column 4 over all 32 rows cuts the strip of columns 0 to 3 off from the rest. The
  // analysis from SetUp no longer fits and is done anew.
  for (int32_t y = 0; y < 32; ++y) Flood(4, y);
  gContinentManager.ClearAll();
  gContinentManager.AnalyzeContinents(*mMap);
  // Stands on the large side of the water, away from the planted area. The default tile (2, 2)
  // would lie in the cut-off strip.
  StandTree(28, 28);
  KDCCEcology& theForest = Forest(6, 6, 36, 36, 1);
  // Columns 5 and 6 show the margin along the water at column 4: the tile touching it is refused,
  // the next one is allowed.
  struct {
    int32_t mX, mY;
    bool mValid;
  } const kTiles[] = {{14, 15, false}, {17, 16, true}, {16, 18, true}, {5, 12, false}, {6, 12, true}, {0, 12, false}};
  for (const auto& theTile : kTiles) {
    EXPECT_EQ(theForest.IsValidTargetTile(nullptr, nullptr, theTile.mX, theTile.mY), theTile.mValid)
        << theTile.mX << "," << theTile.mY;
  }
  // Tile (17, 16) was accepted above, so the refusal can come from nothing but the building passed
  // as target unit.
  EXPECT_FALSE(theForest.IsValidTargetTile(nullptr, theBuilding, 17, 16)) << "the target itself must allow it";
  // Planted around the building: every tile of the area but the
  // building's, the stump's included.
  KDCalamity& theCalamity = AtPoint(theForest, 16.0f, 16.0f, nullptr, 0);
  ASSERT_TRUE(theForest.Start(theCalamity));
  theForest.Update(theCalamity, 40.0f);
  const std::vector<KDComplexUnit*> theTrees = Planted();
  // Six tiles a side around 16 cover 13 to 18 both ways, 36 tiles in all. One belongs to the
  // building, which leaves 35.
  EXPECT_EQ(theTrees.size(), 35u);
  for (const KDComplexUnit* theTree : theTrees) EXPECT_FALSE(theTree->mTileX == 14 && theTree->mTileY == 15);
  EXPECT_TRUE(std::any_of(theTrees.begin(), theTrees.end(),
                          [](const KDComplexUnit* inTree) { return inTree->mTileX == 17 && inTree->mTileY == 16; }));
}

// Both units stand inside the area of columns and rows 13 to 18, and the forest fills all 36
// tiles, those under the units included.
TEST_F(KDEcologyTest, WalkersWhereTheForestGrowsMayLeaveThroughIt) {
  StandTree(28, 28);
  KDUnitClass* const theWalkerClass = MakeFighter(kHallClass, 2, 0);
  // The movement flags are what sets this class apart from mUnitClass here. The hall's slot number
  // is merely reused for a walker.
  theWalkerClass->mMovementFlags = 2;
  KDComplexUnit* const theWalker = MakePlaced(theWalkerClass, 15, 15, mEnemy);
  KDComplexUnit* const theOther = MakePlaced(mUnitClass, 17, 17, mEnemy);
  KDCCEcology& theForest = Forest(6, 6, 36, 36, 1);
  KDCalamity& theCalamity = AtPoint(theForest, 16.0f, 16.0f, nullptr, 0);
  ASSERT_TRUE(theForest.Start(theCalamity));
  theForest.Update(theCalamity, 40.0f);
  EXPECT_EQ(Planted().size(), 36u) << "walkers do not keep a forest off";
  // The state bit and mCanPassThrough go together: both are set on a caught walker and both stay
  // clear on the other unit.
  EXPECT_TRUE(theWalker->TestStateBit(3));
  EXPECT_EQ(theWalker->mCanPassThrough, 1);
  EXPECT_FALSE(theOther->TestStateBit(3)) << "only classes that walk through woods are caught";
  EXPECT_EQ(theOther->mCanPassThrough, 0);
}

// With no tree on the map the collection falls back to two fixed kinds. As soon as trees stand
// there, their own kinds replace the fallback entirely.
TEST_F(KDEcologyTest, AMapWithoutTreesGrowsTheSampleKindsOnTheirGround) {
  std::vector<KDCCEcology::KDTreeType> theTypes = KDCCEcology::CollectTreeTypes();
  ASSERT_EQ(theTypes.size(), 2u);
  EXPECT_EQ(theTypes[0].mClassID, 1408);
  EXPECT_EQ(theTypes[1].mClassID, 1409);
  EXPECT_EQ(theTypes[0].mTerrain, 3);
  EXPECT_EQ(theTypes[1].mTerrain, 3);
  // Two trees of the same class, to show that the list is by kind and not by tree.
  StandTree(3, 3);
  StandTree(5, 3);
  theTypes = KDCCEcology::CollectTreeTypes();
  ASSERT_EQ(theTypes.size(), 1u) << "each kind once";
  EXPECT_EQ(theTypes[0].mClassID, kTreeClass);
}

struct KDGrowthBurnCase {
  uint8_t mGrowthState;
  int32_t mWood;
  bool mBurns;
};

// Derives from the forest's fixture to reuse its tree class and nature as the owner.
class KDGrowingTreeFire : public KDEcologyTest, public ::testing::WithParamInterface<KDGrowthBurnCase> {};

TEST_P(KDGrowingTreeFire, ADeadTreeWithWoodBurnsAGrowingOneDoesNot) {
  const KDGrowthBurnCase& theCase = GetParam();
  mTree->mUnitSetBits.Reset(8);
  mTree->mUnitSetBits.Set(kSet, true);
  KDCCFire& theFire = *KDAddTestCalamityClass<KDCCFire>(Manager(), Record(10, 10, 10000));
  KDComplexUnit* const theTree = MakePlaced(mTree, 12, 12, mNature);
  // Dead in all the cases, so that wood and growth state alone decide the outcome.
  theTree->mHitPoints = 0;
  theTree->mResourceAmount = theCase.mWood;
  theTree->mGrowthState = theCase.mGrowthState;
  EXPECT_EQ(theFire.IsValidTargetUnit(nullptr, theTree), theCase.mBurns);
}

// The third case has the same wood as the first and differs just in its state, which shows that
// growing is what protects the tree. The last is fully grown but has no wood to burn.
INSTANTIATE_TEST_SUITE_P(States, KDGrowingTreeFire,
                         ::testing::Values(KDGrowthBurnCase{0, 120, true}, KDGrowthBurnCase{1, 0, false},
                                           KDGrowthBurnCase{2, 120, false}, KDGrowthBurnCase{0, 0, false}));

// Code 2 is the kind the forest records above carry. The registration table is shared by the whole
// program, hence the loop that empties the entries afterwards.
TEST(KDEcologyKind, TheGameRegistersTheGrowingForest) {
  KDRegisterGameCalamityKinds();
  EXPECT_NE(dynamic_cast<KDCCEcology*>(KDMakeCalamityClass(2).get()), nullptr);
  // Other tests of this program expect the table as they leave it.
  for (const int32_t theCode : {2, 7, 8, 10, 16, 17, 18, 28, 32}) KDRegisterCalamityKind(theCode, nullptr);
}

}  // namespace
