// The camera's scrolling and view limits: edge and step scrolling within
// the map's edge planes, the eye kept above the ground, and the clipping
// distances set from the view.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEViewport.h"
#include "engine/tm/TMClock.h"
#include "engine/tm/TMTime.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "rts/map/RTSMap.h"

namespace {

// Turns a mouse resting on the border of the scroll rectangle into camera movement and keeps the
// resulting view usable. KDCameraStep asks the registered query for the mouse state and hands it
// to EdgeScroll, which makes a velocity from it and passes the distance for this frame to Scroll.
// Scroll lays that distance on the ground, stops it at the map's edges and starts a move to the
// new focus. Separately, KeepAboveGround corrects the eye's height, and UpdateClippingDistances
// measures rays through the view to choose the near plane.
std::atomic<KDCameraStepQuery> sCameraStepQuery{nullptr};
/// Presentation: the frame time of the last camera step, graphics thread.
uint32_t sCameraLastStepTime = 0;

// Caps the ray distances, and through them the near clipping distance; the rear distance comes
// from the view record instead.
constexpr float kCameraMostDistance = 85.0f;
// Puts a cut point just inside the edge plane, so that the next scroll does not start exactly on
// it.
constexpr float kCameraEdgeNudge = 0.0001f;
constexpr float kCameraLongestScroll = 0.25f;  ///< seconds
// Share of the rear clipping distance that remains when the eye is at height zero.
constexpr float kCameraRearAtGround = 0.6f;

}  // namespace

// Passing null switches the camera step off, since KDCameraStep returns before it touches
// anything.
void KDSetCameraStepQuery(KDCameraStepQuery inQuery) { sCameraStepQuery.store(inQuery); }

void KDCameraStep(uint32_t inFrameTime) {
  // Loaded once, so the null test and the call below use the same pointer even if another thread
  // stores a new one in between.
  const KDCameraStepQuery theQuery = sCameraStepQuery.load();
  if (theQuery == nullptr || inFrameTime == sCameraLastStepTime) return;
  KDCameraStepInput theInput;
  theQuery(theInput);
  // Frames in which the camera may not move leave the last step's time,
  // so the next step receives the whole time.
  if (!theInput.mMayMove) return;
  // Zero means no step has run yet, so the first step moves nothing instead of jumping by the
  // whole clock. Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 gives
  // 32 ms.
  const uint32_t theElapsed = sCameraLastStepTime == 0 ? 0 : inFrameTime - sCameraLastStepTime;
  sCameraLastStepTime = inFrameTime;
  gCameraControl.EdgeScroll(theInput.mMouse, theInput.mScrollRectangle, theElapsed, theInput.mAllowed);
}

// Measures along the ray through a screen point how far it travels from the eye's plane down to a
// height. A ray that is level, rises or has already passed the height yields the fallback, and
// both outcomes are capped at kCameraMostDistance.
float KDViewRayDistanceToHeight(const GEViewport& inViewport, const GE2DPoint& inPoint, float inHeight,
                                float inFallback) {
  GELine theLine;
  if (!KDGetPickLine(inViewport, inPoint, theLine)) return std::min(inFallback, kCameraMostDistance);
  // The ray is restarted where it crosses the plane through the eye
  // perpendicular to it.
  const float theLengthSq = UMVec3LengthSq(theLine.mDirection);
  // A zero direction has no perpendicular plane, and the division below would fail.
  if (theLengthSq > 0.0f) {
    const float theBack =
        UMVec3Dot(GEAsUM(inViewport.GetEyePosition()) - GEAsUM(theLine.mOrigin), theLine.mDirection) / theLengthSq;
    theLine.mOrigin = theLine.GetPoint(theBack);
  }
  float t = 0.0f;
  if (theLine.mDirection.z < 0.0f && theLine.GetParameterAtHeight(inHeight, t) && t > 0.0f) {
    // The parameter counts in lengths of the direction, so it is scaled to map units. From height
    // 20 with direction (0, 3, -4), height 0 is reached at t = 5, which is a distance of 25.
    return std::min(theLine.mDirection.Length() * t, kCameraMostDistance);
  }
  return std::min(inFallback, kCameraMostDistance);
}

