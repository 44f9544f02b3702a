// A group that carries one order to its members: made by an order for the
// units of one category in the player's selection, it holds the order's
// goal and action, gives each member its goal, lays the members out in its
// formation at the destination, asks one route per cluster of members,
// keeps the spots its members' goals claim, and disbands once it is empty
// and no route is pending. Simulation thread only, under the world lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kadrel/units/KDGroup.h"

class KDUGAttackUnit;
class KDUnit;
class KDUnitGoal;

/// Order actions of a group (behaviour-script action ids).
enum KDGroupOrderAction : int32_t {
  kkdgoaAttackEnemyUnit = 2001,
  kkdgoaAttackLocation = 2002,
  kkdgoaGatherResource = 4004,
  kkdgoaDropoffResource = 4011,
  kkdgoaIdle = 5000,
  kkdgoaDisband = 7001,
  kkdgoaGroupFinalRepath = 7002,
  kkdgoaPrepareToMove = 8000,
  kkdgoaFindUnexploredArea = 11002,
  kkdgoaUnloadTransport = 12001,
  kkdgoaHealUnit = 16001,
};

class KDActiveGroup : public KDGroup {
 public:
  explicit KDActiveGroup(KDPlayer* inOwner);
  /// Clears the members' links to the group.
  ~KDActiveGroup() override;

