// The shown mouse pointer: the pointer table's reader as start-up node 51
// runs it (pictures from the data path) and the switch between pointers.
// Interface thread.
#pragma once

#include <cstdint>

/// Shows pointer inIndex of the pointer table scaled by inScale; when the
/// pointer or the scale changed, the world's pointer effect follows. The
/// effect's unit is always set to inUnitID (-1 for none). An index without
/// a pointer leaves the shown one.
void KDSetMousePointer(int32_t inIndex, float inScale, int32_t inUnitID);
/// The pointer last shown (-1 before any).
int32_t KDGetShownMousePointer();
