// The command-units control and what both map controls share.
#include "kadrel/ui/KDUICCommandUnits.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIManager.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUIB3DSceneDrawing.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns a right-button gesture over the game view into an order, and holds the box, view and
// outline helpers it is built on. BeginCommand picks the pressed place and captures the mouse,
// MouseMove updates the facing and the box corner from the cursor, and MouseRButtonUp hands the
// result to the lasso or the mouse-click action. Drawing runs beside this: CopyDrawState copies
// the gesture's state into the draw fields, and CopyData turns those into box lines or an arrow
// model. Display mode 1 links the two halves: Capture sets it, a box can become active only under
// it, and the arrow is drawn only under it.
UIControlRecord MapRecord(uint32_t inID, uint32_t inType) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mVisible = false;
  return theRecord;
}

// Turns edges into position and size: {10, 20, 30, 50} becomes left 10, top 20, width 20, height
// 30.
UIRectangle MapToUI(const GERectangle& inRectangle) {
  return {static_cast<float>(inRectangle.mLeft), static_cast<float>(inRectangle.mTop),
          static_cast<float>(inRectangle.mRight - inRectangle.mLeft),
          static_cast<float>(inRectangle.mBottom - inRectangle.mTop)};
}

// A manager that reports width 0 counts as none and the view's width stands in. MouseMove scales
// its drag threshold by this value, and a width of 0 would make the slightest movement a drag.
float MapWindowWidth() {
  if (gUIManager != nullptr && gUIManager->GetWindowWidth() != 0) return static_cast<float>(gUIManager->GetWindowWidth());
  const GERectangle theView = KDGetGameViewRectangle();
  return static_cast<float>(theView.mRight - theView.mLeft);
}

/// Where the cursor's pick line crosses the height inZ; false when the line
/// runs parallel to that plane or meets it behind the eye.
bool MapCursorOnPlane(const GE2DPoint& inPoint, float inZ, GE3DPoint& outPoint) {
  GELine theLine;
  if (!KDGetPickLine(KDRenderObject::GetGameViewport(), inPoint, theLine)) return false;
  // A line almost level with the plane would be divided by nearly nothing below and give a point
  // absurdly far away.
  if (std::fabs(theLine.mDirection.z) < 1e-6f) return false;
  const float theT = (inZ - theLine.mOrigin.z) / theLine.mDirection.z;
  // Written as a negated comparison so that a NaN is refused along with a crossing behind the eye.
  if (!(theT >= 0.0f)) return false;
  outPoint = theLine.GetPoint(theT);
  // A huge but valid distance can still overflow the coordinates, so the point itself is tested
  // before it is used for a facing.
  return std::isfinite(outPoint.x) && std::isfinite(outPoint.y);
}

// Exact comparison serves here because the new corner comes out of KDClampToGameView already
// rounded to whole pixels.
bool MapSamePoint(const GE2DPoint& inA, const GE2DPoint& inB) { return inA.x == inB.x && inA.y == inB.y; }
}  // namespace

// A fixed list of class kinds; a kind outside it, negative ones included, has no facing.
// BeginCommand needs just one selected member of a listed kind to allow a facing for the whole
// order.
bool KDIsFacingKind(int32_t inKind) {
  switch (inKind) {
    case 4: case 5: case 6: case 7: case 8: case 10: case 13: case 14: case 15:
    case 16: case 17: case 18: case 21: case 22: case 23: case 26:
      return true;
    default:
      return false;
  }
}

GERectangle KDGetGameViewRectangle() { return KDRenderObject::GetGameViewport().GetViewRectangle(); }

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. Steps between pixels therefore stay even across the origin.
GE2DPoint KDRoundPoint(const GE2DPoint& inPoint) { return {std::floor(inPoint.x + 0.5f), std::floor(inPoint.y + 0.5f)}; }

