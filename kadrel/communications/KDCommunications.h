// The communications object's selection numbering: every machine numbers
// the selection changes it sends, records for each player the number of the
// last selection change executed, and drops a command whose number differs
// (it overtook its sender's selection change), emptying the sender's
// selection, alike on every machine.
//
// Stamping runs on the thread that sends (the interface thread's action
// runner); execution on the simulation thread inside the drain of its turn
// queue, which holds the queue lock and takes mFastSelectionLock inside it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UWideString.h"

class KDMessage;
class NEMessage;
class NEMPlayerInput;

/// The selection state both kinds of communications object hold.
class KDSelectionState {
 public:
  /// Local number 0, every recorded number 0, not applying.
  void ResetSelectionState();
  /// The recorded numbers weighted by player id, for the game checksum:
  /// every machine records alike (the local number is this machine's own).
  uint32_t GetSyncChecksum();

  TSCriticalSection mFastSelectionLock;
  // Under mFastSelectionLock:
  uint8_t mLocalSelectionNumber = 0;
  /// The last executed selection change's number, by one-byte player id:
  /// every id has its entry, so that the host's own 254 and any engine id
  /// are recorded and checked alike.
  std::array<uint8_t, 256> mRecordedSelectionNumbers{};
  /// Set only while StampLocalInput applies a selection message locally.
  bool mApplyingLocalSelection = false;
  /// From the start of a host migration to the game-restarting message.
  bool mMigrating = false;
};

/// What the communications tell the interface thread, by its message ids.
/// Until the interface's mailbox takes them they wait in the object's
/// queue (KDCommunications::TakeInterfacePosts).
enum KDInterfacePostID : uint32_t {
  kkdipConnectionLost = 5,     ///< mA: the language string shown
  kkdipSaved = 9,              ///< the host saved a game
  kkdipSlotChanged = 11,       ///< mA slot, mB field kind
  kkdipQuit = 18,
  kkdipEndOfGame = 25,
  kkdipWaitForHost = 100,     ///< a joining machine waits for its host: the waiting form opens
  kkdipOptionsChanged = 1000,
  kkdipLoad = 1001,            ///< the game loads (mA player count, mB seed)
  kkdipShowMainScreen = 1002,
  kkdipPreGameScreen = 1113,
  kkdipLoadPercent = 1003,     ///< mA the sender's loading-screen bar index, mB percent
  kkdipLagStatus = 1004,       ///< mA bits or count, mB force
  kkdipTransferStatus = 1005,  ///< mA status, mB slot
  kkdipInitialDataComplete = 1006,
  kkdipBegin = 1007,           ///< the game begins on this machine
  kkdipGameRestarts = 1008,
  kkdipPause = 1009,           ///< mA the requesting player
  kkdipChat = 1010,            ///< the add-chat-line action: mText sender, mText2 text, mA own
  /// A system chat line: mA language string, mText a name; mB seconds
  /// shown after the line ("  (5 seconds)"), 0 none.
  kkdipChatLine = 1011,
  kkdipMessageBox = 1012,      ///< mA language string, mText and mText2 its arguments
  kkdipBootFromCanceledGame = 1013,  ///< the boot action, mA its string
  kkdipServerMigration = 1014,       ///< mA announce flag
  kkdipRemovePlayer = 1015,          ///< the remove-player action: mA player id
  kkdipSound = 1016,                 ///< mText the sound file
  /// A line of the in-game message area. From a player: mA the language
  /// string that prefixes it (0 none), mB the player's number, mText the
  /// line, mText2 the player's name. A white system line: mB -1, mA the
  /// language string of the line (0: mText is the line).
  kkdipGameMessage = 1017,
  kkdipUpdateCountdownTimer = 1018,  ///< the scenario's countdown: mA time (ms), mB kind
  kkdipCancelCountdownTimer = 1117,
  kkdipJoinConnected = 1119,  ///< the connection to the host is made: the lobby opens
  /// No connection to the host, or the host refused this machine: mA the
  /// string shown (0 none), mText and mText2 its arguments.
  kkdipJoinFailed = 1120,
  /// The local player's research opened a statistics graph: mA 0 the army
  /// graph, 1 the economy graph.
  kkdipShowStatisticGraph = 1121,
  /// The recording played back has run out on this machine.
  kkdipPlaybackEnded = 1122,
  /// A computer player offers to resign: mA the question's string (its
  /// "%s" the player's name), mB the player's number, mText its name.
  kkdipResignationOffer = 1123,
};

/// The chat line of a joining machine whose host is silent or lost.
inline constexpr uint32_t kkdsWaitingForHost = 30621;

/// Shown when the host a player joins cannot be reached.
inline constexpr uint32_t kkdsJoinUnreachable = 39540;

/// What a save or a load every machine takes together is, for the box that
/// says it failed (kkdipMessageBox: mA the string, mText the file name,
/// mText2 why).
inline constexpr uint32_t kkdsSavingTheGame = 30661;
inline constexpr uint32_t kkdsLoadingTheGame = 30663;

