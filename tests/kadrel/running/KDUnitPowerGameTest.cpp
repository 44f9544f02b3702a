// End to end through the program's own paths: the sample data's calamity
// table brings the unit powers at start-up; a new game of two players
// places player 1's six casters (a hero, a priest, a mage, a shaman, a
// necromancer and an oil carrier's master) and player 2's soldiers, one of
// whom falls; a scenario-like message casts the powers through the calamity
// manager: the hero frenzies, the priest converts a soldier, the mage
// teleports across the map, the shaman warps a soldier out of time, the
// necromancer raises the fallen soldier and a carrier pours boiling oil on
// the soldiers before it. The tick plays them out until every power has ended; a
// second game, saved on the way while the warped soldier and the mage are
// away and the frenzy runs, gives the same states at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kPowerTurns = 880;  ///< 22 s of game time: the frenzy's 20 s and more
constexpr uint8_t kPowerTickRate = 40;  ///< ticks a second: 25 ms each
constexpr uint32_t kPowerPlaceTurn = 2;
constexpr uint32_t kPowerFallTurn = 3;
constexpr uint32_t kPowerCastTurn = 5;
/// 4 s after the cast: the warped soldier (3 s to 7 s) and the mage (2 s to
/// 6 s) are away and the frenzy runs.
constexpr uint32_t kPowerAwaySaveTurn = kPowerCastTurn + 160;
/// 50 ms after the cast: the hero's frenzy has just begun, the fallen
/// soldier is rising and the soldier about to be warped flickers.
constexpr uint32_t kPowerEarlySaveTurn = kPowerCastTurn + 2;
/// The save asked for in the cast's turn is written in the next turn, the
/// one in which the carrier pours its oil: the pour's harm to each unit
/// round it is then queued, to start in the next update, so only the saved
/// queue holds it.
constexpr uint32_t kPowerPourSaveTurn = kPowerCastTurn + 1;
/// The turn the saving game saves at.
uint32_t sPowerSaveTurn = kPowerAwaySaveTurn;
constexpr int32_t kPowerSoldierClass = 1905;
constexpr int32_t kPowerRaise = 5;
constexpr int32_t kPowerWarp = 14;
constexpr int32_t kPowerTeleport = 15;
constexpr int32_t kPowerConversion = 34;
constexpr int32_t kPowerFrenzy = 21;
constexpr int32_t kPowerOil = 22;
constexpr int32_t kPowerPour = 37;

struct KDPowerGameRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mStateChecksums;
  std::set<int32_t> mCast;  ///< types the manager accepted
  std::set<int32_t> mSeen;  ///< types seen running
  bool mWarpedAway = false;
  bool mMageAway = false;
  int32_t mPlayerOneUnits = 0;  ///< at the end
  int32_t mMostPlayerOneUnits = 0;  ///< most at once after the cast: the casters, the converted and the risen
  bool mAllEnded = false;
  std::vector<uint32_t> mPourQueuedTurns;  ///< turns that ended with a pour queued
  bool mPourQueuedAtSave = false;          ///< the turn the save was written in ended with a pour queued
};

std::mutex sPowerLock;
std::vector<uint32_t> sPowerChecksums;
std::vector<uint32_t> sPowerStateChecksums;
KDPowerGameRecord* sPowerRecord = nullptr;

std::vector<KDUnit*> PowerUnitsOf(uint32_t inPlayer) {
  std::vector<KDUnit*> theUnits;
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  for (RTSUnit* theUnit = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; theUnit != nullptr;
       theUnit = theUnit->mNextPlayerUnit) {
    if (static_cast<KDUnit*>(theUnit)->mComplexUnit != nullptr) theUnits.push_back(static_cast<KDUnit*>(theUnit));
  }
  return theUnits;
}

int32_t PowerIdOf(const KDUnit* inUnit) { return static_cast<int32_t>(inUnit->mUnitID); }

/// Player 1's six casters in a row; player 2's five soldiers near them and
/// the soldier the shaman will warp.
class KDPlacePowersMessage : public NEMessage {
 public:
  KDPlacePowersMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kPowerSoldierClass);
    KDPlayer* const theCasters = gWorld.GetKDPlayer(1);
    KDPlayer* const theSoldiers = gWorld.GetKDPlayer(2);
    if (theClass == nullptr || theCasters == nullptr || theSoldiers == nullptr) return;
    // The oil's master stands two tiles before the soldiers, so that its
    // carrier pours where it is made.
    for (int32_t i = 0; i < 6; ++i) {
      const UMVector3 thePoint = i < 5 ? UMVector3{10.0f + static_cast<float>(2 * i), 10.0f, 0.0f}
                                       : UMVector3{14.0f, 13.0f, 0.0f};
      if (KDUnit* theUnit = theClass->CreateUnitAt(theCasters, thePoint, 0.0f)) theUnit->Dereference();
    }
    for (int32_t i = 0; i < 6; ++i) {
      const UMVector3 thePoint{12.0f + static_cast<float>(2 * (i % 3)), 15.0f + static_cast<float>(2 * (i / 3)), 0.0f};
      if (KDUnit* theUnit = theClass->CreateUnitAt(theSoldiers, thePoint, 0.0f)) theUnit->Dereference();
    }
  }
};

