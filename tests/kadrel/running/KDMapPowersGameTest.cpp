// End to end through the program's own paths: the sample data's map and
// sight powers are registered at start-up; a new game on a 64 x 64 map
// gets a town of player 2's buildings and five seers of player 1's. Player 1
// selects each seer and orders it to cast, as its interface sends the
// orders: an earthquake on the town, an infiltration and a blackout over
// it, a night and a volcano; each seer casts through its cast goal and
// pays its mana. A storm is cast at the town as a scenario does, without a
// caster. The tick plays every power out
// to its end; a second game gives the same checksum at every turn of its
// first 30 seconds, while every power runs. A game saved by its host 3 s
// after the casts, mid-quake and mid-night with every power running, and
// loaded into a fresh world, gives the saving game's checksums at every
// later turn until the volcano sinks, and plays every power out.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/graphics/KDCameraShake.h"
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

// Named, so that the file's helpers keep apart from the other running-game
// tests' in a unity batch.
namespace kdmappowers {

constexpr uint8_t kPowersTickRate = 4;  ///< ticks per second: 250 ms each
constexpr uint32_t kPowersTurns = 300;  ///< 75 s: every power has ended
/// The twin game runs the first 30 s, while every power runs.
constexpr uint32_t kPowersTwinTurns = 120;
constexpr uint32_t kPowersPlaceTurn = 2;
constexpr uint32_t kPowersCastTurn = 4;
/// 3 s after the casts: the quake shakes, night has fallen, the storm roams,
/// the volcano stands and both sight powers hold.
constexpr uint32_t kPowersSaveTurn = kPowersCastTurn + 12;
constexpr int32_t kPowersSeerClass = 1993;
constexpr int32_t kPowersTownClass = 10;
constexpr int32_t kPowersEarthquake = 3;
constexpr int32_t kPowersStorm = 4;
constexpr int32_t kPowersVolcano = 9;
constexpr int32_t kPowersInfiltration = 20;
constexpr int32_t kPowersBlackout = 29;
constexpr int32_t kPowersNight = 30;

struct KDPowersRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::string mLoadReport;          ///< the load's report of the game-state checksum
  std::string mSavedAgainDifference;
  std::vector<int32_t> mActiveAtSave;  ///< calamity types running when saved or loaded
  bool mNightAtSave = false;
  std::vector<int32_t> mActive;     ///< active calamities after each turn
  std::vector<int32_t> mTypesSeen;  ///< calamity types that ever ran
  bool mStormCast = false;          ///< the manager took the storm
  std::vector<uint32_t> mSeers;     ///< player 1's seers, in order
  std::vector<int32_t> mRanBySeer;  ///< power types seen running with the seer ordered to cast them
  std::vector<int32_t> mManaAtEnd;  ///< each seer's mana at the end
  uint8_t mOwner = 0;               ///< the sender of player 1's orders
  int32_t mTownDamage = 0;          ///< hit points the town lost
  bool mNightSeen = false;          ///< the world's night sight was set
  uint32_t mCameraPosts = 0;
  GE3DPoint mLastCamera;
};

KDTurnChecksums sChecksumsPowers;
KDPowersRecord* sRecordPowers = nullptr;

/// Player 2's town of buildings and player 1's five seers.
class KDPlaceTownMessage : public NEMessage {
 public:
  KDPlaceTownMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theBuilding = KDGetUnitClass(kPowersTownClass);
    KDUnitClass* const theSeer = KDGetUnitClass(kPowersSeerClass);
    KDPlayer* const theTown = gWorld.GetKDPlayer(2);
    KDPlayer* const theCasters = gWorld.GetKDPlayer(1);
    if (theBuilding == nullptr || theSeer == nullptr || theTown == nullptr || theCasters == nullptr) return;
    for (int32_t i = 0; i < 16; ++i) {
      const auto theX = static_cast<float>(36 + 2 * (i % 4));
      const auto theY = static_cast<float>(36 + 2 * (i / 4));
      if (KDUnit* theUnit = theBuilding->CreateUnitAt(theTown, UMVector3{theX, theY, 0.0f}, 0.0f)) {
        KDCompleteCalamityTestUnit(theUnit);
        theUnit->Dereference();
      }
    }
    for (int32_t i = 0; i < 5; ++i) {
      const float theX = 26.0f + static_cast<float>(2 * i);
      if (KDUnit* theUnit = theSeer->CreateUnitAt(theCasters, UMVector3{theX, 30.0f, 0.0f}, 0.0f)) {
        theUnit->Dereference();
      }
    }
  }
  static void KDCompleteCalamityTestUnit(KDUnit* inUnit) {
    if (inUnit->mComplexUnit != nullptr) inUnit->mComplexUnit->SetConstructionComplete(true, false, true);
  }
};

