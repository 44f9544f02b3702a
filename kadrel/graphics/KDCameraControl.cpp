// The camera's moves: targets, easing between views, following and looking
// at units, zoom and turning, and the per-frame step.
#include "kadrel/graphics/KDCameraControl.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEViewport.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMClock.h"
#include "engine/tm/TMTime.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/graphics/KDCameraShake.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

// Moves a camera by easing between a start and an end set of values: focus, eye offset,
// orientation, look rotation and field of view. Commands such as MoveTo, Rotate and CenterOnPoint
// describe the end as a waypoint, StartMove makes the present view the start and picks a rate, and
// Update advances the progress and shows the result. Followed and looked-at units are held by
// reference and let go when they vanish. Many commands do nothing while a path plays. This global
// instance also drives the world's view, the shake and the sound listener, which other instances
// leave alone.
KDCameraControl gCameraControl;

namespace {

constexpr float kCameraDegrees = kumPi / 180.0f;
/// Pitch at full zoom by tilt preset.
constexpr float kCameraTiltTable[3] = {-40.0f * kCameraDegrees, -50.0f * kCameraDegrees, -60.0f * kCameraDegrees};
// Shared starting pitch of zoom modes 0 and 1, before the tilt preset takes effect.
constexpr float kCameraPitchAtZoomZero = -5.0f * kCameraDegrees;
constexpr float kCameraPitchMode3 = -35.0f * kCameraDegrees;
constexpr float kCameraDefaultYaw = 0.7853982f;
constexpr float kCameraRestrictedZoom = 0.667f;
constexpr float kCameraMoveSpeed = 15.0f;  ///< units per second
// Upper limit on progress per second at rate factor 1, so an ordinary move takes at least 0.4 s.
constexpr float kCameraLongestRate = 2.5f;
// Given to MoveTo as a duration, which makes the rate factor 1 / 0.3, about 3.33. The rate limit
// then becomes about 8.33, so a zoom can finish in 0.12 s.
constexpr float kCameraZoomTime = 0.3f;
constexpr float kCameraFocusLift = 0.3f;
/// The editor's eye distance at zoom 1: a view through a camera object is
/// zoomed out by its eye's distance over this.
constexpr float kCameraEditorEyeDistance = 21.56f;

GE3DPoint CameraAdd(const GE3DPoint& inA, const GE3DPoint& inB) { return GEAsUM(inA) + GEAsUM(inB); }
GE3DPoint CameraSub(const GE3DPoint& inA, const GE3DPoint& inB) { return GEAsUM(inA) - GEAsUM(inB); }

float CameraYawOf(const GETransformation& inT) { return UMArcTan2(inT.GetMatrix()(1, 0), inT.GetMatrix()(0, 0)); }
// The height of the forward axis turned into an angle: 0 is level and negative looks down. A
// height of -0.5 gives 60° - 90° = -30°. The clamp keeps rounding errors out of the arc cosine.
float CameraPitchOf(const GETransformation& inT) {
  return UMArcCos(std::clamp(-inT.GetMatrix()(2, 1), -1.0f, 1.0f)) - kumHalfPi;
}

GETransformation CameraToTransformation(const GEQuaternion& inQ) {
  GETransformation theResult;
  inQ.ConvertTo(theResult);
  return theResult;
}
GEQuaternion CameraToQuaternion(const GETransformation& inT) {
  GEQuaternion theResult;
  theResult.ConvertFrom(inT);
  return theResult;
}

/// The unit that carries inUnit, outermost first; inUnit itself when none.
KDUnit* CameraCarrier(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mComplexUnit == nullptr) return inUnit;
  KDComplexUnit* theOuter = inUnit->mComplexUnit;
  // The limit of 16 steps keeps a ring of containers from looping forever.
  for (int i = 0; i < 16 && theOuter->mContainer != nullptr; ++i) theOuter = theOuter->mContainer;
  return theOuter;
}

// Only x carries the marker, so setting x alone is enough to clear a point.
bool CameraHasPoint(const GE3DPoint& inPoint) { return inPoint.x != kkdCameraNoPoint; }

}  // namespace

// Yaw 0 faces +y and positive yaw turns towards -x, so the direction (1, 0, 0) gives -90°. Roll is
// zero. The direction needs a length, which the caller has to check.
GETransformation KDFacingAlong(const GEVector& inDirection) {
  const GEVector d = inDirection.Normalized();
  GETransformation theResult;
  theResult.SetOrientationYPR(UMArcTan2(-d.x, d.y), UMArcCos(std::clamp(-d.z, -1.0f, 1.0f)) - kumHalfPi, 0.0f);
  return theResult;
}

