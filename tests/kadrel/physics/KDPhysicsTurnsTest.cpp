/*
 * Feeds hand-made turns to the physics object and steps it on the test's own thread, so each
 * result can be traced to one Tick or ProcessTurns call. A turn is a marker giving a message
 * count, a number of ticks and a rate, followed by that many messages. The messages run when the
 * turn is taken, then its ticks move the game clock, and queued saves wait for the turn's end.
 * Later tests follow unit replacements, which stay registered as pairs until a settle or apply
 * step consumes them. Many tests change globals such as gWorld, gCommunications, gKDGameServices
 * and gCameraControl, and put them back at their end because later tests share them.
 */
#include "tests/kadrel/physics/KDPhysicsFixture.h"

#include "engine/fs/FSMemoryFile.h"
#include "engine/tm/TMTime.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/units/KDUGLocation.h"
#include "rts/physics/RTSWindSystem.h"

namespace {

using KDPhysicsTurnsTest = KDPhysicsFixture;

// The rate is in ticks per second: rate 4 gives 1000 / 4 = 250 ms a tick, and three ticks bring
// the clock to 750 ms.
TEST_F(KDPhysicsTurnsTest, MarkerOfThreeTicksAtRateFour) {
  mPhysics->mRunning = true;
  QueueTurn(3, 4);
  mPhysics->Tick();
  EXPECT_EQ(mPhysics->mTickMilliseconds, 250u);
  EXPECT_EQ(mPhysics->mScheduledTicks, 3u);
  EXPECT_FLOAT_EQ(mPhysics->mTickGameMilliseconds, 250.0f);
  mPhysics->Tick();
  mPhysics->Tick();
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 0u);
  EXPECT_EQ(mPhysics->mGameTimeWhole, 750u);
  // The clock is also published outside the physics object, and both copies must agree after a
  // tick.
  EXPECT_EQ(gSimulationSeam.mGameTime, 750u);
  mPhysics->Tick();  // no turn queued: the clock stays
  EXPECT_EQ(mPhysics->mGameTimeWhole, 750u);
  EXPECT_EQ(mPhysics->mTicksExecuted, 3u);
}

// A rate divides the second into ticks, so 0 has no usable tick length. Taken as 1, it gives a
// single tick of 1000 ms.
TEST_F(KDPhysicsTurnsTest, RateZeroFromAPeerIsTakenAsOne) {
  mPhysics->mRunning = true;
  QueueTurn(1, 0);
  mPhysics->Tick();
  EXPECT_EQ(mPhysics->mTickMilliseconds, 1000u);
  EXPECT_EQ(mPhysics->mGameTimeWhole, 1000u);
}

// A turn without ticks uses no game time, so processing goes straight on to the next one. While
// the clock runs, it stops after the first turn that has ticks, because those must be spent before
// later messages may run.
TEST_F(KDPhysicsTurnsTest, ZeroTickTurnsChainInOneProcessing) {
  mPhysics->mRunning = true;
  int32_t theCount = 0;
  QueueTurn(0, 1, {new KDCountingMessage(&theCount)});
  QueueTurn(0, 1, {new KDCountingMessage(&theCount), new KDCountingMessage(&theCount, kNEAddressServer)});
  QueueTurn(2, 1, {new KDCountingMessage(&theCount)});
  QueueTurn(1, 1, {new KDCountingMessage(&theCount)});
  EXPECT_EQ(mPhysics->ProcessTurns(), keseOK);
  // The first three turns carry 1 + 2 + 1 messages; the fourth turn is still queued.
  EXPECT_EQ(theCount, 4);  // the running clock stops at the turn with ticks
  // Of the four messages run, the one made with the server's address is not counted as user input,
  // which leaves three.
  EXPECT_EQ(gUserInputMessageCount, 3u);
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 2u);
  EXPECT_EQ(mCommunications.mProcessedTurns, 3u);
  // What remains is the last turn: its marker and its one message.
  EXPECT_EQ(mPhysics->mServerMessageQueue.size(), 2u);
  // With the clock stopped every queued turn is taken.
  mPhysics->mRunning = false;
  EXPECT_EQ(mPhysics->ProcessTurns(), keseOK);
  EXPECT_EQ(theCount, 5);
  // The new turn's single tick replaces the two that were still unspent; the counts are not added
  // up.
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 1u);
}

