// The transport part of a transport subgroup: the client and its release,
// the pick-up, unloading and boarding orders, the distress value, the
// shared conditions and the saved part.
#include "kadrel/ai/KDCPASGTransport.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPILocation.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

// Holds the client land subgroup by a counted reference, which destruction gives up, and steers
// its carriage. Boarding orders set mStage to 1 and unloading orders set it to 2, while
// StepCarriage moves the ships' subgroup through states 8000 to 8003 by how many client units are
// aboard. The ships are reached through mSubGroup, whose SetState calls back here for the orders.
// In a saved game the client is a serial number, which RepairPart turns back into a reference.
KDCPASGTransport::~KDCPASGTransport() { DropClient(); }

int32_t KDCPASGTransport::CountCargo() const {
  int32_t theCount = 0;
  if (mSubGroup != nullptr) {
    for (const KDComplexUnit* theUnit : mSubGroup->GetUnits()) theCount += theUnit->GetCargoCount();
  }
  return theCount;
}

int32_t KDCPASGTransport::GetCapacity() const {
  int32_t theCapacity = 0;
  if (mSubGroup != nullptr) {
    for (const KDComplexUnit* theUnit : mSubGroup->GetUnits()) {
      // Units without a class add no capacity.
      if (theUnit->mUnitClass != nullptr) theCapacity += theUnit->mUnitClass->mContainerValues.mPassengerCapacity;
    }
  }
  return theCapacity;
}

void KDCPASGTransport::SetClient(KDCPASGLand* inClient) {
  // Setting the same client again must stop here: dropping it first could release the last
  // reference to the object about to be kept.
  if (inClient == mClient) return;
  DropClient();
  mClient = inClient;
  if (mClient != nullptr) mClient->Reference();
}

void KDCPASGTransport::DropClient() {
  KDCPASGLand* const theClient = mClient;
  if (theClient == nullptr) return;
  // The pointer is cleared before the client is called, so a call back into DropClient finds
  // nothing and the reference is given up only once.
  mClient = nullptr;
  // A client that meanwhile names another transport keeps its plan.
  if (theClient->GetTransport() == this) theClient->ResetTransportPlan();
  // This comes last because it may destroy the client.
  theClient->Dereference();
}

bool KDCPASGTransport::HasClientWithUnits() const { return mClient != nullptr && mClient->HasUnits(); }

// Pick-up, boarding and unloading ------------------------------------------------------

void KDCPASGTransport::BeginPickUp() {
  if (mClient == nullptr || mSubGroup == nullptr || !mSubGroup->HasUnits()) return;
  std::vector<KDComplexUnit*> theOutside;
  mClient->CollectUnitsOutsideContainers(theOutside);
  // State 8000 orders the boarding on entry, so it is entered only if some client unit is still
  // outside a container.
  if (!theOutside.empty()) mSubGroup->SetState(8000, KDGetGameClock());
}

void KDCPASGTransport::OrderClientBoarding() {
  if (mSubGroup != nullptr) {
    std::vector<KDComplexUnit*> theUnits;
    for (auto i = mSubGroup->mUnits.rbegin(); i != mSubGroup->mUnits.rend(); ++i) {
      if (!KDCPAttackSubGroupUnit::IsInactive(**i) && (*i)->mUnit != nullptr) theUnits.push_back((*i)->mUnit);
    }
    if (!theUnits.empty() && mClient != nullptr) mClient->OrderBoarding(theUnits);
  }
  // The stage changes even when no ship or client was there to be ordered.
  mStage = 1;
}

