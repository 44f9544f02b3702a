// The camera: move timing, pitch and zoom rules, field of view, following,
// paths, scrolling within the map and the view limits; the game camera as
// the place sounds are heard from.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/ge/GEViewport.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMClock.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDCameraShake.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Drives a camera through commands, steps it with Update and checks the resulting focus, eye,
// zoom, lens and clipping distances. The camera fixture installs a clock and a settings query,
// builds a camera on its own viewport without a map, and removes those hooks afterwards. Tests
// often call Settle for a finished starting pose, issue a command, then read the move's target at
// once or the transformation after an update. The follow tests build on a unit fixture instead,
// since they need placed units. Two tests use the shared game camera, because shakes and heard
// sounds belong to it.
constexpr float kDeg = 3.14159265f / 180.0f;
// Carries a test's chosen quality to the settings query, which is a plain function and cannot
// capture it. SetUp puts it back to 0, so a value left by one test does not reach the next.
int32_t sGraphicsQuality = 0;
KDRenderSettings QueryCameraSettings() {
  KDRenderSettings theSettings;
  theSettings.mGraphicsQuality = static_cast<uint32_t>(sGraphicsQuality);
  return theSettings;
}

/// A camera of its own, on its own viewport, with or without a map.
class KDCameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock and the settings query are in place before the camera is built, so whatever it
    // asks for from then on comes from the test.
    TMSetClock(&mClock);
    sGraphicsQuality = 0;
    KDSetRenderSettingsQuery(QueryCameraSettings);
    mViewport.SetViewRectangle({0, 0, 639, 479});
    mCamera = std::make_unique<KDCameraControl>();
    mCamera->SetViewport(&mViewport);
    mCamera->SetMap(nullptr, false);
  }
  void TearDown() override {
    // The camera goes first: it was handed a plain pointer to the map, which is deleted below, and
    // the clock it was built under is removed last.
    mCamera.reset();
    KDSetRenderSettingsQuery(nullptr);
    // Cleared here as well as in the test that sets it, so that a test left early cannot pass the
    // editor state on.
    gScenarioEditorOpen = false;
    if (mMap != nullptr) delete mMap;
    TMSetClock(nullptr);
  }
  // Puts the camera on a square map that the fixture owns. Call it at most once per test: mMap
  // holds a single pointer, and TearDown deletes just that one.
  void UseMap(int32_t inSide) {
    mMap = new KDMap(inSide, inSide, 3, 0);
    mCamera->SetMap(mMap, false);
  }
  /// Yaw 0 (forward +y, right +x), level, settled at the point.
  void Settle(const GE3DPoint& inFocus, float inPitch = 0.0f) {
    GETransformation theLevel;
    theLevel.SetOrientationYPR(0.0f, inPitch, 0.0f);
    mCamera->TurnTo(theLevel, true);
    mCamera->CenterOnPoint(inFocus, true);
    mCamera->FinishMove();
    // An update of no length carries the finished pose into the transformation and the viewport,
    // which tests read straight after settling.
    mCamera->Update(0.0f);
  }
  /// Updates in steps of inStep until the move ends; its length in seconds.
  float TimeToFinish(float inStep) {
    float theTime = 0.0f;
    // The step limit ends the loop even if the move does not. The result is a whole number of
    // steps, so callers allow slightly more than one step of error.
    for (int i = 0; i < 10000 && mCamera->mProgress < 1.0f; ++i) {
      mCamera->Update(inStep);
      theTime += inStep;
    }
    return theTime;
  }

  TMManualClock mClock{100000};
  GEViewport mViewport;
  std::unique_ptr<KDCameraControl> mCamera;
  KDMap* mMap = nullptr;
};

}  // namespace

TEST_F(KDCameraFixture, ACoincidentMoveLastsTheLongestRateAndAZoomAtLeastItsOwnTime) {
  Settle({5.0f, 5.0f, 0.0f});
  mCamera->SetZoom(0.5f);
  mCamera->FinishMove();
  mCamera->Update(0.0f);
  mCamera->CenterOnPoint({5.0f, 5.0f, 0.0f});
  // The focus is already there, so no distance can set the duration. The rate takes its upper
  // limit of 2.5 per second, and 1 / 2.5 gives the 0.4 s measured next.
  EXPECT_FLOAT_EQ(mCamera->mRate, 2.5f);
  EXPECT_NEAR(TimeToFinish(0.01f), 0.4f, 0.011f);

  // From zoom 0.5 to 1 the eye moves 5.32 units at 50 per second; the
  // longest rate of a 0.3 s move holds it to 0.12 s.
  mCamera->SetZoom(1.0f);
  // At 50 units per second, 5.32 units would take 0.106 s. The limit of 2.5 / 0.3 = 8.33 per
  // second allows no less than 1 / 8.33 = 0.12 s, so the limit decides.
  EXPECT_NEAR(mCamera->mRate, 2.5f / 0.3f, 1e-3f);
  EXPECT_NEAR(TimeToFinish(0.001f), 0.12f, 0.0015f);
  // With the camera level and facing +y, the eye ends up behind the focus, hence the negative y.
  EXPECT_NEAR(mCamera->mEndEyeOffset.y, -10.54f, 1e-4f);
}

