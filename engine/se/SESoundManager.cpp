// Sounds by file name: the headless back-end checks that the file exists on
// the search path and hands out ids; nothing is heard.
#include "engine/se/SESoundManager.h"

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SEWaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>

SESoundManager* gSoundManager = nullptr;

namespace {

/// Wall time, ms, on a steady clock: how long a sound has played.
uint32_t NowMilliseconds() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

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
  // The length is known when the file reads as a sound; a file that does
  // not is still loaded, as the back-end plays nothing anyway.
  if (theFile.Open(kfsOpenRead) == keseOK) {
    const uint32_t theLength = theFile.GetLength();
    if (theLength <= kSEWaveMaxBytes) {
      std::vector<uint8_t> theBytes(theLength);
      SEWaveSound theSound;
      if (theFile.Read(theBytes.data(), theLength) == keseOK &&
          SEReadWave(theBytes.data(), theLength, theSound) == keseOK) {
        mDurations[outSoundID] = theSound.GetDurationMilliseconds();
      }
    }
    theFile.Close();
  }
  return keseOK;
}

ESResult SESoundManager::Unload(int32_t inSoundID) {
  std::lock_guard theGuard(mLock);
  mOneShots.erase(inSoundID);
  mDurations.erase(inSoundID);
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
  for (const auto& [theID, theSample] : mOneShotSounds) {
    if (SESMInstanceNode* const theNode = FindNode(theID)) theNode->Stop();
  }
  mOneShotSounds.clear();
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

SESMInstanceNode* SESoundManager::FindNode(int32_t inID) const {
  for (SESMInstanceNode* theNode : mInstances) {
    if (theNode->GetPlayID() == inID && theNode->IsPlaying()) return theNode;
  }
  return nullptr;
}

SESMInstanceNode* SESoundManager::StartNode(const SESoundDescription& inDescription) {
  if (mLoaded.count(inDescription.mSampleID) == 0) return nullptr;
  std::erase_if(mInstances, [](SESMInstanceNode* inNode) {
    if (inNode->IsPlaying()) return false;
    inNode->Dereference();
    return true;
  });
  auto* theNode = new SESMInstanceNode(inDescription.mSampleID, mNextPlayID++, inDescription.mVolume,
                                       inDescription.mPan, inDescription.mFrequency, inDescription.mSecondFlag);
  theNode->SetLooping(inDescription.mLooping != 0);
  theNode->SetStartPosition(inDescription.mStartPosition);
  theNode->SetStartTime(NowMilliseconds());
  mInstances.push_back(theNode);  // the count's first reference is the manager's
  return theNode;
}

int32_t SESoundManager::Play(const SESoundDescription& inDescription) {
  std::lock_guard theGuard(mLock);
  SESMInstanceNode* const theNode = StartNode(inDescription);
  return theNode != nullptr ? theNode->GetPlayID() : -1;
}

SESMInstanceNode* SESoundManager::PlayAndReturnReferencedNode(const SESoundDescription& inDescription) {
  std::lock_guard theGuard(mLock);
  SESMInstanceNode* const theNode = StartNode(inDescription);
  if (theNode != nullptr) theNode->Reference();
  return theNode;
}

void SESoundManager::SetSoundParameters(int32_t inID, float inVolume, float inPan, float inFrequency, bool) {
  std::lock_guard theGuard(mLock);
  if (SESMInstanceNode* const theNode = FindNode(inID)) theNode->SetParameters(inVolume, inPan, inFrequency);
}

void SESoundManager::SetSoundParameters(SESMInstanceNode* inNode, float inVolume, float inPan, float inFrequency,
                                        bool) {
  if (inNode != nullptr && inNode->IsPlaying()) inNode->SetParameters(inVolume, inPan, inFrequency);
}

void SESoundManager::Stop(int32_t inID, bool) {
  std::lock_guard theGuard(mLock);
  if (SESMInstanceNode* const theNode = FindNode(inID)) theNode->Stop();
  mOneShotSounds.erase(inID);
}

void SESoundManager::Stop(SESMInstanceNode* inNode, bool) {
  if (inNode == nullptr) return;
  inNode->Stop();
  std::lock_guard theGuard(mLock);
  mOneShotSounds.erase(inNode->GetPlayID());
}

bool SESoundManager::GetIsLooping(const SESMInstanceNode* inNode) const {
  return inNode != nullptr && inNode->GetIsLooping();
}

void SESoundManager::RegisterOneShotSound(int32_t inSampleID, int32_t inID) {
  std::lock_guard theGuard(mLock);
  if (inID != -1) mOneShotSounds[inID] = inSampleID;
}

int32_t SESoundManager::GetSampleID(int32_t inID) const {
  std::lock_guard theGuard(mLock);
  const SESMInstanceNode* const theNode = FindNode(inID);
  return theNode != nullptr ? theNode->GetSoundID() : -1;
}

uint32_t SESoundManager::GetTotalPlayTimeInMilli(int32_t inSampleID) const {
  std::lock_guard theGuard(mLock);
  const auto theFound = mDurations.find(inSampleID);
  return theFound != mDurations.end() ? theFound->second : 0u;
}

uint32_t SESoundManager::GetTimeLeftInMilli(int32_t inID) const {
  std::lock_guard theGuard(mLock);
  const SESMInstanceNode* const theNode = FindNode(inID);
  if (theNode == nullptr) return 0;
  const auto theFound = mDurations.find(theNode->GetSoundID());
  const uint32_t theTotal = theFound != mDurations.end() ? theFound->second : 0u;
  if (theTotal == 0) return 0;
  // The headless back-end plays in wall time from where the sound began.
  const uint32_t thePlayed = theNode->GetStartPosition() + (NowMilliseconds() - theNode->GetStartTime());
  if (theNode->GetIsLooping()) return theTotal - thePlayed % theTotal;
  return thePlayed < theTotal ? theTotal - thePlayed : 0u;
}

void SESoundManager::LastDereference(SESMInstanceNode* inNode) {
  if (inNode == nullptr) return;
  inNode->Stop();
  inNode->Dereference();
}
