// The joining machine's transport.
#include "engine/ne/NESynchronousClient.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/ne/NEConnection.h"
#include "engine/ne/NEGameSearch.h"

// Connects a joining machine to its host, proves the password, passes the host's messages to the
// game and sends local inputs back. Connect, BeginConnect and Reconnect each end in TakeConnection
// and StartReading; from then on OnFrame answers the challenge, stores file chunks, keeps recent
// turns and calls the game's hooks. The connection, transfer, held sends and search belong to the
// network thread, so calls from elsewhere post their work to it. mGameLock guards the addresses
// and turns, and mDetectedLock the found games, which other threads read.
NESynchronousClient::NESynchronousClient() {
  // Without the library no proof can be made: the host then refuses us.
  if (sodium_init() < 0) mLeaving = true;
}

NESynchronousClient::~NESynchronousClient() {
  // Set before the thread stops, so a connection that ends meanwhile does not report the host as
  // dropped.
  mLeaving = true;
  StopThreads();
  // The search's socket and the watch's timer close while the context that
  // made them still lives.
  mSearch.reset();
  mHostWatch.reset();
  // Closed directly, since EndTransfer would also try to send the host a status.
  if (mTransferFile != nullptr) std::fclose(mTransferFile);
  sodium_memzero(mPassword.data(), mPassword.size());
}

// Accepts a plain name such as "map.dat" and refuses separators, a colon, a zero byte and two dots
// in a row, so "a/b", "c:x" and "a..b" all fail.
bool NESynchronousClient::IsBareFileName(const std::string& inName) {
  if (inName.empty() || inName == "." || inName == "..") return false;
  for (char c : inName) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return inName.find("..") == std::string::npos;
}

// Shared by the connect handlers, so that the socket lives until its asynchronous connect has
// finished.
struct NESynchronousClient::PendingConnect {
  explicit PendingConnect(asio::io_context& inIO) : mSocket(inIO) {}
  asio::ip::tcp::socket mSocket;
};

// Copies what stays the same for each host. The slot and proof are left out because they depend on
// the challenge, and the password is kept since the proof can be made only then.
void NESynchronousClient::KeepRequest(const NEMClientConnectionRequest& inRequest, const std::string& inPassword) {
  mRequest.mName = inRequest.mName;
  mRequest.mVersion = inRequest.mVersion;
  mRequest.mDataChecksum = inRequest.mDataChecksum;
  mRequest.mOnlineValues = inRequest.mOnlineValues;
  mPassword = inPassword;
}

// Makes a connected socket the current connection. The addresses are read first, because the
// socket is moved away afterwards; an address that cannot be read leaves the former text. The new
// number lets a delayed Disconnect tell this connection from an earlier one.
void NESynchronousClient::TakeConnection(PendingConnect& inPending) {
  {
    std::lock_guard<std::mutex> theGuard(mGameLock);
    asio::error_code theError;
    const auto theRemote = inPending.mSocket.remote_endpoint(theError);
    if (!theError) {
      mHostAddress = theRemote.address().to_string();
      mHostPort = theRemote.port();
    }
    const auto theLocal = inPending.mSocket.local_endpoint(theError);
    if (!theError) mLocalAddress = theLocal.address().to_string();
  }
  mConnection = std::make_shared<NEConnection>(std::move(inPending.mSocket));
  ++mConnectionNumber;
  mConnected = true;
  mLeaving = false;
}

// Needs mConnection set, so it follows TakeConnection. The frame callback returns OnFrame's
// verdict, and the closing callback ends an unfinished transfer before it reports the drop.
void NESynchronousClient::StartReading() {
  mConnection->Start(
      [this](const uint8_t* inData, uint32_t inSize) {
        bool theKeep = true;
        OnFrame(inData, inSize, theKeep);
        return theKeep;
      },
      [this] {
        mConnected = false;
        if (mTransferFile != nullptr) EndTransfer(false);
        // Losing the host is the drop of player 254.
        if (!mLeaving) ReportPlayerDropped(kNEAddressServer, 0, 0, 0);
      });
}

