// End to end through the program's own paths: a new game on the sample data
// where a soldier of the local player stands three tiles from an enemy
// soldier. When the enemy's first shot lands, the local player's notice of
// the attack pings the minimap: a marker at the hurt soldier's tile, shown
// by the game form's minimap control at that tile's minimap pixel. The ping
// lasts the notice's ten seconds of game time and then leaves the minimap,
// while the fight goes on without raising another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIControl.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDGamePresentation.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdattacknoticegame {

constexpr uint8_t kNoticeTickRate = 40;  ///< ticks per second: 25 ms a turn
constexpr uint32_t kTurnMs = 1000 / kNoticeTickRate;
constexpr uint32_t kNoticePlaceTurn = 2;
constexpr uint32_t kNoticeTurns = 1000;  ///< 25 s: past the ping's end, short of the notice's removal
constexpr int32_t kNoticeSoldierClass = 1905;
constexpr float kOwnX = 20.0f, kOwnY = 20.0f;
constexpr float kEnemyX = 20.0f, kEnemyY = 23.0f;
constexpr uint32_t kWatchTurns = 10;  ///< turns run between looks while waiting for the marker
constexpr float kNoticeMs = 10000.0f;  ///< how long an attack notice pings

/// What the game showed, turn by turn from inside the ticks.
struct KDAttackNoticeRecord {
  bool mStarted = false;
  bool mPlaced = false;
  int64_t mFirstHitTurn = -1;     ///< the first turn that ended with the local soldier hurt
  KDEventTile mHitTile{kRTSOffMap, kRTSOffMap};
  int64_t mMarkerTurn = -1;       ///< the first turn that ended with a marker
  int64_t mMarkerGoneTurn = -1;   ///< the first turn after that which ended without one
  size_t mMostMarkers = 0;
  KDMiniMap::MMEventMarker mMarker;
  int32_t mMarkerLive = 0;        ///< instances of the marker's ping effect while shown
  // The game form's minimap control, drawn while the ping runs and after.
  std::vector<KDUIMiniMap::Ping> mShownPings;
  GE2DPoint mHitPixel{-1.0f, -1.0f};
  std::vector<KDUIMiniMap::Ping> mPingsAfter;
};

KDAttackNoticeRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs
uint32_t sTurn = 0;

/// The local player's soldier and the enemy's, as a scenario places them.
class KDPlaceSoldiersMessage : public NEMessage {
 public:
  KDPlaceSoldiersMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kNoticeSoldierClass);
    KDPlayer* const theLocal = gWorld.GetLocalPlayer();
    if (theClass == nullptr || theLocal == nullptr) return;
    KDPlayer* const theEnemy = gWorld.GetKDPlayer(theLocal->GetNumber() == 1 ? 2 : 1);
    if (KDUnit* theOwn = theClass->CreateUnitAt(theLocal, UMVector3{kOwnX, kOwnY, 0.0f}, 0.0f)) {
      sRecord->mPlaced = true;
      theOwn->Dereference();  // the owner and the world hold it now
    }
    if (KDUnit* theOther = theClass->CreateUnitAt(theEnemy, UMVector3{kEnemyX, kEnemyY, 0.0f}, 0.0f)) {
      theOther->Dereference();
    }
  }
};

/// Looks at the soldier and the minimap's markers at the end of a tick;
/// changes nothing.
class KDObserveMessage : public NEMessage {
 public:
  KDObserveMessage() : NEMessage(232, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const uint32_t theTurn = sTurn++;
    KDPlayer* const theLocal = gWorld.GetLocalPlayer();
    if (theLocal == nullptr || gMiniMap == nullptr) return;
    // The local player's soldier, once its owner has taken it in.
    const KDUnit* theOwn = nullptr;
    for (RTSUnit* theUnit = theLocal->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const auto* const theKDUnit = static_cast<const KDUnit*>(theUnit);
      if (theKDUnit->mUnitClass != nullptr && theKDUnit->mUnitClass->mClassID == kNoticeSoldierClass) theOwn = theKDUnit;
    }
    if (sRecord->mFirstHitTurn < 0 && theOwn != nullptr && theOwn->mHitPoints < theOwn->GetMaxHitPoints()) {
      sRecord->mFirstHitTurn = theTurn;
      sRecord->mHitTile = {theOwn->mTileX, theOwn->mTileY};
    }
    const std::vector<KDMiniMap::MMEventMarker> theMarkers = gMiniMap->GetEventMarkers();
    sRecord->mMostMarkers = std::max(sRecord->mMostMarkers, theMarkers.size());
    if (sRecord->mMarkerTurn < 0 && !theMarkers.empty()) {
      sRecord->mMarkerTurn = theTurn;
      sRecord->mMarker = theMarkers.front();
    }
    if (sRecord->mMarkerTurn >= 0 && sRecord->mMarkerGoneTurn < 0 && theMarkers.empty()) {
      sRecord->mMarkerGoneTurn = theTurn;
    }
  }
};

/// Runs turns [inFirst, inLast), each with its observation (and the
/// soldiers in the placing turn).
void RunTurns(KDTurnChecksums& ioChecksums, uint32_t inFirst, uint32_t inLast) {
  KDQueueTurns(inFirst, inLast, kNoticeTickRate, [](uint32_t inTurn) {
    std::vector<NEMessage*> theMessages;
    if (inTurn == kNoticePlaceTurn) theMessages.push_back(new KDPlaceSoldiersMessage);
    theMessages.push_back(new KDObserveMessage);
    return theMessages;
  });
  ioChecksums.RunUntil(inLast);
}