// An incomplete turn at the end of the queue is not an error, since its other messages may still
// arrive. Nothing is run or removed until then, so the marker and the one message stay queued and
// the result is keseOK.
TEST_F(KDPhysicsTurnsTest, ATurnRunsOnlyWhenAllItsMessagesAreQueued) {
  mPhysics->mRunning = true;
  int32_t theCount = 0;
  mPhysics->QueueServerMessage(new NEMPhysicsTick(2, 1, 1));
  mPhysics->QueueServerMessage(new KDCountingMessage(&theCount));
  EXPECT_EQ(mPhysics->ProcessTurns(), keseOK);
  EXPECT_EQ(theCount, 0);
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 0u);
  EXPECT_EQ(mPhysics->mServerMessageQueue.size(), 2u);
  mPhysics->QueueServerMessage(new KDCountingMessage(&theCount));
  EXPECT_EQ(mPhysics->ProcessTurns(), keseOK);
  // Both messages run together once the second is there, the one queued earlier included.
  EXPECT_EQ(theCount, 2);
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 1u);
}

// A turn is known to be broken when the next marker comes before the announced number of messages.
// It is dropped whole, and processing picks up again at that next marker.
TEST_F(KDPhysicsTurnsTest, BrokenTurnsAreReportedAndTheNextTurnRuns) {
  mPhysics->mRunning = true;
  int32_t theCount = 0;
  // Three announced, one behind it before the next marker.
  mPhysics->QueueServerMessage(new NEMPhysicsTick(3, 1, 1));
  mPhysics->QueueServerMessage(new KDCountingMessage(&theCount));
  QueueTurn(1, 2, {new KDCountingMessage(&theCount)});
  // The error is returned even though a sound turn ran in the same call, so a caller can't read
  // this result as nothing having been done.
  EXPECT_EQ(mPhysics->ProcessTurns(), keseCorruptData);
  EXPECT_EQ(mPhysics->mBrokenTurns, 1u);
  EXPECT_EQ(theCount, 1);  // only the sound turn ran
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 1u);
  // Rate 2 belongs to the second turn, which shows that the broken marker, with rate 1, did not
  // set the tick length.
  EXPECT_EQ(mPhysics->mTickMilliseconds, 500u);
  EXPECT_TRUE(mPhysics->mServerMessageQueue.empty());
  // Messages without a marker, then a marker announcing fewer than follow.
  mPhysics->mTicksLeftInTurn = 0;
  mPhysics->QueueServerMessage(new KDCountingMessage(&theCount));
  mPhysics->QueueServerMessage(new NEMPhysicsTick(0, 1, 1));
  mPhysics->QueueServerMessage(new KDCountingMessage(&theCount));
  QueueTurn(1, 1);
  EXPECT_EQ(mPhysics->ProcessTurns(), keseCorruptData);
  // Two more faults on top of the first: the message with no marker before it, and the marker that
  // announced none but was followed by one. Neither message runs, so the count of executed
  // messages stays at 1.
  EXPECT_EQ(mPhysics->mBrokenTurns, 3u);
  EXPECT_EQ(theCount, 1);
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 1u);
}

TEST_F(KDPhysicsTurnsTest, AfterAGameEndedTheResetLetsTheNextGameRun) {
  const KDLeftPerson thePerson;
  gWorld.mGameInProgress = true;  // no person left in play: the game ends at once
  mPhysics->mRunning = true;
  MakeWorldUnits(1);
  QueueTurn(1, 1);
  mPhysics->Tick();
  ASSERT_TRUE(mPhysics->mGameOver);
  // The next game on this machine, as a restart or a load resets it.
  gWorld.mGameInProgress = false;
  // The left person is still in place, so the game-in-progress flag has to be off by now;
  // otherwise the next game would end in its first tick as well.
  mPhysics->Reset();
  mPhysics->mRunning = true;
  QueueTurn(2, 1);
  mPhysics->Tick();
  mPhysics->Tick();
  EXPECT_FALSE(mPhysics->mGameOver);
  // Two ticks of 1000 ms. The 1000 ms of the ended game are not in the sum, so the reset also took
  // the clock back to zero.
  EXPECT_EQ(mPhysics->mGameTimeWhole, 2000u) << "the clock of the new game stood still";
  EXPECT_EQ(mPhysics->mTicksExecuted, 2u);
}

