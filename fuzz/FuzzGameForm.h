// The game form's record and a headless 1024 x 768 manager for the game
// screen's fuzz targets, made once for the run.
#pragma once

#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"

namespace fuzz {

/// Form 11, the game form.
inline UIFormRecord GameFormRecord() {
  UIFormRecord theRecord;
  theRecord.mID = 11;
  theRecord.mName = "Game";
  return theRecord;
}

/// The manager the game forms of a run are made on.
inline UIManager& GameFormManager() {
  static GERecordingRasterizer* const sRasterizer = new GERecordingRasterizer;
  static UIManager* const sManager = new UIManager(sRasterizer, nullptr, 1024, 768, nullptr, 0);
  return *sManager;
}

}  // namespace fuzz
