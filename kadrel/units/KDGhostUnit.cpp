// Placement ghosts: construction, the placement rules, snapping, group
// layout, the shared ghost list, and the creators and cursor moves that the
// pointer modes and the editor call.
#include "kadrel/units/KDGhostUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/es/ESChecksum.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDWallSegments.h"
#include "kadrel/world/KDWorld.h"

// The creators, cursor moves and list functions below take this lock themselves, so wrappers such
// as KDCreateWallGhosts and KDGetLeadGhostPlacement call them before holding it.
TSCriticalSection gGhostUnitLock;
// Creating building or gate ghosts clears this, because they have no position until the next
// cursor move sets one. Wall ghosts are positioned as they are created and set it at once.
uint8_t gGhostsShown = 0;
// While this is set, KDMoveGhostsToCursor leaves out the group layout of flag 53 and places the
// ghosts by their group offsets alone.
uint8_t gGhostAppendMode = 0;
// Points at a ghost without owning it. ClearGhostsLocked resets it together with the list, since a
// cursor move would otherwise read a destroyed ghost.
KDGhostUnit* gGhostReference = nullptr;
// Restarted at zero by each cursor move, also by one that then hides the ghosts. Zero therefore
// means a placeable preview only while the ghosts are shown.
uint32_t gGhostInvalidCount = 0;
// Subtracted from the screen point before picking in KDMoveGhostsToCursor; the gate move picks at
// the bare screen point.
GE2DPoint gGhostCursorOffset;
std::function<KDGhostPick(const GE2DPoint&)> gGhostPicker;

namespace {
/// Classes with rules of their own.
constexpr int32_t kGhostClassFree = 359;        ///< keeps its height and orientation
constexpr int32_t kGhostClassAreaEffect = 366;  ///< stands on its lowest vertex
/// The area-effect kind that keeps a second class-366 effect off its tiles.
constexpr int32_t kGhostAreaEffectKind = 3;
constexpr int32_t kGhostClassChain = 240;       ///< laid as a chain from the first ghost
constexpr int32_t kGhostClassFirstFrame = 1593;
/// Class flags the ghosts read.
constexpr uint32_t kGhostFlagWallPiece = 26;
// With more than one ghost and append mode off, ghosts of such a class are spread around the
// cursor tile by ArrangeInGroup.
constexpr uint32_t kGhostFlagGroup = 53;
constexpr uint32_t kGhostFlagCompanionRing = 55;
/// The civilization-specific define of the classes placed by the ring rule.
constexpr int32_t kGhostRingDefine = 11;
/// Companion classes of a ring, by civilization.
constexpr int32_t kGhostCompanionA = 1732;
constexpr int32_t kGhostCompanionB = 42;
/// Terrain kinds that count as water (height 0, no ring tile).
constexpr int32_t kGhostTerrainWaterA = 1;
constexpr int32_t kGhostTerrainWaterB = 10;
// Unlike water, a cliff keeps its vertex height; it only fails to count as land in the ring rule.
constexpr int32_t kGhostTerrainCliff = 9;
/// The distance along the facing at which a building's front must still be
/// on the map, map units.
constexpr float kGhostFrontDistance = 15.0f;
constexpr float kGhostTiltDistance = 0.65f;
constexpr float kGhostQuarterTurn = 1.5707964f;
constexpr float kGhostPi = 3.1415927f;

// The order matters: entry 0 is the lead ghost and the start of a chain, a ghost's index is its
// place in a group, and gate ghosts are matched to gate parts by index.
std::vector<std::unique_ptr<KDGhostUnit>> sGhosts;

KDMap* GhostMap() { return dynamic_cast<KDMap*>(gWorld.mMap); }

// Null when there is no map of the expected type. The placement tests read null as a tile that
// can't be built on.
const KDTile* GhostTile(int32_t inX, int32_t inY) {
  const KDMap* theMap = GhostMap();
  return theMap != nullptr ? theMap->GetKDTile(inX, inY) : nullptr;
}

bool IsGhostWaterTerrain(int32_t inType) { return inType == kGhostTerrainWaterA || inType == kGhostTerrainWaterB; }

// Adding a half and taking the floor sends halves upward on both sides of zero: 2.5 gives 3 and
// -1.5 gives -1. A plain cast would round toward zero and shift negative positions.
int32_t GhostRoundToTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// The tile of a position for a footprint of side inSize: see
/// KDPlacementTileForPoint.
U2DPoint GhostTileForFootprint(const GE3DPoint& inPoint, int32_t inSize) {
  if (inSize <= 1) return U2DPoint{GhostRoundToTile(inPoint.x), GhostRoundToTile(inPoint.y)};
  // The low corner is rounded, then half the side is added back. An even side switches tiles at
  // halves, like a single tile, but an odd side switches at whole numbers. With side 3, x = 10.9
  // gives 9.4, corner 9 and tile 10, whereas a side of 1 would give tile 11.
  const float theHalf = static_cast<float>(inSize) * 0.5f;
  return U2DPoint{GhostRoundToTile(inPoint.x - theHalf) + inSize / 2, GhostRoundToTile(inPoint.y - theHalf) + inSize / 2};
}

void ClearGhostsLocked() {
  sGhosts.clear();
  gGhostReference = nullptr;
}

// The caller must hold gGhostUnitLock. The returned pointer survives later appends, because the
// vector moves only the owning pointers, but not ClearGhostsLocked.
KDGhostUnit* AppendGhostLocked(int32_t inClassID, KDPlayer* inPlayer, bool inNoPreload) {
  sGhosts.push_back(std::make_unique<KDGhostUnit>(inClassID, inPlayer, inNoPreload));
  return sGhosts.back().get();
}

bool IsGhostRingClass(const KDGhostUnit& inGhost) {
  return inGhost.mPlayer != nullptr && inGhost.mUnitClass != nullptr &&
         inGhost.mPlayer->GetCivSpecificUnitClassID(kGhostRingDefine) == inGhost.mUnitClass->mClassID;
}
}  // namespace

