// Registration and lookup of the condition handlers, the evaluation of
// triggers and actions, and the unit's behaviour step.
#include "kadrel/units/KDUnitScriptEvaluation.h"

#include <algorithm>
#include <set>

#include "engine/es/ESVerify.h"
#include "kadrel/units/KDComplexUnit.h"

// Connects the conditions of parsed scripts to functions and lets a unit's current action pick the
// next one. Registration walks gUnitScripts, stores a shared handler in each condition and fills
// it by kind code and goal type, for which the entries' mKinds must already be filled. A behaviour
// step then goes from the unit's action through its triggers, in list order, to those handlers.
// This map owns the handlers while conditions hold plain pointers, so release nulls the pointers
// before it clears the map.
std::map<int32_t, std::unique_ptr<KDUnitSingleTriggerHandler>> gUnitTriggerHandlers;

namespace {
constexpr uint32_t kkdGoalTypeCount = 16;

/// A kind code and the kind base's code its class also carries (-1 none).
struct KindBase {
  int32_t mKind;
  int32_t mBase;
};
// The lookup goes one level deep, which suffices while no base code here also appears as a kind
// code.
constexpr KindBase kKindBases[] = {
    {8, 5},  {13, 5}, {23, 5},  {14, 4},  {24, 2},  {25, 2},  {31, 2},
    {21, 2}, {27, 10}, {28, 3}, {11, 9},  {20, 12}, {29, 16}, {30, 16},
};
/// The slot of inIndex in a list that covers ioMin..ioMax, widening the
/// list and its range to take the index.
template <class T>
std::unique_ptr<T>& SlotFor(std::vector<std::unique_ptr<T>>& ioList, int16_t& ioMin, int16_t& ioMax, int32_t inIndex) {
  if (ioList.empty()) {
    ioMin = ioMax = static_cast<int16_t>(inIndex);
    ioList.resize(1);
  } else if (inIndex < ioMin) {
    // Old slots move up by the distance to the new minimum. With only 8 covered, index 5 makes 3 +
    // 1 = 4 slots and puts the old one at position 3, which is still 8 when counted from 5.
    std::vector<std::unique_ptr<T>> theList(static_cast<size_t>(ioMin - inIndex) + ioList.size());
    std::move(ioList.begin(), ioList.end(), theList.begin() + (ioMin - inIndex));
    ioList.swap(theList);
    ioMin = static_cast<int16_t>(inIndex);
  } else if (inIndex > ioMax) {
    ioList.resize(static_cast<size_t>(inIndex - ioMin + 1));
    ioMax = static_cast<int16_t>(inIndex);
  }
  return ioList[static_cast<size_t>(inIndex - ioMin)];
}
}  // namespace

void KDUnitSingleTriggerGoalHandler::SetEntry(const KDUnitConditionEntry& inEntry, int32_t inGoalType) {
  if (inGoalType == 0) {
    mDefaultEntry = inEntry;
    return;
  }
  if (!ESVerify(inGoalType > 0 && inGoalType < static_cast<int32_t>(kkdGoalTypeCount))) return;
  std::unique_ptr<KDUnitConditionEntry>& theSlot = SlotFor(mGoalEntries, mMinGoalType, mMaxGoalType, inGoalType);
  mGoalTypeSpan = static_cast<int16_t>(mMaxGoalType - mMinGoalType);
  if (theSlot == nullptr) theSlot = std::make_unique<KDUnitConditionEntry>();
  theSlot->mFunction = inEntry.mFunction;
  // The flag is set whatever inEntry holds, because Evaluate relies on it to compare the unit's
  // primary and current goals.
  theSlot->mGoalSpecific = 1;
}

const KDUnitConditionEntry& KDUnitSingleTriggerGoalHandler::GetEntry(uint8_t inGoalType) const {
  if (mGoalEntries.empty()) return mDefaultEntry;
  const uint32_t theOffset = static_cast<uint32_t>(int32_t{inGoalType} - mMinGoalType);
  // A goal type below the minimum wraps to a huge unsigned offset, so one comparison covers both
  // ends. For types 3 to 7 the span is 4: type 8 gives 5 and type 2 gives 4294967295, and both
  // take the default.
  if (theOffset > static_cast<uint32_t>(mGoalTypeSpan)) return mDefaultEntry;
  const std::unique_ptr<KDUnitConditionEntry>& theSlot = mGoalEntries[theOffset];
  return theSlot != nullptr ? *theSlot : mDefaultEntry;
}

void KDUnitSingleTriggerHandler::SetEntry(int32_t inKind, const KDUnitConditionEntry& inEntry, int32_t inGoalType) {
  if (!ESVerify(inKind >= 0 && inKind < kkdUnitKindCount)) return;
  std::unique_ptr<KDUnitSingleTriggerGoalHandler>& theHandler = SlotFor(mKindHandlers, mMinKind, mMaxKind, inKind);
  if (theHandler == nullptr) theHandler = std::make_unique<KDUnitSingleTriggerGoalHandler>();
  theHandler->SetEntry(inEntry, inGoalType);
}

