// The paint surface's strokes.
#include "kadrel/editor/KDUIFSEPaint.h"

#include <cmath>

#include "engine/is/ISKeyboard.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEAPaint.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// DirectInput's left Control.
constexpr uint32_t kPSControlKey = 224;
/// How far the edge rectangle reaches past the screen while painting.
constexpr float kPSNoEdge = 5000.0f;

// A unit under the cursor counts as a hit even when no tile came back, so either result is enough.
// The ground point goes to the caller unchanged.
bool PSGamePick(const GE2DPoint& inPoint, GE3DPoint& outGround) {
  KDTile* theTile = nullptr;
  const bool theUnit = KDPickUnitOrGroundAtScreenPoint(inPoint, theTile, outGround, false);
  return theUnit || theTile != nullptr;
}

// One pick serves every paint surface. It is never null, because SetPickFunction puts PSGamePick
// in place of a null, so Pick calls it untested.
KDUIFSEPaint::PickFunction sPick = &PSGamePick;

UIControlRecord PSSurfaceRecord(uint32_t inID) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mBackColour = UIColour{0, 0, 0, 0};
  return theRecord;
}

// Halves go up on both sides of zero: 2.5 gives 3 and -1.5 gives -1. A bare cast cuts toward zero,
// so -0.7 would land on tile 0 instead of -1.
int32_t PSRound(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

// Without an interface thread the action runs at once, in the caller.
void PSQueue(KDSEAPaint* inAction) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(inAction);
  } else {
    inAction->Perform();
  }
}
}  // namespace

void KDUIFSEPaint::SetPickFunction(PickFunction inPick) { sPick = inPick != nullptr ? inPick : &PSGamePick; }

KDUIFSEPaint::KDUIFSEPaint(UIForm* inForm, uint32_t inID, const UIRectangle& inRectangle, KDSEBrushBar* inBrushBar,
                           KDAScroll* inScroll)
    : UIControl(inForm, PSSurfaceRecord(inID), inRectangle), mBrushBar(inBrushBar), mScroll(inScroll) {}

KDUIFSEPaint::~KDUIFSEPaint() {
  if (mStrokeAction != nullptr) mStrokeAction->Dereference();
}

// Column and row are filled in even on a miss. In tile mode the pick's own answer is dropped: only
// a map tile at the rounded point counts, and with no map there is no hit.
bool KDUIFSEPaint::Pick(const GE2DPoint& inPoint, GE3DPoint& outGround, int32_t& outColumn, int32_t& outRow) const {
  bool theHit = sPick(inPoint, outGround);
  outColumn = PSRound(outGround.x);
  outRow = PSRound(outGround.y);
  if (mTileMode != 0) theHit = gWorld.mMap != nullptr && gWorld.mMap->GetTile(outColumn, outRow) != nullptr;
  return theHit;
}

// Scrolling is turned off by pushing the edge rectangle out of the cursor's reach. For a width of
// 800, left and right are 0 and 799 when on, -5000 and 5799 when off.
void KDUIFSEPaint::SetEdgeScrolling(bool inOn) {
  if (mScroll == nullptr) return;
  const float theWidth = gUIManager != nullptr ? static_cast<float>(gUIManager->GetWindowWidth()) : 800.0f;
  const float theHeight = gUIManager != nullptr ? static_cast<float>(gUIManager->GetWindowHeight()) : 600.0f;
  const float theReach = inOn ? 0.0f : kPSNoEdge;
  mScroll->mEdgeLeft = -theReach;
  mScroll->mEdgeTop = -theReach;
  mScroll->mEdgeRight = theWidth - 1.0f + theReach;
  mScroll->mEdgeBottom = theHeight - 1.0f + theReach;
}

bool KDUIFSEPaint::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton != 0) return false;
  StartStroke(GE2DPoint(inPoint.mX, inPoint.mY));
  return true;
}

