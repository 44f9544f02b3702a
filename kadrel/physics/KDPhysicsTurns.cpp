// Lock-step turns: taking whole turns from the server message queue,
// executing their messages, and the saves that wait for a turn boundary.
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "engine/es/ESDebugOut.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMessage.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// With ORVANE_MESSAGE_LOG set, every game message a turn runs is written
/// to the debug output (id, class, sender): a record of what the players
/// ordered, in the order every machine runs it.
const bool kMessageLog = std::getenv("ORVANE_MESSAGE_LOG") != nullptr;

void LogTurnMessage(const KDMessage& inMessage) {
  int theStatus = 0;
  const std::unique_ptr<char, decltype(&std::free)> theName(
      abi::__cxa_demangle(typeid(inMessage).name(), nullptr, nullptr, &theStatus), &std::free);
  ESDebugOut("KDPhysics: message %u %s from player %u\n", unsigned{inMessage.mType},
             theStatus == 0 && theName != nullptr ? theName.get() : typeid(inMessage).name(), unsigned{inMessage.mSource});
}
}  // namespace

void KDPhysics::ExecuteTurnMessage(NEMessage* inMessage) {
  if (inMessage->mDestination == kNEAddressAll) ++gUserInputMessageCount;
  // Game messages run under the selection rule; the engine's own carry
  // themselves out.
  if (auto* theMessage = dynamic_cast<KDMessage*>(inMessage); theMessage != nullptr) {
    if (kMessageLog) LogTurnMessage(*theMessage);
    if (KDIsSelectionMessageID(theMessage->mType)) {
      KDExecuteSelectionMessage(*theMessage);
    } else {
      KDExecuteCommandMessage(*theMessage);
    }
    return;
  }
  inMessage->Execute();
}

ESResult KDPhysics::ProcessTurns() {
  ESResult theResult = keseOK;
  mStoppedForSave = false;
  TSCriticalSectionGuard theGuard(*mServerMessageQueueLock);
  auto& theQueue = mServerMessageQueue;
  while (!theQueue.empty() && !(mTicksLeftInTurn > 0 && mRunning)) {
    // Messages up to the next marker belong to the front turn.
    size_t theEnd = 1;
    while (theEnd < theQueue.size() && theQueue[theEnd]->mType != NEMPhysicsTick::kKind) ++theEnd;
    const bool theNextMarkerQueued = theEnd < theQueue.size();
    auto* theMarker =
        theQueue.front()->mType == NEMPhysicsTick::kKind ? static_cast<NEMPhysicsTick*>(theQueue.front()) : nullptr;
    const size_t theBehind = theEnd - 1;
    if (theMarker != nullptr && theBehind < theMarker->mMessageCount && !theNextMarkerQueued) {
      break;  // the rest of the turn is still arriving: never run part of it
    }
    if (theMarker == nullptr || theBehind != theMarker->mMessageCount) {
      // A turn that does not hold what its marker announces (or messages
      // without a marker) cannot be run alike on every machine: drop it and
      // say so, then go on with the next turn.
      ESDebugOut("!KDPhysics::ProcessTurns: broken turn dropped: %u messages announced, %u queued.\n",
                 theMarker != nullptr ? theMarker->mMessageCount : 0u, static_cast<uint32_t>(theBehind));
      for (size_t i = 0; i < theEnd; ++i) {
        theQueue.front()->Dereference();
        theQueue.pop_front();
      }
      ++mBrokenTurns;
      theResult = keseCorruptData;
      continue;
    }
    theQueue.pop_front();
    CheckTurnChecksum(*theMarker);
    if (gCommunications != nullptr) {
      gCommunications->mProcessedTurns += 1;
      gCommunications->mAverageWork = mAverageWork;
      gCommunications->mAverageInterval = mAverageInterval;
    }
    mScheduledTicks += theMarker->mTicks;
    mTicksLeftInTurn = theMarker->mTicks;
    // The rate comes from a peer; 0 would divide by zero and stop the clock.
    const uint8_t theRate = theMarker->mRate == 0 ? 1 : theMarker->mRate;
    SetTickLength(1.0f / static_cast<float>(theRate));
    const uint32_t theCount = theMarker->mMessageCount;
    theMarker->Dereference();
    mExecutingTurn = true;
    mSaveAskedInTurn = false;
    for (uint32_t i = 0; i < theCount; ++i) {
      NEMessage* theMessage = theQueue.front();
      theQueue.pop_front();
      ExecuteTurnMessage(theMessage);
      theMessage->Dereference();
    }
    mExecutingTurn = false;
    // A turn without ticks that asked for a save (the paused host's) ends
    // here: the save is written before any later turn runs, as on every
    // other machine.
    if (mSaveAskedInTurn && mTicksLeftInTurn == 0) {
      mStoppedForSave = true;
      break;
    }
  }
  return theResult;
}

void KDPhysics::RunQueuedTurns() {
  for (;;) {
    while (mTicksLeftInTurn > 0) Tick();
    PerformQueuedSaves();
    ProcessTurns();
    if (mTicksLeftInTurn == 0 && !mStoppedForSave) break;
  }
}

void KDPhysics::PostSaveGameObject(KDMLoadOrSaveGame* inSave) {
  if (inSave == nullptr) return;
  if (mExecutingTurn) {
    mSaveAskedInTurn = true;
    HandleThreadMessage(kKDPhysicsSaveGameObject, reinterpret_cast<uintptr_t>(inSave), 0);
    return;
  }
  if (Post(kKDPhysicsSaveGameObject, reinterpret_cast<uintptr_t>(inSave), 0) != keseOK) inSave->Dereference();
}

void KDPhysics::PerformQueuedSaves() {
  TSCriticalSectionGuard theGuard(*mSaveGameLock);
  if (mSaveGameObjects.empty() || mTicksLeftInTurn != 0) return;
  ESResult theResult = keseOK;
  for (KDMLoadOrSaveGame* theSave : mSaveGameObjects) {
    theResult = theSave->PerformSave();
    theSave->Dereference();
  }
  mSaveGameObjects.clear();
  mLastSaveResult = theResult;
  // Areas recompute their tiles after a save has walked the world.
  if (KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
    theScenario->InvalidateAreaTiles();
  }
}
