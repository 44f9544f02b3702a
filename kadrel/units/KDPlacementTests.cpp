// Placement and build tests of a unit class on a tile or a footprint.
#include "kadrel/units/KDPlacementTests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

// Decides whether a unit class may be put on a tile, over a footprint or near other units, and
// tells units already on a footprint about a placement. The game test and the editor test share
// the helpers for map edge, terrain, levelness and blocking units, but order and skip them
// differently. KDCanPlaceClassAtByMode chooses between the two by gEditorMode, and the footprint
// and single-tile queries go through it. Map and continent data come from globals, so a world must
// be loaded for a placement to succeed.
uint8_t gEditorMode = 0;

namespace {
constexpr uint32_t kWallAbility = 26;
constexpr int32_t kGateKind = 25;
constexpr int32_t kMobileBuildingKind = 31;
constexpr int32_t kPathAreaLandSelector = 2;
constexpr int32_t kAnyTileClassA = 359, kAnyTileClassB = 1781;
constexpr int32_t kIgnoresBlockersInEditor = 719;
constexpr int32_t kNeedsExploredTile = 366;

// Null stands both for a missing map and for a tile the map does not give, so a non-null result
// also proves that gWorld.mMap may be dereferenced afterwards.
const RTSTile* MapTile(int32_t inX, int32_t inY) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
}

/// The four orthogonal neighbours exist: nothing is placed on the map's
/// outer ring.
bool HasAllNeighbours(int32_t inX, int32_t inY) {
  return MapTile(inX - 1, inY) != nullptr && MapTile(inX + 1, inY) != nullptr && MapTile(inX, inY - 1) != nullptr &&
         MapTile(inX, inY + 1) != nullptr;
}

bool AllowsTerrain(const KDUnitClass& inClass, const RTSTile& inTile) {
  // The terrain type doubles as the capability number: a tile of type 3 needs capability 3.
  // Negative types are refused before the cast, since -1 would turn into 4294967295.
  const int32_t theTerrain = inTile.GetTerrainType();
  return theTerrain >= 0 && inClass.HasCapability(static_cast<uint32_t>(theTerrain));
}

// Uses the map without a null check, so callers must first have got a tile from MapTile. A class
// with mBuildOnElevation set skips the slope test altogether.
bool IsLevelEnough(const KDUnitClass& inClass, int32_t inX, int32_t inY, float inTolerance) {
  return inClass.mBuildOnElevation != 0 || gWorld.mMap->IsVertexAreaLevel(inX, inY, inTolerance);
}

/// Units on the tile that stop the class being placed for the player;
/// outMustClear tells whether some that must make room stand there.
bool HasBlockerOnTile(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX, int32_t inY, int32_t inMode,
                      uint8_t* outMustClear) {
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(inX, inY, theUnits, true);
  bool theMustClear = false;
  for (const KDUnit* theUnit : theUnits) {
    // A unit of this kind blocks whatever its classification says. Otherwise 2 blocks, 1 only
    // marks the tile as needing to be cleared, and other results are ignored.
    const bool theMobileBuilding = theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kMobileBuildingKind;
    const int32_t theKind = KDCheckUnitOnBuildSite(*theUnit, inPlayer, inClassID, inMode != 0, false);
    if (theKind == 2 || theMobileBuilding) return true;
    if (theKind == 1) theMustClear = true;
  }
  // Written only when nothing blocks. With a unit of result 1 followed by one of result 2 the
  // function has already returned, and the caller's value stays as it was.
  if (outMustClear != nullptr) *outMustClear = theMustClear ? 1 : 0;
  return false;
}

/// A builder reaches the tile: linked continents, and one path area unless
/// its class may leave it.
bool BuilderReaches(const KDComplexUnit& inBuilder, int32_t inX, int32_t inY) {
  const KDAIContinent* theFrom = gContinentManager.GetContinentAtTile(inBuilder.mTileX, inBuilder.mTileY);
  const KDAIContinent* theTo = gContinentManager.GetContinentAtTile(inX, inY);
  // Both conditions must hold: linked continents and equal path area ids. A builder in area 4 is
  // refused a tile in area 5 even when the continents are linked.
  if (!gContinentManager.AreContinentsLinkedForUnit(&inBuilder, theFrom, theTo)) return false;
  // The per-player path-area-free flag comes with the player's class
  // records; until then every builder keeps to its path area.
  return gContinentManager.GetPathAreaIdAtPoint({inBuilder.mTileX, inBuilder.mTileY}, kPathAreaLandSelector) ==
         gContinentManager.GetPathAreaIdAtPoint({inX, inY}, kPathAreaLandSelector);
}
}  // namespace

