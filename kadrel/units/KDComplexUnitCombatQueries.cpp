// The complex unit's answers about fighting: how hard it hits, whether a
// target or tile is within its reach, who attacks it, whom it counts as a
// friend or may convert, which targets it has given up on for a while, and
// the flight of workers that are attacked. Simulation thread, world lock
// held; distances in tiles, times absolute game clock in ms.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"

namespace kdcucombat {
constexpr uint32_t kIgnoreTime = 30000;  ///< ms an ignored target stays ignored after its last refresh
constexpr int32_t kBallisticClassID = 1476;
constexpr int32_t kMissileKindA = 9;
constexpr int32_t kMissileKindB = 11;
constexpr int32_t kAlwaysHitsProjectileID = 297;
/// A projectile class of this set reaches by its launcher's firing
/// tolerance and minimum range instead of the launcher's radius.
constexpr uint32_t kSetReachByAllowance = 379;
/// Launchers of this type get a fixed half tile instead.
constexpr int32_t kUnitTypeFixedReach = 42;
constexpr float kFixedReach = 0.5f;
constexpr int32_t kKindPassengerGain = 30;
constexpr int32_t kUnitTypeUnarmed = 17;
constexpr int32_t kUnitTypeNotFriend = 22;
constexpr int32_t kKindFriendlyBuilding = 31;
constexpr uint32_t kFlagNotFriend = 26;
constexpr uint32_t kBitAttackerReplaced = 4;
constexpr uint32_t kLaunchPointType = 2;
constexpr int32_t kActionWaitForPosition = 4026;
constexpr int32_t kActionMoveToWaitingArea = 4023;

// A true answer also guarantees that the projectile class exists, which MissileReach and
// IsInAttackRange rely on when they dereference it.
bool IsMissileProjectile(const KDUnitClass& inClass) {
  const KDUnitClass* const theProjectile = inClass.mProjectileClass.Get();
  return theProjectile != nullptr && (theProjectile->mKind == kMissileKindA || theProjectile->mKind == kMissileKindB);
}

/// The answer of one launch point: the line of fire from it is clear.
bool CanHitFromLaunchPoint(const KDComplexUnit& inUnit, const KDUnit& inTarget) {
  // A class that ignores obstacles needs no line of fire, so the trace is skipped.
  if (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mTargetValues.mIgnoresObstacles != 0) return true;
  KDUnit* theBlocker = nullptr;
  int32_t theX = 0, theY = 0;
  return !KDIsLineOfFireBlocked(inUnit, inTarget, theBlocker, theX, theY);
}

// The stance is read in one direction only, from the first player toward the second, so the order
// of the arguments matters. A missing player gives false.
bool HasZeroStanceToward(const KDPlayer* inPlayer, const KDPlayer* inOther) {
  return inPlayer != nullptr && inOther != nullptr && inPlayer->GetStance(inOther->GetNumber()) == 0;
}
}  // namespace kdcucombat

// The damage is built in order: a base, the gain from passengers for one kind of class, and last
// the unit's own factor, which therefore scales the gain too.
float KDComplexUnit::ComplexAttackDamage() const {
  // A nonzero bonus replaces AttackDamage altogether: the base is then the bonus plus the class's
  // base attack.
  const float theBase = mAttackBonus != 0.0f && mUnitClass != nullptr
                            ? mAttackBonus + static_cast<float>(mUnitClass->mBaseAttack)
                            : AttackDamage();
  float theDamage = theBase;
  if (mUnitClass != nullptr && mUnitClass->mKind == kdcucombat::kKindPassengerGain) {
    const int32_t theCapacity = mUnitClass->mContainerValues.mPassengerCapacity;
    // No room: no gain. A load above the capacity (free room below 0) counts
    // as more than full; free room above the capacity as an empty load.
    if (theCapacity > 0) {
      const int32_t theLoad = std::max(theCapacity - mFreePassengerCapacity, 0);
      const float theShare = static_cast<float>(theLoad) / static_cast<float>(theCapacity);
      // With capacity 10 and 4 places free the load is 6 and the share 0.6; a full-load gain of
      // 0.5 then multiplies the damage by 1.3.
      theDamage = theDamage * (theShare * mUnitClass->mContainerValues.mFullLoadDamageGain + 1.0f);
    }
  }
  return theDamage * mAttackFactor;
}

