// The site and shape helpers of the unit actions: which units stand in the
// way of a building site or must give way on it, the scaled transformation
// and model box of a unit, and whether a unit may work a structure.
#include <algorithm>
#include <vector>

#include "engine/ge/GEModel.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// Answers questions about one tile or one unit for the code that places and works buildings. Both
// tile queries look the tile up on the world's map, empty the caller's list and sort units by the
// code KDCheckUnitOnBuildSite returns: 2 stands in the way, 1 has to give way. The blocker query
// draws on three sources in turn, the tile's list, the player's images and the other players' unit
// lists, so the later two check for units already found. The box helper starts from the scaled
// transformation, and its points are added to what the caller already holds.
constexpr int32_t kHsMobileBuildingKind = 31;
constexpr int32_t kHsBlocks = 2;
constexpr int32_t kHsGivesWay = 1;

// Without a map the answer is null, the same as for a missing tile, so callers need one test for
// both.
KDTile* HsSiteTile(const U2DPoint& inTile) {
  return gWorld.mMap != nullptr ? static_cast<KDTile*>(gWorld.mMap->GetTile(inTile.mX, inTile.mY)) : nullptr;
}

// Compares pointers, so it finds the same unit object and not merely one of the same class or
// place.
bool HsIsListed(const std::vector<KDUnit*>& inUnits, const KDUnit* inUnit) {
  return std::find(inUnits.begin(), inUnits.end(), inUnit) != inUnits.end();
}

}  // namespace

bool KDGetUnitsOnTile(const KDPlayer* inPlayer, int32_t inClassID, const U2DPoint& inTile, bool inFlag,
                      std::vector<KDUnit*>& outUnits, bool inVisibleOnly) {
  // Emptied before the tile is looked up, so a missing tile also leaves an empty list and not the
  // last call's units.
  outUnits.clear();
  KDTile* const theTile = HsSiteTile(inTile);
  if (theTile == nullptr) return false;
  // With inVisibleOnly and no player this is false, and the sight test in the loop then stops
  // before it would use the null player.
  const bool theSeen = !inVisibleOnly || (inPlayer != nullptr && KDTileIsVisibleTo(*gWorld.mMap, theTile, *inPlayer));
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    auto* theUnit = dynamic_cast<KDUnit*>(theNode->mUnit);
    if (theUnit == nullptr) continue;
    const bool theMobileBuilding = theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kHsMobileBuildingKind;
    // A unit of kind 31 is listed whatever code the site test gives; any other unit needs code 2,
    // so one that merely gives way is left out.
    if (KDCheckUnitOnBuildSite(*theUnit, inPlayer, inClassID, inFlag, false) != kHsBlocks && !theMobileBuilding) continue;
    // The order matters: theSeen is tested first because it is true here only when inPlayer is
    // set.
    if (inVisibleOnly && (!theSeen || !KDIsUnitVisibleToPlayer(*theUnit, *inPlayer, 1))) continue;
    outUnits.push_back(theUnit);
  }
  // What the player last saw there still stands in its way.
  if (inVisibleOnly && inPlayer != nullptr && KDTileIsExploredBy(*gWorld.mMap, theTile, *inPlayer)) {
    for (const KDDoppelganger* theImage : theTile->GetDoppelgangers()) {
      // Images kept for other viewers are passed over, since they tell nothing about what this
      // player remembers.
      KDUnit* const theUnit = theImage != nullptr && theImage->GetViewer() == inPlayer ? theImage->GetUnit() : nullptr;
      if (theUnit == nullptr || HsIsListed(outUnits, theUnit)) continue;
      // The last argument is true for a remembered unit and false for those really found on the
      // tile. Kind 31 has no exception here: only code 2 counts.
      if (KDCheckUnitOnBuildSite(*theUnit, inPlayer, inClassID, inFlag, true) == kHsBlocks) outUnits.push_back(theUnit);
    }
  }
  // Units of the other players standing there that the tile's list does
  // not hold (a unit already listed is not listed twice).
  const uint32_t thePlayers = gWorld.mNumberOfPlayers;
  // Slot 0 is left out, and so is the asking player, whose units are found through the tile's list
  // alone.
  for (uint32_t theSlot = 1; theSlot < thePlayers; ++theSlot) {
    const KDPlayer* const theOther = gWorld.GetKDPlayer(theSlot);
    if (theOther == nullptr || theOther == inPlayer) continue;
    for (RTSUnit* theEntry = theOther->GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
      auto* theUnit = dynamic_cast<KDUnit*>(theEntry);
      // Compares the unit's own tile, so a unit that merely reaches over this tile from another
      // one is not picked up here.
      if (theUnit == nullptr || theUnit->mTileX != inTile.mX || theUnit->mTileY != inTile.mY) continue;
      if (HsIsListed(outUnits, theUnit)) continue;
      if (KDCheckUnitOnBuildSite(*theUnit, inPlayer, inClassID, inFlag, false) == kHsBlocks) outUnits.push_back(theUnit);
    }
  }
  return !outUnits.empty();
}

