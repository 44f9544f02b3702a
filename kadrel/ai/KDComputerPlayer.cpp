// The computer player's life cycle, its set-up and scenario setters and the
// player operations through which the game tells it what happened.
#include "kadrel/ai/KDComputerPlayer.h"

#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIFOUnitsToKillScoringBase.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDSettingSlider.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The set-up options the players of a new game are made from.
const KDGameOptions* SetupOptions() { return gWorld.mSetupOptions; }
constexpr int32_t kCitizenAttackedAction = 8019;
/// One of the death actions: a dead unit has nothing more to plan with.
constexpr int32_t kDeadAction = 6003;
bool IsBuildingUnit(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsBuilding(); }
}  // namespace

bool KDIsCitizenUnit(const KDUnit& inUnit) {
  // Both kinds count as citizens wherever this file limits culling or notes attacks; a unit
  // without a class does not.
  return inUnit.mUnitClass != nullptr && (inUnit.mUnitClass->mKind == 6 || inUnit.mUnitClass->mKind == 22);
}

KDComputerPlayer::KDComputerPlayer() : KDPlayer() {
  Initialize();
  mComputerPlayer = this;
}

KDComputerPlayer::KDComputerPlayer(const UWideString& inName, uint32_t inNumber) : KDPlayer(inName, inNumber) {
  Initialize();
  mComputerPlayer = this;
}

void KDComputerPlayer::Initialize() {
  // The world's attack-players order reaches the computer players through
  // this hook; setting it again is harmless.
  gKDNotifyComputerPlayersOfAttack = &KDCPNotifyComputerPlayersOfAttack;
  // Without set-up options the level and the slider both start at 0.
  const KDGameOptions* const theOptions = SetupOptions();
  mDifficultyLevel = theOptions != nullptr ? theOptions->mDifficultyLevel : 0;
  mVictoryCondition = 0;
  mLandFavorite = kDefaultLandFavorite;
  mSeaFavorite = kDefaultSeaFavorite;
  mAirFavorite = kDefaultAirFavorite;
  mUnitKindTuning.assign(kUnitKinds, KDCPUnitKindTuning());
  // The type is the last decimal digit of the player number, so player 12 gets type 2. It has to
  // be set before CreateManagers, which passes it on to the interaction manager.
  mPersonalityType = static_cast<int32_t>(mNumber % 10);
  mUpdateCount = 0;
  mUpdateTimeElapsed = mMaxUpdateTime = 0;
  mAdjustedPopulationLimit = 0;
  mNextTimeForCombat = mNextTimeForAdjustingSpendingDecisions = mLastAttackTime = 0;
  mNextTimeForPopLimitAdjustment = mNextTimeForExpansion = mNextTimeForIslandExpansion = 0;
  mTimedAttacksEnabled = 1;
  mInitialTimerSet = mSpendingDecisionTimerSet = mCitizensUnderAttack = mBuildingsUnderAttack = 0;
  mActiveComputerPlayer = 1;
  mFavorFishingOverFarming = mCostDiscountApplies = 0;
  mBuildRepairEnabled = mExplorationEnabled = mEnslavementEnabled = mGatheringEnabled = mDefenseEnabled = 1;
  mUsePercentageOnlyForCitizenCount = 1;
  mIgnoreHumanPlayers = mConvertToHumanPlayer = 0;
  mUpdateResourceCenters = 1;
  mFirstAttackComplete = 0;
  mDropoffBonusApplies = 1;
  mResignationCheckEnabled = 0;
  mDifficultySlider = 0;
  // This comes after the plain level was taken from the options, because a non-zero slider
  // replaces that level.
  SetDifficulty(theOptions != nullptr ? theOptions->mDifficultySlider : 0);
  LoadTuningFromDatabase(0);
  mMilitaryAirPercent = mMilitaryLandPercent = mMilitarySeaPercent = -1;
  mPersonalityFactorA = mPersonalityFactorB = 1.0f;
  mDefenseFrequencyLevelOfDifficultyEasyModifier = mDefenseFrequencyLevelOfDifficultyHardModifier = 1;
  mTownGuardUpdateTimeLevelOfDifficultyEasyModifier = mTownGuardUpdateTimeLevelOfDifficultyHardModifier = 1;
  // The managers receive this player while it is being constructed, so they are made once the
  // settings above have their values.
  CreateManagers();
  mNextExpansionDistance = mExpansionAmount = 0;
  mMapKind = 0;
  mResignationCheckTime = 0;
}

