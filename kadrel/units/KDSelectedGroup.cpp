// The player's current selection.
#include "kadrel/units/KDSelectedGroup.h"

#include <algorithm>
#include <map>

#include "engine/fs/FSBasicFile.h"
#include "engine/tm/TMTime.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDRegionCounts.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kPlaneKind = 3;
constexpr float kHealthyShare = 0.1f;

// Takes the owner's upgrade record for the class as the base, and the unit's own maximum only when
// there is no owner, class or record. The comparison is strict: with a base of 200, 20 hit points
// are not healthy and 21 are.
bool IsHealthy(const KDComplexUnit* inUnit) {
  const auto* theOwner = static_cast<const KDPlayer*>(inUnit->mPlayer);
  const KDUnitClassUpgrade* theUpgrade =
      theOwner != nullptr && inUnit->mUnitClass != nullptr ? theOwner->GetClassUpgrade(inUnit->mUnitClass->mClassID) : nullptr;
  const float theBase = theUpgrade != nullptr ? static_cast<float>(theUpgrade->mHitPoints)
                                              : static_cast<float>(inUnit->GetMaxHitPoints());
  return static_cast<float>(inUnit->mHitPoints) > kHealthyShare * theBase;
}

int32_t ObjectType(const KDComplexUnit* inUnit) { return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : 0; }
}  // namespace

bool KDSGFormationSorter(const KDComplexUnit* inA, const KDComplexUnit* inB) {
  if (inA->mUnitClass == inB->mUnitClass) {
    const bool theA = IsHealthy(inA), theB = IsHealthy(inB);
    if (theA != theB) return theA;
    // Ids settle the tie between units of the same class and health, so their order does not
    // depend on where std::sort, which is not stable, found them.
    return inA->mUnitID < inB->mUnitID;
  }
  const float theRangeA = inA->GetAttackRange(), theRangeB = inB->GetAttackRange();
  if (theRangeA != theRangeB) return theRangeA < theRangeB;
  if (ObjectType(inA) != ObjectType(inB)) return ObjectType(inA) < ObjectType(inB);
  return inA->mUnitID < inB->mUnitID;
}

void KDSelectedGroup::Touch() { mTimeStamp = TMGetTime(); }

void KDSelectedGroup::InsertMember(KDComplexUnit* inUnit, uint32_t inIndex) {
  if (inUnit == nullptr || !inUnit->mIsValid || IsMember(inUnit)) return;
  // Keeping classes together has an effect only when inIndex equals the member count; an index
  // inside the list is taken as given.
  InsertByObjectType(inUnit, inIndex, true);
  mSourceSavedGroup = nullptr;
}

void KDSelectedGroup::AddUnit(KDComplexUnit* inUnit, bool inKeepClassesTogether) {
  if (inUnit == nullptr || !inUnit->mIsValid || IsMember(inUnit)) return;
  InsertByObjectType(inUnit, GetMemberCount(), inKeepClassesTogether);
  mSourceSavedGroup = nullptr;
}

void KDSelectedGroup::InsertByObjectType(KDComplexUnit* inUnit, uint32_t inIndex, bool inKeepClassesTogether) {
  if (inIndex != GetMemberCount() || !inKeepClassesTogether) {
    InsertMemberPlain(inUnit, inIndex);
    return;
  }
  // Looks for the insertion point among members of the same class. With members of 30 and 50 hit
  // points, a unit with 40 goes before the 50, and so does one with 50. One with 60 finds no
  // match, so theBefore is the end and the unit is appended.
  const auto theBefore = std::find_if(mMembers.begin(), mMembers.end(), [inUnit](const KDComplexUnit* inMember) {
    return inMember->mUnitClass == inUnit->mUnitClass && inMember->mHitPoints >= inUnit->mHitPoints;
  });
  InsertMemberPlain(inUnit, static_cast<uint32_t>(theBefore - mMembers.begin()));
}

void KDSelectedGroup::AddAbilitiesOfUnit(KDComplexUnit* inUnit) {
  KDGroup::AddAbilitiesOfUnit(inUnit);
  Touch();
}

bool KDSelectedGroup::RemoveMember(KDComplexUnit* inUnit) {
  // A unit that was no member leaves the source group and the time stamp as they are.
  if (!KDGroup::RemoveMember(inUnit)) return false;
  mSourceSavedGroup = nullptr;
  Touch();
  return true;
}

void KDSelectedGroup::Clear() {
  KDGroup::Clear();
  mNeedsResort = 0;
  Touch();
}

