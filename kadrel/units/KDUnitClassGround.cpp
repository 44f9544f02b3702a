// The unit class's ground work: levelling the tiles under new buildings,
// fitting buildings that follow the ground, the gate pieces of listed
// buildings, the farm ring a replant order plants, the zones of new units and
// the class's unit category. Simulation thread, world write lock; every walk
// runs in tile order, so each machine changes the same tiles alike.
#include <algorithm>
#include <utility>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitEffectEvents.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/map/RTSMap.h"

namespace kdground {

constexpr uint32_t kFitsGroundFlag = 53;
constexpr uint32_t kKeepsGroundFlag = 44;
constexpr int32_t kNeverFlattenedClass = 366;
constexpr int32_t kUnflattenedSingleTileClass = 359;
constexpr int32_t kGatePieceClass = 240;
constexpr int32_t kGatePieces = 3;
constexpr float kBuildingLift = 0.01f;
constexpr float kFitLevelTolerance = 0.3f;
constexpr float kFitStrictTolerance = 0.01f;
constexpr float kHeightLimitMargin = 0.0001f;
constexpr int32_t kFarmClass = 42;
constexpr int32_t kFarmClassOfModes = 1732;
constexpr int32_t kFarmSetA = 359;
constexpr int32_t kFarmSetB = 360;
constexpr int32_t kRingSide = 3;
constexpr int32_t kUnitZoneKind = 24;
constexpr int32_t kCategoryNavalBuildingKind = 21;

/// Land tiles only: water keeps its depth under a building.
bool IsWaterTile(const RTSTile& inTile) {
  return inTile.GetTerrainType() == kRTSTerrainWater || inTile.GetTerrainType() == kRTSTerrainShallowWater;
}

/// Sets every tile of columns x0..x1-1 and rows y0..y1-1 that is not below
/// the sea (and, with inLandOnly, not water) to inHeight.
void SetTileRectangle(RTSMap& ioMap, int32_t inX0, int32_t inX1, int32_t inY0, int32_t inY1, float inHeight,
                      bool inLandOnly) {
  for (int32_t y = inY0; y < inY1; ++y) {
    for (int32_t x = inX0; x < inX1; ++x) {
      const RTSTile* theTile = ioMap.GetTile(x, y);
      if (theTile == nullptr || theTile->GetElevation() < 0.0f) continue;
      if (inLandOnly && IsWaterTile(*theTile)) continue;
      ioMap.SetTileHeight(x, y, inHeight, 1.0f, RTSMap::kMaxElevation - kHeightLimitMargin);
    }
  }
}

/// After a footprint's heights changed: its shores and the effects lying on
/// the ground around it follow, and the map analysis repairs every tile
/// whose corners moved (columns and rows x - 2 .. x + s - 1).
void RefreshAroundFootprint(RTSMap& ioMap, int32_t inX, int32_t inY, int32_t inSize) {
  ioMap.GetTerrainMesh().ComputeShoreLines(inX - 2, inY - 2, inX + inSize + 2, inY + inSize + 2);
  if (auto* theEffects = dynamic_cast<RTSEffectInstanceManager*>(gUnitEffectService)) {
    theEffects->NotifyTerrainChanged(inX, inY, inX + inSize, inY + inSize);
  }
  std::vector<U2DPoint> theTiles;
  for (int32_t y = inY - 2; y < inY + inSize; ++y) {
    for (int32_t x = inX - 2; x < inX + inSize; ++x) {
      if (ioMap.GetTile(x, y) != nullptr) theTiles.push_back({x, y});
    }
  }
  gContinentManager.AddDirtyTiles(std::move(theTiles));
  // The path manager runs the repair steps from its tick.
  if (!gContinentManager.GetDirtySectors().empty()) gPathManager.SetAnalysisPending(true, false);
}

/// The lowest height of at least 0 over the tiles x..x+s, y..y+s (both ends
/// included); ioFound tells whether there was one.
void LowestHeight(const RTSMap& inMap, int32_t inX, int32_t inY, int32_t inSize, float& ioLowest, bool& ioFound) {
  for (int32_t y = inY; y <= inY + inSize; ++y) {
    for (int32_t x = inX; x <= inX + inSize; ++x) {
      const float theHeight = inMap.GetTileElevation(x, y);
      if (theHeight < 0.0f || (ioFound && theHeight >= ioLowest)) continue;
      ioLowest = theHeight;
      ioFound = true;
    }
  }
}

/// The tile offset of the point (0, inAhead, 0) of a frame.
U2DPoint OffsetAhead(const UMMatrix& inTransformation, float inAhead) {
  return {KDRoundHalfUp(inAhead * inTransformation(1, 0)), KDRoundHalfUp(inAhead * inTransformation(1, 1))};
}

/// Whether the player may have the class: a unit technology of its tree
/// makes it and may be taken.
bool MayHaveClass(const KDPlayer& inPlayer, int32_t inClassID) {
  if (inPlayer.mTechTree == nullptr) return false;
  std::vector<int32_t> theIDs;
  inPlayer.mTechTree->CollectTechIDs(theIDs);
  for (int32_t theID : theIDs) {
    const KDTechTreeNode* theNode = inPlayer.mTechTree->GetDatabaseRecord(theID);
    if (theNode == nullptr || theNode->mData == nullptr || !theNode->HasFlag(kkdtfUnitTechnology) ||
        theNode->mData->mUnitClass != inClassID) {
      continue;
    }
    if (inPlayer.CanResearchTech(theID, 0, 1, false, 0, false, false, nullptr, nullptr)) return true;
  }
  return false;
}

bool OverlapsAny(const std::vector<U2DPoint>& inTiles, int32_t inX, int32_t inY, int32_t inSize) {
  return std::any_of(inTiles.begin(), inTiles.end(), [&](const U2DPoint& inTile) {
    return inTile.mX >= inX && inTile.mX < inX + inSize && inTile.mY >= inY && inTile.mY < inY + inSize;
  });
}

}  // namespace kdground

