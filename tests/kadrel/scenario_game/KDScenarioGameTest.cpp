// A scenario played end to end through the program's own paths: the entry
// starts the program on the sample data; a game of one person and one
// computer player opens through the game state with a start hook building
// the scenario (a start trigger with the counter, a chat trigger, a
// resource trigger with a 5 s delay and two alternatives); the simulation
// runs the turns, the person's in-game chat message carries a typed line and
// another gives the person resources. The same game is played twice and
// gives the same effects at the same times and the same checksums.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESRecording.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/URegistry.h"
#include "engine/u/UShutdown.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/persistent/KDGameState.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "engine/ne/NEMessage.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace fs = std::filesystem;

namespace kdscenariogame {

constexpr uint32_t kScenarioTurns = 440;
constexpr uint8_t kScenarioTickRate = 40;  ///< ticks per second
constexpr uint32_t kPoorTurn = 1;
constexpr uint32_t kChatTurn = 60;
constexpr uint32_t kChatAgainTurn = 120;
constexpr uint32_t kRichTurn = 80;
constexpr int32_t kFood = 2;  ///< resource 2, value code 5

/// What one game showed.
struct KDScenarioRecord {
  bool mStarted = false;
  bool mHumanAndComputer = false;
  std::vector<std::pair<std::string, uint32_t>> mEffects;  ///< name, scenario ms
  std::vector<uint32_t> mChecksums;
  uint32_t mCounterElapsed = 0;
  bool mCounterShown = false;
  /// The scenario section the save path built at the end, and the bytes of
  /// the section read back from it and written again.
  std::vector<unsigned char> mSavedSection;
  std::vector<unsigned char> mResavedSection;
  std::vector<uint8_t> mLiveFired;
  std::vector<uint8_t> mSavedFired;
  uint32_t mChatTime = 0;
  uint32_t mRichTime = 0;
  uint32_t mSeed = 0;
  size_t mApplied = 0;           ///< records of applied effects
  int32_t mRecordedLimit = 0;    ///< the population limit the record holds
  int32_t mPopulationLimit = 0;  ///< the person's limit at the end
};

KDTurnChecksums sChecksums;
uint32_t sChatTime = 0;            ///< simulation thread only while the clock runs
uint32_t sRichTime = 0;
std::vector<KDScenarioRecord> sGames;

/// The sample scenario: a start trigger, a chat trigger and a resource
/// trigger, each naming its effects.
void BuildScenario(KDScenarioManager& ioManager) {
  const auto theEffect = [&](const char* inName) {
    ioManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString(inName), 0));
    return static_cast<int32_t>(ioManager.mEffects.size()) - 1;
  };
  const auto theCondition = [&](const KDSMCondition& inCondition) {
    ioManager.mConditions.push_back(std::make_unique<KDSMCondition>(inCondition));
    return static_cast<int32_t>(ioManager.mConditions.size()) - 1;
  };
  const auto theTrigger = [&]() -> KDSMTrigger& {
    ioManager.mTriggers.push_back(std::make_unique<KDSMTrigger>());
    return *ioManager.mTriggers.back();
  };
  // A game effect starts the scenario counter at game start.
  const int32_t theCounter = theEffect("show counter");
  KDSMEffect& theCounterEffect = *ioManager.mEffects[static_cast<size_t>(theCounter)];
  theCounterEffect.mCategory = kkdsmeGame;
  theCounterEffect.mGameSubtype = 6;
  theCounterEffect.mAmount = 0;
  theCounterEffect.mAmount2 = 600;
  theCounterEffect.mAtArea = 0;
  theCounterEffect.mSwitch = 0;
  theCounterEffect.mExtraText = UWideString("Time");
  theTrigger().SetEffectWrapper(0, 0, theCounter);

  KDSMCondition theChat;
  theChat.mType = kkdsmcChatMessage;
  theChat.mText = UWideString("Attack");
  theChat.mPlayers = 7;
  KDSMTrigger& theChatTrigger = theTrigger();
  theChatTrigger.SetConditionWrapper(0, false, theCondition(theChat));
  theChatTrigger.SetEffectWrapper(0, 0, theEffect("chat"));

  KDSMCondition theRich;
  theRich.mType = kkdsmcPlayerResource;
  theRich.mPlayers = 7;
  theRich.mValueCode = 5;
  theRich.mComparison = 3;
  theRich.mThreshold = 100;
  KDSMTrigger& theRichTrigger = theTrigger();
  theRichTrigger.SetConditionWrapper(0, false, theCondition(theRich));
  theRichTrigger.mDelay = 5;
  // Either alternative sets the person's population limit to 150, which
  // the manager records for saved games.
  const auto thePopulation = [&](const char* inName) {
    const int32_t theIndex = theEffect(inName);
    KDSMEffect& e = *ioManager.mEffects[static_cast<size_t>(theIndex)];
    e.mCategory = kkdsmePlayer;
    e.mPlayerSubtype = 4;
    e.mTargetPlayers = 7;
    e.mResourceType = 8;
    e.mResourceMode = 0;
    e.mValueText = UWideString("150");
    return theIndex;
  };
  theRichTrigger.SetEffectWrapper(0, 0, thePopulation("rich A"));
  theRichTrigger.SetEffectOperator(0, kkdsmoOr);
  theRichTrigger.SetEffectWrapper(1, 0, thePopulation("rich B"));
}

/// A game message that sets the person's food, as gathering would.
class KDSetFoodMessage : public NEMessage {
 public:
  KDSetFoodMessage(int32_t inAmount, uint32_t* outTime)
      : NEMessage(211, kNEAddressAll, 1, 0), mAmount(inAmount), mTime(outTime) {}
  void Execute() override {
    if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr) {
      thePlayer->SetResourceAmount(kFood, mAmount);
      if (mTime != nullptr) *mTime = KDGetGameClock();
    }
  }

 private:
  int32_t mAmount;
  uint32_t* mTime;
};

/// The person's typed chat line, as the chat form sends it; it notes when
/// the first one ran.
class KDTypedChatMessage : public KDMInGameChat {
 public:
  explicit KDTypedChatMessage(uint8_t inSender) : KDMInGameChat(0, 0, -1, false) {
    mText = UWideString("Attack now");
    mSource = inSender;
  }
  void Execute() override {
    if (sChatTime == 0) sChatTime = KDGetGameClock();
    KDMInGameChat::Execute();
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

void RunTurns(uint8_t inPerson) {
  for (uint32_t t = 0; t < kScenarioTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kPoorTurn) theMessages.push_back(new KDSetFoodMessage(0, nullptr));
    if (t == kRichTurn) theMessages.push_back(new KDSetFoodMessage(100, &sRichTime));
    if (t == kChatTurn || t == kChatAgainTurn) theMessages.push_back(new KDTypedChatMessage(inPerson));
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kScenarioTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sChecksums.RunUntil(kScenarioTurns);
}

KDScenarioRecord PlayGame() {
  KDScenarioRecord theRecord;
  gGameState.mSessionSeed = 17;
  UWideString theError;
  gScenarioStartHook = &BuildScenario;
  theRecord.mStarted = gGameState.StartGame(PersonAndComputer(), theError);
  gScenarioStartHook = nullptr;
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  const KDPlayer* const thePerson = gWorld.GetKDPlayer(1);
  const KDPlayer* const theComputer = gWorld.GetKDPlayer(2);
  theRecord.mHumanAndComputer =
      thePerson != nullptr && thePerson->IsHuman() && theComputer != nullptr && !theComputer->IsHuman();
  const uint32_t theCommID = thePerson != nullptr ? thePerson->mCommID : 0;
  theLock->ReadUnlock();

  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  sChatTime = sRichTime = 0;
  sChecksums.Listen();
  RunTurns(static_cast<uint8_t>(theCommID));
  theRecord.mChecksums = sChecksums.Sums();
  theLock->ReadLock();
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
    for (const KDSMExecutedEffect& e : theScenario->mExecutedEffects) theRecord.mEffects.emplace_back(e.mName.ToUTF8(), e.mClock);
    theRecord.mApplied = theScenario->mAppliedEffects.size();
    if (!theScenario->mAppliedEffects.empty()) theRecord.mRecordedLimit = theScenario->mAppliedEffects[0]->mRecordedValue;
    if (const KDPlayer* const thePerson = gWorld.GetKDPlayer(1); thePerson != nullptr) {
      theRecord.mPopulationLimit = thePerson->GetPopulationLimit(true);
    }
    if (theScenario->mCounter != nullptr) {
      theRecord.mCounterElapsed = theScenario->mCounter->mElapsed;
      theRecord.mCounterShown = theScenario->mCounter->IsShown();
    }
  }
  // The running scenario's section, as a save writes it (the save cannot
  // be built whole while other sections have no source).
  if (KDScenarioManager* const theLive = gWorld.GetScenarioManager(); theLive != nullptr) {
    FSMemoryFile theFile;
    KDScenarioManager theLoaded;
    FSMemoryFile theAgain;
    if (theLive->Persist(2, 25, theFile) == keseOK && theFile.SetPosition(0) == keseOK &&
        theLoaded.Restore(2, 25, theFile) == keseOK && theLoaded.Persist(2, 25, theAgain) == keseOK) {
      theRecord.mSavedSection = theFile.GetBytes();
      theRecord.mResavedSection = theAgain.GetBytes();
      for (const auto& t : theLoaded.mTriggers) theRecord.mSavedFired.push_back(t->mFired);
    }
  }
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
    for (const auto& t : theScenario->mTriggers) theRecord.mLiveFired.push_back(t->mFired);
  }
  theRecord.mChatTime = sChatTime;
  theRecord.mRichTime = sRichTime;
  theRecord.mSeed = gSimulationSeam.mSynchronizedRandom != nullptr ? gSimulationSeam.mSynchronizedRandom->GetSeed() : 0;
  theLock->ReadUnlock();
  sChecksums.Stop();
  return theRecord;
}

class KDScenarioGameTest : public KDEntryGameTest {
 protected:
  KDScenarioGameTest() : KDEntryGameTest("kdscenariogame") {}
};

/// The game ms of the effect named inName, or -1; inCount says how often it ran.
int64_t EffectTime(const KDScenarioRecord& inRecord, const std::string& inName, int32_t& outCount) {
  int64_t theTime = -1;
  outCount = 0;
  for (const auto& [theName, theMs] : inRecord.mEffects) {
    if (theName.rfind(inName, 0) != 0) continue;
    ++outCount;
    theTime = theMs;
  }
  return theTime;
}

TEST_F(KDScenarioGameTest, TheScriptRunsItsTriggersOnceEachAtTheirTimesAndAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sGames.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    sGames.push_back(PlayGame());
    sGames.push_back(PlayGame());
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(sGames.size(), 2u);
  for (const KDScenarioRecord& theGame : sGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_TRUE(theGame.mHumanAndComputer);
    ASSERT_EQ(theGame.mChecksums.size(), kScenarioTurns);
    int32_t theCount = 0;
    // The start trigger ran at game start, before the first tick; the
    // scenario clock runs with the game clock.
    EXPECT_EQ(EffectTime(theGame, "show counter", theCount), 0);
    EXPECT_EQ(theCount, 1);
    EXPECT_TRUE(theGame.mCounterShown);
    EXPECT_GT(theGame.mCounterElapsed, 10000u);  // 11 s of 25 ms ticks, less the first turn
    // The typed line fires the chat trigger at the next pass, once.
    const int64_t theChat = EffectTime(theGame, "chat", theCount);
    EXPECT_EQ(theCount, 1);
    EXPECT_GE(theChat, theGame.mChatTime);
    EXPECT_LE(theChat, theGame.mChatTime + 525);
    // The food held from kRichTurn on fires one alternative 5 s later.
    const int64_t theRich = EffectTime(theGame, "rich", theCount);
    EXPECT_EQ(theCount, 1);
    EXPECT_GE(theRich, theGame.mRichTime + 5000);
    EXPECT_LE(theRich, theGame.mRichTime + 5000 + 1025);
    // It set the limit and recorded it once.
    EXPECT_EQ(theGame.mApplied, 1u);
    EXPECT_EQ(theGame.mRecordedLimit, 150);
    EXPECT_EQ(theGame.mPopulationLimit, 150);
  }
  for (const KDScenarioRecord& theGame : sGames) {
    // The running scenario goes into the save whole and reads back to the
    // same bytes, with the triggers' progress.
    ASSERT_FALSE(theGame.mSavedSection.empty());
    EXPECT_EQ(theGame.mResavedSection, theGame.mSavedSection);
    EXPECT_EQ(theGame.mSavedFired, theGame.mLiveFired);
    EXPECT_EQ(theGame.mLiveFired.size(), 3u);
  }
  EXPECT_EQ(sGames[0].mSavedSection, sGames[1].mSavedSection);
  EXPECT_EQ(sGames[0].mEffects, sGames[1].mEffects);
  EXPECT_EQ(sGames[0].mSeed, sGames[1].mSeed);
  for (uint32_t t = 0; t < kScenarioTurns; ++t) ASSERT_EQ(sGames[0].mChecksums[t], sGames[1].mChecksums[t]) << "turn " << t;
}

}  // namespace kdscenariogame
