// One model of a menu scene: a unit descriptor shown with its animation
// playlist, orbiting parts, own lights, shadow and colour, and the orbits it
// records for the next scene or reads from the last one. Owned by its scene
// (KDUIB3DScene); interface thread, inside the UI manager's lock. Times are
// milliseconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GEEffectStates.h"
#include "engine/ge/GETransformation.h"
#include "kadrel/graphics/KDAnimation.h"
#include "kadrel/graphics/KDFXEffectCreator.h"

class GEModel;
class KDUIB3DLighting;
class KDUIB3DScene;
class KDUIB3DShadow;
class RTSUnitDescriptor;

/// One entry of a model's playlist.
struct KDUIB3DMAnimationEvent {
  uint32_t mAnimation = 0;  ///< 0 .. 33
  int32_t mStartFrame = 0;  ///< -1: the animation's own first frame
};

/// The names of a model's nodes that move on their own, by kind, in the
/// order of its animation's part values (the descriptor's first detail).
struct KDUIB3DPartNodes {
  std::vector<std::string> mOrbitals, mTreads, mTurrets, mWheels;
};

/// Something a model records when its scene closes.
struct KDUIB3DDataToRecord {
  static constexpr int32_t kOrbitals = 0;
  int32_t mKind = kOrbitals;
  std::string mID;
};

class KDUIB3DModel : public KDFXEffectCreator {
 public:
  explicit KDUIB3DModel(KDUIB3DScene* inScene);
  /// Stores the recorded data (see Record), then releases the rest.
  ~KDUIB3DModel() override;
  KDUIB3DModel(const KDUIB3DModel&) = delete;
  KDUIB3DModel& operator=(const KDUIB3DModel&) = delete;

  /// The frame's step: the current playlist entry plays on (the next one
  /// starts, queued, when it ends); with no playlist the parts turn.
  void AdvanceAnimation(uint32_t inElapsed);
  /// The first playlist entry starts at once (the scene's first frame).
  void StartPlaylist();

  // KDFXEffectCreator: sounds are heard from the scene camera; effects of
  // animation events start in the scene's manager.
  void CreateEffect(KDFXManager* inManager, uint32_t inEntry) override;
  void ComputeSoundPlacement(float inVolume, const GE3DPoint& inPosition, float& outVolume, float& outPan,
                             float& outFrequency) override;
  /// Descriptor entry inIndex's attachment point as the model stands and
  /// animates now; false without a descriptor.
  bool GetAttachPoint(int32_t inIndex, GE3DPoint& outPoint) const override;

  /// Makes the animation from inSource with the scene's effect manager and
  /// the model's rate factors.
  void CreateAnimation(const KDAnimation::Source& inSource);
  KDAnimation* GetAnimation() const { return mAnimation.get(); }
  /// The model's own lighting, made on first use.
  KDUIB3DLighting& GetOwnLighting();
  KDUIB3DLighting* GetLighting() const { return mLighting.get(); }
  KDUIB3DShadow* GetShadow() const { return mShadow.get(); }
  void SetShadow(std::unique_ptr<KDUIB3DShadow> inShadow);
  GE3DPoint GetPosition() const { return mTransformation.GetPosition(); }
  /// How the moving nodes of inDrawn (the loaded model the frame shows)
  /// stand now: orbiting parts and turrets turned about their up axis,
  /// wheels about their axle, treads' textures scrolled. A part whose
  /// node inDrawn lacks is left out.
  std::vector<GENodeTurn> MakeNodeTurns(const GEModel& inDrawn) const;

  std::vector<KDUIB3DMAnimationEvent> mPlaylist;
  uint32_t mCurrentEntry = 0;
  std::vector<KDUIB3DDataToRecord> mRecordList;
  std::vector<std::string> mReadList;
  GETransformation mTransformation;
  RTSUnitDescriptor* mDescriptor = nullptr;  ///< one reference and one media use; null for stand-ins
  std::string mDescriptorName;
  KDUIB3DPartNodes mPartNodes;
  float mColour[3] = {1.0f, 1.0f, 1.0f};
  float mScale = 1.0f;
  float mOpacity = 1.0f;
  int32_t mZTest = 1;  ///< the rasterizer's depth-test codes: 1 default, 2 on, 3 off
  uint8_t mReflection = 0;
  float mOrbitalModifier = 1.0f, mTreadModifier = 1.0f, mTurretModifier = 1.0f, mWheelModifier = 1.0f;

 private:
  KDUIB3DScene* mScene;
  std::unique_ptr<KDAnimation> mAnimation;
  std::unique_ptr<KDUIB3DLighting> mLighting;
  std::unique_ptr<KDUIB3DShadow> mShadow;
};
