// The calamity classes, one use of a power and the calamity manager: the
// kind table and the table reader, the target test, time and pulses, the
// checksum and the saved record, and the manager's start, update and end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"

namespace {

// Exercises calamities at two levels: classes and single records are driven directly, while casts,
// queueing and endings go through the manager. A typical test builds a table record, changes a few
// of its fields, adds a class made from it to the manager, and then makes, casts or updates
// calamities of that class. The test kinds count starts, updates, finishes and aborts in one
// shared log, which shows the path the manager took. The kind table, the ready flag, the immunity
// hook and the sound manager are globals, so what a test sets there is seen by the code it drives.
std::unique_ptr<KDCalamityClass> MakeTestUnitKind() { return std::make_unique<KDTestUnitKind>(); }

/// A calamity table file of the records.
void WriteTable(FSMemoryFile& outFile, const std::vector<KDRecord>& inRecords, uint32_t inCount) {
  // The count comes from the caller and not from the vector, so a table can announce more records
  // than it holds.
  outFile.Write(inCount);
  for (const KDRecord& theRecord : inRecords) outFile.Write(theRecord.mBytes.data(), static_cast<uint32_t>(theRecord.mBytes.size()));
  outFile.Rewind();
}

// The string is built from pointer and length, so zero bytes inside the dump do not cut the
// comparison short.
std::string DumpOf(const KDCalamity& inCalamity) {
  FSMemoryFile theFile;
  EXPECT_EQ(inCalamity.DumpOutOfSynchInfo(theFile), keseOK);
  return std::string(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
}

class KDCalamityTest : public KDCalamityFixture {
 protected:
  // The kind table outlives the fixture. Code 7 is emptied here so that a kind registered by one
  // test is not found by the next.
  void TearDown() override {
    KDRegisterCalamityKind(7, nullptr);
    KDCalamityFixture::TearDown();
  }
};

TEST_F(KDCalamityTest, KindCodesWithoutAKindAndNegativeTypesLeaveEmptyEntries) {
  KDRegisterCalamityKind(7, &MakeTestUnitKind);
  // Code 7 is registered by now, so these codes show that a neighbouring, a high or a negative
  // code still finds nothing.
  for (const int32_t theCode : {0, 1, 12, 33, -3}) EXPECT_EQ(KDMakeCalamityClass(theCode), nullptr) << theCode;
  EXPECT_NE(KDMakeCalamityClass(7), nullptr);
  // The arguments are type, kind and duration. Only the first record has both a usable type and a
  // registered kind; the fourth has the good kind 7 but type -1, and the others have good types
  // but kinds without a maker.
  const std::vector<KDRecord> theRecords = {KDMakeTestCalamityRecord(0, 7, 100), KDMakeTestCalamityRecord(1, 12, 100),
                                            KDMakeTestCalamityRecord(2, 33, 100), KDMakeTestCalamityRecord(-1, 7, 100),
                                            KDMakeTestCalamityRecord(4, 0, 100)};
  FSMemoryFile theFile;
  WriteTable(theFile, theRecords, 5);
  ASSERT_EQ(Manager().LoadClasses(theFile), keseOK);
  EXPECT_EQ(Manager().GetClassCount(), 5u);
  ASSERT_NE(Manager().GetCalamityClass(0), nullptr);
  EXPECT_FLOAT_EQ(Manager().GetCalamityClass(0)->mDuration, 100.0f);
  // Unusable records still count towards the five entries but leave them null. Type 5 is one past
  // the last entry and has to answer null too.
  for (int32_t theType = 1; theType <= 5; ++theType) EXPECT_EQ(Manager().GetCalamityClass(theType), nullptr) << theType;
  KDComplexUnit* theCaster = MakeKnown(10, 10);
  KDComplexUnit* theTarget = MakeKnown(12, 10, mEnemy);
  // Caster and target are the same in both casts, so the refusal of type 1 comes from its empty
  // entry and not from the units.
  EXPECT_FALSE(Manager().CastUnitCalamity(1, static_cast<int32_t>(theCaster->mUnitID),
                                          static_cast<int32_t>(theTarget->mUnitID), 1));
  EXPECT_TRUE(Manager().CastUnitCalamity(0, static_cast<int32_t>(theCaster->mUnitID),
                                         static_cast<int32_t>(theTarget->mUnitID), 1));
}

TEST_F(KDCalamityTest, ATableThatCannotHoldItsCountOrEndsEarlyIsRefused) {
  KDRegisterCalamityKind(7, &MakeTestUnitKind);
  FSMemoryFile theHuge;
  // One record is written but 60000 are announced. The load must fail and leave the class count at
  // zero.
  WriteTable(theHuge, {KDMakeTestCalamityRecord(0, 7, 100)}, 60000);
  EXPECT_NE(Manager().LoadClasses(theHuge), keseOK);
  EXPECT_EQ(Manager().GetClassCount(), 0u);
  // Two records announced, one and a half there: the cut one ends the load.
  FSMemoryFile theCut;
  KDRecord theHalf = KDMakeTestCalamityRecord(1, 7, 100);
  // The writer uses the record's own byte size, so after this resize the second record ends the
  // file at 132 bytes.
  theHalf.mBytes.resize(132);
  WriteTable(theCut, {KDMakeTestCalamityRecord(0, 7, 100), theHalf}, 2);
  EXPECT_EQ(Manager().LoadClasses(theCut), keseCorruptData);
}

// One change to a cast that is otherwise valid, with the answer expected for it. The target
// pointer, the column and the flag are passed by reference so that a case can replace them before
// the check runs.
struct KDTargetCase {
  const char* mName;
  std::function<void(KDComplexUnit& ioCaster, KDUnit*& ioTarget, int32_t& ioX, bool& ioCheck, KDCalamityClass& ioClass)> mChange;
  int32_t mCode;
};

class KDCalamityTargetTest : public KDCalamityFixture, public ::testing::WithParamInterface<KDTargetCase> {};

TEST_P(KDCalamityTargetTest, AnswersTheFirstStepThatRefuses) {
  KDRecord theRecord = KDMakeTestCalamityRecord(7, 7, 1000);
  // The cost equals the caster's energy of 50 set below, so the unchanged case also shows that
  // exactly enough mana is accepted.
  theRecord.SetInt32(KDCalamityLayout::kManaCost.mOffset, 50);
  theRecord.SetInt32(KDCalamityLayout::kTargetRelation.mOffset, 3);
  KDCalamityClass* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  mUnitClass->mMinRange = 2.0f;
  KDComplexUnit* theCaster = MakeKnown(10, 10);
  theCaster->mSpecialEnergy = 50;
  KDUnit* theTarget = MakeKnown(14, 10, mEnemy);
  // Only columns 8 to 16 of row 10 are made visible. The case that aims at column 20 fails for
  // lack of sight, although the tile lies on the map.
  for (int32_t x = 8; x <= 16; ++x) SetSight(x, 10, 1, 2);
  int32_t theX = 14;
  bool theCheck = true;
  // The hook reports immunity on every tile, yet the unchanged case stays valid: immunity blocks a
  // class only when its own mBlockedByImmunity is set.
  gCalamityImmunityAtTile = [](int32_t, int32_t, uint32_t) { return true; };
  // The change is applied last, on top of the finished setup, so a case overrides exactly what it
  // names.
  GetParam().mChange(*theCaster, theTarget, theX, theCheck, *theClass);
  EXPECT_EQ(theClass->CheckTarget(theCaster, theX, 10, theCheck, true, true, theTarget, nullptr), GetParam().mCode);
}

// The caster stands at column 10 with a minimum range of 2. Column 12 is 2 away and passes, column
// 11 is 1 away and is too close. The target unit stays at column 14 in both cases, so the range is
// measured to the aimed tile and not to the unit.
INSTANTIATE_TEST_SUITE_P(
    Steps, KDCalamityTargetTest,
    ::testing::Values(
        KDTargetCase{"Valid", [](auto&, auto&, auto&, auto&, auto&) {}, kkdctcValid},
        KDTargetCase{"CheckClear", [](auto&, auto&, auto&, bool& c, auto&) { c = false; }, kkdctcInvalid},
        KDTargetCase{"CasterDead", [](KDComplexUnit& u, auto&, auto&, auto&, auto&) { u.mHitPoints = 0; }, kkdctcInvalid},
        KDTargetCase{"ManaOneShort", [](KDComplexUnit& u, auto&, auto&, auto&, auto&) { u.mSpecialEnergy = 49; }, kkdctcInvalid},
        KDTargetCase{"OffTheMap", [](auto&, auto&, int32_t& x, auto&, auto&) { x = 40; }, kkdctcInvalid},
        KDTargetCase{"NotSeen", [](auto&, auto&, int32_t& x, auto&, auto&) { x = 20; }, kkdctcInvalid},
        KDTargetCase{"Immune", [](auto&, auto&, auto&, auto&, KDCalamityClass& k) { k.mBlockedByImmunity = 1; }, kkdctcImmune},
        KDTargetCase{"AtTheMinimumRange", [](auto&, auto&, int32_t& x, auto&, auto&) { x = 12; }, kkdctcValid},
        KDTargetCase{"InsideTheMinimumRange", [](auto&, auto&, int32_t& x, auto&, auto&) { x = 11; }, kkdctcTooClose},
        KDTargetCase{"OwnUnit", [](KDComplexUnit& u, KDUnit*& t, auto&, auto&, auto&) { t = &u; }, kkdctcInvalid},
        KDTargetCase{"NoTargetUnit", [](auto&, KDUnit*& t, auto&, auto&, auto&) { t = nullptr; }, kkdctcInvalid},
        KDTargetCase{"CasterUnfinished", [](KDComplexUnit& u, auto&, auto&, auto&, auto&) { u.mIsComplete = 0; }, kkdctcInvalid}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCalamityTest, AdvanceTimeEndsExactlyAtTheDuration) {
  KDTestGlobalKind* theClass = KDAddTestCalamityClass<KDTestGlobalKind>(Manager(), KDMakeTestCalamityRecord(3, 28, 1000));
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, 0);
  // 999 of 1000 is still running. The next step of 1 makes the sum exactly 1000, which already
  // counts as the end; the duration need not be exceeded.
  EXPECT_EQ(theClass->AdvanceTime(*theCalamity, 999.0f, -1), 0);
  EXPECT_EQ(theClass->AdvanceTime(*theCalamity, 1.0f, -1), kkdCalamityFinished);
  EXPECT_FLOAT_EQ(theCalamity->mElapsedTime, 1000.0f);
}

struct KDPulseCase {
  float mPeriod;
  float mGathered;
  int32_t mPulses;
  // May be negative: a pulse given early is owed, and the debt delays the next one.
  float mLeft;
};

class KDCalamityPulses : public ::testing::TestWithParam<KDPulseCase> {};

TEST_P(KDCalamityPulses, TakeTheNearestWholeNumberOfPeriods) {
  KDCalamity theCalamity;
  theCalamity.mDiscreteUpdateTime = GetParam().mPeriod;
  theCalamity.mTimeSinceLastUpdate = GetParam().mGathered;
  EXPECT_EQ(theCalamity.TakeDiscretePulses(), GetParam().mPulses);
  EXPECT_FLOAT_EQ(theCalamity.mTimeSinceLastUpdate, GetParam().mLeft);
}

// 600 of 1000 rounds up to one pulse and leaves 600 - 1000 = -400, while 400 rounds down and is
// kept. 2500 is two and a half periods; the half rounds up to three pulses and leaves -500. A
// period of zero gives no pulse and keeps the gathered 900, so it must not be divided by.
INSTANTIATE_TEST_SUITE_P(Periods, KDCalamityPulses,
                         ::testing::Values(KDPulseCase{1000.0f, 600.0f, 1, -400.0f}, KDPulseCase{1000.0f, 400.0f, 0, 400.0f},
                                           KDPulseCase{1000.0f, 2500.0f, 3, -500.0f}, KDPulseCase{0.0f, 900.0f, 0, 900.0f}));

TEST(KDCalamityRecord, TheChecksumIgnoresElapsedTimeAndScaleOnly) {
  KDCalamity theCalamity;
  theCalamity.mInteger1 = 4;
  theCalamity.mTargetLocation = GE3DPoint{3.0f, 4.0f, 0.5f};
  const uint32_t theSum = theCalamity.ComputeChecksum();
  theCalamity.mElapsedTime = 750.0f;
  theCalamity.mScale = 3.0f;
  // The second location is changed along with the other two, and the sum still has to stay the
  // same.
  theCalamity.mSecondLocation = GE3DPoint{9.0f, 9.0f, 9.0f};
  EXPECT_EQ(theCalamity.ComputeChecksum(), theSum);
  theCalamity.mTimeSinceLastUpdate = 1.0f;
  EXPECT_NE(theCalamity.ComputeChecksum(), theSum);
  // The pulse time is put back first, so the flag is the one difference from the first sum. The
  // flag adds its plain value, which makes the sum larger by exactly 1.
  theCalamity.mTimeSinceLastUpdate = 0.0f;
  theCalamity.mBool2 = 1;
  EXPECT_EQ(theCalamity.ComputeChecksum(), theSum + 1);
}

// The fields get distinct values, so two fields swapped between writing and reading would show.
// The negative pulse time checks that its sign survives.
TEST(KDCalamityRecord, RoundTripsWithoutUnitsKeepingMinusOneIds) {
  KDCalamity theSaved;
  theSaved.mArea = GERectangle{1, 2, 5, 6};
  theSaved.mTargetLocation = GE3DPoint{7.5f, 8.25f, 1.0f};
  theSaved.mEffectGenerationIDs = {1, 2, 3, 4, 5, 6};
  theSaved.mScale = 0.5f;
  theSaved.mFloat1 = 2.0f;
  theSaved.mInteger1 = 12;
  theSaved.mElapsedTime = 300.0f;
  theSaved.mPlayerNumber = 2;
  theSaved.mDiscreteUpdateTime = 1000.0f;
  theSaved.mTimeSinceLastUpdate = -250.0f;
  theSaved.mTileX = 7;
  theSaved.mBool1 = 1;
  theSaved.mHasTargetLocation = 1;
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Save(theFile), keseOK);
  theFile.Rewind();
  KDCalamity theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  // Nothing may be left over: Restore has to read exactly the bytes that Save wrote, or whatever
  // follows in a saved game would be read from the wrong place.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  EXPECT_EQ(theRead.mCasterID, -1);
  EXPECT_EQ(theRead.mTargetUnitID, -1);
  EXPECT_EQ(theRead.mEffectGenerationIDs, theSaved.mEffectGenerationIDs);
  EXPECT_EQ(theRead.mArea, theSaved.mArea);
  // Scale and elapsed time are compared on their own because the checksum below does not cover
  // them.
  EXPECT_FLOAT_EQ(theRead.mScale, 0.5f);
  EXPECT_FLOAT_EQ(theRead.mElapsedTime, 300.0f);
  EXPECT_EQ(theRead.ComputeChecksum(), theSaved.ComputeChecksum());
  EXPECT_EQ(DumpOf(theRead), DumpOf(theSaved));
  // Saving the restored record again shows that reading gave it the same size on file, including
  // its list of effect ids.
  FSMemoryFile theAgain;
  ASSERT_EQ(theRead.Save(theAgain), keseOK);
  EXPECT_EQ(theAgain.GetLength(), theFile.GetLength());
}

TEST(KDCalamityRecord, AnEffectIdCountBeyondTheFileIsRefused) {
  KDCalamity theSaved;
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Save(theFile), keseOK);
  // The count follows the rectangle and the two points.
  theFile.SetPosition(16 + 12 + 12);
  // Overwrites the stored count in place with more than a thousand million ids, while the file
  // holds only a small record. The count has to be measured against what remains before it is used
  // as a size.
  theFile.Write(static_cast<uint32_t>(0x40000000));
  theFile.Rewind();
  KDCalamity theRead;
  EXPECT_EQ(theRead.Restore(2, 25, theFile), keseCorruptData);
}

