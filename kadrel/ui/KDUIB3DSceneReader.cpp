// The menu scene file's reader: the root, its children and the value rules
// (engine/ui's page lists the vocabulary). The first failing element ends
// the reading; what was read before it stays in the scene.
#include <cstdio>
#include <limits>

#include "engine/ui/UILayoutUtility.h"
#include "engine/ui/UIXMLElement.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/ui/KDUIB3DLighting.h"
#include "kadrel/ui/KDUIB3DModel.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIB3DShadow.h"
#include "kadrel/ui/KDUIBCameraTransition.h"

namespace {
/// Animations a playlist may name.
constexpr int32_t kSceneLastAnimation = 33;

// The result is cut at 511 characters, so a long name from the file shortens the message instead
// of overrunning the buffer. The format may hold at most two %s; with only one, inSecond is passed
// but ignored.
std::string SceneFormat(const char* inFormat, const std::string& inFirst, const std::string& inSecond = "") {
  char theText[512];
  std::snprintf(theText, sizeof(theText), inFormat, inFirst.c_str(), inSecond.c_str());
  return theText;
}

// The value readers: each answers whether a value was taken. An attribute
// whose text does not begin with a number counts as absent.
bool SceneReadInteger(const UIXMLElement& inElement, const char* inName, int32_t& outValue) {
  // The text need only begin with a number: "12.7" gives 12 and "30px" gives 30. On false outValue
  // is untouched, and callers rely on that by loading their default into it first.
  const std::string* theText = inElement.GetAttribute(inName);
  int theValue = 0;
  if (theText == nullptr || std::sscanf(theText->c_str(), "%d", &theValue) != 1) return false;
  outValue = theValue;
  return true;
}

bool SceneReadFloat(const UIXMLElement& inElement, const char* inName, float& outValue) {
  // Works as SceneReadInteger does, default kept on false. The scan also takes "nan" and "inf", so
  // a caller that needs a finite or ordered value must check it itself.
  const std::string* theText = inElement.GetAttribute(inName);
  float theValue = 0.0f;
  if (theText == nullptr || std::sscanf(theText->c_str(), "%f", &theValue) != 1) return false;
  outValue = theValue;
  return true;
}

bool SceneReadChannel(const UIXMLElement& inElement, const char* inName, float& outValue) {
  int32_t theValue = 0;
  if (!SceneReadInteger(inElement, inName, theValue) || theValue < 0 || theValue > 255) return false;
  outValue = static_cast<float>(theValue) * 0.003921569f;
  return true;
}

// Each channel stands alone, and a missing one keeps what the caller put there. Red="255" by
// itself is therefore pure red over a black default, but stays white over a white one.
void SceneReadColour(const UIXMLElement& inElement, float (&outColour)[3]) {
  SceneReadChannel(inElement, "Red", outColour[0]);
  SceneReadChannel(inElement, "Green", outColour[1]);
  SceneReadChannel(inElement, "Blue", outColour[2]);
}

// Turns whole percent into a factor, 75 into 0.75. inHighest is the caller's limit: opacity stops
// at 100, while intensities pass the largest integer, so 250 is accepted and gives 2.5.
bool SceneReadPercent(const UIXMLElement& inElement, const char* inName, int32_t inHighest, float& outValue) {
  int32_t theValue = 0;
  if (!SceneReadInteger(inElement, inName, theValue) || theValue < 0 || theValue > inHighest) return false;
  outValue = static_cast<float>(theValue) * 0.01f;
  return true;
}

bool SceneReadAttenuation(const UIXMLElement& inElement, const char* inName, float& outValue) {
  float theValue = 0.0f;
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // together with negative values.
  if (!SceneReadFloat(inElement, inName, theValue) || !(theValue >= 0.0f)) return false;
  outValue = theValue;
  return true;
}

bool SceneReadRange(const UIXMLElement& inElement, float& outValue) {
  float theValue = 0.0f;
  // Zero is accepted; negative values, NaN, infinity and the largest float are refused, so that
  // the caller can invert and square the range.
  if (!SceneReadFloat(inElement, "Range", theValue) || !(theValue >= 0.0f) ||
      !(theValue < std::numeric_limits<float>::max())) {
    return false;
  }
  outValue = theValue;
  return true;
}

bool SceneReadBoolean(const UIXMLElement& inElement, const char* inName, bool& outValue) {
  const std::string* theText = inElement.GetAttribute(inName);
  if (theText == nullptr) return false;
  // Only the exact lower-case words count. "True" or "1" is treated like a missing attribute and
  // leaves the caller's value.
  if (*theText == "true") {
    outValue = true;
  } else if (*theText == "false") {
    outValue = false;
  } else {
    return false;
  }
  return true;
}

bool SceneReadString(const UIXMLElement& inElement, const char* inName, std::string& outValue) {
  const std::string* theText = inElement.GetAttribute(inName);
  // An attribute that is present but empty still counts as taken; only a missing one gives false.
  if (theText == nullptr) return false;
  outValue = *theText;
  return true;
}

/// Replaces single coordinates; true when any was present.
bool SceneReadCoordinates(const UIXMLElement& inElement, GE3DPoint& ioPoint) {
  // The three reads are separate statements because joining them directly with || would stop at
  // the first axis found. Axes that are absent keep their value: a tag point (1, 2, 3) with
  // ZPos="5" becomes (1, 2, 5).
  const bool theX = SceneReadFloat(inElement, "XPos", ioPoint.x);
  const bool theY = SceneReadFloat(inElement, "YPos", ioPoint.y);
  const bool theZ = SceneReadFloat(inElement, "ZPos", ioPoint.z);
  return theX || theY || theZ;
}
}  // namespace

