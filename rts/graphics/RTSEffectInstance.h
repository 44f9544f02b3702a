// One live playing of one node of an effect definition: the root's instance
// where the effect was started, and every particle an emitter starts. It
// draws its values when it starts, then moves, spins, orbits, fades, changes
// colour, emits and dies on its own. The world and the menu scenes subclass
// it to tie instances to units, the map and a camera; the base answers the
// questions about them as an empty flat world would.
//
// Its manager calls every operation under the manager's lock: advancing on
// the simulation thread during a tick, preparing and drawing on the thread
// that draws. Times are in ms unless named otherwise, angles in radians.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ge/GEOrientation.h"
#include "engine/ge/GETransformation.h"
#include "engine/ge/GETypes.h"
#include "engine/ge/GEViewport.h"
#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class GEModel;
class GERasterizer;
class GEVertexArray;
class RTSEffect;
class RTSEffectInstanceManager;
class RTSEffectInstancePackage;
class SESoundManager;

/// The camera an instance measures itself against: the world-to-view
/// transformation and projection (the viewport) and the horizontal and
/// vertical half extents of the screen, pixels.
struct RTSEffectCamera {
  GEViewport mViewport;
  float mHalfWidth = 320.0f;
  float mHalfHeight = 240.0f;
};

/// The ground-decal state of an instance.
struct RTSEffectDecal {
  GE3DPoint mCentre;
  GEVector mNormal{0.0f, 0.0f, 1.0f};
  GEVector mRightAxis{0.0f, 0.0f, 0.0f};
  GEVector mUpAxis{0.0f, 0.0f, 0.0f};
  GEVertexArray* mVertices = nullptr;  ///< owned; terrain decals only
  uint32_t mPrimitiveCount = 0;
  uint32_t mVertexCount = 0;
  int32_t mTileX0 = 0, mTileY0 = 0, mTileX1 = 0, mTileY1 = 0;
  float mRadius = 0.0f;
  float mMaximumHeight = 0.0f;
  float mMinimumHeight = 0.0f;
  float mTextureScale = 0.0f;
  float mHalfSize = 0.0f;
  bool mColorChanges = false;
  bool mOpacityChanges = false;
  bool mSizeChanges = false;
  bool mAnyChange = false;
};

/// A start and an end value of an instance.
struct RTSEffectRange {
  float mStart = 0.0f;
  float mEnd = 0.0f;
  bool operator==(const RTSEffectRange&) const = default;
};

/// What Advance and Update answer when the instance has ended.
inline constexpr int kRTSEffectInstanceEnded = 7;
/// What PrepareDraw answers when there is nothing to draw.
inline constexpr int kRTSEffectNothingToDraw = 9;

class RTSEffectInstance : public UReferenceCounter {
 public:
  /// The pooled form: reference count 0, no manager.
  RTSEffectInstance();
  /// Made for inManager, with the maker's reference (count 1).
  explicit RTSEffectInstance(RTSEffectInstanceManager* inManager);
  ~RTSEffectInstance() override;

  // ---- Life (RTSEffectInstance.cpp).
  void Start(int32_t inEffectNumber, RTSEffect* inDefinition, const GE3DPoint& inPoint, const GEVector& inVelocity,
             float inScale, float inTimeScale);
  /// kRTSEffectInstanceEnded when the instance expired or Update ended it.
  int Advance(float inElapsed);
  bool IsExpired() const;
  /// After loading: the definition by the saved root name and index; 0 or
  /// kRTSEffectInstanceEnded when it cannot be found.
  int ResolveDefinition();
  void SetPackage(RTSEffectInstancePackage* inPackage);
  void ClearPackage();
  void TransformByOrientationMode(const GE3DPoint& inReference, const GETransformation& inTransformation,
                                  GETransformation& outTransformation) const;
  void TransformByOrientationMode(const GE3DPoint& inReference, const GEVector& inVector,
                                  GEVector& outVector) const;
  void TransformByOrientationMode(const GE3DPoint& inReference, const GE3DPoint& inPoint,
                                  GE3DPoint& outPoint) const;
  // ---- Drawing (RTSEffectInstanceDraw.cpp).
  /// The batch family: 0, 1 decals, 3, 4 sprites, 5 minimap, 6, 7 models.
  int32_t GetRenderKind() const;
  /// Hands the geometry to the manager's batch writers or draws a model:
  /// the rasterizer's result for a model, else 0.
  int Draw(GERasterizer* inRasterizer, const GETransformation& inCamera, int32_t inKind, uint32_t inScreen);

