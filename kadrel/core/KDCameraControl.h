// The world's camera control: the point the game view looks at, the zoom,
// and the camera transformation handed to the graphics. Interface thread,
// under the world write lock of the action runner. Presentation only: not
// saved, no part of the checksum.
//
// This control keeps a fixed pitch and heading; moves finish at once.
#pragma once

#include "engine/ge/GETypes.h"

class KDCameraControl {
 public:
  /// Looks at inPoint (tile units, z the ground height).
  void CenterOnPoint(const GE3DPoint& inPoint);
  /// Moves the look-at point by (inDX, inDY) tiles.
  void Scroll(float inDX, float inDY);
  void SetZoom(float inZoom) { mZoom = inZoom; }
  float GetZoom() const { return mZoom; }
  /// Ends a running move where it is aimed (moves are immediate here).
  void FinishMove() {}
  const GE3DPoint& GetLookAt() const { return mLookAt; }
  /// Sets the game view's camera from the look-at point.
  void ApplyToView() const;

 private:
  GE3DPoint mLookAt{};
  float mZoom = 1.0f;
};

extern KDCameraControl gCameraControl;
