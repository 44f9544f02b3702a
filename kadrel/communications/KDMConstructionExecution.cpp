// What the construction and town orders do when they run: citizens lay
// building sites and walls and build them, heal, go back to their last
// work, man farms and replant them; buildings keep the rally goals and
// timers of the units they make in their goal queues 1 to 4. Every machine
// runs them alike; each acts only on the sender's own units.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/player/KDPPlayerEvent.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDAssignWallBuilders.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/units/KDWallSegments.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kCoAirplaneKind = 3;
constexpr uint32_t kCoFarmFlag = 55;
constexpr int32_t kCoPrepareToMove = 8000;
constexpr int32_t kCoGatherAgain = 4023;
constexpr int32_t kCoHealOrder = 16001;
constexpr uint32_t kCoRallyTime = 60000;  ///< ms a rally timer grows by
constexpr uint32_t kCoLastRallyQueue = 4;
constexpr uint32_t kCoNoTarget = 0xFFFFFFFFu;

int32_t CoRound(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// Lets a sorting group go: its members leave it first.
struct CoGroupRelease {
  void operator()(KDActiveGroup* inGroup) const {
    inGroup->Clear();
    inGroup->Dereference();
  }
};
using CoGroupRef = std::unique_ptr<KDActiveGroup, CoGroupRelease>;

/// One group of the sender's whole selection that sorts the builders of an
/// order from the rest; the builders work from their own goals and pending
/// sites, so the group is let go when the order is done. Null without a
/// selected unit.
CoGroupRef CoBuildGroup(KDPlayer& ioSender) {
  if (ioSender.mSelection == nullptr) return nullptr;
  CoGroupRef theGroup(new KDActiveGroup(&ioSender));
  theGroup->FillFromSelection(*ioSender.mSelection, 0, 0, kkdugtBuildRepair);
  if (theGroup->GetMemberCount() == 0) return nullptr;
  return theGroup;
}

void CoAcknowledge(KDPlayer& ioSender, const std::vector<KDComplexUnit*>& inUnits) {
  const auto theDraw = KDSynchronizedRandomInt(0, static_cast<int32_t>(inUnits.size()) - 1);
  if (theDraw >= 0 && static_cast<size_t>(theDraw) < inUnits.size()) {
    ioSender.AcknowledgeOrder(inUnits[static_cast<size_t>(theDraw)]);
  }
}

}  // namespace

void KDMGatherResource::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  auto* theFound = dynamic_cast<KDUnit*>(gWorld.FindUnit(mResourceID));
  KDComplexUnit* theResource = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  if (theSender == nullptr || theResource == nullptr || theResource->mResourceAmount < 1) return;
  // A resource that a mining building covers is worked by the building.
  if (KDFindMiningBuildingOnUnitTile(*theResource)) return;
  KDOrderFrame theFrame;
  theFrame.mSingleGroup = true;
  theFrame.mMode = kkdugtGather;
  theFrame.mOrderCode = kkdgoaGatherResource;
  theFrame.mQueue = mQueue;
  const bool theQueue = mQueue;
  theFrame.mFilter = [theQueue, theResource](KDActiveGroup& ioGroup) {
    // Citizens gather; others hunt a game animal or walk to the resource.
    ioGroup.RemoveNonGatherers(theResource, true);
    if (!theQueue) ioGroup.ClearMembersPendingTargets();
  };
  theFrame.mMakeGoal = [theResource](KDActiveGroup&) {
    return std::make_unique<KDUGGather>(theResource, nullptr, uint8_t{1}, uint8_t{0});
  };
  KDRunOrderFrame(*theSender, theFrame);
}

void KDMHealUnit::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  auto* theFound = dynamic_cast<KDUnit*>(gWorld.FindUnit(mUnitID));
  KDComplexUnit* theHealee = KDMainUnitOf(theFound != nullptr ? theFound->mComplexUnit : nullptr);
  if (theSender == nullptr || theHealee == nullptr || theHealee->mHitPoints <= 0) return;
  KDOrderFrame theFrame;
  theFrame.mSorter = 1;
  theFrame.mMode = kkdugtHealUnit;
  theFrame.mOrderCode = kCoHealOrder;
  theFrame.mMakeGoal = [theHealee](KDActiveGroup&) { return std::make_unique<KDUGHealUnit>(theHealee, uint8_t{1}); };
  KDRunOrderFrame(*theSender, theFrame);
}

