// The build manager's requests, its turn, the site clean-ups and its record.
#include "kadrel/ai/KDCPBuildManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "engine/u/UShutdown.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDAssignWallBuilders.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

// Keeps a computer player's wishes for buildings in one queue per epoch and turns them into sites
// with a builder on the way. Update works on a period: it starts or drops at most one buildable
// request, then runs the timed clean-ups for unfinished sites, bad locations and stuck builders.
// The events for removed citizens and idle sites feed lost work back through RequestBuilding, and
// the list of bad locations steers work away from places that failed. Persist saves three of the
// timers relative to the clock, so Restore must be followed by one RepairAfterLoad before the next
// turn.
constexpr int32_t kkdcpTransportSite = 1365;     ///< raised by units of class 1364 only
constexpr int32_t kkdcpTransportBuilder = 1364;
constexpr int32_t kkdcpMaxTransportBuilders = 3;
constexpr int32_t kkdcpMaxObjectType = 2048;
// Three 32-bit values per saved request and two per saved point; Restore uses the sizes to check a
// count against the bytes left.
constexpr uint32_t kkdcpRequestSize = 12;
constexpr uint32_t kkdcpPointSize = 8;

/// Records after 2.19 hold the stuck-builder timer.
bool HasStuckBuilderTime(uint32_t inMajor, uint32_t inMinor) { return inMajor > 2 || (inMajor == 2 && inMinor > 19); }
/// From 2.26 the record holds the unfinished-buildings time (absolute game
/// clock); older records arm it again at the next turn.
bool HasUnfinishedCheckTime(uint32_t inMajor, uint32_t inMinor) { return inMajor > 2 || (inMajor == 2 && inMinor >= 26); }
/// From 2.88 the record ends with the turn among the resource centres: a
/// loaded game searches its next site where the saving game would have.
/// Older records start again at the first centre.
bool HasResourceCenterIndex(uint32_t inMajor, uint32_t inMinor) { return inMajor > 2 || (inMajor == 2 && inMinor >= 88); }


/// The technology node that enables the class, in the player's tree.
const KDTechTreeNode* NodeOf(const KDPlayer& inPlayer, int32_t inType) {
  // Null for an unknown class or a player without a technology tree, so callers must test the
  // result.
  const KDUnitClass* const theClass = KDGetUnitClass(inType);
  if (theClass == nullptr || inPlayer.mTechTree == nullptr) return nullptr;
  return inPlayer.mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
}

/// The player may build the class now: its technology is available and not
/// obsolete.
bool MayBuildNow(const KDPlayer& inPlayer, int32_t inType) {
  const KDTechTreeNode* const theNode = NodeOf(inPlayer, inType);
  return theNode != nullptr && theNode->IsAvailable() && !theNode->IsObsolete();
}

/// Creates the building site for the player at the tile and charges the
/// class's cost for the citizen class.
KDUnit* CreateSiteForPlayer(KDComputerPlayer& ioPlayer, int32_t inType, const U2DPoint& inTile, float inHeading) {
  KDUnitClass* const theClass = KDGetUnitClass(inType);
  if (theClass == nullptr) return nullptr;
  KDUnit* const theUnit = theClass->CreateUnitAtTile(&ioPlayer, inTile.mX, inTile.mY, inHeading);
  if (theUnit == nullptr) return nullptr;
  // The site is laid out before the cost is charged, and a failed creation above returns without
  // charging anything.
  if (theUnit->mComplexUnit != nullptr) KDLayOutSite(*theUnit->mComplexUnit);
  if (const KDTechTreeNode* theNode = NodeOf(ioPlayer, inType); theNode != nullptr) {
    // The costs are charged here, when the site is created, and not when the request is queued.
    // RefundCost walks the same resources when a site is given up.
    for (int32_t theResource = 2; theResource <= 6; ++theResource) {
      const int32_t theCost = theNode->GetCost(theResource, ioPlayer.GetCivSpecificUnitClassID(0), 1.0f);
      if (theCost > 0) ioPlayer.SubtractResourceAmount(theResource, ioPlayer.AdjustCost(theCost));
    }
  }
  return theUnit;
}

}  // namespace

KDCPBuildManager::KDCPBuildManager(KDCPCivilizationManager* inCivilization)
    : mCivilization(inCivilization), mPlayer(inCivilization != nullptr ? inCivilization->mPlayer : nullptr) {}

// Turns a building or unit number into the class the player's civilization uses for it. It needs a
// player, since mPlayer is read without a test.
int32_t KDCPBuildManager::Define(int32_t inDefine) const { return mPlayer->GetCivSpecificUnitClassID(inDefine); }

