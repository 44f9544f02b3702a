// Intrusive reference counts and the registry of live counted objects.
#include "engine/u/UReferenceCounter.h"

#include <cinttypes>
#include <cstdlib>
#include <cxxabi.h>
#include <cstdio>
#include <map>
#include <mutex>
#include <typeinfo>

#include "engine/es/ESDebugOut.h"

namespace {

struct UReferenceRegistry {
  std::mutex mMutex;
  // Guarded by mMutex, as is mLive. It only counts up, so a number freed by a destroyed object is
  // not handed out again.
  uint64_t mNextNumber = 1;
  /// Creation number → object; ordered by creation so reports are stable.
  std::map<uint64_t, const UReferenceCounter*> mLive;
};

// Made on first use and never destroyed, so that objects destroyed during
// static destruction still find it.
UReferenceRegistry& GetRegistry() {
  static auto* sRegistry = new UReferenceRegistry;
  return *sRegistry;
}

// typeid looks through the virtual destructor's class to the object's dynamic type. If demangling
// fails, the raw mangled name is used instead.
std::string GetTypeName(const UReferenceCounter& inObject) {
  const char* theMangled = typeid(inObject).name();
  int theStatus = 0;
  char* theDemangled = abi::__cxa_demangle(theMangled, nullptr, nullptr, &theStatus);
  std::string theName = theStatus == 0 && theDemangled != nullptr ? theDemangled : theMangled;
  // __cxa_demangle allocates its result with malloc, so it is freed here once theName has its
  // copy; free accepts null.
  std::free(theDemangled);
  return theName;
}

}  // namespace

UReferenceCounter::UReferenceCounter() { Register(); }

UReferenceCounter::UReferenceCounter(const UReferenceCounter&) { Register(); }

// Takes the same lock as GetLeakReport, so an object listed there cannot finish this destructor
// while the report is reading it.
UReferenceCounter::~UReferenceCounter() {
  UReferenceRegistry& theRegistry = GetRegistry();
  const std::lock_guard theLock(theRegistry.mMutex);
  theRegistry.mLive.erase(mCreationNumber);
}

void UReferenceCounter::Register() {
  UReferenceRegistry& theRegistry = GetRegistry();
  const std::lock_guard theLock(theRegistry.mMutex);
  mCreationNumber = theRegistry.mNextNumber++;
  theRegistry.mLive.emplace(mCreationNumber, this);
}

// Relaxed order is enough: the caller already holds a reference, and taking another publishes no
// data.
void UReferenceCounter::Reference() { mReferenceCount.fetch_add(1, std::memory_order_relaxed); }

int32_t UReferenceCounter::Dereference() {
  // Release order hands this holder's writes on, and acquire order lets the thread that deletes
  // see them all.
  const int32_t theBefore = mReferenceCount.fetch_sub(1, std::memory_order_acq_rel);
  if (theBefore <= 1) {
    delete this;
    // Computed from the local copy, since the members are gone after the delete. A count of 1
    // gives 0, a count set to 0 gives -1.
    return theBefore - 1;
  }
  return theBefore - 1;
}

std::string UReferenceCounter::GetLeakReport(uint32_t* outCount) {
  UReferenceRegistry& theRegistry = GetRegistry();
  const std::lock_guard theLock(theRegistry.mMutex);
  std::string theReport;
  // Read under the same lock as the loop, so the number matches the lines listed.
  if (outCount != nullptr) *outCount = static_cast<uint32_t>(theRegistry.mLive.size());
  for (const auto& [theNumber, theObject] : theRegistry.mLive) {
    char theLine[256];
    std::snprintf(theLine, sizeof(theLine), "Leaked reference: %s at %p, count %d, created #%" PRIu64 "\n",
                  GetTypeName(*theObject).c_str(), static_cast<const void*>(theObject),
                  static_cast<int>(theObject->GetReferenceCount()), theNumber);
    theReport += theLine;
  }
  return theReport;
}

uint32_t UReferenceCounter::GetLiveCount() {
  UReferenceRegistry& theRegistry = GetRegistry();
  const std::lock_guard theLock(theRegistry.mMutex);
  return static_cast<uint32_t>(theRegistry.mLive.size());
}

uint32_t UReferenceCounter::DumpAllLeakedReferences() {
  uint32_t theCount = 0;
  const std::string theReport = GetLeakReport(&theCount);
  ESDebugOut("%u reference-counted objects still live\n", theCount);
  // The report goes in as an argument, so a percent sign in it is not taken as a format. The
  // registry lock is already released here.
  if (!theReport.empty()) ESDebugOut("%s", theReport.c_str());
  return theCount;
}
