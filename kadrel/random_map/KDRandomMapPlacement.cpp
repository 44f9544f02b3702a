// The random map's stages that reserve cells and create units: occupied
// cells, starting units and walls, neutral objects and forests, beaches and
// decorations. The module's lists are outside input: every index is checked
// and every radius and try count bounded before use.
#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/random_map/KDRandomMapCells.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDWallSegments.h"

namespace {

// Puts things on the map once the land is painted, through one shared occupancy grid.
// MarkOccupiedCells reserves start areas, walls, cliffs and edge tiles first; FindScatterPoint and
// PlaceDecorations later test that grid and add to it. Units are made by CreateAt, and those from
// the initial unit list go on to CompleteNewUnit. Terrain is passed along too: PaintTile and
// RecordTerrain note what lies on a cell, and PlaceDecorations reads that back to choose its
// classes, so resources and beaches have to be done before decorations.
constexpr int32_t kkdrmWallFlag = 26;
constexpr int32_t kkdrmWaterDomain = 4;
constexpr int32_t kkdrmMaxScatterTries = 1000;
constexpr float kkdrmMaxRadius = 32.0f;
constexpr float kkdrmTileFacing = 3.1415927f;
// Indexed by resource kind, 0 to 5. Kinds 2 and 4 hold -1 because PlaceResources draws their class
// from the module's forest and choice lists instead.
constexpr int32_t kkdrmClassForKind[] = {38, 50, -1, 55, -1, 315};
/// Neutral-terrain entry painted under a resource of kinds 2, 4, 5 and 6.
constexpr int32_t kkdrmResourceTerrainEntry[] = {-1, -1, 3, -1, 0, 1, 6};

// Makes no check of its own: the index must be below the list's mCount, and Element must be the
// type the list really holds.
template <class Element>
const Element& At(const KDRMList& inList, uint32_t inIndex) {
  return *static_cast<const Element*>(KDRMListAt(&inList, inIndex));
}

/// Nature's trees (the classes of resource type 3) stand off their tile's
/// centre at a turn, both fixed by the tile alone, as a growing forest
/// places them: every machine places them alike.
void ScatterTree(const KDUnitClass& inClass, float& ioX, float& ioY, float& ioYaw) {
  if (inClass.mIsResourceType3 == 0) return;
  KDGetTileScatterPoint(KDRMRound(ioX), KDRMRound(ioY), ioX, ioY, ioYaw);
}

}  // namespace

// Tests the corners of a 4 by 4 block, not the cells between them: for tile (10, 10) these are 9
// and 12 on both axes. IsValidCell refuses cells outside the grid, so tiles too near the border
// fail here.
bool KDRandomMap::FourCornersValid(int32_t inX, int32_t inY) const {
  return IsValidCell(inX - 1, inY - 1) && IsValidCell(inX - 1, inY + 2) && IsValidCell(inX + 2, inY - 1) &&
         IsValidCell(inX + 2, inY + 2);
}

bool KDRandomMap::IsPlaceableTile(int32_t inX, int32_t inY) const {
  return mMap->GetTile(inX, inY) != nullptr && !mMap->GetTerrainMesh().GetIsEdgeTile(inX, inY);
}

// Goes from the class to its unit defines, and from the first define to the player's own class for
// it. With no player or no define the class comes back unchanged and outHasDefine is false;
// starting units are then skipped, while walls ignore the flag and use the unchanged class.
int32_t KDRandomMap::ResolveClassFor(const KDPlayer* inPlayer, int32_t inClassID, bool& outHasDefine) const {
  std::vector<int32_t> theDefines;
  outHasDefine = inPlayer != nullptr && KDPlayer::CollectUnitDefinesOfClass(inClassID, theDefines, true);
  if (!outHasDefine) return inClassID;
  return inPlayer->GetCivSpecificUnitClassID(theDefines.front());
}

