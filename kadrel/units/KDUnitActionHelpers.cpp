// Launch angles, depth steps and mobile combat kinds.
#include "kadrel/units/KDUnitActionHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Path indices 0 to 3 are kept however straight the way is; an attack goal can raise this bound
// but not lower it.
constexpr int32_t kKeptAtStart = 4;
// After three dropped points the next one is kept, so two kept points lie at most four path
// indices apart.
constexpr int32_t kMostDroppedInRow = 3;

// Halves round up on both axes: 2.5 gives tile 3 and -2.5 gives tile -2.
U2DPoint TileOf(const GE3DPoint& inPoint) {
  return {KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y)};
}

/// A unit is registered in the region cell of the tile or of the tiles two
/// away diagonally.
bool HasUnitsNear(const U2DPoint& inTile) {
  const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  auto* theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  // Without a map or table the answer is "no units", which lets the smoothing drop points.
  if (theTable == nullptr) return false;
  // The four diagonal probes also find units registered in a neighbouring region cell when the
  // tile lies close to a cell's edge.
  const U2DPoint theTiles[] = {inTile, {inTile.mX - 2, inTile.mY - 2}, {inTile.mX + 2, inTile.mY - 2},
                               {inTile.mX - 2, inTile.mY + 2}, {inTile.mX + 2, inTile.mY + 2}};
  for (const U2DPoint& theTile : theTiles) {
    const auto* theCell = theTable->GetRegionOfTile(theTile.mX, theTile.mY);
    // One entry of any kind is enough. Entries are not filtered, so the walking unit counts too
    // where it is registered in a probed cell.
    if (theCell != nullptr && !theCell->GetEntries().empty()) return true;
  }
  return false;
}

/// The unit may stand along the line from one tile to the other, on each
/// tile or on one of the two beside it across the line.
bool CanWalkStraight(const KDComplexUnit& inUnit, const U2DPoint& inFrom, const U2DPoint& inTo) {
  std::vector<U2DPoint> theLine;
  KDGetTileLine(inFrom, inTo, theLine, true, true);
  // Turning the direction (dx, dy) by a right angle gives (dy, -dx), which is then cut to its
  // signs. From (0, 0) to (5, 2) this is (2, -5), so (1, -1): the tiles tried beside (x, y) are
  // (x+1, y-1) and (x-1, y+1).
  int32_t theSideX = inTo.mY - inFrom.mY, theSideY = inFrom.mX - inTo.mX;  // across the line
  theSideX = (theSideX > 0) - (theSideX < 0);
  theSideY = (theSideY > 0) - (theSideY < 0);
  for (const U2DPoint& theTile : theLine) {
    if (KDCanUnitStandOnTile(theTile, &inUnit)) continue;
    if (KDCanUnitStandOnTile({theTile.mX + theSideX, theTile.mY + theSideY}, &inUnit)) continue;
    if (KDCanUnitStandOnTile({theTile.mX - theSideX, theTile.mY - theSideY}, &inUnit)) continue;
    return false;
  }
  // The loop accepts a free side tile in place of a blocked one; the end tile must itself be free,
  // so it is tested again here.
  return KDCanUnitStandOnTile(inTo, &inUnit);
}
}  // namespace

