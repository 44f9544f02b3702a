// Floating-point settings per thread. On x86-64 float and double arithmetic
// runs on SSE, where every result is rounded to its own type: the precision
// code has no effect on arithmetic and is kept per thread only so that the
// callers' "set it again when it differs" checks hold. The rounding mode is
// real: it is applied to the thread's floating-point environment (SSE and x87).
#include "engine/um/UMFloatingPoint.h"

#include <cfenv>
#include <cmath>

#include "engine/es/ESVerify.h"

namespace {

thread_local uint32_t sPrecision = kumPrecision53;

bool UMIsKnownPrecision(uint32_t inPrecision) {
  return inPrecision == kumPrecision64 || inPrecision == kumPrecision53 || inPrecision == kumPrecision24;
}

int UMRoundingToHost(uint32_t inRoundingMode) {
  switch (inRoundingMode) {
    case kumRoundToNearest: return FE_TONEAREST;
    case kumRoundDown: return FE_DOWNWARD;
    case kumRoundUp: return FE_UPWARD;
    case kumRoundTowardZero: return FE_TOWARDZERO;
    default: return -1;
  }
}

}  // namespace

ESResult UMSetFloatingPointPrecision(uint32_t inPrecision) {
  if (!ESVerify(UMIsKnownPrecision(inPrecision))) return keseOutOfRange;
  sPrecision = inPrecision;
  return keseOK;
}

uint32_t UMGetFloatingPointPrecision() { return sPrecision; }

ESResult UMSetFloatingPointRoundingMode(uint32_t inRoundingMode) {
  const int theHostMode = UMRoundingToHost(inRoundingMode);
  if (!ESVerify(theHostMode != -1)) return keseOutOfRange;
  return std::fesetround(theHostMode) == 0 ? keseOK : keseFailed;
}

uint32_t UMGetFloatingPointRoundingMode() {
  switch (std::fegetround()) {
    case FE_DOWNWARD: return kumRoundDown;
    case FE_UPWARD: return kumRoundUp;
    case FE_TOWARDZERO: return kumRoundTowardZero;
    default: return kumRoundToNearest;
  }
}

UMFloatingPointSettings UMGetFloatingPointSettings() {
  return UMFloatingPointSettings{UMGetFloatingPointPrecision(), UMGetFloatingPointRoundingMode()};
}

ESResult UMApplyFloatingPointSettings(const UMFloatingPointSettings& inSettings) {
  const ESResult thePrecisionResult = UMSetFloatingPointPrecision(inSettings.mPrecision);
  const ESResult theRoundingResult = UMSetFloatingPointRoundingMode(inSettings.mRoundingMode);
  return thePrecisionResult != keseOK ? thePrecisionResult : theRoundingResult;
}

int32_t UMTruncateToInt32(float inValue) {
  if (!(inValue == inValue)) return 0;
  if (inValue >= 2147483648.0f) return INT32_MAX;
  if (inValue <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(inValue);
}

int32_t UMTruncateToInt32(double inValue) {
  if (!(inValue == inValue)) return 0;
  if (inValue >= 2147483647.0) return INT32_MAX;
  if (inValue <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(inValue);
}

int32_t UMRoundToInt32(float inValue) {
  if (!(inValue == inValue)) return 0;
  // Every float at or past +-2^31 is held; below it, lround fits.
  if (inValue >= 2147483648.0f) return INT32_MAX;
  if (inValue <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(std::lround(inValue));
}
