// The computer player's pool of soldiers: making and filling requests,
// units coming and going, and the periodic expiry.
#include "kadrel/ai/KDCPPersonnel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIFOUnitsToKillScoringBase.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

// Matches units to requests through a pool of free units keyed by class id. A new request is
// filled from the pool, and classes the pool lacks are ordered from the training manager. Units
// that arrive later through AddUnit or ReturnUnit are offered to unfilled requests first and
// pooled only when none takes them; either way HandOver then passes them to the attack commander
// or parks their ids. The pool holds one reference per unit and mRequests one per request, so
// leaving either container goes with a Dereference. Update expires requests, unloads pooled
// carriers and asks for special units.
bool KDCPCanJoinContinentGroup(const KDUnitClass* inClass) {
  return inClass != nullptr && inClass->mIsTransport == 0 && inClass->mKind != 27 && inClass->mKind != 28;
}

namespace {
// The key under which the pool files a unit. A null unit or a unit without a class gives 0, so
// lookups need no null check of their own.
int32_t PersonnelClassOf(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : 0;
}
// An id that is unknown, or that belongs to something other than a KDUnit, gives null, because
// dynamic_cast passes null through. Callers use this to tell whether a remembered id still stands
// for a unit.
KDComplexUnit* PersonnelFindUnit(int32_t inUnitID) {
  auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inUnitID)));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}
}  // namespace

// Drops only the references held here. A request that a caller still references outlives the
// pool's hold on it.
KDCPPersonnel::~KDCPPersonnel() {
  ClearPool();
  ClearRequests();
}

void KDCPPersonnel::ClearPool() {
  for (auto& [theClass, theUnit] : mAvailableUnits) {
    if (theUnit != nullptr) theUnit->Dereference();
  }
  mAvailableUnits.clear();
}

void KDCPPersonnel::ClearRequests() {
  for (auto& [theID, theRequest] : mRequests) theRequest->Dereference();
  mRequests.clear();
}

// True while the world is being cleared. AddUnit and ReturnUnit ignore units then, so teardown
// does not refill the pool or requests with units that are about to go.
bool KDCPPersonnel::IsGameEnded() { return gWorld.mClearing; }

KDCPPersonnelRequestRef KDCPPersonnel::RequestUnits(const std::vector<int32_t>& inClassIDs,
                                                    const std::vector<int32_t>& inUnitIDs, uint16_t inContinentId) {
  return MakeRequest(inClassIDs, inUnitIDs, inContinentId, 0, U2DPoint{0, 0});
}

KDCPPersonnelRequestRef KDCPPersonnel::RequestUnitsInTown(const std::vector<int32_t>& inClassIDs,
                                                          const std::vector<int32_t>& inUnitIDs, int32_t inTownId,
                                                          const U2DPoint& inPoint) {
  return MakeRequest(inClassIDs, inUnitIDs, 0, inTownId, inPoint);
}

// Shared by both request forms: the continent form passes town 0 and the town form passes
// continent 0. The request comes back already filled as far as the pool allows, with training
// ordered for classes it lacked.
KDCPPersonnelRequestRef KDCPPersonnel::MakeRequest(const std::vector<int32_t>& inClassIDs,
                                                   const std::vector<int32_t>& inUnitIDs, uint16_t inContinentId,
                                                   int32_t inTownId, const U2DPoint& inPoint) {
  // One reference for the map, one for the caller.
  auto* const theRequest = new KDCPPersonnelRequest(this);
  theRequest->Reference();
  const int32_t theID = mNextRequestId++;
  const uint32_t theNow = KDGetGameClock();
  // The sum is made in unsigned arithmetic and stored signed; Update casts it back to unsigned
  // before comparing. Keep both casts together, or a clock value past the signed range would
  // compare wrongly.
  theRequest->mExpiryTime =
      static_cast<int32_t>(theNow + static_cast<uint32_t>(KDIsDeathMatchGame() ? kDeathMatchRequestLife : kRequestLife));
  theRequest->mContinentId = inContinentId;
  theRequest->mTownId = inTownId;
  theRequest->mPoint = inPoint;
  theRequest->Set(theID, inClassIDs, inUnitIDs);
  // Filled before it enters mRequests, so the loop in FillRequest that takes a named unit away
  // from the requests there never touches this one.
  FillRequest(*theRequest);
  mRequests[theID] = theRequest;
  return KDCPPersonnelRequestRef::Adopt(theRequest);
}

