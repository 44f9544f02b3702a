// Goal queues: records of move and heal goals read back byte for byte,
// entries that name no goal kind, short files, the unit's queues with extra
// records, deep copies, the standing-order timer and the primary-goal count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDGoalTestSupport.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
// Runs goal queues through save and restore, deep copying, editing and timing, and checks both the
// goals that remain and what those goals were told. Streams come either from Persist or from
// hand-written bytes (WriteMoveEntry for a goal, WriteTimer for the tail); they are rewound and
// handed to Restore, and FirstX then tells the restored moves apart by their x coordinate. Where
// the order of notifications matters, LogGoal objects append to a log owned by the test. The
// fixture's tests share the global gSimulationSeam, whose mGameTime acts as the queue's clock, so
// it is reset before and after each of them.
constexpr uint32_t kkdMajor = 2, kkdMinor = 25;
/// Base record 18 bytes, then the move goal's 23.
constexpr size_t kkdMoveRecordSize = 18 + 12 + 1 + 4 + 6;

/// A goal that logs what the queue does to it.
class LogGoal : public KDTestGoalBase {
 public:
  // The default type makes a plain LogGoal an attack goal, which the primary-goal test relies on.
  // The log is borrowed, so tests declare it before the queues whose goals write to it.
  LogGoal(std::vector<std::string>* inLog, std::string inName, uint8_t inType = kkdugtAttackUnit)
      : KDTestGoalBase(inType, 0), mLog(inLog), mName(std::move(inName)) {}
  // The added apostrophe counts generations: "a" is cloned to "a'" and that to "a''". mAttachedTo
  // is left out on purpose of the copy, so a clone starts at nullptr and shows a unit only once
  // the queue attaches it.
  LogGoal(const LogGoal& inOther) : KDTestGoalBase(inOther), mLog(inOther.mLog), mName(inOther.mName + "'") {}
  // Goes through the copy constructor, which logs nothing, so cloning shows up only through the
  // renamed goal's later attach entry.
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<LogGoal>(*this); }
  void AttachToUnit(KDComplexUnit* inUnit) override {
    mAttachedTo = inUnit;
    mLog->push_back("attach " + mName);
  }
  // The unit is ignored because queues without a unit drop goals too; only the name and the order
  // are logged.
  void OnDropped(KDComplexUnit*) override { mLog->push_back("drop " + mName); }

  std::vector<std::string>* mLog;
  std::string mName;
  KDComplexUnit* mAttachedTo = nullptr;
};

/// Writes one move-goal entry (type byte and record) by hand.
void WriteMoveEntry(FSMemoryFile& ioFile, float inX) {
  // The type byte stands outside the record and tells Restore which kind of goal to read next.
  ioFile.Write(uint8_t{kkdugtLocation});
  // From here to the creation time is the base record: 4 + 1 + 4 + 1 + 4 + 4 = 18 bytes. Width and
  // order must match what Restore reads, since the stream carries no field names.
  ioFile.Write(uint32_t{5000});  // suspended action
  ioFile.Write(uint8_t{1});       // player-initiated
  ioFile.Write(uint32_t{77});     // serial number
  ioFile.Write(uint8_t{0});       // path requested
  ioFile.Write(uint32_t{0});      // last dispatch time
  ioFile.Write(uint32_t{0});      // creation time
  // The target point starts the move goal's own 23 bytes. Only x varies, which is enough for
  // FirstX to identify the entry.
  ioFile.Write(inX);
  ioFile.Write(0.0f);
  ioFile.Write(0.0f);
  ioFile.Write(uint8_t{1});  // forced move
  ioFile.Write(0.0f);        // yaw
  for (int i = 0; i < 6; ++i) ioFile.Write(uint8_t{0});  // should face .. retaliation
}

// Writes the nine bytes that follow the last goal: start 100, duration 200, running 1. The case
// table expects 200 wherever the read gets this far and 0 where it stops earlier.
void WriteTimer(FSMemoryFile& ioFile) {
  ioFile.Write(uint32_t{100});
  ioFile.Write(uint32_t{200});
  ioFile.Write(uint8_t{1});
}

