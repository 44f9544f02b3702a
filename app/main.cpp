// The game's executable: runs the entry sequence from the folder it lies in,
// where its string tables and data folder are.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kadrel/core/KDKadrel.h"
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
  std::string theCommandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) theCommandLine += ' ';
    theCommandLine += argv[i];
  }
  theOptions.mCommandLine = UWideString(theCommandLine);
  theOptions.mUserInterface = KDGetUserInterfaceHooks();
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  theOptions.mPreLoading = KDGetDataPreLoadingHooks();
  // The headless test run takes its values from the arguments as the shell
  // split them; the joined line above has lost their quotes.
  KDHeadlessRequest theRequest;
  if (KDParseHeadlessWords(std::vector<std::string>(argv + 1, argv + argc), theRequest)) {
    setenv("ORVANE_HEADLESS", "1", 1);
    theOptions.mUserInterface = KDHeadlessInterface(theRequest);
    KDMain(theOptions);
    return KDHeadlessExitStatus();
  }
  return KDMain(theOptions);
}
