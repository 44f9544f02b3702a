// The selection and picking helpers: the local player's selected units and
// the tile and ground point under a screen point of the game view.
#include <cmath>
#include <vector>

#include "engine/ge/GETerrainMesh.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Answers questions about the local player's selected units and finds the tile or ground point
// under a screen point. The selection searches start from KDGetLocalSelection and write their
// output only on success. Picking goes from screen point to pick line to ground point, then rounds
// that point to the nearest tile, since tiles are centred on whole coordinates. When no tile is
// hit, a flat lookup supplies a substitute while the result stays false, so callers must go by the
// result and not by the outputs.
KDMap* PickingMap() { return static_cast<KDMap*>(gWorld.mMap); }

/// The hit of the pick line, or false. With inPlaneFlag the line's crossing
/// of height 0 over a tile counts too, unless the terrain is hit nearer.
bool PickGround(const KDMap& inMap, const GE2DPoint& inPoint, bool inPlaneFlag, GE3DPoint& outPoint) {
  GELine theLine;
  if (!KDGetPickLine(KDRenderObject::GetGameViewport(), inPoint, theLine)) return false;
  GE3DPoint theTerrain;
  const bool theTerrainHit = inMap.GetTileHitByLine(theLine, theTerrain, false) != nullptr;
  float theT = 0.0f;
  // A parameter from 0 to 1 keeps the crossing on the pick line itself, not on its extension
  // beyond either end.
  if (inPlaneFlag && theLine.GetParameterAtHeight(0.0f, theT) && theT >= 0.0f && theT <= 1.0f) {
    const GE3DPoint thePlane = theLine.GetPoint(theT);
    // Adding 0.5 and flooring rounds to the nearest tile: 4.6 gives 5. The floor matters below
    // zero, where -0.7 must give -1, off the map; a bare cast of -0.2 would give tile 0.
    const bool theOverTile = inMap.GetTile(static_cast<int32_t>(std::floor(thePlane.x + 0.5f)),
                                           static_cast<int32_t>(std::floor(thePlane.y + 0.5f))) != nullptr;
    if (theOverTile) {
      // Squared distances from the line's origin order the two points just as true distances
      // would, without a root.
      const auto theDistance = [&](const GE3DPoint& inAt) {
        const float dx = inAt.x - theLine.mOrigin.x, dy = inAt.y - theLine.mOrigin.y, dz = inAt.z - theLine.mOrigin.z;
        return dx * dx + dy * dy + dz * dz;
      };
      // The terrain point is measured only if there was a hit, as it holds no result otherwise. At
      // equal distance the plane wins.
      outPoint = theTerrainHit && theDistance(theTerrain) < theDistance(thePlane) ? theTerrain : thePlane;
      return true;
    }
  }
  if (theTerrainHit) outPoint = theTerrain;
  return theTerrainHit;
}
}  // namespace

KDSelectedGroup* KDGetLocalSelection() {
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  // The player keeps ownership; the caller only borrows the pointer.
  return thePlayer != nullptr ? thePlayer->mSelection.get() : nullptr;
}

bool KDAllMembersOfKind(const KDSelectedGroup& inSelection, int32_t inKind) {
  for (const KDComplexUnit* theMember : inSelection.GetMembers()) {
    // A member without a class counts as a mismatch, so one such unit makes the answer false.
    if (theMember->mUnitClass == nullptr || theMember->mUnitClass->mKind != inKind) return false;
  }
  return true;
}

bool KDSelectionHasAbility(const KDSelectedGroup& inSelection, uint32_t inBit) {
  for (const KDComplexUnit* theMember : inSelection.GetMembers()) {
    if (theMember->mUnitClass != nullptr && theMember->mUnitClass->TestAbility(inBit)) return true;
  }
  return false;
}

bool KDGetSelectionCentre(const KDSelectedGroup& inSelection, float& outX, float& outY) {
  bool theInWorld = false;
  for (const KDComplexUnit* theMember : inSelection.GetMembers()) {
    // One member standing on the map is enough. This pass comes first so that the bounds are never
    // asked for when everyone is carried.
    if (theMember->IsPlacedOnMap() && theMember->mTileX != kRTSOffMap) theInWorld = true;
  }
  if (!theInWorld) return false;
  KDPositionBounds theBounds;
  inSelection.GetMemberBounds(theBounds);
  // The middle of the bounds, not the average of the positions: members at x 0, 0 and 10 give 5.
  outX = (theBounds.mLeft + theBounds.mRight) * 0.5f;
  outY = (theBounds.mTop + theBounds.mBottom) * 0.5f;
  return true;
}

