// Goal queue records: a save read back saves the same bytes, entries that
// name no goal kind, short files, and the unit's queues with extra records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"

namespace {
constexpr uint8_t kkdTestGoalType = 200;
constexpr uint32_t kkdMajor = 2, kkdMinor = 25;

/// A goal kind with a record of its own after the base's.
class KDTestGoal : public KDUnitGoal {
 public:
  explicit KDTestGoal(int32_t inPayload = 0, uint8_t inFlag = 0)
      : KDUnitGoal(kkdTestGoalType), mPayload(inPayload), mFlag(inFlag) {}
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<KDTestGoal>(*this); }
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override {
    ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
    if (theResult == keseOK) theResult = outFile.Write(mPayload);
    if (theResult == keseOK) theResult = outFile.Write(mFlag);
    return theResult;
  }
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override {
    ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
    if (theResult == keseOK) theResult = inFile.Read(mPayload);
    if (theResult == keseOK) theResult = inFile.Read(mFlag);
    return theResult;
  }
  void OnDropped(KDComplexUnit*) override { ++sDropped; }

  static inline int sDropped = 0;
  int32_t mPayload;
  uint8_t mFlag;
};

std::unique_ptr<KDUnitGoal> MakeTestGoal() { return std::make_unique<KDTestGoal>(); }

class KDGoalQueueRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    KDRegisterUnitGoalType(kkdTestGoalType, &MakeTestGoal);
    KDTestGoal::sDropped = 0;
  }
  void TearDown() override { KDRegisterUnitGoalType(kkdTestGoalType, nullptr); }

  static void AddGoal(KDGoalQueueContainer& ioQueue, int32_t inPayload, uint8_t inFlag, int32_t inResume, uint8_t inValue) {
    auto theGoal = std::make_unique<KDTestGoal>(inPayload, inFlag);
    theGoal->mResumeActionID = inResume;
    theGoal->mGoalValue = inValue;
    ioQueue.PushBack(std::move(theGoal));
  }
  /// Writes one test-goal entry (type byte and record) by hand.
  static void WriteEntry(FSMemoryFile& ioFile, int32_t inPayload) {
    ioFile.Write(kkdTestGoalType);
    ioFile.Write(int32_t{5000});
    ioFile.Write(uint8_t{1});
    ioFile.Write(inPayload);
    ioFile.Write(uint8_t{0});
  }
  static void WriteTimer(FSMemoryFile& ioFile) {
    ioFile.Write(uint32_t{100});
    ioFile.Write(uint32_t{200});
    ioFile.Write(uint8_t{1});
  }
};

TEST_F(KDGoalQueueRecord, SaveLoadSaveGivesTheSameBytesAndGoals) {
  KDGoalQueueContainer theQueue;
  AddGoal(theQueue, 7, 1, 2013, 1);
  AddGoal(theQueue, -40000, 0, 5000, 0);
  AddGoal(theQueue, 0x7fffffff, 255, 8000, 3);
  theQueue.mTimerStart = 123456;
  theQueue.mTimerDuration = 5000;
  theQueue.mTimerRunning = 1;
  FSMemoryFile theFirst;
  ASSERT_EQ(theQueue.Save(kkdMajor, kkdMinor, theFirst), keseOK);
  // count + 3 × (type + 4 + 1 + 4 + 1) + timer
  EXPECT_EQ(theFirst.GetLength(), 4u + 3u * 11u + 9u);

  theFirst.Rewind();
  KDGoalQueueContainer theCopy;
  ASSERT_EQ(theCopy.Load(kkdMajor, kkdMinor, theFirst), keseOK);
  EXPECT_EQ(theFirst.GetPosition(), theFirst.GetLength());
  ASSERT_EQ(theCopy.GetCount(), 3u);
  const auto* theLast = static_cast<const KDTestGoal*>(theCopy.GetAt(2));
  EXPECT_EQ(theLast->mPayload, 0x7fffffff);
  EXPECT_EQ(theLast->mFlag, 255);
  EXPECT_EQ(theLast->mResumeActionID, 8000);
  EXPECT_EQ(theLast->mGoalValue, 3);
  EXPECT_EQ(theCopy.mTimerStart, 123456u);
  EXPECT_EQ(theCopy.mTimerDuration, 5000u);
  EXPECT_EQ(theCopy.mTimerRunning, 1);

  FSMemoryFile theSecond;
  ASSERT_EQ(theCopy.Save(kkdMajor, kkdMinor, theSecond), keseOK);
  EXPECT_EQ(theSecond.GetBytes(), theFirst.GetBytes());
}