// Raises the eye where needed and leaves x and y alone. Three tests run in turn, each on the
// height left by the one before: the ground below, the ground just ahead, and the floor for a free
// camera.
void KDCameraControl::KeepAboveGround(GETransformation& ioTransformation) const {
  if (GetMap() == nullptr) return;
  const float h = GetHeightMargin();
  const GE3DPoint p = ioTransformation.GetPosition();
  float z = p.z;
  float theGround = 0.0f;
  if (GetGround(p.x, p.y, theGround)) {
    if (z < theGround + h) z = theGround + h;
  } else if (z < h) {
    z = h;
  }
  // Just beyond the near plane, straight ahead.
  const float f = GetViewport()->GetFrontClippingDistance();
  const GE3DPoint a = GEAsUM(p) + GEAsUM(ioTransformation.Rotate({0.0f, f + 1.0f, 0.0f}));
  // Rising ground ahead would otherwise cut through the near plane. It counts only when it is
  // higher than the eye itself, not merely within the margin.
  if (GetGround(a.x, a.y, theGround) && theGround > z) z = theGround + h;
  // Over ground below zero a free camera still stays at the margin or higher. With ground at -4
  // and a margin of 2, a camera following a unit may sink to -2, while a free one stays at 2.
  if (mFollowedUnit == nullptr && mLookedAtUnit == nullptr && !gScenarioEditorOpen && !mPathPlaying) {
    z = std::max(z, h);
  }
  ioTransformation.SetPosition({p.x, p.y, z});
}

void KDCameraControl::EdgeScroll(const GE2DPoint& inMouse, const GERectangle& inRectangle, uint32_t inElapsedMs,
                                 bool inAllowed) {
  // After a long stall the step is cut to a quarter of a second, so the view does not leap.
  const float dt = std::min(static_cast<float>(inElapsedMs) * 0.001f, kCameraLongestScroll);
  // Speed grows with zoom: at zoom 0.5 it equals the setting, at zoom 1 it is one and a half times
  // that.
  const float f = (mZoom + 0.5f) * KDGetRenderSettings().mSideScrollSpeed;
  if (!inAllowed) return;
  float vx = 0.0f, vy = 0.0f;
  if (inMouse.x <= static_cast<float>(inRectangle.mLeft)) {
    vx = -f;
  } else if (inMouse.x >= static_cast<float>(inRectangle.mRight)) {
    vx = f;
  }
  // Screen y grows downwards, so the top border gives the positive, forward direction. In a corner
  // both parts apply and the diagonal step is longer.
  if (inMouse.y <= static_cast<float>(inRectangle.mTop)) {
    vy = f;
  } else if (inMouse.y >= static_cast<float>(inRectangle.mBottom)) {
    vy = -f;
  }
  mScrollVelocity = {vx, vy};
  if (vx == 0.0f && vy == 0.0f) return;
  // Treats a move still under way as finished, so that Scroll starts from its end and not from a
  // point halfway.
  mProgress = 1.0f;
  Scroll(dt * vx, dt * vy);
}

// Shortens a step to the first edge it crosses on its way out. ioPoint is written only when a cut
// is made, so the caller fills it with the uncut end beforehand.
bool KDCameraControl::ClipLineToMapEdges(const GELine& inLine, GE3DPoint& ioPoint) const {
  const RTSMap* theMap = GetMap();
  if (theMap == nullptr) return false;
  bool theCut = false;
  // Parameter of the nearest cut so far. Starting at 1 ignores edges beyond the step's end: from x
  // = 90 with a step of 20, an edge at 100 cuts at 0.5.
  float c = 1.0f;
  for (int32_t i = 0; i < 4; ++i) {
    const GE3DPlane thePlane = theMap->GetEdgePlane(i);
    float u = 0.0f;
    // Only a line leaving the map is cut: one that starts on an edge and
    // heads inward goes on.
    if (UMVec3Dot(thePlane.mNormal, inLine.mDirection) >= 0.0f || !thePlane.Intersects(inLine, u)) continue;
    if (u < 0.0f || u >= c) continue;
    c = u;
    ioPoint = GEAsUM(inLine.GetPoint(u)) + GEAsUM(thePlane.mNormal) * kCameraEdgeNudge;
    theCut = true;
  }
  return theCut;
}

GE3DPoint KDCameraControl::ClampScrollTarget(const GE3DPoint& inFrom, const GEVector& inStep) const {
  const GELine theLine(inFrom, GEAsUM(inFrom) + GEAsUM(inStep));
  GE3DPoint theTarget = theLine.GetEnd();
  ClipLineToMapEdges(theLine, theTarget);
  const float h = GetHeightMargin();
  float theGround = 0.0f;
  // The focus height follows the ground but treats ground below zero as zero; where no ground is
  // found, the margin alone is used.
  theTarget.z = GetGround(theTarget.x, theTarget.y, theGround) ? std::max(theGround, 0.0f) + h : h;
  return theTarget;
}

