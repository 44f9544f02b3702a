// The gather order's life: its targets and the references it holds, its
// record, checksum and dump lines, equivalence, replacement and the path
// test. The actions, conditions and the gathering step are in
// KDUGGatherSteps.cpp.
#include "kadrel/units/KDUGGather.h"

#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitWorkPoints.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Holds the state of one gather order and keeps it consistent while units are replaced, saved and
// loaded. mGathering selects the resource or the storage as the current target, and mWaiting puts
// the waiting area ahead of both. ReportTargetToGroup turns that choice into mDestination, and
// OnPathReady judges whether the end of the path found is close enough and sets mActive. Both unit
// pointers are counted references, so they have to be changed through SetResource and SetStorage;
// the latter also keeps the storage's worker count. Loading takes two passes: Restore reads plain
// ids, and RepairPointers must follow to turn them into units.
constexpr uint32_t kGatherNoID = 0xFFFFFFFFu;
constexpr int32_t kGatherMoveToWaitingArea = 4023;
constexpr int32_t kGatherMoveToStorage = 8009;
constexpr int32_t kGatherFindNewResource = 4006;
constexpr int32_t kGatherLandCitizenKind = 6;
constexpr int32_t kGatherNavalCitizenKind = 22;
constexpr int32_t kGatherMiningBuildingKind = 24;
constexpr int32_t kGatherTreeAuxLimit = 5;
constexpr uint32_t kGatherFarmFlag = 53;
constexpr uint32_t kGatherStorageFlagA = 7;
constexpr uint32_t kGatherStorageFlagB = 8;

bool GatherIsValid(const KDUnit* inUnit) { return inUnit != nullptr && inUnit->mIsValid; }

GE3DPoint GatherTileLocation(const KDUnit* inUnit) {
  GE3DPoint thePoint;
  // A null unit gives a default point; a tile the map cannot convert gives its raw tile
  // coordinates with height 0.
  if (inUnit == nullptr) return thePoint;
  if (gWorld.mMap == nullptr || !static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(inUnit->mTileX, inUnit->mTileY, thePoint)) {
    thePoint = GE3DPoint{static_cast<float>(inUnit->mTileX), static_cast<float>(inUnit->mTileY), 0.0f};
  }
  return thePoint;
}