// Sets the unit at the mesh height of the point, so the heights must already be in the mesh. The
// returned pointer is borrowed: a caller may set the unit up but must not give back a reference
// again. The result can be null.
KDUnit* KDRandomMap::CreateAt(KDUnitClass* inClass, KDPlayer* inOwner, float inX, float inY, float inYaw,
                              bool inAtTile) {
  if (inClass == nullptr) return nullptr;
  const UMVector3 thePoint{inX, inY, mMap->GetTerrainMesh().GetMeshZ(inX, inY)};
  (void)inAtTile;
  KDUnit* const theUnit = inClass->CreateUnitAt(inOwner, thePoint, inYaw);
  // The world's queue holds the new unit until it joins the world; the
  // maker's reference goes back here, or the unit outlives the world's
  // clearing and stays taken from the pool.
  if (theUnit != nullptr) theUnit->Dereference();
  return theUnit;
}

// Finishes a unit from the initial list. One with a complex part is set to fully built; a plain
// resource instead gets matching ground painted on tile (inX, inY).
void KDRandomMap::CompleteNewUnit(KDUnit* inUnit, int32_t inX, int32_t inY) {
  if (inUnit == nullptr) return;
  if (KDComplexUnit* theComplex = inUnit->mComplexUnit) {
    theComplex->SetConstructionComplete(true, false, false);
    theComplex->mIsComplete = 1;
    return;
  }
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (theClass == nullptr || theClass->mResourceAmount <= 0) return;
  const int32_t theKind = theClass->mResourceType;
  // This filter also guards the table lookup below: kinds 0, 1 and 3 have entry -1, which would
  // index before the start of mNeutralTerrains.
  if (theKind != 2 && theKind != 4 && theKind != 5 && theKind != 6) return;
  const int32_t theTerrain = mAttributes.mNeutralTerrains[kkdrmResourceTerrainEntry[theKind]];
  if (theTerrain != -1) PaintTile(inX, inY, theTerrain);
}

// Fills the occupancy grid in two sweeps: the units and wall lines of the used player positions,
// then cliffs and edge tiles over the whole map. It reads terrain types, so cliffs must be painted
// before it runs. No unit is created here.
void KDRandomMap::MarkOccupiedCells() {
  const KDRMAttributes& a = mAttributes;
  const int32_t N = a.mGridSide;
  for (uint32_t i = 0; i < a.mPlayerPositions.mCount; ++i) {
    const KDRMPlayer& thePosition = At<KDRMPlayer>(a.mPlayerPositions, i);
    const KDPlayer* thePlayer = PlayerAt(thePosition.mPlayerIndex);
    if (thePosition.mUnused != 0 || thePlayer == nullptr) continue;
    for (uint32_t u = 0; u < a.mInitialUnits.mCount; ++u) {
      const KDRMInitialUnit& theUnit = At<KDRMInitialUnit>(a.mInitialUnits, u);
      const KDRMUnitData* theData = UnitDataAt(theUnit.mUnitName);
      if (theData == nullptr) continue;
      bool theHasDefine = false;
      // The resolved class is dropped. The call is made for theHasDefine, which PlaceInitialUnits
      // tests too, so no room is reserved for a unit this player will not get.
      ResolveClassFor(thePlayer, theData->mClassID, theHasDefine);
      if (!theHasDefine) continue;
      MarkSquare(KDRMRound(thePosition.mX + theUnit.mA), KDRMRound(thePosition.mY + theUnit.mB),
                 std::clamp(theData->mFootprintSize, 1, N));
    }
    for (uint32_t w = 0; w < a.mWalls.mCount; ++w) {
      const KDRMWall& theWall = At<KDRMWall>(a.mWalls, w);
      const GE3DPoint theFrom{thePosition.mX + static_cast<float>(theWall.mFromX),
                              thePosition.mY + static_cast<float>(theWall.mFromY), 0.0f};
      const GE3DPoint theTo{thePosition.mX + static_cast<float>(theWall.mToX),
                            thePosition.mY + static_cast<float>(theWall.mToY), 0.0f};
      std::vector<U2DPoint> thePoints;
      const float dx = theTo.x - theFrom.x;
      const float dy = theTo.y - theFrom.y;
      const float theLength = UMFastMath::FastSqrt(dx * dx + dy * dy);
      // A wall whose ends coincide is handled apart, because the loop below divides by the length.
      if (theLength == 0.0f) {
        thePoints.push_back(U2DPoint{KDRMRound(theFrom.x), KDRMRound(theFrom.y)});
      } else {
        const int32_t theSteps = std::min(static_cast<int32_t>(theLength), 4 * N);
        for (int32_t s = 0; s <= theSteps; ++s) {
          const GE3DPoint p = theFrom.InterpolateTo(theTo, static_cast<float>(s) / theLength);
          thePoints.push_back(U2DPoint{KDRMRound(p.x), KDRMRound(p.y)});
        }
        KDPruneWallTileList(thePoints);
        KDRemoveConsecutiveDuplicateTiles(thePoints);
      }
      for (const U2DPoint& p : thePoints) {
        if (!InGrid(p.mX, p.mY) || mMap->GetTile(p.mX, p.mY) == nullptr) continue;
        // A non-zero code means land to CollectWaterCells, and DecodeLandCode turns 1024 into
        // index 0, which SpreadLandCodes does not copy.
        mAttributes.mLandCodes.mCells[p.mX * (N + 1) + p.mY] = 1024;
        MarkSquare(p.mX, p.mY, 1);
      }
    }
  }
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      const RTSTile* theTile = mMap->GetTile(x, y);
      if (theTile != nullptr && theTile->GetTerrainType() == kkdrmCliffType) {
        MarkSquare(x, y, 1);
        // Six cells from x - 3 reach x + 2, so a cliff at (10, 10) blocks 7 to 12 on both axes.
        if (a.mBlockAroundCliffs != 0) MarkSquare(x - 3, y - 3, 6);
      }
      if (mMap->GetTerrainMesh().GetIsEdgeTile(x, y)) MarkSquare(x, y, 1);
    }
  }
}

