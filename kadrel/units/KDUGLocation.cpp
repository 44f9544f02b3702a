// The move-to-location and heal goals: start actions, condition tests,
// healing, records, dump lines and checksums; and the unit class's test of
// whether a unit faces another.
#include "kadrel/units/KDUGLocation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitHelpers.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {
// Unit actions the goals start or watch.
constexpr int32_t kkdActionTurnToUnitFacing = 9006;
// The heal goal answers this as its command id, and its Update does its own work only while the
// unit is in this action.
constexpr int32_t kkdActionTurnToFaceHealee = 16002;

// Condition ids.
constexpr int32_t kkdCondHasMovedIntoAttackRange = 8014;
constexpr int32_t kkdCondFacingNotRequired = 9014;
constexpr int32_t kkdCondCompletedUnitFacing = 9015;
constexpr int32_t kkdCondTargetNeedsHealing = 18001;
constexpr int32_t kkdCondHealeeInHealingRange = 18002;
constexpr int32_t kkdCondGoalIsHeal = 18003;
constexpr int32_t kkdCondFacingHealee = 18004;
constexpr int32_t kkdCondHealeeDestroyed = 18005;
constexpr int32_t kkdCondHealeeNoLongerVisible = 18006;
// The attack goal's conditions asked by 8014.
constexpr int32_t kkdCondAttackReposition = 2065;
constexpr int32_t kkdCondTargetDestroyed = 2003;
constexpr int32_t kkdCondTargetLeftTile = 2034;

constexpr int32_t kkdKindAirplane = 3;
/// The class turns without its turning animation.
constexpr uint32_t kkdClassFlagNoTurnAnimation = 29;
constexpr int32_t kkdTurnAnimationSlot = 13;
constexpr int32_t kkdHealEffectEvent = 8;
constexpr int32_t kkdHealInterval = 1000;  ///< ms
/// One degree: the facing tolerance of a should-face move.
constexpr float kkdFacingTolerance = 0.017453292f;
/// The retaliation byte joined the move goal's record at 2.6.
constexpr uint32_t kkdsvRetaliationMinor = 6;

// Null passes through, and a unit whose mComplexUnit is null also gives null, so callers need a
// single check afterwards.
KDComplexUnit* ComplexOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

// The pointer must have been a KDUnitGoal* when it became void*, because it is cast back to
// exactly that type before the dynamic_cast. Null or a goal of another class gives null, which
// each condition turns into its own default answer.
template <typename Goal>
Goal* GoalOf(void* inGoal) {
  return dynamic_cast<Goal*>(static_cast<KDUnitGoal*>(inGoal));
}

// The checksum adds the exact bit pattern, so a difference in the last bit of a coordinate changes
// the sum. For example, 1.0f contributes 0x3F800000.
uint32_t Bits(float inValue) { return std::bit_cast<uint32_t>(inValue); }
// Just the value 1 counts here. A flag holding 2 gives 0, although TrueFalse and the goal's own
// tests treat it as set.
uint32_t IsOne(uint8_t inFlag) { return inFlag == 1 ? 1u : 0u; }
const char* TrueFalse(uint8_t inFlag) { return inFlag != 0 ? "true" : "false"; }

// snprintf returns the length the whole text needed, which can exceed the buffer. The min cuts
// that to the 511 characters actually stored, so 600 needed appends 511. A negative result, a
// format error, appends nothing.
template <typename... Values>
void AppendFormat(std::string& ioText, const char* inFormat, Values... inValues) {
  char theBuffer[512];
  const int theLength = std::snprintf(theBuffer, sizeof(theBuffer), inFormat, inValues...);
  if (theLength > 0) ioText.append(theBuffer, std::min(static_cast<size_t>(theLength), sizeof(theBuffer) - 1));
}

// A goal that has no test for the id answers false instead of calling through null.
bool CallTest(KDUnitGoal* inGoal, int32_t inConditionID, KDUnit* inUnit) {
  const KDUnitConditionFunction theTest = inGoal->GetConditionTest(inConditionID);
  return theTest != nullptr && theTest(inUnit, inGoal);
}

// ---- The move goal's conditions.

