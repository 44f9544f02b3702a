// The build manager's site searches: each kind of building has its rule
// (around home, on the shore, at the resource centres, by the towers), and
// each ends in the placement test. Orders are fixed; a shuffle draws from
// the synchronized generator.
#include <algorithm>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

// A dock at (dx, dy) blocks a shore tile when dx² + dy² is at most this: 8 tiles straight away
// gives 64 and blocks, 9 gives 81 and does not.
constexpr int32_t kkdcpDockSpacing = 75;  ///< squared tiles between docks

// A missing class or a footprint of 0 counts as 1, so the margins are added to a size of at least
// one tile.
int32_t FootprintOf(int32_t inType) {
  const KDUnitClass* const theClass = KDGetUnitClass(inType);
  return theClass != nullptr ? std::max(theClass->mFootprintSize, 1) : 1;
}

}  // namespace

// The first matching rule decides and no other is tried when its search fails, so the order of the
// tests matters. False means either that no rule covers the type or that its search found no site.
bool KDCPBuildManager::FindBuildLocation(int32_t inType, U2DPoint& outPoint) {
  const KDUnitClass* const theClass = KDGetUnitClass(inType);
  if (theClass == nullptr) return false;
  const int32_t theSize = FootprintOf(inType);
  const KDTechTreeNode* const theNode =
      mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->GetDatabaseRecord(theClass->mTechTreeID) : nullptr;
  const auto Is = [&](std::initializer_list<int32_t> inDefines) {
    // Define turns a define number into this player's own class ID, so inType is compared with
    // class IDs and not with the numbers listed.
    return std::any_of(inDefines.begin(), inDefines.end(), [&](int32_t n) { return inType == Define(n); });
  };
  // This test looks at the tech tree node's kind and comes before the define tests, so a kind 4
  // class goes around the start even if a later rule also names it.
  if (theNode != nullptr && theNode->GetKind() == 4) return SearchAroundStart(inType, 10, outPoint);
  if (Is({11})) return SearchShore(inType, theSize, outPoint);
  if (Is({20, 10, 5, 28}) || inType == 1855 || inType == 765) return SearchAtResourceCentres(inType, outPoint);
  if (Is({6, 8, 7, 9, 31, 30, 32})) return SearchResourceCentresInTurn(inType, outPoint);
  if (Is({16, 40})) return SearchTowerSite(inType, outPoint);
  if (Is({37})) return SearchNearTowers(inType, theSize, outPoint);
  if (Is({38})) return SearchAnyActiveResourceCentre(inType, outPoint);
  // Defines 39 (away from the centres), 12 (a clear lane) and 21 (the
  // resource manager's one candidate) wait for the managers they need.
  return false;
}

// Rings of tiles are tried outward from the starting position, so the nearest ring with room wins.
// Placement is tested against the path area under the start.
bool KDCPBuildManager::SearchAroundStart(int32_t inType, int32_t inMargin, U2DPoint& outPoint) const {
  if (!HasStartingPosition()) return false;
  const int32_t s = FootprintOf(inType);
  const uint16_t a = gContinentManager.GetPathAreaIdAtPoint(mStartingPosition, 2);
  const RTSMap* const theMap = gWorld.mMap;
  // Without a map the width counts as 0.
  const int32_t theMapSize = theMap != nullptr ? theMap->GetWidth() : 0;
  const bool theSmall = mPlayer->mMapKind == 27004 || mPlayer->mMapKind == 27010 || theMapSize <= kkdcpSmallMap;
  const int32_t theFirstMargin = theSmall ? 1 : inMargin;
  const int32_t theLastMargin = theSmall ? 1 : 5;
  const int32_t theRings = theSmall ? 24 : 49;
  std::vector<U2DPoint> theRing;
  for (int32_t r = 1; r <= theRings; ++r) {
    KDGetTileRing(mStartingPosition.mX, mStartingPosition.mY, r, theRing);
    // An empty ring ends the whole search; larger rings are not tried.
    if (theRing.empty()) return false;
    for (const U2DPoint& t : theRing) {
      // The margin shrinks before the tile changes: on a large map with inMargin 10 each tile is
      // tried with 10, 9, 8, 7, 6 and 5. A near tile with a narrow margin therefore beats a
      // farther one with a wide margin. On a small map only margin 1 is tried.
      for (int32_t j = theFirstMargin; j >= theLastMargin; --j) {
        if (CanPlaceBuilding(a, inType, t, s + j, false, true, mStartingPosition)) {
          // The test covered s + j tiles, so the point moves in by half the margin: j = 10 moves
          // it 5 tiles, j = 7 moves it 3.
          outPoint = {t.mX + j / 2, t.mY + j / 2};
          return true;
        }
      }
    }
  }
  return false;
}

