// The post-game summary's line graph (control type 1016): up to 31 prepared
// graphs, one per statistic, of which one is shown; game times label the x
// axis and whole numbers the y axis. Interface thread, except CopyData.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/UILineGraph.h"

class KDUIPGSLineGraph : public UILineGraph {
 public:
  static constexpr uint32_t kControlType = 1016;
  static constexpr uint32_t kGraphCount = 31;
  /// A series longer than this is averaged down to about this many points.
  static constexpr uint32_t kMaxPoints = 1000;
  /// (value, game time in ms).
  using Pair = std::pair<int32_t, int32_t>;

  using UILineGraph::UILineGraph;
  void FormatYValue(float inValue, std::string& outText) const override;
  void FormatXValue(float inValue, std::string& outText) const override;
  /// Adds the pairs as a series of graph inIndex (ignored past the last).
  void AddSeries(const std::vector<Pair>& inPairs, uint32_t inIndex, uint32_t inColour, int32_t inValue2,
                 int32_t inValue3);
  /// The series AddSeries makes of inPairs: every step-th pair, each after
  /// the first the average of the step pairs before it.
  static UGraphSeries MakeSeries(const std::vector<Pair>& inPairs);
  const UGraph* GetGraph(uint32_t inIndex) const { return inIndex < kGraphCount ? &mGraphs[inIndex] : nullptr; }
  void ShowGraph(uint32_t inIndex);
  void SetGraph(const UGraph& inGraph, uint32_t inIndex);
  /// The three texts of graph inIndex (ignored past the last): its title,
  /// the x axis's and the y axis's.
  void SetGraphTexts(uint32_t inIndex, const std::string& inTitle, const std::string& inXAxis,
                     const std::string& inYAxis);
  uint32_t GetShownIndex() const { return mShownIndex; }

 private:
  std::array<UGraph, kGraphCount> mGraphs;
  uint32_t mShownIndex = 0;
};
