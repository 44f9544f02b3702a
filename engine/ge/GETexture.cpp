// Texture stage settings: see GETexture.h.
#include "engine/ge/GETexture.h"

#include "engine/es/ESVerify.h"

GETextureStage* GETexture::Stage(uint32_t inStage) {
  return ESVerify(inStage < kStageCount) ? &mStages[inStage] : nullptr;
}

const GETextureStage& GETexture::GetStage(uint32_t inStage) const {
  return mStages[ESVerify(inStage < kStageCount) ? inStage : 0];
}

void GETexture::SetStageAlphaMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mAlphaMode = inValue;
}
void GETexture::SetStageColorMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mColorMode = inValue;
}
void GETexture::SetStageMinFilterMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMinFilterMode = inValue;
}
void GETexture::SetStageMagFilterMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMagFilterMode = inValue;
}
void GETexture::SetStageMipFilterMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMipFilterMode = inValue;
}
void GETexture::SetStageMipMapBias(uint32_t inStage, float inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMipMapBias = inValue;
}
void GETexture::SetStageTextureAddressingMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mAddressingMode = inValue;
}
void GETexture::SetStageTextureCoordIndex(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mTextureCoordIndex = inValue;
}
void GETexture::SetStageMaxAnisotropy(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMaxAnisotropy = inValue;
}

void GETexture::SetStageTexture(uint32_t inStage, GETexture* inTexture) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mTexture = inTexture;
}
