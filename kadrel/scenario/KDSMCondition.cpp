// Scenario conditions: the player loop, the per-type tests and the player
// values by code.
#include "kadrel/scenario/KDSMCondition.h"

#include <cmath>
#include <vector>

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDSettingSlider.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Evaluates a scenario condition against the running game, and reads player values by number. Test
// branches on the condition type; the player types resolve a selector into a list of slots and let
// FoldPlayers join the answers, with a resolver result of -1 choosing any-mode. Values come from
// KDGetPlayerValue and are compared by KDSMCompareValues. Value code 0 draws from the synchronized
// generator, so how many values are read, and in what order, affects later draws: skipping or
// reordering a test is a change in game behaviour.
constexpr int32_t kRandomCodeLow = 2;
constexpr int32_t kRandomCodeHigh = 6;
constexpr uint32_t kRepeatableFlag = 1;

/// Folds a list's results: any-mode takes the first true, all-mode needs
/// every one. All-mode still tests every entry, so that each draws what it
/// draws whatever the others gave.
template <typename Test>
bool FoldPlayers(const std::vector<int32_t>& inPlayers, bool inAnyMode, Test&& inTest) {
  // An empty list leaves this false in both modes, so an all-mode test over no players fails
  // instead of passing vacuously.
  bool theResult = false;
  bool theFirst = true;
  for (int32_t thePlayer : inPlayers) {
    const bool theValue = inTest(thePlayer);
    if (inAnyMode) {
      theResult = theValue;
      // Leaving here also means that players after the first match make no draws.
      if (theResult) break;
    } else {
      // The first answer seeds the result, since the initial false would otherwise sink the whole
      // chain: true, false, true folds to true, false, false. The test has already run above, so
      // the && skips no call.
      theResult = theFirst ? theValue : (theResult && theValue);
    }
    theFirst = false;
  }
  return theResult;
}

// A negative slot is caught before the cast, which would turn -1 into 4294967295.
KDPlayer* PlayerAt(int32_t inPlayer) {
  return inPlayer >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayer)) : nullptr;
}

}  // namespace

// An index without an entry becomes 0 even if it is negative, so a caller that uses -1 for none
// must check for it first, as RemapEffect does for effects.
int32_t KDSMRemapIndex(int32_t inIndex, const std::map<int32_t, int32_t>& inMap) {
  const auto theFound = inMap.find(inIndex);
  return theFound != inMap.end() ? theFound->second : 0;
}

int32_t KDSMMoveIndex(int32_t inIndex, int32_t inA, int32_t inB) {
  // Deleting 3 (inB = -1) turns 3 into 0 and 5 into 4, and leaves 2 alone. Swapping 3 and 5 turns
  // 3 into 5 and 5 into 3, and leaves 4 alone.
  if (inIndex == inA) return inB == -1 ? 0 : inB;
  if (inB == -1) return inIndex > inA ? inIndex - 1 : inIndex;
  return inIndex == inB ? inA : inIndex;
}

namespace {
// One walk serves both the reader and the writer, so loading and saving cannot drift apart. The
// sequence is the stored layout and differs from the declaration order in the class; moving a
// member here makes existing records unreadable.
template <class Io, class Condition>
void WalkRecord(Io& io, Condition& c) {
  io(c.mName)(c.mDescription)(c.mText);
  io(c.mType)(c.mObject)(c.mPlayers)(c.mValueCode)(c.mComparison)(c.mThreshold)(c.mOtherPlayers)(c.mOtherValueCode);
  io(c.mEpochOrTech)(c.mTrigger)(c.mTestActive)(c.mTestFired)(c.mCompareOthers)(c.mTimeTo)(c.mTimeFrom)(c.mHour);
  io(c.mTestDifficulty)(c.mTestTime)(c.mTestHour)(c.mDifficultyBand)(c.mStance)(c.mNumber);
}
}  // namespace

ESResult KDSMCondition::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  WalkRecord(io, *this);
  // Only the two stances a condition tests are kept; anything else (also
  // negative) reads as the second.
  if (static_cast<uint32_t>(mStance) > 1) mStance = 1;
  return io.Result();
}