// Blocks until the connect succeeds or fails. The host must be a numeric address, since
// make_address resolves no names. The request and password are stored only after success, so a
// failed call leaves the former ones.
ESResult NESynchronousClient::Connect(const std::string& inHost, uint16_t inPort,
                                      const NEMClientConnectionRequest& inRequest, const std::string& inPassword) {
  asio::error_code theError;
  auto thePending = std::make_shared<PendingConnect>(mContext->mIO);
  const auto theAddress = asio::ip::make_address(inHost, theError);
  if (theError) return keseInvalidName;
  thePending->mSocket.connect(asio::ip::tcp::endpoint(theAddress, inPort), theError);
  // On one machine TCP can join a socket to itself when the system picks the target port as its
  // own port; that counts as no host.
  if (theError || NEIsConnectedToItself(thePending->mSocket)) return keseOpenFailed;
  KeepRequest(inRequest, inPassword);
  TakeConnection(*thePending);
  StartThreads();
  RunOnNetworkThread([this] { StartReading(); });
  return keseOK;
}

// What one reconnection carries from try to try, shared by the connect and timer handlers.
struct NESynchronousClient::ReconnectAttempt {
  asio::ip::tcp::endpoint mEndpoint;
  NEMClientReconnectionRequest mRequest;
  uint32_t mAttemptsLeft = 0;
  std::function<void(ESResult)> mDone;
};

void NESynchronousClient::Reconnect(const std::string& inHost, uint16_t inPort,
                                    const NEMClientReconnectionRequest& inRequest, uint32_t inAttempts,
                                    std::function<void(ESResult)> inDone) {
  asio::error_code theError;
  const auto theAddress = asio::ip::make_address(inHost, theError);
  // Started before the address is judged, so that inDone runs on the network thread for a bad
  // address too.
  StartThreads();
  if (theError) {
    RunOnNetworkThread([theDone = std::move(inDone)] { theDone(keseInvalidName); });
    return;
  }
  auto theAttempt = std::make_shared<ReconnectAttempt>();
  theAttempt->mEndpoint = asio::ip::tcp::endpoint(theAddress, inPort);
  NEMClientReconnectionRequest& theRequest = theAttempt->mRequest;
  // The identity comes from the request kept at the first connection; only the id, index and turns
  // come from the caller.
  theRequest.mName = mRequest.mName;
  theRequest.mVersion = mRequest.mVersion;
  theRequest.mDataChecksum = mRequest.mDataChecksum;
  theRequest.mOnlineValues = mRequest.mOnlineValues;
  theRequest.mClientID = inRequest.mClientID;
  theRequest.mPlayerIndex = inRequest.mPlayerIndex;
  theRequest.mLastTurn = inRequest.mLastTurn;
  theRequest.mKeptTurns = inRequest.mKeptTurns;
  // Zero becomes one try, because TryReconnect counts down before it compares and would wrap from
  // 0 to 4294967295.
  theAttempt->mAttemptsLeft = inAttempts == 0 ? 1 : inAttempts;
  theAttempt->mDone = std::move(inDone);
  RunOnNetworkThread([this, theAttempt] { TryReconnect(theAttempt); });
}

