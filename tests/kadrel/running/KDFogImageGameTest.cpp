// End to end through the program's own paths: a new game on the sample data
// where player 1's scout stands beside two of player 2's watch towers, then
// walks away until the towers fall into its fog. Player 1 keeps each
// tower's image where it stood; one tower is then destroyed and the other
// replaced by a stronghold, and both images stay where they were until the
// scout walks back and sees the place again, when they go. The game is
// played twice, alike at every turn, and saved while the images are kept:
// the loaded game holds them where they were and plays on with the saved
// game's checksum at every later turn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdfogimagegame {

constexpr uint8_t kFogTickRate = 40;
constexpr uint32_t kFogPlaceTurn = 2;
constexpr uint32_t kFogAwayTurn = 8;
constexpr uint32_t kFogSaveTurn = 420;  ///< saved at the end of the turn before
constexpr uint32_t kFogFateTurn = 460;
constexpr uint32_t kFogBackTurn = 500;
constexpr uint32_t kFogTurns = 1000;
constexpr int32_t kFogScoutClass = 1933;   ///< a healer: sight 10, never fights
constexpr int32_t kFogTowerClass = 1965;  ///< a watch tower, remembered by others
constexpr int32_t kFogStrongholdClass = 1974;
constexpr float kFogScoutX = 14.0f;
constexpr float kFogTowerX = 22.0f;
constexpr float kFogAwayX = 2.0f;
constexpr float kFogBackX = 15.0f;
constexpr float kFogRow = 24.0f;
constexpr uint32_t kFogScouting = 1;  ///< the scout's owner
constexpr uint32_t kFogBuilder = 2;   ///< the tower's owner

/// What one game showed of one tower and player 1's image of it.
struct KDTowerWatch {
  uint32_t mTower = 0;
  bool mSeenAtFirst = false;        ///< the scout saw the tower's tile before walking
  int64_t mImageTurn = -1;          ///< the first turn player 1 kept an image of the tower
  int32_t mImageTileX = -1, mImageTileY = -1;
  float mImageX = 0.0f, mImageY = 0.0f;  ///< where the image shows the tower
  bool mImageMoved = false;         ///< the image ever stood elsewhere
  bool mImageWhileSeen = false;     ///< an image on a tile player 1 saw
  bool mImageAtSave = false;        ///< kept in the turn before the save
  bool mGoneFromWorld = false;      ///< the tower had fallen or left by the turn after its fate
  bool mImageAfterFate = false;     ///< kept in the turn after the tower's fate
  int64_t mGoneTurn = -1;           ///< the first turn after the way back with no image
  bool mLoadedImage = false;        ///< the loaded game held the image
  float mLoadedX = 0.0f, mLoadedY = 0.0f;
};

/// The towers' rows: the first is destroyed, the second replaced.
constexpr float kFogTowerRows[] = {24.0f, 27.0f};
constexpr size_t kFogTowers = 2;

/// What one game showed, from inside its ticks.
struct KDFogRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  KDTowerWatch mTowers[kFogTowers];
  bool mReplaced = false;  ///< the second tower's place holds the stronghold
  std::string mLoadReport;
};

KDFogRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs

KDTile* TowerTile(size_t inTower) {
  auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  return theMap != nullptr ? theMap->GetKDTile(static_cast<int32_t>(kFogTowerX), static_cast<int32_t>(kFogTowerRows[inTower]))
                           : nullptr;
}

/// Player 1's image of the tower on the tower's tile, if any.
const KDDoppelganger* ImageOfTower(size_t inTower) {
  const KDTile* const theTile = TowerTile(inTower);
  if (theTile == nullptr) return nullptr;
  for (const KDDoppelganger* theImage : theTile->GetDoppelgangers()) {
    if (theImage->GetViewerNumber() == kFogScouting && theImage->GetUnitID() == sRecord->mTowers[inTower].mTower) {
      return theImage;
    }
  }
  return nullptr;
}

