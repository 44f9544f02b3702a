// Scenario effects: the record's file form, its reference upkeep, the trigger
// effects, the text codes and the question-answer check of the fire message.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KDScenarioFixture.h"
#include "KDSMFailingFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// An effect whose every field differs from its default and from the others.
KDSMEffect DistinctEffect() {
  KDSMEffect e;
  e.mQuestionAnswers = {{UWideString("yes"), 4}, {UWideString("no"), -1}};
  e.mGroupObjects = {3, 5};
  e.mAnimationEntries = {{1.5f, 2, 1}, {7.25f, 3, 0}};
  e.mName = "n";
  e.mDescription = "d";
  e.mText = "t";
  e.mNewName = "nn";
  e.mMediaName = "m.wav";
  e.mExtraText = "x";
  e.mValueText = "/#OC0002";
  // The integers get 100, 101, 102 and so on in list order, so a field restored into another's
  // place makes the comparison fail. The order of the list has no other meaning; mFollowUpEffect,
  // the twenty-first entry, gets 120.
  int32_t theValue = 100;
  for (int32_t* theField :
       {&e.mResourceType, &e.mDiplomacyStance, &e.mEditorSelector, &e.mPlayers, &e.mNewOwner, &e.mTargetPlayers,
        &e.mOtherPlayers, &e.mAISubtype, &e.mAIAttribute, &e.mAIPart, &e.mMediaSubtype, &e.mReservedValue,
        &e.mTriggerAction, &e.mCategory, &e.mObjectSubtype, &e.mAttributeOperation, &e.mTechnology, &e.mParam1,
        &e.mParam2, &e.mClassOwner, &e.mFollowUpEffect, &e.mTargetArea, &e.mAIObject, &e.mCalamity, &e.mArea,
        &e.mTargetObject, &e.mAmount, &e.mAmount2, &e.mGameSubtype, &e.mDuration, &e.mTextTarget, &e.mAttribute,
        &e.mAttributeValue, &e.mUnitClass, &e.mUnit, &e.mObject, &e.mCommand, &e.mOrder, &e.mDestinationArea,
        &e.mDestinationObject, &e.mTechnologyAction, &e.mResourceMode, &e.mRecordedValue, &e.mZoneArea,
        &e.mZoneObject, &e.mObjectiveAction, &e.mObjectiveSelector, &e.mTrigger, &e.mSerial}) {
    *theField = theValue++;
  }
  // Kept out of the run above because Restore maps this field: a number such as 99 comes back as
  // 0, while 12 comes back unchanged. A value from the run would break the equality in the round
  // trip.
  e.mPlayerSubtype = 12;
  e.mValue = 2.5f;
  // The flags run from 2 to 13. Several of them default to 1, so starting at 2 keeps them apart
  // from that default, and it shows that the whole byte is stored rather than a plain yes or no.
  uint8_t theFlag = 2;
  for (uint8_t* theField : {&e.mSwitch, &e.mAlternateMode, &e.mOffensive, &e.mSecondarySwitch, &e.mValidateFirst,
                            &e.mSpareFlag, &e.mReplaceText, &e.mChoice, &e.mImmediate, &e.mEnable, &e.mAtArea,
                            &e.mMarkKind}) {
    *theField = theFlag++;
  }
  return e;
}

// Writes the effect with the same pair (2, 25) that the tests pass to Restore. The check inside is
// an EXPECT because an ASSERT may only stand in a function that returns void; after a failed write
// the bytes so far are still returned.
std::vector<unsigned char> Bytes(const KDSMEffect& inEffect) {
  FSMemoryFile theFile;
  EXPECT_EQ(inEffect.Persist(2, 25, theFile), keseOK);
  return theFile.GetBytes();
}

TEST(KDSMEffectRecordTest, ANewEffectHasTheDefaults) {
  const KDSMEffect e;
  EXPECT_EQ(e.mCategory, 1);
  EXPECT_EQ(e.mObjectSubtype, 0);
  EXPECT_EQ(e.mDuration, 20);
  EXPECT_EQ(e.mAmount, 9);
  EXPECT_EQ((std::vector<int32_t>{e.mPlayers, e.mNewOwner, e.mTargetPlayers, e.mOtherPlayers, e.mEditorSelector}),
            (std::vector<int32_t>{7, 7, 7, 8, 8}));
  EXPECT_EQ((std::vector<uint8_t>{e.mValidateFirst, e.mReplaceText, e.mChoice, e.mEnable, e.mAtArea}),
            (std::vector<uint8_t>(5, 1)));
  EXPECT_EQ(e.mFollowUpEffect, -1);
  EXPECT_EQ(e.mUnit, -1);
}