// Moves the focus by inDX to the right and inDY ahead, as seen by the camera. The distance on the
// ground is the length of that pair whatever the camera's tilt, because the rotated step is
// flattened, normalized and scaled again.
void KDCameraControl::Scroll(float inDX, float inDY) {
  if (mPathPlaying) return;
  if (mLastScrollTime == 0) {
    // A run of scrolls begins: where from, for the log when it ends.
    mScrollFrom = mEndFocus;
    mScrollStart = TMGetTime();
  }
  const float theLength = std::sqrt(inDX * inDX + inDY * inDY);
  // A manual scroll takes the camera back from a followed or watched unit, which would otherwise
  // pull the focus away again.
  StopFollowingUnit();
  StopLookingAt();
  mYawOffset = mPitchOffset = 0.0f;
  const float s = mZoom + 0.5f;
  GEVector v = mTransformation.Rotate({s * inDX, s * inDY, 0.0f});
  // Looking straight down the forward axis has no ground direction: the up
  // axis stands in for it.
  if (v.x == 0.0f && v.y == 0.0f) v = mTransformation.Rotate({s * inDX, 0.0f, inDY});
  if (v.x == 0.0f && v.y == 0.0f) v = mTransformation.Rotate({0.0f, inDY, inDX});
  v.z = 0.0f;
  // Without this test a zero step would reach the normalization below.
  if (v.x == 0.0f && v.y == 0.0f) return;
  v = v.Normalized();
  // A step of (3, 4) moves the focus 5 units, however much of the rotated vector was lost with its
  // z.
  v.x *= theLength;
  v.y *= theLength;
  if (v.x == 0.0f && v.y == 0.0f) return;

  const Values theNow = GetValuesAt(std::min(mProgress, 1.0f));
  GE3DPoint theTarget = ClampScrollTarget(theNow.mFocus, v);
  const float h = GetHeightMargin();
  const RTSMap* theMap = GetMap();
  // Close to the ground, a hill at the lower border of the view could hide the focus, so the focus
  // is lifted to at least the margin above the tile hit there.
  if (GEVector(theNow.mEyeOffset).Length() <= 10.0f && theMap != nullptr) {
    const GEViewport& theViewport = *GetViewport();
    const GERectangle& theRect = theViewport.GetViewRectangle();
    const float cx = static_cast<float>(theRect.mLeft + theRect.mRight) * 0.5f;
    const float cy = static_cast<float>(theRect.mTop + theRect.mBottom) * 0.5f;
    const float hh = static_cast<float>(theRect.mBottom - theRect.mTop) * 0.5f;
    GELine thePick;
    GE3DPoint theHit;
    if (KDGetPickLine(theViewport, {cx, cy + hh}, thePick) && theMap->GetTileHitByLine(thePick, theHit, false) != nullptr) {
      theTarget.z = std::max(theTarget.z, theHit.z + h);
    }
  }
  if (theMap != nullptr) {
    // Brings a target on or behind an edge plane back onto it. Clipping leaves a step that began
    // outside the map uncut, and this catches it. A distance of -2 moves the target 2 units along
    // the normal; at most one plane of the pair is applied.
    const auto theOnto = [&](int32_t inFirst, int32_t inSecond) {
      for (const int32_t i : {inFirst, inSecond}) {
        const GE3DPlane thePlane = theMap->GetEdgePlane(i);
        if (!thePlane.IsPointOnOrBelowPlane(theTarget)) continue;
        theTarget = GEAsUM(theTarget) - GEAsUM(thePlane.mNormal) * thePlane.GetDistance(theTarget);
        return;
      }
    };
    theOnto(2, 3);
    theOnto(0, 1);
  }
  KDCCScriptWaypoint w = MakeEndWaypoint();
  w.mFocus = theTarget;
  StartMove(w);
  // The view jumps across the map; only the height eases.
  mStartFocus.x = mEndFocus.x;
  mStartFocus.y = mEndFocus.y;
  // Zero marks that no run of scrolls is under way, so a clock reading of zero is stored as 1.
  mLastScrollTime = std::max<uint32_t>(TMGetTime(), 1);
}

