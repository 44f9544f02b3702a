// The rings of the line-of-sight table and the disc operations on the
// players' tile counts.
#include "kadrel/units/KDLineOfSightTable.h"

#include <cmath>

#include "engine/um/UMFloatingPoint.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"

// Ring k holds the offsets whose distance, rounded up, is k. Rings 0 to n together make the full
// disc of radius n, with no offset in two rings.
std::array<std::vector<KDLineOfSightTable::TileOffset>, KDLineOfSightTable::kRingCount> KDLineOfSightTable::sRings;
// While this is 0, ChangeDisc and ChangeRing do nothing.
uint8_t KDLineOfSightTable::sBuilt = 0;

namespace {
bool IsWhole(float inValue) { return std::floor(inValue) == inValue; }

// Needs the stance to be 0 in both directions. A null player, or a number outside the other's
// table, counts as no.
bool HaveMutualStanceZero(const KDPlayer* inA, const KDPlayer* inB) {
  if (inA == nullptr || inB == nullptr) return false;
  const uint32_t a = inA->GetNumber();
  const uint32_t b = inB->GetNumber();
  return a < inB->mStance.size() && b < inA->mStance.size() && inA->mStance[b] == 0 && inB->mStance[a] == 0;
}
}  // namespace

void KDLineOfSightTable::Build() {
  // Reset on each call, even when the rings already exist.
  gSightLimitRadius = 0.0f;
  // Filling the rings twice would store each offset twice, and every tile would be counted double.
  if (sBuilt != 0) return;
  for (int32_t i = -kMaxRadius; i <= kMaxRadius; ++i) {
    for (int32_t j = -kMaxRadius; j <= kMaxRadius; ++j) {
      const float theDistance = std::sqrt(static_cast<float>(i * i + j * j));
      // Offset (3,4) has distance 5 and goes into ring 5; (1,1) has 1.41 and goes into ring 2. The
      // corners of the square beyond kMaxRadius are dropped.
      const auto theRing = static_cast<int32_t>(std::ceil(theDistance));
      if (theRing > kMaxRadius) continue;
      sRings[static_cast<size_t>(theRing)].push_back({static_cast<float>(i), static_cast<float>(j)});
    }
  }
  sBuilt = 1;
}

// Rounds to the nearest whole radius, so 4.4 gives 4 and 4.5 gives 5. A sight limit replaces the
// radius rather than capping it, unless both stances are 0. A disc must be removed under the same
// limit it was added with, or the counts do not balance. Only the upper end is clamped; a negative
// result makes the callers' ring loops run zero times.
int32_t KDLineOfSightTable::GetWholeRadius(float inRadius, const KDPlayer* inPlayer) {
  float theRadius = inRadius;
  if (gSightLimitRadius != 0.0f && gSightLimitPlayer != nullptr && !HaveMutualStanceZero(inPlayer, gSightLimitPlayer)) {
    theRadius = gSightLimitRadius;
  }
  // The radius comes from a class's table record: held defined for any float.
  const int32_t theWhole = UMTruncateToInt32(std::floor(theRadius + 0.5f));
  return theWhole > kMaxRadius ? kMaxRadius : theWhole;
}

// True for the local player and for a player whose mVisionSharers list the local one.
bool KDLineOfSightTable::IsShown(const KDPlayer* inPlayer) {
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  if (theLocal == nullptr || inPlayer == nullptr) return false;
  if (theLocal == inPlayer) return true;
  for (const KDPlayer* theSharer : inPlayer->mVisionSharers) {
    if (theSharer == theLocal) return true;
  }
  return false;
}

// Tiles off the map are skipped for adding and removing alike. The player's own count changes in
// any case, the mini map and terrain only when inShown is set. That flag has to be the same for a
// tile's add and its remove, or those calls do not pair up. inPlayer must not be null.
void KDLineOfSightTable::ChangeTile(int32_t inX, int32_t inY, KDPlayer* inPlayer, bool inAdd, bool inShown) {
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  KDTile* theTile = theMap->GetKDTile(inX, inY);
  if (theTile == nullptr) return;
  if (inAdd) {
    inPlayer->AddTileVisionAt(theTile);
  } else {
    inPlayer->RemoveTileVisionAt(theTile);
  }
  if (!inShown) return;
  if (gMiniMap != nullptr) {
    if (inAdd) {
      gMiniMap->AddTileVision(inX, inY);
    } else {
      gMiniMap->RemoveTileVision(inX, inY);
    }
  }
  if (inAdd) {
    theMap->UpdateVertexTerrain(inX, inY);
  } else {
    theMap->GetTerrainMesh().DereferenceVertex(inX, inY);
  }
}

