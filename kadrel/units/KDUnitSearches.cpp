// Searches around one unit.
#include "kadrel/units/KDUnitSearches.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/u/U2DPoint.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSDummyUnit.h"

namespace {

// Answers questions about what surrounds one unit. Candidates come from chosen tiles, from a
// circle, from the world's x-ordered list or from the links of a player or chain, and are then
// filtered by class, owner, hostility, hit points or goal. IsEnemyOf is the shared test of
// hostility, and the flee point is built on the enemies that KDCollectEnemiesInSight gathers.
// WalkWorldList serves the two searches that work outward from the unit in both directions. Some
// functions append to the caller's list while KDCollectEnemiesInSight clears it, so check which
// applies before reusing a list.
constexpr uint32_t kkdFlagFarm = 55;
constexpr uint32_t kkdFlagAbility53 = 53;
constexpr int32_t kkdActionWaitForPosition = 4026;

bool IsFarm(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(kkdFlagFarm); }

uint32_t IndexOf(const RTSPlayer* inPlayer) { return inPlayer != nullptr ? inPlayer->GetIndex() : 0; }

/// The searcher's enemies: another owner it is hostile toward, or anyone
/// else for a unit that attacks everyone.
bool IsEnemyOf(const KDComplexUnit& inSearcher, const KDUnit& inOther) {
  // This must come before the attacks-everyone test, which would otherwise make the unit its own
  // enemy.
  if (&inOther == &inSearcher) return false;
  if (inSearcher.mTargetState.mAttacksEveryone != 0) return true;
  const KDPlayer* theOwner = inSearcher.GetOwner();
  return theOwner != nullptr && inOther.mPlayer != inSearcher.mPlayer && theOwner->IsHostileToward(inOther.mPlayer);
}

bool IsMarker(const RTSUnit* inUnit) { return inUnit == nullptr || dynamic_cast<const RTSDummyUnit*>(inUnit) != nullptr; }

/// Walks the world's x-ordered list from the unit both ways, alternately,
/// while the direction's unit passes inKeepGoing; inVisit answers false to
/// stop everything.
template <typename KeepGoing, typename Visit>
void WalkWorldList(const KDUnit& inFrom, KeepGoing&& inKeepGoing, Visit&& inVisit) {
  // The starting unit is not visited, and a unit without a link has no neighbours to walk to.
  if (inFrom.mLink == nullptr) return;
  RTSUnit* theForward = inFrom.mLink->mNext;
  RTSUnit* theBackward = inFrom.mLink->mPrevious;
  // The result says whether the whole walk goes on. A direction that has ended answers true with
  // ioAt set to null, so the other direction can continue alone.
  auto theStep = [&](RTSUnit*& ioAt, bool inForward) {
    if (IsMarker(ioAt) || !inKeepGoing(*ioAt)) {
      ioAt = nullptr;
      return true;
    }
    RTSUnit* const theUnit = ioAt;
    // The neighbour is read before inVisit runs, so the next position doesn't depend on what the
    // visit does to this unit's link.
    ioAt = theUnit->mLink != nullptr ? (inForward ? theUnit->mLink->mNext : theUnit->mLink->mPrevious) : nullptr;
    auto* theGameUnit = dynamic_cast<KDUnit*>(theUnit);
    return theGameUnit == nullptr || inVisit(*theGameUnit);
  };
  while (theForward != nullptr || theBackward != nullptr) {
    if (!theStep(theForward, true) || !theStep(theBackward, false)) return;
  }
}

// A point counts for the tile with the nearest whole coordinates: 3.4 tests tile 3, 3.5 tests tile
// 4.
bool TileExists(const GE2DPoint& inPoint) {
  const RTSMap* theMap = gWorld.mMap;
  return theMap != nullptr && theMap->GetTile(static_cast<int32_t>(std::floor(inPoint.x + 0.5f)),
                                              static_cast<int32_t>(std::floor(inPoint.y + 0.5f))) != nullptr;
}

}  // namespace

bool KDFindAdjacentFarms(const KDUnit& inUnit, std::vector<KDUnit*>& ioFarms) {
  // A class without a footprint size still stands on its own tile.
  const int32_t theStep = inUnit.mUnitClass != nullptr ? std::max(inUnit.mUnitClass->mFootprintSize, 1) : 1;
  std::vector<U2DPoint> theTiles;
  // Steps by the footprint size, not by single tiles: size 3 at x 10 looks at columns 7, 10 and
  // 13. That gives eight tiles, plus the centre when the unit is itself a farm.
  for (int32_t dx = -theStep; dx <= theStep; dx += theStep) {
    for (int32_t dy = -theStep; dy <= theStep; dy += theStep) {
      if (dx == 0 && dy == 0 && !IsFarm(inUnit)) continue;
      theTiles.push_back({inUnit.mTileX + dx, inUnit.mTileY + dy});
    }
  }
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTiles(theTiles, theUnits);
  for (KDUnit* theUnit : theUnits) {
    if (IsFarm(*theUnit) && theUnit->mPlayer == inUnit.mPlayer) ioFarms.push_back(theUnit);
  }
  // Farms are appended, so entries the caller left in the list also make this true.
  return !ioFarms.empty();
}

