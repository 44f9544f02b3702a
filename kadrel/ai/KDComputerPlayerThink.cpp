// The computer player's think step: its set-up at the first call, its
// timers (spending decisions, attacks, expansion, population limit,
// resignation), the managers in their order and the removal of the units
// queued for removal; with the timer computations, the population limit and
// the epoch step. Every draw comes from the synchronized generator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDComputerPlayerFields.h"
#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeEpoch.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDVictoryCondition.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {
// Drives one computer player through a simulation step. Update runs the set-up once, then compares
// the clock with stored due times. The spending, population and expansion timers do their work and
// are set again from the current time, and the managers then act under the permissions in force.
// MakeSpendingDecisions turns resource levels, the threat state and the attack timer into those
// permissions. mInitialTimerSet separates the set-up from later steps and tells SetNextCombatTime
// whether to compute the first attack or a following one. Machines stay in step only while they
// make the same draws in the same order, so adding or moving a draw changes the game's course.
constexpr uint32_t kMinute = 60000;
constexpr int32_t kFightingState = 2;
constexpr uint32_t kCalmAfter = 60000;  ///< ms without an attack before a fight is over
constexpr uint32_t kPopLimitPeriod = 60000;
constexpr int32_t kUnitUpgradeKind = 7;

/// A synchronized draw in [0, 1); 0 while no generator is installed, so that
/// no machine draws on its own.
float DrawThinkFloat() {
  float theValue = 0.0f;
  return KDDrawSynchronizedRandom(theValue) ? theValue : 0.0f;
}
/// A synchronized integer in [lo, hi], both ends included.
int32_t DrawThinkInt(int32_t inLow, int32_t inHigh) { return RTSPhysics::RandomIntFromDraw(DrawThinkFloat(), inLow, inHigh); }

/// The spending decisions and their resources (decision 5 has none).
enum Decision : int32_t { kDropoff = 1, kResearch = 2, kCitizens = 3, kPopulation = 4, kGuards = 6, kExplorers = 7 };
}  // namespace

// The comparison is strict: at exactly kEarlyGameEnd the early game still lasts.
bool KDComputerPlayer::IsPastEarlyGame() { return KDGetGameClock() > kEarlyGameEnd; }

// Slot 0 is skipped, and the loop is bounded by the player count as well as the array size, so a
// count above kMaxPlayers cannot run past it. Empty slots are passed over.
bool KDComputerPlayer::IsHumanInGame() {
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer != nullptr && thePlayer->IsHuman()) return true;
  }
  return false;
}

// Holds on two map kinds only. The due time is kept signed but read as unsigned, so a time beyond
// the signed range is a late one and not one long past. Asking does not restart the timer.
bool KDComputerPlayer::IsTimeForIslandExpansion(uint32_t inNow) const {
  return (mMapKind == 27004 || mMapKind == 27011) && inNow >= static_cast<uint32_t>(mNextTimeForIslandExpansion);
}

// The bonus grows in a straight line with the clock until kEarlyGameEnd and stays level
// afterwards. With slider 6 and amount 5, halfway through that time, it is floor(6 * 5 * 0.5) =
// 15. A slider of 0 gives no bonus.
int32_t KDComputerPlayer::GetDropoffBonus(int32_t inAmount) const {
  if (mDropoffBonusApplies == 0) return 0;
  const float theShare = std::min(1.0f, static_cast<float>(KDGetGameClock()) / static_cast<float>(kEarlyGameEnd));
  return static_cast<int32_t>(std::floor(static_cast<float>(mDifficultySlider) * static_cast<float>(inAmount) * theShare));
}

// Compares one resource with the threshold of a spending kind; reaching the threshold exactly is
// enough. Kinds 1 to 4, 6 and 7 carry the same numbers as the Decision values. A decision that
// depends on two resources needs two calls, and an unknown kind is refused whatever the stock.
bool KDComputerPlayer::HasSpendingLevel(int32_t inKind, int32_t inResource) const {
  int32_t theLevel = 0;
  switch (inKind) {
    case 0: theLevel = mSpendingLevelEpochBuildings; break;
    case 1: theLevel = mSpendingLevelDropoffBuildings; break;
    case 2: theLevel = mSpendingLevelTechResearch; break;
    case 3: theLevel = mSpendingLevelCitizenPopulation; break;
    case 4:
    case 9: theLevel = mSpendingLevelPopulationBuildings; break;
    case 5: theLevel = mSpendingLevelStandingArmy; break;
    case 6: theLevel = mSpendingLevelGuardTroops; break;
    case 7: theLevel = mSpendingLevelExplorers; break;
    case 8: theLevel = mSpendingLevelTroopImprovements; break;
    default: return false;
  }
  return GetResourceAmount(inResource) >= theLevel;
}