// Makes one try with a fresh socket and, on failure, sets a timer for the next. It must run on the
// network thread, as its handlers change the connection and the held sends.
void NESynchronousClient::TryReconnect(std::shared_ptr<ReconnectAttempt> inAttempt) {
  auto thePending = std::make_shared<PendingConnect>(mContext->mIO);
  thePending->mSocket.async_connect(inAttempt->mEndpoint, [this, thePending, inAttempt](const asio::error_code& inError) {
    // A socket that met itself found no host: it is one more failed try.
    const bool theSelf = !inError && NEIsConnectedToItself(thePending->mSocket);
    if (theSelf) {
      asio::error_code theIgnored;
      thePending->mSocket.close(theIgnored);
    }
    if (!inError && !theSelf) {
      // The request is copied through its wire form. While mReconnection is set, OnFrame answers
      // the next challenge with it instead of the first-time request.
      mReconnection = std::make_unique<NEMClientReconnectionRequest>();
      std::vector<uint8_t> theBytes;
      inAttempt->mRequest.ExportMessage(theBytes);
      mReconnection->ImportMessage(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
      // The lost host's connection is over: closing it again reports nothing.
      mLeaving = true;
      if (mConnection) mConnection->Close();
      mOwnID = inAttempt->mRequest.mClientID;
      // Inputs wait from here until the new host's answer, so that none reaches it before this
      // machine is admitted.
      mHoldingSends = true;
      mHeldSends.clear();
      // Also clears mLeaving, set above for the old connection, so that losing the new host is
      // reported again.
      TakeConnection(*thePending);
      StartReading();
      inAttempt->mDone(keseOK);
      return;
    }
    // With 3 tries, the first two failures leave 2 and 1 and wait again; the third leaves 0 and
    // reports the failure.
    if (--inAttempt->mAttemptsLeft == 0) {
      inAttempt->mDone(keseOpenFailed);
      return;
    }
    // The new host may not listen yet: it opens its port when its own
    // machine hears that the old host is gone.
    auto theTimer = std::make_shared<asio::steady_timer>(mContext->mIO, std::chrono::milliseconds(kReconnectIntervalMs));
    theTimer->async_wait([this, theTimer, inAttempt](const asio::error_code& inWaitError) {
      if (!inWaitError) TryReconnect(inAttempt);
    });
  });
}

// The form of Connect that does not block: the outcome goes to inDone on the network thread. The
// request and password are kept at once, whatever the outcome.
void NESynchronousClient::BeginConnect(const std::string& inHost, uint16_t inPort,
                                       const NEMClientConnectionRequest& inRequest, const std::string& inPassword,
                                       std::function<void(ESResult)> inDone) {
  asio::error_code theError;
  const auto theAddress = asio::ip::make_address(inHost, theError);
  KeepRequest(inRequest, inPassword);
  StartThreads();
  if (theError) {
    RunOnNetworkThread([theDone = std::move(inDone)] { theDone(keseInvalidName); });
    return;
  }
  auto thePending = std::make_shared<PendingConnect>(mContext->mIO);
  const asio::ip::tcp::endpoint theEndpoint(theAddress, inPort);
  RunOnNetworkThread([this, thePending, theEndpoint, theDone = std::move(inDone)]() mutable {
    // Replaces any earlier attempt, whose handler then finds another mPending and reports
    // keseFailed.
    mPending = thePending;
    thePending->mSocket.async_connect(
        theEndpoint, [this, thePending, theDone = std::move(theDone)](const asio::error_code& inError) {
          // Given up while connecting: the socket was closed, or another
          // connection took its place.
          const bool theGivenUp = mPending != thePending || inError == asio::error::operation_aborted;
          // Cleared only if still this attempt's, so that a late handler does not drop a newer
          // one.
          if (mPending == thePending) mPending.reset();
          if (theGivenUp) {
            theDone(keseFailed);
          } else if (inError || NEIsConnectedToItself(thePending->mSocket)) {
            theDone(keseOpenFailed);
          } else {
            TakeConnection(*thePending);
            StartReading();
            theDone(keseOK);
          }
        });
  });
}

// Does nothing without a running thread, as no connect can then be under way.
void NESynchronousClient::CancelConnect() {
  if (!GetThreadsRunning()) return;
  RunOnNetworkThread([this] {
    if (mPending == nullptr) return;
    asio::error_code theError;
    mPending->mSocket.close(theError);
    // Cleared as well as closed: a connect that had already succeeded, with its handler still
    // queued, then finds itself given up.
    mPending.reset();
  });
}

void NESynchronousClient::Disconnect() {
  // Set on the calling thread at once, so that a loss before the posted work runs is not reported
  // as a drop.
  mLeaving = true;
  if (!GetThreadsRunning()) return;
  // A refusal's answer may run after a reconnection already took a new
  // connection: that one is not the one to end.
  RunOnNetworkThread([this, theNumber = mConnectionNumber.load()] {
    // If connection 3 was current at the call and a reconnection has since made it 4, the numbers
    // differ and the new one stays open.
    if (mConnection && mConnectionNumber == theNumber) mConnection->CloseAfterFlush();
  });
}

// Posted because the transfer file is used on the network thread; ending it there cannot cut into
// a chunk being written.
void NESynchronousClient::DisconnectFromXfer() {
  RunOnNetworkThread([this] {
    if (mTransferFile != nullptr) EndTransfer(false);
  });
}

// The timer of one watch. Handlers compare its pointer with mHostWatch to learn whether their
// watch is still the current one.
struct NESynchronousClient::HostWatch {
  explicit HostWatch(asio::io_context& inIO) : mTimer(inIO) {}
  asio::steady_timer mTimer;
};

// Called for each ticking turn, but only the first call starts a watch; later ones find it
// running.
void NESynchronousClient::WatchHost() {
  if (mHostWatch != nullptr) return;
  mHostWatch = std::make_shared<HostWatch>(mContext->mIO);
  CheckHostSilence(mHostWatch);
}

// Measures the time since the last frame, reports a wait when one is due and sets the timer to
// look again. The chain ends when the watch is replaced or its timer is cancelled.
void NESynchronousClient::CheckHostSilence(const std::shared_ptr<HostWatch>& inWatch) {
  if (mHostWatch != inWatch) return;
  const auto theSilence =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mLastHeard);
  // Held at the 32-bit maximum, since a plain cast would wrap a very long silence to a small
  // number.
  const auto theSilenceMs = static_cast<uint32_t>(std::min<int64_t>(theSilence.count(), UINT32_MAX));
  // A machine that leaves or lost its host waits for no one.
  if (mConnected && !mLeaving && theSilenceMs >= mNextHostWaitReport) {
    // Counted from the silence seen now: with a repeat of 500, a report at 1100 ms puts the next
    // at 1600 ms. OnFrame sets the mark back to the first notice.
    mNextHostWaitReport = theSilenceMs + mHostWaitRepeatMs;
    ReportHostWait(theSilenceMs);
  }
  // Looked at several times within the first notice's time, so that a report
  // comes close to when it is due.
  const uint32_t theStep = std::max<uint32_t>(1, std::min<uint32_t>(250, mHostWaitNoticeMs / 4));
  inWatch->mTimer.expires_after(std::chrono::milliseconds(theStep));
  inWatch->mTimer.async_wait([this, inWatch](const asio::error_code& inError) {
    if (!inError) CheckHostSilence(inWatch);
  });
}

