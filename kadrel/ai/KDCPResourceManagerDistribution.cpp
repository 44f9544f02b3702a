// The resource manager's distribution pass: idle gatherers are sorted back
// to their kinds, over-staffed kinds give one up, idle workers and boats go
// where targets are missed (food in a fixed order of sources, wood, stone
// and gold), the rest take leftover work; remote mines are reached by
// transport.
#include <algorithm>
#include <memory>

#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// This value is compared with a unit class's mKind, while the animal value below is compared with
// mFamily, so the two belong to different fields and cannot be tested the same way.
constexpr int32_t kRmdBoatKind = 22;
constexpr int32_t kRmdAnimalFamily = 17;
constexpr int32_t kRmdGatherAction = 4023;
constexpr int32_t kRmdReleaseAction = 4024;
constexpr int32_t kRmdReturnAction = 8009;
constexpr int32_t kRmdBuildAction = 8017;
constexpr int32_t kRmdFarmAction = 4028;
constexpr uint32_t kRmdFarmFlag = 53;
constexpr uint32_t kRmdFoodSiteFlag = 21;
constexpr int32_t kRmdMaxTransports = 4;

// Stores the action first, then lets the unit's class act on it in the same call. A unit without a
// class keeps the stored action but nothing is dispatched for it.
void RmdSetAndDispatch(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

// Looks at the current goal alone. The cast gives null both for a unit with no goal and for one
// whose current goal is of another type, so callers must test the result.
KDUGGather* RmdGatherGoal(const KDComplexUnit& inUnit) { return dynamic_cast<KDUGGather*>(inUnit.mCurrentGoal); }

int32_t RmdKindOf(const KDUnit* inUnit) { return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mKind : 0; }

// Decides whether DistributeMines may go on to ship workers after mines in reach have been filled;
// on other map kinds it stops there.
bool RmdIsIslandMap(int32_t inMapKind) { return inMapKind == 27004 || inMapKind == 27011; }

/// Takes the first worker off the idle list.
KDComplexUnit* RmdTakeFirst(std::vector<KDComplexUnit*>& ioIdle) {
  // The list must not be empty, since front() on an empty vector is undefined. Erasing at the
  // front keeps the others in order, so the next call hands out the next worker.
  KDComplexUnit* const theFirst = ioIdle.front();
  ioIdle.erase(ioIdle.begin());
  return theFirst;
}
}  // namespace

int32_t KDCPResourceManager::CountPassengers(int32_t inCapacity, int32_t inPassengerSize) {
  // Whole division drops the remainder: a capacity of 20 with size 3 gives 6. The lower bound of 1
  // also prevents a division by zero, so size 0 gives 20.
  return inCapacity / std::max(1, inPassengerSize);
}

// The order matters. ResortIdle first makes the deque sizes fit what units really do,
// ReleaseSurplus compares those sizes with the targets, and only then are idle workers gathered
// into two local lists. The steps after that take units off these lists as they use them, so
// whatever is still listed at the end goes to the leftover calls.
void KDCPResourceManager::DistributeGatherers() {
  ResortIdle();
  ReleaseSurplus();
  std::vector<KDComplexUnit*> theIdle;
  std::vector<KDComplexUnit*> theBoats;
  CollectIdleWorkers(theIdle, theBoats);
  // Without an idle land worker the loop is skipped, also for food; idle boats then get their fish
  // from AssignLeftoverBoats alone.
  if (!theIdle.empty()) {
    for (int32_t k = kFood; k <= kIron; ++k) {
      // Both sides are widened to signed 64 bits because the target and the deque size are
      // unsigned: a target of 3 with 5 gatherers must give -2, which is clamped to 0 below, and
      // not a huge number.
      const int64_t theMissing = static_cast<int64_t>(mGathererDistribution[static_cast<size_t>(k)]) -
                                 static_cast<int64_t>(mGatherers[static_cast<size_t>(k)].size());
      int32_t n = 0;
      if (k == kFood) {
        if (theMissing > 0) RequestFishingBoat(static_cast<int32_t>(theBoats.size()));
        // Food may be served by boats as well as land workers, so both lists bound n; the other
        // kinds are bounded by land workers alone. With 6 missing, 1 boat and 3 workers, n is 4.
        // The sizes are read anew for each kind, so food has first claim on the workers.
        n = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(theMissing, 0),
                                                   static_cast<int64_t>(theBoats.size() + theIdle.size())));
      } else {
        n = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(theMissing, 0), static_cast<int64_t>(theIdle.size())));
      }
      if (n == 0) continue;
      if (k == kFood) DistributeFood(n, theIdle, theBoats);
      if (k == kWood && !theIdle.empty()) {
        // One tree is looked up for the whole batch, measured from the first worker. If none is
        // found, the workers stay on the list for later kinds and the leftovers.
        if (KDComplexUnit* theTree = FindTree(n, theIdle.front()); theTree != nullptr) {
          for (int32_t i = std::min<int32_t>(n, static_cast<int32_t>(theIdle.size())); i > 0; --i)
            AssignToGather(RmdTakeFirst(theIdle), theTree, nullptr);
        }
      }
      if (k == kStone || k == kGold) DistributeMines(k, n, theIdle);
    }
  }
  if (!theIdle.empty()) AssignLeftoverGatherers(theIdle);
  if (!theBoats.empty()) AssignLeftoverBoats(theBoats);
}

