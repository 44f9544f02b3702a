// The game form's pointer modes on a 32-tile map seen from above: the wall
// chain, the gate click, the patrol's waypoints and return, and the form's
// routing of presses in the normal mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDDebugUnitList.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/communications/KDOrderMessagesFixture.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {

// Stands in for the wall mode's last step: Commit notes the segment instead of running the base's
// own Commit, so a test can read which segments the clicks made.
class KDRecordingWall : public KDUIBuildWall {
 public:
  using KDUIBuildWall::KDUIBuildWall;
  // The ends are copied at the moment of the commit, because the chain moves them on for the next
  // segment.
  void Commit() override { mCommits.emplace_back(mFirst, mSecond); }
  std::vector<std::pair<GE2DPoint, GE2DPoint>> mCommits;
};

// The same for the gate: it keeps the tile and ignores the second argument.
class KDRecordingGate : public KDUIBuildGate {
 public:
  using KDUIBuildGate::KDUIBuildGate;
  void Commit(const U2DPoint& inTile, int32_t) override { mCommits.push_back(inTile); }
  std::vector<U2DPoint> mCommits;
};

}  // namespace

// The tests call a mode's Update directly with made-up pointer input, then read the form's mode
// number and the messages gathered in mSent.
class KDUIPointerModeTest : public KDGameFormFixture {
 protected:
  // Makes the input for a pointer over a ground point given in world units. The mode reads a
  // pixel, so the point is projected at height 0 through the game viewport, which must be set up
  // by then; a point that can't be projected fails the test.
  static KDPointerInput At(float inX, float inY, bool inLeftClick = false, bool inRightClick = false, uint32_t inModifiers = 0) {
    KDPointerInput theInput;
    EXPECT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({inX, inY, 0.0f}, theInput.mPoint));
    theInput.mLeftClicked = inLeftClick;
    theInput.mRightClicked = inRightClick;
    theInput.mModifiers = inModifiers;
    return theInput;
  }
  // The cast is unchecked, so use it only where the message is known to be a path order. An index
  // past the end throws from at() instead of reading outside mSent.
  const KDMPathTo& Path(size_t inIndex) const { return static_cast<const KDMPathTo&>(*mSent.at(inIndex)); }
};

TEST_F(KDUIPointerModeTest, WallClicksChainTheirSegments) {
  // The wall mode needs a selected unit: with none, the first Update would drop the form back to
  // normal mode.
  Select({Placed(mLand, 4, 4)});
  KDRecordingWall theWall(*mForm);
  // theWall is a separate object from the form's own modes, so the form's mode number is set by
  // hand before Begin and the updates go straight to theWall.
  mForm->SetPointerMode(kkdpmWall);
  theWall.Begin(1);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmWall);
  theWall.Update(At(10.0f, 10.0f, true));
  theWall.Update(At(14.0f, 10.0f, true));
  // Moving the pointer without a click commits nothing: this update and the click after it add one
  // segment between them.
  theWall.Update(At(14.0f, 16.0f));
  theWall.Update(At(14.0f, 16.0f, true));
  ASSERT_EQ(theWall.mCommits.size(), 3u);
  // The first click commits a segment of no length at (10, 10). Each later click starts where the
  // one before ended: (10, 10) to (14, 10), then (14, 10) to (14, 16).
  const std::pair<float, float> theExpected[3][2] = {{{10, 10}, {10, 10}}, {{10, 10}, {14, 10}}, {{14, 10}, {14, 16}}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(theWall.mCommits[i].first.x, theExpected[i][0].first) << i;
    EXPECT_FLOAT_EQ(theWall.mCommits[i].first.y, theExpected[i][0].second) << i;
    EXPECT_FLOAT_EQ(theWall.mCommits[i].second.x, theExpected[i][1].first) << i;
    EXPECT_FLOAT_EQ(theWall.mCommits[i].second.y, theExpected[i][1].second) << i;
  }
  // Commits leave the mode running so the chain can go on; the right click is what ends it.
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmWall);
  theWall.Update(At(20.0f, 20.0f, false, true));
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

