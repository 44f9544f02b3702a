// The behaviour-script grammar, includes and vocabulary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSPath.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitScriptVocabulary.h"

namespace {
/// One trigger as text: "Condition|Condition>true/false" with a for allof.
std::string Describe(const KDUnitTrigger& inTrigger) {
  // An anyof list and a single condition print alike; only allof is marked, as in
  // "all:5018>5000/0". A 0 beside the slash stands for an outcome that is not set.
  std::string theText = inTrigger.mAllOf != 0 ? "all:" : "";
  for (size_t i = 0; i < inTrigger.mConditions.size(); ++i) {
    theText += (i > 0 ? "|" : "") + std::to_string(inTrigger.mConditions[i].mConditionID);
  }
  return theText + ">" + std::to_string(inTrigger.mTrueActionID) + "/" + std::to_string(inTrigger.mFalseActionID);
}

std::vector<std::string> Triggers(const KDUnitActionTable& inTable, int32_t inAction) {
  std::vector<std::string> theList;
  const auto theFound = inTable.find(inAction);
  if (theFound == inTable.end()) return {"<none>"};
  for (const auto& theTrigger : theFound->second->mTriggers) theList.push_back(Describe(*theTrigger));
  return theList;
}

// The cases pin down how a later trigger meets an earlier one of the same action. A single
// condition is matched by its id and replaced in place: 5018>5000/0 becomes 5018>0/5000 and stays
// ahead of 5004. Lists are not matched, so repeating an anyof list adds a second copy.
struct GrammarCase {
  const char* mName;
  const char* mText;
  int32_t mAction;
  // The order counts, since the test compares whole vectors.
  std::vector<std::string> mTriggers;
};

// Ids: AlwaysTrue 5018, EnemyUnitSpotted 5004, TakingLightDamage 5000,
// TakingHeavyDamage 5001; actions Idle 5000, AttackEnemyUnit 2001,
// RunFromAttacker 2019.
const GrammarCase kGrammar[] = {
    {"SingleAndList", "Idle { EnemyUnitSpotted true(AttackEnemyUnit) anyof(TakingLightDamage,TakingHeavyDamage) true(RunFromAttacker) }",
     5000, {"5004>2001/0", "5000|5001>2019/0"}},
    {"TrueThenFalseOverwritesInPlace",
     "Idle { AlwaysTrue true(Idle) EnemyUnitSpotted true(Idle) } Idle { AlwaysTrue false(Idle) }", 5000,
     {"5018>0/5000", "5004>5000/0"}},
    {"RemoveDropsTheTrigger", "Idle { AlwaysTrue true(Idle) EnemyUnitSpotted true(Idle) } Idle { AlwaysTrue remove() }",
     5000, {"5004>5000/0"}},
    {"NoOutcomeRemovesToo", "Idle { AlwaysTrue true(Idle) } Idle { AlwaysTrue }", 5000, {}},
    {"AnyOfOneIsASingleCondition", "Idle { AlwaysTrue true(Idle) } Idle { anyof(AlwaysTrue) false(Idle) }", 5000,
     {"5018>0/5000"}},
    {"ListsAreAlwaysAppended",
     "Idle { anyof(AlwaysTrue,EnemyUnitSpotted) true(Idle) allof(AlwaysTrue) true(Idle) } "
     "Idle { anyof(AlwaysTrue,EnemyUnitSpotted) true(Idle) }",
     5000, {"5018|5004>5000/0", "all:5018>5000/0", "5018|5004>5000/0"}},
    {"RepeatedOutcomeOverwrites", "Idle { AlwaysTrue true(Idle) true(AttackEnemyUnit) false(Idle) }", 5000,
     {"5018>2001/5000"}},
    {"CommentsAndWhitespace", "/ a comment\nIdle\n{\n\tAlwaysTrue   true(Idle) / trailing\n  }\n", 5000, {"5018>5000/0"}},
    {"CommentSwallowsItsLineFeed", "Idle {\nAlwaysTrue true(Idle)/ note\nEnemyUnitSpotted true(Idle)\n}", 5000,
     {"5018>5000/0"}},
    // "}", "Idle" and "{" become conditions of id 0; the second removes the first.
    {"EmptyBlockReadsOnAsConditions", "AttackEnemyUnit { } Idle { AlwaysTrue true(Idle) }", 2001,
     {"0>0/0", "5018>5000/0"}},
    {"ListGluedToOutcomeLosesIt", "Idle { anyof(AlwaysTrue,EnemyUnitSpotted)true(Idle) }", 5000, {"5018|5004>0/0"}},
    {"WhitespaceInsideAListEndsTheFile", "Idle { AlwaysTrue true(Idle) anyof(AlwaysTrue, EnemyUnitSpotted) true(Idle) }",
     5000, {"5018>5000/0"}},
    {"UnknownNamesGiveZero", "Idle { NoSuchCondition true(NoSuchAction) }", 5000, {"0>0/0"}},
    {"EndInsideABlockDropsTheTrigger", "Idle { AlwaysTrue true(Idle) EnemyUnitSpotted true(Idle)", 5000, {"5018>5000/0"}},
};

class KDUnitScriptGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(KDUnitScriptGrammar, ParsesIntoTriggers) {
  KDUnitActionTable theTable;
  // The parser's result is left unchecked because several texts are malformed on purpose; what
  // matters here is which triggers survive.
  KDParseUnitScriptText(GetParam().mText, theTable);
  KDFinishUnitActionTable(theTable);
  EXPECT_EQ(Triggers(theTable, GetParam().mAction), GetParam().mTriggers);
  // Every outcome points at an action of the same table.
  for (const auto& [theID, theAction] : theTable) {
    for (const auto& theTrigger : theAction->mTriggers) {
      if (theTrigger->mTrueActionID != 0) {
        // The at() call throws if the id has no entry, so this also proves that an action named
        // just as an outcome, such as 2001 in SingleAndList, was added to the table.
        EXPECT_EQ(theTrigger->mTrueAction, theTable.at(theTrigger->mTrueActionID).get());
      }
      if (theTrigger->mFalseActionID != 0) {
        EXPECT_EQ(theTrigger->mFalseAction, theTable.at(theTrigger->mFalseActionID).get());
      }
    }
  }
  // Idle must exist even if no Idle block was opened, as in EmptyBlockReadsOnAsConditions, where
  // the word is read as a condition.
  EXPECT_EQ(theTable.count(kkdUnitActionIdle), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDUnitScriptGrammar, ::testing::ValuesIn(kGrammar),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

/// Script files in a temporary "Unit AI Scripts" folder.
class KDUnitScriptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so different tests of this fixture do not see
    // each other's scripts.
    mRoot = std::filesystem::temp_directory_path() /
            ("kd_unit_scripts_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(mRoot / "Unit AI Scripts");
    ASSERT_EQ(mPath.AddDirectory(mRoot.string()), keseOK);
    // The script code is handed the address of a fixture member, so TearDown has to take it back
    // before the fixture is destroyed.
    KDSetUnitDataPath(&mPath);
  }
  void TearDown() override {
    KDReleaseUnitScripts();
    KDSetUnitDataPath(nullptr);
    std::filesystem::remove_all(mRoot);
  }
  void Write(const std::string& inName, const std::string& inText) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a parser opens the file. Writing a name again replaces its old text.
    std::ofstream(mRoot / "Unit AI Scripts" / (inName + ".tai")) << inText;
  }