void KDSelectedGroup::Update() {
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    const KDComplexUnit* theUnit = mMembers[i];
    const KDUnitClass* theClass = theUnit->mUnitClass;
    const bool theNatureResource = theClass != nullptr && theClass->mResourceAmount > 0 && theUnit->mPlayer != nullptr &&
                                   theUnit->mPlayer->mNumber == 0;
    const bool theHeld = theUnit->mContainer != nullptr;
    // Without a map (no game running) no unit has a tile to leave.
    const bool theOnMap = gWorld.mMap == nullptr || theUnit->IsPlacedOnMap();
    // A unit inside a container stays only when its class is of kind 3, and then neither its hit
    // points nor its tile are asked. A unit outside needs its place on the map and either hit
    // points or the exception for player 0's resources.
    const bool theStays = ((theUnit->mHitPoints > 0 || theNatureResource) && theOnMap && !theHeld) ||
                          (theHeld && theClass != nullptr && theClass->mKind == kPlaneKind);
    if (!theStays) RemoveMemberAt(i);
  }
  if (HasPendingPaths()) PollGroupPaths();
}

ESResult KDSelectedGroup::Persist(FSBasicFile& outFile) const {
  ESResult theResult = KDGroup::Persist(outFile);
  // The number stands in for the pointer, which would mean nothing in a loaded game;
  // RepairPointers turns it back into a group.
  const int32_t theNumber = mSourceSavedGroup != nullptr ? mSourceSavedGroup->GetNumber() : -1;
  if (theResult == keseOK) theResult = outFile.Write(theNumber);
  return theResult;
}

ESResult KDSelectedGroup::Restore(FSBasicFile& inFile) {
  ESResult theResult = KDGroup::Restore(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredSourceNumber);
  return theResult;
}

void KDSelectedGroup::RepairPointers() {
  // The members come back in the order they were saved in. Added one by
  // one, each would be sorted in among those already back, which turns
  // round units of one class with the same hit points (and these are not
  // resolved yet), so that a loaded game's orders would form their groups
  // in another order than the saved game's.
  for (KDComplexUnit* theUnit : TakeRestoredMembers()) {
    if (theUnit->mIsValid && !IsMember(theUnit)) InsertMemberPlain(theUnit, GetMemberCount());
  }
  mSourceSavedGroup = mOwner != nullptr ? mOwner->GetSavedGroup(mRestoredSourceNumber) : nullptr;
  mRestoredSourceNumber = -1;
}

void KDSelectedGroup::CopyFrom(const KDSelectedGroup& inOther) {
  // Copying a selection onto itself changes nothing, not even the time stamp.
  if (&inOther == this) return;
  KDGroup::CopyFrom(inOther);
  mNeedsResort = inOther.mNeedsResort;
  mSourceSavedGroup = inOther.mSourceSavedGroup;
  Touch();
}

void KDSelectedGroup::SelectSavedGroup(KDSavedGroup& inSaved, bool inRememberSource) {
  KDGroup::CopyFrom(inSaved);
  mSourceSavedGroup = inRememberSource ? &inSaved : nullptr;
  // The group may hold units that have died or entered a container since it was stored. They are
  // dropped from this selection only.
  Update();
  Touch();
}

void KDSelectedGroup::SortIfNeeded() {
  if (mNeedsResort == 0) return;
  std::sort(mMembers.begin(), mMembers.end(), KDSGFormationSorter);
  mNeedsResort = 0;
}

void KDSelectedGroup::CycleToObjectType(int32_t inObjectType) {
  if (mMembers.empty()) return;
  const bool theKnown = KDGetUnitClass(inObjectType) != nullptr;
  const int32_t theMoved = ObjectType(mMembers[0]);
  // An id without a class asks for the next type: members of types 5, 5, 7 become 5, 7, 5 and then
  // 7, 5, 5, where the loop stops. A known type that no member has ends after a full turn, which
  // leaves the order as it was.
  for (size_t theTurn = 0; theTurn < mMembers.size(); ++theTurn) {
    const int32_t theFirst = ObjectType(mMembers[0]);
    if (theKnown ? theFirst == inObjectType : theFirst != theMoved) break;
    std::rotate(mMembers.begin(), mMembers.begin() + 1, mMembers.end());
  }
  // Rotating breaks the formation order, so the flag makes the next SortIfNeeded restore it.
  mNeedsResort = 1;
  KDPostRefreshGameStatus();
}

uint16_t KDSelectedGroup::GetMainRegion() const {
  std::map<uint16_t, uint32_t> theCounts;
  for (const KDComplexUnit* theUnit : mMembers) ++theCounts[gContinentManager.GetUnitRegionId(theUnit)];
  return KDMostCountedRegion(theCounts);
}
