// A generated auto battle played: the entry starts the program on the
// sample data and a game of a person and a computer player opens through
// the game state, its script made by the battle generator for the sample
// soldier against itself. Within the first seconds the first match starts:
// its limits and variables are set, both armies are made in their start
// areas (the budget over the cost gives ten each) and sent to their
// staging points.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/editor/KDUISEAutoBattleGenerator.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdautobattle {

constexpr uint32_t kBattleTurns = 200;
constexpr uint8_t kBattleTickRate = 40;  ///< ticks per second
constexpr int32_t kBattleSoldierClass = 1905;

std::mutex sLock;
uint32_t sTurns = 0;  ///< guarded by sLock

void BuildBattles(KDScenarioManager& m) {
  // The generator offers classes with class flag 8, which is also what an
  // object of any class counts: the sample soldier is given it here.
  if (KDUnitClass* theClass = KDGetUnitClass(kBattleSoldierClass)) theClass->mFlags.Set(8);
  KDSEABGClass theSoldier;
  theSoldier.mName = "Soldier";
  theSoldier.mObjectType = kBattleSoldierClass;
  theSoldier.mCost[0] = theSoldier.mCost[1] = 100;
  const RTSMap* theMap = gWorld.mMap;
  KDUISEABGGenerateBattleTriggers::Generate(m, KDSEABGSettings{}, {theSoldier}, theMap != nullptr ? theMap->GetWidth() : 0,
                                            theMap != nullptr ? theMap->GetHeight() : 0,
                                            theMap != nullptr ? theMap->GetTilesPerSide() : 0);
}

KDGameOptions PersonAndComputer() {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = i == 0 ? 1 : 0;
    theSlot.mName = UWideString("P" + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
}

struct KDBattleRecord {
  bool mStarted = false;
  std::vector<std::string> mEffects;
  std::vector<int32_t> mSoldiers;  ///< living soldiers of players 1 and 2
  std::vector<size_t> mArmies;     ///< units each army object collected
  std::vector<size_t> mAll;        ///< units the two all-units objects count
};

std::vector<KDBattleRecord> sGames;

KDBattleRecord PlayGame() {
  KDBattleRecord theRecord;
  gGameState.mSessionSeed = 31;
  UWideString theError;
  gScenarioStartHook = &BuildBattles;
  theRecord.mStarted = gGameState.StartGame(PersonAndComputer(), theError);
  gScenarioStartHook = nullptr;
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sTurns = 0;
  }
  gCommunications->mChecksumWatch = [](uint32_t, uint32_t) {
    std::lock_guard<std::mutex> theGuard(sLock);
    ++sTurns;
  };
  for (uint32_t t = 0; t < kBattleTurns; ++t) {
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(0, 1, kBattleTickRate, 1, 0));
  }
  KDRunQueuedTurns([] {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sTurns >= kBattleTurns;
  });
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager()) {
    for (const KDSMExecutedEffect& e : theScenario->mExecutedEffects) theRecord.mEffects.push_back(e.mName.ToUTF8());
    for (const auto& theObject : theScenario->mObjects) {
      const std::string theName = theObject->mName.ToUTF8();
      if (theName.rfind("0-", 0) == 0) theRecord.mArmies.push_back(theObject->mUnitIds.size());
      if (theName.rfind("All Player", 0) == 0) theRecord.mAll.push_back(theObject->mUnitIds.size());
    }
  }
  for (uint32_t thePlayerNumber : {1u, 2u}) {
    int32_t theCount = 0;
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(thePlayerNumber)) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const auto* theSoldier = static_cast<const KDUnit*>(theUnit);
        if (theSoldier->mHitPoints > 0 && theSoldier->mUnitClass != nullptr &&
            theSoldier->mUnitClass->mClassID == kBattleSoldierClass) {
          ++theCount;
        }
      }
    }
    theRecord.mSoldiers.push_back(theCount);
  }
  theLock->ReadUnlock();
  gCommunications->mChecksumWatch = nullptr;
  return theRecord;
}

class KDAutoBattleGameTest : public KDEntryGameTest {
 protected:
  KDAutoBattleGameTest() : KDEntryGameTest("kdautobattle") {}
};

TEST_F(KDAutoBattleGameTest, TheFirstMatchSetsItsVariablesAndMakesBothArmies) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sGames.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] { sGames.push_back(PlayGame()); }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(sGames.size(), 1u);
  const KDBattleRecord& theGame = sGames[0];
  ASSERT_TRUE(theGame.mStarted);
  const auto Ran = [&theGame](const std::string& inName) {
    return std::find(theGame.mEffects.begin(), theGame.mEffects.end(), inName) != theGame.mEffects.end();
  };
  for (const char* theName : {"Set Min Acceptable Variance", "Set MaxIterations", "0-Turn on Battle Trigger-",
                              "0 - Set P1V7 = This Is First Match flag", "0 - Set P1V6 = Next Match Trigger Index",
                              "0 - Set P1V3 = P1 object ID", "Reset Current # of Iterations", "Kill All P1 Units",
                              "0-1-Create-Soldier", "0-2-Create-Soldier", "Turn On Timer Trigger",
                              "0-TurnOnBattleOverDetection", "0-1-Staging-Soldier", "0-2-Staging-Soldier"}) {
    EXPECT_TRUE(Ran(theName)) << theName;
  }
  // The attack orders come 25 s after the start, the end only with a battle.
  EXPECT_FALSE(Ran("0-1-Attack-Soldier"));
  EXPECT_FALSE(Ran("Analyze and Log Battle"));
  EXPECT_EQ(theGame.mSoldiers, (std::vector<int32_t>{10, 10}));
  EXPECT_EQ(theGame.mArmies, (std::vector<size_t>{10, 10}));
  EXPECT_EQ(theGame.mAll, (std::vector<size_t>{10, 10}));
}

}  // namespace kdautobattle
