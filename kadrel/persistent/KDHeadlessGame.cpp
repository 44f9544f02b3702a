// The headless run: a new random-map game, its ticks and its checksum.
#include "kadrel/persistent/KDHeadlessGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr uint8_t kkdHeadlessTickRate = 40;  ///< ticks per second
constexpr uint32_t kkdHeadlessMaxPlayers = 8;
constexpr uint32_t kkdHeadlessMaxTicks = 100000;
constexpr auto kkdHeadlessTimeLimit = std::chrono::minutes(10);
constexpr uint32_t kkdHeadlessTurnEndMs = 60000;
constexpr int32_t kkdHeadlessDeathMatch = 1;   ///< the set-up's starting resources of a death match
constexpr int32_t kkdHeadlessComputerSeat = 0;  ///< a set-up slot's state: a computer player
constexpr int32_t kkdHeadlessPersonSeat = 1;    ///< a set-up slot's state: a person

KDHeadlessRequest sRequest;
int sExitStatus = 1;
std::mutex sLock;
uint32_t sTurnsDone = 0;   ///< guarded by sLock
uint32_t sLastChecksum = 0;
uint32_t sGameOverAt = 0;  ///< guarded by sLock: the turns done when the game was seen over, 0 while it goes on
/// Guarded by sLock: per tick, the turn's checksum less the session's share
/// (its count of input messages and the selection's sum), which a load
/// starts afresh while the game's state goes on.
std::vector<uint32_t> sStateChecksums;

bool ReadNumber(const std::string& inText, uint32_t inLow, uint32_t inHigh, uint32_t& outValue) {
  char* theEnd = nullptr;
  const unsigned long long theValue = std::strtoull(inText.c_str(), &theEnd, 10);
  if (inText.empty() || *theEnd != '\0' || theValue < inLow || theValue > inHigh) return false;
  outValue = static_cast<uint32_t>(theValue);
  return true;
}

KDGameOptions SeatOptions(const KDHeadlessRequest& inRequest) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkRandomMap;
  theOptions.mMapType = UWideString(inRequest.mMapType);
  theOptions.mMapSize = 1;
  if (inRequest.mDeathMatch) theOptions.mStartingResources = kkdHeadlessDeathMatch;
  const uint32_t theFirstComputer = inRequest.mPlayers - inRequest.mComputers;
  for (uint32_t i = 0; i < inRequest.mPlayers; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    const bool theComputer = i >= theFirstComputer;
    theSlot.mState = theComputer ? kkdHeadlessComputerSeat : kkdHeadlessPersonSeat;
    theSlot.mName = UWideString((theComputer ? "Computer " : "Player ") + std::to_string(i + 1));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  // The machine's own seat is a person's, when a person plays.
  if (theFirstComputer > 0) theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
}

void WatchChecksum(uint32_t, uint32_t inSum) {
  const uint32_t theSession = gUserInputMessageCount + gCommunications->mSelection.GetSyncChecksum();
  std::lock_guard<std::mutex> theGuard(sLock);
  sLastChecksum = inSum;
  sStateChecksums.push_back(inSum - theSession);
  ++sTurnsDone;
  // The game over, its clock runs out the turns it was sent and nothing else
  // changes.
  if (sGameOverAt == 0 && gPhysicsThread->mGameOver) sGameOverAt = sTurnsDone;
}

void WaitForTurns(uint32_t inTurns) {
  const auto theDeadline = std::chrono::steady_clock::now() + kkdHeadlessTimeLimit;
  while (std::chrono::steady_clock::now() < theDeadline) {
    {
      std::lock_guard<std::mutex> theGuard(sLock);
      if (sTurnsDone >= inTurns) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last turn's tick runs after its checksum.
  KDWaitForTurnEnd(kkdHeadlessTurnEndMs);
}

/// Plays one-tick turns until inLast turns have run since the game began;
/// false when the time limit came first.
bool PlayTicksUpTo(uint32_t inLast) {
  uint32_t theFirst = 0;
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    theFirst = sTurnsDone;
  }
  gCommunications->mChecksumWatch = &WatchChecksum;
  for (uint32_t t = theFirst; t < inLast; ++t)
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(0, 1, kkdHeadlessTickRate, 1, 0));
  gPhysicsThread->Post(kRTSPhysicsStart);
  WaitForTurns(inLast);
  gPhysicsThread->PostAndWait(kRTSPhysicsStop);
  gCommunications->mChecksumWatch = nullptr;
  std::lock_guard<std::mutex> theGuard(sLock);
  if (sTurnsDone < inLast) {
    std::fprintf(stderr, "Only %u of %u ticks ran.\n", sTurnsDone, inLast);
    return false;
  }
  return true;
}