TEST(KDSMEffectRecordTest, EveryFieldComesBackAndCopiesKeepThem) {
  const KDSMEffect theSource = DistinctEffect();
  const std::vector<unsigned char> theBytes = Bytes(theSource);
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDSMEffect theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  // The follow-up effect has no place in the record: it stays unset.
  EXPECT_EQ(theRead.mFollowUpEffect, -1);
  // The source holds 120 in mFollowUpEffect and the record has no place for it. The expected value
  // is therefore a copy with only that field set back to -1, and all the others must match.
  KDSMEffect theExpected = theSource;
  theExpected.mFollowUpEffect = -1;
  EXPECT_EQ(theRead, theExpected);
  // The reader has to consume exactly what the writer produced. A byte left over or taken too many
  // would shift whatever follows the effect in a longer file.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  KDSMEffect theCopy;
  // Unlike the file form, CopyFrom also carries mFollowUpEffect, so the copy is compared with the
  // unchanged source.
  theCopy.CopyFrom(theSource);
  EXPECT_EQ(theCopy, theSource);
}

TEST(KDSMEffectRecordTest, EveryCutOfTheRecordFailsAndEveryWriteFailureIsReturned) {
  const KDSMEffect theEffect = DistinctEffect();
  // For each length below the full size, the helper restores from that many bytes and persists
  // into a file with that budget. Both must fail, so neither method may drop the result of a
  // single read or write, not even that of the last field.
  KDSMExpectEveryCutFails(theEffect, Bytes(theEffect));
}

// mStored is the number put into the file, mRead the number Restore leaves in the field. Persist
// writes the number as it stands; the mapping belongs to reading.
struct PlayerSubtypeCase {
  int32_t mStored;
  int32_t mRead;
};
class KDSMEffectPlayerSubtypeTest : public ::testing::TestWithParam<PlayerSubtypeCase> {};

TEST_P(KDSMEffectPlayerSubtypeTest, OlderNumbersAreMapped) {
  KDSMEffect theSource;
  theSource.mPlayerSubtype = GetParam().mStored;
  const std::vector<unsigned char> theBytes = Bytes(theSource);
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDSMEffect theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.mPlayerSubtype, GetParam().mRead);
  // Cut right behind the subtype: the read fails, the mapping still holds.
  const uint32_t theSubtypeEnd = 4 + 4 + 4 + 4 * 4 + 4 * 9;
  // The sum comes to 64 bytes, with the subtype as the last of them. A mapping done at the end of
  // Restore would be skipped when the next read fails, so it has to follow the read of the subtype
  // directly.
  FSMemoryFile theCut(theBytes.data(), theSubtypeEnd);
  KDSMEffect theCutRead;
  EXPECT_NE(theCutRead.Restore(2, 25, theCut), keseOK);
  EXPECT_EQ(theCutRead.mPlayerSubtype, GetParam().mRead);
}
// 12 stays as it is, 13 becomes 11 and 14 becomes 12. The cases 15 and 99 stand for numbers past
// the mapped ones, which fall back to 0.
INSTANTIATE_TEST_SUITE_P(Table, KDSMEffectPlayerSubtypeTest,
                         ::testing::Values(PlayerSubtypeCase{12, 12}, PlayerSubtypeCase{13, 11},
                                           PlayerSubtypeCase{14, 12}, PlayerSubtypeCase{15, 0},
                                           PlayerSubtypeCase{99, 0}));

TEST(KDSMEffectRecordTest, AHostileAnswerCountFailsBeforeSizingTheList) {
  KDSMEffect theSource;
  theSource.mQuestionAnswers = {{UWideString("a"), 1}};
  std::vector<unsigned char> theBytes = Bytes(theSource);
  // The answer count sits before the answer (int) and its text (4 + 2) and
  // the value text (4).
  const size_t theCountAt = theBytes.size() - 4 - 6 - 4 - 4;
  // Guards the offset computed above: the count starts 18 bytes before the end, and its low byte
  // must hold the single answer. If the tail of the record changes, this stops the test before it
  // damages some other field.
  ASSERT_EQ(theBytes[theCountAt], 1);
  // Setting the high byte turns the count 1 into 0x7f000001, over two thousand million. It is
  // still positive, so a test for negative counts alone would let it through to the allocation.
  theBytes[theCountAt + 3] = 0x7f;
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDSMEffect theRead;
  // The particular code matters: a plain read failure would mean that the count had been accepted
  // and the reader had run out of bytes afterwards.
  EXPECT_EQ(theRead.Restore(2, 25, theFile), kkdsmDamagedCount);
  EXPECT_TRUE(theRead.mQuestionAnswers.empty());
}

