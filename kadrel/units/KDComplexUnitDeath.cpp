// The death of a complex unit: the loss booked, what it paid for given back,
// every link to other units and services released, its passengers killed,
// the class's death reactions, the death action, and the placeholder look.
// Simulation thread, world write lock held.
#include <algorithm>

#include "engine/es/ESVerify.h"
#include "engine/u/UShutdown.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDCUFORemoveDurationEffects.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace kdcudeath {
// Carries a complex unit through its death while it is still tied to other units. KillComplex
// drives the sequence: it marks the unit, tells the owner, books loss and salvage, gives up links,
// passengers and orders, and hands over to KillUnit last. The order counts, because early steps
// read the action and attachments that later steps overwrite. Passengers and the dependent unit
// die through Kill on their own object. Attached units hold counted references in both directions,
// and the helpers that attach, detach and release them must keep those counts paired.
constexpr uint32_t kBitBeingKilled = 28;
constexpr uint32_t kBitKilledWhileIdle = 27;
constexpr int32_t kKindMissile = 12;
constexpr int32_t kKindFortress = 29;
constexpr int32_t kKindAirplane = 3;
constexpr int32_t kAbilityNoIdleMark = 61;
constexpr int32_t kAbilityNoDeathProjectileWhenKilled = 30;
constexpr int32_t kAbilityAlwaysSpawn = 52;
constexpr uint32_t kFlagNoLossWithoutKiller = 151;
constexpr uint32_t kCivFlagSalvage = 8;
constexpr int32_t kPowerSalvage = 46;
constexpr int32_t kEffectSalvage = 59;
constexpr int32_t kEffectPromotedAtDeath = 90;
constexpr uint8_t kFlagMaskStraightToDead = 2;

bool IsCitizenKind(int32_t inKind) { return inKind == 6 || inKind == 22; }

/// Kinds whose loss counts as a building lost.
bool IsBuildingLossKind(int32_t inKind) {
  return inKind == 2 || inKind == 19 || inKind == 24 || inKind == 25 || inKind == 29;
}

// The test is a range, so it holds only while the codes between the two named constants are all
// citizen replacements; a new code placed between them would count as one.
bool IsCitizenReplacement(int32_t inKind) {
  return inKind >= KDPhysics::kReplacedCitizenByOther && inKind <= KDPhysics::kReplacerCitizenForOther;
}

// Without a physics thread a unit counts as not replaced, so its loss is judged by the other rules
// alone.
int32_t ReplacementKindOf(const KDUnit* inUnit) {
  return gPhysicsThread != nullptr ? gPhysicsThread->GetUnitReplacementKind(inUnit) : KDPhysics::kNotReplaced;
}

/// The loss statistic of a unit: buildings lost or units lost.
uint32_t LossStatisticOf(const KDUnitClass& inClass) {
  return IsBuildingLossKind(inClass.mKind) ? KDPlayerStatistics::kBuildingsLost : KDPlayerStatistics::kUnitsLost;
}

// Code 0 stands for a unit without a special statistic; nothing is subtracted for it.
void SubtractSpecialKind(KDPlayer& ioOwner, const KDUnit& inUnit) {
  const int32_t theCode = KDGetUnitSpecialKindCode(&inUnit);
  if (theCode != 0) ioOwner.mStatistics.SubtractFromStat(static_cast<uint32_t>(theCode), 1);
}
}  // namespace kdcudeath

