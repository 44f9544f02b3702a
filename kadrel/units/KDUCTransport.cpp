// The transports' shared operations, the range tests the load and unload
// goals call, the land transport's meeting point, and the fortress.
#include "kadrel/units/KDUCTransport.h"

#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

// The kind constants are compared with a class's mKind in the range tests and in the boarding
// fallback, where ships, land transports and fortresses part ways.
constexpr int32_t kTrKindLandTransport = 16;
constexpr int32_t kTrKindNavalTransport = 18;
constexpr int32_t kTrKindFortress = 29;
constexpr uint32_t kTrTerrainWater = 1;
// The two 9s are unrelated: this one is compared with a tile's terrain type, the next is passed to
// HasCapability. Changing one must not change the other.
constexpr uint32_t kTrTerrainImpassable = 9;
constexpr uint32_t kTrCapabilityCrossesCliffs = 9;
constexpr uint32_t kTrFlagShowsOnTop = 42;
constexpr int32_t kTrCarrierUnitSet = 223;
constexpr int32_t kTrLoadedEffect = 97;
// These string ids are what the GetUnloadDelay overrides return. Despite that method's name, the
// value is a string id, which the fortress passes on when it reports a refusal.
constexpr uint32_t kTrUnloadString = 31800;
constexpr uint32_t kTrFortressUnloadString = 31801;
constexpr uint32_t kTrTowerUnloadString = 31891;
constexpr uint32_t kTrTowerOnTopUnloadString = 31897;
// Search rings for a free place, used around a building on the unload tile and for a passenger
// that cannot move.
constexpr int32_t kTrUnloadSearchRings = 4;
constexpr int32_t kTrActUnloadTransport = 12001;

// Null stands both for a missing map and for a tile the map does not give, so callers test the
// result before they read the terrain.
const RTSTile* TrTile(const U2DPoint& inTile) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTile.mX, inTile.mY) : nullptr;
}

U2DPoint TrUnitTile(const KDUnit& inUnit) { return U2DPoint{inUnit.mTileX, inUnit.mTileY}; }

/// The tile's ground point: its corner location, or the tile coordinates
/// at height 0 without a map.
GE3DPoint TrGroundPoint(const U2DPoint& inTile) {
  GE3DPoint thePoint{static_cast<float>(inTile.mX), static_cast<float>(inTile.mY), 0.0f};
  if (gWorld.mMap != nullptr) static_cast<const KDMap*>(gWorld.mMap)->GetTileLocation(inTile.mX, inTile.mY, thePoint);
  return thePoint;
}

// Height is left out, and the result stays squared: callers compare it with a squared range and
// need no root. Points at (0, 0) and (3, 4) give 25, which matches a range of 5.
float TrSquaredGroundDistance(const GE3DPoint& inA, const GE3DPoint& inB) {
  const float dx = inA.x - inB.x, dy = inA.y - inB.y;
  return dx * dx + dy * dy;
}

// A unit without a class counts as speed 0, which the callers here treat the same as a unit that
// cannot move.
float TrSpeedOf(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mMaxVelocity : 0.0f;
}

}  // namespace

// ------------------------------------------------------------ the base

bool KDUCTransport::CanAct(const KDUnit*) { return mBaseAttack > 0; }

void KDUCTransport::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  if (inUnit == nullptr) return;
  // The cargo is written after the base set-up, so that the class's own type and amount are the
  // values the unit ends up with.
  inUnit->mResourceType = mResourceType;
  inUnit->mResourceAmount = mResourceAmount;
}

