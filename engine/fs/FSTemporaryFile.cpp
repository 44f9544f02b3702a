// Temporary files of the atomic writers: creation under a lock, the
// read-only check of the target, and the clearing of abandoned ones.
#include "engine/fs/FSTemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string_view>

namespace {

std::string FolderOf(const std::string& inPath) {
  const size_t theSlash = inPath.rfind('/');
  if (theSlash == std::string::npos) return ".";
  if (theSlash == 0) return "/";
  return inPath.substr(0, theSlash);
}

/// A name "<something>" + mark + six characters of mkstemp's alphabet.
bool IsTemporaryName(std::string_view inName) {
  constexpr size_t kUnique = 6;
  const std::string_view theMark(kfsTemporaryMark);
  if (inName.size() <= theMark.size() + kUnique) return false;
  const size_t theMarkAt = inName.size() - kUnique - theMark.size();
  if (inName.substr(theMarkAt, theMark.size()) != theMark) return false;
  for (const char theCharacter : inName.substr(inName.size() - kUnique)) {
    const bool theAlphabet = (theCharacter >= 'a' && theCharacter <= 'z') || (theCharacter >= 'A' && theCharacter <= 'Z') ||
                             (theCharacter >= '0' && theCharacter <= '9');
    if (!theAlphabet) return false;
  }
  return true;
}

}  // namespace

ESResult FSCheckReplaceable(const std::string& inTarget) {
  struct stat theInfo {};
  if (::stat(inTarget.c_str(), &theInfo) != 0) return keseOK;
  if (S_ISREG(theInfo.st_mode) && (theInfo.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return keseReadOnly;
  return keseOK;
}

int FSCreateTemporaryFile(const std::string& inTarget, unsigned inMode, std::string& outPath) {
  FSClearStaleTemporaryFiles(FolderOf(inTarget));
  std::string theTemplate = inTarget + kfsTemporaryMark + "XXXXXX";
  const int theFile = ::mkostemp(theTemplate.data(), O_CLOEXEC);
  if (theFile < 0) return -1;
  if (::flock(theFile, LOCK_EX | LOCK_NB) != 0 || ::fchmod(theFile, static_cast<mode_t>(inMode)) != 0) {
    ::close(theFile);
    ::unlink(theTemplate.c_str());
    return -1;
  }
  outPath = std::move(theTemplate);
  return theFile;
}

void FSClearStaleTemporaryFiles(const std::string& inFolder) {
  DIR* const theFolder = ::opendir(inFolder.c_str());
  if (theFolder == nullptr) return;
  const int theFolderFile = ::dirfd(theFolder);
  const time_t theNow = std::time(nullptr);
  while (const dirent* theEntry = ::readdir(theFolder)) {
    if (!IsTemporaryName(theEntry->d_name)) continue;
    const int theFile = ::openat(theFolderFile, theEntry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (theFile < 0) continue;
    struct stat theInfo {};
    // A writer holds its lock until its file is renamed: an unlocked file
    // that has not changed for a while belongs to no one any more.
    if (::fstat(theFile, &theInfo) == 0 && S_ISREG(theInfo.st_mode) &&
        theNow - theInfo.st_mtime >= kfsStaleTemporaryAge && ::flock(theFile, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(theFolderFile, theEntry->d_name, 0);
    }
    ::close(theFile);
  }
  ::closedir(theFolder);
}