/// The field kind of a kkdipSlotChanged that brings a whole slot (a player
/// seated, a slot reopened, a slot's full information): the lobby redraws
/// every field of the row.
inline constexpr int32_t kkdipWholeSlot = 11;

struct KDInterfacePost {
  KDInterfacePost(uint32_t inID = 0, int32_t inA = 0, int32_t inB = 0, UWideString inText = {},
                  UWideString inText2 = {})
      : mID(inID), mA(inA), mB(inB), mText(std::move(inText)), mText2(std::move(inText2)) {}
  uint32_t mID;
  int32_t mA;
  int32_t mB;
  UWideString mText;
  UWideString mText2;
};

/// The machine's communications object. Single play is served by this
/// base; a host is a KDServer and a joining machine a KDClient.
class KDCommunications {
 public:
  explicit KDCommunications(bool inIsClient = false) : mIsClient(inIsClient) {}
  virtual ~KDCommunications() = default;
  /// Ends the object's network thread, so that nothing of it reads the
  /// machine's object while another takes its place; single play has none.
  virtual void StopNetworkThread() {}

  virtual bool IsServer() const { return !mIsClient; }
  virtual bool IsClient() const { return mIsClient; }
  bool IsMigrating() const { return mSelection.mMigrating; }
  /// A player was booted (inOutOfSync 0) or fell out of synchronisation.
  virtual void ReportPlayerDropped(uint8_t, uint8_t /*inKept*/, uint8_t /*inOutOfSync*/, uint8_t /*inSilent*/) {}
  /// Sends a local input to every machine (255), the host (254) or one
  /// player; single play has no one to send to.
  virtual void SendLocalInput(NEMessage* inMessage, uint8_t inDestination);
  /// This machine's one-byte player id: 254 on the host and in single play.
  virtual uint8_t GetLocalPlayerID() const { return 254; }
  /// Whether a set-up slot change sent by the machine inSender may change
  /// slot inSlot: the host's may change any slot, a joining machine's only
  /// the slot it is seated in. Single play has no other machine.
  virtual bool MayChangeSlot(uint8_t inSender, int32_t) const { return inSender == 254; }
  /// This machine's checksum of a turn (the simulation's answer): the
  /// host logs it against the others', a joining machine sends it to the
  /// host; single play has no one to compare with.
  virtual void SendChecksum(uint32_t, uint32_t) {}
  /// The simulation's checksum of a turn that asked for one: shown to the
  /// watcher, then sent (SendChecksum).
  void ReportChecksum(uint32_t inTurn, uint32_t inSum);
  /// Sees every checksum this machine reports, before it is sent: the
  /// headless run prints the last. Kept when the machine's object is
  /// replaced (KDReplaceCommunications).
  std::function<void(uint32_t inTurn, uint32_t inSum)> mChecksumWatch;

  // What the simulation reads and writes of the communications.
  /// Pauses the game for inPlayer (254: the host's own machine). A host
  /// holds its turn stream, so every machine's simulation stops at the end
  /// of a turn; single play, which has no stream, holds its clock.
  virtual void PauseGame(uint8_t) { mClockPaused = true; }
  virtual void ResumeGame() { mClockPaused = false; }
  virtual bool IsGamePaused() const { return mClockPaused; }
  /// Single play's pause: its simulation runs the turns' messages but not
  /// its clock.
  std::atomic<bool> mClockPaused{false};
  /// Turns of the running game handed to the simulation so far. A
  /// simulation that processed fewer than one less than these is behind the
  /// stream and catches up. Counted alike on the host and every joining
  /// machine, in the host's turn numbering.
  uint32_t GetTurnsReceived() const { return mTurnsReceived; }
  /// Counted by the simulation's turn processing; the turn number its
  /// checksums carry.
  std::atomic<uint32_t> mProcessedTurns{0};
  std::atomic<uint32_t> mTurnsReceived{0};
  /// The simulation's averages, real ms of work per tick and between ticks.
  std::atomic<uint32_t> mAverageWork{0};
  std::atomic<uint32_t> mAverageInterval{0};
  /// A joining machine that sends no checksums.
  std::atomic<bool> mChecksumOff{false};
  /// A joining machine was told that its game is over (the end of the game,
  /// or its simulation found itself out of synchronisation).
  std::atomic<bool> mGameOverReported{false};

