// The auto battle generator form and its generation.
#include "kadrel/editor/KDUISEAutoBattleGenerator.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

// Player-resource effects with resource type 11 + k set player variable k.
constexpr int32_t kSetResource = 4;
// Added to a variable number to get the effect's resource type: variable 0 is type 11, variable 7
// is type 18.
constexpr int32_t kVariableResource = 11;
constexpr int32_t kObjectCreate = 0;
constexpr int32_t kObjectRemove = 4;
constexpr int32_t kObjectToArea = 6;
constexpr int32_t kAttackOrder = 2;
constexpr int32_t kGameCounterEffect = 6;
constexpr int32_t kGameCounterCondition = 8;
constexpr int32_t kHitPointsAttribute = 3;
// A class whose mTechTreeID has this value gets no node from TechnologyOf, so CostFor gives it 0
// and it never fields an army.
constexpr int32_t kNoTechnology = 100000;
// Inclusive: the scans over unit classes run from 1 up to and including this type, and ClassOf
// returns null outside that range.
constexpr int32_t kLastObjectType = 2048;
/// Kinds the generator leaves out, and the capability that offers a class.
constexpr int32_t kLeftOutKindA = 9;
constexpr int32_t kLeftOutKindB = 12;
constexpr uint32_t kOfferedCapability = 8;
constexpr int32_t kFirstFilterEpoch = 5;
// The epoch names are consecutive strings, 30150 to 30154 for the five lines, so this and
// kEpochLines must change together.
constexpr uint32_t kFirstEpochString = 30150;
constexpr int32_t kEpochLines = 5;
constexpr int32_t kCivilizationLines = 11;
/// Delays of the battle trigger's effects, hundredths of a second.
constexpr uint32_t kStagingDelay = 100;
// 25 seconds, which leaves the armies 24 seconds to gather after the staging order at 1 second.
constexpr uint32_t kAttackDelay = 2500;

// Finds an entry by its address, not its content, since several entries may carry the same name.
// Returns -1 when the pointer is not in the list.
template <class Entry>
int32_t IndexOf(const std::vector<std::unique_ptr<Entry>>& inList, const Entry* inEntry) {
  for (size_t i = 0; i < inList.size(); ++i) {
    if (inList[i].get() == inEntry) return static_cast<int32_t>(i);
  }
  return -1;
}

/// Builds the script through the manager's own editing operations, so that
/// every reference stays in step with the lists.
class ABGBuilder {
 public:
  // Keeps only a reference, so the manager must outlive the builder.
  explicit ABGBuilder(KDScenarioManager& ioManager) : m(ioManager) {}

