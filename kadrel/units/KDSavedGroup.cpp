// Saved control groups.
#include "kadrel/units/KDSavedGroup.h"

#include <vector>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/world/KDWorld.h"

void KDPostRefreshGameStatus() {
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
}

void KDSavedGroup::AddMember(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mHitPoints < 1) return;
  KDGroup::AddMember(inUnit);
  if (!mMembers.empty() && mMembers[0] == inUnit) KDPostRefreshGameStatus();
}

void KDSavedGroup::RepairPointers() {
  std::vector<uint32_t> theIDs;
  theIDs.swap(mRestoredIDs);
  ClearPlain();
  for (const uint32_t theID : theIDs) {
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit != nullptr && theUnit->mComplexUnit != nullptr) KDGroup::AddMember(theUnit->mComplexUnit);
  }
}

bool KDSavedGroup::RemoveMember(KDComplexUnit* inUnit) {
  if (!mMembers.empty() && mMembers[0] == inUnit) KDPostRefreshGameStatus();
  return KDGroup::RemoveMember(inUnit);
}

void KDSavedGroup::Update() {
  bool theFirstLeft = false;
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    const KDComplexUnit* theUnit = mMembers[i];
    if (theUnit->mIsValid && theUnit->mHitPoints > 0 && theUnit->mPlayer == static_cast<RTSPlayer*>(mOwner)) continue;
    if (i == 0) theFirstLeft = true;
    RemoveMemberAt(i);
  }
  if (theFirstLeft) KDPostRefreshGameStatus();
}

void KDSavedGroup::StoreSelection(KDSelectedGroup& ioSelection) {
  ioSelection.SortIfNeeded();
  CopyFrom(ioSelection);
  KDPostRefreshGameStatus();
  ioSelection.SetSourceSavedGroup(this);
}
