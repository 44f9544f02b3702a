// The game's player, built on the lower-layer player: resources and
// population, statistics and notices, its civilization, its record of
// every unit class, relations and vision sharing, messages, selection,
// alerts and the bookkeeping around registering and removing its units.
// Operations live in KDPlayer.cpp (lifecycle, checksum), KDPlayerUnits.cpp
// (registration), KDPlayerResources.cpp (costs, population),
// KDPlayerRelations.cpp (relations, vision, messages, selection),
// KDPlayerDiplomacy.cpp (game over, stances, the tracked unit),
// KDPlayerUnitServices.cpp (player-wide unit services) and
// KDPlayerUnitRecords.cpp (units off the map, state changes, no-build zones).
#pragma once

#include <cstdio>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/player/KDCivilization.h"
#include "kadrel/player/KDPPlayerEvent.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/player/KDWUnitsOffMapInfo.h"
#include "kadrel/player/KDPlayerStatistics.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "rts/units/RTSUnit.h"
#include "rts/world/RTSPlayer.h"

class FSBasicFile;
class KDAirTrafficControl;
class KDComplexUnit;
class KDActiveGroup;
class KDGroup;
class KDSavedGroup;
class KDSelectedGroup;
class KDComputerPlayer;
class KDMedia;
struct KDUpgradeMediaSet;
class KDHumanPlayer;
class KDMap;
class KDTechTree;
class KDTechTreeNode;
class KDTile;
class KDTown;
class KDHerd;
class KDUnit;
class KDUnitClass;
class KDUnitGoal;
class NEMessage;

/// Gives back a group's reference (groups are reference-counted).
struct KDGroupReleaser {
  void operator()(KDSelectedGroup* inGroup) const;
  void operator()(KDSavedGroup* inGroup) const;
};
using KDSelectedGroupRef = std::unique_ptr<KDSelectedGroup, KDGroupReleaser>;
using KDSavedGroupRef = std::unique_ptr<KDSavedGroup, KDGroupReleaser>;

/// One on-screen message.
struct KDPlayerMessage {
  UWideString mText;
  int32_t mSender = 0;
  float mDuration = 0;  ///< ms
};

/// A technology under research: remaining time (game ms) and its id.
struct KDPResearchNode {
  float mRemaining = 0;
  int32_t mTechnologyID = 0;
};
/// A one-time technology and its extra uses (0: usable once more).
struct KDPOneTimeUseTech {
  int32_t mTechnologyID = 0;
  int32_t mUses = 0;
};
/// The improvements queued for one class: the first attribute is in
/// progress once its timer (game ms) is above 0.
struct KDPQueuedImprovements {
  float mTimer = 0;
  std::vector<int32_t> mAttributes;
};
/// The statistic a unit's special kind counts in: 13 moving units, 14
/// citizens, 15 category 8, else 0.
int32_t KDGetUnitSpecialKindCode(const KDUnit* inUnit);

/// The technology record of the unit's class in its owner's tree copy;
/// null without an owner, a tree or such a record.
const KDTechTreeNode* KDUnitGetOwnerDatabaseRecord(const KDUnit& inUnit);

/// True when the players are one, or both stance entries toward the other are 0.
bool KDPlayersHaveMutualStanceZero(const KDPlayer* inA, const KDPlayer* inB);

/// A string-table text with its first printf-style conversion replaced by
/// inName; any further conversion stays as written.
UWideString KDFillPlayerName(const UWideString& inTemplate, const UWideString& inName);

class KDPlayer : public RTSPlayer {
 public:
  static constexpr uint32_t kPlayerSlots = 17;
  static constexpr int32_t kNoHackClass = 2049;
  static constexpr int32_t kFirstResource = 2;
  static constexpr int32_t kLastResource = 6;
  static constexpr int32_t kGold = 5;
  static constexpr int32_t kIron = 6;
  static constexpr uint32_t kCivFlagWords = 60;
  static constexpr uint32_t kCivFlagGoldIronPool = 9;
  static constexpr uint32_t kCivFlagPeriodicCheck = 1;
  static constexpr uint32_t kCivFlagKeepHealing = 46;
  static constexpr uint32_t kCivFlagDoubleRoom = 52;
  static constexpr int32_t kGarrisonFull = 7;

  KDPlayer();
  explicit KDPlayer(uint32_t inNumber) : KDPlayer(UWideString(), inNumber) {}
  KDPlayer(const UWideString& inName, uint32_t inNumber);
  ~KDPlayer() override;

