// Goal markers of the selected units: one marker per distinct order, the
// queues that get markers, markers dropped the tick after their order goes,
// and markers carried over and reused from the back of the list.
#include <gtest/gtest.h>

#include <memory>

#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphicalGoalManager.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUGLocation.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

class KDGoalMarkerTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    gWorld.mMap = new KDMap(32, 32, 3, 0);
    gWorld.mNumberOfPlayers = 3;
    gWorld.mLocalPlayerIndex = 1;
    mOwner->mSeesAll = 1;
    KDStartWorldEffects(nullptr, gWorld.mMap, false);
    mDescriptor = new RTSUnitDescriptor();
    mMarker = new RTSEffect();
    mMarker->mEndless = 1;
    mMarker->mStartOutOfView = 1;
    mMarkers.SetDefaultMarker(mMarker);
    mSoldierClass = MakeClass(121, 5);
    mTowerClass = MakeClass(320, 2);
  }
  void TearDown() override {
    mMarkers.Clear();
    KDSetWorldFXManager(nullptr);
    gTileEffectCounts.Clear();
    // Pooled units keep their override into the next test: clear it before
    // the descriptor goes.
    for (KDComplexUnit* theUnit : mUnits) theUnit->SetDescriptorOverride(nullptr);
    // The world took the new units into its queues and list.
    gWorld.ReleaseActiveUnits();
    for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr;) {
      RTSUnit* const theNext = theUnit->mLink->mNext;
      theUnit->UnlinkFromWorldList();
      theUnit = theNext;
    }
    KDComplexUnitFixture::TearDown();
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mLocalPlayerIndex = -1;
    mMarker->Dereference();
    mDescriptor->Dereference();
  }
  KDComplexUnit* Selectable(KDUnitClass* inClass, float inX, float inY) {
    KDComplexUnit* const theUnit = MakeUnit(inClass, inX, inY);
    theUnit->SetDescriptorOverride(mDescriptor);
    return theUnit;
  }
  static void Order(KDComplexUnit& ioUnit, uint32_t inQueue, float inX, float inY) {
    ioUnit.mGoalQueues.at(inQueue).Append(
        std::make_unique<KDUGLocation>(GE3DPoint(inX, inY, 0.0f), 1, 0, 0, 0.0f, 0, 0, 0, 0, 0));
  }
  std::vector<int32_t> Shown() const {
    const auto& theSets = mMarkers.GetShownMarkers();
    const auto theFound = theSets.find(mMarker);
    return theFound != theSets.end() ? theFound->second : std::vector<int32_t>{};
  }
  static GE3DPoint PlaceOf(int32_t inNumber) {
    RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(inNumber, true);
    return thePackage != nullptr ? thePackage->GetInstance(0)->mBasePosition : GE3DPoint(-1.0f, -1.0f, -1.0f);
  }

  KDGraphicalGoalManager mMarkers;
  RTSUnitDescriptor* mDescriptor = nullptr;
  RTSEffect* mMarker = nullptr;
  KDUnitClass* mSoldierClass = nullptr;
  KDUnitClass* mTowerClass = nullptr;
};

TEST_F(KDGoalMarkerTest, TwoUnitsSentToOnePointShowOneMarker) {
  KDComplexUnit* const theFirst = Selectable(mSoldierClass, 2.0f, 2.0f);
  KDComplexUnit* const theSecond = Selectable(mSoldierClass, 3.0f, 2.0f);
  Order(*theFirst, 0, 10.0f, 10.0f);
  Order(*theSecond, 0, 10.0f, 10.0f);
  mMarkers.Update({theFirst, theSecond}, true, 25);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 1u);
}

TEST_F(KDGoalMarkerTest, QueuedMovesShowWhileShiftIsHeldAndGoTheTickAfter) {
  KDComplexUnit* const theUnit = Selectable(mSoldierClass, 2.0f, 2.0f);
  Order(*theUnit, 0, 5.0f, 5.0f);
  Order(*theUnit, 0, 8.0f, 5.0f);
  Order(*theUnit, 0, 8.0f, 9.0f);
  mMarkers.Update({theUnit}, true, 25);
  EXPECT_EQ(Shown().size(), 3u);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 3u);
  mMarkers.Update({theUnit}, false, 25);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(gFXManager->GetInstanceCount(), 0u);
}

TEST_F(KDGoalMarkerTest, ASelectedBuildingShowsItsRallyPointWithoutShift) {
  KDComplexUnit* const theTower = Selectable(mTowerClass, 6.0f, 6.0f);
  Order(*theTower, 1, 12.0f, 4.0f);
  mMarkers.Update({theTower}, false, 25);
  const std::vector<int32_t> theShown = Shown();
  ASSERT_EQ(theShown.size(), 1u);
  EXPECT_FLOAT_EQ(PlaceOf(theShown[0]).x, 12.0f);
  mMarkers.Update({}, false, 25);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 0u);
}

