// Fire (kind 10): a unit power that, after an ignition delay, sets its
// target burning; the fire functor spreads the flames and burns the units
// of the contagion helper. Game data once loaded; simulation thread, under
// the world write lock. Times are ms.
#pragma once

#include <memory>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionFunctor.h"

class KDSoundObject;

class KDCCFire : public KDUnitCalamityClass {
 public:
  /// Refused for a target without a complex part.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override { return mRadius; }
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  /// Waits for the ignition, then makes the helper with the target and
  /// keeps the burning sound going while anything burns.
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// Type 84 also needs a unit that cannot swim or is under the water.
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  /// Once lit the fire burns through its helper and runs its time after
  /// the unit it was set to burnt down and left the world; before that it
  /// still needs the unit to light.
  bool GoesOnWithoutTargetUnit(const KDCalamity& inCalamity) const override;
  bool MarksInfectedUnits() const override { return true; }

  // Game data, from the record.
  int32_t mVisualEffect = -1;
  KDSoundObject* mBurningSound = nullptr;
  KDSoundObject* mIgnitionSound = nullptr;
  std::unique_ptr<KDFireFunctor> mFunctor;
  float mRadius = 0.0f;
  int32_t mRecordValue104 = 0;
  int32_t mRecordValue188 = 0;
  int32_t mIgnitionDelay = 0;  ///< ms
  int32_t mRecordValue184 = 0;
};