// Finds the queue from the class's technology id. A small id is the index itself; a larger one is
// divided, so 3012 gives 3012 / 1000 - 1 = 2. An unknown class or an index outside the queues
// gives -1, which callers must refuse.
int32_t KDCPBuildManager::GetQueueIndex(int32_t inType) {
  const KDUnitClass* const theClass = KDGetUnitClass(inType);
  if (theClass == nullptr) return -1;
  const int32_t t = theClass->mTechTreeID;
  const int32_t theIndex = t >= 0 && t < static_cast<int32_t>(kQueueCount) ? t : t / 1000 - 1;
  return theIndex >= 0 && theIndex < static_cast<int32_t>(kQueueCount) ? theIndex : -1;
}

// ------------------------------------------------------------ requests
void KDCPBuildManager::RequestBuilding(int32_t inType, bool inForce, bool inAtFront) {
  // At difficulty 1 these two buildings are not requested at all; RequestBuildingAt keeps the same
  // rule.
  if (mPlayer->mDifficultySlider == 1 && (inType == Define(16) || inType == Define(40))) return;
  const int32_t theIndex = GetQueueIndex(inType);
  if (theIndex < 0 || inType <= 0) return;
  auto& theQueue = mBuildQueues[static_cast<size_t>(theIndex)];
  bool theQueued = false;
  if (inForce) {
    theQueue.push_back({inType, 0, 0});
    theQueued = true;
  } else if (!HasRequestForClass(inType)) {
    // A class built on an object is requested again for each object; any
    // other waits while one of its sites is unfinished.
    const KDUnitClass* const theClass = KDGetUnitClass(inType);
    // The class pointer needs no test here, since GetQueueIndex returned a valid index only for a
    // known class.
    if (theClass->TestFlag(kkdcpOnObjectFlag) ||
        mCivilization->mTrainingManager->FindUnfinishedBuilding(inType) == nullptr) {
      if (inAtFront) {
        theQueue.push_front({inType, 0, 0});
      } else {
        theQueue.push_back({inType, 0, 0});
      }
      theQueued = true;
    }
  }
  // Only a request that was really queued is noted, so a refused duplicate does not count twice
  // with the resource manager.
  if (theQueued) mCivilization->mResourceManager->NoteBuildRequest(NodeOf(*mPlayer, inType), 1);
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  // The transport site needs its own builders. One is ordered if none is in training and fewer
  // than three exist, even when the request itself was refused as a duplicate.
  if (inType == kkdcpTransportSite && !theTraining.IsTraining(kkdcpTransportBuilder) &&
      theTraining.CountUnitsOfClass(kkdcpTransportBuilder) < kkdcpMaxTransportBuilders) {
    theTraining.RequestTraining(kkdcpTransportBuilder, 1, 0, 0);
  }
}

// Queues a building for a fixed tile. Only the same class at the same tile is a duplicate, so one
// class can wait for several tiles at once.
void KDCPBuildManager::RequestBuildingAt(int32_t inType, int32_t inX, int32_t inY) {
  if (mPlayer->mDifficultySlider == 1 && (inType == Define(16) || inType == Define(40))) return;
  const int32_t theIndex = GetQueueIndex(inType);
  if (theIndex < 0 || inType <= 0) return;
  auto& theQueue = mBuildQueues[static_cast<size_t>(theIndex)];
  const KDCPBuildRequest theRequest{inType, inX, inY};
  if (std::find(theQueue.begin(), theQueue.end(), theRequest) != theQueue.end()) return;
  theQueue.push_back(theRequest);
  mCivilization->mResourceManager->NoteBuildRequest(NodeOf(*mPlayer, inType), 1);
}

// Searches all queues, also those above the current epoch, and ignores the tile.
bool KDCPBuildManager::HasRequestForClass(int32_t inType) const {
  return std::any_of(mBuildQueues.begin(), mBuildQueues.end(), [inType](const auto& inQueue) {
    return std::any_of(inQueue.begin(), inQueue.end(), [inType](const KDCPBuildRequest& r) { return r.mType == inType; });
  });
}

bool KDCPBuildManager::HasRequestsAboveCurrentEpoch() const {
  const int32_t theEpoch = mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCurrentEpoch : 0;
  // Starts just past the epochs that Update serves, so a true result means that requests wait for
  // a later epoch.
  for (int32_t i = std::max(theEpoch + 1, 0); i < static_cast<int32_t>(kQueueCount); ++i) {
    if (!mBuildQueues[static_cast<size_t>(i)].empty()) return true;
  }
  return false;
}

// Drops all the requests themselves, not just their positions, and forgets the starting position.
// The zero time makes the next Update due at once.
void KDCPBuildManager::ResetRequestPositions() {
  for (auto& theQueue : mBuildQueues) theQueue.clear();
  mStartingPosition = {kUnset, kUnset};
  mNextTimeToCheckBuildQueue = 0;
}

