// End to end through the program's own paths: a new random-map game on the
// sample data with an inland sea, where player 1 gets a submarine and a
// missile boat and player 2 two missile boats out on the water, as a
// scenario would place them. Player 1 selects its submarine and orders it
// to attack one of the other's boats, then selects its missile boat and
// orders it to attack the other, every act a game message executed in the
// turn stream. The submarine's torpedoes run under the surface to their
// boat and strike it; the missile boat's missiles fly to theirs and strike
// it; every shot then leaves the game. Each ship fires no faster than its
// class's reload time, however short its attack animation. The game is
// played twice and gives the same checksum at every turn. A game saved
// while a missile still sits in its launcher, pitched up in its launch
// delay, loads and plays on tick for tick: the missile leaves when the
// saved one did and strikes its boat alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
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
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"
#include "tests/kadrel/running/KDIslandGameSupport.h"

namespace kdseashotsgame {

constexpr uint8_t kSSTickRate = 20;  ///< 50 ms of game clock a turn
constexpr uint32_t kSSPlaceTurn = 2;
constexpr uint32_t kSSSetupTurns = 6;
constexpr uint32_t kSSTurns = 900;  ///< 45 s of game clock
constexpr int32_t kSSSubmarineClass = 1966;
constexpr int32_t kSSMissileBoatClass = 1959;
constexpr int32_t kSSTorpedoClass = 1920;
constexpr int32_t kSSMissileClass = 1960;
/// Half the width and half the height of the open water the fleets meet on.
constexpr int32_t kSSHalfWidth = 6, kSSHalfHeight = 2;
constexpr int32_t kSSFleetOffset = 4;  ///< each fleet stands this far from the middle

/// One shot seen in flight: the turn and the place it was first seen, how
/// far it ran from there, how high it rose and how near it came to the boat
/// it was sent at.
struct KDSSShot {
  uint32_t mFirstTurn = 0;
  GE3DPoint mFirst;
  float mFarthest = 0.0f;
  float mHighest = -1e9f;
  float mNearest = 1e9f;
  bool operator==(const KDSSShot& inOther) const {
    return mFirstTurn == inOther.mFirstTurn && mFirst.x == inOther.mFirst.x && mFirst.y == inOther.mFirst.y && mFirst.z == inOther.mFirst.z &&
           mFarthest == inOther.mFarthest && mHighest == inOther.mHighest && mNearest == inOther.mNearest;
  }
};

struct KDSSRecord {
  bool mStarted = false;
  bool mPlaced = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mSubmarine = 0, mMissileBoat = 0;
  uint32_t mTorpedoTarget = 0, mMissileTarget = 0;
  int32_t mTorpedoTargetStart = 0, mMissileTargetStart = 0;
  int32_t mTorpedoTargetEnd = 0, mMissileTargetEnd = 0;  ///< hit points, 0 when gone
  int32_t mSubmarineReload = 0, mMissileBoatReload = 0;  ///< the classes' reload times, ms
  size_t mShotsLeft = 0;  ///< player 1's shots still in the game at the end
  std::map<uint32_t, KDSSShot> mTorpedoes, mMissiles;
  /// Per turn of play, player 1's missiles still in their launch delay
  /// when the turn's messages ran; the first missile seen in its delay.
  std::vector<uint32_t> mDelayed;
  uint32_t mFirstDelayed = 0;
  std::string mLoadReport;
  std::string mSavedAgainDifference;
};

KDSSRecord* sRecord = nullptr;

bool FindOpenWater(int32_t& outX, int32_t& outY) { return KDFindOpenWater(kSSHalfWidth, kSSHalfHeight, outX, outY); }

bool PlaceAt(int32_t inClass, uint32_t inPlayer, int32_t inX, int32_t inY) {
  KDUnitClass* const theClass = KDGetUnitClass(inClass);
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (theClass == nullptr || thePlayer == nullptr) return false;
  KDUnit* const theUnit =
      theClass->CreateUnitAt(thePlayer, UMVector3{static_cast<float>(inX), static_cast<float>(inY), 0.0f}, 0.0f);
  if (theUnit == nullptr) return false;
  theUnit->Dereference();
  return true;
}

/// The ids of the player's units of the class, in the player's order.
/// Places both fleets on the open water, as a scenario would.
class KDSSPlaceFleetsMessage : public NEMessage {
 public:
  KDSSPlaceFleetsMessage() : NEMessage(219, kNEAddressAll, 1, 0) {}
  void Execute() override {
    int32_t x = 0, y = 0;
    if (!FindOpenWater(x, y)) return;
    PlaceAt(kSSSubmarineClass, 1, x - kSSFleetOffset, y - 1);
    PlaceAt(kSSMissileBoatClass, 1, x - kSSFleetOffset, y + 1);
    PlaceAt(kSSMissileBoatClass, 2, x + kSSFleetOffset, y - 1);
    PlaceAt(kSSMissileBoatClass, 2, x + kSSFleetOffset, y + 1);
  }
};

int32_t HitPointsOf(uint32_t inID) {
  const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(inID));
  return theUnit != nullptr && theUnit->mIsValid ? std::max(theUnit->mHitPoints, 0) : 0;
}