TEST_F(KDUIPointerModeTest, DeselectingEveryUnitLeavesTheWallMode) {
  KDRecordingWall theWall(*mForm);
  mForm->SetPointerMode(kkdpmWall);
  theWall.Begin(1);
  // Nothing is selected here, so a plain move with no click is enough to end the mode.
  theWall.Update(At(10.0f, 10.0f));
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_FALSE(mForm->mPlacing);
  EXPECT_TRUE(theWall.mCommits.empty());
}

TEST_F(KDUIPointerModeTest, AGateClickOnOpenGroundEndsWithoutAnOrder) {
  KDRecordingGate theGate(*mForm);
  mForm->SetPointerMode(kkdpmGate);
  theGate.Begin(1);
  theGate.Update(At(10.0f, 10.0f));
  // With no wall under the pointer there is no place for a gate, so hovering does not set
  // mPlacing.
  EXPECT_FALSE(mForm->mPlacing);
  // The click still ends the mode, though it reaches no Commit.
  theGate.Update(At(10.0f, 10.0f, true));
  EXPECT_TRUE(theGate.mCommits.empty());
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}

TEST_F(KDUIPointerModeTest, OneClickPatrolsThereAndBack) {
  Select({Placed(mLand, 4, 4), Placed(mLand, 6, 8)});
  mForm->EnterPatrolMode();
  mForm->GetPatrolMode().Update(At(20.0f, 20.0f, true));
  // A click without the queue modifier finishes the patrol, so the form is back in normal mode at
  // once.
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  ASSERT_EQ(mSent.size(), 2u);
  EXPECT_FLOAT_EQ(Path(0).mX, 20.0f);
  // The first leg is not queued, so it takes effect in place of earlier orders; the return leg is
  // queued to follow it.
  EXPECT_FALSE(Path(0).mQueue);
  EXPECT_TRUE(Path(0).mPatrol);
  // The return point is the mean of the units' positions: (4 + 6) / 2 = 5 and (4 + 8) / 2 = 6.
  EXPECT_FLOAT_EQ(Path(1).mX, 5.0f);
  EXPECT_FLOAT_EQ(Path(1).mY, 6.0f);
  EXPECT_TRUE(Path(1).mQueue);
}

TEST_F(KDUIPointerModeTest, ModifiedClicksQueueTheWaypoints) {
  Select({Placed(mLand, 4, 4)});
  KDUIPatrol& thePatrol = mForm->GetPatrolMode();
  mForm->EnterPatrolMode();
  for (float theX : {10.0f, 12.0f, 14.0f}) thePatrol.Update(At(theX, 20.0f, true, false, kkdModifierQueue));
  // Clicks with the queue modifier only gather waypoints; the orders go out together on the first
  // click without it.
  EXPECT_TRUE(mSent.empty());
  thePatrol.Update(At(16.0f, 20.0f, true));
  // Four waypoints and the return make five orders. Unlike the single-click patrol, the first one
  // is queued too, so the patrol is added behind what the units already do.
  ASSERT_EQ(mSent.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(Path(i).mQueue) << i;
  // Order 3 is the last click and order 4 the way back to the unit's own x of 4.
  EXPECT_FLOAT_EQ(Path(3).mX, 16.0f);
  EXPECT_FLOAT_EQ(Path(4).mX, 4.0f);
}

TEST_F(KDUIPointerModeTest, EveryMemberCarriedSendsNoReturn) {
  KDComplexUnit* theCarried = MakeUnit(mLand, 4.0f, 4.0f);
  theCarried->mTileX = kRTSOffMap;  // inside a carrier: off the map
  // The return point is averaged from members on the map. With none there, no start is left to go
  // back to, and just the clicked waypoint is sent.
  Select({theCarried});
  mForm->EnterPatrolMode();
  mForm->GetPatrolMode().Update(At(20.0f, 20.0f, true));
  ASSERT_EQ(mSent.size(), 1u);
  EXPECT_FLOAT_EQ(Path(0).mX, 20.0f);
}

TEST_F(KDUIPointerModeTest, ATileTheUnitsCannotEnterAddsNothing) {
  // Clearing the table leaves the class no terrain it can enter, so the click below is turned
  // down.
  mLand->mTerrainPassable.fill(0);
  Select({Placed(mLand, 4, 4)});
  mForm->EnterPatrolMode();
  mForm->GetPatrolMode().Update(At(20.0f, 20.0f, true));
  EXPECT_TRUE(mSent.empty());
  // A refused click keeps the mode running, so the player can pick another tile; the right click
  // then leaves with nothing sent.
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmPatrol);
  mForm->GetPatrolMode().Update(At(20.0f, 20.0f, false, true));
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_TRUE(mSent.empty());
}

