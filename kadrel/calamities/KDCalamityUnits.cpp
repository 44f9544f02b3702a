// Making and removing the units of calamities.
#include "kadrel/calamities/KDCalamityUnits.h"

#include <algorithm>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

KDPlayer* PlayerFor(const KDCalamity& inCalamity, int32_t inPlayer) {
  const int32_t theNumber = inPlayer == -1 ? inCalamity.mPlayerNumber : inPlayer;
  return theNumber >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(theNumber)) : nullptr;
}

}  // namespace

KDUnit* KDCreateUnitForCalamity(const KDCalamity& inCalamity, int32_t inClassID, int32_t inTileX, int32_t inTileY,
                                int32_t inPlayer) {
  KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  KDPlayer* const thePlayer = PlayerFor(inCalamity, inPlayer);
  if (theClass == nullptr || thePlayer == nullptr) return nullptr;
  return theClass->CreateUnitAtTile(thePlayer, inTileX, inTileY, 0.0f);
}

KDUnit* KDCreateCalamityUnitAt(const KDCalamity& inCalamity, int32_t inClassID, const GE3DPoint& inPoint,
                               int32_t inPlayer) {
  KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  KDPlayer* const thePlayer = PlayerFor(inCalamity, inPlayer);
  if (theClass == nullptr || thePlayer == nullptr) return nullptr;
  return theClass->CreateUnitAt(thePlayer, UMVector3{inPoint.x, inPoint.y, inPoint.z}, 0.0f);
}

void KDCompleteCalamityUnit(KDUnit* inUnit, bool inUpdateSight) {
  if (inUnit != nullptr && inUnit->mComplexUnit != nullptr) {
    inUnit->mComplexUnit->SetConstructionComplete(true, inUpdateSight, true);
  }
}

void KDRemoveCalamityTargetUnit(KDCalamity& ioCalamity) {
  KDUnit* const theUnit = ioCalamity.mTargetUnit;
  if (theUnit == nullptr) return;
  // The dead unit leaves its owner's lists when its owner settles it; taken
  // out of them here it would never be released.
  theUnit->Kill(false, false, false, false, nullptr);
  ioCalamity.SetTargetUnit(nullptr);
}

bool KDCanUnitBePushed(const KDComplexUnit& inUnit) {
  return inUnit.mHitPoints > 0 && inUnit.mUnitClass != nullptr && !inUnit.mUnitClass->IsBuilding();
}

void KDFootprintOrigin(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY, int32_t& outX, int32_t& outY,
                       int32_t& outSize) {
  outSize = std::clamp(inClass.mFootprintSize, 1, 64);
  outX = inTileX - outSize / 2;
  outY = inTileY - outSize / 2;
}

namespace {

/// How level a strict footprint must be.
constexpr float kLevelTolerance = 0.225f;

/// The first waypoint outside the rectangle becomes the unit's place; the
/// ones inside are dropped. False when none lies outside.
bool JumpToWaypointOutside(KDComplexUnit& ioUnit, const KDTileRect& inRect) {
  while (!ioUnit.mWaypoints.empty()) {
    const GE3DPoint thePoint = ioUnit.mWaypoints.front().mPoint;
    const U2DPoint theTile = KDCalamityTileOf(thePoint);
    if (!inRect.Contains(theTile.mX, theTile.mY)) {
      ioUnit.SetPosition(thePoint, true);
      return true;
    }
    static_cast<void>(ioUnit.PopWaypoint());
  }
  return false;
}

bool TileHoldsUnit(const U2DPoint& inTile) {
  std::vector<KDUnit*> theUnits;
  return KDCollectUnitsOnTile(inTile.mX, inTile.mY, theUnits, true) != 0;
}

}  // namespace