// Dereferences GetAt without a check, so callers first assert the count to keep the index in
// range.
float FirstX(const KDGoalQueueContainer& inQueue, size_t inIndex) {
  GE3DPoint thePoint;
  inQueue.GetAt(inIndex)->GetTargetPoint(thePoint);
  return thePoint.x;
}

TEST(KDGoalQueueRecord, MoveAndHealGoalsSaveAndReadBackByteForByte) {
  KDGoalQueueContainer theQueue;
  // The group path state is set to 3 so that reading back 0 proves the record leaves it out,
  // rather than the value having been 0 all along.
  auto theMove = KDTestMove(GE3DPoint{3.5f, -2.0f, 0.25f},
                            {.mPlayerInitiated = 1, .mForcedMove = 1, .mShouldFace = 1, .mYaw = 1.25f,
                             .mAutoWaypoint = 1, .mGroupPathState = 3, .mPatrol = 1, .mMovingIntoRange = 1,
                             .mRetaliation = 1});
  theMove->mUseGroupMovement = 1;
  theMove->mSuspendedAction = 2013;
  theMove->mPathRequested = 1;
  theMove->mLastDispatchTime = 4444;
  theMove->mCreationTime = 1234;
  theMove->mSerialNumber = 99;
  theQueue.Append(std::move(theMove));
  auto theHeal = std::make_unique<KDUGHealUnit>(uint8_t{0});
  // With this flag set the heal record is nine bytes: the flag, the healee's ID and the elapsed
  // time. With it clear, as in the next heal goal, the flag is the entire record.
  theHeal->mHasRestoredHealee = 1;
  theHeal->mRestoredHealeeID = 0x01000042;
  theHeal->mElapsed = 750;
  theQueue.Append(std::move(theHeal));
  theQueue.Append(std::make_unique<KDUGHealUnit>(uint8_t{1}));  // no healee: one byte
  theQueue.mTimerStart = 123456;
  theQueue.mTimerDuration = 5000;
  theQueue.mTimerRunning = 1;
  FSMemoryFile theFirst;
  // The length checked next is 4 + 42 + 10 + 2 + 9 = 67 bytes. It pins the format, which a save
  // and restore that were wrong in the same way would not.
  ASSERT_EQ(theQueue.Persist(kkdMajor, kkdMinor, theFirst), keseOK);
  // count + (type + move) + (type + 9) + (type + 1) + timer
  EXPECT_EQ(theFirst.GetLength(), 4u + (1u + kkdMoveRecordSize) + 10u + 2u + 9u);

  theFirst.Rewind();
  KDGoalQueueContainer theCopy;
  ASSERT_EQ(theCopy.Restore(kkdMajor, kkdMinor, theFirst), keseOK);
  // Ending exactly at the file's end shows that Restore consumed all the bytes, so data stored
  // after a queue would be read from the right place.
  EXPECT_EQ(theFirst.GetPosition(), theFirst.GetLength());
  ASSERT_EQ(theCopy.GetCount(), 3u);
  const auto* theRead = dynamic_cast<const KDUGLocation*>(theCopy.GetAt(0));
  ASSERT_NE(theRead, nullptr);
  EXPECT_EQ(theRead->mGoalType, kkdugtLocation);
  EXPECT_EQ(theRead->mSerialNumber, 99u);
  EXPECT_EQ(theRead->mSuspendedAction, 2013u);
  EXPECT_EQ(theRead->mCreationTime, 1234u);
  EXPECT_EQ(theRead->mYaw, 1.25f);
  EXPECT_EQ(theRead->mRetaliation, 1);
  EXPECT_EQ(theRead->mGroupPathState, 0);  // not saved
  const auto* theHealRead = dynamic_cast<const KDUGHealUnit*>(theCopy.GetAt(1));
  ASSERT_NE(theHealRead, nullptr);
  EXPECT_EQ(theHealRead->mRestoredHealeeID, 0x01000042u);
  EXPECT_EQ(theHealRead->mElapsed, 750);
  EXPECT_EQ(theCopy.GetAt(2)->mGoalType, kkdugtHealUnit);
  EXPECT_EQ(theCopy.mTimerStart, 123456u);
  EXPECT_EQ(theCopy.mTimerDuration, 5000u);
  EXPECT_EQ(theCopy.mTimerRunning, 1);

  FSMemoryFile theSecond;
  ASSERT_EQ(theCopy.Persist(kkdMajor, kkdMinor, theSecond), keseOK);
  // Comparing the bytes also covers saved fields that have no check of their own above, such as
  // mPathRequested and mLastDispatchTime.
  EXPECT_EQ(theSecond.GetBytes(), theFirst.GetBytes());
}

