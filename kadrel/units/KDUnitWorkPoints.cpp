// Where units stand to attack, work, gather or clear the way.
#include "kadrel/units/KDUnitWorkPoints.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Turns a unit and its target into a point where the unit can stand to work, gather, attack or
// clear the way. There are two main routes: KDFindFreeWorkPoint tries eight points around the
// target's position, while KDCollectWorkTiles lists the standable tiles around its footprint,
// nearest first, and KDChooseWorkPoint takes the first that offers a standing point. The Find
// functions choose between these routes by the target's size, movement, class and chain links, and
// may thin the tile list in between. The order of that list is the order of preference, so filters
// must keep it. The functions keep no state between calls and read the map through gWorld.
constexpr int32_t kWorkGateKind = 25;
constexpr uint32_t kWorkWallFlag = 26;
constexpr int32_t kWorkMobileBuildingKind = 31;
constexpr int32_t kWorkNavalCitizenKind = 22;
constexpr uint32_t kWorkCarcassPoint = 5;

// The result is at least 1, even for a missing class or a footprint of 0, so ring and range
// calculations have a real square to start from.
int32_t WorkFootprintOf(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? std::max(inUnit.mUnitClass->mFootprintSize, 1) : 1;
}

// A missing map and a missing tile both come back as null, which lets callers handle them as one
// case.
const RTSTile* WorkMapTile(int32_t inX, int32_t inY) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
}

/// A target that moves: on the map with a positive speed.
bool IsMovingTarget(const KDUnit& inUnit) {
  return inUnit.mTile != nullptr && inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mCurrentSpeed > 0.0f;
}

// A target without a complex part is placed at its tile coordinates with height 0.
GE3DPoint WorkTargetPosition(const KDUnit& inTarget) {
  return inTarget.mComplexUnit != nullptr
             ? inTarget.GetPosition()
             : GE3DPoint{static_cast<float>(inTarget.mTileX), static_cast<float>(inTarget.mTileY), 0.0f};
}

bool WorkTileHoldsCover(const RTSTile* inTile) {
  for (const RTSTUnitList* n = inTile != nullptr ? inTile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
    const auto* theUnit = dynamic_cast<const KDUnit*>(n->mUnit);
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mTargetValues.mCoverFlag != 0) {
      return true;
    }
  }
  return false;
}

/// A tile the unit cannot use: missing, or it may not stand there with the
/// units on it (the obstacle and the unit itself aside).
bool IsWorkTileBlockedFor(const KDComplexUnit& inUnit, const KDUnit& inObstacle, const U2DPoint& inTile) {
  const RTSTile* theTile = WorkMapTile(inTile.mX, inTile.mY);
  if (theTile == nullptr) return true;
  for (const RTSTUnitList* n = theTile->GetUnitList(); n != nullptr; n = n->mNext) {
    const auto* theOther = dynamic_cast<const KDUnit*>(n->mUnit);
    // Units without a complex part are passed over here; whether they block is left to
    // KDCanUnitStandOnTile below.
    if (theOther == nullptr || theOther == &inUnit || theOther == &inObstacle || theOther->mComplexUnit == nullptr) continue;
    if (!theOther->mComplexUnit->IsPassableFor(false, &inUnit)) return true;
  }
  return !KDCanUnitStandOnTile(inTile, &inUnit);
}

}  // namespace

