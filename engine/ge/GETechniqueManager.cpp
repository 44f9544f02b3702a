// The technique registry and the choice of a technique per quality setting.
#include "engine/ge/GETechniqueManager.h"

#include "engine/ge/GETechnique.h"

// Keeps the registered techniques with a pass flag for each one per rasterizer screen, and picks
// from those that passed by id and quality. The flag lists run parallel to the technique list, so
// registration extends every list. All public methods take mLock.
GETechniqueManager::GETechniqueManager() = default;
// Defined here, where GETechnique is a complete type, because destroying the unique_ptr elements
// needs its destructor.
GETechniqueManager::~GETechniqueManager() = default;

void GETechniqueManager::RegisterTechnique(GETechnique* inTechnique) {
  if (inTechnique == nullptr) return;
  const std::lock_guard theGuard(mLock);
  mTechniques.emplace_back(inTechnique);
  // A technique registered after validation has not been asked yet.
  for (auto& [theKey, theRunnable] : mRunnable) theRunnable.push_back(false);
}

uint32_t GETechniqueManager::ValidateTechniques(GERasterizer* inRasterizer, uint32_t inScreen) {
  const std::lock_guard theGuard(mLock);
  return ValidateLocked(inRasterizer, inScreen);
}

// The caller must hold mLock, as std::mutex cannot be locked twice by one thread.
uint32_t GETechniqueManager::ValidateLocked(GERasterizer* inRasterizer, uint32_t inScreen) {
  std::vector<bool>& theRunnable = mRunnable[ScreenKey(inRasterizer, inScreen)];
  theRunnable.assign(mTechniques.size(), false);
  uint32_t thePassed = 0;
  for (size_t i = 0; i < mTechniques.size(); ++i) {
    theRunnable[i] = mTechniques[i]->Validate(inRasterizer, inScreen) == keseOK;
    if (theRunnable[i]) ++thePassed;
  }
  return thePassed;
}

GETechnique* GETechniqueManager::GetTechnique(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inID,
                                              uint32_t inQuality) {
  const std::lock_guard theGuard(mLock);
  auto theFound = mRunnable.find(ScreenKey(inRasterizer, inScreen));
  if (theFound == mRunnable.end()) {
    // Validation inserts the missing entry, so the second lookup cannot fail.
    ValidateLocked(inRasterizer, inScreen);
    theFound = mRunnable.find(ScreenKey(inRasterizer, inScreen));
  }
  const std::vector<bool>& theRunnable = theFound->second;
  GETechnique* theServing = nullptr;
  GETechnique* theSubstitute = nullptr;
  for (size_t i = 0; i < mTechniques.size(); ++i) {
    GETechnique* const theTechnique = mTechniques[i].get();
    if (theTechnique->GetID() != inID || !theRunnable[i]) continue;
    const uint32_t theLevel = theTechnique->GetLevel();
    // With levels 0, 50 and 100, quality 30 picks 50; with only 0 and 20 it falls back to 20. On
    // equal levels the first registered wins.
    if (theLevel >= inQuality) {
      if (theServing == nullptr || theLevel < theServing->GetLevel()) theServing = theTechnique;
    } else if (theSubstitute == nullptr || theLevel > theSubstitute->GetLevel()) {
      theSubstitute = theTechnique;
    }
  }
  return theServing != nullptr ? theServing : theSubstitute;
}

uint32_t GETechniqueManager::GetTechniqueCount() const {
  const std::lock_guard theGuard(mLock);
  return static_cast<uint32_t>(mTechniques.size());
}

GETechnique* GETechniqueManager::GetRegisteredTechnique(uint32_t inIndex) const {
  const std::lock_guard theGuard(mLock);
  return inIndex < mTechniques.size() ? mTechniques[inIndex].get() : nullptr;
}