// False covers both a missing attribute and a name that is not among the scene's tag points;
// callers that must tell a required point from an optional one do so by this result. Only points
// registered so far can be found, so the order of elements in the file matters.
bool KDUIB3DScene::ReadTagPoint(const UIXMLElement& inElement, const char* inName, GE3DPoint& ioPoint) const {
  const std::string* theName = inElement.GetAttribute(inName);
  return theName != nullptr && FindTagPoint(*theName, ioPoint);
}

// Reads the root's attributes first, then the tag point model, then the children in file order,
// since the children depend on what came before: positions look up tag points, fog takes the rear
// clipping distance and effects check the duration. mLighting must already exist, as the light
// elements dereference it. The return value alone tells failure; outError may hold text after a
// successful reading.
bool KDUIB3DScene::Process3DScene(const UIXMLElement& inRoot, std::string& outError) {
  if (inRoot.GetTagName() != "Background3DScene") {
    outError = SceneFormat("KDUIB3DScene::Process3DScene - First Element must be %s.\n", "Background3DScene");
    return false;
  }
  int32_t theDegrees = 0;
  const std::string* theFieldText = inRoot.GetAttribute("FieldOfView");
  if (theFieldText != nullptr) {
    // Whole degrees from 1 to 99 are converted to radians: 30 gives about 0.5236. Any other value
    // is reported in outError but does not end the reading, and the field of view in force stays.
    // Text that is no number is reported with the value 0.
    if (SceneReadInteger(inRoot, "FieldOfView", theDegrees) && theDegrees >= 1 && theDegrees <= 99) {
      mFieldOfView = static_cast<float>(theDegrees) * 0.017453292f;
      mViewport.SetFieldOfView(mFieldOfView);
    } else {
      char theText[512];
      std::snprintf(theText, sizeof(theText),
                    "KDUIB3DScene::Process3DScene - Field of View error with value %d and string of %s.\n",
                    static_cast<int>(theDegrees), theFieldText->c_str());
      outError = theText;
    }
  }
  int32_t theEdges[4] = {};
  const bool theLeft = SceneReadInteger(inRoot, "Left", theEdges[0]);
  const bool theTop = SceneReadInteger(inRoot, "Top", theEdges[1]);
  const bool theRight = SceneReadInteger(inRoot, "Right", theEdges[2]);
  const bool theBottom = SceneReadInteger(inRoot, "Bottom", theEdges[3]);
  // The rectangle is set only when all four edges are given; with one missing or unreadable the
  // viewport keeps the rectangle it has.
  if (theLeft && theTop && theRight && theBottom) {
    // Design pixels of an 800 × 600 form carried to the window.
    float theWidth = 0.0f;
    float theHeight = 0.0f;
    GetScreenSize(theWidth, theHeight);
    // Scales last pixel to last pixel, hence the minus ones. In a window 1024 wide the factor is
    // 1023 / 799, about 1.28, so Left 400 becomes 512. Right and bottom get one more after
    // truncation: Right 400 becomes 513, and equal edges still span one pixel.
    const float sx = (theWidth - 1.0f) / (kuiDesignWidth - 1.0f);
    const float sy = (theHeight - 1.0f) / (kuiDesignHeight - 1.0f);
    mViewport.SetViewRectangle(GERectangle{static_cast<int32_t>(static_cast<float>(theEdges[0]) * sx),
                                           static_cast<int32_t>(static_cast<float>(theEdges[1]) * sy),
                                           static_cast<int32_t>(static_cast<float>(theEdges[2]) * sx) + 1,
                                           static_cast<int32_t>(static_cast<float>(theEdges[3]) * sy) + 1});
  }
  // Each distance is kept in the scene as well as in the viewport. Both must be set before the
  // children are read, because ProcessLinearFog uses mRearClip as its default end.
  if (SceneReadFloat(inRoot, "FrontClipDistance", mFrontClip)) mViewport.SetFrontClippingDistance(mFrontClip);
  if (SceneReadFloat(inRoot, "BackClipDistance", mRearClip)) mViewport.SetRearClippingDistance(mRearClip);
  std::string theTagModel;
  if (!SceneReadString(inRoot, "TagPointFileName", theTagModel)) {
    outError = SceneFormat("KDUIB3DScene::Process3DScene - %s must be specified as an attribute to %s element.\n",
                           "TagPointFileName", "Background3DScene");
    // The duration is taken on this failing path too, in line with the rule that whatever could be
    // read stays in the scene.
    SceneReadInteger(inRoot, "Duration", mDuration);
    return false;
  }
  bool theResult = ProcessTagPointModel(theTagModel, outError);
  // Must come before the loop: ProcessAddEffectToPosition delays an effect only when mDuration is
  // already above zero. It is read even if the tag point model failed.
  SceneReadInteger(inRoot, "Duration", mDuration);
  for (const UIXMLElement& theChild : inRoot.GetChildren()) {
    // The check at the top ends the loop after the first failing child, so outError keeps that
    // child's message and later elements are not looked at.
    if (!theResult) break;
    const std::string& theName = theChild.GetTagName();
    if (theName == "AddModel") {
      theResult = ProcessAddModel(theChild, outError);
    } else if (theName == "Camera") {
      theResult = ProcessCamera(theChild, outError);
    } else if (theName == "AddEffect") {
      theResult = ProcessAddEffect(theChild, outError);
    } else if (theName == "AmbientLight") {
      ProcessAmbientLight(theChild, *mLighting);
    } else if (theName == "PointLight") {
      ProcessLight(theChild, *mLighting, true);
    } else if (theName == "DirectionalLight") {
      ProcessLight(theChild, *mLighting, false);
    } else if (theName == "LinearFog") {
      ProcessLinearFog(theChild);
    } else if (theName == "ClearScreen") {
      ProcessClearScreen(theChild);
    } else if (theName == "CameraOpenTransition") {
      theResult = ProcessCameraTransition(theChild, outError);
    } else if (theName == "SkyBox") {
      ProcessSkyBox(theChild);
    } else {
      // An unknown tag is an error, not something to skip, so a new element needs a branch here
      // before any scene file may use it.
      outError = SceneFormat("KDUIB3DScene::Process3DScene - %s is an Invalid Element for a 3D Scence.\n", theName);
      theResult = false;
    }
  }
  return theResult;
}

