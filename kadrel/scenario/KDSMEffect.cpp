// The scenario effect record: defaults, file layout and reference upkeep.
#include "kadrel/scenario/KDSMEffect.h"

#include <algorithm>

#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMRecordFile.h"

namespace {

/// Player subtypes of files from the older numbering, which had two more.
constexpr int32_t kPlayerSubtypeCount = 13;
constexpr int32_t kOldExtraPlayerSubtypes = 2;
/// Smallest stored answer: the effect index and an empty text's length.
constexpr uint32_t kAnswerBytes = 8;
// Handed to the reader with the entry count; it has to agree with the three fields Restore reads
// for an animation entry.
constexpr uint32_t kAnimationEntryBytes = 9;

// Object subtypes whose destination counts as a reference: RefersToObject looks at
// mDestinationObject only for the first, and RefersToArea at mDestinationArea only for the second.
constexpr int32_t kOrderToObject = 5;
constexpr int32_t kOrderToArea = 6;

/// Reads or writes the record's fields in file order; Io is a record reader
/// or writer, Effect const or not with it.
template <class Io, class Effect>
void WalkScalars(Io& io, Effect& e) {
  // Restore corrects mPlayerSubtype right after this walk, so that member has to stay in this part
  // of the record.
  io(e.mName)(e.mDescription)(e.mDuration)(e.mText)(e.mNewName)(e.mMediaName)(e.mExtraText);
  io(e.mResourceType)(e.mDiplomacyStance)(e.mPlayers)(e.mNewOwner)(e.mTargetPlayers)(e.mOtherPlayers);
  io(e.mMediaSubtype)(e.mReservedValue)(e.mPlayerSubtype);
}

// The record is split here because the group object list lies between this part and
// WalkAfterGroup. The order of members is the stored layout.
template <class Io, class Effect>
void WalkMiddle(Io& io, Effect& e) {
  io(e.mTriggerAction)(e.mCategory)(e.mObjectSubtype)(e.mTechnology)(e.mCalamity)(e.mArea)(e.mTargetObject);
  io(e.mAmount)(e.mAmount2)(e.mGameSubtype)(e.mTextTarget)(e.mAttribute)(e.mClassOwner)(e.mUnitClass)(e.mUnit);
  io(e.mAttributeOperation)(e.mAttributeValue)(e.mObject)(e.mCommand)(e.mOrder)(e.mDestinationArea);
  io(e.mDestinationObject)(e.mTechnologyAction)(e.mResourceMode)(e.mRecordedValue)(e.mZoneArea)(e.mZoneObject);
  io(e.mTrigger);
  io(e.mSpareFlag)(e.mReplaceText)(e.mChoice)(e.mImmediate)(e.mEnable)(e.mAtArea)(e.mMarkKind);
  io(e.mAISubtype)(e.mTargetArea)(e.mAIAttribute)(e.mSwitch)(e.mValue)(e.mParam1)(e.mParam2);
}

template <class Io, class Effect>
void WalkAfterGroup(Io& io, Effect& e) {
  io(e.mEditorSelector)(e.mAIObject)(e.mAIPart)(e.mAlternateMode)(e.mValidateFirst)(e.mSerial);
  io(e.mOffensive)(e.mSecondarySwitch);
}

// Entries without a mapping become 0 and stay in the list; the caller removes them.
void RemapList(std::vector<int32_t>& ioList, const std::map<int32_t, int32_t>& inMap) {
  for (int32_t& theIndex : ioList) theIndex = KDSMRemapIndex(theIndex, inMap);
}

void MoveList(std::vector<int32_t>& ioList, int32_t inA, int32_t inB) {
  for (int32_t& theIndex : ioList) theIndex = KDSMMoveIndex(theIndex, inA, inB);
}

/// Effect references keep -1 (none) as it is.
int32_t RemapEffect(int32_t inIndex, const std::map<int32_t, int32_t>& inMap) {
  return inIndex == -1 ? -1 : KDSMRemapIndex(inIndex, inMap);
}
// Deleting effect 3 turns a reference to 4 into 3 and leaves -1 alone.
int32_t MoveEffect(int32_t inIndex, int32_t inA, int32_t inB) {
  return inIndex == -1 ? -1 : KDSMMoveIndex(inIndex, inA, inB);
}

}  // namespace