/// The unit's reload time as its owner's upgrade of its class gives it, ms.
int32_t ReloadOf(uint32_t inID) {
  const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(inID));
  const KDComplexUnit* const theBody = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  return theBody != nullptr && theBody->mClassUpgrade != nullptr ? theBody->mClassUpgrade->mReloadTime : 0;
}

/// Follows player 1's shots in flight and the targets' hit points at the
/// end of every turn (changes nothing).
class KDSSProbeMessage : public NEMessage {
 public:
  explicit KDSSProbeMessage(uint32_t inTurn) : NEMessage(220, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    const KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    if (theOwner == nullptr) return;
    uint32_t theDelayed = 0;
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = static_cast<const KDUnit*>(u);
      const KDComplexUnit* const theShot = theUnit->mComplexUnit;
      if (theShot == nullptr || theShot->mUnitClass == nullptr || theShot->mHitPoints <= 0) continue;
      const int32_t theClass = theShot->mUnitClass->mClassID;
      if (theClass != kSSTorpedoClass && theClass != kSSMissileClass) continue;
      if (theClass == kSSMissileClass && theShot->mFlightTime > 0) {
        ++theDelayed;
        if (sRecord->mFirstDelayed == 0) sRecord->mFirstDelayed = theUnit->mUnitID;
      }
      auto& theShots = theClass == kSSTorpedoClass ? sRecord->mTorpedoes : sRecord->mMissiles;
      const GE3DPoint theAt = theShot->GetPosition();
      const auto [theEntry, theNew] = theShots.try_emplace(theUnit->mUnitID);
      KDSSShot& theSeen = theEntry->second;
      if (theNew) {
        theSeen.mFirstTurn = mTurn;
        theSeen.mFirst = theAt;
      }
      theSeen.mFarthest = std::max(theSeen.mFarthest, std::hypot(theAt.x - theSeen.mFirst.x, theAt.y - theSeen.mFirst.y));
      theSeen.mHighest = std::max(theSeen.mHighest, theAt.z);
      const uint32_t theTargetID = theClass == kSSTorpedoClass ? sRecord->mTorpedoTarget : sRecord->mMissileTarget;
      const auto* const theTarget = static_cast<const KDUnit*>(gWorld.FindUnit(theTargetID));
      if (theTarget != nullptr && theTarget->mComplexUnit != nullptr) {
        const GE3DPoint theBoat = theTarget->mComplexUnit->GetPosition();
        theSeen.mNearest = std::min(theSeen.mNearest, std::hypot(theAt.x - theBoat.x, theAt.y - theBoat.y));
      }
    }
    sRecord->mDelayed.push_back(theDelayed);
    sRecord->mShotsLeft = KDUnitIDsOf(1, kSSTorpedoClass).size() + KDUnitIDsOf(1, kSSMissileClass).size();
    sRecord->mTorpedoTargetEnd = HitPointsOf(sRecord->mTorpedoTarget);
    sRecord->mMissileTargetEnd = HitPointsOf(sRecord->mMissileTarget);
  }

 private:
  uint32_t mTurn;
};

