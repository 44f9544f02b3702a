// The host's transport: accepting, admission hand-over, the turn stream,
// connection checks, checksum comparison, waits and file sending.
#include "engine/ne/NESynchronousServer.h"

#include <sodium.h>

#include <array>
#include <chrono>
#include <fstream>

#include "engine/es/ESDebugOut.h"
#include "engine/ne/NEConnection.h"
#include "engine/ne/NEGameSearch.h"

namespace {
// Milliseconds of the steady clock cut to 32 bits, so the value wraps after about 49.7 days; only
// differences of two such values mean anything.
uint32_t NowMilliseconds() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The bytes stand apart from the message, so they can be captured for the network thread and one
// export can go to several connections.
std::vector<uint8_t> Export(const NEMessage& inMessage) {
  std::vector<uint8_t> theBytes;
  inMessage.ExportMessage(theBytes);
  return theBytes;
}
}  // namespace

// The asio objects of the host, all bound to the one io_context. Both sockets start closed: Listen
// opens the acceptor and AnswerSearches the search socket.
struct NESynchronousServer::Network {
  explicit Network(asio::io_context& inIO)
      : mAcceptor(inIO), mSearchSocket(inIO), mTurnTimer(inIO), mCheckTimer(inIO) {}
  asio::ip::tcp::acceptor mAcceptor;
  asio::ip::udp::socket mSearchSocket;
  // Filled by the pending receive and then used as the destination of the answer, so it has to
  // outlive the call that started the receive.
  asio::ip::udp::endpoint mSearcher;
  /// One byte more than a query, so that a longer datagram shows.
  std::array<uint8_t, kNESearchQuerySize + 1> mSearchBuffer{};
  // Built once by AnswerSearches and sent unchanged to each search answered.
  std::vector<uint8_t> mSearchAnswer;
  asio::steady_timer mTurnTimer;
  asio::steady_timer mCheckTimer;
};

// The last two parameters are ignored. With mSlots at 0 the id search in Accept finds nothing, so
// each connection is closed as soon as it is taken.
NESynchronousServer::NESynchronousServer(uint32_t inSlots, uint32_t, uint32_t)
    : mSlots(inSlots > kSlots ? kSlots : inSlots), mNetwork(std::make_unique<Network>(mContext->mIO)) {
  if (sodium_init() < 0) mSlots = 0;  // no random challenges: nobody may join
}

// The threads stop first, so no handler can still touch the queue or the waits while their
// references are released.
NESynchronousServer::~NESynchronousServer() {
  StopThreads();
  for (NEMessage* theInput : mPendingInputs) theInput->Dereference();
  std::lock_guard<std::mutex> theGuard(mWaitLock);
  for (auto& [theID, theWait] : mWaits) theWait.mMessage->Dereference();
}

// Takes an address literal, not a host name: anything make_address can't parse gives
// keseInvalidName. Call it before AnswerSearches, which announces mPort and binds to
// mListenAddress.
ESResult NESynchronousServer::Listen(uint16_t inPort, const std::string& inAddress) {
  asio::error_code theError;
  const auto theAddress = asio::ip::make_address(inAddress, theError);
  if (theError) return keseInvalidName;
  asio::ip::tcp::endpoint theEndpoint(theAddress, inPort);
  auto& theAcceptor = mNetwork->mAcceptor;
  theAcceptor.open(theEndpoint.protocol(), theError);
  // Has to come between open and bind to have an effect on the bind. Each step is skipped once an
  // earlier one has set theError.
  if (!theError) theAcceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), theError);
  if (!theError) theAcceptor.bind(theEndpoint, theError);
  if (!theError) theAcceptor.listen(asio::socket_base::max_listen_connections, theError);
  if (theError) return keseOpenFailed;
  // Read back from the socket, because inPort 0 lets the system choose the port.
  mPort = theAcceptor.local_endpoint(theError).port();
  mListenAddress = inAddress;
  StartThreads();
  RunOnNetworkThread([this] {
    Accept();
    ScheduleCheck();
  });
  return keseOK;
}

