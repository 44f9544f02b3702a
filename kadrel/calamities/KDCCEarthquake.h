// The earthquake (kind 3): a location power. The ground starts to shake
// once the quake has travelled from its caster to the target (30 map units
// a second); then a circle grows to its full radius over 70 seconds,
// damaging the buildings inside at each step interval, shaking the local
// camera through its thread-safe entry and playing a looping sound whose
// strength falls with the camera's distance. Game data once loaded;
// simulation thread, under the world write lock. Times are ms unless named.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCEarthquake : public KDLocationCalamityClass {
 public:
  /// The length of the shaking after the delay, seconds.
  static constexpr float kQuakeSeconds = 70.0f;
  /// How fast the quake travels from its caster, map units a second.
  static constexpr float kTravelSpeed = 30.0f;

  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override { return mRadius; }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void OnCalamityLoaded(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// A mesh tile whose ground is not under water.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;

  /// The quake's strength at the camera, kept in the calamity's scale.
  void ComputeIntensity(KDCalamity& ioCalamity) const;
  /// Gathers the seconds towards the next shake; each period draws an angle
  /// from the synchronized generator on every machine, and the local camera
  /// is shaken at most once a tick.
  void ShakeCamera(KDCalamity& ioCalamity, float inSeconds) const;
  /// The damage steps gathered in the calamity: the amount each building is
  /// dealt now (0 for none); the steps taken are removed from the gathered
  /// time. An interval of 0 or less deals nothing.
  int32_t TakeDamageSteps(KDCalamity& ioCalamity) const;
  /// Deals the amount to the buildings within the radius of the target, a
  /// multi-part building once.
  void DamageBuildings(KDCalamity& ioCalamity, float inRadius, int32_t inAmount) const;

  // Game data, from the record.
  int32_t mEffectIndex = -1;
  KDSoundObject* mSound = nullptr;
  int32_t mDamagePerStep = 0;
  int32_t mStepInterval = 0;  ///< ms
  int32_t mShakeAmplitude = 0;
  float mRadius = 0.0f;
  float mShakePeriod = 0.0f;  ///< s
  float mBaseIntensityBefore = 0.0f;
  float mBaseIntensity = 0.0f;
  float mMinimumIntensityBefore = 0.0f;
  float mMinimumIntensity = 0.0f;
  float mGrowthRate = 0.0f;  ///< map units a second
  float mIntensityDistanceFactor = 0.0f;
};
