// The world's units: the unit list ordered by tile column, the active-unit
// set with its two queues, the gather counts and rubble amounts, and the
// sight of every unit around changes of sight ranges.
#include <algorithm>
#include <map>

#include "engine/es/ESVerify.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The event whose class effect shows rubble on a unit.
constexpr int32_t kRubbleEffectEvent = 76;

bool IsSentinel(const RTSUnit* inUnit) { return dynamic_cast<const RTSDummyUnit*>(inUnit) != nullptr; }

// The list head keeps its first unit in a field of its own, while other units use their link. Null
// means the end of the list or a unit without a link.
RTSUnit* NextOf(const RTSUnit* inUnit) {
  if (const auto* theSentinel = dynamic_cast<const RTSDummyUnit*>(inUnit)) return theSentinel->mFirstUnit;
  return inUnit->mLink != nullptr ? inUnit->mLink->mNext : nullptr;
}

// The first unit's previous is the list head, so null here tells that a unit is not on the list.
RTSUnit* PreviousOf(const RTSUnit* inUnit) { return inUnit->mLink != nullptr ? inUnit->mLink->mPrevious : nullptr; }

bool Holds(const std::deque<RTSUnit*>& inQueue, const RTSUnit* inUnit) {
  return std::find(inQueue.begin(), inQueue.end(), inUnit) != inQueue.end();
}

/// Takes the unit out of the queue and releases the queue's reference.
void Drop(std::deque<RTSUnit*>& ioQueue, RTSUnit* inUnit) {
  const auto theFound = std::find(ioQueue.begin(), ioQueue.end(), inUnit);
  // A unit that is not in the queue loses no reference, so callers may drop without asking first.
  if (theFound == ioQueue.end()) return;
  ioQueue.erase(theFound);
  inUnit->Dereference();
}

void Append(std::deque<RTSUnit*>& ioQueue, RTSUnit* inUnit) {
  inUnit->Reference();
  ioQueue.push_back(inUnit);
}

// The queue is emptied before any reference is released, so whatever a release sets off does not
// meet the queue while it is being walked.
void ReleaseAll(std::deque<RTSUnit*>& ioQueue) {
  std::deque<RTSUnit*> theUnits;
  theUnits.swap(ioQueue);
  for (RTSUnit* theUnit : theUnits) theUnit->Dereference();
}

// Null shares one ID, so the gather counts of a null unit all fall on a single entry.
uint32_t IDOf(const RTSUnit* inUnit) { return inUnit != nullptr ? inUnit->mUnitID : kRTSNoUnitID; }

}  // namespace

// -------------------------------------------------------------- unit list

