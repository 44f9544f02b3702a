// The air strike subgroup: reach by flight time, strikes, moves, standing
// down, the think table and the route request.
#include "kadrel/ai/KDCPASGAir.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// SendUnitTo leaves a unit on the grid alone while it runs one of these. The list holds
// kFlightAction itself, so an aircraft sent out with that action takes no new move until its
// action changes.
constexpr std::array<int32_t, 7> kAirFlightActions = {1000, 1002, 1003, 1012, 1013, 1014, 1015};
// Classes of these two kinds are sent to the target's tile with a location goal; the others get an
// attack goal on the unit itself.
constexpr int32_t kAirLocationClassKindA = 12;
constexpr int32_t kAirLocationClassKindB = 23;
// Both reach tests shorten speed times flight time to nine tenths.
constexpr float kAirReachFactor = 0.9f;

/// Units keep no flag word with the never-ordered bit yet: no unit has it.
bool AirNeverOrdered(const KDComplexUnit&) { return false; }

// Zero also covers a unit without a class. The two reach tests read zero differently:
// IsLocationInReach passes such a unit over, CountUnitsAbleToReach keeps it in the count.
int32_t AirMaxFlightTime(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mBaseFlightTime : 0;
}

bool AirTileExists(const U2DPoint& inPoint) {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) != nullptr;
}

// Left squared to save the root, so callers must compare it with a squared reach.
float AirSquaredDistance(const KDComplexUnit& inFrom, const U2DPoint& inTo) {
  const float dx = inFrom.mPosition.x - static_cast<float>(inTo.mX), dy = inFrom.mPosition.y - static_cast<float>(inTo.mY);
  return dx * dx + dy * dy;
}

// Influence is kept per cell, so the point is divided down first: with a cell size of 10, x 37
// falls in cell 3. Negative coordinates are turned away before the division, which rounds toward
// zero and would put -5 in cell 0. No table, no player or no such cell all read as 0, the same as
// no influence.
int32_t AirInfluenceAt(const KDPlayer* inPlayer, const U2DPoint& inPoint) {
  const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  if (theTable == nullptr || inPlayer == nullptr || inPoint.mX < 0 || inPoint.mY < 0) return 0;
  const int32_t x = inPoint.mX / theTable->GetCellSize(), y = inPoint.mY / theTable->GetCellSize();
  if (!theTable->HasRegion(x, y)) return 0;
  return theTable->GetRegionValue(static_cast<int32_t>(inPlayer->GetNumber()), x, y);
}
}  // namespace

// Unit readings ------------------------------------------------------------------------

int32_t KDCPASGAir::GetMovementType(const KDComplexUnit& inUnit) {
  if (inUnit.mUnitClass == nullptr) return 0;
  switch (inUnit.mUnitClass->mMovementModelType) {
    case KDMovementModelType::kAirplane: return kMovementAirborne;
    case KDMovementModelType::kHelicopter: return kMovementHovering;
    default: return 0;
  }
}

// The container wins when both are set. Null means the aircraft has neither, and callers must test
// for it.
const KDComplexUnit* KDCPASGAir::GetBase(const KDComplexUnit& inUnit) {
  return inUnit.mContainer != nullptr ? inUnit.mContainer : inUnit.mLandingAirfield;
}

// Two cases count: the off-map mark, which a carried aircraft also has, and coordinates for which
// the map has no tile.
bool KDCPASGAir::IsOffGrid(const KDComplexUnit& inUnit) {
  return inUnit.mTileX == kRTSOffMap || !AirTileExists(U2DPoint{inUnit.mTileX, inUnit.mTileY});
}

// Only a winged aircraft can fail this. A hovering unit, or one of another movement type, passes
// even when it is off the grid.
bool KDCPASGAir::IsInNormalFlight(const KDComplexUnit& inUnit) {
  // Units keep no climb value yet, so none counts as changing height.
  return !(GetMovementType(inUnit) == kMovementAirborne && IsOffGrid(inUnit));
}

bool KDCPASGAir::IsFlightAction(int32_t inActionID) {
  return std::find(kAirFlightActions.begin(), kAirFlightActions.end(), inActionID) != kAirFlightActions.end();
}