namespace {
/// The loaded effect starts (inStart) or stops on the owner's carriers of the
/// carriers' set, in the owner's unit order; on the carrier alone when the
/// owner has none.
void TrShowLoaded(KDUnitClass& inClass, KDUnit* inCarrier, bool inStart) {
  // The set is tested against the class whose hook runs. A carrier outside the set shows nothing
  // here, even if its owner has other carriers inside it.
  if (inCarrier == nullptr || !gUnitSetManager.UnitSetContainsClass(inClass.mClassID, kTrCarrierUnitSet)) return;
  std::vector<KDUnit*> theCarriers;
  if (const KDPlayer* theOwner = inCarrier->GetOwner(); theOwner != nullptr) {
    KDCollectPlayerUnitsInUnitSet(kTrCarrierUnitSet, static_cast<uint32_t>(theOwner->GetNumber()), theCarriers);
  }
  if (theCarriers.empty()) theCarriers.push_back(inCarrier);
  for (KDUnit* theCarrier : theCarriers) {
    // A carrier found through the owner may be of another class than the one whose hook ran, so
    // the effect goes through its own class, with inClass as the stand-by for a unit that has
    // none.
    KDUnitClass* const theClass = theCarrier->mUnitClass != nullptr ? theCarrier->mUnitClass : &inClass;
    if (inStart) {
      theClass->StartUnitEffects(kTrLoadedEffect, 0, theCarrier, nullptr, true);
    } else {
      theClass->StopUnitEffects(kTrLoadedEffect, theCarrier);
    }
  }
}

// A unit that is not a complex unit has no passenger list and counts as empty, so the hooks below
// do nothing for it.
size_t TrPassengerCount(const KDUnit* inUnit) {
  const KDComplexUnit* const theCarrier = KDComplexOf(const_cast<KDUnit*>(inUnit));
  return theCarrier != nullptr ? theCarrier->mPassengers.size() : 0;
}
}  // namespace

// The enter hook runs once the passenger is on the list and the leave hook
// while it still is: one passenger means the first came in or the last goes.
void KDUCTransport::OnPassengerEnter(KDUnit* inUnit, KDUnit*) {
  // With a second passenger the count is 2 and nothing happens, so the effect is not started again
  // on all the owner's carriers.
  if (TrPassengerCount(inUnit) == 1) TrShowLoaded(*this, inUnit, true);
}

// The qualified call stays in this class on purpose of effect: a fortress's own enter hook, which
// moves population and fills the garrison list, is not run again by an update.
void KDUCTransport::OnPassengerUpdate(KDUnit* inUnit, KDUnit* inPassenger) { KDUCTransport::OnPassengerEnter(inUnit, inPassenger); }

void KDUCTransport::OnPassengerLeave(KDUnit* inUnit, KDUnit*) {
  if (TrPassengerCount(inUnit) == 1) TrShowLoaded(*this, inUnit, false);
}

// Despite the name, the result is an index and not a yes or no. It is also 0 when the list is
// empty or holds nothing but nulls, and outTile is then left untouched, so a caller must check the
// entry before using it.
int32_t KDUCTransport::CanLoad(const std::vector<KDComplexUnit*>& inUnits, const U2DPoint& inPoint, U2DPoint& outTile) {
  int32_t theBest = 0;
  int64_t theBestDistance = -1;
  for (size_t i = 0; i < inUnits.size(); ++i) {
    if (inUnits[i] == nullptr) continue;
    const int64_t dx = inUnits[i]->mTileX - inPoint.mX, dy = inUnits[i]->mTileY - inPoint.mY;
    const int64_t theDistance = dx * dx + dy * dy;
    // The strict comparison keeps the earlier of two equals: squared distances 9, 4, 4 give index
    // 1. The starting value -1 lets the first unit that is not null in.
    if (theBestDistance < 0 || theDistance < theBestDistance) {
      theBestDistance = theDistance;
      theBest = static_cast<int32_t>(i);
      outTile = TrUnitTile(*inUnits[i]);
    }
  }
  return theBest;
}

void KDUCTransport::GetLoadPoint(const std::vector<KDComplexUnit*>&, const KDComplexUnit& inTransport, U2DPoint& outA,
                                 U2DPoint& outB) {
  outA = TrUnitTile(inTransport);
  outB = outA;
}

void KDUCTransport::FindUnloadTile(const KDComplexUnit& inTransport, const U2DPoint& inTarget, U2DPoint& outA,
                                   U2DPoint& outB, U2DPoint& outC) {
  U2DPoint theTile = inTarget;
  std::vector<KDUnit*> theUnits;
  KDUnit* theBuilding = nullptr;
  if (gWorld.mMap != nullptr) {
    // The building is looked for among the units on the tile asked for, and one without hit points
    // does not count, so its tile is used as it is.
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (KDUnit* theUnit : theUnits) {
      if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->IsBuilding() &&
          theUnit->mHitPoints > 0) {
        theBuilding = theUnit;
        break;
      }
    }
  }
  // The free place is searched for the first passenger, since it has to fit there. With nobody
  // aboard, or no place within the rings, the tile asked for stays, building or not.
  if (theBuilding != nullptr && !inTransport.mPassengers.empty()) {
    GE3DPoint thePlace;
    if (KDFindPlacementNearPoint(*inTransport.mPassengers.front(), theTile.mX, theTile.mY, kTrUnloadSearchRings,
                                 thePlace)) {
      theTile = U2DPoint{KDRoundHalfUp(thePlace.x), KDRoundHalfUp(thePlace.y)};
    }
  }
  outA = outB = outC = theTile;
}

