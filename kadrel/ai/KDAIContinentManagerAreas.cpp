// The area stage of the map analysis: tile weights, path areas and forests,
// path sectors and sub-sectors with their links, chokepoints and their
// pruning at the map edge, water and land groups, rectangle areas, continent
// links and ford tiles.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kadrel/ai/KDAIAStarPathAreaGoal.h"
#include "kadrel/ai/KDAIAStarPathSectorGoal.h"
#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIChokePointFinder.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"

namespace {

// Splits the tiles between the two passes of ComputeTileWeights, so each tile is weighed in
// exactly one of them. The land pass of NumberPathAreaGroups does not use it and tests for deep
// water alone.
bool IsWaterType(int32_t inType) { return inType == kRTSTerrainWater || inType == kRTSTerrainShallowWater; }

/// Trees and forests for the chokepoint finder, answered by the hub.
class KDAIHubTreeQuery : public KDAITreeQuery {
 public:
  // Both answers come from the global gContinentManager, not from the manager that hands the query
  // to the finder.
  int32_t GetTreeVarietyOnTile(const RTSTile* inTile) const override {
    return gContinentManager.GetTreeVarietyOnTile(inTile);
  }
  const KDAIArea* GetForestAtPoint(int32_t inX, int32_t inY) const override {
    return gContinentManager.GetForestAtPoint(U2DPoint{inX, inY});
  }
};

/// The continent grid is given up on small maps with few players and units.
constexpr int32_t kSmallMapDimension = 76;
constexpr int32_t kSmallMapPlayers = 5;
constexpr int32_t kSmallMapUnitLimit = 1000;
// Keeps the weight within an int8_t, whose range is -128 to 127. At a step of 10 the limit is
// reached by 12 trees.
constexpr int32_t kWeightLimit = 120;
constexpr int32_t kWeightStep = 10;

}  // namespace

// Runs after AnalyzeContinents, whose continents, grids and shore lists it reads. The steps build
// on each other: path areas before chokepoints, chokepoints before their pruning, and the working
// grids are dropped once their last reader is done.
void KDAIContinentManager::AnalyzeAreas(KDMap& inMap, const KDAIAreaStageInputs& inInputs) {
  mMap = &inMap;
  const int32_t theSize = inMap.GetTilesPerSide();
  // A dimension of 0 or less in the inputs means the real side length is used. The dimension only
  // picks table rows and limits; the loops over tiles go by the map's own size.
  const int32_t theDimension = inInputs.mMapDimension > 0 ? inInputs.mMapDimension : theSize;
  // The whole analysis reads every tile afresh.
  mReadTiles.clear();
  mRecordingReads = true;
  mWeightGrid.assign(static_cast<size_t>(theSize) * static_cast<size_t>(theSize), 0);
  // The water pass and the later land pass fill the same mWeightGrid. They cannot overwrite each
  // other, because a tile is water in one and skipped in the other.
  ComputeTileWeights(inMap, true);
  BuildPathAreasAndForests(inMap, theDimension);
  FindChokePointsForMap(inMap, theDimension);
  PruneEdgeChokePoints();
  ComputeTileWeights(inMap, false);
  // Selector 1 has to run first: it fills the path area table that selector 2 then reuses.
  NumberPathAreaGroups(inMap, 1);
  NumberPathAreaGroups(inMap, 2);
  BuildScenarioRectangleAreas(inInputs.mScenarioAreas);
  for (uint8_t theSelector = 1; theSelector <= 3; ++theSelector) LinkContinents(theSelector);
  // Looks up continents by tile, so it has to run before the continent grid may be released below.
  CollectFordTiles(inMap);
  mWeightGrid = {};
  mPathAreaTable = {};
  // All three limits are strict. A map of 75 tiles with 4 players and a unit limit of 999 gives
  // its grid up; a dimension of 76, 5 players or a limit of 1000 each keeps it.
  if (theDimension < kSmallMapDimension && inInputs.mPlayerCount < kSmallMapPlayers &&
      inInputs.mUnitLimit < kSmallMapUnitLimit) {
    ReleaseContinentGrid();
  }
  mSubSectorGrid = {};
  mChecksum = 0;
  mAnalysisRunning = false;
  mRecordingReads = false;
}

