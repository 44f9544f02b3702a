// Settling the objects a restored game left to repair at game start.
#include "kadrel/world/KDGameStateContents.h"

#include "engine/fs/FSPersistent.h"
#include "kadrel/player/KDPlayer.h"

// Repairs the pending objects in list order and carries on past a failure. An owned object is
// deleted right after its own repair, so no later repair may still reach for it.
ESResult KDGameStateContents::SettlePendingObjects() {
  ESResult theResult = keseOK;
  for (auto& [theObject, theOwned] : mPendingObjects) {
    const ESResult theRepair = theObject->RepairPointers(mVersionMajor, mVersionMinor);
    if (theResult == keseOK) theResult = theRepair;
    if (theOwned) delete theObject;
  }
  mPendingObjects.clear();
  if (mIsLoadedGame) {
    for (KDPlayer* thePlayer : mPlayers) {
      if (thePlayer != nullptr) thePlayer->ClearUnitIndex();
    }
  }
  return theResult;
}