void KDComputerPlayer::CreateManagers() {
  mExplorationManager = std::make_unique<KDCPExplorationManager>(this);
  mCivilizationManager = std::make_unique<KDCPCivilizationManager>(this);
  mCombatManager = std::make_unique<KDCPCombatManager>(this);
  mInteractionManager = std::make_unique<KDCPPlayerInteractionManager>(this, 16);
  mInteractionManager->SetPersonalityType(mPersonalityType);
  mDiplomacyManager = std::make_unique<KDCPDiplomacyManager>(this);
  mSpecialPowersManager = std::make_unique<KDCPSpecialPowersManager>(this);
}

KDComputerPlayer::~KDComputerPlayer() {
  // The player is taken off the artificial intelligence's books first, before any of its parts are
  // gone.
  if (gArtificialIntelligence != nullptr) gArtificialIntelligence->Forget(this);
  ReleaseUnitsToRemove();
  // The explicit resets fix the order in which the managers go, independent of the order of the
  // members, and run while the player object is still whole.
  mExplorationManager.reset();
  mDiplomacyManager.reset();
  mCombatManager.reset();
  mCivilizationManager.reset();
  mSpecialPowersManager.reset();
  mInteractionManager.reset();
  mComputerPlayer = nullptr;
}

void KDComputerPlayer::ReleaseUnitsToRemove() {
  while (!mUnitsToRemove.empty()) {
    KDUnit* const theUnit = mUnitsToRemove.back();
    // The entry leaves the list before its reference is given back, so the list does not hold a
    // pointer to a unit this call may have destroyed.
    mUnitsToRemove.pop_back();
    theUnit->Dereference();
  }
}

// ------------------------------------------------------------- setters
void KDComputerPlayer::SetDifficulty(int32_t inSlider) {
  mDifficultySlider = inSlider;
  // Slider value 0 is stored but leaves the difficulty level as it was, so a level taken from the
  // set-up options survives.
  if (inSlider == 0) return;
  mDifficultyLevel = KDSliderValueToSettingIndex(inSlider);
}

void KDComputerPlayer::SetActiveComputerPlayer(bool inOn) {
  const bool theWasOn = mActiveComputerPlayer != 0;
  // Training is stopped or resumed only on a real change, so a repeated call with the same value
  // does not disturb it. The manager is called while mActiveComputerPlayer still has its old
  // value.
  if (mCivilizationManager != nullptr && inOn != theWasOn) {
    if (inOn) {
      mCivilizationManager->ResumeTraining();
    } else {
      mCivilizationManager->StopTraining();
    }
  }
  mActiveComputerPlayer = inOn ? 1 : 0;
  if (mExplorationManager != nullptr) mExplorationManager->mEnabled = inOn ? 1 : 0;
}

void KDComputerPlayer::SetCitizenTargetPercentage(float inValue) {
  mCitizenTargetCountPopLimitPercentage = inValue;
  mUsePercentageOnlyForCitizenCount = 1;
}

namespace {
/// Writes the variant of the level (0 easy, 1 medium, 2 hard); nothing for
/// another level.
template <class T>
void SetForLevel(int32_t inLevel, T inValue, T& ioEasy, T& ioMedium, T& ioHard) {
  if (inLevel == 0) ioEasy = inValue;
  if (inLevel == 1) ioMedium = inValue;
  if (inLevel == 2) ioHard = inValue;
}
}  // namespace

