// The wall manager's turn, its route search and wall choice, and its
// record, checksum and dump.
#include "kadrel/ai/KDCPWallManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPDumpLine.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Greatest elevation difference that HasFlatWindow accepts between the lowest and the highest of
// the five tiles it looks at.
constexpr float kWmFlatHeight = 0.6f;
constexpr int32_t kWmWindow = 5;
// The class kind that tells a gate from a plain wall section; the wall flag alone is not relied on
// for this.
constexpr int32_t kWmGateKind = 25;
constexpr int32_t kWmMaxRevolutions = 50;
// One table for every wall manager of the process. An all-zero first row means that it has not
// been filled yet.
std::array<KDCPWallSearchRow, KDCPWallSearchParams::kRows> sWallSearchParams{};

// Callers such as the cost and sort code reuse one vector from call to call and read its size as
// the tile count of the latest line.
void WmLine(const U2DPoint& inA, const U2DPoint& inB, std::vector<U2DPoint>& outTiles) {
  KDGetTileLine(inA, inB, outTiles, true, true);
}
}  // namespace

// ------------------------------------------------------------ search table
bool KDCPWallSearchParams::IsEmpty() { return sWallSearchParams[0].mSearchLength == 0; }

// Rows come in groups of three: the group picks the stretch of the path to search, the place
// within the group picks the length 20, 30 or 40. With inNearFirst, row 0 is 0.15 to 0.25 at
// length 20 and row 4 is 0.3 to 0.4 at length 30; without it, row 0 is 0.45 to 0.55. The fractions
// count from the source building, because FindWallSegments joins the legs starting there.
void KDCPWallSearchParams::Fill(bool inNearFirst) {
  static constexpr float kBands[3][2] = {{0.45f, 0.55f}, {0.3f, 0.4f}, {0.15f, 0.25f}};
  for (int32_t i = 0; i < kRows; ++i) {
    const int32_t theBand = inNearFirst ? 2 - i / 3 : i / 3;
    sWallSearchParams[static_cast<size_t>(i)] = {kBands[theBand][0], kBands[theBand][1], 20 + 10 * (i % 3)};
  }
}

// Zeroed lengths make IsEmpty true, so the next Update fills the table again from the map kind and
// player count it finds then.
void KDCPWallSearchParams::Reset() { sWallSearchParams.fill({}); }

// An index outside the table is clamped to the first or last row instead of reading past the
// array.
const KDCPWallSearchRow& KDCPWallSearchParams::Row(int32_t inIndex) {
  return sWallSearchParams[static_cast<size_t>(std::clamp(inIndex, 0, kRows - 1))];
}

// ---------------------------------------------------------------- the class
KDCPWallManager::KDCPWallManager(KDCPCivilizationManager* inCivilization) : mCivilization(inCivilization) {}

// Gives back the reference on a path request that is still held.
KDCPWallManager::~KDCPWallManager() { ResetSearch(); }

// Follows both pointers untested, so the civilization manager and its player must outlive this
// object.
KDComputerPlayer& KDCPWallManager::Player() const { return *mCivilization->mPlayer; }

int32_t KDCPWallManager::WallClass() const { return mCivilization->GetWallClassForEpoch(); }

bool KDCPWallManager::IsWallLike(const KDUnit& inUnit) const {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(kkdcpWallFlag);
}

// Forgets the current search but leaves mSearchParamsIndex and mNonIdealWalls alone. A pair that
// is searched again therefore goes on with the next table row and keeps the reserve segments found
// so far.
void KDCPWallManager::ResetSearch() {
  if (mPathRequest != nullptr) mPathRequest->Dereference();
  mPathRequest = nullptr;
  mSourceBuilding = mDestinationBuilding = kNoUnit;
  mPathStarted = 0;
  mFinalPath.clear();
}