void KDWorld::InsertQueuedUnits() {
  // Puts the queued units on their tiles, then in their sectors, and last in the column-ordered
  // list. The queue itself is not emptied here.
  for (auto& [theUnit, theNeighbour] : mQueuedUnits) {
    const int32_t theKey = theUnit->mTileX;
    auto* const theGameUnit = dynamic_cast<KDUnit*>(theUnit);
    KDUnitClass* const theClass = theGameUnit != nullptr ? theGameUnit->mUnitClass : nullptr;
    // A unit its class took off the map's lists (a felled building) keeps
    // off them: a loaded game finds its searches' sectors and its tiles as
    // the saved game had them.
    const bool theListed = theClass != nullptr && theClass->IsListedOnTheMap(theGameUnit);
    if (theClass != nullptr) {
      if (theListed) theClass->AddToTile(theGameUnit);
      // Done for a unit that is off the class's map lists too; only the class's own tile and
      // sector entries depend on theListed.
      theGameUnit->AddUnitAtTile();
    }
    const bool theLinked = theUnit->HasWorldLink();
    if (theLinked && theListed && theUnit->mTile != nullptr) theClass->AddToSector(theGameUnit);
    // A unit made complete before it stood on the map spreads its own auras
    // now that it stands there, in its sector too: an aura holds its bearer.
    if (KDComplexUnit* const theComplex = theClass != nullptr ? theGameUnit->mComplexUnit : nullptr;
        theComplex != nullptr && gZoneManager.IsStarted() && gZoneManager.IsEnabled() && !mLoadingSavedGame) {
      theComplex->BuildOwnAreaEffects();
    }
    if (!theLinked) continue;
    // Ties keep insertion order: a walk puts a unit behind every unit of its
    // own column, whichever way it comes.
    RTSUnit* thePlace = &mUnitListHead;
    // The neighbour is a hint for where to begin, which saves the walk from the head. It is usable
    // only if it is another unit and stands on the list itself.
    if (theNeighbour != nullptr && theNeighbour != theUnit && theNeighbour->HasWorldLink() &&
        PreviousOf(theNeighbour) != nullptr) {
      thePlace = theNeighbour;
      // Otherwise the walk goes back or ahead from the neighbour. From column 10 with key 7 it
      // goes back to the last unit at column 7 or less, or to the head if there is none.
      if (theKey == theNeighbour->mTileX) {
        // Placed beside a unit of its own column: right behind it.
      } else if (theKey < theNeighbour->mTileX) {
        while (!IsSentinel(thePlace) && theKey < thePlace->mTileX) thePlace = PreviousOf(thePlace);
      } else {
        // Stopping before the unit itself matters if it is already on the list: it cannot then be
        // chosen as its own place.
        while (NextOf(thePlace) != nullptr && NextOf(thePlace) != theUnit && NextOf(thePlace)->mTileX <= theKey) {
          thePlace = NextOf(thePlace);
        }
      }
    } else {
      // Without a usable neighbour the walk starts at the head. In columns 3, 5, 5, 9 a unit with
      // key 5 goes behind the second 5.
      while (NextOf(thePlace) != nullptr && NextOf(thePlace) != theUnit && NextOf(thePlace)->mTileX <= theKey) {
        thePlace = NextOf(thePlace);
      }
    }
    if (PreviousOf(theUnit) == thePlace) continue;  // already there
    theUnit->UnlinkFromWorldList();
    theUnit->LinkToWorldList(thePlace);
  }
}

// Restores column order after a unit has moved, searching outward from its old place rather than
// from the head. Units that are not complex or not on the list are left alone.
void KDWorld::RelinkUnit(RTSUnit* inUnit) {
  const auto* theGameUnit = dynamic_cast<const KDUnit*>(inUnit);
  if (theGameUnit == nullptr || !theGameUnit->IsComplex() || PreviousOf(inUnit) == nullptr) return;
  RTSUnit* const thePrevious = PreviousOf(inUnit);
  RTSUnit* const theNext = NextOf(inUnit);
  // The unit is alone on the list, so there is nothing to order it against.
  if (IsSentinel(thePrevious) && theNext == nullptr) return;
  const int32_t theKey = inUnit->mTileX;
  // Taken out first, so that the walks do not meet the unit itself; its previous unit was read
  // before this because the link is about to go.
  inUnit->UnlinkFromWorldList();
  RTSUnit* thePlace = thePrevious;
  while (!IsSentinel(thePlace) && thePlace->mTileX > theKey) thePlace = PreviousOf(thePlace);
  while (NextOf(thePlace) != nullptr && NextOf(thePlace)->mTileX < theKey) thePlace = NextOf(thePlace);
  // A unit enters its new column from the side it came from: moving from column 3 to 5 it lands in
  // front of the units at 5, and moving from 8 to 5 it lands behind them.
  inUnit->LinkToWorldList(thePlace);
}

// Appends to outUnits without clearing it, and skips queued units that have no world link or no
// complex part.
void KDWorld::CollectQueuedComplexUnits(std::vector<KDComplexUnit*>& outUnits) const {
  for (const auto& [theUnit, theNeighbour] : mQueuedUnits) {
    const auto* theGameUnit = dynamic_cast<const KDUnit*>(theUnit);
    if (theGameUnit != nullptr && theUnit->HasWorldLink() && theGameUnit->mComplexUnit != nullptr) {
      outUnits.push_back(theGameUnit->mComplexUnit);
    }
  }
}

// -------------------------------------------------------- active-unit set

