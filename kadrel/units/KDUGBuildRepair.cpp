// The build-and-repair order's life: the target and the worker count it
// holds, its record, checksum and dump lines, and the build amount. The
// actions and conditions are in KDUGBuildRepairSteps.cpp.
#include "kadrel/units/KDUGBuildRepair.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitWorkPoints.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr uint32_t kBrNoID = 0xFFFFFFFFu;
constexpr int32_t kBrNoTechnology = 100000;
constexpr int32_t kBrMoveToRepairSite = 8017;
constexpr int32_t kBrLandCitizenKind = 6;
constexpr int32_t kBrNavalCitizenKind = 22;
constexpr uint32_t kBrFarmFlag = 53;

}  // namespace

KDUGBuildRepair::KDUGBuildRepair(KDPlayer* inPlayer, KDComplexUnit* inBuilding, uint8_t inPlayerInitiated)
    : KDUnitGoal(kkdugtBuildRepair, inPlayerInitiated), mPlayer(inPlayer) {
  // This reference is given back by the destructor, or by ReplaceUnitReference when the building
  // is swapped for another unit.
  if (inBuilding != nullptr) inBuilding->Reference();
  mTarget = inBuilding;
  TakeFromTarget();
  if (mTarget != nullptr) {
    // A farm field is sown again each time, so it never counts as a repair
    // while the world's game flag is clear.
    const bool theFarmRebuild = mTargetClass != nullptr && mTargetClass->TestFlag(kBrFarmFlag) && !gWorld.mSpecialRules;
    // Decided once, from the building's state when the order is made: a placed, complete tower
    // gives 1, a half-built one gives 0, and a complete farm field gives 0 unless mSpecialRules is
    // set.
    mIsRepair = mTarget->IsPlacedOnMap() && mTarget->mIsComplete != 0 && !theFarmRebuild ? 1 : 0;
  }
}

KDUGBuildRepair::KDUGBuildRepair(uint8_t inPlayerInitiated) : KDUnitGoal(kkdugtBuildRepair, inPlayerInitiated) {}

KDUGBuildRepair::~KDUGBuildRepair() {
  // The count must go first: it is taken off through mTarget, which may not outlive the reference
  // dropped on the next line.
  UncountWorker();
  if (mTarget != nullptr) mTarget->Dereference();
}

// Fills the fields derived from the building, each step resting on the one before: the class gives
// the technology id and footprint size, the id and the player's tree give the node, and
// SetLocation halves the size to find the centre. mPlayer and mTarget must be set before the call.
void KDUGBuildRepair::TakeFromTarget() {
  mTargetClass = mTarget != nullptr ? mTarget->mUnitClass : nullptr;
  mTechnologyID = mTargetClass != nullptr && mTargetClass->mTechTreeID > 0 ? mTargetClass->mTechTreeID : kBrNoTechnology;
  mTargetType = mTargetClass != nullptr ? mTargetClass->mClassID : 0;
  mTargetScale = mTargetClass != nullptr ? mTargetClass->mFootprintSize : 0;
  KDTechTree* theTree = mPlayer != nullptr ? mPlayer->mTechTree.get() : nullptr;
  mNode = theTree != nullptr && mTechnologyID != kBrNoTechnology ? theTree->GetDatabaseRecord(mTechnologyID) : nullptr;
  if (mTarget != nullptr) SetLocation(mTarget->GetPosition());
}

// Flattens the point to height 0 and puts the centre half a footprint further along x and y. With
// a scale of 3, a point at (10, 20) gives a centre of (11.5, 21.5).
void KDUGBuildRepair::SetLocation(const GE3DPoint& inPoint) {
  mTargetLocation = GE3DPoint{inPoint.x, inPoint.y, 0.0f};
  const float theHalf = static_cast<float>(mTargetScale) / 2.0f;
  mTargetCentre = GE3DPoint{inPoint.x + theHalf, inPoint.y + theHalf, 0.0f};
}

void KDUGBuildRepair::CountWorker() {
  if (mWorkerCounted != 0 || mTarget == nullptr) return;
  gWorld.IncrementUnitCounter(mTarget);
  mWorkerCounted = 1;
}