bool HasMovedIntoAttackRange(KDUnit* inUnit, void* inGoal) {
  // Walks the unit's queue 0 to find the attack this approach serves, then decides whether the
  // approach can stop. Only a goal made with mMovingIntoRange qualifies; a plain move answers
  // false at once.
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  const KDUGLocation* theGoal = GoalOf<KDUGLocation>(inGoal);
  if (theUnit == nullptr || theGoal == nullptr || theGoal->mMovingIntoRange == 0) return false;
  const KDGoalQueueContainer* theQueue = theUnit->GetGoalList(0);
  // With fewer than two goals there is nothing queued beyond the move itself, so no attack can be
  // waiting behind it.
  if (theQueue == nullptr || theQueue->GetCount() < 2) return false;
  // The attack that the moves in front lead to; the last one seen wins.
  KDUnitGoal* theAttack = nullptr;
  // Attacks are remembered and the scan goes on. Approach moves and automatic waypoints are
  // stepped over. Any other goal, including an ordinary move, ends the scan, so an attack queued
  // behind it is not considered.
  for (size_t i = 0; i < theQueue->GetCount(); ++i) {
    KDUnitGoal* theEntry = theQueue->GetAt(i);
    if (theEntry->mGoalType == kkdugtAttackUnit) {
      theAttack = theEntry;
      continue;
    }
    if (theEntry->mGoalType != kkdugtLocation) break;
    const auto* theMove = dynamic_cast<const KDUGLocation*>(theEntry);
    if (theMove == nullptr || (theMove->mAutoWaypoint == 0 && theMove->mMovingIntoRange == 0)) break;
  }
  // No attack is left for the approach to serve, so the move counts as finished.
  if (theAttack == nullptr) return true;
  const float theRange = theUnit->GetAttackRange();
  // Squared to compare without a square root: a range of 12 gives 144, and a target 6 by 8 away
  // gives 36 + 64 = 100, which is inside.
  const float theReach = theRange * theRange;
  GE3DPoint theTarget;
  theAttack->GetTargetPoint(theTarget);
  const GE2DPoint theOwn = theUnit->GetPosition2D();
  const float theDx = theTarget.x - theOwn.x;
  const float theDy = theTarget.y - theOwn.y;
  // Being in range is not enough, as the attack's own condition 2065 must agree too. The floor of
  // 3.0 on the squared range excludes ranges below about 1.73: a range of 1.5 gives 2.25, and such
  // a unit leaves this way only through the tests below.
  if (theDx * theDx + theDy * theDy <= theReach && theReach >= 3.0f &&
      CallTest(theAttack, kkdCondAttackReposition, inUnit)) {
    return true;
  }
  // These two answers of the attack goal end the approach at any distance, since there may be no
  // point in walking on to the old target position.
  return CallTest(theAttack, kkdCondTargetDestroyed, inUnit) || CallTest(theAttack, kkdCondTargetLeftTile, inUnit);
}

// A goal that asks for no facing, or is not a move goal at all, needs no turn.
bool UnitFacingNotRequired(KDUnit* inUnit, void* inGoal) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  const KDUGLocation* theGoal = GoalOf<KDUGLocation>(inGoal);
  if (theGoal == nullptr || theGoal->mShouldFace == 0) return true;
  const KDGoalQueueContainer* theQueue = theUnit != nullptr ? theUnit->GetGoalList(0) : nullptr;
  // With a second goal queued the unit is about to go on, so the requested yaw is skipped. It
  // matters only for the last goal in the queue.
  return theQueue != nullptr && theQueue->GetCount() >= 2;
}

// Answers true when no facing was asked for, so whoever waits on this condition is not held up.
// When one was asked for, a missing unit answers false.
bool CompletedUnitFacing(KDUnit* inUnit, void* inGoal) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  const KDUGLocation* theGoal = GoalOf<KDUGLocation>(inGoal);
  if (theGoal == nullptr || theGoal->mShouldFace == 0) return true;
  return theUnit != nullptr && KDUGLocation::IsFacingYaw(*theUnit, theGoal->mYaw);
}

// ---- The heal goal's conditions.

/// The healee's player marks the healer's player hostile (never for one player).
bool HealeeOwnerIsHostile(const KDComplexUnit& inHealer, const KDComplexUnit& inHealee) {
  // Compared first, so a player's own units can be healed whatever IsHostileToward would say about
  // a player and itself.
  if (inHealer.mPlayer == inHealee.mPlayer) return false;
  // The direction matters: the healee's owner is asked about the healer's player, not the reverse.
  // A healee without an owner counts as not hostile.
  const KDPlayer* theHealeeOwner = inHealee.GetOwner();
  return theHealeeOwner != nullptr && theHealeeOwner->IsHostileToward(inHealer.mPlayer);
}

// A healer without a class upgrade has a rate of 0, so PerformWork would add nothing to its
// healee.
int32_t HealRateOf(const KDComplexUnit& inHealer) {
  return inHealer.mClassUpgrade != nullptr ? inHealer.mClassUpgrade->mHealingPoints : 0;
}

