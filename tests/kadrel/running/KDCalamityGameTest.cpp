// End to end through the program's own paths: the calamity table of the
// sample data is loaded at start-up with the game's own kinds (a plague,
// leprosy at a place and a player effect over the whole map); a new game
// places a crowd of player 2's soldiers, four casters of player 1's and a
// few of nature's trees; a scenario-like message casts three powers without
// a caster and seven by the casters (fire, an artillery barrage, a drifting cloud, an aura, a sprint,
// an embargo and a growing forest) through the calamity manager. The tick
// advances them: the plague spreads through the crowd, the barrage's volley
// follows, the aura and the embargo take hold, the forest is planted and
// its trees start to grow, and a second game gives the same checksum at
// every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/calamities/KDCCPlayerEffect.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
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
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kCalamityTurns = 300;
constexpr uint8_t kCalamityTickRate = 40;
constexpr uint32_t kCrowdTurn = 2;
constexpr uint32_t kPowersTurn = 4;
constexpr int32_t kCrowdClass = 1905;
constexpr int32_t kWoodClass = 60;
constexpr int32_t kPlague = 7;
constexpr int32_t kLeprosy = 8;
constexpr int32_t kWholeMap = 6;
constexpr int32_t kFire = 10;
constexpr int32_t kBarrage = 33;
constexpr int32_t kVolley = 79;
constexpr int32_t kCloud = 56;
constexpr int32_t kSprint = 65;
constexpr int32_t kEmbargo = 66;
constexpr int32_t kAura = 75;
constexpr int32_t kForest = 2;
constexpr uint32_t kPowerCount = 10;
/// The first turn of a loaded game: the host saves after the tick of the
/// turn before.
constexpr uint32_t kForestSaveTurn = 150;
/// The barrage's preparation (3 s at 25 ms a tick) ends in the tick of turn
/// 123, which queues its volley for the next tick; the save follows it.
constexpr uint32_t kBarrageSaveTurn = 124;

struct KDCalamityGameRecord {
  bool mStarted = false;
  bool mClassesLoaded = false;
  std::vector<uint32_t> mChecksums;
  int32_t mCasts = 0;           ///< casts the manager accepted
  bool mVolleyRan = false;      ///< the barrage's volley became active
  bool mEmbargoed = false;      ///< the crowd's player was under an embargo
  bool mAuraMade = false;       ///< the hero's aura zone was made
  int32_t mMostInfected = 0;    ///< units the plague's helper ever infected
  int32_t mHurt = 0;            ///< soldiers of player 2 below full health at the end
  int32_t mMostPlanted = 0;     ///< nature's trees seen young at once
  bool mTreeGrowing = false;    ///< a planted tree was seen growing its wood
  std::vector<int32_t> mTreeClasses;   ///< classes of nature's trees at the end, in order, once each
  std::vector<int32_t> mActiveAtSave;  ///< calamity types running when saved or loaded
  std::vector<int32_t> mPendingAtSave; ///< calamity types queued for the next tick then
  std::vector<float> mCloudAtSave;     ///< the cloud's point (x, y) then; empty without one
  std::string mContagionDump;          ///< the contagion's out-of-sync dump at the end
  std::string mLoadReport;
  std::string mSavedAgainDifference;
};

KDTurnChecksums sCalamityChecksums;
KDCalamityGameRecord* sCalamityRecord = nullptr;

/// A crowd of player 2's soldiers, player 1's casters and nature's woods.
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
    // Nature's woods: the kind of tree a new forest grows.
    if (KDUnitClass* const theTree = KDGetUnitClass(kWoodClass); theTree != nullptr && gWorld.GetKDPlayer(0) != nullptr) {
      for (int32_t i = 0; i < 4; ++i) {
        const UMVector3 thePoint{40.0f + static_cast<float>(i), 12.0f, 0.0f};
        if (KDUnit* theUnit = theTree->CreateUnitAt(gWorld.GetKDPlayer(0), thePoint, 0.0f)) theUnit->Dereference();
      }
    }
    // Player 1's casters: a priest, an artillery piece, a sorcerer and a
    // hero, all of the same class here.
    for (int32_t i = 0; i < 4; ++i) {
      const float theX = 10.0f + static_cast<float>(2 * i);
      if (KDUnit* theUnit = theClass->CreateUnitAt(theCaster, UMVector3{theX, 10.0f, 0.0f}, 0.0f)) theUnit->Dereference();
    }
  }
};

/// Player 1's units in list order: the casters.
std::vector<int32_t> CasterIDs() {
  std::vector<int32_t> theIDs;
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  for (RTSUnit* theUnit = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; theUnit != nullptr;
       theUnit = theUnit->mNextPlayerUnit) {
    if (static_cast<KDUnit*>(theUnit)->mComplexUnit != nullptr) theIDs.push_back(static_cast<int32_t>(theUnit->mUnitID));
  }
  return theIDs;
}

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
    // The casters' powers: fire set to a soldier of the crowd, an
    // artillery barrage, a drifting poison cloud, a hero's aura, a sprint
    // and an embargo on the crowd's player.
    const std::vector<int32_t> theCasters = CasterIDs();
    if (theCasters.size() < 4) return;
    const RTSUnit* const theSecond = theFirst->mNextPlayerUnit;
    if (theSecond != nullptr) {
      sCalamityRecord->mCasts +=
          theManager.CastUnitCalamity(kFire, theCasters[0], static_cast<int32_t>(theSecond->mUnitID), 1) ? 1 : 0;
    }
    sCalamityRecord->mCasts += theManager.CastLocationCalamity(kBarrage, theCasters[1], GE3DPoint{33.0f, 31.0f, 0.0f}, 1, -1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastLocationCalamity(kCloud, theCasters[2], GE3DPoint{30.0f, 33.0f, 0.0f}, 1, -1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastGlobalCalamity(kAura, theCasters[3], 1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastLocationCalamity(kSprint, theCasters[3], GE3DPoint{16.0f, 10.0f, 0.0f}, 1, -1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastGlobalCalamity(kEmbargo, theCasters[0], 1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastLocationCalamity(kForest, theCasters[2], GE3DPoint{20.0f, 16.0f, 0.0f}, 1, -1) ? 1 : 0;
  }
};

/// A sorcerer grows a forest, a priest sets fire to a soldier and a second
/// sorcerer sends a poison cloud over the crowd (its unit, a soldier here,
/// dies in the crowd before the save: the cloud goes on without it).
class KDCastForestMessage : public NEMessage {
 public:
  KDCastForestMessage() : NEMessage(224, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDCalamityManager& theManager = KDCalamityManager::Instance();
    const std::vector<int32_t> theCasters = CasterIDs();
    const KDPlayer* const theCrowd = gWorld.GetKDPlayer(2);
    const RTSUnit* const theFirst = theCrowd != nullptr ? theCrowd->GetFirstUnit() : nullptr;
    if (theCasters.size() < 4 || theFirst == nullptr) return;
    sCalamityRecord->mCasts += theManager.CastLocationCalamity(kForest, theCasters[2], GE3DPoint{20.0f, 16.0f, 0.0f}, 1, -1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastUnitCalamity(kFire, theCasters[0], static_cast<int32_t>(theFirst->mUnitID), 1) ? 1 : 0;
    sCalamityRecord->mCasts += theManager.CastLocationCalamity(kCloud, theCasters[1], GE3DPoint{30.0f, 33.0f, 0.0f}, 1, -1) ? 1 : 0;
  }
};

/// A sorcerer of player 1's grows a forest on a map where nature has no
/// trees of its own.
class KDBareForestMessage : public NEMessage {
 public:
  KDBareForestMessage() : NEMessage(226, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kCrowdClass);
    KDPlayer* const theCaster = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || theCaster == nullptr) return;
    KDUnit* const theSorcerer = theClass->CreateUnitAt(theCaster, UMVector3{14.0f, 10.0f, 0.0f}, 0.0f);
    if (theSorcerer == nullptr) return;
    const auto theID = static_cast<int32_t>(theSorcerer->mUnitID);
    theSorcerer->Dereference();
    sCalamityRecord->mCasts +=
        KDCalamityManager::Instance().CastLocationCalamity(kForest, theID, GE3DPoint{20.0f, 16.0f, 0.0f}, 1, -1) ? 1 : 0;
  }
};

/// The point (x, y) of the running cloud; empty without one.
std::vector<float> CloudPoint() {
  for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
    if (theCalamity->GetType() == kCloud) return {theCalamity->mTargetLocation.x, theCalamity->mTargetLocation.y};
  }
  return {};
}

/// The calamity types running, in order.
void NoteActiveCalamities(KDCalamityGameRecord& ioRecord) {
  const KDCalamityManager& theManager = KDCalamityManager::Instance();
  ioRecord.mActiveAtSave.clear();
  for (const auto& theCalamity : theManager.GetActiveCalamities()) ioRecord.mActiveAtSave.push_back(theCalamity->GetType());
  ioRecord.mCloudAtSave = CloudPoint();
  std::sort(ioRecord.mActiveAtSave.begin(), ioRecord.mActiveAtSave.end());
  ioRecord.mPendingAtSave.clear();
  for (const auto& theCalamity : theManager.GetPendingCalamities()) ioRecord.mPendingAtSave.push_back(theCalamity->GetType());
}

/// Notes the calamities as the save found them: run in the turn after the
/// save, before its tick.
class KDNoteSavedCalamitiesMessage : public NEMessage {
 public:
  KDNoteSavedCalamitiesMessage() : NEMessage(225, kNEAddressAll, 1, 0) {}
  void Execute() override { NoteActiveCalamities(*sCalamityRecord); }
};

/// An artillery piece lays a barrage on the crowd.
class KDCastBarrageMessage : public NEMessage {
 public:
  KDCastBarrageMessage() : NEMessage(226, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const std::vector<int32_t> theCasters = CasterIDs();
    if (theCasters.size() < 4) return;
    sCalamityRecord->mCasts +=
        KDCalamityManager::Instance().CastLocationCalamity(kBarrage, theCasters[1], GE3DPoint{33.0f, 31.0f, 0.0f}, 1, -1) ? 1 : 0;
  }
};

/// The contagion's out-of-sync dump text.
std::string ContagionDump() {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDContagionManager* const theContagion = gWorld.GetContagionManager();
  FSMemoryFile theFile;
  if (theContagion == nullptr || theContagion->DumpOutOfSynchInfo(theFile) != keseOK) return "no dump";
  return std::string(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
}

/// Notes what the running powers do, each turn after the cast.
class KDObserveMessage : public NEMessage {
 public:
  KDObserveMessage() : NEMessage(223, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      if (theCalamity->GetType() == kVolley) sCalamityRecord->mVolleyRan = true;
      if (theCalamity->GetType() == kAura && theCalamity->mLinkedObject != nullptr) sCalamityRecord->mAuraMade = true;
    }
    if (const KDPlayer* const theCrowd = gWorld.GetKDPlayer(2); theCrowd != nullptr && KDGetPlayerEmbargoCount(*theCrowd) > 0) {
      sCalamityRecord->mEmbargoed = true;
    }
    int32_t theYoung = 0;
    const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    for (RTSUnit* theUnit = theNature != nullptr ? theNature->GetFirstUnit() : nullptr; theUnit != nullptr;
         theUnit = theUnit->mNextPlayerUnit) {
      const auto* const theTree = static_cast<KDUnit*>(theUnit);
      if (theTree->mGrowthState != 0) ++theYoung;
      if (theTree->mGrowthState == 2 && theTree->mResourceAmount > 1) sCalamityRecord->mTreeGrowing = true;
    }
    sCalamityRecord->mMostPlanted = std::max(sCalamityRecord->mMostPlanted, theYoung);
  }
};

void RunCalamityTurns() {
  KDQueueTurns(0, kCalamityTurns, kCalamityTickRate, [](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kCrowdTurn) theMessages.push_back(new KDPlaceCrowdMessage);
    if (t == kPowersTurn) theMessages.push_back(new KDCastMessage);
    if (t > kPowersTurn) theMessages.push_back(new KDObserveMessage);
    return theMessages;
  });
  sCalamityChecksums.RunUntil(kCalamityTurns);
}

