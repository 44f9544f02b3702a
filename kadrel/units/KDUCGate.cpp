// The gate kind: five parts linked in the chain body (2), leaf (1), leaf
// (3), tower (0), tower (4). The body's behaviour script moves it between
// the door states; the body hands each state to the two leaves, and the
// gate update opens or closes the door by a tenth per tick. Simulation
// thread, world lock.
#include <algorithm>
#include <vector>

#include "kadrel/database/KDMediaTables.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

// The four door states are action IDs: SetAction puts one on the unit, DispatchAction switches on
// it, and UpdateUnit reads it to pick the direction of travel.
constexpr int32_t kGateDoorOpen = 15000;
constexpr int32_t kGateDoorClosed = 15001;
constexpr int32_t kGateDoorOpening = 15002;
constexpr int32_t kGateDoorClosing = 15003;
constexpr float kGateDoorStep = 0.1f;            ///< of the full opening, per tick
constexpr float kGateOpeningRadius = 2.5f;
constexpr int64_t kGateSpecialUnitSet = 98;
constexpr int64_t kGateDoorSound = 481;
// Bounds each walk along the chain links, so a chain that loops back on itself cannot hang the
// simulation. From the first of five parts to the last takes four steps, so the limit does not cut
// a whole gate short.
constexpr uint32_t kGateSearchChainLimit = 5;    ///< a gate has five parts

KDComplexUnit* GateGateUnitOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

// Follows the previous links back from any part to the one that has none. The argument must not be
// null, as it is dereferenced at once; a unit with no links is returned itself.
KDComplexUnit* GateFirstOfChain(KDComplexUnit* inUnit) {
  KDComplexUnit* thePart = inUnit;
  for (uint32_t i = 0; i < kGateSearchChainLimit && thePart->mTargetState.mPreviousChainPart != nullptr; ++i) {
    thePart = thePart->mTargetState.mPreviousChainPart;
  }
  return thePart;
}

// A unit with no links at all is not a head: it needs a next part and no previous one. InitUnit,
// CreateParts and UpdateUnit rely on this to leave single, unlinked units out of the door logic.
bool GateIsChainHead(const KDComplexUnit& inUnit) {
  return inUnit.mTargetState.mPreviousChainPart == nullptr && inUnit.mTargetState.mNextChainPart != nullptr;
}

/// The door state goes to the next two units of the chain, not past its end.
void GatePassDoorState(KDComplexUnit& ioUnit, int32_t inAction) {
  // Started from the body, the two steps reach leaves 1 and 3 and stop before towers 0 and 4,
  // which keep their own action.
  KDComplexUnit* theNext = ioUnit.mTargetState.mNextChainPart;
  for (int32_t i = 0; i < 2 && theNext != nullptr; ++i) {
    theNext->SetAction(inAction);
    theNext = theNext->mTargetState.mNextChainPart;
  }
}

void GatePlayDoorSound(KDUnitClass& inClass, KDComplexUnit& ioUnit) {
  KDSoundObject* theSound = KDGetSoundObject(kGateDoorSound);
  if (theSound == nullptr) return;
  const float theOwn = theSound->GetOwnVolume();
  float theVolume = theOwn, thePan = 0.0f, thePitch = 1.0f;
  inClass.ComputeSoundParameters(&ioUnit, theVolume, thePan, thePitch);
  // The one-shot takes a factor relative to the sound's own volume, so the computed volume is
  // divided by it: own 0.8 and computed 0.4 give 0.5. An own volume of zero passes 0 instead of
  // dividing by zero.
  theSound->PlayOneShot(theOwn > 0.0f ? theVolume / theOwn : 0.0f, 0, 0);
}

/// Unit set 98, or null when the table has no such set or it is empty.
const KDUnitSet* GateSpecialUnits() {
  // The index is checked against the table's count before the lookup. Callers must be ready for
  // null, which means that no class counts as special.
  const KDUnitSet* theSet = kGateSpecialUnitSet < static_cast<int64_t>(gUnitSetManager.GetUnitSetCount())
                                ? gUnitSetManager.GetUnitSet(kGateSpecialUnitSet)
                                : nullptr;
  return theSet != nullptr && !theSet->IsEmpty() ? theSet : nullptr;
}

