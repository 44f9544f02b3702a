// The view effect's flight along an object's camera units and its return
// to an area with the default view, on the local machine only. (Playing a
// camera path is tested with the paths, moving to an area with the other
// player effects.)
#include <cmath>
#include <memory>
#include <vector>

#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMPresentationFixture.h"

namespace {

constexpr int32_t kCameraClassID = 359;

class KDSMEffectViewTest : public KDSMPresentationFixture {
 protected:
  void SetUp() override {
    KDSMPresentationFixture::SetUp();
    mCamera = MakeClass(kCameraClassID, 5);
    KDRegisterUnitClass(mCamera);
    gWorld.mLocalPlayerIndex = 1;
    // Object 0 stands for "no object" in the view's fields.
    AddList({});
    mDefaultLens = gCameraControl.mViewRecords[0].mFieldOfView;
  }
  void TearDown() override {
    gCameraControl.ResetView();
    gWorld.mLocalPlayerIndex = -1;
    KDSMPresentationFixture::TearDown();
    KDReleaseUnitClass(kCameraClassID);
  }
  KDComplexUnit* AddCamera(int32_t inX, int32_t inY, float inYaw) {
    KDComplexUnit* const theUnit = MakeUnit(mCamera, static_cast<float>(inX), static_cast<float>(inY), mOwner);
    mOwner->AddUnit(theUnit, false);
    theUnit->mOrientation.mYaw = inYaw;
    theUnit->mHitPoints = 10;
    return theUnit;
  }
  int32_t AddList(const std::vector<KDComplexUnit*>& inUnits) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("list"));
    theObject->mExplicit = 1;
    for (const KDComplexUnit* u : inUnits) theObject->mUnitIds.push_back(u->mUnitID);
    mManager->mObjects.push_back(std::move(theObject));
    return static_cast<int32_t>(mManager->mObjects.size()) - 1;
  }
  int32_t AddArea(float inLeft, float inBottom, float inRight, float inTop) {
    auto* const theArea = new KDSMArea(UWideString("a"), static_cast<int32_t>(inLeft), static_cast<int32_t>(inBottom));
    theArea->SetRectangle(KDSMRectangle{inTop, inLeft, inRight, inBottom});
    mManager->mAreas.emplace_back(theArea);
    return static_cast<int32_t>(mManager->mAreas.size()) - 1;
  }
  KDSMEffect View(int32_t inPlayerSelector) {
    KDSMEffect theEffect(UWideString("view"), kkdsmePlayer);
    theEffect.mPlayerSubtype = 1;
    theEffect.mTargetPlayers = inPlayerSelector;
    return theEffect;
  }
  /// A flight along object inObject, inSeconds from one unit to the next.
  KDSMEffect Flight(int32_t inPlayerSelector, int32_t inObject, int32_t inSeconds) {
    KDSMEffect theEffect = View(inPlayerSelector);
    theEffect.mAIObject = theEffect.mZoneObject = inObject;
    theEffect.mChoice = theEffect.mAlternateMode = 0;  // both ends are the object's units
    theEffect.mParam1 = inSeconds;
    return theEffect;
  }
  void Run(KDSMEffect& ioEffect) { mManager->ExecuteEffect(ioEffect, 0); }
  /// Steps the camera inSeconds in tenths.
  static void Advance(float inSeconds) {
    for (float t = 0.0f; t < inSeconds - 0.05f; t += 0.1f) gCameraControl.Update(0.1f);
  }

  KDUnitClass* mCamera = nullptr;
  float mDefaultLens = 0.0f;
};

TEST_F(KDSMEffectViewTest, TheViewFliesAlongTheCameraUnitsInListOrderTakingItsTimePerLeg) {
  KDComplexUnit* const a = AddCamera(4, 4, 0.0f);
  KDComplexUnit* const b = AddCamera(14, 4, 1.0f);
  KDComplexUnit* const c = AddCamera(14, 14, 2.0f);
  const int32_t theObject = AddList({a, b, c});
  KDSMEffect theEffect = Flight(8, theObject, 2);  // player 2 is not local
  Run(theEffect);
  EXPECT_FALSE(gCameraControl.IsPathPlaying());
  theEffect = Flight(7, theObject, 2);
  Run(theEffect);
  ASSERT_TRUE(gCameraControl.IsPathPlaying());
  Advance(1.0f);  // halfway to the second unit
  const GE3DPoint theMidway = gCameraControl.GetTransformation().GetPosition();
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 14.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 4.0f);
  Advance(2.0f);  // on to the third
  EXPECT_TRUE(gCameraControl.IsPathPlaying());
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 14.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 14.0f);
  EXPECT_GT(std::fabs(gCameraControl.GetTransformation().GetPosition().y - theMidway.y), 2.0f);
  Advance(1.5f);
  EXPECT_FALSE(gCameraControl.IsPathPlaying()) << "the flight ends at the last unit";
  EXPECT_FLOAT_EQ(gCameraControl.mViewRecords[gCameraControl.mViewRecordIndex].mFieldOfView, mDefaultLens);
}

