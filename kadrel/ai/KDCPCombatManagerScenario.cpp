// What scenario effects ask of a computer player's combat manager: targets
// to attack or defend, kept as land tasks, and attack groups made from a
// location, unit requirements and members. Simulation thread, under the
// world write lock.
#include <algorithm>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPILocation.h"
#include "kadrel/ai/KDCPUnitRequirement.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Task kinds of the land list.
constexpr int32_t kCsHoldLocation = 1;
constexpr int32_t kCsAttackLocation = 2;
constexpr int32_t kCsAttackUnit = 7;
constexpr int32_t kCsDefendUnit = 11;

KDComplexUnit* CsScenarioTargetUnit(int32_t inUnit) {
  if (inUnit < 0) return nullptr;
  auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inUnit)));
  return theUnit != nullptr && theUnit->mHitPoints > 0 ? theUnit->mComplexUnit : nullptr;
}

/// A scenario task: the area by id, the unit's tile when there is one.
KDCPAGTask CsScenarioTask(int32_t inUnit, int32_t inArea, int32_t inKind, int32_t inPriority) {
  KDCPAGTask theTask;
  theTask.mKind = inKind;
  theTask.mPriority = inPriority;
  theTask.mValid = 1;
  theTask.mLocation.mAreaID = inArea;
  theTask.mLocation.mAreaType = inArea != 0 ? KDCPILocation::kRectangle : KDCPILocation::kNone;
  if (KDComplexUnit* const theUnit = CsScenarioTargetUnit(inUnit)) {
    theTask.SetTargetUnit(theUnit);
    theTask.mLocation.mPoint = U2DPoint{theUnit->mTileX, theUnit->mTileY};
    theTask.mTargetPlayer = theUnit->GetOwner();
  }
  return theTask;
}

}  // namespace

bool KDCPCombatManager::CanTakeTarget(int32_t inArea, int32_t inUnit, bool inAttack) const {
  // An attack needs something to strike; a defence may hold an area alone.
  if (CsScenarioTargetUnit(inUnit) != nullptr) return true;
  return inArea > 0 && (!inAttack || mAttackCommander != nullptr);
}

void KDCPCombatManager::SetAttackTarget(int32_t inUnit, int32_t inArea) {
  mLandTasks.push_back(CsScenarioTask(inUnit, inArea, inUnit >= 0 ? kCsAttackUnit : kCsAttackLocation, 1));
}

void KDCPCombatManager::SetDefenseTarget(int32_t inUnit, int32_t inArea) {
  mLandTasks.push_back(CsScenarioTask(inUnit, inArea, inUnit >= 0 ? kCsDefendUnit : kCsHoldLocation, 1));
}

void KDCPCombatManager::SetTargetArea(int32_t inArea, int32_t inKind) {
  mLandTasks.push_back(CsScenarioTask(-1, inArea, inKind == 0 ? kCsHoldLocation : kCsAttackLocation, 0));
}

void KDCPCombatManager::SetAttackUnit(int32_t inUnit, int32_t inPriority) {
  mLandTasks.push_back(CsScenarioTask(inUnit, 0, kCsAttackUnit, inPriority));
}

void KDCPCombatManager::SetDefendUnit(int32_t inUnit, int32_t inPriority) {
  mLandTasks.push_back(CsScenarioTask(inUnit, 0, kCsDefendUnit, inPriority));
}

bool KDCPCombatManager::CanFormAttackGroup(const KDCPILocation&, const std::vector<KDCPUnitRequirement>& inRequirements,
                                           const std::vector<int32_t>& inMembers) const {
  return mAttackCommander != nullptr && (!inRequirements.empty() || !inMembers.empty());
}

KDCPAttackGroup* KDCPCombatManager::AddAttackGroup(const KDCPAGTask& inTask, const KDCPCombatStrategy& inStrategy,
                                                   const std::vector<int32_t>& inMembers) {
  if (mAttackCommander == nullptr) return nullptr;
  return mAttackCommander->CreateAttackGroupFromStrategy(inTask, inStrategy, inMembers);
}

int32_t KDCPCombatManager::GetAttackGroupCount() const {
  return mAttackCommander != nullptr ? static_cast<int32_t>(mAttackCommander->GetGroups().size()) : 0;
}
