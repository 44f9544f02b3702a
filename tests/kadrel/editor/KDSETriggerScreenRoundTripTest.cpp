// The Triggers tab end to end: conditions, effects and a trigger made through
// the editor form's controls, the usage form opened and followed, then a
// quick save and a quick load through the editor's buttons bring back the
// trigger's wrappers, operators, NOT flags and delays as the lists showed them.
#include "engine/ui/UISlider.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSETSComponentUsageForm.h"
#include "kadrel/editor/KDSETSCondition.h"
#include "kadrel/editor/KDSETSConditionType.h"
#include "kadrel/editor/KDSETSTrigger.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/editor/KDUILBCondition.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMTrigger.h"

namespace {

class KDSETriggerRoundTripTest : public KDSERoundTripFixture {
 public:
  void Rename(const char* inName) {
    Screen()->GetNameBox()->SetText(inName);
    Screen()->GetNameBox()->FireTrigger(kuitrEntered, 0);
  }
  void Type(UIEditBox* inBox, const char* inText) {
    ASSERT_TRUE(inBox->IsShown()) << inBox->GetID();
    inBox->SetText(inText);
    inBox->FireTrigger(kuitrChanged, 0);
  }
};

TEST_F(KDSETriggerRoundTripTest, TriggerMadeInTheTabComesBackFromTheQuickSave) {
  ClickTab(kSETabTriggers);
  ASSERT_NE(Screen(), nullptr);
  // Two conditions: a player's resource at least 100; the game time over 30 s.
  Press(kSETSFirstTabRadio + kSETSConditions);
  Press(kSETSNewButton);
  auto* theConditions = dynamic_cast<KDSETSCondition*>(Screen()->GetEditor(kSETSConditions));
  KDSETSCControlSet& theControls = theConditions->GetControls();
  ASSERT_EQ(theConditions->GetCurrentType(), kkdsmcPlayerResource);
  Choose(theControls.mCombos[1], 3);  // at least
  Type(theControls.mNumberEdits[0], "100");
  Rename("Food");
  Press(kSETSNewButton);
  Choose(theConditions->GetTypeCombo(), kkdsmcGame - 2);
  Click(*theControls.mCheckBoxes[1]);
  Type(theControls.mNumberEdits[0], "30");
  Type(theControls.mNumberEdits[1], "100000");
  Rename("Late");
  Press(kSETSNewButton);
  Rename("Third");
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  ASSERT_EQ(theManager->mConditions.size(), 6u);
  EXPECT_EQ(theManager->mConditions[3]->mName.ToUTF8(), "Food");
  EXPECT_EQ(theManager->mConditions[3]->mComparison, 3);
  EXPECT_EQ(theManager->mConditions[3]->mThreshold, 100);
  EXPECT_EQ(theManager->mConditions[3]->mPlayers, 7);
  EXPECT_EQ(theManager->mConditions[4]->mType, kkdsmcGame);
  EXPECT_EQ(theManager->mConditions[4]->mTestTime, 1);
  EXPECT_EQ(theManager->mConditions[4]->mTimeFrom, 30u);
  // Two effects.
  Press(kSETSFirstTabRadio + kSETSEffects);
  Press(kSETSNewButton);
  Rename("Gift");
  Press(kSETSNewButton);
  Rename("Horn");
  // The trigger: Food AND Late OR NOT Third; Gift after 1.5 s AND Horn at once.
  Press(kSETSFirstTabRadio + kSETSTriggers);
  Press(kSETSNewButton);
  Rename("Reward");
  auto* theEditor = dynamic_cast<KDSETSTrigger*>(Screen()->GetEditor(kSETSTriggers));
  Choose(theEditor->GetConditionChooser(), 3);
  Choose(theEditor->GetConditionOperatorBox(), 0);
  Choose(theEditor->GetConditionChooser(), 4);
  Choose(theEditor->GetConditionOperatorBox(), 1);
  Choose(theEditor->GetConditionChooser(), 5);
  Click(*theEditor->GetConditionNotBox());
  Choose(theEditor->GetEffectChooser(), 1);
  Type(theEditor->GetEffectDelayBox(), "1.5");
  Choose(theEditor->GetEffectOperatorBox(), 0);
  Choose(theEditor->GetEffectChooser(), 2);
  Type(theEditor->GetEffectDelayBox(), "0");
  // The second effect moves up; the middle condition goes.
  Press(kSETTEffectUp);
  Choose(theEditor->GetConditionList(), 1);
  Press(kSETTDeleteCondition);
  const auto Lines = [&] {
    std::vector<KDUILBCData> theLines;
    for (int32_t i = 0; i < theEditor->GetConditionList()->GetNumLines(); ++i) theLines.push_back(theEditor->GetConditionList()->GetRecord(i));
    std::vector<KDUILBEData> theEffects;
    for (int32_t i = 0; i < theEditor->GetEffectList()->GetNumLines(); ++i) theEffects.push_back(theEditor->GetEffectList()->GetRecord(i));
    return std::make_pair(theLines, theEffects);
  };
  const auto theShown = Lines();
  EXPECT_EQ(theShown.first, (std::vector<KDUILBCData>{{"Food", kkdsmoAnd, 0}, {"Third", kkdsmoNone, 1}}));
  EXPECT_EQ(theShown.second, (std::vector<KDUILBEData>{{"Horn", kkdsmoAnd, 0}, {"Gift", kkdsmoNone, 150}}));

  // Where is Food used? The usage form lists the trigger; its line jumps there.
  Press(kSETSFirstTabRadio + kSETSConditions);
  const UIRectangle& theList = Screen()->GetComponentList()->GetRectangle();
  Editor()->DoubleClick(UIPoint{theList.mLeft + 5, theList.mTop + 5}, 0);
  Settle();
  KDSETSComponentUsageForm* theUsage = Screen()->GetUsageForm();
  ASSERT_TRUE(gUIManager->IsFormOnStack(theUsage));
  ASSERT_EQ(theUsage->GetList()->GetData().size(), 1u);
  EXPECT_EQ(theUsage->GetList()->GetData()[0].mName.ToUTF8(), "Reward");
  const UIRectangle& theUsageList = theUsage->GetList()->GetRectangle();
  theUsage->MouseDown(UIPoint{theUsageList.mLeft + 5, theUsageList.mTop + 5}, 0);
  theUsage->MouseUp(UIPoint{theUsageList.mLeft + 5, theUsageList.mTop + 5}, 0);
  EXPECT_EQ(Screen()->GetCurrentComponent(), kSETSTriggers);
  EXPECT_EQ(Screen()->GetSelectedLine(), 0);
  Click(*theUsage->GetOKButton());
  Settle();
  ASSERT_FALSE(gUIManager->IsFormOnStack(theUsage));

  // Quick save, spoil the trigger, quick load.
  ASSERT_NO_FATAL_FAILURE(QuickSave());
  // Renamed after the save: the load brings the saved name back and the
  // controls, which still show the new one, do not overwrite it.
  Rename("Spoilt");
  Press(kSETTDeleteCondition);
  ASSERT_EQ(gWorld.GetScenarioManager()->mTriggers[0]->mName.ToUTF8(), "Spoilt");
  ASSERT_NO_FATAL_FAILURE(QuickLoad());
  KDScenarioManager* theLoaded = gWorld.GetScenarioManager();
  ASSERT_NE(theLoaded, nullptr);
  ASSERT_EQ(theLoaded->mTriggers.size(), 1u);
  const KDSMTrigger& theTrigger = *theLoaded->mTriggers[0];
  EXPECT_EQ(theTrigger.mName.ToUTF8(), "Reward");
  ASSERT_EQ(theTrigger.GetConditionWrapperCount(), 2);
  EXPECT_EQ(theTrigger.mConditionWrappers[0]->mConditionIndex, 3);
  EXPECT_EQ(theTrigger.mConditionWrappers[0]->mOperator, kkdsmoAnd);
  EXPECT_EQ(theTrigger.mConditionWrappers[0]->mNot, 0);
  EXPECT_EQ(theTrigger.mConditionWrappers[1]->mConditionIndex, 5);
  EXPECT_EQ(theTrigger.mConditionWrappers[1]->mOperator, kkdsmoNone);
  EXPECT_EQ(theTrigger.mConditionWrappers[1]->mNot, 1);
  ASSERT_EQ(theTrigger.GetEffectWrapperCount(), 2);
  EXPECT_EQ(theTrigger.mEffectWrappers[0]->mEffectIndex, 2);
  EXPECT_EQ(theTrigger.mEffectWrappers[0]->mOperator, kkdsmoAnd);
  EXPECT_EQ(theTrigger.mEffectWrappers[0]->mEffectDelay, 0u);
  EXPECT_EQ(theTrigger.mEffectWrappers[1]->mEffectIndex, 1);
  EXPECT_EQ(theTrigger.mEffectWrappers[1]->mOperator, kkdsmoNone);
  EXPECT_EQ(theTrigger.mEffectWrappers[1]->mEffectDelay, 150u);
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "Reward");
  // The tab shows the loaded trigger as it showed it before.
  Press(kSETSFirstTabRadio + kSETSTriggers);
  Choose(Screen()->GetComponentList(), 0);
  EXPECT_EQ(Lines(), theShown);
}

