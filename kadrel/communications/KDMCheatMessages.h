// Cheat and debug messages: they change the shared game state, so they
// travel in lock-step like any order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMessage.h"

// Declares the messages that carry cheat and debug commands between machines. The default
// constructors leave the fields at their initial values, the others fill them for sending, and
// WalkFields names the fields that travel. Execute then applies the command, finding the sender
// through mSource where it matters; messages without fields need no WalkFields.
class KDMSetWaterLevel : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x54;
  KDMSetWaterLevel() : KDMessage(kID, false) {}
  explicit KDMSetWaterLevel(uint8_t inLevel);
  const char* GetMessageLabel() const override { return "Set Water Level"; }

  uint8_t mLevel = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

// Works as a switch on the sender's own view: it is turned on when mSeesAll is 0 and off
// otherwise.
class KDMMakeWorldVisible : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x55;
  KDMMakeWorldVisible() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Make World Visible"; }
  void Execute() override;
};

class KDMToggleDayNight : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x62;
  KDMToggleDayNight() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Toggle Day/Night"; }
  void Execute() override;
};

class KDMSnapToDaylight : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x63;
  KDMSnapToDaylight() : KDMessage(kID, false) {}
  const char* GetMessageLabel() const override { return "Snap to Daylight"; }
  void Execute() override;
};

// Does nothing unless cheats are allowed and mValueB is negative.
class KDMToggleCollisionDetection : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x65;
  KDMToggleCollisionDetection() : KDMessage(kID, false) {}
  KDMToggleCollisionDetection(int32_t inValueA, int32_t inValueB);
  const char* GetMessageLabel() const override { return "Toggle Collision Detection"; }
  void Execute() override;

  // A value of 1 or more is stored as the world's collision value; 0 or less steps the detection
  // mode instead, which wraps from 15 to 0.
  int32_t mValueA = 0;
  int32_t mValueB = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMHackANewUnit : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x6B;
  /// The class id that names the sender's own special class.
  static constexpr int32_t kOwnSpecialClass = 2049;
  KDMHackANewUnit() : KDMessage(kID, false) {}
  KDMHackANewUnit(int32_t inUnitClassID, float inX, float inY, uint8_t inOwner);
  const char* GetMessageLabel() const override { return "Hack A New Unit"; }
  void Execute() override;

  int32_t mUnitClassID = 0;
  // In tiles. A building goes to the nearest tile, so 12.5 becomes 13 and 12.4 becomes 12, while
  // other units keep the exact point.
  float mX = 0;
  float mY = 0;
  // A player index; one at or beyond the number of players places nothing.
  uint8_t mOwner = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

/// Applies a cheat: type, the sending player's index, the typed number.
/// The cheat list's owner installs it; until then a cheat does nothing.
inline void (*gCheatExecutor)(int32_t inType, int32_t inPlayer, int32_t inNumber) = nullptr;

class KDMCheatCode : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x85;
  KDMCheatCode() : KDMessage(kID, false) {}
  KDMCheatCode(int32_t inCheatID, int32_t inValue);
  const char* GetMessageLabel() const override { return "Cheat Code"; }
  /// Applies the cheat for the sender's player on every machine alike.
  void Execute() override;

  int32_t mCheatID = 0;
  int32_t mValue = 0;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};

class KDMAddRemoveResources : public KDMessage {
 public:
  static constexpr uint8_t kID = 0x9B;
  KDMAddRemoveResources() : KDMessage(kID, false) {}
  KDMAddRemoveResources(uint32_t inAmount, uint32_t inTargetPlayer, uint32_t inResourceKind, bool inAdd,
                        bool inClear);
  const char* GetMessageLabel() const override { return "Add Remove Resources"; }
  void Execute() override;
  bool GetCanSendWhilePaused() const override { return true; }

  // Amounts above INT32_MAX are cut down to it when the message runs.
  uint32_t mAmount = 0;
  uint32_t mTargetPlayer = 0;
  uint32_t mResourceKind = 0;
  // For the sender's own resources, true moves reserve to stock and false moves stock to reserve,
  // limited by what is there: adding 50 with 30 in reserve moves 30.
  bool mAdd = false;
  // Empties the sender's reserve of this kind after the move, even when the target is another
  // player.
  bool mClear = false;

 protected:
  void WalkFields(KDMessageFields& ioFields) override;
};