/// The scout and the finished watch towers beside it, as a scenario would
/// place them.
class KDPlaceFogMessage : public NEMessage {
 public:
  KDPlaceFogMessage() : NEMessage(246, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theScout = KDGetUnitClass(kFogScoutClass);
    KDPlayer* const theScouting = gWorld.GetKDPlayer(kFogScouting);
    if (theScout == nullptr || theScouting == nullptr) return;
    if (KDUnit* const theUnit = theScout->CreateUnitAt(theScouting, UMVector3{kFogScoutX, kFogRow, 0.0f}, 0.0f)) {
      theUnit->Dereference();
    }
    for (const float theRow : kFogTowerRows) {
      KDPlaceFinishedUnit(gWorld.GetKDPlayer(kFogBuilder), kFogTowerClass, kFogTowerX, theRow);
    }
  }
};

/// Orders player 1's scout to walk to a point along the row, through its
/// owner's unit state change as a move order is.
class KDWalkScoutMessage : public NEMessage {
 public:
  explicit KDWalkScoutMessage(float inX) : NEMessage(247, kNEAddressAll, 1, 0), mX(inX) {}
  void Execute() override {
    KDPlayer* const theOwner = gWorld.GetKDPlayer(kFogScouting);
    if (theOwner == nullptr) return;
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      auto* const theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mClassID != kFogScoutClass) continue;
      theOwner->AddUnitStateChange(KDPUnitStateChange(1, theUnit, kkdaidPrepareToMove, 0,
          std::make_unique<KDUGLocation>(GE3DPoint(mX, kFogRow, 0.0f), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
    }
  }

 private:
  float mX;
};

/// The first tower falls, as a scenario's kill would fell it; the second
/// is replaced by a stronghold, as a promotion replaces a unit.
class KDTowersFateMessage : public NEMessage {
 public:
  KDTowersFateMessage() : NEMessage(248, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (auto* const theTower = static_cast<KDUnit*>(gWorld.FindUnit(sRecord->mTowers[0].mTower))) {
      theTower->Kill(true, false, false, false, nullptr);
    }
    KDUnitClass* const theStronghold = KDGetUnitClass(kFogStrongholdClass);
    auto* const theTower = static_cast<KDUnit*>(gWorld.FindUnit(sRecord->mTowers[1].mTower));
    if (theTower != nullptr && theStronghold != nullptr) KDReplaceUnit(theTower, kFogBuilder, theStronghold, true);
  }
};

/// Notes the towers, their images and player 1's sight of their tiles from
/// inside a tick; changes nothing.
class KDWatchFogMessage : public NEMessage {
 public:
  explicit KDWatchFogMessage(uint32_t inTurn) : NEMessage(249, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    for (size_t t = 0; t < kFogTowers; ++t) Watch(t, sRecord->mTowers[t]);
    if (mTurn == kFogFateTurn + 1) {
      const KDTile* const theTile = TowerTile(1);
      for (const RTSTUnitList* n = theTile != nullptr ? theTile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
        const auto* const theUnit = static_cast<const KDUnit*>(n->mUnit);
        if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kFogStrongholdClass) {
          sRecord->mReplaced = true;
        }
      }
    }
  }

