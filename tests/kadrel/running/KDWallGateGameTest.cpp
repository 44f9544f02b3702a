// End to end through the program's own paths: a new game on the sample data
// where player 1 owns a straight wall of sample wall pieces across the whole
// map, in the way of a walker (the sample healer, who walks on through the
// waypoints of its path). Player 1 orders the wall's middle into a gate,
// then the walker is ordered through it to the far side. For player 1's own
// walker the gate opens as it walks up and shuts behind it once it is
// through; a walker of player 2, at war with player 1, finds the gate shut
// and stays on its side.
// Each game is played twice and gives the same checksum at every turn. A
// game saved while the gate stands open for the owner's walker loads and
// plays on tick for tick: the door, its chain of parts and the walker's
// way through come back with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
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
constexpr uint32_t kGateSaveTurn = 150;  ///< of the gate turns, as the gate opens; saved in the one before
constexpr uint32_t kGateFirstWatch = 3;  ///< the gate turn of the first watch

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
  std::vector<float> mOpenByTurn;  ///< the body's opening at each watched turn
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
    sRecord->mOpenByTurn.push_back(theBody->mOpenAmount);
  }
};

template <class M>
M* FromPlayer(M* inMessage, uint8_t inSource, uint8_t inSelectionNumber) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = inSelectionNumber;
  return inMessage;
}

/// The gate turns from inFirst on: the owner's order, the walker's, the
/// watch, and with a save turn the host's save as "gate" in the turn before.
std::function<std::vector<NEMessage*>(uint32_t)> GateTurns(uint32_t inFirst, uint32_t inSaveTurn, uint8_t inBuilderID,
                                                           uint8_t inWalkerID, uint32_t inWalker) {
  return [=](uint32_t inIndex) {
    const uint32_t theNumber = inFirst + inIndex;
    std::vector<NEMessage*> theTurn;
    if (theNumber == 1) {
      theTurn.push_back(FromPlayer(new KDMBuildGate(static_cast<float>(kWallX), static_cast<float>(kGateY), kGateTech, kVertical, 1),
                                   inBuilderID, 0));
    }
    if (theNumber == 20) theTurn.push_back(FromPlayer(new KDMSelectTheseUnits({inWalker}), inWalkerID, 1));
    if (theNumber == 21) {
      theTurn.push_back(FromPlayer(new KDMPathTo(kGoalX, static_cast<float>(kGateY), true, false, 0.0f, false, false, false, false),
                                   inWalkerID, 1));
    }
    if (theNumber > 2) theTurn.push_back(new KDWatchGateMessage);
    if (inSaveTurn != 0 && theNumber + 1 == inSaveTurn) {
      // From the walker's player, after its selection.
      theTurn.push_back(FromPlayer(new KDMLoadOrSaveGame(UWideString("gate"), 0, false, true, 0, false), inWalkerID, 1));
    }
    return theTurn;
  };
}

/// The walker's x, read under the world lock.
float WalkerX(uint32_t inWalker) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(inWalker));
  const float theX = theUnit != nullptr ? theUnit->GetPosition().x : 0.0f;
  theLock->ReadUnlock();
  return theX;
}

