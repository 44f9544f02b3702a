// Opening the saved-game list on a folder of 2,000 saved games: the list's
// filling and the remembered save's information read from its header.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"

namespace {
// Times the opening of form 13 on a temporary folder of saves. A fixture builds the folder, points
// the global paths, the preferences and the UI manager at it, and undoes the folder and manager on
// destruction, so it must outlive the timed loop. Each pass creates one open event, runs it on the
// same form and releases it.
constexpr int kSaves = 2000;

struct SavedGameFolder {
  SavedGameFolder() {
    mFolder = std::filesystem::temp_directory_path() / "orvane_bench_saved_games";
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder / "data" / "Saved Games");
    KDPSaveGameHeader theHeader;
    theHeader.mMajorVersion = 2;
    theHeader.mMinorVersion = 25;
    theHeader.mPlayerNames = "Ysolde";
    FSMemoryFile theFile(1024, true, 1000);
    theHeader.Save(2, 25, theFile);
    const std::vector<unsigned char>& theBytes = theFile.GetBytes();
    // The header is serialized once and its bytes go into each file, so the saves differ only in
    // name, from Game 0.kds to Game 1999.kds.
    for (int i = 0; i < kSaves; ++i) {
      std::ofstream theOut(mFolder / "data" / "Saved Games" / ("Game " + std::to_string(i) + ".kds"), std::ios::binary);
      theOut.write(reinterpret_cast<const char*>(theBytes.data()), static_cast<std::streamsize>(theBytes.size()));
    }
    gStartupDirectory = mFolder.string() + "/";
    gDataPath = new FSPath("", (mFolder / "data").string());
    // The name carries no extension and has to match a file made above: Game 1500 exists only
    // while kSaves is at least 1501.
    gPreferences.GetData().mLastGameFile = UWideString("Game 1500");
    gUIManager = new UIManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    gUIManager->LoadDatabaseText(R"(<forms><form id="13">
      <control type="filelist" id="4" rect="40 60 300 440"/><control type="label" id="8" rect="370 60 400 440"/>
    </form></forms>)");
  }
  ~SavedGameFolder() {
    delete gUIManager;
    gUIManager = nullptr;
    gDataPath->Dereference();
    gDataPath = nullptr;
    std::filesystem::remove_all(mFolder);
  }
  std::filesystem::path mFolder;
};

void BM_OpenSavedGameListOf2000(benchmark::State& ioState) {
  SavedGameFolder theFolder;
  UIForm* const theForm = gUIManager->GetFormByID(13);
  for (auto _ : ioState) {
    UIEvent* const theOpen = KDCreateSavedGameListOpenEvent();
    theOpen->ProcessEvent(theForm, 0);
    theOpen->Dereference();
  }
  // A pass counts as 2,000 items, so the item rate is per saved game while the time is per
  // opening.
  ioState.SetItemsProcessed(ioState.iterations() * kSaves);
}
BENCHMARK(BM_OpenSavedGameListOf2000)->Unit(benchmark::kMillisecond);
}  // namespace
