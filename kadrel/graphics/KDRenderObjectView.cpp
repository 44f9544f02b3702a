// The scene view once per frame: wave phase, scene fade, letterbox bars and
// the camera; the water-reflection grid; the graphics object's hooks.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "engine/ge/GERasterizer.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"

namespace {

/// The letterbox bars at full height, in 1200-unit reference pixels.
constexpr float kLetterboxBarHeight = 170.0f;
constexpr int32_t kReferenceHeight = 1200;

// Guards sPendingCamera and sCameraPending, which SetViewCamera writes and UpdateView takes.
std::mutex sCameraLock;
UMMatrix sPendingCamera;
bool sCameraPending = false;
/// The steady camera the scene viewport was last given (graphics thread).
UMMatrix sSceneCamera;
bool sSceneCameraSet = false;

// Covers the pointer only; the grid behind it is const, so readers can use their copy without the
// lock.
std::mutex sGridLock;
std::shared_ptr<const KDReflectionGrid> sReflectionGrid;

}  // namespace

KDFadeState KDRenderObject::sSceneFade;
// Runs opposite to the bars: level 1 is an open picture without bars, level 0 has them at full
// height.
KDFadeState KDRenderObject::sLetterbox;
float KDRenderObject::sPreviousLetterbox = 1.0f;
bool KDRenderObject::sLetterboxChanged = false;
bool KDRenderObject::sBarRedrawPending = false;
int32_t KDRenderObject::sLetterboxTop = 0;
int32_t KDRenderObject::sLetterboxBottom = kReferenceHeight;
float KDRenderObject::sWavePhase = 0.0f;
uint32_t KDRenderObject::sLastViewTime = 0;
bool KDRenderObject::sLastViewTimeSet = false;
GEViewport KDRenderObject::sGameViewport;
GEViewport KDRenderObject::sSceneViewport;

// Starts from the present level, so a fade reversed halfway turns round without a jump. The level
// itself moves only in Advance.
void KDFadeState::Start(bool inOut, uint32_t inMilliseconds) {
  mStart = mLevel;
  mTime = 0.0f;
  mOut = inOut;
  // No duration: the whole way at the next update.
  mRate = inMilliseconds == 0 ? std::numeric_limits<float>::max() : 1.0f / static_cast<float>(inMilliseconds);
}

void KDFadeState::Advance(float inElapsed) {
  mTime += inElapsed;
  const float theDone = mRate * mTime;
  // Out scales the starting level down to 0, in covers what is left up to 1. From 0.8 with 500 ms,
  // out stands at 0.4 after 250 ms; in from 0.4 would then reach 0.7 after another 250 ms.
  const float theLevel = mOut ? (1.0f - theDone) * mStart : mStart + (1.0f - mStart) * theDone;
  // The rate of a zero duration can overflow to infinity, and infinity times 0 is not a number;
  // clamp can't repair that, so the fade's end value is taken instead. The clamp holds the end
  // level while mTime keeps growing.
  mLevel = std::isfinite(theLevel) ? std::clamp(theLevel, 0.0f, 1.0f) : (mOut ? 0.0f : 1.0f);
}

void KDRenderObject::Fade(uint32_t inMessage, uint32_t inMilliseconds) {
  switch (inMessage) {
    case kkdgFadeIn:
      sSceneFade.Start(false, inMilliseconds);
      if (inMilliseconds == 0) sSceneFade.mLevel = 1.0f;
      break;
    case kkdgFadeOut:
      sSceneFade.Start(true, inMilliseconds);
      break;
    // Bringing the bars in is a fade towards level 0, hence the flag opposite to kkdgFadeIn.
    case kkdgLetterboxIn:
      sLetterbox.Start(true, inMilliseconds);
      break;
    case kkdgLetterboxOut:
      sLetterbox.Start(false, inMilliseconds);
      break;
    default:
      break;
  }
}

// Only stores the matrix; the viewport gets it in UpdateView. Of several calls before that, the
// last one counts.
void KDRenderObject::SetViewCamera(const UMMatrix& inCameraToWorld) {
  const std::lock_guard theGuard(sCameraLock);
  sPendingCamera = inCameraToWorld;
  sCameraPending = true;
}

