// Sounds by file name, played through the sound device: samples are read
// with our own ".wav" reader and handed to the device; each playing sound is
// a node with one device voice.
#include "engine/se/SESoundManager.h"

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/se/SEHeadlessSoundDevice.h"
#include "engine/se/SEInitialize.h"
#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundDevice.h"
#include "engine/se/SEWaveFile.h"

#include <algorithm>
#include <cmath>

// Keeps a table of loaded samples and a list of playing nodes in step with the device's voices.
// Load hands samples to the device, and every way of playing goes through StartNode, which pairs a
// voice with a node. The device gives no notice here when a voice runs out, so queries ask it
// through NodePlaying, and ended nodes stay listed until the next Reap. Reap also frees samples,
// once no live node needs them. The private helpers expect mLock to be held already; the mutex is
// not recursive, so they must not call a public method that locks.
SESoundManager* gSoundManager = nullptr;

SESoundManager::SESoundManager(FSPath* inPath, SEConductor* inConductor, uint32_t /*inPoolSize*/,
                               uint32_t /*inFlags*/)
    : mConductor(inConductor), mDevice(SEGetSoundDevice()) {
  // Without a device from the sound service the manager owns a headless one, so mDevice is
  // non-null from here on and the other methods use it unchecked.
  if (mDevice == nullptr) {
    mOwnedDevice = std::make_unique<SEHeadlessSoundDevice>();
    mDevice = mOwnedDevice.get();
  }
  mDevice->SetVoiceLimit(mMaxChannels);
  SetSearchPath(inPath);
}

SESoundManager::SESoundManager(FSPath* inPath, SEConductor* inConductor, SESoundDevice* inDevice)
    : mConductor(inConductor), mDevice(inDevice) {
  mDevice->SetVoiceLimit(mMaxChannels);
  SetSearchPath(inPath);
}

SESoundManager::~SESoundManager() {
  // StopAllInstances takes mLock itself, so it has to run before the guard below. It also ends the
  // voices first, because RemoveSample expects a sample that no voice plays. An owned device is a
  // member and outlives this body.
  StopAllInstances();
  std::lock_guard theGuard(mLock);
  for (const auto& [theID, theSample] : mSamples) mDevice->RemoveSample(theSample.mDeviceSample);
  mSamples.clear();
  if (mPath != nullptr) mPath->Dereference();
  mPath = nullptr;
}

void SESoundManager::SetSearchPath(FSPath* inPath) {
  std::lock_guard theGuard(mLock);
  // The new reference is taken before the old one is dropped, so passing the path already in use
  // cannot release it in between.
  if (inPath != nullptr) inPath->AddReference();
  if (mPath != nullptr) mPath->Dereference();
  mPath = inPath;
}

ESResult SESoundManager::Load(const std::string& inName, uint32_t inCategory, uint32_t /*inFlags*/,
                              int32_t& outSoundID) {
  // Every failure leaves -1 here. An id is drawn from mNextSoundID only after the device has
  // accepted the sample, so failed loads use up no ids.
  outSoundID = -1;
  std::lock_guard theGuard(mLock);
  if (mPath == nullptr) return keseFileNotFound;
  FSFileSpec theFile;
  const ESResult theResult = mPath->FindFile(inName, theFile);
  if (theResult != keseOK) return theResult;
  // A file that does not read as a sound goes to the device as none: the
  // headless device takes it as a sample of unknown length, a real one
  // refuses it.
  SEWaveSound theSound;
  bool theDecoded = false;
  if (theFile.Open(kfsOpenRead) == keseOK) {
    const uint32_t theLength = theFile.GetLength();
    // The size is checked before the buffer is allocated. A longer file is not read at all and
    // reaches the device as null, like one that does not decode.
    if (theLength <= kSEWaveMaxBytes) {
      std::vector<uint8_t> theBytes(theLength);
      theDecoded = theFile.Read(theBytes.data(), theLength) == keseOK &&
                   SEReadWave(theBytes.data(), theLength, theSound) == keseOK;
    }
    theFile.Close();
  }
  const uint32_t theDeviceSample = mDevice->AddSample(theDecoded ? &theSound : nullptr);
  if (theDeviceSample == 0) return keseCorruptData;
  outSoundID = mNextSoundID++;
  Sample& theSample = mSamples[outSoundID];
  theSample.mName = inName;
  theSample.mCategory = inCategory;
  theSample.mDeviceSample = theDeviceSample;
  theSample.mLength = theDecoded ? theSound.GetDurationMilliseconds() : 0u;
  return keseOK;
}

