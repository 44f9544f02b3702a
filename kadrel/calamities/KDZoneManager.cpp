// The zone manager: registration, the update walk, unit moves, the region
// table and the unit-set factory.
#include "kadrel/calamities/KDZoneManager.h"

#include <algorithm>

#include "engine/es/ESVerify.h"
#include "kadrel/calamities/KDZStealth.h"
#include "kadrel/calamities/KDZUnitBasedTimer.h"
#include "kadrel/calamities/KDZUnitSetZones.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneContainer.h"
#include "kadrel/calamities/KDZoneGatherer.h"
#include "kadrel/calamities/KDZoneLists.h"
#include "kadrel/calamities/KDZoneRegionTable.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/units/RTSUnit.h"

// Zones are counted objects, and the id map, the type lists and the update list each hold their
// own reference, so a zone lives until the last table lets go. A zone made by the factory enters
// through AddZone and leaves through RemoveZone or, once its update answers false, through Retire.
// Unit moves come in by UpdateUnitZones and UpdateGeneratedZones; until Start has run, unit tests
// are only queued. Calls into zones and units can come back and change the lists being walked,
// hence the backward walks, the re-checked indices, the temporary references and the deferred
// removals.
KDZoneManager gZoneManager;

namespace kdzonemanager {
// The power id DurationOf hands to GetPowerInfo for the damage factor timer.
constexpr int32_t kPowerDamageFactorTimer = 68;

// Admits 12 to 29 without 17, 22 and 26. Type 18 has no named constant but passes, and becomes a
// plain timer that lasts inValue.
bool IsUnitZoneKind(int32_t inKind) {
  return inKind >= KDZoneManager::kKindCapturable && inKind <= KDZoneManager::kKindLimitedLife &&
         inKind != KDZoneManager::kKindRestoredTimer && inKind != 22 && inKind != KDZoneManager::kKindGenericAttribute;
}

/// How long a timer of the type lasts around the unit, ms (at least 1).
uint32_t DurationOf(int32_t inKind, const KDComplexUnit& inUnit, int32_t inValue) {
  // A unit without a class leaves theRecord null, and each case that reads the record then falls
  // back to 0, which Positive turns into 1 ms.
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  const KDSpecialAbilityRecord* const theRecord =
      theClass != nullptr ? &theClass->mContainerValues.mSpecialAbility : nullptr;
  // Takes 64 bits so that the signed sources convert without loss before the test. Zero and
  // negative lengths become 1, so a timer's end lies after the moment it was made.
  const auto Positive = [](int64_t inMs) { return inMs > 0 ? static_cast<uint32_t>(inMs) : 1u; };
  switch (inKind) {
    case KDZoneManager::kKindImmobilized:
    case KDZoneManager::kKindSpeedMultiplier: return Positive(inValue);
    case KDZoneManager::kKindRamming:
    case KDZoneManager::kKindRecovery: return Positive(theRecord != nullptr ? theRecord->mDuration : 0);
    case KDZoneManager::kKindStun: return KDZoneManager::kStunDuration;
    case KDZoneManager::kKindTimedLife:
      return Positive(theClass != nullptr ? theClass->mContainerValues.mTimedLife : 0);
    case KDZoneManager::kKindSpeedBoost: {
      const float theRate = theRecord != nullptr ? theRecord->mEnergyRate : 0.0f;
      // Energy times rate gives seconds, scaled to ms: energy 50 at rate 0.5 gives 25 * 1000 =
      // 25000 ms. With no energy left the result is 0, hence 1 ms.
      return Positive(static_cast<int64_t>(static_cast<float>(inUnit.mSpecialEnergy) * theRate * 1000.0f));
    }
    case KDZoneManager::kKindDamageFactor: {
      KDCivPowerRecord thePower;
      // The length is the power's mAmountA; when GetPowerInfo answers false the timer gets 1 ms.
      return Positive(gCivPowersManager.GetPowerInfo(kPowerDamageFactorTimer, thePower) ? thePower.mAmountA : 0);
    }
    case KDZoneManager::kKindLimitedLife: return Positive(theRecord != nullptr ? theRecord->mLife : 0);
    // Packing and unpacking take the class's mode length.
    case KDZoneManager::kKindPacking: return Positive(theRecord != nullptr ? theRecord->mDuration : 0);
    default: return Positive(inValue);
  }
}

// No unit and no owner both count as player 0. New timers and the purge of queued units share this
// reading.
int32_t PlayerOf(const KDComplexUnit* inUnit) {
  const KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  return theOwner != nullptr ? static_cast<int32_t>(theOwner->GetNumber()) : 0;
}
}  // namespace kdzonemanager

