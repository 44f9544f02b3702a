// The game's world: the one object that holds a running game. Players and
// their leaving, the unit list and the active-unit set, limits and
// population bonuses, time of day, teams (KDWorldTeams.cpp), game end
// (KDWorldGameEnd.cpp), the sync sum and out-of-sync dump
// (KDWorldChecksum.cpp) and the post-game summary (KDWorldSummary.cpp).
// Every operation expects its caller to hold the world lock.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/ge/GETransformation.h"
#include "engine/ge/GETypes.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/world/KDGameSummary.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDVoting.h"
#include "rts/world/RTSWorld.h"

class FSBasicFile;
class FSPersistent;
class KDComplexUnit;
class KDContagionManager;
class KDGameOptions;
class KDGameStateContents;
class KDInfluenceTable;
class KDMap;
class KDPlayer;
struct KDUpgradeMediaSet;
class KDUnit;
class RTSWindSystem;

/// A tile's record of temporary terrain changes: the terrain byte it had
/// before the first change and, per change id, how often it was applied.
struct KDTileTerrainRecord {
  uint8_t mOriginalTerrain = 0;
  std::vector<std::pair<int32_t, int32_t>> mChanges;  ///< (change id, count) in order of first use
};

/// The per-tick unit set by unit id, as a saved game keeps it: the set in
/// its order of activation and both queues in theirs. The tick updates the
/// units in this order, so a loaded game must find it as it was saved.
struct KDActiveUnitOrder {
  std::vector<uint32_t> mActive;
  std::vector<uint32_t> mAdding;
  std::vector<uint32_t> mRemoving;
  bool mSaved = false;  ///< false: a file written before the order was kept
  bool operator==(const KDActiveUnitOrder&) const = default;
};

/// The order of the world's unit list and of each player's runs of units,
/// by unit id and bucket number, as a saved game keeps them. Units of one
/// column and a player's runs stand in the order the game's history gave
/// them, and every walk that stops at the first of equals follows it, so a
/// loaded game must find both as they were saved.
struct KDUnitListOrder {
  std::vector<uint32_t> mWorld;                   ///< unit ids in list order
  std::vector<std::vector<uint8_t>> mPlayerRuns;  ///< per slot: buckets in list order
  /// The searches' sectors and the map's tiles that hold more than one
  /// unit, by cell index and by column + row × tiles per side: their ids
  /// in list order.
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> mSectors;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> mTiles;
  bool mSaved = false;  ///< false: a file written before the order was kept
  bool operator==(const KDUnitListOrder&) const = default;
};

/// Deletes a per-game object the world took at game start.
struct KDPerGameObjectDeleter {
  void operator()(FSPersistent* inObject) const;
};

/// The per-game objects the world holds, by role. Their classes are held as
/// their saved-section objects until each lands.
enum KDPerGameObject : uint32_t {
  kkdpgScenarioManager,
  kkdpgEnvironmentManager,
  kkdpgZoneManager,
  kkdpgTerrainEffectManager,
  kkdpgEffectManager,
  kkdpgFXManager,
  kkdpgCalamityHelper,
  kkdpgCount
};

/// Called at the end of KDWorld::Clear: the interface's chat log empties
/// itself there (the interface installs it).
inline void (*gKDWorldClearedHook)() = nullptr;

/// Makes the game variant of the options the one in play for class upgrades
/// made from now on; a new game's players are made before the world lets go
/// of the last game, so the variant is set before they are.
void KDSetGameVariantFor(const KDGameOptions& inOptions);

class KDWorld : public RTSWorld {
 public:
  /// Time of day at construction, fraction of a day.
  static constexpr float kInitialTimeOfDay = 0.35f;
  /// Game-end results of CheckGameEnd.
  static constexpr int32_t kGameGoesOn = 0;
  static constexpr int32_t kRemainingWin = 1;
  static constexpr int32_t kRemainingLose = 2;

  KDWorld();
  ~KDWorld() override;

  /// Before the running game is replaced: marks the world as reloading,
  /// stops the simulation's ticks and has every player hold the media its
  /// units use, one set per player appended to ioHeld, so that media both
  /// games use are not unloaded and loaded again. Under the world lock.
  void HoldUnitMedia(std::vector<KDUpgradeMediaSet>& ioHeld);
  /// Once the new game is in place: releases and empties ioHeld, clears the
  /// reloading mark and lets the simulation run again.
  void ReleaseHeldUnitMedia(std::vector<KDUpgradeMediaSet>& ioHeld);

