// The map's player-facing operations: vision in a circle, revealing,
// blacking out and forgetting explored tiles, picking under a screen point,
// slopes of the ground, and moving units when the ground under them moved.
#include <cmath>

#include "engine/ge/GEViewport.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDUnit.h"

namespace {

/// The tiles whose centres lie in the circle (a single tile for radii of at
/// most 1), not clipped to the map.
template <class Visit>
void ForTilesInCircle(float inX, float inY, float inRadius, Visit inVisit) {
  // Tile centres lie on whole coordinates, so a small circle may hold none: radius 0.5 around
  // (3.5, 3.5) misses the nearest centre, 0.707 away. Rounding with floor(v + 0.5) still gives one
  // tile, here (4, 4).
  if (inRadius <= 1.0f) {
    inVisit(static_cast<int32_t>(std::floor(inX + 0.5f)), static_cast<int32_t>(std::floor(inY + 0.5f)));
    return;
  }
  // The box is rounded outward so that no centre is missed, and the distance test then trims it.
  // With x 5.2 and radius 2 the columns run from 3 to 8, though column 8 is 2.8 away and drops
  // out.
  for (int32_t i = static_cast<int32_t>(std::floor(inX - inRadius)); i <= static_cast<int32_t>(std::ceil(inX + inRadius)); ++i) {
    for (int32_t j = static_cast<int32_t>(std::floor(inY - inRadius)); j <= static_cast<int32_t>(std::ceil(inY + inRadius)); ++j) {
      const float theDx = inX - static_cast<float>(i);
      const float theDy = inY - static_cast<float>(j);
      // A centre exactly on the circle counts: radius 2 around (5, 5) visits 13 tiles. The
      // coordinates may be negative or past the map's side, so the visitor has to cope with them.
      if (theDx * theDx + theDy * theDy <= inRadius * inRadius) inVisit(i, j);
    }
  }
}

}  // namespace

// Adding and removing share one walk, so equal arguments reach the same tiles. A removal must
// repeat the position, radius and flags of its addition, or viewers are left behind or taken
// twice. With inUnderwaterOnly the ground heights matter too, as they are read afresh on each
// call.
void KDMap::ChangeVisionInCircle(KDPlayer* inPlayer, float inX, float inY, float inRadius, bool inIncludeAllies,
                                 bool inUnderwaterOnly, bool inAdd) {
  if (!gGameReady || inPlayer == nullptr || inPlayer->GetIndex() >= mPlayerSlots) return;
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  // Decides whether the change shows on screen: the player is the local one, or allies are
  // included and the local player shares this player's vision.
  const bool theShown =
      inPlayer == theLocal || (inIncludeAllies && theLocal != nullptr && theLocal->SharesVisionOf(inPlayer));
  ForTilesInCircle(inX, inY, inRadius, [&](int32_t inColumn, int32_t inRow) {
    KDTile* theTile = GetKDTile(inColumn, inRow);
    // The null test comes first because the circle can reach over the map's edge. A vertex at
    // height 0 is not under water and is skipped when only underwater tiles are wanted.
    if (theTile == nullptr || (inUnderwaterOnly && GetVertexHeight(inColumn, inRow) >= 0.0f)) return;
    if (inAdd) {
      inPlayer->AddTileVisionAt(theTile, inIncludeAllies);
    } else {
      inPlayer->RemoveTileVisionAt(theTile, inIncludeAllies);
    }
    // The player's own counts have changed by now, whoever the player is. What follows only
    // touches the minimap and the terrain mesh.
    if (!theShown) return;
    if (gMiniMap != nullptr) {
      if (inAdd) {
        gMiniMap->AddTileVision(inColumn, inRow);
      } else {
        gMiniMap->RemoveTileVision(inColumn, inRow);
      }
    }
    if (inAdd) {
      UpdateVertexTerrain(inColumn, inRow);
    } else {
      mTerrainMesh.DereferenceVertex(inColumn, inRow);
    }
  });
}

void KDMap::AddVisionInCircle(KDPlayer* inPlayer, float inX, float inY, float inRadius, bool inIncludeAllies,
                              bool inUnderwaterOnly) {
  ChangeVisionInCircle(inPlayer, inX, inY, inRadius, inIncludeAllies, inUnderwaterOnly, true);
}

