// Fuzzes the game database table readers: the first byte chooses the table
// type, the rest is the table file.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (4u << 20)) return 0;
  FSMemoryFile theFile(inData + 1, static_cast<uint32_t>(inSize - 1));
  (void)KDLoadDatabaseTable(inData[0] % 64, theFile);
  KDReleaseDatabaseTables();
  return 0;
}
