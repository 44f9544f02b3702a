// The connection meter and the debug output pages of the game form, the
// random-map button and the animated button.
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
#include "kadrel/ui/KDUICAnimationControl.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUICPing.h"
#include "kadrel/ui/KDUIRandomMapButton.h"

namespace {
// Counts the lit columns from what the control draws, since that is where the level shows. Opaque
// pure green marks a lit column; a column in any other colour is not counted.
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
  // The argument is kept as a plain number so a test can compare it with the address of the
  // control that fired.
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
  // Level n lights n + 1 columns, so level 0 still lights one, and the count stops at five: level
  // 7 lights as many as level 4.
  for (const auto& [theLevel, theLit] : {std::pair{0u, 1u}, std::pair{2u, 3u}, std::pair{4u, 5u}, std::pair{7u, 5u}}) {
    thePing.SetLevel(theLevel);
    EXPECT_EQ(LitColumns(thePing), theLit) << "level " << theLevel;
  }
  // Five columns of 10 pixels' room, each 8 wide, over the full height.
  EXPECT_EQ(thePing.GetColumnRectangle(0), (UIRectangle{100, 10, 8, 12}));
  // Column 4 starts at 100 + 4 * 10 = 140.
  EXPECT_EQ(thePing.GetColumnRectangle(4), (UIRectangle{140, 10, 8, 12}));
}

class KDUICMainScreenOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIControlRecord theRecord;
    // The output is given only the form, and before the label exists, so it has to find its label
    // there by this ID.
    theRecord.mID = KDUICMainScreenOutput::kOutputLabel;
    mLabel = new UITextLabel(mForm.get(), theRecord, {0, 0, 400, 60});
    mForm->AddControl(mLabel);
    mOutput.ResetPages();
  }
  // mForm is declared before mOutput because mOutput is built from its pointer. Members are
  // destroyed in reverse order, so the form also outlives the output.
  std::unique_ptr<UIForm> mForm = std::make_unique<UIForm>(nullptr, UIFormRecord{});
  UITextLabel* mLabel = nullptr;
  KDUICMainScreenOutput mOutput{mForm.get()};
};

TEST_F(KDUICMainScreenOutputTest, NextPageTwiceHidesAgain) {
  mOutput.NextPage();
  // Changing the page does not by itself update the label, so each test calls Refresh before it
  // looks at the text or at whether the label shows.
  mOutput.Refresh(false);
  EXPECT_TRUE(mOutput.GetShown());
  EXPECT_TRUE(mLabel->IsShown());
  // With no values set, both items read "none".
  EXPECT_EQ(mOutput.GetShownText(), "ScenarioEditorTriggerTests: none\nMostExpensiveScenarioTriggers:\n none\n");
  mOutput.NextPage();
  mOutput.Refresh(false);
  // Page 0 is the hidden state and page 1 the only one with text, so a step from the last page
  // wraps to 0, and PreviousPage from 0 wraps to 1.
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
    // There are two items, 0 and 1, so index 2 is out of range and must change nothing.
    mOutput.SetItemValue("ignored", 2);
  });
  // Joining first makes sure the value has been set before Refresh reads it.
  theSimulation.join();
  mOutput.Refresh(false);
  EXPECT_EQ(mOutput.GetShownText(),
            "ScenarioEditorTriggerTests: trigger /r255/g0/b0# fired\nMostExpensiveScenarioTriggers:\n none\n");
  // The output keeps the raw text, but the label gets each slash doubled, so "/r255" is shown as
  // written and not taken as a colour tag.
  EXPECT_EQ(mLabel->GetText(), "ScenarioEditorTriggerTests: trigger //r255//g0//b0# fired\nMostExpensiveScenarioTriggers:\n none\n");
}

class KDUIRandomMapButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name holds colour markup on purpose: a button that took it unescaped would lose those
    // characters from the shown name.
    mStrings.SetString(KDRandomMap::kkdrmRandomNameID, UWideString("Any /r255/g0/b0#land"));
    mSaved = gResource;
    // The test's strings replace the global resource before the types are built, so the name set
    // above is the one they can find.
    gResource = &mStrings;
    KDRandomMap::ClearTypes();
    KDRandomMap::AppendBuiltInTypes();
    UIControlRecord theRecord;
    theRecord.mType = KDUIRandomMapButton::kControlType;
    mButton = std::make_unique<KDUIRandomMapButton>(nullptr, theRecord, UIRectangle{10, 10, 120, 40});
  }
  void TearDown() override {
    KDRandomMap::ClearTypes();
    // mStrings dies with the fixture, so the global must point back to the old resource by then.
    gResource = mSaved;
  }
  // Gives the preview's place in the drawing order, not just whether it is there, because items
  // later in the list are drawn over earlier ones.
  size_t PreviewAt() const {
    UIDrawList theItems;
    mButton->CopyData(theItems);
    for (size_t i = 0; i < theItems.size(); ++i) {
      if (theItems[i].mKind == UIDrawItem::kPicture && theItems[i].mPicture == "textures\\preview") return i;
    }
    return kNoPreview;
  }
  // All bits set, a value no index into the draw list can reach.
  static constexpr size_t kNoPreview = ~size_t{0};
  UResourceFile mStrings;
  UResourceFile* mSaved = nullptr;
  std::unique_ptr<KDUIRandomMapButton> mButton;
};

TEST_F(KDUIRandomMapButtonTest, TakesTheTypesNameLiterallyAndRefusesAnIndexOutside) {
  ASSERT_GE(KDRandomMap::GetNumberOfTypes(), 1u);
  mButton->SetRandomMap(0);
  EXPECT_EQ(mButton->GetRandomMap(), 0);
  // Stripping the markup must give back exactly the type's display name, which holds only if the
  // button escaped it.
  EXPECT_EQ(UIMarkup::StripMarkup(mButton->GetText()), KDRandomMap::GetTypeDisplayName(0).ToUTF8());
  // The two values just outside the range, one below it and one past the end. Map 0 is chosen at
  // this point, so the first pass also shows that a refused index clears the earlier choice and
  // its text instead of keeping them.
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
  // The pressed face is drawn without the preview; the release brings it back to the same place.
  mButton->MouseDown({20, 20}, 0);
  EXPECT_EQ(PreviewAt(), kNoPreview) << "pressed";
  mButton->MouseUp({20, 20}, 0, true);
  EXPECT_EQ(PreviewAt(), 1u);
}

TEST_F(KDUIRandomMapButtonTest, DoubleClickFiresItsTriggerSetsTheFlagAndPresses) {
  auto* theEvent = new KDRandomMapClickEvent();
  mButton->SetTriggerEvent(KDUIRandomMapButton::kDoubleClickTrigger, theEvent);
  // Button 1 is turned down before anything happens: no event, no flag.
  EXPECT_FALSE(mButton->DoubleClick({20, 20}, 1));
  EXPECT_EQ(theEvent->mCount, 0u);
  EXPECT_FALSE(mButton->GetFlag());
  EXPECT_TRUE(mButton->DoubleClick({20, 20}, 0));
  EXPECT_EQ(theEvent->mCount, 1u);
  // The event receives the address of the button that fired it.
  EXPECT_EQ(theEvent->mArgument, reinterpret_cast<uintptr_t>(mButton.get()));
  EXPECT_TRUE(mButton->GetFlag());
  EXPECT_TRUE(mButton->GetPressed());
  // Gives up the reference held since new, so it has to come after the last read of theEvent.
  theEvent->Dereference();
}

class KDUICAnimationControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIControlRecord theRecord;
    theRecord.mType = KDUICAnimationControl::kControlType;
    mButton = std::make_unique<KDUICAnimationControl>(nullptr, theRecord, UIRectangle{100, 100, 60, 40});
    // The order of this list fixes the order of mEvents, and Fired relies on it: press, click,
    // end.
    for (const uint32_t theTrigger : {KDUICAnimationControl::kPressTrigger, KDUICAnimationControl::kClickTrigger,
                                      KDUICAnimationControl::kEndTrigger}) {
      auto* theEvent = new KDRandomMapClickEvent();
      mButton->SetTriggerEvent(theTrigger, theEvent);
      mEvents.push_back(theEvent);
    }
  }
  // Gives back the references from new. It runs before the members are destroyed, so mButton is
  // still alive here.
  void TearDown() override {
    for (KDRandomMapClickEvent* theEvent : mEvents) theEvent->Dereference();
  }
  /// Presses, press releases and animation ends fired so far.
  std::vector<uint32_t> Fired() const { return {mEvents[0]->mCount, mEvents[1]->mCount, mEvents[2]->mCount}; }

  std::unique_ptr<KDUICAnimationControl> mButton;
  std::vector<KDRandomMapClickEvent*> mEvents;
};

