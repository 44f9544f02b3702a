// The text form of the technology, event and effect tables compiled through
// their writers and read back by the game's readers; the sample data set;
// the technology effect index.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/tech_tree/KDTechEffectIndex.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTableText.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
namespace fs = std::filesystem;

/// inEpochs epochs, each followed by the [technology] sections given for it.
std::string TreeText(const std::map<int32_t, std::string>& inTechsByEpoch, int32_t inEpochs = kkdttEpochCount) {
  std::string theText = "table = DBTechTree\n";
  for (int32_t e = 0; e < inEpochs; ++e) {
    theText += "[epoch]\nID = " + std::to_string(e) + "\nEpochIndex = " + std::to_string(e) + "\n";
    if (const auto theIt = inTechsByEpoch.find(e); theIt != inTechsByEpoch.end()) theText += theIt->second;
  }
  return theText;
}
std::string TreeText(const std::string& inEpochZeroTechs) { return TreeText({{0, inEpochZeroTechs}}); }

ESResult Compile(const std::string& inText, FSMemoryFile& outFile, std::string& outError) {
  const ESResult theResult = KDCompileTechTableText(inText, outFile, outError);
  outFile.Rewind();
  return theResult;
}

ESResult LoadEvents(const std::string& inEvents, const std::string& inEffects) {
  FSMemoryFile theEvents, theEffects;
  std::string theError;
  EXPECT_EQ(Compile(inEvents, theEvents, theError), keseOK) << theError;
  EXPECT_EQ(Compile(inEffects, theEffects, theError), keseOK) << theError;
  return KDLoadEventTables(theEvents, theEffects);
}

class KDTechTableFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    gTechTree.ReleaseTemplateNodes();
    KDReleaseEventTables();
    gTechEffectIndex.clear();
    for (KDUnitClass* theClass : mClasses) {
      KDReleaseUnitClass(theClass->mClassID);
      theClass->Dereference();
    }
  }
  void RegisterClass(int32_t inClassID) {
    KDUnitClass* theClass = KDMakeTestUnitClass(inClassID);
    ASSERT_NE(theClass, nullptr);
    ASSERT_TRUE(KDRegisterUnitClass(theClass));
    mClasses.push_back(theClass);
  }
  static void LoadTree(const std::string& inText) {
    FSMemoryFile theTree;
    std::string theError;
    ASSERT_EQ(Compile(inText, theTree, theError), keseOK) << theError;
    ASSERT_EQ(gTechTree.LoadFromDatabase(theTree), keseOK);
  }
  std::vector<KDUnitClass*> mClasses;
};