/// The storm, cast at the town as a scenario does, without a caster.
class KDCastStormMessage : public NEMessage {
 public:
  KDCastStormMessage() : NEMessage(232, kNEAddressAll, 1, 0) {}
  void Execute() override {
    sRecordPowers->mStormCast = KDCalamityManager::Instance().CastLocationCalamity(
        kPowersStorm, -1, GE3DPoint{40.0f, 34.0f, 0.0f}, 1, -1);
  }
};

/// Each seer's order: the power's technology, the type it casts and where.
struct KDSeerOrder {
  int32_t mTech;
  int32_t mType;
  GE3DPoint mAt;
};
const GE3DPoint kPowersTownAt{40.0f, 40.0f, 0.0f};
const KDSeerOrder kSeerOrders[] = {
    {1031, kPowersEarthquake, kPowersTownAt},   {1032, kPowersInfiltration, kPowersTownAt},
    {1033, kPowersBlackout, kPowersTownAt},     {1034, kPowersNight, kPowersTownAt},
    {1035, kPowersVolcano, GE3DPoint{28.0f, 40.0f, 0.0f}},
};

/// The messages of the cast turn: player 1 selects each seer in turn and
/// orders it to cast its power, as its interface sends the orders; the
/// storm is cast without a caster.
std::vector<NEMessage*> CastTurnMessages(const std::vector<uint32_t>& inSeers, uint8_t inOwner) {
  std::vector<NEMessage*> theMessages{new KDCastStormMessage};
  for (size_t i = 0; i < inSeers.size() && i < std::size(kSeerOrders); ++i) {
    const KDSeerOrder& o = kSeerOrders[i];
    theMessages.push_back(KDFromOwner(new KDMSelectTheseUnits({inSeers[i]}), inOwner, 1));
    theMessages.push_back(KDFromOwner(new KDMCastCalamity(0, 0xFFFFFFFFu, {o.mAt.x, o.mAt.y, 0.0f},
                                                          static_cast<uint32_t>(o.mTech)),
                                      inOwner, 1));
  }
  return theMessages;
}

/// The index of the seer ordered to cast the type; past the end for none.
size_t SeerOrderOf(int32_t inType) {
  size_t i = 0;
  while (i < std::size(kSeerOrders) && kSeerOrders[i].mType != inType) ++i;
  return i;
}

/// Notes what runs, each turn.
class KDObserveMessagePowers : public NEMessage {
 public:
  KDObserveMessagePowers() : NEMessage(233, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const auto& theActive = KDCalamityManager::Instance().GetActiveCalamities();
    sRecordPowers->mActive.push_back(static_cast<int32_t>(theActive.size()));
    for (const auto& theCalamity : theActive) {
      const int32_t theType = theCalamity->GetType();
      const size_t theSeer = SeerOrderOf(theType);
      if (theSeer < sRecordPowers->mSeers.size() && theCalamity->mCaster != nullptr &&
          theCalamity->mCaster->mUnitID == sRecordPowers->mSeers[theSeer] &&
          std::find(sRecordPowers->mRanBySeer.begin(), sRecordPowers->mRanBySeer.end(), theType) ==
              sRecordPowers->mRanBySeer.end()) {
        sRecordPowers->mRanBySeer.push_back(theType);
      }
      if (std::find(sRecordPowers->mTypesSeen.begin(), sRecordPowers->mTypesSeen.end(), theType) == sRecordPowers->mTypesSeen.end()) {
        sRecordPowers->mTypesSeen.push_back(theType);
      }
    }
    if (gWorld.mNightFallRadius != 0.0f) sRecordPowers->mNightSeen = true;
  }
};

