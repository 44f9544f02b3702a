// What an animation player hands its frame events to instead of the world's
// effect manager: the menu scenes and animated backgrounds start effects in
// their own managers and place sounds on their own screens.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"

class KDFXManager;

class KDFXEffectCreator {
 public:
  virtual ~KDFXEffectCreator() = default;
  /// Starts the effect of descriptor entry inEntry.
  virtual void CreateEffect(KDFXManager* inManager, uint32_t inEntry) = 0;
  /// The volume, pan (−1 .. 1) and frequency factor of a sound of base
  /// volume inVolume heard from inPosition.
  virtual void ComputeSoundPlacement(float inVolume, const GE3DPoint& inPosition, float& outVolume, float& outPan,
                                     float& outFrequency) = 0;
  /// Where attachment point inIndex of the creator's model stands now, as
  /// its animation has it; false when the creator has no such point.
  virtual bool GetAttachPoint(int32_t inIndex, GE3DPoint& outPoint) const {
    (void)inIndex;
    (void)outPoint;
    return false;
  }
};
