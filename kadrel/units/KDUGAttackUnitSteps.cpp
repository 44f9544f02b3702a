// The attack-unit order's behaviour: its condition tests, which the unit's
// behaviour script asks, and its steps for the attack actions (firing,
// facing, the gate switch, a lost target and backing off).
#include <cmath>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// The unit's action ids, compared with GetActionID in Update. kActCheckRange has no step there; it
// is the action a unit is put into once a lost target has been replaced.
enum : int32_t {
  kActAttackEnemyUnit = 2001,
  kActFaceEnemyUnit = 2012,
  kActCheckRange = 2013,
  kActInitialAttackState = 2016,
  kActChangeTargetForSpecialEnemy = 2031,
  kActReacquireEnemyUnit = 5002,
  kActMoveOutOfMinimumRange = 8023,
};

// The kState values are bits of one unit (TestStateBit), the kFlag values below are flags of its
// class (TestFlag). They are separate number ranges, so 29 stands for a collision attack in one
// and for no turn animation in the other.
constexpr uint32_t kStateDying = 4;
constexpr uint32_t kStateFiresFromHere = 9;
constexpr uint32_t kStateSecondaryAttackUsed = 18;
constexpr uint32_t kStateCollisionRetarget = 20;
constexpr uint32_t kStateCollisionAttack = 29;
constexpr uint32_t kFlagSecondaryAttack = 30;
constexpr uint32_t kFlagReportsAttacks = 22;
constexpr uint32_t kFlagNoTurnAnimation = 29;
constexpr uint32_t kFlagTargetNeedsOption = 26;
constexpr int32_t kSlotTurn = 13;
constexpr int32_t kSlotAttack = 11;
constexpr int32_t kSlotHighAttack = 8;
constexpr int32_t kKindNaval = 4;
constexpr int32_t kKindGate = 25;
constexpr int32_t kKindNoTurnAnimation = 39;
constexpr int32_t kCategoryBuilding = 3;
constexpr int32_t kCategoryNaval = 7;
constexpr int32_t kStateChangeAttack = 3000;
constexpr int32_t kPhysicsEngage = 1;
constexpr int32_t kClassAnyTarget = 1385;
/// The heading difference, radians, beyond which a unit turns instead of
/// firing from the side (about 76.5 degrees).
constexpr float kStrafeHeading = 1.335177f;
constexpr float kPi = 3.14159265f;

// Gives null for a null unit as well as for one without a complex part, so the conditions need a
// single null check.
KDComplexUnit* ComplexOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }
// The script hands goals over as void*, so the pointer must have been a KDUnitGoal* before it lost
// its type. The dynamic_cast then gives null for a goal of another type, and the conditions answer
// with their fallback.
KDUGAttackUnit* AttackOf(void* inGoal) { return dynamic_cast<KDUGAttackUnit*>(static_cast<KDUnitGoal*>(inGoal)); }
KDUnit* TargetOf(void* inGoal) {
  const KDUGAttackUnit* theGoal = AttackOf(inGoal);
  return theGoal != nullptr ? theGoal->GetTargetUnit() : nullptr;
}

float RangeOf(const KDComplexUnit& inUnit) { return inUnit.GetAttackRange(); }

/// The yaw the unit's forward axis (its local +y) points to.
float YawOf(const KDComplexUnit& inUnit) {
  // The axis is transformed as a direction, so the unit's position in the matrix has no effect on
  // the yaw.
  const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit.mModelTransformation);
  return UMArcTan2(-theAxis.x, theAxis.y);
}

/// |a - b| brought into [0, pi].
float HeadingGap(float inA, float inB) {
  // Headings wrap, so a plain difference can be too large: 3.0 and -3.0 differ by 6.0, which is
  // above pi and becomes 2 pi - 6.0, about 0.28. Without this, two nearly equal headings on either
  // side of pi would look opposed.
  float theGap = std::fmod(std::fabs(inA - inB), 2.0f * kPi);
  if (theGap > kPi) theGap = 2.0f * kPi - theGap;
  return theGap;
}

// With inArc the class is asked about its firing arc, without it about facing the target proper. A
// unit without a class faces nothing.
bool Faces(const KDComplexUnit& inUnit, const KDUnit& inTarget, bool inArc) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsFacingUnit(&inUnit, &inTarget, inArc);
}

bool Flies(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && (inUnit.mUnitClass->mMovementDomain & kkdmdAir) != 0;
}

bool Pursues(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mTargetValues.mPursues != 0;
}