// The lists are emptied too, so a record that has been used before keeps nothing of its old
// content.
void KDSMEffect::SetDefaults() {
  mQuestionAnswers.clear();
  mGroupObjects.clear();
  mAnimationEntries.clear();
  mName = mDescription = mText = mNewName = mMediaName = mExtraText = mValueText = UWideString();
  mResourceType = mDiplomacyStance = 0;
  mEditorSelector = 8;
  mPlayers = mNewOwner = mTargetPlayers = 7;
  mOtherPlayers = 8;
  mAISubtype = mAIAttribute = mAIPart = mMediaSubtype = mReservedValue = mPlayerSubtype = mTriggerAction = 0;
  mCategory = kkdsmeObject;
  mObjectSubtype = mAttributeOperation = mTechnology = 0;
  mValue = 0.0f;
  mParam1 = mParam2 = 0;
  // For the follow-up effect, none is -1 and not 0, because RemapEffect and MoveEffect treat 0 as
  // an ordinary index.
  mClassOwner = mFollowUpEffect = -1;
  mTargetArea = mAIObject = mCalamity = mArea = mTargetObject = 0;
  mAmount = 9;
  mAmount2 = mGameSubtype = 0;
  mDuration = 20;
  mTextTarget = mAttribute = mAttributeValue = mUnitClass = 0;
  mUnit = -1;
  mObject = mCommand = mOrder = mDestinationArea = mDestinationObject = mTechnologyAction = 0;
  mResourceMode = mRecordedValue = mZoneArea = mZoneObject = mObjectiveAction = mObjectiveSelector = 0;
  mTrigger = mSerial = 0;
  mSwitch = mAlternateMode = mOffensive = mSecondarySwitch = mSpareFlag = mImmediate = mMarkKind = 0;
  mValidateFirst = mReplaceText = mChoice = mEnable = mAtArea = 1;
}

// The steps must mirror Restore exactly. Lists of variable length carry their count in front,
// which is how Restore knows where the next field begins.
ESResult KDSMEffect::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  WalkScalars(io, *this);
  WalkMiddle(io, *this);
  io.Values(mGroupObjects);
  WalkAfterGroup(io, *this);
  io.Count(mAnimationEntries);
  for (const KDSMEAnimationData& theEntry : mAnimationEntries) io(theEntry.mTime)(theEntry.mSlot)(theEntry.mLoop);
  io(mObjectiveAction)(mObjectiveSelector);
  io.Count(mQuestionAnswers);
  for (const KDSMEQuestionAnswer& theAnswer : mQuestionAnswers) io(theAnswer.mAnswerEffect)(theAnswer.mAnswerText);
  io(mValueText);
  return io.Result();
}

ESResult KDSMEffect::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  WalkScalars(io, *this);
  // Older files numbered two more player subtypes; applied whatever the
  // read gave, as the value stays in the record either way.
  if (mPlayerSubtype >= kPlayerSubtypeCount) mPlayerSubtype -= kOldExtraPlayerSubtypes;
  // A stored 14 has become 12 above and is kept. A stored 15 has become 13, is still out of range
  // and falls back to 0.
  if (mPlayerSubtype >= kPlayerSubtypeCount) mPlayerSubtype = 0;
  WalkMiddle(io, *this);
  mGroupObjects.clear();
  io.Values(mGroupObjects);
  WalkAfterGroup(io, *this);
  uint32_t theCount = 0;
  io.Count(theCount, kAnimationEntryBytes);
  mAnimationEntries.clear();
  // The count comes from the file, so the loop also ends at the first failed read instead of
  // running through the remaining entries.
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    KDSMEAnimationData theEntry;
    io(theEntry.mTime)(theEntry.mSlot)(theEntry.mLoop);
    // An entry is kept only when all its fields were read, so a truncated record leaves no
    // half-filled one at the end.
    if (io.Result() == keseOK) mAnimationEntries.push_back(theEntry);
  }
  io(mObjectiveAction)(mObjectiveSelector);
  // The counter is shared with the animation list. The result check in the loop below keeps a
  // failed read from filling answers by an old count.
  io.Count(theCount, kAnswerBytes);
  mQuestionAnswers.clear();
  for (uint32_t i = 0; i < theCount && io.Result() == keseOK; ++i) {
    KDSMEQuestionAnswer theAnswer;
    io(theAnswer.mAnswerEffect)(theAnswer.mAnswerText);
    if (io.Result() == keseOK) mQuestionAnswers.push_back(theAnswer);
  }
  io(mValueText);
  return io.Result();
}

// The four area references are updated whatever the category is, so those the effect does not
// currently use stay in step with the list as well.
void KDSMEffect::RemapAreaIndices(const std::map<int32_t, int32_t>& inMap) {
  for (int32_t* theArea : {&mDestinationArea, &mTargetArea, &mArea, &mZoneArea}) {
    *theArea = KDSMRemapIndex(*theArea, inMap);
  }
}
void KDSMEffect::MoveAreaIndex(int32_t inA, int32_t inB) {
  for (int32_t* theArea : {&mDestinationArea, &mTargetArea, &mArea, &mZoneArea}) {
    *theArea = KDSMMoveIndex(*theArea, inA, inB);
  }
}

