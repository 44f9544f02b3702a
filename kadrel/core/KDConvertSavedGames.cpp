// The one-off conversion of every saved game and scenario to the current
// saved-game version, with its log.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Loads each saved game and scenario and saves it under a new name, deleting the old file only
// once the save has reported success. KDConvertSavedGames holds the world write lock for the whole
// run, opens the log and calls ConvertFolder for each of the two folders, which passes the names
// one by one to KDConvertOneFile. That step needs the entry's load and save hooks installed
// beforehand. A file that fails does not stop the run but makes the result false. The log's start
// time comes from a replaceable clock, by default the local time.
std::tm LocalTimeOfDay() {
  const std::time_t theNow = std::time(nullptr);
  std::tm theTime{};
  localtime_r(&theNow, &theTime);
  return theTime;
}
KDConversionClock sClock = &LocalTimeOfDay;

/// The names in inFolder ending in inExtension (any case), in name order,
/// taken before anything is written there: the files a conversion writes
/// match too and must not be met again.
std::vector<std::string> ListFiles(const std::string& inFolder, const std::string& inExtension) {
  std::vector<std::string> theNames;
  std::error_code theError;
  // With the error code given, a folder that cannot be opened yields an empty range instead of an
  // exception; ConvertFolder then has nothing to do and returns true.
  for (const auto& theEntry : std::filesystem::directory_iterator(inFolder, theError)) {
    if (!theEntry.is_regular_file(theError)) continue;
    std::string theName = theEntry.path().filename().string();
    // For a shorter name the unsigned subtraction below would wrap round and substr would throw.
    if (theName.size() < inExtension.size()) continue;
    std::string theEnd = theName.substr(theName.size() - inExtension.size());
    // Only this copy is lowered, so the listed name keeps the case needed to open the file. The
    // unsigned char parameter matters because tolower is undefined for negative values other than
    // EOF.
    std::transform(theEnd.begin(), theEnd.end(), theEnd.begin(), [](unsigned char c) { return std::tolower(c); });
    if (theEnd == inExtension) theNames.push_back(theName);
  }
  std::sort(theNames.begin(), theNames.end());
  return theNames;
}

void Write(std::FILE* inLog, const std::string& inText) {
  std::fputs(inText.c_str(), inLog);
  // Flushed after each piece, so that the log already names the file in progress if the program
  // ends during its conversion.
  std::fflush(inLog);
}

/// Converts every listed file of the folder; false when one failed.
bool ConvertFolder(std::FILE* inLog, const std::string& inFolder, const std::string& inExtension) {
  bool theAllDone = true;
  for (const std::string& theName : ListFiles(inFolder, inExtension)) {
    Write(inLog, "Beginning conversion of file " + theName + "... ");
    const ESResult theResult = KDConvertOneFile(inFolder, theName, "UPDATED " + theName);
    Write(inLog, theResult == keseOK ? "success!\n" : "failed!\n");
    if (theResult != keseOK) {
      // The old file stays for another try.
      theAllDone = false;
      continue;
    }
    std::error_code theError;
    // The name is appended directly, so inFolder has to end in a slash.
    std::filesystem::remove(inFolder + theName, theError);
  }
  return theAllDone;
}
}  // namespace

// Null brings back the default, so sClock can be called without a test.
void KDSetConversionClock(KDConversionClock inClock) { sClock = inClock != nullptr ? inClock : &LocalTimeOfDay; }

bool KDConvertSavedGames(const std::string& inDataFolder, const std::string& inLogPath) {
  TSWriteLockGuard theGuard(*gWorld.GetLock());
  std::error_code theError;
  std::filesystem::remove(inLogPath, theError);
  std::FILE* theLog = std::fopen(inLogPath.c_str(), "w");
  // Without a log nothing is converted.
  if (theLog == nullptr) return false;
  const std::tm theTime = sClock();
  char theLine[96];
  // tm_mon counts from 0 and tm_year from 1900: the values 0 and 100 print as month 01 and year
  // 2000.
  std::snprintf(theLine, sizeof theLine, "Saved game conversion started on %02d/%02d/%02d, %02d:%02d.%02d\n",
                theTime.tm_mon + 1, theTime.tm_mday, theTime.tm_year + 1900, theTime.tm_hour, theTime.tm_min,
                theTime.tm_sec);
  Write(theLog, theLine);
  bool theAllDone = ConvertFolder(theLog, inDataFolder + "Saved Games/", ".kds");
  // The call stands left of && so that the scenarios are converted even when a saved game failed.
  theAllDone = ConvertFolder(theLog, inDataFolder + "Scenarios/", ".scn") && theAllDone;
  Write(theLog, "Conversion completed!\n");
  // Closing can still report a failed write, which counts against the result; fclose also stands
  // first so that it runs in any case.
  theAllDone = std::fclose(theLog) == 0 && theAllDone;
  return theAllDone;
}

ESResult KDConvertOneFile(const std::string& inFolder, const std::string& inName, const std::string& inNewName) {
  const KDSaveLoadHooks& theHooks = KDGetEntrySaveLoadHooks();
  // Both hooks are tested before the load, so that no game replaces the world's contents when it
  // could not be saved afterwards.
  if (theHooks.mLoadAtOnce == nullptr || theHooks.mSaveAs == nullptr) return keseNotInitialized;
  const ESResult theLoaded = theHooks.mLoadAtOnce(inFolder, inName);
  if (theLoaded != keseOK) return theLoaded;
  KDGetCommandLineServices().SettleCamera();
  return theHooks.mSaveAs(inFolder, inNewName);
}
