// The Units tab's class list (type buttons, owners, civilization filter,
// sorts), placement's start and end, placing units from their ghosts, and a
// player's civilization change converting the player's units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISMouse.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/editor/KDSEAChangeCiv.h"
#include "kadrel/editor/KDSEAPlaceUnit.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUIBGenericBackground.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"
#include "tests/kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {

struct TypeCase {
  int32_t mKind;
  uint8_t mTypeFlags;
  int32_t mUnitType;
  int32_t mExpected;
};

class KDSEUnitTypeCases : public KDSEUnitFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(KDSEUnitTypeCases, TheFirstMatchingRuleChoosesTheButton) {
  const TypeCase& c = GetParam();
  KDUnitClass* theClass = AddClass(700, c.mKind, "probe");
  ASSERT_NE(theClass, nullptr);
  theClass->mTypeFlags = c.mTypeFlags;
  theClass->mPlayerValues.mUnitType = c.mUnitType;
  EXPECT_EQ(KDSEUnit::ClassifyUnitType(*theClass), c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(Rules, KDSEUnitTypeCases,
                         ::testing::Values(TypeCase{23, 1, 0, 4},  // kind 23 before everything
                                           TypeCase{5, 1, 27, 4},  // unit type 27 too
                                           TypeCase{2, 1, 0, 1},   // bit 0 before a building
                                           TypeCase{2, 2, 0, 3},   // a building before bit 1
                                           TypeCase{5, 6, 0, 0},   // bit 1 before bit 2
                                           TypeCase{5, 4, 0, 2}, TypeCase{5, 0, 0, 5}));

class KDSEUnitListTest : public KDSEUnitFixture {
 protected:
  void SetUp() override {
    KDSEUnitFixture::SetUp();
    if (HasFatalFailure()) return;
    // Two of epoch 1 and one of epoch 2; two of category 7 and one of 3.
    AddClass(600, 5, "Spearman", "Epoch = 2\n")->mPlayerValues.mCategory = 7;
    AddClass(601, 5, "Archer", "Epoch = 1\n")->mPlayerValues.mCategory = 7;
    AddClass(602, 5, "Bowman", "Epoch = 1\n")->mPlayerValues.mCategory = 3;
    AddClass(603, 5, "Cannon")->mFlags.Clear(8);  // not placeable in the editor
    AddClass(604, 2, "Hall", "FootprintSize = 3\n");
    Tab()->SetCivilizationFilter(false);
    Tab()->ChooseUnitType(5);
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> theLines;
    for (uint32_t i = 0; i < Tab()->GetUnitList().GetLineCount(); ++i) theLines.push_back(Tab()->GetUnitList().GetLine(i));
    return theLines;
  }
};

struct SortCase {
  int32_t mMode;
  std::vector<std::string> mLines;
};

class KDSEUnitSortCases : public KDSEUnitListTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(KDSEUnitSortCases, LinesAreFormattedAndOrderedWithTiesByName) {
  Tab()->SetSortRadio(GetParam().mMode);
  EXPECT_EQ(Lines(), GetParam().mLines);
  // The first fill chose line 0 (the archer by name); a new sort keeps that class chosen.
  EXPECT_EQ(Tab()->GetUnitList().GetSelectedClassID(), 601);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KDSEUnitSortCases,
    ::testing::Values(SortCase{0, {"Archer", "Bowman", "Spearman"}},
                      SortCase{1, {"2: Archer", "2: Bowman", "3: Spearman"}},
                      SortCase{2, {"3: Bowman", "7: Archer", "7: Spearman"}}));

struct OwnerCase {
  bool mNature, mPlayer, mFilter;
  size_t mLines;
};

class KDSEUnitOwnerCases : public KDSEUnitListTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(KDSEUnitOwnerCases, TheOwnerAndTheFilterDecideWhatIsListed) {
  const OwnerCase& c = GetParam();
  Tab()->SetCivilizationFilter(c.mFilter);
  Tab()->SetOwnerRadios(c.mNature, c.mPlayer);
  EXPECT_EQ(Lines().size(), c.mLines);
}

// The players' trees hold no technology of these classes: with the filter
// on a player is offered none, while nature switches the filter off.
INSTANTIATE_TEST_SUITE_P(Owners, KDSEUnitOwnerCases,
                         ::testing::Values(OwnerCase{true, false, true, 3}, OwnerCase{false, true, true, 0},
                                           OwnerCase{false, true, false, 3}, OwnerCase{false, false, false, 0}));

TEST_F(KDSEUnitListTest, ARefillWithoutTheChosenClassEndsPlacementAndOneWithItKeepsIt) {
  KDUIFSELBUnitList& theList = Tab()->GetUnitList();
  theList.SelectLine(theList.FindClass(602));
  Tab()->BeginPlacement();
  ASSERT_TRUE(Tab()->GetPlacing());
  EXPECT_EQ(Tab()->GetPlacingClassID(), 602);
  Tab()->SetSortRadio(1);  // the class is still listed: its line is chosen again
  EXPECT_TRUE(Tab()->GetPlacing());
  EXPECT_EQ(theList.GetSelectedClassID(), 602);
  Tab()->ChooseUnitType(3);  // only the hall
  EXPECT_FALSE(Tab()->GetPlacing());
  EXPECT_EQ(Lines(), std::vector<std::string>{"1: Hall"});
}

TEST_F(KDSEUnitListTest, TheDrawnButtonsListBoxFilterBoxAndRadiosWorkTheClassList) {
  ClickTab(kSETabUnits);
  UIListBox* theBox = Tab()->GetUnitListBox();
  ASSERT_NE(theBox, nullptr);
  const auto BoxLines = [theBox] {
    std::vector<std::string> theLines;
    for (uint32_t i = 0; i < theBox->GetLineCount(); ++i) theLines.push_back(theBox->GetLine(i));
    return theLines;
  };
  EXPECT_EQ(BoxLines(), (std::vector<std::string>{"Archer", "Bowman", "Spearman"}));
  Click(*Editor()->GetControlByID(kSEUFirstTypeButton + 3));
  EXPECT_EQ(KDSEUnit::GetUnitTypeFilter(), 3);
  EXPECT_EQ(BoxLines(), std::vector<std::string>{"Hall"});
  Click(*Editor()->GetControlByID(kSEUFirstTypeButton + 5));
  ASSERT_EQ(BoxLines(), Lines());
  // A click on the second line chooses the bowman and placement begins.
  const UIRectangle& thePlace = theBox->GetRectangle();
  const float theLine = static_cast<float>(theBox->GetPixelHeight()) + 4.0f;
  const UIPoint thePoint{thePlace.mLeft + 5.0f, thePlace.mTop + theLine * 1.5f};
  Editor()->MouseDown(thePoint, 0);
  Editor()->MouseUp(thePoint, 0);
  EXPECT_TRUE(Tab()->GetPlacing());
  EXPECT_EQ(Tab()->GetPlacingClassID(), 602);
  int32_t theSelected = -1;
  EXPECT_EQ(theBox->GetCurrentSelection(theSelected), 0);
  EXPECT_EQ(theSelected, 1);
  // Below the last line: nothing chosen, placement ends.
  const UIPoint theBelow{thePlace.mLeft + 5.0f, thePlace.mTop + theLine * 3.5f};
  Editor()->MouseDown(theBelow, 0);
  Editor()->MouseUp(theBelow, 0);
  EXPECT_FALSE(Tab()->GetPlacing());
  // The filter box: the players' trees hold none of these classes.
  Click(*Editor()->GetControlByID(kSEUCivFilterCheck));
  EXPECT_TRUE(Tab()->GetCivilizationFilter());
  EXPECT_TRUE(BoxLines().empty());
  Click(*Editor()->GetControlByID(kSEUCivFilterCheck));
  EXPECT_EQ(BoxLines(), (std::vector<std::string>{"Archer", "Bowman", "Spearman"}));
  // The sort radios: the epoch radio sorts by epoch, checked alone.
  Click(*Editor()->GetControlByID(kSEUFirstSortRadio + 1));
  EXPECT_EQ(Tab()->GetSortMode(), 1);
  EXPECT_EQ(BoxLines(), (std::vector<std::string>{"2: Archer", "2: Bowman", "3: Spearman"}));
  EXPECT_FALSE(Editor()->GetControl<UICheckBox>(kSEUFirstSortRadio)->GetChecked());
  // The owner radios: nature takes the filter off; the player radio puts it back.
  Click(*Editor()->GetControlByID(kSEUCivFilterCheck));
  EXPECT_TRUE(BoxLines().empty());
  Click(*Editor()->GetControlByID(kSEUNatureRadio));
  EXPECT_EQ(Tab()->GetOwnerMode(), 0);
  EXPECT_EQ(BoxLines().size(), 3u);
  Click(*Editor()->GetControlByID(kSEUPlayerRadio));
  EXPECT_EQ(Tab()->GetOwnerMode(), 1);
  EXPECT_TRUE(BoxLines().empty());
  EXPECT_FALSE(Editor()->GetControl<UICheckBox>(kSEUNatureRadio)->GetChecked());
}

// Typing on the map view, with no control holding the focus, works the
// class list as a click on a line does: the next class starting with the
// letter is chosen and its placement begins.
TEST_F(KDSEUnitListTest, ATypedLetterChoosesTheNextClassStartingWithItAndPlacesIt) {
  ClickTab(kSETabUnits);
  OpenEditor();
  gISKeyboard->StartThread();
  const auto Type = [this](uint32_t inCharacter) {
    gUIManager->UpdateTranslatedKey(inCharacter, 0);
    Settle();
  };
  struct Key {
    uint32_t mCharacter;
    int32_t mClassID;
  };
  // Archer, Bowman, Spearman; "z" starts no line and changes nothing.
  for (const Key& theKey : {Key{'s', 600}, Key{'B', 602}, Key{'a', 601}, Key{'z', 601}}) {
    SCOPED_TRACE(static_cast<char>(theKey.mCharacter));
    Type(theKey.mCharacter);
    EXPECT_TRUE(Tab()->GetPlacing());
    EXPECT_EQ(Tab()->GetPlacingClassID(), theKey.mClassID);
    EXPECT_EQ(Tab()->GetUnitList().GetSelectedClassID(), theKey.mClassID);
    int32_t theShown = -1;
    ASSERT_EQ(Tab()->GetUnitListBox()->GetCurrentSelection(theShown), 0);
    EXPECT_EQ(Tab()->GetUnitList().GetClassID(static_cast<uint32_t>(theShown)), theKey.mClassID);
  }
  // A released keyboard's late characters choose nothing.
  gISKeyboard->StopThread();
  Type('s');
  EXPECT_EQ(Tab()->GetPlacingClassID(), 601);
  gISKeyboard->StartThread();
  Type('s');
  EXPECT_EQ(Tab()->GetPlacingClassID(), 600);
  // More classes than the box shows: the spearman's line, past the box,
  // comes into view when a letter chooses it.
  for (int32_t i = 0; i < 20; ++i) AddClass(610 + i, 5, "Militia " + std::to_string(10 + i));
  Tab()->SetCivilizationFilter(false);  // a forced refill
  UIListBox* const theBox = Tab()->GetUnitListBox();
  ASSERT_EQ(theBox->GetLineCount(), 23u);
  ASSERT_LT(theBox->GetShownLineCount(), 22u);
  Type('a');
  EXPECT_EQ(theBox->GetTopLine(), 0u);
  Type('s');
  ASSERT_EQ(Tab()->GetPlacingClassID(), 600);
  const uint32_t theLine = static_cast<uint32_t>(Tab()->GetUnitList().FindClass(600));
  EXPECT_EQ(theLine, 22u);
  EXPECT_GT(theBox->GetTopLine(), 0u);
  EXPECT_LT(theLine, theBox->GetTopLine() + theBox->GetShownLineCount());
}

// The tab's panel picture lies behind its left controls while the tab is
// current and goes with it; the other tabs' view reaches the window's edge.
TEST_F(KDSEUnitListTest, ThePanelPictureIsDrawnBehindTheTabsControlsOnlyWhileTheTabIsCurrent) {
  const UIBackground* thePanel = Tab()->GetPanelBitmap();
  ASSERT_NE(thePanel, nullptr);
  ASSERT_EQ(Editor()->GetBackgroundByID(kSEUPanelBackground), thePanel);
  EXPECT_EQ(thePanel->GetPicture(), "scenunit");
  // The left panel up to the view (x 225) and the lower panel (y 438), in
  // pixels of the 1024 x 768 window.
  const UIRectangle& thePlace = thePanel->GetRectangle();
  EXPECT_FLOAT_EQ(thePlace.mLeft, 0.0f);
  EXPECT_FLOAT_EQ(thePlace.mTop, 0.0f);
  EXPECT_NEAR(thePlace.mWidth, 225.0f * 1024.0f / 800.0f, 1.0f);
  EXPECT_NEAR(thePlace.mHeight, 438.0f * 768.0f / 600.0f, 1.0f);
  // Where the picture falls in the form's drawing: -1 when not drawn, else
  // its place, with the place of the first control drawn after it.
  const auto Drawn = [this](size_t& outFirstControl) {
    UIDrawList theItems;
    Editor()->DrawBackgrounds();
    Editor()->CopyData(theItems);
    const UIControl* theList = Tab()->GetUnitListBox();
    UIDrawList theListItems;
    theList->CopyData(theListItems);
    int32_t theAt = -1;
    outFirstControl = theItems.size();
    for (size_t i = 0; i < theItems.size(); ++i) {
      if (theItems[i].mKind == UIDrawItem::kPicture && theItems[i].mPicture == "scenunit") theAt = static_cast<int32_t>(i);
      const bool theListBack = !theListItems.empty() && theItems[i].mKind == theListItems.front().mKind &&
                               theItems[i].mRectangle.mLeft == theListItems.front().mRectangle.mLeft &&
                               theItems[i].mRectangle.mTop == theListItems.front().mRectangle.mTop;
      if (theListBack && outFirstControl == theItems.size()) outFirstControl = i;
    }
    return theAt;
  };
  OpenEditor();
  size_t theList = 0;
  EXPECT_EQ(Drawn(theList), -1) << "the Map tab is current";
  ClickTab(kSETabUnits);
  const int32_t theAt = Drawn(theList);
  ASSERT_GE(theAt, 0);
  EXPECT_LT(static_cast<size_t>(theAt), theList) << "the picture covers the class list";
  // The picture's whole 256 x 256 source stretched over the whole panel.
  const auto* theFramed = dynamic_cast<const KDUIBGenericBackground*>(thePanel);
  ASSERT_NE(theFramed, nullptr);
  ASSERT_EQ(theFramed->GetPieces().size(), 1u);
  const KDUIBGenericBackground::Piece& thePiece = theFramed->GetPieces().front();
  EXPECT_EQ(thePiece.mTexture, "scenunit");
  EXPECT_FALSE(thePiece.mTiled);
  EXPECT_FLOAT_EQ(thePiece.mSource.mWidth, 256.0f);
  EXPECT_FLOAT_EQ(thePiece.mSource.mHeight, 256.0f);
  EXPECT_FLOAT_EQ(thePiece.mDestination.mWidth, thePlace.mWidth);
  EXPECT_FLOAT_EQ(thePiece.mDestination.mHeight, thePlace.mHeight);
  ClickTab(kSETabTerrain);
  EXPECT_FALSE(thePanel->GetShown());
  EXPECT_EQ(Drawn(theList), -1);
  ClickTab(kSETabUnits);
  EXPECT_TRUE(thePanel->GetShown());
}

// The help line names the control under the pointer that has a help text,
// beside the pointer and clear of it, and clears over any other control and
// over the view.
TEST_F(KDSEUnitListTest, TheHelpLineNamesTheButtonUnderThePointerAndClearsWhenItLeaves) {
  for (uint32_t theString : {8500u, 8501u, 8502u, 8503u, 8504u, 8505u, 8509u, 8516u}) {
    mStrings.SetString(theString, UWideString("help " + std::to_string(theString)));
  }
  OpenEditor();
  ClickTab(kSETabUnits);
  ASSERT_NE(gISMouse, nullptr);
  gISMouse->StartThread();
  const auto Rest = [this](const UIPoint& inPoint) {
    GEInputEvent theMove;
    theMove.mKind = GEInputEvent::kMouseMove;
    theMove.mX = static_cast<int32_t>(inPoint.mX);
    theMove.mY = static_cast<int32_t>(inPoint.mY);
    GEPushInputEvent(theMove);
    Settle();
  };
  const auto Centre = [](const UIControl& inControl) {
    const UIRectangle& r = inControl.GetRectangle();
    return UIPoint{r.mLeft + r.mWidth / 2, r.mTop + r.mHeight / 2};
  };
  struct Case {
    const char* mWhat;
    const UIControl* mControl;  ///< null: the view
    std::string mText;
  };
  const UIControl* theTypes = Editor()->GetControlByID(kSEUFirstTypeButton);
  ASSERT_NE(dynamic_cast<const KDUIFSEBUnitType*>(theTypes), nullptr);
  const std::vector<Case> theCases{
      {"first type button", theTypes, "help 8501"},
      {"the view", nullptr, ""},
      {"resources button", Editor()->GetControlByID(kSEUFirstTypeButton + 1), "help 8505"},
      {"others button", Editor()->GetControlByID(kSEUFirstTypeButton + 5), "help 8500"},
      {"class list, no help", Tab()->GetUnitListBox(), ""},
      {"facing button", Editor()->GetControlByID(kSEURotationButton), "help 8516"},
      {"Units tab button", Editor()->GetTabButton(kSETabUnits), "help 8509"},
      {"undo button, no help", Editor()->GetControlByID(kSEUndoButton), ""},
  };
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mWhat);
    const UIPoint thePoint = theCase.mControl != nullptr ? Centre(*theCase.mControl) : UIPoint{700.0f, 300.0f};
    Rest(thePoint);
    ASSERT_EQ(gISMouse->GetX(), static_cast<int32_t>(thePoint.mX));
    EXPECT_EQ(Editor()->FindControlAt(thePoint), theCase.mControl);
    EXPECT_EQ(Editor()->GetHelpText(), theCase.mText);
    EXPECT_EQ(Editor()->GetHelpShown(), !theCase.mText.empty());
    if (theCase.mText.empty()) continue;
    // The label fits the window and leaves the pointer on the control.
    const UIRectangle& theLabel = Editor()->GetControlByID(kSEHelpLabel)->GetRectangle();
    EXPECT_GE(theLabel.mLeft, 0.0f);
    EXPECT_GE(theLabel.mTop, 0.0f);
    EXPECT_LE(theLabel.mLeft + theLabel.mWidth, 1024.0f);
    EXPECT_LE(theLabel.mTop + theLabel.mHeight, 768.0f);
    EXPECT_FALSE(thePoint.mY >= theLabel.mTop && thePoint.mY <= theLabel.mTop + theLabel.mHeight &&
                 thePoint.mX >= theLabel.mLeft && thePoint.mX <= theLabel.mLeft + theLabel.mWidth);
  }
  // Leaving the editor's tab for another keeps no text of a hidden control.
  Rest(Centre(*theTypes));
  ASSERT_TRUE(Editor()->GetHelpShown());
  ClickTab(kSETabMap);
  EXPECT_FALSE(Editor()->GetHelpShown());
  EXPECT_EQ(Editor()->GetHelpText(), "");
}

