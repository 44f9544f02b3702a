// Unit classes take their epoch and the flags their technologies decide from
// the template tech tree at construction; a unit's own capabilities come from
// its owner's upgrade and its tree and cliff permissions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

// The technology table names only the fields each entry sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {
namespace O = KDTechRecordOffset;

/// Kind 3, 4 or 5 is what the class derivations call the entry's type; the
/// command word is its kind; the first byte of the name text its marker.
KDTestTech Tech(int32_t inID, int32_t inType, int32_t inCommand = 0, char inMarker = 0) {
  KDTestTech theTech{.mID = inID, .mKind = inType};
  theTech.mBytes[O::kCommand] = static_cast<uint8_t>(inCommand);
  theTech.mBytes[O::kName] = static_cast<uint8_t>(inMarker);
  return theTech;
}

class KDUnitClassTechnologyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<KDTestTech> theTechs = {
        Tech(2001, 4),            // an own entry of type 4, epoch 1
        Tech(3001, 5),            // type 5, no marker
        Tech(3002, 5, 0, '#'),    // type 5, marked "#"
        Tech(3003, 5, 0, 'e'),    // type 5, marked "e"
        Tech(4001, 3, 29),        // kind 29
        Tech(4002, 3, 18),        // kind 18
        Tech(4003, 3, 0, 'x'),    // type 3: only the zone technology of classes 779 and 1561 looks at it
    };
    ASSERT_EQ(KDLoadTestTree(gTechTree, theTechs), keseOK);
  }
  void TearDown() override {
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    gTechTree.ReleaseTemplateNodes();
  }
  KDUnitClass& MakeClass(const std::string& inFields) {
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nIsEnabled = 1\nKind = 5\n" + inFields + "\n",
                           theTable, theError),
              keseOK)
        << theError;
    mClasses.push_back(KDMakeUnitClass(5, theTable.mRecords.at(0)));
    return *mClasses.back();
  }
  std::vector<KDUnitClass*> mClasses;
};

struct ClassTechCase {
  const char* mName;
  const char* mFields;
  int32_t mEpoch;
  bool mBit0, mBit1, mBit10, mBit23;
  uint8_t mHasTechKind29;
};

constexpr const char* kNoLinks = "LinkedTechIDs = 100000 100000 100000 100000 100000 100000 100000 100000 100000\n";

const ClassTechCase kClassTechCases[] = {
    {"OwnType4EntryGivesEpochAndBit0", "ClassID = 20\nEpoch = 7\nTechTreeID = 2001", 1, true, false, false, false, 0},
    {"MissingEntryKeepsTheRecordEpoch", "ClassID = 20\nEpoch = 7\nTechTreeID = 9999", 7, false, false, false, false, 0},
    {"OwnEntryOfAnotherTypeSetsNoBit0", "ClassID = 20\nEpoch = 7\nTechTreeID = 3001", 2, false, false, false, false, 0},
    {"Type5TechnologySetsBits10And23", "ClassID = 20\nTechTreeID = 9999\nTechIDCount = 1\nTechIDs = 3001", 0, false,
     false, true, true, 0},
    {"HashMarkedSetsOnlyBit10", "ClassID = 20\nTechTreeID = 9999\nTechIDCount = 1\nTechIDs = 3002", 0, false, false,
     true, false, 0},
    {"EMarkedSetsOnlyBit10", "ClassID = 20\nTechTreeID = 9999\nTechIDCount = 1\nTechIDs = 3003", 0, false, false,
     true, false, 0},
    // The first type-5 entry decides; a later unmarked one does not add bit 23.
    {"FirstType5EntryDecides", "ClassID = 20\nTechTreeID = 9999\nTechIDCount = 3\nTechIDs = 4001 3002 3001", 0, false,
     false, true, false, 0},
    {"ListedCountOnlyIsRead", "ClassID = 20\nTechTreeID = 9999\nTechIDCount = 1\nTechIDs = 4001 3001", 0, false,
     false, false, false, 0},
    {"LinkedKinds29And18", "ClassID = 20\nTechTreeID = 9999\nLinkedTechIDs = 100000 4001 100000 4002 100000 100000 "
     "100000 100000 100000", 0, false, true, false, false, 1},
    {"LinkedOtherKindsSetNothing", "ClassID = 20\nTechTreeID = 9999\nLinkedTechIDs = 3001 4003 100000 100000 100000 "
     "100000 100000 100000 100000", 0, false, false, false, false, 0},
    // Classes 779 and 1561 also look at their zone block's technology, of
    // type 3 or 5.
    {"ZoneTechnologyOfClass779", "ClassID = 779\nTechTreeID = 9999\nZoneKind = 1\nZoneTechID = 4003", 0, false, false,
     true, true, 0},
    {"ZoneTechnologyIgnoredForOtherClasses", "ClassID = 780\nTechTreeID = 9999\nZoneKind = 1\nZoneTechID = 4003", 0,
     false, false, false, false, 0},
    {"ZoneTechnologyNeedsAZone", "ClassID = 1561\nTechTreeID = 9999\nZoneKind = 0\nZoneTechID = 4003", 0, false,
     false, false, false, 0},
};

class KDUnitClassTechnologyTable : public KDUnitClassTechnologyFixture,
                                   public ::testing::WithParamInterface<ClassTechCase> {};

TEST_P(KDUnitClassTechnologyTable, DerivesEpochAndFlags) {
  const ClassTechCase& theCase = GetParam();
  std::string theFields = theCase.mFields;
  if (theFields.find("LinkedTechIDs") == std::string::npos) theFields += std::string("\n") + kNoLinks;
  const KDUnitClass& theClass = MakeClass(theFields);
  EXPECT_EQ(theClass.mEpoch, theCase.mEpoch);
  EXPECT_EQ(theClass.TestFlag(0), theCase.mBit0);
  EXPECT_EQ(theClass.TestFlag(1), theCase.mBit1);
  EXPECT_EQ(theClass.TestFlag(10), theCase.mBit10);
  EXPECT_EQ(theClass.TestFlag(23), theCase.mBit23);
  EXPECT_EQ(theClass.mHasTechKind29, theCase.mHasTechKind29);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDUnitClassTechnologyTable, ::testing::ValuesIn(kClassTechCases),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassTechnologyFixture, LinkedTechValueComesFromTheLastMatchingType3Entry) {
  gTechTree.ReleaseTemplateNodes();
  KDTestTech theFirst = Tech(4001, 3, 41);
  theFirst.mBytes[O::kCommandValue] = 7;
  KDTestTech theSecond = Tech(4002, 3, 41);
  theSecond.mBytes[O::kCommandValue] = 9;
  KDTestTech theOtherType = Tech(3001, 5, 41);
  theOtherType.mBytes[O::kCommandValue] = 11;
  ASSERT_EQ(KDLoadTestTree(gTechTree, {theFirst, theSecond, theOtherType}), keseOK);
  KDUnitClass& theClass = MakeClass(std::string("ClassID = 20\n") + kNoLinks);
  KDUnitClassUpgrade theUpgrade(theClass);
  theUpgrade.mLinkedTechIDs = {4001, 4002, 3001, 100000, 100000, 100000, 100000, 100000, 100000};
  EXPECT_EQ(theUpgrade.GetLinkedTechValue(41, nullptr), 9);  // the later of the two type-3 entries
  EXPECT_EQ(theUpgrade.GetLinkedTechValue(40, nullptr), 100000);
  theUpgrade.mLinkedTechIDs[1] = 100000;
  EXPECT_EQ(theUpgrade.GetLinkedTechValue(41, nullptr), 7);
}

}  // namespace