// Offers the game that Listen opened. The search runs over IPv4 UDP, so a host listening on an
// IPv6 address gets keseInvalidName, and a second call while the socket is open gets keseFailed.
ESResult NESynchronousServer::AnswerSearches(uint16_t inPort, const std::string& inService,
                                            const std::string& inGameName) {
  NEGameAnnouncement theGame;
  randombytes_buf(&theGame.mToken, sizeof theGame.mToken);
  theGame.mPort = mPort;
  theGame.mService = inService;
  theGame.mGameName = inGameName;
  std::vector<uint8_t> theAnswer;
  if (!NEMakeSearchAnswer(theGame, theAnswer)) return keseInvalidName;
  asio::error_code theError;
  const auto theAddress = asio::ip::make_address(mListenAddress, theError);
  if (theError || !theAddress.is_v4()) return keseInvalidName;
  auto& theSocket = mNetwork->mSearchSocket;
  if (theSocket.is_open()) return keseFailed;
  theSocket.open(asio::ip::udp::v4(), theError);
  if (!theError) theSocket.bind(asio::ip::udp::endpoint(theAddress, inPort), theError);
  if (theError) {
    theSocket.close(theError);
    return keseOpenFailed;
  }
  // Stored before the first receive is started, since the handler sends it without any check that
  // it is there.
  mNetwork->mSearchAnswer = std::move(theAnswer);
  StartThreads();
  RunOnNetworkThread([this] { AnswerNextSearch(); });
  return keseOK;
}

// Keeps one receive pending: the handler starts the next one itself, after errors too, and the
// chain ends only when the operation is aborted.
void NESynchronousServer::AnswerNextSearch() {
  Network& theNetwork = *mNetwork;
  theNetwork.mSearchSocket.async_receive_from(
      asio::buffer(theNetwork.mSearchBuffer), theNetwork.mSearcher,
      [this](const asio::error_code& inError, size_t inSize) {
        if (inError == asio::error::operation_aborted) return;
        Network& theNetwork = *mNetwork;
        // A game that takes no one new, or has begun, is no longer offered.
        if (!inError && mAllowNewPlayers && !mGameRunning &&
            NEIsSearchQuery(theNetwork.mSearchBuffer.data(), inSize)) {
          asio::error_code theError;
          theNetwork.mSearchSocket.send_to(asio::buffer(theNetwork.mSearchAnswer), theNetwork.mSearcher, 0,
                                           theError);
        }
        // Started only after the blocking send_to has returned, because the next receive
        // overwrites mSearchBuffer and mSearcher.
        AnswerNextSearch();
      });
}

// Keeps one accept pending and starts the next on every path but an abort. A new connection gets
// an id and a challenge here but is not yet admitted: it receives no turns until SendMessageTo
// sends it an accepting response.
void NESynchronousServer::Accept() {
  mNetwork->mAcceptor.async_accept([this](const asio::error_code& inError, asio::ip::tcp::socket inSocket) {
    if (inError) {
      if (inError != asio::error::operation_aborted) Accept();
      return;
    }
    // The lowest free player id; none left, or no one may join: refused.
    uint8_t theID = 0;
    // Ids start at 1, as 0 stands for none found. With 1 and 3 connected and 2 reserved, the
    // newcomer gets 4, provided mSlots is at least 4.
    for (uint8_t i = 1; i <= mSlots && theID == 0; ++i) {
      if (mConnections.count(i) == 0 && mReservedIDs.count(i) == 0) theID = i;
    }
    if (theID == 0 || !mAllowNewPlayers) {
      asio::error_code theIgnored;
      inSocket.close(theIgnored);
      Accept();
      return;
    }
    {
      asio::error_code theError;
      const auto theRemote = inSocket.remote_endpoint(theError);
      mAddresses[theID] = theError ? std::string() : theRemote.address().to_string();
    }
    auto theConnection = std::make_shared<NEConnection>(std::move(inSocket));
    mConnections[theID] = theConnection;
    // The id is shared with the callbacks instead of copied into them, so that AdoptConnection can
    // change it later and frames and the close are still credited to the right player.
    auto theSlot = std::make_shared<uint8_t>(theID);
    mConnectionIDs[theID] = theSlot;
    NEMConnectionChallenge theChallenge;
    randombytes_buf(theChallenge.mChallenge.data(), theChallenge.mChallenge.size());
    theChallenge.mPlayerID = theID;
    // Kept until the request arrives: OnFrame attaches it to the request and erases it, so one
    // challenge serves one request.
    mChallenges[theID] = theChallenge.mChallenge;
    theConnection->Start(
        [this, theSlot](const uint8_t* inData, uint32_t inSize) {
          bool theKeep = true;
          OnFrame(*theSlot, inData, inSize, theKeep);
          return theKeep;
        },
        [this, theSlot] { OnClosed(*theSlot); });
    theConnection->Send(Export(theChallenge));
    Accept();
  });
}