void KDRenderObject::UpdateView(uint32_t inFrameTime) {
  // Set at the end of this method; until it is cleared, further calls return here, so the phase
  // and fades don't advance twice.
  if (sViewReady) return;
  // The first call measures from its own time, giving an elapsed time of 0 instead of the whole
  // clock value.
  if (!sLastViewTimeSet) {
    sLastViewTime = inFrameTime;
    sLastViewTimeSet = true;
  }
  // Subtracted unsigned, so a clock that wraps still gives the right step: from 0xFFFFFFF0 to 0x10
  // is 32 ms.
  const float theElapsed = static_cast<float>(inFrameTime - sLastViewTime);
  sLastViewTime = inFrameTime;
  // 0.8 of a cycle per second: a 16 ms frame adds 0.0128, and a cycle takes 1250 ms.
  sWavePhase += theElapsed * 0.8f * 0.001f;
  // Keeps only the fraction, so the phase stays below 1 and loses no precision over a long game.
  sWavePhase -= std::floor(sWavePhase);
  if (sWavePhase < 0.001f) sWavePhase = 0.0f;
  // A paused game holds the fades where they are.
  const float theFadeElapsed = KDGetRenderSettings().mGamePaused ? 0.0f : theElapsed;
  sSceneFade.Advance(theFadeElapsed);
  sLetterbox.Advance(theFadeElapsed);

  sLetterboxChanged = false;
  // Level 0.5 gives bars of 85: the picture runs from 85 to 1115, and its aspect ratio below is
  // 1600 / 1030, about 1.55.
  const int32_t theBar = static_cast<int32_t>(std::lround((1.0f - sLetterbox.mLevel) * kLetterboxBarHeight));
  const bool theClosed = sLetterbox.mLevel <= 0.0f;
  // Must come before the level check below, which sets sBarRedrawPending: the request then lasts
  // until the next update and reports the closed bars as changed once more.
  if (sBarRedrawPending || theClosed) {
    sLetterboxTop = theBar;
    sLetterboxBottom = kReferenceHeight - theBar;
    sLetterboxChanged = sBarRedrawPending;
    sBarRedrawPending = false;
  }
  // Exact comparison is enough, as a resting fade gives the same level each time; the aspect ratio
  // is touched only when the bars move.
  if (sLetterbox.mLevel != sPreviousLetterbox) {
    if (sLetterbox.mLevel >= 1.0f) {
      sLetterboxTop = 0;
      sLetterboxBottom = kReferenceHeight;
      // Open again: the whole picture's shape, not the last narrowed one.
      sGameViewport.SetAspectRatio(1600.0f / static_cast<float>(kReferenceHeight));
    } else {
      sLetterboxTop = theBar;
      sLetterboxBottom = kReferenceHeight - theBar;
      sGameViewport.SetAspectRatio(1600.0f / static_cast<float>(sLetterboxBottom - sLetterboxTop));
    }
    sLetterboxChanged = true;
    if (theClosed) sBarRedrawPending = true;
    sPreviousLetterbox = sLetterbox.mLevel;
  }
  if (sRasterizer != nullptr) {
    // The picture fills the rasterizer's viewport: pixels of the view are
    // the window's, for the overlays' anchors and for picking alike.
    int32_t theView[4] = {0, 0, 0, 0};
    sRasterizer->GetViewport(theView);
    // One is taken off right and bottom, so 0, 0, 800, 600 becomes 0, 0, 799, 599.
    const GERectangle theRectangle{theView[0], theView[1], theView[2] - 1, theView[3] - 1};
    // An empty viewport leaves the last good rectangle in place.
    if (theView[2] > theView[0] && theView[3] > theView[1] && !(sGameViewport.GetViewRectangle() == theRectangle)) {
      sGameViewport.SetViewRectangle(theRectangle);
    }
  }
  // Runs before the pending camera is taken, so one passed to SetViewCamera during the step is
  // used this frame. It must stay outside sCameraLock, which can't be locked twice by one thread.
  KDCameraStep(inFrameTime);
  {
    // The camera as the world's view holds it.
    const std::lock_guard theGuard(sCameraLock);
    if (sCameraPending) {
      sGameViewport.SetCamera(sPendingCamera);
      sSceneCamera = sPendingCamera;
      sSceneCameraSet = true;
    }
    sCameraPending = false;
  }
  // Copied after the last change to sGameViewport; this also wipes out the previous frame's shake.
  sSceneViewport = sGameViewport;
  sViewReady = true;
}

// Shifts only sSceneViewport, so sGameViewport stays steady. Call it after UpdateView, whose copy
// would undo the shift. Each call starts from sSceneCamera, so shakes don't add up: a second call
// replaces the first.
void KDRenderObject::ShakeSceneCamera(float inAmount) {
  if (!sSceneCameraSet || inAmount == 0.0f || !std::isfinite(inAmount)) return;
  // The viewport's camera keeps its axes in rows: right, up, forward, eye.
  UMMatrix theCamera = sSceneCamera;
  // Moves the eye along the up axis: with up at (0, 0, 1) and an amount of 0.5, only the third
  // coordinate rises, by 0.5.
  for (int c = 0; c < 3; ++c) theCamera(3, c) += inAmount * theCamera(1, c);
  sSceneViewport.SetCamera(theCamera);
}

std::shared_ptr<const KDReflectionGrid> KDRenderObject::GetReflectionGrid() {
  const std::lock_guard theGuard(sGridLock);
  return sReflectionGrid;
}

void KDRenderObject::DropReflectionGrid() {
  // Declared before the guard and so destroyed after it: if this was the last holder, the grid is
  // freed with the lock already released.
  std::shared_ptr<const KDReflectionGrid> theOld;
  const std::lock_guard theGuard(sGridLock);
  theOld.swap(sReflectionGrid);
}

