/*
 * Checks how ESChecksum sums named values, keeps them as ordered entries and reports where two
 * checksums differ. ESMake builds a checksum from a list of names and values, and the tests
 * compare such objects with each other or with fixed totals. The parameterized suite runs one
 * comparison per table row and checks both the result and the exact texts. The remaining tests
 * cover wrap-around, clearing, rebuilding from entries and a comparison in which one side is
 * verbose.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/es/ESChecksum.h"

namespace {
struct ESNamedValue {
  const char* mName;
  uint32_t mValue;
};

ESChecksum ESMake(bool inVerbose, const std::vector<ESNamedValue>& inValues) {
  ESChecksum theChecksum(inVerbose);
  for (const ESNamedValue& theValue : inValues) theChecksum.AddChecksum(theValue.mName, theValue.mValue);
  return theChecksum;
}
}  // namespace

TEST(ESChecksum, TotalWrapsAroundAndEntriesKeepOrder) {
  ESChecksum theChecksum = ESMake(false, {{"A", 0xFFFFFFF0u}, {"B", 0x20u}, {"C", 7u}});
  // 0xFFFFFFF0 + 0x20 wraps to 0x10, and adding 7 gives 0x17.
  EXPECT_EQ(theChecksum.GetTotalChecksum(), 0x17u);
  ASSERT_EQ(theChecksum.GetEntries().size(), 3u);
  EXPECT_EQ(theChecksum.GetEntries()[1], (ESChecksumEntry{"B", 0x20u}));
  EXPECT_FALSE(theChecksum.GetIsVerboseMode());

  theChecksum.Clear();
  EXPECT_EQ(theChecksum.GetTotalChecksum(), 0u);
  EXPECT_TRUE(theChecksum.GetEntries().empty());
}

TEST(ESChecksum, RebuildingFromEntriesGivesTheSameTotal) {
  // The saved-game form stores only the entries: restoring them must give
  // back the total, whatever the verbose flag was when saving.
  const ESChecksum theSaved = ESMake(false, {{"RTSPlayer", 31u}, {"RTSWorld", 3u}, {"KDWorld", 0x80000001u}});
  // Verbose, unlike the saved one, so the flag is shown to have no part in equality.
  ESChecksum theRestored(true);
  for (const ESChecksumEntry& theEntry : theSaved.GetEntries())
    theRestored.AddChecksum(theEntry.mName.c_str(), theEntry.mValue);
  std::vector<std::string> theDifferences;
  EXPECT_TRUE(theRestored.Compare(theSaved, theDifferences));
  EXPECT_EQ(theRestored.GetTotalChecksum(), theSaved.GetTotalChecksum());
  EXPECT_TRUE(theDifferences.empty());
}

// One row of the comparison table; mDifferences holds the expected texts in the order Compare adds
// them.
struct ESCompareCase {
  const char* mLabel;
  bool mVerbose;
  std::vector<ESNamedValue> mMine;
  std::vector<ESNamedValue> mTheirs;
  bool mEqual;
  std::vector<std::string> mDifferences;
};

class ESChecksumCompare : public ::testing::TestWithParam<ESCompareCase> {};

TEST_P(ESChecksumCompare, ReportsEveryDifference) {
  const ESCompareCase& theCase = GetParam();
  const ESChecksum theMine = ESMake(theCase.mVerbose, theCase.mMine);
  const ESChecksum theTheirs = ESMake(theCase.mVerbose, theCase.mTheirs);
  // The entry already present shows that Compare appends to the caller's list and does not clear
  // it.
  std::vector<std::string> theDifferences{"kept"};
  EXPECT_EQ(theMine.Compare(theTheirs, theDifferences), theCase.mEqual);
  std::vector<std::string> theExpected{"kept"};
  theExpected.insert(theExpected.end(), theCase.mDifferences.begin(), theCase.mDifferences.end());
  EXPECT_EQ(theDifferences, theExpected);
}

// A text about the totals comes first, and only if they differ: 1 + 2 = 3 against 1 + 5 = 6 in
// ValueDiffers. ExtraHere adds a value of 0, so its totals agree and the missing entry alone is
// reported. The labels become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ESChecksumCompare,
    ::testing::Values(
        ESCompareCase{"Equal", true, {{"A", 1}, {"B", 2}}, {{"A", 1}, {"B", 2}}, true, {}},
        ESCompareCase{"BothEmpty", true, {}, {}, true, {}},
        ESCompareCase{"ValueDiffers", true, {{"A", 1}, {"B", 2}}, {{"A", 1}, {"B", 5}}, false,
                      {"total 3 differs from 6", "entry 1 \"B\" = 2 differs from entry 1 \"B\" = 5"}},
        // Swapped values keep the total but are still a difference.
        ESCompareCase{"SameTotalSwapped", true, {{"A", 1}, {"B", 2}}, {{"A", 2}, {"B", 1}}, false,
                      {"entry 0 \"A\" = 1 differs from entry 0 \"A\" = 2",
                       "entry 1 \"B\" = 2 differs from entry 1 \"B\" = 1"}},
        ESCompareCase{"NameDiffers", true, {{"A", 1}}, {{"Z", 1}}, false,
                      {"entry 0 \"A\" = 1 differs from entry 0 \"Z\" = 1"}},
        ESCompareCase{"ExtraHere", true, {{"A", 1}, {"B", 0}}, {{"A", 1}}, false,
                      {"entry 1 \"B\" = 0 is missing from the other"}},
        ESCompareCase{"ExtraThere", true, {{"A", 1}}, {{"A", 1}, {"C", 4}}, false,
                      {"total 1 differs from 5", "entry 1 \"C\" = 4 is missing here"}},
        ESCompareCase{"NotVerboseGivesNoTexts", false, {{"A", 1}}, {{"A", 2}}, false, {}}),
    [](const ::testing::TestParamInfo<ESCompareCase>& inInfo) { return std::string(inInfo.param.mLabel); });

TEST(ESChecksum, EitherVerboseSideListsTheDifferences) {
  const ESChecksum theQuiet = ESMake(false, {{"A", 1}});
  const ESChecksum theVerbose = ESMake(true, {{"A", 2}});
  std::vector<std::string> theDifferences;
  EXPECT_FALSE(theQuiet.Compare(theVerbose, theDifferences));
  // One text for the totals, 1 against 2, and one for entry 0, although the side making the
  // comparison is not verbose.
  EXPECT_EQ(theDifferences.size(), 2u);
}
