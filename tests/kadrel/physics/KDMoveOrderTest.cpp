// End to end: a soldier made by its class and running the sample behaviour
// scripts is ordered to a point through its owner's unit state change; the
// simulation's ticks alone plan its route, walk it round a wall of rocks or
// round a unit standing in its way, and leave it Idle at the point. A
// second run of the same game gives the same checksum at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDTestGameMap.h"
#include "tests/kadrel/physics/KDPhysicsFixture.h"

namespace {

constexpr int32_t kSide = 65;
constexpr int32_t kSoldierClassId = 120;
constexpr int32_t kMostTicks = 2000;  ///< 200 game seconds

struct MoveCase {
  const char* mName;
  bool mWall;      ///< a wall of rocks across the way, open near the map's edges
  bool mBlocker;   ///< a unit stands on the straight way
  GE3DPoint mStart;
  GE3DPoint mTarget;
};

std::string ReadSampleScript(const char* inName) {
  std::ifstream theStream(std::filesystem::path(ORVANE_SOURCE_DIR) / "data" / "Unit AI Scripts" / inName);
  return std::string((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
}

class KDMoveOrderTest : public KDPhysicsFixture, public ::testing::WithParamInterface<MoveCase> {
 protected:
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    KDPhysicsModel::CreateModels();
    KDInstallUnitConditionTables();
  }
  void TearDown() override {
    EndGame();
    KDReleaseUnitScripts();
    gUnitConditionTables = KDUnitConditionTables{};
    KDPhysicsModel::DestroyModels();
    KDPhysicsFixture::TearDown();
  }
  void StartGame(bool inWall) {
    gPathManager.Reset();
    gContinentManager.ClearAll();
    mMap = std::make_unique<KDMap>(kSide, kSide, 3, 0);
    for (int32_t y = 0; y < kSide - 1; ++y) {
      for (int32_t x = 0; x < kSide - 1; ++x) {
        const bool theRock = inWall && x == 31 && y >= 6 && y <= 56;
        mMap->GetTile(x, y)->SetTerrainType(KDTestTerrainOf(theRock ? '#' : '.'), x, y, *mMap);
      }
    }
    KDStartTestGameMap(*mMap);
  }
  void EndGame() {
    // The units the classes made are listed on their tiles and in the world.
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->mUnitClass->RemoveFromTile(theUnit);
      if (theUnit->mLink != nullptr && theUnit->mLink->mPrevious != nullptr) theUnit->UnlinkFromWorldList();
    }
    KDEndTestGameMap(mMap, mUnits);
  }
  /// The soldier class, with the sample soldier's scripts.
  KDUnitClass* MakeSoldierClass() {
    KDUnitClass* theClass = MakeClass(kSoldierClassId, 5);
    theClass->mTerrainPassable[0] = 1;
    theClass->mTerrainPassable[3] = 1;
    theClass->mExtent[4] = 10.0f;
    KDSetTestWalkerUpgrade(*mUpgrades.back());
    // The owner's record of the class passes on the terrain it may enter, as
    // an upgrade made from the finished class would.
    mUpgrades.back()->mFlagWord |= (1u << 0) | (1u << 3);
    KDUnitScriptEntry& theEntry = gUnitScripts["Soldier"];
    theEntry.mClasses.push_back(theClass);
    EXPECT_TRUE(KDParseUnitScriptText(ReadSampleScript("Common.tai"), theEntry.mActions));
    EXPECT_TRUE(KDParseUnitScriptText(ReadSampleScript("Soldier.tai"), theEntry.mActions));
    KDFinishUnitActionTable(theEntry.mActions);
    theClass->mBehaviorScript = &theEntry.mActions;
    KDFinishUnitScripts();
    return theClass;
  }
  KDComplexUnit* Make(KDUnitClass* inClass, const GE3DPoint& inAt, KDPlayer* inOwner) {
    KDUnit* theUnit = inClass->CreateUnitAt(inOwner, UMVector3{inAt.x, inAt.y, 0.0f}, 0.0f);
    EXPECT_NE(theUnit, nullptr);
    auto* theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theComplex != nullptr) mUnits.push_back(theComplex);
    return theComplex;
  }

