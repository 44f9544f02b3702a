// Group membership, the per-type counts and ability mask, the saved record
// and the group queries.
#include "kadrel/units/KDGroup.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDRegionCounts.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Maintains a referenced list of units and two summaries derived from it: the union of class
// abilities and a count per object type. Insertions and removals update list, references and
// summaries together, so code that changes mMembers directly must do the same. Loading takes two
// steps: Restore only stores unit ids, and RepairPointers turns them into members once the world
// can find the units. The queries read the list or the summaries and hand out unit pointers
// without adding references.
constexpr uint32_t kGroupAbilityMask = (1u << kkdGroupAbilityBits) - 1u;
/// A saved count beyond this many members is a damaged record.
constexpr uint32_t kMaxSavedMembers = 1u << 16;

// Keeps bits 0 to 20 of the class's first ability word, as the mask is (1 << 21) - 1 = 0x1FFFFF. A
// missing unit or class gives 0, which adds nothing to a union.
uint32_t ClassAbilityMask(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mAbilities.GetWord(0) & kGroupAbilityMask
                                                             : 0u;
}

// Units without a class share type 0. The result is the key into mTypeCounts both when a member is
// added and when it is removed, so it must be the same at both times for the count to balance.
int32_t ObjectTypeOf(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : 0;
}

/// Calls inVisit (member, technology id) for each technology the member's
/// class offers; stops when it answers true.
template <typename Visit>
bool VisitOfferedTechs(const KDComplexUnit* inUnit, Visit inVisit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  for (const int32_t theTech : inUnit->mUnitClass->mTechIDs) {
    if (inVisit(theTech)) return true;
  }
  return false;
}

// The kind comes from the tech tree of the unit's own player, not of the group's owner. A missing
// player, tree or record gives -1.
int32_t TechKindFor(const KDComplexUnit* inUnit, int32_t inTechID) {
  const auto* theOwner = inUnit != nullptr ? static_cast<const KDPlayer*>(inUnit->mPlayer) : nullptr;
  if (theOwner == nullptr || theOwner->mTechTree == nullptr) return -1;
  const KDTechTreeNode* theNode = theOwner->mTechTree->GetDatabaseRecord(inTechID);
  return theNode != nullptr ? theNode->GetKind() : -1;
}
}  // namespace

KDComplexUnit* KDGroupGetFirstUnit(const KDGroup* inGroup) {
  return inGroup != nullptr && inGroup->GetMemberCount() > 0 ? inGroup->GetMember(0) : nullptr;
}

// KDCreateFormation hands over a reference, which the group keeps; that is why there is no call to
// Reference here, while the destructor still releases one.
KDGroup::KDGroup(KDPlayer* inOwner) : mOwner(inOwner), mFormation(KDCreateFormation(kkdftShortLine)) {}

KDGroup::~KDGroup() {
  // Searches are cancelled before the requests are deleted and while the members are still
  // referenced.
  for (auto& [theID, theRequest] : mPendingPaths) theRequest->Cancel();
  mPendingPaths.clear();
  if (mFormation != nullptr) mFormation->Dereference();
  mFormation = nullptr;
  for (KDComplexUnit* theUnit : mMembers) theUnit->Dereference();
  mMembers.clear();
}

// ------------------------------------------------------------- membership
void KDGroup::InsertMemberPlain(KDComplexUnit* inUnit, uint32_t inIndex) {
  if (inUnit == nullptr) return;
  // Each entry in the list holds its own reference. Membership is not checked here, so a unit
  // inserted twice has two entries, two references and a type count of 2.
  inUnit->Reference();
  if (inIndex < mMembers.size()) {
    mMembers.insert(mMembers.begin() + inIndex, inUnit);
  } else {
    mMembers.push_back(inUnit);
  }
  AddAbilitiesOfUnit(inUnit);
}

void KDGroup::InsertMember(KDComplexUnit* inUnit, uint32_t inIndex) { InsertMemberPlain(inUnit, inIndex); }

void KDGroup::AddAbilitiesOfUnit(KDComplexUnit* inUnit) {
  mAbilityMask |= ClassAbilityMask(inUnit);
  // A type not yet in the map starts at 0 and becomes 1.
  ++mTypeCounts[ObjectTypeOf(inUnit)];
}