// Returns radians. Modes 1 and 3 take a power or root of one minus the zoom, so the zoom must not
// exceed 1, and in mode 3 it must not go below -1 either.
float KDPitchForZoom(float inZoom, int32_t inMode, int32_t inTilt) {
  const float theFull = kCameraTiltTable[std::clamp(inTilt, 0, 2)];
  switch (inMode) {
    case 0:
      // Linear: with preset 0, a zoom of 0.5 gives -5° - 17.5° = -22.5°.
      return kCameraPitchAtZoomZero + inZoom * (theFull - kCameraPitchAtZoomZero);
    case 1:
      // Slow at first and steep near full zoom: with preset 0, a zoom of 0.5 gives only about
      // -11.6°, while 1 gives the full -40°.
      return kCameraPitchAtZoomZero + (1.0f - UMPow(1.0f - inZoom, 0.3f)) * (theFull - kCameraPitchAtZoomZero);
    case 2: {
      // This mode ignores the zoom and reads the pitch back from the world's current view.
      const GEVector theForward = gWorld.mViewTransformation.GetAxis(1);
      return UMArcCos(std::clamp(-theForward.z, -1.0f, 1.0f)) - kumHalfPi;
    }
    case 3: {
      // A zoom of 0.75 gives a root of 0.5 and so -17.5°; -0.75 gives +17.5°, looking up.
      const float theB = std::sqrt(1.0f - std::fabs(inZoom));
      const float thePitch = (1.0f - theB) * kCameraPitchMode3;
      return inZoom < 0.0f ? -thePitch : thePitch;
    }
    default:
      return 0.0f;
  }
}

KDCameraControl::KDCameraControl() {
  ResetViewRecords();
  // Start and end agree from the outset, so the first move does not ease the field of view up from
  // nothing.
  mStartFieldOfView = mEndFieldOfView = mViewRecords[0].mFieldOfView;
}

KDCameraControl::~KDCameraControl() {
  StopFollowingUnit();
  // Released directly, because StopLookingAt would also rework the end orientation.
  if (mLookedAtUnit != nullptr) mLookedAtUnit->Dereference();
  mLookedAtUnit = nullptr;
}

// Undoes what SetFieldOfView does, as that scales the distances in a record in place.
void KDCameraControl::ResetViewRecords() {
  mViewRecords[0] = {26.29f, 55.06f * kCameraDegrees, -10.54f};
  mViewRecords[1] = {41.57f, 55.09f * kCameraDegrees, -21.56f};
}

void KDCameraControl::SetMap(const RTSMap* inMap, bool inUseWorldMap) {
  mMap = inMap;
  mUseWorldMap = inUseWorldMap;
}

// The world's map is read at each call, so a newly loaded one is used at once. The result can be
// null.
const RTSMap* KDCameraControl::GetMap() const { return mUseWorldMap ? gWorld.mMap : mMap; }

GEViewport* KDCameraControl::GetViewport() const {
  return mViewport != nullptr ? mViewport : &KDRenderObject::GetGameViewport();
}

float KDCameraControl::GetHeightMargin() const { return (mViewMode == 3 || gScenarioEditorOpen) ? 0.1f : 0.5f; }

// On failure outZ is left untouched, so callers set a default first. The tile test uses rounded
// absolute coordinates, 3.6 becoming 4, while the height is taken at the exact position.
bool KDCameraControl::GetGround(float inX, float inY, float& outZ) const {
  const RTSMap* theMap = GetMap();
  if (theMap == nullptr) return false;
  const auto theColumn = static_cast<int32_t>(std::floor(std::fabs(inX) + 0.5f));
  const auto theRow = static_cast<int32_t>(std::floor(std::fabs(inY) + 0.5f));
  if (!theMap->GetTerrainMesh().GetIsValidTile(theColumn, theRow)) return false;
  outZ = theMap->GetTerrainMesh().GetMeshZ(inX, inY);
  return true;
}

bool KDCameraControl::IsViewRestricted() {
  const KDRenderSettings theSettings = KDGetRenderSettings();
  return theSettings.mDetailReduction == 1 || theSettings.mGraphicsQuality >= 90;
}

bool KDCameraControl::IsUnitPresent(const KDUnit* inUnit) const {
  return inUnit != nullptr && inUnit->mHitPoints >= 1 && inUnit->mTileX != kRTSOffMap && inUnit->mTileY != kRTSOffMap;
}

// A world without a local player hides nothing, and the player's own units count as seen without a
// visibility test.
bool KDCameraControl::IsUnitSeen(const KDUnit& inUnit) const {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  if (theLocal == nullptr || inUnit.GetOwner() == theLocal) return true;
  return KDIsUnitVisibleToPlayer(inUnit, *theLocal, 1);
}

// The progress is not clamped here. Equal orientations are returned as they are, which skips the
// slerp.
KDCameraControl::Values KDCameraControl::GetValuesAt(float inT) const {
  Values theValues;
  theValues.mEyeOffset = mStartEyeOffset.InterpolateTo(mEndEyeOffset, inT);
  theValues.mFocus = mStartFocus.InterpolateTo(mEndFocus, inT);
  theValues.mFieldOfView = mStartFieldOfView + inT * (mEndFieldOfView - mStartFieldOfView);
  theValues.mOrientation = mStartOrientation == mEndOrientation
                               ? mStartOrientation
                               : GEQuaternion::Slerp(mStartOrientation, mEndOrientation, inT);
  theValues.mLookRotation = mStartLookRotation == mEndLookRotation
                                ? mStartLookRotation
                                : GEQuaternion::Slerp(mStartLookRotation, mEndLookRotation, inT);
  return theValues;
}

