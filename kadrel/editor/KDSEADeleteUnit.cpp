// The editor's delete action.
#include "kadrel/editor/KDSEADeleteUnit.h"

#include <algorithm>
#include <vector>

#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

// Deletes units in the editor: one unit named by its id, or the first or all of the form's
// selection. The constructors queue the action themselves, and Perform later collects the units
// with a reference each, takes them out of the selection, kills them and schedules their removal.
// Complex units go through DeleteLinkedUnit, which follows the chain of dependent parts and deals
// with riders and carriers. Scheduled removals are carried out together near the end, before the
// Units tab is refreshed.
KDSEADeleteUnit::KDSEADeleteUnit(int32_t inPlayerIndex, bool inDeleteAll)
    : KDAction(false), mPlayerIndex(inPlayerIndex), mDeleteAll(inDeleteAll ? 1 : 0) {
  mQueued = 1;
  KDQueueInterfaceAction(this);
}

// An unknown id or a unit without an owner leaves the action unqueued, so Perform is not scheduled
// for it.
KDSEADeleteUnit::KDSEADeleteUnit(uint32_t inUnitID) : KDAction(false), mUnitID(static_cast<int32_t>(inUnitID)) {
  // The owner's table is the one to search: the unit's id names it.
  auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
  if (theUnit == nullptr || theUnit->GetOwner() == nullptr) return;
  mPlayerIndex = static_cast<int32_t>(theUnit->GetOwner()->GetNumber());
  mQueued = 1;
  KDQueueInterfaceAction(this);
}

// All slots are walked because a carrier and its riders may have different owners, each with
// removals of its own waiting.
void KDSERemoveKilledUnits() {
  for (uint32_t i = 0; i < KDPlayerSlotCount(); ++i) {
    if (RTSPlayer* thePlayer = gWorld.GetPlayer(i); thePlayer != nullptr) thePlayer->RemoveScheduledUnits();
  }
}

void KDSEKillCargo(KDComplexUnit& ioCarrier) {
  // The list is copied and each rider referenced first, because killing the passengers may change
  // the carrier's list or release a rider that is still to be scheduled.
  std::vector<KDComplexUnit*> theRiders = ioCarrier.mPassengers;
  for (KDComplexUnit* theRider : theRiders) theRider->Reference();
  ioCarrier.KillPassengers();
  for (KDComplexUnit* theRider : theRiders) {
    if (KDPlayer* theOwner = theRider->GetOwner()) theOwner->ScheduleUnitRemoval(theRider, false);
    theRider->Dereference();
  }
}

void KDSEADeleteUnit::KillAndRemove(KDUnit* inUnit) {
  inUnit->Kill(false, false, false, false, nullptr);
  if (KDPlayer* theOwner = inUnit->GetOwner()) theOwner->ScheduleUnitRemoval(inUnit, false);
}

void KDSEADeleteUnit::DeleteLinkedUnit(KDComplexUnit* inUnit) {
  // Every part on the chain holds a reference while the chain is walked:
  // killing a part may release the one behind it.
  std::vector<KDComplexUnit*> theParts;
  for (KDComplexUnit* thePart = inUnit; thePart != nullptr; thePart = thePart->mDependentUnit) {
    // In a chain of two parts, a camera and a fourth part, the first two are deleted and the
    // others stay. When the camera comes first, nothing is collected and nothing dies.
    if (thePart->mUnitClass != nullptr && thePart->mUnitClass->mClassID == kSECameraClass) {
      // A part's death takes its dependent along: the camera part is let go
      // first, so that it and what follows it stay.
      if (!theParts.empty()) theParts.back()->mDependentUnit = nullptr;
      break;
    }
    // A part met twice means the chain loops back, and the walk would never end without this stop.
    if (std::find(theParts.begin(), theParts.end(), thePart) != theParts.end()) break;
    thePart->Reference();
    theParts.push_back(thePart);
  }
  for (KDComplexUnit* thePart : theParts) {
    if (!thePart->mPassengers.empty()) {
      KDSEKillCargo(*thePart);
      if (thePart->mEditorSelected != 0) mCargoChanged = 1;
    }
    if (KDComplexUnit* theCarrier = thePart->mContainer) {
      // A part that rides in a carrier is unloaded before it is killed, so the carrier does not
      // keep it as a passenger. The search stops after the unload, which changes the list being
      // indexed.
      for (size_t theIndex = 0; theIndex < theCarrier->mPassengers.size(); ++theIndex) {
        if (theCarrier->mPassengers[theIndex] != thePart) continue;
        theCarrier->UnloadPassengerAt(theIndex, theCarrier->mModelTransformation, theCarrier->mOrientation, nullptr,
                                      true, false);
        break;
      }
      if (theCarrier->mEditorSelected != 0) mCargoChanged = 1;
    }
    KillAndRemove(thePart);
  }
  for (KDComplexUnit* thePart : theParts) thePart->Dereference();
}

void KDSEADeleteUnit::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  std::vector<KDUnit*> theUnits;  // one reference each
  // The value -1 means that no id was given and the selection is used. An id is looked up again
  // here because the unit may have gone since the action was queued.
  if (mUnitID != -1) {
    RTSPlayer* thePlayer = gWorld.GetPlayer(static_cast<uint32_t>(mPlayerIndex));
    auto* theUnit = thePlayer != nullptr ? static_cast<KDUnit*>(thePlayer->FindUnitByID(static_cast<uint32_t>(mUnitID)))
                                         : nullptr;
    if (theUnit != nullptr) {
      theUnit->Reference();
      theUnits.push_back(theUnit);
      if (theForm != nullptr && theUnit->mEditorSelected != 0) {
        theForm->RemoveFromSelection(theUnit);
        mCargoChanged = 1;
      }
    }
  } else if (theForm != nullptr && theForm->GetSelectionCount() > 0) {
    // The units leave the selection before they die: the cargo list may
    // show what a deleted carrier held.
    mCargoChanged = 1;
    if (mDeleteAll != 0) {
      for (KDUnit* theUnit : theForm->GetSelectedUnits()) {
        theUnit->Reference();
        theUnits.push_back(theUnit);
      }
      theForm->ClearSelection();
    } else {
      KDUnit* theUnit = theForm->GetFirstSelectedUnit();
      theUnit->Reference();
      theUnits.push_back(theUnit);
      theForm->RemoveFirstFromSelection();
    }
  }
  for (KDUnit* theUnit : theUnits) {
    // A unit may already have died as part of an earlier unit's chain: if a unit and its dependent
    // are both selected, the dependent's turn only gives back its reference.
    if (theUnit->mIsValid && theUnit->mHitPoints > 0) {
      if (KDComplexUnit* theComplex = KDComplexOf(theUnit)) {
        DeleteLinkedUnit(theComplex);
      } else {
        KillAndRemove(theUnit);
      }
    }
    theUnit->Dereference();
  }
  // Removal waits until the loop is over, so no player's units are taken away while others are
  // still being killed.
  if (!theUnits.empty()) KDSERemoveKilledUnits();
  if (mCargoChanged != 0 && theForm != nullptr) {
    if (auto* theTab = dynamic_cast<KDSEUnit*>(theForm->GetTabGroup(kSETabUnits))) theTab->ShowSelection();
  }
  mCargoChanged = 0;
}
