// Sounds by file name: the headless back-end checks that the file exists on
// the search path and hands out ids; nothing is heard.
#include "engine/se/SESoundManager.h"

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/se/SESMInstanceNode.h"

#include <algorithm>
#include <cmath>

SESoundManager* gSoundManager = nullptr;

SESoundManager::SESoundManager(FSPath* inPath, SEConductor* inConductor, uint32_t /*inPoolSize*/,
                               uint32_t /*inFlags*/)
    : mConductor(inConductor) {
  SetSearchPath(inPath);
}

SESoundManager::~SESoundManager() {
  StopAllInstances();
  SetSearchPath(nullptr);
}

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

SESMInstanceNode* SESoundManager::PlayAndReturnReferencedNode(int32_t inSoundID, float inVolume, uint8_t inFlag,
                                                              float inPan, float inRate) {
  std::lock_guard theGuard(mLock);
  if (mLoaded.count(inSoundID) == 0) return nullptr;
  // Instances that ended are forgotten as new ones start.
  std::erase_if(mInstances, [](SESMInstanceNode* inNode) {
    if (inNode->IsPlaying()) return false;
    inNode->Dereference();
    return true;
  });
  auto* theNode = new SESMInstanceNode(inSoundID, mNextPlayID++, inVolume, inPan, inRate, inFlag);
  theNode->Reference();  // the manager's; the count's first is the caller's
  mInstances.push_back(theNode);
  return theNode;
}

void SESoundManager::StopAllInstances() {
  std::vector<SESMInstanceNode*> theInstances;
  {
    std::lock_guard theGuard(mLock);
    theInstances.swap(mInstances);
  }
  for (SESMInstanceNode* theNode : theInstances) {
    theNode->Stop();
    theNode->Dereference();
  }
}

uint32_t SESoundManager::GetPlayingInstanceCount() const {
  std::lock_guard theGuard(mLock);
  return static_cast<uint32_t>(
      std::count_if(mInstances.begin(), mInstances.end(), [](const SESMInstanceNode* inNode) { return inNode->IsPlaying(); }));
}

void SESoundManager::SetListener(const GE3DPoint& inPosition, const GE3DPoint& inRight) {
  std::lock_guard theGuard(mLock);
  mListener = inPosition;
  mListenerRight = inRight;
}

void SESoundManager::ComputePositional(const GE3DPoint& inPoint, float& outVolume, float& outPan,
                                       float& outAttenuation) const {
  std::lock_guard theGuard(mLock);
  const float theX = inPoint.x - mListener.x, theY = inPoint.y - mListener.y, theZ = inPoint.z - mListener.z;
  const float theDistance = std::sqrt(theX * theX + theY * theY + theZ * theZ);
  outAttenuation = 1.0f;
  if (theDistance > kFullVolumeDistance) {
    outAttenuation = std::max(0.0f, 1.0f - (theDistance - kFullVolumeDistance) / (kSilentDistance - kFullVolumeDistance));
  }
  const float theRightLength = std::sqrt(mListenerRight.x * mListenerRight.x + mListenerRight.y * mListenerRight.y +
                                         mListenerRight.z * mListenerRight.z);
  outPan = 0.0f;
  if (theDistance > 0.0f && theRightLength > 0.0f) {
    const float theSide = (theX * mListenerRight.x + theY * mListenerRight.y + theZ * mListenerRight.z) /
                          (theDistance * theRightLength);
    outPan = std::clamp(theSide, -1.0f, 1.0f);
  }
  outVolume = outAttenuation;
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
