// The sector list of a path area.
#include "kadrel/ai/KDAIPathArea.h"

#include <algorithm>

// Both edits binary-search the sorted ids, so adding a present id or removing an absent one
// changes nothing.
void KDAIPathArea::AddSector(uint16_t inSectorId) {
  const auto theAt = std::lower_bound(mSectorIds.begin(), mSectorIds.end(), inSectorId);
  if (theAt == mSectorIds.end() || *theAt != inSectorId) mSectorIds.insert(theAt, inSectorId);
}

void KDAIPathArea::RemoveSector(uint16_t inSectorId) {
  const auto theAt = std::lower_bound(mSectorIds.begin(), mSectorIds.end(), inSectorId);
  // With 3 and 8 stored, removing 5 lands on 8; the equality test keeps 8 from being erased.
  if (theAt != mSectorIds.end() && *theAt == inSectorId) mSectorIds.erase(theAt);
}