// Looks for a free tile in a ring around (inX, inY) by random tries. For a scattered unit mA and
// mB are the ring's two radii, not an offset. The first tile that passes is reserved and returned;
// when the tries run out the result is false and outX and outY keep their old values.
bool KDRandomMap::FindScatterPoint(const KDRMInitialUnit& inUnit, const KDUnitClass& inClass, float inX, float inY,
                                   float& outX, float& outY) {
  const int32_t s = std::clamp(inClass.mFootprintSize, 1, 8);
  const float theMin = std::clamp(inUnit.mA, 0.0f, kkdrmMaxRadius);
  const float theMax = std::clamp(inUnit.mB, 0.0f, kkdrmMaxRadius);
  const int32_t theTries = std::clamp(mAttributes.mScatterTries, 0, kkdrmMaxScatterTries);
  for (int32_t i = 0; i < theTries; ++i) {
    const float theAngle = DrawFraction() * 6.2831855f - 3.1415927f;
    const float d = theMin + DrawFraction() * (theMax - theMin);
    const int32_t x = KDRMRound(inX + d * UMFastCosFullFunction(theAngle));
    const int32_t y = KDRMRound(inY + d * UMFastSinFullFunction(theAngle));
    const RTSTile* theTile = mMap->GetTile(x, y);
    if (theTile == nullptr || mMap->GetTerrainMesh().GetIsEdgeTile(x, y)) continue;
    const int32_t theType = theTile->GetTerrainType();
    // The terrain type indexes the class's passability table, so a type the table does not cover
    // counts as impassable.
    if (theType < 0 || static_cast<size_t>(theType) >= inClass.mTerrainPassable.size() ||
        inClass.mTerrainPassable[static_cast<size_t>(theType)] == 0) {
      continue;
    }
    bool theFree = true;
    for (int32_t i2 = x - s; i2 <= x + s && theFree; ++i2) {
      for (int32_t j2 = y - s; j2 <= y + s && theFree; ++j2) {
        if (InGrid(i2, j2)) theFree = IsValidCell(i2, j2) && !IsOccupied(i2, j2);
      }
    }
    if (!theFree || !FourCornersValid(x, y)) continue;
    // The area tested is wider than the area reserved. With s = 2 at (10, 10), cells 8 to 12 must
    // be free, but 10 and 11 are marked. Marking at once keeps the next scattered unit off this
    // spot.
    MarkSquare(x, y, s);
    outX = static_cast<float>(x);
    outY = static_cast<float>(y);
    return true;
  }
  return false;
}