void KDCameraControl::GetInterpolatedPosition(float inT, GE3DPoint& outPoint) const {
  // A path has a segment to interpolate only from waypoint 1 on; before that the ordinary start
  // and end values apply.
  outPoint = (mPathPlaying && mWaypointIndex >= 1) ? GetPathValuesAt(inT).mFocus : GetValuesAt(inT).mFocus;
}

GETransformation KDCameraControl::ComputeTransformationAt(float inT) const {
  const Values theValues = (mPathPlaying && mWaypointIndex >= 1) ? GetPathValuesAt(inT) : GetValuesAt(inT);
  GETransformation theM = CameraToTransformation(theValues.mOrientation);
  // The eye offset is turned by the orientation before the focus is added. With a yaw of 90° the
  // camera faces -x, so an offset of (0, -10, 0) puts the eye 10 units on the +x side of the
  // focus.
  theM.SetPosition(CameraAdd(theM.Rotate(theValues.mEyeOffset), theValues.mFocus));
  if (mKeepAboveGround) KeepAboveGround(theM);
  // Applied after the eye is placed, so the look rotation has no part in turning the eye offset.
  const GETransformation theLook = CameraToTransformation(theValues.mLookRotation);
  theM.Rotate(CameraYawOf(theLook), CameraPitchOf(theLook), 0.0f);
  return theM;
}

// Takes the view as it stands at the present progress for the new start, so interrupting a move
// causes no jump. Those values must be read before the start fields are overwritten, since they
// are computed from them.
void KDCameraControl::StartMove(const KDCCScriptWaypoint& inWaypoint) {
  const float k = inWaypoint.mRateFactor;
  const bool theRiding = mFollowedUnit != nullptr && mFollowedUnit->mComplexUnit != nullptr && gWorld.mCinematic == 0;
  const float theT = mPathPlaying && mWaypointIndex >= 1 ? std::min(mProgress, 1.0f) : mProgress;
  const Values theNow = (mPathPlaying && mWaypointIndex >= 1) ? GetPathValuesAt(theT) : GetValuesAt(theT);
  mStartLookRotation = theNow.mLookRotation;
  mStartOrientation = theNow.mOrientation;
  mStartEyeOffset = theNow.mEyeOffset;
  mStartFocus = theNow.mFocus;
  mStartFieldOfView = theNow.mFieldOfView;
  mEndLookRotation = CameraToQuaternion(inWaypoint.mLookRotation);
  mEndOrientation = CameraToQuaternion(inWaypoint.mOrientation);
  mEndEyeOffset = inWaypoint.mEyeOffset;
  mEndFocus = inWaypoint.mFocus;
  mEndFieldOfView = inWaypoint.mFieldOfView;
  mInstant = inWaypoint.mInstant;

  float r = 0.0f;
  const float a = mStartEyeOffset.DistanceTo(mEndEyeOffset);
  if (a > 0.001f) {
    // The rate is progress per second. An eye moving 10 units at factor 1 gets 1.5; a focus moving
    // 30 gets 0.5, and the slower rate wins below, so the move takes two seconds.
    r = kCameraMoveSpeed * k / a;
  } else {
    // A distance too small to matter is closed at once rather than used as a divisor.
    mStartEyeOffset = mEndEyeOffset;
  }
  const float b = mStartFocus.DistanceTo(mEndFocus);
  if (b <= 0.001f && !theRiding) {
    mStartFocus = mEndFocus;
  } else {
    float s = kCameraMoveSpeed;
    if (theRiding && mFollowedUnit->mComplexUnit != nullptr) {
      // A followed unit faster than the normal camera speed raises the speed, so that the focus
      // can keep up with it.
      s = std::max(mFollowedUnit->mComplexUnit->mCurrentSpeed * gWorld.mGameSpeed, kCameraMoveSpeed);
    }
    if (std::fabs(b) <= 0.0001f) {
      r = kCameraMoveSpeed;
    } else {
      const float rb = s * k / b;
      if (theRiding || r == 0.0f || (rb > 0.0f && rb < r)) r = rb;
    }
    // Riding with a unit leaves before the limit below, which would otherwise hold the camera
    // back.
    if (theRiding) {
      mProgress = 0.0f;
      mRate = r;
      return;
    }
  }
  // A move that only turns has no distance and so no rate yet; it gets the limit. With a factor of
  // 0 the rate stays 0, and mInstant completes the move instead.
  if (r == 0.0f || r > kCameraLongestRate * k) r = kCameraLongestRate * k;
  mProgress = 0.0f;
  mRate = r;
}

// Built from the end values, not from the present view, so commands add up: two turns of 10° in
// quick succession end at 20°. A pending jump stays pending, as mInstant is carried along.
KDCCScriptWaypoint KDCameraControl::MakeEndWaypoint() const {
  KDCCScriptWaypoint w;
  w.mLookRotation = CameraToTransformation(mEndLookRotation);
  w.mOrientation = CameraToTransformation(mEndOrientation);
  w.mEyeOffset = mEndEyeOffset;
  w.mFocus = mEndFocus;
  w.mFieldOfView = mViewRecords[mViewRecordIndex].mFieldOfView;
  w.mInstant = mInstant;
  w.mRateFactor = 1.0f;
  return w;
}