// Decides whether this healer may take the healee on: it must be damaged enough, on a tile, not
// hostile, not cared for by another unit and not already served by a better rate.
bool TargetNeedsHealing(KDUnit* inUnit, void* inGoal) {
  KDComplexUnit* theHealer = ComplexOf(inUnit);
  const KDUGHealUnit* theGoal = GoalOf<KDUGHealUnit>(inGoal);
  KDComplexUnit* theHealee = theGoal != nullptr ? theGoal->GetHealee() : nullptr;
  if (theHealer == nullptr || theHealee == nullptr || theHealer->mUnitClass == nullptr) return false;
  const int32_t theMaximum = theHealee->GetMaxHitPoints();
  // The hit points must lie strictly between 0 and the maximum. That also proves the maximum
  // positive, so the division below cannot be by zero.
  if (theHealee->mHitPoints <= 0 || theHealee->mHitPoints >= theMaximum || theHealee->mTile == nullptr) return false;
  const float theRatio = static_cast<float>(theHealee->mHitPoints) / static_cast<float>(theMaximum);
  // The threshold itself still qualifies. With a threshold of 0.75, a healee at 60 of 80 (0.75) is
  // accepted and one at 61 of 80 (0.7625) is refused.
  if (theRatio > theHealer->mUnitClass->mHealThreshold) return false;
  if (HealeeOwnerIsHostile(*theHealer, *theHealee)) return false;
  // PerformWork sets mCareUnit, so the first healer to work on the healee keeps the others away,
  // while its own later tests still pass.
  if (theHealee->mCareUnit != nullptr && theHealee->mCareUnit != theHealer) return false;
  // An equal rate is enough; a healer weaker than the healee's current rate is turned down.
  return HealRateOf(*theHealer) >= theHealee->mHealRate;
}

bool HealeeInHealingRange(KDUnit* inUnit, void* inGoal) {
  KDComplexUnit* theHealer = ComplexOf(inUnit);
  const KDUGHealUnit* theGoal = GoalOf<KDUGHealUnit>(inGoal);
  const KDComplexUnit* theHealee = theGoal != nullptr ? theGoal->GetHealee() : nullptr;
  if (theHealer == nullptr || theHealee == nullptr || theHealer->mUnitClass == nullptr) return false;
  // The class's range is its healing range.
  const float theRange = theHealer->mUnitClass->mBaseRange;
  // Both sides are squared, so a class range of 5 accepts a squared distance up to and including
  // 25.
  return theHealer->GetPosition().DistanceToSquared(theHealee->GetPosition()) <= theRange * theRange;
}

// Needs no look at its arguments: the heal goal's FindConditionTest is what hands this function
// out, so reaching it is already the answer.
bool GoalIsHeal(KDUnit*, void*) { return true; }

// Uses the same IsFacingUnit call as the heal goal's Update, so the condition turns true exactly
// when Update no longer asks for the turning animation.
bool FacingHealee(KDUnit* inUnit, void* inGoal) {
  KDComplexUnit* theHealer = ComplexOf(inUnit);
  const KDUGHealUnit* theGoal = GoalOf<KDUGHealUnit>(inGoal);
  const KDComplexUnit* theHealee = theGoal != nullptr ? theGoal->GetHealee() : nullptr;
  if (theHealer == nullptr || theHealee == nullptr || theHealer->mUnitClass == nullptr) return false;
  return theHealer->mUnitClass->IsFacingUnit(theHealer, theHealee, false);
}

// Unlike the other heal conditions, a missing healee answers true here. A goal whose healee was
// replaced by nothing therefore reads as finished.
bool HealeeDestroyed(KDUnit*, void* inGoal) {
  const KDUGHealUnit* theGoal = GoalOf<KDUGHealUnit>(inGoal);
  const KDComplexUnit* theHealee = theGoal != nullptr ? theGoal->GetHealee() : nullptr;
  return theHealee == nullptr || theHealee->mHitPoints < 1;
}

bool HealeeNoLongerVisible(KDUnit* inUnit, void* inGoal) {
  const KDUGHealUnit* theGoal = GoalOf<KDUGHealUnit>(inGoal);
  const KDComplexUnit* theHealee = theGoal != nullptr ? theGoal->GetHealee() : nullptr;
  const KDPlayer* theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  // Sight is tested for human owners alone; for a computer player's healer this condition stays
  // false. A missing healee is also false, as HealeeDestroyed reports that case.
  if (theHealee == nullptr || theOwner == nullptr || !theOwner->IsHuman()) return false;
  return !KDIsUnitVisibleToPlayer(*theHealee, *theOwner, 1);
}
}  // namespace

// ============================================================ KDUGLocation

KDUGLocation::KDUGLocation(float inX, float inY, float inZ, uint8_t inPlayerInitiated, uint8_t inForcedMove,
                           uint8_t inShouldFace, float inYaw, uint8_t inAutoWaypoint, uint8_t inGroupPathState,
                           uint8_t inPatrol, uint8_t inMovingIntoRange, uint8_t inRetaliation)
    : KDUnitGoal(kkdugtLocation, inPlayerInitiated),
      mTargetPoint(inX, inY, inZ),
      mYaw(inYaw),
      mForcedMove(inForcedMove),
      mShouldFace(inShouldFace),
      mAutoWaypoint(inAutoWaypoint),
      mGroupPathState(inGroupPathState),
      mPatrol(inPatrol),
      mMovingIntoRange(inMovingIntoRange),
      mRetaliation(inRetaliation) {}

