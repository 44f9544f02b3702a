// The headless run: a new random-map game, its ticks and its checksum.
#include "kadrel/persistent/KDHeadlessGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/ne/NEMessage.h"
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

KDHeadlessRequest sRequest;
int sExitStatus = 1;
std::mutex sLock;
uint32_t sTurnsDone = 0;   ///< guarded by sLock
uint32_t sLastChecksum = 0;

bool ReadNumber(const std::string& inText, uint32_t inLow, uint32_t inHigh, uint32_t& outValue) {
  char* theEnd = nullptr;
  const unsigned long long theValue = std::strtoull(inText.c_str(), &theEnd, 10);
  if (inText.empty() || *theEnd != '\0' || theValue < inLow || theValue > inHigh) return false;
  outValue = static_cast<uint32_t>(theValue);
  return true;
}

KDGameOptions PersonsOptions(const KDHeadlessRequest& inRequest) {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkRandomMap;
  theOptions.mMapType = UWideString(inRequest.mMapType);
  theOptions.mMapSize = 1;
  for (uint32_t i = 0; i < inRequest.mPlayers; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = 1;
    theSlot.mName = UWideString("Player " + std::to_string(i + 1));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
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
  if (!gGameState.StartGame(PersonsOptions(sRequest), theError) || gPhysicsThread == nullptr) {
    std::fprintf(stderr, "%s\n", theError.IsEmpty() ? "The game could not be opened." : theError.ToUTF8().c_str());
    sExitStatus = 1;
    return 0;
  }
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  sTurnsDone = 0;
  gCommunications->mChecksumWatch = [](uint32_t, uint32_t inSum) {
    std::lock_guard<std::mutex> theGuard(sLock);
    sLastChecksum = inSum;
    ++sTurnsDone;
  };
  for (uint32_t t = 0; t < sRequest.mTicks; ++t)
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(0, 1, kkdHeadlessTickRate, 1, 0));
  gPhysicsThread->Post(kRTSPhysicsStart);
  WaitForTurns(sRequest.mTicks);
  gPhysicsThread->PostAndWait(kRTSPhysicsStop);
  gCommunications->mChecksumWatch = nullptr;
  std::lock_guard<std::mutex> theGuard(sLock);
  if (sTurnsDone < sRequest.mTicks) {
    std::fprintf(stderr, "Only %u of %u ticks ran.\n", sTurnsDone, sRequest.mTicks);
    sExitStatus = 1;
    return 0;
  }
  int32_t theUnits = 0;
  for (uint32_t i = 0; i < gWorld.mNumberOfPlayers; ++i) {
    if (const KDPlayer* thePlayer = gWorld.GetKDPlayer(i)) theUnits += thePlayer->GetUnitCount();
  }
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
    } else {
      --i;  // another word of the command line: step one word on
      continue;
    }
    if (!theGood) return false;
  }
  if (!theFound) return false;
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
