// The path manager's immediate bounded search for the shared unit
// functions (the reach test of the target search).
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"

void KDPathManager::FindGraphPathNow(KDComplexUnit* inUnit, KDMap* inMap, U2DPoint inStart, U2DPoint inGoal,
                                     U2DRectangle inBox, std::vector<U2DPoint>& outPath, int32_t inMethod,
                                     int32_t inStepCap, KDAIPathGoalModifierBase* inModifier) {
  (void)inMethod;  // the bounded machine takes its goal from the modifier
  outPath.clear();
  if (inMap == nullptr) return;
  int32_t theKind = kkdpmkLand;
  const uint8_t theDomain = inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mMovementDomain : 0;
  if ((theDomain & kkdmdSubmerged) != 0) {
    theKind = kkdpmkSubmerged;
  } else if ((theDomain & kkdmdWater) != 0 && (theDomain & kkdmdLand) == 0) {
    theKind = kkdpmkSea;
  }
  FindBoundedPathNow(inUnit, inMap, inStart, inGoal, inBox, outPath, theKind, inStepCap, inModifier, nullptr);
}
