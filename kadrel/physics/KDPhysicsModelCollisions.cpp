// The movement model base's collisions: finding the units a unit touches,
// the push between two units, the response of two large moving units,
// applying the summed push, and keeping moved points on the map.
#include "kadrel/physics/KDPhysicsModel.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

constexpr int32_t kKindCitizen = 6;
constexpr int32_t kKindNavalCitizen = 22;
constexpr int32_t kKindGate = 25;
/// The action of a gate that is closing or closed: only then it collides.
constexpr int32_t kGateCollidingAction = 15001;
/// Collision radius from which two moving units take the large response.
constexpr float kLargeRadius = 10.0f;
/// Parallel or opposite within 5 degrees.
constexpr float kHeadOnAngle = 0.0872665f;
/// A push component below this in size counts as none.
constexpr float kTinyPush = 0.001f;
/// The pushed animation, the idle animation it returns to, and the idle
/// animations a push interrupts.
constexpr int32_t kPushedAnimation = 13;
constexpr int32_t kIdleAnimation = 7;
constexpr int32_t kGatherResourceAfterStop = 4006;
constexpr int32_t kTreeResource = 3;

bool IsCitizen(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr &&
         (inUnit->mUnitClass->mKind == kKindCitizen || inUnit->mUnitClass->mKind == kKindNavalCitizen);
}

int32_t KindOf(const KDComplexUnit* inUnit) { return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mKind : -1; }

/// The radii a pair pushes with: the units' own when both classes say so,
/// else each capped at 1.
void PairRadii(const KDComplexUnit* inA, const KDComplexUnit* inB, float& outA, float& outB) {
  outA = inA->GetCollisionRadius();
  outB = inB->GetCollisionRadius();
  const bool theOwnRadii = inA->mUnitClass != nullptr && inB->mUnitClass != nullptr &&
                           inA->mUnitClass->mUsesCollisionRadius != 0 && inB->mUnitClass->mUsesCollisionRadius != 0;
  if (!theOwnRadii) {
    outA = std::min(outA, 1.0f);
    outB = std::min(outB, 1.0f);
  }
}

/// Whether two players fight each other (either side hostile).
bool AreAtWar(const RTSPlayer* inA, const RTSPlayer* inB) {
  if (inA == nullptr || inB == nullptr || inA == inB) return false;
  const auto* theA = static_cast<const KDPlayer*>(inA);
  const auto* theB = static_cast<const KDPlayer*>(inB);
  return theA->IsHostileToward(inB) || theB->IsHostileToward(inA);
}

/// The unit's forward axis (its transformation applied to +y), normalized.
UMVector3 ForwardOf(const KDComplexUnit* inUnit) {
  return UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit->mModelTransformation));
}

/// Where two lines meet on the ground plane: inA + t1 x inDirA =
/// inB + t2 x inDirB. False (t untouched) for parallel lines.
bool IntersectsIn2D(const UMVector3& inA, const UMVector3& inDirA, const UMVector3& inB, const UMVector3& inDirB,
                    float& outT1, float& outT2) {
  const float theDeterminant = inDirA.y * inDirB.x - inDirA.x * inDirB.y;
  if (std::fabs(theDeterminant) < 1.0e-12f) return false;
  const float theWx = inB.x - inA.x;
  const float theWy = inB.y - inA.y;
  outT1 = (theWy * inDirB.x - theWx * inDirB.y) / theDeterminant;
  outT2 = (inDirA.x * theWy - inDirA.y * theWx) / theDeterminant;
  return true;
}

/// Both push components at least 0.001 in size, so that a pushed unit
/// counts as pushed.
void KeepPushAlive(KDComplexUnit* inUnit) {
  if (std::fabs(inUnit->mCollisionPushX) < kTinyPush && std::fabs(inUnit->mCollisionPushY) < kTinyPush) {
    inUnit->mCollisionPushX = kTinyPush;
    inUnit->mCollisionPushY = kTinyPush;
  }
}