// Replaced operations ----------------------------------------------------------------------

void KDCPASGAir::AssignTask(const KDCPAGTask& inTask) {
  KDCPAttackSubGroup::AssignTask(inTask);
  // OrderUnitToAttack sets the mark back to 0 when it sends a unit that is on the grid against a
  // target.
  for (KDCPAttackSubGroupUnit* theController : mUnits) theController->mIsLanding = 1;
}

void KDCPASGAir::Disband() {
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit == nullptr) continue;
    theUnit->ClearGoals(0);
    if (GetBase(*theUnit) != nullptr) {
      // Queue 0 is cleared for every unit, the further queues only for aircraft with a base; a
      // unit without one keeps its goals in queues 1 and up.
      for (uint32_t q = 1; q < KDComplexUnit::GetGoalQueueCount(theUnit->mUnitClass); ++q) theUnit->ClearGoals(q);
    }
  }
  KDCPAttackSubGroup::Disband();
}

float KDCPASGAir::GetGuardChokePointsChance() const {
  return mOwner != nullptr ? mOwner->mGuardChokePointsAirPercentChance : 0.0f;
}

float KDCPASGAir::GetGuardTownChance() const { return mOwner != nullptr ? mOwner->mGuardTownAirPercentChance : 0.0f; }

bool KDCPASGAir::IssueGoal(KDComplexUnit* inUnit, std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue,
                           int32_t inAction) {
  // The goal is owned by this call, so each refusal also destroys it; the caller cannot offer the
  // same goal again.
  if (inUnit == nullptr || inGoal == nullptr || inUnit->mHitPoints < 1 || inUnit->mQueuedForDelete != 0 ||
      AirNeverOrdered(*inUnit)) {
    return false;
  }
  // A carried aircraft is off the map and still takes its orders.
  if (inUnit->mTileX == kRTSOffMap && inUnit->mContainer == nullptr) return false;
  // Goal first, then action, then dispatch: the class's handler runs with both the new goal and
  // the new action in place.
  inUnit->PushGoalFront(std::move(inGoal), false, inQueue);
  inUnit->SetAction(inAction);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
  return true;
}

// Reach --------------------------------------------------------------------------------------

bool KDCPASGAir::IsLocationInReach(const KDCPILocation& inLocation) {
  if (mUnitList.empty()) return true;
  // EnsurePointOnMap works on a copy, so any point it settles on stays out of the caller's
  // location.
  KDCPILocation theLocation = inLocation;
  if (!theLocation.EnsurePointOnMap()) return true;
  for (auto i = mUnitList.rbegin(); i != mUnitList.rend(); ++i) {
    const KDComplexUnit& theUnit = **i;
    // One hovering unit answers for the whole subgroup, whatever the distance.
    if (GetMovementType(theUnit) == kMovementHovering) return true;
    const int32_t theMax = AirMaxFlightTime(theUnit);
    const float theSpeed = theUnit.GetMoveSpeed();
    const KDComplexUnit* const theBase = GetBase(theUnit);
    // A unit that cannot be judged is passed over, so a subgroup made up only of such units
    // reaches nothing.
    if (theMax <= 0 || theSpeed <= 0.0f || theBase == nullptr) continue;
    // Whole seconds of flight: 1999 ms count as one.
    const float theReach = theSpeed * static_cast<float>(theMax / 1000) * kAirReachFactor;
    // The distance runs from the base, not from where the aircraft is now. With 45999 ms of flight
    // and a speed of 10 the reach is 45 * 10 * 0.9 = 405, so a base 400 away is near enough.
    if (AirSquaredDistance(*theBase, theLocation.mPoint) <= theReach * theReach) return true;
  }
  return false;
}

