// The resource manager's searches for food sites, game, fish, docks,
// drop-offs, trees and mines; the resource lists they walk; and the closer
// drop-off a gatherer may build when its walk is too long. Distances are
// squared tile distances; d is the player's resource-to-drop-off distance.
#include <algorithm>
#include <memory>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kRmsFoodSiteClass = 55;
constexpr int32_t kRmsAnimalFamily = 17;
constexpr int32_t kRmsFishFamily = 18;
constexpr int32_t kRmsCitizenKind = 6;
constexpr int32_t kRmsBlockingKind = 24;
constexpr int32_t kRmsDockSpacing = 64;         ///< squared tiles between a fish and an own dock
constexpr int32_t kRmsEnemyTownDistance = 100;  ///< squared tiles
// A forest at or below this many trees gets no drop-off of its own from CheckCloserDropoff: 4
// trees are refused, 5 are enough.
constexpr int32_t kRmsSmallForest = 4;
constexpr int32_t kRmsBuildAction = 8017;
constexpr int32_t kCivilizationWithTownCentreDropoff = 3;
constexpr int32_t kCivilizationBuildingAnywhere = 7;

U2DPoint RmsTileOf(const KDUnit& inUnit) { return {inUnit.mTileX, inUnit.mTileY}; }

/// The unit's tile plus half its class footprint.
U2DPoint RmsCentreOf(const KDUnit& inUnit) {
  // The half is an integer division, so a footprint of 5 moves the point by 2 tiles and a
  // footprint of 1 leaves it on the unit's own tile. A unit without a class is treated as having
  // no footprint.
  const int32_t theHalf = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mFootprintSize / 2 : 0;
  return {inUnit.mTileX + theHalf, inUnit.mTileY + theHalf};
}

// Adds up varieties 1 to 3. FindTree skips a forest when this sum is 0, and CheckCloserDropoff
// compares it with kRmsSmallForest.
int32_t RmsTreeCount(const KDAIForest& inForest) {
  return inForest.GetVarietyCount(1) + inForest.GetVarietyCount(2) + inForest.GetVarietyCount(3);
}

// A missing map or a tile outside it counts as blocked, so the searches drop such a site instead
// of sending a gatherer there.
bool RmsIsBlockedTerrain(const KDUnit& inUnit) {
  const RTSMap* const theMap = gWorld.mMap;
  const RTSTile* const theTile = theMap != nullptr ? theMap->GetTile(inUnit.mTileX, inUnit.mTileY) : nullptr;
  return theTile == nullptr || theTile->GetTerrainType() == 1;
}

bool RmsIsExplored(const KDUnit& inUnit, const KDPlayer& inPlayer) {
  const RTSMap* const theMap = gWorld.mMap;
  return theMap != nullptr && KDTileIsExploredBy(*theMap, theMap->GetTile(inUnit.mTileX, inUnit.mTileY), inPlayer);
}

/// The tile's continent is the start's or linked to it for the citizen.
bool RmsReachableFrom(const U2DPoint& inStart, const U2DPoint& inTile, const KDPlayer& inPlayer) {
  const KDAIContinent* const theHome = gContinentManager.GetContinentAtPoint(inStart);
  const KDAIContinent* const theThere = gContinentManager.GetContinentAtPoint(inTile);
  // A point without a continent is reachable from nowhere. This test has to come before the
  // comparison, or two unknown continents would pass as the same one.
  if (theHome == nullptr || theThere == nullptr) return false;
  if (theHome == theThere) return true;
  const KDUnitClass* const theWalker = KDGetUnitClass(inPlayer.GetCivSpecificUnitClassID(0));
  // The link is looked up with the terrain mask of the player's own version of class 0. If that
  // class isn't loaded, the mask is 0.
  return gContinentManager.AreContinentsLinked(theHome, theThere, theWalker != nullptr ? theWalker->GetTerrainMask() : 0);
}

// Compares path areas for plain equality and takes no account of linked continents, so it is a
// different test from RmsReachableFrom. The searches use it when a particular unit has to walk to
// the site.
bool RmsSameArea(const KDUnit& inA, const KDUnit& inB) {
  return gContinentManager.GetPathAreaIdAtPoint(RmsTileOf(inA), 2) == gContinentManager.GetPathAreaIdAtPoint(RmsTileOf(inB), 2);
}