bool KDUIB3DScene::ProcessTagPointModel(const std::string& inName, std::string& outError) {
  std::vector<std::pair<std::string, GE3DPoint>> thePoints;
  if (!LoadTagPointModel(inName, thePoints)) {
    outError = SceneFormat("KDUIB3DScene::ProcessTagPointModel - Error loading tagpoint model %s.\n", inName);
    return false;
  }
  // Merged into the points already known; a name that exists is overwritten by the later one.
  for (const auto& thePoint : thePoints) mTagPoints[thePoint.first] = thePoint.second;
  return true;
}

// Builds one model from its descriptor's media, lays the element's attributes over it, then reads
// its children. Failures before the media is acquired leave the scene without a new model.
bool KDUIB3DScene::ProcessAddModel(const UIXMLElement& inElement, std::string& outError) {
  auto theModel = std::make_unique<KDUIB3DModel>(this);
  std::string theName;
  if (!SceneReadString(inElement, "UDFFileName", theName)) {
    outError = SceneFormat("KDUIB3DScene::ProcessAddModel - Must have a %s attribute to add a model.\n", "UDFFileName");
    return false;
  }
  ModelMedia theMedia;
  if (!AcquireModelMedia(theName, theMedia)) {
    outError = SceneFormat("KDUIB3DScene::ProcessAddModel - The UDF file %s failed to load.\n", theName);
    return false;
  }
  // The model now holds the descriptor with its reference and media use. There is no return
  // between here and the insertion into mModels, and none should be added, or the scene would lose
  // track of that reference.
  theModel->mDescriptor = theMedia.mDescriptor;
  theModel->mDescriptorName = theName;
  theModel->mPartNodes = theMedia.mPartNodes;
  theModel->mTransformation = theMedia.mTransformation;
  // The prefix keeps points of different models apart: point "Muzzle" of file "Tank" is found as
  // "Tank_Muzzle" by the elements after this one. Adding the same file again writes the same keys.
  // The points are stored as the media gives them, without the placement worked out below.
  for (const auto& thePoint : theMedia.mTagPoints) mTagPoints[theName + "_" + thePoint.first] = thePoint.second;
  // Three sources in rising priority: the descriptor's own position, the "Position" tag point,
  // then single coordinates.
  GE3DPoint thePosition = theModel->mTransformation.GetPosition();
  ReadTagPoint(inElement, "Position", thePosition);
  SceneReadCoordinates(inElement, thePosition);
  theModel->mTransformation.SetPosition(thePosition);
  GE3DPoint theTarget;
  // The facing is computed from the final position, so this has to follow the steps above. Without
  // a known "Direction" point the descriptor's orientation stays.
  if (ReadTagPoint(inElement, "Direction", theTarget)) KDUIB3DFacePoint(thePosition, theTarget, theModel->mTransformation);
  float theScale = 0.0f;
  // A zero or negative scale is ignored and the model keeps the scale it was made with.
  if (SceneReadFloat(inElement, "Scale", theScale) && theScale > 0.0f) theModel->mScale = theScale;
  SceneReadPercent(inElement, "Opacity", 100, theModel->mOpacity);
  bool theFlag = false;
  if (SceneReadBoolean(inElement, "Reflection", theFlag)) theModel->mReflection = theFlag ? 1 : 0;
  // Two codes, not a flag: both are nonzero, so mZTest must be compared by value. When the
  // attribute is absent the model keeps its initial code.
  if (SceneReadBoolean(inElement, "ZTest", theFlag)) theModel->mZTest = theFlag ? 2 : 3;
  // Black is the base here, so an absent channel counts as 0, whereas the light and shadow readers
  // do not start from this colour.
  theModel->mColour[0] = theModel->mColour[1] = theModel->mColour[2] = 0.0f;
  SceneReadColour(inElement, theModel->mColour);
  SceneReadFloat(inElement, "OrbitalModifier", theModel->mOrbitalModifier);
  SceneReadFloat(inElement, "TreadModifier", theModel->mTreadModifier);
  SceneReadFloat(inElement, "TurretModifier", theModel->mTurretModifier);
  SceneReadFloat(inElement, "WheelModifier", theModel->mWheelModifier);
  theModel->CreateAnimation(theMedia.mSource);
  bool theResult = true;
  for (const UIXMLElement& theChild : inElement.GetChildren()) {
    if (!theResult) break;
    theResult = ProcessModelChild(theChild, *theModel, outError);
  }
  // A model whose child failed is still shown.
  mModels.push_back(std::move(theModel));
  return theResult;
}