// Copies the path while leaving out middle points the unit can do without. The first and last
// points are kept, and each candidate is judged from the last kept point. outPath is cleared
// before inPath is read, so the two must not be the same vector.
void KDSmoothPath(const KDComplexUnit& inUnit, const std::vector<GE3DPoint>& inPath, std::vector<GE3DPoint>& outPath) {
  outPath.clear();
  if (inPath.empty()) return;
  const auto theCount = static_cast<int32_t>(inPath.size());
  int32_t theFirstDroppable = kKeptAtStart;
  const KDUnitGoal* theGoal = inUnit.mCurrentGoal;
  if (theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit) {
    // During an attack, points become droppable only within about the attack range of the path's
    // end. With 20 points and a range of 6, indices 0 to 13 are kept. A range longer than the path
    // leaves the bound at 4.
    theFirstDroppable = std::max(theFirstDroppable, theCount - static_cast<int32_t>(inUnit.GetAttackRange()));
  }
  outPath.push_back(inPath.front());
  U2DPoint theKept = TileOf(inPath.front());
  int32_t theDropped = 0;
  bool theFirstAfterKept = true;
  for (int32_t i = 1; i + 1 < theCount; ++i) {
    const U2DPoint theTile = TileOf(inPath[static_cast<size_t>(i)]);
    bool theDrop = false;
    if (i >= theFirstDroppable && theDropped < kMostDroppedInRow && !HasUnitsNear(theTile)) {
      // A point directly after a kept one and in its row or column is dropped without a standing
      // test. Any other point needs a walkable line from the kept tile.
      theDrop = (theFirstAfterKept && (theTile.mX == theKept.mX || theTile.mY == theKept.mY)) ||
                CanWalkStraight(inUnit, theKept, theTile);
    }
    if (theDrop) {
      ++theDropped;
      theFirstAfterKept = false;
      continue;
    }
    outPath.push_back(inPath[static_cast<size_t>(i)]);
    // The kept point becomes the new anchor and both counters restart. If every test allows
    // dropping, indices 4, 5 and 6 go, 7 stays, and 8 is again the first after a kept point.
    theKept = theTile;
    theDropped = 0;
    theFirstAfterKept = true;
  }
  // The loop stops before the last point, which is added here untested. The size check keeps a
  // one-point path from being written twice.
  if (theCount > 1) outPath.push_back(inPath.back());
}

// Finds the angle in radians at which a shot passes through a point inDistance away and inHeight
// higher. With distance 10, height 0, gravity 10 and speed squared 200, k is -2.5, the tangents
// are about 0.27 and 3.73, and the low and high arcs are 15 and 75 degrees. On failure outAngle
// stays at 45 degrees.
bool KDSolveLaunchAngle(float inDistance, float inHeight, float inGravity, float inSpeed, bool inHighArc,
                        float& outAngle) {
  outAngle = kumPi / 4.0f;
  if (inSpeed == 0.0f) return false;
  // tan(angle) solves k t^2 + d t + (k - h) = 0 with k = -d^2 g / (2 v^2).
  const float theK = -(inDistance * inDistance * inGravity) / (2.0f * inSpeed * inSpeed);
  const float theDiscriminant = inDistance * inDistance - 4.0f * theK * (theK - inHeight);
  // A negative discriminant means the speed cannot carry the shot that far. k is 0 at zero
  // distance or zero gravity and would be a divisor below.
  if (theK == 0.0f || theDiscriminant < 0.0f) return false;
  const float theRoot = std::sqrt(theDiscriminant);
  const float theA = UMArcTan2((-inDistance + theRoot) / (2.0f * theK), 1.0f);
  const float theB = UMArcTan2((-inDistance - theRoot) / (2.0f * theK), 1.0f);
  outAngle = inHighArc ? std::max(theA, theB) : std::min(theA, theB);
  return true;
}

// Inverts the level range at 45 degrees, v^2 / g. The squared cosine is one half, so the divisor
// is about 1: gravity 10 and range 40 give a speed of 20. The product of gravity and range must
// not be negative.
float KDLaunchSpeedForRange(float inGravity, float inRange) {
  const float theCos = UMFastCosFullFunction(kumPi / 4.0f);
  return std::sqrt(inGravity * inRange / (2.0f * theCos * theCos));
}

