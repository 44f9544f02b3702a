// The OpenAL sound device.
#include "engine/se/SEOpenALSoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/es/ESDebugOut.h"
#include "engine/se/SEWaveFile.h"

namespace {

/// Sources asked of the library: as many as a common sound card mixes.
constexpr ALCint kMonoSources = 32;
// Both counts are requests: MakeContext reads back what the device granted and adds the two, so 32
// and 4 granted as asked give 36 channels.
constexpr ALCint kStereoSources = 4;
/// OpenAL takes pitch factors above 0 only; the library caps high ones. A
/// factor of 0 or less asks for the sample as recorded (the game starts
/// flat effect sounds so).
constexpr float kLowestPitch = 0.01f;

// mRate and mFrames turn a start time in milliseconds into a frame offset in StartVoice, and mRate
// turns it back in GetVoicePosition.
struct Buffer {
  ALuint mName = 0;
  uint32_t mRate = 0;     ///< frames per second
  uint32_t mFrames = 0;
  bool mMono = true;
};

// A source stays in the pool until the device is destroyed. A voice that ran to its end keeps its
// mVoice and mSample here until StartVoice reuses the slot or StopVoice or RemoveSample clears it,
// so a non-zero mVoice alone does not mean that something sounds.
struct Slot {
  ALuint mSource = 0;
  uint32_t mVoice = 0;    ///< the handle playing here, 0 when free
  uint32_t mSample = 0;   ///< the sample attached, 0 when none
  bool mHeld = false;     ///< paused by Suspend
};

/// A pan as a place at distance 1 on the half circle in front of the
/// listener: -1 left, 0 ahead, 1 right.
void PlaceSource(ALuint inSource, float inPan) {
  // The clamp also keeps the square root below from getting a negative argument.
  const float thePan = std::isfinite(inPan) ? std::clamp(inPan, -1.0f, 1.0f) : 0.0f;
  // Ahead is negative z in OpenAL. A pan of 0.6 gives z = -sqrt(1 - 0.36) = -0.8, which is still
  // distance 1.
  alSource3f(inSource, AL_POSITION, thePan, 0.0f, -std::sqrt(1.0f - thePan * thePan));
}

void ApplyVoice(ALuint inSource, float inGain, float inPan, float inPitch) {
  alSourcef(inSource, AL_GAIN, std::isfinite(inGain) ? std::max(inGain, 0.0f) : 0.0f);
  alSourcef(inSource, AL_PITCH, std::isfinite(inPitch) && inPitch > 0.0f ? std::max(inPitch, kLowestPitch) : 1.0f);
  PlaceSource(inSource, inPan);
}

}  // namespace

// The lock is recursive because locked methods call each other: StartVoice calls GetVoicePlaying,
// which calls FindSlot, and each takes it again.
struct SEOpenALSoundDevice::State {
  /// The sound manager and the conductor's pump both play here.
  std::recursive_mutex mLock;
  ALCdevice* mDevice = nullptr;
  ALCcontext* mContext = nullptr;
  LPALCRENDERSAMPLESSOFT mRenderSamples = nullptr;  ///< set for a loopback device
  std::map<uint32_t, Buffer> mBuffers;
  // The pool grows and does not shrink. Order matters: StartVoice reuses only the first mLimit
  // entries.
  std::vector<Slot> mSlots;
  uint32_t mLimit = 8;
  uint32_t mChannels = 0;
  // Handles start at 1 because 0 means failure or "none" to callers.
  uint32_t mNextSample = 1;
  // Each start takes a new number, so an old handle whose source was given to another sound finds
  // no slot and cannot change that sound.
  uint32_t mNextVoice = 1;
  bool mSuspended = false;