  // RTSPlayer's operations
  void Update(bool inRestoring, bool inClear) override;
  void RecountPopulation() override;
  void ClearPendingUnits() override { RTSPlayer::ClearPendingUnits(); }
  void GetChecksum(ESChecksum& ioChecksum) const override;
  bool IsPlaying() const override { return mIsObserver == 0 || mGameOverState != 0; }
  void SetFlag(uint8_t inValue) override { RTSPlayer::SetFlag(inValue); }
  void AddUnit(RTSUnit* inUnit, bool inRestoring) override;
  /// A complex unit leaving the player drops the goals of every queue.
  void ClearUnitGoals(RTSUnit* inUnit) override;
  /// New groups join the active ones; disbanded groups are let go.
  void DropEmptyActiveGroups() override;
  void ReleaseUnitFromMap(RTSUnit* inUnit) override;
  // The saved record (KDPlayerSave.cpp, KDPlayerRelink.cpp). Persist and
  // Restore stop at the first failing write or read and return it.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  void ClearState() override;
  /// One unit record: class id, present mark, complex flag, the unit's own
  /// record, end mark. A unit of a class that is gone, or of the other
  /// kind, is read, remembered as dropped and released.
  ESResult RestoreUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult PersistUnit(RTSUnit* inUnit, uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;

  // KDPlayer's virtual operations
  virtual void RefundImprovement(const KDTechTreeNode* inNode, int32_t inClassID, float inScale, float inFraction);
  virtual void AddCostToResources(const KDTechTreeNode* inNode, int32_t inClassID, float inFactor);
  virtual void AddResourceAmount(int32_t inKind, int32_t inAmount);
  virtual int32_t GetCounterSum(bool inAlive, bool inQueued) const {
    return (inAlive ? mTypeUnitCount : 0) + (inQueued ? mTypeUnitsQueued : 0);
  }
  virtual void OnBuildingCompleted(KDUnit* inUnit);
  /// Whether the unit is a radar of the local player, which reveals the
  /// enemies around it on the minimap.
  bool IsMiniMapRadar(const KDUnit* inUnit) const;
  /// A gatherer of the player looked for a drop-off: a computer player may
  /// have it build a closer one (true when it did).
  virtual bool CheckCloserDropoff(KDComplexUnit*) { return false; }
  /// The last worker of an unfinished building of the player left it: a
  /// computer player finds it another builder or gives the site up.
  virtual void OnBuildSiteIdle(KDComplexUnit*) {}
  virtual int32_t GetSyncValue(uint32_t inFlags) const;
  virtual void DumpOOSInformation(std::string& ioText, uint32_t inFlags) const;
  virtual int32_t AdjustCost(int32_t inCost) const { return inCost; }
  virtual bool IsHuman() const { return false; }
  virtual int32_t GetExtraPopulationRoom(int32_t /*inClassID*/) const { return 1; }
  virtual int32_t GetPopulationLimit(bool inIgnoreHousing) const;
  virtual bool IsActionAllowed() const { return true; }
  virtual bool CanAffordItem(const KDTechTreeNode* inNode, int32_t inClassID, int32_t inMultiplier, float inFactor,
                             int32_t* outKind) const;
  /// Damage inAmount taken from player inNumber by the player's unit inUnit
  /// (null when no unit is named).
  virtual void AddToPlayerTally(uint32_t inNumber, int32_t inAmount, const KDUnit* inUnit = nullptr);
  virtual void SetAlertState(int32_t inValue) { mAlertState = inValue; }
  /// False (nothing paid) when the resources do not cover the cost.
  virtual bool PayImprovement(const KDTechTreeNode* inNode, int32_t inClassID, float inScale);
  /// False (nothing paid, no statistic lowered) when the cost cannot be paid.
  virtual bool PayItemCost(const KDTechTreeNode* inNode, int32_t inClassID, float inFactor);
  /// False (nothing taken) when the amount is larger than what is there.
  virtual bool SubtractResourceAmount(int32_t inKind, int32_t inAmount);
  virtual void RegisterUnitDetails(KDUnit* inUnit);
  virtual void RemoveUnit(KDUnit* inUnit, bool inQuietly, bool inFlag, KDUnit* inAttacker);
  virtual void OnOtherPlayerBuildingCompleted(KDUnit*) {}
  /// Any player (this one too) placed a wonder (a building of class kind 4)
  /// that is not finished yet.
  virtual void OnWonderStarted(KDUnit*) {}
  // Computer players. A player is one when its computer-player pointer is
  // set (by the computer player's constructors; null for every other
  // player). A computer player drops a unit that keeps asking for one path
  // from its unit lists; every other player forgets nothing.
  virtual bool IsComputerPlayer() const { return mComputerPlayer != nullptr; }
  virtual void ForgetUnit(KDComplexUnit* inUnit) { (void)inUnit; }
  /// The computer player's part of the player's saved record, after the
  /// player's own part; repaired after the player's repair. Any other player
  /// has none.
  virtual ESResult PersistComputerPlayer(uint32_t, uint32_t, FSBasicFile&) const { return keseOK; }
  virtual ESResult RestoreComputerPlayer(uint32_t, uint32_t, FSBasicFile&) { return keseOK; }
  virtual ESResult RepairComputerPlayer(uint32_t, uint32_t) { return keseOK; }
  /// After the civilization is set: a computer player reads its tuning for it.
  virtual void SetCivilizationTuning(int32_t inCivilization) { (void)inCivilization; }
  /// 0 until the player first fights, 2 while it fights, 1 after.
  virtual void SetThreatState(int32_t inState) { mThreatState = inState; }
  /// The player's start-of-game step, once its units stand on the map:
  /// the towns are gathered from the buildings (KDPlayerTowns.cpp).
  virtual void PrepareForGame();
  /// At game start: every unit's technology record from this player's tree
  /// copy, then nature's herds and the towns are gathered.
  void RefreshUnitTechnologyRecords();
  /// Every complex unit's cached technology record, looked up again in the
  /// tree copy: after the copy is refilled the old records are gone.
  void RecomputeUnitTechnologyRecords();
  /// The player's tree reached epoch inEpoch (0..13); a human's epoch asks
  /// the computer players to catch up.
  virtual void OnEpochReached(int32_t inEpoch);
  /// One of the player's technologies was researched: an epoch counts in
  /// the statistics and, for a human, resets the research and cost factors
  /// and moves the music on (KDPlayerResearch.cpp).
  virtual void OnTechnologyResearched(int32_t inID);
  /// One of the player's units changed in a way that those who plan with
  /// it may care about (a planted tree began to grow wood). The player
  /// itself keeps nothing of it; a computer player tells its managers.
  virtual void NotifyUnitChanged(KDUnit* inUnit) { (void)inUnit; }
  /// The limit without a computer player's own adjustment.
  int32_t GetBasePopulationLimit(bool inIgnoreHousing) const;
  KDComputerPlayer* mComputerPlayer = nullptr;  ///< derived: this player, or null
  int32_t mThreatState = 0;                     ///< not saved yet
  /// A computer player turns its army on player inTarget, or stops
  /// attacking it; nothing for any other player.
  virtual void AttackPlayer(uint32_t inTarget) { (void)inTarget; }
  virtual void StopAttackingPlayer(uint32_t inTarget) { (void)inTarget; }

  // Units
  /// Takes the unit out of the player's unit list at the next removal batch.
  void RemoveUnit(RTSUnit* inUnit) { ScheduleUnitRemoval(inUnit, false); }
  void RegisterAbilityUnit(KDComplexUnit* inUnit, bool inRestoring);
  void UnregisterAbilityUnit(KDComplexUnit* inUnit);
  void AddPlayerAbility(int32_t inKind, int32_t inUnitSet);
  void RemovePlayerAbility(int32_t inKind);
  uint32_t CountAbilityKind(uint32_t inKind) const;
  KDComplexUnit* GetFirstAbilityUnit() const { return mAbilityUnits.empty() ? nullptr : mAbilityUnits.front().first; }
  uint32_t GetAbilityUnitTime(uint32_t inIndex) const {
    return inIndex < mAbilityUnits.size() ? mAbilityUnits[inIndex].second : 0;
  }
  void ShiftTimers(int32_t inDelta);
  /// Lists a unit for the per-tick timed update (once; counted): its decay.
  void AddUniqueUnitReference(KDUnit* inUnit);
  /// The unit leaves the timed units; false when it was not there.
  bool RemoveUniqueUnitReference(KDUnit* inUnit);
  void AddWallUnderConstruction(KDComplexUnit* inUnit);
  bool RemoveWallUnderConstruction(KDComplexUnit* inUnit);
  /// The listed wall nearest the unit's tile, within 10 tiles; null none.
  KDComplexUnit* FindNearestWallUnderConstruction(const KDUnit* inUnit) const;
  void RunPeriodicUnitCheck();
  /// The player's record of a unit class, or null.
  /// The air traffic control of an airplane kind (1 or 2); null for others.
  KDAirTrafficControl* GetAirTrafficControl(int32_t inKind) const {
    return inKind == 1 || inKind == 2 ? mAirTrafficControl[static_cast<size_t>(inKind - 1)].get() : nullptr;
  }
  KDUnitClassUpgrade* GetClassUpgrade(int32_t inClassID) const {
    return inClassID >= 0 && static_cast<uint32_t>(inClassID) < mUnitClassUpgrades.size()
               ? mUnitClassUpgrades[static_cast<size_t>(inClassID)]
               : nullptr;
  }
  bool TestCivFlag(uint32_t inBit) const {
    return inBit < kCivFlagWords * 32 && (mCivFlags[inBit / 32] >> (inBit % 32) & 1u) != 0;
  }
  void SetCivFlag(uint32_t inBit, bool inOn);

  // Resources and population
  void SetResourceAmount(int32_t inKind, int32_t inAmount);
  void SetStartResource(int32_t inKind, int32_t inAmount);
  void SetAllResources(int32_t inAmount);
  void SetEscrowResource(int32_t inKind, int32_t inAmount);
  int32_t GetResourceAmount(int32_t inKind) const { return IsResourceKind(inKind) ? mResources[inKind] : 0; }
  bool CanAfford(const KDTechTreeNode* inNode, int32_t inClassID, float inFactor, int32_t inMultiplier,
                 int32_t* outLacking) const;
  bool CanPayAlternatively(const KDTechTreeNode* inNode, int32_t inClassID, int32_t inMultiplier,
                           int32_t* outKind) const;
  bool CanAffordImprovement(const KDTechTreeNode* inNode, int32_t inClassID, float inScale) const;
  /// Whether inAmount hit points of inTarget can be repaired by inUnit's
  /// class: the class technology's cost in proportion to the unit's maximum.
  bool CanAffordRepair(const KDUnit* inUnit, const KDUnit* inTarget, int32_t inAmount, int32_t* outLacking) const;
  /// The population of the registered units; with inIncludeFortress also
  /// the units the shared-garrison fortresses hold (mGarrisonPopulation).
  int32_t GetPopulation(bool inIncludePending, bool inIncludeFortress) const;
  /// Whether the unit's population is booked on the garrison count instead
  /// of mPopulation: it is inside one of this player's fortresses of the
  /// shared garrison (class flag 37).
  bool IsInSharedGarrison(const KDComplexUnit& inUnit) const;
  /// A unit enters (inSign 1) or leaves (-1) a fortress of the shared
  /// garrison: its population moves between mPopulation and the garrison
  /// count, so that it leaves only where the owner has room again.
  void MoveGarrisonPopulation(const KDComplexUnit& inUnit, int32_t inSign);
  /// The room a unit of the class takes for this player (its upgrade's
  /// cost, which civilization powers change; the class's without one).
  int32_t GetPopulationCost(const KDUnitClass* inClass) const;
  bool HasPopulationRoom(const KDUnitClass* inClass) const;
  int32_t AddToGarrison(KDComplexUnit* inUnit);
  static bool IsResourceKind(int32_t inKind) { return inKind >= 0 && inKind <= kLastResource; }

  // Relations and vision
  bool HasRelation(const KDPlayer* inOther, int32_t inCode) const;
  bool MatchesTargetRelation(const KDPlayer* inOther, int32_t inCode) const;
  /// Whether this player treats player inNumber as hostile (its stance
  /// entry is not 0); false for a number outside the slots.
  bool IsHostileToward(uint32_t inNumber) const { return inNumber < mStance.size() && mStance[inNumber] != 0; }
  bool IsHostileToward(const RTSPlayer* inOther) const {
    return inOther != nullptr && IsHostileToward(inOther->GetNumber());
  }
  void AddAlly(KDPlayer* inPlayer);
  void AddVisionSharer(KDPlayer* inPlayer);
  void RemoveVisionSharer(KDPlayer* inPlayer);
  /// inOther sees what this player sees, or no longer does.
  void ShareVisionWith(KDPlayer* inOther) { AddVisionSharer(inOther); }
  void StopSharingVisionWith(KDPlayer* inOther) { RemoveVisionSharer(inOther); }
  /// Lists or unlists a sharer without touching any tile's sight: for a
  /// game being set up, whose units add their sight, sharers included, later.
  void SetVisionSharerListed(KDPlayer* inOther, bool inListed);
  void RemoveAllVision();
  void AddAllVision();
  void AddBuildingsSeenBy(KDPlayer* inPlayer);
  void RemoveBuildingsSeenBy(KDPlayer* inPlayer);
  void AddUnitsSeenBy(KDPlayer* inPlayer);
  void RemoveUnitsSeenBy(KDPlayer* inPlayer);
  /// One more viewer of the tile for the player (statistic 24 on its first
  /// look) and for each vision sharer (count only).
  void AddTileVision(KDTile* inTile);
  void AddTileVision(int32_t inX, int32_t inY);
  void AddOwnTileVision(KDTile* inTile);
  void RemoveTileVision(KDTile* inTile);
  void RemoveTileVision(int32_t inX, int32_t inY);
  void RemoveOwnTileVision(KDTile* inTile);
  /// The map's form: with inIncludeSharers false the player alone.
  void AddTileVisionAt(KDTile* inTile, bool inIncludeSharers = true) {
    inIncludeSharers ? AddTileVision(inTile) : AddOwnTileVision(inTile);
  }
  void RemoveTileVisionAt(KDTile* inTile, bool inIncludeSharers = true) {
    inIncludeSharers ? RemoveTileVision(inTile) : RemoveOwnTileVision(inTile);
  }
  /// Whether this player sees what inOther sees.
  bool SharesVisionOf(const KDPlayer* inOther) const;
  bool IsLocalPlayer() const;
  int32_t GetStance(uint32_t inOther) const { return inOther < mStance.size() ? mStance[inOther] : 1; }
  // Game over, stances and the tracked unit (KDPlayerDiplomacy.cpp)
  /// 0 still playing, 1 victorious, 2 defeated; another player's new
  /// outcome is announced once.
  void SetGameOverState(int32_t inState);
  /// This player's stance toward inOther (0 not hostile). With
  /// inUpdateVision the change forms or ends the alliance of the two, with
  /// their shared vision, and moves the sight given by ability kinds 5 and 7.
  void SetDiplomaticStance(KDPlayer* inOther, int32_t inValue, bool inUpdateVision);
  void SetSharesAlliedVision(uint8_t inValue);
  void RemoveAlly(KDPlayer* inPlayer);
  /// Every ability unit of inOther, then of this player, registered now.
  void StampAbilityUnits(KDPlayer* inOther);
  bool HasTrait(int32_t inCode) const {
    for (int32_t theTrait : mTraits) {
      if (theTrait == inCode) return true;
    }
    return false;
  }
  /// The civilization number of the player's technology tree (0 none).
  int32_t GetCivilizationNumber() const;

  // Messages, selection and alerts
  void AddMessage(const UWideString& inText, float inDuration, int32_t inSender);
  void SelectUnitsByID(const std::vector<uint32_t>& inIDs, bool inOnlySelectable);
  void AddUnitsToSelection(const std::vector<uint32_t>& inIDs, bool inOnlySelectable);
  void RemoveUnitFromLists(KDUnit* inUnit);
  /// Counted statuses of the player (5: building espionage, 7: unit
  /// espionage): held while a count is above 0. Not saved: the calamities
  /// that hold them add their counts again after a load.
  void AddStatus(int32_t inCode) {
    if (inCode >= 0 && static_cast<size_t>(inCode) < mStatusCounts.size()) ++mStatusCounts[static_cast<size_t>(inCode)];
  }
  void RemoveStatus(int32_t inCode) {
    if (inCode >= 0 && static_cast<size_t>(inCode) < mStatusCounts.size() && mStatusCounts[static_cast<size_t>(inCode)] > 0) {
      --mStatusCounts[static_cast<size_t>(inCode)];
    }
  }
  bool HasStatus(int32_t inCode) const {
    return inCode >= 0 && static_cast<size_t>(inCode) < mStatusCounts.size() && mStatusCounts[static_cast<size_t>(inCode)] > 0;
  }
  std::array<int32_t, 16> mStatusCounts{};  ///< derived, see AddStatus
  void RemoveUnitFromListsByID(uint32_t inUnitID);
  /// A click on unit inUnitID: with inClear the selection starts afresh;
  /// an own or nature's unit joins it, another player's is tracked.
  void SelectUnitByID(uint32_t inUnitID, bool inAdd, bool inClear);
  /// SelectUnitByID that starts afresh when an added unit's owner is
  /// neither this player nor the owner of the first selected unit.
  void SelectUnitWithAdd(uint32_t inUnitID, bool inAdd);
  /// The world's team that holds the player; null for an observer or none.
  class KDTeam* GetTeam() const;
  /// Tracks inUnit (one reference); a unit given with inClearSelection
  /// empties the selection first.
  void SetTrackedUnit(KDUnit* inUnit, bool inClearSelection);
  /// Clears the tracked unit and the simulation selection.
  void ClearTrackedUnit();
  /// The tick's check: a tracked unit that left the map or the player's
  /// sight, or died, is let go (a dead animal of player 0 stays).
  void DropLostTrackedUnits();
  // The displayed selection (mSelectionCopy and mTrackedUnitSnapshot) is
  // what this machine's interface shows; the simulation selection
  // (mSelection and mTrackedUnit) is what messages act on in lock-step.
  void SetDisplayedTrackedUnit(KDUnit* inUnit);
  void CopySelectionToDisplayed();
  /// Saved group 0 to 9; null for any other number.
  KDSavedGroup* GetSavedGroup(int32_t inNumber) const;
  /// The per-tick update of the selection, the displayed selection and the
  /// saved groups, in that order (KDPlayerGroups.cpp).
  void UpdateGroups();
  /// Active groups (KDPlayerGroups.cpp). An order's group waits in the new
  /// list until the player's next update, then runs in the active list; a
  /// disbanded group enters the disbanded list once and is let go at the
  /// update after. Each list holds one reference per group.
  void AddNewGroup(KDActiveGroup* inGroup);
  void AddDisbandedGroup(KDActiveGroup* inGroup);
  /// The active or new group (newest first) that holds the unit; null when none.
  KDActiveGroup* FindActiveGroupOf(const KDComplexUnit* inUnit) const;
  void ReleaseActiveGroups();
  std::vector<KDActiveGroup*> mNewGroups;
  std::vector<KDActiveGroup*> mActiveGroups;
  std::vector<KDActiveGroup*> mDisbandedGroups;
  /// Runs a selection message on the displayed selection at sending time:
  /// the message's Execute sees the displayed selection and tracked unit
  /// in place of the simulation's, which are restored afterwards.
  void ApplySelectionLocally(NEMessage& inMessage);
  int32_t* RaiseAlertFrom(const KDUnit* inUnit);
  /// Whether an attack on inUnit sounds the alert here: the unit is this
  /// player's own and this is the local player. The caller starts the alert
  /// effect (event 2) on the unit.
  bool AlertUnitAttacked(const RTSUnit* inUnit, const KDPlayer* inLocalPlayer) const {
    return inUnit != nullptr && inUnit->mPlayer == this && inLocalPlayer == this;
  }
  void PlaySelectSound(const KDUnit* inUnit);
  /// A unit of this player took an order: on the local player's machine it
  /// answers with its acknowledgement effect, unless one answered within
  /// the world table's pause and the selection is unchanged. Draws nothing.
  void AcknowledgeOrder(const KDComplexUnit* inUnit);
  void NotifyUnitAttacked(const KDUnit* inAttacker, const KDUnit* inTarget);

  // Research (KDPlayerResearch.cpp)
  bool CanResearchTech(int32_t inTechID, int32_t inProducerClassID, int32_t inCount, bool inCheckCost, int32_t inLimitMode,
                       bool inPerBuilding, bool inCheckRoom, int32_t* outStringID, int32_t* outCode) const;
  bool QueueResearch(int32_t inTechID);
  void AdvanceResearchQueue(float inElapsed);
  void CancelResearch(int32_t inTechID);
  void CancelResearchAndReorder(int32_t inTechID);
  bool GetResearchProgress(int32_t inTechID, int32_t& outElapsed) const;
  void GrantOneTimeTech(int32_t inTechID);
  void UseOneTimeTech(int32_t inTechID);
  bool IsAtLastEpoch() const;
  bool IsAtLastEpochTwin() const;
  /// The class a unit of inClass upgrades to for this player; 0 none.
  int32_t GetUnitUpgradeClass(const KDUnitClass* inClass) const;
  int32_t GetCivSpecificUnitClassID(int32_t inDefineID) const;
  static bool CollectUnitDefinesOfClass(int32_t inClassID, std::vector<int32_t>& ioIDs, bool inStopAtFirst);

  // Improvements (KDPlayerImprovements.cpp)
  bool ImproveUnitAttribute(int32_t inClassID, int32_t inAttribute, int32_t* outStringID) const;
  bool CanImproveAttribute(int32_t inClassID, int32_t inAttribute, int32_t inIgnored) const;
  void QueueImprovement(int32_t inClassID, int32_t inAttribute, bool inAtFront, bool inWithoutCharging);
  void RemoveQueuedImprovement(int32_t inClassID, int32_t inAttribute, bool inSkipFirst);
  bool StartNextImprovement(int32_t inClassID);
  void ApplyImprovement(int32_t inClassID, int32_t inAttribute, bool inUndo);
  int32_t GetImprovementLevel(int32_t inClassID, int32_t inAttribute) const;
  int32_t CountQueuedImprovements(int32_t inClassID, int32_t inAttribute) const;
  bool IsImprovementQueueFull(int32_t inClassID, int32_t inAttribute) const;
  void MoveQueuedImprovements(int32_t inFromClassID, int32_t inToClassID);
  void AdvanceImprovements(float inElapsed);

  // Unit-class media and unit batches (KDPlayerMedia.cpp). Class ids above
  // 2048 and classes without an upgrade are ignored.
  void PreloadUnitClass(int32_t inClassID);
  void ReleaseUnitClass(int32_t inClassID);
  void PreloadUnitClassTechMedia(int32_t inClassID);
  void ReleaseUnitClassTechMedia(int32_t inClassID);
  /// The upgrade of the class; a class whose media are not held is noted
  /// in mMediaWarnings first (any thread may ask).
  KDUnitClassUpgrade* GetPreloadedUnitClassEntry(int32_t inClassID);
  KDUnitClassUpgrade* GetPreloadedUnitClassButtonsEntry(int32_t inClassID);
  /// Fills the set with the media of every unit of the player and acquires
  /// them, so that nothing unloads while the units change.
  void AcquireMediaSet(KDUpgradeMediaSet& ioSet);
  static void ReleaseMediaSet(KDUpgradeMediaSet& ioSet);
  void QueueUnitBatch(const std::vector<int32_t>& inBatch) { mPreloadQueue.push_back(inBatch); }
  /// False (outBatch untouched) when no batch waits.
  bool GetFirstUnitBatch(std::vector<int32_t>& outBatch) const;
  void PopUnitBatch(bool inFromFront);
  /// Gives up one batch and its media holds.
  void DropUnitBatch(bool inFromFront);
  void ReplaceClassInUnitBatches(int32_t inOldClassID, int32_t inNewClassID);
  /// Every waiting batch is given up and ordered again at its value
  /// rounded up to a whole hundred.
  void RerollUnitBatches();
  /// After loading: the media of every waiting batch are asked for again.
  void PostUnitBatchLoads() const;
  /// Takes one held medium out of mMedia; false when it was not there.
  bool RemoveMedia(const KDMedia* inMedia);
  std::vector<UWideString> GetMediaWarnings() const;

  // Civilization change and technology rebuild (KDPlayerCivilization.cpp)
  /// Gives the player civilization inCivilization: with inLeave the old
  /// one's powers and technology events are undone first; with inEnter the
  /// new one's powers are added and its technology researched.
  void SetCivilization(int32_t inCivilization, int32_t inArgument, bool inLeave, bool inEnter);
  void RemoveCivilizationPowers();
  void AddCivilizationPowers();
  /// Hands the powers waiting for an epoch on again.
  void ReapplyCivilizationPowers();
  void ResetTechnologyTree();
  /// The editor's rebuild: the tree is made afresh and what was researched
  /// read back; the units keep their media throughout.
  void RebuildTechnologies(bool inNoNewEpochRange);
  void RederiveClassUpgrades();
  void RevealResourcesAround(bool inByID, float inRadius, int32_t inValue);
  void RevealResourcesAroundUnitSet(float inRadius, int32_t inUnitSet);
  /// Housing of the finished buildings, counted again.
  void RecomputeHousingCapacity();
  /// The room the unit's class houses for this player (twice with the
  /// double-room civilization flag).
  int32_t GetHousingOf(const KDUnit* inUnit) const;
  /// A building that stood finished from its making (placed by a map, a
  /// scenario, a power or a cheat) is marked complete for the first time:
  /// its housing counts as a finished building's does.
  void OnBuildingPlacedComplete(KDUnit* inUnit);
  static KDUnit* AsGameUnit(RTSUnit* inUnit);
  /// Runs inStep(KDUnit&) over the player's unit list in order.
  template <class Step>
  void ForEachOwnUnit(Step&& inStep) const {
    for (RTSUnit* theUnit = GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      inStep(*AsGameUnit(theUnit));
    }
  }

  /// A position 0..inBound from the synchronized generator (0 while none is
  /// installed, so that no machine draws on its own).
  static size_t DrawSynchronizedIndex(size_t inBound);
  // Towns (KDPlayerTowns.cpp).
  /// A town building joins the town that accepts it, merging every other
  /// town that does, or founds one; false when it is no town building.
  bool AssignBuildingToTown(KDUnit* inUnit);
  /// The unit leaves every town that lists it; a town without tiles goes.
  void RemoveUnitFromTowns(KDComplexUnit* inUnit);
  /// Buildings on the map in no town are assigned, last collected first;
  /// a loaded game's saved towns are made again first, with their ids.
  void RebuildTowns();
  /// The saved towns with their ids and the world's town serial; the saved
  /// records are used up.
  void RestoreSavedTowns();
  /// Every town goes and every complex unit is assigned again (not nature).
  void RebuildAllTowns();
  /// Every town asks for its waiting roads (once per player update).
  void UpdateTownRoads();
  void UpdateAllCoastal();
  /// Every town takes a new area serial of the map analysis, registered again.
  void ReregisterTowns();
  void DeleteTowns();
  KDTown* FindTownByID(int32_t inTownID) const;
  /// The newest town whose outline holds the point; null when none.
  KDTown* FindTownAtPoint(const U2DPoint& inPoint) const;
  KDTown* FindTownOfUnit(const KDUnit& inUnit) const;
  /// The id of the first town with a patrol goal rounding to the tile; 0.
  int32_t FindTownIDAtTile(int32_t inX, int32_t inY) const;
  /// The town whose nearest tile is nearest to the point, newest first,
  /// ties to the newer; with inSameContinent towns elsewhere are skipped.
  KDTown* FindNearestTown(const U2DPoint& inPoint, bool inSameContinent) const;
  /// The town holding the point (out: the point), else the nearest town
  /// (out: its nearest tile); null and out unchanged without towns.
  KDTown* FindTownForPoint(const U2DPoint& inPoint, U2DPoint& outPoint) const;
  uint32_t GetTownCount() const { return static_cast<uint32_t>(mTowns.size()); }
  KDTown* GetTown(uint32_t inIndex) const { return inIndex < mTowns.size() ? mTowns[inIndex] : nullptr; }
  // Herds (KDPlayerHerds.cpp).
  /// A live herd animal joins the herd that accepts it, or founds one;
  /// true when a herd holds it.
  bool AssignUnitToHerd(KDComplexUnit* inUnit);
  /// Every herd animal that no herd holds is assigned, last collected first.
  void RebuildHerds();
  /// The unit leaves every herd that holds it; an empty herd goes.
  void RemoveUnitFromHerds(KDComplexUnit* inUnit);
  /// Every herd whose time has come thinks; a herd that left the map has
  /// its animals killed.
  void UpdateHerds(uint32_t inGameTime);
  /// Every herd takes a new area serial of the map analysis, registered again.
  void ReregisterHerds();
  void RefreshHerdOverlays();
  void DeleteHerds();
  /// After loading, once the units stand again: the herds read and not yet
  /// linked link their animals.
  void RelinkHerds();
  int32_t CountHerdsOfType(int32_t inHerdType) const;
  const std::vector<KDHerd*>& GetHerds() const { return mHerds; }
  /// The towns' and herds' shares of the sync value and the dump.
  uint32_t GetTownAndHerdSyncValue() const;
  void DumpTownsAndHerds(std::string& ioText) const;

  /// The per-tick work (KDPlayerUpdate.cpp).
  void UpdateTick(float inTickLength, int32_t inElapsedMs, uint32_t inGameTime);
  /// Every timed unit runs its decay step; those done leave the list.
  void UpdateTimedUnits(float inTickLength);
  /// The player's part of the world's media report: its heading, then the
  /// list of media that may not have loaded (the upgrades' own lines join
  /// with the class upgrades' media report).
  void DumpMediaInformation(std::FILE* inFile) const;
  /// Every class upgrade sets its speed again, which derives its rates from
  /// the game variant in play; game start and load call it.
  void RecomputeUnitSpeeds();

  // Player-wide unit services (KDPlayerUnitServices.cpp)
  /// Takes one ability of the kind away (calamities): kinds 1, 3, 5 and 7
  /// with what they gave; other kinds lose only their entry.
  void RemovePlayerAbilityKind(int32_t inKind);
  /// Under the game's pause limit a player pauses at most four times.
  bool CanRequestPause() const;
  void CountPauseRequest() { ++mPauseRequests; }
  /// The player's part of the tick's unit replacements: the units' own
  /// references, the selection and the ability units follow each pair.
  void ApplyUnitReplacements(const std::vector<std::pair<KDUnit*, KDUnit*>>& inPairs);
  /// The complex part of the first unit (null) or of the next unit after
  /// inAfter that has one; null at the end.
  KDComplexUnit* NextUnitWithComplexPart(const KDComplexUnit* inAfter) const;
  /// Every unit on the map that is neither a building nor airborne starts
  /// its animation at a random phase (one synchronized draw each). Only the
  /// simulation's game-start step runs it, the same on every machine.
  void RandomizeAnimationPhases();
  /// Units standing where the building now stands step out of it.
  void PushUnitsOutOfFootprint(KDComplexUnit* inBuilding);
  /// Calls inUnit out of the shared garrison at inContainer; false when it
  /// cannot leave there.
  bool CallOutOfSharedGarrison(KDComplexUnit* inContainer, KDComplexUnit* inUnit);
  /// ms a garrisoned unit takes to leave: 100 per tile of the map's side.
  int32_t GetGarrisonLeaveDelay() const;
  void ReturnGarrisonRoom(const KDComplexUnit* inUnit);
  bool ReplaceGarrisonedUnit(KDComplexUnit* inOld, KDComplexUnit* inNew);

  // Units off the map and unit state changes (KDPlayerUnitRecords.cpp)
  /// Remembers the unit's tile and the game time as it leaves the map.
  void RecordUnitOffMap(KDUnit* inUnit);
  /// The newest record of the unit id; null for id 0 or none.
  KDWUnitsOffMapInfo* FindUnitOffMapInfo(uint32_t inUnitID) const;
  void RemoveUnitOffMapInfo(uint32_t inUnitID);
  /// Queues a copy of the change for the tick's apply.
  void AddUnitStateChange(const KDPUnitStateChange& inChange) { mUnitStateChanges.push_back(inChange); }
  void AddStateChangeForUnit(KDUnit* inUnit) { mUnitStateChanges.emplace_back(2, inUnit, 0); }
  /// Applies every pending unit state change in order, then drops them.
  /// The simulation runs it for every player once a tick, after the units'
  /// steps and the settling of the tick's unit changes.
  void ApplyUnitStateChanges();
  void SetUnitGoalFlag(KDUnit* inUnit);
  void ReleaseUnitGoalFlag(KDUnit* inUnit);

  // No-build zones (KDPlayerUnitRecords.cpp)
  void AddNoBuildZone(int32_t inAreaID, int32_t inObjectID);
  void RemoveNoBuildZone(int32_t inAreaID, int32_t inObjectID);
  /// Whether a zone forbids class inClassID (0: any class) at the point.
  bool IsInNoBuildZone(int32_t inClassID, float inX, float inY) const;

  // ---------------------------------------------------------------- state
  // Saved: item "UnitsOffMap", newest last
  std::vector<std::unique_ptr<KDWUnitsOffMapInfo>> mUnitsOffMap;
  // Saved: item "NoBuildZone"; area id -> object ids (empty: every class)
  std::map<int32_t, std::vector<int32_t>> mNoBuildZones;
  // Saved: the tree copy, research and improvement queues, one-time
  // technologies, unit state changes and deferred powers
  std::unique_ptr<KDTechTree> mTechTree;
  std::vector<KDPResearchNode> mResearchQueue;
  std::vector<KDPOneTimeUseTech> mOneTimeTechs;
  std::map<int32_t, KDPQueuedImprovements> mQueuedImprovements;  ///< by class id, walked in key order
  std::vector<KDPUnitStateChange> mUnitStateChanges;
  std::vector<int32_t> mPendingCivPowers;
  std::deque<std::vector<int32_t>> mPreloadQueue;  ///< unit batches, each holding its classes' media
  // Saved (selection copy: derived per message)
  KDSelectedGroupRef mSelectionCopy;
  KDCivilization mCivilization;
  KDPlayerStatistics mStatistics;
  std::map<int32_t, int32_t> mAbilityUnitCounts;  ///< derived: class id -> registered ability units
  int32_t mDefaultBehavior = 9;                   ///< saved, sync value
  /// The player's game mode: 3 and 4 plant the other farm class in a farm
  /// ring. Not saved yet; every player starts in mode 0.
  int32_t mGameMode = 0;
  UWideString mSavedText;
  UWideString mDisplayTitle;
  std::vector<KDPlayer*> mBuildingsSeenBy;  ///< derived; not owned
  std::vector<KDPlayer*> mUnitsSeenBy;      ///< derived; not owned
  std::vector<KDPlayer*> mVisionSharers;    ///< saved as numbers; not owned
  // Derived view by class id 0..2048 (null where no class); the entries the
  // reset made are owned by mOwnedClassUpgrades.
  std::vector<KDUnitClassUpgrade*> mUnitClassUpgrades;
  std::vector<std::unique_ptr<KDUnitClassUpgrade>> mOwnedClassUpgrades;
  std::vector<KDPlayer*> mAllies;           ///< saved as numbers; not owned
  std::deque<KDPlayerMessage> mTimedMessages;
  std::deque<KDPlayerMessage> mMessageHistory;
  std::vector<uint32_t> mAbilityKinds;      ///< derived multiset of kinds 1..7
  std::vector<int32_t> mGrantPool;
  std::vector<int32_t> mGrantDeck;
  // Derived: ability units with their registration time (game ms), one reference each
  std::vector<std::pair<KDComplexUnit*, uint32_t>> mAbilityUnits;
  std::vector<KDComplexUnit*> mWallsUnderConstruction;  ///< one reference each
  std::vector<KDComplexUnit*> mGarrisonedUnits;         ///< one reference each
  std::vector<KDUnit*> mUniqueUnits;                    ///< timed (decaying) units; one reference each
  KDPPlayerEventList mEvents;
  /// Saved, checksummed, dumped: the air traffic controls of airplane kinds
  /// 1 and 2.
  std::array<std::unique_ptr<KDAirTrafficControl>, 2> mAirTrafficControl;
  std::array<uint32_t, kCivFlagWords> mCivFlags{};
  KDHumanPlayer* mHumanPlayer = nullptr;
  KDSelectedGroupRef mSelection;
  /// The ten saved control groups, numbers 0 to 9.
  std::array<KDSavedGroupRef, 10> mSavedGroups;
  int32_t mHealedUnitSet = 0;  ///< unit set the healing ability heals; 0 none
  KDUnit* mTrackedUnit = nullptr;          ///< counted
  KDUnit* mTrackedUnitSnapshot = nullptr;  ///< counted
  int32_t mChatType = 1;
  std::array<int32_t, kPlayerSlots> mStance{};  ///< non-zero: hostile toward that player number
  int32_t mAlertState = 0;
  int32_t mHackUnitClassID = kNoHackClass;
  int32_t mGameOverState = 0;
  float mCivPowerFactor = 1.0f;
  float mTributeFee = 0.4f;
  float mClassFactor = 0.0f;
  float mHealingCountdown = 0.0f;  ///< ms
  float mTechCostFactor = 1.0f;
  float mResearchTimeFactor = 1.0f;
  std::array<int32_t, 10> mScenarioValues{};
  int32_t mRuleStartValue = 0;
  std::array<int32_t, kPlayerSlots> mTally{};  ///< damage taken from each player
  int32_t mAttackGoalCount = 0;
  std::array<std::array<int32_t, 5>, 2> mScenarioCounters{};
  // Presentation: wall-clock pauses of the local player's sounds
  uint32_t mSelectSoundTime = 0;
  uint32_t mAcknowledgeTime = 0;           ///< presentation clock, ms
  uint32_t mAcknowledgedSelectionStamp = 0;
  uint32_t mAttackAlertTime = 0;
  uint32_t mAttackAlertKey = 0;
  /// The player's citizens standing idle, counted by the citizens' class as
  /// their actions change (not saved yet).
  int32_t mIdleCitizenCount = 0;
  /// Presentation: the building whose work the status area's research bar
  /// shows, the one the player's latest research order named (0 none). The
  /// simulation never reads it; not saved.
  uint32_t mResearchBuildingID = 0;
  // Saved
  int32_t mLimitedUnitCap = 1;
  int32_t mMaxWorkersPerTarget = 6;
  int32_t mIdleCheckCounter = 0;
  int32_t mCitizenGraphValue = 0;
  int32_t mPauseRequests = 0;
  int32_t mCalamityEffect = 0;
  int32_t mCalamityCounter = 0;
  int32_t mHousingCapacity = 0;   ///< derived from the completed buildings
  int32_t mNextGrantTime = -1;    ///< game ms; -1 none, 0 the whole pool at once
  int32_t mFlagshipCount = 0;
  /// Unit classes waiting to arrive as reinforcements, in order (not saved
  /// yet: the player's record comes with the saved game).
  std::vector<int32_t> mPendingReinforcements;
  uint32_t mPlayerMask = 0;
  int32_t mHiddenUnitsSources = 0;  ///< derived
  int32_t mGarrisonRoom = 0;
  int32_t mGarrisonCapacity = 0;
  /// The population of the units inside this player's fortresses of the
  /// shared garrison. Derived: RecountPopulation rebuilds it with mPopulation.
  int32_t mGarrisonPopulation = 0;
  std::array<int32_t, 7> mResources{};        ///< saved, checksummed; by kind
  std::array<int32_t, 7> mStartResources{};
  std::array<int32_t, 7> mEscrowResources{};
  int32_t mSavedWord = 0;
  int32_t mPopulation = 0;         ///< derived from the registered units; checksummed
  int32_t mArmyCount = 0;          ///< derived
  int32_t mKeyUnitCount = 0;       ///< derived
  int32_t mPopulationLimit = 0;
  int32_t mPopulationBonus = 0;
  int32_t mTypeUnitCount = 0;      ///< derived
  int32_t mTypeUnitsQueued = 0;
  std::array<uint8_t, kPlayerSlots> mChatRecipients{};
  uint8_t mHasAbilityOne = 0;      ///< derived
  uint8_t mSharesAlliedVision = 1;
  uint8_t mAttributeFlagA = 0;
  uint8_t mInstantMode = 0;
  uint8_t mHealingActive = 0;      ///< derived from the ability units
  int32_t mSlotValue = 0;
  uint8_t mWasDropped = 0;
  uint8_t mSavedFlagA = 0, mSavedFlagB = 0, mSavedFlagC = 0;
  uint8_t mCalamityFlag = 0;
  uint8_t mShiftMode = 0;
  uint8_t mCivPowerFlag = 0;
  uint8_t mEpochOptionFlag = 0;
  uint8_t mParallelResearch = 0;
  uint8_t mBuildRoads = 1;
  // Derived: rebuilt from the buildings at game start and load; owned, and
  // registered with the map analysis while they live.
  std::vector<KDTown*> mTowns;
  std::vector<KDHerd*> mHerds;
  std::map<int32_t, KDTown*> mTownsByID;
  // Derived from the civilization: whether it uses housing.
  bool mUsesHousing = false;
  // Set by the world when the player leaves, resigns or is dropped; saved.
  std::vector<std::pair<uint32_t, uint32_t>> mCompletedWonders;  ///< (unit id, game ms), completion order
  /// The ten values the scenario scripts keep for a campaign; the local
  /// player's go into the campaign progress when a scenario ends.
  std::array<int32_t, 10> mCampaignVariables{};
  std::vector<int32_t> mTraits;  ///< trait codes; 4 is the population-bonus trait
  uint32_t mResignTime = 0;      ///< game ms; 0 while the player never resigned
  uint8_t mHasLeft = 0;
  /// How many land citizens a random map creates at the player's start
  /// position; set when a new game sets the player up. Not saved: only the
  /// map's making reads it.
  int32_t mStartingCitizenAllowance = 0;
  // Presentation: media a power holds for the player, one use each
  std::vector<KDMedia*> mMedia;
  // Derived, only between Restore and RepairPointers: what the record
  // names by unit id and player number (KDPlayerSave.cpp).
  std::vector<uint32_t> mUnattachedUnitIDs;  ///< unit records read but dropped
  std::vector<uint32_t> mRestoredWallIDs;
  std::vector<uint32_t> mRestoredAbilityIDs;
  std::vector<uint32_t> mRestoredGarrisonIDs;
  std::vector<uint32_t> mRestoredUniqueIDs;
  std::vector<uint32_t> mRestoredBuildingsSeenBy;
  std::vector<uint32_t> mRestoredUnitsSeenBy;
  /// A saved town: its id and its buildings' ids, ascending.
  struct SavedTown {
    int32_t mTownID = 0;
    std::vector<uint32_t> mBuildingIDs;
  };
  /// Read with the record, kept until the towns gather again when the game
  /// starts: the towns come back with their ids, which the checksum holds.
  std::vector<SavedTown> mRestoredTowns;
  /// The world's town serial as it stood at the save; -1: not in the record.
  int32_t mRestoredTownSerial = -1;
  /// Units the relink found out of place, one reference each; removed once
  /// every unit is relinked.
  std::vector<KDComplexUnit*> mUnitsToSettle;
  bool WasUnitDropped(uint32_t inUnitID) const;
  void AddUnitToSettle(KDComplexUnit* inUnit);
  /// Takes the units to settle out of the game.
  void SettleLoadedUnits();
  /// Every unit's saved fractions become amounts again, once the class
  /// upgrades are prepared.
  void ResolveUnitHitPoints();
  /// The class records' options read from a file are chosen again.
  void ChooseRestoredOptions();

 protected:
  void Reset();

 private:
  /// Notes that the class's media (inWhat names which, "" for the class's
  /// own) were asked for before they were pre-loaded.
  void AddMediaWarning(const char* inWhat, int32_t inClassID);
  void ReleaseReferences();
  void ResourceStatisticsHook(int32_t inKind, int32_t inChange);
  int32_t ItemCost(const KDTechTreeNode* inNode, int32_t inKind, int32_t inClassID, float inFactor,
                   bool inAddEpsilon) const;
  void PayFromPool(int32_t inCost);
  void ChangeVisionOfUnits(bool inAdd, bool inBuildings, bool inMoving);
  void SelectByIDs(const std::vector<uint32_t>& inIDs, bool inOnlySelectable, bool inToggle);
  /// The click selection of one unit; false when an added unit of another
  /// player cannot be tracked beside a selection.
  bool ClickSelect(KDUnit* inUnit, bool inAdd);
  void UpdateKeyUnitCount(const KDUnit* inUnit, int32_t inChange);
  void AdjustOwnTileVision(KDTile* inTile, bool inAdd, bool inCountExplored);

  // Appended to by any thread that asks for a class entry; kept until the
  // player goes.
  mutable TSCriticalSection mMediaWarningLock;
  std::vector<UWideString> mMediaWarnings;
};
