// End to end through the program's own paths: a new game on the sample data
// where player 1 owns a straight wall of sample wall pieces across the whole
// map, in the way of a walker (the sample healer, who walks on through the
// waypoints of its path). Player 1 orders the wall's middle into a gate,
// then the walker is ordered through it to the far side. For player 1's own
// walker the gate opens as it walks up and shuts behind it once it is
// through; a walker of player 2, at war with player 1, finds the gate shut
// and stays on its side.
// Each game is played twice and gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdwallgategame {

constexpr uint8_t kGateTickRate = 40;
constexpr uint32_t kGatePlaceTurn = 2;
constexpr uint32_t kGateSetupTurns = 6;
constexpr uint32_t kGateTurns = 800;
constexpr int32_t kWallClass = 1934;
constexpr int32_t kGateTech = 1008;
constexpr int32_t kGateWalkerClass = 1933;
constexpr int32_t kGateKind = 25;
constexpr int32_t kWallX = 30;
constexpr int32_t kGateY = 30;
constexpr float kStartX = 26.0f;
constexpr float kGoalX = 34.0f;
constexpr uint32_t kVertical = 2;  ///< the gate line runs along y

/// What one game showed.
struct KDWallGateRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mWalker = 0;
  int32_t mWallPieces = 0;    ///< player 1's wall pieces before the order
  int32_t mMapHeight = 0;
  int32_t mGateParts = 0;     ///< player 1's gate parts after it
  bool mGateStood = false;    ///< a gate body stood on the wall's middle tile
  float mMostOpen = -1.0f;    ///< the body's widest opening while the walker walked
  float mLastOpen = -1.0f;    ///< its opening at the end
  float mFinalX = 0.0f;       ///< the walker's x at the end
};

KDWallGateRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs
uint32_t sWalkerOwner = 1;

/// Player 1's wall across the map and the walker west of it, as a scenario
/// would place them.
class KDPlaceWallMessage : public NEMessage {
 public:
  KDPlaceWallMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theWall = KDGetUnitClass(kWallClass);
    KDUnitClass* const theWalkerClass = KDGetUnitClass(kGateWalkerClass);
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    KDPlayer* const theWalker = gWorld.GetKDPlayer(sWalkerOwner);
    if (theWall == nullptr || theWalkerClass == nullptr || theOwner == nullptr || theWalker == nullptr || gWorld.mMap == nullptr) return;
    // From edge to edge: no way round.
    for (int32_t y = 1; y + 1 < gWorld.mMap->GetHeight(); ++y) {
      KDUnit* const thePiece = theWall->CreateUnitAt(theOwner, UMVector3{static_cast<float>(kWallX), static_cast<float>(y), 0.0f}, 0.0f);
      if (thePiece != nullptr) thePiece->Dereference();
    }
    KDUnit* const theUnit = theWalkerClass->CreateUnitAt(theWalker, UMVector3{kStartX, static_cast<float>(kGateY), 0.0f}, 0.0f);
    if (theUnit != nullptr) theUnit->Dereference();
  }
};

int32_t CountOwned(const KDPlayer& inPlayer, int32_t inKindOrClass, bool inByKind) {
  int32_t theCount = 0;
  for (RTSUnit* u = inPlayer.GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* theUnit = static_cast<const KDUnit*>(u);
    if (theUnit->mUnitClass == nullptr || theUnit->mHitPoints <= 0) continue;
    if ((inByKind ? theUnit->mUnitClass->mKind : theUnit->mUnitClass->mClassID) == inKindOrClass) ++theCount;
  }
  return theCount;
}

/// The living gate body on the wall's middle tile, if one stands there.
const KDComplexUnit* GateBody() {
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(kWallX, kGateY) : nullptr;
  for (RTSTUnitList* n = theTile != nullptr ? theTile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
    const auto* theUnit = dynamic_cast<KDUnit*>(n->mUnit);
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kGateKind && theUnit->mHitPoints > 0 &&
        theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mTargetState.mPreviousChainPart == nullptr) {
      return theUnit->mComplexUnit;
    }
  }
  return nullptr;
}

/// Notes the gate and the walker from inside a tick; changes nothing.
class KDWatchGateMessage : public NEMessage {
 public:
  KDWatchGateMessage() : NEMessage(232, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const KDComplexUnit* const theBody = GateBody();
    if (theBody == nullptr) return;
    // The parts as the order made them, before anyone could strike one.
    if (!sRecord->mGateStood) {
      if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) sRecord->mGateParts = CountOwned(*theOwner, kGateKind, true);
    }
    sRecord->mGateStood = true;
    sRecord->mMostOpen = std::max(sRecord->mMostOpen, theBody->mOpenAmount);
    sRecord->mLastOpen = theBody->mOpenAmount;
  }
};