KDZoneManager::KDZoneManager() : FSPersistent(kPersistentTag) {}

KDZoneManager::~KDZoneManager() {
  // At program end the units may be gone before the manager: only the
  // manager's own references are given back.
  ReleaseAll();
}

// Gives back one reference for each list a zone stands in, so a zone in three lists is
// dereferenced three times. No unit is told: callers that need units to let go, such as Reset, do
// that first.
void KDZoneManager::ReleaseAll() {
  // The table goes first, while the manager's references still keep the zones it lists alive.
  mRegionTable.reset();
  for (auto& [theID, theZone] : mZonesByID) theZone->Dereference();
  mZonesByID.clear();
  for (auto& [theType, theZones] : mZonesByType) {
    for (KDZoneBase* theZone : theZones) theZone->Dereference();
  }
  mZonesByType.clear();
  for (std::vector<KDZoneBase*>* theList : {&mUpdateList, &mPendingZones, &mDeferredRemovals, &mRestoredZones}) {
    for (KDZoneBase* theZone : *theList) theZone->Dereference();
    theList->clear();
  }
  // Queued units are not counted, so the list is just emptied.
  mPendingUnits.clear();
}

// Has two modes. A fresh zone takes an id and its unit's shape; a restoring one is, for kinds
// other than radar, an empty object that uses up no id and is filled from the saved record.
KDZoneBase* KDZoneManager::CreateUnitSetZone(int32_t inKind, KDComplexUnit* inUnit, int32_t inPlayerNumber,
                                             bool inRestoring, int32_t inValue) {
  (void)inPlayerNumber;  // the zones take their unit's player
  if (!kdzonemanager::IsUnitZoneKind(inKind)) return nullptr;
  // The default case dereferences inUnit when not restoring and relies on this test.
  if (!inRestoring && inUnit == nullptr) return nullptr;
  KDZoneBase* theZone = nullptr;
  switch (inKind) {
    case kKindCapturable:
      theZone = inRestoring ? new KDZCapturableUnits() : new KDZCapturableUnits(TakeZoneID(), inUnit);
      break;
    case kKindCamouflage:
      theZone = inRestoring ? new KDZCamouflageUnits() : new KDZCamouflageUnits(TakeZoneID(), inUnit);
      break;
    case kKindRadar:
      // A radar needs its unit's range: there is no empty one to read into.
      if (inUnit == nullptr) return nullptr;
      theZone = new KDZRadarUnits(TakeZoneID(), inUnit);
      // AddZone puts a zone on the update list only when it is updateable, and a radar does not
      // ask for updates.
      theZone->SetUpdateable(false, false);
      break;
    case kKindStealth:
      // Stealth auras are made from their template; the factory only makes
      // the empty one a saved record is read into.
      return inRestoring ? new KDZStealth() : nullptr;
    default: {
      if (inRestoring) return new KDZUnitBasedTimer();
      // The end is an absolute clock time: a stun made at 10000 ends at 10000 + 3000 = 13000.
      const uint32_t theEnd = KDGetGameClock() + kdzonemanager::DurationOf(inKind, *inUnit, inValue);
      theZone = new KDZUnitBasedTimer(TakeZoneID(), inKind, inUnit, kdzonemanager::PlayerOf(inUnit), theEnd);
      break;
    }
  }
  // The shape must be set before the zone reaches AddZone, which files it in the region table by
  // the shape's tile bounds. A restoring zone skips this.
  if (!inRestoring) {
    KDZoneShapeDescriptor theDescriptor;
    theZone->BuildShapeDescriptorAtSource(theDescriptor);
    theZone->GetShape()->SetFromDescriptor(theDescriptor);
  }
  return theZone;
}

// Works in a fixed order: id, region table, members, then the counted tables. An off-map zone is
// registered by id and type but gets neither cells nor members here.
void KDZoneManager::AddZone(KDZoneBase* inZone, bool inInitialize) {
  if (!ESVerify(inZone != nullptr)) return;
  // An id already in the map makes the call do nothing and take no reference, so adding the same
  // zone twice cannot list it twice.
  if (mZonesByID.count(inZone->mZoneID) != 0) return;
  // Id 0 means none was given yet; a zone that comes with an id, such as a loaded one, keeps it.
  if (inZone->mZoneID == 0) inZone->mZoneID = TakeZoneID();
  if (inZone->mOffMap == 0 && inZone->mUsesRegionTable != 0) InsertZoneIntoRegionTable(inZone);
  if (inInitialize && inZone->mOffMap == 0) inZone->Initialize(true);
  inZone->Reference();
  mZonesByID.emplace(inZone->mZoneID, inZone);
  if (inZone->mIsUpdateable != 0) {
    // IsDue compares the clock with this value alone, so a zone due sooner has to lower it: with
    // 30000 stored and a zone due at 13000 it becomes 13000.
    mEarliestUpdateTime = std::min(mEarliestUpdateTime, inZone->mNextUpdateTime);
    inZone->Reference();
    mUpdateList.push_back(inZone);
  }
  inZone->Reference();
  mZonesByType[inZone->mZoneType].push_back(inZone);
}