// A pause stops time but not the taking of turns: messages still run, while the turn's ticks are
// kept for later.
TEST_F(KDPhysicsTurnsTest, PausedServerRunsTurnsWhileTheClockStays) {
  mPhysics->mRunning = true;
  mCommunications.PauseGame(kNEAddressServer);
  int32_t theCount = 0;
  QueueTurn(2, 1, {new KDCountingMessage(&theCount)});
  mPhysics->Tick();
  mPhysics->Tick();
  // The second tick must not take the turn again, so the message has run once and both ticks are
  // still left.
  EXPECT_EQ(theCount, 1);
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 2u);
  EXPECT_EQ(mPhysics->mGameTimeWhole, 0u);
  mCommunications.ResumeGame();
  mPhysics->Tick();
  // One tick after the resume spends the first of the two kept ticks.
  EXPECT_EQ(mPhysics->mGameTimeWhole, 1000u);
}

TEST_F(KDPhysicsTurnsTest, EndGameRunsOnceAndLaterTicksOnlyAdvanceTheClock) {
  const KDLeftPerson thePerson;
  gWorld.mGameInProgress = true;  // no person left in play: the game ends at once
  mPhysics->mRunning = true;
  KDComplexUnit* theUnit = MakeWorldUnits(1).front();
  QueueTurn(3, 1);
  mPhysics->Tick();
  EXPECT_TRUE(mPhysics->mGameOver);
  EXPECT_EQ(mPhysics->mEndGameCount, 1u);
  EXPECT_NE(mOwner->mGameOverState, 0);
  EXPECT_TRUE(mCommunications.IsGamePaused()) << "the end pauses the host's game";
  // The pause set by the game's end would hold the clock, so it is lifted here to let the turn's
  // two remaining ticks run.
  mCommunications.ResumeGame();
  const int32_t theHitPoints = theUnit->mHitPoints;
  // Past the end nothing counts: no tick, timing sample or autosave time.
  mPhysics->mPreferences.mAutosaveInterval = [] { return 1u; };
  // With an interval of 1 ms and a count above zero, any time counted towards an autosave would
  // send one in the ticks below.
  mPhysics->mPreferences.mNumberOfAutosaves = [] { return 10; };
  const uint32_t theTicks = mPhysics->mTicksExecuted;
  const uint32_t theSamples = mPhysics->mWorkCount + mPhysics->mIntervalCount;
  const uint32_t theAutosaveTime = mPhysics->mAutosaveTimer;
  mPhysics->Tick();
  mPhysics->Tick();
  EXPECT_EQ(mPhysics->mEndGameCount, 1u);
  // All three ticks of the turn reach the clock, the one that ended the game and the two after it.
  EXPECT_EQ(mPhysics->mGameTimeWhole, 3000u);
  EXPECT_EQ(theUnit->mHitPoints, theHitPoints);
  EXPECT_EQ(mPhysics->mTicksExecuted, theTicks);
  EXPECT_EQ(mPhysics->mWorkCount + mPhysics->mIntervalCount, theSamples);
  EXPECT_EQ(mPhysics->mAutosaveTimer, theAutosaveTime);
  EXPECT_TRUE(mCommunications.SentSaveNames().empty());
  gWorld.mGameInProgress = false;
}

/// Lists a unit for removal by its owner, as a death does.
class KDRemoveUnitMessage : public NEMessage {
 public:
  // The unit is held by a plain pointer without a reference, so whoever makes the message must
  // keep the unit alive until it has run.
  explicit KDRemoveUnitMessage(KDComplexUnit* inUnit) : NEMessage(200, kNEAddressAll, 1, 0), mUnit(inUnit) {}
  // This only puts the unit on its player's list. The player takes it out later in the same tick,
  // so the message doesn't change the unit list while the turn's messages are running.
  void Execute() override { mUnit->mPlayer->ScheduleUnitRemoval(mUnit, false); }
  KDComplexUnit* mUnit;
};

