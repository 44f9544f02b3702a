// The minimap control on the game form: its scale, clamped orders, the
// move modes, flares and the camera following a drag.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ge/GETexture.h"
#include "engine/tm/TMTime.h"
#include "kadrel/calamities/KDCCInfiltration.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
// Fills in the ID and the type alone. The rectangle is handed to the control's constructor
// separately.
UIControlRecord MiniMapRecord() {
  UIControlRecord theRecord;
  theRecord.mID = 26;
  theRecord.mType = KDUIMiniMap::kControlType;
  return theRecord;
}
constexpr uint32_t kMiniMapLeft = 0, kMiniMapRight = 1;
}  // namespace

/// A 128-pixel minimap at (100, 100) on the 1024 x 768 game form: 100
/// minimap pixels at scale 1.28.
class KDUIMiniMapTest : public KDGameFormFixture {
 protected:
  // The order matters: the global minimap comes first, then the control on the form, and last the
  // update, without which the minimap would have no area for the tests to click in.
  void SetUp() override {
    KDGameFormFixture::SetUp();
    mSavedMiniMap = gMiniMap;
    gMiniMap = new KDMiniMap(gWorld.mMap, mOwner);
    mMiniMap = new KDUIMiniMap(mForm.get(), MiniMapRecord(), {100.0f, 100.0f, 128.0f, 128.0f});
    // The form takes over the control here. The fixture keeps a plain pointer for its calls and
    // never deletes it.
    mForm->AddControl(mMiniMap);
    // The form's pass gives the minimap its area.
    mForm->Update();
  }
  void TearDown() override {
    // The form goes first and takes the control with it, so no control is left when the minimap it
    // shows is deleted.
    mForm.reset();
    delete gMiniMap;
    gMiniMap = mSavedMiniMap;
    KDGameFormFixture::TearDown();
  }
  template <class T>
  const T* SentOnly() const {
    // Null means that nothing was sent, that more than one message was sent, or that the single
    // one has another type. A test that asserts the result is not null therefore also proves that
    // no extra order went out.
    if (mSent.size() != 1 || mSent[0]->mType != T::kID) return nullptr;
    return static_cast<const T*>(mSent[0]);
  }
  // 100 + 128 / 2 = 164 on both axes.
  UIPoint Centre() const { return {164.0f, 164.0f}; }

  KDMiniMap* mSavedMiniMap = nullptr;
  KDUIMiniMap* mMiniMap = nullptr;
};

struct KDMiniMapScaleCase {
  uint32_t mWidth, mHeight;
  float mScaleX, mScaleY;
  int32_t mAreaRight, mAreaBottom;
};

class KDUIMiniMapScale : public KDUIMiniMapTest, public ::testing::WithParamInterface<KDMiniMapScaleCase> {};

TEST_P(KDUIMiniMapScale, TheScaleAndAreaFollowTheWindow) {
  const KDMiniMapScaleCase& theCase = GetParam();
  mManager->SetWindowSize(theCase.mWidth, theCase.mHeight);
  mForm->Update();
  EXPECT_FLOAT_EQ(mMiniMap->GetScaleX(), theCase.mScaleX);
  EXPECT_FLOAT_EQ(mMiniMap->GetScaleY(), theCase.mScaleY);
  // The case holds the last pixel inside the area, so the size is one more.
  EXPECT_EQ(gMiniMap->GetWidth(), theCase.mAreaRight + 1);
  EXPECT_EQ(gMiniMap->GetHeight(), theCase.mAreaBottom + 1);
  // A window point becomes minimap pixels through the scale.
  const GE2DPoint thePoint = mMiniMap->ToMiniMap({100.0f + 64.0f, 100.0f + 32.0f}, false);
  EXPECT_FLOAT_EQ(thePoint.x, 64.0f / theCase.mScaleX);
  EXPECT_FLOAT_EQ(thePoint.y, 32.0f / theCase.mScaleY);
}

