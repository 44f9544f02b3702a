// One attack subgroup of an attack group: units of one movement kind (land,
// sea, air, transports, helicopters, submarines) that take one task at a
// time, recruit through the personnel pool and think on their own timer.
// Reference counted: its group and the orders that name it hold it.
//
// This is the base every subgroup kind builds on. It keeps the units, the
// task, the state and the recruiting request, and thinks in the simplest
// way: it takes the units its request has delivered, asks its group for a
// task when it has none, and moves in formation to the place of a new task.
// Target choice, route planning, splitting by kind and the per-unit
// controllers come with the kinds.
//
// Simulation thread, inside the tick; saved with its group.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPPersonnel.h"

class FSBasicFile;
class KDCPAttackFormation;
class KDCPAttackGroup;
class KDComplexUnit;
class KDUnitGoal;

class KDCPAttackSubGroup : public UReferenceCounter {
 public:
  /// Subgroup kinds; kNone for a class no subgroup holds.
  enum Kind : int32_t {
    kLand = 0, kSea = 1, kAir = 2, kSeaTransport = 3, kAirTransport = 4, kHelicopter = 5, kSubmarine = 6,
    kSeaSpecial = 7, kAirSpecial = 8, kNone = 100
  };
  /// States the group and the combat manager look at.
  static constexpr int32_t kStateFinished = 2006;
  static constexpr int32_t kStateGathering = 3000;
  static constexpr int32_t kStateWaiting = 3004;
  static constexpr uint32_t kThinkInterval = 2000;  ///< game ms

  KDCPAttackSubGroup(KDCPAttackGroup* inGroup, int32_t inKind);
  ~KDCPAttackSubGroup() override;
  KDCPAttackSubGroup(const KDCPAttackSubGroup&) = delete;
  KDCPAttackSubGroup& operator=(const KDCPAttackSubGroup&) = delete;

  int32_t GetID() const { return mID; }
  int32_t GetKind() const { return mKind; }
  KDCPAttackGroup* GetGroup() const { return mGroup; }
  const std::vector<KDComplexUnit*>& GetUnits() const { return mUnits; }
  int32_t GetUnitCount() const { return static_cast<int32_t>(mUnits.size()); }
  bool HasUnits() const { return !mUnits.empty(); }
  const KDCPAGTask& GetTask() const { return mTask; }
  bool HasValidTask() const { return mTask.mValid != 0; }
  void ClearTaskValid() { mTask.mValid = 0; }

  /// Takes a reference on the unit; a unit held already is not added again.
  virtual bool AddUnit(KDComplexUnit* inUnit);
  /// Lets go of the unit; true when it was held.
  virtual bool RemoveUnit(const KDComplexUnit* inUnit);
  bool ContainsUnit(const KDComplexUnit* inUnit) const;
  /// The old unit's place goes to the new one; true when the old was held.
  virtual bool ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew);
  /// The mean of the living units' positions; (0, 0) without units.
  void GetCentre(float& outX, float& outY) const;
  /// The continent id most of the units stand on (the smallest among equal
  /// counts); 0 when none does.
  uint16_t GetDominantContinent() const;

  virtual void AssignTask(const KDCPAGTask& inTask);
  /// Whether the task still holds: set, and its target unit alive or its
  /// place on the map.
  virtual bool CheckTask(uint32_t inNow);
  /// Files a personnel request for the units and classes; the units arrive
  /// at the next thinks.
  virtual void RequestUnits(const std::vector<int32_t>& inUnitIDs, const std::vector<int32_t>& inObjectTypes);
  /// Units asked for and not delivered yet.
  bool HasUnitsOnTheWay() const;
  virtual void Think(uint32_t inNow);
  virtual void SetState(int32_t inState, uint32_t inNow);
  int32_t GetState() const { return mState; }
  uint32_t GetNextThinkTime() const { return mNextThinkTime; }
  void SetUnitUpdatesSuspended(bool inOn) { mUnitUpdatesSuspended = inOn ? 1 : 0; }
  bool AreUnitUpdatesSuspended() const { return mUnitUpdatesSuspended != 0; }
  /// Whether the unit leads the subgroup; the base has no leads.
  virtual bool IsLead(const KDComplexUnit*) const { return false; }
  /// Gives a unit of the subgroup the goal in place of what it does; one
  /// work unit. False, and the goal dropped, for a unit not held or dead.
  virtual bool IssueGoal(KDComplexUnit* inUnit, std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue,
                         int32_t inAction);
  /// Arranges the units and sends them to their slots around the point.
  void MoveInFormation(const U2DPoint& inPoint);
  KDCPAttackFormation& GetFormation() { return *mFormation; }
  /// The units this subgroup gives up in a split; the base gives none.
  virtual void ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) const;
  /// Moves the units into the other subgroup.
  void SplitInto(const std::vector<KDComplexUnit*>& inUnits, KDCPAttackSubGroup& ioOther);

  /// The base has no way home of its own; the kinds send their units back.
  virtual void ReturnHome() {}
  /// The units go back to the personnel pool.
  virtual void Disband();
  /// Lets go of every unit without handing it anywhere.
  void ReleaseAllUnits();
  /// Cancels the recruiting request and lets go of the units.
  virtual void Shutdown();

  /// Kind is written by the group; this is the rest: id, mode value, never
  /// return home, state, next think, suspended, task, unit ids, request id,
  /// the point last moved to.
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;

  int32_t mModeValue = 0;          ///< 2: attacking, left out of the units handed to defence
  uint8_t mNeverReturnHome = 0;
  uint32_t mTaskRecheckTime = 0;   ///< game ms; not saved

 protected:
  KDCPPersonnel* GetPersonnel() const;
  void TakeDeliveredUnits();

  KDCPAttackGroup* mGroup;  ///< owner, not counted
  int32_t mKind;
  int32_t mID;
  int32_t mState = 0;
  uint32_t mNextThinkTime = 0;
  uint8_t mUnitUpdatesSuspended = 0;
  KDCPAGTask mTask;
  std::vector<KDComplexUnit*> mUnits;  ///< one reference each
  KDCPPersonnelRequestRef mRequest;
  std::unique_ptr<KDCPAttackFormation> mFormation;
  U2DPoint mMovedTo{0, 0};  ///< where the units were last sent
  std::vector<int32_t> mSavedUnitIDs;  ///< between Restore and RepairPointers
  int32_t mSavedRequestID = 0;
};
