// The buildings' per-tick steps: production of units and technologies over
// time, construction, regeneration with its damage effect, rotting, the
// working buildings' update and the held missile. Times are game-clock
// milliseconds; the tick length is the simulation's. Simulation thread,
// world lock.
#include <algorithm>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

// Advances a complex unit by one tick; each public method resolves the unit with KDComplexOf and
// returns if there is none. The item under way lives on the unit as mResearchItem with its
// remaining time in mProductionTimeLeft. UpdateBuilding runs that pair down, finishes the item and
// starts the next queued one, while UpdateHeldMissile reads the same pair from the launcher to
// place the missile along its path. UpdateWorkingBuilding and UpdateOnHold drive movement,
// animation and attack steps instead, and need the animation frame read before it is advanced.
// Rotting shares the field mRottingTime, which counts down for rotting units but up for rotting
// resources.
constexpr int32_t kBuildingNoItem = kkdNoTechnology;
constexpr int32_t kBuildingEventDamaged = 156;
constexpr uint32_t kBuildingFlagFading = 30;
/// Technologies of this kind grant civilization powers.
constexpr int32_t kPowerTechnologyKind = 3;
constexpr int32_t kDonePowerSweatShop = 67;
constexpr int32_t kDonePowerArmyGraph = 61;
constexpr int32_t kDonePowerEconomyGraph = 62;

int32_t BuildingRegeneration(const KDUnit& inUnit) {
  // One positive word of the two is enough, and a unit without an upgrade record yields 0. Callers
  // in these steps just test the result for being above 0; the amount healed is left to
  // RegenerateHitPoints.
  const KDUnitClassUpgrade* u = inUnit.mClassUpgrade;
  return u != nullptr ? std::max(u->mRecordWord488Base, u->mRecordWord488Value) : 0;
}

void CountDownRotting(KDComplexUnit& ioUnit) {
  if (ioUnit.mActionID != kkdaidUnitRotting) return;
  // The tick is cast to signed so that a remainder shorter than the tick goes negative and is
  // clamped: 30 ms left and a 50 ms tick give -20, stored as 0.
  ioUnit.mRottingTime = std::max(ioUnit.mRottingTime - static_cast<int32_t>(gSimulationSeam.mTickLength), 0);
}

/// The unit class a technology makes; null for one that makes none.
KDUnitClass* ProducedClassOf(const KDTechTreeNode* inNode) {
  if (inNode == nullptr || inNode->mData == nullptr) return nullptr;
  const int32_t theID = inNode->mData->mUnitClass;
  // ID 0 counts as no class, and the upper bound keeps a bad ID from indexing past the table. The
  // slot itself may hold null, so callers test the result.
  return theID > 0 && theID < static_cast<int32_t>(gUnitClasses.size()) ? gUnitClasses[static_cast<size_t>(theID)] : nullptr;
}

/// Whether the power's technology is inNode.
bool IsPowerTechnology(int32_t inPower, const KDTechTreeNode& inNode) {
  KDCivPowerRecord theInfo;
  // The lookup comes first because theInfo is meaningful just when GetPowerInfo succeeds.
  return gCivPowersManager.GetPowerInfo(inPower, theInfo) && theInfo.mTechnology == inNode.GetID();
}

/// A finished power technology: the sweat-shop power toggles the building's
/// mode (true: not researched); the graph powers open their graph on the
/// local player's screen when its first selected unit researches the
/// technology.
bool RunPowerTechnology(KDComplexUnit& ioUnit, const KDTechTreeNode& inNode, const KDPlayer* inOwner) {
  // Returning true makes the caller skip ResearchTech. The graph powers below return false, so
  // they are still researched after their graph opens.
  if (IsPowerTechnology(kDonePowerSweatShop, inNode)) {
    ioUnit.ToggleSweatShop();
    return true;
  }
  const bool theArmy = IsPowerTechnology(kDonePowerArmyGraph, inNode);
  if ((theArmy || IsPowerTechnology(kDonePowerEconomyGraph, inNode)) && inOwner != nullptr && inOwner->IsLocalPlayer() &&
      inOwner->mSelection != nullptr && !inOwner->mSelection->GetMembers().empty() && inNode.mData != nullptr) {
    const KDComplexUnit* theFirst = inOwner->mSelection->GetMembers().front();
    const std::vector<int32_t>& theListed = inNode.mData->mLocations;
    // The match is by class: the first selected unit must be of a class listed in the technology's
    // locations, and is not compared with ioUnit.
    if (theFirst != nullptr && theFirst->mUnitClass != nullptr &&
        std::find(theListed.begin(), theListed.end(), theFirst->mUnitClass->mClassID) != theListed.end()) {
      KDPostToInterface({kkdipShowStatisticGraph, theArmy ? 0 : 1});
    }
  }
  return false;
}

