// Menu scenes: the file's vocabulary and error texts, the scene clock and its
// delayed effects, playlists, recorded orbits and reloading, over stand-in
// media (descriptors, effects and the tag-point model come from the test).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GERenderStates.h"
#include "engine/ui/UIXMLElement.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/ui/KDUIB3DLighting.h"
#include "kadrel/ui/KDUIB3DModel.h"
#include "kadrel/ui/KDUIB3DRecordData.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIB3DSceneDrawing.h"
#include "kadrel/ui/KDUIB3DShadow.h"
#include "kadrel/ui/KDUIBCameraTransition.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "kadrel/graphics/KDFXManager.h"

namespace {

/// A scene over the test's media: "planet" has two orbiting parts, "walker"
/// two animations of frames 0..19 and 20..29 at 100 ms per frame; any other
/// descriptor name fails. Files come from mFiles.
class TestScene : public KDUIB3DScene {
 public:
  // The name becomes the record's picture, from which the scene derives its file name: "menu"
  // gives User Interface\menu.xml. The 800 by 600 rectangle differs on purpose from the window
  // size of GetScreenSize, so that a test can tell which of the two a result came from.
  explicit TestScene(const std::string& inName = "menu")
      : KDUIB3DScene(Record(inName), UIRectangle{0.0f, 0.0f, 800.0f, 600.0f}) {}
  // Unloading has to happen here, while the overrides and mEffects still exist; virtual calls made
  // from the base class's destructor would no longer reach this class.
  ~TestScene() override { UnloadBackground(); }

  // Static because the constructor calls it for the base class's argument, before any part of the
  // scene exists.
  static UIBackgroundRecord Record(const std::string& inName) {
    UIBackgroundRecord theRecord;
    theRecord.mType = kBackgroundType;
    theRecord.mPicture = inName;
    return theRecord;
  }

  // Parses the text and hands its root straight to Process3DScene, so a test sees the result and
  // the error text. A parse failure returns false before the scene is touched.
  bool Read(const std::string& inText, std::string& outError) {
    std::unique_ptr<UIXMLElement> theRoot = UIXMLElement::Parse(inText.data(), inText.size(), outError);
    if (theRoot == nullptr) return false;
    if (!IsLoaded()) {
      // Loading with no file gives the scene its camera and lighting.
      LoadBackground();
    }
    return Process3DScene(*theRoot, outError);
  }

  // Keyed by the full name the scene asks for, with its folder and ending, such as User
  // Interface\menu.xml or User Interface\menu.xml_ns.
  std::map<std::string, std::string> mFiles;
  // At 2 shadows are counted and drawn; at 1 they are left out and loading looks for the _ns file
  // first.
  int32_t mShadowQuality = 2;
  bool mReflections = false;
  std::vector<std::string> mFilesAsked;
  // Owns the effects that AcquireEffect hands out as plain pointers. They live as long as the
  // scene object, which is why ReleaseEffect has nothing to do.
  std::vector<std::unique_ptr<RTSEffect>> mEffects;
  /// The loaded model a descriptor name shows (borrowed); others have none.
  std::map<std::string, GEModel*> mLooks;

 protected:
  bool AcquireModelMedia(const std::string& inName, ModelMedia& outMedia) override {
    if (inName == "planet") {
      outMedia.mSource.mOrbitRates = {1.0f, 0.5f};
      // Later elements reach this point as "planet_moon", the descriptor's name put before the
      // point's.
      outMedia.mTagPoints = {{"moon", GE3DPoint(1.0f, 0.0f, 0.0f)}};
      return true;
    }
    if (inName == "rover") {
      // A flag that orbits, a track, a turret whose node the shown model
      // lacks, and a wheel of 1 s a turn.
      outMedia.mSource.mOrbitRates = {2.0f};
      outMedia.mSource.mTreadRates = {0.5f};
      outMedia.mSource.mTurretCount = 1;
      outMedia.mSource.mWheelPeriods = {1000.0f};
      outMedia.mPartNodes.mOrbitals = {"flag"};
      outMedia.mPartNodes.mTreads = {"track"};
      outMedia.mPartNodes.mTurrets = {"gone"};
      outMedia.mPartNodes.mWheels = {"wheel"};
      return true;
    }
    if (inName == "walker") {
      KDAnimation::Timing theFirst;
      theFirst.mFirstFrame = 0;
      theFirst.mLastFrame = 19;
      theFirst.mTransitionTime = 0;
      KDAnimation::Timing theSecond = theFirst;
      theSecond.mFirstFrame = 20;
      theSecond.mLastFrame = 29;
      outMedia.mSource.mAnimations = {theFirst, theSecond};
      return true;
    }
    return false;
  }
  void ReleaseModelMedia(RTSUnitDescriptor*) override {}
  // "missing" is the name that fails; any other name gives a new effect, and only "glow" is set up
  // to be visible. The newest effect is the last in mEffects, where a test can still change it.
  RTSEffect* AcquireEffect(const std::string& inName) override {
    if (inName == "missing") return nullptr;
    mEffects.push_back(std::make_unique<RTSEffect>());
    if (inName == "glow") {
      // Seen, and playing until removed.
      RTSEffect& theGlow = *mEffects.back();
      theGlow.mEndless = 1;
      theGlow.mLifetime = {1000, 0};
      theGlow.mSize = {1.0f, 1.0f, 0.0f, 0.0f, 0};
      theGlow.mOpacity = {1.0f, 1.0f, 0.0f, 0.0f, 0};
      theGlow.mEndsWhenBehind = 0;
    }
    return mEffects.back().get();
  }
  void ReleaseEffect(RTSEffect*) override {}
  // Many expected numbers come from these points: "centre" and "far" lie 10 and 80 along y, which
  // gives the fog its distances, and "high" is 5 straight above "centre", which gives a shadow
  // direction along z alone.
  bool LoadTagPointModel(const std::string& inName, std::vector<std::pair<std::string, GE3DPoint>>& outPoints) override {
    if (inName != "menu_points") return false;
    outPoints = {{"centre", GE3DPoint(0.0f, 10.0f, 0.0f)},
                 {"eye", GE3DPoint(0.0f, -5.0f, 2.0f)},
                 {"far", GE3DPoint(0.0f, 80.0f, 0.0f)},
                 {"high", GE3DPoint(0.0f, 10.0f, 5.0f)}};
    return true;
  }
  bool ReadDataFile(const std::string& inName, std::string& outBytes) override {
    // Noted before the lookup, so names that were asked for and not found are listed too.
    mFilesAsked.push_back(inName);
    const auto theFound = mFiles.find(inName);
    if (theFound == mFiles.end()) return false;
    outBytes = theFound->second;
    return true;
  }
  int32_t GetShadowQuality() const override { return mShadowQuality; }
  bool GetRenderReflections() const override { return mReflections; }
  // A model whose descriptor has no entry in mLooks gets no look and is shown as a marker instead.
  // The frames are passed on from the animation so that a test can check them on the renderer.
  bool FindModelLook(const KDUIB3DModel& inModel, const ModelDraw& inDraw, ModelLook& outLook) const override {
    const auto theFound = mLooks.find(inModel.mDescriptorName);
    if (theFound == mLooks.end()) return false;
    outLook.mModel = theFound->second;
    outLook.mFrame = static_cast<uint32_t>(inDraw.mFrame);
    outLook.mNextFrame = static_cast<uint32_t>(inDraw.mNextFrame);
    return true;
  }
  void GetScreenSize(float& outWidth, float& outHeight) const override {
    outWidth = 1024.0f;
    outHeight = 768.0f;
  }
};

// Wraps the children in a root that has the tag-point file, without which the reading fails before
// any child is looked at. Extra attributes go on the root element.
std::string Scene(const std::string& inAttributes, const std::string& inChildren) {
  return "<Background3DScene TagPointFileName=\"menu_points\" " + inAttributes + ">" + inChildren +
         "</Background3DScene>";
}

class KDUIB3DSceneTest : public ::testing::Test {
 protected:
  // Recorded data is shared by all scenes of the process, so it is cleared before and after each
  // test; a leftover record would give a later scene its angles.
  void SetUp() override { KDUIB3DClearRecordData(); }
  void TearDown() override { KDUIB3DClearRecordData(); }
};

}  // namespace

// ---- Values of attributes.

struct SceneValueCase {
  const char* mName;
  const char* mModelAttributes;
  // A fraction from 0 to 1, while the attribute is a percentage.
  float mOpacity;
  // A fraction from 0 to 1, while the attribute runs from 0 to 255.
  float mRed;
  // 1 when the attribute is absent or not accepted, 2 for true and 3 for false.
  int32_t mZTest;
};

class KDUIB3DSceneValues : public KDUIB3DSceneTest, public ::testing::WithParamInterface<SceneValueCase> {};