/// Sorts the ids by the squared distance of their units from the point,
/// nearest first; equal distances keep their order.
void RmsSortByDistance(std::vector<uint32_t>& ioIDs, const U2DPoint& inFrom) {
  std::stable_sort(ioIDs.begin(), ioIDs.end(), [&inFrom](uint32_t a, uint32_t b) {
    const KDComplexUnit* const ua = KDCPResourceManager::FindUnit(a);
    const KDComplexUnit* const ub = KDCPResourceManager::FindUnit(b);
    // An id whose unit is gone gets the largest distance and so sorts to the end. Two such ids
    // compare as equal, which keeps the ordering consistent, as std::stable_sort requires.
    const int32_t da = ua != nullptr ? KDCPSquaredDistance(RmsTileOf(*ua), inFrom) : INT32_MAX;
    const int32_t db = ub != nullptr ? KDCPSquaredDistance(RmsTileOf(*ub), inFrom) : INT32_MAX;
    return da < db;
  });
}
}  // namespace

bool KDCPResourceManager::IsNearEnemyTown(const KDUnit& inSite) const {
  const KDComputerPlayer& p = Player();
  // Starts at 1 because player 0 owns the wild animals and fish, as RefreshResourceLists shows,
  // and has no place in a test for enemy towns.
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    const auto* const theOther = dynamic_cast<const KDPlayer*>(gWorld.GetPlayer(i));
    if (theOther == nullptr || theOther == &p || !p.IsHostileToward(i)) continue;
    const KDTown* const theTown = theOther->FindNearestTown(RmsTileOf(inSite), true);
    // The limit is inclusive. A town 6 tiles across and 8 down gives 36 + 64 = 100 and counts as
    // near; one 11 tiles away in a straight line gives 121 and doesn't.
    if (theTown != nullptr && theTown->DistanceSquaredTo(RmsTileOf(inSite)) <= kRmsEnemyTownDistance)
      return true;
  }
  return false;
}

// Picks the number that FindMine holds against MaxWorkers(): either the world's counter for the
// site or this player's own gatherers. The kind matters only for the second.
int32_t KDCPResourceManager::UnitsAtSite(const KDUnit& inSite, int32_t inKind, bool inUseWorldCounter) const {
  return inUseWorldCounter ? gWorld.GetUnitCounter(&inSite) : CountOwnGatherers(inKind, inSite);
}

// A mine is taken as soon as one unit on its tile has a class of the blocking kind, whoever owns
// that unit. FindMine asks this last, after the tests that need no collecting of units.
bool KDCPResourceManager::IsTakenMine(const KDUnit& inSite) const {
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(inSite.mTileX, inSite.mTileY, theUnits, true);
  return std::any_of(theUnits.begin(), theUnits.end(), [](const KDUnit* u) {
    return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->mKind == kRmsBlockingKind;
  });
}

// Walks the resource centres in their list order and returns the first acceptable site, so the
// order of the centres decides and not the distance. Each centre puts forward only its richest
// food site; if that one fails a test, the search moves on to the next centre.
KDComplexUnit* KDCPResourceManager::FindFoodSite(bool inRequireMainBuilding, bool inNearStart, const KDUnit* inUnit) const {
  // The near search measures from the start, so without a start it has no meaning. The wide search
  // still runs then, but without the distance limit below.
  if (inNearStart && !HasStart()) return nullptr;
  const KDComputerPlayer& p = Player();
  const int32_t d = DropoffDistance();
  // Factors 4 and 36 on a squared distance mean 2 and 6 times d. With d = 10 the limits are 400
  // and 3600, and a site exactly 20 tiles away already fails the near search because the test
  // below is strict.
  const int32_t theLimit = (inNearStart ? 4 : 36) * d * d;
  for (const auto& theCentre : p.mResourceCenters) {
    if (theCentre->IsSuspended()) continue;
    std::vector<KDUnit*> theSites;
    theCentre->GetSites(theSites);
    KDUnit* theBest = nullptr;
    for (KDUnit* s : theSites) {
      if (s->mUnitClass == nullptr || s->mUnitClass->mClassID != kRmsFoodSiteClass) continue;
      // Only a larger amount replaces the current best, so of two equally rich sites the one
      // listed first stays.
      if (theBest == nullptr || s->mResourceAmount > theBest->mResourceAmount) theBest = s;
    }
    if (theBest == nullptr || theBest->mComplexUnit == nullptr) continue;
    // With a unit given, the site must lie in that unit's own path area. Without one, it is enough
    // that a citizen could reach it from the start, and with no start either, reachability isn't
    // tested.
    if (inUnit != nullptr ? !RmsSameArea(*inUnit, *theBest) : (HasStart() && !RmsReachableFrom(Start(), RmsTileOf(*theBest), p))) continue;
    // An unexplored site ends the search: the centres beyond are no better known.
    if (!RmsIsExplored(*theBest, p)) return nullptr;
    if (gWorld.GetUnitCounter(theBest) >= MaxWorkers() || theBest->mResourceAmount < 1 || RmsIsBlockedTerrain(*theBest)) continue;
    if (inRequireMainBuilding && !theCentre->HasTown()) continue;
    if (mCivilization->mBuildManager->IsTileThreatened(RmsTileOf(*theBest))) continue;
    if (HasStart() && KDCPSquaredDistance(RmsTileOf(*theBest), Start()) >= theLimit) continue;
    return theBest->mComplexUnit;
  }
  return nullptr;
}

