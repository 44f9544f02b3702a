// Sounds by file name: the headless back-end checks that the file exists on
// the search path and hands out ids; nothing is heard.
#include "engine/se/SESoundManager.h"

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"

SESoundManager* gSoundManager = nullptr;

SESoundManager::SESoundManager(FSPath* inPath, SEConductor* inConductor, uint32_t /*inPoolSize*/,
                               uint32_t /*inFlags*/)
    : mConductor(inConductor) {
  SetSearchPath(inPath);
}

SESoundManager::~SESoundManager() { SetSearchPath(nullptr); }

void SESoundManager::SetSearchPath(FSPath* inPath) {
  std::lock_guard theGuard(mLock);
  if (inPath != nullptr) inPath->AddReference();
  if (mPath != nullptr) mPath->Dereference();
  mPath = inPath;
}

ESResult SESoundManager::Load(const std::string& inName, uint32_t /*inCategory*/, uint32_t /*inFlags*/,
                              int32_t& outSoundID) {
  outSoundID = -1;
  std::lock_guard theGuard(mLock);
  if (mPath == nullptr) return keseFileNotFound;
  FSFileSpec theFile;
  const ESResult theResult = mPath->FindFile(inName, theFile);
  if (theResult != keseOK) return theResult;
  outSoundID = mNextSoundID++;
  mLoaded[outSoundID] = inName;
  return keseOK;
}

ESResult SESoundManager::Unload(int32_t inSoundID) {
  std::lock_guard theGuard(mLock);
  mOneShots.erase(inSoundID);
  return mLoaded.erase(inSoundID) != 0 ? keseOK : keseNotFound;
}

ESResult SESoundManager::Play(int32_t inSoundID, float /*inVolume*/, int32_t& outPlayID) {
  outPlayID = -1;
  std::lock_guard theGuard(mLock);
  if (mLoaded.count(inSoundID) == 0) return keseNotFound;
  outPlayID = mNextPlayID++;
  return keseOK;
}

ESResult SESoundManager::RegisterOneShot(int32_t inSoundID) {
  std::lock_guard theGuard(mLock);
  if (mLoaded.count(inSoundID) == 0) return keseNotFound;
  mOneShots.insert(inSoundID);
  return keseOK;
}

void SESoundManager::StopAllOneShotSounds() {
  std::lock_guard theGuard(mLock);
  for (int32_t theID : mOneShots) mLoaded.erase(theID);
  mOneShots.clear();
}

uint32_t SESoundManager::GetLoadedCount() const {
  std::lock_guard theGuard(mLock);
  return static_cast<uint32_t>(mLoaded.size());
}

void SESoundManager::SetCategory(uint32_t inCategory, uint32_t inPriority, float inShare) {
  std::lock_guard theGuard(mLock);
  mCategories[inCategory] = {inPriority, inShare};
}

// The headless back-end keeps no pool of playing voices.
void SESoundManager::InitializeSoundsPool(uint32_t, uint32_t, uint32_t) {}
void SESoundManager::DumpMemoryPoolInfo() { ESDebugOut("SESoundManager: no voice pool in the headless back-end\n"); }
void SESoundManager::ReleaseSoundsPool() {}
