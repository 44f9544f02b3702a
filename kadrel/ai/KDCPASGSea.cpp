// The sea and submarine subgroups: the think table, state entry actions,
// arrival, splitting, reach, routes and targets.
#include "kadrel/ai/KDCPASGSea.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Drives a fleet through a table of numbered states. Think refreshes the targets, updates the
// units and then calls Transition, which tests conditions in order and enters a state through
// SetState, where the entry actions give the orders. The other methods answer what those states
// depend on: whether a task still holds, whether a place is in reach or reached, which units to
// split off, how to route and what to attack. The submarine class differs here only in how it
// files the targets it gathers.
constexpr int32_t kSeaSplitCategory = 21;
constexpr int32_t kSeaGateClassKind = 25;

// Gives 0 for a missing unit or class, so callers can compare the answer with category 21 without
// testing for null first.
int32_t SeaCategoryOf(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mPlayerValues.mCategory : 0;
}
}  // namespace

// Think -------------------------------------------------------------------------------

void KDCPASGSea::Think(uint32_t inNow) {
  // A full scan needs both a due scan time and at least one unit; on other updates the target
  // lists are only pruned.
  if (inNow >= mNextScanTime && !mUnits.empty()) {
    ScanForTargets(true, inNow);
  } else {
    PruneInvalidTargets();
  }
  // Units are updated before the transition, so the conditions tested below see this update's unit
  // data and not the last one's.
  UpdateUnits(inNow);
  Transition(inNow);
  // A fleet thinks at every update of its group.
  mNextThinkTime = inNow;
}

// Each call takes at most one row's exit: Go returns at once, so the order of the tests inside a
// row is their priority. A state entered here has its own row tested at the next think.
void KDCPASGSea::Transition(uint32_t inNow) {
  const auto C = [this, inNow](int32_t inCode) { return TestCondition(inCode, inNow); };
  const auto Go = [this, inNow](int32_t inState) { SetState(inState, inNow); };
  switch (mState) {
    case 0:
      if (!C(1015)) return Go(1000);
      if (C(1020)) return Go(1006);
      // A true answer ends the think. Otherwise the kind of a valid task picks the state here, for
      // example kind 5 leads to 6005; kinds without a case, such as 3, fall through to the
      // conditions below.
      if (StartTask(inNow)) return;
      if (mTask.mValid != 0) {
        switch (mTask.mKind) {
          case 7:
          case 12: return Go(6006);
          case 1:
          case 10:
          case 11: return Go(6002);
          case 2: return Go(10000);
          case 4: return Go(6003);
          case 5: return Go(6005);
          case 8: return Go(6007);
          default: break;
        }
      }
      if (C(1008)) return Go(3000);
      if (C(3009)) return Go(6007);
      if (C(1002)) return;
      // Going to 0 from 0 is not idle: SetState runs the entry again, so a fleet without a valid
      // task asks its group for one at the next think.
      return Go(0);
    case 1000:
      if (C(1021)) return Go(1002);
      if (C(1000)) return Go(1001);
      return;
    case 1001:
      if (!C(1015)) return Go(6007);
      if (C(1001)) return Go(0);
      return;
    // The split orders were given on entry, so nothing is left to wait for.
    case 1006: return Go(0);
    // This table has no exit from 2001; it lasts until something else calls SetState.
    case 2001: return;
    case 3000:
      if (!C(1008)) return Go(0);
      // The answer is ignored: the state stays 3000 unless StartTask itself changes it, and only
      // the failing of 1008 leads back to 0.
      StartTask(inNow);
      return;
    case 3004:
      if (C(1006)) return Go(0);
      return;
    case 6002:
      if (C(1008)) return Go(3000);
      if (!C(1002)) return Go(0);
      // 6002 and 6008 can alternate. 6008 lasts one think and returns to 6002 while 1002 holds,
      // which runs StartAttackLocation again.
      if (C(3010)) return Go(6008);
      return;
    case 6006:
      if (C(1008)) return Go(3000);
      if (C(1002)) return;
      return Go(0);
    case 6007:
      if (C(1003)) return Go(1002);
      if (C(1008)) return Go(3000);
      return;
    case 6008:
      if (C(1002)) return Go(6002);
      return Go(0);
    case 10000:
      if (C(1008)) return Go(3000);
      if (C(3007)) return Go(6002);
      if (C(3003)) return Go(6006);
      if (C(3011)) return Go(0);
      return;
    // States without a row, such as 6003 or 6005, do their work on entry and fall back to 0 at the
    // next think.
    default: return Go(0);
  }
}

