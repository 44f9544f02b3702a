// End to end through the program's own paths: a new random-map game on the
// sample data with an inland sea, where a game message places a school of
// nature's dolphins on the water and player 1's fishing boat beside them,
// as a scenario would. The school gathers into a sea herd that takes up the
// fishing boat and circles it; player 1 then sends the boat sailing across
// the sea, and the school may follow it. The game is played twice with the
// same checksum at every turn, and a game saved while the school circles
// the boat loads and plays on tick for tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"
#include "tests/kadrel/running/KDIslandGameSupport.h"

namespace kdseaherdgame {

constexpr uint8_t kSHTickRate = 20;  ///< 50 ms of game clock a turn
constexpr uint32_t kSHPlaceTurn = 2;
constexpr uint32_t kSHSetupTurns = 6;
constexpr uint32_t kSHSailTurn = 500;  ///< player 1 sends its boat across the sea
constexpr uint32_t kSHTurns = 1100;    ///< 55 s of game clock
constexpr int32_t kSHDolphinClass = 2044;
constexpr int32_t kSHFishingBoatClass = 1922;
constexpr int32_t kSHDolphins = 4;
/// Half the width and half the height of the open water the school starts on.
constexpr int32_t kSHHalfWidth = 6, kSHHalfHeight = 3;

struct KDSHRecord {
  bool mStarted = false;
  bool mPlaced = false;
  uint32_t mBoat = 0;
  std::vector<uint32_t> mChecksums;
  std::vector<int32_t> mStates;  ///< the school's state at each turn of play, -1 without a school
  uint32_t mFirstCircle = 0;      ///< the first turn of play the school circled the boat (state 9)
  uint32_t mFirstChase = 0;       ///< the first turn it chased the sailing boat (state 7)
  bool mCircledTheBoat = false;   ///< in state 9 its stalked unit was the fishing boat
  float mNearestWhileCircling = 1e9f;  ///< the nearest any dolphin came to the boat in state 9, tiles
  size_t mHerds = 0;              ///< sea herds at the end
  std::string mDump;              ///< the school's dump at the end
  std::string mLoadReport;
  std::string mSavedAgainDifference;
};

KDSHRecord* sRecord = nullptr;

bool FindOpenWater(int32_t& outX, int32_t& outY) { return KDFindOpenWater(kSHHalfWidth, kSHHalfHeight, outX, outY); }

/// The farthest open-water tile from (x, y) in row order of the map.
bool FindFarWater(int32_t inX, int32_t inY, int32_t& outX, int32_t& outY) {
  if (gWorld.mMap == nullptr) return false;
  int64_t theBest = -1;
  for (int32_t y = 1; y + 1 < gWorld.mMap->GetHeight(); ++y) {
    for (int32_t x = 1; x + 1 < gWorld.mMap->GetWidth(); ++x) {
      if (!KDIsOpenWater(x, y) || !KDIsOpenWater(x - 1, y) || !KDIsOpenWater(x + 1, y) || !KDIsOpenWater(x, y - 1) ||
          !KDIsOpenWater(x, y + 1))
        continue;
      const int64_t theDistance = int64_t{x - inX} * (x - inX) + int64_t{y - inY} * (y - inY);
      if (theDistance > theBest) {
        theBest = theDistance;
        outX = x;
        outY = y;
      }
    }
  }
  return theBest >= 0;
}

void PlaceAt(int32_t inClass, uint32_t inPlayer, float inX, float inY) {
  KDUnitClass* const theClass = KDGetUnitClass(inClass);
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (theClass == nullptr || thePlayer == nullptr) return;
  if (KDUnit* const theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{inX, inY, 0.0f}, 0.0f)) theUnit->Dereference();
}

/// Places the school of nature and player 1's fishing boat on the open
/// water, as a scenario would.
class KDSHPlaceMessage : public NEMessage {
 public:
  KDSHPlaceMessage() : NEMessage(245, kNEAddressAll, 1, 0) {}
  void Execute() override {
    int32_t x = 0, y = 0;
    if (!FindOpenWater(x, y)) return;
    for (int32_t i = 0; i < kSHDolphins; ++i) {
      PlaceAt(kSHDolphinClass, 0, static_cast<float>(x - 3 + i % 2) + 0.5f, static_cast<float>(y - 1 + i / 2) + 0.5f);
    }
    PlaceAt(kSHFishingBoatClass, 1, static_cast<float>(x + 3) + 0.5f, static_cast<float>(y) + 0.5f);
  }
};

/// Nature's sea herd: the herd of the first dolphin.
const KDHerd* School() {
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  if (theNature == nullptr) return nullptr;
  for (const KDHerd* theHerd : theNature->GetHerds()) {
    for (const KDComplexUnit* theAnimal : theHerd->GetAnimals()) {
      if (theAnimal->mUnitClass != nullptr && theAnimal->mUnitClass->mClassID == kSHDolphinClass) return theHerd;
    }
  }
  return nullptr;
}