// The near plane goes as far out as the view allows, and the rear plane moves in as the eye comes
// down. It needs a viewport with its view already set, since the rays are taken from it.
void KDCameraControl::UpdateClippingDistances() {
  GEViewport& theViewport = *GetViewport();
  const GERectangle& theRect = theViewport.GetViewRectangle();
  const float cx = static_cast<float>(theRect.mLeft + theRect.mRight) * 0.5f;
  const float cy = static_cast<float>(theRect.mTop + theRect.mBottom) * 0.5f;
  const float hh = static_cast<float>(theRect.mBottom - theRect.mTop) * 0.5f;
  // Middle, bottom and top of the view's centre column; the bottom ray usually meets the ground
  // first and the top one last.
  const GE2DPoint thePoints[3] = {{cx, cy}, {cx, cy + hh}, {cx, cy - hh}};
  // Smallest near distance: 0.1 at zoom 0, 0.325 at zoom 0.5 and 1 at zoom 1.
  const float theLeast = 0.1f + 0.9f * mZoom * mZoom;
  float theFar = 0.0f;
  float theNear = kCameraMostDistance;
  for (const GE2DPoint& thePoint : thePoints) {
    theFar = std::max(theFar, KDViewRayDistanceToHeight(theViewport, thePoint, -5.0f, kCameraMostDistance));
    // A ray that does not come down to height 10 returns theLeast, so an eye below that height
    // gets the closest near plane.
    theNear = std::min(theNear, KDViewRayDistanceToHeight(theViewport, thePoint, 10.0f, theLeast));
  }
  theFar = std::min(theFar, kCameraMostDistance);
  // Raised to the minimum first and capped by the far distance last, so the near plane cannot pass
  // the far one.
  theNear = std::min(std::max(theNear, theLeast), theFar);
  if (gScenarioEditorOpen) theNear = theLeast;
  theViewport.SetFrontClippingDistance(theNear);

  const KDCameraViewRecord& theRecord = mViewRecords[mViewRecordIndex];
  // Height of the eye at full zoom, from its distance and the sine of its pitch there; it is the
  // scale for the ratio below.
  const float H =
      std::fabs(theRecord.mEyeDistance) * UMFastSinFullFunction(std::fabs(KDPitchForZoom(1.0f, 0, mTiltPreset)));
  const float theRatio = H > 0.0f ? std::clamp(mTransformation.GetPosition().z, 0.0f, H) / H : 1.0f;
  const KDRenderSettings theSettings = KDGetRenderSettings();
  const float theModifier = theSettings.mMovieMode ? theSettings.mMovieModeClipPlaneModifier : 1.0f;
  // Blends from 0.6 of the record's distance at the ground to all of it at full height. Halfway
  // up, a far distance of 100 becomes 80.
  theViewport.SetRearClippingDistance(theRecord.mFarDistance * theModifier *
                                      (theRatio + (1.0f - theRatio) * kCameraRearAtGround));
}

// Splits the run's movement into parts along the camera's right and forward axes, both laid flat.
// The start point and time are those Scroll stored when the run began.
void KDCameraControl::LogScrollRun() const {
  const GEViewport* const theViewport = GetViewport();
  if (theViewport == nullptr) return;
  const GEVector theMoved = GEAsUM(mEndFocus) - GEAsUM(mScrollFrom);
  GEVector theRight = mTransformation.GetAxis(0), theAhead = mTransformation.GetAxis(1);
  theRight.z = theAhead.z = 0.0f;
  // An axis that points straight up or down has no length once flattened; it stays zero and its
  // part is logged as zero.
  if (theRight.Length() > 0.0f) theRight = theRight.Normalized();
  if (theAhead.Length() > 0.0f) theAhead = theAhead.Normalized();
  // Uses the forward axis with its tilt, so this is depth into the view and not distance along the
  // ground.
  const float theDepth = UMVec3Dot(GEAsUM(mEndFocus) - GEAsUM(mTransformation.GetPosition()), mTransformation.GetAxis(1));
  const GERectangle& theView = theViewport->GetViewRectangle();
  ESDebugOut("KDCameraControl: a scroll of %u ms moves the view %.3f right and %.3f ahead; the focus lies %.3f ahead "
             "of the eye, the field of view is %.4f, the view %d x %d\n",
             TMGetTime() - mScrollStart, static_cast<double>(UMVec3Dot(theMoved, theRight)),
             static_cast<double>(UMVec3Dot(theMoved, theAhead)), static_cast<double>(theDepth),
             static_cast<double>(theViewport->GetFieldOfView()), theView.mRight - theView.mLeft + 1,
             theView.mBottom - theView.mTop + 1);
}
