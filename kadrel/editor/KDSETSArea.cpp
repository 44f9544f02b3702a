// The area editor: its controls, the drag and the tile pick on the map, the
// outline, the combination and the centring of the camera.
#include "kadrel/editor/KDSETSArea.h"

#include <cmath>

#include "engine/is/ISMouse.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEAPaintArea.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDSETSCallEvent.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Lets the designer give an area a location on the map and edit its name, kind and combination.
// FillControls loads the area into a working copy (rectangle, reference tile and their flags), the
// mouse changes that copy and not the area, and ReadControls writes it back. The mode decides
// whether the mouse drags a rectangle through BeginDrag, ExtendDrag and EndDrag or sets one tile
// on release. Tiles are found through a replaceable pick function, and the location shows as an
// outline in the form's brush bar.
constexpr uint32_t kAEGroup = 11;
// User areas follow the built-in ones in the manager, so entry 0 of this editor's list is the
// manager's area kBuiltInAreas. An index taken from mCurrentIndex needs this added before it goes
// to the manager.
constexpr int32_t kAEOffset = KDScenarioManager::kBuiltInAreas;
constexpr uint32_t kAEKindNames = 30700, kAECenterText = 30325, kAENoLocationText = 30326, kAECombineText = 30715,
                   kAEOperationNames = 30720;
constexpr int32_t kAEKinds = 3, kAEOperations = 5;

KDSETSArea::TilePick sAEPick = &KDSETSArea::PickTile;

// Halves go up, also below zero: 4.5 gives 5 and -2.5 gives -2. A plain cast would cut towards
// zero.
int32_t AERound(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

int32_t AESelection(const UIListBoxBase* inBox) {
  int32_t theLine = -1;
  return inBox->GetCurrentSelection(theLine) == 0 ? theLine : -1;
}

KDSEBrushBar* AEOutline(KDSETriggerScreen* inScreen) { return inScreen->GetForm()->GetBrushBar(); }
}  // namespace

// Left and top belong to the view, right and bottom do not: with mLeft 0 and mRight 800, x 799 is
// inside and 800 is outside.
bool KDSETSMouseInView(const GE2DPoint& inPoint) {
  return inPoint.x >= static_cast<float>(g3DViewport.mLeft) && inPoint.x < static_cast<float>(g3DViewport.mRight) &&
         inPoint.y >= static_cast<float>(g3DViewport.mTop) && inPoint.y < static_cast<float>(g3DViewport.mBottom);
}

bool KDSETSArea::PickTile(const GE2DPoint& inPoint, bool inFlatFallback, int32_t& outColumn, int32_t& outRow) {
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return false;
  const GEViewport& theViewport = KDRenderObject::GetGameViewport();
  if (theMap->GetTileCoordsAtScreenPoint(theViewport, inPoint, outColumn, outRow) != nullptr) return true;
  if (!inFlatFallback) return false;
  // Off the terrain (above the sky line, past the edge) a drag goes on:
  // the pick line is met at the height of the nearest tile.
  int32_t theColumn = 0, theRow = 0;
  if (theMap->GetTileAtScreenPointFlat(theViewport, inPoint, theColumn, theRow) == nullptr) return false;
  GE3DPoint theTile;
  if (!theMap->GetTileLocation(theColumn, theRow, theTile)) return false;
  GELine theLine;
  float t = 0.0f;
  // The tile only lends its height; the column and row come from where the pick line crosses that
  // height, so they can lie away from the flat pick's tile.
  if (!KDGetPickLine(theViewport, inPoint, theLine) || !theLine.GetParameterAtHeight(theTile.z, t)) return false;
  const GE3DPoint thePoint = theLine.GetPoint(t);
  // Converting an infinite or NaN coordinate to an integer is undefined, so such a point counts as
  // no tile.
  if (!std::isfinite(thePoint.x) || !std::isfinite(thePoint.y)) return false;
  outColumn = KDSMRoundToInt(thePoint.x);
  outRow = KDSMRoundToInt(thePoint.y);
  return true;
}

// The pick is shared by every area editor, not kept per object; null puts PickTile back.
void KDSETSArea::SetTilePick(TilePick inPick) { sAEPick = inPick != nullptr ? inPick : &KDSETSArea::PickTile; }

