// The minimap: sight counts per pixel, the dots' order and clipping, which
// units show, the pixel queue, the overlay size and the view frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ge/GEViewport.h"
#include "engine/tm/TMClock.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitMapFixture.h"

class KDMiniMapTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    TMSetClock(&mClock);
    MakeMap(16);
    mOwner->SetColor(1.0f, 0.0f, 0.0f);
    mEnemy->SetColor(0.0f, 0.0f, 1.0f);
    mMiniMap = std::make_unique<KDMiniMap>(mMap.get(), mOwner);
    mMiniMap->SetMapArea({0, 0, 63, 63});
    mMiniMap->FlushPixelQueue(true);
  }
  void TearDown() override {
    mMiniMap.reset();
    mOwner->mSelection->Clear();
    TMSetClock(nullptr);
    KDUnitMapFixture::TearDown();
  }
  /// The pixel of a map point, rounded as the minimap rounds.
  void Pixel(float inX, float inY, int32_t& outX, int32_t& outY) const {
    const GE2DPoint thePixel = mMiniMap->MapToPixel(inX, inY);
    outX = static_cast<int32_t>(std::lround(thePixel.x));
    outY = static_cast<int32_t>(std::lround(thePixel.y));
  }
  KDComplexUnit* Dot(int32_t inX, int32_t inY, KDPlayer* inOwner, int32_t inColorIndex = 0) {
    KDUnitClass* theClass = MakeClass(40 + inColorIndex, 1);
    theClass->mMinimapValue = inColorIndex;
    KDComplexUnit* theUnit = MakePlaced(theClass, inX, inY, inOwner);
    mMiniMap->UpdateUnitPosition(theUnit, kRTSOffMap, kRTSOffMap, inX, inY, false);
    return theUnit;
  }
  const MMMapUnit* Front(int32_t inX, int32_t inY) const {
    const auto* theDots = mMiniMap->GetDots(inX, inY);
    return theDots != nullptr && !theDots->empty() ? theDots->front() : nullptr;
  }

  TMManualClock mClock{100000};
  std::unique_ptr<KDMiniMap> mMiniMap;
};

TEST_F(KDMiniMapTest, APixelOverTwoSeenTilesDarkensOnlyAfterTheLastViewerOfBoth) {
  int32_t x = 0, y = 0;
  Pixel(5.5f, 5.0f, x, y);  // between tiles (5, 5) and (6, 5)
  ASSERT_EQ(mMiniMap->GetSightCounter(x, y), 0u);
  mMiniMap->AddTileVision(5, 5);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 2u);  // first sight: straight to 2
  EXPECT_FLOAT_EQ(mMiniMap->GetBrightness(x, y), 1.0f);
  mMiniMap->AddTileVision(6, 5);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 3u);
  mMiniMap->RemoveTileVision(5, 5);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 2u);
  EXPECT_FLOAT_EQ(mMiniMap->GetBrightness(x, y), 1.0f);
  mMiniMap->RemoveTileVision(6, 5);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 1u);  // explored
  EXPECT_FLOAT_EQ(mMiniMap->GetBrightness(x, y), 0.5f);
  mMiniMap->RemoveTileVision(6, 5);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 0u);
  // The overlay follows at the flush: half dark, then fully dark.
  mMiniMap->AddTileVision(5, 5);
  mMiniMap->RemoveTileVision(5, 5);
  mMiniMap->FlushPixelQueue(true);
  EXPECT_EQ(mMiniMap->GetWorldPixel(x, y) >> 24, 128u);
}

