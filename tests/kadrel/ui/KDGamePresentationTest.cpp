// The local player's notices as the running game shows them: each notice
// type's minimap ping started in the world's effect manager at its tile,
// and taken away (marker and instance) when the notice stops.
#include "kadrel/ui/KDGamePresentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDPPlayerEvent.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "tests/kadrel/graphics/KDWorldEffectsFixture.h"

namespace {

class KDGamePresentationTest : public KDWorldEffectsFixture {
 protected:
  void SetUp() override {
    KDWorldEffectsFixture::SetUp();
    mPing = Cached("ping", "Endless = 1\nMinimapMode = 2\nStartOutOfView = 1\nColor1 = 1 0.2 0.2 1\n");
    mAmberPing = Cached("amber_ping", "Endless = 1\nMinimapMode = 2\nStartOutOfView = 1\nColor1 = 1 0.75 0.1 1\n");
    // The effect table: the amber ping for flares and power casts (29), the
    // red one at the two other places the pings use, an unknown name
    // everywhere else.
    FSMemoryFile theTable = KDTestGfxEffectTable(
        35, [](uint32_t i) -> std::string { return i == 29 ? "amber_ping" : i == 32 || i == 34 ? "ping" : "nothing"; });
    ASSERT_EQ(KDDNewGfxEffects::LoadTable(theTable), keseOK);
    gMiniMap = new KDMiniMap(gWorld.mMap, mPlayer);
    KDInstallGamePresentation(true);
  }
  void TearDown() override {
    mPlayer->mEvents.Clear(nullptr);
    KDInstallGamePresentation(false);
    delete gMiniMap;
    gMiniMap = nullptr;
    KDDNewGfxEffects::ReleaseTable();
    KDWorldEffectsFixture::TearDown();
  }
  /// The live instances filed under an effect number.
  static uint32_t LiveInstances(int32_t inNumber) {
    Manager().ProcessPendingInstances();
    RTSEffectInstancePackage* const thePackage = Manager().FindPackage(inNumber, true);
    return thePackage != nullptr ? thePackage->GetInstanceCount() : 0;
  }