TEST(KDGoalQueueRecord, RestoreDropsTheGoalsItHeldFirst) {
  std::vector<std::string> theLog;
  KDGoalQueueContainer theQueue;
  theQueue.Append(std::make_unique<LogGoal>(&theLog, "a"));
  theQueue.Append(std::make_unique<LogGoal>(&theLog, "b"));
  FSMemoryFile theFile;
  theFile.Write(uint32_t{1});
  WriteMoveEntry(theFile, 9.0f);
  WriteTimer(theFile);
  theFile.Rewind();
  // Forgets what the appends logged, so that only the effects of Restore are compared.
  theLog.clear();
  ASSERT_EQ(theQueue.Restore(kkdMajor, kkdMinor, theFile), keseOK);
  // The old goals are told from front to back. The goal read from the file is a real move goal and
  // writes nothing here.
  EXPECT_EQ(theLog, (std::vector<std::string>{"drop a", "drop b"}));
  ASSERT_EQ(theQueue.GetCount(), 1u);
  EXPECT_EQ(FirstX(theQueue, 0), 9.0f);
}

TEST(KDGoalQueueRecord, EntriesThatNameNoGoalAndShortFiles) {
  // One stream and its outcome. mGoals holds the x values of the goals that must remain even when
  // the read fails, and mWrite can be a plain function pointer because the lambdas capture
  // nothing.
  struct Case {
    const char* mName;
    void (*mWrite)(FSMemoryFile&);
    ESResult mResult;
    std::vector<float> mGoals;
    uint32_t mTimerDuration;
  };
  const Case theCases[] = {
      {"type 9 carries nothing and is skipped",
       [](FSMemoryFile& f) {
         // The count covers entries, not goals: three entries, one of them the bare type byte 9,
         // leave two goals.
         f.Write(uint32_t{3});
         WriteMoveEntry(f, 1.0f);
         f.Write(uint8_t{9});
         WriteMoveEntry(f, 2.0f);
         WriteTimer(f);
       },
       keseOK, {1.0f, 2.0f}, 200},
      {"count 0 still reads the timer",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{0});
         WriteTimer(f);
       },
       keseOK, {}, 200},
      {"a type that names no goal kind fails the read",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{2});
         WriteMoveEntry(f, 1.0f);
         // Nothing says how long an unknown entry is, so reading cannot resume after it. The
         // second move and the timer stay unread, which leaves one goal and a duration of 0.
         f.Write(uint8_t{13});
         WriteMoveEntry(f, 2.0f);
         WriteTimer(f);
       },
       keseCorruptData, {1.0f}, 0},
      {"a goal cut short is dropped and the error returned",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{2});
         WriteMoveEntry(f, 1.0f);
         f.Write(uint8_t{kkdugtLocation});
         // Four bytes of the 18-byte base record, after which the file ends. The half-read goal
         // must not reach the queue, while the complete one before it stays.
         f.Write(int32_t{5000});
       },
       keseReadFailed, {1.0f}, 0},
      {"a huge count in a short file ends at the file's end",
       [](FSMemoryFile& f) {
         // The loop has to stop at the first failed read, and the count must not be used to
         // reserve memory for over four billion entries.
         f.Write(uint32_t{0xffffffffu});
         WriteMoveEntry(f, 1.0f);
       },
       keseReadFailed, {1.0f}, 0},
      {"the timer missing",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{0});
         // Only the timer's start is present, four of its nine bytes.
         f.Write(uint32_t{100});
       },
       keseReadFailed, {}, 0},
  };
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    FSMemoryFile theFile;
    theCase.mWrite(theFile);
    theFile.Rewind();
    KDGoalQueueContainer theQueue;
    EXPECT_EQ(theQueue.Restore(kkdMajor, kkdMinor, theFile), theCase.mResult);
    // Stops the case on a wrong count, because the loop below indexes the queue by the expected
    // size.
    ASSERT_EQ(theQueue.GetCount(), theCase.mGoals.size());
    for (size_t i = 0; i < theCase.mGoals.size(); ++i) EXPECT_EQ(FirstX(theQueue, i), theCase.mGoals[i]);
    EXPECT_EQ(theQueue.mTimerDuration, theCase.mTimerDuration);
  }
}

