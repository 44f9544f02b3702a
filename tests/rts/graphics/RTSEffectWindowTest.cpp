// The effects end to end in a window of the OpenGL back-end: a flat lit
// ground seen by a fixed camera, the sample "ember_burst" effect played in a
// manager of plain instances at a fixed tick, screenshots saved through the
// back-end, and a save in mid-life loaded into a fresh manager. Without
// ORVANE_EFFECTS_WINDOW (set by the CTest entry that runs it under a virtual
// X server) the test is skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEBitmap.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GEOpenGLRasterizer.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GEOpenGLTerrain.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GEVertexBuffer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GEWindow.h"
#include "engine/ui/UIPictureDrawing.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/graphics/RTSEffectRandom.h"
#include "support/RTSPlainEffects.h"
#include "support/TestPaths.h"
#include "tests/rts/graphics/RTSEffectTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr float kTick = 100.0f;  ///< game ms per tick, one frame per tick

/// The header of an uncompressed 32-bit picture file of inSide × inSide
/// pixels, stored from the top row down.
std::vector<unsigned char> PictureHeader(uint32_t inSide) {
  std::vector<unsigned char> theBytes(18, 0);
  theBytes[2] = 2;
  theBytes[12] = static_cast<unsigned char>(inSide);
  theBytes[14] = static_cast<unsigned char>(inSide);
  theBytes[16] = 32;
  theBytes[17] = 0x28;
  return theBytes;
}

/// A 16 × 16 picture of one colour, soft-edged when asked.
GETexture* MakeTexture(const char* inName, uint8_t inRed, uint8_t inGreen, uint8_t inBlue, bool inSoft) {
  const uint32_t theSide = 16;
  std::vector<unsigned char> theBytes = PictureHeader(theSide);
  for (uint32_t y = 0; y < theSide; ++y) {
    for (uint32_t x = 0; x < theSide; ++x) {
      const float theDX = (static_cast<float>(x) + 0.5f) / theSide - 0.5f;
      const float theDY = (static_cast<float>(y) + 0.5f) / theSide - 0.5f;
      const float theFall = inSoft ? std::max(0.0f, 1.0f - 2.0f * std::sqrt(theDX * theDX + theDY * theDY)) : 1.0f;
      theBytes.insert(theBytes.end(), {inBlue, inGreen, inRed, static_cast<unsigned char>(255.0f * theFall)});
    }
  }
  return new GETexture(UWideString(inName), GETextureDescription{}, std::move(theBytes));
}

