// One game tick in its fixed order, the settling of unit changes, the
// players' and units' updates, the environment and the end of the game.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kadrel/world/KDEnvironmentManager.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "engine/tm/TMTime.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/physics/RTSWindSystem.h"

namespace {

/// Game time before which a single-player game reports its tick timing.
constexpr float kReportTimingUntil = 40000.0f;
/// The machine's performance class for the effects' budget: 0, the fastest,
/// until the preferences choose one from the machine.
constexpr uint32_t kEffectPerformanceClass = 0;

}  // namespace

void KDPhysics::Tick() {
  KDCommunications* const theCommunications = gCommunications;
  const bool theMultiplayer = theCommunications != nullptr && theCommunications->mGameRunning;
  const bool theReportTiming = !theMultiplayer && mGameTime < kReportTimingUntil;
  if (mTicksLeftInTurn == 0) {
    // Saves wait for the end of a turn, before the next one is taken: a
    // stream that always has its next turn queued still saves. A turn
    // without ticks that asked for a save is followed by its save at once.
    do {
      PerformQueuedSaves();
      ProcessTurns();
    } while (mStoppedForSave && mTicksLeftInTurn == 0);
  }
  // camera: a followed unit's view waits for the turn that moves the unit.
  if (mTicksLeftInTurn != 0 || mGameOver || gCameraControl.mFollowedUnit == nullptr) {
    gCameraControl.Update(mTickGameMilliseconds * 0.001f);
  }
  // A host whose game ended runs out the turns it was sent, updating
  // nothing, as every other machine does, although the end set its hold:
  // held inside a turn it would take no later turn, so a save asked after
  // the end would never be written and the turns sent would pile up.
  const bool thePaused = theCommunications != nullptr && theCommunications->IsServer() &&
                         theCommunications->mClockPaused && !mGameOver;
  if (mTicksLeftInTurn == 0 || thePaused) return;

  mGameTime += mTickGameMilliseconds;
  mGameTimeWhole = static_cast<uint32_t>(std::trunc(mGameTime));
  mTickCoinFlip = static_cast<uint32_t>(std::floor(RandomFloat() + 0.5f));
  mPreviousTickRealTime = mTickRealTime;
  mTicksLeftInTurn -= 1;
  mTickRealTime = TMGetTime();
  PublishClock();
  // After the game ended the clock still runs out the turn, but nothing else
  // of the tick happens: no updates, timing samples, tick count or autosave.
  if (mGameOver) return;
  SettleUnitChanges();
  if (mAnimationPhasesPending) {
    mAnimationPhasesPending = false;
    for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
      if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) thePlayer->RandomizeAnimationPhases();
    }
  }
  gWorld.ProcessQueuedUnitChanges();
  UpdateEnvironment();
  gPathManager.Update();
  // The zones due are updated; the unit timers that ran out end their modes.
  if (gZoneManager.IsDue(KDGetGameClock())) gZoneManager.Update(KDGetGameClock());
  // Calamities after the zones and path searches, before players and units.
  if (gCalamityManager != nullptr) gCalamityManager->Update(mTickGameMilliseconds);
  CheckShiftMode();
  UpdatePlayersAndUnits();
  SettleUnitChanges();
  SettleUnitChanges();
  // Calamities take their places before the effects as they join the game;
  // the computer players follow the effects, before the scenario.
  UpdateEffects(mTickGameMilliseconds, mGameTimeWhole);
  if (KDEffectManager* const theGameEffects = KDGetWorldEffectManager()) {
    theGameEffects->Update(mGameTimeWhole, static_cast<uint32_t>(mTickGameMillisecondsWhole));
  }
  if (gArtificialIntelligence != nullptr) gArtificialIntelligence->Update(mGameTimeWhole);
  UpdateScenario();
  SampleTiming();
  if (theReportTiming && theCommunications != nullptr) {
    theCommunications->mAverageWork = mAverageWork;
    theCommunications->mAverageInterval = mAverageInterval;
  }
  mTicksExecuted += 1;
  mJustLoaded = false;
  // The host's autosave counts real tick time, never during a cinematic,
  // and waits for a scenario's dialog to close.
  const uint32_t theAutosaveInterval = mPreferences.mAutosaveInterval ? mPreferences.mAutosaveInterval() : 0;
  if (theCommunications != nullptr && theCommunications->IsServer() && theAutosaveInterval > 0) {
    if (!gWorld.mCinematic) mAutosaveTimer += mTickMilliseconds;
    const KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
    const bool theDialogShowing = theScenario != nullptr && theScenario->mDialogBusy != 0;
    if (mAutosaveTimer > theAutosaveInterval && !gWorld.mCinematic && !theDialogShowing) {
      mAutosaveTimer = 0;
      if (Post(kKDPhysicsAutosave) == keseNotInitialized) Autosave();
    }
  }
}

