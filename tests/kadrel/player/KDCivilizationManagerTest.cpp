// The attribute catalogue and the premade civilizations: which category
// records are kept, the appended powers category, bounds on damaged files,
// prices with surcharges, and the sorted premade list with its groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/player/KDCivilization.h"
#include "kadrel/player/KDCivilizationManager.h"
#include "kadrel/player/KDCivilizationTestSupport.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Loads small category and premade tables, built in memory, into the global civilization manager
// and reads back what it kept. An attribute id here is the category's index in the catalogue times
// 128, plus the type, so each expected price or surcharge depends on which records were kept and
// in what order. A load replaces what an earlier load left, and a refused load still leaves the
// powers category in the catalogue. The manager and the point rule outlive a test, so the teardown
// resets both.
class KDCivilizationCatalogue : public ::testing::Test {
 protected:
  void TearDown() override {
    gCivilizationManager.Clear();
    gWorld.mPointRule = false;
  }
};

// Four records go in and two are kept. Catalogue indices count kept records, so theWork, fourth in
// the file, is found at index 1 and the powers follow at index 2.
TEST_F(KDCivilizationCatalogue, SkipsRecordsWithoutNumberAndAppendsThePowers) {
  KDTestCategory theArmy;
  theArmy.mNumberB = 4;
  theArmy.mSurcharge = 5;
  theArmy.mUnitSet = 1;
  theArmy.mTypes = {{1, {0.05f, 0.125f}}};
  KDTestCategory theRetired = theArmy;
  theRetired.mNumberB = 0;
  KDTestCategory theNegative = theArmy;
  // A negative number is tried beside the zero, so the rule for keeping a record is a number above
  // zero, not merely a nonzero one.
  theNegative.mNumberB = -3;
  KDTestCategory theWork = theArmy;
  theWork.mNumberB = 7;
  theWork.mSurcharge = 2;
  FSMemoryFile theFile = KDTestCategoryFile({theArmy, theRetired, theNegative, theWork});
  ASSERT_EQ(gCivilizationManager.LoadCategories(theFile), keseOK);

  ASSERT_EQ(gCivilizationManager.GetCategoryCount(), 3u);
  EXPECT_EQ(gCivilizationManager.GetCategory(0)->mNumberB, 4);
  EXPECT_EQ(gCivilizationManager.GetCategory(1)->mNumberB, 7);
  const KDCivilizationManager::Category& thePowers = *gCivilizationManager.GetCategory(2);
  EXPECT_EQ(thePowers.mNumberA, 5);  // the last record's A (its position 4) + 1
  // One above the 7 of theWork, the last record kept.
  EXPECT_EQ(thePowers.mNumberB, 8);
  EXPECT_EQ(thePowers.mCarried, 32870);
  EXPECT_EQ(thePowers.mUnitSet, 102);
  EXPECT_EQ(thePowers.mSurcharge, 0);

  float theValue = 0;
  float thePrice = 0;
  // Id 294 is category 2, type 38, the first type to which the powers category gives a value and a
  // price.
  ASSERT_TRUE(gCivilizationManager.GetAttributeValues(2 * 128 + 38, &theValue, &thePrice));
  EXPECT_FLOAT_EQ(theValue, 0.01f);
  EXPECT_FLOAT_EQ(thePrice, 0.01f);
  // The price pointer may be null when just the value is wanted.
  ASSERT_TRUE(gCivilizationManager.GetAttributeValues(2 * 128 + 97, &theValue, nullptr));
  EXPECT_FLOAT_EQ(theValue, 0.01f);
  // Type 37 lies just below the powers. Its category exists, so the lookup succeeds, but the price
  // is 0.
  ASSERT_TRUE(gCivilizationManager.GetAttributeValues(2 * 128 + 37, &theValue, &thePrice));
  EXPECT_EQ(thePrice, 0.0f);
  // Index 3 is one past the last category. The value lookup reports failure, while the surcharge
  // lookup has no way to and answers 0.
  EXPECT_FALSE(gCivilizationManager.GetAttributeValues(3 * 128 + 1, &theValue, &thePrice));
  EXPECT_EQ(gCivilizationManager.GetSurcharge(3 * 128 + 1), 0);
  EXPECT_EQ(gCivilizationManager.GetSurcharge(1 * 128 + 1), 2);
}

