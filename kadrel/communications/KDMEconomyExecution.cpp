// The work orders executed on every machine: the sender's selection split
// into one active group per unit category, each given the gather, drop-off
// or build order.
#include <memory>

#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kEcFirstCategory = 1;
constexpr int32_t kEcLastCategory = 14;
constexpr int32_t kEcMoveToRepairSite = 8017;

/// The living complex unit of the id, or null.
KDComplexUnit* EcUnit(uint32_t inID) {
  auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
  KDComplexUnit* theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  return theComplex != nullptr && theComplex->mIsValid && theComplex->mHitPoints > 0 ? theComplex : nullptr;
}

/// One active group per category of the sender's selection, each given a
/// copy of the order made by inMakeGoal.
template <typename MakeGoal>
void EcOrderSelection(KDPlayer& ioSender, uint8_t inGoalType, int32_t inOrderAction, bool inQueue, MakeGoal inMakeGoal) {
  if (ioSender.mSelection == nullptr) return;
  KDSelectedGroup& theSelection = *ioSender.mSelection;
  if (KDGroupGetFirstUnit(&theSelection) == nullptr) return;
  for (int32_t theCategory = kEcFirstCategory; theCategory <= kEcLastCategory; ++theCategory) {
    auto* theGroup = new KDActiveGroup(&ioSender);
    theGroup->FillFromSelection(theSelection, 0, theCategory, inGoalType);
    if (theGroup->GetMemberCount() == 0) {
      theGroup->Dereference();
      continue;
    }
    ioSender.AddNewGroup(theGroup);
    theGroup->Dereference();
    theGroup->RemoveInvalidMembers(false);
    theGroup->ClearMembersPendingTargets();
    theGroup->DeleteCurrentGoal();
    theGroup->SetGoal(inMakeGoal(), inQueue);
    theGroup->SetOrderAction(inOrderAction);
    theGroup->AssignOrder();
  }
}

}  // namespace

void KDMDropoffResource::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDComplexUnit* theStorage = EcUnit(mStorageID);
  if (theSender == nullptr || theStorage == nullptr || theStorage->GetOwner() != theSender) return;
  EcOrderSelection(*theSender, kkdugtGather, kkdgoaDropoffResource, false,
                   [&] { return std::make_unique<KDUGGather>(nullptr, theStorage, uint8_t{1}, uint8_t{1}); });
}

void KDMRepairUnit::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDComplexUnit* theBuilding = EcUnit(mBuildingID);
  if (theSender == nullptr || theBuilding == nullptr || theBuilding->GetOwner() != theSender) return;
  if (theSender->mSelection == nullptr) return;
  // Every selected citizen takes the order; others cannot build.
  const KDSelectedGroup& theSelection = *theSender->mSelection;
  std::vector<KDComplexUnit*> theUnits;
  for (uint32_t i = 0; i < theSelection.GetMemberCount(); ++i) theUnits.push_back(theSelection.GetMember(i));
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
}
