// Opening the post-game summary after a long game: eight players with two
// hours of history in each of the thirty statistics (a sample a second),
// from which the summary's model builds its nine summary graphs, the line
// graph's thirty statistic graphs and its player records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDPGSFormManager.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/world/KDGameSummary.h"

namespace {
constexpr uint32_t kPlayers = 8;
constexpr int32_t kSeconds = 2 * 60 * 60;

/// Nature and eight players, each statistic rising and falling with time.
KDGameSummary MakeSummary() {
  KDGameSummary theSummary;
  theSummary.mEndTime = static_cast<uint32_t>(kSeconds) * 1000u;
  theSummary.mMapValue = 5000;
  for (uint32_t p = 0; p <= kPlayers; ++p) {
    KDPlayerStatisticsEntry theEntry;
    theEntry.mPlayerName = UWideString("Player " + std::to_string(p));
    theEntry.mPlayerID = static_cast<uint8_t>(p);
    theEntry.mIsHuman = p == 1 ? 1 : 0;
    theEntry.mTeam = static_cast<int32_t>(p);
    for (uint32_t s = 1; s < KDPlayerStatistics::kCount; ++s) {
      KDPlayerStatistic& theStatistic = theEntry.mStats[s];
      theStatistic.mSamples.clear();
      for (int32_t t = 0; t < kSeconds; ++t) {
        const auto theValue = static_cast<uint32_t>((t / 7 + static_cast<int32_t>(p * s)) % 900);
        theStatistic.mSamples.emplace_back(theValue, t * 1000);
        theStatistic.mMaximum = std::max(theStatistic.mMaximum, theValue);
      }
    }
    theSummary.mEntries.push_back(std::move(theEntry));
  }
  return theSummary;
}

void BM_PostGameSummaryOpen(benchmark::State& ioState) {
  const KDGameSummary theSummary = MakeSummary();
  UIControlRecord theRecord;
  theRecord.mID = 33;
  theRecord.mType = KDUIPGSLineGraph::kControlType;
  for (auto _ : ioState) {
    KDUIPGSLineGraph theGraph(nullptr, theRecord, UIRectangle{20, 100, 760, 400});
    KDPGSFormManager theManager;
    theManager.BuildGraphs(theSummary, &theGraph);
    theManager.BuildRecords(theSummary);
    benchmark::DoNotOptimize(theManager.mGraphs.data());
  }
}
BENCHMARK(BM_PostGameSummaryOpen)->Unit(benchmark::kMillisecond);
}  // namespace
