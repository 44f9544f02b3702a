// The per-model cache of optimized interfaces.
#include "engine/ge/GEModelInterfaceCache.h"

#include "engine/ge/GEOptimizedModelInterface.h"
#include "engine/ge/GERasterizer.h"

// Keeps a table of interfaces by rasterizer and screen and counts their references by hand.
// GetInterface looks a pair up under the lock and otherwise goes to CreateCachedInterface, which
// makes and stores the interface while that lock is still held, so two threads asking for one pair
// cannot both fill its entry. Each stored interface carries one reference for the table, which the
// destructor gives back.
GEModelInterfaceCache::~GEModelInterfaceCache() {
  for (auto& [theRasterizer, theList] : mInterfaces) {
    for (GEOptimizedModelInterface* theInterface : theList) {
      if (theInterface != nullptr) theInterface->Dereference();
    }
  }
}

GEOptimizedModelInterface* GEModelInterfaceCache::GetInterface(GERasterizer* inRasterizer, uint32_t inScreenNumber) {
  TSCriticalSectionGuard theGuard(mLock);
  const auto theFound = mInterfaces.find(inRasterizer);
  if (theFound != mInterfaces.end() && inScreenNumber < theFound->second.size()) {
    GEOptimizedModelInterface* theInterface = theFound->second[inScreenNumber];
    if (theInterface != nullptr) {
      theInterface->Reference();
      return theInterface;
    }
  }
  return CreateCachedInterface(inRasterizer, inScreenNumber);
}

GEOptimizedModelInterface* GEModelInterfaceCache::CreateCachedInterface(GERasterizer* inRasterizer,
                                                                        uint32_t inScreenNumber) {
  GEOptimizedModelInterface* theInterface =
      GEOptimizedModelInterface::CreateInterface(mModel, inRasterizer, inScreenNumber);
  auto theFound = mInterfaces.find(inRasterizer);
  if (theFound == mInterfaces.end()) {
    // A null rasterizer gets an empty list, so the size test below hands its interface out
    // unstored.
    const uint32_t theCount = inRasterizer != nullptr ? inRasterizer->GetScreenCount() : 0;
    theFound = mInterfaces.emplace(inRasterizer, std::vector<GEOptimizedModelInterface*>(theCount, nullptr)).first;
  }
  // A screen the list has no entry for (the rasterizer gained screens after
  // it was first seen) is not stored: the caller takes the maker's reference.
  if (inScreenNumber >= theFound->second.size()) return theInterface;
  // The maker's reference becomes the table's and the next line adds the caller's, so a fresh
  // interface leaves here with both.
  theFound->second[inScreenNumber] = theInterface;
  theInterface->Reference();
  return theInterface;
}

uint32_t GEModelInterfaceCache::GetListLength(GERasterizer* inRasterizer) {
  TSCriticalSectionGuard theGuard(mLock);
  const auto theFound = mInterfaces.find(inRasterizer);
  return theFound != mInterfaces.end() ? static_cast<uint32_t>(theFound->second.size()) : 0;
}

// Adds no reference, unlike GetInterface: the pointer is good only while the cache or another
// holder keeps the interface.
GEOptimizedModelInterface* GEModelInterfaceCache::PeekEntry(GERasterizer* inRasterizer, uint32_t inScreenNumber) {
  TSCriticalSectionGuard theGuard(mLock);
  const auto theFound = mInterfaces.find(inRasterizer);
  if (theFound == mInterfaces.end() || inScreenNumber >= theFound->second.size()) return nullptr;
  return theFound->second[inScreenNumber];
}
