// Leprosy (kind 8): a location power whose cast lands at its first update
// and infects the eligible units on a square of tiles around the point;
// the leprosy functor then wears them down through the contagion helper.
// Game data once loaded; simulation thread, under the world write lock.
#pragma once

#include <cstdint>
#include <memory>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionFunctor.h"

class KDSoundObject;

class KDCCLeprosy : public KDLocationCalamityClass {
 public:
  /// Makes the helper (refused without one), shows the cast effect from the
  /// caster's height and starts the looping sound.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override { return static_cast<float>(mSquareSide); }
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// The square around the tile lies inside the map.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  bool MarksInfectedUnits() const override { return true; }

  /// Infects the units on the square that the target set, the relation of
  /// the caster's player (the calamity's without a caster) and immunity
  /// allow; once, at the landing.
  void InfectArea(KDCalamity& ioCalamity);

  // Game data, from the record.
  KDSoundObject* mLoopSound = nullptr;
  int32_t mCastEffect = -1;
  std::unique_ptr<KDLeprosyFunctor> mFunctor;
  int32_t mDamagePerStep = 0;
  int32_t mRecordValue192 = 0;
  uint32_t mSquareSide = 0;  ///< tiles
};
