// The scenario manager's lifecycle, its lists and the services triggers and
// effects use: the pending queue, objectives, the counter and chat lines.
#include "kadrel/scenario/KDScenarioManager.h"

#include <algorithm>

#include "engine/es/ESChecksum.h"
#include "kadrel/scenario/KDSMAnimation.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMEffectPosts.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Reference tiles of the two built-in areas.
constexpr int32_t kAreaZeroTile = -10000;
constexpr int32_t kAreaOneTile = -1;
/// The camera effects at the tail of the effect list: view effects.
constexpr int32_t kViewEffectCategory = 2;

// The sign is tested before the cast, since -1 would become a huge unsigned number. A bad index
// gives null, which the queue and the index lookups below rely on. The list keeps ownership of the
// entry.
template <typename Entry>
Entry* EntryAt(const std::vector<std::unique_ptr<Entry>>& inList, int32_t inIndex) {
  return inIndex >= 0 && static_cast<size_t>(inIndex) < inList.size() ? inList[static_cast<size_t>(inIndex)].get()
                                                                       : nullptr;
}

// The name is looked up now and stored as text. If no string source is installed yet, it stays
// empty until a later Reset builds the condition again.
std::unique_ptr<KDSMCondition> MakeBuiltInCondition(uint32_t inName, int32_t inType) {
  auto theCondition = std::make_unique<KDSMCondition>();
  theCondition->mName = KDSMGetString(inName);
  theCondition->mType = inType;
  return theCondition;
}

}  // namespace

// Reset does the first setup too. It creates the animation manager, which GetChecksum and
// RepairPointers use without a null test.
KDScenarioManager::KDScenarioManager() : FSPersistent(kkdScenarioManagerTag) { Reset(); }

// Defined here, where the included headers make the owned types complete, as unique_ptr needs in
// order to delete them.
KDScenarioManager::~KDScenarioManager() = default;

void KDScenarioManager::Reset() {
  mGameOutcome = 0;
  mScrolling = mShowNumbers = mCinematicDamage = 0;
  mClock = mSinceLastPass = mCinematicStartClock = 0.0f;
  mTriggerCounter = mConditionCounter = mEffectCounter = mObjectCounter = mAreaCounter = mCameraCounter = 0;
  mScrollTargetX = mScrollTargetY = 0.0f;
  mTextureBlendTime = mTextureBlendLeft = 0;
  mCameraPathCounter = 1;
  mTriggers.clear();
  mConditions.clear();
  // The order of these entries fixes their indices: always true is 0, camera path playing is 1 and
  // dialog shown is 2. New trigger wrappers start at index 0, so the always-true condition has to
  // come first.
  mConditions.push_back(MakeBuiltInCondition(kAlwaysTrueName, kkdsmcAlwaysTrue));
  mConditions.push_back(MakeBuiltInCondition(kCameraConditionName, kkdsmcCameraPathPlaying));
  mConditions.push_back(MakeBuiltInCondition(kDialogConditionName, kkdsmcDialogShown));
  mEffects.clear();
  // Effect 0 does the same service for effect wrappers: one that was not yet given an effect
  // refers to this entry.
  mEffects.push_back(std::make_unique<KDSMEffect>(KDSMGetString(kNoEffectName), 0));
  mObjects.clear();
  // With object 0 alone there are no automatic conditions, which matches the condition list built
  // above. GetObjectConditionIndex depends on the two lists staying in step like this.
  mObjects.push_back(std::make_unique<KDSMObject>(KDSMGetString(kObjectZeroName)));
  mAreas.clear();
  mAreas.push_back(std::make_unique<KDSMArea>(KDSMGetString(kAreaZeroName), kAreaZeroTile, kAreaZeroTile));
  mAreas.push_back(std::make_unique<KDSMArea>(KDSMGetString(kAreaOneName), kAreaOneTile, kAreaOneTile));
  mPendingEffects.clear();
  mAppliedEffects.clear();
  mDialogBusy = mCinematicEnding = 0;
  mCinematicEndingSince = 0.0f;
  // While this is set RecordAppliedEffect keeps nothing, so it must be cleared before applied
  // effects are to be recorded.
  mReplaying = 1;
  mCounter.reset();
  mShowCameraUnits = 1;
  mAnimationManager = std::make_unique<KDSMAnimationManager>();
  mDescription.Clear();
  mTextFilePath = mPendingTextureSet = UWideString();
  mCameraUnits.clear();
  mCameraPaths.clear();
  mDialogMessages.clear();
  for (auto& theLines : mPlayerChatLines) theLines.clear();
  for (auto& theList : mPlayerObjectives) theList.clear();
  mAskedQuestions.clear();
  mWaitingQuestions.clear();
  mCameraArea = 0;
}

