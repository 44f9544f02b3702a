// Camera paths on a small world: measuring through the camera units, the
// record, new paths with their view effects, durations and the waypoints
// handed to the camera.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMPresentationFixture.h"

namespace {

constexpr uint32_t kPathMajor = 2;
constexpr uint32_t kPathMinor = 25;

class KDSMCameraPathTest : public KDSMPresentationFixture {
 protected:
  KDSMCameraPath PathThrough(const std::vector<KDComplexUnit*>& inUnits) {
    KDSMCameraPath thePath;
    for (const KDComplexUnit* u : inUnits) thePath.mUnitIDs.push_back(u->mUnitID);
    return thePath;
  }
};

/// The length of a straight run sampled as the path samples it: the spline
/// through two points with the start standing in for the missing ones runs
/// along the line, so only the samples' spacing matters.
float StraightSampledLength(float inLength) {
  float theLast = 0.0f;
  for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
    const float t2 = t * t, t3 = t2 * t;
    // A = B = 0, C = L, D = B = 0.
    theLast = 0.5f * (inLength * t + 4.0f * inLength * t2 - 3.0f * inLength * t3);
  }
  return theLast;
}

TEST_F(KDSMCameraPathTest, LengthsForOneTwoAndThreeUnits) {
  KDComplexUnit* const a = Add(2, 2);
  KDComplexUnit* const b = Add(12, 2);
  KDComplexUnit* const c = Add(12, 12);

  KDSMCameraPath theOne = PathThrough({a});
  EXPECT_EQ(theOne.ComputeLength(), 0.0f);
  EXPECT_EQ(theOne.mSegmentLengths, std::vector<float>{0.0f});

  KDSMCameraPath theTwo = PathThrough({a, b});
  const float theTwoTotal = theTwo.ComputeLength();
  ASSERT_EQ(theTwo.mSegmentLengths.size(), 2u);
  // The only segment uses its start for the point after it: the samples
  // stay on the line and stop at t = 0.95, short of the end.
  EXPECT_NEAR(theTwoTotal, StraightSampledLength(10.0f), 1e-4f);
  EXPECT_LT(theTwoTotal, 10.0f);
  EXPECT_EQ(theTwo.mSegmentLengths[1], theTwoTotal);

  KDSMCameraPath theThree = PathThrough({a, b, c});
  const float theThreeTotal = theThree.ComputeLength();
  ASSERT_EQ(theThree.mSegmentLengths.size(), 3u);
  EXPECT_EQ(theThree.mSegmentLengths[0], 0.0f);
  EXPECT_NEAR(theThree.mSegmentLengths[1] + theThree.mSegmentLengths[2], theThreeTotal, 1e-4f);
  // The corner bends the first segment away from the straight line, and
  // the second starts where the first one's last sample ended.
  EXPECT_GT(theThree.mSegmentLengths[1], 9.0f);
  EXPECT_GT(theThree.mSegmentLengths[2], 9.0f);
  EXPECT_EQ(theThree.mTotalLength, theThreeTotal);
}

TEST_F(KDSMCameraPathTest, AMissingCameraUnitAddsNoPoint) {
  KDComplexUnit* const a = Add(2, 2);
  KDComplexUnit* const b = Add(12, 2);
  KDSMCameraPath theWithGap = PathThrough({a, b});
  theWithGap.mUnitIDs.insert(theWithGap.mUnitIDs.begin() + 1, 0x00FFFFF0u);
  KDSMCameraPath thePlain = PathThrough({a, b});
  EXPECT_EQ(theWithGap.ComputeLength(), thePlain.ComputeLength());
  EXPECT_EQ(theWithGap.mSegmentLengths, thePlain.mSegmentLengths);
  // Removing an entry measures again.
  theWithGap.RemoveCameraUnit(2);
  EXPECT_EQ(theWithGap.mSegmentLengths, std::vector<float>{0.0f});
}

