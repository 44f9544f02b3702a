// The scenario manager's tick: the clock, the trigger passes every 500 ms of
// scenario time, the queued effects as they fall due; and the game start's
// start triggers and replay of applied effects.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "engine/es/ESDebugOut.h"
#include "engine/tm/TMTime.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Slowest entries the timing report lists of each kind.
constexpr size_t kReportedEntries = 5;

using KDSMTimings = std::map<uint64_t, std::string, std::greater<>>;

/// Runs inWork and, when timing, notes its microseconds under inName.
template <typename Work>
void Timed(KDSMTimings* ioTimes, const UWideString& inName, Work&& inWork) {
  const uint64_t theStart = ioTimes != nullptr ? TMGetMicroTime() : 0;
  inWork();
  if (ioTimes != nullptr) ioTimes->emplace(TMGetMicroTime() - theStart, inName.ToUTF8());
}

void AppendHot(std::string& ioReport, const KDSMTimings& inTimes, const char* inKind) {
  size_t theRank = 0;
  for (const auto& [theMicroseconds, theName] : inTimes) {
    if (theRank == kReportedEntries) break;
    char theLine[512];
    std::snprintf(theLine, sizeof(theLine), "%*sHot %s[%d]: %s took %d us (%d ms)\n", 5, " ", inKind,
                  static_cast<int>(theRank), theName.c_str(), static_cast<int>(theMicroseconds),
                  static_cast<int>(theMicroseconds / 1000));
    ioReport += theLine;
    ++theRank;
  }
}

}  // namespace

bool KDScenarioManager::IsTiming() const {
  const bool theMultiplayer = gCommunications != nullptr && gCommunications->mGameRunning;
  return gWorld.mEditorGame && !theMultiplayer;
}

bool KDScenarioManager::AnyHumanPlaying() const {
  for (uint32_t i = 0; i < gWorld.mNumberOfPlayers; ++i) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer != nullptr && thePlayer->IsHuman() && thePlayer->mHasLeft == 0) return true;
  }
  return false;
}

bool KDScenarioManager::MayRun(const KDSMPendingEffect& inEntry) const {
  if (static_cast<float>(inEntry.mDueTime) > mClock || inEntry.mFired != 0) return false;
  if (GetEffect(inEntry.mEffectIndex) == nullptr) return false;
  return gCinematicMode == 0 || (inEntry.mRunsWhilePaused != 0 && mCinematicEnding == 0);
}

void KDScenarioManager::RunDueEffects(bool inStartOnly, KDSMTimings* ioTimes) {
  // The size is read again at every step: an effect may queue others. One
  // sorted in at or before the current position pushes the entry that ran
  // one on, so the walk passes it: it waits for the next tick.
  for (size_t i = 0; i < mPendingEffects.size(); ++i) {
    if (inStartOnly && mPendingEffects[i].mDueTime != 0) continue;
    if (!MayRun(mPendingEffects[i])) continue;
    mPendingEffects[i].mFired = 1;
    const uint8_t theRunsWhilePaused = mPendingEffects[i].mRunsWhilePaused;
    KDSMEffect* const theEffect = GetEffect(mPendingEffects[i].mEffectIndex);
    // Named before it runs: an effect may end the scenario it belongs to.
    ESDebugOut("KDScenarioManager: the effect \"%s\" runs at %d ms\n", theEffect->mName.ToUTF8().c_str(),
               static_cast<int>(mClock));
    Timed(ioTimes, theEffect->mName, [&] { ExecuteEffect(*theEffect, theRunsWhilePaused); });
  }
}

void KDScenarioManager::EraseFiredEffects() {
  for (auto i = mPendingEffects.size(); i-- > 0;) {
    if (mPendingEffects[i].mFired != 0) mPendingEffects.erase(mPendingEffects.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void KDScenarioManager::Update() {
  float theMilliseconds = gSimulationSeam.mTickSeconds * 1000.0f;
  const bool theTiming = IsTiming();
  const uint64_t theStart = theTiming ? TMGetMicroTime() : 0;
  KDSMTimings theTriggerTimes;
  KDSMTimings theEffectTimes;
  size_t theTested = 0;  // triggers offered the clock this tick
  if (!mDialogMessages.empty() && mDialogBusy == 0) ShowNextDialogMessage();
  const bool theHuman = AnyHumanPlaying();
  if (gCinematicMode == 0) {
    if (mCounter != nullptr) mCounter->Advance(static_cast<uint32_t>(std::floor(theMilliseconds)));
  } else if (gWorld.mGameSpeed > 0.0f) {
    // A cinematic speed of 0 or below would stop the clock or run it
    // backwards: the tick's time then counts as it is.
    theMilliseconds /= gWorld.mGameSpeed;
  }
  mClock += theMilliseconds;
  mSinceLastPass += theMilliseconds;
  if (mCinematicEnding != 0 && IsCinematicTransitionDone()) {
    mCinematicEnding = 0;
    FinishCinematic();
  }
  UpdateTextureSetChange(static_cast<int32_t>(std::floor(theMilliseconds + 0.5f)));
  if (theHuman) {
    if (mScrolling != 0) UpdateCameraScroll();
    if (mSinceLastPass >= kPassInterval || mClock == 0.0f) {
      const size_t theCount = mTriggers.size();
      theTested = theCount;
      for (size_t i = 0; i < theCount; ++i) {
        KDSMTrigger& theTrigger = *mTriggers[i];
        Timed(theTiming ? &theTriggerTimes : nullptr, theTrigger.mName, [&] { theTrigger.Evaluate(*this, mClock); });
      }
      mSinceLastPass = 0.0f;
      for (uint32_t p = 0; p < gWorld.mNumberOfPlayers && p < kkdScenarioPlayerSlots; ++p) mPlayerChatLines[p].clear();
    }
    RunDueEffects(false, theTiming ? &theEffectTimes : nullptr);
    EraseFiredEffects();
  }
  mAnimationManager->Update(gSimulationSeam.mTickLength);
  mTimingReport.clear();
  if (theTiming && (!theTriggerTimes.empty() || !theEffectTimes.empty())) {
    const uint64_t theTotal = TMGetMicroTime() - theStart;
    char theLine[128];
    std::snprintf(theLine, sizeof(theLine), "Update was: %d us (%d ms)\n", static_cast<int>(theTotal),
                  static_cast<int>(theTotal / 1000));
    mTimingReport = theLine;
    AppendHot(mTimingReport, theTriggerTimes, "Trigger");
    AppendHot(mTimingReport, theEffectTimes, "PENDING EFFECT");
  }
  if (theTiming) ReportTimings(theTested);
}

void KDScenarioManager::ReportTimings(size_t inTested) const {
  const KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
  if (!theHooks.mDebugOutput) return;
  // A tick that tested nothing leaves the last pass's figures on show.
  if (inTested > 0) theHooks.mDebugOutput(0, std::to_string(inTested) + "\n");
  if (!mTimingReport.empty()) theHooks.mDebugOutput(1, mTimingReport);
}

void KDScenarioManager::RunStartTriggers() {
  for (auto& theTrigger : mTriggers) theTrigger->Evaluate(*this, mClock);
  RunDueEffects(true, nullptr);
  EraseFiredEffects();
}

void KDScenarioManager::ReplayAppliedEffects() {
  mSinceLastPass = kPassInterval;
  mApplyingRecorded = 1;
  for (auto& theEffect : mAppliedEffects) ExecuteEffect(*theEffect, 0);
  mApplyingRecorded = 0;
  mReplaying = 0;
}
