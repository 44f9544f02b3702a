// A computer player's resource centre: its sites and main building, its
// point, the building sites it offers and its record.
#include "kadrel/ai/KDCPResourceCenter.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// OnUnitAdded takes a class as a drop-off when flag 7 is set and flag 23 is clear; a class
// carrying both is turned down.
constexpr uint32_t kkdcpDropoffFlag = 7;
constexpr uint32_t kkdcpNotDropoffFlag = 23;
// The comparison is strict: a house offset by (6, 7) gives 85 and counts, one offset by (6, 8)
// gives exactly 100 and does not.
constexpr int32_t kkdcpHouseNear = 100;  ///< squared tiles from the main building

// An id that finds nothing, or finds something that is not a KDUnit, comes back as null, so
// callers must test the result.
KDUnit* FindCentreUnit(uint32_t inID) {
  if (inID == KDCPResourceCenter::kNone) return nullptr;
  return dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
}


U2DPoint UnitTile(const KDUnit& inUnit) { return {inUnit.mTileX, inUnit.mTileY}; }

// Side length in tiles, never below 1: an unknown class or a footprint of 0 is placed as a single
// tile.
int32_t Footprint(int32_t inClassID) {
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  return theClass != nullptr ? std::max(theClass->mFootprintSize, 1) : 1;
}

/// The unit's tile plus half its footprint.
U2DPoint CentreOf(const KDUnit& inUnit) {
  // Integer division: footprint 5 at tile 10 gives 12, and so does footprint 4. A unit without a
  // class keeps its own tile.
  const int32_t theHalf = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mFootprintSize / 2 : 0;
  return {inUnit.mTileX + theHalf, inUnit.mTileY + theHalf};
}

bool TileIsFree(const U2DPoint& inTile) {
  std::vector<KDUnit*> theUnits;
  return KDCollectUnitsOnTile(inTile.mX, inTile.mY, theUnits, true) == 0;
}

// A non-null result also proves that inPlayer is non-null; FindTowerSite and FindHouseSite rely on
// this when they use mPlayer untested.
KDCPBuildManager* BuildManagerOf(const KDComputerPlayer* inPlayer) {
  if (inPlayer == nullptr || inPlayer->mCivilizationManager == nullptr) return nullptr;
  return inPlayer->mCivilizationManager->mBuildManager.get();
}

}  // namespace

// The first site goes through AddSite like later ones and lands at index 0, where it anchors the
// point for as long as it is the only living site.
KDCPResourceCenter::KDCPResourceCenter(KDComputerPlayer* inPlayer, KDUnit* inFirstSite) : mPlayer(inPlayer) {
  if (inFirstSite != nullptr) AddSite(inFirstSite);
}

// Appends without looking for the id, so a caller that must not list a site twice has to ask
// HasSite first.
void KDCPResourceCenter::AddSite(KDUnit* inUnit) {
  if (inUnit != nullptr) mSites.push_back(inUnit->mUnitID);
}

bool KDCPResourceCenter::HasSite(const KDUnit* inUnit) const {
  return inUnit != nullptr && std::find(mSites.begin(), mSites.end(), inUnit->mUnitID) != mSites.end();
}

bool KDCPResourceCenter::IsSuspended() const { return KDGetGameClock() < mSuspendedUntil; }

// A short suspension ends at the current clock, and IsSuspended tests strictly less than, so
// Suspend(false) in effect lifts a suspension that is running.
void KDCPResourceCenter::Suspend(bool inLong) { mSuspendedUntil = KDGetGameClock() + (inLong ? kLongSuspension : 0u); }

// Ids that no longer find a unit are skipped but stay in mSites, so the result may be shorter than
// mSites, or empty.
void KDCPResourceCenter::GetSites(std::vector<KDUnit*>& outSites) const {
  outSites.clear();
  for (uint32_t theID : mSites) {
    if (KDUnit* const theUnit = FindCentreUnit(theID); theUnit != nullptr) outSites.push_back(theUnit);
  }
}

KDUnit* KDCPResourceCenter::GetMainBuilding() const { return FindCentreUnit(mMainBuilding); }

void KDCPResourceCenter::SetMainBuilding(KDUnit* inUnit) { mMainBuilding = inUnit != nullptr ? inUnit->mUnitID : kNone; }