int32_t KDCPASGAir::CountUnitsAbleToReach(const KDCPILocation& inLocation) const {
  // Starts from all units and takes away those proved too far. A unit without a base on the map, a
  // flight time or a speed stays counted, the opposite of IsLocationInReach.
  int32_t theCount = static_cast<int32_t>(mUnitList.size());
  for (const KDComplexUnit* theUnit : mUnitList) {
    const KDComplexUnit* const theBase = GetBase(*theUnit);
    const int32_t theMax = AirMaxFlightTime(*theUnit);
    const float theSpeed = theUnit->GetMoveSpeed();
    if (theBase == nullptr || theBase->mTileX == kRTSOffMap || theMax <= 0 || theSpeed <= 0.0f) continue;
    // Fractions of a second count here: 1999 ms is 1.999 seconds, where IsLocationInReach takes 1.
    // The two can therefore differ on a location near the limit.
    const float theReach = static_cast<float>(theMax) * 0.001f * theSpeed * kAirReachFactor;
    if (AirSquaredDistance(*theBase, inLocation.mPoint) >= theReach * theReach) --theCount;
  }
  return theCount;
}

bool KDCPASGAir::IsAnyUnitOffGrid() const {
  return std::any_of(mUnitList.begin(), mUnitList.end(), [](const KDComplexUnit* u) { return IsOffGrid(*u); });
}

void KDCPASGAir::FilterReachableLocations(const std::vector<KDCPILocation>& inLocations,
                                          std::vector<KDCPILocation>& outLocations) const {
  // The output is emptied before the input is read, so the two must not be the same vector.
  outLocations.clear();
  outLocations.reserve(inLocations.size());
  const KDPlayer* const theTaskPlayer = GetTaskPlayer();
  for (auto i = inLocations.rbegin(); i != inLocations.rend(); ++i) {
    // The influence lookup comes first and spares the walk over all units for locations where the
    // task player has none. What passes comes out in reverse input order.
    if (AirInfluenceAt(theTaskPlayer, i->mPoint) != 0 && CanSomeUnitReach(*i)) outLocations.push_back(*i);
  }
}

// Attacking -------------------------------------------------------------------------------------

void KDCPASGAir::OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget, const U2DPoint&,
                                   bool) {
  if (inController == nullptr || inTarget == nullptr) return;
  // A carried target is struck through its carrier, and the controller's target is set to the
  // carrier too. Only one level is followed.
  if (inTarget->mContainer != nullptr) inTarget = inTarget->mContainer;
  if (KDCPAttackSubGroupUnit::IsInactive(*inController) || inController->mUnit == nullptr) return;
  inController->SetTarget(inTarget);
  KDComplexUnit* const theUnit = inController->mUnit;
  const bool theAirborne = GetMovementType(*theUnit) == kMovementAirborne;
  // A winged aircraft off the grid is handled apart: it gets an attack goal whatever its class
  // kind, and its controller keeps the mIsLanding mark.
  if (theAirborne && IsOffGrid(*theUnit)) {
    inController->mIsLanding = 1;
    theUnit->SetAction(kAttackAction);
    // Passes back the action set just above, so IssueGoal sets and dispatches that one.
    IssueGoal(theUnit, std::make_unique<KDUGAttackUnit>(theUnit, inTarget, uint8_t{1}), 0, theUnit->GetActionID());
    return;
  }
  const bool theNormal = IsInNormalFlight(*theUnit);
  const bool theSpent = AirMaxFlightTime(*theUnit) > 0 && theUnit->mFlightTime <= 0;
  if (!theNormal && (IsFlightAction(theUnit->GetActionID()) || AirNeverOrdered(*theUnit) || theSpent)) return;
  inController->mIsLanding = 0;
  std::unique_ptr<KDUnitGoal> theGoal;
  const int32_t theKind = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mKind : -1;
  if (theKind == kAirLocationClassKindA || theKind == kAirLocationClassKindB) {
    // The goal holds the tile where the target stands at this moment, so it does not follow a
    // target that moves on.
    theGoal = std::make_unique<KDUGLocation>(static_cast<float>(inTarget->mTileX), static_cast<float>(inTarget->mTileY),
                                             0.0f, 1, 0, 0, 0.0f, 0, 0, 0, 0, 0);
  } else {
    theGoal = std::make_unique<KDUGAttackUnit>(theUnit, inTarget, uint8_t{1});
  }
  IssueGoal(theUnit, std::move(theGoal), 0, theAirborne && theNormal ? kFlightAction : kMoveAction);
}