KDCalamityGameRecord PlayCalamityGame() {
  KDCalamityGameRecord theRecord;
  sCalamityRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sCalamityChecksums.Listen();
  RunCalamityTurns();
  theRecord.mChecksums = sCalamityChecksums.Sums();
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
  sCalamityChecksums.Stop();
  sCalamityRecord = nullptr;
  return theRecord;
}

/// A game saved once and loaded again: its casts, its save's name and the
/// first turn of the loaded game.
struct KDSavedPowersGame {
  std::function<NEMessage*()> mCast;
  std::string mName;
  uint32_t mResumeTurn;
};

/// Turns [inFirst, inLast) of the game; with inSave the host saves it in the
/// turn before the resume turn, after that turn's tick.
void RunSavedGameTurns(const KDSavedPowersGame& inGame, uint32_t inFirst, uint32_t inLast, bool inSave) {
  KDQueueTurns(inFirst, inLast, kCalamityTickRate, [&](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == inGame.mResumeTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString(inGame.mName), 0, false, true, 0, false)));
    }
    if (inSave && t == inGame.mResumeTurn) theMessages.push_back(new KDNoteSavedCalamitiesMessage);
    if (t == kCrowdTurn) theMessages.push_back(new KDPlaceCrowdMessage);
    if (t == kPowersTurn) theMessages.push_back(inGame.mCast());
    if (t > kPowersTurn) theMessages.push_back(new KDObserveMessage);
    return theMessages;
  });
  sCalamityChecksums.RunUntil(inLast - inFirst);
}

/// The checksums without the session's share, which a save changes.
KDCalamityGameRecord PlaySavingGame(const KDSavedPowersGame& inGame) {
  KDCalamityGameRecord theRecord;
  sCalamityRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sCalamityChecksums.Listen(true);
  RunSavedGameTurns(inGame, 0, kCalamityTurns, true);
  theRecord.mChecksums = sCalamityChecksums.Sums();
  sCalamityChecksums.Stop();
  theRecord.mContagionDump = ContagionDump();
  sCalamityRecord = nullptr;
  return theRecord;
}

KDCalamityGameRecord LoadSavedGame(const KDSavedPowersGame& inGame) {
  KDCalamityGameRecord theRecord;
  sCalamityRecord = &theRecord;
  theRecord.mStarted = KDLoadSavedGame(inGame.mName, &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    NoteActiveCalamities(theRecord);
  }
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare(inGame.mName);
  sCalamityChecksums.Listen(true);
  RunSavedGameTurns(inGame, inGame.mResumeTurn, kCalamityTurns, false);
  theRecord.mChecksums = sCalamityChecksums.Sums();
  sCalamityChecksums.Stop();
  theRecord.mContagionDump = ContagionDump();
  sCalamityRecord = nullptr;
  return theRecord;
}

/// The loaded game matches the saved one: its load, the calamities it
/// found, every later turn's checksum and the contagion at the end.
void ExpectPlaysOnAlike(const KDSavedPowersGame& inGame, const std::vector<KDCalamityGameRecord>& inGames) {
  ASSERT_EQ(inGames.size(), 2u);
  const KDCalamityGameRecord& theSaving = inGames[0];
  const KDCalamityGameRecord& theLoaded = inGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  EXPECT_EQ(theLoaded.mActiveAtSave, theSaving.mActiveAtSave);
  EXPECT_EQ(theLoaded.mPendingAtSave, theSaving.mPendingAtSave);
  ASSERT_EQ(theSaving.mChecksums.size(), kCalamityTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kCalamityTurns - inGame.mResumeTurn);
  for (uint32_t t = 0; t < kCalamityTurns - inGame.mResumeTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[inGame.mResumeTurn + t]) << "turn " << inGame.mResumeTurn + t;
  }
  EXPECT_EQ(theLoaded.mContagionDump, theSaving.mContagionDump);
}

class KDCalamityGameTest : public KDEntryGameTest {
 protected:
  KDCalamityGameTest() : KDEntryGameTest("kdcalamitygame") {}
};

TEST_F(KDCalamityGameTest, ThePowersPlayOutInACrowdTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCalamityGameRecord> theGames = PlayTwiceInProgram<KDCalamityGameRecord>(&PlayCalamityGame);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCalamityGameRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_TRUE(theGame.mClassesLoaded);
    EXPECT_EQ(theGame.mCasts, static_cast<int32_t>(kPowerCount));
    EXPECT_TRUE(theGame.mVolleyRan);
    EXPECT_TRUE(theGame.mEmbargoed);
    EXPECT_TRUE(theGame.mAuraMade);
    EXPECT_GE(theGame.mMostPlanted, 20) << "the sample forest plants 20 to 30 trees";
    EXPECT_TRUE(theGame.mTreeGrowing);
    ASSERT_EQ(theGame.mChecksums.size(), kCalamityTurns);
    // The plague passed from its first victim to others of the crowd.
    EXPECT_GT(theGame.mMostInfected, 1);
    EXPECT_GT(theGame.mHurt, 1);
  }
  EXPECT_EQ(theGames[0].mMostInfected, theGames[1].mMostInfected);
  EXPECT_EQ(theGames[0].mMostPlanted, theGames[1].mMostPlanted);
  for (uint32_t t = 0; t < kCalamityTurns; ++t) {
    ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
}

