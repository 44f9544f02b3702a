// The effect definition cache: reading the sample effect set (every tree
// read from its file and cached, then cleared), and cached lookups from
// four threads at once as the graphics, simulation, loading and interface
// threads make them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectLayout.h"
#include "rts/graphics/RTSEffectManager.h"

namespace fs = std::filesystem;

namespace {

/// The sample effects compiled into a data folder of their own, once.
struct SampleEffects {
  // Turns each source text into a binary .edf file below mRoot, then opens an FSPath on that
  // folder for the managers to read through.
  SampleEffects() {
    // The process id keeps two benchmark processes running at once out of each other's folder,
    // which the destructor deletes whole.
    mRoot = fs::temp_directory_path() / ("orvane-bench-effects-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "effects");
    for (const auto& theEntry : fs::directory_iterator(fs::path(ORVANE_SOURCE_DIR) / "data" / "effects")) {
      std::ifstream theSource(theEntry.path());
      std::stringstream theText;
      theText << theSource.rdbuf();
      uint32_t theVersion = 0;
      RTSEffectRawNode theRoot;
      std::string theError;
      FSMemoryFile theFile;
      // An entry that fails to parse or to write gets neither a file nor a name, so the benchmarks
      // do not ask for it.
      if (RTSEffectTextToRaw(theText.str(), theVersion, theRoot, theError) != keseOK ||
          RTSWriteEffectFile(theFile, theVersion, theRoot) != keseOK)
        continue;
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before a manager can open the file.
      std::ofstream(mRoot / "effects" / (theEntry.path().stem().string() + ".edf"), std::ios::binary)
          .write(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
      mNames.push_back(theEntry.path().stem().string());
    }
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
  }
  ~SampleEffects() {
    mPath->Dereference();
    fs::remove_all(mRoot);
  }
  fs::path mRoot;
  FSPath* mPath = nullptr;
  std::vector<std::string> mNames;
};

// The static is built on the first call, and the language makes other threads wait for that, so
// the four-thread benchmark can call this from all its threads. It is destroyed at program exit.
SampleEffects& GetSamples() {
  static SampleEffects sSamples;
  return sSamples;
}

void BM_ReadSampleEffectSet(benchmark::State& ioState) {
  SampleEffects& theSamples = GetSamples();
  RTSEffectManager theManager(theSamples.mPath);
  for (auto _ : ioState) {
    for (const std::string& theName : theSamples.mNames) benchmark::DoNotOptimize(theManager.GetEffect(theName));
    // Clearing belongs to the timed work: without it, later passes would find the effects cached
    // and read no files.
    theManager.Clear();
  }
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(theSamples.mNames.size()));
}
BENCHMARK(BM_ReadSampleEffectSet);

RTSEffectManager* sShared = nullptr;

void BM_CachedGetEffect(benchmark::State& ioState) {
  SampleEffects& theSamples = GetSamples();
  // Thread 0 fills the shared cache before its loop. The library holds all threads at the loop's
  // start until each has arrived, so none uses sShared before it is set.
  if (ioState.thread_index() == 0) {
    sShared = new RTSEffectManager(theSamples.mPath);
    for (const std::string& theName : theSamples.mNames) sShared->GetEffect(theName);
  }
  // Threads start at different names and then step through the list, wrapping at its end.
  size_t i = static_cast<size_t>(ioState.thread_index());
  for (auto _ : ioState) {
    benchmark::DoNotOptimize(sShared->GetEffect(theSamples.mNames[i % theSamples.mNames.size()]));
    ++i;
  }
  ioState.SetItemsProcessed(ioState.iterations());
  // The loop's end is a barrier too, so no thread is still looking up effects when the manager is
  // deleted.
  if (ioState.thread_index() == 0) {
    sShared->Clear();
    delete sShared;
    sShared = nullptr;
  }
}
BENCHMARK(BM_CachedGetEffect)->Threads(1)->Threads(4);

}  // namespace
