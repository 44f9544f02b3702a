// Clocks. The millisecond count runs from the host's start, not the
// program's, so that values seeded from it differ from run to run.
#include "engine/tm/TMTime.h"

#include <chrono>
#include <ctime>

#include "engine/tm/TMClock.h"

namespace {

// Serves engine time from a replaceable clock and calendar time from the system clock. TMGetTime
// scales down TMGetMicroTime, which asks whichever clock sClock points to, so one TMSetClock call
// switches both. TMGetTimeOfDay does not follow that switch.
const TMRealClock sRealClock;
std::atomic<const TMClock*> sClock{&sRealClock};

}  // namespace

uint64_t TMRealClock::GetMicroTime() const {
  const auto theNow = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(theNow).count());
}

void TMSetClock(const TMClock* inClock) {
  // The release pairs with the acquire in TMGetMicroTime, so a thread that sees the new pointer
  // also sees the clock behind it fully built.
  sClock.store(inClock != nullptr ? inClock : &sRealClock, std::memory_order_release);
}

ESResult TMInitialize() {
  TMSetClock(nullptr);
  return keseOK;
}

uint32_t TMGetTime() { return static_cast<uint32_t>(TMGetMicroTime() / 1000); }

uint64_t TMGetMicroTime() { return sClock.load(std::memory_order_acquire)->GetMicroTime(); }

ESResult TMGetTimeOfDay(TMTimeOfDay& outTimeOfDay) {
  const auto theNow = std::chrono::system_clock::now();
  const std::time_t theSeconds = std::chrono::system_clock::to_time_t(theNow);
  std::tm theLocal{};
  if (localtime_r(&theSeconds, &theLocal) == nullptr) return keseFailed;
  const auto theMilliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(theNow.time_since_epoch()).count() % 1000;
  outTimeOfDay.mYear = theLocal.tm_year + 1900;
  outTimeOfDay.mMonth = theLocal.tm_mon;
  outTimeOfDay.mDay = theLocal.tm_mday;
  outTimeOfDay.mDayOfWeek = theLocal.tm_wday;
  outTimeOfDay.mHour = theLocal.tm_hour;
  outTimeOfDay.mMinute = theLocal.tm_min;
  outTimeOfDay.mSecond = theLocal.tm_sec;
  // The remainder takes the sign of the count, so a time before the epoch can give a negative one:
  // -250 becomes 750.
  outTimeOfDay.mMilliseconds = static_cast<int32_t>(theMilliseconds < 0 ? theMilliseconds + 1000 : theMilliseconds);
  return keseOK;
}