TEST_P(KDUIB3DSceneValues, ModelAttributesTakeOnlyAcceptedValues) {
  const SceneValueCase& theCase = GetParam();
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", std::string("<AddModel UDFFileName=\"planet\" ") + theCase.mModelAttributes + "/>"),
                            theError))
      << theError;
  ASSERT_EQ(theScene.GetModels().size(), 1u);
  const KDUIB3DModel& theModel = *theScene.GetModels()[0];
  EXPECT_FLOAT_EQ(theModel.mOpacity, theCase.mOpacity);
  EXPECT_NEAR(theModel.mColour[0], theCase.mRed, 1e-6f);
  EXPECT_EQ(theModel.mZTest, theCase.mZTest);
}

// A value outside its range is ignored, not clamped. Opacity 150 would clamp to 1, which is also
// the default, but Red 256 shows the difference: it stays at the default 0 where clamping would
// give 1. The limits themselves are accepted, as Opacity 0 and Red 255 show.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDUIB3DSceneValues,
    ::testing::Values(SceneValueCase{"Opacity150Ignored", "Opacity=\"150\"", 1.0f, 0.0f, 1},
                      SceneValueCase{"Opacity0Taken", "Opacity=\"0\"", 0.0f, 0.0f, 1},
                      SceneValueCase{"Red256Ignored", "Red=\"256\"", 1.0f, 0.0f, 1},
                      SceneValueCase{"Red255Full", "Red=\"255\"", 1.0f, 1.0f, 1},
                      SceneValueCase{"RedNotANumber", "Red=\"bright\"", 1.0f, 0.0f, 1},
                      SceneValueCase{"ZTestYesIsNoBoolean", "ZTest=\"yes\"", 1.0f, 0.0f, 1},
                      SceneValueCase{"ZTestTrue", "ZTest=\"true\"", 1.0f, 0.0f, 2},
                      SceneValueCase{"ZTestFalse", "ZTest=\"false\"", 1.0f, 0.0f, 3}),
    [](const ::testing::TestParamInfo<SceneValueCase>& inInfo) { return inInfo.param.mName; });

// The walker has two animations, so index 40 is replaced by 0 while index 1 is kept. The start
// frame beside the bad index is still taken.
TEST_F(KDUIB3DSceneTest, PlaylistAnimationOutOfRangeBecomesZero) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"walker\"><PlayAnimation Animation=\"40\" StartFrame=\"3\"/>"
                                      "<PlayAnimation Animation=\"1\"/></AddModel>"),
                            theError));
  const KDUIB3DModel& theModel = *theScene.GetModels()[0];
  ASSERT_EQ(theModel.mPlaylist.size(), 2u);
  EXPECT_EQ(theModel.mPlaylist[0].mAnimation, 0u);
  EXPECT_EQ(theModel.mPlaylist[0].mStartFrame, 3);
  EXPECT_EQ(theModel.mPlaylist[1].mAnimation, 1u);
}

TEST_F(KDUIB3DSceneTest, FieldOfViewOutsideItsRangeOnlyWritesItsMessage) {
  TestScene theScene;
  std::string theError;
  // The error text is filled although the reading succeeds and goes on to add the model, so
  // callers must go by the result and not by whether the text is empty.
  EXPECT_TRUE(theScene.Read(Scene("FieldOfView=\"0\"", "<AddModel UDFFileName=\"planet\"/>"), theError));
  EXPECT_EQ(theError, "KDUIB3DScene::Process3DScene - Field of View error with value 0 and string of 0.\n");
  // The default stays in force: 0.5235988 radians, which is 30 degrees.
  EXPECT_FLOAT_EQ(theScene.GetFieldOfView(), 0.5235988f);
  EXPECT_EQ(theScene.GetModels().size(), 1u);

  TestScene theOther;
  EXPECT_TRUE(theOther.Read(Scene("FieldOfView=\"45\"", ""), theError));
  // Degrees in the file become radians in the scene: 45 gives about 0.785.
  EXPECT_NEAR(theOther.GetFieldOfView(), 45.0f * 0.017453292f, 1e-6f);
}

TEST_F(KDUIB3DSceneTest, PointLightRangeMustBeBelowTheFloatLimit) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<PointLight Range=\"3.4028235e38\" Intensity=\"150\"/>"
                                      "<PointLight Range=\"4\" Attenuation1=\"-1\" Attenuation2=\"0.5\"/>"
                                      "<AmbientLight Red=\"0\" Intensity=\"40\"/>"),
                            theError));
  const KDUIB3DLighting& theLighting = *theScene.GetLighting();
  ASSERT_EQ(theLighting.mLights.size(), 2u);
  EXPECT_EQ(theLighting.mLights[0].mKind, GELight::kPoint);
  // The given range is the largest float, and only values below it are accepted, so the range
  // stays 0.
  EXPECT_FLOAT_EQ(theLighting.mLights[0].mRange, 0.0f);
  // With no range the inverse is 0 too, not a division by zero.
  EXPECT_FLOAT_EQ(theLighting.mLights[0].mInverseRange, 0.0f);
  // A light's intensity may pass 100 percent, unlike a model's opacity: 150 gives 1.5.
  EXPECT_FLOAT_EQ(theLighting.mLights[0].mIntensity, 1.5f);
  EXPECT_FLOAT_EQ(theLighting.mLights[1].mRange, 4.0f);
  // The inverse and the square are derived from the range when it is read: 4 gives 0.25 and 16.
  // Code that sets the range must keep all three in step.
  EXPECT_FLOAT_EQ(theLighting.mLights[1].mInverseRange, 0.25f);
  EXPECT_FLOAT_EQ(theLighting.mLights[1].mRangeSquared, 16.0f);
  // The negative attenuation is ignored and leaves 0, while the valid one beside it is taken.
  EXPECT_FLOAT_EQ(theLighting.mLights[1].mAttenuation[1], 0.0f);
  EXPECT_FLOAT_EQ(theLighting.mLights[1].mAttenuation[2], 0.5f);
  EXPECT_FLOAT_EQ(theLighting.mAmbient[0], 0.0f);
  // A channel that is not given keeps its default of full strength; only red was set to 0.
  EXPECT_FLOAT_EQ(theLighting.mAmbient[1], 1.0f);
  EXPECT_FLOAT_EQ(theLighting.mAmbientIntensity, 0.4f);
}

// ---- Errors and what stays.

struct SceneErrorCase {
  const char* mName;
  std::string mText;
  const char* mError;
  // Models in the scene when the reading stopped, which shows how far it came.
  size_t mModels;
};

class KDUIB3DSceneErrors : public KDUIB3DSceneTest, public ::testing::WithParamInterface<SceneErrorCase> {};

// Nothing is rolled back on failure: the models read before the failing element stay in the scene,
// and the elements after it are not read.
TEST_P(KDUIB3DSceneErrors, FirstFailureEndsTheReadingKeepingWhatCameBefore) {
  const SceneErrorCase& theCase = GetParam();
  TestScene theScene;
  std::string theError;
  EXPECT_FALSE(theScene.Read(theCase.mText, theError));
  EXPECT_EQ(theError, theCase.mError);
  EXPECT_EQ(theScene.GetModels().size(), theCase.mModels);
}

// The messages are compared letter for letter, spelling and line end included. An unknown element
// between two models leaves 1 model. A model whose child fails is itself still added, so that case
// also leaves 1, while a model whose descriptor fails leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDUIB3DSceneErrors,
    ::testing::Values(
        SceneErrorCase{"WrongRoot", "<Scene TagPointFileName=\"menu_points\"><AddModel UDFFileName=\"planet\"/></Scene>",
                       "KDUIB3DScene::Process3DScene - First Element must be Background3DScene.\n", 0},
        SceneErrorCase{"MissingTagPointFile", "<Background3DScene><AddModel UDFFileName=\"planet\"/></Background3DScene>",
                       "KDUIB3DScene::Process3DScene - TagPointFileName must be specified as an attribute to "
                       "Background3DScene element.\n",
                       0},
        SceneErrorCase{"TagPointModelMissing",
                       "<Background3DScene TagPointFileName=\"nothing\"><AddModel UDFFileName=\"planet\"/></Background3DScene>",
                       "KDUIB3DScene::ProcessTagPointModel - Error loading tagpoint model nothing.\n", 0},
        SceneErrorCase{"UnknownElementStops",
                       Scene("", "<AddModel UDFFileName=\"planet\"/><Teapot/><AddModel UDFFileName=\"planet\"/>"),
                       "KDUIB3DScene::Process3DScene - Teapot is an Invalid Element for a 3D Scence.\n", 1},
        SceneErrorCase{"ModelWithoutDescriptorName", Scene("", "<AddModel/>"),
                       "KDUIB3DScene::ProcessAddModel - Must have a UDFFileName attribute to add a model.\n", 0},
        SceneErrorCase{"DescriptorFails", Scene("", "<AddModel UDFFileName=\"ghost\"/>"),
                       "KDUIB3DScene::ProcessAddModel - The UDF file ghost failed to load.\n", 0},
        SceneErrorCase{"ModelWithFailedChildStillAdded",
                       Scene("", "<AddModel UDFFileName=\"planet\"><Wobble/></AddModel><AddModel UDFFileName=\"planet\"/>"),
                       "KDUIB3DScene::ProcessAddModel - Wobble Is an invalid element for add model.\n", 1},
        SceneErrorCase{"EffectFails", Scene("", "<AddEffect EDFFileName=\"missing\"/>"),
                       "KDUIB3DScene::ProcessAddEffect - The EDF file missing failed to load.\n", 0},
        SceneErrorCase{"EffectChildWrong", Scene("", "<AddEffect EDFFileName=\"spark\"><Position/></AddEffect>"),
                       "KDUIB3DScene::ProcessAddEffect - Position Is an invalid element attached to Add Effect.\n", 0},
        SceneErrorCase{"CameraWithoutDirection", Scene("", "<Camera Position=\"eye\"/>"),
                       "KDUIB3DScene::ProcessCamera - Failed on direction tag point.\n", 0},
        SceneErrorCase{"TransitionChildWrong",
                       Scene("", "<CameraOpenTransition Duration=\"100\"><Camera/></CameraOpenTransition>"),
                       "KDUIB3DScene::ProcessCameraTransition - Camera Is an invalid element attached to Camera Open "
                       "Transition.\n",
                       0}),
    [](const ::testing::TestParamInfo<SceneErrorCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDUIB3DSceneTest, MissingEffectNameFailsWithoutAMessage) {
  TestScene theScene;
  std::string theError;
  // The failure is reported by the result alone, with the text left empty, and it still ends the
  // reading: the model after the effect is not added.
  EXPECT_FALSE(theScene.Read(Scene("", "<AddEffect/><AddModel UDFFileName=\"planet\"/>"), theError));
  EXPECT_EQ(theError, "");
  EXPECT_TRUE(theScene.GetModels().empty());
}

