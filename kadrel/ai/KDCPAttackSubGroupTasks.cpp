// The attack subgroup's strength estimates, task handling, location tests,
// moving and splitting.
#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIArea.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Squared distances are compared with this directly, so 64 stands for 8 tiles, and a distance of
// exactly 8 still counts as near.
constexpr int64_t kTaskNearSquared = 64;  ///< tiles²: at the task point

bool TaskTileExists(const U2DPoint& inPoint) {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) != nullptr;
}

// Stays in squared tiles to avoid a square root. Thresholds must therefore be squared too: 3 tiles
// across and 4 down gives 25, which means 5 tiles.
int64_t TaskDistanceSquared(const U2DPoint& a, const U2DPoint& b) {
  const int64_t dx = a.mX - b.mX, dy = a.mY - b.mY;
  return dx * dx + dy * dy;
}

bool TaskSetContains(const KDUnitSet* inSet, int32_t inClassID) {
  return inSet != nullptr && inSet->ContainsUnitClass(inClassID);
}

/// How many times the unit waited for a blocked way; units keep no such
/// count yet, so every unit counts as not waiting.
int32_t TaskWaitCount(const KDComplexUnit&) { return 0; }

bool TaskSetEmpty(const KDUnitSet* inSet) { return inSet == nullptr || inSet->IsEmpty(); }

// Zero has several meanings here: no influence in the cell, no table, no player, or a point
// outside the table. Callers treat them alike, as the player not being present.
int32_t TaskInfluenceInCell(const KDPlayer* inPlayer, const U2DPoint& inPoint) {
  const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  if (theTable == nullptr || inPlayer == nullptr) return 0;
  const int32_t x = inPoint.mX / theTable->GetCellSize(), y = inPoint.mY / theTable->GetCellSize();
  // Negative tiles need their own test because integer division rounds toward zero: tile -1 would
  // otherwise land in cell 0 and pass for a real region.
  if (inPoint.mX < 0 || inPoint.mY < 0 || !theTable->HasRegion(x, y)) return 0;
  return theTable->GetRegionValue(static_cast<int32_t>(inPlayer->GetNumber()), x, y);
}

/// Whether the point lies outside the town's area and farther than 6 tiles
/// from its centre.
bool TaskAwayFromTown(const KDTown* inTown, const U2DPoint& inPoint) {
  if (inTown == nullptr) return true;
  return !inTown->ContainsPoint(inPoint) && TaskDistanceSquared(inTown->GetCentrePoint(), inPoint) > 36;
}
}  // namespace

// Looks at the 5 by 5 block of influence cells centred on the task's cell. With cells of 10 tiles,
// a task at x = 47 falls in cell 4 and the block spans columns 2 to 6.
bool KDCPAttackSubGroup::HasEnemyInfluenceAtTask() const {
  if (!TaskTileExists(mTask.mLocation.mPoint)) return false;
  const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  if (theTable == nullptr || mPlayer == nullptr) return false;
  const int32_t x = mTask.mLocation.mPoint.mX / theTable->GetCellSize();
  const int32_t y = mTask.mLocation.mPoint.mY / theTable->GetCellSize();
  U2DRectangle theCells;
  theCells.mLeastX = x - 2;
  theCells.mGreatestX = x + 2;
  theCells.mLeastY = y - 2;
  theCells.mGreatestY = y + 2;
  return theTable->GetEnemyInfluenceInRect(static_cast<int32_t>(mPlayer->GetNumber()), theCells, true) != 0;
}

// Strength estimates ----------------------------------------------------------

float KDCPAttackSubGroup::EstimateReadiness() {
  const KDUnitSet* const theSet96 = gUnitSetManager.GetUnitSet(96);
  const KDUnitSet* const theSet97 = gUnitSetManager.GetUnitSet(97);
  const KDUnitSet* const theSet98 = gUnitSetManager.GetUnitSet(98);
  // An empty subgroup reports full readiness, and leaving here also keeps the divisions by n below
  // from dividing by zero.
  if (mUnits.empty()) return 1.0f;
  const auto n = static_cast<int32_t>(mUnits.size());
  int32_t c = 0;
  for (auto i = mUnits.rbegin(); i != mUnits.rend(); ++i) {
    const KDComplexUnit* const theUnit = (*i)->mUnit;
    // Controllers without a unit or class add nothing to c but are still part of n, so they raise
    // the resulting share.
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    const KDUnitClass& theClass = *theUnit->mUnitClass;
    if ((theClass.mMovementDomain & kkdmdAir) != 0) {
      ++c;
    } else if ((!TaskSetEmpty(theSet97) && TaskSetContains(theSet97, theClass.mClassID)) ||
               TaskSetContains(theSet96, theClass.mClassID)) {
      ++c;
    }
    // A single member of set 98 outweighs the rest: c becomes n, which makes r zero, and no
    // further unit can change that.
    if (!TaskSetEmpty(theSet98) && TaskSetContains(theSet98, theClass.mClassID)) {
      c = n;
      break;
    }
  }
  const float r = static_cast<float>(n - c) / static_cast<float>(n);
  // For these tasks the plain share is returned without a random draw or penalty. A share of zero
  // passes through only while the task is valid; without a valid task it ends up as 0.01 below.
  if (mTask.mValid != 0 && (mTask.mPriority == 3 || mTask.mKind == 10 || r == 0.0f)) return r;
  // With nothing counted r is 1. A first draw below 0.65 keeps it; otherwise a second draw
  // replaces it with 0.15 plus 0.85 of that draw.
  if (c == 0) return KDCPASGRandomFloat() < 0.65f ? r : 0.15f + KDCPASGRandomFloat() * 0.85f;
  // Counted units weigh twice, once in the share and once as a 0.15 penalty. One of five gives 0.8
  // - 0.15 = 0.65; four of five gives 0.2 - 0.6, which is raised to the floor of 0.01.
  return std::max(r - 0.15f * static_cast<float>(c), 0.01f);
}

