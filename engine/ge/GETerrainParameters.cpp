// The shared terrain and water values.
#include "engine/ge/GETerrainParameters.h"

#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GETexture.h"

// Keeps counted references to the ground and caustic textures and copies the mesh into plain
// arrays that drawing can read instead of the mesh. The setters take the new references before
// they drop the old ones, and destruction drops whatever is still held.
GETerrainParameters::~GETerrainParameters() {
  ReleaseCausticTextures();
  SetGroundTexture(nullptr);
}

void GETerrainParameters::SetGroundTexture(GETexture* inTexture) {
  // Counting up first keeps the texture alive when the one already held is set again and this is
  // its last reference.
  if (inTexture != nullptr) inTexture->Reference();
  if (mGroundTexture != nullptr) mGroundTexture->Dereference();
  mGroundTexture = inTexture;
}

void GETerrainParameters::SetCausticTextures(const std::vector<GETexture*>& inTextures) {
  for (GETexture* theTexture : inTextures) {
    if (theTexture != nullptr) theTexture->Reference();
  }
  ReleaseCausticTextures();
  for (GETexture* theTexture : inTextures) {
    // Nulls are skipped as in the counting loop, and a texture listed twice is stored twice, so a
    // later release drops exactly what was taken.
    if (theTexture != nullptr) mCausticTextures.push_back(theTexture);
  }
}

void GETerrainParameters::ReleaseCausticTextures() {
  for (GETexture* theTexture : mCausticTextures) theTexture->Dereference();
  mCausticTextures.clear();
}

void GETerrainParameters::CaptureTerrain(const GETerrainMesh& inMesh, bool inShowAll) {
  const int32_t theSide = inMesh.GetVerticesPerSide();
  const size_t theCount = theSide > 0 ? static_cast<size_t>(theSide) * static_cast<size_t>(theSide) : 0;
  mTerrain.mSide = theSide > 0 ? theSide : 0;
  mTerrain.mHeights.resize(theCount);
  mTerrain.mSets.resize(theCount);
  mTerrain.mSight.resize(theCount);
  for (int32_t r = 0; r < mTerrain.mSide; ++r) {
    for (int32_t c = 0; c < mTerrain.mSide; ++c) {
      const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(theSide);
      mTerrain.mHeights[i] = inMesh.GetZ(c, r);
      mTerrain.mSets[i] = inMesh.GetTerrainByte(c, r);
      const uint16_t theCountSeen = inMesh.GetViewCount(c, r);
      // A view count of 5 gives 2, 1 gives 1 and 0 gives 0.
      mTerrain.mSight[i] = inShowAll ? 2 : theCountSeen > 1 ? 2 : theCountSeen == 1 ? 1 : 0;
    }
  }
}

GEColor GETerrainParameters::GetSetColor(uint32_t inNumber) const {
  return inNumber < mSetColors.size() ? mSetColors[inNumber] : GEColor{0.5f, 0.5f, 0.5f, 1.0f};
}
