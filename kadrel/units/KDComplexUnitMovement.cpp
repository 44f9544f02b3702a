// The complex unit's place in the world: its transformation and tile, its
// orientation, speeds and waypoints, and its footprint queries.
#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "rts/map/RTSMap.h"

namespace {
// Moves a unit about the world and answers where it stands, how fast it may go and which points it
// walks to next. Each position setter ends in StoreTransformation, which writes the matrix, passes
// the new tile to SetTile and renews the collision partners when the tile changed. Waypoints form
// a queue whose entries carry running path lengths, so a change at the front means working the
// later sums out again. Speed is computed on demand from the upgrade record, the factors, the
// group leader and a followed unit.
constexpr int32_t kkdKindCitizen = 6;
constexpr int32_t kkdKindNavalCitizen = 22;
constexpr int32_t kkdKindMobileBuilding = 31;

float Distance(const GE3DPoint& inA, const GE3DPoint& inB) {
  const float theDx = inA.x - inB.x;
  const float theDy = inA.y - inB.y;
  const float theDz = inA.z - inB.z;
  return std::sqrt(theDx * theDx + theDy * theDy + theDz * theDz);
}

// Tile centres lie on whole numbers, so 4.5 up to just under 5.5 is tile 5. The floor keeps this
// true below zero: -0.6 gives -1, where a bare cast would give 0.
int32_t TileOf(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }
}  // namespace

// A missing class or a size of zero or less counts as 1, so loops over the footprint visit at
// least one tile.
int32_t KDComplexUnit::GetFootprintSize() const {
  const int32_t theSize = mUnitClass != nullptr ? mUnitClass->mFootprintSize : 1;
  return theSize > 1 ? theSize : 1;
}

KDOrientation KDComplexUnit::GetOrientationOf(const UMMatrix& inTransformation) {
  // The forward (y) row gives the yaw; the facing code builds rows from
  // yaw = atan2(-dx, dy).
  return {UMArcTan2(-inTransformation(1, 0), inTransformation(1, 1)), 0.0f, 0.0f};
}

void KDComplexUnit::StoreTransformation(const UMMatrix& inTransformation, bool inNotify) {
  const float theX = inTransformation(3, 0);
  const float theY = inTransformation(3, 1);
  // Worked out against the old tile, before SetTile is called with the new one. A step from x 4.6
  // to 5.4 stays in tile 5 and keeps the partners.
  const bool theNewPartners = mTracksTiles != 0 && (TileOf(theX) != mTileX || TileOf(theY) != mTileY);
  mModelTransformation = inTransformation;
  // Followers come along through an active group of the owner, which comes
  // with the groups; SetTile moves the tile lists and the sight.
  SetTile(TileOf(theX), TileOf(theY), theX, theY, inTransformation(3, 2), inNotify);
  if (theNewPartners) {
    DropCollisionPartners();
    FindCollisionPartners();
  }
  // SetTile drops the point onto the ground; the transformation keeps the
  // height it was given.
  mTransformChanged = 1;
}

void KDComplexUnit::SetTransformation(const UMMatrix& inTransformation, bool inNotify) {
  StoreTransformation(inTransformation, inNotify);
}

// Only the translation row changes; the rotation rows come from the present matrix.
void KDComplexUnit::SetPosition(const GE3DPoint& inPoint, bool inNotify) {
  UMMatrix theTransformation = mModelTransformation;
  theTransformation(3, 0) = inPoint.x;
  theTransformation(3, 1) = inPoint.y;
  theTransformation(3, 2) = inPoint.z;
  StoreTransformation(theTransformation, inNotify);
}

void KDComplexUnit::SetPositionXY(float inX, float inY, bool inNotify) {
  UMMatrix theTransformation = mModelTransformation;
  theTransformation(3, 0) = inX;
  theTransformation(3, 1) = inY;
  StoreTransformation(theTransformation, inNotify);
}

// Stores the angles without rebuilding the matrix. A caller that wants both to agree sets the
// transformation too, as FacePoint does.
void KDComplexUnit::SetOrientation(const KDOrientation& inOrientation, bool inAlsoQuaternion) {
  mOrientation = inOrientation;
  if (inAlsoQuaternion && mAffectedByForces != 0) {
    // The rotation the movement models give the orientation, so that forces
    // take the unit over as it stands.
    mForceRotation = UMQuaternionRotationMatrix(KDPhysicsModel::MakeTransformation(inOrientation, GE3DPoint{}));
  }
  mTransformChanged = 1;
}