// ------------------------------------------------------------ think step
void KDComputerPlayer::Update(uint32_t inNow) {
  // Must come first, because it gives the timers tested below their first values. It runs even for
  // a player who has no units.
  if (mInitialTimerSet == 0) FirstThink(inNow);
  // In this state the timers stand still and three of the managers rest. Should the player have
  // units again, the overdue timers fire in the first normal step.
  if (mHasLeft != 0 || GetUnitCount() == 0) {
    mCombatManager->IdleUpdate(inNow);
  } else {
    if (mUpdateResourceCenters != 0) {
      RefreshResourceCenters();
      mUpdateResourceCenters = 0;
    }
    if (mSpendingDecisionTimerSet == 0) SetNextSpendingDecisionTime(inNow);
    // A fight ends only when no attack goal is left and more than a full minute has passed: with
    // the last attack at 100000, the state still holds at 160000 and changes at 160001. This
    // precedes the spending decisions so that a decision due in the same step already sees the
    // calm state and the cleared attack marks, which otherwise let guards through without the
    // resources.
    if (mThreatState == kFightingState && mAttackGoalCount == 0 &&
        inNow - static_cast<uint32_t>(mLastAttackTime) > kCalmAfter) {
      SetThreatState(1);
      mCitizensUnderAttack = mBuildingsUnderAttack = 0;
    }
    // The order of the two calls matters: SetNextSpendingDecisionTime reads the research
    // permission that MakeSpendingDecisions has just written.
    if (inNow >= static_cast<uint32_t>(mNextTimeForAdjustingSpendingDecisions)) {
      MakeSpendingDecisions(inNow);
      SetNextSpendingDecisionTime(inNow);
    }
    if (inNow >= static_cast<uint32_t>(mNextTimeForPopLimitAdjustment)) {
      RecomputePopulationLimit();
      // Counted from now and not from the missed due time, so a long gap leads to one adjustment
      // instead of a series.
      mNextTimeForPopLimitAdjustment = static_cast<int32_t>(inNow + kPopLimitPeriod);
    }
    if (inNow >= static_cast<uint32_t>(mNextTimeForExpansion)) {
      CheckExpansion();
      SetNextExpansionTime(inNow);
    }
    // Opens the resignation check once. The stored -1 reads as the largest unsigned time, so after
    // OfferResignation has cleared the enabled mark, this test does not set it again and the offer
    // is not repeated.
    if (mResignationCheckEnabled == 0 && inNow >= static_cast<uint32_t>(mResignationCheckTime)) {
      mResignationCheckTime = -1;
      mResignationCheckEnabled = 1;
    }
    mCivilizationManager->Update(inNow);
    mCombatManager->Update(inNow);
    mExplorationManager->Update(inNow);
    mSpecialPowersManager->Update(inNow);
  }
  // Stands outside the branches, so a player who has left still empties its queue, and a unit
  // queued earlier in this step is handled before the step ends.
  ProcessUnitsToRemove();
}

