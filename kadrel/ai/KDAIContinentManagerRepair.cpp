// The incremental repair of the map analysis: dirty sectors, the rebuilding
// of one sector's sub-sectors with their links, and the repair of the path
// areas around changed tiles, with id recycling.
#include <algorithm>
#include <memory>
#include <set>

#include "kadrel/ai/KDAIAStarPathSectorGoal.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// The eight neighbours in the repair's order.
constexpr int32_t kNeighbourOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

bool IsWaterType(int32_t inType) { return inType == kRTSTerrainWater || inType == kRTSTerrainShallowWater; }

/// Whether an area is the one a tile of this class belongs to.
bool AreaFitsClass(const KDAIPathArea& inArea, const KDAITileClass& inClass, uint16_t inContinentId) {
  if (inArea.GetKind() != inClass.mKind || inArea.GetContinentId() != inContinentId) return false;
  if (inClass.mKind == kkdaipkBuilding || inClass.mKind == kkdaipkGate) return inArea.GetObjectId() == inClass.mObjectId;
  if (inClass.mKind == kkdaipkWall) return inArea.GetOwner() == inClass.mOwner;
  return true;
}

}  // namespace

uint16_t KDAIContinentManager::NewSubSectorId() {
  if (!mFreeSubSectorIds.empty()) {
    const uint16_t theId = mFreeSubSectorIds.back();
    mFreeSubSectorIds.pop_back();
    return theId;
  }
  return ++mNextSubSectorId;
}

uint16_t KDAIContinentManager::NewPathAreaId() {
  if (!mFreePathAreaIds.empty()) {
    const uint16_t theId = mFreePathAreaIds.back();
    mFreePathAreaIds.pop_back();
    return theId;
  }
  return mNextPathAreaId++;
}

void KDAIContinentManager::MarkUnitTilesChanged(const KDUnit* inUnit) {
  if (inUnit == nullptr || mAreas.empty() || mAnalysisRunning || mMap == nullptr) return;
  const KDAITileObject theObject = KDAIUnitTileObjects::Describe(*inUnit);
  if (theObject.mHidden || !(theObject.mOccupiesTile || theObject.IsGate())) return;
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(*inUnit, theTiles, true, false);
  AddDirtyTiles(std::move(theTiles));
  // The path manager runs the repair steps from its tick.
  gPathManager.SetAnalysisPending(true, false);
}

void KDAIContinentManager::AddDirtyTiles(std::vector<U2DPoint> inTiles) {
  std::sort(inTiles.begin(), inTiles.end());
  inTiles.erase(std::unique(inTiles.begin(), inTiles.end()), inTiles.end());
  for (size_t i = inTiles.size(); i-- > 0;) {
    const KDAIPathSector* theSector = GetPathSectorAtPoint(inTiles[i]);
    if (theSector != nullptr) mDirtySectors[theSector->GetId()].push_back(inTiles[i]);
  }
}

