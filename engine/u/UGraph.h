// Data of a line graph: series of (x, y) points, each with its colour, and
// the graph that holds them. Plain values, copied freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One line of a graph: its points in x order and the range they cover.
class UGraphSeries {
 public:
  struct Point {
    float mX = 0.0f;
    float mY = 0.0f;
  };
  void AddPoint(float inX, float inY) { mPoints.push_back({inX, inY}); }
  const std::vector<Point>& GetPoints() const { return mPoints; }
  /// The range of the points (all 0 for no point).
  void RecomputeMinMaxValues();
  float GetMinX() const { return mMinX; }
  float GetMaxX() const { return mMaxX; }
  float GetMinY() const { return mMinY; }
  float GetMaxY() const { return mMaxY; }

 private:
  std::vector<Point> mPoints;
  float mMinX = 0.0f, mMaxX = 0.0f, mMinY = 0.0f, mMaxY = 0.0f;
};

/// A graph: its series, each with a colour (0xRRGGBB) and two values its
/// owner gives (line style and weight, say).
class UGraph {
 public:
  struct Entry {
    UGraphSeries mSeries;
    uint32_t mColour = 0xFFFFFF;
    int32_t mValue2 = 0;
    int32_t mValue3 = 0;
    bool mEnabled = true;  ///< a disabled series is kept but not drawn
  };
  void AddSeries(const UGraphSeries& inSeries, uint32_t inColour, int32_t inValue2, int32_t inValue3) {
    mEntries.push_back({inSeries, inColour, inValue2, inValue3});
  }
  const std::vector<Entry>& GetEntries() const { return mEntries; }
  void Clear() { mEntries.clear(); }
  /// Shows or hides series inIndex (ignored past the last).
  void SetIsSeriesEnabled(uint32_t inIndex, bool inEnabled);
  bool GetIsSeriesEnabled(uint32_t inIndex) const { return inIndex < mEntries.size() && mEntries[inIndex].mEnabled; }
  void SetSeriesColour(uint32_t inIndex, uint32_t inColour) {
    if (inIndex < mEntries.size()) mEntries[inIndex].mColour = inColour;
  }
  /// Adds inOther into this graph series by series: series i gets, point by
  /// point, the sum of both series' values at the times of the longer one;
  /// a series only one graph has is taken as it is.
  void CombineGraph(const UGraph& inOther);
  /// The highest y of series inIndex (0 for a missing or empty series).
  float GetSeriesHighestValue(uint32_t inIndex) const;
  /// The lowest and the highest of the series' highest values, the values a
  /// summary compares its players by (0 without series).
  float GetLowestValue() const;
  float GetHighestValue() const;
  /// The range of every series together (all 0 for none).
  void GetRange(float& outMinX, float& outMaxX, float& outMinY, float& outMaxY) const;
  /// The graph's three texts: its title, the x axis's and the y axis's
  /// (UTF-8, markup allowed; empty for none).
  void SetTexts(const std::string& inTitle, const std::string& inXAxis, const std::string& inYAxis) {
    mTitle = inTitle;
    mXAxisText = inXAxis;
    mYAxisText = inYAxis;
  }
  const std::string& GetTitle() const { return mTitle; }
  const std::string& GetXAxisText() const { return mXAxisText; }
  const std::string& GetYAxisText() const { return mYAxisText; }
  bool HasTexts() const { return !mTitle.empty() || !mXAxisText.empty() || !mYAxisText.empty(); }

 private:
  std::vector<Entry> mEntries;
  std::string mTitle;
  std::string mXAxisText;
  std::string mYAxisText;
};