TEST_F(KDGoalQueueRecord, LoadDropsTheGoalsItHeldFirst) {
  KDGoalQueueContainer theQueue;
  AddGoal(theQueue, 1, 0, 5000, 0);
  AddGoal(theQueue, 2, 0, 5000, 0);
  FSMemoryFile theFile;
  theFile.Write(uint32_t{1});
  WriteEntry(theFile, 9);
  WriteTimer(theFile);
  theFile.Rewind();
  ASSERT_EQ(theQueue.Load(kkdMajor, kkdMinor, theFile), keseOK);
  EXPECT_EQ(KDTestGoal::sDropped, 2);
  ASSERT_EQ(theQueue.GetCount(), 1u);
  EXPECT_EQ(static_cast<const KDTestGoal*>(theQueue.GetFront())->mPayload, 9);
}

TEST_F(KDGoalQueueRecord, EntriesThatNameNoGoalAndShortFiles) {
  struct Case {
    const char* mName;
    void (*mWrite)(FSMemoryFile&);
    ESResult mResult;
    size_t mGoals;
  };
  const Case theCases[] = {
      {"type 9 carries nothing and is skipped",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{3});
         WriteEntry(f, 1);
         f.Write(uint8_t{9});
         WriteEntry(f, 2);
         WriteTimer(f);
       },
       keseOK, 2},
      {"a type no kind is registered for fails the read",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{2});
         WriteEntry(f, 1);
         f.Write(uint8_t{13});
         WriteEntry(f, 2);
         WriteTimer(f);
       },
       keseCorruptData, 1},
      {"a goal cut short is dropped and the error returned",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{2});
         WriteEntry(f, 1);
         f.Write(kkdTestGoalType);
         f.Write(int32_t{5000});
       },
       keseReadFailed, 1},
      {"a huge count in a short file ends at the file's end",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{0xffffffffu});
         WriteEntry(f, 1);
       },
       keseReadFailed, 1},
      {"the timer missing",
       [](FSMemoryFile& f) {
         f.Write(uint32_t{0});
         f.Write(uint32_t{100});
       },
       keseReadFailed, 0},
  };
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    FSMemoryFile theFile;
    theCase.mWrite(theFile);
    theFile.Rewind();
    KDGoalQueueContainer theQueue;
    EXPECT_EQ(theQueue.Load(kkdMajor, kkdMinor, theFile), theCase.mResult);
    EXPECT_EQ(theQueue.GetCount(), theCase.mGoals);
  }
}

TEST_F(KDGoalQueueRecord, FactoryMakesOnlyRegisteredKindsOfTheirOwnType) {
  EXPECT_NE(KDCreateUnitGoalByType(kkdTestGoalType), nullptr);
  EXPECT_EQ(KDCreateUnitGoalByType(9), nullptr);
  // A maker registered under a type that its goal does not carry is refused,
  // so that no record is read with another kind's layout.
  KDRegisterUnitGoalType(14, &MakeTestGoal);
  EXPECT_EQ(KDCreateUnitGoalByType(14), nullptr);
  KDRegisterUnitGoalType(14, nullptr);
}

TEST_F(KDGoalQueueRecord, UnitReadsExtraQueueRecordsAndDropsThem) {
  KDComplexUnit* theSource = KDComplexUnit::TakeComplexUnitFromPool();
  theSource->ResetComplex(3, false);
  AddGoal(*theSource->GetGoalList(0), 11, 0, 5000, 1);
  AddGoal(*theSource->GetGoalList(2), 22, 0, 5000, 0);
  FSMemoryFile theFile;
  ASSERT_EQ(theSource->SaveGoalQueues(kkdMajor, kkdMinor, theFile), keseOK);
  theFile.Write(uint32_t{0xabcdef01});  // what the unit's record goes on with

  KDComplexUnit* theTarget = KDComplexUnit::TakeComplexUnitFromPool();
  theFile.Rewind();
  ASSERT_EQ(theTarget->LoadGoalQueues(kkdMajor, kkdMinor, theFile), keseOK);
  ASSERT_EQ(theTarget->mGoalQueues.size(), 1u);
  ASSERT_EQ(theTarget->mGoalQueues[0].GetCount(), 1u);
  EXPECT_EQ(static_cast<const KDTestGoal*>(theTarget->mGoalQueues[0].GetFront())->mPayload, 11);
  EXPECT_EQ(theTarget->mCurrentGoal, theTarget->mGoalQueues[0].GetFront());
  EXPECT_EQ(theTarget->mCurrentGoalKind, kkdTestGoalType);
  uint32_t theNext = 0;
  ASSERT_EQ(theFile.Read(theNext), keseOK);
  EXPECT_EQ(theNext, 0xabcdef01u);
  // The goal of the dropped third record was told so.
  EXPECT_EQ(KDTestGoal::sDropped, 1);

  theSource->Dereference();
  theTarget->Dereference();
}
}  // namespace