U2DPoint KDPlacementTileForPoint(const KDUnitClass* inClass, const GE3DPoint& inPoint) {
  return GhostTileForFootprint(inPoint, inClass != nullptr ? inClass->mFootprintSize : 1);
}

// Sine and cosine are rounded separately, so the step is one of eight neighbours. Yaw 0 gives (0,
// 1), a quarter turn gives (-1, 0), and an eighth turn gives -0.71 and 0.71, which round to the
// diagonal (-1, 1).
U2DPoint KDGhostChainStep(float inYaw) {
  return U2DPoint{GhostRoundToTile(-UMFastSinFullFunction(inYaw)), GhostRoundToTile(UMFastCosFullFunction(inYaw))};
}

KDGhostUnit::KDGhostUnit(int32_t inUnitClassID, KDPlayer* inPlayer, bool inNoPreload)
    : mPlayer(inPlayer), mUnitClass(KDGetUnitClass(inUnitClassID)), mNoPreload(inNoPreload ? 1 : 0) {
  mUnitClassID = static_cast<uint32_t>(inUnitClassID);
  mPlayerNumber = inPlayer != nullptr ? inPlayer->GetNumber() : 0;
  // The class's media stay loaded while the ghost shows it.
  if (!inNoPreload && mPlayer != nullptr) mPlayer->PreloadUnitClass(inUnitClassID);
}

// Ghosts made with inNoPreload took no preload in the constructor, so they must not give one back
// here.
KDGhostUnit::~KDGhostUnit() {
  if (mNoPreload == 0 && mPlayer != nullptr) mPlayer->ReleaseUnitClass(static_cast<int32_t>(mUnitClassID));
}

void KDGhostUnit::AddToChecksum(ESChecksum& ioChecksum) const {
  // Both texts are cut to this size, so a long class name can't overrun the buffer.
  char theText[160];
  std::snprintf(theText, sizeof(theText), "The Ghost Unit Player Number was: %d", static_cast<int>(mPlayerNumber));
  ioChecksum.AddChecksum(theText, mPlayerNumber);
  const std::string theName = mUnitClass != nullptr ? mUnitClass->mName.ToUTF8() : std::string();
  std::snprintf(theText, sizeof(theText), "The Object Type was %s", theName.c_str());
  ioChecksum.AddChecksum(theText, mUnitClassID);
}

ESResult KDGhostUnit::Save(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(mUnitClassID);
  if (theResult == keseOK) theResult = outFile.Write(mPlayerNumber);
  return theResult;
}

ESResult KDGhostUnit::Load(FSBasicFile& inFile) {
  // Both values are read into locals in the order Save writes them, and stored only after both
  // reads succeed, so a failed read leaves the ghost unchanged.
  uint32_t theClass = 0;
  uint32_t thePlayer = 0;
  ESResult theResult = inFile.Read(theClass);
  if (theResult == keseOK) theResult = inFile.Read(thePlayer);
  if (theResult != keseOK) return theResult;
  mUnitClassID = theClass;
  mPlayerNumber = thePlayer;
  return keseOK;
}

int32_t KDGhostUnit::GetFootprintSize() const { return mUnitClass != nullptr ? mUnitClass->mFootprintSize : 0; }

void KDGhostUnit::SetYaw(float inYaw) {
  mYaw = inYaw;
  // The rotation matrix replaces the whole transformation, so the position in row 3 is saved and
  // put back. A terrain tilt is lost here and returns with the next cursor move.
  const GE3DPoint thePosition{mTransformation(3, 0), mTransformation(3, 1), mTransformation(3, 2)};
  mTransformation = UMMatrixRotationZ(inYaw);
  mTransformation(3, 0) = thePosition.x;
  mTransformation(3, 1) = thePosition.y;
  mTransformation(3, 2) = thePosition.z;
}

void KDGhostUnit::SetAnimation(int32_t inSlot) {
  mAnimation = inSlot;
  // The slot's first frame comes with the class's descriptor when the
  // graphics thread draws it; the preview starts at frame 0.
  mAnimationFrame = 0;
}

