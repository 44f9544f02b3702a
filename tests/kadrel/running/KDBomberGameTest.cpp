// End to end through the program's own paths: a new game on the sample data
// where player 1 has an airfield holding a bomber, and the other player a
// building in sight of it. The player selects the airfield and rallies it
// at the enemy building. The bomber takes off with the attack, flies over
// the building, drops the bombs of its runs there and hurts it, and once
// its flight time is spent lands and goes back in. Played twice, the same
// checksum at every turn; saved with a run's first bomb counted, or with it
// falling, the loaded game bombs on tick for tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdbombergame {

constexpr uint8_t kBombTickRate = 20;  ///< 50 ms of game clock a turn
constexpr uint32_t kBombPlaceTurn = 2;
constexpr uint32_t kBombSetupTurns = 6;
constexpr uint32_t kBombRallyTurn = 8;
constexpr uint32_t kBmTurns = 700;    ///< 35 s: out, the runs and home
constexpr uint32_t kBombSaveTurn = 207;  ///< the first bomb of the first run counted, not yet gone
constexpr uint32_t kBombFallingSaveTurn = 209;  ///< the first bomb of the first run falling, the second counted
constexpr uint32_t kBombSavedTurns = 420;  ///< the saved game plays on until the bomber lands
constexpr uint8_t kBombHost = 254;
constexpr uint32_t kBombEnemy = 2;
constexpr int32_t kBmAirfieldClass = 1940;
constexpr int32_t kBmBomberClass = 1949;
constexpr int32_t kBmBombClass = 1952;
constexpr int32_t kBmTargetClass = 1902;
constexpr float kBmAirfieldX = 20.0f;
constexpr float kBmAirfieldY = 12.0f;
constexpr float kBmTargetX = 24.0f;  ///< in the airfield's sight
constexpr float kBmTargetY = 16.0f;
constexpr int32_t kBmTakeoff = 1000;
constexpr int32_t kBmDropBomb = 2035;
constexpr int32_t kBmRequestLanding = 1021;
constexpr int32_t kBombProbeEvery = 1;

/// What the bomber and its target went through, in turns; 0 for not yet.
struct KDBombRecord {
  bool mStarted = false;
  std::string mLoadReport;
  std::string mSavedAgainDifference;
  std::vector<uint32_t> mChecksums;
  uint32_t mAirfield = 0;
  uint32_t mBomber = 0;
  uint32_t mTarget = 0;
  int32_t mTargetFull = 0;
  int32_t mTargetLeast = 0;
  uint32_t mTakeoffTurn = 0;
  uint32_t mFirstDropTurn = 0;      ///< first seen dropping a bomb
  uint32_t mFirstBombTurn = 0;      ///< a bomb of its class first seen falling
  uint32_t mDamageTurn = 0;         ///< the target first seen hurt
  uint32_t mRunCompleteTurn = 0;    ///< first seen in the air with a whole run dropped and counted afresh
  int32_t mDroppedAtSave = -1;      ///< the bombs of its run counted at the save
  uint32_t mLandingTurn = 0;        ///< first asked to land after bombing
  uint32_t mHousedTurn = 0;         ///< back in the airfield after bombing
  uint32_t mHalfRunTurn = 0;        ///< first seen with one bomb of a run dropped
  int32_t mMostDropped = 0;         ///< the most bombs of one run seen counted
  std::set<uint32_t> mBombs;        ///< the ids of the bombs seen
  float mClosest = 1e9f;            ///< the nearest it came to the target over the ground
  bool operator==(const KDBombRecord& o) const {
    return mBomber == o.mBomber && mTarget == o.mTarget && mTargetLeast == o.mTargetLeast &&
           mTakeoffTurn == o.mTakeoffTurn && mFirstDropTurn == o.mFirstDropTurn && mFirstBombTurn == o.mFirstBombTurn &&
           mDamageTurn == o.mDamageTurn && mRunCompleteTurn == o.mRunCompleteTurn && mLandingTurn == o.mLandingTurn &&
           mHousedTurn == o.mHousedTurn && mBombs == o.mBombs;
  }
};

KDBombRecord* sBombRecord = nullptr;  ///< written on the simulation thread while the clock runs
uint32_t sSaveTurn = 0;           ///< the turn the game is saved at; 0 for none

