// Names from data mapped onto host folders (either separator, any case),
// escaping names refused, search order of folders and archives, listing by
// pattern, and whole-file replacement by file specifications.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "FSTestFolder.h"

namespace {

// Open and read failures come back as text that matches no expected content, so a failed step
// shows up as a failed comparison. The file is closed after either outcome of the read.
std::string ReadAll(FSFileSpec& inFile) {
  if (inFile.Open(kfsOpenRead) != keseOK) return "<open failed>";
  std::string theText(inFile.GetLength(), '\0');
  const ESResult theResult = inFile.Read(theText.data(), static_cast<uint32_t>(theText.size()));
  inFile.Close();
  return theResult == keseOK ? theText : "<read failed>";
}

class FSPathTest : public FSTestFolder {
 protected:
  void SetUp() override {
    FSTestFolder::SetUp();
    Put("data/db/dbobjects.dat", "objects");
    Put("data/Unit AI Scripts/Fighter.tai", "fighter");
    // The archives hold a file of the same name with other content, so what is read shows which
    // copy the search found.
    Put("data/Sounds/same.txt", "from folder");
    // Lies beside the data folder, as the target that names climbing out of it would reach.
    Put("secret.txt", "outside data");
    mPath = new FSPath("", "data\\");
  }
  void TearDown() override {
    // The path is given up through its reference count instead of being deleted, and before the
    // base fixture finishes its own teardown.
    mPath->Dereference();
    FSTestFolder::TearDown();
  }
  // An archive "<name>.kda" holding Sounds\<name>.wav and Sounds\same.txt.
  FSArchive* MakeArchive(const std::string& inName, const std::string& inSameContent) {
    // The sources lie under build, outside the data folder, so the path can find them only through
    // the archive.
    Put("build/" + inName + "/Sounds/" + inName + ".wav", inName);
    Put("build/" + inName + "/Sounds/same.txt", inSameContent);
    // The caller holds the first reference and must give it up with Dereference.
    auto* theArchive = new FSArchive(FSFileSpec("", "", inName + ".kda"));
    EXPECT_EQ(theArchive->Create("build\\" + inName, {"Sounds\\" + inName + ".wav", "Sounds\\same.txt"}, 16),
              keseOK);
    return theArchive;
  }

  FSPath* mPath = nullptr;
};

}  // namespace

TEST_F(FSPathTest, DataNamesMapOntoHostFolders) {
  // The spellings vary separators, letter case, doubled separators and single-dot parts, and each
  // must reach the same file as the plain name.
  const std::pair<const char*, const char*> kCases[] = {
      {"db\\dbobjects.dat", "objects"},
      {"DB\\DBObjects.DAT", "objects"},
      {"db/dbobjects.dat", "objects"},
      {"db\\\\dbobjects.dat", "objects"},
      {".\\db\\.\\dbobjects.dat", "objects"},
      {"Unit AI Scripts\\Fighter.tai", "fighter"},
      {"unit ai scripts/FIGHTER.TAI", "fighter"},
  };
  for (const auto& [theName, theContent] : kCases) {
    FSFileSpec* theFile = nullptr;
    ASSERT_EQ(mPath->FindFile(theName, theFile), keseOK) << theName;
    std::unique_ptr<FSFileSpec> theOwned(theFile);
    EXPECT_FALSE(theFile->GetIsArchiveFile());
    // The specification keeps the name as it was asked for, not the spelling found on disk.
    EXPECT_EQ(theFile->GetFileName(), theName);
    EXPECT_EQ(ReadAll(*theFile), theContent) << theName;
    // The same name through a file specification of the data folder.
    FSFileSpec theDirect("", mRoot + "DATA\\", theName);
    // The folder is spelled DATA here, so case has to be mapped in the folder part as well as in
    // the name.
    EXPECT_EQ(ReadAll(theDirect), theContent) << theName;
  }
  FSFileSpec* theMissing = nullptr;
  EXPECT_EQ(mPath->FindFile("db\\nothing.dat", theMissing), keseFileNotFound);
  EXPECT_EQ(theMissing, nullptr);
}