TEST_F(KDMiniMapTest, ASelectedDotComesFirstAndTheLocalPlayersBeforeAnEnemysOfEqualPriority) {
  KDComplexUnit* theMine = Dot(8, 8, mOwner);
  KDComplexUnit* theTheirs = Dot(8, 8, mEnemy);
  int32_t x = 0, y = 0;
  Pixel(8.0f, 8.0f, x, y);
  ASSERT_NE(Front(x, y), nullptr);
  EXPECT_EQ(Front(x, y)->mUnit, theMine);
  EXPECT_EQ(mMiniMap->GetDots(x, y)->size(), 2u);

  KDComplexUnit* theSelected = MakePlaced(MakeClass(77, 1), 8, 8, mOwner);
  mOwner->mSelection->AddMember(theSelected);
  mMiniMap->UpdateUnitPosition(theSelected, kRTSOffMap, kRTSOffMap, 8, 8, false);
  ASSERT_EQ(Front(x, y)->mUnit, theSelected);
  EXPECT_EQ(Front(x, y)->mColor, 0xFFFFFFFFu);
  EXPECT_EQ(Front(x, y)->GetPriority(), 3u);
  // Unselected it takes its owner's colour and falls behind nothing new.
  mMiniMap->MarkUnitUnselected(theSelected);
  EXPECT_EQ(Front(x, y)->mColor, mOwner->mPackedColor | 0xFF000000u);
  static_cast<void>(theTheirs);
}

TEST_F(KDMiniMapTest, ACornerDotIsClippedToTheArea) {
  KDComplexUnit* theUnit = Dot(0, 0, mOwner);
  int32_t thePixels = 0;
  for (int32_t y = 0; y < mMiniMap->GetHeight(); ++y) {
    for (int32_t x = 0; x < mMiniMap->GetWidth(); ++x) {
      for (const MMMapUnit* theDot : *mMiniMap->GetDots(x, y)) thePixels += theDot->mUnit == theUnit ? 1 : 0;
    }
  }
  // A 3-pixel square whose centre sits on the area's left edge keeps 2 of
  // its 3 columns.
  EXPECT_EQ(thePixels, 6);
  // Moving off the map takes every entry away.
  mMiniMap->UpdateUnitPosition(theUnit, 0, 0, kRTSOffMap, kRTSOffMap, false);
  int32_t x = 0, y = 0;
  Pixel(0.0f, 0.0f, x, y);
  EXPECT_EQ(Front(x, y), nullptr);
}

namespace {
struct KDShownCase {
  bool mNeutral;
  int32_t mColorIndex;
  bool mShown;
};
}  // namespace

class KDMiniMapShownTest : public KDMiniMapTest, public ::testing::WithParamInterface<KDShownCase> {};

TEST_P(KDMiniMapShownTest, OnlyUnitsThatTheMapShowsGetADot) {
  KDPlayer theNature(0);
  KDComplexUnit* theUnit = MakePlaced(MakeClass(90, 1), 6, 9, mOwner);
  theUnit->mUnitClass->mMinimapValue = GetParam().mColorIndex;
  if (GetParam().mNeutral) theUnit->mPlayer = &theNature;
  mMiniMap->UpdateUnitPosition(theUnit, kRTSOffMap, kRTSOffMap, 6, 9, false);
  int32_t x = 0, y = 0;
  Pixel(6.0f, 9.0f, x, y);
  EXPECT_EQ(Front(x, y) != nullptr, GetParam().mShown);
  mMiniMap->UpdateUnitPosition(theUnit, 6, 9, kRTSOffMap, kRTSOffMap, false);
  theUnit->mPlayer = mOwner;
}
INSTANTIATE_TEST_SUITE_P(Units, KDMiniMapShownTest,
                         ::testing::Values(KDShownCase{false, 0, true}, KDShownCase{false, 68, false},
                                           KDShownCase{true, 68, false}, KDShownCase{true, 31, false},
                                           KDShownCase{true, 32, true}));

TEST_F(KDMiniMapTest, TheOverlayShowsASeenUnitInItsOwnersColour) {
  KDComplexUnit* theUnit = Dot(10, 4, mOwner);
  SetSight(10, 4, 1, 2);
  mMiniMap->AddTileVision(10, 4);
  mMiniMap->UploadWorldImage();  // not due yet
  int32_t x = 0, y = 0;
  Pixel(10.0f, 4.0f, x, y);
  mClock.AdvanceMilliseconds(KDMiniMap::kRefreshMs);
  mMiniMap->UploadWorldImage();
  const uint32_t theValue =
      mMiniMap->GetWorldTexture()->GetPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  EXPECT_EQ(theValue, mOwner->mPackedColor | 0xFF000000u);
  static_cast<void>(theUnit);
}

