// Menu scenes: loading, the frame and unloading (the file's reader is in
// KDUIB3DSceneReader.cpp).
#include "kadrel/ui/KDUIB3DScene.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GEModelManager.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIXMLElement.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/core/KDDefinitionSources.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/ui/KDUIB3DLighting.h"
#include "kadrel/ui/KDUIB3DModel.h"
#include "kadrel/ui/KDUIB3DRecordData.h"
#include "kadrel/ui/KDUIB3DSceneDrawing.h"
#include "kadrel/ui/KDUIB3DShadow.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/units/RTSOrbital.h"
#include "rts/units/RTSTread.h"
#include "rts/units/RTSTurret.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "rts/units/RTSUnitManager.h"
#include "rts/units/RTSWheel.h"

namespace {
/// Scene files are small; a larger one is refused before it is read.
constexpr uint32_t kMaxSceneFileBytes = 4u << 20;
constexpr float kSceneHalfPi = 1.5707964f;

// The extension is already part of the result, so the suffix LoadBackground adds comes after it:
// "main" gives "User Interface\main.xml" and then "User Interface\main.xml_ns".
std::string SceneFileName(const std::string& inName) { return "User Interface\\" + inName + ".xml"; }

/// Every named point of inModel at frame 0, in model space.
void CollectModelPoints(const GEModel& inModel, std::vector<std::pair<std::string, GE3DPoint>>& outPoints) {
  // Point positions are relative to their node, so each goes through the node's model
  // transformation, whose row 3 is the translation: with no rotation and row 3 at (0, 0, 5), point
  // (1, 0, 0) comes out as (1, 0, 5). Points are appended in node order, and a name that occurs
  // twice gives two entries.
  for (uint32_t n = 0; n < inModel.GetNodeCount(); ++n) {
    const GEModelNode* theNode = inModel.GetNode(n);
    const UMMatrix M = inModel.GetModelTransformation(*theNode, 0);
    for (uint32_t i = 0; i < theNode->GetPointCount(); ++i) {
      const UMVector3& p = theNode->GetPointPosition(i, 0);
      // Points are row vectors: p × M.
      outPoints.emplace_back(theNode->GetPointName(i).ToUTF8(),
                             GE3DPoint(p.x * M(0, 0) + p.y * M(1, 0) + p.z * M(2, 0) + M(3, 0),
                                       p.x * M(0, 1) + p.y * M(1, 1) + p.z * M(2, 1) + M(3, 1),
                                       p.x * M(0, 2) + p.y * M(1, 2) + p.z * M(2, 2) + M(3, 2)));
    }
  }
}
}  // namespace

// Yaw comes from the horizontal part of the direction and pitch from its vertical part; roll is
// set to 0. A target straight along +y gives yaw 0 and pitch 0. The position is set on both paths,
// so the caller can rely on it even when the orientation stays.
void KDUIB3DFacePoint(const GE3DPoint& inPosition, const GE3DPoint& inTarget, GETransformation& ioTransformation) {
  const float dx = inTarget.x - inPosition.x;
  const float dy = inTarget.y - inPosition.y;
  const float dz = inTarget.z - inPosition.z;
  const float theLength = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Facing the point one stands on has no direction: the orientation stays
  // (normalising the zero vector would give NaN angles).
  if (!(theLength > 0.0f)) {
    ioTransformation.SetPosition(inPosition);
    return;
  }
  const float theYaw = UMArcTan2(-dx, dy);
  // Rounding can push the normalised component just past 1.
  const float nz = std::clamp(dz / theLength, -1.0f, 1.0f);
  // A level target has nz = 0 and pitch 0; straight up, nz = 1 gives pi - pi/2 = +pi/2; straight
  // down, nz = -1 gives 0 - pi/2 = -pi/2.
  const float thePitch = UMArcCos(-nz) - kSceneHalfPi;
  // Viewer orientation: forward along local y, pitch negative downwards.
  ioTransformation.SetOrientationYPR(theYaw, thePitch, 0.0f);
  ioTransformation.SetPosition(inPosition);
}

// Only the defaults are set here; the file is read by LoadBackground. The effect manager is shared
// because CopyData hands it to the drawings it makes, which may still hold it when the scene is
// gone.
KDUIB3DScene::KDUIB3DScene(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle)
    : UIBackground(inRecord, inRectangle),
      mEffectManager(std::make_shared<KDUIB3DFXManager>()),
      mFileName(SceneFileName(inRecord.mPicture)) {
  ResetToDefaults();
  mEffectManager->SetScene(this);
}