// Works like EstimateReadiness but consults neither set 97 nor set 98, and keeps the full share on
// a draw below 0.5. A share of zero is no early exit here, so a wholly counted subgroup on an
// ordinary task yields 0.01 rather than 0.
float KDCPAttackSubGroup::EstimateReadiness2() {
  const KDUnitSet* const theSet96 = gUnitSetManager.GetUnitSet(96);
  if (mUnits.empty()) return 1.0f;
  const auto n = static_cast<int32_t>(mUnits.size());
  int32_t c = 0;
  for (auto i = mUnits.rbegin(); i != mUnits.rend(); ++i) {
    const KDComplexUnit* const theUnit = (*i)->mUnit;
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    if ((theUnit->mUnitClass->mMovementDomain & kkdmdAir) != 0 ||
        TaskSetContains(theSet96, theUnit->mUnitClass->mClassID)) {
      ++c;
    }
  }
  const float r = static_cast<float>(n - c) / static_cast<float>(n);
  if (mTask.mValid != 0 && (mTask.mPriority == 3 || mTask.mKind == 10)) return r;
  if (c == 0) return KDCPASGRandomFloat() < 0.5f ? r : 0.15f + KDCPASGRandomFloat() * 0.85f;
  return std::max(r - 0.15f * static_cast<float>(c), 0.01f);
}

// Picks one of three bands by a first draw, then a whole number of tenths within the band. The
// result is stored in mRiskFactor as well as returned, so calling this replaces a ratio taken from
// a task.
float KDCPAttackSubGroup::ChooseRiskFactor() {
  const float u = KDCPASGRandomFloat();
  int32_t v = 0;
  if (u <= 0.42f) {
    v = KDCPASGRandomInt(8, 11);
  } else if (u < 0.75f) {
    v = KDCPASGRandomInt(1, 10);
  } else {
    v = KDCPASGRandomInt(1, 3);
  }
  // The clamp matters for the top band: an 11 would give 1.1 and is cut to 1.0.
  mRiskFactor = std::clamp(static_cast<float>(v) * 0.1f, 0.01f, 1.0f);
  return mRiskFactor;
}

// Tasks ------------------------------------------------------------------------

void KDCPAttackSubGroup::AssignTask(const KDCPAGTask& inTask) {
  mTask = inTask;
  // A task without a target player inherits the one of the attack group's own task, so the group's
  // task has to be set before its subgroups are given theirs.
  if (mTask.mTargetPlayer == nullptr && mAttackGroup != nullptr) mTask.mTargetPlayer = mAttackGroup->mTask.mTargetPlayer;
  // An invalid task is turned into a valid kind 8 at the gather point, so the subgroup still has
  // something to do. StartTask accepts kind 8 on validity alone.
  if (mTask.mValid == 0) {
    mTask.mKind = 8;
    mTask.mLocation = mGatherPoint;
    mTask.mValid = 1;
  }
  // A ratio of zero means the task brings none, and the risk factor is then drawn at random.
  if (mTask.mRatio != 0.0f) {
    mRiskFactor = mTask.mRatio;
  } else {
    ChooseRiskFactor();
  }
  // State 0 makes the subgroup begin anew with the new task. An empty or finished subgroup stores
  // the task but keeps its state.
  if (!mUnits.empty() && mState != kStateFinished) {
    SetState(0, KDGetGameClock());
    // Announcing attacks to allies comes with the combat manager's messages:
    // the group keeps no quiet count, so the draw is made as it will be.
    if (mTask.mKind == 2 && mPlayer != nullptr) (void)KDCPASGRandomFloat();
  }
}