void KDPhysics::UpdateScenario() {
  KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
  if (theScenario != nullptr) {
    const int32_t theBefore = theScenario->mGameOutcome;
    theScenario->Update();
    // A cinematic scenario ends the game as its cinematic ends.
    if (theBefore == 0 && theScenario->mGameOutcome != 0) {
      EndGame(theScenario->mGameOutcome == KDWorld::kRemainingWin);
      return;
    }
  }
  if (gWorld.mCinematic != 0 || !gWorld.mGameInProgress) return;
  if (theScenario != nullptr && theScenario->mGameOutcome != 0) return;
  const int32_t theResult = gWorld.CheckGameEnd();
  if (theResult == KDWorld::kGameGoesOn) return;
  if (theScenario != nullptr) theScenario->mGameOutcome = theResult;
  EndGame(theResult == KDWorld::kRemainingWin);
}

void KDPhysics::Autosave() {
  if (!mPreferences.mNumberOfAutosaves || mPreferences.mNumberOfAutosaves() <= 0) return;
  TMTimeOfDay theNow;
  TMGetTimeOfDay(theNow);
  mLastAutosaveName = MakeAutosaveName(mPreferences.mAutosaveText ? mPreferences.mAutosaveText() : "Autosave", theNow);
  // The quick load of the last autosave finds it under this name.
  if (mPreferences.mStoreLastAutosave) mPreferences.mStoreLastAutosave(mLastAutosaveName);
  KDCommunications* const theCommunications = gCommunications;
  if (theCommunications == nullptr || !theCommunications->IsServer()) return;
  // Every machine saves at the same turn. The host does not wait for the
  // answers here: its own comes from this thread, at the end of that turn.
  auto* theSave = new KDMLoadOrSaveGame(UWideString(mLastAutosaveName), TMGetTime(), false, true,
                                        theCommunications->mProcessedTurns, true);
  theCommunications->SendLocalInput(theSave, kNEAddressAll);
  theSave->Dereference();
}

std::string KDPhysics::MakeAutosaveName(const std::string& inText, const TMTimeOfDay& inTime) {
  char theName[160];
  std::snprintf(theName, sizeof(theName), "%s %4d.%02d.%02d - %02dh.%02dm.%02ds%s", inText.c_str(), inTime.mYear,
                inTime.mMonth + 1, inTime.mDay, inTime.mHour, inTime.mMinute, inTime.mSecond, ".kds");
  return MakeBareName(theName);
}

void KDPhysics::SampleTiming() {
  mWorkSum += TMGetTime() - mTickRealTime;
  mWorkCount += 1;
  if (mWorkSum >= 1000) {
    mAverageWork = mWorkSum / mWorkCount;
    mWorkSum = mWorkCount = 0;
  }
  mIntervalSum += mTickRealTime - mPreviousTickRealTime;
  mIntervalCount += 1;
  if (mIntervalSum >= 1000) {
    mAverageInterval = mIntervalSum / mIntervalCount;
    mIntervalSum = mIntervalCount = 0;
  }
}

void KDPhysics::UpdateEffects(float inElapsed, uint32_t inNow) {
  // The world's effect manager, once the running game holds one.
  KDFXManager* const theEffects = gFXManager;
  if (theEffects == nullptr) return;
  GERasterizer* const theRasterizer = gGraphicsThread != nullptr ? gGraphicsThread->GetRasterizer() : nullptr;
  const uint32_t theScreen = gGraphicsThread != nullptr ? gGraphicsThread->GetScreen() : 0;
  theEffects->SetInstanceBudget(theRasterizer, theScreen, kEffectPerformanceClass);
  theEffects->Update(inElapsed, inNow);
}

