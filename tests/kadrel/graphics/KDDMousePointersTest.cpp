// The mouse-pointer table: positions kept for records without a pointer,
// one load only, bounded counts, and the sample table with its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/graphics/KDDMousePointers.h"

namespace {
namespace L = KDMousePointerLayout;

// Builds mouse-pointer tables in memory, loads them through a picture reader supplied by the test,
// and looks the pointers up by position. Pointer fills one record and Table turns a list of them
// into file bytes, which a test may alter before wrapping them in a memory file. The loaded table
// is shared by the whole program and a second load does not replace it, so the fixture releases it
// after each test. The last test runs the same path on the sample data from disk.
KDRecord Pointer(const char* inFile, int32_t inIndex, int32_t inHelp) {
  KDRecord theRecord(L::kRecordSize);
  theRecord.SetText(L::kFileName.mOffset, L::kFileName.mCount, inFile);
  theRecord.SetInt32(L::kIndex.mOffset, inIndex);
  theRecord.SetInt32(L::kHotSpot.mOffset, 1);
  theRecord.SetInt32(L::kHelpStrings.mOffset, inHelp);
  theRecord.SetInt32(L::kHelpStrings.mOffset + 4, inHelp + 1);
  return theRecord;
}

std::vector<uint8_t> Table(const std::vector<KDRecord>& inRecords) {
  FSMemoryFile theFile;
  EXPECT_EQ(KDWriteTable(theFile, L::kTable, inRecords), keseOK);
  // After writing, the position equals the table's length, so the buffer gets exactly that size
  // before the file is read back from the start.
  std::vector<uint8_t> theBytes(theFile.GetPosition());
  EXPECT_EQ(theFile.SetPosition(0), keseOK);
  EXPECT_EQ(theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
  return theBytes;
}

// Replaces the picture reader with one that succeeds for whatever name it gets, so table tests
// need no picture files.
ESResult SmallPicture(const std::string&, GESurface& outPicture) {
  outPicture = GESurface(2, 2);
  return keseOK;
}

class KDDMousePointersTest : public ::testing::Test {
 protected:
  // Without this, the next test's load would leave the earlier table in place and its checks would
  // see the wrong records.
  void TearDown() override { KDReleaseMousePointers(); }
};

TEST_F(KDDMousePointersTest, ARecordWithoutAPointerKeepsItsPosition) {
  std::vector<uint8_t> theBytes =
      Table({Pointer("cursors\\arrow.tga", 0, 10), Pointer("", -1, 0), Pointer("cursors\\move.tga", 2, 20)});
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(KDLoadMousePointers(theFile, SmallPicture), keseOK);
  // The middle record has no file name, yet it counts. Dropping it would move the third pointer
  // from position 2 to 1 and break lookups by number.
  EXPECT_EQ(KDGetMousePointerCount(), 3u);
  EXPECT_EQ(KDFindMousePointer(1), nullptr);
  const KDDMousePointers* theMove = KDFindMousePointer(2);
  ASSERT_NE(theMove, nullptr);
  EXPECT_EQ(theMove->mFileName.ToUTF8(), "cursors\\move.tga");
  EXPECT_EQ(theMove->mHelpString, 20);
  EXPECT_EQ(theMove->mAlternateHelpString, 21);
  EXPECT_EQ(theMove->mPointerID, 2);
  // One below the range, the first position past the three records, and one far outside.
  for (int32_t theIndex : {-1, 3, 1000}) EXPECT_EQ(KDFindMousePointer(theIndex), nullptr);

  // A second load leaves the first table.
  std::vector<uint8_t> theOther = Table({Pointer("cursors\\busy.tga", 0, 30)});
  FSMemoryFile theSecond(theOther.data(), static_cast<uint32_t>(theOther.size()));
  // The repeated load reports success although it changes nothing. Help string 10 instead of 30 at
  // position 0 shows which table is still there.
  EXPECT_EQ(KDLoadMousePointers(theSecond, SmallPicture), keseOK);
  EXPECT_EQ(KDGetMousePointerCount(), 3u);
  EXPECT_EQ(KDFindMousePointer(0)->mHelpString, 10);
}

TEST_F(KDDMousePointersTest, APictureThatCannotBeReadLeavesThePointerUnregistered) {
  std::vector<uint8_t> theBytes = Table({Pointer("cursors\\missing.tga", 0, 10)});
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  // One unreadable picture does not fail the load. The record stays available with its texts, and
  // a pointer ID of -1 marks that nothing was registered for it.
  ASSERT_EQ(KDLoadMousePointers(theFile, [](const std::string&, GESurface&) { return keseFileNotFound; }), keseOK);
  ASSERT_NE(KDFindMousePointer(0), nullptr);
  EXPECT_EQ(KDFindMousePointer(0)->mPointerID, -1);
}

TEST_F(KDDMousePointersTest, ACountTheFileCannotHoldIsRefused) {
  std::vector<uint8_t> theBytes = Table({Pointer("cursors\\arrow.tga", 0, 10)});
  // The table begins with its record count. It now claims nine records while the bytes hold one,
  // and the load must refuse it without keeping the record that is present.
  theBytes[0] = 9;
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_NE(KDLoadMousePointers(theFile, SmallPicture), keseOK);
  EXPECT_EQ(KDGetMousePointerCount(), 0u);
}

// Every record of the sample table names a picture of the sample data that decodes.
TEST_F(KDDMousePointersTest, TheSampleTableAndItsPicturesLoad) {
  const std::filesystem::path theGame = std::filesystem::path(ORVANE_BINARY_DIR) / "game" / "data";
  if (!std::filesystem::exists(theGame / "db" / "dbmousepointer.dat")) GTEST_SKIP() << "the sample data is not built";
  std::ifstream theStream(theGame / "db" / "dbmousepointer.dat", std::ios::binary);
  std::ostringstream theText;
  theText << theStream.rdbuf();
  const std::string theBytes = theText.str();
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  std::vector<std::string> theFailed;
  // Reads pictures from the sample directory and notes the names that do not decode. The list is
  // needed because the load itself succeeds even when a picture fails.
  const auto FromGame = [&](const std::string& inName, GESurface& outPicture) {
    std::string theName = inName;
    // The table's names use backslashes, which are ordinary characters in file names on some
    // platforms.
    std::replace(theName.begin(), theName.end(), '\\', '/');
    std::ifstream thePicture(theGame / theName, std::ios::binary);
    std::ostringstream theData;
    theData << thePicture.rdbuf();
    const std::string thePictureBytes = theData.str();
    const ESResult theResult =
        outPicture.LoadFromMemory(thePictureBytes.data(), static_cast<uint32_t>(thePictureBytes.size()));
    if (theResult != keseOK) theFailed.push_back(inName);
    return theResult;
  };
  ASSERT_EQ(KDLoadMousePointers(theFile, FromGame), keseOK);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(theFailed.empty()) << theFailed.front();
  ASSERT_NE(KDFindMousePointer(0), nullptr);
  EXPECT_GE(KDGetMousePointerCount(), 4u);
}
}  // namespace
