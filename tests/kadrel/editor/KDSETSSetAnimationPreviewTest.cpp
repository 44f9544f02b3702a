// The set-animation effect's preview: the Preview button commits the shown
// effect and plays its steps on the object's units in the editor's world.
#include <fstream>

#include "engine/fs/FSPath.h"
#include "engine/ui/UIControl.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMAnimation.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "rts/units/RTSUnitDescriptor.h"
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

  /// The editor's sound box lists "horn" from the test's folder.
  void ListSounds() {
    std::ofstream(mFolder / "horn.wav") << "RIFF";
    auto* theFolder = new FSPath();
    theFolder->AddDirectory("", mFolder.string(), true);
    Editor()->GetSoundFileComboBox()->SetFolder(theFolder, "*.wav");
    theFolder->Dereference();
  }
  /// A set-animation effect "Dance" on object 1.
  KDSMEffect* AddDance() {
    KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
    theEffect->mName = UWideString("Dance");
    theEffect->mCategory = kkdsmeObject;
    theEffect->mObjectSubtype = 15;
    theEffect->mObject = 1;
    return theEffect;
  }
  /// The Triggers tab's effect list with its first effect shown.
  void ShowFirstEffect() {
    ClickTab(kSETabTriggers);
    Click(*Editor()->GetControlByID(kSETSFirstTabRadio + kSETSEffects));
    Screen()->GetComponentList()->SetCurrentSelection(0);
    Screen()->GetComponentList()->FireTrigger(kuitrChanged, 0);
  }
  /// An object of two units, and a set-animation effect on it shown in the editor.
  KDSMEffect* ShowDance(uint8_t inPreviewSound) {
    mDancers = {MakeUnit(mSoldier, 10.0f, 10.0f, 1), MakeUnit(mSoldier, 12.0f, 10.0f, 1)};
    KDSMObject* theObject = mManager->NewObject(1);
    theObject->mName = UWideString("Dancers");
    theObject->mExplicit = 1;
    theObject->SetUnitIds({mDancers[0]->mUnitID, mDancers[1]->mUnitID});
    KDSMEffect* theEffect = AddDance();
    theEffect->mMediaName = UWideString("horn");
    theEffect->mChoice = inPreviewSound;
    theEffect->mAnimationEntries = {{0.0f, 1, 0}, {1500.0f, 2, 1}};
    OpenEditor();
    ListSounds();
    ShowFirstEffect();
    return theEffect;
  }
  void PressPreview() {
    Click(*Controls().mButtons[0]);
    mInterface->PerformQueuedActions();
    Settle();
  }

  KDSETriggerScreen* Screen() { return dynamic_cast<KDSETriggerScreen*>(Editor()->GetTabGroup(kSETabTriggers)); }
  KDSETSEControlSet& Controls() { return dynamic_cast<KDSETSEffect*>(Screen()->GetEditor(kSETSEffects))->GetControls(); }
  KDSMAnimationManager& Animations() { return *mManager->mAnimationManager; }

  KDUnitClass* mSoldier = nullptr;
  std::vector<KDComplexUnit*> mDancers;
};