void KDCPResourceManager::ResortIdle() {
  // Works on a copy because AddToDeque changes the deques, and changing deque 0 during the loop
  // would invalidate its iterators.
  const std::deque<uint32_t> theIdle = mGatherers[0];
  for (uint32_t theID : theIdle) {
    const KDComplexUnit* const theUnit = FindUnit(theID);
    if (theUnit == nullptr) continue;
    if (const KDUGGather* theGather = RmdGatherGoal(*theUnit); theGather != nullptr && theGather->GetResource() != nullptr) {
      // The load decides before the site does: a unit carrying wood whose goal points at a gold
      // mine is filed under wood. The site's kind counts only when the carried type is 0.
      AddToDeque(theUnit->mCarriedResourceType != 0 ? theUnit->mCarriedResourceType
                                                    : KDCPResourceManager::KindOfSite(theGather->GetResource()),
                 theID);
      continue;
    }
    // A hunter may have an attack goal in front instead of a gather goal. If its target is an
    // animal, it is counted as a food gatherer, or food would look short of workers.
    const auto* const theAttack = dynamic_cast<const KDUGAttackUnit*>(theUnit->mCurrentGoal);
    const KDUnit* const theTarget = theAttack != nullptr ? theAttack->GetTargetUnit() : nullptr;
    if (theTarget != nullptr && theTarget->mUnitClass != nullptr && theTarget->mUnitClass->mFamily == kRmdAnimalFamily)
      AddToDeque(kFood, theID);
  }
}

// Gives up at most one gatherer per kind in a pass, so a kind with 5 gatherers and a target of 3
// needs at least two passes to come down. The function does not itself take the unit off its
// deque; it only ends its work so that CollectIdleWorkers can find it.
void KDCPResourceManager::ReleaseSurplus() {
  for (int32_t k = 0; k < kKinds; ++k) {
    const auto& theDeque = mGatherers[static_cast<size_t>(k)];
    if (theDeque.size() <= mGathererDistribution[static_cast<size_t>(k)]) continue;
    KDComplexUnit* theLeast = nullptr;
    for (uint32_t theID : theDeque) {
      KDComplexUnit* const theUnit = FindUnit(theID);
      if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theUnit->mContainer != nullptr) continue;
      // The smallest load is chosen so that little gathered work is at stake; on a tie the earlier
      // unit in the deque stays chosen. Loads of 120, 40 and 70 pick the 40.
      if (theLeast == nullptr || theUnit->mCarriedAmount < theLeast->mCarriedAmount) theLeast = theUnit;
    }
    // Since this is the smallest load, reaching the limit here means that the other candidates
    // reach it too, and the kind releases nobody.
    if (theLeast == nullptr || theLeast->mCarriedAmount >= kKeepCarrying) continue;
    KDUGGather* const theGoal = RmdGatherGoal(*theLeast);
    if (theGoal == nullptr) continue;
    if (theGoal->GetResource() != nullptr) {
      // The release is dispatched while the goal still holds its resource; the resource is cleared
      // afterwards. A gather goal without a resource is what CollectIdleWorkers looks for once the
      // unit's action is idle.
      RmdSetAndDispatch(*theLeast, kRmdReleaseAction);
      theGoal->SetResource(nullptr);
    } else if (theGoal->GetStorage() != nullptr && theGoal->GetStorage()->mIsComplete != 0) {
      // The worker has already lost its site but has a finished drop-off, so it is sent back there
      // instead of being released.
      RmdSetAndDispatch(*theLeast, kRmdReturnAction);
    }
  }
}