  /// One game: the soldier (and a bystander) made, one tick to settle, the
  /// order, then ticks until the soldier is Idle again. The world's
  /// checksum after every tick.
  std::vector<uint32_t> Play(const MoveCase& inCase) {
    StartGame(inCase.mWall);
    KDUnitClass* theClass = MakeSoldierClass();
    KDComplexUnit* theSoldier = Make(theClass, inCase.mStart, mOwner);
    if (inCase.mBlocker) {
      const GE3DPoint theMiddle{(inCase.mStart.x + inCase.mTarget.x) * 0.5f, inCase.mStart.y, 0.0f};
      Make(theClass, theMiddle, mOwner);
    }
    std::vector<uint32_t> theChecksums;
    const auto theTick = [&] {
      if (mTicksLeft == 0) {
        QueueTurn(10, 4);
        mTicksLeft = 10;
      }
      mPhysics->Tick();
      --mTicksLeft;
      theChecksums.push_back(mPhysics->GenerateChecksum(false, 1));
    };
    theTick();
    EXPECT_EQ(theSoldier->mActionID, kkdaidIdle);
    mOwner->AddUnitStateChange(KDPUnitStateChange{
        theSoldier->mUnitID, 1, kkdaidPrepareToMove,
        std::make_shared<KDUGLocation>(inCase.mTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0, 0});
    mLeftIdle = false;
    for (int32_t i = 0; i < kMostTicks; ++i) {
      theTick();
      const RTSTile* theTile = mMap->GetTile(theSoldier->mTileX, theSoldier->mTileY);
      EXPECT_TRUE(theTile != nullptr && theTile->GetTerrainType() != kRTSTerrainCliff)
          << "tick " << i << " on a rock at " << theSoldier->mTileX << ", " << theSoldier->mTileY;
      mLeftIdle = mLeftIdle || theSoldier->mActionID != kkdaidIdle;
      if (mLeftIdle && theSoldier->mActionID == kkdaidIdle) break;
    }
    mFinal = theSoldier->GetPosition();
    mFinalAction = theSoldier->mActionID;
    mGoalsLeft = theSoldier->mGoalQueues[0].GetCount();
    return theChecksums;
  }

  std::unique_ptr<KDMap> mMap;
  int32_t mTicksLeft = 0;
  bool mLeftIdle = false;
  GE3DPoint mFinal;
  int32_t mFinalAction = 0;
  size_t mGoalsLeft = 0;
};

TEST_P(KDMoveOrderTest, TheSoldierWalksToThePointAndGoesIdleTheSameWayTwice) {
  const MoveCase& theCase = GetParam();
  const std::vector<uint32_t> theFirst = Play(theCase);
  ASSERT_TRUE(mLeftIdle) << "the order started a move";
  EXPECT_EQ(mFinalAction, kkdaidIdle);
  EXPECT_EQ(mGoalsLeft, 0u);
  EXPECT_LT(std::hypot(mFinal.x - theCase.mTarget.x, mFinal.y - theCase.mTarget.y), 1.0f)
      << "stopped at " << mFinal.x << ", " << mFinal.y;
  ASSERT_LT(theFirst.size(), static_cast<size_t>(kMostTicks)) << "the soldier arrived in time";

  // The same game again.
  EndGame();
  KDReleaseUnitScripts();
  for (KDComplexUnit* theUnit : mUnits) {
    if (theUnit->mIsValid) theUnit->Invalidate();
    theUnit->Dereference();
  }
  mUnits.clear();
  KDPhysicsFixture::TearDown();
  KDPhysicsFixture::SetUp();
  KDInstallUnitConditionTables();
  mTicksLeft = 0;
  const std::vector<uint32_t> theSecond = Play(theCase);
  EXPECT_EQ(theFirst, theSecond);
}

INSTANTIATE_TEST_SUITE_P(
    Games, KDMoveOrderTest,
    ::testing::Values(MoveCase{"RoundTheRocks", true, false, {12.0f, 31.0f, 0.0f}, {50.3f, 30.6f, 0.0f}},
                      MoveCase{"RoundAStandingUnit", false, true, {10.0f, 20.0f, 0.0f}, {24.0f, 20.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<MoveCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