int32_t KDCheckUnitOnBuildSite(const KDUnit& inUnit, const KDPlayer* inPlayer, int32_t inClassID, bool inForced,
                               bool inAsImage) {
  return KDClassifyTargetForClass(inUnit, inPlayer, inClassID, inForced, inAsImage);
}

// Linear search for an exact tile match, so the cost grows with the list. The game test calls it
// only for classes with the wall ability.
bool KDIsExcludedTile(const KDAIContinentManager& inAnalysis, const U2DPoint& inTile) {
  const std::vector<U2DPoint>& theTiles = inAnalysis.GetExcludedTiles();
  return std::find(theTiles.begin(), theTiles.end(), inTile) != theTiles.end();
}

bool KDCanPlaceClassAt(const KDPlayer* inPlayer, const KDComplexUnit* inBuilder, int32_t inClassID, int32_t inX,
                       int32_t inY, bool inEditorPlacement, int32_t inMode, uint8_t* outMustClear, bool inNeedExplored,
                       float inTolerance) {
  // Cleared up front because the refusals below return before the unit scan, and the scan itself
  // leaves the flag alone when it finds a blocker.
  if (outMustClear != nullptr) *outMustClear = 0;
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  const RTSTile* theTile = MapTile(inX, inY);
  if (theClass == nullptr || theTile == nullptr) return false;
  // Without a builder the player's reference group stands for its home;
  // groups come with the orders, so only a builder's reach is tested yet.
  if (theClass->mPlacesOnOtherContinents == 0 && inBuilder != nullptr && !BuilderReaches(*inBuilder, inX, inY)) {
    return false;
  }
  // The exploration test waits for the player's exploration byte: no
  // player asks for explored tiles yet.
  (void)inEditorPlacement;
  (void)inNeedExplored;
  // The map reads come before the unit scan, which has to collect and classify everything on the
  // tile. The levelness test relies on the tile lookup above having proved that a map exists.
  if (!HasAllNeighbours(inX, inY)) return false;
  if (!AllowsTerrain(*theClass, *theTile)) return false;
  if (!IsLevelEnough(*theClass, inX, inY, inTolerance)) return false;
  // Excluded tiles bind only classes with the wall ability; other classes may still be placed
  // there.
  if (theClass->TestFlag(kWallAbility) && KDIsExcludedTile(gContinentManager, U2DPoint{inX, inY})) return false;
  // The players' no-build areas come with their own work.
  return !HasBlockerOnTile(inPlayer, inClassID, inX, inY, inMode, outMustClear);
}

bool KDCanPlaceClassAtWithDefaults(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX, int32_t inY,
                                   bool inEditorPlacement, int32_t inMode, uint8_t* outMustClear, bool inNeedExplored) {
  // The null builder switches off the reach test, so the answer concerns the tile alone and not
  // whether anyone can get to it.
  return KDCanPlaceClassAt(inPlayer, nullptr, inClassID, inX, inY, inEditorPlacement, inMode, outMustClear,
                           inNeedExplored, kkdDefaultLevelTolerance);
}

bool KDCanPlaceClassAtForEditor(const KDPlayer* inPlayer, int32_t inClassID, const GE2DPoint& inPoint, int32_t inX,
                                int32_t inY) {
  (void)inPoint;
  // These two ids need neither a known class nor suitable terrain, level ground or a tile without
  // blockers; only the four neighbours count.
  if (inClassID == kAnyTileClassA || inClassID == kAnyTileClassB) return HasAllNeighbours(inX, inY);
  const KDUnitClass* theClass = KDGetUnitClass(inClassID);
  const RTSTile* theTile = MapTile(inX, inY);
  if (theClass == nullptr || theTile == nullptr) return false;
  // Placing into the editor's selected container comes with the editor's
  // unit page.
  if (!AllowsTerrain(*theClass, *theTile)) return false;
  // The editor passes a tolerance of 0 here, where the game test without a builder passes
  // kkdDefaultLevelTolerance.
  if (!IsLevelEnough(*theClass, inX, inY, 0.0f)) return false;
  // Mode 0 classifies the units as not forced. Units that would merely have to make room do not
  // stop the placement, and the null pointer means they are not reported either.
  if (inClassID != kIgnoresBlockersInEditor && HasBlockerOnTile(inPlayer, inClassID, inX, inY, 0, nullptr)) {
    return false;
  }
  return HasAllNeighbours(inX, inY);
}