/// The scenario's placements: the airfield with the bomber inside it, and
/// the other player's building.
class KDPlaceBomberMessage : public NEMessage {
 public:
  KDPlaceBomberMessage() : NEMessage(251, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theAirfieldClass = KDGetUnitClass(kBmAirfieldClass);
    KDUnitClass* const theBomberClass = KDGetUnitClass(kBmBomberClass);
    KDUnitClass* const theTargetClass = KDGetUnitClass(kBmTargetClass);
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kBombHost);
    KDPlayer* const theEnemy = gWorld.GetKDPlayer(kBombEnemy);
    if (theAirfieldClass == nullptr || theBomberClass == nullptr || theTargetClass == nullptr || thePlayer == nullptr ||
        theEnemy == nullptr || theEnemy == thePlayer) {
      return;
    }
    if (KDUnit* theUnit = theTargetClass->CreateUnitAt(theEnemy, UMVector3{kBmTargetX, kBmTargetY, 0.0f}, 0.0f)) {
      theUnit->Dereference();
    }
    KDUnit* const theAirfield = theAirfieldClass->CreateUnitAt(thePlayer, UMVector3{kBmAirfieldX, kBmAirfieldY, 0.0f}, 0.0f);
    KDUnit* const theBomber = theBomberClass->CreateUnitAt(thePlayer, UMVector3{kBmAirfieldX, kBmAirfieldY, 0.0f}, 0.0f);
    if (theAirfield != nullptr && theBomber != nullptr && theAirfield->mComplexUnit != nullptr &&
        theBomber->mComplexUnit != nullptr) {
      theAirfield->mComplexUnit->LoadPassenger(theBomber->mComplexUnit, true, false);
    }
    if (theBomber != nullptr) theBomber->Dereference();
    if (theAirfield != nullptr) theAirfield->Dereference();
  }
};

/// Notes the bomber's stages and its target's hit points from inside the
/// tick; changes nothing.
class KDWatchBomberMessage : public NEMessage {
 public:
  explicit KDWatchBomberMessage(uint32_t inTurn) : NEMessage(252, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (sBombRecord == nullptr) return;
    KDBombRecord& r = *sBombRecord;
    const auto* theTarget = dynamic_cast<const KDUnit*>(gWorld.FindUnit(r.mTarget));
    const int32_t theHitPoints = theTarget != nullptr ? std::max(theTarget->mHitPoints, 0) : 0;
    r.mTargetLeast = std::min(r.mTargetLeast, theHitPoints);
    if (r.mDamageTurn == 0 && theHitPoints < r.mTargetFull) r.mDamageTurn = mTurn;
    const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kBombHost);
    for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
      const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
      if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mHitPoints <= 0) continue;
      if (theUnit->mUnitClass->mClassID == kBmBombClass) {
        if (r.mFirstBombTurn == 0) r.mFirstBombTurn = mTurn;
        r.mBombs.insert(theUnit->mUnitID);
      }
    }
    const auto* theBomberUnit = dynamic_cast<const KDUnit*>(gWorld.FindUnit(r.mBomber));
    const KDComplexUnit* const b = theBomberUnit != nullptr ? theBomberUnit->mComplexUnit : nullptr;
    if (b == nullptr || b->mHitPoints <= 0) return;
    const bool theInside = b->mContainer != nullptr;
    if (theInside) {
      if (r.mHousedTurn == 0 && r.mFirstDropTurn != 0) r.mHousedTurn = mTurn;
      return;
    }
    if (r.mTakeoffTurn == 0 && b->mActionID >= kBmTakeoff) r.mTakeoffTurn = mTurn;
    if (r.mFirstDropTurn == 0 && b->mActionID == kBmDropBomb) r.mFirstDropTurn = mTurn;
    if (r.mRunCompleteTurn == 0 && r.mMostDropped == 2 && b->mBombsDropped == 0) r.mRunCompleteTurn = mTurn;
    if (mTurn + 1 == sSaveTurn) r.mDroppedAtSave = b->mBombsDropped;
    if (r.mLandingTurn == 0 && r.mFirstDropTurn != 0 && b->mActionID == kBmRequestLanding) r.mLandingTurn = mTurn;
    if (r.mHalfRunTurn == 0 && b->mBombsDropped == 1) r.mHalfRunTurn = mTurn;
    r.mMostDropped = std::max(r.mMostDropped, b->mBombsDropped);
    if (theTarget != nullptr) {
      const GE3DPoint p = b->GetPosition(), q = theTarget->GetPosition();
      r.mClosest = std::min(r.mClosest, std::hypot(p.x - q.x, p.y - q.y));
    }
  }

 private:
  uint32_t mTurn;
};