void KDWorld::QueueUnitAdd(RTSUnit* inUnit, bool inKeepPendingRemoval) {
  // By default an addition cancels a pending removal. With inKeepPendingRemoval set, a pending
  // removal wins: it stays, and the addition is not queued.
  if (inUnit == nullptr || inUnit->mUnitID == kRTSNoUnitID) return;
  if (!Holds(mActivationQueue, inUnit) && (!inKeepPendingRemoval || !Holds(mDeactivationQueue, inUnit))) {
    Append(mActivationQueue, inUnit);
  }
  // Dropped after the append, so the activation queue's reference holds the unit while the other
  // queue's is released.
  if (!inKeepPendingRemoval) Drop(mDeactivationQueue, inUnit);
}

void KDWorld::QueueUnitRemove(RTSUnit* inUnit, bool inKeepPendingAddition) {
  if (inUnit == nullptr) return;
  if (!Holds(mDeactivationQueue, inUnit)) {
    // With the flag set, a unit still waiting to be added keeps its addition and no removal is
    // queued. Without it the unit may stand in both queues; additions are processed first, so it
    // ends up inactive.
    if (inKeepPendingAddition && Holds(mActivationQueue, inUnit)) return;
    Append(mDeactivationQueue, inUnit);
  } else if (inKeepPendingAddition) {
    // Where the unit is in both queues, withdrawing the removal lets the pending addition stand.
    Drop(mDeactivationQueue, inUnit);
  }
}

// An active unit carries two references, one for mActiveUnits and one for mActiveUnitIndex, while
// a queued one carries one for its queue. Both members must be changed together or the counts no
// longer match.
void KDWorld::ProcessQueuedUnitChanges() {
  std::deque<RTSUnit*> theAdded;
  // Swapped out first, so a change queued during the processing waits for the next call and does
  // not disturb this walk.
  theAdded.swap(mActivationQueue);
  for (RTSUnit* theUnit : theAdded) {
    if (mActiveUnitIndex.find(theUnit->mUnitID) == mActiveUnitIndex.end()) {
      Append(mActiveUnits, theUnit);
      theUnit->Reference();
      mActiveUnitIndex.emplace(theUnit->mUnitID, theUnit);
    }
    // Releases the queue's reference whether or not the unit was added: a new unit gains two and
    // gives up one, and one already active just gives up the queue's.
    theUnit->Dereference();
  }
  std::deque<RTSUnit*> theRemoved;
  theRemoved.swap(mDeactivationQueue);
  for (RTSUnit* theUnit : theRemoved) {
    const auto theIndexed = mActiveUnitIndex.find(theUnit->mUnitID);
    if (theIndexed != mActiveUnitIndex.end() && Holds(mActiveUnits, theUnit)) {
      mActiveUnitIndex.erase(theIndexed);
      // The index's reference goes here and the set's in Drop; the queue's is released last, so
      // the unit outlives both steps.
      theUnit->Dereference();
      Drop(mActiveUnits, theUnit);
    }
    theUnit->Dereference();
  }
  // A unit its player removed from the game is not updated again, and the
  // set lets it go now rather than keep it alive.
  for (auto theIt = mActiveUnits.begin(); theIt != mActiveUnits.end();) {
    RTSUnit* const theUnit = *theIt;
    if (theUnit->mIsValid) {
      ++theIt;
      continue;
    }
    // The set's reference is still held after this erase and released at the end of the round,
    // since the unit's ID is needed for the index lookup.
    theIt = mActiveUnits.erase(theIt);
    const auto theIndexed = mActiveUnitIndex.find(theUnit->mUnitID);
    // The pointer is compared as well, so an entry of another unit under the same ID is not
    // removed.
    if (theIndexed != mActiveUnitIndex.end() && theIndexed->second == theUnit) {
      mActiveUnitIndex.erase(theIndexed);
      theUnit->Dereference();
    }
    theUnit->Dereference();
  }
}

// Drops pending additions and removals along with the active units, and the index's own references
// at the end.
void KDWorld::ReleaseActiveUnits() {
  ReleaseAll(mActivationQueue);
  ReleaseAll(mDeactivationQueue);
  ReleaseAll(mActiveUnits);
  std::map<uint32_t, RTSUnit*> theIndex;
  theIndex.swap(mActiveUnitIndex);
  for (auto& [theID, theUnit] : theIndex) theUnit->Dereference();
}