// Judged from the gate owner's side: stance 0 towards the other player is friendly. Equal owners
// pass first, so two units without an owner are friends, while an owned and an ownerless one are
// not.
bool GateIsFriendOf(const KDComplexUnit& inGate, const KDUnit& inOther) {
  const KDPlayer* theOwner = inGate.GetOwner();
  const KDPlayer* theOther = inOther.GetOwner();
  if (theOwner == theOther) return true;
  return theOwner != nullptr && theOther != nullptr && theOwner->GetStance(theOther->GetNumber()) == 0;
}

/// The candidate stands near the gate part, or one of the next two parts.
bool GateIsNearGate(const KDComplexUnit& inGate, const KDUnit& inCandidate) {
  const float theRate = inCandidate.mUnitClass != nullptr ? inCandidate.mUnitClass->GetScaledRate(false) : 0.0f;
  const float theReach = theRate * 0.5f + 1.0f;
  const KDComplexUnit* thePart = &inGate;
  for (int32_t i = 0; i < 3 && thePart != nullptr; ++i) {
    if (thePart->DistanceSquaredTo(inCandidate) <= theReach) return true;
    thePart = thePart->mTargetState.mNextChainPart;
  }
  return false;
}

/// The units within the opening radius, the last collected first; true at
/// the first that qualifies and stands near the gate.
template <typename Qualifies>
bool GateAnyInOpeningRange(const KDComplexUnit& inGate, Qualifies inQualifies) {
  std::vector<KDUnit*> theUnits;
  const GE3DPoint theAt = inGate.GetPosition();
  KDCollectUnitsOnTilesInCircle(theAt.x, theAt.y, kGateOpeningRadius, theUnits);
  // The answer is a plain yes or no, so the order only decides which unit ends the search. The
  // other parts of the gate are not left out here, only the unit asked about; the qualifying test
  // has to turn them down.
  for (auto theUnit = theUnits.rbegin(); theUnit != theUnits.rend(); ++theUnit) {
    if (*theUnit != nullptr && *theUnit != &inGate && inQualifies(**theUnit) && GateIsNearGate(inGate, **theUnit)) return true;
  }
  return false;
}

// ---- The gate condition table.

bool GateIsOpen(KDUnit* u, void*) { return GateGateUnitOf(u) != nullptr && GateGateUnitOf(u)->mOpenAmount == 1.0f; }
// The exact comparison works because UpdateUnit clamps the amount, so a finished movement ends on
// exactly 0.0 or 1.0 and not merely close to it.
bool GateIsClosed(KDUnit* u, void*) { return GateGateUnitOf(u) != nullptr && GateGateUnitOf(u)->mOpenAmount == 0.0f; }
bool GateUnitInOpeningRange(KDUnit* u, void*) { return GateGateUnitOf(u) != nullptr && KDUCGate::IsUnitInOpeningRange(*GateGateUnitOf(u)); }
// A plain negation, so a null unit or one without a complex unit meets this condition. The other
// negated conditions below behave the same way.
bool GateUnitNotInOpeningRange(KDUnit* u, void* g) { return !GateUnitInOpeningRange(u, g); }
bool GateLocked(KDUnit* u, void*) { return GateGateUnitOf(u) != nullptr && GateGateUnitOf(u)->mLocked != 0; }
bool GateNotLocked(KDUnit* u, void* g) { return !GateLocked(u, g); }
bool GateSpecialUnitInOpeningRange(KDUnit* u, void*) {
  return GateGateUnitOf(u) != nullptr && KDUCGate::IsSpecialUnitInOpeningRange(*GateGateUnitOf(u));
}
bool GateSpecialUnitNotInOpeningRange(KDUnit* u, void* g) { return !GateSpecialUnitInOpeningRange(u, g); }

}  // namespace

KDUnitConditionFunction KDFindGateCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 17000: return &GateIsOpen;
    case 17001: return &GateIsClosed;
    case 17002: return &GateUnitInOpeningRange;
    case 17003: return &GateUnitNotInOpeningRange;
    case 17004: return &GateLocked;
    case 17005: return &GateNotLocked;
    case 17006: return &GateSpecialUnitInOpeningRange;
    case 17007: return &GateSpecialUnitNotInOpeningRange;
    // Every other ID goes on to the building conditions, so a gate's script can use those too.
    default: return KDFindBuildingCondition(inConditionID);
  }
}

