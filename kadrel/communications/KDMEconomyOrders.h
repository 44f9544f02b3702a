// Orders that put citizens to work: gathering, dropping off, building,
// repairing, healing, walls and gates, farms and rally goals.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

class KDMGatherResource : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x51;
  KDMGatherResource() : KDMessage(kID, false) {}
  KDMGatherResource(uint32_t inResourceID, bool inQueue);
  const char* GetMessageLabel() const override { return "Gather Resource"; }
  /// The sender's selected citizens gather the resource (a unit any player
  /// may gather from).
  void Execute() override;

  uint32_t mResourceID = 0;
  bool mQueue = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMDropoffResource : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x61;
  KDMDropoffResource() : KDMessage(kID, false) {}
  explicit KDMDropoffResource(uint32_t inStorageID);
  const char* GetMessageLabel() const override { return "Dropoff Resource"; }
  /// The sender's selected citizens carry their loads to the storage, which
  /// must be the sender's own.
  void Execute() override;

  uint32_t mStorageID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMRepairUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x57;
  KDMRepairUnit() : KDMessage(kID, false) {}
  KDMRepairUnit(uint32_t inBuildingID, bool inQueue);
  const char* GetMessageLabel() const override { return "Repair Unit"; }
  /// The sender's selected citizens build or repair the building, which
  /// must be the sender's own.
  void Execute() override;

  uint32_t mBuildingID = 0;
  bool mQueue = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMHealUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x92;
  KDMHealUnit() : KDMessage(kID, false) {}
  explicit KDMHealUnit(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Heal Unit"; }
  void Execute() override;

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMBuildUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x56;
  KDMBuildUnit() : KDMessage(kID, false) {}
  KDMBuildUnit(float inX, float inY, uint32_t inEntryID, bool inQueue, float inYaw);
  const char* GetMessageLabel() const override { return "Build Unit"; }
  void Execute() override;

  float mX = 0;
  float mY = 0;
  uint32_t mEntryID = 0;
  bool mQueue = false;
  float mYaw = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMBuildWall : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x59;
  KDMBuildWall() : KDMessage(kID, false) {}
  KDMBuildWall(float inStartX, float inStartY, float inEndX, float inEndY, uint32_t inEntryID,
               uint32_t inPlayerIndex);
  const char* GetMessageLabel() const override { return "Build Wall"; }
  void Execute() override;

  float mStartX = 0;
  float mStartY = 0;
  float mEndX = 0;
  float mEndY = 0;
  uint32_t mEntryID = 0;
  uint32_t mPlayerIndex = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMBuildGate : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x86;
  KDMBuildGate() : KDMessage(kID, false) {}
  KDMBuildGate(float inX, float inY, uint32_t inEntryID, uint32_t inGateValue, uint32_t inPlayerID);
  const char* GetMessageLabel() const override { return "Build Gate"; }
  /// Player mPlayerID's wall at the tile of (mX, mY) becomes a gate of the
  /// technology mEntryID, along orientation mGateValue (1..4). Every machine
  /// runs it alike: an order from another player's machine, a site that is
  /// not a gate site of that player's wall, or a technology without a gate
  /// class in the player's tree, is refused.
  void Execute() override;

  float mX = 0;
  float mY = 0;
  uint32_t mEntryID = 0;
  uint32_t mGateValue = 0;
  uint32_t mPlayerID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMReplantFarms : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x81;
  KDMReplantFarms() : KDMessage(kID, false) {}
  explicit KDMReplantFarms(uint32_t inFarmID);
  const char* GetMessageLabel() const override { return "Replant Farms"; }
  void Execute() override;

  uint32_t mFarmID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSmartFarmers : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x8F;
  KDMSmartFarmers() : KDMessage(kID, false) {}
  KDMSmartFarmers(uint32_t inBuildingID, bool inQueue);
  const char* GetMessageLabel() const override { return "Smart Farmers"; }
  void Execute() override;

  uint32_t mBuildingID = 0;
  bool mQueue = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMReturnToWork : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xAC;
  KDMReturnToWork() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Return To Work"; }
  void Execute() override;
};

class KDMSetRallyGoal : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x66;
  KDMSetRallyGoal() : KDMessage(kID, false) {}
  KDMSetRallyGoal(uint32_t inBuildingID, float inX, float inY, uint32_t inTargetID, bool inQueue);
  const char* GetMessageLabel() const override { return "Set Rally Goal"; }
  void Execute() override;

  float mX = 0;
  float mY = 0;
  uint32_t mTargetID = 0;
  uint32_t mBuildingID = 0;
  bool mQueue = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMIncrementRallyTimer : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x8E;
  KDMIncrementRallyTimer() : KDMessage(kID, false) {}
  explicit KDMIncrementRallyTimer(uint8_t inGoalIndex);
  const char* GetMessageLabel() const override { return "Increment Rally Timer"; }
  void Execute() override;

  uint8_t mGoalIndex = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDUnit;
class KDComplexUnit;

/// The order of a worker's farm choice: complete farms last, placed sites
/// before them, other farms first; within each the farther (squared tile
/// distance from inFrom) first, ties by id. The last of a sorted list is the
/// farm the worker prefers.
bool KDFarmPreferenceLess(const KDUnit& inA, const KDUnit& inB, const U2DPoint& inFrom);
/// Sends the worker to the farm: to gather from a complete farm at full
/// hit points, else to build it. Queued after its orders with inQueue,
/// else at once. Aircraft are never sent.
void KDSendWorkerToFarm(KDComplexUnit& ioFarm, KDComplexUnit& ioWorker, bool inQueue);
