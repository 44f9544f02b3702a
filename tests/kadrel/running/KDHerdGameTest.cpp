// End to end through the program's own paths: a new game on the sample data
// in which a game message places nature's deer and two wolves as a
// scenario would. The deer gather into a herd that wanders and breeds, the
// wolves roam in herds of hunters; the host saves the game halfway. The
// saved game, loaded,
// holds the same herds and plays every later turn with the checksum of the
// game that was saved, and saved again at once it writes the file it loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdherdgame {

constexpr uint8_t kHerdTickRate = 40;
constexpr uint32_t kHerdPlaceTurn = 2;
constexpr uint32_t kHerdTurns = 1200;
constexpr uint32_t kHerdSaveTurn = 600;  ///< saved at the end of the turn before
constexpr int32_t kDeerClass = 1936;
constexpr int32_t kWolfClass = 1937;
constexpr uint8_t kHerdHost = 254;

/// What the herds of nature looked like at one moment.
struct KDHerdLook {
  size_t mHerds = 0;
  int32_t mAnimals = 0;
  int32_t mMoved = 0;  ///< animals away from where they were placed
  int32_t mYoung = 0;  ///< animals not fully grown
  int32_t mWolves = 0;       ///< wolves in a herd
  int32_t mWolvesAway = 0;   ///< of them, those off the map
  int32_t mHunting = 0;      ///< hunter herds stalking or attacking a living animal
  int32_t mWolvesAttacking = 0;  ///< wolves holding an attack order, closing in or biting
  uint32_t mPrey = 0xFFFFFFFFu;  ///< the animal a herd stalks or attacks
  std::string mDump;   ///< the herds' out-of-sync dump
};

/// One play of nature's animals: where the wolves start and when the host
/// saves.
struct KDHerdScenario {
  const char* mSaveName;
  float mWolfX;  ///< the first wolf's place; the second stands one tile east
  float mWolfY;
  uint32_t mSaveTurn;  ///< saved at the end of the turn before
  uint32_t mTurns;
};

constexpr KDHerdScenario kWanderingScenario{"herds", 44.5f, 40.5f, kHerdSaveTurn, kHerdTurns};
const KDHerdScenario* sScenario = &kWanderingScenario;

struct KDHerdRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  KDHerdLook mAtSave;
  KDHerdLook mAtEnd;
  uint32_t mGameTime = 0;
  int32_t mDeerBorn = 0;  ///< deer beyond those placed, alive or not
  bool mPreyKilled = false;  ///< the animal hunted at the save is dead at the end
  std::string mLoadReport;
  std::string mSavedAgainDifference;
};

KDHerdRecord* sRecord = nullptr;

constexpr int32_t kPlacedDeer = 4;
constexpr int32_t kPlacedWolves = 2;

/// Where the deer are placed.
UMVector3 AnimalPlace(int32_t inIndex) {
  return UMVector3{static_cast<float>(30 + inIndex % 2) + 0.5f, static_cast<float>(40 + inIndex / 2) + 0.5f, 0.0f};
}

/// Whether the unit is gone or has no hit points left; under the world lock.
bool IsDead(uint32_t inUnitID) {
  const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(inUnitID));
  return theUnit == nullptr || theUnit->mHitPoints <= 0;
}

