// The air transport subgroup: its think table, state entry actions, the
// town to return to, the trip home and its saved record.
#include "kadrel/ai/KDCPASGAirTransport.h"

#include <cmath>
#include <vector>

#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"

// Runs a subgroup of aircraft that ferries a client subgroup and then goes home. A think pass
// scans when due, updates the units and then either advances the carriage or, if StepCarriage does
// not claim the pass, walks the state table from 0 through 4001 to 8000, where the client is told
// to board. Entering 8002 lets the client go and makes a town the new destination, while 1002
// flies home and asks to be dissolved. The gathering point is the shared value that ties the town
// draw to the task. Saved data is the air record followed by the transport part.
KDCPASGAirTransport::KDCPASGAirTransport(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPASGAir(inGroup, inKind) {
  mSubGroup = this;
}

// The transport part goes first (it is the second base) and lets the
// client go while the aircraft are still held.
KDCPASGAirTransport::~KDCPASGAirTransport() = default;

void KDCPASGAirTransport::Shutdown() {
  DropClient();
  KDCPASGAir::Shutdown();
}

// The boarding plan is rebuilt only after the base has really taken a unit out; a unit it does not
// remove leaves the plan as it was.
bool KDCPASGAirTransport::RemoveUnit(const KDComplexUnit* inUnit) {
  if (!KDCPASGAir::RemoveUnit(inUnit)) return false;
  ReplanBoardingAfterRemoval();
  return true;
}

void KDCPASGAirTransport::RequestDisband() {
  for (auto i = mUnits.rbegin(); i != mUnits.rend(); ++i) {
    KDComplexUnit* const theUnit = (*i)->mUnit;
    // Inactive units and classes with a base flight time of 0 have no limit to cut short, so they
    // are passed over.
    if (theUnit == nullptr || KDCPAttackSubGroupUnit::IsInactive(**i) || theUnit->mUnitClass == nullptr ||
        theUnit->mUnitClass->mBaseFlightTime == 0) {
      continue;
    }
    if (theUnit->mContainer == nullptr) {
      theUnit->mFlightTime = 0;
    } else {
      // For a unit inside a container the container's goals are cleared as well as its own, and
      // its flight time is left alone.
      theUnit->mContainer->ClearGoals(0);
    }
    theUnit->ClearGoals(0);
  }
  KDCPAttackSubGroup::RequestDisband();
}

void KDCPASGAirTransport::LaunchStrike(uint32_t inNow) {
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    theController->mStateTimer = inNow;
    theController->mIsLanding = 1;
  }
  // Only a valid task of these four kinds starts a move; with any other the units are just stamped
  // and updated.
  const int32_t theKind = mTask.mKind;
  if (mTask.mValid != 0 && (theKind == 1 || theKind == 10 || theKind == 11 || theKind == 12)) {
    MoveTo(mTask.mLocation, inNow);
  }
  UpdateUnits(inNow);
}

void KDCPASGAirTransport::StandDown() {
  // Read before gathering, so the early return further down follows the request as it stood on
  // entry.
  const bool theHeld = HasPersonnelRequest();
  if (theHeld) {
    GatherRequestedUnits();
    Regroup();
  }
  if (mTask.mValid != 0) return;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    theController->ReleaseTarget();
    theController->mIsLanding = 1;
  }
  if (theHeld) return;
  for (KDComplexUnit* theUnit : mUnitList) {
    // Reached only without a valid task and without a personnel request. Aircraft off the grid
    // keep their flight time.
    if (!IsOffGrid(*theUnit) && theUnit->mFlightTime > 0) theUnit->mFlightTime = 0;
  }
}

