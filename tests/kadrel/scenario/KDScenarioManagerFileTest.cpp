// The scenario manager's file section and its trigger, condition and counter
// records: layout, version and list-order rules, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KDScenarioFixture.h"
#include "KDSMFailingFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMRecordFile.h"

namespace {

// The helpers below use version 2.25 unless a test passes another pair. A different minor can mean
// a different layout: the trigger test reads 2.12 with check times and 2.11 without them.
constexpr uint32_t kMajor = 2;
constexpr uint32_t kMinor = 25;

// A failing Persist is reported with EXPECT, which doesn't stop the test, so the bytes returned
// may then be incomplete.
template <class Record>
std::vector<unsigned char> BytesOf(Record& inRecord, uint32_t inMajor = kMajor, uint32_t inMinor = kMinor) {
  FSMemoryFile theFile;
  EXPECT_EQ(inRecord.Persist(inMajor, inMinor, theFile), keseOK);
  return theFile.GetBytes();
}

// Hands back the result of Restore instead of checking it, so that tests of damaged files can
// compare the exact error. The helper doesn't check that the whole file was consumed; tests show
// alignment through fields stored late in the record.
template <class Record>
ESResult ReadInto(Record& outRecord, const std::vector<unsigned char>& inBytes, uint32_t inMajor = kMajor,
                  uint32_t inMinor = kMinor) {
  FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
  return outRecord.Restore(inMajor, inMinor, theFile);
}

// Overwrites four bytes in place, in the machine's own byte order. The copy goes through memcpy
// because the place needn't be aligned, such as byte 46 in the broken-chain test. Nothing checks
// the range: inAt + 4 must not exceed the size.
void PutInt(std::vector<unsigned char>& ioBytes, size_t inAt, int32_t inValue) {
  std::memcpy(ioBytes.data() + inAt, &inValue, 4);
}

class KDScenarioFileTest : public KDScenarioFixture {
 protected:
  void TearDown() override {
    // The hook is global and would otherwise still be set when the next test reads a scenario.
    gScenarioIsLoadingScenarioFile = nullptr;
    KDScenarioFixture::TearDown();
  }

