// Graph controls: UIGraph shows one UGraph with labelled axes; UILineGraph
// draws its series as lines of points. Labels come from the two Format
// operations, which a game's graph gives its own units.
// Interface thread, except CopyData (graphics thread, manager lock held).
#pragma once

#include <string>

#include "engine/u/UGraph.h"
#include "engine/ui/UIControl.h"

class UIGraph : public UIControl {
 public:
  using UIControl::UIControl;
  void SetFont(const std::string& inFace, uint32_t inPixelHeight) { UIControl::SetFont(inFace, inPixelHeight); }
  void SetFontColor(const UIColour& inColour) { SetColours(inColour, mBackColour); }
  /// The graph shown.
  void SetShownGraph(const UGraph& inGraph) {
    mShown = inGraph;
    Invalidate();
  }
  const UGraph& GetShownGraph() const { return mShown; }
  virtual void FormatYValue(float inValue, std::string& outText) const;
  virtual void FormatXValue(float inValue, std::string& outText) const;
  void CopyData(UIDrawList& outItems) const override;

 protected:
  /// The plot area: the control less the label margins.
  UIRectangle PlotArea() const;
  virtual void DrawSeries(UIDrawList& outItems, const UGraph::Entry& inEntry) const;
  /// The shown graph's title and axis texts around inPlot.
  void AppendTexts(UIDrawList& outItems, const UIRectangle& inPlot) const;

  UGraph mShown;
};

class UILineGraph : public UIGraph {
 public:
  using UIGraph::UIGraph;

 protected:
  /// Each point a small square, joined by steps between neighbours.
  void DrawSeries(UIDrawList& outItems, const UGraph::Entry& inEntry) const override;
};