// RefreshResourceLists sorts mAnimals by distance from the start, so the animals come out nearest
// to the start first. The limit is measured from the nearest drop-off instead, because that is the
// way the food has to be carried.
void KDCPResourceManager::FindHuntableAnimals(int32_t inCount, bool inNear, std::vector<KDComplexUnit*>& outAnimals) const {
  outAnimals.clear();
  const KDComputerPlayer& p = Player();
  const int32_t d = DropoffDistance();
  const int32_t theLimit = (inNear ? 4 : 36) * d * d;
  for (uint32_t theID : mAnimals) {
    // The size is cast to signed so that a zero or negative count ends the loop at once with an
    // empty list. Compared as unsigned, a count of -1 would become a huge number.
    if (static_cast<int32_t>(outAnimals.size()) >= inCount) break;
    KDComplexUnit* const theAnimal = FindUnit(theID);
    // The list holds ids from the last refresh, and an animal may have died, been used up or
    // vanished since, so each one is looked up and tested again.
    if (theAnimal == nullptr || !theAnimal->mIsValid || theAnimal->mResourceAmount <= 0 || theAnimal->mHitPoints <= 0) continue;
    if (HasStart() && !RmsReachableFrom(Start(), RmsTileOf(*theAnimal), p)) continue;
    if (mCivilization->mBuildManager->IsTileThreatened(RmsTileOf(*theAnimal))) continue;
    const KDComplexUnit* const theDropoff = FindNearestDropoff(*theAnimal);
    // Without any drop-off no animal qualifies, as there would be nowhere to bring the food.
    if (theDropoff == nullptr || KDCPSquaredDistance(RmsTileOf(*theDropoff), RmsTileOf(*theAnimal)) >= theLimit) continue;
    outAnimals.push_back(theAnimal);
  }
}

// Prefers the nearest fish that is clear of all the player's docks and falls back on the nearest
// usable one. It sorts mFish in place, so the list keeps this dock's order until the next search
// or refresh; that is why the method can't be const.
KDComplexUnit* KDCPResourceManager::FindFishNearDock(const KDUnit* inDock) {
  if (inDock == nullptr) return nullptr;
  RmsSortByDistance(mFish, RmsTileOf(*inDock));
  std::vector<KDUnit*> theDocks;
  mCivilization->mTrainingManager->GetUnitsOfClass(Define(11), theDocks);
  const int32_t m = MaxWorkers();
  KDComplexUnit* theFallback = nullptr;
  for (uint32_t theID : mFish) {
    KDComplexUnit* const theFish = FindUnit(theID);
    if (theFish == nullptr || theFish->mResourceAmount <= 0 || gWorld.GetUnitCounter(theFish) >= m) continue;
    // A fish exactly 8 tiles from a dock gives 64 and isn't free, since the test asks for more
    // than kRmsDockSpacing. With no docks in the list all_of is true, and the first usable fish is
    // returned.
    const bool theFree = std::all_of(theDocks.begin(), theDocks.end(), [&](const KDUnit* inOwnDock) {
      return KDCPSquaredDistance(RmsTileOf(*inOwnDock), RmsTileOf(*theFish)) > kRmsDockSpacing;
    });
    if (theFree) return theFish;
    // The list is sorted, so the first usable fish that isn't free is also the nearest such fish.
    // Later ones must not overwrite it.
    if (theFallback == nullptr) theFallback = theFish;
  }
  return theFallback;
}

