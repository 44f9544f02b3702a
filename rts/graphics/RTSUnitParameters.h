// The per-record values the unit and tree techniques read: one unit or tree
// as it is drawn in one frame (placement, colours, opacity, animation, the
// motion copied from the unit) and the look of its model variant. Filled by
// the game's record fillers on the graphics thread under the world lock;
// read by the techniques without it, so it holds copies and references only.
// Presentation only: never saved.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETransformation.h"

class GECachedRenderData;
class GEModel;
class GETechnique;
class GETexture;
class RTSUnitDescriptor;

/// What the record's model variant offers the techniques (taken from the
/// descriptor when the record is filled; none means the variant lacks it).
struct RTSVariantLook {
  /// The variant's model for the record's level of detail (not held: the
  /// descriptor's media keep it while the record lives).
  GEModel* mModel = nullptr;
  /// 0 no player colour, 1 one pass with the player-colour material, 2 a
  /// second pass blended with the player colour.
  uint32_t mPassMode = 0;
  /// The per-draw factor the techniques multiply by the opacity.
  float mDrawFactor = 1.0f;
  bool mAlwaysBlended = false;
  /// Frames of the fire animation and its strength (burning techniques).
  float mFireFrames = 0.0f;
  float mFireFactor = 1.0f;
  GETexture* mTexture = nullptr;
  GETexture* mBumpMap = nullptr;
  GETexture* mDamageTexture = nullptr;
  GETexture* mShadowTexture = nullptr;
  /// None: the variant cannot burn.
  GETexture* mFireTexture = nullptr;
  bool mTree = false;
  bool mAlphaDamage = false;
  bool mDecalDamage = false;
  bool mWaterEffects = false;
  bool mVolumetricShadows = false;
  bool mReflections = false;
  uint32_t mDyingMode = 0;  ///< 1 sinks, 2 fades
  float mShadowFactor = 0.0f;
  float mModelHeight = 0.0f;  ///< of the current animation's model, before scaling
};

/// Record motion values (RTSApplyRecordMotion).
enum RTSRecordMotion : uint32_t {
  krtsMotionNone = 0,
  krtsMotionGrowing = 1,
  krtsMotionGrowingTimed = 2,
  krtsMotionShaking = 3,
  krtsMotionFalling = 4,
  krtsMotionSwaying = 5,
  krtsMotionUpright = 6,
  krtsMotionRising = 7,
  krtsMotionFadeIn = 9,
};

struct RTSUnitParameters {
  GETransformation mTransformation;
  float mBaseColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float mTeamColor[3] = {0.0f, 0.0f, 0.0f};
  float mTintColor[3] = {1.0f, 1.0f, 1.0f};
  /// The hit-point ratio first, then one per carried unit.
  std::vector<float> mBarValues = std::vector<float>(1, 0.0f);
  /// Four sub-part lists: the parts and their current values.
  std::vector<const void*> mSubParts[4];
  std::vector<float> mSubPartValues[4];
  std::vector<GETechnique*> mTechniques;  ///< the first is the one batched
  RTSUnitDescriptor* mDescriptor = nullptr;        ///< one reference and a media use
  RTSUnitDescriptor* mSecondDescriptor = nullptr;  ///< same rules, or null
  GECachedRenderData* mCopyNode = nullptr;
  GEModel* mModelOverride = nullptr;  ///< one reference, or null
  RTSVariantLook mLook;
  float mEnduranceRatio = -1.0f;
  float mHitPointRatio = 1.0f;
  float mScale = 1.0f;
  float mSelectionRingSize = 0.0f;
  float mShadowStrength = 0.0f;
  float mClassValue = 0.0f;
  float mGroundHeight = 0.0f;
  float mOpacity = 1.0f;
  float mStealthOpacity = 1.0f;
  float mEnergyRatio = -1.0f;
  float mAnimationBlend = 0.0f;
  float mGateState = 0.0f;  ///< how far the door stands open, 0..1
  uint32_t mGateMode = 0;  ///< 1: the gate is drawn whole
  float mTintStrength = 0.0f;
  float mUnsunkHeight = 0.0f;
  float mVisibilityAlpha = 1.0f;
  float mComplexValue = 0.0f;
  float mGameSpeed = 1.0f;
  float mHeading = 0.0f;  ///< radians
  float mSecondAngle = 0.0f;  ///< radians: the heading a tree's motion turns toward
  uint32_t mLevelOfDetail = 0;
  uint32_t mVariant = 0;
  uint32_t mMotion = krtsMotionNone;
  uint32_t mFootprintSize = 1;
  uint32_t mElapsedTime = 0;  ///< ms into the current motion
  uint32_t mDuration = 0;     ///< ms of the motion
  uint32_t mFrameTime = 0;    ///< graphics frame start, ms
  uint32_t mAnimation = 0;
  uint32_t mNextAnimation = 0;
  int32_t mUnitID = -1;
  uint32_t mOwnerIndex = 0;
  float mSecondComplexValue = 0.0f;
  uint32_t mFirstSeenTime = 0;  ///< ms
  uint32_t mUnitValue = 0;      ///< ms: highlighted while the frame time is at most 350 past it
  uint32_t mConnectionMask = 0;
  // Flags, one byte each.
  uint8_t mSpecialKind = 0;
  uint8_t mPlaceable = 0;  ///< ghost records: the preview may be placed where it stands
  uint8_t mFromImage = 0;
  uint8_t mHighlighted = 0;
  uint8_t mGate = 0;
  uint8_t mHiddenFromLocal = 0;
  uint8_t mModelFlag = 0;
  uint8_t mUnitFlag = 0;  ///< burning
  uint8_t mNormalPass = 0;
  uint8_t mInWater = 0;
  uint8_t mStateCaptured = 0;
  uint8_t mHidden = 0;
  uint8_t mBannerKind = 0;  ///< 0 none, 1 own, 2 another player's
  /// Textures and values the techniques keep while drawing.
  uintptr_t mTechniqueValues[4] = {0, 0, 0, 0};
};