TEST_F(KDUIB3DSceneTest, CommentsAndInstructionsBetweenElementsAreSkipped) {
  TestScene theScene;
  std::string theError;
  // Comments and instructions stand before the root, between its children and inside a model. Each
  // of these places refuses unknown elements, so they must be passed over and not handed on as
  // names.
  EXPECT_TRUE(theScene.Read("<?xml version=\"1.0\"?><!-- menu --><Background3DScene TagPointFileName=\"menu_points\">"
                            "<!-- the planet --><?editor keep?><AddModel UDFFileName=\"planet\"><!-- x --></AddModel>"
                            "</Background3DScene>",
                            theError))
      << theError;
  EXPECT_EQ(theScene.GetModels().size(), 1u);
}

// ---- Places, shadows, fog and the camera.

TEST_F(KDUIB3DSceneTest, ModelPlacedByTagPointsAndCoordinatesFacesItsDirection) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"planet\" Position=\"centre\" ZPos=\"1\" Direction=\"far\" Scale=\"-2\"/>"
                                      "<AddModel UDFFileName=\"planet\" Position=\"planet_moon\"/>"),
                            theError))
      << theError;
  const KDUIB3DModel& theFirst = *theScene.GetModels()[0];
  EXPECT_FLOAT_EQ(theFirst.GetPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(theFirst.GetPosition().y, 10.0f);
  // A coordinate replaces that part of the tag point: "centre" is at (0, 10, 0) and ZPos gives (0,
  // 10, 1).
  EXPECT_FLOAT_EQ(theFirst.GetPosition().z, 1.0f);
  // The negative scale is ignored and the default of 1 stays.
  EXPECT_FLOAT_EQ(theFirst.mScale, 1.0f);
  // The model's forward axis (local y) points at "far", a little downwards.
  const GEVector theForward = theFirst.mTransformation.GetAxis(1);
  // From (0, 10, 1) to "far" at (0, 80, 0) is (0, 70, -1); at unit length that is about 0.9999
  // along y and -0.014 along z.
  EXPECT_GT(theForward.y, 0.99f);
  EXPECT_LT(theForward.z, 0.0f);
  // The descriptor's points are named after it, for later elements.
  EXPECT_FLOAT_EQ(theScene.GetModels()[1]->GetPosition().x, 1.0f);
}

TEST_F(KDUIB3DSceneTest, DirectionEqualToThePositionKeepsTheOrientation) {
  TestScene theScene;
  std::string theError;
  // Equal points give a direction of length zero, which cannot be normalised. Model and camera
  // must then keep the orientation they had and still take the position.
  ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"planet\" Position=\"centre\" Direction=\"centre\"/>"
                                      "<Camera Position=\"eye\" Direction=\"eye\"/>"),
                            theError))
      << theError;
  const GETransformation& theModel = theScene.GetModels()[0]->mTransformation;
  for (int i = 0; i < 3; ++i) {
    const GEVector theAxis = theModel.GetAxis(i);
    // Dividing by the zero length would leave NaN in the axes and spread to everything later
    // computed from the matrix.
    EXPECT_FALSE(std::isnan(theAxis.x) || std::isnan(theAxis.y) || std::isnan(theAxis.z));
  }
  EXPECT_FLOAT_EQ(theModel.GetAxis(1).y, 1.0f);
  EXPECT_FLOAT_EQ(theModel.GetPosition().y, 10.0f);
  const GETransformation& theCamera = theScene.GetCameraTransformation();
  EXPECT_FALSE(std::isnan(theCamera.GetAxis(1).y));
  EXPECT_FLOAT_EQ(theCamera.GetPosition().y, -5.0f);
}

TEST_F(KDUIB3DSceneTest, CameraWithOnlyZPosAndADirectionSucceeds) {
  TestScene theScene;
  std::string theError;
  // One coordinate is enough to place the camera without a Position, but the direction is
  // required: the same element without one fails in the CameraWithoutDirection case.
  EXPECT_TRUE(theScene.Read(Scene("", "<Camera ZPos=\"3\" Direction=\"centre\"/><AddModel UDFFileName=\"planet\"/>"),
                            theError));
  EXPECT_EQ(theScene.GetModels().size(), 1u);
  EXPECT_FLOAT_EQ(theScene.GetCameraTransformation().GetPosition().z, 3.0f);
  EXPECT_GT(theScene.GetCameraTransformation().GetAxis(1).y, 0.9f);
}

// The second shadow is dropped without an error, and none of its attributes reach the first.
TEST_F(KDUIB3DSceneTest, OnlyTheFirstShadowCounts) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"planet\"><Shadow Position=\"centre\" Direction=\"high\" "
                                      "Intensity=\"80\" Red=\"51\" Cache=\"true\"/><Shadow Intensity=\"10\" Scale=\"1\"/>"
                                      "</AddModel>"),
                            theError));
  const KDUIB3DShadow* theShadow = theScene.GetModels()[0]->GetShadow();
  ASSERT_NE(theShadow, nullptr);
  EXPECT_FLOAT_EQ(theShadow->mIntensity, 0.8f);
  // The default scale. The first shadow gives none, so a value of 1 here would mean that the
  // second one had been merged in.
  EXPECT_FLOAT_EQ(theShadow->mScale, 5.0f);
  // 51 of 255 is 0.2.
  EXPECT_NEAR(theShadow->mColour[0], 0.2f, 1e-6f);
  EXPECT_EQ(theShadow->mCache, 1);
  // The direction is the difference of the two points, "high" minus "centre" = (0, 0, 5), and
  // keeps its length.
  EXPECT_FLOAT_EQ(theShadow->mDirection.z, 5.0f);
  EXPECT_FLOAT_EQ(theShadow->mDirection.y, 0.0f);
}

TEST_F(KDUIB3DSceneTest, FogWithoutDirectionEndsAtTheRearClipInForce) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("BackClipDistance=\"60\"", "<LinearFog Position=\"centre\" Blue=\"0\"/>"
                                                             "<ClearScreen Green=\"255\"/><SkyBox Duration=\"4000\"/>"),
                            theError));
  EXPECT_TRUE(theScene.GetFogOn());
  // The start comes from the point "centre" at (0, 10, 0).
  EXPECT_FLOAT_EQ(theScene.GetFogStart(), 10.0f);
  // Without a Direction the fog ends at the rear clipping distance, here the 60 from the root's
  // attribute, so that attribute must be applied before the children are read.
  EXPECT_FLOAT_EQ(theScene.GetFogEnd(), 60.0f);
  EXPECT_FLOAT_EQ(theScene.GetFogColour()[2], 0.0f);
  EXPECT_TRUE(theScene.GetClearOn());
  // Only green was given for the clear colour; red keeps its default of 0, unlike the ambient
  // light's channels, whose default is 1.
  EXPECT_FLOAT_EQ(theScene.GetClearColour()[0], 0.0f);
  EXPECT_FLOAT_EQ(theScene.GetClearColour()[1], 1.0f);
  EXPECT_EQ(theScene.GetSkyPeriod(), 4000);
}

// ---- Effects and the scene clock.

TEST_F(KDUIB3DSceneTest, StartTimeWithoutDurationStartsAtOnce) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddEffect EDFFileName=\"spark\"><EffectPosition XPos=\"2\" StartTime=\"500\"/>"
                                      "</AddEffect>"),
                            theError));
  // A delay needs the scene clock, and the clock needs a Duration on the root. Without one the
  // StartTime of 500 is passed over and nothing is queued.
  EXPECT_TRUE(theScene.GetDelayedEffects().empty());
  ASSERT_EQ(theScene.GetStartedEffects().size(), 1u);
  EXPECT_FLOAT_EQ(theScene.GetStartedEffects()[0].mPosition.x, 2.0f);
  // A position with neither a tag point nor a coordinate fails.
  TestScene theOther;
  EXPECT_FALSE(theOther.Read(Scene("", "<AddEffect EDFFileName=\"spark\"><EffectPosition Position=\"nowhere\"/></AddEffect>"),
                             theError));
  EXPECT_EQ(theError, "KDUIB3DScene::ProcessAddEffectToPosition - Failed on Position Tag Point.\n");
}

