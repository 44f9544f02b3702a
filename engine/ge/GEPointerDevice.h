// The mouse pointer and the interface's flat drawing as a back-end offers
// them. The rasterizer keeps the pointer's state itself (what the headless
// back-end shows to tests) and hands each change to the device of the
// back-end that has a desktop pointer and a picture to draw on.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class GESurface;

/// The pointer as the game last set it.
struct GEPointerState {
  uint32_t mShape = 0;         ///< the registered pointer shown
  bool mShown = true;
  bool mLocked = false;        ///< movement lock: relative motion, pointer held still
  bool mConfined = false;      ///< kept inside the window
  float mPlacedX = -1.0f;      ///< the last placement, 0..1 of the window (-1: never)
  float mPlacedY = -1.0f;
  uint32_t mUpdates = 0;       ///< per-pass updates so far
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> mRegistered;  ///< id -> scaled width, height
};

class GEPointerDevice {
 public:
  virtual ~GEPointerDevice() = default;
  /// Makes pointer inID from an RGBA picture already scaled; hot spot in its pixels.
  virtual bool Register(uint32_t inID, const GESurface& inPicture, int32_t inHotX, int32_t inHotY) = 0;
  virtual void Select(uint32_t inID) = 0;
  virtual void Show(bool inShow) = 0;
  virtual void Place(float inRelativeX, float inRelativeY) = 0;
  virtual void Lock(bool inLocked) = 0;
  virtual void Confine(bool inConfined) = 0;
  virtual void Update() {}
};

/// Flat drawing of the interface on the picture being made (graphics thread,
/// inside a scene). Coordinates in window pixels from the top left; colour
/// channels 0..1.
class GEInterfacePainter {
 public:
  virtual ~GEInterfacePainter() = default;
  virtual void FillRectangle(float inLeft, float inTop, float inWidth, float inHeight, const float (&inColour)[4]) = 0;
  virtual void DrawText(const std::string& inText, const std::string& inFace, uint32_t inPixelHeight, float inLeft,
                        float inTop, const float (&inColour)[4]) = 0;
  /// The part inSource (u0, v0, u1, v1) of the device texture inTexture
  /// stretched over inRectangle (left, top, width, height), blended by its
  /// alpha. Painters without textures draw nothing.
  virtual void DrawPicture(uint32_t inTexture, const float (&inRectangle)[4], const float (&inSource)[4]) {
    (void)inTexture;
    (void)inRectangle;
    (void)inSource;
  }
};
