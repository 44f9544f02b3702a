// The live three-dimensional picture behind a front-end form: models that
// animate, orbit and cast shadows, lights, fog, timed effects and a placed
// camera, all read from a scene file "User Interface\<name>.xml" (the
// vocabulary is on engine/ui's page). A background of the interface
// framework, made by the UI manager's factory for background type 103: the
// form loads it when it opens, draws it every frame before its controls and
// unloads it when it closes. Interface thread and the frame, both under the
// UI manager's lock; times are milliseconds (TMGetTime), presentation only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ge/GETransformation.h"
#include "engine/ge/GEViewport.h"
#include "engine/ui/UIForm.h"
#include "kadrel/graphics/KDAnimation.h"
#include "kadrel/graphics/KDUIB3DFXManager.h"
#include "kadrel/ui/KDUIB3DModel.h"
#include "kadrel/ui/KDUIB3DSceneDrawing.h"

class GEModel;
class GETexture;
class KDCameraControl;
class KDFXManager;
class KDUIB3DLighting;
class RTSEffect;
class RTSUnitDescriptor;
class UIXMLElement;

class KDUIB3DScene : public UIBackground {
 public:
  static constexpr uint32_t kBackgroundType = 103;
  /// The most a frame advances the clock and the animations.
  static constexpr uint32_t kMaxFrameElapsed = 500;

  /// An effect that starts at a time of the scene clock.
  struct DelayedEffect {
    GE3DPoint mPosition{0.0f, 0.0f, 0.0f};
    RTSEffect* mEffect = nullptr;  ///< borrowed from the effect definitions
    float mScale = 1.0f;
    int32_t mStartTime = 0;  ///< ms of the scene clock
  };
  /// An effect the scene started in its effect manager (the last 256 are
  /// kept, for the log and tests).
  struct StartedEffect {
    RTSEffect* mEffect = nullptr;
    GE3DPoint mPosition{0.0f, 0.0f, 0.0f};
    float mScale = 1.0f;
    int32_t mSceneTime = -1;  ///< scene clock when it started
    int32_t mNumber = -1;     ///< the effect manager's number, −1 when none started
  };
  /// One model as the last frame drew it.
  struct ModelDraw {
    uint32_t mModel = 0;  ///< index in the models list
    int32_t mZTest = 1;
    const KDUIB3DLighting* mLighting = nullptr;  ///< the lighting applied
    GETransformation mTransformation;
    int32_t mFrame = 0;
    uint32_t mAnimation = 0;
    int32_t mNextFrame = 0;
    float mBlend = 0.0f;
    float mOpacity = 1.0f, mScale = 1.0f;
    bool mShadow = false;
  };
  /// What the last frame did: the draw list the renderer consumes.
  struct FrameRecord {
    std::vector<ModelDraw> mModels;
    uint32_t mShadowCount = 0;
    float mDarkest[3] = {1.0f, 1.0f, 1.0f};
    float mGreatestIntensity = 0.0f;
    uint32_t mElapsed = 0;
    bool mClear = false;
    bool mFog = false;
  };
  /// What the scene takes of a unit descriptor for one model.
  struct ModelMedia {
    RTSUnitDescriptor* mDescriptor = nullptr;  ///< one reference and one media use
    KDAnimation::Source mSource;
    GETransformation mTransformation;  ///< of the descriptor's first model
    std::vector<std::pair<std::string, GE3DPoint>> mTagPoints;
    KDUIB3DPartNodes mPartNodes;
  };

  /// What a model shows for one animation: its loaded model (borrowed from
  /// the model's media) and texture, and the model's frames.
  struct ModelLook {
    GEModel* mModel = nullptr;
    GETexture* mTexture = nullptr;
    uint32_t mFrame = 0, mNextFrame = 0;
  };

  KDUIB3DScene(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle);
  /// Unloads first when the form did not.
  ~KDUIB3DScene() override;

  int LoadBackground() override;
  int DrawBackground(const UIRectangle& inClip) override;
  int UnloadBackground() override;
  /// Not loaded: black over the whole window; loaded: the clear colour,
  /// then the frame record's models on the renderer (KDUIB3DSceneDrawing);
  /// a model whose media has no loaded model shows as a marker where the
  /// camera sees it.
  void CopyData(UIDrawList& outItems) const override;