  // RTSWorld's operations.
  void Clear() override;
  /// RTSWorld's checksum, then "KDWorld" with the game seed.
  void AddChecksum(ESChecksum& ioChecksum) const override;
  void RelinkUnit(RTSUnit* inUnit) override;
  void SetViewTransformation(const GELine& inView) override { RTSWorld::SetViewTransformation(inView); }
  /// The camera's view: kept whole, and as the line from the eye one unit
  /// along its forward axis.
  void SetViewTransformation(const GETransformation& inView) {
    mViewTransformation = inView;
    const GE3DPoint theEye = inView.GetPosition();
    SetViewTransformation(GELine(theEye, GEAsUM(theEye) + GEAsUM(inView.GetAxis(1))));
  }
  void SetNumberOfPlayers(uint32_t inCount) override;
  void SetUnitLimit(uint32_t inLimit) override;
  void OnViewTransformationChanged(const GELine&) override {}
  void InsertQueuedUnits() override;
  /// The simulation recomputes its tick timing from the speed when it lands.
  void ApplyGameSpeed() override {}
  /// Releases the players and the map for the editor's new-map actions.
  virtual void ClearForNewMap(bool inDeleteScenarioManager);

  // Players.
  KDPlayer* GetKDPlayer(uint32_t inIndex) const;
  KDPlayer* GetLocalPlayer() const;
  /// The first player of slots 1..n-1 with the one-byte id; never nature.
  KDPlayer* FindPlayerByID(uint8_t inID) const;
  void CopyPlayers(std::vector<RTSPlayer*>& outPlayers) const;
  void MarkPlayerLeft(uint32_t inIndex);
  /// inWon is passed by the game-end check and not used.
  void ResignPlayer(bool inWon, uint32_t inIndex);
  void DropPlayer(uint32_t inIndex);
  /// Replays and the network seat a machine in a slot. The player with id
  /// byte inOldID (may be none) and the slot's player (may be empty) are
  /// looked up; with inSwap the slot's player takes inNewID (and, when
  /// human, the name) and the found player the slot's old id. inNewID equal
  /// to the local player's id makes the slot the local one. inUnused is
  /// carried by the network callers and not read. False when the slot is
  /// out of range or empty (nothing changes).
  bool AssignPlayerSlot(uint8_t inOldID, uint8_t inNewID, uint32_t inSlot, const UWideString& inName,
                        uint32_t inUnused, bool inSwap);
  void ApplyPopulationBonuses() { ChangePopulationBonuses(true); }
  void RemovePopulationBonuses() { ChangePopulationBonuses(false); }
  /// Every player of slots 1..n-1 updates once with (0, 1) and loses all its
  /// units; the queue and the list head are emptied.
  void ReleasePlayers();

  // Units (KDWorldUnits.cpp).
  void CollectQueuedComplexUnits(std::vector<KDComplexUnit*>& outUnits) const;
  void QueueUnitAdd(RTSUnit* inUnit, bool inKeepPendingRemoval);
  void QueueUnitRemove(RTSUnit* inUnit, bool inKeepPendingAddition);
  void ProcessQueuedUnitChanges();
  void RebuildActiveUnitSet();
  /// A complex unit needs the tick's update unless its class is ticked
  /// only while busy and it is alive and built (or built without ticks).
  static bool NeedsTicks(const KDUnit& inUnit);
  /// The set and its queues by unit id, for a saved game.
  KDActiveUnitOrder GetActiveUnitOrder() const;
  /// A loaded game's set and queues as they were saved; ids whose unit is
  /// gone are passed over.
  void RestoreActiveUnitSet(const KDActiveUnitOrder& inOrder);
  /// Releases and empties the active set, its index and both queues.
  void ReleaseActiveUnits();
  /// The unit list and every player's runs, for a saved game.
  KDUnitListOrder GetUnitListOrder() const;
  /// Puts the linked units in the saved order. A list that does not name
  /// every linked unit once, or would break the column order, is left as
  /// it is (false).
  bool RestoreUnitListOrder(const std::vector<uint32_t>& inOrder);
  /// Puts the units of the named sectors and tiles in the saved order; a
  /// sector or tile whose units are not the named ones keeps its own.
  void RestoreSectorAndTileOrder(const KDUnitListOrder& inOrder);
  int32_t GetUnitCounter(const RTSUnit* inUnit);
  void IncrementUnitCounter(const RTSUnit* inUnit);
  void DecrementUnitCounter(const RTSUnit* inUnit);
  int32_t GetUnitMarker(const RTSUnit* inUnit);
  void SetUnitMarker(RTSUnit* inUnit, int32_t inAmount);
  /// The units a selection box dragged over the game view takes in (pixels;
  /// inPoint is where the drag began): the local player's drawn units
  /// inside it, ids ascending, with the local player's number as outOwner;
  /// when it holds none of them, the live unit of any player drawn inside
  /// it nearest to inPoint, with its owner's number. Graphics thread, under
  /// the world lock.
  void GetUnitsInDragRectangle(const GERectangle& inRectangle, const GE2DPoint& inPoint, std::vector<uint32_t>& outIDs,
                               uint8_t& outOwner);
  void RestoreAllVisibility();
  void RemoveAllVisibility();
  const std::deque<RTSUnit*>& GetActiveUnits() const { return mActiveUnits; }
  const std::deque<RTSUnit*>& GetActivationQueue() const { return mActivationQueue; }
  const std::deque<RTSUnit*>& GetDeactivationQueue() const { return mDeactivationQueue; }