// Looks at the class alone: a living site with nothing left still counts here, while
// GetBestSiteOfKind passes it over.
bool KDCPResourceCenter::HoldsResourceKind(int32_t inKind) const {
  std::vector<KDUnit*> theSites;
  GetSites(theSites);
  return std::any_of(theSites.begin(), theSites.end(), [inKind](const KDUnit* inSite) {
    return inSite->mUnitClass != nullptr && inSite->mUnitClass->mResourceType == inKind;
  });
}

KDUnit* KDCPResourceCenter::GetBestSiteOfKind(int32_t inKind) const {
  std::vector<KDUnit*> theSites;
  GetSites(theSites);
  KDUnit* theBest = nullptr;
  for (KDUnit* theSite : theSites) {
    if (theSite->mUnitClass == nullptr || theSite->mUnitClass->mResourceType != inKind) continue;
    if (theSite->mResourceAmount <= 0) continue;
    // Strictly greater, so of two sites with equal amounts the earlier in list order wins.
    if (theBest == nullptr || theSite->mResourceAmount > theBest->mResourceAmount) theBest = theSite;
  }
  return theBest;
}

// Compares squared distances, which avoids a root. With a maximum of 12 the limit is 144, so a
// unit exactly 12 tiles away in a straight line is outside. Without a player the limit is 0 and no
// unit passes.
bool KDCPResourceCenter::IsNearCenterPoint(const KDUnit& inUnit) const {
  U2DPoint thePoint{KDCPBuildManager::kUnset, KDCPBuildManager::kUnset};
  if (!FindCenterPoint(thePoint)) return false;
  const int32_t d = mPlayer != nullptr ? mPlayer->mResourceToDropoffMaximumDistance : 0;
  return KDCPSquaredDistance(thePoint, UnitTile(inUnit)) < d * d;
}

// FindCenterPoint's result is dropped on purpose: on failure the point keeps kUnset in both
// coordinates, and callers have to expect that value.
U2DPoint KDCPResourceCenter::GetLocation() const {
  U2DPoint thePoint{KDCPBuildManager::kUnset, KDCPBuildManager::kUnset};
  FindCenterPoint(thePoint);
  return thePoint;
}

// Keeps the main building and the house count in step with new units. The drop-off part runs
// first, so the house part below already measures from a main building chosen in the same call.
void KDCPResourceCenter::OnUnitAdded(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  KDUnitClass& theClass = *inUnit->mUnitClass;
  if (inUnit->GetOwner() == mPlayer && theClass.TestFlag(kkdcpDropoffFlag) &&
      !theClass.TestFlag(kkdcpNotDropoffFlag)) {
    const int32_t d = mPlayer != nullptr ? mPlayer->mResourceToDropoffMaximumDistance : 0;
    if (KDUnit* const theMain = GetMainBuilding(); theMain != nullptr) {
      // Starting from the main building's own tile means that if no point is found its distance is
      // 0, and the new unit cannot replace it.
      U2DPoint c = UnitTile(*theMain);
      FindCenterPoint(c);
      if (KDCPSquaredDistance(UnitTile(*inUnit), c) < KDCPSquaredDistance(UnitTile(*theMain), c)) SetMainBuilding(inUnit);
    } else {
      std::vector<KDUnit*> theSites;
      GetSites(theSites);
      // Without a main building, one site closer than the drop-off distance is enough to make the
      // new unit the main building.
      for (const KDUnit* theSite : theSites) {
        if (KDCPSquaredDistance(UnitTile(*theSite), UnitTile(*inUnit)) < d * d) {
          SetMainBuilding(inUnit);
          break;
        }
      }
    }
    // A new drop-off of this player ends the suspension, whether or not it became the main
    // building.
    mSuspendedUntil = KDGetGameClock();
  }
  if (mPlayer != nullptr && theClass.mClassID == mPlayer->GetCivSpecificUnitClassID(28) && mPopulationFlag != 0) {
    if (KDUnit* const theMain = GetMainBuilding();
        theMain != nullptr && KDCPSquaredDistance(UnitTile(*theMain), UnitTile(*inUnit)) < kkdcpHouseNear) {
      ++mHouseCount;
    }
  }
}

// Sites need no work here, because GetSites skips ids that no longer find a unit. The test for a
// positive count keeps mHouseCount from going below zero.
void KDCPResourceCenter::OnUnitRemoved(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  if (inUnit->mUnitID == mMainBuilding) mMainBuilding = kNone;
  if (mPlayer != nullptr && inUnit->mUnitClass != nullptr &&
      inUnit->mUnitClass->mClassID == mPlayer->GetCivSpecificUnitClassID(28) && mHouseCount > 0) {
    --mHouseCount;
  }
}

