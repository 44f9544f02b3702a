// The shared terrain and water values.
#include "engine/ge/GETerrainParameters.h"

#include "engine/ge/GETexture.h"

GETerrainParameters::~GETerrainParameters() { ReleaseCausticTextures(); }

void GETerrainParameters::SetCausticTextures(const std::vector<GETexture*>& inTextures) {
  for (GETexture* theTexture : inTextures) {
    if (theTexture != nullptr) theTexture->Reference();
  }
  ReleaseCausticTextures();
  for (GETexture* theTexture : inTextures) {
    if (theTexture != nullptr) mCausticTextures.push_back(theTexture);
  }
}

void GETerrainParameters::ReleaseCausticTextures() {
  for (GETexture* theTexture : mCausticTextures) theTexture->Dereference();
  mCausticTextures.clear();
}
