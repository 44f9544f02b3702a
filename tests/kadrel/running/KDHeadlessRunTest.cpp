// The program itself run headless on a random map: two runs of one seed
// print the same checksum; a type without a script fails with a message.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct KDRunResult {
  int mStatus = -1;
  std::string mOutput;
};

KDRunResult RunProgram(const std::string& inArguments) {
  // Each run holds its single-instance lock in a folder of its own, so that
  // runs from tests going on side by side do not turn each other away.
  const std::string theLockFolder = std::string(ORVANE_BINARY_DIR) + "/headless-run-" + std::to_string(::getpid());
  const std::string theCommand = "XDG_RUNTIME_DIR='" + theLockFolder + "' " + std::string(ORVANE_BINARY_DIR) +
                                 "/game/orvane " + inArguments + " 2>&1";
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

}  // namespace
