// A layer of the picture (terrain, units, effects, interface). The graphics
// thread calls every operation, in its list order, on the graphics thread:
// Initialize when the layer is added, Prepare under the frame's locks to
// copy what it draws, then PreRender, Render and PostRender without them.
#pragma once

class RTSRenderObject {
 public:
  virtual ~RTSRenderObject() = default;
  virtual void Initialize() {}
  virtual void Prepare() {}
  virtual void Uninitialize() {}
  virtual void PreRender() {}
  virtual void Render() {}
  virtual void PostRender() {}
  /// Instead of Render and PostRender when the frame's scene could not
  /// begin: gives back what PreRender took.
  virtual void AbandonRender() {}
};