// Each ship gets one order: those with cargo that can unload at the point do so, and the others
// move to a random tile around it.
void KDCPASGTransport::UnloadAt(const KDCPILocation& inLocation) {
  if (mSubGroup != nullptr) {
    const U2DPoint thePoint = inLocation.mPoint;
    const int32_t theLeft = std::max(thePoint.mX - kUnloadSpread, 0), theRight = thePoint.mX + kUnloadSpread;
    const int32_t theTop = std::max(thePoint.mY - kUnloadSpread, 0), theBottom = thePoint.mY + kUnloadSpread;
    std::vector<KDComplexUnit*> theListed;
    // Works on a copy, so goals issued in the loop cannot disturb the walk if the subgroup's list
    // changes.
    const std::vector<KDComplexUnit*> theUnits = mSubGroup->GetUnits();
    for (auto i = theUnits.rbegin(); i != theUnits.rend(); ++i) {
      KDComplexUnit* const theUnit = *i;
      auto theGoal = std::make_unique<KDUGUnloadTransport>(theUnit, thePoint.mX, thePoint.mY, uint8_t{1});
      // An empty ship fails the first test, so UnloadAtTarget is asked only of ships that carry
      // something.
      if (theUnit->GetCargoCount() > 0 && theGoal->UnloadAtTarget()) {
        mSubGroup->IssueGoal(theUnit, std::move(theGoal), 0, kCarryAction);
        continue;
      }
      // A tile the transport cannot unload on is kept away from when the
      // client chooses its landing point again.
      if (theUnit->GetCargoCount() > 0 && mClient != nullptr) mClient->AddBlockedTile(thePoint);
      theListed.push_back(theUnit);
    }
    for (auto i = theListed.rbegin(); i != theListed.rend(); ++i) {
      // Y is drawn before X, and the ships are served in a fixed order, so the same random
      // sequence gives the same positions.
      const int32_t theY = KDCPASGRandomInt(theTop, theBottom);
      const int32_t theX = KDCPASGRandomInt(theLeft, theRight);
      mSubGroup->IssueGoal(*i,
                           std::make_unique<KDUGLocation>(static_cast<float>(theX), static_cast<float>(theY), 0.0f, 1, 1,
                                                          0, 0.0f, 0, 0, 0, 0, 0),
                           0, kCarryAction);
    }
  }
  // Condition 4002 needs this stage: before boarding the client also has no units aboard, and only
  // stage 2 tells landed from not yet loaded.
  mStage = 2;
}

void KDCPASGTransport::ReplanBoardingAfterRemoval() {
  // Acts only during boarding, and not while the world is being cleared or reloaded, when units
  // are removed without any need for new orders.
  if (mStage != 1 || mSubGroup == nullptr || gSimulationSeam.mSynchronizedRandom == nullptr || gWorld.mClearing ||
      gWorld.mReloading) {
    return;
  }
  for (KDCPAttackSubGroupUnit* theController : mSubGroup->mUnits) {
    // The first active ship starts one pick-up for the whole subgroup; without an active ship
    // nothing is ordered.
    if (KDCPAttackSubGroupUnit::IsInactive(*theController)) continue;
    BeginPickUp();
    return;
  }
}

// True tells the caller that this think is done, because a state was entered or the carriage is
// still waiting; false lets the caller's own table act.
bool KDCPASGTransport::StepCarriage(uint32_t inNow) {
  if (mSubGroup == nullptr) return false;
  const auto C = [this, inNow](int32_t inCode) { return mSubGroup->TestCondition(inCode, inNow); };
  const auto Go = [this, inNow](int32_t inState) {
    mSubGroup->SetState(inState, inNow);
    return true;
  };
  switch (mSubGroup->GetState()) {
    case 8000:
      if (!C(4003)) return Go(0);
      if (C(4000)) return Go(8001);
      // False while boarding goes on, so that the caller can still test for a jam.
      return false;
    case 8001:
    case 8003:
      if (!C(4003)) return Go(0);
      if (C(4002)) return Go(8002);
      // Keeps the think to itself while units are still going ashore.
      return true;
    case 8002:
      if (C(3009)) return Go(1002);
      return Go(0);
    default: return false;
  }
}

