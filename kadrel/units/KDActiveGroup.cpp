// Active groups: membership, categories and sorting, common motion values,
// reservations, the per-tick update and the route requests.
#include "kadrel/units/KDActiveGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Class id that TakeUnit and InitFromGroup refuse, so such a unit does not enter a group through
// them.
constexpr int32_t kNeverTakenType = 1365;
constexpr int64_t kCapFactorEntry = 49;
constexpr int32_t kWaterCitizenKind = 10;
constexpr int32_t kAirplaneKind = 3;
constexpr int32_t kGroupMobileBuildingKind = 31;
constexpr int32_t kAttackUnitGoal = 2;
constexpr int32_t kAttackGroundGoal = 3;
// Indexes into mAverage, mHighest, mLowest and mInverse; GetUnitMotion fills its output in the
// same order.
constexpr int32_t kMaxVelocity = 0, kAcceleration = 1, kMaxAngularVelocity = 2, kAngularAcceleration = 3;
/// A claimed spot in the group's order record: unit id and point.
constexpr uint32_t kReservationBytes = 16;

int32_t TypeOf(const KDComplexUnit* inUnit) { return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : 0; }

bool IsConverterClass(const KDUnitClass* inClass) { return inClass->TestAbility(kkdAbilityConverter); }

/// The single-class categories 5 to 12 and 14, and their object types.
struct KDSpecialCategory {
  int32_t mCategory;
  int32_t mObjectType;
};
// Looked up for the two attack goals alone; with any other goal these categories stay empty.
constexpr KDSpecialCategory kSpecialCategories[] = {{5, 779},  {6, 1561}, {7, 1393}, {8, 797},  {9, 1514},
                                                    {10, 1463}, {11, 1570}, {12, 1055}, {14, 749}};

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
int32_t Round(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }
}  // namespace

// Tells whether a unit belongs in a group of the given category. The broad categories go by
// movement domain, a set of bits, so a unit with both the land and the water bit can fit 2 and 3.
// Under an attack goal certain types leave the broad categories for one of their own. A unit
// without a class fits none, not even category 0.
bool KDActiveGroupTakesCategory(const KDComplexUnit* inUnit, int32_t inCategory, int32_t inGoalType) {
  KDUnitClass* theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  if (theClass == nullptr) return false;
  const bool theAttack = inGoalType == kAttackUnitGoal || inGoalType == kAttackGroundGoal;
  const int32_t theType = theClass->mClassID;
  const uint8_t theDomain = theClass->mMovementDomain;
  switch (inCategory) {
    case 0: return true;
    // Type 1561 leaves the air category when attacking and is taken by category 6 instead.
    case 1: return (theDomain & kkdmdAir) != 0 && !(theAttack && theType == 1561);
    case 2: {
      // A building counts as land whatever its domain bits say, but the air bit below takes it out
      // again.
      if ((theDomain & kkdmdLand) == 0 && !theClass->IsBuilding()) return false;
      if ((theDomain & kkdmdAir) != 0) return false;
      if (!theAttack) return true;
      // The five types left out here have their own categories in the table: 779 in 5, 1393 in 7,
      // 797 in 8, 1514 in 9 and 1055 in 12. Converters go to 13, which tests no goal, so without
      // an attack a land converter fits both 2 and 13.
      return !IsConverterClass(theClass) && theType != 779 && theType != 797 && theType != 1055 && theType != 1393 &&
             theType != 1514;
    }
    case 3:
      // Type 1463 moves to category 10 for an attack; units of the water citizen kind belong to 4
      // whatever the goal.
      return (theDomain & kkdmdWater) != 0 && theClass->mKind != kWaterCitizenKind && !(theAttack && theType == 1463);
    case 4: return (theDomain & kkdmdWater) != 0 && theClass->mKind == kWaterCitizenKind;
    case 13: return IsConverterClass(theClass) && theType != 779;
    default: break;
  }
  if (!theAttack) return false;
  for (const KDSpecialCategory& theEntry : kSpecialCategories) {
    if (theEntry.mCategory == inCategory) return theType == theEntry.mObjectType;
  }
  return false;
}