// The set-up makes its draws in a fixed order: a possible shuffle of the spending decisions, the
// first attack time, then the two personality factors. Swapping these calls would hand each of
// them a different number from the generator.
void KDComputerPlayer::FirstThink(uint32_t inNow) {
  if (auto* const theMap = static_cast<KDMap*>(gWorld.mMap); theMap != nullptr)
    theMap->SetMapRevealedForPlayer(this, IsLocalPlayer(), false);
  MakeSpendingDecisions(inNow);
  SetNextSpendingDecisionTime(inNow);
  // Relies on mInitialTimerSet still being 0: that selects the attack-delay values and also sets
  // the time of the resignation check.
  SetNextCombatTime(inNow);
  SetNextExpansionTime(inNow);
  SetNextIslandExpansionTime();
  // Falls between 0.4 and 1.1, the next factor between 0.85 and 1.1. With no generator installed
  // the draw is 0 and both take their lower ends.
  mPersonalityFactorA = 0.4f + DrawThinkFloat() * (1.1f - 0.4f);
  mPersonalityFactorB = 0.85f + DrawThinkFloat() * (1.1f - 0.85f);
  BuildResourceCenters();
  // The order pairs resource kinds with statistics counting down from 10: kind 4 goes to 10, kind
  // 5 to 9, kind 3 to 8 and kind 2 to 7. Statistic 25 takes the sum of the four.
  const int32_t theStart[4] = {mStartResources[4], mStartResources[5], mStartResources[3], mStartResources[2]};
  for (uint32_t i = 0; i < 4; ++i) mStatistics.AddToStat(10 - i, static_cast<uint32_t>(theStart[i]));
  mStatistics.SetStat(25, static_cast<uint32_t>(theStart[0] + theStart[1] + theStart[2] + theStart[3]));
  // Overwrites the stock with start amount plus bonus, so it must not run again later in a game.
  // The bonus is absent from the statistics above. In a death match the stock stays as it is.
  if (!KDIsDeathMatchGame()) {
    for (int32_t theKind : {5, 2, 4, 3}) SetResourceAmount(theKind, mResourceBonus + mStartResources[theKind]);
  }
  // From here on SetNextCombatTime uses the attack-frequency values, and RecomputePopulationLimit
  // and the epoch catch-up start to work. Setting it before the timer calls would skip the
  // first-attack delay.
  mInitialTimerSet = 1;
  if (mMapKind == 27010) mCivilizationManager->mMaximumBuildingMap[21] = 1;
  if (KDIsDeathMatchGame()) {
    mCivilizationManager->RequestBuilding(GetCivSpecificUnitClassID(31), 0, 1);
    if (mUsesHousing && mDifficultySlider > 7) {
      for (int32_t i = 0; i < 8; ++i) mCivilizationManager->RequestBuilding(GetCivSpecificUnitClassID(28), 1, 1);
    }
    mCivilizationManager->StartDeathMatch();
    for (int32_t i = 0; i < 3; ++i) mCombatManager->StartDefence();
  }
  mCivilizationManager->RequestBuilding(mCivilizationManager->GetClassForCurrentEpoch(), 0, 0);
  // Civilization 3 may spend on citizens from the start, whatever the decisions above found. The
  // grant lasts until the next MakeSpendingDecisions, which clears the flag and judges anew.
  if (GetCivilizationNumber() == 3) mCivilizationManager->mTrainingManager->mCanSpendForCitizenMaintenance = 1;
}

// Empties the removal queue: living units are refunded and killed, and one reference is released
// for each entry. Whoever queues a unit must therefore hold a reference for that entry, and a unit
// must not be touched here after its release.
void KDComputerPlayer::ProcessUnitsToRemove() {
  if (mUnitsToRemove.empty()) return;
  // Held false while the units die here, then put back to its earlier value instead of simply
  // true, since it may have been off already.
  const bool theReaction = mCombatManager->mReactionFlag;
  mCombatManager->mReactionFlag = false;
  std::vector<KDUnit*> theUnits;
  // Taking the whole list first keeps the loop's vector unchanged if a kill queues further units;
  // those wait for the next call.
  theUnits.swap(mUnitsToRemove);
  // Testing before the decrement lets an unsigned index count down to 0 and stop: three units are
  // visited as 2, 1, 0.
  for (size_t i = theUnits.size(); i-- > 0;) {
    KDUnit* const theUnit = theUnits[i];
    // A unit that is already dead gets neither a refund nor a second kill, but its reference is
    // still released below.
    if (theUnit->mHitPoints > 0) {
      const KDTechTreeNode* const theNode =
          theUnit->mUnitClass != nullptr && mTechTree != nullptr
              ? mTechTree->GetDatabaseRecord(theUnit->mUnitClass->mTechTreeID)
              : nullptr;
      // Pays back every resource with a positive cost before the kill. Without a technology record
      // the loop does not start, and the unit is removed without a refund.
      for (int32_t theKind = kFirstResource; theNode != nullptr && theKind <= kLastResource; ++theKind) {
        const int32_t theCost = theNode->GetCost(theKind, 0, 1.0f);
        if (theCost > 0) AddResourceAmount(theKind, theCost);
      }
      theUnit->Kill(true, false, false, false, nullptr);
    }
    theUnit->Dereference();
  }
  mCombatManager->mReactionFlag = theReaction;
}