const KDUnitSingleTriggerGoalHandler* KDUnitSingleTriggerHandler::GetGoalHandler(int32_t inKind) const {
  // A kind outside the registered range, or one inside it that no script of
  // its classes registered, finds no handler: its conditions count as false.
  const uint32_t theOffset = static_cast<uint32_t>(inKind - mMinKind);
  if (mKindHandlers.empty() || theOffset >= mKindHandlers.size()) return nullptr;
  return mKindHandlers[theOffset].get();
}

KDUnitSingleTriggerHandler* KDGetUnitTriggerHandler(int32_t inConditionID) {
  // The map owns the handler through a pointer, so the address stored in conditions stays the same
  // as more ids are entered.
  std::unique_ptr<KDUnitSingleTriggerHandler>& theHandler = gUnitTriggerHandlers[inConditionID];
  if (theHandler == nullptr) theHandler = std::make_unique<KDUnitSingleTriggerHandler>(inConditionID);
  return theHandler.get();
}

int32_t KDGetUnitLookupKind(int32_t inKind) {
  if (inKind == 15) return 5;
  if (inKind == 19) return 2;
  return inKind;
}

std::vector<int32_t> KDGetUnitClassKindCodes(int32_t inKind) {
  const int32_t theKind = KDGetUnitLookupKind(inKind);
  std::vector<int32_t> theCodes;
  for (const KindBase& theBase : kKindBases) {
    if (theBase.mKind == theKind) theCodes.push_back(theBase.mBase);
  }
  // The base code comes first: kind 13 gives 5, 13. Kind 15 is looked up as 5, which has no base,
  // and gives just 5.
  theCodes.push_back(theKind);
  return theCodes;
}

KDUnitConditionFunction KDGetKindConditionFunction(int32_t inKind, int32_t inConditionID) {
  KDUnitConditionFunction theFunction = nullptr;
  if (inKind >= 0 && inKind < kkdUnitKindCount && gUnitConditionTables.mKinds[static_cast<size_t>(inKind)] != nullptr) {
    theFunction = gUnitConditionTables.mKinds[static_cast<size_t>(inKind)](inConditionID);
  }
  if (theFunction == nullptr && gUnitConditionTables.mCommon != nullptr) theFunction = gUnitConditionTables.mCommon(inConditionID);
  return theFunction;
}

void KDRegisterUnitTriggerHandlers() {
  // The kind codes that use each condition, over all scripts; ordered sets,
  // so that registration runs in ascending ids and kinds.
  std::map<int32_t, std::set<int32_t>> theKindsByCondition;
  for (auto& [theName, theEntry] : gUnitScripts) {
    for (auto& [theActionID, theAction] : theEntry.mActions) {
      for (auto& theTrigger : theAction->mTriggers) {
        for (KDUnitTriggerCondition& theCondition : theTrigger->mConditions) {
          theCondition.mHandler = KDGetUnitTriggerHandler(theCondition.mConditionID);
          // Kinds are merged over the scripts: if one script uses a condition with kind 5 and
          // another with 2 and 8, all three are registered. If no kinds are listed, the condition
          // finds no goal handler and counts as false.
          theKindsByCondition[theCondition.mConditionID].insert(theEntry.mKinds.begin(), theEntry.mKinds.end());
        }
      }
    }
  }
  for (const auto& [theConditionID, theKinds] : theKindsByCondition) {
    KDUnitSingleTriggerHandler* theHandler = KDGetUnitTriggerHandler(theConditionID);
    for (int32_t theKind : theKinds) {
      // The default is entered even when no function was found; Evaluate reads a null function as
      // false.
      theHandler->SetEntry(theKind, KDUnitConditionEntry{KDGetKindConditionFunction(theKind, theConditionID), 0}, 0);
    }
    for (int32_t theKind : theKinds) {
      for (uint32_t theGoalType = 1; theGoalType < kkdGoalTypeCount; ++theGoalType) {
        const KDUnitConditionLookup theTable = gUnitConditionTables.mGoals[theGoalType];
        const KDUnitConditionFunction theFunction = theTable != nullptr ? theTable(theConditionID) : nullptr;
        if (theFunction != nullptr) {
          theHandler->SetEntry(theKind, KDUnitConditionEntry{theFunction, 1}, static_cast<int32_t>(theGoalType));
        }
      }
    }
  }
}

void KDReleaseUnitTriggerHandlers() {
  for (auto& [theName, theEntry] : gUnitScripts) {
    for (auto& [theActionID, theAction] : theEntry.mActions) {
      for (auto& theTrigger : theAction->mTriggers) {
        for (KDUnitTriggerCondition& theCondition : theTrigger->mConditions) theCondition.mHandler = nullptr;
      }
    }
  }
  gUnitTriggerHandlers.clear();
}