void KDGhostUnit::ArrangeInGroup(int32_t inIndex) {
  // The offset starts from the ghost's present tile, so the cursor tile must be written first. A
  // second call without that would add another offset.
  const U2DPoint theTile = KDOffsetTileTwoSteps(U2DPoint{mTileX, mTileY}, inIndex);
  mTileX = theTile.mX;
  mTileY = theTile.mY;
}

// Gives 0 for water and for tiles off the map, which keeps the preview's grid at the water surface
// and lets callers sample beyond the border.
float KDGhostUnit::VertexHeight(int32_t inX, int32_t inY) {
  const KDMap* theMap = GhostMap();
  const KDTile* theTile = GhostTile(inX, inY);
  if (theMap == nullptr || theTile == nullptr || IsGhostWaterTerrain(theTile->GetTerrainType())) return 0.0f;
  return theMap->GetVertexHeight(inX, inY);
}

void KDGhostUnit::UpdatePlaceable() {
  // Cleared first, so that the early returns here and in the three rules leave the ghost refused.
  // The tile must be set before the call, and for buildings the rotation too, because the general
  // rule reads the facing from the transformation.
  mPlaceable = 0;
  // Wider classes would not fit the grids.
  if (mUnitClass == nullptr || GetFootprintSize() > kMaxFootprint) return;
  if (IsGhostRingClass(*this)) {
    UpdatePlaceableRing();
  } else if (mUnitClass->mClassID == kGhostClassAreaEffect) {
    UpdatePlaceableAreaEffect();
  } else {
    UpdatePlaceableGeneral();
  }
}

void KDGhostUnit::UpdatePlaceableGeneral() {
  const int32_t s = GetFootprintSize();
  int32_t x0 = mTileX;
  int32_t y0 = mTileY;
  int32_t x1 = x0 + 1;
  int32_t y1 = y0 + 1;
  // A side of 4 on tile 10 spans vertices 8 to 12 and so covers tiles 8 to 11. A side of 1 covers
  // its own tile with vertices 10 and 11.
  if (s > 1) {
    x0 = mTileX - s / 2;
    y0 = mTileY - s / 2;
    x1 = x0 + s;
    y1 = y0 + s;
  }
  bool theAllGood = true;
  for (int32_t x = x0; x <= x1; ++x) {
    for (int32_t y = y0; y <= y1; ++y) {
      const KDTile* theTile = GhostTile(x, y);
      bool theGood = false;
      if (theTile != nullptr) {
        theGood = KDCanPlaceUnitAtTile(mUnitClass, U2DPoint{x, y}, mPlayer);
        // Wall pieces may stand on the player's own wall pieces.
        for (const RTSTUnitList* theNode = theTile->GetUnitList(); !theGood && theNode != nullptr;
             theNode = theNode->mNext) {
          const auto* theUnit = static_cast<const KDUnit*>(theNode->mUnit);
          theGood = theUnit != nullptr && theUnit->GetOwner() == mPlayer && theUnit->mUnitClass != nullptr &&
                    theUnit->mUnitClass->TestFlag(kGhostFlagWallPiece) && mUnitClass->TestFlag(kGhostFlagWallPiece);
        }
      }
      mHeights[x - x0][y - y0] = VertexHeight(x, y);
      mTileOk[x - x0][y - y0] = theGood ? 1 : 0;
      // The loops run one step past the footprint because a side of n tiles has n + 1 vertices.
      // The extra row and column fill the grids but must not refuse the placement.
      if (x < x1 && y < y1 && !theGood) theAllGood = false;
    }
  }
  if (!theAllGood) return;
  if (!KDUnitClassIsBuildingInState1(mUnitClass)) {
    mPlaceable = 1;
    return;
  }
  // A building's front must face onto the map.
  const UMVector3 theFacing = UMVec3TransformNormal(UMVector3{0.0f, kGhostFrontDistance, 0.0f}, mTransformation);
  // The front is measured from the footprint's low corner, not from its centre. With an unturned
  // ghost and corner (8, 8), tile (8, 23) has to be on the map.
  const int32_t theFrontX = GhostRoundToTile(static_cast<float>(x0) + theFacing.x);
  const int32_t theFrontY = GhostRoundToTile(static_cast<float>(y0) + theFacing.y);
  const KDMap* theMap = GhostMap();
  mPlaceable = theMap != nullptr && theMap->GetTerrainMesh().GetIsValidTile(theFrontX, theFrontY) ? 1 : 0;
}