bool KDIsBuildTileFree(const KDPlayer* inPlayer, int32_t inClassID, const U2DPoint& inTile, bool inFlag,
                       std::vector<KDUnit*>& outUnits) {
  outUnits.clear();
  const KDTile* const theTile = HsSiteTile(inTile);
  // False with an empty list means that there is no tile; false with entries means that units have
  // to move first.
  if (theTile == nullptr) return false;
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    auto* theUnit = dynamic_cast<KDUnit*>(theNode->mUnit);
    // A unit that blocks (code 2) is neither listed nor makes the answer false here;
    // KDGetUnitsOnTile is the query that reports it.
    if (theUnit != nullptr && KDCheckUnitOnBuildSite(*theUnit, inPlayer, inClassID, inFlag, false) == kHsGivesWay) {
      outUnits.push_back(theUnit);
    }
  }
  return outUnits.empty();
}

void KDZeroHeight(GE3DPoint& ioPoint) { ioPoint.z = 0.0f; }

void KDGetScaledTransformation(const KDComplexUnit& inUnit, UMMatrix& outTransformation) {
  outTransformation = inUnit.mModelTransformation;
  // Only the upper 3 x 3 part is multiplied. Scaling the whole matrix would move the unit as well:
  // at x = 10 with scale 2 it would land at 20.
  for (int theRow = 0; theRow < 3; ++theRow) {
    for (int theColumn = 0; theColumn < 3; ++theColumn) outTransformation(theRow, theColumn) *= inUnit.mModelScale;
  }
}

void KDGetModelBoxCorners(const KDComplexUnit& inUnit, std::vector<GE3DPoint>& ioPoints) {
  const RTSUnitDescriptor* const theDescriptor = KDGetUnitDescriptor(inUnit);
  // The animation indexes a fixed array, so a negative number or one past its end leaves ioPoints
  // untouched.
  if (theDescriptor == nullptr || inUnit.mAnimation < 0 ||
      static_cast<size_t>(inUnit.mAnimation) >= std::size(theDescriptor->mAnimationMedia)) {
    return;
  }
  // The box of the model the unit's current animation shows.
  const RTSUnitDescriptor::AnimationMedia& theMedia = theDescriptor->mAnimationMedia[inUnit.mAnimation];
  const GEModel* theModel = nullptr;
  if (theMedia.mModelData != nullptr) {
    // The first model present stands for the animation; later variants, which may differ in size,
    // are not looked at.
    for (const GEModel* theCandidate : theMedia.mModelData->mModels) {
      if (theCandidate != nullptr) {
        theModel = theCandidate;
        break;
      }
    }
  }
  if (theModel == nullptr) return;
  const GEModelBox theBox = theModel->GetBoundingBox();
  UMMatrix theTransformation;
  KDGetScaledTransformation(inUnit, theTransformation);
  // The three low bits of the corner number choose maximum or minimum for x, y and z: corner 5
  // (binary 101) takes the maximum x, minimum y and maximum z.
  for (int theCorner = 0; theCorner < 8; ++theCorner) {
    const UMVector3 thePoint{(theCorner & 1) != 0 ? theBox.mMax.x : theBox.mMin.x,
                             (theCorner & 2) != 0 ? theBox.mMax.y : theBox.mMin.y,
                             (theCorner & 4) != 0 ? theBox.mMax.z : theBox.mMin.z};
    const UMVector3 theAt = UMVec3TransformCoord(thePoint, theTransformation);
    ioPoints.push_back(GE3DPoint{theAt.x, theAt.y, theAt.z});
  }
}

// The wall test comes first and can only say yes. A finished wall piece, one without hit points or
// one of another player is not refused at once but goes on to the gathering rule.
bool KDCanGatherOrUseStructure(const KDComplexUnit& inUnit, const KDUnit& inOther) {
  const KDComplexUnit* const theOther = inOther.mComplexUnit;
  // Only wall orders mark their pieces: the mark says it is a structure.
  if (theOther != nullptr && inUnit.mPlayer == inOther.mPlayer && theOther->mHitPoints > 0 &&
      theOther->mIsComplete == 0 && theOther->mWallSegmentIndex != 0) {
    return true;
  }
  return inUnit.CanGatherFrom(inOther, inOther.mTileX, inOther.mTileY, false, false);
}
