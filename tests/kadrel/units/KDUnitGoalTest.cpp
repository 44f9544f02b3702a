// The goal base: serial numbers and the restore factory, the fields of a new
// goal, the combat flag, the base record's bytes and the base's answers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDGoalTestSupport.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
// Version 2.25 lies before 2.30, where mAuxValue joins the record, so the tests using it see the
// 18-byte form.
constexpr uint32_t kkdMajor = 2, kkdMinor = 25;

/// A goal kind of any type, for what the base does by type.
class TypedGoal : public KDTestGoalBase {
 public:
  explicit TypedGoal(uint8_t inType, uint8_t inPlayerInitiated = 0) : KDTestGoalBase(inType, inPlayerInitiated) {}
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<TypedGoal>(*this); }
  // A fixed point lets a test recognise an answer that came through this override.
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = GE3DPoint{1.0f, 2.0f, 3.0f}; }
};

// The tests change the game time and install condition tables, both global, so they are put back
// afterwards. The serial counter is not reset, which is why the tests measure from the value they
// find.
class KDUnitGoalTest : public ::testing::Test {
 protected:
  void SetUp() override { gSimulationSeam = KDSimulationSeam{}; }
  void TearDown() override {
    gSimulationSeam = KDSimulationSeam{};
    gUnitConditionTables = KDUnitConditionTables{};
  }
};

TEST_F(KDUnitGoalTest, NewGoalsCountAndTheFactoryLeavesTheCounter) {
  gSimulationSeam.mGameTime = 31415;
  const uint32_t theBefore = gGoalSerialCounter;
  auto theFirst = KDTestMove(GE3DPoint{}, {.mPlayerInitiated = 1});
  auto theSecond = std::make_unique<TypedGoal>(kkdugtAttackUnit);
  EXPECT_EQ(theFirst->mSerialNumber, theBefore + 1);
  EXPECT_EQ(theSecond->mSerialNumber, theBefore + 2);
  EXPECT_EQ(theFirst->mCreationTime, 31415u);
  EXPECT_EQ(theFirst->mPlayerInitiated, 1);
  EXPECT_EQ(theFirst->mSuspendedAction, 5000u);
  EXPECT_EQ(theFirst->mActive, 1);
  EXPECT_EQ(theFirst->mLastDispatchTime, 0u);
  EXPECT_EQ(theFirst->mPathRequested, 0);
  EXPECT_EQ(theFirst->mAuxValue, 0);

  for (uint8_t theType : {uint8_t{kkdugtLocation}, uint8_t{kkdugtHealUnit}}) {
    SCOPED_TRACE(static_cast<int>(theType));
    std::unique_ptr<KDUnitGoal> theRestored = KDCreateUnitGoalByType(theType);
    ASSERT_NE(theRestored, nullptr);
    EXPECT_EQ(theRestored->mGoalType, theType);
    EXPECT_EQ(theRestored->mPlayerInitiated, 0);
    // A factory goal shows the counter's present value without advancing it. Restore later
    // replaces it with the saved number, so loading must not use up numbers meant for new goals.
    EXPECT_EQ(theRestored->mSerialNumber, theBefore + 2);
    EXPECT_EQ(gGoalSerialCounter, theBefore + 2);
  }
  // A copy is a new goal of the same type and player-initiated flag.
  const TypedGoal theCopy(*theSecond);
  // The copy constructor takes the next number and does not share the original's, so a Clone built
  // on it is numbered as a new goal too.
  EXPECT_EQ(theCopy.mSerialNumber, theBefore + 3);
  EXPECT_EQ(theCopy.mGoalType, kkdugtAttackUnit);
}

TEST_F(KDUnitGoalTest, FactoryMakesNoGoalForIdsOutsideTheTable) {
  const uint32_t theBefore = gGoalSerialCounter;
  // The list mixes gaps between known ids with values up to 255, the largest a byte holds. The
  // unchanged counter shows that no goal was counted on the way to the null answer.
  for (int theType : {0, 5, 9, 13, 14, 16, 200, 255}) {
    SCOPED_TRACE(theType);
    EXPECT_EQ(KDCreateUnitGoalByType(static_cast<uint8_t>(theType)), nullptr);
  }
  EXPECT_EQ(gGoalSerialCounter, theBefore);
}