// Marks the sample and lets Reap decide: with no live node it is freed at once, otherwise the
// entry stays until a later Reap finds its sounds ended. A second call for the same id gives
// keseNotFound in either case.
ESResult SESoundManager::Unload(int32_t inSoundID) {
  std::lock_guard theGuard(mLock);
  mOneShots.erase(inSoundID);
  const auto theFound = mSamples.find(inSoundID);
  if (theFound == mSamples.end() || theFound->second.mUnloaded) return keseNotFound;
  theFound->second.mUnloaded = true;
  Reap();
  return keseOK;
}

ESResult SESoundManager::Play(int32_t inSoundID, float inVolume, int32_t& outPlayID) {
  outPlayID = -1;
  std::lock_guard theGuard(mLock);
  const auto theFound = mSamples.find(inSoundID);
  // Checked here although StartNode checks again, because StartNode answers null both for a
  // missing sample and for a busy device, and the caller is to get different results for them.
  if (theFound == mSamples.end() || theFound->second.mUnloaded) return keseNotFound;
  SESoundDescription theDescription;
  theDescription.mSampleID = inSoundID;
  theDescription.mVolume = inVolume;
  SESMInstanceNode* const theNode = StartNode(theDescription);
  if (theNode == nullptr) return keseFailed;
  outPlayID = theNode->GetPlayID();
  return keseOK;
}

// Register a sound after starting it: Reap unloads a registered sample that no live node is
// playing, and StartNode begins with a Reap. Registering an id twice changes nothing, as mOneShots
// is a set.
ESResult SESoundManager::RegisterOneShot(int32_t inSoundID) {
  std::lock_guard theGuard(mLock);
  const auto theFound = mSamples.find(inSoundID);
  if (theFound == mSamples.end() || theFound->second.mUnloaded) return keseNotFound;
  mOneShots.insert(inSoundID);
  return keseOK;
}

// Ends nodes chosen in two ways, by sample (mOneShots) or by single instance (mOneShotSounds).
// Only the samples in mOneShots are unloaded; one whose instance was registered stays loaded for
// further plays.
void SESoundManager::StopAllOneShotSounds() {
  std::lock_guard theGuard(mLock);
  for (SESMInstanceNode* theNode : mInstances) {
    if (mOneShots.count(theNode->GetSoundID()) != 0 || mOneShotSounds.count(theNode->GetPlayID()) != 0) {
      // EndNode leaves mInstances alone, so the loop's iterators stay valid; the Reap at the end
      // removes the nodes.
      EndNode(theNode);
    }
  }
  for (int32_t theID : mOneShots) {
    const auto theFound = mSamples.find(theID);
    if (theFound != mSamples.end()) theFound->second.mUnloaded = true;
  }
  mOneShots.clear();
  mOneShotSounds.clear();
  Reap();
}

SESMInstanceNode* SESoundManager::PlayAndReturnReferencedNode(int32_t inSoundID, float inVolume, uint8_t inFlag,
                                                              float inPan, float inRate) {
  SESoundDescription theDescription;
  theDescription.mSampleID = inSoundID;
  theDescription.mVolume = inVolume;
  theDescription.mPan = inPan;
  theDescription.mFrequency = inRate;
  theDescription.mLooping = inFlag;
  theDescription.mSecondFlag = inFlag;
  return PlayAndReturnReferencedNode(theDescription);
}

void SESoundManager::StopAllInstances() {
  std::vector<SESMInstanceNode*> theInstances;
  {
    std::lock_guard theGuard(mLock);
    for (SESMInstanceNode* theNode : mInstances) {
      EndNode(theNode);
      // Cuts the node's link to the voice and to this manager. A caller may still hold a
      // reference, and later calls with that node then fail the GetOwner test instead of reaching
      // a device that may be gone.
      theNode->SetVoice(0, nullptr);
    }
    // With the list emptied first, Reap finds no sample in use: it clears both one-shot tables and
    // frees every unloaded sample. The swapped-out nodes still carry the manager's references,
    // which are dropped after the lock is released.
    theInstances.swap(mInstances);
    Reap();
  }
  for (SESMInstanceNode* theNode : theInstances) theNode->Dereference();
}

