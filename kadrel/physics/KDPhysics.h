// The game's simulation object, gPhysicsThread: the game clock, lock-step
// turn processing from the server message queue, the game tick in its fixed
// order, the end of the game, saves at turn boundaries and the out-of-sync
// checks. Everything runs on the simulation thread under the world write
// lock (BeginTicks/EndTicks), or on the thread that drives it when no
// thread was made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rts/physics/RTSPhysics.h"
#include "engine/ne/NEMessage.h"

class FSBasicFile;
class KDMLoadOrSaveGame;
class KDUnit;
class RTSUnit;
struct TMTimeOfDay;

/// Mailbox ids the game adds.
inline constexpr uint32_t kKDPhysicsToggleDayNight = 1282;
inline constexpr uint32_t kKDPhysicsSnapToDaylight = 1283;
inline constexpr uint32_t kKDPhysicsDialogEnded = 1288;
inline constexpr uint32_t kKDPhysicsReset = 1289;
inline constexpr uint32_t kKDPhysicsAutosave = 1290;
inline constexpr uint32_t kKDPhysicsSaveGameObject = 1291;
inline constexpr uint32_t kKDPhysicsPendingObject = 1292;

/// The preferences the out-of-sync log reports.
struct KDOutOfSyncLogSettings {
  bool mComputerPlayerActive = false;
  bool mHiResAnimations = false;
  int32_t mModelDetail = 0;
  uint8_t mShowBlood = 0;
};

/// What the simulation reads of the user's stored preferences. Start-up
/// installs readers of the stored values, so that a change made on the
/// settings screen counts from the next tick. Without them the host makes
/// no autosaves and the out-of-sync log reports the defaults above.
struct KDPhysicsPreferences {
  /// "AutoSave In Milliseconds": real ms between the host's autosaves; 0 none.
  std::function<uint32_t()> mAutosaveInterval;
  /// "Number Of AutoSaves": an autosave is written only when it is above 0.
  std::function<int32_t()> mNumberOfAutosaves;
  /// The text an autosave's name begins with.
  std::function<std::string()> mAutosaveText;
  /// Keeps an autosave's name as "Last Auto Save" and writes the preferences.
  std::function<void(const std::string&)> mStoreLastAutosave;
  std::function<KDOutOfSyncLogSettings()> mLogSettings;
};

class KDPhysics : public RTSPhysics {
 public:
  static constexpr float kDayLength = 600.0f;
  static constexpr float kShiftCheckPeriod = 4000.0f;

  /// inStartThread false: no thread; the caller runs turns and ticks.
  KDPhysics(TSEvent* inRenderNow, TMTimer* inTimer, bool inStartThread = true);
  ~KDPhysics() override;

  // RTSPhysics's operations.
  ESResult Restore(FSBasicFile& inFile, uint32_t inMajor, uint32_t inMinor) override;
  void QueueServerMessage(NEMessage* inMessage) override;
  ESResult Persist(FSBasicFile& outFile) const override;
  void UpdateTickTiming() override;
  void BeginTicks() override;
  void HandleThreadMessage(uint32_t inId, uintptr_t inA, uintptr_t inB) override;
  void IdleUpdate() override;
  void Tick() override;
  void CreateGameTimer() override {}
  void EndTicks() override;
  uint32_t GetTicksLeftInTurn() const override { return mTicksLeftInTurn; }
  void GetNetworkTurns(uint32_t& outProcessed, uint32_t& outCurrent) const override;

  void Reset();
  void ClearServerMessageQueue();
  /// Runs every queued turn at once (host migration).
  void RunQueuedTurns();
  /// Takes turns from the queue: one while the clock runs (a turn of 0
  /// ticks lets the next follow, unless it asked for a save: then
  /// mStoppedForSave is set), all of them while it is stopped. A turn
  /// is taken only when all of its messages are queued. keseCorruptData
  /// when the front entry is not a marker or a marker's count does not
  /// match the messages behind it: the broken turn is dropped and reported.
  ESResult ProcessTurns();
  void SettleUnitChanges();
  void UpdatePlayersAndUnits();
  void UpdateEnvironment();
  void CheckShiftMode();
  void PerformQueuedSaves();
  /// Queues a save message (the poster's reference is taken over). A save
  /// run from a turn's messages on this thread is queued at once, so that
  /// it is written at the end of that very turn; from elsewhere it is
  /// posted to the mailbox.
  void PostSaveGameObject(KDMLoadOrSaveGame* inSave);
  /// The scenario's step of the tick, then the game-end check.
  void UpdateScenario();
  /// The world's effects: budget from the frame rate, then one update of
  /// inElapsed game ms at game clock inNow.
  void UpdateEffects(float inElapsed, uint32_t inNow);
  void EndGame(bool inWon);
  /// The host's autosave (message 1290), while the preferences let one be
  /// written: a name from the autosave text and the local time, kept as the
  /// last autosave and sent to every machine.
  void Autosave();
  static std::string MakeAutosaveName(const std::string& inText, const TMTimeOfDay& inTime);
  std::string FormatGameClock() const;
  void SplitGameTime(uint32_t& outMinutes, uint32_t& outSeconds, uint32_t inTime) const;
  // Unit replacement pairs (KDPhysicsReplacements.cpp): a unit rebuilt or
  // converted within a tick is registered with its successor; holders of
  // either unit learn of the pair at the next settling.
  /// Replacement kinds.
  static constexpr int32_t kNotReplaced = 0;
  static constexpr int32_t kReplacedSameOwner = 1;
  static constexpr int32_t kReplacedOtherOwner = 2;
  static constexpr int32_t kReplacerSameOwner = 3;
  static constexpr int32_t kReplacerOtherOwner = 4;
  static constexpr int32_t kReplacedCitizenByOther = 5;
  static constexpr int32_t kReplacedOtherByCitizen = 6;
  static constexpr int32_t kReplacerOtherForCitizen = 7;
  static constexpr int32_t kReplacerCitizenForOther = 8;
  /// Takes a reference to each unit and appends the pair.
  void RegisterUnitReplacement(KDUnit* inOld, KDUnit* inNew);
  /// The kind of the earliest registered pair that holds the unit, and that
  /// pair; (null, null) and 0 when none does.
  int32_t FindUnitReplacement(const KDUnit* inUnit, std::pair<KDUnit*, KDUnit*>& outPair) const;
  int32_t GetUnitReplacementKind(const KDUnit* inUnit) const;
  /// Hands the pairs to their holders, releases them and forgets them.
  void ApplyUnitReplacements();
  /// Asks for the units' random animation phases of a new game. They are
  /// drawn at the start of the next tick, the same moment on every machine:
  /// the world asks as every machine starts the game; any other caller
  /// (the interface) is heard only before the game's first tick.
  void RequestAnimationPhases(bool inAtGameStart) {
    if (inAtGameStart || mTicksExecuted == 0) mAnimationPhasesPending = true;
  }

