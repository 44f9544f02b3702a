// Campaign progress: tag keys, repeated completion, restoring variables, the
// ten-value cap and names that would leave the user folder.
#include <gtest/gtest.h>

#include <numeric>

#include "kadrel/core/KDCampaignProgress.h"
#include "tests/kadrel/core/KDCampaignFixture.h"

namespace {

// Checks that completed scenarios and their ten variables survive being stored as tags in one
// archive per user, campaign and package number. This helper fills a row with consecutive numbers,
// so its first value identifies the whole row. The fixture completes scenarios with a read
// followed by a write, and the tests then either look at the raw tags or load the file into a
// fresh record. Because those records start empty, what they report must have come from disk.
// Other tests write an archive by hand or damage one, to pin down what a read does with counts and
// bytes that a normal write would not produce.
KDCampaignProgress::Variables Values(int32_t inFirst) {
  KDCampaignProgress::Variables theValues;
  std::iota(theValues.begin(), theValues.end(), inFirst);
  return theValues;
}

}  // namespace

class KDCampaignProgressTest : public KDCampaignFixture {
 protected:
  /// The progress file's tags, read directly.
  std::map<std::string, std::string> ReadTags(const char* inFile) {
    // The double backslashes are single separators in the path; the fixture's start directory is
    // put in front, so the raw open reaches the same file as user "default" does.
    FSArchive theArchive(FSFileSpec("", gStartupDirectory + "Users\\default\\", inFile));
    // The function returns a value, and gtest's ASSERT macros work only in functions returning
    // void, so a failure here is recorded and the code runs on.
    EXPECT_EQ(keseOK, theArchive.Open());
    // The tags are copied into a map because the archive object ends with this function. Sorting
    // by name also lets a test look a tag up without knowing the order it was written in.
    std::map<std::string, std::string> theTags(theArchive.GetTags().begin(), theArchive.GetTags().end());
    // Progress lives in tags alone, so an archive with a member file in it counts as a failure.
    EXPECT_EQ(0u, theArchive.GetFileCount());
    return theTags;
  }

  /// Completes inName as the caller does: read, then write.
  void Complete(const char* inName, int32_t inFirstValue, int32_t inNumber = 77) {
    // A fresh record for each completion means that earlier scenarios can only come from the file,
    // not from memory.
    KDCampaignProgress theProgress;
    // On the first completion there is no file yet, and the read still has to return keseOK. A
    // failed ASSERT leaves only this helper; the calling test continues.
    ASSERT_EQ(keseOK, theProgress.Read("default", "Saga", inNumber));
    ASSERT_EQ(keseOK, theProgress.Write("default", "Saga", inName, inNumber, Values(inFirstValue)));
  }
};

TEST(KDCampaignProgressKeys, TagNamesAsTheFileKeepsThem) {
  // Scenario numbers are padded to three digits and simply grow beyond that, so 1000 gives four.
  // Variable tags join scenario and variable number without padding or separator: (11, 0) gives
  // "Variable110", which (1, 10) would give as well. The keys stay distinct only while the
  // variable number is a single digit, 0 to 9.
  const std::pair<std::string, const char*> theCases[] = {
      {KDCampaignProgress::GetScenarioNameTag(0), "ScenarioName000"},
      {KDCampaignProgress::GetScenarioNameTag(10), "ScenarioName010"},
      {KDCampaignProgress::GetScenarioNameTag(123), "ScenarioName123"},
      {KDCampaignProgress::GetScenarioNameTag(1000), "ScenarioName1000"},
      {KDCampaignProgress::GetNumVariablesTag(11), "NumVariables11"},
      {KDCampaignProgress::GetVariableTag(0, 0), "Variable00"},
      {KDCampaignProgress::GetVariableTag(1, 0), "Variable10"},
      {KDCampaignProgress::GetVariableTag(1, 9), "Variable19"},
      {KDCampaignProgress::GetVariableTag(11, 0), "Variable110"},
      {KDCampaignProgress::GetFileName("default", "Saga", -5), "Users\\default\\Saga-5.kda"},
  };
  for (const auto& theCase : theCases) EXPECT_EQ(theCase.second, theCase.first);
}

TEST_F(KDCampaignProgressTest, TwelveCompletionsWriteTheTable) {
  // Steps of 100 keep the rows apart: scenario 1 holds 100 to 109 and scenario 11 holds 1100 to
  // 1109, so a value shows which row it came from.
  for (int32_t i = 0; i < 12; ++i) Complete(("Scenario " + std::to_string(i)).c_str(), i * 100);
  const std::map<std::string, std::string> theTags = ReadTags("Saga77.kda");
  const std::pair<const char*, const char*> theExpected[] = {
      {"Checksum", "77"},           {"NumScenariosCompleted", "12"}, {"Version", "0"},
      {"ScenarioName000", "Scenario 0"}, {"ScenarioName010", "Scenario 10"}, {"NumVariables1", "10"},
      {"Variable10", "100"},        {"Variable19", "109"},          {"Variable110", "1100"},
  };
  for (const auto& theTag : theExpected) {
    // The presence check must stop the test, because at() throws on a missing key.
    ASSERT_TRUE(theTags.count(theTag.first)) << theTag.first;
    EXPECT_EQ(theTag.second, theTags.at(theTag.first)) << theTag.first;
  }
  KDCampaignProgress theProgress;
  ASSERT_EQ(keseOK, theProgress.Read("default", "Saga", 77));
  // The count is asserted before back() and index 11 are used, since both need twelve entries.
  ASSERT_EQ(12, theProgress.GetCount());
  EXPECT_EQ(UWideString("Scenario 11"), theProgress.GetScenarioNames().back());
  const KDCampaignProgress::Variables theLast = Values(1100);
  EXPECT_EQ(std::vector<int32_t>(theLast.begin(), theLast.end()), theProgress.GetVariables(11));
}

// The third completion finds the existing "Intro" entry and replaces its values in place. The
// order therefore stays Intro, Siege, with 300 instead of 1, while Siege keeps its 20.
TEST_F(KDCampaignProgressTest, CompletingTwiceKeepsOneEntryWithNewerValues) {
  Complete("Intro", 1);
  Complete("Siege", 20);
  Complete("Intro", 300);
  KDCampaignProgress theProgress;
  ASSERT_EQ(keseOK, theProgress.Read("default", "Saga", 77));
  EXPECT_EQ(2, theProgress.GetCount());
  EXPECT_EQ((std::vector<UWideString>{"Intro", "Siege"}), theProgress.GetScenarioNames());
  EXPECT_EQ(300, theProgress.GetVariables(0).front());
  EXPECT_EQ(20, theProgress.GetVariables(1).front());
}

// The package number is part of the file name, so 77 and 78 lead to separate files.
TEST_F(KDCampaignProgressTest, ANewPackageChecksumStartsANewFile) {
  Complete("Intro", 1, 77);
  Complete("Intro", 5, 78);
  EXPECT_TRUE(std::filesystem::exists(mStart / "Users" / "default" / "Saga77.kda"));
  EXPECT_TRUE(std::filesystem::exists(mStart / "Users" / "default" / "Saga78.kda"));
  KDCampaignProgress theProgress;
  ASSERT_EQ(keseOK, theProgress.Read("default", "Saga", 77));
  // A value of 1 rather than 5 proves that completing under 78 left the file of 77 alone.
  EXPECT_EQ(1, theProgress.GetVariables(0).front());
}

struct KDRestoreCase {
  const char* mScenario;
  int32_t mExpectedFirst;  ///< -1: untouched
};

class KDCampaignRestore : public KDCampaignProgressTest, public ::testing::WithParamInterface<KDRestoreCase> {};

// The name is matched without regard to case, and the values come from the entry before the match.
// "Siege" thus receives Intro's 10 to 19. "Intro" has no predecessor and changes nothing, while
// "Finale" is not in the record and takes those of the last entry, 20 to 29.
TEST_P(KDCampaignRestore, TakesTheValuesOfTheScenarioBefore) {
  Complete("Intro", 10);
  Complete("Siege", 20);
  KDCampaignProgress theProgress;
  KDCampaignProgress::Variables theVariables;
  // No saved row contains -1, so a slot that still holds it was not written.
  theVariables.fill(-1);
  ASSERT_EQ(keseOK, theProgress.RestoreVariables("default", "Saga", GetParam().mScenario, 77, theVariables));
  EXPECT_EQ(GetParam().mExpectedFirst, theVariables[0]);
  if (GetParam().mExpectedFirst != -1) {
    EXPECT_EQ(GetParam().mExpectedFirst + 9, theVariables[9]);
  }
  EXPECT_EQ(2u, theProgress.GetScenarioNames().size()) << "the record itself gains no name";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, KDCampaignRestore,
                         ::testing::Values(KDRestoreCase{"Intro", -1}, KDRestoreCase{"INTRO", -1},
                                           KDRestoreCase{"Siege", 10}, KDRestoreCase{"siege", 10},
                                           KDRestoreCase{"Finale", 20}));

TEST_F(KDCampaignProgressTest, NoFileLeavesRecordAndVariablesAlone) {
  KDCampaignProgress theProgress;
  // The row starts with recognisable values, so both clearing and overwriting it would show.
  KDCampaignProgress::Variables theVariables = Values(5);
  EXPECT_EQ(keseOK, theProgress.RestoreVariables("default", "Saga", "Siege", 1, theVariables));
  EXPECT_EQ(Values(5), theVariables);
  EXPECT_EQ(0, theProgress.GetCount());
}

TEST_F(KDCampaignProgressTest, MoreThanTenSavedValuesAreCapped) {
  FSArchive theArchive(FSFileSpec("", gStartupDirectory + "Users\\default\\", "Saga9.kda"));
  const std::pair<std::string, std::string> theTags[] = {
      {"NumScenariosCompleted", "2"}, {"ScenarioName000", "Intro"}, {"NumVariables0", "50"},
      {"ScenarioName001", "Siege"},   {"NumVariables1", "-3"}};
  for (const auto& theTag : theTags) theArchive.SetTag(theTag.first, theTag.second);
  // The archive really holds fifty values, 1000 to 1049, so the cap is tested against data that
  // exists and not against missing tags.
  for (int32_t j = 0; j < 50; ++j) theArchive.SetTag("Variable0" + std::to_string(j), std::to_string(1000 + j));
  ASSERT_EQ(keseOK, theArchive.Create(gStartupDirectory + "Users\\default\\", {}, 4096));
  theArchive.Close();

  KDCampaignProgress theProgress;
  KDCampaignProgress::Variables theVariables;
  theVariables.fill(-1);
  // Restoring for "Siege" reads the row of "Intro" before it, which yields the first ten values,
  // 1000 to 1009.
  ASSERT_EQ(keseOK, theProgress.RestoreVariables("default", "Saga", "Siege", 9, theVariables));
  EXPECT_EQ(Values(1000), theVariables);
  EXPECT_EQ(10u, theProgress.GetVariables(0).size());
  // A negative stored count of -3 gives an empty row, not an error.
  EXPECT_TRUE(theProgress.GetVariables(1).empty());
}

TEST_F(KDCampaignProgressTest, ACountBeyondTheFileIsBounded) {
  FSArchive theArchive(FSFileSpec("", gStartupDirectory + "Users\\default\\", "Saga9.kda"));
  theArchive.SetTag("NumScenariosCompleted", "2000000000");
  theArchive.SetTag("ScenarioName000", "Intro");
  ASSERT_EQ(keseOK, theArchive.Create(gStartupDirectory + "Users\\default\\", {}, 4096));
  theArchive.Close();
  KDCampaignProgress theProgress;
  ASSERT_EQ(keseOK, theProgress.Read("default", "Saga", 9));
  // The file claims two billion entries but names one. The test accepts up to two and leaves the
  // exact count open.
  EXPECT_LE(theProgress.GetCount(), 2);
  EXPECT_EQ(UWideString("Intro"), theProgress.GetScenarioNames().front());
}

TEST_F(KDCampaignProgressTest, DamagedFileEmptiesTheRecord) {
  Complete("Intro", 1);
  KDCampaignProgress theProgress;
  // This successful read fills the record first, so the empty record below shows that a failed
  // read clears old entries.
  ASSERT_EQ(keseOK, theProgress.Read("default", "Saga", 77));
  // The temporary stream truncates the file and closes at the end of the statement, so the bytes
  // are on disk before the next read.
  std::ofstream(mStart / "Users" / "default" / "Saga77.kda", std::ios::binary) << "not an archive";
  EXPECT_NE(keseOK, theProgress.Read("default", "Saga", 77));
  EXPECT_EQ(0, theProgress.GetCount());
  EXPECT_TRUE(theProgress.GetScenarioNames().empty());
}

TEST_F(KDCampaignProgressTest, NamesThatLeaveTheUserFolderAreRefused) {
  std::filesystem::create_directories(mStart / "Users" / "other");
  // With number 1, the campaign "..\\other\\Saga" would resolve to exactly this file, so a name
  // slipping through would hit something real.
  std::ofstream(mStart / "Users" / "other" / "Saga1.kda") << "another user's file";
  const std::pair<const char*, const char*> theCases[] = {
      {"..", "Saga"}, {"..\\..\\data", "Saga"}, {"default", "..\\other\\Saga"}, {"default", "..\\..\\x"},
      {"", "Saga"},   {"default", ""},          {"a/b", "Saga"},                  {"default", "C:Saga"}};
  for (const auto& [theUser, theCampaign] : theCases) {
    KDCampaignProgress theProgress;
    EXPECT_EQ(keseInvalidName, theProgress.Read(theUser, theCampaign, 1)) << theUser << " " << theCampaign;
    EXPECT_EQ(keseInvalidName, theProgress.Write(theUser, theCampaign, "Intro", 1, Values(0)))
        << theUser << " " << theCampaign;
    KDCampaignProgress::Variables theVariables = Values(3);
    EXPECT_EQ(keseInvalidName, theProgress.RestoreVariables(theUser, theCampaign, "Intro", 1, theVariables));
    // A refused name must leave the caller's variables as they were.
    EXPECT_EQ(Values(3), theVariables);
  }
  EXPECT_EQ("another user's file", [&] {
    std::ifstream theStream(mStart / "Users" / "other" / "Saga1.kda");
    std::string theLine;
    std::getline(theStream, theLine);
    return theLine;
  }());
  // From Users\default, "..\\..\\x" climbs to the start folder, and the number 1 would make the
  // file x1.kda.
  EXPECT_FALSE(std::filesystem::exists(mStart / "x1.kda"));
  EXPECT_FALSE(std::filesystem::exists(mStart / "data" / "Saga1.kda"));
}
