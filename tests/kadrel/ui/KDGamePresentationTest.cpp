// The local player's notices as the running game shows them: each notice
// type's minimap ping started in the world's effect manager at its tile,
// and taken away (marker and instance) when the notice stops.
#include "kadrel/ui/KDGamePresentation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/player/KDPPlayerEvent.h"
#include "tests/kadrel/graphics/KDWorldEffectsFixture.h"

namespace {

class KDGamePresentationTest : public KDWorldEffectsFixture {
 protected:
  void SetUp() override {
    KDWorldEffectsFixture::SetUp();
    mPing = Cached("ping", "Endless = 1\nMinimapMode = 2\nStartOutOfView = 1\n");
    // The effect table: the ping at the three places the pings use, an
    // unknown name everywhere else.
    FSMemoryFile theTable;
    const uint32_t theCount = 35;
    theTable.Write(theCount);
    for (uint32_t i = 0; i < theCount; ++i) {
      unsigned char theBytes[208] = {};
      const std::string theName = i == 29 || i == 32 || i == 34 ? "ping" : "nothing";
      std::memcpy(theBytes + 100, theName.data(), theName.size());
      const auto theID = static_cast<int32_t>(i);
      std::memcpy(theBytes + 204, &theID, 4);
      theTable.Write(theBytes, sizeof theBytes);
    }
    theTable.Rewind();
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

}  // namespace
