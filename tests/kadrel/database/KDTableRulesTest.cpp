// Rules of single tables: exact-count tables, bounded look-ups by data
// indexes, conversions done while loading.
#include <gtest/gtest.h>

#include "KDDatabaseTestSupport.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"

namespace {

// Writes small tables as text, compiles and loads them, and compares look-ups with values worked
// out by hand. The tables are process-wide and are emptied only around each test, so several loads
// within one test act on the same table: most checks expect the new file's data, while the
// computer player table is also checked for what it keeps. The order of loads inside a test
// therefore matters.
class KDTableRules : public ::testing::Test {
 protected:
  void SetUp() override { KDReleaseDatabaseTables(); }
  void TearDown() override { KDReleaseDatabaseTables(); }
  // The compiled file is gone when this returns, so later look-ups see only what the table took
  // over during the load.
  static ESResult Load(uint32_t inType, const std::string& inText) {
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(inText));
    return KDLoadDatabaseTable(inType, theFile);
  }
  // Repeats one body for each record. Nothing is added after the body, so it has to bring its own
  // line end; an empty body leaves every field at its default.
  static std::string Records(const char* inTable, int inCount, const char* inBody = "") {
    std::string theText = std::string("table = ") + inTable + "\n";
    for (int i = 0; i < inCount; ++i) theText += std::string("[record]\n") + inBody;
    return theText;
  }
};

TEST_F(KDTableRules, WorldTableReadsAreBoundedByTheFile) {
  ASSERT_EQ(Load(kkdttWorld, KDTestReadSample("dbworld.txt")), keseOK);
  // 97 entries, so 96 is the last valid index of the full sample and lies past the end of the
  // short file below.
  EXPECT_EQ(KDWorldTable::GetCount(), 97u);
  EXPECT_EQ(KDWorldTable::GetIntValue(26), 200);
  EXPECT_EQ(KDWorldTable::GetSecondIntValue(26), 1200);
  EXPECT_EQ(KDWorldTable::GetIntValue(77), 5);
  // A short world file: entry 96 and beyond read as zero, never past the end.
  ASSERT_EQ(Load(kkdttWorld, "table = DBWorld\n[record]\nValue = 2.5\n"), keseOK);
  EXPECT_FLOAT_EQ(KDWorldTable::GetValue(0), 2.5f);
  // One below the start, the first past the end, the last of a full file, and 2 to the 40th. That
  // last one has 32 zero low bits: cut to 32 bits it would become index 0 and return 2.5.
  for (const int64_t theIndex : {-1LL, 1LL, 96LL, 1LL << 40}) {
    EXPECT_EQ(KDWorldTable::GetValue(theIndex), 0.0f);
    EXPECT_EQ(KDWorldTable::GetSecondIntValue(theIndex), 0);
  }
}

TEST_F(KDTableRules, ExactCountTablesLoadNothingOtherwise) {
  // One record too few and one too many. The load still reports keseOK, so a caller can't tell
  // from the result that the table stayed empty; a look-up gives 0 and not 0.5.
  for (const int theCount : {5, 7}) {
    EXPECT_EQ(Load(kkdttWeaponToHit, Records("DBWeaponToHit", theCount, "Percent = 50 50 50 50 50 50\n")), keseOK);
    EXPECT_EQ(KDWeaponToHit::Get(0, 0), 0.0f);
  }
  // Percentages are kept as fractions: the second value, 25, reads back as 0.25 in the last row,
  // 5. Row 6 is the first outside.
  EXPECT_EQ(Load(kkdttWeaponToHit, Records("DBWeaponToHit", 6, "Percent = 50 25\n")), keseOK);
  EXPECT_FLOAT_EQ(KDWeaponToHit::Get(5, 1), 0.25f);
  EXPECT_EQ(KDWeaponToHit::Get(6, 0), 0.0f);
  EXPECT_EQ(Load(kkdttAIUnitTargeting, Records("DBAIUnitTargetingTable", 2)), keseOK);
  EXPECT_EQ(KDAIUnitTargetingTable::Get(0), nullptr);
  ASSERT_EQ(Load(kkdttAIUnitTargeting, Records("DBAIUnitTargetingTable", 3, "LastWeight = 9\n")), keseOK);
  // The 9 in brackets is the position of the last weight, the other 9 the value given to it.
  EXPECT_EQ((*KDAIUnitTargetingTable::Get(2))[9], 9);
  EXPECT_EQ(KDAIUnitTargetingTable::Get(3), nullptr);
}