// Tiles are taken in the order of mShoreTiles, and a tile needs room as well as a builder for it.
// The cheap distance test comes first, so the placement test and the builder search run only for
// tiles far enough from the player's docks.
bool KDCPBuildManager::SearchShore(int32_t inType, int32_t inSize, U2DPoint& outPoint) const {
  if (mShoreTiles.empty()) return false;
  const uint16_t a = gContinentManager.GetPathAreaIdAtPoint(mStartingPosition, 2);
  std::vector<KDUnit*> theDocks;
  KDCollectPlayerUnitsOfClass(Define(11), mPlayer->GetNumber(), theDocks, false, false);
  const KDCPTrainingManager& theTraining = *mCivilization->mTrainingManager;
  for (const U2DPoint& t : mShoreTiles) {
    const bool theNearDock = std::any_of(theDocks.begin(), theDocks.end(), [&t](const KDUnit* d) {
      const int32_t dx = d->mTileX - t.mX;
      const int32_t dy = d->mTileY - t.mY;
      return dx * dx + dy * dy <= kkdcpDockSpacing;
    });
    if (theNearDock) continue;
    if (CanPlaceBuilding(a, inType, t, inSize, false, true, mStartingPosition) &&
        theTraining.FindBuilder(t, inType) != nullptr) {
      outPoint = t;
      return true;
    }
  }
  return false;
}

// The filters and the reversal work on a local list of borrowed pointers, leaving the player's own
// order untouched for the searches that count on it. Define 28 passes through unfiltered, and
// unlike the other centre searches this one does not look at mExpand.
bool KDCPBuildManager::SearchAtResourceCentres(int32_t inType, U2DPoint& outPoint) const {
  std::vector<const KDCPResourceCenter*> theCentres;
  for (const auto& theCentre : mPlayer->mResourceCenters) theCentres.push_back(theCentre.get());
  if (inType == Define(5)) {
    std::erase_if(theCentres, [](const KDCPResourceCenter* c) { return c->HasTown(); });
  } else if (inType == 1855 || inType == 765) {
    std::erase_if(theCentres, [](const KDCPResourceCenter* c) { return !c->HasTown(); });
    // The last centre in the player's list is tried first for these two classes.
    std::reverse(theCentres.begin(), theCentres.end());
  } else if (inType == Define(20) || inType == Define(10)) {
    // Ordered by how many of their resources already lie under the player's
    // protecting effect; no tile is protected until area effects exist, so
    // the list order stands.
    std::erase_if(theCentres, [](const KDCPResourceCenter* c) { return !c->HasTown(); });
  }
  for (const KDCPResourceCenter* theCentre : theCentres) {
    if (theCentre->FindBuildingSite(inType, outPoint)) return true;
  }
  return false;
}

