// The line-of-sight table: ring membership, the whole-tile radius, corner
// discs, and a seeded random walk of many units whose sight counts are
// compared with a full recount and all return to 0 when they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/units/KDLineOfSightTable.h"

namespace {

int32_t RingOf(float inX, float inY) {
  for (int32_t k = 0; k < KDLineOfSightTable::kRingCount; ++k) {
    for (const KDLineOfSightTable::TileOffset& theOffset : KDLineOfSightTable::GetRing(k)) {
      if (theOffset.x == inX && theOffset.y == inY) return k;
    }
  }
  return -1;
}

TEST(KDLineOfSightTable, RingMembership) {
  KDLineOfSightTable::Build();
  struct Case {
    float mX, mY;
    int32_t mRing;
  };
  const Case theCases[] = {{0, 0, 0},   {1, 0, 1},   {-1, 0, 1},  {0, 1, 1},   {0, -1, 1},  {1, 1, 2},
                           {-1, -1, 2}, {2, 0, 2},   {3, 4, 5},   {32, 0, 32}, {0, -32, 32}, {22, 22, 32},
                           {23, 23, -1}, {32, 32, -1}, {31, 7, 32}, {31, 8, -1}};
  for (const Case& theCase : theCases) EXPECT_EQ(RingOf(theCase.mX, theCase.mY), theCase.mRing) << theCase.mX << "," << theCase.mY;
  EXPECT_EQ(KDLineOfSightTable::GetRing(0).size(), 1u);
  size_t theTotal = 0;
  for (int32_t k = 1; k < KDLineOfSightTable::kRingCount; ++k) {
    EXPECT_EQ(KDLineOfSightTable::GetRing(k).size() % 4, 0u) << k;
    theTotal += KDLineOfSightTable::GetRing(k).size();
  }
  EXPECT_EQ(theTotal + 1, 3209u);  // the offsets within distance 32
  // Building order: i ascending, then j ascending.
  const auto& theRing = KDLineOfSightTable::GetRing(1);
  EXPECT_EQ(theRing[0].x, -1.0f);
  EXPECT_EQ(theRing[1].y, -1.0f);
  EXPECT_EQ(theRing[2].y, 1.0f);
}

TEST(KDLineOfSightTable, WholeRadius) {
  struct Case {
    float mRadius;
    int32_t mWhole;
  };
  // A radius from a damaged record: no number, or past any integer.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (const Case& theCase : {Case{2.4f, 2}, Case{2.5f, 3}, Case{40.0f, 32}, Case{0.0f, 0}, Case{kNaN, 0}, Case{1e30f, 32},
                              Case{std::numeric_limits<float>::infinity(), 32}}) {
    EXPECT_EQ(KDLineOfSightTable::GetWholeRadius(theCase.mRadius, nullptr), theCase.mWhole) << theCase.mRadius;
  }
}

class KDSightFixture : public KDComplexUnitFixture {
 protected:
  static constexpr int32_t kSide = 48;
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    KDLineOfSightTable::Build();
    gSightUpdatesEnabled = 1;
    mMap = std::make_unique<KDMap>(kSide, kSide, 3, 0);
    gWorld.mMap = mMap.get();
    mOwner->mHasVision = 1;
    mEnemy->mHasVision = 1;
  }
  void TearDown() override {
    KDComplexUnitFixture::TearDown();
    gWorld.mMap = nullptr;
    mMap.reset();
  }
  /// Viewers of the tile for the player: the tile value less the one that
  /// marks it explored (an explored tile keeps 1 when nobody sees it).
  uint32_t Count(int32_t inX, int32_t inY, const KDPlayer* inPlayer) const {
    const KDTile* theTile = mMap->GetKDTile(inX, inY);
    const uint32_t theValue = theTile != nullptr ? theTile->GetPlayerValue(inPlayer->GetNumber()) : 0;
    return theValue > 0 ? theValue - 1 : 0;
  }
  std::vector<uint32_t> Counts(const KDPlayer* inPlayer) const {
    std::vector<uint32_t> theCounts;
    for (int32_t y = 0; y < mMap->GetTilesPerSide(); ++y) {
      for (int32_t x = 0; x < mMap->GetTilesPerSide(); ++x) theCounts.push_back(Count(x, y, inPlayer));
    }
    return theCounts;
  }
  std::vector<uint32_t> Zeros() const {
    return std::vector<uint32_t>(static_cast<size_t>(mMap->GetTilesPerSide() * mMap->GetTilesPerSide()), 0u);
  }
  std::unique_ptr<KDMap> mMap;
};

