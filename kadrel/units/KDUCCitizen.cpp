// Citizens: the idle-citizen count, the reached-waypoint test, the citizen
// actions and conditions, research by a citizen, and the searches for a
// resource, a storage and a working place beside a target, and the pace of
// the work of the citizen's gather or build order. Simulation thread, world
// lock.
#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr uint32_t kCitIdleExemptFlag = 61;  ///< flag word 1, bit 29
constexpr int32_t kCitWaitForOpenPosition = 4026;
constexpr int32_t kCitAnyResource = 1;
constexpr float kCitStillSpeed = 0.05f;
constexpr uint16_t kCitBlocked = 8;
constexpr int32_t kCitCliffTerrain = 9;
constexpr float kCitSearchSightFactor = 5.0f;
constexpr int32_t kCitRepairBuilding = 4002;
constexpr int32_t kCitGatherResource = 4004;
constexpr int32_t kCitReacquireGoal = 5001;
constexpr int32_t kCitFindNewStorage = 4007;
constexpr int32_t kCitFindStorage = 4021;
/// Added to the squared distance of a working place in another path area
/// than the citizen's: a resource across an obstacle loses to one as near
/// on the citizen's own side.
constexpr float kCitOtherAreaPenalty = 400.0f;
constexpr int32_t kCitForestAreaKind = 4;
/// A sunk boat has gone a quarter of its size below its tile's ground.
constexpr float kCitSunkShare = 0.25f;

KDComplexUnit* CitCitizenOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

/// Actions the citizen's current goal carries out. The delivery to storage
/// (4005) stays with the common dispatcher, which hands the load over.
bool CitIsGoalAction(int32_t inAction) {
  switch (inAction) {
    case 4002: case 4004: case 4006: case 4012: case 4019: case 4023: case 4024: case 4025: case 4026:
    case 4029: case 8008: case 8009: case 8017: case 4028:
      return true;
    default:
      return false;
  }
}

/// A goal that wants the citizen on its exact spot.
bool CitNeedsPreciseArrival(const KDComplexUnit& inCitizen) {
  const KDUnitGoal* theGoal = inCitizen.mCurrentGoal;
  if (theGoal == nullptr) return false;
  if (theGoal->mGoalType == kkdugtExplore) return true;
  if (theGoal->mGoalType == kkdugtLocation) return !inCitizen.mGoalQueues.empty() && inCitizen.mGoalQueues[0].GetCount() > 1;
  return false;
}

/// Whether a citizen can take the resource from the unit: it holds some,
/// and it is a whole unit that a gather order can name (deposits made as
/// simple units are scenery to a gatherer).
bool CitHoldsResource(const KDUnit& inUnit) {
  return inUnit.mResourceType != 0 && inUnit.mResourceAmount > 0 && inUnit.mComplexUnit != nullptr;
}

int32_t CitClassCategory(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? KDGetPlayerClassValues(inUnit.mUnitClass).mCategory : 0;
}

/// Herd animals on land (17) or at sea (18).
bool CitIsAnimalResource(const KDUnit& inUnit) {
  const int32_t theCategory = CitClassCategory(inUnit);
  return inUnit.mResourceType != 0 && (theCategory == 17 || theCategory == 18);
}

bool CitIsLandAnimal(const KDUnit& inUnit) { return CitClassCategory(inUnit) == 17; }

/// A land animal whose life is spent: its carcass still holds its food.
bool CitIsFallenLandAnimal(const KDUnit& inUnit) { return CitIsLandAnimal(inUnit) && inUnit.mHitPoints <= 0; }

bool CitMatchesResource(const KDUnit& inUnit, int32_t inWanted) {
  return inWanted == kCitAnyResource || inUnit.mResourceType == inWanted;
}

/// A unit on the tile that stands in a worker's way.
bool CitTileHasBlocker(const U2DPoint& inTile, const KDUnit& inIgnoredA, const KDUnit& inIgnoredB) {
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(inTile.mX, inTile.mY, theUnits, true);
  return std::any_of(theUnits.begin(), theUnits.end(), [&](const KDUnit* inUnit) {
    return inUnit != nullptr && inUnit != &inIgnoredA && inUnit != &inIgnoredB && inUnit->mUnitClass != nullptr &&
           inUnit->mUnitClass->mPassThrough == 0 && !inUnit->IsHidden();
  });
}

