// The select-units control: click, box and double-click selection.
#include <cmath>
#include <vector>

#include "engine/ge/GERasterizer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Returns null when no picker exists or nothing is under the point. The callers here hand the
// result back through KDReleaseUnit, so a new caller has to release it too.
KDUnit* SelectPickLocal(const GE2DPoint& inPoint) {
  return gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inPoint, false, kkdUPCPSLocal, true) : nullptr;
}
}  // namespace

KDUICSelectUnits::~KDUICSelectUnits() { KDReleaseUnit(mPressedUnit); }

// The wish is recorded in mPointerConfined even without a rasterizer to carry it out.
void KDUICSelectUnits::ConfinePointer(bool inToGameView) {
  mPointerConfined = inToGameView;
  if (gRasterizer != nullptr) gRasterizer->SetPointerArea(inToGameView);
}

// The unit held from an earlier press is released before the pointer is overwritten, or its
// reference would be lost. mLastPoint is set as well, so a release without any movement still has
// a point to test.
void KDBeginUnitDragAtPoint(KDUICSelectUnits& ioControl, const GE2DPoint& inPoint) {
  KDReleaseUnit(ioControl.mPressedUnit);
  ioControl.mPressedUnit = SelectPickLocal(inPoint);
  ioControl.mBoxStart = KDRoundPoint(inPoint);
  ioControl.mLastPoint = inPoint;
  ioControl.ConfinePointer(true);
  ioControl.Capture(ioControl.mBoxStart);
}

int32_t KDUICSelectUnits::MouseMove(const GE2DPoint& inPoint) {
  mLastPoint = inPoint;
  MoveBoxCorner(inPoint);
  if (mJustActivated) KDReleaseUnit(mPressedUnit);
  return 0;
}

// An active box wins over a click. Without one, the release counts only inside the game view, and
// the coordinates are floored first: x = -0.5 becomes -1, where a bare cast would give 0. Whatever
// was chosen, the pointer and the mouse capture are let go at the end.
int32_t KDUICSelectUnits::MouseLButtonUp() {
  const uint32_t theModifiers = ReadModifiers();
  if (mBoxActive) {
    if (mLassoAction != nullptr) {
      mLassoAction->BuildSelectionMessage(KDSpanRectangle(mBoxStart, mBoxCorner), mBoxStart, theModifiers, kkdLassoBox, {},
                                          false, 0);
    }
  } else if (KDGetGameViewRectangle().Contains(static_cast<int32_t>(std::floor(mLastPoint.x)),
                                               static_cast<int32_t>(std::floor(mLastPoint.y)))) {
    // Debug placement gets the click first; when it reports that it used it, no unit is selected.
    const bool thePlaced = mDebugPlacement && mDebugPlacement(mLastPoint);
    if (!thePlaced && mMouseClickAction != nullptr) mMouseClickAction->Select(theModifiers, nullptr);
  }
  ConfinePointer(false);
  ReleaseCapturedMouse();
  return 0;
}

// Extends the selection to the clicked unit's class. It acts only on a living unit of the local
// player that is already a member of the selection; otherwise nothing is sent and the capture
// stays as it was.
int32_t KDUICSelectUnits::MouseLButtonDoublePressed() {
  const uint32_t theModifiers = ReadModifiers();
  const GE2DPoint thePoint = KDGetMousePoint();
  KDUnit* theUnit = SelectPickLocal(thePoint);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  const KDSelectedGroup* theSelection = theLocal != nullptr ? theLocal->mSelection.get() : nullptr;
  const bool theCounts = theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->GetOwner() == theLocal &&
                         theUnit->mComplexUnit != nullptr && theSelection != nullptr &&
                         theSelection->IsMember(theUnit->mComplexUnit);
  if (theCounts && mLassoAction != nullptr) {
    // Every own unit of the clicked unit's class in view.
    std::vector<uint32_t> theSame;
    for (uint32_t theID : KDALasso::CollectUnitsInBox(KDGetGameViewRectangle(), false)) {
      // A collected ID may no longer resolve to a unit, hence the null test before the classes are
      // compared.
      const auto* theOther = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
      if (theOther != nullptr && theOther->mUnitClass == theUnit->mUnitClass) theSame.push_back(theID);
    }
    // The fourth argument is the number of listed units here, where a box release passes
    // kkdLassoBox and an empty list.
    mLassoAction->BuildSelectionMessage(KDGetGameViewRectangle(), thePoint, theModifiers,
                                        static_cast<uint32_t>(theSame.size()), theSame, false, 0);
    ConfinePointer(false);
    ReleaseCapturedMouse();
  }
  // Reached on every path, because the picked unit is held even when the double click does not
  // count.
  KDReleaseUnit(theUnit);
  return 0;
}

void KDUICSelectUnits::ReleaseCapturedMouse() { ReleaseCapture(); }

void KDUICSelectUnits::CopyDrawState() {
  // Movie Mode turns off only the second argument; the box itself is still copied.
  CopyBox(true, gPreferences.GetData().mMovieMode == 0);
  // The frame marks the units the box takes in, drawn or hidden by Movie
  // Mode alike.
  PublishDragBox(KDRenderObject::kSelectionDrag, mBoxActive);
}