// ---------------------------------------------------------------- the turn
void KDCPWallManager::Update(uint32_t inNow) {
  // A turn does one of two things: it finishes a route search that is under way, or, when none is
  // open, it checks the timers and the last gate and starts a new one. A search thus spans several
  // turns, with mPathStarted telling the two cases apart.
  KDComputerPlayer& p = Player();
  // The table is shared, so the first manager to get here decides the row order for all of them.
  if (KDCPWallSearchParams::IsEmpty()) {
    const int32_t k = p.mMapKind;
    KDCPWallSearchParams::Fill(k == 27001 || k == 27002 || k == 27010 || (gArtificialIntelligence != nullptr && gArtificialIntelligence->GetComputerPlayers().size() > 2));
  }
  if (p.mTechTree == nullptr || p.mTechTree->mCurrentEpoch <= 1) return;
  if (mPathStarted != 0) {
    // The request is worked on elsewhere; until it reports done, the turn ends here without
    // touching any timer.
    if (mPathRequest == nullptr || !mPathRequest->mDone) return;
    if (IsPathUsable()) {
      // IsPathUsable has just looked up the source building, so it is used below without a test.
      // The destination was not checked there and may have gone since the search began, hence the
      // null tests on it.
      KDUnit* const theSource = KDCPResourceManager::FindUnit(mSourceBuilding);
      KDUnit* const theDestination = KDCPResourceManager::FindUnit(mDestinationBuilding);
      const U2DPoint theAt{theSource->mTileX, theSource->mTileY};
      // Without a builder the segment search is not even begun. The pair goes back on the list
      // with the row index unchanged, so the same row is tried again after kNoBuilderDelay.
      if (mCivilization->mTrainingManager->FindBuilder(theAt, WallClass()) == nullptr) {
        if (theDestination != nullptr && theDestination->GetOwner() != nullptr)
          mBuildingsToCheck.emplace_back(mSourceBuilding, theDestination->GetOwner()->GetNumber());
        mNextWallCheckTime = inNow + kNoBuilderDelay;
      } else if (FindWallSegments()) {
        BuildWall(mCurrentWallStart, mCurrentWallEnd, WallClass(), true);
        mSearchParamsIndex = 0;
        mNonIdealWalls.clear();
        RegisterTownCentre(theSource);
      } else {
        // This row gave no wall, either because no segment qualified or because none could be paid
        // for. The index moves on first, and its old value tells whether the last row has just
        // been used up.
        const int32_t theBefore = mSearchParamsIndex++;
        if (theBefore >= KDCPWallSearchParams::kRows - 1) {
          // All rows have been tried: start over at row 0 for the next pair and fall back on the
          // reserve segments gathered along the way. The pair itself is not queued again.
          mSearchParamsIndex = 0;
          if (ChooseNonIdealWall(mNonIdealWalls, mCurrentWallStart, mCurrentWallEnd)) {
            BuildWall(mCurrentWallStart, mCurrentWallEnd, WallClass(), true);
            mNonIdealWalls.clear();
            RegisterTownCentre(theSource);
          }
        } else if (theDestination != nullptr && theDestination->GetOwner() != nullptr) {
          // Put at the back, where StartWallSearch takes from, so the same pair comes up next and
          // is searched with the following row.
          mBuildingsToCheck.emplace_back(mSourceBuilding, theDestination->GetOwner()->GetNumber());
        }
      }
    }
    // Reached by every finished request, usable or not, so the request's reference is given back
    // and the next turn can start another pair.
    ResetSearch();
    return;
  }
  // No new wall is planned while sections of the previous one are still listed, while building
  // repair is switched off, or before the set time.
  if (p.mBuildRepairEnabled == 0 || !mNewWallSections.empty() || inNow < mNextWallCheckTime) return;
  if (mBuildingsToCheck.empty()) {
    mNextWallCheckTime = inNow + kNoPairDelay;
    return;
  }
  // Set before the gate test so that a pair that turns out to be dead also waits; the gate branch
  // below replaces it with its own delay.
  mNextWallCheckTime = inNow + kSearchDelay;
  // The tile 0, 0 stands for no gate tile, in which case the test is skipped.
  if (mGateTile.mX != 0 || mGateTile.mY != 0) {
    std::vector<KDUnit*> theUnits;
    KDCollectUnitsOnTile(mGateTile.mX, mGateTile.mY, theUnits, true);
    // Only a wall-like unit or a gate that still has hit points counts; anything else on the tile
    // does not.
    const bool theStanding = std::any_of(theUnits.begin(), theUnits.end(), [this](const KDUnit* u) {
      return u != nullptr && u->mHitPoints > 0 && (IsWallLike(*u) || (u->mUnitClass != nullptr && u->mUnitClass->mKind == kWmGateKind));
    });
    // With a wall or gate standing there, sub-sector kinds 13 and 14 let a new search begin, while
    // any other kind postpones it by kGateDelay.
    const KDAIPathSubSector* const theSub = gContinentManager.GetPathSubSectorAtTile(mGateTile.mX, mGateTile.mY);
    // A tile without a sub-sector counts as a finished gate.
    if (theStanding && theSub != nullptr && theSub->GetKind() != 13 && theSub->GetKind() != 14) {
      mNextWallCheckTime = inNow + kGateDelay;
      return;
    }
  }
  StartWallSearch();
}

// Walks the player's unit list once. The first unit of the town centre class wins at once;
// otherwise the first KDUnit in the list serves as the goal. Null means an unknown player or one
// without such units.
KDUnit* KDCPWallManager::FindTargetBuilding(uint32_t inPlayer) const {
  const RTSPlayer* const theOther = gWorld.GetPlayer(inPlayer);
  if (theOther == nullptr) return nullptr;
  const int32_t theTownCentre = Player().GetCivSpecificUnitClassID(4);
  KDUnit* theFirst = nullptr;
  for (RTSUnit* theEntry = theOther->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* const u = dynamic_cast<KDUnit*>(theEntry);
    if (u == nullptr) continue;
    if (theFirst == nullptr) theFirst = u;
    if (u->mUnitClass != nullptr && u->mUnitClass->mClassID == theTownCentre) return u;
  }
  return theFirst;
}

// Takes the newest pair off the list and asks for a route between its two buildings. If either is
// gone, the pair is dropped and the next attempt waits for a later turn. Update calls this only
// when no search is open.
void KDCPWallManager::StartWallSearch() {
  if (mBuildingsToCheck.empty()) return;
  // The pair is copied, not bound by reference, because pop_back destroys the element.
  const auto [theBuildingID, thePlayer] = mBuildingsToCheck.back();
  mBuildingsToCheck.pop_back();
  KDUnit* const theBuilding = KDCPResourceManager::FindUnit(theBuildingID);
  KDUnit* const theTarget = FindTargetBuilding(thePlayer);
  if (theBuilding == nullptr || theTarget == nullptr) return;
  ResetSearch();
  // The route is planned over the terrain a citizen can pass; if the class is not found, the
  // passability keeps its default values.
  KDUnitClass* const theCitizen = KDGetUnitClass(Player().GetCivSpecificUnitClassID(0));
  KDPathPassability thePassability;
  if (theCitizen != nullptr) theCitizen->GetPassableTerrains(nullptr, thePassability.mKinds.data());
  auto* const thePlanner =
      new KDAIGPGModifierComputerPlayerWallPlanner(static_cast<int32_t>(thePlayer), static_cast<int32_t>(Player().GetNumber()));
  // The route runs from the other player's building to ours, so its last point lies at our end.
  // IsPathUsable and FindWallSegments both depend on this direction.
  KDAutoPathRequest* const theRequest =
      gPathManager.RequestAutoPath(static_cast<int32_t>(thePlayer), {theTarget->mTileX, theTarget->mTileY},
                                   {theBuilding->mTileX, theBuilding->mTileY}, thePassability, 2, -1, thePlanner, true);
  // Gives up the reference held here whether or not a request came back.
  thePlanner->Dereference();
  if (theRequest == nullptr) return;
  mPathRequest = theRequest;
  mFinalPath.clear();
  // Set only once a request exists; setting it earlier would leave Update waiting for a request
  // that was never made.
  mPathStarted = 1;
  // Ids are kept rather than pointers, since either building may be destroyed while the route is
  // being computed.
  mSourceBuilding = theBuilding->mUnitID;
  mDestinationBuilding = theTarget->mUnitID;
  mCurrentWallStart = mCurrentWallEnd = {0, 0};
  mNewWallSections.clear();
}