void KDComplexUnit::FacePoint(const GE3DPoint& inPoint) {
  const GE3DPoint thePosition = GetPosition();
  const float theYaw = UMArcTan2(-(inPoint.x - thePosition.x), inPoint.y - thePosition.y);
  UMMatrix theTransformation = UMMatrixRotationZ(theYaw);
  // The fresh rotation does not hold the unit's place, so the old position is copied in before the
  // matrix is stored.
  theTransformation(3, 0) = thePosition.x;
  theTransformation(3, 1) = thePosition.y;
  theTransformation(3, 2) = thePosition.z;
  SetTransformation(theTransformation, true);
  SetOrientation({theYaw, 0.0f, 0.0f}, false);
  mAppearanceOrientation = mOrientation;
}

void KDComplexUnit::FaceUnit(const KDComplexUnit& inUnit) {
  GE3DPoint theCentre = inUnit.GetPosition();
  const int32_t theSize = inUnit.GetFootprintSize();
  if (theSize > 1) {
    // The tile is the footprint's low corner. With size 4 at tile 10 the middle is 10 + 2 - 0.5 =
    // 11.5, halfway across tiles 10 to 13.
    theCentre.x = static_cast<float>(inUnit.mTileX) + static_cast<float>(theSize) * 0.5f - 0.5f;
    theCentre.y = static_cast<float>(inUnit.mTileY) + static_cast<float>(theSize) * 0.5f - 0.5f;
  }
  FacePoint(theCentre);
}

float KDComplexUnit::GetMoveSpeed() const {
  if (mImmobilized != 0 || mStunned != 0 || mFrozen != 0) return 0.0f;
  if (mUnitClass != nullptr && mUnitClass->mKind == kkdKindMobileBuilding && mIsComplete == 0) return 0.0f;
  float theSpeed = mClassUpgrade != nullptr ? mClassUpgrade->mSpeed : 0.0f;
  // A base speed of zero ends here, so neither the bonus nor a leader can set such a unit moving.
  if (theSpeed <= 0.0f) return 0.0f;
  // A group moving in formation sets its members' speed once groups exist.
  if (mMoveSpeedBonus != 0.0f && mUnitClass != nullptr) theSpeed = mUnitClass->mMaxVelocity + mMoveSpeedBonus;
  const float theFactor = mZoneSpeedFactor * mShieldFactor * mMoveSpeedFactorC * mMoveSpeedFactorB * mMoveSpeedFactorA;
  float theResult = theSpeed * theFactor;
  // The leader can only slow the unit: a result of 3 with a leader at 2 becomes 2, while a leader
  // at 4 leaves it at 3.
  if (mGroupLeader != nullptr && !(mGroupLeader->mVelocity > theResult)) theResult = mGroupLeader->mVelocity;
  if (mFollowedUnit != nullptr && mFollowedUnit->mUnitClass != nullptr &&
      (mFollowedUnit->mUnitClass->mKind == kkdKindCitizen || mFollowedUnit->mUnitClass->mKind == kkdKindNavalCitizen)) {
    // This calls itself along the chain of followed units, so that chain must not lead back to
    // this unit.
    const float theLeaderSpeed = mFollowedUnit->GetMoveSpeed();
    if (!(theLeaderSpeed > theResult)) theResult = theLeaderSpeed;
  }
  return theResult;
}

// Leaves out the stops, the group leader and the followed unit, so a stunned unit still reports
// its normal speed.
float KDComplexUnit::GetDisplaySpeed() const {
  float theSpeed = mClassUpgrade != nullptr ? mClassUpgrade->mSpeed : 0.0f;
  if (mMoveSpeedBonus != 0.0f && mUnitClass != nullptr) theSpeed = mUnitClass->mMaxVelocity + mMoveSpeedBonus;
  const float theFactor = mZoneSpeedFactor * mShieldFactor * mMoveSpeedFactorC * mMoveSpeedFactorB * mMoveSpeedFactorA;
  return theSpeed * theFactor;
}

void KDComplexUnit::SetCurrentSpeed(float inSpeed) {
  // The pitching impulses of starting and slowing come with force objects.
  mVelocity = inSpeed;
  const float theMinimum = mClassUpgrade != nullptr ? mClassUpgrade->mMinAccelerationOrSpeed : 0.0f;
  // The two fields can differ: with a minimum of 0.5, a speed of 0 leaves mVelocity at 0 and
  // mCurrentSpeed at 0.5.
  mCurrentSpeed = std::max(theMinimum, inSpeed);
}