// The height becomes 0. StartOnUnit and IsEquivalent compare z exactly like x and y, so the 0
// takes part in both.
KDUGLocation::KDUGLocation(const GE2DPoint& inPoint, uint8_t inPlayerInitiated, uint8_t inForcedMove,
                           uint8_t inShouldFace, float inYaw, uint8_t inAutoWaypoint, uint8_t inGroupPathState,
                           uint8_t inPatrol, uint8_t inMovingIntoRange, uint8_t inRetaliation)
    : KDUGLocation(inPoint.x, inPoint.y, 0.0f, inPlayerInitiated, inForcedMove, inShouldFace, inYaw, inAutoWaypoint,
                   inGroupPathState, inPatrol, inMovingIntoRange, inRetaliation) {}

KDUGLocation::KDUGLocation(const GE3DPoint& inPoint, uint8_t inPlayerInitiated, uint8_t inForcedMove,
                           uint8_t inShouldFace, float inYaw, uint8_t inAutoWaypoint, uint8_t inGroupPathState,
                           uint8_t inPatrol, uint8_t inMovingIntoRange, uint8_t inRetaliation)
    : KDUGLocation(inPoint.x, inPoint.y, inPoint.z, inPlayerInitiated, inForcedMove, inShouldFace, inYaw,
                   inAutoWaypoint, inGroupPathState, inPatrol, inMovingIntoRange, inRetaliation) {}

// Without a point the target is the origin and no facing is asked for. The heal goal's restore
// constructor builds on this form.
KDUGLocation::KDUGLocation(uint8_t inPlayerInitiated, uint8_t inForcedMove, uint8_t inAutoWaypoint,
                           uint8_t inGroupPathState, uint8_t inPatrol, uint8_t inMovingIntoRange,
                           uint8_t inRetaliation)
    : KDUGLocation(0.0f, 0.0f, 0.0f, inPlayerInitiated, inForcedMove, 0, 0.0f, inAutoWaypoint, inGroupPathState,
                   inPatrol, inMovingIntoRange, inRetaliation) {}

// The constructor has no parameter for mUseGroupMovement, so it is copied by hand. A new field has
// to be passed or copied here too, or clones lose it.
std::unique_ptr<KDUnitGoal> KDUGLocation::Clone() const {
  auto theClone = std::make_unique<KDUGLocation>(mTargetPoint, mPlayerInitiated, mForcedMove, mShouldFace, mYaw,
                                                 mAutoWaypoint, mGroupPathState, mPatrol, mMovingIntoRange,
                                                 mRetaliation);
  theClone->mUseGroupMovement = mUseGroupMovement;
  return theClone;
}

ESResult KDUGLocation::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  // After the first failed write the remaining lines are skipped and that first error is what the
  // caller gets.
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Location is (%6.6f, %6.6f, %6.6f)\n", static_cast<double>(mTargetPoint.x),
          static_cast<double>(mTargetPoint.y), static_cast<double>(mTargetPoint.z));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Yaw is %6.6f\n", static_cast<double>(mYaw));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Forced Move Flag is %d\n", IsOne(mForcedMove));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Should Face Flag is %d\n", IsOne(mShouldFace));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Is Auto Waypoint Flag is %d\n", IsOne(mAutoWaypoint));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Use Group Movement Flag is %d\n", IsOne(mUseGroupMovement));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Group Path State is %d\n", static_cast<int>(mGroupPathState));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Is A Patrol Goal Flag is %d\n", IsOne(mPatrol));
  theLine("OUT OF SYNCH DUMP:  KDUGLocation - Is A Retaliation Goal Flag is %d\n", IsOne(mRetaliation));
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

// The sum is unsigned and wraps on overflow, which is well defined, so equal goals give equal
// values on every machine.
uint32_t KDUGLocation::GetChecksumValue() const {
  return Bits(mTargetPoint.x) + Bits(mTargetPoint.y) + Bits(mTargetPoint.z) + Bits(mYaw) + mGroupPathState +
         IsOne(mForcedMove) + IsOne(mRetaliation) + IsOne(mMovingIntoRange) + IsOne(mPatrol) +
         IsOne(mUseGroupMovement) + IsOne(mAutoWaypoint) + IsOne(mShouldFace) + KDUnitGoal::GetChecksumValue();
}

void KDUGLocation::AppendDebugText(std::string& ioText) const {
  AppendFormat(ioText, "loc %.2f,%.2f,%.2f:auto(%d) pat(%d) mvRng(%d), retal(%d)", static_cast<double>(mTargetPoint.x),
               static_cast<double>(mTargetPoint.y), static_cast<double>(mTargetPoint.z), mAutoWaypoint, mPatrol,
               mMovingIntoRange, mRetaliation);
}