// Gathers the ring of tiles around the target, drops those the unit may not stand on, and sorts
// the rest by distance from the unit. With inChain the rings of the directly linked parts are
// added, not those of the whole chain.
void KDCollectWorkTiles(const KDComplexUnit& inUnit, const KDUnit& inTarget, bool inForceCorners, bool inChain,
                        std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  std::vector<const KDUnit*> theParts{&inTarget};
  if (inChain && inTarget.mComplexUnit != nullptr) {
    const KDUnitTargetState& theLinks = inTarget.mComplexUnit->mTargetState;
    if (theLinks.mPreviousChainPart != nullptr) theParts.push_back(theLinks.mPreviousChainPart);
    if (theLinks.mNextChainPart != nullptr) theParts.push_back(theLinks.mNextChainPart);
  }
  const GE2DPoint theFrom = inUnit.GetPosition2D();
  std::vector<U2DPoint> theRing;
  for (const KDUnit* thePart : theParts) {
    // Each part is ringed with its own footprint, as linked parts may differ in size.
    KDCollectTilesAroundSquare(thePart->mTileX, thePart->mTileY, WorkFootprintOf(*thePart), 1, true, inForceCorners, theFrom,
                               theRing);
    for (const U2DPoint& theTile : theRing) {
      // Rings of neighbouring parts overlap, so a tile already listed is skipped; the cheap lookup
      // runs before the standing test.
      if (std::find(outTiles.begin(), outTiles.end(), theTile) == outTiles.end() && KDCanUnitStandOnTile(theTile, &inUnit)) {
        outTiles.push_back(theTile);
      }
    }
  }
  // Distances are measured from the unit's rounded tile, and the stable sort leaves equally
  // distant tiles in the order they were collected, the target's own ring first.
  const U2DPoint theOwn{KDRoundHalfUp(theFrom.x), KDRoundHalfUp(theFrom.y)};
  std::stable_sort(outTiles.begin(), outTiles.end(), KDCompareTilesByDistanceFromPoint{theOwn});
}

// Takes the first tile in list order that yields a standing point, so the caller's sorting decides
// the choice. With an empty list, or when no tile fits, the answer is false and outPoint is left
// alone.
bool KDChooseWorkPoint(const std::vector<U2DPoint>& inTiles, const KDComplexUnit& inUnit, const KDUnit& inTarget,
                       bool inFullGrid, GE3DPoint& outPoint, int32_t inFootprint) {
  for (const U2DPoint& theTile : inTiles) {
    GE2DPoint thePoint;
    if (KDFindStandingPointOnTile(&inUnit, nullptr, inUnit.GetOwner(), inTarget.mTileX, inTarget.mTileY, inFootprint,
                                  theTile.mX, theTile.mY, inFullGrid, thePoint, nullptr, 0.0f)) {
      const RTSTile* theMapTile = WorkMapTile(theTile.mX, theTile.mY);
      outPoint = GE3DPoint{thePoint.x, thePoint.y, theMapTile != nullptr ? theMapTile->GetElevation() : 0.0f};
      return true;
    }
  }
  return false;
}

// Tries eight points around the target, four straight and four diagonal, nearest to the unit
// first. A point fails when its tile cannot be stood on or holds cover, or when a living blocking
// unit is too close.
bool KDFindFreeWorkPoint(const KDComplexUnit& inUnit, const KDUnit& inTarget, GE3DPoint& outPoint) {
  const float rU = KDGetUnitRadius(inUnit), rT = KDGetUnitRadius(inTarget);
  GE3DPoint C = inTarget.GetPosition();
  // A dead target still on the map is worked at its attachment point when it has one, else at its
  // position.
  if (inTarget.mHitPoints < 1 && inTarget.mTile != nullptr) {
    GE3DPoint theCarcass;
    if (KDGetUnitAttachmentPoint(inTarget, kWorkCarcassPoint, 0, theCarcass)) C = theCarcass;
  }
  // The offset is half the sum of both radii: radii of 1.0 and 0.5 give 0.75. The diagonal points
  // shift by this much on both axes and so lie about 1.06 away.
  const float e = rT / 2.0f + rU / 2.0f;
  std::array<GE3DPoint, 8> theCandidates{{{C.x, C.y + e, C.z}, {C.x + e, C.y, C.z}, {C.x, C.y - e, C.z},
                                          {C.x - e, C.y, C.z}, {C.x + e, C.y + e, C.z}, {C.x + e, C.y - e, C.z},
                                          {C.x - e, C.y - e, C.z}, {C.x - e, C.y + e, C.z}}};
  const GE3DPoint theFrom = inUnit.GetPosition();
  const auto Squared = [](const GE3DPoint& a, const GE3DPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
  };
  // At equal distance the stable sort keeps straight points ahead of diagonal ones.
  std::stable_sort(theCandidates.begin(), theCandidates.end(), [&](const GE3DPoint& a, const GE3DPoint& b) {
    return Squared(a, theFrom) < Squared(b, theFrom);
  });
  std::vector<KDUnit*> theNear;
  // The neighbours are collected once around the centre and reused for all eight candidates.
  KDCollectUnitsOnTilesInCircle(C.x, C.y, e + 2.0f, theNear);
  for (const GE3DPoint& p : theCandidates) {
    // Restricting zones come with the zone effects: no point is forbidden yet.
    const U2DPoint theTile{KDRoundHalfUp(p.x), KDRoundHalfUp(p.y)};
    if (!KDCanUnitStandOnTile(theTile, &inUnit) || WorkTileHoldsCover(WorkMapTile(theTile.mX, theTile.mY))) continue;
    const bool theCrowded = std::any_of(theNear.begin(), theNear.end(), [&](const KDUnit* inOther) {
      // The unit and its target must not count as obstacles, or their own bodies could rule out
      // the points between them.
      if (inOther == &inUnit || inOther == &inTarget || inOther->mHitPoints < 1 || inOther->mUnitClass == nullptr) return false;
      if (inOther->mUnitClass->mBlockingFlag == 0 && inOther->mUnitClass->mBlockingFlagB == 0) return false;
      const float rP = KDGetUnitRadius(*inOther);
      const float theLimit = (rP + rU) / 2.0f;
      // The term 0.1 × rU permits a slight overlap. With both radii 1 the limit is 1, and a point
      // is crowded when the squared distance is below 0.9, that is nearer than about 0.95.
      return Squared(p, inOther->GetPosition()) + 0.1f * rU < theLimit * theLimit;
    });
    if (theCrowded) continue;
    // The height is the target's own, even when the centre came from the attachment point.
    outPoint = GE3DPoint{p.x, p.y, inTarget.GetPosition().z};
    return true;
  }
  // On failure outPoint is still overwritten, with the farthest candidate at height 0, so callers
  // must go by the return value.
  outPoint = GE3DPoint{theCandidates.back().x, theCandidates.back().y, 0.0f};
  return false;
}