TEST_F(KDCalamityGameTest, AGameSavedWhileTheForestGrowsTheFireBurnsAndTheCloudDriftsPlaysOnAlikeOnceLoaded) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const KDSavedPowersGame theGame{[] { return new KDCastForestMessage; }, "forest", kForestSaveTurn};
  const std::vector<KDCalamityGameRecord> theGames = PlaySavedAndLoadedInProgram<KDCalamityGameRecord>(
      [&theGame] { return PlaySavingGame(theGame); }, [&theGame] { return LoadSavedGame(theGame); });
  ExpectPlaysOnAlike(theGame, theGames);
  ASSERT_FALSE(theGames.empty());
  EXPECT_EQ(theGames[0].mActiveAtSave, (std::vector<int32_t>{kForest, kFire, kCloud}));
  EXPECT_GE(theGames[0].mMostPlanted, 20);
  EXPECT_NE(theGames[0].mContagionDump.find("Helper"), std::string::npos) << theGames[0].mContagionDump;
}

/// A sorcerer sends a poison cloud over open ground, away from the crowd,
/// and falls a few turns later: it is taken out of the world while its
/// cloud drifts on.
class KDCastOrphanCloudMessage : public NEMessage {
 public:
  KDCastOrphanCloudMessage() : NEMessage(229, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const std::vector<int32_t> theCasters = CasterIDs();
    if (theCasters.size() < 4) return;
    sCalamityRecord->mCasts +=
        KDCalamityManager::Instance().CastLocationCalamity(kCloud, theCasters[1], GE3DPoint{14.0f, 20.0f, 0.0f}, 1, -1) ? 1 : 0;
  }
};

constexpr uint32_t kCasterFallsTurn = 20;

class KDCloudCasterFallsMessage : public NEMessage {
 public:
  KDCloudCasterFallsMessage() : NEMessage(230, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const std::vector<int32_t> theCasters = CasterIDs();
    if (theCasters.size() < 4) return;
    if (auto* const theCaster = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theCasters[1])))) {
      theCaster->Kill(false, true, false, true, nullptr);
    }
  }
};

/// The cloud's unit as the game holds it: its id, and whether a living
/// unit of that id stands in the world.
struct KDCloudUnit {
  int32_t mID = -1;
  bool mInWorld = false;
};

KDCloudUnit FindCloudUnit(int32_t inID) {
  KDCloudUnit theCloud;
  for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
    if (theCalamity->GetType() == kCloud) theCloud.mID = theCalamity->mTargetUnitID;
  }
  if (theCloud.mID < 0) theCloud.mID = inID;
  if (theCloud.mID >= 0) {
    const auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theCloud.mID)));
    theCloud.mInWorld = theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->mIsValid && theUnit->mQueuedForDelete == 0;
  }
  return theCloud;
}

// A cloud whose caster has left the world is dropped by a load, as its
// caster cannot be found; its drifting unit goes with it instead of
// standing in the loaded world for good.
TEST_F(KDCalamityGameTest, ACloudDroppedByALoadTakesItsUnitOutOfTheWorld) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  constexpr uint32_t kSaveTurn = 60;
  KDCloudUnit theSaved;
  KDCloudUnit theLoaded;
  const std::vector<KDCalamityGameRecord> theGames = PlaySavedAndLoadedInProgram<KDCalamityGameRecord>(
      [&theSaved] {
        KDCalamityGameRecord theRecord;
        sCalamityRecord = &theRecord;
        KDGameOptions theOptions = KDNewGameOptions(2);
        theOptions.mMapSize = 1;
        theRecord.mStarted = KDStartSeededGame(31, theOptions);
        if (!theRecord.mStarted) return theRecord;
        sCalamityChecksums.Listen(true);
        KDQueueTurns(0, kSaveTurn + 1, kCalamityTickRate, [](uint32_t t) {
          std::vector<NEMessage*> theMessages;
          if (t + 1 == kSaveTurn) {
            theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("orphan"), 0, false, true, 0, false)));
          }
          if (t == kSaveTurn) theMessages.push_back(new KDNoteSavedCalamitiesMessage);
          if (t == kCrowdTurn) theMessages.push_back(new KDPlaceCrowdMessage);
          if (t == kPowersTurn) theMessages.push_back(new KDCastOrphanCloudMessage);
          if (t == kCasterFallsTurn) theMessages.push_back(new KDCloudCasterFallsMessage);
          return theMessages;
        });
        sCalamityChecksums.RunUntil(kSaveTurn + 1);
        sCalamityChecksums.Stop();
        TSReadLockGuard theGuard(*gWorld.GetLock());
        theSaved = FindCloudUnit(-1);
        sCalamityRecord = nullptr;
        return theRecord;
      },
      [&theSaved, &theLoaded] {
        KDCalamityGameRecord theRecord;
        sCalamityRecord = &theRecord;
        theRecord.mStarted = KDLoadSavedGame("orphan", &theRecord.mLoadReport);
        if (!theRecord.mStarted) return theRecord;
        {
          TSReadLockGuard theGuard(*gWorld.GetLock());
          NoteActiveCalamities(theRecord);
          theLoaded = FindCloudUnit(theSaved.mID);
        }
        // The loaded game plays on without the cloud.
        sCalamityChecksums.Listen(true);
        KDQueueTurns(kSaveTurn, kSaveTurn + 40, kCalamityTickRate, [](uint32_t) { return std::vector<NEMessage*>{}; });
        sCalamityChecksums.RunUntil(40);
        theRecord.mChecksums = sCalamityChecksums.Sums();
        sCalamityChecksums.Stop();
        sCalamityRecord = nullptr;
        return theRecord;
      });
  ASSERT_EQ(theGames.size(), 2u);
  ASSERT_TRUE(theGames[0].mStarted);
  ASSERT_TRUE(theGames[1].mStarted) << theGames[1].mLoadReport;
  EXPECT_EQ(theGames[0].mCasts, 1);
  // The saved game held the cloud, drifting on its unit, without its caster.
  EXPECT_EQ(theGames[0].mActiveAtSave, std::vector<int32_t>{kCloud});
  ASSERT_GE(theSaved.mID, 0);
  EXPECT_TRUE(theSaved.mInWorld);
  EXPECT_EQ(theGames[1].mActiveAtSave, std::vector<int32_t>{});
  EXPECT_FALSE(theLoaded.mInWorld) << "the dropped cloud's unit " << theSaved.mID << " stands in the loaded world";
  EXPECT_EQ(theGames[1].mChecksums.size(), 40u);
}

/// Save points around the barrage: while the piece prepares, on the tick
/// it queues its volley, and a few turns after the volley was fired.
class KDBarrageSaveGameTest : public KDCalamityGameTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(KDBarrageSaveGameTest, AGameSavedAroundTheBarragePlaysOnAlikeOnceLoaded) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const KDSavedPowersGame theGame{[] { return new KDCastBarrageMessage; }, "barrage", GetParam()};
  const std::vector<KDCalamityGameRecord> theGames = PlaySavedAndLoadedInProgram<KDCalamityGameRecord>(
      [&theGame] { return PlaySavingGame(theGame); }, [&theGame] { return LoadSavedGame(theGame); });
  ExpectPlaysOnAlike(theGame, theGames);
  ASSERT_EQ(theGames.size(), 2u);
  if (GetParam() == kBarrageSaveTurn) {
    // Saved between the barrage's end and its volley's start.
    EXPECT_EQ(theGames[0].mActiveAtSave, std::vector<int32_t>{});
    EXPECT_EQ(theGames[0].mPendingAtSave, std::vector<int32_t>{kVolley});
  }
  EXPECT_TRUE(theGames[1].mVolleyRan);
}

INSTANTIATE_TEST_SUITE_P(SavePoints, KDBarrageSaveGameTest, ::testing::Values(100u, kBarrageSaveTurn, 128u));

/// Nature's tree classes, in order, once each.
std::vector<int32_t> NatureTreeClasses() {
  std::vector<int32_t> theClasses;
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  for (RTSUnit* theUnit = theNature != nullptr ? theNature->GetFirstUnit() : nullptr; theUnit != nullptr;
       theUnit = theUnit->mNextPlayerUnit) {
    const KDUnitClass* const theClass = static_cast<KDUnit*>(theUnit)->mUnitClass;
    if (theClass == nullptr || theClass->mIsResourceType3 == 0) continue;
    if (std::find(theClasses.begin(), theClasses.end(), theClass->mClassID) == theClasses.end()) {
      theClasses.push_back(theClass->mClassID);
    }
  }
  std::sort(theClasses.begin(), theClasses.end());
  return theClasses;
}

