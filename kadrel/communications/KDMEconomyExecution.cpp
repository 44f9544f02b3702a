// The work orders executed on every machine: the sender's selection made
// one active group, readied for the drop-off order (members that cannot
// deliver walk), and the repair order.
#include <algorithm>
#include <memory>

#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kEcMoveToRepairSite = 8017;

/// The living complex unit of the id, or null.
KDComplexUnit* EcUnit(uint32_t inID) {
  auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
  KDComplexUnit* theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  return theComplex != nullptr && theComplex->mIsValid && theComplex->mHitPoints > 0 ? theComplex : nullptr;
}

/// One active group of the sender's whole selection, readied by inPrepare
/// and given a copy of the order made by inMakeGoal.
template <typename Prepare, typename MakeGoal>
void EcOrderSelection(KDPlayer& ioSender, uint8_t inGoalType, int32_t inOrderAction, bool inQueue, Prepare inPrepare,
                      MakeGoal inMakeGoal) {
  if (ioSender.mSelection == nullptr) return;
  KDSelectedGroup& theSelection = *ioSender.mSelection;
  if (KDGroupGetFirstUnit(&theSelection) == nullptr) return;
  auto* theGroup = new KDActiveGroup(&ioSender);
  theGroup->FillFromSelection(theSelection, 0, 0, inGoalType);
  if (theGroup->GetMemberCount() == 0) {
    theGroup->Dereference();
    return;
  }
  ioSender.AddNewGroup(theGroup);
  theGroup->Dereference();
  theGroup->RemoveInvalidMembers(false);
  inPrepare(*theGroup);
  if (theGroup->GetMemberCount() == 0) return;
  theGroup->ClearMembersPendingTargets();
  theGroup->DeleteCurrentGoal();
  theGroup->SetGoal(inMakeGoal(), inQueue);
  theGroup->SetOrderAction(inOrderAction);
  theGroup->AssignOrder();
  KDAcknowledgeGroupOrder(ioSender, *theGroup);
}

}  // namespace

void KDMDropoffResource::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDComplexUnit* theStorage = EcUnit(mStorageID);
  if (theSender == nullptr || theStorage == nullptr || theStorage->GetOwner() != theSender) return;
  // Members that cannot deliver walk to the storage.
  EcOrderSelection(*theSender, kkdugtGather, kkdgoaDropoffResource, false,
                   [theStorage](KDActiveGroup& ioGroup) {
                     ioGroup.RemoveNonCarriers(theStorage->mTileX, theStorage->mTileY, true);
                   },
                   [&] { return std::make_unique<KDUGGather>(nullptr, theStorage, uint8_t{1}, uint8_t{1}); });
}

void KDMRepairUnit::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDComplexUnit* theBuilding = EcUnit(mBuildingID);
  if (theSender == nullptr || theBuilding == nullptr || theBuilding->GetOwner() != theSender) return;
  if (theSender->mSelection == nullptr || KDGroupGetFirstUnit(theSender->mSelection.get()) == nullptr) return;
  // The citizens that may build the building's class repair it; the others
  // walk to it and stand off its footprint. The repairers work from their
  // own goals: the group that sorted them is let go at once.
  auto* theGroup = new KDActiveGroup(theSender);
  theGroup->FillFromSelection(*theSender->mSelection, 0, 0, kkdugtBuildRepair);
  theGroup->RemoveNonBuilders(theBuilding->mUnitClass->mTechTreeID, theBuilding->mTileX, theBuilding->mTileY, true);
  const std::vector<KDComplexUnit*> theUnits = theGroup->GetMembers();
  theGroup->Clear();
  for (KDComplexUnit* theUnit : theUnits) {
    if (theUnit == nullptr) continue;
    auto theGoal = std::make_unique<KDUGBuildRepair>(theSender, theBuilding, uint8_t{1});
    if (theUnit->mAcceptsOrders == 0 || !theGoal->CanStartOnUnit(theUnit)) continue;
    if (mQueue && theUnit->GetFrontGoal(0) != nullptr) {
      theUnit->AddGoal(std::move(theGoal), 0);
      continue;
    }
    theUnit->ClearGoals(0);
    theUnit->PushGoalFront(std::move(theGoal), false, 0);
    theUnit->SetAction(kEcMoveToRepairSite);
    if (theUnit->mUnitClass != nullptr) theUnit->mUnitClass->DispatchAction(theUnit);
  }
  if (!theUnits.empty()) {
    const auto theDraw = KDSynchronizedRandomInt(0, static_cast<int32_t>(theUnits.size()) - 1);
    theSender->AcknowledgeOrder(theUnits[static_cast<size_t>(std::max(theDraw, 0))]);
  }
  theGroup->Dereference();
}