// Serves two kinds of entry. One with a unit id wants exactly that unit, even if another request
// holds it; one with id -1 wants a unit of its class, from the pool or else from training.
void KDCPPersonnel::FillRequest(KDCPPersonnelRequest& ioRequest) {
  const int32_t theTown = ioRequest.GetTownId();
  // Walks from the back because an entry whose unit no longer exists is erased on the way; with 4
  // entries, erasing index 2 leaves 1 and 0 where they were. The test below covers a list that
  // shrank by more than that during a step.
  for (size_t i = ioRequest.mEntries.size(); i-- > 0;) {
    if (i >= ioRequest.mEntries.size()) continue;
    // A copy, since the grants and erasures below may change the list the entry came from.
    const KDCPPersonnelEntry theEntry = ioRequest.mEntries[i];
    if (theEntry.mUnitID != -1) {
      bool theGranted = false;
      for (auto thePooled = mAvailableUnits.begin(); thePooled != mAvailableUnits.end();) {
        KDComplexUnit* const theUnit = thePooled->second;
        // The pool's reference is dropped only after the grant has succeeded, as it could be the
        // last one. A refused unit stays pooled.
        if (theUnit != nullptr && static_cast<int32_t>(theUnit->mUnitID) == theEntry.mUnitID &&
            ioRequest.Grant(theUnit)) {
          theUnit->Dereference();
          thePooled = mAvailableUnits.erase(thePooled);
          theGranted = true;
        } else {
          ++thePooled;
        }
      }
      if (theGranted) continue;
      if (KDComplexUnit* const theUnit = PersonnelFindUnit(theEntry.mUnitID); theUnit != nullptr) {
        // The unit is not free, so the requests in the map give it up before it is granted here;
        // otherwise two requests could count the same unit. It did not come through the pool, so
        // HandOver is called for it explicitly.
        for (auto& [theID, theOther] : mRequests) theOther->RemoveUnit(theUnit);
        if (ioRequest.Grant(theUnit)) HandOver(theUnit);
      } else {
        // No unit has this id any more, so the entry could never be filled and would keep the
        // request incomplete.
        ioRequest.mEntries.erase(ioRequest.mEntries.begin() + static_cast<std::ptrdiff_t>(i));
      }
      continue;
    }
    if (theEntry.mUnit != nullptr) continue;
    // Takes one pooled unit of the class, whichever find returns. If the request refuses it, the
    // entry is left open and no training is ordered, since the class is in stock.
    const auto thePooled = mAvailableUnits.find(theEntry.mClassID);
    if (thePooled != mAvailableUnits.end()) {
      KDComplexUnit* const theUnit = thePooled->second;
      if (ioRequest.Grant(theUnit)) {
        if (theUnit != nullptr) theUnit->Dereference();
        mAvailableUnits.erase(thePooled);
      }
      continue;
    }
    // mHandled marks an entry whose training is already ordered, so filling the same request again
    // does not queue a second unit for it.
    if (theEntry.mHandled != 0) continue;
    OrderTraining(theEntry.mClassID, theTown, ioRequest.mContinentId);
    ioRequest.mEntries[i].mHandled = 1;
  }
  ioRequest.UpdateFillFraction();
}

void KDCPPersonnel::OrderTraining(int32_t inClassID, int32_t inTownId, uint16_t inContinentId) {
  if (mPlayer == nullptr || mPlayer->mCivilizationManager == nullptr) return;
  mPlayer->mCivilizationManager->mTrainingManager->QueueUnits(inClassID, 1, inTownId, inContinentId);
}