  // ---- Virtual operations, in their slot order.
  virtual void OnAddedToPackage() {}
  /// 0 with the counts of what there is to draw, kRTSEffectNothingToDraw
  /// when nothing; opens the update gate either way.
  virtual int PrepareDraw(uint32_t& outPrimitives, uint32_t& outVertices);
  virtual bool IsFiniteEmitter() const;
  virtual float GetSortDepth(int32_t inKind) const;
  virtual bool IsVisibleToLocalPlayer() const = 0;
  virtual bool IsInView() const { return true; }
  virtual void UpdateRegionAndSound() {}
  /// Reads the saved record (RTSEffectInstanceSave.cpp); the version pair
  /// is the saved game's.
  virtual int Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void Reset();
  virtual void OnRemovedFromPackage() {}
  virtual int RepairPointers(uint32_t inFirst, uint32_t inSecond);
  virtual int Save(FSBasicFile& inFile) const;
  virtual void InvalidateDecalInRectangle(int32_t inX0, int32_t inY0, int32_t inX1, int32_t inY1);
  virtual void ReleaseResources();
  /// ReleaseResources, then one reference less.
  virtual void Release();
  virtual void AddCameraShake(float) {}
  virtual void TransformByUnit(int, const GETransformation& inIn, GETransformation& outOut) const { outOut = inIn; }
  virtual void TransformVectorByUnit(int, const GEVector& inIn, GEVector& outOut) const { outOut = inIn; }
  virtual void TransformPointByUnit(int, const GE3DPoint& inIn, GE3DPoint& outOut) const { outOut = inIn; }
  /// Starts child inChild of the definition at this instance, scaled by
  /// inScale, moving at inVelocity.
  virtual void SpawnChild(uint32_t inChild, float inScale, const GEVector& inVelocity) = 0;
  virtual float ComputeDetailFactor() const;
  virtual bool CollideWithGround(GE3DPoint&, float) { return false; }
  virtual bool CollideWithUnit(int, GE3DPoint&) { return false; }
  virtual void GetTileRange(const GE3DPoint& inPoint, float inRadius, int32_t& outX0, int32_t& outY0,
                            int32_t& outX1, int32_t& outY1) const;
  virtual void CollectTiles(const GE3DPoint&, float, std::vector<std::pair<int32_t, int32_t>>&) const {}
  virtual bool GetDistanceToUnit(int, const GE3DPoint&, float& outDistance) const {
    outDistance = 0.0f;
    return false;
  }
  virtual GEModel* GetModel() const;
  virtual bool IsUnitGone(int) const { return false; }
  virtual bool IsUnitHealthReached(int) const { return false; }
  virtual void GetGroundNormal(const GE3DPoint&, GEVector& outNormal) const { outNormal = GEVector(0, 0, 1); }
  virtual float GetProjectedSize(const RTSEffectCamera& inCamera, const GE3DPoint& inPoint, float inSize) const;
  virtual SESoundManager* GetSoundManager() const { return nullptr; }
  virtual bool GetTileHeight(int32_t, int32_t, float& outHeight) const {
    outHeight = 0.0f;
    return true;
  }
  virtual void GetTileNormal(int32_t, int32_t, GEVector& outNormal) const { outNormal = GEVector(0, 0, 1); }
  virtual void GetDecalTextureCoordinates(const GE3DPoint& inCentre, const GE3DPoint& inPoint, float inScale,
                                          float& outU, float& outV) const;
  virtual void GetUnitColor(int, GEColor& outColor) const { outColor = GEColor(); }
  virtual void GetUnitTransformation(int, GETransformation& outTransformation) const {
    outTransformation = GETransformation();
  }
  virtual const RTSEffectCamera& GetViewport() const = 0;
  virtual float GetScreenCoverage(const RTSEffectCamera& inCamera, const GE3DPoint& inPoint, float inSize) const;
  virtual GEVector GetWind() const { return GEVector(0, 0, 0); }
  virtual void GetAnglesToUnit(int, const GE3DPoint&, float& outYaw, float& outPitch) const {
    outYaw = outPitch = 0.0f;
  }
  virtual void BuildTerrainDecal();
  virtual void PrepareTileDecal();
  virtual void DrawTileDecal(GERasterizer* inRasterizer, int32_t inKind, const GEColor& inColor, float inOpacity,
                             uint32_t inScreen);
  virtual void StartSound(int32_t) {}
  virtual bool SnapToGround(const GE3DPoint& inPoint, GE3DPoint& outPoint) const {
    outPoint = GE3DPoint(inPoint.x, inPoint.y, 0.0f);
    return true;
  }
  virtual void StopSound() {}
  virtual void KeepOnGround(GE3DPoint&, float) {}
  /// False (the point unchanged) when the unit gives none.
  virtual bool GetAttachmentPoint(int, GE3DPoint&) const { return false; }

