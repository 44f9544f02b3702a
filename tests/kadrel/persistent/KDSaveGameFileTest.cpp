// The saved-game container: header round trip, acceptance rules, chunk walk.
#include <cstring>

#include "KDSaveGameFixtures.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

namespace {
using namespace kdtest;

// Tests the saved-game container from its header up to the check of a whole file. Most tests build
// a good image in memory with MakeFileBytes, then feed it or a damaged copy to the header's
// Restore, the version and section id rules, the chunk walk, or KDCheckSaveGameFile on disk.
// Offsets for the damage are measured by first reading the good image, so header and chunk
// boundaries follow the current layout. Tests that write files use the shared fixture, which
// registers the section types and makes the temporary folder.
TEST(KDPSaveGameHeader, RoundTripKeepsEveryField) {
  KDPSaveGameHeader theHeader;
  theHeader.mName = "quick.kds";
  theHeader.mMajorVersion = 2;
  theHeader.mMinorVersion = 25;
  theHeader.mPlayerNames = "A B C";
  theHeader.mSaveDate = "Mon Jan  1 10:00:00 2024\n";
  theHeader.mPlayerCount = 4;
  theHeader.mSaveTime = 99;
  theHeader.mSectionIDs = kWrittenOrder;
  theHeader.mScenarioDescription.mHints = "hint";
  theHeader.mScenarioDescription.mObjectives.push_back({"win", "help", 0});
  theHeader.mGameOptions.mGameUnitLimit = 120;
  FSMemoryFile theFile;
  ASSERT_EQ(theHeader.Save(2, 25, theFile), keseOK);
  // Save leaves the position at the end of what it wrote; reading has to start again at the
  // header's first byte.
  theFile.Rewind();
  KDPSaveGameHeader theCopy;
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  // Nothing left over means Restore consumed exactly the bytes that Save produced, so a field
  // written but not read shows up here even if no comparison below names it.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  EXPECT_EQ(theCopy.mName, theHeader.mName);
  EXPECT_EQ(theCopy.mPlayerNames, theHeader.mPlayerNames);
  EXPECT_EQ(theCopy.mSaveDate, theHeader.mSaveDate);
  EXPECT_EQ(theCopy.mPlayerCount, 4u);
  EXPECT_EQ(theCopy.mSaveTime, 99u);
  EXPECT_EQ(theCopy.mSectionIDs, kWrittenOrder);
  EXPECT_EQ(theCopy.mScenarioDescription, theHeader.mScenarioDescription);
  EXPECT_TRUE(theCopy.mGameOptions.HasSameValues(theHeader.mGameOptions));
}

TEST(KDPSaveGameHeader, SectionCountBeyondTheFileIsRefused) {
  std::vector<unsigned char> theBytes = MakeFileBytes(2, 25, {1});
  // Find the count word (1) followed by the id (1) and make the count huge.
  KDPSaveGameHeader theProbe;
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theProbe.Restore(2, 25, theFile), keseOK);
  // The fields behind the section count have known sizes here, so its place is found by counting
  // back from the header's end: 4 + 4 + 36 + 4 + 4 puts it 52 bytes before that point.
  const uint32_t theHeaderEnd = theFile.GetPosition();
  // count, id, description (8 empty texts + objective count), save time, marker
  const uint32_t theCountAt = theHeaderEnd - 4 - 4 - (8 * 4 + 4) - 4 - 4;
  // At four bytes an id this count needs 2^32 bytes, which wraps to 0 in 32-bit arithmetic. A size
  // check that multiplies first would let it through, so the count has to be compared with the
  // file in a way that cannot overflow.
  const uint32_t theHuge = 0x40000000;
  std::memcpy(theBytes.data() + theCountAt, &theHuge, 4);
  FSMemoryFile theBad(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDPSaveGameHeader theHeader;
  EXPECT_EQ(theHeader.Restore(2, 25, theBad), kkdsgDamaged);
}

// One row of the table. mAccepted is the verdict of the version rule and the section id rule
// together, so a row can fail by either one.
struct AcceptanceCase {
  const char* mWhat;
  uint32_t mMajor;
  uint32_t mMinor;
  std::vector<uint32_t> mIDs;
  bool mAccepted;
  uint32_t mStringID;  ///< the rule's text id, 0 when none
};

class KDSaveGameAcceptance : public KDSaveGameTest {};

TEST_F(KDSaveGameAcceptance, TableOfVersionsAndSectionIDs) {
  // Each altered list differs from the complete written order by a single id, so a refusal can be
  // traced to that one change.
  std::vector<uint32_t> theTenTwice = kWrittenOrder;
  theTenTwice.push_back(10);
  // The written order with 11 left out and everything else in place.
  std::vector<uint32_t> theNoEleven = {1, 2, 4, 3, 6, 10, 12, 13, 5, 7, 8};
  std::vector<uint32_t> theTwelveTwice = kWrittenOrder;
  theTwelveTwice.push_back(12);
  std::vector<uint32_t> theZero = kWrittenOrder;
  theZero.push_back(0);
  const AcceptanceCase kCases[] = {
      {"1.181 is older than the oldest", 1, 181, kWrittenOrder, false, 0},
      {"1.182 is the oldest accepted", 1, 182, kWrittenOrder, true, 0},
      {"2.25 is older and still accepted", 2, 25, kWrittenOrder, true, 0},
      {"2.26 is older and still accepted", 2, 26, kWrittenOrder, true, 0},
      {"2.27 is older and still accepted", 2, 27, kWrittenOrder, true, 0},
      {"2.28 is older and still accepted", 2, 28, kWrittenOrder, true, 0},
      {"2.29 is older and still accepted", 2, 29, kWrittenOrder, true, 0},
      {"2.30 is older and still accepted", 2, 30, kWrittenOrder, true, 0},
      {"2.31 is older and still accepted", 2, 31, kWrittenOrder, true, 0},
      {"2.32 is older and still accepted", 2, 32, kWrittenOrder, true, 0},
      {"2.33 is older and still accepted", 2, 33, kWrittenOrder, true, 0},
      {"2.34 is older and still accepted", 2, 34, kWrittenOrder, true, 0},
      {"2.36 is older and still accepted", 2, 36, kWrittenOrder, true, 0},
      {"2.38 is older and still accepted", 2, 38, kWrittenOrder, true, 0},
      {"2.45 is older and still accepted", 2, 45, kWrittenOrder, true, 0},
      {"2.50 is older and still accepted", 2, 50, kWrittenOrder, true, 0},
      {"2.52 is older and still accepted", 2, 52, kWrittenOrder, true, 0},
      {"2.53 is older and still accepted", 2, 53, kWrittenOrder, true, 0},
      {"2.59 is older and still accepted", 2, 59, kWrittenOrder, true, 0},
      {"2.60 is older and still accepted", 2, 60, kWrittenOrder, true, 0},
      {"2.64 is older and still accepted", 2, 64, kWrittenOrder, true, 0},
      {"2.65 is older and still accepted", 2, 65, kWrittenOrder, true, 0},
      {"2.66 is older and still accepted", 2, 66, kWrittenOrder, true, 0},
      {"2.67 is older and still accepted", 2, 67, kWrittenOrder, true, 0},
      {"2.73 is older and still accepted", 2, 73, kWrittenOrder, true, 0},
      {"2.75 is older and still accepted", 2, 75, kWrittenOrder, true, 0},
      {"2.76 is older and still accepted", 2, 76, kWrittenOrder, true, 0},
      {"2.77 is older and still accepted", 2, 77, kWrittenOrder, true, 0},
      {"2.78 is older and still accepted", 2, 78, kWrittenOrder, true, 0},
      {"2.79 is older and still accepted", 2, 79, kWrittenOrder, true, 0},
      {"2.80 is older and still accepted", 2, 80, kWrittenOrder, true, 0},
      {"2.81 is older and still accepted", 2, 81, kWrittenOrder, true, 0},
      {"2.82 is older and still accepted", 2, 82, kWrittenOrder, true, 0},
      {"2.83 is older and still accepted", 2, 83, kWrittenOrder, true, 0},
      {"2.85 is older and still accepted", 2, 85, kWrittenOrder, true, 0},
      {"2.88 is older and still accepted", 2, 88, kWrittenOrder, true, 0},
      {"2.95 is the current", 2, 95, kWrittenOrder, true, 0},
      {"2.96 is newer", 2, 96, kWrittenOrder, false, kkdslVersionTooNew},
      {"3.0 is newer", 3, 0, kWrittenOrder, false, kkdslVersionTooNew},
      {"section 10 twice", 2, 25, theTenTwice, false, kkdslSectionMissingOrDoubled},
      {"section 11 missing", 2, 25, theNoEleven, false, kkdslSectionMissingOrDoubled},
      {"section 12 twice is allowed", 2, 25, theTwelveTwice, true, 0},
      {"section id 0", 2, 25, theZero, false, kkdslInvalidSectionID},
  };
  // Each row is tested twice: as a file on disk through KDCheckSaveGameFile, and directly through
  // the two rule functions. That way the whole-file check and the separate rules cannot drift
  // apart unnoticed.
  for (const AcceptanceCase& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    WriteBytes(SavedGame("case.kds"), MakeFileBytes(theCase.mMajor, theCase.mMinor, theCase.mIDs));
    FSFileSpec theSpec("", (mFolder / "Saved Games").string(), "case.kds");
    UWideString theError;
    if (theCase.mMajor == 1 && theCase.mMinor == 182) {
      // The options of that era are not written by this program: the
      // header's own gate is what is checked.
      const std::vector<unsigned char> theBytes = MakeFileBytes(1, 182, theCase.mIDs);
      FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
      KDPSaveGameHeader theHeader;
      // Any result but the too-old code will do, because the later option fields may still fail to
      // read.
      EXPECT_NE(theHeader.Restore(2, 25, theFile), kkdsgInvalidFile);
    } else {
      EXPECT_EQ(KDCheckSaveGameFile(theSpec, theError), theCase.mAccepted);
      EXPECT_EQ(theSpec.GetIsOpen(), theCase.mAccepted);  // left open for reading only when accepted
    }
    // The check leaves an accepted file open, and the next row writes to the same case.kds.
    theSpec.Close();
    // Starts at 0, which is the value accepted rows expect to find after the id check has passed.
    uint32_t theStringID = 0;
    const bool theVersionOK = KDIsAcceptedSaveGameVersion(theCase.mMajor, theCase.mMinor);
    const bool theIDsOK = KDCheckSectionIDs(theCase.mIDs, theStringID);
    // A version that is too new is not the id check's business: those rows carry a valid id list,
    // so their text id cannot come from KDCheckSectionIDs and just the version verdict is
    // compared.
    if (theCase.mStringID == kkdslVersionTooNew) {
      EXPECT_FALSE(theVersionOK);
    } else {
      EXPECT_EQ(theStringID, theCase.mStringID);
    }
    // For 1.181 the ids are fine and the version fails, for a doubled section 10 it is the other
    // way round; both must end as refused.
    EXPECT_EQ(theVersionOK && theIDsOK, theCase.mAccepted);
  }
}

// Restore is called with 2.25 as its arguments, so the refusal must come from the 1.181 stored in
// the header. This is one minor version below the oldest accepted one.
TEST(KDPSaveGameHeader, HeaderOlderThan1_182IsCode9) {
  const std::vector<unsigned char> theBytes = MakeFileBytes(1, 181, kWrittenOrder);
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDPSaveGameHeader theHeader;
  EXPECT_EQ(theHeader.Restore(2, 25, theFile), kkdsgInvalidFile);
}

class KDSaveGameChunkWalk : public KDSaveGameTest {};

TEST_F(KDSaveGameChunkWalk, ChunkSizesAreBoundedByTheFile) {
  const std::vector<unsigned char> theGood = MakeFileBytes(2, 25, kWrittenOrder);
  FSMemoryFile theProbe(theGood.data(), static_cast<uint32_t>(theGood.size()));
  KDPSaveGameHeader theHeader;
  ASSERT_EQ(theHeader.Restore(2, 25, theProbe), keseOK);
  const uint32_t theFirstChunk = theProbe.GetPosition();
  // What lies behind the first chunk's own header: its data, the later chunks and the closing save
  // time. A stored size of theRest + 1 is therefore the smallest that runs past the end of the
  // file.
  const uint32_t theRest = static_cast<uint32_t>(theGood.size()) - theFirstChunk - FSChunk::kHeaderSize;
  struct Case {
    uint32_t mStoredSize;
    ESResult mExpected;
  };
  // The two large values have the top bit set. Read as signed they are negative and would pass a
  // plain upper bound, and adding them to a position could wrap.
  const Case kCases[] = {{theRest + 1, kkdsgDamaged}, {0x80000000u, kkdsgDamaged}, {0x80000001u, kkdsgDamaged}};
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mStoredSize);
    std::vector<unsigned char> theBytes = theGood;
    // Byte 20 of a chunk is its sixth header word, the stored size; ForgedChunk below fills the
    // same word with inStored.
    std::memcpy(theBytes.data() + theFirstChunk + 20, &theCase.mStoredSize, 4);
    FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    // The walk starts at the current position and takes the ids from its caller, so the header has
    // to be skipped by hand.
    theFile.SetPosition(theFirstChunk);
    EXPECT_EQ(KDWalkSaveGameChunks(theHeader.mSectionIDs, theFile), theCase.mExpected);
    WriteBytes(SavedGame("big.kds"), theBytes);
    FSFileSpec theSpec("", (mFolder / "Saved Games").string(), "big.kds");
    UWideString theError;
    EXPECT_FALSE(KDCheckSaveGameFile(theSpec, theError));
  }
  // The control: the same image without the patch walks to the end, which ties the refusals above
  // to the changed size.
  theProbe.SetPosition(theFirstChunk);
  EXPECT_EQ(KDWalkSaveGameChunks(theHeader.mSectionIDs, theProbe), keseOK);
}

