// The round trip the record fuzz targets hold every record that reads to:
// written, read back and written again, the two writes are the same bytes.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/fs/FSMemoryFile.h"

namespace fuzz {

template <typename Record>
void ExpectRoundTrip(const Record& inRecord, uint32_t inMajor, uint32_t inMinor) {
  FSMemoryFile theFirst;
  if (inRecord.Persist(inMajor, inMinor, theFirst) != keseOK) std::abort();
  theFirst.SetPosition(0);
  Record theAgain;
  if (theAgain.Restore(inMajor, inMinor, theFirst) != keseOK) std::abort();
  FSMemoryFile theSecond;
  if (theAgain.Persist(inMajor, inMinor, theSecond) != keseOK || theSecond.GetBytes() != theFirst.GetBytes()) {
    std::abort();
  }
}

}  // namespace fuzz