namespace {
constexpr int32_t kCoFarmCentreDefine = 39;
constexpr int32_t kCoFarmCentreClass = 698;

/// For a farm centre: the owner's free farms around the new site, complete
/// ones first, then placed sites, then the rest, each nearest the first
/// builder first. Empty for any other building.
std::vector<KDUnit*> CoFarmsToShare(const KDPlayer& inOwner, const KDUnitClass& inClass, const KDComplexUnit& inSite,
                                    const KDComplexUnit& inFirst) {
  std::vector<KDUnit*> theFarms;
  if (inClass.mClassID != inOwner.GetCivSpecificUnitClassID(kCoFarmCentreDefine) &&
      inClass.mClassID != kCoFarmCentreClass) {
    return theFarms;
  }
  int32_t theCode = 1;
  while (KDUnit* theFarm = KDFindNearestOwnUnitWithFlag(inSite, true, theCode)) {
    if (std::find(theFarms.begin(), theFarms.end(), theFarm) == theFarms.end()) theFarms.push_back(theFarm);
  }
  const U2DPoint theFrom{inFirst.mTileX, inFirst.mTileY};
  // The preference order puts the preferred farm last.
  std::sort(theFarms.begin(), theFarms.end(),
            [&theFrom](const KDUnit* inA, const KDUnit* inB) { return KDFarmPreferenceLess(*inB, *inA, theFrom); });
  return theFarms;
}
}  // namespace

void KDMBuildUnit::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr || theSender->mTechTree == nullptr || !std::isfinite(mX) || !std::isfinite(mY)) return;
  const KDTechTreeNode* theNode = theSender->mTechTree->GetDatabaseRecord(static_cast<int32_t>(mEntryID));
  KDUnitClass* theClass = theNode != nullptr ? KDGetUnitClass(theNode->mData->mUnitClass) : nullptr;
  if (theClass == nullptr) return;
  const int32_t theColumn = CoRound(mX), theRow = CoRound(mY);
  const CoGroupRef theGroup = CoBuildGroup(*theSender);
  if (theGroup == nullptr) return;
  // Members that cannot build it walk to the site's tile.
  theGroup->RemoveNonBuilders(static_cast<int32_t>(mEntryID), theColumn, theRow, true);
  const std::vector<KDComplexUnit*> theBuilders = theGroup->GetMembers();
  if (theBuilders.empty()) return;
  KDComplexUnit* theFirst = theBuilders.front();
  int32_t theText = 0, theReason = 0;
  const bool theAllowed = theSender->CanResearchTech(theNode->GetID(), theFirst->mUnitClass->mClassID, 1, true, 0, false,
                                                     false, &theText, &theReason);
  if (!theAllowed) {
    theSender->mEvents.AddEventByStringID(KDRefusalEventType(theReason), theSender, theText,
                                          static_cast<int32_t>(theFirst->mUnitID), false, 0);
    return;
  }
  if (!KDCanPlaceClassAtWithDefaults(theSender, theClass->mClassID, theColumn, theRow, false, 0, nullptr, false)) return;
  if (!theSender->PayItemCost(theNode, theFirst->mUnitClass->mClassID, 1.0f)) return;
  KDComplexUnit* theSite = KDCreateUnitForPlayer(*theSender, *theClass, theColumn, theRow, mYaw);
  if (theSite == nullptr) return;
  ESDebugOut("KDMBuildUnit: player %d raises class %d at tile %d, %d\n", static_cast<int>(theSender->GetNumber()),
             static_cast<int>(theClass->mClassID), static_cast<int>(theColumn), static_cast<int>(theRow));
  // The builders of a farm centre go on to work the farms around it.
  const std::vector<KDUnit*> theFarms = CoFarmsToShare(*theSender, *theClass, *theSite, *theFirst);
  // A land citizen kept for a gate it is not listed for does not build it.
  for (size_t i = 0; i < theBuilders.size(); ++i) {
    KDComplexUnit* const theBuilder = theBuilders[i];
    if (!theNode->HasListedID(theBuilder->mUnitClass->mClassID)) continue;
    KDSendBuilderToSite(*theSender, *theBuilder, *theSite, mQueue);
    if (theFarms.empty()) continue;
    size_t theShare = i;
    if (theShare >= theFarms.size()) {
      theShare = static_cast<size_t>(KDSynchronizedRandomInt(0, static_cast<int32_t>(theFarms.size()) - 1));
    }
    if (KDComplexUnit* const theFarm = theFarms[theShare]->mComplexUnit; theFarm != nullptr) {
      theBuilder->AddPendingTarget(theFarm);
    }
  }
  CoAcknowledge(*theSender, theBuilders);
}