GE3DPoint KDCameraControl::GetUnitFocusPoint(const KDUnit& inUnit) const {
  if (inUnit.mComplexUnit == nullptr) {
    const auto x = static_cast<float>(inUnit.mTileX), y = static_cast<float>(inUnit.mTileY);
    float theGround = 0.0f;
    // The result can be ignored because theGround stays 0 where there is no terrain.
    GetGround(x, y, theGround);
    return {x, y, theGround + kCameraFocusLift};
  }
  // The model's origin lifted as an object without a model would be: the
  // models carry no centre or height of their own yet.
  const GE3DPoint thePosition = inUnit.mComplexUnit->GetPosition();
  return {thePosition.x, thePosition.y, thePosition.z + kCameraFocusLift};
}

// A view that turns and tilts with the unit: its model axes, then the yaw and pitch offsets, then
// the zoom's pitch about the resulting side axis. A unit without a model leaves the end
// orientation as it is.
GETransformation KDCameraControl::GetUnitViewOrientation(const KDUnit& inUnit) const {
  if (inUnit.mComplexUnit == nullptr) return CameraToTransformation(mEndOrientation);
  // The complex unit's model transformation keeps its axes in rows.
  const UMMatrix& theModel = inUnit.mComplexUnit->mModelTransformation;
  UMMatrix theColumns;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) theColumns(r, c) = theModel(c, r);
  }
  GETransformation theUnit;
  theUnit.SetMatrix(theColumns);
  theUnit.Rotate(mYawOffset, mPitchOffset, 0.0f);
  GETransformation thePitch;
  thePitch.SetOrientationYPR(0.0f, KDPitchForZoom(mZoom, mViewMode, mTiltPreset), 0.0f);
  return theUnit * thePitch;
}

// Aims the camera at a unit or point, optionally facing another. A present unit takes precedence
// over its point, kkdCameraNoPoint in x means no point, and a zoom below -1 leaves zoom and eye
// distance alone. A duration of 0 jumps.
void KDCameraControl::MoveTo(KDUnit* inUnit, const GE3DPoint& inPoint, bool inFollow, float inDuration,
                             KDUnit* inLookUnit, const GE3DPoint& inLookPoint, bool inLockLook, float inZoom,
                             float inYawOffset, float inPitchOffset) {
  KDUnit* theUnit = IsUnitPresent(inUnit) ? inUnit : nullptr;
  KDUnit* theLookUnit = IsUnitPresent(inLookUnit) ? inLookUnit : nullptr;
  if (mPathPlaying) return;
  // The units may be the ones held now, whose references are dropped below.
  if (theUnit != nullptr) theUnit->Reference();
  if (theLookUnit != nullptr) theLookUnit->Reference();
  // theUnit and theLookUnit may be replaced by their carriers, so the original pointers are kept
  // to release the right objects at the end.
  KDUnit* const theHeldUnit = theUnit;
  KDUnit* const theHeldLook = theLookUnit;

  mYawOffset = inYawOffset;
  mPitchOffset = inPitchOffset;
  KDCCScriptWaypoint w;
  w.mEyeOffset = mEndEyeOffset;
  w.mFocus = mEndFocus;
  w.mOrientation = CameraToTransformation(mEndOrientation);
  GE3DPoint theLook{kkdCameraNoPoint, 0.0f, 0.0f};
  const bool theNearMode = mViewMode == 3 || gScenarioEditorOpen;
  if (inZoom >= -1.0f) {
    // Negative zooms share the nearest eye position but still reach mZoom and the pitch. With an
    // eye distance of -20 and a near end of 0.1, a zoom of 0.5 gives 0.1 + 0.5 * -20.1 = -9.95.
    const float z = std::max(inZoom, 0.0f);
    const float d = mViewRecords[mViewRecordIndex].mEyeDistance;
    const float m = theNearMode ? 0.0f : 0.1f;
    w.mEyeOffset.y = m + z * (d - m);
  }
  if (theUnit != nullptr) {
    StopFollowingUnit();
    if (inZoom >= -1.0f) mZoom = inZoom;
    // A carried unit is followed through its outermost carrier. That one may be off the map
    // itself, in which case the focus stays where it was.
    theUnit = CameraCarrier(theUnit);
    if (theUnit->mTileX != kRTSOffMap) {
      if (inFollow) {
        theUnit->Reference();
        mFollowedUnit = theUnit;
      }
      w.mFocus = GetUnitFocusPoint(*theUnit);
      // The focus rises by a tenth of the eye's distance: an offset of -10 adds 1.
      if (theNearMode) w.mFocus.z += -0.1f * w.mEyeOffset.y;
    }
  } else if (CameraHasPoint(inPoint)) {
    StopFollowingUnit();
    w.mFocus = inPoint;
  }
  if (theLookUnit != nullptr) {
    StopLookingAt();
    if (inZoom >= -1.0f) mZoom = inZoom;
    theLookUnit = CameraCarrier(theLookUnit);
    if (theLookUnit->mTileX != kRTSOffMap) {
      if (inLockLook) {
        if (mLookedAtUnit != theLookUnit) {
          theLookUnit->Reference();
          mLookedAtUnit = theLookUnit;
        }
        mLookAtLocked = true;
      } else {
        mLookAtLocked = false;
      }
      theLook = GetUnitFocusPoint(*theLookUnit);
    }
  } else if (CameraHasPoint(inLookPoint)) {
    StopLookingAt();
    theLook = inLookPoint;
    if (inLockLook) mLookAtPoint = inLookPoint;
  }
  // Facing a look point at the focus itself has no direction: the
  // orientation is kept.
  const auto theFace = [&] {
    const GEVector d = CameraSub(theLook, w.mFocus);
    if (d.Length() > 0.0f) w.mOrientation = KDFacingAlong(d);
  };
  if (CameraHasPoint(theLook)) {
    // Facing a unit from its own position has no direction, so the unit's own orientation is used.
    if (theUnit != nullptr && theUnit == theLookUnit) {
      w.mOrientation = GetUnitViewOrientation(*theUnit);
    } else if (!CameraHasPoint(inPoint) || !CameraHasPoint(inLookPoint)) {
      theFace();
    } else if (mViewMode != 2 && inZoom >= -1.0f) {
      mZoom = inZoom;
      if (theNearMode) w.mFocus.z += -0.1f * w.mEyeOffset.y;
      theFace();
    }
  } else if (mViewMode != 2 && inZoom >= -1.0f) {
    // With nothing to look at, the yaw is kept and the pitch follows the zoom. Mode 2 is left out
    // because it keeps its pitch.
    w.mOrientation.SetOrientationYPR(CameraYawOf(w.mOrientation), KDPitchForZoom(inZoom, mViewMode, mTiltPreset), 0.0f);
  }
  w.mLookRotation = GETransformation();
  w.mFieldOfView = mViewRecords[mViewRecordIndex].mFieldOfView;
  w.mPathKey = 0.0f;
  // The duration scales the speed and is not an exact time: 2 halves the 15 units per second to
  // 7.5.
  w.mRateFactor = inDuration == 0.0f ? 0.0f : 1.0f / inDuration;
  w.mInstant = inDuration == 0.0f;
  StartMove(w);
  if (theHeldUnit != nullptr) theHeldUnit->Dereference();
  if (theHeldLook != nullptr) theHeldLook->Dereference();
}

