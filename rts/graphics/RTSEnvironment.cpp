// Environments: their ".env" form, blending, light directions and what the
// drawing code takes from them.
#include "rts/graphics/RTSEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/fs/FSFile.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ge/GETransformation.h"
#include "rts/graphics/RTSEnvironmentManager.h"
#include "rts/sounds/RTSDefinitionResults.h"

namespace {
// Keeps one set of lights, colours, periods, fog factors and resource names, and turns it into
// values for the rasterizer and the terrain. The settings come from SetDefaults, Load, a copy or
// Interpolate, which blends two other environments. Light angles in degrees are the source;
// UpdateLightDirections derives the unit vectors and the shadow fields from them and has to run
// after any change to the lights. Each model and texture slot has a requested and a loaded name,
// and LoadResources brings the held objects into line with the requested ones. Copies carry values
// and names but no loaded objects.
constexpr float kEnvironmentPi = 3.1415927f;
constexpr float kEnvironmentTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 3.1415927f * 0.0055555557f;

// Major versions above 1 pass every test and major 0 passes none, whatever its minor number: for a
// wanted minor of 4, 1.4 and 2.0 pass, 1.3 and 0.9 do not.
bool IsEnvironmentVersionAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inWantedMinor) {
  return inMajor > 1 || (inMajor == 1 && inMinor >= inWantedMinor);
}

// Alpha is mixed like the other channels, and inT is not clamped, so a factor outside 0 to 1
// extrapolates.
GEColor MixEnvironmentColors(const GEColor& inA, const GEColor& inB, float inT) {
  const float theS = 1.0f - inT;
  return {inA.mRed * theS + inB.mRed * inT, inA.mGreen * theS + inB.mGreen * inT, inA.mBlue * theS + inB.mBlue * inT,
          inA.mAlpha * theS + inB.mAlpha * inT};
}

int32_t MixEnvironmentRounded(int32_t inA, int32_t inB, float inT) {
  // The sum is made in double because a float cannot hold every 32-bit integer. Adding 0.5 before
  // the floor rounds halves upward: 60 and 61 at 0.5 give 60.5 and then 61.
  const double theValue = static_cast<double>(inA) * (1.0 - inT) + static_cast<double>(inB) * inT;
  return static_cast<int32_t>(std::floor(theValue + 0.5));
}

/// Reads a counted list into inSlots entries; the entries past the slots are
/// read and dropped so that the fields after them stay in place.
template <class Read>
int ReadCountedSettings(FSBasicFile& inFile, uint32_t inSlots, Read&& inRead) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  for (uint32_t i = 0; i < theCount; ++i) {
    // A count of 5 with 3 slots passes 0, 1, 2, −1, −1. With fewer entries than slots, the slots
    // left over keep their values.
    theResult = inRead(i < inSlots ? static_cast<int32_t>(i) : -1);
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

// Drops the held object and forgets its loaded name, but leaves the requested name, so that
// LoadResources can fetch it again. A slot without an object is fine.
template <class Setting>
void ReleaseEnvironmentSetting(Setting& ioSetting, auto*& ioObject) {
  if (ioObject != nullptr) ioObject->Dereference();
  ioObject = nullptr;
  ioSetting.mLoadedName = UWideString();
}
}  // namespace

// Takes degrees and returns radians from 0 up to but not including 2π: 450 gives π/2, −90 gives
// 3π/2. Infinite or undefined input gives 0.
float RTSWrapAzimuth(float inDegrees) {
  if (!std::isfinite(inDegrees)) return 0.0f;
  float theRadians = inDegrees * kDegreesToRadians;
  if (!std::isfinite(theRadians)) return 0.0f;
  theRadians = std::fmod(theRadians, kEnvironmentTwoPi);
  if (theRadians < 0.0f) theRadians += kEnvironmentTwoPi;
  // A tiny negative angle plus 2π can round to 2π itself, which would break the upper bound.
  if (theRadians >= kEnvironmentTwoPi) theRadians = 0.0f;
  return theRadians;
}

RTSEnvironment::RTSEnvironment() { SetDefaults(); }