// Unloading comes first, while the effect manager still knows its scene. The manager can outlive
// this object through a drawing, so its pointer back to the scene is cleared last.
KDUIB3DScene::~KDUIB3DScene() {
  if (mLoaded != 0) UnloadBackground();
  mEffectManager->DropPendingInstances();
  mEffectManager->RemoveAllInstances();
  mEffectManager->SetScene(nullptr);
}

// Keeps the transformation for later readers and sets the viewport from it, so the two agree.
// DrawFrame calls this with the camera control's place on each frame, so a view set directly lasts
// only until the next frame of a loaded scene.
void KDUIB3DScene::SetCamera(const GETransformation& inTransformation) {
  mCameraTransformation = inTransformation;
  // The viewport keeps its camera's axes in rows: right, up, forward, eye.
  UMMatrix theCamera;
  // The transformation has forward as axis 1 and up as axis 2, the viewport wants up before
  // forward, hence the order 0, 2, 1. An unturned camera at (0, -2, 0) gives the rows (1, 0, 0),
  // (0, 0, 1), (0, 1, 0) and (0, -2, 0).
  const GEVector theRows[4] = {inTransformation.GetAxis(0), inTransformation.GetAxis(2), inTransformation.GetAxis(1),
                               GEVector(inTransformation.GetPosition())};
  for (int r = 0; r < 4; ++r) {
    theCamera(r, 0) = theRows[r].x;
    theCamera(r, 1) = theRows[r].y;
    theCamera(r, 2) = theRows[r].z;
  }
  mViewport.SetCamera(theCamera);
}

// Moves the camera control to a place without a visible transition: the move is finished at once
// and the update runs with no time passing. Before LoadBackground has made the control there is
// nothing to place.
void KDUIB3DScene::PlaceSceneCamera(const GETransformation& inTransformation) {
  if (mCamera == nullptr) return;
  mCamera->TurnTo(inTransformation, true);
  mCamera->CenterOnPoint(inTransformation.GetPosition(), true, false);
  mCamera->FinishMove();
  mCamera->Update(0.0f);
}

// Runs in the constructor and again at each load, so that values of a scene shown earlier do not
// leak into one whose file leaves them out.
void KDUIB3DScene::ResetToDefaults() {
  GETransformation theCamera;
  theCamera.Rotate(0.0f, -0.5235988f, 0.0f);
  // The offset is turned with the camera, so it stands 2 units behind the origin on its own line
  // of sight and looks at the origin. Pitched down by 30 degrees (0.5235988 radians), that is
  // about (0, -1.73, 1).
  theCamera.SetPosition(GE3DPoint(theCamera.Rotate(GEVector(0.0f, -2.0f, 0.0f))));
  SetCamera(theCamera);
  const UIRectangle& theRectangle = GetRectangle();
  // The right and bottom edges are cut to whole pixels and raised by 1, so a fractional rest stays
  // covered: left 0 and width 100.5 give 101.
  mViewport.SetViewRectangle(GERectangle{static_cast<int32_t>(theRectangle.mLeft), static_cast<int32_t>(theRectangle.mTop),
                                         static_cast<int32_t>(theRectangle.mLeft + theRectangle.mWidth) + 1,
                                         static_cast<int32_t>(theRectangle.mTop + theRectangle.mHeight) + 1});
  mFrontClip = 0.1f;
  mRearClip = 150.0f;
  mFieldOfView = 0.5235988f;
  mViewport.SetFrontClippingDistance(mFrontClip);
  mViewport.SetRearClippingDistance(mRearClip);
  mViewport.SetFieldOfView(mFieldOfView);
  mViewport.SetAspectRatio(1.3333334f);
  mFogStart = 0.5f;
  mFogEnd = 1.0f;
  // One before the first moment: the first frame adds 1 ms and lands on 0, and an effect due at 0
  // is then later than the previous time and starts.
  mSceneTime = -1;
  mFogOn = 0;
  mDuration = 0;
  mClearOn = 0;
  mSkyPeriod = 10000;
  mFirstFrame = 1;
  SetShown(true);
}

int32_t KDUIB3DScene::GetShadowQuality() const { return gPreferences.GetShadowQuality(); }

bool KDUIB3DScene::GetRenderReflections() const { return gPreferences.GetData().mRenderReflections != 0; }