bool KDWorld::NeedsTicks(const KDUnit& inUnit) {
  const KDComplexUnit* const theComplex = inUnit.mComplexUnit;
  if (theComplex == nullptr) return false;
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  // A unit whose class sets mUpdatedOnlyWhileBusy rests while it has hit points, unless the test
  // below applies. At 0 hit points it is ticked again, so a dying unit still gets its updates.
  if (theClass == nullptr || theClass->mContainerValues.mUpdatedOnlyWhileBusy == 0 || inUnit.mHitPoints < 1) return true;
  return inUnit.mClassUpgrade != nullptr && inUnit.mClassUpgrade->mTicksWhileIncomplete != 0 &&
         theComplex->mIsComplete == 0;
}

// Fills the set from the world list, so the units are updated in column order afterwards. Changes
// still waiting in the two queues are lost.
void KDWorld::RebuildActiveUnitSet() {
  ReleaseActiveUnits();
  for (RTSUnit* theUnit = GetFirstUnit(); theUnit != nullptr; theUnit = NextOf(theUnit)) {
    auto* theGameUnit = dynamic_cast<KDUnit*>(theUnit);
    KDComplexUnit* theComplex = theGameUnit != nullptr ? theGameUnit->mComplexUnit : nullptr;
    // Units carried inside another one are updated through their carrier.
    if (theComplex == nullptr || theComplex->mContainer != nullptr || theUnit->mTileX == kRTSOffMap ||
        !NeedsTicks(*theGameUnit)) {
      continue;
    }
    Append(mActiveUnits, theUnit);
    // The second reference belongs to the index entry made next.
    theUnit->Reference();
    mActiveUnitIndex.emplace(theUnit->mUnitID, theUnit);
  }
}

namespace {

std::vector<uint32_t> IDsOf(const std::deque<RTSUnit*>& inQueue) {
  std::vector<uint32_t> theIDs;
  theIDs.reserve(inQueue.size());
  for (const RTSUnit* theUnit : inQueue) theIDs.push_back(theUnit->mUnitID);
  return theIDs;
}

}  // namespace

// IDs are kept rather than pointers, in queue order, so RestoreActiveUnitSet can find the units
// again and update them in the same sequence.
KDActiveUnitOrder KDWorld::GetActiveUnitOrder() const {
  KDActiveUnitOrder theOrder;
  theOrder.mActive = IDsOf(mActiveUnits);
  theOrder.mAdding = IDsOf(mActivationQueue);
  theOrder.mRemoving = IDsOf(mDeactivationQueue);
  theOrder.mSaved = true;
  return theOrder;
}

// Takes the saved order as it is and does not ask NeedsTicks again. All units must already exist,
// since an ID that FindUnit cannot resolve is skipped.
void KDWorld::RestoreActiveUnitSet(const KDActiveUnitOrder& inOrder) {
  ReleaseActiveUnits();
  for (const uint32_t theID : inOrder.mActive) {
    RTSUnit* const theUnit = FindUnit(theID);
    // A repeated ID is skipped too; adding it again would take references the single index entry
    // cannot account for.
    if (theUnit == nullptr || mActiveUnitIndex.find(theID) != mActiveUnitIndex.end()) continue;
    Append(mActiveUnits, theUnit);
    theUnit->Reference();
    mActiveUnitIndex.emplace(theID, theUnit);
  }
  // Each queue holds a unit once, as the queueing keeps it.
  for (const uint32_t theID : inOrder.mAdding) {
    RTSUnit* const theUnit = FindUnit(theID);
    if (theUnit != nullptr && !Holds(mActivationQueue, theUnit)) Append(mActivationQueue, theUnit);
  }
  for (const uint32_t theID : inOrder.mRemoving) {
    RTSUnit* const theUnit = FindUnit(theID);
    if (theUnit != nullptr && !Holds(mDeactivationQueue, theUnit)) Append(mDeactivationQueue, theUnit);
  }
}

