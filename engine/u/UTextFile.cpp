// Bounded reading, atomic replacement and escapes of the engine's text files.
#include "engine/u/UTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSTemporaryFile.h"

namespace {

// One request spoils one write, because UWriteFileAtomically takes the flag with exchange. A write
// refused before its temporary file exists does not reach that exchange and leaves the flag set
// for the next.
std::atomic<bool> sCrashNextWrite{false};

// Writes every byte, retrying interrupted and partial writes.
bool WriteAll(int inFile, const char* inBytes, size_t inCount) {
  while (inCount > 0) {
    const ssize_t theWritten = ::write(inFile, inBytes, inCount);
    if (theWritten < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short count is progress, not failure: if write takes 10 of 25 bytes, the next turn offers
    // the remaining 15.
    inBytes += theWritten;
    inCount -= static_cast<size_t>(theWritten);
  }
  return true;
}

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/". The root needs its own case
// because cutting at slash 0 would give an empty name, which cannot be opened.
std::string FolderOf(const std::string& inPath) {
  const size_t theSlash = inPath.rfind('/');
  if (theSlash == std::string::npos) return ".";
  if (theSlash == 0) return "/";
  return inPath.substr(0, theSlash);
}

// Makes the rename itself durable.
void SyncFolder(const std::string& inFolder) {
  const int theFolder = ::open(inFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the rename has already happened by now, so a folder that cannot be opened does
  // not turn the write into a failure.
  if (theFolder < 0) return;
  ::fsync(theFolder);
  ::close(theFolder);
}

}  // namespace

ESResult UReadWholeFile(const std::string& inPath, uint32_t inMaxBytes, std::string& outBytes) {
  outBytes.clear();
  const int theFile = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist and counts
  // as missing.
  if (theFile < 0) return errno == ENOENT || errno == ENOTDIR ? keseFileNotFound : keseOpenFailed;
  struct stat theStat {};
  // Opening a folder read-only succeeds, so the type has to be checked on the open descriptor.
  if (::fstat(theFile, &theStat) != 0 || !S_ISREG(theStat.st_mode)) {
    ::close(theFile);
    return keseOpenFailed;
  }
  if (static_cast<uint64_t>(theStat.st_size) > inMaxBytes) {
    ::close(theFile);
    return keseOutOfRange;
  }
  // Read until the end, never past the bound (the file may grow meanwhile).
  std::string theBytes;
  char theBuffer[16384];
  for (;;) {
    const ssize_t theRead = ::read(theFile, theBuffer, sizeof(theBuffer));
    if (theRead < 0) {
      if (errno == EINTR) continue;
      ::close(theFile);
      return keseReadFailed;
    }
    if (theRead == 0) break;
    // Tested before appending, so theBytes stays within the bound. With a bound of 20000, reads of
    // 16384 and 3616 bytes are accepted, and one byte more is refused.
    if (theBytes.size() + static_cast<size_t>(theRead) > inMaxBytes) {
      ::close(theFile);
      return keseOutOfRange;
    }
    theBytes.append(theBuffer, static_cast<size_t>(theRead));
  }
  ::close(theFile);
  // The caller's string is filled here alone; the error returns above leave it empty from the
  // clear at the top.
  outBytes.swap(theBytes);
  return keseOK;
}

ESResult UWriteFileAtomically(const std::string& inPath, std::string_view inBytes, uint32_t inMode) {
  // This has to be asked explicitly, because rename needs write permission on the folder and not
  // on the target, so it would replace a read-only file.
  const ESResult theReplaceable = FSCheckReplaceable(inPath);
  if (theReplaceable != keseOK) {
    ESDebugOut("UWriteFileAtomically: %s is read-only and is left as it is\n", inPath.c_str());
    return theReplaceable;
  }
  std::string theTemporary;
  const int theFile = FSCreateTemporaryFile(inPath, inMode, theTemporary);
  if (theFile < 0) {
    ESDebugOut("UWriteFileAtomically: cannot create a temporary file beside %s: %s\n",
               inPath.c_str(), std::strerror(errno));
    return keseOpenFailed;
  }
  if (sCrashNextWrite.exchange(false)) {
    WriteAll(theFile, inBytes.data(), inBytes.size() / 2);
    ::close(theFile);
    return keseWriteFailed;
  }
  // Renamed while still open and locked, so that no other writer takes the
  // temporary file for abandoned.
  const bool theWritten = WriteAll(theFile, inBytes.data(), inBytes.size()) && ::fsync(theFile) == 0 &&
                          ::rename(theTemporary.c_str(), inPath.c_str()) == 0;
  // The chain above stops at its first failing step, so the rename is not tried until the bytes
  // are flushed. Renaming earlier could leave the target's name on incomplete data after a crash.
  if (!theWritten) {
    ESDebugOut("UWriteFileAtomically: cannot write %s: %s\n", inPath.c_str(), std::strerror(errno));
    ::unlink(theTemporary.c_str());
  }
  // The close comes first in the condition so that the descriptor is released on the failure path
  // too.
  if (::close(theFile) != 0 || !theWritten) return keseWriteFailed;
  SyncFolder(FolderOf(inPath));
  return keseOK;
}

void USimulateCrashInNextAtomicWrite() { sCrashNextWrite.store(true); }

std::string UEscapeTextField(std::string_view inText) {
  std::string theResult;
  theResult.reserve(inText.size());
  for (const char theCharacter : inText) {
    switch (theCharacter) {
      // The backslash must be escaped as well, or a text holding a backslash and an "n" would come
      // back as a line break.
      case '\\': theResult += "\\\\"; break;
      case '\n': theResult += "\\n"; break;
      case '\r': theResult += "\\r"; break;
      case '\t': theResult += "\\t"; break;
      case '\0': theResult += "\\0"; break;
      default: theResult += theCharacter; break;
    }
  }
  return theResult;
}

bool UUnescapeTextField(std::string_view inText, std::string& outText) {
  std::string theResult;
  theResult.reserve(inText.size());
  for (size_t i = 0; i < inText.size(); ++i) {
    if (inText[i] != '\\') {
      theResult += inText[i];
      continue;
    }
    // Steps onto the character after the backslash. One character decides the escape, so "\01" is
    // a NUL followed by the digit 1.
    if (++i == inText.size()) return false;
    switch (inText[i]) {
      case '\\': theResult += '\\'; break;
      case 'n': theResult += '\n'; break;
      case 'r': theResult += '\r'; break;
      case 't': theResult += '\t'; break;
      case '0': theResult += '\0'; break;
      default: return false;
    }
  }
  // The result is built apart and swapped in at the end, so a refused text leaves outText
  // unchanged.
  outText.swap(theResult);
  return true;
}

bool UIsValidUTF8(std::string_view inText) {
  const auto* theBytes = reinterpret_cast<const unsigned char*>(inText.data());
  const size_t theSize = inText.size();
  size_t i = 0;
  while (i < theSize) {
    const unsigned char theLead = theBytes[i];
    if (theLead == 0) return false;
    if (theLead < 0x80) {
      ++i;
      continue;
    }
    size_t theCount;
    uint32_t theValue;
    uint32_t theLowest;
    if ((theLead & 0xE0) == 0xC0) {
      // theCount is the number of trail bytes, theValue starts with the payload bits of the lead,
      // and theLowest is the smallest code point that needs this length.
      theCount = 1; theValue = theLead & 0x1F; theLowest = 0x80;
    } else if ((theLead & 0xF0) == 0xE0) {
      theCount = 2; theValue = theLead & 0x0F; theLowest = 0x800;
    } else if ((theLead & 0xF8) == 0xF0) {
      theCount = 3; theValue = theLead & 0x07; theLowest = 0x10000;
    } else {
      return false;
    }
    // The lead and its trail bytes must all fit: a three-byte form with 2 bytes left is refused
    // here, before the loop could read past the end.
    if (theSize - i <= theCount) return false;
    for (size_t k = 1; k <= theCount; ++k) {
      if ((theBytes[i + k] & 0xC0) != 0x80) return false;
      theValue = (theValue << 6) | (theBytes[i + k] & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the 0x80 that two bytes require, so it is refused as overlong.
    if (theValue < theLowest || theValue > 0x10FFFF) return false;
    if (theValue >= 0xD800 && theValue <= 0xDFFF) return false;
    i += theCount + 1;
  }
  return true;
}

// The lines are views into inText, so its buffer must outlive them. "a\r\n\nb\n" gives "a", "" and
// "b"; the final newline adds no empty line.
std::vector<std::string_view> USplitTextLines(std::string_view inText) {
  if (inText.substr(0, 3) == "\xEF\xBB\xBF") inText.remove_prefix(3);
  std::vector<std::string_view> theLines;
  while (!inText.empty()) {
    const size_t theEnd = inText.find('\n');
    std::string_view theLine = inText.substr(0, theEnd);
    if (!theLine.empty() && theLine.back() == '\r') theLine.remove_suffix(1);
    theLines.push_back(theLine);
    if (theEnd == std::string_view::npos) break;
    inText.remove_prefix(theEnd + 1);
  }
  return theLines;
}