uint32_t SESoundManager::GetPlayingInstanceCount() const {
  std::lock_guard theGuard(mLock);
  // Counts by asking the device, since the list's size would include nodes that ended after the
  // last Reap.
  return static_cast<uint32_t>(std::count_if(mInstances.begin(), mInstances.end(),
                                             [this](const SESMInstanceNode* inNode) { return NodePlaying(inNode); }));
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
    // At distance 35 this gives 1 - 25 / 50 = 0.5; at 85 the raw value is -0.5 and is raised to 0.
    outAttenuation = std::max(0.0f, 1.0f - (theDistance - kFullVolumeDistance) / (kSilentDistance - kFullVolumeDistance));
  }
  const float theRightLength = std::sqrt(mListenerRight.x * mListenerRight.x + mListenerRight.y * mListenerRight.y +
                                         mListenerRight.z * mListenerRight.z);
  outPan = 0.0f;
  // A sound exactly at the listener, or a right vector of length zero, has no side; it stays
  // centred and the division by zero is avoided.
  if (theDistance > 0.0f && theRightLength > 0.0f) {
    // The cosine of the angle between the offset and the right vector. With the listener at the
    // origin, right (2, 0, 0) and a sound at (3, 0, 4), it is 6 / (5 * 2) = 0.6. A sound straight
    // ahead or behind gives 0, and the clamp absorbs rounding beyond 1.
    const float theSide = (theX * mListenerRight.x + theY * mListenerRight.y + theZ * mListenerRight.z) /
                          (theDistance * theRightLength);
    outPan = std::clamp(theSide, -1.0f, 1.0f);
  }
  outVolume = outAttenuation;
}

uint32_t SESoundManager::GetLoadedCount() const {
  std::lock_guard theGuard(mLock);
  return static_cast<uint32_t>(std::count_if(mSamples.begin(), mSamples.end(),
                                             [](const auto& inEntry) { return !inEntry.second.mUnloaded; }));
}

void SESoundManager::SetMaxChannels(uint32_t inCount) {
  std::lock_guard theGuard(mLock);
  mMaxChannels = inCount;
  mDevice->SetVoiceLimit(inCount);
}

void SESoundManager::SetMasterVolume(float inVolume) {
  std::lock_guard theGuard(mLock);
  mMasterVolume = inVolume;
  ApplyGains();
}

void SESoundManager::SetCategory(uint32_t inCategory, uint32_t inPriority, float inShare) {
  std::lock_guard theGuard(mLock);
  mCategories[inCategory] = {inPriority, inShare};
  ApplyGains();
}

void SESoundManager::Suspend() {
  std::lock_guard theGuard(mLock);
  // The exchange passes only a change of state to the device. Calls are not counted, so one Resume
  // undoes any number of Suspends.
  if (!mSuspended.exchange(true)) mDevice->Suspend();
}

void SESoundManager::Resume() {
  std::lock_guard theGuard(mLock);
  if (mSuspended.exchange(false)) mDevice->Resume();
}

// Voices are kept by the device, sized by SetMaxChannels.
void SESoundManager::InitializeSoundsPool(uint32_t, uint32_t, uint32_t) {}
void SESoundManager::DumpMemoryPoolInfo() {
  SESoundDevice* const theDevice = SEGetSoundDevice();
  ESDebugOut("SESoundManager: voices are kept by the %s sound device\n",
             theDevice != nullptr ? theDevice->GetName() : "headless");
}
void SESoundManager::ReleaseSoundsPool() {}

// Both halves are needed: the node knows that it was stopped, while only the device knows that the
// voice reached the sample's end.
bool SESoundManager::NodePlaying(const SESMInstanceNode* inNode) const {
  return inNode->IsPlaying() && mDevice->GetVoicePlaying(inNode->GetVoice());
}

SESMInstanceNode* SESoundManager::FindNode(int32_t inID) const {
  for (SESMInstanceNode* theNode : mInstances) {
    if (theNode->GetPlayID() == inID && NodePlaying(theNode)) return theNode;
  }
  return nullptr;
}

// Stops the voice and marks the node, but neither removes it from mInstances nor drops a
// reference; Reap or StopAllInstances does that.
void SESoundManager::EndNode(SESMInstanceNode* inNode) {
  if (inNode->IsPlaying()) mDevice->StopVoice(inNode->GetVoice());
  inNode->Stop();
}

