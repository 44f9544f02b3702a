// Turns every selected unit of the editor to one facing (airfield
// buildings keep theirs); ground units tilt with the terrain under their
// new facing. Queued on each move of a turning right drag; performed by the
// action runner under the world write lock.
#pragma once

#include "kadrel/ui/KDAction.h"

class KDUnit;

class KDSEARotateUnits : public KDAction {
 public:
  KDSEARotateUnits() : KDAction(false) {}
  /// The facing (radians) for the next Perform; queues the action.
  void SetFacingAndQueue(float inFacing);
  void Perform() override;
  void Undo() override {}
  float GetFacing() const { return mFacing; }

  /// Turns one unit to inFacing: a complex unit's orientation (tilted with
  /// the terrain unless inFlat), a simple unit's heading; its effect events
  /// start again.
  static void TurnUnit(KDUnit* inUnit, float inFacing, bool inFlat);

 private:
  float mFacing = 0.0f;  ///< radians
};