ESResult KDSMCondition::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  WalkRecord(io, *this);
  return io.Result();
}
// The reference is updated whatever mType is, so it still fits the renumbered list if the
// condition's type is changed later.
void KDSMCondition::RemapObjectIndices(const std::map<int32_t, int32_t>& inMap) { mObject = KDSMRemapIndex(mObject, inMap); }
void KDSMCondition::MoveObjectIndex(int32_t inA, int32_t inB) { mObject = KDSMMoveIndex(mObject, inA, inB); }
void KDSMCondition::RemapTriggerIndices(const std::map<int32_t, int32_t>& inMap) {
  mTrigger = KDSMRemapIndex(mTrigger, inMap);
}
void KDSMCondition::MoveTriggerIndex(int32_t inA, int32_t inB) { mTrigger = KDSMMoveIndex(mTrigger, inA, inB); }

bool KDSMCondition::Test(KDScenarioManager& ioManager) const {
  switch (mType) {
    case kkdsmcAlwaysTrue:
      return true;
    case kkdsmcObject: {
      KDSMObject* const theObject = ioManager.GetObject(mObject);
      return theObject != nullptr && theObject->CollectUnits(false, false);
    }
    case kkdsmcPlayerResource:
    case kkdsmcPlayerResearch:
    case kkdsmcPlayerDefeated:
    case kkdsmcDiplomacy:
      return TestPlayers(ioManager);
    case kkdsmcTriggerAttribute: {
      const KDSMTrigger* const theTrigger = ioManager.GetTrigger(mTrigger);
      if (theTrigger == nullptr) return false;
      // With neither test flag set, it is enough that the trigger exists.
      bool theResult = true;
      if (mTestFired != 0) theResult = theTrigger->mFired != 0;
      if (mTestActive != 0) theResult = theTrigger->mActive != 0;
      return theResult;
    }
    case kkdsmcGame:
      return TestGame(ioManager);
    case kkdsmcGameCounter:
      return TestCounter(ioManager);
    case kkdsmcChatMessage:
      return TestChat(ioManager);
    case kkdsmcCameraPathPlaying:
      return ioManager.IsCameraPathPlaying();
    case kkdsmcDialogShown:
      return !ioManager.mDialogMessages.empty() || ioManager.mDialogBusy != 0;
    default:
      // Restore does not check mType, so an unknown type from a record ends here and never holds.
      return false;
  }
}

bool KDSMCondition::TestPlayers(KDScenarioManager& ioManager) const {
  std::vector<int32_t> thePlayers;
  // Only the defeat test uses the condition resolver; the other player types share the general
  // one. Both fill thePlayers and return -1 for any-mode.
  const int32_t theResult = mType == kkdsmcPlayerDefeated
                                ? ioManager.ResolveConditionPlayerSelector(mPlayers, thePlayers, false)
                                : ioManager.ResolvePlayerSelector(mPlayers, thePlayers, false);
  return FoldPlayers(thePlayers, theResult == -1, [&](int32_t inPlayer) {
    // An empty slot counts as false, which fails an all-mode test. The check also protects
    // TestPlayer, which uses the player without testing for null.
    return PlayerAt(inPlayer) != nullptr && TestPlayer(ioManager, static_cast<uint32_t>(inPlayer));
  });
}

bool KDSMCondition::TestPlayer(KDScenarioManager& ioManager, uint32_t inPlayer) const {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  switch (mType) {
    case kkdsmcPlayerResource:
      if (mCompareOthers != 0) return TestAgainstOthers(ioManager, inPlayer);
      return KDSMCompareValues(KDGetPlayerValue(static_cast<int32_t>(inPlayer), mValueCode), mComparison, mThreshold);
    case kkdsmcPlayerResearch:
      return TestResearch(inPlayer);
    case kkdsmcPlayerDefeated:
      return thePlayer->mGameOverState == 2;
    case kkdsmcDiplomacy:
      return TestAgainstOthers(ioManager, inPlayer);
    default:
      return false;
  }
}

