// The two map controls on a 32-tile map seen from above: facing threshold,
// box threshold and clamping, the plain click's facing from the
// selection's centre, the box cancelled by releasing modifier bit 1, the
// double click, Movie Mode and the pointer confinement; the picking
// helpers at a point above the sky.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ge/GEModel.h"
#include "kadrel/graphics/KDCameraControl.h"

#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUIB3DSceneDrawing.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "engine/ge/GETerrainMesh.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
/// The command control with the modifier word the test sets.
class KDTestCommandUnits : public KDUICCommandUnits {
 public:
  using KDUICCommandUnits::KDUICCommandUnits;
  // ReadModifiers returns whatever this word holds at the moment of the call, so a test can change
  // it in the middle of a drag without any event. The box tests set it to 2, which is bit 1 alone.
  uint32_t mModifiers = 0;

 protected:
  uint32_t ReadModifiers() const override { return mModifiers; }
};

// The selection control with the same override. No test here sets its word, so it reads 0
// throughout and the results do not depend on what the base class would return.
class KDTestSelectUnits : public KDUICSelectUnits {
 public:
  using KDUICSelectUnits::KDUICSelectUnits;
  uint32_t mModifiers = 0;

 protected:
  uint32_t ReadModifiers() const override { return mModifiers; }
};

/// A camera at inEye looking along inForward (with +z or +y as its up).
void SetCamera(const UMVector3& inEye, bool inLookDown) {
  // The rows are right, up, forward and eye position. Just the entries that differ from an
  // identity matrix are written, so the code rests on the default matrix being one. Looking down
  // needs a single change: forward becomes (0, 0, -1), while right stays +x and up stays +y.
  UMMatrix theCamera;
  if (inLookDown) {
    theCamera(2, 2) = -1.0f;
  } else {
    // Looking along the ground swaps two axes: row 1, the up direction, becomes (0, 0, 1) and row
    // 2, the forward direction, becomes (0, 1, 0). Right stays +x, so screen left and right mean
    // the same in both views.
    theCamera(1, 1) = 0.0f;
    theCamera(1, 2) = 1.0f;
    theCamera(2, 1) = 1.0f;
    theCamera(2, 2) = 0.0f;
  }
  theCamera(3, 0) = inEye.x;
  theCamera(3, 1) = inEye.y;
  theCamera(3, 2) = inEye.z;
  KDRenderObject::GetGameViewport().SetCamera(theCamera);
}
}  // namespace

// Sets up one player, one viewport, one picker and the two actions that the controls report to.
// Tests build their controls as locals on mClick and mLasso, drive them with mouse calls and then
// read the message the action holds. The globals changed here are put back in TearDown.
class KDUIMapControlsTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    mSavedViewport = KDRenderObject::GetGameViewport();
    KDRenderObject::GetGameViewport().SetViewRectangle({0, 0, 1024, 768});
    KDRenderObject::GetGameViewport().SetAspectRatio(1024.0f / 768.0f);
    // The eye stands 30 units above the middle of the map. Tests that need another view call
    // SetCamera again before they press.
    SetCamera({16.0f, 16.0f, 30.0f}, true);
    mSavedPicker = gUnitPicker;
    gUnitPicker = &mPicker;
    mClick = new KDAMouseClick();
    mLasso = new KDALasso();
    mSoldier = MakeClass(50, 5);
    mSoldier->mMovementDomain = kkdmdLand;
    mBuilding = MakeClass(51, 2);
  }
  void TearDown() override {
    // The controls are locals of the test bodies and are gone by now, so the fixture can give up
    // its references to the two actions they were built on.
    mClick->Dereference();
    mLasso->Dereference();
    // The picker is a member of this fixture, so the global must stop pointing at it before the
    // fixture is destroyed.
    gUnitPicker = mSavedPicker;
    // The whole viewport is assigned back, which undoes the rectangle, the aspect ratio and the
    // camera together, including changes a single test made on top of SetUp.
    KDRenderObject::GetGameViewport() = mSavedViewport;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    // Set to 0 rather than to a remembered value, so a Movie Mode test that stops halfway cannot
    // leave the mode on for the next one.
    gPreferences.GetData().mMovieMode = 0;
    KDOrderMessagesFixture::TearDown();
  }
  // Lets tests name map points instead of pixels: the point at height 0 is projected through the
  // current camera, so SetCamera must come first. A point that cannot be projected fails the test
  // but does not stop it.
  static GE2DPoint Pixel(float inX, float inY) {
    GE2DPoint thePixel;
    EXPECT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({inX, inY, 0.0f}, thePixel));
    return thePixel;
  }
  /// A unit inside a carrier: off the map.
  KDComplexUnit* Carried(KDUnitClass* inClass) {
    KDComplexUnit* theUnit = MakeUnit(inClass, 4.0f, 4.0f);
    // Overwriting the x tile is enough to take the unit off the map for the control, as the test
    // with carried units shows by getting no facing.
    theUnit->mTileX = kRTSOffMap;
    return theUnit;
  }
  // Gives null both when the click action holds no message and when it holds one of another type;
  // the type number is checked before the cast. The result is the action's own message and not a
  // copy, so tests assert it is not null and read it straight away.
  const KDMPathTo* HeldPath() const {
    const KDMessage* theMessage = mClick->GetMessage();
    return theMessage != nullptr && theMessage->mType == KDMPathTo::kID ? static_cast<const KDMPathTo*>(theMessage) : nullptr;
  }

  KDOnePicker mPicker;
  KDUnitPicker* mSavedPicker = nullptr;
  GEViewport mSavedViewport;
  int32_t mSavedLocal = -1;
  KDAMouseClick* mClick = nullptr;
  KDALasso* mLasso = nullptr;
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mBuilding = nullptr;
};