// Takes the centres in rotation so that successive buildings spread out. With four centres and the
// index at 2 the order is 2, 3, 0, 1; a site at 3 moves the index to 0. When no centre has a site
// the index stays where it was.
bool KDCPBuildManager::SearchResourceCentresInTurn(int32_t inType, U2DPoint& outPoint) {
  const auto& theCentres = mPlayer->mResourceCenters;
  const int32_t n = static_cast<int32_t>(theCentres.size());
  if (n == 0) return false;
  // A list that shrank below the index starts again at its first centre.
  const int32_t theStart = mResourceCenterIndex >= 0 && mResourceCenterIndex < n ? mResourceCenterIndex : 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = (theStart + k) % n;
    const KDCPResourceCenter& theCentre = *theCentres[static_cast<size_t>(i)];
    if (theCentre.mExpand != 0 && theCentre.FindBuildingSite(inType, outPoint)) {
      mResourceCenterIndex = (i + 1) % n;
      return true;
    }
  }
  return false;
}

// Keeps no index: each call begins at the first centre, so early centres fill up before later ones
// are used.
bool KDCPBuildManager::SearchAnyActiveResourceCentre(int32_t inType, U2DPoint& outPoint) const {
  for (const auto& theCentre : mPlayer->mResourceCenters) {
    if (theCentre->mExpand != 0 && theCentre->FindBuildingSite(inType, outPoint)) return true;
  }
  return false;
}

bool KDCPBuildManager::SearchTowerSite(int32_t inType, U2DPoint& outPoint) const {
  if (!HasStartingPosition()) return false;
  // The resource-centre stage: the towers guard the centres' mines. The
  // town-region, gate and chokepoint stages come with the regions' border
  // tiles, the wall manager's gates and the towns.
  for (const auto& theCentre : mPlayer->mResourceCenters) {
    if (theCentre->mExpand == 0 || !theCentre->HasTown() || theCentre->IsSuspended()) continue;
    if (theCentre->FindBuildingSite(inType, outPoint)) return true;
  }
  return false;
}

// Looks for a tower that has no building of this type within its range yet, and takes a random
// free tile inside that range.
bool KDCPBuildManager::SearchNearTowers(int32_t inType, int32_t inSize, U2DPoint& outPoint) const {
  std::vector<KDUnit*> theTowers;
  KDCollectPlayerUnitsOfClass(Define(16), mPlayer->GetNumber(), theTowers, false, false);
  std::vector<KDUnit*> theOwn;
  KDCollectPlayerUnitsOfClass(inType, mPlayer->GetNumber(), theOwn, false, false);
  std::vector<U2DPoint> theTiles;
  for (const KDUnit* u : theTowers) {
    // A tower without a class gets range 0, so only a building on its own tile covers it.
    const float r = u->mUnitClass != nullptr ? u->mUnitClass->mBaseRange : 0.0f;
    const bool theCovered = std::any_of(theOwn.begin(), theOwn.end(), [u, r](const KDUnit* o) {
      const float dx = static_cast<float>(o->mTileX - u->mTileX);
      const float dy = static_cast<float>(o->mTileY - u->mTileY);
      // Squares are compared to avoid a root: with range 5, an offset of (3, 4) gives 25 and still
      // counts as covered.
      return dx * dx + dy * dy <= r * r;
    });
    if (theCovered) continue;
    theTiles.clear();
    KDGetTilesInCircle(static_cast<float>(u->mTileX), static_cast<float>(u->mTileY), r, theTiles);
    // One synchronized number is drawn for each uncovered tower reached, even if none of its tiles
    // fits. Adding, dropping or moving this draw shifts the later ones.
    KDShuffleBySeed(theTiles, static_cast<uint32_t>(KDSynchronizedRandomInt(0, 0x7FFFFFFF)));
    const U2DPoint theTile{u->mTileX, u->mTileY};
    // The area comes from under the tower, not from the starting position, since a tower may stand
    // in another path area.
    const uint16_t theArea = gContinentManager.GetPathAreaIdAtPoint(theTile, 2);
    for (const U2DPoint& t : theTiles) {
      if (CanPlaceBuilding(theArea, inType, t, inSize, false, true, {-1, -1})) {
        outPoint = t;
        return true;
      }
    }
  }
  return false;
}