// AttackMove is printed as the inverse of mForcedMove: a forced move of 0 shows as true.
void KDUGLocation::GetDebugDetails(std::string& ioText) const {
  AppendFormat(ioText,
               "Location: %.2f,%.2f,%.2f\nAutoWaypoint:%s\nYaw:%.4f\nAttackMove:%s\nShouldFace:%s\nPatrol:%s\n"
               "MovingIntoRange:%s:Retaliate:%s\n",
               static_cast<double>(mTargetPoint.x), static_cast<double>(mTargetPoint.y),
               static_cast<double>(mTargetPoint.z), TrueFalse(mAutoWaypoint), static_cast<double>(mYaw),
               TrueFalse(mForcedMove == 0 ? 1 : 0), TrueFalse(mShouldFace), TrueFalse(mPatrol),
               TrueFalse(mMovingIntoRange), TrueFalse(mRetaliation));
}

bool KDUGLocation::IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                                const KDUnitGoal* inOtherGoal) const {
  // The heal goal derives from this class but carries another type, so a move and a heal to the
  // same spot are not equivalent.
  if (inOtherGoal == nullptr || inOtherGoal->mGoalType != mGoalType) return false;
  const KDActiveGroup* theGroup = inUnit != nullptr ? inUnit->mActiveGroup : nullptr;
  const KDActiveGroup* theOtherGroup = inOtherUnit != nullptr ? inOtherUnit->mActiveGroup : nullptr;
  // Units of one group move as one order wherever each is sent.
  if (inUnit != inOtherUnit && (theGroup != nullptr || theOtherGroup != nullptr)) return theGroup == theOtherGroup;
  // The point is read through the virtual GetTargetPoint, so no cast is needed. The comparison is
  // exact: two orders match only when given identical coordinates.
  GE3DPoint theOther;
  inOtherGoal->GetTargetPoint(theOther);
  return theOther.x == mTargetPoint.x && theOther.y == mTargetPoint.y && theOther.z == mTargetPoint.z;
}

int32_t KDUGLocation::GetCommandID() const { return kkdaidPrepareToMove; }

void KDUGLocation::Update(KDComplexUnit* inUnit) {
  // In GroupFinalRepath (7002) a unit of an active group hands the order
  // back to the group, which lays its formation out again where the members
  // now stand (once per group).
  if (inUnit == nullptr || inUnit->GetActionID() != kkdgoaGroupFinalRepath || inUnit->mActiveGroup == nullptr) return;
  KDActiveGroup* const theGroup = inUnit->mActiveGroup;
  // The extra reference keeps the group valid up to the Dereference below, even if handing out the
  // order changes this unit's mActiveGroup.
  theGroup->Reference();
  // AssignOrder takes no argument, so the action has to be set on the group before the call.
  theGroup->SetOrderAction(kkdgoaGroupFinalRepath);
  theGroup->AssignOrder();
  theGroup->Dereference();
}

// The reads must follow the order of Persist field by field, since the record has no tags. The
// first failure stops the reading and is returned. mGroupPathState is not in the record and keeps
// the value the constructor gave it.
ESResult KDUGLocation::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  if (theResult == keseOK) theResult = mTargetPoint.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mForcedMove);
  if (theResult == keseOK) theResult = inFile.Read(mYaw);
  if (theResult == keseOK) theResult = inFile.Read(mShouldFace);
  if (theResult == keseOK) theResult = inFile.Read(mAutoWaypoint);
  if (theResult == keseOK) theResult = inFile.Read(mUseGroupMovement);
  if (theResult == keseOK) theResult = inFile.Read(mPatrol);
  if (theResult == keseOK) theResult = inFile.Read(mMovingIntoRange);
  // Cleared first, so a 2.5 record, which ends after mMovingIntoRange, restores as a goal that is
  // not a retaliation.
  mRetaliation = 0;
  if (theResult == keseOK && KDUnitVersionAtLeast(inMajor, inMinor, kkdsvRetaliationMinor)) {
    theResult = inFile.Read(mRetaliation);
  }
  return theResult;
}

// Any field added here needs the same place in Restore and, as with the retaliation byte, a
// version test on both sides; otherwise older records are read out of step.
ESResult KDUGLocation::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  if (theResult == keseOK) theResult = mTargetPoint.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mForcedMove);
  if (theResult == keseOK) theResult = outFile.Write(mYaw);
  if (theResult == keseOK) theResult = outFile.Write(mShouldFace);
  if (theResult == keseOK) theResult = outFile.Write(mAutoWaypoint);
  if (theResult == keseOK) theResult = outFile.Write(mUseGroupMovement);
  if (theResult == keseOK) theResult = outFile.Write(mPatrol);
  if (theResult == keseOK) theResult = outFile.Write(mMovingIntoRange);
  // Written as it is read, so that a record of an older version reads back.
  if (theResult == keseOK && KDUnitVersionAtLeast(inMajor, inMinor, kkdsvRetaliationMinor)) {
    theResult = outFile.Write(mRetaliation);
  }
  return theResult;
}

