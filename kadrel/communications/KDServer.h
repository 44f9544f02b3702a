// The host of a network game: decides who may join and which of the 16
// set-up slots each machine takes, tells joining machines the slots and the
// options, handles leaving and booting, and provides the in-game services:
// drop reports, lag, host-migration notices, the out-of-sync report, the
// start of recording and playback, transfer status and the edict vote.
// The engine's transport (NESynchronousServer) calls it on its network
// thread; the game's threads reach it through gCommunications.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NESynchronousServer.h"
#include "engine/ts/TSCriticalSection.h"
#include "kadrel/communications/KDCommunications.h"

class KDGameOptions;
class KDPlayerSlotOptions;
class KDMFullPlayerInformation;

/// Set-up slot states as the set-up messages carry them: the slot record's
/// kinds, which the lobby and the new game read too (2, a human who takes no
/// part in play, is neither a playing human nor a computer here).
inline constexpr int32_t kkdssComputer = 0;
inline constexpr int32_t kkdssHuman = 1;
inline constexpr int32_t kkdssOpen = 3;
inline constexpr int32_t kkdssClosed = 4;

/// Connection response codes.
enum KDConnectionCode : uint8_t {
  kkdccInitialDataComplete = 0,
  kkdccAdmitted = 1,
  kkdccNameTaken = 2,
  kkdccNoOpenSlot = 3,
  kkdccVersionDiffers = 4,
  kkdccBooted = 5,
  kkdccRemoved = 6,
  kkdccHostLeft = 7,
  kkdccDataDiffers = 8,
  kkdccGameStarted = 9,
  kkdccWrongPassword = 11,
  kkdccNoSavedSlot = 12,
};

/// The set-up options the lobby mirrors (the world's set-up options); null
/// before start-up installed them.
KDGameOptions* KDSetupOptions();
/// The full-information message of one slot record.
KDMFullPlayerInformation* KDMakeFullPlayerInformation(const KDPlayerSlotOptions& inSlot, uint32_t inIndex);

class KDServer : public NESynchronousServer, public KDCommunications {
 public:
  struct ConnectionRecord {
    int32_t mCivilization = 1;
    int32_t mOnlineValue = 0;
    uint8_t mResponse = 0;
  };
  struct EdictTally {
    uint16_t mEdict = 0;
    uint16_t mYes = 0;
    uint16_t mNo = 0;
    uint8_t mCast = 0;
    std::set<uint8_t> mVoted;
  };

  /// inMultiplayer: a set-up for more than two machines (the network lobby).
  explicit KDServer(const UWideString& inName = {}, bool inMultiplayer = true);
  ~KDServer() override;
  void StopNetworkThread() override { StopThreads(); }