// Pairs the task's kind with a readiness test and the state to enter. The state changes only when
// the answer is true, so a caller can ask again later after a refusal.
bool KDCPAttackSubGroup::StartTask(uint32_t inNow) {
  bool theReady = false;
  int32_t theState = -1;
  switch (mTask.mKind) {
    case 1:
    case 10:
    case 11: theReady = IsReadyForTaskKind1(inNow), theState = 6002; break;
    case 2: theReady = IsReadyForTaskKind2(inNow), theState = 10000; break;
    case 3: theReady = false, theState = 6000; break;
    case 4: theReady = false, theState = 6003; break;
    case 5: theReady = false, theState = 6005; break;
    case 7:
    case 12: theReady = IsReadyForTaskKind7(inNow), theState = 6006; break;
    case 8: theReady = mTask.mValid != 0, theState = 6007; break;
    default: return false;
  }
  if (theReady) SetState(theState, inNow);
  return theReady;
}

bool KDCPAttackSubGroup::IsReadyForTaskKind1(uint32_t) {
  if (mTask.mValid == 0 || (mTask.mKind != 1 && mTask.mKind != 10 && mTask.mKind != 11)) return false;
  // Being close is not enough: a subgroup that is still gathering or still holds a route is
  // refused before its distance is measured.
  if (mState == kStateGathering || !mRoute.empty()) return false;
  KDCPILocation theHere;
  GetCurrentLocation(theHere);
  // State 2004 stands in for being within 8 tiles. State 6002 is the one StartTask enters for
  // these kinds, so excluding it keeps a running task from being started twice.
  return (TaskDistanceSquared(mTask.mLocation.mPoint, theHere.mPoint) <= kTaskNearSquared || mState == 2004) &&
         mState != 6002;
}

bool KDCPAttackSubGroup::IsReadyForTaskKind2(uint32_t) {
  if (mTask.mValid == 0 || mTask.mKind != 2 || !mRoute.empty()) return false;
  KDCPILocation theHere;
  GetCurrentLocation(theHere);
  if (!(TaskDistanceSquared(mTask.mLocation.mPoint, theHere.mPoint) <= kTaskNearSquared || mState == 2004)) return false;
  // The task player must have influence in the very cell of the task point; the wider block that
  // IsTaskKind2Valid accepts does not suffice to start.
  if (TaskInfluenceInCell(GetTaskPlayer(), mTask.mLocation.mPoint) == 0) return false;
  return gContinentManager.GetRegionId(mTask.mLocation.mPoint) == GetDominantContinent();
}

bool KDCPAttackSubGroup::IsReadyForTaskKind7(uint32_t) {
  // Needs a finished path request; the subgroup asks for none until the
  // kinds plan their routes.
  return false;
}

// Runs the validity test for the task's kind and writes the answer back into the task. A failure
// therefore lasts: later calls leave at the first line until a valid task is assigned. Kinds
// without a case stay valid.
bool KDCPAttackSubGroup::CheckTask(uint32_t inNow) {
  if (mTask.mValid == 0) return false;
  bool theValid = true;
  switch (mTask.mKind) {
    case 5: theValid = true; break;
    case 1:
    case 10:
    case 11: theValid = IsTaskKind1Valid(inNow); break;
    case 2: theValid = IsTaskKind2Valid(inNow); break;
    case 4: theValid = false; break;
    case 7:
    case 12: theValid = IsTaskKind7Valid(inNow); break;
    default: break;
  }
  mTask.mValid = theValid ? 1 : 0;
  return theValid;
}

bool KDCPAttackSubGroup::IsTaskKind1Valid(uint32_t inNow) {
  // A task tied to an area ends once that area can no longer be found. Area ID 0 and the none and
  // continent types are not looked up.
  if (mTask.mLocation.mAreaID != 0 && mTask.mLocation.mAreaType != KDCPILocation::kNone &&
      mTask.mLocation.mAreaType != KDCPILocation::kContinent &&
      gContinentManager.FindArea(mTask.mLocation.mAreaID) == nullptr) {
    return false;
  }
  // The tests below apply only after arrival and once the recheck time has passed, so a subgroup
  // on its way is not called off by them.
  if (!IsAtLocation(mTask.mLocation) || inNow <= mTaskRecheckTime) return true;
  // Kind 10 lasts as long as enemy influence remains around the task point. The next look is put
  // off by a random interval, so the area lookup is not repeated on each check.
  if (mTask.mKind == 10) {
    if (!HasEnemyInfluenceAtTask()) return false;
    mTaskRecheckTime = inNow + static_cast<uint32_t>(KDCPASGRandomInt(10000, 120000));
    return true;
  }
  if (mTask.mKind == 11) {
    // The recheck time moves on before the target is examined, whatever the outcome. The task
    // holds while the target exists and has hit points left.
    mTaskRecheckTime = inNow + static_cast<uint32_t>(KDCPASGRandomInt(10000, 120000));
    return mTask.GetTargetUnit() != nullptr && mTask.GetTargetUnit()->mHitPoints > 0;
  }
  // Kind 1 with priority 0 or 1 ends by chance at each recheck: with even draws half survive one,
  // and an eighth survive three. Other priorities are renewed each time.
  if (KDCPASGRandomFloat() <= 0.5f || (mTask.mPriority != 0 && mTask.mPriority != 1)) {
    mTaskRecheckTime = inNow + static_cast<uint32_t>(KDCPASGRandomInt(10000, 120000));
    return true;
  }
  return false;
}