// Works in three rounds: for each used player position the relative units and then the walls, and
// after the positions the units with absolute coordinates. An entry that fails a test is skipped
// and the rest go on.
void KDRandomMap::PlaceInitialUnits() {
  const KDRMAttributes& a = mAttributes;
  for (uint32_t i = 0; i < a.mPlayerPositions.mCount; ++i) {
    const KDRMPlayer& thePosition = At<KDRMPlayer>(a.mPlayerPositions, i);
    KDPlayer* thePlayer = PlayerAt(thePosition.mPlayerIndex);
    if (thePosition.mUnused != 0 || thePlayer == nullptr) continue;
    const int32_t theAllowance = thePlayer->mStartingCitizenAllowance;
    int32_t theCitizens = 0;
    for (uint32_t u = 0; u < a.mInitialUnits.mCount; ++u) {
      const KDRMInitialUnit& theUnit = At<KDRMInitialUnit>(a.mInitialUnits, u);
      const KDRMUnitData* theData = UnitDataAt(theUnit.mUnitName);
      if (theUnit.mAbsolute != 0 || theData == nullptr || theData->mClassID > kkdrmHighestClassID) continue;
      bool theHasDefine = false;
      const int32_t theResolved = ResolveClassFor(thePlayer, theData->mClassID, theHasDefine);
      KDUnitClass* theClass = theHasDefine ? KDGetUnitClass(theResolved) : nullptr;
      if (theClass == nullptr) continue;
      // The order of the tests matters: the count rises for citizens alone. With an allowance of 3
      // the fourth citizen entry is skipped. Counting comes before a place is found, so a citizen
      // that finds none still uses up part of the allowance.
      if (dynamic_cast<KDUCLandCitizen*>(theClass) != nullptr && ++theCitizens > theAllowance) continue;
      float x = static_cast<float>(KDRMRound(thePosition.mX)) + theUnit.mA;
      float y = static_cast<float>(KDRMRound(thePosition.mY)) + theUnit.mB;
      if (theUnit.mScatter != 0 && !FindScatterPoint(theUnit, *theClass, thePosition.mX, thePosition.mY, x, y)) continue;
      if (!IsPlaceableTile(KDRMRound(x), KDRMRound(y))) continue;
      KDPlayer* theOwner = theUnit.mOwnedByNature != 0 ? PlayerAt(0) : thePlayer;
      float theYaw = theUnit.mYaw;
      if (theUnit.mOwnedByNature != 0) ScatterTree(*theClass, x, y, theYaw);
      CompleteNewUnit(CreateAt(theClass, theOwner, x, y, theYaw, false), KDRMRound(x), KDRMRound(y));
    }
    for (uint32_t w = 0; w < a.mWalls.mCount; ++w) {
      const KDRMWall& theWall = At<KDRMWall>(a.mWalls, w);
      const KDRMUnitData* theData = UnitDataAt(theWall.mUnitName);
      if (theData == nullptr) continue;
      bool theHasDefine = false;
      KDUnitClass* theClass = KDGetUnitClass(ResolveClassFor(thePlayer, theData->mClassID, theHasDefine));
      if (theClass == nullptr || !theClass->TestFlag(kkdrmWallFlag)) continue;
      const float px = static_cast<float>(KDRMRound(thePosition.mX));
      const float py = static_cast<float>(KDRMRound(thePosition.mY));
      BuildWallLine(thePlayer, theClass, px + static_cast<float>(theWall.mFromX), py + static_cast<float>(theWall.mFromY),
                    px + static_cast<float>(theWall.mToX), py + static_cast<float>(theWall.mToY));
    }
  }
  // Absolute entries belong to the map, so they are made once, outside the player loop, and go to
  // player 0. Their mA and mB are map coordinates, and their class is used without
  // ResolveClassFor.
  for (uint32_t u = 0; u < a.mInitialUnits.mCount; ++u) {
    const KDRMInitialUnit& theUnit = At<KDRMInitialUnit>(a.mInitialUnits, u);
    const KDRMUnitData* theData = UnitDataAt(theUnit.mUnitName);
    if (theUnit.mAbsolute == 0 || theData == nullptr || theData->mClassID > kkdrmHighestClassID) continue;
    KDUnitClass* theClass = KDGetUnitClass(theData->mClassID);
    const int32_t x = KDRMRound(theUnit.mA);
    const int32_t y = KDRMRound(theUnit.mB);
    if (theClass == nullptr || !IsPlaceableTile(x, y)) continue;
    // GetTile needs no null test here because IsPlaceableTile has just found the tile.
    if ((theClass->mMovementDomain & kkdrmWaterDomain) != 0 && mMap->GetTile(x, y)->GetTerrainType() != kkdrmWaterType)
      continue;
    float theX = theUnit.mA, theY = theUnit.mB, theYaw = theUnit.mYaw;
    ScatterTree(*theClass, theX, theY, theYaw);
    CompleteNewUnit(CreateAt(theClass, PlayerAt(0), theX, theY, theYaw, false), x, y);
  }
}