// Questions leave in the order they came in. On an empty queue outSerial keeps the caller's value,
// so the return value has to be tested first.
bool KDScenarioManager::TakeWaitingQuestion(int32_t& outSerial) {
  if (mWaitingQuestions.empty()) return false;
  outSerial = mWaitingQuestions.front();
  mWaitingQuestions.erase(mWaitingQuestions.begin());
  return true;
}

// The serial is compared just for media effects of the question subtype, so another kind of effect
// with the same number is passed over. The result belongs to mEffects and is null when no question
// matches.
const KDSMEffect* KDScenarioManager::FindQuestion(int32_t inSerial) const {
  for (const auto& theEffect : mEffects) {
    if (theEffect != nullptr && theEffect->mCategory == kkdsmeMedia &&
        theEffect->mMediaSubtype == kkdsmeQuestion && theEffect->mSerial == inSerial) {
      return theEffect.get();
    }
  }
  return nullptr;
}

void KDScenarioManager::GetChecksum(ESChecksum& ioChecksum) {
  // The script's progress: a peer whose triggers fired otherwise, or whose
  // queue or clock drifted, falls out of step here.
  uint32_t theTriggers = 0;
  for (size_t i = 0; i < mTriggers.size(); ++i) {
    // The position is a weight, so that two triggers trading states change the sum. Trigger 0
    // fired and inactive with trigger 1 active and unfired gives 1*2 + 2*1 = 4; the other way
    // round it is 1*1 + 2*2 = 5. Overflow wraps, which is well defined for unsigned values.
    theTriggers += static_cast<uint32_t>(i + 1) * (mTriggers[i]->mFired * 2u + mTriggers[i]->mActive);
  }
  ioChecksum.AddChecksum("KDScenarioManager triggers", theTriggers);
  // The fraction is cut off, so clocks that differ by less than a millisecond can still agree.
  ioChecksum.AddChecksum("KDScenarioManager clock", static_cast<uint32_t>(mClock));
  ioChecksum.AddChecksum("KDScenarioManager pending", static_cast<uint32_t>(mPendingEffects.size()));
  // Objects' lists: a query that froze otherwise, or collected other
  // units, on one peer shows here.
  uint32_t theObjects = 0;
  for (size_t i = 0; i < mObjects.size(); ++i) {
    uint32_t theIds = mObjects[i]->mExplicit;
    // Multiplying by 31 at each step makes the order of the ids count. Starting from 1, the ids 5
    // and 7 give 1123, while 7 and 5 give 1183, so peers must collect the units in the same order.
    for (const uint32_t theId : mObjects[i]->mUnitIds) theIds = theIds * 31u + theId;
    theObjects += static_cast<uint32_t>(i + 1) * theIds;
  }
  ioChecksum.AddChecksum("KDScenarioManager objects", theObjects);
  // Held units are frozen: a peer whose animations hold others, or step
  // otherwise, falls out of step here.
  uint32_t theAnimations = 0;
  for (size_t i = 0; i < mAnimationManager->mAnimations.size(); ++i) {
    const KDSMAnimation& theAnimation = *mAnimationManager->mAnimations[i];
    uint32_t theValue = static_cast<uint32_t>(theAnimation.mStep) * 31u + theAnimation.mElapsed;
    // The unit pointers are followed here, so an animation may hold none that is null or already
    // destroyed.
    for (const KDUnit* const theUnit : theAnimation.mUnits) theValue = theValue * 31u + theUnit->mUnitID;
    theAnimations += static_cast<uint32_t>(i + 1) * theValue;
  }
  ioChecksum.AddChecksum("KDScenarioManager animations", theAnimations);
}


