// The Elevation tab, its tools and sliders, and the height drag.
#include "kadrel/editor/KDUIFSEElevation.h"

#include <cmath>
#include <string>

#include "engine/es/ESVerify.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDSELoadThread.h"
#include "kadrel/editor/KDUIFSEMap.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr UIColour kETText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kETBack{0.0f, 0.0f, 0.0f, 0.4f};
constexpr uint32_t kETSpaceKey = 57;
constexpr uint32_t kETCliffString = 30503;
// The coarse numbers are a quarter of the fine ones (16 x 4 = 64, 10 x 4 = 40), matching the four
// fine steps per coarse level that ShowToolControls uses.
constexpr uint32_t kETFineRange = 64, kETFineStart = 40, kETCoarseRange = 16, kETCoarseStart = 10;
/// The 3D view in the 800 x 600 layout.
constexpr UIRectangle kETView{0, 0, 800, 438};
// Indexed by KDSEElevationTool, so the order must match that enum: the constructor uses i both for
// the id and for the slot in mTools.
constexpr std::array<uint32_t, 4> kETToolIDs = {kSEEToolFine, kSEEToolCoarse, kSEEToolSlopes, kSEEToolDrag};

UIControlRecord ETRecord(uint32_t inID, uint32_t inType, const std::string& inText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = kETText;
  theRecord.mBackColour = kETBack;
  return theRecord;
}

std::string ETText(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

const KDMap* ETCurrentMap() { return dynamic_cast<const KDMap*>(gWorld.mMap); }

void ETQueue(KDAction* inAction) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(inAction);
  } else {
    inAction->Perform();
  }
}
}  // namespace

// ---- Tool buttons and sliders ------------------------------------------------

void KDSEUIElevationToolButton::Check() {
  // The others are cleared before this one is set, and the trigger fires last, because its handler
  // finds the tool by looking for the checked button and would otherwise show the controls of two.
  for (uint32_t i = 0; i < 4; ++i) {
    KDSEUIElevationToolButton* theOther = mTab->GetToolButton(static_cast<KDSEElevationTool>(i));
    if (theOther != nullptr && theOther != this) theOther->SetChecked(false);
  }
  SetChecked(true);
  FireTrigger(kuitrChanged, 1);
}

bool KDSEUIElevationToolButton::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  if (!GetChecked()) Check();
  return true;
}

// Takes the tool from the buttons' checked state, not from the event's arguments. That lets the
// coarse slider use this class too: moving it runs ShowToolControls again, which refreshes the
// label.
int32_t KDUIEElevationTool::ProcessEvent(UIForm*, uintptr_t) {
  if (mTab == nullptr) return kuieFailed;
  for (uint32_t i = 0; i < 4; ++i) {
    const auto* theButton = mTab->GetToolButton(static_cast<KDSEElevationTool>(i));
    if (theButton != nullptr && theButton->GetChecked()) mTab->ShowToolControls(theButton->GetID());
  }
  return kuieDone;
}

void KDUIFSEESElevation::ChangeRange(uint32_t inValue) {
  if (inValue != GetPosition()) SetPosition(inValue);
  mTab->ShowLevel(mTab->GetSliderLevel());
}

bool KDUIFSEESElevation::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  ChangeRange(PositionAt(inPoint.mX));
  return true;
}

// ---- The paint surface -------------------------------------------------------

KDSEAPaint* KDUIFSEPaintElevation::CreateStrokeAction() {
  mTileMode = 0;  // heights take vertex points, not tiles
  const GE2DPoint theMouse = gUIManager != nullptr ? GE2DPoint(gUIManager->GetMousePoint().mX, gUIManager->GetMousePoint().mY)
                                                   : GE2DPoint();
  // While a height drag is on, a stroke paints the level the drag last reached; otherwise the
  // slider or the space bar decides.
  const int32_t theLevel = mDragging != 0 ? mDragLastLevel : mTab->ChooseStrokeLevel(theMouse);
  return new KDSEAPaintElevation(theLevel, mTab->GetTool());
}