// For a chained target the work moves to the part nearest to the unit. Classes with free work
// points then use the eight-point search, others the tile ring.
bool KDFindWorkPointNearTarget(const KDComplexUnit& inUnit, const KDUnit& inTarget, GE3DPoint& outPoint) {
  const KDUnit* theTarget = &inTarget;
  bool theLeavesChain = false;
  if (inTarget.mComplexUnit != nullptr && (inTarget.mComplexUnit->mTargetState.mPreviousChainPart != nullptr ||
                                           inTarget.mComplexUnit->mTargetState.mNextChainPart != nullptr)) {
    if (KDComplexUnit* thePart = KDFindNearestChainPart(*inTarget.mComplexUnit, inUnit)) theTarget = thePart;
    // This is true when the chosen part has no predecessor, the first of its chain. The ring of
    // its next part is then added to its own; for later parts only their own ring is used.
    theLeavesChain = theTarget->mComplexUnit != nullptr && theTarget->mComplexUnit->mTargetState.mPreviousChainPart == nullptr;
  }
  if (theTarget->mUnitClass != nullptr && theTarget->mUnitClass->mTargetValues.mFreeWorkPoints != 0) {
    return KDFindFreeWorkPoint(inUnit, *theTarget, outPoint);
  }
  std::vector<U2DPoint> theTiles;
  KDCollectWorkTiles(inUnit, *theTarget, false, theLeavesChain, theTiles);
  return KDChooseWorkPoint(theTiles, inUnit, *theTarget, false, outPoint, WorkFootprintOf(*theTarget));
}

bool KDFindApproachPointNearTarget(const KDComplexUnit& inUnit, const KDUnit& inTarget, GE3DPoint& outPoint) {
  const float theRadius = KDGetUnitRadius(inTarget);
  // On the map, a target with a radius below 1 takes the eight-point search whether it moves or
  // not, and a larger one only while moving. A radius of 2 at rest goes on to the tile ring, as
  // does a target off the map.
  if (inTarget.mTile != nullptr && ((theRadius >= 1.0f && IsMovingTarget(inTarget)) || theRadius < 1.0f)) {
    return KDFindFreeWorkPoint(inUnit, inTarget, outPoint);
  }
  std::vector<U2DPoint> theTiles;
  KDCollectWorkTiles(inUnit, inTarget, false, false, theTiles);
  // Tiles beyond a gate or wall are removed, so the unit is not sent round to the far side. This
  // can empty the list, and the function then returns false.
  KDKeepTilesOnUnitSide(inUnit, inTarget, theTiles);
  return KDChooseWorkPoint(theTiles, inUnit, inTarget, false, outPoint, WorkFootprintOf(inTarget));
}