bool KDCPASGAir::AssignTargetsToUnits(bool inAllTargets, bool inStopAtFirst, bool inPrune) {
  for (KDCPAttackSubGroupUnit* theController : mUnits) theController->mTargetSearchResult = 0;
  bool theFound = false;
  for (size_t t = mTargets.size(); t-- > 0;) {
    // Without inAllTargets the walk ends once one target has an engager. The targets not reached
    // keep the mEngagerCount of an earlier pass.
    if (theFound && !inAllTargets) return theFound;
    KDCPASTargetUnit* const theRecord = mTargets[t];
    theRecord->mEngagerCount = 0;
    for (size_t c = mUnits.size(); c-- > 0;) {
      if (theFound && inStopAtFirst) break;
      if (mUnits[c]->CanAttack(*theRecord, true, false)) {
        ++theRecord->mEngagerCount;
        theFound = true;
      }
    }
  }
  // Pruning needs inAllTargets because only then has each count been renewed in this pass;
  // otherwise targets would be dropped on old counts.
  if (inAllTargets && inPrune) {
    for (size_t t = mTargets.size(); t-- > 0;) {
      if (mTargets[t]->mEngagerCount != 0) continue;
      KDCPASTargetUnit* const theGone = mTargets[t];
      // The last target fills the gap. Walking from the end means it has been checked already, so
      // none is skipped. With A, B, C and no engager for A and B, C moves into B's slot, then into
      // A's, and remains alone. The order of mTargets is not kept.
      mTargets[t] = mTargets.back();
      mTargets.pop_back();
      KDCPASTargetUnit::Release(theGone);
    }
  }
  return theFound;
}

// Moving ---------------------------------------------------------------------------------------------

bool KDCPASGAir::SendUnitTo(KDComplexUnit& ioUnit, const U2DPoint& inPoint, bool inSecondFlag) {
  // Built on demand, so a move that is refused early makes no goal.
  const auto Goal = [&] {
    return std::make_unique<KDUGLocation>(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), 0.0f, 1,
                                          static_cast<uint8_t>(inSecondFlag ? 1 : 0), 0, 0.0f, 0, 0, 0, 0, 0);
  };
  // This test comes before the flight action test, so a winged aircraft off the grid is redirected
  // even while it runs a flight action.
  if (GetMovementType(ioUnit) == kMovementAirborne && IsOffGrid(ioUnit)) {
    if (AirNeverOrdered(ioUnit)) return false;
    ioUnit.SetAction(kMoveAction);
    return IssueGoal(&ioUnit, Goal(), 0, ioUnit.GetActionID());
  }
  // On the grid a unit in a flight action is left to finish it, and the caller gets false.
  if (IsFlightAction(ioUnit.GetActionID()) || AirNeverOrdered(ioUnit)) return false;
  const bool theFlying = GetMovementType(ioUnit) == kMovementAirborne && IsInNormalFlight(ioUnit);
  return IssueGoal(&ioUnit, Goal(), 0, theFlying ? kFlightAction : kMoveAction);
}

void KDCPASGAir::MoveTo(const KDCPILocation& inLocation, uint32_t) {
  KDCPILocation theLocation = inLocation;
  // Any valid task except one of priority 3 counts as a strike; its opposite becomes the second
  // flag of each location goal.
  const bool theStrike = mTask.mValid != 0 && mTask.mPriority != 3;
  // A point without a tile is replaced by a tile of the location's area. If that gives none
  // either, no unit is ordered.
  if (!AirTileExists(theLocation.mPoint)) theLocation.SetPointToAreaTile();
  if (!AirTileExists(theLocation.mPoint)) return;
  for (auto i = mUnits.rbegin(); i != mUnits.rend(); ++i) {
    if (KDCPAttackSubGroupUnit::IsInactive(**i) || (*i)->mUnit == nullptr) continue;
    SendUnitTo(*(*i)->mUnit, theLocation.mPoint, !theStrike);
  }
}

