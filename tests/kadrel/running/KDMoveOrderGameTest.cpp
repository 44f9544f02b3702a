// End to end through the program's own paths: a new game on the sample data
// where a sample soldier made by its class is ordered to a point through its
// owner's unit state change, as a move order is. The ticks alone plan its
// route, walk it round a wall of rocks raised across the way (painted as the
// map's own cliff face, the way the editor paints terrain, so that the rocks
// are in the map's terrain itself; the map analysis repairs itself for them)
// or round one of its comrades standing idle on the straight way, and leave
// it Idle at the point.
// Each game is played twice and gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdmoveordergame {

constexpr uint8_t kOrderedWalkTickRate = 40;
constexpr uint32_t kOrderedWalkPlaceTurn = 2;
constexpr uint32_t kOrderTurn = 12;  ///< after the analysis has repaired itself for the rocks
constexpr int32_t kOrderedSoldierClass = 1905;
constexpr int32_t kRockX = 38;
constexpr int32_t kRockFirstY = 24;
constexpr int32_t kRockLastY = 50;

struct MoveCase {
  const char* mName;
  bool mRocks;    ///< a wall of rocks across the way
  bool mComrade;  ///< a comrade stands idle half way
  GE3DPoint mStart;
  GE3DPoint mTarget;
  uint32_t mTurns;  ///< one tick each
};

/// What one game showed.
struct KDMoveOrderRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mSoldier = 0;
  int32_t mRockTiles = 0;      ///< the tiles that became rocks
  bool mLeftIdle = false;      ///< the order set the soldier walking
  bool mIdleAgain = false;     ///< it came back to Idle after walking
  bool mOnRock = false;        ///< it stood on a rock tile at some turn
  float mLeastDistanceToComrade = 1000.0f;
  GE3DPoint mFinal;            ///< where it stood when it went Idle again
  size_t mGoalsLeft = 0;
};

KDMoveOrderRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs
const MoveCase* sCase = nullptr;
uint32_t sComrade = 0;

/// The soldier (and its comrade) for player 1, and the rocks across the
/// way, as a scenario's trigger would raise them (painted as the editor
/// paints terrain): the map analysis is told of the changed tiles and
/// repairs them from the path manager's tick.
class KDPlaceMoveMessage : public NEMessage {
 public:
  KDPlaceMoveMessage() : NEMessage(243, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kOrderedSoldierClass);
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || theOwner == nullptr || gWorld.mMap == nullptr) return;
    if (sCase->mRocks) {
      auto* const theMap = static_cast<KDMap*>(gWorld.mMap);
      const KDCliffTerrainEntry* const theCliff = KDCliffTerrainTable::Get(theMap->GetCliffType());
      if (theCliff == nullptr) return;
      theMap->PaintTerrainInRectangle(kRockX, kRockX, kRockLastY, kRockFirstY, theCliff->mValues[0], true, 0);
      std::vector<U2DPoint> theTiles;
      for (int32_t y = kRockFirstY; y <= kRockLastY; ++y) {
        const RTSTile* const theTile = theMap->GetTile(kRockX, y);
        if (theTile != nullptr && theTile->GetTerrainType() == kRTSTerrainCliff) theTiles.push_back({kRockX, y});
      }
      sRecord->mRockTiles = static_cast<int32_t>(theTiles.size());
      if (!theTiles.empty()) {
        gContinentManager.AddDirtyTiles(std::move(theTiles));
        gPathManager.SetAnalysisPending(true, false);
      }
    }
    if (KDUnit* const theUnit = theClass->CreateUnitAt(theOwner, UMVector3{sCase->mStart.x, sCase->mStart.y, 0.0f}, 0.0f)) {
      theUnit->Dereference();
    }
    if (sCase->mComrade) {
      const UMVector3 theMiddle{(sCase->mStart.x + sCase->mTarget.x) * 0.5f, sCase->mStart.y, 0.0f};
      if (KDUnit* const theUnit = theClass->CreateUnitAt(theOwner, theMiddle, 0.0f)) theUnit->Dereference();
    }
  }
};

/// The move order: a location goal handed to the owner as a unit state
/// change, applied by the tick.
class KDOrderMoveMessage : public NEMessage {
 public:
  KDOrderMoveMessage() : NEMessage(244, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    if (theOwner == nullptr) return;
    // The new units have their ids once the world has taken them in: the
    // soldier is the one standing on its start.
    KDUnit* theSoldier = nullptr;
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      auto* const theUnit = static_cast<KDUnit*>(u);
      const GE3DPoint thePosition = theUnit->GetPosition();
      if (std::hypot(thePosition.x - sCase->mStart.x, thePosition.y - sCase->mStart.y) < 0.5f) {
        theSoldier = theUnit;
        sRecord->mSoldier = theUnit->mUnitID;
      } else {
        sComrade = theUnit->mUnitID;
      }
    }
    if (theSoldier == nullptr) return;
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, theSoldier, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(sCase->mTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
  }
};