// Decides whether a kind 2 task is still worth pursuing, from the task player's influence, the
// subgroup's known targets and whether the subgroup has arrived. Arrival means being within 8
// tiles or in the task point's path sub-sector.
bool KDCPAttackSubGroup::IsTaskKind2Valid(uint32_t) {
  KDPlayer* const theTaskPlayer = GetTaskPlayer();
  const U2DPoint theTaskPoint = mTask.mLocation.mPoint;
  U2DPoint theCentre{0, 0};
  const bool theFound = ComputeCentre(theCentre, true, false);
  // Both conditions are needed, since a centre can be reported as found and still be off the map.
  // The distance and sub-sector tests below rely on this flag.
  const bool theCentreOnMap = theFound && theCentre.mX != kRTSOffMap;
  auto theSameSector = [&] {
    return gContinentManager.GetPathSubSectorIdAtTile(theCentre.mX, theCentre.mY) ==
           gContinentManager.GetPathSubSectorIdAtTile(theTaskPoint.mX, theTaskPoint.mY);
  };
  bool theStep3 = TaskInfluenceInCell(theTaskPlayer, theTaskPoint) != 0;
  if (!theStep3) {
    // The intelligence file's count of type-3 targets is not kept yet: 0.
    const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
    // The single cell was empty, so the search widens to the 5 by 5 block around it. An off-map
    // point is kept out because its cell numbers would mean nothing.
    if (theTable != nullptr && theTaskPlayer != nullptr && theTaskPoint.mX != kRTSOffMap) {
      const int32_t x = theTaskPoint.mX / theTable->GetCellSize(), y = theTaskPoint.mY / theTable->GetCellSize();
      U2DRectangle theCells;
      theCells.mLeastX = x - 2;
      theCells.mGreatestX = x + 2;
      theCells.mLeastY = y - 2;
      theCells.mGreatestY = y + 2;
      theStep3 = theTable->GetPlayerInfluenceInRect(static_cast<int32_t>(theTaskPlayer->GetNumber()), theCells) != 0;
    }
    if (!theStep3) {
      if (!mTask.mLocation.IsOnMap()) return false;
      // Without influence the task goes on while there are targets, the centre is unknown, or the
      // subgroup is still travelling. A centre 10 tiles away (100 > 64) in another sub-sector
      // keeps it; the same distance within one sub-sector ends it.
      const bool theGoOn = !mTargets.empty() || !theCentreOnMap ||
                           (TaskDistanceSquared(theCentre, theTaskPoint) > kTaskNearSquared && !theSameSector());
      if (!theGoOn) return false;
    }
  }
  // Influence does not keep the task alive by itself: a subgroup that has arrived and has no
  // targets gives up here as well.
  if (theStep3 && mTargets.empty() && theCentreOnMap &&
      (TaskDistanceSquared(theCentre, theTaskPoint) <= kTaskNearSquared || theSameSector())) {
    return false;
  }
  // Step 4: mUnitCountMark stays 0, so a subgroup with units stays valid.
  return mUnits.empty() || static_cast<int32_t>(mUnits.size()) != mStats.mUnitCountMark;
}

bool KDCPAttackSubGroup::IsTaskKind7Valid(uint32_t) {
  return mTask.GetTargetUnit() != nullptr && mTask.GetTargetUnit()->mHitPoints > 0;
}

// Location tests ------------------------------------------------------------------

bool KDCPAttackSubGroup::AreUnitsGathered(uint32_t inNow) {
  // A deadline of 0 means none is set. Once a real deadline has passed, the subgroup counts as
  // gathered wherever its units are.
  if (inNow > mGatherDeadline && mGatherDeadline != 0) return true;
  const KDAIPathSector* const theSector = gContinentManager.GetPathSectorAtPoint(mGatherPoint.mPoint);
  for (const KDComplexUnit* theUnit : mUnitList) {
    const bool theThere =
        theSector != nullptr && gContinentManager.GetPathSectorAtPoint(U2DPoint{theUnit->mTileX, theUnit->mTileY}) == theSector;
    if (!theThere && theUnit->GetActionID() != 5000 && TaskWaitCount(*theUnit) > 10) return false;
  }
  return true;
}

