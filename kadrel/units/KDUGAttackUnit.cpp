// The attack-unit order's life: the counts it holds on its target and its
// player, re-targeting, replacement, records, dump lines and checksums.
#include "kadrel/units/KDUGAttackUnit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMTypes.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Keeps an attack order tied to its attacker and target through creation, re-targeting, saving and
// destruction. The goal holds one reference on its target and raises up to three counts: two on
// the target and one on the attacker's player. mCounted remembers which were raised, so
// RemoveCounts takes back the same ones. Whoever changes mTarget or mAttacker must therefore
// remove the counts first and add them afterwards, except where a unit is replaced and the counts
// travel with it. Loading takes two steps: Restore reads unit ids, and RepairPointers turns them
// into pointers once the units can be found.
constexpr int32_t kActCheckRange = 2013;
constexpr int32_t kActInitialAttackState = 2016;
constexpr int32_t kKindUncounted = 17;  ///< attacks on units of this kind leave the player's count alone
// Set on the attacker, not on the goal, so it would outlive the order; the constructor and
// destructor both clear it to keep it from leaking into the next one.
constexpr uint32_t kStateFiresFromHere = 9;
constexpr int32_t kTargetEffectEvent = 3;
// Marks an id that names no unit. RepairPointers skips the lookup for it, and the dump prints it
// for a missing unit.
constexpr uint32_t kNoID = 0xFFFFFFFFu;
/// From this version the record carries the point reported to the group.
constexpr uint32_t kStepSavedDestination = 28;

bool IsUncountedKind(const KDUnit* inTarget) {
  return inTarget != nullptr && inTarget->mUnitClass != nullptr && inTarget->mUnitClass->mKind == kKindUncounted;
}

/// The first segment of a chain: a following segment and no preceding one.
bool IsFirstChainSegment(const KDUnit* inTarget) {
  // A middle or last segment fails because it has a predecessor, and a lone segment fails because
  // nothing follows it. Such targets are attacked as given.
  const KDComplexUnit* theTarget = inTarget != nullptr ? inTarget->mComplexUnit : nullptr;
  return theTarget != nullptr && theTarget->mTargetState.mNextChainPart != nullptr &&
         theTarget->mTargetState.mPreviousChainPart == nullptr;
}

/// Nature's herds all belong to one player, so a pack hunting a herd of
/// grazers attacks its own player's units: an animal of one herd may attack
/// an animal of another, never one of its own herd.
bool IsHuntAcrossHerds(const KDComplexUnit& inUnit, const KDUnit& inTarget) {
  const KDComplexUnit* const theTarget = inTarget.mComplexUnit;
  // Both units need a herd: if either has none, the answer is false and the ordinary hostility
  // rule decides.
  return inUnit.mHerd != nullptr && theTarget != nullptr && theTarget->mHerd != nullptr && theTarget->mHerd != inUnit.mHerd;
}

}  // namespace

// The target is settled first, then referenced, counted and remembered. The destination starts as
// the target's tile, so it must be set after RememberTarget; with a null target it takes the
// off-map value. The attacker is kept as a plain pointer without a reference.
KDUGAttackUnit::KDUGAttackUnit(KDComplexUnit* inAttacker, KDUnit* inTarget, uint8_t inPlayerInitiated)
    : KDUnitGoal(kkdugtAttackUnit, inPlayerInitiated), mAttacker(inAttacker) {
  KDUnit* theTarget = inTarget;
  if (theTarget != nullptr && mAttacker != nullptr && mAttacker->mUnitClass != nullptr &&
      mAttacker->mUnitClass->mTargetValues.mAnyTarget == 0 && IsFirstChainSegment(theTarget)) {
    // A wall is attacked where it stands nearest, not at its first piece.
    KDComplexUnit* theNearest = KDFindNearestChainPart(*theTarget->mComplexUnit, *mAttacker);
    // If no nearer piece is found, the first segment stays the target.
    if (theNearest != nullptr) theTarget = theNearest;
  }
  // The counts go to the target actually taken: a count left on the first
  // segment would be held by no goal.
  if (theTarget != nullptr) theTarget->Reference();
  mTarget = theTarget;
  AddCounts(mTarget);
  RememberTarget();
  mDestination = GE3DPoint{static_cast<float>(mLastTileX), static_cast<float>(mLastTileY), 0.0f};
  if (mAttacker != nullptr) mAttacker->SetStateBit(kStateFiresFromHere, false);
}