// The kind of weapon selects the test: ballistic first, then missile, then everything else. For a
// missile class the call may move mLaunchPointIndex, so it is not a pure query.
bool KDComplexUnit::IsInAttackRange(KDUnit* inTarget, bool inStopAtFirstFailure) {
  using namespace kdcucombat;
  const float theRange = GetAttackRange();
  // A range of exactly 0 means the unit has no attack to reach with. A dead target is out of range
  // at any distance.
  if (inTarget == nullptr || theRange == 0.0f || inTarget->mHitPoints < 1 || mUnitClass == nullptr) return false;
  const KDUnitClass& theClass = *mUnitClass;
  // The attack goal's own ballistic flag comes with the attack goals; until
  // then no goal asks for the launch-point walk, so a ballistic class always
  // takes the ballistic test.
  if (theClass.mClassID == kBallisticClassID || theClass.mTargetValues.mBallistic != 0) {
    return KDCanFireBallistic(*this, *inTarget);
  }
  if (IsMissileProjectile(theClass)) {
    // A shooter hidden in cover does not fire.
    if (KDIsUnitInCover(*this)) return false;
    const KDUnitClass& theProjectile = *theClass.mProjectileClass.Get();
    const float theReach = MissileReach(theRange);
    // Squares are compared to spare the square root; a target exactly at the reach is still within
    // it.
    if (KDGetSquaredDistanceToTarget(*this, inTarget, -10000.0f, -10000.0f) > theReach * theReach) return false;
    // This projectile must still be in reach and its shooter out of cover, but it needs no clear
    // line of fire.
    if (theProjectile.mClassID == kAlwaysHitsProjectileID) return true;
    return WalkLaunchPoints(*inTarget, inStopAtFirstFailure);
  }
  return KDCanAttackFromHere(*this, *inTarget);
}

// Needs a unit class with a projectile class and checks neither; IsInAttackRange calls it only
// after IsMissileProjectile has said yes.
float KDComplexUnit::MissileReach(float inRange) const {
  using namespace kdcucombat;
  const KDUnitClass* const theProjectile = mUnitClass->mProjectileClass.Get();
  if (!theProjectile->IsInUnitSet(kSetReachByAllowance)) return inRange + mCachedRate;
  // Tested before the allowance, so for this type neither the firing tolerance nor the minimum
  // range counts: a range of 6 gives 6.5.
  if (KDGetPlayerClassValues(mUnitClass).mUnitType == kUnitTypeFixedReach) return inRange + kFixedReach;
  // The minimum range is the class's: no improvement changes it per player.
  return inRange + KDGetBallisticAllowance(*this) + mUnitClass->mMinRange;
}

// Tries the launch points in a circle from the current one until one has a clear line. With three
// points and index 2 the order is 2, 0, 1. The index stays on the point that succeeded, or on the
// last one tried, and the next walk starts there.
bool KDComplexUnit::WalkLaunchPoints(const KDUnit& inTarget, bool inStopAtFirstFailure) {
  const int32_t n = static_cast<int32_t>(KDGetUnitAttachmentCount(*this, kdcucombat::kLaunchPointType));
  // No launch point: nothing to fire from. An index past the current
  // animation's list starts the walk at the first point.
  if (n <= 0) return false;
  if (mLaunchPointIndex < 0 || mLaunchPointIndex >= n) mLaunchPointIndex = 0;
  bool theAnswer = false;
  for (int32_t theTried = 0; theTried < n; ++theTried) {
    theAnswer = kdcucombat::CanHitFromLaunchPoint(*this, inTarget);
    // The exit comes before the index moves on, so the index still names the point the answer
    // belongs to. When asked to stop at the first failure, only the current point is tested.
    if (theAnswer || inStopAtFirstFailure || n <= 1 || theTried + 1 == n) break;
    mLaunchPointIndex = (mLaunchPointIndex + 1) % n;
  }
  return theAnswer;
}