// Builds the message of one frame, handles it by its type and gives up its reference at the end,
// so a hook that keeps the message needs a reference of its own. outKeep is written only to refuse
// a frame, so the caller sets it to true beforehand.
void NESynchronousClient::OnFrame(const uint8_t* inData, uint32_t inSize, bool& outKeep) {
  // Any frame shows the host is there: a wait, if any, is over.
  mLastHeard = std::chrono::steady_clock::now();
  mNextHostWaitReport = mHostWaitNoticeMs;
  // The size is tested first, which makes the type byte readable.
  if (inSize < NEMessage::kHeaderSize || NEMessage::sConstructors[inData[1]] == nullptr) {
    outKeep = false;
    return;
  }
  NEMessage* theMessage = NEMessage::sConstructors[inData[1]](inData, inSize);
  if (theMessage == nullptr) {
    outKeep = false;
    return;
  }
  switch (theMessage->mType) {
    case kNEMConnectionChallenge: {
      const auto& theChallenge = static_cast<NEMConnectionChallenge&>(*theMessage);
      // Two answers are possible: the pending reconnection with the id this machine already has,
      // or the first request with the id the challenge offers.
      if (mReconnection != nullptr) {
        // A machine of the running game keeps its id: the new host moves
        // the connection to it once the proof holds.
        mReconnection->mRequestingSlot = mOwnID;
        mReconnection->mProof = NEMClientConnectionRequest::MakeProof(mPassword, theChallenge.mChallenge);
        std::vector<uint8_t> theBytes;
        mReconnection->ExportMessage(theBytes);
        // Used once: a further challenge would get the ordinary request.
        mReconnection.reset();
        mConnection->Send(theBytes);
        break;
      }
      // From here on the offered id is the source byte of this machine's messages and statuses.
      mOwnID = theChallenge.mPlayerID;
      mRequest.mRequestingSlot = theChallenge.mPlayerID;
      mRequest.mProof = NEMClientConnectionRequest::MakeProof(mPassword, theChallenge.mChallenge);
      std::vector<uint8_t> theBytes;
      mRequest.ExportMessage(theBytes);
      mConnection->Send(theBytes);
      break;
    }
    case kNEMXferChunk:
      OnChunk(static_cast<NEMXferChunk&>(*theMessage));
      break;
    case kNEMClientConnectionRequestResponse:
      if (mHoldingSends) {
        // Admitted again: what waited goes out in order; refused: it goes.
        mHoldingSends = false;
        // Sent before the game hears of the answer, so that whatever it sends in reply follows the
        // held inputs.
        if (static_cast<NEMClientConnectionRequestResponse&>(*theMessage).mCode == 1) {
          for (const std::vector<uint8_t>& theBytes : mHeldSends) mConnection->Send(theBytes);
        }
        mHeldSends.clear();
      }
      HandleEngineMessage(*theMessage);
      break;
    case kNEMPlayerAddress: {
      const auto& theNotice = static_cast<NEMPlayerAddress&>(*theMessage);
      std::lock_guard<std::mutex> theGuard(mGameLock);
      // A later notice for the same player replaces the earlier address.
      mPlayerAddresses[theNotice.mPlayer] = theNotice.mAddress;
      break;
    }
    case kNEMPlayerInput: {
      // Copied as received, so that the kept turns and the recording hold the host's exact bytes.
      std::vector<uint8_t> theBytes(inData, inData + inSize);
      // A bundle marked kNoTicks is still recorded and handled, but it is not kept as a turn and
      // does not start the watch.
      if (const auto& theBundle = static_cast<NEMPlayerInput&>(*theMessage); theBundle.mTicks != NEMPlayerInput::kNoTicks) {
        {
          // A new host may need them to bring every machine to one turn.
          std::lock_guard<std::mutex> theGuard(mGameLock);
          mLastTurn = theBundle.mTurn;
          mKeptTurns.push_back(theBytes);
          // Trimmed after each insertion, so the newest kMaxKeptTurns turns remain, oldest first.
          if (mKeptTurns.size() > NEMClientReconnectionRequest::kMaxKeptTurns) mKeptTurns.pop_front();
        }
        // From the first ticking turn on, this machine's game waits for the
        // host's turns.
        WatchHost();
      }
      mRecordPlayback.RecordBundle(theBytes);
      HandleEngineMessage(*theMessage);
      break;
    }
    default:
      HandleEngineMessage(*theMessage);
      break;
  }
  theMessage->Dereference();
}

