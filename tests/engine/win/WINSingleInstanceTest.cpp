// The single-instance lock seen from a second process.
#include "engine/win/WINSingleInstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
constexpr const char* kGameLock = "CorvantaPresentsKadrel";

class WINSingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string theTemplate = (fs::temp_directory_path() / "winlockXXXXXX").string();
    ASSERT_NE(::mkdtemp(theTemplate.data()), nullptr);
    mFolder = theTemplate;
  }
  void TearDown() override { fs::remove_all(mFolder); }

  /// The result code of Acquire in a child process (which then ends,
  /// releasing whatever it took), or -1 when the child failed otherwise.
  int AcquireInChild() const {
    const pid_t theChild = ::fork();
    if (theChild == 0) {
      WINSingleInstance theLock;
      ::_exit(static_cast<int>(theLock.Acquire(kGameLock, mFolder)));
    }
    int theStatus = 0;
    if (theChild < 0 || ::waitpid(theChild, &theStatus, 0) != theChild || !WIFEXITED(theStatus)) return -1;
    return WEXITSTATUS(theStatus);
  }

  std::string mFolder;
};

TEST_F(WINSingleInstanceTest, SecondProcessIsRefusedWhileTheFirstHoldsTheLock) {
  WINSingleInstance theLock;
  ASSERT_EQ(theLock.Acquire(kGameLock, mFolder), keseOK);
  EXPECT_TRUE(theLock.IsHeld());
  EXPECT_EQ(theLock.GetPath(), mFolder + "/CorvantaPresentsKadrel.lock");
  EXPECT_EQ(AcquireInChild(), keseAlreadyExists);
  // A second holder inside the same process is refused as well.
  WINSingleInstance theSecond;
  EXPECT_EQ(theSecond.Acquire(kGameLock, mFolder), keseAlreadyExists);

  theLock.Release();
  EXPECT_FALSE(theLock.IsHeld());
  EXPECT_EQ(AcquireInChild(), keseOK);
  // The child's lock ended with the child.
  EXPECT_EQ(theSecond.Acquire(kGameLock, mFolder), keseOK);
}

TEST_F(WINSingleInstanceTest, NamesThatWouldLeaveTheFolderAreRefused) {
  WINSingleInstance theLock;
  for (const char* theName : {"", "../escape", "a/b", ".hidden", "with space", "CorvantaPresentsKadrel\n"}) {
    EXPECT_EQ(theLock.Acquire(theName, mFolder), keseInvalidName) << theName;
  }
  EXPECT_FALSE(theLock.IsHeld());
}

TEST_F(WINSingleInstanceTest, MissingFolderIsMadeAndRelativeFolderRefused) {
  WINSingleInstance theLock;
  EXPECT_EQ(theLock.Acquire(kGameLock, "relative/folder"), keseOpenFailed);
  ASSERT_EQ(theLock.Acquire(kGameLock, mFolder + "/a/b"), keseOK);
  EXPECT_TRUE(fs::exists(mFolder + "/a/b/CorvantaPresentsKadrel.lock"));
}

}  // namespace