// The counterpart of IsInAttackRange for a bare tile, without a target unit. It is const and does
// not walk the launch points.
bool KDComplexUnit::CanHitTile(int32_t inX, int32_t inY) const {
  if (mUnitClass == nullptr) return false;
  if (mUnitClass->mTargetValues.mBallistic != 0) return OverlapsTile(inX, inY);
  if (kdcucombat::IsMissileProjectile(*mUnitClass)) {
    GE3DPoint theLaunch;
    KDGetUnitLaunchPoint(*this, theLaunch);
    const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
    // The aim takes the tile's elevation, or height 0 when there is no map or no such tile.
    const GE3DPoint theAim{static_cast<float>(inX), static_cast<float>(inY),
                           theTile != nullptr ? theTile->GetElevation() : 0.0f};
    if (!KDCanProjectileClassReach(*this, theLaunch, theAim)) return false;
    // Obstacles are looked for only once the reach is confirmed, and not at all for a class that
    // ignores them.
    if (mUnitClass->mTargetValues.mIgnoresObstacles != 0) return true;
    KDUnit* theBlocker = nullptr;
    int32_t theX = 0, theY = 0;
    return !KDFindObstacleOnTileLine(U2DPoint{mTileX, mTileY}, U2DPoint{inX, inY}, theBlocker, theX, theY);
  }
  const float theRange = GetAttackRange();
  const GE2DPoint theOwn = GetPosition2D();
  const float theDx = static_cast<float>(inX) - theOwn.x;
  const float theDy = static_cast<float>(inY) - theOwn.y;
  // The edge of the range counts as inside: at range 5, a tile 3 across and 4 down gives 25 <= 25.
  return theDx * theDx + theDy * theDy <= theRange * theRange;
}

bool KDComplexUnit::IsInMeleeReach(const KDUnit& inTarget) const {
  // Only an attack range of exactly 1 counts as melee; a longer range gives false even next to the
  // target.
  if (GetAttackRange() != 1.0f) return false;
  if (mTileX == inTarget.mTileX && mTileY == inTarget.mTileY) return true;
  // A target without a class, or with a footprint below 1, is treated as one tile.
  const int32_t theSize = inTarget.mUnitClass != nullptr ? std::max(inTarget.mUnitClass->mFootprintSize, 1) : 1;
  std::vector<U2DPoint> theSides;
  std::vector<U2DPoint> theCorners;
  KDGetTilesAroundSquare(inTarget.mTileX, inTarget.mTileY, theSize, theSides);
  KDGetCornerTilesOfSquare(false, inTarget.mTileX, inTarget.mTileY, theSize, theCorners);
  const auto IsHere = [this](const U2DPoint& inTile) { return inTile.mX == mTileX && inTile.mY == mTileY; };
  // Both the tiles along the sides and the diagonal ones at the corners count as touching the
  // target.
  return std::any_of(theSides.begin(), theSides.end(), IsHere) || std::any_of(theCorners.begin(), theCorners.end(), IsHere);
}

// Looking up a target also tidies the list: an entry that has expired, or no longer fits, is
// erased on the way. Do not hold iterators into mIgnoredTargets across this call.
bool KDComplexUnit::IsIgnoredTarget(const KDUnit* inTarget, bool inOnlyWhileUnmoved) {
  if (inTarget == nullptr) return false;
  const auto theEntry = std::find_if(mIgnoredTargets.begin(), mIgnoredTargets.end(), [inTarget](const KDIgnoredTarget& inOne) {
    return inOne.mTargetID == inTarget->mUnitID;
  });
  if (theEntry == mIgnoredTargets.end()) return false;
  // The expiry moment itself already counts as over, so an entry expiring at 50000 is gone when
  // the clock reads 50000.
  if (KDGetGameClock() >= theEntry->mExpiry) {
    mIgnoredTargets.erase(theEntry);
    return false;
  }
  if (!inOnlyWhileUnmoved) return true;
  // A unit inside a container is located by the container's tile.
  const KDComplexUnit* const theHere = mContainer != nullptr ? mContainer : this;
  if (theEntry->mOwnTile == U2DPoint{theHere->mTileX, theHere->mTileY} &&
      theEntry->mTargetTile == U2DPoint{inTarget->mTileX, inTarget->mTileY}) {
    return true;
  }
  // One of the two has moved, so the reason for ignoring the target is taken as gone. The entry is
  // erased for good, and a later call that does not ask about movement will not find it either.
  mIgnoredTargets.erase(theEntry);
  return false;
}

