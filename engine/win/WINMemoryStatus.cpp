// Physical memory from /proc/meminfo or sysinfo.
#include "engine/win/WINMemoryStatus.h"

#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <charconv>

namespace {

// The figure of one "Name:   123 kB" line in bytes; false when the line is
// not about inName or its number does not fit.
bool ReadField(std::string_view inLine, std::string_view inName, uint64_t& outBytes) {
  // The size test comes first so that the index of the colon stays inside the line. Requiring the
  // colon keeps a longer name that merely begins with inName from matching.
  if (inLine.size() <= inName.size() || inLine.substr(0, inName.size()) != inName ||
      inLine[inName.size()] != ':') {
    return false;
  }
  std::string_view theRest = inLine.substr(inName.size() + 1);
  while (!theRest.empty() && theRest.front() == ' ') theRest.remove_prefix(1);
  uint64_t theValue = 0;
  const auto [thePointer, theError] = std::from_chars(theRest.data(), theRest.data() + theRest.size(), theValue);
  // Covers a missing number as well as one beyond 64 bits; outBytes is written only on success, so
  // the caller's earlier value survives a bad line.
  if (theError != std::errc() || thePointer == theRest.data()) return false;
  const std::string_view theUnit = theRest.substr(static_cast<size_t>(thePointer - theRest.data()));
  uint64_t theScale = 1;
  // The unit must match exactly, and a number without one counts as bytes. "16318588 kB" becomes
  // 16710234112.
  if (theUnit == " kB") theScale = 1024;
  else if (!theUnit.empty()) return false;
  if (theValue > UINT64_MAX / theScale) return false;
  outBytes = theValue * theScale;
  return true;
}

}  // namespace

ESResult WINParseMemoryInfo(std::string_view inText, WINMemoryStatus& outStatus) {
  uint64_t theTotal = 0, theAvailable = 0, theFree = 0, theBuffers = 0, theCached = 0;
  bool theHasTotal = false, theHasAvailable = false;
  while (!inText.empty()) {
    const size_t theEnd = inText.find('\n');
    const std::string_view theLine = inText.substr(0, theEnd);
    // Drops the line and its newline; a last line without a newline takes all that is left, so the
    // loop ends.
    inText.remove_prefix(theEnd == std::string_view::npos ? inText.size() : theEnd + 1);
    // ReadField stands left of || so that it runs for every line; the flag, once set, stays set,
    // and a repeated field takes the last readable figure.
    theHasTotal = ReadField(theLine, "MemTotal", theTotal) || theHasTotal;
    theHasAvailable = ReadField(theLine, "MemAvailable", theAvailable) || theHasAvailable;
    ReadField(theLine, "MemFree", theFree);
    ReadField(theLine, "Buffers", theBuffers);
    ReadField(theLine, "Cached", theCached);
  }
  // A zero total is refused because the load below divides by it. outStatus has not been touched
  // at this point.
  if (!theHasTotal || theTotal == 0) return keseCorruptData;
  if (!theHasAvailable) {
    theAvailable = theFree;
    // An addition that would wrap past 64 bits is left out, not allowed to turn into a small
    // number.
    if (theBuffers <= UINT64_MAX - theAvailable) theAvailable += theBuffers;
    if (theCached <= UINT64_MAX - theAvailable) theAvailable += theCached;
  }
  // Keeps total minus available from going below zero, and so the load within 0 to 100.
  if (theAvailable > theTotal) theAvailable = theTotal;
  outStatus.mTotalPhysical = theTotal;
  outStatus.mAvailablePhysical = theAvailable;
  // The 128-bit product cannot overflow when multiplied by 100. The division rounds down: 667 of
  // 1000 bytes in use is 66 percent.
  outStatus.mMemoryLoad = static_cast<uint32_t>(
      (static_cast<unsigned __int128>(theTotal - theAvailable) * 100) / theTotal);
  return keseOK;
}

ESResult WINGlobalMemoryStatus(WINMemoryStatus& outStatus) {
  const int theFile = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (theFile >= 0) {
    char theBuffer[8192];  // the fields wanted are in the first lines
    const ssize_t theRead = ::read(theFile, theBuffer, sizeof(theBuffer));
    ::close(theFile);
    // The sign is checked before the cast, as a failed read returns -1. Text that does not parse
    // falls through to sysinfo, just like a file that does not open.
    if (theRead > 0 &&
        WINParseMemoryInfo(std::string_view(theBuffer, static_cast<size_t>(theRead)), outStatus) == keseOK) {
      return keseOK;
    }
  }
  struct sysinfo theInfo {};
  if (::sysinfo(&theInfo) != 0 || theInfo.totalram == 0) return keseFailed;
  // sysinfo counts in blocks of mem_unit bytes; a zero unit is taken as 1 so that the figures do
  // not become 0.
  const uint64_t theUnit = theInfo.mem_unit != 0 ? theInfo.mem_unit : 1;
  outStatus.mTotalPhysical = static_cast<uint64_t>(theInfo.totalram) * theUnit;
  // sysinfo has no figure for the page cache, so this estimate can come out lower than the one
  // from /proc/meminfo.
  outStatus.mAvailablePhysical =
      (static_cast<uint64_t>(theInfo.freeram) + static_cast<uint64_t>(theInfo.bufferram)) * theUnit;
  if (outStatus.mAvailablePhysical > outStatus.mTotalPhysical) outStatus.mAvailablePhysical = outStatus.mTotalPhysical;
  outStatus.mMemoryLoad = static_cast<uint32_t>(
      (outStatus.mTotalPhysical - outStatus.mAvailablePhysical) * 100 / outStatus.mTotalPhysical);
  return keseOK;
}