constexpr uint32_t kBareForestTurns = 60;

KDCalamityGameRecord PlayBareForestGame() {
  KDCalamityGameRecord theRecord;
  sCalamityRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sCalamityChecksums.Listen();
  KDQueueTurns(0, kBareForestTurns, kCalamityTickRate, [](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kPowersTurn) theMessages.push_back(new KDBareForestMessage);
    if (t > kPowersTurn) theMessages.push_back(new KDObserveMessage);
    return theMessages;
  });
  sCalamityChecksums.RunUntil(kBareForestTurns);
  theRecord.mChecksums = sCalamityChecksums.Sums();
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRecord.mTreeClasses = NatureTreeClasses();
  }
  sCalamityChecksums.Stop();
  sCalamityRecord = nullptr;
  return theRecord;
}

TEST_F(KDCalamityGameTest, AForestOnAMapWithoutTreesGrowsTheSampleBirchesAndWillows) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCalamityGameRecord> theGames = PlayTwiceInProgram<KDCalamityGameRecord>(&PlayBareForestGame);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCalamityGameRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_EQ(theGame.mCasts, 1);
    EXPECT_GE(theGame.mMostPlanted, 20) << "the sample forest plants 20 to 30 trees";
    EXPECT_EQ(theGame.mTreeClasses, (std::vector<int32_t>{1408, 1409}));
  }
  EXPECT_EQ(theGames[0].mChecksums, theGames[1].mChecksums);
}

// ---- A dropped bomb

constexpr int32_t kBomb = 100;
constexpr int32_t kBombClass = 1969;
constexpr uint32_t kBombTurns = 80;
const GE3DPoint kBombPoint{32.0f, 31.0f, 0.0f};
constexpr float kBombRadius = 3.0f;  ///< the sample power's

struct KDBombRecord {
  bool mStarted = false;
  bool mCast = false;
  std::vector<uint32_t> mChecksums;
  bool mBombMade = false;        ///< the power's bomb was a unit of the sample bomb class
  int32_t mStrikeTurn = -1;      ///< the first turn the bomb was seen without hit points
  int32_t mFirstDeathTurn = -1;  ///< the first turn a soldier of the crowd was seen dead
  int32_t mKilled = 0;           ///< soldiers of the crowd dead at the end
  float mFarthestKilled = 0.0f;  ///< the farthest of them from the point, tiles
};

KDBombRecord* sBombRecord = nullptr;

class KDDropBombMessage : public NEMessage {
 public:
  KDDropBombMessage() : NEMessage(227, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const std::vector<int32_t> theCasters = CasterIDs();
    if (theCasters.empty()) return;
    sBombRecord->mCast = KDCalamityManager::Instance().CastLocationCalamity(kBomb, theCasters[0], kBombPoint, 1, -1);
  }
};

/// The crowd's dead and their farthest distance from the bomb's point.
int32_t CountBombKilled(float& outFarthest) {
  int32_t theKilled = 0;
  outFarthest = 0.0f;
  const KDPlayer* const theCrowd = gWorld.GetKDPlayer(2);
  for (RTSUnit* theUnit = theCrowd != nullptr ? theCrowd->GetFirstUnit() : nullptr; theUnit != nullptr;
       theUnit = theUnit->mNextPlayerUnit) {
    const auto* const theSoldier = static_cast<KDUnit*>(theUnit);
    if (theSoldier->mHitPoints > 0) continue;
    ++theKilled;
    const GE3DPoint thePosition = theSoldier->GetPosition();
    outFarthest = std::max(outFarthest, std::hypot(thePosition.x - kBombPoint.x, thePosition.y - kBombPoint.y));
  }
  return theKilled;
}

class KDWatchBombMessage : public NEMessage {
 public:
  explicit KDWatchBombMessage(uint32_t inTurn) : NEMessage(228, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      const KDUnit* const theBomb = theCalamity->GetType() == kBomb ? theCalamity->mTargetUnit : nullptr;
      if (theBomb == nullptr) continue;
      if (theBomb->mUnitClass != nullptr && theBomb->mUnitClass->mClassID == kBombClass) sBombRecord->mBombMade = true;
      if (theBomb->mHitPoints <= 0 && sBombRecord->mStrikeTurn < 0) sBombRecord->mStrikeTurn = static_cast<int32_t>(mTurn);
    }
    float theFarthest = 0.0f;
    if (CountBombKilled(theFarthest) > 0 && sBombRecord->mFirstDeathTurn < 0) {
      sBombRecord->mFirstDeathTurn = static_cast<int32_t>(mTurn);
    }
  }

 private:
  uint32_t mTurn;
};

KDBombRecord PlayBombGame() {
  KDBombRecord theRecord;
  sBombRecord = &theRecord;
  KDCalamityGameRecord theCrowdRecord;
  sCalamityRecord = &theCrowdRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sCalamityChecksums.Listen();
  KDQueueTurns(0, kBombTurns, kCalamityTickRate, [](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kCrowdTurn) theMessages.push_back(new KDPlaceCrowdMessage);
    if (t == kPowersTurn) theMessages.push_back(new KDDropBombMessage);
    if (t > kPowersTurn) theMessages.push_back(new KDWatchBombMessage(t));
    return theMessages;
  });
  sCalamityChecksums.RunUntil(kBombTurns);
  theRecord.mChecksums = sCalamityChecksums.Sums();
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRecord.mKilled = CountBombKilled(theRecord.mFarthestKilled);
  }
  sCalamityChecksums.Stop();
  sCalamityRecord = nullptr;
  sBombRecord = nullptr;
  return theRecord;
}

TEST_F(KDCalamityGameTest, ADroppedBombFallsAndKillsTheEnemiesAroundItsPointWhenItStrikes) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDBombRecord> theGames = PlayTwiceInProgram<KDBombRecord>(&PlayBombGame);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDBombRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_TRUE(theGame.mCast);
    EXPECT_TRUE(theGame.mBombMade);
    // The bomb needs some turns to fall; nothing dies before it strikes.
    EXPECT_GT(theGame.mStrikeTurn, static_cast<int32_t>(kPowersTurn) + 1);
    EXPECT_GE(theGame.mFirstDeathTurn, theGame.mStrikeTurn);
    EXPECT_GT(theGame.mKilled, 0);
    EXPECT_LT(theGame.mKilled, 24) << "soldiers out of the blast live";
    EXPECT_LE(theGame.mFarthestKilled, kBombRadius + 0.5f);
  }
  EXPECT_EQ(theGames[0].mChecksums, theGames[1].mChecksums);
  EXPECT_EQ(theGames[0].mStrikeTurn, theGames[1].mStrikeTurn);
}

// ---- The area casters ordered by their player

constexpr int32_t kPriestClass = 1946;
constexpr int32_t kDruidClass = 1947;
constexpr int32_t kFieldGunClass = 1948;
constexpr int32_t kPlagueTech = 1023;
constexpr int32_t kFireTech = 1024;
constexpr int32_t kForestTech = 1025;
constexpr int32_t kCloudTech = 1026;
constexpr int32_t kBarrageTech = 1027;
constexpr int32_t kHeroClass = 1962;
constexpr int32_t kAuraTech = 1022;
constexpr uint8_t kOrderedTickRate = 20;  ///< 50 ms of game clock a turn
constexpr uint32_t kOrderedSetupTurns = 6;
constexpr uint32_t kOrderedTurns = 400;  ///< after the set-up: 20 s of game clock
/// The first turn of the loaded game, long after every power has ended.
constexpr uint32_t kOrderedSaveTurn = 300;

/// Each power the casters were ordered to cast, by type: whether it ran
/// with the caster it was ordered to.
struct KDOrderedRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<int32_t> mRanByItsCaster;  ///< power types, in the order first seen
  bool mVolleyRan = false;
  int32_t mMostInfected = 0;
  int32_t mMostPlanted = 0;
  std::vector<int32_t> mManaAtEnd;  ///< priest, druid, field gun
  std::vector<int32_t> mKillsAtEnd; ///< their kill counts, -1 for one that is gone
  std::vector<uint32_t> mCasters;   ///< their ids
  std::string mLoadReport;
  std::string mSavedAgainDifference;
  std::vector<int32_t> mActiveAtSave;  ///< calamity types running when saved or loaded
  std::vector<int32_t> mPendingAtSave; ///< calamity types queued for the next tick then
  std::vector<float> mCloudAtSave;     ///< the cloud's point (x, y) then
  std::vector<float> mCloudAtEnd;      ///< and at the end; empty without a cloud
  std::string mContagionDump;          ///< the contagion's out-of-sync dump at the end
  uint32_t mStronghold = 0;            ///< the camp's stronghold, 0 without one
  int32_t mMapWidth = 0;               ///< the map's width at the start
  bool mStrongholdBurned = false;      ///< the fire took the stronghold
  uint32_t mVolleyQueuedTurn = 0;      ///< the first turn that found the volley queued, 0 never
};