TEST_F(KDUIB3DSceneTest, SceneEffectsPlayInTheScenesOwnManagerUntilItUnloads) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddEffect EDFFileName=\"spark\"><EffectPosition XPos=\"2\" YPos=\"3\"/>"
                                      "</AddEffect>"),
                            theError));
  ASSERT_EQ(theScene.GetStartedEffects().size(), 1u);
  const int32_t theNumber = theScene.GetStartedEffects()[0].mNumber;
  // The number is needed below to find the effect's package in the manager, so a negative one
  // would make the rest of the test meaningless.
  ASSERT_GE(theNumber, 0);
  KDFXManager* const theManager = theScene.GetEffectManager();
  ASSERT_NE(theManager, nullptr);
  // The scene plays its effects apart from the game's manager, so menu effects and world effects
  // cannot mix, and unloading one does not clear the other.
  EXPECT_NE(theManager, gFXManager);
  // The scene works with a pointer to this same effect object, so the change takes hold after the
  // scene has been read, as long as it comes before the frames that would let the effect end.
  theScene.mEffects.back()->mEndless = 1;  // plays until removed
  for (uint32_t t = 1000; t < 1200; t += 16) theScene.DrawFrame(t);
  RTSEffectInstancePackage* const thePackage = theManager->FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  ASSERT_EQ(thePackage->GetInstanceCount(), 1u);
  EXPECT_FLOAT_EQ(thePackage->GetInstance(0)->mPosition.x, 2.0f);
  EXPECT_FLOAT_EQ(thePackage->GetInstance(0)->mPosition.y, 3.0f);
  // Half of the 1024 window width, not of the scene's 800 wide rectangle: the interface camera
  // covers the whole window.
  EXPECT_FLOAT_EQ(theManager->mInterfaceCamera.mHalfWidth, 512.0f);
  theScene.UnloadBackground();
  // Unloading removes the instances but leaves the manager itself, so the pointer taken before is
  // still valid here.
  EXPECT_EQ(theManager->GetInstanceCount(), 0u);
}

TEST_F(KDUIB3DSceneTest, DurationZeroDelaysNothingAndTheClockStandsStill) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddEffect EDFFileName=\"spark\"><EffectPosition XPos=\"0\" StartTime=\"0\"/>"
                                      "</AddEffect>"),
                            theError));
  ASSERT_EQ(theScene.GetStartedEffects().size(), 1u);
  // About 19 seconds of frames must not start the effect a second time.
  for (uint32_t t = 1000; t < 20000; t += 16) theScene.DrawFrame(t);
  EXPECT_EQ(theScene.GetStartedEffects().size(), 1u);
  // -1 means that the clock never started, because the root has no Duration.
  EXPECT_EQ(theScene.GetSceneTime(), -1);
}

TEST_F(KDUIB3DSceneTest, DelayedEffectsStartOncePerCycleAndTimeZeroAtEveryWrap) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("Duration=\"10000\"", "<AddEffect EDFFileName=\"spark\">"
                                                        "<EffectPosition XPos=\"0\" StartTime=\"0\"/>"
                                                        "<EffectPosition XPos=\"5\" StartTime=\"5000\"/></AddEffect>"),
                            theError));
  // With a Duration even a StartTime of 0 is queued, and it starts with the first drawn frame
  // instead of during the reading.
  ASSERT_EQ(theScene.GetDelayedEffects().size(), 2u);
  EXPECT_TRUE(theScene.GetStartedEffects().empty());
  // Three cycles and a bit of 16 ms frames.
  uint32_t t = 50000;
  // The first frame sets the scene time to 0 whatever the system time is, and starts the effect of
  // time 0.
  theScene.DrawFrame(t);
  std::vector<int32_t> theStarts;
  // 2000 frames of 16 ms are 32000 ms. The clock wraps at 10000, 20000 and 30000 and passes scene
  // time 5000 at 5000, 15000 and 25000; the next pass, at 35000, is not reached.
  for (int i = 0; i < 32000 / 16; ++i) theScene.DrawFrame(t += 16);
  int theZero = 0;
  int theFive = 0;
  for (const KDUIB3DScene::StartedEffect& theStarted : theScene.GetStartedEffects()) {
    (theStarted.mPosition.x == 0.0f ? theZero : theFive) += 1;
    if (theStarted.mPosition.x == 5.0f) {
      // 5000 is no multiple of 16, so the effect starts on the first frame past its time and at
      // most one frame late.
      EXPECT_GE(theStarted.mSceneTime, 5000);
      EXPECT_LT(theStarted.mSceneTime, 5016);
    }
  }
  // The first frame and three wraps; three passes of 5000 ms.
  EXPECT_EQ(theZero, 4);
  EXPECT_EQ(theFive, 3);
}

TEST_F(KDUIB3DSceneTest, PauseAdvancesClockAndAnimationsByAtMost500) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("Duration=\"10000\"", "<AddModel UDFFileName=\"walker\"><PlayAnimation/></AddModel>"),
                            theError));
  theScene.DrawFrame(1000);
  // The first frame has none before it to measure from, so the clock starts at 0.
  ASSERT_EQ(theScene.GetSceneTime(), 0);
  // 3000 ms have gone by since the last frame, but one step counts 500 at most, so a stall does
  // not make the clock and the animations jump.
  theScene.DrawFrame(4000);
  EXPECT_EQ(theScene.GetFrameRecord().mElapsed, 500u);
  EXPECT_EQ(theScene.GetSceneTime(), 500);
  // 500 ms at 100 ms per frame: frame 5.
  EXPECT_EQ(theScene.GetModels()[0]->GetAnimation()->GetFrame(), 5);
}

TEST_F(KDUIB3DSceneTest, PlaylistStartFrameAppliesOnlyTheFirstTime) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"walker\"><PlayAnimation Animation=\"0\" StartFrame=\"10\"/>"
                                      "<PlayAnimation Animation=\"1\" StartFrame=\"-1\"/></AddModel>"),
                            theError));
  const KDUIB3DModel& theModel = *theScene.GetModels()[0];
  uint32_t t = 1000;
  theScene.DrawFrame(t);
  EXPECT_EQ(theModel.GetAnimation()->GetAnimation(), 0u);
  EXPECT_EQ(theModel.GetAnimation()->GetFrame(), 10);
  std::vector<std::pair<uint32_t, int32_t>> theSwitches;
  uint32_t theLast = 0;
  // 600 steps of 50 ms are 30 seconds, while each animation plays for one or two, so the playlist
  // goes round several times.
  for (int i = 0; i < 600; ++i) {
    theScene.DrawFrame(t += 50);
    const uint32_t theNow = theModel.GetAnimation()->GetAnimation();
    // The frame is noted on the very step that changes the animation. A step of 50 ms is half a
    // frame, which leaves the new animation still on its starting frame.
    if (theNow != theLast) theSwitches.emplace_back(theNow, theModel.GetAnimation()->GetFrame());
    theLast = theNow;
  }
  ASSERT_GE(theSwitches.size(), 3u);
  // Entry two from its own start, then entry one again from frame 0, not 10.
  EXPECT_EQ(theSwitches[0], std::make_pair(1u, 20));
  EXPECT_EQ(theSwitches[1], std::make_pair(0u, 0));
  EXPECT_EQ(theSwitches[2], std::make_pair(1u, 20));
}

TEST_F(KDUIB3DSceneTest, OwnLightingHasItsOwnAmbientAndShadowsNeedQualityTwo) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AmbientLight Intensity=\"90\"/>"
                                      "<AddModel UDFFileName=\"planet\"><PointLight Range=\"2\"/><Shadow Red=\"10\"/></AddModel>"
                                      "<AddModel UDFFileName=\"planet\"><Shadow Intensity=\"70\" Red=\"40\"/></AddModel>"),
                            theError));
  theScene.DrawFrame(100);
  const KDUIB3DScene::FrameRecord& theFrame = theScene.GetFrameRecord();
  ASSERT_EQ(theFrame.mModels.size(), 2u);
  const KDUIB3DLighting* theOwn = theFrame.mModels[0].mLighting;
  // A light inside a model gives that model a lighting of its own; the model without one uses the
  // scene's, as the same object.
  ASSERT_NE(theOwn, theScene.GetLighting());
  // The own lighting starts from a default ambient of 0.2 and does not copy the 0.9 of the scene.
  EXPECT_FLOAT_EQ(theOwn->mAmbientIntensity, 0.2f);
  EXPECT_FLOAT_EQ(theOwn->mAmbient[0], 1.0f);
  EXPECT_EQ(theFrame.mModels[1].mLighting, theScene.GetLighting());
  EXPECT_FLOAT_EQ(theScene.GetLighting()->mAmbientIntensity, 0.9f);
  EXPECT_EQ(theFrame.mShadowCount, 2u);
  // All shadows of the frame share one fill, taken from the darkest colour and the greatest
  // intensity: red is the lower of 10 and 40, and the intensity comes from the second model's 70.
  EXPECT_NEAR(theFrame.mDarkest[0], 10.0f / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(theFrame.mGreatestIntensity, 0.7f);

  theScene.mShadowQuality = 1;
  // The quality is asked for on every frame, so lowering it drops the shadows without reloading
  // the scene.
  theScene.DrawFrame(200);
  EXPECT_EQ(theScene.GetFrameRecord().mShadowCount, 0u);
}

