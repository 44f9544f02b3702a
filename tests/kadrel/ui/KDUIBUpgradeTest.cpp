// The improvement button on the game form: which releases order what, when
// it gives help, and the button the form puts beside the portrait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUIBUpgrade.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

class KDUIBUpgradeTest : public KDGameFormFixture {
 protected:
  void SetUp() override {
    KDGameFormFixture::SetUp();
    UIControlRecord theRecord;
    theRecord.mID = 480;
    mButton = new KDUIBUpgrade(mForm.get(), theRecord, {600.0f, 600.0f, 40.0f, 24.0f}, false);
    mButton->SetKind(0);
    mForm->AddControl(mButton);
    mSavedHelp = gPreferences.GetData().mUseAdvancedHelp;
  }
  void TearDown() override {
    gPreferences.GetData().mUseAdvancedHelp = mSavedHelp;
    KDGameFormFixture::TearDown();
  }
  size_t Removals() const {
    size_t theCount = 0;
    for (const KDMessage* theMessage : mSent) theCount += theMessage->mType == KDMRemoveImprovement::kID ? 1 : 0;
    return theCount;
  }

  KDUIBUpgrade* mButton = nullptr;  ///< owned by the form
  uint8_t mSavedHelp = 1;
};

TEST_F(KDUIBUpgradeTest, RightReleaseTakesALevelBackOnlyOverTheButton) {
  KDComplexUnit* theUnit = Placed(mLand, 4, 4);
  Select({theUnit});
  mForm->MouseDown({610.0f, 610.0f}, 1);
  mForm->MouseUp({300.0f, 300.0f}, 1);
  EXPECT_TRUE(mSent.empty()) << "released outside: nothing";
  mForm->MouseDown({610.0f, 610.0f}, 1);
  mForm->MouseUp({612.0f, 612.0f}, 1);
  ASSERT_EQ(Removals(), 1u);
  const auto* theOrder = static_cast<const KDMRemoveImprovement*>(mSent.back());
  EXPECT_EQ(theOrder->mUnitID, theUnit->mUnitID);
  EXPECT_EQ(theOrder->mImprovementID, 0u);
}

TEST_F(KDUIBUpgradeTest, WithoutASelectionNothingIsOrderedOrRefused) {
  EXPECT_TRUE(mButton->IsUnavailable());
  mForm->MouseDown({610.0f, 610.0f}, 0);
  mForm->MouseUp({610.0f, 610.0f}, 0);
  mForm->MouseDown({610.0f, 610.0f}, 1);
  mForm->MouseUp({610.0f, 610.0f}, 1);
  EXPECT_TRUE(mSent.empty());
  EXPECT_EQ(mButton->GetRefusalsShown(), 0u);
}

TEST_F(KDUIBUpgradeTest, HelpNeedsASelectionAKindAndAdvancedHelp) {
  std::string theText;
  EXPECT_FALSE(mButton->SetHelpString(theText)) << "no selection";
  Select({Placed(mLand, 4, 4)});
  gPreferences.GetData().mUseAdvancedHelp = 0;
  EXPECT_FALSE(mButton->SetHelpString(theText)) << "advanced help off";
  gPreferences.GetData().mUseAdvancedHelp = 1;
  mButton->SetKind(KDUIBUpgrade::kNoKind);
  EXPECT_FALSE(mButton->SetHelpString(theText)) << "kind 16";
}

TEST_F(KDUIBUpgradeTest, EditorModeWithoutItsUnitGivesNoHelp) {
  UIControlRecord theRecord;
  theRecord.mID = 481;
  KDUIBUpgrade theEditorButton(mForm.get(), theRecord, {0, 0, 10, 10}, true);
  theEditorButton.SetKind(0);
  std::string theText;
  EXPECT_FALSE(theEditorButton.SetHelpString(theText));
  EXPECT_TRUE(theEditorButton.IsUnavailable());
}

TEST_F(KDUIBUpgradeTest, FormPutsOneBesideThePortrait) {
  UIControlRecord theRecord;
  theRecord.mID = 469;
  auto* thePortrait = new KDUICPortrait(mForm.get(), theRecord, {900.0f, 650.0f, 48.0f, 48.0f});
  mForm->AddControl(thePortrait);
  Select({Placed(mLand, 4, 4)});
  mForm->Update();
  ASSERT_NE(mForm->GetUpgradeButton(), nullptr);
  EXPECT_TRUE(mForm->GetUpgradeButton()->IsShown());
  EXPECT_LT(mForm->GetUpgradeButton()->GetRectangle().mLeft, 900.0f);
  mOwner->mSelection->Clear();
  mForm->Update();
  EXPECT_FALSE(mForm->GetUpgradeButton()->IsShown());
}