namespace {
struct KDPitchCase {
  float mZoom;
  int32_t mMode;
  int32_t mTilt;
  float mDegrees;
};
}  // namespace

class KDPitchForZoomTest : public ::testing::TestWithParam<KDPitchCase> {};

TEST_P(KDPitchForZoomTest, PitchFollowsZoomByMode) {
  const KDPitchCase& theCase = GetParam();
  // The table is written in degrees, while the function answers in radians.
  EXPECT_NEAR(KDPitchForZoom(theCase.mZoom, theCase.mMode, theCase.mTilt), theCase.mDegrees * kDeg, 1e-4f);
}
// The mode 0 values fit a straight line from -5 degrees at zoom 0 to an end that drops 10 degrees
// per tilt step: -40, -50, -60. Tilt 1 at zoom 0.5 is then halfway between -5 and -50, which is
// -27.5. Mode 3 fits -35 times the zoom, so a negative zoom looks up. Mode 7 stays level.
INSTANTIATE_TEST_SUITE_P(Modes, KDPitchForZoomTest,
                         ::testing::Values(KDPitchCase{0.0f, 0, 0, -5.0f}, KDPitchCase{1.0f, 0, 0, -40.0f},
                                           KDPitchCase{1.0f, 0, 2, -60.0f}, KDPitchCase{0.5f, 0, 1, -27.5f},
                                           KDPitchCase{1.0f, 1, 0, -40.0f}, KDPitchCase{0.0f, 1, 0, -5.0f},
                                           KDPitchCase{-1.0f, 3, 0, 35.0f}, KDPitchCase{1.0f, 3, 0, -35.0f},
                                           KDPitchCase{0.0f, 3, 0, 0.0f}, KDPitchCase{0.5f, 7, 0, 0.0f}));

namespace {
struct KDZoomCase {
  int32_t mQuality;
  int32_t mMode;
  float mAsked;
  float mStored;
};
}  // namespace

class KDRestrictedZoomTest : public KDCameraFixture, public ::testing::WithParamInterface<KDZoomCase> {};

TEST_P(KDRestrictedZoomTest, TheRestrictedViewKeepsTheCameraOut) {
  const KDZoomCase& theCase = GetParam();
  // The camera was built while the quality was still 0, so a limit can show here only if the
  // settings are asked for again after construction.
  sGraphicsQuality = theCase.mQuality;
  mCamera->mViewMode = theCase.mMode;
  mCamera->SetZoom(theCase.mAsked);
  EXPECT_FLOAT_EQ(mCamera->GetZoom(), theCase.mStored);
}
// At quality 90 in mode 0 a zoom of 0.3 is raised to 0.667, while 0.8 and 1.0 already lie above
// that floor and are stored as asked. Quality 89 or view mode 3 leaves 0.3 alone, so both
// conditions are needed.
INSTANTIATE_TEST_SUITE_P(Zooms, KDRestrictedZoomTest,
                         ::testing::Values(KDZoomCase{90, 0, 0.3f, 0.667f}, KDZoomCase{90, 0, 1.0f, 1.0f},
                                           KDZoomCase{90, 3, 0.3f, 0.3f}, KDZoomCase{89, 0, 0.3f, 0.3f},
                                           KDZoomCase{90, 0, 0.8f, 0.8f}));

namespace {
struct KDFieldCase {
  float mDegrees;
  bool mTaken;
};
}  // namespace

class KDFieldOfViewTest : public KDCameraFixture, public ::testing::WithParamInterface<KDFieldCase> {};

TEST_P(KDFieldOfViewTest, OnlyAnglesFrom25To90AreTaken) {
  const float theBefore = mCamera->mViewRecords[0].mFieldOfView;
  mCamera->SetFieldOfView(GetParam().mDegrees);
  // Acceptance is judged by change, so the angles marked as taken must differ from the one a new
  // camera starts with. A refused angle has to leave the stored value exactly as it was.
  EXPECT_EQ(mCamera->mViewRecords[0].mFieldOfView != theBefore, GetParam().mTaken);
  if (GetParam().mTaken) EXPECT_NEAR(mCamera->mViewRecords[0].mFieldOfView, GetParam().mDegrees * kDeg, 1e-5f);
}
// Both limits belong to the range: 25 and 90 are taken, while 24 and 90.5 are refused rather than
// moved to the nearest limit.
INSTANTIATE_TEST_SUITE_P(Angles, KDFieldOfViewTest,
                         ::testing::Values(KDFieldCase{90.0f, true}, KDFieldCase{25.0f, true},
                                           KDFieldCase{90.5f, false}, KDFieldCase{24.0f, false}));