// The units must be in gWorld before this runs: an id that is not found there is taken for a unit
// that is gone, and its reference is dropped.
ESResult KDScenarioManager::RepairPointers(uint32_t, uint32_t) {
  mAnimationManager->RepairPointers();
  // Walking from the back keeps the erase from shifting entries that are still to be looked at.
  for (auto i = static_cast<int32_t>(mCameraUnits.size()) - 1; i >= 0; --i) {
    if (gWorld.FindUnit(static_cast<uint32_t>(mCameraUnits[static_cast<size_t>(i)])) == nullptr) {
      mCameraUnits.erase(mCameraUnits.begin() + i);
    }
  }
  for (auto& thePath : mCameraPaths) {
    // One missing unit empties the path's whole list: of three ids with one unknown, none is left.
    // After the clear the index is stale, so the loop has to end at once.
    for (auto i = thePath->mUnitIDs.size(); i-- > 0;) {
      if (gWorld.FindUnit(thePath->mUnitIDs[i]) == nullptr) {
        thePath->mUnitIDs.clear();
        break;
      }
    }
  }
  return keseOK;
}

void KDScenarioManager::PreloadCreatedUnitMedia() {
  // The media references of created units join with the object effects,
  // which say what an effect creates; nothing is held until then.
  mPreloadedUnitClasses.clear();
}