/// The soldier the necromancer will raise falls.
class KDFallMessage : public NEMessage {
 public:
  KDFallMessage() : NEMessage(232, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const std::vector<KDUnit*> theSoldiers = PowerUnitsOf(2);
    if (theSoldiers.size() >= 6) theSoldiers[5]->TakeDamage(nullptr, 10000, 1, false, false);
  }
};

/// The powers, cast as a scenario casts them for the casters of player 1.
class KDCastPowersMessage : public NEMessage {
 public:
  KDCastPowersMessage() : NEMessage(233, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDCalamityManager& theManager = KDCalamityManager::Instance();
    const std::vector<KDUnit*> theCasters = PowerUnitsOf(1);
    const std::vector<KDUnit*> theSoldiers = PowerUnitsOf(2);
    if (theCasters.size() < 6 || theSoldiers.size() < 5) return;
    KDUnit* theCorpse = nullptr;
    for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr; theUnit = KDNextWorldUnit(theUnit)) {
      auto* const theDead = static_cast<KDUnit*>(theUnit);
      if (theDead->mComplexUnit != nullptr && theDead->mHitPoints <= 0 && theDead->GetOwner() == gWorld.GetKDPlayer(2)) {
        theCorpse = theDead;
      }
    }
    const auto Note = [](int32_t inType, bool inCast) {
      if (inCast) sPowerRecord->mCast.insert(inType);
    };
    Note(kPowerFrenzy, theManager.CastGlobalCalamity(kPowerFrenzy, PowerIdOf(theCasters[0]), 1));
    Note(kPowerConversion, theManager.CastUnitCalamity(kPowerConversion, PowerIdOf(theCasters[1]), PowerIdOf(theSoldiers[0]), 1));
    Note(kPowerTeleport, theManager.CastLocationCalamity(kPowerTeleport, PowerIdOf(theCasters[2]), GE3DPoint{30.0f, 30.0f, 0.0f}, 1, -1));
    Note(kPowerWarp, theManager.CastUnitCalamity(kPowerWarp, PowerIdOf(theCasters[3]), PowerIdOf(theSoldiers[4]), 1));
    if (theCorpse != nullptr) Note(kPowerRaise, theManager.CastUnitCalamity(kPowerRaise, PowerIdOf(theCasters[4]), PowerIdOf(theCorpse), 1));
    Note(kPowerOil, theManager.CastLocationCalamity(kPowerOil, PowerIdOf(theCasters[5]), theCasters[5]->GetPosition(), 1, -1));
  }
};

/// Notes what runs, each turn after the cast.
class KDObservePowersMessage : public NEMessage {
 public:
  KDObservePowersMessage(uint32_t inTurn, bool inAtSave)
      : NEMessage(234, kNEAddressAll, 1, 0), mTurn(inTurn), mAtSave(inAtSave) {}
  void Execute() override {
    const KDCalamityManager& theManager = KDCalamityManager::Instance();
    sPowerRecord->mMostPlayerOneUnits =
        std::max(sPowerRecord->mMostPlayerOneUnits, static_cast<int32_t>(PowerUnitsOf(1).size()));
    for (const auto* theList : {&theManager.GetActiveCalamities(), &theManager.GetPendingCalamities()}) {
      for (const auto& theCalamity : *theList) {
        sPowerRecord->mSeen.insert(theCalamity->GetType());
        const KDUnit* const theTarget = theCalamity->mTargetUnit;
        if (theCalamity->GetType() == kPowerWarp && theTarget != nullptr && theTarget->mTileX == kRTSOffMap) {
          sPowerRecord->mWarpedAway = true;
        }
        const KDUnit* const theCaster = theCalamity->mCaster;
        if (theCalamity->GetType() == kPowerTeleport && theCaster != nullptr && theCaster->mTileX == kRTSOffMap) {
          sPowerRecord->mMageAway = true;
        }
      }
    }
    const auto& thePending = theManager.GetPendingCalamities();
    const bool thePourQueued = std::any_of(thePending.begin(), thePending.end(),
                                           [](const auto& inCalamity) { return inCalamity->GetType() == kPowerPour; });
    if (thePourQueued) sPowerRecord->mPourQueuedTurns.push_back(mTurn);
    if (mAtSave) sPowerRecord->mPourQueuedAtSave = thePourQueued;
  }