TEST_F(KDUnitGoalTest, CombatFlagByTypeAndAfterRepairPointers) {
  const struct {
    uint8_t mType;
    uint8_t mCombat;
  } theCases[] = {{kkdugtLocation, 0}, {kkdugtAttackUnit, 1}, {kkdugtAttackGround, 1}, {kkdugtBuildRepair, 0},
                  {kkdugtGather, 0},   {kkdugtCastCalamity, 1}, {kkdugtHealUnit, 0}};
  for (const auto& theCase : theCases) {
    SCOPED_TRACE(static_cast<int>(theCase.mType));
    TypedGoal theGoal(theCase.mType);
    EXPECT_EQ(theGoal.mCombat, theCase.mCombat);
    // A goal read from a saved game has it clear until its pointers are repaired.
    theGoal.mCombat = 0;
    // The combat flag is not among the bytes of the base record, so RepairPointers has to derive
    // it again from the goal type. Leaving out that call after a load would leave attack goals at
    // 0.
    EXPECT_EQ(theGoal.RepairPointers(kkdMajor, kkdMinor), keseOK);
    EXPECT_EQ(theGoal.mCombat, theCase.mCombat);
  }
  // The factory's goals carry 0 until then.
  std::unique_ptr<KDUnitGoal> theRestored = KDCreateUnitGoalByType(kkdugtLocation);
  EXPECT_EQ(theRestored->mCombat, 0);
}

TEST_F(KDUnitGoalTest, BaseRecordIsEighteenBytesInOrder) {
  TypedGoal theGoal(kkdugtAttackUnit, 1);
  // Each wide field gets four different bytes, so a swapped field or a changed byte order shows up
  // in the comparison.
  theGoal.mSuspendedAction = 0x01020304;
  theGoal.mSerialNumber = 0x0A0B0C0D;
  theGoal.mPathRequested = 1;
  theGoal.mLastDispatchTime = 0x11223344;
  theGoal.mCreationTime = 0x55667788;
  theGoal.mAuxValue = 9;  // not saved before 2.30
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(kkdMajor, kkdMinor, theFile), keseOK);
  // Low byte first: the suspended action 0x01020304 gives 04 03 02 01, then one byte for the
  // player flag, four for the serial number, one for the path flag, four for the dispatch time and
  // four for the creation time. That is 4 + 1 + 4 + 1 + 4 + 4 = 18.
  const std::vector<uint8_t> theExpected = {0x04, 0x03, 0x02, 0x01, 0x01, 0x0D, 0x0C, 0x0B, 0x0A,
                                            0x01, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
  EXPECT_EQ(theFile.GetBytes(), theExpected);

  TypedGoal theRead(kkdugtAttackUnit);
  theFile.Rewind();
  ASSERT_EQ(theRead.Restore(kkdMajor, kkdMinor, theFile), keseOK);
  EXPECT_EQ(theRead.mSuspendedAction, 0x01020304u);
  EXPECT_EQ(theRead.mPlayerInitiated, 1);
  EXPECT_EQ(theRead.mSerialNumber, 0x0A0B0C0Du);
  EXPECT_EQ(theRead.mPathRequested, 1);
  EXPECT_EQ(theRead.mLastDispatchTime, 0x11223344u);
  EXPECT_EQ(theRead.mCreationTime, 0x55667788u);
  EXPECT_EQ(theRead.mAuxValue, 0);

  // Every cut of the record fails with the file's error.
  for (size_t theLength = 0; theLength < theExpected.size(); ++theLength) {
    SCOPED_TRACE(theLength);
    FSMemoryFile theShort;
    for (size_t i = 0; i < theLength; ++i) theShort.Write(theExpected[i]);
    theShort.Rewind();
    TypedGoal theCut(kkdugtAttackUnit);
    EXPECT_EQ(theCut.Restore(kkdMajor, kkdMinor, theShort), keseReadFailed);
  }
}