bool KDAGIncreasingVelocityUnitSorter(const KDComplexUnit* inA, const KDComplexUnit* inB) {
  if (inA->mClassUpgrade == inB->mClassUpgrade) {
    if (inA->mHitPoints != inB->mHitPoints) return inA->mHitPoints < inB->mHitPoints;
    return inA->mUnitID < inB->mUnitID;
  }
  const float theA = inA->GetMoveSpeed(), theB = inB->GetMoveSpeed();
  if (theA != theB) return theA < theB;
  return inA->mUnitID < inB->mUnitID;
}

// ResetSpeeds gives the motion arrays and the facing their values for an empty group, so they are
// defined before the first unit is taken.
KDActiveGroup::KDActiveGroup(KDPlayer* inOwner) : KDGroup(inOwner) { ResetSpeeds(); }

KDActiveGroup::~KDActiveGroup() {
  for (KDComplexUnit* theUnit : mMembers) {
    // The link is cleared only if it still points here. A unit taken by another group with
    // inLeaveOldGroup false stays in this member list while its link names the new group, and that
    // link must survive.
    if (theUnit->mActiveGroup == this) theUnit->SetActiveGroup(nullptr);
  }
}

// ------------------------------------------------------------- membership
void KDActiveGroup::TakeUnit(KDComplexUnit* inUnit, bool inLeaveOldGroup) {
  // The tests come before any change, so a refused unit keeps its old group and its link.
  if (inUnit == nullptr || inUnit->mHitPoints < 1 || inUnit->mUnitClass == nullptr || TypeOf(inUnit) == kNeverTakenType) {
    return;
  }
  if (IsMember(inUnit)) return;
  if (inLeaveOldGroup && mOwner != nullptr) {
    if (KDActiveGroup* theOld = mOwner->FindActiveGroupOf(inUnit); theOld != nullptr && theOld != this) {
      // Going through RemoveMember also brings the old group's speeds, reservations and awaited
      // routes up to date.
      theOld->RemoveMember(inUnit);
    }
  }
  inUnit->SetActiveGroup(this);
  InsertMemberPlain(inUnit, GetMemberCount());
  // Recomputes the common motion values and, as a side effect, clears the group's facing; a caller
  // that needs the facing has to set it after the last unit is taken.
  ResetSpeeds();
}

// Takes the unit out of the member list, the reservations and the first pending route that lists
// it. The result tells whether it was a member; the clean-up runs even when it was not.
bool KDActiveGroup::RemoveMember(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  // The unit may go with the group's reference: its link and id are taken
  // first.
  const uint32_t theID = inUnit->mUnitID;
  if (inUnit->mActiveGroup == this) inUnit->SetActiveGroup(nullptr);
  const bool theWasMember = RemoveMemberPlain(inUnit);
  // From here on the saved id is used and not inUnit, which may be gone.
  mReservations.erase(theID);
  ResetSpeeds();
  // A route no member waits for any more is not searched for.
  for (auto& [thePathID, theRequest] : mPendingPaths) {
    std::vector<uint32_t>& theIDs = theRequest->mMemberIDs;
    if (std::find(theIDs.begin(), theIDs.end(), theID) == theIDs.end()) continue;
    std::erase(theIDs, theID);
    if (theIDs.empty()) CancelGroupPath(thePathID);
    // Has to follow the cancel at once: CancelGroupPath may take the entry out of the map that
    // this loop is walking.
    break;
  }
  return theWasMember;
}

// The links are cleared first, while the list still names the units.
void KDActiveGroup::Clear() {
  for (KDComplexUnit* theUnit : mMembers) {
    if (theUnit->mActiveGroup == this) theUnit->SetActiveGroup(nullptr);
  }
  ClearPlain();
  ResetSpeeds();
}

// Drops invalid and dead members first, then either polls the routes or disbands. An empty group
// with a route still pending is kept until a later update finds none pending.
void KDActiveGroup::Update() {
  // Runs from the end because RemoveMember takes entry i out of the list; the entries that move
  // down were already visited. The test before the decrement lets the unsigned index stop at 0
  // without wrapping.
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    KDComplexUnit* theUnit = mMembers[i];
    if (!theUnit->mIsValid || theUnit->mHitPoints <= 0) RemoveMember(theUnit);
  }
  if (HasPendingPaths()) {
    PollGroupPaths();
  } else if (mMembers.empty()) {
    Disband();
  }
}

