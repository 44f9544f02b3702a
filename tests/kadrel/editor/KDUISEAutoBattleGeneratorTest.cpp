// The auto battle generator: the script it makes for chosen classes, what
// it keeps, and its form opened from the editor's hot key.
#include <algorithm>
#include <string>
#include <vector>

#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDUISEAutoBattleGenerator.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"

namespace {

// Generates the auto battle script for made-up classes and checks the triggers, effects,
// conditions, objects and areas it leaves in a scenario manager, then drives the generator's form
// with key presses and clicks. Entries refer to one another by their index in the manager's lists,
// so the tests look an entry up by name, follow its index and check the name found there. One
// match adds three triggers after two that the whole script shares, and many literal indexes below
// rest on that layout. The form tests run the whole editor, with the generator's form added to its
// interface data.
std::vector<KDSEABGClass> Classes(const std::vector<std::pair<std::string, uint32_t>>& inCosts) {
  std::vector<KDSEABGClass> theClasses;
  // Types count up from 10 in list order, so A is 10, B is 11 and C is 12; the check for class 11
  // in the first test relies on this.
  int32_t theType = 10;
  for (const auto& [theName, theCost] : inCosts) {
    KDSEABGClass theClass;
    theClass.mName = theName;
    theClass.mObjectType = theType++;
    // Slot 0 is the cost for player 1 and slot 1 the cost for player 2. Both start equal, and a
    // test that wants a pair skipped zeroes one of them afterwards.
    theClass.mCost[0] = theClass.mCost[1] = theCost;
    theClasses.push_back(theClass);
  }
  return theClasses;
}

std::vector<std::string> TriggerNames(const KDScenarioManager& inManager) {
  std::vector<std::string> theNames;
  for (const auto& theTrigger : inManager.mTriggers) theNames.push_back(theTrigger->mName.ToUTF8());
  return theNames;
}

// Gives the first effect with exactly this name, still owned by the manager, or null. Most callers
// dereference the result at once, so the name must match to the last space and hyphen.
const KDSMEffect* EffectNamed(const KDScenarioManager& inManager, const std::string& inName) {
  for (const auto& theEffect : inManager.mEffects) {
    if (theEffect->mName.ToUTF8() == inName) return theEffect.get();
  }
  return nullptr;
}

/// Every name of every list that starts with inPrefix.
int CountPrefixed(const KDScenarioManager& inManager, const std::string& inPrefix) {
  int theCount = 0;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test:
  // "0-" counts "0-1-Create-A" but neither "10-" nor "0 - Set P1V4".
  const auto Count = [&](const UWideString& inName) { theCount += inName.ToUTF8().rfind(inPrefix, 0) == 0 ? 1 : 0; };
  // Four lists are counted; conditions and camera paths are not.
  for (const auto& e : inManager.mTriggers) Count(e->mName);
  for (const auto& e : inManager.mEffects) Count(e->mName);
  for (const auto& e : inManager.mObjects) Count(e->mName);
  for (const auto& e : inManager.mAreas) Count(e->mName);
  return theCount;
}

// Each test gets a new fixture and so a new manager. Generate uses a 64 by 64 map in a grid of
// side 64 unless a test calls the generator itself.
class KDSEABGTest : public ::testing::Test {
 protected:
  bool Generate(const std::vector<KDSEABGClass>& inClasses, KDSEABGSettings inSettings = {}) {
    return KDUISEABGGenerateBattleTriggers::Generate(mManager, inSettings, inClasses, 64, 64, 64);
  }
  KDScenarioManager mManager;
};

TEST_F(KDSEABGTest, EveryPairMeetsInOrderAndTheFirstMatchStarts) {
  ASSERT_TRUE(Generate(Classes({{"A", 100}, {"B", 100}, {"C", 100}})));
  std::vector<std::string> theExpected = {"Auto Battle Generator Init", "Start Match Timer on Unit Hit"};
  // Each class meets itself and the classes after it, never those before it, so n classes give n *
  // (n + 1) / 2 matches: 3 * 4 / 2 = 6.
  const char* thePairs[] = {"A vs. A", "A vs. B", "A vs. C", "B vs. B", "B vs. C", "C vs. C"};
  for (int m = 0; m < 6; ++m) {
    const std::string d = std::to_string(m);
    // Match m owns the triggers 2 + 3m to 4 + 3m. The names are compared letter for letter, so a
    // change of spelling in the generator has to be made here too.
    theExpected.insert(theExpected.end(), {d + "-" + thePairs[m], d + "-Detect Battle Is Over", d + "-Initialze Battle"});
  }
  EXPECT_EQ(TriggerNames(mManager), theExpected);
  std::vector<int> theActive;
  for (const auto& theTrigger : mManager.mTriggers) theActive.push_back(theTrigger->mActive);
  std::vector<int> theExpectedActive(theExpected.size(), 0);
  // Only two triggers begin switched on: the shared init trigger at 0 and, at 4, the one that
  // initializes match 0. Later matches must wait, or several battles would run at once.
  theExpectedActive[0] = theExpectedActive[4] = 1;
  EXPECT_EQ(theActive, theExpectedActive);
  // Match 1's armies: player 1's A and player 2's B, 1000 / 100 each.
  const KDSMObject& theArmy = *mManager.mObjects[static_cast<size_t>(
      EffectNamed(mManager, "1 - Set P1V4 = P2 object ID")->mRecordedValue)];
  // The army was reached through the index its effect records, so this also proves that the index
  // points at the right object: match 1, player 2, class B.
  EXPECT_EQ(theArmy.mName.ToUTF8(), "1-2-B");
  EXPECT_EQ(theArmy.mOwnerSelector, 8);
  // The count is the budget divided by the class cost, 1000 / 100 = 10, and is kept as text.
  EXPECT_EQ(theArmy.mMinimumCount.ToUTF8(), "10");
  EXPECT_EQ(theArmy.mClassID, 11);
  EXPECT_EQ(mManager.mAreas[static_cast<size_t>(theArmy.mArea)]->mName.ToUTF8(), "1-2-StartB");
}

TEST_F(KDSEABGTest, TheBattleTriggerRunsItsEffectsInOrderWithTheirDelays) {
  ASSERT_TRUE(Generate(Classes({{"A", 300}})));
  // With a single class there is one match: its battle trigger is at 2, its end detection at 3 and
  // its initialization at 4.
  const KDSMTrigger& theBattle = *mManager.mTriggers[2];
  std::vector<std::string> theNames;
  std::vector<uint32_t> theDelays;
  for (const auto& theWrapper : theBattle.mEffectWrappers) {
    theNames.push_back(mManager.GetEffect(theWrapper->mEffectIndex)->mName.ToUTF8());
    theDelays.push_back(theWrapper->mEffectDelay);
    // The operator joins a wrapper to the one after it, so only the last wrapper has none.
    EXPECT_EQ(theWrapper->mOperator, theWrapper == theBattle.mEffectWrappers.back() ? kkdsmoNone : kkdsmoAnd);
  }
  // Killing the old units and creating the new armies share the delay 0, so only their place in
  // this list puts the kills first.
  EXPECT_EQ(theNames, (std::vector<std::string>{"Kill All P1 Units", "Kill All P2 Units", "0-1-Create-A",
                                                 "0-2-Create-A", "Turn On Timer Trigger", "0-TurnOnBattleOverDetection",
                                                 "0-1-Staging-A", "0-2-Staging-A", "0-1-Attack-A", "0-2-Attack-A"}));
  // Read alongside the names above: four effects at 0, then timer, detection and staging at 100,
  // and the attacks at 2500. Detection is switched on later than the armies are created, so that
  // it does not find an empty side and end the battle.
  EXPECT_EQ(theDelays, (std::vector<uint32_t>{0, 0, 0, 0, 100, 100, 100, 100, 2500, 2500}));
  // The end detection: NOT all of player 1, OR NOT all of player 2, OR the timer.
  const KDSMTrigger& theDetect = *mManager.mTriggers[3];
  // Stops the test here if the count is wrong, since the third wrapper is read by index below.
  ASSERT_EQ(theDetect.mConditionWrappers.size(), 3u);
  std::vector<std::string> theConditions;
  for (const auto& theWrapper : theDetect.mConditionWrappers) {
    // The negation and the condition's type go into one string, so a single comparison covers both
    // as well as the order.
    theConditions.push_back((theWrapper->mNot != 0 ? "NOT " : "") +
                            std::to_string(mManager.GetCondition(theWrapper->mConditionIndex)->mType));
  }
  EXPECT_EQ(theConditions, (std::vector<std::string>{"NOT 1", "NOT 1", "8"}));
  EXPECT_EQ(mManager.GetCondition(theDetect.mConditionWrappers[2]->mConditionIndex)->mName.ToUTF8(),
            "Battle Timer Finished");
  // Effects name the trigger they act on by its index in mTriggers, so another shared trigger at
  // the front would move these numbers.
  EXPECT_EQ(EffectNamed(mManager, "0-TurnOnBattleOverDetection")->mTrigger, 3);
  EXPECT_EQ(EffectNamed(mManager, "0-Turn on Battle Trigger-")->mTrigger, 2);
  // The hit timer trigger listens to the wounded of both sides.
  const KDSMTrigger& theTimer = *mManager.mTriggers[1];
  ASSERT_EQ(theTimer.mConditionWrappers.size(), 2u);
  for (const auto& theWrapper : theTimer.mConditionWrappers) {
    const KDSMCondition* theCondition = mManager.GetCondition(theWrapper->mConditionIndex);
    ASSERT_NE(theCondition, nullptr);
    EXPECT_EQ(theCondition->mType, kkdsmcObject);
    EXPECT_EQ(mManager.GetObject(theCondition->mObject)->mName.ToUTF8().rfind("Wounded Player", 0), 0u);
  }
  EXPECT_EQ(EffectNamed(mManager, "0-1-Staging-A")->mObjectSubtype, 6);
}

TEST_F(KDSEABGTest, ASkippedPairKeepsItsNumberAndTheLastMadeMatchNamesNoNext) {
  // B costs nothing for player 1: its matches as player 1 ((B,B), (B,C)) are
  // skipped, and so are the last pair's when C is free for player 2.
  std::vector<KDSEABGClass> theClasses = Classes({{"A", 100}, {"B", 100}, {"C", 100}});
  // A pair's first class fights for player 1 and its second for player 2, so this drops (B,B) and
  // (B,C) but leaves (A,B), where B is player 2's.
  theClasses[1].mCost[0] = 0;
  // Drops (A,C) and (C,C); (B,C) is then ruled out on both sides.
  theClasses[2].mCost[1] = 0;
  ASSERT_TRUE(Generate(theClasses));
  // Made: 0 (A,A), 1 (A,B); skipped: 2 (A,C), 3 (B,B), 4 (B,C), 5 (C,C).
  EXPECT_EQ(CountPrefixed(mManager, "0-"), 3 + 4 + 2 + 7 + 1);
  // Both matches that were made have the same 17 entries; a skipped pair elsewhere takes nothing
  // from them.
  EXPECT_EQ(CountPrefixed(mManager, "1-"), CountPrefixed(mManager, "0-"));
  for (const char* theSkipped : {"2-", "3-", "4-", "5-"}) EXPECT_EQ(CountPrefixed(mManager, theSkipped), 0);
  // The recorded value is a trigger index, not a match number. Match 0 holds 2 to 4 and match 1
  // holds 5 to 7, so the next initialization is at 7.
  const int32_t theNext = EffectNamed(mManager, "0 - Set P1V6 = Next Match Trigger Index")->mRecordedValue;
  EXPECT_EQ(mManager.mTriggers[static_cast<size_t>(theNext)]->mName.ToUTF8(), "1-Initialze Battle");
  // Pairs 2 to 5 were skipped, so match 1 is the last one made and records 0. No match can be
  // meant by 0, as the init trigger sits there. The number and its text must agree.
  EXPECT_EQ(EffectNamed(mManager, "1 - Set P1V6 = Next Match Trigger Index")->mRecordedValue, 0);
  EXPECT_EQ(EffectNamed(mManager, "1 - Set P1V6 = Next Match Trigger Index")->mValueText.ToUTF8(), "0");
  EXPECT_EQ(EffectNamed(mManager, "0 - Set P1V7 = This Is First Match flag")->mRecordedValue, 1);
  EXPECT_EQ(EffectNamed(mManager, "1 - Set P1V7 = This Is First Match flag")->mRecordedValue, 0);
}

TEST_F(KDSEABGTest, TheBuiltInEntriesAndTheCameraPathsStay) {
  ASSERT_NE(mManager.NewCameraPath(0), nullptr);
  const int32_t theCamera = mManager.GetCameraEffectIndex(0);
  ASSERT_GE(theCamera, 1);
  // The name is copied because Generate rebuilds the effects list.
  const std::string theCameraName = mManager.mEffects[static_cast<size_t>(theCamera)]->mName.ToUTF8();
  // The designer's own script goes.
  ASSERT_NE(mManager.NewTrigger(0), nullptr);
  ASSERT_NE(mManager.NewEffect(1), nullptr);
  ASSERT_NE(mManager.NewObject(1), nullptr);
  ASSERT_TRUE(Generate(Classes({{"A", 100}})));
  // Two shared triggers and three for the only match: the designer's trigger is gone.
  EXPECT_EQ(mManager.mTriggers.size(), 5u);
  std::vector<int32_t> theHeads;
  for (int i = 0; i < KDScenarioManager::kBuiltInConditions; ++i) theHeads.push_back(mManager.mConditions[i]->mType);
  EXPECT_EQ(theHeads, (std::vector<int32_t>{kkdsmcAlwaysTrue, kkdsmcCameraPathPlaying, kkdsmcDialogShown}));
  EXPECT_EQ(mManager.mCameraPaths.size(), 1u);
  // The camera effect has to be looked up again: it now comes after the generated effects, at the
  // end of the list.
  const int32_t theCameraAfter = mManager.GetCameraEffectIndex(0);
  ASSERT_EQ(theCameraAfter, static_cast<int32_t>(mManager.mEffects.size()) - 1);
  EXPECT_EQ(mManager.mEffects[static_cast<size_t>(theCameraAfter)]->mName.ToUTF8(), theCameraName);
  // Two areas were there already, and one match adds a start and a staging area for each player.
  EXPECT_EQ(mManager.mAreas.size(), 2u + 4u);
  EXPECT_EQ(mManager.mObjects[1]->mName.ToUTF8(), "All Player 1 Units");
}

TEST_F(KDSEABGTest, TheArmiesStartAtTheEndsOfTheMapsDiagonal) {
  struct Case {
    int32_t mWidth, mHeight, mSide;
    float mFirst, mSecond;  ///< lowest tile of each start area
  };
  // A 64 x 63 map turned on its corner in a grid of 128, and square grids.
  for (const Case& c : {Case{64, 63, 128, 33, 88}, Case{48, 48, 48, 1, 40}, Case{64, 64, 64, 1, 56}}) {
    // Every case has its own manager, so no areas are left from the case before.
    KDScenarioManager theManager;
    ASSERT_TRUE(KDUISEABGGenerateBattleTriggers::Generate(theManager, {}, Classes({{"A", 100}}), c.mWidth, c.mHeight,
                                                          c.mSide));
    // Guards the fixed indexes below: 2 is the first start area, 3 its staging area and 4 the
    // second start area.
    ASSERT_EQ(theManager.mAreas.size(), 6u);
    const KDSMRectangle& theFirst = theManager.mAreas[2]->mRectangle;
    const KDSMRectangle& theStaging = theManager.mAreas[3]->mRectangle;
    const KDSMRectangle& theSecond = theManager.mAreas[4]->mRectangle;
    EXPECT_EQ(theFirst.mLeft, c.mFirst) << c.mSide;
    // mTop is the high edge and mBottom the low one. On the 128 grid the first area runs from 33
    // to 33 + 7 = 40.
    EXPECT_EQ(theFirst.mTop, c.mFirst + 7) << c.mSide;
    // Staging begins two past the start area's last tile, 42 after 40 on the 128 grid, so the two
    // do not overlap.
    EXPECT_EQ(theStaging.mLeft, c.mFirst + 9) << c.mSide;
    EXPECT_EQ(theSecond.mBottom, c.mSecond) << c.mSide;
    EXPECT_EQ(theSecond.mRight, c.mSecond + 7) << c.mSide;
    // The far area must stay inside the grid: 56 + 7 = 63 is the last tile of a side of 64.
    EXPECT_LT(theSecond.mRight, static_cast<float>(c.mSide)) << c.mSide;
  }
}

TEST_F(KDSEABGTest, SettingsBelowOneOrNoClassesChangeNothing) {
  // This trigger would vanish if Generate cleared the script before it checked its input.
  ASSERT_NE(mManager.NewTrigger(0), nullptr);
  struct Case {
    KDSEABGSettings mSettings;
    size_t mClasses;
  };
  // The budget is tried below zero and at zero, the second and fourth settings at zero, and the
  // last case has valid settings but no classes.
  const Case theCases[] = {{{-1, 120, 15, 15}, 1}, {{0, 120, 15, 15}, 1}, {{1000, 0, 15, 15}, 1},
                           {{1000, 120, 15, 0}, 1}, {{1000, 120, 15, 15}, 0}};
  for (const Case& c : theCases) {
    std::vector<KDSEABGClass> theClasses = Classes({{"A", 1}});
    theClasses.resize(c.mClasses);
    EXPECT_FALSE(Generate(theClasses, c.mSettings)) << c.mSettings.mBudget;
    EXPECT_EQ(mManager.mTriggers.size(), 1u);
    EXPECT_EQ(mManager.mObjects.size(), 1u);
  }
}

/// The editor with form 47 in its interface database.
class KDSEABGFormTest : public KDSEEditorFixture {
 public:
  std::string Forms() const override {
    std::string theForms = kSETestForms;
    // The form goes in before the last closing tag so that it stays inside the root element.
    // Control ids match the places the tests pass to GetControlAt, such as 4 to 7 for the edit
    // boxes.
    theForms.insert(theForms.rfind("</forms>"), R"(<form id="47" name="Auto Battle Generator">
    <control type="label" id="0" rect="0 0 10 10"/><control type="label" id="1" rect="0 0 10 10"/>
    <control type="label" id="2" rect="0 0 10 10"/><control type="label" id="3" rect="0 0 10 10"/>
    <control type="edit" id="4" rect="0 20 90 20" max="9"/><control type="edit" id="5" rect="0 40 90 20" max="9"/>
    <control type="edit" id="6" rect="0 60 90 20" max="9"/><control type="edit" id="7" rect="0 80 90 20" max="9"/>
    <control type="combobox" id="8" rect="100 20 200 20" height="12"/>
    <control type="listbox" id="9" rect="320 20 200 200" height="12"/>
    <control type="button" id="10" rect="100 50 90 24" text="Add"/>
    <control type="button" id="11" rect="200 50 90 24" text="Remove"/>
    <control type="button" id="12" rect="100 300 200 24" text="Generate"/>
    <control type="combobox" id="13" rect="130 100 170 20" height="12"/>
    <control type="checkbox" id="14" rect="100 100 20 20"/>
    <control type="label" id="15" rect="0 0 10 10"/>
    <control type="checkbox" id="16" rect="100 140 20 20"/>
    <control type="combobox" id="17" rect="130 140 170 20" height="12"/>
  </form>)");
    return theForms;
  }
};

TEST_F(KDSEABGFormTest, TheHotKeyOpensTheFormAndGeneratingWithoutClassesOnlyClosesIt) {
  // Shows at the end whether pressing Generate touched the script.
  ASSERT_NE(mManager->NewTrigger(0), nullptr);
  OpenEditor();
  PressKey(48, {kgeKeyControl, kgeKeyShift, kgeKeyAlt});
  UIForm* theForm = gUIManager->GetCurrentForm();
  ASSERT_NE(theForm, nullptr);
  ASSERT_EQ(theForm, gUIManager->GetFormByID(kSEABGForm));
  std::vector<std::string> theBoxes;
  for (uint32_t thePlace : {4u, 5u, 6u, 7u}) {
    theBoxes.push_back(dynamic_cast<UIEditBox*>(theForm->GetControlAt(thePlace))->GetText(0));
  }
  // The form opens with its default settings already filled in.
  EXPECT_EQ(theBoxes, (std::vector<std::string>{"1000", "120", "15", "15"}));
  EXPECT_EQ(dynamic_cast<UIListBoxBase*>(theForm->GetControlAt(kSEABGEpochs))->GetLineCount(), 5u);
  Click(*theForm->GetControlAt(kSEABGGenerate));
  Settle();
  // The form closes although nothing could be generated, and the one trigger survives.
  EXPECT_NE(gUIManager->GetCurrentForm(), theForm);
  EXPECT_EQ(mManager->mTriggers.size(), 1u);
}

}  // namespace