bool KDFindGatherPosition(const KDComplexUnit* inGatherer, const KDUnit& inResource, GE3DPoint& outPoint) {
  if (inGatherer == nullptr) return false;
  if (inResource.mClassUpgrade != nullptr && IsMovingTarget(inResource)) {
    return KDFindFreeWorkPoint(*inGatherer, inResource, outPoint);
  }
  // This branch brings in the chain and free-point handling of KDFindWorkPointNearTarget for a
  // resting target of this kind; a moving one that did not match above falls through to the plain
  // tile ring.
  if (inResource.mUnitClass != nullptr && inResource.mUnitClass->mKind == kWorkMobileBuildingKind &&
      inResource.mComplexUnit != nullptr && inResource.mTile != nullptr && inResource.mComplexUnit->mCurrentSpeed <= 0.0f) {
    return KDFindWorkPointNearTarget(*inGatherer, inResource, outPoint);
  }
  std::vector<U2DPoint> theTiles;
  KDCollectWorkTiles(*inGatherer, inResource, false, false, theTiles);
  const bool theKeepsAll = inGatherer->mUnitClass != nullptr && inGatherer->mUnitClass->mKind == kWorkNavalCitizenKind;
  // Without a known continent for the gatherer there is nothing to compare with, and the tiles
  // stay unfiltered.
  const KDAIContinent* theOwn = gContinentManager.GetContinentOfUnit(inGatherer);
  if (!theKeepsAll && theOwn != nullptr) {
    std::vector<U2DPoint> theSame, theLinked;
    for (const U2DPoint& theTile : theTiles) {
      const KDAIContinent* theContinent = gContinentManager.GetContinentAtPoint(theTile);
      // Tiles are sorted into two lists in their existing order, so nearest first still holds in
      // each. A tile with no continent, or on one that is not linked for this unit, is dropped.
      if (theContinent == theOwn) {
        theSame.push_back(theTile);
      } else if (theContinent != nullptr && gContinentManager.AreContinentsLinkedForUnit(inGatherer, theOwn, theContinent)) {
        theLinked.push_back(theTile);
      }
    }
    // Linked continents count only when no tile lies on the gatherer's own: a distant tile at home
    // wins over a near one across a link. If both lists are empty the search fails.
    theTiles = theSame.empty() ? theLinked : theSame;
  }
  return KDChooseWorkPoint(theTiles, *inGatherer, inResource, false, outPoint, WorkFootprintOf(inResource));
}

// Always writes outPoint: the attacker's own position when it already reaches the target, else a
// point to walk to, else the target's position.
void KDChooseAttackPosition(const KDComplexUnit& inAttacker, KDUnit& inTarget, GE3DPoint& outPoint) {
  const KDUnitClass* theClass = inAttacker.mUnitClass;
  if (theClass == nullptr) {
    outPoint = WorkTargetPosition(inTarget);
    return;
  }
  if (theClass->mTargetValues.mMelee != 0) {
    if (KDIsInMeleeReach(inAttacker, inTarget)) {
      outPoint = inAttacker.GetPosition();
      return;
    }
    // Without an approach point the attack goal falls back on walking to
    // the target itself.
    if (!KDFindApproachPointNearTarget(inAttacker, inTarget, outPoint)) outPoint = WorkTargetPosition(inTarget);
    return;
  }
  if (KDIsTargetInReach(inAttacker, inTarget)) {
    outPoint = inAttacker.GetPosition();
    return;
  }
  const float theRange = inAttacker.GetAttackRange();
  const int32_t theFootprint = WorkFootprintOf(inTarget);
  // The ring distance is half of what the range leaves beyond the target's half footprint,
  // truncated twice: range 7 and footprint 3 give 5.5, then 5, then 2. The attacker thus aims well
  // inside its range instead of at its very edge.
  int32_t e = static_cast<int32_t>(theRange - 0.5f * static_cast<float>(theFootprint)) / 2;
  // A footprint far larger than the range makes the value negative: range 1 and footprint 6 give
  // −2, then −1. The ring then starts at distance 0, as it does for targets whose class has flag
  // 0.
  if (e < 0 || (inTarget.mUnitClass != nullptr && inTarget.mUnitClass->TestFlag(0))) e = 0;
  std::vector<U2DPoint> theTiles;
  KDGetRingTilesByDistance(inTarget.mTileX, inTarget.mTileY, theFootprint, e, true, false, inAttacker.GetPosition2D(),
                           theTiles);
  const int32_t theOwnSize = WorkFootprintOf(inAttacker);
  if (!KDChooseWorkPoint(theTiles, inAttacker, inTarget, false, outPoint, theOwnSize)) outPoint = WorkTargetPosition(inTarget);
}

