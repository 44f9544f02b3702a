// The area stage over drawn maps: the objects on tiles come from the drawing
// through a tile-object query the test owns. Besides the terrain characters
// of KDAIMapFixtures.h: 'T' a tree of variety 1, 'U' one of variety 3, 'A'
// to 'F' the tiles of one building each (object id = the letter), 'W' walls
// of player 1, 'V' walls of player 2, 'G' a gate of player 1.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"

// Supplies the analysis tests with maps, objects, edits and a form in which two analyses can be
// compared. The fixture hands its tile-object query to the global gContinentManager, draws a map,
// fills the query's lists from the same drawing and runs the continent stage, then the area stage.
// Later edits change those lists first and then mark the tiles dirty, and RepairAll steps the
// manager until the repair is done. The picture functions turn the manager's state into a value
// that does not depend on sub-sector or path area ids, and the generator makes drawings to feed
// in.
class KDTestTileObjects : public KDAITileObjectQuery {
 public:
  void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const override {
    // Cleared first, so a tile without an entry gives an empty list and not what the caller's
    // vector held before.
    outObjects.clear();
    const auto theFound = mObjects.find(inTile);
    if (theFound != mObjects.end()) outObjects = theFound->second;
  }
  // The keys are tile addresses, so the entries mean something only for the map they were placed
  // on.
  std::map<const RTSTile*, std::vector<KDAITileObject>> mObjects;
};

// Unit id and owner keep their defaults. The result has to answer true to IsTree, by which
// ApplyRandomEdit picks a tree to fell.
inline KDAITileObject KDTestTree(int32_t inVariety) {
  KDAITileObject theTree;
  theTree.mClassKind = kkdaiResourceClassKind;
  theTree.mTreeVariety = inVariety;
  theTree.mResourceAmount = 100;
  theTree.mHitPoints = 1;
  theTree.mResourceFlag = true;
  return theTree;
}

// Covers one tile. A building of several tiles is this object put on each of them with the same
// id.
inline KDAITileObject KDTestBuilding(int32_t inId, int32_t inOwner) {
  KDAITileObject theBuilding;
  theBuilding.mUnitId = inId;
  theBuilding.mOwner = inOwner;
  theBuilding.mClassKind = 2;
  theBuilding.mHitPoints = 100;
  theBuilding.mOccupiesTile = true;
  return theBuilding;
}

inline KDAITileObject KDTestWall(int32_t inId, int32_t inOwner) {
  KDAITileObject theWall = KDTestBuilding(inId, inOwner);
  theWall.mWall = true;
  return theWall;
}

// A building with the gate's class kind, closed at the start. Unlike KDTestWall it leaves mWall
// unset.
inline KDAITileObject KDTestGate(int32_t inId, int32_t inOwner) {
  KDAITileObject theGate = KDTestBuilding(inId, inOwner);
  theGate.mClassKind = kkdaiGateClassKind;
  theGate.mGateClosed = true;
  return theGate;
}

