// The camera actions: centring the camera on a point or unit, the edge,
// key and wheel scrolling of one interface pass, a click in the minimap
// (move the camera or order the selection there) and the jump to the next
// player event. They run in the action runner on the interface thread under
// the world write lock and move the world's camera control.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/tm/TMPoll.h"
#include "engine/um/UMTypes.h"
#include "kadrel/ui/KDAction.h"

class KDUnit;

class KDACenterCamera : public KDAction {
 public:
  KDACenterCamera() : KDAction(false) {}
  /// Queues a centring on the tile when the map has it.
  void CenterOnTile(int32_t inColumn, int32_t inRow);
  /// Queues a centring on the unit: a unit of class 359 is followed by its
  /// id; a carried unit gives its outermost carrier's position.
  void CenterOnUnit(const KDUnit& inUnit, bool inFollowStored);
  void Perform() override;
  void Undo() override {}

  GE3DPoint mPoint{};
  uint32_t mUnitID = 0xFFFFFFFFu;  ///< none: centre on mPoint
  bool mFollowStored = false;
};

class KDAScroll : public KDAction {
 public:
  KDAScroll() : KDAction(false) {}
  /// Called by the form's update before the pass's scroll input is read.
  void BeginPass();
  /// The mouse outside the inner rectangle scrolls towards its edge.
  bool ScrollAtMouse(const GE2DPoint& inPoint);
  /// Directions 0 up, 1 down, 2 left, 3 right, 4 to 7 the fine steps.
  bool ScrollByKey(int32_t inDirection);
  bool ScrollBy(float inDX, float inDY);
  /// Applies the pass's sum once.
  void Perform() override;
  void Undo() override {}
  /// The step of a pass: (S x 0.1 / 6 x 5.91 + 0.09) x (zoom + 0.5) x
  /// elapsed x 0.25, S the side scroll speed.
  float GetStep() const;
  bool IsScrolling() const { return mPoll.IsRunning(); }

  float mEdgeBottom = 0, mEdgeLeft = 0, mEdgeRight = 0, mEdgeTop = 0;
  TMPoll mPoll{25};
  float mDeltaX = 0, mDeltaY = 0;
  uint32_t mElapsed = 0;  ///< time units of this pass
  uint8_t mHadInput = 0;
  uint8_t mPerformed = 0;
  /// The pointer is locked by the rasterizer: edge scrolling pauses.
  bool mPointerLocked = false;

 private:
  /// Starts scrolling when it is not in progress.
  void StartScrolling();
};

class KDAMiniMap : public KDAction {
 public:
  KDAMiniMap() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}

  GE2DPoint mPoint{};
  uint32_t mMode = 0;  ///< 0 camera, 1 order
  uint32_t mModifiers = 0;
  /// The minimap-to-world transformation the minimap keeps.
  UMMatrix mMiniMapToWorld;
};

class KDAPlayerEvent : public KDAction {
 public:
  KDAPlayerEvent() : KDAction(false) {}
  void Perform() override;
  void Undo() override {}
};