KDUnit* KDFindNearestOwnUnitWithFlag(const KDUnit& inUnit, bool inNotBusy, int32_t& ioCode) {
  int32_t theSize = 0;
  const int32_t theLast = KDGetClass52Footprint(theSize);
  std::vector<KDUnit*> theUnits;
  // ioCode is a cursor the caller keeps between calls. A hit at code 5 leaves it at 6, so the next
  // call goes on with the following direction and other units on the tile just used are not
  // offered. Once it has passed theLast, further calls find nothing.
  for (; ioCode <= theLast; ++ioCode) {
    const U2DPoint theTile = KDOffsetTileTwoSteps({inUnit.mTileX, inUnit.mTileY}, ioCode);
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (KDUnit* theUnit : theUnits) {
      const KDComplexUnit* theComplex = theUnit->mComplexUnit;
      if (theUnit->mTile == nullptr || theComplex == nullptr || theUnit->mUnitClass == nullptr ||
          !theUnit->mUnitClass->TestFlag(kkdFlagAbility53) || theUnit->mHitPoints <= 0 || theUnit->mPlayer != inUnit.mPlayer) {
        continue;
      }
      if (inNotBusy && gWorld.GetUnitCounter(theUnit) != 0) continue;
      ++ioCode;
      return theUnit;
    }
  }
  return nullptr;
}

void KDForEachUnitOfPlayer(const KDPlayer& inPlayer, KDUnitFunctor& ioFunctor, bool inAlsoSecondList) {
  auto theVisit = [&ioFunctor](RTSUnit* inUnit) {
    auto* theUnit = dynamic_cast<KDUnit*>(inUnit);
    if (theUnit == nullptr) return;
    ioFunctor.VisitUnit(*theUnit);
    if (theUnit->mComplexUnit != nullptr) ioFunctor.VisitComplexUnit(*theUnit->mComplexUnit);
  };
  // The link to the next unit is read after the visit, so the functor must leave the visited unit
  // alive and in its player's list.
  for (RTSUnit* u = inPlayer.GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) theVisit(u);
  if (!inAlsoSecondList) return;
  // The loop runs over a local vector, so the functor may change the player's second list without
  // disturbing it.
  const std::vector<RTSUnit*> theSecond = inPlayer.GetPendingUnits();
  for (RTSUnit* u : theSecond) theVisit(u);
}

// Height is ignored and no root is taken: points 3 and 4 apart on the two axes give 25, so compare
// the result with a squared range.
float KDGetUnitDistanceSquared(const KDUnit& inA, const KDUnit& inB) {
  const GE3DPoint theA = inA.GetPosition();
  const GE3DPoint theB = inB.GetPosition();
  return (theA.x - theB.x) * (theA.x - theB.x) + (theA.y - theB.y) * (theA.y - theB.y);
}

KDComplexUnit* KDFindWaitingGatherer(const KDUnit& inResource) {
  std::vector<U2DPoint> theTiles;
  KDGetFreeTilesAroundUnit(inResource, theTiles);
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTiles(theTiles, theUnits);
  float theDraw = 0.0f;
  // The draw happens before any candidate is examined, so a call uses the synchronized generator
  // even when nobody is waiting. Making it conditional would change the sequence that later draws
  // receive.
  KDDrawSynchronizedRandom(theDraw);
  KDShuffleBySeed(theUnits, static_cast<uint32_t>(std::floor(theDraw + 0.5f)));
  for (KDUnit* theUnit : theUnits) {
    KDComplexUnit* theComplex = theUnit->mComplexUnit;
    if (theComplex != nullptr && theComplex->mActionID == kkdActionWaitForPosition &&
        KDGoalAimsAt(theComplex->mCurrentGoal, kkdugtGather, &inResource)) {
      return theComplex;
    }
  }
  return nullptr;
}

