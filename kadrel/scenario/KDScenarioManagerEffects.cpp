// The effect executor, the look-ups by number and the text codes of effect
// texts.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/u/URandom.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitScriptVocabulary.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Runs a single scenario effect and turns the codes inside effect texts into current values.
// ExecuteEffect first records the effect with the clock, then hands it by category to the trigger
// code here, to a method of the effect or to one of the manager. The look-ups by number scan the
// manager's lists, and CodeValue relies on them to find the condition or object a text code names.
// KDSMExpandTextCodes passes CodeValue to KDSMExpandTextCodesWith, which does the searching and
// replacing; the position of a code in kTextCodes is the number by which CodeValue tells the codes
// apart.
enum TriggerAction : int32_t { kSwitchOn = 0, kSwitchOff = 1, kMarkFired = 2, kClearFired = 3 };

void RunTriggerEffect(KDScenarioManager& ioManager, const KDSMEffect& inEffect) {
  KDSMTrigger* const theTrigger = ioManager.GetTrigger(inEffect.mTrigger);
  if (theTrigger == nullptr) return;
  switch (inEffect.mTriggerAction) {
    case kSwitchOn:
      // A start of 0 means the delay has not begun, so switching on a trigger that is already
      // active also discards the delay it has run so far.
      theTrigger->mTrueSince = 0;
      theTrigger->mActive = 1;
      break;
    case kSwitchOff:
      // The delay's start and the fired mark stay as they are; the start is cleared when the
      // trigger is switched on again.
      theTrigger->mActive = 0;
      break;
    case kMarkFired:
      theTrigger->mFired = 1;
      break;
    case kClearFired:
      theTrigger->mFired = 0;
      break;
    default:
      break;
  }
}

/// The codes in the order they are expanded.
constexpr const char* kTextCodes[] = {"/#OA", "/#PA", "/#OC", "/#OS"};
// Must equal the length of each string in kTextCodes, since the expansion skips this many
// characters to reach the number.
constexpr uint32_t kCodeLength = 4;
// The number field has a fixed width, so short numbers need leading zeros. In "/#OA12 men" the
// field is "12 m": the number is 12, but the blank and the m vanish from the text.
constexpr uint32_t kNumberLength = 4;

// Whatever cannot be resolved gives an empty text, so the code disappears from the result. The
// manager is const, yet the object found is not: a text naming an object collects that object's
// units again as a side effect.
UWideString CodeValue(const KDScenarioManager& inManager, size_t inCode, int32_t inNumber) {
  if (inCode == 1) {
    const KDSMCondition* const theCondition = inManager.FindConditionByNumber(inNumber);
    if (theCondition == nullptr || theCondition->mType != kkdsmcPlayerResource) return UWideString();
    std::vector<int32_t> thePlayers;
    inManager.ResolveConditionPlayerSelector(theCondition->mPlayers, thePlayers, true);
    // Only the first player of the selection supplies the value, however many the selector yields.
    if (thePlayers.empty()) return UWideString();
    return UWideString(KDGetPlayerValue(thePlayers.front(), theCondition->mValueCode));
  }
  KDSMObject* const theObject = inManager.FindObjectByNumber(inNumber);
  if (theObject == nullptr) return UWideString();
  // The object's own count text naming it: it holds no units on the way.
  if (theObject->IsCollecting()) return inCode == 2 ? UWideString("0") : UWideString();
  if (inCode == 0 && theObject->mAttributeMode == KDSMObject::kOff) return UWideString();
  // The count and the first unit below are read from mUnitIds, so the units must be collected
  // before either is used.
  theObject->CollectUnits(false, false);
  if (inCode == 2) return UWideString(static_cast<uint32_t>(theObject->mUnitIds.size()));
  const KDUnit* const theFirst =
      theObject->mUnitIds.empty() ? nullptr : static_cast<const KDUnit*>(gWorld.FindUnit(theObject->mUnitIds[0]));
  if (inCode == 0) {
    return UWideString::Format(
        "%d", KDSMObject::GetUnitAttribute(theObject->mAttribute, theObject->mAttributeAsPercent != 0, theFirst));
  }
  // "/#OS": the name of the first unit's current action.
  if (theFirst == nullptr || theFirst->mComplexUnit == nullptr || theFirst->mComplexUnit->mAction == nullptr) {
    return UWideString();
  }
  return UWideString(KDGetUnitActionName(theFirst->mComplexUnit->GetActionID()).c_str());
}

}  // namespace