// The finish, a cancel, a change of target and the destructor all come here. The flag lets the
// first of them take the worker off and makes the others do nothing.
void KDUGBuildRepair::UncountWorker() {
  if (mWorkerCounted == 0) return;
  mWorkerCounted = 0;
  // The world's count never falls below 0.
  if (mTarget != nullptr) gWorld.DecrementUnitCounter(mTarget);
}

KDUnit* KDUGBuildRepair::GetWorkTarget() const { return mTarget; }
KDUnit* KDUGBuildRepair::GetTargetUnit() const { return mTarget; }

// The copy is built from the target as it is now, so it takes its own reference, judges build or
// repair afresh, and starts uncounted with no ticks or reports behind it.
std::unique_ptr<KDUnitGoal> KDUGBuildRepair::Clone() const {
  return std::make_unique<KDUGBuildRepair>(mPlayer, mTarget, mPlayerInitiated);
}

int32_t KDUGBuildRepair::GetCommandID() const { return kBrMoveToRepairSite; }

void KDUGBuildRepair::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  inUnit->SetAction(mTarget != nullptr ? kBrMoveToRepairSite : kkdIdleActionID);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

bool KDUGBuildRepair::CanStartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  return inUnit->mUnitClass->mKind == kBrLandCitizenKind || inUnit->mUnitClass->mKind == kBrNavalCitizenKind;
}

// When a work point is found, the goal's own location and centre move to it as well, so the debug
// text, checksum and sight test follow the new point. Otherwise the building's position is
// reported and the stored location stays.
void KDUGBuildRepair::ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) {
  if (mTarget == nullptr) {
    // With the building gone the stored location still serves. An x of 0 or below counts as unset,
    // and then a given unit is sent to where it already stands.
    outPoint = mTargetLocation.x > 0.0f || inUnit == nullptr ? mTargetLocation : inUnit->GetPosition();
    return;
  }
  GE3DPoint thePoint;
  if (inUnit != nullptr && KDFindWorkPointNearTarget(*inUnit, *mTarget, thePoint)) {
    SetLocation(thePoint);
    outPoint = thePoint;
  } else {
    outPoint = mTarget->GetPosition();
  }
}

// The point itself is dropped; what counts is that ReportTargetToGroup may move the stored
// location. Counts 0 to 3 pass and the fifth call, at 4, is refused. The count is saved, so
// loading does not renew the limit.
bool KDUGBuildRepair::ReportBetterSite(KDComplexUnit& inUnit) {
  if (mReportCount > 3) return false;
  GE3DPoint thePoint;
  ReportTargetToGroup(&inUnit, thePoint);
  ++mReportCount;
  return true;
}

bool KDUGBuildRepair::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGBuildRepair*>(inOtherGoal);
  return theOther != nullptr && theOther->mPlayer == mPlayer && theOther->mTarget == mTarget;
}

void KDUGBuildRepair::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld == nullptr || inOld != mTarget) return;
  // The worker leaves the old building while mTarget still points at it. With the flag cleared,
  // the next real tick counts the worker on the new one.
  UncountWorker();
  KDComplexUnit* const theNew = KDComplexOf(inNew);
  const bool theHostile = theNew != nullptr && mPlayer != nullptr && mPlayer->IsHostileToward(theNew->mPlayer);
  KDComplexUnit* const theOld = mTarget;
  // A building that passes to a hostile player is dropped as a target, and BsBuildingDestroyed
  // then answers true.
  mTarget = theHostile ? nullptr : theNew;
  // The new reference is taken before the old one is dropped, so swapping a unit for itself cannot
  // free it in between.
  if (mTarget != nullptr) mTarget->Reference();
  theOld->Dereference();
  mTargetClass = mTarget != nullptr ? mTarget->mUnitClass : nullptr;
}