TEST_F(KDSEUnitListTest, TheListOffersClassIdsFromZeroThroughTheTableLookUp) {
  AddClass(0, 5, "Aardvark");
  Tab()->SetCivilizationFilter(false);  // a forced refill
  EXPECT_EQ(Tab()->GetUnitList().GetClassID(0), 0);
  EXPECT_EQ(Lines().front(), "Aardvark");
}

// ---- Placement -------------------------------------------------------------

class KDSEPlaceTest : public KDSEUnitFixture {
 protected:
  /// A ghost of the class standing on tile (x, y), placeable or not.
  KDGhostUnit* Ghost(int32_t inClassID, uint32_t inOwner, int32_t inX, int32_t inY, bool inPlaceable, bool inAppend) {
    KDCreateBuildingGhosts(inClassID, mPlayers[inOwner], 0.0f, inAppend);
    KDGhostUnit* theGhost = KDGetGhost(KDGetGhostCount() - 1);
    theGhost->mTileX = inX;
    theGhost->mTileY = inY;
    theGhost->mTransformation(3, 0) = static_cast<float>(inX);
    theGhost->mTransformation(3, 1) = static_cast<float>(inY);
    theGhost->mPlaceable = inPlaceable ? 1 : 0;
    return theGhost;
  }
  int32_t MediaCount(int32_t inClassID, uint32_t inOwner) {
    return mPlayers[inOwner]->GetClassUpgrade(inClassID)->GetMediaUseCount();
  }
};

