// The map control of the trigger editors that name units (the object and the
// camera editors): the game's selection control, whose gestures change the
// editor selection through the editor's own click and rectangle actions. A
// left click or box adds units; the same gestures with the right button
// take them out (a right click on empty ground clears the selection).
//
// Interface thread: the editor's map mouse handling feeds the control each
// frame (presses over the view start a drag; moves and releases follow
// while the control holds the mouse). The actions it queues are performed
// by the action runner under the world write lock. Pixels of the window.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUICCommandUnits.h"

class KDSEALasso;
class KDSEAMouseClick;

/// Control ids of the map controls on the editor form (entity group 0).
inline constexpr uint32_t kSEObjectMapControl = 2133, kSECameraSelectControl = 2618;

class KDSEUICTriggerSelectUnits : public KDUICSelectUnits {
 public:
  /// Holds one reference to each action.
  KDSEUICTriggerSelectUnits(UIForm* inForm, uint32_t inID, KDSEAMouseClick* inClick, KDSEALasso* inLasso);
  ~KDSEUICTriggerSelectUnits() override;

  int32_t MouseLButtonUp() override;
  int32_t MouseLButtonDoublePressed() override;
  /// A right drag starts exactly like a left one, marked as right.
  virtual int32_t MouseRButtonDown(const GE2DPoint& inPoint);
  virtual int32_t MouseRButtonUp();
  void ReleaseCapturedMouse() override;

  /// One frame of the editor's map mouse while the control holds it: the
  /// box follows the cursor; a release of the button that began the drag
  /// ends it there.
  void FollowMouse(const GE2DPoint& inMouse, bool inLeftReleased, bool inRightReleased);
  /// Lets go of a drag without selecting (the editor left unit-list mode).
  void CancelDrag();

  bool GetRightDrag() const { return mRightDrag != 0; }

 protected:
  /// The box's rectangle, smaller coordinates first.
  GERectangle DragRectangle() const;
  /// The cursor lies in the game view.
  bool CursorInView() const;
  /// The rasterizer's pointer area back to the window, and the mouse let go.
  void EndGesture();

  KDSEAMouseClick* mEditorClick;  ///< one reference held
  KDSEALasso* mEditorLasso;       ///< one reference held
  uint8_t mRightDrag = 0;         ///< the drag began with the right button
  /// The modifier word of the selections built: bit 0 (add) here.
  uint32_t mSelectionModifiers = 1;
};