KDComplexUnit* KDFindNearestChainPart(KDComplexUnit& inChainPart, const KDUnit& inOther) {
  // Rewinds to the head first, so any part of the chain may be passed in. Both loops rely on the
  // chain ending in null at either end.
  KDComplexUnit* thePart = &inChainPart;
  while (thePart->mTargetState.mPreviousChainPart != nullptr) thePart = thePart->mTargetState.mPreviousChainPart;
  KDComplexUnit* theNearest = nullptr;
  float theBest = std::numeric_limits<float>::max();
  for (; thePart != nullptr; thePart = thePart->mTargetState.mNextChainPart) {
    if (thePart->mUnitClass != nullptr && thePart->mUnitClass->IsExcludedFromSearch(thePart)) continue;
    const float theDistance = thePart->DistanceSquaredTo(inOther);
    // The first accepted part is taken whatever its distance; after that only a strictly smaller
    // one replaces it, so ties go to the part nearer the head.
    if (theNearest == nullptr || theDistance < theBest) {
      theNearest = thePart;
      theBest = theDistance;
    }
  }
  return theNearest;
}

void KDCollectEnemiesInSight(const KDComplexUnit& inUnit, std::vector<KDUnit*>& outEnemies) {
  outEnemies.clear();
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsInCircle(inUnit.GetPosition2D(), inUnit.GetLineOfSight(), theUnits);
  outEnemies.reserve(theUnits.size());
  for (KDUnit* theUnit : theUnits) {
    if (theUnit->mHitPoints > 0 && IsEnemyOf(inUnit, *theUnit)) outEnemies.push_back(theUnit);
  }
}

// Tries a point between two neighbouring enemies first, then a step away from the first enemy.
// outPoint is written only when the result is true.
bool KDFindFleePoint(const KDComplexUnit& inUnit, GE2DPoint& outPoint) {
  const auto theSight = static_cast<float>(static_cast<int32_t>(std::floor(inUnit.GetLineOfSight() + 0.5f)));
  std::vector<KDUnit*> theEnemies;
  KDCollectEnemiesInSight(inUnit, theEnemies);
  if (theEnemies.empty()) return false;
  float theHeading = 0.0f;
  size_t theIndex = 0;
  if (theEnemies.size() == 1) {
    theHeading = -KDGetHeadingToUnit(inUnit, *theEnemies[0]);
  } else {
    std::vector<std::pair<float, KDUnit*>> theByHeading;
    for (KDUnit* theEnemy : theEnemies) theByHeading.emplace_back(KDGetHeadingToUnit(inUnit, *theEnemy), theEnemy);
    // Equal headings are ordered by unit id, so the result doesn't depend on the order in which
    // the enemies were collected.
    std::stable_sort(theByHeading.begin(), theByHeading.end(), [](const auto& inA, const auto& inB) {
      return inA.first != inB.first ? inA.first < inB.first : inA.second->mUnitID < inB.second->mUnitID;
    });
    // Compares neighbours in heading order. Headings 0.2, 0.5 and 1.7 have gaps of 0.3 and 1.2, so
    // theIndex becomes 1 and the chosen heading is 0.5 + 0.6 = 1.1. Equal gaps keep the earlier
    // one.
    float theWidest = theByHeading[1].first - theByHeading[0].first;
    for (size_t i = 1; i + 1 < theByHeading.size(); ++i) {
      const float theGap = theByHeading[i + 1].first - theByHeading[i].first;
      if (theGap > theWidest) {
        theWidest = theGap;
        theIndex = i;
      }
    }
    theHeading = theByHeading[theIndex].first + theWidest / 2.0f;
    // Puts theEnemies into the same order, because theIndex and the entry after it must name the
    // two enemies beside the gap. The fallback's first enemy is then the one with the lowest
    // heading.
    for (size_t i = 0; i < theByHeading.size(); ++i) theEnemies[i] = theByHeading[i].second;
  }
  const float theCos = theHeading == 0.0f ? 1.0f : UMFastCosFullFunction(theHeading);
  // The sine is taken as the cosine of the complement, so the direction is (-sin, cos) and heading
  // 0 points along positive y.
  const GE2DPoint theDirection{-UMFastCosFullFunction(kkdHalfPi - theHeading), theCos};
  const KDUnit& theA = *theEnemies[theIndex];
  const KDUnit& theB = *theEnemies[(theIndex + 1) % theEnemies.size()];
  const GE2DPoint thePositionA = theA.GetPosition2D();
  const GE2DPoint thePositionB = theB.GetPosition2D();
  // A single enemy is paired with itself, as (0 + 1) % 1 is 0, and goes straight to the fallback.
  // Two enemies at one position do the same.
  if (&theA != &theB && (thePositionA.x != thePositionB.x || thePositionA.y != thePositionB.y)) {
    const float theVx = thePositionB.x - thePositionA.x;
    const float theVy = thePositionB.y - thePositionA.y;
    GE2DPoint thePoint{thePositionA.x + theVx / 2.0f, thePositionA.y + theVy / 2.0f};
    const float theLength = theVx * theVx + theVy * theVy;
    const float theReach = (theSight + 1.0f) * (theSight + 1.0f);
    // Both values are squares. With sight 5 theReach is 36; enemies 4 apart give 16, so the
    // midpoint is pushed out by the root of 20, about 4.5. From 6 apart on, the midpoint itself is
    // used, which also keeps the root's argument positive.
    if (theLength < theReach) {
      const float theAway = std::sqrt(theReach - theLength);
      thePoint.x += theDirection.x * theAway;
      thePoint.y += theDirection.y * theAway;
    }
    if (TileExists(thePoint)) {
      outPoint = thePoint;
      return true;
    }
  }
  const int32_t theCode = KDRotateDirectionCode(KDGetDirectionBetweenUnits(inUnit, *theEnemies[0]), 4, false);
  const float theUpgradeSight = inUnit.mClassUpgrade != nullptr ? inUnit.mClassUpgrade->mLineOfSight : 0.0f;
  const float theHalf = inUnit.GetLineOfSight() > 0.0f ? theUpgradeSight / 2.0f : 1.0f;
  // Rounds to whole tiles: an upgrade sight of 7 gives 3.5 and so 4 tiles.
  const auto theDistance = static_cast<int32_t>(std::floor(theHalf + 0.5f));
  const GE2DPoint theFrom{static_cast<float>(inUnit.mTileX), static_cast<float>(inUnit.mTileY)};
  const GE2DPoint thePoint = KDOffsetPointByDirection(theFrom, theCode, theDistance);
  if (!TileExists(thePoint)) return false;
  outPoint = thePoint;
  return true;
}