/// A flat square (inHalf on each side of the origin, at height 0) or a small
/// box, one frame, one white material.
GEModel* MakeModel(bool inBox, float inHalf) {
  GEModelNodeData theNode;
  theNode.mName = UWideString("body");
  theNode.mTransformations.push_back(UMMatrix{});
  theNode.mMaterials.push_back(0);
  auto theVertex = [&](float inX, float inY, float inZ) {
    theNode.mVertices.push_back(GEModelVertex{{inX, inY, inZ}, {0, 0, 1}, {0, 0}});
    theNode.mBox.Include(UMVector3{inX, inY, inZ});
  };
  const float h = inHalf;
  if (!inBox) {
    theVertex(-h, -h, 0);
    theVertex(h, -h, 0);
    theVertex(h, h, 0);
    theVertex(-h, h, 0);
    theNode.mTriangles = {GEModelTriangle{{0, 1, 2}, 0}, GEModelTriangle{{0, 2, 3}, 0}};
  } else {
    for (int i = 0; i < 8; ++i) theVertex((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    const uint32_t theFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& theFace : theFaces) {
      theNode.mTriangles.push_back(GEModelTriangle{{theFace[0], theFace[1], theFace[2]}, 0});
      theNode.mTriangles.push_back(GEModelTriangle{{theFace[0], theFace[2], theFace[3]}, 0});
    }
  }
  auto* theModel = new GEModel();
  EXPECT_EQ(theModel->Build(UWideString(inBox ? "cinder" : "ground"), 1, {GEMaterial(UWideString("plain"))},
                            {theNode}),
            keseOK);
  return theModel;
}

/// The fixed camera: the eye south of and above the fire, looking at it.
struct Camera {
  Camera() {
    const UMVector3 theEye{0.0f, -7.0f, 4.0f}, theTarget{0.0f, 0.0f, 1.0f};
    const UMVector3 theForward = UMVec3Normalize(theTarget - theEye);
    const UMVector3 theRight = UMVec3Normalize(UMVec3Cross(theForward, UMVector3{0, 0, 1}));
    const UMVector3 theUp = UMVec3Cross(theRight, theForward);
    UMMatrix thePlace;
    const UMVector3 theAxes[3] = {theRight, theForward, theUp};
    for (int c = 0; c < 3; ++c) {
      thePlace(0, c) = theAxes[c].x;
      thePlace(1, c) = theAxes[c].y;
      thePlace(2, c) = theAxes[c].z;
    }
    thePlace(0, 3) = theEye.x;
    thePlace(1, 3) = theEye.y;
    thePlace(2, 3) = theEye.z;
    mPlacement.SetMatrix(thePlace);
    const UMVector3 theRows[3] = {theRight, theUp, theForward * -1.0f};
    for (int r = 0; r < 3; ++r) {
      mView(r, 0) = theRows[r].x;
      mView(r, 1) = theRows[r].y;
      mView(r, 2) = theRows[r].z;
      mView(r, 3) = -UMVec3Dot(theRows[r], theEye);
    }
    const float theFocal = 1.0f / std::tan(0.5f * 0.9f), theNear = 0.5f, theFar = 100.0f;
    mProjection = UMMatrix{};
    mProjection(0, 0) = theFocal * kHeight / kWidth;
    mProjection(1, 1) = theFocal;
    mProjection(2, 2) = (theNear + theFar) / (theNear - theFar);
    mProjection(2, 3) = 2.0f * theNear * theFar / (theNear - theFar);
    mProjection(3, 2) = -1.0f;
    mProjection(3, 3) = 0.0f;
  }
  /// The pixel (from the top left) where a world point shows.
  std::pair<int, int> Pixel(const UMVector3& inPoint) const {
    const UMVector4 theClip = UMVec4Transform(UMVector4{inPoint.x, inPoint.y, inPoint.z, 1.0f},
                                              UMMatrixTranspose(UMMatrixMultiply(mProjection, mView)));
    return {static_cast<int>((theClip.x / theClip.w + 1.0f) * 0.5f * kWidth),
            static_cast<int>((1.0f - theClip.y / theClip.w) * 0.5f * kHeight)};
  }
  GETransformation mPlacement;
  UMMatrix mView, mProjection;
};

/// The summed colour difference between two pictures in a box of pixels.
struct BoxSum {
  float mChange = 0.0f;
  float mRed = 0.0f, mGreen = 0.0f, mBlue = 0.0f;
};
BoxSum Compare(const GESurface& inPicture, const GESurface& inGround, std::pair<int, int> inCentre, int inHalf) {
  BoxSum theSum;
  for (int y = inCentre.second - inHalf; y <= inCentre.second + inHalf; ++y) {
    for (int x = inCentre.first - inHalf; x <= inCentre.first + inHalf; ++x) {
      if (x < 0 || y < 0 || x >= static_cast<int>(kWidth) || y >= static_cast<int>(kHeight)) continue;
      const GESurface::Pixel a = inPicture.GetPixel(x, y), b = inGround.GetPixel(x, y);
      theSum.mChange += std::abs(a.mRed - b.mRed) + std::abs(a.mGreen - b.mGreen) + std::abs(a.mBlue - b.mBlue);
      theSum.mRed += a.mRed;
      theSum.mGreen += a.mGreen;
      theSum.mBlue += a.mBlue;
    }
  }
  return theSum;
}

class RTSEffectWindow : public ::testing::Test {
 protected:
  // Video starts once for the whole program, and stops when every suite has
  // run: stopping and starting it again between tests or suites does not
  // always find the virtual display again.
  static void SetUpTestSuite() {
    // The GL driver keeps memory to the end of the process, which the leak
    // check of the other tests would report: only the window entry runs it.
    if (sVideoTried || std::getenv("ORVANE_EFFECTS_WINDOW") == nullptr) return;
    sVideoTried = true;
    sVideo = GEOpenGLStart();
    if (sVideo) ::testing::AddGlobalTestEnvironment(new VideoStop());
  }
  class VideoStop : public ::testing::Environment {
   public:
    void TearDown() override {
      if (sVideo) GEOpenGLStop();
      sVideo = false;
    }
  };
  void SetUp() override {
    if (std::getenv("ORVANE_EFFECTS_WINDOW") == nullptr) GTEST_SKIP() << "run by the effects_window entry";
    ASSERT_TRUE(sVideo) << "no display with OpenGL 3.3";
    mStarted = true;
    mRasterizer = GECreateOpenGLRasterizer();
    ASSERT_EQ(mRasterizer->Initialize(), keseOK);
    ASSERT_EQ(mRasterizer->GetScreen(0)->CreateWindow("effects", "effects", 0, 0, kWidth, kHeight, true, mWindow),
              keseOK);
    RTSEffectInstanceManager::CreateVertexBuffers(mRasterizer, 0);
    // The sample effect compiled into a data folder of its own.
    mRoot = fs::temp_directory_path() / ("orvane-effects-window-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "effects");
    std::ifstream theSource(fs::path(gOrvaneSourceDir) / "data" / "effects" / "ember_burst.txt");
    std::stringstream theText;
    theText << theSource.rdbuf();
    RTSWriteTestEffectFile(mRoot / "effects", "ember_burst", theText.str());
    mPath = new FSPath();
    mPath->AddDirectory("", mRoot.string(), true);
    mCache = new RTSEffectManager(mPath);
    gEffectClassManager = mCache;
    mEffect = mCache->GetEffect(UWideString("ember_burst"));
    ASSERT_NE(mEffect, nullptr);
    ASSERT_EQ(mEffect->GetChildCount(), 4u);
    // The media the effect names, made here rather than read from files.
    mEffect->GetChild(0)->mTexture = MakeTexture("ember", 255, 255, 255, true);
    mEffect->GetChild(1)->mTexture = MakeTexture("smoke", 255, 255, 255, true);
    mEffect->GetChild(2)->mTexture = MakeTexture("scorch", 40, 60, 255, false);
    mEffect->GetChild(3)->mModel = MakeModel(true, 0.5f);
    mGround = MakeModel(false, 30.0f);
  }
  void TearDown() override {
    if (!mStarted) return;
    mManager.reset();
    mLoaded.reset();
    RTSEffectInstanceManager::ReleaseVertexBuffers();
    gEffectClassManager = nullptr;
    if (mCache != nullptr) {
      mCache->Clear();
      delete mCache;
    }
    if (mPath != nullptr) mPath->Dereference();
    if (mGround != nullptr) mGround->Dereference();
    delete mWindow;
    if (mRasterizer != nullptr) {
      mRasterizer->Shutdown();
      delete mRasterizer;
    }
    fs::remove_all(mRoot);
  }
  /// One frame: the ground, then every render kind of the manager's effects.
  GESurface Frame(RTSEffectInstanceManager* inManager) {
    EXPECT_EQ(mRasterizer->BeginScene(0), 0);
    mRasterizer->ClearToColour(0.1f, 0.1f, 0.12f, 0, 0);
    mRasterizer->ClearDepthStencil(1.0f, 0, 0);
    mRasterizer->SetEffectCamera(mCamera.mView, mCamera.mProjection, 0);
    mRasterizer->SetEffectLight(UMVector3{0.3f, 0.4f, -0.85f}, 0);
    mRasterizer->SetEffectState(GEEffectState::kBlending, 0.0f, 0);
    mRasterizer->SetEffectState(GEEffectState::kDepthWrite, 1.0f, 0);
    mRasterizer->SetEffectState(GEEffectState::kDepthFunction, 3.0f, 0);
    mRasterizer->SetEffectState(GEEffectState::kAlphaTest, 0.0f, 0);
    mRasterizer->SetEffectFlushState(GEEffectFlushState::kDepthTest, 1, 0);
    mRasterizer->SetEffectFlushState(GEEffectFlushState::kLighting, 2, 0);
    GEModelDrawState theGround;
    theGround.mColor = UMVector4{0.35f, 0.5f, 0.3f, 1.0f};
    EXPECT_EQ(mRasterizer->DrawModel(*mGround, UMMatrix{}, theGround, 2, 0), 0);
    if (inManager != nullptr) {
      inManager->PrepareDraw();
      for (int32_t theKind = 0; theKind < 8; ++theKind) inManager->Draw(mRasterizer, mCamera.mPlacement, theKind, 0);
    }
    GESurface thePicture;
    EXPECT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
    return thePicture;
  }
  /// The picture's pixel where a world point shows (clamped to the picture).
  GESurface::Pixel Seen(const GESurface& inPicture, float inX, float inY, float inZ) const {
    const auto [x, y] = mCamera.Pixel(UMVector3{inX, inY, inZ});
    return inPicture.GetPixel(std::clamp(x, 0, static_cast<int>(kWidth) - 1),
                              std::clamp(y, 0, static_cast<int>(kHeight) - 1));
  }
  /// The ground alone over black, read back.
  void DrawGroundAlone(const GETerrainParameters& inParameters, GESurface& outPicture) {
    ASSERT_EQ(mRasterizer->BeginScene(0), 0);
    mRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, 0);
    mRasterizer->ClearDepthStencil(1.0f, 0, 0);
    mRasterizer->SetEffectCamera(mCamera.mView, mCamera.mProjection, 0);
    mRasterizer->DrawEngineTechnique(kgeTerrainTechnique, 0, inParameters, 0);
    ASSERT_EQ(mRasterizer->ReadScreen(0, outPicture), keseOK);
  }
  void SaveShot(const char* inName) {
    const fs::path theFolder = fs::path(gOrvaneBinaryDir) / "effects_window";
    fs::create_directories(theFolder);
    FSFileSpec theFile("", theFolder.string(), inName);
    EXPECT_EQ(mRasterizer->SaveScreen(0, theFile, kgeScreenBMP), keseOK);
    mRasterizer->Present(0);
  }

  static inline bool sVideo = false;
  static inline bool sVideoTried = false;
  bool mStarted = false;
  GERasterizer* mRasterizer = nullptr;
  GEWindow* mWindow = nullptr;
  fs::path mRoot;
  FSPath* mPath = nullptr;
  RTSEffectManager* mCache = nullptr;
  RTSEffect* mEffect = nullptr;
  GEModel* mGround = nullptr;
  Camera mCamera;
  std::unique_ptr<RTSPlainEffectManager> mManager = std::make_unique<RTSPlainEffectManager>();
  std::unique_ptr<RTSPlainEffectManager> mLoaded;
};

TEST_F(RTSEffectWindow, TheSampleEffectRisesFadesMarksTheGroundAndSurvivesASave) {
  gEffectRandom.SetSeed(1);
  const GESurface theGround = Frame(nullptr);
  SaveShot("ground.bmp");
  mManager->StartEffect(mEffect, GE3DPoint(0.0f, 0.0f, 0.0f));
  uint32_t theClock = 0;
  auto theTick = [&](int inTicks) {
    GESurface thePicture;
    for (int i = 0; i < inTicks; ++i) {
      theClock += static_cast<uint32_t>(kTick);
      mManager->Update(kTick, theClock);
      thePicture = Frame(mManager.get());
      mRasterizer->Present(0);
    }
    return thePicture;
  };
  const GESurface theEarly = theTick(6);
  SaveShot("early.bmp");

  // Mid-life save, loaded into a fresh manager: the same instances, ages and
  // package order.
  FSMemoryFile theSaved;
  ASSERT_EQ(mManager->Save(theSaved), 0);
  theSaved.Rewind();
  mLoaded = std::make_unique<RTSPlainEffectManager>();
  ASSERT_EQ(mLoaded->Load(2, 25, theSaved), 0);
  ASSERT_EQ(mLoaded->RepairPointers(0, 0), 0);
  const std::vector<RTSEffectInstance*> theBefore = mManager->ListInstances();
  const std::vector<RTSEffectInstance*> theAfter = mLoaded->ListInstances();
  ASSERT_EQ(theAfter.size(), theBefore.size());
  ASSERT_GT(theAfter.size(), 8u);
  for (size_t i = 0; i < theAfter.size(); ++i) {
    EXPECT_EQ(theAfter[i]->mEffectNumber, theBefore[i]->mEffectNumber);
    EXPECT_EQ(theAfter[i]->mDefinition, theBefore[i]->mDefinition) << i;
    EXPECT_EQ(theAfter[i]->mAge, theBefore[i]->mAge) << i;
    EXPECT_EQ(theAfter[i]->mPosition, theBefore[i]->mPosition) << i;
  }
  EXPECT_EQ(mLoaded->GetClock(), mManager->GetClock());
  mLoaded.reset();

  const GESurface theLate = theTick(12);
  SaveShot("late.bmp");

  // Early, the emitter's pixels show the embers' warm light over the ground.
  const auto theFire = mCamera.Pixel(UMVector3{0.0f, 0.0f, 0.6f});
  const BoxSum theEarlyFire = Compare(theEarly, theGround, theFire, 6);
  EXPECT_GT(theEarlyFire.mChange, 2000.0f);
  EXPECT_GT(theEarlyFire.mRed, theEarlyFire.mBlue);
  // The scorch mark shows its blue texture on the ground beside the fire.
  const BoxSum theScorch = Compare(theEarly, theGround, mCamera.Pixel(UMVector3{0.9f, -0.4f, 0.0f}), 2);
  const BoxSum theBare = Compare(theGround, theGround, mCamera.Pixel(UMVector3{0.9f, -0.4f, 0.0f}), 2);
  EXPECT_GT(theScorch.mBlue, theBare.mBlue + 500.0f);
  // Later the particles have risen and faded: less at the fire, some above.
  const BoxSum theLateFire = Compare(theLate, theGround, theFire, 6);
  EXPECT_LT(theLateFire.mChange, theEarlyFire.mChange);
  const auto theHigh = mCamera.Pixel(UMVector3{0.0f, 0.0f, 2.6f});
  EXPECT_GT(Compare(theLate, theGround, theHigh, 10).mChange, Compare(theEarly, theGround, theHigh, 10).mChange);
}

}  // namespace

