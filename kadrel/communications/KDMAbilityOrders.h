// Orders that use special abilities, switch unit modes, set behaviours and
// remove units.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

// Declares player orders as small KDMessage subclasses, each pairing a one-byte kID and a label
// with the values the order needs. A default-constructed order starts with its fields at zero or
// false, while the value constructors set them at once. WalkFields exposes the fields to
// KDMessage's field handling, and Execute is the virtual hook that carries an order out. Orders
// without fields leave WalkFields alone, and two classes, KDMDisband and
// KDMChangeSelectedUnitCollisionSphere, do not override Execute.
class KDMCastCalamity : public KDMessage {
 public:
  // Being static constexpr, the ID can be read without an object. Both constructors pass it on, so
  // an instance cannot be built under another ID. The values in this header are all different but
  // follow no declaration order, so check the whole set before adding one.
  static constexpr uint8_t kID = 0x75;
  KDMCastCalamity() : KDMessage(kID, false) {}
  KDMCastCalamity(uint32_t inUnused, uint32_t inTargetID, const std::array<float, 3>& inPoint, uint32_t inCalamityID);
  const char* GetMessageLabel() const override { return "Cast Calamity"; }
  void Execute() override;

  uint32_t mUnused = 0;
  uint32_t mTargetID = 0;
  // The empty braces zero all three floats; without them the default constructor would leave the
  // point indeterminate.
  std::array<float, 3> mPoint{};
  uint32_t mCalamityID = 0;

 protected:
  // Protected, so outside code reaches the walk through KDMessage and not directly. The override
  // keyword makes the compiler reject a signature that no longer matches the base.
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMImproveUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x77;
  KDMImproveUnit() : KDMessage(kID, false) {}
  KDMImproveUnit(uint32_t inUnitID, uint32_t inImprovementID);
  // The label says "Upgrade" where the class says "Improve", so search for both words when tracing
  // this order from its label.
  const char* GetMessageLabel() const override { return "Upgrade Unit"; }
  void Execute() override;

  uint32_t mUnitID = 0;
  uint32_t mImprovementID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Holds the same two fields as KDMImproveUnit but is a separate class with its own kID, so a
// layout change in one does not carry over to the other.
class KDMRemoveImprovement : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x8B;
  KDMRemoveImprovement() : KDMessage(kID, false) {}
  KDMRemoveImprovement(uint32_t inUnitID, uint32_t inImprovementID);
  const char* GetMessageLabel() const override { return "Remove Improvement"; }
  void Execute() override;

  uint32_t mUnitID = 0;
  uint32_t mImprovementID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMStealImprovement : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB2;
  KDMStealImprovement() : KDMessage(kID, false) {}
  KDMStealImprovement(uint32_t inUnitID, uint32_t inOptionIndex);
  // Another label that differs from its class name: "Technology" here, "Improvement" there.
  const char* GetMessageLabel() const override { return "Steal Technology"; }
  void Execute() override;

  uint32_t mUnitID = 0;
  // Zero is the default and also a possible first index, so it cannot serve to mark an option as
  // not chosen.
  uint32_t mOptionIndex = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMToggleAutoCast : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB0;
  KDMToggleAutoCast() : KDMessage(kID, false) {}
  // Explicit, so a bare number does not silently turn into an order where a KDMToggleAutoCast is
  // expected. The other one-argument constructors here do the same.
  explicit KDMToggleAutoCast(uint32_t inTechnologyID);
  const char* GetMessageLabel() const override { return "Toggle Auto Cast"; }
  void Execute() override;

  // The only field: the message holds no on or off value, so its content alone does not tell which
  // state will result.
  uint32_t mTechnologyID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMToggleSuperSiege : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB1;
  KDMToggleSuperSiege() : KDMessage(kID, false) {}
  explicit KDMToggleSuperSiege(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Toggle Super Siege"; }
  void Execute() override;

  // As with KDMToggleAutoCast, the message names what to toggle but not the wanted state.
  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMToggleSweatShop : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xAF;
  KDMToggleSweatShop() : KDMessage(kID, false) {}
  explicit KDMToggleSweatShop(uint32_t inUnitID);
  const char* GetMessageLabel() const override { return "Toggle Sweat Shop"; }
  void Execute() override;

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMImmediateOneShot : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xAE;
  KDMImmediateOneShot() : KDMessage(kID, false) {}
  KDMImmediateOneShot(uint32_t inPlayerIndex, uint32_t inTechnologyID);
  const char* GetMessageLabel() const override { return "Immediate One-Shot"; }
  void Execute() override;

  uint32_t mPlayerIndex = 0;
  uint32_t mTechnologyID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Has no fields of its own, so it needs neither a value constructor nor a WalkFields override; kID
// is all this class adds to the message.
class KDMDesignateFlagShip : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xBB;
  KDMDesignateFlagShip() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "DesignateFlagShip"; }
  void Execute() override;
};

