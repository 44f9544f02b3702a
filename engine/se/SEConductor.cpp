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

void SEConductor::SetAction(uint32_t inAction, uint32_t inMood) {
  const std::lock_guard theGuard(mLock);
  mAction = inAction;
  mMood = inMood;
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
