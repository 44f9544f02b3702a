// Music mixer: see SEConductor.h.
#include "engine/se/SEConductor.h"

SEConductor* gConductor = nullptr;

ESResult SEConductor::SetState(uint32_t inState) {
  const std::lock_guard theGuard(mLock);
  mState = inState;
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

void SEConductor::SetVolume(float inVolume) {
  const std::lock_guard theGuard(mLock);
  mVolume = inVolume;
}

float SEConductor::GetVolume() const {
  const std::lock_guard theGuard(mLock);
  return mVolume;
}

void SEConductor::SetVolume(float inVolume, uint32_t) { SetVolume(inVolume); }

void SEConductor::SetAction(uint32_t inLevel, bool, bool) {
  const std::lock_guard theGuard(mLock);
  mAction = inLevel;
}

void SEConductor::SetMood(uint32_t inMood, bool) {
  const std::lock_guard theGuard(mLock);
  mMood = inMood;
}

uint32_t SEConductor::GetAction() const {
  const std::lock_guard theGuard(mLock);
  return mAction;
}

uint32_t SEConductor::GetMood() const {
  const std::lock_guard theGuard(mLock);
  return mMood;
}

ESResult SEConductor::SetMusicFolder(const std::string& inFolder, bool) {
  if (inFolder.empty()) return keseInvalidName;
  const std::lock_guard theGuard(mLock);
  mMusicFolder = inFolder;
  mScorePlaying = false;
  mEnding = false;
  return keseOK;
}

std::string SEConductor::GetMusicFolder() const {
  const std::lock_guard theGuard(mLock);
  return mMusicFolder;
}

bool SEConductor::GetReady() const {
  const std::lock_guard theGuard(mLock);
  return !mMusicFolder.empty();
}

ESResult SEConductor::Play() {
  const std::lock_guard theGuard(mLock);
  if (mMusicFolder.empty()) return keseNotInitialized;
  mScorePlaying = true;
  mEnding = false;
  return keseOK;
}

ESResult SEConductor::Stop() {
  const std::lock_guard theGuard(mLock);
  mScorePlaying = false;
  mEnding = false;
  return keseOK;
}

bool SEConductor::GetPlaying() const {
  const std::lock_guard theGuard(mLock);
  return mScorePlaying;
}

ESResult SEConductor::CallScriptRoutine(const std::string& inRoutine) {
  const std::lock_guard theGuard(mLock);
  if (!mScorePlaying || inRoutine != "PlayEnding") return keseNotFound;
  // Headless, the ending has played as soon as it starts.
  mEnding = true;
  return keseOK;
}

ESResult SEConductor::GetScriptVariable(const std::string& inName, int32_t& outValue) {
  const std::lock_guard theGuard(mLock);
  if (inName != "MusicOn" || mMusicFolder.empty()) return keseNotFound;
  outValue = mScorePlaying && !mEnding ? 1 : 0;
  return keseOK;
}

ESResult SEConductor::LoadScript(const std::string& inName, bool inPlayAtOnce) {
  if (inName.empty()) return keseInvalidName;
  const std::lock_guard theGuard(mLock);
  ++mScripts[inName];
  if (inPlayAtOnce) mPlaying = inName;
  return keseOK;
}

ESResult SEConductor::UnloadScript(const std::string& inName) {
  const std::lock_guard theGuard(mLock);
  const auto theFound = mScripts.find(inName);
  if (theFound == mScripts.end()) return keseNotFound;
  if (mPlaying == inName) return keseInUse;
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
  const auto theFound = mScripts.find(inName);
  return theFound == mScripts.end() ? 0 : theFound->second;
}

std::string SEConductor::GetPlayingScript() const {
  const std::lock_guard theGuard(mLock);
  return mPlaying;
}