void KDActiveGroup::Disband() {
  mGoal.reset();
  // The owner keeps a disbanded group once, whatever the number of updates
  // that find it empty.
  if (mDisbanded == 0 && mOwner != nullptr) mOwner->AddDisbandedGroup(this);
  // Set even without an owner. PersistOrder saves the flag, and RepairPointers repeats the
  // disbanding after a load.
  mDisbanded = 1;
}

void KDActiveGroup::DeleteCurrentGoal() { mGoal.reset(); }

// Drops the goal and puts the group on its owner's list of new groups, unless it is already there
// or among the active ones, so repeated calls do not list it twice. Without an owner just the goal
// is dropped.
void KDActiveGroup::Activate() {
  DeleteCurrentGoal();
  if (mOwner == nullptr) return;
  const auto theHolds = [this](const std::vector<KDActiveGroup*>& inList) {
    return std::find(inList.begin(), inList.end(), this) != inList.end();
  };
  if (!theHolds(mOwner->mNewGroups) && !theHolds(mOwner->mActiveGroups)) mOwner->AddNewGroup(this);
}

// Widens a box over the members' tiles: units at (4, 7) and (9, 2) give left 4, top 2, right 9,
// bottom 7. An empty group leaves ioBounds as it was passed in.
void KDActiveGroup::GetMemberTileBounds(KDPositionBounds& ioBounds, int32_t inFilter) const {
  constexpr uint32_t kBoundsCapability = 1;
  for (size_t i = 0; i < mMembers.size(); ++i) {
    const KDComplexUnit* theUnit = mMembers[i];
    const auto theX = static_cast<float>(theUnit->mTileX), theY = static_cast<float>(theUnit->mTileY);
    if (i == 0) {
      ioBounds = {theX, theY, theX, theY};
      continue;
    }
    const bool theHas = theUnit->mUnitClass != nullptr && theUnit->mUnitClass->HasCapability(kBoundsCapability);
    // Filter 1 skips units with the capability and 2 skips units without it; other values skip
    // none. The test applies from the second member on, as the first one starts the box.
    if ((inFilter == 1 && theHas) || (inFilter == 2 && !theHas)) continue;
    ioBounds.mLeft = std::min(ioBounds.mLeft, theX);
    ioBounds.mRight = std::max(ioBounds.mRight, theX);
    ioBounds.mTop = std::min(ioBounds.mTop, theY);
    ioBounds.mBottom = std::max(ioBounds.mBottom, theY);
  }
}

void KDActiveGroup::ClearMembersPendingTargets() {
  for (KDComplexUnit* theUnit : mMembers) theUnit->ClearPendingTargets();
}

// Keeps the members that can carry out a move order and returns how many are left, so a caller can
// see at once that the group is empty.
uint32_t KDActiveGroup::RemoveInvalidMembers(bool inKeepMobileBuildings) {
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    KDComplexUnit* theUnit = mMembers[i];
    const KDUnitClass* theClass = theUnit->mUnitClass;
    const int32_t theKind = theClass != nullptr ? theClass->mKind : 0;
    // A packed unit counts as able to move even when its present speed is 0.
    const bool theMoves = theUnit->GetMoveSpeed() != 0.0f || theUnit->mIsPacked != 0;
    // A unit inside a container is dropped unless it is an airplane, and a mobile building stays
    // only when the caller asks for it.
    const bool theStays = theUnit->mAcceptsOrders != 0 && theUnit->mHitPoints > 0 && theMoves &&
                          (inKeepMobileBuildings || theKind != kGroupMobileBuildingKind) &&
                          (theUnit->mContainer == nullptr || theKind == kAirplaneKind);
    if (!theStays) RemoveMember(theUnit);
  }
  return GetMemberCount();
}

void KDActiveGroup::RemoveNonGroundAttackers() {
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    KDComplexUnit* theUnit = mMembers[i];
    // Written as "not greater than 0" so that zero, negative and NaN damage are treated alike.
    // Deployed units go whatever their damage.
    if (!(theUnit->GetAttackDamage() > 0.0f) || theUnit->mIsDeployed != 0) RemoveMember(theUnit);
  }
}