// Index maintenance as the editing operations renumber the lists
// (KDScenarioManagerEditing.cpp): each list's change reaches every record
// that refers into it. Applied effects keep their references to triggers,
// objects and areas, which they name again when replayed.
void KDScenarioManager::RemapAreaIndices(const std::map<int32_t, int32_t>& inMap) {
  // Areas are referred to by effects, objects and recorded effects, and by other areas as well. A
  // new kind of record that holds an area index must be added both here and in MoveAreaIndex.
  for (auto& theEffect : mEffects) theEffect->RemapAreaIndices(inMap);
  for (auto& theObject : mObjects) theObject->RemapAreaIndices(inMap);
  for (auto& theEffect : mAppliedEffects) theEffect->RemapAreaIndices(inMap);
  for (auto& theArea : mAreas) theArea->RemapIndices(inMap);
}
void KDScenarioManager::MoveAreaIndex(int32_t inA, int32_t inB) {
  for (auto& theEffect : mEffects) theEffect->MoveAreaIndex(inA, inB);
  for (auto& theObject : mObjects) theObject->MoveAreaIndex(inA, inB);
  for (auto& theEffect : mAppliedEffects) theEffect->MoveAreaIndex(inA, inB);
  for (auto& theArea : mAreas) theArea->MoveIndex(inA, inB);
}
// Camera paths keep unit ids, not camera-unit indices: nothing to renumber.
void KDScenarioManager::RemapCameraUnitIndices(const std::map<int32_t, int32_t>&) {}
void KDScenarioManager::MoveCameraUnitIndex(int32_t, int32_t) {}
void KDScenarioManager::RemapCameraPathIndices(const std::map<int32_t, int32_t>& inMap) {
  // Camera effects follow their paths and are named after them again.
  for (auto& theEffect : mEffects) {
    // These tests pick the effects whose mParam1 is a camera path index. In other effects the
    // number is left alone, as renumbering it would corrupt an unrelated value.
    if (theEffect->mCategory != kViewEffectCategory || theEffect->mPlayerSubtype != 1 || theEffect->mSwitch == 0) continue;
    theEffect->mParam1 = KDSMRemapIndex(theEffect->mParam1, inMap);
    // The name is made after the index has changed, so that it can follow the path's new number.
    NameCameraEffect(*theEffect);
  }
}
void KDScenarioManager::MoveCameraPathIndex(int32_t inA, int32_t inB) {
  for (auto& theEffect : mEffects) {
    // The same tests as in RemapCameraPathIndices; both must select the same effects.
    if (theEffect->mCategory != kViewEffectCategory || theEffect->mPlayerSubtype != 1 || theEffect->mSwitch == 0) continue;
    theEffect->mParam1 = KDSMMoveIndex(theEffect->mParam1, inA, inB);
    NameCameraEffect(*theEffect);
  }
}
void KDScenarioManager::RemapConditionIndices(const std::map<int32_t, int32_t>& inMap) {
  // Of the manager's lists, the triggers are the one updated here, through their condition
  // wrappers.
  for (auto& theTrigger : mTriggers) theTrigger->RemapConditionIndices(inMap);
}
void KDScenarioManager::MoveConditionIndex(int32_t inA, int32_t inB) {
  for (auto& theTrigger : mTriggers) theTrigger->MoveConditionIndex(inA, inB);
}
void KDScenarioManager::RemapEffectIndices(const std::map<int32_t, int32_t>& inMap) {
  for (auto& theTrigger : mTriggers) theTrigger->RemapEffectIndices(inMap);
  for (auto& theEffect : mEffects) theEffect->RemapEffectIndices(inMap);
  // The queue stores effect indices, not pointers, so entries still waiting have to be renumbered
  // along with the list.
  for (KDSMPendingEffect& theEntry : mPendingEffects) theEntry.mEffectIndex = KDSMRemapIndex(theEntry.mEffectIndex, inMap);
}
void KDScenarioManager::MoveEffectIndex(int32_t inA, int32_t inB) {
  for (auto& theTrigger : mTriggers) theTrigger->MoveEffectIndex(inA, inB);
  for (auto& theEffect : mEffects) theEffect->MoveEffectIndex(inA, inB);
  // Every waiting entry follows its effect, so that none runs as another;
  // those of a deleted effect go with it.
  if (inB == -1) {
    std::erase_if(mPendingEffects, [inA](const KDSMPendingEffect& e) { return e.mEffectIndex == inA; });
  }
  for (KDSMPendingEffect& theEntry : mPendingEffects) {
    theEntry.mEffectIndex = KDSMMoveIndex(theEntry.mEffectIndex, inA, inB);
  }
}
void KDScenarioManager::RemapObjectIndices(const std::map<int32_t, int32_t>& inMap) {
  for (auto& theCondition : mConditions) theCondition->RemapObjectIndices(inMap);
  for (auto& theEffect : mEffects) theEffect->RemapObjectIndices(inMap);
  for (auto& theObject : mObjects) theObject->RemapObjectIndices(inMap);
  for (auto& theEffect : mAppliedEffects) theEffect->RemapObjectIndices(inMap);
}
void KDScenarioManager::MoveObjectIndex(int32_t inA, int32_t inB) {
  for (auto& theCondition : mConditions) theCondition->MoveObjectIndex(inA, inB);
  for (auto& theEffect : mEffects) theEffect->MoveObjectIndex(inA, inB);
  for (auto& theObject : mObjects) theObject->MoveObjectIndex(inA, inB);
  for (auto& theEffect : mAppliedEffects) theEffect->MoveObjectIndex(inA, inB);
}
void KDScenarioManager::RemapTriggerIndices(const std::map<int32_t, int32_t>& inMap) {
  for (auto& theCondition : mConditions) theCondition->RemapTriggerIndices(inMap);
  for (auto& theEffect : mEffects) theEffect->RemapTriggerIndices(inMap);
  for (auto& theEffect : mAppliedEffects) theEffect->RemapTriggerIndices(inMap);
}
void KDScenarioManager::MoveTriggerIndex(int32_t inA, int32_t inB) {
  for (auto& theCondition : mConditions) theCondition->MoveTriggerIndex(inA, inB);
  for (auto& theEffect : mEffects) theEffect->MoveTriggerIndex(inA, inB);
  for (auto& theEffect : mAppliedEffects) theEffect->MoveTriggerIndex(inA, inB);
}
// Camera units are stored signed but compared as unsigned ids, hence the casts. Replacing in place
// keeps the order of the units in each path.
void KDScenarioManager::ReplaceUnitId(uint32_t inOld, uint32_t inNew) {
  for (auto& theObject : mObjects) theObject->ReplaceUnitId(inOld, inNew);
  for (int32_t& theUnit : mCameraUnits) {
    if (static_cast<uint32_t>(theUnit) == inOld) theUnit = static_cast<int32_t>(inNew);
  }
  for (auto& thePath : mCameraPaths) std::replace(thePath->mUnitIDs.begin(), thePath->mUnitIDs.end(), inOld, inNew);
}

