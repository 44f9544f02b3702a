// One attack group of a computer player: an ordered set of attack
// subgroups, the orders they leave for the group, the group's task and a
// continent id. A task group (continent id 0) is made for a task and
// recruits through the unit selector; a continent group gathers the free
// units of one continent. The group also names the controller kind of each
// unit class and the subgroup kind of each class.
//
// Simulation thread, inside the tick; owned by the attack commander and
// saved with it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/ai/KDCPAGOrder.h"
#include "kadrel/ai/KDCPAGTask.h"

class FSBasicFile;
class KDCPAttackCommander;
class KDCPASGAir;
class KDCPASGLand;
class KDCPASGSea;
class KDCPCombatManager;
class KDCPILocation;
class KDCPIntelligencePlayerFile;
class KDCPAttackSubGroup;
class KDCPCombatStrategy;
class KDCPUnitSelectionGroup;
class KDComplexUnit;
class KDComputerPlayer;
class KDUnitClass;

class KDCPAttackGroup {
 public:
  static constexpr int32_t kMaxUnitsPerContinentSubGroup = 10;
  static constexpr float kOfferDistanceSquared = 324.0f;  ///< 18 tiles

  explicit KDCPAttackGroup(KDCPAttackCommander* inCommander);
  virtual ~KDCPAttackGroup();
  KDCPAttackGroup(const KDCPAttackGroup&) = delete;
  KDCPAttackGroup& operator=(const KDCPAttackGroup&) = delete;

  /// The subgroup kind of a class: 0 land (or role 27); water: 7 for type
  /// 182, 3 transports, 6 kind 10, else 1; not air: 100 none; air: 8 for
  /// type 660, 4 transports, 5 hovering, else 2.
  static int32_t GetSubGroupKind(const KDUnitClass* inClass);
  /// The controller kind (0 to 16) the factory makes for a unit of the class.
  static int32_t GetControllerKind(const KDUnitClass* inClass);
  /// A new subgroup of the kind with one reference for the caller; null for
  /// a kind no subgroup is made of.
  KDCPAttackSubGroup* MakeSubGroup(int32_t inKind);
  /// A transport subgroup serving the land subgroup, not referenced for the
  /// caller; null when none can be had.
  KDCPAttackSubGroup* CreateTransportFor(KDCPASGLand& ioLand);
  /// The sea between the land subgroup's crossing points (the first water
  /// region touching both shores), where its ships are asked for; 0 when
  /// the crossing is not known or no such sea exists.
  static uint16_t FindCrossingOcean(const KDCPASGLand& inLand);

  void Update(uint32_t inNow);
  bool AddUnit(KDComplexUnit* inUnit);
  bool OfferUnit(int32_t inArg, KDComplexUnit* inUnit);
  bool RemoveUnit(KDComplexUnit* inUnit);
  void Recruit(const KDCPCombatStrategy& inStrategy, const std::vector<int32_t>& inUnitIDs);
  void DropTargetPlayer(const KDPlayer* inPlayer, bool inDisband);
  void RemoveSubGroup(KDCPAttackSubGroup* inSubGroup);
  bool MergeSubGroups(KDCPAttackSubGroup* inTarget, KDCPAttackSubGroup* inSource, bool inForce);
  void SplitSubGroup(KDCPAttackSubGroup* inSubGroup);
  void InvalidateOrdersOf(const KDCPAttackSubGroup* inSubGroup);
  /// Carries out one order; every order counts as handled.
  bool ExecuteOrder(KDCPAGOrder& ioOrder, uint32_t inNow);
  void QueueOrder(const KDCPAGOrder& inOrder) { mOrders.push_back(inOrder); }
  /// Gives the subgroup its next task: land and helicopter subgroups,
  /// fleets and aircraft each choose their own way; other kinds get none.
  void ChooseTask(KDCPAttackSubGroup& ioSubGroup);
  /// The target player's army locations the intelligence knows.
  void GatherTargetAreas(std::vector<KDCPILocation>& outAreas) const;
  /// For a task group whose location lies on the map: the first target area,
  /// from the last gathered, that the subgroup can reach.
  bool ChooseLandTarget(KDCPASGLand& ioSubGroup, const KDCPILocation& inFrom, KDCPILocation& outTarget);
  /// Aircraft take the first reachable target area, counted from the last;
  /// other subgroups the first area.
  bool ChooseAirTarget(KDCPAttackSubGroup& ioSubGroup, const KDCPILocation& inFrom, KDCPILocation& outTarget);

  KDCPAttackSubGroup* FindSubGroupOfUnit(const KDComplexUnit* inUnit) const;
  KDCPAttackSubGroup* FindSubGroupByID(int32_t inID) const;
  void CollectUnits(std::vector<KDComplexUnit*>& outUnits) const;
  bool ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew);
  bool IsContinentGroupHolding(const KDComplexUnit* inUnit) const;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void RecomputeContinent();
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  uint32_t GetChecksum() const;

  bool IsEmpty() const { return mDisbanded != 0 || mSubGroups.empty(); }
  bool IsTaskGroup() const { return mContinentID == 0; }
  KDPlayer* GetTargetPlayer() const { return mTask.mTargetPlayer; }
  KDCPAttackCommander* GetCommander() const { return mCommander; }
  KDComputerPlayer* GetPlayer() const;
  const std::vector<KDCPAttackSubGroup*>& GetSubGroups() const { return mSubGroups; }
  const std::deque<KDCPAGOrder>& GetOrders() const { return mOrders; }

  std::vector<KDCPAttackSubGroup*> mSubGroups;  ///< one reference each
  std::deque<KDCPAGOrder> mOrders;
  KDCPAGTask mTask;
  KDCPAttackCommander* mCommander;  ///< owner
  int32_t mGroupID;
  uint16_t mContinentID = 0;
  uint8_t mDisbanded = 0;

 private:
  void BuildSubGroups(const KDCPUnitSelectionGroup& inSelection);
  /// Buys improvements for the classes of the selection, in ascending id:
  /// for the first ImprovementClassesPerAttack of them, the attribute at
  /// place i (ascending, of the first ImprovementAttributesPerClass the
  /// player can improve) gets up to i + 1 levels, as far as it can pay.
  void BuyImprovements(const KDCPUnitSelectionGroup& inSelection);
  void ChooseLandSubGroupTask(KDCPASGLand& ioSubGroup);
  void ChooseSeaSubGroupTask(KDCPASGSea& ioSubGroup);
  void ChooseAirSubGroupTask(KDCPASGAir& ioSubGroup);
  /// Kind 8: back to the subgroup's gathering point, or its centre when that
  /// point is off the map.
  static void SetReturnTask(KDCPAttackSubGroup& ioSubGroup, KDCPAGTask& ioTask);
  KDCPCombatManager* GetCombatManager() const;
  KDCPIntelligencePlayerFile* GetTargetFile() const;
  void AssignContinentTask(KDCPAttackSubGroup& ioSubGroup, KDComplexUnit* inUnit, bool& ioResult);
};