// Rebuilds the mask from the whole list, because a bit cannot be withdrawn from a union while
// another class may still supply it. The type counts are not touched.
void KDGroup::RecomputeAbilities() {
  mAbilityMask = 0;
  for (const KDComplexUnit* theUnit : mMembers) mAbilityMask |= ClassAbilityMask(theUnit);
}

void KDGroup::RemoveMemberAt(uint32_t inIndex) {
  if (inIndex >= mMembers.size()) return;
  KDComplexUnit* theUnit = mMembers[inIndex];
  // The type is read before Dereference, since the group's reference may be the last one and the
  // unit may not be usable afterwards.
  const int32_t theType = ObjectTypeOf(theUnit);
  mMembers.erase(mMembers.begin() + inIndex);
  theUnit->Dereference();
  const auto theCount = mTypeCounts.find(theType);
  // The mask can change only when the last member of a type goes. With two members of one type,
  // the first removal lowers the count to 1 and leaves the mask alone; the second reaches 0,
  // erases the entry and recomputes. The unit must already be out of mMembers by then, or its bits
  // would return.
  if (theCount != mTypeCounts.end() && --theCount->second <= 0) {
    mTypeCounts.erase(theCount);
    RecomputeAbilities();
  }
}

bool KDGroup::RemoveMemberPlain(KDComplexUnit* inUnit) {
  // Finds the first entry only; a unit listed twice stays a member after one call.
  const auto theFound = std::find(mMembers.begin(), mMembers.end(), inUnit);
  if (theFound == mMembers.end()) return false;
  RemoveMemberAt(static_cast<uint32_t>(theFound - mMembers.begin()));
  return true;
}

bool KDGroup::RemoveMember(KDComplexUnit* inUnit) { return RemoveMemberPlain(inUnit); }

void KDGroup::ClearPlain() {
  std::vector<KDComplexUnit*> theMembers;
  // The list is emptied before the references are released, so anything that runs during a release
  // sees no members. The formation, the pending paths and the restored ids are left as they are.
  theMembers.swap(mMembers);
  for (KDComplexUnit* theUnit : theMembers) theUnit->Dereference();
  mAbilityMask = 0;
  mTypeCounts.clear();
}

void KDGroup::Clear() { ClearPlain(); }

bool KDGroup::IsMember(const KDComplexUnit* inUnit) const {
  return std::find(mMembers.begin(), mMembers.end(), inUnit) != mMembers.end();
}

void KDGroup::SetFormation(KDFormation* inFormation) {
  if (inFormation == mFormation) return;
  // The new formation is referenced before the old one is released. Null is accepted and leaves
  // the group without a formation.
  if (inFormation != nullptr) inFormation->Reference();
  if (mFormation != nullptr) mFormation->Dereference();
  mFormation = inFormation;
}

void KDGroup::CopyFrom(const KDGroup& inOther) {
  // Without this test, Clear would empty the very list that is to be copied.
  if (&inOther == this) return;
  Clear();
  // The formation object is shared, not duplicated: both groups then hold a reference to the same
  // one.
  SetFormation(inOther.mFormation);
  mMembers.reserve(inOther.mMembers.size());
  for (KDComplexUnit* theUnit : inOther.mMembers) {
    if (!theUnit->mIsValid) continue;
    theUnit->Reference();
    mMembers.push_back(theUnit);
    // The summaries are built up from the units taken rather than copied, because invalid units
    // are skipped and must not leave bits or counts behind. InsertMember is not called, so a
    // subclass's override of it does not run.
    AddAbilitiesOfUnit(theUnit);
  }
}

// ----------------------------------------------------------------- record
ESResult KDGroup::Persist(FSBasicFile& outFile) const {
  // The record is the formation type, the member count and then one unit id per member, in list
  // order. Abilities and type counts are not written, as adding the members again rebuilds them.
  ESResult theResult = outFile.Write(static_cast<int32_t>(mFormation != nullptr ? mFormation->GetType() : kkdftNone));
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mMembers.size()));
  for (size_t i = 0; theResult == keseOK && i < mMembers.size(); ++i) theResult = outFile.Write(mMembers[i]->mUnitID);
  return theResult;
}