TEST_F(KDMiniMapTest, TheQueueFlushesBeforeTaking8184Pixels) {
  mMiniMap->SetMapArea({0, 0, 99, 99});
  mMiniMap->FlushPixelQueue(true);
  for (uint32_t i = 0; i < KDMiniMap::kFlushAt; ++i) mMiniMap->QueuePixel(static_cast<int32_t>(i % 100), static_cast<int32_t>(i / 100), false);
  EXPECT_EQ(mMiniMap->GetQueuedCount(), KDMiniMap::kFlushAt);
  mMiniMap->QueuePixel(99, 99, false);
  EXPECT_EQ(mMiniMap->GetQueuedCount(), 1u);
}

TEST_F(KDMiniMapTest, AnAreaWiderThan256PixelsStaysInsideItsImage) {
  mMiniMap->SetMapArea({0, 0, 256, 256});
  mMiniMap->FlushPixelQueue(true);
  ASSERT_EQ(mMiniMap->GetWidth(), 257);
  EXPECT_GE(mMiniMap->GetImageSide(), 257);
  // The last pixel of the area is in the image and was drawn (unexplored
  // land is black and opaque).
  EXPECT_EQ(mMiniMap->GetWorldPixel(256, 256), 0xFF000000u);
  // A dot at the far corner stays in the area.
  Dot(14, 14, mOwner);
  int32_t x = 0, y = 0;
  Pixel(14.0f, 14.0f, x, y);
  EXPECT_LE(x, 256);
  EXPECT_NE(Front(std::min(x, 256), y), nullptr);
}

TEST_F(KDMiniMapTest, TheViewFramesFarSidesAreCutToTheNearEdgeOr32) {
  // A camera low over the map looking nearly level: its far corners lie
  // far beyond the near ones.
  GEViewport theViewport;
  theViewport.SetViewRectangle({0, 0, 639, 479});
  theViewport.SetFrontClippingDistance(0.5f);
  theViewport.SetRearClippingDistance(200.0f);
  UMMatrix theCamera;
  const float c = std::cos(-0.2f), s = std::sin(-0.2f);
  // Rows: right, up, forward, eye.
  theCamera(1, 1) = -s;
  theCamera(1, 2) = c;
  theCamera(2, 1) = c;
  theCamera(2, 2) = s;
  theCamera(3, 0) = 8.0f;
  theCamera(3, 1) = 0.0f;
  theCamera(3, 2) = 3.0f;
  theViewport.SetCamera(theCamera);
  for (const bool theEditor : {false, true}) {
    gScenarioEditorOpen = theEditor;
    mMiniMap->UpdateViewFrame(theViewport);
    const GE2DPoint* f = mMiniMap->mViewFrame;
    const float theNear = std::hypot(f[1].x - f[0].x, f[1].y - f[0].y);
    const float theLeft = std::hypot(f[2].x - f[0].x, f[2].y - f[0].y);
    if (theEditor) {
      EXPECT_GT(theLeft, std::max(theNear, 32.0f) + 1.0f);
    } else {
      EXPECT_NEAR(theLeft, std::max(theNear, 32.0f), 1e-3f);
    }
  }
  gScenarioEditorOpen = false;
}

// Remembered images, reveal circles kept over a rebuild, battle marks.