class KDAIAreaStageTest : public KDAIAnalysisTest {
 protected:
  // The manager is global and gets a pointer to a member of this fixture, so the pointer must be
  // taken back before the fixture is destroyed.
  void SetUp() override { gContinentManager.SetTileObjectQuery(&mObjects); }
  void TearDown() override {
    KDAIAnalysisTest::TearDown();
    // The manager outlives the fixture, and without this it would keep a pointer to a destroyed
    // mObjects.
    gContinentManager.SetTileObjectQuery(nullptr);
  }
  /// Draws the map with its objects and runs both stages.
  void AnalyzeAll(const std::vector<std::string>& inRows, int32_t inDimension = 0) {
    // The map has to exist before the objects are placed, because Place looks up its tiles to get
    // their keys. The old entries go too, as they belong to the tiles of the map before.
    mMap = KDMakeTestMap(inRows);
    mObjects.mObjects.clear();
    for (int32_t theY = 0; theY < static_cast<int32_t>(inRows.size()); ++theY) {
      for (int32_t theX = 0; theX < static_cast<int32_t>(inRows[static_cast<size_t>(theY)].size()); ++theX) {
        Place(theX, theY, inRows[static_cast<size_t>(theY)][static_cast<size_t>(theX)]);
      }
    }
    Reanalyze(inDimension);
  }
  // Analyses the current map from scratch with the objects as they are now, edits included. The
  // continents come first, then the areas, in the same order as a loaded game.
  void Reanalyze(int32_t inDimension = 0) {
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mMapDimension = inDimension;
    theInputs.mPlayerCount = 8;  // keeps the continent grid
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
  }
  void Place(int32_t inX, int32_t inY, char inCharacter) {
    // Makes an entry even when the character is plain terrain. Such a tile just gets an empty
    // list.
    std::vector<KDAITileObject>& theList = mObjects.mObjects[mMap->GetTile(inX, inY)];
    if (inCharacter == 'T') theList.push_back(KDTestTree(1));
    if (inCharacter == 'U') theList.push_back(KDTestTree(3));
    // The character itself is the object id, so all tiles drawn with 'A' belong to one building,
    // while 'A' and 'B' are two.
    if (inCharacter >= 'A' && inCharacter <= 'F') theList.push_back(KDTestBuilding(inCharacter, 1));
    // Each wall tile is an object of its own, with an id made from its place: (3,4) gives 1000 +
    // 300 + 4 = 1304. The ids stay distinct while y is below 100.
    if (inCharacter == 'W') theList.push_back(KDTestWall(1000 + inX * 100 + inY, 1));
    if (inCharacter == 'V') theList.push_back(KDTestWall(1000 + inX * 100 + inY, 2));
    if (inCharacter == 'G') theList.push_back(KDTestGate('G', 1));
  }
  // Gives the live list, adding an empty one if the tile has none. Changing it does not tell the
  // analysis, so the caller must pass the tile to AddDirtyTiles.
  std::vector<KDAITileObject>& ObjectsAt(int32_t inX, int32_t inY) { return mObjects.mObjects[mMap->GetTile(inX, inY)]; }
  static KDAIPathArea* AreaAt(int32_t inX, int32_t inY) { return gContinentManager.GetPathAreaAtPoint(U2DPoint{inX, inY}); }
  static KDAIPathSubSector* SubAt(int32_t inX, int32_t inY) { return gContinentManager.GetPathSubSectorAtTile(inX, inY); }
  void RepairAll() {
    // The limit turns a repair that never finishes into a failed check below instead of a test
    // that hangs.
    for (int32_t i = 0; i < 1000 && !gContinentManager.RepairStep(); ++i) {
    }
    EXPECT_TRUE(gContinentManager.GetDirtySectors().empty());
  }

  /// One random change a player could make, marked dirty as the game
  /// marks it: a building of 2 × 2 or 3 × 3 tiles, a wall segment with a
  /// gate or without, the removal of something placed earlier, or a felled
  /// tree. Only land tiles without objects are built on.
  template <class Random>
  void ApplyRandomEdit(Random& ioRandom) {
    const auto Roll = [&](int32_t inBelow) { return static_cast<int32_t>(ioRandom() % static_cast<uint32_t>(inBelow)); };
    const int32_t theSide = mMap->GetTilesPerSide() - 1;
    // 0 to 2 removes an earlier placement, 3 fells a tree, 4 to 6 builds a building and 7 to 9 a
    // wall. While nothing is placed, 0 to 2 fall through and build a building as well.
    const int32_t theChoice = Roll(10);
    if (theChoice < 3 && !mPlaced.empty()) {
      const size_t theIndex = static_cast<size_t>(Roll(static_cast<int32_t>(mPlaced.size())));
      // Clearing the whole list removes nothing else, because objects are placed only on tiles
      // that were empty.
      for (const U2DPoint& theTile : mPlaced[theIndex]) ObjectsAt(theTile.mX, theTile.mY).clear();
      // Must come before the erase, which destroys the list of tiles passed here.
      gContinentManager.AddDirtyTiles(mPlaced[theIndex]);
      mPlaced.erase(mPlaced.begin() + static_cast<std::ptrdiff_t>(theIndex));
      return;
    }
    if (theChoice == 3) {
      // Looks at up to 20 random tiles. If none holds a tree, the edit changes nothing and marks
      // nothing.
      for (int32_t theTry = 0; theTry < 20; ++theTry) {
        const int32_t theX = Roll(theSide), theY = Roll(theSide);
        std::vector<KDAITileObject>& theObjects = ObjectsAt(theX, theY);
        if (theObjects.empty() || !theObjects.front().IsTree()) continue;
        theObjects.clear();
        gContinentManager.AddDirtyTiles({U2DPoint{theX, theY}});
        gContinentManager.RemoveTreeTile(U2DPoint{theX, theY});
        return;
      }
      return;
    }
    const bool theWall = theChoice >= 7;
    // With 31 tiles per side theSide is 30 and the start lies in 1 to 27. The side must be at
    // least 5, or Roll would divide by zero or get a negative bound.
    const int32_t theX = 1 + Roll(theSide - 3), theY = 1 + Roll(theSide - 3);
    const bool theAcross = Roll(2) == 0;
    // A wall is 3 to 6 tiles long, a building 2 or 3 tiles on each side.
    const int32_t theLength = theWall ? 3 + Roll(4) : 2 + Roll(2);
    const int32_t theOwner = 1 + Roll(2);
    const bool theGate = theWall && Roll(2) == 0;
    const int32_t theId = mNextObjectId++;
    std::vector<U2DPoint> theTiles;
    for (int32_t k = 0; k < theLength; ++k) {
      for (int32_t j = 0; j < (theWall ? 1 : theLength); ++j) {
        // A wall runs along x when theAcross is set and along y otherwise. A building uses k for x
        // and j for y, and theAcross does not matter to it.
        const U2DPoint theTile{theX + (theWall && !theAcross ? 0 : k), theY + (theWall ? (theAcross ? 0 : k) : j)};
        const RTSTile* theMapTile = mMap->GetTile(theTile.mX, theTile.mY);
        // The null check has to stand first, as the terrain is read from the tile. A refused tile
        // is skipped on its own, so a building or wall may end up with gaps or cut short: with
        // theSide 30, a building of 3 starting at x = 27 keeps columns 27 and 28.
        if (theMapTile == nullptr || theTile.mX >= theSide - 1 || theTile.mY >= theSide - 1 ||
            theMapTile->GetTerrainType() == kRTSTerrainWater || theMapTile->GetTerrainType() == kRTSTerrainCliff ||
            !ObjectsAt(theTile.mX, theTile.mY).empty()) {
          continue;
        }
        // Wall tiles get ids of their own, such as 5000, 5001 and 5002 for theId 500, while all
        // tiles of a building share theId. The length is at most 6, so k never reaches the next
        // object's ids.
        KDAITileObject theObject = theWall ? KDTestWall(theId * 10 + k, theOwner) : KDTestBuilding(theId, theOwner);
        // The gate replaces the middle tile, k = 2 for a length of 5. If that tile was refused,
        // the wall has no gate.
        if (theGate && k == theLength / 2) theObject = KDTestGate(theId, theOwner);
        ObjectsAt(theTile.mX, theTile.mY).push_back(theObject);
        theTiles.push_back(theTile);
      }
    }
    // An edit with no tile left is not recorded, so a later removal always has tiles to clear.
    if (theTiles.empty()) return;
    gContinentManager.AddDirtyTiles(theTiles);
    mPlaced.push_back(theTiles);
  }

