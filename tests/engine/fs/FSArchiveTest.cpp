// Archives: create from files, find members and read tags back; damaged or
// cut archives refused; a failed create leaving the old archive whole.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "FSTestFolder.h"

namespace {

// Failures come back as marked text, so a comparison with the expected content fails and shows
// which step went wrong. The file is closed even when the read fails, which leaves the
// specification free to be opened again.
std::string ReadAll(FSFileSpec& inFile) {
  if (inFile.Open(kfsOpenRead) != keseOK) return "<open failed>";
  std::string theText(inFile.GetLength(), '\0');
  const ESResult theResult = inFile.Read(theText.data(), static_cast<uint32_t>(theText.size()));
  inFile.Close();
  return theResult == keseOK ? theText : "<read failed>";
}

class FSArchiveTest : public FSTestFolder {
 protected:
  void SetUp() override {
    FSTestFolder::SetUp();
    // The sizes are chosen for the block layout: 14 bytes fit in one block of 4096, 5000 bytes
    // need two, and the empty file must still become a member.
    Put("data/Scenarios/kdn1ve1s_Intro.scn", "intro scenario");
    Put("data/Sounds/High/kdn1ve1s_Horn.wav", std::string(5000, 'h'));
    Put("data/Campaigns/kdn1ve1s_ScenarioList.txt", "");
  }
  // Creates data/Campaigns/Test.kda from the three files and two tags.
  ESResult CreatePackage(FSArchive& ioArchive) {
    // CampaignName is set twice around AuthorName. The later value must take over the first one's
    // place, so the round trip expects two tags with CampaignName at index 0.
    EXPECT_EQ(ioArchive.SetTag("CampaignName", "Test"), keseOK);
    EXPECT_EQ(ioArchive.SetTag("AuthorName", "Someone"), keseOK);
    EXPECT_EQ(ioArchive.SetTag("CampaignName", "Test Campaign"), keseOK);  // replaces
    // The names differ from the files on disk in separators and letter case, so Create succeeds
    // only if it maps them.
    return ioArchive.Create("data", {"Scenarios\\kdn1ve1s_Intro.scn", "sounds\\high\\KDN1VE1S_horn.wav",
                                     "Campaigns/kdn1ve1s_ScenarioList.txt"},
                            4096);
  }
  FSFileSpec mPackage{"", "data\\Campaigns\\", "Test.kda"};
};

}  // namespace

TEST_F(FSArchiveTest, CreateFindReadAndTagsRoundTrip) {
  FSArchive theWriter(mPackage);
  ASSERT_EQ(CreatePackage(theWriter), keseOK);
  EXPECT_TRUE(theWriter.GetIsOpen());
  // The two entries are the package and the scenario list, which lives in the same folder.
  EXPECT_EQ(CountEntries("data/Campaigns"), 2u);  // no temporary file left
  // Member data starts on block bounds: 4096, 8192, then 16384 after the
  // 5000-byte sound; the directory follows the last member.
  EXPECT_GT(mPackage.GetLength(), 4u * 4096);
  // The sound ends at 8192 + 5000 = 13192, so the next bound is 16384. The limit leaves less than
  // 512 bytes for everything behind it.
  EXPECT_LT(mPackage.GetLength(), 4u * 4096 + 512);

  // A second archive object reads the file from disk, so nothing the writer still holds in memory
  // can answer for it.
  FSArchive theReader(mPackage);
  ASSERT_EQ(theReader.Open(), keseOK);
  std::string theValue;
  ASSERT_EQ(theReader.GetTag("CampaignName", theValue), keseOK);
  EXPECT_EQ(theValue, "Test Campaign");
  ASSERT_EQ(theReader.GetTag("AuthorName", theValue), keseOK);
  EXPECT_EQ(theValue, "Someone");
  EXPECT_EQ(theReader.GetTag("CampaignPassword", theValue), keseNotFound);
  ASSERT_EQ(theReader.GetTags().size(), 2u);
  EXPECT_EQ(theReader.GetTags()[0].first, "CampaignName");

  EXPECT_EQ(theReader.GetFileCount(), 3u);
  FSFileSpec* theMember = nullptr;
  ASSERT_EQ(theReader.FindFile("SCENARIOS/KDN1VE1S_INTRO.SCN", theMember), keseOK);
  // The pointer form of FindFile hands over a new specification that the caller must delete. The
  // reference form used below fills an object the caller already has.
  std::unique_ptr<FSFileSpec> theOwned(theMember);
  EXPECT_TRUE(theMember->GetIsArchiveFile());
  EXPECT_EQ(ReadAll(*theMember), "intro scenario");
  // Members can be read but not changed one by one: writing and deleting are refused.
  EXPECT_EQ(theMember->Open(kfsOpenWrite), keseUnsupported);
  EXPECT_EQ(theMember->Delete(), keseUnsupported);

  FSFileSpec theSound;
  ASSERT_EQ(theReader.FindFile("Sounds\\High\\kdn1ve1s_Horn.wav", theSound), keseOK);
  EXPECT_EQ(ReadAll(theSound), std::string(5000, 'h'));
  FSFileSpec theList;
  ASSERT_EQ(theReader.FindFile("Campaigns\\kdn1ve1s_ScenarioList.txt", theList), keseOK);
  EXPECT_EQ(ReadAll(theList), "");
  EXPECT_EQ(theReader.FindFile("Scenarios\\Missing.scn", theList), keseFileNotFound);

  std::set<std::string> theNames;
  theReader.ListFiles("scenarios", "*.SCN", theNames);
  // The pattern ignores case, but the listed name keeps its stored case and comes without its
  // folder.
  EXPECT_EQ(theNames, std::set<std::string>{"kdn1ve1s_Intro.scn"});
}