KDSETSArea::KDSETSArea(KDSETriggerScreen* inScreen) : KDSETSBaseObject(inScreen) {
  KDSETriggerScreen& s = *inScreen;
  UIForm* f = s.GetForm();
  using R = KDSETriggerScreen;
  // Everything stays left of the screen's description box (x 520 on).
  mKindComboBox = s.AddControl(new UIComboBox(f, R::Record(kSETAKindCombo, kuictComboBox, std::string()), UIRectangle{230, 300, 200, 19}),
                               kAEGroup, true);
  // The line number doubles as the area's mKind: FillControls selects the line by it and
  // ReadControls stores it, so the order of the texts from kAEKindNames must match the kind
  // values.
  for (int32_t i = 0; i < kAEKinds; ++i) mKindComboBox->AppendLine(UIMarkup::Escape(R::Text(kAEKindNames + static_cast<uint32_t>(i))));
  mKindComboBox->SetCurrentSelection(0);
  mCenterButton = s.AddControl(new UIButton(f, R::Record(kSETACenterButton, kuictButton, UIMarkup::Escape(R::Text(kAECenterText))),
                                            UIRectangle{435, 298, 80, 22}),
                               kAEGroup, false);
  UIControlRecord theLabel = R::Record(kSETANoLocationLabel, kuictTextLabel, UIMarkup::Escape(R::Text(kAENoLocationText)));
  theLabel.mColour = UIColour{1.0f, 0.0f, 0.0f, 1.0f};
  mNoLocationLabel = s.AddControl(new UITextLabel(f, theLabel, UIRectangle{230, 322, 285, 16}), kAEGroup, true);
  mNoLocationLabel->SetAlignment(2);
  mCombineLabel = s.AddControl(new UITextLabel(f, R::Record(kSETACombineLabel, kuictTextLabel, UIMarkup::Escape(R::Text(kAECombineText))),
                                               UIRectangle{230, 342, 200, 16}),
                               kAEGroup, true);
  mCombineOperationComboBox = s.AddControl(
      new UIComboBox(f, R::Record(kSETACombineOperationCombo, kuictComboBox, std::string()), UIRectangle{230, 362, 130, 19}),
      kAEGroup, true);
  for (int32_t i = 0; i < kAEOperations; ++i) {
    mCombineOperationComboBox->AppendLine(UIMarkup::Escape(R::Text(kAEOperationNames + static_cast<uint32_t>(i))));
  }
  mCombineAreaComboBox = s.AddControl(new KDSETSEScenarioComboBox(f, R::Record(kSETACombineAreaCombo, kuictComboBox, std::string()),
                                                                  UIRectangle{365, 362, 150, 19}, kSETSAreas, kSETSAreas, &s),
                                      kAEGroup, true);
  KDSETSCallEvent::Attach(mKindComboBox, kuitrChanged, [this](uintptr_t inLine) { SetRectangleMode(inLine == 0); });
  KDSETSCallEvent::Attach(mCenterButton, kuitrReleased, [this](uintptr_t) { CenterCameraOnArea(); });
}

KDSETSArea::~KDSETSArea() {
  if (mPaintAction != nullptr) mPaintAction->Dereference();
}

KDSMArea* KDSETSArea::GetArea() const {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  return theManager != nullptr ? theManager->GetArea(mCurrentIndex + kAEOffset) : nullptr;
}

// ---- List operations ----------------------------------------------------------------------

void KDSETSArea::SortAlphabetically() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->SortAreas();
}
void KDSETSArea::MoveDown() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveAreaDown(mCurrentIndex + kAEOffset);
}
void KDSETSArea::MoveUp() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveAreaUp(mCurrentIndex + kAEOffset);
}
void KDSETSArea::DeleteEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DeleteArea(mCurrentIndex + kAEOffset);
  SetOutline(nullptr);
}
void KDSETSArea::DuplicateEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DuplicateArea(mCurrentIndex + kAEOffset);
}
void KDSETSArea::NewEntry() {
  // One past the current entry: with entry 2 shown, the manager gets kAEOffset + 3.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->NewArea(mCurrentIndex + kAEOffset + 1);
}
void KDSETSArea::GetEntryNames(std::vector<UWideString>& outNames) {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListUserAreaNames(outNames);
}

void KDSETSArea::Deactivate() {
  SetOutline(nullptr);
  // Drops an unfinished drag without taking its rectangle, so mRectangle stays as it was before;
  // EndDrag is what keeps the result.
  if (mPaintAction != nullptr) {
    mPaintAction->Dereference();
    mPaintAction = nullptr;
  }
}

// ---- Showing ------------------------------------------------------------------------------