void KDUIB3DScene::GetScreenSize(float& outWidth, float& outHeight) const {
  // A scene that is on no form, or on one without a manager, measures itself against the design
  // size instead of a window.
  const UIManager* theManager = GetForm() != nullptr ? GetForm()->GetManager() : nullptr;
  outWidth = theManager != nullptr ? static_cast<float>(theManager->GetWindowWidth()) : kuiDesignWidth;
  outHeight = theManager != nullptr ? static_cast<float>(theManager->GetWindowHeight()) : kuiDesignHeight;
}

// Returns true only when the whole file was read; an empty file counts as read and gives empty
// bytes. After false, outBytes may be untouched or hold an unfinished buffer, so callers must not
// use it.
bool KDUIB3DScene::ReadDataFile(const std::string& inName, std::string& outBytes) {
  FSFileSpec theFile;
  if (gDataPath == nullptr || gDataPath->FindFile(inName, theFile) != keseOK) return false;
  if (theFile.Open(kfsOpenRead) != keseOK) return false;
  const uint32_t theLength = theFile.GetLength();
  // Checked before the buffer is sized, so the limit also bounds the memory taken. The file is
  // closed below on the refused path as well.
  bool theRead = theLength <= kMaxSceneFileBytes;
  if (theRead) {
    outBytes.assign(theLength, '\0');
    theRead = theLength == 0 || theFile.Read(outBytes.data(), theLength) == keseOK;
  }
  theFile.Close();
  return theRead;
}

// Returns 0 whatever happens; failures are only logged or leave an empty view. The loaded mark is
// set before the work, so that UnloadBackground also clears up after a load that stopped halfway.
// The defaults must be in place before the camera is made, since its viewport and starting place
// are copied from them.
int KDUIB3DScene::LoadBackground() {
  if (mLoaded != 0) return 0;
  mLoaded = 1;
  ResetToDefaults();
  mCamera = std::make_unique<KDCameraControl>();
  // The scene camera keeps to no map and moves no game view.
  mCamera->SetMap(nullptr, false);
  // The control gets a viewport of its own; the one used for drawing changes through SetCamera,
  // once the control's new place is known.
  mCameraViewport = mViewport;
  mCamera->SetViewport(&mCameraViewport);
  PlaceSceneCamera(mCameraTransformation);
  mLighting = std::make_unique<KDUIB3DLighting>();
  std::string theBytes;
  bool theFound = false;
  // Below shadow quality 2 a variant of the scene is tried first, and the normal file serves when
  // there is none. DrawFrame uses the same threshold, so the normal file then shows without
  // shadows.
  if (GetShadowQuality() < 2) theFound = ReadDataFile(mFileName + "_ns", theBytes);
  if (!theFound) theFound = ReadDataFile(mFileName, theBytes);
  // A missing file leaves the scene loaded with its defaults: an empty view.
  if (!theFound) return 0;
  ++mFileReads;
  std::string theError;
  const std::unique_ptr<UIXMLElement> theRoot = UIXMLElement::Parse(theBytes.data(), theBytes.size(), theError);
  if (theRoot == nullptr) {
    ESDebugOut("Menu scene %s: not an XML document: %s\n", mFileName.c_str(), theError.c_str());
    return 0;
  }
  // An error in the scene is logged and nothing is undone here: what was set up before it stays in
  // the scene until the unload.
  if (!Process3DScene(*theRoot, theError)) ESDebugOut("Menu scene %s: %s", mFileName.c_str(), theError.c_str());
  return 0;
}

// Naming the scene already loaded does not reload it. For another name the old scene is unloaded
// first, because LoadBackground returns at once while one is loaded, and because its models record
// their data on closing, which the new scene may read.
void KDUIB3DScene::SetSceneName(const std::string& inName) {
  const std::string theFileName = SceneFileName(inName);
  if (mLoaded != 0 && theFileName != mFileName) {
    UnloadBackground();
    mFileName = theFileName;
    LoadBackground();
    return;
  }
  mFileName = theFileName;
}