  // Empties the script down to its fixed parts, which gives Generate known starting indices: the
  // first trigger it makes has index 0.
  void Clear() {
    m.mTriggers.clear();
    m.mPendingEffects.clear();
    // The built-in heads stay, and so do the camera paths' effects at the
    // tail of the effect list: the paths themselves stay too.
    m.mConditions.erase(m.mConditions.begin() + KDScenarioManager::kBuiltInConditions, m.mConditions.end());
    // Read before the erase below, because it marks the end of the range to remove; the camera
    // effects slide down behind the built-in ones.
    const int32_t theFirstCamera = m.GetFirstCameraEffect();
    m.mEffects.erase(m.mEffects.begin() + KDScenarioManager::kBuiltInEffects, m.mEffects.begin() + theFirstCamera);
    m.mObjects.erase(m.mObjects.begin() + KDScenarioManager::kBuiltInObjects, m.mObjects.end());
    m.mAreas.erase(m.mAreas.begin() + KDScenarioManager::kBuiltInAreas, m.mAreas.end());
  }
  // Puts the new effect directly before the camera paths' effects and after all those made
  // earlier. Indices returned by former calls therefore stay valid, and Generate can keep them in
  // plain integers.
  int32_t Effect(const std::string& inName, int32_t inCategory) {
    KDSMEffect* theEffect = m.NewEffect(m.GetFirstCameraEffect());
    theEffect->mName = UWideString(inName);
    theEffect->mCategory = inCategory;
    return IndexOf(m.mEffects, theEffect);
  }
  // No range check: pass an index that Effect returned. The reference survives later insertions,
  // because the list holds pointers and the effect itself does not move.
  KDSMEffect& E(int32_t inIndex) { return *m.mEffects[static_cast<size_t>(inIndex)]; }
  // An effect that sets one player variable. Variable(name, 2, 15) gives resource type 13, the
  // text "15" and the recorded value 15; text and number must agree.
  int32_t Variable(const std::string& inName, int32_t inVariable, int32_t inValue) {
    const int32_t theIndex = Effect(inName, kkdsmePlayer);
    KDSMEffect& e = E(theIndex);
    e.mPlayerSubtype = kSetResource;
    e.mResourceType = kVariableResource + inVariable;
    e.mValueText = UWideString(std::to_string(inValue));
    e.mRecordedValue = inValue;
    return theIndex;
  }
  // inSubject is an object index and inTarget an area index. The create and remove effects have no
  // destination and pass 0.
  int32_t ObjectEffect(const std::string& inName, int32_t inAction, int32_t inSubject, int32_t inTarget) {
    const int32_t theIndex = Effect(inName, kkdsmeObject);
    E(theIndex).mObjectSubtype = inAction;
    E(theIndex).mObject = inSubject;
    E(theIndex).mDestinationArea = inTarget;
    return theIndex;
  }
  // The trigger index is stored as given, so a caller may pass 0 for a trigger that is not made
  // yet and set mTrigger afterwards, as Generate does for the detection.
  int32_t TriggerEffect(const std::string& inName, int32_t inTrigger) {
    const int32_t theIndex = Effect(inName, kkdsmeTrigger);
    E(theIndex).mTriggerAction = 0;
    E(theIndex).mTrigger = inTrigger;
    return theIndex;
  }
  // Appends at the end of the list, so right after the call the object's index is the list's size
  // less one; callers work it out that way. The count range of 0 to 99999 is a wide default which
  // Generate narrows for the armies.
  KDSMObject& Object(const std::string& inName, int32_t inPlayer) {
    KDSMObject* theObject = m.NewObject(static_cast<int32_t>(m.mObjects.size()));
    theObject->SetName(UWideString(inName));
    theObject->mOwnerSelector = inPlayer;
    theObject->mMinimumCount = UWideString("0");
    theObject->mMaximumCount = UWideString("99999");
    theObject->mExplicit = 0;
    return *theObject;
  }
  // Makes a square with the same span on both axes, from (inFrom, inFrom) to (inTo, inTo), so its
  // centre lies on the map's diagonal. Equal bounds give a single point, as for the staging areas.
  int32_t Area(const std::string& inName, float inFrom, float inTo) {
    KDSMArea* theArea = m.NewArea(static_cast<int32_t>(m.mAreas.size()));
    theArea->mName = UWideString(inName);
    theArea->SetRectangle(KDSMRectangle{inTo, inFrom, inTo, inFrom});
    return IndexOf(m.mAreas, theArea);
  }
  /// A trigger with the made condition; inEffects are joined by AND.
  int32_t Trigger(const std::string& inName, uint8_t inActive,
                  const std::vector<std::pair<int32_t, uint32_t>>& inEffects) {
    KDSMTrigger* theTrigger = m.NewTrigger(static_cast<int32_t>(m.mTriggers.size()));
    theTrigger->mName = UWideString(inName);
    theTrigger->mActive = inActive;
    // Drops whatever effect lines the new trigger came with, but leaves its condition lines alone;
    // OrConditions replaces those where needed.
    theTrigger->mEffectWrappers.clear();
    for (size_t i = 0; i < inEffects.size(); ++i) {
      auto theWrapper = std::make_unique<KDSMTEffectWrapper>();
      theWrapper->mEffectIndex = inEffects[i].first;
      theWrapper->mEffectDelay = inEffects[i].second;
      // The operator links a line to the one after it, so the last line has none: three effects
      // get AND, AND, none.
      theWrapper->mOperator = i + 1 < inEffects.size() ? kkdsmoAnd : kkdsmoNone;
      theTrigger->mEffectWrappers.push_back(std::move(theWrapper));
    }
    return IndexOf(m.mTriggers, theTrigger);
  }
  /// Replaces a trigger's condition with inConditions (index, not) joined by OR.
  void OrConditions(int32_t inTrigger, const std::vector<std::pair<int32_t, bool>>& inConditions) {
    // inTrigger must be an index returned by Trigger; it is not checked.
    KDSMTrigger& theTrigger = *m.mTriggers[static_cast<size_t>(inTrigger)];
    theTrigger.mConditionWrappers.clear();
    for (size_t i = 0; i < inConditions.size(); ++i) {
      auto theWrapper = std::make_unique<KDSMTConditionWrapper>();
      theWrapper->mConditionIndex = inConditions[i].first;
      theWrapper->mNot = inConditions[i].second ? 1 : 0;
      // As with the effects, the last line closes the chain: three conditions get OR, OR, none.
      theWrapper->mOperator = i + 1 < inConditions.size() ? kkdsmoOr : kkdsmoNone;
      theTrigger.mConditionWrappers.push_back(std::move(theWrapper));
    }
  }
  // Ask for this index at the moment of use and do not store it: a condition inserted before the
  // objects' conditions moves them up.
  int32_t AutoCondition(int32_t inObject) const { return m.GetObjectConditionIndex(inObject); }

  KDScenarioManager& m;
};

