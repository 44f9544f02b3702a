// A request for a screenshot, made by the user-interface thread and freed by
// it once the graphics thread has set mCaptureComplete.
#pragma once

#include <cstdint>

class FSReferenceCounted;
class TSEvent;

/// The capture mode that draws and saves the picture; any other mode only
/// reserves the next file name.
inline constexpr int32_t kkdCaptureDrawAndSave = -1;

struct KDScreenCaptureRequest {
  int32_t mMode = kkdCaptureDrawAndSave;
  /// Null from the interface; when the mode is not -1 the interface drops a
  /// reference on it after the capture.
  FSReferenceCounted* mObject = nullptr;
  /// Made by the interface before posting; set by the graphics thread.
  TSEvent* mCaptureComplete = nullptr;
  /// Names the file as a post-game picture and saves it as JPEG.
  bool mPostGame = false;
};