// Weighs either the water tiles or all the others. Water is weighed by the shore and barrier-side
// tiles around it, other ground by the trees on and around it. The full sum goes to mWeightGrid
// and a clamped one to the tile.
void KDAIContinentManager::ComputeTileWeights(const KDMap& inMap, bool inWaterPass) {
  const int32_t theSize = inMap.GetTilesPerSide();
  std::vector<KDAITileObject> theObjects;
  if (!inWaterPass) {
    // Each tile's trees are counted once; a land tile's weight sums the
    // counts of its 3 × 3 block.
    mTreeCounts.assign(static_cast<size_t>(theSize) * static_cast<size_t>(theSize), 0);
    for (int32_t theX = 0; theX < theSize; ++theX) {
      for (int32_t theY = 0; theY < theSize; ++theY) {
        GetTileObjects(inMap.GetTile(theX, theY), theObjects);
        mTreeCounts[static_cast<size_t>(theX) * static_cast<size_t>(theSize) + static_cast<size_t>(theY)] =
            static_cast<int32_t>(std::count_if(theObjects.begin(), theObjects.end(),
                                               [](const KDAITileObject& inObject) { return inObject.IsTree(); }));
      }
    }
  }
  for (int32_t theX = theSize - 1; theX >= 0; --theX) {
    for (int32_t theY = theSize - 1; theY >= 0; --theY) {
      const RTSTile* theTile = inMap.GetTile(theX, theY);
      if (theTile == nullptr || IsWaterType(theTile->GetTerrainType()) != inWaterPass) continue;
      int32_t theWeight = 0;
      if (inWaterPass) {
        constexpr int32_t kOrder[8][2] = {{0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}, {-1, -1}, {-1, 0}, {-1, 1}};
        for (const auto& theStep : kOrder) {
          const U2DPoint theNeighbour{theX + theStep[0], theY + theStep[1]};
          if (IsShorePoint(theNeighbour.mX, theNeighbour.mY)) theWeight += kWeightStep;
          // The search is valid only because BuildRegionGrid left this list sorted. A neighbour
          // found both here and among the shore points would add the step twice.
          if (!mBarrierSideWaterTiles.empty() &&
              std::binary_search(mBarrierSideWaterTiles.begin(), mBarrierSideWaterTiles.end(), theNeighbour)) {
            theWeight += kWeightStep;
          }
        }
        // A tile that is itself a shore point gets a negative weight, which tells it from open
        // water. With three shore neighbours the sum is 30 and the weight -40; with none it is
        // -10, so a shore tile is never 0.
        if (IsShorePoint(theX, theY)) theWeight = -kWeightStep - theWeight;
      } else {
        // The block is cut at the map edge, so a corner tile sums 4 tiles instead of 9. Two trees
        // on the tile and three around it make 50.
        for (int32_t theQx = std::max(theX - 1, 0); theQx <= std::min(theX + 1, theSize - 1); ++theQx) {
          for (int32_t theQy = std::max(theY - 1, 0); theQy <= std::min(theY + 1, theSize - 1); ++theQy) {
            theWeight += kWeightStep * mTreeCounts[static_cast<size_t>(theQx) * static_cast<size_t>(theSize) +
                                                   static_cast<size_t>(theQy)];
          }
        }
      }
      if (theWeight == 0) continue;
      const size_t theCell = static_cast<size_t>(theX) * static_cast<size_t>(theSize) + static_cast<size_t>(theY);
      // The grid takes the weight before clamping: 15 trees leave 150 here and 120 on the tile.
      if (theCell < mWeightGrid.size()) mWeightGrid[theCell] = theWeight;
      // The clamp must come before the cast, since a value such as 150 does not fit an int8_t.
      SetTileWeight(theX, theY, static_cast<int8_t>(std::clamp(theWeight, -kWeightLimit, kWeightLimit)));
    }
  }
}

