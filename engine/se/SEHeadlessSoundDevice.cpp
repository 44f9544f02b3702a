// The headless sound device.
#include "engine/se/SEHeadlessSoundDevice.h"

#include <chrono>

#include "engine/se/SEWaveFile.h"

namespace {
// Imitates playback by arithmetic on a millisecond clock: a sample is just a length, and a voice
// is a start time with an offset. Nothing runs in the background, so a voice that has ended is
// noticed and erased only when GetVoicePlaying or GetVoicePosition asks about it.
uint32_t SteadyMilliseconds() {
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
}  // namespace

uint32_t SEHeadlessSoundDevice::Now() const {
  // While suspended the clock stands still for the voices.
  if (mSuspended) return mSuspendedAt;
  return mClock != nullptr ? mClock() : SteadyMilliseconds();
}

uint32_t SEHeadlessSoundDevice::AddSample(const SEWaveSound* inSound) {
  const uint32_t theHandle = mNextSample++;
  // Without a sound the length is 0, unknown, and its voices play until stopped.
  mSamples[theHandle] = inSound != nullptr ? inSound->GetDurationMilliseconds() : 0u;
  return theHandle;
}

void SEHeadlessSoundDevice::RemoveSample(uint32_t inSample) { mSamples.erase(inSample); }

uint32_t SEHeadlessSoundDevice::StartVoice(uint32_t inSample, const SEVoiceParameters& inParameters) {
  const auto theSample = mSamples.find(inSample);
  if (theSample == mSamples.end()) return 0;
  Voice theVoice;
  // The length is copied, so removing the sample leaves its voices running.
  theVoice.mLength = theSample->second;
  theVoice.mStartPosition = inParameters.mStartMilliseconds;
  theVoice.mStartTime = Now();
  theVoice.mLooping = inParameters.mLooping;
  const uint32_t theHandle = mNextVoice++;
  mVoices[theHandle] = theVoice;
  return theHandle;
}

void SEHeadlessSoundDevice::StopVoice(uint32_t inVoice) { mVoices.erase(inVoice); }

uint32_t SEHeadlessSoundDevice::Played(const Voice& inVoice) const {
  return inVoice.mStartPosition + (Now() - inVoice.mStartTime);
}

bool SEHeadlessSoundDevice::GetVoicePlaying(uint32_t inVoice) {
  const auto theFound = mVoices.find(inVoice);
  if (theFound == mVoices.end()) return false;
  const Voice& theVoice = theFound->second;
  if (theVoice.mLength == 0 || theVoice.mLooping || Played(theVoice) < theVoice.mLength) return true;
  mVoices.erase(theFound);
  return false;
}

uint32_t SEHeadlessSoundDevice::GetVoicePosition(uint32_t inVoice) {
  // Also erases a voice that has ended, so the lookup below finds only a live one.
  if (!GetVoicePlaying(inVoice)) return 0;
  const Voice& theVoice = mVoices.at(inVoice);
  if (theVoice.mLength == 0) return 0;
  const uint32_t thePlayed = Played(theVoice);
  // A 1000 ms loop that has played 2500 ms is at 500.
  return theVoice.mLooping ? thePlayed % theVoice.mLength : thePlayed;
}

void SEHeadlessSoundDevice::Suspend() {
  if (mSuspended) return;
  // Taken before the flag is set, because Now returns mSuspendedAt while suspended.
  mSuspendedAt = Now();
  mSuspended = true;
}

void SEHeadlessSoundDevice::Resume() {
  if (!mSuspended) return;
  mSuspended = false;
  // Voices go on from where they were held.
  const uint32_t theAway = Now() - mSuspendedAt;
  // Started at 4000, held at 5000 and resumed at 8000, a voice gets start time 7000 and has still
  // played 1000 ms.
  for (auto& [theHandle, theVoice] : mVoices) theVoice.mStartTime += theAway;
}