// A zone already listed is left alone, which keeps one entry and one reference per zone.
void KDZoneManager::AddToUpdateList(KDZoneBase* inZone) {
  if (inZone == nullptr || kdzonelists::Holds(mUpdateList, inZone)) return;
  mEarliestUpdateTime = std::min(mEarliestUpdateTime, inZone->mNextUpdateTime);
  inZone->Reference();
  mUpdateList.push_back(inZone);
}

void KDZoneManager::RemoveFromUpdateList(KDZoneBase* inZone, bool inUnordered) {
  if (inZone == nullptr || !kdzonelists::Holds(mUpdateList, inZone)) return;
  // Erasing here during the walk would shift the entries Update is indexing. The zone is noted
  // once instead, with a reference of its own that keeps it alive until Update drains the notes.
  if (mUpdating != 0) {
    if (!kdzonelists::Holds(mDeferredRemovals, inZone)) {
      inZone->Reference();
      mDeferredRemovals.push_back(inZone);
    }
    return;
  }
  if (kdzonelists::Erase(mUpdateList, inZone, inUnordered)) inZone->Dereference();
}

// Does not touch the source unit's list of generated zones; RemoveGeneratedZones clears that side
// before it calls here.
void KDZoneManager::RemoveZone(KDZoneBase* inZone) {
  if (inZone == nullptr) return;
  const auto theFound = mZonesByID.find(inZone->mZoneID);
  // The pointer is compared too, so an unregistered zone that happens to share an id does not
  // remove the registered one.
  if (theFound == mZonesByID.end() || theFound->second != inZone) return;
  // Each table below gives back its reference, and without this one the zone could be gone before
  // the later steps read its type.
  inZone->Reference();
  RemoveZoneFromRegionTable(inZone);
  inZone->RemoveAllUnits(true, true);
  inZone->ClearPotentialUnits(true);
  mZonesByID.erase(theFound);
  inZone->Dereference();
  // Taken off the update list after the walk; the walk skips it meanwhile.
  RemoveFromUpdateList(inZone, false);
  if (const auto theType = mZonesByType.find(inZone->mZoneType); theType != mZonesByType.end()) {
    // Swapping with the last entry means a type's list does not keep its order.
    if (kdzonelists::Erase(theType->second, inZone, true)) inZone->Dereference();
  }
  inZone->Dereference();
}

// The id and type references are given back at once, while the update list's reference is held
// until the last line, so the zone outlives its own expiry. The index stays good because removals
// from the update list are deferred while the walk runs.
void KDZoneManager::Retire(size_t inIndex) {
  KDZoneBase* const theZone = mUpdateList[inIndex];
  if (KDComplexUnit* const theSource = theZone->GetSourceUnit(); theSource != nullptr) {
    theSource->RemoveGeneratedZone(theZone, false, true, false);
  }
  // Leaving the tables before OnExpire means that FindZone no longer answers the zone, and a
  // RemoveZone call from inside the expiry returns early.
  if (const auto theFound = mZonesByID.find(theZone->mZoneID); theFound != mZonesByID.end() && theFound->second == theZone) {
    mZonesByID.erase(theFound);
    theZone->Dereference();
  }
  if (const auto theType = mZonesByType.find(theZone->mZoneType); theType != mZonesByType.end()) {
    if (kdzonelists::Erase(theType->second, theZone, true)) theZone->Dereference();
  }
  mUpdateList.erase(mUpdateList.begin() + static_cast<std::ptrdiff_t>(inIndex));
  // Runs while the members are still listed; they are removed only afterwards.
  theZone->OnExpire(true);
  theZone->RemoveAllUnits(true, true);
  theZone->ClearPotentialUnits(true);
  RemoveZoneFromRegionTable(theZone);
  // Gives back the reference of the update list entry erased above.
  theZone->Dereference();
}

