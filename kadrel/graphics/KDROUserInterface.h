// The interface's render layer: copies the UI manager's forms while the
// frame holds the manager's lock, then draws them over the picture. Made by
// the interface thread before its loop starts (gUserInterfaceLayer) and
// owned by the graphics thread's layer list.
#pragma once

#include <atomic>

#include "rts/graphics/RTSRenderObject.h"

class UIManager;

class KDROUserInterface : public RTSRenderObject {
 public:
  explicit KDROUserInterface(UIManager* inManager) : mManager(inManager) {}
  void Prepare() override;
  void Render() override;
  UIManager* GetManager() const { return mManager; }
  /// Leaves the interface out of the picture (captures of the game alone).
  void SetHidden(bool inHidden) { mHidden = inHidden; }
  bool GetHidden() const { return mHidden; }

 private:
  UIManager* mManager;
  std::atomic<bool> mHidden{false};
};

/// The layer handed to the graphics thread (null before the loop starts).
extern KDROUserInterface* gUserInterfaceLayer;