TEST_F(KDCameraFixture, TheGameCameraTakesTheLatestShakeOnceAndPublishesItsFocus) {
  // The shake state is shared by the whole program. A centre left over from another test would be
  // taken by the first update below and pull the focus off (10, 10).
  gCameraShake.Reset();
  KDCameraControl& theGame = gCameraControl;
  GETransformation theLevel;
  theLevel.SetOrientationYPR(0.0f, 0.0f, 0.0f);
  theGame.TurnTo(theLevel, true);
  theGame.CenterOnPoint({10.0f, 10.0f, 0.0f}, true);
  theGame.FinishMove();
  theGame.Update(0.0f);
  GE3DPoint theFocus;
  ASSERT_TRUE(gCameraShake.GetFocusPoint(theFocus)) << "the game's camera says where it looks";
  EXPECT_NEAR(theFocus.x, 10.0f, 1e-3f);
  EXPECT_NEAR(theFocus.y, 10.0f, 1e-3f);
  // Two shakes before the camera's next update: the later one counts.
  gCameraShake.PostCentre({10.2f, 9.9f, 0.0f});
  gCameraShake.PostCentre({10.5f, 9.5f, 0.0f});
  // A camera of its own leaves the request to the game's.
  mCamera->Update(0.0f);
  theGame.Update(0.0f);
  GE3DPoint theNow;
  // The update had no length, yet the focus is already at the later centre: a shake is applied at
  // once instead of being flown to.
  theGame.GetInterpolatedPosition(theGame.mProgress, theNow);
  EXPECT_NEAR(theNow.x, 10.5f, 1e-3f);
  EXPECT_NEAR(theNow.y, 9.5f, 1e-3f);
  ASSERT_TRUE(gCameraShake.GetFocusPoint(theFocus));
  EXPECT_NEAR(theFocus.x, 10.5f, 1e-3f);
  // The game camera's update has consumed the request, so a second taker finds nothing and the
  // same shake cannot be applied twice.
  EXPECT_FALSE(gCameraShake.TakeCentre(theNow)) << "taken once";
  gCameraShake.Reset();
}

TEST_F(KDCameraFixture, HalvingTheFieldOfViewRoughlyDoublesTheEyeDistance) {
  mCamera->SetFieldOfView(50.0f);
  const float theEye = mCamera->mViewRecords[0].mEyeDistance;
  mCamera->SetFieldOfView(25.0f);
  // Keeping the same width in view needs a distance proportional to 1 / tan(half the angle). For
  // 50 and 25 degrees that is 0.4663 / 0.2217 = 2.10, hence the wide tolerance around 2.
  EXPECT_NEAR(mCamera->mViewRecords[0].mEyeDistance / theEye, 2.0f, 0.15f);
}

TEST_F(KDCameraFixture, APlayingPathRefusesMovesAndNewPoints) {
  Settle({5.0f, 5.0f, 0.0f});
  KDCCScriptWaypoint theFirst;
  theFirst.mFocus = {1.0f, 1.0f, 0.0f};
  // An instant first waypoint makes StartPath set the focus to (1, 1) before an update has run,
  // which the final checks rely on.
  theFirst.mInstant = true;
  KDCCScriptWaypoint theSecond;
  theSecond.mFocus = {9.0f, 9.0f, 0.0f};
  theSecond.mPathKey = 1.0f;
  theSecond.mRateFactor = 0.5f;
  EXPECT_EQ(mCamera->AddPathPoint(theFirst), 0);
  EXPECT_EQ(mCamera->AddPathPoint(theSecond), 0);
  mCamera->StartPath();
  ASSERT_TRUE(mCamera->IsPathPlaying());
  EXPECT_EQ(mCamera->AddPathPoint(theSecond), KDCameraControl::kPathPlaying);
  mCamera->CenterOnPoint({3.0f, 3.0f, 0.0f});
  mCamera->Scroll(4.0f, 0.0f);
  mCamera->SetZoom(0.1f);
  // GetLookAt gives the target of the current move. An accepted CenterOnPoint would have made it
  // 3, and the scroll would have shifted it further.
  EXPECT_FLOAT_EQ(mCamera->GetLookAt().x, 1.0f);
  EXPECT_FLOAT_EQ(mCamera->GetZoom(), 0.5f);
}

TEST_F(KDCameraFixture, ALookPointAtTheFocusKeepsTheOrientation) {
  Settle({5.0f, 5.0f, 0.0f}, -0.5f);
  const GETransformation theBefore = mCamera->GetTransformation();
  // No new focus: the camera stays on (5, 5, 0) and is asked to face it.
  const GE3DPoint theNone{kkdCameraNoPoint, 0.0f, 0.0f};
  // The direction from the focus to itself has no length, and normalizing it would divide by zero
  // and fill the axes with NaN. The camera must keep its pitch of -0.5 instead, with a forward z
  // of sin(-0.5), about -0.48.
  mCamera->MoveTo(nullptr, theNone, false, 0.0f, nullptr, {5.0f, 5.0f, 0.0f}, false, -1.1f, 0.0f, 0.0f);
  mCamera->Update(0.0f);
  const GEVector theForward = mCamera->GetTransformation().GetAxis(1);
  EXPECT_FALSE(std::isnan(theForward.x));
  EXPECT_NEAR(theForward.z, theBefore.GetAxis(1).z, 1e-4f);
}