void KDMBuildWall::Execute() {
  // The wall is always the sender's: a player index naming another player
  // lays nothing.
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr || theSender->GetNumber() != mPlayerIndex || theSender->mTechTree == nullptr) return;
  if (!std::isfinite(mStartX) || !std::isfinite(mStartY) || !std::isfinite(mEndX) || !std::isfinite(mEndY)) return;
  const KDTechTreeNode* theNode = theSender->mTechTree->GetDatabaseRecord(static_cast<int32_t>(mEntryID));
  KDUnitClass* theClass = theNode != nullptr ? KDGetUnitClass(theNode->mData->mUnitClass) : nullptr;
  if (theClass == nullptr) return;
  const CoGroupRef theGroup = CoBuildGroup(*theSender);
  if (theGroup == nullptr) return;
  theGroup->RemoveNonCitizens();
  for (uint32_t i = theGroup->GetMemberCount(); i-- > 0;) {
    KDComplexUnit* theMember = theGroup->GetMember(i);
    if (!theNode->HasListedID(theMember->mUnitClass->mClassID)) theGroup->RemoveMember(theMember);
  }
  if (theGroup->GetMemberCount() == 0) return;
  std::vector<KDUnit*> theSegments;
  KDBuildWallSegments(GE2DPoint{mStartX, mStartY}, GE2DPoint{mEndX, mEndY}, theClass, theSender, true, 0, true, true,
                      theSegments);
  CoAcknowledge(*theSender, theGroup->GetMembers());
  if (!theSegments.empty()) KDAssignWallBuilders(*theGroup, theSegments);
}

void KDMReturnToWork::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    if (theUnit->mHitPoints <= 0 || !KDIsCitizen(*theUnit) || theUnit->mWorkTarget == nullptr) continue;
    std::unique_ptr<KDUnitGoal> theGoal = KDMakeGoalForTarget(*theUnit, *theUnit->mWorkTarget);
    if (theGoal == nullptr) continue;
    const int32_t theAction = theGoal->mGoalType == kkdugtBuildRepair ? kCoPrepareToMove : kCoGatherAgain;
    KDPushGoalAndAct(*theUnit, std::move(theGoal), theAction);
  }
}

void KDMReplantFarms::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  std::vector<KDComplexUnit*> theFarms;
  if (mFarmID == kCoNoTarget) {
    // Replanting needs a selected unit able to replant.
    const bool theReplanter = std::any_of(
        theSender->mSelection->GetMembers().begin(), theSender->mSelection->GetMembers().end(),
        [theSender](const KDComplexUnit* inUnit) {
          return inUnit->mPlayer == theSender && KDIsCitizen(*inUnit) && inUnit->mUnitClass->TestFlag(kCoFarmFlag);
        });
    if (!theReplanter) return;
    for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
      if (theUnit->mUnitClass->TestFlag(kCoFarmFlag) && theUnit->mIsComplete != 0) theFarms.push_back(theUnit);
    }
  } else if (KDComplexUnit* theFarm = KDOwnLivingMainUnit(*theSender, mFarmID)) {
    if (theFarm->mUnitClass->TestFlag(kCoFarmFlag)) theFarms.push_back(theFarm);
  }
  // A replanted farm is a new site at full resources that its farmers build;
  // the ring around it is planted too, clear of the farms already listed.
  std::vector<KDUnit*> thePlanted(theFarms.begin(), theFarms.end());
  for (KDComplexUnit* theFarm : theFarms) {
    theFarm->SetConstructionComplete(false, false, false);
    theFarm->mResourceAmount = theFarm->mUnitClass->mResourceAmount;
    theFarm->mUnitClass->PlantFarmRing(theFarm, theSender, &thePlanted);
  }
}

