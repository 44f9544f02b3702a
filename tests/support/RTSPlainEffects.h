// A plain effect instance and manager for tests and the effect harness: a
// flat ground at height 0 (below 0 where a test floods it), every instance
// visible, a fixed camera, and children started through the manager as the
// world's instances start them.
#pragma once

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/ge/GETypes.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"

/// What a plain instance asked its world to do.
struct RTSPlainSpawn {
  uint32_t mChild;
  float mScale;
  GEVector mVelocity;
};

class RTSPlainEffectInstance : public RTSEffectInstance {
 public:
  using RTSEffectInstance::RTSEffectInstance;

  bool IsVisibleToLocalPlayer() const override { return mVisibleToPlayer; }
  bool IsInView() const override { return mInView; }
  /// The plain camera looks along x: the depth is x plus mSortDepth.
  float GetSortDepth(int32_t) const override { return mPosition.x + mSortDepth; }
  void SpawnChild(uint32_t inChild, float inScale, const GEVector& inVelocity) override {
    mSpawns.push_back({inChild, inScale, inVelocity});
    if (mManager == nullptr || mDefinition == nullptr || inChild >= mDefinition->GetChildCount()) return;
    RTSEffectInstance* theChild = mManager->CreateInstance();
    theChild->mManager = mManager;
    theChild->Start(mEffectNumber, mDefinition->GetChild(inChild), mPosition, inVelocity, inScale * mScale, mTimeScale);
    mManager->AddPendingInstance(theChild, mEffectNumber, mPackage, true);
  }
  const RTSEffectCamera& GetViewport() const override { return mCamera; }
  void CollectTiles(const GE3DPoint& inPoint, float inRadius,
                    std::vector<std::pair<int32_t, int32_t>>& outTiles) const override {
    int32_t theX0 = 0, theY0 = 0, theX1 = 0, theY1 = 0;
    GetTileRange(inPoint, inRadius, theX0, theY0, theX1, theY1);
    for (int32_t y = theY0; y <= theY1; ++y) {
      for (int32_t x = theX0; x <= theX1; ++x) outTiles.emplace_back(x, y);
    }
  }
  bool SnapToGround(const GE3DPoint& inPoint, GE3DPoint& outPoint) const override {
    outPoint = GE3DPoint(inPoint.x, inPoint.y, mGroundHeight);
    return true;
  }
  bool GetTileHeight(int32_t, int32_t, float& outHeight) const override {
    outHeight = mGroundHeight;
    return true;
  }
  GEModel* GetModel() const override { return mModel != nullptr ? mModel : RTSEffectInstance::GetModel(); }

  std::vector<RTSPlainSpawn> mSpawns;
  RTSEffectCamera mCamera;
  GEModel* mModel = nullptr;  ///< not counted; overrides the definition's
  float mGroundHeight = 0.0f;
  float mSortDepth = 0.0f;
  bool mVisibleToPlayer = true;
  bool mInView = true;
};

class RTSPlainEffectManager : public RTSEffectInstanceManager {
 public:
  RTSEffectInstance* CreateInstance() override {
    auto* theInstance = new RTSPlainEffectInstance(this);
    if (mMadeHook) mMadeHook(*theInstance);
    return theInstance;
  }
  /// Starts inDefinition at inPoint as a new effect: its number, as the
  /// world's start operations number theirs.
  int32_t StartEffect(RTSEffect* inDefinition, const GE3DPoint& inPoint, float inScale = 1.0f,
                      float inTimeScale = 1.0f) {
    const int32_t theNumber = static_cast<int32_t>(gNextEffectNumber++);
    RTSEffectInstance* theInstance = CreateInstance();
    theInstance->mManager = this;
    theInstance->Start(theNumber, inDefinition, inPoint, GEVector(0, 0, 0), inScale, inTimeScale);
    AddPendingInstance(theInstance, theNumber, nullptr, true);
    return theNumber;
  }
  /// Every filed instance, collections in saved order, packages and their
  /// instances in list order.
  std::vector<RTSEffectInstance*> ListInstances() const {
    std::vector<RTSEffectInstance*> theList;
    auto theAdd = [&](RTSEffectInstancePackage* inPackage) {
      theList.insert(theList.end(), inPackage->mInstances.begin(), inPackage->mInstances.end());
    };
    for (RTSEffectInstancePackage* thePackage : mAgedPackages) theAdd(thePackage);
    for (const auto& [theKey, theQueue] : mTimedPackages) {
      for (RTSEffectInstancePackage* thePackage : theQueue) theAdd(thePackage);
    }
    for (RTSEffectInstancePackage* thePackage : mDrawTimePackages) theAdd(thePackage);
    return theList;
  }
  /// Runs on every instance this manager makes.
  std::function<void(RTSPlainEffectInstance&)> mMadeHook;
};

/// A definition node made in code: visible, lives inLifetime ms, size 1.
inline RTSEffect* RTSMakePlainEffect(int32_t inLifetime = 1000) {
  auto* theEffect = new RTSEffect();
  theEffect->mLifetime = {inLifetime, 0};
  theEffect->mSize = {1.0f, 1.0f, 0.0f, 0.0f, 0};
  theEffect->mOpacity = {1.0f, 1.0f, 0.0f, 0.0f, 0};
  theEffect->mEndsWhenBehind = 0;
  return theEffect;
}
