// Every table class: empty, truncated and faulty files, sample data round
// trip and look-ups outside the table.
#include <gtest/gtest.h>

#include <functional>

#include "KDDatabaseTestSupport.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabase.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainTables.h"

namespace {

// Puts every table type through the same set of tests, each loading bytes with KDLoadDatabaseTable
// and then asking the table what it holds. The table classes share no interface, so a case carries
// two callables that hide how its table is counted and searched. Both read the process-wide tables
// at the moment of the call, so they mean something only after a load. The expected bytes come
// from compiling the sample text, and the generic reader and layouts serve as a second view of the
// same file.
struct TableCase {
  const char* mSample;                 ///< file in data/db
  uint32_t mType;
  std::function<uint32_t()> mCount;    ///< elements after loading
  std::function<bool(int64_t)> mHas;   ///< element present at an index
  // Becomes the last part of the test's name, so it has to be unique in the list and made of
  // letters, digits or underscores.
  const char* mName;
};

// Where a table offers no count, mCount probes one entry instead: the to-hit table reports 6 if
// its first value is above zero, so its sample must not start with a zero. Where presence can't be
// asked by index, mHas is simply true, and LookUpsOutsideTheTableAreEmpty has to list that type.
// World and Family compare the index with the count, which also rules out negative ones because
// the comparison is done in 64 bits.
std::vector<TableCase> AllTables() {
  return {
      {"dbobjects.txt", kkdttUnits, [] { return gDatabase.GetCount(); }, [](int64_t i) { return gDatabase.Get(i) != nullptr; }, "Objects"},
      {"dbgraphics.txt", kkdttGraphics, KDGetGraphicObjectCount, [](int64_t i) { return KDFindGraphicObject(i) != nullptr; }, "Graphics"},
      {"dbsounds.txt", kkdttSounds, KDGetSoundObjectCount, [](int64_t i) { return KDGetSoundObject(i) != nullptr; }, "Sounds"},
      {"dbmusic.txt", kkdttMusicObjects, KDGetMusicObjectCount, [](int64_t i) { return KDGetMusicObject(i) != nullptr; }, "Music"},
      {"dbButtons.txt", kkdttButtons, KDGetButtonObjectCount, [](int64_t i) { return KDGetButtonObject(i) != nullptr; }, "Buttons"},
      {"dbgfxeffects.txt", kkdttGfxEffects, KDGetGraphicEffectCount, [](int64_t i) { return KDGetGraphicEffect(i) != nullptr; }, "GfxEffects"},
      {"dbcolortable.txt", kkdttColorTable, KDColorTable::GetCount, [](int64_t i) { return KDColorTable::Get(i) != nullptr; }, "Colors"},
      {"dbterrain.txt", kkdttTerrain, KDTerrainTable::GetCount, [](int64_t i) { return KDTerrainTable::Get(i) != nullptr; }, "Terrain"},
      {"dbcliffterrain.txt", kkdttCliffTerrain, KDCliffTerrainTable::GetCount, [](int64_t i) { return KDCliffTerrainTable::Get(i) != nullptr; }, "Cliffs"},
      {"dbterrainType.txt", kkdttTerrainType, KDTerrainTypeTable::GetCount, [](int64_t i) { return KDTerrainTypeTable::Get(i) != nullptr; }, "TerrainTypes"},
      {"dbworld.txt", kkdttWorld, KDWorldTable::GetCount, [](int64_t i) { return i >= 0 && i < KDWorldTable::GetCount(); }, "World"},
      {"dbupgrade.txt", kkdttUpgrade, KDUCUpgradeTable::GetCount, [](int64_t i) { return KDUCUpgradeTable::Get(i) != nullptr; }, "Upgrades"},
      {"dbUnitBehavior.txt", kkdttUnitBehavior, KDUnitBehavior::GetCount, [](int64_t i) { return KDUnitBehavior::Get(i) != nullptr; }, "UnitBehaviors"},
      {"dbStartingResources.txt", kkdttStartingResources, KDStartingResources::GetCount, [](int64_t i) { return KDStartingResources::Get(i) != nullptr; }, "StartingResources"},
      {"dbGameVariant.txt", kkdttGameVariant, KDGameVariant::GetCount, [](int64_t i) { return KDGetGameVariant(i) != nullptr; }, "GameVariants"},
      {"dbAnimals.txt", kkdttAnimals, KDAnimal::GetCount, [](int64_t) { return true; }, "Animals"},
      {"dbduvozercivtable.txt", kkdttDuvozerCiv, KDDuvozerCivilizationTable::GetCount, [](int64_t i) { return KDDuvozerCivilizationTable::Get(i) != nullptr; }, "Civilizations"},
      {"dbcivspecificunitdefines.txt", kkdttCivSpecificUnitDefines, KDCivSpecificUnitDefine::GetCount, [](int64_t i) { return KDCivSpecificUnitDefine::Get(i) != nullptr; }, "CivDefines"},
      {"dbfamily.txt", kkdttFamily, KDFamilyTable::GetFamilyCount, [](int64_t i) { return i >= 0 && i < KDFamilyTable::GetFamilyCount(); }, "Family"},
      {"dbrandommap.txt", kkdttRandomMap, KDRandomMapTable::GetCount, [](int64_t) { return true; }, "RandomMap"},
      {"dbweapontohit.txt", kkdttWeaponToHit, [] { return KDWeaponToHit::Get(0, 0) > 0.0f ? 6u : 0u; }, [](int64_t) { return true; }, "ToHit"},
      {"dbaiunittargeting.txt", kkdttAIUnitTargeting, [] { return KDAIUnitTargetingTable::IsLoaded() ? 3u : 0u; }, [](int64_t) { return true; }, "Targeting"},
      {"dbcpbehavior.txt", kkdttComputerPlayerBehavior, [] { return KDComputerPlayerBehaviorTable::Get(48) ? 1u : 0u; }, [](int64_t) { return true; }, "CPBehavior"},
      {"dbcivspecai.txt", kkdttCivSpecificAI, [] { return KDCivSpecificAITable::Get(1) ? 1u : 0u; }, [](int64_t) { return true; }, "CivSpecificAI"},
  };
}

// Tables outlive a single test, so they are emptied on both sides: before, against leftovers of
// other tests, and after, to leave none.
class KDTableLoad : public ::testing::TestWithParam<TableCase> {
 protected:
  void SetUp() override { KDReleaseDatabaseTables(); }
  void TearDown() override { KDReleaseDatabaseTables(); }
  // Searches by table type. ASSERT can't be used in a function that returns a value, so a missing
  // layout is recorded as a failure and the first layout is returned just to have a valid
  // reference.
  const KDTableLayout& Layout() const {
    for (const KDTableLayout* theLayout : KDGetTableLayouts()) {
      if (theLayout->mTableType == GetParam().mType) return *theLayout;
    }
    ADD_FAILURE() << "no layout";
    return *KDGetTableLayouts()[0];
  }
};

TEST_P(KDTableLoad, SampleLoadsAndRoundTripsThroughText) {
  const std::string theSource = KDTestReadSample(GetParam().mSample);
  // A missing sample would otherwise show up later as a confusing compile or load error.
  ASSERT_FALSE(theSource.empty());
  const std::vector<uint8_t> theBytes = KDTestCompile(theSource);
  FSMemoryFile theFile = KDTestMemoryFile(theBytes);
  EXPECT_EQ(KDLoadDatabaseTable(GetParam().mType, theFile), keseOK);
  EXPECT_GT(GetParam().mCount(), 0u);

  // binary → text → binary gives the same bytes, and the text is stable.
  FSMemoryFile theAgain = KDTestMemoryFile(theBytes);
  // This pass uses the generic reader and not the table class, so the comparison covers the whole
  // record, including fields that the class converts or drops.
  std::vector<KDRecord> theRecords;
  ASSERT_EQ(KDReadTable(theAgain, Layout(), [](uint32_t) {},
                        [&](uint32_t, const KDRecord& inRecord) { theRecords.push_back(inRecord); }),
            keseOK);
  const std::string theDump = KDDumpTable(Layout(), theRecords);
  EXPECT_EQ(KDTestCompile(theDump), theBytes);
  // Compiles, reads and dumps the text once more; the second dump must equal the first.
  FSMemoryFile theThird = KDTestMemoryFile(KDTestCompile(theDump));
  std::vector<KDRecord> theThirdRecords;
  KDReadTable(theThird, Layout(), [](uint32_t) {}, [&](uint32_t, const KDRecord& inRecord) { theThirdRecords.push_back(inRecord); });
  EXPECT_EQ(KDDumpTable(Layout(), theThirdRecords), theDump);
}

TEST_P(KDTableLoad, ZeroCountIsAnEmptyTable) {
  // The four bytes are the whole file: a record count of 0 and nothing after it.
  FSMemoryFile theFile = KDTestMemoryFile(std::vector<uint8_t>{0, 0, 0, 0});
  EXPECT_EQ(KDLoadDatabaseTable(GetParam().mType, theFile), keseOK);
  // These two load only with exactly six and three records. A count of 0 is accepted without
  // loading, and their mCount is not checked here.
  if (GetParam().mType != kkdttWeaponToHit && GetParam().mType != kkdttAIUnitTargeting) {
    EXPECT_EQ(GetParam().mCount(), 0u);
  }
  // For every type but units the left side is false, so mHas isn't called and the line passes.
  EXPECT_FALSE(GetParam().mType == kkdttUnits && GetParam().mHas(0));
}

TEST_P(KDTableLoad, MissingCountFails) {
  // Two bytes where the count needs four, so the very first read falls short.
  FSMemoryFile theFile = KDTestMemoryFile(std::vector<uint8_t>{1, 0});
  EXPECT_EQ(KDLoadDatabaseTable(GetParam().mType, theFile), keseReadFailed);
}

TEST_P(KDTableLoad, AbsurdCountIsRefusedBeforeAllocating) {
  // Little-endian 0x7FFFFFFF, which is 2147483647 and positive even as a signed number. No record
  // follows, so keseOutOfRange and not keseReadFailed shows that the count is judged before any
  // record is read.
  FSMemoryFile theFile = KDTestMemoryFile(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_EQ(KDLoadDatabaseTable(GetParam().mType, theFile), keseOutOfRange);
}

TEST_P(KDTableLoad, TruncatedFileFails) {
  std::vector<uint8_t> theBytes = KDTestCompile(KDTestReadSample(GetParam().mSample));
  // Cut the file in the middle of its second record.
  FSMemoryFile theProbe = KDTestMemoryFile(theBytes);
  // Records with strings vary in length, so the place of the cut is measured: after the count and
  // one record, the probe stands at the start of the second.
  KDTableReader theReader(theProbe, Layout());
  uint32_t theCount = 0;
  ASSERT_EQ(theReader.ReadCount(theCount), keseOK);
  // With a single record there would be no second one to cut.
  ASSERT_GE(theCount, 2u);
  KDRecord theRecord;
  ASSERT_EQ(theReader.ReadRecord(theRecord), keseOK);
  // If the first record ended at byte 200, the file would now have 210 bytes. This cuts only if
  // more than ten bytes follow the first record; with a shorter rest, resize would append zeros
  // instead.
  theBytes.resize(theProbe.GetPosition() + 10);
  FSMemoryFile theFile = KDTestMemoryFile(theBytes);
  const ESResult theResult = KDLoadDatabaseTable(GetParam().mType, theFile);
  // A cut string is damaged data; a cut block a failed read.
  EXPECT_TRUE(theResult == keseReadFailed || (!Layout().mStringNames.empty() && theResult == keseCorruptData))
      << ESResultName(theResult);
  // Index 0 is the complete record and index 1 the cut one.
  if (GetParam().mType == kkdttUnits) {
    EXPECT_EQ(gDatabase.GetCount(), theCount);  // full count, missing ones empty
    EXPECT_NE(gDatabase.Get(0), nullptr);
    EXPECT_EQ(gDatabase.Get(1), nullptr);
  }
  if (GetParam().mType == kkdttButtons || GetParam().mType == kkdttCivSpecificUnitDefines) {
    EXPECT_TRUE(GetParam().mHas(1));  // kept, built from the bytes that were there
  }
}

TEST_P(KDTableLoad, BadRecordInTheMiddleIsReported) {
  const std::vector<uint8_t> theBytes = KDTestCompile(KDTestReadSample(GetParam().mSample));
  // The second argument below counts reads from 0. With two strings, read 0 is the count, reads 1
  // to 4 the strings and read 5 the block; without strings the block is read 1.
  const uint32_t theStrings = static_cast<uint32_t>(Layout().mStringNames.size());
  // Reads: the count, then per record its strings (2 reads each: length and
  // characters, at least) and its block. Fail the first record's block.
  KDFaultyTableFile theFile(theBytes, 1 + theStrings * 2);
  // Any error will do, as the code may differ between tables.
  EXPECT_NE(KDLoadDatabaseTable(GetParam().mType, theFile), keseOK);
  // Under kContinue a table goes on to later records after a bad one. Under the other policies
  // reading ends there, so the units table must have nothing at index 1.
  const bool theStops = Layout().mPolicy != KDReadPolicy::kContinue;
  if (theStops) {
    EXPECT_FALSE(GetParam().mType == kkdttUnits && GetParam().mHas(1));
  }
}

TEST_P(KDTableLoad, LookUpsOutsideTheTableAreEmpty) {
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(KDTestReadSample(GetParam().mSample)));
  ASSERT_EQ(KDLoadDatabaseTable(GetParam().mType, theFile), keseOK);
  // Taken after the load: the count is the first index past the end, and -1 the nearest one before
  // the start.
  const uint32_t theCount = GetParam().mCount();
  // Tables that deny both indexes never get inside. One that claims either must be among the six
  // whose mHas is always true, so a bounded table that starts answering out of range fails here.
  if (GetParam().mHas(-1) || GetParam().mHas(theCount)) {
    EXPECT_TRUE(GetParam().mType == kkdttAnimals || GetParam().mType == kkdttRandomMap ||
                GetParam().mType == kkdttWeaponToHit || GetParam().mType == kkdttAIUnitTargeting ||
                GetParam().mType == kkdttComputerPlayerBehavior || GetParam().mType == kkdttCivSpecificAI);
  }
}

// Gives names such as EveryTable/KDTableLoad.MissingCountFails/Sounds, which a test filter can
// pick out. A new table needs only an entry in AllTables.
INSTANTIATE_TEST_SUITE_P(EveryTable, KDTableLoad, ::testing::ValuesIn(AllTables()),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The file is a valid empty table, so the refusal can only come from the type number. The name of
// type 14 ends in a space, which the exact comparison keeps in place.
TEST(KDTableLoadDispatch, UnknownTypeIsUnsupported) {
  FSMemoryFile theFile = KDTestMemoryFile(std::vector<uint8_t>{0, 0, 0, 0});
  EXPECT_EQ(KDLoadDatabaseTable(6, theFile), keseUnsupported);
  EXPECT_STREQ(KDGetDatabaseTableName(14), "DBTerrainType ");
  EXPECT_STREQ(KDGetDatabaseTableName(19), "Unknown");
}

}  // namespace
