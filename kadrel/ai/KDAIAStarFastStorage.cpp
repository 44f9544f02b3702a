// Whole-grid clearing of the fast storages.
#include "kadrel/ai/KDAIAStarFastStorage.h"

void KDAIAStarFastStorage::AllocateNodes(int32_t inSize1, int32_t inSize2) {
  if (!FitGrids(inSize1, inSize2, true)) ClearAll();
  mDirty = U2DRectangle{};
  mDirtyValid = false;
}