// Zone times are signed, so the clock is converted once. At 100000, with zones due at 99000 and
// 101000, the first is updated, and the next earliest time starts at 130000 and falls to 101000.
void KDZoneManager::Update(uint32_t inNow) {
  mUpdating = 1;
  const auto theNow = static_cast<int32_t>(inNow);
  int32_t theNextEarliest = theNow + kIdleUpdateSpan;
  for (size_t i = mUpdateList.size(); i-- > 0;) {
    // An update may have shortened the list since i was taken.
    if (i >= mUpdateList.size()) continue;
    KDZoneBase* const theZone = mUpdateList[i];
    // A zone removed during this walk is neither updated nor expired again.
    if (kdzonelists::Holds(mDeferredRemovals, theZone)) continue;
    if (theZone->mNextUpdateTime > theNow) {
      theNextEarliest = std::min(theNextEarliest, theZone->mNextUpdateTime);
      continue;
    }
    // Keeps the zone alive through its own update, during which it may be removed from the tables.
    theZone->Reference();
    if (theZone->Update(inNow)) {
      // The due time is read after the update, since the update may have moved it. A zone that
      // answered false is retired only if it still stands at index i.
      theNextEarliest = std::min(theNextEarliest, theZone->mNextUpdateTime);
    } else if (i < mUpdateList.size() && mUpdateList[i] == theZone) {
      Retire(i);
    }
    theZone->Dereference();
  }
  // Must be cleared before the drain below: RemoveFromUpdateList would otherwise put each zone
  // straight back on the deferred list and the loop would not end.
  mUpdating = 0;
  mEarliestUpdateTime = theNextEarliest;
  while (!mDeferredRemovals.empty()) {
    KDZoneBase* const theZone = mDeferredRemovals.back();
    mDeferredRemovals.pop_back();
    // Finds nothing when Retire has already taken the entry out; the note's own reference is still
    // given back below.
    RemoveFromUpdateList(theZone, true);
    theZone->Dereference();
  }
}

void KDZoneManager::Start() {
  // Set before the loop, because UpdateUnitZones queues units while this is 0, and a refresh that
  // reaches it would refill the list being emptied.
  mStarted = 1;
  while (!mPendingUnits.empty()) {
    KDComplexUnit* const theUnit = mPendingUnits.back();
    mPendingUnits.pop_back();
    theUnit->RefreshZones(true);
  }
  // Comes after the units, and ends by listing the members of the zones afresh.
  RegisterPendingZones();
}

// A pending zone takes one of two ways: without a saved record it is added and may list its
// members itself, with one it is added empty and its members are put back from the record.
void KDZoneManager::RegisterPendingZones(const std::map<const KDZoneBase*, const KDZSavedAreaEffect*>* inSaved) {
  while (!mPendingZones.empty()) {
    KDZoneBase* const theZone = mPendingZones.back();
    mPendingZones.pop_back();
    const KDZSavedAreaEffect* theSaved = nullptr;
    if (inSaved != nullptr) {
      if (const auto theFound = inSaved->find(theZone); theFound != inSaved->end()) theSaved = theFound->second;
    }
    if (theSaved == nullptr) {
      AddZone(theZone, theZone->SavesUnitLists());
    } else {
      // The members come back in the order they entered, with the time a
      // pulse last reached each, so that the zone goes on as it was.
      AddZone(theZone, false);
      const KDZSavedAreaEffect& theRecord = *theSaved;
      const std::vector<uint32_t>& theTimes = theRecord.GetSavedApplyTimes();
      if (theZone->mOffMap == 0) {
        const std::vector<KDComplexUnit*>& theMembers = theRecord.GetSavedMembers();
        // Members and times run in parallel by index. If A, B and C have times 100, 200 and 300
        // and the zone refuses B, C still gets 300. A member without a time keeps what its
        // container had.
        for (size_t i = 0; i < theMembers.size(); ++i) {
          if (!theZone->AddUnit(theMembers[i])) continue;
          KDZoneContainer* const theContainer = theMembers[i]->GetZoneContainer(theZone->mZoneType);
          if (theContainer != nullptr && i < theTimes.size()) theContainer->mLastApplyTime = theTimes[i];
        }
        for (KDComplexUnit* theUnit : theRecord.GetSavedPotentials()) theZone->AddPotentialUnit(theUnit);
      }
    }
    // This was the pending list's reference; AddZone took its own.
    theZone->Dereference();
  }
  InitializeAll(inSaved);
}

