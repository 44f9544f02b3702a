// The editor's unit actions on a live world: click and rectangle selection
// by message id, turning the selection, deleting with cargo and linked
// parts, the remove-cargo button, the Delete keys, and moving and copying
// with ghosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDSEALasso.h"
#include "kadrel/editor/KDSEAMouseClick.h"
#include "kadrel/editor/KDSEAMoveUnit.h"
#include "kadrel/editor/KDSEARotateUnits.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/units/KDTileRegions.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"

namespace {

// Drives the editor's unit actions on real units and checks what becomes of the units, the
// selection and the tab's controls. Most tests make units, select them, build or queue an action
// and call Run, which performs it; checks made before Run see the world as it was. The selection
// is the shared state: clicks and rectangles change it, turning, deleting and moving read it, and
// the cargo list and status box follow it. The move tests add a second one, the ghosts, which must
// be placed between Begin and Drop.
class KDSEUnitActionsTest : public KDSEUnitFixture {
 protected:
  void SetUp() override {
    KDSEUnitFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone; without this check the
    // lines below would go on with a half-made world.
    if (HasFatalFailure()) return;
    mSoldierClass = AddClass(607, 5, "Soldier");
    // With riders of size 1 and a capacity of 4, a cart holds four soldiers.
    mSoldierClass->mPassengerSize = 1;
    mCartClass = AddClass(606, 16, "Cart");
    mCartClass->mContainerValues.mPassengerCapacity = 4;
    mCameraClass = AddClass(kSECameraClass, 5, "Camera");
    // A and B have different owners, so that actions are also seen to work across players.
    mA = MakeUnit(mSoldierClass, 10.0f, 10.0f, 1);
    mB = MakeUnit(mSoldierClass, 14.0f, 10.0f, 2);
    mCamera = MakeUnit(mCameraClass, 18.0f, 10.0f, 1);
  }
  /// A cart of player inOwner at (x, y) carrying inCount soldiers.
  KDComplexUnit* LoadedCart(float inX, float inY, uint32_t inOwner, int32_t inCount) {
    KDComplexUnit* theCart = MakeUnit(mCartClass, inX, inY, inOwner);
    // The room left is kept on the unit, apart from its class's capacity, and is set by hand here.
    // inCount must not exceed it.
    theCart->mFreePassengerCapacity = 4;
    for (int32_t i = 0; i < inCount; ++i) {
      KDComplexUnit* theRider = MakeUnit(mSoldierClass, inX, inY, inOwner);
      // 0 means the rider was taken aboard.
      EXPECT_EQ(theCart->LoadPassenger(theRider, true, false), 0);
    }
    return theCart;
  }
  // As a set, this tells who is selected but not in which order; tests that depend on the first
  // selected unit check it in other ways.
  std::set<uint32_t> Selected() {
    const std::vector<uint32_t> theIDs = SelectedIDs();
    return std::set<uint32_t>(theIDs.begin(), theIDs.end());
  }
  KDUnitClass* mSoldierClass = nullptr;
  KDUnitClass* mCartClass = nullptr;
  KDUnitClass* mCameraClass = nullptr;
  KDComplexUnit* mA = nullptr;
  KDComplexUnit* mB = nullptr;
  KDComplexUnit* mCamera = nullptr;
};

// ---- Selection -------------------------------------------------------------

enum Who : uint8_t { kNone, kUnitA, kUnitB, kMissing };

// One message with its unit, and the selection before and after it. mBefore may hold just kUnitA
// and kUnitB, since the test adds B for anything that is not A.
struct ClickCase {
  uint8_t mMessage;
  Who mUnit;
  std::vector<Who> mBefore, mAfter;
};

class KDSEClickCases : public KDSEUnitActionsTest, public ::testing::WithParamInterface<ClickCase> {
 protected:
  uint32_t ID(Who inWho) {
    switch (inWho) {
      case kUnitA: return mA->mUnitID;
      case kUnitB: return mB->mUnitID;
      // An id that none of the units made here has.
      case kMissing: return mB->mUnitID + 100;
      default: return 0;
    }
  }
};

TEST_P(KDSEClickCases, TheMessageIdDecidesTheSelection) {
  const ClickCase& c = GetParam();
  for (Who theWho : c.mBefore) Editor()->AddToSelection(theWho == kUnitA ? mA : mB);
  Tab()->GetClickAction()->BuildClick(c.mMessage, ID(c.mUnit));
  Run();
  std::set<uint32_t> theExpected;
  for (Who theWho : c.mAfter) theExpected.insert(ID(theWho));
  EXPECT_EQ(Selected(), theExpected);
  // A message is used up by the run, so the next run cannot repeat it.
  EXPECT_FALSE(Tab()->GetClickAction()->HasMessage());
  // The mark on the unit and the editor's list are separate records of the same thing and must
  // agree.
  for (KDUnit* theUnit : {static_cast<KDUnit*>(mA), static_cast<KDUnit*>(mB)}) {
    EXPECT_EQ(theUnit->mEditorSelected != 0, theExpected.count(theUnit->mUnitID) == 1);
  }
}

// Selecting a missing unit still clears the old selection, while toggling a missing one leaves it
// alone. Adding a unit that is already selected does not take it out, as a toggle would. The last
// row's message id is none of the named ones and changes nothing, although its unit exists.
INSTANTIATE_TEST_SUITE_P(
    Messages, KDSEClickCases,
    ::testing::Values(ClickCase{kSEMSelectUnit, kUnitB, {kUnitA}, {kUnitB}},
                      ClickCase{kSEMSelectUnit, kMissing, {kUnitA}, {}},
                      ClickCase{kSEMToggleUnit, kUnitA, {kUnitA, kUnitB}, {kUnitB}},
                      ClickCase{kSEMToggleUnit, kUnitB, {kUnitA}, {kUnitA, kUnitB}},
                      ClickCase{kSEMToggleUnit, kMissing, {kUnitA}, {kUnitA}},
                      ClickCase{kSEMUnselectAll, kNone, {kUnitA, kUnitB}, {}},
                      ClickCase{kSEMAlwaysAdd, kUnitA, {kUnitA}, {kUnitA}},
                      ClickCase{kSEMAlwaysAdd, kUnitB, {}, {kUnitB}},
                      ClickCase{0x4A, kUnitB, {kUnitA}, {kUnitA}}));

TEST_F(KDSEUnitActionsTest, ARectangleNeverAddsCameraUnitsButARemovingOneTakesThemOut) {
  KDSEALasso::SelectUnits({mA->mUnitID, mCamera->mUnitID, mB->mUnitID}, false, false);
  EXPECT_EQ(Selected(), (std::set<uint32_t>{mA->mUnitID, mB->mUnitID}));
  Editor()->AddToSelection(mCamera);
  // The toggling rectangle: selected units leave, others join (never a camera).
  Editor()->RemoveFromSelection(mB);
  // A and the camera are selected at this point. A leaves, B joins and the camera leaves, so B
  // alone remains.
  KDSEALasso::SelectUnits({mA->mUnitID, mB->mUnitID, mCamera->mUnitID}, true, false);
  EXPECT_EQ(Selected(), std::set<uint32_t>{mB->mUnitID});
  Editor()->AddToSelection(mCamera);
  // Both units given are selected, so both leave, the camera included.
  KDSEALasso::SelectUnits({mB->mUnitID, mCamera->mUnitID}, true, true);
  EXPECT_TRUE(Selected().empty());
}

// ---- Turning ---------------------------------------------------------------

TEST_F(KDSEUnitActionsTest, ATurnReachesEverySelectedUnitAndNoOther) {
  // An airfield keeps its facing: its runway is laid on the ground.
  KDUnitClass* const theAirfieldClass = AddClass(630, 2, "Airfield", "FootprintSize = 3\n");
  ASSERT_NE(theAirfieldClass, nullptr);
  theAirfieldClass->mTargetValues.mBuildingState = 1;
  // Makes sure the class really counts as such a building; otherwise the unchanged yaw below would
  // have another cause.
  ASSERT_TRUE(KDUnitClassIsBuildingInState1(theAirfieldClass));
  KDComplexUnit* const theAirfield = MakeUnit(theAirfieldClass, 30.0f, 30.0f, 1, 0.5f);
  const float theAirfieldYaw = theAirfield->mOrientation.mYaw;
  Editor()->AddToSelection(mA);
  // Placed between the two units that do turn, so skipping it must not end the walk through the
  // selection.
  Editor()->AddToSelection(theAirfield);
  Editor()->AddToSelection(mCamera);
  const float theOther = mB->mOrientation.mYaw;
  Tab()->GetRotateAction()->SetFacingAndQueue(1.25f);
  Run();
  EXPECT_FLOAT_EQ(mA->mOrientation.mYaw, 1.25f);
  // The yaw is held in two places on the unit, and a turn has to change both.
  EXPECT_FLOAT_EQ(mA->mYaw, 1.25f);
  EXPECT_FLOAT_EQ(mCamera->mYaw, 1.25f);
  EXPECT_FLOAT_EQ(mB->mOrientation.mYaw, theOther);
  EXPECT_FLOAT_EQ(theAirfield->mOrientation.mYaw, theAirfieldYaw);
}

TEST_F(KDSEUnitActionsTest, EightStepsOfTheFacingControlComeBackAndABackStepWraps) {
  KDUIFSEBRotation& theRotation = Tab()->GetRotation();
  Editor()->AddToSelection(mA);
  // The control starts at step 0, so one step back wraps to 7.
  theRotation.Press(-1);
  theRotation.Release(Editor());
  EXPECT_EQ(theRotation.GetFacingStep(), 7);
  float theFacing = KDUIFSEBRotation::GetFacing(7);
  // The class may adjust a yaw when a unit is placed, so the expected value goes through the same
  // adjustment before it is compared.
  mSoldierClass->SnapPlacementYaw(theFacing);
  EXPECT_FLOAT_EQ(mA->mOrientation.mYaw, theFacing);
  // From 7 the first step wraps to 0, and the eighth arrives at 7 again.
  for (int i = 0; i < 8; ++i) {
    theRotation.Press(1);
    theRotation.Release(Editor());
  }
  EXPECT_EQ(theRotation.GetFacingStep(), 7);
  // Step 0 is a quarter of pi and step 5 is pi, so the angle is not simply the step times a
  // quarter of pi.
  EXPECT_FLOAT_EQ(KDUIFSEBRotation::GetFacing(0), 3.14159265f / 4);
  EXPECT_FLOAT_EQ(KDUIFSEBRotation::GetFacing(5), 3.14159265f);
}

// The rows run on one button without a reset, so each step follows from the row before.
struct FacingClick {
  uint32_t mButton;  ///< 0 left, 1 right
  bool mInside;      ///< let go over the button
  int32_t mStep;     ///< the step afterwards
};

TEST_F(KDSEUnitActionsTest, TheDrawnFacingButtonStepsOnALeftClickAndBackOnARightClick) {
  mStrings.SetString(39390, UWideString("Facing %d"));
  OpenEditor();
  ClickTab(kSETabUnits);
  auto* theButton = Editor()->GetControl<KDUIFSEBRotation>(kSEURotationButton);
  ASSERT_NE(theButton, nullptr);
  // The tab and the form must share one control, or clicks would step a different object from the
  // one the tab reads.
  ASSERT_EQ(&Tab()->GetRotation(), theButton);
  ASSERT_TRUE(theButton->IsShown());
  Editor()->AddToSelection(mA);
  const UIRectangle& theRectangle = theButton->GetRectangle();
  const UIPoint theCentre{theRectangle.mLeft + theRectangle.mWidth / 2, theRectangle.mTop + theRectangle.mHeight / 2};
  // Forty past the right edge, at the same height: the release misses the button.
  const UIPoint theOutside{theRectangle.mLeft + theRectangle.mWidth + 40, theCentre.mY};
  // Two left clicks go from 0 to 2, and three right clicks go through 1 and 0 and wrap to 7. The
  // left press let go outside leaves 7 standing, and the last left click wraps forward to 0.
  for (const FacingClick& c : {FacingClick{0, true, 1}, FacingClick{0, true, 2}, FacingClick{1, true, 1},
                               FacingClick{1, true, 0}, FacingClick{1, true, 7}, FacingClick{0, false, 7},
                               FacingClick{0, true, 0}}) {
    Editor()->MouseDown(theCentre, c.mButton);
    Editor()->MouseUp(c.mInside ? theCentre : theOutside, c.mButton);
    ASSERT_EQ(theButton->GetFacingStep(), c.mStep) << c.mButton << c.mInside;
    // The text counts from 1: step 7 reads Facing 8.
    EXPECT_EQ(theButton->GetText(), "Facing " + std::to_string(c.mStep + 1));
    // The selected unit turns with each step; the other does not.
    float theFacing = KDUIFSEBRotation::GetFacing(c.mStep);
    mSoldierClass->SnapPlacementYaw(theFacing);
    EXPECT_FLOAT_EQ(mA->mOrientation.mYaw, theFacing) << c.mStep;
  }
  EXPECT_FLOAT_EQ(mB->mOrientation.mYaw, 0.0f);
}

TEST_F(KDSEUnitActionsTest, TheCargoControlsFollowTheSelectionAndRemoveDeletesTheChosenRider) {
  KDComplexUnit* theEmpty = MakeUnit(mCartClass, 26.0f, 30.0f, 1);
  KDComplexUnit* theLoaded = LoadedCart(30.0f, 30.0f, 1, 2);
  // A copy, since the cart's own list shrinks when a rider is deleted.
  const std::vector<KDComplexUnit*> theRiders = theLoaded->mPassengers;
  OpenEditor();
  ClickTab(kSETabUnits);
  UIListBox* theList = Tab()->GetCargoListBox();
  auto* theRemove = Editor()->GetControl<KDUIFSEBRemoveCargo>(kSEURemoveCargo);
  ASSERT_NE(theList, nullptr);
  ASSERT_NE(theRemove, nullptr);
  // A null unit becomes id 0, which serves for the message that needs no unit.
  const auto Select = [&](uint8_t inMessage, const KDUnit* inUnit) {
    Tab()->GetClickAction()->BuildClick(inMessage, inUnit != nullptr ? inUnit->mUnitID : 0);
    Run();
  };
  // mShown applies to the list and the button alike. An empty cart shows both with no lines, so
  // being shown depends on the unit being a carrier, not on its load.
  struct Step {
    uint8_t mMessage;
    const KDUnit* mUnit;
    bool mShown;
    uint32_t mLines;
  };
  // A soldier carries nothing; an empty cart shows empty controls; the
  // loaded cart lists its two riders; nothing selected hides them again.
  for (const Step& c : {Step{kSEMSelectUnit, mA, false, 0}, Step{kSEMSelectUnit, theEmpty, true, 0},
                        Step{kSEMSelectUnit, theLoaded, true, 2}, Step{kSEMUnselectAll, nullptr, false, 0},
                        Step{kSEMSelectUnit, theLoaded, true, 2}}) {
    Select(c.mMessage, c.mUnit);
    EXPECT_EQ(theList->IsShown(), c.mShown) << int(c.mMessage);
    EXPECT_EQ(theRemove->IsShown(), c.mShown) << int(c.mMessage);
    EXPECT_EQ(theList->GetLineCount(), c.mLines) << int(c.mMessage);
  }
  // A click on the second line chooses it; the button deletes that rider.
  const UIRectangle& thePlace = theList->GetRectangle();
  // A line is the font's height plus 4. One and a half lines down is the middle of the second:
  // with a height of 12 a line takes 16, and 24 lies between 16 and 32.
  const float theLine = static_cast<float>(theList->GetPixelHeight()) + 4.0f;
  const UIPoint theSecond{thePlace.mLeft + 5.0f, thePlace.mTop + theLine * 1.5f};
  Editor()->MouseDown(theSecond, 0);
  Editor()->MouseUp(theSecond, 0);
  EXPECT_EQ(Tab()->GetCargoSelectedLine(), 1);
  // Lines, cargo ids and passengers share one order, so the line number finds the rider to delete.
  ASSERT_EQ(Tab()->GetCargoIDs()[1], theRiders[1]->mUnitID);
  Click(*theRemove);
  Run();
  EXPECT_FALSE(Alive(theRiders[1]));
  EXPECT_TRUE(Alive(theRiders[0]));
  EXPECT_TRUE(Alive(theLoaded));
  EXPECT_EQ(theList->GetLineCount(), 1u);
  // One rider is left and the cart is still selected, so the controls stay.
  EXPECT_TRUE(theList->IsShown());
}

// ---- Status box ------------------------------------------------------------

TEST_F(KDSEUnitActionsTest, TheStatusBoxShowsTheFirstSelectedUnitOnlyWhileTheTabIsCurrent) {
  OpenEditor();
  ClickTab(kSETabUnits);
  const KDUIFMGStatusBox* theBox = Tab()->GetStatusBox();
  ASSERT_NE(theBox, nullptr);
  // The box drives its own 22 controls of the lower panel.
  for (uint32_t theID = kSEUStatusPortrait; theID <= kSEUStatusLast; ++theID) {
    EXPECT_NE(Editor()->GetControlByID(theID), nullptr) << theID;
  }
  const auto* theName = Editor()->GetControl<UITextLabel>(kSEUStatusName);
  const KDUICPortrait* thePortrait = theBox->GetPortrait();
  ASSERT_NE(theName, nullptr);
  ASSERT_NE(thePortrait, nullptr);
  EXPECT_FALSE(theName->IsShown());
  EXPECT_FALSE(thePortrait->IsShown());

  // The steps run in order, each on the selection the one before it left.
  struct Step {
    const char* mWhat;
    std::function<void()> mAct;
    const KDComplexUnit* mShown;
  };
  // The message and the unit are captured by value, because the returned function runs long after
  // this call has ended.
  const auto Message = [this](uint8_t inMessage, const KDUnit* inUnit) {
    return [this, inMessage, inUnit] {
      Tab()->GetClickAction()->BuildClick(inMessage, inUnit != nullptr ? inUnit->mUnitID : 0);
      Run();
    };
  };
  const std::vector<Step> theSteps = {
      {"a click selects A", Message(kSEMSelectUnit, mA), mA},
      {"B joins behind A", Message(kSEMToggleUnit, mB), mA},
      {"A leaves: B is first", Message(kSEMToggleUnit, mA), mB},
      {"nothing selected", Message(kSEMUnselectAll, nullptr), nullptr},
      {"a click selects B", Message(kSEMSelectUnit, mB), mB},
  };
  for (const Step& c : theSteps) {
    c.mAct();
    // 0 stands for no unit.
    EXPECT_EQ(Tab()->GetStatusUnitID(), c.mShown != nullptr ? c.mShown->mUnitID : 0u) << c.mWhat;
    EXPECT_EQ(thePortrait->GetUnit(), c.mShown) << c.mWhat;
    EXPECT_EQ(thePortrait->IsShown(), c.mShown != nullptr) << c.mWhat;
    EXPECT_EQ(theName->IsShown(), c.mShown != nullptr) << c.mWhat;
    EXPECT_EQ(theBox->GetHitPointBarShown(), c.mShown != nullptr) << c.mWhat;
    // A and B are both soldiers, so the name cannot tell them apart; the id and the picture above
    // do that.
    if (c.mShown != nullptr) EXPECT_EQ(theName->GetText(), "Soldier") << c.mWhat;
  }
  // The tab's update follows the shown unit's values.
  mB->mHitPoints = 40;
  // Nothing announces the change of hit points; the box picks it up when the tab updates.
  Settle();
  ASSERT_NE(theBox->GetHitPointBar(), nullptr);
  EXPECT_EQ(theBox->GetHitPointBar()->GetText(), "40/100");
  EXPECT_EQ(theBox->GetHitPointBar()->GetValue(), 40);

  // Leaving the tab empties the box and lets the unit go; a selection made
  // on another tab (the object editors select too) shows nothing.
  const int32_t theHeld = mB->GetReferenceCount();
  ClickTab(kSETabMap);
  EXPECT_EQ(Tab()->GetStatusUnitID(), 0u);
  EXPECT_EQ(thePortrait->GetUnit(), nullptr);
  EXPECT_FALSE(thePortrait->IsShown());
  EXPECT_FALSE(theName->IsShown());
  EXPECT_EQ(mB->GetReferenceCount(), theHeld - 2);  // the selection's and the picture's
  Editor()->AddToSelection(mA);
  EXPECT_EQ(Tab()->GetStatusUnitID(), 0u);
  EXPECT_FALSE(theName->IsShown());
  // Coming back shows what is selected.
  ClickTab(kSETabUnits);
  // It is A and not B that appears, so leaving the tab had emptied the selection as well.
  EXPECT_EQ(Tab()->GetStatusUnitID(), mA->mUnitID);
}

// ---- Deleting --------------------------------------------------------------

TEST_F(KDSEUnitActionsTest, DeletingALoadedTransportKillsItsCargo) {
  KDComplexUnit* theCart = LoadedCart(30.0f, 30.0f, 1, 2);
  // Copied before the cart and its passenger list are taken apart.
  const std::vector<KDComplexUnit*> theRiders = theCart->mPassengers;
  Editor()->AddToSelection(theCart);
  auto* theDelete = new KDSEADeleteUnit(1, false);
  // The constructor has already queued the action, so the test gives up just its own reference;
  // the action stays alive until it has run.
  theDelete->Dereference();
  Run();
  EXPECT_FALSE(Alive(theCart));
  for (KDComplexUnit* theRider : theRiders) EXPECT_FALSE(Alive(theRider));
  EXPECT_EQ(Editor()->GetSelectionCount(), 0u);
  // A belongs to the same player but was not selected.
  EXPECT_TRUE(Alive(mA));
  // No tick runs in the editor: the dead leave their owner's table at once.
  EXPECT_EQ(gWorld.GetPlayer(1)->FindUnitByID(theCart->mUnitID), nullptr);
  for (KDComplexUnit* theRider : theRiders) EXPECT_EQ(gWorld.GetPlayer(1)->FindUnitByID(theRider->mUnitID), nullptr);
}

TEST_F(KDSEUnitActionsTest, DeletingTheSelectedLoadedTransportEmptiesTheCargoListAndTheStatusBox) {
  KDComplexUnit* theCart = LoadedCart(30.0f, 30.0f, 1, 2);
  OpenEditor();
  ClickTab(kSETabUnits);
  // Selecting by a click message, as the user would, fills the cargo list and the status box that
  // the deletion must empty.
  Tab()->GetClickAction()->BuildClick(kSEMSelectUnit, theCart->mUnitID);
  Run();
  UIListBox* theList = Tab()->GetCargoListBox();
  ASSERT_NE(theList, nullptr);
  ASSERT_EQ(theList->GetLineCount(), 2u);
  ASSERT_TRUE(theList->IsShown());
  EXPECT_EQ(Tab()->GetStatusUnitID(), theCart->mUnitID);
  PressKey(kSEKeyDelete, {});
  Run();
  EXPECT_FALSE(Alive(theCart));
  EXPECT_EQ(theList->GetLineCount(), 0u);
  // The ids behind the lines must go along with them; one left over would name a dead rider.
  EXPECT_TRUE(Tab()->GetCargoIDs().empty());
  EXPECT_FALSE(theList->IsShown());
  EXPECT_FALSE(Editor()->GetControlByID(kSEURemoveCargo)->IsShown());
  EXPECT_EQ(Tab()->GetStatusUnitID(), 0u);
}

TEST_F(KDSEUnitActionsTest, DeletingAPassengerUnloadsItFirstAndTheCargoListFollows) {
  KDComplexUnit* theCart = LoadedCart(30.0f, 30.0f, 2, 2);
  KDComplexUnit* theRider = theCart->mPassengers[0];
  Editor()->AddToSelection(theCart);
  // Fills the cargo ids from the selected cart, so that there is a list of two to be brought up to
  // date.
  Tab()->ShowSelection();
  ASSERT_EQ(Tab()->GetCargoIDs().size(), 2u);
  auto* theDelete = new KDSEADeleteUnit(theRider->mUnitID);
  EXPECT_TRUE(theDelete->GetQueued());
  // The action was given just a unit id and worked out the owner itself. Player 2 is not the local
  // default of the other deletions here, so a fixed player 1 would be noticed.
  EXPECT_EQ(theDelete->GetPlayerIndex(), 2) << "the owner's table is searched";
  theDelete->Dereference();
  Run();
  EXPECT_FALSE(Alive(theRider));
  EXPECT_EQ(theRider->mContainer, nullptr);
  // Unloading first lets the cart count its cargo properly; a rider killed while aboard could stay
  // in the count.
  EXPECT_EQ(theCart->GetCargoCount(), 1);
  EXPECT_TRUE(Alive(theCart));
  EXPECT_EQ(Tab()->GetCargoIDs().size(), 1u);
}

// The walk follows mDependentUnit from the first part and stops at the camera. The last part is a
// plain soldier and would be deleted if the walk went on past the camera.
TEST_F(KDSEUnitActionsTest, ALinkedChainIsDeletedUpToACameraPart) {
  KDComplexUnit* theFirst = MakeUnit(mSoldierClass, 40.0f, 40.0f, 1);
  KDComplexUnit* theSecond = MakeUnit(mSoldierClass, 41.0f, 40.0f, 1);
  KDComplexUnit* theCamera = MakeUnit(mCameraClass, 42.0f, 40.0f, 1);
  KDComplexUnit* theLast = MakeUnit(mSoldierClass, 43.0f, 40.0f, 1);
  theFirst->mDependentUnit = theSecond;
  theSecond->mDependentUnit = theCamera;
  theCamera->mDependentUnit = theLast;
  auto* theDelete = new KDSEADeleteUnit(theFirst->mUnitID);
  theDelete->Dereference();
  Run();
  // The links were set by hand, so they are cut by hand before the tear-down.
  theFirst->mDependentUnit = theSecond->mDependentUnit = theCamera->mDependentUnit = nullptr;
  EXPECT_FALSE(Alive(theFirst));
  EXPECT_FALSE(Alive(theSecond));
  EXPECT_TRUE(Alive(theCamera));
  EXPECT_TRUE(Alive(theLast));
}

TEST_F(KDSEUnitActionsTest, RemoveCargoAfterTheCargoDiedDoesNothing) {
  KDComplexUnit* theCart = LoadedCart(30.0f, 30.0f, 1, 1);
  KDComplexUnit* theRider = theCart->mPassengers[0];
  Editor()->AddToSelection(theCart);
  Tab()->ShowSelection();
  ASSERT_EQ(Tab()->GetCargoIDs(), std::vector<uint32_t>{theRider->mUnitID});
  // Chosen while the rider is still there, so the tab is left holding a line whose unit then
  // disappears.
  Tab()->SelectCargoLine(0);
  // The rider dies and leaves its owner's table before the button is used.
  theCart->RemovePassenger(theRider);
  theRider->Kill(false, false, false, false, nullptr);
  mPlayers[1]->ScheduleUnitRemoval(theRider, false);
  mPlayers[1]->RemoveScheduledUnits();
  // The remembered id now finds no unit, and the cart and A must not be hit in its place.
  Tab()->DeleteSelectedCargo();
  Run();
  EXPECT_TRUE(Alive(theCart));
  EXPECT_TRUE(Alive(mA));
  EXPECT_EQ(Editor()->GetSelectionCount(), 1u);
  // The rider left its carrier and its owner's table and was never on the
  // world's list, which the tear-down walks: the reference it was made with
  // is the test's to let go.
  ASSERT_TRUE(theRider->mLink == nullptr || theRider->mLink->mPrevious == nullptr);
  theRider->Dereference();
}

TEST_F(KDSEUnitActionsTest, DeleteRemovesTheFirstSelectedUnitAndShiftDeleteAll) {
  KDComplexUnit* theC = MakeUnit(mSoldierClass, 12.0f, 20.0f, 1);
  OpenEditor();
  ClickTab(kSETabUnits);
  PressKey(kSEKeyDelete, {});
  EXPECT_TRUE(Alive(mA)) << "nothing is selected";
  // This order decides what a plain Delete takes: A is first. The casts give the list one common
  // type.
  for (KDUnit* theUnit : {static_cast<KDUnit*>(mA), static_cast<KDUnit*>(mB), static_cast<KDUnit*>(theC)}) {
    Editor()->AddToSelection(theUnit);
  }
  PressKey(kSEKeyDelete, {});
  RegisterMadeUnits();
  EXPECT_FALSE(Alive(mA));
  EXPECT_TRUE(Alive(mB));
  EXPECT_EQ(Editor()->GetSelectionCount(), 2u);
  // B and the third soldier belong to different players, so deleting the whole selection is not
  // limited to one owner.
  PressKey(kSEKeyDelete, {kSEKeyShift});
  EXPECT_FALSE(Alive(mB));
  EXPECT_FALSE(Alive(theC));
  EXPECT_EQ(Editor()->GetSelectionCount(), 0u);
}

// ---- Moving and copying ----------------------------------------------------

class KDSEMoveTest : public KDSEUnitActionsTest {
 protected:
  /// Ghosts placed as the cursor would place them: the anchor at (x, y),
  /// the others at their offsets; all placeable unless inInvalid.
  void MoveGhostsTo(float inX, float inY, bool inInvalid = false) {
    // The ghost list is shared and must be read under this lock, which is held until the last
    // ghost has been placed.
    TSCriticalSectionGuard theGuard(gGhostUnitLock);
    // Drop refuses while this count is not 0, so it is set to agree with the mPlaceable flags
    // below.
    gGhostInvalidCount = inInvalid ? 1 : 0;
    for (const auto& theGhost : KDGetGhostsLocked()) {
      const bool theAnchor = theGhost.get() == gGhostReference;
      // The anchor goes to the point itself and the others keep their distance from it. An offset
      // of -2 with the anchor at 40 gives 38.
      const float x = inX + (theAnchor ? 0.0f : theGhost->mGroupOffsetX);
      const float y = inY + (theAnchor ? 0.0f : theGhost->mGroupOffsetY);
      theGhost->mTransformation(3, 0) = x;
      theGhost->mTransformation(3, 1) = y;
      // The cast cuts off the fraction, so 38.5 lies on tile 38.
      theGhost->mTileX = static_cast<int32_t>(x);
      theGhost->mTileY = static_cast<int32_t>(y);
      theGhost->mPlaceable = inInvalid ? 0 : 1;
    }
  }
};

TEST_F(KDSEMoveTest, UnitsKeepTheirArrangementAroundTheClickedUnit) {
  // A stands 2 left of this unit and 3 below it in y. With this unit dropped at (40, 41), A must
  // land at (38, 38).
  KDComplexUnit* theC = MakeUnit(mSoldierClass, 12.0f, 13.0f, 1);
  Editor()->AddToSelection(mA);
  Editor()->AddToSelection(theC);
  KDSEAMoveUnit* theMove = Tab()->GetMoveAction();
  // The id names the unit that becomes the anchor; false means a move and not a copy.
  theMove->Begin(static_cast<int32_t>(theC->mUnitID), false);
  Run();
  ASSERT_TRUE(theMove->GetMoving());
  ASSERT_EQ(KDGetGhostCount(), 2u);
  // Picking the units up empties the selection.
  EXPECT_EQ(Editor()->GetSelectionCount(), 0u);
  EXPECT_LT(mA->GetPosition().x, -1000.0f) << "off the map while moving";
  // A drop is refused while a ghost stands on an invalid place.
  MoveGhostsTo(40.0f, 41.0f, true);
  // -1 means a drop on the ground; a transport's id takes its place when units are to be loaded.
  EXPECT_FALSE(theMove->Drop(-1));
  EXPECT_TRUE(theMove->GetMoving());
  // Placing the ghosts again also clears the invalid count, so the same move can now end.
  MoveGhostsTo(40.0f, 41.0f);
  ASSERT_TRUE(theMove->Drop(-1));
  Run();
  EXPECT_FALSE(theMove->GetMoving());
  EXPECT_FLOAT_EQ(theC->GetPosition().x, 40.0f);
  EXPECT_FLOAT_EQ(theC->GetPosition().y, 41.0f);
  EXPECT_FLOAT_EQ(mA->GetPosition().x, 38.0f);
  EXPECT_FLOAT_EQ(mA->GetPosition().y, 38.0f);
  // The tile has to follow the position.
  EXPECT_EQ(mA->mTileX, 38);
  EXPECT_EQ(KDGetGhostCount(), 0u);
}

// A flyer dropped with a walker lands at the ground's height plus its
// cruise altitude; the walker stands on the ground.
TEST_F(KDSEMoveTest, AFlyerIsDroppedAtItsCruiseAltitudeOverTheGround) {
  KDUnitClass* const theFlyerClass = AddClass(620, 7, "Flyer");
  ASSERT_NE(theFlyerClass, nullptr);
  // The class must count as flying, or the height checked below would prove nothing about flyers.
  ASSERT_TRUE(theFlyerClass->IsFlying(nullptr));
  theFlyerClass->mCruiseAltitude = 6.0f;
  KDComplexUnit* const theFlyer = MakeUnit(theFlyerClass, 12.0f, 10.0f, 1);
  Editor()->AddToSelection(mA);
  Editor()->AddToSelection(theFlyer);
  KDSEAMoveUnit* theMove = Tab()->GetMoveAction();
  theMove->Begin(static_cast<int32_t>(mA->mUnitID), false);
  Run();
  ASSERT_TRUE(theMove->GetMoving());
  MoveGhostsTo(30.0f, 31.0f);
  {
    // The cursor lays the ghosts on the ground, a little above it.
    TSCriticalSectionGuard theGuard(gGhostUnitLock);
    // The lock is taken anew, since MoveGhostsTo let it go on return; the block's end frees it
    // before Drop.
    for (const auto& theGhost : KDGetGhostsLocked()) theGhost->mTransformation(3, 2) = 0.5f;
  }
  ASSERT_TRUE(theMove->Drop(-1));
  Run();
  ASSERT_FALSE(theMove->GetMoving());
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  const GE3DPoint theLanded = theFlyer->GetPosition();
  // The flyer stood 2 to the right of A, and A's ghost is at 30.
  EXPECT_FLOAT_EQ(theLanded.x, 32.0f);
  // Ground below 0 counts as 0 before the altitude of 6 is added. The ghost's own height of 0.5
  // plays no part for a flyer.
  EXPECT_FLOAT_EQ(theLanded.z, std::max(theMesh.GetMeshZ(theLanded.x, theLanded.y), 0.0f) + 6.0f);
  EXPECT_FLOAT_EQ(mA->GetPosition().z, 0.5f) << "the walker stands where its ghost stood";
}

TEST_F(KDSEMoveTest, CopyThenCancelLeavesTheWorldAsBefore) {
  Editor()->AddToSelection(mA);
  Editor()->AddToSelection(mB);
  // Both owners are counted, because A and B belong to different players and a copy may turn up
  // under either.
  const size_t theSoldiers = UnitsOf(1, 607).size() + UnitsOf(2, 607).size();
  KDSEAMoveUnit* theMove = Tab()->GetMoveAction();
  theMove->Begin(static_cast<int32_t>(mA->mUnitID), true);
  Run();
  ASSERT_TRUE(theMove->GetMoving());
  EXPECT_TRUE(theMove->GetCopying());
  EXPECT_FLOAT_EQ(mA->GetPosition().x, 10.0f) << "the source stays";
  theMove->Cancel();
  Run();
  Run();
  size_t theLiving = 0;
  for (uint32_t theOwner : {1u, 2u}) {
    // A dead copy that is still listed does not count.
    for (KDUnit* theUnit : UnitsOf(theOwner, 607)) theLiving += Alive(theUnit) ? 1 : 0;
  }
  EXPECT_EQ(theLiving, theSoldiers);
  EXPECT_FLOAT_EQ(mA->GetPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(mB->GetPosition().x, 14.0f);
  EXPECT_EQ(KDGetGhostCount(), 0u);
}

TEST_F(KDSEMoveTest, ACancelledMovePutsTheUnitsBackAndAFullTransportResumesTheMove) {
  KDComplexUnit* theCart = MakeUnit(mCartClass, 30.0f, 30.0f, 1);
  // Room for exactly one soldier, so a single number decides whether the load succeeds.
  theCart->mFreePassengerCapacity = 1;
  Editor()->AddToSelection(mA);
  KDSEAMoveUnit* theMove = Tab()->GetMoveAction();
  theMove->Begin(static_cast<int32_t>(mA->mUnitID), false);
  Run();
  theMove->Cancel();
  Run();
  // The move had taken A off the map, so cancelling must restore the position and the tile.
  EXPECT_FLOAT_EQ(mA->GetPosition().x, 10.0f);
  EXPECT_EQ(mA->mTileX, 10);
  // Into the cart: the room is gone by the time the drop is performed.
  Editor()->AddToSelection(mA);
  theMove->Begin(static_cast<int32_t>(mA->mUnitID), false);
  Run();
  MoveGhostsTo(30.0f, 30.0f);
  ASSERT_TRUE(theMove->Drop(static_cast<int32_t>(theCart->mUnitID)));
  // The drop was accepted while there was room but is performed in Run, so the room has to be
  // checked again there.
  theCart->mFreePassengerCapacity = 0;
  Run();
  EXPECT_TRUE(theMove->GetMoving()) << "the refused load resumes the move";
  EXPECT_EQ(KDGetGhostCount(), 1u);
  // With room again the resumed move can end without a new Begin; its ghost is placed and dropped
  // as before.
  theCart->mFreePassengerCapacity = 1;
  MoveGhostsTo(30.0f, 30.0f);
  ASSERT_TRUE(theMove->Drop(static_cast<int32_t>(theCart->mUnitID)));
  Run();
  EXPECT_FALSE(theMove->GetMoving());
  EXPECT_EQ(mA->mContainer, theCart);
  EXPECT_EQ(Editor()->GetSelectionCount(), 1u);
}

}  // namespace