// Takes one message from a peer. Before admission only a connection request is accepted;
// afterwards the type decides whether the host handles the message itself, ends the connection or
// puts it into the turn stream. Setting outKeep to false ends the connection. inPlayer is a copy,
// so it stays the same even if the connection is given another id meanwhile.
void NESynchronousServer::OnFrame(uint8_t inPlayer, const uint8_t* inData, uint32_t inSize, bool& outKeep) {
  // Engine ids without a constructor and malformed messages end the
  // connection: a peer never crashes the host.
  if (inSize < NEMessage::kHeaderSize || NEMessage::sConstructors[inData[1]] == nullptr) {
    outKeep = false;
    return;
  }
  NEMessage* theMessage = NEMessage::sConstructors[inData[1]](inData, inSize);
  if (theMessage == nullptr) {
    outKeep = false;
    return;
  }
  // The host stamps the sender: the source byte is never the peer's word.
  theMessage->mSource = inPlayer;
  const bool theAdmitted = mAdmitted.count(inPlayer) != 0;
  const uint8_t theType = theMessage->mType;
  if (!theAdmitted) {
    auto* theRequest = dynamic_cast<NEMClientConnectionRequest*>(theMessage);
    // A second request before admission also ends here, as its challenge was erased by the first.
    if (theRequest == nullptr || mChallenges.count(inPlayer) == 0) {
      outKeep = false;
    } else {
      // Only the host's own machine is 254: a peer's requesting slot is
      // the id of its connection.
      theRequest->mRequestingSlot = inPlayer;
      theRequest->mChallenge = mChallenges[inPlayer];
      // Erased before the request is passed on, so the challenge is spent whatever the filter
      // decides.
      mChallenges.erase(inPlayer);
      FilterIncomingMessage(*theRequest);
    }
    theMessage->Dereference();
    return;
  }
  switch (theType) {
    case kNEMWorldDatabaseChecksumResponse: {
      auto* theSum = static_cast<NEMWorldDatabaseChecksumResponse*>(theMessage);
      // Goes straight to the comparison, without the filter and without entering the turn stream.
      LogChecksumResponse(inPlayer, theSum->mTurn, theSum->mSum);
      break;
    }
    case kNEMPlayerConnectionCheckResponse:
    case kNEMRemovePlayer:
      // For the host alone: a machine's leaving notice is not relayed.
      if (FilterIncomingMessage(*theMessage)) HandleEngineMessage(*theMessage);
      break;
    case kNEMClientConnectionRequest:
    case kNEMClientReconnectionRequest:
    case kNEMPlayerAddress:
    case kNEMConnectionChallenge:
    case kNEMClientConnectionRequestResponse:
    case kNEMPlayerInput:
    case kNEMPhysicsTick:
    case kNEMPlayerDropped:
    case kNEMStartGame:
    case kNEMXferChunk:
      outKeep = false;  // only the host sends these
      break;
    // Whatever else passes the filter becomes an input: it is not run here but comes back to all
    // machines, the host included, in the next bundle.
    default:
      if (FilterIncomingMessage(*theMessage)) {
        // An input addresses everyone, the host or an existing player.
        if (theMessage->mDestination != kNEAddressAll && theMessage->mDestination != kNEAddressServer &&
            mAdmitted.count(theMessage->mDestination) == 0) {
          theMessage->mDestination = kNEAddressAll;
        }
        QueueInput(theMessage);
      }
      break;
  }
  // Drops only the reference held here; QueueInput took its own for a message that was queued.
  theMessage->Dereference();
}

// Runs once a connection is gone, admitted or not. The part after the mAdmitted test is for
// players still in the game: UnregisterSlot has already taken out those it closes, so they are
// neither counted down twice nor dropped again.
void NESynchronousServer::OnClosed(uint8_t inPlayer) {
  mConnections.erase(inPlayer);
  mConnectionIDs.erase(inPlayer);
  mAddresses.erase(inPlayer);
  mChallenges.erase(inPlayer);
  mLastTurnOf.erase(inPlayer);
  if (mAdmitted.erase(inPlayer) == 0) return;
  // The count includes the host itself and so never falls below 1.
  if (mConnectedCount > 1) --mConnectedCount;
  {
    std::lock_guard<std::mutex> theGuard(mWaitLock);
    // A machine that has left can't answer any more; left in the set, it would hold
    // SendToAllAndWait until its timeout.
    for (auto& [theID, theWait] : mWaits) theWait.mWaitingFor.erase(inPlayer);
  }
  mWaitChanged.notify_all();
  if (mGameRunning) {
    // Every machine drops the player at the same turn.
    if (mOutOfSync.count(inPlayer) == 0) {
      auto* theDrop = new NEMPlayerDropped(inPlayer, 0, 0, 0);
      QueueInput(theDrop);
      theDrop->Dereference();
    }
  } else {
    HandlePlayerLeaving(inPlayer, false, false);
  }
}

void NESynchronousServer::DecrementConnectedPlayerCount() {
  if (mConnectedCount > 1) --mConnectedCount;
}