// Stores a file that arrives in order. A chunk at offset 0 opens a new transfer and then falls
// through to be written like any other; the chunk that completes the announced size ends it.
void NESynchronousClient::OnChunk(const NEMXferChunk& inChunk) {
  if (inChunk.mOffset == 0) {
    // A new start ends the unfinished transfer with a failure status before its fields are
    // overwritten.
    if (mTransferFile != nullptr) EndTransfer(false);
    if (!IsBareFileName(inChunk.mName)) return;
    if (HoldsTransferFile(inChunk.mName, inChunk.mChecksum)) {
      // The host waits for every joiner's answer before it starts: a copy
      // already here counts as arrived.
      auto* theStatus = new NEMXferStatus(inChunk.mTotalSize, 0, mOwnID, 2);
      ProcessLocalUserInput(theStatus, kNEAddressAll);
      theStatus->Dereference();
      return;
    }
    mTransferPath = PrepareTransferFile(inChunk.mName, inChunk.mChecksum);
    if (mTransferPath.empty()) return;
    // Written under a ".part" name, so that an unfinished file never bears the final one.
    mTransferFile = std::fopen((mTransferPath + ".part").c_str(), "wb");
    if (mTransferFile == nullptr) return;
    mTransferID = inChunk.mTransferID;
    mTransferChecksum = inChunk.mChecksum;
    mTransferReceived = 0;
    mTransferTotal = inChunk.mTotalSize;
  }
  // Only the next piece of the current transfer is taken: after 2000 bytes the offset must be
  // 2000, and a repeated chunk at 1000 is ignored.
  if (mTransferFile == nullptr || inChunk.mTransferID != mTransferID || inChunk.mOffset != mTransferReceived ||
      inChunk.mTotalSize != mTransferTotal) {
    return;
  }
  // A short write, on a full disk for example, ends the transfer as failed.
  if (!inChunk.mData.empty() &&
      std::fwrite(inChunk.mData.data(), 1, inChunk.mData.size(), mTransferFile) != inChunk.mData.size()) {
    EndTransfer(false);
    return;
  }
  mTransferReceived += static_cast<uint32_t>(inChunk.mData.size());
  ReportConnectionState(3);
  if (mTransferReceived == mTransferTotal) EndTransfer(true);
}