// The scale is the window divided by 800 x 600, so 1600 x 900 gives 2.0 and 1.5. The control stays
// 128 window pixels wide: 128 / 1.28 = 100 gives a last pixel of 99, and 128 / 1.5 = 85.3 is cut
// to 85 and gives 84.
INSTANTIATE_TEST_SUITE_P(Windows, KDUIMiniMapScale,
                         ::testing::Values(KDMiniMapScaleCase{1024, 768, 1.28f, 1.28f, 99, 99},
                                           KDMiniMapScaleCase{800, 600, 1.0f, 1.0f, 127, 127},
                                           KDMiniMapScaleCase{1600, 900, 2.0f, 1.5f, 63, 84}));

TEST_F(KDUIMiniMapTest, ARightClickOrdersTheSelectionThereThroughTheForm) {
  // A path order needs units to carry it out, so something must be selected before the click.
  Select({Placed(mLand, 4, 4)});
  mForm->MouseDown(Centre(), kMiniMapRight);
  mForm->MouseUp(Centre(), kMiniMapRight);
  const auto* thePath = SentOnly<KDMPathTo>();
  ASSERT_NE(thePath, nullptr);
  // The centre of the minimap is the middle of the 32-tile map.
  EXPECT_NEAR(thePath->mX, 15.0f, 1.5f);
  EXPECT_NEAR(thePath->mY, 15.0f, 1.5f);
  EXPECT_FALSE(mMiniMap->GetHasCapture());
}

TEST_F(KDUIMiniMapTest, ARightClickOutsideTheValidAreaIsClampedToItsEdge) {
  Select({Placed(mLand, 4, 4)});
  // The control's corner and a point well beyond it clamp to the same
  // minimap point and so order the same tile on the map.
  mMiniMap->MouseDown({100.0f, 100.0f}, kMiniMapRight);
  mMiniMap->MouseUp({100.0f, 100.0f}, kMiniMapRight, true);
  mMiniMap->MouseDown({20.0f, 30.0f}, kMiniMapRight);
  // Two presses and one release have been made, and two orders must be there: a right click orders
  // on the press, and its release adds nothing.
  ASSERT_EQ(mSent.size(), 2u);
  const auto& theFirst = static_cast<const KDMPathTo&>(*mSent[0]);
  const auto& theSecond = static_cast<const KDMPathTo&>(*mSent[1]);
  ASSERT_EQ(theFirst.mType, KDMPathTo::kID);
  EXPECT_FLOAT_EQ(theFirst.mX, theSecond.mX);
  EXPECT_FLOAT_EQ(theFirst.mY, theSecond.mY);
  for (const float theValue : {theFirst.mX, theFirst.mY}) {
    EXPECT_GE(theValue, 0.0f);
    EXPECT_LE(theValue, 31.0f);
  }
  const GE2DPoint theClamped = mMiniMap->ToMiniMap({20.0f, 30.0f}, true);
  // Clamping gives a point above 0 and not 0 itself, so the valid area begins a little inside the
  // control's corner. That is why the corner itself is clamped as well.
  EXPECT_GT(theClamped.x, 0.0f);
  EXPECT_GT(theClamped.y, 0.0f);
}

// mPlain tells the move mode from the attack move mode. It is also the value expected in the flags
// that differ between the two.
struct KDMiniMapMoveCase {
  int32_t mMode;
  bool mPlain;
};

class KDUIMiniMapMoveModes : public KDUIMiniMapTest, public ::testing::WithParamInterface<KDMiniMapMoveCase> {};