namespace {
// Compares squared distances between the units' tiles as the crow flies and doesn't ask whether
// the way is open. On equal distances the earlier unit wins, and a list without usable units gives
// null.
KDComplexUnit* RmsNearestOf(const std::vector<KDUnit*>& inUnits, const KDUnit& inFrom) {
  KDUnit* theBest = nullptr;
  int32_t theBestDistance = 0;
  for (KDUnit* u : inUnits) {
    if (u == nullptr || u->mComplexUnit == nullptr) continue;
    const int32_t theDistance = KDCPSquaredDistance(RmsTileOf(*u), RmsTileOf(inFrom));
    if (theBest == nullptr || theDistance < theBestDistance) {
      theBest = u;
      theBestDistance = theDistance;
    }
  }
  return theBest != nullptr ? theBest->mComplexUnit : nullptr;
}
}  // namespace

KDComplexUnit* KDCPResourceManager::FindNearestDock(const KDUnit& inUnit) const {
  std::vector<KDUnit*> theDocks;
  mCivilization->mTrainingManager->GetUnitsOfClass(Define(11), theDocks);
  return RmsNearestOf(theDocks, inUnit);
}

KDComplexUnit* KDCPResourceManager::FindNearestDropoff(const KDUnit& inUnit) const {
  std::vector<KDUnit*> theAll;
  std::vector<KDUnit*> theSome;
  // Both drop-off classes go into one list before the comparison, so the nearest of either is
  // found. Define 5 comes first and therefore wins when one of each is equally far.
  for (int32_t theDefine : {5, 4}) {
    mCivilization->mTrainingManager->GetUnitsOfClass(Define(theDefine), theSome);
    theAll.insert(theAll.end(), theSome.begin(), theSome.end());
  }
  return RmsNearestOf(theAll, inUnit);
}

// Goes through the forests nearest to the start first and looks only at the tile of each forest
// that is closest to the start. The unit is used to test the path area and doesn't affect which
// tree is nearest.
KDComplexUnit* KDCPResourceManager::FindTree(int32_t inCount, const KDUnit* inUnit) const {
  if (!HasStart()) return nullptr;
  for (uint16_t theID : mForests) {
    const KDAIForest* const theForest = gContinentManager.GetForestById(theID);
    if (theForest == nullptr || RmsTreeCount(*theForest) == 0) continue;
    // A forest with a single tree is passed over when eight or more gatherers are to be sent; with
    // seven it is still accepted.
    if (RmsTreeCount(*theForest) == 1 && inCount >= 8) continue;
    const U2DPoint theTile = theForest->GetClosestPoint(Start());
    if (inUnit != nullptr && gContinentManager.GetPathAreaIdAtPoint(RmsTileOf(*inUnit), 2) !=
                                 gContinentManager.GetPathAreaIdAtPoint(theTile, 2))
      continue;
    std::vector<KDUnit*> theUnits;
    // The forest gives only a tile, so the tree has to be found among the units standing there. If
    // none of them holds wood, the loop goes on to the next forest.
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (KDUnit* u : theUnits) {
      if (u != nullptr && u->mComplexUnit != nullptr && u->mUnitClass != nullptr && u->mUnitClass->mResourceType == kWood &&
          u->mResourceAmount > 0)
        return u->mComplexUnit;
    }
  }
  return nullptr;
}

KDComplexUnit* KDCPResourceManager::FindMine(int32_t inKind, const KDUnit* inUnit, bool inFromLast,
                                             bool inUseWorldCounter) const {
  const KDComputerPlayer& p = Player();
  const auto& theCentres = p.mResourceCenters;
  for (size_t i = 0; i < theCentres.size(); ++i) {
    // Walking from the last centre mirrors the index: with 3 centres, i = 0, 1, 2 visits 2, 1, 0.
    const KDCPResourceCenter& theCentre = *theCentres[inFromLast ? theCentres.size() - 1 - i : i];
    if (theCentre.mSites.empty() || theCentre.IsSuspended()) continue;
    KDUnit* const theSite = theCentre.GetBestSiteOfKind(inKind);
    if (theSite == nullptr || theSite->mComplexUnit == nullptr || !RmsIsExplored(*theSite, p)) continue;
    // The worker count and the remaining amount are cheap to read, so they come before the tests
    // that go through all players' towns or collect the units on a tile. A site already at
    // MaxWorkers() is full.
    if (UnitsAtSite(*theSite, inKind, inUseWorldCounter) >= MaxWorkers() || theSite->mResourceAmount <= 0) continue;
    if (RmsIsBlockedTerrain(*theSite) || mCivilization->mBuildManager->IsTileThreatened(RmsTileOf(*theSite))) continue;
    if (IsNearEnemyTown(*theSite)) continue;
    if (inUnit != nullptr && !RmsSameArea(*inUnit, *theSite)) continue;
    if (IsTakenMine(*theSite)) continue;
    return theSite->mComplexUnit;
  }
  return nullptr;
}

