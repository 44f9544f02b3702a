// Effects end to end: a resource effect, a kill effect and an objective
// effect made through the effect editor's controls, then a quick save and a
// quick load through the editor's buttons bring them back as edited.
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"

namespace {

class KDSETSEffectRoundTripTest : public KDSERoundTripFixture {
 public:
  void AddRecords() override {
    mManager->NewObject(1)->mName = UWideString("Guards");
    mManager->AddObjective(KDPScenarioObjective{UWideString("Hold"), UWideString(), 0});
  }
};

TEST_F(KDSETSEffectRoundTripTest, EffectsMadeInTheEditorComeBackFromTheQuickSave) {
  ClickTab(kSETabTriggers);
  Press(kSETSFirstTabRadio + kSETSEffects);

  // Player 1 gets 100 gold.
  NewEffect(kkdsmePlayer, 4);
  Controls().mPlayerCombos[0]->SelectValue(7);
  Choose(Controls().mRefreshCombos[1], 3);
  Choose(Controls().mCombos[2], 1);
  Controls().mLineEdit->SetText("100");
  // The Guards die.
  Press(kSETSNewButton);
  Choose(Controls().mCombos[0], 3);
  Choose(Controls().mScenarioCombos[1], 1);
  // The objective is given to every player.
  NewEffect(kkdsmePlayer, 11);
  Choose(Controls().mCombos[1], 2);
  Screen()->Commit();

  ASSERT_NO_FATAL_FAILURE(QuickSave());
  gWorld.GetScenarioManager()->GetEffect(1)->mValueText = UWideString("spoilt");
  ASSERT_NO_FATAL_FAILURE(QuickLoad());

  const KDScenarioManager* theLoaded = gWorld.GetScenarioManager();
  ASSERT_NE(theLoaded, nullptr);
  const KDSMEffect* theGold = theLoaded->GetEffect(1);
  const KDSMEffect* theKill = theLoaded->GetEffect(2);
  const KDSMEffect* theGoal = theLoaded->GetEffect(3);
  ASSERT_TRUE(theGold != nullptr && theKill != nullptr && theGoal != nullptr);
  EXPECT_EQ(theGold->mCategory, kkdsmePlayer);
  EXPECT_EQ(theGold->mPlayerSubtype, 4);
  EXPECT_EQ(theGold->mPlayers, 7);
  EXPECT_EQ(theGold->mResourceType, 3);
  EXPECT_EQ(theGold->mResourceMode, 1);
  EXPECT_EQ(theGold->mValueText.ToUTF8(), "100");
  EXPECT_EQ(theKill->mCategory, kkdsmeObject);
  EXPECT_EQ(theKill->mObjectSubtype, 3);
  EXPECT_EQ(theKill->mObject, 1);
  EXPECT_EQ(theGoal->mCategory, kkdsmePlayer);
  EXPECT_EQ(theGoal->mPlayerSubtype, 11);
  EXPECT_EQ(theGoal->mObjectiveSelector, 2);
  EXPECT_EQ(theGoal->mObjectiveAction, 0);
  ASSERT_EQ(theLoaded->mDescription.mObjectives.size(), 1u);
  EXPECT_EQ(theLoaded->mDescription.mObjectives[0].mName.ToUTF8(), "Hold");
}

TEST_F(KDSETSEffectRoundTripTest, GameAndMediaEffectsComeBackFromTheQuickSaveWithoutTheDialogView) {
  ClickTab(kSETabTriggers);
  Press(kSETSFirstTabRadio + kSETSEffects);

  // A counter of 90 seconds with its text.
  NewEffect(kkdsmeGame, 6);
  Controls().mNumberEdits[0]->SetText("90");
  Controls().mLineEdit->SetText("Hold the ford");
  // Rain fading in over 2.5 seconds.
  NewEffect(kkdsmeGame, 7);
  Controls().mNumberEdit3->SetText("2.5");
  Controls().mCheckBoxes[0]->SetChecked(true);
  // A view effect, then a dialog that runs it.
  NewEffect(kkdsmePlayer, 1);
  NewEffect(kkdsmeMedia, 2);
  Controls().mTextEdits[1]->SetText("Follow me to the ford.");
  Controls().mRadios[0]->SetChecked(false);
  Controls().mRadios[1]->SetChecked(true);
  Controls().mRadios[1]->FireTrigger(kuitrChanged, 1);
  Choose(Controls().mCombos[2], 0);
  Screen()->Commit();
  ASSERT_EQ(gWorld.GetScenarioManager()->GetEffect(4)->mFollowUpEffect, 3);

  ASSERT_NO_FATAL_FAILURE(QuickSave());
  ASSERT_NO_FATAL_FAILURE(QuickLoad());

  const KDScenarioManager* theLoaded = gWorld.GetScenarioManager();
  ASSERT_NE(theLoaded, nullptr);
  const KDSMEffect* theCounter = theLoaded->GetEffect(1);
  const KDSMEffect* theRain = theLoaded->GetEffect(2);
  const KDSMEffect* theDialog = theLoaded->GetEffect(4);
  ASSERT_TRUE(theCounter != nullptr && theRain != nullptr && theDialog != nullptr);
  EXPECT_EQ(theCounter->mCategory, kkdsmeGame);
  EXPECT_EQ(theCounter->mGameSubtype, 6);
  EXPECT_EQ(theCounter->mAmount, 0);
  EXPECT_EQ(theCounter->mAmount2, 90);
  EXPECT_EQ(theCounter->mExtraText.ToUTF8(), "Hold the ford");
  EXPECT_EQ(theRain->mGameSubtype, 7);
  EXPECT_EQ(theRain->mAmount2, 2500);
  EXPECT_EQ(theRain->mSwitch, 1);
  EXPECT_EQ(theDialog->mCategory, kkdsmeMedia);
  EXPECT_EQ(theDialog->mMediaSubtype, 2);
  EXPECT_EQ(theDialog->mText.ToUTF8(), "Follow me to the ford.");
  // The view effect is not part of the saved record: the reloaded dialog
  // scrolls the camera again.
  EXPECT_EQ(theDialog->mFollowUpEffect, -1);
  Choose(Screen()->GetComponentList(), 3);
  EXPECT_TRUE(Controls().mRadios[0]->GetChecked());
  EXPECT_FALSE(Controls().mCombos[2]->IsShown());
}

}  // namespace
