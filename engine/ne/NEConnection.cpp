// Reading and writing one framed TCP connection.
#include "engine/ne/NESynchronousBase.h"
#include "engine/ne/NEConnection.h"

// Runs a read loop and a write loop over one socket, each starting its next operation from the
// completion of the last. Send frames a message into mOut and wakes Write if it is idle; Close
// ends both loops and calls the owner's handler. The object must be held by a shared_ptr before
// Start, since pending operations keep it alive through one.
void NEConnection::Start(FrameHandler inOnFrame, std::function<void()> inOnClosed) {
  mOnFrame = std::move(inOnFrame);
  mOnClosed = std::move(inOnClosed);
  Read();
}

void NEConnection::Read() {
  auto theSelf = shared_from_this();
  mSocket.async_read_some(asio::buffer(mIn), [this, theSelf](const asio::error_code& inError, size_t inSize) {
    if (mClosed) return;
    if (inError) {
      Close();
      return;
    }
    // A malformed frame from the peer ends its connection.
    if (!mReader.Feed(mIn.data(), inSize, mOnFrame)) {
      Close();
      return;
    }
    if (!mClosed) Read();
  });
}

void NEConnection::Send(const std::vector<uint8_t>& inMessage, bool inGuaranteed) {
  if (mClosed || mCloseAfterFlush || inMessage.empty() || inMessage.size() > kNEMaxFrameSize) return;
  // The limit is tested before adding, so a queue at exactly 262144 bytes still takes one more
  // unguaranteed frame.
  if (!inGuaranteed && mQueued > kUnguaranteedLimit) return;
  std::vector<uint8_t> theFrame;
  NEAppendFrame(theFrame, inMessage.data(), static_cast<uint32_t>(inMessage.size()));
  mQueued += theFrame.size();
  mOut.push_back(std::move(theFrame));
  if (!mWriting) Write();
}

void NEConnection::Write() {
  // An empty queue is where a close requested by CloseAfterFlush takes place.
  if (mOut.empty()) {
    mWriting = false;
    if (mCloseAfterFlush) Close();
    return;
  }
  mWriting = true;
  auto theSelf = shared_from_this();
  asio::async_write(mSocket, asio::buffer(mOut.front()), [this, theSelf](const asio::error_code& inError, size_t) {
    if (mClosed) return;
    if (inError) {
      Close();
      return;
    }
    mQueued -= mOut.front().size();
    // The frame stays in the queue until its write completes, because asio::buffer refers to its
    // bytes without copying them.
    mOut.pop_front();
    Write();
  });
}

size_t NEConnection::DropQueued(const std::function<bool(const uint8_t*, uint32_t)>& inMatches) {
  size_t theDropped = 0;
  // The front frame may be half written: cutting it would break the stream.
  auto theAt = mOut.begin();
  if (mWriting && theAt != mOut.end()) ++theAt;
  while (theAt != mOut.end()) {
    const std::vector<uint8_t>& theFrame = *theAt;
    if (theFrame.size() > kNEFrameHeaderSize && inMatches(theFrame.data() + kNEFrameHeaderSize, static_cast<uint32_t>(theFrame.size() - kNEFrameHeaderSize))) {
      mQueued -= theFrame.size();
      theAt = mOut.erase(theAt);
      ++theDropped;
    } else {
      ++theAt;
    }
  }
  return theDropped;
}

void NEConnection::CloseAfterFlush() {
  if (mClosed) return;
  mCloseAfterFlush = true;
  // With a write under way, Write does the closing once the queue runs empty.
  if (!mWriting) Close();
}

void NEConnection::Close() {
  if (mClosed) return;
  mClosed = true;
  asio::error_code theError;
  mSocket.shutdown(asio::ip::tcp::socket::shutdown_both, theError);
  mSocket.close(theError);
  mOut.clear();
  if (mOnClosed) {
    // Moved out before the call, so the handler can run only once and what it captured is released
    // when Close returns.
    auto theHandler = std::move(mOnClosed);
    mOnClosed = nullptr;
    theHandler();
  }
  mOnFrame = nullptr;
}

// A socket whose endpoints can't be read counts as not connected to itself.
bool NEIsConnectedToItself(const asio::ip::tcp::socket& inSocket) {
  asio::error_code theError;
  const auto theLocal = inSocket.local_endpoint(theError);
  if (theError) return false;
  const auto theRemote = inSocket.remote_endpoint(theError);
  return !theError && theLocal == theRemote;
}