// Paths.

TEST_F(KDCameraFixture, OneInstantWaypointIsReachedAtOnceAndEndsTheUpdateAfter) {
  KDCCScriptWaypoint theOnly;
  theOnly.mFocus = {7.0f, 3.0f, 1.0f};
  theOnly.mInstant = true;
  mCamera->AddPathPoint(theOnly);
  mCamera->StartPath();
  mCamera->Update(0.01f);
  EXPECT_NEAR(mCamera->GetTransformation().GetPosition().x, 7.0f, 1e-4f);
  // Arriving and ending fall in separate updates, so the waypoint's view is in effect for one
  // update while the path still counts as playing.
  EXPECT_TRUE(mCamera->IsPathPlaying());
  mCamera->Update(0.01f);
  EXPECT_FALSE(mCamera->IsPathPlaying());
}

TEST_F(KDCameraFixture, KeysZeroAndOneAtAQuarterPerSecondTakeFourSeconds) {
  KDCCScriptWaypoint a, b;
  a.mInstant = true;
  a.mFocus = {0.0f, 0.0f, 0.0f};
  b.mFocus = {8.0f, 0.0f, 0.0f};
  b.mPathKey = 1.0f;
  b.mRateFactor = 0.25f;
  mCamera->AddPathPoint(a);
  mCamera->AddPathPoint(b);
  mCamera->StartPath();
  mCamera->Update(0.0f);  // at the first waypoint
  mCamera->Update(0.0f);  // the flight to the second starts
  // The keys are 1 apart and the rate is 0.25 per second, so the flight takes 4 s. After 39 steps,
  // 3.9 s have passed and progress stands near 0.975.
  for (int i = 0; i < 39; ++i) mCamera->Update(0.1f);
  EXPECT_TRUE(mCamera->IsPathPlaying());
  EXPECT_LT(mCamera->mProgress, 1.0f);
  mCamera->Update(0.1f);  // 4 s: at the second waypoint
  EXPECT_NEAR(mCamera->mProgress, 1.0f, 1e-5f);
  EXPECT_NEAR(mCamera->GetTransformation().GetPosition().x, 8.0f, 1e-3f);
  // Forty float steps of 0.1 may end a hair short of 1. One more update may then be needed to
  // arrive, and another to end the path.
  for (int i = 0; i < 2 && mCamera->IsPathPlaying(); ++i) mCamera->Update(0.1f);
  EXPECT_FALSE(mCamera->IsPathPlaying());
}

TEST_F(KDCameraFixture, ALongFramePassingAKeyStartsTheNextWaypointWithinTheFrame) {
  KDCCScriptWaypoint theWaypoints[3];
  theWaypoints[0].mInstant = true;
  for (int i = 0; i < 3; ++i) {
    theWaypoints[i].mFocus = {10.0f * static_cast<float>(i), 0.0f, 0.0f};
    // The keys are 0, 0.5 and 1. With a rate factor of 1, progress grows by one key unit per
    // second along the whole path and does not restart at a waypoint.
    theWaypoints[i].mPathKey = 0.5f * static_cast<float>(i);
    theWaypoints[i].mRateFactor = 1.0f;
    mCamera->AddPathPoint(theWaypoints[i]);
  }
  mCamera->StartPath();
  mCamera->Update(0.0f);
  mCamera->Update(0.0f);
  mCamera->Update(0.4f);
  EXPECT_NEAR(mCamera->mProgress, 0.4f, 1e-5f);
  // Progress 0.4 lies before the second key at 0.5, so the second waypoint is still the target.
  EXPECT_FLOAT_EQ(mCamera->GetLookAt().x, 10.0f);
  // Progress goes from 0.4 to 0.7 and crosses the key at 0.5 on the way. The 0.2 left over must
  // count toward the third waypoint in this same update, or motion would depend on the frame
  // length.
  mCamera->Update(0.3f);
  // The third waypoint's flight: t = (0.7 - 0.5) / 0.5 on the spline from
  // 10 to 20 with the ends repeated.
  EXPECT_FLOAT_EQ(mCamera->GetLookAt().x, 20.0f);
  const float t = 0.4f;
  // A Catmull-Rom spline through 0, 10, 20, 20. At t = 0.4 it is 0.5 * (20 + 8 + 1.6 - 0.64) =
  // 14.48. A straight line would give 14, well outside the tolerance, so the curve itself is
  // checked.
  const float theExpected =
      0.5f * (2 * 10.0f + (20.0f - 0.0f) * t + (2 * 0.0f - 5 * 10.0f + 4 * 20.0f - 20.0f) * t * t +
              (3 * 10.0f - 0.0f - 3 * 20.0f + 20.0f) * t * t * t);
  EXPECT_NEAR(mCamera->GetTransformation().GetPosition().x, theExpected, 1e-3f);
}