// Two kinds of living unit count. A friend must be a land unit that is moving, so one standing in
// the gateway does not count. Anyone else counts only if its class is in the special set, moving
// or not.
bool KDUCGate::IsUnitInOpeningRange(const KDComplexUnit& inUnit) {
  const KDUnitSet* theSpecial = GateSpecialUnits();
  return GateAnyInOpeningRange(inUnit, [&](const KDUnit& inOther) {
    if (inOther.mHitPoints <= 0 || inOther.mUnitClass == nullptr) return false;
    if (GateIsFriendOf(inUnit, inOther)) {
      const KDComplexUnit* theOther = inOther.mComplexUnit;
      return theOther != nullptr && theOther->mVelocity > 0.0f && (inOther.mUnitClass->mMovementDomain & kkdmdLand) != 0;
    }
    return theSpecial != nullptr && theSpecial->ContainsUnitClass(inOther.mUnitClass->mClassID);
  });
}

// Unlike GateIsFriendOf, this reads the stance the other way round, from the unit's owner towards
// the gate's owner. An ownerless unit of a special class counts as long as the gate has an owner.
bool KDUCGate::IsSpecialUnitInOpeningRange(const KDComplexUnit& inUnit) {
  const KDUnitSet* theSpecial = GateSpecialUnits();
  if (theSpecial == nullptr) return false;
  const KDPlayer* theOwner = inUnit.GetOwner();
  return GateAnyInOpeningRange(inUnit, [&](const KDUnit& inOther) {
    const KDPlayer* theOther = inOther.GetOwner();
    return inOther.mUnitClass != nullptr && theSpecial->ContainsUnitClass(inOther.mUnitClass->mClassID) &&
           inOther.mHitPoints > 0 && theOther != theOwner &&
           !(theOther != nullptr && theOwner != nullptr && theOther->GetStance(theOwner->GetNumber()) == 0);
  });
}

// Finds a part by its place in the chain, as the parts carry no index. The argument must be the
// body, which is index 2 itself. For index 3 the walk goes to the last unit (4), back to 0, then
// back to 3 and returns it.
KDComplexUnit* KDUCGate::GetPart(KDComplexUnit* inHead, int32_t inIndex) {
  if (inHead == nullptr) return nullptr;
  if (inIndex == 2) return inHead;
  // Walking back from the last unit: 4, 0, 3, 1.
  static constexpr int32_t kFromLast[4] = {4, 0, 3, 1};
  KDComplexUnit* theLast = inHead;
  for (uint32_t i = 0; i < kGateSearchChainLimit && theLast->mTargetState.mNextChainPart != nullptr; ++i) {
    theLast = theLast->mTargetState.mNextChainPart;
  }
  KDComplexUnit* thePart = theLast;
  for (int32_t theIndex : kFromLast) {
    // Meeting the head early means the chain has fewer than five parts. With three units, 4 and 0
    // are matched to the two behind the head, and asking for 3 or 1 gives null.
    if (thePart == nullptr || thePart == inHead) return nullptr;
    if (theIndex == inIndex) return thePart;
    thePart = thePart->mTargetState.mPreviousChainPart;
  }
  return nullptr;
}

