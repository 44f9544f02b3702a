// Registered cleanup functions and the program-wide shutdown state.
#include "engine/u/UShutdown.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/es/ESVerify.h"

namespace {
std::mutex sShutdownLock;
std::vector<UShutdownFunction> sShutdownFunctions;  // guarded by sShutdownLock
std::atomic<bool> sShutdownStarted{false};
}  // namespace

ESResult URegisterShutdown(UShutdownFunction inFunction) {
  if (!ESVerify(inFunction != nullptr)) return keseFailed;
  std::lock_guard<std::mutex> theGuard(sShutdownLock);
  // A function registered after the list was taken would never run.
  if (!ESVerify(!sShutdownStarted.load())) return keseFailed;
  sShutdownFunctions.push_back(inFunction);
  return keseOK;
}

ESResult UShutdown(bool inClean, uint32_t inReserved) {
  ESVerify(inReserved == 0);
  std::vector<UShutdownFunction> theFunctions;
  {
    std::lock_guard<std::mutex> theGuard(sShutdownLock);
    if (sShutdownStarted.exchange(true)) return keseFailed;
    theFunctions.swap(sShutdownFunctions);
  }
  // Run without the lock: a cleanup function may ask UShutdownInProgress or
  // try to register (and be refused) without dead-locking.
  for (auto theIt = theFunctions.rbegin(); theIt != theFunctions.rend(); ++theIt) {
    (*theIt)(inClean);
  }
  return keseOK;
}

bool UShutdownInProgress() { return sShutdownStarted.load(); }

void UResetShutdown() {
  std::lock_guard<std::mutex> theGuard(sShutdownLock);
  sShutdownFunctions.clear();
  sShutdownStarted.store(false);
}