TEST_F(KDCameraFixture, APathEndsFacingItsLastLookPoint) {
  KDCCScriptWaypoint a, b;
  a.mInstant = true;
  b.mFocus = {4.0f, 4.0f, 2.0f};
  b.mLookAt = {4.0f, 14.0f, 2.0f};  // straight along +y
  b.mPathKey = 1.0f;
  b.mRateFactor = 2.0f;
  mCamera->AddPathPoint(a);
  mCamera->AddPathPoint(b);
  mCamera->StartPath();
  // At a rate of 2 the key distance of 1 takes 0.5 s. Twenty steps of 0.1 s leave ample room and
  // still stop the loop if the path does not end.
  for (int i = 0; i < 20 && mCamera->IsPathPlaying(); ++i) mCamera->Update(0.1f);
  ASSERT_FALSE(mCamera->IsPathPlaying());
  // One update after the path has ended: the facing must hold when the path no longer drives the
  // camera.
  mCamera->Update(0.0f);
  const GEVector theForward = mCamera->GetTransformation().GetAxis(1);
  EXPECT_NEAR(theForward.x, 0.0f, 1e-4f);
  EXPECT_NEAR(theForward.y, 1.0f, 1e-4f);
}

TEST_F(KDCameraFixture, WaypointsAtOneKeyReachTheSecondAtOnce) {
  KDCCScriptWaypoint a, b, c;
  a.mInstant = true;
  b.mFocus = {3.0f, 0.0f, 0.0f};
  c.mFocus = {3.0f, 6.0f, 0.0f};
  c.mPathKey = 1.0f;
  for (const auto* w : {&a, &b, &c}) mCamera->AddPathPoint(*w);
  mCamera->StartPath();
  mCamera->Update(0.0f);
  mCamera->Update(0.0f);  // flying to b, whose key equals a's
  mCamera->Update(0.0f);
  const GE3DPoint theEye = mCamera->GetTransformation().GetPosition();
  // The key distance from a to b is 0, so a plain fraction of the way between them would be 0 / 0.
  // That NaN would reach the eye position, which is why both coordinates are tested for it.
  EXPECT_FALSE(std::isnan(theEye.x));
  EXPECT_FALSE(std::isnan(theEye.y));
}

struct KDViewThroughCase {
  bool mMap;
  GE3DPoint mFocus;  ///< where the view centres
};
class KDViewThroughTest : public KDCameraFixture, public ::testing::WithParamInterface<KDViewThroughCase> {};

TEST_P(KDViewThroughTest, TheViewCentresWhereTheEyesRayMeetsTheGround) {
  if (GetParam().mMap) UseMap(16);
  // A playing path gives way to the object's view.
  KDCCScriptWaypoint theWaypoint;
  mCamera->AddPathPoint(theWaypoint);
  mCamera->AddPathPoint(theWaypoint);
  mCamera->StartPath();
  GETransformation theEye;
  theEye.SetOrientationYPR(0.0f, -45.0f * kDeg, 0.0f);
  theEye.SetPosition({8.0f, 2.0f, 5.0f});
  mCamera->ViewThroughObject(theEye, 40.0f * kDeg);
  EXPECT_FALSE(mCamera->IsPathPlaying());
  EXPECT_EQ(mCamera->mViewMode, 2);
  GE3DPoint theFocus;
  // Asks for the focus at progress 1, which is the end of the move, whatever the current progress
  // is.
  mCamera->GetInterpolatedPosition(1.0f, theFocus);
  // The fixture's flat ground lies at height g: the ray meets it 5 - g ahead.
  const float g = mMap != nullptr ? mMap->GetTerrainMesh().GetMeshZ(8.0f, 6.0f) : 0.0f;
  EXPECT_NEAR(theFocus.x, GetParam().mFocus.x, 1e-3f);
  // At 45 degrees the ray covers one unit of y for each unit it drops. Ground raised by g is
  // therefore met g sooner, and the focus lies g higher.
  EXPECT_NEAR(theFocus.y, GetParam().mFocus.y - g, 1e-3f);
  EXPECT_NEAR(theFocus.z, GetParam().mFocus.z + g, 1e-3f);
  const float theDistance = theFocus.DistanceTo({8.0f, 2.0f, 5.0f});
  // The zoom comes from the distance between eye and focus, capped at 1. With ground at height 0
  // the ray drops 4.9 and runs 4.9 ahead: 6.93 / 21.56 = 0.32. Without a map the focus is 5 below
  // the eye: 5 / 21.56 = 0.23.
  EXPECT_NEAR(mCamera->GetZoom(), std::min(theDistance / 21.56f, 1.0f), 1e-4f);
  // The view is taken at once, with the object's lens.
  EXPECT_FLOAT_EQ(mCamera->mProgress, 1.0f);
  if (GetParam().mMap) {
    EXPECT_NEAR(mViewport.GetFieldOfView(), 40.0f * kDeg, 1e-5f);
    // The eye is the object's own.
    const GE3DPoint theCamera = mCamera->GetTransformation().GetPosition();
    EXPECT_NEAR(theCamera.x, 8.0f, 1e-3f);
    EXPECT_NEAR(theCamera.y, 2.0f, 1e-3f);
    EXPECT_NEAR(theCamera.z, 5.0f, 1e-3f);
  }
}
// On flat ground at height 0 the ray down at 45 degrees would meet it 5
// ahead; the focus stops 0.1 above it. Without ground the focus is under
// the eye.
INSTANTIATE_TEST_SUITE_P(Grounds, KDViewThroughTest,
                         ::testing::Values(KDViewThroughCase{true, {8.0f, 6.9f, 0.1f}},
                                           KDViewThroughCase{false, {8.0f, 2.0f, 0.0f}}));