bool KDCPASGAir::OrderUnitToLocation(KDCPAttackSubGroupUnit* inController, const KDCPILocation& inLocation,
                                     bool inFlag) {
  if (inController == nullptr || inController->mUnit == nullptr || KDCPAttackSubGroupUnit::IsInactive(*inController)) {
    return false;
  }
  // Same fallback to the area's tile as in MoveTo, but on one unit and with the flag chosen by the
  // caller instead of read from the task.
  KDCPILocation theLocation = inLocation;
  if (!AirTileExists(theLocation.mPoint)) theLocation.SetPointToAreaTile();
  if (!AirTileExists(theLocation.mPoint)) return false;
  return SendUnitTo(*inController->mUnit, theLocation.mPoint, inFlag);
}

void KDCPASGAir::GoToDestination(uint32_t inNow) {
  // MoveTo would fall back to the area's tile; the test here stops that, so a destination without
  // a tile of its own is ignored.
  if (AirTileExists(mDestination.mPoint)) MoveTo(mDestination, inNow);
}

bool KDCPASGAir::Regroup() {
  U2DPoint theCentre{0, 0};
  // Regrouping gives no orders: it only moves the gather point to the units' centre and reports
  // success at once.
  ComputeCentre(theCentre, true, true);
  mGatherPoint.mPoint = theCentre;
  return true;
}

bool KDCPASGAir::GatherRequestedUnits() {
  // Marks where the new controllers begin, so that only they are looked at for the scan radius
  // below.
  const size_t theBefore = mUnits.size();
  while (mRequest && !mRequest->IsEmpty()) {
    KDComplexUnit* const theUnit = mRequest->mEntries.back().mUnit;
    // Held across TakeLastUnit, so the unit outlives whatever hold the request gives up, until a
    // controller has been made for it. The matching Dereference follows in the same pass.
    if (theUnit != nullptr) theUnit->Reference();
    mRequest->TakeLastUnit();
    if (theUnit != nullptr) {
      // A unit the subgroup already has gets no second controller; it is still taken off the
      // request, so the loop goes on.
      if (!ContainsUnit(theUnit)) mUnits.push_back(MakeController(theUnit));
      theUnit->Dereference();
    }
  }
  // The scan reaches as far as the keenest delivered eye, as the owner
  // judges it against the group's enemy.
  KDCPIntelligencePlayerFile* theFile = nullptr;
  if (mOwner != nullptr && mOwner->mCombatManager != nullptr && mOwner->mCombatManager->mIntelligence != nullptr &&
      mAttackGroup != nullptr && mAttackGroup->GetTargetPlayer() != nullptr) {
    theFile = mOwner->mCombatManager->mIntelligence->GetPlayerFile(mOwner, mAttackGroup->GetTargetPlayer());
  }
  for (size_t i = theBefore; i < mUnits.size(); ++i) {
    if (mUnits[i]->mUnit == nullptr) continue;
    const float theSight = mUnits[i]->mUnit->GetLineOfSight();
    // The radius only grows here, and the sight is cut to a whole number: 24.9 counts as 24.
    // Without an intelligence file the sight is used unscaled.
    mScanRadius = std::max(mScanRadius, static_cast<int32_t>(theFile != nullptr ? theFile->ScaleByDifficulty(theSight) : theSight));
  }
  RebuildUnitList();
  UpdateUnitFlags();
  if (mRequest) {
    // The cancel reads the id out of the request, so it has to come before the Reset.
    if (KDCPPersonnel* const thePersonnel = GetPersonnel()) thePersonnel->CancelRequest(mRequest->mId);
    mRequest.Reset();
  }
  RefreshAfterUnitChange();
  return true;
}

void KDCPASGAir::GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) {
  KDCPASGTargetScreenAir theScreen;
  PrepareTargetScreen(theScreen);
  std::vector<KDUnit*> theUnits;
  KDCPASGCollectUnitsInRect(inLeft, inBottom, inRight, inTop, theUnits, theScreen, inSort);
  AppendTargets(theUnits);
}