// Collects up to inCount finished units of the class behind Define(39) that have a world counter
// of zero. The caller may get fewer than it asked for, or none.
void KDCPResourceManager::CollectDefine21Sites(int32_t inCount, std::vector<KDUnit*>& outSites) const {
  outSites.clear();
  std::vector<KDUnit*> theFields;
  mCivilization->mTrainingManager->GetUnitsOfClass(Define(39), theFields);
  for (KDUnit* theField : theFields) {
    if (static_cast<int32_t>(outSites.size()) >= inCount) break;
    if (theField->mComplexUnit != nullptr && theField->mComplexUnit->mIsComplete != 0 && gWorld.GetUnitCounter(theField) == 0)
      outSites.push_back(theField);
  }
}

// Rebuilds the lists that FindTree, FindHuntableAnimals and FindFishNearDock walk. They hold ids
// and not pointers, so a forest or unit that disappears later is noticed when its id is looked up.
// Whatever appears after this call stays unknown to the searches until the next one.
void KDCPResourceManager::RefreshResourceLists() {
  mForests.clear();
  for (const KDAIForest* theForest : gContinentManager.GetForests()) {
    if (theForest != nullptr) mForests.push_back(theForest->GetForestId());
  }
  if (HasStart()) {
    const U2DPoint theStart = Start();
    // The comparator uses the looked-up forests without a null test. It relies on every id having
    // been read from the same manager just above, so nothing that removes forests may come between
    // the two steps.
    std::stable_sort(mForests.begin(), mForests.end(), [&theStart](uint16_t a, uint16_t b) {
      const KDAIForest* const fa = gContinentManager.GetForestById(a);
      const KDAIForest* const fb = gContinentManager.GetForestById(b);
      return KDCPSquaredDistance(fa->GetClosestPoint(theStart), theStart) <
             KDCPSquaredDistance(fb->GetClosestPoint(theStart), theStart);
    });
  }
  mAnimals.clear();
  mFish.clear();
  const RTSPlayer* const theNature = gWorld.GetPlayer(0);
  for (RTSUnit* theEntry = theNature != nullptr ? theNature->GetFirstUnit() : nullptr; theEntry != nullptr;
       theEntry = theEntry->mNextPlayerUnit) {
    const auto* const u = dynamic_cast<const KDUnit*>(theEntry);
    if (u == nullptr || u->mUnitClass == nullptr || u->mHitPoints <= 0 || u->mResourceAmount <= 0) continue;
    // Food units that can do damage are left out, so a gatherer is never sent after an animal from
    // these lists that had an attack when they were built.
    if (u->mUnitClass->mResourceType != kFood || u->GetAttackDamage() > 0.0f) continue;
    if (u->mUnitClass->mFamily == kRmsAnimalFamily) mAnimals.push_back(u->mUnitID);
    if (u->mUnitClass->mFamily == kRmsFishFamily) mFish.push_back(u->mUnitID);
  }
  // Only the animals are sorted here. The fish stay in the order of player 0's unit list, because
  // FindFishNearDock sorts them for the dock it is asked about.
  if (HasStart()) RmsSortByDistance(mAnimals, Start());
}