// The base is built afresh, so the copy starts a reference count of its own instead of inheriting
// the other's.
RTSEnvironment::RTSEnvironment(const RTSEnvironment& inOther) : UReferenceCounter() { CopyFrom(inOther); }

RTSEnvironment& RTSEnvironment::operator=(const RTSEnvironment& inOther) {
  if (this != &inOther) {
    // CopyFrom overwrites the object pointers without giving their references back, so they must
    // be released first. The self-assignment test keeps this from dropping the object's own
    // resources.
    ReleaseResources();
    CopyFrom(inOther);
  }
  return *this;
}

RTSEnvironment::~RTSEnvironment() { ReleaseResources(); }

// Expects that this object holds no loaded resources. The derived directions and shadow fields are
// copied with the lights, so no update is needed afterwards.
void RTSEnvironment::CopyFrom(const RTSEnvironment& inOther) {
  // Values and names only: the loaded objects stay with their holder.
  mCausticNames = inOther.mCausticNames;
  mLights = inOther.mLights;
  for (uint32_t i = 0; i < kModelCount; ++i) {
    mModels[i].mRequestedName = inOther.mModels[i].mRequestedName;
    mModels[i].mLoadedName = UWideString();
    mModels[i].mModel = nullptr;
  }
  for (uint32_t i = 0; i < kTextureCount; ++i) {
    mTextures[i].mRequestedName = inOther.mTextures[i].mRequestedName;
    mTextures[i].mDescription = inOther.mTextures[i].mDescription;
    mTextures[i].mLoadedName = UWideString();
    mTextures[i].mTexture = nullptr;
  }
  mCausticBaseName = inOther.mCausticBaseName;
  mColor1 = inOther.mColor1;
  mColor2 = inOther.mColor2;
  mColor3 = inOther.mColor3;
  mColor4 = inOther.mColor4;
  mWaterPeriod = inOther.mWaterPeriod;
  mCausticFrameCount = inOther.mCausticFrameCount;
  mTerrainPeriod = inOther.mTerrainPeriod;
  mCausticFrameTime = inOther.mCausticFrameTime;
  mFogOffset = inOther.mFogOffset;
  mFogStartFactor = inOther.mFogStartFactor;
  mViewDistance = inOther.mViewDistance;
  std::copy_n(inOther.mShadowColor, 3, mShadowColor);
  std::copy_n(inOther.mShadowDirection, 3, mShadowDirection);
  mShadowStrength = inOther.mShadowStrength;
  mSunElevation = inOther.mSunElevation;
}

// Resources are released first, and nothing is loaded here. mViewDistance is left alone, as it is
// in Load and Interpolate, so GetFog goes on with the value already there.
void RTSEnvironment::SetDefaults() {
  ReleaseResources();
  mCausticBaseName = UWideString("caust");
  mCausticNames.clear();
  for (uint32_t i = 0; i < kCausticCount; ++i) {
    char theName[32];
    std::snprintf(theName, sizeof(theName), "%s%02u", "caust", i);
    // Two digits at least, so the names run "caust00", "caust01" and so on.
    mCausticNames.emplace_back(std::string(theName));
  }
  mLights = {};
  // The shadow light's directional colour and intensity become mShadowColor and mShadowStrength in
  // the update at the end: black at 0.3.
  mLights[kShadowLight].mDirectionalColor = GEColor{0.0f, 0.0f, 0.0f, 1.0f};
  mLights[kShadowLight].mDirectionalIntensity = 0.3f;
  for (auto& theModel : mModels) theModel.mRequestedName = UWideString();
  mModels[0].mRequestedName = UWideString("sfx_xSkybox");
  // The position is the slot number, which the file format shares and LoadResources relies on for
  // slots 1 and 4, so the order must stay. Slots with an empty name load nothing.
  static constexpr const char* kTextures[kTextureCount] = {
      "AdvancedWaterEnvMap Day", "AdvancedFogOfWar",  "Water1", "Water2", "AdvancedWaterEMBM", "AdvancedWaterFoam",
      "AdvancedShoreWave",       "sfx_xskybox_hazyT", "",       ""};
  for (uint32_t i = 0; i < kTextureCount; ++i) {
    mTextures[i].mRequestedName = UWideString(std::string(kTextures[i]));
    mTextures[i].mDescription = GETextureDescription{};
  }
  mColor1 = GEColor{0.01f, 0.09f, 0.03f, 1.0f};
  mColor2 = GEColor{0.64f, 0.8f, 0.82f, 1.0f};
  mColor3 = GEColor{0.4f, 0.39f, 0.24f, 1.0f};
  mColor4 = mColor3;
  mWaterPeriod = 60;
  mCausticFrameCount = 32;
  mTerrainPeriod = 5000;
  mCausticFrameTime = 38;
  mFogOffset = 0.5f;
  mFogStartFactor = 0.8f;
  // Has to come last, since it reads the lights set above.
  UpdateLightDirections();
}

