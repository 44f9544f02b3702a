// The continent stage of the map analysis: continent floods, the continent
// grid and adjacency matrix, graph edges, shore lists and hills; the linking
// of continents for the three kinds of movement; the chokepoint finder's
// entry.
#include <algorithm>
#include <memory>

#include "kadrel/ai/KDAIAStarContinentGoal.h"
#include "kadrel/ai/KDAIAStarGraphContinentalChainGoal.h"
#include "kadrel/ai/KDAIAStarGraphMachine.h"
#include "kadrel/ai/KDAIAStarHillGoal.h"
#include "kadrel/ai/KDAIChokePointFinder.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"

namespace {

/// The eight neighbours in the order the shore walks use.
constexpr int32_t kShoreOrder[8][2] = {{-1, 0}, {-1, 1}, {-1, -1}, {1, 0}, {1, 1}, {1, -1}, {0, -1}, {0, 1}};
/// Map-flag bits that together mean a map without hills.
constexpr uint32_t kNoHillFlags = 3;
/// The machine type of the continent graph floods.
constexpr int32_t kContinentGraphMachineType = 7;

// Deep and shallow water both count here. ClassifyWaterTile relies on that: a shallow neighbour
// never makes a deep tile a shore tile.
bool IsWaterType(int32_t inType) { return inType == kRTSTerrainWater || inType == kRTSTerrainShallowWater; }

using KDAIContinentGraphMachine =
    KDAIAStarGraphMachine<KDAIAStarGraphTerrainStorage, KDAIAStarGraphContinentalChainGoal, KDAIContinent>;

}  // namespace

// Rebuilds the continent data from nothing. mAnalysisRunning goes up here and stays up on return;
// AnalyzeAreas lowers it at the end of its own stage, so the two methods belong together, this one
// first.
void KDAIContinentManager::AnalyzeContinents(KDMap& inMap) {
  mAnalysisRunning = true;
  ClearAll();
  mAdjacency.clear();
  mContinentGrid.clear();
  mMap = &inMap;
  BuildContinents(inMap);
  // Both bits must be set to skip the hills: flags of 1 or 2 alone still run the search. FindHills
  // asks for the continent of each tile, so it has to come after BuildContinents.
  if ((inMap.GetMapFlags() & kNoHillFlags) != kNoHillFlags) FindHills(inMap);
  const int32_t theSize = inMap.GetTilesPerSide();
  inMap.GetTerrainMesh().ComputeShoreLines(0, 0, theSize - 1, theSize - 1);
}

// Walks the map from its highest corner down and starts a flood at each tile that no earlier flood
// has claimed. The goal marks the flooded tiles and makes one continent of them; afterwards the
// continents move into the manager's table and the grids are built from the marks.
void KDAIContinentManager::BuildContinents(KDMap& inMap) {
  mMap = &inMap;
  const int32_t theSize = inMap.GetTilesPerSide();
  auto theMachine = std::make_unique<KDAIContinentSearchMachine>(KDAIAStarContinentGoal::kMachineType, &inMap);
  KDAIAStarContinentStorage& theStorage = theMachine->GetStorage();
  KDAIAStarContinentGoal& theGoal = theMachine->GetGoal();
  // The machine's storage holds the result grid; the floods run on the
  // hub's tile flood over the goal's test. Across a corner or not (terrain-9
  // ground and the map edge never cross one), they reach the same tiles.
  theStorage.SetUp(theSize, theSize);
  theGoal.AttachToMachine(&inMap, &theStorage, nullptr);
  const auto Passes = [&theGoal](int32_t inX, int32_t inY) { return theGoal.IsTilePassable(inX, inY, false); };
  for (int32_t theX = theSize - 1; theX >= 0; --theX) {
    for (int32_t theY = theSize - 1; theY >= 0; --theY) {
      // A continent id of 0 means that no flood has reached the tile yet, which is why no
      // continent may carry the id 0.
      if (theStorage.GetResult(theX, theY).mContinentId != 0) continue;
      if (inMap.GetTile(theX, theY) == nullptr) continue;
      theGoal.MarkTiles(mTileFlood.Run(theSize, U2DPoint{theX, theY}, Passes));
      theGoal.CreateContinent();
    }
  }
  DeleteContinents();
  // The table is indexed by continent id, so its size is the highest id plus one. Slot 0 stays
  // null, and the loops over the table stop before it.
  mContinents.assign(theGoal.GetNextContinentId(), nullptr);
  for (auto& [theId, theContinent] : theGoal.GetContinents()) {
    // Ownership passes from the goal's map to the raw pointers of mContinents. Without release()
    // the continent would be deleted when the map is cleared below.
    KDAIContinent* theOwned = theContinent.release();
    // Each continent adds its tiles to one of two totals. Only the water kind goes to the first;
    // land, cliff and edge all go to the other.
    if (theOwned->GetKind() == kkdaickWater) {
      mWaterTileTotal += static_cast<int32_t>(theOwned->GetPointCount());
    } else {
      mOtherTileTotal += static_cast<int32_t>(theOwned->GetPointCount());
    }
    // The serial has to be in place before RegisterArea, because the area map tells areas apart by
    // it.
    theOwned->SetSerial(NextAreaSerial());
    RegisterArea(theOwned);
    mContinents[theId] = theOwned;
  }
  theGoal.GetContinents().clear();
  // Comes last because the adjacency links and the shore lists look continents up by id in the
  // table filled above.
  BuildRegionGrid(*theMachine, inMap);
}