// Following.

class KDCameraFollowTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    mCamera.SetMap(nullptr, false);
    mCamera.SetViewport(&mViewport);
  }
  void TearDown() override {
    // The camera is a member and outlives TearDown, and it holds references to the units it
    // follows or looks at. They are given back before the unit fixture is torn down.
    mCamera.StopFollowingUnit();
    mCamera.StopLookingAt();
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDUnitMapFixture::TearDown();
  }
  int32_t mSavedLocal = -1;
  GEViewport mViewport;
  KDCameraControl mCamera;
};

TEST_F(KDCameraFollowTest, AnInvisibleFollowedEnemyIsDroppedExceptInViewMode3) {
  KDComplexUnit* theEnemy = MakePlaced(MakeClass(30, 1), 4, 4, mEnemy);
  SetSight(4, 4, 1, 2);
  for (const int32_t theMode : {0, 3}) {
    mCamera.mViewMode = theMode;
    mCamera.FollowUnit(theEnemy, false, 0.0f, 0.0f, 0.0f);
    // Shows that following began while the square was in sight, so a null pointer after the update
    // comes from the lost sight and not from a refused FollowUnit.
    ASSERT_EQ(mCamera.mFollowedUnit, theEnemy) << theMode;
    SetSight(4, 4, 1, 0);
    mCamera.Update(0.1f);
    EXPECT_EQ(mCamera.mFollowedUnit != nullptr, theMode == 3) << theMode;
    // Restores sight so that the next mode starts from the same conditions.
    SetSight(4, 4, 1, 2);
  }
}

TEST_F(KDCameraFollowTest, ARebuiltUnitIsFollowedOnOnlyWhenItWasBothFollowedAndLookedAt) {
  // What the camera holds before the replacement and what it must hold after it. Holding the unit
  // in a single role does not carry over: the camera then ends up with neither unit.
  struct Case {
    bool mFollow, mLook;
    bool mNewFollowed, mNewLooked;
  };
  KDUnitClass* theClass = MakeClass(30, 1);
  for (const Case& theCase : {Case{true, true, true, true}, Case{true, false, false, false},
                              Case{false, true, false, false}}) {
    KDComplexUnit* theOld = MakePlaced(theClass, 4, 4, mOwner);
    KDComplexUnit* theNew = MakePlaced(theClass, 5, 4, mOwner);
    mCamera.MoveTo(theCase.mFollow ? theOld : nullptr, {kkdCameraNoPoint, 0.0f, 0.0f}, theCase.mFollow, 0.0f,
                   theCase.mLook ? theOld : nullptr, {kkdCameraNoPoint, 0.0f, 0.0f}, theCase.mLook, 0.5f, 0.0f,
                   0.0f);
    ASSERT_EQ(mCamera.mFollowedUnit == theOld, theCase.mFollow);
    ASSERT_EQ(mCamera.mLookedAtUnit == theOld, theCase.mLook);
    // Counted while the camera holds its references, one for each role. A unit both followed and
    // looked at must therefore lose two.
    const int32_t theOldCount = theOld->GetReferenceCount();
    mCamera.ReplaceUnit(theOld, theNew);
    EXPECT_EQ(mCamera.mFollowedUnit, theCase.mNewFollowed ? theNew : nullptr) << theCase.mFollow << theCase.mLook;
    EXPECT_EQ(mCamera.mLookedAtUnit, theCase.mNewLooked ? theNew : nullptr) << theCase.mFollow << theCase.mLook;
    // The old unit's references are given back however the camera held it.
    EXPECT_EQ(theOld->GetReferenceCount(), theOldCount - (theCase.mFollow ? 1 : 0) - (theCase.mLook ? 1 : 0));
    // The first case leaves the new unit held in both roles. Letting go here keeps it out of the
    // next case's checks.
    mCamera.StopFollowingUnit();
    mCamera.StopLookingAt();
  }
}