/// The rule that a citizen at work (gathering or building) lets other units
/// through, except a citizen working at the same target.
bool ShouldCollide(const KDComplexUnit* inUnit, const KDComplexUnit* inOther) {
  if (!IsCitizen(inOther) || inUnit->mTrampling != 0) {
    return KindOf(inOther) != kKindGate || inOther->mActionID == kGateCollidingAction;
  }
  const KDUnitGoal* theGoal = inOther->mCurrentGoal;
  if (theGoal == nullptr || (theGoal->mGoalType != kkdugtGather && theGoal->mGoalType != kkdugtBuildRepair)) return true;
  const KDUnitGoal* theOwn = inUnit->mCurrentGoal;
  return IsCitizen(inUnit) && theOwn != nullptr && theOwn->mGoalType == theGoal->mGoalType &&
         theOwn->GetWorkTarget() == theGoal->GetWorkTarget();
}

/// Whether a unit stands on the tile for a push: the tile itself, and for a
/// diagonal step one of the two tiles beside it.
bool CanTakePushTo(const KDComplexUnit* inUnit, const U2DPoint& inTile) {
  if (!KDCanUnitStandOnTile(inTile, inUnit)) return false;
  if (inTile.mX == inUnit->mTileX || inTile.mY == inUnit->mTileY) return true;
  return KDCanUnitStandOnTile(U2DPoint{inTile.mX, inUnit->mTileY}, inUnit) ||
         KDCanUnitStandOnTile(U2DPoint{inUnit->mTileX, inTile.mY}, inUnit);
}

bool IsIdleInPushedAnimation(const KDComplexUnit* inUnit) {
  return inUnit->mActionID == kkdaidIdle && inUnit->mAnimationState == kPushedAnimation &&
         inUnit->mAnimation == kPushedAnimation;
}

void StopPushedAnimation(KDComplexUnit* inUnit) {
  if (IsIdleInPushedAnimation(inUnit)) inUnit->PlayAnimation(kIdleAnimation, -1, 1, false);
}

/// A unit shown as pushed: an idle unit in one of its standing animations
/// plays the pushed animation once; one already in it stops repeating it.
bool ShowPushed(KDComplexUnit* inUnit) {
  const int32_t theAnimation = inUnit->mAnimationState;
  if (theAnimation != inUnit->mAnimation) return false;
  const bool theStanding = theAnimation == 0 || theAnimation == 7 || theAnimation == 8 || theAnimation == 14 ||
                           theAnimation == 15;
  if (inUnit->mActionID == kkdaidIdle && inUnit->mAnimationFlag != 0 && theStanding) {
    inUnit->PlayAnimation(kPushedAnimation, -1, 1, false);
    inUnit->mAnimationEvent = 0;
    inUnit->mAnimationStateFlag = 0;
  } else if (theAnimation == kPushedAnimation) {
    inUnit->mAnimationEvent = 0;
    inUnit->mAnimationStateFlag = 0;
  }
  return true;
}

}  // namespace

void KDPhysicsModel::ResolveCollisions(KDComplexUnit* inUnit) {
  const bool theFlag = inUnit->mCollisionFlag != 0;
  if ((!theFlag || inUnit->mCollisionNeighbours.empty()) && inUnit->mCollisionResolutionCount == 0.0f) return;
  if (!theFlag) {
    inUnit->mCollisionResolutionCount = 0.0f;
    return;
  }
  const bool theStill =
      inUnit->mVelocity == 0.0f && inUnit->mAngularVelocity.mYaw == 0.0f && inUnit->mForceObjects.empty();
  const bool theUnpushed = (inUnit->mUnitClass == nullptr || inUnit->mUnitClass->mUsesCollisionRadius == 0) ||
                           (std::fabs(inUnit->mCollisionPushX) < kTinyPush &&
                            std::fabs(inUnit->mCollisionPushY) < kTinyPush);
  const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
  if (theStill && theUnpushed && (theGoal == nullptr || theGoal->mActive == 0)) {
    inUnit->mCollisionResolutionCount = 0.0f;
    StopPushedAnimation(inUnit);
    return;
  }
  // With many units the check runs every P ticks, on the same ticks for
  // every unit; HandleCollision scales the push by P.
  const uint32_t thePeriod = GetTiming().mCollisionCheckPeriod;
  if (thePeriod > 1 && gPhysicsThread != nullptr && gPhysicsThread->mTicksExecuted % thePeriod != 0) return;
  DetectCollisions(inUnit);
  HandleCollision(inUnit);
}

