// The interface's render layer, the last of the picture: darkens the scene
// for fades, draws the UI manager's forms and the minimap's effects, and
// holds the manager's lock from PreRender to the end of PostRender (or
// until a frame whose scene did not begin is given up). Made by the
// interface thread before its loop starts (gUserInterfaceLayer) and drawn
// by the graphics thread.
#pragma once

#include <atomic>

#include "engine/ge/GEViewport.h"
#include "kadrel/graphics/KDRenderObject.h"

class UIManager;

/// Where the minimap's camera stands for a map: its view rectangle (one
/// pixel at the origin without a minimap), its height above the map's
/// centre and its clipping distances.
struct KDMinimapView {
  GERectangle mRectangle;
  bool mHasCamera = false;
  float mCentre = 0.0f;    ///< x and y of the point looked at
  float mDistance = 0.0f;  ///< D: height above the terrain at the centre
  float mFront = 0.0f;
  float mRear = 0.0f;
};

class KDROUserInterface : public KDRenderObject {
 public:
  explicit KDROUserInterface(UIManager* inManager);
  void Prepare() override;
  void PreRender() override;
  void Render() override;
  void PostRender() override;
  void AbandonRender() override;
  UIManager* GetManager() const { return mManager; }
  /// Leaves the interface out of the picture (captures of the game alone).
  void SetHidden(bool inHidden) { mHidden = inHidden; }
  bool GetHidden() const { return mHidden; }
  bool GetHoldsLock() const { return mHoldsLock; }

  /// The minimap view of a map of inWidth × inHeight for the minimap's
  /// screen rectangle inMinimap (zero width or height: none).
  static KDMinimapView ComputeMinimapView(const GERectangle& inMinimap, int32_t inWidth, int32_t inHeight);
  const GEViewport& GetMinimapViewport() const { return mMinimapViewport; }

 private:
  void LeaveLock();
  UIManager* mManager;
  std::atomic<bool> mHidden{false};
  bool mHoldsLock = false;
  GEViewport mMinimapViewport;
};

/// The layer handed to the graphics thread (null before the loop starts).
extern KDROUserInterface* gUserInterfaceLayer;