void KDComplexUnit::AddWaypoint(const GE3DPoint& inPoint, bool inSnap) {
  // Without inSnap, a point on an edge tile is dropped silently and the queue stays as it was.
  if (!inSnap && gWorld.mMap != nullptr &&
      gWorld.mMap->GetTerrainMesh().GetIsEdgeTile(TileOf(inPoint.x), TileOf(inPoint.y))) {
    return;
  }
  KDWaypoint theEntry{inPoint, 0.0f, 0.0f};
  if (mWaypoints.empty()) {
    theEntry.mPathLength = Distance(GetPosition(), inPoint);
  } else {
    theEntry.mPreviousLength = mWaypoints.back().mPathLength;
    // Lengths add up along the queue: after an entry of length 3, a leg of 4 stores 3 as the
    // previous length and 7 as the path length.
    theEntry.mPathLength = theEntry.mPreviousLength + Distance(inPoint, mWaypoints.back().mPoint);
  }
  mWaypoints.push_back(theEntry);
}

void KDComplexUnit::PushWaypointFront(const GE3DPoint& inPoint) {
  if (gWorld.mMap != nullptr) {
    const auto theSide = static_cast<float>(gWorld.mMap->GetTilesPerSide());
    if (inPoint.x < 0.0f || inPoint.y < 0.0f || inPoint.x > theSide || inPoint.y > theSide) return;
  }
  mWaypoints.push_front(KDWaypoint{inPoint, Distance(GetPosition(), inPoint), 0.0f});
  // The new front changes the start of every later sum, so all entries behind it are worked out
  // again in order, each from the one before.
  for (size_t i = 1; i < mWaypoints.size(); ++i) {
    mWaypoints[i].mPreviousLength = mWaypoints[i - 1].mPathLength;
    mWaypoints[i].mPathLength = Distance(mWaypoints[i].mPoint, mWaypoints[i - 1].mPoint) + mWaypoints[i].mPreviousLength;
  }
}

ESResult KDComplexUnit::PopWaypoint() {
  // The count is reset even when there is no waypoint to remove.
  mCollisionResolutionCount = 0.0f;
  if (mWaypoints.empty()) return kkdNoWaypoint;
  mWaypoints.pop_front();
  return keseOK;
}

void KDComplexUnit::ClearWaypoints() {
  mWaypoints.clear();
  mCollisionResolutionCount = 0.0f;
}

ESResult KDComplexUnit::GetSecondWaypoint(GE3DPoint& outPoint) const {
  if (mWaypoints.size() < 2) return kkdNoWaypoint;
  outPoint = mWaypoints[1].mPoint;
  return keseOK;
}

void KDComplexUnit::SetPath(std::vector<GE3DPoint> inPoints, bool inRefine) {
  // The points come goal first and start last, so the back is the one to compare with the unit's
  // own tile.
  const bool theStartsHere = inPoints.size() >= 2 && TileOf(inPoints.back().x) == mTileX && TileOf(inPoints.back().y) == mTileY;
  const size_t theSkip = theStartsHere ? 2 : 1;
  if (inPoints.size() < theSkip) return;
  // Walks from the start to the goal. With 5 points whose last lies on the unit's tile, the first
  // index used is 3. Waypoints already queued stay in front, so a caller that wants a fresh path
  // clears them first.
  for (size_t i = inPoints.size() - theSkip + 1; i-- > 0;) AddWaypoint(inPoints[i], false);
  // The class refines the route on the unit's own waypoints.
  if (inRefine && mUnitClass != nullptr) mUnitClass->RefinePath(this);
}

void KDComplexUnit::SnapLastWaypointToGoal() {
  if (mWaypoints.empty() || mCurrentGoal == nullptr) return;
  const uint8_t k = mCurrentGoal->mGoalType;
  if (k != 1 && k != 2 && k != 4 && k != 6 && k != 7 && k != 11 && k != 12) return;
  GE3DPoint theTarget;
  mCurrentGoal->GetTargetPoint(theTarget);
  KDWaypoint& theLast = mWaypoints.back();
  // Snaps only within one tile; a route that ends on another tile keeps its own end point.
  if (TileOf(theLast.mPoint.x) != TileOf(theTarget.x) || TileOf(theLast.mPoint.y) != TileOf(theTarget.y)) return;
  if (mUnitClass != nullptr && mUnitClass->mKind == 27 && theTarget.z == 0.0f) theTarget.z = theLast.mPoint.z;
  theLast.mPoint = theTarget;
}

void KDComplexUnit::GetFootprintCenter(float& outX, float& outY) const {
  outX = static_cast<float>(mTileX);
  outY = static_cast<float>(mTileY);
  GetSightCentre(outX, outY);
}

bool KDComplexUnit::OverlapsTileAt(int32_t inX, int32_t inY) const {
  if (inX == mTileX && inY == mTileY) return true;
  // The tiles around the square footprint and its corners.
  const int32_t theSize = GetFootprintSize();
  // The footprint plus a border of one tile: size 2 at tile 10 accepts 9 to 12 on each axis.
  return inX >= mTileX - 1 && inX <= mTileX + theSize && inY >= mTileY - 1 && inY <= mTileY + theSize;
}
