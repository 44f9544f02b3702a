// The view, sight, flare, rename, technology and set-animation effects
// made through the effect editor's controls come back equal from a quick
// save and a quick load through the editor's buttons.
#include "engine/ui/UISlider.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"

namespace KDSETSEffectTypesRoundTripTests {

class KDSETSEffectTypesRoundTripTest : public KDSERoundTripFixture {
 public:
  void AddRecords() override {
    mManager->NewObject(1)->mName = UWideString("Gate");
    mManager->NewObject(2)->mName = UWideString("Guards");
    mManager->NewArea(2)->mName = UWideString("Ford");
  }
};

TEST_F(KDSETSEffectTypesRoundTripTest, EffectsOfTheseTypesComeBackEqualFromTheQuickSave) {
  ClickTab(kSETabTriggers);
  Press(kSETSFirstTabRadio + kSETSEffects);
  KDSETSEControlSet& c = Controls();
  // The camera moves to the Guards and faces the Ford, preset B at "None".
  NewEffect(kkdsmePlayer, 1);
  Click(*c.mRadios[1]);
  Choose(c.mScenarioCombos[1], 2);
  Click(*c.mRadios[2]);
  Choose(c.mScenarioCombos[2], 2);
  c.mSliders[1]->SetPosition(51);
  c.mSliders[1]->FireTrigger(kuitrChanged, 51);
  Click(*c.mCheckBoxes[1]);
  // Player 1's map is revealed.
  NewEffect(kkdsmePlayer, 9);
  Choose(c.mCombos[2], 2);
  Click(*c.mRadios[0]);
  // A persistent flare on the Gate, turned off.
  NewEffect(kkdsmePlayer, 10);
  Click(*c.mRadios[1]);
  Choose(c.mScenarioCombos[1], 1);
  Click(*c.mCheckBoxes[1]);
  Click(*c.mRadios[3]);
  // The civilization is renamed.
  NewEffect(kkdsmePlayer, 12);
  c.mLineEdit->SetText("Riverfolk");
  // A technology kind with no items keeps its item.
  NewEffect(kkdsmePlayer, 5);
  Choose(c.mScenarioCombos[0], 2);
  // The Guards dance: two steps.
  Press(kSETSNewButton);
  Choose(c.mCombos[0], 15);
  Choose(c.mScenarioCombos[1], 2);
  ASSERT_FALSE(c.mCheckBoxes[1]->GetChecked());  // the flare's check does not carry over
  c.mNumberEdit3->SetText("0.5");
  Choose(c.mCombos[1], 1);
  Click(*c.mCheckBoxes[1]);  // no step selected yet: only the box changes
  Click(*c.mButtons[1]);
  c.mNumberEdit3->SetText("2");
  Choose(c.mCombos[1], 3);
  Click(*c.mButtons[1]);
  Click(*c.mCheckBoxes[1]);  // the new step, still selected, loses its flag
  Screen()->Commit();

  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  std::vector<KDSMEffect> theMade;
  for (int32_t i = 1; i <= 6; ++i) {
    ASSERT_NE(theManager->GetEffect(i), nullptr) << i;
    theMade.push_back(*theManager->GetEffect(i));
  }
  EXPECT_EQ(theMade[0].mPlayerSubtype, 1);
  EXPECT_EQ(theMade[0].mChoice, 0);
  EXPECT_EQ(theMade[0].mZoneObject, 2);
  EXPECT_EQ(theMade[0].mAlternateMode, 1);
  EXPECT_EQ(theMade[0].mTargetArea, 2);
  EXPECT_EQ(theMade[0].mParam2, 51);
  EXPECT_EQ(theMade[1].mParam1, 2);
  EXPECT_EQ(theMade[1].mChoice, 1);
  EXPECT_EQ(theMade[2].mZoneObject, 1);
  EXPECT_EQ(theMade[2].mMarkKind, 1);
  EXPECT_EQ(theMade[2].mEnable, 0);
  EXPECT_EQ(theMade[3].mNewName.ToUTF8(), "Riverfolk");
  EXPECT_EQ(theMade[4].mTechnologyAction, 2);
  EXPECT_EQ(theMade[5].mObject, 2);
  EXPECT_EQ(theMade[5].mAnimationEntries, (std::vector<KDSMEAnimationData>{{500.0f, 1, 1}, {2000.0f, 3, 0}}));

  ASSERT_NO_FATAL_FAILURE(QuickSave());
  theManager->GetEffect(6)->mAnimationEntries.clear();
  ASSERT_NO_FATAL_FAILURE(QuickLoad());
  const KDScenarioManager* theLoaded = gWorld.GetScenarioManager();
  ASSERT_NE(theLoaded, nullptr);
  for (int32_t i = 1; i <= 6; ++i) {
    const KDSMEffect* theEffect = theLoaded->GetEffect(i);
    ASSERT_NE(theEffect, nullptr) << i;
    EXPECT_TRUE(*theEffect == theMade[static_cast<size_t>(i - 1)]) << "effect " << i << " " << theEffect->mName.ToUTF8();
  }
}

}  // namespace KDSETSEffectTypesRoundTripTests