// Network thread only. Takes a reference of its own, which passes to the bundle when the queue is
// swapped into it. Before the game runs there are no turns to carry the input, so a flush is
// posted; mSetupFlushPosted lets one flush take everything queued by the time it runs.
void NESynchronousServer::QueueInput(NEMessage* inMessage) {
  inMessage->Reference();
  if (inMessage->mType == kNEMStartGame) mStartGameQueued = true;
  mPendingInputs.push_back(inMessage);
  if (!mGameRunning && !mSetupFlushPosted) {
    mSetupFlushPosted = true;
    RunOnNetworkThread([this] { FlushSetupBundle(); });
  }
}

// The host's own inputs take the same way as those of the peers, through the queue and a bundle,
// so they run at the same place of the stream on every machine.
void NESynchronousServer::ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) {
  inMessage->mDestination = inDestination;
  inMessage->mSource = kNEAddressServer;
  StampLocalInput(*inMessage);
  // Holds the message until the network thread has queued it, as the caller may release its own
  // reference before then.
  inMessage->Reference();
  RunOnNetworkThread([this, inMessage] {
    QueueInput(inMessage);
    inMessage->Dereference();
  });
}

// Records, sends and runs one bundle. The bytes are exported here, so the caller must have set
// mTurn and the inputs before; the recording and the peers get identical bytes.
void NESynchronousServer::SendBundle(NEMPlayerInput& inBundle) {
  const std::vector<uint8_t> theBytes = Export(inBundle);
  mRecordPlayback.RecordBundle(theBytes);
  for (uint8_t theID : mAdmitted) mConnections[theID]->Send(theBytes);
  DeliverLocally(inBundle);
}

void NESynchronousServer::DeliverLocally(NEMessage& inMessage) { HandleEngineMessage(inMessage); }

// Sends what was queued before the game as one bundle without ticks. It carries the current mTurn
// without advancing it, so setup uses up no turn numbers.
void NESynchronousServer::FlushSetupBundle() {
  mSetupFlushPosted = false;
  // If the game has started since the flush was posted, the inputs stay queued and leave with the
  // next turn.
  if (mGameRunning || mPendingInputs.empty()) return;
  auto* theBundle = new NEMPlayerInput(NEMPlayerInput::kNoTicks, 0, 0, 0);
  theBundle->mTurn = mTurn;
  theBundle->mInputs.swap(mPendingInputs);
  ++mCommunicationsTick;
  // The start-game message turns the stream into ticking turns.
  const bool theStarts = mStartGameQueued;
  mStartGameQueued = false;
  SendBundle(*theBundle);
  theBundle->Dereference();
  // Only after the bundle went out, so the start message precedes the first ticking turn. An input
  // queued while the bundle is being delivered waits for that turn.
  if (theStarts) {
    mGameRunning = true;
    ScheduleTurn();
  }
}

// Zero ticks and kNoTicks have meanings of their own in a bundle, so both become 1. A rate of 0
// becomes 1 because ScheduleTurn divides by it.
void NESynchronousServer::SetTurnTiming(uint8_t inTicksPerTurn, uint8_t inRate) {
  mTicksPerTurn = inTicksPerTurn == 0 || inTicksPerTurn == NEMPlayerInput::kNoTicks ? 1 : inTicksPerTurn;
  mRate = inRate == 0 ? 1 : inRate;
}

void NESynchronousServer::ScheduleTurn() {
  // Whole milliseconds, rounded down: 2 ticks at rate 20 give 100 ms, 1 tick at rate 30 gives 33
  // ms.
  uint32_t theMs = 1000u * mTicksPerTurn / mRate;
  if (mRecordPlayback.GetState() == NERecordPlayback::kPlayingBack) {
    // Quarters of the normal interval, indexed by mPlaybackSpeed, which must be 0 to 2: an
    // interval of 100 ms becomes 200, 100 or 25 ms.
    static constexpr uint32_t kQuarters[] = {8, 4, 1};
    theMs = theMs * kQuarters[mPlaybackSpeed] / 4;
  }
  // Counted from this call, which follows RunTurn, so the time a turn takes to run is added to the
  // interval.
  mNetwork->mTurnTimer.expires_after(std::chrono::milliseconds(theMs));
  mNetwork->mTurnTimer.async_wait([this](const asio::error_code& inError) {
    if (inError) return;
    RunTurn();
    ScheduleTurn();
  });
}

