// Fuzzes the reader of table 38 and its lookups by position.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  KDDNewGfxEffects::LoadTable(theStream);
  // Both ends are overstepped by one: with two entries the positions are -1, 0, 1 and 2.
  for (int64_t thePosition = -1; thePosition <= KDDNewGfxEffects::GetCount(); ++thePosition)
    KDDNewGfxEffects::GetEffectName(thePosition);
  // The table outlives the call, so it is released before the next input.
  KDDNewGfxEffects::ReleaseTable();
  return 0;
}