  /// Switches the picture: reloads at once when loaded and the file changes.
  void SetSceneName(const std::string& inName);
  const std::string& GetFileName() const { return mFileName; }
  bool IsLoaded() const { return mLoaded != 0; }

  /// One frame at engine time inNow.
  void DrawFrame(uint32_t inNow);

  /// Reads a parsed scene file into the scene; false and outError (the
  /// failing element's text) at the first failing element. What was read
  /// before it stays.
  bool Process3DScene(const UIXMLElement& inRoot, std::string& outError);

  /// Starts an effect in the scene at once (the delayed ones, the file's
  /// and the models' animation events).
  void StartSceneEffect(RTSEffect* inEffect, const GE3DPoint& inPosition, float inScale);
  KDFXManager* GetEffectManager() const { return mEffectManager.get(); }

  // Read by the frame, the models and tests.
  const std::vector<std::unique_ptr<KDUIB3DModel>>& GetModels() const { return mModels; }
  const std::vector<DelayedEffect>& GetDelayedEffects() const { return mDelayedEffects; }
  const std::vector<StartedEffect>& GetStartedEffects() const { return mStartedEffects; }
  const FrameRecord& GetFrameRecord() const { return mFrame; }
  const KDUIB3DLighting* GetLighting() const { return mLighting.get(); }
  const GEViewport& GetViewport() const { return mViewport; }
  const GETransformation& GetCameraTransformation() const { return mCameraTransformation; }
  /// The scene camera (null while not loaded): its moves and paths become
  /// the view at every frame.
  KDCameraControl* GetCamera() const { return mCamera.get(); }
  float GetFieldOfView() const { return mFieldOfView; }
  float GetFrontClip() const { return mFrontClip; }
  float GetRearClip() const { return mRearClip; }
  bool FindTagPoint(const std::string& inName, GE3DPoint& outPoint) const;
  int32_t GetDuration() const { return mDuration; }
  int32_t GetSceneTime() const { return mSceneTime; }
  int32_t GetSkyPeriod() const { return mSkyPeriod; }
  bool GetFogOn() const { return mFogOn != 0; }
  const float* GetFogColour() const { return mFogColour; }
  float GetFogStart() const { return mFogStart; }
  float GetFogEnd() const { return mFogEnd; }
  bool GetClearOn() const { return mClearOn != 0; }
  const float* GetClearColour() const { return mClearColour; }
  /// How many times the scene file was read (a reload reads it again).
  uint32_t GetFileReads() const { return mFileReads; }

 protected:
  // The media the scene takes, over the game's caches (tests stand in).
  virtual bool AcquireModelMedia(const std::string& inName, ModelMedia& outMedia);
  virtual void ReleaseModelMedia(RTSUnitDescriptor* inDescriptor);
  virtual RTSEffect* AcquireEffect(const std::string& inName);
  virtual void ReleaseEffect(RTSEffect* inEffect);
  /// The named points of model "Models\" + inName; false when it does not load.
  virtual bool LoadTagPointModel(const std::string& inName, std::vector<std::pair<std::string, GE3DPoint>>& outPoints);
  /// The bytes of data file inName; false when it is not on the data path.
  virtual bool ReadDataFile(const std::string& inName, std::string& outBytes);
  virtual int32_t GetShadowQuality() const;
  /// Whether the models' mirrored images are drawn.
  virtual bool GetRenderReflections() const;
  /// The look of inModel in the frame drawn as inDraw; false when its media
  /// has no loaded model.
  virtual bool FindModelLook(const KDUIB3DModel& inModel, const ModelDraw& inDraw, ModelLook& outLook) const;
  /// The window size the view rectangle is laid out in.
  virtual void GetScreenSize(float& outWidth, float& outHeight) const;