void KDPushUnitsOutOfFootprint(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY, bool inJumpToWaypoint,
                               bool inCornerAtLastColumn) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return;
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t s = 1;
  KDFootprintOrigin(inClass, inTileX, inTileY, x0, y0, s);
  const KDTileRect theRect{x0, x0 + s - 1, y0, y0 + s - 1};
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsInTileRect(theRect, theUnits, true);
  std::vector<U2DPoint> theRing;
  KDGetTilesAroundSquareWithCorners(true, x0, y0, s, theRing, false);
  const U2DPoint theCorner = inCornerAtLastColumn ? U2DPoint{x0 + s - 1, y0} : U2DPoint{x0, y0 + s - 1};
  const auto DistanceSquared = [&theCorner](const U2DPoint& inTile) {
    const int32_t dx = inTile.mX - theCorner.mX;
    const int32_t dy = inTile.mY - theCorner.mY;
    return dx * dx + dy * dy;
  };
  // Farthest first; ties keep the ring's order.
  std::stable_sort(theRing.begin(), theRing.end(), [&DistanceSquared](const U2DPoint& inA, const U2DPoint& inB) {
    return DistanceSquared(inA) > DistanceSquared(inB);
  });
  for (KDUnit* const theUnit : theUnits) {
    KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    if (theComplex == nullptr || !KDCanUnitBePushed(*theComplex)) continue;
    if (inJumpToWaypoint && JumpToWaypointOutside(*theComplex, theRect)) continue;
    // The unit would step through the fitting tiles in order and stay on
    // the last, the nearest of them.
    const U2DPoint* theLast = nullptr;
    for (const U2DPoint& theTile : theRing) {
      if (theMap->GetTile(theTile.mX, theTile.mY) != nullptr && !TileHoldsUnit(theTile) &&
          KDCanUnitStandOnTile(theTile, theComplex)) {
        theLast = &theTile;
      }
    }
    if (theLast == nullptr) continue;
    const auto theX = static_cast<float>(theLast->mX);
    const auto theY = static_cast<float>(theLast->mY);
    theComplex->SetPosition(GE3DPoint{theX, theY, KDCalamityGroundHeight(theX, theY)}, true);
    theComplex->ClearWaypoints();
    theComplex->SetAction(5000);
    if (theComplex->mUnitClass != nullptr) theComplex->mUnitClass->DispatchAction(theComplex);
  }
}

void KDClearFootprintForCast(int32_t inClassID, KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY) {
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  if (theClass == nullptr || inCaster == nullptr) return;
  KDNotifyUnitsOnFootprint(nullptr, *theClass, inCaster->GetOwner(), U2DPoint{inTileX, inTileY}, true);
}

bool KDFootprintTakesClass(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY, const KDComplexUnit* inCaster,
                           bool inStrict) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return false;
  const KDPlayer* const thePlayer = inCaster != nullptr ? inCaster->GetOwner() : gWorld.GetKDPlayer(0);
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t s = 1;
  KDFootprintOrigin(inClass, inTileX, inTileY, x0, y0, s);
  for (int32_t x = x0; x < x0 + s; ++x) {
    for (int32_t y = y0; y < y0 + s; ++y) {
      const RTSTile* const theTile = theMap->GetTile(x, y);
      if (theTile == nullptr || theMap->GetTerrainMesh().GetIsEdgeTile(x, y)) return false;
      if (inStrict) {
        const int32_t theType = theTile->GetTerrainType();
        if (theType == kRTSTerrainWater || theType == kRTSTerrainCliff || theType == kRTSTerrainShallowWater) {
          return false;
        }
        if (!theMap->IsVertexAreaLevel(x, y, kLevelTolerance)) return false;
      }
      // Only what stands on the tile may forbid the class: a unit the power
      // raises is never walked or built, so the class's ground, the
      // builder's reach and the placement spacing do not apply, and units
      // that can move out of the way are pushed aside when it rises.
      if (!KDIsTileFreeForClass(thePlayer, inClass.mClassID, x, y)) return false;
    }
  }
  return true;
}

KDZoneBase* KDGiveCalamityAura(KDCalamity& ioCalamity, KDComplexUnit& ioUnit, int32_t inTemplateIndex) {
  const KDAreaEffectTemplate* const theTemplate = gAEManager.GetTemplate(inTemplateIndex);
  const KDPlayer* const theOwner = ioUnit.GetOwner();
  if (theTemplate == nullptr || theOwner == nullptr) return nullptr;
  // A loaded game gave the unit its saved aura back, with the saved id,
  // pulse times and members: the power takes that one up again.
  for (KDZoneBase* theGenerated : ioUnit.mGeneratedZones) {
    auto* const theSaved = dynamic_cast<KDZoneAreaEffect*>(theGenerated);
    if (theSaved == nullptr || theSaved->mCalamityAura != KDZoneAreaEffect::kAwaitingCalamity ||
        theSaved->GetTemplate() != theTemplate) {
      continue;
    }
    theSaved->mCalamityAura = KDZoneAreaEffect::kCalamityAura;
    ioCalamity.SetLinkedObject(theSaved);
    return theSaved;
  }
  KDZoneBase* const theZone =
      gZoneManager.CreateAreaEffectZone(theTemplate, &ioUnit, static_cast<int32_t>(theOwner->GetNumber()));
  if (theZone == nullptr) return nullptr;
  // Saved with the game, so that a loaded game's aura pulses on its times.
  if (auto* const theAura = dynamic_cast<KDZoneAreaEffect*>(theZone); theAura != nullptr && !theAura->IsSaved()) {
    theAura->mCalamityAura = KDZoneAreaEffect::kCalamityAura;
  }
  ioUnit.AddGeneratedZone(theZone);
  gZoneManager.AddZone(theZone, true);
  ioCalamity.SetLinkedObject(theZone);
  // The unit and the calamity hold it now.
  theZone->Dereference();
  return theZone;
}
