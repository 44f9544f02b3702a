// The random-map type list: built-in entries and the look-ups.
#include "kadrel/random_map/KDRandomMap.h"

#include <gtest/gtest.h>

#include "engine/es/ESVerify.h"

namespace {

// Exercises the static type list and string look-up of KDRandomMap, which outlive each test, so
// the fixture resets both afterwards. Tests fill the list by pushing entries straight into it, by
// LoadTypes or by AppendBuiltInTypes, then read it back by index or by name.
class KDRandomMapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    KDRandomMap::SetStringLookup(nullptr);
    KDRandomMap::ClearTypes();
  }
  static void AddScriptType(const char* inName, const char* inDisplayName) {
    KDRandomMap::MapTypes theType;
    theType.mName = inName;
    theType.mDisplayName = inDisplayName;
    theType.mGeneratorName = "Generator";
    KDRandomMap::sRandomMapGenerators.push_back(theType);
  }
};

TEST_F(KDRandomMapTest, WithoutScriptsTheListHoldsTheTwoBuiltInEntries) {
  // This entry must be gone after LoadTypes: the count of 2 below shows that loading replaces the
  // list rather than adding to it.
  AddScriptType("Stale", "Stale");
  EXPECT_EQ(KDRandomMap::LoadTypes("plugins", ""), 0);
  ASSERT_EQ(KDRandomMap::GetNumberOfTypes(), 2u);
  EXPECT_EQ(KDRandomMap::GetTypeName(0), UWideString("Random"));
  EXPECT_EQ(KDRandomMap::GetTypeName(1), UWideString("Tourney"));
  EXPECT_EQ(KDRandomMap::GetTypeStringID(0), 27007);
  EXPECT_EQ(KDRandomMap::GetTypeStringID(1), 27019);
  EXPECT_EQ(KDRandomMap::sPlugInFolder, UWideString("plugins"));
  KDRandomMap::ClearTypes();
  EXPECT_EQ(KDRandomMap::GetNumberOfTypes(), 0u);
}

TEST_F(KDRandomMapTest, BuiltInTextsComeFromTheStringTableWhenOneIsInstalled) {
  // The look-up returns the ID itself as text, so each expected string shows which ID was asked
  // for.
  KDRandomMap::SetStringLookup([](int32_t inID) { return UWideString(inID); });
  KDRandomMap::LoadTypes("", "");
  EXPECT_EQ(KDRandomMap::GetTypeDisplayName(0), UWideString("27007"));
  EXPECT_EQ(KDRandomMap::GetTypeHelpText(0), UWideString("26914"));
  EXPECT_EQ(KDRandomMap::GetTypeDisplayName(1), UWideString("27019"));
  EXPECT_EQ(KDRandomMap::GetTypeHelpText(1), UWideString("26915"));
}

TEST_F(KDRandomMapTest, FindTypeComparesNamesExactly) {
  AddScriptType("Coastal", "Coast Lands");
  AddScriptType("Plains", "Open Plains");
  // A duplicate name at index 2: look-ups by name must still give the first match, index 0 and
  // "Coast Lands". It also pushes the built-in "Random" to index 3.
  AddScriptType("Coastal", "Second Coastal");
  KDRandomMap::AppendBuiltInTypes();
  const struct {
    const char* mName;
    int32_t mResult;
    uint32_t mIndex;
  } kCases[] = {{"Coastal", 0, 0}, {"Plains", 0, 1}, {"Random", 0, 3},
                {"coastal", 3, 99}, {"", 3, 99},     {"Plains ", 3, 99}};
  for (const auto& theCase : kCases) {
    // 99 is no valid index here, so finding it unchanged after result 3 proves that a failed
    // search leaves the output alone.
    uint32_t theIndex = 99;
    EXPECT_EQ(KDRandomMap::FindType(theCase.mName, theIndex), theCase.mResult) << theCase.mName;
    EXPECT_EQ(theIndex, theCase.mIndex) << theCase.mName;
  }
  EXPECT_EQ(KDRandomMap::GetDisplayNameForType("Plains"), UWideString("Open Plains"));
  EXPECT_EQ(KDRandomMap::GetDisplayNameForType("Coastal"), UWideString("Coast Lands"));
  // An unknown name comes back as its own display name.
  EXPECT_EQ(KDRandomMap::GetDisplayNameForType("Unknown"), UWideString("Unknown"));
}

TEST_F(KDRandomMapTest, AnIndexPastTheListIsReportedAndGivesNothing) {
  KDRandomMap::LoadTypes("", "");
  // Only the growth is compared, so failures counted earlier don't matter; the two bad look-ups
  // must add one each.
  const uint32_t theFailures = ESGetVerifyFailureCount();
  // With two entries loaded, 2 is the first index past the end.
  EXPECT_TRUE(KDRandomMap::GetTypeName(2).IsEmpty());
  EXPECT_EQ(KDRandomMap::GetTypeStringID(7), 0);
  EXPECT_EQ(ESGetVerifyFailureCount(), theFailures + 2);
}

}  // namespace