// Closes the file, gives it its final name or deletes it, and tells the others the outcome.
// mTransferFile must be open, since it is closed without a test; closing first also writes out
// buffered bytes before the tail is read back.
void NESynchronousClient::EndTransfer(bool inComplete) {
  std::fclose(mTransferFile);
  mTransferFile = nullptr;
  const std::string thePart = mTransferPath + ".part";
  bool theMatches = false;
  // A total below 4 bytes has no room for the stored checksum and counts as failed.
  if (inComplete && mTransferTotal >= 4) {
    // A game file ends with its own checksum.
    if (FILE* theFile = std::fopen(thePart.c_str(), "rb"); theFile != nullptr) {
      uint8_t theTail[4] = {};
      theMatches = std::fseek(theFile, -4, SEEK_END) == 0 && std::fread(theTail, 1, 4, theFile) == 4;
      uint32_t theStored = 0;
      // Lowest byte first: a tail of 78 56 34 12 in hex gives 0x12345678, which must equal the
      // checksum announced in the first chunk.
      for (int i = 0; i < 4; ++i) theStored |= uint32_t{theTail[i]} << (8 * i);
      theMatches = theMatches && theStored == mTransferChecksum;
      std::fclose(theFile);
    }
  }
  std::error_code theError;
  if (theMatches) {
    std::filesystem::rename(thePart, mTransferPath, theError);
    // A file that cannot be renamed counts as failed too, and its part is removed below.
    theMatches = !theError;
  }
  if (!theMatches) std::filesystem::remove(thePart, theError);
  // Status 2 means the file is in place, 3 that it is not; the byte count is what arrived.
  auto* theStatus = new NEMXferStatus(mTransferReceived, 0, mOwnID, theMatches ? 2 : 3);
  ProcessLocalUserInput(theStatus, kNEAddressAll);
  theStatus->Dereference();
}

// The order matters: the game's stamp needs the destination and source, and it must come before
// the export, which fixes the bytes. Only those bytes are queued, so the caller may release its
// reference on return.
void NESynchronousClient::ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) {
  inMessage->mDestination = inDestination;
  inMessage->mSource = mOwnID;
  StampLocalInput(*inMessage);
  SendToHost(*inMessage);
}

// Exported on the calling thread, so later changes to the message do not reach the wire. On the
// network thread the bytes are held during a reconnection, sent, or dropped if there has been no
// connection.
void NESynchronousClient::SendToHost(NEMessage& inMessage) {
  std::vector<uint8_t> theBytes;
  inMessage.ExportMessage(theBytes);
  RunOnNetworkThread([this, theBytes = std::move(theBytes)] {
    if (mHoldingSends) {
      mHeldSends.push_back(theBytes);
    } else if (mConnection) {
      mConnection->Send(theBytes);
    }
  });
}

