// The camera's paths: waypoints flown through on a Catmull-Rom spline.
#include <algorithm>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

/// Catmull-Rom through inP1 and inP2 at inT, with inP0 and inP3 beside.
float CameraSpline(float inP0, float inP1, float inP2, float inP3, float inT) {
  // The curve passes through inP1 at 0 and inP2 at 1, but may leave their range in between: 10, 0,
  // 0, 10 at 0.5 gives -1.25.
  const float t2 = inT * inT, t3 = t2 * inT;
  return 0.5f * (2.0f * inP1 + (inP2 - inP0) * inT + (2.0f * inP0 - 5.0f * inP1 + 4.0f * inP2 - inP3) * t2 +
                 (3.0f * inP1 - inP0 - 3.0f * inP2 + inP3) * t3);
}

GE3DPoint CameraSpline(const GE3DPoint& inP0, const GE3DPoint& inP1, const GE3DPoint& inP2, const GE3DPoint& inP3,
                 float inT) {
  return {CameraSpline(inP0.x, inP1.x, inP2.x, inP3.x, inT), CameraSpline(inP0.y, inP1.y, inP2.y, inP3.y, inT),
          CameraSpline(inP0.z, inP1.z, inP2.z, inP3.z, inT)};
}

}  // namespace

// Waypoints are flown in the order added. One whose key is below its predecessor's is passed in
// the same step as that one.
int32_t KDCameraControl::AddPathPoint(const KDCCScriptWaypoint& inWaypoint) {
  // The list stays fixed during a flight, as the waypoint index and its neighbours refer into it.
  if (mPathPlaying) return kPathPlaying;
  mPath.push_back(inWaypoint);
  return 0;
}

void KDCameraControl::StartPath() {
  if (mPathPlaying) return;
  StopFollowingUnit();
  StopLookingAt();
  // The flight runs on the camera's own clock, which goes on while the game
  // waits for its turns: the log marks where it begins and ends.
  ESDebugOut("KDCameraControl: a camera path of %zu points begins\n", mPath.size());
  // NextPathPoint counts up first, so -1 makes waypoint 0 the first target. An empty path ends
  // there at once.
  mWaypointIndex = -1;
  NextPathPoint();
}

void KDCameraControl::NextPathPoint() {
  mWaypointIndex += 1;
  if (mWaypointIndex >= static_cast<int32_t>(mPath.size())) {
    ESDebugOut("KDCameraControl: the camera path reaches its last point\n");
    EndPath();
    return;
  }
  const auto theIndex = static_cast<size_t>(mWaypointIndex);
  // The spline starts where the last waypoint was reached.
  mPathPlaying = false;
  // IsPathPlaying answers false during this call; the flag goes up again only once the move is set
  // up.
  StartMove(mPath[theIndex]);
  mPathPlaying = true;
  // From the second waypoint on, the leg starts at the exact values of the one before, not
  // wherever a long step left the view. The first has no predecessor and keeps the start StartMove
  // left.
  if (theIndex >= 1) {
    mStartLookRotation.ConvertFrom(mPath[theIndex - 1].mLookRotation);
    mStartFocus = mPath[theIndex - 1].mFocus;
    mStartEyeOffset = mPath[theIndex - 1].mEyeOffset;
    mStartFieldOfView = mPath[theIndex - 1].mFieldOfView;
  }
}

void KDCameraControl::EndPath() {
  mPathPlaying = false;
  if (!mPath.empty() && mPath.back().mLookAt.x != kkdCameraNoPoint) {
    const GEVector d = GEAsUM(mPath.back().mLookAt) - GEAsUM(mPath.back().mFocus);
    // A look point at the focus gives no direction: the view stays.
    if (d.Length() > 0.0f) TurnTo(KDFacingAlong(d), true);
  }
  // Cleared only after the last waypoint's look point has been read. A path plays once and must be
  // added again to be repeated.
  mPath.clear();
  mWaypointIndex = -1;
}