// Picks the unit's first action. Normally that is PrepareToMove; a unit already standing on the
// target turns to the requested yaw or goes idle.
void KDUGLocation::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  int32_t theAction = kkdaidPrepareToMove;
  const bool theAirplane = inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mKind == kkdKindAirplane;
  // Patrols and airplanes skip the arrival test, so they prepare to move even when already on the
  // target, and their hold time is left alone.
  if (mPatrol == 0 && !theAirplane) {
    const GE3DPoint thePosition = inUnit->GetPosition();
    // An exact comparison without tolerance: a unit a fraction off the point still gets a move.
    if (thePosition.x != mTargetPoint.x || thePosition.y != mTargetPoint.y || thePosition.z != mTargetPoint.z) {
      // An attack move lets the unit leave the ground it was holding.
      if (mForcedMove == 0) inUnit->mHoldUntilTime = 0;
    } else {
      theAction = mShouldFace != 0 ? kkdActionTurnToUnitFacing : kkdaidIdle;
    }
  }
  // The action is set first because DispatchAction receives just the unit and has to find the new
  // action there.
  inUnit->SetAction(theAction);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

KDUnitConditionFunction KDUGLocation::GetConditionTest(int32_t inConditionID) const {
  return FindConditionTest(inConditionID);
}

// Static, so that the heal goal's lookup can fall back on it. Ids not listed here go on to the
// base goal.
KDUnitConditionFunction KDUGLocation::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case kkdCondHasMovedIntoAttackRange: return &HasMovedIntoAttackRange;
    case kkdCondFacingNotRequired: return &UnitFacingNotRequired;
    case kkdCondCompletedUnitFacing: return &CompletedUnitFacing;
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

bool KDUGLocation::IsFacingYaw(const KDComplexUnit& inUnit, float inYaw) {
  // The model's forward direction is its +Y axis. Transforming it as a normal applies the rotation
  // and leaves out the position.
  const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit.mModelTransformation);
  // Negating x makes yaw 0 point along +Y and grow toward -X: an axis of (-1, 0) gives atan2(1,
  // 0), a quarter turn.
  const float theHeading = UMArcTan2(-theAxis.x, theAxis.y);
  float theDifference = theHeading - inYaw;
  // Brings the difference back to the short way round. A heading of 3.14 and a yaw of -3.14 differ
  // by 6.28, which becomes about -0.003 and passes as facing. One step is enough as long as inYaw
  // lies within plus or minus pi.
  if (theDifference > kumPi) {
    theDifference -= kumTwoPi;
  } else if (theDifference < -kumPi) {
    theDifference += kumTwoPi;
  }
  return -kkdFacingTolerance <= theDifference && theDifference <= kkdFacingTolerance;
}

// ============================================================ KDUGHealUnit

KDUGHealUnit::KDUGHealUnit(KDComplexUnit* inHealee, uint8_t inPlayerInitiated)
    : KDUGLocation(inHealee != nullptr ? inHealee->GetPosition() : GE3DPoint{}, inPlayerInitiated, 0, 0, 0.0f, 0, 0, 0,
                   0, 0) {
  // The base constructor has set the type to kkdugtLocation, so it must be changed afterwards.
  // Queue scans and the move goal's IsEquivalent tell the goals apart by it.
  mGoalType = kkdugtHealUnit;
  mHealee = inHealee;
  // This goal owns one reference to its healee, given back by the destructor or by SetHealee.
  if (mHealee != nullptr) mHealee->Reference();
}

// The restore form: mHealee stays unset until RepairPointers turns the id read by Restore into a
// unit.
KDUGHealUnit::KDUGHealUnit(uint8_t inPlayerInitiated) : KDUGLocation(inPlayerInitiated, 0, 0, 0, 0, 0, 0) {
  mGoalType = kkdugtHealUnit;
}

KDUGHealUnit::~KDUGHealUnit() {
  if (mHealee == nullptr) return;
  // The healee's own regeneration rate replaces the rate this healer claimed.
  if (mHealee->mClassUpgrade != nullptr) {
    // The larger of the two record values wins, so 2 and 3 give 3.
    mHealee->mHealRate = std::max(mHealee->mClassUpgrade->mRecordWord488Base, mHealee->mClassUpgrade->mRecordWord488Value);
  }
  mHealee->mCareUnit = nullptr;
  // Comes last because it may give up the final reference; the healee must not be touched after
  // it.
  mHealee->Dereference();
}