  RTSEffect* mPing = nullptr;
  RTSEffect* mAmberPing = nullptr;
};

TEST_F(KDGamePresentationTest, EachNoticeTypeWithAPingStartsItOnTheMinimapAtItsTile) {
  for (int32_t theType = -1; theType <= KDMiniMap::kPingTypes; ++theType) {
    SCOPED_TRACE(theType);
    const bool theHasPing = KDMiniMap::GetPingEntry(theType) != -1;
    const size_t theMinimapBefore = Manager().mMinimapInstances.size();
    const int32_t theNumber = gPlayerPresentation->StartPing(theType, 5, 7);
    EXPECT_EQ(theNumber != -1, theHasPing);
    if (!theHasPing) continue;
    EXPECT_EQ(LiveInstances(theNumber), 1u);
    ASSERT_EQ(Manager().mMinimapInstances.size(), theMinimapBefore + 1);
    const KDEffectInstance* const theInstance = Manager().mMinimapInstances.back();
    EXPECT_FLOAT_EQ(theInstance->mBasePosition.x, 5.5f);
    EXPECT_FLOAT_EQ(theInstance->mBasePosition.y, 7.5f);
  }
  // Types 1, 3, 4, 5, 7, 15, 16, 17 and 19 ping; each start kept a marker,
  // with or without a ping.
  EXPECT_EQ(gMiniMap->GetEventMarkers().size(), static_cast<size_t>(KDMiniMap::kPingTypes + 2));
}

TEST_F(KDGamePresentationTest, RemovingTheMarkersOfATileEndsOnlyItsPings) {
  const int32_t theFirst = gPlayerPresentation->StartPing(1, 3, 3);
  const int32_t theSecond = gPlayerPresentation->StartPing(3, 3, 3);
  const int32_t theOther = gPlayerPresentation->StartPing(1, 4, 3);
  gPlayerPresentation->StartPing(0, 3, 3);  // a marker with no ping
  ASSERT_NE(theFirst, -1);
  ASSERT_NE(theSecond, -1);
  gPlayerPresentation->StopPing(theFirst, 3, 3);
  EXPECT_EQ(LiveInstances(theFirst), 0u);
  EXPECT_EQ(LiveInstances(theSecond), 0u);
  EXPECT_EQ(LiveInstances(theOther), 1u);
  const auto theLeft = gMiniMap->GetEventMarkers();
  ASSERT_EQ(theLeft.size(), 1u);
  EXPECT_EQ(theLeft[0].mEffect, theOther);
  EXPECT_FALSE(gMiniMap->RemoveEventMarkersAt(3.0f, 3.0f));
}

TEST_F(KDGamePresentationTest, AnAttackNoticePingsUntilItsNotificationTimeRunsOut) {
  mPlayer->mEvents.AddPointEvent({6, 9}, {6, 9}, 1, mPlayer, UWideString("attacked"), false, 0);
  ASSERT_EQ(mPlayer->mEvents.GetPointEvents().size(), 1u);
  const int32_t theNumber = mPlayer->mEvents.GetPointEvents().front()->mMiniMapEffect;
  ASSERT_NE(theNumber, -1);
  EXPECT_EQ(LiveInstances(theNumber), 1u);
  mPlayer->mEvents.Update(mPlayer, 9000.0f);
  EXPECT_EQ(LiveInstances(theNumber), 1u);
  mPlayer->mEvents.Update(mPlayer, 1001.0f);
  EXPECT_EQ(LiveInstances(theNumber), 0u);
  EXPECT_TRUE(gMiniMap->GetEventMarkers().empty());
}

TEST_F(KDGamePresentationTest, AnotherPlayersNoticeStartsNoPing) {
  KDPlayer theOther(UWideString("blue"), 2);
  gWorld.mPlayers[2] = &theOther;
  theOther.mEvents.AddPointEvent({6, 9}, {6, 9}, 1, &theOther, UWideString("attacked"), false, 0);
  EXPECT_EQ(theOther.mEvents.GetPointEvents().front()->mMiniMapEffect, -1);
  EXPECT_TRUE(gMiniMap->GetEventMarkers().empty());
  theOther.mEvents.Clear(nullptr);
  gWorld.mPlayers[2] = nullptr;
}

/// The game form's minimap control over the presentation's minimap: 128
/// window pixels at (100, 100), scale 1. Pixels(...) paints what one pass
/// of the control draws, items in order as the interface draws them.
class KDGamePresentationMiniMapTest : public KDGamePresentationTest {
 protected:
  static constexpr float kLeft = 100.0f, kTop = 100.0f, kSize = 128.0f;
  void SetUp() override {
    KDGamePresentationTest::SetUp();
    UIControlRecord theRecord;
    theRecord.mType = KDUIMiniMap::kControlType;
    mControl = std::make_unique<KDUIMiniMap>(nullptr, theRecord, UIRectangle{kLeft, kTop, kSize, kSize});
    mControl->Refresh();
  }
  void TearDown() override {
    mControl.reset();
    KDGamePresentationTest::TearDown();
  }
  /// One interface pass at inNow (after the tick filed new instances).
  std::vector<UIColour> Pass(uint32_t inNow) {
    Manager().ProcessPendingInstances();
    mControl->Tick(inNow, {});
    mItems.clear();
    mControl->CopyData(mItems);
    std::vector<UIColour> thePixels(static_cast<size_t>(kSize * kSize), UIColour{0.0f, 0.0f, 0.0f, 1.0f});
    for (const UIDrawItem& theItem : mItems) {
      if (theItem.mKind != UIDrawItem::kRectangle || theItem.mColour.mAlpha < 1.0f) continue;
      const auto theX0 = static_cast<int32_t>(std::lround(theItem.mRectangle.mLeft - kLeft));
      const auto theY0 = static_cast<int32_t>(std::lround(theItem.mRectangle.mTop - kTop));
      const auto theX1 = static_cast<int32_t>(std::lround(theItem.mRectangle.mLeft + theItem.mRectangle.mWidth - kLeft));
      const auto theY1 = static_cast<int32_t>(std::lround(theItem.mRectangle.mTop + theItem.mRectangle.mHeight - kTop));
      for (int32_t y = std::max(theY0, 0); y < std::min(theY1, static_cast<int32_t>(kSize)); ++y) {
        for (int32_t x = std::max(theX0, 0); x < std::min(theX1, static_cast<int32_t>(kSize)); ++x) {
          thePixels[static_cast<size_t>(y) * static_cast<size_t>(kSize) + static_cast<size_t>(x)] = theItem.mColour;
        }
      }
    }
    return thePixels;
  }
  /// The pixel inDX, inDY from a tile's place on the minimap.
  static UIColour At(const std::vector<UIColour>& inPixels, int32_t inTileX, int32_t inTileY, int32_t inDX, int32_t inDY) {
    const GE2DPoint thePixel = gMiniMap->MapToPixel(static_cast<float>(inTileX), static_cast<float>(inTileY));
    const auto theX = static_cast<int32_t>(std::lround(thePixel.x)) + inDX, theY = static_cast<int32_t>(std::lround(thePixel.y)) + inDY;
    if (theX < 0 || theY < 0 || theX >= kSize || theY >= kSize) return {};
    return inPixels[static_cast<size_t>(theY) * static_cast<size_t>(kSize) + static_cast<size_t>(theX)];
  }
  static UIColour Colour(const RTSEffect& inDefinition) {
    return {inDefinition.mColor1.mRed, inDefinition.mColor1.mGreen, inDefinition.mColor1.mBlue, 1.0f};
  }
  static bool Same(const UIColour& inA, const UIColour& inB) {
    return std::fabs(inA.mRed - inB.mRed) < 1e-3f && std::fabs(inA.mGreen - inB.mGreen) < 1e-3f &&
           std::fabs(inA.mBlue - inB.mBlue) < 1e-3f;
  }

