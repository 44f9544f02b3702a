// Reach tests: contact, direct and ballistic fire, facing exposure.
#include "kadrel/units/KDUnitReach.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Decides whether a unit can act on another from where it stands, and whether one tile can be
// walked to from another. KDIsTargetInReach is the broad entry: the attacker's class and its
// projectile class pick the melee, direct-fire or ballistic test. The contact tests compare a
// squared distance with a reach built from both radii. The ballistic tests work from a launch
// point and an aim point, and either look for a launch angle or compute where the shot lands. No
// results are kept between calls, so each answer holds for the positions and goals of that moment.
constexpr uint32_t kReachWallFlag = 26;
constexpr uint32_t kReachBallisticSet = 411;
constexpr uint32_t kReachArcShooterFlag = 32;
constexpr int32_t kReachNavalCitizenKind = 22;
constexpr int32_t kReachProjectileKind = 9;
constexpr int32_t kReachBombKind = 11;
constexpr uint32_t kReachCarcassPoint = 5;
constexpr uint32_t kReachLaunchPoint = 10;

// The fixed 1.0 replaces the class radius for classes with this flag, whether that radius is
// larger or smaller.
float ReachRadiusOrWall(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(kReachWallFlag) ? 1.0f : KDGetUnitRadius(inUnit);
}

bool ReachSamePoint(const GE3DPoint& inA, const GE3DPoint& inB) {
  return inA.x == inB.x && inA.y == inB.y && inA.z == inB.z;
}

GE3DPoint ReachForward(const KDComplexUnit& inUnit) {
  const UMMatrix& m = inUnit.mModelTransformation;
  return GE3DPoint{m(1, 0), m(1, 1), m(1, 2)};
}

}  // namespace

// The doubled distance is compared with the reach, both squared to save a root. With radii 1 and 1
// and factor 1.42 the reach is 2.071 × 1.42 = 2.94, so contact begins below a distance of 1.47.
// The comparison is strict: a distance exactly at the limit is no contact.
bool KDIsContactDistance(float inSquaredDistance, float inRadiusA, float inRadiusB, float inFactor) {
  const float theReach = (inRadiusA + kkdContactSlack + inRadiusB) * inFactor;
  return theReach * theReach > 4.0f * inSquaredDistance;
}

float KDGetUnitRadius(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetScaledRate(false) : 0.0f;
}

// Callers that already know the squared distance pass it in; the default of -1 has it measured
// here.
bool KDIsInMeleeReach(const KDComplexUnit& inAttacker, KDUnit& inTarget, float inSquaredDistance) {
  const float q = inSquaredDistance < 0.0f ? KDGetSquaredDistanceToTarget(inAttacker, &inTarget, -10000.0f, 0.0f)
                                           : inSquaredDistance;
  if (!KDIsContactDistance(q, KDGetUnitRadius(inAttacker), ReachRadiusOrWall(inTarget), 1.42f)) return false;
  if (inTarget.mUnitClass == nullptr || inTarget.mUnitClass->mTargetValues.mHeightCheck == 0) return true;
  // The model size of a unit is its class's drawing scale.
  const float theSize = inAttacker.mUnitClass != nullptr ? inAttacker.mUnitClass->GetModelScale() : 0.0f;
  // An attacker without a class has size 0 and so reaches a height-checked target just at exactly
  // its own height.
  return std::fabs(inTarget.GetPosition().z - inAttacker.GetPosition().z) <= theSize;
}

// Measures flat between the two positions, so height plays no part. The target counts with a
// radius of at least 1: for a worker of radius 0.5 and a small target the reach is (1 + 0.5 +
// 0.071) × 1.5 = 2.36, which means a distance below 1.18.
bool KDIsInWorkReach(const KDUnit& inWorker, const KDUnit& inTarget) {
  const float a = std::max(ReachRadiusOrWall(inTarget), 1.0f);
  const float b = KDGetUnitRadius(inWorker);
  const GE3DPoint p = inWorker.GetPosition(), t = inTarget.GetPosition();
  const float theDx = p.x - t.x, theDy = p.y - t.y;
  const float theReach = (a + b + kkdContactSlack) * 1.5f;
  return 4.0f * (theDx * theDx + theDy * theDy) < theReach * theReach;
}