void KDActiveGroup::RemoveNonExplorers() {
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    KDComplexUnit* theUnit = mMembers[i];
    if (theUnit->mUnitClass == nullptr || theUnit->mUnitClass->IsBuilding()) RemoveMember(theUnit);
  }
}

// ---------------------------------------------------------------- forming
void KDActiveGroup::InitFromGroup(const KDGroup& inSource, int32_t inSorting, int32_t inCategory, int32_t inGoalType,
                                  bool inOwnUnitsOnly) {
  // The group is emptied before inSource is read, so inSource must not be this group itself.
  DeleteCurrentGoal();
  Clear();
  mOrderAction = kkdgoaIdle;
  if (inCategory == 3 || inCategory == 4) {
    KDFormation* theLine = KDCreateFormation(kkdftShortLine);
    SetFormation(theLine);
    // The local reference is given up only after SetFormation, whose own hold has to keep the line
    // alive from then on.
    theLine->Dereference();
  } else {
    SetFormation(inSource.GetFormation());
  }
  for (uint32_t i = 0; i < inSource.GetMemberCount(); ++i) {
    KDComplexUnit* theUnit = inSource.GetMember(i);
    if (!theUnit->mIsValid || theUnit->mHitPoints <= 0 || TypeOf(theUnit) == kNeverTakenType) continue;
    if (inOwnUnitsOnly && theUnit->mPlayer != mOwner) continue;
    if (!KDActiveGroupTakesCategory(theUnit, inCategory, inGoalType)) continue;
    TakeUnit(theUnit, true);
    theUnit->SetFollowedUnit(nullptr);
  }
  ResetSpeeds();
  // 0 sorts for the formation and 1 puts slow units first; any other value leaves the members in
  // the order they were taken.
  if (inSorting == 0) std::sort(mMembers.begin(), mMembers.end(), KDSGFormationSorter);
  if (inSorting == 1) std::sort(mMembers.begin(), mMembers.end(), KDAGIncreasingVelocityUnitSorter);
  mCategory = inCategory;
  // Copied at the end because ResetSpeeds, which TakeUnit also calls, zeroes the facing. A source
  // that is not an active group has none to give, so it stays unset.
  if (const auto* theActive = dynamic_cast<const KDActiveGroup*>(&inSource)) {
    mFacing = theActive->mFacing;
    mHasFacing = theActive->mHasFacing;
  }
}

// Takes ownership of the goal; null is allowed and leaves the group without one. mGroupMovement is
// worked out afresh each time, and only a location goal can turn it on. It decides whether the
// motion getters answer with the group's common values or with the unit's own.
void KDActiveGroup::SetGoal(std::unique_ptr<KDUnitGoal> inGoal, bool inQueueOrders) {
  mGoal = std::move(inGoal);
  mQueueOrders = inQueueOrders ? 1 : 0;
  mGroupMovement = 0;
  if (mGoal != nullptr && mGoal->mGoalType == kkdugtLocation) {
    mGroupMovement = static_cast<const KDUGLocation*>(mGoal.get())->mUseGroupMovement != 0 ? 1 : 0;
  }
}

// ---------------------------------------------------------------- motion
void KDActiveGroup::GetUnitMotion(const KDComplexUnit* inUnit, float outValues[4]) {
  const KDUnitClassUpgrade* theUpgrade = inUnit->mClassUpgrade;
  // A unit without an upgrade reports zeros. In ResetSpeeds that makes the lowest value 0, and the
  // cap then brings the whole group's common value down to 0.
  outValues[kMaxVelocity] = theUpgrade != nullptr ? theUpgrade->mSpeed : 0.0f;
  outValues[kAcceleration] = theUpgrade != nullptr ? theUpgrade->mAcceleration : 0.0f;
  outValues[kMaxAngularVelocity] = theUpgrade != nullptr ? theUpgrade->mMaxAngularVelocity : 0.0f;
  outValues[kAngularAcceleration] = theUpgrade != nullptr ? theUpgrade->mAngularAcceleration : 0.0f;
}