// This setter and the ones after it write just the variant of the current level. The difficulty
// must therefore be set first; changing it later leaves the value with the former level.
void KDComputerPlayer::SetBoobyTrapClumpFactor(int32_t inValue) {
  SetForLevel(mDifficultyLevel, inValue, mBoobyTrapClumpFactorEasy, mBoobyTrapClumpFactorMedium,
              mBoobyTrapClumpFactorHard);
}
void KDComputerPlayer::SetBoobyTrapRange(int32_t inValue) {
  SetForLevel(mDifficultyLevel, inValue, mBoobyTrapRangeEasy, mBoobyTrapRangeMedium, mBoobyTrapRangeHard);
}
void KDComputerPlayer::SetDeathMatchAttackFrequencyModifier(float inValue) {
  SetForLevel(mDifficultyLevel, inValue, mDeathMatchAttackFrequencyModifierEasy,
              mDeathMatchAttackFrequencyModifierMedium, mDeathMatchAttackFrequencyModifierHard);
}
void KDComputerPlayer::SetDeathMatchInitialAttackModifier(float inValue) {
  SetForLevel(mDifficultyLevel, inValue, mDeathMatchInitialAttackModifierEasy, mDeathMatchInitialAttackModifierMedium,
              mDeathMatchInitialAttackModifierHard);
}
void KDComputerPlayer::SetIslandExpansionInterval(int32_t inValue) {
  SetForLevel(mDifficultyLevel, inValue, mIslandExpansionIntervalEasy, mIslandExpansionIntervalMedium,
              mIslandExpansionIntervalHard);
}
void KDComputerPlayer::SetPriestTowerPercent(float inValue) {
  SetForLevel(mDifficultyLevel, inValue, mPriestTowerPercentEasy, mPriestTowerPercentMedium, mPriestTowerPercentHard);
}

void KDComputerPlayer::QueueUnitRemoval(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  // A unit is queued once and holds exactly one reference, which ReleaseUnitsToRemove gives back.
  // A second entry would take another reference and hand the unit on twice.
  if (std::find(mUnitsToRemove.begin(), mUnitsToRemove.end(), inUnit) != mUnitsToRemove.end()) return;
  inUnit->Reference();
  mUnitsToRemove.push_back(inUnit);
  if (KDIsCitizenUnit(*inUnit) && mCombatManager != nullptr) mCombatManager->NoteCitizenQueuedForRemoval(inUnit);
}

// Frees population in two stages: queued citizens and fishing boats are cancelled first, then
// existing units are given up from the highest score down until enough population is free. The
// scorer's allowances are used up on the way, so the caller finds what is left of them in
// ioScorer. The result counts the existing units only, not the cancelled ones.
int32_t KDComputerPlayer::CullUnits(KDAIFOUnitsToKillScoringBase& ioScorer, bool inKillNow) {
  // The first minutes belong to the build-up: nothing is given up then.
  static constexpr uint32_t kFirstCullTime = 300000;
  static constexpr int32_t kCitizenDefine = 0;
  static constexpr int32_t kSecondCitizenClass = 1364;
  if (ioScorer.mPopulationToFree < 1 || mIgnoreHumanPlayers != 0 || KDGetGameClock() < kFirstCullTime) return 0;
  KDCPTrainingManager* const theTraining =
      mCivilizationManager != nullptr ? mCivilizationManager->mTrainingManager.get() : nullptr;
  if (ioScorer.mCitizensMayGo >= 1 && theTraining != nullptr) {
    for (const int32_t theClass :
         {mCivilizationManager->GetFishingBoatClass(), GetCivSpecificUnitClassID(kCitizenDefine), kSecondCitizenClass}) {
      const auto theQueued = theTraining->mQueuedCounts.find(theClass);
      const int32_t theCount =
          theQueued != theTraining->mQueuedCounts.end() ? std::min(theQueued->second, ioScorer.mCitizensMayGo) : 0;
      // The allowance falls only when the cancellation succeeded. With 5 citizens allowed and 3 of
      // the first class queued, 2 remain; if 4 of the next class are queued, min(4, 2) cancels 2
      // and the loop ends.
      if (theCount > 0 && theTraining->CancelQueuedUnits(theClass, theCount, 0, 0)) ioScorer.mCitizensMayGo -= theCount;
      if (ioScorer.mCitizensMayGo <= 0) break;
    }
  }
  // The score is kept beside the unit, so it is worked out once and cannot change while the list
  // is sorted.
  struct Candidate {
    KDComplexUnit* mUnit;
    int32_t mScore;
  };
  std::vector<Candidate> theCandidates;
  // The candidates are gathered before anything is killed, so the player's linked unit list is not
  // walked while units leave it.
  for (RTSUnit* theEntry = GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const theOwn = dynamic_cast<KDUnit*>(theEntry);
    KDComplexUnit* const theUnit = theOwn != nullptr ? theOwn->mComplexUnit : nullptr;
    if (theUnit != nullptr && ioScorer.IsCandidate(*theUnit)) theCandidates.push_back({theUnit, ioScorer.Score(*theUnit)});
  }
  // Equal scores keep the order of the player's unit list, so the choice between them does not
  // depend on the sort's implementation.
  std::stable_sort(theCandidates.begin(), theCandidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.mScore > b.mScore; });
  int32_t theFreed = 0;
  int32_t theReleased = 0;
  for (const Candidate& c : theCandidates) {
    // The test comes before the unit is taken, so the last one may overshoot. To free 5 with costs
    // of 2, 2 and 3, the third unit is still taken at 4 and the total ends at 7.
    if (theFreed >= ioScorer.mPopulationToFree) break;
    if (KDIsCitizenUnit(*c.mUnit)) {
      // An exhausted allowance skips this unit but not the loop, because units of other sorts
      // further down may still be given up.
      if (ioScorer.mCitizensMayGo < 1) continue;
      --ioScorer.mCitizensMayGo;
    }
    if (c.mUnit->mUnitClass->mIsTransport != 0) {
      if (ioScorer.mTransportsMayGo < 1) continue;
      --ioScorer.mTransportsMayGo;
    }
    // A unit already waiting for removal adds neither to the freed population nor to the result.
    if (std::find(mUnitsToRemove.begin(), mUnitsToRemove.end(), c.mUnit) != mUnitsToRemove.end()) continue;
    theFreed += GetPopulationCost(c.mUnit->mUnitClass);
    if (inKillNow) {
      c.mUnit->Kill(true, false, false, false, nullptr);
    } else {
      // The queue takes a reference, so the unit stays valid until the list is worked off; the
      // other branch kills it within this call.
      QueueUnitRemoval(c.mUnit);
    }
    ++theReleased;
  }
  return theReleased;
}