// Takes the scene apart from its users down to what they use: models before their media, effect
// instances before their definitions. A second call does nothing.
int KDUIB3DScene::UnloadBackground() {
  if (mLoaded == 0) return 0;
  mLoaded = 0;
  for (std::unique_ptr<KDUIB3DModel>& theModel : mModels) {
    // Copied out first, because the model that holds the pointer is deleted before the media is
    // released; its animation plays on that media and its orbit angles are read while it closes.
    RTSUnitDescriptor* const theDescriptor = theModel->mDescriptor;
    // Deleting the model stores its recorded data.
    theModel.reset();
    ReleaseModelMedia(theDescriptor);
  }
  mModels.clear();
  // The instances go before the definitions and models they play.
  mEffectManager->DropPendingInstances();
  mEffectManager->RemoveAllInstances();
  mDelayedEffects.clear();
  for (RTSEffect* theEffect : mEffectDefinitions) ReleaseEffect(theEffect);
  mEffectDefinitions.clear();
  mTagPoints.clear();
  mCamera.reset();
  mLighting.reset();
  // The frame record holds lighting pointers and indices into the model list, both gone by now, so
  // it must not survive them.
  mFrame = FrameRecord{};
  return 0;
}

// Only moves the scene on; what appears on screen is collected afterwards by CopyData from the
// frame record left here.
int KDUIB3DScene::DrawBackground(const UIRectangle&) {
  DrawFrame(TMGetTime());
  return 0;
}

// One frame: time, then camera, then models, then effects. The order matters, since the effects
// are measured through the view the camera has just set. The results go into mFrame, which
// CopyData reads without changing anything.
void KDUIB3DScene::DrawFrame(uint32_t inNow) {
  if (mLoaded == 0) return;
  if (mFirstFrame != 0) {
    mFirstFrame = 0;
    // Makes the first step 1 ms long, however long ago the scene was loaded, and so takes the
    // scene time from -1 to 0.
    mLastDrawTime = inNow - 1;
    for (const std::unique_ptr<KDUIB3DModel>& theModel : mModels) {
      // The playlist starts before the recorded data is applied, so the recorded orbit angles have
      // the last word over whatever starting an animation sets.
      theModel->StartPlaylist();
      for (const std::string& theID : theModel->mReadList) {
        if (const KDUIB3DRecordData* theData = KDUIB3DFindRecordData(theID)) {
          theData->Apply(*theModel);
          const KDAnimation* theAnimation = theModel->GetAnimation();
          ESDebugOut("Menu scene %s: a model takes the data recorded as %s (first orbit %.3f)\n", mFileName.c_str(),
                     theID.c_str(),
                     theAnimation != nullptr && !theAnimation->GetOrbitAngles().empty() ? theAnimation->GetOrbitAngles()[0]
                                                                                        : 0.0f);
        }
      }
      theModel->mReadList.clear();
    }
  }
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFB to 5 is 10 ms. The
  // limit keeps a long pause from throwing the scene far ahead in one step.
  const uint32_t theElapsed = std::min<uint32_t>(inNow - mLastDrawTime, kMaxFrameElapsed);
  int32_t thePrevious = mSceneTime;
  if (mDuration > 0) {
    mSceneTime += static_cast<int32_t>(theElapsed);
    // A time equal to the duration still belongs to the current round. With duration 1000, time
    // 990 and a step of 20, 1010 becomes 10, and the previous time of -1 lets effects due from 0
    // to 10 start again in the new round.
    if (mSceneTime > mDuration) {
      thePrevious = -1;
      mSceneTime %= mDuration;
    }
    if (mSceneTime < 0) mSceneTime = 0;
  }
  if (mCamera != nullptr) {
    // The scene camera runs on the frame's milliseconds (a transition's
    // path rates are per millisecond); where it stands is the view.
    mCamera->Update(static_cast<float>(theElapsed));
    SetCamera(mCamera->GetTransformation());
  }
  mFrame = FrameRecord{};
  mFrame.mElapsed = theElapsed;
  mFrame.mClear = mClearOn != 0;
  mFrame.mFog = mFogOn != 0;
  const bool theShadows = GetShadowQuality() > 1;
  for (size_t i = 0; i < mModels.size(); ++i) {
    KDUIB3DModel& theModel = *mModels[i];
    ModelDraw theDraw;
    // The model is noted by its index, which CopyData uses to find it again, so the list must not
    // change between the two.
    theDraw.mModel = static_cast<uint32_t>(i);
    theDraw.mZTest = theModel.mZTest;
    // Must come before the frame numbers are read: the step may end one playlist entry and start
    // the next, and the record would otherwise show the old one.
    theModel.AdvanceAnimation(theElapsed);
    if (const KDAnimation* theAnimation = theModel.GetAnimation()) {
      theDraw.mFrame = theAnimation->GetFrame();
      theDraw.mNextFrame = theAnimation->GetNextFrame();
      theDraw.mBlend = theAnimation->GetBlend();
      theDraw.mAnimation = theAnimation->GetAnimation();
    }
    // A model's own lighting replaces the scene's entirely; the two are not mixed.
    theDraw.mLighting = theModel.GetLighting() != nullptr ? theModel.GetLighting() : mLighting.get();
    theDraw.mTransformation = theModel.mTransformation;
    theDraw.mOpacity = theModel.mOpacity;
    theDraw.mScale = theModel.mScale;
    if (const KDUIB3DShadow* theShadow = theModel.GetShadow(); theShadow != nullptr && theShadows) {
      theDraw.mShadow = true;
      ++mFrame.mShadowCount;
      // The scene has one shadow colour, that of the model with the lowest channel sum: (0.5, 0,
      // 0) with 0.5 wins over (0.2, 0.2, 0.2) with 0.6. The greatest intensity is found separately
      // and may come from another model.
      const float theSum = theShadow->mColour[0] + theShadow->mColour[1] + theShadow->mColour[2];
      if (theSum < mFrame.mDarkest[0] + mFrame.mDarkest[1] + mFrame.mDarkest[2]) {
        std::copy(theShadow->mColour, theShadow->mColour + 3, mFrame.mDarkest);
      }
      mFrame.mGreatestIntensity = std::max(mFrame.mGreatestIntensity, theShadow->mIntensity);
    }
    mFrame.mModels.push_back(theDraw);
  }
  // Without a duration the scene time stands still, so delayed effects are not looked at.
  if (mDuration > 0) {
    for (const DelayedEffect& theDelayed : mDelayedEffects) {
      // The span leaves out its start and takes in its end, so neighbouring frames do not start an
      // effect twice: going from 96 to 112, one due at 112 starts now, and in the next frame 112
      // is the previous time and no longer matches.
      if (thePrevious < theDelayed.mStartTime && theDelayed.mStartTime <= mSceneTime) {
        StartSceneEffect(theDelayed.mEffect, theDelayed.mPosition, theDelayed.mScale);
      }
    }
  }
  // Comes after the delayed effects, so that one started in this frame is already updated and
  // prepared in it.
  RunEffects(theElapsed, inNow);
  mLastDrawTime = inNow;
}