void KDGhostUnit::UpdatePlaceableAreaEffect() {
  // Never turned, and no front to keep on the map; but not on the map's
  // edge, nor where an area effect of its own kind already acts for the
  // player.
  const int32_t s = std::max(GetFootprintSize(), 1);
  const int32_t x0 = s > 1 ? mTileX - s / 2 : mTileX;
  const int32_t y0 = s > 1 ? mTileY - s / 2 : mTileY;
  const KDMap* theMap = GhostMap();
  // A ghost without a player object falls back on its stored number for the area-effect test.
  const auto thePlayer = static_cast<int32_t>(mPlayer != nullptr ? mPlayer->GetNumber() : mPlayerNumber);
  bool theAllGood = true;
  for (int32_t x = x0; x <= x0 + s; ++x) {
    for (int32_t y = y0; y <= y0 + s; ++y) {
      const bool theGood = GhostTile(x, y) != nullptr && theMap != nullptr &&
                           KDCanPlaceUnitAtTile(mUnitClass, U2DPoint{x, y}, mPlayer) &&
                           !theMap->GetTerrainMesh().GetIsEdgeTile(x, y) &&
                           !gAEManager.IsAreaEffectActiveAtTile(kGhostAreaEffectKind, x, y, thePlayer);
      mHeights[x - x0][y - y0] = VertexHeight(x, y);
      mTileOk[x - x0][y - y0] = theGood ? 1 : 0;
      // As in the general rule, the last row and column only supply vertices and don't decide.
      if (x < x0 + s && y < y0 + s && !theGood) theAllGood = false;
    }
  }
  mPlaceable = theAllGood ? 1 : 0;
}

void KDGhostUnit::UpdatePlaceableRing() {
  const int32_t s = GetFootprintSize();
  float h = 1.0f;
  // Reaches one tile beyond the footprint on each side once the casts below drop the fraction. On
  // tile 10, a side of 3 gives h = 2 and the span 8 to 12 with inner tiles 9 to 11. A side of 4
  // gives h = 2.5 and the span 7 to 12 with inner tiles 8 to 11.
  if (s > 1) h = s % 2 == 0 ? static_cast<float>(s / 2) + 0.5f : static_cast<float>((s + 1) / 2);
  const auto x0 = static_cast<int32_t>(static_cast<float>(mTileX) - h);
  const auto x1 = static_cast<int32_t>(static_cast<float>(mTileX) + h);
  const auto y0 = static_cast<int32_t>(static_cast<float>(mTileY) - h);
  const auto y1 = static_cast<int32_t>(static_cast<float>(mTileY) + h);
  // The span includes the surrounding ring, so it can outgrow the grids although the footprint
  // itself fits. The ghost then stays refused.
  if (x1 - x0 >= kGridSize || y1 - y0 >= kGridSize) return;
  bool theInnerGood = true;
  int32_t theRingCount = 0;
  for (int32_t x = x0; x <= x1; ++x) {
    for (int32_t y = y0; y <= y1; ++y) {
      // Heights are stored for the whole span including the ring, but mTileOk only for the inner
      // tiles, so its indices are one lower: mTileOk[0][0] belongs to the tile at (x0 + 1, y0 +
      // 1).
      mHeights[x - x0][y - y0] = VertexHeight(x, y);
      const KDTile* theTile = GhostTile(x, y);
      const bool theInner = x > x0 && x < x1 && y > y0 && y < y1;
      if (theInner) {
        const bool theGood = theTile != nullptr && KDCanPlaceUnitAtTile(mUnitClass, U2DPoint{x, y}, mPlayer);
        mTileOk[x - x0 - 1][y - y0 - 1] = theGood ? 1 : 0;
        theInnerGood = theInnerGood && theGood;
      } else if (theTile != nullptr) {
        const int32_t theType = theTile->GetTerrainType();
        // Counts the ring tiles that are on the map and neither water nor cliff. Units standing on
        // them play no part.
        if (!IsGhostWaterTerrain(theType) && theType != kGhostTerrainCliff) ++theRingCount;
      }
    }
  }
  // With fewer than three land tiles around it, the whole footprint is refused, so inner tiles
  // that passed their own test are marked bad as well.
  if (theRingCount < 3) {
    for (int32_t x = x0 + 1; x < x1; ++x) {
      for (int32_t y = y0 + 1; y < y1; ++y) mTileOk[x - x0 - 1][y - y0 - 1] = 0;
    }
    return;
  }
  mPlaceable = theInnerGood ? 1 : 0;
}

