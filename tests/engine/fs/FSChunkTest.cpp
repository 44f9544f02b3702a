// Chunks and memory files together, as the saved game uses them: objects
// saved into chunks, compressed, appended behind a header, written to disk,
// loaded back and recreated through the registered prototypes; and damaged
// or cut streams refused with an error code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "engine/fs/FSChunk.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPersistent.h"
#include "FSTestFolder.h"

namespace {

// The two tags must differ, since the list takes one prototype per tag. The refusal test also
// needs 999 to stay unregistered.
constexpr uint32_t kTestTag = 77;
constexpr uint32_t kOtherTag = 78;

// A record with a counted list, the shape of most saved sections.
class TestRecord : public FSPersistent {
 public:
  // The tag can be chosen so that a test can save a record under a tag with no prototype, or under
  // the one ShortReader answers to.
  explicit TestRecord(uint32_t inTag = kTestTag) : FSPersistent(inTag) {}

  // Keeps the version numbers it is handed, so a test can compare them with the ones given when
  // saving.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override {
    mRestoredMajor = inMajor;
    mRestoredMinor = inMinor;
    uint32_t theCount = 0;
    ESResult theResult = inFile.Read(theCount);
    if (theResult != keseOK) return theResult;
    // Checks the count against the bytes left before resizing. With 12 bytes left, 12 / 4 = 3, so
    // a count of 4 is refused; without this a damaged count could ask for gigabytes.
    if (theCount > inFile.GetRemaining() / 4) return keseCorruptData;
    mValues.resize(theCount);
    for (uint32_t& theValue : mValues)
      if ((theResult = inFile.Read(theValue)) != keseOK) return theResult;
    return keseOK;
  }
  // Writes the count and then the values, 4 + 4 * n bytes in all. After a failed write the rest
  // are skipped and that failure is returned.
  ESResult Persist(uint32_t, uint32_t, FSBasicFile& outFile) override {
    ESResult theResult = outFile.Write(static_cast<uint32_t>(mValues.size()));
    for (const uint32_t theValue : mValues)
      if (theResult == keseOK) theResult = outFile.Write(theValue);
    return theResult;
  }
  // The new object takes over this one's tag, so an object made from a prototype reports the tag
  // it was asked for.
  FSPersistent* CreateInstance() const override { return new TestRecord(mTagID); }

  std::vector<uint32_t> mValues;
  uint32_t mRestoredMajor = 0;
  uint32_t mRestoredMinor = 0;
};

// Reads less than it wrote: a mismatch the loader must not let pass.
class ShortReader : public TestRecord {
 public:
  ShortReader() : TestRecord(kOtherTag) {}
  // Reads the count alone, so any values saved behind it stay unread.
  ESResult Restore(uint32_t, uint32_t, FSBasicFile& inFile) override {
    uint32_t theCount = 0;
    return inFile.Read(theCount);
  }
  FSPersistent* CreateInstance() const override { return new ShortReader(); }
};

class FSChunkTest : public FSTestFolder {
 protected:
  void SetUp() override {
    FSTestFolder::SetUp();
    // The list is one instance for the whole process. Emptying it first keeps a prototype left by
    // another test from making the registrations below fail as duplicates.
    FSPersistentList::Shutdown();
    ASSERT_EQ(FSPersistentList::Instance().RegisterPersistent(new TestRecord()), keseOK);
    ASSERT_EQ(FSPersistentList::Instance().RegisterPersistent(new ShortReader()), keseOK);
  }
  void TearDown() override {
    FSPersistentList::Shutdown();
    FSTestFolder::TearDown();
  }

  // A header word, then one compressed chunk per record.
  static FSMemoryFile MakeStream(const std::vector<TestRecord*>& inRecords) {
    FSMemoryFile theFile(1024, true, 1000);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(theFile.Write(uint32_t{0xFFFFFFFF}), keseOK);
    for (TestRecord* theRecord : inRecords) {
      FSChunk theChunk;
      // The order matters: the record goes into the chunk, the chunk's data is compressed, and
      // then the chunk is written behind what the file already holds. 2 and 25 are the version
      // numbers Restore should receive later.
      EXPECT_EQ(theChunk.SavePersistentToChunk(2, 25, *theRecord), keseOK);
      EXPECT_EQ(theChunk.CompressData(), keseOK);
      EXPECT_EQ(theChunk.SaveChunkToFile(theFile), keseOK);
    }
    return theFile;
  }