KDOrderedRecord* sOrderedRecord = nullptr;
/// The casters' ids and the power each was ordered to cast.
std::vector<std::pair<uint32_t, int32_t>> sOrderedCasts;

constexpr int32_t kCitizenClass = 1906;
constexpr int32_t kStrongholdClass = 1974;
/// The sample scenario of the whole game: a blank 64 x 64 map, two people's
/// players, nature's woods, player 2's camp and stronghold, player 1's casters.
constexpr const char* kBrakeScenario = "Zwale.scn";

/// Player 2's camp of citizens, player 1's casters some way off and a few of
/// nature's woods, as a scenario would place them; with inStronghold the
/// camp has a finished stronghold beside it, as on the sample scenario.
class KDPlaceAreaCastersMessage : public NEMessage {
 public:
  explicit KDPlaceAreaCastersMessage(bool inStronghold = false)
      : NEMessage(231, kNEAddressAll, 1, 0), mStronghold(inStronghold) {}
  void Execute() override {
    if (mStronghold) KDPlaceFinishedUnit(gWorld.GetKDPlayer(2), kStrongholdClass, 29.0f, 35.0f);
    const auto Place = [](uint32_t inPlayer, int32_t inClass, float inX, float inY) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
      if (KDUnitClass* const theClass = KDGetUnitClass(inClass); theClass != nullptr && thePlayer != nullptr) {
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{inX, inY, 0.0f}, 0.0f)) theUnit->Dereference();
      }
    };
    for (int32_t i = 0; i < 16; ++i) {
      Place(2, kCitizenClass, 30.0f + static_cast<float>(i % 4), 30.0f + static_cast<float>(i / 4));
    }
    Place(1, kPriestClass, 22.0f, 30.0f);
    Place(1, kDruidClass, 22.0f, 24.0f);
    Place(1, kFieldGunClass, 18.0f, 32.0f);
    Place(1, kHeroClass, 20.0f, 28.0f);
    for (int32_t i = 0; i < 4; ++i) Place(0, kWoodClass, 40.0f + static_cast<float>(i), 12.0f);
  }

 private:
  bool mStronghold;
};

/// Notes each turn which ordered power runs with its caster (changes nothing).
class KDObserveOrderedMessage : public NEMessage {
 public:
  explicit KDObserveOrderedMessage(uint32_t inTurn = 0) : NEMessage(232, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    KDOrderedRecord& r = *sOrderedRecord;
    for (const auto& theCalamity : KDCalamityManager::Instance().GetPendingCalamities()) {
      if (theCalamity->GetType() == kVolley && r.mVolleyQueuedTurn == 0) r.mVolleyQueuedTurn = mTurn;
    }
    const auto* const theStronghold = r.mStronghold != 0 ? static_cast<KDUnit*>(gWorld.FindUnit(r.mStronghold)) : nullptr;
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      if (theCalamity->GetType() == kVolley) r.mVolleyRan = true;
      for (const auto& [theCaster, theType] : sOrderedCasts) {
        if (theCalamity->GetType() != theType || theCalamity->mCaster == nullptr || theCalamity->mCaster->mUnitID != theCaster) continue;
        if (std::find(r.mRanByItsCaster.begin(), r.mRanByItsCaster.end(), theType) == r.mRanByItsCaster.end()) {
          r.mRanByItsCaster.push_back(theType);
        }
      }
    }
    const KDContagionManager* const theContagion = gWorld.GetContagionManager();
    for (uint32_t i = 0; theContagion != nullptr && i < theContagion->GetHelperCount(); ++i) {
      const KDContagionHelper* const theHelper = theContagion->GetHelper(i);
      if (theHelper->mCalamity != nullptr && theHelper->mCalamity->GetType() == kPlague) {
        r.mMostInfected = std::max(r.mMostInfected, theHelper->mTotalInfected);
      }
      if (theHelper->mCalamity != nullptr && theHelper->mCalamity->GetType() == kFire && theStronghold != nullptr &&
          theHelper->IsInfected(theStronghold)) {
        r.mStrongholdBurned = true;
      }
    }
    int32_t theYoung = 0;
    const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    for (RTSUnit* theUnit = theNature != nullptr ? theNature->GetFirstUnit() : nullptr; theUnit != nullptr;
         theUnit = theUnit->mNextPlayerUnit) {
      if (static_cast<KDUnit*>(theUnit)->mGrowthState != 0) ++theYoung;
    }
    r.mMostPlanted = std::max(r.mMostPlanted, theYoung);
  }

 private:
  uint32_t mTurn;  ///< the turn after the set-up
};

/// An order of player 1's for its selection group 1.
template <class M>
M* FromPlayerOne(M* inMessage, uint8_t inSource) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = 1;
  return inMessage;
}

/// The first unit of the class that the player owns, by id.
uint32_t FirstOf(const KDPlayer* inPlayer, int32_t inClass) {
  for (RTSUnit* u = inPlayer != nullptr ? inPlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    const KDComplexUnit* const c = static_cast<KDUnit*>(u)->mComplexUnit;
    if (c != nullptr && c->mUnitClass != nullptr && c->mUnitClass->mClassID == inClass) return u->mUnitID;
  }
  return 0;
}



/// A cast order of player 1's: in its turn the caster is selected, in the
/// next it is ordered to cast.
struct KDOrder {
  uint32_t mTurn;
  uint32_t mCaster;
  uint32_t mTarget;
  std::array<float, 3> mPoint;
  int32_t mTech;
};

/// The ordered game once set up: its orders and the sender of player 1's.
struct KDOrderedGame {
  std::vector<KDOrder> mOrders;
  uint8_t mOwner = 0;
};

/// Starts the game and places the casters and the camp; with
/// inWithoutSession the checksums leave out the session's share, which a
/// save changes. With inStronghold the camp has a stronghold, and the
/// priest sets fire to it instead of a citizen; with inOnTheBrake the game
/// opens the sample scenario of a 64 x 64 map, which places the same units
/// and the stronghold.
KDOrderedGame StartOrderedGame(KDOrderedRecord& ioRecord, bool inWithoutSession, bool inStronghold = false,
                               bool inOnTheBrake = false) {
  KDOrderedGame theGame;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  if (inOnTheBrake) {
    theOptions = KDNewGameOptions(1);
    theOptions.mGameKind = kkdgkScenario;
    theOptions.mMapType = UWideString(kBrakeScenario);
  }
  ioRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!ioRecord.mStarted) return theGame;
  sCalamityChecksums.Listen(inWithoutSession);
  KDQueueTurns(0, kOrderedSetupTurns, kOrderedTickRate, [inStronghold, inOnTheBrake](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kCrowdTurn && !inOnTheBrake) theMessages.push_back(new KDPlaceAreaCastersMessage(inStronghold));
    return theMessages;
  });
  sCalamityChecksums.RunUntil(kOrderedSetupTurns);
  uint32_t thePriest = 0, theDruid = 0, theGun = 0, theHero = 0, theFirst = 0, theSecond = 0;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    thePriest = FirstOf(thePlayer, kPriestClass);
    theDruid = FirstOf(thePlayer, kDruidClass);
    theGun = FirstOf(thePlayer, kFieldGunClass);
    theHero = FirstOf(thePlayer, kHeroClass);
    if (thePlayer != nullptr) theGame.mOwner = thePlayer->mCommID;
    const KDPlayer* const theCrowd = gWorld.GetKDPlayer(2);
    const RTSUnit* const theUnit = theCrowd != nullptr ? theCrowd->GetFirstUnit() : nullptr;
    theFirst = theUnit != nullptr ? theUnit->mUnitID : 0;
    theSecond = theUnit != nullptr && theUnit->mNextPlayerUnit != nullptr ? theUnit->mNextPlayerUnit->mUnitID : 0;
    ioRecord.mMapWidth = gWorld.mMap != nullptr ? gWorld.mMap->GetWidth() : 0;
    if (inStronghold || inOnTheBrake) {
      ioRecord.mStronghold = FirstOf(theCrowd, kStrongholdClass);
      theSecond = ioRecord.mStronghold;
    }
  }
  ioRecord.mCasters = {thePriest, theDruid, theGun};
  sOrderedCasts = {{thePriest, kPlague}, {thePriest, kFire}, {theDruid, kForest},
                   {theDruid, kCloud},   {theGun, kBarrage},  {theHero, kAura}};
  // A caster's second power is ordered once its first has gone off.
  theGame.mOrders = {
      {1, thePriest, theFirst, {30.0f, 30.0f, 0.0f}, kPlagueTech},
      {5, theDruid, 0xFFFFFFFFu, {20.0f, 16.0f, 0.0f}, kForestTech},
      {9, theGun, 0xFFFFFFFFu, {33.0f, 31.0f, 0.0f}, kBarrageTech},
      {13, theHero, 0xFFFFFFFFu, {20.0f, 28.0f, 0.0f}, kAuraTech},
      {120, thePriest, theSecond, {31.0f, 30.0f, 0.0f}, kFireTech},
      {124, theDruid, 0xFFFFFFFFu, {30.0f, 33.0f, 0.0f}, kCloudTech},
  };
  return theGame;
}

