// What a prepared game consists of before the world takes it over: the
// players, teams, map, per-game managers, kept rubble and tile records, the
// saved checksum and the start values. The game state (persistent
// component) fills it by opening a file or setting up a new game; the world
// takes it at game start (KDWorld::InitializeGame). Kept here so that the
// world reads it without depending on the components above it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/ge/GETypes.h"
#include "engine/ts/TSLockable.h"
#include "kadrel/ai/KDAIAnalysisBacklog.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDPathWatch.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSWindSystem.h"

class FSPersistent;
class KDFXManager;
class KDGameOptions;
class KDMap;
class KDPlayer;

class KDGameStateContents : public TSLockable {
 public:
  KDGameStateContents() = default;
  KDGameStateContents(const KDGameStateContents&) = delete;
  KDGameStateContents& operator=(const KDGameStateContents&) = delete;
  ~KDGameStateContents() override = default;

  /// The options of the game to be played.
  virtual const KDGameOptions& GetGameOptions() const = 0;
  /// A validated copy of the options into the world's running options.
  virtual void CopyGameOptions(KDGameOptions& outOptions) const = 0;

  uint32_t GetPlayerCount() const { return static_cast<uint32_t>(mPlayers.size()); }
  KDPlayer* GetPlayer(uint32_t inIndex) const { return inIndex < mPlayers.size() ? mPlayers[inIndex] : nullptr; }
  uint32_t GetTeamCount() const { return static_cast<uint32_t>(mTeams.size()); }
  /// True when player inIndex is to become a human player at game start.
  bool IsMarkedForHumanTakeOver(uint32_t inIndex) const {
    return inIndex < mHumanTakeOver.size() && mHumanTakeOver[inIndex];
  }
  void MarkForHumanTakeOver(uint32_t inIndex) {
    if (mHumanTakeOver.size() <= inIndex) mHumanTakeOver.resize(inIndex + 1, false);
    mHumanTakeOver[inIndex] = true;
  }

  /// Every pending object repairs its pointers with the version pair; owned
  /// ones are deleted. Then, for a loaded game, every player lets go of its
  /// restored-unit index. The first failed repair is returned.
  ESResult SettlePendingObjects();

  GE3DPoint mCameraPosition;
  ESChecksum mChecksum{true};  ///< verbose until Initialize
  std::map<uint32_t, int32_t> mRubbleAmounts;
  std::map<std::pair<int32_t, int32_t>, KDTileTerrainRecord> mTileTerrainMap;
  /// A loaded game's per-tick unit set as saved; a new game builds its own.
  KDActiveUnitOrder mActiveUnitOrder;
  /// A loaded game's unit list and player runs in their saved order (2.65).
  KDUnitListOrder mUnitListOrder;
  /// A loaded game's map-analysis backlog, when its file holds one (2.30):
  /// the analysis reads the changed tiles the saved way and takes it over.
  KDAIAnalysisBacklog mAnalysisBacklog;
  bool mAnalysisBacklogSaved = false;
  /// A loaded game's path watch, when its file holds one (2.66).
  KDPathWatch mPathWatch;
  bool mPathWatchSaved = false;
  /// A loaded game's wind as saved, when its file holds it (2.76); without
  /// it the wind starts afresh from the game's seed.
  RTSWindState mWind;
  bool mWindSaved = false;
  /// A loaded game's computer-player round, when its file holds it (2.77);
  /// without it the round starts again at the first computer player.
  KDAISchedule mAISchedule;
  bool mAIScheduleSaved = false;
  /// A loaded game's gather counts, when its file holds them (2.80);
  /// without them the world starts with none.
  std::map<uint32_t, int32_t> mGatherCounts;
  bool mGatherCountsSaved = false;
  /// Entry 0 is nature. Owned until the world takes them.
  std::vector<KDPlayer*> mPlayers;
  /// Restored but not played; repaired and deleted at game start.
  std::vector<KDPlayer*> mDiscardedPlayers;
  /// Per player index: a computer player a person takes over at game start.
  std::vector<bool> mHumanTakeOver;
  /// A person's name replaced a seat's saved one; the file's checksum,
  /// which holds the names, no longer describes the game. Not saved.
  bool mSeatRenamed = false;
  /// Empty: teams follow from the alliances at game start.
  std::vector<KDTeam> mTeams;
  /// (object, owned): repaired at game start, owned ones deleted after.
  std::vector<std::pair<FSPersistent*, bool>> mPendingObjects;
  // The per-game objects, owned until the world takes them. The managers
  // whose classes are not built yet are held as their saved-section objects.
  KDMap* mMap = nullptr;
  FSPersistent* mScenarioManager = nullptr;
  FSPersistent* mEnvironmentManager = nullptr;
  FSPersistent* mZoneManager = nullptr;
  FSPersistent* mTerrainEffectManager = nullptr;
  FSPersistent* mEffectManager = nullptr;
  KDFXManager* mFXManager = nullptr;  ///< a saved game's effect instances
  FSPersistent* mCalamityHelper = nullptr;
  float mExtraFactor = 1.0f;  ///< kept for the simulation, not used here
  float mTimeOfDay = 0.25f;
  float mGameSpeed = 1.0f;
  float mNightFall = 0.0f;
  int32_t mLocalPlayerIndex = 0;
  uint32_t mGameSeed = 0;
  uint32_t mVersionMajor = 0;  ///< 0.0 for a new game
  uint32_t mVersionMinor = 0;
  int32_t mScenarioPlayerCount = 3;
  uint32_t mCounterA = 0;  ///< handed to the world's player code
  uint16_t mCounterB = 0;
  bool mIsLoadedGame = false;
  bool mAllSlots = false;  ///< every one of the 17 slots gets a player (editor worlds)
  bool mComputerPlayerFlag = true;
  bool mExploredMap = false;
  bool mTickSkip = false;
  bool mInterfaceFlag1 = true;
  bool mInterfaceFlag2 = true;
  /// The name computer players without a name of their own take.
  UWideString mComputerPlayerName;
};