void KDMap::RemoveVisionInCircle(KDPlayer* inPlayer, float inX, float inY, float inRadius, bool inIncludeAllies,
                                 bool inUnderwaterOnly) {
  ChangeVisionInCircle(inPlayer, inX, inY, inRadius, inIncludeAllies, inUnderwaterOnly, false);
}

// Tile values read 0 for unexplored, 1 for explored and higher while someone looks on, so a value
// of 4 becomes 1. This has to run before the units add their sight again, since it would wipe out
// whatever they had added.
void KDMap::RestoreVisibilityForPlayer(KDPlayer* inPlayer, bool inMarkVertices) {
  if (inPlayer == nullptr || inPlayer->GetIndex() >= mPlayerSlots) return;
  const uint32_t thePlayer = inPlayer->GetIndex();
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      KDTile* theTile = GetKDTile(theColumn, theRow);
      // Unexplored tiles must stay at 0, or loading a game would reveal them.
      if (theTile == nullptr || theTile->GetPlayerValue(thePlayer) == 0) continue;
      theTile->SetPlayerValue(1, thePlayer);
      // The viewers go, the ground stays as it was shown: a tile counted
      // through a unit that every player sees never showed its ground, and
      // its vertex stays unseen.
      if (inMarkVertices && mTerrainMesh.GetViewCount(theColumn, theRow) > 1) {
        mTerrainMesh.SetViewCount(theColumn, theRow, 1);
      }
    }
  }
}

// Only tiles at 0 are changed. Tiles already explored or in view keep their value, so a second
// call neither disturbs live viewers nor counts a tile twice in the statistic.
void KDMap::SetMapRevealedForPlayer(KDPlayer* inPlayer, bool inMarkVertices, bool inThroughVision) {
  if (inPlayer == nullptr || inPlayer->GetIndex() >= mPlayerSlots) return;
  const uint32_t thePlayer = inPlayer->GetIndex();
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      KDTile* theTile = GetKDTile(theColumn, theRow);
      if (theTile == nullptr || theTile->GetPlayerValue(thePlayer) != 0) continue;
      // Through vision, a viewer is added and taken away at once by the player's own methods, with
      // allies included. The order matters, as there is no viewer to remove beforehand. The direct
      // way writes the value and the statistic here, for this player alone.
      if (inThroughVision) {
        inPlayer->AddTileVisionAt(theTile, true);
        inPlayer->RemoveTileVisionAt(theTile, true);
      } else {
        inPlayer->mStatistics.AddToStat(KDPlayerStatistics::kExploredTiles, 1);
        theTile->SetPlayerValue(1, thePlayer);
      }
      if (inMarkVertices) mTerrainMesh.SetViewCount(theColumn, theRow, 1);
    }
  }
}

// Only a value of exactly 1 is blacked out: at 0 there is nothing to forget, and above 1 the tile
// is in view at this moment and its count must survive for the later removals.
void KDMap::BlackOutExploredTiles(KDPlayer* inPlayer, bool inMarkVertices) {
  if (inPlayer == nullptr || inPlayer->GetIndex() >= mPlayerSlots) return;
  const uint32_t thePlayer = inPlayer->GetIndex();
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      KDTile* theTile = GetKDTile(theColumn, theRow);
      if (theTile == nullptr || theTile->GetPlayerValue(thePlayer) != 1) continue;
      gDoppelgangerManager.RemoveDoppelgangersAt(theTile, theColumn, theRow, inPlayer);
      // Balances the 1 that the direct branch of SetMapRevealedForPlayer adds, so revealing a tile
      // and blacking it out again leaves the statistic where it was.
      inPlayer->mStatistics.SubtractFromStat(KDPlayerStatistics::kExploredTiles, 1);
      theTile->SetPlayerValue(0, thePlayer);
      if (inMarkVertices) mTerrainMesh.SetViewCount(theColumn, theRow, 0);
    }
  }
}

