// Graph controls: axes, labels and series.
#include "engine/ui/UILineGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
/// Room for the y labels at the left and the x labels below, pixels.
constexpr float kGraphLeftMargin = 48.0f;
constexpr float kGraphBottomMargin = 18.0f;
/// Labels on each axis.
constexpr int kGraphLabels = 5;

UIColour GraphColour(uint32_t inColour) {
  return {static_cast<float>(inColour >> 16 & 0xFF) / 255.0f, static_cast<float>(inColour >> 8 & 0xFF) / 255.0f,
          static_cast<float>(inColour & 0xFF) / 255.0f, 1.0f};
}
}  // namespace

// "%g" keeps six significant digits, so 0.25 stays "0.25" and 1234567 becomes "1.23457e+06".
void UIGraph::FormatYValue(float inValue, std::string& outText) const {
  char theText[32];
  std::snprintf(theText, sizeof theText, "%g", static_cast<double>(inValue));
  outText = theText;
}

// Calls the virtual FormatYValue, so a graph that overrides only that one changes its x labels as
// well.
void UIGraph::FormatXValue(float inValue, std::string& outText) const { FormatYValue(inValue, outText); }

UIRectangle UIGraph::PlotArea() const {
  // A graph with texts keeps a line above the plot for its title and the y
  // axis's text, and a second line below for the x axis's text.
  const float theTextLine = mShown.HasTexts() ? static_cast<float>(mPixelHeight) + 4.0f : 0.0f;
  // A control of 300 by 200 without texts leaves 252 by 182 for the plot; with texts at a pixel
  // height of 12 the height falls to 150. The lower bound of 1 keeps a tiny control from giving a
  // zero or negative size.
  return {mRectangle.mLeft + kGraphLeftMargin, mRectangle.mTop + theTextLine,
          std::max(1.0f, mRectangle.mWidth - kGraphLeftMargin),
          std::max(1.0f, mRectangle.mHeight - kGraphBottomMargin - 2.0f * theTextLine)};
}

void UIGraph::AppendTexts(UIDrawList& outItems, const UIRectangle& inPlot) const {
  if (!mShown.HasTexts()) return;
  const auto theLine = static_cast<float>(mPixelHeight) + 2.0f;
  // The y text ends a quarter of the way into the plot, exactly where the title begins, so the two
  // boxes share the line without overlapping.
  AppendText(outItems, mShown.GetYAxisText(), {mRectangle.mLeft, mRectangle.mTop, kGraphLeftMargin + inPlot.mWidth / 4.0f, theLine});
  AppendText(outItems, mShown.GetTitle(),
             {inPlot.mLeft + inPlot.mWidth / 4.0f, mRectangle.mTop, inPlot.mWidth * 0.75f, theLine});
  AppendText(outItems, mShown.GetXAxisText(),
             {inPlot.mLeft, inPlot.mTop + inPlot.mHeight + kGraphBottomMargin, inPlot.mWidth, theLine});
}

void UIGraph::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  float theMinX = 0, theMaxX = 0, theMinY = 0, theMaxY = 0;
  mShown.GetRange(theMinX, theMaxX, theMinY, theMaxY);
  const UIRectangle thePlot = PlotArea();
  for (int i = 0; i < kGraphLabels; ++i) {
    // Runs 0, 0.25, 0.5, 0.75, 1, so the first and last labels show the ends of the range.
    const float theShare = static_cast<float>(i) / static_cast<float>(kGraphLabels - 1);
    std::string theText;
    FormatYValue(theMinY + (theMaxY - theMinY) * theShare, theText);
    // Screen y grows downward, so the share is turned round to put the lowest value at the bottom;
    // half the text height centres the label on its value.
    const float theY = thePlot.mTop + thePlot.mHeight * (1.0f - theShare) - static_cast<float>(mPixelHeight) / 2.0f;
    AppendText(outItems, theText, {mRectangle.mLeft, theY, kGraphLeftMargin - 4.0f, static_cast<float>(mPixelHeight)});
    FormatXValue(theMinX + (theMaxX - theMinX) * theShare, theText);
    AppendText(outItems, theText, {thePlot.mLeft + thePlot.mWidth * theShare, thePlot.mTop + thePlot.mHeight + 2.0f,
                                   thePlot.mWidth / kGraphLabels, static_cast<float>(mPixelHeight)});
  }
  AppendTexts(outItems, thePlot);
  for (const UGraph::Entry& theEntry : mShown.GetEntries()) {
    if (theEntry.mEnabled) DrawSeries(outItems, theEntry);
  }
}

// Draws nothing, so a plain UIGraph shows its back, labels and texts only.
void UIGraph::DrawSeries(UIDrawList&, const UGraph::Entry&) const {}

void UILineGraph::DrawSeries(UIDrawList& outItems, const UGraph::Entry& inEntry) const {
  float theMinX = 0, theMaxX = 0, theMinY = 0, theMaxY = 0;
  mShown.GetRange(theMinX, theMaxX, theMinY, theMaxY);
  const UIRectangle thePlot = PlotArea();
  // A range without extent would divide by zero; with a span of 1 its points land on the left or
  // bottom edge.
  const float theSpanX = theMaxX > theMinX ? theMaxX - theMinX : 1.0f;
  const float theSpanY = theMaxY > theMinY ? theMaxY - theMinY : 1.0f;
  UIDrawItem theItem;
  theItem.mKind = UIDrawItem::kRectangle;
  theItem.mColour = GraphColour(inEntry.mColour);
  float thePreviousX = 0.0f, thePreviousY = 0.0f;
  bool theFirst = true;
  for (const UGraphSeries::Point& thePoint : inEntry.mSeries.GetPoints()) {
    // The 2 pixels held back leave room for the thickness of the line at the far edge.
    const float theX = thePlot.mLeft + (thePoint.mX - theMinX) / theSpanX * (thePlot.mWidth - 2.0f);
    const float theY = thePlot.mTop + (1.0f - (thePoint.mY - theMinY) / theSpanY) * (thePlot.mHeight - 2.0f);
    if (!theFirst) {
      // A step: along at the old height, then up or down at the new x.
      theItem.mRectangle = {thePreviousX, thePreviousY, std::max(1.0f, theX - thePreviousX), 2.0f};
      outItems.push_back(theItem);
      // A rectangle grows downward, so it starts at the higher of the two ends.
      theItem.mRectangle = {theX, std::min(theY, thePreviousY), 2.0f, std::max(2.0f, std::fabs(theY - thePreviousY))};
      outItems.push_back(theItem);
    }
    // The first point only sets the starting place, so a series of one point adds no items.
    thePreviousX = theX;
    thePreviousY = theY;
    theFirst = false;
  }
}