/// The turns of play from inFirst to inLast: the orders at their turns,
/// the probe, and with inSaveTurn the save as "seashots" in the turn before
/// it.
void QueuePlay(uint32_t inFirst, uint32_t inLast, const KDSSRecord& inRecord, uint8_t inOwnerID, uint32_t inSaveTurn) {
  const uint32_t theSubmarine = inRecord.mSubmarine, theMissileBoat = inRecord.mMissileBoat;
  const uint32_t theTorpedoTarget = inRecord.mTorpedoTarget, theMissileTarget = inRecord.mMissileTarget;
  KDQueueTurns(inFirst, inLast, kSSTickRate, [=](uint32_t inTurn) {
    std::vector<NEMessage*> theTurn;
    if (inSaveTurn != 0 && inTurn + 1 == inSaveTurn) {
      // Player 1 plays at the host, on the selection it last numbered.
      theTurn.push_back(KDFromOwner(new KDMLoadOrSaveGame(UWideString("seashots"), 0, false, true, 0, false), inOwnerID,
                                    inTurn < 3 ? 1 : 2));
    }
    switch (inTurn) {
      case 1: theTurn.push_back(KDFromOwner(new KDMSelectTheseUnits({theSubmarine}), inOwnerID, 1)); break;
      case 2: theTurn.push_back(KDFromOwner(new KDMAttackUnit(theTorpedoTarget, false, false), inOwnerID, 1)); break;
      case 3: theTurn.push_back(KDFromOwner(new KDMSelectTheseUnits({theMissileBoat}), inOwnerID, 2)); break;
      case 4: theTurn.push_back(KDFromOwner(new KDMAttackUnit(theMissileTarget, false, false), inOwnerID, 2)); break;
      default: break;
    }
    theTurn.push_back(new KDSSProbeMessage(inTurn));
    return theTurn;
  });
}

/// A new game played for inTurns turns of play after the set-up, saved
/// before turn inSaveTurn when that is not 0.
KDSSRecord PlaySeaShots(uint32_t inTurns, uint32_t inSaveTurn) {
  KDSSRecord theRecord;
  sRecord = &theRecord;
  KDTurnChecksums theSums;
  theRecord.mStarted = KDStartSeededGame(47, KDInlandSeaOptions());
  if (!theRecord.mStarted) {
    sRecord = nullptr;
    return theRecord;
  }
  // A save changes the session's share of the sum; the saving and loaded
  // games leave it out.
  theSums.Listen(inSaveTurn != 0);
  KDQueueTurns(kSSSetupTurns, kSSTickRate, {{kSSPlaceTurn, new KDSSPlaceFleetsMessage}});
  theSums.RunUntil(kSSSetupTurns);
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theOwnerID = theOwner->mCommID;
    const std::vector<uint32_t> theSubmarines = KDUnitIDsOf(1, kSSSubmarineClass);
    const std::vector<uint32_t> theBoats = KDUnitIDsOf(1, kSSMissileBoatClass);
    const std::vector<uint32_t> theTargets = KDUnitIDsOf(2, kSSMissileBoatClass);
    theRecord.mPlaced = theSubmarines.size() == 1 && theBoats.size() == 1 && theTargets.size() == 2;
    if (theRecord.mPlaced) {
      theRecord.mSubmarine = theSubmarines[0];
      theRecord.mMissileBoat = theBoats[0];
      theRecord.mTorpedoTarget = theTargets[0];
      theRecord.mMissileTarget = theTargets[1];
    }
    theRecord.mTorpedoTargetStart = HitPointsOf(theRecord.mTorpedoTarget);
    theRecord.mMissileTargetStart = HitPointsOf(theRecord.mMissileTarget);
    theRecord.mSubmarineReload = ReloadOf(theRecord.mSubmarine);
    theRecord.mMissileBoatReload = ReloadOf(theRecord.mMissileBoat);
    theLock->ReadUnlock();
  }
  QueuePlay(0, inTurns, theRecord, theOwnerID, inSaveTurn);
  theSums.RunUntil(kSSSetupTurns + inTurns);
  theRecord.mChecksums = theSums.Sums();
  theSums.Stop();
  sRecord = nullptr;
  return theRecord;
}

/// The saving game's record, whose unit ids the loaded game's probe uses.
KDSSRecord sSaved;

/// Loads "seashots" saved before inSaveTurn and plays on to inTurns.
KDSSRecord LoadAndPlayOn(uint32_t inSaveTurn, uint32_t inTurns) {
  KDSSRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("seashots", &theRecord.mLoadReport);
  if (!theRecord.mStarted) {
    if (gKDGameServices.mLastSaveLoadError != nullptr) theRecord.mLoadReport = gKDGameServices.mLastSaveLoadError().ToUTF8();
    return theRecord;
  }
  theRecord.mPlaced = sSaved.mPlaced;
  theRecord.mSubmarine = sSaved.mSubmarine;
  theRecord.mMissileBoat = sSaved.mMissileBoat;
  theRecord.mTorpedoTarget = sSaved.mTorpedoTarget;
  theRecord.mMissileTarget = sSaved.mMissileTarget;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("seashots");
  sRecord = &theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  uint8_t theOwnerID = 0;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theOwnerID = theOwner->mCommID;
  }
  QueuePlay(inSaveTurn, inTurns, theRecord, theOwnerID, 0);
  theSums.RunUntil(inTurns - inSaveTurn);
  theRecord.mChecksums = theSums.Sums();
  theSums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDSeaShotsGameTest : public KDEntryGameTest {
 protected:
  KDSeaShotsGameTest() : KDEntryGameTest("kdseashotsgame") {}
};

