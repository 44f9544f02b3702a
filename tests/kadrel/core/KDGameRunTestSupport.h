// Support of the tests that play games through the program's entry: a
// fixture with its own registry and run folder, an interface that plays
// once the start-up queue is done, and the run of the queued turns.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/es/ESRecording.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/URegistry.h"
#include "engine/u/UShutdown.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/persistent/KDSavedGameImage.h"

/// Starts the simulation on the queued turns and waits (three minutes at
/// most) until inDone says the turns arrived and the last turn's tick ran;
/// then the clock stops.
inline void KDRunQueuedTurns(const std::function<bool()>& inDone) {
  gPhysicsThread->Post(kRTSPhysicsStart);
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (!inDone() && std::chrono::steady_clock::now() < theDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last turn's tick runs after its checksum: wait for the turn to end.
  const auto theLeft = std::chrono::duration_cast<std::chrono::milliseconds>(theDeadline - std::chrono::steady_clock::now());
  KDWaitForTurnEnd(static_cast<uint32_t>(std::max<int64_t>(theLeft.count(), 0)));
  gPhysicsThread->PostAndWait(kRTSPhysicsStop);
}

/// Queues inTurns one-tick turns at inTickRate with the game messages
/// inMessagesOf gives for each turn, as the communications deliver them.
inline void KDQueueTurns(uint32_t inTurns, uint8_t inTickRate,
                         const std::function<std::vector<NEMessage*>(uint32_t)>& inMessagesOf) {
  for (uint32_t t = 0; t < inTurns; ++t) {
    const std::vector<NEMessage*> theMessages = inMessagesOf(t);
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, inTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

/// The checksums the simulation answers each turn with, gathered on its
/// thread while a test game runs.
class KDTurnChecksums {
 public:
  /// Empties the log and takes the simulation's answers from now on. With
  /// inWithoutSession the session's share (its count of input messages and
  /// the selection's sync sum, which a save changes) is taken out.
  void Listen(bool inWithoutSession = false) {
    Clear();
    Resume(inWithoutSession);
  }
  /// Takes the answers again after Stop, after those already logged.
  void Resume(bool inWithoutSession = false) {
    gCommunications->mChecksumWatch = [this, inWithoutSession](uint32_t, uint32_t inSum) {
      if (inWithoutSession) inSum -= gUserInputMessageCount + gCommunications->mSelection.GetSyncChecksum();
      std::lock_guard<std::mutex> theGuard(mLock);
      mSums.push_back(inSum);
    };
  }
  void Clear() {
    std::lock_guard<std::mutex> theGuard(mLock);
    mSums.clear();
  }
  /// Takes no more answers.
  void Stop() {
    if (gCommunications != nullptr) gCommunications->mChecksumWatch = nullptr;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> theGuard(mLock);
    return mSums.size();
  }
  /// The checksums so far, in turn order.
  std::vector<uint32_t> Sums() const {
    std::lock_guard<std::mutex> theGuard(mLock);
    return mSums;
  }
  /// Runs the queued turns until inCount checksums have arrived.
  void RunUntil(size_t inCount) {
    KDRunQueuedTurns([this, inCount] { return Count() >= inCount; });
  }

 private:
  mutable std::mutex mLock;
  std::vector<uint32_t> mSums;
};

/// Queues turns [inFirst, inLast) at inRate ticks a second, a tick each,
/// with the messages inTurn gives for the turn.
inline void KDQueueTurns(uint32_t inFirst, uint32_t inLast, uint8_t inRate,
                         const std::function<std::vector<NEMessage*>(uint32_t)>& inTurn) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    const std::vector<NEMessage*> theMessages = inTurn(t);
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, inRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

/// Starts a new game from inOptions as the host does, with the session seed
/// given, then resets the simulation and seeds it. A scenario file runs from
/// the session seed, as the game's own load seeds it after the start-loading
/// message: the seed the file holds is that of the world it was made in.
/// Other test games run from the seed their set-up gave the world (the
/// session seed for a random map). A scenario file's game is in progress
/// from before its load, as the loading screen marks it: a computer player
/// hands its new soldiers to its attack groups only in a game in progress,
/// and a scenario's start effects make soldiers on the first tick. Other
/// test games, set up on blank maps by their tests, run unmarked. False
/// when no game runs.
inline bool KDStartSeededGame(uint32_t inSessionSeed, const KDGameOptions& inOptions) {
  const auto MarkInProgress = [](bool inInProgress) {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    if (theLock != nullptr) theLock->WriteLock();
    gWorld.mGameInProgress = inInProgress;
    if (theLock != nullptr) theLock->WriteUnlock();
  };
  const bool theScenarioFile = inOptions.mGameKind == kkdgkScenario;
  if (theScenarioFile) MarkInProgress(true);
  gGameState.mSessionSeed = inSessionSeed;
  UWideString theError;
  if (!gGameState.StartGame(inOptions, theError) || gPhysicsThread == nullptr) {
    if (theScenarioFile) MarkInProgress(false);
    return false;
  }
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(theScenarioFile ? inSessionSeed : gWorld.mGameSeed);
  return true;
}

/// Loads the saved game of that name through the game's load service, as
/// the load screen does after resetting the simulation; with outReport the
/// load's report of the game-state checksum. False when it did not load.
inline bool KDLoadSavedGame(const std::string& inName, std::string* outReport = nullptr) {
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  if (gKDGameServices.mLoadGame == nullptr || gKDGameServices.mLoadGame(UWideString(inName)) != keseOK) return false;
  if (outReport != nullptr) {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    *outReport = gWorld.mChecksumReport;
  }
  return true;
}

/// Saves the game just loaded from the saved game inLoadedName again at
/// once, through the network's save service with the time 0 the host's
/// saves give, as inLoadedName + "again"; where it differs from the file it
/// was loaded from (empty: nowhere, apart from its name and date).
inline std::string KDSaveAgainAndCompare(const std::string& inLoadedName) {
  const std::string theAgain = inLoadedName + "again";
  if (gKDGameServices.mSaveGame == nullptr || gKDGameServices.mSaveGame(UWideString(theAgain), 0) != keseOK) {
    return "not saved again";
  }
  const std::string theFolder = gStartupDirectory + "data/Saved Games/";
  return KDSavedGameDifference(KDReadSavedGameImage(theFolder, inLoadedName), KDReadSavedGameImage(theFolder, theAgain));
}

/// Queues inTurns one-tick turns at inTickRate; each message goes in the
/// turn numbered with it.
inline void KDQueueTurns(uint32_t inTurns, uint8_t inTickRate,
                         const std::vector<std::pair<uint32_t, NEMessage*>>& inMessages) {
  KDQueueTurns(inTurns, inTickRate, [&inMessages](uint32_t inTurn) {
    std::vector<NEMessage*> theTurn;
    for (const auto& [theTurnNumber, theMessage] : inMessages) {
      if (theTurnNumber == inTurn) theTurn.push_back(theMessage);
    }
    return theTurn;
  });
}

/// Two plays of one game agree at every turn; the first turn that differs
/// is named.
inline void KDExpectSameChecksums(const std::vector<uint32_t>& inFirst, const std::vector<uint32_t>& inSecond) {
  ASSERT_EQ(inFirst.size(), inSecond.size());
  for (size_t t = 0; t < inFirst.size(); ++t) ASSERT_EQ(inFirst[t], inSecond[t]) << "turn " << t;
}

/// A game message issued by the host's own player (254) as the interface
/// sends it: numbered by the communications object, then carried as bytes
/// and rebuilt by the engine's factory on arrival.
inline NEMessage* KDSendAsHost(KDMessage* inMessage) {
  inMessage->mSource = 254;
  gCommunications->StampLocalInput(*inMessage);
  std::vector<uint8_t> theBuffer;
  inMessage->ExportMessage(theBuffer);
  inMessage->Dereference();
  return NEMessage::CreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
}

/// A player's order as its machine sends it: from the player's
/// communications id, on the selection it numbered.
template <class M>
M* KDFromOwner(M* inMessage, uint8_t inSource, uint8_t inSelectionNumber) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = inSelectionNumber;
  return inMessage;
}

/// The ids of the player's units of the class, in the player's list order;
/// read under the world lock.
inline std::vector<uint32_t> KDUnitIDsOf(uint32_t inPlayer, int32_t inClass) {
  std::vector<uint32_t> theIDs;
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    const auto* const theUnit = static_cast<const KDUnit*>(u);
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClass) theIDs.push_back(u->mUnitID);
  }
  return theIDs;
}

