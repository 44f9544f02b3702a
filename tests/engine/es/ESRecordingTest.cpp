/*
 * Checks that debug output reaches a log file while recording is on, and that the engine's
 * start-up call keeps the handle it was given, even a null one. The fixture gives each recording
 * test an empty folder, and the tests read the whole log back after recording has ended. Recording
 * is state shared by the process, so the fixture also ends it after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESInitialize.h"
#include "engine/es/ESRecording.h"

namespace {
class ESRecordingTest : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = std::filesystem::path(ORVANE_BINARY_DIR) / "es_recording_test";
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override {
    // Ends a recording that a failed assertion may have left running, before its folder is
    // removed. The result is ignored because a test may have ended its recording already.
    ESEndRecording();
    std::filesystem::remove_all(mFolder);
  }
  std::string ReadLog() const {
    std::ifstream theFile(mFolder / kesRecordingFileName);
    std::stringstream theText;
    theText << theFile.rdbuf();
    return theText.str();
  }
  std::filesystem::path mFolder;
};
}  // namespace

TEST(ESInitialize, KeepsTheInstanceHandle) {
  int theHandle = 0;
  EXPECT_EQ(ESInitialize(&theHandle), keseOK);
  EXPECT_EQ(ESGetInstance(), &theHandle);
  EXPECT_EQ(ESInitialize(nullptr), keseOK);
  EXPECT_EQ(ESGetInstance(), nullptr);
}

TEST_F(ESRecordingTest, DebugOutputGoesToTheLogOnlyWhileRecording) {
  ESDebugOut("before\n");
  ASSERT_EQ(ESBeginRecording(mFolder.string()), keseOK);
  EXPECT_EQ(ESGetRecordingPath(), (mFolder / kesRecordingFileName).string());
  ESDebugOut("during %d\n", 1);
  EXPECT_EQ(ESEndRecording(), keseOK);
  EXPECT_EQ(ESGetRecordingPath(), "");
  ESDebugOut("after\n");
  EXPECT_EQ(ReadLog(), "during 1\n");
}

TEST_F(ESRecordingTest, RestartingAppendsToTheSameLog) {
  ASSERT_EQ(ESBeginRecording(mFolder.string()), keseOK);
  ESDebugOut("one\n");
  ASSERT_EQ(ESEndRecording(), keseOK);
  ASSERT_EQ(ESBeginRecording(mFolder.string()), keseOK);
  ESDebugOut("two\n");
  ASSERT_EQ(ESEndRecording(), keseOK);
  EXPECT_EQ(ReadLog(), "one\ntwo\n");
}

TEST_F(ESRecordingTest, RefusesFoldersThatCannotHoldTheLog) {
  EXPECT_EQ(ESBeginRecording(""), keseInvalidName);
  EXPECT_EQ(ESBeginRecording((mFolder / "missing").string()), keseFileNotFound);
  // A plain file given as the folder must be refused with the same code as a missing folder.
  std::ofstream(mFolder / "plain").put('x');
  EXPECT_EQ(ESBeginRecording((mFolder / "plain").string()), keseFileNotFound);
  EXPECT_EQ(ESGetRecordingPath(), "");
}
