// End to end through the program's own paths: the sample data's calamity
// table brings the unit powers at start-up; a new game of two players
// places player 1's six thaumaturges (a hero, a priest, a mage, a shaman,
// a necromancer and an oil carrier's master) and player 2's soldiers, one
// of whom falls. Player 1 selects each caster and orders its cast, as its
// interface sends the orders, and each casts through its cast goal and
// pays its mana: the hero frenzies, the priest converts a soldier, the mage
// teleports across the map, the shaman warps a soldier out of time, the
// necromancer raises the fallen soldier and a carrier pours boiling oil on
// the soldiers before it. The tick plays them out until every power has ended; a
// second game, saved on the way while the warped soldier and the mage are
// away and the frenzy runs, gives the same states at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <utility>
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

constexpr uint32_t kPowerTurns = 880;  ///< 22 s of game time: the frenzy's 20 s and more
constexpr uint8_t kPowerTickRate = 40;  ///< ticks a second: 25 ms each
constexpr uint32_t kPowerPlaceTurn = 2;
constexpr uint32_t kPowerFallTurn = 3;
constexpr uint32_t kPowerCastTurn = 5;
/// 4 s after the orders: the warped soldier (3 s to 7 s after its cast) and
/// the mage (2 s to 6 s) are away and the frenzy runs.
constexpr uint32_t kPowerAwaySaveTurn = kPowerCastTurn + 160;
/// 50 ms after the orders: the hero's frenzy, cast where it stands, has
/// just begun; the other casters are turning to their targets with their
/// cast goals.
constexpr uint32_t kPowerEarlySaveTurn = kPowerCastTurn + 2;
/// The turn in which the oil's master, having turned, readied its power and
/// played its casting animation, sends its carrier, which pours its oil at
/// once: the pour's harm to each unit round it is then queued, to start in
/// the next update, so only the saved queue holds it. The save asked for in
/// the turn before is written in this one.
constexpr uint32_t kPowerPourSaveTurn = kPowerCastTurn + 8;
/// The turn the saving game saves at.
uint32_t sPowerSaveTurn = kPowerAwaySaveTurn;
constexpr int32_t kPowerSoldierClass = 1905;
constexpr int32_t kPowerCasterClass = 2031;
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
  std::vector<uint32_t> mCasters;   ///< player 1's casters, in order
  std::vector<uint32_t> mSoldiers;  ///< player 2's soldiers, in order
  uint8_t mOwner = 0;               ///< the sender of player 1's orders
  std::set<int32_t> mRanByCaster;   ///< types seen running with the caster ordered to cast them
  std::vector<int32_t> mLeastMana;  ///< each caster's least mana seen after the cast; 300 while unseen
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