// Extends the given pieces at both ends along the player's wall of that class and returns one line
// from end to end. An empty input gives an empty line.
void KDGetWallLineThrough(const std::vector<U2DPoint>& inTiles, const KDPlayer* inPlayer, int32_t inWallClassID,
                          std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  if (inTiles.empty()) return;
  std::vector<U2DPoint> theLine = inTiles;
  // Extending a line needs a direction, which takes two pieces; a single piece gets one below from
  // its neighbours.
  bool theExtendFront = theLine.size() >= 2;
  if (theLine.size() == 1) {
    // A single piece: the line runs through the player's wall pieces of
    // the class next to it, sides before corners.
    const U2DPoint theTile = theLine.front();
    std::vector<U2DPoint> theRing, theCorners;
    KDGetTilesAroundSquare(theTile.mX, theTile.mY, 1, theRing);
    KDGetCornerTilesOfSquare(true, theTile.mX, theTile.mY, 1, theCorners);
    theRing.insert(theRing.end(), theCorners.begin(), theCorners.end());
    std::vector<U2DPoint> theNeighbours;
    for (const U2DPoint& t : theRing) {
      if (KDFindLivingUnitOfClassAndOwnerOnTile(t, inPlayer, inWallClassID) != nullptr) theNeighbours.push_back(t);
    }
    // Two neighbours put the piece in the middle of a three-tile line that can grow both ways.
    if (theNeighbours.size() == 2) {
      theLine = {theNeighbours[0], theTile, theNeighbours[1]};
      theExtendFront = true;
    } else if (theNeighbours.size() == 1) {
      // With one neighbour the piece is itself an end, so the line grows only past that neighbour
      // and theExtendFront stays false.
      theLine = {theTile, theNeighbours[0]};
    } else {
      // With no neighbour there is no line, and with three or more the direction is ambiguous; the
      // piece is returned alone.
      outTiles = theLine;
      return;
    }
  }
  // The front run must be written before the line itself is appended, as it comes first in the
  // result.
  if (theExtendFront) KDCollectTilesAlongUnitLine(theLine[1], theLine[0], inPlayer, inWallClassID, outTiles);
  outTiles.insert(outTiles.end(), theLine.begin(), theLine.end());
  std::vector<U2DPoint> theBack;
  // At least two entries are certain here, since a lone piece has either gained a neighbour or
  // returned above; otherwise size() − 2 would wrap around.
  KDCollectTilesAlongUnitLine(theLine[theLine.size() - 2], theLine.back(), inPlayer, inWallClassID, theBack);
  // The same call that serves the front unreversed is reversed here, so that the back run
  // continues outwards from the line's last tile.
  outTiles.insert(outTiles.end(), theBack.rbegin(), theBack.rend());
}