TEST_F(KDUnitGoalTest, TheTryCounterIsSavedFromVersion30) {
  // Up to 2.29 the record ends at the creation time and a loaded goal starts
  // its tries from 0; from 2.30 the counter follows it.
  const struct {
    uint32_t mMinor;
    size_t mBytes;
    int32_t mLoaded;
  } theCases[] = {{25, 18, 0}, {29, 18, 0}, {30, 22, 7}, {31, 22, 7}};
  for (const auto& theCase : theCases) {
    SCOPED_TRACE(theCase.mMinor);
    TypedGoal theGoal(kkdugtLocation);
    theGoal.mAuxValue = 7;
    FSMemoryFile theFile;
    ASSERT_EQ(theGoal.Persist(2, theCase.mMinor, theFile), keseOK);
    EXPECT_EQ(theFile.GetBytes().size(), theCase.mBytes);
    TypedGoal theRead(kkdugtLocation);
    theRead.mAuxValue = 3;  // a goal reused for the read holds no stale count
    theFile.Rewind();
    ASSERT_EQ(theRead.Restore(2, theCase.mMinor, theFile), keseOK);
    EXPECT_EQ(theRead.mAuxValue, theCase.mLoaded);
    // A record cut inside the counter fails.
    if (theCase.mBytes > 18) {
      FSMemoryFile theShort;
      // The loop stops one byte early, so 21 of the 22 bytes are copied and the counter has three
      // of its four.
      for (size_t i = 0; i + 1 < theCase.mBytes; ++i) theShort.Write(theFile.GetBytes()[i]);
      theShort.Rewind();
      TypedGoal theCut(kkdugtLocation);
      EXPECT_EQ(theCut.Restore(2, theCase.mMinor, theShort), keseReadFailed);
    }
  }
}

TEST_F(KDUnitGoalTest, BaseAnswers) {
  TypedGoal theGoal(kkdugtGather);
  int32_t theFallback = 1234;
  theGoal.mActive = 0;
  // The base answers with mActive and leaves the argument at 1234.
  EXPECT_EQ(theGoal.GetActiveFlag(theFallback), 0);
  EXPECT_EQ(theFallback, 1234);
  EXPECT_EQ(theGoal.GetAuxLimit(), 3);
  EXPECT_EQ(theGoal.GetCommandID(), 0);
  theGoal.SetParameter(777);
  EXPECT_EQ(theGoal.GetParameter(), 777u);
  theGoal.SetAuxValue(4);
  EXPECT_EQ(theGoal.mAuxValue, 4);
  GE3DPoint thePoint;
  // A null group is accepted here, and the point is filled from GetTargetPoint, hence z = 3.
  theGoal.ReportTargetToGroup(nullptr, thePoint);
  EXPECT_EQ(thePoint.z, 3.0f);
  EXPECT_FALSE(theGoal.AcceptsUnits());
  const KDUnitConditionFunction theFacing = theGoal.GetConditionTest(9014);
  ASSERT_NE(theFacing, nullptr);
  // The base's test for 9014 answers true without needing a unit. The other two ids have no test
  // in the base; goal kinds supply them through their own tables.
  EXPECT_TRUE(theFacing(nullptr, &theGoal));
  EXPECT_EQ(theGoal.GetConditionTest(9015), nullptr);
  EXPECT_EQ(theGoal.GetConditionTest(18003), nullptr);
}

TEST_F(KDUnitGoalTest, ConditionTablesByGoalType) {
  // The lookups below read the global tables, which hold nothing for these goals until this call.
  // TearDown empties them again for the next test.
  KDInstallUnitGoalConditionTables();
  const struct {
    uint8_t mType;
    int32_t mCondition;
    bool mAnswered;
  } theCases[] = {
      {kkdugtLocation, 8014, true},      {kkdugtLocation, 9015, true},   {kkdugtLocation, 18003, false},
      {kkdugtHealUnit, 18003, true},     {kkdugtHealUnit, 9015, true},   {kkdugtAttackUnit, 9014, true},
      {kkdugtAttackUnit, 9015, false},   {kkdugtLoadGarrison, 9014, true},
      {kkdugtGather, 4029, true},        {kkdugtGather, 4041, false},    {kkdugtBuildRepair, 4041, true},
      {kkdugtBuildRepair, 4029, false},  {kkdugtLoadTransport, 12002, true}, {kkdugtLoadTransport, 9015, false},
      {kkdugtLoadGarrison, 12009, true},
  };
  for (const auto& theCase : theCases) {
    SCOPED_TRACE(testing::Message() << int{theCase.mType} << " " << theCase.mCondition);
    const KDUnitConditionLookup theTable = gUnitConditionTables.mGoals[theCase.mType];
    ASSERT_NE(theTable, nullptr);
    // Only the presence of a test is compared, not its answer. Gather and build goals differ here:
    // 4029 belongs to the first alone and 4041 to the second alone.
    EXPECT_EQ(theTable(theCase.mCondition) != nullptr, theCase.mAnswered);
  }
  // Ids that name no goal have no table.
  for (uint8_t theType : {uint8_t{5}, uint8_t{9}, uint8_t{13}, uint8_t{14}}) {
    EXPECT_EQ(gUnitConditionTables.mGoals[theType], nullptr);
  }
}
}  // namespace