  KDTestTileObjects mObjects;
  std::vector<std::vector<U2DPoint>> mPlaced;  ///< the tiles of each object set placed by ApplyRandomEdit
  // Starts above the character codes that drawn buildings and gates use as ids.
  int32_t mNextObjectId = 500;
};

/// A picture of the analysis that names every region by its least tile, so
/// that two analyses of one map compare without their ids.
struct KDAIAnalysisPicture {
  using Key = U2DPoint;
  // A tile without a sub-sector has no entry, so a region that is lost or gained shows up as a
  // difference.
  std::map<U2DPoint, Key> mSubSectorOf;
  std::map<U2DPoint, std::tuple<Key, int32_t, int32_t, int32_t>> mPathAreaOf;  ///< key, kind, object, owner
  std::map<Key, std::set<Key>> mNeighbours;                                     ///< sub-sector → neighbours
  /// sub-sector → every corner link it lists: the neighbour and the two
  /// flanking sub-sectors, each as often as it is listed
  std::map<Key, std::multiset<std::tuple<Key, Key, Key>>> mLinked;
  std::map<Key, std::tuple<Key, int32_t>> mSubSectorArea;                       ///< sub-sector → path area, kind
  std::map<uint16_t, std::set<Key>> mSectorAreas;                               ///< sector id → path areas
  // Kept as a list and not a set, so the order of the sector ids counts in the comparison.
  std::map<Key, std::vector<uint16_t>> mAreaSectors;                            ///< path area → sector ids
  std::map<uint16_t, std::set<Key>> mContinentAreas;                            ///< continent id → path areas
  // Sector and continent ids are compared as they are. Only sub-sectors and path areas may be
  // numbered differently in two equal pictures.
  bool operator==(const KDAIAnalysisPicture&) const = default;
};

inline U2DPoint KDTestLeastTile(const U2DSparseArrayPointContainer& inTiles) {
  std::vector<U2DPoint> theTiles;
  inTiles.BuildPointList(theTiles);
  // Takes the first point of the built list as the region's name. Regions compared by it must not
  // share tiles. An empty set gets (-1,-1), which is no tile of a map.
  return theTiles.empty() ? U2DPoint{-1, -1} : theTiles.front();
}

