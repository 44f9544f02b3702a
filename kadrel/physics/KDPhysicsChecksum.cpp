// The out-of-sync checks: the game checksum summed over the whole
// simulation, its report to the server at the turns that ask for it, and
// the full state dump written when the server found the machines apart.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESRecording.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/tm/TMTime.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "engine/es/ESChecksum.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {
/// The notice of a turn found out of synchronisation: the sum goes in its "%s".
constexpr uint32_t kkdsOutOfSyncChecksum = 31712;
constexpr const char* kOutOfSyncSound = "OutOfSynch.wav";
}  // namespace

// Formats the clock reading as a file name. mMonth counts from 0, so 1 is added: a month of 2
// prints as 03. The parts are split by dots and letters, not colons, which Windows does not allow
// in file names. The name is only as fine as one second, so two logs made within the same second
// get the same name.
std::string KDPhysics::MakeOutOfSyncLogName(const TMTimeOfDay& inTime) {
  char theName[96];
  std::snprintf(theName, sizeof(theName), "OOS %4d.%02d.%02d - %02dh.%02dm.%02ds.log", inTime.mYear,
                inTime.mMonth + 1, inTime.mDay, inTime.mHour, inTime.mMinute, inTime.mSecond);
  return theName;
}

// Adds one number per part of the simulation into an unsigned 32-bit sum. Overflow simply wraps,
// and because addition does not depend on order, two machines agree even if they walk their units
// in a different order. Parts that do not exist add nothing. Anything added here must have the
// same value on every machine at the same turn, so local state such as the camera or the wall
// clock must stay out. inFlags is handed on unchanged to the parts that take it.
uint32_t KDPhysics::GenerateChecksum(bool inWriteLog, uint32_t inFlags) {
  if (inWriteLog) {
    TMTimeOfDay theNow;
    TMGetTimeOfDay(theNow);
    // The dump comes before the summing, so the log shows the state as it was when the check
    // began. Its result is dropped on purpose of flow: a log that could not be written does not
    // stop the checksum from being computed.
    WriteOutOfSyncLog(MakeOutOfSyncLogName(theNow), inFlags);
    // The engine's diagnostic recording ends with the log that explains it.
    ESEndRecording();
  }
  uint32_t theSum = 0;
  for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = KDNextWorldUnit(u)) {
    // Units that are not a KDUnit are passed over here, and the log writer below skips the same
    // ones.
    if (const auto* theUnit = dynamic_cast<const KDUnit*>(u); theUnit != nullptr) {
      theSum += theUnit->GetSyncChecksum(inFlags);
    }
  }
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    if (const KDPlayer* thePlayer = gWorld.GetKDPlayer(i); thePlayer != nullptr) {
      theSum += static_cast<uint32_t>(thePlayer->GetSyncValue(inFlags));
    }
  }
  // Only whether mRevealMap is set counts, so any nonzero value adds the same 1.
  if (gWorld.mGameOptions != nullptr && gWorld.mGameOptions->mRevealMap != 0) theSum += 1;
  if (gWorld.mSetupOptions != nullptr && gWorld.mSetupOptions->mRevealMap != 0) theSum += 1;
  // The seed makes the sum sensitive to random draws: a machine whose generator has advanced
  // differently shows up here even while its units still look the same.
  theSum += mScheduledTicks + mRandomNumberGenerator.GetSeed() + gUserInputMessageCount;
  theSum += gWorld.GetSyncChecksum(inFlags);
  theSum += gZoneManager.GetSyncChecksum(inFlags);
  if (gCalamityManager != nullptr) theSum += gCalamityManager->GetChecksum();
  if (const KDContagionManager* const theContagion = gWorld.GetContagionManager(); theContagion != nullptr) {
    theSum += theContagion->ComputeChecksum();
  }
  // Which commands run depends on the recorded selection numbers.
  if (gCommunications != nullptr) theSum += gCommunications->mSelection.GetSyncChecksum();
  if (KDScenarioManager* const theScenario = gWorld.GetScenarioManager(); theScenario != nullptr) {
    ESChecksum theScript;
    theScenario->GetChecksum(theScript);
    theSum += theScript.GetTotalChecksum();
  }
  // The map adds one 64 x 64 window per check, walking the whole map in turn.
  if (auto* const theMap = static_cast<KDMap*>(gWorld.mMap); theMap != nullptr) theSum += theMap->ComputeChecksumWindow();
  gOverallChecksum = theSum;
  return theSum;
}

