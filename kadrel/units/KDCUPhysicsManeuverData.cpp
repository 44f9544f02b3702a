// The manoeuvre record of a unit.
#include "kadrel/units/KDCUPhysicsManeuverData.h"

KDCUPhysicsManeuverData::~KDCUPhysicsManeuverData() = default;

void KDCUPhysicsManeuverData::Reset() { *this = KDCUPhysicsManeuverData(); }