  /// A scenario with something in every list that is stored.
  void Populate() {
    KDSMTrigger& t = AddTrigger();
    t.mName = "start";
    t.mDelay = 3;
    t.mNextCheck = 1500.0f;
    t.mCheckInterval = 250.0f;
    t.mNumber = 4;
    // An operator other than none says that another wrapper follows, so this one joins wrapper 0
    // to wrapper 1 set on the next line.
    t.SetConditionOperator(0, kkdsmoOr);
    t.SetConditionWrapper(1, true, 3);
    // Trigger indices count the built-in entries too. Condition 3 above is the first one behind
    // the three built-in conditions, and effect 1 here is the first behind the single built-in
    // effect; both are added further down.
    t.SetEffectWrapper(0, 20, 1);
    KDSMCondition c;
    c.mName = "has";
    c.mText = "hello";
    c.mStance = 1;
    c.mNumber = 11;
    AddCondition(c);
    const int32_t theEffect = AddEffect("win");
    mManager->mEffects[static_cast<size_t>(theEffect)]->mSerial = 5;
    // The due time of 900 already lies behind the clock of 1234.5 set below. Nothing here runs
    // Update, so the entry stays pending and can be compared after reading.
    mManager->QueueEffect(theEffect, 900, 1);
    mManager->mAppliedEffects.emplace_back(new KDSMEffect(UWideString("kept"), 2));
    mManager->mCameraUnits = {17, 18};
    mManager->mClock = 1234.5f;
    mManager->mTriggerCounter = 2;
    mManager->mDescription.mScenarioName = "The pass";
    mManager->mDescription.mObjectives.push_back(KDPScenarioObjective{UWideString("hold"), UWideString("h"), 0});
    mManager->mTextFilePath = "scen.lcl";
    mManager->AddPlayerChatLine(2, UWideString("hi"));
    mManager->StartCounter(UWideString("left"), 30, true, false);
    // Gives the counter an elapsed time other than zero; a counter restored as freshly started
    // would otherwise look the same.
    mManager->mCounter->Advance(4000);
    mManager->AddPlayerObjective(1, 3, 0);
    mManager->mAskedQuestions = {5};
    mManager->mPendingTextureSet = "snow";
    mManager->mTextureBlendLeft = 70;
    auto theObject = std::make_unique<KDSMObject>(UWideString("guards"));
    theObject->mUnitIds = {0x01000003u, 0x01000009u};
    theObject->mMinimumCount = UWideString("/#OC0002");
    theObject->mAreaMode = KDSMObject::kMustHold;
    // Index 2 is the area added just below, since two built-in areas come first.
    theObject->mArea = 2;
    mManager->mObjects.push_back(std::move(theObject));
    auto theArea = std::make_unique<KDSMArea>(UWideString("pass"), 4, 5);
    theArea->SetRectangle(KDSMRectangle{9.5f, 1.0f, 6.25f, 2.0f});
    theArea->mOperator = KDSMArea::kUnion;
    mManager->mAreas.push_back(std::move(theArea));
    auto thePath = std::make_unique<KDSMCameraPath>();
    thePath->mUnitIDs = {17, 18};
    // One length for each unit of the path, and the total is their sum: 0 + 4.5 = 4.5.
    thePath->mSegmentLengths = {0.0f, 4.5f};
    thePath->mTotalLength = 4.5f;
    thePath->mName = "fly";
    thePath->mHasSound = 1;
    thePath->mSound = "wind";
    mManager->mCameraPaths.push_back(std::move(thePath));
    KDSMDialogMessage theLine(UWideString("Forward!"), 1);
    theLine.mSound = "go.wav";
    theLine.mCameraValue = 1002;
    theLine.mSpeakerUnit = 17;
    mManager->QueueDialogMessage(theLine);
  }
};

// The list counts in the file are zero although the manager read back holds three conditions, one
// effect, one object and two areas. Built-in entries are therefore not stored, and writing them
// would change these bytes.
TEST_F(KDScenarioFileTest, AnEmptyScenarioWritesItsGoldenBytesAndReadsBackToTheBuiltIns) {
  const std::vector<unsigned char> theBytes = BytesOf(*mManager);
  // Nine empty lists, the counters and clocks, an empty description, the
  // scroll values, no dialog messages, no text file, 17 empty chat lists, no
  // counter, no animations and no held units, 17 empty objective lists, no
  // questions, the camera values (path counter 1) and no texture set.
  std::vector<unsigned char> theGolden(9 * 4 + 28 + 36 + 10 + 4 + 4 + 17 * 4 + 1 + 8 + 17 * 4 + 4, 0);
  // Kept apart from the 267 zeros above because its first byte, the path counter's 1, is the one
  // byte of the file that isn't zero.
  const std::vector<unsigned char> theTail = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  theGolden.insert(theGolden.end(), theTail.begin(), theTail.end());
  EXPECT_EQ(theBytes, theGolden);
  KDScenarioManager theRead;
  ASSERT_EQ(ReadInto(theRead, theBytes), keseOK);
  EXPECT_EQ(theRead.mConditions.size(), 3u);
  EXPECT_EQ(theRead.mEffects.size(), 1u);
  EXPECT_EQ(theRead.mObjects.size(), 1u);
  EXPECT_EQ(theRead.mAreas.size(), 2u);
  EXPECT_TRUE(theRead.mTriggers.empty());
}

// Writing the read scenario again and comparing bytes catches stored values that were lost or
// altered. It can't notice a field that both Persist and Restore leave out, so selected fields are
// also checked one by one.
TEST_F(KDScenarioFileTest, APopulatedScenarioComesBackWholeAndWritesTheSameBytes) {
  Populate();
  const std::vector<unsigned char> theBytes = BytesOf(*mManager);
  KDScenarioManager theRead;
  ASSERT_EQ(ReadInto(theRead, theBytes), keseOK);
  EXPECT_EQ(BytesOf(theRead), theBytes);
  ASSERT_EQ(theRead.mTriggers.size(), 1u);
  const KDSMTrigger& t = *theRead.mTriggers[0];
  EXPECT_EQ(t.mName.ToUTF8(), "start");
  EXPECT_EQ(t.mCheckInterval, 250.0f);
  ASSERT_EQ(t.GetConditionWrapperCount(), 2);
  EXPECT_EQ(t.GetConditionWrapper(1)->mConditionIndex, 3);
  EXPECT_EQ(t.GetEffectWrapper(0)->mEffectDelay, 20u);
  EXPECT_EQ(theRead.mConditions[3]->mText.ToUTF8(), "hello");
  // The lookup goes by the effect's mSerial, set to 5 in Populate, and not by its index, which is
  // 1.
  EXPECT_EQ(theRead.FindEffectByNumber(5), theRead.mEffects[1].get());
  ASSERT_EQ(theRead.mObjects.size(), 2u);
  EXPECT_EQ(theRead.mObjects[1]->mUnitIds, (std::vector<uint32_t>{0x01000003u, 0x01000009u}));
  EXPECT_EQ(theRead.mObjects[1]->mArea, 2);
  ASSERT_EQ(theRead.mAreas.size(), 3u);
  EXPECT_EQ(theRead.mAreas[2]->mRectangle.mRight, 6.25f);
  EXPECT_EQ(theRead.mAreas[2]->mOperator, KDSMArea::kUnion);
  ASSERT_EQ(theRead.mPendingEffects.size(), 1u);
  EXPECT_EQ(theRead.mPendingEffects[0].mDueTime, 900u);
  EXPECT_EQ(theRead.mAppliedEffects.size(), 1u);
  EXPECT_EQ(theRead.mClock, 1234.5f);
  EXPECT_EQ(theRead.mDescription, mManager->mDescription);
  EXPECT_EQ(theRead.GetPlayerChatLines(2), std::vector<UWideString>{UWideString("hi")});
  ASSERT_NE(theRead.mCounter, nullptr);
  EXPECT_EQ(theRead.mCounter->mElapsed, 4000u);
  ASSERT_EQ(theRead.GetPlayerObjectives(1)->size(), 1u);
  EXPECT_EQ(theRead.mAskedQuestions, std::vector<int32_t>{5});
  EXPECT_EQ(theRead.mPendingTextureSet.ToUTF8(), "snow");
}

TEST_F(KDScenarioFileTest, AScenarioFileDropsAppliedEffectsASavedGameKeepsThem) {
  Populate();
  const std::vector<unsigned char> theBytes = BytesOf(*mManager);
  for (const bool theScenarioFile : {true, false}) {
    // The lambda below captures nothing, so the value of the current pass reaches it through this
    // static. Both must be set before ReadInto, as the same bytes give zero or one applied effect
    // depending on the hook's answer.
    static bool sScenarioFile;
    sScenarioFile = theScenarioFile;
    gScenarioIsLoadingScenarioFile = [] { return sScenarioFile; };
    KDScenarioManager theRead;
    ASSERT_EQ(ReadInto(theRead, theBytes), keseOK);
    EXPECT_EQ(theRead.mAppliedEffects.size(), theScenarioFile ? 0u : 1u);
  }
}

TEST_F(KDScenarioFileTest, EveryCutAndEveryFailedWriteEndsWithAnError) {
  Populate();
  const std::vector<unsigned char> theBytes = BytesOf(*mManager);
  // Tries each length from zero to one byte short of the whole; the full length is left out
  // because it would succeed. The same number is given to the failing file for the write, and is
  // printed so that a failure names the byte.
  for (uint32_t theLength = 0; theLength < theBytes.size(); ++theLength) {
    FSMemoryFile theFile(theBytes.data(), theLength);
    KDScenarioManager theRead;
    EXPECT_NE(theRead.Restore(kMajor, kMinor, theFile), keseOK) << theLength;
    KDSMFailingFile theOut(theLength);
    EXPECT_NE(mManager->Persist(kMajor, kMinor, theOut), keseOK) << theLength;
  }
}

TEST_F(KDScenarioFileTest, CameraPathsAndDialogLinesComeBack) {
  Populate();
  KDScenarioManager theRead;
  ASSERT_EQ(ReadInto(theRead, BytesOf(*mManager)), keseOK);
  ASSERT_EQ(theRead.mCameraPaths.size(), 1u);
  EXPECT_EQ(theRead.mCameraPaths[0]->mUnitIDs, (std::vector<uint32_t>{17, 18}));
  EXPECT_EQ(theRead.mCameraPaths[0]->mSound.ToUTF8(), "wind");
  ASSERT_EQ(theRead.mDialogMessages.size(), 1u);
  EXPECT_EQ(theRead.mDialogMessages[0].mText.ToUTF8(), "Forward!");
  EXPECT_EQ(theRead.mDialogMessages[0].mCameraValue, 1002);
  // The 1 comes from the second constructor argument of the line in Populate.
  EXPECT_EQ(theRead.mDialogMessages[0].mCinematic, 1);
}

TEST_F(KDScenarioFileTest, AChatCountBeyondTheFileIsDamaged) {
  std::vector<unsigned char> theBytes = BytesOf(*mManager);
  // The first chat-line count follows rows 1 to 14.
  const size_t theChatAt = 9 * 4 + 28 + 36 + 10 + 4 + 4;
  // The place is byte 118, which holds only while the lists before it are empty, so this test must
  // not call Populate. The count claims 268,435,456 lines in a file of 288 bytes and has to give
  // the damaged-count error, not just any failure.
  PutInt(theBytes, theChatAt, 0x10000000);
  KDScenarioManager theRead;
  EXPECT_EQ(ReadInto(theRead, theBytes), kkdsmDamagedCount);
}

TEST_F(KDScenarioFileTest, ObjectConditionsGoBehindAndOnesOnObjectZeroAreDropped) {
  KDSMCondition theObject;
  theObject.mType = kkdsmcObject;
  theObject.mObject = 2;
  theObject.mName = "o2";
  // Copied after the name was set, so it is called "o2" as well. That it was dropped shows in "o2"
  // appearing once in the final list.
  KDSMCondition theNone = theObject;
  theNone.mObject = 0;
  KDSMCondition theUser;
  theUser.mName = "u1";
  KDSMCondition theLast;
  theLast.mName = "u2";
  KDSMCondition theSecondObject = theObject;
  theSecondObject.mName = "o3";
  // Added as none, o2, u1, o3, u2 and expected back as u1, u2, o2, o3. Each group keeps its own
  // order while the object conditions move behind the others, so a condition's index can change
  // between writing and reading.
  for (const KDSMCondition* c : {&theNone, &theObject, &theUser, &theSecondObject, &theLast}) AddCondition(*c);
  KDScenarioManager theRead;
  ASSERT_EQ(ReadInto(theRead, BytesOf(*mManager)), keseOK);
  std::vector<std::string> theNames;
  // Starts at 3 to pass over the built-in conditions.
  for (size_t i = 3; i < theRead.mConditions.size(); ++i) theNames.push_back(theRead.mConditions[i]->mName.ToUTF8());
  EXPECT_EQ(theNames, (std::vector<std::string>{"u1", "u2", "o2", "o3"}));
}

// One row: the stance set before writing, and the one expected after reading.
struct StanceCase {
  int32_t mStored;
  int32_t mRead;
};
class KDSMConditionStanceTest : public ::testing::TestWithParam<StanceCase> {};

TEST_P(KDSMConditionStanceTest, OnlyTheTwoStancesAreKept) {
  KDSMCondition theSource;
  theSource.mStance = GetParam().mStored;
  KDSMCondition theRead;
  ASSERT_EQ(ReadInto(theRead, BytesOf(theSource)), keseOK);
  EXPECT_EQ(theRead.mStance, GetParam().mRead);
}
// Zero stays zero; 7 and -1, which are neither stance, come back as 1 instead of failing the read.
INSTANTIATE_TEST_SUITE_P(Table, KDSMConditionStanceTest,
                         ::testing::Values(StanceCase{0, 0}, StanceCase{1, 1}, StanceCase{7, 1}, StanceCase{-1, 1}));

TEST(KDSMConditionRecordTest, EveryCutFailsAndLaterFieldsNeverShift) {
  KDSMCondition theSource;
  // With both texts filled, a cut can fall inside a text as well as between two fields.
  theSource.mDescription = "desc";
  theSource.mText = "chat";
  theSource.mNumber = 77;
  KDSMExpectEveryCutFails(theSource, BytesOf(theSource));
}

TEST(KDSMTriggerRecordTest, CheckTimesAreStoredFromVersionTwoTwelveOn) {
  KDSMTrigger theSource;
  theSource.mNextCheck = 300.0f;
  theSource.mCheckInterval = 1000.0f;
  theSource.mNumber = 9;
  // Written as 2.25 but read below as 2.12, which works only while the trigger layout is the same
  // in both.
  std::vector<unsigned char> theBytes = BytesOf(theSource);
  KDSMTrigger theNew;
  ASSERT_EQ(ReadInto(theNew, theBytes, 2, 12), keseOK);
  EXPECT_EQ(theNew.mNextCheck, 300.0f);
  EXPECT_EQ(theNew.mCheckInterval, 1000.0f);
  // A 2.11 file has no check times: take them out where they were written.
  const size_t theTimesAt = 4 + 4 + 4 + 4 + 4;
  // Removes bytes 20 to 27, the two four-byte times. The offset counts each text as four bytes and
  // so needs both to be empty.
  theBytes.erase(theBytes.begin() + theTimesAt, theBytes.begin() + theTimesAt + 8);
  KDSMTrigger theOld;
  ASSERT_EQ(ReadInto(theOld, theBytes, 2, 11), keseOK);
  EXPECT_EQ(theOld.mNextCheck, 0.0f);
  // Without stored times the next check is 0 and the interval 500. The number is stored behind the
  // times, so reading 9 shows that the reader skipped nothing.
  EXPECT_EQ(theOld.mCheckInterval, 500.0f);
  EXPECT_EQ(theOld.mNumber, 9);
}

TEST(KDSMTriggerRecordTest, ABrokenChainIsDroppedAndTheFileStaysAligned) {
  KDSMTrigger theSource;
  theSource.SetConditionOperator(0, kkdsmoAnd);
  theSource.SetConditionOperator(1, kkdsmoAnd);
  theSource.SetConditionWrapper(2, false, 6);
  theSource.SetEffectWrapper(0, 33, 2);
  std::vector<unsigned char> theBytes = BytesOf(theSource);
  // Break the chain: the middle wrapper's operator becomes 0.
  // Two empty texts, four flags, delay, true-since, check times, number, count.
  const size_t theWrappersAt = 4 + 4 + 4 + 4 + 4 + 8 + 4 + 4;
  // A wrapper takes nine bytes with its operator one byte in, so the middle one's operator is at
  // 36 + 9 + 1 = 46.
  PutInt(theBytes, theWrappersAt + 9 + 1, 0);
  KDSMTrigger theRead;
  ASSERT_EQ(ReadInto(theRead, theBytes), keseOK);
  // The third wrapper, on condition 6, is dropped because nothing joins it to the second. Its nine
  // bytes must still be consumed, or the effect wrapper checked below would not read as 33 and 2.
  EXPECT_EQ(theRead.GetConditionWrapperCount(), 2);
  EXPECT_EQ(theRead.GetConditionWrapper(1)->mOperator, kkdsmoNone);
  EXPECT_EQ(theRead.GetEffectWrapper(0)->mEffectDelay, 33u);
  EXPECT_EQ(theRead.GetEffectWrapper(0)->mEffectIndex, 2);
}

TEST(KDSMTriggerRecordTest, AWrapperCountBeyondTheFileIsDamaged) {
  KDSMTrigger theSource;
  std::vector<unsigned char> theBytes = BytesOf(theSource);
  // Byte 32 is the condition wrapper count, directly before the wrappers at byte 36.
  PutInt(theBytes, 4 + 4 + 4 + 4 + 4 + 8 + 4, 0x40000000);
  KDSMTrigger theRead;
  EXPECT_EQ(ReadInto(theRead, theBytes), kkdsmDamagedCount);
}

}  // namespace

