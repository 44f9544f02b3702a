// The renderer's reading of texture stage mode numbers.
#include "engine/ge/GETextureStageModes.h"

#include <algorithm>

#include "engine/ge/GETexture.h"

namespace {

// Translates a stage's numbers into the renderer's sampler settings and combine operation, without
// keeping any state. Numbers not listed fall to a default instead of failing; here the caller
// supplies it, since the two operations that pick one argument differ in theirs.
GEStageOperation ArgumentSource(uint32_t inArgument, GEStageOperation inDefault) {
  switch (inArgument) {
    case 1: return GEStageOperation::kColour;
    case 2: return GEStageOperation::kTexture;
    default: return inDefault;
  }
}

}  // namespace

GESamplerModes GESamplerModesOf(const GETextureStage& inStage) {
  GESamplerModes theModes;
  theModes.mSmoothMinify = inStage.mMinFilterMode != 1;
  theModes.mSmoothMagnify = inStage.mMagFilterMode != 1;
  switch (inStage.mMipFilterMode) {
    case 0: theModes.mMip = GEMipSelection::kNone; break;
    case 1: theModes.mMip = GEMipSelection::kNearestLevel; break;
    default: theModes.mMip = GEMipSelection::kBlendedLevels; break;
  }
  // The bias shifts between levels; without levels there is nothing to shift.
  theModes.mLodBias = theModes.mMip == GEMipSelection::kNone ? 0.0f : inStage.mMipMapBias;
  if (inStage.mMipFilterMode == 3 || inStage.mMinFilterMode == 3) {
    // At least 1 is passed on, even when the stage holds 0.
    theModes.mMaxAnisotropy = static_cast<float>(std::max<uint32_t>(inStage.mMaxAnisotropy, 1));
  }
  theModes.mRepeat = inStage.mAddressingMode != 0;
  return theModes;
}

GEStageOperation GEStageOperationOf(uint32_t inPackedMode) {
  // This must come before the unpacking: 999 has the low byte 231, which would end up as
  // kModulate.
  if (inPackedMode == GETexture::kStageEnd) return GEStageOperation::kColour;
  const uint32_t theOperation = inPackedMode & 0xFFu;
  const uint32_t theFirst = (inPackedMode >> 8) & 0xFFu;
  const uint32_t theSecond = (inPackedMode >> 16) & 0xFFu;
  switch (theOperation) {
    case 1: return GEStageOperation::kColour;
    case 2: return ArgumentSource(theFirst, GEStageOperation::kTexture);
    // For example, PackStageMode(3, 1, 2) ignores the first argument and gives kTexture from the
    // second, while operation 2 with the same arguments gives kColour.
    case 3: return ArgumentSource(theSecond, GEStageOperation::kColour);
    case 4: return GEStageOperation::kAdd;
    default: return GEStageOperation::kModulate;
  }
}