namespace {

TEST_F(KDSEABGFormTest, AddTakesTheCandidateOnceAndRemoveDropsTheSelectedLine) {
  OpenEditor();
  PressKey(48, {kgeKeyControl, kgeKeyShift, kgeKeyAlt});
  UIForm* theForm = gUIManager->GetCurrentForm();
  ASSERT_EQ(theForm, gUIManager->GetFormByID(kSEABGForm));
  auto& theCandidates = *dynamic_cast<UIListBoxBase*>(theForm->GetControlAt(kSEABGCandidates));
  auto& theChosen = *dynamic_cast<UIListBoxBase*>(theForm->GetControlAt(kSEABGChosen));
  // Reads the list afresh at every call, so each check sees its present lines.
  const auto Lines = [&theChosen] {
    std::vector<std::string> theLines;
    for (uint32_t i = 0; i < theChosen.GetLineCount(); ++i) theLines.push_back(theChosen.GetLine(i));
    return theLines;
  };
  const auto Press = [&](uint32_t inPlace) {
    Click(*theForm->GetControlAt(inPlace));
    Settle();
  };
  // Known names replace whatever the form listed, so the test does not depend on the classes it
  // found.
  theCandidates.DeleteAllEntries();
  for (const char* theName : {"Archer", "Knight", "Scout"}) theCandidates.AppendLine(theName);
  theCandidates.SetCurrentSelection(1);
  Press(kSEABGAdd);
  // Knight is still selected, and the second press must not add it again.
  Press(kSEABGAdd);
  theCandidates.SetCurrentSelection(2);
  Press(kSEABGAdd);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Knight", "Scout"}));
  theChosen.SetCurrentSelection(0);
  Press(kSEABGRemove);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Scout"}));
  // Nothing selected: nothing is added or removed.
  theCandidates.SetCurrentSelection(9);
  // Index 9 lies past the three candidates and, below, past the one chosen line, so neither press
  // has a line to work on.
  Press(kSEABGAdd);
  theChosen.SetCurrentSelection(9);
  Press(kSEABGRemove);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Scout"}));
}

}  // namespace