// KDLayOutWallSegments works out the pieces and their connection masks for the whole line; they
// are then created one by one as finished walls. A piece over water or off the map is left out,
// and its neighbours keep the masks from the full layout.
void KDRandomMap::BuildWallLine(KDPlayer* inPlayer, KDUnitClass* inClass, float inFromX, float inFromY, float inToX,
                                float inToY) {
  std::vector<KDWallSegment> theSegments;
  KDLayOutWallSegments(GE2DPoint{inFromX, inFromY}, GE2DPoint{inToX, inToY}, inPlayer, inClass, 0, true,
                       theSegments);
  for (const KDWallSegment& theSegment : theSegments) {
    const int32_t x = KDRMRound(theSegment.mX);
    const int32_t y = KDRMRound(theSegment.mY);
    const RTSTile* theTile = mMap->GetTile(x, y);
    if (theTile == nullptr || KDRMIsWaterType(theTile->GetTerrainType())) continue;
    KDUnit* theUnit = CreateAt(inClass, inPlayer, theSegment.mX, theSegment.mY, kkdrmTileFacing, false);
    if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) continue;
    theUnit->mComplexUnit->SetConstructionComplete(true, false, false);
    theUnit->mComplexUnit->mWallConnections = theSegment.mConnectionMask;
  }
}

