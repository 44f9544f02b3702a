// The scenario's pickers of live visual effects.
#include "kadrel/scenario/KDSMEFindGraphicEffectInstance.h"

#include <algorithm>
#include <cmath>

#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/units/KDUnit.h"
#include "rts/graphics/RTSEffect.h"

// Decides whether a live effect instance comes from a wanted definition and belongs to given units
// or stands in a given area. Both Matches functions accept only KDEffectInstance objects and use
// this walk, which climbs from the instance's definition through its parents; a null instance or
// definition never matches.
bool KDSMEHasDefinitionInChain(const RTSEffectInstance* inInstance, const RTSEffect* inDefinition) {
  if (inInstance == nullptr || inDefinition == nullptr) return false;
  // A chain read from data may loop: it is walked at most this far.
  constexpr int32_t kLongestChain = 64;
  const RTSEffect* theDefinition = inInstance->mDefinition;
  for (int32_t i = 0; theDefinition != nullptr && i < kLongestChain; ++i) {
    if (theDefinition == inDefinition) return true;
    theDefinition = theDefinition->GetParent();
  }
  return false;
}

bool KDSMEFindUnitGraphicEffectInstance::Matches(RTSEffectInstance* inInstance) const {
  const auto* const theInstance = dynamic_cast<const KDEffectInstance*>(inInstance);
  if (theInstance == nullptr || !KDSMEHasDefinitionInChain(inInstance, mDefinition)) return false;
  const KDUnit* const theUnit = theInstance->GetUnit(0);
  // An effect without a first unit cannot match, even when its definition does.
  return theUnit != nullptr && std::find(mUnitIds.begin(), mUnitIds.end(), theUnit->mUnitID) != mUnitIds.end();
}

bool KDSMEFindLocationGraphicEffectInstance::Matches(RTSEffectInstance* inInstance) const {
  if (mArea == nullptr || dynamic_cast<const KDEffectInstance*>(inInstance) == nullptr ||
      !KDSMEHasDefinitionInChain(inInstance, mDefinition)) {
    return false;
  }
  // Adding 0.5 before the floor picks the nearest whole tile: 4.4 gives 4 and 4.5 gives 5. Floor
  // also keeps negatives right, as -0.6 gives -1 where a plain cast would give 0.
  const U2DPoint theTile{static_cast<int32_t>(std::floor(inInstance->mPosition.x + 0.5f)),
                         static_cast<int32_t>(std::floor(inInstance->mPosition.y + 0.5f))};
  return mArea->ContainsTile(theTile);
}