// A point inside the view is just rounded; one outside is first pulled to the nearest edge. In a
// view of 0..800 by 0..600 the point (900, 700) becomes (800, 599). The view must be at least one
// pixel high, since std::clamp needs its bounds in order.
GE2DPoint KDClampToGameView(const GE2DPoint& inPoint) {
  const GERectangle theView = KDGetGameViewRectangle();
  GE2DPoint thePoint = inPoint;
  if (!theView.Contains(static_cast<int32_t>(std::floor(inPoint.x)), static_cast<int32_t>(std::floor(inPoint.y)))) {
    thePoint.x = std::clamp(inPoint.x, static_cast<float>(theView.mLeft), static_cast<float>(theView.mRight));
    thePoint.y = std::clamp(inPoint.y, static_cast<float>(theView.mTop), static_cast<float>(theView.mBottom - 1));
  }
  return KDRoundPoint(thePoint);
}

// The points may come in any order, so a box can be dragged in every direction: (30, 5) and (10,
// 25) give {10, 5, 30, 25}. The casts cut fractions off, so callers pass rounded points.
GERectangle KDSpanRectangle(const GE2DPoint& inA, const GE2DPoint& inB) {
  return {static_cast<int32_t>(std::min(inA.x, inB.x)), static_cast<int32_t>(std::min(inA.y, inB.y)),
          static_cast<int32_t>(std::max(inA.x, inB.x)), static_cast<int32_t>(std::max(inA.y, inB.y))};
}

// Lays the lines out in drawing order, at most eight, which is exactly what mLines holds; another
// line would need a larger array. mCount restarts at 0, so the same object can be built again.
void KDBoxLines::Build(const GERectangle& inBox) {
  const auto l = static_cast<float>(inBox.mLeft), t = static_cast<float>(inBox.mTop);
  const auto r = static_cast<float>(inBox.mRight), b = static_cast<float>(inBox.mBottom);
  const bool theSolid = inBox.mBottom - inBox.mTop > 0 && inBox.mRight - inBox.mLeft > 0;
  mCount = 0;
  const auto theAdd = [this](float inX1, float inY1, float inX2, float inY2) {
    mLines[mCount] = {{inX1, inY1}, {inX2, inY2}, mCount >= 4};
    ++mCount;
  };
  // The shadow is the outline moved one pixel right and down. It must be added first: the white
  // flag is taken from the index, and the white lines have to follow the shadow in the draw list.
  if (theSolid) {
    theAdd(l + 1, t + 1, r + 1, t + 1);
    theAdd(l + 1, t + 1, l + 1, b + 1);
    theAdd(l + 1, b, r + 1, b);
    theAdd(r, t + 1, r, b + 1);
  }
  // Top and left edges are laid for a flat box too, so a box without width or height still shows a
  // line. For {10, 20, 30, 50} the top runs from x 10 to 31 at y 20, and the bottom and right
  // edges below lie at y 49 and x 29.
  theAdd(l, t, r + 1, t);
  theAdd(l, t, l, b);
  if (theSolid) {
    theAdd(l, b - 1, r, b - 1);
    theAdd(r - 1, t, r - 1, b);
  }
}

// A line has no thickness in one direction, so each extent is raised to at least 1 pixel: (10, 20)
// to (31, 20) becomes a rectangle 21 wide and 1 high. Taking the smaller coordinate as the corner
// makes the direction of a line irrelevant.
void KDBoxLines::Append(UIDrawList& outItems) const {
  for (uint32_t i = 0; i < mCount; ++i) {
    const Line& theLine = mLines[i];
    UIDrawItem theItem;
    theItem.mKind = UIDrawItem::kRectangle;
    const float theLeft = std::min(theLine.mStart.x, theLine.mEnd.x);
    const float theTop = std::min(theLine.mStart.y, theLine.mEnd.y);
    theItem.mRectangle = {theLeft, theTop, std::max(1.0f, std::fabs(theLine.mEnd.x - theLine.mStart.x)),
                          std::max(1.0f, std::fabs(theLine.mEnd.y - theLine.mStart.y))};
    const float theShade = theLine.mWhite ? 1.0f : 0.0f;
    theItem.mColour = {theShade, theShade, theShade, 1.0f};
    outItems.push_back(theItem);
  }
}