TEST_F(KDSMCameraPathTest, RecordWithAndWithoutSound) {
  KDSMCameraPath thePath;
  thePath.mUnitIDs = {7, 9};
  thePath.mSegmentLengths = {0.0f, 3.5f};
  thePath.mName = "<Path1>";
  thePath.mDuration = 321;
  thePath.mTotalLength = 3.5f;
  thePath.mSound = "intro";
  for (const uint8_t theHasSound : {uint8_t{0}, uint8_t{1}}) {
    thePath.mHasSound = theHasSound;
    FSMemoryFile theFile;
    ASSERT_EQ(thePath.Persist(kPathMajor, kPathMinor, theFile), keseOK);
    FSMemoryFile theName;
    ASSERT_EQ(thePath.mName.Save(theName), keseOK);
    FSMemoryFile theSound;
    ASSERT_EQ(thePath.mSound.Save(theSound), keseOK);
    const uint32_t theFixed = 4 + 8 + 4 + 8 + theName.GetLength() + 4 + 4 + 3;
    EXPECT_EQ(theFile.GetLength(), theFixed + (theHasSound != 0 ? theSound.GetLength() : 0u));
    theFile.Rewind();
    KDSMCameraPath theRead;
    ASSERT_EQ(theRead.Restore(kPathMajor, kPathMinor, theFile), keseOK);
    EXPECT_EQ(theRead.mUnitIDs, thePath.mUnitIDs);
    EXPECT_EQ(theRead.mSegmentLengths, thePath.mSegmentLengths);
    EXPECT_EQ(theRead.mDuration, 321);
    EXPECT_EQ(theRead.mHasSound, theHasSound);
    EXPECT_EQ(theRead.mSound.ToUTF8(), theHasSound != 0 ? "intro" : "");
  }
}

TEST_F(KDSMCameraPathTest, NewPathsAtTheStartAndPastTheEnd) {
  KDSMCameraPath* const theFirst = mManager->NewCameraPath(0);
  ASSERT_NE(theFirst, nullptr);
  EXPECT_EQ(theFirst->mDuration, KDSMCameraPath::kDefaultDuration);
  ASSERT_EQ(mManager->mEffects.size(), 2u);
  EXPECT_EQ(mManager->mEffects[1]->mParam1, 0);
  EXPECT_EQ(mManager->mEffects[1]->mSwitch, 1);

  // Far past the end: the path is appended and its effect names the index
  // it landed at, inserted no further than the list's end.
  KDSMCameraPath* const theSecond = mManager->NewCameraPath(40);
  ASSERT_EQ(mManager->mCameraPaths.size(), 2u);
  EXPECT_EQ(mManager->mCameraPaths[1].get(), theSecond);
  ASSERT_EQ(mManager->mEffects.size(), 3u);
  EXPECT_EQ(mManager->mEffects[2]->mParam1, 1);
  EXPECT_EQ(mManager->mEffects[2]->mName.ToUTF8(), theSecond->mName.ToUTF8() + "<0>");

  // A path at the front pushes the others' effects one path on.
  KDSMCameraPath* const theThird = mManager->NewCameraPath(0);
  EXPECT_EQ(mManager->mCameraPaths[0].get(), theThird);
  ASSERT_EQ(mManager->mEffects.size(), 4u);
  EXPECT_EQ(mManager->mEffects[1]->mParam1, 0);
  EXPECT_EQ(mManager->mEffects[2]->mParam1, 1);
  EXPECT_EQ(mManager->mEffects[3]->mParam1, 2);
  EXPECT_EQ(mManager->GetCameraEffectIndex(2), 3);
  EXPECT_NE(theFirst->mName.ToUTF8(), theSecond->mName.ToUTF8());
}

TEST_F(KDSMCameraPathTest, Durations) {
  MakeSounds({{"talk.wav", 1234}, {"../outside.wav", 500}});
  struct Case {
    const char* mSound;
    uint8_t mHasSound;
    int32_t mStored;
    int32_t mDuration;
    float mSpeed;
  };
  const Case theCases[] = {
      {"", 0, 500, 500, 0.2f},       // the stored time
      {"talk", 1, 500, 123, 1.0f / 1.23f},  // only the ".wav" exists
      {"missing", 1, 500, 1, 100.0f},  // neither form loads
      {"../outside", 1, 500, 1, 100.0f},  // a name leaving its folder plays nothing
      {"", 0, 0, 0, 100.0f},           // 0 lasts the shortest time
      {"", 0, -40, -40, 100.0f},       // so does a negative time
  };
  KDComplexUnit* const a = Add(2, 2);
  for (const Case& c : theCases) {
    KDSMCameraPath thePath = PathThrough({a});
    thePath.mSound = c.mSound;
    thePath.mHasSound = c.mHasSound;
    thePath.mDuration = c.mStored;
    EXPECT_EQ(thePath.GetDuration(), c.mDuration) << c.mSound << " " << c.mStored;
    std::vector<KDCCScriptWaypoint> theWaypoints;
    thePath.MakeWaypoints(theWaypoints);
    ASSERT_EQ(theWaypoints.size(), 1u);
    EXPECT_NEAR(theWaypoints[0].mRateFactor, c.mSpeed, 1e-3f) << c.mSound << " " << c.mStored;
    EXPECT_TRUE(std::isfinite(theWaypoints[0].mRateFactor));
  }
}