inline KDAIAnalysisPicture KDTestPictureOfAnalysis(int32_t inSize) {
  KDAIAnalysisPicture thePicture;
  const KDAIContinentManager& theHub = gContinentManager;
  const auto AreaKey = [](const KDAIPathArea* inArea) { return KDTestLeastTile(inArea->GetPointSet()); };
  for (int32_t theX = 0; theX < inSize; ++theX) {
    for (int32_t theY = 0; theY < inSize; ++theY) {
      const U2DPoint theTile{theX, theY};
      if (const KDAIPathSubSector* theSub = theHub.GetPathSubSectorAtTile(theX, theY)) {
        thePicture.mSubSectorOf[theTile] = KDTestLeastTile(theSub->GetTiles());
      }
      if (const KDAIPathArea* theArea = theHub.GetPathAreaAtPoint(theTile)) {
        // The owner is recorded for walls only and is 0 for other kinds, so a different owner
        // there does not make two pictures unequal.
        thePicture.mPathAreaOf[theTile] = {AreaKey(theArea), theArea->GetKind(), theArea->GetObjectId(),
                                           theArea->GetKind() == kkdaipkWall ? theArea->GetOwner() : 0};
      }
    }
  }
  for (const KDAIPathSubSector* theSub : theHub.GetPathSubSectors()) {
    // Empty slots are left out, so gaps in the numbering do not count as a difference.
    if (theSub == nullptr) continue;
    const U2DPoint theKey = KDTestLeastTile(theSub->GetTiles());
    // Building a picture is a check too: a listed sub-sector without a path area fails the test
    // that asked for the picture.
    EXPECT_FALSE(theSub->HasNoArea());
    for (const KDAIPathSubSector* theNeighbour : theSub->GetNeighbours()) {
      thePicture.mNeighbours[theKey].insert(KDTestLeastTile(theNeighbour->GetTiles()));
    }
    const auto FlankKey = [](const KDAIPathSubSector* inFlank) {
      return inFlank != nullptr ? KDTestLeastTile(inFlank->GetTiles()) : U2DPoint{-1, -1};
    };
    for (const auto& [theId, theFlanks] : theSub->GetBorderLinks()) {
      const KDAIPathSubSector* theOther = theHub.GetPathSubSectorById(theId);
      // A link to an id that no longer resolves is kept as (-1, id) and not dropped, so a stale
      // link makes the pictures differ. A missing flank becomes (-1,-1).
      thePicture.mLinked[theKey].insert({theOther != nullptr ? KDTestLeastTile(theOther->GetTiles()) : U2DPoint{-1, theId},
                                         FlankKey(theFlanks.first), FlankKey(theFlanks.second)});
    }
    const KDAIPathArea* theArea = theHub.GetPathAreaById(theSub->GetPathAreaId());
    thePicture.mSubSectorArea[theKey] = {theArea != nullptr ? AreaKey(theArea) : U2DPoint{-1, -1}, theSub->GetKind()};
  }
  for (const KDAIPathSector* theSector : theHub.GetPathSectors()) {
    if (theSector == nullptr) continue;
    for (uint16_t theId : theSector->GetPathAreaIds()) {
      const KDAIPathArea* theArea = theHub.GetPathAreaById(theId);
      // An area id with no area behind it becomes (-2, id), for example (-2,7), so a leftover id
      // in a sector's list stays visible. The continents below do the same.
      thePicture.mSectorAreas[theSector->GetId()].insert(theArea != nullptr ? AreaKey(theArea) : U2DPoint{-2, theId});
    }
  }
  for (const KDAIPathArea* theArea : theHub.GetPathAreas()) {
    if (theArea == nullptr) continue;
    thePicture.mAreaSectors[AreaKey(theArea)] = theArea->GetSectorIds();
  }
  for (const KDAIContinent* theContinent : theHub.GetContinents()) {
    if (theContinent == nullptr) continue;
    for (uint16_t theId : theContinent->GetPathAreaIds()) {
      const KDAIPathArea* theArea = theHub.GetPathAreaById(theId);
      thePicture.mContinentAreas[theContinent->GetId()].insert(theArea != nullptr ? AreaKey(theArea) : U2DPoint{-2, theId});
    }
  }
  return thePicture;
}

/// The kinds of generated maps the repair is checked on.
enum class KDTestMapKind { kIslands, kForests, kWallsWithGates, kShallows };