void KDUIB3DScene::RunEffects(uint32_t inElapsed, uint32_t inNow) {
  // The instances measure themselves against the scene's camera and screen.
  float theWidth = 0.0f;
  float theHeight = 0.0f;
  GetScreenSize(theWidth, theHeight);
  RTSEffectCamera& theCamera = mEffectManager->mInterfaceCamera;
  theCamera.mViewport = mViewport;
  theCamera.mHalfWidth = theWidth * 0.5f;
  theCamera.mHalfHeight = theHeight * 0.5f;
  // The camera values above must be filled in first, and the update must precede the preparation,
  // so that what is prepared is this frame's state.
  mEffectManager->Update(static_cast<float>(inElapsed), inNow);
  mEffectManager->PrepareDraw();
}

void KDUIB3DScene::StartSceneEffect(RTSEffect* inEffect, const GE3DPoint& inPosition, float inScale) {
  const int32_t theNumber = mEffectManager->StartUIEffect(inEffect, nullptr, inPosition, inScale, 1.0f);
  mStartedEffects.push_back(StartedEffect{inEffect, inPosition, inScale, mSceneTime, theNumber});
  // Keeps the record to the latest 256 starts: the 257th pushes out the oldest, so a scene that
  // loops for hours does not grow it.
  if (mStartedEffects.size() > 256) mStartedEffects.erase(mStartedEffects.begin());
  ESDebugOut("Menu scene %s: effect started at scene time %d (%.2f %.2f %.2f)\n", mFileName.c_str(),
             static_cast<int>(mSceneTime), inPosition.x, inPosition.y, inPosition.z);
}