// Records the orders that positions alone do not settle: the world list, the players' runs, and
// the units sharing a sector or a tile.
KDUnitListOrder KDWorld::GetUnitListOrder() const {
  KDUnitListOrder theOrder;
  for (const RTSUnit* theUnit = GetFirstUnit(); theUnit != nullptr; theUnit = NextOf(theUnit)) {
    theOrder.mWorld.push_back(theUnit->mUnitID);
  }
  theOrder.mPlayerRuns.resize(std::min(mNumberOfPlayers, kMaxPlayers));
  // An empty player slot keeps its default entry, so the index still matches the player number.
  for (uint32_t i = 0; i < theOrder.mPlayerRuns.size(); ++i) {
    if (const RTSPlayer* const thePlayer = GetPlayer(i); thePlayer != nullptr) {
      theOrder.mPlayerRuns[i] = thePlayer->GetRunOrder();
    }
  }
  if (auto* const theMap = dynamic_cast<KDMap*>(mMap); theMap != nullptr) {
    if (RTSRegionTable<KDComplexUnit>* const theTable = theMap->GetComplexUnitTable(); theTable != nullptr) {
      for (int32_t y = 0; y < theTable->GetCellsY(); ++y) {
        for (int32_t x = 0; x < theTable->GetCellsX(); ++x) {
          const std::vector<KDComplexUnit*>& theEntries = theTable->GetRegion(x, y)->GetEntries();
          // A sector with fewer than two units has no order to keep.
          if (theEntries.size() < 2) continue;
          std::vector<uint32_t> theIDs;
          for (const KDComplexUnit* theUnit : theEntries) theIDs.push_back(theUnit->mUnitID);
          // Sectors are numbered row by row: with 16 cells across, x 3 and y 2 give 35, and
          // restoring gets back 35 % 16 = 3 and 35 / 16 = 2.
          theOrder.mSectors.emplace_back(static_cast<uint32_t>(x + y * theTable->GetCellsX()), std::move(theIDs));
        }
      }
    }
    const int32_t theSide = theMap->GetTilesPerSide();
    for (int32_t y = 0; y < theSide; ++y) {
      for (int32_t x = 0; x < theSide; ++x) {
        const RTSTile* const theTile = theMap->GetTile(x, y);
        const RTSTUnitList* const theFirst = theTile != nullptr ? theTile->GetUnitList() : nullptr;
        if (theFirst == nullptr || theFirst->mNext == nullptr) continue;
        std::vector<uint32_t> theIDs;
        for (const RTSTUnitList* theNode = theFirst; theNode != nullptr; theNode = theNode->mNext) {
          // A node without a unit is saved under the no-unit ID, so the units behind it keep their
          // positions in the list.
          theIDs.push_back(theNode->mUnit != nullptr ? theNode->mUnit->mUnitID : kRTSNoUnitID);
        }
        theOrder.mTiles.emplace_back(static_cast<uint32_t>(x + y * theSide), std::move(theIDs));
      }
    }
  }
  theOrder.mSaved = true;
  return theOrder;
}

void KDWorld::RestoreSectorAndTileOrder(const KDUnitListOrder& inOrder) {
  auto* const theMap = dynamic_cast<KDMap*>(mMap);
  if (theMap == nullptr) return;
  if (RTSRegionTable<KDComplexUnit>* const theTable = theMap->GetComplexUnitTable(); theTable != nullptr) {
    // At least 1, because the saved index is divided by it.
    const uint32_t theCellsX = static_cast<uint32_t>(std::max(theTable->GetCellsX(), 1));
    for (const auto& [theIndex, theIDs] : inOrder.mSectors) {
      // The quotient is capped so that a huge saved index does not turn negative in the cast; a
      // cell that is not found is skipped.
      RTSRegion<KDComplexUnit>* const theSector = theTable->GetRegion(
          static_cast<int32_t>(theIndex % theCellsX), static_cast<int32_t>(std::min(theIndex / theCellsX, 0x7fffffffu)));
      if (theSector == nullptr) continue;
      std::vector<KDComplexUnit*> theUnits;
      for (const uint32_t theID : theIDs) {
        auto* const theUnit = dynamic_cast<KDUnit*>(FindUnit(theID));
        // An ID without a complex unit is passed on as null, which keeps the list as long as the
        // saved one.
        theUnits.push_back(theUnit != nullptr ? theUnit->mComplexUnit : nullptr);
      }
      theSector->SetOrder(theUnits);
    }
  }
  const uint32_t theSide = static_cast<uint32_t>(std::max(theMap->GetTilesPerSide(), 1));
  for (const auto& [theIndex, theIDs] : inOrder.mTiles) {
    RTSTile* const theTile = theMap->GetTile(static_cast<int32_t>(theIndex % theSide),
                                             static_cast<int32_t>(std::min(theIndex / theSide, 0x7fffffffu)));
    if (theTile == nullptr) continue;
    std::vector<RTSUnit*> theUnits;
    for (const uint32_t theID : theIDs) theUnits.push_back(FindUnit(theID));
    theTile->SetUnitOrder(theUnits);
  }
}