void KDCPResourceManager::CollectIdleWorkers(std::vector<KDComplexUnit*>& outLand, std::vector<KDComplexUnit*>& outBoats) {
  // Walks the deques of every kind, not just the idle one, because a gatherer that lost its site
  // can still be listed under its old kind.
  for (int32_t k = 0; k < kKinds; ++k) {
    for (uint32_t theID : mGatherers[static_cast<size_t>(k)]) {
      KDComplexUnit* const theUnit = FindUnit(theID);
      if (theUnit == nullptr) continue;
      const KDUGGather* const theGather = RmdGatherGoal(*theUnit);
      if (RmdKindOf(theUnit) == kRmdBoatKind) {
        // Boats are taken from deque 0 only, and the continue below keeps them out of the land
        // list whatever their state.
        if (k == 0 && theGather == nullptr && theUnit->GetActionID() == kkdIdleActionID) outBoats.push_back(theUnit);
        continue;
      }
      if (theUnit->mContainer != nullptr || theUnit->mHitPoints <= 0 || !theUnit->IsPlacedOnMap()) continue;
      // Idle: no goal at all, or a gathering goal that lost its resource.
      const bool theNoGoal = theUnit->mCurrentGoal == nullptr;
      // The idle action is required as well, so a worker without a site that is still busy, such
      // as one sent to its drop-off by ReleaseSurplus, is left to finish.
      const bool theLostResource = theGather != nullptr && theGather->GetResource() == nullptr &&
                                   theUnit->GetActionID() == kkdIdleActionID;
      if (theNoGoal || theLostResource) outLand.push_back(theUnit);
    }
  }
}

// Can be reached twice in one pass, from DistributeGatherers and from DistributeFood; the timer
// set at the end makes the second call return early.
void KDCPResourceManager::RequestFishingBoat(int32_t) {
  KDComputerPlayer& p = Player();
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  const int32_t theBoatClass = Define(18);
  if (p.mFavorFishingOverFarming == 0 || theBoatClass == 0) return;
  if (theTraining.CountUnitsOfClass(theBoatClass) >= kMaxFishingBoats) return;
  const uint32_t theNow = KDGetGameClock();
  if (theNow < mNextFishingBoatUpdateTime) return;
  if (!theTraining.IsClassQueued(theBoatClass)) theTraining.QueueUnits(theBoatClass, 1, 0, 0);
  // The timer moves on even when a boat was already queued, so a call at 100000 blocks further
  // requests until 130000. The early returns above leave it untouched.
  mNextFishingBoatUpdateTime = theNow + kFishingBoatPeriod;
}

