// The player's towns: assigning buildings, merging, rebuilding after a load
// or a new analysis, the roads of every update and the town look-ups.
#include <algorithm>
#include <cmath>
#include <string>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

U2DPoint UnitTileOf(const KDUnit& inUnit) { return U2DPoint{inUnit.mTileX, inUnit.mTileY}; }

/// The unit's tile, or its rounded position when it stands off the map.
U2DPoint UnitPlaceOf(const KDUnit& inUnit) {
  if (inUnit.mTileX != kRTSOffMap && inUnit.mTileY != kRTSOffMap) return UnitTileOf(inUnit);
  // Adding a half before floor rounds halves upwards on both sides of zero: 2.5 becomes 3 and -1.5
  // becomes -1.
  return U2DPoint{static_cast<int32_t>(std::floor(inUnit.mPosition.x + 0.5f)),
                  static_cast<int32_t>(std::floor(inUnit.mPosition.y + 0.5f))};
}

}  // namespace

// Looks up the record of the unit's class in its owner's own technology tree. Null when the unit
// has no owner or class, or the owner has no tree.
const KDTechTreeNode* KDUnitGetOwnerDatabaseRecord(const KDUnit& inUnit) {
  const auto* const theOwner = static_cast<const KDPlayer*>(inUnit.mPlayer);
  if (theOwner == nullptr || theOwner->mTechTree == nullptr || inUnit.mUnitClass == nullptr) return nullptr;
  return theOwner->mTechTree->GetDatabaseRecord(inUnit.mUnitClass->mTechTreeID);
}

void KDPlayer::PrepareForGame() {
  // A loaded game's herds link their animals once these stand with their
  // hit points again.
  if (gWorld.mLoadingSavedGame) RelinkHerds();
  RefreshUnitTechnologyRecords();
}

void KDPlayer::RecomputeUnitTechnologyRecords() {
  // Each unit keeps its class's technology record in its owner's tree copy
  // (derived, never saved); a refilled copy holds new records.
  for (RTSUnit* theUnit = GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
    // A null result is stored as well, so no pointer into the replaced tree copy stays behind.
    if (theComplex != nullptr) theComplex->mTechnologyRecord = KDUnitGetOwnerDatabaseRecord(*theComplex);
  }
}

void KDPlayer::RefreshUnitTechnologyRecords() {
  // The copy made for this game replaced the records.
  RecomputeUnitTechnologyRecords();
  if (!gWorld.mTrackAreas) {
    // Without area tracking no towns are built, so the records read from a saved game are dropped.
    mRestoredTowns.clear();
    return;
  }
  // Nature's placed animals gather into herds; a loaded game's came back
  // with their records.
  if (mNumber == 0 && !gWorld.mLoadingSavedGame) RebuildHerds();
  RebuildTowns();
}

// A building that no town accepts founds a new one. If one town accepts it, it joins that town; if
// several do, they are first merged into one. False means the unit is no town building or the town
// refused it.
bool KDPlayer::AssignBuildingToTown(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mComplexUnit == nullptr || !KDTown::IsTownBuilding(*inUnit)) return false;
  KDComplexUnit& theUnit = *inUnit->mComplexUnit;
  std::vector<KDTown*> theCandidates;
  for (auto theTown = mTowns.rbegin(); theTown != mTowns.rend(); ++theTown) {
    if ((*theTown)->AcceptsBuilding(theUnit)) theCandidates.push_back(*theTown);
  }
  if (theCandidates.empty()) {
    // The raised serial becomes the town's ID. It stays used up even if the building is refused
    // below.
    auto* const theTown = new KDTown(this, ++gWorld.mTownSerial);
    theTown->SetSerial(gContinentManager.NextAreaSerial());
    gContinentManager.RegisterArea(theTown);
    if (!theTown->AddBuilding(theUnit)) {
      // The new town is not yet in mTowns or mTownsByID, so only its area registration has to be
      // undone before the delete.
      gContinentManager.UnregisterArea(theTown);
      delete theTown;
      return false;
    }
    mTownsByID.emplace(theTown->GetTownID(), theTown);
    mTowns.push_back(theTown);
    return true;
  }
  // The town with the most tiles stays; among equals the oldest one.
  KDTown* theKept = theCandidates.front();
  for (KDTown* theTown : theCandidates) {
    // New towns are appended to mTowns, so an earlier place means an older town. Among candidates
    // with 40, 60 and 60 points, the 60 that stands first in mTowns is kept.
    const auto thePlace = [this](const KDTown* inTown) { return std::find(mTowns.begin(), mTowns.end(), inTown); };
    if (theTown->GetPointCount() > theKept->GetPointCount() ||
        (theTown->GetPointCount() == theKept->GetPointCount() && thePlace(theTown) < thePlace(theKept))) {
      theKept = theTown;
    }
  }
  for (KDTown* theTown : theCandidates) {
    if (theTown == theKept) continue;
    // The merge reads the other town, so it comes first. Then every reference to that town is
    // removed before it is deleted. The loop runs over theCandidates, so erasing from mTowns does
    // not disturb it.
    theKept->MergeFrom(*theTown);
    gContinentManager.UnregisterArea(theTown);
    mTownsByID.erase(theTown->GetTownID());
    std::erase(mTowns, theTown);
    delete theTown;
  }
  return theKept->AddBuilding(theUnit);
}