// The earliest effect comes first, and the stable sort keeps effects due at the same time in the
// order they were queued. A trigger's effects with equal delays thus stay in wrapper order.
void KDScenarioManager::SortPendingEffects() {
  std::stable_sort(mPendingEffects.begin(), mPendingEffects.end(),
                   [](const KDSMPendingEffect& a, const KDSMPendingEffect& b) { return a.mDueTime < b.mDueTime; });
}

// The queue is sorted after each addition, so positions and references taken from it before the
// call no longer hold. The same effect may wait several times, and the index is not checked until
// the entry is looked up.
void KDScenarioManager::QueueEffect(int32_t inEffect, uint32_t inDueTime, uint8_t inRunsWhilePaused) {
  mPendingEffects.push_back(KDSMPendingEffect{inEffect, inDueTime, inRunsWhilePaused, 0});
  SortPendingEffects();
}

// Null has two causes: no entry at this position, or an entry whose effect index finds nothing.
KDSMEffect* KDScenarioManager::GetPendingEffect(int32_t inIndex) const {
  if (inIndex < 0 || static_cast<size_t>(inIndex) >= mPendingEffects.size()) return nullptr;
  return GetEffect(mPendingEffects[static_cast<size_t>(inIndex)].mEffectIndex);
}

void KDScenarioManager::SetPendingEffectFired(const KDSMEffect* inEffect, uint8_t inFlag) {
  for (KDSMPendingEffect& theEntry : mPendingEffects) {
    // Entries that already have the flag are passed over and one is changed per call. With the
    // same effect queued twice, the first call marks the earlier entry and the second call the
    // later one.
    if (GetEffect(theEntry.mEffectIndex) == inEffect && theEntry.mFired != inFlag) {
      theEntry.mFired = inFlag;
      return;
    }
  }
}

// Takes out all waiting entries of the effect, while RemovePendingEffectAt takes out a single one
// by its position.
void KDScenarioManager::RemovePendingEffectsOf(int32_t inEffect) {
  std::erase_if(mPendingEffects, [inEffect](const KDSMPendingEffect& e) { return e.mEffectIndex == inEffect; });
}

void KDScenarioManager::RemovePendingEffectAt(int32_t inIndex) {
  if (inIndex >= 0 && static_cast<size_t>(inIndex) < mPendingEffects.size()) {
    mPendingEffects.erase(mPendingEffects.begin() + inIndex);
  }
}

void KDScenarioManager::RecordAppliedEffect(const KDSMEffect& inEffect) {
  // A copy is kept, so later changes to the effect do not alter the record. Recording during a
  // replay would add the replayed effects to the list a second time.
  if (mReplaying == 0) mAppliedEffects.emplace_back(inEffect.Copy());
}