// Flag and id have to change together. An id left behind after the target is cleared would still
// name a unit.
TEST_F(KDCalamityTest, SettingNoTargetClearsTheFlagAndTheId) {
  KDComplexUnit* theTarget = MakeKnown(12, 10, mEnemy);
  KDCalamity theCalamity;
  theCalamity.SetTargetUnit(theTarget);
  EXPECT_EQ(theCalamity.mHasTargetUnit, 1);
  EXPECT_EQ(theCalamity.mTargetUnitID, static_cast<int32_t>(theTarget->mUnitID));
  theCalamity.SetTargetUnit(nullptr);
  EXPECT_EQ(theCalamity.mHasTargetUnit, 0);
  EXPECT_EQ(theCalamity.mTargetUnitID, -1);
}

TEST_F(KDCalamityTest, ALocationCastWithoutCasterAimsAtTheTargetUnit) {
  KDAddTestCalamityClass<KDTestLocationKind>(Manager(), KDMakeTestCalamityRecord(5, 3, 1000));
  KDComplexUnit* theTarget = MakeKnown(20, 12, mEnemy);
  // The point given is (3, 3) but the unit stands at (20, 12). Without a caster, id -1, the unit's
  // position wins and the unit is stored as the target.
  ASSERT_TRUE(Manager().CastLocationCalamity(5, -1, GE3DPoint{3.0f, 3.0f, 0.0f}, 1,
                                             static_cast<int32_t>(theTarget->mUnitID)));
  const KDCalamity& theCalamity = *Manager().GetActiveCalamities().at(0);
  EXPECT_FLOAT_EQ(theCalamity.mTargetLocation.x, 20.0f);
  EXPECT_FLOAT_EQ(theCalamity.mTargetLocation.y, 12.0f);
  EXPECT_EQ(theCalamity.mTargetUnit, theTarget);
  // -1 means no caster and is accepted, but an id that names no unit makes the cast fail.
  EXPECT_FALSE(Manager().CastLocationCalamity(5, 0x1234567, GE3DPoint{3.0f, 3.0f, 0.0f}, 1, -1));
  EXPECT_FALSE(Manager().CastGlobalCalamity(5, -1, 1));  // a location class is not a global one
}