/// The powers running as the turn before the save ends, as the host saves.
class KDNoteSavedPowersMessage : public NEMessage {
 public:
  KDNoteSavedPowersMessage() : NEMessage(234, kNEAddressAll, 1, 0) {}
  void Execute() override { NotePowersAtSave(*sRecordPowers); }
  static void NotePowersAtSave(KDPowersRecord& ioRecord) {
    ioRecord.mActiveAtSave.clear();
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      ioRecord.mActiveAtSave.push_back(theCalamity->GetType());
    }
    std::sort(ioRecord.mActiveAtSave.begin(), ioRecord.mActiveAtSave.end());
    ioRecord.mNightAtSave = gWorld.mNightFallRadius != 0.0f;
  }
};

/// Queues turns [inFirst, inLast) and runs them; with inSave the host saves
/// the game as "powers" in the turn before the save turn. The cast turn
/// carries player 1's orders to its seers.
void RunTurnsPowers(uint32_t inFirst, uint32_t inLast, bool inSave = false) {
  // The game state's share of each turn's checksum: a save is an input of
  // the session's.
  sChecksumsPowers.Resume(true);
  const size_t theDone = sChecksumsPowers.Count();
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == kPowersSaveTurn) {
      theMessages.push_back(new KDNoteSavedPowersMessage);
      // The host is player 1, whose orders came with selection 1: a
      // request under another selection would not run.
      NEMessage* const theSave = KDSendAsHost(new KDMLoadOrSaveGame(UWideString("powers"), 0, false, true, 0, false));
      if (auto* const theMessage = dynamic_cast<KDMessage*>(theSave); theMessage != nullptr) theMessage->mSelectionNumber = 1;
      theMessages.push_back(theSave);
    }
    if (t == kPowersPlaceTurn) theMessages.push_back(new KDPlaceTownMessage);
    if (t == kPowersCastTurn) {
      for (NEMessage* theMessage : CastTurnMessages(sRecordPowers->mSeers, sRecordPowers->mOwner)) {
        theMessages.push_back(theMessage);
      }
    }
    if (t > kPowersCastTurn) theMessages.push_back(new KDObserveMessagePowers);
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kPowersTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sChecksumsPowers.RunUntil(theDone + inLast - inFirst);
}

void FinishPowers(KDPowersRecord& ioRecord) {
  ioRecord.mChecksums = sChecksumsPowers.Sums();
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const theTown = gWorld.GetKDPlayer(2); theTown != nullptr) {
    for (RTSUnit* theUnit = theTown->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const auto* const theBuilding = static_cast<KDUnit*>(theUnit);
      ioRecord.mTownDamage += theBuilding->GetMaxHitPoints() - theBuilding->mHitPoints;
    }
  }
  for (const uint32_t theSeer : ioRecord.mSeers) {
    const auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theSeer));
    const KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    ioRecord.mManaAtEnd.push_back(theComplex != nullptr ? theComplex->mSpecialEnergy : -1);
  }
  theLock->ReadUnlock();
  ioRecord.mCameraPosts = gCameraShake.GetPostCount();
  ioRecord.mLastCamera = gCameraShake.GetLastPosted();
  sChecksumsPowers.Stop();
  sRecordPowers = nullptr;
}

KDPowersRecord PlayPowersGame(uint32_t inTurns, bool inSave = false) {
  KDPowersRecord theRecord;
  sRecordPowers = &theRecord;
  gCameraShake.Reset();
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(47, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sChecksumsPowers.Clear();
  // Set up until the seers stand, then read who they are and who sends
  // player 1's orders.
  RunTurnsPowers(0, kPowersCastTurn, inSave);
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRecord.mSeers = KDUnitIDsOf(1, kPowersSeerClass);
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) theRecord.mOwner = thePlayer->mCommID;
  }
  RunTurnsPowers(kPowersCastTurn, inTurns, inSave);
  FinishPowers(theRecord);
  return theRecord;
}

/// The saved game loaded as the load screen does, after resetting the
/// simulation, and played from the save turn to the end.
KDPowersRecord LoadPowersGame() {
  KDPowersRecord theRecord;
  sRecordPowers = &theRecord;
  gCameraShake.Reset();
  theRecord.mStarted = KDLoadSavedGame("powers", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    KDNoteSavedPowersMessage::NotePowersAtSave(theRecord);
  }
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("powers");
  sChecksumsPowers.Clear();
  RunTurnsPowers(kPowersSaveTurn, kPowersTurns);
  FinishPowers(theRecord);
  return theRecord;
}

