// The restorable interface: an object that writes itself to a stream and
// reads itself back, told the version pair under which the data was written.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class ESChecksum;
class FSBasicFile;

class FSRestorable {
 public:
  virtual ~FSRestorable() = default;

  /// Adds the object's state to a checksum; by default it adds nothing.
  virtual void GetChecksum(ESChecksum& ioChecksum);
  /// Reads the object as written with the version pair (inMajor, inMinor).
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) = 0;
  /// Turns what Restore kept as ids back into pointers once every object of a
  /// load exists; by default there is nothing to repair.
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  /// Writes the object under the version pair (inMajor, inMinor).
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) = 0;
};