TEST_F(KDSEPlaceTest, ABuildingStandsBuiltOnItsGhostsPlaceAndTheMediaCountReturns) {
  AddClass(604, 2, "Hall", "FootprintSize = 3\n");
  const int32_t theStart = MediaCount(604, 2);
  Ghost(604, 2, 10, 10, true, false);
  ASSERT_TRUE(Tab()->GetPlaceUnitAction()->Prepare(2, -1));
  KDDeleteGhosts();
  Run();
  const std::vector<KDUnit*> theHalls = UnitsOf(2, 604);
  ASSERT_EQ(theHalls.size(), 1u);
  const GE3DPoint thePosition = theHalls[0]->GetPosition();
  EXPECT_FLOAT_EQ(thePosition.x, 9.0f);
  EXPECT_FLOAT_EQ(thePosition.y, 9.0f);
  EXPECT_FLOAT_EQ(thePosition.z, mMap->GetTileElevation(9, 9));
  EXPECT_NE(theHalls[0]->mComplexUnit->mIsComplete, 0);
  EXPECT_EQ(MediaCount(604, 2), theStart);
}

TEST_F(KDSEPlaceTest, AllOrNothingGhostsPlaceNothingWhenOneIsInvalidAndGiveEveryHoldBack) {
  KDUnitClass* theFence = AddClass(605, 5, "Fence post");
  theFence->mFlags.Set(55);
  KDUnitClass* theCart = AddClass(606, 16, "Cart");
  theCart->mContainerValues.mPassengerCapacity = 4;
  KDComplexUnit* theTransport = MakeUnit(theCart, 30.0f, 30.0f, 1);
  theTransport->mFreePassengerCapacity = 4;
  const int32_t theStart = MediaCount(605, 1);
  const int32_t theReferences = theTransport->GetReferenceCount();
  Ghost(605, 1, 20, 20, true, false);
  Ghost(605, 1, 21, 20, true, true);
  Ghost(605, 1, 22, 20, false, true);
  EXPECT_FALSE(Tab()->GetPlaceUnitAction()->Prepare(1, static_cast<int32_t>(theTransport->mUnitID)));
  EXPECT_EQ(Tab()->GetPlaceUnitAction()->GetRecordCount(), 0u);
  KDDeleteGhosts();
  Run();
  EXPECT_TRUE(UnitsOf(1, 605).empty());
  EXPECT_EQ(MediaCount(605, 1), theStart);
  EXPECT_EQ(theTransport->GetReferenceCount(), theReferences);
}

