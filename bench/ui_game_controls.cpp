// The game form's heads-up controls: one frame's copy of a full chat column
// and a post-game graph of a long series, and expanding a long help text
// with every pre-parse tag through the technology parser.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUIChatColumn.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/ui/KDUITOPTechGETextParser.h"

namespace {
// Measures three independent pieces of interface work, with no state shared between them. The chat
// benchmark puts eight line controls on a form, lets a column fill them with eight messages, then
// times only the form's copy into a new draw list, so the list's own growth is part of the cost.
// The other two prepare their input once and repeat the whole conversion each round.
void BM_ChatColumnFrame(benchmark::State& ioState) {
  UIForm theForm(nullptr, UIFormRecord{});
  std::vector<KDUICChatLine*> theLines;
  for (uint32_t i = 0; i < 8; ++i) {
    UIControlRecord theRecord;
    theRecord.mID = 460 + i;
    theRecord.mPixelHeight = 11;
    auto* theLine = new KDUICChatLine(&theForm, theRecord, {170.0f, 420.0f + 14.0f * static_cast<float>(i), 460.0f, 14.0f});
    theForm.AddControl(theLine);
    theLines.push_back(theLine);
  }
  KDUIChatColumn theColumn;
  theColumn.SetLines(theLines);
  for (uint32_t i = 0; i < 8; ++i) {
    theColumn.AddMessage({0.2f, 0.8f, 1.0f, 1.0f}, "Rinna", "/r255/g255/b0#[all] ",
                         "A message long enough to fill the line and run on to the next one " + std::to_string(i), 600000, false);
  }
  for (auto _ : ioState) {
    UIDrawList theItems;
    theForm.CopyData(theItems);
    benchmark::DoNotOptimize(theItems.data());
  }
}
BENCHMARK(BM_ChatColumnFrame);

void BM_GraphSeriesOfAnHour(benchmark::State& ioState) {
  std::vector<KDUIPGSLineGraph::Pair> thePairs;
  // Values step by 7 and wrap at 500, so 71 gives 497 and 72 gives 4: the line keeps rising and
  // dropping. The second member grows by 1000 a point, up to 3,599,000.
  for (int32_t i = 0; i < 3600; ++i) thePairs.emplace_back(i * 7 % 500, i * 1000);
  for (auto _ : ioState) benchmark::DoNotOptimize(KDUIPGSLineGraph::MakeSeries(thePairs).GetPoints().size());
}
BENCHMARK(BM_GraphSeriesOfAnHour);

void BM_LongestHelpText(benchmark::State& ioState) {
  std::string theText;
  for (int i = 0; i < 8; ++i) {
    theText += "The /unit (/type) costs /res/pop. /funit{She}/munit{He} needs /prereq{nothing more}. "
               "/r255/g200/b0#Hot key: /hotkey/fd //note /action\n";
  }
  KDUITOPTechGETextParser theParser(nullptr);
  // The custom name carries a /unit tag of its own.
  theParser.mCustomName = "/feSpear of /unit";
  // One parser serves all rounds, so its construction is not timed.
  for (auto _ : ioState) benchmark::DoNotOptimize(theParser.Parse(theText).size());
}
BENCHMARK(BM_LongestHelpText);
}  // namespace
