// Replacing files: a file its owner made read-only is refused, and
// temporary files left by unfinished writes are cleared by the next write
// into their folder, never one still being written.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "FSTestFolder.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSTemporaryFile.h"

namespace {

namespace fs = std::filesystem;

class FSTemporaryFileTest : public FSTestFolder {
 protected:
  // Names every entry directly in the root, folders included, so a comparison also catches files
  // nobody expected.
  std::set<std::string> Names() const {
    std::set<std::string> theNames;
    for (const auto& theEntry : fs::directory_iterator(mRoot)) theNames.insert(theEntry.path().filename().string());
    return theNames;
  }
  // Moves the modification time back an hour. Clearing depends on age, so a test can make a file
  // count as abandoned without waiting.
  void Age(const std::string& inName) const {
    fs::last_write_time(mRoot + inName, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
};

TEST_F(FSTemporaryFileTest, AFileMadeReadOnlyIsNeverReplaced) {
  Put("save.kds", "old");
  // Replaces all permission bits, so the owner loses write access too; that is what makes the open
  // below fail.
  fs::permissions(mRoot + "save.kds", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FSFile theFile(mRoot + "save.kds");
  EXPECT_EQ(theFile.Open(kfsOpenWrite), keseReadOnly);
  EXPECT_FALSE(theFile.GetIsOpen());
  EXPECT_EQ(Get("save.kds"), "old");
  // The refused open must not leave a temporary file behind either.
  EXPECT_EQ(Names(), std::set<std::string>{"save.kds"});
  // Read-only for others only is the owner's own file: it is replaced.
  fs::permissions(mRoot + "save.kds", fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
  ASSERT_EQ(theFile.Write("new", 3), keseOK);
  ASSERT_EQ(theFile.Close(), keseOK);
  EXPECT_EQ(Get("save.kds"), "new");
}

TEST_F(FSTemporaryFileTest, AbandonedTemporaryFilesAreClearedByTheNextWrite) {
  const std::string kAbandoned = std::string("game.kds") + kfsTemporaryMark + "AbC123";
  // Named like a real temporary file but never aged, so its age alone must save it.
  const std::string kFresh = std::string("other.kds") + kfsTemporaryMark + "Zz9999";
  // Near misses that must survive although they are aged: a suffix of five characters instead of
  // six, a dot in place of the mark, and the target's own name.
  const std::string kNotOurs[] = {"notes" + std::string(kfsTemporaryMark) + "AbC12", "game.kds.AbC123", "game.kds"};
  Put(kAbandoned, "half a save");
  Put(kFresh, "just made");
  for (const std::string& theName : kNotOurs) Put(theName, "kept");
  fs::create_directory(mRoot + "dir" + kfsTemporaryMark + "abcdef");
  Age(kAbandoned);
  for (const std::string& theName : kNotOurs) Age(theName);
  Age("dir" + std::string(kfsTemporaryMark) + "abcdef");

  // A write in progress: its temporary file is old but locked.
  FSFile theWriter(mRoot + "slow.kds");
  ASSERT_EQ(theWriter.Open(kfsOpenWrite), keseOK);
  std::string theInProgress;
  // A temporary file's name begins with its target's. slow.kds itself does not exist before Close,
  // so the prefix finds the right entry.
  for (const std::string& theName : Names())
    if (theName.rfind("slow.kds", 0) == 0) theInProgress = theName;
  ASSERT_FALSE(theInProgress.empty());
  Age(theInProgress);

  FSFile theNext(mRoot + "game.kds");
  // Nothing is written: opening and closing for writing is enough to clear the folder.
  ASSERT_EQ(theNext.Open(kfsOpenWrite), keseOK);
  ASSERT_EQ(theNext.Close(), keseOK);
  std::set<std::string> theExpected{kFresh, theInProgress, "dir" + std::string(kfsTemporaryMark) + "abcdef"};
  theExpected.insert(std::begin(kNotOurs), std::end(kNotOurs));
  EXPECT_EQ(Names(), theExpected);

  // Finishing the slow write after the clearing shows that its temporary file was still intact.
  ASSERT_EQ(theWriter.Write("slow", 4), keseOK);
  ASSERT_EQ(theWriter.Close(), keseOK);
  EXPECT_EQ(Get("slow.kds"), "slow");
  EXPECT_FALSE(Exists(theInProgress));
}

}  // namespace