// Copies the flood's ids into the continent grid and, in the same walk, records which regions
// touch and which water tiles lie on a shore. Coast flags and border points follow in separate
// steps, since they need the finished adjacency and shore lists.
template <class Machine>
void KDAIContinentManager::BuildRegionGrid(Machine& inMachine, const KDMap& inMap) {
  mAdjacency.clear();
  mContinentGrid.clear();
  mShoreTiles.clear();
  mBarrierSideWaterTiles.clear();
  mGridWidth = inMap.GetTilesPerSide();
  mGridHeight = mGridWidth;
  mContinentGrid.assign(static_cast<size_t>(mGridWidth) * static_cast<size_t>(mGridHeight), 0);
  mRegionCount = inMachine.GetGoal().GetNextContinentId();
  // The matrix is square with a row for each id, 0 included. With a region count of 4 it has 16
  // cells, and a contact of regions 2 and 3 sets cells 2 * 4 + 3 = 11 and 3 * 4 + 2 = 14.
  mAdjacency.assign(static_cast<size_t>(mRegionCount) * static_cast<size_t>(mRegionCount), 0);
  const auto& theStorage = inMachine.GetStorage();
  const int32_t theWidth = std::min(theStorage.GetSize1(), mGridWidth);
  const int32_t theHeight = std::min(theStorage.GetSize2(), mGridHeight);
  for (int32_t theX = 0; theX < theWidth; ++theX) {
    for (int32_t theY = 0; theY < theHeight; ++theY) {
      const KDAIAStarContinentCell& theCell = theStorage.GetResult(theX, theY);
      const uint16_t theId = theCell.mContinentId;
      mContinentGrid[static_cast<size_t>(theX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(theY)] = theId;
      if (theId == 0) continue;
      // Each region counts as adjacent to itself, so a lookup with two equal ids answers 1.
      mAdjacency[static_cast<size_t>(theId) * static_cast<size_t>(mRegionCount) + theId] = 1;
      // Edge tiles keep their id in the grid and their own diagonal cell, but they are linked to
      // no neighbour and never enter the water lists.
      if (theCell.mKind == kkdaickEdge) continue;
      // With the marking made symmetric, the neighbours at x − 1 and y − 1
      // cover every pair of regions that share a tile edge.
      for (const U2DPoint& theNeighbourTile : {U2DPoint{theX - 1, theY}, U2DPoint{theX, theY - 1}}) {
        if (theNeighbourTile.mX < 0 || theNeighbourTile.mY < 0) continue;
        const KDAIAStarContinentCell& theNeighbour = theStorage.GetResult(theNeighbourTile.mX, theNeighbourTile.mY);
        if (theNeighbour.mContinentId != theId && theNeighbour.mContinentId != 0 && theNeighbour.mKind != kkdaickEdge) {
          LinkAdjacentTiles(theId, theNeighbour.mContinentId);
        }
      }
      ClassifyWaterTile(inMap, theX, theY);
    }
  }
  // Needs the adjacency lists complete, so it cannot move into the tile loop: a continent's water
  // neighbour may turn up only at its last tile.
  MarkCoastalContinents(inMap);
  RunShorePass();
  // The shore list holds repeats, since a land tile is appended once for each water tile beside
  // it. Sorting first is required, as std::unique drops only repeats that stand next to each
  // other.
  std::sort(mShoreTiles.begin(), mShoreTiles.end());
  mShoreTiles.erase(std::unique(mShoreTiles.begin(), mShoreTiles.end()), mShoreTiles.end());
  // ComputeTileWeights searches this list with std::binary_search, which needs it sorted. It needs
  // no removal of repeats, because each tile is classified once.
  std::sort(mBarrierSideWaterTiles.begin(), mBarrierSideWaterTiles.end());
  for (size_t i = mContinents.size(); i-- > 1;) {
    if (mContinents[i] != nullptr) mContinents[i]->SortBorderPoints(true);
  }
}

// Marks the contact in both directions. The matrix is written before the null test, so it records
// the contact even when one of the ids has no continent object.
void KDAIContinentManager::LinkAdjacentTiles(uint16_t inId, uint16_t inNeighbourId) {
  mAdjacency[static_cast<size_t>(inId) * static_cast<size_t>(mRegionCount) + inNeighbourId] = 1;
  mAdjacency[static_cast<size_t>(inNeighbourId) * static_cast<size_t>(mRegionCount) + inId] = 1;
  KDAIContinent* theOwn = GetContinentById(inId);
  KDAIContinent* theOther = GetContinentById(inNeighbourId);
  if (theOwn == nullptr || theOther == nullptr) return;
  theOwn->AddAdjacent(theOther);
  theOther->AddAdjacent(theOwn);
}

// Flags each continent that has a water continent among its neighbours, then adds the border tiles
// of the flagged ones to the shore list. Continents that already hold border points are only
// flagged.
void KDAIContinentManager::MarkCoastalContinents(const KDMap& inMap) {
  for (size_t i = mContinents.size(); i-- > 1;) {
    KDAIContinent* theContinent = mContinents[i];
    if (theContinent == nullptr) continue;
    const std::vector<KDAIContinent*>& theAdjacent = theContinent->GetAdjacent();
    for (size_t k = theAdjacent.size(); k-- > 0;) {
      if (theAdjacent[k]->GetKind() == kkdaickWater) {
        // The other flag bits are kept by the OR. One water neighbour is enough, so the search
        // stops here.
        theContinent->SetFlag(static_cast<uint8_t>(theContinent->GetFlag() | KDAIContinent::kCoastalFlag));
        break;
      }
    }
    if (!theContinent->IsCoastal() || !theContinent->GetBorderPoints().empty()) continue;
    theContinent->ComputeBorderPoints(inMap, true);
    const std::vector<U2DPoint>& theBorder = theContinent->GetBorderPoints();
    mShoreTiles.insert(mShoreTiles.end(), theBorder.begin(), theBorder.end());
    // The computed border served only to fill the shore list. It is emptied again because
    // RunShorePass files the border points anew, each under the continent that owns the tile.
    theContinent->ClearBorderPoints();
  }
}

void KDAIContinentManager::RunShorePass() {
  // Entries appended during the pass lie behind the walk and are not visited.
  for (size_t i = mShoreTiles.size(); i-- > 0;) {
    // Taken by value on purpose: AddLandShoreNeighbour appends to this same vector, and a
    // reference into it would dangle once the vector grows.
    const U2DPoint thePoint = mShoreTiles[i];
    KDAIContinent* theContinent = GetContinentAtPoint(thePoint);
    if (theContinent == nullptr) continue;
    theContinent->AddBorderPoint(thePoint);
    if (theContinent->GetKind() != kkdaickWater) continue;
    for (const auto& theStep : kShoreOrder) {
      AddLandShoreNeighbour(U2DPoint{thePoint.mX + theStep[0], thePoint.mY + theStep[1]}, thePoint, mShoreTiles);
    }
  }
}

// Puts a water tile into at most one of two lists. One neighbour that is neither water nor cliff
// makes it a shore tile, whatever the rest are; failing that, one cliff makes it a barrier-side
// tile. With water on all sides it enters neither.
void KDAIContinentManager::ClassifyWaterTile(const KDMap& inMap, int32_t inX, int32_t inY) {
  const RTSTile* theTile = inMap.GetTile(inX, inY);
  if (theTile == nullptr || !IsWaterType(theTile->GetTerrainType())) return;
  bool theBesideBarrier = false;
  for (const auto& theStep : kShoreOrder) {
    const RTSTile* theNeighbour = inMap.GetTile(inX + theStep[0], inY + theStep[1]);
    if (theNeighbour == nullptr) continue;
    const int32_t theType = theNeighbour->GetTerrainType();
    if (!IsWaterType(theType) && theType != kRTSTerrainCliff) {
      mShoreTiles.push_back(U2DPoint{inX, inY});
      return;
    }
    if (theType == kRTSTerrainCliff) theBesideBarrier = true;
  }
  if (theBesideBarrier) mBarrierSideWaterTiles.push_back(U2DPoint{inX, inY});
}

// Called for the eight tiles around a water shore tile. A land neighbour joins the shore list, and
// its continent gets both tiles as border points, so a land continent's border also holds the
// water tiles facing it.
void KDAIContinentManager::AddLandShoreNeighbour(const U2DPoint& inNeighbour, const U2DPoint& inWater,
                                                 std::vector<U2DPoint>& ioShore) {
  if (!IsInsideGrid(inNeighbour.mX, inNeighbour.mY)) return;
  KDAIContinent* theLand = GetContinentAtPoint(inNeighbour);
  if (theLand == nullptr || theLand->GetKind() != kkdaickLand) return;
  const RTSTile* theTile = mMap != nullptr ? mMap->GetTile(inNeighbour.mX, inNeighbour.mY) : nullptr;
  // A land continent can contain shallow tiles; those do not count as the land side of a shore.
  if (theTile == nullptr || theTile->GetTerrainType() == kRTSTerrainShallowWater) return;
  ioShore.push_back(inNeighbour);
  theLand->AddBorderPoint(inNeighbour);
  theLand->AddBorderPoint(inWater);
}

// Finds hills with the same scheme as BuildContinents: a backward scan, one flood for each
// unclaimed tile, then the move of ownership into mHills. A flood may start only on a tile outside
// water continents that is no cliff and lies above the highest low level.
void KDAIContinentManager::FindHills(KDMap& inMap) {
  const int32_t theSize = inMap.GetTilesPerSide();
  auto theMachine = std::make_unique<KDAIHillSearchMachine>(KDAIAStarHillGoal::kMachineType, &inMap);
  KDAIAStarHillStorage& theStorage = theMachine->GetStorage();
  KDAIAStarHillGoal& theGoal = theMachine->GetGoal();
  theStorage.SetUp(theSize, theSize);
  theGoal.AttachToMachine(&inMap, &theStorage, nullptr);
  const auto Passes = [&theGoal](int32_t inX, int32_t inY) { return theGoal.IsTilePassable(inX, inY, false); };
  const float theStep = inMap.GetHeightStep();
  for (int32_t theX = theSize - 1; theX >= 0; --theX) {
    for (int32_t theY = theSize - 1; theY >= 0; --theY) {
      const KDAIContinent* theContinent = GetContinentAtTile(theX, theY);
      if (theContinent == nullptr || theContinent->GetKind() == kkdaickWater) continue;
      if (theStorage.GetResult(theX, theY).mHillId != 0) continue;
      const RTSTile* theTile = inMap.GetTile(theX, theY);
      if (theTile == nullptr || theTile->GetTerrainType() == kRTSTerrainCliff) continue;
      if (KDAIGetHeightLevel(*theTile, theStep) <= KDAIAStarHillGoal::kHighestLowLevel) continue;
      theGoal.MarkTiles(mTileFlood.Run(theSize, U2DPoint{theX, theY}, Passes));
      theGoal.CreateHill();
    }
  }
  DeleteHills();
  mHills.assign(theGoal.GetNextHillId(), nullptr);
  for (auto& [theId, theHill] : theGoal.GetHills()) {
    KDAIHill* theOwned = theHill.release();
    theOwned->SetSerial(NextAreaSerial());
    mHills[theId] = theOwned;
    // The continent stores the hill by id, not by pointer. A hill whose region has no continent is
    // still kept and registered.
    if (KDAIContinent* theContinent = GetContinentById(theOwned->GetRegionId())) theContinent->AddHill(theId);
    RegisterArea(theOwned);
  }
  theGoal.GetHills().clear();
}

// Gives land continents a link id for one kind of movement. Selector 1 lets a chain run over land
// and cliff, 2 over land and water, 3 over all three. Any other selector, or an empty table,
// changes nothing.
void KDAIContinentManager::LinkContinents(uint8_t inSelector) {
  if (inSelector < 1 || inSelector > 3 || mContinents.empty()) return;
  auto theMachine = std::make_unique<KDAIContinentGraphMachine>(kContinentGraphMachineType,
                                                                static_cast<int32_t>(mContinents.size()));
  KDAIAStarGraphContinentalChainGoal& theGoal = theMachine->GetGoal();
  theGoal.SetChainCounters(&mLinkCounters);
  theGoal.mChainSlot = inSelector;
  theGoal.SetAcceptedKinds(0);
  theGoal.mAcceptedKinds[kkdaickLand] = 1;
  theGoal.mAcceptedKinds[kkdaickWater] = inSelector >= 2 ? 1 : 0;
  theGoal.mAcceptedKinds[kkdaickCliff] = inSelector != 2 ? 1 : 0;
  for (size_t i = mContinents.size(); i-- > 1;) {
    KDAIContinent* theContinent = mContinents[i];
    if (theContinent == nullptr || theContinent->GetKind() != kkdaickLand) continue;
    // A continent numbered by an earlier run belongs to that run's chain already. Starting from it
    // again would give the same chain a second number.
    if (theContinent->GetLinkId(inSelector) != 0) continue;
    theMachine->SetStart(theContinent->GetGraphPoint(), theContinent->GetId());
    theGoal.SetStartContinent(theContinent);
    theMachine->Run();
    theGoal.AssignChainIds();
  }
}

// The finder receives mTreeQuery as it stands at this moment, so a caller that wants another query
// must set it beforehand, as FindChokePointsForMap does.
void KDAIContinentManager::FindChokePoints(KDMap& inMap, int32_t inPasses) {
  mMap = &inMap;
  KDAIChokePointFinder theFinder(mTreeQuery);
  theFinder.FindChokePoints(inMap, inPasses);
}
