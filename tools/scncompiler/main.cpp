// The scenario compiler: builds a scenario file from its readable source by
// running the game without a window, making the world as the editor's new
// scenario does and saving it with the game's own writer.
//
//   orvane_scnc <source.txt> <game folder>
//   orvane_scnc --campaign <source.txt> <game folder>
//
// writes "<game folder>/data/Scenarios/<source name>.scn", or with
// --campaign the campaign's package "<game folder>/data/Campaigns/<its
// name>.kda" and its map picture. A mistake in the source is told as
// "file:line: what" and leaves no file behind.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "engine/u/URegistry.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/world/KDWorld.h"
#include "tools/scncompiler/KDCampaignSourceCompiler.h"
#include "tools/scncompiler/KDScenarioCompiler.h"

namespace fs = std::filesystem;

namespace {

const KDScenarioSource* sSource = nullptr;
const KDCampaignSourceCompiler* sCampaign = nullptr;  ///< set in the campaign mode
std::string sFileName;
std::string sGame;
std::string sFailure;  ///< empty once the file is written

int32_t CompileInGame(const UWideString&) {
  gStartupManager.ExecuteQueuedNodes();
  gStartupManager.StopThread();
  try {
    if (sCampaign != nullptr) {
      sCampaign->Write(sGame);
    } else {
      // Made again now that the game's strings name the built-in records.
      KDScenarioCompiler theCompiler(*sSource);
      theCompiler.BuildWorld();
      theCompiler.Write(sFileName);
    }
    sFailure.clear();
  } catch (const KDScenarioSourceError& inError) {
    sFailure = inError.what();
  }
  // The world goes as a game's end clears it, before the shutdown.
  gWorld.Clear();
  gGameState.Reset();
  if (gPhysicsThread != nullptr) gPhysicsThread->PostAndWait(kKDPhysicsReset);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool theCampaignMode = argc == 4 && std::string(argv[1]) == "--campaign";
  if (argc != 3 && !theCampaignMode) {
    std::cerr << "usage: orvane_scnc [--campaign] <source.txt> <game folder>\n";
    return 2;
  }
  const fs::path theSource = argv[theCampaignMode ? 2 : 1];
  const fs::path theGame = fs::absolute(argv[theCampaignMode ? 3 : 2]);
  sGame = theGame.string();
  sFileName = theSource.stem().string() + ".scn";
  fs::path theOutput = theGame / "data" / "Scenarios" / sFileName;
  std::error_code theError;
  // A source that no longer compiles must not leave its last good file.
  if (!theCampaignMode) fs::remove(theOutput, theError);

  std::ifstream theStream(theSource, std::ios::binary);
  if (!theStream) {
    std::cerr << theSource.string() << ": cannot read\n";
    return 1;
  }
  std::ostringstream theText;
  theText << theStream.rdbuf();
  std::unique_ptr<KDScenarioSource> theReading;
  std::unique_ptr<KDCampaignSourceCompiler> theCampaign;
  // The source is checked whole before the game starts.
  try {
    theReading = std::make_unique<KDScenarioSource>(theSource.string(), theText.str());
    if (theCampaignMode) {
      theCampaign = std::make_unique<KDCampaignSourceCompiler>(*theReading);
      theOutput = theCampaign->GetPackagePath(sGame);
      fs::remove(theOutput, theError);
    } else {
      KDScenarioCompiler theCheck(*theReading);
    }
  } catch (const KDScenarioSourceError& inError) {
    std::cerr << inError.what() << "\n";
    return 1;
  }
  sSource = theReading.get();
  sCampaign = theCampaign.get();
  sFailure = theSource.string() + ": the game did not start";

  // The run keeps its settings and instance lock in a folder of its own.
  std::string theTemplate = (fs::temp_directory_path() / "orvane-scnc-XXXXXX").string();
  if (mkdtemp(theTemplate.data()) == nullptr) {
    std::cerr << "orvane_scnc: no temporary folder\n";
    return 1;
  }
  const fs::path theRoot = theTemplate;
  fs::create_directories(theRoot / "config" / "machine");
  URegistry::SetFolders((theRoot / "config").string(), (theRoot / "config" / "machine").string());
  setenv("ORVANE_HEADLESS", "1", 1);

  KDEntryOptions theOptions;
  theOptions.mStartupDirectory = theGame.string() + "/";
  theOptions.mInstanceLockFolder = theRoot.string();
  theOptions.mUserInterface.mCreate = [] { return true; };
  theOptions.mUserInterface.mRun = CompileInGame;
  theOptions.mUserInterface.mDelete = [] {};
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  theOptions.mPreLoading = KDGetDataPreLoadingHooks();
  KDMain(theOptions);
  URegistry::DiscardPendingChanges();
  fs::remove_all(theRoot, theError);
  if (!sFailure.empty()) {
    fs::remove(theOutput, theError);
    std::cerr << sFailure << "\n";
    return 1;
  }
  return 0;
}
