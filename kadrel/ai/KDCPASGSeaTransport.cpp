// The sea transport subgroup: its think table, state entry actions, the
// berth choice, the blocked-boarding test and its saved record.
#include "kadrel/ai/KDCPASGSeaTransport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
// Runs a fleet that ferries a client land subgroup. At each think StepCarriage from the transport
// part moves the boarding and unloading states on first, and the table here deals with the
// remaining states and with blocked boarding. SetState turns a state into orders: boarding, a
// random move to clear a jam, or the release of the client and the way home to a berth at a dock.
// Conditions are asked of this class, then of the transport part, then of the fleet.
constexpr int32_t kSeaTransportDockDefine = 11;

/// How often the unit waited for a blocked way; units keep no such count
/// yet, so every unit counts as not waiting.
int32_t SeaTransportWaitCount(const KDComplexUnit&) { return 0; }

bool SeaTransportIsLive(const KDComplexUnit& inUnit) { return inUnit.mHitPoints > 0; }
}  // namespace

KDCPASGSeaTransport::KDCPASGSeaTransport(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPASGSea(inGroup, inKind) {
  // The transport part reaches the ships and their state only through this pointer; while it is
  // null, StepCarriage and the counting methods do nothing.
  mSubGroup = this;
}

// The transport part goes first (it is the second base) and lets the
// client go while the fleet is still whole.
KDCPASGSeaTransport::~KDCPASGSeaTransport() = default;

void KDCPASGSeaTransport::AssignTask(const KDCPAGTask& inTask) {
  KDCPASGSea::AssignTask(inTask);
  // Marked after the base has assigned the task, for each controller the subgroup holds at that
  // moment.
  for (KDCPAttackSubGroupUnit* theController : mUnits) theController->mIsLanding = 1;
}

void KDCPASGSeaTransport::Shutdown() {
  // The client is released before the base shuts down. DropClient clears the pointer, so the later
  // call from the transport part's destructor finds nothing to release.
  DropClient();
  KDCPASGSea::Shutdown();
}

void KDCPASGSeaTransport::RequestDisband() {
  // Entering state 1002 leads here; the order home goes out before the base handles the request.
  ReturnHome();
  if (mClient != nullptr) DropClient();
  KDCPASGSea::RequestDisband();
}

bool KDCPASGSeaTransport::RemoveUnit(const KDComplexUnit* inUnit) {
  if (!KDCPASGSea::RemoveUnit(inUnit)) return false;
  // If boarding was under way, the client is given boarding orders for the ships that are left.
  // This is skipped when the base removed nothing.
  ReplanBoardingAfterRemoval();
  return true;
}

// Think -------------------------------------------------------------------------------

void KDCPASGSeaTransport::Think(uint32_t inNow) {
  if (inNow >= mNextScanTime && !mUnits.empty()) ScanForTargets(true, inNow);
  UpdateUnits(inNow);
  bool theBlockedMove = false;
  SeaTransportTransition(inNow, theBlockedMove);
  // After a random move the next think waits 5 seconds instead of 2, which gives the ships time to
  // move before boarding is ordered again.
  mNextThinkTime = inNow + (theBlockedMove ? kBlockedThinkDelay : kThinkDelay);
}

void KDCPASGSeaTransport::SeaTransportTransition(uint32_t inNow, bool& outBlockedMove) {
  const auto C = [this, inNow](int32_t inCode) { return TestCondition(inCode, inNow); };
  const auto Go = [this, inNow](int32_t inState) { SetState(inState, inNow); };
  // True means the carriage has changed state or is waiting in an unloading state, so the table
  // must not act as well. State 8000 gets past this line only while the client has units that are
  // not yet all aboard.
  if (StepCarriage(inNow)) return;
  switch (mState) {
    case 0:
      if (!C(1015)) return Go(1000);
      // Without a client 3009 holds, so a fleet with nothing to carry goes on to disband.
      if (C(3009)) return Go(1002);
      if (C(1002)) return Go(2001);
      return Go(0);
    case 1000:
      if (C(1021)) return Go(1002);
      if (C(1000)) return Go(1001);
      return;
    case 1001:
      if (C(1015)) return Go(0);
      return Go(6007);
    case 1002:
    case 6007: return;
    case 2001:
      if (!C(1002)) return Go(1002);
      // 2001 lasts one think: its entry sends the ships to the task's location, and boarding is
      // ordered at the next think if the client still has units.
      if (C(1002)) return Go(8000);
      return;
    case 8000:
      // Still waiting for the client to board.
      if (C(5005)) {
        outBlockedMove = true;
        return Go(9003);
      }
      return;
    case 9003:
      // Entering 8000 again repeats the boarding orders from the ships' new positions.
      if (C(4003)) return Go(8000);
      return Go(0);
    default: return Go(0);
  }
}

void KDCPASGSeaTransport::SetState(int32_t inState, uint32_t inNow) {
  const int32_t theOld = mState;
  mState = inState;
  switch (inState) {
    case 0:
      if (!mUnits.empty() && mTask.mValid == 0 && mAttackGroup != nullptr) mAttackGroup->ChooseTask(*this);
      break;
    case 1002: RequestDisband(); break;
    case 2001:
      mDestination = mTask.mLocation;
      GoToDestination(inNow);
      break;
    case 8000: OrderClientBoarding(); break;
    case 8001:
      // The client then hands its landing location to UnloadAt.
      if (mClient != nullptr && mClient->GetState() != KDCPAttackSubGroup::kStateFinished) {
        mClient->SetState(KDCPAttackSubGroup::kStateFinished, inNow);
      }
      break;
    case 8002:
      // The order counts: the client is let go first, then the berth is written to mGatherPoint,
      // which the task below takes as its location. With the client gone and a valid task of kind
      // 8, condition 3009 holds, and StepCarriage goes from 8002 to 1002 at the next think.
      ReleaseClientForReturn();
      GetLocationPoint();
      ReturnHome();
      mTask.mLocation = mGatherPoint;
      mTask.mKind = 8;
      mTask.mValid = 1;
      break;
    case 8003: break;
    case 9003: MoveAtRandom(inNow); break;
    default:
      // The old state is restored so that the fleet's SetState sees the state being left.
      mState = theOld;
      KDCPASGSea::SetState(inState, inNow);
      break;
  }
}

bool KDCPASGSeaTransport::TestCondition(int32_t inCode, uint32_t inNow) {
  if (inCode == 5005) return IsBoardingBlocked();
  bool theKnown = false;
  const bool theAnswer = TestTransportCondition(inCode, theKnown);
  // theKnown tells a real false from a code the transport part does not handle; only the latter is
  // passed on to the fleet.
  return theKnown ? theAnswer : KDCPASGSea::TestCondition(inCode, inNow);
}

// Berth, random move and blocked boarding ---------------------------------------------------

U2DPoint KDCPASGSeaTransport::GetLocationPoint() {
  // Where a step below fails, for want of a ship, a player, a dock or a free place, the earlier
  // gathering point stays and is returned.
  if (!mUnitList.empty() && mPlayer != nullptr) {
    const int32_t theDockClass = mPlayer->GetCivSpecificUnitClassID(kSeaTransportDockDefine);
    std::vector<KDUnit*> theDocks;
    if (theDockClass >= 0) KDCollectPlayerUnitsOfClass(theDockClass, mPlayer->GetNumber(), theDocks, false, false);
    if (!theDocks.empty()) {
      // One draw, rounded to the nearest whole number, seeds the shuffle, and the dock that ends
      // up first is used. Without docks no number is drawn.
      const uint32_t theSeed = static_cast<uint32_t>(std::floor(KDCPOTODraw() + 0.5f));
      KDCPOTOShuffle(theDocks, theSeed);
      // The berth is where a ship made at the dock would come out: on the
      // dock's own water, on the side facing the ship.
      KDComplexUnit* const theDock = theDocks.front()->mComplexUnit;
      const KDComplexUnit* const theShip = mUnitList.front();
      UMMatrix thePlace;
      if (theDock != nullptr && theShip->mUnitClass != nullptr &&
          KDFindUnloadPosition(theShip->GetPosition(), *theShip->mUnitClass, *theDock, true, thePlace)) {
        // Row 3 of the matrix holds the position, which is rounded to the nearest tile: 41.6
        // becomes 42.
        mGatherPoint.mPoint = U2DPoint{static_cast<int32_t>(std::floor(thePlace(3, 0) + 0.5f)),
                                       static_cast<int32_t>(std::floor(thePlace(3, 1) + 0.5f))};
      }
    }
  }
  return mGatherPoint.mPoint;
}

void KDCPASGSeaTransport::MoveAtRandom(uint32_t inNow) {
  U2DPoint theCentre{0, 0};
  ComputeCentre(theCentre, true, true);
  // The low side stops at 0: a centre at 3 gives the range 0 to 8.
  const int32_t theLeft = std::max(theCentre.mX - kRandomMoveSpread, 0), theRight = theCentre.mX + kRandomMoveSpread;
  const int32_t theTop = std::max(theCentre.mY - kRandomMoveSpread, 0), theBottom = theCentre.mY + kRandomMoveSpread;
  // Y is drawn before X; swapping the lines would give each axis the other's random number.
  const int32_t theY = KDCPASGRandomInt(theTop, theBottom);
  const int32_t theX = KDCPASGRandomInt(theLeft, theRight);
  mDestination.mPoint = U2DPoint{theX, theY};
  GoToDestination(inNow);
}

// One stuck passenger is enough for a yes. Ships that are inactive, dead or not loading are passed
// over.
bool KDCPASGSeaTransport::IsBoardingBlocked() const {
  for (auto i = mUnits.rbegin(); i != mUnits.rend(); ++i) {
    const KDCPAttackSubGroupUnit& theController = **i;
    const KDComplexUnit* const theShip = theController.mUnit;
    if (theShip == nullptr || KDCPAttackSubGroupUnit::IsInactive(theController) || !SeaTransportIsLive(*theShip) ||
        SeaTransportWaitCount(*theShip) != 0) {
      continue;
    }
    // Only a ship whose primary goal is loading has a passenger list to test.
    const auto* const theGoal = dynamic_cast<const KDUGLoadTransport*>(theShip->mPrimaryGoal);
    if (theGoal == nullptr) continue;
    const auto& thePassengers = theGoal->GetLoadableUnits();
    for (uint32_t p = thePassengers.GetCount(); p-- > 0;) {
      const KDComplexUnit* const thePassenger = thePassengers[p];
      // Leaves passengers that are on the map, alive and at most one tile away on both axes; those
      // farther off are still on their way and say nothing about a jam.
      if (thePassenger == nullptr || thePassenger->mTileX == kRTSOffMap || !SeaTransportIsLive(*thePassenger) ||
          std::abs(thePassenger->mTileX - theShip->mTileX) > 1 || std::abs(thePassenger->mTileY - theShip->mTileY) > 1) {
        continue;
      }
      const int32_t theDirection = KDGetDirectionBetweenUnits(*theShip, *thePassenger);
      const U2DPoint theShipTile{theShip->mTileX, theShip->mTileY};
      // The two tiles beside the ship, one step to either side of the passenger's direction, are
      // tested, and one of them being free is enough to pass.
      const U2DPoint theOneSide = KDOffsetTilePointByDirection(theShipTile, KDRotateDirectionCode(theDirection, 1, false), 1);
      if (KDCanUnitStandOnTile(theOneSide, thePassenger)) continue;
      const U2DPoint theOther = KDOffsetTilePointByDirection(theShipTile, KDRotateDirectionCode(theDirection, 1, true), 1);
      // A passenger beside its ship with no room to step aboard.
      if (!KDCanUnitStandOnTile(theOther, thePassenger)) return true;
    }
  }
  return false;
}

// Saved record ------------------------------------------------------------------------------

ESResult KDCPASGSeaTransport::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = KDCPASGSea::Persist(inMajor, inMinor, outFile);
  // The transport part follows the fleet's record, and Restore must read them in the same order.
  if (r == keseOK) r = PersistPart(outFile);
  return r;
}

ESResult KDCPASGSeaTransport::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = KDCPASGSea::Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = RestorePart(inFile);
  return r;
}

ESResult KDCPASGSeaTransport::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const ESResult r = KDCPASGSea::RepairPointers(inMajor, inMinor);
  // The client is looked up through mAttackGroup, so this waits until the fleet's own pointers are
  // repaired.
  if (r == keseOK) RepairPart(mAttackGroup);
  return r;
}