  /// Runs one input of a bundle without ticks (set-up, loading, pause).
  virtual void HandleImmediateInput(NEMessage& inMessage);
  /// A turn bundle from the host: the inputs addressed to everyone or to
  /// inOwnID go to the simulation behind one turn marker under its queue
  /// lock, or, in a bundle of 255 ticks, run at once in order.
  void QueueTurnBundle(NEMPlayerInput& inBundle, uint8_t inOwnID);
  /// Makes inPath this machine's record file: the header (the size of the
  /// header with the set-up block, the exported version text's size and
  /// the text, then inSetUpBlock: the seed and game options a playback
  /// opens the game with) now, the players' ids and the bundles once the
  /// game starts. False when it cannot be written.
  bool PrepareRecordFile(const std::string& inPath, const std::vector<uint8_t>& inSetUpBlock = {});
  /// Appends one id byte per world player slot 1 to 16 to the record file.
  bool AppendRecordedPlayerIDs() const;
  /// The start-up folder (files and recordings go below its "data").
  std::string mStartupDirectory = ".";
  /// The file this game is recorded into; empty: none.
  std::string mRecordFile;
  /// Drops every human player whose machine never connected (id still
  /// 255) when the game starts.
  void DropUnconnectedPlayers();
  /// Sum of the tick counts of the bundles queued so far.
  uint32_t mTicksReceived = 0;

  void PostToInterface(KDInterfacePost inPost);
  /// The posts not yet taken, oldest first.
  std::vector<KDInterfacePost> TakeInterfacePosts();

  /// The number of players of the game being loaded (the start-loading
  /// message) and whether more than one plays (the simulation's
  /// multiplayer flag: only single play reports its timing).
  uint8_t mPlayerCount = 0;
  bool mGameRunning = false;
  /// Each player may pause the game only four times (the game's options
  /// set it; off until they do).
  bool mPauseLimit = false;
  /// The game's seed the start-loading message gave (never 0).
  uint32_t mSeed = 1;
  /// Loading answers this machine sends: its slot (255 none).
  std::atomic<uint8_t> mAdmittedSlot{255};
  /// The lag bits (or, before the game, the count) the host last reported.
  uint16_t mLagBits = 0;

  /// Numbers a message this machine sends. A command takes the current
  /// local number; a selection change takes the next one and is applied at
  /// once to its player's displayed selection. Engine messages are left
  /// alone. The host's and the joining machine's engine run it for every
  /// local input as it is sent, so senders never call it themselves.
  virtual void StampLocalInput(NEMessage& ioMessage);

  KDSelectionState mSelection;
  /// The host plays back a recorded game: only single selections go out
  /// and the displayed selection is not refreshed.
  bool mPlayingBack = false;

 private:
  bool mIsClient;
  std::mutex mPostLock;
  std::deque<KDInterfacePost> mPosts;
};

/// The machine's one communications object (a server in single play).
extern KDCommunications* gCommunications;
/// Puts inNew in place of the machine's object: the old one's network
/// thread ends first, its checksum watch passes on, and it is deleted.
void KDReplaceCommunications(KDCommunications* inNew);

/// What the communications need of the components above them: saving and
/// loading a game by a bare name in the saved-games folder, and the range
/// checks of the set-up options. Installed by those components at start-up;
/// absent ones answer keseNotInitialized or check nothing.
class KDGameOptions;
struct KDGameServices {
  ESResult (*mSaveGame)(const UWideString& inName, uint32_t inTime) = nullptr;
  ESResult (*mLoadGame)(const UWideString& inName) = nullptr;
  void (*mCheckOptions)(KDGameOptions& ioOptions) = nullptr;
  /// Before an autosave is written: the oldest autosaves of the saved-games
  /// folder go, so that the stored number of autosaves is not passed.
  void (*mPruneAutosaves)() = nullptr;
  /// The saved game or scenario a set-up of that kind names, for sending
  /// to a joining machine: its path here and the value closing it, which
  /// equals the one its header records; false for any other set-up.
  bool (*mFindSetupFile)(int32_t inGameKind, const UWideString& inFileName, std::string& outPath,
                         uint32_t& outChecksum) = nullptr;
  /// The set-up block a recording of the game now loading starts with (the
  /// seed and this machine's set-up options); false when none can be made.
  bool (*mMakeRecordingSetUp)(uint32_t inSeed, std::vector<uint8_t>& outBlock) = nullptr;
  /// The words a recording's file name begins with, in the player's
  /// language; empty when the language has none.
  UWideString (*mRecordingNameText)() = nullptr;
  /// Why the last save or load on the calling thread failed, in the
  /// player's language.
  UWideString (*mLastSaveLoadError)() = nullptr;
};
extern KDGameServices gKDGameServices;

/// Whether the host sent a message (its source byte, stamped by the host).
bool KDIsFromHost(const NEMessage& inMessage);
/// Posts to the interface through the machine's object, when there is one.
void KDPostToInterface(KDInterfacePost inPost);

/// Runs a selection message in lock-step: changes its sender's simulation
/// selection, refreshes the displayed one when this machine sent it and no
/// newer change of its own is on the way, and records its number.
void KDExecuteSelectionMessage(KDMessage& inMessage);
/// Runs any other game message in lock-step when its number matches its
/// sender's recorded one (always for the game-restarting message, and for
/// the migration slot notice on a joining machine); otherwise drops it and
/// empties the sender's selection.
void KDExecuteCommandMessage(KDMessage& inMessage);
