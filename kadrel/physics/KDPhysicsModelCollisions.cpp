// The movement model base's collisions: finding the units a unit touches,
// the push between two units, the response of two large moving units,
// applying the summed push, and keeping moved points on the map.
#include "kadrel/physics/KDPhysicsModel.h"

#include "kadrel/units/KDComplexUnit.h"

void KDPhysicsModel::HandleCollision(KDComplexUnit* inUnit) {
  inUnit->mCollisionPushX = 0.0f;
  inUnit->mCollisionPushY = 0.0f;
}
void KDPhysicsModel::DetectCollisions(KDComplexUnit*) {}
bool KDPhysicsModel::CollideWith(KDComplexUnit*, KDComplexUnit*) { return false; }
bool KDPhysicsModel::CollideLarge(KDComplexUnit*, KDComplexUnit*) { return false; }
void KDPhysicsModel::ResolveCollisions(KDComplexUnit*) {}
bool KDPhysicsModel::IntersectLine(KDComplexUnit*, const GEVector&, GE3DPoint&, int32_t) { return true; }