void KDGhostUnit::SnapToGround(const GE3DPoint& inPoint, GE3DPoint& outPoint) const {
  const KDMap* theMap = GhostMap();
  int32_t c = GhostRoundToTile(inPoint.x);
  int32_t d = GhostRoundToTile(inPoint.y);
  const int32_t s = GetFootprintSize();
  if (theMap != nullptr && theMap->GetTerrainMesh().GetIsValidTile(c, d) && SnapsToTiles()) {
    if (s <= 1) {
      outPoint = GE3DPoint{static_cast<float>(c), static_cast<float>(d), inPoint.z};
    } else {
      // A wider preview stands where its building will: at the footprint's
      // corner plus half its side.
      const U2DPoint theTile = GhostTileForFootprint(inPoint, s);
      c = theTile.mX;
      d = theTile.mY;
      float theX = 0.0f, theY = 0.0f;
      // The class is known to exist here: without one the footprint size is 0 and the branch above
      // is taken.
      mUnitClass->GetTileCenter(c - s / 2, d - s / 2, theX, theY);
      outPoint = GE3DPoint{theX, theY, inPoint.z};
    }
    if (GhostTile(c, d) != nullptr) {
      // The height is read at the snapped x and y, not under the cursor. Ground below 0 is raised
      // to the water surface.
      outPoint.z = std::max(theMap->GetTerrainMesh().GetMeshZ(outPoint.x, outPoint.y), 0.0f);
    }
  } else {
    outPoint = gWorld.GetGroundPoint(inPoint);
  }
  const KDUnitClass* theClass = mUnitClass;
  if (theClass == nullptr) return;
  // Floating classes stand on the water's surface, or their draught below it.
  const KDTile* theTile = GhostTile(c, d);
  if (theClass->GetSwimDepth() < 0.0f && theTile != nullptr && theTile->GetElevation() < 0.0f) {
    // A swim depth of -0.5 lifts a point at -2 to -0.5. A point snapped to tiles is already at 0
    // or higher on such a tile, so this matters only for classes that take the free ground point.
    outPoint.z = std::max(outPoint.z, theClass->GetSwimDepth());
  }
  // Overrides the heights found above with the one the ghost already has, so a cursor move shifts
  // this class only in x and y.
  if (theClass->mClassID == kGhostClassFree) outPoint.z = mTransformation(3, 2);
  if (theClass->mClassID == kGhostClassAreaEffect && theMap != nullptr) {
    // Starts from the snapped height and only goes down. The loops include the far edge, so a side
    // of 1 samples four vertices; water vertices count as 0.
    float theLowest = outPoint.z;
    const int32_t theSize = std::max(s, 1);
    for (int32_t x = c - theSize / 2; x <= c - theSize / 2 + theSize; ++x) {
      for (int32_t y = d - theSize / 2; y <= d - theSize / 2 + theSize; ++y) {
        theLowest = std::min(theLowest, VertexHeight(x, y));
      }
    }
    outPoint.z = theLowest;
  }
}

// ------------------------------------------------------------- the list

void KDAddGhost(std::unique_ptr<KDGhostUnit> inGhost) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  sGhosts.push_back(std::move(inGhost));
}

void KDDeleteGhosts() {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  ClearGhostsLocked();
}

uint32_t KDGetGhostCount() {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  return static_cast<uint32_t>(sGhosts.size());
}

// The lock is released on return, so the pointer is good only until the list is next cleared. An
// index past the end gives null.
KDGhostUnit* KDGetGhost(uint32_t inIndex) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  return inIndex < sGhosts.size() ? sGhosts[inIndex].get() : nullptr;
}

// Takes no lock: the caller must hold gGhostUnitLock for as long as it uses the reference.
const std::vector<std::unique_ptr<KDGhostUnit>>& KDGetGhostsLocked() { return sGhosts; }

// ------------------------------------------------------------- creators

void KDCreateBuildingGhosts(int32_t inUnitClassID, KDPlayer* inPlayer, float inYaw, bool inAppend) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  if (!inAppend) ClearGhostsLocked();
  KDGhostUnit* theGhost = AppendGhostLocked(inUnitClassID, inPlayer, false);
  KDUnitClass* theClass = theGhost->mUnitClass;
  if (inUnitClassID != kGhostClassFree) {
    float theYaw = inYaw;
    // Only a fresh ghost has its yaw snapped to the class's rule; an appended one keeps the yaw it
    // is given.
    if (!inAppend && theClass != nullptr) theClass->SnapPlacementYaw(theYaw);
    theGhost->SetYaw(theYaw);
  }
  if (inUnitClassID == kGhostClassFirstFrame) {
    theGhost->SetAnimation(0);
    // Must follow SetAnimation, which resets the frame to 0.
    theGhost->mAnimationFrame = 1;
  } else {
    theGhost->SetAnimation(7);
  }
  if (theClass != nullptr && theClass->TestFlag(kGhostFlagCompanionRing) && !inAppend) {
    // The building itself counts as one of the ghosts. A footprint of 3 or less gives 9 ghosts, 8
    // of them companions, and a footprint of 4 gives 15 companions. The building was appended
    // first and so stays the lead ghost.
    const int32_t theSize = std::max(theClass->mFootprintSize, 3);
    const int32_t theCivilization = inPlayer != nullptr ? inPlayer->GetCivilizationNumber() : 0;
    const int32_t theCompanion = theCivilization == 3 || theCivilization == 4 ? kGhostCompanionA : kGhostCompanionB;
    for (int32_t i = 1; i < theSize * theSize; ++i) AppendGhostLocked(theCompanion, inPlayer, false)->SetYaw(0.0f);
  }
    gGhostsShown = 0;
  gGhostAppendMode = inAppend ? 1 : 0;
}

void KDCreateGhostForUnit(KDUnit* inUnit, bool inAppend) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return;
  const KDComplexUnit* theComplex = inUnit->mComplexUnit;
  // A unit without a complex part has no orientation to copy and gives yaw 0.
  const float theYaw = theComplex != nullptr ? theComplex->mOrientation.mYaw : 0.0f;
  KDCreateBuildingGhosts(inUnit->mUnitClass->mClassID, inUnit->GetOwner(), theYaw, inAppend);
}

