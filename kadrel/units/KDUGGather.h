// The gather order (goal type 6): a citizen, a fishing boat or a mining
// building works one resource and carries the load to a storage building,
// trip after trip, waiting near the resource while it is crowded. The
// behaviour script drives it through the goal's actions and conditions;
// the goal does the work of each gathering step. Simulation thread, under
// the world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/um/UMTypes.h"
#include "kadrel/units/KDUnitGoal.h"

class KDPlayer;

class KDUGGather : public KDUnitGoal {
 public:
  /// References are taken on both targets; the destination and the waiting
  /// area start at the resource's tile (the storage's without resource).
  KDUGGather(KDComplexUnit* inResource, KDComplexUnit* inStorage, uint8_t inPlayerInitiated, uint8_t inDropoffOnly);
  ~KDUGGather() override;
  KDUGGather(const KDUGGather&) = delete;

  void ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) override;
  /// The base's flag; when it is 0 the fallback action is Idle.
  uint8_t GetActiveFlag(int32_t& ioFallbackAction) override;
  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  /// The waiting area while waiting for a missing target, else the
  /// destination.
  void GetTargetPoint(GE3DPoint& outPoint) const override;
  /// 5 for a tree, else the base's.
  int32_t GetAuxLimit() const override;
  /// MoveToWaitingArea with a resource, MoveToStorage with only a storage,
  /// FindNewResource with neither.
  int32_t GetCommandID() const override;
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: resource id 4, storage id 4 (-1 without a valid
  /// unit), gathering 1, waiting area 12, waiting 1, destination 12,
  /// drop-off only 1. Without a valid resource both flags are written 0,
  /// except from 2.85 for a spent resource the goal still holds: then its
  /// flags are written, followed by whether such a resource is held 1 and,
  /// when it is, the spent unit's id 4, class id 4, owner -1 or 0..n 4,
  /// tile x 4 and y 4, position 12, yaw 4, model transformation 64, hit
  /// points 4, resource kind 4, resource amount 4 and flag byte 1.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  /// Whether the new path reaches the current target: the goal's active
  /// flag; a path that does not sends the unit Idle.
  void OnPathReady(KDComplexUnit* inUnit) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  void StartOnUnit(KDComplexUnit* inUnit) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  /// Land and naval citizens and mining buildings.
  bool CanStartOnUnit(KDComplexUnit* inUnit) override;
  void PerformWork(KDComplexUnit* inUnit) override;
  KDUnit* GetWorkTarget() const override;
  /// The resource.
  KDUnit* GetTargetUnit() const override;

  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);

  void SetResource(KDComplexUnit* inResource);
  void SetStorage(KDComplexUnit* inStorage);
  KDComplexUnit* GetResource() const { return mResource; }
  KDComplexUnit* GetStorage() const { return mStorage; }
  const GE3DPoint& GetDestination() const { return mDestination; }
  /// Chooses a waiting area in the free ring around the resource's
  /// footprint: nearest to the unit first, ties by tile (y, then x); tiles
  /// on the resource's own or a passable neighbouring sub-sector first.
  bool ChooseWaitingArea(KDComplexUnit& inUnit);
  /// MoveToStorage's state change, also run by a drop-off order given to a
  /// unit already gathering.
  void GoToStorage(KDComplexUnit& inUnit);
  /// Whether the resource has room for one more gatherer.
  bool HasOpenPosition(const KDComplexUnit& inUnit) const;
  /// Condition 4008, with its depletion event given once.
  bool IsResourceDepleted();

  /// What the goal keeps of a spent resource, which has left the world but
  /// still steers the goal until it takes another: where it stood, how it
  /// faced, its class, owner and the amounts it ended with.
  struct KDSpentResource {
    bool mHeld = false;
    uint32_t mUnitID = 0;
    uint32_t mClassID = 0;
    int32_t mOwner = -1;
    int32_t mTileX = 0;
    int32_t mTileY = 0;
    GE3DPoint mPosition;
    float mYaw = 0.0f;
    UMMatrix mTransformation;
    int32_t mHitPoints = 0;
    int32_t mResourceType = 0;
    int32_t mResourceAmount = 0;
    uint8_t mFlags = 0;
  };
  /// The held resource's record when it has left the world (not held while
  /// the resource is valid or none is held); a goal read from a file and not
  /// yet repaired gives the record it read.
  KDSpentResource GetSpentResource() const;

  // Saved, checksummed.
  GE3DPoint mWaitingArea;
  GE3DPoint mDestination;
  uint8_t mGathering = 0;
  uint8_t mWaiting = 0;
  uint8_t mDropoffOnly = 0;

 private:
  void StartGathering(KDComplexUnit& inUnit);
  void MoveToWaitingArea(KDComplexUnit& inUnit);
  void MoveToResource(KDComplexUnit& inUnit);
  void WaitForOpenPosition(KDComplexUnit& inUnit);
  void FindNewResource(KDComplexUnit& inUnit);
  void FindStorage(KDComplexUnit& inUnit, bool inFurther);
  void FindFarm(KDComplexUnit& inUnit);

  KDComplexUnit* mResource = nullptr;  ///< one reference
  KDComplexUnit* mStorage = nullptr;   ///< one reference
  // Derived: the ids read from a saved game, until RepairPointers.
  uint32_t mRestoredResourceID = 0xFFFFFFFFu;
  uint32_t mRestoredStorageID = 0xFFFFFFFFu;
  KDSpentResource mRestoredSpentResource;
};

/// The resource kinds: 1 any (a storage taking every kind), 2 food, 3 wood,
/// 4 to 6 the mined resources.
inline constexpr int32_t kkdResourceAny = 1;
inline constexpr int32_t kkdResourceFood = 2;
inline constexpr int32_t kkdResourceWood = 3;

/// A gatherer's rate: floor(|multiplier x gather value| + 0.5).
int32_t KDComputeGatherRate(float inGatherValue, float inMultiplier);
/// How many more units a crowded resource loses in one step: 0 while its
/// c gatherers are at most the base b, else 1 to 4 as c - b passes the
/// rounded steps (compared as unsigned numbers).
uint32_t KDComputeCrowdDrain(uint32_t inGatherers, uint32_t inBase, float inStep1, float inStep2, float inStep3);
/// A building of the player that takes the resource kind: placed, alive and
/// complete, with kind 1 (any) or the kind itself.
bool KDStorageTakesResource(const KDUnit& inStorage, int32_t inKind);
/// The player event kind of a resource running out (0 for none): 4 food
/// (not game, fish or farms), 7 for kind 4, 5 for kind 5.
int32_t KDDepletionEventKind(const KDUnit& inResource);