// One beat of the turn timer. It sends a bundle made of the queued inputs or, in playback, the
// next recorded one; both leave through SendBundle with the next turn number.
void NESynchronousServer::RunTurn() {
  if (mPaused) {
    // A paused playback sends nothing at all and resumes at the bundle where it stopped.
    if (mRecordPlayback.GetState() != NERecordPlayback::kPlayingBack) RunPausedTurn();
    return;
  }
  NEMessage* theBundleMessage = nullptr;
  if (mRecordPlayback.GetState() == NERecordPlayback::kPlayingBack) {
    theBundleMessage = mRecordPlayback.NextBundle();
    if (theBundleMessage == nullptr) {
      // The timer goes on firing after the last bundle; the exchange makes sure that the end is
      // handled once.
      if (mRecordPlayback.GetState() == NERecordPlayback::kPlaybackDone && !mPlaybackEndNoted.exchange(true)) {
        ESDebugOut("NESynchronousServer: the recording has been played to its end after %u turns\n", mTurn.load());
        HandlePlaybackEnded();
      }
      return;
    }
  } else {
    auto* theBundle = new NEMPlayerInput(mTicksPerTurn, mRate, 1, mPendingOutOfSync);
    // The mark travels in one bundle only, the first ticking turn after CompareChecksums set it.
    mPendingOutOfSync = 0;
    theBundle->mInputs.swap(mPendingInputs);
    theBundleMessage = theBundle;
  }
  auto& theBundle = static_cast<NEMPlayerInput&>(*theBundleMessage);
  // A recorded bundle is numbered anew as well, so mTurn counts on without a gap in playback.
  theBundle.mTurn = ++mTurn;
  ++mCommunicationsTick;
  SendBundle(theBundle);
  theBundleMessage->Dereference();
  // Machines found out of synchronisation leave once their drop went out.
  for (uint8_t theID : mOutOfSync) UnregisterSlot(theID);
}

void NESynchronousServer::RunPausedTurn() {
  // The clock stands, but a save asked for from the paused game, a chat
  // line or a selection must not wait for the game to resume: they run in a
  // turn of no ticks, at the same place of the stream on every machine.
  std::vector<NEMessage*> theHeld;
  // Passes 0 for the mark and leaves mPendingOutOfSync alone, so a pending mark goes out with the
  // next ticking turn.
  auto* theBundle = new NEMPlayerInput(0, mRate, 1, 0);
  // Each pointer moves to exactly one of the two lists, so no reference count changes. From a
  // queue of chat, order, save, where only the order can't be sent while paused, the chat and the
  // save leave in that sequence and the order stays queued.
  for (NEMessage* theInput : mPendingInputs) {
    if (theInput->GetCanSendWhilePaused()) {
      theBundle->mInputs.push_back(theInput);
    } else {
      theHeld.push_back(theInput);
    }
  }
  mPendingInputs.swap(theHeld);
  // With nothing to send the turn number stays as it is, so an idle pause uses up no turns.
  if (!theBundle->mInputs.empty()) {
    theBundle->mTurn = ++mTurn;
    ++mCommunicationsTick;
    SendBundle(*theBundle);
  }
  theBundle->Dereference();
}

// Runs apart from the turn timer, so the checks go on before the game and during a pause.
void NESynchronousServer::ScheduleCheck() {
  mNetwork->mCheckTimer.expires_after(std::chrono::milliseconds(kCheckIntervalMs));
  mNetwork->mCheckTimer.async_wait([this](const asio::error_code& inError) {
    if (inError) return;
    const NEMValueMessage theCheck(kNEMPlayerConnectionCheck, NowMilliseconds());
    const std::vector<uint8_t> theBytes = Export(theCheck);
    std::vector<uint8_t> theLagging;
    for (uint8_t theID : mAdmitted) {
      mConnections[theID]->Send(theBytes);
      const uint32_t theLast = mLastTurnOf.count(theID) != 0 ? mLastTurnOf[theID] : 0;
      // mLastTurnOf is the latest turn the player sent a checksum for, 0 if none. With 40 there,
      // the player counts as lagging from turn 41 + kLagTurns on.
      if (mGameRunning && mTurn > theLast + kLagTurns) theLagging.push_back(theID);
    }
    SendLagStatus(theLagging, false);
    ScheduleCheck();
  });
}

// inBytes must come from Export, as byte 1 is read as the type without a size check. inFiltered is
// set for a message addressed to the host alone, which then passes the same filter as one from a
// peer.
void NESynchronousServer::DeliverCopy(const std::vector<uint8_t>& inBytes, bool inFiltered) {
  // The host's own game gets a copy of its own, made from the bytes.
  NEMessage* const theCopy = NEMessage::sConstructors[inBytes[1]] != nullptr
                                 ? NEMessage::sConstructors[inBytes[1]](inBytes.data(), static_cast<uint32_t>(inBytes.size()))
                                 : nullptr;
  if (theCopy == nullptr) return;
  if (!inFiltered || FilterIncomingMessage(*theCopy)) DeliverLocally(*theCopy);
  theCopy->Dereference();
}