class KDMapPowersGameTest : public KDEntryGameTest {
 protected:
  KDMapPowersGameTest() : KDEntryGameTest("kdmappowersgame") {}
};

TEST_F(KDMapPowersGameTest, ThePowersOverTheMapPlayOutAndTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDPowersRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayPowersGame(kPowersTurns));
    theGames.push_back(PlayPowersGame(kPowersTwinTurns));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDPowersRecord& theGame : theGames) ASSERT_TRUE(theGame.mStarted);
  const KDPowersRecord& theFirst = theGames[0];
  EXPECT_TRUE(theFirst.mStormCast);
  // Each seer cast the power it was ordered to, and paid its mana.
  std::vector<int32_t> theRanBySeer = theFirst.mRanBySeer;
  std::sort(theRanBySeer.begin(), theRanBySeer.end());
  EXPECT_EQ(theRanBySeer, (std::vector<int32_t>{kPowersEarthquake, kPowersVolcano, kPowersInfiltration,
                                                kPowersBlackout, kPowersNight}));
  EXPECT_EQ(theFirst.mManaAtEnd, (std::vector<int32_t>{300 - 80, 300, 300, 300 - 60, 300 - 100}));
  for (const int32_t theType : {kPowersEarthquake, kPowersStorm, kPowersVolcano, kPowersInfiltration, kPowersBlackout, kPowersNight}) {
    EXPECT_NE(std::find(theFirst.mTypesSeen.begin(), theFirst.mTypesSeen.end(), theType), theFirst.mTypesSeen.end())
        << "type " << theType << " ran";
  }
  ASSERT_FALSE(theFirst.mActive.empty());
  EXPECT_EQ(theFirst.mActive.back(), 0) << "every power has ended";
  EXPECT_GT(theFirst.mTownDamage, 0) << "the quake shook the town";
  EXPECT_TRUE(theFirst.mNightSeen);
  ASSERT_EQ(theFirst.mChecksums.size(), kPowersTurns);
  ASSERT_EQ(theGames[1].mChecksums.size(), kPowersTwinTurns);
  for (uint32_t t = 0; t < kPowersTwinTurns; ++t) {
    ASSERT_EQ(theFirst.mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
  EXPECT_GT(theFirst.mCameraPosts, 0u) << "the quake shook the local camera";
}

TEST_F(KDMapPowersGameTest, AGameSavedMidQuakeAndMidNightLoadsAndPlaysOnAlikeWhileThePowersRun) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDPowersRecord> theGames = PlaySavedAndLoadedInProgram<KDPowersRecord>(
      [] { return PlayPowersGame(kPowersTurns, true); }, &LoadPowersGame);
  ASSERT_EQ(theGames.size(), 2u);
  const KDPowersRecord& theSaving = theGames[0];
  const KDPowersRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  // Every power ran when the game was saved, and runs again once loaded.
  EXPECT_EQ(theSaving.mActiveAtSave, (std::vector<int32_t>{kPowersEarthquake, kPowersStorm, kPowersVolcano,
                                                           kPowersInfiltration, kPowersBlackout, kPowersNight}));
  EXPECT_TRUE(theSaving.mNightAtSave);
  EXPECT_EQ(theLoaded.mActiveAtSave, theSaving.mActiveAtSave);
  EXPECT_TRUE(theLoaded.mNightAtSave);
  ASSERT_EQ(theSaving.mChecksums.size(), kPowersTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kPowersTurns - kPowersSaveTurn);
  // Every turn agrees to the end, also once the volcano's building, player
  // 1's only town, has gone: the towns come back with their saved ids.
  for (uint32_t t = 0; t < kPowersTurns - kPowersSaveTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kPowersSaveTurn + t]) << "turn " << kPowersSaveTurn + t;
  }
  ASSERT_FALSE(theLoaded.mActive.empty());
  EXPECT_EQ(theLoaded.mActive.back(), 0) << "every power has ended";
}

}  // namespace kdmappowers
