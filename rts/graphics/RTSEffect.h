// An effect definition: one node of a tree that describes a visual effect
// (what it shows, how it moves, how long it lives, what it emits and which
// sound it plays). Trees are read from ".edf" files (RTSEffectReader.cpp),
// kept by name in the cache (RTSEffectManager) and shared read-only by every
// instance that plays them; only the live-instance counter and the media
// use count change while they are used. Times are in ms, angles in radians.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GEOrientation.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"
#include "rts/graphics/RTSEffectValues.h"
#include "rts/sounds/RTSDefinitionResults.h"

class FSBasicFile;
class FSFile;
class GEModel;
class GEModelManager;
class GETexture;
class GETextureManager;
class RTSSound;
class RTSSoundManager;
class SESoundManager;
class TSCriticalSection;

/// Guards mDataUseCount and mDataLoading of every definition.
extern TSCriticalSection gEffectDataLock;

/// The versions of the ".edf" format that are read: 0 to this.
inline constexpr int32_t kRTSEffectLastVersion = 28;
/// "ESTR" on disk.
inline constexpr uint32_t kRTSEffectMagic = 0x52545345;
/// Nesting deeper than this is refused as a damaged file (result 9): no
/// real tree comes near it, and each level is a step of recursion.
inline constexpr uint32_t kRTSEffectMaxDepth = 64;

/// SetFlagRecursive's flag numbers.
enum RTSEffectFlagID : int {
  krtsefStartOutOfView = 1,
  krtsefAlwaysUpdate = 2,
  krtsefEmitOutOfView = 3,
  krtsefEndsWhenBehind = 4,
  krtsefSortByDepth = 8,
};

class RTSEffect : public UReferenceCounter {
 public:
  RTSEffect();
  ~RTSEffect() override;
  RTSEffect(const RTSEffect&) = delete;
  RTSEffect& operator=(const RTSEffect&) = delete;

  void SetDefaults();

  /// Reads a tree from an ".edf" file, open for reading or closed (then it
  /// is opened and closed here): 0, 9 for a file open in another mode, a
  /// wrong magic, a version above 28 or nesting past kRTSEffectMaxDepth,
  /// else the engine's file error. Children come from the effect cache.
  int Load(FSFile& inFile);
  /// The same from any stream positioned at the magic; inPath names the
  /// file (its base name becomes mFileName).
  int Load(FSBasicFile& inFile, const UWideString& inPath);

  void FinishLoad();
  void ComputeDuration();
  void ClearConstantCurves();
  void ClearConstantColorCurve();
  void UpdateFollowsUnitInTree();

  /// Links this node under inParent (null: unlinks), one reference each way.
  void SetParent(RTSEffect* inParent);
  /// 9 when inIndex is not below the number of children, else 0.
  int RemoveChild(uint32_t inIndex);
  void RemoveAllChildren();
  /// Depth-first search of the descendants (not this node) by mIndex.
  RTSEffect* FindByIndex(int32_t inIndex) const;
  /// The factor that fits the node's duration into inWantedMs: 1.0 when the
  /// node is endless or the wanted duration is 0 or below (−1 asks for none).
  float GetTimeScale(int32_t inWantedMs) const;
  /// Sets flag inWhich (RTSEffectFlagID) on this node and every descendant,
  /// each once; ioVisited lists the nodes already set.
  void SetFlagRecursive(int inWhich, bool inValue, std::vector<RTSEffect*>& ioVisited);

  /// Loads the media of the tree (first user loads, later users wait for
  /// it); the result of the first child that fails, else 0.
  int LoadData(GEModelManager* inModels, GETextureManager* inTextures, RTSSoundManager* inSounds,
               SESoundManager* inSoundManager, bool inLoadFlag);
  /// Drops one use of the tree's media; the last use releases them.
  int UnloadData(GEModelManager* inModels, GETextureManager* inTextures, RTSSoundManager* inSounds,
                 SESoundManager* inSoundManager);

  /// Gives back a user's reference; with only the cache's left, the cache
  /// drops the definition. With fewer than two references nothing happens.
  int Release();

  uint32_t GetChildCount() const { return static_cast<uint32_t>(mChildren.size()); }
  RTSEffect* GetChild(uint32_t inIndex) const { return inIndex < mChildren.size() ? mChildren[inIndex] : nullptr; }
  RTSEffect* GetParent() const { return mParent; }
  int32_t GetDataUseCount() const;