// ------------------------------------------------------ spending decisions
void KDComputerPlayer::MakeSpendingDecisions(uint32_t inNow) {
  KDCPCivilizationManager& theCivilization = *mCivilizationManager;
  // Each round of decisions starts from nothing: except for epoch advancement, the permissions are
  // cleared here, and a decision that misses its place in the list stays forbidden until the next
  // round.
  theCivilization.mCanSpendForEpochAdvancement = true;
  theCivilization.mCanSpendForCivBuildingMaintenance = theCivilization.mCanSpendForMorale = false;
  theCivilization.mMayBuildDropoffs = theCivilization.mMayBuildPopulation = false;
  theCivilization.mResearchManager->mCanSpendForRandomTechResearch = 0;
  theCivilization.mTrainingManager->mCanSpendForCitizenMaintenance = 0;
  mCombatManager->mMayTrainGuards = false;
  mExplorationManager->mMayTrainExplorers = false;
  mCombatManager->mSpendingFlag = false;

  // One more than the stored number: 2 allows three decisions, and -1 or less allows none. The
  // clamp comes before the cast, as a negative number would turn into a huge size.
  const auto theLimit = static_cast<size_t>(std::max(mSpendingAllowedDecisions + 1, 0));
  const int32_t theWait = mNextTimeForCombat - static_cast<int32_t>(inNow);
  // Seconds to milliseconds in 64 bits, so that a large limit does not overflow. Citizens need an
  // attack further away than this margin: with a limit of 30, a wait of 45000 ms passes and one of
  // 30000 does not. An overdue attack counts as a wait of 0.
  const int64_t theMargin = static_cast<int64_t>(mSpendingAttackTimerLimit) * 1000;
  const bool theShort = theCivilization.mCitizenCount < theCivilization.mCitizenTarget;
  const bool theCitizensPass = theMargin < std::max(theWait, 0) && theShort && HasSpendingLevel(3, 2);
  // Being under attack opens the guards' decision even when both resource levels are missed.
  const bool theGuardsPass = (HasSpendingLevel(6, 2) && HasSpendingLevel(6, 5)) || mBuildingsUnderAttack != 0 ||
                             mCitizensUnderAttack != 0;
  const bool theExplorersPass = HasSpendingLevel(7, 2) && HasSpendingLevel(7, 5);
  // Civilization 7 is kept out of the list so that it does not use up one of the limited places;
  // it receives the permission after the loop.
  const bool theDropoffPass = HasSpendingLevel(1, 3) && GetCivilizationNumber() != 7;

  std::vector<int32_t> thePrimary, theSecondary;
  // In a death match research comes first without a look at its level. This also means the primary
  // list is not empty, so the secondary decisions can follow.
  if (KDIsDeathMatchGame()) thePrimary.push_back(kResearch);
  const auto Add = [](std::vector<int32_t>& ioList, bool inPass, int32_t inDecision) {
    if (inPass) ioList.push_back(inDecision);
  };
  // The order of the calls is the priority, since only the first theLimit entries count. State 1
  // begins with research, a fight begins with guards and moves research to the secondary list, and
  // state 0 begins with citizens and makes explorers primary.
  switch (mThreatState) {
    case 1:
      Add(thePrimary, HasSpendingLevel(2, 5), kResearch);
      Add(thePrimary, theDropoffPass, kDropoff);
      Add(thePrimary, theCitizensPass, kCitizens);
      Add(thePrimary, HasSpendingLevel(4, 3), kPopulation);
      Add(theSecondary, theGuardsPass, kGuards);
      Add(theSecondary, theExplorersPass, kExplorers);
      break;
    case 2:
      Add(thePrimary, theGuardsPass, kGuards);
      Add(thePrimary, HasSpendingLevel(4, 3), kPopulation);
      Add(thePrimary, theCitizensPass, kCitizens);
      Add(thePrimary, theDropoffPass, kDropoff);
      Add(theSecondary, HasSpendingLevel(2, 5), kResearch);
      Add(theSecondary, theExplorersPass, kExplorers);
      break;
    case 0:
      Add(thePrimary, theCitizensPass, kCitizens);
      Add(thePrimary, theDropoffPass, kDropoff);
      Add(thePrimary, theGuardsPass, kGuards);
      Add(thePrimary, HasSpendingLevel(4, 3), kPopulation);
      Add(thePrimary, theExplorersPass, kExplorers);
      Add(theSecondary, HasSpendingLevel(2, 5), kResearch);
      break;
    default:
      break;
  }
  // An empty primary list takes nothing from the secondary one.
  if (!thePrimary.empty() && !theSecondary.empty()) {
    // A shuffle with one synchronized draw for each entry after the first. The secondary list
    // holds at most two entries, so it comes to one draw: 0 swaps them and 1 leaves them. A single
    // entry takes no draw.
    for (size_t k = 1; k < theSecondary.size(); ++k) {
      std::swap(theSecondary[k], theSecondary[static_cast<size_t>(DrawThinkInt(0, static_cast<int32_t>(k)))]);
    }
    // Appended behind the primary ones, the secondary decisions get only the places left over:
    // with a limit of 3 and four primary entries, none of them is granted.
    thePrimary.insert(thePrimary.end(), theSecondary.begin(), theSecondary.end());
  }
  for (size_t i = 0; i < thePrimary.size() && i < theLimit; ++i) {
    switch (thePrimary[i]) {
      case kDropoff: theCivilization.mMayBuildDropoffs = true; break;
      case kResearch: theCivilization.mResearchManager->mCanSpendForRandomTechResearch = 1; break;
      case kCitizens: theCivilization.mTrainingManager->mCanSpendForCitizenMaintenance = 1; break;
      case kPopulation:
        theCivilization.mMayBuildPopulation = true;
        theCivilization.mCanSpendForCivBuildingMaintenance = true;
        break;
      case kGuards: mCombatManager->mMayTrainGuards = true; break;
      case kExplorers: mExplorationManager->mMayTrainExplorers = true; break;
      default: break;
    }
  }
  if (GetCivilizationNumber() == 7) theCivilization.mMayBuildDropoffs = true;
  // Copies the final permission, so it must follow the exception for civilization 7.
  theCivilization.mResourceManager->mCanSpendForCloserDropoffs = theCivilization.mMayBuildDropoffs ? 1 : 0;
}

