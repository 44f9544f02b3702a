// The program itself run headless on a random map: two runs of one seed
// print the same checksum; three computer players play twenty thousand ticks
// alike twice, still all in play, and a save and load halfway plays on tick for
// tick as the unsaved game; three computer players of a death match train,
// attack, clash and fight it out to one winner alike twice and, tick for
// tick, after a save and load; a type without a script fails with a message;
// the running game's units hold their effect trees and sound definitions
// through the caches and give them all back by shutdown.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kadrel/persistent/KDHeadlessGame.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"

namespace {

/// The death match below: 25 ms ticks, so this is eight and a third minutes
/// of game clock; its computer players start with seven units each, their
/// first attacks fall due by the fifth minute and one side has won before
/// the end.
constexpr uint32_t kkdDeathMatchTicks = 20000;
constexpr int kkdDeathMatchStartingUnits = 7;
constexpr int kkdDeathMatchFirstAttackMs = 300000;
/// Mid-war: the first attacks have met and the war is not yet decided.
constexpr uint32_t kkdDeathMatchReloadTick = 10000;

struct KDRunResult {
  int mStatus = -1;
  std::string mOutput;
};

KDRunResult RunProgram(const std::string& inArguments,
                       const std::string& inGameFolder = std::string(ORVANE_BINARY_DIR) + "/game",
                       const std::string& inLockName = "") {
  // Each run holds its single-instance lock in a folder of its own, so that
  // runs from tests going on side by side do not turn each other away.
  const std::string theLockFolder =
      std::string(ORVANE_BINARY_DIR) + "/headless-run-" + std::to_string(::getpid()) + inLockName;
  const std::string theCommand =
      "XDG_RUNTIME_DIR='" + theLockFolder + "' '" + inGameFolder + "/orvane' " + inArguments + " 2>&1";
  KDRunResult theResult;
  FILE* thePipe = popen(theCommand.c_str(), "r");
  if (thePipe == nullptr) return theResult;
  std::array<char, 512> theBuffer{};
  while (std::fgets(theBuffer.data(), static_cast<int>(theBuffer.size()), thePipe) != nullptr)
    theResult.mOutput += theBuffer.data();
  const int theStatus = pclose(thePipe);
  theResult.mStatus = WIFEXITED(theStatus) ? WEXITSTATUS(theStatus) : -1;
  return theResult;
}

std::string ChecksumLine(const std::string& inOutput) {
  const size_t theStart = inOutput.find("checksum ");
  return theStart == std::string::npos ? std::string() : inOutput.substr(theStart, inOutput.find('\n', theStart) - theStart);
}

TEST(KDHeadlessRunTest, TwoRunsOfOneSeedPrintTheSameChecksum) {
  const std::string theArguments = "-randomgame \"Continental\" -seed \"4242\" -players \"4\" -ticks \"300\"";
  const KDRunResult theFirst = RunProgram(theArguments);
  const KDRunResult theSecond = RunProgram(theArguments);
  ASSERT_EQ(theFirst.mStatus, 0) << theFirst.mOutput;
  ASSERT_EQ(theSecond.mStatus, 0) << theSecond.mOutput;
  EXPECT_NE(ChecksumLine(theFirst.mOutput), "");
  EXPECT_NE(theFirst.mOutput.find("after 300 ticks"), std::string::npos);
  EXPECT_EQ(ChecksumLine(theFirst.mOutput), ChecksumLine(theSecond.mOutput));
}

/// The lines of a run's output that begin with inStart.
std::vector<std::string> LinesStartingWith(const std::string& inOutput, const std::string& inStart) {
  std::vector<std::string> theLines;
  std::istringstream theStream(inOutput);
  for (std::string theLine; std::getline(theStream, theLine);) {
    if (theLine.rfind(inStart, 0) == 0) theLines.push_back(theLine);
  }
  return theLines;
}

/// A game of three computer players on a random map, played twice and once
/// more with a save and load halfway: the runs go side by side.
TEST(KDHeadlessRunTest, ThreeComputerPlayersPlayAlikeTwiceAndOnAfterASaveAndLoad) {
  // Under the tests' clock (25 times real time) 20,000 ticks of 25 ms take
  // 20 s at the least.
  const std::string theGame =
      "-randomgame \"Continental\" -seed \"4242\" -players \"3\" -computers \"3\" "
      "-ticks \"20000\" -everytick \"1\"";
  const auto Run = [](std::string inArguments, std::string inLock) {
    return std::async(std::launch::async, [inArguments, inLock] {
      return RunProgram(inArguments, std::string(ORVANE_BINARY_DIR) + "/game", inLock);
    });
  };
  auto theFirstRun = Run(theGame, "-a");
  auto theSecondRun = Run(theGame, "-b");
  auto theReloadRun = Run(theGame + " -reloadat \"10000\"", "-c");
  const KDRunResult theFirst = theFirstRun.get();
  const KDRunResult theSecond = theSecondRun.get();
  const KDRunResult theReload = theReloadRun.get();
  ASSERT_EQ(theFirst.mStatus, 0) << theFirst.mOutput.substr(0, 4000);
  ASSERT_EQ(theSecond.mStatus, 0) << theSecond.mOutput.substr(0, 4000);
  ASSERT_EQ(theReload.mStatus, 0) << theReload.mOutput.substr(0, 4000);
  EXPECT_NE(theReload.mOutput.find("(checksum OK)"), std::string::npos) << "the loaded world matched its file";

  const std::vector<std::string> theTicks = LinesStartingWith(theFirst.mOutput, "tick ");
  const std::vector<std::string> theAgain = LinesStartingWith(theSecond.mOutput, "tick ");
  const std::vector<std::string> theReloaded = LinesStartingWith(theReload.mOutput, "tick ");
  ASSERT_EQ(theTicks.size(), 20000u);
  ASSERT_EQ(theAgain.size(), theTicks.size());
  ASSERT_EQ(theReloaded.size(), theTicks.size());
  for (size_t t = 0; t < theTicks.size(); ++t) ASSERT_EQ(theAgain[t], theTicks[t]) << "the second run";
  // The loaded game plays on tick for tick as the unsaved one: gatherers
  // whose resource ran out go on steering by it after the load too.
  for (size_t t = 0; t < theTicks.size(); ++t) ASSERT_EQ(theReloaded[t], theTicks[t]) << "the run saved and loaded";
  EXPECT_EQ(LinesStartingWith(theReload.mOutput, "checksum "), LinesStartingWith(theFirst.mOutput, "checksum "));

  // The three think in turn, a third of a second apart.
  const std::vector<std::string> theRound = LinesStartingWith(theFirst.mOutput, "computer players ");
  ASSERT_EQ(theRound.size(), 1u);
  EXPECT_NE(theRound[0].find("computer players 3:"), std::string::npos) << theRound[0];
  EXPECT_NE(theRound[0].find("every 333"), std::string::npos) << theRound[0];
  EXPECT_EQ(LinesStartingWith(theReload.mOutput, "computer players "), theRound);
  // Each set its timers at its first think and drew its own personality; the
  // loaded game's timers and draws are the unsaved game's.
  const std::vector<std::string> theSeats = LinesStartingWith(theFirst.mOutput, "computer player ");
  ASSERT_EQ(theSeats.size(), 3u);
  std::vector<std::string> thePersonalities;
  for (const std::string& theSeat : theSeats) {
    EXPECT_NE(theSeat.find("timers set 1,"), std::string::npos) << theSeat;
    EXPECT_EQ(theSeat.find("map kind 0,"), std::string::npos) << "the random-map type's code: " << theSeat;
    EXPECT_NE(theSeat.find("to remove 0"), std::string::npos) << theSeat;
    EXPECT_EQ(theSeat.find("resignation at 0,"), std::string::npos) << theSeat;
    EXPECT_EQ(theSeat.find("combat at 0,"), std::string::npos) << theSeat;
    const size_t theStart = theSeat.find("personality ");
    ASSERT_NE(theStart, std::string::npos) << theSeat;
    thePersonalities.push_back(theSeat.substr(theStart, theSeat.find(',', theStart) - theStart));
  }
  EXPECT_NE(thePersonalities[0], thePersonalities[1]);
  EXPECT_NE(thePersonalities[1], thePersonalities[2]);
  EXPECT_EQ(LinesStartingWith(theSecond.mOutput, "computer player "), theSeats);
  EXPECT_EQ(LinesStartingWith(theReload.mOutput, "computer player "), theSeats);

  // Computer players alone are not all declared victorious at the first
  // check: with no winner yet, every side is still in play.
  const std::vector<std::string> theStandings = LinesStartingWith(theFirst.mOutput, "player ");
  ASSERT_EQ(theStandings.size(), 3u);
  for (const std::string& theStanding : theStandings)
    EXPECT_NE(theStanding.find(": in play,"), std::string::npos) << theStanding;
  EXPECT_EQ(LinesStartingWith(theSecond.mOutput, "player "), theStandings);
  EXPECT_EQ(LinesStartingWith(theReload.mOutput, "player "), theStandings);
}

/// The numbers of a side's standing line ("player N: in play, units U,
/// killed K, lost L, epoch E").
struct KDSideLine {
  int mUnits = -1;
  int mKilled = -1;
  int mLost = -1;
};
KDSideLine ReadSideLine(const std::string& inLine) {
  KDSideLine theSide;
  const size_t theStart = inLine.find("units ");
  if (theStart == std::string::npos) return theSide;
  std::sscanf(inLine.c_str() + theStart, "units %d, killed %d, lost %d", &theSide.mUnits, &theSide.mKilled,
              &theSide.mLost);
  return theSide;
}

/// A death match between three computer players on a random map, played
/// twice side by side and once more saved and loaded mid-war: each trains
/// beyond the units it starts with, their first attacks march out within the
/// opening minutes, the armies clash, and the war ends with one side
/// victorious once the others' town centres have fallen, alike in every run.
TEST(KDHeadlessRunTest, ThreeComputerPlayersOfADeathMatchFightItOutAlikeTwiceAndAfterASaveAndLoad) {
  // About a minute of the machine's time per run under the sanitizers; the
  // three go side by side.
  const std::string theGame =
      "-randomgame \"Continental\" -seed \"4242\" -players \"3\" -computers \"3\" -deathmatch \"1\" "
      "-ticks \"" + std::to_string(kkdDeathMatchTicks) + "\" -everytick \"1\"";
  const auto Run = [](std::string inArguments, std::string inLock) {
    return std::async(std::launch::async, [inArguments, inLock] {
      return RunProgram(inArguments, std::string(ORVANE_BINARY_DIR) + "/game", inLock);
    });
  };
  auto theFirstRun = Run(theGame, "-dm-a");
  auto theSecondRun = Run(theGame, "-dm-b");
  auto theReloadRun = Run(theGame + " -reloadat \"" + std::to_string(kkdDeathMatchReloadTick) + "\"", "-dm-c");
  const KDRunResult theFirst = theFirstRun.get();
  const KDRunResult theSecond = theSecondRun.get();
  const KDRunResult theReload = theReloadRun.get();
  ASSERT_EQ(theFirst.mStatus, 0) << theFirst.mOutput.substr(0, 4000);
  ASSERT_EQ(theSecond.mStatus, 0) << theSecond.mOutput.substr(0, 4000);
  ASSERT_EQ(theReload.mStatus, 0) << theReload.mOutput.substr(0, 4000);
  EXPECT_NE(theReload.mOutput.find("(checksum OK)"), std::string::npos) << "the loaded world matched its file";
  const std::vector<std::string> theTicks = LinesStartingWith(theFirst.mOutput, "tick ");
  ASSERT_EQ(theTicks.size(), kkdDeathMatchTicks);
  EXPECT_EQ(LinesStartingWith(theSecond.mOutput, "tick "), theTicks) << "the second run";
  EXPECT_EQ(LinesStartingWith(theSecond.mOutput, "computer player "),
            LinesStartingWith(theFirst.mOutput, "computer player "));

  // The war is over before the last tick: one side is victorious, the
  // others defeated, at the same tick in every run, the loaded one too.
  const std::vector<std::string> theEnd = LinesStartingWith(theFirst.mOutput, "game over after ");
  ASSERT_EQ(theEnd.size(), 1u) << "the death match ends";
  uint32_t theEndTick = 0;
  std::sscanf(theEnd[0].c_str(), "game over after %u", &theEndTick);
  EXPECT_GT(theEndTick, kkdDeathMatchReloadTick) << "the save falls mid-war";
  EXPECT_LT(theEndTick, kkdDeathMatchTicks);
  EXPECT_EQ(LinesStartingWith(theSecond.mOutput, "game over after "), theEnd);
  EXPECT_EQ(LinesStartingWith(theReload.mOutput, "game over after "), theEnd);

  const std::vector<std::string> theStandings = LinesStartingWith(theFirst.mOutput, "player ");
  ASSERT_EQ(theStandings.size(), 3u);
  EXPECT_EQ(LinesStartingWith(theSecond.mOutput, "player "), theStandings);
  EXPECT_EQ(LinesStartingWith(theReload.mOutput, "player "), theStandings) << "the run saved and loaded";
  int theWinners = 0, theLosers = 0, theMost = 0, theKilled = 0, theLost = 0;
  for (const std::string& theStanding : theStandings) {
    if (theStanding.find(": victorious,") != std::string::npos) ++theWinners;
    if (theStanding.find(": defeated,") != std::string::npos) ++theLosers;
    const KDSideLine theSide = ReadSideLine(theStanding);
    ASSERT_GE(theSide.mUnits, 0) << theStanding;
    // Units a side has now or has lost, beyond the seven it started with,
    // were trained.
    theMost = std::max(theMost, theSide.mUnits + theSide.mLost);
    theKilled += theSide.mKilled;
    theLost += theSide.mLost;
  }
  EXPECT_EQ(theWinners, 1) << theStandings[0] << "\n" << theStandings[1] << "\n" << theStandings[2];
  EXPECT_EQ(theLosers, 2);
  EXPECT_GT(theMost, kkdDeathMatchStartingUnits) << "a side trained";
  EXPECT_GT(theKilled, 0) << "the armies clashed";
  EXPECT_GT(theLost, 0) << "the armies clashed";

  // The first attack of a death match falls due within the opening
  // minutes: the winner has set its next attack time since.
  const std::vector<std::string> theSeats = LinesStartingWith(theFirst.mOutput, "computer player ");
  ASSERT_EQ(theSeats.size(), 3u);
  int theLatest = 0;
  for (const std::string& theSeat : theSeats) {
    int theCombat = 0;
    const size_t theStart = theSeat.find("combat at ");
    ASSERT_NE(theStart, std::string::npos) << theSeat;
    std::sscanf(theSeat.c_str() + theStart, "combat at %d", &theCombat);
    theLatest = std::max(theLatest, theCombat);
  }
  EXPECT_GT(theLatest, kkdDeathMatchFirstAttackMs) << "the next attack after the first";

  // The loaded game plays on as the unsaved one: every side's standing, the
  // end above and its state sums tick for tick, before the save and after
  // the load (the fog images the computer players hold of enemy buildings
  // come back with the load).
  const std::vector<std::string> theReloaded = LinesStartingWith(theReload.mOutput, "tick ");
  ASSERT_EQ(theReloaded.size(), theTicks.size());
  for (size_t t = 0; t < theTicks.size(); ++t)
    ASSERT_EQ(theReloaded[t], theTicks[t]) << (t < kkdDeathMatchReloadTick ? "before the save" : "after the load");
  EXPECT_EQ(LinesStartingWith(theReload.mOutput, "checksum "), LinesStartingWith(theFirst.mOutput, "checksum "));
}

TEST(KDHeadlessRunTest, ATypeWithoutAScriptFailsWithAMessage) {
  const KDRunResult theRun = RunProgram("-randomgame \"Nowhere Land\" -seed \"1\" -players \"2\" -ticks \"5\"");
  EXPECT_NE(theRun.mStatus, 0);
  EXPECT_NE(theRun.mOutput.find("Nowhere Land"), std::string::npos) << theRun.mOutput;
  EXPECT_EQ(ChecksumLine(theRun.mOutput), "");
}

std::string ReadText(const std::filesystem::path& inPath) {
  std::ifstream theFile(inPath);
  return std::string((std::istreambuf_iterator<char>(theFile)), std::istreambuf_iterator<char>());
}

/// A private copy of the built game (program, map module, data, string
/// tables), so that its log and media report are this test's alone.
class KDHeadlessMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    mRun = fs::path(ORVANE_BINARY_DIR) / ("headless-media-" + std::to_string(::getpid()));
    fs::remove_all(mRun);
    const fs::path theGame = fs::path(ORVANE_BINARY_DIR) / "game";
    if (!KDCopySampleGame(mRun) || !fs::exists(theGame / "orvane_random_map.so")) return;
    fs::copy(theGame / "orvane", mRun / "orvane");
    fs::copy(theGame / "orvane_random_map.so", mRun / "orvane_random_map.so");
    mReady = true;
  }
  void TearDown() override { std::filesystem::remove_all(mRun); }
  std::filesystem::path mRun;
  bool mReady = false;
};

