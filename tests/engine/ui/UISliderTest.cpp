// The slider: a click sets the position from where it lands and fires the
// changed event; the slider-change event's label texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UISlider.h"

namespace {
/// Keeps the arguments it was fired with.
class UIRecordingEvent : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
    // The raw argument is kept in firing order, so a test sees both the values and how often the
    // trigger fired.
    mSeen.push_back(inArgument);
    return kuieDone;
  }
  std::vector<uintptr_t> mSeen;
};

class UISliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mManager.LoadDatabaseText(R"(<forms><form id="5">
        <control type="slider" id="1" rect="100 10 200 20" max="20"/>
        <control type="slider" id="2" rect="100 40 200 20" max="0"/>
        <control type="label" id="3" rect="0 70 200 20"/>
      </form></forms>)"),
              keseOK);
    mForm = mManager.GetFormByID(5);
    mSlider = mForm->GetControl<UISlider>(1);
  }
  void ClickAt(float inX) {
    // 20 is a height inside the first slider, which spans 10 to 30, so only the x decides the
    // position. The press and the release go through the form, as a real click would.
    mForm->MouseDown(UIPoint{inX, 20.0f}, 0);
    mForm->MouseUp(UIPoint{inX, 20.0f}, 0);
  }
  UIManager mManager{nullptr, nullptr, 800, 600, nullptr, 0};
  UIForm* mForm = nullptr;
  UISlider* mSlider = nullptr;
};

TEST_F(UISliderTest, AClickSetsThePositionWhereItLandsAndFiresIt) {
  ASSERT_NE(mSlider, nullptr);
  EXPECT_EQ(mSlider->GetRangeMaximum(), 20u);
  // The test keeps its creation reference until the end, because it reads mSeen through this
  // pointer after the clicks.
  auto* theEvent = new UIRecordingEvent();
  mSlider->SetTriggerEvent(kuitrChanged, theEvent);
  struct Case {
    float mX;
    uint32_t mPosition;
  };
  // The slider runs from x = 100 to 300 in 20 steps, so a step is 10 pixels: 150 is 5 steps in.
  // 299 is 19.9 steps in and must still give 20, so the end of the range can be reached by a click
  // inside the control.
  for (const Case& theCase : {Case{100.0f, 0}, Case{150.0f, 5}, Case{299.0f, 20}, Case{200.0f, 10}}) {
    ClickAt(theCase.mX);
    EXPECT_EQ(mSlider->GetPosition(), theCase.mPosition) << theCase.mX;
  }
  // Four clicks give four entries: press and release together fire once.
  EXPECT_EQ(theEvent->mSeen, (std::vector<uintptr_t>{0, 5, 20, 10}));
  theEvent->Dereference();
}

TEST_F(UISliderTest, PositionsStayWithinTheRange) {
  mSlider->SetPosition(500);
  EXPECT_EQ(mSlider->GetPosition(), 20u);
  mSlider->SetRangeMaximum(8);
  EXPECT_EQ(mSlider->GetPosition(), 8u) << "a smaller range takes the thumb with it";
  // PositionAt takes an x in the same coordinates as the clicks. Positions are unsigned, so an x
  // left of the control has to end at 0 and not wrap to a huge value.
  EXPECT_EQ(mSlider->PositionAt(-1000.0f), 0u);
  EXPECT_EQ(mSlider->PositionAt(1000.0f), 8u);
  auto* theEmptyRange = mForm->GetControl<UISlider>(2);
  ASSERT_NE(theEmptyRange, nullptr);
  EXPECT_EQ(theEmptyRange->GetRangeMaximum(), 1u) << "a range of 0 would divide by 0";
}

TEST(UIESliderChangeTest, ShowsTheZeroTextOrTheFormattedValue) {
  struct Case {
    const char* mFormat;
    const char* mZero;
    uint32_t mValue;
    const char* mShown;
  };
  // The zero text replaces the value 0 only if it is not empty; otherwise 0 is formatted like any
  // other number. An empty format shows the bare number, and a format without a number is shown
  // unchanged.
  const Case kCases[] = {
      {"Every %d minutes", "Off", 0, "Off"},
      {"Every %d minutes", "Off", 7, "Every 7 minutes"},
      {"Every %u minutes", "", 0, "Every 0 minutes"},
      {"", "", 12, "12"},
      // Nothing but the one number is read from the text.
      {"%s then %d and %d", "", 3, "%s then 3 and %d"},
      {"no number", "", 4, "no number"},
  };
  for (const Case& theCase : kCases) {
    // TextFor only builds the string, so no label is needed here.
    EXPECT_EQ(UIESliderChange(nullptr, theCase.mFormat, theCase.mZero).TextFor(theCase.mValue), theCase.mShown)
        << theCase.mFormat << " " << theCase.mValue;
  }
}

TEST_F(UISliderTest, TheChangeEventWritesItsLabel) {
  auto* theLabel = mForm->GetControl<UITextLabel>(3);
  auto* theEvent = new UIESliderChange(theLabel, "Every %d minutes", "Off");
  mSlider->SetTriggerEvent(kuitrChanged, theEvent);
  // The slider has to hold its own reference from SetTriggerEvent on, since the test gives up its
  // own before the first click.
  theEvent->Dereference();
  ClickAt(100.0f);
  EXPECT_EQ(theLabel->GetText(), "Off");
  // 60 of 200 pixels along a range of 20 is position 6.
  ClickAt(160.0f);
  EXPECT_EQ(theLabel->GetText(), "Every 6 minutes");
}
}  // namespace