// Decides separately whether to drop the old grid and whether to build a new one. Up to quality 25
// a fitting grid is kept; above it, each call drops the grid and builds another only with
// reflections on. Without a source nothing can be built, but a drop still happens.
void KDRenderObject::RefreshReflectionGrid(const KDReflectionSource* inSource, bool inReflections,
                                           uint32_t inQuality) {
  const std::shared_ptr<const KDReflectionGrid> theCurrent = GetReflectionGrid();
  bool theRebuild = false;
  bool theDrop = false;
  if (theCurrent != nullptr && theCurrent->mBuiltWithReflections != inReflections) {
    theDrop = theRebuild = true;
  } else if (inQuality > 25) {
    theDrop = true;
    theRebuild = inReflections;
  } else {
    theRebuild = theCurrent == nullptr;
  }
  // A grid of another side belongs to a map of another size, and its indices would not fit.
  if (inSource != nullptr && theCurrent != nullptr && theCurrent->mWidth != inSource->mSide) theRebuild = true;
  std::shared_ptr<KDReflectionGrid> theGrid;
  if (theRebuild && inSource != nullptr) {
    // Built aside: readers keep the grid they hold until they let it go.
    theGrid = std::make_shared<KDReflectionGrid>();
    theGrid->mWidth = theGrid->mHeight = std::max(inSource->mSide, 0);
    theGrid->mBuiltWithReflections = inReflections;
    theGrid->mMarks.assign(static_cast<size_t>(theGrid->mWidth) * static_cast<size_t>(theGrid->mHeight), 0);
    const auto Mark = [&](int32_t inColumn, int32_t inRow) {
      // Needed for overlay points on the map's edge, whose neighbours lie outside the grid.
      if (inColumn < 0 || inRow < 0 || inColumn >= theGrid->mWidth || inRow >= theGrid->mHeight) return;
      theGrid->mMarks[static_cast<size_t>(inColumn) + static_cast<size_t>(inRow) * static_cast<size_t>(theGrid->mWidth)] = 1;
    };
    // Otherwise the new grid stays all zero, which still counts as built.
    if (inReflections && inSource->mAnalysed) {
      for (const auto& [theX, theY] : inSource->mOverlayPoints) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) Mark(theX + dx, theY + dy);
        }
      }
      for (const auto& [theX, theY] : inSource->mWaterTiles) Mark(theX, theY);
    }
  }
  // A rebuild that found no source keeps the current grid.
  if (theGrid == nullptr && !theDrop) return;
  std::shared_ptr<const KDReflectionGrid> theOld;
  const std::lock_guard theGuard(sGridLock);
  theOld = sReflectionGrid;
  // Stores null when the grid was only to be dropped.
  sReflectionGrid = theGrid;
}

namespace {
/// The last analysed map's source, for the refreshes that options make
/// without reading the map; guarded by sSourceLock.
std::mutex sSourceLock;
std::shared_ptr<const KDReflectionSource> sLastSource;
}  // namespace

// A null source means the map is unchanged and the last one is used again. The source is copied,
// so the caller needn't keep its own.
void KDRefreshUnitRenderSettings(const KDReflectionSource* inSource) {
  std::shared_ptr<const KDReflectionSource> theSource;
  {
    const std::lock_guard theGuard(sSourceLock);
    if (inSource != nullptr) sLastSource = std::make_shared<const KDReflectionSource>(*inSource);
    // This share keeps the source alive while the grid is built outside the lock, even if another
    // call replaces sLastSource.
    theSource = sLastSource;
  }
  const KDRenderSettings theSettings = KDGetRenderSettings();
  KDRenderObject::RefreshReflectionGrid(theSource.get(), theSettings.mRenderReflections, theSettings.mGraphicsQuality);
}

// The side is the longer one, so a 96 by 64 map gives a square of 96. Adds no overlay points, only
// the water tiles themselves.
KDReflectionSource KDMakeReflectionSource(const KDMap& inMap) {
  KDReflectionSource theSource;
  theSource.mSide = std::max(inMap.GetWidth(), inMap.GetHeight());
  theSource.mAnalysed = true;
  for (int32_t y = 0; y < inMap.GetHeight(); ++y) {
    for (int32_t x = 0; x < inMap.GetWidth(); ++x) {
      const KDTile* const theTile = inMap.GetKDTile(x, y);
      if (theTile == nullptr) continue;
      const int32_t theType = theTile->GetTerrainType();
      if (theType == kRTSTerrainWater || theType == kRTSTerrainShallowWater) theSource.mWaterTiles.emplace_back(x, y);
    }
  }
  return theSource;
}

// Lets KDGraphics reach the static functions of KDRenderObject through pointers.
void KDInstallRenderDataHooks() {
  KDGraphicsSceneHooks theHooks;
  theHooks.mCreateScene = &KDRenderObject::CreateScene;
  theHooks.mReleaseScene = &KDRenderObject::ReleaseScene;
  theHooks.mFade = &KDRenderObject::Fade;
  theHooks.mTakeVisibleTerrain = &KDRenderObject::BeginFrame;
  KDGraphics::SetSceneHooks(theHooks);
}
