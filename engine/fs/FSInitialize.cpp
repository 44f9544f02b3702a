// The default folder of the file service.
#include "engine/fs/FSInitialize.h"

#include <mutex>
#include <string>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps one default folder for the whole process, with the lock held for each access to it.
// FSInitialize replaces it; if it is still empty, FSGetDefaultDirectory fills it from the working
// directory and keeps that value from then on.
std::mutex sDefaultLock;
std::string sDefaultDirectory;  // absolute, ends in '/'; empty until first use

std::string CurrentDirectory() {
  char theBuffer[PATH_MAX];
  if (getcwd(theBuffer, sizeof theBuffer) == nullptr) return "/";
  std::string theResult = theBuffer;
  if (theResult.empty() || theResult.back() != '/') theResult += '/';
  return theResult;
}

}  // namespace

ESResult FSInitialize(const std::string& inRoot) {
  std::string theFolder;
  if (inRoot.empty()) {
    theFolder = CurrentDirectory();
  } else {
    char theBuffer[PATH_MAX];
    // The resolved path is absolute, so a later change of working directory does not move it.
    if (realpath(inRoot.c_str(), theBuffer) == nullptr) return keseFileNotFound;
    struct stat theInfo;
    if (stat(theBuffer, &theInfo) != 0 || !S_ISDIR(theInfo.st_mode)) return keseFileNotFound;
    theFolder = theBuffer;
    if (theFolder.back() != '/') theFolder += '/';
  }
  // Reached only with a valid folder, so failures leave the old default.
  std::lock_guard<std::mutex> theGuard(sDefaultLock);
  sDefaultDirectory = theFolder;
  return keseOK;
}

std::string FSGetDefaultDirectory() {
  std::lock_guard<std::mutex> theGuard(sDefaultLock);
  if (sDefaultDirectory.empty()) sDefaultDirectory = CurrentDirectory();
  return sDefaultDirectory;
}