  static TestRecord MakeRecord(uint32_t inCount) {
    TestRecord theRecord;
    // Values run 0 to 6 and start over, which makes long records compress well; a count of 3 gives
    // 0, 1, 2.
    for (uint32_t i = 0; i < inCount; ++i) theRecord.mValues.push_back(i % 7);
    return theRecord;
  }
};

}  // namespace

TEST_F(FSChunkTest, SavedGameShapeRoundTripsThroughDiskAndFactory) {
  TestRecord theFirst = MakeRecord(5000), theSecond = MakeRecord(3);
  // The first record alone is 5000 * 4 = 20000 bytes uncompressed, while both chunks together must
  // stay below 5000.
  const FSMemoryFile theWritten = MakeStream({&theFirst, &theSecond});
  // Compression did work on the repetitive first record.
  EXPECT_LT(theWritten.GetLength(), 5000u * 4 / 4);

  FSFileSpec theFile("", "Saved Games", "Test.kds");
  ASSERT_EQ(FSFileSpec("", "Saved Games", "").CreateDirectory(), keseOK);
  ASSERT_EQ(theFile.Create(), keseOK);
  ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
  ASSERT_EQ(theWritten.Save(theFile), keseOK);
  ASSERT_EQ(theFile.Write(uint32_t{1234}), keseOK);  // a trailer after the memory file
  ASSERT_EQ(theFile.Close(), keseOK);

  FSMemoryFile theRead(1000, true, 1);
  // Load is given a closed file, opens it itself and must leave it closed.
  ASSERT_EQ(theRead.Load(theFile), keseOK);
  EXPECT_FALSE(theFile.GetIsOpen());
  // The extra 4 bytes are the trailer word, which Load brings in along with the stream.
  EXPECT_EQ(theRead.GetLength(), theWritten.GetLength() + 4);
  uint32_t theMarker = 0;
  // Steps over the header word, so that the first chunk starts at the current position.
  ASSERT_EQ(theRead.Read(theMarker), keseOK);
  for (const TestRecord* theExpected : {&theFirst, &theSecond}) {
    FSChunk theChunk;
    ASSERT_EQ(theChunk.LoadChunkFromFile(theRead), keseOK);
    FSPersistent* theObject = nullptr;
    ASSERT_EQ(theChunk.LoadPersistentFromChunk(theObject), keseOK);
    // The object was made for the caller, who must delete it; the owner is set before the
    // assertions that could leave the loop early.
    std::unique_ptr<FSPersistent> theOwned(theObject);
    auto* theRecord = dynamic_cast<TestRecord*>(theObject);
    ASSERT_NE(theRecord, nullptr);
    EXPECT_EQ(theRecord->GetTagID(), kTestTag);
    EXPECT_EQ(theRecord->mValues, theExpected->mValues);
    EXPECT_EQ(theRecord->mRestoredMajor, 2u);
    EXPECT_EQ(theRecord->mRestoredMinor, 25u);
  }
  uint32_t theTrailer = 0;
  ASSERT_EQ(theRead.Read(theTrailer), keseOK);
  EXPECT_EQ(theTrailer, 1234u);
}

TEST_F(FSChunkTest, HeaderWalkSkipsChunksWithOrWithoutAHeaderRead) {
  TestRecord theFirst = MakeRecord(100), theSecond = MakeRecord(40), theThird = MakeRecord(2);
  FSMemoryFile theFile = MakeStream({&theFirst, &theSecond, &theThird});
  // Position 4 is the first chunk, just behind the header word.
  ASSERT_EQ(theFile.SetPosition(4), keseOK);
  FSChunk theChunk;
  uint32_t theSize = 0;
  // No header has been read yet, so the chunk has no size to report.
  EXPECT_FALSE(theChunk.GetChunkSize(theSize));
  ASSERT_EQ(theChunk.LoadChunkHeader(theFile), keseOK);
  ASSERT_TRUE(theChunk.GetChunkSize(theSize));
  EXPECT_EQ(theChunk.GetTagID(), kTestTag);
  const uint32_t theDataStart = theFile.GetPosition();
  // The header is already loaded, so this call passes over the data alone. It also uses the header
  // up, which is why the next call reads a new one.
  ASSERT_EQ(theChunk.SkipChunk(theFile), keseOK);
  EXPECT_EQ(theFile.GetPosition(), theDataStart + theSize);
  ASSERT_EQ(theChunk.SkipChunk(theFile), keseOK);  // reads the second header itself
  FSPersistent* theObject = nullptr;
  ASSERT_EQ(theChunk.LoadChunkFromFile(theFile), keseOK);
  ASSERT_EQ(theChunk.LoadPersistentFromChunk(theObject), keseOK);
  std::unique_ptr<FSPersistent> theOwned(theObject);
  EXPECT_EQ(static_cast<TestRecord*>(theObject)->mValues, theThird.mValues);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  // The third chunk ended the file, so there is no header left to read.
  EXPECT_EQ(theChunk.SkipChunk(theFile), keseReadFailed);
}