void KDComputerPlayer::SetNextSpendingDecisionTime(uint32_t inNow) {
  // While random research is permitted, the next round waits until one second after the research
  // manager's own next time; an earlier round could withdraw the permission before that time
  // comes. Otherwise the plain interval in seconds applies: 20 at clock 50000 gives 70000.
  if (!KDIsDeathMatchGame() && mCivilizationManager->mResearchManager->mCanSpendForRandomTechResearch != 0) {
    mNextTimeForAdjustingSpendingDecisions =
        static_cast<int32_t>(mCivilizationManager->mResearchManager->mNextRandomTime + 1000);
  } else {
    mNextTimeForAdjustingSpendingDecisions =
        KDCPRoundHalfUp(std::fabs(mSpendingUpdateInterval * 1000.0f + static_cast<float>(inNow)));
  }
  mSpendingDecisionTimerSet = 1;
}

// ----------------------------------------------------------------- timers
uint32_t KDComputerPlayer::SetNextCombatTime(uint32_t inNow) {
  // Counts both ends: epochs 3 to 10 make 8. Without a tree the game counts as one epoch long.
  int32_t theEpochs = 1;
  if (mTechTree != nullptr) theEpochs = mTechTree->mLastEpoch - mTechTree->mStartEpoch + 1;
  const bool theDeathMatch = KDIsDeathMatchGame();
  // Attacks after the first. The sum is in minutes: a draw of 6 plus 0.5 for each of 8 epochs
  // makes 10, and a difficulty factor of 1.5 makes 15. The minimum is applied first and the
  // maximum last, so the maximum wins if they conflict; with a maximum of 12 the attack comes
  // 720000 ms from now.
  if (mInitialTimerSet != 0) {
    const int32_t t = DrawThinkInt(mAttackFrequencyStartingMinimum, mAttackFrequencyStartingMaximum) +
                      KDCPRoundHalfUp(mAttackFrequencyGameLengthModifier * static_cast<float>(theEpochs));
    const float theModifier = theDeathMatch ? GetDeathMatchAttackFrequencyModifier() : GetAttackFrequencyModifier();
    const int32_t m = std::max(KDCPRoundHalfUp(theModifier * static_cast<float>(t)), mAttackFrequencyOverallMinimum);
    mFirstAttackComplete = 1;
    mNextTimeForCombat = static_cast<int32_t>(
        inNow + static_cast<uint32_t>(std::min(mAttackFrequencyOverallMaximum, m)) * kMinute);
    return static_cast<uint32_t>(mNextTimeForCombat);
  }
  // The first attack uses its own range, modifiers and bounds. The length modifier is a whole
  // number here, so only the product with the difficulty factor is rounded.
  const int32_t t = DrawThinkInt(mAttackDelayStartingMinimum, mAttackDelayStartingMaximum) +
                    mAttackDelayGameLengthModifier * theEpochs;
  const float theModifier = theDeathMatch ? GetDeathMatchInitialAttackModifier() : GetAttackDelayModifier();
  const int32_t h = std::max(KDCPRoundHalfUp(theModifier * static_cast<float>(t)), mAttackDelayOverallMinimum);
  mNextTimeForCombat =
      static_cast<int32_t>(inNow + static_cast<uint32_t>(std::min(mAttackDelayOverallMaximum, h)) * kMinute);
  mResignationCheckTime = mNextTimeForCombat;
  // In a death match the resignation check waits at least ten minutes: an attack due in 240000 ms
  // still leaves the check at 600000 ms from now.
  if (theDeathMatch) {
    mResignationCheckTime = static_cast<int32_t>(
        std::max(inNow + 600000u, static_cast<uint32_t>(mNextTimeForCombat)));
  }
  // The first call returns the time of the resignation check, while later calls return the attack
  // time.
  return static_cast<uint32_t>(mResignationCheckTime);
}

