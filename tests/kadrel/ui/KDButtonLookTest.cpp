// The enabled and disabled look of front-end buttons.
#include <gtest/gtest.h>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDButtonLook.h"

namespace {

// Gives a button each look in turn and reads back its colours: the text's red, green and blue
// become the shade while its alpha of 0.75 stays, and the back colour is left alone.
TEST(KDButtonLook, EnabledButtonsReadWhiteAndDisabledOnesGreyAndBothAreDrawnAgain) {
  struct Case {
    bool mEnabled;
    float mShade;
  };
  for (const Case& c : {Case{true, 1.0f}, Case{false, 0.4f}}) {
    UIControlRecord theRecord;
    theRecord.mColour = UIColour{0.2f, 0.3f, 0.9f, 0.75f};
    theRecord.mBackColour = UIColour{0.1f, 0.1f, 0.1f, 1.0f};
    UIButton theButton(nullptr, theRecord, UIRectangle{0.0f, 0.0f, 80.0f, 20.0f});
    theButton.SetEnabled(true);
    // Cleared after the setup, so that the dirty flag checked below can only come from the look
    // call.
    theButton.ClearDirty();
    SetButtonEnabledLook(&theButton, c.mEnabled);
    EXPECT_EQ(theButton.GetTextColour(), (UIColour{c.mShade, c.mShade, c.mShade, 0.75f})) << c.mEnabled;
    EXPECT_EQ(theButton.GetBackColour(), theRecord.mBackColour);
    EXPECT_TRUE(theButton.GetDirty());
    // The look says nothing about whether the button takes presses.
    EXPECT_TRUE(theButton.GetEnabled());
  }
  SetButtonEnabledLook(nullptr, true);
}

}  // namespace