void GatherSwap(KDComplexUnit*& ioSlot, KDComplexUnit* inUnit) {
  if (inUnit == ioSlot) return;
  // The new unit is counted before the old one is released, and the slot already names the new
  // unit by the time the release runs. Setting the same unit again changes no count.
  if (inUnit != nullptr) inUnit->Reference();
  KDComplexUnit* const theOld = ioSlot;
  ioSlot = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

/// A spent resource's record, without a unit in the world to find by its id.
ESResult GatherWriteSpent(const KDUGGather::KDSpentResource& inSpent, FSBasicFile& outFile) {
  ESResult r = outFile.Write(static_cast<uint8_t>(inSpent.mHeld ? 1 : 0));
  // An empty record is the single byte 0. The fields of a held one follow in the order in which
  // GatherReadSpent reads them, so both functions must change together.
  if (!inSpent.mHeld) return r;
  if (r == keseOK) r = outFile.Write(inSpent.mUnitID);
  if (r == keseOK) r = outFile.Write(inSpent.mClassID);
  if (r == keseOK) r = outFile.Write(inSpent.mOwner);
  if (r == keseOK) r = outFile.Write(inSpent.mTileX);
  if (r == keseOK) r = outFile.Write(inSpent.mTileY);
  if (r == keseOK) r = inSpent.mPosition.Save(outFile);
  if (r == keseOK) r = outFile.Write(inSpent.mYaw);
  for (const auto& theRow : inSpent.mTransformation.m) {
    for (float theValue : theRow) {
      if (r == keseOK) r = outFile.Write(theValue);
    }
  }
  if (r == keseOK) r = outFile.Write(inSpent.mHitPoints);
  if (r == keseOK) r = outFile.Write(inSpent.mResourceType);
  if (r == keseOK) r = outFile.Write(inSpent.mResourceAmount);
  if (r == keseOK) r = outFile.Write(inSpent.mFlags);
  return r;
}

ESResult GatherReadSpent(KDUGGather::KDSpentResource& outSpent, FSBasicFile& inFile) {
  outSpent = KDUGGather::KDSpentResource{};
  uint8_t theHeld = 0;
  ESResult r = inFile.Read(theHeld);
  if (r != keseOK || theHeld == 0) return r;
  // The marker is written as 0 or 1, so another value shows that no spent record starts at this
  // place.
  if (theHeld != 1) return keseCorruptData;
  outSpent.mHeld = true;
  if (r == keseOK) r = inFile.Read(outSpent.mUnitID);
  if (r == keseOK) r = inFile.Read(outSpent.mClassID);
  if (r == keseOK) r = inFile.Read(outSpent.mOwner);
  if (r == keseOK) r = inFile.Read(outSpent.mTileX);
  if (r == keseOK) r = inFile.Read(outSpent.mTileY);
  if (r == keseOK) r = outSpent.mPosition.Load(inFile);
  if (r == keseOK) r = inFile.Read(outSpent.mYaw);
  for (auto& theRow : outSpent.mTransformation.m) {
    for (float& theValue : theRow) {
      if (r == keseOK) r = inFile.Read(theValue);
    }
  }
  if (r == keseOK) r = inFile.Read(outSpent.mHitPoints);
  if (r == keseOK) r = inFile.Read(outSpent.mResourceType);
  if (r == keseOK) r = inFile.Read(outSpent.mResourceAmount);
  if (r == keseOK) r = inFile.Read(outSpent.mFlags);
  // A partly read record is cleared, mHeld included, so RepairPointers cannot build a unit from
  // it.
  if (r != keseOK) outSpent = KDUGGather::KDSpentResource{};
  return r;
}

/// A unit outside the world standing in for a spent resource in a loaded
/// goal: it answers every question the goal asks of the resource (where it
/// stood and faced, its class and owner, that it is no longer valid) as the
/// spent unit does in the game that was saved. Null when its class is not
/// known.
KDComplexUnit* GatherMakeStandIn(const KDUGGather::KDSpentResource& inSpent) {
  KDUnitClass* const theClass = KDGetUnitClass(inSpent.mClassID);
  if (theClass == nullptr) return nullptr;
  KDPlayer* const theOwner = inSpent.mOwner >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inSpent.mOwner)) : nullptr;
  // The caller has to hand the new unit to SetResource, so that the goal holds a reference and
  // gives it back as for another resource.
  auto* theUnit = new KDComplexUnit();
  theUnit->mUnitID = inSpent.mUnitID;
  theUnit->mUnitClass = theClass;
  theUnit->mPlayer = theOwner;
  if (theOwner != nullptr) theUnit->mClassUpgrade = theOwner->GetClassUpgrade(theClass->mClassID);
  theUnit->mTileX = inSpent.mTileX;
  theUnit->mTileY = inSpent.mTileY;
  theUnit->mPosition = inSpent.mPosition;
  theUnit->mYaw = inSpent.mYaw;
  theUnit->mModelTransformation = inSpent.mTransformation;
  theUnit->mHitPoints = inSpent.mHitPoints;
  theUnit->mResourceType = inSpent.mResourceType;
  theUnit->mResourceAmount = inSpent.mResourceAmount;
  theUnit->mFlags = inSpent.mFlags;
  // Keeps GatherIsValid false for the unit, so a later save describes it as a spent resource again
  // and not as an id to be found in the world.
  theUnit->mIsValid = false;
  return theUnit;
}

bool GatherBothHaveFlag(const KDUnit* inA, const KDUnit* inB, uint32_t inFlag) {
  return inA->mUnitClass != nullptr && inB->mUnitClass != nullptr && inA->mUnitClass->TestFlag(inFlag) &&
         inB->mUnitClass->TestFlag(inFlag);
}

}  // namespace

