// End to end through the program's own paths: a new game on the sample data
// where six soldiers of player 1 stand idle, apart from everyone. As the
// game time passes they change between their two idle poses, each on the
// beat of its own timer, never between beats; the game is played twice and
// gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kIdleTurns = 1200;
constexpr uint8_t kIdleTickRate = 40;  ///< ticks per second: 30 s of game
constexpr uint32_t kIdlePlaceTurn = 2;
constexpr int32_t kIdleSoldierClass = 1905;
constexpr int32_t kIdleSquad = 6;

/// What one game showed.
struct KDIdleRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  int32_t mSoldiers = 0;            ///< soldiers placed
  int32_t mIdleSeen = 0;            ///< observations of a placed soldier in Idle at rest
  int32_t mSecondPoses = 0;         ///< observations of a placed soldier in the second pose
  int32_t mChanges = 0;             ///< pose changes seen between observations
  int32_t mMostChangesInATurn = 0;  ///< most soldiers changing pose in one turn
  int32_t mRepeatsMarked = 0;       ///< soldiers whose last draw repeated their pose at the end
};

KDTurnChecksums sIdleChecksums;
KDIdleRecord* sIdleRecord = nullptr;  ///< written on the simulation thread while the clock runs
std::map<uint32_t, int32_t> sIdleLastPose;

/// Places the soldiers apart, as a scenario would.
class KDPlaceIdleSoldiersMessage : public NEMessage {
 public:
  KDPlaceIdleSoldiersMessage() : NEMessage(223, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kIdleSoldierClass);
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || thePlayer == nullptr) return;
    for (int32_t i = 0; i < kIdleSquad; ++i) {
      const UMVector3 thePoint{static_cast<float>(14 + 3 * i), 40.0f, 0.0f};
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, thePoint, 0.0f); theUnit != nullptr) {
        ++sIdleRecord->mSoldiers;
        theUnit->Dereference();  // the owner and the world hold it now
      }
    }
  }
};

/// Looks at the soldiers' poses from inside a tick; changes nothing.
class KDObserveIdlePosesMessage : public NEMessage {
 public:
  KDObserveIdlePosesMessage() : NEMessage(224, kNEAddressAll, 1, 0) {}
  void Execute() override {
    int32_t theChanged = 0;
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (thePlayer == nullptr) return;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theComplex == nullptr || theComplex->mUnitClass == nullptr ||
          theComplex->mUnitClass->mClassID != kIdleSoldierClass || theComplex->mActionID != kkdaidIdle) {
        continue;
      }
      const uint32_t theID = theComplex->mUnitID;
      const int32_t thePose = theComplex->mAnimation;
      if (thePose != 7 && thePose != 8) continue;
      ++sIdleRecord->mIdleSeen;
      if (thePose == 8) ++sIdleRecord->mSecondPoses;
      const auto theLast = sIdleLastPose.find(theID);
      if (theLast != sIdleLastPose.end() && theLast->second != thePose) ++theChanged;
      sIdleLastPose[theID] = thePose;
    }
    sIdleRecord->mChanges += theChanged;
    sIdleRecord->mMostChangesInATurn = std::max(sIdleRecord->mMostChangesInATurn, theChanged);
  }
};

KDIdleRecord PlayIdle() {
  KDIdleRecord theRecord;
  sIdleRecord = &theRecord;
  sIdleLastPose.clear();
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(37, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sIdleChecksums.Listen();
  for (uint32_t t = 0; t < kIdleTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kIdlePlaceTurn) theMessages.push_back(new KDPlaceIdleSoldiersMessage);
    if (t > kIdlePlaceTurn) theMessages.push_back(new KDObserveIdlePosesMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kIdleTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sIdleChecksums.RunUntil(kIdleTurns);
  theRecord.mChecksums = sIdleChecksums.Sums();
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr) {
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theComplex != nullptr && theComplex->mIdleVariantPlayed != 0) ++theRecord.mRepeatsMarked;
    }
  }
  theLock->ReadUnlock();
  sIdleChecksums.Stop();
  sIdleRecord = nullptr;
  return theRecord;
}

class KDIdlePoseGameTest : public KDEntryGameTest {
 protected:
  KDIdlePoseGameTest() : KDEntryGameTest("kdidleposegame") {}
};

TEST_F(KDIdlePoseGameTest, IdleSoldiersChangePoseOnTheirBeatTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDIdleRecord> theGames = PlayTwiceInProgram<KDIdleRecord>(&PlayIdle);

  ASSERT_EQ(theGames.size(), 2u);
  // Thirty seconds hold five beats of six seconds for each soldier.
  constexpr int32_t kBeats = static_cast<int32_t>(kIdleTurns / kIdleTickRate * 1000 / kkdIdlePoseBeat);
  for (const KDIdleRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mSoldiers, kIdleSquad);
    ASSERT_EQ(theGame.mChecksums.size(), kIdleTurns);
    EXPECT_GT(theGame.mIdleSeen, kIdleSquad * static_cast<int32_t>(kIdleTurns) / 2) << "the soldiers rest";
    // The second pose comes up (about one draw in seven), and a pose changes
    // only on a beat: at most once per soldier and beat.
    EXPECT_GT(theGame.mSecondPoses, 0);
    EXPECT_GT(theGame.mChanges, 0);
    EXPECT_LE(theGame.mChanges, kIdleSquad * (kBeats + 1));
  }
  EXPECT_EQ(theGames[0].mSecondPoses, theGames[1].mSecondPoses);
  EXPECT_EQ(theGames[0].mChanges, theGames[1].mChanges);
  EXPECT_EQ(theGames[0].mRepeatsMarked, theGames[1].mRepeatsMarked);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace
