// The scenario counter's count and its line on the game form.
#include "kadrel/scenario/KDSMCounter.h"

#include <algorithm>

#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/scenario/KDSMStrings.h"

KDSMCounter::KDSMCounter(const UWideString& inLabel, uint32_t inSeconds, bool inCountDown, bool inLabelOnly)
    : mLabel(inLabel), mLimit(inSeconds * 1000u), mCountDown(inCountDown ? 1 : 0), mLabelOnly(inLabelOnly ? 1 : 0) {}

ESResult KDSMCounter::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  io(mLabel)(mLimit)(mCountDown)(mElapsed)(mPaused)(mLabelOnly);
  return io.Result();
}

ESResult KDSMCounter::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  io(mLabel)(mLimit)(mCountDown)(mElapsed)(mPaused)(mLabelOnly);
  return io.Result();
}

void KDSMCounter::Advance(uint32_t inMilliseconds) {
  if (mPaused != 0 || (mElapsed == mLimit && mLabelOnly == 0)) return;
  // Summed in 64 bits: a long tick near the top of the range stops at the
  // limit instead of wrapping round to a small count.
  mElapsed = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{mElapsed} + inMilliseconds, mLimit));
}

uint32_t KDSMCounter::GetDisplaySeconds() const {
  return (mCountDown != 0 ? mLimit - mElapsed : mElapsed) / 1000u;
}

UWideString KDSMCounter::GetDisplayText(const UWideString& inExpandedLabel) const {
  if (!IsShown()) return UWideString();
  if (mLabelOnly != 0) return inExpandedLabel;
  const uint32_t theSeconds = GetDisplaySeconds();
  const UWideString theTime =
      theSeconds < 60 ? UWideString::Substitute(KDSMGetString(kSecondsText), {UWideString(theSeconds)})
                      : UWideString::Substitute(KDSMGetString(kMinutesText),
                                                {UWideString(theSeconds / 60), UWideString(theSeconds % 60)});
  return inExpandedLabel + UWideString(" : ") + theTime;
}
