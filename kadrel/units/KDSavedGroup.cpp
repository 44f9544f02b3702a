// Saved control groups.
#include "kadrel/units/KDSavedGroup.h"

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"

void KDPostRefreshGameStatus() {
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
}

void KDSavedGroup::AddMember(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mHitPoints < 1) return;
  KDGroup::AddMember(inUnit);
  if (!mMembers.empty() && mMembers[0] == inUnit) KDPostRefreshGameStatus();
}

void KDSavedGroup::RepairPointers() {
  for (KDComplexUnit* theUnit : TakeRestoredMembers()) KDGroup::AddMember(theUnit);
}

bool KDSavedGroup::RemoveMember(KDComplexUnit* inUnit) {
  // Asked before the base call, because once the unit is gone another member, or none, stands at
  // index 0 and the test would miss that the leader left.
  if (!mMembers.empty() && mMembers[0] == inUnit) KDPostRefreshGameStatus();
  return KDGroup::RemoveMember(inUnit);
}

void KDSavedGroup::Update() {
  bool theFirstLeft = false;
  // Runs from the back so that removing entry i does not shift one still to be visited. Index 0
  // comes last, and a flag remembers whether the leader left until the loop is done.
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    const KDComplexUnit* theUnit = mMembers[i];
    if (theUnit->mIsValid && theUnit->mHitPoints > 0 && theUnit->mPlayer == static_cast<RTSPlayer*>(mOwner)) continue;
    if (i == 0) theFirstLeft = true;
    RemoveMemberAt(i);
  }
  if (theFirstLeft) KDPostRefreshGameStatus();
}

void KDSavedGroup::StoreSelection(KDSelectedGroup& ioSelection) {
  // The order is settled first, so the copy taken next receives the sorted members.
  ioSelection.SortIfNeeded();
  CopyFrom(ioSelection);
  KDPostRefreshGameStatus();
  ioSelection.SetSourceSavedGroup(this);
}