TEST_F(KDPhysicsTurnsTest, AUnitListedForRemovalLeavesItsPlayerInTheNextTick) {
  mPhysics->mRunning = true;
  std::vector<KDComplexUnit*> theUnits = MakeWorldUnits(3);
  // Units wait in the owner's pending list until a tick takes them in, so they can't be counted or
  // found by ID before that.
  for (KDComplexUnit* theUnit : theUnits) mOwner->QueuePendingUnit(theUnit);
  QueueTurn(1, 1);
  mPhysics->Tick();  // the owner takes its pending units
  ASSERT_EQ(mOwner->GetUnitCount(), 3);
  KDComplexUnit* const theGone = theUnits[1];
  const uint32_t theID = theGone->mUnitID;
  // Gives the unit a current order, so that the checks below can tell whether removal clears its
  // orders too.
  theGone->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint(5.0f, 5.0f, 0.0f), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  ASSERT_NE(theGone->mCurrentGoal, nullptr);
  QueueTurn(1, 1, {new KDRemoveUnitMessage(theGone)});
  mPhysics->Tick();
  EXPECT_EQ(mOwner->FindUnitByID(theID), nullptr);
  EXPECT_EQ(mOwner->GetUnitCount(), 2);
  EXPECT_TRUE(mOwner->GetUnitsToRemove().empty());
  EXPECT_FALSE(IsInWorldList(theGone));
  // The world list, the player's list and the removal list must each have given up what they held;
  // a higher count would mean that the unit is never freed.
  EXPECT_EQ(theGone->GetReferenceCount(), 1) << "only the maker's reference is left";
  EXPECT_EQ(theGone->mCurrentGoal, nullptr) << "its orders went with it";
  EXPECT_TRUE(theGone->mGoalQueues.front().IsEmpty());
  // The middle one of three was removed, so its neighbours have to be linked to each other again.
  // The walk checks the links, the two lookups after it check the IDs.
  for (const RTSUnit* u = mOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) EXPECT_NE(u, theGone);
  EXPECT_EQ(mOwner->FindUnitByID(theUnits[0]->mUnitID), theUnits[0]);
  EXPECT_EQ(mOwner->FindUnitByID(theUnits[2]->mUnitID), theUnits[2]);
  // The others leave the same way before the fixture lets its units go.
  QueueTurn(1, 1, {new KDRemoveUnitMessage(theUnits[0]), new KDRemoveUnitMessage(theUnits[2])});
  mPhysics->Tick();
  EXPECT_EQ(mOwner->GetUnitCount(), 0);
}

TEST_F(KDPhysicsTurnsTest, SaveNamesFromMessagesStayInTheSaveFolder) {
  struct Case {
    const char* mName;
    const char* mBare;
  };
  // The part after the last slash or backslash is kept, so "C:\\x\\y.kds" becomes "y.kds". An
  // empty result means there is no usable name: nothing follows the last slash, the last part is
  // "..", or the name holds a control character such as a newline.
  const Case theCases[] = {{"game.kds", "game.kds"},   {"../../etc/passwd", "passwd"}, {"C:\\x\\y.kds", "y.kds"},
                           {"saves/..", ""},            {"a/b/", ""},                  {"bad\nname", ""}};
  for (const Case& c : theCases) EXPECT_EQ(KDPhysics::MakeBareName(c.mName), c.mBare) << c.mName;
  // A save that only notes the name it was asked to write under.
  struct KDNotingSave : KDMLoadOrSaveGame {
    KDNotingSave() : KDMLoadOrSaveGame(UWideString("../../evil.kds"), 0, false, true, 0, false) {}
    ESResult PerformSave() override {
      mSavedAs = mFileName.ToUTF8();
      // No file is written. The failure code is returned so that the test can find it again in
      // mLastSaveResult.
      return keseWriteFailed;
    }
    std::string mSavedAs;
  };
  auto* theSave = new KDNotingSave;
  // The handler gives up one reference, so this extra one keeps the object alive after the queue
  // has let it go. The test still reads mSavedAs then, and drops its own reference last.
  theSave->Reference();  // the poster's reference, released by the handler
  mPhysics->HandleThreadMessage(kKDPhysicsSaveGameObject, reinterpret_cast<uintptr_t>(theSave), 0);
  ASSERT_EQ(mPhysics->mSaveGameObjects.size(), 1u);
  // The name is already cut down when the save is queued, before PerformSave can see it.
  EXPECT_EQ(mPhysics->mSaveGameObjects.front()->mFileName.ToUTF8(), "evil.kds");
  mPhysics->PerformQueuedSaves();
  EXPECT_TRUE(mPhysics->mSaveGameObjects.empty());
  EXPECT_EQ(theSave->mSavedAs, "evil.kds");
  EXPECT_EQ(mPhysics->mLastSaveResult, keseWriteFailed);
  theSave->Dereference();
}

/// The game time the last save was written at (-1: none).
int64_t sSavedAt = -1;
// Takes the place of the game's save service and writes nothing. It reads the clock through
// gPhysicsThread, so that pointer must be the physics object under test when a save is performed.
ESResult NoteSaveTime(const UWideString&, uint32_t) {
  sSavedAt = static_cast<int64_t>(gPhysicsThread->mGameTimeWhole);
  return keseOK;
}

