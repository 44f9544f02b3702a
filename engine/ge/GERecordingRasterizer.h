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

  mutable std::mutex mLock;
  std::vector<std::string> mCalls;
  std::atomic<int32_t> mDeviceResult{kgeDeviceReady};
  std::atomic<int32_t> mBeginSceneResult{0};
};