// Being off the map is marked by the x coordinate alone. Callers may use the target's tile only
// after this test has returned false.
bool IsMissingTarget(const KDUnit* inTarget) { return inTarget == nullptr || inTarget->mTileX == kRTSOffMap; }

// ---- Tests shared by several conditions.

/// The reach test with its option: the in-range test of the class is the
/// range reach of the shared functions in both forms.
bool ReachTest(KDComplexUnit& inUnit, KDUnit& inTarget) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return false;
  // Either the class id or the any-target value skips the damage test. State bit 9 in the return
  // below replaces only the range part: a unit that cannot damage the target still fails, wherever
  // it stands.
  const bool theMayHit = theClass->mClassID == kClassAnyTarget || theClass->mTargetValues.mAnyTarget != 0 ||
                         inUnit.CanDamageUnit(&inTarget);
  return theMayHit && (KDIsTargetInReach(inUnit, inTarget) || inUnit.TestStateBit(kStateFiresFromHere));
}

/// The reachability test; an unreachable target goes on the ignore list.
bool Reachable(KDComplexUnit& inUnit, KDUGAttackUnit& inGoal, KDUnit& inTarget) {
  const KDComplexUnit* theCarrier = inUnit.mContainer;
  // A unit inside a carrier that lets it fire from within cannot walk closer, so reach from here
  // decides alone. This path neither looks at the tries nor touches the ignore list.
  if (theCarrier != nullptr && theCarrier->mUnitClass != nullptr &&
      theCarrier->mUnitClass->mTargetValues.mFiresFromInside != 0) {
    return KDIsTargetInReach(inUnit, inTarget);
  }
  GE2DPoint thePoint;
  // The goal's aux value caps the attempts: at 25 the path question is still asked, at 26 the
  // target counts as unreachable without asking. The point found is dropped, since only the yes or
  // no is wanted here.
  const bool theReachable = inGoal.mAuxValue < 26 && KDCanReachTargetInRange(inUnit, &inTarget, thePoint);
  // This makes the test change the unit: a negative answer adds the target to its ignore list,
  // once. Conditions that call Reachable are therefore not free of side effects.
  if (!theReachable && inTarget.mComplexUnit != nullptr && !inUnit.IsIgnoredTarget(&inTarget)) {
    inUnit.AddIgnoredTarget(&inTarget);
  }
  return theReachable;
}

/// Whether the class's movement allows strafing at all (the first three
/// conditions of IsNotMovingToBetterStrafePosition).
bool CannotStrafe(const KDComplexUnit& inUnit, const KDUnit* inTarget) {
  // True means no strafing, which holds for every class that does not fly and for kinds 33 and 14.
  // A null target also gives true, so callers may use the target once this returned false.
  const KDUnitClass* theClass = inUnit.mUnitClass;
  return theClass == nullptr || !Flies(inUnit) || theClass->mKind == 33 || theClass->mKind == 14 || inTarget == nullptr;
}

// ---- The condition table.

bool ShouldRepositionForCombat(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUGAttackUnit* theGoal = AttackOf(g);
  KDUnit* t = TargetOf(g);
  if (c == nullptr || theGoal == nullptr || t == nullptr || CannotStrafe(*c, t) || !c->mWaypoints.empty()) return false;
  // The limit is a squared distance, so 8.0 is about 2.83. Farther away the unit does not
  // reposition.
  if (KDGetSquaredDistanceToTarget(*c, t, -10000.0f, -10000.0f) > 8.0f) return false;
  if (HeadingGap(KDGetHeadingBetweenObjects(*c, *t), YawOf(*c)) < kStrafeHeading || Faces(*c, *t, true)) return false;
  const KDComplexUnit* theTarget = t->mComplexUnit;
  // When the target is attacking this unit in turn, the unit stays put if the target is turned
  // away beyond the strafe limit or already faces it. Only a target in between, within the limit
  // but not yet facing, still lets it reposition.
  if (theTarget != nullptr && KDGoalAimsAt(theTarget->mCurrentGoal, kkdugtAttackUnit, c) &&
      (HeadingGap(KDGetHeadingBetweenObjects(*theTarget, *c), YawOf(*theTarget)) >= kStrafeHeading ||
       Faces(*theTarget, *c, false))) {
    return false;
  }
  theGoal->mComputeReposition = 1;
  return true;
}