float KDStepSubmergedDepth(float inHeight, float inHullGroundHeight, float inDivingDepth, float inSurfacing) {
  // inSurfacing runs from 0 (full depth) to 1 (height 0), and the wanted height is held 0.2 above
  // the ground. Ground at -3 with a diving depth of 5 gives -2.8 rather than -5.
  const float theWanted = std::max(inHullGroundHeight + 0.2f, -(inDivingDepth * (1.0f - inSurfacing)));
  // One call moves the height by at most one step up or down, so reaching the wanted depth takes
  // repeated calls.
  return inHeight + std::clamp(theWanted - inHeight, -kkdSubmergedDepthStep, kkdSubmergedDepthStep);
}

namespace {
/// The unit's facing on the ground.
UMVector3 FacingOf(const KDComplexUnit& inUnit) {
  // The model's +y axis is its forward direction. The result is not normalised here, so a scale in
  // the matrix would lengthen the distances measured along it.
  return UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit.mModelTransformation);
}

bool HasTileAt(float inX, float inY) {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(KDRoundHalfUp(inX), KDRoundHalfUp(inY)) != nullptr;
}
}  // namespace

// Samples the ground under the middle, the front and the back of the hull and returns the highest,
// so that a long boat clears a rise under either end. The result is 0 when no sample is usable.
float KDGetHullGroundHeight(const KDComplexUnit& inUnit) {
  const GE3DPoint theAt = inUnit.GetPosition();
  const UMVector3 theFacing = FacingOf(inUnit);
  const float theSpacing = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->GetScaledRate(true) : 0.0f;
  // A spacing of 3 puts the outer samples 2 tiles from the middle. Despite its name, theSide steps
  // along the facing, not across it.
  const float theReach = 0.5f * (theSpacing + 1.0f);
  bool theAny = false;
  float theHighest = 0.0f;
  for (const float theSide : {0.0f, 1.0f, -1.0f}) {
    const float theX = theAt.x + theFacing.x * theReach * theSide;
    const float theY = theAt.y + theFacing.y * theReach * theSide;
    if (!HasTileAt(theX, theY)) continue;
    const float theGround = gWorld.GetGroundPoint(GE3DPoint{theX, theY, 0.0f}).z;
    if (!std::isfinite(theGround)) continue;
    // The first usable sample replaces the initial 0 instead of being compared with it; otherwise
    // ground below 0 would be lost. Samples of -6, -4 and -5 give -4.
    theHighest = theAny ? std::max(theHighest, theGround) : theGround;
    theAny = true;
  }
  return theHighest;
}

void KDAdjustSubmergedDepth(const KDComplexUnit& inUnit, GE3DPoint& ioPoint) {
  // The boat dives to its full depth: no surfacing is under way.
  constexpr float kNotSurfacing = 0.0f;
  const float theDepth = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mCruiseAltitude : 0.0f;
  ioPoint.z = KDStepSubmergedDepth(ioPoint.z, KDGetHullGroundHeight(inUnit), theDepth, kNotSurfacing);
}

bool KDCanAttackClassByFlags(const KDUnitClass& inAttacker, const KDUnitClass& inTarget) {
  constexpr uint32_t kSparedFlag = 42;
  struct Pair {
    uint32_t mTarget, mAttacker;
    bool mSparesFlag42;
  };
  constexpr Pair kPairs[] = {{8, 11, false}, {9, 12, true}, {10, 13, false}, {15, 14, true}, {19, 20, false}};
  const bool theSpared = inTarget.TestFlag(kSparedFlag);
  // One matching pair is enough. Flag 42 on the target cancels just the pairs marked for it: a
  // target with flags 9 and 42 is spared by an attacker with flag 12, but if it also has flag 8,
  // an attacker with flag 11 can still attack it.
  return std::any_of(std::begin(kPairs), std::end(kPairs), [&](const Pair& inPair) {
    return inTarget.TestFlag(inPair.mTarget) && inAttacker.TestFlag(inPair.mAttacker) && !(inPair.mSparesFlag42 && theSpared);
  });
}