void KDPhysicsModel::DetectCollisions(KDComplexUnit* inUnit) {
  const float theRadius = inUnit->GetCollisionRadius();
  // The responses change pushes, speeds and goals, never the contact lists.
  for (KDComplexUnit* theOther : inUnit->mCollisionNeighbours) {
    if (theOther == nullptr || theOther == inUnit || theOther->mHitPoints <= 0) continue;
    if (!ShouldCollide(inUnit, theOther)) continue;
    const bool theLarge =
        theRadius >= kLargeRadius && theOther->GetCollisionRadius() >= kLargeRadius && theOther->GetMoveSpeed() != 0.0f;
    if (theLarge ? CollideLarge(inUnit, theOther) : CollideWith(inUnit, theOther)) break;
  }
}

bool KDPhysicsModel::CollideWith(KDComplexUnit* inUnit, KDComplexUnit* inOther) {
  float rA = 0.0f, rB = 0.0f;
  PairRadii(inUnit, inOther, rA, rB);
  const float R = (rA + rB) * 0.5f;
  // Units without extent touch nothing.
  if (!(R > 0.0f)) return false;
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theOtherPosition = inOther->GetPosition();
  const float dx = thePosition.x - theOtherPosition.x;
  const float dy = thePosition.y - theOtherPosition.y;
  float dx2 = dx * dx, dy2 = dy * dy;
  if (dx2 + dy2 > R * R) return false;
  // Two units on one point split the push evenly.
  if (dx == 0.0f && dy == 0.0f) dx2 = dy2 = 0.1f;
  const float q = dx2 / (dx2 + dy2);
  // The push grows with the pusher's size against the pushed one's; a
  // pushed unit without radius takes the plain overlap (no division by 0).
  const float theRatio = rB > 0.0f ? rA / rB : 1.0f;
  const float theOverlap = (R * R - (dx2 + dy2)) * theRatio;
  const float px = dx >= 0.0f ? -theOverlap * q : theOverlap * q;
  const float py = dy >= 0.0f ? -theOverlap * (1.0f - q) : theOverlap * (1.0f - q);

  if (inUnit->mWaypoints.size() == 1) {
    const GE3DPoint& theWaypoint = inUnit->mWaypoints.front().mPoint;
    const float wx = theOtherPosition.x - theWaypoint.x, wy = theOtherPosition.y - theWaypoint.y;
    if (wx * wx + wy * wy <= rB * rB * 0.25f) {
      inUnit->SetCurrentSpeed(0.0f);
      inUnit->mCollisionState = 8;
    }
  }

  bool theOvertakes = false;
  if (rB <= rA && inOther->GetMoveSpeed() > 0.0f) {
    if (inUnit->mActionID != kkdaidIdle) {
      // Pending order records come with the group orders; without one a
      // unit takes the mark.
      constexpr uint32_t kPassOn = KDComplexUnit::kStateBitPassOn;
      if (inUnit->TestStateBit(kPassOn)) {
        inOther->SetStateBit(kPassOn, true);
      } else if (inOther->TestStateBit(kPassOn)) {
        inUnit->SetStateBit(kPassOn, true);
      }
    }
    const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
    const bool theFriendly = inUnit->mPlayer == inOther->mPlayer || !AreAtWar(inUnit->mPlayer, inOther->mPlayer);
    if (rA == rB && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mOvertakes != 0 && theFriendly &&
        inUnit->mVelocity > 0.0f && inOther->mPathRequestCount > 0 && theGoal != nullptr && theGoal->mActive != 0 &&
        inOther->mCurrentGoal != nullptr && inOther->mCurrentGoal->mActive != 0) {
      GE3DPoint theTarget = thePosition;
      theGoal->GetTargetPoint(theTarget);
      const float tx = theTarget.x - thePosition.x, ty = theTarget.y - thePosition.y;
      theOvertakes = tx * tx + ty * ty < 2.0f * rA + 4.0f;
    }
    const bool theAttack = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit && theGoal->GetWorkTarget() == inOther;
    const float theShare = theAttack ? 0.25f : 1.0f;
    inOther->mCollisionPushX += px * theShare;
    inOther->mCollisionPushY += py * theShare;
  } else {
    KeepPushAlive(inOther);
  }

  if (theOvertakes) {
    const float theYaw = inUnit->mOrientation.mYaw;
    const float vx = -UMFastSinFullFunction(theYaw) * inUnit->mVelocity;
    const float vy = UMFastCosFullFunction(theYaw) * inUnit->mVelocity;
    const float abx = -dx, aby = -dy;  // A to B
    const float theDot = abx * vx + aby * vy;
    if (theDot > 0.0f) {
      const float theLengthSquared = abx * abx + aby * aby;
      const float theScale = theLengthSquared > 0.0f ? theDot / theLengthSquared : 0.0f;
      inUnit->mCollisionPushX -= vx + abx * theScale;
      inUnit->mCollisionPushY -= vy + aby * theScale;
    }
  }

  if (inOther->mVelocity == 0.0f && (rB > rA || inOther->GetMoveSpeed() == 0.0f)) {
    inUnit->mCollisionPushX -= 2.0f * px;
    inUnit->mCollisionPushY -= 2.0f * py;
  }

  // Only a unit in the trampling state hurts the small enemies it runs
  // over; what others would deal is left open.
  const KDUnitClass* theOtherClass = inOther->mUnitClass;
  if (inUnit->mVelocity > 0.0f && theOtherClass != nullptr && theOtherClass->mTramplable == 1 &&
      AreAtWar(inUnit->mPlayer, inOther->mPlayer) && inUnit->mTrampling != 0 && inUnit->mUnitClass != nullptr) {
    const int32_t theSet = inUnit->mUnitClass->mTrampleUnitSet;
    const int32_t theDamage = inUnit->mUnitClass->mTrampleDamage;
    const bool theInSet = theSet == -1 || (theSet >= 0 && theOtherClass->IsInUnitSet(static_cast<uint32_t>(theSet)));
    if (theInSet && theDamage > 1) {
      inOther->TakeDamage(inUnit, theDamage, inUnit->mPlayer != nullptr ? inUnit->mPlayer->GetNumber() : 0, true, true);
    }
  }
  return false;
}