// Starts as an invisible one-pixel control at the view's corner in mode 0; Capture later places it
// under the cursor. One reference is taken on each action given and returned in the destructor.
// Either action may be null, and the code that uses them tests for that.
KDUIMapControl::KDUIMapControl(UIForm* inForm, uint32_t inID, uint32_t inType, KDAMouseClick* inClick,
                               KDALasso* inLasso)
    : UIControl(inForm, MapRecord(inID, inType),
                {static_cast<float>(KDGetGameViewRectangle().mLeft), static_cast<float>(KDGetGameViewRectangle().mTop), 1.0f,
                 1.0f}),
      mMouseClickAction(inClick),
      mLassoAction(inLasso) {
  SetDisplayMode(0);
  if (mMouseClickAction != nullptr) mMouseClickAction->Reference();
  if (mLassoAction != nullptr) mLassoAction->Reference();
}

KDUIMapControl::~KDUIMapControl() {
  // The box is withdrawn under the source it was published with, and only if it still stands, so
  // another control's box is not cleared by mistake.
  if (mDragPublished) KDRenderObject::SetDragBox(mDragSource, false, {}, {});
  if (mMouseClickAction != nullptr) mMouseClickAction->Dereference();
  if (mLassoAction != nullptr) mLassoAction->Dereference();
}

// Without a keyboard object no modifier counts as held, so gestures act as plain ones.
uint32_t KDUIMapControl::ReadModifiers() const { return gISKeyboard != nullptr ? gISKeyboard->GetModifierState() : 0; }

// Follows the cursor even below the threshold, so the corner is current when the box activates.
// From a start of (0, 0) a corner at (6, 8) is exactly 10 pixels away and activates it. Once
// active the box stays so when the cursor returns to the start; CopyBox is what ends it.
bool KDUIMapControl::MoveBoxCorner(const GE2DPoint& inPoint) {
  const GE2DPoint theCorner = KDClampToGameView(inPoint);
  mJustActivated = false;
  if (!mBoxActive && GetDisplayMode() == 1 &&
      std::hypot(theCorner.x - mBoxStart.x, theCorner.y - mBoxStart.y) >= kkduiBoxThreshold) {
    mBoxActive = true;
    mJustActivated = true;
  }
  const bool theChanged = !MapSamePoint(theCorner, mBoxCorner);
  mBoxCorner = theCorner;
  // Both tests are needed: mBoxCorner still holds the previous gesture's corner, and a new drag
  // may activate exactly on it. The box would then be active without its rectangle having been
  // set.
  if (!theChanged && !mJustActivated) return false;
  SetRectangle(MapToUI(KDSpanRectangle(mBoxStart, mBoxCorner)));
  Invalidate();
  return true;
}

// Ends a box as well as copying it. While the mouse is held and inKeep is true, the box is clipped
// and stored for CopyData; otherwise an active box is dropped and the mode returns to 0. With mode
// 0 MoveBoxCorner cannot start another box until mode 1 is set again, as Capture does.
void KDUIMapControl::CopyBox(bool inKeep, bool inDraw) {
  if (!mBoxActive) {
    mDrawBox = false;
    return;
  }
  if (mHasCapture && inKeep) {
    GERectangle theBox = KDSpanRectangle(mBoxStart, mBoxCorner);
    const GERectangle theView = KDGetGameViewRectangle();
    // The start of the box may be merely rounded, as in BeginCommand, and not clamped, so the box
    // is cut to the view here.
    theBox = {std::max(theBox.mLeft, theView.mLeft), std::max(theBox.mTop, theView.mTop),
              std::min(theBox.mRight, theView.mRight), std::min(theBox.mBottom, theView.mBottom)};
    mBoxRectangle = theBox;
    Invalidate();
    mDrawBox = inDraw;
    return;
  }
  SetDisplayMode(0);
  Invalidate();
  mBoxActive = false;
  mDrawBox = false;
}