// ------------------------------------------------- the player's operations
void KDComputerPlayer::ClearState() {
  KDPlayer::ClearState();
  mResourceCenters.clear();
  // With this at 0 and the centres gone, PrepareForGame builds the resource centres anew.
  mInitialTimerSet = 0;
  if (mCivilizationManager != nullptr) mCivilizationManager->ClearState();
  // These three managers are replaced by new ones, while the civilization manager above is kept
  // and only cleared. The new exploration and combat managers get their enabled state and their
  // start from PrepareForGame, so that has to follow before play goes on.
  mExplorationManager = std::make_unique<KDCPExplorationManager>(this);
  mCombatManager = std::make_unique<KDCPCombatManager>(this);
  mSpecialPowersManager = std::make_unique<KDCPSpecialPowersManager>(this);
}

void KDComputerPlayer::AddResourceAmount(int32_t inKind, int32_t inAmount) {
  KDPlayer::AddResourceAmount(inKind, inAmount);
  if (mCivilizationManager != nullptr) mCivilizationManager->NoteResourceGain(inKind, inAmount);
}

bool KDComputerPlayer::SubtractResourceAmount(int32_t inKind, int32_t inAmount) {
  // A cost of zero or less counts as paid and does not reach the base class, so a negative amount
  // cannot add resources.
  return inAmount > 0 ? KDPlayer::SubtractResourceAmount(inKind, inAmount) : true;
}

int32_t KDComputerPlayer::AdjustCost(int32_t inCost) const {
  int32_t theCost = inCost;
  if (mCostDiscountApplies != 0) {
    // Adding a half before rounding down rounds to the nearest whole number. With a factor of 0.75
    // a cost of 30 becomes 22.5 and then 23.
    theCost = static_cast<int32_t>(std::floor(static_cast<float>(inCost) * GetCostDiscountFactor() + 0.5f));
  }
  return std::max(theCost, 0);
}