// Lets go of any unit first; this must come before the waypoint is built, because StopLookingAt
// changes the end orientation it copies.
void KDCameraControl::CenterOnPoint(const GE3DPoint& inPoint, bool inImmediate, bool inUseTerrainHeight) {
  if (mPathPlaying) return;
  StopFollowingUnit();
  StopLookingAt();
  const float h = GetHeightMargin();
  float z = inPoint.z;
  if (inUseTerrainHeight) {
    float theGround = 0.0f;
    if (GetGround(inPoint.x, inPoint.y, theGround)) {
      z = theGround + h;
      // Ground below zero is treated as level zero outside the editor: terrain at -2 with a margin
      // of 0.5 gives 0.5, not -1.5.
      if (z < 0.0f && !gScenarioEditorOpen) z = h;
    } else {
      z = h;
    }
  }
  KDCCScriptWaypoint w = MakeEndWaypoint();
  w.mFocus = {inPoint.x, inPoint.y, z};
  StartMove(w);
  // Must follow StartMove, which sets the start focus itself. Only the focus jumps; other values
  // still ease.
  if (inImmediate) mStartFocus = mEndFocus;
}

void KDCameraControl::FollowUnit(KDUnit* inUnit, bool inLockLook, float inDuration, float inYawOffset,
                                 float inPitchOffset) {
  if (inUnit == nullptr || !IsUnitSeen(*inUnit)) return;
  // The unit may be the one held now, and the two stop calls could drop its last reference before
  // MoveTo takes its own.
  inUnit->Reference();
  StopFollowingUnit();
  StopLookingAt();
  mYawOffset = inYawOffset;
  mPitchOffset = inPitchOffset;
  KDUnit* const theLook = inLockLook && !IsViewRestricted() ? inUnit : nullptr;
  const GE3DPoint theNone{kkdCameraNoPoint, 0.0f, 0.0f};
  MoveTo(inUnit, theNone, true, inDuration, theLook, theNone, inLockLook, mZoom, inYawOffset, inPitchOffset);
  inUnit->Dereference();
}