// ---- Loading, names and recorded orbits.

TEST_F(KDUIB3DSceneTest, ShadowQualityOneReadsTheNoShadowFileWhenThere) {
  TestScene theScene;
  theScene.mShadowQuality = 1;
  // The two files differ in their number of models, so the model count tells which one was read.
  theScene.mFiles["User Interface\\menu.xml_ns"] = Scene("", "<AddModel UDFFileName=\"planet\"/>");
  theScene.mFiles["User Interface\\menu.xml"] = Scene("", "<AddModel UDFFileName=\"planet\"/><AddModel UDFFileName=\"planet\"/>");
  theScene.LoadBackground();
  EXPECT_EQ(theScene.GetModels().size(), 1u);
  theScene.UnloadBackground();
  // Unlike the drawing of shadows, the choice of file is made while loading, so a new quality
  // needs an unload and a load to take effect here.
  theScene.mShadowQuality = 2;
  theScene.LoadBackground();
  EXPECT_EQ(theScene.GetModels().size(), 2u);
  EXPECT_EQ(theScene.mFilesAsked.back(), "User Interface\\menu.xml");
}

TEST_F(KDUIB3DSceneTest, SameNameDoesNotReloadAndAnotherDoesAtOnce) {
  TestScene theScene;
  theScene.mFiles["User Interface\\menu.xml"] = Scene("", "<AddModel UDFFileName=\"planet\"/>");
  theScene.mFiles["User Interface\\other.xml"] = Scene("", "<AddModel UDFFileName=\"walker\"/><AddModel UDFFileName=\"walker\"/>");
  theScene.LoadBackground();
  ASSERT_EQ(theScene.GetFileReads(), 1u);
  // The name already in use does not touch the file, so a form may set it again and again at no
  // cost.
  theScene.SetSceneName("menu");
  EXPECT_EQ(theScene.GetFileReads(), 1u);
  // On a loaded scene a new name replaces the content during the call itself: the second file's
  // two models are there when it returns.
  theScene.SetSceneName("other");
  EXPECT_EQ(theScene.GetFileReads(), 2u);
  EXPECT_EQ(theScene.GetModels().size(), 2u);
  theScene.UnloadBackground();
  // On an unloaded scene only the file name changes. The read count stays at 2 until the next
  // load.
  theScene.SetSceneName("menu");
  EXPECT_EQ(theScene.GetFileReads(), 2u);
  EXPECT_EQ(theScene.GetFileName(), "User Interface\\menu.xml");
}

TEST_F(KDUIB3DSceneTest, MissingFileLeavesAnEmptyLoadedScene) {
  TestScene theScene;
  // mFiles is empty, so the read fails. The scene counts as loaded all the same, which
  // TestScene::Read depends on to get a camera and lighting.
  theScene.LoadBackground();
  EXPECT_TRUE(theScene.IsLoaded());
  EXPECT_TRUE(theScene.GetModels().empty());
  UIDrawList theItems;
  theScene.UnloadBackground();
  // The scene must still supply an item when unloaded, or the window would keep showing what was
  // there before.
  theScene.CopyData(theItems);
  // Unloaded: black over the whole window.
  ASSERT_EQ(theItems.size(), 1u);
  EXPECT_FLOAT_EQ(theItems[0].mRectangle.mWidth, 1024.0f);
  EXPECT_FLOAT_EQ(theItems[0].mColour.mRed, 0.0f);
}

TEST_F(KDUIB3DSceneTest, OrbitRecordedByOneSceneIsReadByTheNext) {
  const std::string theFirstFile = Scene("", "<AddModel UDFFileName=\"planet\"><RecordData ID=\"home\" Type=\"Orbitals\"/>"
                                             "<RecordData ID=\"skip\" Type=\"Turrets\"/></AddModel>");
  const std::string theSecondFile =
      Scene("", "<AddModel UDFFileName=\"planet\"><ReadData ID=\"home\"/></AddModel>"
                "<AddModel UDFFileName=\"planet\"><ReadData ID=\"never\"/></AddModel>");
  std::vector<float> theAngles;
  {
    // The first scene is destroyed at the end of this block, so the angles can reach the second
    // one only through the shared record store.
    TestScene theFirst;
    theFirst.mFiles["User Interface\\menu.xml"] = theFirstFile;
    theFirst.LoadBackground();
    for (uint32_t t = 100; t <= 1300; t += 100) theFirst.DrawFrame(t);
    // Copied, since the model they belong to goes away with the scene.
    theAngles = theFirst.GetModels()[0]->GetAnimation()->GetOrbitAngles();
    ASSERT_EQ(theAngles.size(), 2u);
    // Angles of zero would let the comparison below pass even if nothing were carried over.
    ASSERT_NE(theAngles[0], 0.0f);
    theFirst.UnloadBackground();
  }
  // The planet has no turrets, so the record of that type leaves no entry behind.
  EXPECT_EQ(KDUIB3DFindRecordData("skip"), nullptr);
  ASSERT_NE(KDUIB3DFindRecordData("home"), nullptr);
  TestScene theSecond;
  theSecond.mFiles["User Interface\\menu.xml"] = theSecondFile;
  theSecond.LoadBackground();
  theSecond.DrawFrame(5000);
  // One millisecond of turning on the first frame at most.
  const std::vector<float>& theCarried = theSecond.GetModels()[0]->GetAnimation()->GetOrbitAngles();
  // The second scene goes on from the recorded angles, not from 0; the tolerance covers the
  // turning on its first frame.
  EXPECT_NEAR(theCarried[0], theAngles[0], 0.01f);
  EXPECT_NEAR(theCarried[1], theAngles[1], 0.01f);
  const std::vector<float>& theFresh = theSecond.GetModels()[1]->GetAnimation()->GetOrbitAngles();
  // An ID that was never recorded is no error: the model starts from 0.
  EXPECT_NEAR(theFresh[0], 0.0f, 0.01f);
  // The read list is used once.
  EXPECT_TRUE(theSecond.GetModels()[0]->mReadList.empty());
}

TEST_F(KDUIB3DSceneTest, UnloadThenLoadRestartsPlaylistsAndAppliesDataAgain) {
  TestScene theScene;
  theScene.mFiles["User Interface\\menu.xml"] =
      Scene("", "<AddModel UDFFileName=\"walker\"><PlayAnimation Animation=\"1\" StartFrame=\"25\"/></AddModel>"
                "<AddModel UDFFileName=\"planet\"><ReadData ID=\"kept\"/></AddModel>");
  // The record has one angle more than the planet has orbiting parts, and the two that fit are
  // still used.
  KDUIB3DStoreRecordData("kept", std::make_unique<KDUIB3DOrbitalData>(std::vector<float>{0.75f, 0.25f, 9.0f}));
  // The second round shows that reading a record does not remove it from the store, and that the
  // playlist's start frame applies afresh after a reload.
  for (int theRound = 0; theRound < 2; ++theRound) {
    theScene.LoadBackground();
    // In the second round time steps back from 2900 to 1000. Loading must forget the last frame's
    // time, or the difference would count as elapsed and move the animation off frame 25.
    theScene.DrawFrame(1000);
    EXPECT_EQ(theScene.GetModels()[0]->GetAnimation()->GetFrame(), 25) << theRound;
    EXPECT_NEAR(theScene.GetModels()[1]->GetAnimation()->GetOrbitAngles()[0], 0.75f, 0.01f) << theRound;
    for (uint32_t t = 1100; t < 3000; t += 100) theScene.DrawFrame(t);
    theScene.UnloadBackground();
  }
}

