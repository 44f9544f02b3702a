// Making and destroying threads, events and locks. Every operation works from
// static construction on; TSInitialize only adopts the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/es/ESResult.h"
#include "engine/ts/TSThread.h"

class TSEvent;
class TSCriticalSection;
class TSReadWriteLock;

/// Adopts the calling thread as the engine's main thread (named "Main").
ESResult TSInitialize();

class TSScheduler {
 public:
  /// Starts a thread running inFunction(inArgument). outThread is set before
  /// the body starts, so the body may use its owner's pointer to the thread;
  /// the call returns once the thread runs. The new thread takes the
  /// caller's floating-point settings.
  static ESResult CreateThread(TSThread*& outThread, TSThreadFunction inFunction, void* inArgument);
  /// The same for any callable returning the exit code (a lambda).
  template <class Body>
  static ESResult CreateThread(TSThread*& outThread, Body inBody);

  /// Destroys a thread object. Called by the thread itself, the object goes
  /// at once and the body goes on to return on its own; called by another
  /// thread, it first waits for the body to return, so the caller must have
  /// asked the thread to end. The adopted main thread is never destroyed
  /// (keseUnsupported).
  static ESResult DestroyThread(TSThread* inThread);

  /// The engine thread of the caller; a host thread the engine did not start
  /// is adopted on first use and keeps its object for the process's life.
  static TSThread* GetCurrentThread();

  /// inManualReset true: the event stays set until cleared; false: a wait it
  /// ends clears it.
  static ESResult CreateEvent(TSEvent*& outEvent, bool inManualReset = true);
  static ESResult DestroyEvent(TSEvent* inEvent);
  static ESResult CreateCriticalSection(TSCriticalSection*& outSection);
  static ESResult DestroyCriticalSection(TSCriticalSection* inSection);
  static ESResult CreateReadWriteLock(TSReadWriteLock*& outLock);
  static ESResult DestroyReadWriteLock(TSReadWriteLock* inLock);

 private:
  template <class Body>
  static uint32_t RunBody(void* inBody) {
    std::unique_ptr<Body> theBody(static_cast<Body*>(inBody));
    return (*theBody)();
  }
};

template <class Body>
ESResult TSScheduler::CreateThread(TSThread*& outThread, Body inBody) {
  Body* theBody = new Body(std::move(inBody));
  const ESResult theResult = CreateThread(outThread, &RunBody<Body>, theBody);
  if (theResult != keseOK) delete theBody;
  return theResult;
}
