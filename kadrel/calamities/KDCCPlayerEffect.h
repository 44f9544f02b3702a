// The player effect (kind 28): a global power that acts on whole players.
// Its contagion helper holds one representative unit (the first of its
// unit list) per affected player; while it is held the player is under the
// effect (types 66 and 92: an embargo on unit production). Type 64 acts on
// the caster's own player instead. Game data once loaded; simulation
// thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>
#include <memory>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionFunctor.h"

class KDSoundObject;

class KDCCPlayerEffect : public KDGlobalCalamityClass {
 public:
  /// Refused without a helper.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  bool MarksInfectedUnits() const override { return mType != 66 && mType != 92; }
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  /// A representative unit that changed players: the old player stays
  /// affected through its next representative.
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  /// Only the time runs; the functor acts as units join and leave.
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;

  // Game data, from the record.
  KDSoundObject* mStartSound = nullptr;
  KDSoundObject* mSecondSound = nullptr;
  std::unique_ptr<KDPlayerEffectFunctor> mFunctor;
};

/// How many running player effects of the type hold a unit of the player:
/// for types 66 and 92 the player's embargo, which blocks the production
/// buttons while it is not 0. Counted from the helpers, so a loaded game
/// has it without a saved field.
int32_t KDCountPlayerEffects(const KDPlayer& inPlayer, int32_t inType);
/// Types 66 and 92 together.
int32_t KDGetPlayerEmbargoCount(const KDPlayer& inPlayer);