// A file that is already open is read from its current position and left open; one open in another
// mode is refused before anything changes. Settings are not reset first, so whatever an older
// version lacks keeps its present value.
int RTSEnvironment::Load(FSFile& ioFile) {
  const bool theWasOpen = ioFile.GetIsOpen();
  if (theWasOpen && ioFile.GetOpenMode() != kfsOpenRead) return kRTSResultMalformed;
  if (!theWasOpen) {
    const ESResult theOpen = ioFile.Open(kfsOpenRead);
    if (theOpen != keseOK) return theOpen;
  }
  int theResult = keseOK;
  uint32_t theMagic = 0, theMajor = 0, theMinor = 0;
  theResult = ioFile.Read(theMagic);
  if (theResult == keseOK && theMagic != kMagic) theResult = kRTSResultMalformed;
  if (theResult == keseOK) theResult = ioFile.Read(theMajor);
  if (theResult == keseOK) theResult = ioFile.Read(theMinor);
  if (theResult == keseOK) theResult = ReadSettings(ioFile, theMajor, theMinor);
  if (!theWasOpen) ioFile.Close();
  // Runs after a failed read as well, because some lights may already have been replaced and the
  // derived fields must match them.
  UpdateLightDirections();
  return theResult;
}

// The order of reads is the file format and must match WriteSettings step by step. A failure
// returns at once and leaves the settings read so far in place.
int RTSEnvironment::ReadSettings(FSBasicFile& inFile, uint32_t inMajor, uint32_t inMinor) {
  int theResult = ReadCountedSettings(inFile, kLightCount, [&](int32_t inSlot) -> ESResult {
    RTSEnvironmentLightSetting theLight;
    ESResult theRead = theLight.mAmbientColor.Load(inFile);
    if (theRead == keseOK) theRead = theLight.mDirectionalColor.Load(inFile);
    if (theRead == keseOK) theRead = inFile.Read(theLight.mAmbientIntensity);
    if (theRead == keseOK) theRead = inFile.Read(theLight.mDirectionalIntensity);
    if (theRead == keseOK) theRead = inFile.Read(theLight.mElevation);
    if (theRead == keseOK) theRead = inFile.Read(theLight.mAzimuth);
    // A light is read into a local and stored only when complete, so a slot never holds half a
    // light.
    if (theRead == keseOK && inSlot >= 0) mLights[static_cast<uint32_t>(inSlot)] = theLight;
    return theRead;
  });
  if (theResult != keseOK) return theResult;
  theResult = ReadCountedSettings(inFile, kTextureCount, [&](int32_t inSlot) -> ESResult {
    UWideString theName;
    const ESResult theRead = theName.Load(inFile);
    if (theRead == keseOK && inSlot >= 0) mTextures[static_cast<uint32_t>(inSlot)].mRequestedName = theName;
    return theRead;
  });
  if (theResult != keseOK) return theResult;
  // Model names exist from version 1.4 on; for older files the slots keep the names they had.
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 4)) {
    theResult = ReadCountedSettings(inFile, kModelCount, [&](int32_t inSlot) -> ESResult {
      UWideString theName;
      const ESResult theRead = theName.Load(inFile);
      if (theRead == keseOK && inSlot >= 0) mModels[static_cast<uint32_t>(inSlot)].mRequestedName = theName;
      return theRead;
    });
    if (theResult != keseOK) return theResult;
  }
  if ((theResult = mCausticBaseName.Load(inFile)) != keseOK) return theResult;
  if ((theResult = mColor1.Load(inFile)) != keseOK) return theResult;
  if ((theResult = mColor2.Load(inFile)) != keseOK) return theResult;
  if ((theResult = inFile.Read(mWaterPeriod)) != keseOK) return theResult;
  if ((theResult = inFile.Read(mCausticFrameCount)) != keseOK) return theResult;
  if ((theResult = inFile.Read(mCausticFrameTime)) != keseOK) return theResult;
  if ((theResult = inFile.Read(mFogOffset)) != keseOK) return theResult;
  if ((theResult = inFile.Read(mFogStartFactor)) != keseOK) return theResult;
  // Files of major version 0 end after the fog start factor.
  if (inMajor == 0) return keseOK;
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 1)) {
    if ((theResult = mColor3.Load(inFile)) != keseOK) return theResult;
    // Versions 1.1 and 1.2 store one colour for both fields. From 1.3 on, the fourth colour has
    // its own entry, which replaces this copy below.
    mColor4 = mColor3;
  }
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 2) && (theResult = inFile.Read(mTerrainPeriod)) != keseOK) return theResult;
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 3) && (theResult = mColor4.Load(inFile)) != keseOK) return theResult;
  return keseOK;
}

