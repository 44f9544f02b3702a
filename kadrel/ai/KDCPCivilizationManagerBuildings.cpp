// The civilization manager's buildings: new buildings ordered by demand,
// population buildings, repairs of damaged buildings and the settlements
// filled with citizens to upgrade them.
#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
constexpr int32_t kGateKeeperClass = 366;
constexpr int32_t kUnrepairedTransportSite = 1365;
// For these defines CheckBuildingCounts orders a first building without looking at the demand; the
// others need a positive target.
bool IsProductionDefine(int32_t d) { return d == 6 || d == 7 || d == 8 || d == 9 || d == 11 || d == 12; }
bool MayBuildDocks(int32_t inKind) { return inKind != 27001 && inKind != 27002 && inKind != 27010 && inKind != 27018; }

/// Sends the citizen to repair the building.
void OrderToRepair(KDUnit& ioCitizen, KDUnit& ioBuilding) {
  // A building without a complex unit gets no order. The citizen's own complex unit is
  // dereferenced unchecked, so the caller must pass a citizen that has one.
  if (ioBuilding.mComplexUnit != nullptr) KDSendToBuild(*ioBuilding.mComplexUnit, *ioCitizen.mComplexUnit, 0);
}

/// Sends the citizen to the building; filling a garrison comes with the
/// settlement upgrades, until then the citizen walks there.
void OrderToBuilding(KDUnit& ioCitizen, const KDUnit& inBuilding) {
  // Half a tile is added to aim at the middle of the tile instead of its corner: tile 12 becomes
  // 12.5.
  ioCitizen.mComplexUnit->PushGoalFront(
      std::make_unique<KDUGLocation>(GE2DPoint(static_cast<float>(inBuilding.mTileX) + 0.5f,
                                               static_cast<float>(inBuilding.mTileY) + 0.5f),
                                     0, 0, 0, 0.0f, 0, 0, 0, 0, 0),
      true, 0);
}
}  // namespace

// Goes from define to class to the class's node in the player's tree; a class without a node
// counts as unavailable.
bool KDCPCivilizationManager::HasTechnologyForDefine(int32_t inDefine) const {
  const KDTechTreeNode* const theNode = KDCPClassNode(*mPlayer, Define(inDefine));
  return theNode != nullptr && theNode->IsAvailable();
}

void KDCPCivilizationManager::RequestBuilding(int32_t inClassID, int32_t inForce, int32_t inAtFront) {
  if (inClassID == 0) return;
  mBuildManager->RequestBuilding(inClassID, inForce != 0, inAtFront != 0);
}