// A camera unit placed anywhere stands under the view's eye and turns as
// the view turns, whatever place and turn its ghost had. (How much of the
// view's tilt it keeps is its class's business: this one stands level.)
TEST_F(KDSEPlaceTest, ACameraUnitTakesTheViewsPlaceAndTurn) {
  AddClass(kSECameraClass, 5, "Camera");
  GETransformation theView;
  theView.Set(GE3DPoint(20.0f, 22.0f, 30.0f), 0.7f, -0.4f, 0.0f);
  gWorld.SetViewTransformation(theView);
  struct ViewBack {
    ~ViewBack() { gWorld.SetViewTransformation(GETransformation{}); }
  } theBack;
  Ghost(kSECameraClass, 1, 5, 6, true, false)->SetYaw(2.0f);
  ASSERT_TRUE(Tab()->GetPlaceUnitAction()->Prepare(1, -1));
  KDDeleteGhosts();
  Run();
  const std::vector<KDUnit*> theCameras = UnitsOf(1, kSECameraClass);
  ASSERT_EQ(theCameras.size(), 1u);
  const GE3DPoint thePosition = theCameras[0]->GetPosition();
  EXPECT_FLOAT_EQ(thePosition.x, 20.0f);
  EXPECT_FLOAT_EQ(thePosition.y, 22.0f);
  ASSERT_NE(theCameras[0]->mComplexUnit, nullptr);
  // The unit's forward row points along the view's yaw.
  const UMMatrix& theModel = theCameras[0]->mComplexUnit->mModelTransformation;
  EXPECT_NEAR(std::atan2(theModel(0, 1), theModel(0, 0)), 0.7f, 1e-4f);
}