  // Also cleans up when opening fails halfway, hence the null checks. The order is fixed: OpenAL
  // refuses to delete a buffer that a source still holds, and a device can be closed only once its
  // context is gone.
  ~State() {
    if (mContext != nullptr) {
      alcMakeContextCurrent(mContext);
      for (Slot& theSlot : mSlots) {
        alSourceStop(theSlot.mSource);
        alSourcei(theSlot.mSource, AL_BUFFER, 0);
        alDeleteSources(1, &theSlot.mSource);
      }
      for (auto& [theHandle, theBuffer] : mBuffers) alDeleteBuffers(1, &theBuffer.mName);
      // A context has to be released as the current one before it is destroyed. Another device's
      // context is not restored here; that device's next MakeCurrent does it.
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(mContext);
    }
    if (mDevice != nullptr) alcCloseDevice(mDevice);
  }

  /// Makes the context on the opened device; false when it cannot.
  bool MakeContext(const std::vector<ALCint>& inAttributes) {
    mContext = alcCreateContext(mDevice, inAttributes.data());
    // On failure the context may already exist; the caller drops the State, whose destructor
    // destroys it.
    if (mContext == nullptr || alcMakeContextCurrent(mContext) != ALC_TRUE) return false;
    ALCint theMono = 0, theStereo = 0;
    alcGetIntegerv(mDevice, ALC_MONO_SOURCES, 1, &theMono);
    alcGetIntegerv(mDevice, ALC_STEREO_SOURCES, 1, &theStereo);
    mChannels = static_cast<uint32_t>(std::max(theMono, 0) + std::max(theStereo, 0));
    // Keeps the count at 1 or more, which SetVoiceLimit needs as the upper bound of its clamp.
    if (mChannels == 0) mChannels = static_cast<uint32_t>(kMonoSources);
    // Sounds are placed by pan alone; the listener stays at the origin.
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListenerf(AL_GAIN, 1.0f);
    return true;
  }
};