void KDUIMapControl::PublishDragBox(uint32_t inSource, bool inActive) {
  // Only a change is told, so that an idle control leaves another
  // control's box alone.
  if (!inActive && !mDragPublished) return;
  // Sends mBoxRectangle as it stands, so CopyBox must have run first. The end of a box is sent
  // once; after that the test above returns early. The source is kept for the destructor.
  KDRenderObject::SetDragBox(inSource, inActive, mBoxRectangle, mBoxStart);
  mDragPublished = inActive;
  mDragSource = inSource;
}

// Reads just mDrawBox and mBoxRectangle, the copies made by CopyBox, and not the corners that a
// drag is still moving.
void KDUIMapControl::CopyData(UIDrawList& outItems) const {
  if (!mDrawBox) return;
  KDBoxLines theLines;
  theLines.Build(mBoxRectangle);
  theLines.Append(outItems);
}

// Shrinks the control to an empty rectangle at the press and sets mode 1, which lets MoveBoxCorner
// activate a box. It does not touch mBoxStart: the caller sets that, or the box would grow from
// the previous gesture's start.
void KDUIMapControl::Capture(const GE2DPoint& inPoint) {
  SetRectangle({inPoint.x, inPoint.y, 0.0f, 0.0f});
  mHasCapture = true;
  SetDisplayMode(1);
}

void KDUIMapControl::ReleaseCapture() {
  mHasCapture = false;
  // An active box keeps mode 1 for now. The next CopyBox finds the capture gone, removes the box
  // and sets mode 0 itself.
  if (!mBoxActive) SetDisplayMode(0);
}

KDUICCommandUnits::KDUICCommandUnits(UIForm* inForm, uint32_t inID, KDAMouseClick* inClick, KDALasso* inLasso)
    : KDUIMapControl(inForm, inID, kkduiCommandUnitsControl, inClick, inLasso), mArrowModel(CreateArrowModel()) {
  // Without the picture the arrow is drawn plain white.
  if (gTextureManager != nullptr) {
    mArrowTexture = gTextureManager->LoadTexture(UWideString("textures\\Unit Facing Arrow"), GETextureDescription{});
  }
}

// Gives back the references held on the model and the picture; either is null if it could not be
// made.
KDUICCommandUnits::~KDUICCommandUnits() {
  if (mArrowModel != nullptr) mArrowModel->Dereference();
  if (mArrowTexture != nullptr) mArrowTexture->Dereference();
}

// Builds a flat square with its tail edge centred on the origin, so that turning it about the
// origin in CopyData swings the tip round the clicked point. Texture row 0 lies at y 0.5, the tip.
GEModel* KDUICCommandUnits::CreateArrowModel() {
  std::vector<GEModelNodeData> theNodes(1);
  GEModelNodeData& theNode = theNodes[0];
  theNode.mName = UWideString("Unit Direction Model");
  theNode.mTransformations.assign(1, UMMatrix{});
  const UMVector3 theUp{0.0f, 0.0f, 1.0f};
  theNode.mVertices = {GEModelVertex{{-0.25f, 0.5f, 0.0f}, theUp, {0.0f, 0.0f}},
                       GEModelVertex{{0.25f, 0.5f, 0.0f}, theUp, {1.0f, 0.0f}},
                       GEModelVertex{{0.25f, 0.0f, 0.0f}, theUp, {1.0f, 1.0f}},
                       GEModelVertex{{-0.25f, 0.0f, 0.0f}, theUp, {0.0f, 1.0f}}};
  // The box is gathered from the finished vertices and must be complete before Build, which is
  // given the nodes by move.
  for (const GEModelVertex& theVertex : theNode.mVertices) theNode.mBox.Include(theVertex.mPosition);
  theNode.mTriangles = {GEModelTriangle{{0, 1, 2}, 0}, GEModelTriangle{{0, 2, 3}, 0}};
  auto* theModel = new GEModel();
  // A failed build gives its reference back and returns null; CopyData then draws no arrow, and
  // the rest of the control works on.
  if (theModel->Build(UWideString("Unit Direction Model"), 1, {}, std::move(theNodes)) != keseOK) {
    theModel->Dereference();
    return nullptr;
  }
  return theModel;
}