// Always writes version 1.4, whatever version was loaded. A file that is already open must be open
// for writing and stays open.
int RTSEnvironment::Save(FSFile& ioFile) {
  const bool theWasOpen = ioFile.GetIsOpen();
  if (theWasOpen && ioFile.GetOpenMode() != kfsOpenWrite) return kRTSResultMalformed;
  if (!theWasOpen) {
    const ESResult theOpen = ioFile.Open(kfsOpenWrite);
    if (theOpen != keseOK) return theOpen;
  }
  int theResult = ioFile.Write(kMagic);
  if (theResult == keseOK) theResult = ioFile.Write(uint32_t{1});
  if (theResult == keseOK) theResult = ioFile.Write(uint32_t{4});
  // The version passed here must be the one just written to the header, or the reader would look
  // for other fields than the file has.
  if (theResult == keseOK) theResult = WriteSettings(ioFile, 1, 4);
  if (!theWasOpen) {
    const ESResult theClose = ioFile.Close();
    // A close that fails makes the save fail, but an earlier write error is kept.
    if (theResult == keseOK) theResult = theClose;
  }
  return theResult;
}

// Mirrors ReadSettings. After the first error the remaining writes are skipped and that error is
// returned.
int RTSEnvironment::WriteSettings(FSBasicFile& outFile, uint32_t inMajor, uint32_t inMinor) const {
  ESResult theResult = outFile.Write(kLightCount);
  for (const RTSEnvironmentLightSetting& theLight : mLights) {
    if (theResult == keseOK) theResult = theLight.mAmbientColor.Save(outFile);
    if (theResult == keseOK) theResult = theLight.mDirectionalColor.Save(outFile);
    if (theResult == keseOK) theResult = outFile.Write(theLight.mAmbientIntensity);
    if (theResult == keseOK) theResult = outFile.Write(theLight.mDirectionalIntensity);
    if (theResult == keseOK) theResult = outFile.Write(theLight.mElevation);
    if (theResult == keseOK) theResult = outFile.Write(theLight.mAzimuth);
  }
  if (theResult == keseOK) theResult = outFile.Write(kTextureCount);
  for (const auto& theTexture : mTextures) {
    // The requested name is saved, not the loaded one, so the result does not depend on which
    // resources are present.
    if (theResult == keseOK) theResult = theTexture.mRequestedName.Save(outFile);
  }
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 4)) {
    if (theResult == keseOK) theResult = outFile.Write(kModelCount);
    for (const auto& theModel : mModels) {
      if (theResult == keseOK) theResult = theModel.mRequestedName.Save(outFile);
    }
  }
  if (theResult == keseOK) theResult = mCausticBaseName.Save(outFile);
  if (theResult == keseOK) theResult = mColor1.Save(outFile);
  if (theResult == keseOK) theResult = mColor2.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mWaterPeriod);
  if (theResult == keseOK) theResult = outFile.Write(mCausticFrameCount);
  if (theResult == keseOK) theResult = outFile.Write(mCausticFrameTime);
  if (theResult == keseOK) theResult = outFile.Write(mFogOffset);
  if (theResult == keseOK) theResult = outFile.Write(mFogStartFactor);
  // Stops where the reader stops for major version 0.
  if (inMajor == 0) return theResult;
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 1) && theResult == keseOK) theResult = mColor3.Save(outFile);
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 2) && theResult == keseOK) theResult = outFile.Write(mTerrainPeriod);
  if (IsEnvironmentVersionAtLeast(inMajor, inMinor, 3) && theResult == keseOK) theResult = mColor4.Save(outFile);
  return theResult;
}