void KDCreateGateGhosts(float inYaw, int32_t inGateClassID, KDPlayer* inPlayer) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  ClearGhostsLocked();
  // Only the towers and the body get ghosts, not the leaves 1 and 3. The order must match
  // kGhostGateParts, which finds the ghosts by index.
  for (const int32_t thePart : {0, 2, 4}) {
    KDGhostUnit* theGhost = AppendGhostLocked(inGateClassID, inPlayer, true);
    theGhost->SetYaw(inYaw);
    // Orientation 2 is provisional: KDMoveGateGhostsToCursor starts from a new matrix and turns
    // each part for the direction found under the cursor.
    theGhost->SetAnimation(KDSetGatePartOrientation(theGhost->mTransformation, 2, thePart));
  }
  gGhostsShown = 0;
  gGhostAppendMode = 0;
}

void KDCreateWallGhosts(const GE2DPoint& inStart, const GE2DPoint& inEnd, int32_t inWallDefine, KDPlayer* inPlayer) {
  // A missing player still goes through the call below, which clears the old preview before it
  // returns.
  KDCreateWallGhostsForClass(inStart, inEnd, inPlayer != nullptr ? inPlayer->GetCivSpecificUnitClassID(inWallDefine) : -1,
                             inPlayer);
}

void KDCreateWallGhostsForClass(const GE2DPoint& inStart, const GE2DPoint& inEnd, int32_t inWallClassID, KDPlayer* inPlayer) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  ClearGhostsLocked();
  if (inPlayer == nullptr) return;
  const int32_t theClassID = inWallClassID;
  const KDUnitClass* theClass = KDGetUnitClass(theClassID);
  std::vector<KDWallSegment> thePieces;
  // Without a class no pieces are planned and the list stays empty.
  if (theClass != nullptr) KDPlanWallPieces(inStart, inEnd, inPlayer, theClass, 0, false, thePieces);
  for (const KDWallSegment& thePiece : thePieces) {
    KDGhostUnit* theGhost = AppendGhostLocked(theClassID, inPlayer, true);
    theGhost->SetAnimation(thePiece.mPieceType);
    theGhost->mPlacementValue = static_cast<int32_t>(thePiece.mConnectionMask);
    theGhost->SetYaw(thePiece.mHeading);
    // The rounded tile serves the placement test, which needs tile and yaw set beforehand. The
    // drawn position written below keeps the planned, unrounded coordinates.
    theGhost->mTileX = GhostRoundToTile(thePiece.mX);
    theGhost->mTileY = GhostRoundToTile(thePiece.mY);
    if (GhostTile(theGhost->mTileX, theGhost->mTileY) != nullptr) {
      theGhost->UpdatePlaceable();
    } else {
      theGhost->mPlaceable = 0;
    }
    theGhost->mTransformation(3, 0) = thePiece.mX;
    theGhost->mTransformation(3, 1) = thePiece.mY;
    theGhost->mTransformation(3, 2) = thePiece.mZ;
  }
  gGhostAppendMode = 0;
  gGhostsShown = 1;
}

// ------------------------------------------------------------- moves

