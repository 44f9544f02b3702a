// Diagnostic output to a log file and standard error.
#include "engine/es/ESDebugOut.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {
std::mutex sDebugLock;
FILE* sLogFile = nullptr;
// Echo to standard error unless ORVANE_QUIET is set: diagnostics are
// easiest to find where the program was started.
bool sEcho = std::getenv("ORVANE_QUIET") == nullptr;
}  // namespace

void ESDebugOut(const char* inFormat, ...) {
  if (inFormat == nullptr) return;
  va_list theArgs;
  va_start(theArgs, inFormat);
  va_list theCopy;
  va_copy(theCopy, theArgs);
  const int theLength = std::vsnprintf(nullptr, 0, inFormat, theCopy);
  va_end(theCopy);
  if (theLength < 0) {
    va_end(theArgs);
    return;
  }
  std::vector<char> theText(static_cast<size_t>(theLength) + 1);
  std::vsnprintf(theText.data(), theText.size(), inFormat, theArgs);
  va_end(theArgs);

  std::lock_guard<std::mutex> theGuard(sDebugLock);
  if (sLogFile != nullptr) {
    std::fputs(theText.data(), sLogFile);
    std::fflush(sLogFile);
  }
  if (sEcho) std::fputs(theText.data(), stderr);
}

void ESSetDebugLogFile(const std::string& inPath) {
  std::lock_guard<std::mutex> theGuard(sDebugLock);
  if (sLogFile != nullptr) {
    std::fclose(sLogFile);
    sLogFile = nullptr;
  }
  if (!inPath.empty()) sLogFile = std::fopen(inPath.c_str(), "a");
}

void ESSetDebugToStandardError(bool inEcho) {
  std::lock_guard<std::mutex> theGuard(sDebugLock);
  sEcho = inEcho;
}
