// The loading orders: units board a transport (goal type 7) or garrison in
// a building (goal type 12). One order is cloned to the container and to
// every unit to load; the clones share one list of the units still to be
// taken in, with the rendezvous tiles and the loading distance. A garrison
// consumes its units and may upgrade the building once it is complete.
// Simulation thread, under the world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/UReferenceContainer.h"
#include "kadrel/units/KDUnitGoal.h"

class KDUCTransport;

/// The units a loading order still has to take in; each member holds one
/// reference. Shared by the clones of one order.
struct KDLoadableUnits {
  UReferenceContainer<KDComplexUnit> mUnits;
  std::vector<uint32_t> mPendingIDs;  ///< read from a saved game until RepairPointers
};

class KDUGLoadContainer : public KDUnitGoal {
 public:
  ~KDUGLoadContainer() override;
  KDUGLoadContainer(const KDUGLoadContainer&) = delete;

  // The base's operations.
  /// AddUnit of the loadable list.
  void AddUnit(KDComplexUnit* inUnit) override;
  void ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool AcceptsUnits() const override { return true; }
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = mDestination; }
  int32_t GetAuxLimit() const override { return 6; }
  /// PrepareToMove.
  int32_t GetCommandID() const override { return 8000; }
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: container id 4, n 4, n unit ids, distance 4,
  /// destination 12, container tile 8, unit tile 8.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  void EndOnUnit(KDComplexUnit* inUnit) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }

  // The loading goals' own operations.
  virtual int32_t GetUsedRoom() const = 0;
  virtual int32_t GetCapacity() const = 0;
  virtual bool IsInContainer(const KDComplexUnit* inUnit) const = 0;
  virtual int32_t GetRoomStillNeeded() const = 0;
  virtual int32_t GetFreeRoom() const = 0;
  virtual bool IsLoadableUnit(const KDComplexUnit* inUnit) const;
  virtual bool LoadUnit(KDComplexUnit* inUnit) = 0;
  virtual void ComputeMinimumLoadingDistance() = 0;
  virtual void ComputeRendezvous() = 0;

  /// The conditions both kinds answer, then the base's.
  static KDUnitConditionFunction FindContainerConditionTest(int32_t inConditionID);

  /// Adds the unit with a reference unless it is already listed.
  void AddLoadableUnit(KDComplexUnit* inUnit);
  void AddUnits(const std::vector<KDComplexUnit*>& inUnits);
  void RemoveLoadableUnit(KDComplexUnit* inUnit);
  void ClearLoadableUnits();
  /// A listed unit close enough to the container, with no obstacle on the
  /// tile line between them.
  bool IsWithinLoadingDistance(const KDComplexUnit* inUnit) const;
  const UReferenceContainer<KDComplexUnit>& GetLoadableUnits() const { return mLoadable->mUnits; }
  KDComplexUnit* GetContainer() const { return mContainer; }
  /// The loading goal at the front of the container's queue 0, or null.
  KDUGLoadContainer* GetContainerGoal() const;

  // Saved, checksummed.
  GE3DPoint mDestination;
  U2DPoint mContainerTile{0, 0};
  U2DPoint mUnitTile{0, 0};
  float mMinLoadingDistanceSquared = 0.0f;

 protected:
  KDUGLoadContainer(uint8_t inGoalType, KDComplexUnit* inContainer, uint8_t inPlayerInitiated);
  /// A clone: the same container, shared list, tiles and distance.
  KDUGLoadContainer(const KDUGLoadContainer& inOther, int);
  void SetContainer(KDComplexUnit* inContainer);

  std::shared_ptr<KDLoadableUnits> mLoadable;
  KDComplexUnit* mContainer = nullptr;  ///< one reference
  uint32_t mRestoredContainerID = 0xFFFFFFFFu;
};

class KDUGLoadTransport : public KDUGLoadContainer {
 public:
  /// One order for the units: sorted by id without duplicates; the
  /// rendezvous and the distance are computed.
  KDUGLoadTransport(KDComplexUnit* inTransport, std::vector<KDComplexUnit*> inUnits, uint8_t inPlayerInitiated);
  /// The restore form.
  explicit KDUGLoadTransport(uint8_t inPlayerInitiated) : KDUGLoadContainer(kkdugtLoadTransport, nullptr, inPlayerInitiated) {}

  std::unique_ptr<KDUnitGoal> Clone() const override;
  void AppendDebugText(std::string& ioText) const override { ioText += "Load Transport"; }
  void GetDebugDetails(std::string& ioText) const override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override { return FindConditionTest(inConditionID); }
  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);

  int32_t GetUsedRoom() const override;
  int32_t GetCapacity() const override;
  bool IsInContainer(const KDComplexUnit* inUnit) const override;
  int32_t GetRoomStillNeeded() const override;
  int32_t GetFreeRoom() const override;
  bool LoadUnit(KDComplexUnit* inUnit) override;
  /// (loading radius + half the first unit's size) squared, rounded up.
  void ComputeMinimumLoadingDistance() override;
  void ComputeRendezvous() override;

 private:
  KDUGLoadTransport(const KDUGLoadTransport& inOther, int) : KDUGLoadContainer(inOther, 0) {}
};

class KDUGLoadGarrison : public KDUGLoadContainer {
 public:
  /// One order for the units; rendezvous, distance and validity computed.
  KDUGLoadGarrison(KDComplexUnit* inBuilding, std::vector<KDComplexUnit*> inUnits, uint8_t inPlayerInitiated);
  explicit KDUGLoadGarrison(uint8_t inPlayerInitiated) : KDUGLoadContainer(kkdugtLoadGarrison, nullptr, inPlayerInitiated) {}

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override { ioText += "Load Garrison"; }
  void GetDebugDetails(std::string& ioText) const override;
  void Update(KDComplexUnit* inUnit) override;
  /// The loading record, then garrison cost 4, upgrade 4, valid 1.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  void StartOnUnit(KDComplexUnit* inUnit) override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override { return FindConditionTest(inConditionID); }
  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);

  int32_t GetUsedRoom() const override;
  int32_t GetCapacity() const override;
  bool IsInContainer(const KDComplexUnit*) const override { return true; }
  int32_t GetRoomStillNeeded() const override { return mGarrisonCost - GetUsedRoom(); }
  int32_t GetFreeRoom() const override { return GetCapacity() - GetUsedRoom(); }
  bool LoadUnit(KDComplexUnit* inUnit) override;
  /// (1.2 x footprint, at least 2) squared.
  void ComputeMinimumLoadingDistance() override;
  void ComputeRendezvous() override;
  /// Whether the owner can garrison the building, its cost and upgrade.
  void ComputeValidity();

  // Saved, checksummed.
  int32_t mGarrisonUpgrade = 0;
  int32_t mGarrisonCost = 0;
  uint8_t mValid = 0;

 private:
  KDUGLoadGarrison(const KDUGLoadGarrison& inOther, int);
};