// Tries the exact town and continent first. If nothing is queued there, the gather screen looks up
// a town and continent for the class and one unit is cancelled at that place instead.
void KDCPPersonnel::CancelTraining(int32_t inClassID, int32_t inTownId, uint16_t inContinentId) {
  if (mPlayer == nullptr || mPlayer->mCivilizationManager == nullptr) return;
  KDCPTrainingManager& theTraining = *mPlayer->mCivilizationManager->mTrainingManager;
  if (theTraining.CancelQueuedUnits(inClassID, 1, inTownId, inContinentId)) return;
  KDCPUGatherUnitsOfTypeAndTownAndContinent theScreen(inClassID);
  theTraining.ApplyGatherScreen(theScreen);
  theTraining.CancelQueuedUnits(inClassID, 1, theScreen.mTownID, theScreen.mContinentID);
}

void KDCPPersonnel::CancelRequest(int32_t inRequestID) {
  const auto theFound = mRequests.find(inRequestID);
  if (theFound == mRequests.end()) return;
  KDCPPersonnelRequest* const theRequest = theFound->second;
  // Out of the map before its units are handed back, so a unit offered around during that step
  // cannot be granted to the very request being cancelled. The map's reference is kept until the
  // end and so keeps the request alive meanwhile.
  mRequests.erase(theFound);
  theRequest->HandBackUnits();
  theRequest->Dereference();
}

KDCPPersonnelRequest* KDCPPersonnel::FindRequest(int32_t inRequestID) const {
  const auto theFound = mRequests.find(inRequestID);
  return theFound != mRequests.end() ? theFound->second : nullptr;
}

// The first unfilled request in map order that accepts the unit gets it. Requests with a fill
// fraction of exactly 1 are passed over without being asked.
bool KDCPPersonnel::OfferToRequests(KDComplexUnit* inUnit) {
  for (auto& [theID, theRequest] : mRequests) {
    if (theRequest->mFillFraction != 1.0f && theRequest->Grant(inUnit)) return true;
  }
  return false;
}

// Searches only the units filed under the unit's present class. A unit must therefore keep the
// class it was pooled with for this and RemoveFromPool to find it.
bool KDCPPersonnel::IsInPool(const KDComplexUnit* inUnit) const {
  const auto [theFirst, theEnd] = mAvailableUnits.equal_range(PersonnelClassOf(inUnit));
  return std::any_of(theFirst, theEnd, [inUnit](const auto& inPooled) { return inPooled.second == inUnit; });
}

void KDCPPersonnel::AddToPool(KDComplexUnit* inUnit) {
  // The pool holds a unit once, however often it is offered.
  if (IsInPool(inUnit)) return;
  inUnit->Reference();
  mAvailableUnits.emplace(PersonnelClassOf(inUnit), inUnit);
}

void KDCPPersonnel::AddUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || IsGameEnded()) return;
  // An aircraft made inside its airfield is offered again once housed; one
  // already waiting in the pool stays there, offered to no request twice.
  if (IsInPool(inUnit)) return;
  // A unit goes to a request or to the pool, never to both. HandOver follows in either case, so
  // granted units also reach the attack commander.
  if (!OfferToRequests(inUnit)) AddToPool(inUnit);
  HandOver(inUnit);
}

// Takes back a unit that a holder no longer needs. Nothing happens once the player has left or the
// world is being cleared, so such a unit is neither pooled nor handed over.
void KDCPPersonnel::ReturnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || IsGameEnded() || mPlayer == nullptr || mPlayer->mHasLeft != 0) return;
  if (inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mIsTransport != 0 && inUnit->GetCargoCount() > 0)
    UnloadCargo(inUnit);
  // Tested after the unloading, because that step dispatches an action on the unit and may change
  // its condition. Only a unit that still belongs to this player and is not on its way out may be
  // offered.
  if (inUnit->mQueuedForDelete != 0 || inUnit->GetOwner() != mPlayer) return;
  if (!OfferToRequests(inUnit)) AddToPool(inUnit);
  HandOver(inUnit);
}

bool KDCPPersonnel::RemoveFromPool(const KDComplexUnit* inUnit) {
  const auto [theFirst, theEnd] = mAvailableUnits.equal_range(PersonnelClassOf(inUnit));
  for (auto thePooled = theFirst; thePooled != theEnd; ++thePooled) {
    if (thePooled->second == inUnit) {
      // The pointer is saved and the entry erased before Dereference, so the pool never holds a
      // unit whose last reference has just gone.
      KDComplexUnit* const theUnit = thePooled->second;
      mAvailableUnits.erase(thePooled);
      theUnit->Dereference();
      return true;
    }
  }
  return false;
}