/// Nature's herds, read under the world lock.
KDHerdLook LookAtHerds() {
  KDHerdLook theLook;
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  if (theNature == nullptr) return theLook;
  theLook.mHerds = theNature->GetHerds().size();
  for (const KDHerd* theHerd : theNature->GetHerds()) {
    theHerd->DumpOOSInformation(theLook.mDump);
    const KDComplexUnit* const theStalked = theHerd->GetStalkingUnit();
    if ((theHerd->mState == KDHerd::kStalk || theHerd->mState == KDHerd::kAttack) && theStalked != nullptr &&
        theStalked->mHitPoints > 0) {
      ++theLook.mHunting;
      theLook.mPrey = theStalked->mUnitID;
    }
    for (const KDComplexUnit* theAnimal : theHerd->GetAnimals()) {
      ++theLook.mAnimals;
      if (theAnimal->mUnitClass != nullptr && theAnimal->mUnitClass->mClassID == kWolfClass) {
        ++theLook.mWolves;
        if (theAnimal->mTileX == kRTSOffMap || theAnimal->mTileY == kRTSOffMap) ++theLook.mWolvesAway;
        // An attack order stays behind the walk that brings the wolf within reach.
        const KDGoalQueueContainer& theOrders = theAnimal->mGoalQueues[0];
        for (size_t i = 0; i < theOrders.GetCount(); ++i) {
          if (theOrders.GetAt(i)->mGoalType == kkdugtAttackUnit) {
            ++theLook.mWolvesAttacking;
            break;
          }
        }
      }
      if (theAnimal->mPaceFactor < 1.0f) ++theLook.mYoung;
      bool thePlacedHere = false;
      for (int32_t i = 0; i < kPlacedDeer && !thePlacedHere; ++i) {
        const UMVector3 thePlace = AnimalPlace(i);
        thePlacedHere = theAnimal->mTileX == static_cast<int32_t>(thePlace.x) && theAnimal->mTileY == static_cast<int32_t>(thePlace.y);
      }
      if (!thePlacedHere) ++theLook.mMoved;
    }
  }
  return theLook;
}

/// Places four deer and two wolves of nature, as a scenario would.
class KDPlaceAnimalsMessage : public NEMessage {
 public:
  KDPlaceAnimalsMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theDeer = KDGetUnitClass(kDeerClass);
    KDUnitClass* const theWolf = KDGetUnitClass(kWolfClass);
    KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    if (theDeer == nullptr || theWolf == nullptr || theNature == nullptr) return;
    for (int32_t i = 0; i < kPlacedDeer; ++i) {
      if (KDUnit* theUnit = theDeer->CreateUnitAt(theNature, AnimalPlace(i), 0.0f)) theUnit->Dereference();
    }
    for (int32_t i = 0; i < kPlacedWolves; ++i) {
      const UMVector3 thePlace{sScenario->mWolfX + static_cast<float>(i), sScenario->mWolfY, 0.0f};
      if (KDUnit* theUnit = theWolf->CreateUnitAt(theNature, thePlace, 0.0f)) theUnit->Dereference();
    }
  }
};

/// Looks at the herds from inside the tick before the save; changes nothing.
class KDLookAtHerdsMessage : public NEMessage {
 public:
  KDLookAtHerdsMessage() : NEMessage(242, kNEAddressAll, 1, 0) {}
  void Execute() override { sRecord->mAtSave = LookAtHerds(); }
};