// A save has to show the state after the asking turn and before the next turn's messages. With two
// ticks of 250 ms in the asking turn it is written at 500, and the third tick then ends at 750.
// With no ticks it is written at 0, before the two ticks of the next turn bring the clock to 500.
TEST_F(KDPhysicsTurnsTest, ASaveAskedInATurnIsWrittenAtThatTurnsEndBeforeTheNextTurnRuns) {
  struct Case {
    uint8_t mAskingTurnTicks;  ///< 0: the held host's turn without ticks
    int64_t mSavedAt;          ///< game ms after the start
    uint32_t mTimeAfter;       ///< game ms after three ticks
  };
  // 250 ms ticks; the turn behind the asking one has two ticks.
  const Case theCases[] = {{0, 0, 500}, {2, 500, 750}};
  KDCommunications theMachine(false);
  KDCommunications* const theOldMachine = gCommunications;
  gCommunications = &theMachine;
  // The whole service table is copied so that replacing one entry can be undone at the end.
  const KDGameServices theOldServices = gKDGameServices;
  gKDGameServices.mSaveGame = &NoteSaveTime;
  mOwner->mCommID = kNEAddressServer;  // the host's own player saves
  for (const Case& c : theCases) {
    // Each case needs a new physics object, because the expected times count from a clock at zero.
    MakePhysics();
    mPhysics->mRunning = true;
    sSavedAt = -1;
    auto* theSave = new KDMLoadOrSaveGame(UWideString("timed.kds"), 0, false, false, 7, false);
    // The source matches the comm ID given to mOwner above, which ties the request to the host's
    // own player.
    theSave->mSource = kNEAddressServer;
    QueueTurn(c.mAskingTurnTicks, 4, {theSave});
    QueueTurn(2, 4);
    for (int32_t i = 0; i < 3; ++i) mPhysics->Tick();
    EXPECT_EQ(sSavedAt, c.mSavedAt) << int(c.mAskingTurnTicks);
    EXPECT_EQ(mPhysics->mGameTimeWhole, c.mTimeAfter) << int(c.mAskingTurnTicks);
    EXPECT_TRUE(mPhysics->mSaveGameObjects.empty());
    EXPECT_EQ(mPhysics->mLastSaveResult, keseOK);
  }
  gKDGameServices = theOldServices;
  gCommunications = theOldMachine;
}

TEST_F(KDPhysicsTurnsTest, TheHostWhoseGameEndedRunsOutItsTurnAndWritesALaterSave) {
  KDCommunications theMachine(false);
  KDCommunications* const theOldMachine = gCommunications;
  gCommunications = &theMachine;
  const KDGameServices theOldServices = gKDGameServices;
  gKDGameServices.mSaveGame = &NoteSaveTime;
  mOwner->mCommID = kNEAddressServer;
  const KDLeftPerson thePerson;
  gWorld.mGameInProgress = true;  // no person left in play: the game ends at once
  mPhysics->mRunning = true;
  MakeWorldUnits(1);
  sSavedAt = -1;
  auto* theSave = new KDMLoadOrSaveGame(UWideString("ended.kds"), 0, false, false, 7, false);
  theSave->mSource = kNEAddressServer;
  // The game ends in the first of two ticks; the save comes in the paused
  // host's turn without ticks, then one more turn follows.
  QueueTurn(2, 1);
  QueueTurn(0, 1, {theSave});
  QueueTurn(1, 1);
  for (int32_t i = 0; i < 4; ++i) mPhysics->Tick();
  EXPECT_TRUE(mPhysics->mGameOver);
  EXPECT_EQ(mPhysics->mEndGameCount, 1u);
  EXPECT_EQ(sSavedAt, 2000) << "the save waited for a turn's end that never came";
  EXPECT_TRUE(mPhysics->mSaveGameObjects.empty());
  EXPECT_EQ(mPhysics->mTicksLeftInTurn, 0u);
  EXPECT_TRUE(mPhysics->mServerMessageQueue.empty()) << "the turns sent after the end piled up";
  EXPECT_EQ(mPhysics->mTicksExecuted, 1u) << "only the tick that ended the game counts";
  gWorld.mGameInProgress = false;
  gKDGameServices = theOldServices;
  gCommunications = theOldMachine;
}

