// Class upgrades: improvement steps, options, and the saved form.
#include <gtest/gtest.h>

#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {
/// A class of kind 5 with an upgrade-table entry whose step fraction for
/// kinds 1, 9 and 14 is inFraction (the value words of pairs 1, 9 and 14 at
/// 100, 104 and 108) and whose factor words of those pairs are inFactor, and
/// the given record fields.
class KDUpgradeFixture : public ::testing::Test {
 protected:
  // MakeClass leaves a reference on the class and a table loaded through a static call, so both
  // have to be given back after a test. The null check covers a test that never made a class.
  void TearDown() override {
    if (mClass != nullptr) mClass->Dereference();
    KDUCUpgradeTable::Release();
  }
  // Call this once per test: the fixture remembers a single class, and a second call would
  // overwrite the pointer that TearDown dereferences. The returned reference is good until
  // TearDown. inFields is pasted into the record text, so several fields are passed with newlines
  // between them.
  KDUnitClass& MakeClass(const std::string& inFields, float inFraction, float inFactor = 1.0f) {
    // The trailing space separates the values when the string is repeated: 0.5 becomes "0.500000 "
    // and three copies give three words.
    const std::string theFraction = std::to_string(inFraction) + " ";
    const std::string theFactor = std::to_string(inFactor) + " ";
    FSMemoryFile theUpgrades = KDTestMemoryFile(
        KDTestCompile("table = DBUpgrade\n[record]\nID = 0\nValues = " + theFraction + theFraction + theFraction +
                      "\nFactors = " + theFactor + theFactor + theFactor + "\n"));
    // The upgrade table goes in before the class is made, because the class record refers to its
    // entry 0 through UpgradeTableIndex. The checks here are EXPECT because a fatal ASSERT cannot
    // be used in a function that returns a value.
    EXPECT_EQ(KDUCUpgradeTable::Load(theUpgrades), keseOK);
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = 20\nIsEnabled = 1\nKind = 5\n"
                           "UpgradeTableIndex = 0\n" + inFields + "\n",
                           theTable, theError),
              keseOK)
        << theError;
    // at() throws if the text produced no record, so a bad inFields string fails the test instead
    // of reading past the end. The 5 has to agree with the Kind field in the record above.
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    return *mClass;
  }
  KDUnitClass* mClass = nullptr;
};

struct ImprovementCase {
  const char* mName;
  const char* mFields;
  float mFraction;  ///< the value words of pairs 1, 9 and 14 (kinds 1, 9, 14)
  float mFactor;    ///< the factor words of those pairs: never the step
  int32_t mKind;
  int32_t mLevels;
  // Picks the field to compare, so one table can cover values of different types; the accessors
  // below bring them all to float.
  float (*mValue)(const KDUnitClassUpgrade&);
  float mExpected;
  // Two points per level applied, negative for levels taken away, and 0 when the kind does not
  // apply to the class.
  int32_t mPoints;
};

float Attack(const KDUnitClassUpgrade& inUpgrade) { return inUpgrade.mAttack; }
float HitPoints(const KDUnitClassUpgrade& inUpgrade) { return static_cast<float>(inUpgrade.mHitPoints); }
float Speed(const KDUnitClassUpgrade& inUpgrade) { return inUpgrade.mSpeed; }

