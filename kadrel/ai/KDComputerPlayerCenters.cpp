// The computer player's resource centres: the resource sites near home
// gathered into centres, kept up to date, marked for expansion outward from
// home as the expansion distance grows; and the few queries on them.
#include <algorithm>
#include <cmath>
#include <map>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// CollectResourceSites only counts units of this class and does not gather them as sites, so they
// reach the centres' logic as a number alone.
constexpr int32_t kkdcpFishClass = 315;
constexpr int32_t kkdcpSiteClass = 55;
constexpr int32_t kkdcpFishForFishing = 9;  ///< more fish than this favour fishing on water maps


}  // namespace

bool KDComputerPlayer::IsWaterMap() const {
  return mMapKind == 27003 || mMapKind == 27004 || mMapKind == 27005 || mMapKind == 27008 || mMapKind == 27011;
}

bool KDComputerPlayer::IsNotOpenMap() const {
  // This is not the opposite of IsWaterMap: kind 27006 is in neither list, so it is no water map
  // and still counts as not open. A kind missing from this list is taken as not open.
  return mMapKind != 27001 && mMapKind != 27002 && mMapKind != 27010 && mMapKind != 27018;
}

// Neither pointer is tested, so the civilization manager and its build manager must exist before
// any of the methods that ask for the starting position run.
KDCPBuildManager& KDComputerPlayer::GetBuildManager() const { return *mCivilizationManager->mBuildManager; }

bool KDComputerPlayer::IsReachableFromHome(const U2DPoint& inTile) const {
  const KDCPBuildManager& theBuild = GetBuildManager();
  const KDAIContinent* const theHome = gContinentManager.GetContinentAtPoint(theBuild.GetStartingPosition());
  const KDAIContinent* const theThere = gContinentManager.GetContinentAtPoint(inTile);
  // A point without a continent counts as unreachable, and so does everything when home itself has
  // none. Two points on one continent need no link, so the walker's terrain mask matters only
  // between different continents.
  if (theHome == nullptr || theThere == nullptr) return false;
  if (theHome == theThere) return true;
  const KDUnitClass* const theWalker = KDGetUnitClass(GetCivSpecificUnitClassID(0));
  return gContinentManager.AreContinentsLinked(theHome, theThere, theWalker != nullptr ? theWalker->GetTerrainMask() : 0);
}

uint16_t KDComputerPlayer::GetDominantArea(const KDUnit& inUnit) const {
  std::vector<U2DPoint> theRing;
  // The area is judged from the tiles of the ring around the unit, by majority, and not from one
  // tile alone. Tiles with area 0 are not counted, so 0 comes back only when no ring tile has an
  // area.
  KDGetTileRing(inUnit.mTileX, inUnit.mTileY, 1, theRing);
  std::map<uint16_t, int32_t> theCounts;
  for (const U2DPoint& p : theRing) {
    const uint16_t theArea = gContinentManager.GetPathAreaIdAtPoint(p, 2);
    if (theArea != 0) ++theCounts[theArea];
  }
  uint16_t theBest = 0;
  int32_t theBestCount = 0;
  for (const auto& [theArea, theCount] : theCounts) {  // ascending ids: the lowest wins a tie
    // The strict comparison is what lets the first of several equal counts stand: with area 3 on
    // four tiles and area 7 on four, 3 is taken first and 7 does not replace it.
    if (theCount > theBestCount) {
      theBest = theArea;
      theBestCount = theCount;
    }
  }
  return theBest;
}

void KDComputerPlayer::CollectResourceSites(std::vector<KDUnit*>& outSites, int32_t& outFishCount) const {
  outSites.clear();
  outFishCount = 0;
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  // Both outputs are reset before this return, so a caller gets an empty list and no fish, never
  // leftovers from an earlier call.
  if (theNature == nullptr) return;
  const U2DPoint theHome = GetBuildManager().GetStartingPosition();
  const uint16_t theHomeArea = gContinentManager.GetPathAreaIdAtPoint(theHome, 2);
  const bool theWater = IsWaterMap();
  for (RTSUnit* theEntry = theNature->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const theUnit = dynamic_cast<KDUnit*>(theEntry);
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mResourceAmount <= 0) continue;
    const KDUnitClass& theClass = *theUnit->mUnitClass;
    // Fish are counted before the area test, so the count covers the whole map and not just the
    // waters near home. Fish with nothing left were already skipped above.
    if (theClass.mClassID == kkdcpFishClass) {
      ++outFishCount;
      continue;
    }
    if (theClass.mResourceType != 4 && theClass.mResourceType != 5 && theClass.mClassID != kkdcpSiteClass) continue;
    // On a land map each site must share the home's path area. On a water map only sites reachable
    // from home must; a site across unlinked water is kept, and BuildResourceCenters leaves its
    // centre unmarked.
    const bool theNeedsArea = !theWater || IsReachableFromHome({theUnit->mTileX, theUnit->mTileY});
    if (theNeedsArea && GetDominantArea(*theUnit) != theHomeArea) continue;
    outSites.push_back(theUnit);
  }
}