TEST_F(KDCalamityTest, AQueuedCalamityStartsAndIsUpdatedInTheNextUpdate) {
  KDTestGlobalKind* theClass = KDAddTestCalamityClass<KDTestGlobalKind>(Manager(), KDMakeTestCalamityRecord(3, 28, 1000));
  // Queueing only parks the calamity: it is in neither the active list nor the start count until
  // the next update.
  Manager().QueueCalamity(theClass->MakeCalamity(nullptr, 1));
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  // One call does both steps in order: it starts the pending calamity, then updates it with the
  // same 100, so no time is lost on the first pass.
  Manager().Update(100.0f);
  EXPECT_EQ(gTestCalamityLog.mStarts, 1);
  EXPECT_EQ(gTestCalamityLog.mUpdates, 1);
  ASSERT_EQ(Manager().GetActiveCalamities().size(), 1u);
  EXPECT_FLOAT_EQ(Manager().GetActiveCalamities()[0]->mElapsedTime, 100.0f);
  EXPECT_TRUE(Manager().GetPendingCalamities().empty());
}

TEST_F(KDCalamityTest, TwoEndingInOnePassLeaveTheOneBetweenUpdated) {
  KDTestGlobalKind* theShort = KDAddTestCalamityClass<KDTestGlobalKind>(Manager(), KDMakeTestCalamityRecord(3, 28, 100));
  KDTestGlobalKind* theLong = KDAddTestCalamityClass<KDTestGlobalKind>(Manager(), KDMakeTestCalamityRecord(4, 28, 1000));
  // The order short, long, short matters. When the first ends and leaves the list, the long one
  // moves up into its place, and a loop that then stepped on would skip it.
  for (KDTestGlobalKind* theClass : {theShort, theLong, theShort}) {
    std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, 1);
    // The pointer is handed over by reference, since a unique_ptr cannot be copied, so it needs a
    // name and cannot be passed straight from MakeCalamity.
    ASSERT_TRUE(Manager().AddCalamity(theCalamity));
  }
  Manager().Update(100.0f);
  // Three updates and two finishes show that the calamity between the two was neither skipped nor
  // updated twice.
  EXPECT_EQ(gTestCalamityLog.mUpdates, 3);
  EXPECT_EQ(gTestCalamityLog.mFinishes, 2);
  ASSERT_EQ(Manager().GetActiveCalamities().size(), 1u);
  EXPECT_EQ(Manager().GetActiveCalamities()[0]->mClass, theLong);
  EXPECT_FLOAT_EQ(Manager().GetActiveCalamities()[0]->mElapsedTime, 100.0f);
}