// Scrolling and view limits.

TEST_F(KDCameraFixture, EdgeScrollingTakesAtMostAQuarterSecond) {
  const GERectangle theRect{10, 10, 600, 400};
  GE3DPoint theEnds[3];
  // Milliseconds since the last scroll. 1000 is cut to 250 and so ends at the same point as 250,
  // which keeps one long frame from throwing the view far across the map. 100 is under the limit
  // and moves less.
  const uint32_t theTimes[3] = {1000, 250, 100};
  for (int i = 0; i < 3; ++i) {
    // Starts every round from the same point; otherwise the scrolls would add up and their ends
    // could not be compared.
    Settle({50.0f, 50.0f, 0.0f});
    mCamera->EdgeScroll({620.0f, 200.0f}, theRect, theTimes[i], true);
    theEnds[i] = mCamera->GetLookAt();
  }
  EXPECT_GT(theEnds[0].x, 50.0f);
  EXPECT_FLOAT_EQ(theEnds[0].x, theEnds[1].x);
  EXPECT_LT(theEnds[2].x, theEnds[1].x);
  // Not allowed: nothing.
  Settle({50.0f, 50.0f, 0.0f});
  mCamera->EdgeScroll({620.0f, 200.0f}, theRect, 100, false);
  EXPECT_FLOAT_EQ(mCamera->GetLookAt().x, 50.0f);
}

namespace {
struct KDEdgeCase {
  GE2DPoint mMouse;
  int mX;
  int mY;
};
// Reduces a shift to its direction, so the edge cases need not know the scroll speed.
int Sign(float inValue) { return inValue > 1e-6f ? 1 : (inValue < -1e-6f ? -1 : 0); }
}  // namespace

class KDEdgeScrollTest : public KDCameraFixture, public ::testing::WithParamInterface<KDEdgeCase> {};

TEST_P(KDEdgeScrollTest, EdgesCountTheirOwnPixel) {
  Settle({50.0f, 50.0f, 0.0f});
  mCamera->EdgeScroll(GetParam().mMouse, {10, 10, 600, 400}, 100, true);
  EXPECT_EQ(Sign(mCamera->GetLookAt().x - 50.0f), GetParam().mX);
  EXPECT_EQ(Sign(mCamera->GetLookAt().y - 50.0f), GetParam().mY);
}
// The border pixel itself scrolls: x = 10 does, x = 11 does not. Screen y grows downward while the
// map's forward is +y, so the top edge gives +1 and the bottom edge -1. A mouse beyond the corner,
// at (0, 0), scrolls along both axes.
INSTANTIATE_TEST_SUITE_P(Edges, KDEdgeScrollTest,
                         ::testing::Values(KDEdgeCase{{10.0f, 200.0f}, -1, 0}, KDEdgeCase{{11.0f, 200.0f}, 0, 0},
                                           KDEdgeCase{{600.0f, 200.0f}, 1, 0}, KDEdgeCase{{300.0f, 10.0f}, 0, 1},
                                           KDEdgeCase{{300.0f, 400.0f}, 0, -1}, KDEdgeCase{{0.0f, 0.0f}, -1, 1}));

TEST_F(KDCameraFixture, LookingStraightDownStillScrollsAcrossTheMap) {
  Settle({50.0f, 50.0f, 0.0f}, -kumHalfPi);
  mCamera->Scroll(0.0f, 2.0f);
  const GE3DPoint& theAt = mCamera->GetLookAt();
  // Looking straight down, the forward axis has no part along the ground, and flattening it would
  // leave nothing to scroll by. Only the distance of 2 is checked, not the direction.
  EXPECT_NEAR(std::hypot(theAt.x - 50.0f, theAt.y - 50.0f), 2.0f, 1e-4f);
}

TEST_F(KDCameraFixture, AScrollStopsJustInsideTheMapEdge) {
  UseMap(16);
  Settle({2.0f, 8.0f, 0.0f});
  mCamera->Scroll(-100.0f, 0.0f);
  // The target is held 0.0001 inside the map instead of reaching -98, and the coordinate across
  // the scroll is left alone.
  EXPECT_NEAR(mCamera->GetLookAt().x, 0.0001f, 1e-6f);
  EXPECT_NEAR(mCamera->GetLookAt().y, 8.0f, 1e-4f);
  // And back in from the edge.
  mCamera->Scroll(3.0f, 0.0f);
  // The way back counts from the held point: 0.0001 + 3 = 3.0001. Had the overshoot been
  // remembered, the view would seem stuck at the edge.
  EXPECT_NEAR(mCamera->GetLookAt().x, 3.0001f, 1e-4f);
  // The focus jumps across; 50 ms later the move is complete.
  mClock.AdvanceMilliseconds(51);
  // The update itself adds no time, so the move can finish only through the clock, which now
  // stands 51 ms later.
  mCamera->Update(0.0f);
  EXPECT_FLOAT_EQ(mCamera->mProgress, 1.0f);
}

