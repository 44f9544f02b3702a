// The game's executable: runs the entry sequence from the folder it lies in,
// where its string tables and data folder are.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDCommandLine.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/editor/KDSEInstall.h"
#include "kadrel/persistent/KDHeadlessGame.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// The executable's folder: the game is started from anywhere and still
/// finds its files.
std::string ExecutableFolder(const char* inArgument0) {
  std::error_code theError;
  std::filesystem::path thePath = std::filesystem::read_symlink("/proc/self/exe", theError);
  if (theError) thePath = std::filesystem::absolute(inArgument0 != nullptr ? inArgument0 : "", theError);
  return thePath.parent_path().string() + "/";
}
}  // namespace

int main(int argc, char** argv) {
  KDEntryOptions theOptions;
  theOptions.mStartupDirectory = ExecutableFolder(argc > 0 ? argv[0] : nullptr);
  // The words after the program's name form one command line, as the
  // platform hands it over ("-hostgame "name" -playername "me"").
  const std::vector<std::string> theArguments(argv + 1, argv + argc);
  theOptions.mCommandLine = UWideString(KDJoinCommandLineArguments(theArguments));
  theOptions.mUserInterface = KDGetUserInterfaceHooks();
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  theOptions.mPreLoading = KDGetDataPreLoadingHooks();
  KDInstallScenarioEditor();
  // The headless test run takes its values from the arguments as the shell
  // split them. Beside an action its words are ignored.
  KDHeadlessRequest theRequest;
  if (KDDecideCommandLineAction(theOptions.mCommandLine).mCount != 1 && KDParseHeadlessWords(theArguments, theRequest)) {
    setenv("ORVANE_HEADLESS", "1", 1);
    theOptions.mUserInterface = KDHeadlessInterface(theRequest);
    KDMain(theOptions);
    return KDHeadlessExitStatus();
  }
  return KDMain(theOptions);
}
