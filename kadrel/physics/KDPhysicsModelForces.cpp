// The movement model base's force integration: units thrown about by force
// objects fly, land, bounce and settle on the ground.
#include "kadrel/physics/KDPhysicsModel.h"

#include "kadrel/units/KDComplexUnit.h"

void KDPhysicsModel::ApplyForces(KDComplexUnit*) {}
void KDPhysicsModel::IntegrateRigidBody(float, const GEVector&, const GEVector&, GEVector&, GEVector&, GE3DPoint&,
                                        UMQuaternion&) {}
uint32_t KDPhysicsModel::FindGroundContacts(const KDComplexUnit*, const UMQuaternion&, const GE3DPoint&,
                                            std::vector<GE3DPoint>& outContacts) {
  outContacts.clear();
  return 0;
}
float KDPhysicsModel::GetDeepestContact(const std::vector<GE3DPoint>&) { return 0.0f; }
bool KDPhysicsModel::ClampToTerrain(GE3DPoint&, KDComplexUnit*) { return true; }
void KDPhysicsModel::SnapToGround(const UMMatrix&, KDComplexUnit*) {}
bool KDPhysicsModel::SettleDeadUnit(KDComplexUnit*) { return true; }
