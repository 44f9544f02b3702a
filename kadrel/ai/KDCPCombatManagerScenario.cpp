// What scenario effects ask of a computer player's combat manager: targets
// to attack or defend, kept as land tasks, and attack groups made from a
// location, unit requirements and members. Simulation thread, under the
// world write lock.
#include <algorithm>
#include <iterator>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/physics/RTSPhysics.h"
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
// DefendWonder gives its tasks this same kind.
constexpr int32_t kCsDefendUnit = 11;

KDComplexUnit* CsScenarioTargetUnit(int32_t inUnit) {
  // Negative ids mean no unit. They are stopped here because the cast to unsigned would turn −1
  // into the largest id. A unit that is found but has no hit points left also gives null.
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
  // The kind follows from the id alone, not from whether the unit is still alive: id 12 gives kind
  // 7, and −1 gives kind 2 on the area.
  mLandTasks.push_back(CsScenarioTask(inUnit, inArea, inUnit >= 0 ? kCsAttackUnit : kCsAttackLocation, 1));
}

void KDCPCombatManager::SetDefenseTarget(int32_t inUnit, int32_t inArea) {
  mLandTasks.push_back(CsScenarioTask(inUnit, inArea, inUnit >= 0 ? kCsDefendUnit : kCsHoldLocation, 1));
}

void KDCPCombatManager::SetTargetArea(int32_t inArea, int32_t inKind) {
  // Passing −1 as the unit leaves the task with its area only. An inKind of 0 holds the area and
  // any other value attacks it, at priority 0 where the target setters above use 1.
  mLandTasks.push_back(CsScenarioTask(-1, inArea, inKind == 0 ? kCsHoldLocation : kCsAttackLocation, 0));
}

void KDCPCombatManager::SetAttackUnit(int32_t inUnit, int32_t inPriority) {
  // With area 0 the task stands on its unit alone, so PurgeLandTasks drops it once that unit is
  // gone or dead.
  mLandTasks.push_back(CsScenarioTask(inUnit, 0, kCsAttackUnit, inPriority));
}

void KDCPCombatManager::SetDefendUnit(int32_t inUnit, int32_t inPriority) {
  mLandTasks.push_back(CsScenarioTask(inUnit, 0, kCsDefendUnit, inPriority));
}

// The location plays no part in the answer. Either unit requirements or named members are enough
// to form a group.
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

// Scenario task lists -----------------------------------------------------------------------