TEST_F(KDTableRules, FamilyMatrixIsBoundedBothWays) {
  // Far too many records: again keseOK, with no families loaded.
  EXPECT_EQ(Load(kkdttFamily, Records("DBFamily", 82, "Percent = 100\n")), keseOK);
  EXPECT_EQ(KDFamilyTable::GetFamilyCount(), 0u);
  // Sets only the last column, 75, so that 40 comes back as 0.4. The look-ups after it step just
  // outside: row 2, column 76 and row -1.
  ASSERT_EQ(Load(kkdttFamily, Records("DBFamily", 2, "Percent[75] = 40\n")), keseOK);
  EXPECT_FLOAT_EQ(KDFamilyTable::GetEffectiveness(1, 75), 0.4f);
  EXPECT_EQ(KDFamilyTable::GetEffectiveness(2, 0), 0.0f);
  EXPECT_EQ(KDFamilyTable::GetEffectiveness(0, 76), 0.0f);
  EXPECT_EQ(KDFamilyTable::GetEffectiveness(-1, 0), 0.0f);
}

TEST_F(KDTableRules, TextWithoutTerminatorEndsAtItsArray) {
  // The name field is filled to its last byte; the field after it must not
  // become part of the text.
  std::string theText = "table = DBCliffTerrain\n[record]\nID = 7\n@0 =";
  // 104 nonzero bytes leave no room for a terminator. A length of exactly 104 and an unchanged ID
  // show that reading stops at the end of the array.
  for (int i = 0; i < 104; ++i) theText += " 41";
  ASSERT_EQ(Load(kkdttCliffTerrain, theText + "\n"), keseOK);
  EXPECT_EQ(KDCliffTerrainTable::Get(0)->mName.GetLength(), 104u);
  EXPECT_EQ(KDCliffTerrainTable::Get(0)->mID, 7);
}

TEST_F(KDTableRules, LoadConversions) {
  // Entries are found by ID, not by position in the file. Value48 is squared while loading, so 3
  // reads back as 9.
  ASSERT_EQ(Load(kkdttComputerPlayerBehavior, "table = DBComputerPlayerBehaviorTable\n[record]\nID = 48\nValue48 = 3\nFlag52 = 1\n"
                                              "[record]\nID = 149\n"),
            keseOK);
  EXPECT_FLOAT_EQ(KDComputerPlayerBehaviorTable::Get(48)->GetFloat(KDComputerPlayerBehaviorLayout::kValue48), 9.0f);
  // The "offered in the editor" byte of a loaded record survives the load:
  // the scenario editor's attribute list reads it.
  EXPECT_EQ(KDComputerPlayerBehaviorTable::Get(48)->GetByte(KDComputerPlayerBehaviorLayout::kFlag52), 1);
  // The file does contain a record with ID 149, and the load succeeds, but no entry is made for
  // it.
  EXPECT_EQ(KDComputerPlayerBehaviorTable::Get(149), nullptr);
  // An entry kept from before (the table keeps its contents across loads)
  // starts the next load with the byte cleared; a record of the new file
  // brings its own.
  ASSERT_EQ(Load(kkdttComputerPlayerBehavior, "table = DBComputerPlayerBehaviorTable\n[record]\nID = 50\nFlag52 = 1\n"),
            keseOK);
  ASSERT_NE(KDComputerPlayerBehaviorTable::Get(48), nullptr);
  EXPECT_EQ(KDComputerPlayerBehaviorTable::Get(48)->GetByte(KDComputerPlayerBehaviorLayout::kFlag52), 0);
  EXPECT_EQ(KDComputerPlayerBehaviorTable::Get(50)->GetByte(KDComputerPlayerBehaviorLayout::kFlag52), 1);
  // Nor is the kept record 48 squared a second time.
  EXPECT_FLOAT_EQ(KDComputerPlayerBehaviorTable::Get(48)->GetFloat(KDComputerPlayerBehaviorLayout::kValue48), 9.0f);

  // The ranges pair up by position as 3 to 5, 0 to 9 and 7 to 6. Only the first adds IDs, both
  // ends included; a start of 0 and an end below its start add none.
  ASSERT_EQ(Load(kkdttTerrain, "table = DBTerrain\n[record]\nID = 4\nRangeStarts = 3 0 7\nRangeEnds = 5 9 6\n"
                               "Color = 255 0 0\nWholeValue = -2.7\n[record]\nID = 4\n"),
            keseOK);
  EXPECT_EQ(KDTerrainTable::Get(0)->GetIDList(), (std::vector<int32_t>{3, 4, 5}));
  // Color parts are scaled from 0..255 to 0..1.
  EXPECT_EQ(KDTerrainTable::Get(0)->GetColor()[0], 1.0f);
  EXPECT_EQ(KDTerrainTable::Get(0)->GetColor()[1], 0.0f);
  // -2.7 loses both its sign and its fraction.
  EXPECT_EQ(KDTerrainTable::Get(0)->GetWholeValue(), 2);
  // Both records have ID 4 and the later one wins. ID 5 finds nothing although it is in the first
  // record's list, because the search looks at the records' own IDs.
  EXPECT_EQ(KDTerrainTable::FindByID(4), KDTerrainTable::Get(1));
  EXPECT_EQ(KDTerrainTable::FindByID(5), nullptr);

  ASSERT_EQ(Load(kkdttColorTable, KDTestReadSample("dbcolortable.txt")), keseOK);
  // An index equal to the count is one past the end and gives white.
  EXPECT_EQ(KDColorTable::GetColor(KDColorTable::GetCount()), (KDColor{1.0f, 1.0f, 1.0f}));
  // The two indexes depend on the colors in the sample file, so editing that file can change them.
  EXPECT_EQ(KDColorTable::FindColor(0.3f, 0.3f, 0.3f), 0u);
  EXPECT_EQ(KDColorTable::FindColor(0.9f, 0.1f, 0.1f), 2u);
}