void KDComputerPlayer::SortResourceCenters() {
  const U2DPoint theHome = GetBuildManager().GetStartingPosition();
  // Squared distances order the same as true ones, so no root is needed. The stable sort keeps
  // centres at equal distance in their present order, which makes the result the same on every
  // run.
  std::stable_sort(mResourceCenters.begin(), mResourceCenters.end(), [&theHome](const auto& a, const auto& b) {
    return KDCPSquaredDistance(a->GetLocation(), theHome) < KDCPSquaredDistance(b->GetLocation(), theHome);
  });
}

int32_t KDComputerPlayer::DistanceFromHome(const KDCPResourceCenter& inCentre) const {
  const int32_t theSquared = KDCPSquaredDistance(inCentre.GetLocation(), GetBuildManager().GetStartingPosition());
  // The fraction is cut off, not rounded: a squared distance of 50 has the root 7.07 and gives 7.
  return static_cast<int32_t>(std::sqrt(static_cast<float>(theSquared)));
}

void KDComputerPlayer::BuildResourceCenters() {
  if (!GetBuildManager().HasStartingPosition() || gWorld.GetKDPlayer(0) == nullptr) return;
  std::vector<KDUnit*> theSites;
  int32_t theFish = 0;
  CollectResourceSites(theSites, theFish);
  for (KDUnit* theSite : theSites) {
    // A site joins the first centre in list order that accepts it, and founds a new one only when
    // none does. The order of nature's units therefore shapes the centres.
    const auto theTaker = std::find_if(mResourceCenters.begin(), mResourceCenters.end(),
                                       [theSite](const auto& c) { return c->Accepts(*theSite); });
    if (theTaker != mResourceCenters.end()) {
      (*theTaker)->AddSite(theSite);
    } else {
      mResourceCenters.push_back(std::make_unique<KDCPResourceCenter>(this, theSite));
    }
  }
  SortResourceCenters();
  std::vector<KDUnit*> theTowns;
  mCivilizationManager->mTrainingManager->GetUnitsOfClass(GetCivSpecificUnitClassID(4), theTowns);
  if (!theTowns.empty()) {
    KDUnit* const theTown = theTowns.front();
    // The list was just sorted, so the front centre is the nearest to home. It is offered the town
    // first; if the town did not become its main building, the town gets a centre of its own at
    // the front.
    if (!mResourceCenters.empty()) mResourceCenters.front()->OnUnitAdded(theTown);
    if (mResourceCenters.empty() || mResourceCenters.front()->GetMainBuilding() != theTown) {
      auto theCentre = std::make_unique<KDCPResourceCenter>(this);
      theCentre->SetMainBuilding(theTown);
      mResourceCenters.insert(mResourceCenters.begin(), std::move(theCentre));
    }
  }
  const U2DPoint theHome = GetBuildManager().GetStartingPosition();
  float theFarthest = -1.0f;
  // Player 0 is nature and is left out. Each human player's first unit stands for that player's
  // position, and the farthest one sets the step.
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers && p < RTSWorld::kMaxPlayers; ++p) {
    const KDPlayer* const theOther = gWorld.GetKDPlayer(p);
    if (theOther == nullptr || !theOther->IsHuman() || theOther->GetFirstUnit() == nullptr) continue;
    const RTSUnit* const theFirst = theOther->GetFirstUnit();
    const float theDistance =
        std::sqrt(static_cast<float>(KDCPSquaredDistance({theFirst->mTileX, theFirst->mTileY}, theHome)));
    theFarthest = std::max(theFarthest, theDistance);
  }
  // The step is a tenth of that distance, rounded half up: 84 gives 8 and 87 gives 9. Without a
  // human player the distance stays at -1 and the step is 0, so CheckExpansion then never moves
  // its limit.
  mExpansionAmount = theFarthest < 0.0f ? 0 : static_cast<int32_t>(std::floor(theFarthest * 0.1f + 0.5f));
  bool theGold = false, theStone = false, theFood = false;
  for (const auto& theCentre : mResourceCenters) {
    const bool theUnreachable = IsWaterMap() && !IsReachableFromHome(theCentre->GetLocation());
    // Centres are marked in list order until gold, stone and food are all covered. The test comes
    // before the marking, so the centre that completes the three is still marked. Each marked
    // centre overwrites the expansion distance, and the last one decides it.
    if ((theGold && theStone && theFood) || theUnreachable) {
      theCentre->mExpand = 0;
    } else {
      theCentre->mExpand = 1;
      theGold = theGold || theCentre->HoldsResourceKind(5);
      theStone = theStone || theCentre->HoldsResourceKind(4);
      theFood = theFood || theCentre->HoldsResourceKind(2);
      mNextExpansionDistance = DistanceFromHome(*theCentre) + mExpansionAmount;
    }
    theCentre->Suspend(false);
  }
  mFavorFishingOverFarming = theFish > kkdcpFishForFishing && IsWaterMap() ? 1 : 0;
}

