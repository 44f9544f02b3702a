// A computer-controlled player: a player with a personality, about two
// hundred tuning values read from the behaviour tables by difficulty and
// civilization, the managers that do its work, the timers that pace them and
// its own population limit. The scheduler (KDArtificialIntelligence) calls
// its think step about once a second of game clock.
//
// Sources: KDComputerPlayer.cpp (life cycle, setters, the player's
// operations), KDComputerPlayerCenters.cpp (resource centres and
// expansion), KDComputerPlayerTuning.cpp (tuning values and difficulty
// accessors), KDComputerPlayerThink.cpp (think step, timers, population
// limit, epoch step), KDComputerPlayerRecord.cpp (saved record, checksum,
// dump), KDComputerPlayerResignation.cpp (the resignation offer) and
// KDComputerPlayerUnitTypes.cpp (the unit types it can make).
//
// Simulation thread, inside the tick, under the world write lock; the record
// is written and read by the save/load thread while the simulation stands.
// Times are game-clock milliseconds held in 32 bits and compared unsigned.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPSpecialUnitInformation.h"
#include "kadrel/player/KDPlayer.h"

class KDAIFOUnitsToKillScoringBase;
class KDAIFOUnitSelectionScreener;

/// Tuning values of one unit kind, read by the unit selector.
struct KDCPUnitKindTuning {
  float mValue = 0;
  float mPercent = 0;
  float mSecondPercent = 0;
  int32_t mCount = 0;
  int32_t mRoundedValue = 0;  ///< not saved
};

/// A resignation offer for the interface to ask the local person about.
struct KDCPResignationOffer {
  uint32_t mPlayerNumber = 0;
  uint32_t mTextID = 0;  ///< 34822 with one active computer player, else 34821
  UWideString mPlayerName;
};
/// Posts an offer to the interface thread; without one nothing is shown or
/// sent and the offer is only logged.
using KDCPResignationOfferPoster = std::function<void(const KDCPResignationOffer&)>;
void KDSetResignationOfferPoster(KDCPResignationOfferPoster inPoster);

/// True when the world's options start with resources level 1 and the game
/// was not opened from a scenario file.
bool KDIsDeathMatchGame();
/// True when the world's options play game variant 1.
bool KDIsGameVariantOne();
/// Units of the citizen kinds (6 and 22).
bool KDIsCitizenUnit(const KDUnit& inUnit);

class KDComputerPlayer : public KDPlayer {
 public:
  static constexpr int32_t kDefaultLandFavorite = 814;
  static constexpr int32_t kDefaultSeaFavorite = 828;
  static constexpr int32_t kDefaultAirFavorite = 847;
  static constexpr uint32_t kUnitKinds = 14;
  static constexpr uint32_t kEarlyGameEnd = 510000;  ///< game ms

  /// For the persistence factory before a restore.
  KDComputerPlayer();
  /// For game set-up.
  KDComputerPlayer(const UWideString& inName, uint32_t inNumber);
  ~KDComputerPlayer() override;
  KDComputerPlayer(const KDComputerPlayer&) = delete;
  KDComputerPlayer& operator=(const KDComputerPlayer&) = delete;
  /// The saved-game maker of an empty computer player.
  static KDPlayer* MakeForRestore() { return new KDComputerPlayer(); }

  // Set-up and scenario setters
  void SetDifficulty(int32_t inSlider);
  void SetDifficultyLevel(int32_t inLevel) { mDifficultyLevel = inLevel; }
  void SetActiveComputerPlayer(bool inOn);
  void SetCitizenTargetPercentage(float inValue);
  void SetBoobyTrapClumpFactor(int32_t inValue);
  void SetBoobyTrapRange(int32_t inValue);
  void SetDeathMatchAttackFrequencyModifier(float inValue);
  void SetDeathMatchInitialAttackModifier(float inValue);
  void SetIslandExpansionInterval(int32_t inValue);
  void SetPriestTowerPercent(float inValue);
  /// The number and the value a scenario gives one group kind (the kinds of
  /// buildings the player keeps: its target and its highest count); each
  /// also goes into the combat manager's table of the kind
  /// (KDComputerPlayerScenario.cpp). An unknown kind stores nothing here.
  void SetGroupKindNumber(int32_t inKind, int32_t inNumber);
  void SetGroupKindValue(int32_t inKind, int32_t inValue);
  /// The favourite building a scenario names; 0 none. Not saved: the
  /// record has no slot for it.
  int32_t mBuildingFavorite = 0;
  /// Adds the unit to the removal list with a reference of its own, unless
  /// it is there already.
  void QueueUnitRemoval(KDUnit* inUnit);
  /// Frees the scorer's population (not before five minutes of game time,
  /// nor while human players are ignored): with citizens that may go,
  /// queued fishing boats, citizens and class 1364 are cancelled first;
  /// then the candidates go from the highest score (the earlier in the unit
  /// list on ties), each lowering the citizen or transport count it needs,
  /// killed at once or queued for removal. The number of units released.
  int32_t CullUnits(KDAIFOUnitsToKillScoringBase& ioScorer, bool inKillNow);
  const std::vector<KDUnit*>& GetUnitsToRemove() const { return mUnitsToRemove; }

