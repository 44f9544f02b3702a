// The host's side of the lock-step transport. It accepts up to kSlots
// joining machines over TCP (player ids 1 to 16; the host's own machine is
// 254), challenges each connection, hands connection requests to the game,
// relays every machine's inputs (stamping each with its connection's id) in
// one bundle per turn, measures lag with connection checks, compares the
// machines' checksums, drops lost and unsynchronised players in the turn
// stream, waits for answers of messages sent to all, sends files and records
// the bundles. Outside the game (before the start-game message) a bundle of
// 255 ticks goes out as soon as an input arrives.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NESynchronousBase.h"

class NEConnection;

class NESynchronousServer : public NESynchronousBase {
 public:
  static constexpr uint8_t kSlots = 16;
  /// Turns a machine may fall behind before it counts as lagging.
  static constexpr uint32_t kLagTurns = 8;
  static constexpr uint32_t kCheckIntervalMs = 1000;

  /// inSlots joining machines at most; the two values and the settings are
  /// kept for the game (the turn length comes from SetTurnTiming).
  NESynchronousServer(uint32_t inSlots = kSlots, uint32_t inValueA = 350, uint32_t inValueB = 60);
  ~NESynchronousServer() override;

  /// Ids no new connection is given: those of the machines expected to
  /// reconnect under their own (AdoptConnection). Set before Listen.
  void ReserveIDs(std::set<uint8_t> inIDs) { mReservedIDs = std::move(inIDs); }
  /// Listens on inAddress:inPort (0: any free port). Starts the thread.
  ESResult Listen(uint16_t inPort, const std::string& inAddress = "127.0.0.1");
  uint16_t GetPort() const { return mPort; }
  /// Answers game searches arriving at UDP inPort of the listening address
  /// with this host's port, inService and inGameName, while new players may
  /// join and the game has not started. keseInvalidName for a service or
  /// name a search cannot carry, keseOpenFailed when the port cannot be
  /// opened. Call after Listen.
  ESResult AnswerSearches(uint16_t inPort, const std::string& inService, const std::string& inGameName);

  // The game's hooks (network thread).
  /// Before the engine relays a message from a machine: false consumes it.
  /// Connection requests arrive here with their challenge set.
  virtual bool FilterIncomingMessage(NEMessage&) { return true; }
  /// A machine left or lost its connection before the game runs.
  virtual void HandlePlayerLeaving(uint8_t, bool /*inKicked*/, bool /*inForced*/) {}
  /// The host found a machine out of synchronisation.
  virtual void WriteOutOfSynchReport() {}
  /// The machines behind by more than kLagTurns (empty when none).
  virtual void SendLagStatus(const std::vector<uint8_t>&, bool /*inForce*/) {}
  /// The recording played back has run out; called once per playback.
  virtual void HandlePlaybackEnded() {}