void KDUIFSEPaintElevation::StartDrag(const GE3DPoint& inHit) {
  // Rounds to the nearest vertex: 12.4 gives 12 and 12.5 gives 13. The floor keeps this right
  // below zero, where a plain cast would turn -1.4 into 0 instead of -1.
  mDragColumn = static_cast<int32_t>(std::floor(inHit.x + 0.5f));
  mDragRow = static_cast<int32_t>(std::floor(inHit.y + 0.5f));
  const KDMap* theMap = ETCurrentMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(mDragColumn, mDragRow) : nullptr;
  // The start is kept in fine steps whatever the tool, because DragTo multiplies it by
  // kSEFineStep. The last level is in the tool's own units, because DragTo compares it with a new
  // level of that tool. A missing tile counts as height 0.
  mDragStartLevel = KDSELevelOfHeight(theTile != nullptr ? theTile->GetElevation() : 0.0f, kSEToolFine);
  mDragLastLevel = KDSELevelOfHeight(theTile != nullptr ? theTile->GetElevation() : 0.0f, mTab->GetTool());
  mDragPoint = inHit;
  // Vertical, facing the camera's usual direction.
  mDragPlane = GE3DPlane(inHit, GEVector(1.0f, -1.0f, 0.0f));
  mDragBrushSize = mBrushBar != nullptr ? mBrushBar->GetBrushSize() : 0;
  if (gUIManager != nullptr) mDragMouse = GE2DPoint(gUIManager->GetMousePoint().mX, gUIManager->GetMousePoint().mY);
  mDragging = 1;
}

bool KDUIFSEPaintElevation::DragTo(float inHeight) {
  if (mDragging == 0) return false;
  const KDSEElevationTool theTool = mTab->GetTool();
  if (theTool != kSEToolFine && theTool != kSEToolCoarse) return false;
  // The mouse's rise since the press is added to the vertex's starting height, so the ground moves
  // by the offset and does not jump to the point grabbed. From level 8, a mouse 1.5 higher gives 8
  // x kSEFineStep + 1.5, which is then converted to the tool's level.
  const float h = static_cast<float>(mDragStartLevel) * kSEFineStep + (inHeight - mDragPoint.z);
  const int32_t theLevel = KDSELevelOfHeight(h, theTool);
  // An unchanged level is dropped, so a slow drag makes an action per level and not one per mouse
  // move.
  if (!KDSELevelInRange(theLevel, theTool) || theLevel == mDragLastLevel) return false;
  mDragLastLevel = theLevel;
  auto* theAction = new KDSEAPaintElevation(theLevel, theTool);
  const int32_t s = mDragBrushSize;
  // The square runs s to each side of the vertex: size 2 at column 10, row 20 gives the corners
  // (8, 22) and (12, 18).
  const bool theQueued = theAction->Prepare(mDragColumn - s, mDragRow + s, mDragColumn + s, mDragRow - s);
  if (theQueued) ETQueue(theAction);
  theAction->Dereference();
  return theQueued;
}

bool KDUIFSEPaintElevation::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  const bool theDragTool = mTab->GetTool() == kSEToolDrag;
  // The right button starts a height drag whatever the tool; the left does so only with the drag
  // tool and otherwise goes to the base class. A press that finds no tile is taken but starts
  // nothing.
  if (inButton == 1 || (inButton == 0 && theDragTool)) {
    KDTile* theTile = nullptr;
    GE3DPoint theHit;
    KDPickUnitOrGroundAtScreenPoint(GE2DPoint(inPoint.mX, inPoint.mY), theTile, theHit, false);
    if (theTile == nullptr) return true;
    SetEdgeScrolling(true);
    StartDrag(theHit);
    return true;
  }
  return KDUIFSEPaint::MouseDown(inPoint, inButton);
}

bool KDUIFSEPaintElevation::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // A left release belongs to the drag only when no stroke is running; otherwise it must reach the
  // base class, which handles strokes.
  if (inButton == 1 || (inButton == 0 && mDragging != 0 && mStroking == 0)) {
    mDragging = 0;
    return true;
  }
  return KDUIFSEPaint::MouseUp(inPoint, inButton, inInside);
}

void KDUIFSEPaintElevation::MouseMove(const GE2DPoint& inPoint) {
  if (mDragging != 0 && mStroking == 0) {
    // Update calls this every frame, so a still mouse is turned away before the pick line is
    // worked out. StartDrag stored the press point, so the press itself changes no height.
    if (inPoint.x == mDragMouse.x && inPoint.y == mDragMouse.y) return;
    mDragMouse = inPoint;
    GELine theLine;
    float t = 0.0f;
    if (KDGetPickLine(KDRenderObject::GetGameViewport(), inPoint, theLine) && mDragPlane.Intersects(theLine, t)) {
      DragTo(theLine.GetPoint(t).z);
    }
    return;
  }
  KDUIFSEPaint::MouseMove(inPoint);
}