// Builds a list of candidate tiles in order of preference and returns the first one that exists on
// the map, is free and is no edge tile. With two or more living sites the candidates surround the
// middle of their bounding box; otherwise they surround the single site or, failing that, the main
// building.
bool KDCPResourceCenter::FindCenterPoint(U2DPoint& outPoint) const {
  std::vector<KDUnit*> theSites;
  GetSites(theSites);
  std::vector<U2DPoint> theCandidates;
  if (theSites.size() >= 2) {
    int32_t x0 = theSites[0]->mTileX, x1 = x0, y0 = theSites[0]->mTileY, y1 = y0;
    for (const KDUnit* theSite : theSites) {
      x0 = std::min(x0, theSite->mTileX);
      x1 = std::max(x1, theSite->mTileX);
      y0 = std::min(y0, theSite->mTileY);
      y1 = std::max(y1, theSite->mTileY);
    }
    const U2DPoint c{(x0 + x1) / 2, (y0 + y1) / 2};
    // Sites at (10, 20) and (30, 26) give the middle (20, 23) and a reach of 10 tiles. Sites close
    // together still get a reach of 5.
    KDGetTilesInSquare(c.mX, c.mY, std::max((x1 - x0) / 2, 5), true, theCandidates);
    // The stable sort keeps tiles of equal distance in the order they were collected, so the same
    // sites and map lead to the same point.
    std::stable_sort(theCandidates.begin(), theCandidates.end(), [&c](const U2DPoint& a, const U2DPoint& b) {
      return KDCPSquaredDistance(a, c) < KDCPSquaredDistance(b, c);
    });
  } else {
    const KDUnit* const theAnchor = !theSites.empty() ? theSites[0] : GetMainBuilding();
    if (theAnchor == nullptr) return false;
    const int32_t theSize = theAnchor->mUnitClass != nullptr ? std::max(theAnchor->mUnitClass->mFootprintSize, 1) : 1;
    const GE2DPoint theOrigin{static_cast<float>(theAnchor->mTileX), static_cast<float>(theAnchor->mTileY)};
    KDCollectTilesAroundSquare(theAnchor->mTileX, theAnchor->mTileY, theSize, 1, true, false, theOrigin, theCandidates);
  }
  if (theCandidates.empty()) return false;
  const RTSMap* const theMap = gWorld.mMap;
  for (const U2DPoint& theTile : theCandidates) {
    if (theMap == nullptr || theMap->GetTile(theTile.mX, theTile.mY) == nullptr) continue;
    if (!TileIsFree(theTile) || theMap->GetTerrainMesh().GetIsEdgeTile(theTile.mX, theTile.mY)) continue;
    outPoint = theTile;
    return true;
  }
  // When each candidate is blocked, the preferred one is still returned: success means there is a
  // point, not that its tile is free.
  outPoint = theCandidates.front();
  return true;
}

// Tries the rings from inFirst to inLast, both included, and takes the first tile the build
// manager accepts. The order of the two bounds sets the direction: 2 to 11 searches outwards, 17
// to 2 searches inwards. outPoint is written only on success.
bool KDCPResourceCenter::FindRingSite(int32_t inClassID, const U2DPoint& inCentre, int32_t inFirst, int32_t inLast,
                                      const U2DPoint& inReference, U2DPoint& outPoint) const {
  const KDCPBuildManager* const theBuild = BuildManagerOf(mPlayer);
  if (theBuild == nullptr) return false;
  // The path area is read once at the centre, so each tile is checked against the area the centre
  // lies in, not its own.
  const uint16_t theArea = gContinentManager.GetPathAreaIdAtPoint(inCentre, 2);
  const int32_t theSize = Footprint(inClassID);
  const int32_t theStep = inFirst <= inLast ? 1 : -1;
  std::vector<U2DPoint> theRing;
  for (int32_t k = inFirst; theStep > 0 ? k <= inLast : k >= inLast; k += theStep) {
    KDGetTileRing(inCentre.mX, inCentre.mY, k, theRing);
    for (const U2DPoint& theTile : theRing) {
      if (theBuild->CanPlaceBuilding(theArea, inClassID, theTile, theSize, true, true, inReference)) {
        outPoint = theTile;
        return true;
      }
    }
  }
  return false;
}