// The counts and the shown effect must be undone before Dereference, since both still touch the
// target. The attacker is used as well, so mAttacker has to be null or a live unit at this point.
KDUGAttackUnit::~KDUGAttackUnit() {
  if (mAttacker != nullptr) mAttacker->SetStateBit(kStateFiresFromHere, false);
  RemoveCounts(mTarget);
  if (mTarget != nullptr) {
    if (mTargetEffectShown != 0 && mTarget->mUnitClass != nullptr) {
      mTarget->mUnitClass->StopUnitEffects(kTargetEffectEvent, mTarget);
    }
    mTarget->Dereference();
  }
}

// Decides which counts a goal on this target would raise, without raising them. For an ordinary
// class and target, a human player's attacker yields the attacker and player bits, and a computer
// player's yields all three. With no attacker or no owner the attack is treated as a computer's,
// but there is no player to count it for.
uint8_t KDUGAttackUnit::CountsFor(const KDUnit* inTarget) const {
  uint8_t theCounts = 0;
  if (inTarget == nullptr) return theCounts;
  const KDUnitClass* theClass = mAttacker != nullptr ? mAttacker->mUnitClass : nullptr;
  if (inTarget->mComplexUnit != nullptr && (theClass == nullptr || theClass->mTargetValues.mNoAttackerCount == 0)) {
    theCounts |= kCountedAttacker;
    const KDPlayer* theOwner = mAttacker != nullptr ? mAttacker->GetOwner() : nullptr;
    if (theOwner == nullptr || !theOwner->IsHuman()) theCounts |= kCountedComputer;
  }
  if (mAttacker != nullptr && mAttacker->GetOwner() != nullptr && !IsUncountedKind(inTarget)) {
    theCounts |= kCountedPlayer;
  }
  return theCounts;
}

// Overwrites mCounted, so counts already held must be removed first or the record of them is lost.
void KDUGAttackUnit::AddCounts(KDUnit* inTarget) {
  mCounted = CountsFor(inTarget);
  if (KDComplexUnit* theTarget = KDComplexOf(inTarget); theTarget != nullptr) {
    if ((mCounted & kCountedAttacker) != 0) ++theTarget->mAttackerCount;
    if ((mCounted & kCountedComputer) != 0) ++theTarget->mComputerAttackerCount;
  }
  // The player bit is set only when the attacker and its owner exist, so neither needs a test
  // here.
  if ((mCounted & kCountedPlayer) != 0) ++mAttacker->GetOwner()->mAttackGoalCount;
}

// Works from mCounted rather than asking CountsFor again, because the answer may have changed
// since the counts were raised. Counts stop at 0, and clearing mCounted at the end makes a second
// call do nothing.
void KDUGAttackUnit::RemoveCounts(KDUnit* inTarget) {
  if (KDComplexUnit* theTarget = KDComplexOf(inTarget); theTarget != nullptr) {
    if ((mCounted & kCountedAttacker) != 0) theTarget->mAttackerCount = std::max(theTarget->mAttackerCount - 1, 0);
    if ((mCounted & kCountedComputer) != 0) {
      theTarget->mComputerAttackerCount = std::max(theTarget->mComputerAttackerCount - 1, 0);
    }
  }
  if ((mCounted & kCountedPlayer) != 0 && mAttacker != nullptr && mAttacker->GetOwner() != nullptr) {
    KDPlayer* theOwner = mAttacker->GetOwner();
    theOwner->mAttackGoalCount = std::max(theOwner->mAttackGoalCount - 1, 0);
  }
  mCounted = 0;
}

