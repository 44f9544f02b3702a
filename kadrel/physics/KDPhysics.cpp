// The simulation object's making, mailbox, reset, tick timing and saved
// record.
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/communications/KDMLoadingMessages.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSScheduler.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

// Builds, resets, times and stores the simulation, and takes in its mailbox and server messages.
// Tick lengths are derived from the game speed, and PublishClock copies them with the clock into
// gSimulationSeam, where the world reads them. BeginTicks and EndTicks bracket work on the world
// with its write lock. Waiting saves and server messages sit in two lists, each under its own lock
// and each owning a reference per entry, which a reset gives back.
KDPhysics* gPhysicsThread = nullptr;
uint32_t gUserInputMessageCount = 0;
uint32_t gOverallChecksum = 0;

KDPhysics::KDPhysics(TSEvent* inRenderNow, TMTimer* inTimer, bool inStartThread)
    : RTSPhysics(inRenderNow, inTimer, 1, 15, inStartThread) {
  // Reset locks this section, so it has to exist first.
  ESVerify(TSScheduler::CreateCriticalSection(this->mSaveGameLock) == keseOK);
  Reset();
  // Comes last, so that the loop finds the state already reset.
  StartMainLoop();
}

KDPhysics::~KDPhysics() {
  // The loop calls this object's operations: it must end before they go.
  if (mThread != nullptr && !mThreadDone->IsSet()) PostQuitAndWait();
  ApplyUnitReplacements();  // gives back the pairs' references
  if (mSaveGameLock != nullptr) {
    {
      // The inner block ends the guard before the section under it is destroyed.
      TSCriticalSectionGuard theGuard(*mSaveGameLock);
      for (KDMLoadOrSaveGame* theSave : mSaveGameObjects) theSave->Dereference();
      mSaveGameObjects.clear();
    }
    TSScheduler::DestroyCriticalSection(mSaveGameLock);
  }
  // The seam must not point into a simulation that is gone.
  if (gSimulationSeam.mSynchronizedRandom == &mRandomNumberGenerator) gSimulationSeam.mSynchronizedRandom = nullptr;
}

void KDPhysics::PublishClock() {
  gSimulationSeam.mGameTime = mGameTimeWhole;
  gSimulationSeam.mTickLength = mTickGameMillisecondsWhole;
  gSimulationSeam.mTickSeconds = mGameSecondsPerTick;
  // The numbers above are copies and go stale until the next call, but the generator is shared by
  // address, which is why the destructor clears it.
  gSimulationSeam.mSynchronizedRandom = &mRandomNumberGenerator;
}

void KDPhysics::GetNetworkTurns(uint32_t& outProcessed, uint32_t& outCurrent) const {
  outProcessed = gCommunications != nullptr ? gCommunications->mProcessedTurns.load() : 0;
  outCurrent = gCommunications != nullptr ? gCommunications->GetTurnsReceived() : 0;
}

void KDPhysics::BeginTicks() {
  // The clock is published only once the lock is held. A world without a lock is used unlocked,
  // and EndTicks then releases nothing.
  if (TSReadWriteLock* theLock = gWorld.GetLock(); theLock != nullptr) theLock->WriteLock();
  PublishClock();
}

// After true the caller owes an EndTicks; after false it must not call it.
bool KDPhysics::TryBeginTicks() {
  if (TSReadWriteLock* theLock = gWorld.GetLock(); theLock != nullptr && !theLock->TryWriteLock()) return false;
  PublishClock();
  return true;
}

void KDPhysics::EndTicks() {
  if (TSReadWriteLock* theLock = gWorld.GetLock(); theLock != nullptr) theLock->WriteUnlock();
}

void KDPhysics::UpdateTickTiming() {
  // A speed of 0 or below would stop the clock for good; take it as normal.
  const float theSpeed = gWorld.mGameSpeed > 0.0f ? gWorld.mGameSpeed : 1.0f;
  // With 15 ticks a second and speed 2 there are 7.5 ticks in a game second, so a tick lasts
  // 0.1333 game seconds, or 133 whole ms.
  mTicksPerGameSecond = static_cast<float>(mTicksPerSecond) / theSpeed;
  mGameSecondsPerTick = 1.0f / mTicksPerGameSecond;
  mTickGameMilliseconds = mGameSecondsPerTick * 1000.0f;
  mTickGameMillisecondsWhole = static_cast<uint32_t>(std::floor(mTickGameMilliseconds + 0.5f));
  PublishClock();
}

void KDPhysics::Reset() {
  mScheduledTicks = 0;
  mEdictValue = 0.0f;
  mTicksPerGameSecond = 0.0f;
  mGameSecondsPerTick = 0.0f;
  mTimeOfDayCarry = 0.0f;
  mGameTime = 0.0f;
  mTickGameMilliseconds = 0.0f;
  mTickGameMillisecondsWhole = 0;
  mShiftCheckTimer = 0.0f;
  mReservedA = 0;
  mTickCoinFlip = 0;
  mTicksExecuted = 0;
  mGameTimeWhole = 0;
  mTicksLeftInTurn = 0;
  mIntervalSum = mIntervalCount = mWorkSum = mWorkCount = 0;
  mAutosaveTimer = 0;
  mPendingObject = 0;
  mAverageWork = mAverageInterval = 0;
  mAdvanceTimeOfDay = mJustLoaded = mGameOver = mPendingObjectSet = false;
  // The end of the last single-play game paused its clock and marked this
  // machine's end as told: the next game on this machine starts running.
  if (gCommunications != nullptr) {
    gCommunications->mClockPaused = false;
    gCommunications->mGameOverReported = false;
  }
  mSpare = 0;
  mEndGameCount = 0;
  // Both stamps get the same moment, so no time from before the reset lies between them.
  mTickRealTime = mPreviousTickRealTime = TMGetTime();
  mDayLength = kDayLength;
  ClearServerMessageQueue();
  // A new game starts with no selection change numbered on any machine.
  if (gCommunications != nullptr) gCommunications->mSelection.ResetSelectionState();
  {
    TSCriticalSectionGuard theGuard(*mSaveGameLock);
    for (KDMLoadOrSaveGame* theSave : mSaveGameObjects) theSave->Dereference();
    mSaveGameObjects.clear();
  }
  gUserInputMessageCount = 0;
  mSpeedPercent = 100;
  mSpeedMode = kSpeedNormal;
  // Force the derived values even when the length is already 1 s.
  mTickLength = 0.0f;
  SetTickLength(1.0f);
}

void KDPhysics::ClearServerMessageQueue() {
  TSCriticalSectionGuard theGuard(*mServerMessageQueueLock);
  for (NEMessage* theMessage : mServerMessageQueue) theMessage->Dereference();
  mServerMessageQueue.clear();
}

// Takes over the caller's reference: none is added here, and clearing the queue gives one back per
// message.
void KDPhysics::QueueServerMessage(NEMessage* inMessage) {
  // A null must not get in, since clearing calls Dereference on each entry.
  if (!ESVerify(inMessage != nullptr)) return;
  TSCriticalSectionGuard theGuard(*mServerMessageQueueLock);
  mServerMessageQueue.push_back(inMessage);
}

void KDPhysics::HandleThreadMessage(uint32_t inId, uintptr_t inA, uintptr_t inB) {
  switch (inId) {
    case kRTSPhysicsStart:
      mTickRealTime = mPreviousTickRealTime = TMGetTime();
      // The editor's idle turns after a test game start their time afresh:
      // the game's run is no time of theirs.
      mLastIdleTime = 0;
      RTSPhysics::HandleThreadMessage(inId, inA, inB);
      break;
    case kKDPhysicsToggleDayNight:
      mAdvanceTimeOfDay = !mAdvanceTimeOfDay;
      break;
    case kKDPhysicsSnapToDaylight:
      mAdvanceTimeOfDay = false;
      BeginTicks();
      gWorld.SetTimeOfDay(0.35f);
      EndTicks();
      break;
    case kKDPhysicsDialogEnded:
      BeginTicks();
      if (KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
        theScenario->OnDialogEnded(inA);
      }
      EndTicks();
      break;
    case kKDPhysicsReset:
      Reset();
      break;
    case kKDPhysicsAutosave:
      Autosave();
      break;
    case kKDPhysicsSaveGameObject: {
      auto* theSave = reinterpret_cast<KDMLoadOrSaveGame*>(inA);
      if (theSave == nullptr) break;
      // The name came from another machine: it may only name a file in
      // the save folder.
      theSave->mFileName = UWideString(MakeBareName(theSave->mFileName.ToUTF8()));
      {
        TSCriticalSectionGuard theGuard(*mSaveGameLock);
        if (!theSave->mFileName.IsEmpty()) {
          theSave->Reference();
          mSaveGameObjects.push_back(theSave);
        }
      }
      // Gives back the reference that came with the message. The list took its own above, so a
      // save with an unusable name is simply let go here.
      theSave->Dereference();
      break;
    }
    case kKDPhysicsPendingObject:
      mPendingObject = inA;
      // The flag is separate because 0 is a possible value of the object.
      mPendingObjectSet = true;
      break;
    default:
      RTSPhysics::HandleThreadMessage(inId, inA, inB);
      break;
  }
}