float FarthestRun(const std::map<uint32_t, KDSSShot>& inShots) {
  float theFarthest = 0.0f;
  for (const auto& [theID, theShot] : inShots) theFarthest = std::max(theFarthest, theShot.mFarthest);
  return theFarthest;
}

/// How many of the shots came within the boat's outer collision sphere
/// (0.8) and a tick's run of it.
size_t Arrivals(const std::map<uint32_t, KDSSShot>& inShots) {
  return static_cast<size_t>(std::count_if(inShots.begin(), inShots.end(), [](const auto& inEntry) { return inEntry.second.mNearest < 1.2f; }));
}

/// The fewest turns between two launches one after the other; 0 for fewer
/// than two shots.
uint32_t ShortestGap(const std::map<uint32_t, KDSSShot>& inShots) {
  std::vector<uint32_t> theTurns;
  for (const auto& [theID, theShot] : inShots) theTurns.push_back(theShot.mFirstTurn);
  std::sort(theTurns.begin(), theTurns.end());
  uint32_t theShortest = 0;
  for (size_t i = 1; i < theTurns.size(); ++i) {
    const uint32_t theGap = theTurns[i] - theTurns[i - 1];
    if (i == 1 || theGap < theShortest) theShortest = theGap;
  }
  return theShortest;
}

TEST_F(KDSeaShotsGameTest, ASubmarinesTorpedoesAndABoatsMissilesRunToTheShipsTheyWereOrderedAtAndStrikeThemTwiceAlike) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the random-map module is not built";
  const std::vector<KDSSRecord> theGames = PlayTwiceInProgram<KDSSRecord>([] { return PlaySeaShots(kSSTurns, 0); });

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDSSRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_TRUE(theGame.mPlaced) << "the inland sea has room for both fleets";
    ASSERT_EQ(theGame.mChecksums.size(), kSSSetupTurns + kSSTurns);
    // Torpedoes were fired and ran at least part of the way across, never
    // above the surface.
    ASSERT_FALSE(theGame.mTorpedoes.empty());
    EXPECT_GT(FarthestRun(theGame.mTorpedoes), 1.0f);
    for (const auto& [theID, theShot] : theGame.mTorpedoes) EXPECT_LE(theShot.mHighest, 0.0f) << "torpedo " << theID;
    ASSERT_FALSE(theGame.mMissiles.empty());
    EXPECT_GT(FarthestRun(theGame.mMissiles), 2.0f);
    // They reached the boats they were sent at, and their strikes cost
    // those boats hit points.
    EXPECT_GT(Arrivals(theGame.mTorpedoes), 0u);
    EXPECT_GT(Arrivals(theGame.mMissiles), 0u);
    EXPECT_GT(theGame.mTorpedoTargetStart, 0);
    EXPECT_LT(theGame.mTorpedoTargetEnd, theGame.mTorpedoTargetStart);
    EXPECT_GT(theGame.mMissileTargetStart, 0);
    EXPECT_LT(theGame.mMissileTargetEnd, theGame.mMissileTargetStart);
    // Every shot struck something and left the game: none hangs on dying.
    EXPECT_EQ(theGame.mShotsLeft, 0u);
    // Each ship fired again and again, but never before its reload was
    // over, nor more often over the game than its reload allows.
    constexpr uint32_t kTurnMs = 1000 / kSSTickRate;
    const struct {
      const char* mName;
      const std::map<uint32_t, KDSSShot>& mShots;
      int32_t mReload;
    } theFleets[] = {{"torpedoes", theGame.mTorpedoes, theGame.mSubmarineReload},
                     {"missiles", theGame.mMissiles, theGame.mMissileBoatReload}};
    for (const auto& theFleet : theFleets) {
      ASSERT_GT(theFleet.mReload, 0) << theFleet.mName;
      const auto theReloadTurns = static_cast<uint32_t>(theFleet.mReload) / kTurnMs;
      EXPECT_GE(theFleet.mShots.size(), 3u) << theFleet.mName;
      EXPECT_GE(ShortestGap(theFleet.mShots), theReloadTurns) << theFleet.mName;
      EXPECT_LE(theFleet.mShots.size(), kSSTurns / theReloadTurns + 1) << theFleet.mName;
    }
  }
  EXPECT_TRUE(theGames[0].mTorpedoes == theGames[1].mTorpedoes);
  EXPECT_TRUE(theGames[0].mMissiles == theGames[1].mMissiles);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

