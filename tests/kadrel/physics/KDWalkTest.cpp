// End to end: a land unit ordered to the far side of a wall of rocks on a
// sloped 64 x 64 map gets its path from the path manager, walks around the
// rocks under the land model and stops at the point; a second run of the
// same game gives the unit the same checksum at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/physics/KDPMLand.h"
#include "kadrel/units/KDUGLocation.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDTestGameMap.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

constexpr int32_t kSide = 63;  // the drawing; the map has one more tile a side
constexpr int32_t kWallColumn = 31;
constexpr int32_t kWalkerClassId = 100;
constexpr uint32_t kChecksumFlags = 0x1u | 0x2u | 0x20u;  // tile and hit points, movement, goals
const GE3DPoint kStart{12.0f, 31.0f, 0.0f};
const GE3DPoint kTarget{50.3f, 30.6f, 0.0f};

/// Land, with a wall of rocks (terrain type 9) along a column from row 6 to
/// row 56: the way round is near the map's top or bottom.
std::vector<std::string> WallDrawing() {
  std::vector<std::string> theRows(static_cast<size_t>(kSide), std::string(static_cast<size_t>(kSide), '.'));
  for (int32_t theRow = 6; theRow <= 56; ++theRow) theRows[static_cast<size_t>(theRow)][kWallColumn] = '#';
  return theRows;
}

class KDWalkTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mSavedPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    gWorld.mGameSpeed = 1.0f;
  }
  void TearDown() override {
    EndGame();
    gWorld.mNumberOfPlayers = mSavedPlayerCount;
    KDComplexUnitFixture::TearDown();
  }
  /// A new game: the map with its slope, analysed; the path manager reset.
  void StartGame() {
    gSimulationSeam.mGameTime = 1000;
    gPathManager.Reset();
    gContinentManager.ClearAll();
    mMap = KDMakeTestMap(WallDrawing());
    // The ground rises toward +x and dips toward the rows of the way round.
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 0; x < theMesh.GetVerticesPerSide(); ++x) {
      for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) {
        theMesh.SetZ(x, y, 0.04f * static_cast<float>(x) + 0.01f * static_cast<float>(y));
      }
    }
    KDStartTestGameMap(*mMap);
  }
  void EndGame() { KDEndTestGameMap(mMap, mUnits); }
  KDComplexUnit* MakeWalker() {
    if (mClass == nullptr) {
      mClass = MakeClass(kWalkerClassId, 5);
      mClass->mTerrainPassable[0] = 1;
      mClass->mTerrainPassable[3] = 1;
      mClass->mTerrainPlacementA = 1;
      mClass->mTerrainPlacementB = 1;
      KDSetTestWalkerUpgrade(*mUpgrades.back());
    }
    KDComplexUnit* theUnit = MakeUnit(mClass, kStart.x, kStart.y);
    theUnit->mUnitID = 0x01000001u;
    theUnit->SetPosition(gWorld.GetGroundPoint(kStart), false);
    return theUnit;
  }

  /// One game: the order, the path request the unit's class makes for it,
  /// then the ticks (the path manager, then the unit's movement). The
  /// unit's checksum after every tick.
  std::vector<uint32_t> Walk() {
    StartGame();
    KDComplexUnit* theUnit = MakeWalker();
    theUnit->AddGoal(std::make_unique<KDUGLocation>(kTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
    EXPECT_NE(dynamic_cast<KDUGLocation*>(theUnit->mCurrentGoal), nullptr);
    gPathManager.RequestPath(theUnit, U2DPoint{theUnit->mTileX, theUnit->mTileY},
                             U2DPoint{KDRoundHalfUp(kTarget.x), KDRoundHalfUp(kTarget.y)}, false, nullptr, nullptr,
                             nullptr, nullptr, 0, false, false, false, 1.0f);
    theUnit->mPhysicsAction = kkdpaMove;
    std::vector<uint32_t> theChecksums;
    bool theLeftTheStart = false;
    for (int32_t theTick = 0; theTick < kMostTicks; ++theTick) {
      gSimulationSeam.mGameTime += gSimulationSeam.mTickLength;
      gPathManager.Update();
      mModel.UpdateMotion(theUnit);
      // The behaviour script's step on arrival.
      if (theUnit->mArrivedAtWaypoint != 0) theUnit->mUnitClass->StepToNextWaypoint(theUnit);
      theChecksums.push_back(theUnit->GetSyncChecksum(kChecksumFlags));
      const RTSTile* theTile = mMap->GetTile(theUnit->mTileX, theUnit->mTileY);
      EXPECT_TRUE(theTile != nullptr && theTile->GetTerrainType() != kRTSTerrainCliff)
          << "tick " << theTick << " on a rock at " << theUnit->mTileX << ", " << theUnit->mTileY;
      mMostNorth = std::max(mMostNorth, theUnit->mTileY);
      mMostSouth = std::min(mMostSouth, theUnit->mTileY);
      theLeftTheStart = theLeftTheStart || !theUnit->mWaypoints.empty();
      if (theLeftTheStart && theUnit->mWaypoints.empty() && theUnit->mVelocity == 0.0f) break;
    }
    mFinal = theUnit->GetPosition();
    mFinalSpeed = theUnit->mVelocity;
    mDelivered = theLeftTheStart;
    return theChecksums;
  }

  static constexpr int32_t kMostTicks = 1500;  ///< 150 game seconds
  KDPMLand mModel;
  std::unique_ptr<KDMap> mMap;
  KDUnitClass* mClass = nullptr;
  uint32_t mSavedPlayerCount = 0;
  GE3DPoint mFinal;
  float mFinalSpeed = -1.0f;
  bool mDelivered = false;
  int32_t mMostNorth = -1;
  int32_t mMostSouth = 1000;
};

TEST_F(KDWalkTest, AWalkerGoesAroundTheRocksToThePointTheSameWayEveryTime) {
  const std::vector<uint32_t> theFirst = Walk();
  ASSERT_TRUE(mDelivered) << "the path manager gave the unit its path";
  ASSERT_LT(theFirst.size(), static_cast<size_t>(kMostTicks)) << "the walker arrived in time";
  EXPECT_NEAR(mFinal.x, kTarget.x, 0.05f);
  EXPECT_NEAR(mFinal.y, kTarget.y, 0.05f);
  EXPECT_EQ(mFinalSpeed, 0.0f);
  EXPECT_TRUE(mMostNorth > 56 || mMostSouth < 6) << "it went round the end of the wall";
  const GE3DPoint theFirstFinal = mFinal;

  EndGame();
  const std::vector<uint32_t> theSecond = Walk();
  ASSERT_EQ(theSecond.size(), theFirst.size());
  for (size_t i = 0; i < theFirst.size(); ++i) ASSERT_EQ(theSecond[i], theFirst[i]) << "tick " << i;
  EXPECT_NE(theFirst.front(), theFirst.back()) << "the checksum follows the walk";
  EXPECT_EQ(mFinal, theFirstFinal);
}

}  // namespace