// Acts on a turn marker in one of two ways. With mOutOfSync at 0 it computes the sum and reports
// it. Otherwise it computes the sum, tells the player through the interface and plays the sound,
// and reports nothing. The state dump is written only for the value 1. Since GenerateChecksum
// takes the next map window at each call, machines must run this for the same markers, or their
// sums would cover different windows.
void KDPhysics::CheckTurnChecksum(const NEMPhysicsTick& inMarker) {
  if (inMarker.mChecksumRequest != 1) return;
  KDCommunications* const theCommunications = gCommunications;
  if (theCommunications == nullptr) return;
  // mChecksumOff is looked at for a client only; a server goes on computing its sum.
  if (theCommunications->IsClient() && theCommunications->mChecksumOff) return;
  if (!theCommunications->IsServer() && !theCommunications->IsClient()) return;
  const uint32_t theSum = GenerateChecksum(inMarker.mOutOfSync == 1, 1);
  // With ORVANE_TURN_LOG set, every machine logs the sum it reports, so
  // that two machines' logs can be set side by side turn by turn.
  static const bool sTurnLog = std::getenv("ORVANE_TURN_LOG") != nullptr;
  // The environment is read once, at the first check that gets this far, so a later change has no
  // effect. Only the presence of the variable counts: a value of "0" switches the log on as well.
  if (sTurnLog) {
    // mProcessedTurns is atomic and cannot go through the variable arguments itself, hence the
    // explicit load.
    ESDebugOut("KDPhysics: turn %u after tick %u checksum %u\n", theCommunications->mProcessedTurns.load(),
               mScheduledTicks, theSum);
  }
  if (inMarker.mOutOfSync == 0) {
    // The host logs its own sum; a joining machine sends its sum under its
    // own id, which its connection stamps.
    theCommunications->ReportChecksum(theCommunications->mProcessedTurns, theSum);
    return;
  }
  if (theCommunications->IsClient()) theCommunications->mGameOverReported = true;
  theCommunications->PostToInterface({kkdipGameMessage, static_cast<int32_t>(kkdsOutOfSyncChecksum), -1,
                                      UWideString(std::to_string(theSum))});
  theCommunications->PostToInterface({kkdipSound, 0, 0, UWideString(kOutOfSyncSound)});
}