void KDGetAttackApproachPointMoving(const KDComplexUnit& inAttacker, const KDComplexUnit& inTarget, GE3DPoint& outPoint,
                                    bool inUseProjectile) {
  const GE3DPoint theTargetAt = inTarget.GetPosition();
  // The target's own position is the fallback for each case below that finds no better point.
  outPoint = theTargetAt;
  const KDUnitClass* theTargetClass = inTarget.mUnitClass;
  const UMVector3 theFacing = FacingOf(inTarget);
  const bool theFlies = theTargetClass != nullptr && (theTargetClass->mMovementDomain & kkdmdAir) != 0;
  if (theFlies && (inTarget.mPhysicsAction == 0 || inTarget.mPhysicsAction == 1)) {
    // The outer collision sphere spans the aircraft's length.
    const float theLead = theTargetClass->mExtent[3] + inTarget.mVelocity;
    // The point lies ahead of the aircraft's nose: an extent of 2 and a velocity of 1.5 give 3.5
    // tiles. The attacker's speed and inUseProjectile play no part in this case.
    outPoint = GE3DPoint{theTargetAt.x + theFacing.x * theLead, theTargetAt.y + theFacing.y * theLead, theTargetAt.z};
    return;
  }
  float theSpeed = inAttacker.GetMoveSpeed();
  const KDUnitClass* theProjectile =
      inUseProjectile && inAttacker.mUnitClass != nullptr ? inAttacker.mUnitClass->mProjectileClass.Get() : nullptr;
  if (theProjectile != nullptr) {
    constexpr float kShotShare = 0.75f;
    // For a shot, the projectile's speed replaces the attacker's: three quarters of the speed that
    // would just cover the attack range at 45 degrees.
    theSpeed = kShotShare * KDLaunchSpeedForRange(theProjectile->mBaseAcceleration, inAttacker.GetAttackRange());
  }
  // |D + V t| = s t, D from the attacker to the target, V the target's motion.
  const GE3DPoint theFrom = inAttacker.GetPosition();
  const float theDX = theTargetAt.x - theFrom.x, theDY = theTargetAt.y - theFrom.y;
  const float theVX = theFacing.x * inTarget.mVelocity, theVY = theFacing.y * inTarget.mVelocity;
  // Squaring both sides gives a t^2 + b t + c = 0. For D = (6, 0), V = (1, 0) and s = 3, the
  // values are -8, 12 and 36, with roots 3 and -1.5. The meeting is at t = 3, 9 tiles from the
  // attacker.
  const float theA = theVX * theVX + theVY * theVY - theSpeed * theSpeed;
  const float theB = 2.0f * (theDX * theVX + theDY * theVY);
  const float theC = theDX * theDX + theDY * theDY;
  float theTime = -1.0f;
  // With equal speeds the square term vanishes and the equation is linear; the general formula
  // would divide by 0.
  if (theA == 0.0f) {
    if (theB != 0.0f) theTime = -theC / theB;
  } else {
    const float theDiscriminant = theB * theB - 4.0f * theA * theC;
    if (theDiscriminant >= 0.0f) {
      const float theRoot = std::sqrt(theDiscriminant);
      const float theFirst = (-theB - theRoot) / (2.0f * theA), theSecond = (-theB + theRoot) / (2.0f * theA);
      // The earliest meeting still ahead.
      const float theLow = std::min(theFirst, theSecond), theHigh = std::max(theFirst, theSecond);
      theTime = theLow > 0.0f ? theLow : theHigh;
    }
  }
  // Written as a negation so that NaN is rejected too. With no meeting ahead, the target's present
  // position stands.
  if (!(theTime > 0.0f) || !std::isfinite(theTime)) return;
  const GE3DPoint theAim{theTargetAt.x + theVX * theTime, theTargetAt.y + theVY * theTime, theTargetAt.z};
  if (HasTileAt(theAim.x, theAim.y)) outPoint = theAim;
}

