// The improvement action.
#include "kadrel/ui/KDAUpgradeImprovement.h"

#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

// The unit's reference is taken before the action is queued or performed and dropped in the
// destructor, so mUnit stays valid however long the action waits.
KDAUpgradeImprovement::KDAUpgradeImprovement(KDComplexUnit* inUnit, int32_t inKind, bool inAdd, bool inInGame)
    : KDAction(false), mUnit(inUnit), mKind(inKind), mAdd(inAdd), mInGame(inInGame) {
  if (mUnit != nullptr) mUnit->Reference();
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(this);
  } else {
    Perform();
  }
}

KDAUpgradeImprovement::~KDAUpgradeImprovement() {
  if (mUnit != nullptr) mUnit->Dereference();
}

void KDAUpgradeImprovement::Perform() {
  // The unit may have died since the button was pressed; with 0 hit points or less, nothing is
  // sent or applied.
  if (mUnit == nullptr || mUnit->mHitPoints <= 0 || mUnit->mUnitClass == nullptr) return;
  if (mInGame) {
    // Every machine applies the change in the same turn.
    if (mAdd) {
      KDSendToAllPlayers(new KDMImproveUnit(mUnit->mUnitID, static_cast<uint32_t>(mKind)));
    } else {
      KDSendToAllPlayers(new KDMRemoveImprovement(mUnit->mUnitID, static_cast<uint32_t>(mKind)));
    }
    return;
  }
  // The last argument is the reverse of mAdd: false adds a level, true takes one back. The owner
  // gets the class id, and a unit without an owner changes nothing.
  if (KDPlayer* theOwner = mUnit->GetOwner()) theOwner->ApplyImprovement(mUnit->mUnitClass->mClassID, mKind, !mAdd);
}