  // Presentation state, never checksummed: effects are visual only.
  // Saved (the record of Save):
  GEColor mStartColor, mEndColor;
  GE3DPoint mBasePosition;      ///< the moving point
  GE3DPoint mPosition;          ///< mBasePosition plus the oriented offset
  GEVector mVelocity{0, 0, 0};  ///< units per second
  GEOrientation mOrientation;
  int32_t mEffectNumber = 0;
  float mDelay = 0.0f;
  float mWindFactor = 0.0f;
  float mBounceFactor = 0.0f;
  float mShakeStrength = 0.0f;
  float mShakeRadiusSquared = 0.0f;
  float mDrag = 0.0f;
  float mGroundOffset = 0.0f;
  float mLifetime = 0.0f;
  float mGravity = 0.0f;
  RTSEffectRange mOffsetX, mOffsetY, mOffsetZ;
  RTSEffectRange mOrbitSpeed;  ///< radians per second
  RTSEffectRange mSpinSpeed;   ///< radians per second
  RTSEffectRange mOpacity;
  RTSEffectRange mSize;
  float mEmitCountdown = 0.0f;
  float mAge = 0.0f;
  float mOrbitAngle = 0.0f;
  float mSpinAngle = 0.0f;
  float mScale = 1.0f;
  float mTimeScale = 1.0f;
  int32_t mStartTime = 0;     ///< manager clock at the start
  int32_t mAdvanceCount = 0;  ///< manager update count at the last advance
  int32_t mAdvanceTime = 0;   ///< manager clock at the last advance
  // Derived or run state, not saved:
  RTSEffectDecal mDecal;
  GETransformation mTransformation;  ///< drawing orientation, set by PrepareDraw
  GE3DPoint mPreparedPosition;
  RTSEffect* mDefinition = nullptr;           ///< one reference
  UWideString* mDefinitionName = nullptr;     ///< owned; between Load and RepairPointers
  RTSEffectInstancePackage* mPackage = nullptr;  ///< one reference
  RTSEffectInstanceManager* mManager = nullptr;  ///< not counted
  float mLifeFraction = 0.0f;
  float mFrameBlend = 0.0f;
  float mPreparedFrameBlend = 0.0f;
  float mDetail = 1.0f;
  int32_t mDefinitionIndex = 0;  ///< between Load and RepairPointers
  int32_t mFrame = 0;
  uint32_t mAnimationTime = 0;
  int32_t mPreparedFrame = 0;
  int32_t mEndTime = 0;     ///< time mode 1: −1 never, 0 not timed
  int32_t mFrameStamp = 0;  ///< the manager's last draw pass that visited it
  int32_t mSoundHandle = -1;
  bool mDecalValid = false;
  bool mSkipped = false;
  bool mUpdateNext = true;
  bool mQueuedForRemoval = false;
  bool mSaved = true;

 protected:
  /// One update step; kRTSEffectInstanceEnded when an end test fired.
  int Update(float inStep);

 private:
  void InitializeFields();
  void AdvanceModelFrames(float inStep);
  void Emit(float inStep, bool inContact, bool inInView, float inLifeFraction);
  /// How the orientation mode turns things: kOrientUnchanged, the unit (0
  /// attached, 1 target) whose operations turn them, or kOrientTurned with
  /// the rotation in outTurn.
  static constexpr int kOrientUnchanged = -1;
  static constexpr int kOrientTurned = 2;
  int OrientationRoute(const GE3DPoint& inReference, UMMatrix& outTurn) const;
  void FreeDecalVertices();
  void ComputeDecalFrame(float inHalfSize);
  void WriteDecalChanges(const GEColor& inColor, float inOpacity, float inSize);
};

/// The current value of an instance's range: the start with curve 0, else
/// between start and end by the curve at inT.
float RTSEffectCurrentValue(const RTSEffectRange& inRange, int inCurve, float inT);
/// The packed vertex colour: opacity, red, green, blue bytes from the top.
uint32_t RTSEffectPackColor(const GEColor& inColor, float inOpacity);