uint32_t KDUCTransport::GetUnloadDelay(const KDComplexUnit&) const { return kTrUnloadString; }

bool KDUCTransport::CanUnloadPassenger(const KDUnit*, const KDUnit*) { return true; }

bool KDUCTransport::AcceptsPassengerClass(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  if (theClass == nullptr || &inUnit == &inTransport || theClass->mIsTransport != 0) return false;
  if (const_cast<KDUnitClass*>(theClass)->IsBuilding()) return false;
  // The passenger's size is compared with the class's whole capacity. Room already taken by others
  // aboard plays no part in this test.
  return theClass->mPassengerSize <= mContainerValues.mPassengerCapacity;
}

bool KDUCTransport::IsUnloadTileValid(const KDUnit*, const U2DPoint& inTile) {
  const RTSTile* theTile = TrTile(inTile);
  // The null test comes first for two reasons: the terrain type is read from the tile, and a tile
  // that exists proves there is a map for the edge test below.
  if (theTile == nullptr || theTile->GetTerrainType() == static_cast<int32_t>(kTrTerrainImpassable)) return false;
  return !gWorld.mMap->GetTerrainMesh().GetIsEdgeTile(inTile.mX, inTile.mY);
}

bool KDUCTransport::PlacePassenger(const KDComplexUnit&, const KDComplexUnit& inUnit, const GE3DPoint& inRendezvous,
                                  GE3DPoint& outPoint) {
  if (inUnit.mUnitClass == nullptr) return false;
  // A moving unit with footprint size 0 still gets one ring and one of size 3 gets three, while a
  // unit at speed 0 gets the fixed four.
  const int32_t theRings = TrSpeedOf(inUnit) > 0.0f ? std::max(inUnit.mUnitClass->mFootprintSize, 1) : kTrUnloadSearchRings;
  return KDFindPlacementNearPoint(inUnit, KDRoundHalfUp(inRendezvous.x), KDRoundHalfUp(inRendezvous.y), theRings,
                                  outPoint);
}

// Each entry of the list holds a reference to its unit. Kept passengers carry theirs over into the
// new list; dropped ones are dereferenced here, so the caller must not release them a second time.
void KDUCTransport::UnloadPassengers(const KDComplexUnit& inTransport, std::vector<KDComplexUnit*>& ioPassengers) {
  std::vector<KDComplexUnit*> theKept;
  for (KDComplexUnit* thePassenger : ioPassengers) {
    // A set container means the unit is still inside something, so it has not landed yet. The
    // order matters as well: the class and hit points are checked before the speed and the tile
    // are read.
    bool theKeep = thePassenger != nullptr && thePassenger->mUnitClass != nullptr && thePassenger->mHitPoints > 0 &&
                   thePassenger->mContainer == nullptr && TrSpeedOf(*thePassenger) > 0.0f;
    if (theKeep) {
      const RTSTile* theTile = TrTile(TrUnitTile(*thePassenger));
      // The acceptance test is virtual, so a land transport also applies its region rule here: a
      // passenger that came down on a region it may not board from is dropped from the list.
      theKeep = theTile != nullptr && theTile->GetTerrainType() != static_cast<int32_t>(kTrTerrainWater) &&
                AcceptsPassengerClass(inTransport, *thePassenger);
    }
    if (theKeep) {
      theKept.push_back(thePassenger);
    } else if (thePassenger != nullptr) {
      thePassenger->Dereference();
    }
  }
  ioPassengers = std::move(theKept);
}

void KDUCTransport::UnloadAllAt(KDComplexUnit& inTransport, const U2DPoint& inTile) {
  inTransport.UnloadAllPassengers(inTile.mX, inTile.mY, true);
}

// ------------------------------------------------------------ range tests