void KDUGBuildRepair::EndOnUnit(KDComplexUnit* inUnit) {
  // A computer player's site loses its builder: its build manager decides
  // whether another takes over or the site is given up. Not while the world
  // is torn down.
  if (gWorld.mClearing || inUnit == nullptr || mTarget == nullptr || mTarget->mIsComplete != 0) return;
  KDPlayer* const theOwner = inUnit->GetOwner();
  if (theOwner != nullptr && theOwner->IsComputerPlayer() && mTarget->mPlayer == theOwner) theOwner->OnBuildSiteIdle(mTarget);
}

// Returns the points for one tick and evens out the worker's first one, which is computed before
// the worker is in the count. If that tick gave 10 and the next computes 7, the second returns 2 *
// 7 - 10 = 4, so both together add 14, as two ticks at 7 would. From the third tick on the amount
// is returned as it is.
int32_t KDUGBuildRepair::ComputeBuildAmount(KDComplexUnit& inUnit, bool inPreview) {
  if (mTarget == nullptr) return 0;
  const int32_t a = KDComputeBuildPoints(inUnit, *mTarget, mNode, inPreview);
  if (mWorkerCounted != 0) {
    if (mFirstTickAdjusted == 0 && !inPreview) {
      mFirstTickAdjusted = 1;
      return 2 * a - mFirstTickAmount;
    }
    return a;
  }
  if (!inPreview) {
    CountWorker();
    mFirstTickAdjusted = 0;
  }
  mFirstTickAmount = a;
  return a;
}

void KDUGBuildRepair::PerformWork(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || mTarget == nullptr || mTarget->mUnitClass == nullptr) return;
  const int32_t theMaximum = mTarget->GetMaxHitPoints();
  // A full building is left for FinishIfComplete, and one below 1 hit point is not raised by work.
  // Returning here also keeps a tick that does nothing from counting the worker.
  if (mTarget->mHitPoints >= theMaximum || mTarget->mHitPoints < 1) return;
  const int32_t theAmount = ComputeBuildAmount(*inUnit, false);
  mTarget->mUnitClass->ApplyBuildPoints(mTarget, theAmount, mIsRepair != 0);
}

ESResult KDUGBuildRepair::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  // Holds on to the first error: later lines are skipped and the caller gets that error.
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  const auto d = [](float inValue) { return static_cast<double>(inValue); };
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Location (%6.6f, %6.6f, %6.6f)\n", d(mTargetLocation.x),
          d(mTargetLocation.y), d(mTargetLocation.z));
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Center (%6.6f, %6.6f, %6.6f)\n", d(mTargetCentre.x), d(mTargetCentre.y),
          d(mTargetCentre.z));
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Player Number %d\n", mPlayer != nullptr ? static_cast<int>(mPlayer->GetNumber()) : -1);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Unit ID #%08x\n", mTarget != nullptr ? mTarget->mUnitID : kBrNoID);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Class %d\n", mTargetType);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Tech Tree Node ID %d\n", mNode != nullptr ? mNode->GetID() : -1);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Tech Tree ID %d\n", mTechnologyID);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Type %d\n", mTargetType);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Target Scale %d\n", mTargetScale);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Amount added to First Tick %d\n", mFirstTickAmount);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Construction Worker Count Incremented Flag Value %d\n", mWorkerCounted);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair First Tick Adjustment Made Flag Value %d\n", mFirstTickAdjusted);
  theLine("OUT OF SYNCH DUMP:  KDUGBuildRepair Is Repair Flag Value %d\n", mIsRepair);
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

// The sum is unsigned, so overflow wraps the same way everywhere. Units, players and nodes enter
// by number and not by address, as addresses differ between machines; a missing one adds 0.
uint32_t KDUGBuildRepair::GetChecksumValue() const {
  uint32_t theSum = KDGoalFloatBits(mTargetLocation.x) + KDGoalFloatBits(mTargetLocation.y) +
                    KDGoalFloatBits(mTargetLocation.z) + KDGoalFloatBits(mTargetCentre.x) + KDGoalFloatBits(mTargetCentre.y);
  theSum += mPlayer != nullptr ? mPlayer->GetNumber() : 0u;
  theSum += mTarget != nullptr ? mTarget->mUnitID : 0u;
  theSum += mNode != nullptr ? static_cast<uint32_t>(mNode->GetID()) : 0u;
  theSum += (mIsRepair == 1 ? 1u : 0u) + (mFirstTickAdjusted == 1 ? 1u : 0u) + (mWorkerCounted == 1 ? 1u : 0u);
  theSum += static_cast<uint32_t>(mTargetType) + static_cast<uint32_t>(mFirstTickAmount) +
            static_cast<uint32_t>(mTargetScale) + static_cast<uint32_t>(mTargetType) + static_cast<uint32_t>(mTechnologyID);
  return theSum + KDUnitGoal::GetChecksumValue();
}