/// Queues turns [inFirst, inLast) after the set-up, each caster selected
/// and ordered as the interface sends it; with inSaveTurn the host saves
/// the game in the turn before that one, after its tick.
void QueueOrderedTurns(const KDOrderedGame& inGame, uint32_t inFirst, uint32_t inLast, uint32_t inSaveTurn) {
  KDQueueTurns(inFirst, inLast, kOrderedTickRate, [&](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      // The host is player 1, whose orders came with selection 1: a
      // request under another selection would not run.
      NEMessage* const theSave = KDSendAsHost(new KDMLoadOrSaveGame(UWideString("ordered"), 0, false, true, 0, false));
      if (auto* const theMessage = dynamic_cast<KDMessage*>(theSave); theMessage != nullptr) theMessage->mSelectionNumber = 1;
      theMessages.push_back(theSave);
    }
    for (const KDOrder& o : inGame.mOrders) {
      if (o.mCaster == 0) continue;
      if (t == o.mTurn) theMessages.push_back(FromPlayerOne(new KDMSelectTheseUnits({o.mCaster}), inGame.mOwner));
      if (t == o.mTurn + 1) {
        theMessages.push_back(
            FromPlayerOne(new KDMCastCalamity(0, o.mTarget, o.mPoint, static_cast<uint32_t>(o.mTech)), inGame.mOwner));
      }
    }
    if (t > 1) theMessages.push_back(new KDObserveOrderedMessage(t));
    if (inSaveTurn != 0 && t == inSaveTurn) theMessages.push_back(new KDNoteSavedCalamitiesMessage);
    return theMessages;
  });
}

/// Those turns of a game that ran its set-up, played.
void RunOrderedTurns(const KDOrderedGame& inGame, uint32_t inFirst, uint32_t inLast, uint32_t inSaveTurn = 0) {
  QueueOrderedTurns(inGame, inFirst, inLast, inSaveTurn);
  sCalamityChecksums.RunUntil(kOrderedSetupTurns + inLast - inFirst);
}

/// Each caster's mana and kills at the end, -1 for one that is gone, and
/// where the cloud is.
void NoteManaAtEnd(KDOrderedRecord& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  ioRecord.mCloudAtEnd = CloudPoint();
  for (const uint32_t theID : ioRecord.mCasters) {
    const auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    ioRecord.mManaAtEnd.push_back(theUnit != nullptr && theUnit->mComplexUnit != nullptr ? theUnit->mComplexUnit->mSpecialEnergy : -1);
    ioRecord.mKillsAtEnd.push_back(
        theUnit != nullptr && theUnit->mComplexUnit != nullptr ? theUnit->mComplexUnit->mCombatState.mKillCount : -1);
  }
}

/// The ordered game played to its end; with inSaveTurn the host saves it
/// before that turn (long after every power has ended) and the checksums
/// leave out the session's share, which a save changes.
KDOrderedRecord PlayOrderedPowers(uint32_t inSaveTurn = 0, uint32_t inTurns = kOrderedTurns, bool inStronghold = false,
                                  KDOrderedGame* outGame = nullptr, bool inOnTheBrake = false) {
  KDOrderedRecord theRecord;
  sOrderedRecord = &theRecord;
  KDCalamityGameRecord theCrowdRecord;
  sCalamityRecord = &theCrowdRecord;
  const KDOrderedGame theGame = StartOrderedGame(theRecord, inSaveTurn != 0, inStronghold, inOnTheBrake);
  if (!theRecord.mStarted) return theRecord;
  if (outGame != nullptr) *outGame = theGame;
  RunOrderedTurns(theGame, 0, inTurns, inSaveTurn);
  theRecord.mChecksums = sCalamityChecksums.Sums();
  theRecord.mActiveAtSave = theCrowdRecord.mActiveAtSave;
  theRecord.mPendingAtSave = theCrowdRecord.mPendingAtSave;
  theRecord.mCloudAtSave = theCrowdRecord.mCloudAtSave;
  NoteManaAtEnd(theRecord);
  theRecord.mContagionDump = ContagionDump();
  sCalamityChecksums.Stop();
  sCalamityRecord = nullptr;
  sOrderedRecord = nullptr;
  return theRecord;
}

/// That save loaded into a fresh world and played on to the same end; its
/// checksums are those of the turns from inSaveTurn on. With inGame its
/// orders after the save are given again, as the saving game had them.
KDOrderedRecord LoadOrderedPowers(const std::vector<uint32_t>& inCasters, uint32_t inSaveTurn = kOrderedSaveTurn,
                                  uint32_t inTurns = kOrderedTurns, uint32_t inStronghold = 0,
                                  const KDOrderedGame* inGame = nullptr) {
  KDOrderedRecord theRecord;
  sOrderedRecord = &theRecord;
  KDCalamityGameRecord theCrowdRecord;
  sCalamityRecord = &theCrowdRecord;
  theRecord.mStarted = KDLoadSavedGame("ordered", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  theRecord.mCasters = inCasters;
  theRecord.mStronghold = inStronghold;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    NoteActiveCalamities(theCrowdRecord);
    theRecord.mActiveAtSave = theCrowdRecord.mActiveAtSave;
    theRecord.mPendingAtSave = theCrowdRecord.mPendingAtSave;
    theRecord.mCloudAtSave = theCrowdRecord.mCloudAtSave;
  }
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("ordered");
  sCalamityChecksums.Listen(true);
  if (inGame != nullptr) {
    QueueOrderedTurns(*inGame, inSaveTurn, inTurns, 0);
  } else {
    KDQueueTurns(inSaveTurn, inTurns, kOrderedTickRate, [](uint32_t t) {
      return std::vector<NEMessage*>{new KDObserveOrderedMessage(t)};
    });
  }
  sCalamityChecksums.RunUntil(inTurns - inSaveTurn);
  theRecord.mChecksums = sCalamityChecksums.Sums();
  NoteManaAtEnd(theRecord);
  theRecord.mContagionDump = ContagionDump();
  sCalamityChecksums.Stop();
  sCalamityRecord = nullptr;
  sOrderedRecord = nullptr;
  return theRecord;
}