bool KDIsInGatherReach(float inSquaredDistance, const KDUnit* inWorker, const KDUnit& inResource) {
  float b = inWorker != nullptr ? KDGetUnitRadius(*inWorker) : 0.0f;
  // The resource counts at least as wide as the worker. This uses the worker's class radius and so
  // must come before b is replaced for the special worker kind below.
  float c = std::max(KDGetUnitRadius(inResource), b);
  // Overrides the maximum just taken, so a wide worker does not widen the reach to such a
  // resource.
  if (inResource.mUnitClass != nullptr && inResource.mUnitClass->mTargetValues.mCoverFlag != 0) c = 1.0f;
  if (inWorker != nullptr && inWorker->mUnitClass != nullptr && inWorker->mUnitClass->mKind == kReachNavalCitizenKind) b = 1.0f;
  const float theReach = (b + c + kkdContactSlack) * 1.42f;
  return 4.0f * inSquaredDistance < theReach * theReach;
}

// The point chosen here must be the one the worker walks to, since both gather tests below measure
// through this function.
float KDGetGatherDistanceSquared(const GE2DPoint& inFrom, const KDUnit& inResource) {
  GE3DPoint theTo;
  // Without a tile the position is not consulted; the tile coordinates serve as the point.
  if (inResource.mTile == nullptr) {
    theTo = GE3DPoint{static_cast<float>(inResource.mTileX), static_cast<float>(inResource.mTileY), 0.0f};
  } else if (inResource.mHitPoints >= 1 || !KDGetUnitAttachmentPoint(inResource, kReachCarcassPoint, 0, theTo)) {
    // Reached by a living resource, for which the carcass point is not even looked up, and by a
    // dead one whose model gives no such point. Whatever the failed lookup left in theTo is
    // overwritten.
    theTo = inResource.GetPosition();
  }
  const float theDx = inFrom.x - theTo.x, theDy = inFrom.y - theTo.y;
  return theDx * theDx + theDy * theDy;
}

bool KDIsUnitInGatherReach(const KDUnit& inWorker, const KDUnit& inResource) {
  return KDIsInGatherReach(KDGetGatherDistanceSquared(inWorker.GetPosition2D(), inResource), &inWorker, inResource);
}

// Takes the point separately from the worker, so a place can be tested before the worker stands
// there; the worker supplies just its radius and kind.
bool KDIsPointInGatherReach(const GE2DPoint& inPoint, const KDUnit* inWorker, const KDUnit& inResource) {
  return KDIsInGatherReach(KDGetGatherDistanceSquared(inPoint, inResource), inWorker, inResource);
}

// The cheap tests run first and the line of fire last, since that one has to look at what lies
// between the two units.
bool KDCanAttackFromHere(const KDComplexUnit& inAttacker, KDUnit& inTarget) {
  const float theRange = inAttacker.GetAttackRange();
  if (KDIsUnitInCover(inAttacker)) return false;
  float q = KDGetSquaredDistanceToTarget(inAttacker, &inTarget, -10000.0f, 0.0f);
  if (inTarget.mUnitClass != nullptr && inTarget.mUnitClass->IsBuilding()) {
    const float theHalf = 0.5f * KDGetUnitRadius(inTarget);
    // The square of half the radius is taken off the squared distance, which gains less than half
    // a radius in length. With range 6 and a building of radius 4, q may be up to 36 + 4 = 40, a
    // distance of 6.32.
    q -= theHalf * theHalf;
  }
  if (q > theRange * theRange) return false;
  if (inAttacker.mUnitClass != nullptr && inAttacker.mUnitClass->mTargetValues.mIgnoresObstacles != 0) return true;
  KDUnit* theBlocker = nullptr;
  int32_t theX = 0, theY = 0;
  // The blocker and its tile are required outputs of the call and are dropped here.
  return !KDIsLineOfFireBlocked(inAttacker, inTarget, theBlocker, theX, theY);
}

// Fills outPoint on both paths; the result just tells whether the model supplied it. The ballistic
// tests here ignore the result and use the point either way.
bool KDGetUnitLaunchPoint(const KDComplexUnit& inUnit, GE3DPoint& outPoint) {
  // A negative index would turn into a huge unsigned one, so it counts as the first launch point.
  const uint32_t theIndex = static_cast<uint32_t>(std::max(inUnit.mLaunchPointIndex, 0));
  // A model without launch points answers with the unit's own origin.
  if (KDGetUnitAttachmentPoint(inUnit, kReachLaunchPoint, theIndex, outPoint) && !ReachSamePoint(outPoint, inUnit.GetPosition())) {
    return true;
  }
  // The offset is made in model space and then transformed, so it follows the unit's position and
  // tilt.
  const UMVector3 theLocal{0.0f, 0.0f, 0.5f * inUnit.mModelScale};
  const UMVector3 theWorld = UMVec3TransformCoord(theLocal, inUnit.mModelTransformation);
  outPoint = GE3DPoint{theWorld.x, theWorld.y, theWorld.z};
  return false;
}