void KDLineOfSightTable::ChangeDisc(float inX, float inY, float inRadius, KDPlayer* inPlayer, bool inAdd) {
  if (inPlayer == nullptr || sBuilt == 0) return;
  // One fractional axis is enough for all four corners: (2.5, 3) becomes (2,3), (3,3), (2,4) and
  // (3,4). The corners are whole, so the recursion is one level deep.
  if (!IsWhole(inX) || !IsWhole(inY)) {
    // Between tile centres the disc counts at the four surrounding corners;
    // removal does the same, so the counts balance.
    const float theX = std::floor(inX);
    const float theY = std::floor(inY);
    ChangeDisc(theX, theY, inRadius, inPlayer, inAdd);
    ChangeDisc(theX + 1.0f, theY, inRadius, inPlayer, inAdd);
    ChangeDisc(theX, theY + 1.0f, inRadius, inPlayer, inAdd);
    ChangeDisc(theX + 1.0f, theY + 1.0f, inRadius, inPlayer, inAdd);
    return;
  }
  const bool theShown = IsShown(inPlayer);
  // Walks all rings from the outermost to the centre; since the rings do not overlap, each tile
  // changes once per disc.
  for (int32_t k = GetWholeRadius(inRadius, inPlayer); k >= 0; --k) {
    for (const TileOffset& theOffset : sRings[static_cast<size_t>(k)]) {
      const auto theX = static_cast<int32_t>(std::floor(inX + theOffset.x));
      const auto theY = static_cast<int32_t>(std::floor(inY + theOffset.y));
      ChangeTile(theX, theY, inPlayer, inAdd, theShown);
    }
  }
}

void KDLineOfSightTable::AddSightDisc(float inX, float inY, float inRadius, KDPlayer* inPlayer) {
  ChangeDisc(inX, inY, inRadius, inPlayer, true);
}

void KDLineOfSightTable::RemoveSightDisc(float inX, float inY, float inRadius, KDPlayer* inPlayer) {
  ChangeDisc(inX, inY, inRadius, inPlayer, false);
}

// A step of at most one tile on each axis touches only the tiles in which the two discs differ. A
// longer step would leave changed tiles deeper inside than the two rings ChangeRing scans, so
// whole discs are exchanged.
void KDLineOfSightTable::MoveSightDisc(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius,
                                       KDPlayer* inPlayer) {
  const float theDx = inOldX - inNewX;
  const float theDy = inOldY - inNewY;
  // Adding comes first, so that a tile inside both discs never drops out of
  // view in between.
  if (theDx >= -1.0f && theDx <= 1.0f && theDy >= -1.0f && theDy <= 1.0f) {
    AddSightRing(inOldX, inOldY, inNewX, inNewY, inRadius, inPlayer);
    RemoveSightRing(inOldX, inOldY, inNewX, inNewY, inRadius, inPlayer);
  } else {
    AddSightDisc(inNewX, inNewY, inRadius, inPlayer);
    RemoveSightDisc(inOldX, inOldY, inRadius, inPlayer);
  }
}