TEST_F(KDSMCameraPathTest, FractionsCountOnlyUnitsThatGiveWaypoints) {
  KDComplexUnit* const a = Add(2, 2);
  KDComplexUnit* const b = Add(12, 2);
  KDComplexUnit* const c = Add(12, 12);
  KDComplexUnit* const d = Add(2, 12);
  KDSMCameraPath thePath = PathThrough({a, b, c, d});
  thePath.ComputeLength();
  const std::vector<float> theLengths = thePath.mSegmentLengths;
  // The editor deleted camera unit b after the path was measured.
  Remove(b);
  std::vector<KDCCScriptWaypoint> theWaypoints;
  thePath.MakeWaypoints(theWaypoints);
  ASSERT_EQ(theWaypoints.size(), 3u);
  const float theTotal = thePath.mTotalLength;
  EXPECT_EQ(theWaypoints[0].mPathKey, 0.0f);
  EXPECT_TRUE(theWaypoints[0].mInstant);
  EXPECT_FLOAT_EQ(theWaypoints[1].mPathKey, theLengths[1] / theTotal);
  EXPECT_FLOAT_EQ(theWaypoints[2].mPathKey, (theLengths[1] + theLengths[2]) / theTotal);
  EXPECT_FALSE(theWaypoints[2].mInstant);
  EXPECT_EQ(theWaypoints[1].mFocus, c->GetPosition());

  // A file with fewer lengths than units adds only the lengths there are.
  thePath.mSegmentLengths = {0.0f};
  thePath.mTotalLength = 5.0f;
  thePath.MakeWaypoints(theWaypoints);
  for (const KDCCScriptWaypoint& w : theWaypoints) EXPECT_EQ(w.mPathKey, 0.0f);
}

TEST_F(KDSMCameraPathTest, WaypointsLookWhereTheirCameraUnitLooks) {
  KDComplexUnit* const a = Add(2, 2);
  KDComplexUnit* const b = Add(12, 2);
  a->SetOrientation(KDOrientation{0.5f, -0.3f, 0.0f}, true);
  b->SetLookAtPoint(GE3DPoint(20.0f, 4.0f, 1.5f));
  KDSMCameraPath thePath = PathThrough({a, b});
  thePath.ComputeLength();
  std::vector<KDCCScriptWaypoint> theWaypoints;
  thePath.MakeWaypoints(theWaypoints);
  ASSERT_EQ(theWaypoints.size(), 2u);
  // Camera units have no lens: each waypoint keeps the view's.
  for (const KDCCScriptWaypoint& w : theWaypoints) {
    EXPECT_EQ(w.mFieldOfView, gCameraControl.mViewRecords[gCameraControl.mViewRecordIndex].mFieldOfView);
  }
  // Without a point of its own the camera looks along the unit's heading.
  EXPECT_EQ(theWaypoints[0].mLookAt.x, kkdCameraNoPoint);
  EXPECT_EQ(theWaypoints[1].mLookAt, GE3DPoint(20.0f, 4.0f, 1.5f));
  // The unit's stored pitch tilts the look; its heading turns the camera.
  float theYaw = 0.0f, thePitch = 0.0f, theRoll = 0.0f;
  theWaypoints[0].mLookRotation.ConvertToOrientation(theYaw, thePitch, theRoll);
  EXPECT_NEAR(thePitch, -0.3f, 1e-5f);
  theWaypoints[0].mOrientation.ConvertToOrientation(theYaw, thePitch, theRoll);
  EXPECT_NEAR(theYaw, 0.5f, 1e-5f);
}

