// End to end through the program's own paths: a new game on the sample data
// where the soldiers' weapon throws the body it fells (the class is made a
// flinging weapon of a flingable kind for this game, as no sample class is
// one). Three soldiers of player 1 meet one of player 2's; their own target
// search makes them fire until it falls. The killing hit throws the body
// up and away from its killer; the tick carries it through the air under
// its force objects until it comes down, slides to rest and hands the unit
// back to its own physics, before the fallen are cleared away. A second
// game gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kTurns = 600;
constexpr uint8_t kTickRate = 40;  ///< ticks per second
constexpr uint32_t kPlaceTurn = 2;
constexpr int32_t kSoldierClass = 1905;
/// The unit sets that make a weapon throw what it fells and a body
/// throwable.
constexpr uint32_t kFlingableSet = 331;
constexpr uint32_t kFlingingSet = 332;
constexpr float kFlingImpulse = 8.0f;
constexpr float kVictimX = 24.0f, kVictimY = 20.0f;

/// What the fallen soldier of player 2 did, turn by turn.
struct KDImpulseRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mVictimID = 0;
  int32_t mFellTurn = -1;           ///< the first turn it was seen without hit points
  int32_t mThrownTurns = 0;         ///< turns it was seen under force objects
  int32_t mSettledTurn = -1;        ///< the first turn after the throw without force objects
  int32_t mGoneTurn = -1;           ///< the first turn it was no longer its owner's
  bool mHeldWhileThrown = true;     ///< under force control and unable to act at every thrown turn
  bool mFinite = true;              ///< every position and force velocity seen was a number
  float mGround = 0.0f;             ///< the height it stood at the last turn it lived
  float mFallenAt[3] = {0, 0, 0};   ///< where it was seen first after it fell
  float mHighest = 0.0f;            ///< its highest point above the ground it stood on
  float mRestAt[3] = {0, 0, 0};     ///< where it lay when it settled
  float mRestSpeed = -1.0f;         ///< its force velocity then (length)
  float mLastAt[3] = {0, 0, 0};     ///< where it lay the last turn it was seen
  float mKillerSide = 0.0f;         ///< the killers' mean x minus its x when it fell
};

KDTurnChecksums sChecksums;
KDImpulseRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs

/// Places three soldiers of player 1 west of one of player 2's, within
/// sight of each other; the soldiers' weapon throws the body it fells.
class KDPlaceDuelMessage : public NEMessage {
 public:
  KDPlaceDuelMessage() : NEMessage(261, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kSoldierClass);
    KDPlayer* const theFirst = gWorld.GetKDPlayer(1);
    KDPlayer* const theSecond = gWorld.GetKDPlayer(2);
    if (theClass == nullptr || theFirst == nullptr || theSecond == nullptr) return;
    theClass->mUnitSetBits.Set(kFlingableSet);
    theClass->mUnitSetBits.Set(kFlingingSet);
    theClass->mFlingImpulse = kFlingImpulse;
    for (int32_t i = 0; i < 3; ++i) {
      const UMVector3 thePoint{kVictimX - 6.0f, kVictimY - 2.0f + 2.0f * static_cast<float>(i), 0.0f};
      if (KDUnit* theUnit = theClass->CreateUnitAt(theFirst, thePoint, 0.0f)) theUnit->Dereference();
    }
    if (KDUnit* theVictim = theClass->CreateUnitAt(theSecond, UMVector3{kVictimX, kVictimY, 0.0f}, 0.0f)) {
      theVictim->Dereference();
    }
  }
};

void Store(float (&outPoint)[3], const GE3DPoint& inPoint) {
  outPoint[0] = inPoint.x;
  outPoint[1] = inPoint.y;
  outPoint[2] = inPoint.z;
}