/// Marks the game under way, as the loading screen marks a game played in a
/// window: the end check of every tick and the computer players' hand-over
/// of their free units wait for it.
void MarkGameInProgress() {
  gWorld.GetLock()->WriteLock();
  gWorld.mGameInProgress = true;
  gWorld.GetLock()->WriteUnlock();
}

/// Saves the stopped game under a name of this run's own, loads it back as
/// the load screen does (the simulation reset first) and removes the file.
bool SaveAndReload() {
  if (gKDGameServices.mSaveGame == nullptr || gKDGameServices.mLoadGame == nullptr) {
    std::fprintf(stderr, "The game cannot be saved here.\n");
    return false;
  }
  // The name is the program's own: nothing from the command line names a file.
  const UWideString theName("headless reload " + std::to_string(::getpid()));
  if (gKDGameServices.mSaveGame(theName, 0) != keseOK) {
    std::fprintf(stderr, "The game could not be saved after %u ticks.\n", sRequest.mReloadAt);
    return false;
  }
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  const ESResult theLoad = gKDGameServices.mLoadGame(theName);
  FSFileSpec theFile("", (std::filesystem::path(gStartupDirectory) / "data" / "Saved Games").string(),
                     theName.ToUTF8());
  theFile.Delete();
  if (theLoad != keseOK) {
    std::fprintf(stderr, "The game saved after %u ticks could not be loaded.\n", sRequest.mReloadAt);
    return false;
  }
  MarkGameInProgress();
  return true;
}

/// The scheduler's round, then a line per computer player: its map kind,
/// whether its first think set its timers, the personality it drew, its timers
/// (absolute game ms) and its removal list.
void PrintComputerPlayers() {
  if (gArtificialIntelligence == nullptr) return;
  gWorld.GetLock()->ReadLock();
  const KDArtificialIntelligence& theScheduler = *gArtificialIntelligence;
  if (!theScheduler.GetComputerPlayers().empty()) {
    std::printf("computer players %zu: next think at %u, turn of %u, every %u\n",
                theScheduler.GetComputerPlayers().size(), theScheduler.GetNextUpdateTime(),
                theScheduler.GetNextIndex(), theScheduler.GetUpdateInterval());
  }
  for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
    std::printf(
        "computer player %u: map kind %d, timers set %u, personality %.4f %.4f, combat at %d, spending at %d, expansion at %d, "
        "resignation at %d, units %d, to remove %zu\n",
        p->GetNumber(), p->mMapKind, unsigned{p->mInitialTimerSet}, static_cast<double>(p->mPersonalityFactorA),
        static_cast<double>(p->mPersonalityFactorB), p->mNextTimeForCombat, p->mNextTimeForAdjustingSpendingDecisions,
        p->mNextTimeForExpansion, p->mResignationCheckTime, p->GetUnitCount(), p->GetUnitsToRemove().size());
  }
  gWorld.GetLock()->ReadUnlock();
}