  // Time of day.
  void SetTimeOfDay(float inTime);
  /// The time the light is drawn for: kept 0.07 away from noon and midnight.
  static float GetLightTime(float inTime);

  // Teams (KDWorldTeams.cpp).
  /// Entry inIndex of the team list; null past its end.
  KDTeam* GetTeamAt(uint32_t inIndex);
  /// Opens a vote on the edict when none is open; 1 when one already is.
  int32_t StartEdictVote(uint16_t inEdictID, uint16_t inValue) { return mVoting.Propose(inEdictID, inValue); }
  void SetDiplomaticStance(uint32_t inA, uint32_t inB, int32_t inStance);
  void AddTeamForPlayers(const std::vector<uint32_t>& inPlayers);
  void MergeTeams(uint32_t inA, uint32_t inB);
  void SplitTeams(uint32_t inA, uint32_t inB);
  void RemovePlayerFromTeams(uint32_t inA);
  void RebuildTeams();

  // Game end (KDWorldGameEnd.cpp).
  int32_t CheckGameEnd();
  /// The running game's scenario manager; null without one.
  KDScenarioManager* GetScenarioManager() const;
  /// The contagion helpers of the running calamities; made with the world.
  KDContagionManager* GetContagionManager() const { return mContagionManager.get(); }

  // Synchronisation (KDWorldChecksum.cpp).
  uint32_t GetSyncChecksum(uint32_t inFlags) const;
  ESResult DumpOOSInformation(FSBasicFile& outFile, uint32_t inFlags) const;
  /// The diagnostic media report written to the file at inPath (a name the
  /// program chose): every player's media, the media tables, the loaded
  /// textures and models; with inWithLeaks the live counted references go
  /// to the debug output. keseOpenFailed when the file cannot be written.
  ESResult DumpMediaReport(const std::string& inPath, bool inWithLeaks) const;
  /// The same report appended to an open file; inDetail adds the leaked
  /// units and references.
  void DumpMediaInformation(std::FILE* inFile, bool inDetail) const;

  // Summary (KDWorldSummary.cpp).
  /// Builds mGameSummary from the world without changing the simulation.
  void BuildGameSummary();

  // Game start (KDWorldGameStart.cpp).
  /// Moves a prepared game into the cleared world and rebuilds what derives
  /// from it. Takes the world lock unless inLocked.
  void InitializeGame(KDGameStateContents& ioState, bool inLocked);
  /// Seats the players, links their units and repairs a loaded game's
  /// players; outCentreCamera is set when the camera must find the local
  /// player's town.
  /// The camera's view at game start: reset, then centred on the map's
  /// middle, the saved point or the local player's first unit.
  void PlaceCameraAtStart(const GE3DPoint& inSaved, bool inCentreOnMap, bool inCentreOnTown);
  void SetUpPlayers(KDGameStateContents& ioState, bool& outCentreCamera);
  /// A loaded computer player marked for human take-over becomes a human
  /// player with the same state.
  void ReplaceWithHumanPlayer(uint32_t inSlot, uint32_t inMajor, uint32_t inMinor, KDMap* inMap);
  /// Fills the empty slots up to 16 with computer players (editor worlds).
  void AddPlaceholderPlayers(const KDGameStateContents& inState);
  /// Varies the amounts of nature's resource units of types 4 to 6 by the
  /// game variant: the queued units, or the placed ones.
  void ScaleResourceAmounts(bool inQueued);
  void ScaleResourceAmounts(bool inQueued, float inFactor, int32_t inSpread);
  /// The index of the first player named inName, or 0 when none;
  /// outCentreOnMap when that differs from the state's local player.
  static int32_t FindLocalPlayerIndex(const KDGameStateContents& inState, const UWideString& inName,
                                      bool& outCentreOnMap);