/// Notes the soldier from inside a tick; changes nothing.
class KDWatchMoveMessage : public NEMessage {
 public:
  KDWatchMoveMessage() : NEMessage(245, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const auto* const theSoldier = static_cast<const KDUnit*>(gWorld.FindUnit(sRecord->mSoldier));
    if (theSoldier == nullptr || theSoldier->mComplexUnit == nullptr || gWorld.mMap == nullptr) return;
    const KDComplexUnit& theUnit = *theSoldier->mComplexUnit;
    const RTSTile* const theTile = gWorld.mMap->GetTile(theUnit.mTileX, theUnit.mTileY);
    sRecord->mOnRock = sRecord->mOnRock || theTile == nullptr || theTile->GetTerrainType() == kRTSTerrainCliff;
    if (const auto* theComrade = static_cast<const KDUnit*>(gWorld.FindUnit(sComrade)); theComrade != nullptr) {
      const GE3DPoint a = theUnit.GetPosition();
      const GE3DPoint b = theComrade->GetPosition();
      sRecord->mLeastDistanceToComrade = std::min(sRecord->mLeastDistanceToComrade, std::hypot(a.x - b.x, a.y - b.y));
    }
    if (sRecord->mIdleAgain) return;
    if (theUnit.mActionID != kkdaidIdle) {
      sRecord->mLeftIdle = true;
    } else if (sRecord->mLeftIdle) {
      sRecord->mIdleAgain = true;
      sRecord->mFinal = theUnit.GetPosition();
      sRecord->mGoalsLeft = theUnit.mGoalQueues[0].GetCount();
    }
  }
};

KDMoveOrderRecord PlayMove(const MoveCase& inCase) {
  KDMoveOrderRecord theRecord;
  sRecord = &theRecord;
  sCase = &inCase;
  sComrade = 0;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 2;  // 76 x 76 tiles
  theRecord.mStarted = KDStartSeededGame(41, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen();
  KDQueueTurns(inCase.mTurns, kOrderedWalkTickRate, [](uint32_t inTurn) {
    std::vector<NEMessage*> theTurn;
    if (inTurn == kOrderedWalkPlaceTurn) theTurn.push_back(new KDPlaceMoveMessage);
    if (inTurn == kOrderTurn) theTurn.push_back(new KDOrderMoveMessage);
    if (inTurn > kOrderTurn) theTurn.push_back(new KDWatchMoveMessage);
    return theTurn;
  });
  theSums.RunUntil(inCase.mTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sRecord = nullptr;
  return theRecord;
}

class KDMoveOrderGameTest : public KDEntryGameTest, public ::testing::WithParamInterface<MoveCase> {
 protected:
  KDMoveOrderGameTest() : KDEntryGameTest("kdmoveordergame") {}
};

TEST_P(KDMoveOrderGameTest, TheSoldierWalksRoundWhatStandsInItsWayAndGoesIdleAtThePointTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const MoveCase theCase = GetParam();
  const std::vector<KDMoveOrderRecord> theGames =
      PlayTwiceInProgram<KDMoveOrderRecord>([&theCase] { return PlayMove(theCase); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDMoveOrderRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), theCase.mTurns);
    ASSERT_NE(theGame.mSoldier, 0u);
    if (theCase.mRocks) ASSERT_EQ(theGame.mRockTiles, kRockLastY - kRockFirstY + 1);
    ASSERT_TRUE(theGame.mLeftIdle) << "the order set the soldier walking";
    ASSERT_TRUE(theGame.mIdleAgain) << "the soldier went Idle again in time";
    EXPECT_FALSE(theGame.mOnRock) << "the soldier walked round the rocks";
    EXPECT_LT(std::hypot(theGame.mFinal.x - theCase.mTarget.x, theGame.mFinal.y - theCase.mTarget.y), 1.0f)
        << "stopped at " << theGame.mFinal.x << ", " << theGame.mFinal.y;
    EXPECT_EQ(theGame.mGoalsLeft, 0u);
    // Two soldiers side by side stand about one tile apart; walking through
    // its comrade would bring the soldier's centre right onto it.
    if (theCase.mComrade) EXPECT_GT(theGame.mLeastDistanceToComrade, 0.5f) << "the soldier stepped round its comrade";
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

INSTANTIATE_TEST_SUITE_P(
    Games, KDMoveOrderGameTest,
    ::testing::Values(MoveCase{"RoundTheRocks", true, false, {28.0f, 37.0f, 0.0f}, {48.3f, 36.6f, 0.0f}, 2000},
                      MoveCase{"RoundAStandingComrade", false, true, {14.0f, 24.0f, 0.0f}, {30.0f, 24.0f, 0.0f}, 1200}),
    [](const ::testing::TestParamInfo<MoveCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace kdmoveordergame