// Turns the last frame into draw items, back to front: the clear colour, one hook item for the
// models and effects, then the markers. It advances nothing, so calling it twice gives the same
// picture.
void KDUIB3DScene::CopyData(UIDrawList& outItems) const {
  if (!GetShown()) return;
  float theWidth = 0.0f;
  float theHeight = 0.0f;
  GetScreenSize(theWidth, theHeight);
  UIDrawItem theItem;
  theItem.mKind = UIDrawItem::kRectangle;
  // An unloaded scene that is shown covers the whole window in black, not just its own rectangle.
  if (mLoaded == 0) {
    theItem.mRectangle = UIRectangle{0.0f, 0.0f, theWidth, theHeight};
    theItem.mColour = UIColour{0.0f, 0.0f, 0.0f, 1.0f};
    outItems.push_back(theItem);
    return;
  }
  if (mClearOn != 0) {
    theItem.mRectangle = GetRectangle();
    theItem.mColour = UIColour{mClearColour[0], mClearColour[1], mClearColour[2], 1.0f};
    outItems.push_back(theItem);
  }
  // View, fog and shadow values are copied into a new drawing, so later frames of the scene do not
  // change one already handed out; the effect manager alone is shared.
  auto theDrawing = std::make_shared<KDUIB3DSceneDrawing>();
  theDrawing->mWorldToCamera = mViewport.GetWorldToCamera();
  theDrawing->mProjection = mViewport.GetProjection();
  theDrawing->mViewRectangle = GetRectangle();
  theDrawing->mWindowWidth = theWidth;
  theDrawing->mWindowHeight = theHeight;
  theDrawing->mFog.mEnabled = mFogOn != 0;
  std::copy(mFogColour, mFogColour + 3, theDrawing->mFog.mColor);
  theDrawing->mFog.mStart = mFogStart;
  theDrawing->mFog.mEnd = mFogEnd;
  std::copy(mFrame.mDarkest, mFrame.mDarkest + 3, theDrawing->mShadowColour);
  theDrawing->mShadowStrength = mFrame.mGreatestIntensity;
  theDrawing->mReflections = GetRenderReflections();
  // Left null when no effects were drawn, so that a scene with neither models nor effects adds no
  // hook item below.
  if (mEffectManager->mDrawnCount != 0) theDrawing->mEffects = mEffectManager;
  UIDrawList theMarkers;
  for (const ModelDraw& theDraw : mFrame.mModels) {
    const KDUIB3DModel& theModel = *mModels[theDraw.mModel];
    ModelLook theLook;
    if (FindModelLook(theModel, theDraw, theLook) && theLook.mModel != nullptr) {
      theDrawing->AddModel(*theLook.mModel, MakeModelEntry(theModel, theDraw, theLook));
      continue;
    }
    // No loaded model (a descriptor without one): a marker where the scene
    // camera sees it, as the game's units show without theirs.
    GE2DPoint thePixel;
    // A position the viewport cannot turn into a pixel gets no marker.
    if (!mViewport.ConvertWorldToPixel(theDraw.mTransformation.GetPosition(), thePixel)) continue;
    // The marker is 12 pixels wide at scale 1 and at least 3, since the scale counts as no less
    // than 0.25. The lower limits on colour and opacity keep a black or fully transparent model's
    // marker visible.
    const float theSize = 12.0f * std::max(theDraw.mScale, 0.25f);
    theItem.mRectangle = UIRectangle{thePixel.x - theSize * 0.5f, thePixel.y - theSize * 0.5f, theSize, theSize};
    theItem.mColour = UIColour{std::max(theModel.mColour[0], 0.3f), std::max(theModel.mColour[1], 0.3f),
                               std::max(theModel.mColour[2], 0.3f), std::max(theDraw.mOpacity, 0.1f)};
    theMarkers.push_back(theItem);
  }
  if (!theDrawing->GetModels().empty() || theDrawing->mEffects != nullptr) {
    outItems.push_back(UIMakeHookItem(std::move(theDrawing), GetRectangle()));
  }
  outItems.insert(outItems.end(), theMarkers.begin(), theMarkers.end());
}