// The order of the steps matters: the node pass fills thePlayed, the one-shot pass uses it to mark
// finished samples unloaded, and the last pass frees what is marked. Swapping the last two would
// keep a finished one-shot sample until the next call.
void SESoundManager::Reap() {
  std::set<int32_t> thePlayed;  // samples that still sound
  std::erase_if(mInstances, [&](SESMInstanceNode* inNode) {
    if (NodePlaying(inNode)) {
      thePlayed.insert(inNode->GetSoundID());
      return false;
    }
    EndNode(inNode);
    inNode->SetVoice(0, nullptr);
    inNode->Dereference();
    return true;
  });
  // Instance registrations go with their node, so the table does not grow with ids that have
  // ended.
  std::erase_if(mOneShotSounds, [&](const auto& inEntry) {
    return std::none_of(mInstances.begin(), mInstances.end(),
                        [&](const SESMInstanceNode* inNode) { return inNode->GetPlayID() == inEntry.first; });
  });
  // A sample played once goes when its sounds have ended; one of unknown
  // length plays until stopped.
  for (auto theID = mOneShots.begin(); theID != mOneShots.end();) {
    const auto theFound = mSamples.find(*theID);
    const bool theEnded = theFound == mSamples.end() || thePlayed.count(*theID) == 0;
    if (theEnded && theFound != mSamples.end()) theFound->second.mUnloaded = true;
    theID = theEnded ? mOneShots.erase(theID) : std::next(theID);
  }
  std::erase_if(mSamples, [&](const auto& inEntry) {
    // An unloaded sample that still sounds is kept, because the device may only be asked to remove
    // one that no voice plays.
    if (!inEntry.second.mUnloaded || thePlayed.count(inEntry.first) != 0) return false;
    mDevice->RemoveSample(inEntry.second.mDeviceSample);
    return true;
  });
}

float SESoundManager::Gain(int32_t inSampleID, float inVolume) const {
  float theShare = 1.0f;
  const auto theSample = mSamples.find(inSampleID);
  if (theSample != mSamples.end()) {
    const auto theCategory = mCategories.find(theSample->second.mCategory);
    if (theCategory != mCategories.end()) theShare = theCategory->second.second;
  }
  // Volume 0.8 in a category with share 0.5 under master volume 0.5 gives 0.2. Negative products
  // and NaN or infinity become 0, so the device gets a finite gain; there is no upper limit here.
  const float theGain = inVolume * theShare * mMasterVolume;
  return std::isfinite(theGain) ? std::max(theGain, 0.0f) : 0.0f;
}

// Works from the volume stored in each node, which is kept unscaled, so repeated changes of master
// volume or share do not multiply up.
void SESoundManager::ApplyGains() {
  for (SESMInstanceNode* theNode : mInstances) {
    if (!theNode->IsPlaying()) continue;
    mDevice->SetVoice(theNode->GetVoice(), Gain(theNode->GetSoundID(), theNode->GetVolume()), theNode->GetPan(),
                      theNode->GetRate());
  }
}

SESMInstanceNode* SESoundManager::StartNode(const SESoundDescription& inDescription) {
  // Has to come before the lookup: it clears out ended sounds and may erase the very sample asked
  // for, which would leave an earlier iterator dangling.
  Reap();
  const auto theSample = mSamples.find(inDescription.mSampleID);
  if (theSample == mSamples.end() || theSample->second.mUnloaded) return nullptr;
  SEVoiceParameters theParameters;
  theParameters.mGain = Gain(inDescription.mSampleID, inDescription.mVolume);
  theParameters.mPan = inDescription.mPan;
  theParameters.mPitch = inDescription.mFrequency;
  theParameters.mLooping = inDescription.mLooping != 0;
  theParameters.mStartMilliseconds = inDescription.mStartPosition;
  const uint32_t theVoice = mDevice->StartVoice(theSample->second.mDeviceSample, theParameters);
  // Nothing has been created yet when the device refuses, so no node or play id is lost.
  if (theVoice == 0) return nullptr;
  auto* theNode = new SESMInstanceNode(inDescription.mSampleID, mNextPlayID++, inDescription.mVolume,
                                       inDescription.mPan, inDescription.mFrequency, inDescription.mSecondFlag);
  theNode->SetLooping(inDescription.mLooping != 0);
  theNode->SetStartPosition(inDescription.mStartPosition);
  theNode->SetVoice(theVoice, this);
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
  // The caller's reference is added while the lock is held; otherwise a Reap on another thread
  // could drop the manager's reference and free the node before it is returned.
  if (theNode != nullptr) theNode->Reference();
  return theNode;
}