// Returns the part of n still to be placed, which DistributeFood hands to its next source. theLeft
// is capped by the workers at hand, while n keeps the full demand.
int32_t KDCPResourceManager::FillFoodSites(int32_t n, bool inRequireMain, bool inNearStart, bool inFlagTest,
                                           std::vector<KDComplexUnit*>& ioIdle) {
  const int32_t m = MaxWorkers();
  int32_t theLeft = std::min<int32_t>(n, static_cast<int32_t>(ioIdle.size()));
  KDComplexUnit* theSite = FindFoodSite(inRequireMain, inNearStart, nullptr);
  while (theSite != nullptr && theLeft > 0 && !ioIdle.empty()) {
    // A full site triggers one new search. If that finds nothing or again a full site, the loop
    // ends; otherwise the same full site could come back for ever.
    if (gWorld.GetUnitCounter(theSite) >= m) {
      theSite = FindFoodSite(inRequireMain, inNearStart, nullptr);
      if (theSite == nullptr || gWorld.GetUnitCounter(theSite) >= m) break;
      continue;
    }
    KDComplexUnit* const theWorker = ioIdle.front();
    const KDUGGather* const theGoal = RmdGatherGoal(*theWorker);
    const KDUnit* const theOld = theGoal != nullptr ? theGoal->GetResource() : nullptr;
    // With the flag test on, a worker whose gather goal still points at a flagged food site is
    // taken off the list without a new order and without counting against n.
    if (inFlagTest && theOld != nullptr && theOld->mUnitClass != nullptr && theOld->mUnitClass->TestFlag(kRmdFoodSiteFlag)) {
      ioIdle.erase(ioIdle.begin());
      continue;
    }
    // The counter is remembered because AssignToGather returns nothing: an unchanged counter
    // together with a missing gather goal shows that the worker was turned away.
    const int32_t theBefore = gWorld.GetUnitCounter(theSite);
    AssignToGather(RmdTakeFirst(ioIdle), theSite, nullptr);
    --theLeft;
    --n;
    // A site the worker could not reach takes nobody more.
    if (gWorld.GetUnitCounter(theSite) == theBefore && RmdGatherGoal(*theWorker) == nullptr) break;
  }
  return n;
}

int32_t KDCPResourceManager::HuntAnimals(int32_t n, bool inNear, std::vector<KDComplexUnit*>& ioIdle) {
  std::vector<KDComplexUnit*> theAnimals;
  FindHuntableAnimals(n, inNear, theAnimals);
  // Sends one worker per animal. If the first worker stands in another path area than the animal,
  // the animal is skipped and the same worker is tried on the next one. With n at 3 and two
  // animals in reach, 1 is returned.
  for (KDComplexUnit* theAnimal : theAnimals) {
    if (n <= 0 || ioIdle.empty()) break;
    const U2DPoint theWorkerTile{ioIdle.front()->mTileX, ioIdle.front()->mTileY};
    if (gContinentManager.GetPathAreaIdAtPoint(theWorkerTile, 2) !=
        gContinentManager.GetPathAreaIdAtPoint({theAnimal->mTileX, theAnimal->mTileY}, 2))
      continue;
    AssignToGather(RmdTakeFirst(ioIdle), theAnimal, nullptr);
    --n;
  }
  return n;
}

