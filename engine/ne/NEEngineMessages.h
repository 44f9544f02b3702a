// The engine's own messages: the connection handshake, the turn bundle,
// connection checks, drops, the start of the game, checksum answers, player
// notices, pause, the communications tick and file transfers. Each writes
// its fields after the 4-byte header and reads them back with every length
// bounded; a buffer with bytes left over is refused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"

class NEWireReader;
class NEWireWriter;

inline constexpr uint8_t kNEMConnectionChallenge = 0x21;
inline constexpr uint8_t kNEMClientConnectionRequest = 0x22;
inline constexpr uint8_t kNEMClientConnectionRequestResponse = 0x23;
inline constexpr uint8_t kNEMRemovePlayer = 0x24;
inline constexpr uint8_t kNEMClientReconnectionRequest = 0x25;
inline constexpr uint8_t kNEMPlayerAddress = 0x27;
inline constexpr uint8_t kNEMPlayerInput = 0x26;
inline constexpr uint8_t kNEMPlayerConnectionCheck = 0x29;
inline constexpr uint8_t kNEMPlayerDropped = 0x2B;
inline constexpr uint8_t kNEMStartGame = 0x2D;
inline constexpr uint8_t kNEMPlayerJoined = 0x33;
inline constexpr uint8_t kNEMPlayerLeft = 0x35;
inline constexpr uint8_t kNEMPlayerID = 0x37;
inline constexpr uint8_t kNEMPauseRequest = 0x39;
inline constexpr uint8_t kNEMXferChunk = 0x3B;

/// The size of a connection challenge and of the proof that answers it.
inline constexpr size_t kNEChallengeSize = 32;

/// A message whose fields follow the header; one field walk per class.
class NEMFieldMessage : public NEMessage {
 public:
  using NEMessage::NEMessage;
  void ExportMessage(std::vector<uint8_t>& outBuffer) const override;
  uint32_t ExportSize() const override;
  bool ImportMessage(const uint8_t* inMemory, uint32_t inSize) override;

 protected:
  virtual void WriteFields(NEWireWriter& ioWriter) const = 0;
  virtual bool ReadFields(NEWireReader& ioReader) = 0;
};

/// Host → new connection: a fresh random challenge and the player id the
/// engine gave the connection.
class NEMConnectionChallenge : public NEMFieldMessage {
 public:
  NEMConnectionChallenge() : NEMFieldMessage(kNEMConnectionChallenge, kNEAddressAll, kNEAddressServer, 0) {}
  const char* GetMessageLabel() const override { return "Connection Challenge"; }
  std::array<uint8_t, kNEChallengeSize> mChallenge{};
  uint8_t mPlayerID = 0;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// Joiner → host. The game password never travels: the joiner proves that
/// it knows it with a keyed hash of the host's challenge.
class NEMClientConnectionRequest : public NEMFieldMessage {
 public:
  NEMClientConnectionRequest() : NEMClientConnectionRequest(kNEMClientConnectionRequest) {}
  const char* GetMessageLabel() const override { return "Connection Request"; }
  /// The proof of knowing inPassword for a challenge.
  static std::array<uint8_t, kNEChallengeSize> MakeProof(const std::string& inPassword,
                                                         const std::array<uint8_t, kNEChallengeSize>& inChallenge);
  /// Whether the proof answers the challenge this connection was given for
  /// inPassword (compared in constant time).
  bool ProofMatches(const std::string& inPassword) const;

  uint8_t mRequestingSlot = 0;
  std::string mName;  ///< UTF-8
  std::array<uint8_t, kNEChallengeSize> mProof{};
  std::string mVersion;
  std::string mDataChecksum;
  std::array<uint32_t, 4> mOnlineValues{};
  /// Not sent: the challenge the host gave the connection, set on arrival.
  std::array<uint8_t, kNEChallengeSize> mChallenge{};