// Turns the module's resource list into units of player 0. The kind first settles the class, the
// yaw and the terrain t to paint, where -1 means none. CompleteNewUnit is not used; the painting
// is done here.
void KDRandomMap::PlaceResources() {
  KDRMAttributes& a = mAttributes;
  for (uint32_t r = 0; r < a.mResources.mCount; ++r) {
    const KDRMResource theResource = At<KDRMResource>(a.mResources, r);
    if (theResource.mKind < 0 || theResource.mKind > 5) continue;
    int32_t t = a.mNeutralTerrains[theResource.mKind];
    int32_t theClassID = kkdrmClassForKind[theResource.mKind];
    float theYaw = kkdrmTileFacing;
    bool theForestGround = false;
    if (theResource.mKind == 5) t = -1;
    if (theResource.mKind == 4) {
      if (a.mRandomResourceChoices.mCount == 0) continue;
      const int32_t theChoice = At<int32_t>(a.mRandomResourceChoices, static_cast<uint32_t>(DrawInteger(
                                                                       0, static_cast<int32_t>(a.mRandomResourceChoices.mCount) - 1)));
      const KDRMUnitData* theData = UnitDataAt(theChoice);
      if (theData == nullptr) continue;
      theClassID = theData->mClassID;
      t = -1;
      theYaw = DrawFloat() * 6.2831855f - 3.1415927f;
    } else if (theResource.mKind == 2) {
      if (a.mForests.mCount == 0) continue;
      int32_t theForest = theResource.mChoice;
      // For any forest, one is drawn and the ground stays unpainted. A named forest brings its own
      // terrain and spreads it around the tile.
      if (theForest == KDRM_ANY_FOREST) {
        theForest = DrawInteger(0, static_cast<int32_t>(a.mForests.mCount) - 1);
        t = -1;
      } else if (theForest < 0 || static_cast<uint32_t>(theForest) >= a.mForests.mCount) {
        continue;
      } else {
        t = At<KDRMForest>(a.mForests, static_cast<uint32_t>(theForest)).mTerrain;
        theForestGround = t != -1;
      }
      const KDRMForest& theGroup = At<KDRMForest>(a.mForests, static_cast<uint32_t>(theForest));
      if (theGroup.mMembers.mCount == 0) continue;
      const int32_t theMember =
          At<int32_t>(theGroup.mMembers, static_cast<uint32_t>(DrawInteger(0, static_cast<int32_t>(theGroup.mMembers.mCount) - 1)));
      const KDRMUnitData* theData = UnitDataAt(theMember);
      if (theData == nullptr) continue;
      theClassID = theData->mClassID;
    }
    if (theClassID < 1 || theClassID > kkdrmHighestClassID) continue;
    const int32_t x = KDRMRound(theResource.mX);
    const int32_t y = KDRMRound(theResource.mY);
    // Speckles the 3 by 3 block with the forest's terrain, one cell in three on average.
    // RecordTerrain changes the noted terrain that PlaceDecorations reads, not the ground itself.
    // Row and column 0 are ruled out before the draw, so they use up no random number.
    if (theForestGround) {
      for (int32_t i = x - 1; i <= x + 1; ++i) {
        for (int32_t j = y - 1; j <= y + 1; ++j) {
          if (i > 0 && j > 0 && DrawInteger(0, 2) == 1) RecordTerrain(i, j, t);
        }
      }
    }
    KDUnitClass* theClass = KDGetUnitClass(theClassID);
    const RTSTile* theTile = mMap->GetTile(x, y);
    if (theClass == nullptr || theTile == nullptr || theTile->GetTerrainType() == kkdrmCliffType ||
        mMap->GetTerrainMesh().GetIsEdgeTile(x, y)) {
      continue;
    }
    if (theClass->mIsResourceType3 != 0) {
      float theX = static_cast<float>(x), theY = static_cast<float>(y);
      ScatterTree(*theClass, theX, theY, theYaw);
      CreateAt(theClass, PlayerAt(0), theX, theY, theYaw, false);
    } else if (theClassID != 315 || KDRMIsWaterType(theTile->GetTerrainType())) {
      // Class 315 gets here on a water tile alone; on other ground it is not created.
      CreateAt(theClass, PlayerAt(0), static_cast<float>(x), static_cast<float>(y), theYaw, true);
    }
    if (t != -1) PaintTile(x, y, t);
  }
}