TEST_P(KDUIMiniMapMoveModes, APressOrAReleaseMovesThereAndEndsTheMode) {
  const KDMiniMapMoveCase& theCase = GetParam();
  // Right press: the order at once, flagged only by its last field.
  mForm->SetPointerMode(theCase.mMode);
  mMiniMap->MouseDown(Centre(), kMiniMapRight);
  const auto* thePress = SentOnly<KDMPathTo>();
  ASSERT_NE(thePress, nullptr);
  // The press leaves the forced flag off in both modes, and the release further down sets it for
  // the plain move. The two paths build their orders differently, so both are checked.
  EXPECT_FALSE(thePress->mForcedMove);
  EXPECT_EQ(thePress->mKeepMobileBuildings, theCase.mPlain);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  mMiniMap->MouseUp(Centre(), kMiniMapRight, true);

  // Left release: the plain move is also forced.
  mForm->SetPointerMode(theCase.mMode);
  mMiniMap->MouseDown(Centre(), kMiniMapLeft);
  mMiniMap->MouseUp(Centre(), kMiniMapLeft, true);
  // The left press sent nothing. The second order appeared with the release, at the same place as
  // the first.
  ASSERT_EQ(mSent.size(), 2u);
  const auto& theRelease = static_cast<const KDMPathTo&>(*mSent[1]);
  EXPECT_EQ(theRelease.mForcedMove, theCase.mPlain);
  EXPECT_EQ(theRelease.mKeepMobileBuildings, theCase.mPlain);
  EXPECT_NEAR(theRelease.mX, thePress->mX, 1e-4f);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

INSTANTIATE_TEST_SUITE_P(Modes, KDUIMiniMapMoveModes,
                         ::testing::Values(KDMiniMapMoveCase{kkdpmAttackMove, false}, KDMiniMapMoveCase{kkdpmMove, true}));

TEST_F(KDUIMiniMapTest, ALeftDragKeepsMovingTheCameraUntilReleased) {
  const UIPoint thePath[] = {{130.0f, 164.0f}, {164.0f, 140.0f}, {200.0f, 170.0f}};
  mForm->MouseDown(thePath[0], kMiniMapLeft);
  EXPECT_TRUE(mMiniMap->GetHasCapture());
  // Read after the press, and the first move goes to the very point that was pressed. The camera
  // must still change, so it is the move and not the press that takes it there.
  GE3DPoint theLast = gCameraControl.GetLookAt();
  for (const UIPoint& thePoint : thePath) {
    mMiniMap->MouseMove(thePoint, true);
    const GE3DPoint theNow = gCameraControl.GetLookAt();
    EXPECT_TRUE(theNow.x != theLast.x || theNow.y != theLast.y) << thePoint.mX << ", " << thePoint.mY;
    theLast = theNow;
  }
  mForm->MouseUp(thePath[2], kMiniMapLeft);
  EXPECT_FALSE(mMiniMap->GetHasCapture());
  theLast = gCameraControl.GetLookAt();
  // The same move as in the loop, but the capture is gone, so the camera stays where the release
  // left it.
  mMiniMap->MouseMove(thePath[0], true);
  EXPECT_EQ(gCameraControl.GetLookAt().x, theLast.x);
  EXPECT_TRUE(mSent.empty());
}

TEST_F(KDUIMiniMapTest, AReleaseInFlareModeSendsOneFlare) {
  mForm->SetPointerMode(kkdpmFlare);
  mMiniMap->MouseDown(Centre(), kMiniMapLeft);
  // Dragging in flare mode leaves the camera alone.
  const GE3DPoint theBefore = gCameraControl.GetLookAt();
  mMiniMap->MouseMove({130.0f, 130.0f}, true);
  EXPECT_EQ(gCameraControl.GetLookAt().x, theBefore.x);
  // The release is back at the centre, away from the point dragged to, so the flare's tile shows
  // that the place of the release counts.
  mMiniMap->MouseUp(Centre(), kMiniMapLeft, true);
  const auto* theFlare = SentOnly<KDMSendFlare>();
  ASSERT_NE(theFlare, nullptr);
  EXPECT_NEAR(theFlare->mX, 15, 2);
  EXPECT_NEAR(theFlare->mY, 15, 2);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

TEST_F(KDUIMiniMapTest, NineFlaresShowEightBlinkingRedAndWhite) {
  const uint32_t theNow = TMGetTime();
  // All nine share one time, so none can run out before another and the limit of eight is what
  // drops one. Their x runs from 4 to 20 in steps of 2, which keeps them on the map.
  for (int i = 0; i < 9; ++i) gMiniMap->AddFlare(static_cast<float>(4 + i * 2), 10.0f, theNow);
  // The flares are picked out of the draw list by this width, so it must match the control's own
  // sum, including the window scale of 1.28.
  const float theSide = 0.75f * 1.28f * KDUIMiniMap::kFlareSide;
  const auto theFlareColours = [&](UIDrawList& outItems) {
    outItems.clear();
    mMiniMap->CopyData(outItems);
    std::vector<UIColour> theColours;
    for (const UIDrawItem& theItem : outItems) {
      if (std::fabs(theItem.mRectangle.mWidth - theSide) < 1e-3f) theColours.push_back(theItem.mColour);
    }
    return theColours;
  };
  UIDrawList theItems;
  const std::vector<UIColour> theFirst = theFlareColours(theItems);
  EXPECT_EQ(mMiniMap->GetShownFlareCount(), 8u);
  ASSERT_EQ(theFirst.size(), 8u);
  const std::vector<UIColour> theSecond = theFlareColours(theItems);
  ASSERT_EQ(theSecond.size(), 8u);
  EXPECT_FLOAT_EQ(theFirst[0].mRed, 1.0f);
  // Nothing but a second copy lies between the two lists, so each drawing turns the blink over.
  // Red and white both have full red and differ in green, which is why green is compared.
  EXPECT_NE(theFirst[0].mGreen, theSecond[0].mGreen);
}

TEST_F(KDUIMiniMapTest, TheWayPointListShowsAYellowMarkOnADarkRimWhereEachOrderLeads) {
  const auto theMarks = [&]() {
    UIDrawList theItems;
    mMiniMap->CopyData(theItems);
    std::vector<UIDrawItem> theFound;
    for (size_t i = 0; i < theItems.size(); ++i) {
      const UIDrawItem& theItem = theItems[i];
      // A mark is known by its width in window pixels together with full red and no blue. The dark
      // rims fail the colour test and are looked at through the item that follows them.
      if (std::fabs(theItem.mRectangle.mWidth - KDUIMiniMap::kWaypointSide * 1.28f) > 1e-3f || theItem.mColour.mBlue != 0.0f ||
          theItem.mColour.mRed != 1.0f) {
        continue;
      }
      // Each mark lies on its rim, drawn just before it and a pixel wider each side.
      EXPECT_GT(i, 0u);
      if (i > 0) {
        const UIDrawItem& theRim = theItems[i - 1];
        EXPECT_FLOAT_EQ(theRim.mColour.mRed + theRim.mColour.mGreen + theRim.mColour.mBlue, 0.0f);
        // One minimap pixel is 1.28 window pixels here, so the rim starts that much further left.
        EXPECT_NEAR(theRim.mRectangle.mLeft, theItem.mRectangle.mLeft - 1.28f, 1e-3f);
      }
      theFound.push_back(theItem);
    }
    return theFound;
  };
  EXPECT_TRUE(theMarks().empty());
  gMiniMap->AddWaypoint({6.0f, 8.0f});
  gMiniMap->AddWaypoint({20.0f, 14.0f});
  const std::vector<UIDrawItem> theShown = theMarks();
  ASSERT_EQ(theShown.size(), 2u);
  const GE2DPoint thePoints[2] = {{6.0f, 8.0f}, {20.0f, 14.0f}};
  for (int i = 0; i < 2; ++i) {
    const GE2DPoint thePixel = gMiniMap->MapToPixel(thePoints[i].x, thePoints[i].y);
    const UIRectangle& theBox = theShown[static_cast<size_t>(i)].mRectangle;
    // The expected centre goes from the map to minimap pixels, then through the scale and the
    // control's offset of 100 into the window.
    EXPECT_NEAR(theBox.mLeft + theBox.mWidth * 0.5f, 100.0f + thePixel.x * 1.28f, 1e-3f) << i;
    EXPECT_NEAR(theBox.mTop + theBox.mHeight * 0.5f, 100.0f + thePixel.y * 1.28f, 1e-3f) << i;
  }
  // Two points a map apart land on different minimap pixels.
  EXPECT_NE(theShown[0].mRectangle.mLeft, theShown[1].mRectangle.mLeft);
  gMiniMap->ClearWaypoints();
  EXPECT_TRUE(theMarks().empty());
}

TEST_F(KDUIMiniMapTest, FlaresReachTheMinimapOfTheirOwnSideOnly) {
  KDMSendFlare theOwn(5, 6);
  Run(theOwn);
  KDMSendFlare theEnemys(20, 20);
  // Run as the other side's message, this flare must not show up: the list holds the single own
  // flare at (5, 6).
  Run(theEnemys, kEnemyID);
  const std::vector<KDMiniMap::MMFlare> theFlares = gMiniMap->GetFlares(TMGetTime());
  ASSERT_EQ(theFlares.size(), 1u);
  EXPECT_FLOAT_EQ(theFlares[0].mX, 5.0f);
  EXPECT_FLOAT_EQ(theFlares[0].mY, 6.0f);
  // They go out after their time.
  EXPECT_TRUE(gMiniMap->GetFlares(TMGetTime() + KDMiniMap::kFlareMs + 1).empty());
}

TEST_F(KDUIMiniMapTest, APowerAimedOverTheMinimapIsCastAtTheReleasedTile) {
  KDCCInfiltration theInfiltration;
  mForm->GetCalamityAction().Arm(&theInfiltration, 77);
  mForm->SetPointerMode(kkdpmPowerTarget);
  // Hovering gives the power its tile and a held button does not move the
  // camera meanwhile.
  mMiniMap->MouseDown(Centre(), kMiniMapLeft);
  const GE3DPoint theBefore = gCameraControl.GetLookAt();
  mMiniMap->MouseMove(Centre(), true);
  EXPECT_EQ(gCameraControl.GetLookAt().x, theBefore.x);
  // The tile is read after the move and before the release, so it is the one the hovering stored.
  // The cast is then compared with it.
  const int32_t theX = mForm->GetCalamityAction().mTileX, theY = mForm->GetCalamityAction().mTileY;
  EXPECT_NEAR(theX, 15, 2);
  EXPECT_NEAR(theY, 15, 2);
  mMiniMap->MouseUp(Centre(), kMiniMapLeft, true);
  const auto* theCast = SentOnly<KDMCastCalamity>();
  ASSERT_NE(theCast, nullptr);
  EXPECT_EQ(theCast->mCalamityID, 77u);
  EXPECT_NEAR(theCast->mPoint[0], static_cast<float>(theX), 0.5f);
  EXPECT_NEAR(theCast->mPoint[1], static_cast<float>(theY), 0.5f);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

TEST_F(KDUIMiniMapTest, APowerThatIsNoInfiltrationIsRefusedAndTheReleaseJumps) {
  // No power has been armed here, so the mode alone must not lead to a cast.
  mForm->SetPointerMode(kkdpmPowerTarget);
  EXPECT_EQ(mForm->CastAtTile(15, 15), 9);
  EXPECT_FALSE(mForm->CanCastAtTile(15, 15));
  mMiniMap->MouseDown({120.0f, 164.0f}, kMiniMapLeft);
  const GE3DPoint theBefore = gCameraControl.GetLookAt();
  // The release is at another place than the press, and it is the release that moves the camera.
  // The mode stays on, while a cast that is sent ends it.
  mMiniMap->MouseUp({130.0f, 140.0f}, kMiniMapLeft, true);
  EXPECT_TRUE(mSent.empty());
  EXPECT_NE(gCameraControl.GetLookAt().x, theBefore.x);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmPowerTarget);
}

TEST_F(KDUIMiniMapTest, TheLockedUpdateFlushesTheOverlayAndTheDrawingShowsItsDotsAndFog) {
  ASSERT_GT(gMiniMap->GetWidth(), 0);
  mOwner->SetColor(1.0f, 0.0f, 0.0f);
  KDComplexUnit* theUnit = Placed(MakeClass(95, 1), 8, 8, mOwner);
  // The off-map tile as the old position means the unit is new to the minimap, so there is no
  // earlier dot to take away.
  gMiniMap->UpdateUnitPosition(theUnit, kRTSOffMap, kRTSOffMap, 8, 8, false);
  // The control draws the minimap's two textures as bitmaps over itself;
  // the dots and the fog are the overlay texture's pixels that it shows.
  const uint32_t theOwner = mOwner->mPackedColor | 0xFF000000u;
  // The counts come back through parameters because a lambda with ASSERT must return nothing. A
  // failed ASSERT leaves the lambda and not the test, so the caller goes on with the counts
  // reached so far, which are zero at first.
  const auto theCounts = [&](size_t& outDots, size_t& outFog) {
    UIDrawList theItems;
    mMiniMap->CopyData(theItems);
    outDots = outFog = 0;
    const KDUIMiniMapDrawing* theDrawing = nullptr;
    for (const UIDrawItem& theItem : theItems) {
      if (theItem.mKind == UIDrawItem::kHook) theDrawing = dynamic_cast<const KDUIMiniMapDrawing*>(theItem.mHook.get());
    }
    ASSERT_NE(theDrawing, nullptr);
    ASSERT_EQ(theDrawing->mTerrain.GetTexture(), gMiniMap->GetTerrainTexture());
    GETexture* const theOverlay = theDrawing->mOverlay.GetTexture();
    ASSERT_EQ(theOverlay, gMiniMap->GetWorldTexture());
    // The shown part of the overlay is the area, from the texture's corner.
    const auto theWidth = static_cast<uint32_t>(std::lround(theDrawing->mOverlay.mU1 * static_cast<float>(theOverlay->GetWidth())));
    const auto theHeight = static_cast<uint32_t>(std::lround(theDrawing->mOverlay.mV1 * static_cast<float>(theOverlay->GetHeight())));
    EXPECT_EQ(theWidth, static_cast<uint32_t>(std::min(gMiniMap->GetWidth(), gMiniMap->GetImageSide())));
    EXPECT_FLOAT_EQ(theDrawing->mOverlay.mU0, 0.0f);
    for (uint32_t y = 0; y < theHeight; ++y) {
      for (uint32_t x = 0; x < theWidth; ++x) {
        const uint32_t thePixel = theOverlay->GetPixel(x, y);
        // The owner was given pure red, so a dot can never be counted as fog, which is opaque
        // black.
        if (thePixel == theOwner) ++outDots;
        if (thePixel == 0xFF000000u) ++outFog;
      }
    }
  };
  // Unexplored land is dark; the unit's dot waits for the locked update.
  mMiniMap->Tick(TMGetTime(), {0.0f, 0.0f});
  size_t theDots = 0, theFog = 0;
  theCounts(theDots, theFog);
  EXPECT_GT(theFog, 0u);
  EXPECT_EQ(theDots, 0u);
  // With the fog off (as in the editor) the map's land is clear and every
  // pixel shows its front dot; only the corners beyond the map stay dark.
  const size_t theFogBefore = theFog;
  gScenarioEditorOpen = true;
  // Changing the flag alone does not mark anything for redrawing, so the whole overlay is
  // invalidated before the next Tick.
  gMiniMap->InvalidateAll();
  mMiniMap->Tick(TMGetTime(), {0.0f, 0.0f});
  theCounts(theDots, theFog);
  // Reset before the checks. The flag is global, and left on it would turn the fog off for later
  // tests.
  gScenarioEditorOpen = false;
  EXPECT_GT(theDots, 0u);
  EXPECT_LT(theFog, theFogBefore / 2);
}