void KDReleaseUnit(KDUnit*& ioUnit) {
  if (ioUnit != nullptr) ioUnit->Dereference();
  // Clearing the pointer makes a second call harmless, since the reference can't be given back
  // twice.
  ioUnit = nullptr;
}

bool KDGetFirstSelectedUnit(KDComplexUnit*& outUnit) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) return false;
  // The count check above guarantees that member 0 exists. No reference is taken here for the
  // caller.
  outUnit = theSelection->GetMember(0);
  return true;
}

bool KDFindSelectedUnitWithTech(int32_t inTechID, KDComplexUnit*& outUnit) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) return false;
  KDComplexUnit* theUnit = theSelection->FindMemberWithTech(inTechID);
  // The search result stays in a local until it is known to be a unit, so a failed search can't
  // overwrite outUnit with null.
  if (theUnit == nullptr) return false;
  outUnit = theUnit;
  return true;
}

bool KDFindSelectedUnitWithTechKind(int32_t inKind, KDComplexUnit*& outUnit) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || theSelection->GetMemberCount() == 0) return false;
  KDComplexUnit* theUnit = theSelection->FindMemberWithTechOfKind(inKind);
  if (theUnit == nullptr) return false;
  outUnit = theUnit;
  return true;
}

bool KDFindSelectedCaster(const KDCalamityClass* inClass, int32_t inTechID, KDComplexUnit*& outUnit) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr || inClass == nullptr) return false;
  std::vector<KDComplexUnit*> theOffering;
  theSelection->CollectMembersWithTech(inTechID, theOffering);
  const int32_t theCost = inClass->GetManaCost();
  for (KDComplexUnit* theUnit : theOffering) {
    // Energy equal to the cost is enough: a unit with 50 can pay for a power costing 50. The first
    // that can pay ends the search, even if a later one has more.
    if (theUnit->mSpecialEnergy >= theCost) {
      outUnit = theUnit;
      return true;
    }
  }
  return false;
}

bool KDSelectionHasListedCaster(const KDTechTreeNode& inRecord, const KDCalamityClass& inClass, bool inCompleteOnly) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr) return false;
  for (const KDComplexUnit* theUnit : theSelection->GetMembers()) {
    // One unit must pass all the tests; a listed unit short of energy and an unlisted one with
    // plenty don't add up. The class is tested for null before its id is read.
    if ((!inCompleteOnly || theUnit->mIsComplete != 0) && theUnit->mUnitClass != nullptr &&
        theUnit->mSpecialEnergy >= inClass.GetManaCost() && inRecord.HasListedID(theUnit->mUnitClass->mClassID)) {
      return true;
    }
  }
  return false;
}

bool KDPickUnitOrTileAtScreenPoint(const GE2DPoint& inPoint, KDTile*& outTile, int32_t& outColumn, int32_t& outRow,
                                   bool inPlaneFlag) {
  GE3DPoint thePoint;
  const bool theHit = KDPickUnitOrGroundAtScreenPoint(inPoint, outTile, thePoint, inPlaneFlag);
  // After a miss the point already holds the substitute tile's whole column and row, so rounding
  // returns them unchanged.
  outColumn = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
  outRow = static_cast<int32_t>(std::floor(thePoint.y + 0.5f));
  return theHit;
}

bool KDPickUnitOrGroundAtScreenPoint(const GE2DPoint& inPoint, KDTile*& outTile, GE3DPoint& outPoint, bool inPlaneFlag) {
  outTile = nullptr;
  KDMap* theMap = PickingMap();
  if (theMap == nullptr) return false;
  if (PickGround(*theMap, inPoint, inPlaneFlag, outPoint)) {
    outTile = theMap->GetKDTile(static_cast<int32_t>(std::floor(outPoint.x + 0.5f)),
                                static_cast<int32_t>(std::floor(outPoint.y + 0.5f)));
    // A ground point whose rounded position has no tile is treated as a miss and goes on to the
    // flat lookup.
    if (outTile != nullptr) return true;
  }
  int32_t theColumn = 0, theRow = 0;
  outTile = theMap->GetTileAtScreenPointFlat(KDRenderObject::GetGameViewport(), inPoint, theColumn, theRow);
  // This replaces any point PickGround wrote, so outPoint matches the substitute tile and not the
  // rejected hit.
  outPoint = {static_cast<float>(theColumn), static_cast<float>(theRow),
              theMap->GetTerrainMesh().GetMeshZ(static_cast<float>(theColumn), static_cast<float>(theRow))};
  return false;
}