bool EnemyUnitDestroyed(KDUnit*, void* g) {
  const KDUnit* t = TargetOf(g);
  if (IsMissingTarget(t)) return true;
  // A target at zero hit points whose dying bit is set is not yet reported as destroyed; the
  // answer turns true once that bit is clear. A target without a complex part has no such phase
  // and counts as destroyed at once.
  if (t->mHitPoints > 0) return false;
  return t->mComplexUnit == nullptr || !t->mComplexUnit->TestStateBit(kStateDying);
}

bool UnitInWeaponRange(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  return c != nullptr && t != nullptr && ReachTest(*c, *t);
}

bool UnitNotOnMap(KDUnit*, void* g) {
  const KDUnit* t = TargetOf(g);
  // A target inside a container counts as off the map too, even if its tile is valid.
  return IsMissingTarget(t) || (t->mComplexUnit != nullptr && t->mComplexUnit->mContainer != nullptr);
}

bool EnemyUnitLeftLOS(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  if (c == nullptr || t == nullptr) return true;
  const float theSight = c->GetLineOfSight();
  // A unit that shoots farther than it sees relies on what its owner sees, because its own sight
  // would end the attack on targets still within range. Other units compare squared distances with
  // their own sight: at sight 6 the target is lost beyond 36.
  if (RangeOf(*c) > theSight) {
    const KDPlayer* theOwner = c->GetOwner();
    return theOwner == nullptr || !KDIsUnitVisibleToPlayer(*t, *theOwner, 1);
  }
  return c->DistanceSquaredTo(*t) > theSight * theSight;
}

bool EnemyUnitMoving(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  const KDUnit* t = TargetOf(g);
  // A moving target counts only while it is outside the firing arc; one that moves but stays in
  // the arc gives false.
  return c != nullptr && t != nullptr && t->mComplexUnit != nullptr && t->mComplexUnit->mCurrentSpeed > 0.0f &&
         !Faces(*c, *t, true);
}

/// The body a part belongs to (the unit itself when it is no part); a loop
/// of damaged links stops where it closes.
KDUnit* RootOf(KDUnit& inUnit) {
  KDComplexUnit* theRoot = inUnit.mComplexUnit;
  if (theRoot == nullptr) return &inUnit;
  // The step limit ends the walk after 64 links, so links that form a ring cannot hang the
  // simulation.
  for (int32_t theSteps = 0; theRoot->mDamageRedirect != nullptr && theSteps < 64; ++theSteps) {
    theRoot = theRoot->mDamageRedirect;
  }
  return theRoot;
}

bool EnemyUnitNoLongerVisible(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  const KDPlayer* theOwner = c != nullptr ? c->GetOwner() : nullptr;
  if (t == nullptr || theOwner == nullptr) return true;
  // A computer player asks only whether the target is in its sight.
  if (!theOwner->IsHuman()) return !KDIsUnitVisibleToPlayer(*t, *theOwner, 1);
  // A human player's unit keeps a target it does not see while it is out
  // of reach and the player remembers it where it stands.
  KDUnit& theRoot = *RootOf(*t);
  // Visibility is asked of the whole body rather than the targeted part, so a hidden part of a
  // visible body remains a valid target.
  if (KDIsUnitVisibleToPlayer(theRoot, *theOwner, 1)) return false;
  // Once the unit could fire at the unseen target, the remembered image no longer helps and the
  // target counts as lost. Farther away, the image on the body's tile keeps the attack going.
  if (ReachTest(*c, *t)) return true;
  const auto* const theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  const KDTile* const theTile = theMap != nullptr ? theMap->GetKDTile(theRoot.mTileX, theRoot.mTileY) : nullptr;
  return !gDoppelgangerManager.HasImageOf(theTile, &theRoot, theOwner->GetNumber());
}

bool FacingEnemyUnit(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  const KDUnit* t = TargetOf(g);
  return c != nullptr && t != nullptr && Faces(*c, *t, false);
}

bool EnemyUnitInsideFiringArch(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  const KDUnit* t = TargetOf(g);
  return c != nullptr && t != nullptr && Faces(*c, *t, true);
}

bool ReadyToFireAgain(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // Any countdown below 1 is ready; it need not have reached exactly 0.
  return c != nullptr && c->mCombatState.mReloadCountdown < 1;
}

bool UnitOnTileBorderingTarget(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  const KDUnit* t = TargetOf(g);
  if (c == nullptr || IsMissingTarget(t)) return false;
  int32_t theX = t->mTileX;
  int32_t theY = t->mTileY;
  // The target's own tile is the starting value, then the footprint tile nearest to the unit is
  // used, so large targets are measured from their edge. With that tile at (10, 10), a unit at
  // (11, 9) borders it and one at (12, 10) does not; standing on the tile itself also counts.
  c->GetNearestFootprintTile(*t, theX, theY);
  return std::abs(theX - c->mTileX) <= 1 && std::abs(theY - c->mTileY) <= 1;
}