// Compares the subgroup's centre with the location by path sub-sector first and distance second.
// Sharing the sub-sector or being within 8 tiles is enough.
bool KDCPAttackSubGroup::IsAtLocation(const KDCPILocation& inLocation) {
  const KDAIPathSubSector* const s = gContinentManager.GetPathSubSectorAtTile(inLocation.mPoint.mX, inLocation.mPoint.mY);
  U2DPoint theCentre{0, 0};
  const bool theFound = ComputeCentre(theCentre, true, true);
  if (!theFound || theCentre.mX == kRTSOffMap) return theFound;
  const KDAIPathSubSector* const t = gContinentManager.GetPathSubSectorAtTile(theCentre.mX, theCentre.mY);
  if (t != nullptr && t != s && TaskDistanceSquared(inLocation.mPoint, theCentre) > kTaskNearSquared) {
    // Farther than 8 tiles away, a neighbouring sub-sector counts once the units have settled,
    // while one that is not a neighbour does not count. So 9 tiles off (81 > 64) just across a
    // border depends on AreUnitsSettled.
    return s != nullptr && t->IsNeighbour(s) ? AreUnitsSettled() : false;
  }
  return theFound;
}

bool KDCPAttackSubGroup::IsAwayFromTowns() {
  if (mPlayer == nullptr || mPlayer->mFirstAttackComplete != 0 || mPlayer->mIgnoreHumanPlayers != 0 ||
      mNeverReturnHome != 0 || mTargets.empty() || mPlayer->mDifficultyLevel == 2 || KDIsDeathMatchGame()) {
    return false;
  }
  // Tasks of priority 3 and of kinds 10, 11 and 12 are exempt from the town test, so distance from
  // home does not count against them.
  if (mTask.mValid != 0 && (mTask.mPriority == 3 || mTask.mKind == 11 || mTask.mKind == 10 || mTask.mKind == 12)) {
    return false;
  }
  U2DPoint theCentre{0, 0};
  ComputeCentre(theCentre, true, true);
  U2DPoint theTownPoint{0, 0};
  // With no town found for the centre, the player's side counts as away, because TaskAwayFromTown
  // answers true for null.
  bool theResult = TaskAwayFromTown(mPlayer->FindTownForPoint(theCentre, theTownPoint), theCentre);
  // One allied town nearby settles the matter, so the loop stops at the first. Allies without a
  // town leave the answer as it is.
  for (auto a = mPlayer->mAllies.rbegin(); a != mPlayer->mAllies.rend() && theResult; ++a) {
    if (*a == nullptr || *a == mPlayer) continue;
    const KDTown* const theTown = (*a)->FindTownForPoint(theCentre, theTownPoint);
    if (theTown != nullptr) theResult = TaskAwayFromTown(theTown, theCentre);
  }
  return theResult;
}

bool KDCPAttackSubGroup::CanReachTaskArea() {
  if (mTask.mValid == 0) return false;
  KDCPILocation theHere;
  GetCurrentLocation(theHere);
  const KDAIPathSubSector* const a = mTask.mLocation.GetPathSubSector();
  const KDAIPathSubSector* const b = theHere.GetPathSubSector();
  if (a != b) return true;
  return mTask.mLocation.SharesPathSubSectorWith(theHere);
}

// Moving ------------------------------------------------------------------------

void KDCPAttackSubGroup::MoveTo(const KDCPILocation& inLocation, uint32_t inNow) {
  mDestination = inLocation;
  GoToDestination(inNow);
}

// Turns mDestination into a point that exists on the map, then plans the formation move to it. A
// destination of (0, 0) is taken as unset and replaced by the task's location.
void KDCPAttackSubGroup::GoToDestination(uint32_t) {
  if (mDestination.mPoint.mX == 0 && mDestination.mPoint.mY == 0) mDestination = mTask.mLocation;
  KDCPILocation theLocation = mDestination;
  // Fallbacks run in order: the wanted point, the gather point, then the tile closest to the
  // gather point. They alter a local copy, so mDestination keeps the point that was asked for.
  if (!TaskTileExists(theLocation.mPoint)) theLocation.mPoint = mGatherPoint.mPoint;
  if (!TaskTileExists(theLocation.mPoint) && gWorld.mMap != nullptr) {
    int32_t x = 0, y = 0;
    const GE3DPoint thePoint{static_cast<float>(theLocation.mPoint.mX), static_cast<float>(theLocation.mPoint.mY), 0.0f};
    if (gWorld.mMap->GetClosestTile(thePoint, x, y) != nullptr) theLocation.mPoint = U2DPoint{x, y};
  }
  PlanFormationMove(theLocation);
}