bool KDPhysicsModel::CollideLarge(KDComplexUnit* inUnit, KDComplexUnit* inOther) {
  float rA = 0.0f, rB = 0.0f;
  PairRadii(inUnit, inOther, rA, rB);
  const UMVector3 fA = ForwardOf(inUnit);
  const UMVector3 fB = ForwardOf(inOther);
  float theAngle = std::fabs(UMArcCos(UMVec3Dot(fA, fB)));
  while (theAngle > kumPi) theAngle -= kumPi;
  if (theAngle > kumHalfPi) theAngle = kumPi - theAngle;

  const UMVector3 thePositionA = inUnit->GetPosition();
  const UMVector3 thePositionB = inOther->GetPosition();
  const UMVector3 theDirectionA = fA * rA;
  const UMVector3 theDirectionB = fB * rB;
  float t1 = 0.0f, t2 = 0.0f;
  const bool theCrossed = IntersectsIn2D(thePositionA, theDirectionA, thePositionB, theDirectionB, t1, t2);

  const UMVector3 theSideways{theDirectionB.y, -theDirectionB.x, 0.0f};
  float u1 = 0.0f, u2 = 0.0f;
  const bool theHeadOn = IntersectsIn2D(thePositionA, theDirectionA, thePositionB, theSideways, u1, u2) &&
                         std::fabs(u2) * rB <= 0.5f && u1 > 0.0f && u1 * rA <= (rA + rB) * 0.5f &&
                         theAngle <= kHeadOnAngle;
  if (theHeadOn) t1 = 0.5f;

  float sA = 1.0f, sB = 1.0f;
  if (theCrossed) {
    if (t1 > 0.0f && t1 < 0.25f) t1 = -t1;
    if (t2 > 0.0f && t2 < 0.25f) t2 = -t2;
    sA = t1 > 0.0f ? -1.0f : 1.0f;
    sB = t2 > 0.0f ? -1.0f : 1.0f;
    t1 = std::fabs(t1);
    t2 = std::fabs(t2);
  }
  if (!theHeadOn && (!theCrossed || t1 >= 0.75f || t2 >= 0.75f)) return false;

  bool theStopped = false;
  if (rB > rA || theHeadOn || inOther->GetMoveSpeed() == 0.0f) {
    // The unit gives way: it pushes itself aside and slows.
    float c = 0.75f;
    if (inUnit->mVelocity > 0.0f && theHeadOn) {
      if (inUnit->mCollisionState == 2) {
        // A citizen stopped on its way to a tree goes back to cutting it.
        const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
        const KDUnit* theTarget = theGoal != nullptr && theGoal->mGoalType == kkdugtGather ? theGoal->GetWorkTarget()
                                                                                          : nullptr;
        const bool theTree = theTarget != nullptr && theTarget->mResourceType == kTreeResource;
        inUnit->mSecondaryTarget = nullptr;
        inUnit->mCollisionResolutionCount = 0.0f;
        inUnit->SetCurrentSpeed(0.0f);
        inUnit->mPhysicsAction = kkdpaStoppedByCollision;
        inUnit->ClearGoals(0);
        inUnit->mCollisionState = 0;
        theStopped = true;
        inUnit->SetAction(theTree ? kGatherResourceAfterStop : kkdaidIdle);
        if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
      } else if (inUnit->mCollisionState != 0 || inOther->mVelocity != 0.0f) {
        c = std::max(inUnit->mVelocity, t1) - 0.5f;
      } else {
        inUnit->mSecondaryTarget = inOther;
      }
    }
    const float thePush = inUnit->GetMoveSpeed() * (c + 0.5f - t1) * sA;
    inUnit->mCollisionPushX += thePush * theDirectionA.x;
    inUnit->mCollisionPushY += thePush * theDirectionA.y;
    if (c > 0.0f) {
      inUnit->SetCurrentSpeed(inUnit->mVelocity * 0.5f);
    } else {
      inUnit->SetCurrentSpeed(0.0f);
      inUnit->mCollisionResolutionCount += GetTiming().mTickGameMilliseconds;
    }
    KeepPushAlive(inOther);
    return theStopped;
  }

  // Of two equal moving units the one with more path left, or on a tie the
  // one with the higher id, slows down; the other is pushed aside.
  if (inUnit->mVelocity > 0.0f && inOther->mVelocity > 0.0f && rA == rB) {
    float theLength = 0.0f, theOtherLength = 0.0f;
    inUnit->GetRemainingPathLength(theLength);
    inOther->GetRemainingPathLength(theOtherLength);
    if (theLength > theOtherLength || (theLength == theOtherLength && inOther->mUnitID < inUnit->mUnitID)) {
      inUnit->SetCurrentSpeed(inUnit->mVelocity * 0.25f);
      inUnit->mCollisionResolutionCount = 0.0f;
    }
  }
  const float thePush = inOther->GetMoveSpeed() * (1.25f - t1) * sB;
  inOther->mCollisionPushX += thePush * theDirectionB.x;
  inOther->mCollisionPushY += thePush * theDirectionB.y;
  return false;
}

