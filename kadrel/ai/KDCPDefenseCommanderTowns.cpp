// The defence commander's town defence: the room left for defenders, the
// periodic defence of the most threatened town (or build-up troops sent at
// an enemy), new town-defence groups, and help sent to allies' towns.
#include "kadrel/ai/KDCPDefenseCommander.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "kadrel/ai/KDAIFOUnitScreeners.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDCPUnitRequirement.h"
#include "kadrel/ai/KDCPUnitSelector.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {

/// RandomInt(low, high) of the synchronized generator.
int32_t DctDrawInt(int32_t inLow, int32_t inHigh) { return RTSPhysics::RandomIntFromDraw(KDCPOTODraw(), inLow, inHigh); }

/// The subgroup kinds whose units count as defenders.
bool DctIsDefendingKind(int32_t inKind) {
  return inKind == KDCPAttackSubGroup::kLand || inKind == KDCPAttackSubGroup::kAir ||
         inKind == KDCPAttackSubGroup::kHelicopter || inKind == KDCPAttackSubGroup::kSea ||
         inKind == KDCPAttackSubGroup::kSubmarine;
}

/// A town location: its centre, the town as area, its owner as player.
KDCPAGTask DctTownTask(const KDTown& inTown, KDPlayer* inEnemy) {
  KDCPAGTask theTask;
  theTask.mLocation.mPoint = inTown.GetCentrePoint();
  theTask.mLocation.mAreaType = KDCPILocation::kTown;
  theTask.mLocation.mAreaID = inTown.GetTownID();
  // A town without an owner gives player index 0 rather than dereferencing null.
  theTask.mLocation.mPlayerIndex = inTown.GetOwner() != nullptr ? static_cast<int32_t>(inTown.GetOwner()->GetNumber()) : 0;
  theTask.mTargetPlayer = inEnemy;
  theTask.mKind = 1;
  theTask.mValid = 1;
  return theTask;
}

}  // namespace

bool KDCPDefenseCommander::IsDefending(const KDCPAttackGroup& inGroup, const KDCPAttackSubGroup& inSubGroup) {
  // Continent groups are the home guard; task groups defend only when the
  // commander gave them a role.
  return !inGroup.IsTaskGroup() || inSubGroup.GetDefenseRole() != 0;
}

// Room left for defenders, in population points. The costs of all defending units are summed and
// compared, as a share of the military allowance, with the player's defence fraction. With an
// allowance of 10, a fraction of 0.25 and no defenders the result is ceil(10 * 0.25) = 3; with
// defenders costing 4 the share is 0.4 and the result is 0. The callers take 0 as "send nobody".
int32_t KDCPDefenseCommander::GetDefenseCapacity() const {
  if (mAttackCommander == nullptr || mPlayer->mCombatManager == nullptr) return 0;
  int32_t theSum = 0;
  for (const auto& theGroup : mAttackCommander->GetGroups()) {
    for (const KDCPAttackSubGroup* theSub : theGroup->GetSubGroups()) {
      if (theSub == nullptr || !DctIsDefendingKind(theSub->GetKind()) || !IsDefending(*theGroup, *theSub)) continue;
      for (const KDComplexUnit* theUnit : theSub->GetUnits()) {
        if (theUnit == nullptr) continue;
        theSum += mPlayer->GetPopulationCost(theUnit->mUnitClass);
        // Passengers are added to their transport's cost, one level deep: what a passenger itself
        // carries is not counted.
        for (const KDComplexUnit* theCargo : theUnit->mPassengers)
          if (theCargo != nullptr) theSum += mPlayer->GetPopulationCost(theCargo->mUnitClass);
      }
    }
  }
  const int32_t m = mPlayer->mCombatManager->GetMilitaryAllowance();
  // Keeps the division below away from a zero allowance and the share from turning negative.
  if (m <= 0) return 0;
  const float theShare = static_cast<float>(theSum) / static_cast<float>(m);
  const float thePercent = mPlayer->mMaxMilitaryUnitsOnDefensePercent;
  if (theShare >= thePercent) return 0;
  // Rounded up, so that any remaining share, however small, leaves room for at least 1.
  return static_cast<int32_t>(std::ceil(static_cast<float>(m) * (thePercent - theShare)));
}