void KDSMEffect::RemapEffectIndices(const std::map<int32_t, int32_t>& inMap) {
  mFollowUpEffect = RemapEffect(mFollowUpEffect, inMap);
  // Answers point at effects just as the follow-up does, and keep -1 in the same way.
  for (KDSMEQuestionAnswer& theAnswer : mQuestionAnswers) theAnswer.mAnswerEffect = RemapEffect(theAnswer.mAnswerEffect, inMap);
}
void KDSMEffect::MoveEffectIndex(int32_t inA, int32_t inB) {
  mFollowUpEffect = MoveEffect(mFollowUpEffect, inA, inB);
  for (KDSMEQuestionAnswer& theAnswer : mQuestionAnswers) {
    theAnswer.mAnswerEffect = MoveEffect(theAnswer.mAnswerEffect, inA, inB);
  }
}

void KDSMEffect::RemapObjectIndices(const std::map<int32_t, int32_t>& inMap) {
  for (int32_t* theObject : {&mObject, &mZoneObject, &mDestinationObject, &mTargetObject, &mAIObject}) {
    *theObject = KDSMRemapIndex(*theObject, inMap);
  }
  RemapList(mGroupObjects, inMap);
  // An object missing from the map has become 0 and leaves the group: {2, 5} with only 2 mapped to
  // 1 becomes {1, 0}, then {1}. The single references above keep their 0 instead.
  std::erase(mGroupObjects, 0);
}
void KDSMEffect::MoveObjectIndex(int32_t inA, int32_t inB) {
  for (int32_t* theObject : {&mObject, &mZoneObject, &mDestinationObject, &mTargetObject, &mAIObject}) {
    *theObject = KDSMMoveIndex(*theObject, inA, inB);
  }
  MoveList(mGroupObjects, inA, inB);
  // Deleting object 2 from a group of {1, 2, 4} gives {1, 0, 3} and then {1, 3}. A swap of two
  // nonzero indices removes nothing that was valid.
  std::erase(mGroupObjects, 0);
}

void KDSMEffect::RemapTriggerIndices(const std::map<int32_t, int32_t>& inMap) {
  mTrigger = KDSMRemapIndex(mTrigger, inMap);
}
void KDSMEffect::MoveTriggerIndex(int32_t inA, int32_t inB) { mTrigger = KDSMMoveIndex(mTrigger, inA, inB); }

bool KDSMEffect::RefersToTrigger(int32_t inTrigger) const {
  // mTrigger keeps its value under other categories, so the category decides whether it counts as
  // a reference.
  return mCategory == kkdsmeTrigger && mTrigger == inTrigger;
}

// Only fields that the current category and subtype use are considered. An object effect counts
// its own object always, and its destination object only for subtype 5.
bool KDSMEffect::RefersToObject(int32_t inObject) const {
  if (mCategory == kkdsmeObject) {
    return mObject == inObject || (mObjectSubtype == kOrderToObject && mDestinationObject == inObject);
  }
  if (mCategory != kkdsmeComputerPlayer) return false;
  // Subtypes 0 and 2 name a single object, while subtype 1 names a group, so mAIObject is ignored
  // for the group and the list is ignored for the others.
  if (mAISubtype == 0 || mAISubtype == 2) return mAIObject == inObject;
  return mAISubtype == 1 && std::find(mGroupObjects.begin(), mGroupObjects.end(), inObject) != mGroupObjects.end();
}

// mArea and mZoneArea are not consulted, although the renumbering functions keep them up to date.
bool KDSMEffect::RefersToArea(int32_t inArea) const {
  return (mCategory == kkdsmeObject && mObjectSubtype == kOrderToArea && mDestinationArea == inArea) ||
         (mCategory == kkdsmeComputerPlayer && mAISubtype == 0 && mTargetArea == inArea);
}

bool KDSMEffect::AnswersWith(int32_t inEffect) const {
  // Answers may remain in the record after the effect has become something else; they count only
  // while it is a question.
  if (mCategory != kkdsmeMedia || mMediaSubtype != kkdsmeQuestion) return false;
  return std::any_of(mQuestionAnswers.begin(), mQuestionAnswers.end(),
                     [inEffect](const KDSMEQuestionAnswer& a) { return a.mAnswerEffect == inEffect; });
}
