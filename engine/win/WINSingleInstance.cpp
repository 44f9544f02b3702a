// The single-instance lock file.
#include "engine/win/WINSingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/es/ESDebugOut.h"

namespace {

// Holds an exclusive flock on a named file so that a second holder is turned away. Acquire checks
// the name, settles and makes the folder, opens the file and tries the lock without waiting. mFile
// receives the descriptor only once the lock is taken, so 0 or more means held; Release resets it
// to -1, after which Acquire can run again.
bool IsValidLockName(const std::string& inName) {
  if (inName.empty() || inName.size() > 128 || inName[0] == '.') return false;
  for (const char theCharacter : inName) {
    const bool theAllowed = (theCharacter >= 'a' && theCharacter <= 'z') ||
                            (theCharacter >= 'A' && theCharacter <= 'Z') ||
                            (theCharacter >= '0' && theCharacter <= '9') || theCharacter == '_' ||
                            theCharacter == '-' || theCharacter == '.';
    if (!theAllowed) return false;
  }
  return true;
}

// The folder exists afterwards; one made here is the user's alone.
bool MakeFolder(const std::string& inFolder) {
  std::error_code theError;
  // True only when a folder was newly made, so the permissions of one that already existed stay as
  // they are.
  if (std::filesystem::create_directories(inFolder, theError)) {
    std::filesystem::permissions(inFolder, std::filesystem::perms::owner_all, theError);
  }
  return std::filesystem::is_directory(inFolder, theError);
}

}  // namespace

std::string WINSingleInstance::GetDefaultFolder() {
  const char* theRuntime = std::getenv("XDG_RUNTIME_DIR");
  // Relative values are passed over here and below, since Acquire accepts only a folder starting
  // with "/".
  if (theRuntime != nullptr && theRuntime[0] == '/') return theRuntime;
  const char* theConfig = std::getenv("XDG_CONFIG_HOME");
  if (theConfig != nullptr && theConfig[0] == '/') return std::string(theConfig) + "/orvane";
  const char* theHome = std::getenv("HOME");
  if (theHome == nullptr || theHome[0] != '/') {
    const passwd* theEntry = ::getpwuid(::getuid());
    theHome = theEntry != nullptr ? theEntry->pw_dir : nullptr;
  }
  return theHome != nullptr ? std::string(theHome) + "/.config/orvane" : "";
}

ESResult WINSingleInstance::Acquire(const std::string& inName, const std::string& inFolder) {
  // While a lock is held, a further call succeeds without looking at its arguments.
  if (mFile >= 0) return keseOK;
  if (!IsValidLockName(inName)) return keseInvalidName;
  const std::string theFolder = inFolder.empty() ? GetDefaultFolder() : inFolder;
  if (theFolder.empty() || theFolder[0] != '/' || !MakeFolder(theFolder)) {
    ESDebugOut("WINSingleInstance: no folder for the lock file (%s)\n", theFolder.c_str());
    return keseOpenFailed;
  }
  const std::string thePath = theFolder + "/" + inName + ".lock";
  // Close-on-exec: a program started later (the web-page opener) must not
  // keep the lock alive after this process ends.
  const int theFile = ::open(thePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (theFile < 0) {
    ESDebugOut("WINSingleInstance: cannot open %s: %s\n", thePath.c_str(), std::strerror(errno));
    return keseOpenFailed;
  }
  int theLocked;
  do {
    // LOCK_NB makes a held lock fail at once instead of blocking; only a call interrupted by a
    // signal is repeated.
    theLocked = ::flock(theFile, LOCK_EX | LOCK_NB);
  } while (theLocked != 0 && errno == EINTR);
  if (theLocked != 0) {
    // Saved before close, which may change errno.
    const int theError = errno;
    ::close(theFile);
    // Another open of the file holds the lock, an expected outcome that is not logged.
    if (theError == EWOULDBLOCK) return keseAlreadyExists;
    ESDebugOut("WINSingleInstance: cannot lock %s: %s\n", thePath.c_str(), std::strerror(theError));
    return keseOpenFailed;
  }
  mFile = theFile;
  mPath = thePath;
  return keseOK;
}

void WINSingleInstance::Release() {
  if (mFile < 0) return;
  ::flock(mFile, LOCK_UN);
  ::close(mFile);
  mFile = -1;
}
