// The camera tab's map selection control.
#include "kadrel/editor/KDSEUICCameraSelectUnits.h"

#include "kadrel/editor/KDSETSCMapActions.h"
#include "kadrel/ui/KDALasso.h"

KDSEUICCameraSelectUnits::KDSEUICCameraSelectUnits(UIForm* inForm, KDSETSCMouseClick* inClick, KDSETSCLasso* inLasso)
    : KDSEUICTriggerSelectUnits(inForm, kSECameraSelectControl, inClick, inLasso) {
  // A double click makes the selection every unit of the class in view.
  mSelectionModifiers = 0;
}

int32_t KDSEUICCameraSelectUnits::MouseLButtonUp() {
  if (mBoxActive) {
    mRightDrag = 0;
    // The selection becomes the units of the box.
    if (mEditorLasso != nullptr) mEditorLasso->BuildSelectionMessage(DragRectangle(), mSelectionModifiers, kkdLassoBox, 0);
  } else if (CursorInView() && mEditorClick != nullptr) {
    // The picked unit alone, or nothing.
    mEditorClick->BuildClickSelection(mSelectionModifiers, mLastPoint);
  }
  EndGesture();
  return 0;
}

int32_t KDSEUICCameraSelectUnits::MouseRButtonUp() { return MouseLButtonUp(); }