TEST_F(KDHeadlessMediaTest, UnitsHoldTheirDefinitionsThroughTheCachesWhileTheGameRuns) {
  if (!mReady) GTEST_SKIP() << "the sample game is not built";
  const KDRunResult theRun =
      RunProgram("-randomgame \"Continental\" -seed \"7\" -players \"2\" -ticks \"60\" -mediadump \"1\"",
                 mRun.string());
  // Under the sanitizers a leak at exit would change the status.
  ASSERT_EQ(theRun.mStatus, 0) << theRun.mOutput;
  EXPECT_NE(ChecksumLine(theRun.mOutput), "");
  // While the game ran, its soldiers and workers held the spark effect and
  // the footstep sound, each read once and counted per user.
  const std::string theDump = ReadText(mRun / "Media Dump.txt");
  for (const char* theLine : {"Effect and Sound Definitions In Use", "effect \"spark\": users 1, media uses 1",
                              "sound \"footstep\": users "}) {
    EXPECT_NE(theDump.find(theLine), std::string::npos) << theLine << " in\n" << theDump;
  }
  const std::string theLog = ReadText(mRun / "debug.log");
  // Both caches and table 38 were made at start-up; nothing held a
  // definition once the game was over.
  EXPECT_EQ(theLog.find("sound-definition manager"), std::string::npos) << theLog;
  EXPECT_EQ(theLog.find("effect-class"), std::string::npos) << theLog;
  EXPECT_EQ(theLog.find("NewGfxEffectTable"), std::string::npos) << theLog;
  EXPECT_NE(theLog.find("Effect and sound definitions in use at shutdown: none"), std::string::npos) << theLog;
}