void KDPhysics::IdleUpdate() {
  const uint32_t theNow = TMGetTime();
  if (!gScenarioEditorOpen) {
    // A game whose clock stands is left as it is, its effects too: their
    // clock and update count are saved with the game, and a game loaded
    // (or waiting for its start) and saved before its clock runs must
    // write what it holds, not what the time it stood made of it.
    mLastIdleTime = theNow;
    return;
  }
  // No tick runs in the editor: its idle turn holds the world as a tick
  // does, but only when the world is free. The interface thread holds the
  // world through a game's end and waits there for this thread's reset; a
  // wait here would keep the mailbox closed and stop both threads. A
  // skipped turn's time goes to the next one.
  if (!TryBeginTicks()) return;
  ProcessTurns();
  const uint32_t theElapsed = mLastIdleTime != 0 ? theNow - mLastIdleTime : 0;
  mLastIdleTime = theNow;
  // The editor previews scenario animations in real time.
  if (KDScenarioManager* const theScenario = gWorld.GetScenarioManager();
      theScenario != nullptr && theScenario->mAnimationManager != nullptr) {
    theScenario->mAnimationManager->Update(theElapsed);
  }
  if (gWorld.mCinematic == 0) gCameraControl.Update(static_cast<float>(theElapsed) * 0.001f);
  SettleUnitChanges();
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    if (KDPlayer* thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) thePlayer->ApplyUnitStateChanges();
  }
  UpdateEffects(0.0f, 0);
  EndTicks();
}

void KDPhysics::SettleUnitChanges() {
  gWorld.FlushQueuedUnits();
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    if (RTSPlayer* thePlayer = gWorld.GetPlayer(i); thePlayer != nullptr) thePlayer->Update(false, true);
  }
  ApplyUnitReplacements();
  // The units the players listed for removal leave their lists, tiles and
  // sectors now, between the steps of the tick, never while they are walked.
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    if (RTSPlayer* thePlayer = gWorld.GetPlayer(i); thePlayer != nullptr) thePlayer->RemoveScheduledUnits();
  }
}

void KDPhysics::UpdatePlayersAndUnits() {
  // The world's collision value (a cheat may change it) is the number of
  // units whose collisions one tick tests.
  const auto theUnits = static_cast<uint32_t>(gWorld.GetActiveUnits().size());
  const uint32_t theBudget = std::max<uint32_t>(1, gWorld.mCollisionValue);
  mCollisionCheckPeriod = std::max<uint32_t>(1, (theUnits + theBudget - 1) / theBudget);
  const auto theElapsed = static_cast<int32_t>(mTickGameMillisecondsWhole);
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    if (KDPlayer* thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) {
      // The players' timers (research, events, timed units, improvements,
      // messages) count game milliseconds.
      thePlayer->UpdateTick(mTickGameMilliseconds, theElapsed, mGameTimeWhole);
    }
  }
  // The units in their order of activation, each once: units joining or
  // leaving the set during the walk wait for the next tick's settling, and
  // a unit that moves to another column keeps its place here.
  mTickUnits.assign(gWorld.GetActiveUnits().begin(), gWorld.GetActiveUnits().end());
  for (RTSUnit* u : mTickUnits) u->Reference();
  for (RTSUnit* u : mTickUnits) {
    // A unit its player removed during the tick leaves the set at the next.
    auto* const theUnit = dynamic_cast<KDUnit*>(u);
    if (theUnit == nullptr || !u->mIsValid || theUnit->mUnitClass == nullptr) continue;
    // A goal-driven unit first takes its behaviour step, then moves.
    if (KDComplexUnit* theComplex = theUnit->mComplexUnit; theComplex != nullptr) {
      // A surgeon's power is always on where its class lists it.
      theComplex->RefreshSurgeonAutoCast();
      if (theComplex->mGoalFlag != 0) theComplex->UpdateAction(mGameTimeWhole);
    }
    theUnit->mUnitClass->UpdateUnit(theUnit);
  }
  for (RTSUnit* u : mTickUnits) u->Dereference();
  mTickUnits.clear();
  SettleUnitChanges();
  // The safe point of the unit state changes: every unit has taken its
  // step and the tick's new, replaced and removed units are settled, so a
  // change neither meets a unit half-way through its step nor one that is
  // about to leave.
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    if (KDPlayer* thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) thePlayer->ApplyUnitStateChanges();
  }
}

void KDPhysics::UpdateEnvironment() {
  if (mAdvanceTimeOfDay) {
    float theAdvance = mGameSecondsPerTick / mDayLength + mTimeOfDayCarry;
    if (theAdvance >= 0.0f) {
      float theTime = gWorld.mTimeOfDay + theAdvance;
      if (theTime >= 1.0f) theTime = 0.0f;
      gWorld.SetTimeOfDay(theTime);
      theAdvance = 0.0f;
    }
    mTimeOfDayCarry = theAdvance;
  }
  if (RTSWindSystem* theWind = gWorld.GetWindSystem(); theWind != nullptr)
    theWind->Update(mTickGameMilliseconds * 0.001f);
  if (KDEnvironmentManager* const theWeather = KDGetWeather(); theWeather != nullptr) theWeather->Update(mGameTimeWhole);
}

void KDPhysics::CheckShiftMode() {
  mShiftCheckTimer += mTickGameMilliseconds;
  if (mShiftCheckTimer >= kShiftCheckPeriod) mShiftCheckTimer -= kShiftCheckPeriod;
}

void KDPhysics::EndGame(bool inWon) {
  ++mEndGameCount;
  KDCommunications* const theCommunications = gCommunications;
  if (theCommunications != nullptr && theCommunications->IsClient()) theCommunications->mGameOverReported = true;
  for (uint32_t i = 1; i < KDPlayerSlotCount(); ++i) {
    KDPlayer* thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer == nullptr || thePlayer->mGameOverState != 0) continue;
    gWorld.ResignPlayer(inWon, i);
    thePlayer->SetGameOverState(inWon ? 1 : 2);
  }
  // A campaign game (its options name the campaign) keeps a won scenario in
  // the player's progress and offers the next one.
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  const auto& theCampaignEnd = KDSMGetInterfaceHooks().mCampaignGameEnd;
  if (theCampaignEnd && theLocal != nullptr && gWorld.mGameOptions != nullptr && gWorld.mGameOptions->mText1Valid != 0) {
    theCampaignEnd(theLocal->mGameOverState, gWorld.mGameOptions->mText1);
  }
  const bool theServer = theCommunications != nullptr && theCommunications->IsServer();
  if (theServer && gGameSpy != nullptr) {
    // The set-up options' read lock before the online object's lock, as the
    // lock order has it; the report reads both.
    TSReadWriteLock* theSetupLock = gWorld.mSetupOptions != nullptr ? gWorld.mSetupOptions->GetLock() : nullptr;
    if (theSetupLock != nullptr) theSetupLock->ReadLock();
    {
      KDGameSpyLockGuard theGuard;
      gGameSpy->SendGameReport(KDGameSpyReportFromWorld());
    }
    if (theSetupLock != nullptr) theSetupLock->ReadUnlock();
  }
  gWorld.mTeams.clear();
  if (theServer) theCommunications->PauseGame(kNEAddressServer);
  mGameOver = true;
}

std::string KDPhysics::FormatGameClock() const {
  const auto theTime = static_cast<uint32_t>(std::trunc(mGameTime));
  const uint32_t h = mGameTime >= 3600000.0f ? static_cast<uint32_t>(mGameTime * (1.0f / 3600000.0f)) : 0;
  const uint32_t m = mGameTime >= 60000.0f ? (theTime - h * 3600000u) / 60000u : 0;
  const uint32_t s = (theTime - h * 3600000u - m * 60000u) / 1000u;
  const float theSpeed = gWorld.mGameSpeed;
  char theText[64];
  std::snprintf(theText, sizeof(theText), h >= 100 ? "%03.2f %03d:%02d:%02d" : "%03.2f %02d:%02d:%02d",
                static_cast<double>(theSpeed), static_cast<int>(h), static_cast<int>(m), static_cast<int>(s));
  return theText;
}

void KDPhysics::SplitGameTime(uint32_t& outMinutes, uint32_t& outSeconds, uint32_t inTime) const {
  const uint32_t theTime = inTime == 0 ? mGameTimeWhole : inTime;
  outMinutes = theTime / 60000u;
  outSeconds = (theTime % 60000u) / 1000u;
}
