// The menu backgrounds' frame work: one scene frame with twenty animated,
// orbiting, shadowed models (over stand-in media) advanced, copied and drawn
// with their shadow volumes on the headless renderer, and a framed panel
// with tiled centre and edges laid out and copied as pictures at 1600 x 1200.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ui/UIPictureDrawing.h"
#include "engine/ui/UIXMLElement.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIBGenericBackground.h"

namespace {
/// A closed box of twelve triangles, 1 × 1 × 2.
GEModel* MakeBox() {
  std::vector<GEModelNodeData> theNodes(1);
  GEModelNodeData& theBox = theNodes[0];
  theBox.mName = UWideString("Box");
  theBox.mTransformations.assign(1, UMMatrix{});
  // The three low bits of k choose the side on x, y and z: k = 5 sets bits 0 and 2, giving (0.5,
  // -0.5, 2).
  for (uint32_t k = 0; k < 8; ++k) {
    const UMVector3 theCorner{(k & 1) != 0 ? 0.5f : -0.5f, (k & 2) != 0 ? 0.5f : -0.5f, (k & 4) != 0 ? 2.0f : 0.0f};
    theBox.mVertices.push_back(GEModelVertex{theCorner, theCorner, UMVector2{0.0f, 0.0f}});
  }
  // Each row walks round one face, with neighbouring corners differing in one bit, so the cut from
  // f[0] to f[2] is a true diagonal: 0, 1, 3, 2 becomes 0, 1, 3 and 0, 3, 2. All six rows turn the
  // same way, so two triangles sharing an edge run along it in opposite directions. Keep that when
  // changing a row, or the box no longer has one consistent outside.
  const uint32_t theFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : theFaces) {
    theBox.mTriangles.push_back(GEModelTriangle{{f[0], f[1], f[2]}, 0});
    theBox.mTriangles.push_back(GEModelTriangle{{f[0], f[2], f[3]}, 0});
  }
  // Written by hand to match the corners above; change both together.
  theBox.mBox = GEModelBox{UMVector3{-0.5f, -0.5f, 0.0f}, UMVector3{0.5f, 0.5f, 2.0f}};
  auto* theModel = new GEModel();
  // theBox refers into theNodes, so it must not be used after this move.
  theModel->Build(UWideString("Box"), 1, {}, std::move(theNodes));
  return theModel;
}

// Answers the base scene's requests for media, tag points and looks with fixed data in place of
// game files. The scene holds the reference to the one box that all its models share, and gives it
// up in the destructor.
class BenchScene : public KDUIB3DScene {
 public:
  BenchScene() : KDUIB3DScene(UIBackgroundRecord{}, UIRectangle{0.0f, 0.0f, 1600.0f, 1200.0f}) {}
  ~BenchScene() override {
    // Unloading has to happen here: once this destructor ends, virtual calls from the base no
    // longer reach the overrides below. It also comes before the box is released, as the looks
    // point to it.
    UnloadBackground();
    mModel->Dereference();
  }

 protected:
  bool AcquireModelMedia(const std::string&, ModelMedia& outMedia) override {
    KDAnimation::Timing theTiming;
    theTiming.mLastFrame = 29;
    theTiming.mFrameTime = 33;
    // Two entries, because the scene text plays the default animation and also asks for animation
    // 1.
    outMedia.mSource.mAnimations = {theTiming, theTiming};
    outMedia.mSource.mOrbitRates = {1.0f, 0.3f, 2.0f};
    outMedia.mSource.mTurretCount = 1;
    return true;
  }
  void ReleaseModelMedia(RTSUnitDescriptor*) override {}
  bool LoadTagPointModel(const std::string&, std::vector<std::pair<std::string, GE3DPoint>>& outPoints) override {
    // These names must match the Position and Direction of the Shadow element in the scene text.
    outPoints = {{"sun", GE3DPoint(5.0f, -5.0f, 10.0f)}, {"ground", GE3DPoint(0.0f, 0.0f, -1.0f)}};
    return true;
  }
  bool ReadDataFile(const std::string&, std::string&) override { return false; }
  int32_t GetShadowQuality() const override { return 2; }
  bool FindModelLook(const KDUIB3DModel&, const ModelDraw& inDraw, ModelLook& outLook) const override {
    // The look gets a plain pointer with no reference added, so the box has to outlive whatever
    // uses the look.
    outLook.mModel = mModel;
    outLook.mFrame = static_cast<uint32_t>(inDraw.mFrame);
    outLook.mNextFrame = static_cast<uint32_t>(inDraw.mNextFrame);
    return true;
  }