// The interval is in seconds, whereas the island interval below is in minutes.
void KDComputerPlayer::SetNextExpansionTime(uint32_t inNow) {
  mNextTimeForExpansion = static_cast<int32_t>(inNow + static_cast<uint32_t>(GetExpansionInterval()) * 1000u);
}

void KDComputerPlayer::SetNextIslandExpansionTime() {
  mNextTimeForIslandExpansion =
      static_cast<int32_t>(KDGetGameClock() + static_cast<uint32_t>(GetIslandExpansionInterval()) * kMinute);
}

// ------------------------------------------------------ population limit
int32_t KDComputerPlayer::GetLargestHumanPopulation(int32_t inCap, bool inByRoom) const {
  // Each person's figure is limited to inCap before the comparison, so the result does not exceed
  // the cap. It stays 0 when no human is found, which a caller must tell apart from a small
  // population.
  int32_t theLargest = 0;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers && i < RTSWorld::kMaxPlayers; ++i) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(i);
    if (thePlayer == nullptr || !thePlayer->IsHuman()) continue;
    int32_t thePopulation = thePlayer->GetPopulation(true, true);
    if (inByRoom) {
      // A civilization whose units take half the room has twice the units
      // for its limit: measured in room, a human of such a civilization
      // counts half, and this player's own room goes twice as far.
      if (thePlayer->TestCivFlag(kCivFlagDoubleRoom)) thePopulation /= 2;
      if (TestCivFlag(kCivFlagDoubleRoom)) thePopulation *= 2;
    }
    theLargest = std::max(theLargest, std::min(thePopulation, inCap));
  }
  return theLargest;
}

bool KDComputerPlayer::AnotherTeamHasEnoughWonders() const {
  for (const KDTeam& theTeam : gWorld.mTeams) {
    if (!theTeam.Contains(GetNumber()) && theTeam.GetVictoryCondition().HasEnoughWonders()) return true;
  }
  return false;
}

void KDComputerPlayer::RecomputePopulationLimit() {
  // Keeps the present limit before the set-up and for a player told to ignore humans.
  if (mIgnoreHumanPlayers != 0 || mInitialTimerSet == 0) return;
  const int32_t F = GetBasePopulationLimit(true);
  // Here the base limit applies in full, with no difficulty factor, and the housing requests below
  // are skipped.
  if (KDIsDeathMatchGame() || AnotherTeamHasEnoughWonders()) {
    mAdjustedPopulationLimit = F;
    return;
  }
  // Computer players alone keep pace with no one: a human term of 0 would
  // hold every one of them to a fraction of its room and stop its training.
  const int32_t H = IsHumanInGame() ? GetLargestHumanPopulation(F, true) : F;
  const float a = KDComputerPlayerBehaviorTable::GetAdjusted(92, KDComputerPlayerBehaviorTable::kSlotC, 0);
  const float b = KDComputerPlayerBehaviorTable::GetAdjusted(93, KDComputerPlayerBehaviorTable::kSlotC, 0);
  // Without the weights (rows 92 and 93 missing) the base limit serves.
  const int32_t h = a + b != 0.0f ? KDCPRoundHalfUp((static_cast<float>(H) * a + static_cast<float>(F) * b) / (a + b)) : F;
  const int32_t l = KDCPRoundHalfUp(GetPopLimitAdjustModifier() * static_cast<float>(h));
  mAdjustedPopulationLimit = l;
  if (!mUsesHousing) return;
  const int32_t theCap = GetBasePopulationLimit(false);
  if (l >= theCap) mAdjustedPopulationLimit = theCap;
  // Two separate reasons to ask for housing: too little capacity for the wanted limit, or a
  // population that has already reached the limit in force. When both hold, two requests are made.
  if (mHousingCapacity < l) mCivilizationManager->RequestPopulationBuilding();
  if (GetPopulation(false, false) >= mAdjustedPopulationLimit) mCivilizationManager->RequestPopulationBuilding();
}

