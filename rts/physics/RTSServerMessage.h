// What the simulation's server message queue holds: reference-counted
// messages with a kind, an addressee and a sender byte, and the turn marker
// that opens every lock-step turn. The communications layer delivers its
// engine messages in this form.
#pragma once

#include <cstdint>

#include "engine/u/UReferenceCounter.h"

/// Addressee bytes.
inline constexpr uint8_t kRTSAddressAll = 255;
inline constexpr uint8_t kRTSAddressServer = 254;

class RTSServerMessage : public UReferenceCounter {
 public:
  RTSServerMessage(uint8_t inKind, uint8_t inAddressee, uint8_t inSender)
      : mKind(inKind), mAddressee(inAddressee), mSender(inSender) {}

  /// Carries the message out on the simulation thread, under the world lock.
  virtual void Execute() {}

  uint8_t mKind;
  uint8_t mAddressee;
  uint8_t mSender;
};

/// Opens a turn: how many messages follow it in the queue, how many ticks
/// the turn runs and at what rate, and the checksum request and out-of-sync
/// bytes the server set.
class RTSTurnMarker : public RTSServerMessage {
 public:
  static constexpr uint8_t kKind = 40;

  RTSTurnMarker(uint32_t inMessageCount, uint8_t inTicks, uint8_t inRate, uint8_t inChecksumRequest = 0,
                uint8_t inOutOfSync = 0)
      : RTSServerMessage(kKind, kRTSAddressAll, kRTSAddressAll),
        mMessageCount(inMessageCount),
        mTicks(inTicks),
        mRate(inRate),
        mChecksumRequest(inChecksumRequest),
        mOutOfSync(inOutOfSync) {}

  uint32_t mMessageCount;
  uint8_t mTicks;
  uint8_t mRate;  ///< ticks per real second; 0 from a peer is taken as 1
  uint8_t mChecksumRequest;
  uint8_t mOutOfSync;
};