// Searches around each site of resource type 5 or 4, from ring 2 outwards, and within a ring from
// the side facing the main building. A tile must pass the placement check and keep its distance
// from other towers.
bool KDCPResourceCenter::FindTowerSite(int32_t inClassID, U2DPoint& outPoint) const {
  const KDUnit* const theMain = GetMainBuilding();
  const KDCPBuildManager* const theBuild = BuildManagerOf(mPlayer);
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  if (theMain == nullptr || theBuild == nullptr || theClass == nullptr) return false;
  // The attack range without upgrades: the per-player upgrade records are
  // read once the player's improvements reach the computer player.
  const float r = theClass->mBaseRange;
  const float t = mPlayer->GetTowerBuildingModifier();
  const float theSpan = t * r;
  // The spacing is a squared distance: range 8 with modifier 1.5 gives a span of 12 and a spacing
  // of 144.
  const int32_t theSpacing = static_cast<int32_t>(theSpan * theSpan);
  const U2DPoint c = CentreOf(*theMain);
  const uint16_t theArea = gContinentManager.GetPathAreaIdAtPoint(c, 2);
  const int32_t theSize = Footprint(inClassID);
  // Rounds the range to the nearest whole tile, and the loop stops one ring short of it: range 8
  // tries rings 2 to 7, while a range below 2.5 tries none.
  const int32_t theLimit = static_cast<int32_t>(std::floor(r + 0.5f));
  std::vector<KDUnit*> theSites;
  GetSites(theSites);
  std::vector<U2DPoint> theRing;
  for (const KDUnit* theSite : theSites) {
    const int32_t theKind = theSite->mUnitClass != nullptr ? theSite->mUnitClass->mResourceType : 0;
    if (theKind != 5 && theKind != 4) continue;
    for (int32_t k = 2; k < theLimit; ++k) {
      KDGetTileRing(theSite->mTileX, theSite->mTileY, k, theRing);
      std::stable_sort(theRing.begin(), theRing.end(), [&c](const U2DPoint& a, const U2DPoint& b) {
        return KDCPSquaredDistance(a, c) < KDCPSquaredDistance(b, c);
      });
      // The three tiles nearest the main building stay open for its workers.
      const size_t theSkip = theRing.size() > 3 ? 3 : 0;
      for (size_t i = theSkip; i < theRing.size(); ++i) {
        if (!theBuild->CanPlaceBuilding(theArea, inClassID, theRing[i], theSize, true, true, UnitTile(*theMain))) continue;
        if (theBuild->HasTowerWithin(theRing[i].mX, theRing[i].mY, theSpacing)) continue;
        outPoint = theRing[i];
        return true;
      }
    }
  }
  return false;
}