// Works the common motion values out from scratch, so it must run after each change of membership.
// The cap factor is read again from the world table each time. The facing is cleared too, so
// RepairPointers saves it around the call.
void KDActiveGroup::ResetSpeeds() {
  mCapFactor = KDWorldTable::GetValue(kCapFactorEntry);
  for (int32_t k = 0; k < 4; ++k) {
    mAverage[k] = mHighest[k] = mInverse[k] = 0.0f;
    // Starts at the largest float so that the first member's value replaces it; in an empty group
    // it stays that large.
    mLowest[k] = std::numeric_limits<float>::max();
  }
  mFacing = 0.0f;
  mHasFacing = 0;
  // Leaves the zeros in place and avoids dividing by a member count of 0.
  if (mMembers.empty()) return;
  for (const KDComplexUnit* theUnit : mMembers) {
    float theValues[4];
    GetUnitMotion(theUnit, theValues);
    for (int32_t k = 0; k < 4; ++k) {
      mAverage[k] += theValues[k];
      mHighest[k] = std::max(mHighest[k], theValues[k]);
      mLowest[k] = std::min(mLowest[k], theValues[k]);
    }
  }
  for (int32_t k = 0; k < 4; ++k) {
    mAverage[k] /= static_cast<float>(mMembers.size());
    // The cap keeps fast units from pulling the common value too far above the slowest. With
    // speeds 2 and 6 the average is 4; a cap factor of 1.5 allows 2 * 1.5 = 3, so the group gets 3
    // and an inverse of 1/3.
    mAverage[k] = std::min(mAverage[k], mLowest[k] * mCapFactor);
    // A common value of 0 gives an inverse of 0, where the division would give infinity.
    mInverse[k] = mAverage[k] > 0.0f ? 1.0f / mAverage[k] : 0.0f;
  }
}

// In group movement the unit is not looked at, so every asker gets the same speed; otherwise the
// unit's own upgrade answers, or 0 without one. The getters below follow the same pattern.
float KDActiveGroup::GetMaxVelocity(const KDComplexUnit* inUnit) const {
  if (mGroupMovement != 0) return mAverage[kMaxVelocity];
  return inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mSpeed : 0.0f;
}
float KDActiveGroup::GetAcceleration(const KDComplexUnit* inUnit) const {
  if (mGroupMovement != 0) return mAverage[kAcceleration];
  return inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mAcceleration : 0.0f;
}
float KDActiveGroup::GetMaxAngularVelocity(const KDComplexUnit* inUnit) const {
  if (mGroupMovement != 0) return mAverage[kMaxAngularVelocity];
  return inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mMaxAngularVelocity : 0.0f;
}
float KDActiveGroup::GetAngularAcceleration(const KDComplexUnit* inUnit) const {
  if (mGroupMovement != 0) return mAverage[kAngularAcceleration];
  return inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mAngularAcceleration : 0.0f;
}
// In group movement this is the inverse of the capped common value, not an average of the members'
// own inverses.
float KDActiveGroup::GetInverseAcceleration(const KDComplexUnit* inUnit) const {
  if (mGroupMovement != 0) return mInverse[kAcceleration];
  return inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mInverseAcceleration : 0.0f;
}
float KDActiveGroup::GetInverseAngularAcceleration(const KDComplexUnit* inUnit) const {
  if (mGroupMovement != 0) return mInverse[kAngularAcceleration];
  return inUnit->mClassUpgrade != nullptr ? inUnit->mClassUpgrade->mInverseAngularAcceleration : 0.0f;
}

// ----------------------------------------------------------- reservations
void KDActiveGroup::ReservePosition(const KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
  // Claims are keyed by unit id, which lets RemoveMember erase one after the unit itself is gone.
  if (inUnit != nullptr) mReservations.emplace(inUnit->mUnitID, inPoint);
}