void KDComputerPlayer::RefreshResourceCenters() {
  if (!GetBuildManager().HasStartingPosition()) return;
  std::vector<KDUnit*> theSites;
  int32_t theFish = 0;
  CollectResourceSites(theSites, theFish);
  std::erase_if(theSites, [this](const KDUnit* s) { return FindResourceCenterOfSite(s) != nullptr; });
  // The predicate also does the adding. It runs once for each remaining site, so a site is added
  // to one centre and leaves the list in the same step.
  std::erase_if(theSites, [this](KDUnit* s) {
    for (const auto& theCentre : mResourceCenters) {
      if (theCentre->Accepts(*s)) {
        theCentre->AddSite(s);
        return true;
      }
    }
    return false;
  });
  // Each round founds a centre on the first leftover site and lets it take the others it accepts.
  // The founder is erased before that, or it would be offered to its own centre again.
  while (!theSites.empty()) {
    auto theCentre = std::make_unique<KDCPResourceCenter>(this, theSites.front());
    theSites.erase(theSites.begin());
    std::erase_if(theSites, [&theCentre](KDUnit* s) {
      if (!theCentre->Accepts(*s)) return false;
      theCentre->AddSite(s);
      return true;
    });
    theCentre->mExpand = 0;
    mResourceCenters.push_back(std::move(theCentre));
  }
  SortResourceCenters();
  const auto theMarked =
      std::find_if(mResourceCenters.begin(), mResourceCenters.end(), [](const auto& c) { return c->mExpand != 0; });
  if (theMarked != mResourceCenters.end()) {
    // A new centre nearer than the first marked one would otherwise stay unmarked although
    // expansion has already passed it.
    for (auto c = mResourceCenters.begin(); c != theMarked; ++c) (*c)->mExpand = 1;
  }
  // Only a single unmarked centre between two marked ones is filled in; of marks 1, 0, 0, 1 both
  // zeros stay. Writing i + 1 < size keeps an empty list from wrapping around.
  for (size_t i = 1; i + 1 < mResourceCenters.size(); ++i) {
    if (mResourceCenters[i]->mExpand == 0 && mResourceCenters[i - 1]->mExpand != 0 &&
        mResourceCenters[i + 1]->mExpand != 0)
      mResourceCenters[i]->mExpand = 1;
  }
}

void KDComputerPlayer::CheckExpansion() {
  if (GetBuildManager().HasStartingPosition()) {
    for (const auto& theCentre : mResourceCenters) {
      if (theCentre->mExpand != 0) continue;
      // The walk relies on the order by distance and ends at the first unmarked centre at or past
      // the limit. With a limit of 30 and a step of 8, a centre at 29 is marked now and one at 30
      // on the next call, when the limit is 38.
      if (DistanceFromHome(*theCentre) >= mNextExpansionDistance) break;
      if (IsWaterMap() && IsOtherTownOnArea(*theCentre)) break;
      theCentre->mExpand = 1;
    }
  }
  mNextExpansionDistance += mExpansionAmount;
}

bool KDComputerPlayer::IsOtherTownOnArea(const KDCPResourceCenter& inCentre) const {
  const uint16_t theArea = gContinentManager.GetPathAreaIdAtPoint(inCentre.GetLocation(), 2);
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers && p < RTSWorld::kMaxPlayers; ++p) {
    if (p == mNumber) continue;
    std::vector<KDUnit*> theTowns;
    KDCollectPlayerUnitsOfClass(GetCivSpecificUnitClassID(4), p, theTowns, false, false);
    // By unit id, the order every machine shares.
    std::sort(theTowns.begin(), theTowns.end(), [](const KDUnit* a, const KDUnit* b) { return a->mUnitID < b->mUnitID; });
    // The town with the lowest unit id stands for its player, and its path area is compared with
    // the centre's.
    if (!theTowns.empty() &&
        gContinentManager.GetPathAreaIdAtPoint({theTowns.front()->mTileX, theTowns.front()->mTileY}, 2) == theArea)
      return true;
  }
  return false;
}

KDCPResourceCenter* KDComputerPlayer::GetResourceCenter(size_t inIndex) const {
  return inIndex < mResourceCenters.size() ? mResourceCenters[inIndex].get() : nullptr;
}

KDCPResourceCenter* KDComputerPlayer::FindResourceCenterOfSite(const KDUnit* inSite) const {
  for (const auto& theCentre : mResourceCenters) {
    if (theCentre->HasSite(inSite)) return theCentre.get();
  }
  return nullptr;
}

void KDComputerPlayer::ResetResourceCenterWait(const KDUnit* inBuilding) {
  for (const auto& theCentre : mResourceCenters) {
    // The null test keeps a null argument from matching a centre that has no main building.
    if (inBuilding != nullptr && theCentre->GetMainBuilding() == inBuilding) {
      theCentre->Suspend(false);
      return;
    }
  }
}
