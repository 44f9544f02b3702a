// The terrain-effect table: keys mapped to graphic effects, empty pairs,
// repeated keys, and files that cannot be what they claim.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainEffectTable.h"
#include "tests/kadrel/database/KDDatabaseTestSupport.h"

namespace {

/// Three graphic effects, indexes 0 to 2, that point at no graphic object.
void LoadThreeEffects() {
  // Builds the table as source text and compiles it to bytes, so the effects go through the same
  // loader as a real table file. The -1 fields keep the records free of links to other objects.
  std::string theText = "table = DBGfxEffects\n";
  for (int i = 0; i < 3; ++i) {
    theText += "[record]\nID = " + std::to_string(i) +
               "\nGraphicObject = -1\nFirstLink = -1\nSecondLink = -1\nNextEffect = -1\n";
  }
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(theText));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttGfxEffects, theFile), keseOK);
}

// Each inner vector is one record's flat list of key, effect index, key, effect index and so on.
// The tests pass sixteen numbers, which make eight pairs.
std::vector<uint8_t> TerrainEffects(const std::vector<std::vector<int32_t>>& inRecords) {
  std::string theText = "table = DBTerrainEffects\n";
  for (const std::vector<int32_t>& theRecord : inRecords) {
    theText += "[record]\nPairs =";
    for (int32_t theValue : theRecord) theText += " " + std::to_string(theValue);
    theText += "\n";
  }
  return KDTestCompile(theText);
}

class KDTerrainEffectTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables are global, so anything left by an earlier test goes first. The graphic effects
    // must then be in place before a terrain-effect load, because the pairs name them by index.
    KDReleaseDatabaseTables();
    LoadThreeEffects();
  }
  void TearDown() override { KDReleaseDatabaseTables(); }
  ESResult Load(const std::vector<uint8_t>& inBytes) {
    FSMemoryFile theFile = KDTestMemoryFile(inBytes);
    return KDLoadDatabaseTable(kkdttTerrainEffects, theFile);
  }
};

TEST_F(KDTerrainEffectTableTest, KeysMapToEffectsAndEmptyOrUnknownPairsAreSkipped) {
  // Effect 0 exists, so it is the key of -1 alone that marks these pairs as empty.
  const std::vector<int32_t> kEmpty{-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0};
  ASSERT_EQ(Load(TerrainEffects({
                {0, 1, 3, 2, -1, 0, 7, 99, 3, 1, -1, 0, -1, 0, -1, 0},  // key 3 twice: the later wins; 99 unknown
                kEmpty,
            })),
            keseOK);
  const auto& theTable = KDGetTerrainEffectTable();
  ASSERT_EQ(theTable.size(), 2u);
  // Of record 0's pairs, (0, 1), (3, 2), (7, 99) and (3, 1) have a real key. Key 7 drops out and
  // key 3 counts once, which leaves keys 0 and 3.
  EXPECT_EQ(theTable[0]->GetEffects().size(), 2u);
  EXPECT_EQ(theTable[0]->Find(0), KDGetGraphicEffect(1));
  EXPECT_EQ(theTable[0]->Find(3), KDGetGraphicEffect(1));
  EXPECT_EQ(theTable[0]->Find(7), nullptr);
  // A record without a usable pair still takes its place in the table, so the indexes of later
  // records do not shift.
  EXPECT_TRUE(theTable[1]->GetEffects().empty());
}

TEST_F(KDTerrainEffectTableTest, ACountOfZeroIsAnEmptyTable) {
  // Fills the table first, so that finding it empty afterwards shows the second load replaced it.
  ASSERT_EQ(Load(TerrainEffects({{0, 1, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0}})), keseOK);
  ASSERT_EQ(Load(std::vector<uint8_t>{0, 0, 0, 0}), keseOK);
  EXPECT_TRUE(KDGetTerrainEffectTable().empty());
}

struct DamagedCase {
  const char* mName;
  uint32_t mCount;
  uint32_t mRecordBytes;  ///< bytes of records actually in the file
  ESResult mExpected;
};

class KDTerrainEffectDamaged : public KDTerrainEffectTableTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(KDTerrainEffectDamaged, FailsWholeWithTheFirstFailure) {
  // A good load comes first, so the final check proves that a failed load also drops the earlier
  // records.
  ASSERT_EQ(Load(TerrainEffects({{0, 1, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0}})), keseOK);
  // Four bytes for the count, then zeroed record bytes. The count written need not match them.
  std::vector<uint8_t> theBytes(4 + GetParam().mRecordBytes, 0);
  std::memcpy(theBytes.data(), &GetParam().mCount, 4);
  EXPECT_EQ(Load(theBytes), GetParam().mExpected);
  EXPECT_TRUE(KDGetTerrainEffectTable().empty());
}

// One record takes 72 bytes: two need 144, and 71 is one byte short of a single record. The huge
// count times 72 does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Files, KDTerrainEffectDamaged,
    ::testing::Values(DamagedCase{"CountBeyondTheFile", 2, 72, keseCorruptData},
                      DamagedCase{"HugeCount", 0xFFFFFFFFu, 72, keseCorruptData},
                      DamagedCase{"TruncatedRecord", 1, 71, keseCorruptData}),
    [](const ::testing::TestParamInfo<DamagedCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDTerrainEffectTableTest, AFailedRecordReadFailsTheLoadAndKeepsNoRecord) {
  const std::vector<int32_t> kPairs{0, 1, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0};
  // The bytes are complete, so the count agrees with the size and only the read itself can fail,
  // after record 0 was already read.
  KDFaultyTableFile theFile(TerrainEffects({kPairs, kPairs, kPairs}), 2);  // the count, record 0, then record 1
  EXPECT_EQ(KDLoadTerrainEffectTable(theFile), keseReadFailed);
  EXPECT_TRUE(KDGetTerrainEffectTable().empty());
}

TEST_F(KDTerrainEffectTableTest, TheSampleTableLoads) {
  const std::string theText = KDTestReadSample("dbterraineffects.txt");
  if (theText.empty()) GTEST_SKIP() << "no sample source";
  ASSERT_EQ(Load(KDTestCompile(theText)), keseOK);
  ASSERT_EQ(KDGetTerrainEffectTable().size(), 2u);
  // Effect 2 is the last one the fixture loads, so this sample needs all three.
  EXPECT_EQ(KDGetTerrainEffectTable()[0]->Find(1), KDGetGraphicEffect(2));
}

}  // namespace