void KDPhysicsModel::HandleCollision(KDComplexUnit* inUnit) {
  const KDPhysicsModelTiming theTiming = GetTiming();
  const float dt = theTiming.mGameSecondsPerTick;
  const float theLimit = std::max(0.005f / dt, inUnit->GetMoveSpeed());
  const auto thePeriod = static_cast<float>(theTiming.mCollisionCheckPeriod);
  float px = thePeriod * inUnit->mCollisionPushX;
  float py = thePeriod * inUnit->mCollisionPushY;
  if (std::fabs(px) + std::fabs(py) < 0.02f) px = py = 0.0f;
  const float theSize = std::fabs(px) + std::fabs(py);
  const bool theSteering = inUnit->mPhysicsAction == kkdpaMove || inUnit->mPhysicsAction == kkdpaFaceHeading;

  bool theShown = false;
  if (theSize > 0.0f) {
    const float theLargest = std::max(std::fabs(px), std::fabs(py));
    if (theLargest > theLimit) {
      px = px / theLargest * theLimit;
      py = py / theLargest * theLimit;
    }
    const GE3DPoint thePosition = inUnit->GetPosition();
    const float theX = thePosition.x + dt * px;
    const float theY = thePosition.y + dt * py;
    const U2DPoint theTile{KDRoundHalfUp(theX), KDRoundHalfUp(theY)};
    if (CanTakePushTo(inUnit, theTile)) {
      const bool theNewTile = theTile.mX != inUnit->mTileX || theTile.mY != inUnit->mTileY;
      if (theNewTile && inUnit->mCollisionResolutionCount == 0.0f && inUnit->mPreviousCollisionResolutionCount != 0.0f) {
        inUnit->mCollisionResolutionCount = theTiming.mTickGameMilliseconds + inUnit->mPreviousCollisionResolutionCount;
      }
      inUnit->SetPositionXY(theX, theY, true);
      if (inUnit->GetCollisionRadius() >= kLargeRadius && inUnit->mPhysicsAction == kkdpaFaceHeading) {
        inUnit->mAngularVelocity = KDOrientation{};
      }
      if (!theSteering && theSize > 0.03f) theShown = ShowPushed(inUnit);
      inUnit->mCollisionResolutionCount += theTiming.mTickGameMilliseconds;
      SetPosition(inUnit, inUnit->GetPosition());
      if (theSteering) theShown = true;
    }
  }
  if (!theShown) StopPushedAnimation(inUnit);
  inUnit->mCollisionPushX = 0.0f;
  inUnit->mCollisionPushY = 0.0f;
}

