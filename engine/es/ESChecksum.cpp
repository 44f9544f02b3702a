// Named game-state checksum: total, entries and comparison.
#include "engine/es/ESChecksum.h"

#include <algorithm>
#include <cstdio>

namespace {
// Keeps a running 32-bit sum next to the full list of named values, so two game states can be
// compared quickly and then explained. AddChecksum feeds both and Clear resets both, which keeps
// the total equal to the sum of the entries. Compare reads them from two objects and uses
// ESFormatEntry to word each difference.
std::string ESFormatEntry(size_t inIndex, const ESChecksumEntry& inEntry) {
  char theText[64];
  std::snprintf(theText, sizeof theText, "entry %zu ", inIndex);
  return theText + ("\"" + inEntry.mName + "\" = " + std::to_string(inEntry.mValue));
}
}  // namespace

ESChecksum::ESChecksum(bool inVerbose) : mVerbose(inVerbose) {}

void ESChecksum::AddChecksum(const char* inName, uint32_t inValue) {
  mTotal += inValue;  // unsigned: wraps around by definition
  mEntries.push_back(ESChecksumEntry{inName != nullptr ? inName : "", inValue});
}

void ESChecksum::Clear() {
  mTotal = 0;
  mEntries.clear();
}

bool ESChecksum::Compare(const ESChecksum& inOther, std::vector<std::string>& outDifferences) const {
  // The sum alone can't prove equality: values 1, 2 and values 2, 1 both total 3, yet the lists
  // differ.
  if (mTotal == inOther.mTotal && mEntries == inOther.mEntries) return true;
  if (!mVerbose && !inOther.mVerbose) return false;

  if (mTotal != inOther.mTotal)
    outDifferences.push_back("total " + std::to_string(mTotal) + " differs from " +
                             std::to_string(inOther.mTotal));
  // Entries are paired by position, not by name, so one extra entry near the front makes the later
  // pairs differ too.
  const size_t theCommon = std::min(mEntries.size(), inOther.mEntries.size());
  for (size_t theIndex = 0; theIndex < theCommon; ++theIndex) {
    const ESChecksumEntry& theMine = mEntries[theIndex];
    const ESChecksumEntry& theTheirs = inOther.mEntries[theIndex];
    if (theMine != theTheirs)
      outDifferences.push_back(ESFormatEntry(theIndex, theMine) + " differs from " +
                               ESFormatEntry(theIndex, theTheirs));
  }
  // At most one of these two tail loops runs, because theCommon equals the shorter length.
  for (size_t theIndex = theCommon; theIndex < mEntries.size(); ++theIndex)
    outDifferences.push_back(ESFormatEntry(theIndex, mEntries[theIndex]) + " is missing from the other");
  for (size_t theIndex = theCommon; theIndex < inOther.mEntries.size(); ++theIndex)
    outDifferences.push_back(ESFormatEntry(theIndex, inOther.mEntries[theIndex]) + " is missing here");
  return false;
}
