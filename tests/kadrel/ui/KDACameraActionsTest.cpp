// The camera actions: the edge scroll's pass timing and edges, one
// application per pass, and the minimap click as camera move and as order.
#include <gtest/gtest.h>

#include <vector>

#include "engine/tm/TMClock.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"

// Runs the scroll, minimap, event jump and centring actions and reads where the global camera
// looks afterwards, or which message was sent. Scrolling works in passes: BeginPass measures the
// time since the last one, ScrollAtMouse or ScrollBy gives the input, and Perform moves the
// camera. The scroll tests install a manual clock so that this time is exact. The minimap fixture
// makes player 1 local and catches messages in mSent, since the same Perform either moves the
// camera or gives the selection an order.
class KDAScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TMSetClock(&mClock);
    mScroll.mEdgeLeft = 10.0f;
    mScroll.mEdgeRight = 1014.0f;
    mScroll.mEdgeTop = 10.0f;
    mScroll.mEdgeBottom = 758.0f;
  }
  // The installed clock is a member of this fixture, so it must be detached before the fixture is
  // destroyed.
  void TearDown() override { TMSetClock(nullptr); }
  TMManualClock mClock{1000000};
  KDAScroll mScroll;
};

TEST_F(KDAScrollTest, TheFirstPassCountsOneThenThePollCappedAtTwenty) {
  mScroll.BeginPass();
  EXPECT_TRUE(mScroll.ScrollAtMouse({0.0f, 300.0f}));
  EXPECT_EQ(mScroll.mElapsed, 1u);
  EXPECT_FLOAT_EQ(mScroll.mDeltaX, -mScroll.GetStep());
  mClock.AdvanceMilliseconds(2500);
  mScroll.BeginPass();
  EXPECT_EQ(mScroll.mElapsed, 20u);
  // This input keeps the scrolling alive. Without it the next BeginPass would end the scrolling
  // and count 0 instead of the 2 that 50 ms give.
  mScroll.ScrollAtMouse({0.0f, 300.0f});
  mClock.AdvanceMilliseconds(50);
  mScroll.BeginPass();
  EXPECT_EQ(mScroll.mElapsed, 2u);
  // A pass without input ends the scrolling.
  mScroll.BeginPass();
  EXPECT_FALSE(mScroll.IsScrolling());
  EXPECT_EQ(mScroll.mElapsed, 0u);
}

namespace {
struct KDEdgeCase {
  GE2DPoint mPoint;
  bool mScrolls;
  int mX;  ///< sign of the x delta
  int mY;
};
// The edge cases compare directions only, so they hold whatever the length of a step is.
int Sign(float inValue) { return inValue > 0.0f ? 1 : (inValue < 0.0f ? -1 : 0); }
}  // namespace

class KDScrollEdgeTest : public KDAScrollTest, public ::testing::WithParamInterface<KDEdgeCase> {};

TEST_P(KDScrollEdgeTest, TheMouseOnOrPastAnEdgeScrollsThatWay) {
  const KDEdgeCase& theCase = GetParam();
  mScroll.BeginPass();
  EXPECT_EQ(mScroll.ScrollAtMouse(theCase.mPoint), theCase.mScrolls);
  EXPECT_EQ(Sign(mScroll.mDeltaX), theCase.mX);
  EXPECT_EQ(Sign(mScroll.mDeltaY), theCase.mY);
}
// The edges themselves count: x = 10 scrolls and x = 11 does not. The y delta runs against the
// screen, positive at the top edge and negative at the bottom, and a corner scrolls both ways at
// once.
INSTANTIATE_TEST_SUITE_P(Edges, KDScrollEdgeTest,
                         ::testing::Values(KDEdgeCase{{10.0f, 300.0f}, true, -1, 0}, KDEdgeCase{{11.0f, 300.0f}, false, 0, 0},
                                           KDEdgeCase{{1014.0f, 300.0f}, true, 1, 0},
                                           KDEdgeCase{{500.0f, 758.0f}, true, 0, -1},
                                           KDEdgeCase{{500.0f, 10.0f}, true, 0, 1},
                                           KDEdgeCase{{0.0f, 0.0f}, true, -1, 1}));

TEST_F(KDAScrollTest, ThePassIsAppliedOnce) {
  // Facing +y, level: the screen's right is +x and forward is +y. The
  // update sets the game viewport's clipping distances: they are put back.
  const GEViewport theSavedViewport = KDRenderObject::GetGameViewport();
  gCameraControl.TurnTo(GETransformation(), true);
  gCameraControl.CenterOnPoint({5.0f, 5.0f, 0.0f});
  gCameraControl.FinishMove();
  gCameraControl.Update(0.0f);
  mScroll.BeginPass();
  mScroll.ScrollBy(2.0f, -1.0f);
  mScroll.Perform();
  // From (5, 5) the scroll by (2, -1) leads to (7, 4). If the second call applied the pass again,
  // the camera would end at (9, 3).
  mScroll.Perform();
  EXPECT_NEAR(gCameraControl.GetLookAt().x, 7.0f, 1e-4f);
  EXPECT_NEAR(gCameraControl.GetLookAt().y, 4.0f, 1e-4f);
  KDRenderObject::GetGameViewport() = theSavedViewport;
  // The point (0, 0) lies past two edges and would scroll otherwise, so the refusal is due to the
  // locked pointer alone.
  mScroll.mPointerLocked = true;
  EXPECT_FALSE(mScroll.ScrollAtMouse({0.0f, 0.0f}));
}

class KDAMiniMapTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = 1;
    // Each stored message brings one reference with it, which TearDown drops. The callback
    // captures this fixture and has to be unset there too.
    KDGetCommunicationsLink().mSendToAll = [this](KDMessage* inMessage) { mSent.push_back(inMessage); };
  }
  void TearDown() override {
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    KDGetCommunicationsLink().mSendToAll = nullptr;
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDOrderMessagesFixture::TearDown();
  }
  int32_t mSavedLocal = -1;
  std::vector<KDMessage*> mSent;
  KDAMiniMap mMiniMap;
};

TEST_F(KDAMiniMapTest, AClickOffTheMapMovesTheCameraToTheClosestTile) {
  // Only x is off the map: -5 is brought to 0 while 12 stays as it is. The mode is left at its
  // default, which moves the camera and sends nothing.
  mMiniMap.mPoint = {-5.0f, 12.0f};
  mMiniMap.Perform();
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 0.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 12.0f);
  EXPECT_TRUE(mSent.empty());
}

TEST_F(KDAMiniMapTest, AnOrderFacesFromTheCentreOrRalliesBuildings) {
  Select({Placed(mLand, 4, 4), Placed(mLand, 6, 4)});
  mMiniMap.mMode = 1;
  mMiniMap.mPoint = {11.0f, 4.0f};
  mMiniMap.Perform();
  ASSERT_EQ(mSent.size(), 1u);
  ASSERT_EQ(mSent[0]->mType, KDMPathTo::kID);
  const auto& thePath = static_cast<const KDMPathTo&>(*mSent[0]);
  EXPECT_TRUE(thePath.mShouldFace);
  // The units at (4, 4) and (6, 4) have their centre at (5, 4), so the way to (11, 4) runs
  // straight along +x. With yaw 0 facing +y, that is a quarter turn, -pi/2.
  EXPECT_NEAR(thePath.mYaw, -1.5707963f, 1e-3f);
  EXPECT_FLOAT_EQ(thePath.mX, 11.0f);

  // The mode and the point stay as they were; only the selection changes, and with it the kind of
  // message.
  mOwner->mSelection->Clear();
  KDUnitClass* theBarracks = MakeClass(60, 2);
  theBarracks->mAbilities.Set(5);
  Select({Placed(theBarracks, 8, 8), Placed(theBarracks, 12, 8)});
  mMiniMap.Perform();
  // Two selected buildings add just one message, which names the first member of the group.
  ASSERT_EQ(mSent.size(), 2u);
  ASSERT_EQ(mSent[1]->mType, KDMSetRallyGoal::kID);
  EXPECT_EQ(static_cast<const KDMSetRallyGoal&>(*mSent[1]).mBuildingID, mOwner->mSelection->GetMember(0)->mUnitID);
}

TEST_F(KDAMiniMapTest, ThePlayerEventJumpSkipsMarkersOfType20AndWraps) {
  const UWideString theText;
  mOwner->mEvents.AddPointEvent({5, 5}, {5, 5}, 3, mOwner, theText, true, 0);
  mOwner->mEvents.AddPointEvent({10, 10}, {10, 10}, 20, mOwner, theText, true, 0);
  mOwner->mEvents.AddPointEvent({15, 15}, {15, 15}, 4, mOwner, theText, true, 0);
  KDAPlayerEvent theJump;
  int theFirst = 0, theThird = 0;
  for (int i = 0; i < 6; ++i) {
    theJump.Perform();
    const GE3DPoint& theAt = gCameraControl.GetLookAt();
    EXPECT_NE(theAt.x, 10.0f) << "jump " << i;
    if (theAt.x == 5.0f) ++theFirst;
    if (theAt.x == 15.0f) ++theThird;
  }
  // Two markers remain for six jumps, so reaching each at least twice proves the wrap. The bound
  // does not fix which marker comes first.
  EXPECT_GE(theFirst, 2);
  EXPECT_GE(theThird, 2);
  mOwner->mEvents.Clear(nullptr);
}

TEST_F(KDAMiniMapTest, CentringOnACarriedUnitLooksAtItsOutermostCarrier) {
  KDComplexUnit* theShip = Placed(mWater, 20, 9);
  KDComplexUnit* theTruck = Placed(mLand, 3, 3);
  KDComplexUnit* theSoldier = Placed(mLand, 4, 4);
  theSoldier->mContainer = theTruck;
  theTruck->mContainer = theShip;
  KDACenterCamera theCentre;
  theCentre.CenterOnUnit(*theSoldier, false);
  // The links are cut before Perform, yet the camera still goes to the ship at (20, 9): the
  // outermost carrier is found in CenterOnUnit, not when the action is performed.
  theSoldier->mContainer = nullptr;
  theTruck->mContainer = nullptr;
  theCentre.Perform();
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 20.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 9.0f);
  // A unit of class 359 is followed by its id.
  KDComplexUnit* theFollowed = Placed(MakeClass(359, 1), 7, 11);
  theCentre.CenterOnUnit(*theFollowed, false);
  EXPECT_EQ(theCentre.mUnitID, theFollowed->mUnitID);
  theCentre.Perform();
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 7.0f);
}