TEST_F(KDSEPlaceTest, PlacingOverAnOwnTransportWithRoomLoadsItAndSelectsTheTransport) {
  KDUnitClass* theSoldier = AddClass(607, 5, "Soldier");
  KDUnitClass* theCart = AddClass(606, 16, "Cart");
  theCart->mContainerValues.mPassengerCapacity = 4;
  KDComplexUnit* theTransport = MakeUnit(theCart, 30.0f, 30.0f, 2);
  theTransport->mFreePassengerCapacity = 4;
  KDComplexUnit* theOther = MakeUnit(theSoldier, 5.0f, 5.0f, 2);
  Editor()->AddToSelection(theOther);
  Ghost(607, 2, 30, 30, true, false);
  ASSERT_TRUE(Tab()->GetPlaceUnitAction()->Prepare(2, static_cast<int32_t>(theTransport->mUnitID)));
  KDDeleteGhosts();
  Run();
  ASSERT_EQ(theTransport->GetCargoCount(), 1);
  EXPECT_EQ(theTransport->mPassengers[0]->mUnitClass, theSoldier);
  EXPECT_EQ(SelectedIDs(), std::vector<uint32_t>{theTransport->mUnitID});
  EXPECT_EQ(Tab()->GetCargoIDs(), std::vector<uint32_t>{theTransport->mPassengers[0]->mUnitID});
  // Another player's transport takes nothing.
  Ghost(607, 1, 30, 30, true, false);
  ASSERT_TRUE(Tab()->GetPlaceUnitAction()->Prepare(1, static_cast<int32_t>(theTransport->mUnitID)));
  KDDeleteGhosts();
  Run();
  EXPECT_EQ(theTransport->GetCargoCount(), 1);
  EXPECT_EQ(UnitsOf(1, 607).size(), 1u);
}