// The record is taken in the middle of a turn, after one of two ticks, so the restored object has
// to know the tick still owed as well as the time.
TEST_F(KDPhysicsTurnsTest, SavedRecordRoundTrips) {
  mPhysics->mRunning = true;
  QueueTurn(2, 4);
  mPhysics->Tick();
  FSMemoryFile theFile;
  ASSERT_EQ(mPhysics->Persist(theFile), keseOK);
  EXPECT_EQ(theFile.GetLength(), 31u + 82u);
  // Writing left the position at the end of the file, so it has to go back before the record can
  // be read.
  theFile.SetPosition(0);
  KDPhysics theRestored(nullptr, nullptr, false);
  ASSERT_EQ(theRestored.Restore(theFile, 0, 0), keseOK);
  EXPECT_EQ(theRestored.mGameTimeWhole, 250u);
  EXPECT_EQ(theRestored.mTicksLeftInTurn, 1u);
  EXPECT_EQ(theRestored.mTickGameMillisecondsWhole, 250u);
  EXPECT_EQ(theRestored.GetRandomSeed(), mPhysics->GetRandomSeed());
  // Done last, so that the published clock is again that of the fixture's object and not of the
  // restored copy.
  mPhysics->PublishClock();
}

TEST_F(KDPhysicsTurnsTest, TheTickAdvancesTimeOfDayAndWind) {
  RTSWindSettings theSettings;
  gWorld.SetWindSystem(std::make_unique<RTSWindSystem>(64, 64, RTSWindSystem::kWorldCellSize, theSettings));
  const RTSWindSystem& theWind = *gWorld.GetWindSystem();
  mPhysics->mAdvanceTimeOfDay = true;
  gWorld.mTimeOfDay = 0.5f;
  mPhysics->mRunning = true;
  QueueTurn(2, 1);
  mPhysics->Tick();
  mPhysics->Tick();
  // Two ticks of one second each add 2 / 600, so a full step of 1.0 in the time of day takes 600
  // seconds of game time.
  EXPECT_NEAR(gWorld.mTimeOfDay, 0.5f + 2.0f / 600.0f, 1e-6f);
  EXPECT_NE(theWind.GetSeed(), 1u);  // the wind drew from its own generator
  // The world owns the wind system, so theWind must not be used after this line.
  gWorld.SetWindSystem(nullptr);
  gWorld.SetTimeOfDay(KDWorld::kInitialTimeOfDay);
}

/// Autosave preferences as start-up installs them, over plain values: an
/// interval (ms) and a count, with every stored name kept.
struct KDAutosavePreferences {
  uint32_t mInterval = 2500;
  int32_t mCount = 10;
  std::vector<std::string> mStored;
  // The callbacks capture this object's address, so it must stay in place and outlive every tick
  // of the physics object. They read the fields when called, so a value changed after installing
  // still takes effect.
  void InstallIn(KDPhysics& ioPhysics) {
    ioPhysics.mPreferences.mAutosaveInterval = [this] { return mInterval; };
    ioPhysics.mPreferences.mNumberOfAutosaves = [this] { return mCount; };
    ioPhysics.mPreferences.mAutosaveText = [] { return std::string("Autosave"); };
    ioPhysics.mPreferences.mStoreLastAutosave = [this](const std::string& inName) { mStored.push_back(inName); };
  }
};

// Counts 500 ms for each tick. The fifth tick reaches exactly 2500, which is not yet past the
// interval; the sixth makes it 3000 and sends the save.
TEST_F(KDPhysicsTurnsTest, AutosaveCountsRealTickTimeOnTheServerOnly) {
  KDAutosavePreferences theStored;
  theStored.InstallIn(*mPhysics);
  mPhysics->mRunning = true;
  QueueTurn(6, 2);  // 500 ms ticks
  for (int32_t i = 0; i < 6; ++i) mPhysics->Tick();
  std::vector<std::string> theSent = mCommunications.SentSaveNames();
  ASSERT_EQ(theSent.size(), 1u);  // after the sixth tick: 3000 > 2500
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(theSent.front().rfind("Autosave ", 0), 0u);
  EXPECT_EQ(theSent.front().substr(theSent.front().size() - 4), ".kds");
  // Every machine saves it at the same turn, as an autosave, numbered by
  // the turns processed so far.
  const auto& theSave = static_cast<const KDMLoadOrSaveGame&>(*mCommunications.mSent.front().first);
  EXPECT_TRUE(theSave.mSave);
  EXPECT_FALSE(theSave.mLoad);
  EXPECT_TRUE(theSave.mAutosave);
  EXPECT_EQ(theSave.mWaitID, 1u);
  // Its name is kept as the last autosave, for the quick load.
  EXPECT_EQ(theStored.mStored, theSent);
  mCommunications.mServer = false;
  mCommunications.mClient = true;
  QueueTurn(10, 2);
  for (int32_t i = 0; i < 10; ++i) mPhysics->Tick();
  // Ten more ticks make 5000 ms, twice the interval, yet a client sends no save of its own.
  EXPECT_EQ(mCommunications.SentSaveNames().size(), 1u);
  TMTimeOfDay theTime;
  theTime.mYear = 2004;
  // Months count from 0, so 2 is March and appears as 03 in the name below.
  theTime.mMonth = 2;
  theTime.mDay = 5;
  theTime.mHour = 14;
  theTime.mMinute = 7;
  theTime.mSecond = 9;
  EXPECT_EQ(KDPhysics::MakeAutosaveName("Auto", theTime), "Auto 2004.03.05 - 14h.07m.09s.kds");
}