// A step is the base times the fraction, with a lower limit. Attack 3 at 0.1 gives 0.3, raised to
// 1, so two levels make 5. Speed 0.2 at 0.1 gives 0.02, raised to 0.05, so one level makes 0.25.
// Hit points 10 at 0.5 lose 5 per level; five levels down would be -15, which is held at 1 while
// the points still fall by the full 10. A base attack of 0 stays 0 and earns no points.
const ImprovementCase kImprovements[] = {
    {"AttackSmallestStepIsOne", "BaseAttack = 3", 0.1f, 1.0f, 1, 2, Attack, 5.0f, 4},
    {"AttackFractionOfBase", "BaseAttack = 30", 0.5f, 1.0f, 1, 1, Attack, 45.0f, 2},
    // An empty pair: 0.1 of the base per level, whatever the factor word holds.
    {"EmptyPairIsATenth", "BaseAttack = 30", 0.0f, 0.5f, 1, 1, Attack, 33.0f, 2},
    {"EmptyPairTwoLevels", "BaseHitPoints = 50", 0.0f, 2.0f, 9, 2, HitPoints, 60.0f, 4},
    // A set pair's value word is the fraction; its factor word plays no part.
    {"SetPairIgnoresFactor", "BaseAttack = 30", 0.2f, 0.5f, 1, 1, Attack, 36.0f, 2},
    {"HitPointsNeverBelowOne", "BaseHitPoints = 10", 0.5f, 1.0f, 9, -5, HitPoints, 1.0f, -10},
    {"HitPointsRoundedStep", "BaseHitPoints = 10", 0.5f, 1.0f, 9, 2, HitPoints, 20.0f, 4},
    {"KindNotApplicable", "BaseAttack = 0", 0.5f, 1.0f, 1, 3, Attack, 0.0f, 0},
    {"KindThirteenNever", "BaseAttack = 30", 0.5f, 1.0f, 13, 3, Attack, 30.0f, 0},
    {"SpeedSmallestStep", "MaxVelocity = 0.2", 0.1f, 1.0f, 14, 1, Speed, 0.25f, 2},
};

// WithParamInterface is used instead of TestWithParam because the fixture already derives from
// ::testing::Test, and a second Test base would be ambiguous.
class KDUnitClassImprovementTable : public KDUpgradeFixture, public ::testing::WithParamInterface<ImprovementCase> {};

