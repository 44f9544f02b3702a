// The explore order: the ring search for unexplored tiles, the fallback to
// random continent points, records, dump lines and checksum.
#include "kadrel/units/KDUGExplore.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Sends a unit from one tile to the next so that it uncovers the map. Update runs Explore, which
// either searches a few more rings around the unit through SearchRings or, when that is exhausted
// or switched off, asks ChooseFallbackTile for a random tile. One search can spread over several
// calls: mSearchRadius carries its progress between them and goes back to 0 once a target is
// settled. mBadTiles keeps rejected tiles out of later searches by units that do not fly. Restore
// must read these fields in the order in which Persist writes them.
constexpr int32_t kActFindUnexploredArea = 11002;
constexpr int32_t kCondNoUnexploredAreasLeft = 8009;
constexpr int32_t kCondSearchingForAreaToExplore = 11003;
// Rings covered by one call of SearchRings. The radius grows by this step and the first ring is
// found by subtracting it again, so both uses have to agree.
constexpr uint32_t kRingStep = 5;
constexpr int32_t kKindLandCitizen = 6;
constexpr int32_t kKindNavalCitizen = 22;
/// The limit of a unit in a larger group or outside every path area.
constexpr uint32_t kDefaultLimit = 30;
constexpr size_t kLargeGroup = 4;
/// Bad tiles read from a file: at most one per tile of the largest map.
constexpr uint32_t kMaxBadTiles = 1u << 20;

// The pointer must have been a KDUnitGoal pointer before it became void, since the static cast
// relies on that. Null or a goal of another type comes out as null.
const KDUGExplore* ExploreOf(void* inGoal) { return dynamic_cast<const KDUGExplore*>(static_cast<KDUnitGoal*>(inGoal)); }

bool NoUnexploredAreasLeft(KDUnit*, void*) { return false; }
bool SearchingForAreaToExplore(KDUnit*, void* g) {
  const KDUGExplore* theGoal = ExploreOf(g);
  // A radius other than 0 means that Explore returned without a target and left further rings to
  // its next call.
  return theGoal != nullptr && theGoal->mSearchRadius != 0;
}

bool Flies(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && (inUnit.mUnitClass->mMovementDomain & kkdmdAir) != 0;
}

size_t GroupSize(const KDComplexUnit& inUnit) {
  return inUnit.mActiveGroup != nullptr ? inUnit.mActiveGroup->GetMemberCount() : 0;
}

/// A tile near one that the unit's group already heads for.
bool IsReservedByGroup(const KDComplexUnit& inUnit, const U2DPoint& inTile) {
  return inUnit.mActiveGroup != nullptr &&
         inUnit.mActiveGroup->IsNearReservation(GE3DPoint{static_cast<float>(inTile.mX), static_cast<float>(inTile.mY), 0.0f});
}

// 0 stands for no path area, so two tiles that both lie outside the areas compare as equal in
// SearchRings.
uint16_t PathAreaIdAt(const U2DPoint& inTile) {
  const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(inTile);
  return theArea != nullptr ? theArea->GetPathAreaId() : 0;
}

}  // namespace

KDUGExplore::KDUGExplore(uint8_t inPlayerInitiated) : KDUnitGoal(kkdugtExplore, inPlayerInitiated) {}

// The copy takes over mPlayerInitiated alone. Bad tiles, target, radius and flags start from their
// defaults, so it searches from the first ring again.
std::unique_ptr<KDUnitGoal> KDUGExplore::Clone() const { return std::make_unique<KDUGExplore>(mPlayerInitiated); }

ESResult KDUGExplore::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("OUT OF SYNCH DUMP:  KDUGExplore Bad Tile Array Size %d\n", static_cast<int>(mBadTiles.GetCount()));
  theLine("OUT OF SYNCH DUMP:  KDUGExplore Tile Location X: %d\n", mTargetTile.mX);
  theLine("OUT OF SYNCH DUMP:  KDUGExplore Tile Location Y: %d\n", mTargetTile.mY);
  theLine("OUT OF SYNCH DUMP:  KDUGExplore Search Radius %d\n", static_cast<int>(mSearchRadius));
  theLine("OUT OF SYNCH DUMP:  KDUGExplore No UnExplored Areas flag %d\n", static_cast<int>(mNoUnexploredAreas));
  theLine("OUT OF SYNCH DUMP:  KDUGExplore No NonVisible Areas flag %d\n", static_cast<int>(mNoNonVisibleAreas));
  return theResult;
}

