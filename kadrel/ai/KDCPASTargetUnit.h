// A target candidate of an attack subgroup: one enemy unit found round the
// subgroup's units, held alive by a reference until the subgroup lets go.
// Records come from one pool (250 per block until the combat manager sets
// 512 per block, at most 25 blocks; beyond that a record is made and deleted
// alone). Also the target screens the subgroup kinds collect with, and the
// prejudice record the air kinds hand to their unit controllers.
// Simulation thread; never saved (a loaded subgroup scans again).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UMemoryPool.h"
#include "engine/u/U2DPoint.h"

class KDComplexUnit;
class KDComputerPlayer;
class KDCPAttackSubGroup;
class KDUnit;

class KDCPASTargetUnit {
 public:
  KDCPASTargetUnit() = default;
  virtual ~KDCPASTargetUnit();
  KDCPASTargetUnit(const KDCPASTargetUnit&) = delete;
  KDCPASTargetUnit& operator=(const KDCPASTargetUnit&) = delete;

  /// A record from the pool holding the unit; both counts 0.
  static KDCPASTargetUnit* Make(KDComplexUnit* inUnit);
  /// Clears the record and gives it back (a record made outside the pool is
  /// deleted).
  static void Release(KDCPASTargetUnit* inRecord);
  /// The combat manager's size: 512 per block, 25 blocks; refused while a
  /// record is taken.
  static bool ConfigurePool(uint32_t inPerBlock, uint32_t inMaxBlocks);
  /// Frees the blocks when no record is taken (a shutdown step).
  static bool ShutdownPool();
  static UMemoryPool<KDCPASTargetUnit>& GetPool();

  void SetUnit(KDComplexUnit* inUnit);
  void Clear();
  KDComplexUnit* GetUnit() const { return mUnit; }

  int32_t mUnitID = 0;
  int32_t mNeighbourCount = 0;  ///< other candidates within 1.8 tiles
  int32_t mEngagerCount = 0;    ///< the subgroup's units that can engage it
  int32_t mPriority = 0;

 private:
  KDComplexUnit* mUnit = nullptr;  ///< one reference
};

/// A prejudice: a controller favours targets of the class it matches. The
/// AI kind decides when set, else the armour category, else the class id.
struct KDCPAttackSubGroupUnitPrejudice {
  virtual ~KDCPAttackSubGroupUnitPrejudice() = default;
  int32_t mClassID = 0;
  int32_t mAIKind = 0;
  int32_t mArmourCategory = 0;
};

/// What the screens share: the subgroup, its computer player, the player
/// whose units are always accepted (-1 none) and whether other enemies are.
struct KDCPASGTargetScreenBase {
  KDCPAttackSubGroup* mSubGroup = nullptr;
  KDComputerPlayer* mOwner = nullptr;
  int32_t mAcceptedPlayer = -1;
  uint8_t mAcceptEnemies = 0;
  /// Being removed, not a player's enemy, or not attackable at all.
  bool PassesCommonTest(const KDComplexUnit& inUnit) const;
  /// Units that need an attachment count only with it in place.
  static bool PassesAttachmentRule(const KDComplexUnit& inUnit);
  /// On the middle difficulty units not flagged always-checked pass unseen.
  bool PassesVisibilityRule(const KDComplexUnit& inUnit) const;
};

struct KDCPASGTargetScreenAir : KDCPASGTargetScreenBase {
  bool operator()(const KDComplexUnit& inUnit) const;
};

struct KDCPASGTargetScreenHelicopter : KDCPASGTargetScreenBase {
  bool operator()(const KDComplexUnit& inUnit) const;
};

struct KDCPASGTargetScreenSea : KDCPASGTargetScreenBase {
  uint8_t mUseStrictTest = 0;
  uint8_t mStrictAnswer = 0;
  uint8_t mAllowBarriers = 0;
  bool operator()(const KDComplexUnit& inUnit) const;
};

struct KDCPASGTargetScreenLand : KDCPASGTargetScreenBase {
  U2DPoint mPoint{0, 0};
  uint8_t mAcceptOtherBarriers = 0;
  uint8_t mAcceptBarriersType25 = 0;
  uint8_t mCheckBarrierDistance = 0;
  bool operator()(const KDComplexUnit& inUnit) const;
};

/// The units of the map's unit grid in the tile rectangle (inclusive; a
/// larger unit by its footprint) that are not the screen owner's, live, and
/// accepted by the screen; with inRemoveDuplicates a unit listed by several
/// grid cells stays once. Returns the number of units in the list.
template <typename Screen>
uint32_t KDCPASGCollectUnitsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop,
                                   std::vector<KDUnit*>& outUnits, const Screen& inScreen, bool inRemoveDuplicates);

/// Whether the unit is a wall-like building the screens treat apart.
bool KDCPASGIsBarrierBuilding(const KDComplexUnit& inUnit);