void KDUGBuildRepair::AppendDebugText(std::string& ioText) const {
  KDAppendGoalText(ioText, "build at %d,%d, obj %d (%s):", KDRoundHalfUp(mTargetLocation.x), KDRoundHalfUp(mTargetLocation.y),
                   mTargetType, mWorkerCounted != 0 ? "true" : "false");
}

void KDUGBuildRepair::GetDebugDetails(std::string& ioText) const {
  const std::string theName = mTargetClass != nullptr ? mTargetClass->mName.ToUTF8() : std::string("None");
  KDAppendGoalText(ioText, "BuildRepair: at %d,%d\nObject:%s\nConstructionWorkerCountIncremented:%s\n",
                   KDRoundHalfUp(mTargetLocation.x), KDRoundHalfUp(mTargetLocation.y), theName.c_str(),
                   mWorkerCounted != 0 ? "true" : "false");
}

// Reads in the order Persist writes. Only the building's id comes back here; the target, player
// and derived fields wait for RepairPointers.
ESResult KDUGBuildRepair::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredTargetID);
  if (theResult == keseOK) theResult = inFile.Read(mWorkerCounted);
  if (theResult == keseOK) theResult = inFile.Read(mFirstTickAdjusted);
  if (theResult == keseOK) theResult = inFile.Read(mFirstTickAmount);
  if (theResult == keseOK) theResult = inFile.Read(mIsRepair);
  if (theResult == keseOK) theResult = inFile.Read(mReportCount);
  return theResult;
}

ESResult KDUGBuildRepair::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // Between Restore and RepairPointers the pointer is still null, so the id that was read is
  // written again and the record keeps its building.
  const uint32_t theTarget = mTarget != nullptr ? mTarget->mUnitID : mRestoredTargetID;
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  if (theResult == keseOK) theResult = outFile.Write(theTarget);
  if (theResult == keseOK) theResult = outFile.Write(mWorkerCounted);
  if (theResult == keseOK) theResult = outFile.Write(mFirstTickAdjusted);
  if (theResult == keseOK) theResult = outFile.Write(mFirstTickAmount);
  if (theResult == keseOK) theResult = outFile.Write(mIsRepair);
  if (theResult == keseOK) theResult = outFile.Write(mReportCount);
  return theResult;
}

ESResult KDUGBuildRepair::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  KDUnitGoal::RepairPointers(inMajor, inMinor);
  if (mTarget != nullptr) return keseOK;
  const uint32_t theID = mRestoredTargetID;
  mRestoredTargetID = kBrNoID;
  // The building's saved worker count already holds this worker.
  KDComplexUnit* theTarget = theID != kBrNoID ? KDComplexOf(dynamic_cast<KDUnit*>(gWorld.FindUnit(theID))) : nullptr;
  if (theTarget == nullptr) {
    mWorkerCounted = 0;
    return kkdGoalUnitGone;
  }
  theTarget->Reference();
  mTarget = theTarget;
  // The player is taken from the building's owner, and must be set before TakeFromTarget looks for
  // the node in that player's tree.
  mPlayer = theTarget->GetOwner();
  TakeFromTarget();
  // Without a technology the target stays set and referenced although the goal is reported gone;
  // the destructor releases it.
  return mTechnologyID == kBrNoTechnology ? kkdGoalUnitGone : keseOK;
}

int32_t KDShortageEventKind(int32_t inCode) {
  switch (inCode) {
    case 2: return 9;
    case 3: return 13;
    case 4: return 12;
    case 5: return 10;
    case 8: return 14;
    default: return 8;
  }
}