// Unsigned sums wrap, which keeps negative coordinates defined. Bad tiles enter by count: target
// (12, 30), radius 5, three bad tiles and clear flags give 50.
uint32_t KDUGExplore::GetChecksumValue() const {
  return (mNoNonVisibleAreas == 1 ? 1u : 0u) + (mNoUnexploredAreas == 1 ? 1u : 0u) + mSearchRadius +
         static_cast<uint32_t>(mTargetTile.mY) + static_cast<uint32_t>(mTargetTile.mX) + mBadTiles.GetCount();
}

void KDUGExplore::GetTargetPoint(GE3DPoint& outPoint) const {
  outPoint = GE3DPoint{static_cast<float>(mTargetTile.mX), static_cast<float>(mTargetTile.mY), 0.0f};
  if (gWorld.mMap != nullptr) static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(mTargetTile.mX, mTargetTile.mY, outPoint);
}

int32_t KDUGExplore::GetCommandID() const { return kActFindUnexploredArea; }

void KDUGExplore::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->GetActionID() != kActFindUnexploredArea) return;
  // The special-unit list of the players' scouts comes with the players'
  // special units; until then the step below decides alone.
  Explore(*inUnit);
  // The result of Explore is dropped. The aux value returns to 0 after an unfinished search too,
  // and only the radius tells them apart.
  SetAuxValue(0);
}

uint32_t KDUGExplore::GetSearchLimit(const KDComplexUnit& inUnit) {
  const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(U2DPoint{inUnit.mTileX, inUnit.mTileY});
  if (GroupSize(inUnit) > kLargeGroup || theArea == nullptr) return kDefaultLimit;
  const U2DRectangle& theBounds = theArea->GetBounds();
  const float theWidth = static_cast<float>(theBounds.mGreatestX - theBounds.mLeastX);
  const float theHeight = static_cast<float>(theBounds.mGreatestY - theBounds.mLeastY);
  // Rounded to the nearest whole tile: an area 30 wide and 40 high gives sqrt(900 + 1600) = 50.
  return static_cast<uint32_t>(std::floor(std::sqrt(theWidth * theWidth + theHeight * theHeight) + 0.5f));
}

bool KDUGExplore::Explore(KDComplexUnit& ioUnit) {
  // A unit told to hold its ground (behaviour 2) could never walk off to
  // explore: it takes the self-directed behaviour when armed, else the
  // first one. Citizens never count as armed here.
  constexpr uint32_t kHoldGroundBehavior = 2;
  constexpr int32_t kArmedExplorerBehavior = 5;
  constexpr int32_t kUnarmedExplorerBehavior = 0;
  const KDUnitClass* const theClass = ioUnit.mUnitClass;
  if (ioUnit.mBehavior != nullptr && ioUnit.mBehavior->GetIndex() == kHoldGroundBehavior && theClass != nullptr &&
      theClass->mUnitBehavior != nullptr) {
    const bool theArmed = theClass->mKind != kKindLandCitizen && theClass->mKind != kKindNavalCitizen &&
                          ioUnit.GetAttackDamage() != 0.0f;
    KDUnitBehavior* const theNext = KDUnitBehavior::Get(theArmed ? kArmedExplorerBehavior : kUnarmedExplorerBehavior);
    if (theNext != nullptr) ioUnit.mBehavior = theNext;
  }
  const KDPlayer* const theOwner = ioUnit.GetOwner();
  if (theOwner != nullptr && theOwner->IsComputerPlayer()) mNoUnexploredAreas = 1;
  // A player who sees the whole map has nothing left to uncover.
  if (mNoNonVisibleAreas == 0 && theOwner != nullptr) mNoNonVisibleAreas = theOwner->mSeesAll != 0 ? 1 : 0;
  bool theFound = false;
  if (mNoUnexploredAreas == 0 && mNoNonVisibleAreas == 0) {
    U2DPoint theStart{ioUnit.mTileX, ioUnit.mTileY};
    // An off-map unit inside a container has no usable tile, so the rings are laid around the
    // container.
    if (theStart.mX == kRTSOffMap && ioUnit.mContainer != nullptr) {
      theStart = U2DPoint{ioUnit.mContainer->mTileX, ioUnit.mContainer->mTileY};
    }
    // A unit that is not standing on its last target is taken to have failed to get there, and the
    // tile is entered as bad.
    if (!(theStart == mTargetTile)) mBadTiles.Insert(mTargetTile);
    const uint32_t theLimit = GetSearchLimit(ioUnit);
    theFound = SearchRings(ioUnit, theStart, theLimit);
    if (!theFound) {
      const uint32_t theSight = static_cast<uint32_t>(std::max(0, KDRoundHalfUp(ioUnit.GetLineOfSight())));
      // Rings remain below the limit, so the call ends and keeps the radius for the next one. With
      // a sight of 4 and a limit of 30, a radius of 25 makes 29 and the search goes on; 26 makes
      // 30 and the fallback follows.
      if (theSight + mSearchRadius < theLimit) return false;
    }
  }
  if (!theFound) {
    // Single units and groups of up to 4 give up on rings for the rest of this order. A larger
    // group leaves the flag as it is, so its next step can search again around wherever the unit
    // stands by then.
    if (GroupSize(ioUnit) < 5) mNoUnexploredAreas = 1;
    ChooseFallbackTile(ioUnit);
  }
  mSearchRadius = 0;
  // Reporting an enemy met near the explorer comes with the computer
  // players' threat reports. The group keeps the tile so that its other
  // members explore elsewhere.
  if (ioUnit.mActiveGroup != nullptr) {
    ioUnit.mActiveGroup->ReservePosition(
        &ioUnit, GE3DPoint{static_cast<float>(mTargetTile.mX), static_cast<float>(mTargetTile.mY), 0.0f});
  }
  return true;
}