// Lights below a model go through the same readers as the scene's, but into the model's own
// lighting. An unknown tag fails the reading; a known one with missing attributes does not.
bool KDUIB3DScene::ProcessModelChild(const UIXMLElement& inElement, KDUIB3DModel& inModel, std::string& outError) {
  const std::string& theName = inElement.GetTagName();
  if (theName == "PlayAnimation") {
    ProcessPlayAnimation(inElement, inModel);
  } else if (theName == "Shadow") {
    ProcessShadow(inElement, inModel);
  } else if (theName == "AmbientLight") {
    ProcessAmbientLight(inElement, inModel.GetOwnLighting());
  } else if (theName == "PointLight") {
    ProcessLight(inElement, inModel.GetOwnLighting(), true);
  } else if (theName == "DirectionalLight") {
    ProcessLight(inElement, inModel.GetOwnLighting(), false);
  } else if (theName == "RecordData") {
    std::string theID;
    std::string theType;
    // Both attributes must be present and the type must be exactly "Orbitals"; otherwise the
    // element is passed over without an error.
    if (SceneReadString(inElement, "ID", theID) && SceneReadString(inElement, "Type", theType) &&
        theType == "Orbitals") {
      inModel.mRecordList.push_back(KDUIB3DDataToRecord{KDUIB3DDataToRecord::kOrbitals, theID});
    }
  } else if (theName == "ReadData") {
    std::string theID;
    if (SceneReadString(inElement, "ID", theID)) inModel.mReadList.push_back(theID);
  } else {
    outError = SceneFormat("KDUIB3DScene::ProcessAddModel - %s Is an invalid element for add model.\n", theName);
    return false;
  }
  return true;
}