void KDSETSArea::Activate() {
  // Hidden until there is an area to describe: FillControls calls this first and shows the
  // description again only when GetArea finds one.
  mScreen->HideDescription();
  mScreen->ShowSortButton();
  mScreen->ShowShowIDsCheckBox();
  std::vector<UWideString> theAreas;
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListAreaNames(theAreas);
  // SetNames replaces the lines, so the selection is read before and put back after. It is kept by
  // line number, not by name.
  const int32_t theKept = mCombineAreaComboBox->GetSelectedLine();
  mCombineAreaComboBox->SetNames(theAreas);
  mCombineAreaComboBox->SelectLine(theKept);
}

void KDSETSArea::HideControls() {
  for (UIControl* theControl : std::initializer_list<UIControl*>{mNoLocationLabel, mKindComboBox, mCenterButton,
                                                                 mCombineOperationComboBox, mCombineAreaComboBox}) {
    mScreen->SetShown(theControl, false);
  }
}

void KDSETSArea::ShowControls() {
  mScreen->SetShown(mKindComboBox, true);
  mScreen->SetShown(mCombineOperationComboBox, true);
  mScreen->SetShown(mCombineAreaComboBox, true);
  const bool theHas = mHasRectangle != 0 || mHasReferenceTile != 0;
  mScreen->SetShown(mCenterButton, theHas);
  mScreen->SetShown(mNoLocationLabel, !theHas);
}

void KDSETSArea::ShowLocationControls(bool inHasLocation) {
  // The location changes from the map and from the kind combo as well; while the tab's controls
  // are hidden, none of that may bring these two back.
  if (mScreen->GetForm()->GetTabUIHidden()) return;
  mScreen->SetShown(mNoLocationLabel, !inHasLocation);
  mScreen->SetShown(mCenterButton, inHasLocation);
}

void KDSETSArea::SetOutline(const GERectangle* inRectangle) {
  KDSEBrushBar* theBar = AEOutline(mScreen);
  if (theBar == nullptr) return;
  if (inRectangle == nullptr) {
    theBar->mVisible = 0;
    return;
  }
  // The outline keeps the map's convention: bottom is the smaller row.
  theBar->mBrushLeft = inRectangle->mLeft;
  theBar->mBrushRight = inRectangle->mRight;
  theBar->mBrushBottom = inRectangle->mTop;
  theBar->mBrushTop = inRectangle->mBottom;
  theBar->mVisible = 1;
}

void KDSETSArea::ShowOutline() {
  // A location of the other kind does not count: in rectangle mode an area with only a reference
  // tile gets no outline and the warning label.
  if (mRectangleMode != 0 && mHasRectangle != 0) {
    SetOutline(&mRectangle);
  } else if (mRectangleMode == 0 && mHasReferenceTile != 0) {
    // One tile is a rectangle with equal corners, since both bounds are inclusive: tile (7, 3)
    // gives columns 7..7 and rows 3..3.
    const GERectangle theTile{AERound(mReferenceX), AERound(mReferenceY), AERound(mReferenceX), AERound(mReferenceY)};
    SetOutline(&theTile);
  } else {
    SetOutline(nullptr);
    ShowLocationControls(false);
    return;
  }
  ShowLocationControls(true);
}

// Neither location is cleared, so switching the kind and back finds the old rectangle or tile
// again.
void KDSETSArea::SetRectangleMode(bool inOn) {
  mRectangleMode = inOn ? 1 : 0;
  ShowOutline();
}

void KDSETSArea::FillControls() {
  Activate();
  KDSMArea* theArea = GetArea();
  if (theArea == nullptr) return;
  mScreen->ShowDescription();
  mScreen->GetNameBox()->SetText(theArea->mName.ToUTF8());
  mScreen->GetDescriptionBox()->SetText(theArea->mDescription.ToUTF8());
  const KDSMRectangle& r = theArea->mRectangle;
  // The record keeps the map's convention (top is the larger row).
  mRectangle = GERectangle{KDSMRoundToInt(r.mLeft), KDSMRoundToInt(r.mBottom), KDSMRoundToInt(r.mRight), KDSMRoundToInt(r.mTop)};
  mReferenceX = static_cast<float>(theArea->mReferenceX);
  mReferenceY = static_cast<float>(theArea->mReferenceY);
  mHasRectangle = theArea->mHasRectangle;
  mHasReferenceTile = theArea->mHasReferenceTile;
  // mLinkedArea is used as the line without kAEOffset, and ReadControls stores the line the same
  // way, so the combo must keep the order and the start of ListAreaNames.
  mCombineAreaComboBox->SelectLine(theArea->mLinkedArea);
  mCombineOperationComboBox->SetCurrentSelection(theArea->mOperator);
  mKindComboBox->SetCurrentSelection(theArea->mKind);
  // Clicks on the map set what the shown kind uses.
  mRectangleMode = theArea->mKind == KDSMArea::kRectangle ? 1 : 0;
  if (mHasRectangle != 0) {
    SetOutline(&mRectangle);
  } else if (mHasReferenceTile != 0) {
    const GERectangle theTile{theArea->mReferenceX, theArea->mReferenceY, theArea->mReferenceX, theArea->mReferenceY};
    SetOutline(&theTile);
  } else {
    SetOutline(nullptr);
  }
  mScreen->SetShown(mNoLocationLabel, mHasRectangle == 0 && mHasReferenceTile == 0);
  mScreen->SetShown(mCenterButton, mHasRectangle != 0 || mHasReferenceTile != 0);
}