namespace {
struct KDFacingThresholdCase {
  int32_t mWidth;
  float mDistance;
  bool mSet;
};
}  // namespace

class KDFacingThresholdTest : public KDUIMapControlsTest, public ::testing::WithParamInterface<KDFacingThresholdCase> {};

TEST_P(KDFacingThresholdTest, TheFacingStartsOutsideTwoPercentOfTheWidth) {
  const KDFacingThresholdCase& theCase = GetParam();
  KDRenderObject::GetGameViewport().SetViewRectangle({0, 0, theCase.mWidth, 768});
  Select({Placed(mSoldier, 4, 4)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.BeginCommand({400.0f, 300.0f});
  ASSERT_TRUE(theControl.GetHasMouseCapture());
  // Whether a facing may be given is settled by the press, from the selection, before the mouse
  // has moved. Whether one is set depends on the drag that follows.
  EXPECT_TRUE(theControl.IsFacingAllowed());
  theControl.MouseMove({400.0f + theCase.mDistance, 300.0f});
  EXPECT_EQ(theControl.IsFacingSet(), theCase.mSet);
  // Checked in the cases below the threshold too: the angle must be a proper number even while no
  // facing is set.
  EXPECT_TRUE(std::isfinite(theControl.GetFacingAngle()));
}
// Two percent of 1024 is 20.48, so 20 pixels set nothing and 20.5 do. Two percent of 1000 is
// exactly 20, and a drag of just that length still sets nothing, so the distance must be greater
// than the threshold and not equal to it.
INSTANTIATE_TEST_SUITE_P(Widths, KDFacingThresholdTest,
                         ::testing::Values(KDFacingThresholdCase{1024, 20.0f, false}, KDFacingThresholdCase{1024, 20.5f, true},
                                           KDFacingThresholdCase{1000, 20.0f, false}, KDFacingThresholdCase{1000, 20.25f, true}));

TEST_F(KDUIMapControlsTest, ADraggedFacingPointsFromTheClickToTheCursor) {
  Select({Placed(mSoldier, 4, 4), Placed(mSoldier, 6, 4)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.BeginCommand(Pixel(10.0f, 10.0f));
  theControl.MouseMove(Pixel(10.0f, 20.0f));
  ASSERT_TRUE(theControl.IsFacingSet());
  // The drag runs from (10, 10) to (10, 20), straight along +y, and that direction is angle 0.
  // Together with the plain click test, where +x gives about -1.57, this fixes both the zero and
  // the sense of the angle.
  EXPECT_NEAR(theControl.GetFacingAngle(), 0.0f, 1e-3f);
  theControl.MouseRButtonUp();
  ASSERT_NE(HeldPath(), nullptr);
  EXPECT_TRUE(HeldPath()->mShouldFace);
  EXPECT_TRUE(HeldPath()->mGroupMovement);
  // The order goes to the point that was pressed. The cursor was released at (10, 20), and that
  // point decides the facing but not the target.
  EXPECT_NEAR(HeldPath()->mX, 10.0f, 0.15f);
  EXPECT_NEAR(HeldPath()->mY, 10.0f, 0.15f);
  EXPECT_FALSE(theControl.GetHasMouseCapture());
  EXPECT_EQ(theControl.GetDisplayMode(), 0u);
}

TEST_F(KDUIMapControlsTest, TheArrowLiesAtTheClickTurnedToTheDraggedFacingUntilTheRelease) {
  Select({Placed(mSoldier, 4, 4)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.BeginCommand(Pixel(10.0f, 10.0f));
  // Within the circle: no facing, no arrow.
  theControl.MouseMove(Pixel(10.2f, 10.0f));
  // CopyDrawState comes before CopyData in each of these checks: the first takes over the
  // control's present state, the second turns it into draw items. A check made without the first
  // call would not test the latest move.
  theControl.CopyDrawState();
  UIDrawList theItems;
  theControl.CopyData(theItems);
  EXPECT_TRUE(theItems.empty());
  // Dragged towards +x: the arrow's tip, half a unit from its foot at the
  // zoom's scale, points along +x from the clicked point.
  theControl.MouseMove(Pixel(20.0f, 10.0f));
  theControl.CopyDrawState();
  ASSERT_TRUE(theControl.IsArrowDrawn());
  theControl.CopyData(theItems);
  ASSERT_EQ(theItems.size(), 1u);
  ASSERT_EQ(theItems[0].mKind, UIDrawItem::kHook);
  const auto* theDrawing = dynamic_cast<const KDUIB3DSceneDrawing*>(theItems[0].mHook.get());
  ASSERT_NE(theDrawing, nullptr);
  ASSERT_EQ(theDrawing->GetModels().size(), 1u);
  const KDUIB3DSceneDrawing::Model& theArrow = theDrawing->GetModels()[0];
  EXPECT_TRUE(theArrow.mInFront);
  // The expected size grows with the camera's zoom, so it is worked out from the current zoom
  // instead of being a fixed number.
  const float theScale = gCameraControl.GetZoom() + 0.5f;
  const UMMatrix& m = theArrow.mPlacement;
  // The placement keeps its translation in the last column, unlike the camera matrix built in
  // SetCamera, which keeps it in the last row. Mixing up the two layouts would read zeros here.
  EXPECT_NEAR(m(0, 3), 10.0f, 0.15f);
  EXPECT_NEAR(m(1, 3), 10.0f, 0.15f);
  // Column 1 is where the model's +y axis goes, and the tip lies at y = 0.5 on that axis. For a
  // drag along +x the tip must move by 0.5 times the scale in x and by nothing in y.
  EXPECT_NEAR(m(0, 1) * 0.5f, 0.5f * theScale, 1e-3f);
  EXPECT_NEAR(m(1, 1) * 0.5f, 0.0f, 1e-3f);
  // Released: the control hides and the arrow goes with it.
  theControl.MouseRButtonUp();
  theControl.CopyDrawState();
  // The list still holds the arrow from the earlier copy, so it is emptied first; otherwise the
  // old item could be taken for a new one.
  theItems.clear();
  theControl.CopyData(theItems);
  EXPECT_TRUE(theItems.empty());
}

TEST(KDUICCommandUnitsArrow, TheArrowModelIsAQuadFromTheOriginAlongPlusY) {
  GEModel* const theModel = KDUICCommandUnits::CreateArrowModel();
  ASSERT_NE(theModel, nullptr);
  ASSERT_EQ(theModel->GetNodeCount(), 1u);
  const std::vector<GEModelVertex>& theVertices = theModel->GetNode(0)->GetVertices();
  ASSERT_EQ(theVertices.size(), 4u);
  ASSERT_EQ(theModel->GetNode(0)->GetTriangles().size(), 2u);
  // Vertices 0 and 2 are opposite corners, so these two checks fix the whole quad: half a unit
  // wide and centred on x = 0, with its foot at y = 0 and its tip at y = 0.5. The placement test
  // relies on that tip.
  EXPECT_EQ(theVertices[0].mPosition, (UMVector3{-0.25f, 0.5f, 0.0f}));
  EXPECT_EQ(theVertices[2].mPosition, (UMVector3{0.25f, 0.0f, 0.0f}));
  // The picture's top row lies at the tip.
  EXPECT_EQ(theVertices[1].mTexture.y, 0.0f);
  EXPECT_EQ(theVertices[3].mTexture.y, 1.0f);
  theModel->Dereference();
}

TEST_F(KDUIMapControlsTest, APlainClickFacesFromTheSelectionsCentre) {
  Select({Placed(mSoldier, 4, 4), Placed(mSoldier, 6, 4)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.BeginCommand(Pixel(11.0f, 4.0f));
  theControl.MouseRButtonUp();
  ASSERT_NE(HeldPath(), nullptr);
  EXPECT_TRUE(HeldPath()->mShouldFace);
  // The units stand at (4, 4) and (6, 4), so their centre is (5, 4). From there the click at (11,
  // 4) lies straight along +x, which is a quarter turn, -1.5707963. No move was sent, so the drag
  // threshold plays no part.
  EXPECT_NEAR(HeldPath()->mYaw, -1.5707963f, 0.05f);
}

TEST_F(KDUIMapControlsTest, BuildingsOnlyTakeNoFacing) {
  Select({Placed(mBuilding, 4, 4)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.BeginCommand(Pixel(10.0f, 10.0f));
  EXPECT_FALSE(theControl.IsFacingAllowed());
  // This drag is 15 tiles long, far beyond the threshold, so the missing facing comes from the
  // selection and not from the distance.
  theControl.MouseMove(Pixel(10.0f, 25.0f));
  EXPECT_FALSE(theControl.IsFacingSet());
}

TEST_F(KDUIMapControlsTest, EveryMemberCarriedTakesNoFacing) {
  // Carried units are off the map: there is no centre.
  Select({Carried(mSoldier), Carried(mSoldier)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.BeginCommand(Pixel(11.0f, 4.0f));
  theControl.MouseRButtonUp();
  ASSERT_NE(HeldPath(), nullptr);
  EXPECT_FALSE(HeldPath()->mShouldFace);
  // The yaw is part of the order even when it is not to be used, so it must stay a proper number
  // although there was no centre to measure from.
  EXPECT_TRUE(std::isfinite(HeldPath()->mYaw));
}

TEST_F(KDUIMapControlsTest, NoTileUnderThePressCapturesNothing) {
  // The camera looks straight down at (200, 200), far outside the 32-tile map, so the middle of
  // the screen has no tile beneath it.
  SetCamera({200.0f, 200.0f, 30.0f}, true);
  Select({Placed(mSoldier, 4, 4)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.BeginCommand({512.0f, 384.0f});
  EXPECT_FALSE(theControl.GetHasMouseCapture());
  EXPECT_EQ(theControl.GetDisplayMode(), 0u);
  EXPECT_EQ(mClick->GetMessage(), nullptr);
}

TEST_F(KDUIMapControlsTest, ACursorAboveTheHorizonKeepsTheFacing) {
  // A camera 5 units up looking along +y: the top of the view is sky.
  SetCamera({16.0f, 2.0f, 5.0f}, false);
  Select({Placed(mSoldier, 4, 4)});
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  // Pixel rows grow downwards, and 700 is well below the middle row 384, so this press hits the
  // ground ahead of the camera. The next move stays on the ground as well and gives the facing
  // that must survive.
  theControl.BeginCommand({512.0f, 700.0f});
  ASSERT_TRUE(theControl.GetHasMouseCapture());
  theControl.MouseMove({300.0f, 650.0f});
  ASSERT_TRUE(theControl.IsFacingSet());
  const float theFacing = theControl.GetFacingAngle();
  // The first point is clearly sky. The second is the exact centre of the 1024 by 768 view, where
  // a level camera's line runs parallel to the ground and never meets it.
  for (const GE2DPoint& theSky : {GE2DPoint{300.0f, 10.0f}, GE2DPoint{512.0f, 384.0f}}) {
    theControl.MouseMove(theSky);
    EXPECT_FLOAT_EQ(theControl.GetFacingAngle(), theFacing);
  }
  theControl.MouseRButtonUp();
  ASSERT_NE(HeldPath(), nullptr);
  EXPECT_TRUE(std::isfinite(HeldPath()->mYaw));
  EXPECT_FLOAT_EQ(HeldPath()->mYaw, theFacing);
}

TEST_F(KDUIMapControlsTest, APointAboveTheSkyPicksNothingButGivesTheNearestTileAndItsGround) {
  // A camera 5 units up looking along +y: the top of the view is sky, and
  // the pick line there never comes down to height 0.
  SetCamera({16.0f, 2.0f, 5.0f}, false);
  const GE2DPoint theSky{512.0f, 10.0f};
  KDTile* theTile = nullptr;
  // These start at -1 so that the checks below prove the picker filled them in, although it
  // returned false. A caller must go by the result and not by a filled tile to know whether
  // something was hit.
  int32_t theColumn = -1, theRow = -1;
  EXPECT_FALSE(KDPickUnitOrTileAtScreenPoint(theSky, theTile, theColumn, theRow, false));
  ASSERT_NE(theTile, nullptr);
  EXPECT_EQ(theTile, mMap->GetKDTile(theColumn, theRow));
  // The tile nearest the line's start, which stands by the camera.
  EXPECT_EQ(theColumn, 16);
  // The camera stands at y = 2, and the line starts at or slightly ahead of it, so either of two
  // rows is accepted.
  EXPECT_GE(theRow, 2);
  EXPECT_LE(theRow, 3);

  KDTile* theGroundTile = nullptr;
  GE3DPoint theGround{-1.0f, -1.0f, -1.0f};
  EXPECT_FALSE(KDPickUnitOrGroundAtScreenPoint(theSky, theGroundTile, theGround, false));
  EXPECT_EQ(theGroundTile, theTile);
  EXPECT_EQ(theGround.x, static_cast<float>(theColumn));
  EXPECT_EQ(theGround.y, static_cast<float>(theRow));
  // The fallback ground point is the tile's own whole coordinates with the terrain's height there,
  // so an exact comparison is right.
  EXPECT_EQ(theGround.z, mMap->GetTerrainMesh().GetMeshZ(theGround.x, theGround.y));

  // Below the horizon the ground ahead is hit, with or without the plane.
  for (const bool thePlane : {false, true}) {
    EXPECT_TRUE(KDPickUnitOrGroundAtScreenPoint({512.0f, 700.0f}, theGroundTile, theGround, thePlane));
    ASSERT_NE(theGroundTile, nullptr);
    EXPECT_GT(theGround.y, 2.0f) << "ahead of the camera";
  }
}

TEST_F(KDUIMapControlsTest, TheAttackBoxAttacksAndReleasingBitOneGivesAPlainClick) {
  KDComplexUnit* theEnemy = Placed(mSoldier, 12, 12, mEnemy);
  mOwner->mStance[2] = 1;
  Select({Placed(mSoldier, 4, 4)});
  {
    KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
    theControl.mModifiers = 2;
    // The enemy at (12, 12) lies inside the box from (10, 10) to (14, 14) and the own unit at (4,
    // 4) lies outside it.
    theControl.BeginCommand(Pixel(10.0f, 10.0f));
    theControl.MouseMove(Pixel(14.0f, 14.0f));
    EXPECT_TRUE(theControl.IsBoxActive());
    theControl.CopyDrawState();
    EXPECT_TRUE(theControl.IsBoxDrawn());
    UIDrawList theItems;
    theControl.CopyData(theItems);
    EXPECT_EQ(theItems.size(), 8u);
    theControl.MouseRButtonUp();
    ASSERT_NE(mLasso->GetMessage(), nullptr);
    ASSERT_EQ(mLasso->GetMessage()->mType, KDMAttackUnits::kID);
    EXPECT_EQ(static_cast<const KDMAttackUnits*>(mLasso->GetMessage())->mTargetIDs[0], theEnemy->mUnitID);
    // A box attack is reported through the lasso action alone. The empty click action also matters
    // to the second half of the test, where a path found in it must come from the new control.
    EXPECT_EQ(mClick->GetMessage(), nullptr);
  }
  KDTestCommandUnits theControl(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
  theControl.mModifiers = 2;
  theControl.BeginCommand(Pixel(10.0f, 10.0f));
  theControl.MouseMove(Pixel(14.0f, 14.0f));
  // The word changes without an event of its own. The control meets the new value in the move and
  // copy that follow, and by then the box must be gone, so the release is handled as a click.
  theControl.mModifiers = 0;
  theControl.MouseMove(Pixel(14.5f, 14.0f));
  theControl.CopyDrawState();
  EXPECT_FALSE(theControl.IsBoxActive());
  theControl.MouseRButtonUp();
  EXPECT_NE(HeldPath(), nullptr);
}

namespace {
struct KDBoxDragCase {
  float mDistance;
  uint8_t mType;
};
}  // namespace

class KDBoxDragTest : public KDUIMapControlsTest, public ::testing::WithParamInterface<KDBoxDragCase> {};

TEST_P(KDBoxDragTest, TenPixelsMakeABox) {
  KDTestSelectUnits theControl(nullptr, kkduiSelectUnitsControlID, mClick, mLasso);
  KDBeginUnitDragAtPoint(theControl, {500.0f, 400.0f});
  theControl.MouseMove({500.0f + GetParam().mDistance, 400.0f});
  theControl.MouseLButtonUp();
  // The expected type also decides which action to look in: a box reports through the lasso, a
  // click through the click action. If the control chose the other way, the pointer is null and
  // the test stops at the next line.
  const KDMessage* theMessage = GetParam().mType == KDMSelectUnits::kID ? mLasso->GetMessage() : mClick->GetMessage();
  ASSERT_NE(theMessage, nullptr);
  EXPECT_EQ(theMessage->mType, GetParam().mType);
}
// Nine pixels are still a click on empty ground, which unselects, and exactly ten are a box. This
// limit is a fixed distance that includes its own value, unlike the facing threshold, which
// follows the view's width.
INSTANTIATE_TEST_SUITE_P(Distances, KDBoxDragTest,
                         ::testing::Values(KDBoxDragCase{9.0f, KDMUnselectAllUnits::kID},
                                           KDBoxDragCase{10.0f, KDMSelectUnits::kID}));

TEST_F(KDUIMapControlsTest, TheBoxStaysOnePixelInsideTheBottom) {
  KDTestSelectUnits theControl(nullptr, kkduiSelectUnitsControlID, mClick, mLasso);
  KDBeginUnitDragAtPoint(theControl, {500.0f, 400.0f});
  EXPECT_TRUE(theControl.IsPointerConfined());
  theControl.MouseMove({2000.0f, 2000.0f});
  theControl.CopyDrawState();
  // The cursor at (2000, 2000) is cut back to the 1024 by 768 view. The right edge may reach 1024,
  // but the bottom stops at 767, one less than the height.
  EXPECT_EQ(theControl.GetBoxRectangle(), (GERectangle{500, 400, 1024, 767}));
  theControl.MouseLButtonUp();
  EXPECT_FALSE(theControl.IsPointerConfined());
  EXPECT_FALSE(theControl.GetHasMouseCapture());
}

// The frame marks the units a dragged box takes in: each pass's copy tells
// it the box, the selection box before the attack box, and the copy after
// the release, or the control going away mid-drag, takes the box back.
TEST_F(KDUIMapControlsTest, TheDraggedBoxIsToldToTheFrameUntilItEnds) {
  GERectangle theBox{};
  GE2DPoint theStart{};
  {
    KDTestCommandUnits theCommand(nullptr, kkduiCommandUnitsControlID, mClick, mLasso);
    theCommand.mModifiers = 2;
    theCommand.BeginCommand(Pixel(10.0f, 10.0f));
    theCommand.MouseMove(Pixel(14.0f, 14.0f));
    EXPECT_FALSE(KDRenderObject::GetDragBox(theBox, theStart)) << "not before the pass's copy";
    theCommand.CopyDrawState();
    ASSERT_TRUE(KDRenderObject::GetDragBox(theBox, theStart));
    EXPECT_EQ(theBox, theCommand.GetBoxRectangle());

    KDTestSelectUnits theSelect(nullptr, kkduiSelectUnitsControlID, mClick, mLasso);
    KDBeginUnitDragAtPoint(theSelect, {500.0f, 400.0f});
    theSelect.MouseMove({600.0f, 450.0f});
    theSelect.CopyDrawState();
    // Both drags are running now, and the frame gives the selection box although the attack box
    // was told to it first.
    ASSERT_TRUE(KDRenderObject::GetDragBox(theBox, theStart));
    EXPECT_EQ(theBox, (GERectangle{500, 400, 600, 450}));
    EXPECT_FLOAT_EQ(theStart.x, 500.0f);
    EXPECT_FLOAT_EQ(theStart.y, 400.0f);
    theSelect.MouseLButtonUp();
    theSelect.CopyDrawState();
    // The command control has made no new copy since its first, so its box was kept while the
    // selection box stood in front of it.
    ASSERT_TRUE(KDRenderObject::GetDragBox(theBox, theStart)) << "the attack box is still dragged";
    EXPECT_EQ(theBox, theCommand.GetBoxRectangle());
  }
  // The command control was destroyed with its button still down. Its box must go with it, or the
  // frame would keep marking units for a drag that nobody can end.
  EXPECT_FALSE(KDRenderObject::GetDragBox(theBox, theStart)) << "the control went away mid-drag";
  // An idle control's copy leaves another control's box alone.
  KDTestSelectUnits theDragging(nullptr, kkduiSelectUnitsControlID, mClick, mLasso);
  KDTestSelectUnits theIdle(nullptr, kkduiSelectUnitsControlID, mClick, mLasso);
  KDBeginUnitDragAtPoint(theDragging, {500.0f, 400.0f});
  theDragging.MouseMove({520.0f, 420.0f});
  theDragging.CopyDrawState();
  theIdle.CopyDrawState();
  EXPECT_TRUE(KDRenderObject::GetDragBox(theBox, theStart));
  theDragging.MouseLButtonUp();
  theDragging.CopyDrawState();
  EXPECT_FALSE(KDRenderObject::GetDragBox(theBox, theStart));
}

TEST_F(KDUIMapControlsTest, MovieModeHidesTheBoxYetSelects) {
  gPreferences.GetData().mMovieMode = 1;
  KDComplexUnit* theOwn = Placed(mSoldier, 16, 16);
  KDTestSelectUnits theControl(nullptr, kkduiSelectUnitsControlID, mClick, mLasso);
  KDBeginUnitDragAtPoint(theControl, Pixel(14.0f, 14.0f));
  theControl.MouseMove(Pixel(18.0f, 18.0f));
  theControl.CopyDrawState();
  EXPECT_TRUE(theControl.IsBoxActive());
  EXPECT_FALSE(theControl.IsBoxDrawn());
  theControl.MouseLButtonUp();
  ASSERT_NE(mLasso->GetMessage(), nullptr);
  // The own unit at (16, 16) lies inside the box from (14, 14) to (18, 18). The hidden box is
  // still used in full for the selection.
  EXPECT_EQ(static_cast<const KDMLassoMessage*>(mLasso->GetMessage())->mIDs.mUnitIDs,
            std::vector<uint32_t>{theOwn->mUnitID});
  // The next copy finds the mouse released and removes the box.
  theControl.CopyDrawState();
  EXPECT_FALSE(theControl.IsBoxActive());
}

TEST_F(KDUIMapControlsTest, ADoubleClickOnAnEnemyIsAPress) {
  KDComplexUnit* theEnemy = Placed(mSoldier, 16, 16, mEnemy);
  mPicker.mUnit = theEnemy;
  KDTestSelectUnits theControl(nullptr, kkduiSelectUnitsControlID, mClick, mLasso);
  KDBeginUnitDragAtPoint(theControl, Pixel(16.0f, 16.0f));
  theControl.MouseLButtonDoublePressed();
  // The lasso stays empty because an enemy's class is not selected as a group. The pointer is
  // still confined, so the drag goes on as after a single press.
  EXPECT_EQ(mLasso->GetMessage(), nullptr);
  EXPECT_TRUE(theControl.IsPointerConfined());
  // On an own selected unit it selects every unit of its class in view.
  KDComplexUnit* theOwn = Placed(mSoldier, 15, 15);
  KDComplexUnit* theOther = Placed(mSoldier, 17, 15);
  Placed(mBuilding, 17, 17);
  Select({theOwn});
  mPicker.mUnit = theOwn;
  theControl.MouseLButtonDoublePressed();
  ASSERT_NE(mLasso->GetMessage(), nullptr);
  // The result leaves out the building, which has another class, and the soldier at (16, 16),
  // which has the right class but belongs to the enemy. The second own soldier was not selected
  // beforehand and is taken in by its class.
  EXPECT_EQ(static_cast<const KDMLassoMessage*>(mLasso->GetMessage())->mIDs.mUnitIDs,
            (std::vector<uint32_t>{theOwn->mUnitID, theOther->mUnitID}));
  EXPECT_FALSE(theControl.IsPointerConfined());
}