TEST(KDSMEffectRecordTest, DeletingAnObjectRenumbersEveryObjectReference) {
  KDSMEffect e;
  e.mObject = 3;
  e.mZoneObject = 4;
  e.mDestinationObject = 2;
  e.mTargetObject = 5;
  e.mAIObject = 3;
  e.mGroupObjects = {3, 4, 1};
  // With -1 as the second index the call means a deletion. References to 3 become 0, higher ones
  // move down by one (4 to 3, 5 to 4) and lower ones stay. In the group list the deleted entry is
  // dropped instead of zeroed, so {3, 4, 1} ends as {3, 1}, where the 3 is the former 4.
  e.MoveObjectIndex(3, -1);
  EXPECT_EQ((std::vector<int32_t>{e.mObject, e.mZoneObject, e.mDestinationObject, e.mTargetObject, e.mAIObject}),
            (std::vector<int32_t>{0, 3, 2, 4, 0}));
  EXPECT_EQ(e.mGroupObjects, (std::vector<int32_t>{3, 1}));
}

TEST(KDSMEffectRecordTest, EffectReferencesKeepNoneAndFollowMovesAndMaps) {
  KDSMEffect e;
  e.mFollowUpEffect = -1;
  e.mQuestionAnswers = {{UWideString(), 2}, {UWideString(), -1}, {UWideString(), 5}};
  // Two real indices mean a swap: 2 becomes 5 and 5 becomes 2 in one pass. The value -1 stands for
  // no effect and must not be taken for a position in the list.
  e.MoveEffectIndex(2, 5);
  EXPECT_EQ(e.mFollowUpEffect, -1);
  EXPECT_EQ(e.mQuestionAnswers[0].mAnswerEffect, 5);
  EXPECT_EQ(e.mQuestionAnswers[1].mAnswerEffect, -1);
  EXPECT_EQ(e.mQuestionAnswers[2].mAnswerEffect, 2);
  e.RemapEffectIndices({{5, 7}});
  EXPECT_EQ(e.mQuestionAnswers[0].mAnswerEffect, 7);
  EXPECT_EQ(e.mQuestionAnswers[2].mAnswerEffect, 0);  // not in the map
}

TEST(KDSMEffectRecordTest, AreasAndTriggersFollowTheirLists) {
  KDSMEffect e;
  e.mDestinationArea = 2;
  e.mTargetArea = 3;
  e.mArea = 4;
  e.mZoneArea = 9;
  e.mTrigger = 1;
  // Each field is looked up once in the map. Applying the pairs one after the other would send 2
  // to 3 and then back to 2. Area 9 has no entry and becomes 0.
  e.RemapAreaIndices({{2, 3}, {3, 2}, {4, 4}});
  EXPECT_EQ((std::vector<int32_t>{e.mDestinationArea, e.mTargetArea, e.mArea, e.mZoneArea}),
            (std::vector<int32_t>{3, 2, 4, 0}));
  e.MoveTriggerIndex(0, -1);
  EXPECT_EQ(e.mTrigger, 0);
  // The category decides which references count. mTargetArea holds 2 at this point, yet
  // RefersToArea(2) is false because a trigger effect does not use it.
  e.mCategory = kkdsmeTrigger;
  EXPECT_TRUE(e.RefersToTrigger(0));
  EXPECT_FALSE(e.RefersToArea(2));
}

class KDSMEffectRunTest : public KDScenarioFixture {};

// mActive and mFired are the values the action should leave, and mTrueSince the expected time.
// Actions 0 and 1 concern mActive, 2 and 3 concern mFired; the other flag of a case only sets the
// opposite start value.
struct TriggerActionCase {
  int32_t mAction;
  uint8_t mActive;
  uint8_t mFired;
  uint32_t mTrueSince;
};
class KDSMTriggerActionTest : public KDScenarioFixture, public ::testing::WithParamInterface<TriggerActionCase> {};