/// The ring n around the s x s footprint with its corner at (x, y).
void CitFootprintRing(int32_t inX, int32_t inY, int32_t inSize, int32_t inRing, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  const int32_t x0 = inX - inRing, x1 = inX + inSize - 1 + inRing;
  const int32_t y0 = inY - inRing, y1 = inY + inSize - 1 + inRing;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      if (x == x0 || x == x1 || y == y0 || y == y1) outTiles.push_back(U2DPoint{x, y});
    }
  }
}

/// The work of the citizen's order: a builder works every tick, a gatherer
/// each time its gather countdown (ms, set from its gather rate by the
/// goal) runs out.
void CitPaceWork(KDComplexUnit& ioCitizen) {
  KDUnitGoal* theGoal = ioCitizen.mCurrentGoal;
  if (theGoal == nullptr) return;
  if (ioCitizen.mActionID == kCitRepairBuilding && theGoal->mGoalType == kkdugtBuildRepair) {
    theGoal->PerformWork(&ioCitizen);
    return;
  }
  if (ioCitizen.mActionID != kCitGatherResource || theGoal->mGoalType != kkdugtGather) return;
  ioCitizen.mWorkCountdown -= static_cast<int32_t>(gSimulationSeam.mTickLength);
  if (ioCitizen.mWorkCountdown > 0) return;
  theGoal->PerformWork(&ioCitizen);
}

// ---- The citizen condition table.

bool CitSmartTaskNotAssigned(KDUnit* u, void*) {
  const KDComplexUnit* c = CitCitizenOf(u);
  return c != nullptr && c->mCurrentGoal != nullptr;
}
bool CitGoalIsRepairSite(KDUnit* u, void*) {
  const KDComplexUnit* c = CitCitizenOf(u);
  return c != nullptr && c->mPrimaryGoal != nullptr && c->mPrimaryGoal->mGoalType == kkdugtBuildRepair;
}
bool CitBoatSunk(KDUnit* u, void*) {
  const KDComplexUnit* c = CitCitizenOf(u);
  if (c == nullptr) return false;
  float theX = 0.0f, theY = 0.0f;
  if (c->mUnitClass != nullptr) c->mUnitClass->GetTileCenter(c->mTileX, c->mTileY, theX, theY);
  const float theGround = gWorld.GetGroundPoint(GE3DPoint{theX, theY, 0.0f}).z;
  return KDGetModelBoxTop(*c) < theGround - kCitSunkShare * c->GetModelSize();
}

/// The path area of the tile, or null.
const KDAIPathArea* CitPathAreaAt(int32_t inX, int32_t inY) { return gContinentManager.GetPathAreaAtPoint(U2DPoint{inX, inY}); }

}  // namespace

KDUnitConditionFunction KDFindCitizenCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 4033: return &CitSmartTaskNotAssigned;
    case 5011: return &CitGoalIsRepairSite;
    default: return nullptr;
  }
}

int32_t KDCountIdleCitizens(const KDPlayer& inPlayer) {
  int32_t theCount = 0;
  for (RTSUnit* theEntry = inPlayer.GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    const KDComplexUnit* theUnit = CitCitizenOf(dynamic_cast<KDUnit*>(theEntry));
    const auto* theClass = theUnit != nullptr ? dynamic_cast<const KDUCBasicCitizen*>(theUnit->mUnitClass) : nullptr;
    if (theClass == nullptr || theUnit->mHitPoints <= 0 || theClass->TestFlag(kCitIdleExemptFlag)) continue;
    if (theClass->CountsAsIdle(theUnit->mActionID)) ++theCount;
  }
  return theCount;
}

bool KDUCBasicCitizen::CountsAsIdle(int32_t inAction) const {
  return inAction == kkdaidIdle || inAction == kCitWaitForOpenPosition;
}

void KDUCBasicCitizen::OnActionChanged(KDUnit* inUnit, int32_t inOldAction, int32_t inNewAction) {
  if (inUnit == nullptr || TestFlag(kCitIdleExemptFlag)) return;
  KDPlayer* theOwner = inUnit->GetOwner();
  if (theOwner == nullptr) return;
  const bool theWasIdle = CountsAsIdle(inOldAction);
  const bool theIsIdle = CountsAsIdle(inNewAction);
  if (theWasIdle && !theIsIdle) --theOwner->mIdleCitizenCount;
  if (!theWasIdle && theIsIdle) ++theOwner->mIdleCitizenCount;
}

