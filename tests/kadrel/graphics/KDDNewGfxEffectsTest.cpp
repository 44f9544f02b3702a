// Table 38: effects by position.
#include "kadrel/graphics/KDDNewGfxEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"

namespace {

// Writes effect tables into memory files, loads them and looks names up by position. TableFile
// lays out a count and fixed-size records, and the cases pair such files with the expected result
// and names. The table is static to its class, so the fixture releases it after each case.
struct Record {
  std::string mName;
  int32_t mID;
};

// The count is passed separately from the records, so a file can promise more than it holds.
FSMemoryFile TableFile(uint32_t inCount, const std::vector<Record>& inRecords) {
  FSMemoryFile theFile;
  theFile.Write(inCount);
  for (const Record& theRecord : inRecords) {
    // 208 bytes: 100 unused, 104 for the name and 4 for the ID. The unused part is filled with a
    // nonzero value so that reading a name from the wrong offset would show.
    unsigned char theBytes[208] = {};
    std::memset(theBytes, 0x55, 100);  // the unused part
    // A name of 110 characters is cut to 104 and fills its field with no zero after it, so the
    // reader has to stop at the field's end.
    std::memcpy(theBytes + 100, theRecord.mName.data(), std::min<size_t>(theRecord.mName.size(), 104));
    std::memcpy(theBytes + 204, &theRecord.mID, 4);
    theFile.Write(theBytes, sizeof theBytes);
  }
  theFile.Rewind();
  return theFile;
}

struct TableCase {
  const char* mName;
  uint32_t mCount;
  std::vector<Record> mRecords;
  ESResult mResult;
  std::vector<std::string> mNames;  ///< by position
};

class KDDNewGfxEffectsTable : public ::testing::TestWithParam<TableCase> {
 protected:
  void TearDown() override { KDDNewGfxEffects::ReleaseTable(); }
};

TEST_P(KDDNewGfxEffectsTable, KeepsTheRecordsByPosition) {
  const TableCase& theCase = GetParam();
  FSMemoryFile theFile = TableFile(theCase.mCount, theCase.mRecords);
  EXPECT_EQ(KDDNewGfxEffects::LoadTable(theFile), theCase.mResult);
  // Holds for the failed load too: a short file reports an error but keeps the records read before
  // it ended.
  EXPECT_TRUE(KDDNewGfxEffects::IsLoaded());
  ASSERT_EQ(KDDNewGfxEffects::GetCount(), theCase.mNames.size());
  for (size_t i = 0; i < theCase.mNames.size(); ++i) {
    const UWideString* theName = KDDNewGfxEffects::GetEffectName(static_cast<int64_t>(i));
    ASSERT_NE(theName, nullptr);
    EXPECT_EQ(theName->ToUTF8(), theCase.mNames[i]) << "position " << i;
  }
  // Positions outside the table answer no name.
  EXPECT_EQ(KDDNewGfxEffects::GetEffectName(static_cast<int64_t>(theCase.mNames.size())), nullptr);
  EXPECT_EQ(KDDNewGfxEffects::GetEffectName(-1), nullptr);
  EXPECT_EQ(KDDNewGfxEffects::GetEntry(1 << 20), nullptr);
  EXPECT_EQ(KDDNewGfxEffects::GetEffect(static_cast<int64_t>(theCase.mNames.size())), nullptr);
}

// Positions count the kept records. With the ID -1 record skipped, "torch" moves from third in the
// file to position 1, and its ID of 7 plays no part.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDDNewGfxEffectsTable,
    ::testing::Values(
        TableCase{"Empty", 0, {}, keseOK, {}},
        TableCase{"NegativeIDIsSkipped", 3, {{"spark", 0}, {"gone", -1}, {"torch", 7}}, keseOK, {"spark", "torch"}},
        TableCase{"ShortFileKeepsWhatCameBefore", 3, {{"spark", 0}, {"torch", 1}}, keseReadFailed, {"spark", "torch"}},
        TableCase{"NameWithoutItsZeroEndsAtItsField", 1, {{std::string(110, 'n'), 4}}, keseOK,
                  {std::string(104, 'n')}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDDNewGfxEffects, ReleaseEmptiesTheTable) {
  FSMemoryFile theFile = TableFile(1, {{"spark", 3}});
  ASSERT_EQ(KDDNewGfxEffects::LoadTable(theFile), keseOK);
  // Position 0 holds ID 3, so a lookup by ID would not find this entry.
  EXPECT_EQ(KDDNewGfxEffects::GetEntry(0)->GetID(), 3);
  KDDNewGfxEffects::ReleaseTable();
  EXPECT_FALSE(KDDNewGfxEffects::IsLoaded());
  EXPECT_EQ(KDDNewGfxEffects::GetCount(), 0u);
  EXPECT_EQ(KDDNewGfxEffects::GetEffectName(0), nullptr);
}

}  // namespace
