// The Players tab's per-frame highlight of a technology list holding every
// technology of the sample tree, all lines visible, with the node most
// others depend on selected: each frame asks every other line's node
// whether it depends on the selected one (a recursive walk of its
// prerequisites). Time per frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/editor/KDSEUITechListBox.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTableText.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/world/KDWorld.h"

namespace {

std::string ReadTechSample() {
  std::ifstream theStream(std::string(ORVANE_SOURCE_DIR) + "/data/db/dbtechtree.txt");
  std::ostringstream theText;
  theText << theStream.rdbuf();
  return theText.str();
}

/// The sample tree, one player's copy and an allowed list of every node.
struct HighlightWorld {
  HighlightWorld() {
    FSMemoryFile theTree;
    std::string theError;
    KDCompileTechTableText(ReadTechSample(), theTree, theError);
    theTree.SetPosition(0);
    gTechTree.LoadFromDatabase(theTree);
    mPlayer = std::make_unique<KDPlayer>(UWideString("designer"), 1);
    std::vector<int32_t> theIDs;
    gTechTree.CollectTechIDs(theIDs);
    const float theHeight = static_cast<float>(theIDs.size() + 1) * 18.0f;
    mList = std::make_unique<KDSEUITechListBox>(nullptr, kSEAllowedTechList, UIRectangle{0, 0, 250, theHeight});
    for (int32_t theID : theIDs) mList->AddTech(theID);
    mList->Rebuild(true);
    // The node most others depend on: the most lines to mark.
    size_t theMost = 0;
    int32_t theBest = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(mList->GetLineCount()); ++i) {
      mList->SelectLine(i);
      mList->UpdateHighlight(mPlayer->mTechTree.get());
      if (mList->GetHighlightRows().size() > theMost) {
        theMost = mList->GetHighlightRows().size();
        theBest = i;
      }
    }
    mList->SelectLine(theBest);
  }
  ~HighlightWorld() {
    mList.reset();
    mPlayer.reset();
    gTechTree.ReleaseTemplateNodes();
  }
  std::unique_ptr<KDPlayer> mPlayer;
  std::unique_ptr<KDSEUITechListBox> mList;
};

void BM_TechListHighlight(benchmark::State& ioState) {
  HighlightWorld theWorld;
  for (auto _ : ioState) {
    theWorld.mList->UpdateHighlight(theWorld.mPlayer->mTechTree.get());
    benchmark::DoNotOptimize(theWorld.mList->GetHighlightRows().data());
  }
  ioState.counters["lines"] = static_cast<double>(theWorld.mList->GetLineCount());
  ioState.counters["highlighted"] = static_cast<double>(theWorld.mList->GetHighlightRows().size());
}
BENCHMARK(BM_TechListHighlight);

}  // namespace