void KDMSmartFarmers::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDComplexUnit* theBuilding = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mBuildingID) : nullptr;
  if (theBuilding == nullptr || theSender->mSelection == nullptr) return;
  auto* theGroup = new KDActiveGroup(theSender);
  theGroup->FillFromSelection(*theSender->mSelection, 0, 0, kkdugtGather);
  theGroup->RemoveNonCitizens();
  std::vector<KDComplexUnit*> theMembers;
  for (KDComplexUnit* theUnit : theGroup->GetMembers()) {
    if (theUnit->mUnitClass->mKind != kCoAirplaneKind) theMembers.push_back(theUnit);
  }
  if (theMembers.empty()) {
    theGroup->Clear();
    theGroup->Dereference();
    return;
  }
  std::vector<KDUnit*> theFarms;
  KDFindAdjacentFarms(*theBuilding, theFarms);
  for (KDComplexUnit* theMember : theMembers) {
    KDComplexUnit* theFarm = nullptr;
    if (!theFarms.empty()) {
      const U2DPoint theFrom{theMember->mTileX, theMember->mTileY};
      std::sort(theFarms.begin(), theFarms.end(),
                [&theFrom](const KDUnit* inA, const KDUnit* inB) { return KDFarmPreferenceLess(*inA, *inB, theFrom); });
      theFarm = theFarms.back()->mComplexUnit;
      theFarms.pop_back();
    }
    if (theFarm != nullptr) {
      KDSendWorkerToFarm(*theFarm, *theMember, mQueue);
    } else {
      KDPushGoalAndAct(*theMember,
                       KDMakeMoveGoal(static_cast<float>(theBuilding->mTileX), static_cast<float>(theBuilding->mTileY), true),
                       kCoPrepareToMove);
    }
  }
  const auto theDraw = KDSynchronizedRandomInt(0, static_cast<int32_t>(theMembers.size()) - 1);
  if (theDraw >= 0 && static_cast<size_t>(theDraw) < theMembers.size()) {
    theSender->AcknowledgeOrder(theMembers[static_cast<size_t>(theDraw)]);
  }
  // The farmers work from their own goals: the group that sorted them is
  // let go.
  theGroup->Clear();
  theGroup->Dereference();
}

bool KDFarmPreferenceLess(const KDUnit& inA, const KDUnit& inB, const U2DPoint& inFrom) {
  // Complete farms last, placed sites before them, the rest first; within
  // a class the farther first, so that the last is the preferred farm.
  auto Rank = [](const KDUnit& inFarm) {
    const KDComplexUnit* theFarm = inFarm.mComplexUnit;
    if (theFarm == nullptr) return 0;
    if (theFarm->mIsComplete != 0) return 2;
    return theFarm->IsPlacedOnMap() ? 1 : 0;
  };
  auto Distance = [&inFrom](const KDUnit& inFarm) {
    const int64_t dx = inFarm.mTileX - inFrom.mX, dy = inFarm.mTileY - inFrom.mY;
    return dx * dx + dy * dy;
  };
  const int32_t theRankA = Rank(inA), theRankB = Rank(inB);
  if (theRankA != theRankB) return theRankA < theRankB;
  const int64_t theA = Distance(inA), theB = Distance(inB);
  if (theA != theB) return theA > theB;
  return inA.mUnitID > inB.mUnitID;
}

void KDSendWorkerToFarm(KDComplexUnit& ioFarm, KDComplexUnit& ioWorker, bool inQueue) {
  if (ioWorker.mUnitClass->mKind == kCoAirplaneKind) return;
  KDPlayer* theOwner = ioWorker.GetOwner();
  std::unique_ptr<KDUnitGoal> theGoal;
  int32_t theAction = 8017;
  if (ioFarm.mIsComplete != 0 && ioFarm.mHitPoints >= ioFarm.GetMaxHitPoints()) {
    theGoal = std::make_unique<KDUGGather>(&ioFarm, nullptr, uint8_t{1}, uint8_t{0});
    theAction = 8008;
  } else {
    theGoal = std::make_unique<KDUGBuildRepair>(theOwner, &ioFarm, uint8_t{1});
  }
  if (inQueue) {
    ioWorker.AddGoal(std::move(theGoal), 0);
    return;
  }
  KDPushGoalAndAct(ioWorker, std::move(theGoal), theAction);
}