TEST_F(FSChunkTest, EveryCutAndEveryDamagedByteIsAnErrorCode) {
  TestRecord theRecord = MakeRecord(300);
  const FSMemoryFile theWhole = MakeStream({&theRecord});
  // Leaves out the header word: the chunk loader never sees it, so damage there could not be
  // noticed.
  const std::vector<unsigned char> theBytes(theWhole.GetData() + 4, theWhole.GetData() + theWhole.GetLength());
  // Loads the chunk and recreates its object, returning the first failure. Deleting a null pointer
  // does nothing, so failed loads need no branch of their own.
  auto theLoad = [](const std::vector<unsigned char>& inBytes) {
    FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    FSChunk theChunk;
    FSPersistent* theObject = nullptr;
    ESResult theResult = theChunk.LoadChunkFromFile(theFile);
    if (theResult == keseOK) theResult = theChunk.LoadPersistentFromChunk(theObject);
    delete theObject;
    return theResult;
  };
  ASSERT_EQ(theLoad(theBytes), keseOK);
  for (size_t theCut = 0; theCut < theBytes.size(); ++theCut)
    EXPECT_NE(theLoad(std::vector<unsigned char>(theBytes.begin(), theBytes.begin() + theCut)), keseOK) << theCut;
  for (size_t theAt = 0; theAt < theBytes.size(); ++theAt) {
    std::vector<unsigned char> theDamaged = theBytes;
    // XOR with a nonzero value changes the byte whatever it was, so each round tests real damage.
    theDamaged[theAt] ^= 0x5A;
    EXPECT_NE(theLoad(theDamaged), keseOK) << theAt;
  }
}

TEST_F(FSChunkTest, HostileHeadersAreRefusedBeforeAnyLargeAllocation) {
  struct Case {
    const char* mWhat;
    uint32_t mFlags, mStored, mRaw;
    ESResult mExpected;
  };
  // Eight data bytes follow each header, so a stored size of 8 is true and the flag or the raw
  // size must cause the refusal. The first row instead claims more bytes than the file holds.
  const Case kCases[] = {
      {"stored size past the end", 0, 0x7FFFFFFF, 0x7FFFFFFF, keseReadFailed},
      {"raw size above the bound", 1, 8, 0x80000001, keseCorruptData},
      {"uncompressed sizes disagree", 0, 8, 9, keseCorruptData},
      {"unknown flag", 2, 8, 8, keseCorruptData},
      {"compressed claim far above the stored bytes", 1, 8, 0x7FFFFFFF, keseCorruptData},
  };
  for (const Case& theCase : kCases) {
    FSMemoryFile theFile;
    for (const uint32_t theWord : {0x4B435346u, kTestTag, 2u, 25u, theCase.mFlags, theCase.mStored, theCase.mRaw, 0u})
      theFile.Write(theWord);
    for (int i = 0; i < 8; ++i) theFile.Write(uint8_t{0});
    // Writing left the position at the end, and loading has to start at the first word.
    theFile.Rewind();
    FSChunk theChunk;
    EXPECT_EQ(theChunk.LoadChunkFromFile(theFile), theCase.mExpected) << theCase.mWhat;
  }
}