// The box takes precedence over the arrow. Mode 1 is required besides mDrawArrow because
// mFacingSet stays true after the button is released; ReleaseCapture's return to mode 0 is what
// takes the arrow away.
void KDUICCommandUnits::CopyData(UIDrawList& outItems) const {
  if (mDrawBox) {
    KDUIMapControl::CopyData(outItems);
    return;
  }
  if (!mDrawArrow || mArrowModel == nullptr || GetDisplayMode() != 1) return;
  const GEViewport& theView = KDRenderObject::GetGameViewport();
  const GERectangle theRectangle = theView.GetViewRectangle();
  // The drawing carries its own copy of the camera, view and window size, and the hook item takes
  // it over at the end.
  auto theDrawing = std::make_shared<KDUIB3DSceneDrawing>();
  theDrawing->mWorldToCamera = theView.GetWorldToCamera();
  theDrawing->mProjection = theView.GetProjection();
  theDrawing->mViewRectangle = MapToUI(theRectangle);
  const UIManager* const theManager = GetForm() != nullptr ? GetForm()->GetManager() : nullptr;
  theDrawing->mWindowWidth = theManager != nullptr ? static_cast<float>(theManager->GetWindowWidth()) : MapWindowWidth();
  theDrawing->mWindowHeight = theManager != nullptr ? static_cast<float>(theManager->GetWindowHeight())
                                                    : static_cast<float>(theRectangle.mBottom - theRectangle.mTop);
  // The arrow grows as the camera draws back, turned about the vertical
  // axis to the facing (column vectors), standing on the clicked point.
  const float theScale = gCameraControl.GetZoom() + 0.5f;
  const float c = UMFastCosFullFunction(mDrawAngle), s = UMFastSinFullFunction(mDrawAngle);
  KDUIB3DSceneDrawing::Model theEntry;
  UMMatrix& m = theEntry.mPlacement;
  // At angle 0 the tip points along +y; a quarter turn brings it to -x. The fourth column moves
  // the tail to the clicked point, and elements not written here keep their default values.
  m(0, 0) = theScale * c;
  m(0, 1) = -theScale * s;
  m(1, 0) = theScale * s;
  m(1, 1) = theScale * c;
  m(2, 2) = theScale;
  m(0, 3) = mClickPoint.x;
  m(1, 3) = mClickPoint.y;
  m(2, 3) = mClickPoint.z;
  theEntry.mState.mTexture = mArrowTexture;
  theEntry.mLight = UMVector3{0.0f, 0.0f, -1.0f};
  theEntry.mInFront = true;
  theDrawing->AddModel(*mArrowModel, theEntry);
  outItems.push_back(UIMakeHookItem(std::move(theDrawing), MapToUI(theRectangle)));
}

// Starts the gesture. If the pick finds nothing, the action is told of a miss at once and the
// mouse is not captured, so no drag follows. Otherwise the pick fills mClickPoint, the pivot of
// the facing and the height of the plane that MouseMove works on.
void KDUICCommandUnits::BeginCommand(const GE2DPoint& inPoint) {
  const uint32_t theModifiers = ReadModifiers();
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  mBoxStart = KDRoundPoint(inPoint);
  KDTile* theTile = nullptr;
  if (!KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, mClickPoint, true)) {
    if (mMouseClickAction != nullptr) mMouseClickAction->Prepare(0.0f, 0.0f, false, theModifiers, false, 0.0f, false);
    return;
  }
  mFacingAllowed = false;
  if (theSelection != nullptr) {
    for (const KDComplexUnit* theMember : theSelection->GetMembers()) {
      if (theMember->mUnitClass != nullptr && KDIsFacingKind(theMember->mUnitClass->mKind)) {
        mFacingAllowed = true;
        break;
      }
    }
  }
  // Cleared for every captured press, so a facing dragged in an earlier gesture is not sent with
  // this one.
  mFacingSet = false;
  mStartPoint = KDRoundPoint(inPoint);
  Capture(mStartPoint);
}