// Without a target the tile becomes off-map. The target's own goal point is refreshed only while
// it has a current goal; otherwise the last known point stays.
void KDUGAttackUnit::RememberTarget() {
  if (mTarget == nullptr) {
    mLastTileX = kRTSOffMap;
    mLastTileY = kRTSOffMap;
    return;
  }
  mLastTileX = mTarget->mTileX;
  mLastTileY = mTarget->mTileY;
  const KDComplexUnit* theTarget = mTarget->mComplexUnit;
  if (theTarget != nullptr && theTarget->mCurrentGoal != nullptr) theTarget->mCurrentGoal->GetTargetPoint(mTargetGoalPoint);
}

void KDUGAttackUnit::SetTarget(KDUnit* inTarget) {
  // Setting the same target again must not disturb the counts or the remembered tile.
  if (inTarget == mTarget) return;
  // The new target is referenced before the old one is released, and the old one is released only
  // after its counts are taken off, so neither is touched without a reference held.
  if (inTarget != nullptr) inTarget->Reference();
  RemoveCounts(mTarget);
  KDUnit* const theOld = mTarget;
  mTarget = inTarget;
  AddCounts(mTarget);
  if (theOld != nullptr) theOld->Dereference();
  if (mTarget != nullptr && mAttacker != nullptr && mAttacker->TestStateBit(kStateFiresFromHere)) {
    const int32_t theMaximum = mTarget->GetMaxHitPoints();
    // The attacker keeps firing from where it stands only at a target weak enough. At 30 of 120
    // hit points the ratio is 0.25: a bound of 0.5 keeps the state, a bound of 0.2 clears it. A
    // maximum of 0 gives a ratio of 0 instead of a division by zero.
    const float theRatio = theMaximum > 0 ? static_cast<float>(mTarget->mHitPoints) / static_cast<float>(theMaximum) : 0.0f;
    const float theBound = mAttacker->mUnitClass != nullptr ? mAttacker->mUnitClass->mTargetValues.mRetargetRatio : 0.0f;
    if (theRatio > theBound) mAttacker->SetStateBit(kStateFiresFromHere, false);
  }
  RememberTarget();
}

std::unique_ptr<KDUnitGoal> KDUGAttackUnit::Clone() const {
  // Goes through the constructor so that the copy takes its own reference and counts, and each
  // goal can then be destroyed on its own. The effect flag is copied by hand; the destination
  // starts again from the target's tile.
  auto theClone = std::make_unique<KDUGAttackUnit>(mAttacker, mTarget, mPlayerInitiated);
  theClone->mTargetEffectShown = mTargetEffectShown;
  return theClone;
}

ESResult KDUGAttackUnit::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  // Once a line fails, the following ones are skipped and the first error is kept.
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("KDUGAttackUnit::DumpOOSInformation - The Actual Destination is (%6.6f, %6.6f, %6.6f)\n",
          static_cast<double>(mDestination.x), static_cast<double>(mDestination.y), static_cast<double>(mDestination.z));
  // A named string, because the next call uses its c_str() and the buffer must still exist then.
  const std::string theClassName =
      mAttacker != nullptr && mAttacker->mUnitClass != nullptr ? mAttacker->mUnitClass->mName.ToUTF8() : std::string();
  theLine("KDUGAttackUnit::DumpOOSInformation - The attacking unit #%08x is a %s\n",
          mAttacker != nullptr ? mAttacker->mUnitID : kNoID, theClassName.c_str());
  theLine("KDUGAttackUnit::DumpOOSInformation - The target unit #%08x\n", mTarget != nullptr ? mTarget->mUnitID : kNoID);
  theLine("KDUGAttackUnit::DumpOOSInformation - The last known target X,Y(%d, %d)\n", mLastTileX, mLastTileY);
  theLine("KDUGAttackUnit::DumpOOSInformation - Compute Reposition:%s\n", mComputeReposition != 0 ? "true" : "false");
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

// Units enter by id, not by address, since addresses differ between machines that run the same
// game. A missing unit adds 0, and the unsigned sum wraps on overflow. Negative tile values wrap
// in the cast too: -1 adds 0xFFFFFFFF.
uint32_t KDUGAttackUnit::GetChecksumValue() const {
  return KDGoalFloatBits(mDestination.x) + KDGoalFloatBits(mDestination.y) + KDGoalFloatBits(mDestination.z) +
         (mAttacker != nullptr ? mAttacker->mUnitID : 0u) + (mTarget != nullptr ? mTarget->mUnitID : 0u) +
         static_cast<uint32_t>(mLastTileX) + static_cast<uint32_t>(mLastTileY) + KDUnitGoal::GetChecksumValue();
}

