// The game camera: where the eye is, where it looks, the zoom, and the timed
// moves from one view to the next, including camera paths and scrolling.
// The world's control has no lock of its own: the world lock guards it.
// The simulation thread moves it in its ticks and in the editor's idle
// turns, and the interface in its actions and form changes, each holding
// the world for writing; the graphics thread's edge scrolling moves it
// while the frame holds the world for reading. Angles are radians,
// distances world units (one tile), times seconds unless named otherwise.
// Presentation only: nothing here is checksummed; the save keeps only the
// zoom.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GEQuaternion.h"
#include "engine/ge/GETransformation.h"
#include "engine/ge/GETypes.h"

class GEViewport;
class KDUnit;
class RTSMap;

/// x of a point that stands for "no point".
inline constexpr float kkdCameraNoPoint = -10000.0f;

/// One view of a camera's table: the game's and the scenario editor's.
struct KDCameraViewRecord {
  float mFarDistance = 0.0f;  ///< base of the rear clipping distance
  float mFieldOfView = 0.0f;  ///< vertical, radians; the live value
  float mEyeDistance = 0.0f;  ///< eye offset along forward at zoom 1 (behind: negative)
};

/// A target view: made by every move and stored in camera paths.
struct KDCCScriptWaypoint {
  GETransformation mLookRotation;  ///< extra turn about the eye (its yaw and pitch)
  GETransformation mOrientation;   ///< the camera's rotation (position ignored)
  GE3DPoint mEyeOffset{0.0f, 0.0f, 0.0f};  ///< eye from the focus, camera space
  GE3DPoint mFocus{0.0f, 0.0f, 0.0f};
  GE3DPoint mLookAt{kkdCameraNoPoint, kkdCameraNoPoint, kkdCameraNoPoint};  ///< point to face
  float mFieldOfView = 0.0f;
  float mPathKey = 0.0f;     ///< path progress at which it is reached
  float mRateFactor = 1.0f;  ///< speed factor; on a path, progress per second
  bool mInstant = false;
};

/// The level orientation (no roll) that faces along inDirection.
GETransformation KDFacingAlong(const GEVector& inDirection);
/// The camera's pitch for a zoom in a view mode with a tilt preset.
float KDPitchForZoom(float inZoom, int32_t inMode, int32_t inTilt);
/// How far the pick ray through inPoint of inViewport runs from the eye's
/// plane to height inHeight (at most 85); inFallback when it never does.
float KDViewRayDistanceToHeight(const GEViewport& inViewport, const GE2DPoint& inPoint, float inHeight, float inFallback);

/// What the graphics thread's camera step needs of the interface.
struct KDCameraStepInput {
  GE2DPoint mMouse{0.0f, 0.0f};  ///< screen pixels
  GERectangle mScrollRectangle;  ///< the form's scroll edges, screen pixels
  bool mMayMove = false;         ///< a game (not the editor) shows
  bool mAllowed = false;         ///< nothing blocks scrolling now
};
using KDCameraStepQuery = void (*)(KDCameraStepInput& outInput);
/// Set by the interface; without one the view update scrolls nothing.
void KDSetCameraStepQuery(KDCameraStepQuery inQuery);
/// The view update's camera step (graphics thread): edge scrolling with
/// the time since the last step that could move the camera.
void KDCameraStep(uint32_t inFrameTime);

class KDCameraControl {
 public:
  static constexpr int32_t kPathPlaying = 5;  ///< AddPathPoint's answer while a path plays

  KDCameraControl();
  virtual ~KDCameraControl();
  KDCameraControl(const KDCameraControl&) = delete;
  KDCameraControl& operator=(const KDCameraControl&) = delete;

  // Moves and views.
  void MoveTo(KDUnit* inUnit, const GE3DPoint& inPoint, bool inFollow, float inDuration, KDUnit* inLookUnit,
              const GE3DPoint& inLookPoint, bool inLockLook, float inZoom, float inYawOffset, float inPitchOffset);
  void CenterOnPoint(const GE3DPoint& inPoint, bool inImmediate = false, bool inUseTerrainHeight = false);
  void FollowUnit(KDUnit* inUnit, bool inLockLook, float inDuration, float inYawOffset, float inPitchOffset);
  void SetZoom(float inZoom);
  float GetZoom() const { return mZoom; }
  void SetViewMode(int32_t inMode);
  /// Ignored outside 25 to 90 degrees.
  void SetFieldOfView(float inDegrees);
  void SetTiltPresetAndReset(int32_t inPreset);
  int32_t GetTiltPreset() const { return mTiltPreset; }
  void ResetView();
  void ResetOrientation();
  void ResetViewRecords();
  void Rotate(float inYaw, float inPitch);
  void TurnTo(const GETransformation& inOrientation, bool inImmediate);
  /// Looks through a camera object's eye placed by inEye (its forward axis
  /// the view direction) with a vertical field of view in radians: the
  /// focus is where the eye's ray meets the ground (0.1 above it), or the
  /// point under the eye at height 0; the view is taken at once.
  void ViewThroughObject(const GETransformation& inEye, float inFieldOfView);
  /// The same for a camera unit: its place, heading and pitch, seen with
  /// the field of view in use (a camera unit has no lens of its own).
  void ViewThroughObject(const KDUnit& inObject);
  void FinishMove();
  void StopFollowingUnit();
  void StopLookingAt();
  /// The simulation rebuilt inOld as inNew: a unit both followed and looked
  /// at is followed on in the new one; one only followed or only looked at
  /// is let go.
  void ReplaceUnit(KDUnit* inOld, KDUnit* inNew);
  /// Whether the preferences ask for the restricted (far) view.
  static bool IsViewRestricted();

