// The editor's loader thread: its loop, its messages and the default
// services that reach the interface thread, the world and the media.
#include "kadrel/editor/KDSELoadThread.h"

#include <chrono>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/ui/UIEvent.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDSEAChangeLoadText.h"
#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Runs a message loop on a second thread, so that media loading does not hold up the caller.
// Create starts the thread, the Post methods pack their arguments into two integers, and Main
// passes each message to Handle, which calls the current services object. Stop, leave and the two
// test messages set mStop; Main then deletes the object, so its pointer must not be used after
// such a post. The live count spans Create to that deletion and is what StopAndWait watches.
constexpr uint32_t kSELPreloadString = 30298, kSELTerrainString = 31527;

KDSELoadServices sDefaultLoadServices;
// Not null at any time, since SetServices turns null into the default. It is a plain pointer that
// the loader thread reads without a lock, so change it only while no such thread runs.
KDSELoadServices* sLoadServices = &sDefaultLoadServices;

/// A string-table text with its first "%s" (or "%d") replaced by each value in turn.
std::string Format(uint32_t inString, const std::string& inFirst, const std::string& inSecond = std::string()) {
  std::string theText = KDGetString(inString).ToUTF8();
  for (const std::string* theValue : {&inFirst, &inSecond}) {
    // Two characters go at each percent sign, whatever the second one is: "Load %s for %d" with
    // "Tower" and "2" becomes "Load Tower for 2". With a single sign in the text, the second pass
    // finds none and stops.
    const size_t thePlace = theText.find('%');
    if (thePlace == std::string::npos || thePlace + 1 >= theText.size()) break;
    theText.replace(thePlace, 2, *theValue);
  }
  return theText;
}
}  // namespace

std::atomic<int32_t> KDSELoadThread::sLiveCount{0};
bool KDSELoadThread::sFailCreation = false;

void KDSELoadServices::PostLeaveEditor() {
  // With no interface thread the request is dropped; the other posting methods here do the same.
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostLeaveEditor();
}
void KDSELoadServices::PostTestFromCopy() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostTestScenarioFromCopy();
}
void KDSELoadServices::PostTestInPlace() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostTestScenarioInPlace();
}
void KDSELoadServices::PostEvent(UIEvent* inEvent) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostEvent(inEvent, 0);
}
void KDSELoadServices::PostQueueLoadedAction(KDAction* inAction) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostQueueLoadedAction(inAction);
}
void KDSELoadServices::QueueAction(KDAction* inAction) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->QueueAction(inAction);
}
void KDSELoadServices::DeleteAllGhosts() {
  KDWorldLockGuard theWrite(gWorld.GetLock(), true);
  KDDeleteGhosts();
}
void KDSELoadServices::CreatePlacementGhost(int32_t inObjectType, int32_t inPlayer) {
  KDWorldLockGuard theRead(gWorld.GetLock(), false);
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  KDPlayer* thePlayer = inPlayer >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayer)) : nullptr;
  // The message is handled some time after it was posted, so the tab, the placing state and the
  // class are checked again here. A class the user has left in the meantime gets no ghost.
  if (theForm == nullptr || thePlayer == nullptr || theForm->GetCurrentTab() != kSETabUnits) return;
  KDSEUnit* theTab = theForm->GetUnitsTab();
  if (theTab == nullptr || !theTab->GetPlacing() || theTab->GetPlacingClassID() != inObjectType) return;
  // Walls and gates show their own ghosts.
  if (theTab->GetWallMode() || theTab->GetGateMode()) return;
  KDCreateBuildingGhosts(inObjectType, thePlayer, theTab->GetPlacementFacing(), false);
  ESDebugOut("KDSELoadThread: the placement ghost of class %d stands ready\n", inObjectType);
}
bool KDSELoadServices::PreloadUnitType(int32_t inObjectType, int32_t inPlayer, std::string& outName) {
  KDPlayer* thePlayer = nullptr;
  KDUnitClass* theClass = nullptr;
  {
    // The lock covers the two lookups and ends with the block, so the load below runs without it.
    KDWorldLockGuard theRead(gWorld.GetLock(), false);
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    thePlayer = inPlayer >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inPlayer)) : nullptr;
    theClass = KDGetUnitClass(inObjectType);
  }
  if (thePlayer == nullptr || theClass == nullptr) return false;
  outName = theClass->GetFullNameString().ToUTF8();
  thePlayer->PreloadUnitClass(inObjectType);
  // The thread's own reference goes again; the media stay while others hold them.
  thePlayer->ReleaseUnitClass(inObjectType);
  return true;
}
bool KDSELoadServices::AcquireTerrainType(int32_t inTerrainType, bool inAcquire, std::string& outName) {
  // The editor names a terrain by its place in the table, as the map does.
  KDTerrainEntry* const theEntry = KDTerrainTable::Get(inTerrainType);
  if (theEntry == nullptr || gWorld.mMap == nullptr) return false;
  outName = KDGetString(static_cast<uint32_t>(theEntry->GetNameStringID())).ToUTF8();
  if (inAcquire) {
    theEntry->AcquireTextures();
  } else {
    theEntry->ReleaseTextures();
  }
  return true;
}

void KDSELoadThread::SetServices(KDSELoadServices* inServices) {
  sLoadServices = inServices != nullptr ? inServices : &sDefaultLoadServices;
}
KDSELoadServices& KDSELoadThread::GetServices() { return *sLoadServices; }

KDSELoadThread::KDSELoadThread(KDUIFScenarioEditor* inOwner) : mOwner(inOwner) {}

KDSELoadThread::~KDSELoadThread() {
  if (mLoadText != nullptr) mLoadText->Dereference();
  // These pointers can be null, because Create also deletes an object whose thread could not be
  // started.
  for (TSEvent* theEvent : {mThreadCreated, mThreadDone, mMessageQueueDone}) {
    if (theEvent != nullptr) TSScheduler::DestroyEvent(theEvent);
  }
  if (mThread != nullptr) TSScheduler::DestroyThread(mThread);
}

KDSELoadThread* KDSELoadThread::Create(KDUIFScenarioEditor* inOwner, int32_t inPriority) {
  auto* theObject = new KDSELoadThread(inOwner);
  ESVerify(TSScheduler::CreateEvent(theObject->mThreadCreated) == keseOK);
  ESVerify(TSScheduler::CreateEvent(theObject->mThreadDone) == keseOK);
  ESVerify(TSScheduler::CreateEvent(theObject->mMessageQueueDone) == keseOK);
  theObject->mLoadText = new KDSEAChangeLoadText(std::string());
  // Raised before the thread starts, because Main lowers it at its end; the failure path below
  // lowers it itself.
  ++sLiveCount;
  const ESResult theCreated =
      sFailCreation ? keseFailed : TSScheduler::CreateThread(theObject->mThread, &KDSELoadThread::Main, theObject);
  if (!ESVerify(theCreated == keseOK) || theObject->mThread == nullptr) {
    // Nothing would ever set the event: the form goes on without a thread.
    ESDebugOut("KDSELoadThread: the editor's loader thread could not be made\n");
    // Null keeps the destructor from destroying a thread that was not made. The object is deleted
    // here because Main, its usual deleter, does not run.
    theObject->mThread = nullptr;
    --sLiveCount;
    delete theObject;
    return nullptr;
  }
  ESVerify(theObject->mThread->SetPriority(inPriority) == keseOK);
  // Main sets this event as its first step, so Create goes on only once the thread runs. Without
  // an event there is no wait.
  if (theObject->mThreadCreated != nullptr) theObject->mThreadCreated->Wait();
  theObject->mThread->SetName("ScenEdit");
  ESDebugOut("KDSELoadThread: a new \"ScenEdit\" thread\n");
  return theObject;
}