TEST_F(KDTechTableFixture, TreeTextReadsBackThroughTheTreeReader) {
  const std::string theTechs =
      "[technology]\nID = 1001\nCosts = 100 20 30 0 40\nResearchTime = 15\nLocationFactors = 2.5\n"
      "Locations = 10 12\nDependents = 1002\nEveryCivilization = 1\nFlags2To5 = 0 1\n"
      "[technology]\nID = 1002\nPrerequisites = 1001\nKind = 3\nResearchEvents = 7\nUnitClass = 10\n";
  FSMemoryFile theFile;
  std::string theError;
  ASSERT_EQ(Compile(TreeText(theTechs), theFile, theError), keseOK) << theError;
  ASSERT_EQ(gTechTree.LoadFromDatabase(theFile), keseOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  const KDTechTreeNode* theFirst = gTechTree.GetDatabaseRecord(1001);
  const KDTechTreeNode* theSecond = gTechTree.GetDatabaseRecord(1002);
  ASSERT_NE(theFirst, nullptr);
  ASSERT_NE(theSecond, nullptr);
  const KDTechTreeNodeData& a = *theFirst->mData;
  EXPECT_EQ(a.mCosts[3], 100);  // wood
  EXPECT_EQ(a.mCosts[4], 20);   // stone
  EXPECT_EQ(a.mCosts[5], 30);   // gold
  EXPECT_EQ(a.mCosts[2], 40);   // food
  EXPECT_EQ(a.mResearchTime, 15);
  EXPECT_EQ(a.mLocations, (std::vector<int32_t>{10, 12}));
  EXPECT_EQ(a.mDependents, (std::vector<int32_t>{1002}));
  // The second location costs its factor times the costs.
  EXPECT_EQ(a.mLocationCosts.at(12).mCosts[3], 250);
  EXPECT_EQ(theFirst->mIsDisabled, 1);
  EXPECT_TRUE(a.mCivilizations.test(kkdttEveryCivilizationBit));
  EXPECT_EQ(theSecond->mData->mPrerequisites[0], 1001);
  EXPECT_EQ(theSecond->mData->mKind, 3);
  EXPECT_EQ(theSecond->mData->mResearchEventList, 7);
  EXPECT_EQ(theSecond->mData->mUnitClass, 10);
}

TEST(KDTechTableText, EventsAndEffectsReadBackWithDefaultsAndGaps) {
  ASSERT_EQ(LoadEvents("table = DBEvents\n[event]\nIndex = 3\nName = \"three\"\nValue = 9\nEffects = 5 1\n"
                       "[event]\nEffects = 2\n",
                       "table = DBEffects\n[effect]\nIndex = 1\nType = 2\nAttribute = 4\nScaleValue = 1.5\n"
                       "UnitClass = 12\n[effect]\nType = 11\nSound = 0\nRunWhileLoading = 1\n[effect]\nIndex = 5\nType = 13\n"),
            keseOK);
  for (int32_t theEmpty : {0, 1, 2, 5}) EXPECT_EQ(gTechnologyEvents[static_cast<size_t>(theEmpty)].mEffectCount, 0u);
  const KDEvent& theThree = gTechnologyEvents[3];
  ASSERT_EQ(theThree.mEffectCount, 2u);
  EXPECT_EQ(theThree.mEffectIDs[0], 5);
  EXPECT_EQ(theThree.mEffectIDs[1], 1);
  EXPECT_EQ(theThree.mValue, 9);
  ASSERT_EQ(gTechnologyEvents[4].mEffectCount, 1u);
  EXPECT_EQ(gEventEffects[1].mType, 2);
  EXPECT_EQ(gEventEffects[1].mAttribute, 4);
  EXPECT_FLOAT_EQ(gEventEffects[1].mScaleValue, 1.5f);
  EXPECT_EQ(gEventEffects[1].mUnitClassID, 12);
  EXPECT_EQ(gEventEffects[1].mTechnologyID, -1);  // left out: the reader's default
  EXPECT_EQ(gEventEffects[2].mType, 11);
  EXPECT_EQ(gEventEffects[2].mRunWhileLoading, 1);
  // Gaps before an index hold the defaults.
  EXPECT_EQ(gEventEffects[0].mType, -1);
  EXPECT_EQ(gEventEffects[3].mAttribute, 58);
  EXPECT_EQ(gEventEffects[5].mType, 13);
  KDReleaseEventTables();
}

struct TextFault {
  const char* mName;
  std::string mText;
  const char* mError;  ///< the start of the error text
};

class KDTechTableTextFaults : public ::testing::TestWithParam<TextFault> {};

TEST_P(KDTechTableTextFaults, AreRefusedWithTheirLine) {
  FSMemoryFile theFile;
  std::string theError;
  EXPECT_EQ(KDCompileTechTableText(GetParam().mText, theFile, theError), keseCorruptData);
  EXPECT_EQ(theError.rfind(GetParam().mError, 0), 0u) << theError;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDTechTableTextFaults,
    ::testing::Values(
        TextFault{"UnknownTable", "table = DBUnits\n", "line 1:"},
        TextFault{"UnknownField", TreeText("[technology]\nColour = 1\n"), "line 6: no field"},
        TextFault{"ByteOutOfRange", TreeText("[technology]\nEveryCivilization = 256\n"), "line 6:"},
        TextFault{"TooManyValues", TreeText("[technology]\nPrerequisites = 1 2 3 4 5\n"), "line 6:"},
        TextFault{"TechnologyFirst", "table = DBTechTree\n[technology]\n", "line 2:"},
        TextFault{"ThirteenEpochs", TreeText({}, 13), "the table holds 13 epochs"},
        // The tree finds a technology in the epoch its id names.
        TextFault{"IdOfALaterEpoch", TreeText("[technology]\nID = 1001\n[technology]\nID = 2461\n"),
                  "technology 2461 is listed under epoch 0, whose technologies are numbered 1000 to 1999"},
        TextFault{"IdOfNoEpoch", TreeText({{3, "[technology]\nID = 500\n"}}), "technology 500 is listed under epoch 3"},
        TextFault{"EffectSectionInEvents", "table = DBEvents\n[effect]\n", "line 2:"},
        TextFault{"IndexGoesBack", "table = DBEvents\n[event]\nIndex = 4\n[event]\nIndex = 2\n", "line 5:"},
        TextFault{"IndexPastTheTable", "table = DBEffects\n[effect]\nIndex = 2000\n", "line 3:"},
        TextFault{"EffectOutOfRange", "table = DBEvents\n[event]\nEffects = 1 2000\n", "line 3:"},
        TextFault{"NameTooLong", "table = DBEvents\n[event]\nName = \"" + std::string(100, 'x') + "\"\n", "line 3:"}),
    [](const ::testing::TestParamInfo<TextFault>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDTechTableFixture, ATechnologyUnderAnotherEpochIsLeftOutAndTheTableReportedCorrupt) {
  FSMemoryFile theFile;
  for (int32_t e = 0; e < kkdttEpochCount; ++e) {
    std::vector<KDTestTech> theTechs;
    if (e == 0) theTechs = {KDTestTech{.mID = 1001, .mKind = 12}, KDTestTech{.mID = 2461, .mKind = 12}};
    if (e == 2) theTechs = {KDTestTech{.mID = 3001}};
    theFile.Write(static_cast<int32_t>(theTechs.size()));
    KDTestTech theEpoch;
    theEpoch.mID = e;
    KDWriteTestEntry(theFile, theEpoch, e);
    for (const KDTestTech& theTech : theTechs) KDWriteTestEntry(theFile, theTech, e);
  }
  theFile.Rewind();
  EXPECT_EQ(gTechTree.LoadFromDatabase(theFile), keseCorruptData);
  EXPECT_EQ(theFile.GetRemaining(), 0u) << "the entries after it are still read";
  EXPECT_EQ(gTechTree.GetDatabaseRecord(2461), nullptr);
  EXPECT_NE(gTechTree.GetDatabaseRecord(1001), nullptr);
  EXPECT_NE(gTechTree.GetDatabaseRecord(3001), nullptr);
  std::vector<int32_t> theIDs;
  gTechTree.CollectTechIDs(theIDs);
  EXPECT_EQ(theIDs.size(), 2u);
  for (const int32_t theID : theIDs) EXPECT_NE(gTechTree.GetDatabaseRecord(theID), nullptr) << theID;
  // A civilization's tree entering a later epoch walks every listed
  // technology by id.
  KDTechTree theTree;
  theTree.CopyFrom(gTechTree);
  theTree.mCivilization = 1;
  theTree.SetEpochRange(1, kkdttLastEpoch);
  EXPECT_EQ(theTree.mStartEpoch, 1);
}

TEST_F(KDTechTableFixture, SampleDataReadsWhole) {
  const fs::path theSource = fs::path(ORVANE_SOURCE_DIR) / "data" / "db";
  auto theText = [&](const char* inName) {
    std::ifstream theStream(theSource / inName);
    std::stringstream theBuffer;
    theBuffer << theStream.rdbuf();
    return theBuffer.str();
  };
  FSMemoryFile theTree;
  std::string theError;
  ASSERT_EQ(Compile(theText("dbtechtree.txt"), theTree, theError), keseOK) << theError;
  ASSERT_EQ(gTechTree.LoadFromDatabase(theTree), keseOK);
  EXPECT_EQ(theTree.GetRemaining(), 0u);
  for (int32_t e = 0; e < kkdttEpochCount; ++e) {
    std::vector<int32_t> theIDs;
    gTechTree.CollectEpochTechIDs(e, theIDs);
    // Three researched technologies an epoch; epoch 0 also has the
    // storehouse's, which citizens build, the town centre's, which lists
    // itself, the healer's, trained at the town centre, and the stone
    // wall's and gate's, which citizens build, the town bell, rung at the
    // town centre, the fighter, built at the airfield, the airfield's own,
    // researched nowhere and obsolete from the start, the trooper,
    // trained at the town centre, the gunboat, trained at the dock, the
    // prophet's two powers, the fire prophet's, the banner hero's, the
    // commissar's and the commando's, the five of the area casters, the
    // inquisitor's two, the seer's five, the thaumaturge's three, drill,
    // studied at the town centre, and the
    // citizen, trained there, and the blockhouse's fortification, studied
    // at the blockhouse; epoch 2 the dock's and the transport ship's.
    // Every epoch but the last adds the advance to the next, studied at
    // the town centre.
    const size_t theAdvance = e < kkdttEpochCount - 1 ? 1u : 0u;
    EXPECT_EQ(theIDs.size(), (e == 0 ? 37u : e == 2 ? 5u : 3u) + theAdvance) << "epoch " << e;
  }
  EXPECT_EQ(LoadEvents(theText("dbevents.txt"), theText("dbeffects.txt")), keseOK);
  // Every research event the tree names exists and lists effects.
  for (int32_t e = 0; e < kkdttEpochCount; ++e) {
    std::vector<int32_t> theIDs;
    gTechTree.CollectEpochTechIDs(e, theIDs);
    for (int32_t theID : theIDs) {
      const int32_t theEvent = gTechTree.GetDatabaseRecord(theID)->mData->mResearchEventList;
      if (theEvent == 0) continue;  // a building's technology names none
      EXPECT_GT(gTechnologyEvents.at(static_cast<size_t>(theEvent)).mEffectCount, 0u) << theID;
    }
  }
  // Every help text a technology names is in the database string table
  // (its buttons' help lines read it there).
  std::set<int32_t> theStrings;
  std::ifstream theTable(fs::path(ORVANE_SOURCE_DIR) / "data" / "strings" / "Language2.txt");
  for (std::string theLine; std::getline(theTable, theLine);) {
    if (!theLine.empty() && std::isdigit(static_cast<unsigned char>(theLine[0]))) theStrings.insert(std::stoi(theLine));
  }
  ASSERT_FALSE(theStrings.empty());
  size_t theHelpTexts = 0;
  for (int32_t e = 0; e < kkdttEpochCount; ++e) {
    std::vector<int32_t> theIDs;
    gTechTree.CollectEpochTechIDs(e, theIDs);
    for (int32_t theID : theIDs) {
      const KDTechTreeNodeData& theData = *gTechTree.GetDatabaseRecord(theID)->mData;
      for (int32_t theHelp : {theData.mHelpStringID, theData.mAdvancedHelpStringID}) {
        if (theHelp < 1) continue;
        ++theHelpTexts;
        EXPECT_EQ(theStrings.count(theHelp), 1u) << "technology " << theID << " names help " << theHelp;
      }
    }
  }
  EXPECT_GT(theHelpTexts, 0u);
}

// ------------------------------------------------------------ effect index
TEST_F(KDTechTableFixture, EffectIndexListsTechnologiesInResearchOrder) {
  RegisterClass(40);
  RegisterClass(41);
  // A (1001, epoch 0), B (3001, epoch 2) and C (7001, epoch 6) each change
  // class 40 by effect type 16; 3001 also grants 5001, whose class is 41.
  LoadTree(TreeText({{0, "[technology]\nID = 1001\nResearchEvents = 1\n"},
                     {2, "[technology]\nID = 3001\nResearchEvents = 2\n"},
                     {4, "[technology]\nID = 5001\nUnitClass = 41\n"},
                     {6, "[technology]\nID = 7001\nResearchEvents = 1\n"}}));
  ASSERT_EQ(LoadEvents("table = DBEvents\n[event]\nIndex = 1\nEffects = 1 3\n[event]\nEffects = 1 2\n",
                       "table = DBEffects\n[effect]\nIndex = 1\nType = 16\nUnitClass = 40\n"
                       "[effect]\nType = 9\nTechnology = 5001\nUnitClass = 40\n"
                       "[effect]\nType = 16\nUnitClass = 999\n"),
            keseOK);
  KDTechTree::BuildTechEffectIndex();
  std::vector<int32_t>* theList = gTechEffectIndex[40].GetList(16);
  ASSERT_NE(theList, nullptr);
  EXPECT_EQ(*theList, (std::vector<int32_t>{1001, 3001, 7001}));
  EXPECT_EQ(gTechEffectIndex[41].mType9Technology, 3001);
  EXPECT_EQ(gTechEffectIndex[40].mType9Technology, kkdttNoTechnology);
  // Class 999 does not exist: its effect adds nothing.
  EXPECT_EQ(gTechEffectIndex.count(999), 0u);

  struct Query {
    int32_t mStartEpoch, mTechnology;
    bool mCurrent;
  };
  for (const Query& q : {Query{5, 1001, false}, Query{5, 3001, true}, Query{7, 3001, false}, Query{7, 7001, true},
                         Query{0, 1001, true}, Query{14, 1001, false}}) {
    gTechTree.mStartEpoch = q.mStartEpoch;
    EXPECT_EQ(KDTechTree::IsEffectCurrentAtStart(gTechTree, q.mTechnology, 40, 16), q.mCurrent)
        << q.mTechnology << " from epoch " << q.mStartEpoch;
  }
  // A disabled later technology does not override.
  gTechTree.mStartEpoch = 7;
  gTechTree.GetDatabaseRecord(3001)->mIsDisabled = 1;
  gTechTree.GetDatabaseRecord(7001)->mIsDisabled = 1;
  EXPECT_TRUE(KDTechTree::IsEffectCurrentAtStart(gTechTree, 1001, 40, 16));
  // A class without an entry answers true and gains an empty one.
  EXPECT_TRUE(KDTechTree::IsEffectCurrentAtStart(gTechTree, 1001, 77, 16));
  EXPECT_EQ(gTechEffectIndex.count(77), 1u);
}

TEST_F(KDTechTableFixture, ModelChangeYieldsToALaterTechnologyBeforeTheStartEpoch) {
  RegisterClass(40);
  LoadTree(TreeText({{0, "[technology]\nID = 1001\nResearchEvents = 1\n"},
                     {2, "[technology]\nID = 3001\nResearchEvents = 1\n"}}));
  ASSERT_EQ(LoadEvents("table = DBEvents\n[event]\nIndex = 1\nEffects = 1\n",
                       "table = DBEffects\n[effect]\nIndex = 1\nType = 6\nUnitClass = 40\nParameter = 1\n"),
            keseOK);
  FSMemoryFile theGraphics = KDTestMemoryFile(KDTestCompile("table = DBGraphics\n[record]\nPresent = 1\n[record]\nPresent = 1\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttGraphics, theGraphics), keseOK);
  ASSERT_NE(KDFindGraphicObject(1), nullptr);
  KDTechTree::BuildTechEffectIndex();
  KDPlayer thePlayer(UWideString("p"), 1);
  thePlayer.mOwnedClassUpgrades.push_back(std::make_unique<KDUnitClassUpgrade>(*mClasses[0]));
  KDUnitClassUpgrade& theUpgrade = *thePlayer.mOwnedClassUpgrades.back();
  thePlayer.mUnitClassUpgrades[40] = &theUpgrade;
  ASSERT_NE(thePlayer.mTechTree, nullptr);
  // From epoch 5 both technologies come before the start: 3001's model is
  // the one in force, so 1001's change does nothing.
  thePlayer.mTechTree->mStartEpoch = 5;
  EXPECT_EQ(KDExecuteEventEffect(1, 1, 1001, &thePlayer, nullptr, nullptr, false), kkdeNotRun);
  EXPECT_EQ(theUpgrade.mGraphicObject, nullptr);
  EXPECT_EQ(KDExecuteEventEffect(1, 1, 3001, &thePlayer, nullptr, nullptr, false), kkdeDone);
  EXPECT_EQ(theUpgrade.mGraphicObject, KDFindGraphicObject(1));
  // From epoch 1 the later technology is still to come: 1001 changes it.
  theUpgrade.mGraphicObject = nullptr;
  thePlayer.mTechTree->mStartEpoch = 1;
  EXPECT_EQ(KDExecuteEventEffect(1, 1, 1001, &thePlayer, nullptr, nullptr, false), kkdeDone);
  EXPECT_EQ(theUpgrade.mGraphicObject, KDFindGraphicObject(1));
  thePlayer.mOwnedClassUpgrades.clear();
  thePlayer.mUnitClassUpgrades[40] = nullptr;
  KDReleaseDatabaseTables();
}

}  // namespace