TEST_F(KDTableRules, CivilizationsByEpoch) {
  ASSERT_EQ(Load(kkdttDuvozerCiv, "table = DBDuvozerCivTable\n"
                                  "[record]\nID = 0\nFirstEpoch = 0\nLastEpoch = 14\n"
                                  "[record]\nID = 1\nFirstEpoch = 5\nLastEpoch = 9\n"
                                  "[record]\nID = 2\nFirstEpoch = 1\nLastEpoch = 8\n"
                                  "[record]\nID = -1\n"),
            keseOK);
  // Epoch 7 lies in the ranges of records 0, 1 and 2. The flag decides whether record 0 may be the
  // answer: false passes it over for 1, true returns it.
  EXPECT_EQ(KDChooseCivilizationForEpoch(0, 7, false), 1u);
  EXPECT_EQ(KDChooseCivilizationForEpoch(0, 7, true), 0u);
  // Epoch 2 fits only records 0 and 2, and 0 is passed over again.
  EXPECT_EQ(KDChooseCivilizationForEpoch(3, 2, false), 2u);
  // No range given reaches epoch 20. The answer is then 4, the number of records, so a caller has
  // to compare it with the count before using it as an index.
  EXPECT_EQ(KDChooseCivilizationForEpoch(0, 20, false), 4u);
  std::vector<int32_t> theIDs;
  // Here true has the opposite effect: record 0 is left out although its range covers epoch 7.
  KDCollectCivilizationsForEpoch(7, true, theIDs);
  EXPECT_EQ(theIDs, (std::vector<int32_t>{1, 2}));
}

TEST_F(KDTableRules, StartingResourcesSkipUnusedRecords) {
  ASSERT_EQ(Load(kkdttStartingResources, KDTestReadSample("dbStartingResources.txt")), keseOK);
  ASSERT_EQ(KDStartingResources::GetCount(), 3u);
  // No civilization table is loaded yet, and -1 asks for the plain amount. Index 7 yields 0.
  EXPECT_EQ(KDStartingResources::Get(1)->GetAmount(2, -1), 200);
  EXPECT_EQ(KDStartingResources::Get(1)->GetAmount(7, -1), 0);
  // A civilization's factor past any integer gives a defined amount.
  ASSERT_EQ(Load(kkdttDuvozerCiv, "table = DBDuvozerCivTable\n[record]\nID = 0\nFactors = 1e30 -1e30 0.5 1 1\n"), keseOK);
  // Converting a float outside the integer range is undefined in C++, so the results have to stop
  // at the limits of the type. The factor 0.5 shows the ordinary case.
  EXPECT_EQ(KDStartingResources::Get(1)->GetAmount(2, 0), INT32_MAX);
  EXPECT_EQ(KDStartingResources::Get(1)->GetAmount(3, 0), INT32_MIN);
  EXPECT_EQ(KDStartingResources::Get(1)->GetAmount(5, 0), 50);
}

}  // namespace