float KDCameraControl::AdvancePath(float inElapsed) {
  float t = mProgress;
  const auto theCount = [this] { return static_cast<int32_t>(mPath.size()); };
  if (mWaypointIndex < 0 || mWaypointIndex >= theCount()) return t;
  // The rate of the waypoint targeted at the start holds for the whole step, even if the step
  // passes several.
  const float p = mProgress + inElapsed * mPath[static_cast<size_t>(mWaypointIndex)].mRateFactor;
  mProgress = p;
  // A long step can pass several waypoints. A key met exactly is not yet passed.
  while (mPathPlaying && mWaypointIndex < theCount() && mProgress > mPath[static_cast<size_t>(mWaypointIndex)].mPathKey) {
    NextPathPoint();
    // Progress counts along the whole path, so it is restored whatever starting the next move left
    // in it.
    mProgress = p;
  }
  if (!mPathPlaying || mWaypointIndex >= theCount()) return t;
  const auto i = static_cast<size_t>(mWaypointIndex);
  if (i == 0) return mProgress;
  // With keys 2 and 4, progress 3.5 gives 1.5 / 2 = 0.75 of the segment.
  const float theSpan = mPath[i].mPathKey - mPath[i - 1].mPathKey;
  // Two waypoints at one key: the second is reached at once.
  t = theSpan != 0.0f ? (mProgress - mPath[i - 1].mPathKey) / theSpan : 1.0f;
  return t;
}

GE3DPoint KDCameraControl::GetPathLookPoint(const KDCCScriptWaypoint& inWaypoint) const {
  if (inWaypoint.mLookAt.x != kkdCameraNoPoint) return inWaypoint.mLookAt;
  // Without a look point, the aim is where the forward axis meets the ground within the first view
  // record's far distance, or else the point at that distance.
  const GE3DPoint theAhead =
      GEAsUM(inWaypoint.mFocus) + GEAsUM(inWaypoint.mOrientation.Rotate({0.0f, mViewRecords[0].mFarDistance, 0.0f}));
  const RTSMap* theMap = GetMap();
  if (theMap == nullptr) return theAhead;
  GE3DPoint theGround;
  if (theMap->GetTileHitByLine(GELine(inWaypoint.mFocus, theAhead), theGround, true) != nullptr) return theGround;
  return theAhead;
}

KDCameraControl::Values KDCameraControl::GetPathValuesAt(float inT) const {
  const auto n = static_cast<int32_t>(mPath.size());
  const int32_t i = mWaypointIndex;
  if (i < 1 || i >= n) return GetValuesAt(inT);
  // At the ends the missing neighbour is replaced by the end waypoint itself: of four waypoints,
  // segment 1 uses 0, 0, 1, 2 and segment 3 uses 1, 2, 3, 3.
  const KDCCScriptWaypoint& p0 = mPath[static_cast<size_t>(std::max(i - 2, 0))];
  const KDCCScriptWaypoint& p1 = mPath[static_cast<size_t>(i - 1)];
  const KDCCScriptWaypoint& p2 = mPath[static_cast<size_t>(i)];
  const KDCCScriptWaypoint& p3 = mPath[static_cast<size_t>(std::min(i + 1, n - 1))];
  Values theValues;
  theValues.mEyeOffset = CameraSpline(p0.mEyeOffset, p1.mEyeOffset, p2.mEyeOffset, p3.mEyeOffset, inT);
  theValues.mFocus = CameraSpline(p0.mFocus, p1.mFocus, p2.mFocus, p3.mFocus, inT);
  theValues.mFieldOfView = CameraSpline(p0.mFieldOfView, p1.mFieldOfView, p2.mFieldOfView, p3.mFieldOfView, inT);
  // The point looked at is splined rather than the orientations, so the view turns smoothly and
  // stays level; a waypoint's own orientation counts only when it has no look point.
  const GE3DPoint theLook = CameraSpline(GetPathLookPoint(p0), GetPathLookPoint(p1), GetPathLookPoint(p2),
                                   GetPathLookPoint(p3), inT);
  const GEVector d = GEAsUM(theLook) - GEAsUM(theValues.mFocus);
  if (d.Length() > 0.0f) {
    theValues.mOrientation.ConvertFrom(KDFacingAlong(d));
  } else {
    // A look point on the focus gives no direction, so the plain move's orientation stands in.
    theValues.mOrientation = GetValuesAt(inT).mOrientation;
  }
  theValues.mLookRotation = mStartLookRotation == mEndLookRotation
                                ? mStartLookRotation
                                : GEQuaternion::Slerp(mStartLookRotation, mEndLookRotation, inT);
  return theValues;
}