bool KDUCTransport::IsInLoadRange(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit) {
  const KDUnitClass* theClass = inTransport.mUnitClass;
  if (theClass == nullptr) return false;
  // The load range comes from mRecordWord944, while the unload tests use mRecordFloat948. The two
  // are separate values of the class.
  const float theRange = theClass->mRecordWord944;
  const float theRangeSquared = theRange * theRange;
  const U2DPoint theTransportTile = TrUnitTile(inTransport), theUnitTile = TrUnitTile(inUnit);
  if (gContinentManager.GetRegionId(theTransportTile) == gContinentManager.GetRegionId(theUnitTile)) {
    const float theReach = KDGetReachableDistance(inUnit, theUnitTile, theTransportTile, kReachSearchLimit);
    // A path that was found settles the question alone, even if it is too long. With range 3, a
    // reach of 3 passes (9 <= 9) and a reach of 4 fails without a look at the surrounding tiles.
    if (theReach != kUnreachable) return theReach * theReach <= theRangeSquared;
    std::vector<U2DPoint> theAround;
    // When the search finds no path, a unit standing on one of the tiles around the transport
    // still counts as near enough.
    const_cast<KDUnitClass*>(theClass)->CollectSurroundingTiles(&inTransport, theAround, false);
    return std::find(theAround.begin(), theAround.end(), theUnitTile) != theAround.end();
  }
  U2DPoint theMeeting{kNoTile, kNoTile};
  // A running load goal has already fixed the meeting tile, so that tile is used. Without such a
  // goal a crossing tile is worked out afresh, and theMeeting stays at kNoTile when there is none.
  const auto* theGoal = dynamic_cast<const KDUGLoadTransport*>(inTransport.mCurrentGoal);
  if (theGoal != nullptr) {
    theMeeting = theGoal->mUnitTile;
  } else {
    KDUCNavalTransport::FindCrossingTile(inTransport, theTransportTile, theUnitTile, theUnitTile,
                                         theClass->mKind == kTrKindNavalTransport, theMeeting);
  }
  if (theMeeting.mX == kNoTile) return false;
  const GE3DPoint theMeetingPoint = TrGroundPoint(theMeeting);
  const float theUnitDistance = TrSquaredGroundDistance(inUnit.GetPosition(), theMeetingPoint);
  if (theUnitDistance >= theRangeSquared) return false;
  const float theTransportDistance = TrSquaredGroundDistance(inTransport.GetPosition(), theMeetingPoint);
  // The two squared distances are added, not the distances themselves. With range 5, squared
  // distances 9 and 9 pass (18 < 25), while 9 and 16 fail because the limit itself is out.
  if (theUnitDistance + theTransportDistance >= theRangeSquared) return false;
  if (KDGetReachableDistance(inUnit, theUnitTile, theMeeting, kReachSearchLimit) != kUnreachable) return true;
  // The unit has no path to the meeting tile. It may still board if it is within range of the
  // transport directly and nothing stands on the tile line between them.
  if (TrSquaredGroundDistance(inTransport.GetPosition(), inUnit.GetPosition()) >= theRangeSquared) return false;
  KDUnit* theBlocker = nullptr;
  int32_t theX = 0, theY = 0;
  return !KDFindObstacleOnTileLine(theUnitTile, theTransportTile, theBlocker, theX, theY);
}

bool KDUCTransport::IsWithinUnloadRange(const KDUnitClass& inClass, const KDComplexUnit* inTransport,
                                        KDComplexUnit& inPassenger, const U2DPoint& inFrom, const U2DPoint& inLanding,
                                        const U2DPoint& inTarget) {
  const KDUnitClass* theClass = &inClass;
  const float theRange = inClass.mRecordFloat948;
  const float theRangeSquared = theRange * theRange;
  // The reach search starts from the tile the passenger would stand on;
  // the passenger itself stays where it is (off the map).
  if (gContinentManager.GetRegionId(inFrom) == gContinentManager.GetRegionId(inTarget)) {
    // Ships and helicopters set the passenger down at the landing tile, so its walk is measured
    // from there. A land transport or fortress lets it out where it stands, so the walk starts at
    // the transport's own tile.
    U2DPoint theStart = inLanding;
    if (inTransport != nullptr &&
        (theClass->mKind == kTrKindLandTransport || theClass->mKind == kTrKindFortress)) {
      theStart = TrUnitTile(*inTransport);
    }
    const float theReach = KDGetReachableDistance(inPassenger, theStart, inTarget, kReachSearchLimit);
    // A failed search needs no case of its own: it answers kUnreachable, and 10000 squared is far
    // above any ordinary squared range. Unlike the load test on one region, a reach equal to the
    // range fails.
    return theReach * theReach < theRangeSquared;
  }
  const GE3DPoint theFrom = inTransport != nullptr ? inTransport->GetPosition() : TrGroundPoint(inFrom);
  const float theApproach = TrSquaredGroundDistance(theFrom, TrGroundPoint(inLanding));
  if (theApproach >= theRangeSquared) return false;
  const float theReach = KDGetReachableDistance(inPassenger, inLanding, inTarget, kReachSearchLimit);
  // Approach and walk share one budget of squared distances. With range 6 and a squared approach
  // of 16, a walk of 4 passes (32 < 36) and a walk of 5 fails (41).
  return theApproach + theReach * theReach < theRangeSquared;
}