  // Scrolling and view limits.
  void Scroll(float inDX, float inDY);
  void EdgeScroll(const GE2DPoint& inMouse, const GERectangle& inRectangle, uint32_t inElapsedMs, bool inAllowed);
  void KeepAboveGround(GETransformation& ioTransformation) const;
  void UpdateClippingDistances();

  // Paths.
  int32_t AddPathPoint(const KDCCScriptWaypoint& inWaypoint);
  void StartPath();
  void NextPathPoint();
  void EndPath();
  bool IsPathPlaying() const { return mPathPlaying; }
  /// The point of a unit the camera centres and looks on.
  GE3DPoint GetUnitFocusPoint(const KDUnit& inUnit) const;

  /// The per-frame step: advances the move and hands the view on.
  void Update(float inElapsed);
  /// The focus at parameter inT of the current move.
  void GetInterpolatedPosition(float inT, GE3DPoint& outPoint) const;
  /// Where the current move ends: the point the camera centres on.
  const GE3DPoint& GetLookAt() const { return mEndFocus; }
  const GETransformation& GetTransformation() const { return mTransformation; }

  /// The map the camera keeps to; null for the interface's scene cameras
  /// (and in tests without a map). Defaults to the world's map.
  void SetMap(const RTSMap* inMap, bool inUseWorldMap);
  /// The viewport whose clipping distances and field of view the camera
  /// sets; the game viewport unless replaced.
  void SetViewport(GEViewport* inViewport) { mViewport = inViewport; }

  // Read by other components (the save, the interface, the simulation).
  float mProgress = 0.0f;
  float mRate = 0.0f;
  float mZoom = 0.5f;
  float mYawOffset = 0.0f;
  float mPitchOffset = 0.0f;
  int32_t mViewRecordIndex = 0;
  int32_t mViewMode = 0;
  int32_t mTiltPreset = 0;
  KDUnit* mFollowedUnit = nullptr;  ///< holds a reference
  KDUnit* mLookedAtUnit = nullptr;  ///< holds a reference
  bool mLookAtLocked = false;
  bool mKeepAboveGround = true;
  KDCameraViewRecord mViewRecords[2];
  GE3DPoint mEndEyeOffset{0.0f, 0.0f, 0.0f};
  GE2DPoint mScrollVelocity{0.0f, 0.0f};

 private:
  struct Values {
    GEQuaternion mLookRotation;
    GEQuaternion mOrientation;
    GE3DPoint mEyeOffset;
    GE3DPoint mFocus;
    float mFieldOfView = 0.0f;
  };

  const RTSMap* GetMap() const;
  GEViewport* GetViewport() const;
  float GetHeightMargin() const;
  /// Ground height at (x, y); false off the valid tiles or without a map.
  bool GetGround(float inX, float inY, float& outZ) const;
  Values GetValuesAt(float inT) const;
  Values GetPathValuesAt(float inT) const;
  GE3DPoint GetPathLookPoint(const KDCCScriptWaypoint& inWaypoint) const;
  /// The path step of Update: advances the progress, starts the moves to
  /// the waypoints passed and answers the parameter within the segment.
  float AdvancePath(float inElapsed);
  GETransformation ComputeTransformationAt(float inT) const;
  void StartMove(const KDCCScriptWaypoint& inWaypoint);
  /// A waypoint of the current end values, the field of view in use and the
  /// instant flag kept, rate factor 1.
  KDCCScriptWaypoint MakeEndWaypoint() const;
  GETransformation GetUnitViewOrientation(const KDUnit& inUnit) const;
  bool IsUnitPresent(const KDUnit* inUnit) const;
  bool IsUnitSeen(const KDUnit& inUnit) const;
  GE3DPoint ClampScrollTarget(const GE3DPoint& inFrom, const GEVector& inStep) const;
  bool ClipLineToMapEdges(const GELine& inLine, GE3DPoint& ioPoint) const;
  void ApplyToView();
  /// Tells the diagnostic log how far a run of scrolls that just ended took
  /// the view: the focus's move along the camera's right and forward ground
  /// axes (tiles), with what turns it into screen pixels (the focus's depth
  /// ahead of the eye, the vertical field of view, the view's size).
  void LogScrollRun() const;

  std::vector<KDCCScriptWaypoint> mPath;
  GEQuaternion mStartLookRotation;
  GEQuaternion mStartOrientation;
  GE3DPoint mStartEyeOffset{0.0f, 0.0f, 0.0f};
  GE3DPoint mStartFocus{0.0f, 0.0f, 0.0f};
  GEQuaternion mEndLookRotation;
  GEQuaternion mEndOrientation;
  GE3DPoint mEndFocus{0.0f, 0.0f, 0.0f};
  GETransformation mTransformation;
  GE3DPoint mLookAtPoint{kkdCameraNoPoint, 0.0f, 0.0f};
  float mStartFieldOfView = 0.0f;
  float mEndFieldOfView = 0.0f;
  int32_t mWaypointIndex = -1;
  uint32_t mLastScrollTime = 0;  ///< TMGetTime ms; 0 = none
  /// Where the focus stood and when (TMGetTime ms) the current run of
  /// scrolls began, for the diagnostic log of the run.
  GE3DPoint mScrollFrom{0.0f, 0.0f, 0.0f};
  uint32_t mScrollStart = 0;
  bool mInstant = false;
  bool mPathPlaying = false;
  const RTSMap* mMap = nullptr;
  bool mUseWorldMap = true;
  GEViewport* mViewport = nullptr;
};

extern KDCameraControl gCameraControl;