// Everything one search needs. Its handlers share it, so the buffer and sender outlive a pending
// receive.
struct NESynchronousClient::Search {
  explicit Search(asio::io_context& inIO) : mSocket(inIO), mTimer(inIO) {}
  asio::ip::udp::socket mSocket;
  asio::steady_timer mTimer;
  asio::ip::udp::endpoint mSender;
  /// One byte more than any answer, so that a longer datagram shows.
  std::array<uint8_t, kNESearchQuerySize + 1> mBuffer{};
};

void NESynchronousClient::SearchForGame(int32_t inSearch) {
  // Stopping a search must not start the thread; with none running, the list can be cleared here.
  if (inSearch == 0 && !GetThreadsRunning()) {
    std::lock_guard<std::mutex> theGuard(mDetectedLock);
    mDetected.clear();
    return;
  }
  StartThreads();
  RunOnNetworkThread([this, inSearch] {
    if (inSearch == 0) {
      EndSearch();
      return;
    }
    // A second start leaves the running search and its list as they are.
    if (mSearch != nullptr) return;
    auto theSearch = std::make_shared<Search>(mContext->mIO);
    asio::error_code theError;
    theSearch->mSocket.open(asio::ip::udp::v4(), theError);
    // The system refuses to send to the broadcast address without this option. Port 0 below lets
    // it choose a free local port for the answers.
    if (!theError) theSearch->mSocket.set_option(asio::socket_base::broadcast(true), theError);
    if (!theError) theSearch->mSocket.bind(asio::ip::udp::endpoint(asio::ip::udp::v4(), 0), theError);
    if (theError) return;
    // Set before both calls, because the two chains stop when mSearch is no longer their own
    // search.
    mSearch = theSearch;
    AskForGames(theSearch);
    ReadAnswer(theSearch);
  });
}

// Runs on the network thread. Handlers already queued may still run without an error; they find
// mSearch changed and stop.
void NESynchronousClient::EndSearch() {
  if (mSearch != nullptr) {
    asio::error_code theError;
    mSearch->mTimer.cancel();
    mSearch->mSocket.close(theError);
    mSearch.reset();
  }
  std::lock_guard<std::mutex> theGuard(mDetectedLock);
  mDetected.clear();
}

// One round of the search: it asks for games, forgets the silent ones and sets the timer for the
// next round.
void NESynchronousClient::AskForGames(const std::shared_ptr<Search>& inSearch) {
  if (mSearch != inSearch) return;
  // Read anew in each round, so a changed port counts from the next one. With 0 nothing is asked,
  // but old entries still expire.
  const uint16_t thePort = mSearchPort;
  if (thePort != 0) {
    const std::vector<uint8_t> theQuery = NEMakeSearchQuery();
    // This machine's own hosts first, then every machine of the network;
    // a send that does not go (no network, say) leaves the other.
    for (const auto& theTo : {asio::ip::address_v4::loopback(), asio::ip::address_v4::broadcast()}) {
      asio::error_code theError;
      inSearch->mSocket.send_to(asio::buffer(theQuery), asio::ip::udp::endpoint(theTo, thePort), 0, theError);
    }
  }
  {
    const auto theNow = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> theGuard(mDetectedLock);
    mDetected.erase(std::remove_if(mDetected.begin(), mDetected.end(),
                                   [&](const DetectedGame& inGame) {
                                     return theNow - inGame.mHeard > std::chrono::milliseconds(kNESearchForgetMs);
                                   }),
                    mDetected.end());
  }
  inSearch->mTimer.expires_after(std::chrono::milliseconds(kNESearchIntervalMs));
  inSearch->mTimer.async_wait([this, inSearch](const asio::error_code& inError) {
    if (!inError) AskForGames(inSearch);
  });
}