void KDUCTransport::RefineBoardingPoint(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit,
                                        const U2DPoint& inFallback, U2DPoint& ioTile) {
  // A unit whose class is no transport leaves the tile as the caller set it.
  auto* theClass = dynamic_cast<KDUCTransport*>(inTransport.mUnitClass);
  if (theClass == nullptr) return;
  // Both sides must agree before the tile is kept: the transport's class on unloading there and
  // the unit on standing there. The first test is virtual, so region, water and fortress range
  // count where the class adds them.
  if (theClass->IsUnloadTileValid(&inTransport, ioTile) && KDCanUnitStandOnTile(ioTile, &inUnit)) return;
  std::vector<U2DPoint> theSquare;
  KDGetTilesInSquare(ioTile.mX, ioTile.mY, 2, true, theSquare);
  const U2DPoint theCentre = ioTile;
  const auto theDistance = [&theCentre](const U2DPoint& inTile) {
    const int32_t dx = inTile.mX - theCentre.mX, dy = inTile.mY - theCentre.mY;
    return dx * dx + dy * dy;
  };
  // A stable sort keeps the square's order among equal distances, so that
  // every peer takes the same tile.
  std::stable_sort(theSquare.begin(), theSquare.end(),
                   [&](const U2DPoint& a, const U2DPoint& b) { return theDistance(a) < theDistance(b); });
  for (const U2DPoint& theCandidate : theSquare) {
    // Tiles of the square that fall off the map are passed over here, which matters near the map's
    // border.
    if (TrTile(theCandidate) == nullptr || !theClass->IsUnloadTileValid(&inTransport, theCandidate)) continue;
    if (KDIsTileBlockedForClass(theCandidate, *theClass)) continue;
    ioTile = theCandidate;
    return;
  }
  // Nothing in the square fitted. A ship takes the caller's fallback and any other transport goes
  // to the unit's own tile; neither tile is tested again.
  ioTile = theClass->mKind == kTrKindNavalTransport ? inFallback : TrUnitTile(inUnit);
}

// ------------------------------------------------------------ helicopter

bool KDUCHelicopterTransport::IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) {
  // The base test must come first: it refuses tiles that do not exist, so the terrain type can be
  // read below without a null check.
  if (!KDUCTransport::IsUnloadTileValid(inTransport, inTile)) return false;
  return TrTile(inTile)->GetTerrainType() != static_cast<int32_t>(kTrTerrainWater);
}

// ------------------------------------------------------------ land

void KDUCLandTransport::OnUnitKilled(KDUnit* inUnit) {
  KDComplexUnit* theTransport = KDComplexOf(inUnit);
  if (theTransport == nullptr) return;
  std::vector<U2DPoint> theOccupied;
  // The loop walks a copy because letting a passenger out changes the transport's own list. One
  // list of tiles is handed to all the calls, so later passengers are placed with what earlier
  // calls recorded.
  const std::vector<KDComplexUnit*> thePassengers = theTransport->mPassengers;
  // A passenger that died aboard stays for the kill to book as lost.
  for (KDComplexUnit* thePassenger : thePassengers) {
    if (thePassenger->mHitPoints > 0) theTransport->UnloadPassenger(thePassenger, &theOccupied);
  }
}

int32_t KDUCLandTransport::GetMeetingIndex(int32_t inCount, float inTransportSpeed, float inUnitSpeed) {
  if (inCount <= 0) return 0;
  const float theSum = inTransportSpeed + inUnitSpeed;
  // Written as a negation so that a sum that is not a number also gives entry 0, as two standing
  // units do, before the division.
  if (!(theSum > 0.0f)) return 0;
  // The faster the transport is compared with the unit, the further along the line they meet. For
  // 10 tiles and speeds 3 and 2 the share is 10 * 3 / 5 = 6, so entry 6.
  const float theShare = std::fabs(static_cast<float>(inCount) * inTransportSpeed / theSum);
  const auto theIndex = static_cast<int32_t>(std::floor(theShare));
  // With the unit standing still the share equals the count, 10 of 10, which is one past the end;
  // the clamp brings it back to entry 9.
  return std::clamp(theIndex, 0, inCount - 1);
}