void KDAIContinentManager::DiscardSectorSubSectors(KDAIPathSector* inSector) {
  std::vector<uint16_t> theIds;
  for (const auto& [theId, theSubSector] : inSector->GetSubSectors()) {
    const std::vector<KDAIPathSubSector*> theNeighbours = theSubSector->GetNeighbours();
    for (KDAIPathSubSector* theNeighbour : theNeighbours) {
      std::set<uint16_t> theLinked;
      for (const auto& theLink : theNeighbour->GetBorderLinks()) theLinked.insert(theLink.first);
      theNeighbour->RemoveNeighbour(theSubSector);
      // Two neighbours that touched only at corners flanked by this
      // sub-sector are no neighbours until the relinking finds them again.
      for (uint16_t theKey : theLinked) {
        if (theNeighbour->HasLinksTo(theKey)) continue;
        KDAIPathSubSector* theOther = GetPathSubSectorById(theKey);
        theNeighbour->ForgetNeighbour(theOther);
        if (theOther != nullptr) theOther->ForgetNeighbour(theNeighbour);
      }
    }
    if (theId < mPathSubSectors.size()) mPathSubSectors[theId] = nullptr;
    if (!mSubSectorGrid.empty()) {
      std::vector<U2DPoint> theTiles;
      theSubSector->GetTiles().BuildPointList(theTiles);
      for (const U2DPoint& theTile : theTiles) {
        if (IsInsideGrid(theTile.mX, theTile.mY)) {
          mSubSectorGrid[static_cast<size_t>(theTile.mX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(theTile.mY)] = 0;
        }
      }
    }
    theIds.push_back(theId);
  }
  inSector->DeleteSubSectors();
  mFreeSubSectorIds.insert(mFreeSubSectorIds.end(), theIds.begin(), theIds.end());
}

bool KDAIContinentManager::RepairStep() {
  if (mMap == nullptr || mDirtySectors.empty()) return mDirtySectors.empty();
  const int32_t theSize = mMap->GetTilesPerSide();
  auto theMachine = std::make_unique<KDAIPathSectorSearchMachine>(KDAIAStarPathSectorGoal::kMachineType, mMap);
  KDAIAStarPathSectorGoal& theGoal = theMachine->GetGoal();
  std::vector<KDAIPathSector*> theSectors;
  const uint16_t theSectorId = mDirtySectors.begin()->first;
  mDirtySectors.erase(mDirtySectors.begin());
  if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) theSectors.push_back(theSector);
  for (KDAIPathSector* theSector : theSectors) DiscardSectorSubSectors(theSector);

  theMachine->GetStorage().SetUp(theSize, theSize);
  theMachine->SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  theGoal.SetMode(KDAIAStarPathSectorGoal::kClassify);
  for (KDAIPathSector* theSector : theSectors) {
    const U2DRectangle& theBounds = theSector->GetBounds();
    for (int32_t theX = theBounds.mGreatestX; theX >= theBounds.mLeastX; --theX) {
      for (int32_t theY = theBounds.mGreatestY; theY >= theBounds.mLeastY; --theY) {
        if (theMachine->GetStorage().GetResult(theX, theY) != 0 || mMap->GetTile(theX, theY) == nullptr) continue;
        theGoal.SetSector(theSector);
        theMachine->SetStartPoint(theX, theY);
        theMachine->Run();
        theGoal.MarkFloodedTiles();
        theGoal.CreateSubSector();
      }
    }
  }
  if (mPathSubSectors.size() <= mNextSubSectorId) mPathSubSectors.resize(static_cast<size_t>(mNextSubSectorId) + 1, nullptr);
  std::vector<KDAIPathSubSector*> theNew;
  for (auto& [theId, theSubSector] : theGoal.GetSubSectors()) {
    theSubSector->ComputeKeyTile();
    mPathSubSectors[theId] = theSubSector;
    theSubSector->SetNoArea(true);
    theNew.push_back(theSubSector);
  }
  theGoal.GetSubSectors().clear();
  RelinkSubSectors(theSectors, theNew);

  mAnalysisMode = 2;
  std::vector<uint16_t> theTouched;
  const std::vector<U2DPoint>& theChanged = theGoal.GetOffKindTiles();
  for (size_t i = theChanged.size(); i-- > 0;) RepairPathAreaAt(theChanged[i], theTouched);
  std::sort(theTouched.begin(), theTouched.end());
  theTouched.erase(std::unique(theTouched.begin(), theTouched.end()), theTouched.end());
  const std::vector<uint16_t> theShrunk = theTouched;
  for (uint16_t theId : theShrunk) SplitDisconnectedPathArea(theId, theTouched);
  for (size_t i = theNew.size(); i-- > 0;) {
    KDAIPathSubSector* theSubSector = theNew[i];
    theSubSector->SetNoArea(true);
    if (KDAIPathArea* theArea = GetPathAreaAtPoint(theSubSector->GetKeyTile())) {
      if (KDAIPathSector* theSector = GetPathSectorAtPoint(theSubSector->GetKeyTile())) {
        theSector->AddPathArea(theArea->GetPathAreaId());
        theArea->AddSector(theSector->GetId());
      }
      theSubSector->SetPathAreaId(theArea->GetPathAreaId());
    }
    theSubSector->SetNoArea(false);
  }
  std::sort(theTouched.begin(), theTouched.end());
  theTouched.erase(std::unique(theTouched.begin(), theTouched.end()), theTouched.end());
  for (uint16_t theId : theTouched) {
    if (KDAIPathArea* theArea = GetPathAreaById(theId)) RebuildAreaSectorLinks(theArea);
  }
  mAnalysisMode = 0;
  mChecksum = 0;
  return mDirtySectors.empty();
}

