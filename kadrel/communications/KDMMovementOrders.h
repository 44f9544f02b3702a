// Orders that move units, make them attack, follow, explore, patrol, stop
// or change formation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

/// Tells the computer players that the player at the index went to war
/// (set by the computer players; null: no one listens).
extern void (*gKDNotifyComputerPlayersOfAttack)(uint32_t inAttackerIndex, bool inNotifyOthers);

class KDMPathTo : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x4D;
  KDMPathTo() : KDMessage(kID, false) {}
  KDMPathTo(float inX, float inY, bool inForcedMove, bool inShouldFace, float inYaw, bool inGroupMovement,
            bool inQueue, bool inPatrol, bool inKeepMobileBuildings);
  const char* GetMessageLabel() const override { return "Path To"; }
  /// The sender's selection moves: one active group per unit category, each
  /// laid out in its formation at the point (KDMPathToExecute.cpp).
  void Execute() override;

  float mYaw = 0;
  float mX = 0;
  float mY = 0;
  bool mForcedMove = false;
  bool mShouldFace = false;
  bool mQueue = false;
  bool mGroupMovement = false;
  bool mPatrol = false;
  bool mKeepMobileBuildings = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMAttackUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x4C;
  KDMAttackUnit() : KDMessage(kID, false) {}
  KDMAttackUnit(uint32_t inTargetID, bool inQueue, bool inConvert);
  const char* GetMessageLabel() const override { return "Attack Unit"; }
  /// The sender's units that can hurt the living target attack it, one
  /// group per category (KDMAttackOrdersExecute.cpp).
  void Execute() override;

  uint32_t mTargetID = 0;
  bool mQueue = false;
  bool mConvert = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMAttackUnits : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x74;
  KDMAttackUnits() : KDMessage(kID, false) {}
  /// The first 64 ids of the list; the interface collects them from the
  /// hostile players' units in the dragged rectangle.
  KDMAttackUnits(const std::vector<uint32_t>& inTargetIDs, bool inQueue);
  const char* GetMessageLabel() const override { return "Attack Units"; }
  /// The listed targets dealt out to the sender's selected units, each
  /// attacker given every target, its own first.
  void Execute() override;

  bool mQueue = false;
  std::array<uint32_t, 64> mTargetIDs{};
  uint8_t mTargetCount = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMAttackGround : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x9F;
  KDMAttackGround() : KDMessage(kID, false) {}
  KDMAttackGround(float inX, float inY);
  const char* GetMessageLabel() const override { return "Attack Ground"; }
  void Execute() override;

  float mX = 0;
  float mY = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMAttackPlayers : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x70;
  KDMAttackPlayers() : KDMessage(kID, false) {}
  KDMAttackPlayers(uint32_t inPlayerIndex, bool inNotifyOthers);
  const char* GetMessageLabel() const override { return "Attack Players"; }
  /// Tells the computer players of the sender's war; an index other than
  /// the sender's own does nothing.
  void Execute() override;

  uint32_t mPlayerIndex = 0;
  bool mNotifyOthers = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMFollowUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x73;
  KDMFollowUnit() : KDMessage(kID, false) {}
  explicit KDMFollowUnit(uint32_t inLeaderID);
  const char* GetMessageLabel() const override { return "Follow Unit"; }
  /// (KDMMovementOrdersExecute.cpp)
  void Execute() override;

  uint32_t mLeaderID = 0;

 protected:
  void WalkPayload(KDMessageFields& ioFields) override;
};

class KDMJoinPatrolRoute : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x72;
  KDMJoinPatrolRoute() : KDMessage(kID, false) {}
  KDMJoinPatrolRoute(uint32_t inRouteOwnerID, bool inTownRoute);
  const char* GetMessageLabel() const override { return "Join Patrol Route"; }
  void Execute() override;

  uint32_t mRouteOwnerID = 0;
  bool mTownRoute = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMExplore : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x79;
  KDMExplore() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Explore"; }
  void Execute() override;
};

class KDMReturnToBase : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x90;
  KDMReturnToBase() : KDMessage(kID, false) {}
  KDMReturnToBase(uint32_t inAirfieldID, bool inKeepFlying);
  const char* GetMessageLabel() const override { return "Return To Base"; }
  void Execute() override;

  uint32_t mAirfieldID = 0;
  bool mKeepFlying = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMHaltSelectedGroup : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x58;
  KDMHaltSelectedGroup() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Halt Selected Group"; }
  void Execute() override;
};

class KDMStopActiveGroup : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x8A;
  KDMStopActiveGroup() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Stop Active Group"; }
  void Execute() override;
};

class KDMChangeFormation : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x78;
  KDMChangeFormation() : KDMessage(kID, false) {}
  explicit KDMChangeFormation(uint32_t inFormationType);
  const char* GetMessageLabel() const override { return "ChangeFormation"; }
  /// A new formation for the selection, which then moves to its own centre
  /// with its common facing.
  void Execute() override;

  uint32_t mFormationType = 0;
  bool mFormationFlag = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMEnterShiftMode : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x88;
  KDMEnterShiftMode() : KDMessage(kID, false) {}
  explicit KDMEnterShiftMode(uint32_t inValue);
  const char* GetMessageLabel() const override { return "Enter Shift Mode"; }
  void Execute() override;

  uint32_t mValue = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMExitShiftMode : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x89;
  KDMExitShiftMode() : KDMessage(kID, false) {}
  explicit KDMExitShiftMode(uint32_t inValue);
  const char* GetMessageLabel() const override { return "Exit Shift Mode"; }
  void Execute() override;

  uint32_t mValue = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};