// Removes the tiles that lie across a gate chain or wall from the unit. For other targets the list
// is left as it is.
void KDKeepTilesOnUnitSide(const KDUnit& inUnit, const KDUnit& inTarget, std::vector<U2DPoint>& ioTiles) {
  const KDUnitClass* const theClass = inTarget.mUnitClass;
  if (theClass == nullptr) return;
  GE3DPoint a, b;
  if (theClass->mKind == kWorkGateKind && inTarget.mComplexUnit != nullptr) {
    // The ends of the gate's chain: walk both ways from the target.
    const KDComplexUnit* theFirst = inTarget.mComplexUnit;
    const KDComplexUnit* theLast = inTarget.mComplexUnit;
    // The limit of 1024 steps ends the walk even if the links form a loop.
    for (size_t i = 0; i < 1024 && theFirst->mTargetState.mPreviousChainPart != nullptr; ++i) {
      theFirst = theFirst->mTargetState.mPreviousChainPart;
    }
    for (size_t i = 0; i < 1024 && theLast->mTargetState.mNextChainPart != nullptr; ++i) {
      theLast = theLast->mTargetState.mNextChainPart;
    }
    a = theFirst->GetPosition();
    b = theLast->GetPosition();
  } else if (theClass->TestFlag(kWorkWallFlag)) {
    // A short run of wall gives no side worth keeping to.
    std::vector<U2DPoint> theLine;
    KDGetWallLineThrough({U2DPoint{inTarget.mTileX, inTarget.mTileY}}, inTarget.GetOwner(), theClass->mClassID, theLine);
    // A piece with three or more wall neighbours comes back as a line of one, so junctions also
    // leave here unfiltered.
    if (theLine.size() <= 3) return;
    a = GE3DPoint(static_cast<float>(theLine.front().mX), static_cast<float>(theLine.front().mY), 0.0f);
    b = GE3DPoint(static_cast<float>(theLine.back().mX), static_cast<float>(theLine.back().mY), 0.0f);
  } else {
    return;
  }
  // When both ends coincide, as for a gate with no linked parts, there is no line and so no side.
  if (a.x == b.x && a.y == b.y) return;
  // A vertical plane through the two ends: the side is the sign of the 2-D
  // cross product.
  const auto Side = [&](float inX, float inY) { return (b.x - a.x) * (inY - a.y) - (b.y - a.y) * (inX - a.x) >= 0.0f; };
  const GE3DPoint u = inUnit.GetPosition();
  // With ends (0, 0) and (4, 0) a unit at (2, 3) gives 12 and is on the positive side; a tile at
  // (2, −1) gives −4 and is removed. A tile exactly on the line gives 0 and counts as positive, so
  // it is kept for this unit but removed for one on the other side.
  const bool theUnitSide = Side(u.x, u.y);
  std::erase_if(ioTiles, [&](const U2DPoint& t) {
    return Side(static_cast<float>(t.mX), static_cast<float>(t.mY)) != theUnitSide;
  });
}