// Orders a new move when the subgroup is more than 10 tiles from the task point (100 is 10
// squared) or when forced. The result is true either way, so it does not tell whether an order was
// given.
bool KDCPAttackSubGroup::RefreshTaskLocation(bool inForce, uint32_t inNow) {
  KDCPILocation theHere;
  GetCurrentLocation(theHere);
  if (!inForce && TaskDistanceSquared(theHere.mPoint, mTask.mLocation.mPoint) <= 100) return true;
  MoveTo(mTask.mLocation, inNow);
  return true;
}

void KDCPAttackSubGroup::StartAttackLocation(uint32_t inNow) {
  KDCPILocation theHere;
  GetCurrentLocation(theHere);
  // A subgroup already adjacent gets no move order, and its recheck time stays as it was.
  if (theHere.IsAdjacentTo(mTask.mLocation)) return;
  // Announcing the attack to allies comes with the combat manager's messages.
  MoveTo(mTask.mLocation, inNow);
  // Pushing the recheck time ahead gives the attack a while before IsTaskKind1Valid may end it.
  mTaskRecheckTime = inNow + static_cast<uint32_t>(KDCPASGRandomInt(10000, 120000));
}

void KDCPAttackSubGroup::StartFollowTarget(uint32_t inNow) {
  // The timer is set before the target is looked up, so it advances even when there is no target
  // to follow.
  mFollowTargetTime = inNow + static_cast<uint32_t>(KDCPASGRandomInt(15000, 70000));
  const KDComplexUnit* theTarget = mTask.GetTargetUnit();
  if (theTarget != nullptr) {
    // A unit inside another is followed through its container, whose position is used instead.
    if (theTarget->mContainer != nullptr) theTarget = theTarget->mContainer;
    if (theTarget->mTileX != kRTSOffMap) {
      mTask.mLocation.mPoint = U2DPoint{theTarget->mTileX, theTarget->mTileY};
    } else {
      // Without a tile the position is rounded to the nearest whole tile: 12.4 becomes 12 and 12.5
      // becomes 13.
      mTask.mLocation.mPoint = U2DPoint{static_cast<int32_t>(std::floor(theTarget->mPosition.x + 0.5f)),
                                        static_cast<int32_t>(std::floor(theTarget->mPosition.y + 0.5f))};
    }
  }
  if (TaskTileExists(mTask.mLocation.mPoint)) MoveTo(mTask.mLocation, inNow);
}

void KDCPAttackSubGroup::ReturnHome() {
  // A gather point of (0, 0) counts as unset and is filled with the centre of the owner's first
  // town. With no units, owner or town the call ends without orders or changes.
  if (mGatherPoint.mPoint.mX == 0 && mGatherPoint.mPoint.mY == 0) {
    if (mUnits.empty() || mOwner == nullptr || mOwner->GetTownCount() == 0) return;
    mGatherPoint.mPoint = mOwner->GetTown(0)->GetCentrePoint();
  }
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    if (KDCPAttackSubGroupUnit::IsInactive(*theController)) continue;
    IssueGoal(theController->mUnit,
              std::make_unique<KDUGLocation>(static_cast<float>(mGatherPoint.mPoint.mX),
                                             static_cast<float>(mGatherPoint.mPoint.mY), 0.0f, 1, 1, 0, 0.0f, 0, 0, 0,
                                             0, 0),
              0, 8000);
  }
  // The task moves along with the units, so later location tests and moves measure against the
  // gather point instead of the old target.
  mTask.mLocation = mGatherPoint;
}

void KDCPAttackSubGroup::RetreatToNearestTown() {
  U2DPoint theCentre{0, 0};
  ComputeCentre(theCentre, true, true);
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(theCentre.mX, theCentre.mY);
  // Keyed by squared distance, so the first entry is the nearest town. On a tie emplace keeps the
  // earlier entry, and as the owner is considered first, the owner's town wins over an ally's.
  std::map<int64_t, U2DPoint> theTowns;
  auto theConsider = [&](const KDPlayer* inPlayer) {
    U2DPoint theTownPoint{0, 0};
    const KDTown* const theTown = inPlayer->FindTownForPoint(theCentre, theTownPoint);
    // A town the subgroup already stands in is no place to retreat to, so it is left out.
    if (theTown == nullptr || theTown->ContainsPoint(theCentre)) return;
    theTowns.emplace(TaskDistanceSquared(theCentre, theTown->GetCentrePoint()), theTown->GetCentrePoint());
  };
  if (mOwner != nullptr) {
    theConsider(mOwner);
    for (auto a = mOwner->mAllies.rbegin(); a != mOwner->mAllies.rend(); ++a) {
      if (*a != nullptr && *a != mOwner) theConsider(*a);
    }
  }
  const uint32_t theNow = KDGetGameClock();
  if (!theTowns.empty()) {
    // If the town centre has no tile, the task keeps its former point and the move goes there.
    if (TaskTileExists(theTowns.begin()->second)) mTask.mLocation.mPoint = theTowns.begin()->second;
    MoveTo(mTask.mLocation, theNow);
    return;
  }
  // No town qualifies: the task is dropped, and the subgroup heads for the closest point of its
  // continent, if it is on one.
  mTask.mValid = 0;
  if (theContinent != nullptr) MoveTo(KDCPILocation(theContinent->GetClosestPoint(theCentre)), theNow);
}