// ---- The tab -----------------------------------------------------------------

KDUIFSEElevation::KDUIFSEElevation(KDUIFScenarioEditor* inForm) : KDUIFSEMainGroup(inForm) {
  const auto Add = [this](UIControl* inControl, bool inShown) {
    mForm->AddDesignControl(inControl);
    mForm->AddToEntityGroup(inControl, kSEElevationGroup, inShown);
    return inControl;
  };
  mPaint = new KDUIFSEPaintElevation(mForm, kETView, mForm->GetBrushBar(), mForm->GetScrollAction(), this);
  Add(mPaint, true);
  auto* theToolEvent = new KDUIEElevationTool(this);
  const std::array<uint32_t, 4> theStrings = {30465, 30466, 30467, 30496};
  for (uint32_t i = 0; i < 4; ++i) {
    const float theTop = 450.0f + 22.0f * static_cast<float>(i);
    mTools[i] = new KDSEUIElevationToolButton(mForm, ETRecord(kETToolIDs[i], kuictCheckBox, ETText(theStrings[i])),
                                              UIRectangle{220, theTop, 20, 20}, this);
    // The drag tool is made but starts hidden; Activate hides it again and moves the choice off
    // it.
    Add(mTools[i], i != kSEToolDrag);
    // Captions: ids of their own, so that every control of the form is found by id.
    Add(new UITextLabel(mForm, ETRecord(170 + i, kuictTextLabel, ETText(theStrings[i])), UIRectangle{244, theTop, 150, 20}),
        i != kSEToolDrag);
    mTools[i]->SetTriggerEvent(kuitrChanged, theToolEvent);
  }
  theToolEvent->Dereference();
  mCaption1 = static_cast<UITextLabel*>(
      Add(new UITextLabel(mForm, ETRecord(kSEECaption1, kuictTextLabel, ETText(20018)), UIRectangle{420, 450, 160, 20}), true));
  mCaption2 = static_cast<UITextLabel*>(
      Add(new UITextLabel(mForm, ETRecord(kSEECaption2, kuictTextLabel, ETText(20019)), UIRectangle{420, 472, 160, 20}), true));
  mLevelLabel = static_cast<UITextLabel*>(
      Add(new UITextLabel(mForm, ETRecord(kSEELevelLabel, kuictTextLabel, "krtsmMaxElevationLevel"),
                          UIRectangle{420, 494, 60, 20}),
          true));
  mLevelSlider = new KDUIFSEESElevation(mForm, ETRecord(kSEELevelSlider, kuictSlider, std::string()),
                                        UIRectangle{420, 516, 200, 20}, this);
  mLevelSlider->SetRangeMaximum(kETFineRange);
  mLevelSlider->SetPosition(kETFineStart);
  Add(mLevelSlider, true);
  // Shares the fine slider's rectangle, so at most one of the two may be shown; ShowToolControls
  // keeps to that.
  mCoarseLevelSlider = new UISlider(mForm, ETRecord(kSEECoarseLevelSlider, kuictSlider, std::string()),
                                    UIRectangle{420, 516, 200, 20});
  mCoarseLevelSlider->SetRangeMaximum(kETCoarseRange);
  mCoarseLevelSlider->SetPosition(kETCoarseStart);
  Add(mCoarseLevelSlider, false);
  // The coarse slider's label shows fine steps: 40 - 4 x position.
  auto* theCoarseEvent = new KDUIEElevationTool(this);
  mCoarseLevelSlider->SetTriggerEvent(kuitrChanged, theCoarseEvent);
  theCoarseEvent->Dereference();
  // SetChecked is enough here, without Check: the controls were added with the fine slider shown
  // and the coarse one hidden, as this tool needs, and the label is filled next.
  mTools[kSEToolFine]->SetChecked(true);
  ShowLevel(GetSliderLevel());
  // The cliff terrains the designer may choose: entries of kind 1.
  Add(new UITextLabel(mForm, ETRecord(kSEECliffLabel, kuictTextLabel, ETText(kETCliffString)),
                      UIRectangle{640, 450, 150, 20}),
      true);
  mCliffList = new KDSEUITerrainTypeLB(mForm, ETRecord(kSEECliffList, kuictListBox, std::string()),
                                       UIRectangle{640, 472, 150, 80});
  if (!ESVerify(mCliffList != nullptr)) return;
  for (uint32_t i = 0; i < KDCliffTerrainTable::GetCount(); ++i) {
    const KDCliffTerrainEntry* theEntry = KDCliffTerrainTable::Get(i);
    if (theEntry == nullptr || theEntry->mFlag != 1) continue;
    mCliffs.push_back(static_cast<int32_t>(i));
    mCliffList->AppendLine(theEntry->mName.ToUTF8());
  }
  Add(mCliffList, true);
  auto* theCliffEvent = new KDUIECliffTerrainTypeChange(this);
  mCliffList->SetTriggerEvent(kuitrChanged, theCliffEvent);
  theCliffEvent->Dereference();
}