TEST_F(FSPathTest, NamesThatWouldLeaveTheirFolderAreRefused) {
  // A ".." part is refused wherever it leads: "db\..\dbobjects.dat" would stay inside the folder
  // and is still invalid. The last entry gives its length, 4, to keep the zero byte after the
  // backslash; without it the string would stop before that byte and be a different name.
  const std::vector<std::string> kNames = {
      "..\\secret.txt", "../secret.txt",   "db\\..\\..\\secret.txt", "db/../../secret.txt", "..",
      "/etc/passwd",    "\\etc\\passwd",   "C:\\secret.txt",         "c:secret.txt",        "db\\x:y",
      "",               "db\\..\\dbobjects.dat", std::string("db\\\0x", 4),
  };
  FSArchive* theArchive = MakeArchive("a", "a");
  ASSERT_EQ(mPath->AddArchive(theArchive), keseOK);
  for (const std::string& theName : kNames) {
    FSFileSpec* theFound = nullptr;
    EXPECT_EQ(mPath->FindFile(theName, theFound), keseInvalidName) << theName;
    FSFileSpec theMember;
    // Archives must refuse the same names as folders, and as invalid, not merely as missing.
    EXPECT_EQ(theArchive->FindFile(theName, theMember), keseInvalidName) << theName;
    FSFileSpec theDirect("", "data", theName);
    EXPECT_EQ(theDirect.Open(kfsOpenRead), keseInvalidName) << theName;
    EXPECT_EQ(theDirect.Open(kfsOpenWrite), keseInvalidName) << theName;
    EXPECT_EQ(theDirect.Create(), keseInvalidName) << theName;
    EXPECT_EQ(theDirect.Delete(), keseInvalidName) << theName;
    std::set<std::string> theNames;
    // For the empty name this makes the pattern "\*", which starts at a root and is refused as
    // well.
    EXPECT_EQ(mPath->ListFiles(theName + "\\*", theNames), keseInvalidName) << theName;
  }
  // Folders climbing out are refused too, and so is another volume.
  EXPECT_EQ(FSFileSpec("", "data\\..\\..", "x").Open(kfsOpenRead), keseInvalidName);
  EXPECT_EQ(FSFileSpec("D:", "data", "x").Open(kfsOpenRead), keseInvalidName);
  EXPECT_EQ(mPath->AddDirectory("Users\\..\\..\\"), keseInvalidName);
  // The file outside still has its content, so no open, create or delete above got through to it.
  EXPECT_EQ(Get("secret.txt"), "outside data");
  theArchive->Dereference();
}

TEST_F(FSPathTest, SearchOrderFollowsTheOrderEntriesWereAdded) {
  FSArchive* theFirst = MakeArchive("first", "from first");
  FSArchive* theFront = MakeArchive("front", "from front");
  ASSERT_EQ(mPath->AddArchive(theFirst), keseOK);
  EXPECT_EQ(mPath->AddArchive(theFirst), keseAlreadyExists);

  // Folder added before the archive: the folder's copy wins.
  FSFileSpec theFound;
  ASSERT_EQ(mPath->FindFile("sounds\\SAME.txt", theFound), keseOK);
  EXPECT_FALSE(mPath->GetIsArchiveFile(theFound));
  EXPECT_EQ(ReadAll(theFound), "from folder");
  // Starts as the opposite of the expected answer, so a call that left it untouched would fail the
  // check.
  bool theInArchive = true;
  ASSERT_EQ(mPath->GetFileArchiveStatus("Sounds\\same.txt", theInArchive), keseOK);
  EXPECT_FALSE(theInArchive);
  ASSERT_EQ(mPath->GetFileArchiveStatus("Sounds\\first.wav", theInArchive), keseOK);
  EXPECT_TRUE(theInArchive);
  EXPECT_EQ(mPath->GetFileArchiveStatus("Sounds\\none.wav", theInArchive), keseFileNotFound);

  // An archive put in front wins over both.
  ASSERT_EQ(mPath->AddArchive(theFront, false), keseOK);
  ASSERT_EQ(mPath->FindFile("Sounds\\same.txt", theFound), keseOK);
  EXPECT_TRUE(mPath->GetIsArchiveFile(theFound));
  EXPECT_EQ(theFound.GetArchive(), theFront);
  // Archive indexes follow the search order, so the one put in front is 0. An index past the end
  // gives null.
  ASSERT_EQ(mPath->GetArchiveCount(), 2u);
  EXPECT_EQ(mPath->GetArchive(0), theFront);
  EXPECT_EQ(mPath->GetArchive(1), theFirst);
  EXPECT_EQ(mPath->GetArchive(2), nullptr);

  // The path and the found specification keep the archives alive.
  theFirst->Dereference();
  theFront->Dereference();
  EXPECT_EQ(ReadAll(theFound), "from front");
  ASSERT_EQ(mPath->RemoveArchive(theFront), keseOK);
  // theFound still describes an archive member. The new search must turn it into a plain folder
  // file, as the last check confirms.
  ASSERT_EQ(mPath->FindFile("Sounds\\same.txt", theFound), keseOK);
  EXPECT_EQ(ReadAll(theFound), "from folder");
  EXPECT_FALSE(theFound.GetIsArchiveFile());
}