 private:
  /// Every model shows as one box.
  GEModel* mModel = MakeBox();
};

// Fixes the window size and supplies textures by name without reading picture files, so that the
// layout work depends only on the record and rectangle passed to the constructor.
class BenchPanel : public KDUIBGenericBackground {
 public:
  using KDUIBGenericBackground::KDUIBGenericBackground;

 protected:
  /// Every piece is kept as a 64 × 64 texture, so the frame lays out
  /// pictures as the game's panels do, not the untextured stand-ins.
  bool LoadTexture(const std::string& inName, uint32_t& outWidth, uint32_t& outHeight) override {
    outWidth = outHeight = 64;
    KeepTexture(inName, new GETexture(UWideString(inName), GETextureDescription{}, {}), outWidth, outHeight);
    return true;
  }
  void GetWindowSize(float& outWidth, float& outHeight) const override {
    outWidth = 1600.0f;
    outHeight = 1200.0f;
  }
};

void BM_MenuSceneFrame(benchmark::State& ioState) {
  std::string theText = "<Background3DScene TagPointFileName=\"points\" Duration=\"10000\">";
  for (int i = 0; i < 20; ++i) {
    theText += "<AddModel UDFFileName=\"model\" XPos=\"" + std::to_string(i) +
               "\"><PlayAnimation/><PlayAnimation Animation=\"1\"/><Shadow Position=\"sun\" Direction=\"ground\"/>"
               "</AddModel>";
  }
  theText += "</Background3DScene>";
  std::string theError;
  const auto theRoot = UIXMLElement::Parse(theText.data(), theText.size(), theError);
  BenchScene theScene;
  theScene.LoadBackground();
  // A scene with fewer models would still run and merely look faster, so the count is checked as
  // well as the parse. If only the count is wrong, the message may end without any error text.
  if (theRoot == nullptr || !theScene.Process3DScene(*theRoot, theError) || theScene.GetModels().size() != 20) {
    ioState.SkipWithError(("the scene did not read its twenty models: " + theError).c_str());
    return;
  }
  uint32_t theNow = 1000;
  // Declared after theScene and so destroyed before it: the drawing hooks go while the scene and
  // its box still exist.
  UIDrawList theItems;
  GERasterizer theRasterizer("headless");
  for (auto _ : ioState) {
    // The clock moves 16 ms per pass, about 60 frames a second, so the first frame is drawn at
    // 1016 and no two passes ask for the same moment.
    theScene.DrawFrame(theNow += 16);
    theItems.clear();
    theScene.CopyData(theItems);
    for (const UIDrawItem& theItem : theItems) {
      // The hooks are drawn on this thread, so their cost counts in the frame time; items without
      // a hook are skipped.
      if (theItem.mHook != nullptr) theItem.mHook->Draw(theRasterizer, 0);
    }
    benchmark::DoNotOptimize(theItems.data());
  }
}
BENCHMARK(BM_MenuSceneFrame);

void BM_FramedPanelAt1600(benchmark::State& ioState) {
  UIBackgroundRecord theRecord;
  theRecord.mPicture = "panel";
  theRecord.mFrameFlags = {1, 1, 1};
  theRecord.mTiling = 0x1 | 0x8;
  theRecord.mCornerWidth = theRecord.mCornerHeight = 10;
  // The source does not divide the panel evenly: between two corners of 10 the width is 1580, and
  // 47 tiles of 33 cover 1551, leaving 29 over.
  theRecord.mCentreSource = UIRectangle{0.0f, 0.0f, 33.0f, 33.0f};
  BenchPanel thePanel(theRecord, UIRectangle{0.0f, 0.0f, 1600.0f, 1200.0f});
  thePanel.LoadBackground();
  thePanel.Open();
  UIDrawList theItems;
  for (auto _ : ioState) {
    thePanel.DrawBackground(thePanel.GetRectangle());
    theItems.clear();
    thePanel.CopyData(theItems);
    benchmark::DoNotOptimize(theItems.data());
  }
  // What one frame hands the graphics thread.
  size_t thePictures = 0;
  // Runs after the timed loop, on the items the last pass left in the list. The cast gives null
  // for an item with no hook or another kind of drawing, so only picture drawings are counted.
  for (const UIDrawItem& theItem : theItems) {
    if (const auto* theDrawing = dynamic_cast<const UIPictureDrawing*>(theItem.mHook.get())) {
      thePictures += theDrawing->GetPictures().size();
    }
  }
  ioState.counters["pictures"] = static_cast<double>(thePictures);
}
BENCHMARK(BM_FramedPanelAt1600);
}  // namespace