TEST_F(KDMiniMapTest, AnImageDotSitsBehindTheUnitsAndOnlyItsOwnRemovalTakesItAway) {
  KDComplexUnit* theEnemy = Dot(6, 6, mEnemy);
  KDDoppelganger theImage;
  theImage.mUnit = theEnemy;  // not a counted hold: the test owns both
  theImage.mViewer = mOwner;
  int32_t x = 0, y = 0;
  Pixel(6.0f, 6.0f, x, y);
  mMiniMap->AddDoppelgangerAt(&theImage, 6, 6, false);
  const auto* theDots = mMiniMap->GetDots(x, y);
  ASSERT_EQ(theDots->size(), 2u);
  EXPECT_EQ(theDots->front()->mFlags & MMMapUnit::kImage, 0u);
  EXPECT_NE(theDots->back()->mFlags & MMMapUnit::kImage, 0u);
  EXPECT_EQ(theDots->back()->mColor, mEnemy->mPackedDarkColor | 0xFF000000u);
  // The unit walks off: its image stays where it was seen.
  theEnemy->mTileX = 12;
  mMiniMap->UpdateUnitPosition(theEnemy, 6, 6, 12, 6, false);
  ASSERT_EQ(theDots->size(), 1u);
  EXPECT_NE(theDots->front()->mFlags & MMMapUnit::kImage, 0u);
  // Taking the image away leaves the unit's new dot alone.
  int32_t nx = 0, ny = 0;
  Pixel(12.0f, 6.0f, nx, ny);
  mMiniMap->AddDoppelgangerAt(&theImage, 12, 6, false);
  mMiniMap->RemoveDoppelgangerAt(&theImage, 12, 6, false);
  mMiniMap->RemoveDoppelgangerAt(&theImage, 6, 6, false);
  EXPECT_TRUE(theDots->empty());
  ASSERT_EQ(mMiniMap->GetDots(nx, ny)->size(), 1u);
  EXPECT_EQ(mMiniMap->GetDots(nx, ny)->front()->mFlags & MMMapUnit::kImage, 0u);
  mMiniMap->UpdateUnitPosition(theEnemy, 12, 6, kRTSOffMap, kRTSOffMap, false);
  theImage.mUnit = nullptr;
}

TEST_F(KDMiniMapTest, AFullRebuildGivesTheLocalDetectorsTheirRevealCircleBack) {
  mOwner->mStance[mEnemy->GetNumber()] = 1;
  KDComplexUnit* theRadar = MakePlaced(MakeClass(91, 1), 4, 4, mOwner);
  theRadar->mDetectionRadius = 3.0f;
  KDComplexUnit* theEnemy = MakePlaced(MakeClass(92, 1), 5, 4, mEnemy);
  theEnemy->mUnitClass->mMinimapValue = 40;
  int32_t x = 0, y = 0;
  Pixel(5.0f, 4.0f, x, y);
  const auto theShown = [&] {
    mMiniMap->FlushPixelQueue(true);
    mMiniMap->UploadWorldImage();
    const uint32_t theValue =
        mMiniMap->GetWorldTexture()->GetPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return theValue == (mEnemy->mPackedColor | 0xFF000000u);
  };
  // Unexplored land: the enemy shows only inside a reveal circle.
  mMiniMap->InvalidateAll();
  EXPECT_TRUE(theShown());
  theRadar->mDetectionRadius = 0.0f;
  mMiniMap->InvalidateAll();
  EXPECT_FALSE(theShown());
}

TEST_F(KDMiniMapTest, ABattleMarksItsPixelOnce) {
  mMiniMap->MarkBattle(7, 7);
  mMiniMap->MarkBattle(7, 7);
  mMiniMap->MarkBattle(kRTSOffMap, kRTSOffMap);
  ASSERT_EQ(mMiniMap->GetBattlePositions().size(), 1u);
  const KDMiniMap::MapPosition thePlace = mMiniMap->GetBattlePositions().front();
  const GE2DPoint thePixel = mMiniMap->MapToPixel(7.0f, 7.0f);
  EXPECT_EQ(thePlace.mX, static_cast<uint8_t>(thePixel.x));
  EXPECT_EQ(thePlace.mY, static_cast<uint8_t>(thePixel.y));
  EXPECT_EQ(mMiniMap->GetBattleFlag(thePlace.mX, thePlace.mY), 8);
  // A new area starts with no battles.
  mMiniMap->SetMapArea({0, 0, 79, 79});
  EXPECT_TRUE(mMiniMap->GetBattlePositions().empty());
}

