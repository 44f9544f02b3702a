// The world's share of the game-state checksum, of the out-of-sync sum and
// of the out-of-sync dump: the gather counts and the rubble amounts.
#include "engine/es/ESChecksum.h"
#include "rts/map/RTSTile.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The flag bit under which the simulation asks for the world's share.
constexpr uint32_t kWorldSyncFlag = 2;

}  // namespace

void KDWorld::AddChecksum(ESChecksum& ioChecksum) const {
  RTSWorld::AddChecksum(ioChecksum);
  ioChecksum.AddChecksum("KDWorld", mGameSeed);
}

uint32_t KDWorld::GetSyncChecksum(uint32_t inFlags) const {
  if ((inFlags & kWorldSyncFlag) == 0) return 0;
  uint32_t theSum = 0;
  for (const auto& [theID, theAmount] : mRubbleAmounts) {
    if (theAmount != 0) theSum += static_cast<uint32_t>(theAmount) * 11u + theID;
  }
  for (const auto& [theID, theCount] : mGatherCounts) theSum += static_cast<uint32_t>(theCount) * 13u + theID;
  return theSum;
}

ESResult KDWorld::DumpOOSInformation(FSBasicFile& outFile, uint32_t /*inFlags*/) const {
  ESResult theResult = RTSDumpPrintf(outFile, "\n");
  if (theResult == keseOK) {
    theResult = RTSDumpPrintf(outFile,
                              "OUT OF SYNCH DUMP:  **************  WORLD RUBBLE MAP COUNT  *************\n");
  }
  for (auto theEntry = mRubbleAmounts.begin(); theEntry != mRubbleAmounts.end() && theResult == keseOK; ++theEntry) {
    if (theEntry->second == 0) continue;
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  RUBBLE MAP COUNT: ID:%d - Amount:%d *************\n",
                              static_cast<int32_t>(theEntry->first), theEntry->second);
  }
  if (theResult == keseOK) {
    theResult = RTSDumpPrintf(outFile,
                              "\nOUT OF SYNCH DUMP:  **************  WORLD Gather MAP COUNT: %d *************\n",
                              static_cast<int32_t>(mGatherCounts.size()));
  }
  for (auto theEntry = mGatherCounts.begin(); theEntry != mGatherCounts.end() && theResult == keseOK; ++theEntry) {
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Gather MAP COUNT: ID:%d - Count:%d *************\n",
                              static_cast<int32_t>(theEntry->first), theEntry->second);
  }
  return theResult;
}