// What lets the host's autosave be written, read from the preferences at
// every tick: a count of 0 or an interval of 0 makes none; a scenario's open
// dialog holds it until the dialog closes.
struct KDAutosaveCase {
  const char* mName;
  uint32_t mInterval;
  int32_t mCount;
  bool mDialogShowing;
  size_t mSaves;
};

class KDAutosaveCases : public KDPhysicsTurnsTest, public ::testing::WithParamInterface<KDAutosaveCase> {};

TEST_P(KDAutosaveCases, ThePreferencesAndAnOpenDialogDecide) {
  const KDAutosaveCase& theCase = GetParam();
  KDAutosavePreferences theStored;
  theStored.mInterval = theCase.mInterval;
  theStored.mCount = theCase.mCount;
  theStored.InstallIn(*mPhysics);
  auto* theScenario = new KDScenarioManager();
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theScenario);
  // The autosave looks at the same flag that the dialog messages set and clear.
  theScenario->mDialogBusy = theCase.mDialogShowing ? 1 : 0;
  mPhysics->mRunning = true;
  QueueTurn(6, 2);  // 500 ms ticks: past 2500 ms at the sixth
  for (int32_t i = 0; i < 6; ++i) mPhysics->Tick();
  EXPECT_EQ(mCommunications.SentSaveNames().size(), theCase.mSaves);
  EXPECT_EQ(theStored.mStored.size(), theCase.mSaves);
  if (theCase.mDialogShowing) {
    // The time kept counting: the save follows the dialog's close at once.
    theScenario->mDialogBusy = 0;
    QueueTurn(1, 2);
    mPhysics->Tick();
    // 3000 ms had built up behind the dialog, so a single tick is enough. Had the timer started
    // again at the close, 500 ms would be far short of 2500.
    EXPECT_EQ(mCommunications.SentSaveNames().size(), 1u);
  }
  // The slot owns the scenario manager, so theScenario points to nothing valid from here on.
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
}

// An interval of 0 has to be treated as off. Compared like other values, it would be exceeded at
// the first tick and make a save.
INSTANTIATE_TEST_SUITE_P(
    Preferences, KDAutosaveCases,
    ::testing::Values(KDAutosaveCase{"Written", 2500, 3, false, 1}, KDAutosaveCase{"NoneKept", 2500, 0, false, 0},
                      KDAutosaveCase{"IntervalOff", 0, 3, false, 0},
                      KDAutosaveCase{"HeldByADialog", 2500, 3, true, 0}),
    [](const ::testing::TestParamInfo<KDAutosaveCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPhysicsTurnsTest, GameClockText) {
  mPhysics->mGameTime = 3725000.0f;
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds.
  EXPECT_EQ(mPhysics->FormatGameClock(), "1.00 01:02:05");
  mPhysics->mGameTime = 360000000.0f;
  // 360000 seconds are 100 hours: the hours grow to three digits and do not turn into days.
  EXPECT_EQ(mPhysics->FormatGameClock(), "1.00 100:00:00");
}

}  // namespace

