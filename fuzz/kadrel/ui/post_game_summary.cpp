// Fuzzes the post-game summary's model over arbitrary end-of-game blocks:
// the input gives the block's facts and entries, each entry's statistics
// restored from the input by the statistics' own reader; the summary
// graphs, the records and the rows are then built as form 25 opens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ui/KDPGSFormManager.h"
#include "kadrel/world/KDGameSummary.h"

namespace {
/// Takes bytes off the front of the input; zeros once it runs out.
class Bytes {
 public:
  Bytes(const uint8_t* inData, size_t inSize) : mData(inData), mSize(inSize) {}
  uint32_t Word() {
    uint32_t theValue = 0;
    for (int i = 0; i < 4; ++i) theValue = (theValue << 8) | Byte();
    return theValue;
  }
  uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  const uint8_t* Rest() const { return mData + mAt; }
  size_t Left() const { return mSize - mAt; }
  void Skip(size_t inCount) { mAt += std::min(inCount, Left()); }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  Bytes theInput(inData, inSize);
  KDGameSummary theSummary;
  theSummary.mEndTime = theInput.Word();
  theSummary.mMapValue = theInput.Word();
  theSummary.mReportResults = theInput.Byte() & 1;
  theSummary.mScenarioOrCampaign = theInput.Byte() & 1;
  const uint32_t theEntries = theInput.Byte() % 12;
  for (uint32_t e = 0; e < theEntries; ++e) {
    KDPlayerStatisticsEntry theEntry;
    theEntry.mPlayerName = UWideString("P" + std::to_string(e));
    theEntry.mGameOverState = static_cast<int32_t>(theInput.Byte() % 4) - 1;
    theEntry.mIsHuman = theInput.Byte() & 1;
    theEntry.mPlayerID = theInput.Byte();
    theEntry.mTeam = theInput.Byte() % 5;
    theEntry.mLeaveTime = theInput.Word();
    for (int32_t& theScore : theEntry.mScores) theScore = static_cast<int32_t>(theInput.Word());
    // The statistics: a length, then that many bytes for their reader; a
    // block it refuses leaves them as the reader left them.
    const uint32_t theLength = std::min<uint32_t>(theInput.Word() % (1u << 16), static_cast<uint32_t>(theInput.Left()));
    FSMemoryFile theFile(theInput.Rest(), theLength);
    theEntry.Restore(2, 30, theFile);
    theInput.Skip(theLength);
    theSummary.mEntries.push_back(std::move(theEntry));
  }
  KDPGSFormManager theManager;
  theManager.BuildGraphs(theSummary, nullptr);
  theManager.BuildRecords(theSummary);
  KDPGSFormManager::CountRows(theSummary);
  return 0;
}