// Splits the way to the aim point into flat distance and height difference and asks whether some
// launch angle covers both. The angle itself is dropped. An attacker without a projectile class or
// an upgrade record cannot reach anything.
bool KDCanProjectileClassReach(const KDComplexUnit& inAttacker, const GE3DPoint& inLaunch, const GE3DPoint& inAim) {
  const KDUnitClass* theClass = inAttacker.mUnitClass;
  const KDUnitClass* theProjectile = theClass != nullptr ? theClass->mProjectileClass.Get() : nullptr;
  if (theProjectile == nullptr || inAttacker.mClassUpgrade == nullptr) return false;
  const float theDx = inAim.x - inLaunch.x, theDy = inAim.y - inLaunch.y;
  const bool theHigh = inAttacker.mClassUpgrade->mTargetValues.mHighArc != 0;
  float theAngle = 0.0f;
  return KDSolveLaunchAngle(std::sqrt(theDx * theDx + theDy * theDy), inAim.z - inLaunch.z,
                            theProjectile->mBaseAcceleration, inAttacker.mClassUpgrade->mProjectileValue, theHigh,
                            theAngle);
}

bool KDCanFireBallistic(const KDComplexUnit& inAttacker, KDUnit& inTarget) {
  const KDUnitClass* theClass = inAttacker.mUnitClass;
  if (theClass == nullptr) return false;
  // For this set the answer comes from the attacker's current goal and its present forward
  // direction; inTarget is not used. Without an attack goal the answer is false.
  if (theClass->IsInUnitSet(kReachBallisticSet)) return KDCanProjectileReachTarget(inAttacker);
  GE3DPoint theLaunch;
  KDGetUnitLaunchPoint(inAttacker, theLaunch);
  KDUnit* theUsed = nullptr;
  const GE3DPoint theAim = KDGetAttackAimPoint(inAttacker, theUsed, &inTarget, false);
  if (!KDCanProjectileClassReach(inAttacker, theLaunch, theAim)) return false;
  if (theClass->mTargetValues.mIgnoresObstacles != 0) return true;
  KDUnit* theBlocker = nullptr;
  int32_t theX = 0, theY = 0;
  return !KDIsLineOfFireBlocked(inAttacker, inTarget, theBlocker, theX, theY);
}

// Adds to the tolerance for the attacker's own speed and for the number of shots, and takes away
// what the accuracy radius has above 1.2. At rest, with radius 1.7, four launch points and fire
// mode 3, k is 3, k / 2 is 1 in whole numbers, and the result is 1 - 0.5 = 0.5. The result can be
// negative.
float KDGetBallisticAllowance(const KDComplexUnit& inAttacker) {
  const KDUnitClassUpgrade* theUpgrade = inAttacker.mClassUpgrade;
  if (theUpgrade == nullptr || inAttacker.mUnitClass == nullptr) return 0.0f;
  const float c = std::max(0.0f, theUpgrade->mTargetValues.mAccuracyRadius - 1.2f);
  const int32_t n = static_cast<int32_t>(inAttacker.mWeaponValues.size());
  const int32_t M = inAttacker.mUnitClass->mTargetValues.mLaunchPointCount;
  const int32_t k = std::min(std::max(M, n), inAttacker.mTargetState.mFireMode);
  return inAttacker.mCurrentSpeed * static_cast<float>(theUpgrade->mTargetValues.mAllowanceFactor) * 0.0001f +
         static_cast<float>(k / 2) - c;
}