void RTSEnvironment::LoadResources(GERasterizer* inRasterizer, GEModelManager* inModels,
                                   GETextureManager* inTextures, uint32_t inScreen) {
  // The fog of war is a plain 16-bit picture drawn without filtering.
  mTextures[1].mDescription.mBitDepth = 16;
  // These switches are set on every call because SetDefaults and Interpolate replace the
  // descriptions.
  mTextures[1].mDescription.mSwitches[1] = 0;
  if (inRasterizer != nullptr) {
    // Depends on the screen's capability; without a rasterizer the switch keeps its value.
    mTextures[4].mDescription.mSwitches[3] = inRasterizer->HasCapability(14, inScreen) ? 1 : 0;
  }
  for (auto& theSetting : mModels) {
    // An object whose name is no longer requested goes first, and the slot then falls through to
    // loading the new name. An unchanged slot keeps its object, so repeated calls are cheap.
    if (theSetting.mRequestedName != theSetting.mLoadedName && theSetting.mModel != nullptr) {
      ReleaseEnvironmentSetting(theSetting, theSetting.mModel);
    }
    if (theSetting.mRequestedName.IsEmpty() || theSetting.mModel != nullptr || inModels == nullptr) continue;
    theSetting.mModel = inModels->LoadModel(UWideString("Models\\" + theSetting.mRequestedName.ToUTF8()), {}, false);
    // After a failed load the loaded name stays empty and the object null, so the next call tries
    // again.
    if (theSetting.mModel != nullptr) theSetting.mLoadedName = theSetting.mRequestedName;
  }
  for (auto& theSetting : mTextures) {
    // Only names are compared: a changed description alone does not reload a texture that is
    // already held.
    if (theSetting.mRequestedName != theSetting.mLoadedName && theSetting.mTexture != nullptr) {
      ReleaseEnvironmentSetting(theSetting, theSetting.mTexture);
    }
    if (theSetting.mRequestedName.IsEmpty() || theSetting.mTexture != nullptr || inTextures == nullptr) continue;
    theSetting.mTexture = inTextures->LoadTexture(UWideString("Textures\\" + theSetting.mRequestedName.ToUTF8()),
                                                  theSetting.mDescription);
    if (theSetting.mTexture != nullptr) theSetting.mLoadedName = theSetting.mRequestedName;
  }
}

void RTSEnvironment::ReleaseResources() {
  for (auto& theSetting : mModels) ReleaseEnvironmentSetting(theSetting, theSetting.mModel);
  for (auto& theSetting : mTextures) ReleaseEnvironmentSetting(theSetting, theSetting.mTexture);
}