int32_t KDUIECliffTerrainTypeChange::ProcessEvent(UIForm*, uintptr_t) {
  if (mTab == nullptr) return kuieFailed;
  int32_t theLine = -1;
  // A result other than 0 counts as no selection; the -1 then makes ChooseCliff drop the held
  // cliff and take no new one.
  if (mTab->GetCliffList()->GetSelection(theLine) != 0) theLine = -1;
  mTab->ChooseCliff(theLine);
  return kuieDone;
}

int32_t KDUIFSEElevation::GetCliffAt(int32_t inLine) const {
  if (inLine < 0 || static_cast<size_t>(inLine) >= mCliffs.size()) return -1;
  return mCliffs[static_cast<size_t>(inLine)];
}

// Acquire and release find the terrain by the same path from the list line, so a release names the
// terrain its acquire did. If the cliff, the load thread or the terrain is not found, nothing is
// posted.
void KDUIFSEElevation::PostCliffMedia(int32_t inLine, bool inAcquire) {
  const KDCliffTerrainEntry* theCliff = KDCliffTerrainTable::Get(GetCliffAt(inLine));
  KDSELoadThread* theThread = mForm->GetLoadThread();
  if (theCliff == nullptr || theThread == nullptr) return;
  // The cliff's ground is the terrain its third value names.
  const int32_t theTerrain = KDSETerrainIndexOf(KDTerrainTable::FindByID(theCliff->mValues[2]));
  if (theTerrain < 0) return;
  if (inAcquire) {
    theThread->PostAcquireTerrainType(theTerrain);
  } else {
    theThread->PostReleaseTerrainType(theTerrain);
  }
}

void KDUIFSEElevation::ChooseCliff(int32_t inLine) {
  if (mHeldCliff >= 0) PostCliffMedia(mHeldCliff, false);
  // Cleared before the early return, so choosing no cliff leaves nothing held and Deactivate
  // cannot release the same media twice. mHeldCliff is a list line, whereas SetCliffType below
  // gets the table index.
  mHeldCliff = -1;
  const int32_t theCliff = GetCliffAt(inLine);
  if (theCliff < 0) return;
  PostCliffMedia(inLine, true);
  mHeldCliff = inLine;
  if (auto* theMap = dynamic_cast<KDMap*>(gWorld.mMap)) theMap->SetCliffType(theCliff);
}

void KDUIFSEElevation::SetShown(UIControl* inControl, bool inShown) { mForm->SetControlShown(inControl, inShown); }

KDSEElevationTool KDUIFSEElevation::GetTool() const {
  // The tab keeps no tool field of its own: the checked button is the record, and Fine is the
  // answer when none is checked.
  for (uint32_t i = 0; i < 4; ++i) {
    if (mTools[i]->GetChecked()) return static_cast<KDSEElevationTool>(i);
  }
  return kSEToolFine;
}

void KDUIFSEElevation::ChooseTool(KDSEElevationTool inTool) { mTools[inTool]->Check(); }

