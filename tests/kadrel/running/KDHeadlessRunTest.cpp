// The program itself run headless on a random map: two runs of one seed
// print the same checksum; a type without a script fails with a message; the
// running game's units hold their effect trees and sound definitions through
// the caches and give them all back by shutdown.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kadrel/persistent/KDHeadlessGame.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"

namespace {

struct KDRunResult {
  int mStatus = -1;
  std::string mOutput;
};

KDRunResult RunProgram(const std::string& inArguments,
                       const std::string& inGameFolder = std::string(ORVANE_BINARY_DIR) + "/game") {
  // Each run holds its single-instance lock in a folder of its own, so that
  // runs from tests going on side by side do not turn each other away.
  const std::string theLockFolder = std::string(ORVANE_BINARY_DIR) + "/headless-run-" + std::to_string(::getpid());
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

}  // namespace