// Checks whether the remembered attacker is still attacking this unit and forgets it if not, so a
// later call returns null until a new attacker is recorded.
KDComplexUnit* KDComplexUnit::FindCurrentAttacker() {
  KDComplexUnit* const a = mLastAttacker;
  if (a == nullptr) return nullptr;
  // A unit that stands on no tile drops its attacker without looking at the attacker's goal.
  bool theDrop = mTile == nullptr;
  const KDUnitGoal* const theGoal = a->mCurrentGoal;
  if (!theDrop && theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit) {
    // The attacker must still aim at this unit and have it in range. For a missile attacker the
    // range test may move that unit's launch point index.
    theDrop = theGoal->GetTargetUnit() != this || !a->IsInAttackRange(this, false);
    if (!theDrop && (mUnitClass == nullptr || mUnitClass->mTargetValues.mIgnoresObstacles == 0)) {
      KDUnit* theBlocker = nullptr;
      int32_t theX = 0, theY = 0;
      theDrop = KDIsLineOfFireBlocked(*a, *this, theBlocker, theX, theY);
    }
  } else if (!theDrop && theGoal != nullptr && theGoal->mGoalType == kkdugtAttackGround) {
    GE3DPoint thePoint;
    theGoal->GetTargetPoint(thePoint);
    const GE2DPoint theOwn = GetPosition2D();
    // An attack on the ground concerns this unit only inside the area of effect around the target
    // point. Without an upgrade the radius is 0, and only the exact point counts.
    const float theRadius = a->mClassUpgrade != nullptr ? a->mClassUpgrade->mAreaEffect : 0.0f;
    const float theDx = thePoint.x - theOwn.x;
    const float theDy = thePoint.y - theOwn.y;
    theDrop = theDx * theDx + theDy * theDy > theRadius * theRadius;
  } else {
    // An attacker with no goal, or with a goal of another type, is no longer attacking.
    theDrop = true;
  }
  if (theDrop) ReplaceReference(mLastAttacker, nullptr);
  // An attacker with this bit set stays remembered but is not reported.
  if (mLastAttacker == nullptr || mLastAttacker->TestStateBit(kdcucombat::kBitAttackerReplaced)) return nullptr;
  return mLastAttacker;
}

// Sends an idle or gathering unit to a random free tile around the attacker's position. True means
// that a move was started; false covers both a refusal and the case where no tile was free.
bool KDComplexUnit::FleeAttack(KDPlayer* inAttackerPlayer, const KDUnitClass* inAttackerClass, int32_t inX, int32_t inY,
                               bool inForce) {
  using namespace kdcucombat;
  if (mActionID != kkdaidGatherResource && mActionID != kActionWaitForPosition && mActionID != kkdaidIdle) return false;
  // Written as a negated comparison so that a speed that is not a number is refused too.
  if (!(GetMoveSpeed() > 0.0f) || inAttackerPlayer == nullptr) return false;
  KDPlayer* const theOwner = GetOwner();
  const bool theUnarmed = mUnitClass != nullptr && KDGetPlayerClassValues(mUnitClass).mUnitType == kUnitTypeUnarmed && GetAttackDamage() == 0.0f;
  // An attack by another player whose stance is not zero moves the unit only if it is unarmed or
  // the caller forces it.
  if (!(inAttackerPlayer == theOwner || HasZeroStanceToward(theOwner, inAttackerPlayer) || theUnarmed || inForce)) return false;
  if (mActionID == kActionWaitForPosition) {
    // A gatherer waiting for room at its resource goes to another waiting
    // place; it does not flee.
    if (mCurrentGoal != nullptr && mCurrentGoal->mGoalType == kkdugtGather &&
        mCurrentGoal->GetCommandID() == kActionMoveToWaitingArea) {
      SetAction(kActionMoveToWaitingArea);
      if (mUnitClass != nullptr) mUnitClass->DispatchAction(this);
    }
    // False is returned even when the unit was sent to another waiting place, since no flight was
    // started.
    return false;
  }
  const int32_t s = inAttackerClass != nullptr ? inAttackerClass->mFootprintSize : 1;
  std::vector<U2DPoint> theBorder;
  // Collects the outline of a square from one tile before the position to s + 1 tiles after it. At
  // 10, 10 with size 1 both axes run from 9 to 12, which gives 12 border tiles.
  for (int32_t x = inX - 1; x <= inX + s + 1; ++x) {
    for (int32_t y = inY - 1; y <= inY + s + 1; ++y) {
      const bool theEdgeColumn = x == inX - 1 || x == inX + s + 1;
      if (theEdgeColumn || y == inY - 1 || y == inY + s + 1) theBorder.push_back(U2DPoint{x, y});
    }
  }
  // Shuffled with the synchronized generator, then tried from the back.
  for (size_t i = theBorder.size(); i > 1; --i) {
    const auto j = static_cast<size_t>(KDSynchronizedRandomInt(0, static_cast<int32_t>(i) - 1));
    std::swap(theBorder[i - 1], theBorder[j]);
  }
  while (!theBorder.empty()) {
    const U2DPoint theTile = theBorder.back();
    theBorder.pop_back();
    if (!KDCanUnitStandOnTile(theTile, this)) continue;
    const GE3DPoint thePoint{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY), 0.0f};
    // The move goes in front of the current goals. The comparison with the gather action has to be
    // made before SetAction below sets another action.
    PushGoalFront(std::make_unique<KDUGLocation>(thePoint, 0, 0, 0, 0.0f, 0, 0, 0, 0, 0), mActionID == kkdaidGatherResource, 0);
    SetAction(kkdaidPrepareToMove);
    if (mUnitClass != nullptr) mUnitClass->DispatchAction(this);
    return true;
  }
  // No border tile could be stood on; goals and action are as they were.
  return false;
}

