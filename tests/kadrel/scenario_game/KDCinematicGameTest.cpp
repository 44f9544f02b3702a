// A cinematic played end to end through the program's own paths: the entry
// starts the program on the sample data and a game opens through the game
// state with a start hook building the scenario (two cinematic dialog
// lines and one of the normal game, an effect due at 1.5 s and a trigger
// with a 2 s delay). A game message at turn 30 starts cinematic mode, as
// the start-cinematic effect will; the simulation's dialog message shows
// the second line; the end-cinematic game message, sent as the host's
// player sends it, ends the mode at turn 130. The pending effect and the
// trigger then run as long after the end as they were due after the start.
// Played twice, alike.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMDialogMessage.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdcinematicgame {

constexpr uint8_t kTickRate = 40;  ///< ticks per second: 25 ms turns
constexpr uint32_t kFirstTurns = 60;
constexpr uint32_t kSecondTurns = 380;
constexpr uint32_t kStartTurn = 30;
constexpr uint32_t kEndTurn = 70;  ///< of the second run of turns

struct KDCinematicRecord {
  bool mStarted = false;
  std::vector<std::string> mPosts;
  std::vector<std::pair<std::string, uint32_t>> mEffects;  ///< name, scenario ms
  float mStartClock = -1.0f;
  float mEndClock = -1.0f;
  bool mCinematicAfterFirstRun = false;
  bool mCinematicAtTheEnd = true;
  std::vector<uint32_t> mChecksums;
};

std::mutex sLock;
KDCinematicRecord sRecord;  ///< guarded by sLock

void Note(const std::string& inPost) {
  std::lock_guard<std::mutex> theGuard(sLock);
  sRecord.mPosts.push_back(inPost);
}

void BuildScenario(KDScenarioManager& ioManager) {
  ioManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString("due at 1500"), 2));
  ioManager.QueueEffect(static_cast<int32_t>(ioManager.mEffects.size()) - 1, 1500, 0);
  ioManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString("delayed"), 2));
  ioManager.mTriggers.push_back(std::make_unique<KDSMTrigger>());
  KDSMTrigger& theTrigger = *ioManager.mTriggers.back();
  theTrigger.SetConditionWrapper(0, false, 0);
  theTrigger.SetEffectWrapper(0, 0, static_cast<int32_t>(ioManager.mEffects.size()) - 1);
  theTrigger.mDelay = 2;
}

/// Starts cinematic mode with its lines, as the start-cinematic and
/// send-dialog effects will.
class KDStartCinematicMessage : public NEMessage {
 public:
  KDStartCinematicMessage() : NEMessage(213, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    if (theScenario == nullptr) return;
    theScenario->QueueDialogMessage(KDSMDialogMessage(UWideString("game line"), 0));
    theScenario->StartCinematic();
    theScenario->QueueDialogMessage(KDSMDialogMessage(UWideString("first"), 1));
    theScenario->QueueDialogMessage(KDSMDialogMessage(UWideString("second"), 1));
    std::lock_guard<std::mutex> theGuard(sLock);
    sRecord.mStartClock = theScenario->mClock;
  }
};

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

void InstallRecorders() {
  KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
  theHooks.mAddDialogLine = [](const KDSMDialogMessage& inMessage, const UWideString&, uint32_t) {
    Note("line " + inMessage.mText.ToUTF8());
  };
  theHooks.mBeginCinematic = [] { Note("begin"); };
  theHooks.mEndCinematic = [](float, float, float, float) {
    const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    Note("end");
    std::lock_guard<std::mutex> theGuard(sLock);
    if (theScenario != nullptr) sRecord.mEndClock = theScenario->mClock;
  };
}

void RunTurns(uint32_t inTurns, const std::function<std::vector<NEMessage*>(uint32_t)>& inMessagesOf) {
  size_t theBefore = 0;
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    theBefore = sRecord.mChecksums.size();
  }
  KDQueueTurns(inTurns, kTickRate, inMessagesOf);
  KDRunQueuedTurns([&] {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sRecord.mChecksums.size() >= theBefore + inTurns;
  });
}