U2DPoint KDCPASGAirTransport::GetLocationPoint(bool inIncludeAllies) {
  std::vector<KDPlayer*> thePlayers;
  if (mPlayer != nullptr) thePlayers.push_back(mPlayer);
  if (inIncludeAllies && mPlayer != nullptr) {
    // The order of entry matters: it decides which player a given shuffle brings to the front.
    for (auto i = mPlayer->mAllies.rbegin(); i != mPlayer->mAllies.rend(); ++i) {
      KDPlayer* const theAlly = *i;
      if (theAlly != nullptr && theAlly->mGameOverState != 2 && theAlly->GetTownCount() > 0) thePlayers.push_back(theAlly);
    }
  }
  if (thePlayers.empty()) return mGatherPoint.mPoint;
  // Adding 0.5 and flooring rounds the draw to the nearest whole number: 0.3 gives 0 and 0.7 gives
  // 1.
  KDCPOTOShuffle(thePlayers, static_cast<uint32_t>(std::floor(KDCPOTODraw() + 0.5f)));
  const KDPlayer* const theChosen = thePlayers.front();
  if (theChosen->GetTownCount() > 0) {
    // The shuffle works on a copy, so the order of the player's own town list stays unchanged.
    std::vector<KDTown*> theTowns = theChosen->mTowns;
    KDCPOTOShuffle(theTowns, static_cast<uint32_t>(std::floor(KDCPOTODraw() + 0.5f)));
    const U2DPoint theCentre = theTowns.front() != nullptr ? theTowns.front()->GetCentrePoint() : U2DPoint{0, 0};
    // A centre of (0, 0) stands for no town found and leaves the previous gathering point in
    // force.
    if (!(theCentre.mX == 0 && theCentre.mY == 0)) mGatherPoint.mPoint = theCentre;
  }
  return mGatherPoint.mPoint;
}

// Think -------------------------------------------------------------------------------------------

void KDCPASGAirTransport::Think(uint32_t inNow) {
  if (inNow >= mNextScanTime && !mUnits.empty()) ScanForTargets(true, inNow);
  UpdateUnits(inNow);
  AirTransportTransition(inNow);
  mNextThinkTime = inNow + kThinkDelay;
}

void KDCPASGAirTransport::AirTransportTransition(uint32_t inNow) {
  const auto C = [this, inNow](int32_t inCode) { return TestCondition(inCode, inNow); };
  const auto Go = [this, inNow](int32_t inState) { SetState(inState, inNow); };
  // While the carriage claims the pass, no state below is tested.
  if (StepCarriage(inNow)) return;
  switch (mState) {
    case 0:
      if (!C(1015)) return Go(1000);
      if (C(3009)) return Go(1002);
      if (C(1002)) return Go(4001);
      return Go(0);
    case 1000:
      if (C(1021)) return Go(1002);
      if (C(1000)) return Go(0);
      return;
    case 4001:
      if (!C(1002)) return Go(1002);
      if (C(1002)) return Go(8000);
      return;
    case 8000: return;  // still waiting for the client to board
    default: return;
  }
}

void KDCPASGAirTransport::SetState(int32_t inState, uint32_t inNow) {
  const int32_t theOld = mState;
  mState = inState;
  switch (inState) {
    case 1002:
      ReturnHome();
      RequestDisband();
      return;
    case 8000: OrderClientBoarding(); return;
    case 8001:
    case 8003: return;
    case 8002:
      ReleaseClientForReturn();
      // Called for its effect on mGatherPoint, which becomes the task location below; the returned
      // point is not needed. The random 0 or 1 decides whether allies' towns may be drawn.
      GetLocationPoint(KDCPASGRandomInt(0, 1) != 0);
      ReturnHome();
      mTask.mLocation = mGatherPoint;
      mTask.mKind = 8;
      mTask.mValid = 1;
      return;
    default:
      // The old state is put back first, so the base handles the change from the state being left.
      mState = theOld;
      KDCPASGAir::SetState(inState, inNow);
      return;
  }
}

bool KDCPASGAirTransport::TestCondition(int32_t inCode, uint32_t inNow) {
  // Both codes ask the same thing and are answered before the transport part is consulted.
  if (inCode == 2000 || inCode == 2003) return HasClientWithUnits();
  bool theKnown = false;
  const bool theAnswer = TestTransportCondition(inCode, theKnown);
  // Codes the transport does not answer go to the base, past the air kind.
  return theKnown ? theAnswer : KDCPAttackSubGroup::TestCondition(inCode, inNow);
}

// Saved record --------------------------------------------------------------------------------------

ESResult KDCPASGAirTransport::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = KDCPASGAir::Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = PersistPart(outFile);
  return r;
}

ESResult KDCPASGAirTransport::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = KDCPASGAir::Restore(inMajor, inMinor, inFile);
  // Read in the order Persist writes, and only after the base record has been read in full.
  if (r == keseOK) r = RestorePart(inFile);
  return r;
}

ESResult KDCPASGAirTransport::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const ESResult r = KDCPASGAir::RepairPointers(inMajor, inMinor);
  if (r == keseOK) RepairPart(mAttackGroup);
  return r;
}
