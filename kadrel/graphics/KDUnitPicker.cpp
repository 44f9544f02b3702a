// The ground-based unit pick.
#include "kadrel/graphics/KDUnitPicker.h"

#include <cmath>

#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {
KDUnitPicker sGroundPicker;
}  // namespace
KDUnitPicker* gUnitPicker = &sGroundPicker;

namespace {
/// Better candidates sort first: own units for the selection strategy,
/// then nearer ones, then the lower id, so that equal distances pick alike.
bool IsBetter(KDUnit* inUnit, float inDistance, KDUnit* inBest, float inBestDistance, int32_t inStrategy) {
  if (inBest == nullptr) return true;
  if (inStrategy == kkdUPCPSLocal) {
    const KDPlayer* theLocal = gWorld.GetLocalPlayer();
    const bool theOwn = theLocal != nullptr && inUnit->GetOwner() == theLocal;
    const bool theBestOwn = theLocal != nullptr && inBest->GetOwner() == theLocal;
    if (theOwn != theBestOwn) return theOwn;
  }
  if (inDistance != inBestDistance) return inDistance < inBestDistance;
  return inUnit->mUnitID < inBest->mUnitID;
}
}  // namespace

KDUnit* KDUnitPicker::PickNearGround(float inX, float inY, int32_t inStrategy) {
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return nullptr;
  const auto theColumn = static_cast<int32_t>(std::floor(inX + 0.5f));
  const auto theRow = static_cast<int32_t>(std::floor(inY + 0.5f));
  KDUnit* theBest = nullptr;
  float theBestDistance = 0.0f;
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      const RTSTile* theTile = theMap->GetTile(theColumn + dx, theRow + dy);
      if (theTile == nullptr) continue;
      for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
        auto* theUnit = static_cast<KDUnit*>(theNode->mUnit);
        if (theUnit == nullptr) continue;
        const GE2DPoint theAt = theUnit->GetPosition2D();
        const float theDistance = (theAt.x - inX) * (theAt.x - inX) + (theAt.y - inY) * (theAt.y - inY);
        if (theDistance > 1.0f) continue;
        if (IsBetter(theUnit, theDistance, theBest, theBestDistance, inStrategy)) {
          theBest = theUnit;
          theBestDistance = theDistance;
        }
      }
    }
  }
  if (theBest != nullptr) theBest->Reference();
  return theBest;
}

KDUnit* KDUnitPicker::GetPickedUnit(const GE2DPoint& inPoint, bool inAlternate, int32_t inStrategy, bool inForce) {
  (void)inAlternate;
  (void)inForce;
  if (mPickingOff) return nullptr;
  const auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return nullptr;
  GE3DPoint theGround;
  if (theMap->GetTileAtScreenPoint(KDRenderObject::GetGameViewport(), inPoint, theGround) == nullptr) return nullptr;
  return PickNearGround(theGround.x, theGround.y, inStrategy);
}