void KDCPASGTransport::ReleaseClientForReturn() {
  if (mClient == nullptr) return;
  if (mClient->GetTransport() == this) mClient->ResetTransportPlan();
  DropClient();
}

// Distress and conditions ----------------------------------------------------------------

float KDCPASGTransport::TransportDistress() const {
  // State 8003 reports no distress, and the test for units also guards the division below.
  if (mSubGroup == nullptr || mSubGroup->GetState() == 8003 || !mSubGroup->HasUnits()) return 0.0f;
  int32_t theCounted = 0, theCargo = 0;
  for (auto i = mSubGroup->mUnits.rbegin(); i != mSubGroup->mUnits.rend(); ++i) {
    if (!(*i)->IsHurtAndThreatened(0.3f)) continue;
    ++theCounted;
    if ((*i)->mUnit != nullptr) theCargo += (*i)->mUnit->GetCargoCount();
  }
  if (theCounted == 0) return 0.0f;
  const float r = static_cast<float>(theCounted) / static_cast<float>(mSubGroup->GetUnitCount());
  // One hurt ship with passengers aboard is enough for the client to land.
  return theCargo > 0 && r < 0.75f ? 0.75f : r;
}

bool KDCPASGTransport::TestTransportCondition(int32_t inCode, bool& outKnown) const {
  outKnown = true;
  switch (inCode) {
    case 1000: return mSubGroup != nullptr && mSubGroup->IsStaffed();
    case 1002:
    case 4003: return HasClientWithUnits();
    case 2002: return mClient == nullptr;
    case 3009:
      // With no client or no ships there is nothing left to carry. Otherwise only a valid task of
      // kind 8, which state 8002 sets, makes this true.
      if (mClient == nullptr || mSubGroup == nullptr || !mSubGroup->HasUnits()) return true;
      return mSubGroup->GetTask().mValid != 0 && mSubGroup->GetTask().mKind == 8;
    // A client without units would pass, since 0 equals 0; StepCarriage therefore tests 4003
    // first.
    case 4000: return mClient != nullptr && mClient->CountUnitsAboard() == mClient->GetUnitCount();
    case 4001:
    case 4004: return false;
    case 4002: return mClient == nullptr || (mClient->CountUnitsAboard() == 0 && mStage == 2);
    default: outKnown = false; return false;
  }
}

// Saved part ------------------------------------------------------------------------------------

ESResult KDCPASGTransport::PersistPart(FSBasicFile& outFile) const {
  // 0 stands for no client, and RepairPart reads it that way.
  ESResult r = outFile.Write(mClient != nullptr ? mClient->GetID() : int32_t{0});
  if (r == keseOK) r = outFile.Write(mStage);
  return r;
}

ESResult KDCPASGTransport::RestorePart(FSBasicFile& inFile) {
  // The number is only kept here; it is looked up in RepairPart, once the commander can be asked.
  ESResult r = inFile.Read(mSavedClientSerial);
  if (r == keseOK) r = inFile.Read(mStage);
  return r;
}

void KDCPASGTransport::RepairPart(KDCPAttackGroup* inGroup) {
  KDCPAttackCommander* const theCommander = inGroup != nullptr ? inGroup->GetCommander() : nullptr;
  KDCPAttackSubGroup* const theFound =
      mSavedClientSerial != 0 && theCommander != nullptr ? theCommander->FindSubGroupByID(mSavedClientSerial) : nullptr;
  // Cleared whether or not the subgroup was found, so a second repair does not look it up again.
  mSavedClientSerial = 0;
  // The serial comes from the file: only a land subgroup is held as client.
  auto* const theClient = dynamic_cast<KDCPASGLand*>(theFound);
  if (theClient != nullptr && theClient != mClient) {
    DropClient();
    // The reference is taken anew, since the file holds only the number; DropClient will give it
    // up again.
    mClient = theClient;
    mClient->Reference();
  }
}