// Joins the three sources of a model's picture: the model's lasting settings, the values recorded
// by the last frame, and the loaded model and texture found by FindModelLook.
KDUIB3DSceneDrawing::Model KDUIB3DScene::MakeModelEntry(const KDUIB3DModel& inModel, const ModelDraw& inDraw,
                                                        const ModelLook& inLook) const {
  KDUIB3DSceneDrawing::Model theEntry;
  theEntry.mPlacement = inDraw.mTransformation.GetMatrix();
  GEModelDrawState& theState = theEntry.mState;
  theState.mFrame = inLook.mFrame;
  theState.mNextFrame = inLook.mNextFrame;
  // When both frames are the same there is nothing to blend between, so the weight is set to 0.
  theState.mFrameBlend = inLook.mFrame != inLook.mNextFrame ? std::clamp(inDraw.mBlend, 0.0f, 1.0f) : 0.0f;
  // The model's colour is what its player-colour materials take.
  theState.mColor = UMVector4{inModel.mColour[0], inModel.mColour[1], inModel.mColour[2], 1.0f};
  theState.mOpacity = std::clamp(inDraw.mOpacity, 0.0f, 1.0f);
  theState.mSize = inDraw.mScale;
  theState.mTexture = inLook.mTexture;
  theState.mNodeTurns = inModel.MakeNodeTurns(*inLook.mModel);
  // Code 3 means the depth test is off, so such a model is to appear in front of the others.
  theEntry.mInFront = inDraw.mZTest == 3;
  theEntry.mReflection = inModel.mReflection != 0;
  if (const KDUIB3DLighting* theLighting = inDraw.mLighting) {
    std::copy(theLighting->mAmbient, theLighting->mAmbient + 3, theEntry.mAmbient);
    theEntry.mAmbientIntensity = theLighting->mAmbientIntensity;
    // Worked out for each model, because the direction may depend on where the model stands
    // relative to the light.
    theEntry.mLight = KDUIB3DLightDirection(*theLighting, inDraw.mTransformation.GetPosition());
  }
  // The flag comes from the frame, where the shadow quality was tested, so a change of that
  // preference takes effect with the next frame.
  if (const KDUIB3DShadow* theShadow = inModel.GetShadow(); theShadow != nullptr && inDraw.mShadow) {
    theEntry.mShadow = true;
    GEShadowVolume& theVolume = theEntry.mVolume;
    std::copy(theShadow->mColour, theShadow->mColour + 3, theVolume.mColor);
    const GEVector& d = theShadow->mDirection;
    // The direction is brought to length 1, so that only mLength sets the shadow's reach: (0, 3,
    // -4) has length 5 and becomes (0, 0.6, -0.8).
    const float theLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A shadow without a direction falls straight down.
    if (theLength > 0.0f) {
      theVolume.mDirection[0] = d.x / theLength;
      theVolume.mDirection[1] = d.y / theLength;
      theVolume.mDirection[2] = d.z / theLength;
    }
    theVolume.mStrength = theShadow->mIntensity;
    // The reach grows with the model: shadow scale 3 on a model of scale 2 gives 6. A negative
    // model scale counts as 0.
    theVolume.mLength = theShadow->mScale * std::max(inDraw.mScale, 0.0f);
  }
  return theEntry;
}

// Picks the media slot of the animation being played. A number outside the slots, or a slot
// without model data, falls back to slot 0; if that has no model either, the result is false and
// CopyData draws a marker.
bool KDUIB3DScene::FindModelLook(const KDUIB3DModel& inModel, const ModelDraw& inDraw, ModelLook& outLook) const {
  const RTSUnitDescriptor* const theDescriptor = inModel.mDescriptor;
  if (theDescriptor == nullptr) return false;
  uint32_t theSlot = inDraw.mAnimation < RTSUnitDescriptor::kSlotCount ? inDraw.mAnimation : 0;
  if (theDescriptor->mAnimationMedia[theSlot].mModelData == nullptr) theSlot = 0;
  const RTSUnitDescriptor::AnimationMedia& theMedia = theDescriptor->mAnimationMedia[theSlot];
  if (theMedia.mModelData == nullptr || theMedia.mModelData->mModels[0] == nullptr) return false;
  outLook.mModel = theMedia.mModelData->mModels[0];
  outLook.mTexture = theMedia.mTexture;
  // Negative frames are raised to 0 before the cast, which would turn -1 into 4294967295. The slot
  // passed is the one chosen above, so that frame and model belong together after a fallback.
  outLook.mFrame = theDescriptor->GetModelFrame(theSlot, static_cast<uint32_t>(std::max(inDraw.mFrame, 0)));
  outLook.mNextFrame = theDescriptor->GetModelFrame(theSlot, static_cast<uint32_t>(std::max(inDraw.mNextFrame, 0)));
  return true;
}

bool KDUIB3DScene::FindTagPoint(const std::string& inName, GE3DPoint& outPoint) const {
  const auto theFound = mTagPoints.find(inName);
  if (theFound == mTagPoints.end()) return false;
  outPoint = theFound->second;
  return true;
}

// ---- The media, from the game's caches.