void KDCPASGAir::PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) {
  // The old route and any request still pending go first, so an earlier answer cannot be taken for
  // the new route.
  mRoute.clear();
  ReleasePathRequest();
  // The air kind passes no risk factor: every weight is zero.
  const std::array<float, KDAIGPGModiferUseInfluenceCostsBase::kWeightCount> theWeights{};
  KDPathPassability thePassability;
  // Every kind gets the same value, so the kind of ground makes no difference to the route.
  std::fill(thePassability.mKinds.begin(), thePassability.mKinds.end(), uint8_t{1});
  // Created with a raw new; the Dereference at the end gives up this method's hold, and the
  // planner must not be used here after it.
  auto* const thePlanner = new KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner(*this, theWeights.data());
  const int32_t thePlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : 0;
  mPathRequest = gPathManager.RequestAutoPath(thePlayer, inFrom, inTo, thePassability, 2, -1, thePlanner, false);
  // The combat manager keeps no path-request count yet: nothing to raise.
  thePlanner->Dereference();
}

// Standing down -----------------------------------------------------------------------------------------

void KDCPASGAir::LaunchStrike(uint32_t inNow) {
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    theController->mStateTimer = inNow;
    theController->mIsLanding = 1;
  }
  // Without a valid task the controllers are still stamped and marked, but no unit is moved.
  if (mTask.mValid != 0) MoveTo(mTask.mLocation, inNow);
}

void KDCPASGAir::StandDown() {
  // Read before the units are gathered, because GatherRequestedUnits clears the request and the
  // answer would be lost for the test further down.
  const bool theHeld = HasPersonnelRequest();
  if (theHeld) GatherRequestedUnits();
  // A subgroup with a valid task keeps its targets and its flight time; it has only taken in the
  // units delivered to it.
  if (mTask.mValid != 0) return;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    theController->ReleaseTarget();
    theController->mIsLanding = 1;
  }
  // After a delivery the targets are dropped, but the aircraft keep their flight time and are not
  // sent home.
  if (theHeld) return;
  // No flight time left: the flight logic takes each aircraft home.
  for (KDComplexUnit* theUnit : mUnitList) {
    // Aircraft off the grid are left as they are, and a time already at or below zero is not
    // touched.
    if (!IsOffGrid(*theUnit) && theUnit->mFlightTime > 0) theUnit->mFlightTime = 0;
  }
}

void KDCPASGAir::RequestDisband() {
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit == nullptr || KDCPAttackSubGroupUnit::IsInactive(*theController)) continue;
    // An aircraft outside a container loses its remaining flight time. For a carried one the
    // carrier's own goals in queue 0 are cleared instead, which affects the carrier's orders as
    // well.
    if (theUnit->mContainer == nullptr) {
      theUnit->mFlightTime = 0;
    } else {
      theUnit->mContainer->ClearGoals(0);
    }
    theUnit->ClearGoals(0);
  }
  KDCPAttackSubGroup::RequestDisband();
}

// Tasks ---------------------------------------------------------------------------------------------------

bool KDCPASGAir::IsTaskKind2Valid(uint32_t) { return AirInfluenceAt(GetTaskPlayer(), mTask.mLocation.mPoint) != 0; }

bool KDCPASGAir::IsTaskKind1Valid(uint32_t inNow) {
  // Until the recheck time has passed the task counts as valid without any test.
  if (inNow <= mTaskRecheckTime) return true;
  // Sets the next test between 15 seconds and 3 minutes ahead, drawn anew each time.
  const auto Recheck = [this, inNow] { mTaskRecheckTime = inNow + static_cast<uint32_t>(KDCPASGRandomInt(15000, 180000)); };
  if (mTask.mKind == 10) {
    // Failing here leaves the recheck time as it was, so the next call tests again at once.
    if (!AirTileExists(mTask.mLocation.mPoint) || !HasEnemyInfluenceAtTask()) return false;
    Recheck();
    return true;
  }
  if (mTask.mKind == 11) {
    Recheck();
    return mTask.GetTargetUnit() != nullptr && mTask.GetTargetUnit()->mHitPoints > 0;
  }
  const float u = KDCPASGRandomFloat();
  // Only a task of priority 1 can lapse, on a draw above 0.65: 0.7 ends it, 0.5 keeps it. The
  // number is drawn before the priority is looked at, so the random sequence advances alike for
  // every priority.
  if (u <= 0.65f || mTask.mPriority != 1) {
    Recheck();
    return true;
  }
  return false;
}