// Rebuilds a gate around a replaced body: the other four parts of the old chain are exchanged for
// units of the new body's class and owner, turned to the same orientation and linked to it. The
// old head must still be linked to its parts when this is called.
void KDUCGate::CreateParts(KDUnit* inOldHead, KDUnit* inNewHead) {
  KDComplexUnit* theOld = GateGateUnitOf(inOldHead);
  KDComplexUnit* theNew = GateGateUnitOf(inNewHead);
  if (theOld == nullptr || theNew == nullptr || !GateIsChainHead(*theOld) || theNew->GetOwner() == nullptr) return;
  KDUnitClass* C = theNew->mUnitClass;
  // Orientation 0 counts as not set, and the old body's value is then taken over.
  const int32_t o = theNew->mGateOrientation != 0 ? theNew->mGateOrientation : theOld->mGateOrientation;
  theNew->mGateOrientation = o;
  KDComplexUnit* theOldParts[5] = {};
  // All four old parts are looked up before the first is replaced, because GetPart depends on the
  // old chain's links. An incomplete chain ends here with no part replaced.
  for (int32_t k : {0, 1, 3, 4}) {
    theOldParts[k] = GetPart(theOld, k);
    if (theOldParts[k] == nullptr) return;
  }
  KDUnit* theParts[5] = {};
  theParts[2] = theNew;
  for (int32_t k : {0, 1, 3, 4}) {
    KDComplexUnit* thePart = KDReplaceUnit(theOldParts[k], theNew->GetOwner()->GetNumber(), C, true);
    if (thePart == nullptr) return;
    // Works on a copy of the matrix: the helper turns it for this part and returns the animation
    // slot that goes with the orientation, and the result is then set back on the part.
    UMMatrix theTransformation = thePart->mModelTransformation;
    const int32_t theSlot = KDSetGatePartOrientation(theTransformation, o, k);
    thePart->SetTransformation(theTransformation, true);
    thePart->PlayAnimation(theSlot, -1, 0, false);
    thePart->mGateOrientation = o;
    theParts[k] = thePart;
  }
  KDLinkGateParts(theParts, theNew->mAction != nullptr ? theNew->mActionID : 0);
}

// Stopping a gate starts it closing. The dispatch follows at once so that the sound plays and the
// leaves get the state now; the door itself moves in later calls of UpdateUnit.
void KDUCGate::StopUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = GateGateUnitOf(inUnit);
  if (theUnit == nullptr) return;
  theUnit->SetAction(kGateDoorClosing);
  DispatchAction(theUnit);
}

// Accepts any part and gathers for the whole gate, starting from the first of the chain. With the
// body in the closed state all parts contribute tiles; in any other state only the two towers do,
// since CanOpenFor is always false for them.
void KDUCGate::CollectSurroundingTiles(const KDUnit* inUnit, std::vector<U2DPoint>& ioTiles, bool inKeep) {
  if (!inKeep) ioTiles.clear();
  KDComplexUnit* theUnit = GateGateUnitOf(inUnit);
  if (theUnit == nullptr) return;
  KDComplexUnit* thePart = GateFirstOfChain(theUnit);
  for (uint32_t i = 0; i < kGateSearchChainLimit && thePart != nullptr; ++i, thePart = thePart->mTargetState.mNextChainPart) {
    if (!CanOpenFor(thePart)) KDUnitClass::CollectSurroundingTiles(thePart, ioTiles, true);
  }
  // Sorting by row, then by falling column, brings equal tiles together, which std::unique needs
  // because it only drops neighbours. Tiles (3,5), (4,5), (3,5) become (4,5), (3,5), (3,5) and
  // then lose the repeat. Tiles kept from the caller are sorted and thinned out as well.
  std::sort(ioTiles.begin(), ioTiles.end(), [](const U2DPoint& a, const U2DPoint& b) {
    return a.mY != b.mY ? a.mY < b.mY : a.mX > b.mX;
  });
  ioTiles.erase(std::unique(ioTiles.begin(), ioTiles.end(),
                            [](const U2DPoint& a, const U2DPoint& b) { return a.mX == b.mX && a.mY == b.mY; }),
                ioTiles.end());
}

bool KDUCGate::CanOpenFor(const KDUnit* inUnit) {
  KDComplexUnit* theUnit = GateGateUnitOf(inUnit);
  if (theUnit == nullptr) return false;
  const KDComplexUnit* theNext = theUnit->mTargetState.mNextChainPart;
  const bool theHasPrevious = theUnit->mTargetState.mPreviousChainPart != nullptr;
  const bool theIsLast = theNext == nullptr;
  const bool theIsBeforeLast = theNext != nullptr && theNext->mTargetState.mNextChainPart == nullptr;
  // The last two units of the chain are the towers, which never open. Asking for a previous part
  // keeps a single unlinked unit from being taken for one.
  if (theHasPrevious && (theIsLast || theIsBeforeLast)) return false;
  const KDComplexUnit* theFirst = GateFirstOfChain(theUnit);
  // The first part's state decides for the whole gate. Only the closed state refuses: opening,
  // closing, open and no action at all count as openable.
  return !(theFirst->mAction != nullptr && theFirst->mActionID == kGateDoorClosed);
}