// Finds dry tiles next to water, grows an inner band around them and an outer band around that,
// and paints both once the tiles are gathered. Flag 0x02, which RunStages sets when
// mShallowsTrigger is positive, turns beaches off.
void KDRandomMap::PaintBeaches() {
  const KDRMAttributes& a = mAttributes;
  if (a.mPaintBeaches == 0 || (a.mMapFlags & 0x02u) != 0 || a.mWaterCells.mCount == 0) return;
  const int32_t N = a.mGridSide;
  const auto IsDry = [this](int32_t inX, int32_t inY) {
    const RTSTile* theTile = mMap->GetTile(inX, inY);
    return theTile != nullptr && theTile->GetElevation() >= 0.0f;
  };
  const auto IsWaterEdge = [&](int32_t inX, int32_t inY) {
    const RTSTile* theTile = mMap->GetTile(inX, inY);
    if (theTile == nullptr || theTile->GetElevation() >= 0.0f) return false;
    for (int32_t i = inX - 1; i <= inX + 1; ++i) {
      for (int32_t j = inY - 1; j <= inY + 1; ++j) {
        if (IsDry(i, j)) return true;
      }
    }
    return false;
  };
  std::vector<U2DPoint> theShore;
  for (uint32_t w = 0; w < a.mWaterCells.mCount; ++w) {
    const KDRMPoint& c = At<KDRMPoint>(a.mWaterCells, w);
    if (!IsWaterEdge(c.mX, c.mY)) continue;
    for (int32_t i = c.mX - 1; i <= c.mX + 1; ++i) {
      for (int32_t j = c.mY - 1; j <= c.mY + 1; ++j) {
        if (IsDry(i, j)) theShore.push_back(U2DPoint{i, j});
      }
    }
  }
  const size_t theCells = static_cast<size_t>((N + 1) * (N + 1));
  std::vector<bool> theInner(theCells, false), theOuter(theCells, false);
  std::vector<U2DPoint> theInnerList, theOuterList, theTiles, theRing;
  // Has no range check, so InGrid must pass first; the conditions below depend on that order.
  const auto Index = [N](const U2DPoint& p) { return static_cast<size_t>(p.mX * (N + 1) + p.mY); };
  // Adds the tiles around one inner tile that are in neither band yet. It fills theRing rather
  // than theTiles because the main loop is still walking theTiles when it calls this.
  const auto OuterRing = [&](const U2DPoint& inCentre) {
    const float r2 = a.mBeachOuterRadiusMin + DrawFraction() * (a.mBeachOuterRadiusMax - a.mBeachOuterRadiusMin);
    theRing.clear();
    KDGetTilesInCircle(static_cast<float>(inCentre.mX), static_cast<float>(inCentre.mY),
                       std::clamp(r2, 0.0f, kkdrmMaxRadius), theRing);
    for (const U2DPoint& q : theRing) {
      const RTSTile* theTile = mMap->GetTile(q.mX, q.mY);
      if (theTile == nullptr || !InGrid(q.mX, q.mY) || KDRMIsWaterType(theTile->GetTerrainType()) ||
          theTile->GetTerrainType() == kkdrmCliffType || theTile->GetElevation() < 0.0f || theInner[Index(q)] ||
          theOuter[Index(q)] || IsWaterEdge(q.mX, q.mY)) {
        continue;
      }
      theOuter[Index(q)] = true;
      theOuterList.push_back(q);
    }
  };
  for (const U2DPoint& c : theShore) {
    if (!InGrid(c.mX, c.mY) || theInner[Index(c)]) continue;
    theInner[Index(c)] = true;
    theInnerList.push_back(c);
    const float r1 = a.mBeachInnerRadiusMin + DrawFraction() * (a.mBeachInnerRadiusMax - a.mBeachInnerRadiusMin);
    theTiles.clear();
    KDGetTilesInCircle(static_cast<float>(c.mX), static_cast<float>(c.mY), std::clamp(r1, 0.0f, kkdrmMaxRadius),
                       theTiles);
    for (const U2DPoint& t : theTiles) {
      const RTSTile* theTile = mMap->GetTile(t.mX, t.mY);
      // Water is not refused here, unlike in the outer ring, so the inner beach can run out under
      // water.
      if (theTile == nullptr || !InGrid(t.mX, t.mY) || theTile->GetTerrainType() == kkdrmCliffType || theInner[Index(t)])
        continue;
      theInner[Index(t)] = true;
      theInnerList.push_back(t);
      theOuter[Index(t)] = true;
      OuterRing(t);
    }
    // The start tile was marked inner above, so the loop skips it. When the circle holds nothing
    // else the loop draws no ring, and this call supplies it.
    if (theTiles.size() == 1) OuterRing(c);
  }
  std::vector<bool> thePainted(theCells, false);
  // Outer goes first. A tile taken as outer for one shore tile may become inner for a later one
  // and then sits in both lists; painting inner second gives it the inner terrain.
  for (const U2DPoint& p : theOuterList) {
    const RTSTile* theTile = mMap->GetTile(p.mX, p.mY);
    if (theTile == nullptr || thePainted[Index(p)] || KDRMIsWaterType(theTile->GetTerrainType()) ||
        theTile->GetTerrainType() == kkdrmCliffType || theTile->GetElevation() < 0.0f) {
      continue;
    }
    thePainted[Index(p)] = true;
    PaintTile(p.mX, p.mY, a.mBeachOuterTerrain);
  }
  std::fill(thePainted.begin(), thePainted.end(), false);
  for (const U2DPoint& p : theInnerList) {
    const RTSTile* theTile = mMap->GetTile(p.mX, p.mY);
    if (theTile == nullptr || thePainted[Index(p)] || theTile->GetTerrainType() == kkdrmCliffType) continue;
    thePainted[Index(p)] = true;
    PaintTile(p.mX, p.mY, a.mBeachInnerTerrain);
  }
}