// The route counts only if it really arrives: its end must lie in the source building's sub-sector
// or in a neighbouring one, and no sub-sector flanking a link between the two may be of kind 14. A
// missing route, building or sub-sector makes it unusable.
bool KDCPWallManager::IsPathUsable() const {
  if (mPathRequest == nullptr || mPathRequest->mRoutePoints.empty()) return false;
  const KDUnit* const theSource = KDCPResourceManager::FindUnit(mSourceBuilding);
  if (theSource == nullptr) return false;
  const U2DPoint& theEnd = mPathRequest->mRoutePoints.back();
  const KDAIPathSubSector* const a = gContinentManager.GetPathSubSectorAtTile(theEnd.mX, theEnd.mY);
  const KDAIPathSubSector* const b = gContinentManager.GetPathSubSectorAtTile(theSource->mTileX, theSource->mTileY);
  if (a == nullptr || b == nullptr) return false;
  if (a != b && !a->IsNeighbour(b)) return false;
  std::vector<KDAIPathSubSector::FlankingPair> theLinks;
  a->GetLinksTo(b->GetId(), theLinks);
  for (const auto& theLink : theLinks) {
    // Either side of a flanking pair can be null, so each is tested before its kind is read.
    if ((theLink.first != nullptr && theLink.first->GetKind() == 14) || (theLink.second != nullptr && theLink.second->GetKind() == 14))
      return false;
  }
  return true;
}

// ------------------------------------------------------------ wall finding
std::pair<int32_t, int32_t> KDCPWallManager::GetIndexWindow(int32_t inCount, const KDCPWallSearchRow& inRow) {
  // Adding 0.5 before floor rounds to the nearest index. For 100 tiles and the row 0.45 to 0.55
  // this gives 45 and 55, and the caller stops before the second, so steps 45 to 54 are tried. A
  // path of 4 tiles gives 2 and 2, an empty window.
  const float n = static_cast<float>(inCount);
  return {static_cast<int32_t>(std::floor(n * inRow.mMinimum + 0.5f)), static_cast<int32_t>(std::floor(n * inRow.mMaximum + 0.5f))};
}

// Builds the line at right angles to the step from inP to inQ, centred on inP and reaching h tiles
// each way. For the step from 10, 10 to 11, 11 with h 10 the ends are 0, 20 and 20, 0. The ends
// may fall off the map, which IsObstacle then reports as blocked.
void KDCPWallManager::GetCrossLine(const U2DPoint& inP, const U2DPoint& inQ, int32_t h, std::vector<U2DPoint>& outLine) {
  U2DPoint a, b;
  if (inP.mX == inQ.mX) {
    a = {inP.mX - h, inP.mY};
    b = {inP.mX + h, inP.mY};
  } else if (inP.mY == inQ.mY) {
    a = {inP.mX, inP.mY - h};
    b = {inP.mX, inP.mY + h};
  } else if ((inQ.mX > inP.mX) == (inQ.mY > inP.mY)) {
    a = {inP.mX - h, inP.mY + h};
    b = {inP.mX + h, inP.mY - h};
  } else {
    a = {inP.mX + h, inP.mY + h};
    b = {inP.mX - h, inP.mY - h};
  }
  WmLine(a, b, outLine);
}

// Collects the open stretches that have an obstacle at both ends, as first and last index. For 0 1
// 0 0 0 1 0 the only result is 2 to 4: the leading tile has no obstacle before it and the trailing
// one none after it. A wall across an unclosed stretch could simply be walked round.
void KDCPWallManager::FindRuns(const std::vector<uint8_t>& inObstacles, std::vector<std::pair<int32_t, int32_t>>& outRuns) {
  outRuns.clear();
  bool theSeenObstacle = false;
  int32_t theStart = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(inObstacles.size()); ++i) {
    if (inObstacles[static_cast<size_t>(i)] != 0) {
      // The run ends on the tile before the obstacle. A run still open when the loop ends is left
      // out on purpose of the rule above.
      if (theStart >= 0) outRuns.emplace_back(theStart, i - 1);
      theStart = -1;
      theSeenObstacle = true;
    } else if (theStart < 0 && theSeenObstacle) {
      theStart = i;
    }
  }
}

// Tiles that can anchor a wall: those off the map, in a forest, or on a continent of kind 2 or 3.
// A tile without a continent counts as open. Without a map everything is an obstacle, so FindRuns
// returns nothing.
bool KDCPWallManager::IsObstacle(const U2DPoint& inTile) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr || theMap->GetTile(inTile.mX, inTile.mY) == nullptr) return true;
  if (gContinentManager.GetForestAtPoint(inTile) != nullptr) return true;
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(inTile.mX, inTile.mY);
  return theContinent != nullptr && (theContinent->GetKind() == 2 || theContinent->GetKind() == 3);
}