TEST_P(KDUnitClassImprovementTable, AppliesSteps) {
  const ImprovementCase& theCase = GetParam();
  KDUnitClassUpgrade theUpgrade(MakeClass(theCase.mFields, theCase.mFraction, theCase.mFactor));
  theUpgrade.ApplyImprovement(theCase.mKind, theCase.mLevels);
  // The fractions pass through decimal text and float arithmetic, so the comparison allows for
  // rounding in the last bits.
  EXPECT_FLOAT_EQ(theCase.mValue(theUpgrade), theCase.mExpected);
  EXPECT_EQ(theUpgrade.mImprovements.mPoints, theCase.mPoints);
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KDUnitClassImprovementTable, ::testing::ValuesIn(kImprovements),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

using KDUnitClassUpgradeTest = KDUpgradeFixture;

TEST_F(KDUnitClassUpgradeTest, ReplacedOptionRestoresTheTimeFactor) {
  KDUnitClassUpgrade theUpgrade(MakeClass("BaseAttack = 3", 0.1f));
  EXPECT_TRUE(theUpgrade.HasOpenOption());
  theUpgrade.ApplyOption(nullptr, 0, 6363);
  EXPECT_FLOAT_EQ(theUpgrade.mUnitFactors[2], 0.5f);
  // The second slot has not been filled yet, but HasOpenOption already answers false once slot 0
  // is taken.
  EXPECT_FALSE(theUpgrade.HasOpenOption());
  theUpgrade.ApplyOption(nullptr, 1, 9407);  // the second slot
  EXPECT_EQ(theUpgrade.mOptionFlagB, 1);
  theUpgrade.ApplyOption(nullptr, 0, 100000);  // opening slot 0 undoes 6363
  EXPECT_FLOAT_EQ(theUpgrade.mUnitFactors[2], 1.0f);
  // Opening slot 0 leaves the option in slot 1 where it is; the slots do not move up.
  EXPECT_EQ(theUpgrade.mOptions, (std::vector<int32_t>{100000, 9407}));
  theUpgrade.ApplyOption(nullptr, 0, 6363);
  EXPECT_EQ(theUpgrade.mOptions, (std::vector<int32_t>{6363, 9407}));
}

TEST_F(KDUnitClassUpgradeTest, SaveRestoreRoundTrip) {
  KDUnitClass& theClass = MakeClass("BaseAttack = 30\nBaseHitPoints = 10", 0.5f);
  KDUnitClassUpgrade theUpgrade(theClass);
  theUpgrade.mName = "saved";
  theUpgrade.ApplyImprovement(1, 2);
  theUpgrade.ApplyImprovement(9, 1);
  theUpgrade.ApplyOption(nullptr, 0, 7255);
  // Set by hand, not through an improvement or option, so the restored value shows that the factor
  // itself is stored.
  theUpgrade.mRangeFactor = 0.25f;
  FSMemoryFile theFile;
  ASSERT_EQ(theUpgrade.Save(theFile), keseOK);
  // Stored option values come back negated and are made positive on use.
  std::vector<uint8_t> theBytes = theFile.GetBytes();
  FSMemoryFile theReader = KDTestMemoryFile(theBytes);
  KDUnitClassUpgrade theRestored(theClass);
  ASSERT_EQ(theRestored.Restore(theReader), keseOK);
  EXPECT_EQ(theRestored.mName.ToUTF8(), "saved");
  EXPECT_EQ(theRestored.mImprovements.mLevels, theUpgrade.mImprovements.mLevels);
  EXPECT_EQ(theRestored.mImprovements.mPoints, theUpgrade.mImprovements.mPoints);
  // With a fraction of 0.5, two attack levels give 30 + 2 * 15 = 60, and one hit point level gives
  // 10 + 5 = 15.
  EXPECT_FLOAT_EQ(theRestored.mAttack, theUpgrade.mAttack);
  EXPECT_EQ(theRestored.mHitPoints, theUpgrade.mHitPoints);
  EXPECT_EQ(theRestored.mOptionFlagA, 1);
  EXPECT_FLOAT_EQ(theRestored.mRangeFactor, 0.25f);
  // The second slot was never filled, so its open marker comes back negated as well.
  EXPECT_EQ(theRestored.mOptions, (std::vector<int32_t>{-7255, -100000}));
  // The negated values must still be understood here: -7255 counts as a filled slot 0.
  EXPECT_FALSE(theRestored.HasOpenOption());
  FSMemoryFile theSecond;
  ASSERT_EQ(theRestored.Save(theSecond), keseOK);
  theRestored.mOptions = {-7255, -100000};
  // Truncated at every byte: an error, never a crash.
  for (size_t theLength = 0; theLength < theBytes.size(); ++theLength) {
    FSMemoryFile theShort = KDTestMemoryFile(std::vector<uint8_t>(theBytes.begin(), theBytes.begin() + static_cast<long>(theLength)));
    KDUnitClassUpgrade theDamaged(theClass);
    EXPECT_NE(theDamaged.Restore(theShort), keseOK) << theLength;
  }
}

// Levels start at 1, so two more make 3. Reset rebuilds the values from the class and applies the
// levels again: 30 + 2 * 15 = 60. Adding them on top of the current attack would give 90, and
// counting the points again would give 8 instead of 4.
TEST_F(KDUnitClassUpgradeTest, ResetKeepsLevelsAndCountsPointsOnce) {
  KDUnitClassUpgrade theUpgrade(MakeClass("BaseAttack = 30", 0.5f));
  theUpgrade.ApplyImprovement(1, 2);
  theUpgrade.Reset();
  EXPECT_EQ(theUpgrade.mImprovements.mLevels[1], 3);
  EXPECT_EQ(theUpgrade.mImprovements.mPoints, 4);
  EXPECT_FLOAT_EQ(theUpgrade.mAttack, 60.0f);
}

// The upgrade counts its uses while the class holds a loaded mark, which stays at 1 until the last
// use is removed. The extra removal at the end must leave the count at 0, or a later add would not
// bring it back to 1.
TEST_F(KDUnitClassUpgradeTest, MediaCountsPairUp) {
  KDUnitClass& theClass = MakeClass("BaseAttack = 3", 0.1f);
  KDUnitClassUpgrade theUpgrade(theClass);
  theUpgrade.AddMediaReference(nullptr, 0);
  theUpgrade.AddMediaReference(nullptr, 0);
  EXPECT_EQ(theUpgrade.GetMediaUseCount(), 2);
  EXPECT_EQ(theClass.mMediaLoaded, 1);
  // The name in the text is the one MakeClass writes into the record; with no uses the text is
  // empty.
  EXPECT_EQ(theUpgrade.GetMediaInformation(), "\tprobe has a media count of 2\n");
  theUpgrade.RemoveMediaReference(nullptr);
  EXPECT_EQ(theClass.mMediaLoaded, 1);
  theUpgrade.RemoveMediaReference(nullptr);
  theUpgrade.RemoveMediaReference(nullptr);  // never below 0
  EXPECT_EQ(theUpgrade.GetMediaUseCount(), 0);
  EXPECT_EQ(theClass.mMediaLoaded, 0);
  EXPECT_EQ(theUpgrade.GetMediaInformation(), "");
}
}  // namespace