void KDSETSArea::ReadControls() {
  KDSMArea* theArea = GetArea();
  if (theArea == nullptr) return;
  theArea->mName = UWideString(mScreen->GetNameBox()->GetText(0));
  theArea->mDescription = UWideString(mScreen->GetDescriptionBox()->GetText(0));
  if (const int32_t theKind = AESelection(mKindComboBox); theKind >= 0) theArea->mKind = theKind;
  // Without a rectangle in the working copy the area's own is left as it is; nothing here removes
  // a location.
  if (mHasRectangle != 0) {
    KDSMRectangle r;
    r.mLeft = static_cast<float>(mRectangle.mLeft);
    r.mRight = static_cast<float>(mRectangle.mRight);
    // Turns the rows back to the record's convention: working rows 4..9, with mTop 4 and mBottom
    // 9, become r.mBottom 4 and r.mTop 9. FillControls does the reverse, so both must change
    // together.
    r.mBottom = static_cast<float>(mRectangle.mTop);
    r.mTop = static_cast<float>(mRectangle.mBottom);
    theArea->SetRectangle(r);
  }
  if (mHasReferenceTile != 0) theArea->SetReferenceTile(AERound(mReferenceX), AERound(mReferenceY));
  if (const int32_t theOperation = AESelection(mCombineOperationComboBox); theOperation >= 0) {
    theArea->mOperator = theOperation;
  }
  if (const int32_t theLinked = mCombineAreaComboBox->GetSelectedLine(); theLinked >= 0) theArea->SetLinkedArea(theLinked);
}

// ---- Centre ---------------------------------------------------------------------------------

bool KDSETSArea::GetCenterTile(int32_t& outColumn, int32_t& outRow) const {
  float x = 0.0f, y = 0.0f;
  if (mRectangleMode != 0) {
    if (mHasRectangle == 0) return false;
    // The bounds are inclusive, so their mean is the middle: columns 3..5 give 4, while 3..6 give
    // 4.5, which AERound turns into 5.
    x = static_cast<float>(mRectangle.mLeft + mRectangle.mRight) / 2.0f;
    y = static_cast<float>(mRectangle.mTop + mRectangle.mBottom) / 2.0f;
  } else {
    if (mHasReferenceTile == 0) return false;
    x = mReferenceX;
    y = mReferenceY;
  }
  outColumn = AERound(x);
  outRow = AERound(y);
  return true;
}

void KDSETSArea::CenterCameraOnArea() {
  int32_t theColumn = 0, theRow = 0;
  if (!GetCenterTile(theColumn, theRow)) return;
  auto* theAction = new KDACenterCamera();
  theAction->CenterOnTile(theColumn, theRow);
  theAction->Dereference();
}

// ---- The map --------------------------------------------------------------------------------

void KDSETSArea::BeginDrag(int32_t inColumn, int32_t inRow) {
  // HandleMapMouse does not start a drag while one runs, but a direct call may, and the older
  // action's reference would then be lost.
  if (mPaintAction != nullptr) mPaintAction->Dereference();
  mPaintAction = new KDSEAPaintArea(inColumn, inRow);
  // The camera does not scroll at the window's edges while dragging, only
  // at the edges of the view.
  if (KDAScroll* theScroll = mScreen->GetForm()->GetScrollAction()) {
    theScroll->mEdgeLeft = static_cast<float>(g3DViewport.mLeft);
    theScroll->mEdgeTop = static_cast<float>(g3DViewport.mTop);
    // The viewport's right and bottom lie just outside it, so the last pixel inside is one less:
    // mRight 1024 gives the edge 1023.
    theScroll->mEdgeRight = static_cast<float>(g3DViewport.mRight - 1);
    theScroll->mEdgeBottom = static_cast<float>(g3DViewport.mBottom - 1);
  }
  SetOutline(&mPaintAction->mRectangle);
  ShowLocationControls(true);
}