  std::unique_ptr<KDUIMiniMap> mControl;
  UIDrawList mItems;
};

TEST_F(KDGamePresentationMiniMapTest, AnAttackNoticeShowsAGrowingRedRingOnTheMinimapUntilItsPingEnds) {
  const UIColour theRed = Colour(*mPing);
  EXPECT_FALSE(Same(At(Pass(1000), 6, 9, 0, 0), theRed));
  mPlayer->mEvents.AddPointEvent({6, 9}, {6, 9}, 1, mPlayer, UWideString("attacked"), false, 0);
  // First shown small: its centre and its edge two pixels out are red, four
  // pixels out is not.
  std::vector<UIColour> thePixels = Pass(1000);
  ASSERT_EQ(mControl->GetPings().size(), 1u);
  EXPECT_TRUE(Same(At(thePixels, 6, 9, 0, 0), theRed));
  EXPECT_TRUE(Same(At(thePixels, 6, 9, -2, 0), theRed));
  EXPECT_FALSE(Same(At(thePixels, 6, 9, -5, 0), theRed));
  // Half a period later the ring has grown to 10 pixels: its edge is five
  // out and the space inside it is clear again.
  thePixels = Pass(1000 + KDUIMiniMap::kPingPeriodMs / 2);
  EXPECT_TRUE(Same(At(thePixels, 6, 9, -5, 0), theRed));
  EXPECT_FALSE(Same(At(thePixels, 6, 9, -3, 0), theRed));
  EXPECT_TRUE(Same(At(thePixels, 6, 9, 0, 0), theRed));
  // The notice's 10 s run out: the ping's effect ends and nothing is drawn.
  mPlayer->mEvents.Update(mPlayer, 10001.0f);
  thePixels = Pass(12000);
  EXPECT_TRUE(mControl->GetPings().empty());
  EXPECT_FALSE(Same(At(thePixels, 6, 9, 0, 0), theRed));
  EXPECT_FALSE(Same(At(thePixels, 6, 9, -5, 0), theRed));
}

TEST_F(KDGamePresentationMiniMapTest, EachRingTakesItsPingEffectsColourAndAMarkerWithoutAPingDrawsNothing) {
  struct Case {
    int32_t mType, mX, mY;
    const RTSEffect* mPing;  ///< null: no ping
  };
  const Case theCases[] = {{1, 4, 4, mPing}, {3, 8, 6, mAmberPing}, {16, 11, 9, mPing}, {0, 6, 11, nullptr}};
  for (const Case& theCase : theCases) gPlayerPresentation->StartPing(theCase.mType, theCase.mX, theCase.mY);
  const std::vector<UIColour> thePixels = Pass(500);
  EXPECT_EQ(mControl->GetPings().size(), 3u);
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mType);
    const UIColour theShown = At(thePixels, theCase.mX, theCase.mY, 0, 0);
    if (theCase.mPing != nullptr) {
      EXPECT_TRUE(Same(theShown, Colour(*theCase.mPing)));
    } else {
      EXPECT_FALSE(Same(theShown, Colour(*mPing)) || Same(theShown, Colour(*mAmberPing)));
    }
  }
}

TEST_F(KDGamePresentationMiniMapTest, ARingAtTheMapsCornerStaysInsideTheControl) {
  // Tile (0, 0) lies on the minimap's left edge; its grown ring would reach
  // past the control.
  gPlayerPresentation->StartPing(1, 0, 0);
  Pass(0);
  Pass(KDUIMiniMap::kPingPeriodMs - 1);
  ASSERT_EQ(mControl->GetPings().size(), 1u);
  const UIColour theRed = Colour(*mPing);
  size_t theRingItems = 0;
  for (const UIDrawItem& theItem : mItems) {
    if (!Same(theItem.mColour, theRed)) continue;
    ++theRingItems;
    EXPECT_GE(theItem.mRectangle.mLeft, kLeft);
    EXPECT_GE(theItem.mRectangle.mTop, kTop);
    EXPECT_LE(theItem.mRectangle.mLeft + theItem.mRectangle.mWidth, kLeft + kSize + 1e-3f);
    EXPECT_LE(theItem.mRectangle.mTop + theItem.mRectangle.mHeight, kTop + kSize + 1e-3f);
  }
  EXPECT_GE(theRingItems, 3u);
}

}  // namespace