void KDAIContinentManager::RelinkSubSectors(const std::vector<KDAIPathSector*>& inSectors,
                                            const std::vector<KDAIPathSubSector*>& inNew) {
  if (!mSubSectorGrid.empty()) {
    std::vector<U2DPoint> theTiles;
    for (const KDAIPathSubSector* theSubSector : inNew) {
      theSubSector->GetTiles().BuildPointList(theTiles);
      for (const U2DPoint& theTile : theTiles) {
        if (IsInsideGrid(theTile.mX, theTile.mY)) {
          mSubSectorGrid[static_cast<size_t>(theTile.mX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(theTile.mY)] =
              theSubSector->GetId();
        }
      }
    }
  }
  for (const KDAIPathSector* theSector : inSectors) {
    U2DRectangle theRectangle = theSector->GetBounds();
    theRectangle.mLeastX = std::max(theRectangle.mLeastX - 1, 0);
    theRectangle.mLeastY = std::max(theRectangle.mLeastY - 1, 0);
    theRectangle.mGreatestX = std::min(theRectangle.mGreatestX + 1, mGridWidth - 1);
    theRectangle.mGreatestY = std::min(theRectangle.mGreatestY + 1, mGridHeight - 1);
    for (int32_t theX = theRectangle.mLeastX; theX <= theRectangle.mGreatestX; ++theX) {
      for (int32_t theY = theRectangle.mLeastY; theY <= theRectangle.mGreatestY; ++theY) {
        LinkTileContact(theX, theY, theX + 1, theY);
        LinkTileContact(theX, theY, theX, theY + 1);
        LinkTileContact(theX, theY, theX + 1, theY + 1);
        LinkTileContact(theX, theY, theX + 1, theY - 1);
      }
    }
  }
}

void KDAIContinentManager::StorePathArea(KDAIPathArea* inArea) {
  const uint16_t theId = inArea->GetPathAreaId();
  if (theId >= mPathAreas.size()) mPathAreas.resize(static_cast<size_t>(theId) + 1, nullptr);
  mPathAreas[theId] = inArea;
  RegisterArea(inArea);
  if (KDAIContinent* theContinent = GetContinentById(inArea->GetContinentId())) theContinent->AddPathArea(theId);
}

void KDAIContinentManager::DropPathArea(KDAIPathArea* inArea, uint16_t inReplacementId) {
  const uint16_t theId = inArea->GetPathAreaId();
  if (KDAIContinent* theContinent = GetContinentById(inArea->GetContinentId())) theContinent->RemovePathArea(theId);
  KDAIPathArea* theReplacement = inReplacementId != 0 ? GetPathAreaById(inReplacementId) : nullptr;
  for (uint16_t theSectorId : inArea->GetSectorIds()) {
    if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) {
      theSector->RemovePathArea(theId);
      if (theReplacement != nullptr) {
        theSector->AddPathArea(inReplacementId);
        theReplacement->AddSector(theSectorId);
      }
    }
  }
  for (KDAIPathSubSector* theSubSector : mPathSubSectors) {
    if (theSubSector != nullptr && theSubSector->GetPathAreaId() == theId) theSubSector->SetPathAreaId(inReplacementId);
  }
  UnregisterArea(inArea);
  if (theId < mPathAreas.size()) mPathAreas[theId] = nullptr;
  mFreePathAreaIds.push_back(theId);
  delete inArea;
}