// A point is taken when it equals a claimed one or lies within half the claiming unit's scaled
// rate of it. The asking unit's own claim does not block it; a null inAsking tests against every
// claim.
bool KDActiveGroup::IsPositionTaken(const GE3DPoint& inPoint, const KDComplexUnit* inAsking) const {
  for (const auto& [theID, thePoint] : mReservations) {
    if (inAsking != nullptr && theID == inAsking->mUnitID) continue;
    // Tested before the unit is looked up, so the claim of a unit that no longer exists still
    // blocks its exact point.
    if (thePoint.x == inPoint.x && thePoint.y == inPoint.y && thePoint.z == inPoint.z) return true;
    const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    const float theHalf = theUnit->mUnitClass->GetScaledRate(false) * 0.5f;
    const float theDX = thePoint.x - inPoint.x, theDY = thePoint.y - inPoint.y;
    // Squares are compared to spare the root, and height is ignored. With a scaled rate of 2 the
    // radius is 1: a point 0.9 away is taken, one exactly 1 away is free.
    if (theDX * theDX + theDY * theDY < theHalf * theHalf) return true;
  }
  return false;
}

bool KDActiveGroup::IsNearReservation(const GE3DPoint& inPoint) const {
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  const auto* theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  // Without a map or table the cell is one unit wide, and the lower limit of 1 keeps the divisions
  // below from dividing by 0.
  const int32_t theCell = theTable != nullptr ? std::max(theTable->GetCellSize(), 1) : 1;
  for (const auto& [theID, thePoint] : mReservations) {
    if (thePoint.x == inPoint.x && thePoint.y == inPoint.y && thePoint.z == inPoint.z) return true;
    // Only claims in the same cell go on to the distance test: with a cell size of 8, x values of
    // 7 and 8 fall in cells 0 and 1 and do not count as near.
    if (Round(thePoint.x) / theCell != Round(inPoint.x) / theCell || Round(thePoint.y) / theCell != Round(inPoint.y) / theCell) {
      continue;
    }
    const auto* theUnit = static_cast<const KDComplexUnit*>(static_cast<const KDUnit*>(gWorld.FindUnit(theID)));
    if (theUnit == nullptr || theUnit->mClassUpgrade == nullptr) continue;
    // The reach is twice the claiming unit's line of sight, so a sight of 3 covers points less
    // than 6 away.
    const float theReach = 2.0f * theUnit->mClassUpgrade->mLineOfSight;
    const float theDX = thePoint.x - inPoint.x, theDY = thePoint.y - inPoint.y;
    if (theDX * theDX + theDY * theDY < theReach * theReach) return true;
  }
  return false;
}

// ----------------------------------------------------------------- record
ESResult KDActiveGroup::Persist(FSBasicFile& outFile) const {
  // The base record comes first and Restore reads in the same order; the current order is saved
  // apart from this, by PersistOrder.
  ESResult theResult = KDGroup::Persist(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mFinalRepathDone);
  return theResult;
}

ESResult KDActiveGroup::Restore(FSBasicFile& inFile) {
  ESResult theResult = KDGroup::Restore(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mFinalRepathDone);
  return theResult;
}

// Writes the order fields, the counted reservations and then the goal behind a presence byte.
// RestoreOrder reads the same sequence, so a field added here needs its partner there at the same
// place.
ESResult KDActiveGroup::PersistOrder(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  KDRecordWriter w(outFile);
  w(mOrderAction)(mCategory)(mQueueOrders)(mGroupMovement)(mHasFacing)(mDisbanded)(mFacing);
  w(static_cast<uint32_t>(mReservations.size()));
  for (const auto& [theID, thePoint] : mReservations) w(theID)(thePoint.x)(thePoint.y)(thePoint.z);
  w(static_cast<uint8_t>(mGoal != nullptr ? 1 : 0));
  if (mGoal != nullptr) {
    // The type goes ahead of the goal's own data because RestoreOrder has to create the right
    // object before it can read the rest.
    w(mGoal->mGoalType);
    // The goal writes to the file directly and not through the writer, so it is called only while
    // no earlier write has failed, and its result is fed back through Step.
    w.Step(w.Ok() ? mGoal->Persist(inMajor, inMinor, outFile) : keseOK);
  }
  return w.Result();
}

