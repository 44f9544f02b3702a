// The area stage over drawn maps: the objects on tiles come from the drawing
// through a tile-object query the test owns. Besides the terrain characters
// of KDAIMapFixtures.h: 'T' a tree of variety 1, 'U' one of variety 3, 'A'
// to 'F' the tiles of one building each (object id = the letter), 'W' walls
// of player 1, 'V' walls of player 2, 'G' a gate of player 1.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"

class KDTestTileObjects : public KDAITileObjectQuery {
 public:
  void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const override {
    outObjects.clear();
    const auto theFound = mObjects.find(inTile);
    if (theFound != mObjects.end()) outObjects = theFound->second;
  }
  std::map<const RTSTile*, std::vector<KDAITileObject>> mObjects;
};

inline KDAITileObject KDTestTree(int32_t inVariety) {
  KDAITileObject theTree;
  theTree.mClassKind = kkdaiResourceClassKind;
  theTree.mTreeVariety = inVariety;
  theTree.mResourceAmount = 100;
  theTree.mHitPoints = 1;
  theTree.mResourceFlag = true;
  return theTree;
}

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

inline KDAITileObject KDTestGate(int32_t inId, int32_t inOwner) {
  KDAITileObject theGate = KDTestBuilding(inId, inOwner);
  theGate.mClassKind = kkdaiGateClassKind;
  theGate.mGateClosed = true;
  return theGate;
}

class KDAIAreaStageTest : public KDAIAnalysisTest {
 protected:
  void SetUp() override { gContinentManager.SetTileObjectQuery(&mObjects); }
  void TearDown() override {
    KDAIAnalysisTest::TearDown();
    gContinentManager.SetTileObjectQuery(nullptr);
  }
  /// Draws the map with its objects and runs both stages.
  void AnalyzeAll(const std::vector<std::string>& inRows, int32_t inDimension = 0) {
    mMap = KDMakeTestMap(inRows);
    mObjects.mObjects.clear();
    for (int32_t theY = 0; theY < static_cast<int32_t>(inRows.size()); ++theY) {
      for (int32_t theX = 0; theX < static_cast<int32_t>(inRows[static_cast<size_t>(theY)].size()); ++theX) {
        Place(theX, theY, inRows[static_cast<size_t>(theY)][static_cast<size_t>(theX)]);
      }
    }
    Reanalyze(inDimension);
  }
  void Reanalyze(int32_t inDimension = 0) {
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mMapDimension = inDimension;
    theInputs.mPlayerCount = 8;  // keeps the continent grid
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
  }
  void Place(int32_t inX, int32_t inY, char inCharacter) {
    std::vector<KDAITileObject>& theList = mObjects.mObjects[mMap->GetTile(inX, inY)];
    if (inCharacter == 'T') theList.push_back(KDTestTree(1));
    if (inCharacter == 'U') theList.push_back(KDTestTree(3));
    if (inCharacter >= 'A' && inCharacter <= 'F') theList.push_back(KDTestBuilding(inCharacter, 1));
    if (inCharacter == 'W') theList.push_back(KDTestWall(1000 + inX * 100 + inY, 1));
    if (inCharacter == 'V') theList.push_back(KDTestWall(1000 + inX * 100 + inY, 2));
    if (inCharacter == 'G') theList.push_back(KDTestGate('G', 1));
  }
  std::vector<KDAITileObject>& ObjectsAt(int32_t inX, int32_t inY) { return mObjects.mObjects[mMap->GetTile(inX, inY)]; }
  static KDAIPathArea* AreaAt(int32_t inX, int32_t inY) { return gContinentManager.GetPathAreaAtPoint(U2DPoint{inX, inY}); }
  static KDAIPathSubSector* SubAt(int32_t inX, int32_t inY) { return gContinentManager.GetPathSubSectorAtTile(inX, inY); }
  void RepairAll() {
    for (int32_t i = 0; i < 1000 && !gContinentManager.RepairStep(); ++i) {
    }
    EXPECT_TRUE(gContinentManager.GetDirtySectors().empty());
  }

  KDTestTileObjects mObjects;
};

/// A picture of the analysis that names every region by its least tile, so
/// that two analyses of one map compare without their ids.
struct KDAIAnalysisPicture {
  using Key = U2DPoint;
  std::map<U2DPoint, Key> mSubSectorOf;
  std::map<U2DPoint, std::tuple<Key, int32_t, int32_t, int32_t>> mPathAreaOf;  ///< key, kind, object, owner
  std::map<Key, std::set<Key>> mNeighbours;                                     ///< sub-sector → neighbours
  std::map<Key, std::set<Key>> mLinked;                                         ///< sub-sector → diagonal-only neighbours
  std::map<Key, std::tuple<Key, int32_t>> mSubSectorArea;                       ///< sub-sector → path area, kind
  std::map<uint16_t, std::set<Key>> mSectorAreas;                               ///< sector id → path areas
  std::map<Key, std::vector<uint16_t>> mAreaSectors;                            ///< path area → sector ids
  std::map<uint16_t, std::set<Key>> mContinentAreas;                            ///< continent id → path areas
  bool operator==(const KDAIAnalysisPicture&) const = default;
};

inline U2DPoint KDTestLeastTile(const U2DSparseArrayPointContainer& inTiles) {
  std::vector<U2DPoint> theTiles;
  inTiles.BuildPointList(theTiles);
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
        thePicture.mPathAreaOf[theTile] = {AreaKey(theArea), theArea->GetKind(), theArea->GetObjectId(),
                                           theArea->GetKind() == kkdaipkWall ? theArea->GetOwner() : 0};
      }
    }
  }
  for (const KDAIPathSubSector* theSub : theHub.GetPathSubSectors()) {
    if (theSub == nullptr) continue;
    const U2DPoint theKey = KDTestLeastTile(theSub->GetTiles());
    EXPECT_FALSE(theSub->HasNoArea());
    for (const KDAIPathSubSector* theNeighbour : theSub->GetNeighbours()) {
      thePicture.mNeighbours[theKey].insert(KDTestLeastTile(theNeighbour->GetTiles()));
      if (theSub->HasLinksTo(theNeighbour->GetId())) {
        thePicture.mLinked[theKey].insert(KDTestLeastTile(theNeighbour->GetTiles()));
      }
    }
    const KDAIPathArea* theArea = theHub.GetPathAreaById(theSub->GetPathAreaId());
    thePicture.mSubSectorArea[theKey] = {theArea != nullptr ? AreaKey(theArea) : U2DPoint{-1, -1}, theSub->GetKind()};
  }
  for (const KDAIPathSector* theSector : theHub.GetPathSectors()) {
    if (theSector == nullptr) continue;
    for (uint16_t theId : theSector->GetPathAreaIds()) {
      const KDAIPathArea* theArea = theHub.GetPathAreaById(theId);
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