void SESoundManager::SetSoundParameters(int32_t inID, float inVolume, float inPan, float inFrequency, bool) {
  std::lock_guard theGuard(mLock);
  SESMInstanceNode* const theNode = FindNode(inID);
  if (theNode == nullptr) return;
  // The node keeps the caller's plain volume and the device gets the scaled one; ApplyGains
  // depends on that difference.
  theNode->SetParameters(inVolume, inPan, inFrequency);
  mDevice->SetVoice(theNode->GetVoice(), Gain(theNode->GetSoundID(), inVolume), inPan, inFrequency);
}

void SESoundManager::SetSoundParameters(SESMInstanceNode* inNode, float inVolume, float inPan, float inFrequency,
                                        bool) {
  std::lock_guard theGuard(mLock);
  if (inNode == nullptr || inNode->GetOwner() != this || !NodePlaying(inNode)) return;
  inNode->SetParameters(inVolume, inPan, inFrequency);
  mDevice->SetVoice(inNode->GetVoice(), Gain(inNode->GetSoundID(), inVolume), inPan, inFrequency);
}

void SESoundManager::Stop(int32_t inID, bool) {
  std::lock_guard theGuard(mLock);
  if (SESMInstanceNode* const theNode = FindNode(inID)) EndNode(theNode);
  mOneShotSounds.erase(inID);
}

void SESoundManager::Stop(SESMInstanceNode* inNode, bool) {
  if (inNode == nullptr) return;
  std::lock_guard theGuard(mLock);
  // Only the owner may stop the voice. A node already detached by Reap has no owner here and is
  // merely marked as stopped.
  if (inNode->GetOwner() == this) EndNode(inNode);
  inNode->Stop();
  mOneShotSounds.erase(inNode->GetPlayID());
}

bool SESoundManager::GetIsLooping(const SESMInstanceNode* inNode) const {
  return inNode != nullptr && inNode->GetIsLooping();
}

void SESoundManager::RegisterOneShotSound(int32_t inSampleID, int32_t inID) {
  std::lock_guard theGuard(mLock);
  // Play answers -1 on failure, so its result can be passed in unchecked. An id that has already
  // ended is swept out by the next Reap.
  if (inID != -1) mOneShotSounds[inID] = inSampleID;
}

int32_t SESoundManager::GetSampleID(int32_t inID) const {
  std::lock_guard theGuard(mLock);
  const SESMInstanceNode* const theNode = FindNode(inID);
  return theNode != nullptr ? theNode->GetSoundID() : -1;
}

uint32_t SESoundManager::GetTotalPlayTimeInMilli(int32_t inSampleID) const {
  std::lock_guard theGuard(mLock);
  const auto theFound = mSamples.find(inSampleID);
  return theFound != mSamples.end() && !theFound->second.mUnloaded ? theFound->second.mLength : 0u;
}

uint32_t SESoundManager::GetTimeLeftInMilli(int32_t inID) const {
  std::lock_guard theGuard(mLock);
  const SESMInstanceNode* const theNode = FindNode(inID);
  if (theNode == nullptr) return 0;
  // The sample may have been unloaded meanwhile, but its entry stays while this node plays, so its
  // length is still known.
  const auto theFound = mSamples.find(theNode->GetSoundID());
  const uint32_t theTotal = theFound != mSamples.end() ? theFound->second.mLength : 0u;
  if (theTotal == 0) return 0;
  // Keeps the unsigned subtraction from wrapping: with a length of 2000 ms, position 1500 leaves
  // 500 and a reported 2010 leaves 0.
  const uint32_t thePosition = std::min(mDevice->GetVoicePosition(theNode->GetVoice()), theTotal);
  return theTotal - thePosition;
}

void SESoundManager::LastDereference(SESMInstanceNode* inNode) {
  if (inNode == nullptr) return;
  if (SESoundManager* const theOwner = inNode->GetOwner()) {
    // Stop takes the owner's lock, so call this without holding it. The reference is dropped last,
    // as that may free the node.
    theOwner->Stop(inNode, false);
  } else {
    inNode->Stop();
  }
  inNode->Dereference();
}
