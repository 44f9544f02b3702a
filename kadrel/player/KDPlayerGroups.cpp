// The player's groups at each tick.
#include "kadrel/player/KDPlayer.h"

#include <algorithm>

#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"

// Updates the selection, the saved groups and the active groups in that order, and keeps the
// active list with the help of two waiting lists. AddNewGroup and AddDisbandedGroup only note a
// group; DropEmptyActiveGroups later applies both notes to the active list. The new, active and
// disbanded lists own one reference per entry, so an entry that leaves a list must give its
// reference back or carry it into the next list.
void KDPlayer::UpdateGroups() {
  if (mSelection != nullptr) mSelection->Update();
  if (mSelectionCopy != nullptr) mSelectionCopy->Update();
  for (KDSavedGroupRef& theGroup : mSavedGroups) {
    if (theGroup != nullptr) theGroup->Update();
  }
  // A group may disband itself while it updates; the list is walked by index.
  for (size_t i = 0; i < mActiveGroups.size(); ++i) mActiveGroups[i]->Update();
}

namespace {
void ReleaseGroupList(std::vector<KDActiveGroup*>& ioGroups) {
  std::vector<KDActiveGroup*> theGroups;
  // The swap empties the caller's list before the first Dereference, so nothing set off by a
  // group's end can meet a half-released list.
  theGroups.swap(ioGroups);
  for (KDActiveGroup* theGroup : theGroups) theGroup->Dereference();
}
}  // namespace

void KDPlayer::AddNewGroup(KDActiveGroup* inGroup) {
  if (inGroup == nullptr) return;
  inGroup->Reference();
  mNewGroups.push_back(inGroup);
}

void KDPlayer::AddDisbandedGroup(KDActiveGroup* inGroup) {
  // A group is noted once however often it is reported, so it holds one reference here and is
  // released once.
  if (inGroup == nullptr || std::find(mDisbandedGroups.begin(), mDisbandedGroups.end(), inGroup) != mDisbandedGroups.end()) {
    return;
  }
  inGroup->Reference();
  mDisbandedGroups.push_back(inGroup);
}

KDActiveGroup* KDPlayer::FindActiveGroupOf(const KDComplexUnit* inUnit) const {
  // New groups come before active ones and each list is read from the back, so the group added
  // last wins when a unit is in several.
  for (const std::vector<KDActiveGroup*>* theList : {&mNewGroups, &mActiveGroups}) {
    for (auto theIt = theList->rbegin(); theIt != theList->rend(); ++theIt) {
      if ((*theIt)->IsMember(inUnit)) return *theIt;
    }
  }
  return nullptr;
}

void KDPlayer::DropEmptyActiveGroups() {
  // Disbanded groups leave both lists; new groups join the active ones.
  for (KDActiveGroup* theGroup : mDisbandedGroups) {
    // A group can be formed and disbanded before this runs, so it may still be in mNewGroups. The
    // reference of the disbanded list keeps theGroup valid through the Dereference below.
    for (std::vector<KDActiveGroup*>* theList : {&mActiveGroups, &mNewGroups}) {
      const auto theFound = std::find(theList->begin(), theList->end(), theGroup);
      if (theFound == theList->end()) continue;
      theList->erase(theFound);
      theGroup->Dereference();
    }
  }
  ReleaseGroupList(mDisbandedGroups);
  // The reference taken in AddNewGroup moves along with the pointer, so there is no Reference here
  // and no Dereference at the clear.
  for (KDActiveGroup* theGroup : mNewGroups) mActiveGroups.push_back(theGroup);
  mNewGroups.clear();
}

void KDPlayer::ReleaseActiveGroups() {
  for (std::vector<KDActiveGroup*>* theList : {&mNewGroups, &mActiveGroups}) {
    for (KDActiveGroup* theGroup : *theList) theGroup->Clear();
  }
  ReleaseGroupList(mNewGroups);
  ReleaseGroupList(mActiveGroups);
  ReleaseGroupList(mDisbandedGroups);
}