bool AttackerIsRangedUnit(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // A range of exactly 1.0 is still melee. AttackerIsMeleeUnit is the opposite of this test for
  // complex units, but both are false without one.
  return c != nullptr && RangeOf(*c) > 1.0f;
}

bool AttackerIsMeleeUnit(KDUnit* u, void* g) { return ComplexOf(u) != nullptr && !AttackerIsRangedUnit(u, g); }

bool EnemyUnitMoved(KDUnit*, void* g) {
  const KDUGAttackUnit* theGoal = AttackOf(g);
  const KDUnit* t = TargetOf(g);
  // Compares with the tile the goal remembers and does not refresh it, so the answer stays true
  // until the goal takes a new tile. Without a target both this and EnemyUnitHasNotMovedOneTile
  // are false, so one is not simply the negation of the other.
  return theGoal != nullptr && t != nullptr && (t->mTileX != theGoal->mLastTileX || t->mTileY != theGoal->mLastTileY);
}

bool EnemyUnitHasNotMovedOneTile(KDUnit*, void* g) {
  const KDUGAttackUnit* theGoal = AttackOf(g);
  const KDUnit* t = TargetOf(g);
  return theGoal != nullptr && t != nullptr && t->mTileX == theGoal->mLastTileX && t->mTileY == theGoal->mLastTileY;
}

bool CeaseFire(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  // With nothing to shoot at or with, the answer is to stop, unlike most conditions here, which
  // fall back to false.
  if (c == nullptr || t == nullptr || c->mUnitClass == nullptr) return true;
  if (c->mUnitClass->GetTargetCategory() == kCategoryNaval) {
    const KDComplexUnit* theTarget = t->mComplexUnit;
    // Naval attackers are judged by this line alone and do not get to the hostility test below.
    // They cease fire on a target whose class has a negative depth while it is not below the
    // surface.
    return theTarget != nullptr && theTarget->mUnitClass != nullptr && theTarget->mUnitClass->mDepth < 0.0f &&
           theTarget->mIsBelowWaterSurface == 0;
  }
  const KDPlayer* theOwner = c->GetOwner();
  const bool theFriendly = t->mPlayer == c->mPlayer || theOwner == nullptr || !theOwner->IsHostileToward(t->mPlayer);
  // A target of the same player or of one the owner is not hostile to stops the fire, unless the
  // unit is set to attack everyone. A unit without an owner treats its targets as friendly.
  return theFriendly && c->mTargetState.mAttacksEveryone == 0;
}

bool EnemyIsBuilding(KDUnit*, void* g) {
  KDUnit* t = TargetOf(g);
  return t != nullptr && t->mUnitClass != nullptr && t->mUnitClass->GetTargetCategory() == kCategoryBuilding;
}

bool BlockedByWall(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  // Classes with a special attack are not held up by walls, so the line is not traced for them.
  // The blocker and its tile are dropped; only the yes or no counts.
  if (c == nullptr || t == nullptr || c->mUnitClass == nullptr || c->mUnitClass->mTargetValues.mSpecialAttack != 0) {
    return false;
  }
  KDUnit* theBlocker = nullptr;
  int32_t theX = 0;
  int32_t theY = 0;
  return KDIsLineOfFireBlocked(*c, *t, theBlocker, theX, theY);
}

bool TargetIsNotDefensiveBuilding(KDUnit*, void* g) {
  KDUnit* t = TargetOf(g);
  return t != nullptr && t->mUnitClass != nullptr && t->mUnitClass->IsBuilding() && !(t->GetAttackDamage() > 0.0f);
}

bool TargetIsSpecialEnemy(KDUnit*, void* g) {
  KDUnit* t = TargetOf(g);
  const KDComplexUnit* theGate = t != nullptr ? t->mComplexUnit : nullptr;
  if (theGate == nullptr || theGate->mUnitClass == nullptr || theGate->mUnitClass->mKind != kKindGate) return false;
  // The gate's link test: a gate joined on both sides is part of a wall.
  const bool theLinked =
      theGate->mTargetState.mPreviousChainPart != nullptr && theGate->mTargetState.mNextChainPart != nullptr;
  const KDComplexUnit* theRoot = theGate;
  while (theRoot->mTargetState.mPreviousChainPart != nullptr) theRoot = theRoot->mTargetState.mPreviousChainPart;
  return !theLinked && theRoot->mActionID != 15001;
}