TEST_F(KDCameraFixture, TheEyeStaysAboveTheGroundAndTheGroundAhead) {
  UseMap(32);
  for (int32_t c = 0; c < 32; ++c) {
    // Rows below 12 lie at height 2 and the others at 6, a step across the view along +y.
    for (int32_t r = 0; r < 32; ++r) mMap->GetTerrainMesh().SetZ(c, r, r >= 12 ? 6.0f : 2.0f);
  }
  // Level, low, looking along +y at a rise two units ahead.
  Settle({8.0f, 10.0f, 0.0f});
  // The expected eye is 0.5 above the high ground, 6 + 0.5, although the focus at y = 10 is still
  // over the low part. Checking just the ground below would give 2.5 and let the rise block the
  // view.
  EXPECT_NEAR(mCamera->GetTransformation().GetPosition().z, 6.5f, 1e-3f);
  Settle({8.0f, 5.0f, 0.0f});
  // Farther back the step no longer counts, and the eye rests 0.5 above the low ground.
  EXPECT_NEAR(mCamera->GetTransformation().GetPosition().z, 2.5f, 1e-3f);
}

TEST_F(KDCameraFixture, TheRearDistanceShrinksToSixTenthsAtTheGround) {
  // The camera is level, so its height equals that of the focus: 10 * sin(40 degrees) + 0.5 =
  // 6.93. There the full distance of 26.29 applies; at height 0 it is 0.6 * 26.29 = 15.77.
  Settle({5.0f, 5.0f, 10.0f * std::sin(40.0f * kDeg) + 0.5f});
  EXPECT_NEAR(mViewport.GetRearClippingDistance(), 26.29f, 1e-3f);
  Settle({5.0f, 5.0f, 0.0f});
  EXPECT_NEAR(mViewport.GetRearClippingDistance(), 0.6f * 26.29f, 1e-3f);
}

TEST_F(KDCameraFixture, TheEditorsNearPlaneFollowsTheZoomAlone) {
  gScenarioEditorOpen = true;
  Settle({5.0f, 5.0f, 30.0f}, -0.5f);
  // Neither the height of 30 nor the pitch enters the expected value. Outside the editor the same
  // camera may get a larger distance, but not a smaller one.
  EXPECT_NEAR(mViewport.GetFrontClippingDistance(), 0.1f + 0.9f * 0.25f, 1e-5f);
  gScenarioEditorOpen = false;
  mCamera->Update(0.0f);
  EXPECT_GE(mViewport.GetFrontClippingDistance(), 0.1f + 0.9f * 0.25f);
}

namespace {

TEST_F(KDCameraFixture, TheGameCameraIsWhereSoundsAreHeardFrom) {
  SESoundManager theSounds(nullptr, nullptr, 8, 0);
  SESoundManager* const theOld = gSoundManager;
  gSoundManager = &theSounds;
  GETransformation theLevel;
  theLevel.SetOrientationYPR(0.0f, 0.0f, 0.0f);  // forward +y, right +x
  gCameraControl.TurnTo(theLevel, true);
  // Far from the map's origin on purpose, so that measuring from the origin instead of the eye
  // would show in the last check.
  gCameraControl.CenterOnPoint({200.0f, 300.0f, 0.0f}, true);
  gCameraControl.FinishMove();
  gCameraControl.Update(0.0f);
  const GE3DPoint theEye = gCameraControl.GetTransformation().GetPosition();
  float theVolume = 0.0f, thePan = 0.0f, theAttenuation = 0.0f;
  theSounds.ComputePositional({theEye.x + 5.0f, theEye.y, theEye.z}, theVolume, thePan, theAttenuation);
  EXPECT_FLOAT_EQ(theVolume, 1.0f);
  EXPECT_FLOAT_EQ(thePan, 1.0f);
  // Three to the left and four ahead make a distance of 5. The pan is the share of that distance
  // along the right axis: -3 / 5 = -0.6.
  theSounds.ComputePositional({theEye.x - 3.0f, theEye.y + 4.0f, theEye.z}, theVolume, thePan, theAttenuation);
  EXPECT_FLOAT_EQ(thePan, -0.6f);
  // Far from the camera, whatever the map's origin: silent.
  theSounds.ComputePositional({0.0f, 0.0f, 0.0f}, theVolume, thePan, theAttenuation);
  // The origin is roughly 360 units from the camera's focus, beyond hearing.
  EXPECT_EQ(theVolume, 0.0f);
  // theSounds is local to this test, so the global pointer must stop referring to it before the
  // scope ends.
  gSoundManager = theOld;
}

}  // namespace