/// A plague that takes its sound and helper, shows its area and then
/// refuses to start.
class KDRefusingKind : public KDTestPlagueKind {
 public:
  bool StartKind(KDCalamity& ioCalamity) override {
    // The plague's own start runs first, so there is a helper to clean up when the refusal comes.
    KDTestPlagueKind::StartKind(ioCalamity);
    auto* theSound = new SESMInstanceNode(1, 1, 1.0f, 0.0f, 1.0f, 0);
    // The new node's own reference stays here, so the test can still ask the node whether it plays
    // after the manager has dropped the calamity.
    mSound = theSound;
    ioCalamity.SetSound1(theSound);
    return false;
  }
  SESMInstanceNode* mSound = nullptr;
};

TEST_F(KDCalamityTest, ARefusedStartLeavesNoTrace) {
  KDRecord theRecord = KDMakeTestCalamityRecord(7, 7, 1000);
  // A radius gives the start an area to show, so there is sight to take back after the refusal.
  theRecord.SetFloat(KDCalamityLayout::kAreaRadius.mOffset, 2.0f);
  KDRefusingKind* theClass = KDAddTestCalamityClass<KDRefusingKind>(Manager(), theRecord);
  KDComplexUnit* theCaster = MakeKnown(10, 10);
  KDComplexUnit* theTarget = MakeKnown(14, 10, mEnemy);
  gGameReady = true;
  const uint32_t theSight = mMap->GetTile(14, 10)->GetPlayerValue(1);
  EXPECT_FALSE(Manager().CastUnitCalamity(7, static_cast<int32_t>(theCaster->mUnitID),
                                          static_cast<int32_t>(theTarget->mUnitID), 1));
  // A refused start is undone through the abort path, and the calamity must not be in the active
  // list afterwards.
  EXPECT_EQ(gTestCalamityLog.mAborts, 1);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_EQ(gWorld.GetContagionManager()->GetHelperCount(), 0u);
  // 1: explored before, no longer seen.
  EXPECT_LE(mMap->GetTile(14, 10)->GetPlayerValue(1), std::max(theSight, 1u));
  // Proves that the start was reached. Had the cast been turned down earlier, the checks above
  // would hold without testing anything.
  ASSERT_NE(theClass->mSound, nullptr);
  EXPECT_FALSE(theClass->mSound->IsPlaying());
  // Gives up the reference kept since the node was made.
  theClass->mSound->Dereference();
}