  /// The point dropped onto the ground of the map (unchanged without a map).
  GE3DPoint GetGroundPoint(const GE3DPoint& inPoint) const;

  /// The game's wind; null between games. The world owns it: game start
  /// makes it from the map and the game seed, clearing deletes it.
  RTSWindSystem* GetWindSystem() const { return mWindSystem.get(); }
  void SetWindSystem(std::unique_ptr<RTSWindSystem> inWind);
  /// Replaces the map (deleting the one it replaces). The map analysis of
  /// the replaced map goes with it: its sectors and dirty tiles would read
  /// the freed map.
  void SetMap(RTSMap* inMap);
  /// The map analysis: continents, then (at its later step of game start)
  /// areas, sectors and weights. Without a map it does nothing.
  void AnalyzeMap();
  void AnalyzeMapAreas();
  /// After a random map painted its beaches and placed its units (once the
  /// game had started): the queued units join the map, the map is analysed
  /// again, the searches start afresh and the towns gather again, as a game
  /// loaded from that map and those units does at its start.
  void AnalyzePlacedMap();
  /// The players' influence grid over the map, made afresh (empty) for the
  /// current number of players at game set-up, for a blank map and in the
  /// editor; null without a map or between games.
  void CreateInfluenceTable();
  KDInfluenceTable* GetInfluenceTable() const { return mInfluenceTable.get(); }