TEST_F(KDSEPlaceTest, TheLoaderThreadMakesTheFirstGhostOfTheChosenClassWithTheTabsFacing) {
  AddClass(607, 5, "Soldier");
  OpenEditor();
  ClickTab(kSETabUnits);
  Tab()->SetCivilizationFilter(false);
  Tab()->ChooseUnitType(5);
  Tab()->GetUnitList().SelectLine(Tab()->GetUnitList().FindClass(607));
  Tab()->BeginPlacement();
  ASSERT_NE(Editor()->GetLoadThread(), nullptr);
  // The ghost's model comes from the load thread.
  ASSERT_TRUE(RunUntil([] { return KDGetGhostCount() == 1; }));
  Settle();
  EXPECT_EQ(KDGetGhost(0)->mUnitClass->mClassID, 607);
  float theFacing = Tab()->GetPlacementFacing();
  KDGetUnitClass(607)->SnapPlacementYaw(theFacing);
  EXPECT_FLOAT_EQ(KDGetGhost(0)->mYaw, theFacing);
  Tab()->EndPlacement();
  EXPECT_EQ(KDGetGhostCount(), 0u);
}

// ---- Civilization change ---------------------------------------------------

class KDSEChangeCivTest : public KDSEUnitFixture {
 protected:
  void SetUp() override {
    KDSEUnitFixture::SetUp();
    if (HasFatalFailure()) return;
    // Class 610 stands for 600 in civilization 4; 620 has no equivalent. Every
    // technology is open to civilizations 3 and 4.
    KDTestLoadTableText(kkdttCivSpecificUnitDefines,
                        "table = DBCivSpecificUnitDefinesTableName\n[record]\nID = 0\n"
                        "SlotClasses = 0 0 600 610 0 0 0 0 0\nSlotSets = -1 -1 -1 -1 -1 -1 -1 -1 -1\n"
                        "Slot10Class = 0\nSlot10Set = -1\nSlot11Class = 0\nSlot11Set = -1\n");
    AddClass(600, 5, "Soldier", "TechTreeID = 2001\n");
    mGuard = AddClass(610, 5, "Guard", "TechTreeID = 2001\n");
    mGuard->mBaseHitPoints = 150;
    mUpgrades.back()->mHitPoints = 150;
    AddClass(620, 5, "Scout", "TechTreeID = 2002\n");
    for (KDPlayer* thePlayer : mPlayers) {
      ASSERT_EQ(KDLoadTestTree(*thePlayer->mTechTree, {KDTestTech{.mID = 2001}, KDTestTech{.mID = 2002}}), keseOK);
      thePlayer->mTechTree->mCivilization = 3;
    }
  }
  void TearDown() override {
    HoldReplacementsOfClass(610);
    KDDuvozerCivilizationTable::Release();
    KDCivSpecificUnitDefine::Release();
    KDSEUnitFixture::TearDown();
  }
  /// Civilizations 3 and 4 for every epoch, named "Civ 3" and "Civ 4".
  void LoadCivilizations() {
    std::vector<KDSEField> theFields;
    for (uint32_t i = 1; i <= 2; ++i) {
      const int32_t theID = static_cast<int32_t>(i) + 2;
      theFields.insert(theFields.end(), {{i, 4, theID}, {i, 208, 9000 + theID}, {i, 212, 0}, {i, 216, 12}});
      mStrings.SetString(static_cast<uint32_t>(9000 + theID), UWideString("Civ " + std::to_string(theID)));
    }
    FSMemoryFile theTable = KDSEMakeTable(3, 344, theFields);
    ASSERT_EQ(KDDuvozerCivilizationTable::Load(theTable), keseOK);
  }
  KDUnitClass* mGuard = nullptr;
};