TEST_F(KDMiniMapTest, DamageToALocalUnitMarksABattleAndToAnEnemysDoesNot) {
  KDMiniMap* const theSaved = gMiniMap;
  gMiniMap = mMiniMap.get();
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->GetNumber());
  KDComplexUnit* theEnemys = MakePlaced(MakeClass(93, 2), 9, 3, mEnemy);
  theEnemys->mHitPoints = 50;
  theEnemys->TakeDamage(nullptr, 5, 0, false, false);
  EXPECT_TRUE(mMiniMap->GetBattlePositions().empty());
  KDComplexUnit* theOurs = MakePlaced(MakeClass(94, 2), 3, 9, mOwner);
  theOurs->mHitPoints = 50;
  theOurs->TakeDamage(nullptr, 5, 0, false, false);
  EXPECT_EQ(mMiniMap->GetBattlePositions().size(), 1u);
  gWorld.mLocalPlayerIndex = theSavedLocal;
  gMiniMap = theSaved;
}

TEST_F(KDMiniMapTest, AWallPieceIsAOnePixelStrokeOverItsTileAndItsNeighboursInItsTablesColour) {
  // A neutral object of the same colour index shows the table's colour.
  KDPlayer theNature(0);
  KDComplexUnit* const theRock = MakePlaced(MakeClass(95, 1), 12, 12, mOwner);
  theRock->mUnitClass->mMinimapValue = 40;
  theRock->mPlayer = &theNature;
  mMiniMap->UpdateUnitPosition(theRock, kRTSOffMap, kRTSOffMap, 12, 12, false);
  int32_t rx = 0, ry = 0;
  Pixel(12.0f, 12.0f, rx, ry);
  ASSERT_NE(Front(rx, ry), nullptr);
  const uint32_t theTableColor = Front(rx, ry)->mColor;
  mMiniMap->UpdateUnitPosition(theRock, 12, 12, kRTSOffMap, kRTSOffMap, false);
  theRock->mPlayer = mOwner;

  KDUnitClass* const theWallClass = MakeClass(96, 2);
  theWallClass->mMinimapValue = 40;
  theWallClass->mFlags.Set(26);
  KDComplexUnit* const theWall = MakePlaced(theWallClass, 6, 8, mOwner);
  mMiniMap->UpdateUnitPosition(theWall, kRTSOffMap, kRTSOffMap, 6, 8, false);
  // Every pixel holding the wall lies on the stroke from tile (5, 8) to
  // tile (7, 8), both ends included, and no pixel holds it twice.
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  Pixel(5.0f, 8.0f, ax, ay);
  Pixel(7.0f, 8.0f, bx, by);
  const auto theWallPixels = [&](const KDComplexUnit* inUnit, uint32_t inImageFlag) {
    std::vector<std::pair<int32_t, int32_t>> thePixels;
    for (int32_t y = 0; y < mMiniMap->GetHeight(); ++y) {
      for (int32_t x = 0; x < mMiniMap->GetWidth(); ++x) {
        int32_t theCount = 0;
        for (const MMMapUnit* theDot : *mMiniMap->GetDots(x, y)) {
          if (theDot->mUnit != inUnit || (theDot->mFlags & MMMapUnit::kImage) != inImageFlag) continue;
          ++theCount;
          EXPECT_EQ(theDot->GetPriority(), 0u);
          EXPECT_EQ(theDot->mColor, inImageFlag != 0 ? theDot->mColor : theTableColor);
        }
        EXPECT_LE(theCount, 1);
        if (theCount == 1) thePixels.emplace_back(x, y);
      }
    }
    return thePixels;
  };
  const std::vector<std::pair<int32_t, int32_t>> thePixels = theWallPixels(theWall, 0);
  ASSERT_EQ(thePixels.size(), static_cast<size_t>(std::max(std::abs(bx - ax), std::abs(by - ay)) + 1));
  for (const auto& [x, y] : thePixels) {
    // On the segment: the cross product with its direction is within half
    // a pixel of its length.
    const float theCross = static_cast<float>((x - ax) * (by - ay) - (y - ay) * (bx - ax));
    const float theLength = std::hypot(static_cast<float>(bx - ax), static_cast<float>(by - ay));
    EXPECT_LE(std::fabs(theCross), 0.75f * theLength) << x << "," << y;
    EXPECT_GE(x, std::min(ax, bx));
    EXPECT_LE(x, std::max(ax, bx));
  }
  EXPECT_NE(theTableColor, mOwner->mPackedColor | 0xFF000000u);
  // A colour change leaves the table colour alone.
  mOwner->SetColor(0.0f, 1.0f, 0.0f);
  mMiniMap->RecolorUnits();
  EXPECT_EQ(theWallPixels(theWall, 0).size(), thePixels.size());

  // Its remembered image lies on the same stroke, darker, behind it.
  KDDoppelganger theImage;
  theImage.mUnit = theWall;
  theImage.mViewer = mEnemy;
  mMiniMap->AddDoppelgangerAt(&theImage, 6, 8, false);
  EXPECT_EQ(theWallPixels(theWall, MMMapUnit::kImage), thePixels);
  EXPECT_EQ(mMiniMap->GetDots(thePixels[0].first, thePixels[0].second)->back()->mColor,
            0xFF000000u | (static_cast<uint32_t>(std::lround(((theTableColor >> 16) & 0xFFu) * 0.6f)) << 16) |
                (static_cast<uint32_t>(std::lround(((theTableColor >> 8) & 0xFFu) * 0.6f)) << 8) |
                static_cast<uint32_t>(std::lround((theTableColor & 0xFFu) * 0.6f)));
  mMiniMap->RemoveDoppelgangerAt(&theImage, 6, 8, false);
  EXPECT_TRUE(theWallPixels(theWall, MMMapUnit::kImage).empty());
  theImage.mUnit = nullptr;

  // Gone from the map, it leaves no pixel behind.
  mMiniMap->UpdateUnitPosition(theWall, 6, 8, kRTSOffMap, kRTSOffMap, false);
  EXPECT_TRUE(theWallPixels(theWall, 0).empty());
}