// Returns the id of the chosen town and fills owner, town, threat and enemy of ioPackage; 0 means
// no town, and ioPackage is then left as it came. Only a threat above 0 makes a town the most
// threatened one. For a friendly ally a town without a package can stand in when none is
// threatened.
int32_t KDCPDefenseCommander::FindMostThreatenedTown(KDPlayer& inOwner, KDCPMilitaryAidPackage& ioPackage,
                                                     int16_t inContinent) {
  std::vector<const KDTown*> theTowns;
  for (uint32_t i = 0; i < inOwner.GetTownCount(); ++i) {
    const KDTown* const theTown = inOwner.GetTown(i);
    if (theTown != nullptr && (inContinent == 0 || theTown->mRegionId == static_cast<uint16_t>(inContinent)))
      theTowns.push_back(theTown);
  }
  // Sorting by id makes the result independent of the order in which the owner lists its towns.
  // The walk below runs from the highest id down and replaces the best only on a strictly greater
  // threat, so the highest id wins a tie: ids 3, 7 and 9 with threats 2, 5 and 5 give 9.
  std::stable_sort(theTowns.begin(), theTowns.end(),
                   [](const KDTown* a, const KDTown* b) { return a->GetTownID() < b->GetTownID(); });
  const bool theAllied = &inOwner != mPlayer && !mPlayer->IsHostileToward(inOwner.GetNumber());
  const KDTown* theBest = nullptr;
  const KDTown* theAlly = nullptr;
  float theBestThreat = 0.0f;
  int32_t theBestEnemy = -1;
  for (auto t = theTowns.rbegin(); t != theTowns.rend(); ++t) {
    float theThreat = 0.0f;
    int32_t theEnemy = -1;
    const auto theFound = mAidPackages.find((*t)->GetTownID());
    // A package already held for this town and this owner supplies its stored threat and enemy;
    // the threat is evaluated afresh only for the other towns.
    if (theFound != mAidPackages.end() && theFound->second->GetOwner() == &inOwner) {
      theThreat = theFound->second->mThreat;
      theEnemy = theFound->second->mStrongestEnemy;
    } else {
      theThreat = EvaluateTownThreat(**t, theEnemy, nullptr);
      if (theAllied && theAlly == nullptr) theAlly = *t;
    }
    if (theThreat > theBestThreat) {
      theBest = *t;
      theBestThreat = theThreat;
      theBestEnemy = theEnemy;
    }
  }
  if (theBest == nullptr && theAlly == nullptr) return 0;
  const KDTown* const theChosen = theBest != nullptr ? theBest : theAlly;
  ioPackage.mOwner = &inOwner;
  ioPackage.mTownID = theChosen->GetTownID();
  ioPackage.mThreat = theBestThreat;
  ioPackage.mStrongestEnemy = theBest != nullptr ? theBestEnemy : -1;
  return theChosen->GetTownID();
}

// Appends to ioUnits without clearing it. Subgroup kind and IsDefending are not tested here; apart
// from disbanded groups and subgroups of the held role, the choice is left to the screen.
void KDCPDefenseCommander::GatherDefendingUnits(const KDCPUSGatherUnitsFromDefendingGroups& inScreen,
                                                std::vector<KDComplexUnit*>& ioUnits) const {
  static constexpr int32_t kHeldRole = 2;
  if (mAttackCommander == nullptr) return;
  std::vector<KDComplexUnit*> theUnits;
  for (const auto& theGroup : mAttackCommander->GetGroups()) {
    if (theGroup == nullptr || theGroup->mDisbanded != 0) continue;
    for (const KDCPAttackSubGroup* theSub : theGroup->GetSubGroups()) {
      if (theSub != nullptr && theSub->GetDefenseRole() != kHeldRole)
        theUnits.insert(theUnits.end(), theSub->GetUnits().begin(), theSub->GetUnits().end());
    }
  }
  // The screen sees the units last to first, so the accepted ones are appended in the reverse of
  // group order.
  for (auto u = theUnits.rbegin(); u != theUnits.rend(); ++u)
    if (*u != nullptr && inScreen.Accepts(**u)) ioUnits.push_back(*u);
}

