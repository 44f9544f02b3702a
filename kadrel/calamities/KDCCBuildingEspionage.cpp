// The espionage powers: a status count held for the calamity's duration.
#include "kadrel/calamities/KDCCBuildingEspionage.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"

// Holds one count of a player status for each running cast: Start adds it, Finish removes it, and
// RestoreEffects adds it again after a load. All of them take the code from the virtual
// GetStatusCode, so the derived class changes the status by overriding that alone. Each added
// count needs exactly one removal, or the player keeps or loses the status wrongly.
void KDCCBuildingEspionage::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mSound = KDCalamityRecordSound(inRecord, 0);
}

bool KDCCBuildingEspionage::Start(KDCalamity& ioCalamity) {
  KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  if (thePlayer == nullptr) return false;
  thePlayer->AddStatus(GetStatusCode());
  if (mSound != nullptr) mSound->PlayOneShotDefault();
  return true;
}

bool KDCCUnitEspionage::Start(KDCalamity& ioCalamity) {
  // Played before the player is checked, which is why this does not simply call the base Start.
  if (mSound != nullptr) mSound->PlayOneShotDefault();
  KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  if (thePlayer == nullptr) return false;
  thePlayer->AddStatus(GetStatusCode());
  return true;
}

void KDCCBuildingEspionage::Finish(KDCalamity& ioCalamity) {
  if (KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity); thePlayer != nullptr) {
    // Removes one count only: with two casts running, the first to end leaves 1.
    thePlayer->RemoveStatus(GetStatusCode());
  }
}

void KDCCBuildingEspionage::RestoreEffects(KDCalamity& ioCalamity) {
  if (KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity); thePlayer != nullptr) {
    thePlayer->AddStatus(GetStatusCode());
  }
}

void KDCCBuildingEspionage::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mSound});
}

void KDCCBuildingEspionage::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound});
}