// The clone takes its own reference through the constructor. The time already spent toward the
// next heal is not carried over.
std::unique_ptr<KDUnitGoal> KDUGHealUnit::Clone() const {
  return std::make_unique<KDUGHealUnit>(mHealee, mPlayerInitiated);
}

// Goes straight to KDUnitGoal's dump, leaving out the move goal's lines. A missing healee prints
// as ffffffff here but adds 0 to the checksum.
ESResult KDUGHealUnit::DumpOOSInformation(FSBasicFile& outFile) const {
  const uint32_t theID = mHealee != nullptr ? mHealee->mUnitID : 0xFFFFFFFFu;
  ESResult theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  KDUGHealUnit - Healee unit id is #%08x\n", theID);
  if (theResult == keseOK) {
    theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  KDUGHealUnit - Elasped Time in Milliseconds %d\n", mElapsed);
  }
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

// Leaves out the move goal's fields, in step with the dump. The stored target point is no measure
// of this goal, since GetTargetPoint follows the healee.
uint32_t KDUGHealUnit::GetChecksumValue() const {
  return (mHealee != nullptr ? mHealee->mUnitID : 0u) + static_cast<uint32_t>(mElapsed) + KDUnitGoal::GetChecksumValue();
}

void KDUGHealUnit::GetDebugDetails(std::string& ioText) const {
  ioText += "Heal\n";
  if (mHealee == nullptr) return;
  // Kept in a named local because AppendFormat receives only the pointer from c_str, which must
  // stay valid during the call.
  const std::string theName = mHealee->mUnitClass != nullptr ? mHealee->mUnitClass->mName.ToUTF8() : std::string();
  const int32_t theMaximum = mHealee->GetMaxHitPoints();
  // A maximum of 0 prints 0 percent instead of dividing by it; 45 of 60 prints 75.00%.
  const double thePercent =
      theMaximum != 0 ? 100.0 * static_cast<double>(mHealee->mHitPoints) / static_cast<double>(theMaximum) : 0.0;
  AppendFormat(ioText, "Target Unit: %s at (%d,%d)\nTarget Health: %d/%d (%.2f%%)\n", theName.c_str(), mHealee->mTileX,
               mHealee->mTileY, mHealee->mHitPoints, theMaximum, thePercent);
}

// The units carrying the goals play no part: healing the same healee is the same order, with no
// regard to groups or positions.
bool KDUGHealUnit::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGHealUnit*>(inOtherGoal);
  return theOther != nullptr && theOther->mGoalType == mGoalType && theOther->mHealee == mHealee;
}

// Asked anew on each call, so the target moves along with the healee. The point stored at
// construction serves only while there is no healee.
void KDUGHealUnit::GetTargetPoint(GE3DPoint& outPoint) const {
  outPoint = mHealee != nullptr ? mHealee->GetPosition() : mTargetPoint;
}

int32_t KDUGHealUnit::GetCommandID() const { return kkdActionTurnToFaceHealee; }

void KDUGHealUnit::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // Outside the turning action a heal goal behaves as a move, which includes the group's final
  // repath.
  if (inUnit->GetActionID() != kkdActionTurnToFaceHealee) {
    KDUGLocation::Update(inUnit);
    return;
  }
  inUnit->mPhysicsAction = 1;  // the engage step: stand and turn
  const KDUnitClass* theClass = inUnit->mUnitClass;
  // The animation starts only if the unit still has to turn, its class has a turning animation and
  // that one is not already playing. Without the last test each update would start it again.
  if (theClass != nullptr && mHealee != nullptr && !theClass->IsFacingUnit(inUnit, mHealee, false) &&
      !theClass->TestFlag(kkdClassFlagNoTurnAnimation) && inUnit->mAnimation != kkdTurnAnimationSlot) {
    inUnit->PlayAnimation(kkdTurnAnimationSlot, -1, 0, false);
  }
  // Drops what is left of the path, so the unit does not walk on while it turns.
  inUnit->ClearWaypoints();
}

// Reads neither the base record nor the move goal's, matching Persist: a flag, then the healee's
// id and the elapsed time if the flag is set. The id cannot be resolved yet; RepairPointers does
// that.
ESResult KDUGHealUnit::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  ESResult theResult = inFile.Read(mHasRestoredHealee);
  if (theResult == keseOK && mHasRestoredHealee != 0) {
    theResult = inFile.Read(mRestoredHealeeID);
    if (theResult == keseOK) theResult = inFile.Read(mElapsed);
  }
  return theResult;
}