/// The turns from inFirst to inLast: the rally order at its turn, the
/// probes, and with inSaveTurn the save as "bomber" at the end of the turn
/// before it.
void QueueBomberTurns(uint32_t inFirst, uint32_t inLast, uint32_t inAirfield, uint32_t inTarget, uint32_t inSaveTurn) {
  KDQueueTurns(inLast - inFirst, kBombTickRate, [=](uint32_t inTurn) {
    const uint32_t t = inFirst + inTurn;
    std::vector<NEMessage*> theMessages;
    if (t == kBombRallyTurn - 1) theMessages.push_back(KDSendAsHost(new KDMSelectTheseUnits({inAirfield})));
    if (t == kBombRallyTurn) {
      // A right click on the enemy building with the airfield selected.
      theMessages.push_back(KDSendAsHost(new KDMSetRallyGoal(inAirfield, kBmTargetX, kBmTargetY, inTarget, false)));
    }
    if (t % kBombProbeEvery == 0) theMessages.push_back(new KDWatchBomberMessage(t));
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("bomber"), 0, false, true, 0, false)));
    }
    return theMessages;
  });
}

/// The ids of the placed units.
void FindPlaced(KDBombRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->WriteLock();
  if (const KDPlayer* const theOwner = gWorld.FindPlayerByID(kBombHost)) {
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass == nullptr) continue;
      if (theUnit->mUnitClass->mClassID == kBmAirfieldClass) ioRecord.mAirfield = u->mUnitID;
      if (theUnit->mUnitClass->mClassID == kBmBomberClass) ioRecord.mBomber = u->mUnitID;
    }
  }
  if (const KDPlayer* const theEnemy = gWorld.GetKDPlayer(kBombEnemy)) {
    for (RTSUnit* u = theEnemy->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      const GE3DPoint p = theUnit->GetPosition();
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kBmTargetClass &&
          std::hypot(p.x - kBmTargetX, p.y - kBmTargetY) < 1.0f) {
        ioRecord.mTarget = u->mUnitID;
        ioRecord.mTargetFull = theUnit->mHitPoints;
        ioRecord.mTargetLeast = theUnit->mHitPoints;
      }
    }
  }
  theLock->WriteUnlock();
}

