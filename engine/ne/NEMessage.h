// The network service's message: a reference-counted object with a type
// byte, an addressee, a sender and a flag byte, that writes itself into one
// buffer and reads itself back. The 4-byte header carries the type at byte
// 1; the class of a received buffer is chosen by its type through the
// constructor table, which the engine fills for its own ids and the game
// for the rest.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UReferenceCounter.h"

/// Addressee and sender bytes.
inline constexpr uint8_t kNEAddressAll = 255;
inline constexpr uint8_t kNEAddressServer = 254;

/// The engine's own message ids (all below the game's first id).
inline constexpr uint8_t kNEMCommunicationsTick = 0x38;
inline constexpr uint8_t kNEMPhysicsTick = 40;
inline constexpr uint8_t kNEMPlayerConnectionCheckResponse = 42;
inline constexpr uint8_t kNEMWorldDatabaseChecksumResponse = 50;
inline constexpr uint8_t kNEMXferStatus = 60;
/// The ids the game registers its factory for: 65 to 253 inclusive.
inline constexpr uint8_t kNEFirstGameMessage = 65;
inline constexpr uint8_t kNELastGameMessage = 253;

class NEMessage : public UReferenceCounter {
 public:
  static constexpr uint32_t kHeaderSize = 4;
  /// Builds the message of a received buffer (its id at byte 1) of
  /// inSize bytes, or null when it cannot be read.
  using Constructor = NEMessage* (*)(const uint8_t* inMemory, uint32_t inSize);

  NEMessage(uint8_t inType, uint8_t inDestination, uint8_t inSource, uint8_t inFlag)
      : mType(inType), mDestination(inDestination), mSource(inSource), mFlag(inFlag) {}

  // What the engine asks before it sends a local input.
  virtual bool GetCanSendWhilePaused() const { return false; }
  virtual bool GetCountsTowardsPlayerInputThrottle() const { return true; }
  /// True when the message is sent to all and waited for; writes the id
  /// the answers carry.
  virtual bool GetSendToAllAndWaitMessageID(uint32_t&) const { return false; }
  virtual void SetSendToAllAndWaitMessageID(uint32_t) {}

  /// The message's wire form: ExportSize bytes, the header first.
  virtual void ExportMessage(std::vector<uint8_t>& outBuffer) const;
  virtual uint32_t ExportSize() const { return kHeaderSize; }
  /// Reads a received buffer of inSize bytes. False, with the message
  /// left partly read, when the buffer is null, shorter than the message's
  /// fields or longer than them.
  virtual bool ImportMessage(const uint8_t* inMemory, uint32_t inSize);
  /// Whether inOther answers this message (sent to all and waited for).
  virtual bool IsResponse(const NEMessage&) const { return false; }
  /// Carries the message out on the simulation thread.
  virtual void Execute() {}
  virtual const char* GetMessageLabel() const { return "Message"; }

  /// Writes destination, type, source and flag; returns 4.
  uint32_t ExportHeader(uint8_t* outMemory) const;
  /// Reads the four header bytes; returns 4, or 0 when fewer are given.
  uint32_t ImportHeader(const uint8_t* inMemory, uint32_t inSize);

  /// Registers the engine's own messages (the turn marker).
  static ESResult RegisterKnownMessages();
  static bool GetKnownMessagesRegistered();
  /// The class of a received buffer by the constructor of its id: null,
  /// with one report, for a null or short buffer, an id without a
  /// constructor, or a buffer its class refuses.
  static NEMessage* CreateMessage(const uint8_t* inMemory, uint32_t inSize);

  static std::array<Constructor, 256> sConstructors;

  uint8_t mType;
  uint8_t mDestination;
  uint8_t mSource;
  uint8_t mFlag;
};

/// Opens a lock-step turn: how many messages follow it in the queue, how
/// many ticks the turn runs and at what rate, and the checksum request and
/// out-of-sync bytes the server set.
class NEMPhysicsTick : public NEMessage {
 public:
  static constexpr uint8_t kKind = kNEMPhysicsTick;
  static constexpr uint32_t kWireSize = kHeaderSize + 8;

  NEMPhysicsTick(uint32_t inMessageCount = 0, uint8_t inTicks = 0, uint8_t inRate = 0, uint8_t inChecksumRequest = 0,
                 uint8_t inOutOfSync = 0)
      : NEMessage(kKind, kNEAddressAll, kNEAddressAll, 0),
        mMessageCount(inMessageCount),
        mTicks(inTicks),
        mRate(inRate),
        mChecksumRequest(inChecksumRequest),
        mOutOfSync(inOutOfSync) {}

  void ExportMessage(std::vector<uint8_t>& outBuffer) const override;
  uint32_t ExportSize() const override { return kWireSize; }
  bool ImportMessage(const uint8_t* inMemory, uint32_t inSize) override;
  const char* GetMessageLabel() const override { return "Physics Tick"; }

  uint32_t mMessageCount;
  uint8_t mTicks;
  uint8_t mRate;  ///< ticks per real second; 0 from a peer is taken as 1
  uint8_t mChecksumRequest;
  uint8_t mOutOfSync;
};