  // ---------------------------------------------------------------- state
  KDGameSummary mGameSummary;
  /// Taken from the game state at game start; the old ones are deleted.
  std::array<std::unique_ptr<FSPersistent, KDPerGameObjectDeleter>, kkdpgCount> mPerGameObjects;
  /// Saved with the calamity list, checksummed and dumped with the calamities.
  std::unique_ptr<KDContagionManager> mContagionManager;
  /// Set by the communications for a networked session.
  bool mNetworkSession = false;
  /// Set by the start-loading message when more than one machine plays:
  /// only then is the local player found by mLocalPlayerName. A one-machine
  /// host (single play, a scenario from the list) plays the game state's own
  /// local player, whose name need not be the person's.
  bool mMultiplayerSession = false;
  UWideString mLocalPlayerName;
  /// Lifts the limited-unit cap and, outside network games, keeps players'
  /// victories and defeats unannounced. Nothing raises it yet.
  bool mSpecialRules = false;
  // The running game's options and the multiplayer set-up options; core
  // owns them and installs them at start-up (KDInstallWorldOptions). Null
  // until then; every reader copes with null.
  KDGameOptions* mGameOptions = nullptr;
  KDGameOptions* mSetupOptions = nullptr;
  // Derived from the time of day.
  GEVector mMoonDirection;
  GEVector mLightDirection;
  GEVector mSunDirection;
  // Saved, checksummed, dumped.
  std::map<uint32_t, int32_t> mGatherCounts;   ///< unit id -> gatherers
  std::map<uint32_t, int32_t> mRubbleAmounts;  ///< unit id -> amount left
  std::map<std::pair<int32_t, int32_t>, KDTileTerrainRecord> mTileTerrainMap;  ///< key (column, row)
  std::vector<KDTeam> mTeams;
  // Derived: rebuilt at game start; one reference per container entry.
  std::map<uint32_t, RTSUnit*> mActiveUnitIndex;
  std::deque<RTSUnit*> mActiveUnits;
  std::deque<RTSUnit*> mActivationQueue;
  std::deque<RTSUnit*> mDeactivationQueue;
  KDVoting mVoting;
  float mSavedGameSpeed = 0.0f;
  float mTimeOfDay = kInitialTimeOfDay;  ///< fraction of a day
  /// The night fall's sight, tiles: while not 0 the units of every side
  /// but the favoured player's see only this far. Saved with the world.
  float mNightFallRadius = 0.0f;
  /// The night fall's favoured player, -1 for none. Derived: the night's
  /// calamity sets it again after a load.
  int32_t mNightFallPlayer = -1;
  float mDamageFactor = 1.0f;
  uint32_t mCollisionDetection = 15;  ///< the 4-bit collision mode
  uint32_t mCollisionValue = 2000;    ///< units whose collisions one tick tests
  int32_t mLocalPlayerIndex = -1;  ///< -1: no local player
  GETransformation mViewTransformation;  ///< presentation: the camera's last view
  int32_t mWondersRequired = 1;    ///< 0: no wonder victory
  int32_t mScenarioPlayerCount = 3;
  uint32_t mGameSeed = 0;  ///< the game's seed, set at game start
  uint32_t mGameNumber = 0;
  uint16_t mLagStatus = 0;
  /// Two counters that player code reads; set at game start from the game
  /// state and saved with the world.
  uint32_t mCounterA = 0;
  uint16_t mCounterB = 0;
  /// The byte the computer players read; set at game start from the game
  /// state and saved with the world.
  uint8_t mComputerPlayerFlag = 1;
  /// The current game's unit-improvement option: players buy class
  /// improvements from the game screen only while it is 1. No set-up screen
  /// offers it yet, so every game keeps it on.
  uint8_t mUnitImprovementOption = 1;
  bool mStandardVictory = false;
  bool mEditorGame = false;   ///< the scenario editor runs this world
  bool mReloading = false;    ///< the running game is being replaced
  bool mClearing = false;     ///< the world is being torn down
  bool mCheatsAllowed = true;
  bool mDiplomacyLocked = false;
  std::atomic<uint8_t>& mCinematic = gCinematicMode;  ///< cinematic mode: the scenario's one flag
  bool mCommonMediaLoaded = false;
  bool mPlayerReplacing = false;
  // World flags that the players and units read.
  bool mLoadingSavedGame = false;   ///< a saved game is being read
  bool mWorldSuspended = false;     ///< the world is suspended for loading
  bool mReplaying = false;          ///< a recorded game plays
  bool mUIManagerActive = false;    ///< the user-interface manager runs
  bool mGameInProgress = false;     ///< a game (not the editor) is loaded or running
  bool mSavedState = false;         ///< set while the save writer gathers the state (no F8 shots then)
  bool mCompletionNotice = false;   ///< other players hear of completed buildings
  bool mExecutingSelection = false; ///< a selection command is executing
  bool mSuppressAttackEvents = false;
  bool mPointRule = false;          ///< civilization attributes cost points that must be there
  int32_t mPopulationAllowance = 0; ///< added to every player's population limit
  /// Towns and herds exist only while set: from the start of a game (once
  /// its units stand and the searches are reset) until it is cleared.
  bool mTrackAreas = false;
  int32_t mTownSerial = 0;          ///< the last town id given; derived, as towns are
  /// The last herd number given; a loaded game's herds take new ones.
  int32_t mHerdSerial = 0;

  float mPendingAttackValue = 0;    ///< non-zero: an attack report is pending
  uint32_t mPendingAttackPlayer = 0;
  /// Presentation: the last game-state checksum report ("Game loaded. ...").
  std::string mChecksumReport;

 private:
  // Its own state drifts from the game seed and every tick's length; made
  // again from both at load, so it is neither saved nor checksummed.
  std::unique_ptr<RTSWindSystem> mWindSystem;
  // Derived: the units add themselves as they are placed, so neither saved
  // nor checksummed (the units' tiles and classes are).
  std::unique_ptr<KDInfluenceTable> mInfluenceTable;

  void ChangePopulationBonuses(bool inApply);
  void ResetPopulationBonuses();
};

extern KDWorld gWorld;

/// The game-state checksum report: inText, and with a saved checksum the
/// world's fresh total and whether it agrees (differences go to the debug
/// log). Takes the world read lock only when asked. Kept in
/// gWorld.mChecksumReport and returned.
std::string KDReportGameStateChecksum(const std::string& inText, bool inTakeReadLock, const ESChecksum* inSaved);
/// Set once a game is in place; vision is only counted while it is set.
extern bool gGameReady;
/// Set while a game runs; cleared around work that must not start effects.
extern bool gGameRunning;