bool KDCanPlaceClassAtByMode(const KDPlayer* inPlayer, int32_t inClassID, const GE2DPoint& inPoint, int32_t inX,
                             int32_t inY, bool inEditorPlacement, int32_t inMode, uint8_t* outMustClear,
                             bool inNeedExplored) {
  // The editor branch ignores the mode and the exploration flag and never writes outMustClear, so
  // a caller that reads the flag must initialise it.
  if (gEditorMode != 0) return KDCanPlaceClassAtForEditor(inPlayer, inClassID, inPoint, inX, inY);
  return KDCanPlaceClassAtWithDefaults(inPlayer, inClassID, inX, inY, inEditorPlacement, inMode, outMustClear,
                                       inNeedExplored);
}

bool KDCanBuildClassAt(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX, int32_t inY, bool inEditorPlacement) {
  // Goes to the game test directly, even in editor mode, and with mode 1 so that units are
  // classified as forced.
  if (KDCanPlaceClassAtWithDefaults(inPlayer, inClassID, inX, inY, inEditorPlacement, 1, nullptr, gEditorMode == 0)) {
    return true;
  }
  // Reached only after a refusal. The player's own living unit of the same class on the tile still
  // makes it buildable if it has the wall ability and is not of the gate kind, so a line of such
  // pieces may run over existing ones.
  const KDUnit* theOwn = KDFindLivingUnitOfClassAndOwnerOnTile({inX, inY}, inPlayer, inClassID);
  return theOwn != nullptr && theOwn->mUnitClass->TestFlag(kWallAbility) && theOwn->mUnitClass->mKind != kGateKind;
}

bool KDCanPlaceClassFootprint(const KDUnitClass& inClass, const KDPlayer* inPlayer, int32_t inX, int32_t inY) {
  // The given tile is the lowest corner: size 3 at (10, 20) covers x 10 to 12 and y 20 to 22. A
  // size of 0 or less tests no tile and answers true.
  const int32_t theSize = inClass.mFootprintSize;
  for (int32_t x = inX; x < inX + theSize; ++x) {
    for (int32_t y = inY; y < inY + theSize; ++y) {
      // Needed besides the test below, because the editor's any-tile classes look only at the
      // neighbours and not at the tile itself.
      if (MapTile(x, y) == nullptr) return false;
      const GE2DPoint thePoint{static_cast<float>(x), static_cast<float>(y)};
      if (!KDCanPlaceClassAtByMode(inPlayer, inClass.mClassID, thePoint, x, y, false, 1, nullptr, true)) return false;
    }
  }
  return true;
}

bool KDIsTileFreeForClass(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX, int32_t inY) {
  const RTSTile* theTile = MapTile(inX, inY);
  // Only this class asks for exploration, and it is refused without a player or a tile. For other
  // classes a missing tile is no refusal here; the unit scan alone decides.
  if (inClassID == kNeedsExploredTile &&
      (inPlayer == nullptr || theTile == nullptr || !KDTileIsExploredBy(*gWorld.mMap, theTile, *inPlayer))) {
    return false;
  }
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTile(inX, inY, theUnits, true);
  for (const KDUnit* theUnit : theUnits) {
    // Looser than HasBlockerOnTile: only result 2 blocks, and a mobile building gets no special
    // treatment.
    if (KDClassifyTargetForClass(*theUnit, inPlayer, inClassID, true, false) == 2) return false;
  }
  return true;
}

bool KDIsSpacingFreeAround(const KDUnitClass& inClass, const GE2DPoint& inPoint, int32_t inX, int32_t inY) {
  constexpr uint32_t kMayCrowdSet = 421;  ///< two classes of this set keep no spacing between them
  auto* theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  auto* theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  // Without a unit table there is nothing to keep clear of. Negative tiles leave here because
  // integer division rounds towards zero: with cells of 8 tiles, -1 / 8 would give cell 0.
  if (theTable == nullptr || inX < 0 || inY < 0) return true;
  // The cell comes from the tile but distances are measured from inPoint, so the point should lie
  // on that tile. With cells of 8 tiles, tile 20 is in cell 2 and columns 1 to 3 are searched,
  // tiles 8 to 31. Units beyond that block are not seen.
  const int32_t theCellX = inX / theTable->GetCellSize(), theCellY = inY / theTable->GetCellSize();
  for (int32_t theRow = theCellY - 1; theRow <= theCellY + 1; ++theRow) {
    for (int32_t theColumn = theCellX - 1; theColumn <= theCellX + 1; ++theColumn) {
      const auto* theCell = theTable->GetRegion(theColumn, theRow);
      if (theCell == nullptr) continue;
      for (const KDComplexUnit* theUnit : theCell->GetEntries()) {
        const KDUnitClass* theOther = theUnit->mUnitClass;
        // Both classes must belong to the set for the pair to be let off; one member alone still
        // keeps its spacing.
        if (theOther == nullptr || (inClass.IsInUnitSet(kMayCrowdSet) && theOther->IsInUnitSet(kMayCrowdSet))) continue;
        const GE2DPoint theAt = theUnit->GetPosition2D();
        // The required gap is half the sum of both rates: 3 and 5 need more than 4, and a distance
        // of exactly 4 is refused. No unit is left out by identity, so one already in the table
        // counts against its own place.
        const float theDistance = std::sqrt(theAt.DistanceToSquared(inPoint));
        // Classes that may overlap others come with the class's overlap set;
        // until then every class keeps its spacing.
        if ((inClass.GetScaledRate(false) + theOther->GetScaledRate(false)) * 0.5f >= theDistance) return false;
      }
    }
  }
  return true;
}

