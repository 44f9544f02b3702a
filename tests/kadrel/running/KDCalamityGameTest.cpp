// End to end through the program's own paths: the calamity table of the
// sample data is loaded at start-up with test kinds standing for the game's
// own (a plague on the real plague functor, a power at a place and one over
// the whole map); a new game places a crowd of player 2's soldiers, and a
// scenario-like message casts the three powers through the calamity
// manager. The tick advances them, the plague spreads through the crowd,
// and a second game gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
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
#include "tests/kadrel/calamities/KDTestCalamityKinds.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kCalamityTurns = 300;
constexpr uint8_t kCalamityTickRate = 40;
constexpr uint32_t kCrowdTurn = 2;
constexpr uint32_t kPowersTurn = 4;
constexpr int32_t kCrowdClass = 1905;
constexpr int32_t kPlague = 7;
constexpr int32_t kLeprosy = 8;
constexpr int32_t kWholeMap = 6;

/// The sample table's kinds 7, 8 and 28 are the test kinds in this program.
const bool sKindsRegistered = [] {
  KDRegisterCalamityKind(7, [] { return std::unique_ptr<KDCalamityClass>(new KDTestPlagueKind()); });
  KDRegisterCalamityKind(8, [] { return std::unique_ptr<KDCalamityClass>(new KDTestLocationKind()); });
  KDRegisterCalamityKind(28, [] { return std::unique_ptr<KDCalamityClass>(new KDTestGlobalKind()); });
  return true;
}();

struct KDCalamityGameRecord {
  bool mStarted = false;
  bool mClassesLoaded = false;
  std::vector<uint32_t> mChecksums;
  int32_t mCasts = 0;           ///< casts the manager accepted
  int32_t mMostInfected = 0;    ///< units the plague's helper ever infected
  int32_t mHurt = 0;            ///< soldiers of player 2 below full health at the end
};

std::mutex sCalamityLock;
std::vector<uint32_t> sCalamityChecksums;
KDCalamityGameRecord* sCalamityRecord = nullptr;

/// A crowd of player 2's soldiers and one of player 1's.
class KDPlaceCrowdMessage : public NEMessage {
 public:
  KDPlaceCrowdMessage() : NEMessage(221, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kCrowdClass);
    KDPlayer* const theCrowd = gWorld.GetKDPlayer(2);
    KDPlayer* const theCaster = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || theCrowd == nullptr || theCaster == nullptr) return;
    for (int32_t i = 0; i < 24; ++i) {
      const float theX = static_cast<float>(30 + i % 6);
      const float theY = static_cast<float>(30 + i / 6);
      if (KDUnit* theUnit = theClass->CreateUnitAt(theCrowd, UMVector3{theX, theY, 0.0f}, 0.0f)) theUnit->Dereference();
    }
    if (KDUnit* theUnit = theClass->CreateUnitAt(theCaster, UMVector3{10.0f, 10.0f, 0.0f}, 0.0f)) theUnit->Dereference();
  }
};

/// Casts the three powers as a scenario does: without a caster, for player 1.
class KDCastMessage : public NEMessage {
 public:
  KDCastMessage() : NEMessage(222, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDCalamityManager& theManager = KDCalamityManager::Instance();
    sCalamityRecord->mClassesLoaded = theManager.GetCalamityClass(kPlague) != nullptr &&
                              theManager.GetCalamityClass(kLeprosy) != nullptr &&
                              theManager.GetCalamityClass(kWholeMap) != nullptr;
    const KDPlayer* const theCrowd = gWorld.GetKDPlayer(2);
    const RTSUnit* const theFirst = theCrowd != nullptr ? theCrowd->GetFirstUnit() : nullptr;
    if (theFirst == nullptr) return;
    sCalamityRecord->mCasts += theManager.CastUnitCalamity(kPlague, -1, static_cast<int32_t>(theFirst->mUnitID), 1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastLocationCalamity(kLeprosy, -1, GE3DPoint{32.0f, 32.0f, 0.0f}, 1, -1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastGlobalCalamity(kWholeMap, -1, 1) ? 1 : 0;
  }
};

void RunCalamityTurns() {
  for (uint32_t t = 0; t < kCalamityTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kCrowdTurn) theMessages.push_back(new KDPlaceCrowdMessage);
    if (t == kPowersTurn) theMessages.push_back(new KDCastMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kCalamityTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  KDRunQueuedTurns([] {
    std::lock_guard<std::mutex> theGuard(sCalamityLock);
    return sCalamityChecksums.size() >= kCalamityTurns;
  });
}

KDCalamityGameRecord PlayCalamityGame() {
  KDCalamityGameRecord theRecord;
  sCalamityRecord = &theRecord;
  gGameState.mSessionSeed = 31;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  UWideString theError;
  theRecord.mStarted = gGameState.StartGame(theOptions, theError);
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  {
    std::lock_guard<std::mutex> theGuard(sCalamityLock);
    sCalamityChecksums.clear();
  }
  gPhysicsThread->mNetwork.mChecksumResponse = [](uint8_t, uint32_t, uint32_t inSum) {
    std::lock_guard<std::mutex> theGuard(sCalamityLock);
    sCalamityChecksums.push_back(inSum);
  };
  RunCalamityTurns();
  {
    std::lock_guard<std::mutex> theGuard(sCalamityLock);
    theRecord.mChecksums = sCalamityChecksums;
  }
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  const KDContagionManager* const theContagion = gWorld.GetContagionManager();
  for (uint32_t i = 0; theContagion != nullptr && i < theContagion->GetHelperCount(); ++i) {
    theRecord.mMostInfected = std::max(theRecord.mMostInfected, theContagion->GetHelper(i)->mTotalInfected);
  }
  if (const KDPlayer* const theCrowd = gWorld.GetKDPlayer(2); theCrowd != nullptr) {
    for (RTSUnit* theUnit = theCrowd->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const auto* const theSoldier = static_cast<KDUnit*>(theUnit);
      if (theSoldier->mHitPoints < theSoldier->GetMaxHitPoints()) ++theRecord.mHurt;
    }
  }
  theLock->ReadUnlock();
  gPhysicsThread->mNetwork.mChecksumResponse = nullptr;
  sCalamityRecord = nullptr;
  return theRecord;
}

class KDCalamityGameTest : public KDEntryGameTest {
 protected:
  KDCalamityGameTest() : KDEntryGameTest("kdcalamitygame") {}
};

TEST_F(KDCalamityGameTest, APlagueSpreadsThroughACrowdTwiceAlike) {
  ASSERT_TRUE(sKindsRegistered);
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDCalamityGameRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayCalamityGame());
    theGames.push_back(PlayCalamityGame());
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCalamityGameRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_TRUE(theGame.mClassesLoaded);
    EXPECT_EQ(theGame.mCasts, 3);
    ASSERT_EQ(theGame.mChecksums.size(), kCalamityTurns);
    // The plague passed from its first victim to others of the crowd.
    EXPECT_GT(theGame.mMostInfected, 1);
    EXPECT_GT(theGame.mHurt, 1);
  }
  EXPECT_EQ(theGames[0].mMostInfected, theGames[1].mMostInfected);
  for (uint32_t t = 0; t < kCalamityTurns; ++t) {
    ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
}

}  // namespace
