// Graph controls: the graph's title and axis texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/ui/UILineGraph.h"

namespace {

// Draws one graph twice, first bare and then with a title and axis texts, and compares the two
// draw lists to see how the plot makes room. FindText picks a text item by its exact words and
// returns a pointer into the list, or null when there is none, so the list must outlive the
// pointer.
const UIDrawItem* FindText(const UIDrawList& inItems, const std::string& inText) {
  const auto theItem = std::find_if(inItems.begin(), inItems.end(), [&](const UIDrawItem& inItem) {
    return inItem.mKind == UIDrawItem::kText && inItem.mText == inText;
  });
  return theItem != inItems.end() ? &*theItem : nullptr;
}

TEST(UILineGraph, TheTitleAndTheYTextHeadTheGraphAndTheXTextLiesUnderItsLabels) {
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 12;
  UILineGraph theGraph(nullptr, theRecord, UIRectangle{100.0f, 50.0f, 400.0f, 200.0f});
  UGraphSeries theSeries;
  theSeries.AddPoint(0.0f, 0.0f);
  theSeries.AddPoint(60000.0f, 90.0f);
  theSeries.RecomputeMinMaxValues();
  UGraph theShown;
  theShown.AddSeries(theSeries, 0xFF0000, 0, 0);
  theGraph.SetShownGraph(theShown);
  UIDrawList theBare;
  theGraph.CopyData(theBare);

  theShown.SetTexts("Army over time", "Game time", "Army");
  // The graph is handed over again once it has its texts, and the second list is drawn from that.
  theGraph.SetShownGraph(theShown);
  UIDrawList theItems;
  theGraph.CopyData(theItems);
  const UIDrawItem* const theTitle = FindText(theItems, "Army over time");
  const UIDrawItem* const theX = FindText(theItems, "Game time");
  const UIDrawItem* const theY = FindText(theItems, "Army");
  ASSERT_NE(theTitle, nullptr);
  ASSERT_NE(theX, nullptr);
  ASSERT_NE(theY, nullptr);
  EXPECT_FLOAT_EQ(theTitle->mRectangle.mTop, 50.0f);
  EXPECT_FLOAT_EQ(theY->mRectangle.mTop, 50.0f);
  EXPECT_LT(theY->mRectangle.mLeft, theTitle->mRectangle.mLeft);
  // The control ends at 50 + 200 = 250, with half a pixel of tolerance.
  EXPECT_LE(theX->mRectangle.mTop + theX->mRectangle.mHeight, 250.0f + 0.5f) << "inside the control";
  // Every label and line of the plot moves inside the room the texts leave.
  float theBareTop = 1e9f, theTop = 1e9f, theLowestBare = 0.0f, theLowest = 0.0f;
  for (const UIDrawItem& theItem : theBare) {
    // The back is told apart by its height, which is the control's full 200 pixels. If it were
    // counted, both passes would give the same top and bottom and the comparison would show
    // nothing.
    if (theItem.mKind != UIDrawItem::kRectangle || theItem.mRectangle.mHeight == 200.0f) continue;  // not the back
    theBareTop = std::min(theBareTop, theItem.mRectangle.mTop);
    theLowestBare = std::max(theLowestBare, theItem.mRectangle.mTop + theItem.mRectangle.mHeight);
  }
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind != UIDrawItem::kRectangle || theItem.mRectangle.mHeight == 200.0f) continue;
    theTop = std::min(theTop, theItem.mRectangle.mTop);
    theLowest = std::max(theLowest, theItem.mRectangle.mTop + theItem.mRectangle.mHeight);
  }
  // Heights grow downwards: the plot's top must move down below the 12-pixel title, and its lowest
  // edge must move up to leave room for the text under the labels.
  EXPECT_GT(theTop, theBareTop);
  EXPECT_GE(theTop, theTitle->mRectangle.mTop + 12.0f);
  EXPECT_LT(theLowest, theLowestBare);
  // A graph without texts draws none.
  EXPECT_EQ(FindText(theBare, "Army"), nullptr);
}

}  // namespace
