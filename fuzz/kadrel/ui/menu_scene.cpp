// Fuzzes the menu scene file's reader: any bytes as a scene file must be
// refused or read into a scene that then runs frames and unloads cleanly,
// over stand-in media (every descriptor name loads, with one orbit and two
// short animations; every effect name loads).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UIXMLElement.h"
#include "kadrel/ui/KDUIB3DRecordData.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "rts/graphics/RTSEffect.h"

namespace {
class FuzzScene : public KDUIB3DScene {
 public:
  FuzzScene() : KDUIB3DScene(UIBackgroundRecord{}, UIRectangle{0.0f, 0.0f, 800.0f, 600.0f}) {}
  ~FuzzScene() override { UnloadBackground(); }
  std::vector<std::unique_ptr<RTSEffect>> mEffects;

 protected:
  bool AcquireModelMedia(const std::string& inName, ModelMedia& outMedia) override {
    if (inName.empty()) return false;
    KDAnimation::Timing theTiming;
    theTiming.mLastFrame = 3;
    theTiming.mTransitionTime = 50;
    outMedia.mSource.mAnimations = {theTiming, theTiming};
    outMedia.mSource.mOrbitRates = {1.0f};
    outMedia.mTagPoints = {{"top", GE3DPoint(0.0f, 0.0f, 1.0f)}};
    return true;
  }
  void ReleaseModelMedia(RTSUnitDescriptor*) override {}
  RTSEffect* AcquireEffect(const std::string& inName) override {
    if (inName.empty() || mEffects.size() > 64) return nullptr;
    mEffects.push_back(std::make_unique<RTSEffect>());
    return mEffects.back().get();
  }
  void ReleaseEffect(RTSEffect*) override {}
  bool LoadTagPointModel(const std::string& inName, std::vector<std::pair<std::string, GE3DPoint>>& outPoints) override {
    outPoints = {{"a", GE3DPoint(0.0f, 0.0f, 0.0f)}, {"b", GE3DPoint(0.0f, 5.0f, 1.0f)}};
    return !inName.empty();
  }
  bool ReadDataFile(const std::string&, std::string&) override { return false; }
  int32_t GetShadowQuality() const override { return 2; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 65536) return 0;
  std::string theError;
  const std::unique_ptr<UIXMLElement> theRoot = UIXMLElement::Parse(inData, inSize, theError);
  if (theRoot == nullptr) return 0;
  FuzzScene theScene;
  theScene.LoadBackground();
  theScene.Process3DScene(*theRoot, theError);
  uint32_t theNow = 1000;
  for (int i = 0; i < 8; ++i) theScene.DrawFrame(theNow += 130);
  theScene.UnloadBackground();
  KDUIB3DClearRecordData();
  return 0;
}
