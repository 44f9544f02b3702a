// The unload-transport order (goal type 8): a transport drives to a tile
// and sets its passengers down there. The transport's class chooses and
// checks the tile and places the passengers; the order keeps the tiles,
// starts the move and answers the unload script's conditions. Simulation
// thread, under the world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDUnitGoal.h"

class KDUCTransport;

class KDUGUnloadTransport : public KDUnitGoal {
 public:
  /// An unload of inTransport (a reference is taken) at the tile; the tile
  /// is chosen by the class at once when there is something to unload.
  KDUGUnloadTransport(KDComplexUnit* inTransport, int32_t inTileX, int32_t inTileY, uint8_t inPlayerInitiated);
  /// The restore constructor: everything empty.
  explicit KDUGUnloadTransport(uint8_t inPlayerInitiated);
  ~KDUGUnloadTransport() override;
  KDUGUnloadTransport(const KDUGUnloadTransport&) = delete;

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  /// The unload tile's corner location.
  void GetTargetPoint(GE3DPoint& outPoint) const override;
  void ReportTargetToGroup(KDComplexUnit*, GE3DPoint& outPoint) override { GetTargetPoint(outPoint); }
  int32_t GetAuxLimit() const override { return 9; }
  int32_t GetCommandID() const override;
  /// UnloadTransport (12001): the class sets the passengers down.
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: transport id 4 (-1 none), unload tile 8, first
  /// cargo tile 8, transport destination 8.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  /// A transport that is gone leaves the goal without one (0 all the same).
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  /// PrepareToMove towards the chosen tile, when the goal's transport has
  /// something to unload and an ordered tile.
  void StartOnUnit(KDComplexUnit* inUnit) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  /// A replacement of the transport owned by its player takes its place;
  /// one of another player leaves the old transport idle.
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  bool CanStartOnUnit(KDComplexUnit* inUnit) override { return inUnit != nullptr && mTransport != nullptr; }
  KDUnit* GetTargetUnit() const override;

  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);
  /// Whether the transport's class accepts the unload tile.
  bool UnloadAtTarget() const;
  /// The class's choice of the unload tile, when it accepts the ordered one.
  void ComputeUnloadTile();
  bool IsWithinUnloadRange() const;
  /// Passengers aboard, or shared room with passengers waiting.
  bool HasSomethingToUnload() const;
  KDComplexUnit* GetTransport() const { return mTransport; }

  // Saved, checksummed.
  U2DPoint mDestination{0, 0};    ///< where the transport drives, chosen by the class
  U2DPoint mFirstCargoTile{0, 0}; ///< where the first passenger goes, chosen by the class
  U2DPoint mUnloadTile{-10000, -10000};
  // Derived from the transport's class.
  float mRangeSquared = 0.0f;
  // Derived: the transport id read from a saved game, until RepairPointers.
  uint32_t mRestoredTransportID = 0xFFFFFFFFu;

 private:
  void SetTransport(KDComplexUnit* inTransport);
  KDUCTransport* TransportClass() const;

  KDComplexUnit* mTransport = nullptr;  ///< one reference
};