bool KDCanPlaceUnitAtTile(const KDUnitClass* inClass, const U2DPoint& inTile, const KDPlayer* inPlayer) {
  if (inClass == nullptr) return false;
  const GE2DPoint thePoint{static_cast<float>(inTile.mX), static_cast<float>(inTile.mY)};
  return KDCanPlaceClassAtByMode(inPlayer, inClass->mClassID, thePoint, inTile.mX, inTile.mY, false, 1, nullptr,
                                 gEditorMode == 0);
}

void KDNotifyUnitsOnFootprint(const KDComplexUnit* inUnit, const KDUnitClass& inClass, KDPlayer* inPlayer,
                              const U2DPoint& inTile, bool inAllUnits) {
  constexpr int32_t kAlwaysToldFamily = 17;
  constexpr int32_t kActionWaiting = 4026;
  std::vector<U2DPoint> theTiles;
  U2DPoint theAt = inTile;
  if (inUnit != nullptr) {
    // An existing unit supplies its own tiles and position, and inTile is then not used.
    KDGetUnitTiles(*inUnit, theTiles, true, false);
    theAt = U2DPoint{inUnit->mTileX, inUnit->mTileY};
  } else {
    const int32_t theSize = std::max(inClass.mFootprintSize, 1);
    // Here the tile is the middle of the square, unlike in KDCanPlaceClassFootprint. Size 3 at x
    // 10 covers 9 to 11; size 4 covers 8 to 11, the extra tile falling on the low side.
    const int32_t theX0 = inTile.mX - theSize / 2, theY0 = inTile.mY - theSize / 2;
    for (int32_t x = theX0; x < theX0 + theSize; ++x) {
      for (int32_t y = theY0; y < theY0 + theSize; ++y) theTiles.push_back({x, y});
    }
  }
  std::vector<KDUnit*> theUnits;
  for (const U2DPoint& theTile : theTiles) {
    theUnits.clear();
    KDCollectUnitsOnTile(theTile.mX, theTile.mY, theUnits, true);
    for (KDUnit* theUnit : theUnits) {
      KDComplexUnit* const theOther = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      if (theOther == nullptr || theOther == inUnit || theOther->IsHidden() || theOther->mUnitClass == nullptr) continue;
      // Units of this family without attack damage skip the stance and action filters below, as
      // does everyone when inAllUnits is set.
      const bool theFiltered = theOther->mUnitClass->mFamily != kAlwaysToldFamily || theOther->GetAttackDamage() != 0.0f;
      if (!inAllUnits && theFiltered) {
        const KDPlayer* const theOwner = theOther->GetOwner();
        // Drops units of another player towards whom inPlayer's stance is not 0. Own units, units
        // without an owner, and all units when inPlayer is null go on to the action test.
        if (theOwner != nullptr && theOwner != inPlayer && inPlayer != nullptr &&
            inPlayer->GetStance(theOwner->GetNumber()) != 0) {
          continue;
        }
        const int32_t theAction = theOther->GetActionID();
        // Units busy with anything but idling, waiting or gathering are left undisturbed.
        if (theAction != kkdaidIdle && theAction != kActionWaiting && theAction != kkdaidGatherResource) continue;
      }
      // Units standing above the ground (the class's above-ground byte) are
      // not told apart yet: the byte is not read.
      theOther->OnAttacked(inPlayer, &inClass, theAt.mX, theAt.mY, inAllUnits);
    }
  }
}