TEST_P(KDSMTriggerActionTest, ActsOnItsTrigger) {
  KDSMTrigger& theTrigger = AddTrigger();
  // Both flags start opposite to the case, so an action that does nothing cannot pass. Action 0
  // starts with active 0 and fired 1 and must end with active 1 and fired still 1.
  theTrigger.mActive = 1 - GetParam().mActive;
  theTrigger.mFired = 1 - GetParam().mFired;
  theTrigger.mTrueSince = 500;
  KDSMEffect theEffect(UWideString("t"), kkdsmeTrigger);
  theEffect.mTrigger = 0;
  theEffect.mTriggerAction = GetParam().mAction;
  // Only the action's own field changes.
  const uint8_t theActive = GetParam().mAction <= 1 ? GetParam().mActive : theTrigger.mActive;
  const uint8_t theFired = GetParam().mAction >= 2 ? GetParam().mFired : theTrigger.mFired;
  mManager->ExecuteEffect(theEffect, 0);
  EXPECT_EQ(theTrigger.mActive, theActive);
  EXPECT_EQ(theTrigger.mFired, theFired);
  // Action 0 alone resets the time, from 500 to 0; the other three leave it at 500.
  EXPECT_EQ(theTrigger.mTrueSince, GetParam().mTrueSince);
  EXPECT_TRUE(mManager->mAppliedEffects.empty());
}
INSTANTIATE_TEST_SUITE_P(Table, KDSMTriggerActionTest,
                         ::testing::Values(TriggerActionCase{0, 1, 0, 0}, TriggerActionCase{1, 0, 0, 500},
                                           TriggerActionCase{2, 0, 1, 500}, TriggerActionCase{3, 0, 0, 500}));

TEST_F(KDSMEffectRunTest, ATriggerEffectOnAMissingTriggerDoesNothing) {
  KDSMTrigger& theTrigger = AddTrigger();
  theTrigger.mActive = 1;
  KDSMEffect theEffect(UWideString("t"), kkdsmeTrigger);
  // The list holds one trigger, so index 4 is past its end. Action 1 would clear mActive, which is
  // why the trigger starts active.
  theEffect.mTrigger = 4;
  theEffect.mTriggerAction = 1;
  mManager->ExecuteEffect(theEffect, 0);
  EXPECT_EQ(theTrigger.mActive, 1);
}

TEST_F(KDSMEffectRunTest, TheManagerRenumbersItsEffectsReferences) {
  KDSMEffect& e = *mManager->mEffects[static_cast<size_t>(AddEffect("e"))];
  e.mTrigger = 2;
  e.mArea = 3;
  e.mObject = 4;
  e.mQuestionAnswers = {{UWideString(), 1}};
  mManager->MoveTriggerIndex(2, -1);
  mManager->MoveAreaIndex(3, 2);
  mManager->RemapObjectIndices({{4, 1}});
  mManager->MoveEffectIndex(0, -1);
  EXPECT_EQ((std::vector<int32_t>{e.mTrigger, e.mArea, e.mObject, e.mQuestionAnswers[0].mAnswerEffect}),
            (std::vector<int32_t>{0, 2, 1, 0}));
}

// Lookup goes by the stored number, not by the position in the list, and a number that no entry
// carries gives null.
TEST_F(KDSMEffectRunTest, EntriesAreFoundByTheirNumbers) {
  mManager->mObjects.push_back(std::make_unique<KDSMObject>(UWideString("o")));
  mManager->mObjects.back()->mNumber = 12;
  KDSMCondition theCondition;
  theCondition.mNumber = 7;
  AddCondition(theCondition);
  mManager->mEffects[static_cast<size_t>(AddEffect("e"))]->mSerial = 9;
  EXPECT_EQ(mManager->FindObjectByNumber(12), mManager->mObjects.back().get());
  EXPECT_EQ(mManager->FindConditionByNumber(7), mManager->mConditions.back().get());
  EXPECT_EQ(mManager->FindEffectByNumber(9), mManager->mEffects.back().get());
  EXPECT_EQ(mManager->FindObjectByNumber(13), nullptr);
}

struct TextCodeCase {
  const char* mSource;
  const char* mExpanded;
};
class KDSMTextCodeTest : public ::testing::TestWithParam<TextCodeCase> {};