KDCinematicRecord PlayGame() {
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sRecord = KDCinematicRecord{};
  }
  InstallRecorders();
  gGameState.mSessionSeed = 17;
  UWideString theError;
  gScenarioStartHook = &BuildScenario;
  const bool theStarted = gGameState.StartGame(PersonAndComputer(), theError);
  gScenarioStartHook = nullptr;
  if (!theStarted || gPhysicsThread == nullptr) return KDCinematicRecord{};
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  gPhysicsThread->mNetwork.mChecksumResponse = [](uint8_t, uint32_t, uint32_t inSum) {
    std::lock_guard<std::mutex> theGuard(sLock);
    sRecord.mChecksums.push_back(inSum);
  };
  RunTurns(kFirstTurns, [](uint32_t t) {
    return t == kStartTurn ? std::vector<NEMessage*>{new KDStartCinematicMessage} : std::vector<NEMessage*>{};
  });
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sRecord.mCinematicAfterFirstRun = gCinematicMode != 0;
  }
  // The game screen is done with the first line: the next one shows.
  gPhysicsThread->PostAndWait(kKDPhysicsDialogEnded, 1);
  RunTurns(kSecondTurns, [](uint32_t t) {
    return t == kEndTurn ? std::vector<NEMessage*>{KDSendAsHost(new KDMEndCinematic(0))} : std::vector<NEMessage*>{};
  });
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  KDCinematicRecord theRecord;
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    theRecord = sRecord;
  }
  theRecord.mStarted = true;
  theRecord.mCinematicAtTheEnd = gCinematicMode != 0;
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
    for (const KDSMExecutedEffect& e : theScenario->mExecutedEffects) theRecord.mEffects.emplace_back(e.mName.ToUTF8(), e.mClock);
  }
  theLock->ReadUnlock();
  gPhysicsThread->mNetwork.mChecksumResponse = nullptr;
  KDSMGetInterfaceHooks() = KDSMInterfaceHooks{};
  return theRecord;
}

int64_t EffectTime(const KDCinematicRecord& inRecord, const std::string& inName) {
  for (const auto& [theName, theMs] : inRecord.mEffects) {
    if (theName == inName) return theMs;
  }
  return -1;
}

class KDCinematicGameTest : public KDEntryGameTest {
 protected:
  KDCinematicGameTest() : KDEntryGameTest("kdcinematicgame") {}
};

TEST_F(KDCinematicGameTest, TimersResumeAsIfTheCinematicTookNoTime) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCinematicRecord> theGames = PlayTwiceInProgram<KDCinematicRecord>(&PlayGame);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCinematicRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_TRUE(theGame.mCinematicAfterFirstRun);
    EXPECT_FALSE(theGame.mCinematicAtTheEnd);
    // The line of the normal game was dropped as the cinematic began.
    EXPECT_EQ(theGame.mPosts, (std::vector<std::string>{"begin", "line first", "line second", "end"}));
    ASSERT_GT(theGame.mStartClock, 0.0f);
    ASSERT_GT(theGame.mEndClock, theGame.mStartClock + 2000.0f);
    const float theSpent = theGame.mEndClock - theGame.mStartClock;
    // Due 1500 - start after the start: as long after the end.
    const int64_t theDue = EffectTime(theGame, "due at 1500");
    EXPECT_GE(theDue, static_cast<int64_t>(1500.0f + theSpent) - 1);
    EXPECT_LE(theDue, static_cast<int64_t>(1500.0f + theSpent) + 26);
    // The delay began at one of the first two passes (25 or 525 ms, before
    // the cinematic) and fires at a pass (every 500 ms) 2 s later, moved
    // on by the cinematic's time. Unmoved it would fire at the end itself.
    const int64_t theDelayed = EffectTime(theGame, "delayed");
    EXPECT_GE(theDelayed, static_cast<int64_t>(2025.0f + theSpent) - 1);
    EXPECT_LE(theDelayed, static_cast<int64_t>(3025.0f + theSpent) + 26);
    EXPECT_GT(theDelayed, static_cast<int64_t>(theGame.mEndClock) + 1000);
  }
  EXPECT_EQ(theGames[0].mEffects, theGames[1].mEffects);
  EXPECT_EQ(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdcinematicgame
