// The campaign editor: index bounds, sort order, passwords, new campaigns,
// file lists, deleting, saving and loading; and the campaign screen's save
// block.
#include <gtest/gtest.h>

#include "kadrel/core/KDCampaignEditorBehavior.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "tests/kadrel/core/KDCampaignFixture.h"

namespace {

// Exercises the campaign editor and the campaign screen's save block against real files in a
// temporary game folder. The editor holds two lists, the available scenarios and those of the
// campaign; adding takes an entry out of the first and removing puts it back in sorted order.
// Tests compare these lists by file name through one helper. Refused file operations return false
// with an error text, and the tests check the string ID at its start instead of its wording.
// Files, strings and scenario headers must be in place before the lists are refreshed.
std::vector<std::string> FileNames(const std::vector<KDCCScenario>& inScenarios) {
  std::vector<std::string> theNames;
  for (const KDCCScenario& theScenario : inScenarios) theNames.push_back(theScenario.mFileName.ToUTF8());
  return theNames;
}

}  // namespace

// Gives each test an editor whose available list is b, d, a, c, unreadable. The index cases below
// count on exactly this order.
class KDCampaignEditorTest : public KDCampaignFixture {
 protected:
  void SetUp() override {
    // The base SetUp has to run first: it creates the folders and the string table used by the
    // following lines.
    KDCampaignFixture::SetUp();
    // Added out of order, two with titles and two without, so that neither creation order nor
    // plain file name order would pass for the expected sorting.
    AddScenario("c.scn", "");
    AddScenario("b.scn", "Alpha");
    AddScenario("a.scn", "");
    AddScenario("d.scn", "Zulu");
    // Written without registering a header, so the scenario reader reports corrupt data for it.
    // The editor must list the file all the same.
    WriteData("Scenarios/unreadable.scn", "no header");
    // These replace the numbered texts of the base class with distinct ones, so a test can tell
    // which string ended up in which field of a new campaign.
    mStrings->SetString(7121, UWideString("New campaign"));
    mStrings->SetString(7122, UWideString("e-mail"));
    mStrings->SetString(7123, UWideString("author"));
    mStrings->SetString(7124, UWideString("description"));
    mEditor.RefreshLists();
  }

  // Constructed before SetUp runs, when the folder does not exist yet, hence the explicit
  // RefreshLists there.
  KDCampaignEditorBehavior mEditor;
};

TEST_F(KDCampaignEditorTest, ListsScenariosSortedByTitleOrFileName) {
  // Keys: Alpha (b), Zulu (d), a, c, unreadable.scn: upper case first.
  EXPECT_EQ((std::vector<std::string>{"b.scn", "d.scn", "a.scn", "c.scn", "unreadable.scn"}),
            FileNames(mEditor.GetAvailableScenarios()));
  // With no readable header there is no title, and the file name serves as the sort key.
  EXPECT_TRUE(mEditor.GetAvailableScenarios().back().mTitle.IsEmpty());
}

// One operation on a prepared editor. mLabel becomes part of the test name, so it must be unique
// and made of letters, digits or underscores.
struct KDEditorIndexCase {
  const char* mLabel;
  // Index 0 is always the current front, so three adds give a campaign of b, d, a.
  uint32_t mAdds;  ///< scenarios added first (index 0 each time)
  char mOperation;  ///< 'a' add, 'r' remove, 'm' move
  uint32_t mIndex;
  // Used by 'm' only; negative moves towards the front of the list.
  int32_t mDelta;
  bool mExpected;
  std::vector<std::string> mCampaign;  ///< afterwards
};

// Uses WithParamInterface because the parent already derives from Test; TestWithParam would bring
// in a second Test base.
class KDCampaignEditorIndexes : public KDCampaignEditorTest, public ::testing::WithParamInterface<KDEditorIndexCase> {};

TEST_P(KDCampaignEditorIndexes, OutOfRangeChangesNothing) {
  const KDEditorIndexCase& theCase = GetParam();
  for (uint32_t i = 0; i < theCase.mAdds; ++i) ASSERT_TRUE(mEditor.AddScenario(0));
  // Taken after the preparing adds, so that it measures the tested operation alone.
  const size_t theAvailable = mEditor.GetAvailableScenarios().size();
  bool theResult = false;
  if (theCase.mOperation == 'a') theResult = mEditor.AddScenario(theCase.mIndex);
  if (theCase.mOperation == 'r') theResult = mEditor.RemoveScenario(theCase.mIndex);
  if (theCase.mOperation == 'm') theResult = mEditor.MoveScenario(theCase.mIndex, theCase.mDelta);
  EXPECT_EQ(theCase.mExpected, theResult);
  EXPECT_EQ(theCase.mCampaign, FileNames(mEditor.GetCampaignScenarios()));
  // A refused operation must also leave the available list at its former length, not just the
  // campaign.
  if (!theCase.mExpected) {
    EXPECT_EQ(theAvailable, mEditor.GetAvailableScenarios().size());
  }
  // The preparing adds already mark the campaign as modified. RemoveAtSize therefore expects true
  // despite its refusal, while AddAtSize, with no adds, expects false.
  EXPECT_EQ(theCase.mAdds > 0 || theCase.mExpected, mEditor.GetIsModified());
}

// MoveFarDown shows that a move swaps two entries: b, d, a with index 0 and delta 2 becomes a, d,
// b, where shifting would give d, a, b. MovePastSize has a valid target, 3 - 1 = 2, but no valid
// source. In MoveHugeIndex the sum 0xFFFFFFFF + 1 wraps to 0 in 32 bits, so checking only the
// target would let it through.
INSTANTIATE_TEST_SUITE_P(
    Operations, KDCampaignEditorIndexes,
    ::testing::Values(
        KDEditorIndexCase{"AddLast", 4, 'a', 0, 0, true, {"b.scn", "d.scn", "a.scn", "c.scn", "unreadable.scn"}},
        KDEditorIndexCase{"AddAtSize", 0, 'a', 5, 0, false, {}},
        KDEditorIndexCase{"AddWhenEmpty", 5, 'a', 0, 0, false, {"b.scn", "d.scn", "a.scn", "c.scn", "unreadable.scn"}},
        KDEditorIndexCase{"RemoveAtSize", 2, 'r', 2, 0, false, {"b.scn", "d.scn"}},
        KDEditorIndexCase{"RemoveFirst", 2, 'r', 0, 0, true, {"d.scn"}},
        KDEditorIndexCase{"MoveFirstUp", 3, 'm', 0, -1, false, {"b.scn", "d.scn", "a.scn"}},
        KDEditorIndexCase{"MoveLastDown", 3, 'm', 2, 1, false, {"b.scn", "d.scn", "a.scn"}},
        KDEditorIndexCase{"MovePastSize", 3, 'm', 3, -1, false, {"b.scn", "d.scn", "a.scn"}},
        KDEditorIndexCase{"MoveFarDown", 3, 'm', 0, 2, true, {"a.scn", "d.scn", "b.scn"}},
        KDEditorIndexCase{"MoveHugeIndex", 3, 'm', 0xFFFFFFFFu, 1, false, {"b.scn", "d.scn", "a.scn"}},
        KDEditorIndexCase{"MoveUp", 3, 'm', 1, -1, true, {"d.scn", "b.scn", "a.scn"}}),
    [](const ::testing::TestParamInfo<KDEditorIndexCase>& inInfo) { return std::string(inInfo.param.mLabel); });

TEST_F(KDCampaignEditorTest, RemovedScenariosGoBackSorted) {
  // Each index refers to the list as the previous add left it: after a.scn and b.scn are gone, d,
  // c and unreadable remain, and index 1 is c.
  ASSERT_TRUE(mEditor.AddScenario(2));  // a.scn
  ASSERT_TRUE(mEditor.AddScenario(0));  // b.scn
  ASSERT_TRUE(mEditor.AddScenario(1));  // c.scn
  EXPECT_EQ((std::vector<std::string>{"d.scn", "unreadable.scn"}), FileNames(mEditor.GetAvailableScenarios()));
  // Starting a new campaign empties the old one into the available list, sorts it again and clears
  // the modified mark set by the adds.
  ASSERT_EQ(keseOK, mEditor.NewCampaign());
  EXPECT_TRUE(mEditor.GetCampaignScenarios().empty());
  EXPECT_EQ((std::vector<std::string>{"b.scn", "d.scn", "a.scn", "c.scn", "unreadable.scn"}),
            FileNames(mEditor.GetAvailableScenarios()));
  EXPECT_EQ(UWideString("New campaign"), mEditor.GetCampaignName());
  EXPECT_EQ(UWideString("e-mail"), mEditor.GetAuthorEmail());
  EXPECT_FALSE(mEditor.GetIsModified());
  EXPECT_TRUE(mEditor.GetIsNewCampaign());
}

// The strings are fetched in turn and the first missing one ends the call. The name has been set
// by then, but the editor does not count as holding a new campaign.
TEST_F(KDCampaignEditorTest, NewCampaignStopsAtAMissingString) {
  KDCampaignEditorBehavior theEditor;
  mStrings->SetString(7122, UWideString("x"));
  UResourceFile theEmpty;
  theEmpty.SetString(7121, UWideString("Only a name"));
  gResource = &theEmpty;
  EXPECT_EQ(keseNotFound, theEditor.NewCampaign());
  EXPECT_EQ(UWideString("Only a name"), theEditor.GetCampaignName());
  EXPECT_FALSE(theEditor.GetIsNewCampaign());
  // theEmpty is a local object, so the global must stop pointing at it before the function ends.
  gResource = mStrings;
}

TEST_F(KDCampaignEditorTest, SaveLoadAndPasswordTable) {
  ASSERT_EQ(keseOK, mEditor.NewCampaign());
  mEditor.SetCampaignName("Saga");
  ASSERT_TRUE(mEditor.AddScenario(0));
  mEditor.SetEnteredPassword("Key");
  EXPECT_TRUE(mEditor.GetIsModified());
  UWideString theError;
  ASSERT_TRUE(mEditor.Save(theError)) << theError.ToUTF8();
  EXPECT_FALSE(mEditor.GetIsModified());
  EXPECT_EQ((std::vector<UWideString>{"Saga"}), mEditor.GetCampaignFileNames());
  EXPECT_TRUE(mEditor.GetIsNewCampaign()) << "a saved new campaign stays new";

  struct Case {
    const char* mEntered;
    bool mAccepted;
  };
  // The entered password must match exactly: another case or a trailing space is refused, and so
  // is no entry at all.
  const Case theCases[] = {{"", false}, {"Key", true}, {"key", false}, {"KEY", false}, {"Key ", false}};
  // A second editor reads the campaign back from disk, so the scenarios and the password check
  // cannot come from state left in the first one.
  KDCampaignEditorBehavior theEditor;
  theEditor.RefreshLists();
  ASSERT_TRUE(theEditor.Load("Saga.kda", theError)) << theError.ToUTF8();
  EXPECT_EQ((std::vector<std::string>{"b.scn"}), FileNames(theEditor.GetCampaignScenarios()));
  // Five scenarios exist and b.scn belongs to the loaded campaign, which leaves four.
  EXPECT_EQ(4u, theEditor.GetAvailableScenarios().size()) << "scenarios of the campaign are not available";
  for (const Case& theCase : theCases) {
    theEditor.SetEnteredPassword(theCase.mEntered);
    EXPECT_EQ(theCase.mAccepted, theEditor.IsPasswordAccepted()) << theCase.mEntered;
  }
  // A new campaign drops the loaded password, after which any entry is accepted.
  ASSERT_EQ(keseOK, theEditor.NewCampaign());
  theEditor.SetEnteredPassword("anything");
  EXPECT_TRUE(theEditor.IsPasswordAccepted());
}

TEST_F(KDCampaignEditorTest, SaveRefusesBuiltInNamesAndInvalidCampaigns) {
  gCampaignNumbers[1] = 5;
  // The built-in name is recognised whatever its case. The empty name and the one with parent
  // folders share the error 7120. "Saga" gets past the name checks, but the campaign, still
  // without scenarios, is refused with 7114.
  const std::pair<const char*, uint32_t> theCases[] = {
      {"tESSU", 10097}, {"", 7120}, {"..\\..\\Escaped", 7120}, {"Saga", 7114}};
  for (const auto& [theName, theString] : theCases) {
    mEditor.SetCampaignName(theName);
    // Declared inside the loop so that a text left by an earlier case cannot satisfy the check.
    UWideString theError;
    EXPECT_FALSE(mEditor.Save(theError)) << theName;
    EXPECT_EQ(theString, StringId(theError)) << theName;
  }
  // Two steps up from data/Campaigns is the start folder, where the escaping name would have put
  // its file.
  EXPECT_FALSE(std::filesystem::exists(mStart / "Escaped.kda"));
}

TEST_F(KDCampaignEditorTest, BuiltInPackagesAreNotListed) {
  // A built-in name, an extension in capitals, a wrong extension and a file with nothing before
  // the extension. Only Mine is expected, shown without its extension.
  for (const char* theFile : {"Campaigns/TESSU.kda", "Campaigns/Mine.KDA", "Campaigns/Other.txt", "Campaigns/.kda"}) {
    WriteData(theFile, "x");
  }
  mEditor.RefreshLists();
  EXPECT_EQ((std::vector<UWideString>{"Mine"}), mEditor.GetCampaignFileNames());
  // The base class sets all campaign numbers to 1, which hides TESSU. With this one at 0 the same
  // file is listed as an ordinary campaign.
  gCampaignNumbers[1] = 0;
  mEditor.RefreshLists();
  EXPECT_EQ((std::vector<UWideString>{"Mine", "TESSU"}), mEditor.GetCampaignFileNames());
}

TEST_F(KDCampaignEditorTest, DeleteStaysInTheCampaignsFolder) {
  WriteData("Campaigns/Mine.kda", "x");
  // One file in the data folder and one in the start folder, where one and two steps up from
  // Campaigns lead. Both really exist, so a name that was followed would delete something the test
  // can miss.
  WriteData("precious.kda", "keep");
  WriteData("../precious.kda", "keep");
  mEditor.RefreshLists();
  for (const char* theName : {"..\\precious.kda", "..\\..\\precious.kda", "../precious.kda", "", ".."}) {
    UWideString theError;
    EXPECT_FALSE(mEditor.DeleteCampaignFile(theName, theError)) << theName;
    EXPECT_EQ(7127u, StringId(theError));
  }
  EXPECT_TRUE(DataExists("precious.kda"));
  EXPECT_TRUE(std::filesystem::exists(mStart / "precious.kda"));

  UWideString theError;
  ASSERT_TRUE(mEditor.DeleteCampaignFile("Mine.kda", theError));
  // The editor updates its list after a successful delete; the test does not refresh it.
  EXPECT_TRUE(mEditor.GetCampaignFileNames().empty());
  WriteData("Campaigns/Gone.kda", "x");
  mEditor.RefreshLists();
  // Removed behind the editor's back. The delete then fails, and the entry stays listed until the
  // next refresh.
  std::filesystem::remove(mStart / "data" / "Campaigns" / "Gone.kda");
  EXPECT_FALSE(mEditor.DeleteCampaignFile("Gone.kda", theError));
  EXPECT_EQ(7127u, StringId(theError));
  EXPECT_EQ((std::vector<UWideString>{"Gone"}), mEditor.GetCampaignFileNames());
}

TEST_F(KDCampaignEditorTest, LoadRefusesEscapingNames) {
  // The file exists exactly where the escaping name leads, so the refusal cannot be put down to a
  // missing file.
  WriteData("../Outside.kda", "x");
  UWideString theError;
  EXPECT_FALSE(mEditor.Load("..\\..\\Outside.kda", theError));
  EXPECT_EQ(7152u, StringId(theError));
}

class KDCampaignFormManagerTest : public KDCampaignFixture {};

TEST_F(KDCampaignFormManagerTest, SaveBlockRoundTripRecomputesTheChecksum) {
  // Restore reads the campaign package again, so the scenario and the package must exist on disk
  // before the round trip.
  AddScenario("intro.scn", "Intro");
  WritePackageFile("Saga", KDCampaignRequiredTags(), {"intro.scn", "Intro"});
  KDCampaignFormManager theSaved;
  theSaved.mDescription = "desc";
  theSaved.mPackageName = "Saga";
  theSaved.mScenarioName = "Intro";
  theSaved.mRequiredCivName = "Vandar";
  theSaved.mDifficultyLevel = 3;
  // A deliberately wrong value: if Restore took the checksum from the block, the comparison with
  // the package's own checksum below would fail.
  theSaved.mChecksum = 12345;
  theSaved.mShowAllScenarios = 1;
  FSMemoryFile theFile;
  ASSERT_EQ(keseOK, theSaved.Save(theFile));
  // Saving leaves the position at the end of the memory file, so reading has to start over from
  // the front.
  theFile.Rewind();
  KDCampaignFormManager theRestored;
  ASSERT_EQ(keseOK, theRestored.Restore(theFile));
  // Restore must consume exactly what Save wrote, or data following the block would be read from
  // the wrong place.
  EXPECT_EQ(0u, theFile.GetRemaining());
  EXPECT_EQ(UWideString("desc"), theRestored.mDescription);
  EXPECT_EQ(UWideString("Intro"), theRestored.mScenarioName);
  EXPECT_EQ(UWideString("Vandar"), theRestored.mRequiredCivName);
  EXPECT_EQ(3, theRestored.mDifficultyLevel);
  EXPECT_EQ(1, theRestored.mShowAllScenarios);
  EXPECT_EQ(KDGetCampaignPackageChecksum("Campaigns\\Saga.kda"), theRestored.mChecksum);
  // Rules out that the two checksums above agree only because both are zero.
  EXPECT_NE(0u, theRestored.mChecksum);
  EXPECT_EQ((std::vector<KDCCScenario>{{"intro", "Intro"}}), theRestored.mCampaign.GetScenarios());

  KDCampaignFormManager theCopy;
  // CopyFrom takes over the campaign's content but must leave the target's own data directory in
  // place.
  theCopy.mCampaign.SetDataDirectory("elsewhere\\");
  theCopy.CopyFrom(theRestored);
  EXPECT_EQ(theRestored.mChecksum, theCopy.mChecksum);
  EXPECT_EQ(UWideString("Saga"), theCopy.mCampaign.GetCampaignName());
  EXPECT_EQ("elsewhere\\", theCopy.mCampaign.GetDataDirectory());
}

TEST_F(KDCampaignFormManagerTest, DamagedOrEscapingBlocksLeaveItAlone) {
  KDCampaignFormManager theSaved;
  theSaved.mPackageName = "..\\..\\Users\\default\\x";
  FSMemoryFile theFile;
  ASSERT_EQ(keseOK, theSaved.Save(theFile));
  const uint32_t theLength = theFile.GetLength();
  // Nothing, four bytes, one byte short and the complete block. The last is whole and is refused
  // for its package name, which climbs out of the campaigns folder.
  for (uint32_t theCut : {0u, 4u, theLength - 1, theLength}) {
    FSMemoryFile theCopy(theFile.GetData(), theCut);
    KDCampaignFormManager theRestored;
    // Set beforehand to show that a failed Restore changes nothing, even when the description
    // could already be read from the block.
    theRestored.mDescription = "kept";
    EXPECT_NE(keseOK, theRestored.Restore(theCopy)) << theCut;
    EXPECT_EQ(UWideString("kept"), theRestored.mDescription) << theCut;
    EXPECT_TRUE(theRestored.mPackageName.IsEmpty()) << theCut;
  }
}
