// The joining machine's side of the lock-step transport: connects to the
// host, answers its challenge with a proof of the game password (the
// password itself never leaves the machine), then hands every message from
// the host to the game, sends the machine's inputs and checksums, and
// receives files into a temporary file renamed only once complete.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEGameSearch.h"
#include "engine/ne/NESynchronousBase.h"

class NEConnection;

class NESynchronousClient : public NESynchronousBase {
 public:
  /// A name the host sent, a bare file name: no folder, no parent step.
  static bool IsBareFileName(const std::string& inName);

  NESynchronousClient();
  ~NESynchronousClient() override;

  /// Connects to inHost:inPort and, once challenged, sends inRequest with
  /// the proof for inPassword. Starts the thread.
  ESResult Connect(const std::string& inHost, uint16_t inPort, const NEMClientConnectionRequest& inRequest,
                   const std::string& inPassword);
  /// As Connect, without waiting: the connection is made on the network
  /// thread, which then calls inDone with keseOK (connected, the request
  /// goes as Connect sends it), keseOpenFailed (no connection) or
  /// keseFailed (given up by CancelConnect). A malformed host gives
  /// keseInvalidName there too.
  void BeginConnect(const std::string& inHost, uint16_t inPort, const NEMClientConnectionRequest& inRequest,
                    const std::string& inPassword, std::function<void(ESResult)> inDone);
  /// Gives up a connection BeginConnect is still making.
  void CancelConnect();
  /// Time between two attempts of Reconnect, ms.
  static constexpr uint32_t kReconnectIntervalMs = 200;
  /// Connects to the machine that took the lost host's place (inAttempts
  /// tries, kReconnectIntervalMs apart) and, once challenged, asks to go
  /// on in the running game with inRequest (its id, player index and the
  /// turns this machine received), proving the game password kept from
  /// the first connection. The machine keeps its player id. inDone runs on
  /// the network thread with keseOK once connected, else keseOpenFailed or
  /// keseInvalidName.
  void Reconnect(const std::string& inHost, uint16_t inPort, const NEMClientReconnectionRequest& inRequest,
                 uint32_t inAttempts, std::function<void(ESResult)> inDone);
  /// A copy of the game password, for the machine that takes a lost
  /// host's place: its joiners prove the same one. Never logged or shown.
  std::string CopyPassword() const { return mPassword; }
  /// Ends the connection held at the call without a drop report; one taken
  /// after it (a reconnection that completed meanwhile) stays open.
  void Disconnect();
  void DisconnectFromXfer();
  bool IsConnected() const { return mConnected; }
  /// The player id the host gave this machine (0 before the challenge).
  uint8_t GetOwnPlayerID() const { return mOwnID; }