bool KDPhysicsModel::IntersectLine(KDComplexUnit*, const GEVector& inMovement, GE3DPoint& ioPoint, int32_t) {
  if (inMovement.x == 0.0f && inMovement.y == 0.0f && inMovement.z == 0.0f) return true;
  const RTSMap* theMap = gWorld.mMap;
  const int32_t theX = KDRoundHalfUp(ioPoint.x);
  const int32_t theY = KDRoundHalfUp(ioPoint.y);
  if (theMap == nullptr || theMap->GetTile(theX, theY) == nullptr) {
    ioPoint -= inMovement;
    return false;
  }
  // The map's border planes run through the centres of its outermost
  // tiles: a point on a tile with no tile beyond it must not pass its centre.
  bool theInside = true;
  const auto ClipTo = [&](float inCoordinate, float inMovementPart, float inPlane, float inInward) {
    if (inMovementPart == 0.0f) return;
    const float thePlane = inPlane + inInward * 0.001f;
    const float theBack = (inCoordinate - thePlane) / inMovementPart;  // share of the movement to undo
    ioPoint -= GEAsUM(inMovement) * theBack;
    theInside = false;
  };
  const auto Missing = [theMap](int32_t inX, int32_t inY) { return theMap->GetTile(inX, inY) == nullptr; };
  const auto theColumn = static_cast<float>(theX);
  const auto theRow = static_cast<float>(theY);
  if (ioPoint.x < theColumn && Missing(theX - 1, theY)) ClipTo(ioPoint.x, inMovement.x, theColumn, 1.0f);
  if (ioPoint.x > theColumn && Missing(theX + 1, theY)) ClipTo(ioPoint.x, inMovement.x, theColumn, -1.0f);
  if (ioPoint.y < theRow && Missing(theX, theY - 1)) ClipTo(ioPoint.y, inMovement.y, theRow, 1.0f);
  if (ioPoint.y > theRow && Missing(theX, theY + 1)) ClipTo(ioPoint.y, inMovement.y, theRow, -1.0f);
  return theInside;
}
