// The world's share of the game-state checksum, of the out-of-sync sum and
// of the out-of-sync dump: the gather counts and the rubble amounts; and the
// report that compares a loaded game's saved checksum with the world's.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/map/RTSTile.h"
#include "rts/sounds/RTSSoundManager.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The flag bit under which the simulation asks for the world's share.
constexpr uint32_t kWorldSyncFlag = 2;

}  // namespace

// The base class adds its entries first. A manager that does not exist adds no entry at all, not
// an entry of zero, so the entries gathered depend on which managers the world has.
void KDWorld::AddChecksum(ESChecksum& ioChecksum) const {
  RTSWorld::AddChecksum(ioChecksum);
  ioChecksum.AddChecksum("KDWorld", mGameSeed);
  if (gCalamityManager != nullptr) ioChecksum.AddChecksum("KDCalamityManager", gCalamityManager->GetChecksum());
  if (mContagionManager != nullptr) ioChecksum.AddChecksum("KDContagionManager", mContagionManager->ComputeChecksum());
}

// Adds up unsigned products that wrap at 32 bits, so neither the order of the entries nor an
// overflow matters to the result. Rubble ID 3 with amount 10 gives 10 * 11 + 3 = 113, gather ID 3
// with count 2 gives 2 * 13 + 3 = 29, and together they return 142.
uint32_t KDWorld::GetSyncChecksum(uint32_t inFlags) const {
  if ((inFlags & kWorldSyncFlag) == 0) return 0;
  uint32_t theSum = 0;
  for (const auto& [theID, theAmount] : mRubbleAmounts) {
    // An ID whose rubble is used up counts the same as one that was never entered.
    if (theAmount != 0) theSum += static_cast<uint32_t>(theAmount) * 11u + theID;
  }
  // Zero counts are not skipped here: such an entry still adds its ID, so the sum also depends on
  // which IDs are present.
  for (const auto& [theID, theCount] : mGatherCounts) theSum += static_cast<uint32_t>(theCount) * 13u + theID;
  return theSum;
}

// Writes the same two maps that GetSyncChecksum sums, so that two dumps can be set side by side.
// The first failed write ends the dump, and its result is returned.
ESResult KDWorld::DumpOOSInformation(FSBasicFile& outFile, uint32_t /*inFlags*/) const {
  ESResult theResult = RTSDumpPrintf(outFile, "\n");
  if (theResult == keseOK) {
    theResult = RTSDumpPrintf(outFile,
                              "OUT OF SYNCH DUMP:  **************  WORLD RUBBLE MAP COUNT  *************\n");
  }
  for (auto theEntry = mRubbleAmounts.begin(); theEntry != mRubbleAmounts.end() && theResult == keseOK; ++theEntry) {
    // Left out as in the sum, so a zero entry does not show up as a difference between dumps.
    if (theEntry->second == 0) continue;
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  RUBBLE MAP COUNT: ID:%d - Amount:%d *************\n",
                              static_cast<int32_t>(theEntry->first), theEntry->second);
  }
  if (theResult == keseOK) {
    // The number is that of the map's entries, those with a zero count included.
    theResult = RTSDumpPrintf(outFile,
                              "\nOUT OF SYNCH DUMP:  **************  WORLD Gather MAP COUNT: %d *************\n",
                              static_cast<int32_t>(mGatherCounts.size()));
  }
  for (auto theEntry = mGatherCounts.begin(); theEntry != mGatherCounts.end() && theResult == keseOK; ++theEntry) {
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Gather MAP COUNT: ID:%d - Count:%d *************\n",
                              static_cast<int32_t>(theEntry->first), theEntry->second);
  }
  // Only a night in play is written, so that the dumps of games without
  // one keep their form.
  if (theResult == keseOK && mNightFallRadius != 0.0f) {
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP: ******* Night fall is %6.6f*******\n",
                              static_cast<double>(mNightFallRadius));
  }
  return theResult;
}

