// Unit-set membership: families with id exceptions, listed ids, only
// excludes, null entries, cycles in the table, and the quick test agreeing
// with the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kadrel/units/KDUnitTestSupport.h"

namespace {
struct MembershipRow {
  int32_t mSet;
  int32_t mClassID;
  bool mContains;
};

// Sample sets: 1 families 1 and 2 except class 14; 2 classes 10, 32, 507;
// 3 all but set 2; 4 sets 1 and 2 but not set 7 (class 32); 5 empty record;
// 6 includes only entry 5. Families: class 12 is 1, 14 is 2, 359 is 1, 10 is 0.
const MembershipRow kMembership[] = {
    {1, 12, true},   {1, 359, true},  {1, 14, false}, {1, 10, false},  {1, 9999, false},
    {2, 10, true},   {2, 507, true},  {2, 12, false}, {3, 12, true},   {3, 1905, true},
    {3, 10, false},  {3, 507, false}, {3, 1999, false}, {4, 12, true}, {4, 507, true},
    {4, 32, false},  {4, 14, false},  {5, 10, false}, {6, 10, false},  {6, 12, false},
    {0, 10, false},  {457, 10, false}, {-1, 10, false},
};

class KDUnitSetMembership : public KDSampleUnitClasses, public ::testing::WithParamInterface<MembershipRow> {};

TEST_P(KDUnitSetMembership, RulesAndQuickTestAgree) {
  const MembershipRow& theRow = GetParam();
  ASSERT_TRUE(gUnitSetManager.GetQuickTest());
  EXPECT_EQ(gUnitSetManager.UnitSetContainsClass(theRow.mClassID, theRow.mSet), theRow.mContains);
  gUnitSetManager.SetQuickTest(false);
  EXPECT_EQ(gUnitSetManager.UnitSetContainsClass(theRow.mClassID, theRow.mSet), theRow.mContains);
  gUnitSetManager.SetQuickTest(true);
}

INSTANTIATE_TEST_SUITE_P(Sample, KDUnitSetMembership, ::testing::ValuesIn(kMembership));

using KDUnitSetSample = KDSampleUnitClasses;

TEST_F(KDUnitSetSample, CollectListsIdsAscending) {
  std::vector<int32_t> theIDs;
  gUnitSetManager.GetUnitSet(2)->CollectUnitClasses(theIDs);
  EXPECT_EQ(theIDs, (std::vector<int32_t>{10, 32, 507}));
  theIDs.clear();
  gUnitSetManager.GetUnitSet(4)->CollectUnitClasses(theIDs);
  EXPECT_TRUE(std::is_sorted(theIDs.begin(), theIDs.end()));
  EXPECT_EQ(std::count(theIDs.begin(), theIDs.end(), 32), 0);
  EXPECT_EQ(std::count(theIDs.begin(), theIDs.end(), 12), 1);
  std::vector<int32_t> theFirstTwo;
  gUnitSetManager.ApplyToUnitSet(3, [&](int32_t inID) {
    theFirstTwo.push_back(inID);
    return theFirstTwo.size() < 2;
  });
  EXPECT_EQ(theFirstTwo, (std::vector<int32_t>{12, 14}));
  EXPECT_EQ(gUnitSetManager.GetUnitSet(5), nullptr);
  EXPECT_TRUE(gUnitSetManager.GetUnitSet(1)->IsEditorListed());
  EXPECT_EQ(gUnitSetManager.GetUnitSet(1)->GetName().ToUTF8(), "families one and two except class 14");
}

TEST_F(KDUnitSetSample, CyclesInTheTableEndWithAnAnswer) {
  // 1: includes 2; 2: includes 1 and excludes 3; 3: excludes 3 itself.
  KDTestLoadTableText(kkdttUnitSet,
                      "table = DBUnitSet\n[record]\n"
                      "[record]\nIndex = 1\nClassIDs = 10\nIncludedSets = 2\n"
                      "[record]\nIndex = 2\nIncludedSets = 1\nExcludedSets = 3\n"
                      "[record]\nIndex = 3\nClassIDs = 12\nExcludedSets = 3\n");
  gUnitSetManager.SetQuickTest(false);
  EXPECT_TRUE(gUnitSetManager.UnitSetContainsClass(10, 1));
  EXPECT_TRUE(gUnitSetManager.UnitSetContainsClass(10, 2));
  EXPECT_FALSE(gUnitSetManager.UnitSetContainsClass(12, 1));
  EXPECT_TRUE(gUnitSetManager.UnitSetContainsClass(12, 3));
  std::vector<int32_t> theIDs;
  gUnitSetManager.GetUnitSet(2)->CollectUnitClasses(theIDs);
  EXPECT_EQ(theIDs, std::vector<int32_t>{10});
}

TEST_F(KDUnitSetSample, SetsThatEachIncludeTheNextFewAreWorkedOutOncePerClass) {
  // Set i includes sets i+1 .. i+3 and only the last lists a class: walked
  // without memory, every path through the table is taken, tens of billions
  // of them for a class that none holds.
  constexpr int kSets = 48;
  std::string theText = "table = DBUnitSet\n[record]\n";
  for (int i = 1; i <= kSets; ++i) {
    theText += "[record]\nIndex = " + std::to_string(i) + "\n";
    std::string theIncluded;
    for (int j = i + 1; j <= std::min(i + 3, kSets); ++j) theIncluded += " " + std::to_string(j);
    if (!theIncluded.empty()) theText += "IncludedSets =" + theIncluded + "\n";
    if (i == kSets) theText += "ClassIDs = 10\n";
    if (i == 2) theText += "ExcludedSets = 5\n";
  }
  KDTestLoadTableText(kkdttUnitSet, theText);
  gUnitSetManager.SetQuickTest(false);
  EXPECT_TRUE(gUnitSetManager.UnitSetContainsClass(10, 1));
  EXPECT_FALSE(gUnitSetManager.UnitSetContainsClass(10, 2));  // set 5 holds it and is excluded
  EXPECT_FALSE(gUnitSetManager.UnitSetContainsClass(12, 1));
  // The classes' set bits are worked out at start-up from the same rules.
  LoadObjects(KDTestReadSample("dbobjects.txt"));
  gUnitSetManager.SetQuickTest(true);
  EXPECT_TRUE(gUnitSetManager.UnitSetContainsClass(10, 1));
  EXPECT_TRUE(gUnitSetManager.UnitSetContainsClass(10, 3));
  EXPECT_FALSE(gUnitSetManager.UnitSetContainsClass(10, 2));
  EXPECT_FALSE(gUnitSetManager.UnitSetContainsClass(12, 1));
}

TEST_F(KDUnitSetSample, DatabaseTablesAskTheManager) {
  EXPECT_TRUE(KDUnitSetHoldsClass(2, 507));
  EXPECT_FALSE(KDUnitSetHoldsClass(2, 12));
  EXPECT_EQ(KDGetUnitSetQuery()->GetUnitSetClasses(2), (std::vector<int32_t>{10, 32, 507}));
}

TEST(KDUnitSet, FamiliesOutsideTheRangeAndNonPositiveIdsAreIgnored) {
  KDUnitSet theSet;
  theSet.AddFamily(0);
  theSet.AddFamily(81);
  theSet.AddClassID(0);
  theSet.AddClassID(-3);
  EXPECT_TRUE(theSet.IsEmpty());
  theSet.AddFamily(80);
  theSet.AddClassID(7);
  EXPECT_FALSE(theSet.IsEmpty());
  theSet.Reset();
  EXPECT_TRUE(theSet.IsEmpty());
}
}  // namespace