TEST_F(KDUIPointerModeTest, NormalModeRoutesPressesToTheMapControls) {
  Select({Placed(mLand, 4, 4)});
  const KDPointerInput thePress = At(10.0f, 10.0f);
  const UIPoint thePoint{thePress.mPoint.x, thePress.mPoint.y};
  // Button 1 belongs to the command control and button 0 to the select control. Each holds the
  // mouse capture from press to release, so the release reaches the control that took the press.
  mForm->MouseDown(thePoint, 1);
  EXPECT_TRUE(mForm->GetCommandControl()->GetHasMouseCapture());
  mForm->MouseUp(thePoint, 1);
  EXPECT_FALSE(mForm->GetCommandControl()->GetHasMouseCapture());
  // The release of button 1 leaves its order in the click action; open ground with a unit selected
  // gives a path order.
  ASSERT_NE(mForm->GetMouseClickAction().GetMessage(), nullptr);
  EXPECT_EQ(mForm->GetMouseClickAction().GetMessage()->mType, KDMPathTo::kID);
  mForm->MouseDown(thePoint, 0);
  EXPECT_TRUE(mForm->GetSelectControl()->GetHasMouseCapture());
  mForm->MouseUp(thePoint, 0);
  EXPECT_FALSE(mForm->GetSelectControl()->GetHasMouseCapture());
  // In a placement mode the presses go to the mode, not to the controls.
  mForm->EnterPatrolMode();
  mForm->MouseDown(thePoint, 1);
  EXPECT_FALSE(mForm->GetCommandControl()->GetHasMouseCapture());
}

namespace {
GEInputEvent KeyEvent(GEInputEvent::Kind inKind, uint32_t inKey) {
  GEInputEvent theEvent;
  theEvent.mKind = inKind;
  theEvent.mKey = inKey;
  return theEvent;
}
}  // namespace