void KDSELoadThread::StopAndWait(KDSELoadThread* inThread, uint32_t inTimeout) {
  // The thread must not have been sent a leave or test message, since it may already have deleted
  // itself. Null skips the stop but still waits for threads that are on their way out.
  if (inThread != nullptr) inThread->mThread->Post(kSELMStop, 0, 0);
  const auto theEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(inTimeout);
  // Polls about once a millisecond until no loader thread is left. Running out of time is not
  // reported, so a caller that needs to know must read GetLiveCount.
  while (sLiveCount.load() > 0 && std::chrono::steady_clock::now() < theEnd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

uint32_t KDSELoadThread::Main(void* inObject) {
  auto* theObject = static_cast<KDSELoadThread*>(inObject);
  if (theObject->mThreadCreated != nullptr) theObject->mThreadCreated->Set();
  theObject->mThread->SetPriority(1);
  // The floating-point precision calls of the platform have no meaning on
  // this host: the thread runs with the settings it was made with.
  while (theObject->mStop.load() == 0) {
    uint32_t theID = 0;
    uintptr_t theA = 0, theB = 0;
    // One pass handles at most one message and then sleeps, so a run of messages takes at least a
    // millisecond each.
    if (theObject->mThread->Receive(theID, theA, theB) == keseOK) theObject->Handle(theID, theA, theB);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The object goes before the count falls, so a zero count tells StopAndWait that the destructor
  // has finished. The counter is static and outlives the object.
  delete theObject;
  --sLiveCount;
  return 0;
}

void KDSELoadThread::ShowText(const std::string& inText) {
  auto* theAction = new KDSEAChangeLoadText(inText);
  sLoadServices->QueueAction(theAction);
  // QueueAction adds its own reference, so the one from new goes here; when nothing was queued,
  // this frees the action.
  theAction->Dereference();
}

void KDSELoadThread::Handle(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  switch (inID) {
    case kSELMStop:
      mStop = 1;
      return;
    case kSELMLeave:
      sLoadServices->PostLeaveEditor();
      mStop = 1;
      return;
    case kSELMTestFromCopy:
      // The log shows the road a test took out of the editor.
      ESDebugOut("KDSELoadThread: test the scenario from a copy (message %u)\n", inID);
      sLoadServices->PostTestFromCopy();
      mStop = 1;
      return;
    case kSELMTestInPlace:
      ESDebugOut("KDSELoadThread: test the scenario in place (message %u)\n", inID);
      sLoadServices->PostTestInPlace();
      mStop = 1;
      return;
    case kSELMPreloadUnitType: {
      std::string theName;
      const auto theType = static_cast<int32_t>(static_cast<intptr_t>(inA));
      const auto thePlayer = static_cast<int32_t>(static_cast<intptr_t>(inB));
      // A missing class or player ends the message here, without a text or a ghost.
      if (!sLoadServices->PreloadUnitType(theType, thePlayer, theName)) return;
      // The name comes out of the preload, so the text can only be queued after it. It is queued
      // before the ghost is made, and the empty text afterwards clears the label.
      ShowText(Format(kSELPreloadString, theName, std::to_string(thePlayer)));
      sLoadServices->CreatePlacementGhost(theType, thePlayer);
      ShowText(std::string());
      return;
    }
    case kSELMAcquireTerrainType:
    case kSELMReleaseTerrainType: {
      std::string theName;
      const bool theAcquire = inID == kSELMAcquireTerrainType;
      if (!sLoadServices->AcquireTerrainType(static_cast<int32_t>(static_cast<intptr_t>(inA)), theAcquire, theName)) {
        return;
      }
      // A release changes no text on the form.
      if (theAcquire) {
        ShowText(Format(kSELTerrainString, theName));
        ShowText(std::string());
      }
      return;
    }
    case kSELMLoadScreen: {
      auto* theEvent = reinterpret_cast<UIEvent*>(inA);
      // The ghosts go first, so they are already deleted when the interface thread receives the
      // event.
      sLoadServices->DeleteAllGhosts();
      // The posted message takes its own reference; the thread's goes.
      sLoadServices->PostEvent(theEvent);
      if (theEvent != nullptr) theEvent->Dereference();
      return;
    }
    case kSELMLoadedAction: {
      auto* theAction = reinterpret_cast<KDAction*>(inA);
      sLoadServices->PostQueueLoadedAction(theAction);
      if (theAction != nullptr) theAction->Dereference();
      return;
    }
    default:
      return;
  }
}

ESResult KDSELoadThread::PostLeave() { return mThread->Post(kSELMLeave, 0, 0); }
ESResult KDSELoadThread::PostPreloadUnitType(int32_t inObjectType, int32_t inPlayer) {
  // Widening through the signed type lets Handle narrow back to the same number: player -1 travels
  // with all bits set and comes out as -1.
  return mThread->Post(kSELMPreloadUnitType, static_cast<uintptr_t>(static_cast<intptr_t>(inObjectType)),
                       static_cast<uintptr_t>(static_cast<intptr_t>(inPlayer)));
}
ESResult KDSELoadThread::PostTestFromCopy() { return mThread->Post(kSELMTestFromCopy, 0, 0); }
ESResult KDSELoadThread::PostTestInPlace() { return mThread->Post(kSELMTestInPlace, 0, 0); }
ESResult KDSELoadThread::PostAcquireTerrainType(int32_t inTerrainType) {
  return mThread->Post(kSELMAcquireTerrainType, static_cast<uintptr_t>(static_cast<intptr_t>(inTerrainType)), 0);
}
ESResult KDSELoadThread::PostReleaseTerrainType(int32_t inTerrainType) {
  return mThread->Post(kSELMReleaseTerrainType, static_cast<uintptr_t>(static_cast<intptr_t>(inTerrainType)), 0);
}
ESResult KDSELoadThread::PostLoadScreenEvent(UIEvent* inEvent) {
  // Taken before the post, because the thread may handle the message and release this reference
  // before Post returns.
  if (inEvent != nullptr) inEvent->Reference();
  const ESResult theResult = mThread->Post(kSELMLoadScreen, reinterpret_cast<uintptr_t>(inEvent), 0);
  // A failed post reaches no handler, so the reference is given back here.
  if (theResult != keseOK && inEvent != nullptr) inEvent->Dereference();
  return theResult;
}
ESResult KDSELoadThread::PostLoadedAction(KDAction* inAction) {
  // Same order as for the load screen event. A null action is posted without a reference, and
  // Handle tests for null before it releases.
  if (inAction != nullptr) inAction->Reference();
  const ESResult theResult = mThread->Post(kSELMLoadedAction, reinterpret_cast<uintptr_t>(inAction), 0);
  if (theResult != keseOK && inAction != nullptr) inAction->Dereference();
  return theResult;
}