void KDPlayer::RemoveUnitFromTowns(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // Runs backwards by index, because erasing entry i moves only entries already visited.
  for (size_t i = mTowns.size(); i-- > 0;) {
    KDTown* const theTown = mTowns[i];
    if (!theTown->HasBuilding(inUnit->mUnitID)) continue;
    theTown->RemoveBuilding(*inUnit);
    // A town lives only as long as it has points; losing its last one removes it from the area
    // registry and both look-ups.
    if (theTown->GetPointCount() != 0) continue;
    gContinentManager.UnregisterArea(theTown);
    mTownsByID.erase(theTown->GetTownID());
    mTowns.erase(mTowns.begin() + static_cast<std::ptrdiff_t>(i));
    delete theTown;
  }
}

void KDPlayer::RestoreSavedTowns() {
  std::vector<SavedTown> theSaved;
  // The swap empties the member, so the records are used once and a second call finds none.
  theSaved.swap(mRestoredTowns);
  // The serial is only ever raised. With 12 saved and 9 in the world it becomes 12, and the next
  // new town gets 13, clear of the restored IDs.
  if (mRestoredTownSerial > gWorld.mTownSerial) gWorld.mTownSerial = mRestoredTownSerial;
  mRestoredTownSerial = -1;
  for (const SavedTown& theRecord : theSaved) {
    // A town ID already in use is skipped, so the first record with that ID wins.
    if (mTownsByID.contains(theRecord.mTownID)) continue;
    auto* const theTown = new KDTown(this, theRecord.mTownID);
    theTown->SetSerial(gContinentManager.NextAreaSerial());
    gContinentManager.RegisterArea(theTown);
    for (const uint32_t theID : theRecord.mBuildingIDs) {
      auto* const theUnit = static_cast<KDUnit*>(FindUnitByID(theID));
      // Saved IDs that no longer lead to a complex unit of this player are passed over.
      if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mPlayer != this) continue;
      // A building already held by a town in mTowns stays there and is not joined to a second one.
      const bool theListed = std::any_of(mTowns.begin(), mTowns.end(), [theID](const KDTown* inTown) { return inTown->HasBuilding(theID); });
      if (!theListed) theTown->RejoinBuilding(*theUnit->mComplexUnit);
    }
    // None of the saved buildings gave this town any points, so it is dropped before it enters the
    // look-ups.
    if (theTown->GetPointCount() == 0) {
      gContinentManager.UnregisterArea(theTown);
      delete theTown;
      continue;
    }
    mTownsByID.emplace(theTown->GetTownID(), theTown);
    mTowns.push_back(theTown);
  }
}

void KDPlayer::RebuildTowns() {
  // A loaded game's towns come back as saved. Where the file holds them,
  // they are the game's towns: a building none of them held (a site not
  // yet joined) stays out, as it was. An older file's buildings are
  // gathered as any other below.
  if (gWorld.mLoadingSavedGame) {
    // Must be read before RestoreSavedTowns, which sets the serial back to -1, the mark for a file
    // without towns.
    const bool theFileHeldTowns = mRestoredTownSerial >= 0;
    RestoreSavedTowns();
    if (theFileHeldTowns) return;
  }
  // Buildings are collected first and assigned afterwards, so the hull test below sees only towns
  // that stood before this pass. A building inside the hull of a town founded in this pass still
  // gets assigned.
  std::vector<KDUnit*> theBuildings;
  ForEachOwnUnit([&](KDUnit& inUnit) {
    KDComplexUnit* const theUnit = inUnit.mComplexUnit;
    // Units held in a container are left out.
    if (theUnit == nullptr || theUnit->mContainer != nullptr || !KDTown::IsBuildingClass(inUnit.mUnitClass)) return;
    const U2DPoint thePlace = UnitPlaceOf(inUnit);
    if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(thePlace.mX, thePlace.mY) == nullptr) return;
    if (FindTownAtPoint(thePlace) != nullptr) return;
    theBuildings.push_back(&inUnit);
  });
  // Assigned last to first; this order decides which building founds a town and which ID that town
  // gets.
  for (auto theUnit = theBuildings.rbegin(); theUnit != theBuildings.rend(); ++theUnit) AssignBuildingToTown(*theUnit);
}