void KDUCBasicCitizen::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theCitizen = CitCitizenOf(inUnit);
  if (theCitizen == nullptr) return;
  const int32_t theAction = theCitizen->mAction != nullptr ? theCitizen->mActionID : 0;
  if (CitIsGoalAction(theAction)) {
    // The goal carries the work out; without one there is nothing to do.
    if (theCitizen->mCurrentGoal != nullptr) theCitizen->mCurrentGoal->Update(theCitizen);
    return;
  }
  switch (theAction) {
    case kCitFindNewStorage:
    case kCitFindStorage:
      if (theCitizen->mCurrentGoal != nullptr) {
        theCitizen->mCurrentGoal->Update(theCitizen);
      } else if (theCitizen->mCarriedAmount >= 1) {
        // A load without an order goes to the nearest storage that takes
        // it, as a drop-off of its own.
        if (KDComplexUnit* theStorage = CitCitizenOf(FindStorage(*theCitizen, theAction == kCitFindNewStorage))) {
          theCitizen->PushGoalFront(std::make_unique<KDUGGather>(nullptr, theStorage, 0, 1), false, 0);
        }
      }
      return;
    case kkdaidDying:
    case kkdaidResourcesRotting:
      theCitizen->mCarriedAmount = 0;
      break;
    case kCitReacquireGoal:
      // A step aside put in front of the work order is done: the order
      // takes up again where it was.
      if (theCitizen->mCurrentGoal != nullptr && theCitizen->mCurrentGoal != theCitizen->mPrimaryGoal &&
          theCitizen->mCurrentGoal->mGoalType == kkdugtLocation) {
        theCitizen->AdvanceGoal(0);
        return;
      }
      break;
    case kkdaidPrepareToMove:
      // A gatherer's walk ends beside its resource, waiting area or storage
      // as they are now, not where they were when the order was given.
      if (KDUnitGoal* theGoal = theCitizen->mCurrentGoal; theGoal != nullptr && theGoal->mGoalType == kkdugtGather) {
        GE3DPoint theEnd;
        theGoal->ReportTargetToGroup(theCitizen, theEnd);
      }
      break;
    default: break;
  }
  KDUnitClass::DispatchAction(theCitizen);
}

bool KDUCBasicCitizen::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  const KDComplexUnit* theCitizen = CitCitizenOf(inUnit);
  if (theCitizen == nullptr) return false;
  if (theCitizen->mCollisionState == kCitBlocked) return true;
  const size_t theWaypoints = theCitizen->mWaypoints.size();
  if (theWaypoints <= 1 && !CitNeedsPreciseArrival(*theCitizen)) return theWaypoints == 1 && inSpeed < kCitStillSpeed;
  if (inSpeed > GetScaledRate(true)) return false;
  if (inSpeed < kCitStillSpeed) return true;
  if (theWaypoints == 0) return false;
  const GE3DPoint& thePoint = theCitizen->mWaypoints.front().mPoint;
  return KDRoundHalfUp(thePoint.x) == theCitizen->mTileX && KDRoundHalfUp(thePoint.y) == theCitizen->mTileY;
}

KDUnitConditionFunction KDUCBasicCitizen::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindCitizenCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCBasicCitizen::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theCitizen = CitCitizenOf(inUnit);
  if (theCitizen == nullptr) return;
  CitPaceWork(*theCitizen);
  if (theCitizen->mResearchItem == kkdNoTechnology) return;
  // Research by the citizen itself: done when the countdown runs out (at
  // once for an owner with instant research).
  KDPlayer* theOwner = theCitizen->GetOwner();
  const int32_t theTick = static_cast<int32_t>(gSimulationSeam.mTickLength);
  theCitizen->mProductionTimeLeft =
      theOwner != nullptr && theOwner->mInstantMode != 0 ? 0 : std::max(theCitizen->mProductionTimeLeft - theTick, 0);
  if (theCitizen->mProductionTimeLeft > 0) return;
  const int32_t theItem = theCitizen->mResearchItem;
  theCitizen->mResearchItem = kkdNoTechnology;
  KDTechTree* theTree = theOwner != nullptr ? theOwner->mTechTree.get() : nullptr;
  const KDTechTreeNode* theNode = theTree != nullptr ? theTree->GetDatabaseRecord(theItem) : nullptr;
  if (theNode != nullptr && theNode->mIsResearched == 0) theTree->ResearchTech(theItem, theCitizen);
}

void KDUCLandCitizen::UpdateUnit(KDUnit* inUnit) {
  RunLandUpdate(inUnit);
  KDUCBasicCitizen::UpdateUnit(inUnit);
}

void KDUCNavalCitizen::AdjustPlacementHeight(UMVector3& ioPoint) { ioPoint.z = std::max(ioPoint.z, 0.0f); }