bool KDIsMobileCombatKind(const KDUnit& inUnit) {
  if (inUnit.mHitPoints <= 0 || inUnit.mUnitClass == nullptr) return false;
  const int32_t theKind = inUnit.mUnitClass->mKind;
  // Kind 1 qualifies by its rate alone; the ranges below do not include it.
  if (theKind == 1) return inUnit.mUnitClass->mSettleRate != 0.0f;  // the class's rate value
  if (theKind >= 31) return true;
  const auto Within = [theKind](int32_t inLow, int32_t inHigh) { return theKind >= inLow && theKind <= inHigh; };
  return Within(4, 8) || Within(13, 18) || Within(21, 23) || Within(26, 28);
}

// Tries the class's commands in order and starts the first calamity whose target check passes.
// outHadCalamity is set as soon as a calamity command is met, so it can be true while the result
// is false.
bool KDCheckCollisionAttack(KDComplexUnit& inUnit, KDUnit& inTarget, bool& outHadCalamity) {
  outHadCalamity = false;
  KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return false;
  for (const int32_t theCommand : theClass->mTargetValues.mCommandIDs) {
    if (theCommand == kkdCommandPackUnpack) {
      // The unit changes form: its counterpart carries on from here.
      if (KDPackUnpackUnits({&inUnit}, theClass->mClassID, theClass->mIsPackedForm == 0) && inUnit.mHitPoints < 1) {
        return false;
      }
      continue;
    }
    const int32_t theCalamity =
        theCommand > kkdLastPlainCommand && gCalamityServices != nullptr ? gCalamityServices->GetCommandCalamity(theCommand) : 0;
    if (theCalamity == 0) continue;
    outHadCalamity = true;
    if (!gCalamityServices->CheckTarget(theCalamity, inUnit, inTarget.mTileX, inTarget.mTileY, &inTarget)) continue;
    inUnit.PushGoalFront(std::make_unique<KDUGCastCalamity>(&inUnit, &inTarget, inTarget.mTileX, inTarget.mTileY,
                                                            kkdNoTechnology, 0, theCalamity),
                         false, 0);
    // The goal is already in front and the action set when the class dispatches, so the dispatch
    // works on the new state.
    inUnit.SetAction(kkdaidPrepareToMove);
    theClass->DispatchAction(&inUnit);
    return true;
  }
  return false;
}

namespace {
constexpr int32_t kMrDefaultRadius = 10;
constexpr int32_t kMrFarRadius = 25;
// This is 8 tiles squared. An offset of (8, 0) gives 64 and still takes the default radius; (8, 1)
// gives 65 and takes the far one.
constexpr int32_t kMrFarSquaredDistance = 64;
constexpr int32_t kMrRouteGraph = 1;
constexpr int32_t kMrFirstBorderKind = 12, kMrLastBorderKind = 14;

int32_t MrSquaredTiles(const U2DPoint& inA, const U2DPoint& inB) {
  const int32_t dx = inA.mX - inB.mX, dy = inA.mY - inB.mY;
  return dx * dx + dy * dy;
}
}  // namespace