// Creates one group of a single, randomly drawn unit class, sized by the free defence capacity,
// with a random enemy as target. Nothing is created when there is no class, no room or no enemy.
void KDCPDefenseCommander::BuildUpDeathMatchDefense() {
  static constexpr int32_t kMaximumBuildUp = 30;
  if (mAttackCommander == nullptr) return;
  // A population limit of 0 is recomputed first, before the unit types are collected and the
  // capacity is read.
  if (mPlayer->GetPopulationLimit(false) == 0) mPlayer->RecomputePopulationLimit();
  std::map<int32_t, std::vector<int32_t>> theFamilies;
  mPlayer->CollectUnitTypesByAIFamily(theFamilies, KDAIFOGatherAllDeathMatchDefenseBuildUpUnits(mPlayer));
  std::vector<int32_t> theClasses;
  // The map yields families in ascending key order, which gives the list a fixed order. The
  // synchronized draw picks by index, so a different order would pick a different class from the
  // same draw.
  for (const auto& [theFamily, theIDs] : theFamilies) theClasses.insert(theClasses.end(), theIDs.begin(), theIDs.end());
  // Must precede the draw: an empty list would make its upper bound -1 and leave nothing to index.
  if (theClasses.empty()) return;
  const int32_t theClass = theClasses[static_cast<size_t>(DctDrawInt(0, static_cast<int32_t>(theClasses.size()) - 1))];
  // A capacity of 45 is cut to 30, one of 12 stays 12. The class draw has already been made here,
  // so it is used up even when there is no room; moving it would shift the later synchronized
  // draws.
  const int32_t theCount = std::min(GetDefenseCapacity(), kMaximumBuildUp);
  if (theCount <= 0) return;
  KDPlayer* const theEnemy = KDPickRandomEnemyPlayer(mPlayer);
  if (theEnemy == nullptr) return;
  KDCPCombatStrategy theStrategy;
  theStrategy.mPurpose = 5;
  theStrategy.mGroupSize = theCount;
  theStrategy.mFillWithFavorites = false;
  KDCPUnitRequirement& theRequirement = theStrategy.mUnitRequirements.emplace_back();
  theRequirement.mKind = 3;
  theRequirement.mObjectType = theClass;
  // Equal bounds ask for exactly theCount units of the class.
  theRequirement.mMinimumCount = theRequirement.mMaximumCount = theCount;
  KDCPAGTask theTask;
  theTask.mTargetPlayer = theEnemy;
  mAttackCommander->CreateAttackGroupFromStrategy(theTask, theStrategy, {});
}

// One pass of the periodic defence. If there is room, a single draw chooses between build-up
// troops and a town guard: with a chance of 0.3, a draw of 0.3 or more sends build-up troops and a
// lower one looks after a town. Without room no draw is made.
void KDCPDefenseCommander::DefendTowns(uint32_t inNow) {
  if (GetDefenseCapacity() > 0 && mAttackCommander != nullptr) {
    if (KDCPOTODraw() >= mPlayer->mChanceDefendingBuildUpTroopsWillBeTownGuard) {
      // Build-up troops: a default group sent at an enemy, counted as
      // defenders while they gather.
      KDPlayer* const theEnemy = KDPickRandomEnemyPlayer(mPlayer);
      if (theEnemy != nullptr) {
        KDCPAGTask theTask;
        theTask.mTargetPlayer = theEnemy;
        KDCPAttackGroup* const theGroup = mAttackCommander->CreateAttackGroup(theTask, 1);
        // A role other than 0 makes IsDefending accept these subgroups even in a task group, so
        // GetDefenseCapacity charges them against the room left.
        if (theGroup != nullptr)
          for (KDCPAttackSubGroup* theSub : theGroup->GetSubGroups())
            if (theSub != nullptr) theSub->SetDefenseRole(1);
      }
    } else {
      KDCPMilitaryAidPackage theProbe;
      // Region 0 searches all of the player's towns.
      const int32_t theTownID = FindMostThreatenedTown(*mPlayer, theProbe, 0);
      if (theTownID != 0 && theProbe.mThreat > 0.0f) {
        CreateTownAidPackage(*mPlayer, theTownID, inNow, true);
      } else if (theTownID != 0) {
        // No town is threatened: guard one of the three dearest, now and
        // then another than the dearest.
        std::vector<const KDTown*> theTowns;
        for (uint32_t i = 0; i < mPlayer->GetTownCount(); ++i)
          if (mPlayer->GetTown(i) != nullptr) theTowns.push_back(mPlayer->GetTown(i));
        std::stable_sort(theTowns.begin(), theTowns.end(),
                         [](const KDTown* a, const KDTown* b) { return a->mTownCost > b->mTownCost; });
        if (theTowns.size() > 3) theTowns.resize(3);
        if (!theTowns.empty() && KDCPOTODraw() <= 0.25f) {
          for (size_t k = 1; k < theTowns.size(); ++k)
            std::swap(theTowns[k], theTowns[static_cast<size_t>(DctDrawInt(0, static_cast<int32_t>(k)))]);
        }
        if (!theTowns.empty()) CreateTownAidPackage(*mPlayer, theTowns.front()->GetTownID(), inNow, true);
      }
    }
  }
  // The next time is set whether or not anything was sent. A negative timer counts as 0; added
  // unsigned, it would otherwise put the next time before inNow.
  const int32_t theTimer = KDIsDeathMatchGame() ? mPlayer->GetDeathMatchDefenseTimer() : mPlayer->GetDefenseTimer();
  mNextDefenceTime = static_cast<int32_t>(inNow + static_cast<uint32_t>(std::max(theTimer, 0)));
}