// Updates the box and the facing side by side; MouseRButtonUp decides which counts. The threshold
// is a fiftieth of the window's width: 20 pixels at 1000. Modifiers are read again on every move,
// so a box can begin after the press.
int32_t KDUICCommandUnits::MouseMove(const GE2DPoint& inPoint) {
  const float theThreshold = 0.02f * MapWindowWidth();
  const float dx = inPoint.x - mStartPoint.x, dy = inPoint.y - mStartPoint.y;
  mBoxModifier = (ReadModifiers() & 2u) != 0;
  if (mBoxModifier) MoveBoxCorner(inPoint);
  GE3DPoint theCursor;
  // The cursor is projected onto the level plane through the clicked point, not onto the terrain,
  // so hills under the cursor do not make the facing jump.
  const bool theOnPlane = MapCursorOnPlane(inPoint, mClickPoint.z, theCursor);
  if (mFacingAllowed) {
    // Compares squares to spare a root. Once set, the facing stays set when the cursor returns
    // within the circle; the angle then goes on following it.
    if (!mFacingSet) mFacingSet = dx * dx + dy * dy > theThreshold * theThreshold;
    // A cursor above the horizon keeps the facing chosen so far.
    if (mFacingSet && theOnPlane) mFacingAngle = KDComputeFacingAngle(mClickPoint.x, mClickPoint.y, theCursor.x, theCursor.y);
  }
  return 0;
}

// Finishes the gesture with a single order: an active box goes to the lasso action, anything else
// to the mouse-click action. The capture is released last, after the box and facing have been
// read.
int32_t KDUICCommandUnits::MouseRButtonUp() {
  const uint32_t theModifiers = ReadModifiers();
  // Saved before the selection's centre may set mFacingSet below, so the action can tell a facing
  // the player dragged from a computed one.
  const bool theDragged = mFacingSet;
  KDTile* theTile = nullptr;
  GE3DPoint theGround;
  // Picks again at the press point, not where the button came up: dragging chooses a facing and
  // must not move the target.
  const bool theHit = KDPickUnitOrGroundAtScreenPoint(mStartPoint, theTile, theGround, true);
  if (mFacingAllowed && !mFacingSet) {
    // The units face along the line from the selection's centre to the
    // click; with every member carried there is no centre and no facing.
    const KDSelectedGroup* theSelection = KDGetLocalSelection();
    float theCentreX = 0.0f, theCentreY = 0.0f;
    if (theSelection != nullptr && KDGetSelectionCentre(*theSelection, theCentreX, theCentreY)) {
      mFacingAngle = KDComputeFacingAngle(theCentreX, theCentreY, mClickPoint.x, mClickPoint.y);
      mFacingSet = true;
    }
  }
  if (mBoxActive) {
    if (mLassoAction != nullptr) {
      mLassoAction->BuildSelectionMessage(KDSpanRectangle(mBoxStart, mBoxCorner), mBoxStart, theModifiers, kkdLassoBox, {},
                                          true, 0);
    }
  } else if (mMouseClickAction != nullptr) {
    mMouseClickAction->Prepare(theGround.x, theGround.y, theHit, theModifiers, mFacingSet, mFacingAngle, theDragged);
  }
  ReleaseCapturedMouse();
  return 0;
}

// MouseRButtonUp releases through this virtual method, so a derived control can add to the
// release.
void KDUICCommandUnits::ReleaseCapturedMouse() { ReleaseCapture(); }

// The order matters: CopyBox settles mDrawBox and mBoxRectangle, and PublishDragBox passes both
// on. Published earlier, the frame would get the previous copy's box.
void KDUICCommandUnits::CopyDrawState() {
  mDrawArrow = mFacingSet;
  mDrawAngle = mFacingAngle;
  CopyBox(mBoxModifier, true);
  PublishDragBox(KDRenderObject::kCommandDrag, mDrawBox);
}