KDUGGather::KDUGGather(KDComplexUnit* inResource, KDComplexUnit* inStorage, uint8_t inPlayerInitiated,
                       uint8_t inDropoffOnly)
    : KDUnitGoal(kkdugtGather, inPlayerInitiated), mDropoffOnly(inDropoffOnly) {
  // The setters are used even here, so that the references and the storage's worker count are in
  // place for the destructor to undo.
  SetResource(inResource);
  SetStorage(inStorage);
  mDestination = GatherTileLocation(inResource != nullptr ? static_cast<KDUnit*>(inResource) : inStorage);
  mWaitingArea = mDestination;
}

KDUGGather::~KDUGGather() {
  // Setting null gives back the references and takes this goal out of the storage's worker count.
  SetResource(nullptr);
  SetStorage(nullptr);
}

void KDUGGather::SetResource(KDComplexUnit* inResource) { GatherSwap(mResource, inResource); }
void KDUGGather::SetStorage(KDComplexUnit* inStorage) {
  if (inStorage == mStorage) return;
  // The site's workers are the goals that name it; the count never falls
  // below 0.
  if (mStorage != nullptr && mStorage->mWorkerCount > 0) --mStorage->mWorkerCount;
  if (inStorage != nullptr) ++inStorage->mWorkerCount;
  // The swap comes last because it may release the old storage, whose worker count is changed
  // above.
  GatherSwap(mStorage, inStorage);
}

// There are three outcomes. With no resource the record read by Restore is returned, so a goal
// saved again before its pointers are repaired keeps it. A valid or classless resource gives an
// empty record. A spent one is copied field by field.
KDUGGather::KDSpentResource KDUGGather::GetSpentResource() const {
  KDSpentResource theSpent;
  if (mResource == nullptr) return mRestoredSpentResource;
  if (GatherIsValid(mResource) || mResource->mUnitClass == nullptr) return theSpent;
  const KDComplexUnit& r = *mResource;
  theSpent.mHeld = true;
  theSpent.mUnitID = r.mUnitID;
  theSpent.mClassID = static_cast<uint32_t>(r.mUnitClass->mClassID);
  theSpent.mOwner = r.GetOwner() != nullptr ? static_cast<int32_t>(r.GetOwner()->GetNumber()) : -1;
  theSpent.mTileX = r.mTileX;
  theSpent.mTileY = r.mTileY;
  theSpent.mPosition = r.mPosition;
  theSpent.mYaw = r.mYaw;
  theSpent.mTransformation = r.mModelTransformation;
  theSpent.mHitPoints = r.mHitPoints;
  theSpent.mResourceType = r.mResourceType;
  theSpent.mResourceAmount = r.mResourceAmount;
  theSpent.mFlags = r.mFlags;
  return theSpent;
}

// While dropping off, the storage is the target, but the resource takes its place when there is no
// storage. The result is null when the goal has neither.
KDUnit* KDUGGather::GetWorkTarget() const { return mGathering != 0 || mStorage == nullptr ? mResource : mStorage; }
KDUnit* KDUGGather::GetTargetUnit() const { return mResource; }

uint8_t KDUGGather::GetActiveFlag(int32_t& ioFallbackAction) {
  const uint8_t theFlag = KDUnitGoal::GetActiveFlag(ioFallbackAction);
  if (theFlag == 0) ioFallbackAction = kkdIdleActionID;
  return theFlag;
}

std::unique_ptr<KDUnitGoal> KDUGGather::Clone() const {
  // The constructor takes references of its own and adds one to the storage's worker count, so a
  // copy counts as a further worker.
  auto theClone = std::make_unique<KDUGGather>(mResource, mStorage, mPlayerInitiated, mDropoffOnly);
  theClone->mGathering = mGathering;
  theClone->mWaiting = mWaiting;
  // Both points are copied after construction because the constructor has derived them from the
  // targets' tiles.
  theClone->mWaitingArea = mWaitingArea;
  theClone->mDestination = mDestination;
  return theClone;
}