void KDUIB3DScene::ProcessPlayAnimation(const UIXMLElement& inElement, KDUIB3DModel& inModel) {
  KDUIB3DMAnimationEvent theEvent;
  SceneReadInteger(inElement, "StartFrame", theEvent.mStartFrame);
  int32_t theAnimation = 0;
  SceneReadInteger(inElement, "Animation", theAnimation);
  // A number out of range is replaced by animation 0, and the event still enters the playlist: 33
  // is kept, 34 and -1 become 0. Events are appended in file order and not sorted by start frame.
  theEvent.mAnimation = theAnimation >= 0 && theAnimation <= kSceneLastAnimation ? static_cast<uint32_t>(theAnimation) : 0;
  inModel.mPlaylist.push_back(theEvent);
}

void KDUIB3DScene::ProcessShadow(const UIXMLElement& inElement, KDUIB3DModel& inModel) {
  // Only the first shadow of a model counts.
  if (inModel.GetShadow() != nullptr) return;
  auto theShadow = std::make_unique<KDUIB3DShadow>();
  GE3DPoint thePosition(0.0f, 0.0f, 0.0f);
  GE3DPoint theDirection(0.0f, 0.0f, -1.0f);
  ReadTagPoint(inElement, "Position", thePosition);
  ReadTagPoint(inElement, "Direction", theDirection);
  // "Direction" names a point to aim at, so the vector runs from the position to it. With neither
  // given it is (0, 0, -1), straight down. With only a position of (3, 0, 0) it becomes (-3, 0,
  // -1). The length is not normalised here.
  theShadow->mDirection = GEVector(theDirection.x - thePosition.x, theDirection.y - thePosition.y,
                                   theDirection.z - thePosition.z);
  SceneReadColour(inElement, theShadow->mColour);
  SceneReadPercent(inElement, "Intensity", std::numeric_limits<int32_t>::max(), theShadow->mIntensity);
  SceneReadFloat(inElement, "Scale", theShadow->mScale);
  bool theCache = false;
  if (SceneReadBoolean(inElement, "Cache", theCache)) theShadow->mCache = theCache ? 1 : 0;
  inModel.SetShadow(std::move(theShadow));
}

// Sets colour and intensity together, so a second ambient element replaces the first entirely:
// whatever it leaves out returns to white and 1, not to the earlier values.
void KDUIB3DScene::ProcessAmbientLight(const UIXMLElement& inElement, KDUIB3DLighting& inLighting) {
  float theColour[3] = {1.0f, 1.0f, 1.0f};
  float theIntensity = 1.0f;
  SceneReadColour(inElement, theColour);
  SceneReadPercent(inElement, "Intensity", std::numeric_limits<int32_t>::max(), theIntensity);
  std::copy(theColour, theColour + 3, inLighting.mAmbient);
  inLighting.mAmbientIntensity = theIntensity;
}