// Owns the units the tests take from the pool, one reference each, and gives them back in
// TearDown. By then the test body's local queues are destroyed, so none outlives its unit.
class KDGoalQueueUnit : public ::testing::Test {
 protected:
  void SetUp() override { gSimulationSeam = KDSimulationSeam{}; }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->Dereference();
    gSimulationSeam = KDSimulationSeam{};
  }
  KDComplexUnit* MakeUnit(uint32_t inQueues) {
    KDComplexUnit* theUnit = KDComplexUnit::TakeComplexUnitFromPool();
    theUnit->ResetComplex(inQueues, false);
    mUnits.push_back(theUnit);
    return theUnit;
  }
  std::vector<KDComplexUnit*> mUnits;
};

TEST_F(KDGoalQueueUnit, UnitReadsExtraQueueRecordsAndDropsThem) {
  // Queue 1 stays empty, so the one-queue target has to read past an empty record as well as one
  // with a goal.
  KDComplexUnit* theSource = MakeUnit(3);
  theSource->GetGoalList(0)->Append(KDTestMove(GE3DPoint{11.0f, 0.0f, 0.0f}));
  theSource->GetGoalList(2)->Append(KDTestMove(GE3DPoint{22.0f, 0.0f, 0.0f}));
  FSMemoryFile theFile;
  ASSERT_EQ(theSource->SaveGoalQueues(kkdMajor, kkdMinor, theFile), keseOK);
  theFile.Write(uint32_t{0xabcdef01});  // what the unit's record goes on with

  KDComplexUnit* theTarget = MakeUnit(1);
  theFile.Rewind();
  ASSERT_EQ(theTarget->LoadGoalQueues(kkdMajor, kkdMinor, theFile), keseOK);
  ASSERT_EQ(theTarget->mGoalQueues.size(), 1u);
  ASSERT_EQ(theTarget->mGoalQueues[0].GetCount(), 1u);
  EXPECT_EQ(FirstX(theTarget->mGoalQueues[0], 0), 11.0f);
  // Loading also sets the unit's current goal from the front of queue 0; the goal's address is not
  // saved and has to be found again.
  EXPECT_EQ(theTarget->mCurrentGoal, theTarget->mGoalQueues[0].GetFront());
  EXPECT_EQ(theTarget->mCurrentGoalKind, kkdugtLocation);
  uint32_t theNext = 0;
  // If the extra queues were not read to their end, this would pick up bytes of a queue record
  // instead of the marker.
  ASSERT_EQ(theFile.Read(theNext), keseOK);
  EXPECT_EQ(theNext, 0xabcdef01u);
}

