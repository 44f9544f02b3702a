// Launch angles, depth steps and mobile combat kinds.
#include "kadrel/units/KDUnitActionHelpers.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

bool KDSolveLaunchAngle(float inDistance, float inHeight, float inGravity, float inSpeed, bool inHighArc,
                        float& outAngle) {
  outAngle = kumPi / 4.0f;
  if (inSpeed == 0.0f) return false;
  // tan(angle) solves k t^2 + d t + (k - h) = 0 with k = -d^2 g / (2 v^2).
  const float theK = -(inDistance * inDistance * inGravity) / (2.0f * inSpeed * inSpeed);
  const float theDiscriminant = inDistance * inDistance - 4.0f * theK * (theK - inHeight);
  if (theK == 0.0f || theDiscriminant < 0.0f) return false;
  const float theRoot = std::sqrt(theDiscriminant);
  const float theA = UMArcTan2((-inDistance + theRoot) / (2.0f * theK), 1.0f);
  const float theB = UMArcTan2((-inDistance - theRoot) / (2.0f * theK), 1.0f);
  outAngle = inHighArc ? std::max(theA, theB) : std::min(theA, theB);
  return true;
}

float KDLaunchSpeedForRange(float inGravity, float inRange) {
  const float theCos = UMFastCosFullFunction(kumPi / 4.0f);
  return std::sqrt(inGravity * inRange / (2.0f * theCos * theCos));
}

float KDStepSubmergedDepth(float inHeight, float inHullGroundHeight, float inDivingDepth, float inSurfacing) {
  const float theWanted = std::max(inHullGroundHeight + 0.2f, -(inDivingDepth * (1.0f - inSurfacing)));
  return inHeight + std::clamp(theWanted - inHeight, -kkdSubmergedDepthStep, kkdSubmergedDepthStep);
}

bool KDIsMobileCombatKind(const KDUnit& inUnit) {
  if (inUnit.mHitPoints <= 0 || inUnit.mUnitClass == nullptr) return false;
  const int32_t theKind = inUnit.mUnitClass->mKind;
  if (theKind == 1) return inUnit.mUnitClass->mSettleRate != 0.0f;  // the class's rate value
  if (theKind >= 31) return true;
  const auto Within = [theKind](int32_t inLow, int32_t inHigh) { return theKind >= inLow && theKind <= inHigh; };
  return Within(4, 8) || Within(13, 18) || Within(21, 23) || Within(26, 28);
}
