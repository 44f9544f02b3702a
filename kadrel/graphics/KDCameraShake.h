// The camera's thread-safe entry for the simulation: the camera publishes
// where it looks from, and the simulation posts the points it wants the
// camera centred on (an earthquake's shake). The graphics thread takes the
// latest request when it moves the camera. Presentation only: nothing here
// is saved or checksummed. Both sides lock the entry's own mutex.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/ge/GETypes.h"

class KDCameraShake {
 public:
  /// Camera side: the point the camera's view is taken from, in map units.
  void SetCameraPoint(const GE3DPoint& inPoint);
  GE3DPoint GetCameraPoint() const;
  /// Camera side: the point the camera looks at (its focus), on every
  /// update of the game's camera.
  void SetFocusPoint(const GE3DPoint& inPoint);
  /// The camera's focus; false (and nothing written) while no camera has
  /// published one.
  bool GetFocusPoint(GE3DPoint& outPoint) const;
  /// Simulation side: asks the camera to centre on the point (both flags of
  /// the camera's centring set).
  void PostCentre(const GE3DPoint& inPoint);
  /// Camera side: the latest request since the last take; false for none.
  bool TakeCentre(GE3DPoint& outPoint);
  /// Every request posted so far (a record of the calls for comparing runs).
  uint32_t GetPostCount() const;
  GE3DPoint GetLastPosted() const;
  void Reset();

 private:
  mutable std::mutex mLock;
  GE3DPoint mCameraPoint{0.0f, 0.0f, 0.0f};
  GE3DPoint mFocusPoint{0.0f, 0.0f, 0.0f};
  bool mHasFocus = false;
  GE3DPoint mRequest{0.0f, 0.0f, 0.0f};
  bool mHasRequest = false;
  uint32_t mPostCount = 0;
};

inline KDCameraShake gCameraShake;