// Simulates the shot along the unit's present forward direction. It finds the time at which the
// missile falls through the aim height, then the flat distance flown by then, and compares the
// landing point with the tolerance. With fz 0.5, speed 10, g 10 and equal heights, u is 5, t is 1
// and h is 8.66; a target 9 away is hit with a tolerance of 0.5.
bool KDCanProjectileReachTarget(const KDComplexUnit& inAttacker) {
  const KDUnitGoal* theGoal = inAttacker.mCurrentGoal;
  const KDUnitClass* theClass = inAttacker.mUnitClass;
  const KDUnitClassUpgrade* theUpgrade = inAttacker.mClassUpgrade;
  if (theGoal == nullptr || theClass == nullptr || theUpgrade == nullptr) return false;
  if (theGoal->mGoalType != kkdugtAttackUnit && theGoal->mGoalType != kkdugtAttackGround) return false;
  const KDUnitClass* theProjectile = theClass->mProjectileClass.Get();
  GE3DPoint L;
  KDGetUnitLaunchPoint(inAttacker, L);
  KDUnit* theTarget = nullptr;
  const GE3DPoint P = KDGetAttackAimPoint(inAttacker, theTarget, nullptr, false);
  float a = theUpgrade->mTargetValues.mAccuracyRadius;
  const float theTargetSpeed = theTarget != nullptr && theTarget->mComplexUnit != nullptr
                                   ? theTarget->mComplexUnit->mCurrentSpeed : 0.0f;
  // Single-shot mode against a moving target halves the tolerance, in either direction of
  // movement. Radii of 0.5 or less stay as they are.
  if ((theTargetSpeed > 0.0001f || theTargetSpeed < -0.0001f) && a > 0.5f && inAttacker.mTargetState.mFireMode == 1) {
    a *= 0.5f;
  }
  // A zero radius would demand an exact landing, which rounding alone would spoil. This comes
  // before the allowance is added.
  if (a == 0.0f) a = 0.25f;
  GE3DPoint f = ReachForward(inAttacker);
  const float theLength = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  if (theLength > 0.0f) f = GE3DPoint{f.x / theLength, f.y / theLength, f.z / theLength};
  // Heights grow upward here: a forward pointing down launches level.
  const float fz = std::max(f.z, 0.0f);
  const float s = theUpgrade->mProjectileValue;
  // The sign of the acceleration does not matter here. Zero, or no projectile class, ends the test
  // below, because the flight time divides by g.
  const float g = theProjectile != nullptr ? std::fabs(theProjectile->mBaseAcceleration) : 0.0f;
  if (g <= 0.0f) return false;
  const float u = fz * s;
  // Discriminant of u·t - g·t²/2 = P.z - L.z. When it is negative, the top of the arc stays below
  // the aim height and no flight time exists.
  const float D = u * u - 4.0f * (P.z - L.z) * g / 2.0f;
  if (D < 0.0f) return false;
  if (theClass->IsInUnitSet(kReachBallisticSet) || theClass->TestAbility(kReachArcShooterFlag)) {
    a += KDGetBallisticAllowance(inAttacker);
  }
  // The later of the two times at the aim height: the missile comes down.
  const float t = (u + std::sqrt(D)) / g;
  // Rounding can push fz slightly above 1 after normalising; the clamp keeps the root real.
  const float c = std::sqrt(std::max(0.0f, 1.0f - fz * fz));
  const float h = c * t * s;
  const float z = u * t - t * t * g / 2.0f;
  const float theFlat = std::sqrt(f.x * f.x + f.y * f.y);
  // A forward without a flat part has no bearing. The fixed direction (0, 1) then avoids a
  // division by zero.
  const float theDirX = theFlat > 0.0f ? f.x / theFlat : 0.0f;
  const float theDirY = theFlat > 0.0f ? f.y / theFlat : 1.0f;
  const float theLandX = L.x + theDirX * h - P.x, theLandY = L.y + theDirY * h - P.y, theLandZ = L.z + z - P.z;
  return theLandX * theLandX + theLandY * theLandY + theLandZ * theLandZ <= a * a;
}

// Melee is decided first, so a projectile class on a melee unit is ignored. Projectile classes of
// other kinds than the two named go to the direct-fire test, which does not add the attacker's
// radius to the range as the ballistic branch does.
bool KDIsTargetInReach(const KDComplexUnit& inAttacker, KDUnit& inTarget) {
  const KDUnitClass* theClass = inAttacker.mUnitClass;
  if (theClass == nullptr) return false;
  if (theClass->mTargetValues.mMelee != 0) return KDIsInMeleeReach(inAttacker, inTarget);
  const KDUnitClass* theProjectile = theClass->mProjectileClass.Get();
  if (theProjectile == nullptr || (theProjectile->mKind != kReachProjectileKind && theProjectile->mKind != kReachBombKind)) {
    return KDCanAttackFromHere(inAttacker, inTarget);
  }
  const float theReach = inAttacker.GetAttackRange() + KDGetUnitRadius(inAttacker);
  return KDGetSquaredDistanceToTarget(inAttacker, &inTarget, -10000.0f, 0.0f) <= theReach * theReach &&
         KDCanFireBallistic(inAttacker, inTarget);
}

bool KDIsBomberOverTarget(const KDComplexUnit& inBomber, KDUnit& inTarget) {
  // Dead targets and those off the map are refused before anything is measured.
  if (inTarget.mHitPoints <= 0 || inTarget.mTileX == kRTSOffMap) return false;
  const float theReach = std::max(inBomber.GetAttackRange(), 0.0f) + KDGetUnitRadius(inTarget);
  return KDGetSquaredDistanceToTarget(inBomber, &inTarget, -10000.0f, 0.0f) <= theReach * theReach;
}