TEST_P(KDSMTextCodeTest, CodesAreReplacedByTheirValues) {
  // The value names the code and the number it was given.
  UWideString theResult;
  // The callback receives the position of the code in the code table and the parsed number. The
  // cases show OA as 0, PA as 1, OC as 2 and OS as 3.
  KDSMExpandTextCodesWith(UWideString(GetParam().mSource), theResult, [](size_t inCode, int32_t inNumber) {
    return UWideString("<" + std::to_string(inCode) + ":" + std::to_string(inNumber) + ">");
  });
  EXPECT_EQ(theResult.ToUTF8(), GetParam().mExpanded);
}
// Four characters behind the code form the number: 0010 gives 10 and abcd gives 0. With only two
// characters left the number is -1, and a code with nothing behind it stays in the text as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, KDSMTextCodeTest,
    ::testing::Values(TextCodeCase{"has /#OC0002 units", "has <2:2> units"},
                      TextCodeCase{"/#OC0002 and /#PA0010.", "<2:2> and <1:10>."},
                      TextCodeCase{"ends /#OC", "ends /#OC"}, TextCodeCase{"two /#OC12", "two <2:-1>"},
                      TextCodeCase{"/#OA0001/#OA0003", "<0:1><0:3>"}, TextCodeCase{"/#OSabcd", "<3:0>"},
                      TextCodeCase{"plain", "plain"}));

TEST(KDSMTextCodeSelfTest, AValueHoldingItsOwnCodeIsNotExpandedAgain) {
  UWideString theResult;
  KDSMExpandTextCodesWith(UWideString("a /#OS0001 b /#OS0002"), theResult,
                          [](size_t, int32_t) { return UWideString("/#OS0009"); });
  // The search has to go on behind the inserted value. Starting again at its beginning would find
  // the same code for ever.
  EXPECT_EQ(theResult.ToUTF8(), "a /#OS0009 b /#OS0009");
}

TEST_F(KDSMEffectRunTest, ObjectCountCodeReadsTheObject) {
  mManager->mObjects.push_back(std::make_unique<KDSMObject>(UWideString("o")));
  mManager->mObjects.back()->mNumber = 2;
  UWideString theResult;
  // Object 2 exists but has no units, so its code reads 0. No object has the number 5, so that
  // code is replaced by an empty text.
  KDSMExpandTextCodes(*mManager, UWideString("left: /#OC0002, none: /#OC0005."), theResult);
  EXPECT_EQ(theResult.ToUTF8(), "left: 0, none: .");
}

TEST_F(KDSMEffectRunTest, TheCounterLineShowsLiveValues) {
  mManager->mObjects.push_back(std::make_unique<KDSMObject>(UWideString("o")));
  mManager->mObjects.back()->mNumber = 3;
  mManager->StartCounter(UWideString("Guards: /#OC0003"), 10, false, true);
  EXPECT_EQ(mManager->GetCounterLine().ToUTF8(), "Guards: 0");
}

class KDSMFireEffectTest : public KDScenarioFixture {
 protected:
  void SetUp() override {
    KDScenarioFixture::SetUp();
    // The message finds the manager through the world, so the slot is given the fixture's pointer.
    // Both are then owners of one object, and TearDown has to take the pointer out of the slot
    // again before the fixture ends, or it would be deleted twice.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager.get());
  }
  void TearDown() override {
    (void)gWorld.mPerGameObjects[kkdpgScenarioManager].release();  // the fixture owns it
    KDScenarioFixture::TearDown();
  }
};

TEST_F(KDSMFireEffectTest, OnlyAnAnswerOfAQuestionRuns) {
  const int32_t theAnswer = AddEffect("answer");
  const int32_t theOther = AddEffect("other");
  const int32_t theQuestion = AddEffect("question");
  KDSMEffect& q = *mManager->mEffects[static_cast<size_t>(theQuestion)];
  q.mCategory = kkdsmeMedia;
  q.mMediaSubtype = kkdsmeQuestion;
  q.mQuestionAnswers = {{UWideString("yes"), theAnswer}, {UWideString("no"), -1}};
  // The index -1 is the delicate one: it becomes 4294967295 in the message and also stands as the
  // effect of the answer "no", but it must run nothing. The real answer comes last, so the three
  // refused messages must not keep it from running.
  for (const int64_t theIndex : {int64_t{theOther}, int64_t{theQuestion}, int64_t{-1}, int64_t{theAnswer}}) {
    KDMFireScenarioEffect theMessage(static_cast<uint32_t>(theIndex));
    theMessage.Execute();
  }
  EXPECT_EQ(ExecutedNames(), (std::vector<std::string>{"answer"}));
}

}  // namespace
