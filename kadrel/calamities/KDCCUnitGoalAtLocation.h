// The unit goal at a location (kind 31): keeps its record's parameters as
// lists and, for type 76, gives its caster an attack-ground order at the
// target point, appended to its first goal queue (the caster's own attack
// then does the work). A type-76 cast without a caster gives no order but
// still starts. Every place is a valid target. Game data once loaded;
// simulation thread, under the world write lock. Times are ms.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"

class KDGraphicEffect;
class KDSoundObject;

class KDCCUnitGoalAtLocation : public KDLocationCalamityClass {
 public:
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// Type 76: sqrt(2 f^2) of the first float; others the first float.
  float GetAreaRadius() const override;
  bool IsValidTargetTile(KDComplexUnit*, KDUnit*, int32_t, int32_t) override { return true; }
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  // Game data, from the record.
  std::vector<KDGraphicEffect*> mGraphicEffects;  ///< the record's effects above 0; the table owns them
  std::array<KDSoundObject*, 2> mSounds{};
  std::array<float, 5> mFloats{};
  std::array<uint8_t, 4> mBytes{};
  std::array<int32_t, 5> mIntegers{};
};