// Think ------------------------------------------------------------------------------------------------------

void KDCPASGAir::Think(uint32_t inNow) {
  // A full scan needs both a due time and at least one unit; otherwise the known targets are only
  // pruned.
  if (inNow >= mNextScanTime && !mUnits.empty()) {
    ScanForTargets(true, inNow);
  } else {
    PruneInvalidTargets();
  }
  // Targets first, then units, then the state: the transition conditions are tested on what this
  // think has just brought up to date.
  UpdateUnits(inNow);
  Transition(inNow);
  mNextThinkTime = inNow + kThinkDelay;
}

// Each path makes at most one SetState call of its own, and the order of the tests ranks the
// outcomes. A state entered here has its own conditions tested at the next think.
void KDCPASGAir::Transition(uint32_t inNow) {
  const auto C = [this, inNow](int32_t inCode) { return TestCondition(inCode, inNow); };
  const auto Go = [this, inNow](int32_t inState) { SetState(inState, inNow); };
  switch (mState) {
    case 0:
      if (!C(1015)) return Go(1000);
      // A true result ends the step without a Go, so no further state is set over what StartTask
      // did.
      if (StartTask(inNow)) return;
      if (C(3009)) return Go(1002);
      if (C(1002)) return Go(4001);
      // Entering 0 again is not idle: SetState once more asks the attack group for a task and
      // stands the subgroup down if there is none.
      return Go(0);
    case 1000:
      // Tested before the staffing check, so a subgroup that meets both conditions goes to 1002
      // and disbands.
      if (C(1021)) return Go(1002);
      if (C(1000)) return Go(0);
      return;
    case 1006:
    case 3004: return Go(0);
    case 4001:
      // The strike state holds while a task starts or the current one still passes its check;
      // otherwise the subgroup falls back to 0.
      if (StartTask(inNow) || C(1002)) return;
      return Go(0);
    case 6002:
      if (C(1008)) return Go(3000);
      if (!C(1002)) return Go(0);
      if (C(3010)) return Go(6008);
      return;
    case 6006:
      if (C(3004)) return Go(6006);
      if (!C(1002)) return Go(0);
      if (C(1018)) return Go(4001);
      return;
    case 6008:
      if (C(1002)) return Go(6002);
      return Go(0);
    case 10000:
      if (C(3011)) return Go(0);
      return;
    // States not listed, such as 1002, have no way out here and last until another call sets the
    // state.
    default: return;
  }
}

void KDCPASGAir::SetState(int32_t inState, uint32_t inNow) {
  // Stored before the entry work, so whatever that work calls already sees the new state.
  mState = inState;
  switch (inState) {
    case 0:
      // The task is chosen before StandDown on purpose: if a valid one comes back, StandDown
      // returns early and the aircraft are not emptied of flight time and sent home.
      if (!mUnits.empty() && mTask.mValid == 0 && mAttackGroup != nullptr) mAttackGroup->ChooseTask(*this);
      StandDown();
      return;
    case 1000: return;
    case 1002: RequestDisband(); return;
    case 4001: LaunchStrike(inNow); return;
    case 6002: StartAttackLocation(inNow); return;
    case 10000: RefreshTaskLocation(false, inNow); return;
    // The states without a case of their own get the base class's entry work.
    default: KDCPAttackSubGroup::SetState(inState, inNow); return;
  }
}

bool KDCPASGAir::TestCondition(int32_t inCode, uint32_t inNow) {
  switch (inCode) {
    case 1000: return IsStaffed();
    case 1002:
    case 2000:
    // The three codes share one test, and 2002 below is its exact opposite, so a change to
    // CheckTask moves all four.
    case 2003: return CheckTask(inNow);
    case 2001: return mTargets.empty();
    case 2002: return !CheckTask(inNow);
    case 3004: return false;  // aircraft never wait at a fall-back point
    default: return KDCPAttackSubGroup::TestCondition(inCode, inNow);
  }
}