void KDCPResourceManager::DistributeFood(int32_t n, std::vector<KDComplexUnit*>& ioIdle,
                                         std::vector<KDComplexUnit*>& ioBoats) {
  KDComputerPlayer& p = Player();
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  const bool theFavorFishing = p.mFavorFishingOverFarming != 0;
  std::vector<KDUnit*> theFields;
  theTraining.GetUnitsOfClass(Define(39), theFields);
  // 1. Finished fields nobody works.
  int32_t theLimit = std::min<int32_t>(n, static_cast<int32_t>(ioIdle.size()));
  for (KDUnit* theField : theFields) {
    if (theLimit <= 0 || n <= 0 || ioIdle.empty()) break;
    // A field takes a single worker here, so one with a counter above 0 is passed over.
    if (theField->mComplexUnit == nullptr || theField->mComplexUnit->mIsComplete == 0 || gWorld.GetUnitCounter(theField) > 0)
      continue;
    AssignToGather(RmdTakeFirst(ioIdle), theField->mComplexUnit, nullptr);
    --n;
    --theLimit;
  }
  // 2. Unfinished fields get builders (they do not count against n).
  if (!theFavorFishing) {
    // Worked out again because the first step may have used up workers. With n at 4, 6 idle
    // workers and 3 unfinished fields, 3 become builders, n stays 4 and 3 workers remain for the
    // sources below.
    theLimit = std::min<int32_t>(n, static_cast<int32_t>(ioIdle.size()));
    const KDTechTreeNode* const theFieldNode = KDCPClassNode(p, Define(39));
    for (KDUnit* theField : theFields) {
      if (theLimit <= 0 || ioIdle.empty() || theFieldNode == nullptr || !theFieldNode->IsAvailable()) break;
      if (theField->mComplexUnit == nullptr || theField->mComplexUnit->mIsComplete != 0) continue;
      KDComplexUnit* const theWorker = RmdTakeFirst(ioIdle);
      theWorker->PushGoalFront(std::make_unique<KDUGBuildRepair>(&p, theField->mComplexUnit, 1), true, 0);
      RmdSetAndDispatch(*theWorker, kRmdBuildAction);
      --theLimit;
    }
  }
  // Captures n and the list by reference, so each test below sees what the step before it has used
  // up.
  const auto Open = [&] { return n > 0 && !ioIdle.empty(); };
  // 3. to 6. Food sites and game, nearest first.
  if (Open()) n = FillFoodSites(n, true, true, true, ioIdle);
  if (Open()) n = HuntAnimals(n, true, ioIdle);
  if (Open()) n = FillFoodSites(n, false, true, false, ioIdle);
  if (Open()) n = FillFoodSites(n, false, false, false, ioIdle);
  if (Open()) n = HuntAnimals(n, false, ioIdle);
  // 7. Fish for the boats.
  if (n > 0 && theFavorFishing) {
    // Counted afresh, since the assignments above may have added units to the food deque.
    const int64_t theMissing = static_cast<int64_t>(mGathererDistribution[kFood]) - static_cast<int64_t>(mGatherers[kFood].size());
    if (static_cast<int64_t>(ioBoats.size()) < theMissing) RequestFishingBoat(static_cast<int32_t>(ioBoats.size()));
    for (size_t i = ioBoats.size(); i > 0 && !ioBoats.empty(); --i) {
      KDComplexUnit* const theDock = FindNearestDock(*ioBoats.front());
      KDComplexUnit* const theFish = theDock != nullptr ? FindFishNearDock(theDock) : nullptr;
      // Stops at the first boat without a dock or fish; it and those behind it stay on the list
      // for AssignLeftoverBoats.
      if (theFish == nullptr) break;
      AssignToGather(RmdTakeFirst(ioBoats), theFish, nullptr);
    }
  }
}

int32_t KDCPResourceManager::KindOfSite(const KDUnit* inSite) {
  return inSite != nullptr && inSite->mUnitClass != nullptr ? inSite->mUnitClass->mResourceType : 0;
}

void KDCPResourceManager::DistributeMines(int32_t inKind, int32_t n, std::vector<KDComplexUnit*>& ioIdle) {
  const int32_t m = MaxWorkers();
  const bool theFromLast = KDComputerPlayer::IsPastEarlyGame();
  while (n > 0 && !ioIdle.empty()) {
    KDComplexUnit* const theSite = FindMine(inKind, ioIdle.front(), theFromLast, true);
    if (theSite == nullptr) break;
    const int32_t theBefore = n;
    // Fills one mine up to m, then the outer loop looks for the next. With n at 7, m at 5 and 2
    // workers already there, 3 are sent and 4 go on to the next mine, provided the counter rises
    // with each assignment.
    while (n > 0 && !ioIdle.empty() && gWorld.GetUnitCounter(theSite) < m) {
      AssignToGather(RmdTakeFirst(ioIdle), theSite, nullptr);
      --n;
    }
    // Nobody was placed, so the search has returned a mine that is already full; going on would
    // repeat the same search without end.
    if (n == theBefore) break;
  }
  if (n <= 0 || !RmdIsIslandMap(Player().mMapKind)) return;
  // Island expansion: a mine off the home island is reached by transport.
  const uint16_t theHome = HasStart() ? gContinentManager.GetPathAreaIdAtPoint(Start(), 2) : 0;
  KDComplexUnit* const theSite = FindMine(inKind, nullptr, theFromLast, true);
  if (theSite == nullptr) return;
  std::vector<KDComplexUnit*> theShipped;
  // Empties the list completely. Workers outside the home area are not shipped, but they leave the
  // list as well, so neither a later kind nor the leftover step gives them work in this pass.
  while (!ioIdle.empty()) {
    KDComplexUnit* const theWorker = RmdTakeFirst(ioIdle);
    if (theHome == 0 || gContinentManager.GetPathAreaIdAtPoint({theWorker->mTileX, theWorker->mTileY}, 2) == theHome)
      theShipped.push_back(theWorker);
  }
  if (!theShipped.empty()) ShipGatherersToSite(theShipped, theSite);
}