// Scores the eight directions around the obstacle by how much is blocked there, then looks for a
// place one tile from its centre, trying the least blocked directions first.
bool KDFindClearDirectionPlace(const KDComplexUnit& inUnit, const KDUnit& inObstacle, int32_t inRings,
                               GE3DPoint& outPoint, bool inCheck) {
  // With inCheck the search goes on only if some surrounding tile holds a hidden unit or one this
  // unit can pass; empty tiles do not count. An obstacle without a class skips the check.
  if (inCheck && inObstacle.mUnitClass != nullptr) {
    std::vector<U2DPoint> theAround;
    inObstacle.mUnitClass->CollectSurroundingTiles(&inObstacle, theAround, false);
    bool theGoOn = false;
    for (const U2DPoint& theTile : theAround) {
      const RTSTile* theMapTile = WorkMapTile(theTile.mX, theTile.mY);
      for (const RTSTUnitList* n = theMapTile != nullptr ? theMapTile->GetUnitList() : nullptr; n != nullptr && !theGoOn;
           n = n->mNext) {
        const auto* theOther = dynamic_cast<const KDUnit*>(n->mUnit);
        // Plain assignment is enough, because the loop condition stops at the first true and keeps
        // later tiles from overwriting it.
        theGoOn = theOther != nullptr && (theOther->IsHidden() || (theOther->mComplexUnit != nullptr &&
                                                                   theOther->mComplexUnit->IsPassableFor(false, &inUnit)));
      }
    }
    if (!theGoOn) return false;
  }
  std::array<int32_t, 8> theScores{};
  const int32_t theSize = WorkFootprintOf(inObstacle);
  std::vector<U2DPoint> theRing;
  for (int32_t k = 0; k < inRings; ++k) {
    // Nearer rings weigh more: 100, 50, 33, 25 and so on.
    const int32_t w = 100 / (k + 1);
    KDGetTileRing(inObstacle.mTileX, inObstacle.mTileY, k + theSize, theRing);
    for (const U2DPoint& theTile : theRing) {
      // Missing tiles add nothing to the score, although the same helper would call them blocked.
      if (WorkMapTile(theTile.mX, theTile.mY) == nullptr || !IsWorkTileBlockedFor(inUnit, inObstacle, theTile)) continue;
      const int32_t d = KDGetDirectionCodeBetweenTiles(inObstacle.mTileX, inObstacle.mTileY, theTile.mX, theTile.mY);
      // The code is used as an array index below, so anything outside 0 to 7 must be skipped.
      if (d < 0 || d > 7) continue;
      // Half the weight spills to both adjacent directions, wrapping round: a blocked tile of the
      // first ring in direction 0 adds 100 to 0 and 50 each to 1 and 7.
      theScores[static_cast<size_t>(d)] += w;
      theScores[static_cast<size_t>((d + 1) % 8)] += w / 2;
      theScores[static_cast<size_t>((d + 7) % 8)] += w / 2;
    }
  }
  std::array<int32_t, 8> theCodes{0, 1, 2, 3, 4, 5, 6, 7};
  std::stable_sort(theCodes.begin(), theCodes.end(),
                   [&](int32_t a, int32_t b) { return theScores[static_cast<size_t>(a)] < theScores[static_cast<size_t>(b)]; });
  const U2DPoint theCentre{inObstacle.mTileX, inObstacle.mTileY};
  std::vector<int32_t> theFirst, theSecond;
  for (int32_t theCode : theCodes) {
    const U2DPoint theTile = KDOffsetTilePointByDirection(theCentre, theCode, 1);
    if (WorkMapTile(theTile.mX, theTile.mY) == nullptr || IsWorkTileBlockedFor(inUnit, inObstacle, theTile)) continue;
    // The codes arrive by rising score, so theFirst collects the open directions that share the
    // lowest score and theSecond the rest. Open scores 0, 0, 50 and 100 put two codes in each.
    if (theFirst.empty() || theScores[static_cast<size_t>(theCode)] == theScores[static_cast<size_t>(theFirst.back())]) {
      theFirst.push_back(theCode);
    } else {
      theSecond.push_back(theCode);
    }
  }
  const GE2DPoint theFrom = inUnit.GetPosition2D();
  const auto Distance = [&](int32_t inCode) {
    const U2DPoint t = KDOffsetTilePointByDirection(theCentre, inCode, 1);
    const float dx = static_cast<float>(t.mX) - theFrom.x, dy = static_cast<float>(t.mY) - theFrom.y;
    return dx * dx + dy * dy;
  };
  // Every direction of the first group is tried before the second. Within the second only distance
  // counts, no longer the score.
  for (std::vector<int32_t>* theList : {&theFirst, &theSecond}) {
    // The farthest tile goes first and the nearest is tried first: the
    // lists are walked from their ends.
    if (theList->size() > 1) {
      std::stable_sort(theList->begin(), theList->end(), [&](int32_t a, int32_t b) { return Distance(a) > Distance(b); });
    }
    for (auto it = theList->rbegin(); it != theList->rend(); ++it) {
      const U2DPoint t = KDOffsetTilePointByDirection(theCentre, *it, 1);
      GE2DPoint thePoint;
      if (KDTestPlacementAt(&inUnit, nullptr, inUnit.GetOwner(), t.mX, t.mY, 0, t.mX, t.mY, true, thePoint, nullptr, 0.0f)) {
        outPoint = GE3DPoint{thePoint.x, thePoint.y, 0.0f};
        return true;
      }
    }
  }
  // An empty first group means that no adjacent tile was open at all, as the first open one always
  // lands there.
  if (theFirst.empty()) return false;
  // Placement was refused everywhere, yet an open tile exists: its coordinates are returned with
  // true. After the sort the front entry is the farthest of the group, so true does not promise
  // that the placement test passed.
  const U2DPoint t = KDOffsetTilePointByDirection(theCentre, theFirst.front(), 1);
  outPoint = GE3DPoint{static_cast<float>(t.mX), static_cast<float>(t.mY), 0.0f};
  return true;
}
