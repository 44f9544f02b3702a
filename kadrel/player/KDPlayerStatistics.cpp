// Player statistics: recording rules, compaction and the saved record.
#include "kadrel/world/KDWorld.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/player/KDPlayerStatistics.h"

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/UShutdown.h"
#include "kadrel/player/KDPlayerPresentation.h"

namespace {
// Reset turns mKeepHistory on for these indexes, so they keep every recorded sample; the others
// are left with just the latest one.
constexpr std::array<uint32_t, 8> kHistoryStats{12, 13, 14, 15, 16, 25, 26, 27};
constexpr std::array<uint32_t, 6> kEditorStats{12, 13, 14, 15, 16, 19};
/// Each sample is 8 bytes; a count the file cannot hold is refused.
constexpr uint32_t kSampleSize = 8;

template <size_t N>
bool Contains(const std::array<uint32_t, N>& inList, uint32_t inValue) {
  for (uint32_t theValue : inList) {
    if (theValue == inValue) return true;
  }
  return false;
}
}  // namespace

// Leaves one zero sample at time 0 and clears the history flag, so a caller that wants history
// must set the flag again afterwards.
void KDPlayerStatistic::Reset() {
  mSamples.assign(1, {0, 0});
  mMaximum = 0;
  mKeepHistory = 0;
}

// Without history the new sample replaces the last one; with history it is appended. Recording 5,
// 9, 7 after a reset leaves just 7 in the first case and 0, 5, 9, 7 in the second, with a maximum
// of 9 in both.
void KDPlayerStatistic::Record(uint32_t inValue, int32_t inTime) {
  if (mKeepHistory == 0 && !mSamples.empty()) mSamples.pop_back();
  if (inValue > mMaximum) mMaximum = inValue;
  mSamples.emplace_back(inValue, inTime);
}

KDPlayerStatistics& KDPlayerStatistics::operator=(const KDPlayerStatistics& inOther) {
  // Must come before Reset, which would otherwise wipe the source of a self-assignment.
  if (this == &inOther) return *this;
  Reset();
  mName = inOther.mName;
  mLeaveTime = inOther.mLeaveTime;
  mStats = inOther.mStats;
  return *this;
}

void KDPlayerStatistics::Reset() {
  mName = UWideString();
  mLeaveTime = 0;
  for (KDPlayerStatistic& theStat : mStats) theStat.Reset();
  // Has to follow the loop above, because resetting a statistic clears this flag.
  for (uint32_t theIndex : kHistoryStats) mStats[theIndex].mKeepHistory = 1;
}

// The sum is unsigned and wraps past 32 bits. It is stored through SetStat, so the conditions
// there can still drop it.
void KDPlayerStatistics::AddToStat(uint32_t inIndex, uint32_t inAmount) {
  if (!ESVerify(inIndex < kCount)) return;
  SetStat(inIndex, static_cast<uint32_t>(GetStat(inIndex)) + inAmount);
}

void KDPlayerStatistics::SubtractFromStat(uint32_t inIndex, uint32_t inAmount) {
  if (!ESVerify(inIndex < kCount)) return;
  const uint32_t theValue = static_cast<uint32_t>(GetStat(inIndex));
  // Refused rather than clamped: 5 minus 8 would wrap to 4294967293 and stay behind as the
  // maximum.
  if (theValue < inAmount) return;
  SetStat(inIndex, theValue - inAmount);
}

void KDPlayerStatistics::SetStat(uint32_t inIndex, uint32_t inValue) {
  if (!ESVerify(inIndex < kCount)) return;
  if (UShutdownInProgress()) return;
  // With the interface manager active and no game in progress, only the editor's indexes are
  // recorded.
  if (gWorld.mUIManagerActive && !gWorld.mGameInProgress && !Contains(kEditorStats, inIndex)) return;
  // Changes reported during a load are dropped, so they add nothing to the restored samples.
  if (gWorld.mLoadingSavedGame) return;
  mStats[inIndex].Record(inValue, static_cast<int32_t>(KDGetGameClock()));
}

int32_t KDPlayerStatistics::GetStat(uint32_t inIndex) const {
  if (inIndex >= kCount || mStats[inIndex].mSamples.empty()) return 0;
  return static_cast<int32_t>(mStats[inIndex].mSamples.back().first);
}

uint32_t KDPlayerStatistics::GetStatMaximum(uint32_t inIndex) const {
  return inIndex < kCount ? mStats[inIndex].mMaximum : 0;
}