TEST_F(FSArchiveTest, TagsOnlyArchiveAndFailedCreateKeepsTheOldFile) {
  FSArchive theProgress(mPackage);
  ASSERT_EQ(theProgress.SetTag("NumScenariosCompleted", "1"), keseOK);
  ASSERT_EQ(theProgress.Create("", {}, 4096), keseOK);
  // These bytes are the reference: each refused Create below must leave them unchanged.
  const std::string theOld = Get("data/Campaigns/Test.kda");

  struct Case {
    std::vector<std::string> mFiles;
    uint32_t mBlockSize;
    ESResult mExpected;
  };
  // One refusal per row: a missing file, the same file named twice in different spellings, a name
  // climbing out of its folder, and a block size of zero.
  const Case kCases[] = {
      {{"data\\Scenarios\\Missing.scn"}, 4096, keseFileNotFound},
      {{"data\\Scenarios\\kdn1ve1s_Intro.scn", "DATA/scenarios/KDN1VE1S_INTRO.SCN"}, 4096, keseAlreadyExists},
      {{"..\\outside.txt"}, 4096, keseInvalidName},
      {{"data\\Scenarios\\kdn1ve1s_Intro.scn"}, 0, keseOutOfRange},
  };
  for (const Case& theCase : kCases) {
    FSArchive theArchive(mPackage);
    // The value differs from the stored "1", so a Create that replaced the file would show in the
    // bytes and in the tag read at the end.
    ASSERT_EQ(theArchive.SetTag("NumScenariosCompleted", "2"), keseOK);
    EXPECT_EQ(theArchive.Create("", theCase.mFiles, theCase.mBlockSize), theCase.mExpected);
    EXPECT_EQ(Get("data/Campaigns/Test.kda"), theOld);
    EXPECT_EQ(CountEntries("data/Campaigns"), 2u);
  }
  FSArchive theReader(mPackage);
  ASSERT_EQ(theReader.Open(), keseOK);
  std::string theValue;
  ASSERT_EQ(theReader.GetTag("NumScenariosCompleted", theValue), keseOK);
  EXPECT_EQ(theValue, "1");
  EXPECT_EQ(theReader.GetFileCount(), 0u);
}

TEST_F(FSArchiveTest, DamagedOrCutArchivesAreRefused) {
  FSArchive theWriter(mPackage);
  ASSERT_EQ(theWriter.SetTag("CampaignName", "Small"), keseOK);
  // Block size 1 keeps the image small enough to damage byte by byte.
  ASSERT_EQ(theWriter.Create("data", {"Scenarios\\kdn1ve1s_Intro.scn"}, 1), keseOK);
  const std::string theImage = Get("data/Campaigns/Test.kda");
  // Opens the image, reads the member and then the tag, and returns the first failure. Wrong
  // content counts as a failure too; 14 is the length of "intro scenario".
  auto theCheck = [](const std::string& inImage) {
    // The braces matter: with parentheses this line would declare a function instead of an object.
    FSArchive theArchive{FSFileSpec()};
    ESResult theResult = theArchive.OpenFromMemory(inImage.data(), static_cast<uint32_t>(inImage.size()));
    std::vector<unsigned char> theBytes;
    if (theResult == keseOK) theResult = theArchive.ReadFile("Scenarios\\kdn1ve1s_Intro.scn", theBytes);
    std::string theTag;
    if (theResult == keseOK) theResult = theArchive.GetTag("CampaignName", theTag);
    if (theResult == keseOK && (theTag != "Small" || theBytes.size() != 14)) theResult = keseFailed;
    return theResult;
  };
  ASSERT_EQ(theCheck(theImage), keseOK);
  // Tries each length from zero to one byte short of the whole image.
  for (size_t theCut = 0; theCut < theImage.size(); ++theCut)
    EXPECT_NE(theCheck(theImage.substr(0, theCut)), keseOK) << theCut;
  for (size_t theAt = 0; theAt < theImage.size(); ++theAt) {
    std::string theDamaged = theImage;
    // XOR with a nonzero value changes whatever byte it meets, so no round tests an undamaged
    // image by accident.
    theDamaged[theAt] = static_cast<char>(theDamaged[theAt] ^ 0x21);
    EXPECT_NE(theCheck(theDamaged), keseOK) << theAt;
  }
  // A refused image leaves the archive closed with nothing in it.
  FSArchive theArchive{FSFileSpec()};
  EXPECT_EQ(theArchive.OpenFromMemory(theImage.data(), 20), keseCorruptData);
  EXPECT_FALSE(theArchive.GetIsOpen());
  EXPECT_EQ(theArchive.GetFileCount(), 0u);
}