TEST_F(KDUIB3DSceneTest, CameraTransitionBlendsTheFormInOverItsLastTenth) {
  UIFormRecord theRecord;
  UIForm theForm(nullptr, theRecord);
  // With neither a scene nor a camera the transition only blends the form, so its timing can be
  // tested alone.
  KDUIBCameraTransition theTransition(&theForm, 1000, nullptr, nullptr);
  KDCCScriptWaypoint theWaypoint;
  theTransition.AddWaypoint(theWaypoint);
  theWaypoint.mFocus = GE3DPoint(3.0f, 4.0f, 0.0f);
  theTransition.AddWaypoint(theWaypoint);
  theWaypoint.mFocus = GE3DPoint(3.0f, 9.0f, 0.0f);
  theTransition.AddWaypoint(theWaypoint);
  // The legs run from (0, 0, 0) to (3, 4, 0) and on to (3, 9, 0), each 5 long.
  EXPECT_FLOAT_EQ(theTransition.GetPathLength(), 10.0f);
  theTransition.StartTransition(5000);
  // The keys are the share of the path covered at each waypoint, 5 of 10 and 10 of 10, and are
  // ready once the transition has started.
  EXPECT_FLOAT_EQ(theTransition.GetWaypoints()[1].mPathKey, 0.5f);
  EXPECT_FLOAT_EQ(theTransition.GetWaypoints()[2].mPathKey, 1.0f);
  const struct {
    uint32_t mNow;
    // The form stays at 0 for nine tenths of the 1000 ms and then rises evenly: 5950 is half way
    // between 5900 and 6000 and gives 0.5. After the end it holds 1.
    float mValue;
  } theCases[] = {{5500, 0.0f}, {5900, 0.0f}, {5950, 0.5f}, {6000, 1.0f}, {7000, 1.0f}};
  for (const auto& theCase : theCases) {
    theTransition.CopyData(theCase.mNow);
    EXPECT_NEAR(theForm.GetTransitionValue(0), theCase.mValue, 1e-4f) << theCase.mNow;
    EXPECT_NEAR(theForm.GetTransitionValue(1), theCase.mValue, 1e-4f) << theCase.mNow;
  }
  EXPECT_TRUE(theTransition.IsRunning(5999));
  // The end itself is no longer part of the run: the start at 5000 plus 1000 already counts as
  // finished.
  EXPECT_FALSE(theTransition.IsRunning(6000));
}

TEST_F(KDUIB3DSceneTest, TheViewFollowsTheSceneCameraEveryFrame) {
  // The game's view is not the scene camera's to change.
  GEViewport& theGameView = KDRenderObject::GetGameViewport();
  // The game's viewport is shared by the whole program, so a copy is kept and put back at the end
  // for the tests that follow.
  const GEViewport theKept = theGameView;
  // Values that the scene would not choose by itself, so that any write to the game's viewport
  // shows in the checks at the end.
  theGameView.SetFrontClippingDistance(7.0f);
  theGameView.SetRearClippingDistance(70.0f);
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<Camera Position=\"eye\" Direction=\"centre\"/>"), theError)) << theError;
  ASSERT_NE(theScene.GetCamera(), nullptr);
  // The camera the file placed is the view from the first frame on.
  for (uint32_t t = 1000; t <= 1100; t += 50) {
    theScene.DrawFrame(t);
    const GE3DPoint theEye = theScene.GetCameraTransformation().GetPosition();
    EXPECT_NEAR(theEye.x, 0.0f, 1e-4f) << t;
    EXPECT_NEAR(theEye.y, -5.0f, 1e-4f) << t;
    EXPECT_NEAR(theEye.z, 2.0f, 1e-4f) << t;
    EXPECT_GT(theScene.GetCameraTransformation().GetAxis(1).y, 0.9f) << t;
  }
  // A path on the scene camera over one second of frames: the view moves
  // along it, a little further every frame, and ends at its last point.
  KDUIBCameraTransition theTransition(nullptr, 1000, &theScene, theScene.GetCamera());
  KDCCScriptWaypoint theWaypoint;
  theWaypoint.mLookAt = GE3DPoint(0.0f, 10.0f, 0.0f);
  theWaypoint.mFocus = GE3DPoint(0.0f, -5.0f, 2.0f);
  theTransition.AddWaypoint(theWaypoint);
  theWaypoint.mFocus = GE3DPoint(8.0f, -5.0f, 2.0f);
  theTransition.AddWaypoint(theWaypoint);
  // Starts at the time of the last drawn frame, so the first step of the path falls on the next
  // frame and the movement ends at 2100.
  theTransition.StartTransition(1100);
  float theLast = 0.0f;
  // Stops at 2000, before the end, so x must grow on every frame and still be short of 8.
  for (uint32_t t = 1120; t <= 2000; t += 20) {
    theScene.DrawFrame(t);
    const float x = theScene.GetCameraTransformation().GetPosition().x;
    EXPECT_GT(x, theLast) << t;
    EXPECT_LT(x, 8.0f) << t;
    theLast = x;
  }
  // Nine tenths of the time have passed, so most of the way to 8 must be covered; a view that
  // lagged behind the camera would fail here.
  EXPECT_GT(theLast, 6.0f);
  // Runs past the end at 2100 and shows that the view stays on the last waypoint instead of
  // overshooting.
  for (uint32_t t = 2020; t <= 2400; t += 20) theScene.DrawFrame(t);
  EXPECT_NEAR(theScene.GetCameraTransformation().GetPosition().x, 8.0f, 1e-3f);
  // The viewport the models are drawn through is the camera's: the point
  // the path looked at lies at the middle of the view.
  GE2DPoint thePixel;
  ASSERT_TRUE(theScene.GetViewport().ConvertWorldToPixel(GE3DPoint(0.0f, 10.0f, 0.0f), thePixel));
  // The middle of the 800 by 600 rectangle, not of the 1024 by 768 window.
  EXPECT_NEAR(thePixel.x, 400.5f, 2.0f);
  EXPECT_NEAR(thePixel.y, 300.5f, 2.0f);
  // The game's viewport still has the values set above, while the scene draws with a rear distance
  // of its own.
  EXPECT_FLOAT_EQ(theGameView.GetFrontClippingDistance(), 7.0f);
  EXPECT_FLOAT_EQ(theGameView.GetRearClippingDistance(), 70.0f);
  EXPECT_FLOAT_EQ(theScene.GetViewport().GetRearClippingDistance(), 150.0f);
  theGameView = theKept;
}

// ---- The frame on the renderer.

namespace {

/// A one-triangle model of one frame, held by the test's reference.
GEModel* MakeTriangleModel() {
  std::vector<GEModelNodeData> theNodes(1);
  GEModelNodeData& theNode = theNodes[0];
  theNode.mName = UWideString("Body");
  theNode.mTransformations.assign(1, UMMatrix{});
  const UMVector3 theUp{0.0f, 0.0f, 1.0f};
  theNode.mVertices = {GEModelVertex{UMVector3{0.0f, 0.0f, 0.0f}, theUp, UMVector2{0.0f, 0.0f}},
                       GEModelVertex{UMVector3{1.0f, 0.0f, 0.0f}, theUp, UMVector2{1.0f, 0.0f}},
                       GEModelVertex{UMVector3{0.0f, 0.0f, 1.0f}, theUp, UMVector2{0.0f, 1.0f}}};
  theNode.mTriangles = {GEModelTriangle{{0, 1, 2}, 0}};
  theNode.mBox = GEModelBox{UMVector3{0.0f, 0.0f, 0.0f}, UMVector3{1.0f, 0.0f, 1.0f}};
  auto* theModel = new GEModel();
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used in
  // a function that returns one.
  EXPECT_EQ(theModel->Build(UWideString("Body"), 1, {}, std::move(theNodes)), keseOK);
  // The new model starts with a reference count of 1, which passes to the caller and has to be
  // given back with Dereference.
  return theModel;
}

/// The frame's draw-list item that draws the scene on the renderer.
std::shared_ptr<const UIDrawHook> FindSceneHook(const UIDrawList& inItems) {
  // Takes the first hook in the list; null means that the frame draws nothing on the renderer, as
  // after an unload.
  for (const UIDrawItem& theItem : inItems) {
    if (theItem.mKind == UIDrawItem::kHook) return theItem.mHook;
  }
  return nullptr;
}

class KDUIB3DSceneDrawTest : public KDUIB3DSceneTest {
 protected:
  /// A frame of inScene at inNow copied into ioItems, its scene drawing run
  /// on ioRasterizer; false when the copy holds no scene drawing.
  static bool DrawFrameOn(TestScene& inScene, uint32_t inNow, GERecordingRasterizer& ioRasterizer, UIDrawList& ioItems) {
    // DrawFrame only moves the scene on and prepares the frame. CopyData then puts it into the
    // list, and the renderer is not reached until the hook is drawn.
    inScene.DrawFrame(inNow);
    // Drops the items of an earlier frame, along with the references they hold.
    ioItems.clear();
    inScene.CopyData(ioItems);
    const std::shared_ptr<const UIDrawHook> theHook = FindSceneHook(ioItems);
    if (theHook == nullptr) return false;
    theHook->Draw(ioRasterizer, 0);
    return true;
  }
  void SetUp() override {
    KDUIB3DSceneTest::SetUp();
    mModel = MakeTriangleModel();
  }
  void TearDown() override {
    // Scenes and draw lists are locals of the test body and are gone by now, so a count above 1
    // means that a frame kept its reference.
    EXPECT_EQ(mModel->GetReferenceCount(), 1) << "the frame's references are given back";
    mModel->Dereference();
    KDUIB3DSceneTest::TearDown();
  }
  // The fixture's own reference. Entries in mLooks borrow this pointer and do not count.
  GEModel* mModel = nullptr;
};

}  // namespace