namespace {

class KDPhysicsReplacementTest : public KDPhysicsFixture {};

// B is in both pairs, as the replacer of A and as the unit replaced by C. The earlier pair
// decides, so B gets kind 4, the replacing side of a change of owner, with A as its partner. C
// replaced B under the same owner, which gives kind 3, and a unit in no pair gives 0.
TEST_F(KDPhysicsReplacementTest, KindsFollowTheEarliestPairAndSettlingForgetsThem) {
  KDUnitClass* theSoldier = MakeClass(1, 1);
  KDComplexUnit* a = MakeUnit(theSoldier);
  KDComplexUnit* b = MakeUnit(theSoldier, 0.0f, 0.0f, mEnemy);
  KDComplexUnit* c = MakeUnit(theSoldier, 0.0f, 0.0f, mEnemy);
  KDComplexUnit* theLoner = MakeUnit(theSoldier);
  // A converted to the enemy as B, then B rebuilt as C.
  mPhysics->RegisterUnitReplacement(a, b);
  mPhysics->RegisterUnitReplacement(b, c);
  std::pair<KDUnit*, KDUnit*> thePair;
  struct Case {
    KDUnit* mUnit;
    int32_t mKind;
  };
  for (const Case& theCase : {Case{a, 2}, Case{b, 4}, Case{c, 3}, Case{theLoner, 0}}) {
    EXPECT_EQ(mPhysics->GetUnitReplacementKind(theCase.mUnit), theCase.mKind);
  }
  EXPECT_EQ(mPhysics->FindUnitReplacement(theLoner, thePair), 0);
  // A failed lookup leaves both pointers null, so the caller can't go on with units from an
  // earlier search.
  EXPECT_EQ(thePair.first, nullptr);
  EXPECT_EQ(thePair.second, nullptr);
  EXPECT_EQ(mPhysics->FindUnitReplacement(b, thePair), 4);
  EXPECT_EQ(thePair.first, a);
  // Taken while the registered pair still holds a reference to A. Settling must give back exactly
  // that one.
  const int32_t theCount = a->GetReferenceCount();
  mPhysics->SettleUnitChanges();
  EXPECT_TRUE(mPhysics->mUnitReplacements.empty());
  EXPECT_EQ(a->GetReferenceCount(), theCount - 1);
  EXPECT_EQ(mPhysics->GetUnitReplacementKind(a), 0);
}

TEST_F(KDPhysicsReplacementTest, TheGameCameraFollowsARebuiltUnitAtTheSettleStep) {
  KDUnitClass* theSoldier = MakeClass(1, 1);
  KDComplexUnit* theOld = MakeUnit(theSoldier, 3.0f, 3.0f);
  KDComplexUnit* theNew = MakeUnit(theSoldier, 3.0f, 3.0f);
  for (KDComplexUnit* theUnit : {theOld, theNew}) {
    theUnit->mTileX = 3;
    theUnit->mTileY = 3;
  }
  gCameraControl.SetMap(nullptr, false);
  gCameraControl.FollowUnit(theOld, true, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(gCameraControl.mFollowedUnit, theOld);
  ASSERT_EQ(gCameraControl.mLookedAtUnit, theOld);
  mPhysics->RegisterUnitReplacement(theOld, theNew);
  // Until the tick settles, the camera keeps the unit it had.
  EXPECT_EQ(gCameraControl.mFollowedUnit, theOld);
  // The settle step moves both camera targets, the followed unit and the looked-at unit, to the
  // replacement. Changing just one would leave the camera tied to the old unit.
  mPhysics->SettleUnitChanges();
  EXPECT_EQ(gCameraControl.mFollowedUnit, theNew);
  EXPECT_EQ(gCameraControl.mLookedAtUnit, theNew);
  // The camera is global and would keep pointing at a unit of this test after the fixture has let
  // it go.
  gCameraControl.StopFollowingUnit();
  gCameraControl.StopLookingAt();
  gCameraControl.SetMap(nullptr, true);
}

// Both units belong to one owner, so the kind depends on which of them is the citizen. Each
// direction has its own pair of values, one for the unit replaced and one for its replacer.
TEST_F(KDPhysicsReplacementTest, CitizenshipChangesWithinOneOwner) {
  KDComplexUnit* theCitizen = MakeUnit(MakeClass(2, 6));
  KDComplexUnit* theSoldier = MakeUnit(MakeClass(1, 1));
  mPhysics->RegisterUnitReplacement(theCitizen, theSoldier);
  EXPECT_EQ(mPhysics->GetUnitReplacementKind(theCitizen), KDPhysics::kReplacedCitizenByOther);
  EXPECT_EQ(mPhysics->GetUnitReplacementKind(theSoldier), KDPhysics::kReplacerOtherForCitizen);
  // The first pair has to be used up before the reverse one is registered. As the earliest pair
  // decides, both units would otherwise still be answered from the first change.
  mPhysics->ApplyUnitReplacements();
  mPhysics->RegisterUnitReplacement(theSoldier, theCitizen);
  EXPECT_EQ(mPhysics->GetUnitReplacementKind(theSoldier), KDPhysics::kReplacedOtherByCitizen);
  EXPECT_EQ(mPhysics->GetUnitReplacementKind(theCitizen), KDPhysics::kReplacerCitizenForOther);
}

}  // namespace