TEST_F(KDSightFixture, DiscBetweenTilesCountsAtFourCorners) {
  KDLineOfSightTable::AddSightDisc(10.5f, 20.0f, 0.4f, mOwner);
  // Radius 0: the centre tile of each corner disc alone.
  EXPECT_EQ(Count(10, 20, mOwner), 1u);
  EXPECT_EQ(Count(11, 20, mOwner), 1u);
  EXPECT_EQ(Count(10, 21, mOwner), 1u);
  EXPECT_EQ(Count(11, 21, mOwner), 1u);
  EXPECT_EQ(Count(12, 20, mOwner), 0u);
  KDLineOfSightTable::RemoveSightDisc(10.5f, 20.0f, 0.4f, mOwner);
  EXPECT_EQ(Counts(mOwner), Zeros());
}

TEST_F(KDSightFixture, SightUpdatesOffChangeNothing) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(90, 5), 10.0f, 10.0f);
  theUnit->AddVisibilityHere();
  EXPECT_EQ(Count(10, 10, mOwner), 1u);
  gSightUpdatesEnabled = 0;
  theUnit->RemoveVisibilityHere();
  EXPECT_EQ(Count(10, 10, mOwner), 1u);
  gSightUpdatesEnabled = 1;
  theUnit->RemoveVisibilityHere();
  EXPECT_EQ(Count(10, 10, mOwner), 0u);
}

TEST_F(KDSightFixture, RandomWalkMatchesARecountAndLeavesNoViewers) {
  // Property: after any walk of units moving by short and long steps (ring
  // updates and whole discs), the counts equal a recount from scratch; when
  // every unit leaves, every count is 0 again. The third class is seen by
  // every player: its footprint on the others' counts walks with it.
  KDUnitClass* theClasses[] = {MakeClass(91, 5), MakeClass(92, 5), MakeClass(93, 5)};
  mUpgrades[0]->mLineOfSight = 2.4f;
  mUpgrades[1]->mLineOfSight = 5.0f;
  mUpgrades[2]->mLineOfSight = 40.0f;
  if (theClasses[2]->mFlags.GetBitCount() == 0) theClasses[2]->mFlags.Reset(32);
  theClasses[2]->mFlags.Set(0);
  ASSERT_TRUE(theClasses[2]->TestFlag(0));
  URandomIntegers theRandom(1103515245u, 0u, 12345u, 777u);
  std::vector<KDComplexUnit*> theUnits;
  for (int32_t i = 0; i < 60; ++i) {
    KDPlayer* theOwner = i % 3 == 0 ? mEnemy : mOwner;
    theUnits.push_back(MakeUnit(theClasses[i % 3], static_cast<float>(theRandom.Generate(0, kSide - 1)),
                                static_cast<float>(theRandom.Generate(0, kSide - 1)), theOwner));
    theUnits.back()->AddVisibilityHere();
  }
  for (int32_t theStep = 0; theStep < 400; ++theStep) {
    KDComplexUnit* theUnit = theUnits[static_cast<size_t>(theRandom.Generate(0, 59))];
    const int32_t theReach = theRandom.Generate(0, 3) == 0 ? 4 : 1;
    const int32_t theX = std::clamp(theUnit->mTileX + theRandom.Generate(-theReach, theReach), 0, kSide - 1);
    const int32_t theY = std::clamp(theUnit->mTileY + theRandom.Generate(-theReach, theReach), 0, kSide - 1);
    theUnit->SetPosition({static_cast<float>(theX), static_cast<float>(theY), 0.0f}, true);
  }
  // A recount: every unit taken off and put back must give the same counts.
  const std::vector<uint32_t> theOwnerCounts = Counts(mOwner);
  const std::vector<uint32_t> theEnemyCounts = Counts(mEnemy);
  ASSERT_NE(theOwnerCounts, Zeros());
  ASSERT_NE(theEnemyCounts, Zeros());
  for (KDComplexUnit* theUnit : theUnits) theUnit->RemoveVisibilityHere();
  EXPECT_EQ(Counts(mOwner), Zeros());
  EXPECT_EQ(Counts(mEnemy), Zeros());
  for (KDComplexUnit* theUnit : theUnits) theUnit->AddVisibilityHere();
  EXPECT_EQ(Counts(mOwner), theOwnerCounts);
  EXPECT_EQ(Counts(mEnemy), theEnemyCounts);
  // Leaving the map takes every viewer away.
  for (KDComplexUnit* theUnit : theUnits) {
    theUnit->SetPosition({-10000.0f, -10000.0f, 0.0f}, true);
  }
  EXPECT_EQ(Counts(mOwner), Zeros());
  EXPECT_EQ(Counts(mEnemy), Zeros());
}

