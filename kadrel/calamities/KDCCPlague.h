// The plague (kind 7): a unit power whose infection spreads from unit to
// unit through its contagion helper; the plague functor says how. Game
// data once loaded; simulation thread, under the world write lock.
#pragma once

#include <memory>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionFunctor.h"

class KDSoundObject;

class KDCCPlague : public KDUnitCalamityClass {
 public:
  /// Plays its looping sound (types 7, 63 and 90) and shows its effect.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  /// The helper is made here, before the start, with the target as its
  /// first carrier.
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  /// The contagion manager passes the infected units on.
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  /// The plague spreads through its helper from the start and runs its
  /// time after its first victim died and left the world.
  bool GoesOnWithoutTargetUnit(const KDCalamity&) const override { return true; }
  bool MarksInfectedUnits() const override { return true; }

  // Game data, from the record.
  std::unique_ptr<KDPlagueFunctor> mFunctor;
  int32_t mVisualEffect = -1;
  KDSoundObject* mLoopSound = nullptr;
  KDSoundObject* mSecondSound = nullptr;
  int32_t mRecordValue180 = 0;
};