  void ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) override;
  /// Sends a message to the host alone, outside the turn stream.
  void SendToHost(NEMessage& inMessage);

  // The game's hooks (network thread).
  /// The final path of an arriving file, or empty to keep the local copy
  /// or refuse it.
  virtual std::string PrepareTransferFile(const std::string&, uint32_t) { return {}; }
  /// Whether this machine already holds the arriving file with that
  /// checksum: then nothing is written and the host hears it is complete.
  virtual bool HoldsTransferFile(const std::string&, uint32_t) { return false; }
  /// 0 connection lost, 1 waiting for the host, 3 transfer progress.
  virtual void ReportConnectionState(int32_t) {}
  /// Once the turns run, the host has sent nothing for inMilliseconds
  /// though its connection stands (a live host sends a connection check
  /// every second, paused or not): first after GetHostWaitNoticeMs, then
  /// every GetHostWaitRepeatMs while the silence lasts.
  virtual void ReportHostWait(uint32_t /*inMilliseconds*/) {}

  /// The silence before the first report of a wait for the host, and
  /// between later ones, ms.
  static constexpr uint32_t kHostWaitNoticeMs = 3000;
  static constexpr uint32_t kHostWaitRepeatMs = 5000;
  void SetHostWaitTimes(uint32_t inNoticeMs, uint32_t inRepeatMs) {
    mHostWaitNoticeMs = inNoticeMs == 0 ? 1 : inNoticeMs;
    mHostWaitRepeatMs = inRepeatMs == 0 ? 1 : inRepeatMs;
  }
  uint32_t GetHostWaitNoticeMs() const { return mHostWaitNoticeMs; }
  uint32_t GetHostWaitRepeatMs() const { return mHostWaitRepeatMs; }

  /// The UDP port a search asks at: the hosts' game port.
  void SetSearchPort(uint16_t inPort) { mSearchPort = inPort; }
  /// 1: asks the local network (broadcast) and this machine (loopback) for
  /// games now and every kNESearchIntervalMs, listing each host that
  /// answers until it has not answered for kNESearchForgetMs; 0: stops
  /// asking and forgets the games. Starts the thread.
  void SearchForGame(int32_t inSearch) override;
  uint32_t GetDetectedGameCount() const;
  /// The detected game inIndex, in the order first heard: the address it
  /// is joined at ("a.b.c.d:port"), its service and its name.
  ESResult GetDetectedGame(uint32_t inIndex, std::string& outAddress, std::string& outService,
                           std::string& outGameName) const;

  /// The last turn received from the host (0 before the game) and the
  /// exported bundles of the last turns, oldest first.
  uint32_t GetLastTurn() const;
  std::vector<std::vector<uint8_t>> GetKeptTurns() const;
  /// Where the host was reached: its address and port, and this
  /// machine's own address on that connection. Empty before connecting.
  std::string GetHostAddress() const;
  uint16_t GetHostPort() const;
  std::string GetLocalAddress() const;
  /// The address the host said a machine of the game is reached at, or
  /// empty.
  std::string GetPlayerAddress(uint8_t inPlayer) const;

  uint32_t GetTransferReceived() const { return mTransferReceived; }
  uint32_t GetTransferTotal() const { return mTransferTotal; }

 private:
  void OnFrame(const uint8_t* inData, uint32_t inSize, bool& outKeep);
  void OnChunk(const NEMXferChunk& inChunk);
  void EndTransfer(bool inComplete);
  /// Takes inRequest and inPassword for the host's challenge.
  void KeepRequest(const NEMClientConnectionRequest& inRequest, const std::string& inPassword);
  struct PendingConnect;
  /// Makes the connected socket of inPending the connection to the host.
  void TakeConnection(PendingConnect& inPending);
  /// Begins reading from the host (network thread).
  void StartReading();
  struct ReconnectAttempt;
  /// One attempt of Reconnect (network thread).
  void TryReconnect(std::shared_ptr<ReconnectAttempt> inAttempt);

  struct HostWatch;
  /// Starts watching for the host's silence (network thread; once).
  void WatchHost();
  /// One look at how long the host has been silent (network thread).
  void CheckHostSilence(const std::shared_ptr<HostWatch>& inWatch);

  struct Search;
  /// Sends the query and forgets the games gone quiet (network thread).
  void AskForGames(const std::shared_ptr<Search>& inSearch);
  void ReadAnswer(const std::shared_ptr<Search>& inSearch);
  void EndSearch();

  std::shared_ptr<NEConnection> mConnection;
  /// Counts the connections taken, so that a close asked for one never
  /// reaches the next.
  std::atomic<uint32_t> mConnectionNumber{0};
  /// The connection BeginConnect is making (network thread).
  std::shared_ptr<PendingConnect> mPending;
  std::atomic<bool> mConnected{false};
  std::atomic<bool> mLeaving{false};
  std::atomic<uint8_t> mOwnID{0};
  NEMClientConnectionRequest mRequest;
  std::string mPassword;  ///< kept here, only to answer the challenge
  /// Set while a reconnection waits for its challenge.
  std::unique_ptr<NEMClientReconnectionRequest> mReconnection;
  /// From a reconnection until the new host answers it, what this machine
  /// sends waits: the host closes a connection not yet admitted that sends
  /// anything but its request (network thread).
  bool mHoldingSends = false;
  std::vector<std::vector<uint8_t>> mHeldSends;

  // Where the host is, the other machines' addresses and the last turns.
  mutable std::mutex mGameLock;
  std::string mHostAddress;
  uint16_t mHostPort = 0;
  std::string mLocalAddress;
  std::map<uint8_t, std::string> mPlayerAddresses;
  uint32_t mLastTurn = 0;
  std::deque<std::vector<uint8_t>> mKeptTurns;

  // The watch for a silent host (network thread).
  std::shared_ptr<HostWatch> mHostWatch;
  std::chrono::steady_clock::time_point mLastHeard{};
  /// The silence, ms, at which the next wait is reported.
  uint32_t mNextHostWaitReport = 0;
  std::atomic<uint32_t> mHostWaitNoticeMs{kHostWaitNoticeMs};
  std::atomic<uint32_t> mHostWaitRepeatMs{kHostWaitRepeatMs};

  // The game search.
  struct DetectedGame {
    NEGameAnnouncement mGame;
    std::string mAddress;
    std::chrono::steady_clock::time_point mHeard;
  };
  std::shared_ptr<Search> mSearch;  ///< network thread
  std::atomic<uint16_t> mSearchPort{0};
  mutable std::mutex mDetectedLock;
  std::vector<DetectedGame> mDetected;

  // The file arriving (network thread).
  FILE* mTransferFile = nullptr;
  std::string mTransferPath;
  uint32_t mTransferID = 0;
  uint32_t mTransferChecksum = 0;
  std::atomic<uint32_t> mTransferReceived{0};
  std::atomic<uint32_t> mTransferTotal{0};
};