// ------------------------------------------------------------ bad build locations
void KDCPBuildManager::AddBadBuildLocation(const U2DPoint& inPoint, bool inResetTimer) {
  if (std::find(mBadBuildLocations.begin(), mBadBuildLocations.end(), inPoint) == mBadBuildLocations.end())
    mBadBuildLocations.push_back(inPoint);
  if (inResetTimer) mNextTimeToClearBadBuildLocations = KDGetGameClock() + kBadLocationPeriod;
}

bool KDCPBuildManager::IsNearBadBuildLocation(const U2DPoint& inPoint) const {
  return std::any_of(mBadBuildLocations.begin(), mBadBuildLocations.end(),
                     [&inPoint](const U2DPoint& p) { return KDCPSquaredDistance(p, inPoint) <= kBadLocationDistance; });
}

// Forgets the first bad location close to the unit; further ones nearby stay until the list is
// cleared.
void KDCPBuildManager::RemoveBadBuildLocationNear(const KDUnit& inUnit) {
  const U2DPoint theTile{inUnit.mTileX, inUnit.mTileY};
  const auto theFound = std::find_if(mBadBuildLocations.begin(), mBadBuildLocations.end(), [&theTile](const U2DPoint& p) {
    return KDCPSquaredDistance(p, theTile) < kBadLocationDistance;
  });
  if (theFound != mBadBuildLocations.end()) mBadBuildLocations.erase(theFound);
}

// A building that stands proves that its place can be built on, so the mark near it goes.
void KDCPBuildManager::OnBuildingAdded(KDUnit* inUnit) {
  if (inUnit != nullptr) RemoveBadBuildLocationNear(*inUnit);
}

// The tile of a lost building is avoided until the list is cleared. The clearing time is not
// moved.
void KDCPBuildManager::OnBuildingRemoved(KDUnit* inUnit) {
  if (inUnit != nullptr) AddBadBuildLocation({inUnit->mTileX, inUnit->mTileY}, false);
}

// ------------------------------------------------------------ the turn
void KDCPBuildManager::Update(uint32_t inNow) {
  if (mPlayer->mBuildRepairEnabled == 0) return;
  if (inNow <= mNextTimeToCheckBuildQueue) return;
  // The shore tiles are built on the first turn that is due and not in the constructor.
  if (mShoreTilesCreated == 0) CreateShoreTiles();
  const int32_t theEpoch = mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCurrentEpoch : 0;
  // Only the queues up to the current epoch are served, earliest first; requests of later epochs
  // wait untouched.
  for (int32_t i = 0; i <= theEpoch && i < static_cast<int32_t>(kQueueCount); ++i) {
    auto& theQueue = mBuildQueues[static_cast<size_t>(i)];
    if (theQueue.empty()) continue;
    const KDCPBuildRequest theRequest = theQueue.front();
    theQueue.pop_front();
    // The first buildable request ends the loop, whether it succeeds or not, so at most one is
    // processed per turn. If the head of queue 0 is not available yet, it goes to the back and the
    // head of queue 1 is looked at in the same turn.
    if (MayBuildNow(*mPlayer, theRequest.mType)) {
      if (ProcessBuildRequest(theRequest)) {
        mCivilization->mResourceManager->NoteBuildStarted(NodeOf(*mPlayer, theRequest.mType), 1);
      } else {
        // A request that could not be served goes behind the others, so it does not hold up its
        // queue.
        theQueue.push_back(theRequest);
      }
      break;
    }
    const KDTechTreeNode* const theNode = NodeOf(*mPlayer, theRequest.mType);
    // A request that is not available yet is kept for later. An obsolete one, one without a
    // technology node and one for Define(4) are dropped here.
    if (theRequest.mType != Define(4) && theNode != nullptr && !theNode->IsObsolete()) theQueue.push_back(theRequest);
  }
  // The first due time of each clean-up only arms it.
  if (inNow > mNextTimeToCheckUnfinishedBuildings) {
    // Zero stands for a timer that is not armed yet; the first turn sets it without running the
    // clean-up. The two timers below work alike.
    if (mNextTimeToCheckUnfinishedBuildings != 0) CheckUnfinishedBuildings();
    mNextTimeToCheckUnfinishedBuildings = inNow + kUnfinishedPeriod;
  }
  if (inNow > mNextTimeToClearBadBuildLocations) {
    if (mNextTimeToClearBadBuildLocations != 0) mBadBuildLocations.clear();
    mNextTimeToClearBadBuildLocations = inNow + kBadLocationPeriod;
  }
  if (inNow > mNextTimeToClearStuckBuilders) {
    if (mNextTimeToClearStuckBuilders != 0) ClearStuckBuilders();
    mNextTimeToClearStuckBuilders = inNow + kStuckBuilderPeriod;
  }
  mNextTimeToCheckBuildQueue = inNow + kQueuePeriod;
}

