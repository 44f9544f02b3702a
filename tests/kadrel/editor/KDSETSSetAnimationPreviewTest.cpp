// The set-animation effect's preview: the Preview button commits the shown
// effect and plays its steps on the object's units in the editor's world.
#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMAnimation.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"

namespace KDSETSSetAnimationPreviewTests {

class KDSETSSetAnimationPreviewTest : public KDSEUnitFixture {
 protected:
  void SetUp() override {
    for (uint32_t k = 0; k < 3; ++k) mStrings.SetString(29825 + k, UWideString("Move " + std::to_string(k)));
    mStrings.SetString(13001, UWideString("<none>"));
    KDSEUnitFixture::SetUp();
    if (HasFatalFailure()) return;
    mSoldier = AddClass(700, 5, "Soldier");
    ASSERT_NE(mSoldier, nullptr);
    gWorld.mScenarioPlayerCount = 3;
  }

  KDSETriggerScreen* Screen() { return dynamic_cast<KDSETriggerScreen*>(Editor()->GetTabGroup(kSETabTriggers)); }
  KDSETSEControlSet& Controls() { return dynamic_cast<KDSETSEffect*>(Screen()->GetEditor(kSETSEffects))->GetControls(); }
  KDSMAnimationManager& Animations() { return *mManager->mAnimationManager; }

  KDUnitClass* mSoldier = nullptr;
};

TEST_F(KDSETSSetAnimationPreviewTest, PreviewPlaysTheStepsOnTheUnitsWithoutTheSoundAndLeavingStopsIt) {
  KDComplexUnit* a = MakeUnit(mSoldier, 10.0f, 10.0f, 1);
  KDComplexUnit* b = MakeUnit(mSoldier, 12.0f, 10.0f, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  KDSMObject* theObject = mManager->NewObject(1);
  theObject->mName = UWideString("Dancers");
  theObject->mExplicit = 1;
  theObject->SetUnitIds({a->mUnitID, b->mUnitID});
  KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
  theEffect->mName = UWideString("Dance");
  theEffect->mCategory = kkdsmeObject;
  theEffect->mObjectSubtype = 15;
  theEffect->mObject = 1;
  theEffect->mChoice = 0;  // the preview plays no sound
  theEffect->mAnimationEntries = {{0.0f, 1, 0}, {1500.0f, 2, 1}};

  OpenEditor();
  ClickTab(kSETabTriggers);
  Click(*Editor()->GetControlByID(kSETSFirstTabRadio + kSETSEffects));
  Screen()->GetComponentList()->SetCurrentSelection(0);
  Screen()->GetComponentList()->FireTrigger(kuitrChanged, 0);
  KDSETSEControlSet& c = Controls();
  ASSERT_TRUE(c.mButtons[0]->IsShown());
  ASSERT_EQ(c.mListBox3->GetLineCount(), 2u);
  EXPECT_EQ(c.mListBox3->GetLine(1), "Move 2/ar/g255/r0/b0#1.50");
  // The object has units: the time box proposes the end of the last step
  // (a second for a model without timings).
  EXPECT_EQ(c.mNumberEdit3->GetText(0), "2.50");

  Click(*c.mButtons[0]);
  mInterface->PerformQueuedActions();
  Settle();
  EXPECT_TRUE(Animations().IsAnimating(a->mUnitID));
  EXPECT_TRUE(Animations().IsAnimating(b->mUnitID));
  ASSERT_EQ(Animations().mAnimations.size(), 1u);
  EXPECT_TRUE(Animations().mAnimations[0]->mSound.IsEmpty());
  EXPECT_EQ(theEffect->mAnimationEntries, (std::vector<KDSMEAnimationData>{{0.0f, 1, 0}, {1500.0f, 2, 1}}));
  // The refreshed tab shows the effect again.
  EXPECT_TRUE(c.mButtons[0]->IsShown());

  // Leaving the effect stops the preview.
  Screen()->Commit();
  EXPECT_FALSE(Animations().IsAnimating(a->mUnitID));
  EXPECT_TRUE(Animations().mAnimations.empty());
}

TEST_F(KDSETSSetAnimationPreviewTest, AnObjectWithoutUnitsPreviewsNothing) {
  KDSMObject* theObject = mManager->NewObject(1);
  theObject->mName = UWideString("Nobody");
  theObject->mExplicit = 1;
  KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
  theEffect->mName = UWideString("Dance");
  theEffect->mCategory = kkdsmeObject;
  theEffect->mObjectSubtype = 15;
  theEffect->mObject = 1;
  theEffect->mAnimationEntries = {{0.0f, 1, 0}};
  OpenEditor();
  ClickTab(kSETabTriggers);
  Click(*Editor()->GetControlByID(kSETSFirstTabRadio + kSETSEffects));
  Screen()->GetComponentList()->SetCurrentSelection(0);
  Screen()->GetComponentList()->FireTrigger(kuitrChanged, 0);
  EXPECT_EQ(Controls().mNumberEdit3->GetText(0), "0");  // no units: no proposal
  Click(*Controls().mButtons[0]);
  mInterface->PerformQueuedActions();
  EXPECT_TRUE(Animations().mAnimations.empty());
}

}  // namespace KDSETSSetAnimationPreviewTests