  // KDPlayer's operations
  void AddUnit(RTSUnit* inUnit, bool inRestoring) override;
  void OnBuildingCompleted(KDUnit* inUnit) override;
  void OnWonderStarted(KDUnit* inUnit) override;
  bool CheckCloserDropoff(KDComplexUnit* inGatherer) override;
  void OnBuildSiteIdle(KDComplexUnit* inBuilding) override;
  void ClearState() override;
  void AddResourceAmount(int32_t inKind, int32_t inAmount) override;
  bool SubtractResourceAmount(int32_t inKind, int32_t inAmount) override;
  int32_t AdjustCost(int32_t inCost) const override;
  int32_t GetPopulationLimit(bool inIgnoreHousing) const override;
  void AddToPlayerTally(uint32_t inNumber, int32_t inAmount, const KDUnit* inUnit = nullptr) override;
  void RemoveUnit(KDUnit* inUnit, bool inQuietly, bool inFlag, KDUnit* inAttacker) override;
  /// The civilization and combat managers hear of a changed unit while the
  /// player is active, unless the unit is gone or dead.
  void NotifyUnitChanged(KDUnit* inUnit) override;
  void SetCivilizationTuning(int32_t inCivilization) override;
  void SetThreatState(int32_t inState) override;
  int32_t GetSyncValue(uint32_t inFlags) const override;
  void DumpOOSInformation(std::string& ioText, uint32_t inFlags) const override;
  ESResult PersistComputerPlayer(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  ESResult RestoreComputerPlayer(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairComputerPlayer(uint32_t inMajor, uint32_t inMinor) override;
  void OnEpochReached(int32_t inEpoch) override;
  /// Obsolete soldiers out of the human players' sight are retired.
  void OnTechnologyResearched(int32_t inID) override;
  void PrepareForGame() override;

  // Tuning (KDComputerPlayerTuning.cpp)
  /// Reads every tuning value for the column (the civilization; 0 at
  /// construction), then roots ResourceToDropoffMaximumDistance.
  void LoadTuningFromDatabase(int32_t inColumn);
  int32_t GetAllyTimer() const;
  float GetAttackDelayModifier() const;
  float GetAttackFrequencyModifier() const;
  float GetAttackGroupSizeModifier() const;
  int32_t GetBoobyTrapClumpFactor() const;
  int32_t GetBoobyTrapRange() const;
  float GetCostDiscountFactor() const;
  float GetDeathMatchAttackFrequencyModifier() const;
  float GetDeathMatchInitialAttackModifier() const;
  int32_t GetDefenseTimer() const;
  int32_t GetDeathMatchDefenseTimer() const;
  float GetEpochAdvanceFrequencyModifier() const;
  int32_t GetExpansionInterval() const;
  int32_t GetIslandExpansionInterval() const;
  int32_t GetMaximumTowerCount() const;
  int32_t GetMilitaryBuildingBonus() const;
  int32_t GetDeathMatchMilitaryBuildingBonus() const;
  float GetPopLimitAdjustModifier() const;
  float GetPriestTowerPercent() const;
  float GetRandomResearchModifier() const;
  float GetResignationPercent() const;
  int32_t GetShipsToMaintain() const;
  int32_t GetDeathMatchShipsToMaintain() const;
  int32_t GetTargetTowerCount() const;
  float GetTowerBuildingModifier() const;
  int32_t GetTownGuardUpdateTime() const;
  /// The value between the anchors of easy, medium and hard that the
  /// difficulty slider gives (0 with the slider at 0).
  float ScaleByDifficulty(float inEasy, float inMedium, float inHard) const;
  /// The same interpolation falling with difficulty, and its integer form
  /// (rounded half up).
  float ScaleDownByDifficulty(float inEasy, float inMedium, float inHard) const;
  int32_t ScaleDownByDifficulty(int32_t inEasy, int32_t inMedium, int32_t inHard) const;
  int32_t GetDeathMatchTownGuardUpdateTime() const;
  /// The attack-subgroup factors, filled when the first computer player is
  /// made; 0 for an index out of range.
  static float GetSharedFactor(int32_t inIndex);

  // Think step and timers (KDComputerPlayerThink.cpp)
  void Update(uint32_t inNow);
  void MakeSpendingDecisions(uint32_t inNow);
  void SetNextSpendingDecisionTime(uint32_t inNow);
  uint32_t SetNextCombatTime(uint32_t inNow);
  void SetNextExpansionTime(uint32_t inNow);
  void SetNextIslandExpansionTime();
  void RecomputePopulationLimit();
  void OnEpochStep(int32_t inEpoch);
  uint32_t ScheduleEpochCatchUp(const KDPlayer& inOther);
  bool HasSpendingLevel(int32_t inKind, int32_t inResource) const;
  bool IsTimeForCombat(uint32_t inNow) const {
    return mTimedAttacksEnabled != 0 && inNow >= static_cast<uint32_t>(mNextTimeForCombat);
  }
  bool IsTimeForIslandExpansion(uint32_t inNow) const;
  static bool IsPastEarlyGame();
  /// Whether a slot of the game holds a human player (one who left counts).
  static bool IsHumanInGame();
  int32_t GetDropoffBonus(int32_t inAmount) const;
  /// The largest population among the human players, capped at inCap.
  /// With inByRoom (the population limit's count) a human whose units take
  /// half the room counts half, and all count double when this player's do.
  int32_t GetLargestHumanPopulation(int32_t inCap, bool inByRoom = false) const;
  /// Whether a team this player is not in already holds the wonders that
  /// win the game.
  bool AnotherTeamHasEnoughWonders() const;

  // Resource centres and expansion (KDComputerPlayerCenters.cpp). The home
  // point is the build manager's starting position.
  bool IsWaterMap() const;
  bool IsLandMap() const { return !IsWaterMap(); }
  bool IsNotOpenMap() const;
  void BuildResourceCenters();
  void RefreshResourceCenters();
  void CheckExpansion();
  KDCPResourceCenter* GetResourceCenter(size_t inIndex) const;
  KDCPResourceCenter* FindResourceCenterOfSite(const KDUnit* inSite) const;
  /// A delivery at the building ends the wait of its centre.
  void ResetResourceCenterWait(const KDUnit* inBuilding);
  /// The nature player's resource sites on home's area (gold, stone and
  /// class 55), and the count of fish.
  void CollectResourceSites(std::vector<KDUnit*>& outSites, int32_t& outFishCount) const;
  /// The path area most tiles around the unit lie in (the lowest id wins a
  /// tie); 0 when none.
  uint16_t GetDominantArea(const KDUnit& inUnit) const;
  KDCPBuildManager& GetBuildManager() const;

  // Unit types (KDComputerPlayerUnitTypes.cpp)
  /// Every class the screener accepts, in ascending id, filed under its AI
  /// family; family 0 is left out. With inTrainableOnly only classes with
  /// the trainable flag are offered to the screener.
  void CollectUnitTypesByAIFamily(std::map<int32_t, std::vector<int32_t>>& outTypes,
                                  const KDAIFOUnitSelectionScreener& inScreener, bool inTrainableOnly = false) const;
  /// The favourites drawn anew among the classes of the player's current
  /// epoch (a family, then a class of it, by synchronized draws); with none
  /// to choose the favourite keeps its value. Every choice is written to
  /// the history with the epoch.
  void ChooseLandFavorite() { ChooseFavorite(false, false, true, mLandFavorite); }
  void ChooseSeaFavorite() { ChooseFavorite(false, true, false, mSeaFavorite); }
  void ChooseAirFavorite() { ChooseFavorite(true, false, false, mAirFavorite); }

  void ChooseFavorite(bool inAir, bool inSea, bool inLand, int32_t& ioFavorite);

  // Resignation (KDComputerPlayerResignation.cpp)
  void OfferResignation(KDUnit* inUnit, bool inFlag, bool inByConversion, KDUnit* inKiller);

  // ---------------------------------------------------------------- state
  // Owned managers (their records are written by their own operations)
  std::unique_ptr<KDCPCivilizationManager> mCivilizationManager;
  std::unique_ptr<KDCPCombatManager> mCombatManager;
  std::unique_ptr<KDCPExplorationManager> mExplorationManager;
  std::unique_ptr<KDCPDiplomacyManager> mDiplomacyManager;
  std::unique_ptr<KDCPPlayerInteractionManager> mInteractionManager;
  std::unique_ptr<KDCPSpecialPowersManager> mSpecialPowersManager;
  // Saved, not checksummed
  std::vector<std::unique_ptr<KDCPResourceCenter>> mResourceCenters;
  std::vector<std::pair<int32_t, int32_t>> mFavoritesHistory;  ///< (unit class id, epoch)
  std::vector<KDCPUnitKindTuning> mUnitKindTuning;
  // Tuning, not saved: how attack groups take special units, by kind
  KDCPSpecialUnitTable mSpecialUnitInformation = kkdcpDefaultSpecialUnits;
  int32_t mMapKind = 0;               ///< map-type code, 27001..27018
  int32_t mResignationCheckTime = 0;  ///< game ms; −1 once the test is enabled
  float mPersonalityFactorA = 1.0f;  ///< also the air factor the unit selector reads
  float mPersonalityFactorB = 1.0f;
  // Saved, checksummed and dumped unless the record says otherwise;
  // in the order of the out-of-sync dump. Game times are game-clock ms.
  int32_t mVictoryCondition = 0;
  int32_t mDifficultyLevel = 0;
  int32_t mLandFavorite = 0;
  int32_t mSeaFavorite = 0;
  int32_t mAirFavorite = 0;
  int32_t mDifficultySlider = 0;
  float mAICostPercentage = 0;
  float mAIvsAIPercentage = 0;
  float mAttackFrequencyGameLengthModifier = 0;
  float mAttackGroupSizePercentage = 0;
  float mAttackGroupPercentageToBeRPSUnits = 0;
  float mAttackGroupPercentageToBeRPSUnitsOnIslands = 0;
  float mAttackGroupUseSpecialRPSUnitsPercentage = 0;
  float mChanceDefendingBuildUpTroopsWillBeTownGuard = 0;
  float mCitizenTargetCountPopLimitPercentage = 0;
  float mDeathMatchAttackForceSizeBonusMultiplier = 0;
  float mEpochCatchUpModifierEasy = 0;
  float mEpochCatchUpModifierHard = 0;
  float mEpochCatchUpModifierDeathMatch = 0;
  float mGuardAnythingLandPercentChanceForeignContinent = 0;
  float mGuardChokePointsAirPercentChance = 0;
  float mGuardChokePointsLandPercentChance = 0;
  float mGuardCliffLandPercentChance = 0;
  float mGuardPlaceholder1AirPercentChance = 0;
  float mGuardPlaceholder1SeaPercentChance = 0;
  float mGuardPlaceholder2AirPercentChance = 0;
  float mGuardPlaceholder2LandPercentChance = 0;
  float mGuardPlaceholder2SeaPercentChance = 0;
  float mGuardPlaceholder3AirPercentChance = 0;
  float mGuardPlaceholder3LandPercentChance = 0;
  float mGuardPlaceholder3SeaPercentChance = 0;
  float mGuardPlaceholder4LandPercentChance = 0;
  float mGuardTownAirPercentChance = 0;
  float mGuardTownLandPercentChance = 0;
  float mGuardWaterwayChokePointsSeaPercentChance = 0;
  float mMaxMilitaryUnitsOnDefensePercent = 0;
  float mMaxSiegePercentForAttackGroup = 0;
  float mMaxRetaliationRangeSquared = 0;
  float mMilitaryUnitTrainingPercentage = 0;
  float mMinimumJeopardyLevelOfTown = 0;
  float mSpendingUpdateInterval = 0;
  float mStrengthFormulaCitizens = 0;
  float mStrengthFormulaSoldiers = 0;
  float mAIUnitChoosingAirUnitsDifferencePercent = 0;
  float mAIUnitChoosingSeaUnitsDifferencePercent = 0;
  float mTowerBuildingModifier = 0;
  float mDeathMatchAttackFrequencyModifierEasy = 0;
  float mDeathMatchAttackFrequencyModifierMedium = 0;
  float mDeathMatchAttackFrequencyModifierHard = 0;
  float mDeathMatchInitialAttackModifierEasy = 0;
  float mDeathMatchInitialAttackModifierMedium = 0;
  float mDeathMatchInitialAttackModifierHard = 0;
  float mPriestTowerPercentEasy = 0;
  float mPriestTowerPercentMedium = 0;
  float mPriestTowerPercentHard = 0;
  float mResignationPercentEasy = 0;
  float mResignationPercentMedium = 0;
  float mResignationPercentHard = 0;
  int64_t mUpdateTimeElapsed = 0;
  int64_t mMaxUpdateTime = 0;
  int32_t mPersonalityType = 0;
  int32_t mShipsToMaintainDeathMatchEasy = 0;
  int32_t mShipsToMaintainDeathMatchMedium = 0;
  int32_t mShipsToMaintainDeathMatchHard = 0;
  int32_t mShipsToMaintainEasy = 0;
  int32_t mShipsToMaintainMedium = 0;
  int32_t mShipsToMaintainHard = 0;
  int32_t mNavalMaintenanceTimer = 0;
  int32_t mAllyTimerEasy = 0;
  int32_t mAllyTimerMedium = 0;
  int32_t mAllyTimerHard = 0;
  int32_t mAdjustedPopulationLimit = 0;
  int32_t mAirExplorerTargetCount = 0;
  int32_t mAttackChoiceProbabilityClose = 0;
  int32_t mAttackChoiceProbabilityResource = 0;
  int32_t mAttackChoiceProbabilityRevenge = 0;
  int32_t mAttackForceMaximum = 0;
  int32_t mAttackForceMinimum = 0;
  int32_t mAttackFrequencyLevelOfDifficultyEasyModifier = 0;
  int32_t mAttackFrequencyLevelOfDifficultyHardModifier = 0;
  int32_t mAttackFrequencyOverallMaximum = 0;
  int32_t mAttackFrequencyOverallMinimum = 0;
  int32_t mAttackFrequencyStartingMaximum = 0;
  int32_t mAttackFrequencyStartingMinimum = 0;
  int32_t mAttackDelayGameLengthModifier = 0;
  int32_t mAttackDelayLevelOfDifficultyEasyModifier = 0;
  int32_t mAttackDelayLevelOfDifficultyHardModifier = 0;
  int32_t mDefenseFrequencyLevelOfDifficultyEasyModifier = 0;
  int32_t mDefenseFrequencyLevelOfDifficultyHardModifier = 0;
  int32_t mTownGuardUpdateTimeLevelOfDifficultyEasyModifier = 0;
  int32_t mTownGuardUpdateTimeLevelOfDifficultyHardModifier = 0;
  int32_t mAttackDelayOverallMaximum = 0;
  int32_t mAttackDelayOverallMinimum = 0;
  int32_t mAttackDelayStartingMaximum = 0;
  int32_t mAttackDelayStartingMinimum = 0;
  int32_t mAttackGroupSizeLevelOfDifficultyEasyModifier = 0;
  int32_t mAttackGroupSizeLevelOfDifficultyMediumModifier = 0;
  int32_t mAttackGroupSizeLevelOfDifficultyHardModifier = 0;
  int32_t mBuildingsForBonzaiAttack = 0;
  int32_t mCitizenTargetCountMaximum = 0;
  int32_t mCitizenTargetCountMinimum = 0;
  int32_t mCostDiscountLevelOfDifficultyEasyModifier = 0;
  int32_t mCostDiscountLevelOfDifficultyHardModifier = 0;
  int32_t mDefenseForceMax = 0;
  int32_t mDefenseForceMin = 0;
  int32_t mEpochAdvanceFrequencyMaximum = 0;
  int32_t mEpochAdvanceFrequencyMinimum = 0;
  int32_t mEpochAdvanceFrequencyLevelOfDifficultyEasyModifier = 0;
  int32_t mEpochAdvanceFrequencyLevelOfDifficultyHardModifier = 0;
  int32_t mEpochCatchUpMinimum = 0;
  int32_t mEpochCatchUpMaximum = 0;
  int32_t mExpansionIntervalEasy = 0;
  int32_t mExpansionIntervalMedium = 0;
  int32_t mExpansionIntervalHard = 0;
  int32_t mImprovementAttributesPerClass = 0;
  int32_t mImprovementClassesPerAttack = 0;
  int32_t mInitialDefensiveUpdateDelayMax = 0;
  int32_t mInitialDefensiveUpdateDelayMin = 0;
  int32_t mLandExplorerTargetCount = 0;
  int32_t mLowChokePointCountForContinent = 0;
  int32_t mMaximumAACount = 0;
  int32_t mMaximumAirportCount = 0;
  int32_t mMaximumArcheryRangeCount = 0;
  int32_t mMaximumBarracksCount = 0;
  int32_t mMaximumBoobyTrapCount = 0;
  int32_t mMaximumDockCount = 0;
  int32_t mMaximumFarmCount = 0;
  int32_t mMaximumHospitalCount = 0;
  int32_t mMaximumMiningCampCount = 0;
  int32_t mMaximumFoodCampCount = 0;
  int32_t mMaximumMissileBaseCount = 0;
  int32_t mMaximumNavalYardCount = 0;
  int32_t mMaximumSiegeFactoryCount = 0;
  int32_t mMaximumStableCount = 0;
  int32_t mMaximumTankFactoryCount = 0;
  int32_t mMaximumTempleCount = 0;
  int32_t mMaximumTowerCount = 0;
  int32_t mMaximumUniversityCount = 0;
  int32_t mMilitaryBuildingBonusEasy = 0;
  int32_t mMilitaryBuildingBonusDeathMatchEasy = 0;
  int32_t mMilitaryBuildingBonusMedium = 0;
  int32_t mMilitaryBuildingBonusDeathMatchMedium = 0;
  int32_t mMilitaryBuildingBonusHard = 0;
  int32_t mMilitaryBuildingBonusDeathMatchHard = 0;
  int32_t mPopLimitAdjustLevelOfDifficultyEasyModifier = 0;
  int32_t mPopLimitAdjustLevelOfDifficultyMediumModifier = 0;
  int32_t mPopLimitAdjustLevelOfDifficultyHardModifier = 0;
  int32_t mRandomResearchFrequency = 0;
  int32_t mRandomResearchLevelOfDifficultyEasyModifier = 0;
  int32_t mRandomResearchLevelOfDifficultyHardModifier = 0;
  int32_t mResourceToDropoffMaximumDistance = 0;
  int32_t mResourceBonus = 0;
  int32_t mSeaExplorerTargetCount = 0;
  int32_t mSettlementUpgradeInterval = 0;
  int32_t mSpendingAllowedDecisions = 0;
  int32_t mSpendingAttackTimerLimit = 0;
  int32_t mSpendingEpochTimerLimit = 0;
  int32_t mSpendingLevelCitizenPopulation = 0;
  int32_t mSpendingLevelDropoffBuildings = 0;
  int32_t mSpendingLevelEpochBuildings = 0;
  int32_t mSpendingLevelExplorers = 0;
  int32_t mSpendingLevelGuardTroops = 0;
  int32_t mSpendingLevelPopulationBuildings = 0;
  int32_t mSpendingLevelStandingArmy = 0;
  int32_t mSpendingLevelTechResearch = 0;
  int32_t mSpendingLevelTroopImprovements = 0;
  int32_t mTargetAACount = 0;
  int32_t mTargetAirportCount = 0;
  int32_t mTargetArcheryRangeCount = 0;
  int32_t mTargetBarracksCount = 0;
  int32_t mTargetBoobyTrapCount = 0;
  int32_t mTargetDockCount = 0;
  int32_t mTargetFarmCount = 0;
  int32_t mTargetHospitalCount = 0;
  int32_t mTargetMiningCampCount = 0;
  int32_t mTargetFoodCampCount = 0;
  int32_t mTargetMissileBaseCount = 0;
  int32_t mTargetNavalYardCount = 0;
  int32_t mTargetSiegeFactoryCount = 0;
  int32_t mTargetStableCount = 0;
  int32_t mTargetTankFactoryCount = 0;
  int32_t mTargetTempleCount = 0;
  int32_t mTargetTowerCount = 0;
  int32_t mTargetUniversityCount = 0;
  int32_t mTownCenterUpgradeInterval = 0;
  int32_t mMaxFlamethrowers = 0;
  int32_t mTownGuardUpdateTimeEasy = 0;
  int32_t mTownGuardUpdateTimeMedium = 0;
  int32_t mTownGuardUpdateTimeHard = 0;
  int32_t mTownGuardUpdateTimeDeathMatchEasy = 0;
  int32_t mTownGuardUpdateTimeDeathMatchMedium = 0;
  int32_t mTownGuardUpdateTimeDeathMatchHard = 0;
  int32_t mDefenseTimerEasy = 0;
  int32_t mDefenseTimerMedium = 0;
  int32_t mDefenseTimerHard = 0;
  int32_t mDefenseTimerDeathMatchEasy = 0;
  int32_t mDefenseTimerDeathMatchMedium = 0;
  int32_t mDefenseTimerDeathMatchHard = 0;
  int32_t mIslandExpansionIntervalEasy = 0;
  int32_t mIslandExpansionIntervalMedium = 0;
  int32_t mIslandExpansionIntervalHard = 0;
  int32_t mBoobyTrapRangeEasy = 0;
  int32_t mBoobyTrapRangeMedium = 0;
  int32_t mBoobyTrapRangeHard = 0;
  int32_t mBoobyTrapClumpFactorEasy = 0;
  int32_t mBoobyTrapClumpFactorMedium = 0;
  int32_t mBoobyTrapClumpFactorHard = 0;
  int32_t mMilitaryAirPercent = 0;
  int32_t mMilitaryLandPercent = 0;
  int32_t mMilitarySeaPercent = 0;
  int32_t mNextExpansionDistance = 0;
  int32_t mExpansionAmount = 0;
  int32_t mUpdateCount = 0;
  int32_t mNextTimeForCombat = 0;
  int32_t mNextTimeForAdjustingSpendingDecisions = 0;
  int32_t mLastAttackTime = 0;
  int32_t mNextTimeForPopLimitAdjustment = 0;
  int32_t mNextTimeForExpansion = 0;
  int32_t mDeathMatchAttackForceSizeBonusEndTimeInMilliseconds = 0;
  int32_t mNextTimeForIslandExpansion = 0;
  uint8_t mTimedAttacksEnabled = 0;
  uint8_t mInitialTimerSet = 0;
  uint8_t mSpendingDecisionTimerSet = 0;
  uint8_t mCitizensUnderAttack = 0;
  uint8_t mBuildingsUnderAttack = 0;
  uint8_t mActiveComputerPlayer = 0;
  uint8_t mFavorFishingOverFarming = 0;
  uint8_t mCostDiscountApplies = 0;
  uint8_t mBuildRepairEnabled = 0;
  uint8_t mExplorationEnabled = 0;
  uint8_t mEnslavementEnabled = 0;
  uint8_t mGatheringEnabled = 0;
  uint8_t mDefenseEnabled = 0;
  uint8_t mUsePercentageOnlyForCitizenCount = 0;
  uint8_t mIgnoreHumanPlayers = 0;
  uint8_t mConvertToHumanPlayer = 0;
  uint8_t mUpdateResourceCenters = 0;
  uint8_t mFirstAttackComplete = 0;
  uint8_t mDropoffBonusApplies = 0;
  uint8_t mResignationCheckEnabled = 0;

 private:
  void Initialize();
  void CreateManagers();
  void ReleaseUnitsToRemove();
  void FirstThink(uint32_t inNow);
  void ProcessUnitsToRemove();
  void SortResourceCenters();
  int32_t DistanceFromHome(const KDCPResourceCenter& inCentre) const;
  bool IsReachableFromHome(const U2DPoint& inTile) const;
  bool IsOtherTownOnArea(const KDCPResourceCenter& inCentre) const;
  /// The level's value: E at level 0, M at 1, H at 2, else inOther.
  template <class T>
  T ByLevel(T inEasy, T inMedium, T inHard, T inOther) const;
  /// With the slider: the ordered form, rounded; without: H at level 2, M at
  /// 1, else E.
  int32_t OrderedByLevel(int32_t inEasy, int32_t inMedium, int32_t inHard) const;
  /// With the slider: the ordered form; without: E, M or H by level (E for
  /// another level); × 0.01.
  float OrderedPercent(float inEasy, float inMedium, float inHard) const;

  // Derived: not saved; a reference each, released at the next think step
  std::vector<KDUnit*> mUnitsToRemove;
};