// Looks for five tiles in a row, within the given part of the line, whose terrain type is 0 or 2
// and whose elevations lie within kWmFlatHeight. Elevations 2.0, 2.1, 2.3, 2.5 and 2.4 spread over
// 0.5 and pass; one tile at 2.7 would raise the spread to 0.7 and fail the window.
bool KDCPWallManager::HasFlatWindow(const std::vector<U2DPoint>& inLine, int32_t inFirst, int32_t inLast) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return false;
  const int32_t m = inLast - inFirst + 1;
  for (int32_t theOffset = 0; theOffset <= m - 6; ++theOffset) {
    bool theFlat = true;
    float theLow = 0, theHigh = 0;
    for (int32_t i = 0; i < kWmWindow && theFlat; ++i) {
      const U2DPoint& t = inLine[static_cast<size_t>(inFirst + theOffset + i)];
      const RTSTile* const theTile = theMap->GetTile(t.mX, t.mY);
      if (theTile == nullptr || (theTile->GetTerrainType() != 0 && theTile->GetTerrainType() != 2)) {
        theFlat = false;
        break;
      }
      const float e = theTile->GetElevation();
      // The first tile seeds both limits; starting from 0 would count the height above zero as
      // part of the spread.
      theLow = i == 0 ? e : std::min(theLow, e);
      theHigh = i == 0 ? e : std::max(theHigh, e);
    }
    if (theFlat && theHigh - theLow <= kWmFlatHeight) return true;
  }
  return false;
}

bool KDCPWallManager::IsWallSegmentValid(const U2DPoint& inFirst, const U2DPoint& inSecond, bool inSkipTownTest,
                                         bool inSkipRouteTest) const {
  // Two separate tests, each of which the caller can switch off: the wall must keep clear of the
  // player's own towns, and it must cross the route it is meant to block.
  std::vector<U2DPoint> theTiles;
  WmLine(inFirst, inSecond, theTiles);
  if (!inSkipTownTest) {
    // Three quarters of the farthest drop-off distance, squared and rounded so that squared
    // distances can be compared directly. A maximum of 20 gives 15 and a limit of 225: a tile at
    // 225 rules the segment out, one at 226 does not.
    const float q = 0.75f * static_cast<float>(Player().mResourceToDropoffMaximumDistance);
    const auto d = static_cast<int64_t>(std::floor(q * q + 0.5f));
    for (uint32_t i = 0; i < Player().GetTownCount(); ++i) {
      const KDTown* const theTown = Player().GetTown(i);
      if (theTown == nullptr) continue;
      const U2DPoint theAt = theTown->GetCentrePoint();
      for (const U2DPoint& t : theTiles) {
        if (KDCPSquaredDistance(t, theAt) <= d) return false;
      }
    }
  }
  if (inSkipRouteTest) return true;
  // At least one tile must also be in mFinalPath, so with an empty path this test fails.
  return std::any_of(theTiles.begin(), theTiles.end(), [this](const U2DPoint& t) {
    return std::any_of(mFinalPath.begin(), mFinalPath.end(), [&t](const U2DPoint& p) { return p.mX == t.mX && p.mY == t.mY; });
  });
}

// Tells whether a building stands within two rings of any tile of the line. The player's own wall
// sections lying exactly on the line are excused, so a new wall may take in an older one; own
// gates, and own walls beside the line, still count.
bool KDCPWallManager::IsNearOtherBuildings(const std::vector<U2DPoint>& inLine) const {
  std::vector<U2DPoint> theTiles;
  std::vector<U2DPoint> theRing;
  for (const U2DPoint& t : inLine) {
    for (int32_t r = 1; r <= 2; ++r) {
      KDGetTileRing(t.mX, t.mY, r, theRing);
      theTiles.insert(theTiles.end(), theRing.begin(), theRing.end());
    }
  }
  // Rings of adjacent tiles overlap heavily. Sorting brings equal tiles together, which
  // std::unique needs, and each tile is then queried once.
  std::sort(theTiles.begin(), theTiles.end(), [](const U2DPoint& a, const U2DPoint& b) {
    return a.mX != b.mX ? a.mX < b.mX : a.mY < b.mY;
  });
  theTiles.erase(std::unique(theTiles.begin(), theTiles.end(),
                             [](const U2DPoint& a, const U2DPoint& b) { return a.mX == b.mX && a.mY == b.mY; }),
                 theTiles.end());
  std::vector<KDUnit*> theUnits;
  for (const U2DPoint& t : theTiles) {
    KDCollectUnitsOnTile(t.mX, t.mY, theUnits, true);
    for (KDUnit* u : theUnits) {
      if (u == nullptr || u->mUnitClass == nullptr || !u->mUnitClass->IsBuilding()) continue;
      const bool theOwnWallOnLine = u->GetOwner() == &Player() && IsWallLike(*u) && u->mUnitClass->mKind != kWmGateKind &&
                                    std::any_of(inLine.begin(), inLine.end(), [u](const U2DPoint& l) {
                                      return l.mX == u->mTileX && l.mY == u->mTileY;
                                    });
      if (!theOwnWallOnLine) return true;
    }
  }
  return false;
}

// With inGates only gates are considered, without it only wall units that are not gates. inSquared
// is a squared distance and the limit itself counts as within, so kGateSpacing has to be given in
// squared tiles.
bool KDCPWallManager::HasOwnWallWithin(const U2DPoint& inTile, int32_t inSquared, bool inGates) const {
  for (RTSUnit* theEntry = Player().GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    const auto* const u = dynamic_cast<const KDUnit*>(theEntry);
    if (u == nullptr || u->mUnitClass == nullptr) continue;
    const bool theGate = u->mUnitClass->mKind == kWmGateKind;
    if (inGates ? !theGate : (theGate || !IsWallLike(*u))) continue;
    if (KDCPSquaredDistance({u->mTileX, u->mTileY}, inTile) <= inSquared) return true;
  }
  return false;
}