// Decides by a trial route between path areas whether the attacker can get at the target. outPoint
// is meaningful only once a route was found: the early true results leave it at (0, 0), and some
// false results leave it filled in.
bool KDCanReachMeleeTarget(KDComplexUnit& inAttacker, const KDComplexUnit& inTarget, GE2DPoint& outPoint, bool inFlag,
                           int32_t inSearchRadius) {
  outPoint = GE2DPoint{0.0f, 0.0f};
  KDUnitClass* const theClass = inAttacker.mUnitClass;
  if (theClass == nullptr) return false;
  const KDAIPathSubSector* const theOwn = gContinentManager.GetPathSubSectorAtTile(inAttacker.mTileX, inAttacker.mTileY);
  const KDAIPathSubSector* const theTargets = gContinentManager.GetPathSubSectorAtTile(inTarget.mTileX, inTarget.mTileY);
  const bool theMoves = theClass->mSettleRate != 0.0f && (theClass->mMovementDomain & (kkdmdLand | kkdmdWater)) != 0;
  // No route is needed within one area, for a class that does not move by land or water, or where
  // an area is unknown. This comes before the container test, so carried units in the same area
  // pass.
  if (!theMoves || theOwn == theTargets || theOwn == nullptr || theTargets == nullptr) return true;
  if (inAttacker.mContainer != nullptr || inTarget.mContainer != nullptr) return false;
  const U2DPoint theFrom{inAttacker.mTileX, inAttacker.mTileY};
  const U2DPoint theTo{inTarget.mTileX, inTarget.mTileY};
  int32_t theRadius = inSearchRadius;
  // A radius outside 1 to 25, such as 0, lets the distance choose.
  if (theRadius < 1 || theRadius > kMrFarRadius) {
    theRadius = MrSquaredTiles(theFrom, theTo) > kMrFarSquaredDistance ? kMrFarRadius : kMrDefaultRadius;
  }
  KDPathPassability thePassability;
  theClass->GetPassableTerrains(&inAttacker, thePassability.mKinds.data());
  const int32_t thePlayer = inAttacker.GetOwner() != nullptr ? static_cast<int32_t>(inAttacker.GetOwner()->GetNumber()) : 0;
  KDAutoPathRequest* const theRequest =
      gPathManager.RequestAutoPath(thePlayer, theFrom, theTo, thePassability, kMrRouteGraph, theRadius, nullptr, true);
  if (theRequest == nullptr) return false;
  std::vector<U2DPoint> theRoute;
  // The route is copied before the request is cancelled and its reference given up. A request that
  // is not done by now leaves the route empty and counts as unreachable.
  if (theRequest->mDone) theRoute = theRequest->mRoutePoints;
  gPathManager.CancelPathRequest(theRequest);
  theRequest->Dereference();
  if (theRoute.empty()) return false;
  const KDAIPathSubSector* const theLast = gContinentManager.GetPathSubSectorAtTile(theRoute.back().mX, theRoute.back().mY);
  outPoint = GE2DPoint{static_cast<float>(theTargets->GetKeyTile().mX), static_cast<float>(theTargets->GetKeyTile().mY)};
  if (theLast == theTargets) return true;
  if (theLast == nullptr) return false;
  const int32_t theKind = theTargets->GetKind();
  // A route that ends in a neighbouring area still counts when the target's area is one of these
  // kinds and this class can pass the border between them.
  if (theKind >= kMrFirstBorderKind && theKind <= kMrLastBorderKind && theTargets->IsNeighbour(theLast)) {
    KDAIPassableKinds theKinds;
    std::copy(thePassability.mKinds.begin(), thePassability.mKinds.end(), theKinds.mKinds.begin());
    if (theLast->IsBorderPassable(theTargets, theKinds)) return true;
  }
  // A class that picks its targets by the melee row must come into the
  // target's own area: ending within range beside it is not enough.
  if (theClass->mTargetValues.mMelee != 0) return false;
  const float theRange = inAttacker.GetAttackRange();
  const float theBound = theRange * theRange;
  // Without inFlag the range is measured from the last area's key tile, and outPoint remains the
  // key tile of the target's area.
  if (!inFlag) return static_cast<float>(MrSquaredTiles(theLast->GetKeyTile(), theTo)) <= theBound;
  // With inFlag the attacker may stand on the last area's tile closest to the target. From (10,
  // 10) to (13, 14) the squared distance is 25, which a range of 5 just covers.
  const U2DPoint theNearest = theLast->GetTiles().GetClosestPoint(theTo);
  outPoint = GE2DPoint{static_cast<float>(theNearest.mX), static_cast<float>(theNearest.mY)};
  return static_cast<float>(MrSquaredTiles(theNearest, theTo)) <= theBound;
}