  std::filesystem::path mRoot;
  FSPath mPath;
};

// Included triggers land in the same table, ahead of the includer's own blocks. Base supplies 5018
// and 5004, then the remove() in Top finds 5018 already there and drops it, leaving 5004>2001/0.
TEST_F(KDUnitScriptFiles, IncludedTriggersAreOverriddenByTheIncluder) {
  Write("Base", "Idle { AlwaysTrue true(Idle) EnemyUnitSpotted true(AttackEnemyUnit) }");
  Write("Top", "#include(\"Base.tai\")\nIdle { AlwaysTrue remove() }");
  KDUnitActionTable* theTable = KDLoadUnitScript("Top", nullptr);
  ASSERT_NE(theTable, nullptr);
  EXPECT_EQ(Triggers(*theTable, 5000), std::vector<std::string>{"5004>2001/0"});
  EXPECT_EQ(theTable->count(2001), 1u);  // made empty for the outcome
}

// A refused include makes the result false but does not stop the parse. A reads B first; B's
// include of "a.tai" is recognised as A despite its case and skipped, B adds 5004, and A then adds
// 5018, which explains the order expected below.
TEST_F(KDUnitScriptFiles, IncludeCyclesAreRefused) {
  Write("Self", "#include(\"Self.tai\") Idle { AlwaysTrue true(Idle) }");
  Write("A", "#include(\"B.tai\") Idle { AlwaysTrue true(Idle) }");
  Write("B", "#include(\"a.tai\") Idle { EnemyUnitSpotted true(Idle) }");
  KDUnitActionTable theSelf;
  EXPECT_FALSE(KDParseUnitScriptFile("Self", theSelf));
  EXPECT_EQ(Triggers(theSelf, 5000), std::vector<std::string>{"5018>5000/0"});
  KDUnitActionTable theChain;
  EXPECT_FALSE(KDParseUnitScriptFile("A", theChain));
  EXPECT_EQ(Triggers(theChain, 5000), (std::vector<std::string>{"5004>5000/0", "5018>5000/0"}));
}

/// Parses inName with the debug log in a file and returns the log's lines.
std::vector<std::string> ParseLogged(const std::filesystem::path& inRoot, const std::string& inName, bool& outResult) {
  const std::filesystem::path theLog = inRoot / "log.txt";
  ESSetDebugLogFile(theLog.string());
  // A local table filled by KDParseUnitScriptFile makes each call parse afresh; KDLoadUnitScript
  // would return the shared table for a name it has already loaded.
  KDUnitActionTable theTable;
  outResult = KDParseUnitScriptFile(inName, theTable);
  ESSetDebugLogFile("");
  std::vector<std::string> theLines;
  // If no log file was written, the stream fails to open and the list stays empty, which is what a
  // parse without complaints should give.
  std::ifstream theStream(theLog);
  for (std::string theLine; std::getline(theStream, theLine);) theLines.push_back(theLine);
  return theLines;
}

// Counts lines, not occurrences: a line holding the text twice counts once.
size_t CountContaining(const std::vector<std::string>& inLines, const std::string& inText) {
  return static_cast<size_t>(std::count_if(inLines.begin(), inLines.end(),
                                           [&](const std::string& inLine) { return inLine.find(inText) != std::string::npos; }));
}

TEST_F(KDUnitScriptFiles, EverySpellingOfAnIncludedFileIsOneFile) {
  // Ten names of one file: told apart, they would nest factorially. ("/"
  // starts a comment in a script, so only "\" separates here.)
  std::string theText;
  // The backslashes are doubled for C++, so ".\\\\Common" reaches the script with two separators
  // in a row. Together the spellings vary case, leading separators, repeated separators and "."
  // steps.
  for (const char* theSpelling : {"Common", ".\\Common", ".\\.\\Common", "COMMON", "common", ".\\\\Common",
                                  "CoMmOn", ".\\.\\.\\Common", "\\Common", ".\\COMMON"})
    theText += "#include(\"" + std::string(theSpelling) + ".tai\") ";
  // Common includes itself under all ten names. Were each name taken for a file of its own, the
  // nested reads would grow with 10! = 3,628,800 orderings.
  Write("Common", theText + "Idle { AlwaysTrue true(Idle) }");
  bool theResult = true;
  const std::vector<std::string> theLines = ParseLogged(mRoot, "Common", theResult);
  EXPECT_FALSE(theResult);
  // One complaint for the one fault, however often it is repeated.
  EXPECT_EQ(CountContaining(theLines, "includes itself"), 1u);
  // A single line in total also shows that neither the depth limit nor the file count limit was
  // reached.
  EXPECT_EQ(theLines.size(), 1u);
}

// The two limits are tested apart. The long chain reads each file once but goes too deep; the tree
// is just 12 levels deep, yet its last file would be read 4^8 * 3 * 2 * 1 = 393,216 times.
TEST_F(KDUnitScriptFiles, IncludeChainsAndTreesAreBounded) {
  struct Case {
    const char* mWhat;
    int mFiles;       ///< files L0 .. L(n-1), each including the next
    int mRepeats;     ///< how often each includes the next
    bool mWhole;      ///< read without a cut
    const char* mComplaint;
  };
  const Case kCases[] = {
      {"a short chain", 10, 1, true, nullptr},
      {"a chain of thousands", 3000, 1, false, "nest deeper"},
      {"a tree of repeated includes", 12, 4, false, "files included"},
  };
  for (const Case& theCase : kCases) {
    SCOPED_TRACE(theCase.mWhat);
    for (int i = 0; i < theCase.mFiles; ++i) {
      std::string theText;
      // File i gets the smaller of mRepeats and the number of files after it. In the tree, L0 to
      // L7 include the next file four times, L8 three times, L9 twice, L10 once and L11 not at
      // all, so no include names a file beyond the last.
      for (int r = 0; r + 1 < theCase.mFiles - i && r < theCase.mRepeats; ++r)
        theText += "#include(\"L" + std::to_string(i + 1) + ".tai\") ";
      // Each case rewrites the files from L0 up. Files left by a longer earlier case do no harm,
      // because the last file of the current case includes nothing.
      Write("L" + std::to_string(i), theText + "Idle { AlwaysTrue true(Idle) }");
    }
    bool theResult = false;
    const std::vector<std::string> theLines = ParseLogged(mRoot, "L0", theResult);
    EXPECT_EQ(theResult, theCase.mWhole);
    if (theCase.mComplaint != nullptr) {
      // The limit is reported once, even though the tree has many more includes left when it is
      // reached.
      EXPECT_EQ(CountContaining(theLines, theCase.mComplaint), 1u);
    } else {
      EXPECT_TRUE(theLines.empty());
    }
    // Removed so that the next case does not count this one's complaints.
    std::filesystem::remove(mRoot / "log.txt");
  }
}

// A bad include costs the result but not the blocks after it. In Short the quoted name is missing
// altogether, and the Idle block that follows is still read in full.
TEST_F(KDUnitScriptFiles, MalformedIncludesAreSkipped) {
  Write("Short", "#include( Idle { AlwaysTrue true(Idle) }");
  Write("Open", "#include(\"x\") #include(\"..\\\\Other.tai\") Idle { AlwaysTrue true(Idle) }");
  for (const char* theName : {"Short", "Open"}) {
    KDUnitActionTable theTable;
    EXPECT_FALSE(KDParseUnitScriptFile(theName, theTable)) << theName;
    EXPECT_EQ(Triggers(theTable, 5000), std::vector<std::string>{"5018>5000/0"}) << theName;
  }
}

TEST_F(KDUnitScriptFiles, MissingScriptStillHasAnEmptyIdle) {
  KDUnitActionTable* theTable = KDLoadUnitScript("Nowhere", nullptr);
  ASSERT_EQ(theTable->size(), 1u);
  EXPECT_TRUE(theTable->at(5000)->mTriggers.empty());
  EXPECT_EQ(KDLoadUnitScript("Nowhere", nullptr), theTable);  // parsed once, shared
  // Each load adds its class argument to the entry, even a null one or a repeat, so two calls
  // leave two elements.
  EXPECT_EQ(gUnitScripts.at("Nowhere").mClasses.size(), 2u);
}

TEST(KDUnitScriptVocabulary, EveryActionRoundTrips) {
  uint32_t theCount = 0;
  const KDUnitScriptWord* theWords = KDGetUnitActionWords(theCount);
  ASSERT_EQ(theCount, 181u);
  std::set<int32_t> theIDs;
  for (uint32_t i = 0; i < theCount; ++i) {
    EXPECT_EQ(KDGetUnitActionID(theWords[i].mName), theWords[i].mID) << theWords[i].mName;
    EXPECT_EQ(KDGetUnitActionName(theWords[i].mID), theWords[i].mName);
    theIDs.insert(theWords[i].mID);
  }
  // As many ids as words means that no two actions share an id, which the way back from id to name
  // depends on.
  EXPECT_EQ(theIDs.size(), 181u);
  EXPECT_EQ(KDGetUnitActionID("GarrisonUpgrade"), 12007);
  EXPECT_EQ(KDGetUnitActionID("NoSuchAction"), 0);
  EXPECT_EQ(KDGetUnitActionName(4711), "");
}

TEST(KDUnitScriptVocabulary, EveryConditionFindsItsID) {
  uint32_t theCount = 0;
  const KDUnitScriptWord* theWords = KDGetUnitConditionWords(theCount);
  ASSERT_EQ(theCount, 275u);
  std::set<int32_t> theIDs;
  for (uint32_t i = 0; i < theCount; ++i) {
    EXPECT_EQ(KDGetUnitConditionID(theWords[i].mName), theWords[i].mID) << theWords[i].mName;
    theIDs.insert(theWords[i].mID);
  }
  // One id fewer than words: GarrisonUpgrade and LoadableUnitLoaded are both 12007. An id
  // therefore does not always lead back to one condition name, and the loop tests just the
  // direction from name to id.
  EXPECT_EQ(theIDs.size(), 274u);
  EXPECT_EQ(KDGetUnitConditionID("GarrisonUpgrade"), 12007);
  EXPECT_EQ(KDGetUnitConditionID("LoadableUnitLoaded"), 12007);
  EXPECT_EQ(KDGetUnitConditionID("Invalid"), 0);
  // Conditions and actions are numbered independently: 5000 is TakingLightDamage here and Idle
  // among the actions.
  EXPECT_EQ(KDGetUnitConditionID("TakingLightDamage"), 5000);
}

TEST(KDUnitScriptSample, EveryNameInTheSampleScriptsIsKnown) {
  const std::filesystem::path theFolder = std::filesystem::path(ORVANE_SOURCE_DIR) / "data" / "Unit AI Scripts";
  uint32_t theFiles = 0;
  for (const auto& theEntry : std::filesystem::directory_iterator(theFolder)) {
    std::ifstream theStream(theEntry.path());
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string theText((std::istreambuf_iterator<char>(theStream)), std::istreambuf_iterator<char>());
    KDUnitActionTable theTable;
    KDParseUnitScriptText(theText, theTable);
    // Unknown names become id 0 instead of stopping the parse, so a misspelt name in a script
    // shows up only by looking for that id.
    EXPECT_EQ(theTable.count(0), 0u) << theEntry.path() << " names an unknown action";
    for (const auto& [theID, theAction] : theTable) {
      for (const auto& theTrigger : theAction->mTriggers) {
        for (const auto& theCondition : theTrigger->mConditions) EXPECT_NE(theCondition.mConditionID, 0) << theEntry.path();
      }
    }
    ++theFiles;
  }
  // Guards against passing on an empty folder, where the loop would check nothing.
  EXPECT_GE(theFiles, 4u);
}
}  // namespace