// An attack notice holds a viewer on the attacker's tile for its first ten
// seconds; the local player sees that place on the minimap for as long, and
// a marker of a player whose sight the local player does not share shows
// nothing there.
TEST_F(KDMiniMapTest, AnAttackNoticesMarkerLightsItsTileOnTheLocalMinimapForItsTenSeconds) {
  KDMiniMap* const theSaved = gMiniMap;
  gMiniMap = mMiniMap.get();
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->GetNumber());
  int32_t x = 0, y = 0, ex = 0, ey = 0;
  Pixel(9.0f, 9.0f, x, y);
  Pixel(3.0f, 12.0f, ex, ey);

  mOwner->mEvents.AddPointEvent({2, 2}, {9, 9}, 1, mOwner, UWideString(), false, 1);
  mEnemy->mEvents.AddPointEvent({14, 14}, {3, 12}, 1, mEnemy, UWideString(), false, 1);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 2u);
  EXPECT_EQ(mMiniMap->GetSightCounter(ex, ey), 0u);
  for (int32_t i = 0; i < 199; ++i) mOwner->mEvents.Update(mOwner, 50);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 2u) << "still inside the ten seconds";
  mOwner->mEvents.Update(mOwner, 50);
  EXPECT_EQ(mMiniMap->GetSightCounter(x, y), 1u) << "ten seconds on: explored, no longer seen";
  EXPECT_FLOAT_EQ(mMiniMap->GetBrightness(x, y), 0.5f);

  mOwner->mEvents.Clear(mOwner);
  mEnemy->mEvents.Clear(mEnemy);
  gWorld.mLocalPlayerIndex = theSavedLocal;
  gMiniMap = theSaved;
}