bool KDSMCondition::TestAgainstOthers(KDScenarioManager& ioManager, uint32_t inPlayer) const {
  // The tested value is read once, before the others: a value code of 0
  // draws for it first.
  const int32_t theValue =
      mType == kkdsmcPlayerResource ? KDGetPlayerValue(static_cast<int32_t>(inPlayer), mValueCode) : 0;
  // The other players are folded separately for each tested player, with their own any or all mode
  // taken from their own selector.
  std::vector<int32_t> theOthers;
  const int32_t theResult = ioManager.ResolvePlayerSelector(mOtherPlayers, theOthers, false);
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  return FoldPlayers(theOthers, theResult == -1, [&](int32_t inOther) {
    if (mType == kkdsmcPlayerResource) {
      return KDSMCompareValues(theValue, mComparison, KDGetPlayerValue(inOther, mOtherValueCode));
    }
    // This reads the tested player's stance towards the other one, not the reverse. The sign test
    // comes before the cast to an unsigned slot.
    return inOther >= 0 && thePlayer->GetStance(static_cast<uint32_t>(inOther)) == mStance;
  });
}

bool KDSMCondition::TestResearch(uint32_t inPlayer) const {
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (thePlayer->mTechTree == nullptr) return false;
  // With the limit at 14, a value of 13 asks whether epoch 13 or a later one is reached, while 14
  // is looked up as a technology record.
  if (mEpochOrTech < kEpochLimit) return thePlayer->mTechTree->mCurrentEpoch >= mEpochOrTech;
  KDTechTreeNode* const theNode = thePlayer->mTechTree->GetDatabaseRecord(mEpochOrTech);
  // Only a researched node or one with the repeatable flag goes on to the availability check.
  if (theNode == nullptr || (theNode->mIsResearched == 0 && !theNode->HasFlag(kRepeatableFlag))) return false;
  // A researched node would answer for its own research: it is asked as if
  // it were still to be researched.
  const uint8_t theResearched = theNode->mIsResearched;
  theNode->mIsResearched = 0;
  const bool theAvailable = theNode->IsAvailable();
  // The node belongs to the player's live tech tree, so the saved state must be put back before
  // leaving; a return placed between the two writes would lose the research.
  theNode->mIsResearched = theResearched;
  return theAvailable;
}

// The enabled tests are joined with "and", and a later one is skipped once the result is false.
// With none enabled the condition holds.
bool KDSMCondition::TestGame(const KDScenarioManager& inManager) const {
  bool theResult = true;
  if (mTestTime != 0) {
    // The clock runs in milliseconds and the bounds are whole seconds, both inclusive. A clock of
    // 90500 gives 90.5, which is already outside a range of 60 to 90.
    const float theSeconds = inManager.mClock * 0.001f;
    theResult = static_cast<float>(mTimeFrom) <= theSeconds && theSeconds <= static_cast<float>(mTimeTo);
  }
  if (mTestHour != 0 && theResult) {
    // Time of day 0.0 is six o'clock.
    const auto theHour = static_cast<int32_t>(30 - static_cast<int32_t>(std::trunc(-24.0f * gWorld.mTimeOfDay))) % 24;
    // A time of day of 0.5 gives (30 + 12) % 24 = 18, and 0.75 gives 48 % 24 = 0. A test for hour
    // 20 therefore holds from 20 until midnight, then turns false.
    theResult = theHour >= static_cast<int32_t>(mHour);
  }
  if (mTestDifficulty != 0 && theResult) {
    // Without game options the slider level is taken as 5; it is converted to a setting index
    // before being compared with the band.
    const int32_t theLevel = gWorld.mGameOptions != nullptr ? gWorld.mGameOptions->mDifficultySlider : 5;
    theResult = KDSliderValueToSettingIndex(theLevel) == mDifficultyBand;
  }
  return theResult;
}

bool KDSMCondition::TestCounter(const KDScenarioManager& inManager) const {
  const KDSMCounter* const theCounter = inManager.mCounter.get();
  if (theCounter == nullptr) return false;
  // Whole seconds are compared: 4999 ms counts as 4 and does not yet meet an mTimeTo of 5. Elapsed
  // time is used even for a counter that displays a countdown.
  if (mTestTime != 0) return theCounter->mElapsed / 1000u >= mTimeTo;
  return theCounter->HasExpired();
}

bool KDSMCondition::TestChat(KDScenarioManager& ioManager) const {
  const UWideString theText = mText.ToLower();
  std::vector<int32_t> thePlayers;
  // The any or all result is ignored on purpose of the loop below: one matching line from one
  // selected player is enough.
  ioManager.ResolvePlayerSelector(mPlayers, thePlayers, false);
  for (int32_t thePlayer : thePlayers) {
    const std::vector<UWideString> theLines = ioManager.GetPlayerChatLines(thePlayer);
    for (const UWideString& theLine : theLines) {
      // Both sides are lowered, so case does not matter, and the text may stand anywhere within
      // the line.
      if (theLine.ToLower().Find(theText) != UWideString::kNotFound) return true;
    }
  }
  return false;
}