// Turns the coarse route into a tile path, then lays a cross line over each path step in the
// current row's window. A step yields either one proper candidate or, failing that, reserve
// segments for mNonIdealWalls. True means that an affordable candidate has been stored in
// mCurrentWallStart and mCurrentWallEnd.
bool KDCPWallManager::FindWallSegments() {
  KDUnit* const theSource = KDCPResourceManager::FindUnit(mSourceBuilding);
  KDUnit* const theDestination = KDCPResourceManager::FindUnit(mDestinationBuilding);
  if (mPathRequest == nullptr || theSource == nullptr || theDestination == nullptr) return false;
  auto* const thePather = new KDAIGPGModifierComputerPlayerWallPather();
  // Reversed so that the points start at our own building, which makes low path indices lie near
  // it.
  std::vector<U2DPoint> theRoute(mPathRequest->mRoutePoints.rbegin(), mPathRequest->mRoutePoints.rend());
  // front() below needs an element to overwrite.
  if (theRoute.empty()) theRoute.push_back({theSource->mTileX, theSource->mTileY});
  // The waypoint next to our building is replaced by the building's own tile, and the other
  // building's tile is added at the far end, so the path joins the two buildings themselves.
  theRoute.front() = {theSource->mTileX, theSource->mTileY};
  theRoute.push_back({theDestination->mTileX, theDestination->mTileY});
  std::vector<U2DPoint> theLeg;
  KDMap* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  for (size_t i = 0; i + 1 < theRoute.size(); ++i) {
    const U2DPoint& a = theRoute[i];
    const U2DPoint& b = theRoute[i + 1];
    // The two waypoints may lie in any direction from each other, so each side of the box takes
    // the smaller or larger coordinate. It confines the leg's search to the rectangle between
    // them.
    const U2DRectangle theBox{std::min(a.mX, b.mX), std::min(a.mY, b.mY), std::max(a.mX, b.mX), std::max(a.mY, b.mY)};
    theLeg.clear();
    gPathManager.FindGraphPathNow(theSource->mComplexUnit, theMap, b, a, theBox, theLeg, 1, kWmMaxRevolutions, thePather);
    mFinalPath.insert(mFinalPath.end(), theLeg.begin(), theLeg.end());
    // Neighbouring legs meet at a common waypoint, so the last tile is removed after each leg to
    // keep it from appearing twice. The test is needed because pop_back on an empty vector is
    // undefined.
    if (!mFinalPath.empty()) mFinalPath.pop_back();
  }
  // One modifier serves all the legs, so its reference is given back only after the last.
  thePather->Dereference();
  const KDCPWallSearchRow& theRow = KDCPWallSearchParams::Row(mSearchParamsIndex);
  const auto [theFirstIndex, theLastIndex] = GetIndexWindow(static_cast<int32_t>(mFinalPath.size()), theRow);
  // Half the search length goes to each side of the path: length 30 reaches 15 tiles either way.
  const int32_t h = theRow.mSearchLength / 2;
  std::vector<KDCPWallSegment> theCandidates;
  std::vector<U2DPoint> theLine;
  std::vector<uint8_t> theObstacles;
  std::vector<std::pair<int32_t, int32_t>> theRuns;
  // The line's direction comes from the step to the next tile, so k + 1 must exist too.
  for (int32_t k = theFirstIndex; k < theLastIndex && k + 1 < static_cast<int32_t>(mFinalPath.size()); ++k) {
    GetCrossLine(mFinalPath[static_cast<size_t>(k)], mFinalPath[static_cast<size_t>(k + 1)], h, theLine);
    if (IsNearOtherBuildings(theLine)) continue;
    theObstacles.clear();
    for (const U2DPoint& t : theLine) theObstacles.push_back(IsObstacle(t) ? 1 : 0);
    FindRuns(theObstacles, theRuns);
    int32_t theBest = -1;
    for (int32_t r = 0; r < static_cast<int32_t>(theRuns.size()); ++r) {
      const auto [f, l] = theRuns[static_cast<size_t>(r)];
      const int32_t m = l - f + 1;
      // The shortest valid run wins, as it needs the fewest sections. Runs of 4 tiles or fewer are
      // passed over, and on equal length the earlier one stays: of valid runs of 9, 7 and 7 the
      // second is taken. The length test comes first because the checks below it are far more
      // costly.
      if (m <= 4 || (theBest >= 0 && m >= theRuns[static_cast<size_t>(theBest)].second - theRuns[static_cast<size_t>(theBest)].first + 1))
        continue;
      const U2DPoint& e1 = theLine[static_cast<size_t>(f)];
      const U2DPoint& e2 = theLine[static_cast<size_t>(l)];
      // Besides the town and route tests, neither end may have an own gate within kGateSpacing,
      // and some part of the run must be flat.
      if (!IsWallSegmentValid(e1, e2, false, false) || HasOwnWallWithin(e1, kGateSpacing, true) ||
          HasOwnWallWithin(e2, kGateSpacing, true) || !HasFlatWindow(theLine, f, l))
        continue;
      theBest = r;
    }
    if (theBest >= 0) {
      const auto [f, l] = theRuns[static_cast<size_t>(theBest)];
      theCandidates.push_back({theLine[static_cast<size_t>(f)], theLine[static_cast<size_t>(l)]});
      // A proper candidate makes the reserves gathered up to this step pointless.
      mNonIdealWalls.clear();
      continue;
    }
    // Reserve segments meet looser rules: length, flat ground and distance to towns are not asked
    // for. In return the tiles must hold no units at all, and no tile may be near an own wall or
    // gate.
    for (const auto& [f, l] : theRuns) {
      const KDCPWallSegment theSegment{theLine[static_cast<size_t>(f)], theLine[static_cast<size_t>(l)]};
      std::vector<U2DPoint> theTiles;
      WmLine(theSegment.mFirst, theSegment.mSecond, theTiles);
      std::vector<KDUnit*> theUnits;
      KDCollectUnitsOnTiles(theTiles, theUnits);
      if (!theUnits.empty() || !IsWallSegmentValid(theSegment.mFirst, theSegment.mSecond, true, false)) continue;
      // The reserves survive from row to row, and the same segment can turn up again with a longer
      // line, so repeats are left out.
      if (std::find(mNonIdealWalls.begin(), mNonIdealWalls.end(), theSegment) != mNonIdealWalls.end()) continue;
      const bool theCrowded = std::any_of(theTiles.begin(), theTiles.end(), [this](const U2DPoint& t) {
        return HasOwnWallWithin(t, kGateSpacing, false) || HasOwnWallWithin(t, kGateSpacing, true);
      });
      if (!theCrowded) mNonIdealWalls.push_back(theSegment);
    }
  }
  // With no candidates the choice is skipped entirely, so neither a resource need nor a delay is
  // recorded for a row that found nothing.
  return !theCandidates.empty() && ChooseAffordableWall(theCandidates, mCurrentWallStart, mCurrentWallEnd);
}

