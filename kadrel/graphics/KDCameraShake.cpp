// The camera's thread-safe entry: every field under the entry's lock.
#include "kadrel/graphics/KDCameraShake.h"

// Holds the points that the camera and the simulation exchange, together with a centring request
// that works as a mailbox with one slot. PostCentre overwrites what is waiting and TakeCentre
// empties the slot.
void KDCameraShake::SetCameraPoint(const GE3DPoint& inPoint) {
  const std::lock_guard<std::mutex> theGuard(mLock);
  mCameraPoint = inPoint;
}

GE3DPoint KDCameraShake::GetCameraPoint() const {
  const std::lock_guard<std::mutex> theGuard(mLock);
  return mCameraPoint;
}

void KDCameraShake::SetFocusPoint(const GE3DPoint& inPoint) {
  const std::lock_guard<std::mutex> theGuard(mLock);
  mFocusPoint = inPoint;
  mHasFocus = true;
}

bool KDCameraShake::GetFocusPoint(GE3DPoint& outPoint) const {
  const std::lock_guard<std::mutex> theGuard(mLock);
  if (mHasFocus) outPoint = mFocusPoint;
  return mHasFocus;
}

void KDCameraShake::PostCentre(const GE3DPoint& inPoint) {
  const std::lock_guard<std::mutex> theGuard(mLock);
  mRequest = inPoint;
  mHasRequest = true;
  // Counts overwritten requests too: two posts before one take add 2 but deliver one point.
  ++mPostCount;
}

bool KDCameraShake::TakeCentre(GE3DPoint& outPoint) {
  const std::lock_guard<std::mutex> theGuard(mLock);
  if (!mHasRequest) return false;
  outPoint = mRequest;
  // Only the flag is cleared; the point stays for GetLastPosted.
  mHasRequest = false;
  return true;
}

uint32_t KDCameraShake::GetPostCount() const {
  const std::lock_guard<std::mutex> theGuard(mLock);
  return mPostCount;
}

GE3DPoint KDCameraShake::GetLastPosted() const {
  const std::lock_guard<std::mutex> theGuard(mLock);
  return mRequest;
}

// Clears everything under one lock, so a reader cannot meet a zeroed focus point with its flag
// still set.
void KDCameraShake::Reset() {
  const std::lock_guard<std::mutex> theGuard(mLock);
  mCameraPoint = GE3DPoint{0.0f, 0.0f, 0.0f};
  mRequest = mCameraPoint;
  mFocusPoint = mCameraPoint;
  mHasFocus = false;
  mHasRequest = false;
  mPostCount = 0;
}
