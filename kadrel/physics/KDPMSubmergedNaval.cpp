// The submerged ships' steps: travel at the diving depth and idling there.
#include "kadrel/physics/KDPMSubmergedNaval.h"

#include <algorithm>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCShip.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"

KDPMSubmergedNaval::~KDPMSubmergedNaval() = default;

void KDPMSubmergedNaval::ApplyAppearance(KDComplexUnit*, const KDOrientation&) {}

void KDPMSubmergedNaval::Settle(KDComplexUnit*, int32_t) {}

float KDPMSubmergedNaval::GetTravelHeight(const KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
  const float theFloor = KDUCSubmergedNaval::GetFloorHeight(inPoint.x, inPoint.y);
  // The new point starts at the boat's height and takes one depth step.
  GE3DPoint thePoint{inPoint.x, inPoint.y, inUnit->GetPosition().z};
  KDAdjustSubmergedDepth(*inUnit, thePoint);
  return std::max(thePoint.z, theFloor);
}

void KDPMSubmergedNaval::UpdateIfMoving(KDComplexUnit* inUnit) {
  if (inUnit->mVelocity != 0.0f || inUnit->mAngularVelocity.mYaw != 0.0f) {
    CoastStep(inUnit);
    return;
  }
  const float theYaw = KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation).mYaw;
  PlaceLevel(inUnit, theYaw, inUnit->GetPosition());
}