int32_t KDComputerPlayer::GetPopulationLimit(bool inIgnoreHousing) const {
  // Kind 0 (with housing) is the computer player's own limit; kind 1 the base.
  const bool theDeathMatchOpening = KDIsDeathMatchGame() && KDGetGameClock() <= kEarlyGameEnd;
  if (mIgnoreHumanPlayers != 0 || theDeathMatchOpening) return GetBasePopulationLimit(true);
  // Zero means that the limit has not been worked out yet. For a player that is not active it is
  // computed here on demand and kept, which is why the const is cast away.
  if (mAdjustedPopulationLimit == 0 && mActiveComputerPlayer == 0) {
    const_cast<KDComputerPlayer*>(this)->RecomputePopulationLimit();
  }
  return inIgnoreHousing ? GetBasePopulationLimit(true) : mAdjustedPopulationLimit;
}

void KDComputerPlayer::AddToPlayerTally(uint32_t inNumber, int32_t inAmount, const KDUnit* inUnit) {
  KDPlayer::AddToPlayerTally(inNumber, inAmount, inUnit);
  // The time is noted before the test for a missing unit, so a tally without one still moves it.
  mLastAttackTime = static_cast<int32_t>(KDGetGameClock());
  // Every hit another player lands counts as a threat where it landed.
  if (inUnit != nullptr && inNumber != GetNumber() && mActiveComputerPlayer != 0 && mCombatManager != nullptr) {
    mCombatManager->RegisterThreat(const_cast<KDUnit*>(inUnit), false);
  }
  if (inUnit == nullptr) return;
  if (IsBuildingUnit(*inUnit)) mBuildingsUnderAttack = 1;
  if (KDIsCitizenUnit(*inUnit)) {
    mCitizensUnderAttack = 1;
    // The citizen reacts at the tick's next safe point.
    AddUnitStateChange(KDPUnitStateChange(1, const_cast<KDUnit*>(inUnit), kCitizenAttackedAction));
  }
}

void KDComputerPlayer::RemoveUnit(KDUnit* inUnit, bool inQuietly, bool inFlag, KDUnit* inAttacker) {
  // The unit is still read by each manager below, so it has to outlive the base class's removal.
  KDPlayer::RemoveUnit(inUnit, inQuietly, inFlag, inAttacker);
  if (inUnit == nullptr) return;
  // Only this notice depends on the player being active. The combat and exploration managers and
  // the centres hear of the loss either way, so they do not go on planning with a unit that is
  // gone.
  if (mActiveComputerPlayer != 0 && mCivilizationManager != nullptr) mCivilizationManager->NoteUnitRemoved(inUnit);
  if (mCombatManager != nullptr) mCombatManager->NoteUnitRemoved(inUnit);
  if (inUnit->mComplexUnit != nullptr && mExplorationManager != nullptr) mExplorationManager->NoteUnitRemoved(inUnit);
  for (const auto& theCenter : mResourceCenters) theCenter->OnUnitRemoved(inUnit);
  // Resignation is considered last, when the managers and centres have already dealt with the
  // loss.
  OfferResignation(inUnit, inQuietly, inFlag, inAttacker);
}

void KDComputerPlayer::NotifyUnitChanged(KDUnit* inUnit) {
  KDPlayer::NotifyUnitChanged(inUnit);
  if (mActiveComputerPlayer == 0 || inUnit == nullptr || !inUnit->mIsValid) return;
  // A dying unit can still report changes; passing them on would let the managers take it up
  // again.
  if (inUnit->mComplexUnit != nullptr && inUnit->mComplexUnit->GetActionID() == kDeadAction) return;
  if (mCivilizationManager != nullptr) mCivilizationManager->NoteUnitChanged(inUnit);
  if (mCombatManager != nullptr) mCombatManager->NoteUnitChanged(inUnit);
}

void KDComputerPlayer::SetCivilizationTuning(int32_t inCivilization) {
  if (gWorld.mGameOptions != nullptr && gWorld.mGameOptions->mFlagC != 0) return;
  LoadTuningFromDatabase(inCivilization);
}

void KDComputerPlayer::SetThreatState(int32_t inState) {
  // A new state makes the next spending adjustment due at once. The comparison has to come before
  // the base class call, which is handed the new state.
  if (inState != mThreatState) mNextTimeForAdjustingSpendingDecisions = 0;
  KDPlayer::SetThreatState(inState);
}

