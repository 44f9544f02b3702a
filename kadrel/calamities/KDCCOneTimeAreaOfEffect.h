// The one-time area of effect (kind 17): a location power that applies its
// one-time functor once, after an optional delay, to the units its area
// takes in. Many powers share it; the calamity type decides how the cast
// starts (a barrage or a volley fired by the caster, a bomb, a speed ramp,
// a single target ...), which units the area takes in and which places are
// valid targets. The continuous kind builds on its collections. Game data
// once loaded; simulation thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionFunctor.h"

class KDComplexUnit;
class KDContagionHelper;
class KDSoundObject;

class KDCCOneTimeAreaOfEffect : public KDLocationCalamityClass {
 public:
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  bool MarksInfectedUnits() const override { return mType != 79; }
  float GetAreaRadius() const override;
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  /// Type 53: whether the helper holds the unit.
  bool AffectsUnit(const KDCalamity& inCalamity, const KDUnit& inUnit) const override;
  bool UsesTargetRelation() const override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  /// The contagion manager passes the helper's units on.
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  /// The shot value: the reach of type 82.
  float GetKindRange() const override { return mShotValue; }

  /// The map tiles of the square around the target's tile, less those under
  /// a calamity immunity of the calamity's player when immunity blocks.
  void CollectAreaTiles(const KDCalamity& inCalamity, std::vector<U2DPoint>& outTiles) const;
  /// The units the type's area takes in around the point (list cleared).
  void CollectAreaUnits(const GE3DPoint& inPoint, float inRadius, std::vector<KDUnit*>& outUnits) const;
  /// Infects the area's eligible units through the helper, once.
  void ApplyArea(KDCalamity& ioCalamity);
  /// Makes the helper's set equal to the list (type 40 only adds); a unit
  /// joins when its class is in the target set and may be attacked.
  void SyncHelperUnits(KDContagionHelper& ioHelper, const std::vector<KDUnit*>& inUnits) const;
  /// The barrage's aim points: one at a random spot of each cell of a
  /// k x k grid over the radius (k = ceil(sqrt(shots))) that lies on the
  /// map, shuffled; the target alone when none does.
  void CollectBarragePoints(const GE3DPoint& inTarget, std::vector<GE3DPoint>& outPoints) const;
  /// The shot value as a bounded count.
  float GetBarrageShots() const;

  // Game data, from the record.
  KDSoundObject* mSound = nullptr;
  std::unique_ptr<KDContagionFunctor> mFunctor;
  int32_t mVisualEffect = -1;
  int32_t mSecondVisualEffect = -1;
  float mShotValue = 0.0f;  ///< shot count, range or grid size by type
  int32_t mRecordValue104 = 0;
  float mRadius = 0.0f;
  int32_t mRecordValue112 = 0;
  int32_t mApplyDelay = 0;  ///< ms; a quarter of the duration for type 65
  int32_t mRecordValue184 = 0;
  uint32_t mStartThreshold = 0;  ///< ms
  uint32_t mSquareHalfSize = 0;  ///< tiles
  int32_t mBombClass = 0;

 protected:
  /// The record fields both area kinds read.
  void ReadAreaFields(const KDRecord& inRecord);
  /// Whether the class is in the target set and may be attacked.
  bool IsTargetable(const KDUnit& inUnit) const;

 private:
  /// The per-type part of the start; false refuses it, and skipping the
  /// sound ends the start early (outSkipSound).
  bool StartByType(KDCalamity& ioCalamity, GE3DPoint& ioPoint, bool& outSkipSound);
  bool FireBarrage(KDCalamity& ioCalamity, KDComplexUnit& ioCaster);
  bool FireVolley(KDCalamity& ioCalamity, KDComplexUnit& ioCaster);
  bool DropBomb(KDCalamity& ioCalamity, GE3DPoint& ioPoint);
  /// Type 43: the target takes its hit points ten times over until it is
  /// dead or stops losing any.
  bool StrikeTarget(KDCalamity& ioCalamity);
  /// Type 65: the caster's speed bonus follows the elapsed share.
  void RampSpeed(KDCalamity& ioCalamity) const;
};