std::unique_ptr<SEOpenALSoundDevice> SEOpenALSoundDevice::Open() {
  auto theState = std::make_unique<State>();
  theState->mDevice = alcOpenDevice(nullptr);
  if (theState->mDevice == nullptr) return nullptr;
  std::vector<ALCint> theAttributes{ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES, kStereoSources};
  // The attribute belongs to an extension, so it is passed only to a device that reports it.
  if (alcIsExtensionPresent(theState->mDevice, "ALC_SOFT_HRTF") == ALC_TRUE) {
    theAttributes.insert(theAttributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
  }
  // OpenAL reads the attribute list up to a 0, so this must be the last entry.
  theAttributes.push_back(0);
  // Returning here destroys theState, which closes the device again.
  if (!theState->MakeContext(theAttributes)) return nullptr;
  const ALCchar* const theName = alcGetString(theState->mDevice, ALC_DEVICE_SPECIFIER);
  ESDebugOut("SEOpenALSoundDevice: playing on %s\n", theName != nullptr ? theName : "?");
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<SEOpenALSoundDevice>(new SEOpenALSoundDevice(std::move(theState)));
}

std::unique_ptr<SEOpenALSoundDevice> SEOpenALSoundDevice::OpenLoopback(uint32_t inRate) {
  // The loopback calls are an extension and are fetched by name at run time; the null device asks
  // the library itself, as no device is open yet.
  if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return nullptr;
  const auto theOpen =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  const auto theSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  const auto theRender =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (theOpen == nullptr || theSupported == nullptr || theRender == nullptr || inRate == 0) return nullptr;
  auto theState = std::make_unique<State>();
  theState->mDevice = theOpen(nullptr);
  if (theState->mDevice == nullptr) return nullptr;
  const ALCint theRate = static_cast<ALCint>(inRate);
  if (theSupported(theState->mDevice, theRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) return nullptr;
  // A loopback context must be told its output format. These values match the interleaved stereo
  // floats that Render hands out.
  std::vector<ALCint> theAttributes{ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY, theRate, ALC_MONO_SOURCES, kMonoSources,
                                    ALC_STEREO_SOURCES, kStereoSources};
  if (alcIsExtensionPresent(theState->mDevice, "ALC_SOFT_HRTF") == ALC_TRUE) {
    theAttributes.insert(theAttributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
  }
  theAttributes.push_back(0);
  if (!theState->MakeContext(theAttributes)) return nullptr;
  // This pointer is what marks the device as a loopback one; after Open it stays null and Render
  // returns false.
  theState->mRenderSamples = theRender;
  return std::unique_ptr<SEOpenALSoundDevice>(new SEOpenALSoundDevice(std::move(theState)));
}

SEOpenALSoundDevice::SEOpenALSoundDevice(std::unique_ptr<State> inState) : mState(std::move(inState)) {}

SEOpenALSoundDevice::~SEOpenALSoundDevice() = default;

void SEOpenALSoundDevice::MakeCurrent() const {
  // One context is current for the whole process: a second device (a test's
  // loopback beside the game's) takes it back before each call.
  if (alcGetCurrentContext() != mState->mContext) alcMakeContextCurrent(mState->mContext);
}

// outFrames needs room for two floats per frame: 100 frames fill 200 floats.
bool SEOpenALSoundDevice::Render(float* outFrames, uint32_t inFrames) {
  const std::lock_guard theGuard(mState->mLock);
  if (mState->mRenderSamples == nullptr || outFrames == nullptr) return false;
  MakeCurrent();
  mState->mRenderSamples(mState->mDevice, outFrames, static_cast<ALCsizei>(inFrames));
  return true;
}

// Needs no lock: the count is set before the device object exists and does not change afterwards.
uint32_t SEOpenALSoundDevice::GetChannelCount() const { return mState->mChannels; }

// A limit of 0 becomes 1. Lowering the limit stops nothing: going from 8 to 4 lets voices in the
// later slots play on, but StartVoice no longer picks those slots.
void SEOpenALSoundDevice::SetVoiceLimit(uint32_t inCount) {
  const std::lock_guard theGuard(mState->mLock);
  mState->mLimit = std::clamp<uint32_t>(inCount, 1, mState->mChannels);
}

uint32_t SEOpenALSoundDevice::AddSample(const SEWaveSound* inSound) {
  const std::lock_guard theGuard(mState->mLock);
  if (inSound == nullptr || inSound->mSamples.empty() || inSound->mSampleRate == 0 ||
      (inSound->mChannels != 1 && inSound->mChannels != 2)) {
    return 0;
  }
  MakeCurrent();
  // Drops any error left by an earlier call, which the check below would otherwise take for its
  // own.
  alGetError();
  Buffer theBuffer;
  alGenBuffers(1, &theBuffer.mName);
  if (alGetError() != AL_NO_ERROR) return 0;
  theBuffer.mMono = inSound->mChannels == 1;
  theBuffer.mRate = inSound->mSampleRate;
  theBuffer.mFrames = inSound->GetFrameCount();
  // The size is in bytes: 1000 stereo frames are 2000 values, so 4000 bytes. OpenAL copies the
  // data, so the caller may free inSound afterwards.
  alBufferData(theBuffer.mName, theBuffer.mMono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, inSound->mSamples.data(),
               static_cast<ALsizei>(inSound->mSamples.size() * sizeof(int16_t)),
               static_cast<ALsizei>(inSound->mSampleRate));
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &theBuffer.mName);
    return 0;
  }
  const uint32_t theHandle = mState->mNextSample++;
  mState->mBuffers[theHandle] = theBuffer;
  return theHandle;
}

// Cuts off any voice still playing the sample; their handles then find no slot. An unknown handle
// does nothing.
void SEOpenALSoundDevice::RemoveSample(uint32_t inSample) {
  const std::lock_guard theGuard(mState->mLock);
  const auto theFound = mState->mBuffers.find(inSample);
  if (theFound == mState->mBuffers.end()) return;
  MakeCurrent();
  // A source that played it to its end still holds it.
  for (Slot& theSlot : mState->mSlots) {
    if (theSlot.mSample != inSample) continue;
    alSourceStop(theSlot.mSource);
    // The buffer must be detached from each source, or the delete below is refused.
    alSourcei(theSlot.mSource, AL_BUFFER, 0);
    theSlot.mSample = 0;
    theSlot.mVoice = 0;
    theSlot.mHeld = false;
  }
  alDeleteBuffers(1, &theFound->second.mName);
  mState->mBuffers.erase(theFound);
}

int32_t SEOpenALSoundDevice::FindSlot(uint32_t inVoice) const {
  const std::lock_guard theGuard(mState->mLock);
  // Free slots hold 0, so a search for 0 would wrongly match one of them.
  if (inVoice == 0) return -1;
  for (size_t i = 0; i < mState->mSlots.size(); ++i) {
    if (mState->mSlots[i].mVoice == inVoice) return static_cast<int32_t>(i);
  }
  return -1;
}

// Returns 0 when the sample is unknown, the start lies past the end of a sound that does not loop,
// or no source can be had. A playing voice is not cut off to make room.
uint32_t SEOpenALSoundDevice::StartVoice(uint32_t inSample, const SEVoiceParameters& inParameters) {
  const std::lock_guard theGuard(mState->mLock);
  const auto theBuffer = mState->mBuffers.find(inSample);
  if (theBuffer == mState->mBuffers.end()) return 0;
  const Buffer& theData = theBuffer->second;
  // 1500 ms at 22050 frames per second is frame 33075. The product is 64 bits wide because at
  // 44100 it would overflow 32 bits after about 97 seconds.
  uint64_t theOffset = static_cast<uint64_t>(inParameters.mStartMilliseconds) * theData.mRate / 1000u;
  if (theOffset >= theData.mFrames) {
    if (!inParameters.mLooping) return 0;  // nothing left to hear
    // A loop starts where it would have come round to: offset 2500 in 1000 frames becomes 500.
    theOffset %= theData.mFrames;
  }
  MakeCurrent();
  // A free source: one whose voice ended or was stopped, among the first
  // mLimit; else a new one while the pool is below the limit.
  Slot* theSlot = nullptr;
  for (size_t i = 0; i < mState->mSlots.size() && i < mState->mLimit && theSlot == nullptr; ++i) {
    Slot& theCandidate = mState->mSlots[i];
    // A voice held by Suspend counts as playing, so its source is not taken while the device is
    // suspended.
    if (theCandidate.mVoice != 0 && GetVoicePlaying(theCandidate.mVoice)) continue;
    theSlot = &theCandidate;
  }
  if (theSlot == nullptr && mState->mSlots.size() < mState->mLimit) {
    alGetError();
    Slot theNew;
    alGenSources(1, &theNew.mSource);
    if (alGetError() != AL_NO_ERROR) return 0;
    mState->mSlots.push_back(theNew);
    // Taken after push_back, which may move the slots in memory.
    theSlot = &mState->mSlots.back();
  }
  if (theSlot == nullptr) return 0;
  const ALuint theSource = theSlot->mSource;
  // OpenAL refuses to change the buffer of a playing or paused source, so the stop comes first.
  alSourceStop(theSource);
  alSourcei(theSource, AL_BUFFER, static_cast<ALint>(theData.mName));
  alSourcei(theSource, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(theSource, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(theSource, AL_LOOPING, inParameters.mLooping ? AL_TRUE : AL_FALSE);
  ApplyVoice(theSource, inParameters.mGain, inParameters.mPan, inParameters.mPitch);
  // Set after the buffer is attached, since the offset refers to it, and before the play call,
  // which then starts there.
  alSourcei(theSource, AL_SAMPLE_OFFSET, static_cast<ALint>(theOffset));
  alSourcePlay(theSource);
  // A voice started during a suspension is paused at once and marked held, so that Resume sets it
  // going.
  theSlot->mHeld = mState->mSuspended;
  if (theSlot->mHeld) alSourcePause(theSource);
  theSlot->mSample = inSample;
  theSlot->mVoice = mState->mNextVoice++;
  return theSlot->mVoice;
}

void SEOpenALSoundDevice::SetVoice(uint32_t inVoice, float inGain, float inPan, float inPitch) {
  const std::lock_guard theGuard(mState->mLock);
  const int32_t theSlot = FindSlot(inVoice);
  if (theSlot < 0) return;
  MakeCurrent();
  ApplyVoice(mState->mSlots[static_cast<size_t>(theSlot)].mSource, inGain, inPan, inPitch);
}

void SEOpenALSoundDevice::StopVoice(uint32_t inVoice) {
  const std::lock_guard theGuard(mState->mLock);
  const int32_t theSlot = FindSlot(inVoice);
  if (theSlot < 0) return;
  MakeCurrent();
  Slot& theEntry = mState->mSlots[static_cast<size_t>(theSlot)];
  alSourceStop(theEntry.mSource);
  // Detaching the buffer leaves the source empty but in the pool for the next StartVoice.
  alSourcei(theEntry.mSource, AL_BUFFER, 0);
  theEntry.mVoice = 0;
  theEntry.mSample = 0;
  theEntry.mHeld = false;
}

bool SEOpenALSoundDevice::GetVoicePlaying(uint32_t inVoice) {
  const std::lock_guard theGuard(mState->mLock);
  const int32_t theSlot = FindSlot(inVoice);
  if (theSlot < 0) return false;
  MakeCurrent();
  const Slot& theEntry = mState->mSlots[static_cast<size_t>(theSlot)];
  ALint theState = AL_STOPPED;
  alGetSourcei(theEntry.mSource, AL_SOURCE_STATE, &theState);
  // A paused source counts only when Suspend or a suspended start paused it, so a held voice is
  // not reported as ended.
  return theState == AL_PLAYING || (theState == AL_PAUSED && theEntry.mHeld);
}

uint32_t SEOpenALSoundDevice::GetVoicePosition(uint32_t inVoice) {
  const std::lock_guard theGuard(mState->mLock);
  if (!GetVoicePlaying(inVoice)) return 0;
  // FindSlot cannot return -1 here: GetVoicePlaying has just found the handle under the same lock.
  // It also made the context current for the query below.
  const Slot& theEntry = mState->mSlots[static_cast<size_t>(FindSlot(inVoice))];
  const auto theBuffer = mState->mBuffers.find(theEntry.mSample);
  if (theBuffer == mState->mBuffers.end() || theBuffer->second.mRate == 0) return 0;
  ALint theOffset = 0;
  alGetSourcei(theEntry.mSource, AL_SAMPLE_OFFSET, &theOffset);
  return static_cast<uint32_t>(static_cast<uint64_t>(std::max(theOffset, 0)) * 1000u / theBuffer->second.mRate);
}

void SEOpenALSoundDevice::Suspend() {
  const std::lock_guard theGuard(mState->mLock);
  if (mState->mSuspended) return;
  MakeCurrent();
  mState->mSuspended = true;
  for (Slot& theSlot : mState->mSlots) {
    ALint theState = AL_STOPPED;
    alGetSourcei(theSlot.mSource, AL_SOURCE_STATE, &theState);
    // Ended voices are passed over; marking one held would make Resume play it again from its
    // start.
    if (theSlot.mVoice == 0 || theState != AL_PLAYING) continue;
    alSourcePause(theSlot.mSource);
    theSlot.mHeld = true;
  }
}

void SEOpenALSoundDevice::Resume() {
  const std::lock_guard theGuard(mState->mLock);
  if (!mState->mSuspended) return;
  MakeCurrent();
  mState->mSuspended = false;
  for (Slot& theSlot : mState->mSlots) {
    if (!theSlot.mHeld) continue;
    theSlot.mHeld = false;
    // Playing a paused source continues from where it stopped.
    if (theSlot.mVoice != 0) alSourcePlay(theSlot.mSource);
  }
}
