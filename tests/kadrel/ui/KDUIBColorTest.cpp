// The player-colour button steps through the sixteen colours both ways.
#include <gtest/gtest.h>

#include "kadrel/database/KDColor.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/ui/KDUIBColor.h"

// Presses and releases the button at a point inside it, then reads back the index and the
// background colour. Button 0 steps up and button 1 steps down within 0 to 15, so 15 goes on to 0
// and 0 goes back to 15. The background must match the entry KDColorTable gives for the new index.
TEST(KDUIBColor, ClicksStepAndWrapAtBothEnds) {
  const struct {
    int32_t mStart;
    uint32_t mButton;
    int32_t mShown;
  } theCases[] = {{15, 0, 0}, {0, 1, 15}, {3, 0, 4}, {3, 1, 2}};
  for (const auto& theCase : theCases) {
    KDUIBColor theButton(theCase.mStart, 7, UIPoint{10.0f, 20.0f}, nullptr);
    const UIPoint theInside{12.0f, 22.0f};
    EXPECT_TRUE(theButton.MouseDown(theInside, theCase.mButton));
    EXPECT_TRUE(theButton.GetPressed()) << "the right button presses like the left";
    EXPECT_TRUE(theButton.MouseUp(theInside, theCase.mButton, true));
    EXPECT_FALSE(theButton.GetPressed());
    EXPECT_EQ(theButton.GetColorIndex(), theCase.mShown) << theCase.mStart << " button " << theCase.mButton;
    const KDColor theColor = KDColorTable::GetColor(theCase.mShown);
    EXPECT_FLOAT_EQ(theButton.GetBackColour().mRed, theColor.mRed);
    EXPECT_FLOAT_EQ(theButton.GetBackColour().mBlue, theColor.mBlue);
  }
}

TEST(KDUIBColor, IndexOutsideTheTableWrapsAndTheButtonIs24Square) {
  // Sixteen is one past the last index, so the constructor wraps it to 0, just as the setter wraps
  // -1 to 15.
  KDUIBColor theButton(16, 1, UIPoint{100.0f, 50.0f}, nullptr);
  EXPECT_EQ(theButton.GetColorIndex(), 0);
  theButton.SetColorIndex(-1);
  EXPECT_EQ(theButton.GetColorIndex(), 15);
  EXPECT_FLOAT_EQ(theButton.GetRectangle().mWidth, 24.0f);
  EXPECT_FLOAT_EQ(theButton.GetRectangle().mHeight, 24.0f);
  EXPECT_FLOAT_EQ(theButton.GetRectangle().mLeft, 100.0f);
}
