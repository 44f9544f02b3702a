// Walls and gates on the Units tab, through the keys and the mouse over the
// map view seen from above: wall clicks chain their lines, a right release
// ends wall placement, a gate goes only onto a wall piece that may take one
// and gate placement starts again after each gate, a double click picks a
// gate up for re-placement, and every media hold is given back.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISMouse.h"
#include "kadrel/editor/KDSEAPlaceGate.h"
#include "kadrel/editor/KDSEAPlaceWall.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDUnitCollection.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"

namespace {
constexpr int32_t kWallClass = 420, kGateClass = 421, kWallTech = 1420, kGateTech = 1421;
constexpr int32_t kWallTechKind = 6;
constexpr uint32_t kWallFlag = 26;
}  // namespace

class KDSEWallGateTest : public KDSEUnitFixture {
 protected:
  void SetUp() override {
    KDSEUnitFixture::SetUp();
    if (HasFatalFailure()) return;
    mActions[15001] = std::make_unique<KDUnitAction>(15001);
    mWall = AddClass(kWallClass, 2, "Wall", "FootprintSize = 1\n");
    mGate = AddClass(kGateClass, 25, "Gate", "FootprintSize = 1\n");
    ASSERT_NE(mWall, nullptr);
    ASSERT_NE(mGate, nullptr);
    mWall->mFlags.Set(kWallFlag);
    mGate->mFlags.Set(kWallFlag);
    mWall->mTechTreeID = kWallTech;
    mGate->mTechTreeID = kGateTech;
    for (KDPlayer* thePlayer : mPlayers) {
      AddTech(*thePlayer, kWallTech, kWallClass, kWallTechKind, {});
      AddTech(*thePlayer, kGateTech, kGateClass, 0, {kWallClass});
    }
    mSavedViewport = KDRenderObject::GetGameViewport();
    // Opening turns the game camera home: the test's view is set after it.
    OpenEditor();
    LookStraightDown(28.0f, 32.0f);
    // No unit layer draws: the picker answers the unit standing under the point.
    mSavedPicker = gUnitPicker;
    gUnitPicker = &mPicker;
    ClickTab(kSETabUnits);
    Tab()->SetCivilizationFilter(false);
    gISMouse->StartThread();
  }
  void TearDown() override {
    HoldReplacementsOfClass(kGateClass);
    mPicker.ReleasePicks();
    gUnitPicker = mSavedPicker;
    KDRenderObject::GetGameViewport() = mSavedViewport;
    KDSEUnitFixture::TearDown();
  }

  void AddTech(KDPlayer& ioPlayer, int32_t inID, int32_t inClass, int32_t inKind, std::vector<int32_t> inLocations) {
    KDTechTreeNodeData& theData = mTechData.emplace_back();
    theData.mID = inID;
    theData.mKind = inKind;
    theData.mUnitClass = inClass;
    theData.mLocations = std::move(inLocations);
    auto theNode = std::make_unique<KDTechTreeNode>();
    theNode->mData = &theData;
    theNode->mTechTree = ioPlayer.mTechTree.get();
    theNode->mIsAvailable = 1;
    ioPlayer.mTechTree->mEpochs[0].mTechnologies[inID] = std::move(theNode);
  }

  /// The class's line is chosen and Space begins its placement.
  void Choose(const KDUnitClass& inClass) {
    Tab()->ChooseUnitType(KDSEUnit::ClassifyUnitType(inClass));
    const int32_t theLine = Tab()->GetUnitList().FindClass(inClass.mClassID);
    ASSERT_GE(theLine, 0);
    Tab()->GetUnitList().SelectLine(theLine);
    PressKey(kSEKeySpace, {});
  }

