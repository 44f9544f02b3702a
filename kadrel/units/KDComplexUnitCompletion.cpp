// Three small economy mechanisms of the complex unit: a building (or a unit
// built in place) turning complete, the work position a gatherer holds at
// a resource or building (which caps the gatherers of one place and wakes
// a waiting one when a place frees up), and the resources a unit carries.
// Simulation thread, world lock held.
#include <algorithm>

#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHelpers.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kMiningBuildingKind = 24;
constexpr int32_t kActWaitForOpenPosition = 4026;
constexpr int32_t kActMoveToResource = 8008;
constexpr int32_t kEffectSharedGarrison = 97;
constexpr int32_t kLimitedLifeAbility = 35;  ///< a special-ability kind: the building lives a limited time

/// A finished building of a timed life, or a unit of a limited life, ends
/// by its own zone.
void StartLifeTimers(KDComplexUnit& ioUnit) {
  KDUnitClass* const theClass = ioUnit.mUnitClass;
  if (theClass == nullptr) return;
  if (theClass->IsBuilding() && theClass->mContainerValues.mTimedLife > 0) KDStartTimedLife(&ioUnit);
  if (theClass->mContainerValues.mSpecialAbility.mKind == kLimitedLifeAbility) {
    ioUnit.StartTimedZone(KDZoneManager::kKindLimitedLife, 0);
  }
}

void ReplaceUnitReference(KDUnit*& ioLink, KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = ioLink;
  ioLink = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

}  // namespace

void KDComplexUnit::SetConstructionComplete(bool inComplete, bool inUpdateSight, bool inPreloadMedia) {
  KDUnitClass* const theClass = mUnitClass;
  KDPlayer* const theOwner = GetOwner();
  if (!inComplete || mIsComplete != 0) {
    const bool theStarted = !inComplete && mIsComplete != 0;
    // A unit made complete (placed by the map, a power or a cheat) never
    // turns complete below; its first completion still starts the life its
    // class gives it, or it would stand for ever. Units the editor places
    // are not in a running game.
    if (inComplete && mWasEverComplete == 0 && mHitPoints > 0 && !gScenarioEditorOpen) StartLifeTimers(*this);
    // Such a unit never turns complete below, so its owner counts its
    // housing here, at its first completion, as for a building raised.
    if (inComplete && mIsComplete != 0 && mWasEverComplete == 0 && theOwner != nullptr && theOwner->GetNumber() != 0 &&
        !gWorld.mLoadingSavedGame) {
      theOwner->OnBuildingPlacedComplete(this);
    }
    mIsComplete = inComplete ? 1 : 0;
    // A wonder laid out as a site is news to every player.
    if (theStarted && theClass != nullptr && theClass->IsBuilding() && theClass->mKind == 4 && theOwner != nullptr &&
        !gWorld.mLoadingSavedGame) {
      for (RTSPlayer* theOther : gWorld.mPlayers) {
        if (theOther != nullptr) static_cast<KDPlayer*>(theOther)->OnWonderStarted(this);
      }
    }
  } else {
    const bool theSight = inUpdateSight && theClass != nullptr && theClass->IsBuilding();
    if (theSight) RemoveVisibility(mTileX, mTileY);
    mIsComplete = 1;
    if (theSight) AddVisibility(mTileX, mTileY);
    // A unit that needed the tick only to be built leaves the per-tick set.
    if (mHitPoints > 0 && theClass != nullptr && theClass->mContainerValues.mUpdatedOnlyWhileBusy != 0 &&
        mClassUpgrade != nullptr && mClassUpgrade->mTicksWhileIncomplete != 0) {
      gWorld.QueueUnitRemove(this, false);
    }
    // A finished airport joins its owner's air traffic control (the render
    // copies come with the graphics).
    if (theOwner != nullptr && theClass != nullptr && theClass->IsBuilding()) {
      if (KDAirTrafficControl* theControl = theOwner->GetAirTrafficControl(theClass->mContainerValues.mAirTrafficIndex)) {
        theControl->AddAirport(this);
      }
    }
    if (theOwner != nullptr && theOwner->GetNumber() != 0) {
      theOwner->OnBuildingCompleted(this);
      const int32_t theCompletion = theClass != nullptr ? theClass->mContainerValues.mCompletionClassID : 0;
      KDUnitClass* theNewClass = theCompletion != 0 ? KDGetUnitClass(theCompletion) : nullptr;
      if (theNewClass != nullptr && mUnitID != kRTSNoUnitID) {
        const GE3DPoint thePosition = GetPosition();
        KDUnit* theNew = KDReplaceUnit(this, theOwner->GetNumber(), theNewClass, true);
        KDComplexUnit* theNewComplex = theNew != nullptr ? theNew->mComplexUnit : nullptr;
        if (theNewComplex != nullptr) theNewComplex->SetPosition(thePosition, true);
      }
    }
    if (theClass != nullptr && theClass->mKind == kMiningBuildingKind) {
      SetAction(kkdaidGatherResource);
      DispatchCurrentAction();
    }
    // Preloading the class's technology media comes with the pre-loading
    // thread.
    (void)inPreloadMedia;
    StartLifeTimers(*this);
  }
  if (inComplete) mWasEverComplete = 1;
  if (mDependentUnit != nullptr) mDependentUnit->SetConstructionComplete(inComplete, inUpdateSight, inPreloadMedia);
  RefreshZones(true);
  if (theClass != nullptr && theClass->TestFlag(kFlagSharedGarrison) && theOwner != nullptr &&
      !theOwner->mGarrisonedUnits.empty()) {
    theClass->StartUnitEffects(kEffectSharedGarrison, 0, this, nullptr, false);
  }
}