// Appends one light on every call, unlike the ambient reader, which overwrites. The element can't
// fail; unreadable values fall back to defaults.
void KDUIB3DScene::ProcessLight(const UIXMLElement& inElement, KDUIB3DLighting& inLighting, bool inPoint) {
  GELight theLight;
  theLight.mKind = inPoint ? GELight::kPoint : GELight::kDirectional;
  GE3DPoint thePosition(0.0f, 0.0f, 0.0f);
  ReadTagPoint(inElement, "Position", thePosition);
  SceneReadCoordinates(inElement, thePosition);
  GE3DPoint theDirection(0.0f, 1.0f, 0.0f);
  ReadTagPoint(inElement, "Direction", theDirection);
  float theColour[3] = {1.0f, 1.0f, 1.0f};
  SceneReadColour(inElement, theColour);
  SceneReadPercent(inElement, "Intensity", std::numeric_limits<int32_t>::max(), theLight.mIntensity);
  theLight.mPosition = thePosition;
  // As with shadows, "Direction" is a target and the position counts even for a directional light:
  // position (0, 0, 10) and target (0, 5, 0) give (0, 5, -10). A position equal to the target
  // gives a zero vector.
  theLight.mDirection = GEVector(theDirection.x - thePosition.x, theDirection.y - thePosition.y,
                                 theDirection.z - thePosition.z);
  theLight.mRed = theColour[0];
  theLight.mGreen = theColour[1];
  theLight.mBlue = theColour[2];
  float theRange = 0.0f;
  SceneReadRange(inElement, theRange);
  if (inPoint) {
    SceneReadAttenuation(inElement, "Attenuation0", theLight.mAttenuation[0]);
    SceneReadAttenuation(inElement, "Attenuation1", theLight.mAttenuation[1]);
    SceneReadAttenuation(inElement, "Attenuation2", theLight.mAttenuation[2]);
    theLight.mRange = theRange;
    // A range that is missing or refused is 0, and the test avoids dividing by it. A range of 50
    // stores an inverse of 0.02 and a square of 2500.
    theLight.mInverseRange = theRange != 0.0f ? 1.0f / theRange : 0.0f;
    theLight.mRangeSquared = theRange * theRange;
  }
  inLighting.mLights.push_back(theLight);
}

void KDUIB3DScene::ProcessLinearFog(const UIXMLElement& inElement) {
  mFogOn = 1;
  float theColour[3] = {1.0f, 1.0f, 1.0f};
  SceneReadColour(inElement, theColour);
  std::copy(theColour, theColour + 3, mFogColour);
  GE3DPoint theStart(0.0f, 0.0f, 0.0f);
  // Without a "Direction" the fog ends at the rear clipping distance in
  // force now.
  GE3DPoint theEnd(0.0f, mRearClip, 0.0f);
  ReadTagPoint(inElement, "Position", theStart);
  ReadTagPoint(inElement, "Direction", theEnd);
  // Only the y of each point is used as a fog distance: points (3, 20, 1) and (0, 90, 5) give a
  // start of 20 and an end of 90.
  mFogStart = theStart.y;
  mFogEnd = theEnd.y;
}

void KDUIB3DScene::ProcessClearScreen(const UIXMLElement& inElement) {
  mClearOn = 1;
  // The default is black here, not the white that mClearColour starts with, so an element without
  // channels clears to black.
  float theColour[3] = {0.0f, 0.0f, 0.0f};
  SceneReadColour(inElement, theColour);
  std::copy(theColour, theColour + 3, mClearColour);
}

void KDUIB3DScene::ProcessSkyBox(const UIXMLElement& inElement) {
  // The position and the sky's name are read but the scene draws no sky.
  int32_t thePeriod = 10000;
  SceneReadInteger(inElement, "Duration", thePeriod);
  mSkyPeriod = thePeriod;
}

// Needs a position, from a tag point or at least one coordinate, and a target that is a known tag
// point. The camera is placed even when the result is false, facing the origin if the target was
// not found.
bool KDUIB3DScene::ProcessCamera(const UIXMLElement& inElement, std::string& outError) {
  GE3DPoint thePosition(0.0f, 0.0f, 0.0f);
  const bool theTagFound = ReadTagPoint(inElement, "Position", thePosition);
  // This text is provisional: coordinates can still supply the position, and then the text remains
  // although the element may succeed.
  if (!theTagFound) outError = "KDUIB3DScene::ProcessCamera - Failed on Position Tag Point.\n";
  const bool theCoordinates = SceneReadCoordinates(inElement, thePosition);
  GE3DPoint theTarget(0.0f, 0.0f, 0.0f);
  const bool theDirection = ReadTagPoint(inElement, "Direction", theTarget);
  if (!theDirection) outError = "KDUIB3DScene::ProcessCamera - Failed on direction tag point.\n";
  // Starts from the present camera because KDUIB3DFacePoint keeps the orientation it is given when
  // position and target coincide.
  GETransformation theCamera = mCameraTransformation;
  KDUIB3DFacePoint(thePosition, theTarget, theCamera);
  SetCamera(theCamera);
  // The view set above is not enough, since the scene camera becomes the view at every frame; left
  // where it was, it would replace this placement at the next one.
  PlaceSceneCamera(theCamera);
  return (theTagFound || theCoordinates) && theDirection;
}

