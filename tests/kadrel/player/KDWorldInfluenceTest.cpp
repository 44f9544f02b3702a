// The world's influence table kept in step with the units: placed units
// count at their tile, a move carries the value across region borders, a
// unit leaving the map takes it away, and the incremental table equals a
// recount after a seeded walk.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

class KDWorldInfluence : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mMap = std::make_unique<KDMap>(64, 64, 3, 0);
    gWorld.mMap = mMap.get();
    mPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    gWorld.CreateInfluenceTable();
    mClass = MakeClass(11, 1);
    mClass->mPlayerValues.mInfluence = 5;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) {
      if (theUnit->mTile != nullptr) theUnit->mUnitClass->RemoveFromTile(theUnit);
      if (theUnit->mLink != nullptr && theUnit->mLink->mPrevious != nullptr) theUnit->UnlinkFromWorldList();
    }
    gWorld.mMap = nullptr;
    gWorld.CreateInfluenceTable();  // none without a map
    gWorld.mNumberOfPlayers = mPlayerCount;
    KDComplexUnitFixture::TearDown();
    mMap.reset();
  }
  KDComplexUnit* Place(float inX, float inY, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(mClass, inX, inY, inOwner);
    gWorld.QueueUnit(theUnit, nullptr);
    gWorld.FlushQueuedUnits();
    return theUnit;
  }
  static void MoveTo(KDComplexUnit& ioUnit, int32_t inX, int32_t inY) {
    ioUnit.SetTile(inX, inY, static_cast<float>(inX), static_cast<float>(inY), 0.0f, true);
  }
  /// The table made from nothing by the units on the map now.
  KDInfluenceTable Recount(const KDComplexUnit* inGone) const {
    KDInfluenceTable theTable(*mMap, 3);
    for (const KDComplexUnit* theUnit : mUnits) {
      if (theUnit != inGone && theUnit->mIsValid && theUnit->mTile != nullptr) theTable.AddUnitInfluence(*theUnit, theUnit->mTileX, theUnit->mTileY);
    }
    return theTable;
  }
  int32_t Value(int32_t inPlayer, int32_t inRegionX, int32_t inRegionY) const {
    return gWorld.GetInfluenceTable()->GetRegionValue(inPlayer, inRegionX, inRegionY);
  }

  std::unique_ptr<KDMap> mMap;
  KDUnitClass* mClass = nullptr;
  uint32_t mPlayerCount = 0;
};

TEST_F(KDWorldInfluence, TheTableCoversTheMapForThePlayers) {
  ASSERT_NE(gWorld.GetInfluenceTable(), nullptr);
  EXPECT_EQ(gWorld.GetInfluenceTable()->GetRegionsX(), 8);
  EXPECT_EQ(gWorld.GetInfluenceTable()->GetPlayerCount(), 3);
}

TEST_F(KDWorldInfluence, AMoveAcrossARegionBorderCarriesTheValue) {
  KDComplexUnit* theUnit = Place(8.0f, 3.0f);
  EXPECT_EQ(Value(1, 0, 0), 5);
  EXPECT_EQ(Value(3, 0, 0), 5);
  MoveTo(*theUnit, 7, 3);  // still region (0, 0)
  EXPECT_EQ(Value(1, 0, 0), 5);
  MoveTo(*theUnit, 9, 3);  // region (1, 0)
  EXPECT_EQ(Value(1, 0, 0), 0);
  EXPECT_EQ(Value(3, 0, 0), 0);
  EXPECT_EQ(Value(1, 1, 0), 5);
  EXPECT_EQ(Value(3, 1, 0), 5);
  // Placing the unit in the queue again does not count it twice.
  gWorld.QueueUnit(theUnit, nullptr);
  gWorld.FlushQueuedUnits();
  EXPECT_EQ(Value(1, 1, 0), 5);
}

TEST_F(KDWorldInfluence, LeavingTheMapTakesTheValueAwayOnce) {
  KDComplexUnit* theUnit = Place(20.0f, 20.0f);
  Place(21.0f, 21.0f, mEnemy);
  mOwner->ReleaseUnitFromMap(theUnit);
  EXPECT_EQ(Value(1, 2, 2), 0);
  EXPECT_EQ(Value(2, 2, 2), 5);
  EXPECT_EQ(Value(3, 2, 2), 5);
  mOwner->ReleaseUnitFromMap(theUnit);  // a second release takes nothing more
  EXPECT_EQ(Value(3, 2, 2), 5);
}

TEST_F(KDWorldInfluence, TheTableEqualsARecountAfterAWalk) {
  std::mt19937 theRandom(49);
  std::uniform_int_distribution<int32_t> theTile(0, 63);
  for (int32_t i = 0; i < 12; ++i) {
    Place(static_cast<float>(theTile(theRandom)), static_cast<float>(theTile(theRandom)),
          i % 2 == 0 ? mOwner : mEnemy);
  }
  for (int32_t theStep = 0; theStep < 400; ++theStep) {
    KDComplexUnit* theUnit = mUnits[static_cast<size_t>(theStep) % mUnits.size()];
    MoveTo(*theUnit, theTile(theRandom), theTile(theRandom));
  }
  mOwner->ReleaseUnitFromMap(mUnits[0]);
  EXPECT_TRUE(*gWorld.GetInfluenceTable() == Recount(mUnits[0]));
}

}  // namespace