void KDUCGate::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theUnit = GateGateUnitOf(inUnit);
  if (theUnit == nullptr) return;
  const int32_t theAction = theUnit->mActionID;
  switch (theAction) {
    case kGateDoorOpen:
    case kGateDoorClosed: GatePassDoorState(*theUnit, theAction); break;
    case kGateDoorOpening:
    case kGateDoorClosing:
      // The sound belongs to the start of a movement, so the resting states above pass their state
      // on silently.
      GatePlayDoorSound(*this, *theUnit);
      GatePassDoorState(*theUnit, theAction);
      break;
    default: KDUCBuilding::DispatchAction(inUnit); break;
  }
}

void KDUCGate::InitUnit(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  SetUpBuilding(inUnit);
  KDComplexUnit* theUnit = GateGateUnitOf(inUnit);
  // Only a body already linked to its parts starts out closed. The dispatch hands that state to
  // the leaves, which SetAction on the body alone is not shown to do here.
  if (theUnit != nullptr && GateIsChainHead(*theUnit)) {
    theUnit->SetAction(kGateDoorClosed);
    DispatchAction(theUnit);
  }
}

KDUnitConditionFunction KDUCGate::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindGateCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCGate::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = GateGateUnitOf(inUnit);
  if (theUnit == nullptr) return;
  const uint32_t theTick = gSimulationSeam.mTickLength;
  // Only the head moves the door, so the amount changes once per tick for the gate and not once
  // per part.
  if (GateIsChainHead(*theUnit) && (theUnit->mActionID == kGateDoorOpening || theUnit->mActionID == kGateDoorClosing)) {
    const bool theOpening = theUnit->mActionID == kGateDoorOpening;
    // The clamp ends the travel exactly at a limit: opening from 0.95 gives 1.0, not 1.05.
    theUnit->mOpenAmount = theOpening ? std::min(theUnit->mOpenAmount + kGateDoorStep, 1.0f)
                                      : std::max(theUnit->mOpenAmount - kGateDoorStep, 0.0f);
    // The towers mirror the body's amount, while the leaves get only the action through
    // GatePassDoorState.
    for (int32_t k : {0, 4}) {
      KDComplexUnit* theTower = GetPart(theUnit, k);
      if (theTower != nullptr && theTower->mOpenAmount != theUnit->mOpenAmount) theTower->mOpenAmount = theUnit->mOpenAmount;
    }
  }
  UpdateConstruction(theUnit);
  if (theUnit->mIsComplete != 0 && !mAttachedClass) {
    // The movement model runs for a finished gate only during its death.
    if (theUnit->mPhysicsAction == kkdpaDeath) RunMovementModel(theUnit);
    UpdateFade(theUnit);
    const KDUnitClassUpgrade* u = theUnit->mClassUpgrade;
    if (u != nullptr && std::max(u->mRecordWord488Base, u->mRecordWord488Value) > 0) RegenerateHitPoints(theUnit, theTick);
  }
  if (theUnit->mActionID == kkdaidUnitRotting) {
    // The cast keeps the subtraction signed: 30 left and a tick of 50 give -20, which becomes 0
    // rather than a huge unsigned number.
    const int32_t theLeft = std::max(theUnit->mRottingTime - static_cast<int32_t>(theTick), 0);
    if (theLeft != theUnit->mRottingTime) theUnit->mRottingTime = theLeft;
    // The parts behind this one take over its remaining time, so when the body rots the whole gate
    // runs out together.
    KDComplexUnit* theNext = theUnit->mTargetState.mNextChainPart;
    for (uint32_t i = 0; i < kGateSearchChainLimit && theNext != nullptr; ++i, theNext = theNext->mTargetState.mNextChainPart) {
      if (theNext->mRottingTime != theLeft) theNext->mRottingTime = theLeft;
    }
  }
}