  // Slots of both bases.
  void ReportPlayerDropped(uint8_t inPlayer, uint8_t inKept, uint8_t inOutOfSync, uint8_t inSilent) override;
  bool IsClient() const override { return false; }
  bool IsServer() const override { return true; }
  /// Numbered and handed on under the selection lock, so that inputs sent
  /// from several threads enter the stream in the order of their numbers.
  /// While a migrated game waits for its machines, this machine's own
  /// inputs wait too: they go out after the new ids.
  void ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) override {
    TSCriticalSectionGuard theGuard(mSelection.mFastSelectionLock);
    if (mHoldingLocalInputs) {
      inMessage->Reference();
      mHeldLocalInputs.emplace_back(inMessage, inDestination);
      return;
    }
    NESynchronousServer::ProcessLocalUserInput(inMessage, inDestination);
  }
  void SendLocalInput(NEMessage* inMessage, uint8_t inDestination) override {
    ProcessLocalUserInput(inMessage, inDestination);
  }
  /// The engine numbers every local input here before it leaves.
  void StampLocalInput(NEMessage& ioMessage) override { KDCommunications::StampLocalInput(ioMessage); }
  uint8_t GetLocalPlayerID() const override { return kNEAddressServer; }
  /// The host seats every machine, so it knows who sits where.
  bool MayChangeSlot(uint8_t inSender, int32_t inSlot) const override;
  void SendChecksum(uint32_t inTurn, uint32_t inSum) override { LogChecksumResponse(kNEAddressServer, inTurn, inSum); }
  /// The game's pause is the transport's: no turn with ticks goes out.
  void PauseGame(uint8_t inPlayer) override { NESynchronousServer::PauseGame(inPlayer); }
  void ResumeGame() override { NESynchronousServer::ResumeGame(); }
  bool IsGamePaused() const override { return IsPaused(); }

  void HandlePlayerLeaving(uint8_t inPlayer, bool inKicked, bool inForced) override;
  /// Removes a player on the network thread: from the running game in the
  /// turn stream, or during the set-up by reopening its slot; the host's own
  /// removal (254) during the set-up refuses every joining machine. An id
  /// that names no machine of this game changes nothing.
  virtual void RemovePlayer(uint8_t inPlayer, bool inKicked, bool inForced, uint32_t inUnused = 0);
  /// Whether inPlayer is the host's own machine or a joining machine of
  /// this game (seated in the set-up, or playing in the running game).
  bool IsPlayerOfThisGame(uint8_t inPlayer) const;
  void SendDefaultUnitBehavior();
  bool IsWorldRecordListEmpty() const;
  uint32_t GetPhysicsTick() const;
  void ForwardOnlinePacket(const uint8_t*, uint32_t, uint32_t) {}
  /// Tells every machine, in the turn stream, which player has which id
  /// now (the migration's ids when set, else the players' own), then
  /// restarts the game.
  void SendMigrationSlotInfo();

  // Taking a lost host's place ("Migrated Server").
  /// Keeps exported turn bundles of the lost host, by their turn number.
  void KeepMigrationTurns(const std::vector<std::vector<uint8_t>>& inBundles);
  /// Network thread: a machine of the game asks to go on under its id.
  void HandleReconnectionRequest(NEMClientReconnectionRequest& inRequest);
  /// Network thread: brings every machine to the last turn any of them
  /// received from the lost host, then runs the game on: the machines
  /// that did not come back are gone. Once only.
  void FinishMigration();
  void ReportTransferStatus(uint8_t inPlayer, uint8_t inStatus, uint32_t inAmount, uint8_t inKind);
  void ReportPlayersToOnlineService() {}
  void PlayWarningSound(int32_t inKind);
  /// A joining machine's slot change, already relayed to every machine,
  /// is written on the host in the stream's order.
  void ProcessPendingInput(NEMessage& inMessage);
  void PostQuitToInterface() { PostToInterface({kkdipQuit}); }
  uint8_t FindFreePlayerIndex() const;
  bool GetEndOfGameFlag() const { return mEndOfGameFlag; }
  const UWideString& GetPlayerName(uint32_t inIndex);
  uint8_t GetPlayerIdAt(uint32_t inIndex) const;
  bool FilterIncomingMessage(NEMessage& inMessage) override;
  bool IsValidPlayerIndex(uint32_t inIndex) const;
  void WriteOutOfSynchReport() override;
  /// The end of a playback: the interface asks whether to play it again,
  /// or plays it again at once when the loop box is ticked.
  void HandlePlaybackEnded() override;
  void SendLagStatus(const std::vector<uint8_t>& inPlayers, bool inForce) override;
  /// The lag bits of players by number: bit n - 1 for player n, players 1
  /// to 8 only.
  static uint16_t MakeLagBits(const std::vector<uint32_t>& inPlayerNumbers);
  void HandleEngineMessage(NEMessage& inMessage) override;

  void HandleConnectionRequest(NEMClientConnectionRequest& inRequest);
  void BootPlayer(uint32_t inSlot);
  void SendPlayerSlotInfo();
  void HandleImmediateInput(NEMessage& inMessage) override;
  uint8_t LookUpPlayerIdOfSlot(uint32_t inSlot) const;
  uint32_t LookUpSlotOfPlayerId(uint8_t inPlayer) const;
  void RecordEdictVote(uint8_t inVoter, bool inYes, uint16_t inWeight);
  /// The out-of-sync report's name for a local time.
  static std::string MakeOutOfSynchReportName(int32_t inYear, int32_t inMonth, int32_t inDay, int32_t inHour,
                                              int32_t inMinute, int32_t inSecond);

  // Loading steps (the loading messages run these on the host).
  void HandleStartLoadingResponse(uint8_t inResponder, uint8_t inPlayerNumber, uint8_t inSlot);
  void HandleLoadMainScreenResponse(uint8_t inResponder, uint8_t inPlayerNumber);
  /// The host's own player's id for a message the host stood in for.
  bool IsStoodIn(uint8_t inPlayer) const { return mStoodInFor.count(inPlayer) != 0; }

  std::string mPassword;  ///< UTF-8; never sent, logged or shown
  uint8_t mLoadingWaitKind = 0;
  uint8_t mStartLoadingAnswers = 0;
  uint8_t mStoodInAnswers = 0;
  bool mAccepting = true;
  bool mMultiplayerSetup = true;
  bool mSavedGameSetup = false;  ///< a saved game is being set up
  bool mEndOfGameFlag = false;
  bool mEnded = false;
  uint16_t mSentLagBits = 0;
  bool mLagBitsSent = false;
  EdictTally mEdict;
  /// Plays the recording at inPath back from the start of the game: reads
  /// its header, bounded by the file. False for a damaged header.
  bool PreparePlayback(const std::string& inPath);
  uint32_t mPlaybackPosition = 0;
  std::string mRecordingFile;
  bool mGameStarted = false;
  /// Set by the interface before it answers that its main screen is up:
  /// a one-machine game stands from its first turn (for the briefing the
  /// interface opens over it) until the interface resumes it.
  std::atomic<bool> mHoldAtBegin{false};
  std::map<uint8_t, uint8_t> mSlotToID;
  std::map<uint8_t, ConnectionRecord> mConnectionRecords;
  std::map<uint8_t, uint8_t> mLobbyFlagsA, mLobbyFlagsB;
  std::map<uint8_t, uint8_t> mPlayerNumbers;  ///< the engine's player-number table: number → id
  std::set<uint8_t> mStartLoadingAnswered;
  std::set<uint8_t> mMainScreenAnswered;
  uint8_t mMainScreenAnswers = 0;
  std::set<uint8_t> mStoodInFor;

  // The migration (network thread once listening).
  /// The machines expected back: id → player number.
  std::map<uint8_t, uint32_t> mAwaitedReconnections;
  /// What each player's id becomes: player number → id (255: gone).
  std::map<uint32_t, uint8_t> mMigrationIDs;
  /// The id this machine had under the lost host.
  uint8_t mMigrationOwnID = 0;
  /// The last turn each machine received from the lost host (254: this one).
  std::map<uint8_t, uint32_t> mMigrationLastTurns;
  std::map<uint32_t, std::vector<uint8_t>> mMigrationTurns;
  bool mMigrationFinished = false;
  /// Under the selection lock.
  bool mHoldingLocalInputs = false;
  std::vector<std::pair<NEMessage*, uint8_t>> mHeldLocalInputs;

  TSCriticalSection mSearchForSlotLock;
  TSCriticalSection mAttemptToRemovePlayerLock;

 private:
  void SendResponse(uint8_t inPlayer, uint8_t inCode, uint8_t inSlot);
  void RefuseConnection(uint8_t inPlayer, uint8_t inCode);
  /// Admits or refuses under the connection's locks: the admitted slot, or
  /// the slot count when refused.
  uint32_t AdmitConnection(NEMClientConnectionRequest& inRequest);
  /// Sends a newly admitted machine the saved game or scenario being set
  /// up, and keeps the transfer's id in its slot record.
  void SendSetupFile(uint8_t inPlayer, uint32_t inSlot);
  void ResetSlotsForHost(KDGameOptions& ioOptions);
  void ReopenSlot(KDPlayerSlotOptions& ioSlot, uint32_t inIndex);
  void StartRecordingOrPlayback();
  UWideString mPlayerNameText;
};