 private:
  void Watch(size_t inTower, KDTowerWatch& ioWatch) const {
    const KDTile* const theTile = TowerTile(inTower);
    if (theTile == nullptr) return;
    const bool theSeen = theTile->GetPlayerValue(kFogScouting) >= 2;
    if (ioWatch.mTower == 0) {
      for (const RTSTUnitList* n = theTile->GetUnitList(); n != nullptr; n = n->mNext) {
        const auto* const theUnit = static_cast<const KDUnit*>(n->mUnit);
        if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kFogTowerClass) {
          ioWatch.mTower = theUnit->mUnitID;
        }
      }
      ioWatch.mSeenAtFirst = theSeen;
    }
    const KDDoppelganger* const theImage = ImageOfTower(inTower);
    if (theImage != nullptr && theSeen) ioWatch.mImageWhileSeen = true;
    if (theImage != nullptr) {
      UMMatrix theShown;
      theImage->GetPosition(theShown);
      if (ioWatch.mImageTurn < 0) {
        ioWatch.mImageTurn = mTurn;
        ioWatch.mImageTileX = theImage->GetTileX();
        ioWatch.mImageTileY = theImage->GetTileY();
        ioWatch.mImageX = theShown(3, 0);
        ioWatch.mImageY = theShown(3, 1);
      } else if (theImage->GetTileX() != ioWatch.mImageTileX || theImage->GetTileY() != ioWatch.mImageTileY ||
                 theShown(3, 0) != ioWatch.mImageX || theShown(3, 1) != ioWatch.mImageY) {
        ioWatch.mImageMoved = true;
      }
    }
    if (mTurn == kFogSaveTurn - 1) ioWatch.mImageAtSave = theImage != nullptr;
    if (mTurn == kFogFateTurn + 1) {
      const auto* const theTower = static_cast<const KDUnit*>(gWorld.FindUnit(ioWatch.mTower));
      ioWatch.mGoneFromWorld = theTower == nullptr || theTower->mHitPoints <= 0;
      ioWatch.mImageAfterFate = theImage != nullptr;
    }
    if (mTurn > kFogBackTurn && theImage == nullptr && ioWatch.mGoneTurn < 0) ioWatch.mGoneTurn = mTurn;
  }

  uint32_t mTurn;
};

/// The messages of turn inTurn; with inSaving the host saves as "fogimage"
/// at the end of the turn before the save turn.
std::vector<NEMessage*> FogTurn(uint32_t inTurn, bool inSaving) {
  std::vector<NEMessage*> theTurn;
  if (inTurn == kFogPlaceTurn) theTurn.push_back(new KDPlaceFogMessage);
  if (inTurn == kFogAwayTurn) theTurn.push_back(new KDWalkScoutMessage(kFogAwayX));
  if (inTurn == kFogFateTurn) theTurn.push_back(new KDTowersFateMessage);
  if (inTurn == kFogBackTurn) theTurn.push_back(new KDWalkScoutMessage(kFogBackX));
  if (inTurn > kFogPlaceTurn) theTurn.push_back(new KDWatchFogMessage(inTurn));
  if (inSaving && inTurn == kFogSaveTurn - 1) {
    theTurn.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("fogimage"), 0, false, true, 0, false)));
  }
  return theTurn;
}

