// The OpenGL side of the unit and tree techniques, owned by the OpenGL
// rasterizer: one GLSL program that draws a model with the states the
// techniques set (the vertex program's code or handle, the per-draw
// constants as uniforms, the colour constant, intensity, ambient light,
// brightness, visibility and fog) and blends its two frames on the device;
// and the stencil shadow volumes with the fill that darkens what they mark.
// Every call runs on the thread that has the context current. No GL type
// shows here.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ge/GEEffectStates.h"
#include "engine/ge/GERenderStates.h"
#include "engine/um/UMTypes.h"

class GEModel;

/// What a unit program does with a vertex and a pixel.
enum class GEModelProgram : int32_t {
  kPlain = 0,      ///< unlit (reflections): texture times material colour
  kHighlight = 1,  ///< lit, plus the intensity in white
  kLit = 2,        ///< lit by the ambient colour and the light direction
  kCloaked = 3,    ///< lit, at the per-draw value's opacity
  kBurning = 4,    ///< lit, with the fire's glow from register 62
};

/// The scene-pass states a model draw reads, copied from the rasterizer.
struct GEModelShading {
  GEModelProgram mProgram = GEModelProgram::kLit;
  UMVector3 mLight{0.0f, 0.0f, -1.0f};
  bool mLighting = true;
  float mAmbient[4] = {1.0f, 1.0f, 1.0f, 1.0f};  ///< colour and intensity
  float mBrightness = 1.0f;
  float mIntensity = 1.0f;
  float mVisibility = 1.0f;
  float mDrawParameter = 0.0f;
  bool mColorConstantOn = false;
  float mColorConstant[3] = {0.0f, 0.0f, 0.0f};
  GEFogAttributes mFog;
  /// Register 26 (the eye) and registers 60 to 67 (wind, fire, damage).
  UMVector4 mEye;
  UMVector4 mConstants[8];
};

/// The program a vertex-program state selects: a fixed code (32 to 41) by
/// its kind, a named program by its name; 0 is none (effects drawing).
GEModelProgram GEChooseModelProgram(uint32_t inVertexShader, const char* inName);

class GEOpenGLModels {
 public:
  /// Forgets every device object (the context that held them is going).
  void Forget();
  /// Draws inModel placed by inPlacement (column vectors) in inState's
  /// frames; the player-colour materials take inState's colour. 0 drawn,
  /// 1 nothing to draw or no program.
  int32_t Draw(GEModel& inModel, const UMMatrix& inPlacement, const GEModelDrawState& inState,
               const GEModelShading& inShading, const UMMatrix& inViewProjection, uint32_t inTexture);
  /// Counts the model's volume into the low seven stencil bits (front faces
  /// up, back faces down) without touching colour or depth.
  void DrawShadowVolume(GEModel& inModel, const UMMatrix& inPlacement, const GEModelDrawState& inState,
                        const GEShadowVolume& inVolume, const UMMatrix& inViewProjection);
  /// World-space triangles (three points each) of the model's drawn nodes in
  /// the state's blended pose: what the volumes are extruded from.
  static std::vector<UMVector3> PlacedTriangles(const GEModel& inModel, const UMMatrix& inPlacement,
                                                const GEModelDrawState& inState);
  /// The volume's triangles: each triangle turned away from the light gives
  /// its three sides along the light, and with caps its own face and the far
  /// face.
  static std::vector<UMVector3> ExtrudeVolume(const std::vector<UMVector3>& inTriangles,
                                              const GEShadowVolume& inVolume);

 private:
  bool EnsurePrograms();

  uint32_t mProgram = 0;
  /// The model program's uniform locations by name (literal names only).
  std::vector<std::pair<const char*, int32_t>> mLocations;
  uint32_t mVolumeProgram = 0;
  uint32_t mVertexArray = 0;
  uint32_t mBuffer = 0;
  bool mFailed = false;
};
