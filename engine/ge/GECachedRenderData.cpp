// Resetting a cached copy.
#include "engine/ge/GECachedRenderData.h"

void GECachedRenderData::ResetCache() {
  mParts.clear();
  mFactor = 1.0f;
  mFresh = true;
  mValid = false;
  mFilled = false;
  mExtra[1] = 0;
}