/// Looks at player 2's soldier from inside the tick; changes nothing.
class KDWatchVictimMessage : public NEMessage {
 public:
  explicit KDWatchVictimMessage(uint32_t inTurn) : NEMessage(262, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    KDImpulseRecord& theRecord = *sRecord;
    KDPlayer* const theOwner = gWorld.GetKDPlayer(2);
    if (theOwner == nullptr || theRecord.mGoneTurn >= 0) return;
    // Player 2's only unit, once its owner has taken it in.
    if (theRecord.mVictimID == 0) {
      RTSUnit* const theFirst = theOwner->GetFirstUnit();
      if (theFirst == nullptr) return;
      theRecord.mVictimID = theFirst->mUnitID;
    }
    auto* const theUnit = static_cast<KDUnit*>(theOwner->FindUnitByID(theRecord.mVictimID));
    const KDComplexUnit* const theVictim = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    const int32_t theTurn = static_cast<int32_t>(mTurn);
    if (theVictim == nullptr) {
      if (theRecord.mFellTurn >= 0) theRecord.mGoneTurn = theTurn;
      return;
    }
    const GE3DPoint thePosition = theVictim->GetPosition();
    const GEVector theVelocity = theVictim->mForcePositionVelocity;
    theRecord.mFinite = theRecord.mFinite && std::isfinite(thePosition.x) && std::isfinite(thePosition.y) &&
                        std::isfinite(thePosition.z) && std::isfinite(theVelocity.x) && std::isfinite(theVelocity.y) &&
                        std::isfinite(theVelocity.z);
    Store(theRecord.mLastAt, thePosition);
    if (theRecord.mFellTurn < 0) {
      if (theVictim->mHitPoints >= 1) {
        theRecord.mGround = thePosition.z;
        return;
      }
      theRecord.mFellTurn = theTurn;
      Store(theRecord.mFallenAt, theVictim->GetPosition());
      // Where the killers stand: the throw leads away from them.
      const KDPlayer* const theKillers = gWorld.GetKDPlayer(1);
      float theSum = 0.0f;
      int32_t theCount = 0;
      for (RTSUnit* theOther = theKillers != nullptr ? theKillers->GetFirstUnit() : nullptr; theOther != nullptr;
           theOther = theOther->mNextPlayerUnit) {
        theSum += static_cast<KDUnit*>(theOther)->GetPosition().x;
        ++theCount;
      }
      if (theCount > 0) theRecord.mKillerSide = theSum / static_cast<float>(theCount) - thePosition.x;
    }
    if (theVictim->GetForceObjectCount() > 0) {
      ++theRecord.mThrownTurns;
      theRecord.mHeldWhileThrown =
          theRecord.mHeldWhileThrown && theVictim->IsUnderForceControl() && theVictim->mCanAct == 0;
      theRecord.mHighest = std::max(theRecord.mHighest, thePosition.z - theRecord.mGround);
      return;
    }
    if (theRecord.mThrownTurns > 0 && theRecord.mSettledTurn < 0) {
      theRecord.mSettledTurn = theTurn;
      Store(theRecord.mRestAt, thePosition);
      theRecord.mRestSpeed = std::sqrt(theVelocity.x * theVelocity.x + theVelocity.y * theVelocity.y +
                                       theVelocity.z * theVelocity.z);
    }
  }

 private:
  uint32_t mTurn;
};

void QueueTurns() {
  for (uint32_t t = 0; t < kTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kPlaceTurn) theMessages.push_back(new KDPlaceDuelMessage);
    if (t > kPlaceTurn) theMessages.push_back(new KDWatchVictimMessage(t));
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

KDImpulseRecord PlayDuel() {
  KDImpulseRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(29, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen();
  QueueTurns();
  sChecksums.RunUntil(kTurns);
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDImpulseGameTest : public KDEntryGameTest {
 protected:
  KDImpulseGameTest() : KDEntryGameTest("kdimpulsegame") {}
};

TEST_F(KDImpulseGameTest, AFellingHitThrowsTheBodyWhichSettlesBeforeItIsClearedTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDImpulseRecord> theGames = PlayTwiceInProgram<KDImpulseRecord>([] { return PlayDuel(); });

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDImpulseRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kTurns);
    ASSERT_NE(theGame.mVictimID, 0u);
    // The soldiers found their target by themselves and felled it.
    ASSERT_GE(theGame.mFellTurn, 0);
    EXPECT_TRUE(theGame.mFinite);
    // Thrown: up into the air for a while, held by its forces meanwhile.
    EXPECT_GT(theGame.mThrownTurns, 4);
    EXPECT_TRUE(theGame.mHeldWhileThrown);
    EXPECT_GT(theGame.mHighest, 0.3f);
    // It settled, back on the flat ground, at rest, away from its killers
    // (who stand west of it), and lay there until it was cleared away.
    ASSERT_GE(theGame.mSettledTurn, 0);
    EXPECT_NEAR(theGame.mRestAt[2], theGame.mGround, 0.05f);
    EXPECT_EQ(theGame.mRestSpeed, 0.0f);
    ASSERT_LT(theGame.mKillerSide, 0.0f);
    EXPECT_GT(theGame.mRestAt[0] - theGame.mFallenAt[0], 0.3f);
    EXPECT_FLOAT_EQ(theGame.mLastAt[0], theGame.mRestAt[0]);
    EXPECT_FLOAT_EQ(theGame.mLastAt[1], theGame.mRestAt[1]);
    ASSERT_GE(theGame.mGoneTurn, 0);
    EXPECT_GT(theGame.mGoneTurn, theGame.mSettledTurn);
  }
  EXPECT_EQ(theGames[0].mFellTurn, theGames[1].mFellTurn);
  EXPECT_EQ(theGames[0].mSettledTurn, theGames[1].mSettledTurn);
  for (uint32_t t = 0; t < kTurns; ++t) {
    ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
}

}  // namespace
