// The scenario's pickers of live visual effects: instances of one effect
// definition (or of an effect it started) attached to a scenario object's
// units, or standing in a scenario area. They run inside the effect
// instance manager's search, under its lock.
#pragma once

#include <cstdint>
#include <vector>

#include "rts/graphics/RTSEffectInstanceManager.h"

class KDSMArea;
class RTSEffect;
class RTSEffectInstance;

/// Whether inDefinition is the instance's definition or one of its parents.
bool KDSMEHasDefinitionInChain(const RTSEffectInstance* inInstance, const RTSEffect* inDefinition);

class KDSMEFindUnitGraphicEffectInstance : public RTSEIMFindEffectInstanceFOBase {
 public:
  /// inUnitIds: the object's current units.
  KDSMEFindUnitGraphicEffectInstance(const RTSEffect* inDefinition, const std::vector<uint32_t>& inUnitIds)
      : mDefinition(inDefinition), mUnitIds(inUnitIds) {}
  bool Matches(RTSEffectInstance* inInstance) const override;

 private:
  const RTSEffect* mDefinition;
  std::vector<uint32_t> mUnitIds;
};

class KDSMEFindLocationGraphicEffectInstance : public RTSEIMFindEffectInstanceFOBase {
 public:
  KDSMEFindLocationGraphicEffectInstance(const RTSEffect* inDefinition, const KDSMArea* inArea)
      : mDefinition(inDefinition), mArea(inArea) {}
  bool Matches(RTSEffectInstance* inInstance) const override;

 private:
  const RTSEffect* mDefinition;
  const KDSMArea* mArea;
};
