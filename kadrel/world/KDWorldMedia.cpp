// Keeping the running game's unit media loaded while another game replaces
// it, so that what both games show is not unloaded and read again.
#include <utility>
#include <vector>

#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

void KDWorld::HoldUnitMedia(std::vector<KDUpgradeMediaSet>& ioHeld) {
  mReloading = true;
  if (gPhysicsThread != nullptr) gPhysicsThread->mReloadFlag.store(false, std::memory_order_release);
  for (uint32_t i = 0; i < mNumberOfPlayers && i < kMaxPlayers; ++i) {
    KDPlayer* const thePlayer = GetKDPlayer(i);
    if (thePlayer == nullptr) continue;
    KDUpgradeMediaSet theSet;
    thePlayer->AcquireMediaSet(theSet);
    ioHeld.push_back(std::move(theSet));
  }
}

void KDWorld::ReleaseHeldUnitMedia(std::vector<KDUpgradeMediaSet>& ioHeld) {
  for (KDUpgradeMediaSet& theSet : ioHeld) KDPlayer::ReleaseMediaSet(theSet);
  ioHeld.clear();
  mReloading = false;
  if (gPhysicsThread != nullptr) gPhysicsThread->mReloadFlag.store(true, std::memory_order_release);
}