TEST_F(KDGoalQueueUnit, CopiesHoldClonesAttachedToTheCopysUnit) {
  std::vector<std::string> theLog;
  KDComplexUnit* theFirstUnit = MakeUnit(1);
  KDComplexUnit* theSecondUnit = MakeUnit(1);
  auto theOriginal = std::make_unique<KDGoalQueueContainer>(theFirstUnit);
  for (const char* theName : {"a", "b", "c"}) theOriginal->Append(std::make_unique<LogGoal>(&theLog, theName));
  // Starts the timer, so the copy has a non-zero duration and a running flag to take over.
  theOriginal->AddTime(700);
  theLog.clear();

  auto theCopy = std::make_unique<KDGoalQueueContainer>(*theOriginal);
  // Only the clones are attached, in queue order; the originals hear nothing of being copied.
  EXPECT_EQ(theLog, (std::vector<std::string>{"attach a'", "attach b'", "attach c'"}));
  ASSERT_EQ(theCopy->GetCount(), 3u);
  EXPECT_EQ(theCopy->mTimerDuration, 700u);
  EXPECT_EQ(theCopy->mTimerRunning, 1);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(theCopy->GetAt(i), theOriginal->GetAt(i));
    EXPECT_EQ(static_cast<LogGoal*>(theCopy->GetAt(i))->mAttachedTo, theFirstUnit);
  }

  // Assignment clears the target first (its goals are told), takes the
  // other's unit; assigning a queue to itself changes nothing.
  KDGoalQueueContainer theOther(theSecondUnit);
  theOther.Append(std::make_unique<LogGoal>(&theLog, "x"));
  theLog.clear();
  theOther = *theCopy;
  EXPECT_EQ(theLog, (std::vector<std::string>{"drop x", "attach a''", "attach b''", "attach c''"}));
  EXPECT_EQ(theOther.GetUnit(), theFirstUnit);
  theLog.clear();
  const KDUnitGoal* theFront = theOther.GetFront();
  // Because assignment clears its target first, assigning a queue to itself without a check would
  // destroy the goals before they could be cloned.
  KDGoalQueueContainer& theSame = theOther;
  theOther = theSame;
  EXPECT_TRUE(theLog.empty());
  EXPECT_EQ(theOther.GetFront(), theFront);

  // Destroying the copy must leave the original's goals alive; goals shared between the two would
  // be gone here.
  theCopy.reset();
  ASSERT_EQ(theOriginal->GetCount(), 3u);
  EXPECT_EQ(static_cast<LogGoal*>(theOriginal->GetAt(2))->mName, "c");
}

TEST_F(KDGoalQueueUnit, InsertPopAndClearTellTheGoals) {
  std::vector<std::string> theLog;
  KDGoalQueueContainer theQueue(MakeUnit(1));
  theQueue.Append(std::make_unique<LogGoal>(&theLog, "a"));
  theQueue.Insert(0, std::make_unique<LogGoal>(&theLog, "front"));
  // An index past the end appends: the queue holds two goals, so 99 puts this one last.
  theQueue.Insert(99, std::make_unique<LogGoal>(&theLog, "back"));
  // Index 1 is counted in the queue as it now stands: "front, a, back" becomes "front, second, a,
  // back".
  theQueue.Insert(1, std::make_unique<LogGoal>(&theLog, "second"));
  std::vector<std::string> theNames;
  for (size_t i = 0; i < theQueue.GetCount(); ++i) theNames.push_back(static_cast<LogGoal*>(theQueue.GetAt(i))->mName);
  EXPECT_EQ(theNames, (std::vector<std::string>{"front", "second", "a", "back"}));
  EXPECT_EQ(static_cast<LogGoal*>(theQueue.Back())->mName, "back");
  theLog.clear();
  theQueue.PopFront();
  theQueue.PopBack();
  EXPECT_EQ(theLog, (std::vector<std::string>{"drop front", "drop back"}));
  // Gives Clear a running timer to reset; otherwise the two timer checks below would pass without
  // it doing anything.
  theQueue.AddTime(50);
  theLog.clear();
  theQueue.Clear();
  EXPECT_EQ(theLog, (std::vector<std::string>{"drop second", "drop a"}));
  EXPECT_TRUE(theQueue.IsEmpty());
  EXPECT_EQ(theQueue.mTimerRunning, 0);
  EXPECT_EQ(theQueue.mTimerDuration, 0u);
}