TEST_F(FSChunkTest, InflationStopsAtTheReadersBound) {
  // 8 MB of one repeated value compresses to a few kilobytes: a small file
  // that asks for much memory.
  TestRecord theRecord;
  // 2 << 20 is 2097152 values of 4 bytes each, 8388608 bytes.
  theRecord.mValues.assign(2u << 20, 5u);
  FSMemoryFile theStream = MakeStream({&theRecord});
  // The count word and the values: 4 + 8388608 = 8388612 bytes, exactly what the chunk inflates
  // to.
  const uint32_t theRaw = 4 + (8u << 20);
  ASSERT_LT(theStream.GetLength(), theRaw / 100);
  struct Case {
    uint32_t mBound;
    ESResult mExpected;
  };
  // The bound is inclusive: one byte below the raw size is refused, and the raw size itself is
  // accepted.
  for (const Case& theCase : {Case{1u << 20, keseOutOfRange}, Case{theRaw - 1, keseOutOfRange}, Case{theRaw, keseOK}}) {
    SCOPED_TRACE(theCase.mBound);
    // The rounds share one stream, so each must go back to the chunk behind the header word.
    theStream.SetPosition(4);
    FSChunk theChunk;
    EXPECT_EQ(theChunk.LoadChunkFromFile(theStream, theCase.mBound), theCase.mExpected);
    // A refused load must leave no partly inflated data in the chunk.
    EXPECT_EQ(theChunk.GetData().size(), theCase.mExpected == keseOK ? theRaw : 0u);
  }
}

TEST_F(FSChunkTest, FactoryRefusalsAreErrorCodes) {
  // A tag with no prototype, and an object that leaves bytes unread.
  TestRecord theUnknown(999);
  TestRecord theShort(kOtherTag);
  // Saving writes the count and three values, 16 bytes. The tag brings back a ShortReader, which
  // reads 4 and leaves 12, and that mismatch is the error expected.
  theShort.mValues = {1, 2, 3};
  for (auto [theRecord, theExpected] : {std::pair<TestRecord*, ESResult>{&theUnknown, keseNotFound},
                                        std::pair<TestRecord*, ESResult>{&theShort, keseCorruptData}}) {
    FSChunk theChunk;
    // No file is involved here: the chunk is loaded straight from the data it was just given.
    ASSERT_EQ(theChunk.SavePersistentToChunk(2, 25, *theRecord), keseOK);
    FSPersistent* theObject = nullptr;
    EXPECT_EQ(theChunk.LoadPersistentFromChunk(theObject), theExpected);
    EXPECT_EQ(theObject, nullptr);
  }
}

TEST_F(FSChunkTest, PersistentListRefusesASecondPrototypeForATag) {
  EXPECT_EQ(FSPersistentList::Instance().RegisterPersistent(new TestRecord()), keseAlreadyExists);
  EXPECT_EQ(FSPersistentList::Instance().GetCount(), 2u);
  FSPersistent* theObject = nullptr;
  ASSERT_EQ(FSPersistentList::Instance().CreateInstance(kTestTag, theObject), keseOK);
  // Owns the object separately, so theObject can be passed to the factory again below.
  std::unique_ptr<FSPersistent> theOwned(theObject);
  EXPECT_EQ(theObject->GetTagID(), kTestTag);
  FSPersistentList::Shutdown();
  // After Shutdown, Instance still answers, but with a list that no longer knows the tag.
  EXPECT_EQ(FSPersistentList::Instance().CreateInstance(kTestTag, theObject), keseNotFound);
}

TEST(FSMemoryFile, GrowthBoundsAndPositions) {
  FSMemoryFile theFixed(8, false, 1);
  // One 8-byte value fills the fixed file exactly, so the single byte after it must fail.
  EXPECT_EQ(theFixed.Write(uint64_t{1}), keseOK);
  EXPECT_EQ(theFixed.Write(uint8_t{1}), keseWriteFailed);
  FSMemoryFile theGrowing(1000, true, 1);
  // 10000 words of 4 bytes run far past the 1000 the file was created with, so it has to grow.
  for (uint32_t i = 0; i < 10000; ++i) ASSERT_EQ(theGrowing.Write(i), keseOK);
  EXPECT_EQ(theGrowing.GetLength(), 40000u);
  EXPECT_EQ(theGrowing.SetPosition(40001), keseOutOfRange);
  // The last word starts at 39996. Reading it ends at 40000, the end of the file, so the read
  // after it fails.
  ASSERT_EQ(theGrowing.SetPosition(4 * 9999), keseOK);
  uint32_t theValue = 0;
  EXPECT_EQ(theGrowing.Read(theValue), keseOK);
  EXPECT_EQ(theValue, 9999u);
  EXPECT_EQ(theGrowing.Read(theValue), keseReadFailed);
  theGrowing.Rewind();
  EXPECT_EQ(theGrowing.Read(theValue), keseOK);
  EXPECT_EQ(theValue, 0u);
}