KDUnitConditionFunction KDUCNavalCitizen::GetConditionFunction(int32_t inConditionID) {
  if (inConditionID == kkdaidDying) return &CitBoatSunk;
  return KDUCBasicCitizen::GetConditionFunction(inConditionID);
}

void KDUCNavalCitizen::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theBoat = CitCitizenOf(inUnit);
  if (theBoat == nullptr) return;
  theBoat->mStoredHitPoints = theBoat->mHitPoints;
  RunMovementModel(theBoat);
  UpdateFade(theBoat);
  AdvanceAnimation(theBoat, gSimulationSeam.mTickLength);
  UpdateSound(theBoat);
  if (theBoat->mActionID == kkdaidUnitRotting) {
    theBoat->mRottingTime = std::max(theBoat->mRottingTime - static_cast<int32_t>(gSimulationSeam.mTickLength), 0);
  }
  KDUCBasicCitizen::UpdateUnit(inUnit);
}

// ---------------------------------------------------------------- searches

U2DPoint KDUCBasicCitizen::FindWorkingPlace(const KDComplexUnit& inCitizen, const KDUnit& inTarget, bool inNextRing) {
  const U2DPoint theOwn{inTarget.mTileX, inTarget.mTileY};
  const RTSMap* theMap = gWorld.mMap;
  if (theMap == nullptr) return theOwn;
  const int32_t theSize = inTarget.mUnitClass != nullptr ? std::max(inTarget.mUnitClass->mFootprintSize, 1) : 1;
  std::vector<U2DPoint> theRing;
  for (int32_t n = 1; n <= (inNextRing ? 2 : 1); ++n) {
    CitFootprintRing(inTarget.mTileX, inTarget.mTileY, theSize, n, theRing);
    bool theFound = false;
    U2DPoint theBest = theOwn;
    int32_t theBestDistance = 0;
    for (const U2DPoint& theTile : theRing) {
      const RTSTile* theMapTile = theMap->GetTile(theTile.mX, theTile.mY);
      if (theMapTile == nullptr) continue;
      if (theMapTile->GetTerrainType() != kCitCliffTerrain && CitTileHasBlocker(theTile, inCitizen, inTarget)) continue;
      const int32_t dx = theTile.mX - inCitizen.mTileX, dy = theTile.mY - inCitizen.mTileY;
      const int32_t theDistance = dx * dx + dy * dy;
      if (!theFound || theDistance < theBestDistance) {
        theFound = true;
        theBest = theTile;
        theBestDistance = theDistance;
      }
    }
    if (theFound) return theBest;
  }
  return theOwn;
}

