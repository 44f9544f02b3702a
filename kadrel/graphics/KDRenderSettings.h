// The preferences and game facts the render data reads each frame, asked
// through a query the start-up code sets (the preferences live above the
// graphics objects). Without a query every value is its default.
#pragma once

#include <atomic>
#include <cstdint>

struct KDRenderSettings {
  uint32_t mGraphicsQuality = 0;  ///< 0 richest .. 100 plainest
  int32_t mShadowQuality = 0;     ///< 0..4
  bool mRenderReflections = false;
  bool mMovieMode = false;
  bool mMusicEnabled = false;
  /// "Ambient Sounds", and ambient sound reduced to the day ambience when
  /// "Use High Quality Sounds" is off.
  bool mAmbientSounds = false;
  bool mAmbientReduced = false;
  bool mShowBuildingPreviews = true;
  /// Fog of war is switched off: every tile is walked and seen.
  bool mFogOfWarOff = false;
  /// The communications object reports the game paused.
  bool mGamePaused = false;
  /// What lit colours are multiplied by outside the plain passes.
  float mBrightnessFactor = 1.0f;
  /// 0..100; from 60 units seen through others get no boxes.
  int32_t mDetailReduction = 0;
  /// A cinematic or the scenario's hide-overlays option hides rings, bars
  /// and banners.
  bool mOverlaysHidden = false;
  // The camera's stored preferences.
  float mSideScrollSpeed = 0.2f;  ///< edge scroll speed factor
  float mMovieModeClipPlaneModifier = 1.0f;
  int32_t mZoomStyle = 0;   ///< the camera's view mode after a reset
  int32_t mCameraView = 0;  ///< the camera's tilt preset
  /// The preferred display width, pixels: the unit picker's screen-size
  /// reference.
  int32_t mDisplayWidth = 1024;
};

using KDRenderSettingsQuery = KDRenderSettings (*)();

/// A recorded game's viewer switched fog of war off: the render settings
/// then report it off whatever the query says. Changed under the world's
/// write lock, read by the graphics thread.
inline std::atomic<bool> gKDNoFogOfWar{false};
void KDSetRenderSettingsQuery(KDRenderSettingsQuery inQuery);
KDRenderSettings KDGetRenderSettings();