bool KDUGExplore::SearchRings(KDComplexUnit& ioUnit, const U2DPoint& inStart, uint32_t inLimit) {
  auto* const theMap = static_cast<KDMap*>(gWorld.mMap);
  const KDPlayer* const theOwner = ioUnit.GetOwner();
  if (theMap == nullptr || theOwner == nullptr) return false;
  const uint32_t theSight = static_cast<uint32_t>(std::max(0, KDRoundHalfUp(ioUnit.GetLineOfSight())));
  const uint32_t theOld = mSearchRadius;
  // With a sight of 4 the first call raises the radius to 5 and covers rings 4 to 8; the second
  // raises it to 10 and covers 9 to 13.
  mSearchRadius += kRingStep;
  // The radius never lets a ring pass the limit.
  if (inLimit < theOld + theSight + kRingStep) mSearchRadius = inLimit > theSight ? inLimit - theSight : 0;
  const bool theFlyer = Flies(ioUnit);
  const uint16_t theStartArea = PathAreaIdAt(inStart);
  const GETerrainMesh& theMesh = theMap->GetTerrainMesh();
  std::vector<U2DPoint> theRing;
  // Signed 64-bit arithmetic keeps the start from wrapping when the step exceeds sight plus
  // radius. A clamped call still spans five rings: limit 30, sight 4 and an old radius of 25 give
  // radius 26 and rings 25 to 29, of which only 29 is new.
  const int64_t theFirst = static_cast<int64_t>(theSight) + mSearchRadius - kRingStep;
  for (int64_t i = std::max<int64_t>(theFirst, 0); i < static_cast<int64_t>(theSight) + mSearchRadius; ++i) {
    KDGetTileRing(inStart.mX, inStart.mY, static_cast<int32_t>(i), theRing);
    // Shuffles the ring so that the choice among its tiles is random. The whole ring is shuffled
    // before a tile is tested, so changing this loop also shifts the later draws from the shared
    // generator.
    for (size_t k = 1; k < theRing.size(); ++k) {
      std::swap(theRing[k], theRing[static_cast<size_t>(KDSynchronizedRandomInt(0, static_cast<int32_t>(k)))]);
    }
    for (size_t k = theRing.size(); k-- > 0;) {
      const U2DPoint theTile = theRing[k];
      const RTSTile* const theMapTile = theMap->GetTile(theTile.mX, theTile.mY);
      if (theMapTile == nullptr || theMesh.GetIsEdgeTile(theTile.mX, theTile.mY) ||
          KDTileIsExploredBy(*theMap, theMapTile, *theOwner)) {
        continue;
      }
      // A flyer takes the first unexplored tile, whatever the bad tiles and the group's
      // reservations say.
      if (theFlyer) {
        mTargetTile = theTile;
        return true;
      }
      // A reserved tile is not marked as bad: the reservation says nothing about whether the unit
      // can reach it, and a later search may take it.
      if (mBadTiles.Contains(theTile) || IsReservedByGroup(ioUnit, theTile)) continue;
      // The route test through the path sub-sectors comes with the
      // explorers' automatic paths: a tile the unit can stand on in its own
      // path area is taken.
      if (KDCanUnitStandOnTile(theTile, &ioUnit) && PathAreaIdAt(theTile) == theStartArea) {
        mTargetTile = theTile;
        return true;
      }
      // Only tiles that fail the standing or path area test get here, so those tests are not
      // repeated for them.
      mBadTiles.Insert(theTile);
    }
  }
  return false;
}