// The new state is stored before its entry action runs, so code called from that action already
// reads it. An entry action that sets another state therefore has to be followed with care,
// because TagUnits below still gets inState.
void KDCPASGSea::SetState(int32_t inState, uint32_t inNow) {
  const int32_t theOld = mState;
  mState = inState;
  switch (inState) {
    case 0:
      // A task is asked for only while none is valid, so re-entering 0 does not replace a running
      // one.
      if (!mUnits.empty() && mTask.mValid == 0 && mAttackGroup != nullptr) mAttackGroup->ChooseTask(*this);
      break;
    case 5000: break;
    case 1006: PostSplitOrders(true); break;
    case 2001:
      mDestination = mTask.mLocation;
      GoToDestination(inNow);
      break;
    // The timer lands between 3 and 22 seconds from now.
    case 6000: mRandomTimer = inNow + static_cast<uint32_t>(KDCPASGRandomInt(3000, 22000)); break;
    case 6002: StartAttackLocation(inNow); break;
    case 6003:
    case 6004: RefreshTaskLocation(false, inNow); break;
    case 6006: StartFollowTarget(inNow); break;
    default:
      // The old state is put back before the base takes over, so the base sees the state being
      // left. Returning here also skips the TagUnits call below for states the base handles.
      mState = theOld;
      KDCPAttackSubGroup::SetState(inState, inNow);
      return;
  }
  TagUnits(inState);
}

bool KDCPASGSea::TestCondition(int32_t inCode, uint32_t inNow) {
  // These are the same task kinds that state 0 sends to 6002; codes other than 3007 are left to
  // the base.
  if (inCode == 3007) return mTask.mValid != 0 && (mTask.mKind == 1 || mTask.mKind == 10 || mTask.mKind == 11);
  return KDCPAttackSubGroup::TestCondition(inCode, inNow);
}

// Tasks, reach and arrival ------------------------------------------------------------------

bool KDCPASGSea::AcceptsTask(const KDCPAGTask& inTask) const {
  // Only kind 1 is tied to water at its point; other kinds are accepted as soon as the task is
  // valid.
  if (inTask.mValid != 0 && inTask.mKind == 1) {
    // A location to attack from the sea must lie on water.
    const KDAIContinent* const theContinent = gContinentManager.GetContinentAtPoint(inTask.mLocation.mPoint);
    // A point without a continent is refused as well.
    return theContinent != nullptr && theContinent->GetKind() == kkdaickWater;
  }
  return inTask.mValid != 0;
}

bool KDCPASGSea::IsLocationInReach(const KDCPILocation& inLocation) {
  // Without units there is no position to compare, so the location counts as in reach.
  if (mUnitList.empty()) return true;
  const KDComplexUnit* const theFirst = mUnitList.front();
  return gContinentManager.GetPathAreaIdAtPoint(U2DPoint{theFirst->mTileX, theFirst->mTileY}, 1) ==
         gContinentManager.GetPathAreaIdAtPoint(inLocation.mPoint, 1);
}