KDBombRecord PlayBomber(uint32_t inSaveTurn, uint32_t inTurns) {
  KDBombRecord theRecord;
  sSaveTurn = inSaveTurn;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(43, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kBombSetupTurns, kBombTickRate, {{kBombPlaceTurn, new KDPlaceBomberMessage}});
  theSums.RunUntil(kBombSetupTurns);
  FindPlaced(theRecord);
  sBombRecord = &theRecord;
  QueueBomberTurns(kBombSetupTurns, inTurns, theRecord.mAirfield, theRecord.mTarget, inSaveTurn);
  theSums.RunUntil(inTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sBombRecord = nullptr;
  return theRecord;
}

/// The placed units' ids, kept from the saving game for the loaded game's
/// probes.
KDBombRecord sSaved;

KDBombRecord LoadAndBombOn(uint32_t inSaveTurn, uint32_t inTurns) {
  KDBombRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("bomber", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  theRecord.mAirfield = sSaved.mAirfield;
  theRecord.mBomber = sSaved.mBomber;
  theRecord.mTarget = sSaved.mTarget;
  theRecord.mTargetFull = sSaved.mTargetFull;
  theRecord.mTargetLeast = sSaved.mTargetFull;
  sBombRecord = &theRecord;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("bomber");
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueBomberTurns(inSaveTurn, inTurns, theRecord.mAirfield, theRecord.mTarget, 0);
  theSums.RunUntil(inTurns - inSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sBombRecord = nullptr;
  return theRecord;
}

class KDBomberGameTest : public KDEntryGameTest {
 protected:
  KDBomberGameTest() : KDEntryGameTest("kdbombergame") {}
};

TEST_F(KDBomberGameTest, ABomberRalliedAtAnEnemyBuildingBombsItAndComesHomeTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDBombRecord> theGames = PlayTwiceInProgram<KDBombRecord>([] { return PlayBomber(0, kBmTurns); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDBombRecord& r : theGames) {
    ASSERT_TRUE(r.mStarted);
    ASSERT_EQ(r.mChecksums.size(), kBmTurns);
    ASSERT_NE(r.mBomber, 0u) << "the bomber was placed in the airfield";
    ASSERT_NE(r.mTarget, 0u) << "the enemy building was placed";
    EXPECT_GT(r.mTakeoffTurn, kBombRallyTurn) << "the rally sent the bomber out";
    EXPECT_GT(r.mFirstDropTurn, r.mTakeoffTurn) << "it dropped bombs";
    EXPECT_LT(r.mClosest, 1.5f) << "over the building";
    EXPECT_GT(r.mFirstBombTurn, r.mTakeoffTurn) << "its bombs fell";
    EXPECT_GE(r.mBombs.size(), 2u) << "a whole run";
    EXPECT_EQ(r.mMostDropped, 2) << "the run counted its two bombs and no more";
    EXPECT_GT(r.mRunCompleteTurn, r.mFirstDropTurn) << "the run ended and the next is counted afresh";
    EXPECT_GT(r.mDamageTurn, r.mFirstBombTurn) << "the bombs hurt the building";
    EXPECT_LT(r.mTargetLeast, r.mTargetFull);
    EXPECT_GT(r.mLandingTurn, r.mFirstDropTurn) << "out of flight time it asked to land";
    EXPECT_GT(r.mHousedTurn, r.mLandingTurn) << "and went back into its airfield";
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

/// A save in the middle of a run: the turn the game is saved at (at the end
/// of the turn before), the bombs of the run counted then, and whether its
/// first bomb is falling then or still to leave.
struct KDBombSaveCase {
  const char* mName;
  uint32_t mSaveTurn;
  int32_t mDropped;
  bool mFalling;
};

class KDBomberSaveGameTest : public KDBomberGameTest, public ::testing::WithParamInterface<KDBombSaveCase> {};

// The loaded bomber drops the rest of its run only, a falling bomb falls on
// where it would have, and the game goes on turn for turn.
TEST_P(KDBomberSaveGameTest, AGameSavedMidRunLoadsAndBombsOnTickForTick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const KDBombSaveCase theCase = GetParam();
  static uint32_t sCaseTurn = 0;
  sCaseTurn = theCase.mSaveTurn;
  const std::vector<KDBombRecord> theGames = PlaySavedAndLoadedInProgram<KDBombRecord>(
      [] {
        KDBombRecord r = PlayBomber(sCaseTurn, kBombSavedTurns);
        sSaved = r;
        return r;
      },
      [] {
        sSaveTurn = 0;
        return LoadAndBombOn(sCaseTurn, kBombSavedTurns);
      });
  ASSERT_EQ(theGames.size(), 2u);
  const KDBombRecord& theSaving = theGames[0];
  const KDBombRecord& theLoaded = theGames[1];
  const uint32_t theSaveTurn = theCase.mSaveTurn;
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_EQ(theSaving.mChecksums.size(), kBombSavedTurns);
  EXPECT_EQ(theSaving.mDroppedAtSave, theCase.mDropped) << "the bombs of the run counted at the save";
  if (theCase.mFalling) {
    EXPECT_LT(theSaving.mFirstBombTurn, theSaveTurn) << "saved with the first bomb falling";
  } else {
    EXPECT_EQ(theSaving.mFirstBombTurn, theSaveTurn) << "saved with the first bomb about to leave";
  }
  EXPECT_GT(theSaving.mDamageTurn, theSaveTurn) << "saved before the bombs struck";
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  ASSERT_EQ(theLoaded.mChecksums.size(), kBombSavedTurns - theSaveTurn);
  for (uint32_t t = theSaveTurn; t < kBombSavedTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - theSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
  EXPECT_EQ(theLoaded.mMostDropped, 2) << "the loaded run went on from where it was";
  EXPECT_EQ(theLoaded.mTargetLeast, theSaving.mTargetLeast) << "the loaded bombs hurt the building as much";
  EXPECT_EQ(theLoaded.mDamageTurn, theSaving.mDamageTurn);
  EXPECT_EQ(theLoaded.mLandingTurn, theSaving.mLandingTurn);
}

INSTANTIATE_TEST_SUITE_P(Saves, KDBomberSaveGameTest,
                         ::testing::Values(KDBombSaveCase{"BombAboutToLeave", kBombSaveTurn, 1, false},
                                           KDBombSaveCase{"BombFalling", kBombFallingSaveTurn, 2, true}),
                         [](const ::testing::TestParamInfo<KDBombSaveCase>& inInfo) { return inInfo.param.mName; });

}  // namespace kdbombergame