/// Follows the school from inside the tick; changes nothing.
class KDSHProbeMessage : public NEMessage {
 public:
  explicit KDSHProbeMessage(uint32_t inTurn) : NEMessage(246, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    const KDHerd* const theSchool = School();
    sRecord->mStates.push_back(theSchool != nullptr ? theSchool->mState : -1);
    if (theSchool == nullptr) return;
    const KDComplexUnit* const theStalked = theSchool->GetStalkingUnit();
    if (theSchool->mState == KDHerd::kCircleFisherman) {
      if (sRecord->mFirstCircle == 0) sRecord->mFirstCircle = mTurn;
      if (theStalked != nullptr && theStalked->mUnitID == sRecord->mBoat) {
        sRecord->mCircledTheBoat = true;
        for (const KDComplexUnit* theAnimal : theSchool->GetAnimals()) {
          const GE3DPoint a = theAnimal->GetPosition(), b = theStalked->GetPosition();
          sRecord->mNearestWhileCircling = std::min(sRecord->mNearestWhileCircling, std::hypot(a.x - b.x, a.y - b.y));
        }
      }
    }
    if (theSchool->mState == KDHerd::kChaseBoat && sRecord->mFirstChase == 0) sRecord->mFirstChase = mTurn;
  }

 private:
  uint32_t mTurn;
};

/// The far water the boat sails to, found once the units stand.
int32_t sSailX = 0, sSailY = 0;

/// Turns [inFirst, inLast) of play: the boat's orders, the probe, and with
/// inSaveTurn the host's save in the turn before it.
void QueuePlay(uint32_t inFirst, uint32_t inLast, uint32_t inBoat, uint8_t inOwnerID, uint32_t inSaveTurn) {
  KDQueueTurns(inFirst, inLast, kSHTickRate, [=](uint32_t inTurn) {
    std::vector<NEMessage*> theTurn;
    if (inSaveTurn != 0 && inTurn + 1 == inSaveTurn) {
      theTurn.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("seaherd"), 0, false, true, 0, false)));
    }
    if (inTurn == kSHSailTurn) theTurn.push_back(KDFromOwner(new KDMSelectTheseUnits({inBoat}), inOwnerID, 1));
    if (inTurn == kSHSailTurn + 1) {
      theTurn.push_back(KDFromOwner(new KDMPathTo(static_cast<float>(sSailX) + 0.5f, static_cast<float>(sSailY) + 0.5f, false,
                                                  false, 0.0f, false, false, false, false),
                                    inOwnerID, 1));
    }
    theTurn.push_back(new KDSHProbeMessage(inTurn));
    return theTurn;
  });
}

void LookAtTheEnd(KDSHRecord& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  if (const KDHerd* const theSchool = School()) theSchool->DumpOOSInformation(ioRecord.mDump);
  if (const KDPlayer* const theNature = gWorld.GetKDPlayer(0)) {
    for (const KDHerd* theHerd : theNature->GetHerds()) {
      if (theHerd->GetAnimalRecord() != nullptr && theHerd->GetAnimalRecord()->mHabitat == 2) ++ioRecord.mHerds;
    }
  }
}

/// A new game played to inTurns turns of play, saved before inSaveTurn when
/// that is not 0.
KDSHRecord PlaySeaHerd(uint32_t inTurns, uint32_t inSaveTurn) {
  KDSHRecord theRecord;
  sRecord = &theRecord;
  KDTurnChecksums theSums;
  theRecord.mStarted = KDStartSeededGame(47, KDInlandSeaOptions());
  if (!theRecord.mStarted) {
    sRecord = nullptr;
    return theRecord;
  }
  theSums.Listen(inSaveTurn != 0);
  KDQueueTurns(kSHSetupTurns, kSHTickRate, {{kSHPlaceTurn, new KDSHPlaceMessage}});
  theSums.RunUntil(kSHSetupTurns);
  uint8_t theOwnerID = 0;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theOwnerID = theOwner->mCommID;
    const std::vector<uint32_t> theBoats = KDUnitIDsOf(1, kSHFishingBoatClass);
    theRecord.mPlaced = theBoats.size() == 1 && KDUnitIDsOf(0, kSHDolphinClass).size() == kSHDolphins;
    if (theRecord.mPlaced) {
      theRecord.mBoat = theBoats[0];
      const auto* const theBoat = static_cast<const KDUnit*>(gWorld.FindUnit(theRecord.mBoat));
      theRecord.mPlaced = theBoat != nullptr && FindFarWater(theBoat->mTileX, theBoat->mTileY, sSailX, sSailY);
    }
  }
  QueuePlay(0, inTurns, theRecord.mBoat, theOwnerID, inSaveTurn);
  theSums.RunUntil(kSHSetupTurns + inTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  LookAtTheEnd(theRecord);
  sRecord = nullptr;
  return theRecord;
}

/// The saving game's record, whose boat the loaded game's probe follows.
KDSHRecord sSaved;