// The tests run from certain to loose: same subsector or close by, then neighbouring subsector,
// then a target the fleet cannot enter. Each one settles the answer before the next is tried, so
// their order matters.
bool KDCPASGSea::IsAtLocation(const KDCPILocation& inLocation) {
  const KDAIPathSubSector* const theTarget = gContinentManager.GetPathSubSectorAtPoint(inLocation.mPoint);
  U2DPoint theCentre{0, 0};
  // Failing to find a centre means not arrived, whereas a centre off the map, or one outside the
  // known subsectors, counts as arrived and does not hold the fleet up.
  if (!ComputeCentre(theCentre, true, false)) return false;
  if (theCentre.mX == kRTSOffMap) return true;
  const KDAIPathSubSector* const theHere = gContinentManager.GetPathSubSectorAtPoint(theCentre);
  if (theHere == nullptr) return true;
  // Squared tile distance in 64 bits, so large offsets cannot overflow and no square root is
  // needed.
  const int64_t dx = theCentre.mX - inLocation.mPoint.mX, dy = theCentre.mY - inLocation.mPoint.mY;
  const int64_t theDistance = dx * dx + dy * dy;
  // 64 is eight tiles squared: offsets of 5 and 6 give 61 and count as arrived, while 6 and 6 give
  // 72 and go on to the next tests.
  if (theHere == theTarget || theDistance <= 64) return true;
  // In a neighbouring subsector the fleet has arrived only once its units have settled.
  if (theTarget != nullptr && theHere->IsNeighbour(theTarget)) return AreUnitsSettled();
  if (theTarget == nullptr) return true;
  const int32_t theKind = theTarget->GetKind();
  // The range check keeps the index inside the table. A target of a kind the fleet can pass is
  // still to be entered, so the answer is no.
  if (theKind >= 0 && theKind < 17 && mPassability[theKind] != 0) return false;
  // A target the fleet cannot enter counts as reached within thirty tiles: offsets of 20 and 20
  // give 800, which is enough.
  return theDistance <= 900;
}

bool KDCPASGSea::IsTaskKind1Valid(uint32_t inNow) {
  // Between rechecks the task is taken as valid without a test; the next recheck is drawn 5 to 35
  // seconds ahead.
  if (inNow < mTaskRecheckTime) return true;
  const auto Recheck = [this, inNow] { mTaskRecheckTime = inNow + static_cast<uint32_t>(KDCPASGRandomInt(5000, 35000)); };
  if (mTask.mKind == 10) {
    // A failure leaves the recheck time alone, so the next call tests again at once.
    if (!HasEnemyInfluenceAtTask()) return false;
    Recheck();
    return true;
  }
  if (mTask.mKind == 11) {
    Recheck();
    return mTask.GetTargetUnit() != nullptr && mTask.GetTargetUnit()->mHitPoints > 0;
  }
  // The draw comes first and is made whatever the priority is; testing the priority first would
  // change how many random numbers are used. Only priorities 0 and 1 can be given up here.
  if (KDCPASGRandomFloat() > 0.35f && (mTask.mPriority == 1 || mTask.mPriority == 0)) return false;
  Recheck();
  return true;
}

bool KDCPASGSea::IsTaskKind7Valid(uint32_t inNow) {
  const KDComplexUnit* const theTarget = mTask.GetTargetUnit();
  // A dead or missing target ends the task. A living one holds at once for priority 3, and for
  // other priorities from mFollowTargetTime on.
  return theTarget != nullptr && theTarget->mHitPoints > 0 && (mTask.mPriority == 3 || inNow >= mFollowTargetTime);
}

// Splitting -------------------------------------------------------------------------------

int32_t KDCPASGSea::CountCategory21Units() const {
  return static_cast<int32_t>(std::count_if(mUnitList.begin(), mUnitList.end(),
                                            [](const KDComplexUnit* u) { return SeaCategoryOf(u) == kSeaSplitCategory; }));
}

bool KDCPASGSea::ConsiderSplit() {
  const int32_t theCount = CountCategory21Units();
  // Only a mixed fleet asks to split: 3 of 5 units in category 21 does, 0 of 5 or 5 of 5 does not.
  return theCount > 0 && theCount < GetUnitCount();
}