void KDMoveGhostsToCursor(const GE2DPoint& inScreenPoint) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  gGhostInvalidCount = 0;
  const KDGhostPick thePick = gGhostPicker ? gGhostPicker(GE2DPoint{inScreenPoint.x - gGhostCursorOffset.x,
                                                                     inScreenPoint.y - gGhostCursorOffset.y})
                                           : KDGhostPick{};
  if (!thePick.mInGameView || sGhosts.empty()) {
    gGhostsShown = 0;
    return;
  }
  gGhostsShown = 1;
  GE3DPoint thePicked = thePick.mPoint;
  float theOffsetX = 0.0f;
  float theOffsetY = 0.0f;
  // The reference's offset shifts the whole group, and the other ghosts add their own to it. With
  // the cursor at x = 10, a reference offset of -2 and another ghost's offset of 3, the two stand
  // at 8 and 11.
  if (gGhostReference != nullptr) {
    theOffsetX = gGhostReference->mGroupOffsetX;
    theOffsetY = gGhostReference->mGroupOffsetY;
    if (gGhostReference->SnapsToTiles()) {
      GE3DPoint theSnapped;
      // Snapping the shared point once, before the offsets are added, makes the group move with
      // its reference. Only x and y are taken, since each ghost finds its own height.
      gGhostReference->SnapToGround(thePicked, theSnapped);
      thePicked.x = theSnapped.x;
      thePicked.y = theSnapped.y;
    }
  }
  const KDMap* theMap = GhostMap();
  for (size_t e = 0; e < sGhosts.size(); ++e) {
    KDGhostUnit& theGhost = *sGhosts[e];
    const bool theOwnOffset = &theGhost != gGhostReference;
    GE3DPoint thePosition{thePicked.x + theOffsetX + (theOwnOffset ? theGhost.mGroupOffsetX : 0.0f),
                          thePicked.y + theOffsetY + (theOwnOffset ? theGhost.mGroupOffsetY : 0.0f), thePicked.z};
    const int32_t theSize = theGhost.GetFootprintSize();
    const U2DPoint theTile = GhostTileForFootprint(thePosition, theSize);
    theGhost.mTileX = theTile.mX;
    theGhost.mTileY = theTile.mY;
    const bool theChain = theGhost.mUnitClass != nullptr && theGhost.mUnitClass->mClassID == kGhostClassChain;
    if (theChain && e > 0) {
      // The chain runs from the first part's tile along this part's facing,
      // one tile a part; the drawn position stays under the cursor.
      const U2DPoint theStep = KDGhostChainStep(theGhost.mYaw);
      const auto theIndex = static_cast<int32_t>(e);
      theGhost.mTileX = sGhosts.front()->mTileX + theStep.mX * theIndex;
      // With the first part on (10, 10) and yaw 0, the third part has index 2 and gets tile (10,
      // 12).
      theGhost.mTileY = sGhosts.front()->mTileY + theStep.mY * theIndex;
    } else if (!theChain && gGhostAppendMode == 0 && theGhost.mUnitClass != nullptr &&
        theGhost.mUnitClass->TestFlag(kGhostFlagGroup) && sGhosts.size() > 1) {
      // Needs the cursor tile written above. The position then follows the arranged tile, so that
      // the snap below uses the ghost's own place and not the cursor's.
      theGhost.ArrangeInGroup(static_cast<int32_t>(e));
      thePosition.x = static_cast<float>(theGhost.mTileX);
      thePosition.y = static_cast<float>(theGhost.mTileY);
    }
    GE3DPoint theSnapped;
    theGhost.SnapToGround(thePosition, theSnapped);
    theGhost.mTransformation(3, 0) = theSnapped.x;
    theGhost.mTransformation(3, 1) = theSnapped.y;
    theGhost.mTransformation(3, 2) = theSnapped.z;
    if (!thePick.mGroundHit) {
      theGhost.mPlaceable = 0;
    } else if (theChain && e > 0) {
      // A chain holds only while every earlier part holds.
      if (sGhosts[e - 1]->mPlaceable != 0) {
        theGhost.UpdatePlaceable();
      } else {
        theGhost.mPlaceable = 0;
      }
      if (theGhost.mPlaceable == 0) {
        for (size_t k = 0; k < e; ++k) sGhosts[k]->mPlaceable = 0;
      }
    } else if (!theChain) {
      theGhost.UpdatePlaceable();
    }
    // The class may move the point it would be sent to (a ship's onto the
    // water plane): the tilt is sampled there, the drawn position stays.
    UMVector3 theAdjusted{theSnapped.x, theSnapped.y, theSnapped.z};
    if (theGhost.mUnitClass != nullptr) theGhost.mUnitClass->AdjustTargetPoint(nullptr, theAdjusted);
    // Chain, group and offset ghosts can fall off the map while the cursor is still on it.
    if (GhostTile(theGhost.mTileX, theGhost.mTileY) == nullptr) theGhost.mPlaceable = 0;
    if (theGhost.mPlaceable == 0) ++gGhostInvalidCount;
    const bool theFree = theGhost.mUnitClass != nullptr && theGhost.mUnitClass->mClassID == kGhostClassFree;
    if (!theFree && theMap != nullptr && GhostTile(theGhost.mTileX, theGhost.mTileY) != nullptr &&
        theGhost.mUnitClass != nullptr) {
      // Pitch and roll are zero here so that the slope is sampled along the heading alone, not
      // along the tilt left by the previous move.
      const UMMatrix theFacing = KDPhysicsModel::MakeTransformation(
          theGhost.mYaw, 0.0f, 0.0f, GE3DPoint{theAdjusted.x, theAdjusted.y, theAdjusted.z});
      const float thePitch =
          theGhost.mUnitClass->PitchFollowsTerrain() ? theMap->GetTerrainPitch(theFacing, kGhostTiltDistance) : 0.0f;
      const float theRoll =
          theGhost.mUnitClass->RollFollowsTerrain() ? theMap->GetTerrainRoll(theFacing, kGhostTiltDistance) : 0.0f;
      UMMatrix theTilted = UMMatrixRotationYawPitchRoll(theGhost.mYaw, thePitch, theRoll);
      // The rotation matrix has no position, so the snapped one is written again.
      theTilted(3, 0) = theSnapped.x;
      theTilted(3, 1) = theSnapped.y;
      theTilted(3, 2) = theSnapped.z;
      theGhost.mTransformation = theTilted;
    }
  }
}

bool KDGetLeadGhostPlacement(const GE2DPoint& inScreenPoint, U2DPoint& outTile, float& outYaw) {
  // Called before the lock is taken, since it locks for itself. The list may change in between,
  // hence the test for an empty list below.
  KDMoveGhostsToCursor(inScreenPoint);
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  if (sGhosts.empty()) return false;
  outTile = U2DPoint{sGhosts.front()->mTileX, sGhosts.front()->mTileY};
  outYaw = sGhosts.front()->mYaw;
  // True means only that there is a lead ghost, not that it can be placed. On false the outputs
  // are left untouched.
  return true;
}