  /// TakeUnit without taking the unit out of its old group.
  void AddMember(KDComplexUnit* inUnit) override { TakeUnit(inUnit, false); }
  /// The group record, then the final-repath flag.
  ESResult Restore(FSBasicFile& inFile) override;
  void Clear() override;
  bool RemoveMember(KDComplexUnit* inUnit) override;
  ESResult Persist(FSBasicFile& outFile) const override;
  /// The members come back (which resets the motion values), then the
  /// saved facing; the goal finds its units; a group saved disbanded
  /// enters the owner's disbanded list again.
  void RepairPointers() override;
  void Update() override;
  /// What the order left in the group, written by the owner's record after
  /// the group's own: the order, its category, flags and facing, the spots
  /// the members' goals claim and the goal. Without it a loaded group moves
  /// its members at their own speeds and forgets its closing regroup.
  ESResult PersistOrder(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult RestoreOrder(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// One route per cluster of the listed units toward the goal's target;
  /// false when no cluster was formed.
  virtual bool RequestPaths(const std::vector<KDComplexUnit*>& inUnits);
  virtual bool RequestPathsForAll() { return RequestPaths(mMembers); }
  /// Units below 1 hit point, without class or of object type 1365 are
  /// never taken.
  virtual void TakeUnit(KDComplexUnit* inUnit, bool inLeaveOldGroup);
  virtual void ResetSpeeds();

  /// Forms the group from the source's members of the category (sorting 0:
  /// formation order, 1: increasing speed); with inOwnUnitsOnly only the
  /// members the group's owner holds are taken.
  void InitFromGroup(const KDGroup& inSource, int32_t inSorting, int32_t inCategory, int32_t inGoalType,
                     bool inOwnUnitsOnly = false);
  /// An order's group: a selection may hold another player's unit for
  /// inspection, which no order of the owner may reach.
  void FillFromSelection(const KDGroup& inSource, int32_t inSorting, int32_t inCategory, int32_t inGoalType) {
    InitFromGroup(inSource, inSorting, inCategory, inGoalType, true);
  }
  void SetGoal(std::unique_ptr<KDUnitGoal> inGoal, bool inQueueOrders);
  KDUnitGoal* GetGoal() const { return mGoal.get(); }
  void SetOrderAction(int32_t inAction) { mOrderAction = inAction; }
  int32_t GetOrderAction() const { return mOrderAction; }
  /// Gives every member its part of the order (KDActiveGroupOrders.cpp).
  void AssignOrder();
  /// The member's part of an attack on the target: weapon queues for an
  /// armed building, a take-off for an airplane on the ground, the attack
  /// (or a conversion, or siege fire on the target's ground) for others;
  /// nothing for a member that cannot harm the target.
  void OrderMemberToAttackUnit(KDComplexUnit& ioUnit, const KDUGAttackUnit& inGoal, KDUnit* inTarget);
  /// The special order of a one-class category (5 to 14) at the target or
  /// point: the nearest member with the energy for it casts the category's
  /// calamity, bombards the point, gives itself, attacks or converts; the
  /// others walk until the point is in their range; then the group is
  /// cleared (KDActiveGroupSpecialUnits.cpp).
  void OrderSpecialUnits(KDUnit* inTarget, const GE3DPoint& inPoint);
  /// Lays the formation out at the goal's target and sends each member to
  /// its slot.
  void MoveInFormation();
  /// A location goal behind the leader at its class's follow distance.
  void FollowUnit(KDComplexUnit* inLeader);
  void MoveBehindLeader(KDComplexUnit* inLeader) { FollowUnit(inLeader); }
  /// Lets the goal go and enters the owner's disbanded list (once).
  void Disband();
  void DeleteCurrentGoal();
  void ClearMembersPendingTargets();
  /// Removes members that cannot act now; returns how many stay.
  uint32_t RemoveInvalidMembers(bool inKeepMobileBuildings);
  /// Keeps the members that accept orders, live, are complete and can
  /// attack: they do damage or convert, carry fighters (class flag 42),
  /// have an attack mode, or are of a type that attacks by other means; the
  /// type bound to special category 7 attacks only in a group of it.
  void RemoveNonAttackers();
  /// Keeps the attackers that can convert the target (converters, or with
  /// inConvert any armed member the class lets convert it) or hurt it; the
  /// others that cannot hurt it and can walk go to the target's tile as a
  /// second group of the owner, acknowledged with inAcknowledge
  /// (KDActiveGroupPreparations.cpp).
  void SplitOffNonAttackers(KDUnit* inTarget, bool inConvert, bool inAcknowledge = false);
  /// Removes members without an attack and deployed members.
  void RemoveNonGroundAttackers();
  /// Removes members that cannot leave their place: buildings.
  void RemoveNonExplorers();
  /// Keeps the members that can let passengers out (they take orders, live
  /// and are transports); the others that can move walk to the tile in a
  /// group of their own. With inAcknowledge the owner acknowledges one of
  /// the kept members, drawn by the synchronized generator.
  void PrepareUnloadOrder(int32_t inColumn, int32_t inRow, bool inAcknowledge);
  void RemoveNonTransports(int32_t inColumn, int32_t inRow, bool inAcknowledge) {
    PrepareUnloadOrder(inColumn, inRow, inAcknowledge);
  }
  void KeepGroundAttackers() { RemoveNonGroundAttackers(); }
  void KeepExplorers() { RemoveNonExplorers(); }
  /// Keeps the citizens that take orders, live and may build the unit of
  /// the owner's technology entry (a land citizen any gate, else a class
  /// the entry lists as a builder); the others that can move walk to the
  /// tile as a group of their own, acknowledged with inAcknowledge.
  void PrepareBuildOrder(int32_t inTechID, int32_t inColumn, int32_t inRow, bool inAcknowledge);
  void RemoveNonBuilders(int32_t inTechID, int32_t inColumn, int32_t inRow, bool inAcknowledge) {
    PrepareBuildOrder(inTechID, inColumn, inRow, inAcknowledge);
  }
  /// Keeps the living land and naval citizens that take orders.
  void KeepCitizens();
  void RemoveNonCitizens() { KeepCitizens(); }
  /// Keeps the citizens that may gather; of the others, those that can hurt
  /// a game animal attack it as a second group, and the rest that can move
  /// (or, at an animal, stand in range of it) walk to it as a third.
  void PrepareGatherOrder(KDComplexUnit* inResource, bool inAcknowledge);
  void RemoveNonGatherers(KDComplexUnit* inResource, bool inAcknowledge) { PrepareGatherOrder(inResource, inAcknowledge); }
  /// Keeps the citizens that may work (deliver, build, gather); the others
  /// that can move walk to the tile.
  void PrepareCitizenOrderAt(int32_t inColumn, int32_t inRow, bool inAcknowledge);
  void RemoveNonCarriers(int32_t inColumn, int32_t inRow, bool inAcknowledge) {
    PrepareCitizenOrderAt(inColumn, inRow, inAcknowledge);
  }

  /// Lets the order's goal go and hands the group to its owner, which runs
  /// it from its next update (once, however often it is activated).
  void Activate();
  /// The members' tiles: member 0 always, the others as the filter admits
  /// them (1: classes without capability 1, 2: with it, else all). An empty
  /// group leaves the rectangle untouched.
  void GetMemberTileBounds(KDPositionBounds& ioBounds, int32_t inFilter) const;

  /// With inAcknowledge the owner acknowledges the order through a member
  /// drawn by the synchronized generator; nothing for an empty group.
  void AcknowledgeWithMember(bool inAcknowledge);

  void ReservePosition(const KDComplexUnit* inUnit, const GE3DPoint& inPoint);
  bool IsPositionTaken(const GE3DPoint& inPoint, const KDComplexUnit* inAsking) const;
  bool IsNearReservation(const GE3DPoint& inPoint) const;
  size_t GetReservationCount() const { return mReservations.size(); }

  // Motion values: the group's while it moves as a group, else the unit's own.
  float GetMaxVelocity(const KDComplexUnit* inUnit) const;
  float GetAcceleration(const KDComplexUnit* inUnit) const;
  float GetMaxAngularVelocity(const KDComplexUnit* inUnit) const;
  float GetAngularAcceleration(const KDComplexUnit* inUnit) const;
  float GetInverseAcceleration(const KDComplexUnit* inUnit) const;
  float GetInverseAngularAcceleration(const KDComplexUnit* inUnit) const;

  int32_t GetCategory() const { return mCategory; }
  bool IsDisbanded() const { return mDisbanded != 0; }
  bool IsFinalRepathDone() const { return mFinalRepathDone != 0; }
  bool UsesGroupMovement() const { return mGroupMovement != 0; }
  bool HasFacing() const { return mHasFacing != 0; }
  float GetFacing() const { return mFacing; }

 private:
  /// The walkers of a preparation: a new group of the owner with this
  /// group's formation and queue flag, walking to the tile (or the nearest
  /// footprint tile of inStanding there); null when none of them can go.
  KDActiveGroup* SendWalkers(const std::vector<KDComplexUnit*>& inWalkers, int32_t inColumn, int32_t inRow,
                             const KDUnit* inStanding);
  /// SendWalkers, then the walkers' acknowledgement with inAcknowledge.
  void SendWalkersAndAcknowledge(const std::vector<KDComplexUnit*>& inWalkers, int32_t inColumn, int32_t inRow,
                                 const KDUnit* inStanding, bool inAcknowledge);
  /// Living, able to move and not a mobile building.
  static bool IsWalker(const KDComplexUnit& inUnit);
  /// The four motion values of a member: max velocity, acceleration, max
  /// angular velocity, angular acceleration.
  static void GetUnitMotion(const KDComplexUnit* inUnit, float outValues[4]);

  // Saved by PersistOrder, not by the group's own record (the members'
  // motion values are derived from the members).
  std::multimap<uint32_t, GE3DPoint> mReservations;  ///< by unit id
  std::unique_ptr<KDUnitGoal> mGoal;
  int32_t mOrderAction = kkdgoaIdle;
  int32_t mCategory = 0;
  float mAverage[4] = {};  ///< max velocity, acceleration, max angular velocity, angular acceleration
  float mHighest[4] = {};
  float mLowest[4] = {};
  float mInverse[4] = {};
  float mCapFactor = 0.0f;
  float mFacing = 0.0f;
  uint8_t mDisbanded = 0;
  uint8_t mQueueOrders = 0;
  uint8_t mGroupMovement = 0;
  uint8_t mHasFacing = 0;
  // Saved.
  uint8_t mFinalRepathDone = 0;
  // Between RestoreOrder and RepairPointers only.
  uint32_t mRestoredMajor = 0;
  uint32_t mRestoredMinor = 0;
  uint8_t mRestoredDisbanded = 0;
};

/// Whether the unit belongs to the category of an order of the goal type.
bool KDActiveGroupTakesCategory(const KDComplexUnit* inUnit, int32_t inCategory, int32_t inGoalType);
/// Increasing planar distance from the point; ties by unit id.
bool KDAGIncreasingDistanceUnitSorter(const KDComplexUnit* inA, const KDComplexUnit* inB, const GE3DPoint& inPoint);
/// Increasing speed; units of one class upgrade by increasing hit points.
bool KDAGIncreasingVelocityUnitSorter(const KDComplexUnit* inA, const KDComplexUnit* inB);