// Keeps one receive pending at a time, since each uses the same buffer and sender, and starts the
// next once an answer is dealt with.
void NESynchronousClient::ReadAnswer(const std::shared_ptr<Search>& inSearch) {
  inSearch->mSocket.async_receive_from(
      asio::buffer(inSearch->mBuffer), inSearch->mSender,
      [this, inSearch](const asio::error_code& inError, size_t inSize) {
        // Other receive errors only skip this answer; the search goes on reading.
        if (mSearch != inSearch || inError == asio::error::operation_aborted) return;
        NEGameAnnouncement theGame;
        if (!inError && inSearch->mSender.address().is_v4() &&
            NEReadSearchAnswer(inSearch->mBuffer.data(), inSize, theGame)) {
          // Joins the sender's address to the port named in the announcement, since the datagram's
          // own source port need not be the game's.
          const std::string theAddress =
              inSearch->mSender.address().to_string() + ":" + std::to_string(theGame.mPort);
          std::lock_guard<std::mutex> theGuard(mDetectedLock);
          auto theKnown = std::find_if(mDetected.begin(), mDetected.end(), [&](const DetectedGame& inKnown) {
            // Matched by token, not by address: a host on this machine may answer both the
            // loopback and the broadcast query, yet is listed once.
            return inKnown.mGame.mToken == theGame.mToken;
          });
          if (theKnown != mDetected.end()) {
            // A game keeps the address it was first heard at; its name may change.
            theKnown->mGame = std::move(theGame);
            theKnown->mHeard = std::chrono::steady_clock::now();
          } else if (mDetected.size() < kNESearchMaxGames) {
            // With the list full, a new game is ignored until an old one is forgotten.
            mDetected.push_back({std::move(theGame), theAddress, std::chrono::steady_clock::now()});
          }
        }
        ReadAnswer(inSearch);
      });
}

uint32_t NESynchronousClient::GetDetectedGameCount() const {
  std::lock_guard<std::mutex> theGuard(mDetectedLock);
  return static_cast<uint32_t>(mDetected.size());
}

// The list can change between GetDetectedGameCount and this call, so an index may be out of range
// or name another game. The outputs are written only on success.
ESResult NESynchronousClient::GetDetectedGame(uint32_t inIndex, std::string& outAddress, std::string& outService,
                                              std::string& outGameName) const {
  std::lock_guard<std::mutex> theGuard(mDetectedLock);
  if (inIndex >= mDetected.size()) return keseOutOfRange;
  const DetectedGame& theGame = mDetected[inIndex];
  outAddress = theGame.mAddress;
  outService = theGame.mGame.mService;
  outGameName = theGame.mGame.mGameName;
  return keseOK;
}

uint32_t NESynchronousClient::GetLastTurn() const {
  std::lock_guard<std::mutex> theGuard(mGameLock);
  return mLastTurn;
}

// Returns copies, oldest turn first, so the caller can use them while new turns arrive.
std::vector<std::vector<uint8_t>> NESynchronousClient::GetKeptTurns() const {
  std::lock_guard<std::mutex> theGuard(mGameLock);
  return {mKeptTurns.begin(), mKeptTurns.end()};
}

// The remote address TakeConnection last read; losing the connection does not clear it.
std::string NESynchronousClient::GetHostAddress() const {
  std::lock_guard<std::mutex> theGuard(mGameLock);
  return mHostAddress;
}

uint16_t NESynchronousClient::GetHostPort() const {
  std::lock_guard<std::mutex> theGuard(mGameLock);
  return mHostPort;
}

std::string NESynchronousClient::GetLocalAddress() const {
  std::lock_guard<std::mutex> theGuard(mGameLock);
  return mLocalAddress;
}

// Empty when no notice has named this player.
std::string NESynchronousClient::GetPlayerAddress(uint8_t inPlayer) const {
  std::lock_guard<std::mutex> theGuard(mGameLock);
  const auto theAt = mPlayerAddresses.find(inPlayer);
  return theAt != mPlayerAddresses.end() ? theAt->second : std::string();
}