// Starts from nothing, unlike RebuildTowns, which keeps existing towns. The town serial is not set
// back, so the new towns get new IDs. Player 0 ends up with none.
void KDPlayer::RebuildAllTowns() {
  DeleteTowns();
  if (mNumber == 0) return;
  ForEachOwnUnit([this](KDUnit& inUnit) {
    if (inUnit.mComplexUnit != nullptr) AssignBuildingToTown(&inUnit);
  });
}

void KDPlayer::UpdateTownRoads() {
  // A town's roads may merge nothing away, but work on a copy all the same.
  const std::vector<KDTown*> theTowns = mTowns;
  for (KDTown* theTown : theTowns) theTown->ProcessPendingRoads();
}

void KDPlayer::UpdateAllCoastal() {
  for (KDTown* theTown : mTowns) theTown->UpdateCoastal();
}

void KDPlayer::ReregisterTowns() {
  for (KDTown* theTown : mTowns) {
    gContinentManager.UnregisterArea(theTown);
    // The serial changes only while the town is unregistered. New serials follow the order of
    // mTowns.
    theTown->SetSerial(gContinentManager.NextAreaSerial());
    gContinentManager.RegisterArea(theTown);
  }
}

void KDPlayer::DeleteTowns() {
  std::vector<KDTown*> theTowns;
  // The member lists are emptied before the first delete, so a look-up made while the towns go
  // away finds none of them.
  theTowns.swap(mTowns);
  mTownsByID.clear();
  for (KDTown* theTown : theTowns) {
    gContinentManager.UnregisterArea(theTown);
    delete theTown;
  }
}

KDTown* KDPlayer::FindTownByID(int32_t inTownID) const {
  for (KDTown* theTown : mTowns) {
    if (theTown->GetTownID() == inTownID) return theTown;
  }
  return nullptr;
}

// Searches newest first, so where hulls overlap the newest town is returned.
KDTown* KDPlayer::FindTownAtPoint(const U2DPoint& inPoint) const {
  for (auto theTown = mTowns.rbegin(); theTown != mTowns.rend(); ++theTown) {
    if ((*theTown)->HullContains(inPoint)) return *theTown;
  }
  return nullptr;
}

KDTown* KDPlayer::FindTownOfUnit(const KDUnit& inUnit) const { return FindTownAtPoint(UnitTileOf(inUnit)); }

// Matches only the exact tiles of a town's patrol goals, not its hull; 0 means no town has a goal
// there.
int32_t KDPlayer::FindTownIDAtTile(int32_t inX, int32_t inY) const {
  for (const KDTown* theTown : mTowns) {
    for (const U2DPoint& theGoal : theTown->mPatrolGoals) {
      if (theGoal.mX == inX && theGoal.mY == inY) return theTown->GetTownID();
    }
  }
  return 0;
}

KDTown* KDPlayer::FindNearestTown(const U2DPoint& inPoint, bool inSameContinent) const {
  KDTown* theNearest = nullptr;
  int64_t theBest = 0;
  const uint16_t theRegion = inSameContinent ? gContinentManager.GetRegionId(inPoint) : 0;
  for (auto theTown = mTowns.rbegin(); theTown != mTowns.rend(); ++theTown) {
    if (inSameContinent && (*theTown)->mRegionId != theRegion) continue;
    if ((*theTown)->GetPointCount() == 0) continue;
    const int64_t theDistance = (*theTown)->DistanceSquaredTo(inPoint);
    // The strict comparison keeps the first town met among equals, and the loop runs newest first:
    // at squared distances 25, 9, 9 the newer of the two nines wins.
    if (theNearest == nullptr || theDistance < theBest) {
      theNearest = *theTown;
      theBest = theDistance;
    }
  }
  return theNearest;
}

// A point inside a hull is returned unchanged. Otherwise the nearest town on any continent
// supplies its closest point. With no town to offer, the result is null and outPoint is left
// untouched.
KDTown* KDPlayer::FindTownForPoint(const U2DPoint& inPoint, U2DPoint& outPoint) const {
  if (KDTown* const theTown = FindTownAtPoint(inPoint)) {
    outPoint = inPoint;
    return theTown;
  }
  KDTown* const theNearest = FindNearestTown(inPoint, false);
  if (theNearest != nullptr) outPoint = theNearest->GetClosestPoint(inPoint);
  return theNearest;
}

// An unsigned sum that may wrap. Addition ignores order, so the same towns and herds listed
// differently give the same value.
uint32_t KDPlayer::GetTownAndHerdSyncValue() const {
  uint32_t theSum = 0;
  for (const KDTown* theTown : mTowns) theSum += static_cast<uint32_t>(theTown->GetSyncValue());
  for (const KDHerd* theHerd : mHerds) theSum += theHerd->GetChecksum();
  return theSum;
}

void KDPlayer::DumpTownsAndHerds(std::string& ioText) const {
  for (const KDTown* theTown : mTowns) theTown->DumpOOSInformation(ioText);
  for (const KDHerd* theHerd : mHerds) theHerd->DumpOOSInformation(ioText);
}