void KDAIContinentManager::RepairPathAreaAt(const U2DPoint& inPoint, std::vector<uint16_t>& ioTouched) {
  KDAIPathSubSector* theSubSector = GetPathSubSectorAtTile(inPoint.mX, inPoint.mY);
  KDAIPathArea* theOld = GetPathAreaAtPoint(inPoint);
  const KDAITileClass theClass = KDAIAStarPathAreaGoal::ClassifyTile(*mMap, inPoint.mX, inPoint.mY);
  const int32_t theKind = theClass.mKind;
  const uint16_t theRegion = GetRegionId(inPoint);
  if (theOld == nullptr || AreaFitsClass(*theOld, theClass, theOld->GetContinentId())) return;
  if (theSubSector != nullptr) theSubSector->SetNoArea(true);
  uint16_t theNewId = 0;
  const RTSTile* theTile = mMap->GetTile(inPoint.mX, inPoint.mY);
  if (theTile != nullptr) {
    struct Listed {
      U2DPoint mTile;
      KDAIPathArea* mArea;
      bool mDiagonal;
    };
    std::vector<Listed> theListed;
    for (const auto& theStep : kNeighbourOrder) {
      const U2DPoint theNeighbour{inPoint.mX + theStep[0], inPoint.mY + theStep[1]};
      if (KDAIPathArea* theArea = GetPathAreaAtPoint(theNeighbour)) {
        theListed.push_back({theNeighbour, theArea, theStep[0] != 0 && theStep[1] != 0});
      }
    }
    std::vector<KDAIPathArea*> theCandidates;
    KDAIPathArea* theSingle = nullptr;
    if (theListed.size() >= 2) {
      const auto Fits = [&](const KDAIPathArea* inArea) {
        return inArea != nullptr && AreaFitsClass(*inArea, theClass, theOld->GetContinentId());
      };
      for (const Listed& theEntry : theListed) {
        if (!Fits(theEntry.mArea)) continue;
        if (theEntry.mDiagonal) {
          // As the flood: never across a corner for edge-only kinds, else
          // only past an open side.
          if (KDAIPathAreaKindGrowsByEdgesOnly(theKind)) continue;
          if (!Fits(GetPathAreaAtPoint(U2DPoint{theEntry.mTile.mX, inPoint.mY})) &&
              !Fits(GetPathAreaAtPoint(U2DPoint{inPoint.mX, theEntry.mTile.mY}))) {
            continue;
          }
        }
        theCandidates.push_back(theEntry.mArea);
      }
    } else if (theListed.size() == 1 && AreaFitsClass(*theListed[0].mArea, theClass, theRegion)) {
      theSingle = theListed[0].mArea;
    }
    std::sort(theCandidates.begin(), theCandidates.end(),
              [](const KDAIPathArea* inA, const KDAIPathArea* inB) { return inA->GetPathAreaId() < inB->GetPathAreaId(); });
    theCandidates.erase(std::unique(theCandidates.begin(), theCandidates.end()), theCandidates.end());
    if (!theCandidates.empty()) {
      KDAIPathArea* theTarget = theCandidates.back();
      for (size_t i = theCandidates.size(); i-- > 0;) {
        if (theCandidates[i]->GetPointCount() > theTarget->GetPointCount()) theTarget = theCandidates[i];
      }
      std::vector<U2DPoint> theTiles;
      theTarget->GetPointSet().BuildPointList(theTiles);
      theTiles.push_back(inPoint);
      std::vector<KDAIPathArea*> theRemoved;
      std::vector<U2DPoint> theMore;
      for (KDAIPathArea* theCandidate : theCandidates) {
        if (theCandidate == theTarget) continue;
        theRemoved.push_back(theCandidate);
        theCandidate->GetPointSet().BuildPointList(theMore);
        theTiles.insert(theTiles.end(), theMore.begin(), theMore.end());
      }
      theTarget->SetPoints(theTiles);
      theNewId = theTarget->GetPathAreaId();
      for (KDAIPathArea* theArea : theRemoved) DropPathArea(theArea, theNewId);
    } else if (theSingle != nullptr) {
      std::vector<U2DPoint> theTiles;
      theSingle->GetPointSet().BuildPointList(theTiles);
      theTiles.push_back(inPoint);
      theSingle->SetPoints(theTiles);
      theNewId = theSingle->GetPathAreaId();
    } else {
      auto* theArea = new KDAIPathArea();
      theArea->SetContinentId(theRegion);
      theArea->SetKind(theKind);
      theArea->SetPathAreaId(NewPathAreaId());
      theArea->SetSerial(NextAreaSerial());
      theArea->SetObjectId(theClass.mObjectId);
      theArea->SetOwner(theClass.mOwner);
      const int32_t theType = theTile->GetTerrainType();
      if (theType != kRTSTerrainWater && theKind != kkdaipkTrees) {
        uint16_t theGroup = FindNeighbourGroupId(2, inPoint, theKind);
        if (theGroup == 0) theGroup = static_cast<uint16_t>(++mLandGroupCount);
        theArea->SetGroupId(2, theGroup);
      }
      if (IsWaterType(theType) && (theKind == kkdaipkWater || (theKind >= kkdaipkShallow && theKind <= kkdaipkBuilding))) {
        uint16_t theGroup = FindNeighbourGroupId(1, inPoint, theKind);
        if (theGroup == 0) theGroup = static_cast<uint16_t>(++mWaterGroupCount);
        theArea->SetGroupId(1, theGroup);
      }
      theArea->SetPoints({inPoint});
      StorePathArea(theArea);
      theNewId = theArea->GetPathAreaId();
    }
  }
  theOld->RemovePoint(inPoint);
  if (theOld->GetPointCount() == 0) {
    DropPathArea(theOld, theNewId);
  } else {
    ioTouched.push_back(theOld->GetPathAreaId());
  }
  if (KDAIPathArea* theNew = GetPathAreaById(theNewId)) {
    if (KDAIPathSector* theSector = GetPathSectorAtPoint(inPoint)) {
      theSector->AddPathArea(theNewId);
      theNew->AddSector(theSector->GetId());
    }
    ioTouched.push_back(theNewId);
  }
}

