// The infiltration (kind 20): a location power that gives its player sight
// of an area. An infiltrator unit is placed at the target tile and a circle
// of vision opens around the target over the growth time, stays open for
// the hold time and closes again over the growth time. The blackout
// (kind 29) keeps all of it but the vision step: it takes the sight of the
// hostile players away instead. Game data once loaded; simulation thread,
// under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;
class KDPlayer;

class KDCCInfiltration : public KDLocationCalamityClass {
 public:
  bool IsInfiltration(int32_t, int32_t) const override { return true; }
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  bool Start(KDCalamity& ioCalamity) override;
  /// Redraws the current circle (also after a load).
  void ApplyEffect(KDCalamity& ioCalamity) override;
  /// A loaded game's tiles hold only what was explored: the centre's sight
  /// and the open circle come back as they stood, the progress untouched.
  void RestoreEffects(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override { return mVisionRadius; }
  /// Any existing tile, seen or not.
  bool IsTileTargetable(const RTSTile* inTile, const KDPlayer*) const override { return inTile != nullptr; }
  /// Refused for a caster that is dead or disabled; else any existing tile.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;

  /// One step of the circle: the vision of the last radius goes, the
  /// progress grows by the time, the vision of the new radius comes; 7 once
  /// the closing circle has shrunk to nothing, else 0.
  virtual int32_t StepVision(KDCalamity& ioCalamity, float inElapsed);

  // Game data, from the record.
  KDSoundObject* mOpeningSound = nullptr;
  KDSoundObject* mClosingSound = nullptr;
  int32_t mEffectIndex = -1;
  float mVisionRadius = 0.0f;
  float mHoldTime = 0.0f;    ///< ms
  float mGrowthTime = 0.0f;  ///< ms
  int32_t mInfiltratorClass = 0;

 protected:
  /// The radius at the progress: growing while opening, shrinking while
  /// closing.
  float RadiusAt(const KDCalamity& inCalamity) const;
  /// Adds the growth to the progress, at most the growth time.
  void Grow(KDCalamity& ioCalamity, float inElapsed) const;
  /// Whether the player's sight is what the local screen shows.
  static bool IsShownLocally(const KDPlayer& inPlayer);
  /// The sight of the target's tile that the start gives; null without a
  /// player.
  static KDPlayer* AddCentreVision(KDCalamity& ioCalamity);
};

class KDCCBlackout : public KDCCInfiltration {
 public:
  /// The hostile players' sight of the growing circle goes, where it rests
  /// on the tile's last count; 7 once the progress passes the growth time.
  int32_t StepVision(KDCalamity& ioCalamity, float inElapsed) override;
  /// Only the centre's sight: the darkened tiles were saved dark.
  void RestoreEffects(KDCalamity& ioCalamity) override;
};