void KDUGExplore::ChooseFallbackTile(KDComplexUnit& ioUnit) {
  const RTSMap* const theMap = gWorld.mMap;
  // Returning early, here or below for lack of a generator or a candidate, keeps the previous
  // target, and Explore then goes on with that one.
  if (theMap == nullptr) return;
  const int32_t theSide = theMap->GetTilesPerSide();
  if (ioUnit.mTile == nullptr || theMap->GetTile(ioUnit.mTileX, ioUnit.mTileY) == nullptr) {
    // Two draws, folded onto the map: the sum and difference alone would
    // leave it for most draws.
    const int32_t r1 = KDSynchronizedRandomInt(0, theSide - 1);
    const int32_t r2 = KDSynchronizedRandomInt(0, theSide - 1);
    // Adding the side keeps the difference above 0 before the remainder is taken. With a side of
    // 100, draws of 70 and 50 give (20, 80).
    mTargetTile = U2DPoint{(r1 + r2) % theSide, (theSide + r2 - r1) % theSide};
    if (theMap->GetTile(mTargetTile.mX, mTargetTile.mY) == nullptr) {
      const GE3DPoint thePoint{static_cast<float>(mTargetTile.mX), static_cast<float>(mTargetTile.mY), 0.0f};
      theMap->GetClosestTile(thePoint, mTargetTile.mX, mTargetTile.mY);
    }
    return;
  }
  URandom* const theRandom = gSimulationSeam.mSynchronizedRandom;
  if (theRandom == nullptr) return;
  std::vector<KDAIContinent*> theCandidates;
  if (Flies(ioUnit)) {
    if (KDAIContinent* theContinent = gContinentManager.GetRandomContinent(0, *theRandom, 0); theContinent != nullptr) {
      theCandidates.push_back(theContinent);
    }
  } else if (KDAIContinent* theOwn = gContinentManager.GetContinentAtTile(ioUnit.mTileX, ioUnit.mTileY); theOwn != nullptr) {
    theCandidates.push_back(theOwn);
    const std::vector<KDAIContinent*>& theAll = gContinentManager.GetContinents();
    // The unit's own continent is already listed, so it is skipped here. The walk runs from the
    // back, and that order decides which continent a given draw picks.
    for (size_t i = theAll.size(); i-- > 0;) {
      KDAIContinent* const theOther = theAll[i];
      if (theOther == nullptr || theOther == theOwn || theOther->GetId() < 1) continue;
      if (gContinentManager.AreContinentsLinkedForUnit(&ioUnit, theOwn, theOther)) theCandidates.push_back(theOther);
    }
  }
  if (theCandidates.empty()) return;
  const int32_t thePick = KDSynchronizedRandomInt(0, static_cast<int32_t>(theCandidates.size()) - 1);
  mTargetTile = theCandidates[static_cast<size_t>(thePick)]->GetRandomPoint(*theRandom);
}

ESResult KDUGExplore::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  // Checked before the loop, so a damaged count cannot drive it through billions of inserts.
  if (theResult == keseOK && theCount > kMaxBadTiles) theResult = keseOutOfRange;
  mBadTiles.Clear();
  for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    U2DPoint theTile;
    theResult = inFile.Read(theTile.mX);
    if (theResult == keseOK) theResult = inFile.Read(theTile.mY);
    if (theResult == keseOK) mBadTiles.Insert(theTile);
  }
  if (theResult == keseOK) theResult = inFile.Read(mTargetTile.mX);
  if (theResult == keseOK) theResult = inFile.Read(mTargetTile.mY);
  if (theResult == keseOK) theResult = inFile.Read(mNoUnexploredAreas);
  if (theResult == keseOK) theResult = inFile.Read(mNoNonVisibleAreas);
  if (theResult == keseOK) theResult = inFile.Read(mSearchRadius);
  return theResult;
}

ESResult KDUGExplore::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  // The count tells Restore where the tiles end, so the list built below must hold exactly that
  // many.
  if (theResult == keseOK) theResult = outFile.Write(mBadTiles.GetCount());
  std::vector<U2DPoint> theTiles;
  mBadTiles.BuildPointList(theTiles, true);
  for (const U2DPoint& theTile : theTiles) {
    if (theResult == keseOK) theResult = outFile.Write(theTile.mX);
    if (theResult == keseOK) theResult = outFile.Write(theTile.mY);
  }
  if (theResult == keseOK) theResult = outFile.Write(mTargetTile.mX);
  if (theResult == keseOK) theResult = outFile.Write(mTargetTile.mY);
  if (theResult == keseOK) theResult = outFile.Write(mNoUnexploredAreas);
  if (theResult == keseOK) theResult = outFile.Write(mNoNonVisibleAreas);
  if (theResult == keseOK) theResult = outFile.Write(mSearchRadius);
  return theResult;
}

KDUnitConditionFunction KDUGExplore::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case kCondNoUnexploredAreasLeft: return &NoUnexploredAreasLeft;
    case kCondSearchingForAreaToExplore: return &SearchingForAreaToExplore;
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

KDUnitConditionFunction KDUGExplore::GetConditionTest(int32_t inConditionID) const { return FindConditionTest(inConditionID); }