// Floods the map into path areas and forests, takes both over from the goal, and then builds the
// sectors on the same result grid. Finally each sector learns its continents through its
// sub-sectors.
void KDAIContinentManager::BuildPathAreasAndForests(KDMap& inMap, int32_t inDimension) {
  const int32_t theSize = inMap.GetTilesPerSide();
  auto theMachine = std::make_unique<KDAIPathAreaSearchMachine>(KDAIAStarPathAreaGoal::kMachineType, &inMap);
  KDAIAStarPathAreaStorage& theStorage = theMachine->GetStorage();
  KDAIAStarPathAreaGoal& theGoal = theMachine->GetGoal();
  // The machine's storage holds the result grid the sector floods read;
  // the floods themselves run on the hub's tile flood over the goal's test.
  theStorage.SetUp(theSize, theSize);
  theGoal.AttachToMachine(&inMap, &theStorage, nullptr);
  const auto Passes = [&theGoal](int32_t inX, int32_t inY) { return theGoal.IsTilePassable(inX, inY, false); };
  for (int32_t theX = theSize - 1; theX >= 0; --theX) {
    for (int32_t theY = theSize - 1; theY >= 0; --theY) {
      // Tiles without a region get no path area, and a result other than 0 means an earlier flood
      // has claimed the tile.
      if (GetRegionId(theX, theY) == 0 || theStorage.GetResult(theX, theY) != 0) continue;
      theGoal.MarkTiles(mTileFlood.Run(theSize, U2DPoint{theX, theY}, Passes));
      theGoal.CreateArea();
    }
  }
  // The old objects go before the tables are reassigned; otherwise their pointers would be lost.
  DeletePathAreasAndForests();
  mNextPathAreaId = theGoal.GetNextPathAreaId();
  mPathAreas.assign(mNextPathAreaId, nullptr);
  for (auto& [theId, theArea] : theGoal.GetPathAreas()) {
    KDAIPathArea* theOwned = theArea.release();
    theOwned->SetSerial(NextAreaSerial());
    mPathAreas[theId] = theOwned;
    // The link back to the continent is by id. An area whose continent is not found still enters
    // the table and is registered.
    if (KDAIContinent* theContinent = GetContinentById(theOwned->GetContinentId())) theContinent->AddPathArea(theId);
    RegisterArea(theOwned);
  }
  theGoal.GetPathAreas().clear();
  mForests.assign(theGoal.GetNextForestId(), nullptr);
  for (auto& [theId, theForest] : theGoal.GetForests()) {
    KDAIForest* theOwned = theForest.release();
    theOwned->SetSerial(NextAreaSerial());
    mForests[theId] = theOwned;
    if (KDAIContinent* theContinent = GetContinentById(theOwned->GetContinentId())) theContinent->AddForest(theId);
    RegisterArea(theOwned);
  }
  theGoal.GetForests().clear();
  theMachine->Reset();
  // Passes a reference to the storage inside theMachine, so the machine has to live until this
  // call returns.
  BuildPathSectors(inMap, theStorage, inDimension);
  // Runs only now because BuildPathSectors fills the sub-sector table. A sector crossed by a coast
  // has sub-sectors of several continents and is given each of them.
  for (size_t i = mPathSubSectors.size(); i-- > 1;) {
    const KDAIPathSubSector* theSubSector = mPathSubSectors[i];
    if (theSubSector == nullptr || theSubSector->GetSector() == nullptr) continue;
    if (KDAIContinent* theContinent = GetContinentById(theSubSector->GetContinentId())) {
      theSubSector->GetSector()->AddContinent(theContinent);
    }
  }
}

// Picks the sector side and the short-path threshold from the map's dimension.
void KDAIContinentManager::ChooseSectorSide(int32_t inDimension, int32_t& outSide, int32_t& outShortPathThreshold) {
  struct Row {
    int32_t mUpTo, mSide, mThreshold;
  };
  // The first row whose bound is not below the dimension wins, so the rows must stay in ascending
  // order. A dimension of 76 gives side 12 and threshold 12; 77 falls into the next row and gives
  // 15 and 14.
  constexpr Row kRows[] = {{48, 7, 8}, {58, 10, 10}, {76, 12, 12}, {106, 15, 14}, {160, 19, 16}, {220, 21, 18}};
  for (const Row& theRow : kRows) {
    if (inDimension <= theRow.mUpTo) {
      outSide = theRow.mSide;
      outShortPathThreshold = theRow.mThreshold;
      return;
    }
  }
  outSide = 7;
  outShortPathThreshold = 14;
}