  // Read from the file (see the field table of the format), kept read-only.
  std::vector<RTSEffect*> mChildren;  ///< one reference each (the link), file order
  UWideString mName;
  UWideString mModelName;
  UWideString mSoundName;
  UWideString mTextureName;
  UWideString mFileName;  ///< the root file's base name, on every node
  GEOrientation mOrientation;
  RTSEffectCountValue mEmitInterval;  ///< ms
  RTSEffectCountValue mEmitCount;
  RTSEffectFloatValue mEmitSpeed;
  RTSEffectFloatValue mOffsetX, mOffsetY, mOffsetZ;
  RTSEffectFloatValue mOrbitSpeed;  ///< radians per second
  RTSEffectFloatValue mSpinSpeed;   ///< radians per second
  RTSEffectFloatValue mSize;
  RTSEffectFloatValue mOpacity;
  GEColor mColor1;
  GEColor mColor2;
  float mColorSpread = 0.0f;
  float mColor2Spread = 0.0f;
  int32_t mColor1Source = 0;
  int32_t mColor2Source = 0;
  int32_t mColorCurve = 0;
  RTSEffectRandomFloat mWind, mBounce, mShakeStrength, mShakeRadius, mDrag, mGroundOffset, mGravity;
  RTSEffectRandomTime mDelay, mLifetime, mFirstEmitDelay;  ///< ms
  // Media: loaded by LoadData, under gEffectDataLock.
  GEModel* mModel = nullptr;
  RTSSound* mSound = nullptr;
  GETexture* mTexture = nullptr;
  RTSEffect* mParent = nullptr;  ///< one reference while linked
  float mDirectionSpread = 0.0f;  ///< a fraction of a full turn
  float mHealthThreshold = 0.5f;
  int32_t mDataUseCount = 0;
  int32_t mVersion = 0;          ///< the file's format version, on the root only
  uint32_t mFrameDuration = 100;  ///< ms per model frame
  int32_t mIndex = 0;             ///< reading order within the file, the root 0
  int32_t mDuration = -1;         ///< derived, ms; −1 endless
  uint32_t mInstanceBudget = 0;
  int32_t mLiveInstances = 0;     ///< run time, world instances
  int32_t mBlendMode = 0;
  int32_t mOrientationMode = 0;
  int32_t mDecalMode = 0;
  int32_t mFacing = 2;
  int32_t mTimeMode = 0;
  int32_t mMinimapMode = 0;
  int32_t mDetailLevel = 1;
  int32_t mPriority = 2;
  uint8_t mTileLimit = 0;
  // Flags: the file's byte as read (0 false, any other value true).
  uint8_t mEndsWhenBehind = 1;
  uint8_t mIgnoreFog = 0;
  uint8_t mConstantOrientation = 1;  ///< derived
  uint8_t mAnimatedModel = 0;
  uint8_t mFollowsUnitInTree = 0;    ///< derived
  uint8_t mHitsUnits = 0;
  uint8_t mHitsGround = 0;
  uint8_t mSpinIsAngle = 0;
  uint8_t mModelAlternateMode = 1;
  uint8_t mEmitOnContact = 0;
  uint8_t mEmitter = 0;
  uint8_t mEndOnUnitHit = 0;
  uint8_t mEndOnGroundHit = 0;
  uint8_t mEndWhenUnitGone = 0;
  uint8_t mEndAtHealth = 0;
  uint8_t mScaleByDistance = 0;
  uint8_t mTileDecal = 1;
  uint8_t mFlatSound = 0;
  uint8_t mCountOnUnit = 0;
  uint8_t mReserved = 0;
  uint8_t mOptional = 0;
  uint8_t mSortByDepth = 0;
  uint8_t mEndless = 0;
  uint8_t mStartOutOfView = 0;
  uint8_t mAlwaysUpdate = 0;
  uint8_t mEmitOutOfView = 0;
  uint8_t mInterpolateFrames = 1;
  uint8_t mKeepOnGround = 0;
  uint8_t mHasSound = 0;
  uint8_t mFollowsUnit = 0;
  uint8_t mHasModel = 0;
  uint8_t mVisible = 1;
  uint8_t mShowWhileSuppressed = 1;
  uint8_t mShowWhenHidden = 1;
  uint8_t mNoTreeVisibility = 0;
  uint8_t mDataLoading = 0;  ///< run time, under gEffectDataLock

 private:
  friend class RTSEffectReader;
  void LoadOwnData(GEModelManager* inModels, GETextureManager* inTextures, RTSSoundManager* inSounds,
                   SESoundManager* inSoundManager, bool inLoadFlag);
  void UnloadOwnData(SESoundManager* inSoundManager);
};
