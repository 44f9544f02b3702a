// Orders for transports, garrisons and aircraft.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

// Declares the orders for loading, unloading, garrisons and aircraft as messages that differ in
// type id, fields and effect. The default constructor leaves the fields at zero or false, ready
// for ImportMessage or FillSampleValues to fill them; the constructor with arguments serves the
// issuing side. An order is then stamped, exported, rebuilt from its bytes and run through
// Execute. Where a class has fields, its WalkFields must cover each one that Execute depends on,
// because a field left out would keep its default on the receiving machine.
class KDMLoadTransport : public KDMessage {
 public:
  // Goes to the base constructor as the message type; sender and receiver must agree on it, since
  // the type is what tells one field layout from another.
  static constexpr uint8_t kID = 0x67;
  KDMLoadTransport() : KDMessage(kID, false) {}
  KDMLoadTransport(uint32_t inTransportID, uint32_t inUnitID, bool inFlag);
  const char* GetMessageLabel() const override { return "Load Unit(s) Into Transport"; }
  void Execute() override;

  uint32_t mTransportID = 0;
  uint32_t mUnitID = 0;
  // Travels as one byte, 0 or 1 when written; a reader takes any other non-zero byte as true too.
  bool mFlag = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMUnloadTransport : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x68;
  KDMUnloadTransport() : KDMessage(kID, false) {}
  KDMUnloadTransport(uint32_t inUnused, int32_t inColumn, int32_t inRow);
  const char* GetMessageLabel() const override { return "Unload Unit(s) From Transport"; }
  void Execute() override;

  // Part of the wire form ahead of the column, so removing it would change the message from 17 to
  // 13 bytes.
  uint32_t mUnused = 0;
  // Signed, and copied as a raw 4-byte value, so a negative column or row arrives unchanged.
  int32_t mColumn = 0;
  int32_t mRow = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMLoadGarrison : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x7B;
  KDMLoadGarrison() : KDMessage(kID, false) {}
  KDMLoadGarrison(uint32_t inGarrisonID, uint32_t inValue, bool inFlag);
  const char* GetMessageLabel() const override { return "Load Unit(s) Into Garrison"; }
  void Execute() override;

  uint32_t mGarrisonID = 0;
  uint32_t mValue = 0;
  bool mFlag = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMImmediateCargoUnload : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x95;
  KDMImmediateCargoUnload() : KDMessage(kID, false) {}
  KDMImmediateCargoUnload(uint32_t inContainerID, uint32_t inPassengerID, bool inUnloadAll);
  const char* GetMessageLabel() const override { return "Immediate Cargo Unload"; }
  void Execute() override;

  uint32_t mContainerID = 0;
  uint32_t mPassengerID = 0;
  bool mUnloadAll = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMSetAirportCommand : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x80;
  KDMSetAirportCommand() : KDMessage(kID, false) {}
  KDMSetAirportCommand(float inX, float inY, uint32_t inCommandCode, uint32_t inTargetID, bool inQueue);
  const char* GetMessageLabel() const override { return "Set Airport Command"; }
  void Execute() override;

  // The position is sent as the float's own four bytes, with no rounding or scaling, so each
  // machine gets the same bit pattern.
  float mX = 0;
  float mY = 0;
  uint32_t mCommandCode = 0;
  uint32_t mTargetID = 0;
  bool mQueue = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Has no fields and keeps the base's empty WalkFields, so its payload is the selection number
// alone and the whole message is 5 bytes. Import refuses it when the header is followed by more or
// less than that one byte.
class KDMClearAirportCommands : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x87;
  KDMClearAirportCommands() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Clear Airport Commands"; }
  void Execute() override;
};

class KDMScrambleAircraft : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xA0;
  KDMScrambleAircraft() : KDMessage(kID, false) {}
  KDMScrambleAircraft(int32_t inColumn, int32_t inRow, uint32_t inAircraftID);
  const char* GetMessageLabel() const override { return "Scramble Aircraft"; }
  void Execute() override;

  int32_t mColumn = 0;
  int32_t mRow = 0;
  uint32_t mAircraftID = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMParatrooperAirStrike : public KDMessage {
 public:
  static constexpr uint8_t kID = 0xB8;
  KDMParatrooperAirStrike() : KDMessage(kID, false) {}
  KDMParatrooperAirStrike(float inX, float inY, uint32_t inUnused, uint32_t inAircraftID, bool inFlag);
  const char* GetMessageLabel() const override { return "Paratrooper Air Strike"; }
  void Execute() override;

  float mX = 0;
  float mY = 0;
  // Walked between the position and the aircraft id, so it takes four bytes in each message.
  uint32_t mUnused = 0;
  uint32_t mAircraftID = 0;
  bool mFlag = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};
