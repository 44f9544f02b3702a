// The defaults of what the path goal modifiers ask: tile facts from the map
// the analysis last ran on and from its tile weights; the unit's own
// answers as permissive as the plain tile test.
#include "kadrel/ai/KDAIPathUnitQuery.h"

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"

bool KDAIPathUnitQuery::AllowsTerrainType(int32_t inType) const {
  (void)inType;
  return true;
}

bool KDAIPathUnitQuery::AreTileObjectsPassable(int32_t inX, int32_t inY, KDAITileObjectRule inRule) const {
  // Without the unit's own answer every rule falls back on the plain tile
  // test: nothing the unit may not stand on becomes passable.
  (void)inRule;
  return IsTilePassable(inX, inY);
}

int32_t KDAIPathUnitQuery::GetTerrainType(int32_t inX, int32_t inY) const {
  const KDMap* theMap = gContinentManager.GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  return theTile != nullptr ? theTile->GetTerrainType() : -1;
}

float KDAIPathUnitQuery::GetTileHeight(int32_t inX, int32_t inY) const {
  const KDMap* theMap = gContinentManager.GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  return theTile != nullptr ? theTile->GetElevation() : 0.0f;
}

int8_t KDAIPathUnitQuery::GetTileWeight(int32_t inX, int32_t inY) const {
  return gContinentManager.GetTileWeight(inX, inY);
}

bool KDAIPathUnitQuery::IsEdgeTile(int32_t inX, int32_t inY) const {
  const KDMap* theMap = gContinentManager.GetMap();
  return theMap != nullptr && theMap->GetTerrainMesh().GetIsEdgeTile(inX, inY);
}

bool KDAIPathUnitQuery::IsUnitCellEmpty(int32_t inX, int32_t inY) const {
  const KDMap* theMap = gContinentManager.GetMap();
  RTSRegionTable<KDComplexUnit>* theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  const RTSRegion<KDComplexUnit>* theCell = theTable != nullptr ? theTable->GetRegionOfTile(inX, inY) : nullptr;
  return theCell != nullptr && theCell->GetEntries().empty();
}