KDHerdRecord PlayHerds() {
  KDHerdRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDStartSeededGame(71, KDNewGameOptions(2));
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  const uint32_t theSave = sScenario->mSaveTurn;
  KDQueueTurns(sScenario->mTurns, kHerdTickRate,
               {{kHerdPlaceTurn, new KDPlaceAnimalsMessage},
                {theSave - 1, new KDLookAtHerdsMessage},
                {theSave - 1,
                 KDSendAsHost(new KDMLoadOrSaveGame(UWideString(sScenario->mSaveName), 0, false, true, 0, false))}});
  theSums.RunUntil(sScenario->mTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  theRecord.mAtEnd = LookAtHerds();
  theRecord.mGameTime = KDGetGameClock();
  theRecord.mPreyKilled = theRecord.mAtSave.mHunting > 0 && IsDead(theRecord.mAtSave.mPrey);
  if (const KDPlayer* const theNature = gWorld.GetKDPlayer(0)) {
    theNature->ForEachOwnUnit([&theRecord](KDUnit& inUnit) {
      if (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mClassID == kDeerClass) ++theRecord.mDeerBorn;
    });
  }
  theRecord.mDeerBorn -= kPlacedDeer;
  theLock->ReadUnlock();
  sRecord = nullptr;
  return theRecord;
}

KDHerdRecord LoadAndPlayOn() {
  KDHerdRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame(sScenario->mSaveName, &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRecord.mAtSave = LookAtHerds();
  }
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare(sScenario->mSaveName);
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(sScenario->mTurns - sScenario->mSaveTurn, kHerdTickRate, std::vector<std::pair<uint32_t, NEMessage*>>{});
  theSums.RunUntil(sScenario->mTurns - sScenario->mSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  TSReadLockGuard theGuard(*gWorld.GetLock());
  theRecord.mAtEnd = LookAtHerds();
  theRecord.mPreyKilled = theRecord.mAtSave.mHunting > 0 && IsDead(theRecord.mAtSave.mPrey);
  return theRecord;
}

class KDHerdGameTest : public KDEntryGameTest {
 protected:
  KDHerdGameTest() : KDEntryGameTest("kdherdgame") {}
};

TEST_F(KDHerdGameTest, NaturesHerdsWanderSavedHalfwayLoadAndPlayOnTickForTick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDHerdRecord> theGames = PlaySavedAndLoadedInProgram<KDHerdRecord>(&PlayHerds, &LoadAndPlayOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDHerdRecord& theSaving = theGames[0];
  const KDHerdRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  // The deer gathered into one herd that walked about; the wolves are in
  // herds of their own, all of them on the map.
  EXPECT_GE(theSaving.mAtSave.mHerds, 2u) << theSaving.mAtSave.mDump;
  EXPECT_EQ(theSaving.mAtSave.mWolves, kPlacedWolves);
  EXPECT_EQ(theSaving.mAtSave.mWolvesAway, 0);
  EXPECT_GE(theSaving.mAtSave.mAnimals, kPlacedDeer);
  EXPECT_GT(theSaving.mAtSave.mMoved, 1);
  EXPECT_GT(theSaving.mDeerBorn, 0) << "game time " << theSaving.mGameTime;
  ASSERT_EQ(theSaving.mChecksums.size(), kHerdTurns);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mAtSave.mHerds, theSaving.mAtSave.mHerds) << theLoaded.mAtSave.mDump;
  EXPECT_EQ(theLoaded.mAtSave.mWolves, kPlacedWolves);
  EXPECT_EQ(theLoaded.mAtSave.mWolvesAway, 0) << "the loaded wolves stand on the map";
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  ASSERT_EQ(theLoaded.mChecksums.size(), kHerdTurns - kHerdSaveTurn);
  for (uint32_t t = kHerdSaveTurn; t < kHerdTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kHerdSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
  // The herds end as they did in the game that went on, animal for animal.
  EXPECT_EQ(theLoaded.mAtEnd.mDump, theSaving.mAtEnd.mDump);
  EXPECT_EQ(theLoaded.mAtEnd.mWolves, theSaving.mAtEnd.mWolves);
  EXPECT_EQ(theLoaded.mAtEnd.mWolvesAway, theSaving.mAtEnd.mWolvesAway);
}

// The wolves start five tiles from the deer: they stalk them at once and
// set upon one some thousand turns later. The host saves while both wolves
// hold their attack orders and the deer still lives; the loaded game keeps
// the hunt, the wolves kill the deer and the game plays on alike.
constexpr KDHerdScenario kHuntingScenario{"hunt", 35.5f, 40.5f, 1090, 1400};

TEST_F(KDHerdGameTest, AHuntInProgressSavedLoadsAndPlaysOnTickForTick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sScenario = &kHuntingScenario;
  const std::vector<KDHerdRecord> theGames = PlaySavedAndLoadedInProgram<KDHerdRecord>(&PlayHerds, &LoadAndPlayOn);
  sScenario = &kWanderingScenario;
  ASSERT_EQ(theGames.size(), 2u);
  const KDHerdRecord& theSaving = theGames[0];
  const KDHerdRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_EQ(theSaving.mAtSave.mHunting, 1) << theSaving.mAtSave.mDump;
  ASSERT_EQ(theSaving.mAtSave.mWolvesAttacking, kPlacedWolves) << "the hunt is under way at the save";
  ASSERT_EQ(theSaving.mChecksums.size(), kHuntingScenario.mTurns);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  // The stalked deer and the wolves' attack orders came back with the herd.
  EXPECT_EQ(theLoaded.mAtSave.mHunting, 1) << theLoaded.mAtSave.mDump;
  EXPECT_EQ(theLoaded.mAtSave.mWolvesAttacking, kPlacedWolves);
  EXPECT_EQ(theLoaded.mAtSave.mDump, theSaving.mAtSave.mDump);
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  ASSERT_EQ(theLoaded.mChecksums.size(), kHuntingScenario.mTurns - kHuntingScenario.mSaveTurn);
  for (uint32_t t = kHuntingScenario.mSaveTurn; t < kHuntingScenario.mTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kHuntingScenario.mSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
  EXPECT_EQ(theLoaded.mAtEnd.mDump, theSaving.mAtEnd.mDump);
  EXPECT_EQ(theLoaded.mAtEnd.mAnimals, theSaving.mAtEnd.mAnimals);
  EXPECT_TRUE(theSaving.mPreyKilled) << "the wolves bite until their prey dies";
  EXPECT_TRUE(theLoaded.mPreyKilled);
  EXPECT_EQ(theLoaded.mAtEnd.mHunting, theSaving.mAtEnd.mHunting);
}

}  // namespace kdherdgame

// Player 1's soldiers set upon a deer and a wolf of nature. The deer's herd
// has it run from its attacker and never fight; the wolf, a hunter, runs
// three times in four and otherwise turns on the soldier.
namespace kdherdattack {

constexpr uint8_t kHuntTickRate = 40;
constexpr uint32_t kHuntSetupTurns = 20;
constexpr uint32_t kHuntPlaceTurn = 2;
constexpr uint32_t kHuntTurns = 800;
constexpr int32_t kHuntedDeerClass = 1936;
constexpr int32_t kHuntedWolfClass = 1937;
constexpr int32_t kHuntingSoldierClass = 1905;
constexpr UMVector3 kHuntedDeerAt{30.5f, 40.5f, 0.0f};
constexpr UMVector3 kDeerHunterAt{27.5f, 40.5f, 0.0f};
constexpr UMVector3 kHuntedWolfAt{44.5f, 30.5f, 0.0f};
/// Where the wolf's hunter stands. The map is 48 tiles wide: a point at
/// x 47.5 lies on tile 48, off the map, and a unit made there is dropped
/// from its owner's selection at once, so it never gets an order.
const UMVector3* sWolfHunterAt = nullptr;

struct KDHuntRecord {
  bool mStarted = false;
  bool mPlaced = false;
  uint32_t mDeer = 0, mWolf = 0, mDeerHunter = 0, mWolfHunter = 0;
  bool mDeerHurt = false;        ///< the deer lost hit points
  bool mDeerRanAway = false;     ///< hurt, it held a walk that leads away from its attacker
  bool mDeerFought = false;      ///< it ever held an attack order
  bool mWolfHurt = false;
  bool mWolfTurned = false;      ///< the wolf held an attack order on the soldier
  bool mWolfRanAway = false;
  bool mWolfBit = false;         ///< the soldier lost hit points while the wolf attacked it
  std::vector<uint32_t> mChecksums;
};

KDHuntRecord* sRecord = nullptr;

KDComplexUnit* HuntComplexUnit(uint32_t inID) {
  auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(inID));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

class KDPlaceHuntMessage : public NEMessage {
 public:
  KDPlaceHuntMessage() : NEMessage(243, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    KDPlayer* const theHunters = gWorld.GetKDPlayer(1);
    const auto thePlace = [](int32_t inClass, KDPlayer* inOwner, const UMVector3& inAt) {
      KDUnitClass* const theClass = KDGetUnitClass(inClass);
      if (theClass == nullptr || inOwner == nullptr) return;
      if (KDUnit* const theUnit = theClass->CreateUnitAt(inOwner, inAt, 0.0f)) theUnit->Dereference();
    };
    thePlace(kHuntedDeerClass, theNature, kHuntedDeerAt);
    thePlace(kHuntedWolfClass, theNature, kHuntedWolfAt);
    thePlace(kHuntingSoldierClass, theHunters, kDeerHunterAt);
    thePlace(kHuntingSoldierClass, theHunters, *sWolfHunterAt);
  }
};

/// Whether the animal's current order is a run to a point farther from its
/// attacker than it stands. A run counts as ordered; the herd's wandering
/// walks do not.
bool WalksAwayFrom(const KDComplexUnit& inAnimal, const KDComplexUnit& inAttacker) {
  const KDUnitGoal* const theGoal = inAnimal.mCurrentGoal;
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtLocation) return false;
  if (theGoal->mPlayerInitiated == 0) return false;
  GE3DPoint theTarget;
  theGoal->GetTargetPoint(theTarget);
  const GE3DPoint theAt = inAnimal.GetPosition();
  const GE3DPoint theFrom = inAttacker.GetPosition();
  return std::hypot(theTarget.x - theFrom.x, theTarget.y - theFrom.y) > std::hypot(theAt.x - theFrom.x, theAt.y - theFrom.y);
}

bool AttacksUnit(const KDComplexUnit& inAnimal, const KDUnit* inTarget) {
  const KDUnitGoal* const theGoal = inAnimal.mCurrentGoal;
  return theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit && (inTarget == nullptr || theGoal->GetTargetUnit() == inTarget);
}

/// Looks at the four units from inside the tick; changes nothing.
class KDProbeHuntMessage : public NEMessage {
 public:
  KDProbeHuntMessage() : NEMessage(244, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDComplexUnit* const theDeer = HuntComplexUnit(sRecord->mDeer);
    KDComplexUnit* const theDeerHunter = HuntComplexUnit(sRecord->mDeerHunter);
    if (theDeer != nullptr && theDeer->mHitPoints > 0) {
      const bool theHurt = theDeer->mHitPoints < theDeer->GetMaxHitPoints();
      sRecord->mDeerHurt = sRecord->mDeerHurt || theHurt;
      if (theHurt && theDeerHunter != nullptr && WalksAwayFrom(*theDeer, *theDeerHunter)) sRecord->mDeerRanAway = true;
      if (AttacksUnit(*theDeer, nullptr)) sRecord->mDeerFought = true;
    }
    KDComplexUnit* const theWolf = HuntComplexUnit(sRecord->mWolf);
    KDComplexUnit* const theWolfHunter = HuntComplexUnit(sRecord->mWolfHunter);
    if (theWolf != nullptr && theWolf->mHitPoints > 0 && theWolfHunter != nullptr) {
      const bool theHurt = theWolf->mHitPoints < theWolf->GetMaxHitPoints();
      sRecord->mWolfHurt = sRecord->mWolfHurt || theHurt;
      if (theHurt && WalksAwayFrom(*theWolf, *theWolfHunter)) sRecord->mWolfRanAway = true;
      if (AttacksUnit(*theWolf, theWolfHunter)) {
        sRecord->mWolfTurned = true;
        if (theWolfHunter->mHitPoints < theWolfHunter->GetMaxHitPoints()) sRecord->mWolfBit = true;
      }
    }
  }
};

KDHuntRecord PlayAttacks() {
  KDHuntRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDStartSeededGame(73, KDNewGameOptions(2));
  if (!theRecord.mStarted) {
    sRecord = nullptr;
    return theRecord;
  }
  KDTurnChecksums theSums;
  theSums.Listen();
  KDQueueTurns(kHuntSetupTurns, kHuntTickRate, {{kHuntPlaceTurn, new KDPlaceHuntMessage}});
  theSums.RunUntil(kHuntSetupTurns);
  uint8_t theOwnerID = 0;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) theOwnerID = theOwner->mCommID;
    const std::vector<uint32_t> theDeer = KDUnitIDsOf(0, kHuntedDeerClass);
    const std::vector<uint32_t> theWolves = KDUnitIDsOf(0, kHuntedWolfClass);
    std::vector<uint32_t> theSoldiers = KDUnitIDsOf(1, kHuntingSoldierClass);
    // The placed soldiers are the newest: the two highest ids, the deer's
    // hunter first.
    std::sort(theSoldiers.begin(), theSoldiers.end());
    theRecord.mPlaced = theDeer.size() == 1 && theWolves.size() == 1 && theSoldiers.size() >= 2;
    if (theRecord.mPlaced) {
      theRecord.mDeer = theDeer[0];
      theRecord.mWolf = theWolves[0];
      theRecord.mDeerHunter = theSoldiers[theSoldiers.size() - 2];
      theRecord.mWolfHunter = theSoldiers.back();
    }
  }
  KDQueueTurns(kHuntTurns, kHuntTickRate, [&](uint32_t inTurn) {
    std::vector<NEMessage*> theTurn;
    switch (inTurn) {
      case 1: theTurn.push_back(KDFromOwner(new KDMSelectTheseUnits({theRecord.mWolfHunter}), theOwnerID, 1)); break;
      case 2: theTurn.push_back(KDFromOwner(new KDMAttackUnit(theRecord.mWolf, false, false), theOwnerID, 1)); break;
      case 3: theTurn.push_back(KDFromOwner(new KDMSelectTheseUnits({theRecord.mDeerHunter}), theOwnerID, 2)); break;
      case 4: theTurn.push_back(KDFromOwner(new KDMAttackUnit(theRecord.mDeer, false, false), theOwnerID, 2)); break;
      default: break;
    }
    theTurn.push_back(new KDProbeHuntMessage);
    return theTurn;
  });
  theSums.RunUntil(kHuntSetupTurns + kHuntTurns);
  theRecord.mChecksums = theSums.Sums();
  theSums.Stop();
  sRecord = nullptr;
  return theRecord;
}

/// Where the soldier that attacks the wolf stands.
struct KDWolfHunterCase {
  const char* mName;
  UMVector3 mAt;
  bool mBitten;  ///< the wolf, turning on it, surely reaches it before it runs again or falls
};

class KDHerdAttackGameTest : public KDEntryGameTest, public ::testing::WithParamInterface<KDWolfHunterCase> {
 protected:
  KDHerdAttackGameTest() : KDEntryGameTest("kdherdattackgame") {}
};

TEST_P(KDHerdAttackGameTest, AnAttackedDeerRunsAndAnAttackedWolfSometimesTurnsOnItsAttackerAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sWolfHunterAt = &GetParam().mAt;
  const std::vector<KDHuntRecord> theGames = PlayTwiceInProgram<KDHuntRecord>(&PlayAttacks);
  sWolfHunterAt = nullptr;
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDHuntRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_TRUE(theGame.mPlaced);
    EXPECT_TRUE(theGame.mDeerHurt);
    EXPECT_TRUE(theGame.mDeerRanAway);
    EXPECT_FALSE(theGame.mDeerFought) << "a grazer never fights back";
    EXPECT_TRUE(theGame.mWolfHurt);
    EXPECT_TRUE(theGame.mWolfTurned);
    if (GetParam().mBitten) EXPECT_TRUE(theGame.mWolfBit) << "a wolf that turns on the soldier beside it bites it";
  }
  EXPECT_EQ(theGames[0].mWolfRanAway, theGames[1].mWolfRanAway);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

// The soldier beside the wolf, and three tiles from it: it walks no step
// before it shoots, the wolf has to close in before it bites.
INSTANTIATE_TEST_SUITE_P(Hunters, KDHerdAttackGameTest,
                         ::testing::Values(KDWolfHunterCase{"BesideTheWolf", UMVector3{45.5f, 31.5f, 0.0f}, true},
                                           KDWolfHunterCase{"ThreeTilesFromTheWolf", UMVector3{41.5f, 30.5f, 0.0f}, false}),
                         [](const ::testing::TestParamInfo<KDWolfHunterCase>& inInfo) { return inInfo.param.mName; });

}  // namespace kdherdattack