void KDMoveGateGhostsToCursor(const GE2DPoint& inScreenPoint, int32_t& ioDirection) {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  gGhostInvalidCount = 0;
  const KDGhostPick thePick = gGhostPicker ? gGhostPicker(inScreenPoint) : KDGhostPick{};
  if (!thePick.mInGameView) {
    gGhostsShown = 0;
    return;
  }
  gGhostsShown = 1;
  U2DPoint theTile{GhostRoundToTile(thePick.mPoint.x), GhostRoundToTile(thePick.mPoint.y)};
  const KDUnit* thePicked = thePick.mUnit;
  if (thePicked != nullptr && thePicked->mUnitClass != nullptr && thePicked->mUnitClass->TestFlag(kGhostFlagWallPiece)) {
    // A wall piece under the cursor overrides the ground point with its own tile.
    theTile = U2DPoint{thePicked->mTileX, thePicked->mTileY};
  }
  bool thePlaceable = false;
  if (const KDTile* theMapTile = GhostTile(theTile.mX, theTile.mY)) {
    for (const RTSTUnitList* theNode = theMapTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
      const auto* theUnit = static_cast<const KDUnit*>(theNode->mUnit);
      if (theUnit == nullptr || theUnit->mUnitClass == nullptr || !theUnit->mUnitClass->TestFlag(kGhostFlagWallPiece)) {
        continue;
      }
      // Only the pieces marked as gate sites take one.
      const KDComplexUnit* theWall = theUnit->mComplexUnit;
      // The marks come from KDMarkGateSites, which must have run before. Over an unmarked piece
      // the direction passed in is kept and the ghosts are shown as refused.
      if (theWall != nullptr && theWall->mGateSiteMarked != 0) {
        ioDirection = theWall->mGateOrientation;
        thePlaceable = true;
      }
      // The first wall piece in the tile's list decides, marked or not.
      break;
    }
  }
  std::vector<U2DPoint> theLine;
  KDGetGateLineTiles(theTile, ioDirection, theLine);
  const KDMap* theMap = GhostMap();
  static constexpr int32_t kGhostGateParts[3][2] = {{0, 0}, {1, 2}, {2, 4}};  // ghost, tile and part
  for (const auto& [theIndex, thePart] : kGhostGateParts) {
    // A direction outside 1 to 4 gives an empty line, so no ghost is moved.
    if (static_cast<size_t>(theIndex) >= sGhosts.size() || static_cast<size_t>(thePart) >= theLine.size()) continue;
    KDGhostUnit& theGhost = *sGhosts[static_cast<size_t>(theIndex)];
    const U2DPoint& thePartTile = theLine[static_cast<size_t>(thePart)];
    theGhost.mTileX = thePartTile.mX;
    theGhost.mTileY = thePartTile.mY;
    // The call below turns the matrix it is given, so without a new one the turns would add up
    // from move to move.
    theGhost.mTransformation = UMMatrix{};
    theGhost.SetAnimation(KDSetGatePartOrientation(theGhost.mTransformation, ioDirection, thePart));
    const KDTile* thePartMapTile = GhostTile(thePartTile.mX, thePartTile.mY);
    const bool theWater = thePartMapTile == nullptr || IsGhostWaterTerrain(thePartMapTile->GetTerrainType());
    theGhost.mTransformation(3, 0) = static_cast<float>(thePartTile.mX);
    theGhost.mTransformation(3, 1) = static_cast<float>(thePartTile.mY);
    theGhost.mTransformation(3, 2) =
        theWater || theMap == nullptr
            ? 0.0f
            : theMap->GetTerrainMesh().GetMeshZ(static_cast<float>(thePartTile.mX), static_cast<float>(thePartTile.mY));
    for (int32_t dx = 0; dx < 2; ++dx) {
      for (int32_t dy = 0; dy < 2; ++dy) {
        theGhost.mHeights[dx][dy] = KDGhostUnit::VertexHeight(thePartTile.mX + dx, thePartTile.mY + dy);
      }
    }
    // The three ghosts share one verdict, that of the centre piece. Each covers a single tile, so
    // only the first cell of its grid is set.
    theGhost.mPlaceable = thePlaceable ? 1 : 0;
    theGhost.mTileOk[0][0] = theGhost.mPlaceable;
    if (theGhost.mPlaceable == 0) ++gGhostInvalidCount;
  }
}

void KDRotateGhosts() {
  TSCriticalSectionGuard theGuard(gGhostUnitLock);
  for (const std::unique_ptr<KDGhostUnit>& theGhost : sGhosts) {
    // Walls and gates are left alone: their heading comes from the planned line or the gate
    // direction.
    if (theGhost->mUnitClass == nullptr || !theGhost->mUnitClass->IsNotWallOrGate()) continue;
    float theYaw = theGhost->mYaw + kGhostQuarterTurn;
    // From 0 the quarter turns run through a half turn, which is not above the limit, then wrap to
    // minus a quarter and return to 0, unless the class's snap changes them. Placeability is not
    // tested again until the next cursor move.
    if (theYaw > kGhostPi) theYaw = -kGhostQuarterTurn;
    theGhost->mUnitClass->SnapPlacementYaw(theYaw);
    theGhost->SetYaw(theYaw);
  }
}
