// One TCP connection of the network service (inside engine/ne only): reads
// frames, writes queued frames in order, and closes once, telling its owner.
// Everything runs on the owner's network thread.
#pragma once

#include <asio.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/ne/NEFrame.h"

/// Whether inSocket ended up connected to itself. Connecting to a port of
/// this machine on which nothing listens can meet the socket's own source
/// port (a simultaneous open): the "peer" then never answers.
bool NEIsConnectedToItself(const asio::ip::tcp::socket& inSocket);

class NEConnection : public std::enable_shared_from_this<NEConnection> {
 public:
  /// Bytes queued towards a slow peer above which unguaranteed sends are
  /// dropped for it.
  static constexpr size_t kUnguaranteedLimit = 256 * 1024;
  using FrameHandler = std::function<bool(const uint8_t*, uint32_t)>;

  explicit NEConnection(asio::ip::tcp::socket inSocket) : mSocket(std::move(inSocket)) {
    asio::error_code theError;
    mSocket.set_option(asio::ip::tcp::no_delay(true), theError);
  }
  /// Starts reading; inOnFrame takes each frame (false closes), inOnClosed
  /// runs once when the connection ends by either side.
  void Start(FrameHandler inOnFrame, std::function<void()> inOnClosed);
  /// Queues one frame of an exported message.
  void Send(const std::vector<uint8_t>& inMessage, bool inGuaranteed = true);
  /// Takes back queued frames inMatches picks (it sees each frame's
  /// message, without the length); the frame being written still goes.
  /// Returns how many were taken back.
  size_t DropQueued(const std::function<bool(const uint8_t*, uint32_t)>& inMatches);
  /// Closes at once; the owner is told.
  void Close();
  /// Closes once everything queued is written.
  void CloseAfterFlush();
  bool IsClosed() const { return mClosed; }

 private:
  void Read();
  void Write();
  asio::ip::tcp::socket mSocket;
  NEFrameReader mReader;
  std::array<uint8_t, 16384> mIn{};
  std::deque<std::vector<uint8_t>> mOut;
  size_t mQueued = 0;
  bool mWriting = false;
  bool mClosed = false;
  bool mCloseAfterFlush = false;
  FrameHandler mOnFrame;
  std::function<void()> mOnClosed;
};

struct NESynchronousBase::Context {
  asio::io_context mIO;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> mWork;
};