TEST_F(KDSMEffectViewTest, AFlightWithoutTimeGoesStraightToTheLastCameraUnitAndAZoomStepSetsTheView) {
  const int32_t theObject = AddList({AddCamera(4, 4, 0.0f), AddCamera(20, 9, 0.5f)});
  KDSMEffect theEffect = Flight(7, theObject, 0);
  theEffect.mParam2 = 76;  // zoom (76 - 1) x 0.02 - 1 = 0.5
  Run(theEffect);
  EXPECT_EQ(gCameraControl.mViewMode, 3);
  EXPECT_NEAR(gCameraControl.GetZoom(), 0.5f, 1e-5f);
  Advance(1.0f);
  EXPECT_FALSE(gCameraControl.IsPathPlaying());
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 20.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 9.0f);
}

// Only objects made of camera units are flown along; anything else moves
// the view to the object's first unit.
TEST_F(KDSMEffectViewTest, AnObjectWithAnotherUnitMovesToItsFirstUnitInstead) {
  KDComplexUnit* const theSoldier = Add(9, 6);
  const int32_t theObject = AddList({theSoldier, AddCamera(20, 20, 0.0f)});
  KDSMEffect theEffect = Flight(7, theObject, 0);
  Run(theEffect);
  EXPECT_FALSE(gCameraControl.IsPathPlaying());
  EXPECT_NEAR(gCameraControl.GetLookAt().x, 9.0f, 0.5f);
  EXPECT_NEAR(gCameraControl.GetLookAt().y, 6.0f, 0.5f);
}

struct KDReturnCase {
  const char* mName;
  bool mOnTheMap;     ///< the area lies on the map
  int32_t mZoomStep;  ///< 51 asks for the default view
  float mX, mY;       ///< where the view centres
  bool mDefaultView;
};

class KDSMViewReturnTest : public KDSMEffectViewTest, public ::testing::WithParamInterface<KDReturnCase> {};

TEST_P(KDSMViewReturnTest, TheViewReturnsToTheAreaWithTheDefaultViewOnlyForStep51) {
  const KDReturnCase& c = GetParam();
  const int32_t theArea = c.mOnTheMap ? AddArea(6.0f, 8.0f, 10.0f, 12.0f) : AddArea(60.0f, 60.0f, 64.0f, 64.0f);
  gCameraControl.SetFieldOfView(30.0f);
  gCameraControl.SetViewMode(3);
  for (const int32_t theSelector : {8, 7}) {  // player 2 first: not local, nothing moves
    KDSMEffect theEffect = View(theSelector);
    theEffect.mChoice = theEffect.mAlternateMode = 1;  // both ends are areas
    theEffect.mZoneArea = theEffect.mTargetArea = theArea;
    theEffect.mParam2 = c.mZoomStep;
    Run(theEffect);
    if (theSelector == 8) EXPECT_EQ(gCameraControl.mViewMode, 3);
  }
  Advance(0.5f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, c.mX);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, c.mY);
  EXPECT_EQ(gCameraControl.mViewMode != 3, c.mDefaultView);
  EXPECT_EQ(gCameraControl.mViewRecords[0].mFieldOfView == mDefaultLens, c.mDefaultView);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDSMViewReturnTest,
                         ::testing::Values(KDReturnCase{"AreaCentre", true, 51, 8.0f, 10.0f, true},
                                           KDReturnCase{"OffTheMapTheMiddle", false, 51, 16.0f, 16.0f, true},
                                           KDReturnCase{"OtherStepMovesOnly", true, 50, 8.0f, 10.0f, false}),
                         [](const ::testing::TestParamInfo<KDReturnCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

}  // namespace