// Folds the angle between A's heading and the direction to B into 0 to a quarter turn, since front
// and back count alike. A difference of 0.75π folds to 0.25π and gives 1 - 0.5, half the radius.
// The folding expects the two angles to differ by no more than a full turn.
float KDGetFacingExposure(const KDUnit& inA, const KDUnit& inB) {
  const float f = inA.mComplexUnit != nullptr ? inA.mComplexUnit->mOrientation.mYaw : inA.mYaw;
  const float g = KDGetHeadingBetweenObjects(inA, inB);
  float c = std::fabs(f - g);
  if (c > kkdPi) c = 2.0f * kkdPi - c;
  if (c > kkdHalfPi) c = kkdPi - c;
  return KDGetUnitRadius(inA) * std::max(0.1f, 1.0f - c * 2.0f / kkdPi);
}

float KDGetReachableDistance(const KDComplexUnit& inUnit, const U2DPoint& inFrom, const U2DPoint& inTo, int32_t inLimit) {
  constexpr float kUnreachable = 10000.0f;
  constexpr int32_t kMostSteps = 50;
  const int32_t dx = inTo.mX - inFrom.mX, dy = inTo.mY - inFrom.mY;
  const float theStraight = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  // The same tile answers 0 before the limit, the map or the ground is looked at.
  if (inFrom == inTo) return 0.0f;
  const int32_t theSteps = std::min(inLimit, kMostSteps);
  if (theSteps <= 0 || gWorld.mMap == nullptr) return kUnreachable;
  // The search keeps to the box around both tiles widened by half its
  // larger side (at least 1) and clamped to the map, and takes at most the
  // limit of steps; breadth first in a fixed neighbour order.
  const int32_t theWiden = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 2);
  const int32_t theX0 = std::max(0, std::min(inFrom.mX, inTo.mX) - theWiden);
  const int32_t theY0 = std::max(0, std::min(inFrom.mY, inTo.mY) - theWiden);
  const int32_t theX1 = std::min(gWorld.mMap->GetWidth() - 1, std::max(inFrom.mX, inTo.mX) + theWiden);
  const int32_t theY1 = std::min(gWorld.mMap->GetHeight() - 1, std::max(inFrom.mY, inTo.mY) + theWiden);
  // Happens when both tiles lie so far off the same map edge that clamping leaves no box; the
  // array size below would be wrong without this.
  if (theX1 < theX0 || theY1 < theY0) return kUnreachable;
  const int32_t theWidth = theX1 - theX0 + 1;
  const auto theIndex = [&](const U2DPoint& inTile) {
    return static_cast<size_t>((inTile.mY - theY0) * theWidth + (inTile.mX - theX0));
  };
  const auto theInside = [&](const U2DPoint& inTile) {
    return inTile.mX >= theX0 && inTile.mX <= theX1 && inTile.mY >= theY0 && inTile.mY <= theY1;
  };
  if (!theInside(inFrom)) return kUnreachable;
  // -1 marks a tile not yet seen; other values are the steps needed to get there. The start tile
  // is not tested for standing.
  std::vector<int32_t> theDepth(static_cast<size_t>(theWidth * (theY1 - theY0 + 1)), -1);
  std::deque<U2DPoint> theOpen{inFrom};
  theDepth[theIndex(inFrom)] = 0;
  // A diagonal counts as one step, like a straight one, and the two tiles beside it are not
  // tested.
  static constexpr int32_t kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  while (!theOpen.empty()) {
    const U2DPoint theTile = theOpen.front();
    theOpen.pop_front();
    const int32_t theNextDepth = theDepth[theIndex(theTile)] + 1;
    if (theNextDepth > theSteps) continue;
    for (const auto& theStep : kSteps) {
      const U2DPoint theNext{theTile.mX + theStep[0], theTile.mY + theStep[1]};
      if (!theInside(theNext) || theDepth[theIndex(theNext)] >= 0) continue;
      // Marked before the standing test, so that a blocked tile is not tested again from its other
      // neighbours.
      theDepth[theIndex(theNext)] = theNextDepth;
      if (theNext == inTo) {
        // The path found serves just as proof: the result is the straight distance, not the steps
        // walked. If the unit cannot stand here, the mark keeps the tile from being tried again
        // and the search runs out.
        if (KDCanUnitStandOnTile(theNext, &inUnit, true)) return theStraight;
        continue;
      }
      if (!KDCanUnitStandOnTile(theNext, &inUnit)) continue;
      theOpen.push_back(theNext);
    }
  }
  return kUnreachable;
}