// Decides what happens to a request that found no place, builder or target: true drops it, false
// lets Update put it back in the queue. ProcessBuildRequest passes the answer on as its own
// result.
bool KDCPBuildManager::GiveUpUnplaced(int32_t inType) const {
  if (inType == Define(10) || inType == Define(20)) return true;
  // This building is dropped in ordinary games but tried again in a death match.
  if (inType == Define(28) && !KDIsDeathMatchGame()) return true;
  for (int32_t n : {39, 33, 21, 37, 38, 4, 40, 16}) {
    if (inType == Define(n)) return true;
  }
  if (inType == 32 || inType == 765 || inType == 1855) return true;
  // Dropped only if the player already has at least one; the first is tried until it is placed.
  return inType == Define(11) && mCivilization->mTrainingManager->CountUnitsOfClass(Define(11)) >= 1;
}

// Returns true when the request is finished with, which covers both a started building and one
// that is given up. False keeps the request. It picks a place, then a builder, then a target, and
// creates the site last, so that no cost is charged without a builder.
bool KDCPBuildManager::ProcessBuildRequest(const KDCPBuildRequest& inRequest) {
  KDUnitClass* const theClass = KDGetUnitClass(inRequest.mType);
  if (theClass == nullptr) return true;
  U2DPoint thePosition{inRequest.mX, inRequest.mY};
  // A tile needs both coordinates to be non-zero: 0, 40 counts as no position and starts a search.
  const bool theHasPosition = inRequest.mX != 0 && inRequest.mY != 0;
  // Wall pieces are the wall manager's, which lays walls once it is built.
  if (theClass->TestFlag(kkdcpWallFlag)) return true;
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  std::vector<KDUnit*> theBuilders;
  if (inRequest.mType == kkdcpTransportSite) {
    theTraining.GetUnitsOfClass(kkdcpTransportBuilder, theBuilders);
    // Without a transport builder the request is dropped, while the other buildings below wait for
    // a free builder.
    if (theBuilders.empty()) return true;
  } else {
    theTraining.CollectAvailableBuilders(theBuilders);
    if (theBuilders.empty()) return false;
  }
  // Booby traps are laid in clumps at a chokepoint or hill: the site search
  // runs, the laying comes with the builders' work goals.
  if (inRequest.mType == Define(33)) return GiveUpUnplaced(inRequest.mType);
  if (!theHasPosition && !FindBuildLocation(inRequest.mType, thePosition)) return GiveUpUnplaced(inRequest.mType);
  // The builder is chosen after the place, because the choice depends on the tile.
  KDUnit* const theBuilder = theTraining.FindBuilder(thePosition, inRequest.mType);
  if (theBuilder == nullptr || theBuilder->mComplexUnit == nullptr) return GiveUpUnplaced(inRequest.mType);
  KDComplexUnit& theWorker = *theBuilder->mComplexUnit;
  // The worker leaves its old goals before it gets the build order.
  theWorker.ClearGoals(0);
  KDUnit* theTarget = nullptr;
  // A class built on an object raises what already stands on the tile, so no new site is created
  // or charged here. The first unit there with the same flag is taken.
  if (theClass->TestFlag(kkdcpOnObjectFlag)) {
    std::vector<KDUnit*> theUnits;
    KDCollectUnitsOnTile(thePosition.mX, thePosition.mY, theUnits, true);
    for (KDUnit* theUnit : theUnits) {
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->TestFlag(kkdcpOnObjectFlag)) {
        theTarget = theUnit;
        break;
      }
    }
  } else {
    theTarget = CreateSiteForPlayer(*mPlayer, inRequest.mType, thePosition, 0.0f);
    if (theTarget != nullptr) theTarget->Dereference();  // the owner and the world hold it now
  }
  if (theTarget == nullptr) return GiveUpUnplaced(inRequest.mType);
  // The builder goes to raise the site.
  if (theTarget->mComplexUnit != nullptr) KDSendToBuild(*theTarget->mComplexUnit, theWorker, 0);
  return true;
}