// Changes the tiles that lie in the disc around one centre but not in the disc around the other.
// With radius 1 and a step from (0,0) to (1,0), adding takes (2,0), (1,1) and (1,-1), and removing
// takes (-1,0), (0,1) and (0,-1).
void KDLineOfSightTable::ChangeRing(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius,
                                    KDPlayer* inPlayer, bool inAdd) {
  if (inPlayer == nullptr || sBuilt == 0) return;
  // The centre the rings lie around: the new one when adding, the old one
  // when removing. Corners are paired while that centre is between tiles.
  const float theCentreX = inAdd ? inNewX : inOldX;
  const float theCentreY = inAdd ? inNewY : inOldY;
  if (!IsWhole(theCentreX) || !IsWhole(theCentreY)) {
    // Each old corner is paired with the same corner of the new position. Positions at most one
    // apart have floors at most one apart, so every pair is again a step ChangeRing can handle.
    const float theOldX = std::floor(inOldX), theOldY = std::floor(inOldY);
    const float theNewX = std::floor(inNewX), theNewY = std::floor(inNewY);
    ChangeRing(theOldX, theOldY, theNewX, theNewY, inRadius, inPlayer, inAdd);
    ChangeRing(theOldX + 1.0f, theOldY, theNewX + 1.0f, theNewY, inRadius, inPlayer, inAdd);
    ChangeRing(theOldX, theOldY + 1.0f, theNewX, theNewY + 1.0f, inRadius, inPlayer, inAdd);
    ChangeRing(theOldX + 1.0f, theOldY + 1.0f, theNewX + 1.0f, theNewY + 1.0f, inRadius, inPlayer, inAdd);
    return;
  }
  const float theRadius = inRadius > static_cast<float>(kMaxRadius) ? static_cast<float>(kMaxRadius) : inRadius;
  const int32_t n = GetWholeRadius(theRadius, inPlayer);
  // Squared, to compare without a root. An offset is in rings 0 to n exactly when its squared
  // distance is at most n * n, so this test agrees with the discs.
  const auto theLimit = static_cast<float>(n * n);
  const float theOtherX = inAdd ? inOldX : inNewX;
  const float theOtherY = inAdd ? inOldY : inNewY;
  const bool theShown = IsShown(inPlayer);
  // Two rings suffice: a diagonal step is about 1.41 long, so a point in ring n - 2 or further in
  // stays within n of the other centre. With radius 5, a point 3 away is at most 4.42 from the
  // other centre. For n = 0 only ring 0 is read.
  for (int32_t k = n; k >= 0 && k >= n - 1; --k) {
    for (const TileOffset& theOffset : sRings[static_cast<size_t>(k)]) {
      const float thePx = theCentreX + theOffset.x;
      const float thePy = theCentreY + theOffset.y;
      const float theDx = thePx - theOtherX;
      const float theDy = thePy - theOtherY;
      // Only points strictly outside the other disc change.
      if (!(theLimit < theDy * theDy + theDx * theDx)) continue;
      ChangeTile(static_cast<int32_t>(std::floor(thePx)), static_cast<int32_t>(std::floor(thePy)), inPlayer, inAdd,
                 theShown);
    }
  }
}

void KDLineOfSightTable::AddSightRing(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius,
                                      KDPlayer* inPlayer) {
  ChangeRing(inOldX, inOldY, inNewX, inNewY, inRadius, inPlayer, true);
}

void KDLineOfSightTable::RemoveSightRing(float inOldX, float inOldY, float inNewX, float inNewY, float inRadius,
                                         KDPlayer* inPlayer) {
  ChangeRing(inOldX, inOldY, inNewX, inNewY, inRadius, inPlayer, false);
}

// Changes the tiles' counters directly by player number, without the rings, so it works before
// Build. A player listed twice counts twice.
void KDLineOfSightTable::ApplyFootprintSight(int32_t inX, int32_t inY, const std::vector<KDPlayer*>& inPlayers,
                                             bool inAdd, int32_t inSize, bool inSquare) {
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  // Without inSquare a single tile is changed, whatever inSize says. Otherwise the square extends
  // from its lowest corner: (4,7) with size 2 covers (4,7), (4,8), (5,7) and (5,8).
  const int32_t theSize = inSquare ? inSize : 1;
  for (KDPlayer* thePlayer : inPlayers) {
    if (thePlayer == nullptr) continue;
    // Here only the local player counts as shown; mVisionSharers are not consulted, unlike in
    // IsShown.
    const bool theShown = thePlayer == gWorld.GetLocalPlayer();
    for (int32_t i = 0; i < theSize; ++i) {
      for (int32_t j = 0; j < theSize; ++j) {
        KDTile* theTile = theMap->GetKDTile(inX + i, inY + j);
        // A footprint may reach over the map's edge; those tiles are skipped and the rest still
        // change.
        if (theTile == nullptr) continue;
        if (inAdd) {
          theTile->IncrementVisibilityCount(thePlayer->GetNumber());
        } else {
          theTile->DecrementVisibilityCount(thePlayer->GetNumber());
        }
        if (!theShown) continue;
        if (gMiniMap != nullptr) {
          if (inAdd) {
            gMiniMap->AddTileVision(inX + i, inY + j);
          } else {
            gMiniMap->RemoveTileVision(inX + i, inY + j);
          }
        }
        if (inAdd) {
          theMap->UpdateVertexTerrain(inX + i, inY + j);
        } else {
          theMap->GetTerrainMesh().DereferenceVertex(inX + i, inY + j);
        }
      }
    }
  }
}