// The new unit is taken over only if the old one was both followed and looked at. Otherwise the
// old one is just let go.
void KDCameraControl::ReplaceUnit(KDUnit* inOld, KDUnit* inNew) {
  if (inOld == nullptr) return;
  const bool theFollowed = mFollowedUnit == inOld;
  const bool theLookedAt = mLookedAtUnit == inOld;
  if (theFollowed && theLookedAt && inNew != nullptr) {
    FollowUnit(inNew, mLookAtLocked, 1.0f, mYawOffset, mPitchOffset);
    // A new unit the local player cannot see is not taken over; the old
    // one must still be let go.
    if (mFollowedUnit == inOld) StopFollowingUnit();
    if (mLookedAtUnit == inOld) StopLookingAt();
    return;
  }
  if (theFollowed) StopFollowingUnit();
  if (theLookedAt) StopLookingAt();
}

void KDCameraControl::StopFollowingUnit() {
  if (mFollowedUnit != nullptr) mFollowedUnit->Dereference();
  mFollowedUnit = nullptr;
}

void KDCameraControl::StopLookingAt() {
  if (mLookedAtUnit != nullptr) mLookedAtUnit->Dereference();
  mLookedAtUnit = nullptr;
  mLookAtLocked = false;
  mLookAtPoint.x = kkdCameraNoPoint;
  // Yaw and pitch are kept and roll is removed, since looking along with a unit can leave the view
  // tilted sideways.
  GETransformation theLevel = CameraToTransformation(mEndOrientation);
  theLevel.SetOrientationYPR(CameraYawOf(theLevel), CameraPitchOf(theLevel), 0.0f);
  mEndOrientation = CameraToQuaternion(theLevel);
}

void KDCameraControl::SetZoom(float inZoom) {
  if (mPathPlaying) return;
  float theZoom = inZoom;
  // Restricted views cannot come closer than 0.667, so a request for 0.3 becomes 0.667.
  // Cinematics, mode 3 and the editor are exempt.
  if (inZoom != 1.0f && gWorld.mCinematic == 0 && mViewMode != 3 && IsViewRestricted() && !gScenarioEditorOpen &&
      inZoom < kCameraRestrictedZoom) {
    theZoom = kCameraRestrictedZoom;
  }
  MoveTo(mFollowedUnit, {kkdCameraNoPoint, 0.0f, 0.0f}, mFollowedUnit != nullptr, kCameraZoomTime, mLookedAtUnit,
         mLookAtPoint, CameraHasPoint(mLookAtPoint) || mLookedAtUnit != nullptr, theZoom, mYawOffset, mPitchOffset);
  // Without a unit to follow the zoom is kept here.
  mZoom = theZoom;
}

void KDCameraControl::SetViewMode(int32_t inMode) {
  mViewMode = inMode;
  // Repeating the zoom recomputes the pitch for the new mode. While a path plays only the mode is
  // stored.
  SetZoom(mZoom);
}

void KDCameraControl::SetFieldOfView(float inDegrees) {
  if (inDegrees < 25.0f || inDegrees > 90.0f) return;
  KDCameraViewRecord& theRecord = mViewRecords[mViewRecordIndex];
  const float theNew = inDegrees * kCameraDegrees;
  // tan(old / 2) / tan(new / 2)
  const float theOld = theRecord.mFieldOfView * 0.5f, theHalfNew = theNew * 0.5f;
  // The eye distance changes so that things at the focus keep their size on screen. From 60° to
  // 90°, k is 0.577 / 1, so the eye moves in to 58% of its distance; the far distance shrinks by
  // half as much, to 79%.
  const float k = UMFastSinFullFunction(theOld) * UMFastCosFullFunction(theHalfNew) /
                  (UMFastCosFullFunction(theOld) * UMFastSinFullFunction(theHalfNew));
  theRecord.mFarDistance *= (1.0f + k) * 0.5f;
  theRecord.mEyeDistance *= k;
  theRecord.mFieldOfView = theNew;
  SetZoom(mZoom);
  // The zoom sets the end values, FinishMove turns the move into a jump, and the zero-length
  // update shows it, so the order matters.
  FinishMove();
  Update(0.0f);
}

// Leaves a level view at 45° of yaw as the end orientation; the zoom call then adds the pitch,
// except in mode 2.
void KDCameraControl::ResetOrientation() {
  mTransformation.SetOrientationYPR(kCameraDefaultYaw, 0.0f, 0.0f);
  mEndOrientation = CameraToQuaternion(mTransformation);
  SetZoom(1.0f);
}

void KDCameraControl::ResetView() {
  const int32_t theRecordIndex = mViewRecordIndex;
  // The path has to end first, since the zoom and finish calls below do nothing while one plays.
  EndPath();
  ResetViewRecords();
  mViewRecordIndex = 0;
  if (IsViewRestricted() && !gScenarioEditorOpen) mTiltPreset = 2;
  ResetOrientation();
  FinishMove();
  Update(0.0f);
  // Mode 0 is used briefly to get a proper pitch from the tilt preset. Mode 2 only keeps the pitch
  // it finds, so switching to it directly would leave the view level.
  SetViewMode(0);
  ResetOrientation();
  SetViewMode((IsViewRestricted() || gScenarioEditorOpen) ? 2 : KDGetRenderSettings().mZoomStyle);
  FinishMove();
  Update(0.0f);
  mViewRecordIndex = theRecordIndex;
}