TEST_F(KDSMCameraPathTest, PlayingFliesTheGameCamera) {
  KDComplexUnit* const a = Add(2, 2);
  KDComplexUnit* const b = Add(12, 2);
  mManager->NewCameraPath(0)->mUnitIDs = {a->mUnitID, b->mUnitID};
  mManager->mCameraPaths[0]->ComputeLength();
  const float theLens = gCameraControl.mViewRecords[gCameraControl.mViewRecordIndex].mFieldOfView;
  ASSERT_GT(theLens, 0.0f);
  mManager->PlayCameraPath(0);
  EXPECT_TRUE(mManager->IsCameraPathPlaying());
  EXPECT_EQ(gCameraControl.mViewMode, 3);
  // The flight keeps the view's lens and moves the eye: a lens of 0 would
  // draw nothing at all while the path plays.
  // The first passes set the eye on the first camera unit; from there it
  // travels toward the second.
  gCameraControl.Update(0.2f);
  gCameraControl.Update(0.2f);
  const GE3DPoint theEarly = gCameraControl.GetTransformation().GetPosition();
  for (int i = 0; i < 4; ++i) gCameraControl.Update(0.2f);
  EXPECT_FLOAT_EQ(gCameraControl.mViewRecords[gCameraControl.mViewRecordIndex].mFieldOfView, theLens);
  EXPECT_GT(std::fabs(gCameraControl.GetTransformation().GetPosition().x - theEarly.x), 0.5f);
  // A path index past the list plays nothing and keeps the flight going.
  mManager->PlayCameraPath(5);
  EXPECT_TRUE(mManager->IsCameraPathPlaying());
}

TEST_F(KDSMCameraPathTest, APlayedPathEndsFacingItsLastCameraUnitsLookPoint) {
  KDComplexUnit* const a = Add(2, 2);
  KDComplexUnit* const b = Add(12, 2);
  // The last camera looks north-west, level with itself.
  const GE3DPoint theFocus = b->GetPosition();
  b->SetLookAtPoint(GE3DPoint(theFocus.x - 6.0f, theFocus.y + 6.0f, theFocus.z));
  mManager->NewCameraPath(0)->mUnitIDs = {a->mUnitID, b->mUnitID};
  mManager->mCameraPaths[0]->ComputeLength();
  mManager->PlayCameraPath(0);
  ASSERT_TRUE(mManager->IsCameraPathPlaying());
  for (int i = 0; i < 500 && mManager->IsCameraPathPlaying(); ++i) gCameraControl.Update(0.1f);
  ASSERT_FALSE(mManager->IsCameraPathPlaying());
  // The turn is immediate and holds through the updates that follow.
  for (int i = 0; i < 3; ++i) gCameraControl.Update(0.1f);
  const GEVector theForward = gCameraControl.GetTransformation().GetAxis(1);
  const float theRoot = std::sqrt(0.5f);
  EXPECT_NEAR(theForward.x, -theRoot, 1e-3f);
  EXPECT_NEAR(theForward.y, theRoot, 1e-3f);
  EXPECT_NEAR(theForward.z, 0.0f, 1e-3f);
}

TEST_F(KDSMCameraPathTest, APathsCameraEffectPlaysItForTheLocalPlayerOnly) {
  KDComplexUnit* const a = Add(2, 2);
  KDComplexUnit* const b = Add(12, 2);
  mManager->NewCameraPath(0)->mUnitIDs = {a->mUnitID, b->mUnitID};
  mManager->mCameraPaths[0]->ComputeLength();
  KDSMEffect& theCameraEffect = *mManager->mEffects[1];
  ASSERT_EQ(theCameraEffect.mSwitch, 1);
  theCameraEffect.mTargetPlayers = 8;  // player 2, not the local one
  gWorld.mLocalPlayerIndex = 1;
  mManager->ExecuteEffect(theCameraEffect, 1);
  EXPECT_FALSE(mManager->IsCameraPathPlaying());
  theCameraEffect.mTargetPlayers = 7;  // player 1
  mManager->ExecuteEffect(theCameraEffect, 1);
  EXPECT_TRUE(mManager->IsCameraPathPlaying());
  EXPECT_EQ(gCameraControl.mViewMode, 3);
  gWorld.mLocalPlayerIndex = -1;
}

}  // namespace