// Friendly means the same owner, or a zero stance of the other unit's owner toward this one's, the
// reverse of the direction used in FleeAttack and CanConvertTarget.
bool KDComplexUnit::IsFriendlyMobileUnit(const KDComplexUnit* inOther) const {
  using namespace kdcucombat;
  if (inOther == nullptr || inOther == this || mUnitClass == nullptr || inOther->mUnitClass == nullptr) return false;
  const KDPlayer* const theOwner = GetOwner();
  const KDPlayer* const theOtherOwner = inOther->GetOwner();
  if (!(theOtherOwner == theOwner || HasZeroStanceToward(theOtherOwner, theOwner))) return false;
  KDUnitClass& theOtherClass = *inOther->mUnitClass;
  // Flag 0 on either class rules the pair out, as does a dead unit. Buildings do not count, except
  // those of kind 31.
  return !mUnitClass->TestFlag(0) && inOther->mHitPoints > 0 && !theOtherClass.TestFlag(0) &&
         !theOtherClass.TestFlag(kFlagNotFriend) && KDGetPlayerClassValues(&theOtherClass).mUnitType != kUnitTypeNotFriend &&
         (!theOtherClass.IsBuilding() || theOtherClass.mKind == kKindFriendlyBuilding);
}

// The cheap refusals come first: a class with no conversion rate, a unit of the same owner, or one
// whose owner this player has a zero stance toward. The class decides the rest.
bool KDComplexUnit::CanConvertTarget(const KDComplexUnit* inOther) const {
  if (inOther == nullptr || mUnitClass == nullptr || mUnitClass->mConversionRate == 0.0f) return false;
  const KDPlayer* const theOwner = GetOwner();
  const KDPlayer* const theOtherOwner = inOther->GetOwner();
  if (theOwner == theOtherOwner || kdcucombat::HasZeroStanceToward(theOwner, theOtherOwner)) return false;
  return mUnitClass->CanConvert(this, inOther);
}

// Asks first whether the target's tile can be reached directly, and only if it cannot, whether the
// two units' continents are linked.
bool KDComplexUnit::CanReachUnit(const KDUnit* inOther) const {
  if (inOther == nullptr) return false;
  if (gContinentManager.IsTileReachableByUnit(this, inOther->mTileX, inOther->mTileY)) {
    const bool theNoForest = mUnitClass != nullptr && mUnitClass->mTargetValues.mNoForest != 0;
    // A reachable tile is still refused when the target stands in a forest and the class keeps out
    // of forests, unless mCanPassThrough is set on this unit.
    return !(theNoForest && mCanPassThrough == 0 && gContinentManager.GetForestAtUnit(inOther) != nullptr);
  }
  const KDAIContinent* const theOwn = gContinentManager.GetContinentOfUnit(this);
  const KDAIContinent* const theOther = gContinentManager.GetContinentOfUnit(inOther);
  // A unit that belongs to no continent cannot be linked to another, so the answer is no.
  if (theOwn == nullptr || theOther == nullptr) return false;
  return gContinentManager.AreContinentsLinkedForUnit(inOther, theOwn, theOther);
}