bool KDUIB3DScene::ProcessAddEffect(const UIXMLElement& inElement, std::string& outError) {
  std::string theName;
  if (!SceneReadString(inElement, "EDFFileName", theName)) return false;
  RTSEffect* theEffect = AcquireEffect(theName);
  if (theEffect == nullptr) {
    outError = SceneFormat("KDUIB3DScene::ProcessAddEffect - The EDF file %s failed to load.\n", theName);
    return false;
  }
  // Recorded before the positions are read, so that the reference is held by the scene even if a
  // child fails. Delayed effects only borrow this pointer. Naming a file in two elements acquires
  // it twice, with an entry for each.
  mEffectDefinitions.push_back(theEffect);
  for (const UIXMLElement& theChild : inElement.GetChildren()) {
    if (theChild.GetTagName() != "EffectPosition") {
      outError = SceneFormat("KDUIB3DScene::ProcessAddEffect - %s Is an invalid element attached to Add Effect.\n",
                             theChild.GetTagName());
      return false;
    }
    if (!ProcessAddEffectToPosition(theChild, theEffect, outError)) return false;
  }
  return true;
}

bool KDUIB3DScene::ProcessAddEffectToPosition(const UIXMLElement& inElement, RTSEffect* inEffect,
                                              std::string& outError) {
  GE3DPoint thePoint(0.0f, 0.0f, 0.0f);
  bool theSet = ReadTagPoint(inElement, "Position", thePoint);
  if (!theSet) outError = "KDUIB3DScene::ProcessAddEffectToPosition - Failed on Position Tag Point.\n";
  // One coordinate is enough to place the effect; the other axes keep the tag point's values, or 0
  // without one.
  if (SceneReadCoordinates(inElement, thePoint)) theSet = true;
  if (!theSet) return false;
  float theScale = 1.0f;
  SceneReadFloat(inElement, "Scale", theScale);
  int32_t theStart = 0;
  // With a duration of 0 the scene clock stands still and a start time would not be reached, so
  // the effect starts at once. StartTime 1200 waits in a scene of 5000 ms but is ignored in one
  // without a duration. An effect without a start time also starts at once.
  if (SceneReadInteger(inElement, "StartTime", theStart) && mDuration > 0) {
    mDelayedEffects.push_back(DelayedEffect{thePoint, inEffect, theScale, theStart});
  } else {
    StartSceneEffect(inEffect, thePoint, theScale);
  }
  return true;
}

// The result still counts although the transition is dropped: a child other than "CameraWaypoint"
// ends the reading of the whole scene.
bool KDUIB3DScene::ProcessCameraTransition(const UIXMLElement& inElement, std::string& outError) {
  int32_t theDuration = 0;
  // A negative duration is raised to 0 before the unsigned cast below, which would otherwise turn
  // -1 into 4294967295.
  SceneReadInteger(inElement, "Duration", theDuration);
  // The transition is read and dropped: the scene keeps none of it.
  KDUIBCameraTransition theTransition(GetForm(), static_cast<uint32_t>(std::max(theDuration, 0)), this, mCamera.get());
  // Declared outside the loop on purpose of carrying over: a waypoint without a "Direction" looks
  // at the previous waypoint's target, while its position starts again from the origin.
  GE3DPoint theDirection(0.0f, 0.0f, 0.0f);
  for (const UIXMLElement& theChild : inElement.GetChildren()) {
    if (theChild.GetTagName() != "CameraWaypoint") {
      outError = SceneFormat(
          "KDUIB3DScene::ProcessCameraTransition - %s Is an invalid element attached to Camera Open Transition.\n",
          theChild.GetTagName());
      return false;
    }
    GE3DPoint thePosition(0.0f, 0.0f, 0.0f);
    ReadTagPoint(theChild, "Position", thePosition);
    SceneReadCoordinates(theChild, thePosition);
    ReadTagPoint(theChild, "Direction", theDirection);
    KDCCScriptWaypoint theWaypoint;
    theWaypoint.mFocus = thePosition;
    theWaypoint.mLookAt = theDirection;
    theWaypoint.mRateFactor = 0.0f;
    SceneReadFloat(theChild, "Speed", theWaypoint.mRateFactor);
    theWaypoint.mFieldOfView = mFieldOfView;
    SceneReadFloat(theChild, "FieldOfView", theWaypoint.mFieldOfView);
    theTransition.AddWaypoint(theWaypoint);
  }
  return true;
}