// Compares neighbouring samples: 0, 1, 1, 3, 2 gives 2. A list with fewer than two samples gives
// 0, as for a statistic that keeps just its latest value.
uint32_t KDPlayerStatistics::CountIncreases(uint32_t inIndex) const {
  if (inIndex >= kCount) return 0;
  const auto& theSamples = mStats[inIndex].mSamples;
  uint32_t theCount = 0;
  for (size_t i = 0; i + 1 < theSamples.size(); ++i) {
    if (theSamples[i].first < theSamples[i + 1].first) ++theCount;
  }
  return theCount;
}

// Rebuilds the list behind the zero sample that a new statistic starts with. Samples (0,0), (1,0),
// (2,0), (3,9000), (3,12000) become (0,0), (2,0), (3,12000): a run of equal values keeps its last
// time.
void KDPlayerStatistics::CompactEpochHistory() {
  const KDPlayerStatistic& theOld = mStats[kEpoch];
  if (theOld.mSamples.size() < 2) return;
  KDPlayerStatistic theNew;
  theNew.mKeepHistory = theOld.mKeepHistory;
  const size_t theCount = theOld.mSamples.size();
  for (size_t i = 0; i < theCount; ++i) {
    const KDPlayerStatistic::Sample& theSample = theOld.mSamples[i];
    const bool theLast = i + 1 == theCount;
    if (!theLast && (theSample.first == 0 || theSample.first == theOld.mSamples[i + 1].first)) continue;
    if (theLast && theSample.first == theNew.mSamples.back().first) continue;
    // Several changes at time 0 collapse into the latest one. The size test protects the leading
    // zero sample from being popped.
    if (theNew.mSamples.size() >= 2 && theNew.mSamples.back().second == theSample.second &&
        theNew.mSamples.back().second == 0) {
      theNew.mSamples.pop_back();
    }
    if (theSample.first > theNew.mMaximum) theNew.mMaximum = theSample.first;
    theNew.mSamples.push_back(theSample);
  }
  // theOld refers to this same element, so it can be replaced only after the loop has finished
  // reading it.
  mStats[kEpoch] = std::move(theNew);
}

// The order of fields must match Restore. After the first failure nothing more is written, and
// that error is returned.
ESResult KDPlayerStatistics::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult theResult = mName.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mLeaveTime);
  if (theResult == keseOK) theResult = outFile.Write(kCount);
  for (const KDPlayerStatistic& theStat : mStats) {
    if (theResult == keseOK) theResult = outFile.Write(theStat.mMaximum);
    if (theResult == keseOK) theResult = outFile.Write(theStat.mKeepHistory);
    if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theStat.mSamples.size()));
    for (const KDPlayerStatistic::Sample& theSample : theStat.mSamples) {
      if (theResult == keseOK) theResult = outFile.Write(theSample.first);
      if (theResult == keseOK) theResult = outFile.Write(theSample.second);
    }
  }
  return theResult;
}

ESResult KDPlayerStatistics::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  // Read into a fresh object and take it whole only on success.
  KDPlayerStatistics theRead;
  ESResult theResult = theRead.mName.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(theRead.mLeaveTime);
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  // The count comes from the file: more statistics than the player keeps
  // would be written past the table.
  if (theResult == keseOK && theCount > kCount) theResult = keseOutOfRange;
  // A file with fewer statistics is accepted; the remaining ones keep their reset values.
  for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    KDPlayerStatistic& theStat = theRead.mStats[i];
    uint8_t theKeepHistory = 0;  // read and dropped: the flag keeps its reset value
    uint32_t theSamples = 0;
    theResult = inFile.Read(theStat.mMaximum);
    if (theResult == keseOK) theResult = inFile.Read(theKeepHistory);
    if (theResult == keseOK) theResult = inFile.Read(theSamples);
    // Dividing avoids the 32-bit overflow of multiplying: 536870912 samples times 8 would wrap to
    // 0 and pass. The test must precede the resize below.
    if (theResult == keseOK && theSamples > inFile.GetRemaining() / kSampleSize) theResult = keseOutOfRange;
    if (theResult != keseOK) break;
    // A count of 0 leaves the list empty, which is why GetStat and Record test for that.
    theStat.mSamples.resize(theSamples);
    for (KDPlayerStatistic::Sample& theSample : theStat.mSamples) {
      if (theResult == keseOK) theResult = inFile.Read(theSample.first);
      if (theResult == keseOK) theResult = inFile.Read(theSample.second);
    }
  }
  if (theResult == keseOK) *this = theRead;
  return theResult;
}