// Looks in the pool first, then in the requests, and stops at the first holder. A unit found in
// neither keeps its state and its continent group, and the result is false.
bool KDCPPersonnel::RemoveUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  // The unit may be held only by the pool or a request: keep it alive
  // while its state is written.
  inUnit->Reference();
  bool theFound = RemoveFromPool(inUnit);
  if (!theFound) {
    for (auto& [theID, theRequest] : mRequests) {
      if (theRequest->RemoveUnit(inUnit)) {
        theFound = true;
        break;
      }
    }
  }
  if (theFound && KDCPCanJoinContinentGroup(inUnit->mUnitClass)) {
    ReleaseFromContinentGroups(inUnit);
    inUnit->mComputerPlayerState = kkdcpStateReleased;
  }
  inUnit->Dereference();
  return theFound;
}

void KDCPPersonnel::ReleaseFromContinentGroups(KDComplexUnit* inUnit) const {
  KDCPCombatManager* const theCombat = mPlayer != nullptr ? mPlayer->mCombatManager.get() : nullptr;
  if (inUnit == nullptr || theCombat == nullptr || !KDCPCanJoinContinentGroup(inUnit->mUnitClass)) return;
  theCombat->ReleaseUnitFromContinentGroups(inUnit);
}

// Runs three passes over the pairs: the pool swaps old for new, each request does the same, and
// then units won from another owner are added. The last pass relies on the first two having
// settled the existing holders.
void KDCPPersonnel::OnUnitsReplaced(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs) {
  // A pair matters to the first two passes only if the old unit was of a combat class and this
  // player owns at least one side of it.
  const auto Counts = [this](const KDComplexUnit* inOld, const KDComplexUnit* inNew) {
    return inOld != nullptr && inNew != nullptr && KDCPIsCombatUnitClass(inOld->mUnitClass) &&
           (inOld->GetOwner() == mPlayer || inNew->GetOwner() == mPlayer);
  };
  if (!mAvailableUnits.empty()) {
    for (auto thePair = inPairs.rbegin(); thePair != inPairs.rend(); ++thePair) {
      auto [theOld, theNew] = *thePair;
      if (!Counts(theOld, theNew)) continue;
      // The new unit leaves the pool before it takes the old one's place. It therefore ends up
      // pooled only if the old one was, filed under its own class.
      RemoveFromPool(theNew);
      if (RemoveFromPool(theOld)) AddToPool(theNew);
    }
  }
  for (auto& [theID, theRequest] : mRequests) {
    for (auto thePair = inPairs.rbegin(); thePair != inPairs.rend(); ++thePair) {
      auto [theOld, theNew] = *thePair;
      if (!Counts(theOld, theNew)) continue;
      // The new unit may already hold an entry in this request. It is taken out first, so that
      // ReplaceUnit cannot leave it counted twice.
      if (theRequest->RemoveUnit(theNew) && KDCPCanJoinContinentGroup(theNew->mUnitClass)) {
        ReleaseFromContinentGroups(theNew);
        theNew->mComputerPlayerState = kkdcpStateReleased;
      }
      theRequest->ReplaceUnit(theOld, theNew);
    }
  }
  for (auto thePair = inPairs.rbegin(); thePair != inPairs.rend(); ++thePair) {
    auto [theOld, theNew] = *thePair;
    if (theOld == nullptr || theNew == nullptr || theOld->mUnitClass == nullptr) continue;
    const int32_t theOldKind = theOld->mUnitClass->mKind;
    // Only a change of owner towards this player passes. An upgrade with the same owner on both
    // sides was dealt with above and must not be offered as a new unit.
    if (theOldKind == 6 || theOldKind == 22 || theNew->GetOwner() != mPlayer || theOld->GetOwner() == theNew->GetOwner())
      continue;
    // A converted soldier comes to the pool as a new unit; no subgroup
    // takes it over before the attack commander exists.
    if (KDCPIsCombatUnitClass(theNew->mUnitClass)) AddUnit(theNew);
  }
}