// Turns each demand counter into a target number of buildings, compares it with what the player
// has and requests the difference, subject to the rules per define. The early return leaves
// mBuildingCheckDone as it was.
void KDCPCivilizationManager::CheckBuildingCounts() {
  KDComputerPlayer& p = *mPlayer;
  if (p.mBuildRepairEnabled == 0 || !mCanSpendForCivBuildingMaintenance) return;
  const bool theDeathMatch = KDIsDeathMatchGame();
  for (const auto& [d, v] : mBuildingMap) {
    if (!HasTechnologyForDefine(d)) continue;
    // A missing or non-positive demand per building asks for none.
    const int32_t thePer = mUnitToBuildingMap.count(d) != 0 ? mUnitToBuildingMap.at(d) : 0;
    // Rounds a positive demand up, so a started share already asks for a building: demand 7 at 3
    // per building gives 2 + 1 = 3, demand 6 gives 2.
    int32_t theTarget = thePer > 0 ? v / thePer + (v % thePer != 0 ? 1 : 0) : 0;
    const int32_t theMaximum = mMaximumBuildingMap.count(d) != 0 ? mMaximumBuildingMap.at(d) : 0;
    // The cap comes after the rounding; a define missing from the maximum map reads as 0 and so
    // has no limit.
    if (theMaximum > 0 && theMaximum < theTarget) theTarget = theMaximum;
    int32_t theHave = 0;
    // Define 21 is counted and ordered through the class of define 39. When fishing is favoured,
    // the count is set equal to the target, so nothing is needed.
    if (d == 21) {
      theHave = p.mFavorFishingOverFarming != 0 ? theTarget : mTrainingManager->CountUnitsOfClass(Define(39));
    } else {
      int32_t c = Define(d);
      // The comparison is by class, so another define that maps to the same class is also counted
      // under the linked class. Only the count changes; the request below still uses Define(d).
      if (c == Define(33)) {
        const KDUnitClass* const theClass = KDGetUnitClass(c);
        if (theClass != nullptr && theClass->mLinkedClassA) c = theClass->mLinkedClassA.Get()->mClassID;
      }
      theHave = mTrainingManager->CountUnitsOfClass(c);
      // Both classes count towards the one target, because the order below may pick either of
      // them.
      if (d == 16) theHave += mTrainingManager->CountUnitsOfClass(Define(40));
    }
    int32_t theNeed = 0;
    if (IsProductionDefine(d)) {
      // With none standing, the computer player's bonus decides the number, even if the target is
      // 0. After that the target counts: with 1 of 4, a death match orders 3 at once, another game
      // 1 per check.
      if (theHave == 0) {
        theNeed = theDeathMatch ? p.GetDeathMatchMilitaryBuildingBonus() : p.GetMilitaryBuildingBonus();
      } else if (theHave < theTarget) {
        theNeed = theDeathMatch ? theTarget - theHave : 1;
      }
      if (d == 11 && !MayBuildDocks(p.mMapKind)) theNeed = 0;
      if (d == 12 && p.mFirstAttackComplete == 0) theNeed = 0;
      // Defines 8 and 11 wait until the player has a building of define 6 or 7.
      if ((d == 8 || d == 11) && theNeed > 0 &&
          mTrainingManager->CountUnitsOfClass(Define(6)) + mTrainingManager->CountUnitsOfClass(Define(7)) == 0)
        theNeed = 0;
    } else {
      theNeed = theTarget > 0 && theHave < theTarget ? 1 : 0;
      if (d == 33 && mTrainingManager->CountUnitsOfClass(Define(0)) < 2) theNeed = 0;
    }
    // An open request for the class blocks further ones, so repeated checks don't pile up orders
    // for the same gap.
    if (theNeed <= 0 || mBuildManager->HasRequestForClass(Define(d))) continue;
    if (d == 32 && p.mDifficultySlider < 5) continue;
    if (d == 21) {
      // The test above asked about the class of define 21, but define 39's is the one ordered, so
      // its requests and unfinished buildings are checked here.
      if (!mBuildManager->HasRequestForClass(Define(39)) && mTrainingManager->FindUnfinishedBuilding(Define(39)) == nullptr)
        mBuildManager->RequestBuilding(Define(39), true, false);
    } else if (d == 16 && p.GetCivilizationNumber() == 11) {
      float theDraw = 0.0f;
      // The number is drawn only when define 40 has a class. Keep this order of conditions: the
      // draw is synchronized, and an extra or missing one would shift the later draws.
      const bool theSecond = Define(40) != 0 && KDDrawSynchronizedRandom(theDraw) && theDraw > 0.5f;
      mBuildManager->RequestBuilding(theSecond ? Define(40) : Define(16), true, false);
    } else {
      for (int32_t i = 0; i < theNeed; ++i) mBuildManager->RequestBuilding(Define(d), d != 38, false);
    }
  }
  mBuildingCheckDone = true;
}

// Requests at most one building, at the first resource centre in list order that offers a site; if
// none does, nothing is requested.
void KDCPCivilizationManager::RequestPopulationBuilding() {
  const int32_t theHouse = Define(28);
  if (theHouse == 0 || mBuildManager->HasRequestForClass(theHouse) || mTrainingManager->FindUnfinishedBuilding(theHouse) != nullptr)
    return;
  for (const auto& theCentre : mPlayer->mResourceCenters) {
    U2DPoint thePlace;
    if (theCentre != nullptr && theCentre->FindBuildingSite(theHouse, thePlace)) {
      mBuildManager->RequestBuildingAt(theHouse, thePlace.mX, thePlace.mY);
      return;
    }
  }
}