 private:
  uint32_t mTurn;
  bool mAtSave;
};

NEMessage* SendPowerMessageAsHost(KDMessage* inMessage) {
  inMessage->mSource = 254;
  gCommunications->StampLocalInput(*inMessage);
  std::vector<uint8_t> theBuffer;
  inMessage->ExportMessage(theBuffer);
  inMessage->Dereference();
  return NEMessage::CreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
}

/// The turn's checksum, and the same less what belongs to the session (the
/// interface's message count and selection), which a loaded game starts anew.
void RecordPowerChecksum(uint32_t, uint32_t inSum) {
  std::lock_guard<std::mutex> theGuard(sPowerLock);
  sPowerChecksums.push_back(inSum);
  const uint32_t theSession = gUserInputMessageCount + gCommunications->mSelection.GetSyncChecksum();
  sPowerStateChecksums.push_back(inSum - theSession);
}

/// Runs turns [inFirst, inLast); with inSave the host saves the game as
/// "powers" in the turn before the save turn.
void RunPowerTurns(uint32_t inFirst, uint32_t inLast, bool inSave) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == sPowerSaveTurn) {
      theMessages.push_back(SendPowerMessageAsHost(new KDMLoadOrSaveGame(UWideString("powers"), 0, false, true, 0, false)));
    }
    if (t == kPowerPlaceTurn) theMessages.push_back(new KDPlacePowersMessage);
    if (t == kPowerFallTurn) theMessages.push_back(new KDFallMessage);
    if (t == kPowerCastTurn) theMessages.push_back(new KDCastPowersMessage);
    if (t > kPowerCastTurn) theMessages.push_back(new KDObservePowersMessage(t, inSave && t == sPowerSaveTurn));
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kPowerTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  KDRunQueuedTurns([inFirst, inLast] {
    std::lock_guard<std::mutex> theGuard(sPowerLock);
    return sPowerChecksums.size() >= inLast - inFirst;
  });
}

void RunRecordedPowerTurns(uint32_t inFirst, uint32_t inLast, bool inSave, KDPowerGameRecord& ioRecord) {
  sPowerRecord = &ioRecord;
  gCommunications->mChecksumWatch = &RecordPowerChecksum;
  RunPowerTurns(inFirst, inLast, inSave);
  gCommunications->mChecksumWatch = nullptr;
  {
    std::lock_guard<std::mutex> theGuard(sPowerLock);
    ioRecord.mChecksums = sPowerChecksums;
    ioRecord.mStateChecksums = sPowerStateChecksums;
  }
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  ioRecord.mPlayerOneUnits = static_cast<int32_t>(PowerUnitsOf(1).size());
  ioRecord.mAllEnded = KDCalamityManager::Instance().GetActiveCalamities().empty() &&
                       KDCalamityManager::Instance().GetPendingCalamities().empty();
  theLock->ReadUnlock();
  sPowerRecord = nullptr;
}

KDPowerGameRecord PlayPowerGame(bool inSave) {
  KDPowerGameRecord theRecord;
  gGameState.mSessionSeed = 41;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  UWideString theError;
  theRecord.mStarted = gGameState.StartGame(theOptions, theError);
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  {
    std::lock_guard<std::mutex> theGuard(sPowerLock);
    sPowerChecksums.clear();
    sPowerStateChecksums.clear();
  }
  RunRecordedPowerTurns(0, kPowerTurns, inSave, theRecord);
  return theRecord;
}

/// The saved game loaded as the load screen does, after resetting the
/// simulation, and played from the save turn to the end.
KDPowerGameRecord LoadPowerGame() {
  KDPowerGameRecord theRecord;
  std::string theReport;
  theRecord.mStarted = KDLoadSavedGame("powers", &theReport);
  if (!theRecord.mStarted) return theRecord;
  KDExpectLoadedWithMatchingChecksum(theReport);
  EXPECT_EQ(KDSaveAgainAndCompare("powers"), "");
  {
    std::lock_guard<std::mutex> theGuard(sPowerLock);
    sPowerChecksums.clear();
    sPowerStateChecksums.clear();
  }
  RunRecordedPowerTurns(sPowerSaveTurn, kPowerTurns, false, theRecord);
  return theRecord;
}

class KDUnitPowerGameTest : public KDEntryGameTest {
 protected:
  KDUnitPowerGameTest() : KDEntryGameTest("kdunitpowergame") {}