bool IsNotMovingToBetterStrafePosition(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  // False, meaning the unit is on its way to a better angle, needs a strafing flyer that still has
  // waypoints and a target already in reach. Even then, a target in the arc or a heading gap under
  // the strafe limit turns the answer back to true.
  if (c == nullptr || CannotStrafe(*c, t) || c->mWaypoints.empty() || !KDIsTargetInReach(*c, *t)) return true;
  return Faces(*c, *t, true) || HeadingGap(YawOf(*c), KDGetHeadingBetweenObjects(*c, *t)) < kStrafeHeading;
}

bool IsInGoodStrafePosition(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  if (c == nullptr || CannotStrafe(*c, t)) return true;
  return Faces(*c, *t, true) || HeadingGap(YawOf(*c), KDGetHeadingToUnit(*c, *t)) < kStrafeHeading;
}

/// 0.85 x the square of the upgrade's attack range.
bool HasStrafeRoom(KDComplexUnit& inUnit, KDUnit& inTarget) {
  const float theRange = RangeOf(inUnit);
  // Works on squared distances, so 0.85 of the square is about 92% of the range itself. At range 5
  // the limit is 21.25, which is a distance of about 4.61; closer than that there is too little
  // room.
  return KDGetSquaredDistanceToTarget(inUnit, &inTarget, -10000.0f, -10000.0f) >= 0.85f * theRange * theRange;
}

bool HasEnoughRangeForGoodStrafeAttack(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  // Units that cannot strafe report enough room, and HasNotEnoughRangeForGoodStrafeAttack reports
  // false for them. The two conditions are exact opposites, so a script may branch on either one.
  return c == nullptr || CannotStrafe(*c, t) || HasStrafeRoom(*c, *t);
}

bool HasNotEnoughRangeForGoodStrafeAttack(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  return c != nullptr && !CannotStrafe(*c, t) && !HasStrafeRoom(*c, *t);
}

bool CheckRangeShouldFaceEnemyUnit(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUGAttackUnit* theGoal = AttackOf(g);
  KDUnit* t = TargetOf(g);
  if (c == nullptr || theGoal == nullptr || t == nullptr) return false;
  // Classes that do not pursue take the plain reach test and leave the retarget bit alone.
  if (!Pursues(*c)) return ReachTest(*c, *t);
  if (ReachTest(*c, *t)) return true;
  // ReachTest accepts bit 9 only for a target the unit may damage; here the bit is enough without
  // that.
  if (c->TestStateBit(kStateFiresFromHere)) return true;
  const float theRange = RangeOf(*c);
  // A pursuing unit that falls short but is fairly near may look for someone closer: this bit is
  // what ShouldAttackNewUnitDueToCollision requires. The limit is about 1.58 ranges; at range 4
  // the squared distance must be under 40. An attack ordered by the player is left on its chosen
  // target.
  if (theGoal->mPlayerInitiated == 0 &&
      2.5f * theRange * theRange > KDGetSquaredDistanceToTarget(*c, t, -10000.0f, -10000.0f)) {
    c->SetStateBit(kStateCollisionRetarget, true);
  }
  return false;
}

bool NextWaypointShouldFaceEnemyUnit(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUnit* t = TargetOf(g);
  return c != nullptr && t != nullptr && ReachTest(*c, *t);
}

bool ShouldAttackNewUnitDueToCollision(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUGAttackUnit* theGoal = AttackOf(g);
  KDUnit* t = TargetOf(g);
  // Besides the retarget bit, this needs an attack not ordered by the player and an expired hold
  // time. The hold time keeps the search from running at each query of the script.
  if (c == nullptr || theGoal == nullptr || !c->TestStateBit(kStateCollisionRetarget) || theGoal->mPlayerInitiated != 0 ||
      KDGetGameClock() < c->mHoldUntilTime || t == nullptr || t->mComplexUnit == nullptr) {
    return false;
  }
  KDFOFindNewTargetInMeleeRangeForCollisionAttack theScreen(*c, t,
                                                           KDGetSquaredDistanceToTarget(*c, t, -10000.0f, -10000.0f));
  const bool theOption = t->mUnitClass != nullptr && t->mUnitClass->TestFlag(kFlagTargetNeedsOption);
  // Searches one tile around the unit, with the distance to the current target given to the
  // screen. A hit returns true without setting a new hold time.
  if (KDFindNewTargetInSquare(theScreen, theGoal, *c, U2DPoint{c->mTileX, c->mTileY}, 1, theOption, theOption)) {
    return true;
  }
  const int32_t theInterval = c->mUnitClass != nullptr ? c->mUnitClass->mTargetSearchInterval : 0;
  // After a failed search the unit waits a third of its class's search interval, in whole clock
  // units: an interval of 1000 gives 333. Without a class the wait is 0 and the next query
  // searches again.
  c->mHoldUntilTime = KDGetGameClock() + static_cast<uint32_t>(theInterval / 3);
  return false;
}