// ------------------------------------------------------------ wall choice
void KDCPWallManager::SortCandidates(std::vector<KDCPWallSegment>& ioCandidates) const {
  // Orders the candidates by distance from the source building, but only where the distances
  // clearly differ; otherwise the shorter wall goes first. If the building is gone, distances are
  // measured from tile 0, 0.
  const KDUnit* const theSource = KDCPResourceManager::FindUnit(mSourceBuilding);
  const U2DPoint theFrom = theSource != nullptr ? U2DPoint{theSource->mTileX, theSource->mTileY} : U2DPoint{0, 0};
  const int32_t theLength = KDCPWallSearchParams::Row(mSearchParamsIndex).mSearchLength;
  // The search length squared, to match the squared distances. Length 20 gives 400: at 900 and
  // 1400 the nearer goes first, while at 900 and 1200 the tile count decides.
  const int32_t theBand = theLength * theLength;
  std::vector<U2DPoint> theTiles;
  const auto Measure = [&](const KDCPWallSegment& inSegment, int32_t& outCount, int32_t& outDistance) {
    WmLine(inSegment.mFirst, inSegment.mSecond, theTiles);
    outCount = static_cast<int32_t>(theTiles.size());
    outDistance = theTiles.empty() ? 0 : KDCPSquaredDistance(theFrom, theTiles[theTiles.size() / 2]);
  };
  const auto Before = [&](const KDCPWallSegment& a, const KDCPWallSegment& b) {
    int32_t na = 0, nb = 0, da = 0, db = 0;
    Measure(a, na, da);
    Measure(b, nb, db);
    // This comparison is not transitive. With a band of 400, take distances 0, 300 and 600 with 9,
    // 8 and 7 tiles: the third comes before the second and the second before the first, yet the
    // first comes before the third. std::sort requires a consistent order and would have undefined
    // behaviour here, so keep the hand-written sort below.
    if (std::abs(db - da) >= theBand) return da < db;
    return na < nb;
  };
  // Insertion sort: each candidate moves before the ones it comes before.
  for (size_t i = 1; i < ioCandidates.size(); ++i) {
    // Copied, because the shifting below overwrites its slot. The result depends on the incoming
    // order, so that order has to be the same on every machine in the simulation.
    const KDCPWallSegment theItem = ioCandidates[i];
    size_t j = i;
    while (j > 0 && Before(theItem, ioCandidates[j - 1])) {
      ioCandidates[j] = ioCandidates[j - 1];
      --j;
    }
    ioCandidates[j] = theItem;
  }
}

// Prices the whole wall at once by passing the tile count as the quantity. Without a wall class or
// its tech tree node the answer is no.
bool KDCPWallManager::CanAffordLine(const KDCPWallSegment& inSegment) const {
  const KDUnitClass* const theClass = KDGetUnitClass(WallClass());
  const KDTechTreeNode* const theNode = theClass != nullptr ? KDCPClassNode(Player(), theClass->mClassID) : nullptr;
  if (theNode == nullptr) return false;
  std::vector<U2DPoint> theTiles;
  WmLine(inSegment.mFirst, inSegment.mSecond, theTiles);
  return Player().CanAfford(theNode, Player().GetCivSpecificUnitClassID(0), 1.0f, static_cast<int32_t>(theTiles.size()), nullptr);
}

// Takes the first candidate in sorted order that can be paid for. If there is none, the average
// cost of the candidates is reported to the resource manager as a need, so that a later search may
// succeed, and the next check is put off.
bool KDCPWallManager::ChooseAffordableWall(std::vector<KDCPWallSegment>& ioCandidates, U2DPoint& outStart, U2DPoint& outEnd) {
  const KDTechTreeNode* const theNode = KDCPClassNode(Player(), WallClass());
  // Indexed directly by resource number; 2 to 6 are used and the first two entries stay 0.
  std::array<int64_t, 7> theSums{};
  if (theNode != nullptr) {
    SortCandidates(ioCandidates);
    for (const KDCPWallSegment& theSegment : ioCandidates) {
      if (CanAffordLine(theSegment)) {
        outStart = theSegment.mFirst;
        outEnd = theSegment.mSecond;
        return true;
      }
    }
    std::vector<U2DPoint> theTiles;
    for (const KDCPWallSegment& theSegment : ioCandidates) {
      WmLine(theSegment.mFirst, theSegment.mSecond, theTiles);
      // Summed in 64 bits over all candidates. At a cost of 5 per tile, walls of 10 and 14 tiles
      // add 50 and 70, and the need reported below is 120 / 2 = 60.
      for (int32_t k = 2; k <= 6; ++k)
        theSums[static_cast<size_t>(k)] +=
            static_cast<int64_t>(theNode->GetCost(k, Player().GetCivSpecificUnitClassID(0), 1.0f)) * static_cast<int64_t>(theTiles.size());
    }
  }
  // At least 1, so that an empty list does not divide by zero.
  const auto theCount = static_cast<int64_t>(std::max<size_t>(ioCandidates.size(), 1));
  for (int32_t k = 2; k <= 6; ++k)
    mCivilization->mResourceManager->AddNeed(k, static_cast<int32_t>(theSums[static_cast<size_t>(k)] / theCount));
  mNextWallCheckTime = KDGetGameClock() + kNoPairDelay;
  return false;
}