// Returns true only when a new building was placed and the gatherer has been told to build it. The
// tests before that run from the player's general permission through the present walk to the
// choice of the site, and each failure leaves the gatherer's goals as they were.
bool KDCPResourceManager::CheckCloserDropoff(KDComplexUnit* inGatherer) {
  if (inGatherer == nullptr) return false;
  KDComputerPlayer& p = Player();
  const int32_t theCivilization = p.GetCivilizationNumber();
  // One civilization builds the class of Define 4 for this purpose and the others that of Define
  // 5. The same class is then used for the tech tree test, the site search and the creation.
  const int32_t theClassID = Define(theCivilization == kCivilizationWithTownCentreDropoff ? 4 : 5);
  const KDTechTreeNode* const theNode = KDCPClassNode(p, theClassID);
  const bool theUsable = theNode != nullptr && theNode->IsAvailable();
  if (!(p.mBuildRepairEnabled != 0 || theCivilization == kCivilizationBuildingAnywhere) || mCanSpendForCloserDropoffs == 0 ||
      !theUsable)
    return false;
  // Only a gatherer whose current goal is a gather goal with a resource goes on; the walk is
  // measured from that resource.
  const auto* const theGoal = dynamic_cast<const KDUGGather*>(inGatherer->mCurrentGoal);
  const KDComplexUnit* const theTarget = theGoal != nullptr ? theGoal->GetResource() : nullptr;
  if (theTarget == nullptr) return false;
  const int32_t d = DropoffDistance();
  const int32_t d2 = d * d;
  const U2DPoint theTargetPoint = RmsCentreOf(*theTarget);
  // The drop-off already in use is tested first, and if it is close enough the search for the
  // nearest one is saved. Both ends are taken at their footprint centres, so large buildings
  // aren't measured from a corner.
  if (const KDComplexUnit* theDropoff = theGoal->GetStorage();
      theDropoff != nullptr && KDCPSquaredDistance(RmsCentreOf(*theDropoff), theTargetPoint) <= d2)
    return false;
  if (const KDComplexUnit* theNearest = FindNearestDropoff(*theTarget);
      theNearest != nullptr && KDCPSquaredDistance(RmsCentreOf(*theNearest), theTargetPoint) <= d2) {
    // A near drop-off normally ends the matter. The exception is a citizen of the given kind whose
    // continent has no link to that drop-off's: it can't walk there, so a new building is still
    // considered.
    const bool theCutOff = KDIsCitizenUnit(*inGatherer) && inGatherer->mUnitClass->mKind == kRmsCitizenKind &&
                           !gContinentManager.AreContinentsLinkedForUnit(inGatherer, gContinentManager.GetContinentOfUnit(inGatherer),
                                                                         gContinentManager.GetContinentOfUnit(theNearest));
    if (!theCutOff) return false;
  }
  const KDCPBuildManager& theBuild = *mCivilization->mBuildManager;
  // A pending request for either drop-off class stops this one, so that two buildings aren't
  // started for the same need.
  if (theBuild.HasRequestForClass(Define(5)) || theBuild.HasRequestForClass(Define(4))) return false;
  const int32_t theKind = KindOfSite(theTarget);
  const KDAIForest* const theForest = gContinentManager.GetForestAtUnit(theTarget);
  if (theKind == kWood && theCivilization != kCivilizationBuildingAnywhere &&
      (theForest == nullptr || RmsTreeCount(*theForest) <= kRmsSmallForest))
    return false;
  if (theTarget->mUnitClass->mFamily == kRmsAnimalFamily) return false;
  U2DPoint theSite{0, 0};
  bool theFound = false;
  if (theKind == kWood && theForest != nullptr) {
    // Wood uses the edge of the forest that faces the start. Other resources ask their resource
    // centre for a building site, and without a centre nothing is built.
    theSite = theForest->GetClosestPoint(Start());
    theFound = true;
  } else if (const KDCPResourceCenter* theCentre = p.FindResourceCenterOfSite(theTarget); theCentre != nullptr) {
    theFound = theCentre->FindBuildingSite(theClassID, theSite);
  }
  // The new site has to pass the same limit that the old drop-off failed, or the building would
  // gain nothing. With d = 10, a site 8 and 6 tiles off gives 100 and passes.
  if (!theFound || KDCPSquaredDistance(theSite, theTargetPoint) > d2) return false;
  KDUnitClass* const theClass = KDGetUnitClass(theClassID);
  KDUnit* const theBuilding = theClass != nullptr ? theClass->CreateUnitAtTile(&p, theSite.mX, theSite.mY, 0.0f) : nullptr;
  if (theBuilding == nullptr) return false;
  theBuilding->Dereference();  // the owner and the world hold it now
  if (theBuilding->mComplexUnit == nullptr) return false;
  // The build goal has to be in place before the action is set and dispatched, so that the
  // dispatch already finds it at the front.
  inGatherer->PushGoalFront(std::make_unique<KDUGBuildRepair>(&p, theBuilding->mComplexUnit, 0), true, 0);
  inGatherer->SetAction(kRmsBuildAction);
  if (inGatherer->mUnitClass != nullptr) inGatherer->mUnitClass->DispatchAction(inGatherer);
  return true;
}