ESResult KDActiveGroup::RestoreOrder(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  // The disbanded flag goes into mRestoredDisbanded and not mDisbanded. With mDisbanded already
  // set, Disband would skip handing the group to its owner.
  r(mOrderAction)(mCategory)(mQueueOrders)(mGroupMovement)(mHasFacing)(mRestoredDisbanded)(mFacing);
  uint32_t theCount = 0;
  // kReservationBytes has to match what the loop reads per entry: 4 bytes of id and three floats,
  // 16 in all.
  r.Count(theCount, kReservationBytes);
  mReservations.clear();
  // The loop also stops at the first failed read, so a bad count does not keep it running.
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    uint32_t theID = 0;
    GE3DPoint thePoint;
    r(theID)(thePoint.x)(thePoint.y)(thePoint.z);
    if (r.Ok()) mReservations.emplace(theID, thePoint);
  }
  uint8_t theHasGoal = 0;
  r(theHasGoal);
  mGoal.reset();
  if (r.Ok() && theHasGoal != 0) {
    uint8_t theType = 0;
    r(theType);
    std::unique_ptr<KDUnitGoal> theGoal = r.Ok() ? KDCreateUnitGoalByType(theType) : nullptr;
    // A type byte that yields no goal object is reported as corrupt data, and the steps after it
    // are skipped.
    if (r.Ok() && theGoal == nullptr) r.Step(keseCorruptData);
    if (r.Ok()) r.Step(theGoal->Restore(inMajor, inMinor, inFile));
    // Installed only after its whole record was read; on any failure the group is left without a
    // goal.
    if (r.Ok()) mGoal = std::move(theGoal);
  }
  // Kept for RepairPointers, which needs the version to repair the goal but is not given it.
  mRestoredMajor = inMajor;
  mRestoredMinor = inMinor;
  return r.Result();
}

// Second stage of loading, run after RestoreOrder: it links the members, recomputes the speeds,
// repairs the goal and completes a saved disbanding.
void KDActiveGroup::RepairPointers() {
  // The members come back as they were saved, without the tests of taking
  // a unit: their hit points are resolved only by their own relink, later.
  for (KDComplexUnit* theMember : TakeRestoredMembers()) {
    if (IsMember(theMember)) continue;
    theMember->SetActiveGroup(this);
    InsertMemberPlain(theMember, GetMemberCount());
  }
  // RestoreOrder has read the facing, and ResetSpeeds would wipe it, so it is carried across the
  // call.
  const float theFacing = mFacing;
  const uint8_t theHasFacing = mHasFacing;
  ResetSpeeds();
  mFacing = theFacing;
  mHasFacing = theHasFacing;
  // A goal whose units are gone is dropped, as a member's would be.
  if (mGoal != nullptr && mGoal->RepairPointers(mRestoredMajor, mRestoredMinor) != keseOK) mGoal.reset();
  if (mRestoredDisbanded != 0) Disband();
  // Cleared so that a second run does not disband the group again.
  mRestoredDisbanded = 0;
}

// ----------------------------------------------------------------- routes
bool KDActiveGroup::RequestPaths(const std::vector<KDComplexUnit*>& inUnits) {
  // Without units or a goal there is nothing to search for, and false tells the caller that no
  // route was requested.
  if (inUnits.empty() || mGoal == nullptr) return false;
  GE3DPoint theTarget;
  mGoal->GetTargetPoint(theTarget);
  // The target point is rounded to the nearest tile, so 12.5 becomes 13.
  const U2DPoint theGoalTile{Round(theTarget.x), Round(theTarget.y)};
  // The list may be the member list itself; clusters keep plain pointers.
  const std::vector<KDComplexUnit*> theUnits = inUnits;
  std::vector<KDGroupCluster> theClusters;
  KDBuildGroupClusters(theUnits, theClusters, 10, true);
  for (size_t c = theClusters.size(); c-- > 0;) {
    // One search serves a whole cluster and starts from the tile of its first member, so a cluster
    // must not be empty.
    const KDComplexUnit* theFirst = theClusters[c].mMembers.front();
    RequestClusterPath(U2DPoint{theFirst->mTileX, theFirst->mTileY}, theGoalTile, theClusters[c]);
  }
  // True means that at least one cluster's route was asked for, not that one was found; Update
  // polls for the results.
  return !theClusters.empty();
}