void KDSETSArea::ExtendDrag(int32_t inColumn, int32_t inRow) {
  if (mPaintAction != nullptr) mPaintAction->Extend(inColumn, inRow);
}

void KDSETSArea::EndDrag() {
  if (mPaintAction == nullptr) return;
  if (KDAScroll* theScroll = mScreen->GetForm()->GetScrollAction()) {
    // Puts the scrolling edges back at the window's borders: a width of 800 gives 0 and 799. The
    // size 800 by 600 is used when there is no UI manager.
    const float theWidth = gUIManager != nullptr ? static_cast<float>(gUIManager->GetWindowWidth()) : 800.0f;
    const float theHeight = gUIManager != nullptr ? static_cast<float>(gUIManager->GetWindowHeight()) : 600.0f;
    theScroll->mEdgeLeft = 0.0f;
    theScroll->mEdgeTop = 0.0f;
    theScroll->mEdgeRight = theWidth - 1.0f;
    theScroll->mEdgeBottom = theHeight - 1.0f;
  }
  // Copied before the reference is dropped, because the rectangle lives in the action, which may
  // be gone after Dereference.
  mRectangle = mPaintAction->mRectangle;
  mHasRectangle = 1;
  mPaintAction->Dereference();
  mPaintAction = nullptr;
  SetOutline(&mRectangle);
  ShowLocationControls(true);
}

void KDSETSArea::SetReferenceTileAt(int32_t inColumn, int32_t inRow) {
  mHasReferenceTile = 1;
  mReferenceX = static_cast<float>(inColumn);
  mReferenceY = static_cast<float>(inRow);
  const GERectangle theTile{inColumn, inRow, inColumn, inRow};
  SetOutline(&theTile);
  ShowLocationControls(true);
}

void KDSETSArea::HandleMapMouse(const GE2DPoint& inMouse) {
  if (gISMouse == nullptr) return;
  bool thePressed = false, theReleased = false;
  for (const ISMouseEvent& theEvent : gISMouse->GetEvents()) {
    if (theEvent.mButton != 0) continue;
    if (theEvent.mKind == ISMouseEvent::kPressed) thePressed = true;
    if (theEvent.mKind == ISMouseEvent::kReleased) theReleased = true;
  }
  if (!KDSETSMouseInView(inMouse)) {
    // A drag let go outside the view ends there, so that it never sticks.
    if (mPaintAction != nullptr && theReleased) EndDrag();
    return;
  }
  int32_t theColumn = 0, theRow = 0;
  if (mRectangleMode != 0 && mPaintAction != nullptr) {
    // The drag goes on only while the button is really down; if it is up without a release event,
    // the drag ends below just the same.
    if (!theReleased && gISMouse->GetButtonDown(0)) {
      if (sAEPick(inMouse, true, theColumn, theRow)) ExtendDrag(theColumn, theRow);
      return;
    }
    // The tile under the release still counts; when the pick fails, the rectangle stays as last
    // extended.
    if (sAEPick(inMouse, true, theColumn, theRow)) ExtendDrag(theColumn, theRow);
    EndDrag();
    return;
  }
  if (mRectangleMode != 0) {
    // A drag has to start on the terrain, so there is no flat fallback. When press and release
    // come in one pass, the drag begins here, and the next call with the mouse in the view finds
    // the button up and ends it.
    if (thePressed && sAEPick(inMouse, false, theColumn, theRow)) BeginDrag(theColumn, theRow);
    return;
  }
  // The release alone sets the tile, wherever the press was.
  if (theReleased && sAEPick(inMouse, false, theColumn, theRow)) SetReferenceTileAt(theColumn, theRow);
}

void KDSETSArea::Update() {
  if (mRectangleMode == 0 || mPaintAction == nullptr || gISMouse == nullptr) return;
  const GE2DPoint theMouse{static_cast<float>(gISMouse->GetX()), static_cast<float>(gISMouse->GetY())};
  int32_t theColumn = 0, theRow = 0;
  // Picks again even when the mouse has not moved, so the rectangle keeps up with a camera that
  // scrolls under it. Ending the drag is left to HandleMapMouse.
  if (KDSETSMouseInView(theMouse) && sAEPick(theMouse, true, theColumn, theRow)) ExtendDrag(theColumn, theRow);
}