// The cost of buying mAttribute for a civilization that already holds mHeld.
struct CataloguePriceCase {
  uint16_t mAttribute;
  std::vector<uint16_t> mHeld;
  int32_t mCost;
};

class KDCivilizationCataloguePrice : public KDCivilizationCatalogue,
                                     public ::testing::WithParamInterface<CataloguePriceCase> {};

// Price fraction x 100 rounded, plus the category's surcharge for each
// attribute of that category already held.
TEST_P(KDCivilizationCataloguePrice, PointsAndSurcharge) {
  // The default mNumberB of 1 keeps this record as category 0, which puts the powers at index 1.
  // That is why the table below writes a power as 128 + type.
  KDTestCategory theArmy;
  theArmy.mSurcharge = 5;
  theArmy.mTypes = {{1, {0.05f, 0.125f}}, {2, {0.1f, 0.044f}}, {3, {0.1f, -0.125f}}};
  FSMemoryFile theFile = KDTestCategoryFile({theArmy});
  ASSERT_EQ(gCivilizationManager.LoadCategories(theFile), keseOK);
  KDCivilization theCivilization;
  // The held list is set directly, so no points are spent and the cost depends on nothing but the
  // list's content.
  theCivilization.mAttributes = GetParam().mHeld;
  int32_t theCost = 0;
  theCivilization.GetAttributeCost(GetParam().mAttribute, theCost);
  EXPECT_EQ(theCost, GetParam().mCost);
}

// Type 1 costs 0.125 x 100 = 12.5, rounded to 13. With attributes 1 and 2 held it is 13 + 2 x 5 =
// 23, so a held copy of the same attribute counts too. Type 3 rounds away from zero, to -13.
INSTANTIATE_TEST_SUITE_P(
    Table, KDCivilizationCataloguePrice,
    ::testing::Values(CataloguePriceCase{1, {}, 13}, CataloguePriceCase{2, {}, 4}, CataloguePriceCase{3, {}, -13},
                      CataloguePriceCase{1, {1, 2}, 23},                  // two of category 0 held
                      CataloguePriceCase{1, {128 + 38}, 13},               // another category's attribute
                      CataloguePriceCase{128 + 38, {}, 1},                 // a power: one point
                      CataloguePriceCase{128 + 60, {128 + 38, 1}, 1}));    // the powers category has no surcharge

TEST_F(KDCivilizationCatalogue, CountBeyondTheFileIsRefusedAndTheCatalogueStaysBounded) {
  // A count the file cannot hold: nothing is read, the powers are there.
  FSMemoryFile theDamaged;
  theDamaged.Write(uint32_t{500});
  // Writing leaves the position behind the count, so without the rewind the load would not read
  // the 500.
  theDamaged.SetPosition(0);
  EXPECT_EQ(gCivilizationManager.LoadCategories(theDamaged), keseOutOfRange);
  ASSERT_EQ(gCivilizationManager.GetCategoryCount(), 1u);
  EXPECT_EQ(gCivilizationManager.GetCategory(0)->mUnitSet, 102);

  // All forty records share the default number 1 and none is dropped for that. The load keeps the
  // first 34 and still reports success, because one place of the 35 is reserved for the powers at
  // index 34.
  FSMemoryFile theLong = KDTestCategoryFile(std::vector<KDTestCategory>(40));
  EXPECT_EQ(gCivilizationManager.LoadCategories(theLong), keseOK);
  EXPECT_EQ(gCivilizationManager.GetCategoryCount(), KDCivilizationManager::kMaxCategories);
  EXPECT_EQ(gCivilizationManager.GetCategory(34)->mUnitSet, 102);

  // A file cut inside its last record no longer holds its count: refused
  // whole, the powers category still there.
  FSMemoryFile theShort = KDTestCategoryFile(std::vector<KDTestCategory>(2));
  std::vector<uint8_t> theBytes = theShort.GetBytes();
  // The first record is still complete, yet it is not kept either: the count is checked against
  // the file's size before any record is taken.
  theBytes.resize(theBytes.size() - 10);
  FSMemoryFile theCut(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_EQ(gCivilizationManager.LoadCategories(theCut), keseOutOfRange);
  EXPECT_EQ(gCivilizationManager.GetCategoryCount(), 1u);
}

// Builds a premade table from (sort key, group) pairs. Each record is stamped with its position in
// the file, which FileOrder reads back after the manager has sorted the list.
FSMemoryFile PremadeFile(const std::vector<std::pair<int32_t, int32_t>>& inKeysAndGroups) {
  namespace L = KDPremadeCivilizationLayout;
  std::vector<KDRecord> theRecords;
  int32_t theOrder = 0;
  for (const auto& [theKey, theGroup] : inKeysAndGroups) {
    KDRecord theRecord(L::kRecordSize);
    theRecord.SetInt32(L::kCarried.mOffset, theOrder++);
    theRecord.SetInt32(L::kSortKey.mOffset, theKey);
    theRecord.SetInt32(L::kGroup.mOffset, theGroup);
    theRecords.push_back(theRecord);
  }
  return KDTestTableFile(theRecords);
}

int32_t FileOrder(const KDCivilizationManager::PremadeCivilization& inCivilization) {
  KDRecord theRecord;
  theRecord.mBytes = inCivilization.mBytes;
  // Reads the stamp at offset 0, so this works as long as kCarried is the first field of the
  // layout that PremadeFile writes.
  return theRecord.GetInt32(0);
}

// Sixteen records with one key must come out in file order, so the sort has to be stable.
TEST_F(KDCivilizationCatalogue, PremadeEqualKeysKeepFileOrderAndGroupsFirstMet) {
  std::vector<std::pair<int32_t, int32_t>> theRecords;
  const int32_t kGroups[] = {5, 3, 5, 9, 3, 3, 1, 9, 5, 5, 1, 2, 3, 9, 5, 2};
  for (int32_t theGroup : kGroups) theRecords.emplace_back(7, theGroup);
  FSMemoryFile theFile = PremadeFile(theRecords);
  ASSERT_EQ(gCivilizationManager.LoadPremadeCivilizations(theFile), keseOK);
  const auto& thePremade = gCivilizationManager.GetPremadeCivilizations();
  ASSERT_EQ(thePremade.size(), 16u);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(FileOrder(thePremade[static_cast<size_t>(i)]), i);
  EXPECT_EQ(gCivilizationManager.GetPremadeGroups(), (std::vector<int32_t>{5, 3, 9, 1, 2}));

  // Loaded without a Clear in between, yet four entries come out, not twenty. The keys sort to 10,
  // 10, 20, 30, which are file positions 1, 3, 2, 0. Groups are collected after the sort: file
  // order would give 4, 8, 6 instead of 8, 6, 4.
  FSMemoryFile theMixed = PremadeFile({{30, 4}, {10, 8}, {20, 4}, {10, 6}});
  ASSERT_EQ(gCivilizationManager.LoadPremadeCivilizations(theMixed), keseOK);
  std::vector<int32_t> theOrder;
  for (const auto& theCivilization : gCivilizationManager.GetPremadeCivilizations()) {
    theOrder.push_back(FileOrder(theCivilization));
  }
  EXPECT_EQ(theOrder, (std::vector<int32_t>{1, 3, 2, 0}));
  EXPECT_EQ(gCivilizationManager.GetPremadeGroups(), (std::vector<int32_t>{8, 6, 4}));

  FSMemoryFile theDamaged;
  theDamaged.Write(uint32_t{500});
  theDamaged.SetPosition(0);
  EXPECT_EQ(gCivilizationManager.LoadPremadeCivilizations(theDamaged), keseOutOfRange);
  // The refused load also drops the four entries of the load before it.
  EXPECT_TRUE(gCivilizationManager.GetPremadeCivilizations().empty());
}

// The sample tables compile and load whole.
TEST_F(KDCivilizationCatalogue, SampleTablesLoad) {
  const std::vector<uint8_t> theCategories = KDTestCompile(KDTestReadSample("dbcivilization.txt"));
  FSMemoryFile theFile = KDTestMemoryFile(theCategories);
  ASSERT_EQ(gCivilizationManager.LoadCategories(theFile), keseOK);
  EXPECT_EQ(gCivilizationManager.GetCategoryCount(), 4u);  // three of four records and the powers
  const std::vector<uint8_t> thePremade = KDTestCompile(KDTestReadSample("dbpremadecivs.txt"));
  FSMemoryFile thePremadeFile = KDTestMemoryFile(thePremade);
  ASSERT_EQ(gCivilizationManager.LoadPremadeCivilizations(thePremadeFile), keseOK);
  EXPECT_EQ(gCivilizationManager.GetPremadeGroups(), (std::vector<int32_t>{2, 1, 3}));
}

}  // namespace