bool KDSMCompareValues(int32_t inX, int32_t inOperator, int32_t inY) {
  // Negative values become large ones: -1 turns into 4294967295, so -1 < 0 is false and -1 > 0 is
  // true.
  const auto x = static_cast<uint32_t>(inX);
  const auto y = static_cast<uint32_t>(inY);
  switch (inOperator) {
    case 0: return x < y;
    case 1: return x <= y;
    case 2: return x == y;
    case 3: return x >= y;
    case 4: return x > y;
    default: return false;
  }
}

int32_t KDGetPlayerValue(int32_t inPlayer, int32_t inCode) {
  const KDPlayer* const thePlayer = PlayerAt(inPlayer);
  if (thePlayer == nullptr) return 0;
  // The draw comes after the player check, so an empty slot uses none. The drawn code then goes
  // through the switch like a given one and picks a single resource, never the sum.
  if (inCode == 0) inCode = KDSynchronizedRandomInt(kRandomCodeLow, kRandomCodeHigh);
  switch (inCode) {
    case 1: {
      int32_t theSum = 0;
      for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) theSum += thePlayer->mResources[k];
      return theSum;
    }
    // Codes 2 to 6 do not follow the order of the resource slots, so the slot cannot be computed
    // from the code.
    case 2: return thePlayer->mResources[4];
    case 3: return thePlayer->mResources[5];
    case 4: return thePlayer->mResources[3];
    case 5: return thePlayer->mResources[2];
    case 6: return thePlayer->mResources[6];
    case 7: return thePlayer->GetPopulation(false, false);
    case 8: return thePlayer->GetPopulationLimit(false);
    case 9: return thePlayer->GetCounterSum(true, false);
    case 10: return 0;  // computer players keep no value the scripts read yet
    case 61: return thePlayer->mSlotValue;
    case 62: return thePlayer->mSavedFlagA;
    default: break;
  }
  if (inCode >= 11 && inCode <= 20) return thePlayer->mScenarioValues[static_cast<size_t>(inCode - 11)];
  if (inCode >= 21 && inCode <= 30) {
    // Odd and even codes pair up on one item: 21 reads [0][0], 22 reads [1][0] and 30 reads
    // [1][4].
    const auto theItem = static_cast<size_t>((inCode - 21) / 2);
    return thePlayer->mScenarioCounters[inCode % 2 == 1 ? 0 : 1][theItem];
  }
  // Codes 31 to 60 map to statistics 1 to 30, not 0 to 29.
  if (inCode >= 31 && inCode <= 60) return thePlayer->mStatistics.GetStat(static_cast<uint32_t>(inCode - 30));
  return 0;
}

UWideString KDGetPlayerValueLabel(int32_t inCode) {
  if (inCode >= 0 && inCode <= 10) return KDSMGetString(29670 + static_cast<uint32_t>(inCode));
  if (inCode >= 11 && inCode <= 20) return KDSMGetString(31200) + UWideString(inCode - 11);
  if (inCode >= 21 && inCode <= 30) {
    // The pairing matches KDGetPlayerValue: code 24 gives item 1, so the label joins strings 30117
    // and 31704.
    const auto theItem = static_cast<uint32_t>((inCode - 21) / 2);
    return KDSMGetString(30116 + theItem) + UWideString(" ") + KDSMGetString(inCode % 2 == 1 ? 31702 : 31704);
  }
  // This must stay ahead of the range below, which would give 52 and 53 the strings 31222 and
  // 31223.
  if (inCode == 52 || inCode == 53) return KDSMGetString(31230);
  if (inCode >= 31 && inCode <= 60) return KDSMGetString(31201 + static_cast<uint32_t>(inCode - 31));
  if (inCode == 61 || inCode == 62) return KDSMGetString(29681 + static_cast<uint32_t>(inCode - 61));
  if (inCode >= 63 && inCode <= 66) return KDSMGetString(29683 + static_cast<uint32_t>(inCode - 63));
  return UWideString();
}