KDComplexUnit* KDFindNearestAttacker(KDComplexUnit& inUnit) {
  KDComplexUnit* theCurrent = inUnit.GetCurrentAttacker();
  // A current attacker is returned without comparing distances, unless it is already queued for
  // deletion.
  if (theCurrent != nullptr && theCurrent->mQueuedForDelete == 0) return theCurrent;
  KDComplexUnit* theNearest = nullptr;
  int32_t theBest = std::numeric_limits<int32_t>::max();
  // Neither callback ever ends the walk, so each call costs a pass over the world list in both
  // directions.
  WalkWorldList(inUnit, [](const RTSUnit&) { return true; }, [&](KDUnit& inOther) {
    KDComplexUnit* theOther = inOther.mComplexUnit;
    if (theOther == nullptr || theOther->mQueuedForDelete != 0) return true;
    const KDUnitGoal* theGoal = theOther->mCurrentGoal;
    if (!KDGoalAimsAt(theGoal, kkdugtAttackUnit, &inUnit) && !KDGoalAimsAt(theGoal, kkdugtGather, &inUnit)) return true;
    int32_t theX = 0;
    int32_t theY = 0;
    const int32_t theDistance = theOther->GetNearestFootprintTile(inUnit, theX, theY);
    if (theNearest == nullptr || theDistance < theBest) {
      theNearest = theOther;
      theBest = theDistance;
    }
    return true;
  });
  return theNearest;
}

bool KDIsEnemyInSight(const KDComplexUnit& inUnit) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  if (theOwner == nullptr) return false;
  const float theSight = inUnit.GetLineOfSight();
  // With sight 6 the bound is 100, so units up to 10 columns away are examined and the first at 11
  // ends its direction; the list is ordered by x, so those behind it are no closer. The extra 4
  // columns admit units whose own tile is out of sight but whose footprint may not be.
  const float theBound = (theSight + 4.0f) * (theSight + 4.0f);
  bool theFound = false;
  WalkWorldList(
      inUnit,
      [&](const RTSUnit& inOther) {
        const auto theDx = static_cast<float>(inUnit.mTileX - inOther.mTileX);
        return theDx * theDx <= theBound;
      },
      [&](KDUnit& inOther) {
        // Units without a player or with player index 0 are passed over even when the searcher
        // attacks everyone.
        if (IndexOf(inOther.mPlayer) == 0 || !IsEnemyOf(inUnit, inOther) || inOther.mHitPoints <= 1 ||
            !KDCanAttackUnit(&inUnit, inOther.mUnitClass) || !KDIsUnitVisibleToPlayer(inOther, *theOwner, 1)) {
          return true;
        }
        int32_t theX = 0;
        int32_t theY = 0;
        // The footprint distance is squared: with sight 6, 36 is in sight and 37 is not. The first
        // hit stops the walk.
        theFound = static_cast<float>(inOther.GetNearestFootprintTile(inUnit, theX, theY)) <= theSight * theSight;
        return !theFound;
      });
  return theFound;
}

void KDSplitCategoryFlags(uint32_t inFlags, std::vector<uint32_t>& ioValues) {
  // Other bits are dropped: 172, which is 128 + 32 + 8 + 4, appends 4, 128 and 8.
  for (uint32_t theValue : {1u, 2u, 4u, 128u, 8u, 16u, 512u}) {
    if ((inFlags & theValue) != 0) ioValues.push_back(theValue);
  }
}
