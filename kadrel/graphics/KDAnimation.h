// Plays the animations of one model described by a unit descriptor: steps
// frames by time, loops, holds and switches animations, fires the effects
// and sounds attached to frames, and turns the continuously moving parts
// (orbiting parts, treads, turrets, wheels). Used by the menu scenes and the
// animated backgrounds on the interface thread; times are milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"

class KDFXEffectCreator;
class KDFXManager;
class KDGraphicObject;
class RTSSound;
class RTSUnitDescriptor;
class SESMInstanceNode;

class KDAnimation {
 public:
  /// One animation as the player reads it from the descriptor.
  struct Timing {
    int32_t mFirstFrame = 0;
    int32_t mLastFrame = 0;
    uint32_t mFrameTime = 100;       ///< ms per frame
    uint32_t mHoldTime = 0;          ///< ms held at the end of a cycle
    uint32_t mTransitionTime = 0;    ///< ms before a queued switch completes
    bool mLooping = true;
    bool mHalfRate = false;
  };
  /// What the player reads of a descriptor: its animations, the half-rate
  /// switch and the parts with their rates (orbits and treads) or periods
  /// (wheels, ms per turn).
  struct Source {
    std::vector<Timing> mAnimations;
    bool mHalfRate = false;
    std::vector<float> mOrbitRates;
    std::vector<float> mTreadRates;
    uint32_t mTurretCount = 0;
    std::vector<float> mWheelPeriods;
    const RTSUnitDescriptor* mDescriptor = nullptr;  ///< the event lists, or null
    static Source FromDescriptor(const RTSUnitDescriptor& inDescriptor);
  };

  KDAnimation(KDGraphicObject* inOwner, KDFXEffectCreator* inListener);
  virtual ~KDAnimation();
  KDAnimation(const KDAnimation&) = delete;
  KDAnimation& operator=(const KDAnimation&) = delete;

  /// The owner's media and descriptor; nothing without an owner.
  void Attach();
  void Detach();
  /// Uses inSource instead of an owner's descriptor.
  void SetSource(const Source& inSource);
  const Source* GetSource() const { return mHasSource ? &mSource : nullptr; }

  void AllocatePartArrays();
  void SetAnimation(uint32_t inIndex, const GE3DPoint& inPosition, float inScale, int32_t inStartFrame, bool inHeld,
                    bool inQueue);
  /// Runs inMilliseconds; the frame steps taken, outEnded when a cycle ended.
  uint32_t Advance(uint32_t inMilliseconds, const GE3DPoint& inPosition, float inScale, bool& outEnded);
  void PlayFrameEvents(KDFXManager* inManager, bool inKeyed, int32_t inFrame, const GE3DPoint& inPosition,
                       float inScale);

  int32_t GetFrame() const { return mFrame; }
  int32_t GetNextFrame() const { return mNextFrame; }
  uint32_t GetAnimation() const { return mAnimation; }
  float GetBlend() const { return mBlend; }
  bool GetHeld() const { return mHeld; }
  uint32_t GetElapsed() const { return mElapsed; }
  const std::vector<float>& GetOrbitAngles() const { return mOrbitAngles; }
  /// The orbit angles to set (a menu scene puts recorded orbits back).
  std::vector<float>& GetOrbitAnglesForWrite() { return mOrbitAngles; }
  /// Turns the orbiting parts, treads, turrets and wheels by inMilliseconds
  /// without stepping frames (a model with no animation to play).
  void AdvancePartsOnly(uint32_t inMilliseconds) { AdvanceParts(inMilliseconds); }
  /// The manager the frame events' effects start in (the world's unless set).
  void SetEffectManager(KDFXManager* inManager) { mEffectManager = inManager; }
  const std::vector<float>& GetTreadOffsets() const { return mTreadOffsets; }
  const std::vector<float>& GetTurretAngles() const { return mTurretAngles; }
  const std::vector<float>& GetWheelAngles() const { return mWheelAngles; }
  /// How many frames' events were played (effects and sounds), for the
  /// drawing statistics and tests.
  uint32_t GetEventFrames() const { return mEventFrames; }

  float mTreadFactor = 1.0f;
  float mOrbitFactor = 1.0f;
  float mWheelFactor = 1.0f;
  float mTurretFactor = 1.0f;

 private:
  const Timing* TimingOf(uint32_t inIndex) const;
  void StopHeldSound(bool inFlag);
  void AdvanceParts(uint32_t inMilliseconds);

  uint32_t mTarget = 0;
  int32_t mQueuedFrame = -1;
  bool mQueuedHeld = false;
  bool mSwitchWaiting = false;
  KDFXEffectCreator* mListener;
  KDFXManager* mEffectManager;
  SESMInstanceNode* mHeldNode = nullptr;
  RTSSound* mHeldSound = nullptr;
  KDGraphicObject* mOwner;
  Source mSource;
  bool mHasSource = false;
  uint32_t mAnimation = 0;
  float mBlend = 0.0f;
  std::vector<float> mOrbitAngles, mTreadOffsets, mTurretAngles, mWheelAngles;
  int32_t mFrame = 0;
  int32_t mNextFrame = 0;
  uint32_t mElapsed = 0;
  bool mHeld = false;
  bool mStarted = false;
  uint32_t mEventFrames = 0;
};