TEST_F(KDCalamityTest, AStartedAreaIsSeenUntilTheCalamityEnds) {
  KDRecord theRecord = KDMakeTestCalamityRecord(5, 3, 200);
  theRecord.SetFloat(KDCalamityLayout::kAreaRadius.mOffset, 2.0f);
  KDAddTestCalamityClass<KDTestLocationKind>(Manager(), theRecord);
  // The caster stands far from (20, 20), so the tile starts at 0, unexplored, and any sight there
  // comes from the calamity.
  KDComplexUnit* theCaster = MakeKnown(4, 4);
  gGameReady = true;
  const uint32_t theBefore = mMap->GetTile(20, 20)->GetPlayerValue(1);
  ASSERT_EQ(theBefore, 0u);
  ASSERT_TRUE(Manager().CastLocationCalamity(5, static_cast<int32_t>(theCaster->mUnitID), GE3DPoint{20.0f, 20.0f, 0.0f}, 1, -1));
  EXPECT_GT(mMap->GetTile(20, 20)->GetPlayerValue(1), theBefore);
  // The step equals the whole duration of 200, so the calamity ends in this one update and its
  // sight goes with it.
  Manager().Update(200.0f);
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_EQ(mMap->GetTile(20, 20)->GetPlayerValue(1), 1u);  // explored, no longer seen
}