// ------------------------------------------------------------ epoch step
void KDComputerPlayer::OnEpochStep(int32_t inEpoch) {
  // The epoch's unit upgrades (technologies of kind 7) come at once.
  if (mTechTree != nullptr) {
    if (KDTechTreeEpoch* const theEpoch = mTechTree->GetEpoch(inEpoch); theEpoch != nullptr) {
      theEpoch->ResearchKind(kUnitUpgradeKind);
    }
  }
  // This step also runs while a saved game is read, as the tree takes its
  // epochs again: the favourites and the catch-up time came back with the
  // record, and a draw here would move the synchronized generator, so that
  // the loaded game would play apart from the one that was saved.
  const bool theLoading = gWorld.mLoadingSavedGame;
  if (!theLoading) {
    ChooseLandFavorite();
    ChooseSeaFavorite();
    ChooseAirFavorite();
  }
  // Runs during loading too, as it stands outside the test for draws.
  mCombatManager->RefreshPersonnel();
  mCombatManager->OnEpoch(inEpoch);
  const int32_t theAhead = mCivilizationManager->GetPlayerAhead();
  // A negative number means that no player is ahead. Before the set-up no catch-up is planned, and
  // none is drawn.
  if (!theLoading && mInitialTimerSet != 0 && theAhead >= 0) {
    if (const KDPlayer* const theOther = gWorld.GetKDPlayer(static_cast<uint32_t>(theAhead)); theOther != nullptr)
      ScheduleEpochCatchUp(*theOther);
  }
}

// Plans an epoch advance at a drawn time. Returns 0 when the time was handed to the civilization
// manager, otherwise the drawn time that was not used.
uint32_t KDComputerPlayer::ScheduleEpochCatchUp(const KDPlayer& inOther) {
  const uint32_t theNow = KDGetGameClock();
  float theMaximum = static_cast<float>(mEpochCatchUpMaximum) * static_cast<float>(kMinute);
  // The death match takes precedence over the level. Level 1 and unknown levels keep the maximum
  // unchanged.
  if (KDIsDeathMatchGame()) {
    theMaximum *= mEpochCatchUpModifierDeathMatch;
  } else if (mDifficultyLevel == 0) {
    theMaximum *= mEpochCatchUpModifierEasy;
  } else if (mDifficultyLevel == 2) {
    theMaximum *= mEpochCatchUpModifierHard;
  }
  // Drawn before it is known whether the result will be used, so each call takes one draw. A
  // minimum of 2 and a maximum of 6 minutes with a modifier of 1.5 give 120000 to 540000 ms.
  const int32_t theGap = DrawThinkInt(mEpochCatchUpMinimum * static_cast<int32_t>(kMinute), KDCPRoundHalfUp(theMaximum));
  const int32_t theOwn = mTechTree != nullptr ? mTechTree->mCurrentEpoch : 0;
  const int32_t theOthers = inOther.mTechTree != nullptr ? inOther.mTechTree->mCurrentEpoch : 0;
  const uint32_t theAt = theNow + static_cast<uint32_t>(theGap);
  const uint32_t theScheduled = mCivilizationManager->mNextEpochAdvanceTime;
  // Nothing changes if this player is not behind, or if an advance still to come is due no later
  // than the drawn one. With the clock at 100000 and an advance set for 300000, a draw of 400000
  // is dropped; an advance whose time has passed is replaced.
  if (theOwn >= theOthers || (theScheduled > theNow && theAt >= theScheduled)) return theAt;
  mCivilizationManager->SetNextEpochAdvanceTime(theAt);
  return 0;
}