TEST(KDHeadlessRunTest, AMediaDumpValueOtherThanZeroOrOneIsRefused) {
  for (const char* theValue : {"2", "", "yes"}) {
    KDHeadlessRequest theRequest;
    EXPECT_FALSE(KDParseHeadlessWords({"-randomgame", "Continental", "-mediadump", theValue}, theRequest)) << theValue;
  }
  KDHeadlessRequest theRequest;
  ASSERT_TRUE(KDParseHeadlessWords({"-randomgame", "Continental", "-mediadump", "1"}, theRequest));
  EXPECT_TRUE(theRequest.mMediaDump);
}

TEST(KDHeadlessRunTest, ComputerSeatsEveryTickAndTheReloadTickAreBoundedByThePlayersAndTicks) {
  struct KDWordsCase {
    std::vector<std::string> mWords;
    bool mAccepted;
  };
  const KDWordsCase theCases[] = {
      {{"-players", "3", "-computers", "3"}, true},
      {{"-computers", "3", "-players", "3"}, true},  // any order
      {{"-players", "3", "-computers", "4"}, false},
      {{"-players", "3", "-computers", "-1"}, false},
      {{"-everytick", "1"}, true},
      {{"-everytick", "2"}, false},
      {{"-ticks", "20000", "-reloadat", "19999"}, true},
      {{"-ticks", "20000", "-reloadat", "20000"}, false},
      {{"-ticks", "20000", "-reloadat", "0"}, false},
      {{"-deathmatch", "1"}, true},
      {{"-deathmatch", "2"}, false},
  };
  for (const KDWordsCase& theCase : theCases) {
    std::vector<std::string> theWords = {"-randomgame", "Continental"};
    theWords.insert(theWords.end(), theCase.mWords.begin(), theCase.mWords.end());
    KDHeadlessRequest theRequest;
    EXPECT_EQ(KDParseHeadlessWords(theWords, theRequest), theCase.mAccepted) << theWords[2] << " " << theWords[3];
  }
  KDHeadlessRequest theRequest;
  ASSERT_TRUE(KDParseHeadlessWords({"-randomgame", "Continental", "-players", "4", "-computers", "3", "-ticks", "50",
                                    "-reloadat", "20", "-everytick", "1", "-deathmatch", "1"},
                                   theRequest));
  EXPECT_EQ(theRequest.mComputers, 3u);
  EXPECT_EQ(theRequest.mReloadAt, 20u);
  EXPECT_TRUE(theRequest.mEveryTick);
  EXPECT_TRUE(theRequest.mDeathMatch);
}

}  // namespace