void KDUCLandTransport::GetLoadPoint(const std::vector<KDComplexUnit*>& inUnits, const KDComplexUnit& inTransport,
                                     U2DPoint& outA, U2DPoint& outB) {
  const U2DPoint theOwnTile = TrUnitTile(inTransport);
  U2DPoint theUnitTile = theOwnTile;
  const int32_t theIndex = CanLoad(inUnits, theOwnTile, theUnitTile);
  // CanLoad answers 0 both for an empty list and for one of nulls, so both are ruled out before
  // the entry is used. The transport then simply stays on its own tile.
  if (inUnits.empty() || inUnits[static_cast<size_t>(theIndex)] == nullptr) {
    outA = outB = theOwnTile;
    return;
  }
  const KDComplexUnit& theUnit = *inUnits[static_cast<size_t>(theIndex)];
  std::vector<U2DPoint> theLine;
  KDGetTilesAlongLine(theOwnTile, theUnitTile, 1.0f, theLine);
  const int32_t theMeeting =
      GetMeetingIndex(static_cast<int32_t>(theLine.size()), mMaxVelocity, TrSpeedOf(theUnit));
  U2DPoint theTile = theLine[static_cast<size_t>(theMeeting)];
  // The fallback is read for ships alone, so passing the same tile twice does no harm: a land
  // transport that finds no fitting tile heads for the unit's own tile.
  RefineBoardingPoint(inTransport, theUnit, theTile, theTile);
  outA = outB = theTile;
}

bool KDUCLandTransport::AcceptsPassengerClass(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit) {
  // Units off the map have no region to compare, so they are refused before the lookups.
  if (inTransport.mTileX == kNoTile || inUnit.mTileX == kNoTile) return false;
  const uint16_t theOwn = gContinentManager.GetRegionId(TrUnitTile(inTransport));
  const uint16_t theOther = gContinentManager.GetRegionId(TrUnitTile(inUnit));
  // For regions 4 and 5 that touch, a unit that crosses cliffs is let through and any other is
  // refused. Within one region both pass on to the base rule.
  if (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->HasCapability(&inUnit, kTrCapabilityCrossesCliffs)) {
    if (theOwn != theOther && !gContinentManager.AreRegionsAdjacent(theOwn, theOther)) return false;
  } else if (theOwn != theOther) {
    return false;
  }
  return KDUCTransport::AcceptsPassengerClass(inTransport, inUnit);
}

bool KDUCLandTransport::IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) {
  if (inTransport == nullptr) return false;
  // The region is compared first, so a tile across a cliff or water is refused however near it
  // lies.
  if (gContinentManager.GetRegionId(TrUnitTile(*inTransport)) != gContinentManager.GetRegionId(inTile)) return false;
  return KDUCTransport::IsUnloadTileValid(inTransport, inTile);
}

// ------------------------------------------------------------ fortress

namespace {
/// The carrying buildings' move step: they never move, so the end of the
/// move comes at once. An unload order lets the passengers out where the
/// building stands; any other order waits, as a building's does.
void TrDispatchStandingCarrier(KDUnitClass& inClass, KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  if (theUnit->GetActionID() != kkdaidPrepareToMove) {
    // The call names the base class because DispatchAction is virtual: a plain call would come
    // back to the override and from there to this function without end.
    inClass.KDUnitClass::DispatchAction(theUnit);
    return;
  }
  const KDUnitGoal* theGoal = theUnit->mCurrentGoal;
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtUnloadTransport) return;
  // The action must be changed before the dispatch below, so that the base class acts on the
  // unload and not on the move.
  theUnit->SetAction(kTrActUnloadTransport);
  inClass.KDUnitClass::DispatchAction(theUnit);
}
}  // namespace

void KDUCFortress::DispatchAction(KDUnit* inUnit) { TrDispatchStandingCarrier(*this, inUnit); }
void KDUCTowerTransport::DispatchAction(KDUnit* inUnit) { TrDispatchStandingCarrier(*this, inUnit); }