namespace {

/// A 64 × 64 picture of one-texel black and white squares.
GETexture* MakeChecker(const char* inName) {
  const uint32_t theSide = 64;
  std::vector<unsigned char> theBytes = PictureHeader(theSide);
  for (uint32_t y = 0; y < theSide; ++y) {
    for (uint32_t x = 0; x < theSide; ++x) {
      const unsigned char c = ((x + y) & 1) != 0 ? 255 : 0;
      theBytes.insert(theBytes.end(), {c, c, c, 255});
    }
  }
  return new GETexture(UWideString(inName), GETextureDescription{}, std::move(theBytes));
}

/// The interface's pictures on the device: a minified picture reads the
/// mipmap level its stage asks for (point sampling shows whether it did:
/// the full-size checker gives black or white, its levels grey), shifted by
/// the stage's bias; each stage's colour and alpha operation joins the
/// picture with the drawn colour.
TEST_F(RTSEffectWindow, PicturesReadTheirStagesMipmapLevelsAndOperations) {
  const auto Draw = [&](GETexture* inTexture, const UIColour& inColour) {
    EXPECT_EQ(mRasterizer->BeginScene(0), 0);
    mRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, 0);
    mRasterizer->ClearDepthStencil(1.0f, 0, 0);
    {
      UIPictureDrawing theDrawing(kWidth, kHeight);
      // 64 texels over 8 pixels: level 3 of the picture.
      theDrawing.Add(UIPictureDrawing::Picture{inTexture, UIRectangle{16.0f, 16.0f, 8.0f, 8.0f}, 0, 0, 1, 1, inColour});
      theDrawing.Draw(*mRasterizer, 0);
    }
    GESurface thePicture;
    EXPECT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
    mRasterizer->Present(0);
    return thePicture;
  };
  struct MipCase {
    const char* mWhat;
    uint32_t mMipFilter;
    float mBias;
    bool mGrey;  ///< every pixel the levels' grey, else each black or white
  };
  const MipCase kMips[] = {{"no levels", 0, 0.0f, false},
                           {"nearest level", 1, 0.0f, true},
                           {"blended levels", 2, 0.0f, true},
                           {"biased back to full size", 1, -3.0f, false}};
  GETexture* const theChecker = MakeChecker("checker");
  for (const MipCase& theCase : kMips) {
    theChecker->SetStageMinFilterMode(0, 1);
    theChecker->SetStageMagFilterMode(0, 1);
    theChecker->SetStageMipFilterMode(0, theCase.mMipFilter);
    theChecker->SetStageMipMapBias(0, theCase.mBias);
    const GESurface thePicture = Draw(theChecker, UIColour{});
    int theGrey = 0, theBlackOrWhite = 0;
    for (int y = 16; y < 24; ++y) {
      for (int x = 16; x < 24; ++x) {
        const int g = thePicture.GetPixel(x, y).mGreen;
        theGrey += std::abs(g - 128) <= 12 ? 1 : 0;
        theBlackOrWhite += (g <= 8 || g >= 247) ? 1 : 0;
      }
    }
    EXPECT_EQ(theCase.mGrey ? theGrey : theBlackOrWhite, 64) << theCase.mWhat;
  }
  theChecker->Dereference();