// How many units the budget buys, rounded down: 1000 at a cost of 150 gives 6, and at a cost of
// 1200 gives 0. A cost of 0 also gives 0, which avoids the division and makes Generate skip the
// pair. inBudget must not be negative, since it is converted to unsigned.
int32_t ArmySize(int32_t inBudget, uint32_t inCost) {
  return inCost == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(inBudget) / inCost);
}

// Adds the lowest bit: 7 becomes 8, 8 stays 8.
int32_t RoundUpEven(int32_t inValue) { return inValue + (inValue & 1); }

/// A number from an edit box as atoi reads it, held to the int range.
int32_t BoxNumber(const UIForm& inForm, uint32_t inPlace) {
  // A place past the last control, or a control that is not an edit box, reads as 0, which
  // Generate refuses for the budget, the time limit and the iterations.
  const auto* theBox = inPlace < inForm.GetControlCount() ? dynamic_cast<const UIEditBox*>(inForm.GetControlAt(inPlace))
                                                          : nullptr;
  if (theBox == nullptr) return 0;
  // Read as 64 bits and clamped afterwards, so 3000000000 becomes 2147483647 instead of wrapping
  // to a negative number. Text after the digits is ignored.
  const long long theValue = std::strtoll(theBox->GetText(0).c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(theValue, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Looks a control up by place and type. Null covers a missing form, a place out of range and a
// control of another type, so callers need only one test.
template <class Control>
Control* At(UIForm* inForm, uint32_t inPlace) {
  return inForm != nullptr && inPlace < inForm->GetControlCount() ? dynamic_cast<Control*>(inForm->GetControlAt(inPlace))
                                                                  : nullptr;
}

// Checks the range before asking the class table, so that the scans and FindClass can treat a bad
// type and an absent class alike.
const KDUnitClass* ClassOf(int32_t inObjectType) {
  return inObjectType >= 1 && inObjectType <= kLastObjectType ? KDGetUnitClass(inObjectType) : nullptr;
}

// Looks in the given player's own tech tree, so the same class can have a different node for each
// player. Null when the class has no technology or the player has no tree.
const KDTechTreeNode* TechnologyOf(const KDUnitClass& inClass, uint32_t inPlayer) {
  if (inClass.mTechTreeID == kNoTechnology) return nullptr;
  const KDPlayer* thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return nullptr;
  return thePlayer->mTechTree->GetDatabaseRecord(inClass.mTechTreeID);
}

// Adds up the costs in resources 2 to 6, counting a negative one as 0 so that it cannot lower the
// sum. A class without a node costs 0, which ArmySize turns into an empty army.
uint32_t CostFor(const KDUnitClass& inClass, uint32_t inPlayer) {
  const KDTechTreeNode* theNode = TechnologyOf(inClass, inPlayer);
  if (theNode == nullptr) return 0;
  uint32_t theSum = 0;
  for (int32_t theResource = 2; theResource <= 6; ++theResource) {
    theSum += static_cast<uint32_t>(std::max(theNode->GetCost(theResource, 0, 1.0f), 0));
  }
  return theSum;
}

// Takes over the caller's reference to the event and gives it up even when the control is missing.
// The caller must not use inEvent afterwards.
void Wire(UIControl* inControl, uint32_t inTrigger, UIEvent* inEvent) {
  if (inControl != nullptr) inControl->SetTriggerEvent(inTrigger, inEvent);
  inEvent->Dereference();
}

}  // namespace

// Replaces the manager's script with a chain of matches. The common triggers and effects come
// first, then three triggers for each match, in the order battle, detection, start. Later code
// computes trigger indices from this layout. Settings that are refused return false before Clear,
// so the old script stays.
bool KDUISEABGGenerateBattleTriggers::Generate(KDScenarioManager& ioManager, const KDSEABGSettings& inSettings,
                                               const std::vector<KDSEABGClass>& inClasses, int32_t inWidth,
                                               int32_t inHeight, int32_t inTilesPerSide) {
  // A budget below 1 would become a huge army through the unsigned
  // division, and no time or iterations makes no battle.
  if (inClasses.empty() || inSettings.mBudget < 1 || inSettings.mTimeLimit < 1 || inSettings.mIterations < 1) {
    return false;
  }
  ABGBuilder b(ioManager);
  b.Clear();
  const int32_t theMaxIterations = b.Variable("Set MaxIterations", 0, inSettings.mIterations);
  const int32_t theVariance = b.Variable("Set Min Acceptable Variance", 2, inSettings.mVariance);
  // Trigger 0, one of the two that begin active; the other is the first match's start trigger,
  // switched on at the end.
  b.Trigger("Auto Battle Generator Init", 1, {{theVariance, 0}, {theMaxIterations, 0}});
  // A single effect that every match's start trigger uses to put variable 1 back to 0.
  const int32_t theReset = b.Variable("Reset Current # of Iterations", 1, 0);
  b.Object("All Player 1 Units", 7);
  // This index is the base for the next three: the second side's object is one further, the
  // wounded objects two and three further. Do not make another object in between.
  const int32_t theAll1 = static_cast<int32_t>(ioManager.mObjects.size()) - 1;
  b.Object("All Player 2 Units", 8);
  const int32_t theAll2 = theAll1 + 1;
  // Owner selectors 7 and 8 are the two sides throughout the script, though the names call them
  // Player 1 and Player 2.
  for (int32_t thePlayer : {7, 8}) {
    KDSMObject& theWounded = b.Object(thePlayer == 7 ? "Wounded Player 1 Units" : "Wounded Player 2 Units", thePlayer);
    theWounded.mAttribute = kHitPointsAttribute;
    theWounded.mAttributeMinimum = 100;
    theWounded.mAttributeMaximum = 100;
    // The range is exactly 100 percent and must not hold, so the object matches units whose hit
    // points are anything but full.
    theWounded.mAttributeMode = KDSMObject::kMustNotHold;
    theWounded.mAttributeAsPercent = 1;
  }
  const int32_t theWounded1 = theAll1 + 2;
  // The two kill effects are made once and shared by all battle triggers, which clear the field
  // before each match.
  const int32_t theKill1 = b.ObjectEffect("Kill All P1 Units", kObjectRemove, theAll1, 0);
  const int32_t theKill2 = b.ObjectEffect("Kill All P2 Units", kObjectRemove, theAll2, 0);
  const auto Timer = [&](const std::string& inName, int32_t inSetting, uint8_t inOption) {
    const int32_t theIndex = b.Effect(inName, kkdsmeGame);
    KDSMEffect& e = b.E(theIndex);
    e.mGameSubtype = kGameCounterEffect;
    e.mAmount = inSetting;
    e.mAmount2 = inSettings.mTimeLimit;
    e.mExtraText = UWideString("Battle Timer");
    e.mAtArea = inOption;
    return theIndex;
  };
  const int32_t theStartTimer = Timer("Start Timer", 0, 0);
  Timer("Stop Timer", 3, 1);
  // Trigger 1. It starts inactive and each battle turns it on, so the timer begins with the first
  // wound on either side and not with the march.
  const int32_t theTimerTrigger = b.Trigger("Start Match Timer on Unit Hit", 0, {{theStartTimer, 0}});
  b.OrConditions(theTimerTrigger, {{b.AutoCondition(theWounded1), false}, {b.AutoCondition(theWounded1 + 1), false}});
  // Goes in before the objects' conditions, so their indices move. The pointer is kept, and the
  // index is asked for again in each match.
  KDSMCondition* theTimerDone = ioManager.NewCondition(ioManager.GetFirstObjectCondition());
  theTimerDone->mName = UWideString("Battle Timer Finished");
  theTimerDone->mType = kGameCounterCondition;
  theTimerDone->mTestTime = 0;
  const int32_t theTurnOnTimer = b.TriggerEffect("Turn On Timer Trigger", theTimerTrigger);
  const int32_t theAnalyze = b.Effect("Analyze and Log Battle", kkdsmeNone);
  b.E(theAnalyze).mAlternateMode = 1;

  // The matches: every pair, numbered over all pairs; a pair with an army
  // of 0 keeps its number but makes nothing.
  struct Match {
    // Indices into inClasses; the first class fights for side 1, the second for side 2.
    size_t mFirst, mSecond;
    // Each army is sized by the cost its own side pays, so a class set against itself can still
    // have two different sizes.
    int32_t mSize1, mSize2;
  };
  std::vector<Match> theMatches;
  for (size_t i = 0; i < inClasses.size(); ++i) {
    // Starting at i pairs each class with itself and takes every other pair once. Three classes
    // give six matches: 0-0, 0-1, 0-2, 1-1, 1-2, 2-2.
    for (size_t j = i; j < inClasses.size(); ++j) {
      theMatches.push_back(Match{i, j, ArmySize(inSettings.mBudget, inClasses[i].mCost[0]),
                                 ArmySize(inSettings.mBudget, inClasses[j].mCost[1])});
    }
  }
  // The armies meet along the map's diagonal: from (h, h) to (h + w, h + w)
  // on a grid that holds the made map turned on its corner, or from corner
  // to corner on a square grid too small for that, where the first would
  // put the second army off the map.
  const int32_t theHalfHeight = RoundUpEven(inHeight) / 2;
  const int32_t theWidth = RoundUpEven(inWidth);
  // A 100 by 100 map has a half height of 50 and needs 150 tiles per side. Then h is 50 and w is
  // 100: side 1 starts at 51 to 58 and gathers at 60, side 2 starts at 142 to 149 and gathers at
  // 140. With 120 tiles per side, h is 0 and w is 120, and side 2 starts at 112 to 119.
  const bool theTurned = inTilesPerSide >= theHalfHeight + theWidth;
  const float h = static_cast<float>(theTurned ? theHalfHeight : 0);
  const float w = static_cast<float>(theTurned ? theWidth : std::max(inTilesPerSide, 0));
  // Stays true until a match is really made, so the first-match flag goes to the right one even
  // when pair 0 is skipped.
  bool theFirstMade = true;
  for (size_t theNumber = 0; theNumber < theMatches.size(); ++theNumber) {
    const Match& theMatch = theMatches[theNumber];
    // A skipped pair must add no triggers at all, or the fixed step of three from match to match
    // would break.
    if (theMatch.mSize1 == 0 || theMatch.mSize2 == 0) continue;
    const std::string d = std::to_string(theNumber);
    const std::string& n1 = inClasses[theMatch.mFirst].mName;
    const std::string& n2 = inClasses[theMatch.mSecond].mName;
    const int32_t theStart1 = b.Area(d + "-1-Start" + n1, h + 1, h + 8);
    const int32_t theStaging1 = b.Area(d + "-1-Staging" + n1, h + 10, h + 10);
    const int32_t theStart2 = b.Area(d + "-2-Start" + n2, h + w - 8, h + w - 1);
    const int32_t theStaging2 = b.Area(d + "-2-Staging" + n2, h + w - 10, h + w - 10);
    const auto Army = [&](const std::string& inName, int32_t inPlayer, const KDSEABGClass& inClass, int32_t inSize,
                          int32_t inArea) {
      KDSMObject& theArmy = b.Object(inName, inPlayer);
      theArmy.mClassID = inClass.mObjectType;
      // Equal minimum and maximum ask for exactly this many units.
      theArmy.mMinimumCount = theArmy.mMaximumCount = UWideString(std::to_string(inSize));
      theArmy.mArea = inArea;
      theArmy.mAreaMode = KDSMObject::kMustHold;
      // Valid because Object appends, and nothing else is appended before this line.
      return static_cast<int32_t>(ioManager.mObjects.size()) - 1;
    };
    const int32_t theArmy1 = Army(d + "-1-" + n1, 7, inClasses[theMatch.mFirst], theMatch.mSize1, theStart1);
    const int32_t theArmy2 = Army(d + "-2-" + n2, 8, inClasses[theMatch.mSecond], theMatch.mSize2, theStart2);
    const int32_t theCreate1 = b.ObjectEffect(d + "-1-Create-" + n1, kObjectCreate, theArmy1, 0);
    const int32_t theCreate2 = b.ObjectEffect(d + "-2-Create-" + n2, kObjectCreate, theArmy2, 0);
    // The move orders name all units of the side and not the army object, because that object is
    // tied to the start area which the units are about to leave.
    const int32_t theStage1 = b.ObjectEffect(d + "-1-Staging-" + n1, kObjectToArea, theAll1, theStaging1);
    const int32_t theStage2 = b.ObjectEffect(d + "-2-Staging-" + n2, kObjectToArea, theAll2, theStaging2);
    // Each side attacks towards the other's start area, so the two cross on the diagonal.
    const int32_t theAttack1 = b.ObjectEffect(d + "-1-Attack-" + n1, kObjectToArea, theAll1, theStart2);
    b.E(theAttack1).mOrder = kAttackOrder;
    const int32_t theAttack2 = b.ObjectEffect(d + "-2-Attack-" + n2, kObjectToArea, theAll2, theStart1);
    b.E(theAttack2).mOrder = kAttackOrder;
    // Made with trigger 0 as a placeholder: the battle trigger needs this effect, but the
    // detection trigger it should name comes after the battle trigger. The real index is set once
    // that exists.
    const int32_t theDetection = b.TriggerEffect(d + "-TurnOnBattleOverDetection", 0);
    // The kills stand before the creates at the same delay, since they would cover the new armies
    // too. The timer trigger and the detection are turned on a second later, once the armies have
    // been created.
    const int32_t theBattle = b.Trigger(d + "-" + n1 + " vs. " + n2, 0,
                                        {{theKill1, 0},
                                         {theKill2, 0},
                                         {theCreate1, 0},
                                         {theCreate2, 0},
                                         {theTurnOnTimer, kStagingDelay},
                                         {theDetection, kStagingDelay},
                                         {theStage1, kStagingDelay},
                                         {theStage2, kStagingDelay},
                                         {theAttack1, kAttackDelay},
                                         {theAttack2, kAttackDelay}});
    const int32_t theTurnOnBattle = b.TriggerEffect(d + "-Turn on Battle Trigger-", theBattle);
    const int32_t theDetect = b.Trigger(d + "-Detect Battle Is Over", 0, {{theAnalyze, 0}});
    // The battle is over when the condition of either side's units fails or the timer has
    // finished.
    b.OrConditions(theDetect, {{b.AutoCondition(theAll1), true},
                               {b.AutoCondition(theAll2), true},
                               {ioManager.GetConditionIndex(theTimerDone), false}});
    b.E(theDetection).mTrigger = theDetect;
    // The next match's start trigger, or none when no later pair makes a
    // match (a skipped pair has no triggers to name).
    bool theLater = false;
    // Looks for any later pair with two armies, by the same test that skips pairs above.
    for (size_t k = theNumber + 1; k < theMatches.size(); ++k) {
      theLater = theLater || (theMatches[k].mSize1 != 0 && theMatches[k].mSize2 != 0);
    }
    const int32_t theV3 = b.Variable(d + " - Set P1V3 = P1 object ID", 3, theArmy1);
    const int32_t theV4 = b.Variable(d + " - Set P1V4 = P2 object ID", 4, theArmy2);
    const int32_t theV5 = b.Variable(d + " - Set P1V5 = Start Battle Trigger Index", 5, theBattle);
    // The next start trigger is five after this battle: the first match has triggers 2, 3 and 4,
    // the second 5, 6 and 7, and 2 + 5 = 7. Trigger 0 is the init trigger, so 0 can mean that no
    // match follows. Adding a trigger to a match changes this number.
    const int32_t theV6 = b.Variable(d + " - Set P1V6 = Next Match Trigger Index", 6, theLater ? theBattle + 5 : 0);
    const int32_t theV7 = b.Variable(d + " - Set P1V7 = This Is First Match flag", 7, theFirstMade ? 1 : 0);
    theFirstMade = false;
    // The match's third trigger. It records the match in variables 3 to 7, resets the iteration
    // count and turns on the battle; it stays inactive until it is the match's turn.
    b.Trigger(d + "-Initialze Battle", 0,
              {{theTurnOnBattle, 0}, {theV7, 0}, {theV6, 0}, {theV5, 0}, {theV4, 0}, {theV3, 0}, {theReset, 0}});
  }
  // After the two common triggers, index 4 is the start trigger of the first match made. If every
  // pair was skipped there are only two triggers and nothing is switched on.
  if (ioManager.mTriggers.size() >= 5) ioManager.mTriggers[4]->mActive = 1;
  return true;
}

// Turns a name from the chosen list back into a class, since the list holds text only. If several
// classes share the name, the lowest type wins. outClass is left untouched when none matches.
bool KDUISEABGGenerateBattleTriggers::FindClass(const std::string& inName, KDSEABGClass& outClass) {
  for (int32_t theType = 1; theType <= kLastObjectType; ++theType) {
    const KDUnitClass* theClass = ClassOf(theType);
    if (theClass == nullptr || theClass->GetFullNameString().ToUTF8() != inName) continue;
    outClass.mName = inName;
    outClass.mObjectType = theType;
    // Slot 0 is priced from player 1's tech tree and slot 1 from player 2's, matching the two
    // sides of a match.
    outClass.mCost[0] = CostFor(*theClass, 1);
    outClass.mCost[1] = CostFor(*theClass, 2);
    return true;
  }
  return false;
}

// With an empty chosen list or no scenario manager nothing is generated, but the form still
// closes.
int32_t KDUISEABGGenerateBattleTriggers::ProcessEvent(UIForm* inForm, uintptr_t) {
  auto* theChosen = At<UIListBoxBase>(inForm, kSEABGChosen);
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  if (inForm != nullptr && theChosen != nullptr && theChosen->GetLineCount() > 0 && theManager != nullptr) {
    if (KDPlayer* thePlayer = gWorld.GetKDPlayer(2); thePlayer != nullptr && thePlayer->mComputerPlayer != nullptr) {
      thePlayer->mComputerPlayer->SetActiveComputerPlayer(false);
    }
    KDSEABGSettings theSettings;
    theSettings.mBudget = BoxNumber(*inForm, kSEABGBudget);
    theSettings.mTimeLimit = BoxNumber(*inForm, kSEABGTimeLimit);
    theSettings.mVariance = BoxNumber(*inForm, kSEABGVariance);
    theSettings.mIterations = BoxNumber(*inForm, kSEABGIterations);
    std::vector<KDSEABGClass> theClasses;
    for (uint32_t i = 0; i < theChosen->GetLineCount(); ++i) {
      KDSEABGClass theClass;
      // A name that no longer belongs to a class is dropped, and the others are still used.
      if (FindClass(theChosen->GetLine(i), theClass)) theClasses.push_back(theClass);
    }
    const RTSMap* theMap = gWorld.mMap;
    Generate(*theManager, theSettings, theClasses, theMap != nullptr ? theMap->GetWidth() : 0,
             theMap != nullptr ? theMap->GetHeight() : 0, theMap != nullptr ? theMap->GetTilesPerSide() : 0);
  }
  // Pops only when this form is the current one, so that another form on top is not closed by
  // mistake.
  if (gUIManager != nullptr && inForm != nullptr && gUIManager->GetCurrentForm() == inForm) gUIManager->Pop(true);
  return kuieDone;
}

int32_t KDUISEOpenAutoBattleGeneratorPopUpForm::ProcessEvent(UIForm*, uintptr_t) {
  UIForm* theForm = gUIManager != nullptr ? gUIManager->GetFormByID(kSEABGForm) : nullptr;
  if (theForm == nullptr) return kuieFailed;
  auto* theOpen = new KDUISEABGFormOpenEvent();
  // Set before the push, so that the form is filled when it opens. The form keeps the event, and
  // the reference from creation is given up on the next line.
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(theForm, true);
  return kuieDone;
}

// Runs each time the form is opened through the pop-up event, so lists are emptied before they are
// filled and the boxes return to their defaults. The list of chosen classes is not touched.
int32_t KDUISEABGFormOpenEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  if (auto* theCivilizations = At<UIListBoxBase>(inForm, kSEABGCivilizations)) {
    theCivilizations->DeleteAllEntries();
    for (int32_t theID = 1; theID <= kCivilizationLines; ++theID) {
      const KDDuvozerCivilizationTable* theTable = KDDuvozerCivilizationTable::Get(theID);
      // Civilizations left out here make the line numbers differ from the ids, which is why the
      // filter finds the id through the name.
      if (theTable == nullptr || theTable->GetLastEpoch() == 0) continue;
      theCivilizations->AppendLine(theTable->GetNameText().ToUTF8());
    }
    theCivilizations->SetCurrentSelection(0);
  }
  if (auto* theEpochs = At<UIListBoxBase>(inForm, kSEABGEpochs)) {
    theEpochs->DeleteAllEntries();
    for (int32_t i = 0; i < kEpochLines; ++i) theEpochs->AppendLine(KDGetString(kFirstEpochString + i).ToUTF8());
    theEpochs->SetCurrentSelection(0);
  }
  Wire(At<UIControl>(inForm, kSEABGAdd), kuitrReleased, new KDUISEABGAddClass());
  Wire(At<UIControl>(inForm, kSEABGRemove), kuitrReleased, new KDUISEABGRemoveClass());
  Wire(At<UIControl>(inForm, kSEABGGenerate), kuitrReleased, new KDUISEABGGenerateBattleTriggers());
  for (uint32_t thePlace : {kSEABGCivilizations, kSEABGByCivilization, kSEABGByEpoch, kSEABGEpochs}) {
    // Each of the four controls gets its own filter event, so a change to either check box or
    // either list rebuilds the candidates at once.
    Wire(At<UIControl>(inForm, thePlace), kuitrChanged, new KDUISEABGFilter());
  }
  const std::pair<uint32_t, const char*> theDefaults[] = {
      {kSEABGBudget, "1000"}, {kSEABGTimeLimit, "120"}, {kSEABGVariance, "15"}, {kSEABGIterations, "15"}};
  for (const auto& [thePlace, theText] : theDefaults) {
    if (auto* theBox = At<UIEditBox>(inForm, thePlace)) theBox->SetText(theText);
  }
  // The open list holds every offered class; the filter's own tests come
  // with the check boxes.
  if (auto* theCandidates = At<UIListBoxBase>(inForm, kSEABGCandidates)) {
    std::vector<std::string> theNames;
    for (int32_t theType = 1; theType <= kLastObjectType; ++theType) {
      const KDUnitClass* theClass = ClassOf(theType);
      // The filter repeats these tests; change both places together, or the list would differ
      // between opening the form and filtering with both boxes off.
      if (theClass == nullptr || theClass->mKind == kLeftOutKindA || theClass->mKind == kLeftOutKindB ||
          !theClass->TestFlag(kOfferedCapability)) {
        continue;
      }
      theNames.push_back(theClass->GetFullNameString().ToUTF8());
    }
    std::sort(theNames.begin(), theNames.end());
    theCandidates->DeleteAllEntries();
    for (const std::string& theName : theNames) theCandidates->AppendLine(theName);
    theCandidates->SetCurrentSelection(0);
  }
  return kuieDone;
}

// Rebuilds the candidates from all classes on each change and does not narrow the current list, so
// switching a filter off brings classes back. With both boxes checked a class must pass both
// tests.
int32_t KDUISEABGFilter::ProcessEvent(UIForm* inForm, uintptr_t) {
  auto* theCandidates = At<UIListBoxBase>(inForm, kSEABGCandidates);
  if (theCandidates == nullptr) return kuieFailed;
  const auto* theByCivilization = At<UICheckBox>(inForm, kSEABGByCivilization);
  const auto* theByEpoch = At<UICheckBox>(inForm, kSEABGByEpoch);
  // A missing check box counts as unchecked.
  const bool theCivilizationFilter = theByCivilization != nullptr && theByCivilization->GetChecked();
  const bool theEpochFilter = theByEpoch != nullptr && theByEpoch->GetChecked();
  int32_t theCivilizationLine = -1, theEpochLine = -1;
  auto* theCivilizations = At<UIListBoxBase>(inForm, kSEABGCivilizations);
  auto* theEpochs = At<UIListBoxBase>(inForm, kSEABGEpochs);
  // GetCurrentSelection reports success with 0. After any other result the line is set back to -1,
  // which the tests below read as no selection.
  if (theCivilizations == nullptr || theCivilizations->GetCurrentSelection(theCivilizationLine) != 0) theCivilizationLine = -1;
  if (theEpochs == nullptr || theEpochs->GetCurrentSelection(theEpochLine) != 0) theEpochLine = -1;
  // The selected civilization's id: the first of 1 to 10 whose name is the text.
  int32_t theCivilization = 0;
  if (theCivilizationLine >= 0) {
    const std::string theText = theCivilizations->GetLine(static_cast<uint32_t>(theCivilizationLine));
    for (int32_t theID = 1; theID <= 10 && theCivilization == 0; ++theID) {
      const KDDuvozerCivilizationTable* theTable = KDDuvozerCivilizationTable::Get(theID);
      if (theTable != nullptr && theTable->GetNameText().ToUTF8() == theText) theCivilization = theID;
    }
  }
  std::vector<std::string> theNames;
  for (int32_t theType = 1; theType <= kLastObjectType; ++theType) {
    const KDUnitClass* theClass = ClassOf(theType);
    if (theClass == nullptr || theClass->mKind == kLeftOutKindA || theClass->mKind == kLeftOutKindB ||
        !theClass->TestFlag(kOfferedCapability)) {
      continue;
    }
    // Taken from player 1's tree, whichever side the class will fight for. A class without a node
    // is listed only while both filters are off.
    const KDTechTreeNode* theNode = TechnologyOf(*theClass, 1);
    // With the box checked but no civilization selected nothing passes, so the list comes out
    // empty.
    if (theCivilizationFilter &&
        (theCivilizationLine < 0 || theNode == nullptr || !theNode->AllowsCivilization(theCivilization))) {
      continue;
    }
    if (theEpochFilter &&
        (theEpochLine < 0 || theNode == nullptr || theNode->mEpoch != kFirstFilterEpoch + theEpochLine)) {
      continue;
    }
    theNames.push_back(theClass->GetFullNameString().ToUTF8());
  }
  // Sorted by the bytes of the UTF-8 text, the same order the form has on opening.
  std::sort(theNames.begin(), theNames.end());
  theCandidates->DeleteAllEntries();
  for (const std::string& theName : theNames) theCandidates->AppendLine(theName);
  theCandidates->SetCurrentSelection(0);
  return kuieDone;
}

int32_t KDUISEABGAddClass::ProcessEvent(UIForm* inForm, uintptr_t) {
  auto* theCandidates = At<UIListBoxBase>(inForm, kSEABGCandidates);
  auto* theChosen = At<UIListBoxBase>(inForm, kSEABGChosen);
  int32_t theLine = -1;
  // Does nothing without a selected candidate, so GetLine below is never given -1.
  if (theCandidates == nullptr || theChosen == nullptr || theCandidates->GetCurrentSelection(theLine) != 0) {
    return kuieDone;
  }
  const std::string theName = theCandidates->GetLine(static_cast<uint32_t>(theLine));
  for (uint32_t i = 0; i < theChosen->GetLineCount(); ++i) {
    // A class is added only once; a second entry would create its matches again.
    if (theChosen->GetLine(i) == theName) return kuieDone;
  }
  theChosen->AppendLine(theName);
  return kuieDone;
}

int32_t KDUISEABGRemoveClass::ProcessEvent(UIForm* inForm, uintptr_t) {
  auto* theChosen = At<UIListBoxBase>(inForm, kSEABGChosen);
  int32_t theLine = -1;
  if (theChosen == nullptr || theChosen->GetCurrentSelection(theLine) != 0) return kuieDone;
  // The remaining names are copied out first, because the list is then emptied and filled again in
  // the same order.
  std::vector<std::string> theLines;
  for (uint32_t i = 0; i < theChosen->GetLineCount(); ++i) {
    if (static_cast<int32_t>(i) != theLine) theLines.push_back(theChosen->GetLine(i));
  }
  theChosen->DeleteAllEntries();
  for (const std::string& theName : theLines) theChosen->AppendLine(theName);
  return kuieDone;
}