KDUnit* KDUCBasicCitizen::FindNewResource(const KDComplexUnit& inCitizen, const KDUnit& inCentre, int32_t inResourceType,
                                          const std::vector<KDUnit*>& inSkip) const {
  const RTSMap* theMap = gWorld.mMap;
  if (theMap == nullptr) return nullptr;
  // Animals roam: a hunter keeps to the herd within its own sight rather
  // than chasing game across the map.
  const float theFactor = CitIsAnimalResource(inCentre) ? 1.0f : kCitSearchSightFactor;
  const auto theRadius = static_cast<int32_t>(std::lround(theFactor * mLineOfSight));
  const float theLimit = 2.0f * static_cast<float>(theRadius) * static_cast<float>(theRadius);
  const GE2DPoint theFrom = inCitizen.GetPosition2D();
  const KDAIPathArea* const theOwnArea = CitPathAreaAt(inCitizen.mTileX, inCitizen.mTileY);
  KDUnit* theBest = nullptr;
  float theBestDistance = 0.0f;
  // A land animal already brought down is finished before another is hunted.
  KDUnit* theBestFallen = nullptr;
  float theBestFallenDistance = 0.0f;
  std::vector<U2DPoint> theRing;
  std::vector<KDUnit*> theUnits;
  for (int32_t n = 0; n <= theRadius; ++n) {
    if (n == 0) {
      theRing.assign(1, U2DPoint{inCentre.mTileX, inCentre.mTileY});
    } else {
      CitFootprintRing(inCentre.mTileX, inCentre.mTileY, 1, n, theRing);
    }
    for (const U2DPoint& theTile : theRing) {
      if (theMap->GetTile(theTile.mX, theTile.mY) == nullptr) continue;
      KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
      for (KDUnit* theUnit : theUnits) {
        // A footprint unit is listed on each of its tiles; it counts on its own.
        if (theUnit == nullptr || theUnit->mTileX != theTile.mX || theUnit->mTileY != theTile.mY) continue;
        if (!CitMatchesResource(*theUnit, inResourceType) || !CitHoldsResource(*theUnit)) continue;
        if (std::find(inSkip.begin(), inSkip.end(), theUnit) != inSkip.end()) continue;
        if (KDFindMiningBuildingOnUnitTile(*theUnit)) continue;
        // The working place lies beside the footprint: a candidate whose
        // footprint is already farther than the best place cannot win.
        const float theSize = theUnit->mUnitClass != nullptr ? static_cast<float>(std::max(theUnit->mUnitClass->mFootprintSize, 1)) : 1.0f;
        const float cx = static_cast<float>(theTile.mX) - theFrom.x, cy = static_cast<float>(theTile.mY) - theFrom.y;
        const float theNearest = std::max(std::sqrt(cx * cx + cy * cy) - theSize * 1.5f - 1.0f, 0.0f);
        if (theBest != nullptr && theNearest * theNearest > theBestDistance) continue;
        if (!gContinentManager.IsTileReachableByUnit(&inCitizen, theTile.mX, theTile.mY)) continue;
        const U2DPoint thePlace = FindWorkingPlace(inCitizen, *theUnit, false);
        if (thePlace.mX == theUnit->mTileX && thePlace.mY == theUnit->mTileY) continue;
        const float dx = static_cast<float>(thePlace.mX) - theFrom.x, dy = static_cast<float>(thePlace.mY) - theFrom.y;
        float theDistanceSquared = dx * dx + dy * dy;
        if (!(theDistanceSquared < theLimit)) continue;
        // A forest walker crosses into a forest's area freely.
        if (const KDAIPathArea* thePlaceArea = CitPathAreaAt(thePlace.mX, thePlace.mY);
            thePlaceArea != theOwnArea && !(inCitizen.mForestWalking != 0 && thePlaceArea != nullptr && thePlaceArea->GetKind() == kCitForestAreaKind)) {
          theDistanceSquared += kCitOtherAreaPenalty;
        }
        if (CitIsFallenLandAnimal(*theUnit) && (theBestFallen == nullptr || theDistanceSquared < theBestFallenDistance)) {
          theBestFallen = theUnit;
          theBestFallenDistance = theDistanceSquared;
        }
        if (theBest == nullptr || theDistanceSquared < theBestDistance) {
          theBest = theUnit;
          theBestDistance = theDistanceSquared;
        }
      }
    }
  }
  if (theBestFallen != nullptr && theBest != nullptr && CitIsLandAnimal(*theBest) && !CitIsFallenLandAnimal(*theBest)) {
    return theBestFallen;
  }
  return theBest;
}

bool KDUCBasicCitizen::HasSpotNextTo(const KDComplexUnit& inCitizen, const KDUnit& inTarget) const {
  const U2DPoint thePlace = FindWorkingPlace(inCitizen, inTarget, false);
  return thePlace.mX != inTarget.mTileX || thePlace.mY != inTarget.mTileY;
}

KDUnit* KDUCBasicCitizen::FindStorage(const KDComplexUnit& inCitizen, bool inFurther) const {
  const KDPlayer* theOwner = inCitizen.GetOwner();
  if (theOwner == nullptr) return nullptr;
  int32_t theKind = inCitizen.mCarriedResourceType;
  if (inCitizen.mCarriedAmount <= 0 && inCitizen.mCurrentGoal != nullptr) {
    if (const KDUnit* theResource = inCitizen.mCurrentGoal->GetTargetUnit(); theResource != nullptr) {
      theKind = theResource->mResourceType;
    }
  }
  const float theRadius = kCitSearchSightFactor * mLineOfSight;
  const float theLimit = theRadius * theRadius;
  KDUnit* theBest = nullptr;
  float theBestDistance = 0.0f;
  // The player's list is walked in its order; the nearest wins, the first
  // of equals.
  for (RTSUnit* theEntry = theOwner->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* theUnit = dynamic_cast<KDUnit*>(theEntry);
    if (theUnit == nullptr || !KDStorageTakesResource(*theUnit, theKind)) continue;
    if (!gContinentManager.IsTileReachableByUnit(&inCitizen, theUnit->mTileX, theUnit->mTileY)) continue;
    const float theDistance = KDGetUnitDistanceSquared(inCitizen, *theUnit);
    if (!inFurther && theDistance > theLimit) continue;
    if (theBest == nullptr || theDistance < theBestDistance) {
      theBest = theUnit;
      theBestDistance = theDistance;
    }
  }
  return theBest;
}