bool KDUIB3DScene::AcquireModelMedia(const std::string& inName, ModelMedia& outMedia) {
  if (inName.empty() || gUnitDescriptorManager == nullptr) return false;
  const bool theShowBlood = gPreferences.GetData().mShowBlood != 0;
  // Set only when blood is allowed but switched off; with blood shown, or not allowed at all, it
  // is false.
  const bool theBloodFlag = !theShowBlood && gPreferences.GetData().mIsBloodAllowed != 0;
  RTSUnitDescriptor* theDescriptor = gUnitDescriptorManager->GetDescriptor(inName, theShowBlood, theBloodFlag);
  if (!ESVerify(theDescriptor != nullptr)) return false;
  // As for the database's graphic objects, no graphics preferences steer
  // the media: every detail loads.
  theDescriptor->AcquireMedia(gModelManager, gTextureManager, KDGetEffectClassSource(), KDGetSoundDefinitionSource(),
                              nullptr, false);
  outMedia.mDescriptor = theDescriptor;
  // Made after the media has been acquired, from the same descriptor whose part names are gathered
  // next.
  outMedia.mSource = KDAnimation::Source::FromDescriptor(*theDescriptor);
  // The parts the animation's values belong to, as the source reads them.
  const auto theNames = [](const auto& inParts, std::vector<std::string>& outNames) {
    // A part without a node still adds an empty name, because names and animation values are
    // matched by index: with the second of three missing, the third value must still find the
    // third name.
    for (const auto* thePart : inParts) {
      outNames.push_back(thePart != nullptr && thePart->GetNode() != nullptr ? thePart->GetNode()->GetName().ToUTF8()
                                                                             : std::string());
    }
  };
  theNames(theDescriptor->mOrbitals[0], outMedia.mPartNodes.mOrbitals);
  theNames(theDescriptor->mTreads[0], outMedia.mPartNodes.mTreads);
  theNames(theDescriptor->mTurrets[0], outMedia.mPartNodes.mTurrets);
  theNames(theDescriptor->mWheels[0], outMedia.mPartNodes.mWheels);
  if (gModelManager != nullptr && !theDescriptor->mAnimationMedia[0].mModelName.IsEmpty()) {
    // Loaded only to read its named points, which are copied, so the reference is given back at
    // once. If it cannot be loaded, the call still succeeds, with no tag points.
    if (GEModel* theModel = gModelManager->LoadModel(theDescriptor->mAnimationMedia[0].mModelName, {}, false)) {
      CollectModelPoints(*theModel, outMedia.mTagPoints);
      theModel->Dereference();
    }
  }
  return true;
}

// The counterpart of AcquireModelMedia, to be called once for each success. The media goes before
// the reference, since the descriptor may cease to exist with its last reference.
void KDUIB3DScene::ReleaseModelMedia(RTSUnitDescriptor* inDescriptor) {
  if (inDescriptor == nullptr) return;
  inDescriptor->ReleaseMedia(gModelManager, gTextureManager, KDGetEffectClassSource(), KDGetSoundDefinitionSource());
  inDescriptor->Release();
}

// Each effect returned carries one reference and one load of its data, both given back by
// ReleaseEffect; UnloadBackground does so for each entry of mEffectDefinitions. Null means there
// is nothing to release.
RTSEffect* KDUIB3DScene::AcquireEffect(const std::string& inName) {
  if (gEffectClassManager == nullptr) return nullptr;
  RTSEffect* theEffect = gEffectClassManager->GetEffect(inName);
  if (theEffect == nullptr) return nullptr;
  theEffect->Reference();
  theEffect->LoadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager, true);
  return theEffect;
}

// Undoes AcquireEffect in reverse: the data is unloaded while the reference still holds the
// effect.
void KDUIB3DScene::ReleaseEffect(RTSEffect* inEffect) {
  if (inEffect == nullptr) return;
  inEffect->UnloadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager);
  inEffect->Release();
}

// Appends to outPoints without clearing it, so points of several models can be gathered in one
// list. A model without named points also counts as success.
bool KDUIB3DScene::LoadTagPointModel(const std::string& inName,
                                     std::vector<std::pair<std::string, GE3DPoint>>& outPoints) {
  if (gModelManager == nullptr) return false;
  GEModel* theModel = gModelManager->LoadModel("Models\\" + inName, {}, false);
  if (theModel == nullptr) return false;
  CollectModelPoints(*theModel, outPoints);
  theModel->Dereference();
  return true;
}
