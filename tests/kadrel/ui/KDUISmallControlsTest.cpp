// The connection meter and the debug output pages of the game form, and
// the random-map button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUICPing.h"
#include "kadrel/ui/KDUIRandomMapButton.h"

namespace {
size_t LitColumns(const KDUICPing& inPing) {
  UIDrawList theItems;
  inPing.CopyData(theItems);
  size_t theLit = 0;
  for (const UIDrawItem& theItem : theItems) theLit += theItem.mColour == UIColour{0, 1, 0, 1} ? 1 : 0;
  return theLit;
}
/// Counts the events fired at it and keeps the last argument.
class KDRandomMapClickEvent : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
    ++mCount;
    mArgument = inArgument;
    return kuieDone;
  }
  uint32_t mCount = 0;
  uintptr_t mArgument = 0;
};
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

class KDUIRandomMapButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mStrings.SetString(KDRandomMap::kkdrmRandomNameID, UWideString("Any /r255/g0/b0#land"));
    mSaved = gResource;
    gResource = &mStrings;
    KDRandomMap::ClearTypes();
    KDRandomMap::AppendBuiltInTypes();
    UIControlRecord theRecord;
    theRecord.mType = KDUIRandomMapButton::kControlType;
    mButton = std::make_unique<KDUIRandomMapButton>(nullptr, theRecord, UIRectangle{10, 10, 120, 40});
  }
  void TearDown() override {
    KDRandomMap::ClearTypes();
    gResource = mSaved;
  }
  size_t PreviewAt() const {
    UIDrawList theItems;
    mButton->CopyData(theItems);
    for (size_t i = 0; i < theItems.size(); ++i) {
      if (theItems[i].mKind == UIDrawItem::kPicture && theItems[i].mPicture == "textures\\preview") return i;
    }
    return kNoPreview;
  }
  static constexpr size_t kNoPreview = ~size_t{0};
  UResourceFile mStrings;
  UResourceFile* mSaved = nullptr;
  std::unique_ptr<KDUIRandomMapButton> mButton;
};

TEST_F(KDUIRandomMapButtonTest, TakesTheTypesNameLiterallyAndRefusesAnIndexOutside) {
  ASSERT_GE(KDRandomMap::GetNumberOfTypes(), 1u);
  mButton->SetRandomMap(0);
  EXPECT_EQ(mButton->GetRandomMap(), 0);
  EXPECT_EQ(UIMarkup::StripMarkup(mButton->GetText()), KDRandomMap::GetTypeDisplayName(0).ToUTF8());
  for (const int32_t theIndex : {-1, static_cast<int32_t>(KDRandomMap::GetNumberOfTypes())}) {
    mButton->SetRandomMap(theIndex);
    EXPECT_EQ(mButton->GetRandomMap(), -1) << theIndex;
    EXPECT_TRUE(mButton->GetText().empty()) << theIndex;
  }
}

TEST_F(KDUIRandomMapButtonTest, PreviewShowsOnTheRestingFaceUnderTheText) {
  EXPECT_EQ(PreviewAt(), kNoPreview) << "no preview before one is given";
  mButton->SetPreview("textures\\preview");
  EXPECT_EQ(PreviewAt(), 1u) << "after the face, before the text";
  mButton->MouseDown({20, 20}, 0);
  EXPECT_EQ(PreviewAt(), kNoPreview) << "pressed";
  mButton->MouseUp({20, 20}, 0, true);
  EXPECT_EQ(PreviewAt(), 1u);
}

TEST_F(KDUIRandomMapButtonTest, DoubleClickFiresItsTriggerSetsTheFlagAndPresses) {
  auto* theEvent = new KDRandomMapClickEvent();
  mButton->SetTriggerEvent(KDUIRandomMapButton::kDoubleClickTrigger, theEvent);
  EXPECT_FALSE(mButton->DoubleClick({20, 20}, 1));
  EXPECT_EQ(theEvent->mCount, 0u);
  EXPECT_FALSE(mButton->GetFlag());
  EXPECT_TRUE(mButton->DoubleClick({20, 20}, 0));
  EXPECT_EQ(theEvent->mCount, 1u);
  EXPECT_EQ(theEvent->mArgument, reinterpret_cast<uintptr_t>(mButton.get()));
  EXPECT_TRUE(mButton->GetFlag());
  EXPECT_TRUE(mButton->GetPressed());
  theEvent->Dereference();
}
