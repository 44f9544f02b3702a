// Sound parameters from the view and the Doppler factor of moving units.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ge/GEViewport.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitSound.h"

namespace {

// Checks the volume, pan and pitch worked out for a sound at a place, and the pitch factor of a
// moving unit. The first table feeds the view calculation plain numbers and needs no game state.
// The later tests go through the global gSoundView, which KDUnitSoundTest points at its own camera
// with the listener at the origin, so that fixture's SetUp has to run before them.
struct ViewCase {
  const char* mName;
  float mX, mY, mZ, mDistanceSquared, mMaxVolume;
  float mVolume, mPan;
};

class KDViewSoundCases : public ::testing::TestWithParam<ViewCase> {};

TEST_P(KDViewSoundCases, VolumeAndPanFromTheView) {
  const ViewCase& c = GetParam();
  // The start values differ from every expected result, so an output left unwritten fails the row.
  float theVolume = -1.0f, thePan = -2.0f, thePitch = 0.0f;
  KDComputeViewSoundParameters(c.mX, c.mY, c.mZ, c.mDistanceSquared, c.mMaxVolume, theVolume, thePan, thePitch);
  EXPECT_NEAR(theVolume, c.mVolume, 1e-5f);
  EXPECT_NEAR(thePan, c.mPan, 1e-5f);
  EXPECT_FLOAT_EQ(thePitch, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Places, KDViewSoundCases,
    ::testing::Values(ViewCase{"AheadNearTheListener", 0.0f, 0.0f, 10.0f, 4.0f, 0.8f, 0.8f, 0.0f},
                      ViewCase{"BehindAtTwo", 0.0f, 0.0f, -2.0f, 4.0f, 1.0f, 0.5f, 0.0f},
                      ViewCase{"BehindAtFive", 0.0f, 0.0f, -5.0f, 4.0f, 1.0f, 0.0f, 0.0f},
                      ViewCase{"DepthThirtyOne", 0.0f, 0.0f, 31.0f, 400.0f, 1.0f, 0.5f, 0.0f},
                      ViewCase{"RightEdge", 0.85f, 0.0f, 10.0f, 400.0f, 1.0f, 1.0f, 0.8f},
                      ViewCase{"BeyondTheRightEdge", 1.1f, 0.0f, 10.0f, 400.0f, 1.0f, 0.6f, 1.0f},
                      ViewCase{"BeyondTheEdgeNearTheListener", 1.1f, 0.0f, 10.0f, 16.0f, 1.0f, 1.0f, 1.0f},
                      ViewCase{"BehindOnTheLeftPansRight", -0.85f, 0.0f, -1.0f, 4.0f, 1.0f, 0.75f, 0.8f}),
    [](const ::testing::TestParamInfo<ViewCase>& inInfo) { return std::string(inInfo.param.mName); });

class KDUnitSoundTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    mCamera.SetCamera(UMMatrix{});  // at the origin looking along +z
    gSoundView.mCamera = &mCamera;
    gSoundView.mListener = GE3DPoint{0.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    // gSoundView holds a pointer to this fixture's mCamera, so it is emptied before the fixture
    // goes away.
    gSoundView = KDSoundView{};
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDUnitMapFixture::TearDown();
  }
  GEViewport mCamera;
  int32_t mSavedLocal = -1;
};

TEST_F(KDUnitSoundTest, AnExploredTileOutOfSightIsSilent) {
  mOwner->mHasVision = 1;
  SetSight(3, 3, 1, 1);
  float theVolume = 0.7f, thePan = 0.3f, thePitch = 2.0f;
  // Silence is reported through the outputs, not the return value: the result is non-null while
  // the values put in above are overwritten with 0, 0 and 1.
  ASSERT_NE(KDGetPositionalSoundParameters(1.0f, GE3DPoint{3.0f, 3.0f, 2.0f}, theVolume, thePan, thePitch), nullptr);
  EXPECT_EQ(theVolume, 0.0f);
  EXPECT_EQ(thePan, 0.0f);
  EXPECT_EQ(thePitch, 1.0f);
  SetSight(3, 3, 1, 2);
  KDGetPositionalSoundParameters(1.0f, GE3DPoint{3.0f, 3.0f, 2.0f}, theVolume, thePan, thePitch);
  EXPECT_GT(theVolume, 0.0f);
  // Without a map nothing is written.
  gWorld.mMap = nullptr;
  EXPECT_EQ(KDGetPositionalSoundParameters(1.0f, GE3DPoint{3.0f, 3.0f, 2.0f}, theVolume, thePan, thePitch), nullptr);
}

struct DopplerCase {
  float mSpeed;
  float mDirection;  ///< +1 towards the listener, −1 away
  float mFlag;
  float mExpected;   ///< -1: unchanged
};

class KDDopplerCases : public KDUnitSoundTest, public ::testing::WithParamInterface<DopplerCase> {};

TEST_P(KDDopplerCases, PitchFromSpeedAndDirection) {
  const DopplerCase& c = GetParam();
  KDUnitClass* theClass = MakeClass(720, 5);
  KDComplexUnit* theUnit = MakePlaced(theClass, 8, 8);
  theUnit->mModelTransformation(3, 2) = 0.0f;
  theUnit->SetPosition(GE3DPoint{8.0f, 8.0f, 0.0f}, false);
  // The listener stands five tiles straight ahead or straight behind: direction -1 puts it at (8,
  // 3), and a unit facing +y moves directly away from it.
  gSoundView.mListener = GE3DPoint{8.0f, 8.0f + 5.0f * c.mDirection, 0.0f};  // the unit faces +y
  theUnit->mCurrentSpeed = c.mSpeed;
  float theFactor = -1.0f;
  KDGetDopplerFactor(*theUnit, c.mFlag, theFactor);
  // Unchanged means exactly the -1 put in above, hence the exact comparison here and a tolerance
  // only for computed factors.
  if (c.mExpected < 0.0f) {
    EXPECT_EQ(theFactor, -1.0f);
  } else {
    EXPECT_NEAR(theFactor, c.mExpected, 1e-4f);
  }
}

// Moving away at 10: B = 0.5, C = √0.75, D = −1: C / (1 + 0.5 / 3) ≈ 0.7423.
INSTANTIATE_TEST_SUITE_P(Speeds, KDDopplerCases,
                         ::testing::Values(DopplerCase{0.0f, 1.0f, 1.0f, -1.0f},     // standing still
                                           DopplerCase{10.0f, 1.0f, 0.0f, -1.0f},    // no speed flag
                                           DopplerCase{10.0f, -1.0f, 1.0f, 0.742307f},
                                           DopplerCase{20.0f, 1.0f, 1.0f, -1.0f},    // divisor 0
                                           DopplerCase{25.0f, -1.0f, 1.0f, -1.0f})); // root of a negative

}  // namespace