void KDScenarioManager::ExecuteEffect(KDSMEffect& ioEffect, uint8_t inRunsWhilePaused) {
  // Stays -1 for an effect that is not in mEffects. The comparison is by address, so effects with
  // equal names are not confused.
  int32_t theIndex = -1;
  for (size_t i = 0; i < mEffects.size(); ++i) {
    if (mEffects[i].get() == &ioEffect) theIndex = static_cast<int32_t>(i);
  }
  // Entered before the effect runs and before the category is looked at, so recorded effects being
  // applied again and categories without a case are listed too.
  mExecutedEffects.push_back(KDSMExecutedEffect{ioEffect.mName, theIndex, static_cast<uint32_t>(mClock)});
  if (mApplyingRecorded == 0) {
    // The game's log of the script: which effect ran on which tick, and the
    // synchronized generator's state then, to set one run beside another.
    const URandom* const theRandom = gSimulationSeam.mSynchronizedRandom;
    ESDebugOut("KDScenarioManager: effect %d \"%s\" runs on tick %u at %u ms, generator %u\n", theIndex,
               ioEffect.mName.ToUTF8().c_str(), gPhysicsThread != nullptr ? gPhysicsThread->mTicksExecuted : 0u,
               static_cast<uint32_t>(mClock), theRandom != nullptr ? theRandom->GetSeed() : 0u);
  }
  switch (ioEffect.mCategory) {
    case kkdsmeTrigger:
      RunTriggerEffect(*this, ioEffect);
      break;
    case kkdsmeObject:
      // A recorded change of a player's class copy, applied again after a
      // saved game loads, as recorded (no percent conversion).
      if (mApplyingRecorded != 0 && ioEffect.mObjectSubtype == kkdsmClassAttributeSubtype && ioEffect.mUnit == -1) {
        // A negative owner names no player; the player and the class copy are then both passed on
        // as null.
        KDPlayer* const thePlayer =
            ioEffect.mClassOwner >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(ioEffect.mClassOwner)) : nullptr;
        KDSMObject::ApplyClassAttribute(ioEffect.mAttribute, false, thePlayer,
                                        thePlayer != nullptr ? thePlayer->GetClassUpgrade(ioEffect.mUnitClass) : nullptr,
                                        ioEffect.mAttributeValue, ioEffect.mAttributeOperation);
        break;
      }
      // Nothing else of an object effect is applied again on loading: what
      // it did to units is in the saved units.
      if (mApplyingRecorded == 0) ioEffect.RunObjectEffect(*this);
      break;
    case kkdsmeNone:
      if (ioEffect.mAlternateMode != 0) ioEffect.WriteAutoBattleLog(*this);
      break;
    case kkdsmePlayer: {
      std::vector<int32_t> thePlayers;
      // The selector is resolved into a list before the first player is handled; entries that are
      // negative or have no player are skipped.
      ResolvePlayerSelector(ioEffect.mTargetPlayers, thePlayers, true);
      for (const int32_t p : thePlayers) {
        KDPlayer* const thePlayer = p >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(p)) : nullptr;
        if (thePlayer != nullptr) RunPlayerEffect(ioEffect, *thePlayer);
      }
      break;
    }
    case kkdsmeMedia:
      RunMediaEffect(ioEffect, inRunsWhilePaused);
      break;
    case kkdsmeGame:
      RunGameEffect(ioEffect);
      break;
    case kkdsmeComputerPlayer:
      ioEffect.RunComputerPlayerEffect(*this);
      break;
    default:
      break;
  }
}

KDSMObject* KDScenarioManager::FindObjectByNumber(int32_t inNumber) const {
  for (const auto& theObject : mObjects) {
    if (theObject->mNumber == inNumber) return theObject.get();
  }
  return nullptr;
}

KDSMCondition* KDScenarioManager::FindConditionByNumber(int32_t inNumber) const {
  for (const auto& theCondition : mConditions) {
    if (theCondition->mNumber == inNumber) return theCondition.get();
  }
  return nullptr;
}

// Matches the serial kept in the effect, not its place in mEffects, so inserting effects does not
// change what a number finds. The first match wins, and null means none.
KDSMEffect* KDScenarioManager::FindEffectByNumber(int32_t inNumber) const {
  for (const auto& theEffect : mEffects) {
    if (theEffect->mSerial == inNumber) return theEffect.get();
  }
  return nullptr;
}

// Works on a copy and writes outResult last, so source and result may be the same string.
void KDSMExpandTextCodesWith(const UWideString& inSource, UWideString& outResult,
                             const std::function<UWideString(size_t, int32_t)>& inValue) {
  UWideString theText = inSource;
  // Each code gets its own pass over the whole text. A code inside a value from an earlier pass
  // would still be found by a later one, so a code whose value is free text, such as the action
  // name, belongs last.
  for (size_t c = 0; c < std::size(kTextCodes); ++c) {
    const UWideString theCode(kTextCodes[c]);
    uint32_t theStart = 0;
    for (;;) {
      const uint32_t theAt = theText.Find(theCode, theStart);
      // A code with nothing behind it stays in the text: in "HP /#OA" it is found at 3, and 3 + 4
      // reaches the length of 7.
      if (theAt == UWideString::kNotFound || theAt + kCodeLength >= theText.GetLength()) break;
      const uint32_t theFollowing = theText.GetLength() - theAt - kCodeLength;
      // Near the end of the text fewer than four characters may follow. They are removed with the
      // code, but the number becomes -1: "/#OA12" takes two characters and asks for -1, not 12.
      const uint32_t theTaken = std::min(theFollowing, kNumberLength);
      const int32_t theNumber =
          theFollowing < kNumberLength
              ? -1
              : std::atoi(theText.GetSubstring(theAt + kCodeLength, kNumberLength).ToUTF8().c_str());
      const UWideString theValue = inValue(c, theNumber);
      // With the value "75", "HP /#OA0012 left" keeps "HP " before position 3 and " left" from
      // position 11, giving "HP 75 left"; the search resumes at 5.
      theText = theText.GetSubstring(0, theAt) + theValue + theText.GetSubstring(theAt + kCodeLength + theTaken);
      // The search goes on behind the value: a value holding a code (an
      // action name comes from data) is not expanded again.
      theStart = theAt + theValue.GetLength();
    }
  }
  outResult = theText;
}

void KDSMExpandTextCodes(const KDScenarioManager& inManager, const UWideString& inSource, UWideString& outResult) {
  KDSMExpandTextCodesWith(inSource, outResult,
                          [&inManager](size_t inCode, int32_t inNumber) { return CodeValue(inManager, inCode, inNumber); });
}
