// Backgrounds drawn from kept textures.
#include "engine/ui/UITextureBackground.h"

#include "engine/ge/GETexture.h"
#include "engine/ui/UIManager.h"

// Owns one reference to each texture it keeps by name. KeepTexture takes the reference over,
// FindKeptTexture lends the entry out without adding one, and ReleaseTextures gives all of them
// back. Both unloading and destruction end there.
UITextureBackground::~UITextureBackground() { ReleaseTextures(); }

int UITextureBackground::UnloadBackground() {
  ReleaseTextures();
  return 0;
}

void UITextureBackground::GetWindowSize(float& outWidth, float& outHeight) const {
  const UIManager* theManager = GetForm() != nullptr ? GetForm()->GetManager() : nullptr;
  outWidth = theManager != nullptr ? static_cast<float>(theManager->GetWindowWidth()) : kuiDesignWidth;
  outHeight = theManager != nullptr ? static_cast<float>(theManager->GetWindowHeight()) : kuiDesignHeight;
}

void UITextureBackground::KeepTexture(const std::string& inName, GETexture* inTexture, uint32_t inWidth,
                                      uint32_t inHeight) {
  // A null texture leaves what the name already holds and never enters the map, so ReleaseTextures
  // can dereference every entry unchecked.
  if (inTexture == nullptr) return;
  KeptTexture& theKept = mTextures[inName];
  // Null here means operator[] has just created the entry.
  if (theKept.mTexture != nullptr) theKept.mTexture->Dereference();
  theKept = KeptTexture{inTexture, inWidth, inHeight};
}

const UITextureBackground::KeptTexture* UITextureBackground::FindKeptTexture(const std::string& inName) const {
  const auto theFound = mTextures.find(inName);
  // An entry with a zero side is hidden from callers but still holds its reference until release.
  if (theFound == mTextures.end() || theFound->second.mWidth == 0 || theFound->second.mHeight == 0) return nullptr;
  return &theFound->second;
}

void UITextureBackground::ReleaseTextures() {
  for (auto& [theName, theKept] : mTextures) theKept.mTexture->Dereference();
  // Emptying the map keeps a second call, such as the destructor after an unload, from
  // dereferencing twice.
  mTextures.clear();
}

void UITextureBackground::SetPictureStageModes(GETexture& ioTexture, float inMipMapBias) {
  ioTexture.SetStageAlphaMode(0, 2);
  ioTexture.SetStageColorMode(0, 2);
  ioTexture.SetStageMinFilterMode(0, 2);
  ioTexture.SetStageMagFilterMode(0, 2);
  ioTexture.SetStageMipFilterMode(0, 1);
  ioTexture.SetStageMipMapBias(0, inMipMapBias);
  ioTexture.SetStageTextureAddressingMode(0, 0);
}