ESResult KDUGGather::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Waiting Area X: %6.6f\n", static_cast<double>(mWaitingArea.x));
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Waiting Area Y: %6.6f\n", static_cast<double>(mWaitingArea.y));
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Waiting Area Z: %6.6f\n", static_cast<double>(mWaitingArea.z));
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Actual Destination X: %6.6f\n", static_cast<double>(mDestination.x));
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Actual Destination Y: %6.6f\n", static_cast<double>(mDestination.y));
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Actual Destination Z: %6.6f\n", static_cast<double>(mDestination.z));
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Resource Target ID: #%08x\n",
          mResource != nullptr ? mResource->mUnitID : kGatherNoID);
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Storage Target ID: #%08x\n", mStorage != nullptr ? mStorage->mUnitID : kGatherNoID);
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Gathering Flag %d\n", mGathering == 1 ? 1 : 0);
  theLine("OUT OF SYNCH DUMP:  KDUGGather - Waiting Flag %d\n", mWaiting == 1 ? 1 : 0);
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

uint32_t KDUGGather::GetChecksumValue() const {
  uint32_t theSum = KDGoalFloatBits(mWaitingArea.x) + KDGoalFloatBits(mWaitingArea.y) + KDGoalFloatBits(mWaitingArea.z) +
                    KDGoalFloatBits(mDestination.x) + KDGoalFloatBits(mDestination.y) + KDGoalFloatBits(mDestination.z);
  theSum += mResource != nullptr ? mResource->mUnitID : 0u;
  theSum += mStorage != nullptr ? mStorage->mUnitID : 0u;
  theSum += (mWaiting == 1 ? 1u : 0u) + (mGathering == 1 ? 1u : 0u);
  return theSum + KDUnitGoal::GetChecksumValue();
}

void KDUGGather::AppendDebugText(std::string& ioText) const {
  if (mGathering != 0) {
    ioText += "gather";
    if (mResource != nullptr) {
      // Only the low 24 bits of the id are shown: 0x01000005 prints as 5.
      KDAppendGoalText(ioText, "(uid %d, at %d,%d, type %d, amount %d)", mResource->mUnitID & 0xFFFFFFu, mResource->mTileX,
                       mResource->mTileY, mResource->mResourceType, mResource->mResourceAmount);
    }
    return;
  }
  ioText += "dropoff";
  if (mResource != nullptr) {
    KDAppendGoalText(ioText, "(uid %d, at %d,%d)", mResource->mUnitID & 0xFFFFFFu, mResource->mTileX, mResource->mTileY);
  }
}

void KDUGGather::GetDebugDetails(std::string& ioText) const {
  const std::string theName =
      mResource != nullptr && mResource->mUnitClass != nullptr ? mResource->mUnitClass->mName.ToUTF8() : std::string();
  if (mGathering != 0) {
    ioText += "Gathering\n";
    if (mResource != nullptr) {
      KDAppendGoalText(ioText, "Unit: %s at (%d,%d)\nType:%d\nAmount:%d\n", theName.c_str(), mResource->mTileX,
                       mResource->mTileY, mResource->mResourceType, mResource->mResourceAmount);
    }
    return;
  }
  ioText += "Dropping Off\n";
  if (mResource != nullptr) KDAppendGoalText(ioText, "Unit: %s at (%d,%d)\n", theName.c_str(), mResource->mTileX, mResource->mTileY);
}

bool KDUGGather::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGGather*>(inOtherGoal);
  // Targets are compared as pointers, so both goals must hold the same units. The waiting area,
  // the destination and the drop-off-only flag do not count.
  return theOther != nullptr && theOther->mResource == mResource && theOther->mStorage == mStorage &&
         theOther->mGathering == mGathering && theOther->mWaiting == mWaiting;
}