bool ShouldTransferToMoveInRangeGoal(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUGAttackUnit* theGoal = AttackOf(g);
  KDUnit* t = TargetOf(g);
  if (c == nullptr || theGoal == nullptr || t == nullptr || Pursues(*c) || !c->mWaypoints.empty() ||
      c->mContainer != nullptr || !(c->GetMoveSpeed() > 0.0f) || Flies(*c)) {
    return false;
  }
  const float theReach = RangeOf(*c) * RangeOf(*c);
  // Catches a unit whose distance is within range although the full reach test still fails. The
  // squared range must be at least 3, so range 1.7 (2.89) is left out and 1.75 (3.06) is let in.
  // The distance comes first because Reachable can put the target on the ignore list.
  return c->DistanceSquaredTo(*t) <= theReach && theReach >= 3.0f && Reachable(*c, *theGoal, *t) && !ReachTest(*c, *t);
}

bool TargetsCurrentGoalPositionHasChanged(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUGAttackUnit* theGoal = AttackOf(g);
  KDUnit* t = TargetOf(g);
  const KDComplexUnit* theTarget = t != nullptr ? t->mComplexUnit : nullptr;
  if (c == nullptr || theGoal == nullptr || !Pursues(*c) || theTarget == nullptr || theTarget->mCurrentGoal == nullptr) {
    return false;
  }
  GE3DPoint thePoint;
  theTarget->mCurrentGoal->GetTargetPoint(thePoint);
  const GE3DPoint& theKnown = theGoal->mTargetGoalPoint;
  if (thePoint.x == theKnown.x && thePoint.y == theKnown.y && thePoint.z == theKnown.z) return false;
  // The new point is stored before the route is checked, so one change of the target's goal is
  // answered once and the next query sees no difference.
  theGoal->mTargetGoalPoint = thePoint;
  const GE3DPoint& theDestination = theGoal->GetDestination();
  for (const KDWaypoint& theWaypoint : theTarget->mWaypoints) {
    // If the target's route still passes through this goal's destination, the unit will meet it
    // there and needs no new path. Only x and y must match, height is ignored.
    if (theWaypoint.mPoint.x == theDestination.x && theWaypoint.mPoint.y == theDestination.y) return false;
  }
  return true;
}

bool EnemyUnitReachable(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  KDUGAttackUnit* theGoal = AttackOf(g);
  KDUnit* t = TargetOf(g);
  return c != nullptr && theGoal != nullptr && t != nullptr && Reachable(*c, *theGoal, *t);
}

bool FlyOffMapAfterAttack(KDUnit* u, void*) {
  return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->mTargetValues.mFliesOffAfterAttack != 0;
}

// ---- Steps.

