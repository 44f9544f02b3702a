// A rasterizer that draws nothing and writes down every drawing call in
// order, with results that can be set: what call-sequence tests of the
// graphics thread watch. Its device and scene answers can be changed from
// any thread while another draws.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ge/GERasterizer.h"

class GERecordingRasterizer : public GERasterizer {
 public:
  GERecordingRasterizer();

  int32_t TestDevice(uint32_t inScreen) override;
  int32_t ResetDevice(uint32_t inScreen) override;
  void SetTexture(GETexture* inTexture, uint32_t inScreen) override;
  void SetDrawParameter(float inValue, uint32_t inScreen) override;
  void ClearToColour(float inRed, float inGreen, float inBlue, uint32_t inFlags, uint32_t inScreen) override;
  void ClearDepthStencil(float inDepth, uint32_t inStencil, uint32_t inScreen) override;
  int32_t BeginScene(uint32_t inScreen) override;
  int32_t EndScene(uint32_t inScreen) override;
  void Present(uint32_t inScreen) override;
  void SetQualityLevel(uint32_t inLevel, uint32_t inScreen) override;
  void PassThrough(uint32_t inWhich, uintptr_t inValue, uint32_t inScreen) override;
  bool QueryState(uint32_t inScreen) override;

  // Effect drawing, each call written down with its values
  // ("SetEffectState 6 0.05", "DrawVertexBuffer 7 0 2 textured").
  GEVertexBuffer* CreateVertexBuffer(uint32_t inVertices, uint32_t inSlot, uint32_t inFlag) override;
  void SetEffectState(GEEffectState inState, float inValue, uint32_t inScreen) override;
  void SetEffectFlushState(GEEffectFlushState inState, uint32_t inValue, uint32_t inScreen) override;
  void SetBlendFactors(uint32_t inSource, uint32_t inDestination, uint32_t inScreen) override;
  bool HasCapability(uint32_t inWhich, uint32_t inScreen) override;
  int32_t DrawVertexBuffer(GEVertexBuffer* inBuffer, uint32_t inFirstVertex, uint32_t inPrimitives,
                           GETexture* inTexture, uint32_t inScreen) override;
  int32_t DrawModel(GEModel& inModel, const UMMatrix& inTransformation, const GEModelDrawState& inState,
                    uint32_t inMode, uint32_t inScreen) override;
  float GetFramesPerSecond(uint32_t inScreen) const override;

  // Scene-pass states, each written down with its values ("SetDepthMode 3",
  // "SetShaderConstants 63 0.5 0.5 0 0.5", "SetStencil 128 128 128 5 1 1 1").
  void SetDepthMode(uint32_t inMode, uint32_t inScreen) override;
  void SetVisibilityAlpha(float inAlpha, uint32_t inScreen) override;
  void SetVertexShader(uint32_t inShader, uint32_t inScreen) override;
  void SetPixelShader(uint32_t inShader, uint32_t inScreen) override;
  void SetShaderConstants(uint32_t inRegister, const UMVector4* inValues, uint32_t inCount,
                          uint32_t inScreen) override;
  void SetColorConstant(uint32_t inRegister, const float (&inColor)[3], uint32_t inScreen) override;
  void SetColorConstantSwitch(bool inOn, uint32_t inScreen) override;
  void SetIntensity(float inIntensity, uint32_t inScreen) override;
  void SetFogAttributes(const GEFogAttributes& inFog, uint32_t inScreen) override;
  void SetSwitchState(bool inOn, uint32_t inScreen) override;
  void SetExtraState(uint32_t inValue, uint32_t inScreen) override;
  bool ValidateDevice(uint32_t inScreen) override;
  void SetStencil(const GEStencilState& inStencil, uint32_t inScreen) override;
  bool HasStencilBuffer(uint32_t inScreen) override;
  void SetDepthRange(float inNear, float inFar, uint32_t inScreen) override;
  void SetLighting(bool inOn, uint32_t inScreen) override;
  void SetAmbient(const float (&inColor)[3], float inIntensity, uint32_t inScreen) override;
  void SetBrightnessFactor(float inFactor, uint32_t inScreen) override;
  void DrawFullScreenQuad(const float (&inColor)[3], float inOpacity, float inDepth, uint32_t inScreen) override;
  void DrawShadowVolume(GEModel& inModel, const UMMatrix& inTransformation, const GEModelDrawState& inState,
                        const GEShadowVolume& inVolume, uint32_t inScreen) override;
  void DrawShadowFill(const float (&inColor)[3], float inStrength, uint32_t inScreen) override;
  void DrawSelectionBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen) override;
  /// "DrawBitmap <texture> <left> <top> <width> <height> <u0> <v0> <u1> <v1>".
  void DrawBitmap(const GEBitmap& inBitmap, uint32_t inScreen) override;
  void DrawMarkerBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen) override;
  /// "DrawGroundArea <triangles>".
  void DrawGroundArea(const GEEffectVertex* inVertices, uint32_t inTriangles, uint32_t inScreen) override;
  void DrawEngineTechnique(uint32_t inID, uint32_t inLevel, const GETerrainParameters& inParameters,
                           uint32_t inScreen) override;
  void DrawWaterStencil(uint32_t inValue, const GETerrainParameters& inParameters, uint32_t inScreen) override;
  /// What the next device validations answer, in order (yes after the
  /// last one).
  void SetValidationAnswers(std::vector<bool> inAnswers);
  void SetStencilAvailable(bool inAvailable) { mStencilAvailable = inAvailable; }
  /// A model the scene passes drew: its state and placement.
  struct DrawnModel {
    const GEModel* mModel = nullptr;
    GEModelDrawState mState;
    UMMatrix mTransformation;
  };
  std::vector<DrawnModel> GetDrawnModels() const;
  /// What the frame rate answers from now on (below 0: the measured rate).
  void SetFramesPerSecond(float inRate) { mFixedRate = inRate; }
  /// Which capability (0: none) the screen reports from now on.
  void SetCapability(uint32_t inWhich) { mCapability = inWhich; }
  /// Whether vertex buffers can be made from now on.
  void SetVertexBuffersAvailable(bool inAvailable) { mBuffersAvailable = inAvailable; }
  /// Leaves effect calls out of the record (benchmarks).
  void SetRecordEffects(bool inRecord) { mRecordEffects = inRecord; }
  /// The state of the last model drawn.
  GEModelDrawState GetLastModelState() const;

  /// What the device test answers from now on.
  void SetDeviceResult(int32_t inResult) { mDeviceResult = inResult; }
  /// What beginning a scene answers from now on.
  void SetBeginSceneResult(int32_t inResult) { mBeginSceneResult = inResult; }
  /// The calls so far, each as its name and, where it has one, its main
  /// argument ("SetQualityLevel 40").
  std::vector<std::string> GetCalls() const;
  /// How many recorded calls have this exact text.
  size_t CountCalls(const std::string& inCall) const;
  void ClearCalls();

 private:
  void Record(std::string inCall);

  void RecordEffect(std::string inCall);
  float mFixedRate = -1.0f;
  uint32_t mCapability = kgeCapabilityDestinationColorSource;
  bool mBuffersAvailable = true;
  bool mRecordEffects = true;
  GEModelDrawState mLastModelState;
  std::vector<DrawnModel> mDrawnModels;
  std::vector<bool> mValidationAnswers;
  size_t mValidationNext = 0;
  bool mStencilAvailable = true;

  mutable std::mutex mLock;
  std::vector<std::string> mCalls;
  std::atomic<int32_t> mDeviceResult{kgeDeviceReady};
  std::atomic<int32_t> mBeginSceneResult{0};
};
