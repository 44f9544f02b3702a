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

  mutable std::mutex mLock;
  std::vector<std::string> mCalls;
  std::atomic<int32_t> mDeviceResult{kgeDeviceReady};
  std::atomic<int32_t> mBeginSceneResult{0};
};