void KDZoneManager::InitializeAll(const std::map<const KDZoneBase*, const KDZSavedAreaEffect*>* inKept) {
  // Initialize may remove zones (a unit it meets may end them): walk ids.
  // A zone whose members came back as saved keeps them as they were: a
  // fresh listing could take in a unit the saved game had not.
  std::vector<uint32_t> theIDs;
  for (const auto& [theID, theZone] : mZonesByID) {
    if (inKept == nullptr || inKept->count(theZone) == 0) theIDs.push_back(theID);
  }
  // Each id is looked up again, so a zone removed by an earlier Initialize is passed over. The ids
  // come from the map in ascending order.
  for (const uint32_t theID : theIDs) {
    if (KDZoneBase* const theZone = FindZone(theID); theZone != nullptr) theZone->Initialize(false);
  }
}

void KDZoneManager::Reset() {
  // The units let go of every zone first: their lists hold references too.
  std::vector<KDZoneBase*> theZones;
  // Works from a copy, as letting go of units may change the id map.
  for (const auto& [theID, theZone] : mZonesByID) theZones.push_back(theZone);
  for (KDZoneBase* theZone : theZones) {
    theZone->Reference();
    if (KDComplexUnit* const theSource = theZone->GetSourceUnit(); theSource != nullptr) {
      theSource->RemoveGeneratedZone(theZone, false, true, false);
    }
    theZone->RemoveAllUnits(true, true);
    theZone->ClearPotentialUnits(true);
    theZone->Dereference();
  }
  ReleaseAll();
  // The next zone made gets id 1 again.
  mNextZoneID = 0;
  mEarliestUpdateTime = kIdleUpdateSpan;
  // From here unit tests are queued until the next Start.
  mStarted = 0;
  mUpdating = 0;
}

// Zones registered before the table existed are entered now, since InsertZoneIntoRegionTable does
// nothing without a table.
void KDZoneManager::CreateRegionTable(int32_t inTilesPerSide, int32_t inCellSize) {
  mRegionTable = std::make_unique<KDZoneRegionTable>(inTilesPerSide, inCellSize);
  for (const auto& [theID, theZone] : mZonesByID) {
    if (theZone->mOffMap == 0 && theZone->mUsesRegionTable != 0) InsertZoneIntoRegionTable(theZone);
  }
}

// Queued once, by bare pointer: a unit that goes away must pass through RemoveUnitFromAllZones,
// which takes it off the queue.
void KDZoneManager::QueueUnit(KDComplexUnit* inUnit) {
  if (inUnit != nullptr && std::find(mPendingUnits.begin(), mPendingUnits.end(), inUnit) == mPendingUnits.end()) {
    mPendingUnits.push_back(inUnit);
  }
}

void KDZoneManager::RemovePendingUnitsOfPlayer(int32_t inPlayerIndex) {
  std::erase_if(mPendingUnits,
                [inPlayerIndex](const KDComplexUnit* inUnit) { return kdzonemanager::PlayerOf(inUnit) == inPlayerIndex; });
}