// Prefers a place directly beside an existing house and falls back to rings around the main
// building if that is small enough. Two counts can stop it: the running mHouseCount and the living
// houses actually found nearby.
bool KDCPResourceCenter::FindHouseSite(int32_t inClassID, U2DPoint& outPoint) const {
  const KDUnit* const theMain = GetMainBuilding();
  const KDCPBuildManager* const theBuild = BuildManagerOf(mPlayer);
  if (theMain == nullptr || theBuild == nullptr) return false;
  const int32_t theLimit = KDIsDeathMatchGame() ? 8 : 4;
  if (mHouseCount >= theLimit) return false;
  std::vector<KDUnit*> theSites;
  GetSites(theSites);
  const U2DPoint theAnchor = !theSites.empty() ? UnitTile(*theSites[0]) : UnitTile(*theMain);
  const uint16_t theArea = gContinentManager.GetPathAreaIdAtPoint(theAnchor, 2);
  const U2DPoint c = CentreOf(*theMain);
  const int32_t theSize = Footprint(inClassID);
  std::vector<KDUnit*> theHouses;
  KDCollectPlayerUnitsOfClass(inClassID, mPlayer->GetNumber(), theHouses, false, false);
  // Keeps living houses in a 20 by 20 box: with c at (50, 50), tiles 40 to 59 on both axes.
  std::erase_if(theHouses, [&c](const KDUnit* h) {
    return h->mHitPoints <= 0 || h->mTileX < c.mX - 10 || h->mTileX > c.mX + 9 || h->mTileY < c.mY - 10 ||
           h->mTileY > c.mY + 9;
  });
  if (static_cast<int32_t>(theHouses.size()) >= theLimit) return false;
  // Keeps room around the sites: the distance between centres, cut to whole tiles, must reach the
  // site's footprint plus 2. For footprint 2 that is 4, so a squared distance of 15 fails and 16
  // passes. With no sites it holds for each tile.
  const auto FarFromSites = [&theSites, theSize](const U2DPoint& inTile) {
    const U2DPoint theCentre{inTile.mX + theSize / 2, inTile.mY + theSize / 2};
    return std::all_of(theSites.begin(), theSites.end(), [&theCentre](const KDUnit* s) {
      const int32_t theFoot = s->mUnitClass != nullptr ? s->mUnitClass->mFootprintSize : 1;
      const int32_t theDistance =
          static_cast<int32_t>(std::sqrt(static_cast<float>(KDCPSquaredDistance(CentreOf(*s), theCentre))));
      return theDistance >= theFoot + 2;
    });
  };
  const auto Fits = [&](const U2DPoint& inTile, const U2DPoint& inReference) {
    return theBuild->CanPlaceBuilding(theArea, inClassID, inTile, theSize, false, true, inReference) &&
           TileIsFree(inTile) && FarFromSites(inTile);
  };
  std::vector<U2DPoint> theCandidates;
  for (const KDUnit* h : theHouses) {
    // Steps by one whole footprint so that the new house touches the old one: size 2 at (20, 20)
    // offers (18, 20), (22, 20), (20, 22) and (20, 18).
    for (const U2DPoint theStep : {U2DPoint{-theSize, 0}, U2DPoint{theSize, 0}, U2DPoint{0, theSize}, U2DPoint{0, -theSize}}) {
      const U2DPoint p{h->mTileX + theStep.mX, h->mTileY + theStep.mY};
      // New houses must start in the inner 10 by 10 box, although the houses they join may stand
      // in the wider one.
      if (p.mX >= c.mX - 5 && p.mX <= c.mX + 4 && p.mY >= c.mY - 5 && p.mY <= c.mY + 4) theCandidates.push_back(p);
    }
  }
  // The random number is drawn even when there are no candidates. Making the draw conditional
  // would change how many numbers are taken from the synchronized generator.
  KDShuffleBySeed(theCandidates, static_cast<uint32_t>(KDSynchronizedRandomInt(0, 0x7FFFFFFF)));
  const U2DPoint theNoReference{-1, -1};
  for (const U2DPoint& p : theCandidates) {
    if (Fits(p, theNoReference)) {
      outPoint = p;
      return true;
    }
  }
  const int32_t theMainSize = theMain->mUnitClass != nullptr ? theMain->mUnitClass->mFootprintSize : 1;
  if (theMainSize >= 3) return false;
  std::vector<U2DPoint> theRing;
  // Works inwards and stops before the main building's size: size 2 tries ring 3 only, size 1
  // tries rings 3 and 2.
  for (int32_t k = 3; k > theMainSize; --k) {
    KDGetTileRing(c.mX, c.mY, k, theRing);
    for (const U2DPoint& p : theRing) {
      if (Fits(p, theAnchor)) {
        outPoint = p;
        return true;
      }
    }
  }
  return false;
}

// Picks the search by class: towers and houses have their own, the listed defines need a main
// building, and other classes use rings from 2 outwards around the point.
bool KDCPResourceCenter::FindBuildingSite(int32_t inClassID, U2DPoint& outPoint) const {
  if (mPlayer == nullptr) return false;
  const auto Define = [this](int32_t n) { return mPlayer->GetCivSpecificUnitClassID(n); };
  const int32_t d = mPlayer->mResourceToDropoffMaximumDistance;
  if (inClassID == Define(16) || inClassID == Define(40)) return FindTowerSite(inClassID, outPoint);
  if (inClassID == Define(28)) return FindHouseSite(inClassID, outPoint);
  // Mining camps need the camp class's accepted unit set and the worker
  // counts, which the gathering work brings; until then no camp is placed.
  if (inClassID == Define(38) || inClassID == 1855 || inClassID == 765) return false;
  for (int32_t n : {5, 4, 6, 8, 7, 31, 30, 32, 10, 9}) {
    if (inClassID != Define(n)) continue;
    if (GetMainBuilding() == nullptr) return false;
    U2DPoint p{KDCPBuildManager::kUnset, KDCPBuildManager::kUnset};
    if (mSites.empty()) {
      // The starting position is only a fallback: FindCenterPoint overwrites it when it finds a
      // point, and if both leave p unset the search is given up.
      if (const KDCPBuildManager* theBuild = BuildManagerOf(mPlayer); theBuild != nullptr)
        p = theBuild->GetStartingPosition();
      FindCenterPoint(p);
      if (p.mX == KDCPBuildManager::kUnset) return false;
      return FindRingSite(inClassID, p, 5, d + 4, p, outPoint);
    }
    if (!FindCenterPoint(p)) return false;
    // From the outside in, which leaves the ground next to the sites until last: a maximum
    // distance of 12 tries rings 17 down to 2.
    return FindRingSite(inClassID, p, d + 5, 2, p, outPoint);
  }
  U2DPoint p{};
  if (!FindCenterPoint(p)) return false;
  return FindRingSite(inClassID, p, 2, d - 1, p, outPoint);
}