// Spreads the cancelled count over the requests in map order. With 3 cancelled and a first request
// that gives up 2, the next is asked for at most 1, and the loop ends at 0.
void KDCPPersonnel::OnUnitsCancelled(int32_t inClassID, int32_t inCount) {
  for (auto& [theID, theRequest] : mRequests) {
    if (inCount <= 0) break;
    inCount -= theRequest->RemoveOutstandingOfClass(inClassID, inCount);
  }
}

// Works out how much population to give up and has the player cull units for it. Outside the
// full-population case below, the figures are those the scorer derived from the citizen surplus.
void KDCPPersonnel::MakeRoomForTransports() {
  static constexpr int32_t kFewTransports = 5;
  static constexpr int32_t kFewCitizens = 6;
  static constexpr int32_t kTransportRoom = 5;
  if (mPlayer == nullptr || mPlayer->mCivilizationManager == nullptr) return;
  float theRatio = 0.0f;
  int32_t theCitizens = 0;
  const int32_t theSurplus = KDCitizenSurplus(*mPlayer, theRatio, theCitizens);
  KDAIFOUnitsToKillForMilitary theScorer(mPlayer, theSurplus, 0, 0);
  const int32_t thePopulation = mPlayer->GetPopulation(false, false);
  const int32_t theLimit = mPlayer->GetPopulationLimit(false);
  if (thePopulation >= theLimit) {
    // A full player still short of transports makes room for the ones
    // ordered.
    KDCPUGatherTransportUnitsCount theTransports(mPlayer, true, true);
    mPlayer->mCivilizationManager->mTrainingManager->ApplyGatherScreen(theTransports);
    // Applies only with 5 or fewer transports and more of them pending than there are surplus
    // citizens, that is, when the surplus alone would not make room.
    if (theTransports.mCount <= kFewTransports && theTransports.mPendingCount > theSurplus) {
      if (theCitizens > kFewCitizens) {
        // Citizens pay when there are more than 6 of them: a surplus of 2 gives 7, and a negative
        // surplus counts as 0 and gives 5.
        theScorer.mCitizensMayGo = std::max(theSurplus, 0) + kTransportRoom;
      } else {
        // With few citizens other units pay instead, enough to get below the limit: a population
        // of 203 against a limit of 200 gives 3 + 5 = 8.
        theScorer.mOthersMayGo = thePopulation - theLimit + kTransportRoom;
      }
    }
  }
  // A negative citizen figure counts as 0, so it cannot eat into the others' share: -3 citizens
  // and 8 others still free 8, not 5.
  theScorer.mPopulationToFree = std::max(theScorer.mCitizensMayGo, 0) + theScorer.mOthersMayGo;
  if (theScorer.mPopulationToFree >= 1) mPlayer->CullUnits(theScorer, false);
}

void KDCPPersonnel::Update(uint32_t inNow) {
  MakeRoomForTransports();
  for (auto theEntry = mRequests.begin(); theEntry != mRequests.end();) {
    KDCPPersonnelRequest* const theRequest = theEntry->second;
    // An expired request gives up what it still waits for. If it holds units it stays in the map,
    // and later updates test it again; only an empty one is erased, before its reference is
    // dropped.
    if (inNow >= static_cast<uint32_t>(theRequest->mExpiryTime)) {
      theRequest->CancelOutstanding();
      if (theRequest->IsEmpty()) {
        theEntry = mRequests.erase(theEntry);
        theRequest->Dereference();
        continue;
      }
    }
    ++theEntry;
  }
  // Must come before the carrier loop, which uses each pooled unit without a null check.
  std::erase_if(mAvailableUnits, [](const auto& inEntry) { return inEntry.second == nullptr; });
  // Carriers handed back loaded set their passengers down; one that is on
  // its way out leaves the pool.
  std::vector<KDComplexUnit*> theCarriers;
  // The carriers are listed first because RemoveUnit erases from the pool, which would invalidate
  // an iterator standing on that entry.
  for (const auto& [theClass, theUnit] : mAvailableUnits) {
    if (theUnit->GetCargoCount() > 0) theCarriers.push_back(theUnit);
  }
  for (auto theCarrier = theCarriers.rbegin(); theCarrier != theCarriers.rend(); ++theCarrier) {
    UnloadCargo(*theCarrier);
    if ((*theCarrier)->mQueuedForDelete != 0) RemoveUnit(*theCarrier);
  }
  RequestSpecialUnits();
  mNextUpdateTime = inNow + kUpdateInterval;
}