 private:
  void ResetToDefaults();
  /// Advances the scene's effect instances by the frame and sorts them for
  /// drawing.
  void RunEffects(uint32_t inElapsed, uint32_t inNow);
  KDUIB3DSceneDrawing::Model MakeModelEntry(const KDUIB3DModel& inModel, const ModelDraw& inDraw,
                                            const ModelLook& inLook) const;
  void SetCamera(const GETransformation& inTransformation);
  /// The scene camera stands at inTransformation at once, with no move to
  /// run; the view takes it at the next frame.
  void PlaceSceneCamera(const GETransformation& inTransformation);

  // The element readers (KDUIB3DSceneReader.cpp).
  bool ProcessTagPointModel(const std::string& inName, std::string& outError);
  bool ProcessAddModel(const UIXMLElement& inElement, std::string& outError);
  bool ProcessModelChild(const UIXMLElement& inElement, KDUIB3DModel& inModel, std::string& outError);
  bool ProcessCamera(const UIXMLElement& inElement, std::string& outError);
  bool ProcessCameraTransition(const UIXMLElement& inElement, std::string& outError);
  bool ProcessAddEffect(const UIXMLElement& inElement, std::string& outError);
  bool ProcessAddEffectToPosition(const UIXMLElement& inElement, RTSEffect* inEffect, std::string& outError);
  void ProcessLight(const UIXMLElement& inElement, KDUIB3DLighting& inLighting, bool inPoint);
  void ProcessAmbientLight(const UIXMLElement& inElement, KDUIB3DLighting& inLighting);
  void ProcessLinearFog(const UIXMLElement& inElement);
  void ProcessClearScreen(const UIXMLElement& inElement);
  void ProcessSkyBox(const UIXMLElement& inElement);
  void ProcessPlayAnimation(const UIXMLElement& inElement, KDUIB3DModel& inModel);
  void ProcessShadow(const UIXMLElement& inElement, KDUIB3DModel& inModel);
  bool ReadTagPoint(const UIXMLElement& inElement, const char* inName, GE3DPoint& ioPoint) const;
  bool ReadPosition(const UIXMLElement& inElement, GE3DPoint& ioPoint, bool& outTagFound) const;

  /// Runs the scene's effect instances; shared with the frame that draws
  /// them, so that a scene closing before its frame is drawn frees nothing
  /// the frame still uses.
  std::shared_ptr<KDUIB3DFXManager> mEffectManager;
  // Loaded state.
  std::unique_ptr<KDCameraControl> mCamera;
  std::unique_ptr<KDUIB3DLighting> mLighting;
  std::vector<DelayedEffect> mDelayedEffects;
  std::vector<RTSEffect*> mEffectDefinitions;  ///< one reference and loaded data each
  std::vector<std::unique_ptr<KDUIB3DModel>> mModels;
  std::map<std::string, GE3DPoint> mTagPoints;
  std::string mFileName;
  GEViewport mViewport;
  /// The scene camera's own viewport: the camera fits clipping distances to
  /// the game's ground there at each step; the scene keeps its file's in
  /// mViewport, and the game's viewport is left alone.
  GEViewport mCameraViewport;
  GETransformation mCameraTransformation;
  float mFieldOfView = 0.5235988f;  ///< radians
  float mFrontClip = 0.1f, mRearClip = 150.0f;
  float mFogColour[3] = {1.0f, 1.0f, 1.0f};
  float mFogStart = 0.5f, mFogEnd = 1.0f;
  float mClearColour[3] = {1.0f, 1.0f, 1.0f};
  uint32_t mLastDrawTime = 0;
  int32_t mSkyPeriod = 10000;
  int32_t mDuration = 0;   ///< 0: the scene clock stands still
  int32_t mSceneTime = -1;
  uint8_t mFogOn = 0, mClearOn = 0, mFirstFrame = 1, mLoaded = 0;
  // Presentation records.
  std::vector<StartedEffect> mStartedEffects;
  FrameRecord mFrame;
  uint32_t mFileReads = 0;
};

/// The facing of a placement at inPosition towards inTarget: yaw about z
/// and the pitch from the horizontal. A target equal to the position keeps
/// ioTransformation's orientation.
void KDUIB3DFacePoint(const GE3DPoint& inPosition, const GE3DPoint& inTarget, GETransformation& ioTransformation);