TEST_F(KDUICAnimationControlTest, PressAndReleaseFireTheirTriggersOnlyOverTheButton) {
  EXPECT_EQ(mButton->GetAnimationIndex(), KDUICAnimationControl::kRestAnimation);
  // The rectangle is 60 by 40, and 20 fits half its shorter side.
  EXPECT_FLOAT_EQ(mButton->GetSize(), 20.0f);
  // Centred on the 800 x 600 screen: x right of the middle, z above it.
  EXPECT_FLOAT_EQ(mButton->GetPosition().x, 130.0f - 400.0f);
  // The button's centre is (130, 120). Screen y grows downward and z upward, so z is 300 - 120 =
  // 180, with the terms the other way round from x.
  EXPECT_FLOAT_EQ(mButton->GetPosition().z, 300.0f - 120.0f);
  struct Case {
    const char* mName;
    bool mInside;
    std::vector<uint32_t> mFired;
  };
  // The events' counts are never reset, so the expected counts add up from case to case: {1, 1, 0}
  // after the first and {2, 1, 0} after the second.
  std::vector<uint32_t> theExpected{0, 0, 0};
  for (const Case& theCase : {Case{"over it", true, {1, 1, 0}}, Case{"away", false, {1, 0, 0}}}) {
    EXPECT_TRUE(mButton->MouseDown({110, 110}, 0)) << theCase.mName;
    EXPECT_EQ(mButton->GetAnimationIndex(), KDUICAnimationControl::kPressedAnimation) << theCase.mName;
    // x = 400 lies well past the right edge at 160. The release is still taken and the rest
    // animation returns, but the click trigger does not fire.
    EXPECT_TRUE(mButton->MouseUp({theCase.mInside ? 110.0f : 400.0f, 110}, 0, theCase.mInside)) << theCase.mName;
    EXPECT_EQ(mButton->GetAnimationIndex(), KDUICAnimationControl::kRestAnimation) << theCase.mName;
    for (size_t i = 0; i < 3; ++i) theExpected[i] += theCase.mFired[i];
    EXPECT_EQ(Fired(), theExpected) << theCase.mName;
  }
  EXPECT_FALSE(mButton->MouseDown({110, 110}, 1)) << "the right button";
  EXPECT_EQ(Fired(), theExpected);
}

TEST_F(KDUICAnimationControlTest, HeldItFollowsThePointerAndReportsTheAnimationsEnd) {
  KDAnimation::Source theSource;
  theSource.mAnimations.resize(14);
  // Each entry gets the same short timing, so it doesn't matter which of them the button plays.
  // Frames 0 to 2 at 100 ms each, without looping, reach an end that can be reported.
  for (KDAnimation::Timing& theTiming : theSource.mAnimations) {
    theTiming.mLastFrame = 2;
    theTiming.mFrameTime = 100;
    theTiming.mLooping = false;
  }
  mButton->GetAnimation().SetSource(theSource);
  mButton->MouseDown({110, 110}, 0);
  mButton->Tick(1000, {110, 110});
  // The button is still held: only the pointer has left, and the animation follows it without a
  // release.
  mButton->Tick(1050, {400, 110});
  EXPECT_EQ(mButton->GetAnimationIndex(), KDUICAnimationControl::kRestAnimation) << "dragged off";
  mButton->Tick(1100, {120, 120});
  EXPECT_EQ(mButton->GetAnimationIndex(), KDUICAnimationControl::kPressedAnimation) << "back over it";
  EXPECT_EQ(Fired()[2], 0u);
  // Nine ticks cover far more than the three frames of 100 ms, so the end is passed many ticks
  // before the last one. It must be reported once and not again on each later tick.
  for (uint32_t theNow = 1200; theNow <= 2000; theNow += 100) mButton->Tick(theNow, {120, 120});
  EXPECT_EQ(Fired()[2], 1u) << "the pressed animation ended once";
  mButton->MouseUp({120, 120}, 0, true);
  // The release started the rest animation, and one tick later it is still short of its own end.
  mButton->Tick(2100, {120, 120});
  EXPECT_EQ(Fired()[2], 1u) << "a new animation has not ended yet";
}