KDUnitAction* KDFindUnitAction(const KDUnitClass* inClass, int32_t inActionID) {
  if (inClass == nullptr || inClass->mBehaviorScript == nullptr) return nullptr;
  // find is used because operator[] would add a null action to a table shared by the classes of
  // the script.
  const auto theFound = inClass->mBehaviorScript->find(inActionID);
  return theFound != inClass->mBehaviorScript->end() ? theFound->second.get() : nullptr;
}

int32_t KDUnitTrigger::Evaluate(KDComplexUnit* inUnit, KDUnitAction*& outAction) const {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return 0;
  if (mAllOf == 0 && mAnyOf == 0) return 0;
  const int32_t theKind = KDGetUnitLookupKind(inUnit->mUnitClass->mKind);
  const uint8_t theGoalType = inUnit->mPrimaryGoalKind;
  int32_t theDecision = 0;
  const auto theTest = [&](const KDUnitTriggerCondition& inCondition) {
    const KDUnitSingleTriggerGoalHandler* theGoalHandler =
        inCondition.mHandler != nullptr ? inCondition.mHandler->GetGoalHandler(theKind) : nullptr;
    if (theGoalHandler == nullptr) return false;
    const KDUnitConditionEntry& theEntry = theGoalHandler->GetEntry(theGoalType);
    if (theEntry.mFunction == nullptr || !theEntry.mFunction(inUnit, inUnit->mPrimaryGoal)) return false;
    // The capture is by reference, so the decision outlives the algorithm's copy of the test. A
    // goal-specific condition that passed keeps its mark even if a later one turns an all-of
    // outcome false.
    if (theEntry.mGoalSpecific != 0) theDecision = inUnit->mPrimaryGoal == inUnit->mCurrentGoal ? 1 : 2;
    return true;
  };
  bool theOutcome = false;
  if (mAllOf != 0) {
    // Both algorithms stop at the first deciding condition, so later functions are not called. An
    // empty list counts as true here and as false for any-of.
    theOutcome = std::all_of(mConditions.begin(), mConditions.end(), theTest);
  } else {
    theOutcome = std::any_of(mConditions.begin(), mConditions.end(), theTest);
  }
  const int32_t theActionID = theOutcome ? mTrueActionID : mFalseActionID;
  if (theActionID == 0) return 0;
  outAction = theOutcome ? mTrueAction : mFalseAction;
  return theDecision != 0 ? theDecision : 1;
}

int32_t KDUnitAction::EvaluateTriggers(KDComplexUnit* inUnit, KDUnitAction*& outAction) const {
  for (const std::unique_ptr<KDUnitTrigger>& theTrigger : mTriggers) {
    const int32_t theResult = theTrigger->Evaluate(inUnit, outAction);
    if (theResult != 0) return theResult;
  }
  return 0;
}

void KDUpdateUnitBehavior(KDComplexUnit& ioUnit, uint32_t inNow) {
  if (ioUnit.mAction == nullptr) return;
  const int32_t theAction = ioUnit.mActionID;
  // Triggers wait until the current action is complete, except for dying and the two rotting
  // actions, which are checked while still incomplete.
  if (ioUnit.mIsComplete == 0 && theAction != kkdaidDying && theAction != kkdaidResourcesRotting &&
      theAction != kkdaidUnitRotting) {
    return;
  }
  if (theAction == kkdaidIdle && inNow < ioUnit.mNextIdleCheckTime) return;
  KDUnitAction* theChosen = nullptr;
  int32_t theResult = ioUnit.mAction->EvaluateTriggers(&ioUnit, theChosen);
  if (theResult == 2) {
    ioUnit.DropAutoWaypointMoves();
    if (ioUnit.mCurrentGoal != nullptr && ioUnit.mAction != nullptr) {
      // Dropping moves may change what the conditions see, so the triggers are evaluated afresh
      // and the earlier choice is discarded. Another 2 switches nothing in this step, as only 1 is
      // acted on below.
      theChosen = nullptr;
      theResult = ioUnit.mAction->EvaluateTriggers(&ioUnit, theChosen);
    } else {
      ioUnit.SetAction(kkdaidIdle);
      if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
      theResult = 0;
    }
  }
  if (theResult == 1 && theChosen != nullptr) {
    KDUnitClass* theClass = ioUnit.mUnitClass;
    // The class hears of the change while the unit still holds the old action; DispatchAction runs
    // once the new action and id are in place.
    if (theClass != nullptr) theClass->OnActionChanged(&ioUnit, ioUnit.mActionID, theChosen->mActionID);
    ioUnit.mAction = theChosen;
    ioUnit.mActionID = theChosen->mActionID;
    if (theClass != nullptr) theClass->DispatchAction(&ioUnit);
  }
  // Reads the id after a possible switch, so a unit that has just become idle waits as well: at
  // 1000 the next check is due from 1350.
  if (ioUnit.mActionID == kkdaidIdle) ioUnit.mNextIdleCheckTime = inNow + kkdIdleCheckInterval;
}