void KDUGAttackUnit::AppendDebugText(std::string& ioText) const {
  ioText += "attack";
  // Only the low 24 bits of the id are shown, so 0x01000005 prints as 5.
  if (mTarget != nullptr) KDAppendGoalText(ioText, " unit (uid %d, hp %d):", mTarget->mUnitID & 0xFFFFFFu, mTarget->mHitPoints);
}

void KDUGAttackUnit::GetDebugDetails(std::string& ioText) const {
  ioText += "Attack\n";
  if (mTarget == nullptr) return;
  const std::string theName = mTarget->mUnitClass != nullptr ? mTarget->mUnitClass->mName.ToUTF8() : std::string();
  const int32_t theMaximum = mTarget->GetMaxHitPoints();
  // 45 of 60 hit points prints as 75.00; a maximum of 0 prints 0 rather than dividing by it.
  const double thePercent =
      theMaximum != 0 ? 100.0 * static_cast<double>(mTarget->mHitPoints) / static_cast<double>(theMaximum) : 0.0;
  KDAppendGoalText(ioText, "Target Unit: %s at (%d,%d)\nTarget Health: %d/%d (%.2f%%)\n", theName.c_str(), mTarget->mTileX,
               mTarget->mTileY, mTarget->mHitPoints, theMaximum, thePercent);
}

// Compares the attacker and target pointers held by the two goals; the units passed in play no
// part. Destinations may differ and the orders still match.
bool KDUGAttackUnit::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGAttackUnit*>(inOtherGoal);
  return theOther != nullptr && theOther->mGoalType == mGoalType && theOther->mAttacker == mAttacker &&
         theOther->mTarget == mTarget;
}

// Picks the spot the unit should go to, in this order: a requested side step, an approach to a
// moving target, an approach to a standing one. The result is stored in mDestination as well as
// returned, so calling this changes the goal's checksum and its saved record.
void KDUGAttackUnit::ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) {
  // With no unit or target nothing new can be worked out, so the last destination is reported
  // again and, if there is a group, reserved.
  if (inUnit == nullptr || mTarget == nullptr) {
    outPoint = mDestination;
    if (inUnit != nullptr && inUnit->mActiveGroup != nullptr) inUnit->mActiveGroup->ReservePosition(inUnit, outPoint);
    return;
  }
  if (mComputeReposition != 0) {
    // The request is good for one call; the next report goes back to the normal approach.
    mComputeReposition = 0;
    // A side step along the unit's facing, past its own range.
    const KDUnitClassUpgrade* theUpgrade = inUnit->mClassUpgrade;
    // A base range of 8 with a factor of 1.25 and a bonus of 1 gives 11, so the step ends 13.5
    // along the axis from the unit. Without a class or an upgrade the unit's own attack range
    // stands in.
    const float theRange = inUnit->mUnitClass != nullptr && theUpgrade != nullptr
                               ? inUnit->mUnitClass->mBaseRange * theUpgrade->mRangeFactor + theUpgrade->mRangeBonus
                               : inUnit->GetAttackRange();
    const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit->mModelTransformation);
    const GE3DPoint theOwn = inUnit->GetPosition();
    outPoint = GE3DPoint{theOwn.x + theAxis.x * (theRange + 2.5f), theOwn.y + theAxis.y * (theRange + 2.5f), theOwn.z};
    const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(KDRoundHalfUp(outPoint.x), KDRoundHalfUp(outPoint.y))
                                                    : nullptr;
    // A step that ends off the map, or a world without a map, falls back to the target's position.
    if (theTile == nullptr) outPoint = mTarget->GetPosition();
  } else if (const KDComplexUnit* theMoving = mTarget->mComplexUnit;
             theMoving != nullptr && theMoving->mVelocity != 0.0f) {
    // A moving target is met where it will be, not where it was.
    KDGetAttackApproachPointMoving(*inUnit, *theMoving, outPoint, true);
  } else {
    KDGetAttackApproachPoint(*inUnit, mTarget->GetPosition(), outPoint);
  }
  mDestination = outPoint;
  // The tile is recorded together with the destination, so the two describe the same moment.
  mLastTileX = mTarget->mTileX;
  mLastTileY = mTarget->mTileY;
  // The group keeps the spot so that its other members look elsewhere.
  if (inUnit->mActiveGroup != nullptr) inUnit->mActiveGroup->ReservePosition(inUnit, outPoint);
}