template <class M>
M* FromPlayer(M* inMessage, uint8_t inSource, uint8_t inSelectionNumber) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = inSelectionNumber;
  return inMessage;
}

KDWallGateRecord PlayGate(uint32_t inWalkerOwner) {
  KDWallGateRecord theRecord;
  sRecord = &theRecord;
  sWalkerOwner = inWalkerOwner;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(37, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen();
  KDQueueTurns(kGateSetupTurns, kGateTickRate, {{kGatePlaceTurn, new KDPlaceWallMessage}});
  theSums.RunUntil(kGateSetupTurns);
  uint8_t theBuilderID = 0, theWalkerID = 0;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) {
    theBuilderID = theOwner->mCommID;
    theRecord.mWallPieces = CountOwned(*theOwner, kWallClass, false);
    theRecord.mMapHeight = gWorld.mMap != nullptr ? gWorld.mMap->GetHeight() : 0;
  }
  if (const KDPlayer* const theWalker = gWorld.GetKDPlayer(inWalkerOwner)) {
    theWalkerID = theWalker->mCommID;
    for (RTSUnit* u = theWalker->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kGateWalkerClass) theRecord.mWalker = u->mUnitID;
    }
  }
  theLock->ReadUnlock();
  KDQueueTurns(kGateTurns, kGateTickRate, [&](uint32_t inTurn) {
    std::vector<NEMessage*> theTurn;
    if (inTurn == 1) {
      theTurn.push_back(FromPlayer(new KDMBuildGate(static_cast<float>(kWallX), static_cast<float>(kGateY), kGateTech, kVertical, 1),
                                   theBuilderID, 0));
    }
    if (inTurn == 20) theTurn.push_back(FromPlayer(new KDMSelectTheseUnits({theRecord.mWalker}), theWalkerID, 1));
    if (inTurn == 21) {
      theTurn.push_back(FromPlayer(new KDMPathTo(kGoalX, static_cast<float>(kGateY), true, false, 0.0f, false, false, false, false),
                                   theWalkerID, 1));
    }
    if (inTurn > 2) theTurn.push_back(new KDWatchGateMessage);
    return theTurn;
  });
  theSums.RunUntil(kGateSetupTurns + kGateTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  theLock->ReadLock();
  if (const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theRecord.mWalker)); theUnit != nullptr) {
    theRecord.mFinalX = theUnit->GetPosition().x;
  }
  theLock->ReadUnlock();
  sRecord = nullptr;
  return theRecord;
}

class KDWallGateGameTest : public KDEntryGameTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  KDWallGateGameTest() : KDEntryGameTest("kdwallgategame") {}
};

TEST_P(KDWallGateGameTest, TheGateOpensForItsOwnersWalkerAndStaysShutToAnEnemyTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const uint32_t theWalker = GetParam();
  const std::vector<KDWallGateRecord> theGames =
      PlayTwiceInProgram<KDWallGateRecord>([theWalker] { return PlayGate(theWalker); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDWallGateRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kGateSetupTurns + kGateTurns);
    ASSERT_GT(theGame.mMapHeight, kGateY + 3);
    ASSERT_EQ(theGame.mWallPieces, theGame.mMapHeight - 2);
    ASSERT_NE(theGame.mWalker, 0u);
    ASSERT_TRUE(theGame.mGateStood) << "the order made no gate";
    // Five pieces became the gate's parts.
    EXPECT_EQ(theGame.mGateParts, 5);
    if (theWalker == 1) {
      // The gate opens fully as the walker comes up, lets it through to its
      // goal on the far side and shuts behind it.
      EXPECT_NEAR(theGame.mFinalX, kGoalX, 0.5f) << "the owner's walker went through to its goal";
      EXPECT_EQ(theGame.mMostOpen, 1.0f) << "the gate opened for it";
      EXPECT_EQ(theGame.mLastOpen, 0.0f) << "the gate shut behind it";
    } else {
      EXPECT_LT(theGame.mFinalX, static_cast<float>(kWallX)) << "the enemy stayed on its side";
      EXPECT_EQ(theGame.mMostOpen, 0.0f) << "the gate stayed shut";
    }
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

INSTANTIATE_TEST_SUITE_P(Walkers, KDWallGateGameTest, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<uint32_t>& inInfo) {
                           return inInfo.param == 1 ? std::string("OwnWalker") : std::string("EnemyWalker");
                         });

}  // namespace kdwallgategame