  // Out-of-sync checks (KDPhysicsChecksum.cpp).
  uint32_t GenerateChecksum(bool inWriteLog, uint32_t inFlags);
  ESResult WriteOutOfSyncLog(const std::string& inName, uint32_t inFlags);
  void CheckTurnChecksum(const NEMPhysicsTick& inMarker);
  static std::string MakeOutOfSyncLogName(const TMTimeOfDay& inTime);
  /// A name from a message reduced to a bare file name (no folder, no
  /// parent step); empty when nothing usable is left.
  static std::string MakeBareName(const std::string& inName);

  /// Writes the clock, tick length and generator into the world's seam.
  void PublishClock();

  // ---------------------------------------------------------------- state
  KDPhysicsPreferences mPreferences;
  std::string mOutOfSyncFolder;  ///< where out-of-sync logs go; empty: the working folder
  std::vector<KDMLoadOrSaveGame*> mSaveGameObjects;  ///< saves waiting for the turn boundary
  TSCriticalSection* mSaveGameLock = nullptr;
  uint32_t mScheduledTicks = 0;
  float mEdictValue = 0.0f;
  float mTicksPerGameSecond = 0.0f;
  float mGameSecondsPerTick = 0.0f;
  float mTimeOfDayCarry = 0.0f;
  float mGameTime = 0.0f;
  float mTickGameMilliseconds = 0.0f;
  uint32_t mReservedA = 0;
  float mShiftCheckTimer = 0.0f;
  float mDayLength = kDayLength;
  uint32_t mTickGameMillisecondsWhole = 0;
  uint32_t mTickRealTime = 0;
  uint32_t mPreviousTickRealTime = 0;
  uint32_t mTickCoinFlip = 0;
  uint32_t mReservedB = 0;
  uint32_t mTicksExecuted = 0;
  uint32_t mTicksLeftInTurn = 0;
  uint32_t mIntervalSum = 0, mIntervalCount = 0;
  uint32_t mWorkSum = 0, mWorkCount = 0;
  uint32_t mAutosaveTimer = 0;
  uint32_t mGameTimeWhole = 0;
  uintptr_t mPendingObject = 0;
  uint32_t mAverageWork = 0;
  uint32_t mAverageInterval = 0;
  bool mAdvanceTimeOfDay = false;
  bool mJustLoaded = false;
  uint8_t mSpare = 0;
  bool mGameOver = false;
  bool mPendingObjectSet = false;
  std::vector<std::pair<KDUnit*, KDUnit*>> mUnitReplacements;
  // Not saved.
  bool mAnimationPhasesPending = false;  ///< only between game start and the first tick
  uint32_t mCollisionCheckPeriod = 1;
  /// The units of one tick's walk, each holding a reference meanwhile.
  std::vector<RTSUnit*> mTickUnits;
  uint32_t mBrokenTurns = 0;        ///< turns dropped as broken
  ESResult mLastSaveResult = keseOK;
  bool mExecutingTurn = false;   ///< a turn's messages run; this thread only
  bool mSaveAskedInTurn = false;  ///< the running turn queued a save; this thread only
  bool mStoppedForSave = false;   ///< the last taking of turns stopped at a save
  uint32_t mEndGameCount = 0;       ///< calls of EndGame since the reset
  std::string mLastAutosaveName;
  /// TMGetTime ms of the last idle turn that was not skipped; 0 none yet.
  uint32_t mLastIdleTime = 0;

 private:
  /// BeginTicks when the world lock is free; false (nothing taken) when
  /// another thread holds it or waits for it.
  bool TryBeginTicks();
  void ExecuteTurnMessage(NEMessage* inMessage);
  void SampleTiming();
};

/// The simulation; made at start-up after the graphics object.
extern KDPhysics* gPhysicsThread;
/// Waits (polling, without the world lock held between looks) until the
/// simulation has no tick left of its current turn, or until inLimitMs of
/// wall-clock time have passed. For runs that drive turns from outside.
void KDWaitForTurnEnd(uint32_t inLimitMs);
/// Game messages to all players executed since the reset.
extern uint32_t gUserInputMessageCount;
/// The last checksum formed.
extern uint32_t gOverallChecksum;