// Player 1 orders its casters as a player does: a plague priest sends a
// plague into the enemy's camp of citizens and later sets one of them on fire, a druid
// grows a forest beside nature's woods and later sends a poison cloud drifting
// over the camp, a field gun prepares and fires its barrage and a banner hero
// raises its aura. Each power goes off through its caster's cast order, paid
// from its mana, and does its work.
TEST_F(KDCalamityGameTest, CastersOrderedByTheirPlayerCastTheAreaPowersTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDOrderedRecord> theGames = PlayTwiceInProgram<KDOrderedRecord>([] { return PlayOrderedPowers(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDOrderedRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(std::count(g.mCasters.begin(), g.mCasters.end(), 0u), 0) << "the casters stand";
    std::vector<int32_t> theRan = g.mRanByItsCaster;
    std::sort(theRan.begin(), theRan.end());
    EXPECT_EQ(theRan, (std::vector<int32_t>{kForest, kPlague, kFire, kBarrage, kCloud, kAura}));
    EXPECT_TRUE(g.mVolleyRan) << "the barrage fired its volley";
    EXPECT_GT(g.mMostInfected, 1) << "the plague spread through the camp";
    EXPECT_GE(g.mMostPlanted, 20) << "the sample forest plants 20 to 30 trees";
    // The priest paid 50 and 40 of its 100, the druid 60 and 60 of its 150,
    // the field gun nothing of its 10.
    EXPECT_EQ(g.mManaAtEnd, (std::vector<int32_t>{10, 30, 10}));
    ASSERT_EQ(g.mChecksums.size(), kOrderedSetupTurns + kOrderedTurns);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// The same game saved by the host long after the powers have ended, the
// field gun's barrage among them, while the druid's poison cloud still
// drifts with the wind and the hero's aura holds, and loaded into a fresh
// world: the load finds the checksum it was saved with, the wind blows on as
// saved and every later turn matches, the cloud's drift included, and the
// contagion ends alike.
TEST_F(KDCalamityGameTest, CastersOrderedByTheirPlayerPlayOnAlikeOnceSavedAndLoaded) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<uint32_t> theCasters;
  const std::vector<KDOrderedRecord> theGames = PlaySavedAndLoadedInProgram<KDOrderedRecord>(
      [&theCasters] {
        KDOrderedRecord theRecord = PlayOrderedPowers(kOrderedSaveTurn);
        theCasters = theRecord.mCasters;
        return theRecord;
      },
      [&theCasters] { return LoadOrderedPowers(theCasters); });
  ASSERT_EQ(theGames.size(), 2u);
  const KDOrderedRecord& theSaving = theGames[0];
  const KDOrderedRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  std::vector<int32_t> theRan = theSaving.mRanByItsCaster;
  std::sort(theRan.begin(), theRan.end());
  EXPECT_EQ(theRan, (std::vector<int32_t>{kForest, kPlague, kFire, kBarrage, kCloud, kAura}));
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  // The plague and the fire outlived their first victims, whom the volley
  // killed: they go on in the loaded game as in the saved one.
  EXPECT_EQ(theSaving.mActiveAtSave, (std::vector<int32_t>{kForest, kPlague, kFire, kCloud, kAura}));
  EXPECT_EQ(theLoaded.mActiveAtSave, theSaving.mActiveAtSave);
  ASSERT_EQ(theSaving.mChecksums.size(), kOrderedSetupTurns + kOrderedTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kOrderedTurns - kOrderedSaveTurn);
  const std::vector<uint32_t> theSavingAfter(theSaving.mChecksums.begin() + kOrderedSetupTurns + kOrderedSaveTurn,
                                             theSaving.mChecksums.end());
  KDExpectSameChecksums(theLoaded.mChecksums, theSavingAfter);
  // The cloud was carried on by the wind after the save, to the same point.
  ASSERT_EQ(theSaving.mCloudAtSave.size(), 2u);
  EXPECT_EQ(theLoaded.mCloudAtSave, theSaving.mCloudAtSave);
  ASSERT_EQ(theSaving.mCloudAtEnd.size(), 2u);
  EXPECT_NE(theSaving.mCloudAtEnd, theSaving.mCloudAtSave) << "the cloud drifts on after the save";
  EXPECT_EQ(theLoaded.mCloudAtEnd, theSaving.mCloudAtEnd);
  EXPECT_EQ(theLoaded.mKillsAtEnd, theSaving.mKillsAtEnd) << "the casters' kills, the cloud's after the load among them";
  EXPECT_NE(theSaving.mContagionDump.find("Helper"), std::string::npos) << theSaving.mContagionDump;
  EXPECT_EQ(theLoaded.mContagionDump, theSaving.mContagionDump);
}

// ---- The whole game: a fire set to the camp's stronghold, 600 turns

constexpr uint32_t kWholeTurns = 600;  ///< after the set-up: 30 s of game clock
/// The field gun's preparation ends in the tick of the turn before this one,
/// which queues its volley for the next tick: the host saves after it.
constexpr uint32_t kWholeBarrageSaveTurn = 104;

/// The game as above, but the priest sets its fire to the camp's
/// stronghold and the game runs 600 turns; with inOnTheBrake on the sample
/// scenario's 64 x 64 map, else on a new game's map.
KDOrderedRecord PlayWholeGame(bool inOnTheBrake, uint32_t inSaveTurn = 0, KDOrderedGame* outGame = nullptr) {
  return PlayOrderedPowers(inSaveTurn, kWholeTurns, true, outGame, inOnTheBrake);
}

// The sample scenario of a 64 x 64 map with two players and woods is opened
// and player 1 orders its casters as above, but the priest's fire is set to
// the camp's stronghold, a building; the game runs 600 turns, twice alike.
TEST_F(KDCalamityGameTest, AFireSetToAStrongholdAmongTheOrderedPowersPlaysTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDOrderedRecord> theGames = PlayTwiceInProgram<KDOrderedRecord>([] { return PlayWholeGame(true); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDOrderedRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_NE(g.mStronghold, 0u) << "the stronghold stands";
    EXPECT_EQ(g.mMapWidth, 64);
    std::vector<int32_t> theRan = g.mRanByItsCaster;
    std::sort(theRan.begin(), theRan.end());
    EXPECT_EQ(theRan, (std::vector<int32_t>{kForest, kPlague, kFire, kBarrage, kCloud, kAura}));
    EXPECT_TRUE(g.mStrongholdBurned) << "the fire took the stronghold";
    EXPECT_TRUE(g.mVolleyRan);
    EXPECT_EQ(g.mVolleyQueuedTurn, kWholeBarrageSaveTurn) << "the save point of the barrage";
    EXPECT_GT(g.mMostInfected, 1);
    EXPECT_GE(g.mMostPlanted, 20);
    ASSERT_EQ(g.mChecksums.size(), kOrderedSetupTurns + kWholeTurns);
  }
  EXPECT_EQ(theGames[0].mVolleyQueuedTurn, theGames[1].mVolleyQueuedTurn);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

/// Save points of the whole game on the sample scenario: on the tick the
/// field gun's barrage queues its volley, and at turn 300 with the fire, the
/// forest and the cloud running. The camp's civilization starts with extra
/// food and wood, which the load must not give again.
class KDWholeGameSaveTest : public KDCalamityGameTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(KDWholeGameSaveTest, AGameSavedAndLoadedIntoAFreshWorldPlaysOnAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const uint32_t theSaveTurn = GetParam();
  std::vector<uint32_t> theCasters;
  uint32_t theStronghold = 0;
  KDOrderedGame theOrders;
  const std::vector<KDOrderedRecord> theGames = PlaySavedAndLoadedInProgram<KDOrderedRecord>(
      [&] {
        KDOrderedRecord theRecord = PlayWholeGame(true, theSaveTurn, &theOrders);
        theCasters = theRecord.mCasters;
        theStronghold = theRecord.mStronghold;
        return theRecord;
      },
      [&] { return LoadOrderedPowers(theCasters, theSaveTurn, kWholeTurns, theStronghold, &theOrders); });
  ASSERT_EQ(theGames.size(), 2u);
  const KDOrderedRecord& theSaving = theGames[0];
  const KDOrderedRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  if (theSaveTurn == kWholeBarrageSaveTurn) {
    // Saved between the preparation's end and the volley's start.
    EXPECT_EQ(theSaving.mVolleyQueuedTurn, kWholeBarrageSaveTurn);
    EXPECT_EQ(theSaving.mPendingAtSave, std::vector<int32_t>{kVolley});
    EXPECT_EQ(std::count(theSaving.mActiveAtSave.begin(), theSaving.mActiveAtSave.end(), kBarrage), 0);
    EXPECT_TRUE(theLoaded.mVolleyRan) << "the loaded game fires the queued volley";
  } else {
    for (const int32_t theType : {kForest, kFire, kCloud}) {
      EXPECT_EQ(std::count(theSaving.mActiveAtSave.begin(), theSaving.mActiveAtSave.end(), theType), 1) << theType;
    }
  }
  EXPECT_EQ(theLoaded.mActiveAtSave, theSaving.mActiveAtSave);
  EXPECT_EQ(theLoaded.mPendingAtSave, theSaving.mPendingAtSave);
  EXPECT_EQ(theLoaded.mCloudAtSave, theSaving.mCloudAtSave);
  ASSERT_EQ(theSaving.mChecksums.size(), kOrderedSetupTurns + kWholeTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kWholeTurns - theSaveTurn);
  const std::vector<uint32_t> theSavingAfter(theSaving.mChecksums.begin() + kOrderedSetupTurns + theSaveTurn,
                                             theSaving.mChecksums.end());
  KDExpectSameChecksums(theLoaded.mChecksums, theSavingAfter);
  EXPECT_EQ(theLoaded.mCloudAtEnd, theSaving.mCloudAtEnd);
  EXPECT_EQ(theLoaded.mKillsAtEnd, theSaving.mKillsAtEnd);
  EXPECT_EQ(theLoaded.mContagionDump, theSaving.mContagionDump);
}

INSTANTIATE_TEST_SUITE_P(SavePoints, KDWholeGameSaveTest, ::testing::Values(kWholeBarrageSaveTurn, 300u));

// ---- The druid's cloud alone

constexpr uint32_t kCloudCampTurns = 400;  ///< after the set-up: 20 s of game clock
constexpr int32_t kCloudCampSize = 9;
/// The camp's wounded: the cloud's first pulse fells those the soldier
/// carrying the cloud (the sample cloud's unit) has not struck by then.
constexpr int32_t kCloudCampHitPoints = 4;
constexpr float kCloudCampX = 31.0f;
constexpr float kCloudCampY = 33.0f;
constexpr float kCloudReach = 3.0f;  ///< the sample cloud's radius in tiles

/// What the cloud game showed, noted before each turn's tick.
struct KDCloudCampRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mDruid = 0;
  std::vector<uint32_t> mCamp;       ///< the citizens' ids
  std::vector<int32_t> mSeenTypes;   ///< calamity types ever running, once each
  int32_t mHurtInCloud = 0;          ///< hit points lost by citizens within the cloud's reach
  int32_t mHurtElsewhere = 0;        ///< lost with no cloud running or out of its reach
  int32_t mFallen = 0;               ///< citizens dead at the end
  int32_t mFallenInCloud = 0;        ///< of them, seen last within the cloud's reach
  int32_t mDruidKills = 0;           ///< the druid's kill count, at its highest
};

KDCloudCampRecord* sCloudCampRecord = nullptr;
std::vector<int32_t> sCampHitPoints;  ///< the camp's hit points a turn before

/// Player 2's camp of wounded citizens and player 1's druid some way off,
/// as a scenario would place them.
class KDPlaceCloudCampMessage : public NEMessage {
 public:
  KDPlaceCloudCampMessage() : NEMessage(233, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theCitizen = KDGetUnitClass(kCitizenClass);
    KDUnitClass* const theDruid = KDGetUnitClass(kDruidClass);
    KDPlayer* const theCamp = gWorld.GetKDPlayer(2);
    KDPlayer* const theCaster = gWorld.GetKDPlayer(1);
    if (theCitizen == nullptr || theDruid == nullptr || theCamp == nullptr || theCaster == nullptr) return;
    for (int32_t i = 0; i < kCloudCampSize; ++i) {
      const UMVector3 thePoint{kCloudCampX - 1.0f + static_cast<float>(i % 3), kCloudCampY - 1.0f + static_cast<float>(i / 3), 0.0f};
      if (KDUnit* theUnit = theCitizen->CreateUnitAt(theCamp, thePoint, 0.0f)) {
        theUnit->SetHitPoints(kCloudCampHitPoints, false);
        theUnit->Dereference();
      }
    }
    if (KDUnit* theUnit = theDruid->CreateUnitAt(theCaster, UMVector3{22.0f, 28.0f, 0.0f}, 0.0f)) theUnit->Dereference();
  }
};

/// Notes each turn what the cloud did to the camp (changes nothing).
class KDObserveCloudCampMessage : public NEMessage {
 public:
  KDObserveCloudCampMessage() : NEMessage(234, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDCloudCampRecord& r = *sCloudCampRecord;
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      if (std::find(r.mSeenTypes.begin(), r.mSeenTypes.end(), theCalamity->GetType()) == r.mSeenTypes.end()) {
        r.mSeenTypes.push_back(theCalamity->GetType());
      }
    }
    const std::vector<float> theCloud = CloudPoint();
    sCampHitPoints.resize(r.mCamp.size(), kCloudCampHitPoints);
    r.mFallen = 0;
    for (size_t i = 0; i < r.mCamp.size(); ++i) {
      const auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(r.mCamp[i]));
      const int32_t theHitPoints = theUnit != nullptr ? std::max<int32_t>(theUnit->mHitPoints, 0) : 0;
      const int32_t theLost = sCampHitPoints[i] - theHitPoints;
      // The cloud moved with the last tick: its reach is taken a tile wider.
      bool theInCloud = false;
      if (theUnit != nullptr && theCloud.size() == 2) {
        const GE3DPoint thePoint = theUnit->GetPosition();
        theInCloud = std::hypot(thePoint.x - theCloud[0], thePoint.y - theCloud[1]) <= kCloudReach + 1.5f;
      }
      if (theLost > 0) {
        (theInCloud ? r.mHurtInCloud : r.mHurtElsewhere) += theLost;
        if (theHitPoints == 0 && theInCloud) ++r.mFallenInCloud;
      }
      if (theHitPoints == 0) ++r.mFallen;
      sCampHitPoints[i] = theHitPoints;
    }
    const auto* const theDruid = static_cast<KDUnit*>(gWorld.FindUnit(r.mDruid));
    if (theDruid != nullptr && theDruid->mComplexUnit != nullptr) {
      r.mDruidKills = std::max<int32_t>(r.mDruidKills, theDruid->mComplexUnit->mCombatState.mKillCount);
    }
  }
};

KDCloudCampRecord PlayCloudCamp() {
  KDCloudCampRecord theRecord;
  sCloudCampRecord = &theRecord;
  sCampHitPoints.clear();
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sCalamityChecksums.Listen();
  KDQueueTurns(0, kOrderedSetupTurns, kOrderedTickRate, [](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kCrowdTurn) theMessages.push_back(new KDPlaceCloudCampMessage);
    return theMessages;
  });
  sCalamityChecksums.RunUntil(kOrderedSetupTurns);
  uint8_t theOwner = 0;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    theRecord.mDruid = FirstOf(thePlayer, kDruidClass);
    if (thePlayer != nullptr) theOwner = thePlayer->mCommID;
    const KDPlayer* const theCamp = gWorld.GetKDPlayer(2);
    for (RTSUnit* u = theCamp != nullptr ? theCamp->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
      const KDUnit* const theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass->mClassID == kCitizenClass && theUnit->mHitPoints == kCloudCampHitPoints) {
        theRecord.mCamp.push_back(u->mUnitID);
      }
    }
  }
  // The druid is selected, then ordered to send its cloud over the camp.
  const uint32_t theDruid = theRecord.mDruid;
  KDQueueTurns(0, kCloudCampTurns, kOrderedTickRate, [theDruid, theOwner](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == 1) theMessages.push_back(FromPlayerOne(new KDMSelectTheseUnits({theDruid}), theOwner));
    if (t == 2) {
      theMessages.push_back(FromPlayerOne(
          new KDMCastCalamity(0, 0xFFFFFFFFu, {kCloudCampX, kCloudCampY, 0.0f}, static_cast<uint32_t>(kCloudTech)), theOwner));
    }
    theMessages.push_back(new KDObserveCloudCampMessage);
    return theMessages;
  });
  sCalamityChecksums.RunUntil(kOrderedSetupTurns + kCloudCampTurns);
  theRecord.mChecksums = sCalamityChecksums.Sums();
  sCalamityChecksums.Stop();
  sCloudCampRecord = nullptr;
  return theRecord;
}

