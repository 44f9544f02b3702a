// The diagnostic recording: the debug output's log file in a folder.
#include "engine/es/ESRecording.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/es/ESDebugOut.h"

namespace {
std::mutex sRecordingLock;
std::string sRecordingPath;  // "" while no recording runs
}  // namespace

ESResult ESBeginRecording(const std::string& inFolder) {
  std::lock_guard<std::mutex> theGuard(sRecordingLock);
  if (!sRecordingPath.empty()) {
    ESSetDebugLogFile("");
    sRecordingPath.clear();
  }
  if (inFolder.empty()) return keseInvalidName;
  std::error_code theError;
  if (!std::filesystem::is_directory(inFolder, theError)) return keseFileNotFound;

  const std::string thePath = (std::filesystem::path(inFolder) / kesRecordingFileName).string();
  // Open once here to learn whether the log can be written at all: the debug
  // output itself reports nothing when its file cannot be opened.
  FILE* theProbe = std::fopen(thePath.c_str(), "a");
  if (theProbe == nullptr) return keseOpenFailed;
  std::fclose(theProbe);

  ESSetDebugLogFile(thePath);
  sRecordingPath = thePath;
  return keseOK;
}

ESResult ESEndRecording() {
  std::lock_guard<std::mutex> theGuard(sRecordingLock);
  if (!sRecordingPath.empty()) {
    ESSetDebugLogFile("");
    sRecordingPath.clear();
  }
  return keseOK;
}

std::string ESGetRecordingPath() {
  std::lock_guard<std::mutex> theGuard(sRecordingLock);
  return sRecordingPath;
}