  struct OperationCase {
    const char* mWhat;
    uint32_t mColourMode, mAlphaMode;
    int mRed, mGreen, mBlue;
  };
  // Picture (64, 128, 64), opaque; drawn colour (255, 128, 0) at half
  // opacity; blended over black.
  const OperationCase kOperations[] = {
      {"unset modulates", 0, 0, 32, 32, 0},
      {"the picture alone, as interface pieces are drawn", 2, 2, 64, 128, 64},
      {"stage off: the drawn colour", 1, GETexture::PackStageMode(3, 0, 0), 128, 64, 0},
      {"add, picture alpha", 4, GETexture::PackStageMode(2, 2, 0), 255, 255, 64}};
  GETexture* const thePlain = MakeTexture("plain", 64, 128, 64, false);
  for (const OperationCase& theCase : kOperations) {
    thePlain->SetStageColorMode(0, theCase.mColourMode);
    thePlain->SetStageAlphaMode(0, theCase.mAlphaMode);
    const GESurface::Pixel thePixel = Draw(thePlain, UIColour{1.0f, 128.0f / 255.0f, 0.0f, 0.5f}).GetPixel(20, 20);
    EXPECT_NEAR(thePixel.mRed, theCase.mRed, 3) << theCase.mWhat;
    EXPECT_NEAR(thePixel.mGreen, theCase.mGreen, 3) << theCase.mWhat;
    EXPECT_NEAR(thePixel.mBlue, theCase.mBlue, 3) << theCase.mWhat;
  }
  thePlain->Dereference();
}

// The scene layers' states on the device: half-opaque blending over an
// opaque quad, and the ring bit of the stencil keeping an additive quad off.
TEST_F(RTSEffectWindow, SceneQuadsBlendAndStayOffTheRingBit) {
  const float theRed[3] = {1.0f, 0.0f, 0.0f};
  const float theGreen[3] = {0.0f, 1.0f, 0.0f};
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  const float theBlue[3] = {0.0f, 0.0f, 1.0f};
  const auto Centre = [&] {
    GESurface thePicture;
    EXPECT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
    return thePicture.GetPixel(thePicture.GetWidth() / 2, thePicture.GetHeight() / 2);
  };
  ASSERT_EQ(mRasterizer->BeginScene(0), 0);
  mRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, 0);
  mRasterizer->ClearDepthStencil(1.0f, 0, 0);
  mRasterizer->SetBlendFactors(kgeBlendOne, kgeBlendZero, 0);
  mRasterizer->DrawFullScreenQuad(theRed, 1.0f, 0.5f, 0);
  mRasterizer->SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, 0);
  mRasterizer->DrawFullScreenQuad(theGreen, 0.5f, 0.5f, 0);
  const GESurface::Pixel theMixed = Centre();
  EXPECT_NEAR(theMixed.mRed, 127, 2);
  EXPECT_NEAR(theMixed.mGreen, 128, 2);
  EXPECT_EQ(theMixed.mBlue, 0);
  // A ring everywhere: bit 7 set, no colour written.
  mRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, 0);
  mRasterizer->ClearDepthStencil(1.0f, 0, 0);
  mRasterizer->SetStencil(GEStencilState{true, 128, 255, 128, kgeCompareAlways, kgeStencilKeep, kgeStencilKeep,
                                         kgeStencilReplace},
                          0);
  mRasterizer->SetBlendFactors(kgeBlendZero, kgeBlendOne, 0);
  mRasterizer->DrawFullScreenQuad(theWhite, 1.0f, 0.5f, 0);
  // A ground effect under the ring bit test leaves it alone ...
  GEStencilState theEffects{true, 128, 128, 128, kgeCompareGreater, kgeStencilKeep, kgeStencilKeep, kgeStencilKeep};
  mRasterizer->SetStencil(theEffects, 0);
  mRasterizer->SetBlendFactors(kgeBlendOne, kgeBlendOne, 0);
  mRasterizer->DrawFullScreenQuad(theWhite, 1.0f, 0.5f, 0);
  const GESurface::Pixel theKept = Centre();
  EXPECT_EQ(theKept.mRed + theKept.mGreen + theKept.mBlue, 0);
  // ... and an unrestricted one covers it.
  theEffects.mComparison = kgeCompareAlways;
  mRasterizer->SetStencil(theEffects, 0);
  mRasterizer->DrawFullScreenQuad(theBlue, 1.0f, 0.5f, 0);
  const GESurface::Pixel theCovered = Centre();
  EXPECT_EQ(theCovered.mBlue, 255);
  EXPECT_EQ(theCovered.mRed, 0);
  theEffects.mEnabled = false;
  mRasterizer->SetStencil(theEffects, 0);
  mRasterizer->Present(0);
}

TEST_F(RTSEffectWindow, TerrainWaterAndMarkerBoxesShowTheirColours) {
  // 16 × 16 vertices: land one high on columns 0 to 3, the bed one below
  // the water on the rest; the last rows never seen.
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(16, 16, 0.0f), keseOK);
  for (int32_t r = 0; r < 16; ++r) {
    for (int32_t c = 0; c < 16; ++c) {
      theMesh.SetZ(c, r, c <= 3 ? 1.0f : -1.0f);
      theMesh.SetViewCount(c, r, r >= 12 ? 0 : 2);
    }
  }
  GETerrainParameters theParameters;
  theParameters.mSetColors = {GEColor{0.2f, 0.7f, 0.1f, 1.0f}};
  theParameters.mWaterColor = GEColor{0.1f, 0.2f, 0.9f, 1.0f};
  theParameters.mWaterOpacity = 0.75f;
  theParameters.mSunDirection[0] = 0.0f;
  theParameters.mSunDirection[1] = 0.0f;
  theParameters.mSunDirection[2] = -1.0f;
  theParameters.CaptureTerrain(theMesh, false);
  ASSERT_EQ(mRasterizer->BeginScene(0), 0);
  mRasterizer->ClearToColour(1.0f, 1.0f, 1.0f, 0, 0);
  mRasterizer->SetEffectCamera(mCamera.mView, mCamera.mProjection, 0);
  mRasterizer->DrawEngineTechnique(kgeTerrainTechnique, 0, theParameters, 0);
  mRasterizer->DrawEngineTechnique(kgeWaterTechnique, 0, theParameters, 0);
  // A red marker box standing on the land.
  GEEffectVertex theBox[8];
  for (uint32_t k = 0; k < 8; ++k) {
    theBox[k].mX = (k & 1) != 0 ? 2.0f : 1.0f;
    theBox[k].mY = (k & 4) != 0 ? 2.5f : 1.5f;
    theBox[k].mZ = (k & 2) != 0 ? 1.0f : 2.0f;
    theBox[k].mColor = 0xFFFF0000u;
  }
  mRasterizer->SetBlendFactors(kgeBlendOne, kgeBlendZero, 0);
  mRasterizer->DrawMarkerBoxes(theBox, 1, 0);
  GESurface thePicture;
  ASSERT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
  const auto At = [&](float inX, float inY, float inZ) {
    const auto [x, y] = mCamera.Pixel(UMVector3{inX, inY, inZ});
    EXPECT_TRUE(x >= 0 && y >= 0 && x < static_cast<int>(kWidth) && y < static_cast<int>(kHeight)) << x << "," << y;
    return thePicture.GetPixel(std::clamp(x, 0, static_cast<int>(kWidth) - 1),
                               std::clamp(y, 0, static_cast<int>(kHeight) - 1));
  };
  // Lit straight from above, the flat land shows its palette colour.
  const GESurface::Pixel theLand = At(1.0f, 6.0f, 1.0f);
  EXPECT_NEAR(theLand.mRed, 51, 3);
  EXPECT_NEAR(theLand.mGreen, 178, 3);
  EXPECT_NEAR(theLand.mBlue, 25, 3);
  // The water: its colour at 0.75 over the bed's green.
  const GESurface::Pixel theWater = At(5.0f, 6.0f, 0.0f);
  EXPECT_NEAR(theWater.mRed, static_cast<int>(0.75f * 25.5f + 0.25f * 51.0f), 3);
  EXPECT_NEAR(theWater.mGreen, static_cast<int>(0.75f * 51.0f + 0.25f * 178.5f), 3);
  EXPECT_NEAR(theWater.mBlue, static_cast<int>(0.75f * 229.5f + 0.25f * 25.5f), 3);
  // Ground nobody has explored is black, and the box shows in its colour.
  const GESurface::Pixel theUnseen = At(1.0f, 14.5f, 1.0f);
  EXPECT_EQ(theUnseen.mRed + theUnseen.mGreen + theUnseen.mBlue, 0);
  const GESurface::Pixel theMarker = At(1.5f, 1.5f, 1.5f);
  EXPECT_EQ(theMarker.mRed, 255);
  EXPECT_EQ(theMarker.mGreen + theMarker.mBlue, 0);
  SaveShot("terrain.bmp");
}

}  // namespace