void KDCameraControl::SetTiltPresetAndReset(int32_t inPreset) {
  mTiltPreset = std::clamp(inPreset, 0, 2);
  ResetView();
}

void KDCameraControl::Rotate(float inYaw, float inPitch) {
  if (mPathPlaying) return;
  KDCCScriptWaypoint w = MakeEndWaypoint();
  GETransformation thePitch, theYaw;
  thePitch.SetOrientationYPR(0.0f, inPitch, 0.0f);
  theYaw.SetOrientationYPR(inYaw, 0.0f, 0.0f);
  // Pitch about the camera's own axis, yaw about the world's.
  w.mOrientation = theYaw * CameraToTransformation(mEndOrientation) * thePitch;
  StartMove(w);
}

void KDCameraControl::TurnTo(const GETransformation& inOrientation, bool inImmediate) {
  if (mPathPlaying) return;
  StopFollowingUnit();
  StopLookingAt();
  KDCCScriptWaypoint w = MakeEndWaypoint();
  w.mOrientation = inOrientation;
  // Only the turn is wanted; where the given transformation stands must not matter.
  w.mOrientation.SetPosition({0.0f, 0.0f, 0.0f});
  StartMove(w);
  if (inImmediate) mStartOrientation = mEndOrientation;
}

void KDCameraControl::ViewThroughObject(const GETransformation& inEye, float inFieldOfView) {
  if (mPathPlaying) {
    EndPath();
    // Mode 2 keeps the pitch through later zooms, so they do not tilt the view away from the
    // object's.
    SetViewMode(2);
  }
  const GE3DPoint theEye = inEye.GetPosition();
  GE3DPoint theFar = inEye.Apply({0.0f, 1000.0f, 0.0f});
  theFar.z = std::min(theFar.z, 0.0f);
  float theYaw = 0.0f, thePitch = 0.0f, theRoll = 0.0f;
  inEye.ConvertToOrientation(theYaw, thePitch, theRoll);
  thePitch = std::min(thePitch, 0.0f);
  // Used when the ray meets no terrain: the point at height zero directly below the eye.
  GE3DPoint theFocus{theEye.x, theEye.y, 0.0f};
  GE3DPoint theHit;
  float theParameter = 0.0f;
  const RTSMap* const theMap = GetMap();
  if (theMap != nullptr && theMap->GetTerrainMesh().Intersects(GELine(theEye, theFar), theHit, theParameter)) {
    const UMVector3 theRay = GEAsUM(theHit) - GEAsUM(theEye);
    const float theLength = UMVec3Length(theRay);
    const float theSine = std::fabs(static_cast<float>(UMSinDouble(thePitch)));
    // Stop 0.1 above the ground along the ray; a level ray (no sine) or a
    // hit at the eye itself keeps the eye as the focus.
    float t = 0.0f;
    // Moving back 0.1 / sine along the ray gains 0.1 in height. With a sine of 0.5 and a hit 10
    // away, t is 1 - 0.2 / 10 = 0.98, so the focus lies 9.8 from the eye.
    if (theSine > 1e-6f && theLength > 1e-6f) t = std::max(1.0f - (0.1f / theSine) / theLength, 0.0f);
    theFocus = GEAsUM(theEye) + theRay * t;
  }
  const float theDistance = theEye.DistanceTo(theFocus);
  KDCCScriptWaypoint w;
  w.mOrientation = inEye;
  w.mOrientation.SetPosition({0.0f, 0.0f, 0.0f});
  w.mEyeOffset = {0.0f, -theDistance, 0.0f};
  w.mFocus = theFocus;
  w.mFieldOfView = inFieldOfView;
  w.mInstant = true;
  w.mRateFactor = 0.0f;
  // The move bypasses MoveTo, so the zoom is worked out by hand: a distance of 10.78 counts as
  // 0.5, and anything past 21.56 as 1.
  mZoom = std::min(theDistance / kCameraEditorEyeDistance, 1.0f);
  mLookAtPoint.x = kkdCameraNoPoint;
  StartMove(w);
  Update(0.0f);
}

void KDCameraControl::ViewThroughObject(const KDUnit& inObject) {
  const KDComplexUnit* const theComplex = inObject.mComplexUnit;
  GETransformation theEye;
  theEye.SetOrientationYPR(theComplex != nullptr ? theComplex->mOrientation.mYaw : inObject.mYaw,
                           theComplex != nullptr ? theComplex->mOrientation.mPitch : 0.0f, 0.0f);
  theEye.SetPosition(inObject.GetPosition());
  ViewThroughObject(theEye, mViewRecords[mViewRecordIndex & 1].mFieldOfView);
}

// Only sets a flag; the jump happens in the next Update, which is why callers follow with an
// update of zero length.
void KDCameraControl::FinishMove() {
  if (!mPathPlaying) mInstant = true;
}

