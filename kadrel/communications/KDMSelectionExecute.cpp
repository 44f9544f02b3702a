// What the selection and saved-group messages do to their sender's
// selection: the simulation's on every machine, and the displayed one when
// the sending machine applies the message at once.
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The unit a selection holds for the id: the whole of which the unit is a
/// part; null when there is no such unit.
KDComplexUnit* SelectableUnitOf(uint32_t inUnitID) {
  // An unknown id stays null through the cast and is handed on to KDMainUnitOf as null, so callers
  // must test the result before using it.
  auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
  return KDMainUnitOf(theUnit != nullptr ? theUnit->mComplexUnit : nullptr);
}

bool BelongsTo(uint32_t inUnitID, const KDPlayer& inPlayer) {
  // Compares the owner of the very unit named, not of the whole it is part of. An id with no unit
  // belongs to nobody and gives false.
  const RTSUnit* theUnit = gWorld.FindUnit(inUnitID);
  return theUnit != nullptr && theUnit->mPlayer == &inPlayer;
}

void ToggleMember(KDSelectedGroup& ioSelection, KDComplexUnit& inUnit) {
  if (ioSelection.Contains(&inUnit)) {
    ioSelection.Remove(&inUnit);
  } else {
    ioSelection.Add(&inUnit);
  }
}

// False as well when there is no communications object, so the local-only steps are then skipped.
bool ApplyingLocally() { return gCommunications != nullptr && gCommunications->mSelection.mApplyingLocalSelection; }
}  // namespace

void KDMSelectUnit::Execute() {
  if (KDPlayer* theSender = KDFindOrderSender(mSource)) theSender->SelectUnitByID(mUnitID, true, true);
}

void KDMAddUnitToSelectedGroup::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDComplexUnit* theUnit = SelectableUnitOf(mUnitID);
  if (theSender == nullptr || theUnit == nullptr) return;
  // For a unit that is already selected, this call removes it and the local one below adds it
  // again, leaving membership as it was. When the message runs in the simulation only this call
  // happens, and the unit ends up removed.
  ToggleMember(*theSender->mSelection, *theUnit);
  // At sending time the interface has already toggled its displayed
  // selection; toggling back leaves the change to the simulation's turn.
  if (ApplyingLocally()) ToggleMember(*theSender->mSelection, *theUnit);
}

void KDMRemoveUnitFromSelectedGroup::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDComplexUnit* theUnit = SelectableUnitOf(mUnitID);
  if (theSender != nullptr && theUnit != nullptr) theSender->mSelection->Remove(theUnit);
}

void KDMUnselectAllUnits::Execute() {
  if (KDPlayer* theSender = KDFindOrderSender(mSource)) theSender->ClearTrackedUnit();
}

void KDMSelectUnits::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  const std::vector<uint32_t>& theIDs = mIDs.mUnitIDs;
  // An empty list leaves the selection alone; it does not clear it.
  if (theSender == nullptr || theIDs.empty()) return;
  // Another player's unit is only looked at, one at a time.
  if (!BelongsTo(theIDs.front(), *theSender)) {
    // Only the first id decides this branch, and the rest of the list is dropped. A first unit
    // that no longer exists also lands here, because BelongsTo is false for it.
    theSender->SelectUnitByID(theIDs.front(), true, true);
    return;
  }
  // The lasso replaces the selection.
  theSender->mSelection->RemoveAllMembers();
  theSender->SelectUnitsByID(theIDs, mOption2 != 0);
}

void KDMAddUnitsToSelectedGroup::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  const std::vector<uint32_t>& theIDs = mIDs.mUnitIDs;
  // A first id that is foreign or gone cancels the whole message, where KDMSelectUnits would go on
  // to select that unit.
  if (theSender == nullptr || theIDs.empty() || !BelongsTo(theIDs.front(), *theSender)) return;
  theSender->AddUnitsToSelection(theIDs, mOption2 != 0);
}

void KDMAddAndRemoveUnitsFromSelectedGroup::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  const std::vector<uint32_t>& theIDs = mIDs.mUnitIDs;
  if (theSender == nullptr || theIDs.empty() || !BelongsTo(theIDs.front(), *theSender)) return;
  for (uint32_t theID : theIDs) {
    // Each id is resolved to its whole before toggling. If ids 7 and 8 are parts of one unselected
    // unit, 7 adds it and 8 takes it out again, so a whole should be named once.
    if (KDComplexUnit* theUnit = SelectableUnitOf(theID)) ToggleMember(*theSender->mSelection, *theUnit);
  }
}