// Asks for a batch of special units only if the player has the power, owns none, has none counted
// or pending in training, and owns a unit of the class that makes them. The pending test keeps
// repeated updates from stacking up requests.
void KDCPPersonnel::RequestSpecialUnits() {
  if (mPlayer == nullptr || mPlayer->mCivilizationManager == nullptr ||
      !mPlayer->TestCivFlag(static_cast<uint32_t>(kSpecialUnitPower - KDCivPowersManager::kFirstPower))) {
    return;
  }
  const KDCPTrainingManager& theTraining = *mPlayer->mCivilizationManager->mTrainingManager;
  std::vector<KDUnit*> theUnits;
  theTraining.GetUnitsOfClass(kSpecialUnitClass, theUnits);
  if (!theUnits.empty()) return;
  KDCPUGatherSpecialUnitsCount thePending(kSpecialUnitClass, 0, false, true);
  theTraining.ApplyGatherScreen(thePending);
  if (thePending.mCount + thePending.mPendingCount != 0) return;
  theTraining.GetUnitsOfClass(mPlayer->GetCivSpecificUnitClassID(kSpecialUnitMakerDefine), theUnits);
  if (theUnits.empty()) return;
  // Drawn only after every check has passed, so the shared generator advances only when a request
  // follows. Moving the draw up would shift the sequence for whatever draws next. A failed draw
  // counts as 0.
  float theDraw = 0.0f;
  if (!KDDrawSynchronizedRandom(theDraw)) theDraw = 0.0f;
  const int32_t theCount = RTSPhysics::RandomIntFromDraw(theDraw, 1, 5);
  // The request lives on in the map; its units are handed over as any.
  RequestUnits(std::vector<int32_t>(static_cast<size_t>(theCount), kSpecialUnitClass), {}, 0);
}

// Returns true only when the attack commander placed the unit. Otherwise the unit is marked as
// pooled and, if the game was not ready, its id is kept for HandOverParkedUnits.
bool KDCPPersonnel::HandOver(KDComplexUnit* inUnit) {
  KDCPCombatManager* const theCombat = mPlayer != nullptr ? mPlayer->mCombatManager.get() : nullptr;
  // Free units wait in the attack commander's continent groups once the
  // game runs and its map is analysed; before that they are parked.
  const bool theReady = mPlayer != nullptr && mPlayer->mActiveComputerPlayer != 0 && gWorld.mGameInProgress &&
                        gContinentManager.GetRegionCount() > 0 && !gContinentManager.IsAnalysisRunning() &&
                        theCombat != nullptr && theCombat->mAttackCommander != nullptr;
  if (!theReady) {
    inUnit->mComputerPlayerState = kkdcpStatePooled;
    mParkedUnitIds.insert(static_cast<int32_t>(inUnit->mUnitID));
    return false;
  }
  // These units are marked but not parked, since waiting would not change the outcome: they cannot
  // join a group, are in one already, or the player has left. mHandingOver also stops a nested
  // call made while the attack commander is still placing a unit.
  if (!KDCPCanJoinContinentGroup(inUnit->mUnitClass) || theCombat->IsUnitInContinentGroup(inUnit) ||
      mPlayer->mHasLeft != 0 || mHandingOver) {
    inUnit->mComputerPlayerState = kkdcpStatePooled;
    return false;
  }
  mHandingOver = true;
  // Written before the call, so whatever the attack commander sets during AddUnit is not
  // overwritten afterwards.
  inUnit->mComputerPlayerState = kkdcpStateHandedOver;
  const bool thePlaced = theCombat->mAttackCommander->AddUnit(inUnit);
  mHandingOver = false;
  return thePlaced;
}