namespace {

/// Two unit boxes of side 1 standing on the ground: one of the "player
/// color" material at the origin, one of a plain white material at x = -1.5.
GEModel* MakeUnitModel() {
  std::vector<GEModelNodeData> theNodes(3);
  theNodes[0].mName = UWideString("root");
  theNodes[0].mTransformations.push_back(UMMatrix{});
  for (int n = 1; n <= 2; ++n) {
    GEModelNodeData& theNode = theNodes[n];
    theNode.mName = UWideString(n == 1 ? "body" : "pack");
    theNode.mParent = 0;
    theNode.mTransformations.push_back(UMMatrix{});
    theNode.mMaterials.push_back(static_cast<uint32_t>(n - 1));
    const float theX = n == 1 ? 0.0f : -1.5f;
    const uint32_t theFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const UMVector3 theNormals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
      const uint32_t theBase = static_cast<uint32_t>(theNode.mVertices.size());
      for (uint32_t k : theFaces[f]) {
        const UMVector3 p{theX + ((k & 1) ? 0.5f : -0.5f), (k & 2) ? 0.5f : -0.5f, (k & 4) ? 1.0f : 0.0f};
        theNode.mVertices.push_back(GEModelVertex{p, theNormals[f], {0, 0}});
        theNode.mBox.Include(p);
      }
      theNode.mTriangles.push_back(GEModelTriangle{{theBase, theBase + 1, theBase + 2}, 0});
      theNode.mTriangles.push_back(GEModelTriangle{{theBase, theBase + 2, theBase + 3}, 0});
    }
  }
  auto* theModel = new GEModel();
  EXPECT_EQ(theModel->Build(UWideString("unit"), 1,
                            {GEMaterial(UWideString("player color")), GEMaterial(UWideString("plain"))},
                            std::move(theNodes)),
            keseOK);
  return theModel;
}

}  // namespace