void KDComplexUnit::KillComplex(bool inWithEffect, bool inRemoved, bool inRemovedQuietly, bool inNoSalvage,
                                KDUnit* inKiller) {
  using namespace kdcudeath;
  // A unit without hit points is turned away before a loss is booked or a reference given back.
  if (mHitPoints == 0) return;
  // Either kind of removal rules out salvage, the death projectile and the death spawn. Further
  // down the two flags are also tested singly, so they can't be merged into one.
  const bool theGone = inRemoved || inRemovedQuietly;
  KDUnitClass* const theClass = mUnitClass;
  KDPlayer* const theOwner = GetOwner();
  // Set before other units are touched and cleared on the last line. If A depends on B and B on A,
  // killing A marks A, and the death of B then finds the mark and does not kill A again.
  SetStateBit(kBitBeingKilled, true);
  if (theOwner != nullptr) theOwner->RemoveUnit(this, theGone, inNoSalvage, inKiller);
  // This has to read the action before SetAction below replaces it with a death action.
  if (theClass != nullptr && IsCitizenKind(theClass->mKind) && !theClass->TestAbility(kAbilityNoIdleMark) &&
      mActionID == kkdaidIdle) {
    SetStateBit(kBitKilledWhileIdle, true);
  }
  // The death actions need ticks even for a class ticked only while busy.
  if (theClass != nullptr && theClass->mContainerValues.mUpdatedOnlyWhileBusy != 0) gWorld.QueueUnitAdd(this, false);
  BookLoss(inWithEffect, inKiller);
  if (!theGone && !inNoSalvage) PaySalvage();
  // Only a fortress taken away with inRemoved skips the class's reactions; one that leaves with
  // inRemovedQuietly alone still has them.
  if (theClass != nullptr && !(inRemoved && theClass->mKind == kKindFortress)) theClass->OnUnitKilled(this);

  ReplaceReference(mLastAttacker, nullptr);
  ReplaceReference(mDeckUnit, nullptr);
  DropCollisionPartners();
  mTracksTiles = 0;
  KillPassengers();
  DropCarriedResource();
  if (mAttachedTo != nullptr) {
    // DetachFrom gives back the reference on the host.
    KDComplexUnit* const theHost = mAttachedTo;
    // DetachFrom does not touch this link, so it is cleared here. Otherwise it would name a host
    // on which no reference is held any more.
    mAttachedTo = nullptr;
    DetachFrom(theHost);
  } else {
    ReleaseAttachedUnits();
  }
  gPathManager.RemoveUnitPaths(this, true);
  ClearWaypoints();
  // An aircraft gives its weight back to its control; a lost airport sends
  // its incoming aircraft elsewhere.
  if (theOwner != nullptr && theClass != nullptr) {
    if (KDAirTrafficControl* theControl = theOwner->GetAirTrafficControl(KDGetAirplaneKind(this))) {
      if (theClass->mKind == kKindAirplane) {
        // The weight is passed negated: an aircraft of weight 3 adds -3 to the weight in use.
        theControl->AddUsedWeight(-KDGetAircraftWeight(this));
      } else {
        theControl->RemoveAirport(this);
      }
    }
  }
  mCollisionState = 0;

  if (theClass != nullptr) {
    // Without an effect, or with the class-independent bit 2 set in the unit's flags, the dying
    // stage is skipped. Flags of 6 lead straight to dead, while flags of 5 with an effect lead to
    // dying.
    SetAction(!inWithEffect || (mFlags & kFlagMaskStraightToDead) != 0 ? kkdaidDead : kkdaidDying);
    theClass->DispatchAction(this);
  }
  // The launching code keeps this link as a plain pointer (a shot may name
  // itself): it is cleared, not released.
  mSourceUnit = nullptr;
  KillDependentUnit(inWithEffect);
  // A world being cleared must not gain new units while it is emptied, so neither the projectile
  // nor the spawn happens then.
  if (!theGone && theClass != nullptr && !gWorld.mClearing && !gScenarioEditorOpen) {
    // The ability holds the projectile back only if there is a killer; a death without one still
    // launches it.
    if (!(theClass->TestAbility(kAbilityNoDeathProjectileWhenKilled) && inKiller != nullptr)) {
      theClass->SpawnDeathAttacker(this);
    }
    if (!inNoSalvage && theClass->mDeathSpawnClass.Get() != nullptr && mIsComplete != 0) SpawnOnDeath();
  }
  if (mContainer != nullptr) {
    KDComplexUnit* const theContainer = mContainer;
    theContainer->RemovePassenger(this);
  }
  // Lowers the counter of the place the unit worked at and may send a waiting gatherer there.
  // ClearGoals below makes the same call and then finds no place left to give up.
  SetWorkPosition(nullptr);
  SetSecondaryTarget(nullptr);
  SetHarvestTarget(nullptr);
  SetWorkTarget(nullptr);
  if (!inRemoved) {
    CancelProductionQueue();
    CancelResearch();
  }
  // For a class ticked only while busy, ClearGoals may ask to take the unit out of the tick. The
  // addition queued above stands against that request, so the death action keeps its ticks.
  for (uint32_t q = 0; q < mGoalQueues.size(); ++q) ClearGoals(q);
  mPendingPhysicsRecord = nullptr;
  if (HasRunningEffect(kEffectPromotedAtDeath)) StopEffect(kEffectPromotedAtDeath);
  // A building's lasting effects go with it unless it leaves quietly.
  if (IsBuildingClass() && !inRemovedQuietly) KDCUFORemoveDurationEffects{this}.Apply(*this);
  // These are plain pointers to goals the queues own. Resetting them here also covers a unit
  // without queues, for which the loop above does nothing.
  mCurrentGoal = nullptr;
  mPrimaryGoal = nullptr;
  mCurrentGoalKind = 0;
  mPrimaryGoalKind = 0;
  ReleaseAllZones();
  SetFollowedUnit(nullptr);
  ReplaceReference(mGroupLeader, nullptr);
  ReleaseUnitList(mSupportUnits);
  ClearAutoCast();
  mMoveSpeedFactorA = 1.0f;
  mMoveSpeedFactorB = 1.0f;
  mMoveSpeedFactorC = 1.0f;
  mGoalSpeedFactor = 1.0f;
  KillUnit(inWithEffect, inRemoved, inRemovedQuietly, inNoSalvage, inKiller);
  SetStateBit(kBitBeingKilled, false);
}