/// The firing step of AttackEnemyUnit.
void Fire(KDComplexUnit& ioUnit, KDUnit* inTarget) {
  KDUnitClass* const theClass = ioUnit.mUnitClass;
  if (theClass == nullptr) return;
  if (ioUnit.TestStateBit(kStateCollisionAttack) && inTarget != nullptr) {
    bool theHadCalamity = false;
    // A collision attack that was carried out replaces the whole firing step: no animation starts,
    // and waypoints and hold time stay as they were.
    if (KDCheckCollisionAttack(ioUnit, *inTarget, theHadCalamity)) return;
  }
  if (theClass->TestFlag(kFlagSecondaryAttack) && !ioUnit.TestStateBit(kStateSecondaryAttackUsed)) {
    // The secondary attack records come with the unit kinds that carry
    // one; a class without one fires its main weapon.
  }
  ioUnit.mPhysicsAction = kPhysicsEngage;
  int32_t theSlot = KDChooseAttackAnimation(ioUnit);
  // The high slot needs three things: a class with a special attack, a target whose class moves in
  // the air, and a height difference above 0.2 either way. This case is tested first, so it leaves
  // bit 9 unset even if the unit could attack from here.
  if (theClass->mTargetValues.mSpecialAttack != 0 && inTarget != nullptr && inTarget->mUnitClass != nullptr &&
      (inTarget->mUnitClass->mMovementDomain & kkdmdAir) != 0 &&
      std::fabs(inTarget->GetPosition().z - ioUnit.GetPosition().z) > 0.2f) {
    theSlot = kSlotHighAttack;
  } else if (inTarget != nullptr && KDCanAttackFromHere(ioUnit, *inTarget)) {
    theSlot = kSlotAttack;
    // From now on ReachTest accepts this unit as in range for as long as the bit stays set,
    // whatever the distance.
    ioUnit.SetStateBit(kStateFiresFromHere, true);
  }
  ioUnit.PlayAnimation(theSlot, -1, 0, false);
  // The shot itself leaves on the slot's fire frame, in the class's attack
  // step of the tick.
  ioUnit.mHoldUntilTime = 0;
  // The unit stops walking to fire. The hold time cleared just before also lifts a wait left by a
  // failed collision search.
  ioUnit.ClearWaypoints();
  if (theClass->TestFlag(kFlagReportsAttacks) && inTarget != nullptr) {
    if (KDPlayer* theOwner = ioUnit.GetOwner(); theOwner != nullptr) {
      theOwner->AddUnitStateChange(KDPUnitStateChange(kStateChangeAttack, &ioUnit, 0));
    }
  }
}

void FaceTarget(KDComplexUnit& ioUnit, const KDUnit* inTarget) {
  ioUnit.mPhysicsAction = kPhysicsEngage;
  const KDUnitClass* theClass = ioUnit.mUnitClass;
  // The turn animation starts only if the unit does not face the target yet and is not already
  // playing it; restarting it at each step would keep it on its first frames. Movement ends in
  // either case.
  if (theClass != nullptr && inTarget != nullptr && !Faces(ioUnit, *inTarget, false) &&
      !theClass->TestFlag(kFlagNoTurnAnimation) && ioUnit.mAnimation != kSlotTurn &&
      theClass->mKind != kKindNoTurnAnimation) {
    ioUnit.PlayAnimation(kSlotTurn, -1, 0, false);
  }
  ioUnit.ClearWaypoints();
}

}  // namespace

void KDAttackGoalBackOff(KDComplexUnit& ioUnit, const U2DPoint& inTargetTile) {
  const float theMinimum = ioUnit.mUnitClass != nullptr ? ioUnit.mUnitClass->mMinRange : 0.0f;
  const int32_t theCode = KDGetDirectionCodeBetweenTiles(inTargetTile.mX, inTargetTile.mY, ioUnit.mTileX, ioUnit.mTileY);
  int32_t theX = inTargetTile.mX;
  int32_t theY = inTargetTile.mY;
  // The distance is counted from the target's tile, not from the unit's: a minimum range of 2.5
  // gives 3 + 1 = 4 tiles. Rounding up and adding one puts the unit beyond the minimum, not on its
  // edge. Without a class the minimum is 0 and the result is one tile.
  KDOffsetTileByDirection(inTargetTile.mX, inTargetTile.mY, theX, theY, theCode,
                          static_cast<int32_t>(std::ceil(theMinimum)) + 1);
  // The move goes in front of the attack, which stays queued behind it. It must be in place before
  // the action is set and dispatched below, since that dispatch acts on the unit's current goal.
  ioUnit.PushGoalFront(std::make_unique<KDUGLocation>(static_cast<float>(theX), static_cast<float>(theY), 0.0f, 1, 1, 0,
                                                      0.0f, 0, 0, 0, 0, 0),
                       true, 0);
  ioUnit.SetAction(kkdaidPrepareToMove);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

bool KDAttackGoalReachTest(KDComplexUnit& inUnit, KDUnit& inTarget) { return ReachTest(inUnit, inTarget); }

// The unit is not consulted; the answer is slot 11 for all units, and Fire may still replace it.
int32_t KDChooseAttackAnimation(const KDComplexUnit&) { return kSlotAttack; }

void KDUGAttackUnit::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // The unit's current action selects the step, and actions not listed do nothing here. Steps may
  // change the unit's action or goal, so the action is read afresh where it matters later.
  switch (inUnit->GetActionID()) {
    case kActAttackEnemyUnit: Fire(*inUnit, mTarget); break;
    case kActFaceEnemyUnit: FaceTarget(*inUnit, mTarget); break;
    case kActInitialAttackState: break;
    case kActChangeTargetForSpecialEnemy:
      if (KDComplexUnit* theGate = KDComplexOf(mTarget); theGate != nullptr) {
        // An attack on a gate moves to the part of its chain nearest to the attacker. If no part
        // is found the goal keeps the target it has.
        if (KDComplexUnit* theNearest = KDFindNearestChainPart(*theGate, *inUnit); theNearest != nullptr) {
          SetTarget(theNearest);
        }
      }
      break;
    case kActReacquireEnemyUnit: {
      // The target is lost: look near it for another, else the attack ends.
      KDUnit* const theOld = mTarget;
      if (theOld != nullptr) {
        // Retargeting can replace the target and with it drop the goal's own reference. This extra
        // one keeps the old unit alive, so that the comparison below cannot match a new unit at a
        // reused address.
        theOld->Reference();
        KDRetargetAfterLostTarget(*inUnit, *theOld);
      }
      const bool theNew = mTarget != nullptr && mTarget != theOld && mTarget->mHitPoints > 0;
      if (theOld != nullptr) theOld->Dereference();
      if (theNew) {
        // The search may already have put the unit into another action; only a unit still in the
        // lost-target action is sent back to the range check.
        if (inUnit->GetActionID() == kActReacquireEnemyUnit) {
          inUnit->SetAction(kActCheckRange);
          inUnit->mUnitClass->DispatchAction(inUnit);
        }
        return;
      }
      // Advancing destroys this goal: nothing of it is touched afterwards.
      inUnit->AdvanceGoal(0);
      // If a next goal took over and set its own action, that action stands. Otherwise the unit
      // would remain in the lost-target action with nothing to attack, so it goes idle.
      if (inUnit->mCurrentGoal == nullptr || inUnit->GetActionID() == kActReacquireEnemyUnit) {
        inUnit->SetAction(kkdaidIdle);
        if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
      }
      return;
    }
    case kActMoveOutOfMinimumRange:
      if (mTarget != nullptr) KDAttackGoalBackOff(*inUnit, U2DPoint{mTarget->mTileX, mTarget->mTileY});
      break;
    default: break;
  }
}