std::string KDPhysics::MakeBareName(const std::string& inName) {
  // Cuts behind the last separator of any kind: "a/../c:game" becomes "game", and a name ending in
  // a separator becomes empty.
  const size_t theCut = inName.find_last_of("/\\:");
  std::string theName = theCut == std::string::npos ? inName : inName.substr(theCut + 1);
  if (theName == "." || theName == "..") theName.clear();
  for (char c : theName) {
    // One control character voids the whole name. The cast keeps UTF-8 bytes from 0x80 up from
    // counting as negative and being refused.
    if (static_cast<unsigned char>(c) < 0x20) return std::string();
  }
  return theName;
}

ESResult KDPhysics::Persist(FSBasicFile& outFile) const {
  ESResult r = RTSPhysics::Persist(outFile);
  // After the first failure the later writes are skipped and that error is returned.
  const auto W = [&](const auto& inValue) {
    if (r == keseOK) r = outFile.Write(inValue);
  };
  // The order and width of these fields are the file format, so a change here needs the same
  // change in Restore.
  W(mScheduledTicks);
  W(mEdictValue);
  W(mTicksPerGameSecond);
  W(mGameSecondsPerTick);
  W(mTimeOfDayCarry);
  W(mTickGameMilliseconds);
  W(mTickRealTime);
  W(mPreviousTickRealTime);
  W(mTicksExecuted);
  W(mTicksLeftInTurn);
  W(mIntervalSum);
  W(mIntervalCount);
  W(mWorkSum);
  W(mWorkCount);
  W(mGameTime);
  W(mAverageWork);
  W(mAverageInterval);
  W(static_cast<uint8_t>(mAdvanceTimeOfDay));
  W(mReservedA);
  W(static_cast<uint8_t>(mGameOver));
  W(mReservedB);
  W(mDayLength);
  return r;
}

ESResult KDPhysics::Restore(FSBasicFile& inFile, uint32_t inMajor, uint32_t inMinor) {
  ESResult r = RTSPhysics::Restore(inFile, inMajor, inMinor);
  const auto R = [&](auto& outValue) {
    if (r == keseOK) r = inFile.Read(outValue);
  };
  // Flags are stored as bytes and read through these, so any nonzero byte counts as true.
  uint8_t theAdvance = 0;
  uint8_t theGameOver = 0;
  R(mScheduledTicks);
  R(mEdictValue);
  R(mTicksPerGameSecond);
  R(mGameSecondsPerTick);
  R(mTimeOfDayCarry);
  R(mTickGameMilliseconds);
  if (r == keseOK) mTickGameMillisecondsWhole = static_cast<uint32_t>(std::trunc(mTickGameMilliseconds));
  R(mTickRealTime);
  R(mPreviousTickRealTime);
  R(mTicksExecuted);
  R(mTicksLeftInTurn);
  R(mIntervalSum);
  R(mIntervalCount);
  R(mWorkSum);
  R(mWorkCount);
  R(mGameTime);
  // The whole clock is not in the record and is rebuilt by cutting the fraction: 1234.9 gives
  // 1234.
  if (r == keseOK) mGameTimeWhole = static_cast<uint32_t>(std::trunc(mGameTime));
  R(mAverageWork);
  R(mAverageInterval);
  R(theAdvance);
  if (r == keseOK) mAdvanceTimeOfDay = theAdvance != 0;
  R(mReservedA);
  R(theGameOver);
  if (r == keseOK) mGameOver = theGameOver != 0;
  R(mReservedB);
  R(mDayLength);
  // Runs after a failed read too, so the seam matches whatever the fields now hold.
  PublishClock();
  return r;
}

// Returns nothing, so a caller that must tell a finished turn from a timeout has to look at the
// ticks left itself.
void KDWaitForTurnEnd(uint32_t inLimitMs) {
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inLimitMs);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  while (gPhysicsThread != nullptr && std::chrono::steady_clock::now() < theDeadline) {
    theLock->ReadLock();
    const bool theEnded = gPhysicsThread->GetTicksLeftInTurn() == 0;
    // Released before the sleep, so that the simulation can take the write lock and run the ticks
    // being waited for.
    theLock->ReadUnlock();
    if (theEnded) return;
    // The deadline is looked at only between rounds, so the wait can overrun it by this sleep and
    // the time spent getting the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
