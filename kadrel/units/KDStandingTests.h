// Whether a unit may occupy a tile: the test the movement models make before
// a step and that placement and unloading share.
#pragma once

#include "engine/u/U2DPoint.h"

class KDComplexUnit;

/// True when the unit may stand on the tile: every tile for a class that
/// reaches everywhere without flying; otherwise a map tile off the map's
/// edge whose terrain the class may use, water depth that suits a ship, and
/// no other unit on it that refuses the unit. A flying unit needs only the
/// tile and its terrain.
bool KDCanUnitStandOnTile(const U2DPoint& inTile, const KDComplexUnit* inUnit);