// Last resort after all table rows have failed: picks the affordable reserve segment nearest to an
// own gate, or nearest to the starting position if no gate gives a result. The price does not
// depend on the place measured from, so the first gate settles the choice whenever anything can be
// paid for. The list is left reordered.
bool KDCPWallManager::ChooseNonIdealWall(std::vector<KDCPWallSegment>& ioSegments, U2DPoint& outStart, U2DPoint& outEnd) {
  std::vector<U2DPoint> theTiles;
  // Returns a copy of the point, since the sort calls this twice per comparison and the second
  // call reuses the tile buffer.
  const auto Middle = [&](const KDCPWallSegment& s) {
    WmLine(s.mFirst, s.mSecond, theTiles);
    return theTiles.empty() ? s.mFirst : theTiles[theTiles.size() / 2];
  };
  // Equal distances keep their order.
  const auto TryFrom = [&](const U2DPoint& inFrom) {
    std::stable_sort(ioSegments.begin(), ioSegments.end(), [&](const KDCPWallSegment& a, const KDCPWallSegment& b) {
      return KDCPSquaredDistance(inFrom, Middle(a)) < KDCPSquaredDistance(inFrom, Middle(b));
    });
    for (const KDCPWallSegment& s : ioSegments) {
      if (!CanAffordLine(s)) continue;
      outStart = s.mFirst;
      outEnd = s.mSecond;
      return true;
    }
    return false;
  };
  std::vector<KDUnit*> theGates;
  mCivilization->mTrainingManager->GetUnitsOfClass(mCivilization->GetGateClassForEpoch(), theGates);
  for (const KDUnit* theGate : theGates) {
    if (TryFrom({theGate->mTileX, theGate->mTileY})) return true;
  }
  const KDCPBuildManager& theBuild = *mCivilization->mBuildManager;
  return theBuild.HasStartingPosition() && TryFrom(theBuild.GetStartingPosition());
}

// ------------------------------------------------------------------ record
ESResult KDCPWallManager::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  // The first failed write stays in r and turns the later ones into no-ops, so the error is
  // returned without a test after each field. The order and width of the fields must match
  // Restore.
  ESResult r = keseOK;
  const auto Put = [&](auto inValue) {
    if (r == keseOK) r = outFile.Write(inValue);
  };
  Put(static_cast<uint32_t>(mBuildingsToCheck.size()));
  for (const auto& [theID, thePlayer] : mBuildingsToCheck) {
    Put(theID);
    Put(thePlayer);
  }
  Put(static_cast<uint32_t>(mNewWallSections.size()));
  for (uint32_t theID : mNewWallSections) Put(theID);
  for (const U2DPoint* p : {&mGateTile, &mCurrentWallStart, &mCurrentWallEnd}) {
    Put(p->mX);
    Put(p->mY);
  }
  Put(mMinWallDistance);
  Put(mMaxWallDistance);
  Put(mWallSearchLength);
  Put(mAcquireNewWalls);
  // Stored relative to the clock, since the clock may differ after loading. With the clock at 1000
  // and the check due at 1500, 500 is written; loaded at clock 200, it becomes 700. A time already
  // past wraps as unsigned, and the later addition wraps it back.
  Put(mNextWallCheckTime - KDGetGameClock());
  // The request and its path are not saved, only the two buildings, and only while the route is
  // still being computed. RepairPointers turns them back into a waiting pair.
  const bool theOpen = mPathStarted != 0 && mPathRequest != nullptr && !mPathRequest->mDone && mSourceBuilding != kNoUnit &&
                       mDestinationBuilding != kNoUnit;
  Put(theOpen ? mSourceBuilding : kNoUnit);
  Put(theOpen ? mDestinationBuilding : kNoUnit);
  return r;
}

// Reads everything into locals and assigns the members only when all reads have succeeded. On
// failure the manager is left as ClearState made it, not half filled.
ESResult KDCPWallManager::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  ClearState();
  ESResult r = keseOK;
  const auto Get = [&](auto& outValue) {
    if (r == keseOK) r = inFile.Read(outValue);
  };
  uint32_t theCount = 0;
  Get(theCount);
  // A pair takes 8 bytes, so with 80 bytes left a count above 10 cannot be genuine. Testing before
  // the vector is sized keeps a damaged count from causing a huge allocation.
  if (r == keseOK && (theCount > inFile.GetRemaining() / 8 || theCount > kMaxSavedEntries)) r = keseCorruptData;
  std::vector<std::pair<uint32_t, uint32_t>> thePairs(r == keseOK ? theCount : 0);
  for (auto& [theID, thePlayer] : thePairs) {
    Get(theID);
    Get(thePlayer);
  }
  theCount = 0;
  Get(theCount);
  // Same test with 4 bytes per id.
  if (r == keseOK && (theCount > inFile.GetRemaining() / 4 || theCount > kMaxSavedEntries)) r = keseCorruptData;
  std::vector<uint32_t> theSections(r == keseOK ? theCount : 0);
  for (uint32_t& theID : theSections) Get(theID);
  std::array<U2DPoint, 3> thePoints{};
  for (U2DPoint& p : thePoints) {
    Get(p.mX);
    Get(p.mY);
  }
  float theMin = 0, theMax = 0;
  int32_t theLength = 0;
  uint8_t theAcquire = 0;
  uint32_t theTime = 0, theSource = kNoUnit, theDestination = kNoUnit;
  Get(theMin);
  Get(theMax);
  Get(theLength);
  Get(theAcquire);
  Get(theTime);
  Get(theSource);
  Get(theDestination);
  if (r != keseOK) return r;
  mBuildingsToCheck = std::move(thePairs);
  mNewWallSections = std::move(theSections);
  mGateTile = thePoints[0];
  mCurrentWallStart = thePoints[1];
  mCurrentWallEnd = thePoints[2];
  mMinWallDistance = theMin;
  mMaxWallDistance = theMax;
  mWallSearchLength = theLength;
  mAcquireNewWalls = theAcquire;
  // Still relative to the clock at this point; RepairPointers must run before the value is
  // compared with the time.
  mNextWallCheckTime = theTime;
  mSourceBuilding = theSource;
  mDestinationBuilding = theDestination;
  return keseOK;
}

