// End to end: a soldier made by its class and running the sample behaviour
// scripts is ordered to a point through its owner's unit state change; the
// simulation's ticks alone plan its route, walk it round a wall of rocks or
// round a unit standing in its way, and leave it Idle at the point. A
// second run of the same game gives the same checksum at every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/units/KDUGLocation.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"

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

class KDMoveOrderTest : public KDScriptedGameFixture, public ::testing::WithParamInterface<MoveCase> {
 protected:
  void StartGame(bool inWall) {
    KDScriptedGameFixture::StartGame(kSide, [&](int32_t x, int32_t y) { return inWall && x == 31 && y >= 6 && y <= 56; });
  }
  /// The soldier class, with the sample soldier's scripts.
  KDUnitClass* MakeSoldierClass() {
    return MakeScriptedClass(kSoldierClassId, 5, "Soldier", {"Common.tai", "Soldier.tai"});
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
    mChecksums.clear();
    const auto theTick = [&] { Tick(); };
    theTick();
    EXPECT_EQ(theSoldier->mActionID, kkdaidIdle);
    mOwner->AddUnitStateChange(KDPUnitStateChange(1, theSoldier, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(inCase.mTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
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
    return mChecksums;
  }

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
  RestartFixture();
  const std::vector<uint32_t> theSecond = Play(theCase);
  EXPECT_EQ(theFirst, theSecond);
}

INSTANTIATE_TEST_SUITE_P(
    Games, KDMoveOrderTest,
    ::testing::Values(MoveCase{"RoundTheRocks", true, false, {12.0f, 31.0f, 0.0f}, {50.3f, 30.6f, 0.0f}},
                      MoveCase{"RoundAStandingUnit", false, true, {10.0f, 20.0f, 0.0f}, {24.0f, 20.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<MoveCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