/// The production step: the item under way runs down by a tick (at once
/// with the owner's instant switch) and, when done, makes its unit or is
/// researched.
void KDRunProductionStep(KDUnitClass& inClass, KDComplexUnit& ioUnit) {
  // A remaining time of 0 or less means nothing is running, even when mResearchItem is still set.
  if (ioUnit.mIsComplete == 0 || ioUnit.mResearchItem == kBuildingNoItem || ioUnit.mProductionTimeLeft <= 0) return;
  KDPlayer* theOwner = ioUnit.GetOwner();
  // At least 1 ms is taken off, so an item still progresses when the tick length is 0.
  int32_t theLeft = ioUnit.mProductionTimeLeft - std::max<int32_t>(static_cast<int32_t>(gSimulationSeam.mTickLength), 1);
  // Forcing -1 makes the test below fail, so the item finishes in this tick: 5000 ms left with a
  // 50 ms tick becomes 4950, then -1. The -1 is not stored, since both branches below set theLeft
  // again.
  if (theOwner != nullptr && theOwner->mInstantMode != 0 && theLeft >= 0) theLeft = -1;
  if (theLeft > 0) {
    ioUnit.mProductionTimeLeft = theLeft;
    inClass.UpdateSound(&ioUnit);
    return;
  }
  KDTechTree* theTree = theOwner != nullptr ? theOwner->mTechTree.get() : nullptr;
  const KDTechTreeNode* theNode = theTree != nullptr ? theTree->GetDatabaseRecord(ioUnit.mResearchItem) : nullptr;
  // Without an owner, a tree or a node this is null, and the item is then dropped with nothing
  // made.
  KDUnitClass* theProduced = ProducedClassOf(theNode);
  if (theProduced != nullptr) {
    theLeft = 0;
    // A building class keeps its item with a time of 0. Later ticks then return at the top of this
    // step, and UpdateBuilding starts no queued item while mResearchItem stays set.
    if (!theProduced->IsBuilding()) {
      const int32_t theDelay = inClass.ProduceUnit(&ioUnit, theProduced, false, true);
      // A delay is the time before the next try; the next queued item
      // starts from the production queue once the item ends.
      if (theDelay != 0) {
        // The item stays set, so the normal countdown leads to the retry: a delay of 500 ms at a
        // 50 ms tick tries again on the tenth tick, or on the next one in instant mode.
        theLeft = theDelay;
      } else {
        ioUnit.mResearchItem = kBuildingNoItem;
      }
    }
  } else {
    // A power technology toggles the sweat shop instead of being researched.
    const bool theToggled = theNode != nullptr && theNode->GetKind() == kPowerTechnologyKind &&
                            RunPowerTechnology(ioUnit, *theNode, theOwner);
    // Must run before the item is cleared, because it passes mResearchItem on.
    if (!theToggled && theTree != nullptr) theTree->ResearchTech(ioUnit.mResearchItem, &ioUnit);
    ioUnit.mResearchItem = kBuildingNoItem;
    theLeft = 0;
  }
  inClass.UpdateSound(&ioUnit);
  ioUnit.mProductionTimeLeft = theLeft;
}

}  // namespace