  void ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) override;
  /// Sends a message to one machine at once, outside the turn stream
  /// (254: to the host's own game). A code-1 connection response admits
  /// the connection.
  void SendMessageTo(uint8_t inPlayer, NEMessage& inMessage);
  /// At once to every admitted machine and the host's own game; not
  /// guaranteed to a machine that is far behind.
  void SendMessageToAll(NEMessage& inMessage);
  /// At once to every admitted machine and the host's own game.
  void BroadcastMessage(NEMessage& inMessage);
  /// Ends a machine's connection once what was sent to it is written.
  void UnregisterSlot(uint8_t inPlayer);
  void RegisterSlot(uint8_t) {}
  void AllowNewPlayers(bool inAllow) { mAllowNewPlayers = inAllow; }
  /// Drops a player of the running game in the turn stream.
  void RemovePlayerFromGameInProgress(uint8_t inPlayer, bool inKicked, bool inUnused, bool inForced);
  /// Runs the turns of a game already going, from the next communications
  /// tick on, without a start-game message: a machine taking over as host.
  /// The turns go on numbered after inLastTurn.
  void ContinueGame(uint32_t inLastTurn = 0);
  /// Network thread: the connection inFrom goes on as player inTo (a
  /// machine of the running game reconnecting under its own id). False
  /// when inFrom is no connection or inTo is taken.
  bool AdoptConnection(uint8_t inFrom, uint8_t inTo);
  /// Sends exported turn bundles to one machine ahead of the turns to
  /// come: the turns it missed from a lost host.
  void SendMissedTurns(uint8_t inPlayer, std::vector<std::vector<uint8_t>> inBundles);
  void PauseGame(uint8_t inPlayer);
  void ResumeGame();
  bool IsPaused() const { return mPaused; }
  /// Ticks per turn and ticks per second while the game runs.
  void SetTurnTiming(uint8_t inTicksPerTurn, uint8_t inRate);
  /// How fast a recording is fed while it plays back: 0 slow (turns twice
  /// as long), 1 normal, 2 fast (turns a quarter as long). Turns of a live
  /// game keep their length.
  void SetPlaybackSpeed(uint8_t inSpeed) { mPlaybackSpeed = inSpeed > 2 ? 1 : inSpeed; }
  uint8_t GetPlaybackSpeed() const { return mPlaybackSpeed; }
  void SetMessageManagerLowestCTs(uint32_t inTick) { mCommunicationsTick = inTick; }
  bool IsGameRunning() const { return mGameRunning; }
  /// Admitted machines plus the host's own.
  uint32_t GetConnectedPlayerCount() const { return mConnectedCount; }
  void DecrementConnectedPlayerCount();
  uint8_t GetGameState() const { return mGameState; }
  void SetGameState(uint8_t inState) { mGameState = inState; }
  uint32_t GetTurn() const { return mTurn; }

  /// Sends inMessage to every machine in the turn stream and waits until
  /// each (and the host) logged its answer, or inTimeoutMs passed. On the
  /// network thread it only sends.
  ESResult SendToAllAndWait(NEMessage* inMessage, uint32_t inTimeoutMs, uint32_t inRetries);
  /// An answer to a message sent to all and waited for.
  void LogResponse(const NEMessage& inResponse);
  /// A machine's checksum of a turn. The host's own sum is the reference;
  /// a machine whose sum differs is dropped as out of synchronisation in
  /// the next turn, which also carries the out-of-sync byte.
  void LogChecksumResponse(uint8_t inPlayer, uint32_t inTurn, uint32_t inSum);

  /// Sends the file at inPath to a machine in pieces; outTransferID names
  /// the transfer. keseFileNotFound when it cannot be read.
  ESResult XferFileToClient(const std::string& inPath, uint32_t inChecksum, uint8_t inPlayer,
                            uint32_t& outTransferID);
  /// Stops the transfer running to a machine: its pieces not yet written
  /// stay here. The machine drops the cut file when the next one begins.
  void AbortXfer(uint8_t inPlayer);

 protected:
  std::atomic<uint8_t> mGameState{0};

 private:
  void Accept();
  void AnswerNextSearch();
  void OnFrame(uint8_t inPlayer, const uint8_t* inData, uint32_t inSize, bool& outKeep);
  void OnClosed(uint8_t inPlayer);
  void QueueInput(NEMessage* inMessage);
  void FlushSetupBundle();
  void RunTurn();
  /// While paused: the inputs that may be sent while paused go out in a
  /// turn without ticks; the others wait for the game to resume.
  void RunPausedTurn();
  void ScheduleTurn();
  void ScheduleCheck();
  void SendBundle(NEMPlayerInput& inBundle);
  void DeliverLocally(NEMessage& inMessage);
  /// Tells a newly admitted machine and the others each other's addresses.
  void TellAddresses(uint8_t inNewcomer);
  void DeliverCopy(const std::vector<uint8_t>& inBytes, bool inFiltered);
  void CompareChecksums(uint32_t inTurn);

  struct Wait {
    NEMessage* mMessage = nullptr;
    std::set<uint8_t> mWaitingFor;
    bool mArmed = false;  ///< the machines to wait for are known
  };
  struct TurnSums {
    bool mHostKnown = false;
    uint32_t mHostSum = 0;
    std::map<uint8_t, uint32_t> mSums;
  };

  // Network thread only.
  std::map<uint8_t, std::shared_ptr<NEConnection>> mConnections;
  /// The id each connection's callbacks report (changed by AdoptConnection).
  std::map<uint8_t, std::shared_ptr<uint8_t>> mConnectionIDs;
  std::map<uint8_t, std::string> mAddresses;
  std::set<uint8_t> mReservedIDs;
  std::map<uint8_t, std::array<uint8_t, kNEChallengeSize>> mChallenges;
  std::set<uint8_t> mAdmitted;
  std::map<uint8_t, uint32_t> mLastTurnOf;  ///< the last turn each machine answered
  std::vector<NEMessage*> mPendingInputs;
  std::map<uint32_t, TurnSums> mTurnSums;
  std::set<uint8_t> mOutOfSync;
  bool mSetupFlushPosted = false;
  bool mStartGameQueued = false;
  uint8_t mPendingOutOfSync = 0;
  uint32_t mNextTransferID = 1;

  uint32_t mSlots;
  uint16_t mPort = 0;
  std::string mListenAddress;
  std::atomic<bool> mAllowNewPlayers{true};
  std::atomic<bool> mGameRunning{false};
  std::atomic<bool> mPaused{false};
  std::atomic<uint32_t> mTurn{0};
  std::atomic<uint32_t> mConnectedCount{1};
  std::atomic<uint8_t> mTicksPerTurn{1};
  std::atomic<uint8_t> mRate{20};
  std::atomic<uint8_t> mPlaybackSpeed{1};
  std::atomic<bool> mPlaybackEndNoted{false};

  std::mutex mWaitLock;
  std::condition_variable mWaitChanged;
  std::map<uint32_t, Wait> mWaits;
  uint32_t mNextWaitID = 1;

  struct Network;
  std::unique_ptr<Network> mNetwork;
};