/// The game from its start; with inSaving the host saves it on the way.
KDFogRecord PlayFog(bool inSaving) {
  KDFogRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 2;  // 76 x 76 tiles
  theRecord.mStarted = KDStartSeededGame(53, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  // Without the session's share, which the save changes.
  theSums.Listen(true);
  KDQueueTurns(kFogTurns, kFogTickRate, [inSaving](uint32_t inTurn) { return FogTurn(inTurn, inSaving); });
  theSums.RunUntil(kFogTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sRecord = nullptr;
  return theRecord;
}

/// The saved game loaded as the load screen does and played from the save
/// turn to the end with the same turns.
KDFogRecord LoadAndPlayOn(const KDFogRecord& inSaved) {
  KDFogRecord theRecord;
  sRecord = &theRecord;
  for (size_t t = 0; t < kFogTowers; ++t) theRecord.mTowers[t].mTower = inSaved.mTowers[t].mTower;
  theRecord.mStarted = KDLoadSavedGame("fogimage", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    for (size_t t = 0; t < kFogTowers; ++t) {
      if (const KDDoppelganger* const theImage = ImageOfTower(t)) {
        UMMatrix theShown;
        theImage->GetPosition(theShown);
        theRecord.mTowers[t].mLoadedImage = true;
        theRecord.mTowers[t].mLoadedX = theShown(3, 0);
        theRecord.mTowers[t].mLoadedY = theShown(3, 1);
      }
    }
  }
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kFogSaveTurn, kFogTurns, kFogTickRate, [](uint32_t inTurn) { return FogTurn(inTurn, false); });
  theSums.RunUntil(kFogTurns - kFogSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sRecord = nullptr;
  return theRecord;
}

class KDFogImageGameTest : public KDEntryGameTest {
 protected:
  KDFogImageGameTest() : KDEntryGameTest("kdfogimagegame") {}
};

TEST_F(KDFogImageGameTest, APlayerKeepsTheImagesOfBuildingsLeftInItsFogUntilItSeesThePlaceAgain) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDFogRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayFog(true));
    if (!theGames.back().mStarted) return;
    theGames.push_back(PlayFog(false));
    theGames.push_back(LoadAndPlayOn(theGames.front()));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  ASSERT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 3u);
  for (size_t g = 0; g < 2; ++g) {
    const KDFogRecord& theGame = theGames[g];
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kFogTurns);
    EXPECT_TRUE(theGame.mReplaced) << "the stronghold stands in the second tower's place";
    for (size_t t = 0; t < kFogTowers; ++t) {
      SCOPED_TRACE(t == 0 ? "the destroyed tower" : "the replaced tower");
      const KDTowerWatch& theTower = theGame.mTowers[t];
      ASSERT_NE(theTower.mTower, 0u);
      EXPECT_TRUE(theTower.mSeenAtFirst) << "the scout saw the tower before it walked";
      ASSERT_GE(theTower.mImageTurn, kFogAwayTurn) << "no image was kept";
      EXPECT_LT(theTower.mImageTurn, kFogSaveTurn - 1);
      // Kept where the tower stood, as it stood.
      EXPECT_EQ(theTower.mImageTileX, static_cast<int32_t>(kFogTowerX));
      EXPECT_EQ(theTower.mImageTileY, static_cast<int32_t>(kFogTowerRows[t]));
      EXPECT_NEAR(theTower.mImageX, kFogTowerX, 0.01f);
      EXPECT_NEAR(theTower.mImageY, kFogTowerRows[t], 0.01f);
      EXPECT_FALSE(theTower.mImageMoved);
      EXPECT_FALSE(theTower.mImageWhileSeen) << "an image on a tile in sight";
      EXPECT_TRUE(theTower.mImageAtSave);
      // The tower's fall or replacement leaves the image as it was.
      EXPECT_TRUE(theTower.mGoneFromWorld);
      EXPECT_TRUE(theTower.mImageAfterFate);
      // Seen again on the way back: gone.
      EXPECT_GT(theTower.mGoneTurn, static_cast<int64_t>(kFogBackTurn)) << "the image outlived the look back";
    }
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);

  const KDFogRecord& theLoaded = theGames[2];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  for (size_t t = 0; t < kFogTowers; ++t) {
    const KDTowerWatch& theTower = theLoaded.mTowers[t];
    EXPECT_TRUE(theTower.mLoadedImage) << "the loaded game lost the image of tower " << t;
    EXPECT_EQ(theTower.mLoadedX, theGames[0].mTowers[t].mImageX);
    EXPECT_EQ(theTower.mLoadedY, theGames[0].mTowers[t].mImageY);
    EXPECT_TRUE(theTower.mImageAfterFate);
    EXPECT_EQ(theTower.mGoneTurn, theGames[0].mTowers[t].mGoneTurn);
  }
  ASSERT_EQ(theLoaded.mChecksums.size(), kFogTurns - kFogSaveTurn);
  for (uint32_t t = kFogSaveTurn; t < kFogTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kFogSaveTurn], theGames[0].mChecksums[t]) << "turn " << t;
  }
}

}  // namespace kdfogimagegame