void KDComputerPlayer::OnEpochReached(int32_t inEpoch) {
  // Epochs outside 0 to 13 have no step here, but the research manager and the base class are
  // still told of them.
  if (inEpoch >= 0 && inEpoch <= 13) OnEpochStep(inEpoch);
  // The next advance is timed from this one.
  if (mCivilizationManager != nullptr && mCivilizationManager->mResearchManager != nullptr) {
    mCivilizationManager->mResearchManager->OnEpochResearched(inEpoch);
  }
  KDPlayer::OnEpochReached(inEpoch);
}

void KDComputerPlayer::OnTechnologyResearched(int32_t inID) {
  if (mCombatManager != nullptr && mCombatManager->mPersonnel != nullptr) mCombatManager->mPersonnel->RetireObsoleteUnits();
  KDPlayer::OnTechnologyResearched(inID);
}

void KDComputerPlayer::PrepareForGame() {
  KDPlayer::PrepareForGame();
  // A loaded record's resource lists were taken before the map's areas and
  // forests were analysed again: they are taken afresh from the analysis.
  if (mCivilizationManager != nullptr && mCivilizationManager->mResourceManager != nullptr &&
      mCivilizationManager->mResourceManager->mInitializationDone != 0) {
    mCivilizationManager->mResourceManager->RefreshResourceLists();
  }
  // Centres are brought up to date, or built when there are none. A player
  // that has thought already (a loaded game's) keeps its record's expansion
  // step: building would measure it anew from where the people stand now,
  // and the saved game would not go on as it was.
  if (!mResourceCenters.empty()) RefreshResourceCenters();
  // The list is tested again instead of using an else, because the refresh may have left it empty.
  // New centres are then built only for a player that has not started its timers.
  if (mResourceCenters.empty() && mInitialTimerSet == 0) BuildResourceCenters();
  if (mCombatManager != nullptr) mCombatManager->Start();
  // The managers start working with the game.
  if (mExplorationManager != nullptr) mExplorationManager->mEnabled = mActiveComputerPlayer != 0 ? 1 : 0;
}

void KDComputerPlayer::AddUnit(RTSUnit* inUnit, bool inRestoring) {
  KDPlayer::AddUnit(inUnit, inRestoring);
  // Restored units are listed again when the record is repaired.
  auto* const theUnit = dynamic_cast<KDUnit*>(inUnit);
  if (inRestoring || theUnit == nullptr || mCivilizationManager == nullptr) return;
  mCivilizationManager->NoteUnitAdded(theUnit);
  // An unfinished building is held back from the centres here and reaches them through
  // OnBuildingCompleted, so they do not count on it too early.
  if (theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete != 0) {
    for (const auto& theCenter : mResourceCenters) theCenter->OnUnitAdded(theUnit);
  }
  if (mCombatManager != nullptr) mCombatManager->TakeOverNewUnit(theUnit);
}

bool KDComputerPlayer::CheckCloserDropoff(KDComplexUnit* inGatherer) {
  return mCivilizationManager != nullptr && mCivilizationManager->mResourceManager->CheckCloserDropoff(inGatherer);
}

void KDComputerPlayer::OnBuildSiteIdle(KDComplexUnit* inBuilding) {
  if (mActiveComputerPlayer != 0 && mCivilizationManager != nullptr && inBuilding != nullptr &&
      inBuilding->mPlayer == this) {
    mCivilizationManager->mBuildManager->OnBuildSiteIdle(inBuilding);
  }
}

void KDComputerPlayer::OnWonderStarted(KDUnit* inUnit) {
  if (mCombatManager != nullptr && inUnit != nullptr && inUnit->mComplexUnit != nullptr) {
    mCombatManager->OnWonderStarted(inUnit->mComplexUnit);
  }
}

void KDComputerPlayer::OnBuildingCompleted(KDUnit* inUnit) {
  KDPlayer::OnBuildingCompleted(inUnit);
  // The centres did not get this building in AddUnit if it was incomplete then; this is where they
  // learn of it.
  for (const auto& theCenter : mResourceCenters) theCenter->OnUnitAdded(inUnit);
  if (mCivilizationManager != nullptr) {
    // This notice ticks off wall sections, and the last one of a wall leads to its gate. A
    // finished town centre gets its wall pairs by the same call.
    mCivilizationManager->mWallManager->OnBuildingCompleted(inUnit);
    mCivilizationManager->mResourceManager->OnSettlementAdded(inUnit);
  }
}