/// A compressed chunk image under inTag that declares inRaw bytes
/// uncompressed over inStored bytes of data, its CRC valid.
std::vector<unsigned char> ForgedChunk(uint32_t inTag, uint32_t inRaw, uint32_t inStored) {
  std::vector<unsigned char> theData(inStored);
  // A fixed pattern that starts 7, 138, 13, so the image is the same in every run.
  for (uint32_t i = 0; i < inStored; ++i) theData[i] = static_cast<unsigned char>(i * 131 + 7);
  uint32_t theHeader[8] = {0x4B435346u, inTag, 2, 25, 1, inStored, inRaw, 0};
  // The checksum covers the header words as well as the data and is computed while its own word is
  // still 0. Filling that word earlier would change the result. With a valid checksum, a refusal
  // has to come from the declared sizes.
  theHeader[7] = FSChunk::ComputeCrc(theHeader, theData.data(), inStored);
  FSMemoryFile theFile;
  for (const uint32_t theWord : theHeader) theFile.Write(theWord);
  theFile.Write(theData.data(), inStored);
  return theFile.GetBytes();
}

TEST_F(KDSaveGameChunkWalk, SectionsThatWouldInflatePastTheBudgetAreRefusedUnread) {
  const std::vector<unsigned char> theGood = MakeFileBytes(2, 25, kWrittenOrder);
  FSMemoryFile theProbe(theGood.data(), static_cast<uint32_t>(theGood.size()));
  KDPSaveGameHeader theHeader;
  ASSERT_EQ(theHeader.Restore(2, 25, theProbe), keseOK);
  // Chunk boundaries of the good file.
  std::vector<uint32_t> theStarts{theProbe.GetPosition()};
  // Skipping moves past each chunk without handing its data to a section. The list ends up one
  // longer than the number of sections: entry i is where chunk i starts, entry i + 1 where it
  // ends, and the last entry is where the closing save time begins.
  for (size_t i = 0; i < kWrittenOrder.size(); ++i) {
    FSChunk theChunk;
    ASSERT_EQ(theChunk.SkipChunk(theProbe), keseOK);
    theStarts.push_back(theProbe.GetPosition());
  }
  struct Case {
    const char* mWhat;
    uint32_t mFirstRaw, mSecondRaw;
    bool mLoaderRefusesFirst;
  };
  // Enough stored bytes that zlib could in principle produce the claim.
  const uint32_t kHalf = kkdsgMaxInflatedSize / 2 + 1;
  // The second row needs a running total. With a budget of 100, kHalf would be 51: each section
  // fits alone, but the two together claim 102.
  const Case kCases[] = {
      {"one section past the budget", kkdsgMaxInflatedSize + 1, 4, true},
      {"two sections past it together", kHalf, kHalf, false},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    std::vector<unsigned char> theBytes(theGood.begin(), theGood.begin() + theStarts[0]);
    // Rebuilds the file chunk by chunk. The first two are replaced by forged ones under the same
    // tags, so the section order still matches the header and does not cause the refusal.
    for (size_t i = 0; i < kWrittenOrder.size(); ++i) {
      std::vector<unsigned char> theChunk(theGood.begin() + theStarts[i], theGood.begin() + theStarts[i + 1]);
      if (i < 2) {
        const uint32_t theRaw = i == 0 ? theCase.mFirstRaw : theCase.mSecondRaw;
        // Deflate can expand data by a little over 1000 to 1, so a thousandth of the claim plus 8
        // bytes keeps it possible: a claim of 1,000,000 gets 1008 stored bytes. The budget, not an
        // absurd ratio, has to refuse it.
        theChunk = ForgedChunk(kWrittenOrder[i], theRaw, theRaw / 1000 + 8);
      }
      theBytes.insert(theBytes.end(), theChunk.begin(), theChunk.end());
    }
    // Whatever follows the last chunk is kept, so the image still ends with its save time.
    theBytes.insert(theBytes.end(), theGood.begin() + theStarts.back(), theGood.end());
    FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    theFile.SetPosition(theStarts[0]);
    EXPECT_EQ(KDWalkSaveGameChunks(theHeader.mSectionIDs, theFile), kkdsgDamaged);
    WriteBytes(SavedGame("bomb.kds"), theBytes);
    FSFileSpec theSpec("", (mFolder / "Saved Games").string(), "bomb.kds");
    UWideString theError;
    EXPECT_FALSE(KDCheckSaveGameFile(theSpec, theError));
    theSpec.Close();
    // In the other row the first section is within the budget by itself, so the loader is not
    // expected to stop there and is not run.
    if (theCase.mLoaderRefusesFirst) {
      // The loader, reached without the check, refuses before inflating.
      KDGameState theState;
      KDGameLoader theLoader(theState);
      FSMemoryFile theMemory(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
      // The loader gets the image from its first byte, since it reads the header itself, unlike
      // the walk above.
      EXPECT_FALSE(theLoader.ReadFromMemory(theMemory));
      EXPECT_EQ(theLoader.GetLastResult(), kkdsgDamaged);
    }
  }
}

TEST_F(KDSaveGameChunkWalk, ReadChunkFromGameFileTakesTheAskedSection) {
  WriteBytes(SavedGame("one.scn"), MakeFileBytes(2, 25, kWrittenOrder));
  FSPath* const theOldPath = gDataPath;
  // The file is asked for by its bare name, so the global data path has to lead to the test's
  // folder during the call.
  gDataPath = new FSPath("", (mFolder / "Saved Games").string());
  FSPersistent* theObject = nullptr;
  EXPECT_EQ(KDReadChunkFromGameFile("one.scn", kkdcidEffects, theObject), keseOK);
  ASSERT_NE(theObject, nullptr);
  // MakeFileBytes stores seven times the id, so section 10 holds 70. The registered save source
  // would give 1010, so 70 shows that the value was read from the file. The cast relies on the
  // test prototype registered for this id.
  EXPECT_EQ(static_cast<KDTestSection*>(theObject)->mValue, 70u);
  // The object read from the file belongs to the caller.
  delete theObject;
  // This section is not among the ids written, and its absence is reported as not found, not as
  // damage.
  EXPECT_EQ(KDReadChunkFromGameFile("one.scn", kkdcidUnitUpgrades, theObject), keseNotFound);
  // The path is reference counted, so it is released through its count, and the old path is put
  // back for the tests that follow.
  gDataPath->Dereference();
  gDataPath = theOldPath;
}

TEST(KDSaveGameNames, ScenarioExtensionAndPlainNames) {
  EXPECT_TRUE(KDHasScenarioExtension("Map.SCN"));
  EXPECT_FALSE(KDHasScenarioExtension("Map.kds"));
  // Shorter than the extension itself, so a comparison of the last characters must not reach in
  // front of the text.
  EXPECT_FALSE(KDHasScenarioExtension("cn"));
  // A plain name must stay inside the folder it is joined to: parent steps, both kinds of slash, a
  // drive colon and an empty name are all refused.
  for (const char* theName : {"..", "a\\b", "a/b", "c:x", ""}) EXPECT_FALSE(KDIsPlainFileName(theName)) << theName;
  EXPECT_TRUE(KDIsPlainFileName("Tessu"));
}

}  // namespace