/// Player 1's six casters in a row; player 2's five soldiers near them and
/// the soldier the shaman will warp.
class KDPlacePowersMessage : public NEMessage {
 public:
  KDPlacePowersMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kPowerSoldierClass);
    KDUnitClass* const theCasterClass = KDGetUnitClass(kPowerCasterClass);
    KDPlayer* const theCasters = gWorld.GetKDPlayer(1);
    KDPlayer* const theSoldiers = gWorld.GetKDPlayer(2);
    if (theClass == nullptr || theCasterClass == nullptr || theCasters == nullptr || theSoldiers == nullptr) return;
    // The oil's master stands two tiles before the soldiers, so that its
    // carrier pours where it is made.
    for (int32_t i = 0; i < 6; ++i) {
      const UMVector3 thePoint = i < 5 ? UMVector3{10.0f + static_cast<float>(2 * i), 10.0f, 0.0f}
                                       : UMVector3{14.0f, 13.0f, 0.0f};
      if (KDUnit* theUnit = theCasterClass->CreateUnitAt(theCasters, thePoint, 0.0f)) theUnit->Dereference();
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

/// Each caster's order: the power's technology and the type it casts.
struct KDCasterOrder {
  int32_t mTech;
  int32_t mType;
};
const KDCasterOrder kCasterOrders[] = {{1461, kPowerFrenzy}, {1955, kPowerConversion}, {1462, kPowerTeleport},
                                       {1021, kPowerWarp},   {1956, kPowerRaise},      {1463, kPowerOil}};

/// The index of the caster ordered to cast the type; past the end for none.
size_t CasterOrderOf(int32_t inType) {
  size_t i = 0;
  while (i < std::size(kCasterOrders) && kCasterOrders[i].mType != inType) ++i;
  return i;
}

/// The messages of the cast turn: player 1 selects each caster in turn and
/// orders it to cast its power, as its interface sends the orders. The
/// frenzy falls on the hero itself, the conversion and the warp on
/// soldiers, raise dead on the fallen one; the mage teleports across the
/// map and the oil's master sends its carrier where it stands.
std::vector<NEMessage*> CastTurnMessages(const KDPowerGameRecord& inRecord) {
  std::vector<NEMessage*> theMessages;
  const std::vector<uint32_t>& theCasters = inRecord.mCasters;
  const std::vector<uint32_t>& theSoldiers = inRecord.mSoldiers;
  if (theCasters.size() < std::size(kCasterOrders) || theSoldiers.size() < 6) return theMessages;
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const auto PointOf = [](uint32_t inUnit) {
    const auto* const theUnit = dynamic_cast<const KDUnit*>(gWorld.FindUnit(inUnit));
    const GE3DPoint thePoint = theUnit != nullptr ? theUnit->GetPosition() : GE3DPoint{};
    return std::array<float, 3>{thePoint.x, thePoint.y, 0.0f};
  };
  const std::pair<uint32_t, std::array<float, 3>> theTargets[] = {
      {0xFFFFFFFFu, PointOf(theCasters[0])},    {theSoldiers[0], PointOf(theSoldiers[0])},
      {0xFFFFFFFFu, {30.0f, 30.0f, 0.0f}},     {theSoldiers[4], PointOf(theSoldiers[4])},
      {theSoldiers[5], PointOf(theSoldiers[5])}, {0xFFFFFFFFu, PointOf(theCasters[5])}};
  for (size_t i = 0; i < std::size(kCasterOrders); ++i) {
    theMessages.push_back(KDFromOwner(new KDMSelectTheseUnits({theCasters[i]}), inRecord.mOwner, 1));
    theMessages.push_back(KDFromOwner(new KDMCastCalamity(0, theTargets[i].first, theTargets[i].second,
                                                          static_cast<uint32_t>(kCasterOrders[i].mTech)),
                                      inRecord.mOwner, 1));
  }
  return theMessages;
}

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
        const int32_t theType = theCalamity->GetType();
        sPowerRecord->mSeen.insert(theType);
        const size_t theOrdered = CasterOrderOf(theType);
        if (theOrdered < sPowerRecord->mCasters.size() && theCalamity->mCaster != nullptr &&
            theCalamity->mCaster->mUnitID == sPowerRecord->mCasters[theOrdered]) {
          sPowerRecord->mRanByCaster.insert(theType);
        }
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
    for (size_t i = 0; i < sPowerRecord->mCasters.size() && i < sPowerRecord->mLeastMana.size(); ++i) {
      const auto* const theCaster = dynamic_cast<KDUnit*>(gWorld.FindUnit(sPowerRecord->mCasters[i]));
      if (theCaster != nullptr && theCaster->mHitPoints > 0 && theCaster->mComplexUnit != nullptr) {
        sPowerRecord->mLeastMana[i] = std::min(sPowerRecord->mLeastMana[i], theCaster->mComplexUnit->mSpecialEnergy);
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

/// The turn's checksum, and the same less what belongs to the session (the
/// interface's message count and selection), which a loaded game starts anew.
void RecordPowerChecksum(uint32_t, uint32_t inSum) {
  std::lock_guard<std::mutex> theGuard(sPowerLock);
  sPowerChecksums.push_back(inSum);
  const uint32_t theSession = gUserInputMessageCount + gCommunications->mSelection.GetSyncChecksum();
  sPowerStateChecksums.push_back(inSum - theSession);
}

/// Runs turns [inFirst, inLast); with inSave the host saves the game as
/// "powers" in the turn before the save turn. The cast turn carries player
/// 1's orders to its casters.
void RunPowerTurns(uint32_t inFirst, uint32_t inLast, bool inSave) {
  size_t theDone = 0;
  {
    std::lock_guard<std::mutex> theGuard(sPowerLock);
    theDone = sPowerChecksums.size();
  }
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == sPowerSaveTurn) {
      // The host is player 1, whose orders came with selection 1: a
      // request under another selection would not run.
      NEMessage* const theSave = KDSendAsHost(new KDMLoadOrSaveGame(UWideString("powers"), 0, false, true, 0, false));
      if (auto* const theMessage = dynamic_cast<KDMessage*>(theSave); theMessage != nullptr) theMessage->mSelectionNumber = 1;
      theMessages.push_back(theSave);
    }
    if (t == kPowerPlaceTurn) theMessages.push_back(new KDPlacePowersMessage);
    if (t == kPowerFallTurn) theMessages.push_back(new KDFallMessage);
    if (t == kPowerCastTurn) {
      for (NEMessage* theMessage : CastTurnMessages(*sPowerRecord)) theMessages.push_back(theMessage);
    }
    if (t > kPowerCastTurn) theMessages.push_back(new KDObservePowersMessage(t, inSave && t == sPowerSaveTurn));
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kPowerTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  KDRunQueuedTurns([theDone, inFirst, inLast] {
    std::lock_guard<std::mutex> theGuard(sPowerLock);
    return sPowerChecksums.size() >= theDone + inLast - inFirst;
  });
}

void RunRecordedPowerTurns(uint32_t inFirst, uint32_t inLast, bool inSave, KDPowerGameRecord& ioRecord) {
  sPowerRecord = &ioRecord;
  gCommunications->mChecksumWatch = &RecordPowerChecksum;
  if (inFirst < kPowerFallTurn && inLast > kPowerFallTurn) {
    // Set up until the units stand, then read who they are and who sends
    // player 1's orders.
    RunPowerTurns(inFirst, kPowerFallTurn, inSave);
    {
      TSReadLockGuard theGuard(*gWorld.GetLock());
      ioRecord.mCasters = KDUnitIDsOf(1, kPowerCasterClass);
      ioRecord.mSoldiers = KDUnitIDsOf(2, kPowerSoldierClass);
      if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) ioRecord.mOwner = thePlayer->mCommID;
    }
    inFirst = kPowerFallTurn;
  }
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
  theRecord.mLeastMana.assign(std::size(kCasterOrders), 300);
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(41, theOptions);
  if (!theRecord.mStarted) return theRecord;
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
    // Each caster cast the power it was ordered to, and paid its mana.
    EXPECT_EQ(theGame.mRanByCaster,
              (std::set<int32_t>{kPowerRaise, kPowerWarp, kPowerTeleport, kPowerConversion, kPowerFrenzy, kPowerOil}));
    EXPECT_EQ(theGame.mLeastMana, (std::vector<int32_t>{300 - 30, 300 - 50, 300 - 60, 300 - 50, 300 - 60, 300 - 40}));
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