TEST_F(KDUIB3DSceneDrawTest, TheScenesEffectsAreDrawnWithItsFrameUntilItUnloads) {
  TestScene theScene;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddEffect EDFFileName=\"glow\"><EffectPosition XPos=\"0\" YPos=\"5\"/>"
                                      "</AddEffect>"),
                            theError))
      << theError;
  // The first frame counts no time since there is none before it; the second, at 1100, gives the
  // effect something to play.
  theScene.DrawFrame(1000);
  GERecordingRasterizer theRasterizer;
  UIDrawList theItems;
  // A scene of effects alone still draws on the renderer, its effects with it.
  ASSERT_TRUE(DrawFrameOn(theScene, 1100, theRasterizer, theItems));
  const std::shared_ptr<const UIDrawHook> theHook = FindSceneHook(theItems);
  // A reference into the drawing that theHook owns. It stays valid when theItems is cleared, which
  // the last check depends on.
  const auto& theDrawing = dynamic_cast<const KDUIB3DSceneDrawing&>(*theHook);
  // The drawing shares ownership of the scene's manager instead of copying it, so a frame still
  // waiting to be drawn keeps the manager alive.
  EXPECT_EQ(theDrawing.mEffects.get(), theScene.GetEffectManager());
  EXPECT_GT(theScene.GetEffectManager()->mDrawnCount, 0u);
  theScene.UnloadBackground();
  theItems.clear();
  theScene.CopyData(theItems);
  EXPECT_EQ(FindSceneHook(theItems), nullptr);
  // The frame copied before still holds the manager it draws.
  EXPECT_EQ(theDrawing.mEffects->GetInstanceCount(), 0u);
}

TEST_F(KDUIB3DSceneDrawTest, ModelsDrawThroughTheUnitProgramWithTheirLightFogAndShadow) {
  TestScene theScene;
  theScene.mLooks["walker"] = mModel;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AmbientLight Red=\"255\" Green=\"0\" Blue=\"0\" Intensity=\"50\"/>"
                                      "<PointLight Position=\"high\" Range=\"30\"/>"
                                      "<LinearFog Position=\"centre\" Direction=\"far\"/>"
                                      "<AddModel UDFFileName=\"walker\" Position=\"centre\" Scale=\"2\" Green=\"128\">"
                                      "<PlayAnimation Animation=\"1\"/><Shadow Position=\"high\" Direction=\"centre\" "
                                      "Intensity=\"60\" Scale=\"3\"/></AddModel>"
                                      "<AddModel UDFFileName=\"planet\" Position=\"centre\"/>"),
                            theError))
      << theError;
  theScene.DrawFrame(1000);
  GERecordingRasterizer theRasterizer;
  UIDrawList theItems;
  ASSERT_TRUE(DrawFrameOn(theScene, 1250, theRasterizer, theItems));
  // The model without a loaded model still shows, as a marker after the scene.
  EXPECT_EQ(theItems.back().mKind, UIDrawItem::kRectangle);
  const std::vector<GERecordingRasterizer::DrawnModel> theDrawn = theRasterizer.GetDrawnModels();
  // Only the walker has an entry in mLooks; the planet is not sent to the renderer as a model.
  ASSERT_EQ(theDrawn.size(), 1u);
  const KDUIB3DModel& theWalker = *theScene.GetModels()[0];
  EXPECT_EQ(theDrawn[0].mModel, mModel);
  EXPECT_FLOAT_EQ(theDrawn[0].mState.mSize, 2.0f);
  // The tint comes from the Green attribute, 128 of 255.
  EXPECT_NEAR(theDrawn[0].mState.mColor.y, 128.0f / 255.0f, 1e-6f);
  // Frames of the second animation (20 .. 29) at 100 ms a frame.
  EXPECT_GE(theDrawn[0].mState.mFrame, 20u);
  EXPECT_LE(theDrawn[0].mState.mFrame, 29u);
  // The matrix must reach the renderer unchanged; the scale of 2 goes separately in mSize and is
  // not multiplied into it.
  const UMMatrix thePlacement = theWalker.mTransformation.GetMatrix();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(theDrawn[0].mTransformation(i, j), thePlacement(i, j));
  }
  const std::vector<std::string> theCalls = theRasterizer.GetCalls();
  // Looks for a recorded call by its whole text, so the numbers must match as the recorder writes
  // them.
  const auto Has = [&](const std::string& inCall) { return theRasterizer.CountCalls(inCall) > 0; };
  EXPECT_TRUE(Has("ClearDepthStencil"));
  EXPECT_TRUE(Has("SetLighting 1"));
  // The colour from the 0 to 255 attributes, then the intensity of 50 percent.
  EXPECT_TRUE(Has("SetAmbient 1 0 0 0.5"));
  EXPECT_TRUE(Has("SetVertexShader " + std::to_string(kgeVertexUnit)) ||
              Has("SetVertexShader " + std::to_string(kgeVertexUnitBlended)));
  // Fog on, from 10 at "centre" to 80 at "far".
  EXPECT_TRUE(Has("SetFogAttributes 1 10 80"));
  EXPECT_TRUE(Has("DrawShadowVolume 6 0.6 0 node -1"));
  // The fill's strength is the shadow's Intensity of 60 percent.
  EXPECT_TRUE(Has("DrawShadowFill 0.6"));
  // The interface after the scene draws flat again.
  EXPECT_EQ(theCalls.back(), "SetFogAttributes 0 0 0");
  EXPECT_TRUE(Has("SetVertexShader 0"));
  EXPECT_TRUE(Has("SetLighting 0"));
}

TEST_F(KDUIB3DSceneDrawTest, WithoutShadowQualityOrWithZTestOffNoVolumeAndDrawnInFront) {
  TestScene theScene;
  theScene.mShadowQuality = 1;
  theScene.mLooks["planet"] = mModel;
  std::string theError;
  ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"planet\" ZTest=\"false\"><Shadow/></AddModel>"), theError))
      << theError;
  GERecordingRasterizer theRasterizer;
  UIDrawList theItems;
  ASSERT_TRUE(DrawFrameOn(theScene, 1000, theRasterizer, theItems));
  EXPECT_EQ(theRasterizer.GetDrawnModels().size(), 1u);
  EXPECT_EQ(theRasterizer.CountCalls("DrawShadowFill 0"), 0u);
  // rfind from position 0 finds the prefix only at the start of the text, so this rules out
  // volumes and fills with any arguments.
  for (const std::string& theCall : theRasterizer.GetCalls()) EXPECT_NE(theCall.rfind("DrawShadow", 0), 0u) << theCall;
  // ZTest false draws the model with its depth squeezed to 0, which puts it in front of whatever
  // is already there.
  EXPECT_EQ(theRasterizer.CountCalls("SetDepthRange 0 0"), 1u);
  EXPECT_EQ(theRasterizer.CountCalls("SetDepthMode " + std::to_string(kgeDepthTestOnly)), 2u);
}

TEST_F(KDUIB3DSceneDrawTest, TheFrameKeepsItsModelsAfterTheSceneCloses) {
  // Declared outside the block so that the copied frame outlives the scene it came from.
  UIDrawList theItems;
  {
    TestScene theScene;
    theScene.mLooks["planet"] = mModel;
    std::string theError;
    ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"planet\"/>"), theError)) << theError;
    theScene.DrawFrame(1000);
    theScene.CopyData(theItems);
    // One reference is the fixture's and one the frame's. The frame needs its own because it may
    // be drawn after the scene has let go of its models.
    EXPECT_EQ(mModel->GetReferenceCount(), 2);
    theScene.UnloadBackground();
  }
  // The graphics thread draws the copied frame after the form closed.
  const std::shared_ptr<const UIDrawHook> theHook = FindSceneHook(theItems);
  ASSERT_NE(theHook, nullptr);
  GERecordingRasterizer theRasterizer;
  theHook->Draw(theRasterizer, 0);
  // Drawing after the unload still finds the model, so the hook must not reach back into the
  // scene.
  EXPECT_EQ(theRasterizer.GetDrawnModels().size(), 1u);
  theItems.clear();
}