// Collects the player's sites that need work and sends a builder to each one that nobody is
// raising. Sites near a bad location or on a threatened tile wait for a later round.
void KDCPBuildManager::CheckUnfinishedBuildings() {
  // Our sites stand on the map from the moment they are laid out, so every
  // unfinished building of the player is a candidate, not only hidden ones.
  std::vector<KDComplexUnit*> theSites;
  for (RTSUnit* u = mPlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    auto* const theUnit = dynamic_cast<KDUnit*>(u);
    KDComplexUnit* const theSite = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theSite == nullptr || theSite->mUnitClass == nullptr || !theSite->mUnitClass->IsBuilding()) continue;
    // Dead, deleted and finished buildings are passed over.
    if (theSite->mHitPoints <= 0 || theSite->mQueuedForDelete != 0 || theSite->mIsComplete != 0) continue;
    const U2DPoint theTile{theSite->mTileX, theSite->mTileY};
    if (IsNearBadBuildLocation(theTile) || IsTileThreatened(theTile)) continue;
    theSites.push_back(theSite);
  }
  if (theSites.empty()) return;
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  std::vector<KDUnit*> theWorkers;
  theTraining.CollectCitizens(theWorkers);
  for (KDComplexUnit* theSite : theSites) {
    // A citizen works on the site when its current goal is a build or repair order for exactly
    // this building. The goal type is checked before the cast.
    const auto Builds = [theSite](const KDUnit* inWorker) {
      const KDUnitGoal* const theGoal = inWorker->mComplexUnit != nullptr ? inWorker->mComplexUnit->mCurrentGoal : nullptr;
      return theGoal != nullptr && theGoal->mGoalType == kkdugtBuildRepair &&
             static_cast<const KDUGBuildRepair*>(theGoal)->GetTarget() == theSite;
    };
    // One builder is enough for this check; it does not send a second.
    if (std::any_of(theWorkers.begin(), theWorkers.end(), Builds)) continue;
    // The site may be in a citizen's list of pending targets, to be raised after its present work.
    const auto theHolder = std::find_if(theWorkers.begin(), theWorkers.end(), [theSite](const KDUnit* inWorker) {
      const KDComplexUnit* const theWorker = inWorker->mComplexUnit;
      return theWorker != nullptr && std::find(theWorker->mPendingTargets.begin(), theWorker->mPendingTargets.end(),
                                               theSite) != theWorker->mPendingTargets.end();
    });
    KDUnit* theBuilder = nullptr;
    if (theHolder != theWorkers.end()) {
      // The citizen that keeps the site for later is sent back to it, unless
      // it is raising another building now. Nothing here takes up a kept
      // site by itself, so the citizen gets a build order, not an idle one.
      const KDUnitGoal* const theGoal = (*theHolder)->mComplexUnit->mCurrentGoal;
      // If the holder is raising something else, no builder is sent this round, because the site
      // is already promised.
      if (theGoal == nullptr || theGoal->mGoalType != kkdugtBuildRepair) theBuilder = *theHolder;
    } else {
      theBuilder = theTraining.FindBuilderForUnit(*theSite, theSite->mUnitClass->mClassID);
    }
    if (theBuilder != nullptr && theBuilder->mComplexUnit != nullptr)
      KDSendBuilderToSite(*mPlayer, *theBuilder->mComplexUnit, *theSite, false);
  }
}

// Tells a site on which work has not really begun. An incomplete, visible site with 1 hit point is
// unraised; with 40 it is under construction and is not given up by the callers. A site without
// hit points does not count.
bool KDCPBuildManager::IsUnraisedSite(const KDComplexUnit& inSite) {
  return inSite.mIsComplete == 0 && inSite.mHitPoints > 0 && (inSite.IsHidden() || inSite.mHitPoints <= 1);
}

// When a citizen is lost on the way to a site that is not raised yet, the building is asked for
// again and the place is marked as bad. Nothing is done during shutdown, when units are removed
// for another reason.
void KDCPBuildManager::OnCitizenRemoved(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mComplexUnit == nullptr || UShutdownInProgress()) return;
  const KDUnitGoal* const theGoal = inUnit->mComplexUnit->mCurrentGoal;
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtBuildRepair) return;
  const auto* const theOrder = static_cast<const KDUGBuildRepair*>(theGoal);
  const KDComplexUnit* const theSite = theOrder->GetTarget();
  if (theSite == nullptr || !IsUnraisedSite(*theSite) || theOrder->mTargetType == Define(33)) return;
  // Forced, because the old site is still unfinished and would block an ordinary request. No tile
  // is given, so the search can choose a place away from the bad location.
  RequestBuilding(theOrder->mTargetType, true, false);
  AddBadBuildLocation({theSite->mTileX, theSite->mTileY}, false);
}

// Handles a site that has lost its builder. It first looks for another builder and only then gives
// the site up, refunds it and asks for the building again.
void KDCPBuildManager::OnBuildSiteIdle(KDComplexUnit* inBuilding) {
  if (inBuilding == nullptr || inBuilding->mUnitClass == nullptr || inBuilding->mQueuedForDelete != 0) return;
  // A site already raised keeps its work; CheckUnfinishedBuildings finds it
  // a builder on its next round.
  if (!IsUnraisedSite(*inBuilding)) return;
  const U2DPoint theTile{inBuilding->mTileX, inBuilding->mTileY};
  // A site in a bad or threatened place is left as it is: no builder is sent there, and it is not
  // given up here.
  if (IsNearBadBuildLocation(theTile) || IsTileThreatened(theTile)) return;
  // The class id is copied before the site is killed, since the new request needs it afterwards.
  const int32_t theClass = inBuilding->mUnitClass->mClassID;
  KDUnit* const theBuilder = mCivilization->mTrainingManager->FindBuilder(theTile, theClass);
  // A transport builder is not sent to a site by this path, even if the search returns one.
  if (theBuilder != nullptr && theBuilder->mComplexUnit != nullptr && theBuilder->mUnitClass != nullptr &&
      theBuilder->mUnitClass->mClassID != kkdcpTransportBuilder) {
    KDSendBuilderToSite(*mPlayer, *theBuilder->mComplexUnit, *inBuilding, false);
    return;
  }
  // These two buildings keep their site even when no builder is found.
  if (theClass == Define(5) || theClass == Define(4)) return;
  const KDTechTreeNode* const theNode = NodeOf(*mPlayer, theClass);
  inBuilding->Kill(false, true, true, true, nullptr);
  // The new request is charged again when its site is created, so the cost of the old one has to
  // come back.
  RefundCost(theNode);
  RequestBuilding(theClass, true, false);
}