// Works in three passes: zones the unit may have left, potential zones it may now enter or drop,
// and, on a full check, zones of its cell it has not met. The shape tests use inPoint but the tile
// tests use the unit's own tile, so the two must already agree.
void KDZoneManager::UpdateUnitZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool inFullCheck) {
  if (inUnit == nullptr) return;
  if (mStarted == 0) {
    QueueUnit(inUnit);
    return;
  }
  const float theX = inPoint.x;
  const float theY = inPoint.y;
  // A light check skips the leaving test unless the flag says the unit was near an edge of a zone
  // holding it. The flag is set anew after each pass.
  if (inFullCheck || (inUnit->mOutsideTestDone != 0 && !inUnit->mZonesAffectedBy.empty())) {
    bool theNearEdge = false;
    for (size_t i = inUnit->mZonesAffectedBy.size(); i-- > 0;) {
      if (i >= inUnit->mZonesAffectedBy.size()) continue;
      KDZoneBase* const theZone = inUnit->mZonesAffectedBy[i];
      const KDZoneShapeBase* const theShape = theZone->GetShape();
      if (theShape != nullptr && theShape->HoldsPoint(theX, theY)) {
        // One near edge is enough, so later zones are not asked.
        if (!theNearEdge) theNearEdge = theZone->IsPointNearEdge(inUnit, theX, theY);
        continue;
      }
      // The unit's list may hold the last reference, which RemoveUnit can give back.
      theZone->Reference();
      // A potential unit is inside a zone's tile rectangle but outside its shape, as in the corner
      // of the square around a circle. Keeping it listed lets later light checks notice its
      // return.
      if (theZone->mAddPotentialUnits != 0 && theShape != nullptr &&
          theShape->GetTileBounds().Contains(inUnit->mTileX, inUnit->mTileY)) {
        theZone->AddPotentialUnit(inUnit);
      }
      theZone->RemoveUnit(inUnit, true, false, false, true);
      theZone->Dereference();
    }
    inUnit->mOutsideTestDone = theNearEdge ? 1 : 0;
  }
  for (size_t i = inUnit->mPotentialZones.size(); i-- > 0;) {
    if (i >= inUnit->mPotentialZones.size()) continue;
    KDZoneBase* const theZone = inUnit->mPotentialZones[i];
    const KDZoneShapeBase* const theShape = theZone->GetShape();
    theZone->Reference();
    if (theShape != nullptr && theShape->GetTileBounds().Contains(inUnit->mTileX, inUnit->mTileY)) {
      if (theShape->ContainsPoint(theX, theY)) {
        // Taken off the potential list before it enters, so the zone does not hold it both ways.
        theZone->RemovePotentialUnit(inUnit, true, true, false, true);
        theZone->AddUnit(inUnit);
      }
    } else {
      theZone->RemovePotentialUnit(inUnit, true, true, false, true);
    }
    theZone->Dereference();
  }
  // Light checks stop here: they re-test zones the unit already knows and do not discover new
  // ones.
  if (!inFullCheck || mRegionTable == nullptr) return;
  KDZoneRegion* const theRegion = mRegionTable->GetRegionOfTile(inUnit->mTileX, inUnit->mTileY);
  if (theRegion == nullptr) return;
  // Entering a zone may change the cell's lists: walk a copy.
  const std::vector<KDZoneBase*> theZones = theRegion->mAutomaticZones;
  for (size_t i = theZones.size(); i-- > 0;) {
    KDZoneBase* const theZone = theZones[i];
    const KDZoneShapeBase* const theShape = theZone->GetShape();
    // A cell spans several tiles, so a zone that covers only the first column of a 3-tile cell is
    // also listed for a unit in the third.
    if (theShape == nullptr || !theShape->GetTileBounds().Contains(inUnit->mTileX, inUnit->mTileY)) continue;
    theZone->Reference();
    if (theShape->ContainsPoint(theX, theY)) {
      if (!theZone->HoldsUnit(inUnit) && theZone->CanAffect(inUnit)) theZone->AddUnit(inUnit);
    } else if (theZone->mAddPotentialUnits != 0 && !theZone->HoldsPotentialUnit(inUnit) && theZone->CanAffect(inUnit)) {
      theZone->AddPotentialUnit(inUnit);
    }
    theZone->Dereference();
  }
}

void KDZoneManager::UpdateGeneratedZones(KDComplexUnit* inUnit, const GE3DPoint& inPoint, bool inCollectCells) {
  if (inUnit == nullptr) return;
  const bool theUnitOffMap = inUnit->mTileX == kRTSOffMap;
  for (size_t i = inUnit->mGeneratedZones.size(); i-- > 0;) {
    if (i >= inUnit->mGeneratedZones.size()) continue;
    KDZoneBase* const theZone = inUnit->mGeneratedZones[i];
    KDComplexUnit* const theSource = theZone->GetSourceUnit();
    if (theSource != nullptr && theSource != inUnit && gPhysicsThread != nullptr &&
        gPhysicsThread->GetUnitReplacementKind(theSource) != 0) {
      return;
    }
    // An off-map zone comes back only if it left because its unit did, and only once that unit is
    // on the map again.
    if (theZone->mOffMap != 0 && (theZone->mUnitWasOffMap == 0 || theUnitOffMap)) continue;
    theZone->Reference();
    if (theUnitOffMap) {
      theZone->SetOffMap(true, true);
    } else {
      if (theZone->mOffMap != 0) theZone->ReturnToMap();
      if (theZone->mUsesRegionTable != 0 && theZone->GetShape() != nullptr) {
        // Copied before MoveTo changes the shape, because the table needs the old bounds to find
        // the cells to leave.
        const KDZoneTileRect theOld = theZone->GetShape()->GetTileBounds();
        if (theZone->MoveTo(inCollectCells, inPoint.x, inPoint.y)) MoveZoneInRegionTable(theOld, theZone);
      }
    }
    theZone->Dereference();
  }
}