TEST_F(KDUIB3DSceneTest, OrbitingPartsTreadsAndWheelsTurnTheirNodesOnScreen) {
  // The shown model: a body with a flag, a track and a wheel below it.
  std::vector<GEModelNodeData> theNodes(4);
  const char* const theNames[4] = {"body", "flag", "track", "wheel"};
  for (int n = 0; n < 4; ++n) {
    theNodes[n].mName = UWideString(theNames[n]);
    // The body is the root, marked by a parent of -1; the other three hang directly below it.
    theNodes[n].mParent = n == 0 ? -1 : 0;
    theNodes[n].mTransformations.assign(1, UMMatrix{});
  }
  GEModel* const theModel = new GEModel();
  ASSERT_EQ(theModel->Build(UWideString("rover"), 1, {}, std::move(theNodes)), keseOK);
  {
    TestScene theScene;
    theScene.mLooks["rover"] = theModel;
    std::string theError;
    ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"rover\" Position=\"centre\"/>"), theError)) << theError;
    // The four frames span 300 ms, less than a third of the wheel's 1000 ms turn, so its angle
    // cannot have come round to zero again.
    for (uint32_t t = 1000; t <= 1300; t += 100) theScene.DrawFrame(t);
    GERecordingRasterizer theRasterizer;
    UIDrawList theItems;
    theScene.CopyData(theItems);
    const std::shared_ptr<const UIDrawHook> theHook = FindSceneHook(theItems);
    ASSERT_NE(theHook, nullptr);
    theHook->Draw(theRasterizer, 0);
    const std::vector<GERecordingRasterizer::DrawnModel> theDrawn = theRasterizer.GetDrawnModels();
    ASSERT_EQ(theDrawn.size(), 1u);
    // No frame is drawn after the copy, so the animation's present angles are the ones the copied
    // frame was made from.
    const KDAnimation& theAnimation = *theScene.GetModels()[0]->GetAnimation();
    const float theOrbit = theAnimation.GetOrbitAngles()[0];
    const float theWheel = theAnimation.GetWheelAngles()[0];
    // Zero angles would give identity turns, and the comparison below could not tell a turned node
    // from an untouched one.
    ASSERT_NE(theOrbit, 0.0f);
    ASSERT_NE(theWheel, 0.0f);
    const GEModelDrawState& theState = theDrawn[0].mState;
    // The turret's node is not in the shown model: three turns only.
    ASSERT_EQ(theState.mNodeTurns.size(), 3u);
    // Nodes are numbered in the order they were built: 1 flag, 2 track, 3 wheel. The fatal
    // assertion inside leaves only this lambda, and the other nodes are still checked.
    const auto ExpectTurn = [&](uint32_t inNode, const UMMatrix& inTurn, float inScroll) {
      const GENodeTurn* theTurn = theState.FindNodeTurn(inNode);
      ASSERT_NE(theTurn, nullptr) << inNode;
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(theTurn->mTurn(i, j), inTurn(i, j), 1e-6f) << inNode;
      }
      EXPECT_FLOAT_EQ(theTurn->mTextureScroll, inScroll) << inNode;
    };
    // An orbiting part turns about its z axis and a wheel about its x axis. A track keeps its
    // place, and its texture scrolls instead.
    ExpectTurn(1, UMMatrixRotationZ(theOrbit), 0.0f);
    ExpectTurn(2, UMMatrix{}, theAnimation.GetTreadOffsets()[0]);
    ExpectTurn(3, UMMatrixRotationX(theWheel), 0.0f);
    EXPECT_GT(theAnimation.GetTreadOffsets()[0], 0.0f);
  }
  // The scene, the draw list and the hook ended with the block, so only the test's own reference
  // may be left.
  EXPECT_EQ(theModel->GetReferenceCount(), 1);
  theModel->Dereference();
}

TEST(KDUIB3DLightDirection, FirstLightGivesTheDirectionAndNoneFallsStraightDown) {
  KDUIB3DLighting theLighting;
  const auto Expect = [&](const GE3DPoint& inAt, float inX, float inY, float inZ) {
    const UMVector3 d = KDUIB3DLightDirection(theLighting, inAt);
    EXPECT_NEAR(d.x, inX, 1e-6f);
    EXPECT_NEAR(d.y, inY, 1e-6f);
    EXPECT_NEAR(d.z, inZ, 1e-6f);
  };
  // With no lights the position does not matter and the direction is straight down.
  Expect(GE3DPoint(1.0f, 2.0f, 3.0f), 0.0f, 0.0f, -1.0f);
  GELight thePoint;
  thePoint.mKind = GELight::kPoint;
  thePoint.mPosition = GE3DPoint(0.0f, 0.0f, 4.0f);
  theLighting.mLights.push_back(thePoint);
  // The direction runs from the light to the model: (3, 0, 0) minus (0, 0, 4) is (3, 0, -4), of
  // length 5, which gives (0.6, 0, -0.8).
  Expect(GE3DPoint(3.0f, 0.0f, 0.0f), 0.6f, 0.0f, -0.8f);
  // A point light at the model itself has no direction.
  Expect(GE3DPoint(0.0f, 0.0f, 4.0f), 0.0f, 0.0f, -1.0f);
  theLighting.mLights.front().mKind = GELight::kDirectional;
  theLighting.mLights.front().mDirection = GEVector(0.0f, 2.0f, 0.0f);
  // A directional light's own vector is brought to unit length, (0, 2, 0) to (0, 1, 0), and the
  // positions of light and model play no part.
  Expect(GE3DPoint(3.0f, 0.0f, 0.0f), 0.0f, 1.0f, 0.0f);
}

TEST_F(KDUIB3DSceneDrawTest, ReflectingModelsAreMirroredInTheGroundOnlyWithReflectionsOn) {
  for (const bool theOn : {false, true}) {
    TestScene theScene;
    theScene.mReflections = theOn;
    theScene.mLooks["planet"] = mModel;
    std::string theError;
    ASSERT_TRUE(theScene.Read(Scene("", "<AddModel UDFFileName=\"planet\" ZPos=\"2\" Reflection=\"true\"/>"
                                        "<AddModel UDFFileName=\"planet\" ZPos=\"3\"/>"),
                              theError))
        << theError;
    GERecordingRasterizer theRasterizer;
    UIDrawList theItems;
    ASSERT_TRUE(DrawFrameOn(theScene, 1000, theRasterizer, theItems));
    const std::vector<GERecordingRasterizer::DrawnModel> theDrawn = theRasterizer.GetDrawnModels();
    // Only the first model asks for a reflection, so switching reflections on adds one image and
    // not two.
    ASSERT_EQ(theDrawn.size(), theOn ? 3u : 2u);
    if (!theOn) continue;
    // The first model's image: its height below the ground, drawn unlit.
    EXPECT_FLOAT_EQ(theDrawn[2].mTransformation(2, 3), -2.0f);
    // The images come after the models, so index 0 is still the first model itself, at its height
    // of 2, and index 2 is its image.
    EXPECT_FLOAT_EQ(theDrawn[0].mTransformation(2, 3), 2.0f);
    // The plain shader is set once, for the image; the models themselves are drawn with another.
    EXPECT_EQ(theRasterizer.CountCalls("SetVertexShader " + std::to_string(kgeVertexPlain)), 1u);
  }
}

TEST(KDUIB3DSceneDrawing, ProjectionFillsOnlyTheViewRectangle) {
  KDUIB3DSceneDrawing theDrawing;
  theDrawing.mProjection = UMMatrixPerspectiveFovLH(0.5235988f, 1.3333334f, 0.1f, 150.0f);
  theDrawing.mWindowWidth = 1024.0f;
  theDrawing.mWindowHeight = 768.0f;
  const struct {
    UIRectangle mView;
    // In normalised window coordinates, -1 to 1 with y upwards. In the second case the rectangle's
    // centre is at pixel (768, 192): 768 / 1024 * 2 - 1 = 0.5 and 1 - 192 / 768 * 2 = 0.5, and its
    // width of 512 is half the window. The third has its centre at (128, 576), which gives -0.75
    // and -0.5.
    float mCentreX, mCentreY, mHalfWidth;
  } theCases[] = {{{0.0f, 0.0f, 1024.0f, 768.0f}, 0.0f, 0.0f, 1.0f},
                  {{512.0f, 0.0f, 512.0f, 384.0f}, 0.5f, 0.5f, 0.5f},
                  {{0.0f, 384.0f, 256.0f, 384.0f}, -0.75f, -0.5f, 0.25f}};
  for (const auto& theCase : theCases) {
    theDrawing.mViewRectangle = theCase.mView;
    const UMMatrix P = theDrawing.ComputeProjection();
    // A point straight ahead lands on the rectangle's centre; one at the
    // view's right edge on the rectangle's right edge.
    const auto Ndc = [&](float x, float y, float z, float& outX, float& outY) {
      // The matrix is applied to a column vector, so the translation is in the last column, as in
      // the model transformations checked above.
      const float cx = P(0, 0) * x + P(0, 1) * y + P(0, 2) * z + P(0, 3);
      const float cy = P(1, 0) * x + P(1, 1) * y + P(1, 2) * z + P(1, 3);
      const float cw = P(3, 0) * x + P(3, 1) * y + P(3, 2) * z + P(3, 3);
      // The division by w comes last. An offset that moves the picture on the window must
      // therefore grow with depth in the matrix, or the centre would drift for points nearer or
      // farther away.
      outX = cx / cw;
      outY = cy / cw;
    };
    float x = 0.0f, y = 0.0f;
    Ndc(0.0f, 0.0f, 10.0f, x, y);
    EXPECT_NEAR(x, theCase.mCentreX, 1e-5f);
    EXPECT_NEAR(y, theCase.mCentreY, 1e-5f);
    // Half the view's width at depth 10: the tangent of half the field of view gives half the
    // height, and the aspect ratio turns it into the width, 10 * 0.268 * 1.333 = about 3.57.
    const float theEdge = 10.0f * std::tan(0.5235988f * 0.5f) * 1.3333334f;
    Ndc(theEdge, 0.0f, 10.0f, x, y);
    EXPECT_NEAR(x, theCase.mCentreX + theCase.mHalfWidth, 1e-4f);
  }
}