TEST_F(KDSEChangeCivTest, OnlyLivingConvertibleUnitsAreReplacedInPlaceOnce) {
  KDComplexUnit* theSoldier = MakeUnit(KDGetUnitClass(600), 12.0f, 14.0f, 2);
  theSoldier->mHitPoints = 50;
  KDComplexUnit* theDead = MakeUnit(KDGetUnitClass(600), 20.0f, 20.0f, 2);
  theDead->mHitPoints = 0;
  KDComplexUnit* theScout = MakeUnit(KDGetUnitClass(620), 22.0f, 20.0f, 2);
  KDComplexUnit* theOtherPlayers = MakeUnit(KDGetUnitClass(600), 24.0f, 20.0f, 1);
  ASSERT_EQ(KDGetUnitClass(600)->GetEquivalentForCivilization(4), mGuard);
  ASSERT_EQ(KDGetUnitClass(620)->GetEquivalentForCivilization(4), nullptr);
  auto* theAction = new KDSEAChangeCiv(4, nullptr, nullptr, 2);
  KDQueueInterfaceAction(theAction);
  theAction->Dereference();
  Run();
  EXPECT_EQ(mPlayers[2]->mTechTree->mCivilization, 4);
  const std::vector<KDUnit*> theGuards = UnitsOf(2, 610);
  ASSERT_EQ(theGuards.size(), 1u);
  EXPECT_EQ(theGuards[0]->mTileX, theSoldier->mTileX);
  EXPECT_EQ(theGuards[0]->mTileY, theSoldier->mTileY);
  EXPECT_EQ(theGuards[0]->mHitPoints, 75);  // half of the new maximum
  EXPECT_FALSE(Alive(theSoldier));
  EXPECT_EQ(theDead->mUnitClass->mClassID, 600);
  EXPECT_TRUE(Alive(theScout));
  EXPECT_TRUE(Alive(theOtherPlayers));
  EXPECT_TRUE(UnitsOf(1, 610).empty());
}

