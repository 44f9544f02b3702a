// The continuous area of effect (kind 16): the one-time kind's area kept
// alive. Every update the units inside the area join or leave its contagion
// helper, whose functor hurts them in pulses. Types 56, 57 and 107 centre
// the area on a unit made for the calamity that drifts with the wind; type
// 40 keeps it at the target point. The target point follows the drifting
// unit, so that a cloud whose unit dies or leaves the world stays where the
// unit last was, in the running game and in a game loaded from it alike.
// Game data once loaded; simulation thread, under the world write lock.
// Times are ms.
#pragma once

#include <cstdint>
#include <memory>

#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"

class KDCCContinuousAreaOfEffect : public KDCCOneTimeAreaOfEffect {
 public:
  /// Types 56, 57 and 107 make their drifting unit at the target; a start
  /// without a caster is taken only from a class with a sound.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override { return mAreaRadiusValue; }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;

  /// Moves the drifting unit with the wind over the elapsed time.
  void Drift(KDCalamity& ioCalamity, float inElapsed) const;
  /// Whether the type's area centres on a drifting unit.
  bool Drifts() const { return mType == 56 || mType == 57 || mType == 107; }
  bool GoesOnWithoutTargetUnit(const KDCalamity&) const override { return Drifts(); }
  /// A load dropped the cloud (its caster left the world): its drifting
  /// unit, which only the cloud's end removes, leaves the world now.
  void RemoveOwnUnitsOfDropped(KDCalamity& ioCalamity) const;
  /// The drifting unit follows a replacement of itself.
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;

  // Game data, from the record.
  int32_t mSpawnClass = 0;
  float mAreaRadiusValue = 0.0f;

 private:
  /// Lets go of a drifting unit that died or left the world (or that a
  /// loaded game no longer has); the area stays at the target point.
  static void ReleaseLostUnit(KDCalamity& ioCalamity);
  /// Kills the drifting unit quietly and takes it off its owner's lists.
  static void RemoveDriftingUnit(KDUnit& ioUnit);
  /// Brings the helper's set up to date with the area.
  void RefreshArea(KDCalamity& ioCalamity);
};
