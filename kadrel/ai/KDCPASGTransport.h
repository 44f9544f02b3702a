// The transport part of a transport subgroup: the land subgroup it carries
// (its client, held by a counted reference) and the stage of the carriage.
// The containing subgroup class supplies the pick-up and the unloading; the
// land subgroup drives them (KDCPASGLand: its states 2005 and 2006).
//
// Simulation thread, inside the tick; saved with the containing subgroup.
#pragma once

#include <cstdint>

class KDCPASGLand;
class KDCPAttackSubGroup;
class KDCPILocation;

class KDCPASGTransport {
 public:
  KDCPASGTransport() = default;
  virtual ~KDCPASGTransport();
  KDCPASGTransport(const KDCPASGTransport&) = delete;
  KDCPASGTransport& operator=(const KDCPASGTransport&) = delete;

  /// Units carried by the subgroup's units.
  virtual int32_t CountCargo() const;
  /// The summed passenger capacity of the subgroup's unit classes.
  virtual int32_t GetCapacity() const;
  virtual bool IsTransport() const { return true; }
  /// Starts the client's boarding.
  virtual void BeginPickUp() = 0;
  /// Puts the client's units down at the location.
  virtual void UnloadAt(const KDCPILocation& inLocation) = 0;
  /// Nothing for the client held already; otherwise the old client is
  /// dropped and the new one (may be null) is held by a reference.
  virtual void SetClient(KDCPASGLand* inClient);
  /// Clears the client before the client resets its plan, so that the
  /// client's own call back finds no client, then releases the reference:
  /// the pair lets go of each other once.
  void DropClient();

  KDCPASGLand* GetClient() const { return mClient; }
  KDCPAttackSubGroup* GetSubGroup() const { return mSubGroup; }
  int32_t GetStage() const { return mStage; }

 protected:
  KDCPASGLand* mClient = nullptr;         ///< referenced
  KDCPAttackSubGroup* mSubGroup = nullptr;  ///< the containing subgroup, not counted
  int32_t mStage = 0;                     ///< 0 nothing ordered, 1 boarding ordered, 2 unloading ordered
  int32_t mSavedClientSerial = 0;         ///< between Restore and RepairPointers
};