  static void Push(GEInputEvent::Kind inKind, const GE2DPoint& inAt, uint32_t inButton, uint32_t inTime) {
    GEInputEvent theEvent;
    theEvent.mKind = inKind;
    theEvent.mX = static_cast<int32_t>(inAt.x);
    theEvent.mY = static_cast<int32_t>(inAt.y);
    theEvent.mButton = inButton;
    theEvent.mTime = inTime;
    GEPushInputEvent(theEvent);
  }
  GE2DPoint ScreenOf(int32_t inX, int32_t inY) {
    GE2DPoint thePoint;
    EXPECT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel(
        {static_cast<float>(inX), static_cast<float>(inY), 0.0f}, thePoint));
    return thePoint;
  }
  /// The cursor goes to the tile (the tab's update follows it).
  void MoveTo(int32_t inX, int32_t inY) {
    Push(GEInputEvent::kMouseMove, ScreenOf(inX, inY), 0, mTime += 1000);
    Settle();
  }
  /// A press and release of the button over the tile; the made units register.
  void ClickAt(int32_t inX, int32_t inY, uint32_t inButton = 0) {
    const GE2DPoint thePoint = ScreenOf(inX, inY);
    Push(GEInputEvent::kMouseMove, thePoint, 0, mTime += 1000);
    Settle();
    Push(GEInputEvent::kButtonDown, thePoint, inButton, mTime += 1000);
    Settle();
    Push(GEInputEvent::kButtonUp, thePoint, inButton, mTime += 10);
    Run();
  }
  void DoubleClickAt(int32_t inX, int32_t inY) {
    const GE2DPoint thePoint = ScreenOf(inX, inY);
    Push(GEInputEvent::kMouseMove, thePoint, 0, mTime += 1000);
    Settle();
    Push(GEInputEvent::kButtonDown, thePoint, 0, mTime += 1000);
    Push(GEInputEvent::kButtonUp, thePoint, 0, mTime += 10);
    Settle();
    Push(GEInputEvent::kButtonDown, thePoint, 0, mTime += 10);
    Settle();
    Push(GEInputEvent::kButtonUp, thePoint, 0, mTime += 10);
    Run();
  }

  /// The living units of the class on the tile.
  int32_t CountOn(int32_t inX, int32_t inY, int32_t inClassID) {
    std::vector<KDUnit*> theUnits;
    KDCollectUnitsOnTile(inX, inY, theUnits, true);
    int32_t theCount = 0;
    for (const KDUnit* theUnit : theUnits) {
      theCount += theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClassID && Alive(theUnit) ? 1 : 0;
    }
    return theCount;
  }
  size_t Living(uint32_t inOwner, int32_t inClassID) {
    size_t theCount = 0;
    for (KDUnit* theUnit : UnitsOf(inOwner, inClassID)) theCount += Alive(theUnit) ? 1 : 0;
    return theCount;
  }
  int32_t MediaCount(int32_t inClassID, uint32_t inOwner) {
    return mPlayers[inOwner]->GetClassUpgrade(inClassID)->GetMediaUseCount();
  }
  /// A straight wall of player 1 from (x0, y) to (x1, y), laid through the wall action.
  void LayWall(int32_t inX0, int32_t inX1, int32_t inY) {
    ASSERT_TRUE(Tab()->GetPlaceWallAction()->Prepare(GE2DPoint{static_cast<float>(inX0), static_cast<float>(inY)},
                                                     GE2DPoint{static_cast<float>(inX1), static_cast<float>(inY)}, 1,
                                                     kWallTech));
    Run();
  }

  KDUnitClass* mWall = nullptr;
  KDUnitClass* mGate = nullptr;
  std::deque<KDTechTreeNodeData> mTechData;
  GEViewport mSavedViewport;
  KDUnitPicker mPicker;
  KDUnitPicker* mSavedPicker = nullptr;
  uint32_t mTime = 100000;
};

TEST_F(KDSEWallGateTest, WallClicksChainTheirLinesAndARightReleaseEndsWallPlacement) {
  const int32_t theMedia = MediaCount(kWallClass, 1);
  Choose(*mWall);
  ASSERT_TRUE(Tab()->GetWallMode());
  // The first click sets one piece.
  ClickAt(30, 30);
  EXPECT_EQ(Living(1, kWallClass), 1u);
  EXPECT_EQ(CountOn(30, 30, kWallClass), 1);
  // While the cursor moves on, the ghosts run from the last point to it.
  MoveTo(34, 30);
  EXPECT_EQ(KDGetGhostCount(), 5u);
  // Each further click lays the line from the previous point.
  ClickAt(34, 30);
  EXPECT_EQ(Living(1, kWallClass), 5u);
  for (int32_t x = 30; x <= 34; ++x) EXPECT_EQ(CountOn(x, 30, kWallClass), 1) << x;
  ClickAt(34, 33);
  EXPECT_EQ(Living(1, kWallClass), 8u);
  for (int32_t y = 31; y <= 33; ++y) EXPECT_EQ(CountOn(34, y, kWallClass), 1) << y;
  EXPECT_TRUE(Tab()->GetWallMode());
  ClickAt(36, 36, 1);
  EXPECT_FALSE(Tab()->GetWallMode());
  EXPECT_FALSE(Tab()->GetPlacing());
  EXPECT_EQ(KDGetGhostCount(), 0u);
  EXPECT_EQ(Living(1, kWallClass), 8u) << "the right release lays nothing";
  EXPECT_EQ(MediaCount(kWallClass, 1), theMedia);
}