uint16_t KDAIContinentManager::FindNeighbourGroupId(int32_t inSelector, const U2DPoint& inPoint, int32_t inKind) const {
  if (mMap == nullptr) return 0;
  const RTSTile* theOwn = mMap->GetTile(inPoint.mX, inPoint.mY);
  if (inSelector == 1 && (theOwn == nullptr || !IsWaterType(theOwn->GetTerrainType()))) return 0;
  for (size_t i = std::size(kNeighbourOrder); i-- > 0;) {
    const U2DPoint theNeighbour{inPoint.mX + kNeighbourOrder[i][0], inPoint.mY + kNeighbourOrder[i][1]};
    const RTSTile* theTile = mMap->GetTile(theNeighbour.mX, theNeighbour.mY);
    if (theTile == nullptr) continue;
    const KDAIPathArea* theArea = GetPathAreaAtPoint(theNeighbour);
    if (theArea == nullptr) continue;
    const int32_t theKind = theArea->GetKind();
    if (inSelector == 2 && theKind != kkdaipkWater &&
        (theKind < kkdaipkCliff || (theKind > kkdaipkTrees && theKind != kkdaipkEdge) || theKind == inKind)) {
      return theArea->GetGroupId(2);
    }
    if (inSelector == 1 && IsWaterType(theTile->GetTerrainType())) return theArea->GetGroupId(1);
  }
  return 0;
}