void KDScenarioManager::AddPlayerObjective(int32_t inPlayer, int32_t inNumber, uint8_t inFlag) {
  if (inPlayer < 0 || static_cast<uint32_t>(inPlayer) >= kkdScenarioPlayerSlots) return;
  auto& theList = mPlayerObjectives[static_cast<size_t>(inPlayer)];
  for (const KDSMObjective& theObjective : theList) {
    // An objective already in the list stays as it is, so adding it again neither reopens a
    // completed one nor marks it new.
    if (theObjective.mNumber == inNumber) return;
  }
  // The flag is stored inverted: an inFlag of 0 puts 1 in the last field. The sort below then
  // keeps the list by number, so adding 3 to 1 and 5 gives 1, 3, 5.
  theList.push_back(KDSMObjective{inNumber, 0, static_cast<uint8_t>(inFlag == 0 ? 1 : 0)});
  std::stable_sort(theList.begin(), theList.end(),
                   [](const KDSMObjective& a, const KDSMObjective& b) { return a.mNumber < b.mNumber; });
}

// Null means a bad slot, while a player without objectives gets an empty list. The pointer leads
// to the live list, so later additions and removals show through it.
const std::vector<KDSMObjective>* KDScenarioManager::GetPlayerObjectives(int32_t inPlayer) const {
  if (inPlayer < 0 || static_cast<uint32_t>(inPlayer) >= kkdScenarioPlayerSlots) return nullptr;
  return &mPlayerObjectives[static_cast<size_t>(inPlayer)];
}

void KDScenarioManager::CompletePlayerObjective(int32_t inPlayer, int32_t inNumber) {
  if (inPlayer < 0 || static_cast<uint32_t>(inPlayer) >= kkdScenarioPlayerSlots) return;
  for (KDSMObjective& theObjective : mPlayerObjectives[static_cast<size_t>(inPlayer)]) {
    if (theObjective.mNumber != inNumber) continue;
    theObjective.mDone = 1;
    // A completed objective also loses its new mark, so a later MarkPlayerObjectiveSeen finds
    // nothing to clear.
    theObjective.mNew = 0;
  }
}

void KDScenarioManager::RemovePlayerObjective(int32_t inPlayer, int32_t inNumber) {
  if (inPlayer < 0 || static_cast<uint32_t>(inPlayer) >= kkdScenarioPlayerSlots) return;
  std::erase_if(mPlayerObjectives[static_cast<size_t>(inPlayer)],
                [inNumber](const KDSMObjective& o) { return o.mNumber == inNumber; });
}

void KDScenarioManager::MarkPlayerObjectiveSeen(int32_t inPlayer, int32_t inNumber) {
  if (inPlayer < 0 || static_cast<uint32_t>(inPlayer) >= kkdScenarioPlayerSlots) return;
  bool theCleared = false;
  for (KDSMObjective& theObjective : mPlayerObjectives[static_cast<size_t>(inPlayer)]) {
    // An objective without the mark is skipped, so repeated calls for the same one post a single
    // refresh.
    if (theObjective.mNumber != inNumber || theObjective.mNew == 0) continue;
    theObjective.mNew = 0;
    theCleared = true;
  }
  // The list drops the objective's new mark on the interface thread.
  if (theCleared && gScenarioEffectPosts != nullptr) gScenarioEffectPosts->PostRefreshObjectives();
}

// A counter already running is replaced, and its remaining time is lost with it.
void KDScenarioManager::StartCounter(const UWideString& inLabel, uint32_t inSeconds, bool inCountDown,
                                     bool inLabelOnly) {
  mCounter = std::make_unique<KDSMCounter>(inLabel, inSeconds, inCountDown, inLabelOnly);
}

void KDScenarioManager::StopCounter() { mCounter.reset(); }