TEST_F(KDSEWallGateTest, AGateGoesOnlyOntoAGateSiteAndGatePlacementStartsAgain) {
  LayWall(20, 24, 30);
  LayWall(20, 24, 36);
  ASSERT_EQ(Living(1, kWallClass), 10u);
  const int32_t theMedia = MediaCount(kGateClass, 1);
  Choose(*mGate);
  ASSERT_TRUE(Tab()->GetGateMode());
  // Only the middle of a five-piece line is a site.
  int32_t theSegment = 0;
  EXPECT_TRUE(KDFindWallAtTile(U2DPoint{22, 30}, theSegment));
  EXPECT_EQ(theSegment, 1);
  EXPECT_FALSE(KDFindWallAtTile(U2DPoint{21, 30}, theSegment));
  // Off a site the ghosts go; a click there places nothing and ends the mode.
  MoveTo(21, 30);
  EXPECT_EQ(KDGetGhostCount(), 0u);
  ClickAt(21, 30);
  EXPECT_FALSE(Tab()->GetGateMode());
  EXPECT_EQ(Living(1, kGateClass), 0u);
  EXPECT_EQ(MediaCount(kGateClass, 1), theMedia);
  EXPECT_FALSE(KDFindWallAtTile(U2DPoint{22, 30}, theSegment)) << "the marks are cleared";
  // Over a site the three ghosts stand placeable along the wall.
  PressKey(kSEKeySpace, {});
  ASSERT_TRUE(Tab()->GetGateMode());
  MoveTo(22, 30);
  ASSERT_EQ(KDGetGhostCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(KDGetGhost(i)->mPlaceable, 1) << i;
  ClickAt(22, 30);
  EXPECT_EQ(Living(1, kGateClass), 5u);
  for (int32_t x = 20; x <= 24; ++x) {
    EXPECT_EQ(CountOn(x, 30, kGateClass), 1) << x;
    EXPECT_EQ(CountOn(x, 30, kWallClass), 0) << x;
  }
  // Gate placement started again: the other wall's site is marked.
  EXPECT_TRUE(Tab()->GetGateMode());
  EXPECT_TRUE(KDFindWallAtTile(U2DPoint{22, 36}, theSegment));
  ClickAt(22, 36);
  EXPECT_EQ(Living(1, kGateClass), 10u);
  ClickAt(40, 40, 1);
  EXPECT_FALSE(Tab()->GetGateMode());
  EXPECT_EQ(MediaCount(kGateClass, 1), theMedia);
}

TEST_F(KDSEWallGateTest, AGatePrepareWithAnUnplaceableGhostRecordsNothing) {
  LayWall(20, 24, 30);
  const int32_t theMedia = MediaCount(kGateClass, 1);
  KDCreateGateGhosts(0.0f, kGateClass, mPlayers[1]);
  KDGetGhost(1)->mPlaceable = 0;
  EXPECT_FALSE(Tab()->GetPlaceGateAction()->Prepare(U2DPoint{22, 30}, 1, kGateTech, 1));
  EXPECT_EQ(Tab()->GetPlaceGateAction()->GetRecordCount(), 0u);
  KDDeleteGhosts();
  Run();
  EXPECT_EQ(Living(1, kGateClass), 0u);
  EXPECT_EQ(MediaCount(kGateClass, 1), theMedia);
}

TEST_F(KDSEWallGateTest, ADoubleClickPicksAGateUpAndItsOwnReleaseSetsNothing) {
  LayWall(20, 24, 30);
  LayWall(20, 24, 36);
  Tab()->GetPlaceGateAction()->Prepare(U2DPoint{22, 30}, 1, kGateTech, 1);
  Run();
  ASSERT_EQ(Living(1, kGateClass), 5u);
  DoubleClickAt(22, 30);
  EXPECT_EQ(Living(1, kGateClass), 0u) << "every part of the picked gate goes";
  ASSERT_TRUE(Tab()->GetGateMode());
  EXPECT_FALSE(Tab()->GetGateWaitForRelease());
  EXPECT_EQ(Tab()->GetGatePointer().mGateTechID, kGateTech);
  EXPECT_EQ(Tab()->GetGatePointer().mWallClassID, kWallClass);
  MoveTo(22, 36);
  ClickAt(22, 36);
  EXPECT_EQ(Living(1, kGateClass), 5u);
  EXPECT_EQ(CountOn(22, 36, kGateClass), 1);
}