// Splitting ---------------------------------------------------------------------

bool KDCPAttackSubGroup::ConsiderSplit() {
  // A subgroup needs at least three units and a split count of zero. Split reason 10 rules a split
  // out.
  if (mSplitCount != 0 || mUnits.size() <= 2 || mSplitReason == 10) return false;
  // The attack group keeps no quiet count (0), so nothing else holds a split.
  // Clustering the units' positions comes with the group services: until
  // then the positions form no cluster.
  const float theThreshold = mPlayer != nullptr && mPlayer->mDifficultyLevel != 0 ? 0.35f : 0.1f;
  if (!(KDCPASGRandomFloat() <= theThreshold)) return false;
  std::map<uint16_t, std::vector<KDCPAttackSubGroupUnit*>> theRegions;
  int32_t theReason = 7;
  // Units spread over two or more regions give reason 7. Otherwise, with even draws, reason 2
  // comes up in 25% of cases, reason 3 in about 64% (0.75 × 0.85) and reason 4 in about 11%.
  if (GroupUnitsByRegion(theRegions, true) < 2) {
    if (KDCPASGRandomFloat() <= 0.25f) {
      theReason = 2;
    } else {
      theReason = KDCPASGRandomFloat() > 0.15f ? 3 : 4;
    }
  }
  // The reason has to be stored, since ChooseUnitsToSplit selects units by it and SplitInto reads
  // it when counting the split.
  mSplitReason = theReason;
  PostSplitOrders(true);
  return true;
}

// Fills outUnits with the units that should leave, by a rule that depends on mSplitReason. It
// changes nothing in the subgroup itself; SplitInto does the moving. Fewer than two units yield no
// selection.
void KDCPAttackSubGroup::ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) {
  const auto theCount = static_cast<int32_t>(mUnits.size());
  if (theCount < 2) return;
  const int32_t h = theCount / 2;
  switch (mSplitReason) {
    case 4: {
      const float d = KDCPASGRandomFloat();
      float f = static_cast<float>(KDCPASGRandomInt(3, 7)) / 10.0f;
      if (d < 0.65f && f * static_cast<float>(theCount) <= 0.0f) f = 0.5f;
      const bool theDescending = KDCPASGRandomInt(0, 2) != 0;
      // A multimap, because several units may share one speed and all of them must stay in the
      // ordering.
      std::multimap<int32_t, KDCPAttackSubGroupUnit*> theBySpeed;
      for (KDCPAttackSubGroupUnit* c : mUnits) {
        theBySpeed.emplace(c->mUnit != nullptr ? static_cast<int32_t>(c->mUnit->GetMoveSpeed()) : 0, c);
      }
      std::vector<KDCPAttackSubGroupUnit*> theList;
      // The product is truncated: 5 units at 0.5 give 2, and 3 units at 0.3 give 0, in which case
      // nobody leaves.
      const auto theTake = static_cast<size_t>(f * static_cast<float>(theCount));
      if (theDescending) {
        for (auto i = theBySpeed.rbegin(); i != theBySpeed.rend() && theList.size() < theTake; ++i) theList.push_back(i->second);
      } else {
        for (auto i = theBySpeed.begin(); i != theBySpeed.end() && theList.size() < theTake; ++i) theList.push_back(i->second);
      }
      // Holds one unit back so that the selection can't empty the subgroup.
      if (theList.size() == mUnits.size()) theList.pop_back();
      for (KDCPAttackSubGroupUnit* c : theList) {
        if (c->mUnit != nullptr && c->mUnit->mContainer == nullptr) outUnits.push_back(c->mUnit);
      }
      break;
    }
    case 2: {
      // Sorting works on a copy, so the order of mUnits is untouched.
      std::vector<KDCPAttackSubGroupUnit*> theOrdered(mUnits);
      std::stable_sort(theOrdered.begin(), theOrdered.end(),
                       [](const auto* a, const auto* b) { return a->mWeightB > b->mWeightB; });
      for (int32_t i = 0; i < std::min(h, theCount); ++i) {
        // Weights are in descending order, so the first below 0.7 ends the search. With 6 units up
        // to 3 may go; weights of 0.9, 0.8 and 0.6 at the front send two.
        if (theOrdered[static_cast<size_t>(i)]->mWeightB < 0.7f) break;
        if (theOrdered[static_cast<size_t>(i)]->mUnit != nullptr) outUnits.push_back(theOrdered[static_cast<size_t>(i)]->mUnit);
      }
      break;
    }
    case 7: {
      std::map<uint16_t, std::vector<KDCPAttackSubGroupUnit*>> theRegions;
      if (GroupUnitsByRegion(theRegions, true) >= 2) {
        // The map is ordered by region key, so the units of the lowest key leave together and the
        // other regions stay.
        for (KDCPAttackSubGroupUnit* c : theRegions.begin()->second) outUnits.push_back(c->mUnit);
      }
      break;
    }
    case 9: break;  // no clusters until the group services cluster positions
    default:
      // The remaining reasons, 3 among them, take the first half of mUnits from the middle down to
      // the front: 7 units give h = 3 and indexes 2, 1, 0. Units inside a container stay.
      for (int32_t i = h - 1; i >= 0; --i) {
        const KDComplexUnit* const theUnit = mUnits[static_cast<size_t>(i)]->mUnit;
        if (theUnit != nullptr && theUnit->mContainer == nullptr) outUnits.push_back(mUnits[static_cast<size_t>(i)]->mUnit);
      }
      break;
  }
}