// Production runs before construction, so a building completed by UpdateConstruction produces
// nothing until the next tick, though the completed-building steps below already apply to it.
void KDUnitClass::UpdateBuilding(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const uint32_t theTick = gSimulationSeam.mTickLength;
  KDRunProductionStep(*this, *theUnit);
  UpdateConstruction(theUnit);
  if (theUnit->mIsComplete != 0 && !mAttachedClass) {
    UpdateFade(theUnit);
    // With nothing under way the next queued item starts.
    if (theUnit->mResearchItem == kBuildingNoItem && !theUnit->mProductionQueue.empty()) {
      // The production step has already run, so the new item's time starts to run down on the next
      // tick.
      theUnit->StartNextProductionItem();
    }
    HealPassengers(theUnit);
    if (BuildingRegeneration(*theUnit) > 0) RegenerateHitPoints(theUnit, theTick);
    if (theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mRecordWord920Value > 0) RegenerateEnergy(theUnit, theTick);
    // Read after the queue step, so an item started in this tick already counts as under way.
    if (mClassID == 507) StepGlowValue(theUnit, theUnit->mResearchItem != kBuildingNoItem);
  }
  if (theUnit->mActionID == kkdaidUnitRotting) {
    CountDownRotting(*theUnit);
    // The other parts take this unit's remaining time, so the chain stays in step. The loop ends
    // on null or on return to this unit, which covers open and circular chains; a circle that
    // bypasses this unit would not end.
    for (KDComplexUnit* theNext = theUnit->mTargetState.mNextChainPart; theNext != nullptr && theNext != theUnit;
         theNext = theNext->mTargetState.mNextChainPart) {
      theNext->mRottingTime = theUnit->mRottingTime;
    }
  }
}

void KDUnitClass::UpdateWorkingBuilding(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const uint32_t theTick = gSimulationSeam.mTickLength;
  if (theUnit->mIsComplete != 0) {
    RunMovementModel(theUnit);
    if (theUnit->IsPlacedOnMap() && !theUnit->mWeaponValues.empty()) AimTurrets(theUnit);
    if (TestFlag(kBuildingFlagFading)) UpdateFade(theUnit);
    if (theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mRecordWord920Value > 0) RegenerateEnergy(theUnit, theTick);
    KDUnitCombatState& c = theUnit->mCombatState;
    // Stops at 0, which lets FireWeapon set a new reload time, as it does so when the countdown is
    // below 1.
    if (c.mReloadCountdown > 0) c.mReloadCountdown = std::max(c.mReloadCountdown - static_cast<int32_t>(theTick), 0);
    // Kept from before AdvanceAnimation so that the attack step can compare the frames on both
    // sides of this tick.
    const int32_t thePreviousFrame = theUnit->mGraphicsFrame;
    const int32_t theSteps = AdvanceAnimation(theUnit, theTick);
    UpdateSound(theUnit);
    if (BuildingRegeneration(*theUnit) > 0) {
      // Hit points regenerate in the idle action alone. The damage is tested after regenerating,
      // so the tick that restores the last point also stops the effect, and the running test
      // avoids starting it again each tick.
      if (theUnit->mActionID == kkdaidIdle) {
        RegenerateHitPoints(theUnit, theTick);
        const bool theDamaged = theUnit->mHitPoints < theUnit->GetMaxHitPoints();
        if (theDamaged && !theUnit->HasRunningEffect(kBuildingEventDamaged)) theUnit->StartEffect(kBuildingEventDamaged, 0);
        if (!theDamaged && theUnit->HasRunningEffect(kBuildingEventDamaged)) theUnit->StopEffect(kBuildingEventDamaged);
      } else {
        // Outside idle the damage effect stops even if the building is still damaged.
        c.mLastRegeneration = 0;
        if (theUnit->HasRunningEffect(kBuildingEventDamaged)) theUnit->StopEffect(kBuildingEventDamaged);
      }
    }
    if (theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mHealingPoints > 0) HealPassengers(theUnit);
    const int32_t theAction = theUnit->mActionID;
    if (theAction == 2001 || theAction == 2002 || theAction == 2011 || theAction == 2021) {
      UpdateAttackStep(theUnit, theSteps, thePreviousFrame);
    } else if (theAction == 2004) {
      UpdateConversionStep(theUnit);
    }
  } else {
    UpdateConstruction(theUnit);
    // An unfinished building gets no movement step unless it is dying.
    if (theUnit->mActionID == kkdaidDying) RunMovementModel(theUnit);
  }
  CountDownRotting(*theUnit);
}

void KDUnitClass::UpdateOnHold(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const uint32_t theTick = gSimulationSeam.mTickLength;
  // Taken before the other steps, so it holds the hit points the unit had on entering this tick.
  theUnit->mStoredHitPoints = theUnit->mHitPoints;
  RunMovementModel(theUnit);
  theUnit->mCombatState.CountDownReload(theTick);
  const int32_t thePreviousFrame = theUnit->mGraphicsFrame;
  const int32_t theSteps = AdvanceAnimation(theUnit, theTick);
  UpdateSound(theUnit);
  const int32_t theAction = theUnit->mActionID;
  if (theAction == 2001 || theAction == 2002 || theAction == 2021) {
    UpdateAttackStep(theUnit, theSteps, thePreviousFrame);
  } else if (theAction == kkdaidResourcesRotting) {
    int32_t t = theUnit->mRottingTime + static_cast<int32_t>(theTick);
    // One resource unit is lost per 4000 ms and the rest is carried over: t = 8500 removes 2 and
    // keeps 500. Exactly 4000 waits for the next tick, so no time is lost.
    if (t > 4000) {
      theUnit->mResourceAmount = std::max(theUnit->mResourceAmount - t / 4000, 0);
      t %= 4000;
    }
    theUnit->mRottingTime = t;
  } else {
    CountDownRotting(*theUnit);
  }
  if (mRecordWord920 > 0) theUnit->mCombatState.mConversionStartTime = 0;
}

void KDUnitClass::UpdateHeldMissile(KDUnit* inUnit) {
  KDComplexUnit* theMissile = KDComplexOf(inUnit);
  if (theMissile == nullptr) return;
  KDComplexUnit* theLauncher = theMissile->mContainer;
  // The missile lives as long as its launcher has an item under way or a passenger; otherwise it
  // is removed here.
  if (theLauncher == nullptr || (theLauncher->mResearchItem == kBuildingNoItem && theLauncher->mPassengers.empty())) {
    theMissile->Kill(true, false, false, false, nullptr);
    return;
  }
  GE3DPoint theNear;
  GE3DPoint theFar;
  // A launcher model lacking either attachment point leaves the missile
  // where it is.
  if (KDGetUnitAttachmentCount(*theLauncher, 4) < 3 || KDGetUnitAttachmentCount(*theLauncher, 10) < 1) return;
  // Index 2 is the third point of type 4, hence the count of at least 3 required above.
  KDGetUnitAttachmentPoint(*theLauncher, 4, 2, theNear);
  KDGetUnitAttachmentPoint(*theLauncher, 10, 0, theFar);
  const KDPlayer* theOwner = theLauncher->GetOwner();
  const KDTechTreeNode* theNode = theOwner != nullptr && theOwner->mTechTree != nullptr && theMissile->mUnitClass != nullptr
                                      ? theOwner->mTechTree->GetDatabaseRecord(theMissile->mUnitClass->mTechTreeID)
                                      : nullptr;
  const float theFactor = theMissile->mClassUpgrade != nullptr ? theMissile->mClassUpgrade->mUnitFactors[2] : 1.0f;
  // This total has to match the time the launcher's countdown began with, or the missile starts or
  // ends off its path. A research time of 20000 and a factor of 0.5 give d = 10000; with 2500 left
  // the share is 0.75.
  const int32_t d = theNode != nullptr ? KDRoundHalfUp(static_cast<float>(theNode->GetResearchTime()) * theFactor) : 0;
  // A production time of 0 stands the missile at the far point instead of
  // dividing by zero.
  const float theShare =
      d > 0 ? std::clamp(static_cast<float>(d - theLauncher->mProductionTimeLeft) / static_cast<float>(d), 0.0f, 1.0f) : 1.0f;
  // Interpolates linearly on each axis: with near x 10, far x 14 and a share of 0.75, the missile
  // stands at x 13.
  theMissile->SetPosition(GE3DPoint{theNear.x + (theFar.x - theNear.x) * theShare, theNear.y + (theFar.y - theNear.y) * theShare,
                                    theNear.z + (theFar.z - theNear.z) * theShare},
                          true);
}