// Reads the formation and the ids but leaves mMembers alone. A record with no formation, or with a
// type for which none can be created, keeps the current formation. If an id cannot be read, the
// ids before it remain in mRestoredIDs.
ESResult KDGroup::Restore(FSBasicFile& inFile) {
  int32_t theType = kkdftNone;
  ESResult theResult = inFile.Read(theType);
  if (theResult != keseOK) return theResult;
  if (theType != kkdftNone) {
    if (KDFormation* theFormation = KDCreateFormation(theType)) {
      SetFormation(theFormation);
      // Creation gave one reference and SetFormation took a second; releasing the first leaves the
      // group with exactly one.
      theFormation->Dereference();
    }
  }
  uint32_t theCount = 0;
  theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // The limit is tested before the reserve below, so a damaged count cannot request a huge
  // allocation: 65536 members pass, 65537 do not.
  if (theCount > kMaxSavedMembers) return keseReadFailed;
  mRestoredIDs.clear();
  mRestoredIDs.reserve(theCount);
  for (uint32_t i = 0; i < theCount; ++i) {
    uint32_t theID = 0;
    theResult = inFile.Read(theID);
    if (theResult != keseOK) return theResult;
    mRestoredIDs.push_back(theID);
  }
  return keseOK;
}

std::vector<KDComplexUnit*> KDGroup::TakeRestoredMembers() {
  std::vector<uint32_t> theIDs;
  // Taking the ids out makes this a single-use step: a second call finds no ids but still empties
  // the group. It must run after the units are loaded, because ids that are not found are dropped
  // for good.
  theIDs.swap(mRestoredIDs);
  ClearPlain();
  std::vector<KDComplexUnit*> theUnits;
  for (const uint32_t theID : theIDs) {
    // The cast gives null both for an id that is not found and for an object that is not a KDUnit,
    // so one test below covers both.
    auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit != nullptr && theUnit->mComplexUnit != nullptr) theUnits.push_back(theUnit->mComplexUnit);
  }
  return theUnits;
}

void KDGroup::RepairPointers() {
  // AddMember goes through the virtual InsertMember, so a subclass does its own work for each
  // unit, and references and summaries are rebuilt on the way.
  for (KDComplexUnit* theUnit : TakeRestoredMembers()) AddMember(theUnit);
}

// ---------------------------------------------------------------- queries
int32_t KDGroup::GetTypeCount(int32_t inObjectType) const {
  const auto theFound = mTypeCounts.find(inObjectType);
  return theFound != mTypeCounts.end() ? theFound->second : 0;
}

KDComplexUnit* KDGroup::FindMemberWithAbility(uint32_t inBit) const {
  // Besides saving the search, this rejects bits from 21 upwards, which keeps the shift below in
  // range.
  if (!HasAbility(inBit)) return nullptr;
  for (KDComplexUnit* theUnit : mMembers) {
    // The shift binds tighter than the and: for a mask of 0x88 and bit 3, 0x88 >> 3 is 0x11, whose
    // lowest bit is 1.
    if ((ClassAbilityMask(theUnit) >> inBit & 1u) != 0) return theUnit;
  }
  return nullptr;
}

uint32_t KDGroup::CountMembersOfKind(int32_t inKind) const {
  return static_cast<uint32_t>(std::count_if(mMembers.begin(), mMembers.end(), [inKind](const KDComplexUnit* inUnit) {
    return inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mKind == inKind;
  }));
}

uint32_t KDGroup::CountMembersInUnitSet(int64_t inSetID) const {
  return static_cast<uint32_t>(std::count_if(mMembers.begin(), mMembers.end(), [inSetID](const KDComplexUnit* inUnit) {
    // A member without a class is looked up as type 0.
    return gUnitSetManager.UnitSetContainsClass(ObjectTypeOf(inUnit), inSetID);
  }));
}

void KDGroup::GetMemberBounds(KDPositionBounds& ioBounds) const {
  bool theFirst = true;
  for (const KDComplexUnit* theUnit : mMembers) {
    if (!theUnit->IsPlacedOnMap() || theUnit->mTileX == kRTSOffMap) continue;
    const GE3DPoint thePosition = theUnit->GetPosition();
    if (theFirst) {
      // The first placed member replaces whatever the caller passed in, so old bounds never widen
      // the result. Members at (10, 40) and (25, 5) give left 10, top 5, right 25 and bottom 40;
      // top is the smallest y.
      ioBounds = {thePosition.x, thePosition.y, thePosition.x, thePosition.y};
      theFirst = false;
      continue;
    }
    ioBounds.mLeft = std::min(ioBounds.mLeft, thePosition.x);
    ioBounds.mRight = std::max(ioBounds.mRight, thePosition.x);
    ioBounds.mTop = std::min(ioBounds.mTop, thePosition.y);
    ioBounds.mBottom = std::max(ioBounds.mBottom, thePosition.y);
  }
}