/// What the playing interface plays (the entry's hooks are plain functions).
inline std::function<void()> sKDTestPlay;

/// A user interface whose run lets the start-up manager finish its queue,
/// then plays inPlay.
inline KDUserInterfaceHooks KDPlayingInterface(std::function<void()> inPlay) {
  sKDTestPlay = std::move(inPlay);
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] { return true; };
  theHooks.mRun = [](const UWideString&) -> int32_t {
    gStartupManager.ExecuteQueuedNodes();
    gStartupManager.StopThread();
    if (sKDTestPlay) sKDTestPlay();
    return 0;
  };
  theHooks.mDelete = [] {};
  return theHooks;
}

/// A fixture with a registry and a run folder of its own under the
/// temporary folder, removed afterwards.
class KDEntryGameTest : public ::testing::Test {
 protected:
  explicit KDEntryGameTest(const std::string& inName) : mName(inName) {}
  void SetUp() override {
    mRoot = std::filesystem::temp_directory_path() / (mName + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(mRoot);
    KDUseTestRegistry(mRoot);
    UResetShutdown();
  }
  void TearDown() override {
    UResetShutdown();
    URegistry::DiscardPendingChanges();
    URegistry::SetFolders("", "");
    ESEndRecording();
    std::filesystem::remove_all(mRoot);
  }
  /// The entry's options for a run in the copied sample game.
  KDEntryOptions RunOptions(KDUserInterfaceHooks inInterface) const {
    KDEntryOptions theOptions;
    theOptions.mStartupDirectory = (mRoot / "run").string();
    theOptions.mInstanceLockFolder = mRoot.string();
    theOptions.mUserInterface = std::move(inInterface);
    return theOptions;
  }

  /// Copies the sample game with the random-map generator module beside it;
  /// false when either is not built.
  bool CopyRandomMapGame() const {
    const std::filesystem::path theModule = std::filesystem::path(ORVANE_BINARY_DIR) / "game" / "orvane_random_map.so";
    if (!KDCopySampleGame(mRoot / "run") || !std::filesystem::exists(theModule)) return false;
    std::filesystem::copy_file(theModule, mRoot / "run" / "orvane_random_map.so");
    return true;
  }

  /// Runs the program on the copied sample game and plays inPlay twice
  /// inside its user-interface loop; the two records in order.
  template <class Record>
  std::vector<Record> PlayTwiceInProgram(const std::function<Record()>& inPlay) {
    std::vector<Record> theGames;
    // A test may run the program more than once: each run registers its
    // shutdown steps afresh, or its game data would outlive it.
    UResetShutdown();
    KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] {
      theGames.push_back(inPlay());
      theGames.push_back(inPlay());
    }));
    theOptions.mSaveLoad = KDGetSaveLoadHooks();
    EXPECT_EQ(KDMain(theOptions), 0);
    return theGames;
  }

  /// Runs the program on the copied sample game and plays inSave, then, when
  /// its game started, inLoad inside its user-interface loop; the records in
  /// order.
  template <class Record>
  std::vector<Record> PlaySavedAndLoadedInProgram(const std::function<Record()>& inSave,
                                                  const std::function<Record()>& inLoad) {
    std::vector<Record> theGames;
    UResetShutdown();
    KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] {
      theGames.push_back(inSave());
      if (theGames.back().mStarted) theGames.push_back(inLoad());
    }));
    theOptions.mSaveLoad = KDGetSaveLoadHooks();
    EXPECT_EQ(KDMain(theOptions), 0);
    return theGames;
  }

  std::string mName;
  std::filesystem::path mRoot;
};