TEST_F(KDSEChangeCivTest, TheDrawnCivilizationBoxChangesTheChosenPlayersCivilizationAndConvertsItsUnits) {
  LoadCivilizations();
  KDComplexUnit* theSoldier = MakeUnit(KDGetUnitClass(600), 12.0f, 14.0f, 2);
  KDComplexUnit* theOthers = MakeUnit(KDGetUnitClass(600), 16.0f, 14.0f, 1);
  OpenEditor();
  ClickTab(kSETabUnits);
  // The form's player box stands on the tab, filled with the players.
  UIComboBox* thePlayers = Editor()->GetPlayerComboBox();
  ASSERT_TRUE(thePlayers->IsShown());
  ASSERT_GE(thePlayers->GetLineCount(), 2u);
  UIComboBox* theBox = Tab()->GetCivilizationBox();
  ASSERT_NE(theBox, nullptr);
  ASSERT_TRUE(theBox->IsShown());
  const auto Chosen = [](UIComboBox* inBox) {
    int32_t theLine = -1;
    return inBox->GetCurrentSelection(theLine) == 0 ? inBox->GetLine(static_cast<uint32_t>(theLine)) : std::string();
  };
  EXPECT_EQ(Chosen(theBox), "Civ 3");
  // Player 2 is chosen, then the box's next line: civilization 4.
  Click(*thePlayers);
  Settle();
  ASSERT_EQ(Tab()->GetCurrentPlayerIndex(), 2);
  Click(*theBox);
  Run();
  EXPECT_EQ(mPlayers[2]->mTechTree->mCivilization, 4);
  EXPECT_EQ(mPlayers[1]->mTechTree->mCivilization, 3);
  EXPECT_FALSE(Alive(theSoldier));
  const std::vector<KDUnit*> theGuards = UnitsOf(2, 610);
  ASSERT_EQ(theGuards.size(), 1u);
  EXPECT_EQ(theGuards[0]->mTileX, theSoldier->mTileX);
  EXPECT_TRUE(Alive(theOthers));
  EXPECT_EQ(Chosen(theBox), "Civ 4");
  // The box belongs to players: the nature radio hides it, the player radio shows it.
  Click(*Editor()->GetControlByID(kSEUNatureRadio));
  EXPECT_FALSE(theBox->IsShown());
  Click(*Editor()->GetControlByID(kSEUPlayerRadio));
  EXPECT_TRUE(theBox->IsShown());
  // Leaving the tab takes the player box with it.
  ClickTab(kSETabMap);
  EXPECT_FALSE(thePlayers->IsShown());
}

TEST_F(KDSEChangeCivTest, NaturePlayersMissingOrTheSameCivilizationChangeNothingButEndPlacement) {
  KDComplexUnit* theSoldier = MakeUnit(KDGetUnitClass(600), 12.0f, 14.0f, 2);
  Tab()->SetCivilizationFilter(false);
  Tab()->ChooseUnitType(5);
  Tab()->GetUnitList().SelectLine(0);
  for (int32_t thePlayer : {0, 7, 2}) {
    Tab()->BeginPlacement();
    // Player 2 already has civilization 3.
    auto* theAction = new KDSEAChangeCiv(thePlayer == 2 ? 3 : 4, nullptr, nullptr, thePlayer);
    KDQueueInterfaceAction(theAction);
    theAction->Dereference();
    Run();
    EXPECT_EQ(Tab()->GetPlacing(), thePlayer != 2) << thePlayer;
  }
  for (KDPlayer* thePlayer : mPlayers) EXPECT_EQ(thePlayer->mTechTree->mCivilization, 3);
  EXPECT_TRUE(Alive(theSoldier));
  EXPECT_TRUE(UnitsOf(2, 610).empty());
}

}  // namespace