TEST_F(KDSightFixture, ARiderShownOnItsCarrierHasNoSightOfItsOwn) {
  // Boarding, riding along and leaving give and take nothing; the counts
  // are the carrier's alone until the rider is back on the ground.
  KDUnitClass* const theCarrierClass = MakeClass(94, 5);
  KDUnitClass* const theRiderClass = MakeClass(95, 5);
  mUpgrades[0]->mLineOfSight = 3.0f;
  mUpgrades[1]->mLineOfSight = 5.0f;
  theCarrierClass->mFlags.Reset(64);
  theCarrierClass->mFlags.Set(KDComplexUnit::kFlagShowsPassengers);
  theRiderClass->mContainerValues.mShownOnContainers = 1;
  theRiderClass->mPassengerSize = 1;
  KDComplexUnit* const theCarrier = MakeUnit(theCarrierClass, 10.0f, 10.0f);
  theCarrier->mFreePassengerCapacity = 4;
  theCarrier->AddVisibilityHere();
  const std::vector<uint32_t> theCarrierOnly = Counts(mOwner);
  KDComplexUnit* const theRider = MakeUnit(theRiderClass, 30.0f, 30.0f);
  theRider->AddVisibilityHere();
  ASSERT_EQ(theCarrier->LoadPassenger(theRider, false, false), 0);
  ASSERT_TRUE(theRider->TestStateBit(14));
  ASSERT_EQ(theRider->mTileX, 10);
  EXPECT_EQ(Counts(mOwner), theCarrierOnly);
  // Moved on its carrier, it moves no disc it does not have.
  theRider->SetPosition({12.0f, 10.0f, 0.0f}, true);
  EXPECT_EQ(Counts(mOwner), theCarrierOnly);
  UMMatrix theGround;
  theGround(3, 0) = 40.0f;
  theGround(3, 1) = 40.0f;
  ASSERT_EQ(theCarrier->UnloadPassengerAt(0, theGround, KDOrientation{}, nullptr, false, false), theRider);
  ASSERT_FALSE(theRider->TestStateBit(14));
  ASSERT_EQ(theRider->mTileX, 40);
  EXPECT_GT(Count(40, 40, mOwner), 0u);
  theRider->RemoveVisibilityHere();
  EXPECT_EQ(Counts(mOwner), theCarrierOnly);
  theCarrier->RemoveVisibilityHere();
  EXPECT_EQ(Counts(mOwner), Zeros());
}

}  // namespace
