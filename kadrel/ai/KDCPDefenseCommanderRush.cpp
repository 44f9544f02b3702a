// The defence commander's early rush defence and its citizen rush: a
// player short of buildings throws its land citizens at an enemy unit.
#include "kadrel/ai/KDCPDefenseCommander.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// Counts units whose class the test accepts: each existing unit, and the
/// ordered ones when asked.
class DcrClassCount : public KDCPUMGatherUnitsScreenBase {
 public:
  // The test is a plain function pointer, so it can depend on nothing but the unit class.
  DcrClassCount(bool (*inAccepts)(const KDUnitClass&), bool inPending)
      : KDCPUMGatherUnitsScreenBase(true, inPending, true), mAccepts(inAccepts) {}
  bool ScreenPendingUnits(const KDUnitClass* inClass, const KDCPPendingUnitCount& inEntry) override {
    // The class test runs first, so the base screen sees only entries of an accepted class.
    return inClass != nullptr && mAccepts(*inClass) && KDCPUMGatherUnitsScreenBase::ScreenPendingUnits(inClass, inEntry);
  }
  bool ScreenUnit(KDComplexUnit* inUnit) override {
    // Units without a class are dropped here, which lets the users of mUnits read mUnitClass
    // without a null test.
    if (inUnit == nullptr || inUnit->mUnitClass == nullptr || !mAccepts(*inUnit->mUnitClass)) return false;
    ++mCount;
    mUnits.push_back(inUnit);
    return true;
  }
  bool (*mAccepts)(const KDUnitClass&);
  std::vector<KDComplexUnit*> mUnits;  ///< plain pointers, for the caller's same turn
};

bool DcrIsBuilding(const KDUnitClass& inClass) { return inClass.mPlayerValues.mIsBuilding; }

/// Fighting units: armed, not buildings and not citizens.
bool DcrIsCombatClass(const KDUnitClass& inClass) {
  // Armed citizens are left out, so a large workforce cannot hide a missing army from
  // IsRushDefenseNeeded.
  return !inClass.mPlayerValues.mIsBuilding && inClass.mBaseAttack > 0 && !KDCPUGatherCitizenUnitsCount::Accepts(&inClass);
}

bool DcrIsLandCitizen(const KDUnitClass& inClass) {
  return KDCPUGatherCitizenUnitsCount::Accepts(&inClass) && KDCPGetDomain(inClass) == KDCPDomain::kLand;
}

// 14 standing and 5 ordered units make 19 and call for the defence; one more and it is not needed.
constexpr int32_t kDcrRushUnits = 20;
constexpr int32_t kDcrRushRecheck = 120000;   ///< ms
constexpr int32_t kDcrBonzaiRecheck = 80000;  ///< ms
constexpr int32_t kDcrBonzaiPause = 300000;   ///< ms after a citizen rush
constexpr int32_t kDcrMoveAction = 8000;
constexpr int32_t kDcrAbilityPower = 51;

/// With the citizens' ability power: the first available ability of the
/// citizens' classes (from the last citizen and the last entry) that
/// belongs to the power's technology; -1 without one.
int32_t DcrFindCitizenAbility(const KDComputerPlayer& inPlayer, const std::vector<KDComplexUnit*>& inCitizens) {
  // The civilization flags are indexed from the first power, hence the subtraction. Without the
  // flag no citizen is searched.
  if (!inPlayer.TestCivFlag(static_cast<uint32_t>(kDcrAbilityPower - KDCivPowersManager::kFirstPower))) return -1;
  for (auto c = inCitizens.rbegin(); c != inCitizens.rend(); ++c) {
    const int32_t theAbility = KDCPCombatManager::FindPowerAbility(inPlayer, *(*c)->mUnitClass, kDcrAbilityPower);
    if (theAbility >= 0) return theAbility;
  }
  return -1;
}

// Tested before each order, because a gathered unit can be dead, off the map, disabled or waiting
// for deletion.
bool DcrCanAct(const KDComplexUnit& inUnit) {
  return inUnit.mHitPoints > 0 && inUnit.mTile != nullptr && inUnit.mIsDisabled == 0 && inUnit.mQueuedForDelete == 0;
}

}  // namespace

// This is more than a query: a completed count moves the next check on, so a second call within
// two minutes answers false whatever the army's size. False can therefore mean not due as well as
// strong enough. A negative check time keeps the answer false.
bool KDCPDefenseCommander::IsRushDefenseNeeded(uint32_t inNow) {
  if (!mRushWindowOpen || mRushCheckTime < 0 || static_cast<int64_t>(inNow) < mRushCheckTime) return false;
  // Returning before the check time moves means the count is tried again at the next call.
  if (mPlayer->mCivilizationManager == nullptr || mPlayer->mCivilizationManager->mTrainingManager == nullptr) return false;
  DcrClassCount theCount(&DcrIsCombatClass, true);
  mPlayer->mCivilizationManager->mTrainingManager->ApplyGatherScreen(theCount);
  // A count at 300000 ms puts the next one at 420000 ms.
  mRushCheckTime = static_cast<int32_t>(inNow) + kDcrRushRecheck;
  return theCount.mCount + theCount.mPendingCount < kDcrRushUnits;
}