// Gives no sign of a refusal: a missing class, continents not linked for this unit, or a busy
// worker without a gather goal all return before anything is changed. Callers that take the worker
// off their list first do not get it back.
void KDCPResourceManager::AssignToGather(KDComplexUnit* inWorker, KDComplexUnit* inSite, KDComplexUnit* inDropoff) {
  if (inWorker == nullptr || inSite == nullptr || inSite->mUnitClass == nullptr) return;
  const KDAIContinent* const theWorkerContinent = gContinentManager.GetContinentOfUnit(inWorker);
  const KDAIContinent* const theSiteContinent = gContinentManager.GetContinentOfUnit(inSite);
  // The link test needs both continents; when either is unknown, the assignment goes ahead.
  if (theWorkerContinent != nullptr && theSiteContinent != nullptr && theWorkerContinent != theSiteContinent &&
      !gContinentManager.AreContinentsLinkedForUnit(inWorker, theWorkerContinent, theSiteContinent))
    return;
  const int32_t theKind = KindOfSite(inSite);
  const int32_t theAction = inWorker->GetActionID();
  // An idle worker, or a farming one sent to a site with the farm flag, starts over with a fresh
  // goal. Any other worker must already be gathering, and its goal is redirected in place.
  if (theAction == kkdIdleActionID || (inSite->mUnitClass->TestFlag(kRmdFarmFlag) && theAction == kRmdFarmAction)) {
    // A load of another kind must go before the carried type is overwritten below; otherwise 40
    // wood would become 40 gold.
    if (inWorker->mCarriedResourceType != theKind) inWorker->DropCarriedResource();
    inWorker->ClearGoals(0);
    inWorker->PushGoalFront(std::make_unique<KDUGGather>(inSite, inDropoff, 1, 0), false, 0);
  } else {
    KDUGGather* const theGoal = RmdGatherGoal(*inWorker);
    if (theGoal == nullptr) return;
    if (inWorker->mCarriedResourceType != theKind) inWorker->DropCarriedResource();
    // The old work position belongs to the previous site and is cleared before the goal points at
    // the new one.
    inWorker->SetWorkPosition(nullptr);
    theGoal->SetResource(inSite);
    theGoal->SetStorage(inDropoff);
  }
  inWorker->mCarriedResourceType = theKind;
  RmdSetAndDispatch(*inWorker, kRmdGatherAction);
  AddToDeque(theKind, inWorker->mUnitID);
}

void KDCPResourceManager::AssignLeftoverGatherers(std::vector<KDComplexUnit*>& ioIdle) {
  // CollectIdleWorkers accepts a unit without a goal whatever its action is, so those that are not
  // idle are removed here.
  std::erase_if(ioIdle, [](const KDComplexUnit* inUnit) { return inUnit->GetActionID() != kkdIdleActionID; });
  if (ioIdle.empty()) return;
  KDComputerPlayer& p = Player();
  const int32_t theSpecial = mCivilization->GetSpecialBuildingClass();
  // An unfinished special building takes the whole group as builders, ahead of any gathering;
  // class 0 means there is none to look for.
  KDUnit* const theUnfinished = theSpecial != 0 ? mCivilization->mTrainingManager->FindUnfinishedBuilding(theSpecial) : nullptr;
  if (theUnfinished != nullptr && theUnfinished->mComplexUnit != nullptr) {
    for (KDComplexUnit* theUnit : ioIdle) {
      theUnit->PushGoalFront(std::make_unique<KDUGBuildRepair>(&p, theUnfinished->mComplexUnit, 1), true, 0);
      RmdSetAndDispatch(*theUnit, kRmdBuildAction);
    }
    ioIdle.clear();
    return;
  }
  // Searched once for the whole group, before the list is moved away, and used by workers who find
  // neither gold nor stone. If it is null, each such worker tries a search of its own.
  KDComplexUnit* const theSharedTree = FindTree(static_cast<int32_t>(ioIdle.size()), ioIdle.front());
  const std::vector<KDComplexUnit*> theUnits = std::move(ioIdle);
  // A moved-from vector has no guaranteed content, so it is cleared to make sure the caller sees
  // an empty list, even if some units found no site.
  ioIdle.clear();
  for (KDComplexUnit* theUnit : theUnits) {
    KDComplexUnit* theSite = FindMine(kGold, theUnit, false, false);
    if (theSite == nullptr) theSite = FindMine(kStone, theUnit, false, false);
    if (theSite == nullptr) theSite = theSharedTree;
    if (theSite == nullptr) theSite = FindTree(1, theUnit);
    if (theSite != nullptr) AssignToGather(theUnit, theSite, nullptr);
  }
}