int32_t KDUIFSEElevation::GetSliderLevel() const {
  if (GetTool() == kSEToolFine) {
    // Position 0 is the highest level and the far end the lowest: position 40 gives 24 +
    // kSEFineLowest, and coarse position 10 gives 6 + kSECoarseLowest. Casting first keeps the
    // subtraction signed.
    return static_cast<int32_t>(kETFineRange) - static_cast<int32_t>(mLevelSlider->GetPosition()) + kSEFineLowest;
  }
  return static_cast<int32_t>(kETCoarseRange) - static_cast<int32_t>(mCoarseLevelSlider->GetPosition()) +
         kSECoarseLowest;
}

void KDUIFSEElevation::ShowLevel(int32_t inLevel) { mLevelLabel->SetText(std::to_string(inLevel)); }

void KDUIFSEElevation::ShowToolControls(uint32_t inButtonID) {
  const bool theFine = inButtonID == kSEEToolFine, theCoarse = inButtonID == kSEEToolCoarse;
  SetShown(mLevelSlider, theFine);
  SetShown(mCoarseLevelSlider, theCoarse);
  for (UIControl* theLabel : {static_cast<UIControl*>(mCaption1), static_cast<UIControl*>(mCaption2),
                              static_cast<UIControl*>(mLevelLabel)}) {
    SetShown(theLabel, theFine || theCoarse);
  }
  // The label shows fine steps for both tools: four per coarse level.
  if (theFine) ShowLevel(GetSliderLevel());
  // Only the label is scaled: coarse level 3 reads 12, while ChooseStrokeLevel works with the
  // plain 3.
  if (theCoarse) ShowLevel(4 * GetSliderLevel());
}

int32_t KDUIFSEElevation::ChooseStrokeLevel(const GE2DPoint& inMouse) const {
  const KDSEElevationTool theTool = GetTool();
  const int32_t theSlider = GetSliderLevel();
  if (gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kETSpaceKey)) {
    KDTile* theTile = nullptr;
    int32_t theColumn = 0, theRow = 0;
    KDPickUnitOrTileAtScreenPoint(inMouse, theTile, theColumn, theRow, false);
    const KDMap* theMap = ETCurrentMap();
    // With space held over a tile, the level is worked out from that tile's height; if no tile or
    // map is found, the slider's level is used as if space were up.
    if (theTile != nullptr && theMap != nullptr) {
      return KDSESpaceBarLevel(theTile->GetElevation(), theMap->GetHeightStep(), theTool, theSlider);
    }
  }
  return theSlider;
}

void KDUIFSEElevation::Activate() {
  int32_t theLine = -1;
  // Deactivate gave up the selected cliff's media, so it is asked for again here. The mHeldCliff
  // test keeps a cliff that is still held from being acquired twice.
  if (mHeldCliff < 0 && mCliffList->GetSelection(theLine) == 0 && GetCliffAt(theLine) >= 0) {
    PostCliffMedia(theLine, true);
    mHeldCliff = theLine;
  }
  SetShown(mTools[kSEToolDrag], false);
  if (mTools[kSEToolDrag]->GetChecked()) ChooseTool(kSEToolFine);
}

void KDUIFSEElevation::Deactivate() {
  if (mPaint->GetStroking()) mPaint->ReleaseCapturedMouse();
  // The media is held only while the tab is active; clearing mHeldCliff afterwards is what lets
  // Activate acquire it again.
  if (mHeldCliff >= 0) PostCliffMedia(mHeldCliff, false);
  mHeldCliff = -1;
}

void KDUIFSEElevation::Update() {
  if (gUIManager == nullptr || gUIManager->GetCurrentForm() != mForm) return;
  GE2DPoint theMouse(gUIManager->GetMousePoint().mX, gUIManager->GetMousePoint().mY);
  UpdateMouse(&theMouse);
  mPaint->MouseMove(theMouse);
}

void KDUIFSEElevation::UpdateMouse(GE2DPoint* inMouse) {
  KDSEBrushBar* theBar = mForm->GetBrushBar();
  if (theBar == nullptr || inMouse == nullptr) return;
  const UIRectangle& theView = mPaint->GetRectangle();
  // The right and bottom edges count as outside: with kETView, x 799 and y 437 still show the bar,
  // while x 800 or y 438 hides it.
  theBar->mVisible = inMouse->x >= theView.mLeft && inMouse->x < theView.mLeft + theView.mWidth &&
                             inMouse->y >= theView.mTop && inMouse->y < theView.mTop + theView.mHeight
                         ? 1
                         : 0;
}
