// The camera move a menu scene file can describe as its form opens: a path
// of waypoints the scene camera follows over a duration, the form's
// drawing blending in over the last tenth. Interface thread; milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/UIFTransition.h"
#include "kadrel/graphics/KDCameraControl.h"

class KDUIB3DScene;

class KDUIBCameraTransition : public UIFTransition {
 public:
  KDUIBCameraTransition(UIForm* inForm, uint32_t inDuration, KDUIB3DScene* inScene, KDCameraControl* inCamera);

  /// Appends a waypoint; the path grows by its distance from the last one.
  void AddWaypoint(const KDCCScriptWaypoint& inWaypoint);
  /// Hands the waypoints to the camera with their arrival shares and starts it.
  void StartTransition(uint32_t inNow) override;
  /// The base's step; the form's transition values rise from 0 to 1 over
  /// the last tenth of the duration.
  int CopyData(uint32_t inNow) override;
  /// Running while the duration has not run out, then until the scene is loaded.
  bool IsRunning(uint32_t inNow) const override;
  void Finish() override;

  float GetPathLength() const { return mPathLength; }
  const std::vector<KDCCScriptWaypoint>& GetWaypoints() const { return mWaypoints; }

 private:
  std::vector<KDCCScriptWaypoint> mWaypoints;
  KDUIB3DScene* mScene;
  KDCameraControl* mCamera;
  float mPathLength = 0.0f;
};