// Creates a group at the town and records its subgroups in the package by id, not by pointer. True
// means at least one subgroup was recorded.
bool KDCPDefenseCommander::BuildTownDefenseGroup(KDCPMilitaryAidPackage& ioPackage, const KDTown& inTown) {
  if (mAttackCommander == nullptr) return false;
  KDCPCombatStrategy theStrategy;
  theStrategy.mPurpose = 1;
  theStrategy.RequireKinds({2, 5, 0});
  // An enemy of -1 (none found) or 0 becomes a null target; the test also keeps -1 from being cast
  // to a huge player number.
  KDPlayer* const theEnemy = ioPackage.mStrongestEnemy > 0
                                 ? gWorld.GetKDPlayer(static_cast<uint32_t>(ioPackage.mStrongestEnemy))
                                 : nullptr;
  KDCPAttackGroup* const theGroup =
      mAttackCommander->CreateAttackGroupFromStrategy(DctTownTask(inTown, theEnemy), theStrategy, {});
  if (theGroup == nullptr) return false;
  bool theAdded = false;
  for (KDCPAttackSubGroup* theSub : theGroup->GetSubGroups()) {
    if (theSub == nullptr) continue;
    // Role 3 counts as defending for IsDefending and differs from the held role 2 that
    // GatherDefendingUnits leaves out.
    theSub->SetDefenseRole(3);
    ioPackage.mSubGroupIDs.push_back(theSub->GetID());
    theAdded = true;
  }
  return theAdded;
}

// Helps at most one allied town per call and returns after the first package requested. It
// shuffles a copy, so the order of mAllies is untouched.
void KDCPDefenseCommander::AidAllies(uint32_t inNow) {
  std::vector<KDPlayer*> theAllies = mPlayer->mAllies;
  // The argument is a draw rounded to a whole number: 0.3 gives 0, 0.7 gives 1.
  KDCPOTOShuffle(theAllies, static_cast<uint32_t>(std::floor(KDCPOTODraw() + 0.5f)));
  for (auto a = theAllies.rbegin(); a != theAllies.rend(); ++a) {
    KDPlayer* const theAlly = *a;
    if (theAlly == nullptr || theAlly == mPlayer) continue;
    // Computer-controlled allies with a slider below 4 get no help; an ally without a computer
    // player passes this test.
    if (theAlly->mComputerPlayer != nullptr && theAlly->mComputerPlayer->mDifficultySlider < 4) continue;
    KDCPMilitaryAidPackage theProbe;
    int32_t theTownID = FindMostThreatenedTown(*theAlly, theProbe, 0);
    if (theTownID == 0) {
      for (uint32_t i = theAlly->GetTownCount(); i-- > 0;) {
        const KDTown* const theTown = theAlly->GetTown(i);
        if (theTown != nullptr && theTown->GetPointCount() > 2 && mAidPackages.count(theTown->GetTownID()) == 0) {
          theTownID = theTown->GetTownID();
          break;
        }
      }
    }
    // A town that already has a package is not given a second one; the next ally is tried instead.
    if (theTownID == 0 || mAidPackages.count(theTownID) != 0) continue;
    const bool theFriendly = theAlly != mPlayer && !mPlayer->IsHostileToward(theAlly->GetNumber());
    if (mPlayer->mMinimumJeopardyLevelOfTown >= theProbe.mThreat && !theFriendly) continue;
    if (GetDefenseCapacity() <= 0) continue;
    CreateTownAidPackage(*theAlly, theTownID, inNow, false);
    return;
  }
}