int32_t PlayHeadless(const UWideString&) {
  gStartupManager.ExecuteQueuedNodes();
  gStartupManager.StopThread();
  gGameState.mSessionSeed = sRequest.mSeed;
  // The set-up would quietly take the first type for an unknown name.
  uint32_t theType = 0;
  if (KDRandomMap::FindType(UWideString(sRequest.mMapType), theType) != 0) {
    std::fprintf(stderr, "There is no random-map type \"%s\".\n", sRequest.mMapType.c_str());
    sExitStatus = 1;
    return 0;
  }
  UWideString theError;
  if (!gGameState.StartGame(SeatOptions(sRequest), theError) || gPhysicsThread == nullptr) {
    std::fprintf(stderr, "%s\n", theError.IsEmpty() ? "The game could not be opened." : theError.ToUTF8().c_str());
    sExitStatus = 1;
    return 0;
  }
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  MarkGameInProgress();
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sTurnsDone = 0;
    sStateChecksums.clear();
    sGameOverAt = 0;
  }
  const bool theReload = sRequest.mReloadAt != 0;
  bool thePlayed = PlayTicksUpTo(theReload ? sRequest.mReloadAt : sRequest.mTicks);
  if (thePlayed && theReload) thePlayed = SaveAndReload() && PlayTicksUpTo(sRequest.mTicks);
  if (!thePlayed) {
    sExitStatus = 1;
    return 0;
  }
  std::lock_guard<std::mutex> theGuard(sLock);
  if (sRequest.mEveryTick) {
    for (size_t t = 0; t < sStateChecksums.size(); ++t)
      std::printf("tick %zu state %08x\n", t, sStateChecksums[t]);
  }
  PrintComputerPlayers();
  int32_t theUnits = 0;
  for (uint32_t i = 0; i < gWorld.mNumberOfPlayers; ++i) {
    if (const KDPlayer* thePlayer = gWorld.GetKDPlayer(i)) theUnits += thePlayer->GetUnitCount();
  }
  // How each side stands: still in play, victorious or defeated.
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    const KDPlayer* thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    static const char* const kStates[] = {"in play", "victorious", "defeated"};
    const int32_t theState = thePlayer->mGameOverState;
    std::printf("player %u: %s, units %d, killed %d, lost %d, epoch %d\n", i,
                theState >= 0 && theState <= 2 ? kStates[theState] : "?", thePlayer->GetUnitCount(),
                thePlayer->mStatistics.GetStat(KDPlayerStatistics::kUnitsKilled),
                thePlayer->mStatistics.GetStat(KDPlayerStatistics::kUnitsLost),
                thePlayer->mStatistics.GetStat(KDPlayerStatistics::kEpoch));
  }
  if (sGameOverAt != 0) std::printf("game over after %u ticks\n", sGameOverAt);
  std::printf("checksum %08x after %u ticks, %d units\n", sLastChecksum, sRequest.mTicks, theUnits);
  std::fflush(stdout);
  sExitStatus = 0;
  if (sRequest.mMediaDump) {
    // The name is fixed: nothing from the command line names a file.
    const std::string thePath = (std::filesystem::path(gStartupDirectory) / "Media Dump.txt").string();
    if (gWorld.DumpMediaReport(thePath, false) != keseOK) {
      std::fprintf(stderr, "The media report could not be written to \"%s\".\n", thePath.c_str());
      sExitStatus = 1;
    }
  }
  return 0;
}

}  // namespace

bool KDParseHeadlessWords(const std::vector<std::string>& inArguments, KDHeadlessRequest& outRequest) {
  bool theFound = false;
  KDHeadlessRequest theRequest;
  for (size_t i = 0; i + 1 < inArguments.size(); i += 2) {
    const std::string& theWord = inArguments[i];
    const std::string& theValue = inArguments[i + 1];
    bool theGood = true;
    if (theWord == "-randomgame") {
      theFound = !theValue.empty();
      theRequest.mMapType = theValue;
    } else if (theWord == "-seed") {
      theGood = ReadNumber(theValue, 0, UINT32_MAX, theRequest.mSeed);
    } else if (theWord == "-players") {
      theGood = ReadNumber(theValue, 1, kkdHeadlessMaxPlayers, theRequest.mPlayers);
    } else if (theWord == "-ticks") {
      theGood = ReadNumber(theValue, 1, kkdHeadlessMaxTicks, theRequest.mTicks);
    } else if (theWord == "-mediadump") {
      uint32_t theDump = 0;
      theGood = ReadNumber(theValue, 0, 1, theDump);
      theRequest.mMediaDump = theDump != 0;
    } else if (theWord == "-computers") {
      theGood = ReadNumber(theValue, 0, kkdHeadlessMaxPlayers, theRequest.mComputers);
    } else if (theWord == "-everytick") {
      uint32_t theEvery = 0;
      theGood = ReadNumber(theValue, 0, 1, theEvery);
      theRequest.mEveryTick = theEvery != 0;
    } else if (theWord == "-deathmatch") {
      uint32_t theDeathMatch = 0;
      theGood = ReadNumber(theValue, 0, 1, theDeathMatch);
      theRequest.mDeathMatch = theDeathMatch != 0;
    } else if (theWord == "-reloadat") {
      theGood = ReadNumber(theValue, 1, kkdHeadlessMaxTicks, theRequest.mReloadAt);
    } else {
      --i;  // another word of the command line: step one word on
      continue;
    }
    if (!theGood) return false;
  }
  if (!theFound) return false;
  // The words may come in any order: their bounds on each other are checked
  // once all are read.
  if (theRequest.mComputers > theRequest.mPlayers) return false;
  if (theRequest.mReloadAt >= theRequest.mTicks) return false;
  outRequest = theRequest;
  return true;
}

KDUserInterfaceHooks KDHeadlessInterface(const KDHeadlessRequest& inRequest) {
  sRequest = inRequest;
  sExitStatus = 1;
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] { return true; };
  theHooks.mRun = PlayHeadless;
  theHooks.mDelete = [] {};
  return theHooks;
}

int KDHeadlessExitStatus() { return sExitStatus; }
