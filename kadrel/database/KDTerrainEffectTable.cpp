// Reading and releasing the terrain-effect table.
#include "kadrel/database/KDTerrainEffectTable.h"

#include <cstring>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/database/KDMediaTables.h"

namespace {

std::vector<std::unique_ptr<KDTerrainEffectRecord>> sTable;

// Starts at the highest byte so that the low byte comes first in the file: 2C 01 00 00 gives 300,
// and FF FF FF FF gives −1. The shifts work on an unsigned value, where the top bit needs no
// special care.
int32_t ReadInt32(const unsigned char* inBytes) {
  uint32_t theValue = 0;
  for (int i = 3; i >= 0; --i) theValue = (theValue << 8) | inBytes[i];
  return static_cast<int32_t>(theValue);
}

}  // namespace

KDGraphicEffect* KDTerrainEffectRecord::Find(int32_t inKey) const {
  const auto theFound = mEffects.find(inKey);
  return theFound != mEffects.end() ? theFound->second : nullptr;
}

// Indexes become pointers here, not at lookup, so the graphic-effect table has to be loaded first;
// loading that table again does not renew the pointers stored here.
ESResult KDLoadTerrainEffectTable(FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  sTable.clear();
  // Bounded by what the file holds, so that a damaged count cannot ask for
  // an endless loop of reads.
  const uint32_t theLeft = inFile.GetLength() - inFile.GetPosition();
  // Dividing avoids a 32-bit product that could wrap: with 150 bytes left, a count of 2 passes and
  // 3 fails.
  if (theCount > theLeft / kkdTerrainEffectRecordBytes) return keseCorruptData;
  std::vector<std::unique_ptr<KDTerrainEffectRecord>> theTable;
  theTable.reserve(theCount);
  for (uint32_t i = 0; i < theCount; ++i) {
    unsigned char theBytes[kkdTerrainEffectRecordBytes];
    std::memset(theBytes, 0, sizeof theBytes);
    theResult = inFile.Read(theBytes, kkdTerrainEffectRecordBytes);
    if (theResult != keseOK) return theResult;
    auto theRecord = std::make_unique<KDTerrainEffectRecord>();
    for (uint32_t k = 0; k < kkdTerrainEffectPairs; ++k) {
      // Pair k has its key at byte 8 + 8k and its index four bytes later; pair 7 ends at byte 71,
      // the record's last.
      const int32_t theKey = ReadInt32(theBytes + 8 + 8 * k);
      if (theKey < 0) continue;
      if (KDGraphicEffect* theEffect = KDGetGraphicEffect(ReadInt32(theBytes + 12 + 8 * k))) {
        theRecord->Set(theKey, theEffect);
      }
    }
    theTable.push_back(std::move(theRecord));
  }
  sTable = std::move(theTable);
  return keseOK;
}

void KDReleaseTerrainEffectTable() { sTable.clear(); }

const std::vector<std::unique_ptr<KDTerrainEffectRecord>>& KDGetTerrainEffectTable() { return sTable; }