// Gives back the adjusted cost for the same resources, 2 to 6, and the same citizen class that the
// charge used. Without a node nothing is returned.
void KDCPBuildManager::RefundCost(const KDTechTreeNode* inNode) {
  if (inNode == nullptr) return;
  for (int32_t theResource = 2; theResource <= 6; ++theResource) {
    const int32_t theCost = mPlayer->AdjustCost(inNode->GetCost(theResource, Define(0), 1.0f));
    if (theCost > 0) mPlayer->AddResourceAmount(theResource, theCost);
  }
}

// Takes the stuck builders one by one, gives up the sites they cannot finish and sends the workers
// away.
void KDCPBuildManager::ClearStuckBuilders() {
  KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  // Each builder handed out leaves its order, so it is not handed out
  // again; the bound only guards against a builder that keeps it.
  for (int32_t n = mPlayer->GetUnitCount(); n > 0; --n) {
    KDUnit* const theBuilder = theTraining.TakeStuckBuilder();
    if (theBuilder == nullptr || theBuilder->mComplexUnit == nullptr) break;
    KDComplexUnit& theWorker = *theBuilder->mComplexUnit;
    const auto* const theGoal = static_cast<const KDUGBuildRepair*>(theWorker.mCurrentGoal);
    // The blocked site is given up, asked for again where it stood, and its
    // cost comes back.
    if (KDComplexUnit* const theSite = theGoal->GetTarget(); theSite != nullptr && theSite->mUnitClass != nullptr) {
      const int32_t theClass = theSite->mUnitClass->mClassID;
      const int32_t theX = theSite->mTileX, theY = theSite->mTileY;
      theSite->Kill(false, true, true, true, nullptr);
      // Unlike the other clean-ups, this asks for the same tile again, so the building returns to
      // its place once the way is free.
      RequestBuildingAt(theClass, theX, theY);
      RefundCost(theGoal->GetTechnologyNode());
    }
    // A worker with a starting position is sent back there; without one it only gets an action
    // that needs no destination.
    if (!HasStartingPosition()) {
      theWorker.SetAction(5000);
    } else {
      // The old order must go first, or it would remain behind the new goal and could take the
      // worker back.
      theWorker.ClearGoals(0);
      theWorker.PushGoalFront(std::make_unique<KDUGLocation>(GE2DPoint(static_cast<float>(mStartingPosition.mX),
                                                                       static_cast<float>(mStartingPosition.mY)),
                                                             0, 0, 0, 0.0f, 0, 0, 0, 0, 0),
                              false, 0);
      theWorker.SetAction(8000);
    }
    // The dispatch comes last because it acts on the action and goal set above.
    if (theWorker.mUnitClass != nullptr) theWorker.mUnitClass->DispatchAction(&theWorker);
  }
}

// ------------------------------------------------------------ record
void KDCPBuildManager::PrepareEpoch(int32_t inEpoch) {
  for (int32_t q = 0; q < inEpoch && q < static_cast<int32_t>(kQueueCount); ++q) {
    std::erase_if(mBuildQueues[static_cast<size_t>(q)],
                  [inEpoch](const KDCPBuildRequest& inRequest) { return GetQueueIndex(inRequest.mType) < inEpoch; });
  }
}

