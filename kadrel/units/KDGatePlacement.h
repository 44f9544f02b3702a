// Finding, marking and building gates in straight walls: five wall pieces
// of one class and one owner on a line of five tiles become the five parts
// of a gate (towers 0 and 4, leaves 1 and 3, the body 2). Called by the
// gate-building order, the gate pointer mode, the editor, scenario effects
// and the computer player's wall planning; simulation thread (or the
// interface thread for the pointer mode and the editor), world lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDUnit;
struct UMMatrix;

/// The tint of a wall piece marked as a gate site, and of an unmarked one.
inline constexpr GEColor gGateSiteColor{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr GEColor gWhiteColor{1.0f, 1.0f, 1.0f, 1.0f};

/// A wall piece: a unit whose class has the wall flag (26) and is no gate.
bool KDIsWallPiece(const KDUnit& inUnit);
/// Appends the five tiles of the gate line through the centre tile: code 1
/// along x, 2 along y, 3 the anti-diagonal, 4 the diagonal; another code
/// appends nothing.
void KDGetGateLineTiles(const U2DPoint& inCentre, int32_t inOrientation, std::vector<U2DPoint>& ioTiles);
/// Every tile exists with 0 or 2 raised corners, and the tiles' elevations
/// differ by at most 0.6. An empty list passes.
bool KDIsGateLineLevel(const std::vector<U2DPoint>& inTiles);
/// Whether a gate of the orientation may be built with the wall piece as
/// its centre; on true ioUnits holds the five pieces in tile order, on a
/// refused piece or count it is emptied.
bool KDCanPlaceGate(KDUnit* inWallPiece, int32_t inOrientation, int32_t inWallClassID, std::vector<KDUnit*>& ioUnits);
/// KDCanPlaceGate for the first living wall piece on the map at the tile.
bool KDCanBuildGateAtTile(const U2DPoint& inTile, int32_t inOrientation);
/// Marks every piece of the player's wall class that can be a gate's centre
/// in exactly one orientation, or three (the first of them).
void KDMarkGateSites(uint32_t inPlayer, int32_t inWallClassID);
/// Clears the marks of the player's wall class.
void KDResetWallSegments(uint32_t inPlayer, int32_t inWallClassID);
/// The orientation of the first marked living wall piece on the map at the
/// tile; false without one.
bool KDFindWallAtTile(const U2DPoint& inTile, int32_t& outOrientation);
/// Replaces the player's five wall pieces on the gate line by the parts of
/// the gate class that technology inTechID makes. The site is tested by the
/// caller; fewer than five of the player's pieces, or a technology without
/// a record or class in the player's tree, place nothing. True when placed.
bool KDPlaceGate(const U2DPoint& inCentre, uint32_t inPlayerIndex, int32_t inTechID, int32_t inOrientation);
/// Turns end tower inPart (0 or 4) of a gate of the orientation; returns the
/// animation slot the part plays (9 or 10 for towers, 11 otherwise).
int32_t KDSetGatePartOrientation(UMMatrix& ioTransformation, int32_t inOrientation, int32_t inPart);
/// Links the five parts (index = part) into the chain 2, 1, 3, 0, 4 and sets
/// their first actions: towers Idle, the leaves inDoorAction.
void KDLinkGateParts(KDUnit* const (&inParts)[5], int32_t inDoorAction);
