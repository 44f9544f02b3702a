// The game options read their bounds from the loaded game database tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDTerrainTables.h"

namespace {

// A table file: the record count, then fixed-size records with chosen
// 32-bit fields (record, byte offset, value).
struct Field {
  uint32_t mRecord;
  uint32_t mOffset;
  int32_t mValue;
};

// The buffer starts as all zero bytes, so a field not listed reads as 0. Offsets count from the
// start of a record, after the 4-byte count: record 26 at offset 20 with 32-byte records lands at
// 4 + 832 + 20 = 856. Nothing checks the range, so a record must be below the count and its offset
// must leave room for 4 bytes.
FSMemoryFile MakeTable(uint32_t inCount, uint32_t inRecordSize, std::initializer_list<Field> inFields) {
  std::vector<uint8_t> theBytes(4 + static_cast<size_t>(inCount) * inRecordSize, 0);
  std::memcpy(theBytes.data(), &inCount, 4);
  for (const Field& theField : inFields) {
    std::memcpy(theBytes.data() + 4 + theField.mRecord * inRecordSize + theField.mOffset,
                &theField.mValue, 4);
  }
  return FSMemoryFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
}

class KDGameOptionsDatabaseTest : public ::testing::Test {
 protected:
  // A failed load ends the setup and skips the test body, but TearDown still runs.
  void SetUp() override {
    // World entries 26 (unit limit default 150, maximum 900) and 77 (wonders 4).
    FSMemoryFile theWorld =
        MakeTable(78, 32, {{26, 20, 150}, {26, 24, 900}, {27, 20, 350}, {77, 20, 4}});
    ASSERT_EQ(KDWorldTable::Load(theWorld), keseOK);
    FSMemoryFile theResources = MakeTable(3, 136, {});
    ASSERT_EQ(KDStartingResources::Load(theResources), keseOK);
    FSMemoryFile theVariants = MakeTable(2, 332, {{0, 104, 1}, {1, 104, 2}});
    ASSERT_EQ(KDGameVariant::Load(theVariants), keseOK);
    // Civilization 0 (none), 1 for epochs 5..6, 2 for 6..9.
    FSMemoryFile theCivilizations = MakeTable(
        3, 344,
        {{0, 4, 0}, {1, 4, 1}, {1, 212, 5}, {1, 216, 6}, {2, 4, 2}, {2, 212, 6}, {2, 216, 9}});
    ASSERT_EQ(KDDuvozerCivilizationTable::Load(theCivilizations), keseOK);
  }
  // The tables are static and outlive the fixture, so each one loaded in SetUp is released here;
  // otherwise later tests in the same program would see these records.
  void TearDown() override {
    KDWorldTable::Release();
    KDStartingResources::Release();
    KDGameVariant::Release();
    KDDuvozerCivilizationTable::Release();
  }
};

TEST_F(KDGameOptionsDatabaseTest, CopyAndEpochsUseTheLoadedTables) {
  ASSERT_EQ(KDStartingResources::GetCount(), 3u);
  ASSERT_EQ(KDGameVariant::GetCount(), 2u);
  KDGameOptions theSource;
  theSource.mGameKind = 1;
  theSource.mStartingEpoch = 8;
  theSource.mEndingEpoch = 9;
  // Three records give valid indexes 0 to 2, so 3 is the first value that Copy must turn into 0.
  theSource.mStartingResources = 3;
  theSource.mGameVariant = 1;
  // One above the maximum of 900, so the copy takes the default of 150 and is not clamped to 900.
  theSource.mGameUnitLimit = 901;
  theSource.mWondersForVictory = 4;
  KDGameOptions theCopy;
  theCopy.Copy(theSource);
  EXPECT_EQ(theCopy.mStartingResources, 0);
  EXPECT_EQ(theCopy.mGameVariant, 1);
  EXPECT_EQ(theCopy.mGameUnitLimit, 150);
  EXPECT_EQ(theCopy.mWondersForVictory, 4);
  // Civilization 1 does not reach epoch 8: the first that does is 2.
  EXPECT_EQ(theCopy.mPlayerSlots[0].mCivilization, 2);

  // The bound itself is accepted, while 5 wonders exceed the maximum of 4 and fall back to 0.
  theSource.mGameUnitLimit = 900;
  theSource.mWondersForVictory = 5;
  theCopy.Copy(theSource);
  EXPECT_EQ(theCopy.mGameUnitLimit, 900);
  EXPECT_EQ(theCopy.mWondersForVictory, 0);

  // The slots hold civilization 2 from the copy. It starts at epoch 6, so a re-pick for epoch 5
  // has to move them to civilization 1.
  theCopy.SetStartingEpoch(5, true);
  EXPECT_EQ(theCopy.mPlayerSlots[5].mCivilization, 1);
}

}  // namespace