/// A drawing of the given odd side made from the seed: islands in water,
/// land with forests, land crossed by walls of two players with gates, or
/// land cut by shallows and a lake. The outer ring is plain land or water.
template <class Random>
std::vector<std::string> KDTestGenerateMap(KDTestMapKind inKind, int32_t inSide, Random& ioRandom) {
  const auto Roll = [&](int32_t inBelow) { return static_cast<int32_t>(ioRandom() % static_cast<uint32_t>(inBelow)); };
  const char theGround = inKind == KDTestMapKind::kIslands ? '~' : '.';
  std::vector<std::string> theRows(static_cast<size_t>(inSide), std::string(static_cast<size_t>(inSide), theGround));
  // Ignores the outer ring and anything off the map, so the shapes below may hang over the edge.
  // With a side of 31, coordinates 1 to 29 are drawn.
  const auto Set = [&](int32_t inX, int32_t inY, char inCharacter) {
    if (inX > 0 && inY > 0 && inX < inSide - 1 && inY < inSide - 1) {
      theRows[static_cast<size_t>(inY)][static_cast<size_t>(inX)] = inCharacter;
    }
  };
  const auto Disc = [&](int32_t inX, int32_t inY, int32_t inRadius, char inCharacter) {
    for (int32_t theX = inX - inRadius; theX <= inX + inRadius; ++theX) {
      for (int32_t theY = inY - inRadius; theY <= inY + inRadius; ++theY) {
        // With a radius of 2 the offset (1,1) is inside, as 2 <= 4, and (2,1) is not, as 5 > 4.
        // That makes 13 tiles.
        if ((theX - inX) * (theX - inX) + (theY - inY) * (theY - inY) <= inRadius * inRadius) Set(theX, theY, inCharacter);
      }
    }
  };
  switch (inKind) {
    case KDTestMapKind::kIslands:
      for (int32_t i = 0; i < 5; ++i) Disc(2 + Roll(inSide - 4), 2 + Roll(inSide - 4), 2 + Roll(4), '.');
      for (int32_t i = 0; i < 12; ++i) Set(1 + Roll(inSide - 2), 1 + Roll(inSide - 2), ',');
      break;
    case KDTestMapKind::kForests:
      for (int32_t i = 0; i < 4; ++i) {
        int32_t theX = 2 + Roll(inSide - 4), theY = 2 + Roll(inSide - 4);
        // A random walk that may stay in place or step diagonally, and may cross its own path,
        // where the later tree wins. The clamp keeps it off the ring, where Set would drop the
        // tree.
        for (int32_t k = 0; k < 3 * inSide; ++k) {
          Set(theX, theY, Roll(4) == 0 ? 'U' : 'T');
          theX = std::clamp(theX + Roll(3) - 1, 1, inSide - 2);
          theY = std::clamp(theY + Roll(3) - 1, 1, inSide - 2);
        }
      }
      // Drawn after the trees, so the water replaces any that stood in the middle.
      Disc(inSide / 2, inSide / 2, 2, '~');
      break;
    case KDTestMapKind::kWallsWithGates:
      for (int32_t i = 0; i < 4; ++i) {
        const bool theAcross = Roll(2) == 0;
        const int32_t theAt = 2 + Roll(inSide - 4);
        const char theWall = Roll(2) == 0 ? 'W' : 'V';
        const int32_t theGate = 1 + Roll(inSide - 2);
        for (int32_t k = 1; k < inSide - 1; ++k) {
          // A 'W' line gets a gate at theGate and a 'V' line an open gap, as the drawing has no
          // character for a gate of player 2. A later line overwrites an earlier one where they
          // cross, and may so close its gate or gap.
          const char theCharacter = k == theGate && theWall == 'W' ? 'G' : k == theGate ? '.' : theWall;
          Set(theAcross ? k : theAt, theAcross ? theAt : k, theCharacter);
        }
      }
      Disc(2 + Roll(inSide - 4), 2 + Roll(inSide - 4), 2, 'A');
      break;
    case KDTestMapKind::kShallows: {
      int32_t theY = 1 + Roll(inSide - 2);
      for (int32_t theX = 1; theX < inSide - 1; ++theX) {
        Set(theX, theY, ',');
        Set(theX, theY + 1, ',');
        // The band is two rows high and shifts by at most one row a column, so neighbouring
        // columns share a row and it stays unbroken. The upper bound leaves room for theY + 1
        // inside the ring. Only the first column can start lower, and there Set drops the second
        // row.
        theY = std::clamp(theY + Roll(3) - 1, 1, inSide - 3);
      }
      Disc(inSide / 3, inSide / 3, 3, '~');
      // Scattered last, so these single tiles also land on the shallows and the lake.
      for (int32_t i = 0; i < 3 * inSide; ++i) Set(1 + Roll(inSide - 2), 1 + Roll(inSide - 2), Roll(3) == 0 ? '#' : 'T');
      break;
    }
  }
  return theRows;
}