void KDCPCivilizationManager::CheckRepairs() {
  KDComputerPlayer& p = *mPlayer;
  // Works on a copy, since ids are erased from the member while the list is walked. Priority
  // entries come first and skip the damage, class and threat tests below.
  std::vector<uint32_t> theList = mPriorityRepairList;
  for (RTSUnit* theOwn = p.GetFirstUnit(); theOwn != nullptr; theOwn = theOwn->mNextPlayerUnit) {
    auto* const u = dynamic_cast<KDUnit*>(theOwn);
    if (u == nullptr || u->mUnitClass == nullptr || u->mComplexUnit == nullptr || !u->mUnitClass->IsBuilding() ||
        u->mTileX == KDCPBuildManager::kUnset)
      continue;
    const int32_t theMaximum = u->GetMaxHitPoints();
    const KDUnitClass& c = *u->mUnitClass;
    // The maximum is tested first to keep the division from a zero. With a maximum of 100, 79 hit
    // points qualify and 80 do not.
    if (theMaximum <= 0 || static_cast<float>(u->mHitPoints) / static_cast<float>(theMaximum) >= kRepairBelow) continue;
    if (u->mComplexUnit->mContainer != nullptr || c.mClassID == kGateKeeperClass || c.mClassID == kUnrepairedTransportSite) continue;
    if (c.TestFlag(kkdcpOnObjectFlag) || (c.TestFlag(kkdcpWallFlag) && u->mHitPoints <= 1)) continue;
    const U2DPoint theTile{u->mTileX, u->mTileY};
    if (mBuildManager->IsNearBadBuildLocation(theTile) || mBuildManager->IsTileThreatened(theTile)) continue;
    if (std::find(theList.begin(), theList.end(), u->mUnitID) == theList.end()) theList.push_back(u->mUnitID);
  }
  if (theList.empty()) return;
  std::vector<KDUnit*> theFree;
  mTrainingManager->CollectAvailableBuilders(theFree);
  const int32_t theDock = Define(11);
  for (uint32_t theID : theList) {
    KDUnit* const theBuilding = FindUnit(theID);
    if (theFree.empty()) break;
    if (theBuilding == nullptr) continue;
    const U2DPoint theTile{theBuilding->mTileX, theBuilding->mTileY};
    // Sorted anew for each building, as distances change with the target. The stable sort keeps
    // citizens at equal distance in their previous order, so the choice doesn't depend on the
    // library's sort.
    std::stable_sort(theFree.begin(), theFree.end(), [&theTile](const KDUnit* a, const KDUnit* b) {
      return KDCPSquaredDistance({a->mTileX, a->mTileY}, theTile) < KDCPSquaredDistance({b->mTileX, b->mTileY}, theTile);
    });
    const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(theTile.mX, theTile.mY);
    // Takes the nearest citizen whose continent is linked to the building's; for the class of
    // define 11 the nearest one is taken without that test.
    const auto theRepairer = std::find_if(theFree.begin(), theFree.end(), [&](const KDUnit* inCitizen) {
      if (theBuilding->mUnitClass->mClassID == theDock) return true;
      const KDAIContinent* const theOwn = gContinentManager.GetContinentAtTile(inCitizen->mTileX, inCitizen->mTileY);
      return gContinentManager.AreContinentsLinkedForUnit(inCitizen, theOwn, theContinent);
    });
    if (theRepairer == theFree.end()) continue;
    KDUnit* const theCitizen = *theRepairer;
    // The citizen was copied out first because erasing invalidates the iterator. Removing him
    // keeps one citizen from being sent to two buildings.
    theFree.erase(theRepairer);
    OrderToRepair(*theCitizen, *theBuilding);
    // A priority id leaves the member list only once a citizen is ordered; for a building found by
    // the scan alone this does nothing.
    std::erase(mPriorityRepairList, theID);
  }
}

void KDCPCivilizationManager::CheckSettlementUpgrade() {
  if (!mBuildManager->HasStartingPosition()) return;
  if (KDUnit* theSettlement = FindUnit(mSettlementUpgrading); theSettlement != nullptr && theSettlement->mHitPoints < 1)
    CancelSettlementUpgrade();
  // Filling a settlement's garrison needs the garrison order of the work
  // goals; until it exists no upgrade is started.
}

void KDCPCivilizationManager::GarrisonSettlement(KDUnit* inBuilding) {
  if (inBuilding != nullptr) mSettlementUpgrading = inBuilding->mUnitID;
}

void KDCPCivilizationManager::SendCitizenToGarrison(KDUnit* inBuilding, KDUnit* inCitizen) {
  // OrderToBuilding relies on this check of the citizen's complex unit.
  if (inBuilding != nullptr && inCitizen != nullptr && inCitizen->mComplexUnit != nullptr) OrderToBuilding(*inCitizen, *inBuilding);
}

// Clears only the id passed by reference; orders already given to citizens stay as they are.
void KDCPCivilizationManager::CancelUpgrade(uint32_t& ioBuilding) { ioBuilding = 0; }

void KDCPCivilizationManager::CancelSettlementUpgrade() { CancelUpgrade(mSettlementUpgrading); }

void KDCPCivilizationManager::CancelTownCenterUpgrade() { CancelUpgrade(mTownCenterUpgrading); }
