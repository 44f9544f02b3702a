// The Triggers tab on a large script: 2,000 triggers and 2,000 conditions.
// RefreshList refills the component list from the manager's names; an
// automatic condition name rebuilt from its settings refills the list too.
// Time per call.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSBaseObject.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Times two calls on a real editor form backed by a filled scenario manager. Each benchmark builds
// its own TriggerScreenWorld, jumps to entry 1000 in the middle of the list, and then repeats a
// single call, so building the world stays out of the time. The world works through globals: the
// start-up folder and the manager's slot in gWorld are set before the form is made and put back
// after it is gone.
constexpr int32_t kEntries = 2000;

struct TriggerScreenWorld {
  TriggerScreenWorld() {
    // The form makes the editor's media folders below the start-up folder.
    mFolder = std::filesystem::temp_directory_path() / "orvane_bench_trigger_screen";
    std::filesystem::create_directories(mFolder);
    mOldStartup = gStartupDirectory;
    gStartupDirectory = mFolder.string() + "/";
    auto* theManager = new KDScenarioManager();
    for (int32_t i = 0; i < kEntries; ++i) {
      // The current size is passed instead of i, so the position is still the end of the list if
      // the manager starts with entries of its own.
      theManager->NewTrigger(static_cast<int32_t>(theManager->mTriggers.size()))->mName = "Trigger " + std::to_string(i);
      KDSMCondition* theCondition = theManager->NewCondition(static_cast<int32_t>(theManager->mConditions.size()));
      theCondition->mType = kkdsmcPlayerDefeated;
      // The values run from 7 to 14 and repeat every eight conditions: i = 9 gives 8.
      theCondition->mPlayers = 7 + i % 8;
    }
    // The slot takes ownership of the manager, which is why nothing here deletes it; the
    // destructor empties the slot.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theManager);
    mForm = std::make_unique<KDUIFScenarioEditor>(nullptr);
    mScreen = dynamic_cast<KDSETriggerScreen*>(mForm->GetTabGroup(kSETabTriggers));
  }
  ~TriggerScreenWorld() {
    // The form goes first, while the manager and the start-up folder it was made with are still in
    // place. mScreen points into the form and is dead from here on.
    mForm.reset();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
  }
  std::filesystem::path mFolder;
  std::string mOldStartup;
  std::unique_ptr<KDUIFScenarioEditor> mForm;
  KDSETriggerScreen* mScreen = nullptr;
};

void BM_RefreshTriggerList(benchmark::State& ioState) {
  TriggerScreenWorld theWorld;
  theWorld.mScreen->JumpToComponent(kSETSTriggers, kEntries / 2);
  for (auto _ : ioState) {
    theWorld.mScreen->RefreshList();
    benchmark::DoNotOptimize(theWorld.mScreen->GetComponentList()->GetLineCount());
  }
}
BENCHMARK(BM_RefreshTriggerList)->Unit(benchmark::kMicrosecond);

void BM_ComposeConditionName(benchmark::State& ioState) {
  TriggerScreenWorld theWorld;
  theWorld.mScreen->JumpToComponent(kSETSConditions, kEntries / 2);
  // Fetched after the jump, which chooses the component being edited, and then reused for all
  // passes.
  KDSETSBaseObject* theEditor = theWorld.mScreen->GetCurrentEditor();
  for (auto _ : ioState) {
    theEditor->ComposeName();
    benchmark::DoNotOptimize(theWorld.mScreen->GetSelectedLine());
  }
}
BENCHMARK(BM_ComposeConditionName)->Unit(benchmark::kMicrosecond);

}  // namespace