void KDComplexUnit::BookLoss(bool inWithEffect, KDUnit* inKiller) {
  using namespace kdcudeath;
  KDPlayer* const theOwner = GetOwner();
  if (theOwner == nullptr || mUnitClass == nullptr || mDamageRedirect != nullptr || UShutdownInProgress()) return;
  const int32_t theKind = ReplacementKindOf(this);
  // A unit replaced for the same owner is no loss. Together with the next test this leaves only
  // deaths with an effect that are not citizen replacements.
  if (theKind == KDPhysics::kReplacedSameOwner || !(inWithEffect || IsCitizenReplacement(theKind))) return;
  if (IsCitizenReplacement(theKind) || mUnitClass->mKind == kKindMissile || mUnitClass->mContainerValues.mTimedLife > 0) {
    return;
  }
  // Units of a class with this flag count as lost only when someone killed them.
  if (mUnitClass->TestFlag(kFlagNoLossWithoutKiller) && inKiller == nullptr) return;
  const uint32_t theStatistic = LossStatisticOf(*mUnitClass);
  theOwner->mStatistics.AddToStat(theStatistic, 1);
  SubtractSpecialKind(*theOwner, *this);
}

// Pays only if the owner has the salvage flag, the power's unit set holds the class, and the class
// has both a technology record and an upgrade entry with this owner. An unfinished building pays
// nothing.
void KDComplexUnit::PaySalvage() {
  using namespace kdcudeath;
  KDPlayer* const theOwner = GetOwner();
  if (theOwner == nullptr || mUnitClass == nullptr || !theOwner->TestCivFlag(kCivFlagSalvage)) return;
  if (IsBuildingClass() && mIsComplete == 0) return;
  KDCivPowerRecord thePower;
  if (!gCivPowersManager.GetPowerInfo(kPowerSalvage, thePower) ||
      !gUnitSetManager.UnitSetContainsClass(mUnitClass->mClassID, thePower.mUnitSet)) {
    return;
  }
  const KDTechTreeNode* const theNode =
      theOwner->mTechTree != nullptr ? theOwner->mTechTree->GetDatabaseRecord(mUnitClass->mTechTreeID) : nullptr;
  if (theNode == nullptr || theOwner->GetClassUpgrade(mUnitClass->mClassID) == nullptr) return;
  theOwner->AddCostToResources(theNode, mUnitClass->mClassID, thePower.mValue);
  StartEffect(kEffectSalvage, mGraphicsFrame);
}

// Only the choice of effect is passed on; the dependent unit's death names no killer, even if this
// unit had one.
void KDComplexUnit::KillDependentUnit(bool inWithEffect) {
  KDComplexUnit* const theDependent = mDependentUnit;
  // A chain that leads back to a unit being killed ends there.
  if (theDependent == nullptr || theDependent->TestStateBit(kdcudeath::kBitBeingKilled)) return;
  theDependent->Kill(inWithEffect, false, false, false, nullptr);
}