int32_t KDUGAttackUnit::GetCommandID() const { return kActCheckRange; }

// Moves the goal to another attacker. A null unit or the present attacker changes nothing.
void KDUGAttackUnit::AttachToUnit(KDComplexUnit* inUnit) {
  if (inUnit == mAttacker || inUnit == nullptr) return;
  // The counts belong to the attacker's player and class.
  RemoveCounts(mTarget);
  // Must stand between the two count calls: RemoveCounts finds the player to credit through the
  // old attacker, and AddCounts through the new one. Passing from a human's unit to a computer's
  // thus moves the player count and adds the computer count on the target.
  mAttacker = inUnit;
  AddCounts(mTarget);
}

void KDUGAttackUnit::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // Set before the dispatch, which acts on the action the unit now has. A unit without a class
  // keeps the action but is not dispatched.
  inUnit->SetAction(kActInitialAttackState);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

// Only ids are read here and mTarget stays as it was, so the goal holds no reference or count
// until RepairPointers runs. The reads follow the order of Persist and stop at the first failure.
ESResult KDUGAttackUnit::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredTargetID);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredAttackerID);
  if (theResult == keseOK) theResult = inFile.Read(mLastTileX);
  if (theResult == keseOK) theResult = inFile.Read(mLastTileY);
  if (theResult == keseOK) theResult = inFile.Read(mTargetEffectShown);
  if (theResult == keseOK) theResult = mTargetGoalPoint.Load(inFile);
  // A record below step 28 ends with the target's goal point; reading on would eat into whatever
  // follows it.
  if (theResult == keseOK && KDUnitVersionAtLeast(inMajor, inMinor, kStepSavedDestination)) {
    theResult = mDestination.Load(inFile);
  }
  return theResult;
}

ESResult KDUGAttackUnit::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // A goal read but not yet repaired writes the ids it read. A falling
  // target is written too: it is saved with its owner, and without it the
  // relink would clear the attacker's whole queue, orders before it as well.
  const uint32_t theTarget = mTarget != nullptr ? mTarget->mUnitID : mRestoredTargetID;
  // The same fallback as for the target keeps the attacker's id when a goal is saved again before
  // its repair.
  const uint32_t theAttacker = mAttacker != nullptr ? mAttacker->mUnitID : mRestoredAttackerID;
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  if (theResult == keseOK) theResult = outFile.Write(theTarget);
  if (theResult == keseOK) theResult = outFile.Write(theAttacker);
  if (theResult == keseOK) theResult = outFile.Write(mLastTileX);
  if (theResult == keseOK) theResult = outFile.Write(mLastTileY);
  if (theResult == keseOK) theResult = outFile.Write(mTargetEffectShown);
  if (theResult == keseOK) theResult = mTargetGoalPoint.Save(outFile);
  // The same version test as in Restore, so a record written for an older step leaves the
  // destination out and still reads back correctly.
  if (theResult == keseOK && KDUnitVersionAtLeast(inMajor, inMinor, kStepSavedDestination)) {
    theResult = mDestination.Save(outFile);
  }
  return theResult;
}