TEST_F(FSPathTest, ListingByPatternIsSortedAndCaseInsensitive) {
  Put("data/Saved Games/Autosave 2024.01.02.kds", "");
  Put("data/Saved Games/autosave 2024.01.01.KDS", "");
  Put("data/Saved Games/Game.kds", "");
  Put("data/Saved Games/notes.txt", "");
  Put("data/Saved Games/folder.kds/inner.kds", "");  // folders are not listed

  FSFileSpec theSpec("", mRoot + "data\\saved games\\", "");
  std::vector<std::string> theNames;
  // The specification itself carries the current match: GetFirstFile sets its name and GetNextFile
  // moves on to the next, so the name must be taken inside the loop. Any code other than keseOK
  // ends it.
  for (ESResult theResult = theSpec.GetFirstFile("AUTOSAVE*.kds"); theResult == keseOK;
       theResult = theSpec.GetNextFile())
    theNames.push_back(theSpec.GetFileName());
  // Case is ignored in the order as well: comparing bytes would put the capital A first, although
  // its date is later.
  EXPECT_EQ(theNames, (std::vector<std::string>{"autosave 2024.01.01.KDS", "Autosave 2024.01.02.kds"}));
  EXPECT_EQ(theSpec.GetFirstFile("*.sav"), keseFileNotFound);
  EXPECT_EQ(theSpec.GetFirstFile("..\\*"), keseInvalidName);

  // Ordering of specifications: by folder, then name, without regard to case.
  EXPECT_TRUE(FSFileSpec("", "a", "autosave 1.kds") < FSFileSpec("", "A", "Autosave 2.kds"));
  // The folder decides before the name: b comes after A, even though the name a comes before z.
  EXPECT_FALSE(FSFileSpec("", "b", "a") < FSFileSpec("", "A", "z"));
  EXPECT_TRUE(FSFileSpec("", "a", "X.kds") == FSFileSpec("", "a", "X.kds"));

  // A path lists its folders and archives together, with a folder part.
  Put("build/Saved Games/From Archive.KDS", "");
  // Matches the pattern but lies in another folder, so it must not appear in the list.
  Put("build/Other/x.kds", "");
  auto* theArchive = new FSArchive(FSFileSpec("", "", "listed.kda"));
  ASSERT_EQ(theArchive->Create("build", {"Saved Games\\From Archive.KDS", "Other\\x.kds"}, 16), keseOK);
  ASSERT_EQ(mPath->AddArchive(theArchive), keseOK);
  // The path holds a reference of its own, so the archive can still be listed after this one is
  // given up.
  theArchive->Dereference();
  std::set<std::string> theListed;
  ASSERT_EQ(mPath->ListFiles("SAVED GAMES\\*.kds", theListed), keseOK);
  EXPECT_EQ(theListed, (std::set<std::string>{"Autosave 2024.01.02.kds", "autosave 2024.01.01.KDS", "Game.kds",
                                              "From Archive.KDS"}));
}

TEST_F(FSPathTest, WritesReplaceWholeFilesOnlyWhenClosed) {
  FSFileSpec theFile("", "data\\db", "DBObjects.dat");
  // The file on disk is named dbobjects.dat; a name that differs in case alone still counts as
  // existing.
  EXPECT_EQ(theFile.Create(), keseAlreadyExists);
  ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
  ASSERT_EQ(theFile.Write("new", 3), keseOK);
  EXPECT_EQ(Get("data/db/dbobjects.dat"), "objects");  // untouched until Close
  // Discard drops what was written. The old content stays, and the single entry in the folder
  // shows that no temporary file remains.
  theFile.Discard();
  EXPECT_EQ(Get("data/db/dbobjects.dat"), "objects");
  EXPECT_EQ(CountEntries("data/db"), 1u);
  ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
  ASSERT_EQ(theFile.Write("new", 3), keseOK);
  ASSERT_EQ(theFile.Close(), keseOK);
  EXPECT_EQ(Get("data/db/dbobjects.dat"), "new");  // the mapped existing name, not a second file
  EXPECT_EQ(CountEntries("data/db"), 1u);

  FSFileSpec theCopy("", "data\\Copies\\Deep", "copy.dat");
  // Neither Copies nor Deep exists yet, so one call has to make both levels.
  ASSERT_EQ(theCopy.CreateDirectoryA(), keseOK);
  ASSERT_EQ(theFile.Copy(theCopy), keseOK);
  EXPECT_EQ(Get("data/Copies/Deep/copy.dat"), "new");
  EXPECT_EQ(theCopy.Delete(), keseOK);
  EXPECT_EQ(theCopy.Delete(), keseFileNotFound);
  FSFileSpec theMissing("", "data", "none.dat");
  EXPECT_EQ(theMissing.Open(kfsOpenRead), keseFileNotFound);
  // The open state is checked even for a read of zero bytes into a null buffer.
  EXPECT_EQ(theMissing.Read(nullptr, 0), keseNotOpen);
  // theCopy was deleted above, so the check after this shows that a copy with a missing source
  // creates no target.
  EXPECT_EQ(theMissing.Copy(theCopy), keseFileNotFound);
  EXPECT_FALSE(theCopy.GetExists());
}