// Writes the record in exactly the order in which Restore reads it; a field added here needs a
// version test in both. After the first failed write nothing more is written, and that error is
// returned.
ESResult KDCPBuildManager::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const uint32_t theNow = KDGetGameClock();
  ESResult r = keseOK;
  for (const auto& theQueue : mBuildQueues) {
    if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(theQueue.size()));
    for (const KDCPBuildRequest& theRequest : theQueue) {
      if (r == keseOK) r = outFile.Write(theRequest.mType);
      if (r == keseOK) r = outFile.Write(theRequest.mX);
      if (r == keseOK) r = outFile.Write(theRequest.mY);
    }
  }
  if (r == keseOK) r = outFile.Write(mStartingPosition.mX);
  if (r == keseOK) r = outFile.Write(mStartingPosition.mY);
  // The time is saved as a signed distance from the clock. With the clock at 10000, a time of 9000
  // is written as -1000, and adding the clock after loading gives the due time back.
  if (r == keseOK) r = outFile.Write(static_cast<int32_t>(mNextTimeToCheckBuildQueue - theNow));
  if (r == keseOK) r = outFile.Write(static_cast<int32_t>(mNextTimeToClearBadBuildLocations - theNow));
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mBadBuildLocations.size()));
  for (const U2DPoint& p : mBadBuildLocations) {
    if (r == keseOK) r = outFile.Write(p.mX);
    if (r == keseOK) r = outFile.Write(p.mY);
  }
  if (r == keseOK) r = outFile.Write(mShoreTilesCreated);
  if (r == keseOK && HasStuckBuilderTime(inMajor, inMinor))
    r = outFile.Write(static_cast<int32_t>(mNextTimeToClearStuckBuilders - theNow));
  // This time is saved as it stands, so RepairAfterLoad must not add the clock to it.
  if (r == keseOK && HasUnfinishedCheckTime(inMajor, inMinor)) r = outFile.Write(mNextTimeToCheckUnfinishedBuildings);
  if (r == keseOK && HasResourceCenterIndex(inMajor, inMinor)) r = outFile.Write(mResourceCenterIndex);
  return r;
}

// A failed read returns its error and leaves the manager as it was. The three relative times are
// not usable until RepairAfterLoad has run.
ESResult KDCPBuildManager::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // Read into fresh values and keep them only when the whole record reads.
  std::array<std::deque<KDCPBuildRequest>, kQueueCount> theQueues;
  ESResult r = keseOK;
  for (auto& theQueue : theQueues) {
    uint32_t theCount = 0;
    if (r == keseOK) r = inFile.Read(theCount);
    // A damaged count is refused before the loop runs. Dividing the remaining bytes, and not
    // multiplying the count, keeps a huge count from overflowing the test.
    if (r == keseOK && theCount > inFile.GetRemaining() / kkdcpRequestSize) r = keseCorruptData;
    for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
      KDCPBuildRequest theRequest;
      r = inFile.Read(theRequest.mType);
      if (r == keseOK) r = inFile.Read(theRequest.mX);
      if (r == keseOK) r = inFile.Read(theRequest.mY);
      // A type past the class table would index outside it later.
      if (r == keseOK && theRequest.mType >= 0 && theRequest.mType <= kkdcpMaxObjectType) theQueue.push_back(theRequest);
    }
  }
  U2DPoint theStart;
  int32_t theQueueTime = 0, theBadTime = 0, theStuckTime = 0;
  if (r == keseOK) r = inFile.Read(theStart.mX);
  if (r == keseOK) r = inFile.Read(theStart.mY);
  if (r == keseOK) r = inFile.Read(theQueueTime);
  if (r == keseOK) r = inFile.Read(theBadTime);
  uint32_t theBadCount = 0;
  if (r == keseOK) r = inFile.Read(theBadCount);
  if (r == keseOK && theBadCount > inFile.GetRemaining() / kkdcpPointSize) r = keseCorruptData;
  std::vector<U2DPoint> theBad;
  for (uint32_t i = 0; r == keseOK && i < theBadCount; ++i) {
    U2DPoint p;
    r = inFile.Read(p.mX);
    if (r == keseOK) r = inFile.Read(p.mY);
    // Keeps each tile once, as AddBadBuildLocation does.
    if (r == keseOK && std::find(theBad.begin(), theBad.end(), p) == theBad.end()) theBad.push_back(p);
  }
  uint8_t theShore = 0;
  if (r == keseOK) r = inFile.Read(theShore);
  const bool theHasStuckTime = HasStuckBuilderTime(inMajor, inMinor);
  if (r == keseOK && theHasStuckTime) r = inFile.Read(theStuckTime);
  uint32_t theUnfinishedTime = 0;
  if (r == keseOK && HasUnfinishedCheckTime(inMajor, inMinor)) r = inFile.Read(theUnfinishedTime);
  int32_t theCenterIndex = 0;
  if (r == keseOK && HasResourceCenterIndex(inMajor, inMinor)) r = inFile.Read(theCenterIndex);
  if (r != keseOK) return r;
  // From here on nothing can fail, so the members change together.
  mBuildQueues = std::move(theQueues);
  mStartingPosition = theStart;
  mNextTimeToCheckBuildQueue = static_cast<uint32_t>(theQueueTime);
  mNextTimeToClearBadBuildLocations = static_cast<uint32_t>(theBadTime);
  mBadBuildLocations = std::move(theBad);
  mShoreTilesCreated = theShore;
  // A record without this time leaves the member's present value in place.
  if (theHasStuckTime) mNextTimeToClearStuckBuilders = static_cast<uint32_t>(theStuckTime);
  // For an older record this is 0, which Update treats as not armed.
  mNextTimeToCheckUnfinishedBuildings = theUnfinishedTime;
  // An index past the centres the search finds starts it at the first.
  mResourceCenterIndex = theCenterIndex;
  return keseOK;
}