// Works on all slots from 1 up and leaves slot 0 alone. Unlike BlackOutExploredTiles, it changes
// neither the explored-tiles statistic nor the mesh's view counts.
void KDMap::ForgetExploredTiles() {
  for (uint32_t theSlot = 1; theSlot < mPlayerSlots; ++theSlot) {
    // A slot without a player (one who left, or a smaller game) is skipped.
    RTSPlayer* thePlayer = gWorld.GetPlayer(theSlot);
    // The visibility value is addressed by the player's index, not by the slot looked up, so the
    // index gets its own bounds check.
    if (thePlayer == nullptr || thePlayer->GetIndex() >= mPlayerSlots) continue;
    const uint32_t theIndex = thePlayer->GetIndex();
    for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
      for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
        KDTile* theTile = GetKDTile(theColumn, theRow);
        if (theTile != nullptr && theTile->GetPlayerValue(theIndex) == 1) theTile->SetPlayerValue(0, theIndex);
      }
    }
    // The images go in one call per player, after the tiles, instead of tile by tile as in
    // BlackOutExploredTiles.
    gDoppelgangerManager.RemovePlayerImages(dynamic_cast<KDPlayer*>(thePlayer));
  }
}

// The pixel is normalized first, then taken into the world at depth 0 and depth 1. If any
// conversion fails the result is false and outLine keeps its old value, so callers must check
// before using the line.
bool KDGetPickLine(const GEViewport& inViewport, const GE2DPoint& inScreenPoint, GELine& outLine) {
  GE2DPoint theNormalized;
  GE3DPoint theNear;
  GE3DPoint theFar;
  if (!inViewport.ConvertPixelToNormalizedXY(inScreenPoint, theNormalized) ||
      !inViewport.ConvertNormalizedToWorld({theNormalized.x, theNormalized.y, 0.0f}, theNear) ||
      !inViewport.ConvertNormalizedToWorld({theNormalized.x, theNormalized.y, 1.0f}, theFar)) {
    return false;
  }
  outLine = GELine(theNear, theFar);
  return true;
}

KDTile* KDMap::GetTileAtScreenPoint(const GEViewport& inViewport, const GE2DPoint& inScreenPoint,
                                    GE3DPoint& outPoint) const {
  GELine theLine;
  if (!KDGetPickLine(inViewport, inScreenPoint, theLine)) return nullptr;
  return static_cast<KDTile*>(GetTileHitByLine(theLine, outPoint, false));
}

KDTile* KDMap::GetTileCoordsAtScreenPoint(const GEViewport& inViewport, const GE2DPoint& inScreenPoint,
                                          int32_t& outColumn, int32_t& outRow) const {
  GELine theLine;
  if (!KDGetPickLine(inViewport, inScreenPoint, theLine)) return nullptr;
  return static_cast<KDTile*>(GetTileCoordsHitByLine(theLine, outColumn, outRow, false));
}

// Picks on the plane at height 0 and ignores the relief, so hills do not catch the line. From
// height 30 down to -10, for example, the plane is met at 30 / 40 = 0.75 of the way.
KDTile* KDMap::GetTileAtScreenPointFlat(const GEViewport& inViewport, const GE2DPoint& inScreenPoint,
                                        int32_t& outColumn, int32_t& outRow) const {
  GELine theLine;
  if (!KDGetPickLine(inViewport, inScreenPoint, theLine)) return nullptr;
  float theT = 0.0f;
  // A crossing outside 0 to 1 lies before the front plane or behind the rear one. The line's
  // origin then stands in, so that the closest-tile search still has a point to start from.
  const GE3DPoint thePoint = theLine.GetParameterAtHeight(0.0f, theT) && theT >= 0.0f && theT <= 1.0f
                                 ? theLine.GetPoint(theT)
                                 : theLine.mOrigin;
  if (!mTerrainMesh.GetClosestTile(thePoint, outColumn, outRow)) return nullptr;
  return GetKDTile(outColumn, outRow);
}

// A tile's centre has its column and row as world coordinates, and its height is that of the
// vertex with the same numbers. Without a tile, outPoint is left as it was.
bool KDMap::GetTileLocation(int32_t inColumn, int32_t inRow, GE3DPoint& outPoint) const {
  if (GetTile(inColumn, inRow) == nullptr) return false;
  outPoint = {static_cast<float>(inColumn), static_cast<float>(inRow), GetVertexHeight(inColumn, inRow)};
  return true;
}

