// Menu scene camera transitions.
#include "kadrel/ui/KDUIBCameraTransition.h"

#include <algorithm>

#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUIB3DScene.h"

// The scene and camera are held as plain pointers and either may be null: without a camera the
// waypoints are still keyed, and without a scene only the duration counts.
KDUIBCameraTransition::KDUIBCameraTransition(UIForm* inForm, uint32_t inDuration, KDUIB3DScene* inScene,
                                             KDCameraControl* inCamera)
    : UIFTransition(inForm, inDuration), mScene(inScene), mCamera(inCamera) {}

void KDUIBCameraTransition::AddWaypoint(const KDCCScriptWaypoint& inWaypoint) {
  // The first waypoint adds no length. StartTransition divides by this sum, so both must measure
  // between focus points.
  if (!mWaypoints.empty()) mPathLength += GE3DPoint(mWaypoints.back().mFocus).DistanceTo(inWaypoint.mFocus);
  mWaypoints.push_back(inWaypoint);
}

void KDUIBCameraTransition::StartTransition(uint32_t inNow) {
  float theShare = 0.0f;
  const float theRate = GetDuration() > 0 ? 1.0f / static_cast<float>(GetDuration()) : 0.0f;
  for (size_t i = 0; i < mWaypoints.size(); ++i) {
    KDCCScriptWaypoint& theWaypoint = mWaypoints[i];
    if (i > 0 && mPathLength > 0.0f) {
      // Focus points 3 and then 1 apart give a length of 4 and keys 0, 0.75 and 1. When all
      // coincide the length is 0, the division is skipped and each key stays 0.
      theShare += GE3DPoint(mWaypoints[i - 1].mFocus).DistanceTo(theWaypoint.mFocus) / mPathLength;
    }
    theWaypoint.mPathKey = theShare;
    theWaypoint.mRateFactor = theRate;
    if (mCamera != nullptr) mCamera->AddPathPoint(theWaypoint);
  }
  // The path starts only after every point has been handed over.
  if (mCamera != nullptr) mCamera->StartPath();
  UIFTransition::StartTransition(inNow);
}

int KDUIBCameraTransition::CopyData(uint32_t inNow) {
  const int theResult = UIFTransition::CopyData(inNow);
  float theValue = 0.0f;
  // At 0.95 complete the value is 0.5; up to 0.9 it stays 0.
  if (GetPercentComplete() > 0.9f) theValue = std::min(1.0f, (GetPercentComplete() - 0.9f) * 10.0f);
  if (GetForm() != nullptr) GetForm()->SetTransitionValues(theValue, theValue);
  return theResult;
}

bool KDUIBCameraTransition::IsRunning(uint32_t inNow) const {
  if (UIFTransition::IsRunning(inNow)) return true;
  return mScene != nullptr && !mScene->IsLoaded();
}

void KDUIBCameraTransition::Finish() {
  if (GetForm() != nullptr) GetForm()->SetTransitionValues(1.0f, 1.0f);
}