void KDCPDefenseCommander::CheckBonzaiAttack(uint32_t inNow) {
  // Zero stands for not yet set. The starting delay is in minutes: 10 becomes 600000 ms, before
  // which no citizen rush can start.
  if (mBonzaiCheckTime == 0) mBonzaiCheckTime = mPlayer->mAttackDelayStartingMaximum * 60000;
  if (mPlayer->mFirstAttackComplete == 0 || static_cast<int64_t>(inNow) < mBonzaiCheckTime) return;
  if (mPlayer->mCivilizationManager == nullptr || mPlayer->mCivilizationManager->mTrainingManager == nullptr) return;
  DcrClassCount theBuildings(&DcrIsBuilding, false);
  mPlayer->mCivilizationManager->mTrainingManager->ApplyGatherScreen(theBuildings);
  // Set before the decision, so having enough buildings or finding no enemy also costs the 80
  // second wait.
  mBonzaiCheckTime = static_cast<int32_t>(inNow) + kDcrBonzaiRecheck;
  if (theBuildings.mCount >= mPlayer->mBuildingsForBonzaiAttack) return;
  KDPlayer* const theEnemy = KDPickRandomEnemyPlayer(mPlayer);
  // Player number 0 is nature and is no target for a rush.
  if (theEnemy == nullptr || theEnemy->GetNumber() == 0) return;
  LaunchBonzaiAttack(*theEnemy);
  // Replaces the shorter wait set above. The result of the launch is not looked at, so the five
  // minutes pass even when no citizen was sent.
  mBonzaiCheckTime = static_cast<int32_t>(inNow) + kDcrBonzaiPause;
}

int32_t KDCPDefenseCommander::LaunchBonzaiAttack(KDPlayer& inEnemy) {
  // A nonzero resign time on either side calls the rush off.
  if (!mPlayer->IsHostileToward(inEnemy.GetNumber()) || mPlayer->mResignTime != 0 || inEnemy.mResignTime != 0) return 0;
  KDCPCombatManager* const theCombat = mPlayer->mCombatManager.get();
  if (theCombat == nullptr || mPlayer->mCivilizationManager == nullptr ||
      mPlayer->mCivilizationManager->mTrainingManager == nullptr)
    return 0;
  // The target is chosen before anything is ordered, so without one the citizens keep their work.
  KDComplexUnit* const theTarget = theCombat->ChooseUnitToAttack(&inEnemy);
  if (theTarget == nullptr) return 0;
  // Receives whatever unit was chosen, of any class.
  theCombat->AttackWonder(theTarget);
  DcrClassCount theCitizens(&DcrIsLandCitizen, false);
  mPlayer->mCivilizationManager->mTrainingManager->ApplyGatherScreen(theCitizens);
  // Citizens with an ability of the power use it on the way.
  if (const int32_t theAbility = DcrFindCitizenAbility(*mPlayer, theCitizens.mUnits); theAbility >= 0) {
    // The ability was found on one citizen's class but is offered to all of them, so each is
    // checked for its own class. This pass comes before the move orders, which set a new action on
    // the same units.
    for (KDComplexUnit* theCitizen : theCitizens.mUnits) {
      if (!DcrCanAct(*theCitizen) ||
          !mPlayer->CanResearchTech(theAbility, theCitizen->mUnitClass->mClassID, 1, true, 3, false, true, nullptr, nullptr))
        continue;
      theCitizen->SetAction(kkdIdleActionID);
      theCitizen->mUnitClass->DispatchAction(theCitizen);
      theCitizen->QueueProduction(theAbility, false, true);
    }
  }
  // Armed citizens take copies of one shared goal to the target's tile;
  // the others each their own move there.
  const KDUGLocation theShared(static_cast<float>(theTarget->mTileX), static_cast<float>(theTarget->mTileY), 0.0f, 1, 0, 0,
                               0.0f, 0, 0, 0, 0, 0);
  int32_t theSent = 0;
  for (KDComplexUnit* theCitizen : theCitizens.mUnits) {
    // Tested again because the ability pass may have changed the citizen's state since the
    // gathering.
    if (!DcrCanAct(*theCitizen)) continue;
    std::unique_ptr<KDUnitGoal> theGoal;
    if (theCitizen->mUnitClass->mBaseAttack > 0) {
      // Each citizen needs a goal of its own, since ownership passes to it with the push below.
      theGoal = theShared.Clone();
    } else {
      theGoal = std::make_unique<KDUGLocation>(static_cast<float>(theTarget->mTileX), static_cast<float>(theTarget->mTileY),
                                               0.0f, 1, 0, 0, 0.0f, 0, 0, 0, 0, 0);
    }
    // Pushed to the front so the move comes ahead of the citizen's work, which stays queued behind
    // it. The goal has to be in place before the action is set and dispatched, as the dispatch
    // acts on it at once.
    theCitizen->PushGoalFront(std::move(theGoal), false, 0);
    theCitizen->SetAction(kDcrMoveAction);
    theCitizen->mUnitClass->DispatchAction(theCitizen);
    ++theSent;
  }
  // Zero also when all the citizens were unable to act, although the combat manager has already
  // been given the target.
  return theSent;
}