/// A sound manager on the headless device with one loaded sample, made the
/// game's for the test and undone again.
class KDCalamitySoundFixture {
 public:
  KDCalamitySoundFixture() {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // directory.
    mRoot = std::filesystem::temp_directory_path() / ("kdcalamitysound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mRoot);
    // The file holds just four bytes; whether the load accepts them is recorded in mLoaded.
    std::ofstream(mRoot / "storm.wav") << "RIFF";
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mManager = new SESoundManager(mPath, nullptr, 8, 0);
    mManager->SetListener(GE3DPoint{0.0f, 0.0f, 0.0f}, GE3DPoint{1.0f, 0.0f, 0.0f});
    // The result is kept in a field because a fatal gtest assertion cannot be used in a
    // constructor; the test asserts it instead.
    mLoaded = mManager->Load("storm.wav", 0, 1, mSample) == keseOK;
    mPrevious = gSoundManager;
    gSoundManager = mManager;
  }
  ~KDCalamitySoundFixture() {
    // The global is put back before the manager is deleted, so it does not point at a dead
    // manager. The path is released after the manager that was built on it.
    gSoundManager = mPrevious;
    delete mManager;
    mPath->Dereference();
    std::error_code theError;
    // The overload with an error code does not throw, which matters in a destructor; a directory
    // that cannot be removed is ignored.
    std::filesystem::remove_all(mRoot, theError);
  }
  // A copy would delete the same manager and release the same path a second time.
  KDCalamitySoundFixture(const KDCalamitySoundFixture&) = delete;
  KDCalamitySoundFixture& operator=(const KDCalamitySoundFixture&) = delete;

  /// A looping sound at half volume, centred, at rate 1.5; one reference for the caller.
  SESMInstanceNode* Play() const {
    SESoundDescription theDescription;
    theDescription.mSampleID = mSample;
    // Volume and rate differ from full volume and normal speed, so a sound that was left alone can
    // be told from one that was reset.
    theDescription.mVolume = 0.5f;
    theDescription.mFrequency = 1.5f;
    theDescription.mLooping = 1;
    return mManager->PlayAndReturnReferencedNode(theDescription);
  }

  bool mLoaded = false;

 private:
  std::filesystem::path mRoot;
  FSPath* mPath = nullptr;
  SESoundManager* mManager = nullptr;
  SESoundManager* mPrevious = nullptr;
  int32_t mSample = -1;
};

struct KDSoundCase {
  const char* mName;
  GE3DPoint mTarget;  ///< the listener stands at the origin facing +y, its right +x
  float mVolume;      ///< asked for; -1 takes the distance's
  // True addresses the calamity's first sound, false its second.
  bool mFirst;
  float mExpectedVolume;
  float mExpectedPan;
};

// The sound follows the calamity's target point as the listener hears it:
// full up to 10 units, silent at 60, panned by its side; an asked volume
// replaces the distance's, kept within 0..1; the rate is the sound's own,
// and only the sound asked for changes.
TEST_F(KDCalamityTest, UpdateSoundGivesTheAskedSoundTheVolumeAndPanOfItsTargetPoint) {
  // Declared first and so destroyed last: the calamities made below let go of their sounds while
  // the manager still exists.
  KDCalamitySoundFixture theSounds;
  ASSERT_TRUE(theSounds.mLoaded);
  KDTestGlobalKind* theClass = KDAddTestCalamityClass<KDTestGlobalKind>(Manager(), KDMakeTestCalamityRecord(3, 28, 1000));
  // Volume falls evenly over the 50 units between 10 and 60: at 35 it is (60 - 35) / 50 = 0.5, at
  // 20 it is 40 / 50 = 0.8, and at 80 it stops at 0. The asked 3.0 is cut to 1. Pan depends on
  // direction and not on distance: 5 units to the right gives 1.0, just as 35 does.
  const KDSoundCase theCases[] = {
      {"far right, by distance", {35.0f, 0.0f, 0.0f}, -1.0f, true, 0.5f, 1.0f},
      {"ahead, by distance", {0.0f, 20.0f, 0.0f}, -1.0f, true, 0.8f, 0.0f},
      {"left, asked volume", {-35.0f, 0.0f, 0.0f}, 0.3f, true, 0.3f, -1.0f},
      {"beyond silence", {0.0f, 80.0f, 0.0f}, -1.0f, true, 0.0f, 0.0f},
      {"asked too loud", {5.0f, 0.0f, 0.0f}, 3.0f, true, 1.0f, 1.0f},
      {"second sound", {-35.0f, 0.0f, 0.0f}, -1.0f, false, 0.5f, -1.0f},
  };
  for (const KDSoundCase& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    // A new calamity and two new sounds for each case, so no volume or pan carries over from the
    // case before.
    std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, 0);
    SESMInstanceNode* const theFirst = theSounds.Play();
    SESMInstanceNode* const theSecond = theSounds.Play();
    ASSERT_NE(theFirst, nullptr);
    ASSERT_NE(theSecond, nullptr);
    theCalamity->SetSound1(theFirst);
    theCalamity->SetSound2(theSecond);
    theCalamity->mTargetLocation = theCase.mTarget;
    theClass->UpdateSound(*theCalamity, theCase.mVolume, theCase.mFirst);
    SESMInstanceNode* const theChanged = theCase.mFirst ? theFirst : theSecond;
    SESMInstanceNode* const theUntouched = theCase.mFirst ? theSecond : theFirst;
    EXPECT_NEAR(theChanged->GetVolume(), theCase.mExpectedVolume, 1e-5f);
    EXPECT_NEAR(theChanged->GetPan(), theCase.mExpectedPan, 1e-5f);
    EXPECT_FLOAT_EQ(theChanged->GetRate(), 1.5f);
    EXPECT_FLOAT_EQ(theUntouched->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(theUntouched->GetPan(), 0.0f);
    theCalamity.reset();  // stops both sounds
    EXPECT_FALSE(theFirst->IsPlaying());
    // The test's references go last; until then the nodes can still be asked after the calamity
    // has stopped them.
    theFirst->Dereference();
    theSecond->Dereference();
  }
  // Without a sound, or without a sound manager, nothing happens.
  std::unique_ptr<KDCalamity> theSilent = theClass->MakeCalamity(nullptr, 0);
  theClass->UpdateSound(*theSilent, 0.5f, true);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, 0);
  SESMInstanceNode* const theSound = theSounds.Play();
  ASSERT_NE(theSound, nullptr);
  theCalamity->SetSound1(theSound);
  SESoundManager* const theManager = gSoundManager;
  // With the global cleared, the asked 0.2 must not reach the sound, which stays at 0.5.
  gSoundManager = nullptr;
  theClass->UpdateSound(*theCalamity, 0.2f, true);
  // Put back before the calamity is released, so that its sound is stopped with the manager in
  // place.
  gSoundManager = theManager;
  EXPECT_FLOAT_EQ(theSound->GetVolume(), 0.5f);
  theCalamity.reset();
  theSound->Dereference();
}

}  // namespace