bool KDUIFSEPaint::MouseUp(const UIPoint&, uint32_t inButton, bool) {
  if (inButton != 0 || mStroking == 0) return false;
  ReleaseCapturedMouse();
  return true;
}

void KDUIFSEPaint::StartStroke(const GE2DPoint& inPoint) {
  mStroking = 1;
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  const bool theHit = Pick(inPoint, theGround, theColumn, theRow);
  // Control held lets the camera scroll at the screen's edge while painting.
  SetEdgeScrolling(gISKeyboard != nullptr && gISKeyboard->GetKeyDown(kPSControlKey));
  // An action still held from a stroke that was never released is given back before its pointer is
  // overwritten.
  if (mStrokeAction != nullptr) mStrokeAction->Dereference();
  mStrokeAction = CreateStrokeAction();
  if (mStrokeAction == nullptr) return;
  if (theHit || mTileMode != 0) {
    mStrokeBrushSize = mBrushBar != nullptr ? mBrushBar->GetBrushSize() : 0;
    const int32_t s = mStrokeBrushSize;
    // The brush size is a reach to each side, rows running downwards from high to low: size 2 at
    // column 10, row 20 prepares (8, 22) to (12, 18), and size 0 the one tile. The action is
    // queued only when Prepare returns true.
    if (theHit && mStrokeAction->Prepare(theColumn - s, theRow + s, theColumn + s, theRow - s)) PSQueue(mStrokeAction);
  }
  mLastColumn = theColumn;
  mLastRow = theRow;
}

void KDUIFSEPaint::MouseMove(const GE2DPoint& inPoint) {
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  const bool theHit = Pick(inPoint, theGround, theColumn, theRow);
  if (mStrokeAction != nullptr) {
    // This runs every frame, so a cursor resting on the same tile must not prepare it again.
    if (theHit && (theColumn != mLastColumn || theRow != mLastRow)) {
      // The size taken when the stroke began, so a change of brush in mid-drag waits for the next
      // stroke.
      const int32_t s = mStrokeBrushSize;
      bool theChanged = false;
      const std::vector<GE2DPoint> thePath =
          GE2DPoint(static_cast<float>(mLastColumn), static_cast<float>(mLastRow))
              .InterpolateTo(GE2DPoint(static_cast<float>(theColumn), static_cast<float>(theRow)), 1.0f);
      // Entry 0 is the point the stroke already stands on, so the steps begin at 1.
      for (size_t i = 1; i < thePath.size(); ++i) {
        const int32_t c = PSRound(thePath[i].x), r = PSRound(thePath[i].y);
        if (mStrokeAction->Prepare(c - s, r + s, c + s, r - s)) theChanged = true;
      }
      // Queued once per move, however many rectangles were added.
      if (theChanged) PSQueue(mStrokeAction);
    }
    // Kept on a miss too, so a stroke that leaves the map and returns is joined from its latest
    // position, not from where it left.
    mLastColumn = theColumn;
    mLastRow = theRow;
  }
  // Outside the stroke test, so the brush outline follows the cursor while nothing is being
  // painted.
  if (mBrushBar != nullptr) mBrushBar->ComputeRectangle(theGround.x, theGround.y);
}

void KDUIFSEPaint::ReleaseCapturedMouse() {
  mStroking = 0;
  if (mStrokeAction != nullptr) mStrokeAction->Dereference();
  // Null stops MouseMove from painting and keeps the destructor from giving the same reference
  // back twice.
  mStrokeAction = nullptr;
  SetEdgeScrolling(true);
}

// Moves the start of the next interpolation without preparing or queueing anything, so the ground
// between the old and the new point stays unpainted. A miss leaves the old point.
void KDUIFSEPaint::RepickLastPoint(const GE2DPoint& inPoint) {
  GE3DPoint theGround;
  int32_t theColumn = 0, theRow = 0;
  if (!Pick(inPoint, theGround, theColumn, theRow)) return;
  mLastColumn = theColumn;
  mLastRow = theRow;
}