// Row 3 of the matrix is the position and rows 0 to 2 are the axes. The ground is sampled at
// inDistance on both sides along the chosen axis; the object's own height does not enter.
// inDistance must not be 0, as the result is divided by it.
float KDMap::GetTerrainSlope(const UMMatrix& inTransformation, float inDistance, int inAxis, bool inIgnoreTiny) const {
  const UMVector3 thePosition{inTransformation(3, 0), inTransformation(3, 1), inTransformation(3, 2)};
  const UMVector3 theAxis{inTransformation(inAxis, 0), inTransformation(inAxis, 1), inTransformation(inAxis, 2)};
  const UMVector3 theAhead = thePosition + theAxis * inDistance;
  const UMVector3 theBehind = thePosition - theAxis * inDistance;
  float theDelta = mTerrainMesh.GetMeshZ(theAhead.x, theAhead.y) - mTerrainMesh.GetMeshZ(theBehind.x, theBehind.y);
  if (inIgnoreTiny && std::fabs(theDelta) < 0.0001f) theDelta = 0.0f;
  // arccos(-s) minus half of pi equals arcsin(s), so ground rising along the axis gives a positive
  // angle. With inDistance 1 and the front sample 1 higher, s is 0.5 and the slope about 0.52
  // radians.
  return UMArcCos(-theDelta / (2.0f * inDistance)) - 1.57079633f;
}

float KDMap::GetTerrainPitch(const UMMatrix& inTransformation, float inDistance) const {
  return GetTerrainSlope(inTransformation, inDistance, 1, true);
}

float KDMap::GetTerrainRoll(const UMMatrix& inTransformation, float inDistance) const {
  return GetTerrainSlope(inTransformation, inDistance, 0, false);
}

void KDMap::RepositionUnit(RTSUnit* inUnit) {
  auto* theUnit = dynamic_cast<KDUnit*>(inUnit);
  if (theUnit == nullptr) return;
  // Effects must not start from moving the unit.
  const bool theWasRunning = gGameRunning;
  gGameRunning = false;
  if (inUnit->mLink != nullptr) {
    // A unit in the world's list: put again at its own position on the new
    // ground and let the graphics copy it.
    if (theUnit->mHitPoints > 0.0f) {
      // Only the height follows the ground; a unit without hit points keeps the height it had.
      theUnit->mPosition.z = mTerrainMesh.GetMeshZ(theUnit->mPosition.x, theUnit->mPosition.y);
    }
    theUnit->mCopyFlag = true;
  } else {
    const GE3DPoint theGround{theUnit->mPosition.x, theUnit->mPosition.y,
                              mTerrainMesh.GetMeshZ(theUnit->mPosition.x, theUnit->mPosition.y)};
    theUnit->mPosition = theGround;
    // Rounds to the nearest tile centre, as the single-tile case of ForTilesInCircle does: 3.6
    // belongs to column 4.
    const int32_t theColumn = static_cast<int32_t>(std::floor(theGround.x + 0.5f));
    const int32_t theRow = static_cast<int32_t>(std::floor(theGround.y + 0.5f));
    if (theColumn != theUnit->mTileX || theRow != theUnit->mTileY) {
      theUnit->Reference();  // keep the unit alive while it changes lists
      if (RTSTile* theOld = GetTile(theUnit->mTileX, theUnit->mTileY)) theOld->RemoveUnit(theUnit);
      // Where no tile exists at the new place, the unit ends up in no list and its tile pointer
      // becomes null.
      if (RTSTile* theNew = GetTile(theColumn, theRow)) theNew->AddUnit(theUnit);
      theUnit->mTileX = theColumn;
      theUnit->mTileY = theRow;
      // The tile pointer follows, or it keeps naming the tile it was taken from.
      theUnit->mTile = GetTile(theColumn, theRow);
      theUnit->Dereference();
    }
    KDInvalidateRenderCaches();
  }
  // Puts back the saved value instead of true, so a call made while the game was not running
  // leaves it that way.
  gGameRunning = theWasRunning;
}

void KDMap::HideMapForPlayer(KDPlayer* inPlayer) {
  // The mesh's view counts are what the local player sees, so they are cleared only for that
  // player. The null test guards the IsLocalPlayer call; BlackOutExploredTiles turns a null player
  // away itself.
  BlackOutExploredTiles(inPlayer, inPlayer != nullptr && inPlayer->IsLocalPlayer());
}