// All checks come before the first relink, so a false result leaves the list untouched. The saved
// order must name exactly the linked units, once each, with columns that do not fall.
bool KDWorld::RestoreUnitListOrder(const std::vector<uint32_t>& inOrder) {
  std::vector<RTSUnit*> theLinked;
  for (RTSUnit* theUnit = GetFirstUnit(); theUnit != nullptr; theUnit = NextOf(theUnit)) theLinked.push_back(theUnit);
  if (theLinked.size() != inOrder.size()) return false;
  std::map<uint32_t, RTSUnit*> theByID;
  for (RTSUnit* theUnit : theLinked) {
    // Two linked units with the same ID could not be told apart by the saved order.
    if (!theByID.emplace(theUnit->mUnitID, theUnit).second) return false;
  }
  std::vector<RTSUnit*> theOrdered;
  theOrdered.reserve(inOrder.size());
  for (const uint32_t theID : inOrder) {
    const auto theFound = theByID.find(theID);
    if (theFound == theByID.end() || theFound->second == nullptr) return false;
    // Searches walk the list by column: the saved order may only settle ties.
    if (!theOrdered.empty() && theOrdered.back()->mTileX > theFound->second->mTileX) return false;
    theOrdered.push_back(theFound->second);
    // Marks the unit as used, so a repeated ID fails the null test above.
    theFound->second = nullptr;
  }
  RTSUnit* thePlace = &mUnitListHead;
  for (RTSUnit* theUnit : theOrdered) {
    // Units already in place are not touched. To turn A, B, C into A, C, B, just C is moved behind
    // A; B then follows C by itself.
    if (PreviousOf(theUnit) != thePlace) {
      theUnit->UnlinkFromWorldList();
      theUnit->LinkToWorldList(thePlace);
    }
    thePlace = theUnit;
  }
  return true;
}

// ------------------------------------------------ gather counts and rubble

// A unit without workers has no entry: asking leaves none behind, and the
// last worker leaving removes it, so that a loaded game (which keeps only
// the counts) checks the same as the one saved.
int32_t KDWorld::GetUnitCounter(const RTSUnit* inUnit) {
  const auto theEntry = mGatherCounts.find(IDOf(inUnit));
  return theEntry != mGatherCounts.end() ? theEntry->second : 0;
}

// The first worker creates the entry, which starts at 0 and becomes 1.
void KDWorld::IncrementUnitCounter(const RTSUnit* inUnit) { ++mGatherCounts[IDOf(inUnit)]; }

void KDWorld::DecrementUnitCounter(const RTSUnit* inUnit) {
  const auto theEntry = mGatherCounts.find(IDOf(inUnit));
  if (theEntry == mGatherCounts.end()) return;
  // A count of 1 is erased rather than lowered to 0.
  if (theEntry->second > 1) {
    --theEntry->second;
  } else {
    mGatherCounts.erase(theEntry);
  }
}

int32_t KDWorld::GetUnitMarker(const RTSUnit* inUnit) {
  if (!ESVerify(inUnit != nullptr)) return 0;
  // Unlike the gather counts, asking here leaves an entry of 0 behind for a unit that had none.
  return mRubbleAmounts[inUnit->mUnitID];
}