void KDComplexUnit::SpawnOnDeath() {
  using namespace kdcudeath;
  KDPlayer* const theOwner = GetOwner();
  KDUnitClass* const theSpawnClass = mUnitClass != nullptr ? mUnitClass->mDeathSpawnClass.Get() : nullptr;
  if (theOwner == nullptr || theSpawnClass == nullptr || mTile == nullptr) return;
  const int32_t theClassID = mUnitClass->mClassID;
  struct Rule {
    int32_t mPower;
    uint32_t mCivFlag;
  };
  // The first rule that fits wins, and the loop stops there so that thePower keeps that rule's
  // record; a later lookup would overwrite it.
  constexpr Rule kRules[] = {{52, 14}, {75, 37}, {76, 38}, {54, 16}};
  KDCivPowerRecord thePower;
  bool theFound = false;
  for (const Rule& theRule : kRules) {
    if (theOwner->TestCivFlag(theRule.mCivFlag) && gCivPowersManager.GetPowerInfo(theRule.mPower, thePower) &&
        gUnitSetManager.UnitSetContainsClass(theClassID, thePower.mUnitSet)) {
      theFound = true;
      break;
    }
  }
  if (!theFound) return;
  const bool theAlways = mUnitClass->TestAbility(kAbilityAlwaysSpawn);
  const auto theChance = [&thePower] {
    float theDraw = 0.0f;
    KDDrawSynchronizedRandom(theDraw);
    // A draw equal to the value still succeeds: with 0.25, a draw of 0.25 spawns and 0.26 does
    // not.
    return !(theDraw > thePower.mValue);
  };
  // With the always-spawn ability the chance is not drawn at all. The draws come from the
  // synchronized sequence, so every machine has to skip or take them alike.
  if (theAlways || theChance()) {
    // The upper bound is raised to the lower one if it is smaller: amounts 3 and 1 give the bounds
    // 3 and 3. A draw of 0 still spawns one unit.
    const int32_t theCount = std::max(1, KDSynchronizedRandomInt(thePower.mAmountA, std::max(thePower.mAmountA, thePower.mAmountB)));
    mSpawnCount = theCount;
    for (int32_t i = 0; i < theCount; ++i) mUnitClass->SpawnUnitNear(this, theSpawnClass);
  }
}

void KDComplexUnit::KillPassengers() {
  using namespace kdcudeath;
  KDPlayer* const theOwner = GetOwner();
  const bool theWorkGarrison = mUnitClass != nullptr && mUnitClass->mContainerValues.mSpecialAbility.mKind == 22;
  while (!mPassengers.empty()) {
    KDComplexUnit* const thePassenger = mPassengers.back();
    // Held through the kill and the removal from the list, because the passenger's class and owner
    // are read afterwards.
    thePassenger->Reference();
    thePassenger->Kill(false, false, false, false, nullptr);
    // A passenger its kill left in the list (already dead, or carried by
    // another container) is taken off here, so that the loop ends.
    if (!mPassengers.empty() && mPassengers.back() == thePassenger) RemovePassenger(thePassenger);
    // The cost goes to the owner of this unit, which need not be the passenger's owner.
    if (theWorkGarrison && theOwner != nullptr) theOwner->mPopulation += theOwner->GetPopulationCost(thePassenger->mUnitClass);
    BookPassengerLoss(*thePassenger);
    thePassenger->Dereference();
  }
}

// KillPassengers kills without an effect, a case BookLoss leaves out, so the loss is counted here.
// The owner is the passenger's, but the replacement kind is that of the carrying unit. If the
// carrier was replaced for the same owner, its passengers are not booked.
void KDComplexUnit::BookPassengerLoss(const KDComplexUnit& inPassenger) const {
  using namespace kdcudeath;
  KDPlayer* const theOwner = inPassenger.GetOwner();
  if (theOwner == nullptr || inPassenger.mUnitClass == nullptr || inPassenger.mDamageRedirect != nullptr ||
      UShutdownInProgress()) {
    return;
  }
  const int32_t theKind = ReplacementKindOf(this);
  if (theKind == KDPhysics::kReplacedSameOwner) return;
  if (!IsCitizenReplacement(theKind)) theOwner->mStatistics.AddToStat(LossStatisticOf(*inPassenger.mUnitClass), 1);
  SubtractSpecialKind(*theOwner, inPassenger);
}

// Two references are taken: the list holds the attached unit, and the unit's back link holds this
// host.
void KDComplexUnit::AttachUnit(KDComplexUnit* inUnit) {
  if (!ESVerify(inUnit != nullptr && inUnit != this)) return;
  inUnit->Reference();
  ReplaceReference(inUnit->mAttachedTo, this);
  mAttachedUnits.push_back(inUnit);
  // Ordering by unit ID makes the list independent of the order of attaching: IDs 12, 7 and 9 end
  // up as 7, 9, 12.
  std::stable_sort(mAttachedUnits.begin(), mAttachedUnits.end(),
                   [](const KDComplexUnit* inA, const KDComplexUnit* inB) { return inA->mUnitID < inB->mUnitID; });
}

// Gives back both references of an attachment. The caller clears its own mAttachedTo first. After
// the unit's own release only the argument is used, not a member.
void KDComplexUnit::DetachFrom(KDComplexUnit* inHost) {
  if (inHost == nullptr) return;
  const auto theFound = std::find(inHost->mAttachedUnits.begin(), inHost->mAttachedUnits.end(), this);
  if (theFound != inHost->mAttachedUnits.end()) {
    inHost->mAttachedUnits.erase(theFound);
    Dereference();
  }
  inHost->Dereference();
}

void KDComplexUnit::ReleaseAttachedUnits() {
  std::vector<KDComplexUnit*> theUnits;
  // The list is emptied before the releases begin, so code they reach sees no half-released
  // entries.
  theUnits.swap(mAttachedUnits);
  for (auto theUnit = theUnits.rbegin(); theUnit != theUnits.rend(); ++theUnit) {
    if ((*theUnit)->mAttachedTo == this) ReplaceReference((*theUnit)->mAttachedTo, nullptr);
    (*theUnit)->Dereference();
  }
}

// Neighbours name each other in both lists without counted references, so a dead unit left in a
// partner's list would become a dangling pointer.
void KDComplexUnit::DropCollisionPartners() {
  std::list<KDComplexUnit*> thePartners;
  thePartners.swap(mCollisionNeighbours);
  for (KDComplexUnit* thePartner : thePartners) {
    thePartner->mCollisionNeighbours.remove(this);
  }
}

void KDComplexUnit::StopUnitSound(int32_t inStopMode) {
  // No sound instance is played for a unit yet (the unit sounds come with
  // the sound manager's instances): the links are only cleared.
  (void)inStopMode;
  mSoundInstance = nullptr;
  mSoundDefinition = nullptr;
}

void KDComplexUnit::DropCarriedResource() {
  mCarriedAmount = 0;
  mCarriedResourceType = 0;
}

void KDComplexUnit::SetHarvestTarget(KDUnit* inUnit) {
  // The new unit is referenced before the old one is released. Setting the same unit again then
  // takes a count of 1 to 2 and back, not through 0.
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = mHarvestTarget;
  mHarvestTarget = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

bool KDComplexUnit::CanBeDeleted() const {
  if (mIsDeletable == 0) return false;
  KDPlayer* const theOwner = GetOwner();
  if (theOwner == nullptr || mUnitClass == nullptr) return true;
  // Only a class that the technology of the owner's citizen class lists
  // (the buildings that train citizens) may be kept from deletion; the
  // unit-class table's reference class comes with the class tables and
  // lists none yet.
  const KDUnitClass* const theMain = KDGetUnitClass(theOwner->GetCivSpecificUnitClassID(0));
  const KDTechTreeNode* const theNode = theMain != nullptr && theOwner->mTechTree != nullptr
                                            ? theOwner->mTechTree->GetDatabaseRecord(theMain->mTechTreeID)
                                            : nullptr;
  if (theNode == nullptr || !theNode->HasListedID(mUnitClass->mClassID)) return true;
  int32_t theCount = theOwner->mKeyUnitCount;
  // For this class the stored count is not used; the owner's living units of exactly the same
  // class are counted instead.
  if (mUnitClass->mClassID == theOwner->GetCivSpecificUnitClassID(4)) {
    theCount = 0;
    for (RTSUnit* theUnit = theOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const auto* theOther = static_cast<const KDUnit*>(theUnit);
      if (theOther->mUnitClass == mUnitClass && theOther->mHitPoints > 0) ++theCount;
    }
  }
  // Only the last one is kept: a finished building with a count of 1 can't be deleted, with 2 it
  // can. An unfinished one always may be.
  return mIsComplete == 0 || theCount != 1;
}