// Writes the sections in a fixed order, so that the logs of two machines can be compared side by
// side. r keeps the first error, and from then on nothing more is written. With an empty
// mOutOfSyncFolder the bare name is used, without a leading slash.
ESResult KDPhysics::WriteOutOfSyncLog(const std::string& inName, uint32_t inFlags) {
  // The name is made here from the clock, never taken from a message.
  FSFile theFile(mOutOfSyncFolder.empty() ? inName : mOutOfSyncFolder + "/" + inName);
  ESResult r = theFile.Open(kfsOpenWrite);
  if (!ESVerify(r == keseOK)) return r;
  // Each line only while the earlier ones were written.
#define KD_OOS_LINE(...) \
  if (r == keseOK) r = RTSDumpPrintf(theFile, __VA_ARGS__)
  // mLogSettings is a callback that may be unset; the log then shows the values of a
  // default-constructed KDOutOfSyncLogSettings.
  const KDOutOfSyncLogSettings theSettings =
      mPreferences.mLogSettings ? mPreferences.mLogSettings() : KDOutOfSyncLogSettings();
  // KD_OOS_LINE expands to an if without braces, so an else placed after it would attach to the
  // macro's own test.
  KD_OOS_LINE("KDPhysics::GenerateChecksum-Opened OOS File\n");
  KD_OOS_LINE("\nOUT OF SYNCH DUMP:   ***************** Game Setting Diffs - Will cause OOS. ****************\n\n");
  KD_OOS_LINE("OUT OF SYNCH DUMP: Computer Player Active %d.\n", theSettings.mComputerPlayerActive ? 1 : 0);
  KD_OOS_LINE("OUT OF SYNCH DUMP: Physics Time Threshold.\n");
  KD_OOS_LINE("\nOUT OF SYNCH DUMP:   ***************** Game Setting Diffs - Shouldn't cause OOS but good to know. "
    "****************\n\n");
  KD_OOS_LINE("OUT OF SYNCH DUMP: HiResAnimations %d.\n", theSettings.mHiResAnimations ? 1 : 0);
  KD_OOS_LINE("OUT OF SYNCH DUMP: ModelDetail %d.\n", theSettings.mModelDetail);
  KD_OOS_LINE("OUT OF SYNCH DUMP: ShowBlood %d.\n", static_cast<int32_t>(theSettings.mShowBlood));
  if (r == keseOK) r = gWorld.DumpOOSInformation(theFile, inFlags);
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    const KDPlayer* thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    KD_OOS_LINE("\n");
    KD_OOS_LINE("OUT OF SYNCH DUMP:  **************  Player Number: %d  *************\n",
      static_cast<int32_t>(thePlayer->GetNumber()));
    std::string theText;
    // The player fills a string instead of writing to the file, so this runs even after an earlier
    // error; only the write below depends on r.
    thePlayer->DumpOOSInformation(theText, inFlags);
    if (r == keseOK && !theText.empty()) r = theFile.Write(theText.data(), static_cast<uint32_t>(theText.size()));
  }
  // The path manager appears in the log, but GenerateChecksum does not add it to the sum itself.
  if (r == keseOK) r = gPathManager.Dump(theFile);
  if (r == keseOK) r = gZoneManager.DumpOutOfSynchInfo(theFile);
  if (r == keseOK && gCalamityManager != nullptr) r = gCalamityManager->Dump(theFile);
  if (const KDContagionManager* const theContagion = gWorld.GetContagionManager(); r == keseOK && theContagion != nullptr) {
    r = theContagion->DumpOutOfSynchInfo(theFile);
  }
  // The loop also ends at the first unit that fails to write, so a full disk does not cost a walk
  // over all remaining units.
  for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr && r == keseOK; u = KDNextWorldUnit(u)) {
    if (const auto* theUnit = dynamic_cast<const KDUnit*>(u); theUnit != nullptr) r = theUnit->DumpOOSInformation(theFile);
  }
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Dumped on PT %ld *******\n", static_cast<long>(mTicksExecuted));
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Current PT %ld *******\n", static_cast<long>(mScheduledTicks));
  // This sum is logged for comparison only; it is not one of the terms GenerateChecksum adds.
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Continent Manager Checksum: %ld *******\n",
    static_cast<long>(gContinentManager.GetChecksum()));
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Overall Checksum: %ld *******\n", 0L);
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* this->mRandomNumberGenerator.GetSeed(): %ld *******\n",
    static_cast<long>(mRandomNumberGenerator.GetSeed()));
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Number of user-input messages processed: %ld *******\n",
    static_cast<long>(gUserInputMessageCount));
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Number of Messages in Server Queue: %d *******\n",
    static_cast<int32_t>(mServerMessageQueue.size()));
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Number of CT Physics Ticks To Process: %d *******\n",
    static_cast<int32_t>(mTicksLeftInTurn));
  // The 0 written without a communications object matches the checksum, which adds nothing in that
  // case.
  KD_OOS_LINE("OUT OF SYNCH DUMP: ******* Recorded Selection Numbers: %ld *******\n",
    static_cast<long>(gCommunications != nullptr ? gCommunications->mSelection.GetSyncChecksum() : 0u));
#undef KD_OOS_LINE
  // The file is closed even after a failed write. The write error is the one returned; a close
  // error is reported only when everything before it succeeded.
  const ESResult theClose = theFile.Close();
  return r != keseOK ? r : theClose;
}