/// One pass of the minimap control as the interface runs it: under the
/// world read lock, after the world's effects filed what the tick started.
void PassControl(KDUIMiniMap& ioControl, uint32_t inNow) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (gFXManager != nullptr) gFXManager->ProcessPendingInstances();
  ioControl.Tick(inNow, {});
  theLock->ReadUnlock();
}

KDAttackNoticeRecord PlayAttackNotice() {
  KDAttackNoticeRecord theRecord;
  sRecord = &theRecord;
  sTurn = 0;
  KDTurnChecksums theChecksums;
  // What the running interface installs when it is made.
  KDInstallGamePresentation(true);
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(47, theOptions);
  if (theRecord.mStarted) {
    // This machine sits at player 1, as the form's seat does.
    const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    theChecksums.Listen();
    // The game form's minimap control: 128 pixels at (600, 400).
    UIControlRecord theControlRecord;
    theControlRecord.mType = KDUIMiniMap::kControlType;
    KDUIMiniMap theControl(nullptr, theControlRecord, UIRectangle{600.0f, 400.0f, 128.0f, 128.0f});
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->WriteLock();
      theControl.Refresh();
      theLock->WriteUnlock();
    }
    // A few turns at a time until the marker shows (well within its ten
    // seconds), then a pass of the control.
    uint32_t theTurns = 0;
    while (theTurns < kNoticeTurns && theRecord.mMarkerTurn < 0) {
      RunTurns(theChecksums, theTurns, theTurns + kWatchTurns);
      theTurns += kWatchTurns;
    }
    if (theRecord.mMarkerTurn >= 0) {
      PassControl(theControl, theTurns * kTurnMs);
      theRecord.mShownPings = theControl.GetPings();
      theRecord.mHitPixel = gMiniMap->MapToPixel(static_cast<float>(theRecord.mHitTile.mX),
                                                 static_cast<float>(theRecord.mHitTile.mY));
      if (gFXManager != nullptr) {
        const RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theRecord.mMarker.mEffect, true);
        theRecord.mMarkerLive = thePackage != nullptr ? static_cast<int32_t>(thePackage->GetInstanceCount()) : 0;
      }
    }
    RunTurns(theChecksums, theTurns, kNoticeTurns);
    PassControl(theControl, kNoticeTurns * kTurnMs);
    theRecord.mPingsAfter = theControl.GetPings();
    theChecksums.Stop();
    gWorld.mLocalPlayerIndex = theSavedLocal;
  }
  KDInstallGamePresentation(false);
  sRecord = nullptr;
  return theRecord;
}

class KDAttackNoticeGameTest : public KDEntryGameTest {
 protected:
  KDAttackNoticeGameTest() : KDEntryGameTest("kdattacknoticegame") {}
};

TEST_F(KDAttackNoticeGameTest, AnAttackOnTheLocalPlayersSoldierPingsItsMinimapPixelForTenSeconds) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDAttackNoticeRecord> theGames;
  KDEntryOptions theEntry = RunOptions(KDPlayingInterface([&] { theGames.push_back(PlayAttackNotice()); }));
  theEntry.mSaveLoad = KDGetSaveLoadHooks();
  ASSERT_EQ(KDMain(theEntry), 0);
  ASSERT_EQ(theGames.size(), 1u);
  const KDAttackNoticeRecord& theGame = theGames.front();
  ASSERT_TRUE(theGame.mStarted);
  ASSERT_TRUE(theGame.mPlaced);
  // The marker comes in the turn of the first hit, at the hurt soldier's
  // tile, with a running ping effect.
  ASSERT_GE(theGame.mFirstHitTurn, 0) << "the enemy never hit the local soldier";
  ASSERT_GE(theGame.mMarkerTurn, 0);
  EXPECT_EQ(theGame.mMarkerTurn, theGame.mFirstHitTurn);
  EXPECT_EQ(theGame.mMarker.mX, static_cast<float>(theGame.mHitTile.mX));
  EXPECT_EQ(theGame.mMarker.mY, static_cast<float>(theGame.mHitTile.mY));
  EXPECT_NE(theGame.mMarker.mEffect, -1);
  EXPECT_EQ(theGame.mMarkerLive, 1);
  // Later hits within the notice's time raise no second marker.
  EXPECT_EQ(theGame.mMostMarkers, 1u);
  // The control shows it at the tile's minimap pixel.
  ASSERT_EQ(theGame.mShownPings.size(), 1u);
  EXPECT_NEAR(theGame.mShownPings.front().mPixel.x, theGame.mHitPixel.x, 1e-3f);
  EXPECT_NEAR(theGame.mShownPings.front().mPixel.y, theGame.mHitPixel.y, 1e-3f);
  EXPECT_GT(theGame.mHitPixel.x, 0.0f);
  EXPECT_GT(theGame.mHitPixel.y, 0.0f);
  // Ten seconds of game time later it is gone, from the minimap and from
  // the control.
  ASSERT_GE(theGame.mMarkerGoneTurn, 0) << "the marker never expired";
  const double theShownMs = static_cast<double>(theGame.mMarkerGoneTurn - theGame.mMarkerTurn) * kTurnMs;
  EXPECT_NEAR(theShownMs, kNoticeMs, 2.0 * kTurnMs);
  EXPECT_TRUE(theGame.mPingsAfter.empty());
}

}  // namespace kdattacknoticegame