 protected:
  explicit NEMClientConnectionRequest(uint8_t inType) : NEMFieldMessage(inType, kNEAddressServer, kNEAddressAll, 0) {}
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// Joiner → the machine that took its lost host's place: the connection
/// request of a machine already in the running game, with the player id
/// and player index it had, the last turn it received and the turns it
/// kept, so that the new host can bring every machine to the same turn.
class NEMClientReconnectionRequest : public NEMClientConnectionRequest {
 public:
  /// Turns a machine keeps for a new host.
  static constexpr size_t kMaxKeptTurns = 32;
  NEMClientReconnectionRequest() : NEMClientConnectionRequest(kNEMClientReconnectionRequest) {}
  const char* GetMessageLabel() const override { return "Reconnection Request"; }
  uint8_t mClientID = 0;
  uint32_t mPlayerIndex = 0;
  uint32_t mLastTurn = 0;
  /// The exported bundles of the last turns received, oldest first.
  std::vector<std::vector<uint8_t>> mKeptTurns;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// Host → joiners: the address a machine of the game is reached at, so
/// that another can reconnect to it when it becomes the host.
class NEMPlayerAddress : public NEMFieldMessage {
 public:
  NEMPlayerAddress(uint8_t inPlayer = 0, std::string inAddress = {})
      : NEMFieldMessage(kNEMPlayerAddress, kNEAddressAll, kNEAddressServer, 0),
        mPlayer(inPlayer), mAddress(std::move(inAddress)) {}
  const char* GetMessageLabel() const override { return "Player Address"; }
  uint8_t mPlayer;
  std::string mAddress;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

class NEMClientConnectionRequestResponse : public NEMFieldMessage {
 public:
  NEMClientConnectionRequestResponse(uint8_t inCode = 0, std::string inVersion = {}, uint8_t inSlot = 0,
                                     uint32_t inTick = 0, uint8_t inLast = 255)
      : NEMFieldMessage(kNEMClientConnectionRequestResponse, kNEAddressAll, kNEAddressServer, 0),
        mCode(inCode), mVersion(std::move(inVersion)), mSlot(inSlot), mCommunicationsTick(inTick), mLast(inLast) {}
  const char* GetMessageLabel() const override { return "Connection Request Response"; }
  uint8_t mCode;
  std::string mVersion;
  uint8_t mSlot;
  uint32_t mCommunicationsTick;
  uint8_t mLast;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// A message of one 32-bit value (remove player, connection check and its
/// answer, start game, communications tick, player id).
class NEMValueMessage : public NEMFieldMessage {
 public:
  NEMValueMessage(uint8_t inType, uint32_t inValue = 0)
      : NEMFieldMessage(inType, kNEAddressAll, kNEAddressAll, 0), mValue(inValue) {}
  const char* GetMessageLabel() const override;
  bool GetCanSendWhilePaused() const override { return true; }
  uint32_t mValue;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// A player dropped: by the host, or fallen out of synchronisation. Runs in
/// lock-step, so every machine drops the player at the same tick.
class NEMPlayerDropped : public NEMFieldMessage {
 public:
  NEMPlayerDropped(uint8_t inPlayer = 0, uint8_t inKept = 0, uint8_t inOutOfSync = 0, uint8_t inSilent = 0)
      : NEMFieldMessage(kNEMPlayerDropped, kNEAddressAll, kNEAddressServer, 0),
        mPlayer(inPlayer), mKept(inKept), mOutOfSync(inOutOfSync), mSilent(inSilent) {}
  const char* GetMessageLabel() const override { return "Player Dropped"; }
  void Execute() override;
  /// Who carries out a drop when it runs (the communications object).
  using Handler = void (*)(uint8_t inPlayer, uint8_t inKept, uint8_t inOutOfSync, uint8_t inSilent);
  static Handler sHandler;
  uint8_t mPlayer, mKept, mOutOfSync, mSilent;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// This machine's checksum of a turn: the processed-turn count and the sum.
class NEMWorldDatabaseChecksumResponse : public NEMFieldMessage {
 public:
  NEMWorldDatabaseChecksumResponse(uint32_t inTurn = 0, uint32_t inSum = 0)
      : NEMFieldMessage(kNEMWorldDatabaseChecksumResponse, kNEAddressServer, kNEAddressAll, 0),
        mTurn(inTurn), mSum(inSum) {}
  const char* GetMessageLabel() const override { return "Checksum Response"; }
  uint32_t mTurn, mSum;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// A player joined or left (the notices shown while the game runs).
class NEMPlayerNotice : public NEMFieldMessage {
 public:
  NEMPlayerNotice(uint8_t inType = kNEMPlayerJoined, uint8_t inPlayer = 0)
      : NEMFieldMessage(inType, kNEAddressAll, kNEAddressServer, 0), mPlayer(inPlayer) {}
  const char* GetMessageLabel() const override { return mType == kNEMPlayerJoined ? "Player Joined" : "Player Left"; }
  uint8_t mPlayer;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// Transfer status: the amount, its kind, the slot and the status byte
/// (1 running, 2 complete, 3 failed, 4 refused).
class NEMXferStatus : public NEMFieldMessage {
 public:
  NEMXferStatus(uint32_t inAmount = 0, uint8_t inKind = 0, uint8_t inSlot = 0, uint8_t inStatus = 0)
      : NEMFieldMessage(kNEMXferStatus, kNEAddressAll, kNEAddressAll, 0),
        mAmount(inAmount), mKind(inKind), mSlot(inSlot), mStatus(inStatus) {}
  const char* GetMessageLabel() const override { return "Transfer Status"; }
  bool GetCanSendWhilePaused() const override { return true; }
  uint32_t mAmount;
  uint8_t mKind, mSlot, mStatus;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// One piece of a file sent to one machine.
class NEMXferChunk : public NEMFieldMessage {
 public:
  static constexpr uint32_t kMaxChunk = 32 * 1024;
  NEMXferChunk() : NEMFieldMessage(kNEMXferChunk, kNEAddressAll, kNEAddressServer, 0) {}
  const char* GetMessageLabel() const override { return "Transfer Chunk"; }
  uint32_t mTransferID = 0;
  std::string mName;
  uint32_t mTotalSize = 0;
  uint32_t mChecksum = 0;
  uint32_t mOffset = 0;
  std::vector<uint8_t> mData;

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};

/// One lock-step turn: its ticks (255: outside the simulation), the rate,
/// the checksum request and the out-of-sync byte, the turn's number, then
/// the inputs of every machine (each with its sender stamped by the host).
class NEMPlayerInput : public NEMFieldMessage {
 public:
  static constexpr uint8_t kNoTicks = 255;
  static constexpr uint32_t kMaxInputs = 4096;
  NEMPlayerInput(uint8_t inTicks = kNoTicks, uint8_t inRate = 0, uint8_t inChecksumRequest = 0,
                 uint8_t inOutOfSync = 0)
      : NEMFieldMessage(kNEMPlayerInput, kNEAddressAll, kNEAddressServer, 0),
        mTicks(inTicks), mRate(inRate), mChecksumRequest(inChecksumRequest), mOutOfSync(inOutOfSync) {}
  ~NEMPlayerInput() override;
  NEMPlayerInput(const NEMPlayerInput&) = delete;
  NEMPlayerInput& operator=(const NEMPlayerInput&) = delete;
  const char* GetMessageLabel() const override { return "Player Input"; }
  /// Takes a reference to inMessage.
  void AddInput(NEMessage* inMessage);

  uint8_t mTicks, mRate, mChecksumRequest, mOutOfSync;
  uint32_t mTurn = 0;
  std::vector<NEMessage*> mInputs;  ///< each holds a reference of the bundle

 protected:
  void WriteFields(NEWireWriter& ioWriter) const override;
  bool ReadFields(NEWireReader& ioReader) override;
};