void KDUCFortress::OnUnitKilled(KDUnit* inUnit) {
  KDComplexUnit* theFortress = KDComplexOf(inUnit);
  if (theFortress == nullptr) return;
  // Without the shared garrison the passengers are simply let out as a land transport's are. The
  // hand-over to other carriers below is for the shared garrison.
  if (!TestFlag(KDComplexUnit::kFlagSharedGarrison)) {
    KDUCLandTransport::OnUnitKilled(inUnit);
    return;
  }
  std::vector<KDUnit*> theCarriers;
  if (const KDPlayer* theOwner = theFortress->GetOwner(); theOwner != nullptr) {
    KDCollectPlayerUnitsInUnitSet(kTrCarrierUnitSet, static_cast<uint32_t>(theOwner->GetNumber()), theCarriers);
  }
  bool theLastFound = true;
  const std::vector<KDComplexUnit*> thePassengers = theFortress->mPassengers;
  for (KDComplexUnit* thePassenger : thePassengers) {
    const int32_t theSize = thePassenger->mUnitClass != nullptr ? thePassenger->mUnitClass->mPassengerSize : 0;
    KDComplexUnit* theCarrier = nullptr;
    for (KDUnit* theCandidate : theCarriers) {
      KDComplexUnit* c = KDComplexOf(theCandidate);
      // The first carrier in the collected order with enough room wins, not the nearest. The dying
      // fortress may be in the collection itself, so it is passed over, as are carriers without
      // hit points.
      if (c != nullptr && c != theFortress && c->mFreePassengerCapacity >= theSize && c->mHitPoints > 0) {
        theCarrier = c;
        break;
      }
    }
    theLastFound = theCarrier != nullptr;
    // A carrier off the map takes nobody, and a passenger without hit points is not handed over
    // but stays on the fortress's list.
    if (theCarrier != nullptr && theCarrier->mTileX != kNoTile && thePassenger->mHitPoints > 0) {
      theFortress->TransferPassenger(theCarrier, thePassenger);
    }
  }
  if (!theLastFound) theFortress->UnloadAllPassengers(theFortress->mTileX, theFortress->mTileY, true);
}

void KDUCFortress::GetLoadPoint(const std::vector<KDComplexUnit*>& inUnits, const KDComplexUnit& inTransport,
                                U2DPoint& outA, U2DPoint& outB) {
  // This goes past the land transport's meeting tile to the base rule: a fortress cannot come part
  // of the way, so units must come to it.
  KDUCTransport::GetLoadPoint(inUnits, inTransport, outA, outB);
}

void KDUCFortress::FindUnloadTile(const KDComplexUnit& inTransport, const U2DPoint&, U2DPoint& outA, U2DPoint& outB,
                                  U2DPoint& outC) {
  outA = outB = outC = TrUnitTile(inTransport);
}

uint32_t KDUCFortress::GetUnloadDelay(const KDComplexUnit&) const { return kTrFortressUnloadString; }

bool KDUCFortress::CanUnloadPassenger(const KDUnit* inTransport, const KDUnit* inPassenger) {
  const KDPlayer* theOwner = inTransport != nullptr ? inTransport->GetOwner() : nullptr;
  // The answer is also no without an owner or without a passenger, as there is then no population
  // to check.
  return theOwner != nullptr && inPassenger != nullptr && theOwner->HasPopulationRoom(inPassenger->mUnitClass);
}

bool KDUCFortress::IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) {
  if (inTransport == nullptr) return false;
  const float theRange = mRecordFloat948;
  // The unload range bounds the straight ground distance from the fortress, its limit included:
  // with range 5 a tile 3 across and 4 down passes (25 is not above 25).
  if (TrSquaredGroundDistance(inTransport->GetPosition(), TrGroundPoint(inTile)) > theRange * theRange) return false;
  return KDUCLandTransport::IsUnloadTileValid(inTransport, inTile);
}

void KDUCFortress::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* const theFortress = KDComplexOf(inUnit);
  if (theFortress != nullptr && TestFlag(KDComplexUnit::kFlagSharedGarrison)) {
    // A passenger let out leaves the list: walk a copy.
    const std::vector<KDComplexUnit*> thePassengers = theFortress->mPassengers;
    for (KDComplexUnit* thePassenger : thePassengers) {
      // Membership is checked again just before each countdown, because an earlier step of this
      // loop may have let out a unit that the copy still names.
      if (theFortress->HasCargoUnit(thePassenger)) thePassenger->UpdateUnloadCountdown(nullptr);
    }
  }
  // The land step comes after the countdowns, so it works on the passengers that remain.
  KDUCLandTransport::UpdateUnit(inUnit);
}

