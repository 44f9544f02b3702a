// Connections of the online service over asio.
#include "lobby/core/LBServer.h"

#include <asio.hpp>

#include <deque>

#include "engine/ne/NEFrame.h"
#include "engine/ol/OLClient.h"
#include "lobby/core/LBService.h"

namespace {

// Connections with more unsent bytes than this are too slow to keep.
constexpr size_t kLBMaxQueued = 4u << 20;

// Carries the online service over TCP: a connection turns received frames into requests, hands
// them to LBService and queues the framed replies. A connection is kept alive by the shared
// pointer in its pending read or write, while the server holds weak pointers just to close what
// remains. The handlers run on one io_context driven by Run, so connections use no locks. Listen
// comes first, then Run, which blocks until Stop and then winds the connections down.
class LBConnection : public std::enable_shared_from_this<LBConnection> {
 public:
  LBConnection(asio::ip::tcp::socket inSocket, LBService& inService)
      : mSocket(std::move(inSocket)), mService(inService), mReader(kOLMaxFrame) {}

  // Not part of the constructor, because shared_from_this needs an existing shared pointer to the
  // object.
  void Start() {
    OLMessage theHello;
    LBSession& theSession = mService.Connect(theHello);
    mSession = theSession.mId;
    // The address the service sees is the peer's public address for its game rooms.
    asio::error_code theError;
    const asio::ip::tcp::endpoint thePeer = mSocket.remote_endpoint(theError);
    if (!theError) theSession.mAddress = thePeer.address().to_string();
    Send(theHello);
    Read();
  }

  void Close() {
    // A read and a write can both fail on one connection; the guard lets the session be
    // disconnected just once.
    if (mClosed) return;
    mClosed = true;
    asio::error_code theError;
    mSocket.close(theError);
    mService.Disconnect(mSession);
  }

 private:
  void Read() {
    auto theSelf = shared_from_this();
    mSocket.async_read_some(asio::buffer(mIn), [this, theSelf](const asio::error_code& inError, size_t inSize) {
      if (inError || mClosed) {
        Close();
        return;
      }
      const bool theOK = mReader.Feed(mIn.data(), inSize, [this](const uint8_t* inData, uint32_t inLength) {
        OLMessage theRequest;
        OLMessage theReply;
        if (!OLDecode(inData, inLength, theRequest) || !mService.Handle(mSession, theRequest, theReply)) return false;
        Send(theReply);
        return true;
      });
      if (!theOK) {
        Close();
        return;
      }
      // Started only after the received bytes are used up, since mIn is the single receive buffer.
      Read();
    });
  }

  void Send(const OLMessage& inMessage) {
    const std::vector<uint8_t> theBody = OLEncode(inMessage);
    std::vector<uint8_t> theFrame;
    NEAppendFrame(theFrame, theBody.data(), static_cast<uint32_t>(theBody.size()));
    mQueued += theFrame.size();
    if (mQueued > kLBMaxQueued) {
      Close();
      return;
    }
    mOut.push_back(std::move(theFrame));
    // A size of 1 means that no write is running. Otherwise the running write's handler goes on
    // with the queue, which keeps frames whole and in order.
    if (mOut.size() == 1) Write();
  }

  void Write() {
    auto theSelf = shared_from_this();
    // async_write does not copy the bytes, so the frame must stay at the front of mOut until the
    // handler pops it.
    asio::async_write(mSocket, asio::buffer(mOut.front()), [this, theSelf](const asio::error_code& inError, size_t) {
      if (inError || mClosed) {
        Close();
        return;
      }
      mQueued -= mOut.front().size();
      mOut.pop_front();
      if (!mOut.empty()) Write();
    });
  }

  asio::ip::tcp::socket mSocket;
  LBService& mService;
  NEFrameReader mReader;
  std::array<uint8_t, 16384> mIn{};
  std::deque<std::vector<uint8_t>> mOut;
  size_t mQueued = 0;
  uint32_t mSession = 0;
  bool mClosed = false;
};

}  // namespace

struct LBServer::Impl {
  explicit Impl(LBService& inService) : mService(inService) {}
  void Accept() {
    mAcceptor.async_accept([this](const asio::error_code& inError, asio::ip::tcp::socket inSocket) {
      if (inError) {
        // operation_aborted means the acceptor was closed; after other errors accepting goes on.
        if (inError != asio::error::operation_aborted) Accept();
        return;
      }
      auto theConnection = std::make_shared<LBConnection>(std::move(inSocket), mService);
      mConnections.push_back(theConnection);
      theConnection->Start();
      // Forget the connections that closed.
      std::erase_if(mConnections, [](const std::weak_ptr<LBConnection>& inEntry) { return inEntry.expired(); });
      Accept();
    });
  }

  LBService& mService;
  // Must be declared before mAcceptor, which is built from it.
  asio::io_context mIO;
  asio::ip::tcp::acceptor mAcceptor{mIO};
  std::vector<std::weak_ptr<LBConnection>> mConnections;
};

LBServer::LBServer(LBService& inService) : mImpl(std::make_unique<Impl>(inService)) {}

LBServer::~LBServer() = default;

bool LBServer::Listen(const std::string& inAddress) {
  std::string theHost;
  uint16_t thePort = 0;
  const size_t theColon = inAddress.rfind(':');
  if (theColon == std::string::npos) return false;
  // Port 0 lets the system choose a free port, which GetPort then reports.
  if (inAddress.substr(theColon + 1) == "0") {
    theHost = inAddress.substr(0, theColon);
  } else if (!OLClient::ParseAddress(inAddress, theHost, thePort)) {
    return false;
  }
  asio::error_code theError;
  const asio::ip::address theIP = asio::ip::make_address(theHost, theError);
  if (theError) return false;
  const asio::ip::tcp::endpoint theEndpoint(theIP, thePort);
  mImpl->mAcceptor.open(theEndpoint.protocol(), theError);
  if (theError) return false;
  mImpl->mAcceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), theError);
  mImpl->mAcceptor.bind(theEndpoint, theError);
  if (theError) return false;
  mImpl->mAcceptor.listen(asio::socket_base::max_listen_connections, theError);
  if (theError) return false;
  mImpl->Accept();
  return true;
}

uint16_t LBServer::GetPort() const {
  asio::error_code theError;
  // If the acceptor is not open, the error is swallowed and the port is 0.
  return mImpl->mAcceptor.local_endpoint(theError).port();
}

void LBServer::Run() {
  mImpl->mIO.run();
  // Close what is left, so every session ends inside the service too.
  asio::error_code theError;
  mImpl->mAcceptor.close(theError);
  for (const auto& theEntry : mImpl->mConnections) {
    if (auto theConnection = theEntry.lock()) theConnection->Close();
  }
  mImpl->mConnections.clear();
  // A stopped context runs nothing until restart. The poll then runs the handlers that the closing
  // aborted, and these let go of the connections.
  mImpl->mIO.restart();
  mImpl->mIO.poll();
}

// May be called from another thread. Handlers that have not run yet wait for the poll in Run.
void LBServer::Stop() { mImpl->mIO.stop(); }