namespace {

// The number, index and name count only in rows that expect keseOK; the refused rows carry
// fillers.
struct TagCase {
  const char* mTag;
  ESResult mResult;
  int32_t mNumber;
  int32_t mIndex;
  const char* mName;
};
class KDSMEffectTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(KDSMEffectTagTest, TagsAreParsedOrRefused) {
  // No row expects -7, so a parser that reports success without setting its outputs fails the
  // test.
  int32_t theNumber = -7;
  int32_t theIndex = -7;
  UWideString theName;
  EXPECT_EQ(KDScenarioManager::ParseEffectTag(UWideString(GetParam().mTag), theNumber, theIndex, theName),
            GetParam().mResult);
  if (GetParam().mResult != keseOK) return;
  EXPECT_EQ(theNumber, GetParam().mNumber);
  EXPECT_EQ(theIndex, GetParam().mIndex);
  EXPECT_EQ(theName.ToUTF8(), GetParam().mName);
}
// Refused rows lack the number or the index, name another kind of tag, or exceed 32 bits. The
// index is tried at its limits: -2147483648 is accepted, 2147483648 is one too many. The smallest
// value is written as -2147483647 - 1 because 2147483648 doesn't fit an int.
INSTANTIATE_TEST_SUITE_P(
    Table, KDSMEffectTagTest,
    ::testing::Values(TagCase{"12_3_Effect:Gate opens", keseOK, 12, 3, "Gate opens"},
                      TagCase{"4_0_Effect:", keseOK, 4, 0, ""},
                      TagCase{"_Effect:x", kkdsmMalformedTag, 0, 0, ""},
                      TagCase{"12_Effect:x", kkdsmMalformedTag, 0, 0, ""},
                      TagCase{"_3_Effect:x", kkdsmMalformedTag, 0, 0, ""},
                      TagCase{"123_Condition:x", kkdsmMalformedTag, 0, 0, ""},
                      TagCase{"99999999999_0_Effect:x", kkdsmMalformedTag, 0, 0, ""},
                      TagCase{"1_-2147483648_Effect:x", keseOK, 1, -2147483647 - 1, "x"},
                      TagCase{"1_2147483648_Effect:x", kkdsmMalformedTag, 0, 0, ""}));

TEST(KDSMTextTagTest, PlayerConditionAndSectionTags) {
  int32_t theIndex = 0;
  int32_t theNumber = 0;
  UWideString theName;
  ASSERT_EQ(KDScenarioManager::ParsePlayerNameTag(UWideString("2_Player Name:Ana"), theIndex, theName), keseOK);
  EXPECT_EQ(theIndex, 2);
  EXPECT_EQ(theName.ToUTF8(), "Ana");
  EXPECT_EQ(KDScenarioManager::ParsePlayerNameTag(UWideString("_Player Name:Ana"), theIndex, theName),
            kkdsmMalformedTag);
  ASSERT_EQ(KDScenarioManager::ParseConditionTag(UWideString("7_0_Condition:Chat"), theNumber, theIndex, theName),
            keseOK);
  EXPECT_EQ(theNumber, 7);
  EXPECT_TRUE(KDScenarioManager::IsTextTag(UWideString("5_ScenarioName:The Ford")));
  // Unlike the tag above, this one has no colon or text behind it and still counts as a tag.
  EXPECT_TRUE(KDScenarioManager::IsTextTag(UWideString("4_ObjectivesHelp-2")));
  EXPECT_FALSE(KDScenarioManager::IsTextTag(UWideString("just braces")));
  EXPECT_EQ(KDPScenarioDescription::ClassifySectionTag(UWideString("0_Hints")), 0);
  // A section tag has to be the entire string: the same tag with more text behind it gives 3
  // instead of 0.
  EXPECT_EQ(KDPScenarioDescription::ClassifySectionTag(UWideString("0_Hints and more")), 3);
  EXPECT_EQ(KDPScenarioDescription::ClassifySectionTag(UWideString("4_ObjectivesName-1")), 0);
}

}  // namespace