ESResult KDUGAttackUnit::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  KDUnitGoal::RepairPointers(inMajor, inMinor);
  // A goal that already has its target is linked; going on would take a second reference and count
  // the player twice.
  if (mTarget != nullptr) return keseOK;
  RTSUnit* const theTarget = mRestoredTargetID != kNoID ? gWorld.FindUnit(mRestoredTargetID) : nullptr;
  RTSUnit* const theAttacker = mRestoredAttackerID != kNoID ? gWorld.FindUnit(mRestoredAttackerID) : nullptr;
  // The ids have served their purpose. From here on Persist takes them from the pointers.
  mRestoredTargetID = kNoID;
  mRestoredAttackerID = kNoID;
  auto* const theFound = dynamic_cast<KDUnit*>(theTarget);
  mAttacker = KDComplexOf(dynamic_cast<KDUnit*>(theAttacker));
  // The id may be absent, unknown or belong to something that is not a KDUnit. The attacker is
  // dropped too, so the destructor will not touch it, and the result tells the caller that the
  // order has lost its unit. A missing attacker alone is not a failure.
  if (theFound == nullptr) {
    mAttacker = nullptr;
    return kkdGoalUnitGone;
  }
  theFound->Reference();
  mTarget = theFound;
  // The target's attacker counts come back with its own saved record; only
  // the player's count, which is not saved, is made again.
  mCounted = CountsFor(mTarget);
  if ((mCounted & kCountedPlayer) != 0) ++mAttacker->GetOwner()->mAttackGoalCount;
  // The point the unit approached comes back with its record; an older file
  // has only the target's tile.
  if (!KDUnitVersionAtLeast(inMajor, inMinor, kStepSavedDestination)) {
    mDestination = GE3DPoint{static_cast<float>(mTarget->mTileX), static_cast<float>(mTarget->mTileY), 0.0f};
  }
  // A tile of (0, 0) is taken as not recorded and filled from the target's present tile.
  if (mLastTileX == 0 && mLastTileY == 0) {
    mLastTileX = mTarget->mTileX;
    mLastTileY = mTarget->mTileY;
  }
  return keseOK;
}

// Swaps a unit for its successor in either role. For the attacker only the pointer changes, and it
// becomes null if the new unit has no complex part.
void KDUGAttackUnit::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld == nullptr) return;
  if (inOld == mAttacker) {
    mAttacker = KDComplexOf(inNew);
    return;
  }
  if (mTarget == nullptr || inOld != mTarget) return;
  // The counts are copied to the new unit with its state: only the
  // reference moves.
  if (inNew != nullptr) inNew->Reference();
  // Kept aside so that the old unit is released only after mTarget no longer points to it.
  KDUnit* const theOld = mTarget;
  mTarget = inNew;
  theOld->Dereference();
  // The effect was running on the old unit, so it is started again on the new one; the flag stays
  // set and the destructor will stop it there.
  if (mTargetEffectShown != 0 && mTarget != nullptr && mTarget->mUnitClass != nullptr) {
    mTarget->mUnitClass->StartUnitEffects(kTargetEffectEvent, 0, mTarget, nullptr, false);
  }
}

bool KDUGAttackUnit::CanStartOnUnit(KDComplexUnit* inUnit) {
  if (mTarget == nullptr || inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  const KDPlayer* theOwner = inUnit->GetOwner();
  // Units of the same player are never hostile here, and an attacker without an owner is hostile
  // to no one.
  const bool theHostile = mTarget->mPlayer != inUnit->mPlayer && theOwner != nullptr && theOwner->IsHostileToward(mTarget->mPlayer);
  // A target that is not hostile is still allowed if the attacker attacks everyone or the two
  // belong to different herds.
  if (!theHostile && inUnit->mTargetState.mAttacksEveryone == 0 && !IsHuntAcrossHerds(*inUnit, *mTarget)) return false;
  // A negative attack type has no entry to look up, so it passes without the attackable and
  // effectiveness tests.
  if (inUnit->mUnitClass->mAttackType < 0) return true;
  KDUnitClass* const theClass = mTarget->mUnitClass;
  // An effectiveness of exactly 0 refuses the order; any positive value, however small, lets it
  // start.
  return theClass != nullptr && theClass->IsAttackable(mTarget) &&
         KDFamilyTable::GetEffectiveness(theClass->mFamily, inUnit->mUnitClass->mAttackType) > 0.0f;
}

// Reads the count that the goals above raise and lower: 0 gives 1, and 1 or more gives 2. A player
// whose only attacks are on units of kind 17 therefore stays at 1.
int32_t KDGetPlayerCombatState(const KDPlayer& inPlayer) { return inPlayer.mAttackGoalCount > 0 ? 2 : 1; }