// Writes the blend into this object without loading anything. A true result means that some held
// object no longer fits its requested name and LoadResources is due. The fog offset and the
// caustic settings are not blended and keep this object's values.
bool RTSEnvironment::Interpolate(const RTSEnvironment& inFirst, const RTSEnvironment& inLast, float inFactor) {
  const float t = inFactor;
  const float s = 1.0f - t;
  for (uint32_t i = 0; i < kLightCount; ++i) {
    const RTSEnvironmentLightSetting& a = inFirst.mLights[i];
    const RTSEnvironmentLightSetting& b = inLast.mLights[i];
    RTSEnvironmentLightSetting& theLight = mLights[i];
    theLight.mAmbientColor = MixEnvironmentColors(a.mAmbientColor, b.mAmbientColor, t);
    theLight.mDirectionalColor = MixEnvironmentColors(a.mDirectionalColor, b.mDirectionalColor, t);
    theLight.mAmbientIntensity = a.mAmbientIntensity * s + b.mAmbientIntensity * t;
    theLight.mDirectionalIntensity = a.mDirectionalIntensity * s + b.mDirectionalIntensity * t;
    theLight.mElevation = a.mElevation * s + b.mElevation * t;
    theLight.mAzimuth = a.mAzimuth * s + b.mAzimuth * t;
  }
  // Names cannot be mixed, so models and textures switch over at the halfway point: 0.49 still
  // takes the first set, 0.5 the last.
  const RTSEnvironment& theNames = t >= 0.5f ? inLast : inFirst;
  bool theReload = false;
  for (uint32_t i = 0; i < kModelCount; ++i) {
    mModels[i].mRequestedName = theNames.mModels[i].mRequestedName;
    // Only a slot with something loaded can ask for a reload; an empty slot does not.
    if (!mModels[i].mLoadedName.IsEmpty() && mModels[i].mLoadedName != mModels[i].mRequestedName) theReload = true;
  }
  for (uint32_t i = 0; i < kTextureCount; ++i) {
    mTextures[i].mRequestedName = theNames.mTextures[i].mRequestedName;
    mTextures[i].mDescription = theNames.mTextures[i].mDescription;
    if (!mTextures[i].mLoadedName.IsEmpty() && mTextures[i].mLoadedName != mTextures[i].mRequestedName) {
      theReload = true;
    }
  }
  mColor1 = MixEnvironmentColors(inFirst.mColor1, inLast.mColor1, t);
  mColor2 = MixEnvironmentColors(inFirst.mColor2, inLast.mColor2, t);
  mColor3 = MixEnvironmentColors(inFirst.mColor3, inLast.mColor3, t);
  mColor4 = MixEnvironmentColors(inFirst.mColor4, inLast.mColor4, t);
  mWaterPeriod = MixEnvironmentRounded(inFirst.mWaterPeriod, inLast.mWaterPeriod, t);
  mTerrainPeriod = MixEnvironmentRounded(inFirst.mTerrainPeriod, inLast.mTerrainPeriod, t);
  mFogStartFactor = inFirst.mFogStartFactor * s + inLast.mFogStartFactor * t;
  // Directions are derived from the blended angles rather than blended themselves, which keeps
  // them at unit length.
  UpdateLightDirections();
  return theReload;
}

void RTSEnvironment::UpdateLightDirections() {
  for (RTSEnvironmentLightSetting& theLight : mLights) {
    const float theAzimuth = RTSWrapAzimuth(theLight.mAzimuth);
    float theElevation = theLight.mElevation * kDegreesToRadians;
    if (!std::isfinite(theElevation)) theElevation = 0.0f;
    // Elevation is limited to a half turn instead of wrapped: 200 degrees acts as 180, −10 as 0.
    theElevation = std::clamp(theElevation, 0.0f, kEnvironmentPi);
    GETransformation theTurn;
    theTurn.SetOrientationYPR(theAzimuth, -theElevation, 0.0f);
    const GEVector theDirection = theTurn.Rotate(GEVector(0.0f, 1.0f, 0.0f));
    const float theLength = std::sqrt(theDirection.x * theDirection.x + theDirection.y * theDirection.y +
                                      theDirection.z * theDirection.z);
    // Normalizes the turned vector. If its length is 0 or undefined, the comparison fails and a
    // fixed direction is used, so no division by zero occurs.
    theLight.mDirection = theLength > 0.0f ? UMVector3{theDirection.x / theLength, theDirection.y / theLength,
                                                       theDirection.z / theLength}
                                           : UMVector3{0.0f, 0.0f, -1.0f};
  }
  const RTSEnvironmentLightSetting& theShadow = mLights[kShadowLight];
  mShadowColor[0] = theShadow.mDirectionalColor.mRed;
  mShadowColor[1] = theShadow.mDirectionalColor.mGreen;
  mShadowColor[2] = theShadow.mDirectionalColor.mBlue;
  mShadowDirection[0] = theShadow.mDirection.x;
  mShadowDirection[1] = theShadow.mDirection.y;
  mShadowDirection[2] = theShadow.mDirection.z;
  mShadowStrength = theShadow.mDirectionalIntensity;
  // Kept in degrees, from 0 to 180, unlike the radians used for the vector above.
  mSunElevation = std::isfinite(theShadow.mElevation) ? std::clamp(theShadow.mElevation, 0.0f, 180.0f) : 0.0f;
}