void KDUGGather::GetTargetPoint(GE3DPoint& outPoint) const {
  const KDComplexUnit* theTarget = mGathering != 0 ? mResource : mStorage;
  // The waiting area is given only when the current target is missing. Otherwise mDestination is
  // the answer even while waiting, and it equals the waiting area once ReportTargetToGroup has
  // copied it there.
  outPoint = mWaiting != 0 && theTarget == nullptr ? mWaitingArea : mDestination;
}

int32_t KDUGGather::GetAuxLimit() const {
  if (mResource != nullptr && mResource->mResourceType == kkdResourceWood) return kGatherTreeAuxLimit;
  return KDUnitGoal::GetAuxLimit();
}

int32_t KDUGGather::GetCommandID() const {
  // The choice rests on which targets are held and not on mGathering: a goal with a resource
  // returns the waiting-area move even while it drops off.
  if (mResource != nullptr) return kGatherMoveToWaitingArea;
  return mStorage != nullptr ? kGatherMoveToStorage : kGatherFindNewResource;
}

// Picks the point in the order waiting, gathering, dropping off, stores it in mDestination and
// then reserves it with the unit's group. If gathering has no resource, or no position is found
// around it, the previous destination stays in force.
void KDUGGather::ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) {
  if (inUnit == nullptr) {
    outPoint = mDestination;
    return;
  }
  if (mWaiting != 0) {
    mDestination = mWaitingArea;
  } else if (mGathering != 0 && mResource != nullptr) {
    if (mResource->mUnitClass != nullptr && mResource->mUnitClass->TestFlag(kGatherFarmFlag)) {
      // A farm is worked on its own tiles, the one nearest the storage (or
      // the unit) first.
      std::vector<U2DPoint> theTiles;
      KDGetUnitTiles(*mResource, theTiles, true, false);
      const KDUnit& theFrom = mStorage != nullptr ? static_cast<const KDUnit&>(*mStorage) : *inUnit;
      const U2DPoint* theBest = nullptr;
      int32_t theBestDistance = 0;
      for (const U2DPoint& theTile : theTiles) {
        const int32_t dx = theTile.mX - theFrom.mTileX, dy = theTile.mY - theFrom.mTileY;
        // Squared distances stay whole numbers and need no root. From (10, 10) the tile (12, 10)
        // gives 4 and (11, 11) gives 2, so the second wins; on a tie the earlier tile stays.
        if (theBest == nullptr || dx * dx + dy * dy < theBestDistance) {
          theBest = &theTile;
          theBestDistance = dx * dx + dy * dy;
        }
      }
      if (theBest != nullptr) {
        mDestination = GE3DPoint{static_cast<float>(theBest->mX), static_cast<float>(theBest->mY), 0.0f};
      }
    } else {
      GE3DPoint thePoint;
      if (KDFindGatherPosition(inUnit, *mResource, thePoint)) mDestination = thePoint;
    }
  } else if (mGathering == 0) {
    if (mStorage == nullptr) {
      mDestination = inUnit->GetPosition();
    } else {
      GE3DPoint thePoint;
      mDestination = KDFindWorkPointNearTarget(*inUnit, *mStorage, thePoint) ? thePoint : GatherTileLocation(mStorage);
    }
  }
  outPoint = mDestination;
  if (inUnit->mActiveGroup != nullptr) inUnit->mActiveGroup->ReservePosition(inUnit, mDestination);
}

ESResult KDUGGather::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  // Only ids are kept here; mResource and mStorage stay untouched until RepairPointers looks the
  // ids up.
  if (theResult == keseOK) theResult = inFile.Read(mRestoredResourceID);
  if (theResult == keseOK) theResult = inFile.Read(mRestoredStorageID);
  if (theResult == keseOK) theResult = inFile.Read(mGathering);
  if (theResult == keseOK) theResult = mWaitingArea.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mWaiting);
  if (theResult == keseOK) theResult = mDestination.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mDropoffOnly);
  mRestoredSpentResource = KDSpentResource{};
  if (theResult == keseOK && KDGatherHasSpentResource(inMajor, inMinor)) {
    theResult = GatherReadSpent(mRestoredSpentResource, inFile);
    // A record names either a resource in the world or a spent one.
    if (theResult == keseOK && mRestoredSpentResource.mHeld && mRestoredResourceID != kGatherNoID) {
      theResult = keseCorruptData;
    }
  }
  return theResult;
}