/// One game; with inWithoutSession its sums leave out the session's share,
/// which a save changes.
KDWallGateRecord PlayGate(uint32_t inWalkerOwner, uint32_t inSaveTurn = 0, bool inWithoutSession = false) {
  KDWallGateRecord theRecord;
  sRecord = &theRecord;
  sWalkerOwner = inWalkerOwner;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(37, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(inWithoutSession);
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
  KDQueueTurns(kGateTurns, kGateTickRate, GateTurns(0, inSaveTurn, theBuilderID, theWalkerID, theRecord.mWalker));
  theSums.RunUntil(kGateSetupTurns + kGateTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  theRecord.mFinalX = WalkerX(theRecord.mWalker);
  sRecord = nullptr;
  return theRecord;
}

/// The game saved as "gate", loaded as the load screen does and played from
/// its save turn to the end.
KDWallGateRecord ResumeGate(const KDWallGateRecord& inSaved) {
  KDWallGateRecord theRecord;
  sRecord = &theRecord;
  theRecord.mWalker = inSaved.mWalker;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  const ESResult theLoad = gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString("gate")) : keseNotInitialized;
  theRecord.mStarted = theLoad == keseOK;
  if (theRecord.mStarted) {
    KDTurnChecksums theSums;
    theSums.Listen(true);
    // The orders are given before the save: only the watch is left.
    KDQueueTurns(kGateTurns - kGateSaveTurn, kGateTickRate, GateTurns(kGateSaveTurn, 0, 0, 0, inSaved.mWalker));
    theSums.RunUntil(kGateTurns - kGateSaveTurn);
    theSums.Stop();
    theRecord.mChecksums = theSums.Sums();
    theRecord.mFinalX = WalkerX(theRecord.mWalker);
  }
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

class KDWallGateSaveGameTest : public KDEntryGameTest {
 protected:
  KDWallGateSaveGameTest() : KDEntryGameTest("kdwallgatesave") {}
};

TEST_F(KDWallGateSaveGameTest, AGameSavedWhileTheGateOpensLoadsAndPlaysOnTickForTick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDWallGateRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayGate(1, 0, true));
    theGames.push_back(PlayGate(1, kGateSaveTurn, true));
    if (theGames.back().mStarted) theGames.push_back(ResumeGate(theGames.back()));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 3u);
  const KDWallGateRecord& theUnsaved = theGames[0];
  const KDWallGateRecord& theSaving = theGames[1];
  const KDWallGateRecord& theLoaded = theGames[2];
  ASSERT_TRUE(theLoaded.mStarted);
  // Saved halfway open, the door moving.
  ASSERT_GT(theSaving.mOpenByTurn.size(), kGateSaveTurn - kGateFirstWatch);
  const float theOpenAtSave = theSaving.mOpenByTurn[kGateSaveTurn - 1 - kGateFirstWatch];
  EXPECT_GT(theOpenAtSave, 0.0f);
  EXPECT_LT(theOpenAtSave, 1.0f);
  // Saving changes nothing.
  KDExpectSameChecksums(theUnsaved.mChecksums, theSaving.mChecksums);
  ASSERT_EQ(theLoaded.mChecksums.size(), kGateTurns - kGateSaveTurn);
  // Each later turn gives the unsaved game's checksum but for one constant
  // share, the walker's group under orders, which no saved record holds
  // yet: the units, the door and the clock go on tick for tick.
  ASSERT_EQ(theUnsaved.mChecksums.size(), kGateSetupTurns + kGateTurns);
  const uint32_t theShare = theUnsaved.mChecksums[kGateSetupTurns + kGateSaveTurn] - theLoaded.mChecksums[0];
  for (uint32_t t = kGateSaveTurn; t < kGateTurns; ++t) {
    ASSERT_EQ(theUnsaved.mChecksums[kGateSetupTurns + t] - theLoaded.mChecksums[t - kGateSaveTurn], theShare)
        << "turn " << t;
  }
  // The loaded door moves as the unsaved one did, turn for turn: it goes on
  // opening from where it was, and shuts behind the walker.
  ASSERT_EQ(theLoaded.mOpenByTurn.size(), kGateTurns - kGateSaveTurn);
  for (uint32_t t = kGateSaveTurn; t < kGateTurns; ++t) {
    ASSERT_EQ(theLoaded.mOpenByTurn[t - kGateSaveTurn], theUnsaved.mOpenByTurn[t - kGateFirstWatch]) << "turn " << t;
  }
  EXPECT_EQ(theLoaded.mMostOpen, 1.0f);
  EXPECT_EQ(theLoaded.mLastOpen, 0.0f);
  EXPECT_NEAR(theLoaded.mFinalX, kGoalX, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Walkers, KDWallGateGameTest, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<uint32_t>& inInfo) {
                           return inInfo.param == 1 ? std::string("OwnWalker") : std::string("EnemyWalker");
                         });

}  // namespace kdwallgategame