void KDCPResourceManager::AssignLeftoverBoats(std::vector<KDComplexUnit*>& ioBoats) {
  std::erase_if(ioBoats, [](const KDComplexUnit* inUnit) { return inUnit->GetActionID() != kkdIdleActionID; });
  const std::vector<KDComplexUnit*> theBoats = std::move(ioBoats);
  ioBoats.clear();
  for (KDComplexUnit* theBoat : theBoats) {
    KDComplexUnit* const theDock = FindNearestDock(*theBoat);
    KDComplexUnit* const theFish = theDock != nullptr ? FindFishNearDock(theDock) : nullptr;
    // A boat without a dock or fish is passed over and the next one is still tried, unlike in
    // DistributeFood.
    if (theFish != nullptr) AssignToGather(theBoat, theFish, nullptr);
  }
}

void KDCPResourceManager::ShipGatherersToSite(const std::vector<KDComplexUnit*>& inWorkers, KDComplexUnit* inSite) {
  if (inWorkers.empty() || inSite == nullptr) return;
  // The combat manager's personnel lends no transport yet, so the request
  // is refused: a transport is asked for instead, when few exist.
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  const int32_t theTransport = mCivilization->GetTransportClass();
  if (theTransport == 0) return;
  // DistributeMines may ask again in each pass, so an order is placed only when none is queued or
  // in production and fewer than 4 transports exist. With 3 and nothing on order, one is queued;
  // with 4, none. The workers themselves get no new goal here.
  if (theTraining.CountUnitsOfClass(theTransport) < kRmdMaxTransports && !theTraining.IsClassQueued(theTransport) &&
      !theTraining.IsClassInProduction(theTransport))
    theTraining.QueueUnits(theTransport, 1, 0, 0);
}

void KDCPResourceManager::OnTransportIdle(KDUnit* inTransport) {
  KDComplexUnit* const theTransport = inTransport != nullptr ? inTransport->mComplexUnit : nullptr;
  if (theTransport == nullptr) return;
  if (auto* const theLoad = dynamic_cast<KDUGLoadTransport*>(theTransport->mCurrentGoal); theLoad != nullptr) {
    std::vector<KDUnit*> theCitizens;
    mCivilization->mTrainingManager->CollectCitizens(theCitizens);
    bool theReleased = false;
    for (KDUnit* theCitizen : theCitizens) {
      // Only citizens on this transport's own load list are freed; others keep their goals.
      if (theCitizen->mComplexUnit == nullptr || !theLoad->GetLoadableUnits().Contains(theCitizen->mComplexUnit)) continue;
      theCitizen->mComplexUnit->ClearGoals(0);
      RmdSetAndDispatch(*theCitizen->mComplexUnit, kkdIdleActionID);
      theReleased = true;
    }
    // Comes after the loop because theLoad is a goal of this very transport and its unit list is
    // read until the last citizen. If nobody was waiting, the goal stays.
    if (theReleased) theTransport->ClearGoals(0);
    return;
  }
  auto* const theUnload = dynamic_cast<KDUGUnloadTransport*>(theTransport->mCurrentGoal);
  // The tests run left to right, so UnloadAtTarget is called only for a transport with an unload
  // goal and cargo aboard. When it succeeds, another unload goal for the same tile is added.
  if (theUnload == nullptr || theTransport->GetCargoCount() == 0 || !theUnload->UnloadAtTarget()) return;
  theTransport->AddGoal(
      std::make_unique<KDUGUnloadTransport>(theTransport, theUnload->mUnloadTile.mX, theUnload->mUnloadTile.mY, 1), 0);
}
