// Music mixer: see SEConductor.h.
#include "engine/se/SEConductor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSHostPath.h"
#include "engine/se/SEReverb.h"
#include "engine/se/SESoundDevice.h"
#include "engine/se/SEVorbisFile.h"

// Plays a folder's score as a chain of segments, one device voice at a time. SetMusicFolder turns
// the segments into device samples, Play starts a loop, and Update, called by the pump thread or
// by a test, sees that the voice has ended and starts the next loop or the ending. The gain is
// worked out afresh from volume fade, switch fade, state and suspension whenever it is applied.
// One mutex guards the shared state; methods ending in Locked expect the caller to hold it, and it
// is not recursive.
SEConductor* gConductor = nullptr;

namespace {

/// A whole host file, at most inLimit bytes; false when it cannot be read.
bool ReadMusicFile(const std::string& inPath, uint32_t inLimit, std::string& outBytes) {
  std::ifstream theFile(inPath, std::ios::binary);
  if (!theFile) return false;
  outBytes.clear();
  char theBuffer[8192];
  // The last read usually fills only part of the buffer and fails, so gcount keeps the loop going
  // for that piece: a 10000-byte file arrives as 8192 and then 1808 bytes.
  while (theFile.read(theBuffer, sizeof theBuffer) || theFile.gcount() > 0) {
    outBytes.append(theBuffer, static_cast<size_t>(theFile.gcount()));
    // Checked after every piece, so an oversized file is given up early; outBytes then still holds
    // what was read.
    if (outBytes.size() > inLimit) return false;
  }
  return true;
}

/// Where a fade from inFrom to inTo over inLength ms, begun at inStart, is
/// at inNow (ms).
float Faded(float inFrom, float inTo, uint32_t inStart, uint32_t inLength, uint32_t inNow) {
  // The unsigned difference stays right when the counter wraps: begun at 4294967290 and asked at
  // 10, the fade has run 16 ms.
  const uint32_t theElapsed = inNow - inStart;
  if (inLength == 0 || theElapsed >= inLength) return inTo;
  // From 1.0 to 0.5 over 1000 ms, 250 ms in: 1.0 - 0.5 * 0.25 = 0.875.
  return inFrom + (inTo - inFrom) * (static_cast<float>(theElapsed) / static_cast<float>(inLength));
}

uint32_t ConductorMilliseconds() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

SEConductor::~SEConductor() {
  {
    const std::lock_guard theGuard(mLock);
    // Set under the lock, so that the pump cannot test the flag, miss the change and then go to
    // sleep past the wake-up.
    mPumpExit = true;
  }
  mPumpWake.notify_all();
  // Joined with the lock free, because the pump needs it to finish its turn; holding it here would
  // deadlock.
  if (mPump.joinable()) mPump.join();
  const std::lock_guard theGuard(mLock);
  // The voice goes before the samples it plays from.
  StopVoiceLocked();
  ReleaseScoreLocked();
}

void SEConductor::AttachDevice(SESoundDevice* inDevice, Clock inClock, bool inPump) {
  {
    const std::lock_guard theGuard(mLock);
    mDevice = inDevice;
    mClock = std::move(inClock);
  }
  // The thread is started at most once; a later call only exchanges the device and the clock that
  // its turns use.
  if (inPump && inDevice != nullptr && !mPump.joinable()) mPump = std::thread([this] { PumpMain(); });
}

void SEConductor::PumpMain() {
  std::unique_lock theLock(mLock);
  while (!mPumpExit) {
    // The wait gives the lock up while it sleeps. A timeout leads to an Update; the predicate ends
    // the wait early on exit and ignores spurious wake-ups.
    mPumpWake.wait_for(theLock, std::chrono::milliseconds(kPumpMilliseconds), [this] { return mPumpExit; });
    if (mPumpExit) break;
    // Update takes mLock itself, so it has to be free during the call.
    theLock.unlock();
    Update();
    theLock.lock();
  }
}

uint32_t SEConductor::Now() const { return mClock ? mClock() : ConductorMilliseconds(); }

// A false return can leave samples of earlier segments in outLoaded; they are already on the
// device, so the caller must release them, as SetMusicFolder does through ReleaseScoreLocked.
bool SEConductor::LoadScore(const std::string& inFolder, bool inReverb, Loaded& outLoaded) const {
  std::string theHostFolder, theText, theError;
  if (FSResolveDirectory(inFolder, theHostFolder) != keseOK) return false;
  if (!ReadMusicFile(FSMapComponents(theHostFolder, {kSEScoreFileName}), kSEScoreMaxBytes, theText)) return false;
  if (SEReadScore(theText, outLoaded.mScore, theError) != keseOK) {
    ESDebugOut("SEConductor: %s%s: %s\n", inFolder.c_str(), kSEScoreFileName, theError.c_str());
    return false;
  }
  // Segments are decoded whole: a loop must be ready the moment the one
  // before it ends.
  const auto Load = [&](const SEScoreSegment& inSegment, bool inLooping, uint32_t& outSample) {
    std::vector<std::string> theComponents;
    std::string theBytes;
    SEWaveSound theSound;
    if (FSSplitRelativeName(inSegment.mFile, theComponents) != keseOK ||
        !ReadMusicFile(FSMapComponents(theHostFolder, theComponents), kSEWaveMaxBytes, theBytes) ||
        SEReadSoundFile(reinterpret_cast<const uint8_t*>(theBytes.data()), static_cast<uint32_t>(theBytes.size()),
                        theSound) != keseOK) {
      ESDebugOut("SEConductor: cannot play %s%s\n", inFolder.c_str(), inSegment.mFile.c_str());
      return false;
    }
    if (inReverb) SEApplyReverb(theSound, inLooping);
    outSample = mDevice->AddSample(&theSound);
    return outSample != 0;
  };
  bool theLoaded = true;
  for (const SEScoreSegment& theLoop : outLoaded.mScore.mLoops) {
    uint32_t theSample = 0;
    // After the first failure no further file is read, but a 0 is still pushed for each remaining
    // loop, so mLoopSamples keeps the indexes of mLoops.
    theLoaded = theLoaded && Load(theLoop, true, theSample);
    outLoaded.mLoopSamples.push_back(theSample);
  }
  // An ending without a file name is no error: mEndingSample stays 0, and Update then ends the
  // score after the loop playing.
  if (theLoaded && !outLoaded.mScore.mEnding.mFile.empty()) theLoaded = Load(outLoaded.mScore.mEnding, false, outLoaded.mEndingSample);
  return theLoaded;
}

void SEConductor::ReleaseScoreLocked() {
  if (mDevice != nullptr) {
    for (const uint32_t theSample : mLoaded.mLoopSamples) {
      // Handle 0 marks a segment that was not loaded, as after a LoadScore that failed halfway.
      if (theSample != 0) mDevice->RemoveSample(theSample);
    }
    if (mLoaded.mEndingSample != 0) mDevice->RemoveSample(mLoaded.mEndingSample);
  }
  mLoaded = Loaded();
  mScoreReady = false;
}

// Leaves mLastLoop alone, so that the next ChooseLoop still knows which loop came before. Clearing
// mSwitching keeps the next segment from starting inside the old fade-out.
void SEConductor::StopVoiceLocked() {
  if (mDevice != nullptr && mVoice != 0) mDevice->StopVoice(mVoice);
  mVoice = 0;
  mSegment = -1;
  mSwitching = false;
}

// Callers stop the old voice first, since mVoice is overwritten here. An index outside the loops,
// such as -1, leaves theSample at 0 and nothing starts; mVoice is then still 0, which makes Update
// try again.
bool SEConductor::StartSegmentLocked(int32_t inSegment) {
  uint32_t theSample = 0;
  if (inSegment == kEndingIndex) {
    theSample = mLoaded.mEndingSample;
  } else if (inSegment >= 0 && static_cast<size_t>(inSegment) < mLoaded.mLoopSamples.size()) {
    theSample = mLoaded.mLoopSamples[static_cast<size_t>(inSegment)];
  }
  if (mDevice == nullptr || theSample == 0) return false;
  SEVoiceParameters theParameters;
  // The voice begins at the gain due now, so a segment started in mid-fade, while off or while
  // suspended is not heard at full volume until the next Update.
  theParameters.mGain = GainLocked(Now());
  mVoice = mDevice->StartVoice(theSample, theParameters);
  if (mVoice == 0) return false;
  mSegment = inSegment;
  if (inSegment != kEndingIndex) mLastLoop = inSegment;
  ++mSegmentsStarted;
  const SEScoreSegment& theSegment = inSegment == kEndingIndex
                                         ? mLoaded.mScore.mEnding
                                         : mLoaded.mScore.mLoops[static_cast<size_t>(inSegment)];
  ESDebugOut("SEConductor: %s%s starts\n", mMusicFolder.c_str(), theSegment.mFile.c_str());
  return true;
}

// Off and suspended only mute: the voice runs on and segments keep following each other. The two
// fades multiply, so a volume of 0.8 halfway through a switch (750 of 1500 ms) gives 0.4.
float SEConductor::GainLocked(uint32_t inNow) const {
  if (mState == 0 || mSuspended) return 0.0f;
  const float theGain = Faded(mFadeFrom, mVolume, mFadeStart, mFadeLength, inNow);
  return mSwitching ? theGain * Faded(1.0f, 0.0f, mSwitchStart, kSwitchFadeMilliseconds, inNow) : theGain;
}

void SEConductor::ApplyGainLocked() {
  if (mDevice != nullptr && mVoice != 0) mDevice->SetVoice(mVoice, GainLocked(Now()), 0.0f, 1.0f);
}

void SEConductor::Update() {
  const std::lock_guard theGuard(mLock);
  if (mDevice == nullptr || !mScorePlaying || mEndingDone) return;
  ApplyGainLocked();
  const uint32_t theNow = Now();
  // Falls through when the voice has ended, when a forced switch has faded out, or when no voice
  // could be started before.
  if (mVoice != 0 && mDevice->GetVoicePlaying(mVoice) && !SwitchDueLocked(theNow)) return;
  // Read before StopVoiceLocked, which resets mSegment to -1.
  const bool theEndingPlayed = mSegment == kEndingIndex;
  // A loop faded out for a forced level ends here as if it had played out.
  StopVoiceLocked();
  // A score without an ending is done as soon as the loop playing when the ending was asked for is
  // over. mScorePlaying stays true; mEndingDone is what stops further turns.
  if (theEndingPlayed || (mEnding && mLoaded.mEndingSample == 0)) {
    mEndingDone = true;
    return;
  }
  // A segment that cannot start now (every voice busy) is tried again on
  // the next turn.
  if (mEnding) {
    StartSegmentLocked(kEndingIndex);
  } else {
    StartSegmentLocked(mLoaded.mScore.ChooseLoop(mAction, mMood, mLastLoop));
  }
}

int32_t SEConductor::GetPlayingSegment() const {
  const std::lock_guard theGuard(mLock);
  return mSegment;
}

uint32_t SEConductor::GetSegmentsStarted() const {
  const std::lock_guard theGuard(mLock);
  return mSegmentsStarted;
}

float SEConductor::GetCurrentGain() const {
  const std::lock_guard theGuard(mLock);
  return GainLocked(Now());
}

// Only the gain changes; the clock goes on, so a volume fade keeps moving while suspended and
// Resume picks it up where it has got to.
void SEConductor::Suspend() {
  const std::lock_guard theGuard(mLock);
  mSuspended = true;
  ApplyGainLocked();
}

void SEConductor::Resume() {
  const std::lock_guard theGuard(mLock);
  mSuspended = false;
  ApplyGainLocked();
}

ESResult SEConductor::SetState(uint32_t inState) {
  const std::lock_guard theGuard(mLock);
  mState = inState;
  ApplyGainLocked();
  return keseOK;
}

uint32_t SEConductor::GetState() const {
  const std::lock_guard theGuard(mLock);
  return mState;
}

ESResult SEConductor::SetChannelGroups(uint32_t inCount) {
  const std::lock_guard theGuard(mLock);
  mChannelGroups = inCount;
  return keseOK;
}

uint32_t SEConductor::GetChannelGroups() const {
  const std::lock_guard theGuard(mLock);
  return mChannelGroups;
}

void SEConductor::SetVolume(float inVolume) { SetVolume(inVolume, 0); }

float SEConductor::GetVolume() const {
  const std::lock_guard theGuard(mLock);
  return mVolume;
}

void SEConductor::SetVolume(float inVolume, uint32_t inFadeMilliseconds) {
  const std::lock_guard theGuard(mLock);
  const uint32_t theNow = Now();
  // The fade starts from what is heard now, so that a fade cut short by
  // another does not jump.
  mFadeFrom = Faded(mFadeFrom, mVolume, mFadeStart, mFadeLength, theNow);
  // NaN would pass through clamp unchanged, so any value that is not finite becomes silence.
  mVolume = std::isfinite(inVolume) ? std::clamp(inVolume, 0.0f, 1.0f) : 0.0f;
  mFadeStart = theNow;
  mFadeLength = inFadeMilliseconds;
  ApplyGainLocked();
}

void SEConductor::SetAction(uint32_t inLevel, bool inAtOnce, bool inForce) {
  const std::lock_guard theGuard(mLock);
  // Stored whatever the flags say; with neither of them set, Update uses it when the playing loop
  // ends.
  mAction = inLevel;
  if (inAtOnce) {
    SwitchLoopLocked();
  } else if (inForce && mVoice != 0 && mSegment != kEndingIndex && !mEnding) {
    const bool theServes = LoopServesLocked();
    // A fade under way goes on; a level the loop serves again calls it off.
    if (!theServes && !mSwitching) mSwitchStart = Now();
    mSwitching = !theServes;
    ApplyGainLocked();
  }
}

bool SEConductor::LoopServesLocked() const {
  // Asks for a choice as if the loop before the playing one had played last, and sees whether the
  // playing one comes out. For loop 2 it passes 1; for loop 0 it passes -1, the value that stands
  // for no earlier loop.
  return mLoaded.mScore.ChooseLoop(mAction, mMood, mSegment - 1) == mSegment;
}

bool SEConductor::SwitchDueLocked(uint32_t inNow) const {
  // Due exactly when the switch fade reaches 0: begun at 2000, it is false at 3499 and true at
  // 3500.
  return mSwitching && inNow - mSwitchStart >= kSwitchFadeMilliseconds;
}

void SEConductor::SetMood(uint32_t inMood, bool inAtOnce) {
  const std::lock_guard theGuard(mLock);
  mMood = inMood;
  if (inAtOnce) SwitchLoopLocked();
}

void SEConductor::SwitchLoopLocked() {
  // Without a voice the new level simply waits for the next start. An ending that plays or was
  // asked for is not put off by another loop.
  if (mVoice == 0 || mSegment == kEndingIndex || mEnding) return;
  // The loop playing goes on, at its full gain, when it serves the new
  // level and mood.
  if (LoopServesLocked()) {
    mSwitching = false;
    ApplyGainLocked();
    return;
  }
  // Chosen before StopVoiceLocked, which would reset mSegment to -1.
  const int32_t theNext = mLoaded.mScore.ChooseLoop(mAction, mMood, mSegment);
  StopVoiceLocked();
  StartSegmentLocked(theNext);
}

uint32_t SEConductor::GetAction() const {
  const std::lock_guard theGuard(mLock);
  return mAction;
}

uint32_t SEConductor::GetMood() const {
  const std::lock_guard theGuard(mLock);
  return mMood;
}

ESResult SEConductor::SetMusicFolder(const std::string& inFolder, bool inReverb) {
  if (inFolder.empty()) return keseInvalidName;
  SESoundDevice* theDevice = nullptr;
  {
    const std::lock_guard theGuard(mLock);
    // The old score is dropped before the new one is read, so with a device GetReady is false and
    // Play is refused in the meantime.
    StopVoiceLocked();
    ReleaseScoreLocked();
    mMusicFolder = inFolder;
    mScorePlaying = false;
    mEnding = false;
    mEndingDone = false;
    mLastLoop = -1;
    theDevice = mDevice;
  }
  if (theDevice == nullptr) return keseOK;
  // Files are read outside the lock, so that the pump and the volume go on.
  Loaded theLoaded;
  const bool theReady = LoadScore(inFolder, inReverb, theLoaded);
  const std::lock_guard theGuard(mLock);
  mLoaded = std::move(theLoaded);
  if (!theReady || mMusicFolder != inFolder) {
    ReleaseScoreLocked();
    return theReady ? keseOK : keseFileNotFound;
  }
  mScoreReady = true;
  return keseOK;
}

std::string SEConductor::GetMusicFolder() const {
  const std::lock_guard theGuard(mLock);
  return mMusicFolder;
}

bool SEConductor::GetReady() const {
  const std::lock_guard theGuard(mLock);
  // Headless, no score is ever loaded and mScoreReady stays false, so a named folder is enough.
  return mDevice != nullptr ? mScoreReady : !mMusicFolder.empty();
}

ESResult SEConductor::Play() {
  const std::lock_guard theGuard(mLock);
  if (mMusicFolder.empty() || (mDevice != nullptr && !mScoreReady)) return keseNotInitialized;
  mScorePlaying = true;
  mEnding = false;
  mEndingDone = false;
  if (mDevice != nullptr) {
    StopVoiceLocked();
    // The result can be ignored: mScorePlaying is already true, so Update retries a start that
    // failed.
    StartSegmentLocked(mLoaded.mScore.ChooseLoop(mAction, mMood, mLastLoop));
  }
  return keseOK;
}

// Keeps the loaded samples and mScoreReady, so that Play can start again without reading the
// folder.
ESResult SEConductor::Stop() {
  const std::lock_guard theGuard(mLock);
  StopVoiceLocked();
  mScorePlaying = false;
  mEnding = false;
  mEndingDone = false;
  return keseOK;
}

bool SEConductor::GetPlaying() const {
  const std::lock_guard theGuard(mLock);
  return mScorePlaying;
}

ESResult SEConductor::CallScriptRoutine(const std::string& inRoutine) {
  const std::lock_guard theGuard(mLock);
  if (!mScorePlaying || inRoutine != "PlayEnding") return keseNotFound;
  // Only a request on a device: Update starts the ending once the loop's voice is over.
  mEnding = true;
  // Headless, the ending has played as soon as it starts; on a device it
  // follows the loop playing.
  if (mDevice == nullptr) mEndingDone = true;
  return keseOK;
}

ESResult SEConductor::GetScriptVariable(const std::string& inName, int32_t& outValue) {
  const std::lock_guard theGuard(mLock);
  if (inName != "MusicOn" || mMusicFolder.empty()) return keseNotFound;
  // mScorePlaying stays true after the ending until Stop, so mEndingDone has to be looked at as
  // well.
  outValue = mScorePlaying && !mEndingDone ? 1 : 0;
  return keseOK;
}

ESResult SEConductor::LoadScript(const std::string& inName, bool inPlayAtOnce) {
  if (inName.empty()) return keseInvalidName;
  const std::lock_guard theGuard(mLock);
  // A new name starts from 0 and becomes 1; a second load makes it 2. Scripts are only counted and
  // named here, and do not touch the score or its voice.
  ++mScripts[inName];
  if (inPlayAtOnce) mPlaying = inName;
  return keseOK;
}

ESResult SEConductor::UnloadScript(const std::string& inName) {
  const std::lock_guard theGuard(mLock);
  const auto theFound = mScripts.find(inName);
  if (theFound == mScripts.end()) return keseNotFound;
  // Tested before the count goes down, so even with 2 loads held a playing script keeps both.
  if (mPlaying == inName) return keseInUse;
  // Entries go at 0, so being in the map means being loaded, which PlayScript relies on.
  if (--theFound->second == 0) mScripts.erase(theFound);
  return keseOK;
}

ESResult SEConductor::PlayScript(const std::string& inName) {
  const std::lock_guard theGuard(mLock);
  if (mScripts.count(inName) == 0) return keseNotFound;
  mPlaying = inName;
  return keseOK;
}

void SEConductor::StopScript() {
  const std::lock_guard theGuard(mLock);
  mPlaying.clear();
}

uint32_t SEConductor::GetScriptLoadCount(const std::string& inName) const {
  const std::lock_guard theGuard(mLock);
  // Uses find, as indexing would add an entry with count 0.
  const auto theFound = mScripts.find(inName);
  return theFound == mScripts.end() ? 0 : theFound->second;
}

std::string SEConductor::GetPlayingScript() const {
  const std::lock_guard theGuard(mLock);
  return mPlaying;
}
