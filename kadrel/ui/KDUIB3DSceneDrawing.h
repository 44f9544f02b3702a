// What the graphics thread draws of a menu scene in one frame: the scene
// camera and fog, each model through the lit unit program with the lighting
// that applies to it, then the models' shadow volumes and one fill that
// darkens what they mark, then the mirrored images of the models that
// have them. Made by the scene under the UI manager's lock
// (KDUIB3DScene::CopyData) and run in the scene's place among the
// interface's polygons; it holds a reference to every model and texture it
// names, so that a scene closing before the frame is drawn frees nothing
// the frame still uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ge/GEEffectStates.h"
#include "engine/ge/GERenderStates.h"
#include "engine/ui/UITypes.h"
#include "engine/um/UMTypes.h"

class GEModel;
class GETexture;
class RTSEffectInstanceManager;

class KDUIB3DSceneDrawing : public UIDrawHook {
 public:
  struct Model {
    GEModel* mModel = nullptr;  ///< one reference
    UMMatrix mPlacement;        ///< column vectors, unscaled (mState.mSize scales)
    GEModelDrawState mState;    ///< mTexture holds one reference when set
    float mAmbient[3] = {1.0f, 1.0f, 1.0f};
    float mAmbientIntensity = 1.0f;
    UMVector3 mLight{0.0f, 0.0f, -1.0f};  ///< the direction light travels
    bool mInFront = false;                ///< depth test off: drawn over the others
    bool mShadow = false;
    GEShadowVolume mVolume;  ///< with mShadow
    bool mReflection = false;  ///< mirrored below the ground plane when reflections are on
  };

  KDUIB3DSceneDrawing() = default;
  ~KDUIB3DSceneDrawing() override;
  KDUIB3DSceneDrawing(const KDUIB3DSceneDrawing&) = delete;
  KDUIB3DSceneDrawing& operator=(const KDUIB3DSceneDrawing&) = delete;

  /// Takes a reference to inModel and to the texture of inEntry's state.
  void AddModel(GEModel& inModel, const Model& inEntry);
  void Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const override;

  const std::vector<Model>& GetModels() const { return mModels; }

  /// The scene camera's projection (column vectors) into its view
  /// rectangle of the window.
  UMMatrix ComputeProjection() const;

  UMMatrix mWorldToCamera;  ///< row vectors, as the viewport keeps it
  UMMatrix mProjection;     ///< row vectors, onto the whole view
  UIRectangle mViewRectangle{0.0f, 0.0f, 1.0f, 1.0f};  ///< window pixels
  float mWindowWidth = 1.0f, mWindowHeight = 1.0f;
  GEFogAttributes mFog;
  /// The fill over what the volumes marked: the darkest shadow colour and
  /// the greatest strength of the frame.
  float mShadowColour[3] = {1.0f, 1.0f, 1.0f};
  float mShadowStrength = 0.0f;
  /// The mirrored pass of the models that ask for it (the "Render
  /// Reflections" preference).
  bool mReflections = false;
  /// The scene's effect manager when it has effects to draw: drawn last,
  /// layer by layer, in the scene's camera and fog (shared, so that a
  /// scene closing before the frame is drawn frees nothing it uses).
  std::shared_ptr<RTSEffectInstanceManager> mEffects;

 private:
  void DrawReflections(GERasterizer& ioRasterizer, uint32_t inScreen) const;

  std::vector<Model> mModels;
};