// The text codes are expanded on each call and the stored label keeps them, so the line can follow
// the current state. Without a counter the line is empty.
UWideString KDScenarioManager::GetCounterLine() const {
  if (mCounter == nullptr) return UWideString();
  UWideString theLabel;
  KDSMExpandTextCodes(*this, mCounter->mLabel, theLabel);
  return mCounter->GetDisplayText(theLabel);
}

void KDScenarioManager::AddPlayerChatLine(int32_t inPlayer, const UWideString& inLine) {
  // The number comes with a peer's chat message: it indexes nothing outside
  // the player slots.
  if (inPlayer < 0 || static_cast<uint32_t>(inPlayer) >= kkdScenarioPlayerSlots) return;
  mPlayerChatLines[static_cast<size_t>(inPlayer)].push_back(inLine);
}

// The caller gets a copy, which later chat lines and a Reset leave untouched. A bad slot looks the
// same as a player without lines.
std::vector<UWideString> KDScenarioManager::GetPlayerChatLines(int32_t inPlayer) const {
  if (inPlayer < 0 || static_cast<uint32_t>(inPlayer) >= kkdScenarioPlayerSlots) return {};
  return mPlayerChatLines[static_cast<size_t>(inPlayer)];
}

// This resets the time stamps and computes no tiles itself.
void KDScenarioManager::InvalidateAreaTiles() {
  for (auto& theArea : mAreas) theArea->mLastTileTime = KDSMArea::kRecompute;
}

KDSMTrigger* KDScenarioManager::GetTrigger(int32_t inIndex) const { return EntryAt(mTriggers, inIndex); }
KDSMCondition* KDScenarioManager::GetCondition(int32_t inIndex) const { return EntryAt(mConditions, inIndex); }
KDSMEffect* KDScenarioManager::GetEffect(int32_t inIndex) const { return EntryAt(mEffects, inIndex); }
KDSMObject* KDScenarioManager::GetObject(int32_t inIndex) const { return EntryAt(mObjects, inIndex); }
KDSMArea* KDScenarioManager::GetArea(int32_t inIndex) const { return EntryAt(mAreas, inIndex); }
KDSMCameraPath* KDScenarioManager::GetCameraPath(int32_t inIndex) const { return EntryAt(mCameraPaths, inIndex); }

int32_t KDScenarioManager::GetObjectConditionIndex(int32_t inObject) const {
  // One automatic condition per object but object 0, after the user entries.
  if (inObject < kBuiltInObjects || static_cast<size_t>(inObject) >= mObjects.size()) return -1;
  // The automatic conditions stand at the tail in object order. With 7 conditions and 3 objects,
  // two of them are automatic: theFirst is 7 - 2 = 5, so object 1 has condition 5 and object 2 has
  // condition 6.
  const auto theFirst = static_cast<int32_t>(mConditions.size()) - (static_cast<int32_t>(mObjects.size()) - 1);
  const int32_t theIndex = theFirst + inObject - 1;
  const KDSMCondition* const theCondition = GetCondition(theIndex);
  // The type is checked because the position is just arithmetic: if the tail is out of step with
  // the objects, the answer is -1 and not some other condition.
  return theCondition != nullptr && theCondition->mType == kkdsmcObject ? theIndex : -1;
}

int32_t KDScenarioManager::GetCameraEffectIndex(int32_t inCameraPath) const {
  if (inCameraPath < 0 || static_cast<size_t>(inCameraPath) >= mCameraPaths.size()) return -1;
  // Camera effects close the effect list, one per path and in path order. With 10 effects and 3
  // paths they start at 7, so path 1 has effect 8. No path is built in, so none is left out of the
  // count.
  const int32_t theIndex =
      static_cast<int32_t>(mEffects.size()) - static_cast<int32_t>(mCameraPaths.size()) + inCameraPath;
  const KDSMEffect* const theEffect = GetEffect(theIndex);
  // As with object conditions, an entry of another category means the tail does not match, and -1
  // is returned.
  return theEffect != nullptr && theEffect->mCategory == kViewEffectCategory ? theIndex : -1;
}