TEST_F(KDUIPointerModeTest, TheDebugListPlacesTheChosenClassForTheChosenPlayer) {
  KDUnitClass* theClass = MakeClass(1905, 5);
  // The class table and the keyboard pointer are globals, so both old values are kept here and put
  // back at the end. theKeyboard is a local, and gISKeyboard must not point to it once the test
  // returns.
  KDUnitClass*& theSlot = gUnitClasses[1905];
  KDUnitClass* const theSaved = theSlot;
  theSlot = theClass;
  ISKeyboard* const theSavedKeyboard = gISKeyboard;
  ISKeyboard theKeyboard;
  gISKeyboard = &theKeyboard;
  theKeyboard.StartThread();
  KDDebugUnitList& theList = mForm->GetDebugUnitList();
  theList.Build(mForm.get());
  theList.FillComboBox();
  ASSERT_GE(theList.mCount, 1);
  // mClassIndexes maps a list line to its class index, so the line is searched for and not
  // assumed. If the class were missing, the search would give the end position, which the check
  // against mCount is there to catch.
  const auto theLine = static_cast<int32_t>(
      std::find(theList.mClassIndexes.begin(), theList.mClassIndexes.end(), 1905) - theList.mClassIndexes.begin());
  ASSERT_LT(theLine, theList.mCount);
  mForm->GetControl<UIListBoxBase>(kkduiDebugUnitListControl)->SetCurrentSelection(theLine);
  const KDPointerInput theAt = At(12.0f, 9.0f);
  // Off: the click is not the placement's.
  EXPECT_EQ(theList.PlaceAt(theAt.mPoint), 9);
  // PlaceAt answers 9 when the click is not its own and 0 when it placed a unit. It needs the mode
  // on, a modifier key held and a line that names a real player; the test adds these one at a
  // time.
  theList.mMode = 1;
  EXPECT_EQ(theList.PlaceAt(theAt.mPoint), 9);  // no modifier key held
  // No key-up follows, so Control counts as held for the rest of the test, also when Shift joins
  // it.
  theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyDown, kgeKeyControl)});
  // The player list's line 0 is the first other player (2); line 1 is past them.
  auto* thePlayers = mForm->GetControl<UIListBoxBase>(kkduiDebugPlayerListControl);
  thePlayers->AppendLine("two");
  thePlayers->AppendLine("none");
  thePlayers->SetCurrentSelection(1);
  EXPECT_EQ(theList.PlaceAt(theAt.mPoint), 9);
  thePlayers->SetCurrentSelection(0);
  EXPECT_EQ(theList.PlaceAt(theAt.mPoint), 0);
  // The chosen class goes first, as this player's special class on every
  // machine; the placement then names that class.
  ASSERT_EQ(mSent.size(), 2u);
  ASSERT_EQ(mSent[0]->mType, KDMLoadUnitData::kID);
  EXPECT_EQ(static_cast<const KDMLoadUnitData&>(*mSent[0]).mUnitClassID, 1905);
  ASSERT_EQ(mSent[1]->mType, KDMHackANewUnit::kID);
  const auto& theMade = static_cast<const KDMHackANewUnit&>(*mSent[1]);
  EXPECT_EQ(theMade.mUnitClassID, KDMHackANewUnit::kOwnSpecialClass);
  EXPECT_EQ(theMade.mOwner, 2);
  EXPECT_FLOAT_EQ(theMade.mX, 12.0f);
  EXPECT_FLOAT_EQ(theMade.mY, 9.0f);
  // Shift makes it the local player's; the class is already chosen.
  theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyDown, kgeKeyShift)});
  EXPECT_EQ(theList.PlaceAt(theAt.mPoint), 0);
  // Just one message more than before: the class is not sent again while the choice stays the
  // same.
  ASSERT_EQ(mSent.size(), 3u);
  ASSERT_EQ(mSent[2]->mType, KDMHackANewUnit::kID);
  EXPECT_EQ(static_cast<const KDMHackANewUnit&>(*mSent[2]).mOwner, 1);
  gISKeyboard = theSavedKeyboard;
  theSlot = theSaved;
}

TEST_F(KDUIPointerModeTest, HotKeysEnterTheWallGateAndPatrolModes) {
  const std::pair<uint32_t, int32_t> theKeys[] = {{kkduiWallModeKey, kkdpmWall},
                                                  {kkduiGateModeKey, kkdpmGate},
                                                  {kkduiPatrolModeKey, kkdpmPatrol}};
  // Each key switches straight from the mode before it; there is no need to pass through normal
  // mode.
  for (const auto& [theKey, theMode] : theKeys) {
    EXPECT_TRUE(mForm->KeyPressed(theKey, 0));
    EXPECT_EQ(mForm->GetPointerModeNumber(), theMode);
  }
  // With a modifier held the key is not the mode's.
  mForm->SetPointerMode(kkdpmNormal);
  // A refused key returns false and leaves the mode number alone.
  EXPECT_FALSE(mForm->KeyPressed(kkduiWallModeKey, 2));
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
}