void KDZoneManager::RemoveUnitFromAllZones(KDComplexUnit* inUnit, bool inNotifyArg) {
  if (inUnit == nullptr) return;
  mPendingUnits.erase(std::remove(mPendingUnits.begin(), mPendingUnits.end(), inUnit), mPendingUnits.end());
  // Each round must shorten the list or the loop would not end, so when the zone does not take the
  // unit out, the unit's own side is cleared directly.
  while (!inUnit->mZonesAffectedBy.empty()) {
    KDZoneBase* const theZone = inUnit->mZonesAffectedBy.back();
    theZone->Reference();
    if (!theZone->RemoveUnit(inUnit, true, false, false, true)) inUnit->RemoveAffectingZone(theZone, false, inNotifyArg);
    // A unit side that does not let go is cleaned without passing it on.
    if (!inUnit->mZonesAffectedBy.empty() && inUnit->mZonesAffectedBy.back() == theZone) {
      inUnit->RemoveAffectingZone(theZone, false, false);
    }
    theZone->Dereference();
  }
  while (!inUnit->mPotentialZones.empty()) {
    KDZoneBase* const theZone = inUnit->mPotentialZones.back();
    theZone->Reference();
    if (!theZone->RemovePotentialUnit(inUnit, true, true, false, true)) {
      inUnit->RemovePotentialZone(theZone, false, inNotifyArg);
    }
    if (!inUnit->mPotentialZones.empty() && inUnit->mPotentialZones.back() == theZone) {
      inUnit->RemovePotentialZone(theZone, false, false);
    }
    theZone->Dereference();
  }
  // The unit's own zones go last, after it has left those of others.
  RemoveGeneratedZones(inUnit);
}

void KDZoneManager::TransferZones(KDComplexUnit* inTarget, KDComplexUnit* inSource, bool inMemberships,
                                  bool inPotentials, bool inGenerated) {
  // With one unit as both sides, the insert below would read from the very list it is growing.
  if (inTarget == nullptr || inSource == nullptr || inTarget == inSource) return;
  if (inMemberships) {
    for (KDZoneBase* theZone : inSource->mZonesAffectedBy) inTarget->AddAffectingZone(theZone);
  }
  if (inPotentials) {
    for (KDZoneBase* theZone : inSource->mPotentialZones) inTarget->AddPotentialZone(theZone);
  }
  if (inGenerated) {
    // The list's references move with it.
    inTarget->mGeneratedZones.insert(inTarget->mGeneratedZones.end(), inSource->mGeneratedZones.begin(),
                                     inSource->mGeneratedZones.end());
    // Cleared without dereferencing, as the target's entries now own those references.
    inSource->mGeneratedZones.clear();
  }
  RemoveUnitFromAllZones(inTarget, false);
  RemoveUnitFromAllZones(inSource, false);
}

void KDZoneManager::RemoveGeneratedZones(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  while (!inUnit->mGeneratedZones.empty()) {
    KDZoneBase* const theZone = inUnit->mGeneratedZones.back();
    theZone->Reference();
    inUnit->RemoveGeneratedZone(theZone, false, true, false);
    // A unit whose list would not let go drops the entry itself.
    if (!inUnit->mGeneratedZones.empty() && inUnit->mGeneratedZones.back() == theZone) {
      inUnit->mGeneratedZones.pop_back();
      // The list entry held a reference, given back here because the unit did not do it.
      theZone->Dereference();
    }
    RemoveZone(theZone);
    theZone->Dereference();
  }
}

// Ignores dead units and does nothing while the manager is disabled. The check is full because a
// new unit knows no zones yet; before Start it is only queued.
void KDZoneManager::RegisterUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mHitPoints <= 0 || !mEnabled) return;
  UpdateUnitZones(inUnit, inUnit->GetPosition(), true);
}

void KDZoneManager::ReplaceUnit(KDComplexUnit* inOldUnit, KDComplexUnit* inNewUnit) {
  std::vector<KDZoneBase*> theZones;
  for (const auto& [theID, theZone] : mZonesByID) {
    // Replacing the unit in one zone may end another, so each is kept alive until its turn.
    theZone->Reference();
    theZones.push_back(theZone);
  }
  for (KDZoneBase* theZone : theZones) {
    theZone->ReplaceUnit(inOldUnit, inNewUnit);
    theZone->Dereference();
  }
}

uint32_t KDZoneManager::FindZones(int32_t inTileX, int32_t inTileY, KDZFOZoneGathererBase& ioGatherer,
                                  std::vector<KDZoneBase*>& outZones, bool inSortByID, bool inStopAtFirst) const {
  KDZoneRegion* const theRegion = mRegionTable != nullptr ? mRegionTable->GetRegionOfTile(inTileX, inTileY) : nullptr;
  if (theRegion != nullptr) {
    for (size_t i = theRegion->mAllZones.size(); i-- > 0;) {
      KDZoneBase* const theZone = theRegion->mAllZones[i];
      if (!ioGatherer.Accept(theZone)) continue;
      outZones.push_back(theZone);
      // mFound is not reset here: a gatherer used before with mFound set stops at the first zone
      // it accepts.
      if (inStopAtFirst && ioGatherer.mFound != 0) break;
    }
  }
  if (inSortByID) {
    std::sort(outZones.begin(), outZones.end(),
              [](const KDZoneBase* inA, const KDZoneBase* inB) { return inA->mZoneID < inB->mZoneID; });
  }
  // Entries the caller left in outZones are counted, and sorted along with the new ones.
  return static_cast<uint32_t>(outZones.size());
}

