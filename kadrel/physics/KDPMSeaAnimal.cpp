// The sea animals' travel height.
#include "kadrel/physics/KDPMSeaAnimal.h"

#include <algorithm>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCShip.h"
#include "kadrel/units/KDUnitActionHelpers.h"

KDPMSeaAnimal::~KDPMSeaAnimal() = default;

float KDPMSeaAnimal::GetTravelHeight(const KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
  if (inUnit->mWaypoints.empty()) return KDPMSubmergedNaval::GetTravelHeight(inUnit, inPoint);
  const float theFloor = KDUCSubmergedNaval::GetFloorHeight(inPoint.x, inPoint.y);
  const float theWanted = inUnit->mWaypoints.front().mPoint.z;
  const float theCurrent = inUnit->GetPosition().z;
  const float theStep = std::max(inUnit->mVelocity, kkdSubmergedDepthStep) * GetTiming().mGameSecondsPerTick;
  return std::max(theCurrent + std::clamp(theWanted - theCurrent, -theStep, theStep), theFloor);
}
