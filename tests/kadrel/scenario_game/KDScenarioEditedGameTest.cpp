// An edited scenario played end to end: the entry starts the program on the
// sample data and a game of one person and one computer player opens
// through the game state twice. The first game plays the scenario as made;
// in the second the start hook edits it as the editor does (a trigger
// added, an effect and an object copied, an effect moved up, the triggers
// sorted, an unused area, a trigger's only condition and the camera path
// deleted) and passes it through the scenario file section before it
// starts. The effects that ran are the same but for two: the trigger that
// lost its condition fires at the first pass, and the camera flight is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdscenarioedited {

constexpr uint32_t kEditedTurns = 200;
constexpr uint8_t kEditedTickRate = 40;  ///< ticks per second

std::mutex sLock;
uint32_t sTurns = 0;  ///< guarded by sLock

/// The scenario as made: a start trigger, a gate that never opens, a
/// camera flight and a trigger 2 s after the start.
void BuildScenario(KDScenarioManager& m) {
  m.NewArea(2)->mName = "unused";
  const auto theEffect = [&](const char* inName) {
    KDSMEffect* const e = m.NewEffect(m.GetFirstCameraEffect());
    e->mName = inName;
    e->mCategory = kkdsmeNone;
    return m.GetFirstCameraEffect() - 1;
  };
  const int32_t theHello = theEffect("hello");
  const int32_t theGateText = theEffect("gate opens");
  const int32_t theLater = theEffect("later");
  KDSMCondition* const theNever = m.NewCondition(3);
  theNever->mName = "never";
  theNever->mType = kkdsmcPlayerResource;
  theNever->mPlayers = 7;
  theNever->mValueCode = 5;
  theNever->mComparison = 3;
  theNever->mThreshold = 1000000;
  m.NewCameraPath(0)->mName = "flight";
  m.NameCameraEffect(*m.mEffects[static_cast<size_t>(m.GetCameraEffectIndex(0))]);
  const auto theTrigger = [&](const char* inName, int32_t inCondition, int32_t inEffect) -> KDSMTrigger& {
    KDSMTrigger& t = *m.NewTrigger(static_cast<int32_t>(m.mTriggers.size()));
    t.mName = inName;
    t.SetConditionWrapper(0, false, inCondition);
    t.SetEffectWrapper(0, 0, inEffect);
    return t;
  };
  theTrigger("A start", 0, theHello);
  theTrigger("B gate", 3, theGateText);
  theTrigger("C camera", 0, m.GetCameraEffectIndex(0));
  theTrigger("D later", 0, theLater).mDelay = 2;
}

/// The editor's changes, then the scenario file section out and in.
void BuildEditedScenario(KDScenarioManager& m) {
  BuildScenario(m);
  m.NewTrigger(static_cast<int32_t>(m.mTriggers.size()));
  m.DuplicateEffect(1);
  m.DuplicateObject(m.mObjects.size() > 1 ? 1 : m.GetObjectIndex(m.NewObject(1)));
  m.MoveEffectUp(3);
  m.SortTriggers();
  m.DeleteArea(2);
  m.DeleteCondition(3);
  m.DeleteCameraPath(0);
  FSMemoryFile theFile;
  if (m.Persist(2, 25, theFile) != keseOK || theFile.SetPosition(0) != keseOK) return;
  m.Restore(2, 25, theFile);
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

/// The effects that ran (name, scenario ms), the built-in "no effect" left
/// out: it shows nothing.
using KDEffectLog = std::vector<std::pair<std::string, uint32_t>>;

struct KDEditedRecord {
  bool mStarted = false;
  KDEffectLog mEffects;
  size_t mTriggers = 0;
  size_t mCameraPaths = 0;
};

std::vector<KDEditedRecord> sGames;

KDEditedRecord PlayGame(void (*inBuild)(KDScenarioManager&)) {
  KDEditedRecord theRecord;
  gGameState.mSessionSeed = 23;
  UWideString theError;
  gScenarioStartHook = inBuild;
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
  for (uint32_t t = 0; t < kEditedTurns; ++t) gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(0, 1, kEditedTickRate, 1, 0));
  KDRunQueuedTurns([] {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sTurns >= kEditedTurns;
  });
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
    const UWideString theNone = theScenario->mEffects[0]->mName;
    for (const KDSMExecutedEffect& e : theScenario->mExecutedEffects) {
      if (e.mName != theNone) theRecord.mEffects.emplace_back(e.mName.ToUTF8(), e.mClock);
    }
    theRecord.mTriggers = theScenario->mTriggers.size();
    theRecord.mCameraPaths = theScenario->mCameraPaths.size();
  }
  theLock->ReadUnlock();
  gCommunications->mChecksumWatch = nullptr;
  return theRecord;
}

class KDScenarioEditedGameTest : public KDEntryGameTest {
 protected:
  KDScenarioEditedGameTest() : KDEntryGameTest("kdscenarioedited") {}
};

TEST_F(KDScenarioEditedGameTest, TheEditedScriptRunsAsMadeButForItsEdits) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sGames.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    sGames.push_back(PlayGame(&BuildScenario));
    sGames.push_back(PlayGame(&BuildEditedScenario));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(sGames.size(), 2u);
  ASSERT_TRUE(sGames[0].mStarted);
  ASSERT_TRUE(sGames[1].mStarted);
  EXPECT_EQ(sGames[0].mCameraPaths, 1u);
  EXPECT_EQ(sGames[1].mCameraPaths, 0u);
  EXPECT_EQ(sGames[1].mTriggers, sGames[0].mTriggers + 1);

  // The made scenario: the start, the flight at once, the later effect 2 s on.
  ASSERT_EQ(sGames[0].mEffects.size(), 3u);
  EXPECT_EQ(sGames[0].mEffects[0], (std::pair<std::string, uint32_t>{"hello", 0}));
  EXPECT_EQ(sGames[0].mEffects[1], (std::pair<std::string, uint32_t>{"flight<5.00>", 0}));
  EXPECT_EQ(sGames[0].mEffects[2].first, "later");
  EXPECT_GE(sGames[0].mEffects[2].second, 2000u);

  // The edited one: the same, without the flight, with the gate's effect at
  // the first pass right after the start's.
  KDEffectLog theExpected = sGames[0].mEffects;
  theExpected.erase(theExpected.begin() + 1);
  theExpected.insert(theExpected.begin() + 1, {"gate opens", 0});
  EXPECT_EQ(sGames[1].mEffects, theExpected);
}

}  // namespace kdscenarioedited
