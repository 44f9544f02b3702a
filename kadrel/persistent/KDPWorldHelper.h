// The world section of a saved game: world values that live outside the
// map and the players, the chat log, rubble and temporary terrain changes.
//
// The world's effect instances are written at their place (field 21): the
// helper takes their block when it is made from the world, so that a save
// written later on the save thread never reads the live instances. A helper
// made for loading restores them into a manager of its own that the game
// state takes over.
//
// The world's terrain effect list (field 20) is taken the same way, and
// written from 2.50 on; older files have none and the game starts with an
// empty one.
//
// The wind's changing state follows the path watch from 2.76, so that a
// loaded game's wind (and whatever it carries) goes on as saved; an older
// file's game starts the wind afresh from the game's seed.
//
// Not written yet, because its class does not exist yet: the campaign
// screen's block (the campaign flag is written as 0; a file with the flag
// set is refused). It goes in at its place in the body when its class
// lands.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/fs/FSPersistent.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"
#include "kadrel/ai/KDAIAnalysisBacklog.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDPathWatch.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSWindSystem.h"

class KDFXManager;
class KDTerrainEffectManager;
class KDWorld;

/// One line of the chat log as saved (its second text and last value are
/// not saved).
struct KDPChatLogEntry {
  int32_t mDisplayMode = 0;
  UWideString mSender;
  GEColor mColor;
  UWideString mText;
  int32_t mDisplayTime = 0;  ///< ms
  bool operator==(const KDPChatLogEntry&) const = default;
};

/// The world values of the section, as the game state receives them.
struct KDPWorldValues {
  std::vector<KDTeam> mTeams;
  int32_t mWondersRequired = 1;
  float mTimeOfDay = 0;  ///< 0 <= value < 1
  uint32_t mReservedWord = 0;
  uint8_t mReservedByte = 0;
  float mCameraScrollScale = 0.5f;
  int32_t mUnitLimit = 50;
  float mGameSpeed = 1;
  uint8_t mStandardVictory = 1;
  uint8_t mComputerPlayerByte = 0;
  uint8_t mDiplomacyLocked = 0;
  uint8_t mCheatsAllowed = 0;
  int32_t mCounter1 = 0;
  int16_t mCounter2 = 0;
  std::vector<KDPChatLogEntry> mChatLog;
  uint8_t mInstructionsBlink = 0;
  std::map<uint32_t, int32_t> mRubbleAmounts;  ///< unit id → amount
  std::map<std::pair<int32_t, int32_t>, KDTileTerrainRecord> mTileTerrainMap;
  uint8_t mReservedByte2 = 0;
  float mNightFall = 0;
  float mDamageFactor = 1;
  uint8_t mInterfaceFlag1 = 0;
  uint8_t mInterfaceFlag2 = 0;
  uint8_t mCampaignFlag = 0;
  /// Written after the campaign flag; a file without it loads with the set
  /// rebuilt from the unit list.
  KDActiveUnitOrder mActiveUnitOrder;
  /// Written after the unit order from 2.30: the map analysis's backlog.
  KDAIAnalysisBacklog mAnalysisBacklog;
  bool mAnalysisBacklogSaved = false;
  /// Written after the backlog from 2.65: the order of the world's unit
  /// list and of the players' runs.
  KDUnitListOrder mUnitListOrder;
  /// Written after the unit list order from 2.66: the path manager's watch for
  /// units that keep asking for the same target.
  KDPathWatch mPathWatch;
  bool mPathWatchSaved = false;
  /// Written after the path watch from 2.76: the wind's changing state.
  RTSWindState mWind;
  bool mWindSaved = false;
  /// Written after the wind from 2.77: the computer-player scheduler's round.
  KDAISchedule mAISchedule;
  bool mAIScheduleSaved = false;
  /// Written after the round from 2.80: how many workers each unit has;
  /// the goals that hold a place do not count themselves again on load.
  std::map<uint32_t, int32_t> mGatherCounts;  ///< unit id → workers
  bool mGatherCountsSaved = false;
};

/// The game screen's scenario-information blink byte, saved with the world:
/// the screen installs both while it exists (without them 0 is saved and a
/// loaded byte goes nowhere). Interface thread, inside the save and load.
inline uint8_t (*gKDReadScenarioInfoBlink)() = nullptr;
inline void (*gKDApplyScenarioInfoBlink)(uint8_t inBlinking) = nullptr;

/// The interface's chat log, saved with the world: read when the section is
/// made from the world, and restored into the log when a loaded section is
/// taken. The chat log installs both.
inline std::vector<KDPChatLogEntry> (*gKDReadChatLog)() = nullptr;
inline void (*gKDApplyChatLog)(const std::vector<KDPChatLogEntry>& inEntries) = nullptr;

class KDPWorldHelper : public FSPersistent {
 public:
  static constexpr int32_t kEndMarker = -8;

  /// Empty, for loading.
  KDPWorldHelper();
  /// For saving: the values given.
  explicit KDPWorldHelper(const KDPWorldValues& inValues);
  ~KDPWorldHelper() override;
  /// For saving, from the world's values that exist.
  static KDPWorldHelper* FromWorld(const KDWorld& inWorld);

  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  /// The effect manager restored here, once the units exist.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  FSPersistent* CreateInstance() const override { return new KDPWorldHelper(); }

  const KDPWorldValues& GetValues() const { return mValues; }
  /// Saving: takes the block of the manager's instances now (null: an empty
  /// manager's block). A failure to take it fails the save.
  void SetEffects(const KDFXManager* inManager);
  /// Loading: the restored manager, handed over; the helper still repairs it.
  KDFXManager* TakeEffects();
  /// Saving: takes the terrain effect list's block now (null: an empty
  /// list's block).
  void SetTerrainEffects(KDTerrainEffectManager* inManager);
  /// Loading: the restored list (null for a file older than 2.50), handed
  /// over; the helper still repairs it.
  KDTerrainEffectManager* TakeTerrainEffects();

 private:
  KDPWorldValues mValues;
  std::vector<uint8_t> mEffectsBlock;
  ESResult mEffectsResult = keseOK;
  std::unique_ptr<KDFXManager> mLoadedEffects;
  KDFXManager* mRepairEffects = nullptr;  ///< not owned once taken
  std::vector<uint8_t> mTerrainBlock;
  ESResult mTerrainResult = keseOK;
  std::unique_ptr<KDTerrainEffectManager> mLoadedTerrain;
  KDTerrainEffectManager* mRepairTerrain = nullptr;  ///< not owned once taken
};