KDSHRecord LoadAndPlayOn(uint32_t inSaveTurn, uint32_t inTurns) {
  KDSHRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("seaherd", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  theRecord.mPlaced = sSaved.mPlaced;
  theRecord.mBoat = sSaved.mBoat;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("seaherd");
  sRecord = &theRecord;
  uint8_t theOwnerID = 0;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theOwnerID = theOwner->mCommID;
  }
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueuePlay(inSaveTurn, inTurns, theRecord.mBoat, theOwnerID, 0);
  theSums.RunUntil(inTurns - inSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  LookAtTheEnd(theRecord);
  sRecord = nullptr;
  return theRecord;
}

class KDSeaHerdGameTest : public KDEntryGameTest {
 protected:
  KDSeaHerdGameTest() : KDEntryGameTest("kdseaherdgame") {}
};

TEST_F(KDSeaHerdGameTest, ASchoolOfDolphinsCirclesAFishingBoatAndFollowsItTwiceAlike) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the random-map module is not built";
  const std::vector<KDSHRecord> theGames = PlayTwiceInProgram<KDSHRecord>([] { return PlaySeaHerd(kSHTurns, 0); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDSHRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_TRUE(theGame.mPlaced) << "the inland sea has room for the school and the boat";
    ASSERT_EQ(theGame.mChecksums.size(), kSHSetupTurns + kSHTurns);
    EXPECT_EQ(theGame.mHerds, 1u) << "the dolphins form one school: " << theGame.mDump;
    // The school took up the idle fishing boat and came round it.
    EXPECT_TRUE(theGame.mCircledTheBoat);
    EXPECT_GT(theGame.mFirstCircle, 0u);
    EXPECT_LT(theGame.mFirstCircle, kSHSailTurn);
    EXPECT_LT(theGame.mNearestWhileCircling, 4.0f);
    // Once player 1 sends the boat sailing, the school takes it up again
    // and follows it.
    EXPECT_GT(theGame.mFirstChase, kSHSailTurn) << "the school followed the sailing boat";
    // Circling ends after the chase's time and the school rests again.
    EXPECT_NE(std::find(theGame.mStates.begin() + theGame.mFirstCircle, theGame.mStates.end(), KDHerd::kIdle),
              theGame.mStates.end());
  }
  EXPECT_EQ(theGames[0].mStates, theGames[1].mStates);
  EXPECT_EQ(theGames[0].mFirstChase, theGames[1].mFirstChase);
  EXPECT_EQ(theGames[0].mDump, theGames[1].mDump);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

constexpr uint32_t kSHFindTurns = 400;   ///< the school circles the boat well within this
constexpr uint32_t kSHPlayOnTurns = 700;  ///< turns the saved game plays on after the save

TEST_F(KDSeaHerdGameTest, AGameSavedWhileTheSchoolCirclesTheBoatLoadsAndPlaysOnTickForTick) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the random-map module is not built";
  uint32_t theSaveTurn = 0;
  const std::vector<KDSHRecord> theGames = PlaySavedAndLoadedInProgram<KDSHRecord>(
      [&theSaveTurn] {
        // A first game finds a turn the school circles the boat; the
        // second saves a little after it.
        const KDSHRecord theFirst = PlaySeaHerd(kSHFindTurns, 0);
        if (!theFirst.mStarted || theFirst.mFirstCircle == 0) return KDSHRecord{};
        theSaveTurn = theFirst.mFirstCircle + 20;
        sSaved = PlaySeaHerd(theSaveTurn + kSHPlayOnTurns, theSaveTurn);
        return sSaved;
      },
      [&theSaveTurn] { return LoadAndPlayOn(theSaveTurn, theSaveTurn + kSHPlayOnTurns); });
  ASSERT_EQ(theGames.size(), 2u) << "the school circled the boat in the first game";
  const KDSHRecord& theSaving = theGames[0];
  const KDSHRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mPlaced);
  ASSERT_GE(theSaving.mStates.size(), theSaveTurn);
  EXPECT_EQ(theSaving.mStates[theSaveTurn - 1], KDHerd::kCircleFisherman) << "saved while the school circles";
  ASSERT_TRUE(theLoaded.mStarted) << theLoaded.mLoadReport;
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  ASSERT_EQ(theLoaded.mChecksums.size(), kSHPlayOnTurns);
  ASSERT_EQ(theSaving.mChecksums.size(), kSHSetupTurns + theSaveTurn + kSHPlayOnTurns);
  for (uint32_t t = 0; t < kSHPlayOnTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kSHSetupTurns + theSaveTurn + t]) << "turn " << theSaveTurn + t;
  }
  const std::vector<int32_t> theSavingAfter(theSaving.mStates.begin() + theSaveTurn, theSaving.mStates.end());
  EXPECT_EQ(theLoaded.mStates, theSavingAfter) << "the school goes on as in the game that went on";
  EXPECT_EQ(theLoaded.mDump, theSaving.mDump);
}

}  // namespace kdseaherdgame