// Sends outside the turn stream, and is also where a player is admitted: a connection response
// with code 1 puts it into mAdmitted. An unknown player id is ignored.
void NESynchronousServer::SendMessageTo(uint8_t inPlayer, NEMessage& inMessage) {
  // Exported at once: the caller's message may be gone when the network
  // thread sends it.
  const bool theAdmits = inMessage.mType == kNEMClientConnectionRequestResponse &&
                         static_cast<NEMClientConnectionRequestResponse&>(inMessage).mCode == 1;
  RunOnNetworkThread([this, inPlayer, theAdmits, theBytes = Export(inMessage)] {
    if (inPlayer == kNEAddressServer) {
      DeliverCopy(theBytes, true);
    } else if (auto theAt = mConnections.find(inPlayer); theAt != mConnections.end()) {
      // The insertion tells whether the player is new, so a repeated response neither raises the
      // count nor sends the addresses again.
      const bool theNew = theAdmits && mAdmitted.insert(inPlayer).second;
      if (theNew) ++mConnectedCount;
      theAt->second->Send(theBytes);
      // After the response, so the newcomer knows it is accepted before it hears of the others.
      // All this is one step on the network thread, so no bundle comes between.
      if (theNew) TellAddresses(inPlayer);
    }
  });
}

// Reaches the admitted machines and the host's own game at once, without a turn number and without
// being recorded, so machines may run it at different points of the game. What must keep them in
// step belongs in QueueInput.
void NESynchronousServer::SendMessageToAll(NEMessage& inMessage) {
  RunOnNetworkThread([this, theBytes = Export(inMessage)] {
    for (uint8_t theID : mAdmitted) mConnections[theID]->Send(theBytes, false);
    DeliverCopy(theBytes, false);
  });
}

// Differs from SendMessageToAll only in leaving the second argument of Send at its default.
void NESynchronousServer::BroadcastMessage(NEMessage& inMessage) {
  RunOnNetworkThread([this, theBytes = Export(inMessage)] {
    for (uint8_t theID : mAdmitted) mConnections[theID]->Send(theBytes);
    DeliverCopy(theBytes, false);
  });
}

// Takes the player out of mAdmitted at once, so no further bundle goes to it, but leaves
// mConnections to OnClosed: the id stays taken until the connection has really closed.
void NESynchronousServer::UnregisterSlot(uint8_t inPlayer) {
  RunOnNetworkThread([this, inPlayer] {
    if (auto theAt = mConnections.find(inPlayer); theAt != mConnections.end()) {
      // Told first: the joining machine shows why.
      auto theConnection = theAt->second;
      if (mAdmitted.erase(inPlayer) != 0 && mConnectedCount > 1) --mConnectedCount;
      theConnection->CloseAfterFlush();
    }
  });
}

// The flags are ignored. The connection stays open until RunTurn has sent the drop in a bundle.
void NESynchronousServer::RemovePlayerFromGameInProgress(uint8_t inPlayer, bool, bool, bool) {
  RunOnNetworkThread([this, inPlayer] {
    auto* theDrop = new NEMPlayerDropped(inPlayer, 0, 0, 0);
    QueueInput(theDrop);
    theDrop->Dereference();
    mOutOfSync.insert(inPlayer);  // leaves once the drop went out
  });
}

// The newcomer must already be in mConnections. With 1 and 2 admitted and 3 new, 1 and 2 each hear
// of 3, and 3 hears of both.
void NESynchronousServer::TellAddresses(uint8_t inNewcomer) {
  // Every machine learns where the others are, and they where it is: the
  // one that takes a lost host's place is reached there.
  const std::vector<uint8_t> theNew = Export(NEMPlayerAddress(inNewcomer, mAddresses[inNewcomer]));
  for (uint8_t theID : mAdmitted) {
    if (theID == inNewcomer) continue;
    mConnections[theID]->Send(theNew);
    mConnections[inNewcomer]->Send(Export(NEMPlayerAddress(theID, mAddresses[theID])));
  }
}

// Moves a connection not yet admitted from the id Accept gave it to inTo, for instance that of a
// returning player. Nothing changes if inTo is in use or out of range. It works on the maps
// directly instead of posting, so it must be called on the network thread.
bool NESynchronousServer::AdoptConnection(uint8_t inFrom, uint8_t inTo) {
  if (inFrom == inTo) return mConnections.count(inFrom) != 0;
  const auto theAt = mConnections.find(inFrom);
  if (theAt == mConnections.end() || mConnections.count(inTo) != 0 || mAdmitted.count(inFrom) != 0 || inTo == 0 ||
      inTo > kSlots) {
    return false;
  }
  mConnections[inTo] = theAt->second;
  mConnections.erase(theAt);
  // The callbacks of the connection hold this same byte, so it is rewritten in place; a new one
  // would leave them reporting the old id.
  std::shared_ptr<uint8_t> theSlot = mConnectionIDs[inFrom];
  mConnectionIDs.erase(inFrom);
  *theSlot = inTo;
  mConnectionIDs[inTo] = theSlot;
  mAddresses[inTo] = mAddresses[inFrom];
  mAddresses.erase(inFrom);
  // Not carried over to the new id: after the move the connection can make no further request.
  mChallenges.erase(inFrom);
  return true;
}