void KDComplexUnit::SetWorkPosition(KDUnit* inUnit) {
  if (KDUnit* const theOld = mWorkPosition) {
    gWorld.DecrementUnitCounter(theOld);
    // A leaver that was itself waiting frees no place anyone waits for.
    if (theOld->mIsValid && mAction != nullptr && mActionID != kActWaitForOpenPosition) {
      KDComplexUnit* theWaiting = KDFindWaitingGatherer(*theOld);
      const KDPlayer* theWaitingOwner = theWaiting != nullptr ? theWaiting->GetOwner() : nullptr;
      if (theWaitingOwner != nullptr && gWorld.GetUnitCounter(theOld) < theWaitingOwner->mMaxWorkersPerTarget) {
        theWaiting->SetAction(kActMoveToResource);
        theWaiting->DispatchCurrentAction();
      }
    }
    ReplaceUnitReference(mWorkPosition, nullptr);
  }
  if (inUnit != nullptr) {
    ReplaceUnitReference(mWorkPosition, inUnit);
    gWorld.IncrementUnitCounter(inUnit);
  }
}

bool KDComplexUnit::AbsorbUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || mUnitClass == nullptr || inUnit->mUnitClass == nullptr) return false;
  const int32_t theSize = inUnit->mUnitClass->mPassengerSize;
  if (mUnitClass->mResourceCarryCapacity - mCarriedAmount < theSize) return false;
  // For garrison-upgrade buildings the carried fields count absorbed size
  // and absorbed population.
  mCarriedAmount += theSize;
  mCarriedResourceType += KDGetPlayerClassValues(inUnit->mUnitClass).mPopulation;
  TakeOffMap(inUnit, true);
  // The owner's off-map record (location code 7) comes with the player
  // services, the render-copy refresh with the graphics, and lowering the
  // statistic of the unit's special kind with the statistics' kind codes.
  inUnit->Kill(false, true, false, false, nullptr);
  return true;
}

bool KDComplexUnit::AddCarriedResource(int32_t inAmount, int32_t inKind) {
  const int32_t theCapacity = mUnitClass != nullptr ? mUnitClass->mResourceCarryCapacity : 0;
  if (theCapacity - mCarriedAmount < inAmount) return false;
  mCarriedAmount = std::max(0, mCarriedAmount + inAmount);
  mCarriedResourceType = inKind;
  return true;
}

void KDComplexUnit::SetMinedResource(KDUnit* inUnit) { ReplaceUnitReference(mMinedResource, inUnit); }