TEST_F(KDSETriggerRoundTripTest, AQuickLoadWithoutTheSelectedLineShowsTheLastLoadedEntry) {
  ClickTab(kSETabTriggers);
  ASSERT_NE(Screen(), nullptr);
  Press(kSETSNewButton);
  Rename("Reward");
  ASSERT_NO_FATAL_FAILURE(QuickSave());
  Press(kSETSNewButton);
  Rename("Later");
  ASSERT_EQ(Screen()->GetSelectedLine(), 1);
  ASSERT_NO_FATAL_FAILURE(QuickLoad());
  KDScenarioManager* theLoaded = gWorld.GetScenarioManager();
  ASSERT_EQ(theLoaded->mTriggers.size(), 1u);
  ASSERT_EQ(Screen()->GetComponentList()->GetLineCount(), 1u);
  EXPECT_EQ(Screen()->GetSelectedLine(), 0);
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "Reward");
  // The controls stand for the loaded trigger: a rename reaches it.
  Rename("Kept");
  EXPECT_EQ(theLoaded->mTriggers[0]->mName.ToUTF8(), "Kept");

  // The only trigger deleted, so that no line is selected: the load shows
  // the first loaded trigger with its name.
  Press(kSETSDeleteButton);
  ASSERT_EQ(Screen()->GetSelectedLine(), -1);
  ASSERT_NO_FATAL_FAILURE(QuickLoad());
  ASSERT_EQ(Screen()->GetComponentList()->GetLineCount(), 1u);
  EXPECT_EQ(Screen()->GetSelectedLine(), 0);
  EXPECT_TRUE(Screen()->GetNameBox()->IsShown());
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "Reward");
}

}  // namespace
