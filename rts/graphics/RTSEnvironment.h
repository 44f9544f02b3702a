// A named look of the world, read from "environments\<name>.env": six lights,
// the sky model, the water, shore, fog-of-war and sky textures, the caustic
// pictures, four colours and the fog distances. Environments are reference
// counted: holders give theirs back with Dereference.
//
// The graphics thread blends, applies and draws; the data pre-loading thread
// loads the working environment's resources while a game loads. Periods are
// in seconds (water) and milliseconds (terrain, caustic frames).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GERenderStates.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class FSFile;
class GEModel;
class GEModelManager;
class GERasterizer;
class GETerrainParameters;
class GETextureManager;

class RTSEnvironmentLightSetting {
 public:
  virtual ~RTSEnvironmentLightSetting() = default;
  GEColor mAmbientColor{1.0f, 1.0f, 1.0f, 1.0f};
  GEColor mDirectionalColor{1.0f, 1.0f, 1.0f, 1.0f};
  /// Derived from the angles by UpdateLightDirections; never stored. The
  /// direction light travels (toward the ground).
  UMVector3 mDirection{0.0f, 1.0f, 0.0f};
  float mAmbientIntensity = 0.3f;
  float mDirectionalIntensity = 1.0f;
  float mElevation = 30.0f;  ///< degrees
  float mAzimuth = 64.0f;    ///< degrees
};

class RTSEnvironmentModelSetting {
 public:
  virtual ~RTSEnvironmentModelSetting() = default;
  UWideString mLoadedName;
  UWideString mRequestedName;
  GEModel* mModel = nullptr;  ///< one reference, or null
};

class RTSEnvironmentTextureSetting {
 public:
  virtual ~RTSEnvironmentTextureSetting() = default;
  UWideString mLoadedName;
  UWideString mRequestedName;
  GETextureDescription mDescription;
  GETexture* mTexture = nullptr;  ///< one reference, or null
};

class RTSEnvironment : public UReferenceCounter {
 public:
  static constexpr uint32_t kMagic = 0x52454E56;  ///< "VNER" on disk
  static constexpr uint32_t kLightCount = 6;
  static constexpr uint32_t kModelCount = 2;
  static constexpr uint32_t kTextureCount = 10;
  static constexpr uint32_t kCausticCount = 32;
  /// The light of shadows.
  static constexpr uint32_t kShadowLight = 5;
  /// The light of the terrain.
  static constexpr uint32_t kTerrainLight = 2;

  RTSEnvironment();
  RTSEnvironment(const RTSEnvironment& inOther);
  RTSEnvironment& operator=(const RTSEnvironment& inOther);
  ~RTSEnvironment() override;

  /// Releases the resources and gives every field its default.
  virtual void SetDefaults();
  /// Reads the file (opened for reading and closed again when it is not
  /// open): 0, 9 for a wrong magic or a file open for writing, else the
  /// first failing read's result.
  virtual int Load(FSFile& ioFile);
  /// The fields after the version pair, as the version has them.
  virtual int ReadSettings(FSBasicFile& inFile, uint32_t inMajor, uint32_t inMinor);
  /// Loads the models and textures whose requested names changed.
  virtual void LoadResources(GERasterizer* inRasterizer, GEModelManager* inModels, GETextureManager* inTextures,
                             uint32_t inScreen);
  /// Writes the file as version 1.4 (opened for writing when not open).
  virtual int Save(FSFile& ioFile);
  virtual int WriteSettings(FSBasicFile& outFile, uint32_t inMajor, uint32_t inMinor) const;
  virtual void ReleaseResources();

  /// Makes this environment the blend of two others at inFactor (0: the
  /// first); true when a model or texture must be reloaded.
  bool Interpolate(const RTSEnvironment& inFirst, const RTSEnvironment& inLast, float inFactor);
  /// Recomputes the six directions and the shadow look of light 5.
  void UpdateLightDirections();

  void ApplyLight(uint32_t inIndex, GERasterizer& ioRasterizer, uint32_t inScreen) const;
  void ApplyAmbient(uint32_t inIndex, GERasterizer& ioRasterizer, uint32_t inScreen) const;
  void ApplyNeutralAmbient(GERasterizer& ioRasterizer, uint32_t inScreen) const;
  /// Fog in colour 2 from D × the start factor to D, D being the view
  /// distance less the fog offset.
  void ApplyFog(GERasterizer& ioRasterizer, uint32_t inScreen) const;
  /// The same fog with the range −D to D: what a batch of effects is drawn
  /// with, so that effects near the camera are not washed out.
  void ApplyFogRange(GERasterizer& ioRasterizer, uint32_t inScreen) const;
  /// The fog the environment gives for the current view distance.
  GEFogAttributes GetFog() const;
  /// Colour 4, the tint of models.
  void GetModelColor(GEColor& outColor) const { outColor = mColor4; }
  /// Hands the caustic frame for inTime (ms) to the terrain parameters.
  void FillTerrainParameters(GETerrainParameters& ioParameters, uint32_t inTime) const;

  // Saved in ".env".
  std::vector<UWideString> mCausticNames;  ///< built by SetDefaults only
  std::array<RTSEnvironmentLightSetting, kLightCount> mLights;
  std::array<RTSEnvironmentModelSetting, kModelCount> mModels;
  std::array<RTSEnvironmentTextureSetting, kTextureCount> mTextures;
  UWideString mCausticBaseName;
  GEColor mColor1;
  GEColor mColor2;  ///< the fog colour
  GEColor mColor3;
  GEColor mColor4;
  int32_t mWaterPeriod = 60;         ///< s
  int32_t mCausticFrameCount = 32;
  int32_t mTerrainPeriod = 5000;     ///< ms
  int32_t mCausticFrameTime = 38;    ///< ms
  float mFogOffset = 0.5f;
  float mFogStartFactor = 0.8f;

  // Presentation, set by the drawing code: the camera's view distance.
  float mViewDistance = 600.0f;
  // Derived from light 5 by UpdateLightDirections: what the shadow layers use.
  float mShadowColor[3] = {0.0f, 0.0f, 0.0f};
  float mShadowDirection[3] = {0.0f, 0.0f, -1.0f};
  float mShadowStrength = 0.3f;
  float mSunElevation = 30.0f;  ///< degrees above the horizon

 private:
  void CopyFrom(const RTSEnvironment& inOther);
};

/// Turns an angle in degrees into radians within 0 to 2π; a value that is
/// not finite counts as 0.
float RTSWrapAzimuth(float inDegrees);

/// The environment the layers draw with: the manager's working environment,
/// or a default one before the manager exists.
RTSEnvironment& RTSGetCurrentEnvironment();
