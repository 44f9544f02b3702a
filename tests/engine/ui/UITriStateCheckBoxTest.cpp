// The three-state check box: clicks step through the states and fire the
// changed trigger with the new one; a state set from outside stays in range.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "engine/ui/UITriStateCheckBox.h"

namespace {

class KDStateRecorder : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
    mStates.push_back(static_cast<uint32_t>(inArgument));
    return kuieDone;
  }
  std::vector<uint32_t> mStates;
};

UIControlRecord BoxRecord() {
  UIControlRecord theRecord;
  theRecord.mID = 7;
  theRecord.mText = "In area";
  return theRecord;
}

TEST(UITriStateCheckBoxTest, ClicksStepThroughTheThreeStates) {
  UITriStateCheckBox theBox(nullptr, BoxRecord(), UIRectangle{0, 0, 80, 16});
  auto* theRecorder = new KDStateRecorder();
  theBox.SetTriggerEvent(kuitrChanged, theRecorder);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(theBox.MouseUp(UIPoint{4, 4}, 0, true));
  EXPECT_EQ(theRecorder->mStates, (std::vector<uint32_t>{1, 2, 0, 1}));
  // The right button and a release outside do nothing.
  EXPECT_FALSE(theBox.MouseUp(UIPoint{4, 4}, 1, true));
  EXPECT_FALSE(theBox.MouseUp(UIPoint{400, 4}, 0, false));
  EXPECT_EQ(theBox.GetCheckState(), 1u);
  theRecorder->Dereference();
}

TEST(UITriStateCheckBoxTest, AStateOutOfRangeIsClearAndEachStateDrawsItsOwnMark) {
  UITriStateCheckBox theBox(nullptr, BoxRecord(), UIRectangle{0, 0, 80, 16});
  theBox.SetCheckState(7);
  EXPECT_EQ(theBox.GetCheckState(), 0u);
  const auto Draw = [&theBox](uint32_t inState) {
    theBox.SetCheckState(inState);
    UIDrawList theItems;
    theBox.CopyData(theItems);
    return theItems;
  };
  const UIDrawList theClear = Draw(0), theChecked = Draw(1), theCrossed = Draw(2);
  EXPECT_LT(theClear.size(), theChecked.size());
  // The crossed state is told apart by a red bar.
  const auto IsRed = [](const UIDrawItem& inItem) { return inItem.mColour == UIColour{1.0f, 0.0f, 0.0f, 1.0f}; };
  EXPECT_TRUE(std::any_of(theCrossed.begin(), theCrossed.end(), IsRed));
  EXPECT_FALSE(std::any_of(theChecked.begin(), theChecked.end(), IsRed));
}

}  // namespace
