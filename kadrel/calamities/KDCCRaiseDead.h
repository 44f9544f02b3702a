// The raise dead (kind 5): aimed at a corpse still on the map. At the end of
// the duration the corpse rises for the calamity's player where it lay: the
// player's own dead unit is replaced by a fresh unit of its class, another
// player's is converted. State bit 7 of the corpse reserves it while a raise
// runs; bit 8 marks it raised, and a raised corpse is never a target again.
// mFloat1/mFloat2 hold where the corpse lay. Game data once loaded;
// simulation thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDCCRaiseDead : public KDUnitCalamityClass {
 public:
  static constexpr uint32_t kReservedBit = 7;
  static constexpr uint32_t kRaisedBit = 8;

  /// Refused for anything but a free corpse.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity&) override {}
  void InitFromDatabaseRecord(const KDRecord& inRecord) override { CopyCommonFields(inRecord); }
  void PrepareCalamity(KDCalamity&) override {}
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  /// The raise happens in the last update before the end.
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// A free corpse of a player other than player 0 in the target set.
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;

  /// A dead unit that no raise has reserved or used.
  static bool IsFreeCorpse(const KDUnit* inUnit);

 private:
  /// The risen unit: the corpse replaced or converted; null when neither.
  static KDComplexUnit* Raise(KDComplexUnit& ioDead, uint32_t inPlayer);
  static void PlaceRisen(KDComplexUnit& ioRisen, float inX, float inY);
};