TEST_F(KDGoalQueueUnit, TimerRunsOnTheGameClockAndExpiresTheQueue) {
  KDGoalQueueContainer theQueue(MakeUnit(1));
  // A timer that never ran expires at once.
  theQueue.Append(KDTestMove(GE3DPoint{}));
  gSimulationSeam.mGameTime = 5;
  theQueue.ExpireIfDue();
  EXPECT_TRUE(theQueue.IsEmpty());

  theQueue.Append(KDTestMove(GE3DPoint{}));
  gSimulationSeam.mGameTime = 10000;
  // The first call starts the timer at 10000. The second, at 10400, only lengthens it, so the end
  // is 10000 + 2000 = 12000 and 1600 remain.
  theQueue.AddTime(1000);
  gSimulationSeam.mGameTime = 10400;
  theQueue.AddTime(1000);
  EXPECT_EQ(theQueue.mTimerStart, 10000u);
  EXPECT_EQ(theQueue.mTimerDuration, 2000u);
  EXPECT_EQ(theQueue.GetTimeLeft(), 1600u);
  // One tick before the end the goal must stay; at exactly 12000 the queue expires, so the limit
  // itself counts as due.
  gSimulationSeam.mGameTime = 11999;
  theQueue.ExpireIfDue();
  EXPECT_EQ(theQueue.GetCount(), 1u);
  gSimulationSeam.mGameTime = 12000;
  EXPECT_EQ(theQueue.GetTimeLeft(), 0u);
  theQueue.ExpireIfDue();
  EXPECT_TRUE(theQueue.IsEmpty());
  EXPECT_EQ(theQueue.mTimerRunning, 0);
  EXPECT_EQ(theQueue.GetTimeLeft(), 0u);
}

TEST_F(KDGoalQueueUnit, TimeLeftOfAnOverdueTimerIsZero) {
  KDGoalQueueContainer theQueue(MakeUnit(1));
  gSimulationSeam.mGameTime = 100;
  theQueue.AddTime(50);
  // The timer ended at 150, 250 ticks ago. In unsigned arithmetic 150 - 400 would wrap to
  // 4294967046, so the overdue case needs its own answer of zero.
  gSimulationSeam.mGameTime = 400;
  EXPECT_EQ(theQueue.GetTimeLeft(), 0u);
}

// Builds each queue from small kind numbers and counts it: moves flagged as auto-waypoints are
// left out, while plain moves, attacks and heals are counted.
TEST(KDGoalQueuePrimary, IntermediateMovesAreNotCounted) {
  std::vector<std::string> theLog;
  struct Case {
    const char* mName;
    std::vector<int> mGoals;  // 0 move, 1 auto-waypoint move, 2 attack, 3 heal
    uint32_t mPrimary;
  };
  const Case theCases[] = {
      {"two intermediate moves and an attack", {1, 1, 2}, 1},
      {"plain moves count", {0, 1, 0}, 2},
      {"a heal goal counts", {3, 1}, 1},
      {"empty", {}, 0},
  };
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDGoalQueueContainer theQueue;
    for (int theKind : theCase.mGoals) {
      // Kinds 0 and 1 serve directly as the auto-waypoint flag, so {0, 1, 0} gives two moves that
      // count and one that does not.
      if (theKind <= 1) theQueue.Append(KDTestMove(GE3DPoint{}, {.mAutoWaypoint = static_cast<uint8_t>(theKind)}));
      if (theKind == 2) theQueue.Append(std::make_unique<LogGoal>(&theLog, "attack"));
      if (theKind == 3) theQueue.Append(std::make_unique<KDUGHealUnit>(uint8_t{0}));
    }
    EXPECT_EQ(theQueue.CountPrimaryGoals(), theCase.mPrimary);
  }
}
}  // namespace