KDUnitConditionFunction KDUGAttackUnit::FindConditionTest(int32_t inConditionID) {
  // Condition ids are a different number range from the action ids: 2013 and 2031 occur in both
  // with unrelated uses. An id not listed goes to the base table, so a new case here hides a base
  // condition of the same number.
  switch (inConditionID) {
    case 1009: return &FlyOffMapAfterAttack;
    case 1010: return &ShouldRepositionForCombat;
    case 2003: return &EnemyUnitDestroyed;
    case 2013: return &UnitInWeaponRange;
    case 2022: return &UnitNotOnMap;
    case 2023: return &EnemyUnitLeftLOS;
    case 2025: return &EnemyUnitMoving;
    case 2026: return &EnemyUnitNoLongerVisible;
    case 2027: return &FacingEnemyUnit;
    case 2028: return &EnemyUnitInsideFiringArch;
    case 2031: return &ReadyToFireAgain;
    case 2032: return &UnitOnTileBorderingTarget;
    case 2033: return &AttackerIsRangedUnit;
    case 2034: return &EnemyUnitMoved;
    case 2036: return &CeaseFire;
    case 2038: return &EnemyIsBuilding;
    case 2042: return &BlockedByWall;
    case 2046: return &TargetIsNotDefensiveBuilding;
    case 2055: return &TargetIsSpecialEnemy;
    case 2056: return &EnemyUnitHasNotMovedOneTile;
    case 2060: return &IsNotMovingToBetterStrafePosition;
    case 2061: return &IsInGoodStrafePosition;
    case 2062: return &HasEnoughRangeForGoodStrafeAttack;
    case 2063: return &HasNotEnoughRangeForGoodStrafeAttack;
    case 2064: return &AttackerIsMeleeUnit;
    case 2065: return &CheckRangeShouldFaceEnemyUnit;
    case 2066: return &NextWaypointShouldFaceEnemyUnit;
    case 2067: return &ShouldAttackNewUnitDueToCollision;
    case 2070: return &ShouldTransferToMoveInRangeGoal;
    case 2071: return &TargetsCurrentGoalPositionHasChanged;
    case 5005: return &EnemyUnitReachable;
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

KDUnitConditionFunction KDUGAttackUnit::GetConditionTest(int32_t inConditionID) const {
  // The lookup does not depend on the goal's state, so the static table serves each instance and
  // can be asked without a goal.
  return FindConditionTest(inConditionID);
}
