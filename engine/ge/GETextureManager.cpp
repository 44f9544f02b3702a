// Texture cache: see GETextureManager.h.
#include "engine/ge/GETextureManager.h"

#include <atomic>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GESurface.h"

// Caches file textures under their lower-case name and description, with one mutex guarding the
// map, the load counter and the capabilities. A cached texture carries one reference for the map
// and one for each caller LoadTexture served, so a count of 1 means that only the cache holds it.
// MakeTexture stays outside all this: its textures are not in the map, and RemoveTexture and
// ReloadTexture answer keseNotFound for them.
GETextureManager* gTextureManager = nullptr;

GETextureManager::GETextureManager(FSPath* inRootPath) : mRootPath(inRootPath) {
  if (mRootPath != nullptr) mRootPath->AddReference();
}

GETextureManager::~GETextureManager() {
  Clear();
  if (mRootPath != nullptr) mRootPath->Dereference();
}

GETexture* GETextureManager::MakeTexture(const UWideString& inName, const GETextureDescription& inDescription,
                                         const GESurface& inSurface) {
  FSMemoryFile theFile;
  // The picture is encoded as a TGA file in memory, so the texture holds file bytes just as a
  // loaded one does.
  if (inSurface.SaveAsTGA(theFile) != keseOK) return nullptr;
  static std::atomic<uint32_t> sMade{0};
  // The counter is raised before use: the first texture made from the name "map" becomes "map#1",
  // and the next one made from any name ends in "#2".
  const UWideString theName(inName.ToUTF8() + "#" + std::to_string(++sMade));
  const auto* theBytes = static_cast<const unsigned char*>(theFile.GetData());
  return new GETexture(theName, inDescription, std::vector<unsigned char>(theBytes, theBytes + theFile.GetLength()));
}

GETexture* GETextureManager::LoadTexture(const UWideString& inName, const GETextureDescription& inDescription,
                                         bool) {
  if (inName.IsEmpty() || mRootPath == nullptr) return nullptr;
  auto theKey = std::make_pair(inName.ToLower().ToUTF8(), inDescription);
  // The lock is held through the file read, so two threads asking for the same new texture cannot
  // both load it; the second finds the first one's entry.
  const std::lock_guard theGuard(mLock);
  if (auto theFound = mTextures.find(theKey); theFound != mTextures.end()) {
    theFound->second->Reference();
    return theFound->second;
  }
  for (const char* theExtension : kExtensions) {
    // The file search refuses names that would leave the data folders.
    FSFileSpec theFile;
    if (mRootPath->FindFile(inName.ToUTF8() + theExtension, theFile) != keseOK) continue;
    ++mFileLoads;
    FSMemoryFile theBytes;
    // The first extension found decides: if that file cannot be read, the later extensions are not
    // tried. Failures are not cached, so the next request searches again.
    if (theBytes.Load(theFile) != keseOK) return nullptr;
    auto* theTexture = new GETexture(inName, inDescription, theBytes.GetBytes());
    mTextures.emplace(std::move(theKey), theTexture);  // the cache's reference
    theTexture->Reference();                           // the caller's
    return theTexture;
  }
  return nullptr;
}

ESResult GETextureManager::RemoveTexture(GETexture* inTexture) {
  const std::lock_guard theGuard(mLock);
  for (auto theEntry = mTextures.begin(); theEntry != mTextures.end(); ++theEntry) {
    if (theEntry->second != inTexture) continue;
    // LoadTexture cannot hand out another reference during this test, because it needs the same
    // lock.
    if (inTexture->GetReferenceCount() != 1) return keseFailed;
    mTextures.erase(theEntry);
    inTexture->Dereference();
    return keseOK;
  }
  return keseNotFound;
}

ESResult GETextureManager::ReloadTexture(GETexture* inTexture) {
  const std::lock_guard theGuard(mLock);
  // Only pointers are compared, so inTexture itself is not read.
  for (const auto& [theKey, theTexture] : mTextures) {
    if (theTexture == inTexture) return keseOK;
  }
  return keseNotFound;
}

void GETextureManager::Clear() {
  const std::lock_guard theGuard(mLock);
  // Only the cache's references go. Textures held elsewhere live on, but a later LoadTexture reads
  // their files anew.
  for (auto& [theKey, theTexture] : mTextures) theTexture->Dereference();
  mTextures.clear();
}

uint32_t GETextureManager::GetTextureCount() const {
  const std::lock_guard theGuard(mLock);
  return static_cast<uint32_t>(mTextures.size());
}

uint32_t GETextureManager::GetFileLoadCount() const {
  const std::lock_guard theGuard(mLock);
  return mFileLoads;
}

void GETextureManager::DumpAllLoadedMedia(std::string& outReport) const {
  const std::lock_guard theGuard(mLock);
  for (const auto& [theKey, theTexture] : mTextures)
    outReport += "texture " + theKey.first + " references " + std::to_string(theTexture->GetReferenceCount()) + "\n";
}

void GETextureManager::SetRasterizerCapability(uint32_t inCapability, bool inPresent) {
  const std::lock_guard theGuard(mLock);
  mCapabilities[inCapability] = inPresent;
}

bool GETextureManager::GetRasterizerCapability(uint32_t inCapability) const {
  const std::lock_guard theGuard(mLock);
  // Looking up with find leaves the map unchanged, where the index operator would add an entry for
  // an unknown capability.
  const auto theFound = mCapabilities.find(inCapability);
  return theFound != mCapabilities.end() && theFound->second;
}