void KDUnitClass::GetFootprintOrigin(float inX, float inY, int32_t& outTileX, int32_t& outTileY) const {
  const float theHalf = mFootprintSize > 1 ? static_cast<float>(mFootprintSize) * 0.5f : 0.0f;
  outTileX = KDRoundHalfUp(inX - theHalf);
  outTileY = KDRoundHalfUp(inY - theHalf);
}

void KDUnitClass::FlattenTerrainUnderBuilding(RTSMap& ioMap, const UMMatrix& inTransformation, int32_t inTileX,
                                              int32_t inTileY, float& ioHeight) {
  const bool theKeepsGround = TestFlag(kdground::kFitsGroundFlag) || TestFlag(kdground::kKeepsGroundFlag) ||
                              mClassID == kdground::kNeverFlattenedClass;
  if (theKeepsGround) return;
  const int32_t s = mFootprintSize;
  if (s <= 1) {
    const RTSTile* theTile = ioMap.GetTile(inTileX, inTileY);
    if (theTile != nullptr && mClassID != kdground::kUnflattenedSingleTileClass) ioHeight = theTile->GetElevation();
    return;
  }
  float theLowest = 0.0f;
  bool theFound = false;
  kdground::LowestHeight(ioMap, inTileX, inTileY, s, theLowest, theFound);
  if (KDUnitClassIsBuildingInState1(this)) {
    // The gate pieces ahead of a listed building stand on the same level.
    for (int32_t k = 1; k <= kdground::kGatePieces; ++k) {
      const U2DPoint theOffset = kdground::OffsetAhead(inTransformation, static_cast<float>(s * k));
      kdground::LowestHeight(ioMap, inTileX + theOffset.mX, inTileY + theOffset.mY, s, theLowest, theFound);
    }
  }
  const float theHeight = theFound ? theLowest : 0.0f;
  kdground::SetTileRectangle(ioMap, inTileX - 1, inTileX + s, inTileY - 1, inTileY + s, theHeight, true);
  kdground::RefreshAroundFootprint(ioMap, inTileX, inTileY, s);
  ioHeight = theHeight + kdground::kBuildingLift;
}

void KDUnitClass::FitBuildingToTerrain(KDUnit* inUnit, bool inLevel) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  RTSMap* theMap = gWorld.mMap;
  if (theUnit == nullptr || theMap == nullptr || !TestFlag(kdground::kFitsGroundFlag)) return;
  const UMMatrix theSaved = theUnit->mModelTransformation;
  const int32_t s = std::max(mFootprintSize, 1);
  int32_t x = 0, y = 0;
  const GE3DPoint thePosition = theUnit->GetPosition();
  GetFootprintOrigin(thePosition.x, thePosition.y, x, y);
  const float theTolerance = inLevel ? kdground::kFitLevelTolerance : kdground::kFitStrictTolerance;
  bool theFlat = true;
  float theHighest = 0.0f;
  for (int32_t r = y; r < y + s; ++r) {
    for (int32_t c = x; c < x + s; ++c) {
      theFlat = theFlat && theMap->IsVertexAreaLevel(c, r, theTolerance);
      theHighest = std::max(theHighest, theMap->GetTileElevation(c, r));
    }
  }
  // Ground that is not level keeps its shape; the building stands on it as
  // it is (its model is not bent to the ground).
  if (theFlat && inLevel) {
    kdground::SetTileRectangle(*theMap, x - 1, x + s, y - 1, y + s, theHighest, false);
    kdground::RefreshAroundFootprint(*theMap, x, y, s);
  }
  // The height changes moved the units on the tiles, this one among them.
  theUnit->mModelTransformation = theSaved;
}

void KDUnitClass::LevelFootprint(KDUnit* inUnit, float inHeight, int32_t inTileX, int32_t inTileY) {
  RTSMap* theMap = gWorld.mMap;
  if (inUnit == nullptr || theMap == nullptr) return;
  const int32_t s = std::max(mFootprintSize, 1);
  kdground::SetTileRectangle(*theMap, inTileX, inTileX + s, inTileY, inTileY + s, inHeight, true);
}