// Without a saved checksum the text is stored and returned unchanged. A mismatch is only reported,
// never returned as an error. Pass false for inTakeReadLock when the caller already holds the
// world lock, as InitializeGame does.
std::string KDReportGameStateChecksum(const std::string& inText, bool inTakeReadLock, const ESChecksum* inSaved) {
  std::string theMessage = inText;
  if (inSaved != nullptr) {
    // The fresh checksum takes the saved one's mode, so both are gathered in the same detail
    // before they are compared.
    ESChecksum theFresh(inSaved->GetIsVerboseMode());
    // A null pointer here means that no lock is taken or released below.
    TSReadWriteLock* const theLock = inTakeReadLock ? gWorld.GetLock() : nullptr;
    if (theLock != nullptr) theLock->ReadLock();
    gWorld.AddChecksum(theFresh);
    // The lock covers only the gathering; the comparison works on the local copy.
    if (theLock != nullptr) theLock->ReadUnlock();
    char theTotal[64];
    std::snprintf(theTotal, sizeof(theTotal), " Game state checksum: %u ", theFresh.GetTotalChecksum());
    theMessage += theTotal;
    std::vector<std::string> theDifferences;
    if (inSaved->Compare(theFresh, theDifferences)) {
      theMessage += " (checksum OK)";
      ESDebugOut("%s\n", theMessage.c_str());
    } else if (theFresh.GetIsVerboseMode()) {
      theMessage += " (wrong checksum, see error log)";
      ESDebugOut("%s (wrong checksum, see following errors)\r\n", theMessage.c_str());
      for (const std::string& theDifference : theDifferences) ESDebugOut("%s\n", theDifference.c_str());
      ESDebugOut("End checksum errors\n");
    } else {
      // Without verbose mode the differences are not printed, only the fresh total and this note.
      theMessage += " (wrong checksum, game saved in release so extended info not available)";
      ESDebugOut("%s\n", theMessage.c_str());
    }
  }
  // The main game form shows it on its status line once it lands; until
  // then the world keeps the last one for whoever shows it.
  gWorld.mChecksumReport = theMessage;
  return theMessage;
}

ESResult KDWorld::DumpMediaReport(const std::string& inPath, bool inWithLeaks) const {
  std::FILE* const theFile = std::fopen(inPath.c_str(), "w");
  if (theFile == nullptr) return keseOpenFailed;
  DumpMediaInformation(theFile, inWithLeaks);
  // Closing writes out what is still buffered, so a full disk may show only here.
  return std::fclose(theFile) == 0 ? keseOK : keseWriteFailed;
}

void KDWorld::DumpMediaInformation(std::FILE* theFile, bool inDetail) const {
  if (theFile == nullptr) return;
  for (uint32_t i = 0; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    if (const KDPlayer* const thePlayer = GetKDPlayer(i); thePlayer != nullptr) thePlayer->DumpMediaInformation(theFile);
    // Written for an empty slot too, so the gaps follow the slot numbers.
    std::fputs("\n\n", theFile);
  }
  KDDumpMediaTables(theFile);
  std::string theText;
  if (gTextureManager != nullptr) gTextureManager->DumpAllLoadedMedia(theText);
  if (gModelManager != nullptr) gModelManager->DumpAllLoadedMedia(theText);
  // The effect trees and sound definitions somebody holds, with their uses.
  theText += "\n\n**********Effect and Sound Definitions In Use*********\n\n";
  if (gEffectClassManager != nullptr) theText += gEffectClassManager->DumpUsed();
  if (gSoundDefinitionManager != nullptr) theText += gSoundDefinitionManager->DumpUsed();
  // The collected text has to go out before the leaked units, which are written straight to the
  // file.
  std::fputs(theText.c_str(), theFile);
  if (inDetail) {
    KDComplexUnit::ReportLeakedUnits(theFile);
    // This call is not given the file, unlike the one before it.
    UReferenceCounter::DumpAllLeakedReferences();
  }
}
