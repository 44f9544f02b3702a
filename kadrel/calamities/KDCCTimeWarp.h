// The time warp (kind 14): the target unit is disabled and loses its
// orders, flickers, leaves the map after three seconds and comes back three
// seconds before the end near the tile it left, at its old height above
// the ground and facing, flickering again until the end. The return runs
// only once the unit has left (in the same update when both are due). At
// the end the unit shows no tint. Per calamity: mTileX/Y the tile it left,
// mFloat1 the flicker countdown (ms) and, while away, its height above the
// ground, mFloat2 its yaw, mBool1 gone, mBool2 returned, mInteger2 -1 ends
// it. Game data once loaded; simulation thread, under the world write
// lock. Times are ms; distances are tiles.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCTimeWarp : public KDUnitCalamityClass {
 public:
  static constexpr float kFlickerStart = 10.0f;
  static constexpr float kLeaveTime = 3000.0f;

  /// Refused without a living target.
  bool Start(KDCalamity& ioCalamity) override;
  /// A unit still away (the power removed early) comes back first.
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  /// The flicker flag is not in the unit's saved record: it follows from
  /// the phase.
  void OnCalamityLoaded(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// A unit in the world in the target set, not the caster.
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  void SendAway(KDCalamity& ioCalamity);
  /// Near the tile it left; with no place it is removed.
  void BringBack(KDCalamity& ioCalamity);
  /// Starts the warp sound at the point, held as the first or second sound.
  void StartWarpSound(const GE3DPoint& inPoint, KDCalamity& ioCalamity, bool inFirst);

  // Game data, from the record.
  KDSoundObject* mFirstSound = nullptr;  ///< media only
  KDSoundObject* mWarpSound = nullptr;
  int32_t mReturnRadius = 0;
};

/// The two tints a flickering unit switches between.
inline constexpr GEColor kkdWarpTint{0.484375f, 0.0f, 0.734375f, 1.0f};
inline constexpr GEColor kkdNoWarpTint{0.0f, 0.0f, 0.0f, 1.0f};
