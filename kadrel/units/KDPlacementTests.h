// Whether a unit class may be placed or built on a tile or a footprint by a
// player (or a builder unit), in a game and in the scenario editor.
// Simulation thread under the world lock; previews under the read lock.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDAIContinentManager;
class KDComplexUnit;
class KDPlayer;
class KDUnit;
class KDUnitClass;

/// 1 while the scenario editor runs: the wrappers pick the editor rules.
extern uint8_t gEditorMode;

/// Level tolerance of the ground under a placed class, in height units.
inline constexpr float kkdDefaultLevelTolerance = 0.225f;

/// How a unit standing on a building site of class inClassID treats the
/// site for the player: 0 no effect, 1 it gives way, 2 it blocks the site.
/// inForced treats the unit as the player's to move; inAsImage classes the
/// unit the player last saw through a fog-of-war image, which counts even
/// when the unit has died since.
int32_t KDCheckUnitOnBuildSite(const KDUnit& inUnit, const KDPlayer* inPlayer, int32_t inClassID, bool inForced,
                               bool inAsImage);
/// Whether the map analysis lists the tile as one where no wall piece may
/// be placed.
bool KDIsExcludedTile(const KDAIContinentManager& inAnalysis, const U2DPoint& inTile);
/// Whether player inPlayer (or builder inBuilder) may place a unit of class
/// inClassID on the tile. outMustClear (may be null) tells whether units
/// standing there must make room.
bool KDCanPlaceClassAt(const KDPlayer* inPlayer, const KDComplexUnit* inBuilder, int32_t inClassID, int32_t inX,
                       int32_t inY, bool inEditorPlacement, int32_t inMode, uint8_t* outMustClear, bool inNeedExplored,
                       float inTolerance);
bool KDCanPlaceClassAtWithDefaults(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX, int32_t inY,
                                   bool inEditorPlacement, int32_t inMode, uint8_t* outMustClear, bool inNeedExplored);
/// The editor's placement rules: classes 359 and 1781 need only the four
/// neighbours of the tile.
bool KDCanPlaceClassAtForEditor(const KDPlayer* inPlayer, int32_t inClassID, const GE2DPoint& inPoint, int32_t inX,
                                int32_t inY);
bool KDCanPlaceClassAtByMode(const KDPlayer* inPlayer, int32_t inClassID, const GE2DPoint& inPoint, int32_t inX,
                             int32_t inY, bool inEditorPlacement, int32_t inMode, uint8_t* outMustClear,
                             bool inNeedExplored);
/// Placeable, or the player's own living wall piece of the class stands
/// there already.
bool KDCanBuildClassAt(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX, int32_t inY, bool inEditorPlacement);
/// Every tile of the class's footprint with its lowest corner at (x, y).
bool KDCanPlaceClassFootprint(const KDUnitClass& inClass, const KDPlayer* inPlayer, int32_t inX, int32_t inY);
/// No unit on the tile blocks the class for the player.
bool KDIsTileFreeForClass(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX, int32_t inY);
/// No unit in the 3 x 3 region cells around the tile stands within half
/// the two classes' inner collision radii of the point.
bool KDIsSpacingFreeAround(const KDUnitClass& inClass, const GE2DPoint& inPoint, int32_t inX, int32_t inY);
/// The placement test of one tile that walls and unit creation ask.
bool KDCanPlaceUnitAtTile(const KDUnitClass* inClass, const U2DPoint& inTile, const KDPlayer* inPlayer);
/// Tells the units standing where a unit of the class is to go (the unit's
/// own tiles when given, else the class's footprint centred on the tile) to
/// make room for the player. Without inAllUnits only those that are idle,
/// gathering or waiting and belong to the player or to one it is at peace
/// with are told; unarmed units of family 17 always are. Hidden units and
/// the unit itself are left alone.
void KDNotifyUnitsOnFootprint(const KDComplexUnit* inUnit, const KDUnitClass& inClass, KDPlayer* inPlayer,
                              const U2DPoint& inTile, bool inAllUnits);
