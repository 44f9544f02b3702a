// The connection meter and the debug output pages of the game form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUICPing.h"

namespace {
size_t LitColumns(const KDUICPing& inPing) {
  UIDrawList theItems;
  inPing.CopyData(theItems);
  size_t theLit = 0;
  for (const UIDrawItem& theItem : theItems) theLit += theItem.mColour == UIColour{0, 1, 0, 1} ? 1 : 0;
  return theLit;
}
}  // namespace

TEST(KDUICPing, LevelLightsColumnsUpToFive) {
  UIControlRecord theRecord;
  theRecord.mType = KDUICPing::kControlType;
  KDUICPing thePing(nullptr, theRecord, {100, 10, 50, 12});
  for (const auto& [theLevel, theLit] : {std::pair{0u, 1u}, std::pair{2u, 3u}, std::pair{4u, 5u}, std::pair{7u, 5u}}) {
    thePing.SetLevel(theLevel);
    EXPECT_EQ(LitColumns(thePing), theLit) << "level " << theLevel;
  }
  // Five columns of 10 pixels' room, each 8 wide, over the full height.
  EXPECT_EQ(thePing.GetColumnRectangle(0), (UIRectangle{100, 10, 8, 12}));
  EXPECT_EQ(thePing.GetColumnRectangle(4), (UIRectangle{140, 10, 8, 12}));
}

class KDUICMainScreenOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIControlRecord theRecord;
    theRecord.mID = KDUICMainScreenOutput::kOutputLabel;
    mLabel = new UITextLabel(mForm.get(), theRecord, {0, 0, 400, 60});
    mForm->AddControl(mLabel);
    mOutput.ResetPages();
  }
  std::unique_ptr<UIForm> mForm = std::make_unique<UIForm>(nullptr, UIFormRecord{});
  UITextLabel* mLabel = nullptr;
  KDUICMainScreenOutput mOutput{mForm.get()};
};

TEST_F(KDUICMainScreenOutputTest, NextPageTwiceHidesAgain) {
  mOutput.NextPage();
  mOutput.Refresh(false);
  EXPECT_TRUE(mOutput.GetShown());
  EXPECT_TRUE(mLabel->IsShown());
  EXPECT_EQ(mOutput.GetShownText(), "ScenarioEditorTriggerTests: none\nMostExpensiveScenarioTriggers:\n none\n");
  mOutput.NextPage();
  mOutput.Refresh(false);
  EXPECT_EQ(mOutput.GetPage(), 0u);
  EXPECT_FALSE(mLabel->IsShown());
  mOutput.PreviousPage();
  EXPECT_EQ(mOutput.GetPage(), 1u);
  mOutput.PreviousPage();
  EXPECT_EQ(mOutput.GetPage(), 0u);
}

TEST_F(KDUICMainScreenOutputTest, ItemValuesFromAnotherThreadShowLiterally) {
  mOutput.NextPage();
  mOutput.Refresh(false);
  std::thread theSimulation([this] {
    mOutput.SetItemValue("trigger /r255/g0/b0# fired\n", 0);
    mOutput.SetItemValue("ignored", 2);
  });
  theSimulation.join();
  mOutput.Refresh(false);
  EXPECT_EQ(mOutput.GetShownText(),
            "ScenarioEditorTriggerTests: trigger /r255/g0/b0# fired\nMostExpensiveScenarioTriggers:\n none\n");
  EXPECT_EQ(mLabel->GetText(), "ScenarioEditorTriggerTests: trigger //r255//g0//b0# fired\nMostExpensiveScenarioTriggers:\n none\n");
}