// Decides by chance whether to decorate a free tile whose noted terrain has a class list, and
// marks it occupied afterwards. Map size classes outside 0 to 2 get no decorations.
void KDRandomMap::PlaceDecorations() {
  const KDRMAttributes& a = mAttributes;
  if (a.mMapSizeClass < 0 || a.mMapSizeClass > 2) return;
  const int32_t N = a.mGridSide;
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      const int32_t theTerrain = GetTerrainAt(x, y);
      if (theTerrain == -1) continue;
      const KDTerrainEntry* e = KDTerrainTable::Get(theTerrain);
      if (e == nullptr || e->GetIDList().empty() || IsOccupied(x, y)) continue;
      // The entry's value is a percentage: 5 keeps the tile when the draw is at most 0.05.
      if (DrawFloat() > static_cast<float>(e->GetWholeValue()) * 0.01f) continue;
      if (!FourCornersValid(x, y) || !mMap->GetTerrainMesh().GetIsValidTile(x, y)) continue;
      const std::vector<int32_t>& theClasses = e->GetIDList();
      const auto theLast = static_cast<int32_t>(theClasses.size());
      const int32_t n = DrawInteger(1, theLast);
      // With five classes, n of 3 to 5 gives two pieces, while n of 1 or 2 draws a fresh count
      // from 1 to 5. If the draws are even, two pieces come up in 68 cases out of 100.
      const int32_t theCount = n < 3 ? DrawInteger(1, theLast) : 2;
      for (int32_t i = 0; i < theCount; ++i) {
        KDUnitClass* theClass = KDGetUnitClass(theClasses[static_cast<size_t>(DrawInteger(0, theLast - 1))]);
        if (theClass == nullptr) continue;
        // A class above this rate stands alone in the middle of the tile and ends the loop; pieces
        // created before it stay.
        if (theClass->GetScaledRate(false) > 0.5f) {
          CreateAt(theClass, PlayerAt(0), static_cast<float>(x), static_cast<float>(y), 0.0f, true);
          break;
        }
        // The yaw needs no draw: quarter turns plus steps of 10 degrees. For i = 2 at (5, 3), 6 &
        // 3 gives 180 degrees and 10 % 9 gives 10, so 190 in sum.
        const float theYaw = static_cast<float>((i * y) & 3) * 1.5707964f + static_cast<float>((i * x) % 9) * 0.17453294f;
        // Pieces fill a 3 by 3 lattice a quarter tile apart: i = 0 sits at (-0.25, -0.25), i = 4
        // in the middle.
        CreateAt(theClass, PlayerAt(0), static_cast<float>(x) + static_cast<float>(i % 3 - 1) * 0.25f,
                 static_cast<float>(y) + static_cast<float>((i / 3) % 3 - 1) * 0.25f, theYaw, false);
      }
      MarkSquare(x, y, 1);
    }
  }
}