void KDMIncrementRallyTimer::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  // Queue indexes beyond the standing queues are ignored on every machine.
  if (theSender == nullptr || mGoalIndex > kCoLastRallyQueue) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    if (!theUnit->IsBuildingClass()) continue;
    KDGoalQueueContainer* theQueue = theUnit->GetGoalList(mGoalIndex);
    if (theQueue != nullptr && !theQueue->IsEmpty()) theQueue->AddTime(kCoRallyTime);
  }
}

void KDMSetRallyGoal::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  // Only the sender's own building takes a rally point.
  KDComplexUnit* theBuilding = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mBuildingID) : nullptr;
  if (theBuilding == nullptr || theBuilding->mGoalQueues.size() <= 1 || !std::isfinite(mX) || !std::isfinite(mY)) return;
  const bool theAirplane = theBuilding->mUnitClass->mKind == kCoAirplaneKind;
  std::vector<std::unique_ptr<KDUnitGoal>> thePrototypes;
  bool theToSelf = false;
  auto* theFound = mTargetID != kCoNoTarget ? dynamic_cast<KDUnit*>(gWorld.FindUnit(mTargetID)) : nullptr;
  KDComplexUnit* theTarget = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  auto* theTargetOwner = theTarget != nullptr ? dynamic_cast<KDPlayer*>(theTarget->GetOwner()) : nullptr;
  if (theTarget == nullptr) {
    thePrototypes.push_back(KDMakeMoveGoal(mX, mY, true));
  } else if (theTarget == theBuilding) {
    theToSelf = true;
  } else if (!theAirplane && theTarget->mResourceAmount > 0 && !KDIsCitizen(*theTarget) &&
             (theTargetOwner == nullptr || theTargetOwner == theSender || theTargetOwner->GetNumber() == 0)) {
    thePrototypes.push_back(std::make_unique<KDUGGather>(theTarget, nullptr, uint8_t{1}, uint8_t{0}));
  } else if (theTargetOwner != nullptr && theTargetOwner != theSender) {
    // An enemy the owner neither sees nor remembers there is only walked to.
    auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
    const bool theRemembered =
        theMap != nullptr && gDoppelgangerManager.HasImageOf(theMap->GetKDTile(theTarget->mTileX, theTarget->mTileY),
                                                             theTarget, theSender->GetNumber());
    const bool theAttack = theTargetOwner->IsHostileToward(theSender) && theTarget->mHitPoints > 0 &&
                           (KDIsUnitVisibleToPlayer(*theTarget, *theSender, 1) || theRemembered) &&
                           theTarget->mUnitClass->IsAttackable(theTarget);
    if (theAttack) {
      thePrototypes.push_back(std::make_unique<KDUGAttackUnit>(theBuilding, theTarget, uint8_t{1}));
    } else {
      thePrototypes.push_back(KDMakeMoveGoal(mX, mY, true));
    }
  } else if (theTarget->IsBuildingClass() && theTarget->mHitPoints < theTarget->GetMaxHitPoints()) {
    thePrototypes.push_back(std::make_unique<KDUGBuildRepair>(theSender, theTarget, uint8_t{1}));
  } else {
    thePrototypes.push_back(KDMakeMoveGoal(mX, mY, true));
  }
  // Every selected building of the rally building's class takes the goals
  // into its rally queues 1 and 2.
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    if (theUnit->mUnitClass != theBuilding->mUnitClass) continue;
    if (!mQueue) {
      const uint32_t theLast = theToSelf ? kCoLastRallyQueue : 2;
      for (uint32_t q = 1; q <= theLast; ++q) theUnit->ClearGoals(q);
    }
    for (uint32_t q = 1; q <= 2; ++q) {
      for (const auto& thePrototype : thePrototypes) theUnit->AddGoal(thePrototype->Clone(), q);
    }
  }
  const std::vector<KDComplexUnit*> theSelected = KDOwnSelectedUnits(*theSender);
  if (!theSelected.empty()) theSender->AcknowledgeOrder(theSelected.front());
}
