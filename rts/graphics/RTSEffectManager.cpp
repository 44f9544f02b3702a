// The effect definition cache.
#include "rts/graphics/RTSEffectManager.h"

#include <cstdio>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "rts/graphics/RTSEffect.h"

// Serves effect trees by name from one map and reads a tree through the data path on a miss.
// GetEffect holds the lock for the whole read; meanwhile the file reader reaches the manager
// through sInstance and enters child nodes with CreateChildEffect, while the root is entered last,
// once its read has succeeded. The map owns the reference a node is created with, so taking an
// entry out and giving that reference back belong together.
RTSEffectManager* gEffectClassManager = nullptr;
RTSEffectManager* RTSEffectManager::sInstance = nullptr;

namespace {
constexpr const char* kFolder = "effects\\";
constexpr const char* kExtension = ".edf";

// Lists children before their parent and the root last; the recursion goes as deep as the tree.
void CollectPostOrder(RTSEffect* inNode, std::vector<RTSEffect*>& ioNodes) {
  for (RTSEffect* theChild : inNode->mChildren) CollectPostOrder(theChild, ioNodes);
  ioNodes.push_back(inNode);
}
}  // namespace

RTSEffectManager::RTSEffectManager(FSPath* inDataPath) : mDataPath(inDataPath) {
  if (mDataPath != nullptr) mDataPath->AddReference();
  sInstance = this;
}

RTSEffectManager::~RTSEffectManager() {
  // A manager made later takes sInstance over, and an older one that dies after that must not
  // clear it.
  if (sInstance == this) sInstance = nullptr;
  if (mDataPath != nullptr) mDataPath->Dereference();
}

UWideString RTSEffectManager::GetChildKey(const RTSEffect* inEffect) {
  // The whole address: a shorter form could give two children one key.
  return UWideString(std::to_string(reinterpret_cast<uintptr_t>(inEffect)));
}

RTSEffect* RTSEffectManager::GetEffect(const UWideString& inName) {
  const std::string thePath = kFolder + inName.ToUTF8() + kExtension;
  TSCriticalSectionGuard theGuard(mCriticalSection);
  // The key folds case while the path keeps the caller's spelling: "Fire" looks for
  // effects\Fire.edf but is cached as "fire".
  const UWideString theKey = inName.ToLower();
  const auto theFound = mCache.find(theKey);
  if (theFound != mCache.end()) return theFound->second;
  if (mDataPath == nullptr) return nullptr;
  FSFileSpec* theFile = nullptr;
  if (mDataPath->FindFile(thePath, theFile) != keseOK || theFile == nullptr) {
    delete theFile;
    return nullptr;
  }
  auto* theEffect = new RTSEffect();
  const int theResult = theEffect->Load(*theFile);
  delete theFile;
  if (theResult != kRTSResultOK) {
    // Every node the failed read made goes with it, so that a retry starts
    // from nothing.
    DiscardTree(theEffect);
    return nullptr;
  }
  mCache.emplace(theKey, theEffect);
  return theEffect;
}

RTSEffect* RTSEffectManager::CreateChildEffect() {
  auto* theEffect = new RTSEffect();
  mCache.emplace(GetChildKey(theEffect), theEffect);
  return theEffect;
}

void RTSEffectManager::EraseEntryOf(const RTSEffect* inEffect) {
  for (auto theEntry = mCache.begin(); theEntry != mCache.end(); ++theEntry) {
    if (theEntry->second == inEffect) {
      mCache.erase(theEntry);
      return;
    }
  }
}

void RTSEffectManager::DiscardTree(RTSEffect* inRoot) {
  if (inRoot == nullptr) return;
  TSCriticalSectionGuard theGuard(mCriticalSection);
  std::vector<RTSEffect*> theNodes;
  CollectPostOrder(inRoot, theNodes);
  // All links go first, while every node is still alive; giving references back in the same pass
  // could free a node that a later one is still linked to. GetEffect calls this with the lock
  // held, so the lock must let its own thread enter again.
  for (RTSEffect* theNode : theNodes) theNode->RemoveAllChildren();
  for (RTSEffect* theNode : theNodes) {
    // A root that failed to load has no entry yet, so nothing is erased for it, but its creation
    // reference is still given back.
    EraseEntryOf(theNode);
    theNode->Dereference();
  }
}

int RTSEffectManager::GetEffectName(const RTSEffect* inEffect, UWideString& outName) const {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (const auto& [theKey, theEffect] : mCache) {
    if (theEffect == inEffect) {
      outName = theKey;
      return kRTSResultOK;
    }
  }
  return kRTSResultNotFound;
}

int RTSEffectManager::RemoveEffect(RTSEffect* inEffect) {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (auto theEntry = mCache.begin(); theEntry != mCache.end(); ++theEntry) {
    if (theEntry->second != inEffect) continue;
    // A count of 1 is the cache's own reference; anything above it means that a user or a link
    // still holds the node.
    if (inEffect->GetReferenceCount() != 1) return kRTSResultInUse;
    mCache.erase(theEntry);
    inEffect->Dereference();
    return kRTSResultOK;
  }
  return kRTSResultNotFound;
}

void RTSEffectManager::Clear() {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  for (auto& theEntry : mCache) theEntry.second->RemoveAllChildren();
  for (auto& theEntry : mCache) theEntry.second->Dereference();
  mCache.clear();
}

uint32_t RTSEffectManager::GetCachedCount() const {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  return static_cast<uint32_t>(mCache.size());
}

std::string RTSEffectManager::DumpUsed() const {
  TSCriticalSectionGuard theGuard(mCriticalSection);
  std::string theReport;
  for (const auto& [theKey, theEffect] : mCache) {
    if (theEffect->GetParent() != nullptr) continue;
    // The cache holds one reference and each child link another.
    const int32_t theUsers = theEffect->GetReferenceCount() - 1 - static_cast<int32_t>(theEffect->GetChildCount());
    // This takes the effect data lock inside the cache lock, so code that holds the data lock must
    // not call into the cache.
    const int32_t theDataUses = theEffect->GetDataUseCount();
    if (theUsers <= 0 && theDataUses == 0) continue;
    char theLine[256];
    std::snprintf(theLine, sizeof theLine, "effect \"%s\": users %d, media uses %d\n", theKey.ToUTF8().c_str(),
                  static_cast<int>(theUsers), static_cast<int>(theDataUses));
    theReport += theLine;
  }
  return theReport;
}