int32_t KDZoneManager::GetZoneTypeOfTemplateKind(int32_t inTemplateKind) {
  // Indexed by template kind: 2 gives 4, 13 gives 21 (stealth) and 14 gives 26. Kind 11 has no
  // zone type and gives 0, as do kinds outside the range.
  constexpr int32_t kTypes[15] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 2, 0, 22, 21, 26};
  return inTemplateKind >= 1 && inTemplateKind <= 14 ? kTypes[inTemplateKind] : 0;
}

void KDZoneManager::InsertZoneIntoRegionTable(KDZoneBase* inZone) {
  if (mRegionTable == nullptr || inZone == nullptr || inZone->GetShape() == nullptr) return;
  mRegionTable->Insert(inZone, mRegionTable->CellsOf(inZone->GetShape()->GetTileBounds()));
}

// Cells are worked out from the present bounds, so call this before the shape moves; a moved zone
// goes through MoveZoneInRegionTable.
void KDZoneManager::RemoveZoneFromRegionTable(KDZoneBase* inZone) {
  if (mRegionTable == nullptr || inZone == nullptr || inZone->GetShape() == nullptr) return;
  mRegionTable->Remove(inZone, mRegionTable->CellsOf(inZone->GetShape()->GetTileBounds()));
}

void KDZoneManager::MoveZoneInRegionTable(const KDZoneTileRect& inOldTileBounds, KDZoneBase* inZone) {
  if (mRegionTable == nullptr || inZone == nullptr || inZone->GetShape() == nullptr) return;
  const KDZoneTileRect theOld = mRegionTable->CellsOf(inOldTileBounds);
  const KDZoneTileRect theNew = mRegionTable->CellsOf(inZone->GetShape()->GetTileBounds());
  // A move that stays within the same cells leaves the table alone.
  if (theOld == theNew) return;
  if (!theOld.Overlaps(theNew)) {
    mRegionTable->Remove(inZone, theOld);
    mRegionTable->Insert(inZone, theNew);
    return;
  }
  std::vector<KDZoneCell> theLeft;
  std::vector<KDZoneCell> theEntered;
  // Only the difference is touched: going from cell columns 2 to 4 to columns 3 to 5 leaves column
  // 2 and enters column 5, while 3 and 4 keep their entries. Swapping the arguments turns cells
  // left into cells entered.
  KDListNewlyCoveredCells(theOld, theNew, theLeft, true);
  KDListNewlyCoveredCells(theNew, theOld, theEntered, true);
  inZone->Reference();
  for (const KDZoneCell& theCell : theLeft) mRegionTable->RemoveFromCell(inZone, theCell.mX, theCell.mY);
  for (const KDZoneCell& theCell : theEntered) mRegionTable->InsertInCell(inZone, theCell.mX, theCell.mY);
  inZone->Dereference();
}

// An unsigned sum that wraps and does not depend on the order of the zones. The update list's size
// is counted too, so a zone missing from that list alone changes the result.
uint32_t KDZoneManager::ComputeChecksum() const {
  uint32_t theSum = static_cast<uint32_t>(mUpdateList.size()) + static_cast<uint32_t>(mZonesByID.size());
  for (const auto& [theID, theZone] : mZonesByID) theSum += theZone->ComputeChecksum();
  return theSum;
}

ESResult KDZoneManager::DumpOutOfSynchInfo(FSBasicFile& outFile) const {
  for (const auto& [theID, theZone] : mZonesByID) {
    // The first failed write ends the dump and is passed on.
    const ESResult theResult = theZone->DumpOutOfSynchInfo(outFile);
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

// No reference is taken for the caller.
KDZoneBase* KDZoneManager::FindZone(uint32_t inID) const {
  const auto theFound = mZonesByID.find(inID);
  return theFound != mZonesByID.end() ? theFound->second : nullptr;
}

// Answers the live list, which AddZone and RemoveZone change, so copy it before removing zones in
// a loop. A type whose zones have all been removed gives an empty list, not null.
const std::vector<KDZoneBase*>* KDZoneManager::GetZonesOfType(int32_t inType) const {
  const auto theFound = mZonesByType.find(inType);
  return theFound != mZonesByType.end() ? &theFound->second : nullptr;
}