void KDUCFortress::OnPassengerEnter(KDUnit* inUnit, KDUnit* inPassenger) {
  KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  KDComplexUnit* const thePassenger = KDComplexOf(inPassenger);
  if (theOwner != nullptr && thePassenger != nullptr && theOwner->IsInSharedGarrison(*thePassenger)) {
    theOwner->MoveGarrisonPopulation(*thePassenger, 1);
  }
  // This call also handles the loaded effect, and it runs for every fortress; the list kept below
  // is for those of the shared garrison.
  KDUCLandTransport::OnPassengerEnter(inUnit, inPassenger);
  if (theOwner == nullptr || thePassenger == nullptr || !TestFlag(KDComplexUnit::kFlagSharedGarrison)) return;
  const auto& theList = theOwner->mGarrisonedUnits;
  // A unit already on the list is not added again, so it cannot take garrison room twice.
  if (std::find(theList.begin(), theList.end(), thePassenger) == theList.end()) theOwner->AddToGarrison(thePassenger);
}

void KDUCFortress::OnPassengerLeave(KDUnit* inUnit, KDUnit* inPassenger) {
  KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  KDComplexUnit* const thePassenger = KDComplexOf(inPassenger);
  // Still inside: the leave hook runs before the passenger is let go.
  if (theOwner != nullptr && thePassenger != nullptr && theOwner->IsInSharedGarrison(*thePassenger)) {
    theOwner->MoveGarrisonPopulation(*thePassenger, -1);
  }
  KDUCLandTransport::OnPassengerLeave(inUnit, inPassenger);
  if (theOwner == nullptr || thePassenger == nullptr || !TestFlag(KDComplexUnit::kFlagSharedGarrison)) return;
  // The room given back is what joining took, so that going in and out
  // leaves the garrison's room as it was.
  if (theOwner->ReplaceGarrisonedUnit(thePassenger, nullptr)) {
    // Room is given back only when the unit was really found on the list. A unit of cost 3 that
    // joined with 20 free left 17, and leaving makes it 20 again.
    theOwner->mGarrisonRoom += theOwner->GetPopulationCost(thePassenger->mUnitClass);
  }
}

void KDUCFortress::UnloadAllAt(KDComplexUnit& inTransport, const U2DPoint& inTile) {
  KDPlayer* const theOwner = inTransport.GetOwner();
  // Without an owner there is no garrison to call out, so the fortress's own passengers are let
  // out at the tile instead. The garrison path below does not use inTile.
  if (theOwner == nullptr || !TestFlag(KDComplexUnit::kFlagSharedGarrison)) {
    KDUCLandTransport::UnloadAllAt(inTransport, inTile);
    return;
  }
  bool theRefused = false;
  // Calling a unit out reorders the list: walk a copy, each unit held.
  const std::vector<KDComplexUnit*> theGarrison = theOwner->mGarrisonedUnits;
  // The references are taken for the whole copy before the first call and released after the last,
  // so no unit in it can go away while the loop still has to reach it.
  for (KDComplexUnit* theUnit : theGarrison) theUnit->Reference();
  for (KDComplexUnit* theUnit : theGarrison) {
    // A refusal does not stop the loop: the remaining units are still called, and however many
    // refuse, the owner gets one event.
    if (!theOwner->CallOutOfSharedGarrison(&inTransport, theUnit)) theRefused = true;
  }
  for (KDComplexUnit* theUnit : theGarrison) theUnit->Dereference();
  if (theRefused) {
    theOwner->mEvents.AddEventAtPointByStringID(KDEventTile{inTransport.mTileX, inTransport.mTileY}, 2, theOwner,
                                                static_cast<int32_t>(GetUnloadDelay(inTransport)), false, 0);
  }
}

uint32_t KDUCTowerTransport::GetUnloadDelay(const KDComplexUnit&) const {
  // The choice depends on a class flag, so all towers of one class report with the same string,
  // whatever they carry.
  return TestFlag(kTrFlagShowsOnTop) ? kTrTowerOnTopUnloadString : kTrTowerUnloadString;
}