// Lays a grid of square sectors over the map, then floods each sector into sub-sectors that follow
// the path areas. Key tiles, the links between areas and sectors, and the contacts between
// sub-sectors come afterwards.
void KDAIContinentManager::BuildPathSectors(KDMap& inMap, const KDAIAStarPathAreaStorage& inPathAreas,
                                            int32_t inDimension) {
  const int32_t theSize = inMap.GetTilesPerSide();
  auto theMachine = std::make_unique<KDAIPathSectorSearchMachine>(KDAIAStarPathSectorGoal::kMachineType, &inMap);
  KDAIAStarPathSectorStorage& theStorage = theMachine->GetStorage();
  KDAIAStarPathSectorGoal& theGoal = theMachine->GetGoal();
  DeletePathSectors();
  int32_t theSide = 0;
  ChooseSectorSide(inDimension, theSide, mShortPathThreshold);
  // Unit code compares the path manager's threshold with its waypoint count.
  gPathManager.SetShortPathThreshold(mShortPathThreshold);
  theStorage.SetUp(theSize, theSize);
  mSectorInformation.SetUp(theSize, theSide);
  const int32_t thePerRow = mSectorInformation.mPerRow;
  // One slot more than there are sectors, because ids start at 1 and slot 0 stays null.
  mPathSectors.assign(static_cast<size_t>(thePerRow) * static_cast<size_t>(mSectorInformation.mPerColumn) + 1, nullptr);
  for (int32_t theGridX = 0; theGridX < thePerRow; ++theGridX) {
    for (int32_t theGridY = 0; theGridY < mSectorInformation.mPerColumn; ++theGridY) {
      // Ids count up along y first. With 7 sectors per row, the sector at grid (2, 3) gets 2 * 7 +
      // 3 + 1 = 18.
      const auto theId = static_cast<uint16_t>(theGridX * thePerRow + theGridY + 1);
      U2DRectangle theBounds;
      theBounds.mLeastX = std::max(theSide * theGridX, 0);
      theBounds.mLeastY = std::max(theSide * theGridY, 0);
      // The last sectors are cut at the map edge. With side 7 on a map of 48 tiles, grid index 6
      // would span 42 to 48 and ends at 47.
      theBounds.mGreatestX = std::min(theSide * (theGridX + 1) - 1, theSize - 1);
      theBounds.mGreatestY = std::min(theSide * (theGridY + 1) - 1, theSize - 1);
      mPathSectors[theId] = new KDAIPathSector(theId, theGridX, theGridY, theBounds);
    }
  }
  theGoal.SetMode(KDAIAStarPathSectorGoal::kFollowPathAreas);
  theGoal.SetPathAreaStorage(&inPathAreas);
  theGoal.AttachToMachine(&inMap, &theStorage, nullptr);
  const auto Passes = [&theGoal](int32_t inX, int32_t inY) { return theGoal.IsTilePassable(inX, inY, false); };
  for (int32_t theX = theSize - 1; theX >= 0; --theX) {
    for (int32_t theY = theSize - 1; theY >= 0; --theY) {
      if (theStorage.GetResult(theX, theY) != 0 || inMap.GetTile(theX, theY) == nullptr) continue;
      // The goal needs the starting tile's sector before the flood, since its passability test and
      // CreateSubSector both run with this setting.
      theGoal.SetSector(GetPathSectorAtPoint(U2DPoint{theX, theY}));
      theGoal.MarkTiles(mTileFlood.Run(theSize, U2DPoint{theX, theY}, Passes));
      theGoal.CreateSubSector();
    }
  }
  mPathSubSectors.assign(static_cast<size_t>(mNextSubSectorId) + 1, nullptr);
  for (auto& [theId, theSubSector] : theGoal.GetSubSectors()) {
    // The key tile has to be computed before it is read below to find the sub-sector's sector.
    theSubSector->ComputeKeyTile();
    // The goal's map holds plain pointers here, unlike the maps of areas and forests, so no
    // release() is needed and clearing the map deletes nothing.
    mPathSubSectors[theId] = theSubSector;
    KDAIPathArea* theArea = GetPathAreaById(theSubSector->GetPathAreaId());
    KDAIPathSector* theSector = GetPathSectorAtPoint(theSubSector->GetKeyTile());
    if (theArea != nullptr && theSector != nullptr) {
      theArea->AddSector(theSector->GetId());
      theSector->AddPathArea(theArea->GetPathAreaId());
    }
  }
  theGoal.GetSubSectors().clear();
  BuildSubSectorGrid(*theMachine, inMap);
}