void KDAIContinentManager::SplitDisconnectedPathArea(uint16_t inId, std::vector<uint16_t>& ioTouched) {
  KDAIPathArea* theArea = GetPathAreaById(inId);
  if (theArea == nullptr || theArea->GetPointCount() < 2) return;
  std::vector<U2DPoint> theTiles;
  theArea->GetPointSet().BuildPointList(theTiles);  // ascending
  const bool theEdgesOnly = KDAIPathAreaKindGrowsByEdgesOnly(theArea->GetKind());
  const auto IndexOf = [&](const U2DPoint& inTile) -> int64_t {
    const auto theAt = std::lower_bound(theTiles.begin(), theTiles.end(), inTile);
    return theAt != theTiles.end() && *theAt == inTile ? theAt - theTiles.begin() : -1;
  };
  std::vector<int32_t> theComponent(theTiles.size(), -1);
  std::vector<std::vector<U2DPoint>> theParts;
  std::vector<size_t> theStack;
  for (size_t theStart = 0; theStart < theTiles.size(); ++theStart) {
    if (theComponent[theStart] != -1) continue;
    const auto thePart = static_cast<int32_t>(theParts.size());
    theParts.emplace_back();
    theComponent[theStart] = thePart;
    theStack.push_back(theStart);
    while (!theStack.empty()) {
      const U2DPoint theTile = theTiles[theStack.back()];
      theStack.pop_back();
      theParts.back().push_back(theTile);
      for (const auto& theStep : kNeighbourOrder) {
        const bool theDiagonal = theStep[0] != 0 && theStep[1] != 0;
        if (theDiagonal && (theEdgesOnly || (IndexOf(U2DPoint{theTile.mX + theStep[0], theTile.mY}) < 0 &&
                                             IndexOf(U2DPoint{theTile.mX, theTile.mY + theStep[1]}) < 0))) {
          continue;
        }
        const int64_t theIndex = IndexOf(U2DPoint{theTile.mX + theStep[0], theTile.mY + theStep[1]});
        if (theIndex < 0 || theComponent[static_cast<size_t>(theIndex)] != -1) continue;
        theComponent[static_cast<size_t>(theIndex)] = thePart;
        theStack.push_back(static_cast<size_t>(theIndex));
      }
    }
  }
  if (theParts.size() < 2) return;
  // The largest part keeps the id (the first found of equal ones); every
  // other part becomes a path area of its own.
  size_t theKept = 0;
  for (size_t i = 1; i < theParts.size(); ++i) {
    if (theParts[i].size() > theParts[theKept].size()) theKept = i;
  }
  for (size_t i = 0; i < theParts.size(); ++i) {
    if (i == theKept) continue;
    auto* thePart = new KDAIPathArea();
    thePart->SetContinentId(theArea->GetContinentId());
    thePart->SetKind(theArea->GetKind());
    thePart->SetObjectId(theArea->GetObjectId());
    thePart->SetOwner(theArea->GetOwner());
    thePart->SetGroupId(1, theArea->GetGroupId(1));
    thePart->SetGroupId(2, theArea->GetGroupId(2));
    thePart->SetPathAreaId(NewPathAreaId());
    thePart->SetSerial(NextAreaSerial());
    thePart->SetPoints(theParts[i]);
    StorePathArea(thePart);
    for (const U2DPoint& theTile : theParts[i]) {
      KDAIPathSubSector* theSubSector = GetPathSubSectorAtTile(theTile.mX, theTile.mY);
      if (theSubSector != nullptr && theSubSector->GetPathAreaId() == inId) {
        theSubSector->SetPathAreaId(thePart->GetPathAreaId());
      }
    }
    ioTouched.push_back(thePart->GetPathAreaId());
  }
  theArea->SetPoints(theParts[theKept]);
}

void KDAIContinentManager::RebuildAreaSectorLinks(KDAIPathArea* inArea) {
  std::vector<U2DPoint> theTiles;
  inArea->GetPointSet().BuildPointList(theTiles);
  std::vector<uint16_t> theNow;
  for (const U2DPoint& theTile : theTiles) {
    if (const KDAIPathSector* theSector = GetPathSectorAtPoint(theTile)) theNow.push_back(theSector->GetId());
  }
  std::sort(theNow.begin(), theNow.end());
  theNow.erase(std::unique(theNow.begin(), theNow.end()), theNow.end());
  const std::vector<uint16_t> theBefore = inArea->GetSectorIds();
  const uint16_t theId = inArea->GetPathAreaId();
  for (uint16_t theSectorId : theBefore) {
    if (std::binary_search(theNow.begin(), theNow.end(), theSectorId)) continue;
    inArea->RemoveSector(theSectorId);
    if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) theSector->RemovePathArea(theId);
  }
  for (uint16_t theSectorId : theNow) {
    inArea->AddSector(theSectorId);
    if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) theSector->AddPathArea(theId);
  }
}