// Second half of loading. It looks up units and players, so it has to run after those are
// restored, and only once, because the clock is added to the stored delay each time.
ESResult KDCPWallManager::RepairPointers(uint32_t, uint32_t) {
  // Entries whose building or player no longer exists are dropped rather than left for
  // StartWallSearch to stumble on.
  std::erase_if(mBuildingsToCheck, [](const std::pair<uint32_t, uint32_t>& e) {
    return e.first == kNoUnit || KDCPResourceManager::FindUnit(e.first) == nullptr || gWorld.GetPlayer(e.second) == nullptr;
  });
  std::erase_if(mNewWallSections, [](uint32_t inID) { return KDCPResourceManager::FindUnit(inID) == nullptr; });
  mNextWallCheckTime += KDGetGameClock();
  const KDUnit* const theSource = KDCPResourceManager::FindUnit(mSourceBuilding);
  const KDUnit* const theDestination = KDCPResourceManager::FindUnit(mDestinationBuilding);
  // An interrupted search is repeated after every other waiting pair.
  if (theSource != nullptr && theDestination != nullptr && theDestination->GetOwner() != nullptr)
    mBuildingsToCheck.insert(mBuildingsToCheck.begin(), {mSourceBuilding, theDestination->GetOwner()->GetNumber()});
  // The pair now waits in the list, and no request exists for it, so the ids must not suggest an
  // open search.
  mSourceBuilding = mDestinationBuilding = kNoUnit;
  return keseOK;
}

// A plain sum with unsigned wraparound, for comparing the state between machines. DumpOutOfSynch
// prints the same fields, so a new field belongs in both.
uint32_t KDCPWallManager::GetChecksum() const {
  uint32_t theSum = 0;
  for (const auto& [theID, thePlayer] : mBuildingsToCheck) theSum += theID * thePlayer;
  for (uint32_t theID : mNewWallSections) theSum += theID;
  for (const KDCPWallSegment& s : mNonIdealWalls)
    theSum += static_cast<uint32_t>(s.mFirst.mX + s.mFirst.mY + s.mSecond.mX + s.mSecond.mY);
  for (const U2DPoint& p : mFinalPath) theSum += static_cast<uint32_t>(p.mX + p.mY);
  theSum += static_cast<uint32_t>(mGateTile.mX + mGateTile.mY);
  // kNoUnit is left out of the sum, just as the dump prints no line for it.
  if (mSourceBuilding != kNoUnit) theSum += mSourceBuilding;
  if (mDestinationBuilding != kNoUnit) theSum += mDestinationBuilding;
  theSum += (mPathStarted == 1 ? 1u : 0u) + (mAcquireNewWalls == 1 ? 1u : 0u);
  theSum += static_cast<uint32_t>(mSearchParamsIndex) + static_cast<uint32_t>(mWallSearchLength) + mNextWallCheckTime;
  // The raw bits of the floats are added, so even a difference in the last digit, which the dump's
  // six decimals may hide, changes the sum.
  theSum += std::bit_cast<uint32_t>(mMaxWallDistance) + std::bit_cast<uint32_t>(mMinWallDistance);
  theSum += static_cast<uint32_t>(mCurrentWallEnd.mX + mCurrentWallEnd.mY + mCurrentWallStart.mX + mCurrentWallStart.mY);
  return theSum;
}

// Writes one line per value, and none for an empty list. Ids are printed as signed numbers, so
// those above 2147483647 appear negative.
void KDCPWallManager::DumpOutOfSynch(std::string& ioText) const {
  const auto I = [](size_t inValue) { return static_cast<int>(inValue); };
  for (size_t i = 0; i < mBuildingsToCheck.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  BuildingsToCheck Loop %d: ID: %d Player: %d\n", I(i),
                 static_cast<int32_t>(mBuildingsToCheck[i].first), static_cast<int32_t>(mBuildingsToCheck[i].second));
  for (size_t i = 0; i < mNewWallSections.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  NewWallSections Loop %d: ID: %d\n", I(i), static_cast<int32_t>(mNewWallSections[i]));
  for (size_t i = 0; i < mNonIdealWalls.size(); ++i) {
    const KDCPWallSegment& s = mNonIdealWalls[i];
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  NonIdealWalls Loop %d: First X %d, First Y %d, Second X %d, Second Y %d\n", I(i),
                 s.mFirst.mX, s.mFirst.mY, s.mSecond.mX, s.mSecond.mY);
  }
  for (size_t i = 0; i < mFinalPath.size(); ++i)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  FinalPath Loop %d: X %d, Y %d\n", I(i), mFinalPath[i].mX, mFinalPath[i].mY);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  GateTile: X %d, Y %d\n", mGateTile.mX, mGateTile.mY);
  if (mSourceBuilding != kNoUnit)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  SourceBuilding: ID %d\n", static_cast<int32_t>(mSourceBuilding));
  if (mDestinationBuilding != kNoUnit)
    KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  DestinationBuilding: ID %d\n", static_cast<int32_t>(mDestinationBuilding));
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  CurrentWallStart: X %d, Y %d\n", mCurrentWallStart.mX, mCurrentWallStart.mY);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  CurrentWallEnd: X %d, Y %d\n", mCurrentWallEnd.mX, mCurrentWallEnd.mY);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  MinWallDistance: Distance %6.6f\n", static_cast<double>(mMinWallDistance));
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  MaxWallDistance: Distance %6.6f\n", static_cast<double>(mMaxWallDistance));
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  NextWallCheckTime: %d\n", static_cast<int32_t>(mNextWallCheckTime));
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  WallSearchLength:  %d\n", mWallSearchLength);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  SearchParamsIndex: %d\n", mSearchParamsIndex);
  // Reduced to 0 or 1 exactly as in the checksum, where any value other than 1 counts as 0.
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  AcquireNewWalls: %d\n", mAcquireNewWalls == 1 ? 1 : 0);
  KDCPDumpLine(ioText, "OUT OF SYNCH DUMP:  PathStarted: %d\n", mPathStarted == 1 ? 1 : 0);
}