// The bundles are already exported and go out in the order given, to a connection that need not be
// admitted yet. If the player has left meanwhile, nothing is sent.
void NESynchronousServer::SendMissedTurns(uint8_t inPlayer, std::vector<std::vector<uint8_t>> inBundles) {
  RunOnNetworkThread([this, inPlayer, theBundles = std::move(inBundles)] {
    const auto theAt = mConnections.find(inPlayer);
    if (theAt == mConnections.end()) return;
    for (const std::vector<uint8_t>& theBundle : theBundles) theAt->second->Send(theBundle);
  });
}

// Goes on with a game begun under another host. RunTurn counts up before sending, so after
// inLastTurn 512 the first bundle is turn 513. Does nothing if the game already runs.
void NESynchronousServer::ContinueGame(uint32_t inLastTurn) {
  RunOnNetworkThread([this, inLastTurn] {
    if (mGameRunning) return;
    mTurn = inLastTurn;
    mAllowNewPlayers = false;
    mGameRunning = true;
    ScheduleTurn();
  });
}

// Only sets the flag. The turn timer keeps firing, and RunTurn decides at each beat what may still
// go out.
void NESynchronousServer::PauseGame(uint8_t) { mPaused = true; }
void NESynchronousServer::ResumeGame() { mPaused = false; }

// Queues inMessage as an input and blocks until the host and each player admitted at that moment
// have answered or left, or until inTimeoutMs has passed. The wait is entered before the message
// is queued, so no answer can come too early to be counted.
ESResult NESynchronousServer::SendToAllAndWait(NEMessage* inMessage, uint32_t inTimeoutMs, uint32_t) {
  uint32_t theID = 0;
  {
    std::lock_guard<std::mutex> theGuard(mWaitLock);
    theID = mNextWaitID++;
    inMessage->SetSendToAllAndWaitMessageID(theID);
    inMessage->Reference();
    mWaits[theID].mMessage = inMessage;
  }
  RunOnNetworkThread([this, theID, inMessage] {
    {
      std::lock_guard<std::mutex> theGuard(mWaitLock);
      if (auto theAt = mWaits.find(theID); theAt != mWaits.end()) {
        theAt->second.mWaitingFor = mAdmitted;
        theAt->second.mWaitingFor.insert(kNEAddressServer);
        // Tells a set not filled yet from one emptied by the answers; without it the caller could
        // see the empty set and return at once.
        theAt->second.mArmed = true;
      }
    }
    mWaitChanged.notify_all();
    inMessage->mDestination = kNEAddressAll;
    inMessage->mSource = kNEAddressServer;
    QueueInput(inMessage);
  });
  // Waiting here would block the very thread that sends the message and takes in the answers.
  // keseOK then means queued, not answered.
  if (IsNetworkThread()) return keseOK;
  std::unique_lock<std::mutex> theGuard(mWaitLock);
  const bool theDone = mWaitChanged.wait_for(theGuard, std::chrono::milliseconds(inTimeoutMs), [this, theID] {
    const Wait& theWait = mWaits[theID];
    return theWait.mArmed && theWait.mWaitingFor.empty();
  });
  Wait theWait = mWaits[theID];
  mWaits.erase(theID);
  theWait.mMessage->Dereference();
  return theDone ? keseOK : keseWaitTimeout;
}

// One response may satisfy several waits. The machine is known by mSource, which OnFrame stamps,
// so no peer can answer for another.
void NESynchronousServer::LogResponse(const NEMessage& inResponse) {
  {
    std::lock_guard<std::mutex> theGuard(mWaitLock);
    for (auto& [theID, theWait] : mWaits) {
      if (theWait.mMessage->IsResponse(inResponse)) theWait.mWaitingFor.erase(inResponse.mSource);
    }
  }
  mWaitChanged.notify_all();
}