void KDUnitClass::CreateGateSegments(KDUnit* inBuilding, KDPlayer* inOwner, bool inLevel) {
  KDComplexUnit* theBuilding = KDComplexOf(inBuilding);
  KDUnitClass* thePieceClass = KDGetUnitClass(kdground::kGatePieceClass);
  // A piece never makes pieces of its own.
  if (theBuilding == nullptr || thePieceClass == nullptr || mClassID == kdground::kGatePieceClass) return;
  const GE3DPoint thePosition = theBuilding->GetPosition();
  int32_t x = 0, y = 0;
  GetFootprintOrigin(thePosition.x, thePosition.y, x, y);
  if (inLevel) LevelFootprint(theBuilding, thePosition.z, x, y);
  const int32_t s = std::max(mFootprintSize, 1);
  const float theYaw = theBuilding->mOrientation.mYaw;
  for (int32_t k = 1; k <= kdground::kGatePieces; ++k) {
    const U2DPoint theOffset = kdground::OffsetAhead(theBuilding->mModelTransformation, static_cast<float>(s * k));
    // The world and the owner hold the piece.
    if (KDUnit* thePiece = thePieceClass->CreateUnitAtTile(inOwner, x + theOffset.mX, y + theOffset.mY, theYaw)) {
      thePiece->Dereference();
    }
  }
}

void KDUnitClass::CreateUnitZones(KDUnit* inUnit) {
  if (KDComplexUnit* theUnit = KDComplexOf(inUnit)) theUnit->StartTimedZone(kdground::kUnitZoneKind, 0);
}

void KDUnitClass::PlantFarmRing(KDUnit* inBuilding, KDPlayer* inPlayer, std::vector<KDUnit*>* ioUnits) {
  if (inBuilding == nullptr || inPlayer == nullptr) return;
  std::vector<U2DPoint> theAvoided;
  if (ioUnits != nullptr) {
    for (const KDUnit* theUnit : *ioUnits) {
      if (theUnit != nullptr) KDGetUnitTiles(*theUnit, theAvoided, false, false);
    }
  }
  const int32_t theReferenceID =
      inPlayer->mGameMode == 3 || inPlayer->mGameMode == 4 ? kdground::kFarmClassOfModes : kdground::kFarmClass;
  const KDUnitClass* theReference = KDGetUnitClass(theReferenceID);
  if (theReference == nullptr || !kdground::MayHaveClass(*inPlayer, theReferenceID)) return;
  const int32_t theSize = theReference->mFootprintSize;
  const int32_t theStep = theSize >= 1 && theSize <= 4 ? theSize : theSize == 5 ? 10 : 0;
  std::vector<int32_t> theCandidates;
  for (int32_t theSet : {kdground::kFarmSetA, kdground::kFarmSetB}) {
    std::vector<int32_t> theMembers;
    CollectClassesInUnitSet(theSet, theMembers);
    for (int32_t theID : theMembers) {
      if (kdground::MayHaveClass(*inPlayer, theID)) theCandidates.push_back(theID);
    }
  }
  if (theCandidates.empty()) theCandidates.push_back(kdground::kFarmClass);
  const int32_t theBuildingX = inBuilding->mTileX, theBuildingY = inBuilding->mTileY;
  int32_t y = theBuildingY + theStep;
  for (int32_t theRow = 0; theRow < kdground::kRingSide; ++theRow, y -= theSize) {
    int32_t x = theBuildingX - theStep;
    for (int32_t theColumn = 0; theColumn < kdground::kRingSide; ++theColumn, x += theSize) {
      if (x == theBuildingX && y == theBuildingY) continue;
      KDUnitClass* theClass = KDGetUnitClass(theCandidates[static_cast<size_t>(KDRandomVectorIndex(theCandidates.size()))]);
      if (theClass == nullptr) continue;
      const int32_t theFootprint = std::max(theClass->mFootprintSize, 1);
      if (!KDCanPlaceOnTileRect(inPlayer, theClass->mClassID, x, y, theFootprint, theFootprint, 0, false) ||
          kdground::OverlapsAny(theAvoided, x, y, theFootprint)) {
        continue;
      }
      KDUnit* theFarm = theClass->CreateUnitAtTile(inPlayer, x, y, 0.0f);
      if (theFarm == nullptr) continue;
      theFarm->SetHitPoints(1, true);
      float theX = 0.0f, theY = 0.0f;
      theClass->GetTileCenter(x, y, theX, theY);
      theFarm->SetTile(x, y, theX, theY, theFarm->GetPosition().z, true);
      if (ioUnits != nullptr) ioUnits->push_back(theFarm);
      // The world and the player hold the farm.
      theFarm->Dereference();
    }
  }
}

int32_t KDUnitClass::GetUnitCategory() {
  if (IsBuilding() && mPlayerListIndex != 0) return 5;
  if (mKind == kdground::kCategoryNavalBuildingKind && mPlayerListIndex == 2) return 2;
  if (mKind == 2 || mKind == 3 || mKind == 29 || mKind == 30 || mKind == 31) return 2;
  return 1;
}