  /// The saving game and the game loaded from its save agree from the save
  /// turn to the end, and the powers away at the save come back.
  void ExpectLoadedGamePlaysOnAlike() {
    const std::vector<KDPowerGameRecord> theGames =
        PlaySavedAndLoadedInProgram<KDPowerGameRecord>([] { return PlayPowerGame(true); }, &LoadPowerGame);
    ASSERT_EQ(theGames.size(), 2u);
    const KDPowerGameRecord& theSaving = theGames[0];
    const KDPowerGameRecord& theLoaded = theGames[1];
    ASSERT_TRUE(theLoaded.mStarted);
    EXPECT_TRUE(theSaving.mWarpedAway);
    EXPECT_TRUE(theSaving.mMageAway);
    // Saved before or while both were away, each is away and comes back in
    // the loaded game.
    EXPECT_TRUE(theLoaded.mWarpedAway);
    EXPECT_TRUE(theLoaded.mMageAway);
    EXPECT_TRUE(theLoaded.mAllEnded);
    if (sPowerSaveTurn == kPowerPourSaveTurn) {
      // The loaded game holds the queued harm from the file, as the saved
      // game held it; the checksums below show it struck alike.
      EXPECT_TRUE(theSaving.mPourQueuedAtSave) << "the save fell on the pour";
      EXPECT_EQ(theLoaded.mPourQueuedTurns, std::vector<uint32_t>{kPowerPourSaveTurn});
    }
    ASSERT_EQ(theSaving.mStateChecksums.size(), kPowerTurns);
    ASSERT_EQ(theLoaded.mStateChecksums.size(), kPowerTurns - sPowerSaveTurn);
    for (uint32_t t = 0; t < kPowerTurns - sPowerSaveTurn; ++t) {
      ASSERT_EQ(theLoaded.mStateChecksums[t], theSaving.mStateChecksums[sPowerSaveTurn + t]) << "turn " << sPowerSaveTurn + t;
    }
    EXPECT_EQ(theLoaded.mPlayerOneUnits, theSaving.mPlayerOneUnits);
  }
};

TEST_F(KDUnitPowerGameTest, TheUnitPowersPlayOutTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDPowerGameRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayPowerGame(false));
    theGames.push_back(PlayPowerGame(true));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 2u);
  for (size_t g = 0; g < 2; ++g) {
    const KDPowerGameRecord& theGame = theGames[g];
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_EQ(theGame.mCast, (std::set<int32_t>{kPowerRaise, kPowerWarp, kPowerTeleport, kPowerConversion, kPowerFrenzy, kPowerOil}));
    EXPECT_TRUE(theGame.mWarpedAway);
    EXPECT_TRUE(theGame.mMageAway);
    EXPECT_TRUE(theGame.mSeen.count(kPowerPour) != 0) << "the oil was poured";
    EXPECT_EQ(theGame.mPourQueuedTurns, std::vector<uint32_t>{kPowerPourSaveTurn}) << "poured once, in the pour save's turn";
    EXPECT_TRUE(theGame.mAllEnded);
    // The six casters, the converted soldier and the risen one served
    // player 1 together; the two sides fight on afterwards, and the fallen
    // leave their owner's list.
    EXPECT_EQ(theGame.mMostPlayerOneUnits, 8);
    EXPECT_LE(theGame.mPlayerOneUnits, 8);
    ASSERT_EQ(theGame.mChecksums.size(), kPowerTurns);
  }
  // The second game's save is an input of its player: the states compare.
  for (uint32_t t = 0; t < kPowerTurns; ++t) {
    ASSERT_EQ(theGames[0].mStateChecksums[t], theGames[1].mStateChecksums[t]) << "turn " << t;
  }
}

// The oil carrier pours and dies in the tick it is made, before its owner
// takes it in: the sight it never gave must not be taken from the tiles
// round it, or the fallen casters' tiles count a viewer fewer than a
// loaded game, which gives every unit its sight afresh. Saved as the
// frenzy begins, the hero's record already holds the frenzied reload rate:
// the loaded frenzy must not raise it again (the loaded game saved again
// would differ there, and the hero fire faster). A third save falls on the
// turn the carrier pours: the pour's harm is only queued then, and the
// loaded game must start it from the saved queue.
TEST_F(KDUnitPowerGameTest, AGameSavedWhileUnitsAreAwayLoadsAndPlaysOnAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  for (const uint32_t theSaveTurn : {kPowerAwaySaveTurn, kPowerEarlySaveTurn, kPowerPourSaveTurn}) {
    SCOPED_TRACE("saved at turn " + std::to_string(theSaveTurn));
    sPowerSaveTurn = theSaveTurn;
    ExpectLoadedGamePlaysOnAlike();
  }
  sPowerSaveTurn = kPowerAwaySaveTurn;
}

}  // namespace