ESResult KDUGGather::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // A goal read but not yet repaired writes the ids it read.
  const bool theResourceValid = mResource != nullptr ? GatherIsValid(mResource) : mRestoredResourceID != kGatherNoID;
  // A held resource is written by its id only while it is valid. A spent one goes out as the no-id
  // value, which Restore requires when a held spent record follows.
  const uint32_t theResource = mResource != nullptr ? (theResourceValid ? mResource->mUnitID : kGatherNoID) : mRestoredResourceID;
  // From 2.85 a spent resource the goal still holds goes with its flags.
  const bool theSpentKept = KDGatherHasSpentResource(inMajor, inMinor);
  const KDSpentResource theSpent = theSpentKept ? GetSpentResource() : KDSpentResource{};
  // For a record that names no resource in either form RepairPointers clears both flags, so they
  // are written as 0 here already.
  const bool theFlagsKept = theResourceValid || theSpent.mHeld;
  const uint32_t theStorage =
      mStorage != nullptr ? (GatherIsValid(mStorage) ? mStorage->mUnitID : kGatherNoID) : mRestoredStorageID;
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  if (theResult == keseOK) theResult = outFile.Write(theResource);
  if (theResult == keseOK) theResult = outFile.Write(theStorage);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint8_t>(theFlagsKept ? mGathering : 0));
  if (theResult == keseOK) theResult = mWaitingArea.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint8_t>(theFlagsKept ? mWaiting : 0));
  if (theResult == keseOK) theResult = mDestination.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mDropoffOnly);
  if (theResult == keseOK && theSpentKept) theResult = GatherWriteSpent(theSpent, outFile);
  return theResult;
}

ESResult KDUGGather::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  KDUnitGoal::RepairPointers(inMajor, inMinor);
  // The restored values are moved to locals and cleared first, so the returns below leave none
  // behind for a later save or repair to pick up.
  const uint32_t theResourceID = mRestoredResourceID;
  const uint32_t theStorageID = mRestoredStorageID;
  mRestoredResourceID = kGatherNoID;
  mRestoredStorageID = kGatherNoID;
  const KDSpentResource theSpent = mRestoredSpentResource;
  mRestoredSpentResource = KDSpentResource{};
  if (mResource != nullptr || mStorage != nullptr) return keseOK;
  KDComplexUnit* const theStandIn = theSpent.mHeld ? GatherMakeStandIn(theSpent) : nullptr;
  if (theStandIn != nullptr) {
    // The goal goes on steering by its spent resource, as the saved one did.
    SetResource(theStandIn);
  } else if (theResourceID == kGatherNoID) {
    mGathering = 0;
    mWaiting = 0;
  } else {
    KDComplexUnit* theResource = KDComplexOf(dynamic_cast<KDUnit*>(gWorld.FindUnit(theResourceID)));
    if (theResource == nullptr) return kkdGoalUnitGone;
    SetResource(theResource);
  }
  if (theStorageID == kGatherNoID) return keseOK;
  KDComplexUnit* theStorage = KDComplexOf(dynamic_cast<KDUnit*>(gWorld.FindUnit(theStorageID)));
  // The resource may already be set at this point, and its reference stays with the goal although
  // the repair reports a missing unit.
  if (theStorage == nullptr) return kkdGoalUnitGone;
  SetStorage(theStorage);
  return keseOK;
}

void KDUGGather::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // Without a resource the unit starts idle even if a storage is held. The dispatch then has the
  // unit's class handle the new action at once.
  inUnit->SetAction(mResource != nullptr ? kGatherMoveToWaitingArea : kkdIdleActionID);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

