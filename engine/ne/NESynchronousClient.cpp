// The joining machine's transport.
#include "engine/ne/NESynchronousClient.h"

#include <sodium.h>

#include <cstring>
#include <filesystem>

#include "engine/ne/NEConnection.h"

NESynchronousClient::NESynchronousClient() {
  // Without the library no proof can be made: the host then refuses us.
  if (sodium_init() < 0) mLeaving = true;
}

NESynchronousClient::~NESynchronousClient() {
  mLeaving = true;
  StopThreads();
  if (mTransferFile != nullptr) std::fclose(mTransferFile);
  sodium_memzero(mPassword.data(), mPassword.size());
}

bool NESynchronousClient::IsBareFileName(const std::string& inName) {
  if (inName.empty() || inName == "." || inName == "..") return false;
  for (char c : inName) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return inName.find("..") == std::string::npos;
}

struct NESynchronousClient::PendingConnect {
  explicit PendingConnect(asio::io_context& inIO) : mSocket(inIO) {}
  asio::ip::tcp::socket mSocket;
};

void NESynchronousClient::KeepRequest(const NEMClientConnectionRequest& inRequest, const std::string& inPassword) {
  mRequest.mName = inRequest.mName;
  mRequest.mVersion = inRequest.mVersion;
  mRequest.mDataChecksum = inRequest.mDataChecksum;
  mRequest.mOnlineValues = inRequest.mOnlineValues;
  mPassword = inPassword;
}

void NESynchronousClient::TakeConnection(PendingConnect& inPending) {
  mConnection = std::make_shared<NEConnection>(std::move(inPending.mSocket));
  mConnected = true;
  mLeaving = false;
}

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

ESResult NESynchronousClient::Connect(const std::string& inHost, uint16_t inPort,
                                      const NEMClientConnectionRequest& inRequest, const std::string& inPassword) {
  asio::error_code theError;
  auto thePending = std::make_shared<PendingConnect>(mContext->mIO);
  const auto theAddress = asio::ip::make_address(inHost, theError);
  if (theError) return keseInvalidName;
  thePending->mSocket.connect(asio::ip::tcp::endpoint(theAddress, inPort), theError);
  if (theError) return keseOpenFailed;
  KeepRequest(inRequest, inPassword);
  TakeConnection(*thePending);
  StartThreads();
  RunOnNetworkThread([this] { StartReading(); });
  return keseOK;
}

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
    mPending = thePending;
    thePending->mSocket.async_connect(
        theEndpoint, [this, thePending, theDone = std::move(theDone)](const asio::error_code& inError) {
          // Given up while connecting: the socket was closed, or another
          // connection took its place.
          const bool theGivenUp = mPending != thePending || inError == asio::error::operation_aborted;
          if (mPending == thePending) mPending.reset();
          if (theGivenUp) {
            theDone(keseFailed);
          } else if (inError) {
            theDone(keseOpenFailed);
          } else {
            TakeConnection(*thePending);
            StartReading();
            theDone(keseOK);
          }
        });
  });
}

void NESynchronousClient::CancelConnect() {
  if (!GetThreadsRunning()) return;
  RunOnNetworkThread([this] {
    if (mPending == nullptr) return;
    asio::error_code theError;
    mPending->mSocket.close(theError);
    mPending.reset();
  });
}

void NESynchronousClient::Disconnect() {
  mLeaving = true;
  if (!GetThreadsRunning()) return;
  RunOnNetworkThread([this] {
    if (mConnection) mConnection->CloseAfterFlush();
  });
}

void NESynchronousClient::DisconnectFromXfer() {
  RunOnNetworkThread([this] {
    if (mTransferFile != nullptr) EndTransfer(false);
  });
}

void NESynchronousClient::OnFrame(const uint8_t* inData, uint32_t inSize, bool& outKeep) {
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
    case kNEMPlayerInput: {
      std::vector<uint8_t> theBytes(inData, inData + inSize);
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

void NESynchronousClient::OnChunk(const NEMXferChunk& inChunk) {
  if (inChunk.mOffset == 0) {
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
    mTransferFile = std::fopen((mTransferPath + ".part").c_str(), "wb");
    if (mTransferFile == nullptr) return;
    mTransferID = inChunk.mTransferID;
    mTransferChecksum = inChunk.mChecksum;
    mTransferReceived = 0;
    mTransferTotal = inChunk.mTotalSize;
  }
  if (mTransferFile == nullptr || inChunk.mTransferID != mTransferID || inChunk.mOffset != mTransferReceived ||
      inChunk.mTotalSize != mTransferTotal) {
    return;
  }
  if (!inChunk.mData.empty() &&
      std::fwrite(inChunk.mData.data(), 1, inChunk.mData.size(), mTransferFile) != inChunk.mData.size()) {
    EndTransfer(false);
    return;
  }
  mTransferReceived += static_cast<uint32_t>(inChunk.mData.size());
  ReportConnectionState(3);
  if (mTransferReceived == mTransferTotal) EndTransfer(true);
}

void NESynchronousClient::EndTransfer(bool inComplete) {
  std::fclose(mTransferFile);
  mTransferFile = nullptr;
  const std::string thePart = mTransferPath + ".part";
  bool theMatches = false;
  if (inComplete && mTransferTotal >= 4) {
    // A game file ends with its own checksum.
    if (FILE* theFile = std::fopen(thePart.c_str(), "rb"); theFile != nullptr) {
      uint8_t theTail[4] = {};
      theMatches = std::fseek(theFile, -4, SEEK_END) == 0 && std::fread(theTail, 1, 4, theFile) == 4;
      uint32_t theStored = 0;
      for (int i = 0; i < 4; ++i) theStored |= uint32_t{theTail[i]} << (8 * i);
      theMatches = theMatches && theStored == mTransferChecksum;
      std::fclose(theFile);
    }
  }
  std::error_code theError;
  if (theMatches) {
    std::filesystem::rename(thePart, mTransferPath, theError);
    theMatches = !theError;
  }
  if (!theMatches) std::filesystem::remove(thePart, theError);
  auto* theStatus = new NEMXferStatus(mTransferReceived, 0, mOwnID, theMatches ? 2 : 3);
  ProcessLocalUserInput(theStatus, kNEAddressAll);
  theStatus->Dereference();
}

void NESynchronousClient::ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) {
  inMessage->mDestination = inDestination;
  inMessage->mSource = mOwnID;
  StampLocalInput(*inMessage);
  SendToHost(*inMessage);
}

void NESynchronousClient::SendToHost(NEMessage& inMessage) {
  std::vector<uint8_t> theBytes;
  inMessage.ExportMessage(theBytes);
  RunOnNetworkThread([this, theBytes = std::move(theBytes)] {
    if (mConnection) mConnection->Send(theBytes);
  });
}