// Finishes a Restore once the game clock is valid. It must run once per load, since a second call
// would add the clock to the timers again.
ESResult KDCPBuildManager::RepairAfterLoad() {
  // The shore tiles are not in the record; only the flag is, so the list is built again from the
  // map.
  if (mShoreTilesCreated != 0) {
    mShoreTiles.clear();
    CreateShoreTiles();
  }
  const uint32_t theNow = KDGetGameClock();
  // The unsigned addition also works for a saved negative distance: -1000 wraps round, and with a
  // clock of 10000 the sum is 9000 again.
  mNextTimeToCheckBuildQueue += theNow;
  mNextTimeToClearBadBuildLocations += theNow;
  mNextTimeToClearStuckBuilders += theNow;
  return keseOK;
}

// Adds up the simulation state so that peers can compare it. The sum is unsigned and wraps without
// harm, and the order of the entries does not change it.
uint32_t KDCPBuildManager::GetChecksum() const {
  uint32_t theSum = 0;
  const auto Add = [&theSum](int32_t inValue) { theSum += static_cast<uint32_t>(inValue); };
  for (const auto& theQueue : mBuildQueues) {
    for (const KDCPBuildRequest& r : theQueue) {
      Add(r.mType);
      Add(r.mX);
      Add(r.mY);
    }
  }
  for (const U2DPoint& p : mBadBuildLocations) Add(p.mX + p.mY);
  // The shore tiles count although they are not saved, so a loaded game must build the same list
  // to keep the same sum.
  for (const U2DPoint& p : mShoreTiles) Add(p.mX + p.mY);
  theSum += mShoreTilesCreated != 0 ? 1u : 0u;
  theSum += mNextTimeToClearStuckBuilders + mNextTimeToClearBadBuildLocations + mNextTimeToCheckBuildQueue +
            mNextTimeToCheckUnfinishedBuildings;
  Add(mResourceCenterIndex);
  Add(mStartingPosition.mY);
  Add(mStartingPosition.mX);
  return theSum;
}

// Appends the values behind GetChecksum as text, so that two peers' dumps can be compared line by
// line when their sums differ.
void KDCPBuildManager::DumpOutOfSynch(std::string& ioText) const {
  char theLine[160];
  const auto Line = [&ioText, &theLine](int inLength) {
    // snprintf returns the length the full text would have had. For a text of 200 characters only
    // 159 are in the buffer, so the length is cut to that; a negative result is an error and adds
    // nothing.
    if (inLength > 0) ioText.append(theLine, std::min<size_t>(static_cast<size_t>(inLength), sizeof theLine - 1));
  };
  for (size_t i = 0; i < mBuildQueues.size(); ++i) {
    for (const KDCPBuildRequest& r : mBuildQueues[i]) {
      Line(std::snprintf(theLine, sizeof theLine,
                         "OUT OF SYNCH DUMP:  Build Queue Loop %d Inner Loop, Object Type %d:    x: %d, y:%d\n",
                         static_cast<int>(i), r.mType, r.mX, r.mY));
    }
  }
  for (size_t j = 0; j < mBadBuildLocations.size(); ++j) {
    Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Bad Build Location Loop %d X: %d Y: %d\n",
                       static_cast<int>(j), mBadBuildLocations[j].mX, mBadBuildLocations[j].mY));
  }
  for (size_t j = 0; j < mShoreTiles.size(); ++j) {
    Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Shore Tiles Loop %d X: %d Y: %d\n",
                       static_cast<int>(j), mShoreTiles[j].mX, mShoreTiles[j].mY));
  }
  Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Starting Position X: %d Y: %d\n",
                     mStartingPosition.mX, mStartingPosition.mY));
  Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  Resource Center Index: %d\n", mResourceCenterIndex));
  // The times are printed as signed numbers, so one above 2147483647 appears as negative.
  Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  NextTimeToCheckUnfinishedBuildings: %d\n",
                     static_cast<int32_t>(mNextTimeToCheckUnfinishedBuildings)));
  Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  NextTimeToCheckBuildQueue: %d\n",
                     static_cast<int32_t>(mNextTimeToCheckBuildQueue)));
  Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  NextTimeToClearBadBuildLocations: %d\n",
                     static_cast<int32_t>(mNextTimeToClearBadBuildLocations)));
  Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  NextTimeToClearStuckBuilders: %d\n",
                     static_cast<int32_t>(mNextTimeToClearStuckBuilders)));
  Line(std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  ShoreTilesCreated: %d\n",
                     mShoreTilesCreated == 1 ? 1 : 0));
}