constexpr uint32_t kSSFindTurns = 200;   ///< the first missile leaves well within this
constexpr uint32_t kSSPlayOnTurns = 200;  ///< turns the saved game plays on after the save

TEST_F(KDSeaShotsGameTest, AGameSavedWhileAMissileWaitsOutItsLaunchDelayLoadsAndPlaysOnTickForTick) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the random-map module is not built";
  uint32_t theSaveTurn = 0;
  const std::vector<KDSSRecord> theGames = PlaySavedAndLoadedInProgram<KDSSRecord>(
      [&theSaveTurn] {
        // A first game finds the turn a missile first waits in its
        // launcher; the second saves right then.
        const KDSSRecord theFirst = PlaySeaShots(kSSFindTurns, 0);
        const auto theDelayed = std::find_if(theFirst.mDelayed.begin(), theFirst.mDelayed.end(), [](uint32_t n) { return n > 0; });
        if (!theFirst.mStarted || theDelayed == theFirst.mDelayed.end()) return KDSSRecord{};
        theSaveTurn = static_cast<uint32_t>(theDelayed - theFirst.mDelayed.begin()) + 1;
        sSaved = PlaySeaShots(theSaveTurn + kSSPlayOnTurns, theSaveTurn);
        return sSaved;
      },
      [&theSaveTurn] { return LoadAndPlayOn(theSaveTurn, theSaveTurn + kSSPlayOnTurns); });
  ASSERT_EQ(theGames.size(), 2u) << "a missile left its launcher in the first game";
  const KDSSRecord& theSaving = theGames[0];
  const KDSSRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mPlaced);
  ASSERT_GT(theSaveTurn, 4u) << "saved after the orders";
  ASSERT_EQ(theSaving.mDelayed.size(), theSaveTurn + kSSPlayOnTurns);
  EXPECT_GT(theSaving.mDelayed[theSaveTurn - 1], 0u) << "saved with a missile in its launch delay";
  ASSERT_NE(theSaving.mFirstDelayed, 0u);
  ASSERT_TRUE(theLoaded.mStarted) << theLoaded.mLoadReport;
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "") << "the loaded game saved again gives the same bytes";
  ASSERT_EQ(theLoaded.mChecksums.size(), kSSPlayOnTurns);
  ASSERT_FALSE(theLoaded.mDelayed.empty());
  EXPECT_GT(theLoaded.mDelayed[0], 0u) << "the loaded game's missile still waits in its launcher";
  for (uint32_t t = theSaveTurn; t < theSaveTurn + kSSPlayOnTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - theSaveTurn], theSaving.mChecksums[kSSSetupTurns + t]) << "turn " << t;
  }
  // The waiting missile stayed in its launcher as long, left, and came as
  // near its boat in both games; the boat was hurt alike.
  for (uint32_t t = theSaveTurn; t < theSaveTurn + kSSPlayOnTurns; ++t) {
    EXPECT_EQ(theLoaded.mDelayed[t - theSaveTurn], theSaving.mDelayed[t]) << "turn " << t;
  }
  const auto theSaved = theSaving.mMissiles.find(theSaving.mFirstDelayed);
  const auto theReloaded = theLoaded.mMissiles.find(theSaving.mFirstDelayed);
  ASSERT_NE(theSaved, theSaving.mMissiles.end());
  ASSERT_NE(theReloaded, theLoaded.mMissiles.end()) << "the waiting missile came back with the game";
  EXPECT_LT(theSaved->second.mNearest, 1.2f) << "it reached its boat";
  EXPECT_EQ(theReloaded->second.mNearest, theSaved->second.mNearest);
  EXPECT_LT(theSaving.mMissileTargetEnd, theSaving.mMissileTargetStart);
  EXPECT_EQ(theLoaded.mMissileTargetEnd, theSaving.mMissileTargetEnd);
  EXPECT_EQ(theLoaded.mTorpedoTargetEnd, theSaving.mTorpedoTargetEnd);
}

}  // namespace kdseashotsgame