void KDMAlwaysAddUnitToSelectedGroup::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDComplexUnit* theUnit = SelectableUnitOf(mUnitID);
  // The Contains test makes the message repeatable: a second copy changes nothing, where a toggle
  // would undo the first.
  if (theSender != nullptr && theUnit != nullptr && !theSender->mSelection->Contains(theUnit)) {
    theSender->mSelection->Add(theUnit);
  }
}

void KDMSelectTheseUnits::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  // Done before looking at the ids, so an empty list clears the selection, unlike in
  // KDMSelectUnits.
  theSender->mSelection->RemoveAllMembers();
  for (uint32_t theID : mUnitIDs) {
    KDComplexUnit* theUnit = SelectableUnitOf(theID);
    // Testing the resolved unit keeps two parts of one whole from adding it twice.
    if (theUnit != nullptr && !theSender->mSelection->Contains(theUnit)) theSender->mSelection->Add(theUnit);
  }
}

void KDMSwapSelectedUnits::Execute() {
  // The one unit takes the place of the whole selection.
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDComplexUnit* theUnit = SelectableUnitOf(mUnitID);
  // Checked before the selection is emptied, so a unit that has died since sending leaves the old
  // selection in place.
  if (theSender == nullptr || theUnit == nullptr) return;
  theSender->mSelection->RemoveAllMembers();
  theSender->mSelection->Add(theUnit);
}

void KDMSavedGroupAddSelection::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDSavedGroup* theSaved = theSender != nullptr ? theSender->GetSavedGroup(mGroupNumber) : nullptr;
  if (theSaved == nullptr) return;
  // Walks a copy of the member list, so the loop stays valid even if the group's own list changes
  // meanwhile.
  for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(theSaved->GetMembers())) {
    if (!theSender->mSelection->Contains(theUnit)) theSender->mSelection->Add(theUnit);
  }
  theSender->SetTrackedUnit(nullptr, false);
}

void KDMSavedGroupCreate::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDSavedGroup* theSaved = theSender != nullptr ? theSender->GetSavedGroup(mGroupNumber) : nullptr;
  // An empty selection does not overwrite the saved group; emptying one is left to
  // KDMSavedGroupClear.
  if (theSaved != nullptr && theSender->mSelection->GetMemberCount() > 0) theSaved->CopyFromSelection(*theSender->mSelection);
}

void KDMSavedGroupSelect::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDSavedGroup* theSaved = theSender != nullptr ? theSender->GetSavedGroup(mGroupNumber) : nullptr;
  if (theSaved == nullptr) return;
  theSender->mSelection->SelectSavedGroup(*theSaved, true);
  // The tracked unit is dropped only if the group put something into the selection.
  if (theSender->mSelection->GetMemberCount() > 0) theSender->SetTrackedUnit(nullptr, false);
  // The pointer, camera and selection sound belong to the sending machine
  // alone, which sees its displayed selection here.
  if (!ApplyingLocally() || !theSender->IsLocalPlayer()) return;
  KDPostRefreshGameStatus();
  KDComplexUnit* const theFirst = KDGroupGetFirstUnit(theSender->mSelection.get());
  if (theFirst == nullptr) return;
  if (mCentreCamera != 0) {
    // A carried unit is seen where its outermost carrier is.
    const KDComplexUnit* theShown = theFirst;
    // Climbs one carrier per step: a unit inside a carrier that is itself carried takes two. The
    // limit of 16 steps ends the loop even if the containers formed a ring.
    for (int theDepth = 0; theShown->mContainer != nullptr && theDepth < 16; ++theDepth) theShown = theShown->mContainer;
    const GE3DPoint thePoint = theShown->GetPosition();
    gCameraControl.CenterOnPoint(thePoint);
    // Comes after the camera has moved, so that the frame is taken from the new viewport.
    if (gMiniMap != nullptr) gMiniMap->UpdateViewFrame(KDRenderObject::GetGameViewport());
    ESDebugOut("KDMSavedGroupSelect: group %u, the camera centres on unit %u at (%.1f, %.1f)\n", unsigned{mGroupNumber},
               theShown->mUnitID, static_cast<double>(thePoint.x), static_cast<double>(thePoint.y));
  }
  // Uses the selected unit itself, not the carrier the camera went to, and plays whether or not
  // the camera moved.
  theSender->PlaySelectSound(theFirst);
}

void KDMSavedGroupClear::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDSavedGroup* theSaved = theSender != nullptr ? theSender->GetSavedGroup(mGroupNumber) : nullptr;
  if (theSaved != nullptr && theSaved->GetMemberCount() > 0) theSaved->Clear();
}