// Copies the sub-sector ids into a grid, then looks at every pair of touching tiles to link their
// sub-sectors. The two loops must stay apart, because a contact at x also reads the column x + 1.
template <class Machine>
void KDAIContinentManager::BuildSubSectorGrid(Machine& inMachine, const KDMap& inMap) {
  const int32_t theSize = inMap.GetTilesPerSide();
  mSubSectorGrid.assign(static_cast<size_t>(mGridWidth) * static_cast<size_t>(mGridHeight), 0);
  const auto& theStorage = inMachine.GetStorage();
  const int32_t theWidth = std::min(theSize, mGridWidth);
  const int32_t theHeight = std::min(theSize, mGridHeight);
  for (int32_t theX = 0; theX < theWidth; ++theX) {
    for (int32_t theY = 0; theY < theHeight; ++theY) {
      mSubSectorGrid[static_cast<size_t>(theX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(theY)] =
          theStorage.GetResult(theX, theY);
    }
  }
  for (int32_t theX = 0; theX < theWidth; ++theX) {
    for (int32_t theY = 0; theY < theHeight; ++theY) {
      // Four directions out of eight are enough, as the links are made both ways. The pair (4, 4)
      // and (5, 3) is met once, from (4, 4) by the last call.
      LinkTileContact(theX, theY, theX + 1, theY);
      LinkTileContact(theX, theY, theX, theY + 1);
      LinkTileContact(theX, theY, theX + 1, theY + 1);
      LinkTileContact(theX, theY, theX + 1, theY - 1);
    }
  }
}

// Turns two touching tiles into a contact of their sub-sectors; tiles of the same sub-sector or
// without one are ignored. For a corner contact it also fetches the two tiles beside the corner:
// between (4, 4) and (5, 5) these are (5, 4) and (4, 5).
void KDAIContinentManager::LinkTileContact(int32_t inX, int32_t inY, int32_t inNx, int32_t inNy) {
  KDAIPathSubSector* theA = GetPathSubSectorAtTile(inX, inY);
  KDAIPathSubSector* theB = GetPathSubSectorAtTile(inNx, inNy);
  if (theA == nullptr || theB == nullptr || theA == theB) return;
  const bool theDiagonal = inX != inNx && inY != inNy;
  LinkContact(theA, theB, theDiagonal, theDiagonal ? GetPathSubSectorAtTile(inNx, inY) : nullptr,
              theDiagonal ? GetPathSubSectorAtTile(inX, inNy) : nullptr);
}

void KDAIContinentManager::LinkContact(KDAIPathSubSector* inA, KDAIPathSubSector* inB, bool inDiagonal,
                                       KDAIPathSubSector* inFirst, KDAIPathSubSector* inSecond) {
  if (inA == nullptr || inB == nullptr || inA == inB) return;
  if (!inDiagonal) {
    LinkSubSectors(inA, inB, false, {});
    return;
  }
  // A true corner contact needs two other sub-sectors beside the corner. If a flank belongs to A
  // or B, the two also share a tile edge there, so the contact counts as an edge contact.
  const bool theFlanked = inFirst != nullptr && inSecond != nullptr && inFirst != inA && inFirst != inB &&
                          inSecond != inA && inSecond != inB;
  LinkSubSectors(inA, inB, theFlanked, {inFirst, inSecond});
}

// Keeps one rule: neighbours that hold links to each other meet only across corners, and
// neighbours without links share an edge. An edge contact therefore erases the links collected so
// far.
void KDAIContinentManager::LinkSubSectors(KDAIPathSubSector* inA, KDAIPathSubSector* inB, bool inDiagonal,
                                          const KDAIPathSubSector::FlankingPair& inFlanking) {
  if (inA == nullptr || inB == nullptr || inA == inB) return;
  if (inDiagonal) {
    // Every corner contact is kept until an edge contact is found, whatever
    // order the contacts are met in.
    if (!inA->IsNeighbour(inB) || inA->HasLinksTo(inB->GetId())) {
      inA->AddLink(inB->GetId(), inFlanking);
      inB->AddLink(inA->GetId(), inFlanking);
    }
  } else if (inA->HasLinksTo(inB->GetId()) || inB->HasLinksTo(inA->GetId())) {
    inA->EraseLinksTo(inB->GetId());
    inB->EraseLinksTo(inA->GetId());
  }
  // Must stay after the test above. If the pair became neighbours first, its first corner contact
  // would look like an existing edge contact and its link would be lost.
  inA->AddNeighbour(inB);
  inB->AddNeighbour(inA);
}

// Numbers groups of connected path areas, on water for selector 1 and on land for selector 2. A
// flood starts at each suitable tile whose area has no number yet, and the last number becomes the
// group count for that selector.
void KDAIContinentManager::NumberPathAreaGroups(KDMap& inMap, int32_t inSelector) {
  const int32_t theSize = inMap.GetTilesPerSide();
  auto theMachine = std::make_unique<KDAIPathAreaSearchMachine>(KDAIAStarPathAreaGoal::kMachineType, &inMap);
  KDAIAStarPathAreaGoal& theGoal = theMachine->GetGoal();
  theMachine->GetStorage().SetUp(theSize, theSize);
  theMachine->SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  // Numbering changes no path area: the water pass's table serves the land
  // pass too.
  std::vector<KDAIPathArea*>& theTable = mPathAreaTable;
  // The table is also rebuilt when its size does not match the map, so the land pass works without
  // a water pass before it.
  if (inSelector == 1 || theTable.size() != static_cast<size_t>(theSize) * static_cast<size_t>(theSize)) {
    theTable.assign(static_cast<size_t>(theSize) * static_cast<size_t>(theSize), nullptr);
    for (int32_t theX = 0; theX < theSize; ++theX) {
      for (int32_t theY = 0; theY < theSize; ++theY) {
        // Tiles outside the continent grid keep a null entry, which the scan below skips.
        if (IsInsideGrid(theX, theY)) {
          theTable[static_cast<size_t>(theX) * static_cast<size_t>(theSize) + static_cast<size_t>(theY)] =
              GetPathAreaAtPoint(U2DPoint{theX, theY});
        }
      }
    }
  }
  theGoal.SetSelector(inSelector);
  theGoal.SetPathAreaGrid(&theTable, theSize);
  theGoal.AttachToMachine(&inMap, &theMachine->GetStorage(), nullptr);
  const auto Passes = [&theGoal](int32_t inX, int32_t inY) { return theGoal.IsTilePassable(inX, inY, false); };
  std::vector<KDAITileObject> theObjects;
  for (int32_t theX = theSize - 1; theX >= 0; --theX) {
    for (int32_t theY = theSize - 1; theY >= 0; --theY) {
      const RTSTile* theTile = inMap.GetTile(theX, theY);
      if (theTile == nullptr) continue;
      const int32_t theType = theTile->GetTerrainType();
      // The water pass takes deep and shallow tiles, the land pass leaves out only deep ones.
      // Shallow tiles can thus start a group in both passes.
      if (inSelector == 1 ? !IsWaterType(theType) : theType == kRTSTerrainWater) continue;
      const KDAIPathArea* theArea = theTable[static_cast<size_t>(theX) * static_cast<size_t>(theSize) + static_cast<size_t>(theY)];
      // Group ids are kept per selector, so an area numbered on water can still get a land number.
      // Tree areas start no group.
      if (theArea == nullptr || theArea->GetKind() == kkdaipkTrees || theArea->GetGroupId(inSelector) != 0) continue;
      if (inSelector == 1) {
        const int32_t theKind = theArea->GetKind();
        bool theWater = theKind == kkdaipkWater || (theKind >= kkdaipkShallow && theKind <= kkdaipkWaterHigh);
        if (!theWater && theKind == kkdaipkBuilding) {
          GetTileObjects(theTile, theObjects);
          // A building area counts as water only if its starting tile carries an object that
          // stands in water, has hit points left and is not hidden.
          theWater = std::any_of(theObjects.begin(), theObjects.end(), [](const KDAITileObject& inObject) {
            return inObject.mStandsInWater && inObject.mHitPoints > 0 && !inObject.mHidden;
          });
        }
        if (!theWater) continue;
      }
      // Across a corner or not, the flood reaches the same tiles.
      theGoal.MarkTiles(mTileFlood.Run(theSize, U2DPoint{theX, theY}, Passes));
      theGoal.CreateArea();
    }
  }
  (inSelector == 1 ? mWaterGroupCount : mLandGroupCount) = theGoal.GetLastGroupNumber();
}

// More passes for larger maps, with inclusive bounds: 58 gives 5, 59 and 106 give 6, and 107 gives
// 7.
int32_t KDAIContinentManager::ChokePointPassesFor(int32_t inDimension) {
  if (inDimension <= 48) return 4;
  if (inDimension <= 58) return 5;
  if (inDimension <= 106) return 6;
  return 7;
}

// Lends the finder a tree query for the length of the call when none has been set.
void KDAIContinentManager::FindChokePointsForMap(KDMap& inMap, int32_t inDimension) {
  const KDAIHubTreeQuery theForests;
  const KDAITreeQuery* theOwn = mTreeQuery;
  if (mTreeQuery == nullptr) mTreeQuery = &theForests;
  FindChokePoints(inMap, ChokePointPassesFor(inDimension));
  mTreeQuery = theOwn;
}

// Removes chokepoints that lie at the map edge and whose bordering areas nearly all touch it as
// well.
void KDAIContinentManager::PruneEdgeChokePoints() {
  std::vector<const KDAIContinent*> theEdges;
  for (const KDAIContinent* theContinent : mContinents) {
    if (theContinent != nullptr && theContinent->GetKind() == kkdaickEdge) theEdges.push_back(theContinent);
  }
  const auto AreClose = [](const KDAIArea& inA, const KDAIArea& inB) {
    U2DPoint theA;
    U2DPoint theB;
    // A squared distance of at most 1 means the same tile or two tiles sharing an edge. Diagonal
    // tiles have 2 and are not close.
    return inA.FindClosestPoints(inB, theA, theB) && KDAISquaredDistance(theA, theB) <= 1;
  };
  for (size_t i = mChokePoints.size(); i-- > 1;) {
    KDAIChokePoint* theChokePoint = mChokePoints[i];
    if (theChokePoint == nullptr) continue;
    if (std::none_of(theEdges.begin(), theEdges.end(),
                     [&](const KDAIContinent* inEdge) { return AreClose(*inEdge, *theChokePoint); })) {
      continue;
    }
    int32_t thePairs = 0;
    const std::vector<int32_t>& theBordering = theChokePoint->GetBorderingAreas();
    for (int32_t theSerial : theBordering) {
      const KDAIArea* theArea = FindArea(theSerial);
      if (theArea == nullptr) continue;
      for (const KDAIContinent* theEdge : theEdges) {
        // Counts pairs of area and edge, not areas: an area close to two edge continents adds 2.
        if (theArea != theEdge && AreClose(*theArea, *theEdge)) ++thePairs;
      }
    }
    // All bordering areas but one have to be matched: with three of them, two pairs are enough.
    // The test for more than 0 matters with a single bordering area, where the other bound is 0
    // and would always hold.
    if (thePairs > 0 && thePairs >= static_cast<int32_t>(theBordering.size()) - 1) {
      // The area map must let go of the chokepoint before it is deleted, or it would keep a dead
      // pointer. theBordering refers into the same object and is not used after this.
      UnregisterArea(theChokePoint);
      mChokePoints[i] = nullptr;
      delete theChokePoint;
    }
  }
}

void KDAIContinentManager::BuildScenarioRectangleAreas(const std::vector<KDAIScenarioRectangle>& inAreas) {
  const auto IsUsable = [](const KDAIScenarioRectangle& inArea) {
    // The extents are tested before rounding, so a narrow rectangle can pass and still shrink:
    // 10.0 to 10.4 is usable, yet both sides round to 10.
    return !inArea.mExcluded && inArea.mGreatestX - inArea.mLeastX > 0 && inArea.mGreatestY - inArea.mLeastY > 0;
  };
  const auto theCount = std::count_if(inAreas.begin(), inAreas.end(), IsUsable);
  if (theCount <= 0) return;
  // Slot 0 stays null because ids start at 1. Without a usable rectangle the method has already
  // returned and the former table stands.
  mRectangleAreas.assign(static_cast<size_t>(theCount) + 1, nullptr);
  uint16_t theNextId = 1;
  // Walks backwards, so the last usable rectangle of the scenario gets id 1.
  for (size_t i = inAreas.size(); i-- > 0;) {
    if (!IsUsable(inAreas[i])) continue;
    auto* theArea = new KDAIRectangleArea();
    theArea->SetRectangleId(theNextId++);
    // The shared counter: a serial of the rectangle's own counter would
    // repeat another area's, and the area map would keep that one instead.
    theArea->SetSerial(NextAreaSerial());
    theArea->SetSourceValue(inAreas[i].mValue);
    U2DRectangle theBounds;
    theBounds.mLeastX = static_cast<int32_t>(std::lround(inAreas[i].mLeastX));
    theBounds.mLeastY = static_cast<int32_t>(std::lround(inAreas[i].mLeastY));
    theBounds.mGreatestX = static_cast<int32_t>(std::lround(inAreas[i].mGreatestX));
    theBounds.mGreatestY = static_cast<int32_t>(std::lround(inAreas[i].mGreatestY));
    theArea->SetRectangle(theBounds);
    RegisterRectangleArea(theArea);
  }
}

// A ford is a shallow tile off its continent's border that has two different water continents
// within 7 tiles along its row and column.
bool KDAIContinentManager::IsFordTile(int32_t inX, int32_t inY, const KDMap& inMap) const {
  const RTSTile* theTile = inMap.GetTile(inX, inY);
  if (theTile == nullptr || theTile->GetTerrainType() != kRTSTerrainShallowWater) return false;
  const KDAIContinent* theOwn = GetContinentAtTile(inX, inY);
  if (theOwn == nullptr || theOwn->HasBorderPoint(U2DPoint{inX, inY})) return false;
  constexpr int32_t kReach = 7;
  uint16_t theFirst = 0;
  const auto Looks = [&](int32_t inTx, int32_t inTy) {
    const RTSTile* theOther = inMap.GetTile(inTx, inTy);
    if (theOther == nullptr || theOther->GetTerrainType() != kRTSTerrainWater) return false;
    const KDAIContinent* theWater = GetContinentAtTile(inTx, inTy);
    if (theWater == nullptr || theWater->GetKind() != kkdaickWater) return false;
    // The first water continent found is only remembered, with 0 standing for none yet; a later
    // one with another id decides. The value carries over from the row to the column, so continent
    // 3 to the east and continent 5 to the north also make a ford.
    if (theFirst == 0) {
      theFirst = theWater->GetId();
      return false;
    }
    return theWater->GetId() != theFirst;
  };
  // Looks at 15 tiles, the tile itself included. That one never matches, since it is shallow and
  // only deep water counts.
  for (int32_t theX = inX + kReach; theX >= inX - kReach; --theX) {
    if (Looks(theX, inY)) return true;
  }
  for (int32_t theY = inY + kReach; theY >= inY - kReach; --theY) {
    if (Looks(inX, theY)) return true;
  }
  return false;
}

// Needs the continents' border points to be final, because IsFordTile rejects tiles on them.
void KDAIContinentManager::CollectFordTiles(const KDMap& inMap) {
  mFordTiles.clear();
  const int32_t theSize = inMap.GetTilesPerSide();
  for (int32_t theX = theSize - 1; theX >= 0; --theX) {
    for (int32_t theY = theSize - 1; theY >= 0; --theY) {
      if (IsFordTile(theX, theY, inMap)) mFordTiles.push_back(U2DPoint{theX, theY});
    }
  }
  // The scan runs from high to low coordinates, so the list is sorted into ascending order
  // afterwards.
  std::sort(mFordTiles.begin(), mFordTiles.end());
}