class KDMSetUnitBehavior : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x9E;
  KDMSetUnitBehavior() : KDMessage(kID, false) {}
  explicit KDMSetUnitBehavior(uint32_t inBehaviorIndex);
  const char* GetMessageLabel() const override { return "Set Unit Behavior"; }
  void Execute() override;

  // The order gives a behaviour but no unit or player, unlike KDMDefaultUnitBehavior, which also
  // holds a player index.
  uint32_t mBehaviorIndex = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMDefaultUnitBehavior : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xBF;
  KDMDefaultUnitBehavior() : KDMessage(kID, false) {}
  KDMDefaultUnitBehavior(uint32_t inPlayerIndex, uint32_t inBehaviorIndex, bool inReply);
  const char* GetMessageLabel() const override { return "Default Unit Behavior"; }
  void Execute() override;

  uint32_t mPlayerIndex = 0;
  uint32_t mBehaviorIndex = 0;
  // Starts false, so an order counts as a reply only when its creator says so through the third
  // constructor argument.
  bool mReply = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMLockUnlock : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x8C;
  KDMLockUnlock() : KDMessage(kID, false) {}
  explicit KDMLockUnlock(uint8_t inLockState);
  const char* GetMessageLabel() const override { return "Lock Unlock"; }
  void Execute() override;

  // A uint8_t and not a bool, so it can hold values beyond 0 and 1.
  uint8_t mLockState = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMPackUnpack : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xAB;
  KDMPackUnpack() : KDMessage(kID, false) {}
  // Integers and bools convert to each other, so swapped arguments still compile: (true, 7) would
  // store class 1 and mPack true.
  KDMPackUnpack(uint32_t inUnitClassID, bool inPack);
  const char* GetMessageLabel() const override { return "Pack Unpack"; }
  void Execute() override;

  // Identifies a unit class, not a single unit as the mUnitID fields of other orders do.
  uint32_t mUnitClassID = 0;
  bool mPack = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSelfDestruct : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA5;
  KDMSelfDestruct() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Self Destruct"; }
  void Execute() override;
};

class KDMKillUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x5C;
  KDMKillUnit() : KDMessage(kID, false) {}
  // Explicit matters more for a bool, since numbers and pointers would otherwise convert to it and
  // build a delete order by accident.
  explicit KDMKillUnit(bool inAllSelected);
  const char* GetMessageLabel() const override { return "Delete Unit"; }
  void Execute() override;

  bool mAllSelected = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Adds only an ID and a label: with no Execute override, running it does whatever KDMessage's own
// Execute does.
class KDMDisband : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA4;
  KDMDisband() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Disband"; }
};

class KDMTributeUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xAD;
  KDMTributeUnit() : KDMessage(kID, false) {}
  explicit KDMTributeUnit(uint32_t inPlayerIndex);
  const char* GetMessageLabel() const override { return "Tribute Unit"; }
  void Execute() override;

  // Names a player only; the order holds no unit ID.
  uint32_t mPlayerIndex = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMChangeSelectedUnitCollisionSphere : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x8D;
  KDMChangeSelectedUnitCollisionSphere() : KDMessage(kID, false) {}
  explicit KDMChangeSelectedUnitCollisionSphere(uint8_t inStep);
  const char* GetMessageLabel() const override { return "ChangeSelectedUnitCollisionSphere"; }
  // A tuning aid of the debug display: it would change a shared class by
  // each machine's own display mode, so it changes nothing on any machine.

  uint8_t mStep = 0;

 protected:
  // The step stays part of the message layout even though the order has no effect, so removing
  // this walk would still change what is exchanged.
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMCancelArtilleryBarage : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xBA;
  KDMCancelArtilleryBarage() : KDMessage(kID, false) {}
  explicit KDMCancelArtilleryBarage(uint32_t inUnitID);
  // The spelling "Barage" is shared by the label and the class name, so a search for "Barrage"
  // finds neither.
  const char* GetMessageLabel() const override { return "Cancel Artillery Barage"; }
  void Execute() override;

  uint32_t mUnitID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};
