// The small filters ("screens") that unit searches ask whether a tile or a
// unit qualifies, the tile record sorted tile lists hold, and the orders
// they are sorted by. Simulation thread, world lock held.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDUnitCollection.h"

class KDComplexUnit;
class KDTechTree;
class KDUnit;
class KDUnitClass;

/// A tile on a given continent and path area; the base accepts nothing.
class KDFOLocationScreenBase {
 public:
  KDFOLocationScreenBase(uint16_t inContinentId, uint16_t inAreaId, bool inNeedsTile)
      : mContinentId(inContinentId), mAreaId(inAreaId), mNeedsTile(inNeedsTile ? 1 : 0) {}
  virtual ~KDFOLocationScreenBase() = default;
  virtual bool Accept(const U2DPoint& inTile) const {
    (void)inTile;
    return false;
  }
  /// The point's nearest tile.
  virtual bool AcceptPoint(const GE2DPoint& inPoint) const;

 protected:
  /// The tile test and the continent test the screens share.
  bool AcceptTileAndContinent(const U2DPoint& inTile) const;

  uint16_t mContinentId;  ///< 0 = any
  uint16_t mAreaId;       ///< 0 = any
  uint8_t mNeedsTile;
};

/// Continent and path area by their ids.
class KDFOLocationScreenEnsureContinentAndPathArea : public KDFOLocationScreenBase {
 public:
  using KDFOLocationScreenBase::KDFOLocationScreenBase;
  bool Accept(const U2DPoint& inTile) const override;
};

/// Continent, and the land or water group of the path area.
class KDFOLocationScreenEnsureContinentAndPathOverlay : public KDFOLocationScreenBase {
 public:
  KDFOLocationScreenEnsureContinentAndPathOverlay(uint16_t inContinentId, uint16_t inGroupId, bool inNeedsTile,
                                                  bool inLandGroups)
      : KDFOLocationScreenBase(inContinentId, inGroupId, inNeedsTile), mLandGroups(inLandGroups ? 1 : 0) {}
  bool Accept(const U2DPoint& inTile) const override;

 private:
  uint8_t mLandGroups;
};

/// Living units near a lost target, buildings only when the old target was
/// one.
class KDFOFindNewTargetNearOldTarget : public KDFOFindNewTargetScreenBase {
 public:
  KDFOFindNewTargetNearOldTarget(const KDComplexUnit& inOldTarget, float inMaxDistanceSquared);
  bool Accept(KDUnit& inUnit) override;

 private:
  const KDComplexUnit& mOldTarget;
  float mMaxDistanceSquared;
  bool mOldWasBuilding;
};

/// Living units strictly nearer to the searcher than its current target;
/// buildings only when the current target is one.
class KDFOFindNewTargetInMeleeRange : public KDFOFindNewTargetScreenBase {
 public:
  /// inDistance: the measure between the searcher and its current target.
  KDFOFindNewTargetInMeleeRange(const KDComplexUnit& inSearcher, const KDUnit* inTarget, float inDistance);
  bool PreTest(const KDUnit& inUnit) const override;
  bool Accept(KDUnit& inUnit) override { return PreTest(inUnit); }

 protected:
  /// The measure a candidate is compared with: the squared distance of the
  /// two positions.
  virtual float Measure(const KDUnit& inUnit) const;

  const KDComplexUnit& mSearcher;
  const KDUnit* mTarget;
  float mDistance;
  bool mTargetIsBuilding;
};

/// The same, measured as the attack orders measure a target
/// (KDGetSquaredDistanceToTarget).
class KDFOFindNewTargetInMeleeRangeForCollisionAttack : public KDFOFindNewTargetInMeleeRange {
 public:
  using KDFOFindNewTargetInMeleeRange::KDFOFindNewTargetInMeleeRange;

 protected:
  float Measure(const KDUnit& inUnit) const override;
};

/// The screen unit-class gatherings offer each class to; the base takes
/// none.
class KDUnitClassGathererBaseScreen {
 public:
  virtual ~KDUnitClassGathererBaseScreen() = default;
  virtual bool Accept(const KDUnitClass* inClass) const {
    (void)inClass;
    return false;
  }
};

/// Classes able to cast a calamity of a listed type: one of their commands
/// (the last first) is a power (record kind 5) of that type in the command
/// table.
class KDUnitClassGathererHasCalamityTypeScreen : public KDUnitClassGathererBaseScreen {
 public:
  KDUnitClassGathererHasCalamityTypeScreen(int32_t inCalamityType, const KDTechTree* inCommands)
      : mTypes{inCalamityType}, mCommands(inCommands) {}
  void AddType(int32_t inCalamityType) { mTypes.push_back(inCalamityType); }
  bool Accept(const KDUnitClass* inClass) const override;

 private:
  std::vector<int32_t> mTypes;
  const KDTechTree* mCommands;
};

/// The element of sorted tile lists.
struct KDTileRecord {
  int32_t mX = 0, mY = 0;
  uint16_t mPathAreaId = 0;
  uint16_t mGroupId = 0;
  int32_t mMode = 0;
};

/// Makes tile records; a felled tree in a forest area counts as the wanted
/// area when a tile beside it belongs there.
struct KDTileRecordMaker {
  uint16_t mWantedPathAreaId = 0;
  uint16_t mWantedGroupId = 0;
  int32_t mMode = 0;  ///< 2: land groups, else water groups
};
KDTileRecord KDMakeTileRecord(const KDTileRecordMaker& inMaker, const U2DPoint& inTile);
/// a holds the key and b does not: records of the wanted area sort first.
bool KDTileRecordHasId(uint16_t inKey, const KDTileRecord& inA, const KDTileRecord& inB);
bool KDAnyZeroEntry(const std::vector<int32_t>& inValues);
/// Some goal of the unit's list builds or repairs (goal type 4).
bool KDHasGoalOfType4(KDComplexUnit& inUnit);

/// Increasing squared distance from a unit's position.
struct KDCompareTilesByDistanceFromUnit {
  explicit KDCompareTilesByDistanceFromUnit(const KDUnit& inUnit);
  bool operator()(const U2DPoint& inA, const U2DPoint& inB) const;
  bool operator()(const GE2DPoint& inA, const GE2DPoint& inB) const;
  GE2DPoint mFrom;
};
/// Increasing squared distance (integers) from a reference tile.
struct KDCompareTilesByDistanceFromPoint {
  U2DPoint mFrom;
  bool operator()(const U2DPoint& inA, const U2DPoint& inB) const;
};
/// A compass direction (0 to 7) from a reference tile, with its key.
struct KDDirectionKey {
  int32_t mDirection = 0;
  int32_t mKey = 0;
};
/// Increasing key (decreasing when reversed); for equal keys, the step from
/// the reference tile in each direction nearer the target first (farther
/// first when reversed).
struct KDCompareDirectionsByKeyThenDistance {
  U2DPoint mReference;
  GE2DPoint mTarget;
  bool mReverse = false;
  bool operator()(const KDDirectionKey& inA, const KDDirectionKey& inB) const;
};