// Runs one step in a fixed order: shake, end of scrolling, loss of units, re-aiming, progress,
// then the view. A camera at rest returns early and leaves the shown view untouched.
void KDCameraControl::Update(float inElapsed) {
  // The simulation's latest shake (an earthquake) moves the game's camera
  // at once, onto the ground.
  GE3DPoint theShake;
  if (this == &gCameraControl && gCameraShake.TakeCentre(theShake)) CenterOnPoint(theShake, true, true);
  if (mLastScrollTime != 0 && TMGetTime() - mLastScrollTime > 50) {
    mLastScrollTime = 0;
    // Once scrolling has paused for more than 50 clock units the move counts as finished, even if
    // it was still easing.
    mProgress = 1.0f;
    if (this == &gCameraControl) LogScrollRun();
  }
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  // Gone, dead or off-map units are dropped in any mode; units the local player cannot see are
  // dropped except in mode 3. The presence test comes first because it also covers null.
  const auto theDrop = [&](const KDUnit* inUnit) {
    if (!IsUnitPresent(inUnit)) return true;
    return mViewMode != 3 && inUnit->GetOwner() != theLocal && !IsUnitSeen(*inUnit);
  };
  if (mFollowedUnit != nullptr && theDrop(mFollowedUnit)) StopFollowingUnit();
  if (mLookedAtUnit != nullptr && theDrop(mLookedAtUnit)) StopLookingAt();
  if (mFollowedUnit != nullptr || mLookedAtUnit != nullptr || CameraHasPoint(mLookAtPoint)) {
    // The target is aimed at again in each update because units move. The zoom of -1.1 lies below
    // -1, so zoom and eye distance stay as they are, and a pending jump is passed on as a duration
    // of 0.
    MoveTo(mFollowedUnit, {kkdCameraNoPoint, 0.0f, 0.0f}, mFollowedUnit != nullptr, mInstant ? 0.0f : 1.0f,
           mLookedAtUnit, mLookAtPoint, CameraHasPoint(mLookAtPoint) || mLookedAtUnit != nullptr, -1.1f, mYawOffset,
           mPitchOffset);
  }
  float t = 0.0f;
  // The exact comparison works because finished moves are set to 1 and not left somewhere past it.
  if (mProgress == 1.0f && !mInstant) {
    if (mPathPlaying) NextPathPoint();
    return;
  }
  if (mInstant) {
    mInstant = false;
    mProgress = 1.0f;
    t = 1.0f;
  } else if (!mPathPlaying) {
    mProgress += inElapsed * mRate;
    t = mProgress;
  } else {
    t = AdvancePath(inElapsed);
  }
  if (mProgress > 1.0f) {
    mProgress = 1.0f;
    t = 1.0f;
  }
  const GETransformation theOld = mTransformation;
  mTransformation = ComputeTransformationAt(t);
  if (this == &gCameraControl) {
    GE3DPoint theFocus;
    GetInterpolatedPosition(t, theFocus);
    gCameraShake.SetFocusPoint(theFocus);
  }
  if (GetMap() != nullptr) {
    if (this == &gCameraControl) gWorld.SetViewTransformation(mTransformation);
    const Values theValues = (mPathPlaying && mWaypointIndex >= 1) ? GetPathValuesAt(t) : GetValuesAt(t);
    mViewRecords[mViewRecordIndex].mFieldOfView = theValues.mFieldOfView;
    GetViewport()->SetFieldOfView(theValues.mFieldOfView);
  }
  const bool theChanged = !(mTransformation == theOld);
  // An unchanged transformation is not sent on, which also spares the minimap frame and the render
  // caches below.
  if (theChanged) ApplyToView();
  UpdateClippingDistances();
  if (theChanged && this == &gCameraControl) {
    if (gMiniMap != nullptr) gMiniMap->UpdateViewFrameIfShown();
    KDInvalidateRenderCaches();
  }
}

void KDCameraControl::ApplyToView() {
  // The viewport keeps its camera's axes in rows: right, up, forward, eye.
  UMMatrix theCamera;
  const GEVector theRight = mTransformation.GetAxis(0);
  const GEVector theForward = mTransformation.GetAxis(1);
  const GEVector theUp = mTransformation.GetAxis(2);
  const GE3DPoint theEye = mTransformation.GetPosition();
  // The order differs from the transformation's own axes: forward is axis 1 there but the third
  // row here, and up is axis 2 but the second row.
  const GEVector theRows[4] = {theRight, theUp, theForward, theEye};
  for (int r = 0; r < 4; ++r) {
    theCamera(r, 0) = theRows[r].x;
    theCamera(r, 1) = theRows[r].y;
    theCamera(r, 2) = theRows[r].z;
  }
  if (mViewport != nullptr) mViewport->SetCamera(theCamera);
  // Other cameras stop here, so a secondary view cannot move the game's view or what the player
  // hears.
  if (this != &gCameraControl) return;
  // The game viewport takes it at the graphics thread's next view update.
  KDRenderObject::SetViewCamera(theCamera);
  gCameraShake.SetCameraPoint(theEye);
  // The game's sounds are heard from the camera: loudness by the distance
  // from its eye, pan by the side of its right axis a sound lies on.
  if (gSoundManager != nullptr) gSoundManager->SetListener(theEye, theRight);
}