void KDUGGather::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld == nullptr) return;
  KDComplexUnit* const theNew = KDComplexOf(inNew);
  if (inOld == mStorage) {
    // A new storage must belong to the same player and share one of the two flags with the old
    // one. If the old unit has only flag 7 and the new one only flag 8, nothing matches and the
    // storage is dropped.
    const bool theKeeps = theNew != nullptr && theNew->mPlayer == inOld->mPlayer &&
                          (GatherBothHaveFlag(inOld, theNew, kGatherStorageFlagA) ||
                           GatherBothHaveFlag(inOld, theNew, kGatherStorageFlagB));
    SetStorage(theKeeps ? theNew : nullptr);
  }
  // Less is asked of a resource: the same player is enough. Otherwise the goal goes on with no
  // resource at all.
  if (inOld == mResource) SetResource(theNew != nullptr && theNew->mPlayer == inOld->mPlayer ? theNew : nullptr);
}

bool KDUGGather::CanStartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  const int32_t theKind = inUnit->mUnitClass->mKind;
  return theKind == kGatherLandCitizenKind || theKind == kGatherNavalCitizenKind || theKind == kGatherMiningBuildingKind;
}

namespace {
/// Whether a path ending at inEnd ends on or beside the unit's footprint.
bool GatherEndBesideUnit(const GE3DPoint& inEnd, const KDUnit& inUnit) {
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  KDGetUnitTileBounds(inUnit, x0, x1, y0, y1);
  const int32_t theX = KDRoundHalfUp(inEnd.x), theY = KDRoundHalfUp(inEnd.y);
  // The footprint grows by one tile on each side, corners included. For x 10 to 12 and y 20 to 21,
  // an end at (13, 19) counts and one at (14, 19) does not.
  return theX >= x0 - 1 && theX <= x1 + 1 && theY >= y0 - 1 && theY <= y1 + 1;
}
}  // namespace

void KDUGGather::OnPathReady(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  bool theReaches = false;
  // With no waypoints the unit is judged where it stands, so one that is already there passes.
  GE3DPoint theEnd = inUnit->GetPosition();
  if (!inUnit->mWaypoints.empty()) theEnd = inUnit->mWaypoints.back().mPoint;
  if (mWaiting != 0) {
    // A path end with height 0 is compared on the plane alone, since the waiting area's height
    // would otherwise add to the distance.
    const float theZ = theEnd.z == 0.0f ? 0.0f : mWaitingArea.z;
    const float dx = theEnd.x - mWaitingArea.x, dy = theEnd.y - mWaitingArea.y, dz = theEnd.z - theZ;
    theReaches = dx * dx + dy * dy + dz * dz <= 1.0f;
  } else if (mGathering != 0) {
    theReaches = mResource != nullptr && GatherEndBesideUnit(theEnd, *mResource);
  } else if (mStorage != nullptr) {
    // The size sets a circle around the storage with a radius of size times the root of 2: a size
    // of 2 accepts squared distances up to 8, or about 2.8. Without a class the size is 0, and in
    // practice the footprint test decides.
    const float theSize = mStorage->mUnitClass != nullptr ? mStorage->mUnitClass->GetScaledRate(false) : 0.0f;
    const GE3DPoint theAt = mStorage->GetPosition();
    const float dx = theEnd.x - theAt.x, dy = theEnd.y - theAt.y;
    // A storage larger than its spacing is reached beside its footprint too,
    // where the drop-off is made.
    theReaches = dx * dx + dy * dy <= 2.0f * theSize * theSize || GatherEndBesideUnit(theEnd, *mStorage);
  }
  // Set before the dispatch below, so the goal is already marked inactive when the class handles
  // the idle action.
  mActive = theReaches ? 1 : 0;
  if (!theReaches) {
    inUnit->SetAction(kkdIdleActionID);
    if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
  }
}