/// Options of a blank-map game of inCount computer players in the first
/// slots, at difficulty 1.
inline KDGameOptions KDComputerSlotOptions(uint32_t inCount) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 0;
  theOptions.mDifficultyLevel = 1;
  for (uint32_t i = 0; i < inCount; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = 0;
    theSlot.mName = UWideString("Computer " + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  return theOptions;
}

/// Places a unit of the class for the player at the point, as a scenario
/// would: a building stands finished. The owner and the world hold it.
inline void KDPlaceFinishedUnit(KDPlayer* inPlayer, int32_t inClassID, float inX, float inY) {
  KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  if (theClass == nullptr) return;
  KDUnit* const theUnit = theClass->CreateUnitAt(inPlayer, UMVector3{inX, inY, 0.0f}, 0.0f);
  if (theUnit == nullptr) return;
  if (theUnit->mComplexUnit != nullptr && theClass->IsBuilding()) theUnit->mComplexUnit->SetConstructionComplete(1, 0, 1);
  theUnit->Dereference();
}

/// A load's report says that the loaded world matches the file's checksum.
inline void KDExpectLoadedWithMatchingChecksum(const std::string& inReport) {
  EXPECT_EQ(inReport.rfind("Game loaded. Game state checksum: ", 0), 0u) << inReport;
  EXPECT_NE(inReport.find("(checksum OK)"), std::string::npos) << inReport;
}
