// The transport part of a transport subgroup: the land subgroup it carries
// (its client, held by a counted reference) and the stage of the carriage.
// Both transport kinds (ships and aircraft) share its pick-up, unloading,
// boarding orders, distress value, conditions and saved part; the land
// subgroup drives them (KDCPASGLand: its states 2005 and 2006).
//
// Simulation thread, inside the tick; saved with the containing subgroup.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDCPASGLand;
class KDCPAttackGroup;
class KDCPAttackSubGroup;
class KDCPILocation;

class KDCPASGTransport {
 public:
  static constexpr int32_t kCarryAction = 8000;
  static constexpr int32_t kUnloadSpread = 7;  ///< tiles round the landing point

  KDCPASGTransport() = default;
  virtual ~KDCPASGTransport();
  KDCPASGTransport(const KDCPASGTransport&) = delete;
  KDCPASGTransport& operator=(const KDCPASGTransport&) = delete;

  /// Units carried by the subgroup's units.
  virtual int32_t CountCargo() const;
  /// The summed passenger capacity of the subgroup's unit classes.
  virtual int32_t GetCapacity() const;
  virtual bool IsTransport() const { return true; }
  /// Sends the subgroup to its pick-up state (8000) while some of the
  /// client's units stand outside containers.
  virtual void BeginPickUp();
  /// Puts the client's units down at the location: unload orders for the
  /// units with cargo, a random point round it for the others; stage 2.
  virtual void UnloadAt(const KDCPILocation& inLocation);
  /// Nothing for the client held already; otherwise the old client is
  /// dropped and the new one (may be null) is held by a reference.
  virtual void SetClient(KDCPASGLand* inClient);
  /// Clears the client before the client resets its plan, so that the
  /// client's own call back finds no client, then releases the reference:
  /// the pair lets go of each other once.
  void DropClient();
  /// The active controllers' units, from the last, are handed to the
  /// client's boarding; the stage becomes 1 in every case.
  void OrderClientBoarding();

  KDCPASGLand* GetClient() const { return mClient; }
  KDCPAttackSubGroup* GetSubGroup() const { return mSubGroup; }
  int32_t GetStage() const { return mStage; }
  /// Whether a client is held and has units.
  bool HasClientWithUnits() const;

 protected:
  /// The distress value of both kinds: 0 in 8003 or without units; else the
  /// share of hurt, threatened units, at least 0.75 when they carry cargo.
  float TransportDistress() const;
  /// The conditions both kinds answer alike; false in outKnown for others.
  bool TestTransportCondition(int32_t inCode, bool& outKnown) const;
  /// After the subgroup removed a unit: while the boarding orders stand,
  /// the boarding is planned again for the transports that remain.
  void ReplanBoardingAfterRemoval();
  /// The carriage steps both kinds share, in the subgroup's state: from
  /// the pick-up (8000) to the carriage (8001) once the client is aboard,
  /// from the carriage (8001, 8003) to the return (8002) once it is put
  /// down, and from the return to a rest or a disband; without a client
  /// with units, back to rest. False when the state stays for the kind's
  /// own steps (a pick-up still waiting, or another state).
  bool StepCarriage(uint32_t inNow);
  /// The first half of the return (entry of 8002): the client is let go.
  void ReleaseClientForReturn();
  /// The part's record after the subgroup's: client serial, stage.
  ESResult PersistPart(FSBasicFile& outFile) const;
  ESResult RestorePart(FSBasicFile& inFile);
  /// The saved serial becomes the client when it names a land subgroup.
  void RepairPart(KDCPAttackGroup* inGroup);

  KDCPASGLand* mClient = nullptr;         ///< referenced
  KDCPAttackSubGroup* mSubGroup = nullptr;  ///< the containing subgroup, not counted
  int32_t mStage = 0;                     ///< 0 nothing ordered, 1 boarding ordered, 2 unloading ordered
  int32_t mSavedClientSerial = 0;         ///< between Restore and RepairPointers
};