TEST_F(KDSETSSetAnimationPreviewTest, PreviewPlaysTheStepsOnTheUnitsWithoutTheSoundAndLeavingStopsIt) {
  KDSMEffect* theEffect = ShowDance(0);
  KDSETSEControlSet& c = Controls();
  ASSERT_TRUE(c.mButtons[0]->IsShown());
  EXPECT_EQ(KDSETSEControlSet::Line(Editor()->GetSoundFileComboBox()), 1);
  ASSERT_EQ(c.mListBox3->GetLineCount(), 2u);
  EXPECT_EQ(c.mListBox3->GetLine(1), "Move 2   /g255/r0/b0#1.50");
  // The object has units: the time box proposes the end of the last step
  // (a second for a model without timings).
  EXPECT_EQ(c.mNumberEdit3->GetText(0), "2.50");

  PressPreview();
  EXPECT_TRUE(Animations().IsAnimating(mDancers[0]->mUnitID));
  EXPECT_TRUE(Animations().IsAnimating(mDancers[1]->mUnitID));
  ASSERT_EQ(Animations().mAnimations.size(), 1u);
  EXPECT_TRUE(Animations().mAnimations[0]->mSound.IsEmpty());  // the sound is chosen, the preview leaves it out
  EXPECT_EQ(theEffect->mMediaName.ToUTF8(), "horn");
  EXPECT_EQ(theEffect->mAnimationEntries, (std::vector<KDSMEAnimationData>{{0.0f, 1, 0}, {1500.0f, 2, 1}}));
  // The refreshed tab shows the effect again.
  EXPECT_TRUE(c.mButtons[0]->IsShown());

  // Leaving the effect stops the preview.
  Screen()->Commit();
  EXPECT_FALSE(Animations().IsAnimating(mDancers[0]->mUnitID));
  EXPECT_TRUE(Animations().mAnimations.empty());
}

TEST_F(KDSETSSetAnimationPreviewTest, PreviewWithTheSoundBoxPlaysTheChosenSound) {
  ShowDance(1);
  PressPreview();
  ASSERT_EQ(Animations().mAnimations.size(), 1u);
  EXPECT_EQ(Animations().mAnimations[0]->mSound.ToUTF8(), "horn");
}

TEST_F(KDSETSSetAnimationPreviewTest, StepLinesShowTheFirstUnitsAnimationLengths) {
  // The dancers' model: animation 1 runs 15 frames of 100 ms, animation 2
  // frames 3..7 of 50 ms.
  auto* theModel = new RTSUnitDescriptor();
  theModel->mAnimationTimings[1] = RTSUnitDescriptor::AnimationTiming{0, 14, 100};
  theModel->mAnimationTimings[2] = RTSUnitDescriptor::AnimationTiming{3, 7, 50};
  mDancers = {MakeUnit(mSoldier, 10.0f, 10.0f, 1)};
  mDancers[0]->SetDescriptorOverride(theModel);
  KDSMObject* theObject = mManager->NewObject(1);
  theObject->mName = UWideString("Dancers");
  theObject->SetUnitIds({mDancers[0]->mUnitID});
  KDSMEffect* theEffect = AddDance();
  theEffect->mAnimationEntries = {{0.0f, 1, 0}};
  OpenEditor();
  ShowFirstEffect();
  KDSETSEControlSet& c = Controls();
  ASSERT_EQ(c.mListBox3->GetLineCount(), 1u);
  EXPECT_EQ(c.mListBox3->GetLine(0), "Move 1(1.50)   0.00");
  EXPECT_EQ(c.mNumberEdit3->GetText(0), "1.50");
  // The next step goes where the time box proposes, and the box moves on.
  c.mCombos[1]->SetCurrentSelection(2);
  Click(*c.mButtons[1]);
  ASSERT_EQ(c.mListBox3->GetLineCount(), 2u);
  EXPECT_EQ(c.mListBox3->GetLine(1), "Move 2(0.25)   1.50");
  EXPECT_EQ(c.mNumberEdit3->GetText(0), "1.75");
  Screen()->Commit();
  mDancers[0]->SetDescriptorOverride(nullptr);
  theModel->Dereference();
}

TEST_F(KDSETSSetAnimationPreviewTest, AnObjectWithoutUnitsPreviewsNothing) {
  KDSMObject* theObject = mManager->NewObject(1);
  theObject->mName = UWideString("Nobody");
  theObject->mExplicit = 1;
  KDSMEffect* theEffect = AddDance();
  theEffect->mAnimationEntries = {{0.0f, 1, 0}};
  OpenEditor();
  ShowFirstEffect();
  EXPECT_EQ(Controls().mNumberEdit3->GetText(0), "0");  // no units: no proposal
  Click(*Controls().mButtons[0]);
  mInterface->PerformQueuedActions();
  EXPECT_TRUE(Animations().mAnimations.empty());
}

}  // namespace KDSETSSetAnimationPreviewTests