// ------------------------------------------------------------ the record
ESResult KDCPResourceCenter::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  std::vector<KDUnit*> theSites;
  GetSites(theSites);
  ESResult r = outFile.Write(static_cast<uint32_t>(theSites.size()));
  for (const KDUnit* theSite : theSites) {
    if (r == keseOK) r = outFile.Write(theSite->mUnitID);
  }
  const KDUnit* const theMain = GetMainBuilding();
  if (r == keseOK) r = outFile.Write(theMain != nullptr ? static_cast<int32_t>(theMain->mUnitID) : -1);
  if (r == keseOK) r = outFile.Write(mPopulationFlag);
  // Saved relative to the clock, and negative once the suspension has run out: until 5000 at clock
  // 8000 is written as -3000.
  if (r == keseOK) r = outFile.Write(static_cast<int32_t>(mSuspendedUntil - KDGetGameClock()));
  if (r == keseOK) r = outFile.Write(mHouseCount);
  return r;
}

// Reads the fields in the order Persist wrote them; after the first error nothing more is read.
// The ids are not looked up and the wait is still relative, so RepairPointers must follow before
// the centre is used.
ESResult KDCPResourceCenter::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // A count the rest of the file cannot hold is refused before anything is
  // made for it.
  if (r == keseOK && theCount > inFile.GetRemaining() / 4) r = keseCorruptData;
  if (r == keseOK) mSites.assign(theCount, kNone);
  for (uint32_t& theID : mSites) {
    if (r == keseOK) r = inFile.Read(theID);
  }
  int32_t theMain = -1;
  if (r == keseOK) r = inFile.Read(theMain);
  if (r == keseOK) mMainBuilding = theMain < 0 ? kNone : static_cast<uint32_t>(theMain);
  if (r == keseOK) r = inFile.Read(mPopulationFlag);
  int32_t theWait = 0;
  if (r == keseOK) r = inFile.Read(theWait);
  // A wait is never longer than the long suspension.
  if (r == keseOK) mSuspendedUntil = static_cast<uint32_t>(std::min<int64_t>(theWait, kLongSuspension));
  if (r == keseOK) r = inFile.Read(mHouseCount);
  return r;
}

// Call once after Restore, when the units can be found. It drops sites that are gone, lack a
// complex unit or are listed twice, and keeps the order of the rest.
ESResult KDCPResourceCenter::RepairPointers(uint32_t, uint32_t) {
  std::vector<uint32_t> theKept;
  for (uint32_t theID : mSites) {
    const KDUnit* const theUnit = FindCentreUnit(theID);
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) continue;
    if (std::find(theKept.begin(), theKept.end(), theID) == theKept.end()) theKept.push_back(theID);
  }
  mSites = std::move(theKept);
  if (const KDUnit* theMain = FindCentreUnit(mMainBuilding); theMain == nullptr || theMain->mComplexUnit == nullptr)
    mMainBuilding = kNone;
  // Turns the saved wait back into a clock time; a second call would add the clock again and
  // lengthen the suspension.
  mSuspendedUntil += KDGetGameClock();
  return keseOK;
}

// The unsigned sum may wrap, and the order of the sites does not affect it. mExpand is included
// although the record leaves it out, so the mark must be set again before sums are compared after
// loading.
uint32_t KDCPResourceCenter::GetChecksum() const {
  uint32_t theSum = mSuspendedUntil + static_cast<uint32_t>(mHouseCount) + mPopulationFlag + mExpand + mMainBuilding;
  for (uint32_t theID : mSites) theSum += theID;
  return theSum;
}