void KDWorld::SetUnitMarker(RTSUnit* inUnit, int32_t inAmount) {
  if (!ESVerify(inUnit != nullptr)) return;
  // A first amount is just stored. The effect is stopped only when an existing entry is set to 0,
  // and that entry stays in the map.
  const auto [theEntry, theInserted] = mRubbleAmounts.try_emplace(inUnit->mUnitID, inAmount);
  if (theInserted) return;
  theEntry->second = inAmount;
  if (inAmount == 0) {
    if (auto* theGameUnit = dynamic_cast<KDUnit*>(inUnit)) theGameUnit->StopEffect(kRubbleEffectEvent);
  }
}

// ------------------------------------------------------------------ sight

void KDWorld::RestoreAllVisibility() {
  // The counterpart of RemoveAllVisibility. Sight ranges are to change between the two calls, so
  // that the sight taken away is the sight given under the old ranges.
  for (RTSUnit* theUnit = GetFirstUnit(); theUnit != nullptr; theUnit = NextOf(theUnit)) theUnit->AddVisibilityHere();
  if (gCalamityManager != nullptr) gCalamityManager->ShowAllCalamityAreas();
}

void KDWorld::RemoveAllVisibility() {
  for (RTSUnit* theUnit = GetFirstUnit(); theUnit != nullptr; theUnit = NextOf(theUnit)) {
    theUnit->RemoveVisibilityHere();
  }
  if (gCalamityManager != nullptr) gCalamityManager->HideAllCalamityAreas();
}

void KDWorld::GetUnitsInDragRectangle(const GERectangle& inRectangle, const GE2DPoint& inPoint,
                                      std::vector<uint32_t>& outIDs, uint8_t& outOwner) {
  outIDs.clear();
  const KDPlayer* const theLocal = GetLocalPlayer();
  // The local player's number holds for their own units and for an empty result; it is replaced
  // below if another unit is picked.
  outOwner = theLocal != nullptr ? static_cast<uint8_t>(theLocal->GetNumber()) : 0;
  if (gUnitPicker == nullptr) return;
  if (theLocal != nullptr) {
    std::vector<KDUnit*> theOwn;
    gUnitPicker->PickUnitsOfClassInRectangle(inRectangle, inPoint, theLocal, 0, theOwn, false);
    for (const KDUnit* theUnit : theOwn) {
      if (theUnit != nullptr) outIDs.push_back(theUnit->mUnitID);
    }
    // Sorting brings repeated IDs together, which unique needs, and leaves the result in ascending
    // order.
    std::sort(outIDs.begin(), outIDs.end());
    outIDs.erase(std::unique(outIDs.begin(), outIDs.end()), outIDs.end());
    if (!outIDs.empty()) return;
  }
  // No own unit inside: the box marks the one unit nearest where it began.
  std::vector<uint32_t> theAny;
  gUnitPicker->PickUnitsInRectangle(inRectangle, 0, theAny, false);
  const GEViewport& theViewport = KDRenderObject::GetGameViewport();
  const KDUnit* theNearest = nullptr;
  float theBest = 0.0f;
  for (uint32_t theID : theAny) {
    const auto* const theUnit = dynamic_cast<const KDUnit*>(FindUnit(theID));
    // Units without hit points and units that do not project into the viewport cannot be picked.
    if (theUnit == nullptr || theUnit->mHitPoints < 1) continue;
    GE2DPoint thePixel;
    if (!theViewport.ConvertWorldToPixel(theUnit->GetPosition(), thePixel)) continue;
    // Squared pixel distance is enough for comparing: 3 across and 4 down give 25, with no root
    // taken.
    const float theDistance = (thePixel.x - inPoint.x) * (thePixel.x - inPoint.x) +
                              (thePixel.y - inPoint.y) * (thePixel.y - inPoint.y);
    // The first candidate is taken whatever its distance, as theBest means nothing before that. At
    // equal distance the earlier one stays.
    if (theNearest == nullptr || theDistance < theBest) {
      theNearest = theUnit;
      theBest = theDistance;
    }
  }
  if (theNearest == nullptr) return;
  outIDs.push_back(theNearest->mUnitID);
  const KDPlayer* const theOwner = theNearest->GetOwner();
  outOwner = theOwner != nullptr ? static_cast<uint8_t>(theOwner->GetNumber()) : 0;
}
