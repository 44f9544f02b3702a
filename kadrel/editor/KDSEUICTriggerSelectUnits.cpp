// The trigger editors' map control: click and box selection into the editor
// selection, right-button gestures taking units out.
#include "kadrel/editor/KDSEUICTriggerSelectUnits.h"

#include <cmath>

#include "kadrel/editor/KDSEALasso.h"
#include "kadrel/editor/KDSEAMouseClick.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

// The base control gets null for its last two arguments; the gestures here go through mEditorClick
// and mEditorLasso, either of which may be null, so each use tests for it.
KDSEUICTriggerSelectUnits::KDSEUICTriggerSelectUnits(UIForm* inForm, uint32_t inID, KDSEAMouseClick* inClick,
                                                     KDSEALasso* inLasso)
    : KDUICSelectUnits(inForm, inID, nullptr, nullptr), mEditorClick(inClick), mEditorLasso(inLasso) {
  if (mEditorClick != nullptr) mEditorClick->Reference();
  if (mEditorLasso != nullptr) mEditorLasso->Reference();
}

KDSEUICTriggerSelectUnits::~KDSEUICTriggerSelectUnits() {
  if (mEditorClick != nullptr) mEditorClick->Dereference();
  if (mEditorLasso != nullptr) mEditorLasso->Dereference();
}

GERectangle KDSEUICTriggerSelectUnits::DragRectangle() const { return KDSpanRectangle(mBoxStart, mBoxCorner); }

bool KDSEUICTriggerSelectUnits::CursorInView() const {
  // Rounding down, not toward zero, keeps a point just outside the edge outside: -0.5 becomes -1,
  // where a plain cast would give 0.
  return KDGetGameViewRectangle().Contains(static_cast<int32_t>(std::floor(mLastPoint.x)),
                                           static_cast<int32_t>(std::floor(mLastPoint.y)));
}

void KDSEUICTriggerSelectUnits::EndGesture() {
  ConfinePointer(false);
  ReleaseCapturedMouse();
}

// Settles both buttons' gestures, since MouseRButtonUp comes here too. mBoxActive tells a box from
// a click, and mRightDrag tells taking out from adding. A click counts only inside the view, while
// a box may end outside it.
int32_t KDSEUICTriggerSelectUnits::MouseLButtonUp() {
  if (mBoxActive) {
    if (mEditorLasso != nullptr) {
      if (mRightDrag != 0) {
        // The units of the box leave the selection.
        mEditorLasso->Prepare(DragRectangle());
      } else {
        mEditorLasso->BuildSelectionMessage(DragRectangle(), kkdModifierQueue, kkdLassoBox, 0);
      }
    }
  } else if (CursorInView() && mEditorClick != nullptr) {
    if (mRightDrag != 0) {
      KDTile* theTile = nullptr;
      GE3DPoint theGround{};
      // theHit goes on to the action along with the point, so a click that met nothing can be told
      // from one at the zero point theGround starts with.
      const bool theHit = KDPickUnitOrGroundAtScreenPoint(mLastPoint, theTile, theGround, false);
      mEditorClick->Prepare(theGround.x, theGround.y, theHit, kkdModifierQueue, false, 0.0f, false);
    } else {
      mEditorClick->BuildClickSelection(kkdModifierQueue, mLastPoint);
    }
  }
  // Has to come last: it clears mBoxActive and mRightDrag, which the branches above read.
  EndGesture();
  return 0;
}

int32_t KDSEUICTriggerSelectUnits::MouseLButtonDoublePressed() {
  KDUnit* theUnit = gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(mLastPoint, false, kkdUPCPSLocal, true) : nullptr;
  if (theUnit != nullptr && theUnit->mComplexUnit != nullptr && theUnit->mUnitClass != nullptr &&
      mEditorLasso != nullptr) {
    // Every unit of that class in view joins (or, without bit 0, replaces).
    mEditorLasso->BuildSelectionMessage(KDGetGameViewRectangle(), mSelectionModifiers, 1, theUnit->mUnitClass->mClassID);
  }
  // The picked unit's reference is given back whether or not it led to a selection, and after its
  // class id has been read.
  if (theUnit != nullptr) theUnit->Dereference();
  EndGesture();
  return 0;
}

int32_t KDSEUICTriggerSelectUnits::MouseRButtonDown(const GE2DPoint& inPoint) {
  mRightDrag = 1;
  KDBeginUnitDragAtPoint(*this, inPoint);
  return 0;
}

int32_t KDSEUICTriggerSelectUnits::MouseRButtonUp() {
  if (mRightDrag != 0) {
    MouseLButtonUp();
    mRightDrag = 0;
  }
  return 0;
}

// Also clears the drag's state, so a mouse let go by any route leaves no box or right-button mark
// for the next gesture.
void KDSEUICTriggerSelectUnits::ReleaseCapturedMouse() {
  ReleaseCapture();
  SetDisplayMode(0);
  Invalidate();
  mBoxActive = false;
  mDrawBox = false;
  mRightDrag = 0;
}

void KDSEUICTriggerSelectUnits::FollowMouse(const GE2DPoint& inMouse, bool inLeftReleased, bool inRightReleased) {
  if (!GetHasMouseCapture()) return;
  // The move comes first, so that a release in the same frame is settled at the current cursor
  // position.
  MouseMove(inMouse);
  // Only the button that began the drag ends it: during a right drag a left release is ignored,
  // and the other way round.
  if (mRightDrag != 0 ? inRightReleased : inLeftReleased) {
    if (mRightDrag != 0) {
      MouseRButtonUp();
    } else {
      MouseLButtonUp();
    }
  }
}

void KDSEUICTriggerSelectUnits::CancelDrag() {
  // Without the capture no drag is running, and the pointer and display mode are left alone.
  if (!GetHasMouseCapture()) return;
  EndGesture();
}