void KDCPPersonnel::HandOverParkedUnits() {
  if (!gWorld.mGameInProgress) return;
  const KDCPCombatManager* const theCombat = mPlayer != nullptr ? mPlayer->mCombatManager.get() : nullptr;
  // Handing over may park a unit again: walk a copy.
  const std::set<int32_t> theParked = std::move(mParkedUnitIds);
  // A moved-from set is valid but its content is unspecified, so it is emptied explicitly before
  // units can be parked again.
  mParkedUnitIds.clear();
  for (const int32_t theID : theParked) {
    KDComplexUnit* const theUnit = PersonnelFindUnit(theID);
    // Time has passed since the id was parked, so ownership, deletion and hit points are checked
    // afresh. A unit that already has a subgroup is left there.
    if (theUnit != nullptr && theUnit->GetOwner() == mPlayer && theUnit->mQueuedForDelete == 0 &&
        theUnit->mHitPoints > 0 &&
        (theCombat == nullptr || theCombat->mAttackCommander == nullptr ||
         theCombat->mAttackCommander->FindSubGroupOfUnit(theUnit) == nullptr)) {
      HandOver(theUnit);
    }
  }
  mParkedUnitIds.clear();
}

// From epoch 8 on, kills this player's living units whose class is obsolete in its tech tree and
// belongs to the retired unit set, subject to what human players can see. Without a human player
// nothing is retired.
void KDCPPersonnel::RetireObsoleteUnits() {
  static constexpr int32_t kRetiringEpoch = 8;
  static constexpr int64_t kRetiredSet = 356;
  if (mPlayer == nullptr || mPlayer->mTechTree == nullptr || mPlayer->mTechTree->mCurrentEpoch < kRetiringEpoch) return;
  std::vector<const KDPlayer*> theHumans;
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    const KDPlayer* const theOther = gWorld.GetKDPlayer(p);
    if (theOther != nullptr && theOther->IsHuman()) theHumans.push_back(theOther);
  }
  if (theHumans.empty()) return;
  // Destroying a unit unlinks it from the player's list: choose first.
  std::vector<KDComplexUnit*> theRetired;
  for (RTSUnit* theEntry = mPlayer->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const theOwn = dynamic_cast<KDUnit*>(theEntry);
    KDComplexUnit* const theUnit = theOwn != nullptr ? theOwn->mComplexUnit : nullptr;
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mHitPoints <= 0) continue;
    const KDTechTreeNode* const theNode = KDCPClassNode(*mPlayer, theUnit->mUnitClass->mClassID);
    if (theNode == nullptr || !theNode->IsObsolete() ||
        !gUnitSetManager.UnitSetContainsClass(theUnit->mUnitClass->mClassID, kRetiredSet)) {
      continue;
    }
    const bool theUnseen = std::any_of(theHumans.begin(), theHumans.end(), [theUnit](const KDPlayer* inHuman) {
      return !KDIsUnitVisibleToPlayer(*theUnit, *inHuman, 1);
    });
    if (theUnseen) theRetired.push_back(theUnit);
  }
  for (KDComplexUnit* theUnit : theRetired) theUnit->Kill(false, true, true, true, nullptr);
}