uint16_t KDGroup::GetDominantContinent() const {
  std::map<uint16_t, uint32_t> theCounts;
  for (const KDComplexUnit* theUnit : mMembers) {
    // Only the direct container is used; a container that is itself carried is not followed
    // further.
    const KDUnit* theStanding = theUnit->mContainer != nullptr ? theUnit->mContainer : theUnit;
    const uint16_t theID = gContinentManager.GetUnitRegionId(theStanding);
    // Region 0 means no region and gets no vote, so members without one cannot outvote the rest.
    if (theID != 0) ++theCounts[theID];
  }
  return KDMostCountedRegion(theCounts);
}

KDPathPassability KDGroup::GetCommonPassability() const {
  KDPathPassability theResult;
  // Every kind starts as allowed and each member can only take kinds away. A group that is empty
  // or has only members without a class therefore ends with all kinds allowed.
  theResult.mKinds.fill(1);
  for (KDComplexUnit* theUnit : mMembers) {
    if (theUnit->mUnitClass == nullptr) continue;
    // The table is zeroed afresh for each member, so a kind the class does not set counts as
    // closed and nothing carries over from the member before.
    KDPathKindTable theKinds{};
    theUnit->mUnitClass->GetPassableTerrains(theUnit, theKinds.data());
    for (size_t k = 0; k < theKinds.size(); ++k) theResult.mKinds[k] &= theKinds[k];
  }
  theResult.mValue = 0;
  return theResult;
}

KDComplexUnit* KDGroup::FindMemberWithTech(int32_t inTechID) const {
  return FindMemberOffering([inTechID](const KDComplexUnit*, int32_t inTech) { return inTech == inTechID; });
}

KDComplexUnit* KDGroup::FindMemberWithTechOfKind(int32_t inKind) const {
  return FindMemberOffering([inKind](const KDComplexUnit* inUnit, int32_t inTech) { return TechKindFor(inUnit, inTech) == inKind; });
}

void KDGroup::CollectMembersWithTech(int32_t inTechID, std::vector<KDComplexUnit*>& outMembers) const {
  CollectMembersOffering([inTechID](const KDComplexUnit*, int32_t inTech) { return inTech == inTechID; }, outMembers);
}

void KDGroup::CollectMembersWithTechOfKind(int32_t inKind, std::vector<KDComplexUnit*>& outMembers) const {
  CollectMembersOffering(
      [inKind](const KDComplexUnit* inUnit, int32_t inTech) { return TechKindFor(inUnit, inTech) == inKind; }, outMembers);
}

KDComplexUnit* KDGroup::FindMemberOffering(const std::function<bool(const KDComplexUnit*, int32_t)>& inMatches) const {
  std::vector<const KDUnitClass*> theSeen;
  for (KDComplexUnit* theUnit : mMembers) {
    // Classes are compared by pointer, and only the first member of each is asked, so 30 members
    // of two classes need at most two visits. Members without a class share one null entry and
    // offer nothing.
    if (std::find(theSeen.begin(), theSeen.end(), theUnit->mUnitClass) != theSeen.end()) continue;
    theSeen.push_back(theUnit->mUnitClass);
    if (VisitOfferedTechs(theUnit, [&](int32_t inTech) { return inMatches(theUnit, inTech); })) return theUnit;
  }
  return nullptr;
}

void KDGroup::CollectMembersOffering(const std::function<bool(const KDComplexUnit*, int32_t)>& inMatches,
                                     std::vector<KDComplexUnit*>& outMembers) const {
  outMembers.clear();
  for (KDComplexUnit* theUnit : mMembers) {
    VisitOfferedTechs(theUnit, [&](int32_t inTech) {
      if (inMatches(theUnit, inTech)) outMembers.push_back(theUnit);
      // Answering false keeps the visit going through all technologies, so a member with two
      // matching ones is listed twice in a row.
      return false;
    });
  }
}
