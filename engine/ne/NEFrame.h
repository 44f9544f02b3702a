// The stream framing of the network service: every message travels as a
// 32-bit little-endian length followed by that many bytes (an exported
// message). A length of 0 or above kNEMaxFrameSize is malformed and ends
// the connection that sent it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

inline constexpr uint32_t kNEFrameHeaderSize = 4;
inline constexpr uint32_t kNEMaxFrameSize = 1u << 20;

/// Appends one frame holding inSize bytes to ioStream.
void NEAppendFrame(std::vector<uint8_t>& ioStream, const uint8_t* inData, uint32_t inSize);

/// Collects a byte stream into frames as it arrives in pieces.
class NEFrameReader {
 public:
  /// inMaxFrame bounds one frame's length; a longer one is malformed.
  explicit NEFrameReader(uint32_t inMaxFrame = kNEMaxFrameSize) : mMaxFrame(inMaxFrame) {}
  using FrameHandler = std::function<bool(const uint8_t* inData, uint32_t inSize)>;
  /// Feeds received bytes; calls inHandler for each complete frame in
  /// order. False, with the rest left unread, when a length is malformed or
  /// the handler refuses a frame; the reader then refuses everything after.
  bool Feed(const uint8_t* inData, size_t inSize, const FrameHandler& inHandler);
  bool IsBroken() const { return mBroken; }
  /// Bytes held back for a frame still arriving.
  size_t GetPendingSize() const { return mPending.size(); }

 private:
  std::vector<uint8_t> mPending;
  uint32_t mMaxFrame;
  bool mBroken = false;
};