// Gives a loaded transport an unload goal at a place its class accepts. It returns without effect
// if the transport cannot act, carries nothing or is busy with a goal other than a move, so
// callers may try any unit.
void KDCPPersonnel::UnloadCargo(KDComplexUnit* inUnit) {
  static constexpr int32_t kUnloadAction = 8000;
  static constexpr int32_t kUnloadAttempts = 21;
  static constexpr uint8_t kLandContinent = 1;
  static constexpr uint8_t kMoveGoalKind = 1;
  if (inUnit == nullptr || inUnit->mHitPoints <= 0 || inUnit->mImmobilized != 0 || inUnit->mStunned != 0 ||
      !inUnit->IsPlacedOnMap() || inUnit->mUnitClass == nullptr || inUnit->mUnitClass->mIsTransport == 0 ||
      inUnit->GetCargoCount() == 0 || (inUnit->mPrimaryGoal != nullptr && inUnit->mPrimaryGoalKind != kMoveGoalKind)) {
    return;
  }
  URandom* const theRandom = gSimulationSeam.mSynchronizedRandom;
  const KDAIContinent* theLand = gContinentManager.GetContinentOfUnit(inUnit);
  if (theLand == nullptr || theRandom == nullptr) return;
  const auto Seed = [] {
    float theDraw = 0.0f;
    KDDrawSynchronizedRandom(theDraw);
    return static_cast<uint32_t>(std::floor(theDraw + 0.5f));
  };
  // The transport's class moves each tried place to where it would unload.
  std::unique_ptr<KDUGUnloadTransport> theGoal;
  // Keeps a goal only when UnloadAtTarget accepts it. The loops below stop once theGoal is set, so
  // the first accepted place wins and rejected candidates are freed at once.
  const auto TryAt = [inUnit, &theGoal](const U2DPoint& inPoint) {
    auto theCandidate = std::make_unique<KDUGUnloadTransport>(inUnit, inPoint.mX, inPoint.mY, uint8_t{1});
    if (!theCandidate->UnloadAtTarget()) return false;
    theGoal = std::move(theCandidate);
    return true;
  };
  const uint32_t theDomain = inUnit->mUnitClass->mMovementDomain;
  // Air is tested first, so a class with both bits is treated as an aircraft. It tries up to 21
  // random points on one random land continent, wherever that lies.
  if ((theDomain & kkdmdAir) != 0) {
    if (const KDAIContinent* const theTarget = gContinentManager.GetRandomContinent(kLandContinent, *theRandom, 0);
        theTarget != nullptr) {
      for (int32_t i = 0; i < kUnloadAttempts && theGoal == nullptr; ++i) TryAt(theTarget->GetRandomPoint(*theRandom));
    }
  } else if ((theDomain & kkdmdWater) != 0) {
    if (theLand->GetKind() != kLandContinent) {
      std::vector<uint16_t> theNeighbours;
      gContinentManager.GetAdjacentRegionIdsExcludingSelf(theLand->GetId(), theNeighbours);
      if (!theNeighbours.empty()) {
        KDShuffleBySeed(theNeighbours, Seed());
        // Takes the first land region in shuffled order, walking from the end. If no neighbour is
        // land, theLand stays the region the ship is in.
        for (auto theId = theNeighbours.rbegin(); theId != theNeighbours.rend(); ++theId) {
          const KDAIContinent* const theNeighbour = gContinentManager.GetContinentById(*theId);
          if (theNeighbour != nullptr && theNeighbour->GetKind() == kLandContinent) {
            theLand = theNeighbour;
            break;
          }
        }
      }
    }
    // Places on that land's shore along the water the ship sails.
    std::vector<U2DPoint> thePoints;
    // The path area under the ship limits the shore points to water it is already on; other shores
    // of the same land may lie on water it cannot reach.
    theLand->CollectBorderPointsTouching(
        gContinentManager.GetPathAreaIdAtPoint(U2DPoint{inUnit->mTileX, inUnit->mTileY}, 1), thePoints);
    if (!thePoints.empty()) {
      KDShuffleBySeed(thePoints, Seed());
      const size_t theTried = std::min(thePoints.size(), static_cast<size_t>(kUnloadAttempts));
      // Tries the shuffled points from the end: with 30 points it goes from index 29 down to 9,
      // which is 21 tries, and with 5 points it tries them all.
      for (size_t i = 0; i < theTried && theGoal == nullptr; ++i) TryAt(thePoints[thePoints.size() - 1 - i]);
    }
  }
  // No place was accepted, or the class moves neither by air nor by water. The cargo stays aboard,
  // and for a pooled carrier the next Update tries again.
  if (theGoal == nullptr) return;
  // The goal goes in front of the others and the action is set before the dispatch, so the class
  // finds both in place when it acts on the unit.
  inUnit->PushGoalFront(std::move(theGoal), false, 0);
  inUnit->SetAction(kUnloadAction);
  inUnit->mUnitClass->DispatchAction(inUnit);
}