// With no healee the record is the flag alone, and Restore relies on that to know nothing follows.
ESResult KDUGHealUnit::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  // A goal read but not yet repaired writes the id it read.
  const uint8_t theHasHealee = mHealee != nullptr || mHasRestoredHealee != 0 ? 1 : 0;
  ESResult theResult = outFile.Write(theHasHealee);
  if (theResult == keseOK && theHasHealee != 0) {
    theResult = outFile.Write(mHealee != nullptr ? mHealee->mUnitID : mRestoredHealeeID);
    if (theResult == keseOK) theResult = outFile.Write(mElapsed);
  }
  return theResult;
}

ESResult KDUGHealUnit::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  KDUnitGoal::RepairPointers(inMajor, inMinor);
  // A goal that already has its healee is left as it is, so repeating the call takes no second
  // reference.
  if (mHealee != nullptr) return keseOK;
  RTSUnit* theFound = mHasRestoredHealee != 0 ? gWorld.FindUnit(mRestoredHealeeID) : nullptr;
  KDComplexUnit* theHealee = theFound != nullptr ? static_cast<KDUnit*>(theFound)->mComplexUnit : nullptr;
  // Reached when no id was read, the unit no longer exists or it has no complex unit. The distinct
  // result tells the caller that the goal has lost its target.
  if (theHealee == nullptr) return kkdGoalUnitGone;
  mHealee = theHealee;
  mHealee->Reference();
  // From here the live pointer counts. Were the flag kept, a healee later replaced by null would
  // still be saved under the old id.
  mHasRestoredHealee = 0;
  return keseOK;
}

KDUnitConditionFunction KDUGHealUnit::GetConditionTest(int32_t inConditionID) const {
  return FindConditionTest(inConditionID);
}

// Ids of the move goal still work on a heal goal, because the lookup goes on from here to
// KDUGLocation and then to the base.
KDUnitConditionFunction KDUGHealUnit::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case kkdCondTargetNeedsHealing: return &TargetNeedsHealing;
    case kkdCondHealeeInHealingRange: return &HealeeInHealingRange;
    case kkdCondGoalIsHeal: return &GoalIsHeal;
    case kkdCondFacingHealee: return &FacingHealee;
    case kkdCondHealeeDestroyed: return &HealeeDestroyed;
    case kkdCondHealeeNoLongerVisible: return &HealeeNoLongerVisible;
    default: return KDUGLocation::FindConditionTest(inConditionID);
  }
}

// Reacts only if the replaced unit is this goal's healee. A null replacement leaves the goal
// without one, which HealeeDestroyed then reports as true.
void KDUGHealUnit::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld == nullptr || inOld != mHealee) return;
  SetHealee(ComplexOf(inNew));
}

void KDUGHealUnit::SetHealee(KDComplexUnit* inHealee) {
  // The new reference is taken before the old one is dropped. If both are the same unit and this
  // goal holds its last reference, the other order would destroy it in between.
  if (inHealee != nullptr) inHealee->Reference();
  KDComplexUnit* const theOld = mHealee;
  mHealee = inHealee;
  // Time gathered on the old healee does not count for the new one, which waits a full interval
  // for its first heal.
  mElapsed = 0;
  if (theOld != nullptr) {
    // Gives up the claim, so that TargetNeedsHealing no longer turns other healers away from the
    // old healee.
    theOld->mCareUnit = nullptr;
    theOld->Dereference();
  }
}

bool KDUGHealUnit::CanStartOnUnit(KDComplexUnit* inUnit) { return KDCanHealUnit(inUnit, mHealee); }

// Each call adds one simulation tick to the elapsed time and heals once the interval is passed.
// Nothing is counted during a cinematic or on a healee below 1 hit point.
void KDUGHealUnit::PerformWork(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || mHealee == nullptr || gWorld.mCinematic || mHealee->mHitPoints < 1) return;
  // Tested on each call and not just at the start, since the players' stance can change while the
  // healing goes on.
  if (HealeeOwnerIsHostile(*inUnit, *mHealee)) return;
  mHealee->mCareUnit = inUnit;
  const uint32_t theTick = gSimulationSeam.mTickLength;
  // A tick length of 0 counts as 1 ms, so the time still advances.
  mElapsed += theTick != 0 ? static_cast<int32_t>(theTick) : 1;
  // The interval must be exceeded, not just reached. With 50 ms ticks from 0, the 20th call stands
  // at 1000 and returns; the 21st reaches 1050 and heals.
  if (mElapsed <= kkdHealInterval) return;
  // Capped at the maximum: 95 hit points plus a rate of 10 stop at 100 if that is the maximum.
  mHealee->SetHitPoints(std::min(mHealee->mHitPoints + HealRateOf(*inUnit), mHealee->GetMaxHitPoints()), true);
  // Subtracting instead of clearing keeps the excess. The 50 ms left over in the example above
  // make the next heal come after 20 calls, so the average stays at one per interval.
  mElapsed -= kkdHealInterval;
  mHealee->StartEffect(kkdHealEffectEvent, 0);
}