void RTSEnvironment::ApplyAmbient(uint32_t inIndex, GERasterizer& ioRasterizer, uint32_t inScreen) const {
  // An index past the end uses the last light.
  const RTSEnvironmentLightSetting& theLight = mLights[std::min(inIndex, kLightCount - 1)];
  const float theColor[3] = {theLight.mAmbientColor.mRed, theLight.mAmbientColor.mGreen, theLight.mAmbientColor.mBlue};
  ioRasterizer.SetLighting(true, inScreen);
  ioRasterizer.SetAmbient(theColor, theLight.mAmbientIntensity, inScreen);
}

// White at full intensity, independent of the settings, for drawing that must not take on the
// environment's tint.
void RTSEnvironment::ApplyNeutralAmbient(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  ioRasterizer.SetLighting(true, inScreen);
  ioRasterizer.SetAmbient(theWhite, 1.0f, inScreen);
}

void RTSEnvironment::ApplyLight(uint32_t inIndex, GERasterizer& ioRasterizer, uint32_t inScreen) const {
  ApplyAmbient(inIndex, ioRasterizer, inScreen);
  // The index is limited as in ApplyAmbient, so both calls use the same light.
  ioRasterizer.SetEffectLight(mLights[std::min(inIndex, kLightCount - 1)].mDirection, inScreen);
}

GEFogAttributes RTSEnvironment::GetFog() const {
  // With a view distance of 100, an offset of 0.5 and a start factor of 0.8, the fog ends at 99.5
  // and starts at 79.6.
  const float theEnd = mViewDistance - mFogOffset;
  return GEFogAttributes{true, {mColor2.mRed, mColor2.mGreen, mColor2.mBlue}, theEnd * mFogStartFactor, theEnd};
}

void RTSEnvironment::ApplyFog(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  ioRasterizer.SetFogAttributes(GetFog(), inScreen);
}

void RTSEnvironment::ApplyFogRange(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  GEFogAttributes theFog = GetFog();
  // The range becomes symmetric around 0, so the start factor has no effect: an end of 99.5 gives
  // a start of −99.5.
  theFog.mStart = -theFog.mEnd;
  ioRasterizer.SetFogAttributes(theFog, inScreen);
}

void RTSEnvironment::FillTerrainParameters(GETerrainParameters& ioParameters, uint32_t inTime) const {
  const size_t theCount = ioParameters.GetCausticTextures().size();
  // A frame time of 0 or less counts as 1, which keeps the division below valid.
  const uint32_t theFrameTime = mCausticFrameTime > 0 ? static_cast<uint32_t>(mCausticFrameTime) : 1u;
  // The index wraps over the textures actually held, not over mCausticFrameCount. At 38 per frame
  // and 32 textures, time 1300 is frame 34 and gives index 2. An empty list gives 0.
  ioParameters.mCausticIndex = theCount == 0 ? 0 : static_cast<uint32_t>((inTime / theFrameTime) % theCount);
}

RTSEnvironment& RTSGetCurrentEnvironment() {
  if (gEnvironmentManager != nullptr) return gEnvironmentManager->GetWorkingEnvironment();
  // Without a manager, one shared environment with the default settings is made on the first such
  // call and then reused, so callers get a valid reference either way.
  static RTSEnvironment sEnvironment;
  return sEnvironment;
}