// Gives ioOther this subgroup's task, places and settings, then transfers the listed units. True
// means the list was not empty, not that a unit changed sides.
bool KDCPAttackSubGroup::SplitInto(const std::vector<KDComplexUnit*>& inUnits, KDCPAttackSubGroup& ioOther) {
  if (inUnits.empty()) return false;
  KDCPAttackSubGroup& n = ioOther;
  std::copy(std::begin(mBounds), std::end(mBounds), std::begin(n.mBounds));
  n.mDestination = mDestination;
  n.mTask = mTask;
  n.mGatherPoint = mGatherPoint;
  n.mAttackGroup = mAttackGroup;
  n.mOwner = mOwner;
  n.mPlayer = mPlayer;
  n.mGatherDeadline = mGatherDeadline;
  n.mScanRadius = mScanRadius;
  n.mRandomTimer = mRandomTimer;
  n.mSplitReason = mSplitReason;
  n.mKind = mKind;
  n.mModeValue = mModeValue;
  n.mReservedFlagA = mReservedFlagA;
  n.mReservedFlagB = mReservedFlagB;
  n.mReservedFlagC = mReservedFlagC;
  n.mUnitUpdatesSuspended = mUnitUpdatesSuspended;
  n.mHasSpecialWeapon = mHasSpecialWeapon;
  n.mRiskFactor = mRiskFactor;
  n.mCachedCentre = mCachedCentre;
  n.mNeverReturnHome = mNeverReturnHome;
  // The state is deliberately not copied: the new subgroup begins at 0 and works through the task
  // for itself.
  n.mState = 0;
  std::vector<KDComplexUnit*> theMoved;
  for (KDComplexUnit* theUnit : inUnits) {
    // Units that don't belong here, or that the other subgroup already has, are passed over. The
    // rest get a new controller there and are noted in theMoved, so exactly those are removed here
    // later.
    if (!ContainsUnit(theUnit) || n.ContainsUnit(theUnit)) continue;
    n.mUnits.push_back(n.MakeController(theUnit));
    theMoved.push_back(theUnit);
  }
  // Both halves share the raised count, which stops ConsiderSplit from dividing either again. A
  // split by region (reason 7) leaves the count alone, so a further split stays possible.
  if (!theMoved.empty() && mSplitReason != 7) {
    ++mSplitCount;
    n.mSplitCount = mSplitCount;
  }
  n.RebuildUnitList();
  n.UpdateUnitFlags();
  RemoveUnits(theMoved);
  if (!mUnits.empty()) RefreshAfterUnitChange();
  if (!n.mUnits.empty()) n.RefreshAfterUnitChange();
  // Cleared last because the count above still depends on the reason.
  mSplitReason = 0;
  n.mSplitReason = 0;
  return true;
}

// Support ---------------------------------------------------------------------

bool KDCPAttackSubGroup::RequestSupport(bool inAttack, bool inSeaHelp, bool inAirHelp, int32_t inCommand,
                                        const U2DPoint& inPoint, KDComplexUnit* inUnit, KDTown* inTown) {
  KDCPCombatManager* const theManager = mPlayer != nullptr ? mPlayer->mCombatManager.get() : nullptr;
  const bool theAnswer = theManager != nullptr &&
                         theManager->HandleAllyRequest(inAttack, inSeaHelp, inAirHelp, inCommand, inPoint, inUnit, inTown,
                                                       nullptr);
  // The attack order time moves 600000 clock units ahead whether or not the request was granted,
  // or a manager existed to hear it.
  mAttackOrderTime = KDGetGameClock() + 600000;
  return theAnswer;
}