// Collects the sums of one turn from the host and the players, in whatever order they arrive.
// Called from another thread, it posts itself to the network thread, which owns the maps.
void NESynchronousServer::LogChecksumResponse(uint8_t inPlayer, uint32_t inTurn, uint32_t inSum) {
  if (!IsNetworkThread()) {
    RunOnNetworkThread([this, inPlayer, inTurn, inSum] { LogChecksumResponse(inPlayer, inTurn, inSum); });
    return;
  }
  TurnSums& theSums = mTurnSums[inTurn];
  if (inPlayer == kNEAddressServer) {
    theSums.mHostKnown = true;
    theSums.mHostSum = inSum;
  } else {
    theSums.mSums[inPlayer] = inSum;
    // Moves forward only, so a late answer for an older turn doesn't make the player look as if it
    // lagged.
    if (mLastTurnOf[inPlayer] < inTurn) mLastTurnOf[inPlayer] = inTurn;
  }
  CompareChecksums(inTurn);
  // Turns far behind every machine are forgotten.
  while (!mTurnSums.empty() && mTurnSums.begin()->first + 4 * kLagTurns + 64 < inTurn) mTurnSums.erase(mTurnSums.begin());
}

// Runs again for each sum that arrives, so a player ahead of the host is judged once the host's
// own sum is there. With a host sum of 7, a player with 7 stays and one with 9 is dropped.
void NESynchronousServer::CompareChecksums(uint32_t inTurn) {
  TurnSums& theSums = mTurnSums[inTurn];
  if (!theSums.mHostKnown) return;
  for (auto& [theID, theSum] : theSums.mSums) {
    if (theSum == theSums.mHostSum || mOutOfSync.count(theID) != 0 || mAdmitted.count(theID) == 0) continue;
    // Marked in a later turn: every machine drops it at the same tick.
    mOutOfSync.insert(theID);
    mPendingOutOfSync = 1;
    auto* theDrop = new NEMPlayerDropped(theID, 0, 1, 0);
    QueueInput(theDrop);
    theDrop->Dereference();
    WriteOutOfSynchReport();
  }
}

// Reads the whole file on the calling thread, so a missing file is reported at once. keseOK means
// only that the pieces are to be queued: if the player is gone by then, nothing is sent.
ESResult NESynchronousServer::XferFileToClient(const std::string& inPath, uint32_t inChecksum, uint8_t inPlayer,
                                               uint32_t& outTransferID) {
  std::ifstream theFile(inPath, std::ios::binary);
  if (!theFile) return keseFileNotFound;
  std::vector<uint8_t> theData((std::istreambuf_iterator<char>(theFile)), std::istreambuf_iterator<char>());
  // Sizes and offsets in a chunk are 32 bits wide.
  if (theData.size() > 0xFFFFFFFFu) return keseOutOfRange;
  // Only the part after the last slash of either kind is sent: "maps/a.dat" goes out as "a.dat".
  const size_t theSlash = inPath.find_last_of("/\\");
  const std::string theName = theSlash == std::string::npos ? inPath : inPath.substr(theSlash + 1);
  outTransferID = mNextTransferID++;
  const uint32_t theID = outTransferID;
  RunOnNetworkThread([this, theData = std::move(theData), theName, inChecksum, inPlayer, theID] {
    auto theAt = mConnections.find(inPlayer);
    if (theAt == mConnections.end()) return;
    NEMXferChunk theChunk;
    theChunk.mTransferID = theID;
    theChunk.mName = theName;
    theChunk.mTotalSize = static_cast<uint32_t>(theData.size());
    theChunk.mChecksum = inChecksum;
    uint32_t theOffset = 0;
    // The body runs at least once, so an empty file still sends one chunk with its name and a
    // total of 0.
    do {
      // A file of 2 * kMaxChunk + 10 bytes leaves as two full pieces and one of 10 bytes.
      const uint32_t thePiece = std::min<uint32_t>(NEMXferChunk::kMaxChunk, theChunk.mTotalSize - theOffset);
      theChunk.mOffset = theOffset;
      theChunk.mData.assign(theData.begin() + theOffset, theData.begin() + theOffset + thePiece);
      theAt->second->Send(Export(theChunk));
      theOffset += thePiece;
    } while (theOffset < theChunk.mTotalSize);
  });
  return keseOK;
}

void NESynchronousServer::AbortXfer(uint8_t inPlayer) {
  // Queued after any transfer asked for before it, and before any asked
  // for after it: the abort takes exactly the pieces of earlier ones.
  RunOnNetworkThread([this, inPlayer] {
    auto theAt = mConnections.find(inPlayer);
    if (theAt == mConnections.end()) return;
    // XferFileToClient queues all pieces of a file at once, so many may still be waiting here.
    // Only chunks are dropped, of every transfer to this player; bundles and other messages in the
    // queue stay.
    theAt->second->DropQueued(
        [](const uint8_t* inMessage, uint32_t inSize) { return inSize > 1 && inMessage[1] == kNEMXferChunk; });
  });
}