namespace {

KDComplexUnit* CsLiveUnit(int32_t inUnitID) {
  // Both 0 and −1 mean no unit here, while CsScenarioTargetUnit looks id 0 up like any other.
  if (inUnitID == 0 || inUnitID == -1) return nullptr;
  return CsScenarioTargetUnit(inUnitID);
}

/// A scenario task on a unit (kind 1 for our own, else 7) or, without one,
/// on an area against a random enemy; priority 2. False when it names
/// neither.
bool CsMakeTask(KDComputerPlayer* inPlayer, int32_t inUnitID, int32_t inAreaID, KDCPAGTask& outTask) {
  outTask.mPriority = 2;
  if (inUnitID != 0 && inUnitID != -1) {
    KDComplexUnit* const theUnit = CsScenarioTargetUnit(inUnitID);
    // A named unit that is gone or dead fails the whole task. The area is not used as a fallback,
    // even when one was given.
    if (theUnit == nullptr) return false;
    outTask.mTargetPlayer = theUnit->GetOwner();
    outTask.mKind = theUnit->GetOwner() == inPlayer ? kCsHoldLocation : kCsAttackUnit;
    outTask.SetTargetUnit(theUnit);
    outTask.mLocation.mPoint = U2DPoint{theUnit->mTileX, theUnit->mTileY};
    outTask.mValid = 1;
    return true;
  }
  if (inAreaID == 0) return false;
  // The enemy is picked only on this path, after both refusals, so a task that fails does not
  // reach the random pick.
  outTask.mTargetPlayer = KDPickRandomEnemyPlayer(inPlayer);
  outTask.mKind = kCsHoldLocation;
  outTask.mLocation.mAreaID = inAreaID;
  // An area that is not known yet still gives a valid task, but without a type or a point. If the
  // area is still unknown at the next purge, the task is removed there.
  if (const KDAIArea* const theArea = gContinentManager.FindArea(inAreaID)) {
    outTask.mLocation.mAreaType = theArea->GetAreaKind() == kkdaiakRectangle ? KDCPILocation::kRectangle
                                                                            : KDCPILocation::kContinent;
    outTask.mLocation.SetPointToAreaTile();
  }
  outTask.mValid = 1;
  return true;
}

/// Erases from the last every task whose area is gone (or none) and whose
/// unit is gone or dead.
void CsPurge(std::vector<KDCPAGTask>& ioTasks) {
  // Counting down keeps the indexes right, as an erase moves only entries that have already been
  // checked. One surviving target is enough: a task with a dead unit stays while its area exists.
  for (size_t i = ioTasks.size(); i > 0; --i) {
    const KDCPAGTask& t = ioTasks[i - 1];
    const bool theAreaGone = t.mLocation.mAreaID == 0 || gContinentManager.FindArea(t.mLocation.mAreaID) == nullptr;
    const KDComplexUnit* const theUnit = t.GetTargetUnit();
    if (theAreaGone && (theUnit == nullptr || theUnit->mHitPoints <= 0)) {
      ioTasks.erase(ioTasks.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  }
}

bool CsRectangleReaches(const KDAIRectangleArea& inArea, uint16_t inContinentID) {
  // Continent id 0 means no restriction. The area's own id is tried before the tile scan, which is
  // the costly part.
  if (inContinentID == 0 || inArea.GetContinentId() == inContinentID) return true;
  const U2DRectangle& r = inArea.GetRectangle();
  // Both bounds are included: a rectangle from (2, 3) to (4, 5) covers 9 tiles. One tile on the
  // wanted continent is enough, so an area across a strait qualifies for both shores.
  for (int32_t x = r.mLeastX; x <= r.mGreatestX; ++x) {
    for (int32_t y = r.mLeastY; y <= r.mGreatestY; ++y) {
      const KDAIContinent* const c = gContinentManager.GetContinentAtTile(x, y);
      if (c != nullptr && c->GetGraphId() == inContinentID) return true;
    }
  }
  return false;
}

bool CsTaskQualifies(const KDCPAGTask& inTask, bool inLandOK, bool inWaterOK, uint16_t inContinentID) {
  const KDComplexUnit* const theUnit = inTask.GetTargetUnit();
  // A live unit decides the matter alone: the land and water flags and the task's area are not
  // consulted, only the continent under the unit.
  if (theUnit != nullptr && theUnit->mHitPoints > 0) {
    if (inContinentID == 0) return true;
    const KDAIContinent* const c = gContinentManager.GetContinentAtTile(theUnit->mTileX, theUnit->mTileY);
    return c != nullptr && c->GetGraphId() == inContinentID;
  }
  // Only rectangle areas qualify. A missing area and one of another type both end as null after
  // the cast.
  const auto* const theArea = dynamic_cast<const KDAIRectangleArea*>(gContinentManager.FindArea(inTask.mLocation.mAreaID));
  if (theArea == nullptr) return false;
  if (!((inLandOK && theArea->GetLandTileCount() > 0) || (inWaterOK && theArea->GetWaterTileCount() > 0))) return false;
  return CsRectangleReaches(*theArea, inContinentID);
}

/// Copies the drawn task and puts its location on the unit or in the area.
bool CsTakeTask(const KDCPAGTask& inChosen, KDCPAGTask& ioTask) {
  ioTask = inChosen;
  if (const KDComplexUnit* const theUnit = ioTask.GetTargetUnit(); theUnit != nullptr && theUnit->mHitPoints > 0) {
    // The tile is read again because the unit may have moved since the task was stored.
    ioTask.mLocation.mPoint = U2DPoint{theUnit->mTileX, theUnit->mTileY};
  } else {
    // The stored point is cleared first, so EnsurePointOnMap starts from the area rather than from
    // an old position.
    ioTask.mLocation.mPoint = U2DPoint{0, 0};
    ioTask.mLocation.EnsurePointOnMap();
  }
  // By this time ioTask has already been overwritten, so a caller that gets false must not assume
  // that its old task is intact.
  return gContinentManager.GetContinentAtTile(ioTask.mLocation.mPoint.mX, ioTask.mLocation.mPoint.mY) != nullptr;
}

}  // namespace

void KDCPCombatManager::AddLandTask(int32_t inUnitID, int32_t inAreaID) {
  KDCPAGTask theTask;
  if (CsMakeTask(mPlayer, inUnitID, inAreaID, theTask)) mLandTasks.push_back(theTask);
}

void KDCPCombatManager::AddNavalTask(int32_t inUnitID, int32_t inAreaID) {
  KDCPAGTask theTask;
  if (CsMakeTask(mPlayer, inUnitID, inAreaID, theTask)) mNavalTasks.push_back(theTask);
}

void KDCPCombatManager::PurgeLandTasks() { CsPurge(mLandTasks); }
void KDCPCombatManager::PurgeNavalTasks() { CsPurge(mNavalTasks); }

namespace {
/// Every subgroup of the commander's groups on a task the test names lets
/// its task go.
template <typename Test>
void CsReleaseSubGroups(KDCPAttackCommander* inCommander, const Test& inTest) {
  if (inCommander == nullptr) return;
  for (const auto& theGroup : inCommander->GetGroups()) {
    for (KDCPAttackSubGroup* s : theGroup->GetSubGroups()) {
      // Only the validity of the subgroup's task is cleared. The subgroup itself stays in its
      // group.
      if (inTest(s->GetTask())) s->ClearTaskValid();
    }
  }
}
}  // namespace

void KDCPCombatManager::RemoveTaskByUnit(int32_t inUnitID, bool inRelease) {
  if (inUnitID == -1) return;
  auto theNames = [inUnitID](const KDCPAGTask& t) {
    return t.GetTargetUnit() != nullptr && static_cast<int32_t>(t.GetTargetUnit()->mUnitID) == inUnitID;
  };
  // The search runs from the back, so only the newest matching entry goes and earlier duplicates
  // stay. If nothing matches, the method returns before any subgroup is released.
  const auto theLast = std::find_if(mNavalTasks.rbegin(), mNavalTasks.rend(), theNames);
  if (theLast == mNavalTasks.rend()) return;
  // A reverse iterator's base lies one past its element, hence the step. For a match at index 1,
  // theLast.base() is index 2 and std::next(theLast).base() is index 1, the entry to erase.
  mNavalTasks.erase(std::next(theLast).base());
  // The test captures the id by value, so it still works after the erase. It releases every
  // subgroup on that unit, not just one.
  if (inRelease) CsReleaseSubGroups(mAttackCommander.get(), theNames);
}

void KDCPCombatManager::RemoveTaskByArea(int32_t inAreaID, bool inRelease) {
  if (inAreaID == 0) return;
  // Matches by area id alone, so a task that also names a unit is found here too.
  auto theNames = [inAreaID](const KDCPAGTask& t) { return t.mLocation.mAreaID == inAreaID; };
  const auto theLast = std::find_if(mNavalTasks.rbegin(), mNavalTasks.rend(), theNames);
  if (theLast == mNavalTasks.rend()) return;
  mNavalTasks.erase(std::next(theLast).base());
  if (inRelease) CsReleaseSubGroups(mAttackCommander.get(), theNames);
}

bool KDCPCombatManager::IsTaskTargetValid(int32_t inAreaID, int32_t inUnitID, bool inAttack) const {
  auto theEnemy = [this](const KDPlayer* inOwner) {
    return inOwner != nullptr && mPlayer->IsHostileToward(inOwner->GetNumber());
  };
  if (inAreaID != 0) {
    const auto* const theTown = dynamic_cast<const KDTown*>(gContinentManager.FindArea(inAreaID));
    const KDPlayer* const theOwner = theTown != nullptr ? theTown->GetOwner() : nullptr;
    // Only a town has an owner to judge by. An area of another type therefore cannot be attacked
    // but can be defended.
    if (inAttack) return theOwner != nullptr && theOwner != mPlayer && theEnemy(theOwner);
    return !(theOwner != nullptr && theOwner != mPlayer && theEnemy(theOwner));
  }
  const KDComplexUnit* const theUnit = CsLiveUnit(inUnitID);
  if (theUnit == nullptr) return false;
  const KDPlayer* const theOwner = theUnit->GetOwner();
  if (inAttack) return theOwner != mPlayer && theEnemy(theOwner);
  // Defence is refused only for a unit of a hostile player, and player 0 is exempt even when
  // hostile. A unit without an owner passes, since theEnemy is false for null.
  return theOwner == mPlayer || !theEnemy(theOwner) || (theOwner != nullptr && theOwner->GetNumber() == 0);
}

bool KDCPCombatManager::IsScenarioTaskUsable(const KDCPAGTask& inTask, const KDCPCombatStrategy& inStrategy,
                                             const std::vector<KDComplexUnit*>& inUnits) const {
  if (inStrategy.mUnitRequirements.empty() && inUnits.empty()) return false;
  const KDComplexUnit* const theUnit = inTask.GetTargetUnit();
  // The unit goes in as an id and is looked up again, so a target that has died in the meantime is
  // refused. The area, when there is one, is judged instead of the unit.
  return IsTaskTargetValid(inTask.mLocation.mAreaID, theUnit != nullptr ? static_cast<int32_t>(theUnit->mUnitID) : -1,
                           inTask.mKind != kCsHoldLocation);
}

bool KDCPCombatManager::ChooseLandTask(KDCPAGTask& ioTask, bool inLandOK, bool inWaterOK, uint16_t inContinentID) {
  // The purge must come before the pointers are collected, since an erase would leave them
  // pointing at moved or removed entries. The list is not changed again until the chosen task has
  // been copied.
  PurgeLandTasks();
  std::vector<const KDCPAGTask*> theUsable;
  for (const KDCPAGTask& t : mLandTasks) {
    if (CsTaskQualifies(t, inLandOK, inWaterOK, inContinentID)) theUsable.push_back(&t);
  }
  if (theUsable.empty()) return false;
  const int32_t n = static_cast<int32_t>(theUsable.size());
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  // The clamp keeps the index inside the list at the edges of the draw. With a single usable task
  // the index is 0, but the draw is still spent.
  const int32_t i = std::clamp(RTSPhysics::RandomIntFromDraw(theDraw, 0, n - 1), 0, n - 1);
  // There is no second try: if the chosen task ends up on no continent, the result is false even
  // when other usable tasks exist.
  return CsTakeTask(*theUsable[static_cast<size_t>(i)], ioTask);
}

// Follows the same steps as ChooseLandTask on the naval list, but gets its index from
// KDRandomVectorIndex. An empty selection returns before that call.
bool KDCPCombatManager::ChooseNavalTask(KDCPAGTask& ioTask, bool inLandOK, bool inWaterOK, uint16_t inContinentID) {
  PurgeNavalTasks();
  std::vector<const KDCPAGTask*> theUsable;
  for (const KDCPAGTask& t : mNavalTasks) {
    if (CsTaskQualifies(t, inLandOK, inWaterOK, inContinentID)) theUsable.push_back(&t);
  }
  if (theUsable.empty()) return false;
  const int32_t i = KDRandomVectorIndex(theUsable.size());
  return CsTakeTask(*theUsable[static_cast<size_t>(std::clamp(i, 0, static_cast<int32_t>(theUsable.size()) - 1))],
                    ioTask);
}