// Player 1's druid, ordered as a player does, sends its poison cloud over a
// camp of player 2's wounded citizens; no other power runs and nothing armed
// of player 1's stands near but the cloud's own carrier. The camp loses hit
// points only within the cloud's reach, and the cloud's pulses kill: those
// deaths count as kills of the druid, which has no attack of its own.
TEST_F(KDCalamityGameTest, TheDruidsCloudKillsWoundedCitizensForTheDruidTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCloudCampRecord> theGames = PlayTwiceInProgram<KDCloudCampRecord>([] { return PlayCloudCamp(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCloudCampRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_NE(g.mDruid, 0u);
    ASSERT_EQ(g.mCamp.size(), static_cast<size_t>(kCloudCampSize));
    EXPECT_EQ(g.mSeenTypes, (std::vector<int32_t>{kCloud})) << "the cloud is the only power";
    EXPECT_GT(g.mHurtInCloud, 0);
    EXPECT_EQ(g.mHurtElsewhere, 0) << "no hit point lost outside the cloud";
    EXPECT_GT(g.mFallen, 0) << "the cloud killed nobody";
    EXPECT_EQ(g.mFallenInCloud, g.mFallen);
    // The druid has no attack of its own: what it is credited with, the
    // cloud's pulses killed. The sample cloud is carried by a soldier, whose
    // blows take the rest.
    EXPECT_GT(g.mDruidKills, 0) << "the cloud's pulses killed nobody";
    EXPECT_LE(g.mDruidKills, g.mFallen);
    ASSERT_EQ(g.mChecksums.size(), kOrderedSetupTurns + kCloudCampTurns);
  }
  EXPECT_EQ(theGames[0].mFallen, theGames[1].mFallen);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace
