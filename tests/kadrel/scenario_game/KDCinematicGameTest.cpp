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
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/scenario/KDSMAnimation.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMDialogMessage.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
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

std::vector<uint32_t>* sChecksums = nullptr;  ///< the running game's record's; guarded by sLock

/// Seeds the opened game's simulation and sends its checksums to
/// ioChecksums; false without a simulation.
bool ListenToRecordedGame(std::vector<uint32_t>& ioChecksums) {
  if (gPhysicsThread == nullptr) return false;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sChecksums = &ioChecksums;
  }
  gCommunications->mChecksumWatch = [](uint32_t, uint32_t inSum) {
    std::lock_guard<std::mutex> theGuard(sLock);
    if (sChecksums != nullptr) sChecksums->push_back(inSum);
  };
  return true;
}

/// Opens a game of the person and the computer whose scenario inBuild
/// makes, its checksums going to ioChecksums; false when it did not open.
bool OpenRecordedGame(uint32_t inSeed, void (*inBuild)(KDScenarioManager&), std::vector<uint32_t>& ioChecksums) {
  gGameState.mSessionSeed = inSeed;
  UWideString theError;
  gScenarioStartHook = inBuild;
  const bool theStarted = gGameState.StartGame(PersonAndComputer(), theError);
  gScenarioStartHook = nullptr;
  return theStarted && ListenToRecordedGame(ioChecksums);
}

/// Opens the compiled sample scenario inFile for the person, as the
/// scenario list starts it, its checksums going to ioChecksums.
bool OpenRecordedScenario(uint32_t inSeed, const char* inFile, std::vector<uint32_t>& ioChecksums) {
  gGameState.mSessionSeed = inSeed;
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkScenario;
  theOptions.mMapType = UWideString(inFile);
  theOptions.mPlayerSlots[0].mState = 1;
  theOptions.mPlayerSlots[0].mName = UWideString("P0");
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  UWideString theError;
  return gGameState.StartGame(theOptions, theError) && ListenToRecordedGame(ioChecksums);
}

void RunTurns(uint32_t inTurns, const std::function<std::vector<NEMessage*>(uint32_t)>& inMessagesOf) {
  size_t theBefore = 0;
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    theBefore = sChecksums->size();
  }
  KDQueueTurns(inTurns, kTickRate, inMessagesOf);
  KDRunQueuedTurns([&] {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sChecksums->size() >= theBefore + inTurns;
  });
}

/// The effects the scenario ran, by name and scenario clock; the checksums
/// go nowhere from here on.
std::vector<std::pair<std::string, uint32_t>> CloseRecordedGame(const KDScenarioManager* inScenario) {
  std::vector<std::pair<std::string, uint32_t>> theEffects;
  if (inScenario != nullptr) {
    for (const KDSMExecutedEffect& e : inScenario->mExecutedEffects) theEffects.emplace_back(e.mName.ToUTF8(), e.mClock);
  }
  gCommunications->mChecksumWatch = nullptr;
  std::lock_guard<std::mutex> theGuard(sLock);
  sChecksums = nullptr;
  return theEffects;
}

KDCinematicRecord PlayGame() {
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sRecord = KDCinematicRecord{};
  }
  InstallRecorders();
  if (!OpenRecordedGame(17, &BuildScenario, sRecord.mChecksums)) return KDCinematicRecord{};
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
  theRecord.mEffects = CloseRecordedGame(gWorld.GetScenarioManager());
  theLock->ReadUnlock();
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

// ---- A told story ---------------------------------------------------------------
// The sample cinematic, told by its own start trigger from the scenario
// file the scenario compiler made of data/scenarios/Horn.txt, started as the
// scenario list starts it: three soldiers salute to a
// horn, the camera flies a path through three camera units, two lines are
// spoken 2.5 s in, the first with the camera moved to its speaker, and the
// cinematic ends 6 s in. The told run is played twice, alike; a third run
// is ended early by the end message the Escape key sends. An effect due at
// 1.5 s in the game runs as long after the end as it was due after the
// start, and so does a trigger whose 2 s delay began before the cinematic.

/// Names and the salute's slot in data/scenarios/Horn.txt.
constexpr const char* kStorySpeakers = "speakers";
constexpr const char* kStoryAfterEffect = "due at 1500";
constexpr const char* kStoryHeldEffect = "held 2 s";  ///< of a trigger with a 2 s delay
constexpr int32_t kStorySaluteSlot = 2;

constexpr uint32_t kStoryFirstTurns = 120;   ///< 3 s: the path flown, the first line spoken
constexpr uint32_t kStorySecondTurns = 400;  ///< on to 13 s: the ending takes 3 s
constexpr uint32_t kEscapeTurn = 20;         ///< of the second run of turns: 3.5 s in

/// What a look at the world found, by the simulation thread.
struct KDStoryLook {
  bool mPathPlaying = false;
  int32_t mViewMode = -1;
  size_t mHeld = 0;
  size_t mSaluting = 0;
  bool mSoundPlays = false;
  float mSpeakerDistance = -1.0f;  ///< the camera's look-at point to the speaker
  bool mCinematic = false;
};

struct KDStoryRecord {
  bool mStarted = false;
  std::vector<std::string> mPosts;
  std::vector<KDStoryLook> mLooks;
  std::vector<std::pair<std::string, uint32_t>> mEffects;
  size_t mCameraUnits = 0;
  float mStartClock = -1.0f;
  float mEndClock = -1.0f;
  bool mCinematicAtTheEnd = true;
  int32_t mLocalGameOver = -1;  ///< the person's game-over state at the end
  bool mStandardVictory = true;  ///< the file's setting, in the running world
  std::vector<uint32_t> mChecksums;
};

KDStoryRecord sStory;  ///< guarded by sLock
bool sEscape = false;  ///< the run ends the cinematic by the end message

void NoteStory(const std::string& inPost) {
  std::lock_guard<std::mutex> theGuard(sLock);
  sStory.mPosts.push_back(inPost);
}

const KDSMObject* FindSpeakers(const KDScenarioManager& inScenario) {
  for (const auto& theObject : inScenario.mObjects) {
    if (theObject->mName == UWideString(kStorySpeakers)) return theObject.get();
  }
  return nullptr;
}

class KDStoryLookMessage : public NEMessage {
 public:
  KDStoryLookMessage() : NEMessage(218, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    if (theScenario == nullptr) return;
    KDStoryLook theLook;
    theLook.mPathPlaying = gCameraControl.IsPathPlaying();
    theLook.mViewMode = gCameraControl.mViewMode;
    theLook.mCinematic = gCinematicMode != 0;
    const KDSMAnimationManager& theAnimations = *theScenario->mAnimationManager;
    theLook.mHeld = theAnimations.mUnits.size();
    for (const auto& [theID, theEntry] : theAnimations.mUnits) {
      const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
      if (theUnit != nullptr && theUnit->mComplexUnit != nullptr &&
          theUnit->mComplexUnit->mAnimationState == kStorySaluteSlot) {
        ++theLook.mSaluting;
      }
    }
    for (const auto& theAnimation : theAnimations.mAnimations) theLook.mSoundPlays |= theAnimation->mSoundInstance != -1;
    if (const KDSMObject* const theObject = FindSpeakers(*theScenario); theObject != nullptr && !theObject->mUnitIds.empty()) {
      if (const auto* const theSpeaker = static_cast<const KDUnit*>(gWorld.FindUnit(theObject->mUnitIds.front()))) {
        const GE3DPoint theAt = theSpeaker->GetPosition();
        const GE3DPoint& theLookAt = gCameraControl.GetLookAt();
        theLook.mSpeakerDistance = std::hypot(theLookAt.x - theAt.x, theLookAt.y - theAt.y);
      }
    }
    std::lock_guard<std::mutex> theGuard(sLock);
    sStory.mLooks.push_back(theLook);
  }
};

void InstallStoryRecorders() {
  KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
  theHooks.mAddDialogLine = [](const KDSMDialogMessage& inMessage, const UWideString&, uint32_t) {
    NoteStory("line " + inMessage.mText.ToUTF8().substr(0, 4));
  };
  theHooks.mBeginCinematic = [] {
    const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    NoteStory("begin");
    std::lock_guard<std::mutex> theGuard(sLock);
    if (theScenario != nullptr) sStory.mStartClock = theScenario->mClock;
  };
  theHooks.mEndCinematic = [](float, float, float, float) {
    const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    NoteStory("end");
    std::lock_guard<std::mutex> theGuard(sLock);
    if (theScenario != nullptr) sStory.mEndClock = theScenario->mClock;
  };
  // The interface's check of names from scenario files.
  gScenarioIsContainedName = &KDIsContainedRelativeName;
}

std::vector<NEMessage*> Look() { return {new KDStoryLookMessage}; }

KDStoryRecord PlayStory() {
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sStory = KDStoryRecord{};
  }
  InstallStoryRecorders();
  if (!OpenRecordedScenario(23, "Horn.scn", sStory.mChecksums)) return KDStoryRecord{};
  // Looks: the path in flight and the salute (0.5 s), the line's camera (3 s).
  RunTurns(kStoryFirstTurns, [](uint32_t t) {
    return t == 20 || t == kStoryFirstTurns - 1 ? Look() : std::vector<NEMessage*>{};
  });
  // The game screen is done with the first line, then with the second.
  gPhysicsThread->PostAndWait(kKDPhysicsDialogEnded, 1);
  gPhysicsThread->PostAndWait(kKDPhysicsDialogEnded, 0);
  RunTurns(kStorySecondTurns, [](uint32_t t) {
    std::vector<NEMessage*> theTurn;
    if (sEscape && t == kEscapeTurn) theTurn.push_back(KDSendAsHost(new KDMEndCinematic(0)));
    if (t == kStorySecondTurns - 1) theTurn.push_back(new KDStoryLookMessage);
    return theTurn;
  });
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  KDStoryRecord theRecord;
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    theRecord = sStory;
  }
  theRecord.mStarted = true;
  theRecord.mCinematicAtTheEnd = gCinematicMode != 0;
  if (const KDPlayer* const theLocal = gWorld.GetLocalPlayer()) theRecord.mLocalGameOver = theLocal->mGameOverState;
  theRecord.mStandardVictory = gWorld.mStandardVictory;
  if (const KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
    for (const int32_t theID : theScenario->mCameraUnits) {
      const auto* const theCamera = static_cast<const KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID)));
      if (theCamera != nullptr && theCamera->mUnitClass != nullptr &&
          theCamera->mUnitClass->mClassID == KDSMCameraPath::kCameraUnitClass) {
        ++theRecord.mCameraUnits;
      }
    }
  }
  theRecord.mEffects = CloseRecordedGame(gWorld.GetScenarioManager());
  theLock->ReadUnlock();
  KDSMGetInterfaceHooks() = KDSMInterfaceHooks{};
  gScenarioIsContainedName = nullptr;
  return theRecord;
}

int64_t StoryEffectTime(const KDStoryRecord& inRecord, const std::string& inName) {
  for (const auto& [theName, theMs] : inRecord.mEffects) {
    if (theName == inName) return theMs;
  }
  return -1;
}

TEST_F(KDCinematicGameTest, AStoryIsToldAndAnEarlyEndShiftsTimersByLess) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDStoryRecord> theRuns;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] {
    sEscape = false;
    theRuns.push_back(PlayStory());
    theRuns.push_back(PlayStory());
    sEscape = true;
    theRuns.push_back(PlayStory());
    sEscape = false;
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  ASSERT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theRuns.size(), 3u);
  for (const KDStoryRecord& theRun : theRuns) {
    ASSERT_TRUE(theRun.mStarted);
    EXPECT_EQ(theRun.mCameraUnits, 3u);
    EXPECT_FALSE(theRun.mCinematicAtTheEnd);
    EXPECT_EQ(theRun.mPosts, (std::vector<std::string>{"begin", "line Hold", "line They", "end"}));
    ASSERT_EQ(theRun.mLooks.size(), 3u);
    // Half a second in: the camera flies the path, the soldiers salute to the horn.
    const KDStoryLook& theFlight = theRun.mLooks[0];
    EXPECT_TRUE(theFlight.mCinematic);
    EXPECT_TRUE(theFlight.mPathPlaying);
    EXPECT_EQ(theFlight.mViewMode, 3);
    EXPECT_EQ(theFlight.mHeld, 3u);
    EXPECT_EQ(theFlight.mSaluting, 3u);
    EXPECT_TRUE(theFlight.mSoundPlays);
    // The first line moved the camera on to its speaker.
    const KDStoryLook& theLine = theRun.mLooks[1];
    EXPECT_FALSE(theLine.mPathPlaying);
    EXPECT_EQ(theLine.mViewMode, 0);
    EXPECT_GE(theLine.mSpeakerDistance, 0.0f);
    EXPECT_LT(theLine.mSpeakerDistance, 0.5f);
    // After the end the soldiers are let go.
    EXPECT_FALSE(theRun.mLooks[2].mCinematic);
    EXPECT_EQ(theRun.mLooks[2].mHeld, 0u);
    // Due 1500 ms into the game, it ran as long after the end.
    ASSERT_GT(theRun.mStartClock, 0.0f);
    ASSERT_GT(theRun.mEndClock, theRun.mStartClock);
    const float theSpent = theRun.mEndClock - theRun.mStartClock;
    const int64_t theDue = StoryEffectTime(theRun, kStoryAfterEffect);
    EXPECT_GE(theDue, static_cast<int64_t>(1500.0f + theSpent) - 1);
    EXPECT_LE(theDue, static_cast<int64_t>(1500.0f + theSpent) + 26);
    // The trigger held true from a pass before the cinematic (25 or 525 ms)
    // and fires at a pass 2 s on, moved on by the cinematic's time.
    // Unmoved it would fire at the end itself.
    const int64_t theHeld = StoryEffectTime(theRun, kStoryHeldEffect);
    EXPECT_GE(theHeld, static_cast<int64_t>(2025.0f + theSpent) - 1);
    EXPECT_LE(theHeld, static_cast<int64_t>(3025.0f + theSpent) + 26);
    EXPECT_GT(theHeld, static_cast<int64_t>(theRun.mEndClock) + 1000);
    // The effect due after the story ends nothing, and the story turns the
    // standard victory off: a side without key units is not out once the
    // cinematic has ended. The game goes on.
    EXPECT_EQ(theRun.mLocalGameOver, 0);
    EXPECT_FALSE(theRun.mStandardVictory);
  }
  // Told twice alike; the early end is told in less time.
  EXPECT_EQ(theRuns[0].mEffects, theRuns[1].mEffects);
  KDExpectSameChecksums(theRuns[0].mChecksums, theRuns[1].mChecksums);
  // Each end lasts its 3 s transition: from 6 s, or from the escape at 3.5 s.
  EXPECT_GT(theRuns[0].mEndClock, 8900.0f);
  EXPECT_LT(theRuns[2].mEndClock, 7000.0f);
  EXPECT_LT(StoryEffectTime(theRuns[2], kStoryAfterEffect), StoryEffectTime(theRuns[0], kStoryAfterEffect) - 2000);
  EXPECT_LT(StoryEffectTime(theRuns[2], kStoryHeldEffect), StoryEffectTime(theRuns[0], kStoryHeldEffect) - 2000);
}

}  // namespace kdcinematicgame