TEST_F(KDGoalMarkerTest, MoreGoalsThanMarkersStartNewOnesFirstAndReuseFromTheBack) {
  KDComplexUnit* const theUnit = Selectable(mSoldierClass, 2.0f, 2.0f);
  Order(*theUnit, 0, 5.0f, 5.0f);
  mMarkers.Update({theUnit}, true, 25);
  ASSERT_EQ(Shown().size(), 1u);
  const int32_t theOld = Shown()[0];
  Order(*theUnit, 0, 7.0f, 5.0f);
  Order(*theUnit, 0, 9.0f, 5.0f);
  mMarkers.Update({theUnit}, true, 25);
  const std::vector<int32_t> theShown = Shown();
  ASSERT_EQ(theShown.size(), 3u);
  EXPECT_NE(theShown[0], theOld);
  EXPECT_NE(theShown[1], theOld);
  EXPECT_EQ(theShown[2], theOld);
  EXPECT_FLOAT_EQ(PlaceOf(theOld).x, 9.0f);
  EXPECT_EQ(gFXManager->GetInstanceCount(), 3u);
}

TEST_F(KDGoalMarkerTest, MarkersAreNotSaved) {
  KDComplexUnit* const theUnit = Selectable(mSoldierClass, 2.0f, 2.0f);
  Order(*theUnit, 0, 5.0f, 5.0f);
  mMarkers.Update({theUnit}, true, 25);
  ASSERT_EQ(Shown().size(), 1u);
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(Shown()[0], true);
  ASSERT_NE(thePackage, nullptr);
  EXPECT_FALSE(thePackage->GetInstance(0)->mSaved);
}

using KDEffectOnUnitTest = KDGoalMarkerTest;

TEST_F(KDEffectOnUnitTest, ABuildingUnderConstructionShowsItsPointsAsHighAsItHasGrown) {
  mDescriptor->mGraphicEffects.push_back(new RTSUnitDescriptor::GraphicEffect());
  KDComplexUnit* const theTower = Selectable(mTowerClass, 6.0f, 6.0f);
  UMMatrix thePlacement = theTower->mModelTransformation;
  thePlacement(3, 2) = 4.0f;
  theTower->mModelTransformation = thePlacement;
  const int32_t theNumber = gFXManager->StartEffectOnUnit(mMarker, theTower, nullptr, 1.0f, 1.0f, 0, -1, -1);
  gFXManager->ProcessPendingInstances();
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  const auto* const theInstance = static_cast<const KDEffectInstance*>(thePackage->GetInstance(0));
  GE3DPoint thePoint;
  theTower->mIsComplete = 1;
  ASSERT_TRUE(theInstance->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.z, 4.0f);
  theTower->mIsComplete = 0;
  theTower->mHitPoints = theTower->GetMaxHitPoints() / 4;
  ASSERT_TRUE(theInstance->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.z, 1.0f);
  EXPECT_FLOAT_EQ(thePoint.x, 6.0f);
}

TEST_F(KDEffectOnUnitTest, AnEffectInTheTreeOfACamouflagedEnemyIsHidden) {
  mMarker->mFollowsUnitInTree = 1;
  KDComplexUnit* const theScout = MakeUnit(mSoldierClass, 9.0f, 9.0f, mEnemy);
  mEnemy->mStance[1] = 1;
  ASSERT_NE(theScout->mTile, nullptr);
  const int32_t theNumber = gFXManager->StartEffectOnUnit(mMarker, theScout, nullptr, 1.0f, 1.0f, -1, -1, -1);
  gFXManager->ProcessPendingInstances();
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  EXPECT_TRUE(thePackage->GetInstance(0)->IsVisibleToLocalPlayer());
  theScout->mIsCamouflaged = 1;
  EXPECT_FALSE(thePackage->GetInstance(0)->IsVisibleToLocalPlayer());
  mMarker->mNoTreeVisibility = 1;  // the definition opts out of the test
  EXPECT_TRUE(thePackage->GetInstance(0)->IsVisibleToLocalPlayer());
}

TEST_F(KDEffectOnUnitTest, AUnitThatLeftTheMapGivesNoAttachmentPoint) {
  KDComplexUnit* const theSoldier = Selectable(mSoldierClass, 3.0f, 3.0f);
  const int32_t theNumber = gFXManager->StartEffectOnUnit(mMarker, theSoldier, nullptr, 1.0f, 1.0f, -1, -1, -1);
  gFXManager->ProcessPendingInstances();
  RTSEffectInstancePackage* const thePackage = gFXManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  theSoldier->mTileX = kRTSOffMap;
  GE3DPoint thePoint(7.0f, 7.0f, 7.0f);
  EXPECT_FALSE(thePackage->GetInstance(0)->GetAttachmentPoint(0, thePoint));
  EXPECT_FLOAT_EQ(thePoint.x, 7.0f);
}

}  // namespace