TEST_F(RTSEffectWindow, AUnitModelShowsItsPlayerColourLitAndItsVolumeShadowsTheGround) {
  GEModel* const theUnit = MakeUnitModel();
  ASSERT_EQ(mRasterizer->BeginScene(0), 0);
  mRasterizer->ClearToColour(0.1f, 0.1f, 0.12f, 0, 0);
  mRasterizer->ClearDepthStencil(1.0f, 0, 0);
  mRasterizer->SetEffectCamera(mCamera.mView, mCamera.mProjection, 0);
  mRasterizer->SetEffectLight(UMVector3{0.3f, 0.4f, -0.85f}, 0);
  mRasterizer->SetEffectState(GEEffectState::kBlending, 0.0f, 0);
  mRasterizer->SetEffectState(GEEffectState::kDepthWrite, 1.0f, 0);
  mRasterizer->SetEffectState(GEEffectState::kDepthFunction, 3.0f, 0);
  mRasterizer->SetEffectFlushState(GEEffectFlushState::kDepthTest, 1, 0);
  mRasterizer->SetEffectFlushState(GEEffectFlushState::kLighting, 0, 0);
  GEModelDrawState theGround;
  theGround.mColor = UMVector4{0.4f, 0.6f, 0.3f, 1.0f};
  ASSERT_EQ(mRasterizer->DrawModel(*mGround, UMMatrix{}, theGround, 2, 0), 0);
  // The unit program: lit by a white ambient light, the player colour red.
  mRasterizer->SetVertexShader(kgeVertexUnit, 0);
  mRasterizer->SetDepthMode(kgeDepthTestAndWrite, 0);
  mRasterizer->SetBlendFactors(kgeBlendOne, kgeBlendZero, 0);
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  mRasterizer->SetLighting(true, 0);
  mRasterizer->SetAmbient(theWhite, 1.0f, 0);
  GEModelDrawState theState;
  theState.mColor = UMVector4{1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(mRasterizer->DrawModel(*theUnit, UMMatrix{}, theState, 2, 0), 0);
  GESurface theLit;
  ASSERT_EQ(mRasterizer->ReadScreen(0, theLit), keseOK);
  const auto At = [&](const GESurface& inPicture, float inX, float inY, float inZ) {
    const auto [x, y] = mCamera.Pixel(UMVector3{inX, inY, inZ});
    EXPECT_TRUE(x >= 0 && y >= 0 && x < static_cast<int>(kWidth) && y < static_cast<int>(kHeight)) << x << "," << y;
    return inPicture.GetPixel(std::clamp(x, 0, static_cast<int>(kWidth) - 1),
                              std::clamp(y, 0, static_cast<int>(kHeight) - 1));
  };
  // The player-colour box's front face: red, lit by 0.55 of the ambient and
  // 0.6 of the sun at 0.41 to it; the plain box beside it stays grey.
  const GESurface::Pixel theBody = At(theLit, 0.0f, -0.5f, 0.5f);
  EXPECT_NEAR(theBody.mRed, 204, 8);
  EXPECT_EQ(theBody.mGreen + theBody.mBlue, 0);
  const GESurface::Pixel thePack = At(theLit, -1.5f, -0.5f, 0.5f);
  EXPECT_NEAR(thePack.mRed, 204, 8);
  EXPECT_NEAR(thePack.mGreen, thePack.mRed, 2);
  EXPECT_NEAR(thePack.mBlue, thePack.mRed, 2);
  // The sun slanting east: the box's volume reaches the ground east of it
  // and the fill halves what it marked; ground farther east keeps its colour.
  GEShadowVolume theVolume;
  theVolume.mDirection[0] = 0.6f;
  theVolume.mDirection[1] = 0.0f;
  theVolume.mDirection[2] = -0.8f;
  theVolume.mLength = 4.0f;
  theVolume.mCapped = true;
  GEModelDrawState theBodyOnly;
  theBodyOnly.mOnlyNode = 1;
  mRasterizer->DrawShadowVolume(*theUnit, UMMatrix{}, theBodyOnly, theVolume, 0);
  const float theBlack[3] = {0.0f, 0.0f, 0.0f};
  mRasterizer->DrawShadowFill(theBlack, 0.5f, 0);
  mRasterizer->SetVertexShader(0, 0);
  GESurface theShadowed;
  ASSERT_EQ(mRasterizer->ReadScreen(0, theShadowed), keseOK);
  const GESurface::Pixel theBefore = At(theLit, 1.0f, -0.3f, 0.0f);
  const GESurface::Pixel theAfter = At(theShadowed, 1.0f, -0.3f, 0.0f);
  EXPECT_GT(theBefore.mGreen, 100);
  EXPECT_NEAR(theAfter.mGreen, theBefore.mGreen / 2, 2);
  EXPECT_NEAR(theAfter.mRed, theBefore.mRed / 2, 2);
  const GESurface::Pixel theFar = At(theShadowed, 2.5f, -0.3f, 0.0f);
  const GESurface::Pixel theFarBefore = At(theLit, 2.5f, -0.3f, 0.0f);
  EXPECT_EQ(theFar.mGreen, theFarBefore.mGreen);
  SaveShot("unit.bmp");
  theUnit->Dereference();
}

TEST_F(RTSEffectWindow, AMirroredUnitShowsUnderTheGroundOnlyWhereTheWaterMarkIs) {
  GEModel* const theUnit = MakeUnitModel();
  ASSERT_EQ(mRasterizer->BeginScene(0), 0);
  mRasterizer->ClearToColour(0.1f, 0.1f, 0.12f, 0, 0);
  mRasterizer->ClearDepthStencil(1.0f, 0, 0);
  mRasterizer->SetEffectCamera(mCamera.mView, mCamera.mProjection, 0);
  mRasterizer->SetEffectState(GEEffectState::kDepthWrite, 1.0f, 0);
  mRasterizer->SetEffectState(GEEffectState::kDepthFunction, 3.0f, 0);
  mRasterizer->SetEffectFlushState(GEEffectFlushState::kDepthTest, 1, 0);
  mRasterizer->SetEffectFlushState(GEEffectFlushState::kLighting, 0, 0);
  mRasterizer->SetBlendFactors(kgeBlendOne, kgeBlendZero, 0);
  GEModelDrawState theGround;
  theGround.mColor = UMVector4{0.4f, 0.6f, 0.3f, 1.0f};
  ASSERT_EQ(mRasterizer->DrawModel(*mGround, UMMatrix{}, theGround, 2, 0), 0);
  // The water's mark (36) on the player-colour box's side of the picture
  // only: a marker box standing over x >= -0.7 writes it without colour.
  mRasterizer->SetStencil(GEStencilState{true, 36, 127, 127, kgeCompareAlways, kgeStencilKeep, kgeStencilKeep,
                                         kgeStencilReplace},
                          0);
  mRasterizer->SetBlendFactors(kgeBlendZero, kgeBlendOne, 0);
  GEEffectVertex theMark[8];
  for (uint32_t k = 0; k < 8; ++k) {
    theMark[k].mX = (k & 1) != 0 ? 3.0f : -0.7f;
    theMark[k].mY = (k & 4) != 0 ? 3.0f : -3.0f;
    theMark[k].mZ = (k & 2) != 0 ? -3.0f : 0.01f;
  }
  mRasterizer->SetEffectFlushState(GEEffectFlushState::kDepthTest, 0, 0);
  mRasterizer->DrawMarkerBoxes(theMark, 1, 0);
  // The unit mirrored in z = 0, drawn where the mark is, at opacity 1.
  mRasterizer->SetStencil(GEStencilState{true, 36, 127, 127, kgeCompareLessEqual, kgeStencilKeep, kgeStencilKeep,
                                         kgeStencilKeep},
                          0);
  mRasterizer->SetBlendFactors(kgeBlendOne, kgeBlendZero, 0);
  mRasterizer->SetVertexShader(kgeVertexPlain, 0);
  mRasterizer->SetDepthMode(kgeDepthTestAndWrite, 0);
  GEModelDrawState theState;
  theState.mColor = UMVector4{1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(mRasterizer->DrawModel(*theUnit, UMMatrixScaling(1.0f, 1.0f, -1.0f), theState, 2, 0), 0);
  mRasterizer->SetVertexShader(0, 0);
  GEStencilState theOff;
  mRasterizer->SetStencil(theOff, 0);
  GESurface thePicture;
  ASSERT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
  const auto At = [&](float inX, float inY, float inZ) {
    const auto [x, y] = mCamera.Pixel(UMVector3{inX, inY, inZ});
    return thePicture.GetPixel(std::clamp(x, 0, static_cast<int>(kWidth) - 1),
                               std::clamp(y, 0, static_cast<int>(kHeight) - 1));
  };
  // The mirrored player-colour box shows, unlit, through the ground; the
  // mirrored plain box, off the mark, does not.
  const GESurface::Pixel theReflection = At(0.0f, -0.5f, -0.5f);
  EXPECT_EQ(theReflection.mRed, 255);
  EXPECT_EQ(theReflection.mGreen + theReflection.mBlue, 0);
  const GESurface::Pixel theUnmarked = At(-1.5f, -0.5f, -0.5f);
  EXPECT_NEAR(theUnmarked.mGreen, 153, 3);
  EXPECT_NEAR(theUnmarked.mRed, 102, 3);
  SaveShot("reflection.bmp");
  theUnit->Dereference();
}

namespace {

/// Parameters of a 16 × 16 terrain, all seen, lit straight from above, whose
/// vertex (c, r) stands inHeight(c) high; one dark palette colour.
template <typename Height>
void MakeTerrain(GETerrainParameters& outParameters, Height&& inHeight) {
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(16, 16, 0.0f), keseOK);
  for (int32_t r = 0; r < 16; ++r) {
    for (int32_t c = 0; c < 16; ++c) {
      theMesh.SetZ(c, r, inHeight(c));
      theMesh.SetViewCount(c, r, 2);
    }
  }
  outParameters.mSetColors = {GEColor{0.2f, 0.3f, 0.1f, 1.0f}};
  outParameters.mSunDirection[0] = 0.0f;
  outParameters.mSunDirection[1] = 0.0f;
  outParameters.mSunDirection[2] = -1.0f;
  outParameters.CaptureTerrain(theMesh, false);
}

int Channel(float inValue) { return static_cast<int>(std::lround(std::clamp(inValue, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

TEST_F(RTSEffectWindow, TheSkyFillsWhatTheGroundLeavesAndTheBedShowsTheCausticLight) {
  GETerrainParameters theParameters;
  MakeTerrain(theParameters, [](int32_t c) { return c <= 3 ? 1.0f : -1.0f; });
  theParameters.mSkyHorizon = GEColor{0.8f, 0.5f, 0.2f, 1.0f};
  theParameters.mSkyZenith = GEColor{0.1f, 0.2f, 0.9f, 1.0f};
  GETexture* const theCaustic = MakeTexture("caustic", 255, 255, 255, false);
  theParameters.SetCausticTextures({theCaustic});
  theCaustic->Dereference();
  ASSERT_EQ(mRasterizer->BeginScene(0), 0);
  mRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, 0);
  mRasterizer->ClearDepthStencil(1.0f, 0, 0);
  mRasterizer->SetEffectCamera(mCamera.mView, mCamera.mProjection, 0);
  mRasterizer->DrawEngineTechnique(kgeTerrainTechnique, 0, theParameters, 0);
  mRasterizer->DrawEngineTechnique(kgeSkyTechnique, 0, theParameters, 0);
  mRasterizer->DrawEngineTechnique(kgeWaterCausticTechnique, 0, theParameters, 0);
  GESurface thePicture;
  ASSERT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
  // The sky at a pixel is the colour of the view ray through it.
  const UMMatrix theCamera = UMMatrixTranspose(UMMatrixMultiply(mCamera.mProjection, mCamera.mView));
  UMMatrix theInverse;
  ASSERT_TRUE(UMMatrixInverse(theCamera, theInverse));
  const auto SkyAt = [&](int inX, int inY) {
    const float x = (static_cast<float>(inX) + 0.5f) / kWidth * 2.0f - 1.0f;
    const float y = 1.0f - (static_cast<float>(inY) + 0.5f) / kHeight * 2.0f;
    const UMVector4 n = UMVec4Transform(UMVector4{x, y, -1.0f, 1.0f}, theInverse);
    const UMVector4 f = UMVec4Transform(UMVector4{x, y, 1.0f, 1.0f}, theInverse);
    const UMVector3 theRay = UMVec3Normalize(
        UMVector3{f.x / f.w - n.x / n.w, f.y / f.w - n.y / n.w, f.z / f.w - n.z / n.w});
    return GEOpenGLTerrain::SkyColor(theParameters, theRay.z);
  };
  // Left of the ground (it starts at x = 0, the middle of the picture) the
  // top row looks a little above the horizon, the bottom row down into the
  // haze.
  for (const int theRow : {0, static_cast<int>(kHeight) - 1}) {
    const GEColor theSky = SkyAt(40, theRow);
    const GESurface::Pixel thePixel = thePicture.GetPixel(40, static_cast<uint32_t>(theRow));
    EXPECT_NEAR(thePixel.mRed, Channel(theSky.mRed), 3) << theRow;
    EXPECT_NEAR(thePixel.mGreen, Channel(theSky.mGreen), 3) << theRow;
    EXPECT_NEAR(thePixel.mBlue, Channel(theSky.mBlue), 3) << theRow;
  }
  EXPECT_NE(thePicture.GetPixel(40, 0), thePicture.GetPixel(40, kHeight - 1));
  // Dry land keeps its palette colour; the bed one under the water adds
  // the caustic light of that depth.
  const GESurface::Pixel theLand = Seen(thePicture, 1.0f, 6.0f, 1.0f);
  EXPECT_NEAR(theLand.mRed, 51, 3);
  EXPECT_NEAR(theLand.mGreen, 76, 3);
  EXPECT_NEAR(theLand.mBlue, 25, 3);
  const float theLight = GEOpenGLTerrain::CausticStrength(1.0f);
  const GESurface::Pixel theBed = Seen(thePicture, 9.0f, 6.0f, -1.0f);
  EXPECT_NEAR(theBed.mRed, Channel(0.2f + theLight), 4);
  EXPECT_NEAR(theBed.mGreen, Channel(0.3f + theLight), 4);
  EXPECT_NEAR(theBed.mBlue, Channel(0.1f + theLight), 4);
  SaveShot("sky.bmp");
}

TEST_F(RTSEffectWindow, TheGroundFadesIntoTheFogWithItsDistanceFromTheEye) {
  GETerrainParameters theParameters;
  MakeTerrain(theParameters, [](int32_t) { return 1.0f; });
  // The ground from row 1 lies about 8.5 from the eye, row 12 about 18.6.
  theParameters.mFog = GEFogAttributes{true, {0.9f, 0.5f, 0.2f}, 10.0f, 14.0f};
  GESurface thePicture;
  ASSERT_NO_FATAL_FAILURE(DrawGroundAlone(theParameters, thePicture));
  const UMMatrix theCamera = UMMatrixTranspose(UMMatrixMultiply(mCamera.mProjection, mCamera.mView));
  struct Spot {
    float mRow;
    float mClearAtLeast, mClearAtMost;  ///< the share of the ground's own colour there
  };
  // Before the fog's start, inside its range, past its end.
  for (const Spot& theSpot : {Spot{1.0f, 1.0f, 1.0f}, Spot{4.0f, 0.2f, 0.8f}, Spot{12.0f, 0.0f, 0.0f}}) {
    const UMVector4 theClip = UMVec4Transform(UMVector4{2.0f, theSpot.mRow, 1.0f, 1.0f}, theCamera);
    const float theClear = GEOpenGLTerrain::FogClearness(theParameters.mFog, theClip.w);
    EXPECT_GE(theClear, theSpot.mClearAtLeast) << theSpot.mRow;
    EXPECT_LE(theClear, theSpot.mClearAtMost) << theSpot.mRow;
    const GESurface::Pixel thePixel = Seen(thePicture, 2.0f, theSpot.mRow, 1.0f);
    const auto Mixed = [theClear](float inGround, float inFog) { return Channel(inFog + (inGround - inFog) * theClear); };
    EXPECT_NEAR(thePixel.mRed, Mixed(0.2f, 0.9f), 4) << theSpot.mRow;
    EXPECT_NEAR(thePixel.mGreen, Mixed(0.3f, 0.5f), 4) << theSpot.mRow;
    EXPECT_NEAR(thePixel.mBlue, Mixed(0.1f, 0.2f), 4) << theSpot.mRow;
  }
  SaveShot("fog.bmp");
}

TEST_F(RTSEffectWindow, TheGroundsGrainShadesThePaletteColourWhereItLies) {
  GETerrainParameters theParameters;
  MakeTerrain(theParameters, [](int32_t) { return 1.0f; });
  // A 16 × 16 grain over 8 world units: columns 0 to 7 mid grey, 8 to 11
  // white, 12 to 15 clear.
  std::vector<unsigned char> theBytes(18, 0);
  theBytes[2] = 2;
  theBytes[12] = theBytes[14] = 16;
  theBytes[16] = 32;
  theBytes[17] = 0x28;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const unsigned char theGrey = x < 8 ? 128 : x < 12 ? 255 : 0, theAlpha = x < 12 ? 255 : 0;
      theBytes.insert(theBytes.end(), {theGrey, theGrey, theGrey, theAlpha});
    }
  }
  GETexture* const theGrain = new GETexture(UWideString("grain"), GETextureDescription{}, std::move(theBytes));
  theParameters.SetGroundTexture(theGrain);
  theGrain->Dereference();
  GESurface thePicture;
  ASSERT_NO_FATAL_FAILURE(DrawGroundAlone(theParameters, thePicture));
  // The palette colour (0.2, 0.3, 0.1) in full light, times the grain.
  const struct {
    float mX;
    float mFactor;
  } kCases[] = {{2.0f, 128.0f / 255.0f}, {5.0f, 1.0f}, {7.0f, 1.0f}, {10.0f, 128.0f / 255.0f}};
  for (const auto& theCase : kCases) {
    const GESurface::Pixel theGround = Seen(thePicture, theCase.mX, 6.0f, 1.0f);
    EXPECT_NEAR(theGround.mRed, Channel(0.2f * theCase.mFactor), 3) << theCase.mX;
    EXPECT_NEAR(theGround.mGreen, Channel(0.3f * theCase.mFactor), 3) << theCase.mX;
    EXPECT_NEAR(theGround.mBlue, Channel(0.1f * theCase.mFactor), 3) << theCase.mX;
  }
  SaveShot("grain.bmp");
}

TEST_F(RTSEffectWindow, ABitmapShowsItsPartOfTheTextureMirroredWhereAskedAndBlendsByItsAlpha) {
  // A 16 × 16 picture: its left half red, its right half green; opaque.
  std::vector<unsigned char> theBytes(18, 0);
  theBytes[2] = 2;
  theBytes[12] = 16;
  theBytes[14] = 16;
  theBytes[16] = 32;
  theBytes[17] = 0x28;
  for (uint32_t i = 0; i < 16 * 16; ++i) {
    const bool theLeft = i % 16 < 8;
    theBytes.insert(theBytes.end(), {0, static_cast<unsigned char>(theLeft ? 0 : 255),
                                     static_cast<unsigned char>(theLeft ? 255 : 0), 255});
  }
  GETexture* const theTexture = new GETexture(UWideString("halves"), GETextureDescription{}, std::move(theBytes));
  GETexture* const theSoft = MakeTexture("soft", 255, 255, 255, true);
  ASSERT_EQ(mRasterizer->BeginScene(0), 0);
  mRasterizer->ClearToColour(0.0f, 0.0f, 1.0f, 0, 0);
  GEBitmap thePlain, theMirrored, theBlended;
  thePlain.SetTexture(theTexture);
  ASSERT_TRUE(thePlain.ComputeStretchedCoordsAndScale(16, 0, 16, 0));
  thePlain.SetRectangle(20, 20, 80, 40);
  theMirrored.SetTexture(theTexture);
  ASSERT_TRUE(theMirrored.ComputeStretchedCoordsAndScale(16, 15, -1, 0));
  theMirrored.SetRectangle(20, 100, 80, 40);
  // The soft picture's corner texels are clear: the blue shows through.
  theBlended.SetTexture(theSoft);
  ASSERT_TRUE(theBlended.ComputeStretchedCoordsAndScale(16, 0, 16, 0));
  theBlended.SetRectangle(200, 20, 80, 80);
  for (const GEBitmap* theBitmap : {&thePlain, &theMirrored, &theBlended}) mRasterizer->DrawBitmap(*theBitmap, 0);
  GESurface thePicture;
  ASSERT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
  const auto Expect = [&](uint32_t inX, uint32_t inY, int inRed, int inGreen, int inBlue) {
    const GESurface::Pixel p = thePicture.GetPixel(inX, inY);
    EXPECT_NEAR(p.mRed, inRed, 3) << inX << "," << inY;
    EXPECT_NEAR(p.mGreen, inGreen, 3) << inX << "," << inY;
    EXPECT_NEAR(p.mBlue, inBlue, 3) << inX << "," << inY;
  };
  Expect(30, 40, 255, 0, 0);    // plain: red on the left
  Expect(90, 40, 0, 255, 0);    // and green on the right
  Expect(30, 120, 0, 255, 0);   // mirrored: green on the left
  Expect(90, 120, 255, 0, 0);   // and red on the right
  Expect(10, 10, 0, 0, 255);    // outside every piece
  // The soft picture's middle texels are 0.91 opaque (white over blue).
  Expect(240, 60, 232, 232, 255);
  Expect(201, 21, 0, 0, 255);   // and its clear corner
  SaveShot("bitmap.bmp");
  theTexture->Dereference();
  theSoft->Dereference();
}

class RTSShoreWindow : public RTSEffectWindow, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RTSShoreWindow, FoamRollsOntoTheBeachWithTimeAndNeverReachesDeepWater) {
  // The ground falls half a unit a column: the shore at column 2.
  GETerrainParameters theParameters;
  MakeTerrain(theParameters, [](int32_t c) { return 1.0f - 0.5f * static_cast<float>(c); });
  theParameters.mTime = GetParam();
  const auto Draw = [&](bool inWaves) {
    EXPECT_EQ(mRasterizer->BeginScene(0), 0);
    mRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, 0);
    mRasterizer->ClearDepthStencil(1.0f, 0, 0);
    mRasterizer->SetEffectCamera(mCamera.mView, mCamera.mProjection, 0);
    mRasterizer->DrawEngineTechnique(kgeTerrainTechnique, 0, theParameters, 0);
    mRasterizer->DrawEngineTechnique(kgeWaterTechnique, 0, theParameters, 0);
    if (inWaves) mRasterizer->DrawEngineTechnique(kgeShoreWaveTechnique, 0, theParameters, 0);
    GESurface thePicture;
    EXPECT_EQ(mRasterizer->ReadScreen(0, thePicture), keseOK);
    return thePicture;
  };
  const GESurface theCalm = Draw(false);
  const GESurface theWaves = Draw(true);
  const auto At = [&](const GESurface& inPicture, float inColumn) { return Seen(inPicture, inColumn, 6.0f, 0.0f); };
  // Half a unit deep the foam covers the water by its opacity then.
  const float theFoam = GEOpenGLTerrain::ShoreFoam(0.5f, GetParam());
  const GESurface::Pixel theWater = At(theCalm, 3.0f), theShore = At(theWaves, 3.0f);
  EXPECT_NEAR(theShore.mRed, std::lround(theWater.mRed * (1.0f - theFoam) + 255.0f * theFoam), 6);
  EXPECT_NEAR(theShore.mGreen, std::lround(theWater.mGreen * (1.0f - theFoam) + 255.0f * theFoam), 6);
  EXPECT_NEAR(theShore.mBlue, std::lround(theWater.mBlue * (1.0f - theFoam) + 255.0f * theFoam), 6);
  // Two units deep there is no foam at any time.
  EXPECT_EQ(At(theWaves, 6.0f), At(theCalm, 6.0f));
  SaveShot(("shore" + std::to_string(GetParam()) + ".bmp").c_str());
}

// A quarter period apart: almost none, a crest, between, almost none again.
INSTANTIATE_TEST_SUITE_P(Times, RTSShoreWindow, ::testing::Values(0u, 600u, 1200u, 1800u));
