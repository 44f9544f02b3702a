// A file of a magic number and a version alone: the start of the definition
// formats, for the tests of their refusals.
#pragma once

#include <cstdint>

#include "engine/fs/FSMemoryFile.h"

inline FSMemoryFile TestHeaderFile(uint32_t inMagic, uint32_t inVersion) {
  FSMemoryFile theFile;
  theFile.Write(inMagic);
  theFile.Write(inVersion);
  theFile.Rewind();
  return theFile;
}