// Tries three rules in turn: units on different continents, then units of category 21, then half
// the fleet. Units to leave are appended to outUnits.
void KDCPASGSea::ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) {
  if (mUnits.size() <= 1) return;
  std::map<uint16_t, std::vector<KDComplexUnit*>> theContinents;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit == nullptr || theUnit->mContainer != nullptr) continue;
    const KDAIContinent* const theContinent = gContinentManager.GetContinentOfUnit(theUnit);
    // Units without a continent are grouped together under id 0.
    theContinents[theContinent != nullptr ? theContinent->GetGraphId() : 0].push_back(theUnit);
  }
  if (theContinents.size() > 1) {
    // On equal sizes the first group wins, which is the one with the lowest id because the map is
    // ordered.
    const auto theLargest = std::max_element(theContinents.begin(), theContinents.end(), [](const auto& a, const auto& b) {
      return a.second.size() < b.second.size();
    });
    outUnits.insert(outUnits.end(), theLargest->second.rbegin(), theLargest->second.rend());
    return;
  }
  std::multimap<int32_t, KDComplexUnit*> theByCategory;
  for (KDCPAttackSubGroupUnit* theController : mUnits) theByCategory.emplace(SeaCategoryOf(theController->mUnit), theController->mUnit);
  const size_t theBefore = outUnits.size();
  const auto [theFirst, theEnd] = theByCategory.equal_range(kSeaSplitCategory);
  for (auto i = theFirst; i != theEnd; ++i) outUnits.push_back(i->second);
  const size_t theAdded = outUnits.size() - theBefore;
  // If the whole fleet is of category 21, one unit is kept back so that the old subgroup does not
  // end up empty.
  if (theAdded == mUnits.size() && outUnits.size() > 1) outUnits.pop_back();
  const size_t theHalf = mUnits.size() / 2;
  if (outUnits.empty() && mUnits.size() > theHalf) {
    // The front half leaves, last index first: of 5 units, those at 1 and 0 go and three stay.
    for (size_t i = theHalf; i-- > 0;) outUnits.push_back(mUnits[i]->mUnit);
  }
}

// Routes and targets ----------------------------------------------------------------------------

void KDCPASGSea::PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) {
  std::array<float, KDAIGPGModiferUseInfluenceCostsBase::kWeightCount> theWeights{};
  theWeights[4] = mRiskFactor;
  // This changes the member and not just the request, so IsAtLocation also sees kinds 13 and 14 as
  // passable afterwards.
  mPassability[13] = mPassability[14] = 1;
  mRoute.clear();
  // The earlier request is released before mPathRequest is overwritten below, otherwise its handle
  // would be lost.
  ReleasePathRequest();
  const int32_t thePlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : 0;
  auto* const thePlanner = new KDAIGPGModifierSeaRoutePlanner(thePlayer, *this, theWeights.data());
  KDPathPassability thePassability;
  // The request gets its own copy of the table, taken after the two kinds were opened.
  std::copy(std::begin(mPassability), std::end(mPassability), thePassability.mKinds.begin());
  mPathRequest = gPathManager.RequestAutoPath(thePlayer, inFrom, inTo, thePassability, 2, -1, thePlanner, false);
  // This method's own reference is given up only after the planner has been handed to the request.
  thePlanner->Dereference();
}

void KDCPASGSea::GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) {
  KDCPASGTargetScreenSea theScreen;
  PrepareTargetScreen(theScreen);
  theScreen.mAllowBarriers = mHitByCategory44;
  std::vector<KDUnit*> theUnits;
  KDCPASGCollectUnitsInRect(inLeft, inBottom, inRight, inTop, theUnits, theScreen, inSort);
  // Walking backwards files the targets in the reverse of the collected order.
  for (size_t i = theUnits.size(); i-- > 0;) {
    KDComplexUnit* const theUnit = theUnits[i]->mComplexUnit;
    KDUnitClass* const theClass = theUnit != nullptr ? theUnit->mUnitClass : nullptr;
    if (theClass == nullptr) continue;
    const bool theWall = !theClass->IsNotWallOrGate() && theClass->mKind != kSeaGateClassKind;
    // A wall without capability 54 is a secondary target only.
    if (theWall && !theClass->HasCapability(54)) {
      mSecondaryTargets.push_back(KDCPASTargetUnit::Make(theUnit));
      continue;
    }
    mTargets.push_back(KDCPASTargetUnit::Make(theUnit));
    // Walls with capability 54 and gates go into both lists, so GetTargetCount counts such a unit
    // twice.
    if (theClass->HasCapability(54) || theClass->mKind == kSeaGateClassKind) {
      mSecondaryTargets.push_back(KDCPASTargetUnit::Make(theUnit));
    }
  }
}

void KDCPASGSubmarine::GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop,
                                           bool inSort) {
  // Unlike the surface fleet, this leaves mAllowBarriers as the screen has it, and the base files
  // the result without sorting walls and gates apart.
  KDCPASGTargetScreenSea theScreen;
  PrepareTargetScreen(theScreen);
  std::vector<KDUnit*> theUnits;
  KDCPASGCollectUnitsInRect(inLeft, inBottom, inRight, inTop, theUnits, theScreen, inSort);
  AppendTargets(theUnits);
}
